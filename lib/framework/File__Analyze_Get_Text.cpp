// Text getters (one decoder per character set), byte runs, and the hand-over of an element's rest to a
// sub-parser.
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include <cstring>

namespace orbicle {

namespace {

// ---- ISO/IEC 6937 ----

// Non-spacing diacritics 0xC1 to 0xCF: the combining mark, and the letters whose precomposed forms exist with
// the precomposed characters in the same order.
struct Diacritic {
    // Appended after the letter when the letter is not looked up in the table; a 0 here marks a
    // row that is not used.
    char16_t Mark;
    // Searched with strchr; the index found is then used in Composed, so both strings must keep
    // the same order and length.
    const char* Letters;
    const char16_t* Composed;
};

// Indexed by byte - 0xC1, so the unused codes 0xC9 and 0xCC need their empty rows to keep later
// rows in place.
constexpr Diacritic Diacritics[15] = {
    {0x0300, "AEIOUaeiou", u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"}, // 0xC1 grave
    {0x0301, "ACEILNORSUYZaceilnorsuyz",
     u"\u00C1\u0106\u00C9\u00CD\u0139\u0143\u00D3\u0154\u015A\u00DA\u00DD\u0179"
     u"\u00E1\u0107\u00E9\u00ED\u013A\u0144\u00F3\u0155\u015B\u00FA\u00FD\u017A"}, // 0xC2 acute
    {0x0302, "ACEGHIJOSUWYaceghijosuwy",
     u"\u00C2\u0108\u00CA\u011C\u0124\u00CE\u0134\u00D4\u015C\u00DB\u0174\u0176"
     u"\u00E2\u0109\u00EA\u011D\u0125\u00EE\u0135\u00F4\u015D\u00FB\u0175\u0177"},    // 0xC3 circumflex
    {0x0303, "AINOUainu", u"\u00C3\u0128\u00D1\u00D5\u0168\u00E3\u0129\u00F1\u0169"}, // 0xC4 tilde
    {0x0304, "AEIUaeiou", u"\u0100\u0112\u012A\u016A\u0101\u0113\u012B\u014D\u016B"}, // 0xC5 macron
    {0x0306, "AGUagu", u"\u0102\u011E\u016C\u0103\u011F\u016D"},                      // 0xC6 breve
    {0x0307, "CEGIZcegz", u"\u010A\u0116\u0120\u0130\u017B\u010B\u0117\u0121\u017C"}, // 0xC7 dot above
    {0x0308, "AEIOUYaeiouy",
     u"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"}, // 0xC8 diaeresis
    {0, "", u""},                                                                  // 0xC9: dropped
    {0x030A, "AUau", u"\u00C5\u016E\u00E5\u016F"},                                 // 0xCA ring above
    {0x0327, "CGKLNRSTcgklnrst",
     u"\u00C7\u0122\u0136\u013B\u0145\u0156\u015E\u0162\u00E7\u0123\u0137\u013C\u0146\u0157\u015F\u0163"}, // cedilla
    {0, "", u""},                                                                                          // 0xCC
    {0x030B, "OUou", u"\u0150\u0170\u0151\u0171"},                             // 0xCD double acute
    {0x0328, "AEIUaeiu", u"\u0104\u0118\u012E\u0172\u0105\u0119\u012F\u0173"}, // 0xCE ogonek
    {0x030C, "CDELNRSTZcdelnrstz",
     u"\u010C\u010E\u011A\u013D\u0147\u0158\u0160\u0164\u017D"
     u"\u010D\u010F\u011B\u013E\u0148\u0159\u0161\u0165\u017E"}, // 0xCF caron
};

// Counts both strings of each row up to their terminators. Only the lengths are compared, so a
// pair in the wrong order still passes and has to be checked by hand when a row is edited.
constexpr bool Diacritic_Tables_Match() {
    for (const Diacritic& diacritic : Diacritics) {
        std::size_t letters = 0, composed = 0;
        while (diacritic.Letters[letters])
            ++letters;
        while (diacritic.Composed[composed])
            ++composed;
        if (letters != composed) return false;
    }
    return true;
}
// Stops the build when a row has unequal lengths, which could otherwise make the decoder index
// past the end of Composed.
static_assert(Diacritic_Tables_Match());

// Single characters of 0xA0 to 0xFF; 0 keeps the byte's own code.
char16_t Iso6937_Single(std::uint8_t byte) {
    // None of the characters returned for a listed byte is U+0000, which leaves 0 free to mean
    // that there is no special mapping.
    switch (byte) {
    case 0xA9:
        return 0x2018;
    case 0xAA:
        return 0x201C;
    case 0xAC:
        return 0x2190;
    case 0xAD:
        return 0x2191;
    case 0xAE:
        return 0x2192;
    case 0xAF:
        return 0x2193;
    case 0xB4:
        return 0x00D7;
    case 0xB8:
        return 0x00F7;
    case 0xB9:
        return 0x2019;
    case 0xBA:
        return 0x201D;
    case 0xD0:
        return 0x2015;
    case 0xD1:
        return 0x00B9;
    case 0xD2:
        return 0x00AE;
    case 0xD3:
        return 0x00A9;
    case 0xD4:
        return 0x2122;
    case 0xD5:
        return 0x266A;
    case 0xD6:
        return 0x00AC;
    case 0xD7:
        return 0x00A6;
    case 0xDC:
        return 0x215B;
    case 0xDD:
        return 0x215C;
    case 0xDE:
        return 0x215D;
    case 0xDF:
        return 0x215E;
    case 0xE0:
        return 0x2126;
    case 0xE1:
        return 0x00C6;
    case 0xE2:
        return 0x0110;
    case 0xE3:
        return 0x00AA;
    case 0xE4:
        return 0x0126;
    case 0xE6:
        return 0x0132;
    case 0xE7:
        return 0x013F;
    case 0xE8:
        return 0x0141;
    case 0xE9:
        return 0x00D8;
    case 0xEA:
        return 0x0152;
    case 0xEB:
        return 0x00BA;
    case 0xEC:
        return 0x00DE;
    case 0xED:
        return 0x0166;
    case 0xEE:
        return 0x014A;
    case 0xEF:
        return 0x0149;
    case 0xF0:
        return 0x0138;
    case 0xF1:
        return 0x00E6;
    case 0xF2:
        return 0x0111;
    case 0xF3:
        return 0x00F0;
    case 0xF4:
        return 0x0127;
    case 0xF5:
        return 0x0131;
    case 0xF6:
        return 0x0133;
    case 0xF7:
        return 0x0140;
    case 0xF8:
        return 0x0142;
    case 0xF9:
        return 0x00F8;
    case 0xFA:
        return 0x0153;
    case 0xFB:
        return 0x0153;
    case 0xFC:
        return 0x00FE;
    case 0xFD:
        return 0x00FE;
    case 0xFE:
        return 0x014B;
    case 0xFF:
        return 0x00AD;
    default:
        return 0;
    }
}

void Decode_Iso6937(const std::uint8_t* bytes, std::uint64_t count, vosk::WideString& out) {
    out.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // The continue below acts on the for loop, not on the switch. 0xC9 and 0xCC are dropped
        // here, ahead of the diacritic test, so their empty rows are not consulted and the byte
        // after them is decoded on its own.
        switch (byte) {
        case 0x00:
        case 0xC0:
        case 0xC9:
        case 0xCC:
        case 0xD8:
        case 0xD9:
        case 0xDA:
        case 0xDB:
        case 0xE5:
            continue; // undefined or reserved: dropped
        default:
            break;
        }
        // A diacritic as the very last byte has no letter to modify and is dropped; that test also
        // keeps the read of the next byte inside count.
        if (byte >= 0xC1 && byte <= 0xCF) {
            // A diacritic precedes the letter it modifies.
            if (i + 1 == count) continue;
            // Advancing i here consumes the letter together with its diacritic, so the loop does
            // not output it a second time.
            const std::uint8_t letter = bytes[++i];
            // For 0xC2 0x65 the row is 1 (acute); 'e' is at index 14 of Letters, and Composed[14]
            // is U+00E9.
            const Diacritic& diacritic = Diacritics[byte - 0xC1];
            // Letters are looked up only within this range. It excludes 0, which strchr would
            // match at the string's terminator.
            if (letter >= 0x40 && letter <= 0x7F) {
                const char* found = std::strchr(diacritic.Letters, letter);
                out += found ? diacritic.Composed[found - diacritic.Letters] : u'\0';
            } else {
                // The order is reversed on output, because a Unicode combining mark follows its
                // base character: 0xC2 0x20 becomes U+0020 U+0301.
                out += static_cast<char16_t>(letter);
                out += diacritic.Mark;
            }
            continue;
        }
        // Bytes below 0xA0 keep their code. Above that, 0xA9 is mapped to U+2018, while 0xA4 has
        // no entry and stays U+00A4.
        const char16_t single = byte >= 0xA0 ? Iso6937_Single(byte) : 0;
        out += single != 0 ? single : static_cast<char16_t>(byte);
    }
}

// ---- ISO/IEC 8859-5 and 8859-9 (zero bytes are dropped) ----

void Decode_Iso8859_5(const std::uint8_t* bytes, std::uint64_t count, vosk::WideString& out) {
    out.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0) continue;
        // The three exceptions must be tested before the general range, since all of them lie
        // above 0xA0 and would otherwise get the Cyrillic offset: 0xF0 would become U+0450 instead
        // of the numero sign.
        if (byte == 0xAD)
            out += u'\u00AD';
        else if (byte == 0xF0)
            out += u'\u2116';
        else if (byte == 0xFD)
            out += u'\u00A7';
        else if (byte > 0xA0)
            out += static_cast<char16_t>(0x0360 + byte);
        else
            out += static_cast<char16_t>(byte);
    }
}

void Decode_Iso8859_9(const std::uint8_t* bytes, std::uint64_t count, vosk::WideString& out) {
    out.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // The character set differs from ISO/IEC 8859-1 in just six positions, and Latin-1 codes
        // equal their Unicode code points, so the default branch can copy the byte unchanged.
        switch (byte) {
        case 0x00:
            break;
        case 0xD0:
            out += u'\u011E';
            break;
        case 0xDD:
            out += u'\u0130';
            break;
        case 0xDE:
            out += u'\u015E';
            break;
        case 0xF0:
            out += u'\u011F';
            break;
        case 0xFD:
            out += u'\u0131';
            break;
        case 0xFE:
            out += u'\u015F';
            break;
        default:
            out += static_cast<char16_t>(byte);
            break;
        }
    }
}

// ---- Mac OS Roman (the text ends at the first zero byte) ----

constexpr char16_t Mac_Roman_High[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

void Decode_Mac_Roman(const std::uint8_t* bytes, std::uint64_t count, vosk::WideString& out) {
    out.clear();
    // count is tested before the byte is read, so a text without a zero byte ends at count. The
    // upper half is looked up by byte - 0x80: 0x8E takes entry 14, U+00E9.
    for (std::uint64_t i = 0; i < count && bytes[i] != 0; ++i)
        out += bytes[i] < 0x80 ? static_cast<char16_t>(bytes[i]) : Mac_Roman_High[bytes[i] - 0x80];
}

// Travels through Get_Text as a std::uint8_t and is cast back there without a range check, so the
// getters below must pass only these enumerators.
enum class Charset { Iso6937, Latin1, Latin2, Iso8859_5, Iso8859_9, Local, MacRoman, Utf16, Utf16BE, Utf16LE, Utf8 };

// Clears out before anything else, so an empty text, or a value that matches no case, leaves an
// empty string and not the previous content. The caller must already have checked that count bytes
// are available.
void Decode(Charset charset, const std::uint8_t* bytes, std::uint64_t count, vosk::WideString& out) {
    out.clear();
    if (count == 0) return;
    const std::size_t size = static_cast<std::size_t>(count);
    switch (charset) {
    case Charset::Iso6937:
        Decode_Iso6937(bytes, count, out);
        break;
    case Charset::Latin1:
        out.Decode_Latin1_Range(bytes, 0, size);
        break;
    case Charset::Latin2:
        out.Decode_Latin2_Range(bytes, 0, size);
        break;
    case Charset::Iso8859_5:
        Decode_Iso8859_5(bytes, count, out);
        break;
    case Charset::Iso8859_9:
        Decode_Iso8859_9(bytes, count, out);
        break;
    case Charset::Local:
        out.Decode_Utf8_Or_Windows1252_Range(bytes, 0, size);
        break;
    case Charset::MacRoman:
        Decode_Mac_Roman(bytes, count, out);
        break;
    case Charset::Utf16:
        out.Decode_Utf16_Range(bytes, 0, size);
        break;
    case Charset::Utf16BE:
        out.Decode_Utf16BE_Range(bytes, 0, size);
        break;
    case Charset::Utf16LE:
        out.Decode_Utf16LE_Range(bytes, 0, size);
        break;
    case Charset::Utf8:
        out.Decode_Utf8_Range(bytes, 0, size);
        break;
    }
}

} // namespace

// ---- Texts ----

void File__Analyze::Get_Text(std::uint8_t charset, std::uint64_t count, vosk::WideString* out, const char* name) {
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        if (out) out->clear();
        return;
    }
    // A skip decodes only for the trace.
    if (out || (Trace_Active && count != 0)) {
        vosk::WideString scratch;
        // Decodes straight into the caller's string when there is one; scratch serves only a
        // traced skip. A read of 0 bytes also comes through here, so that Decode empties out, but
        // it adds no trace field.
        vosk::WideString& text = out ? *out : scratch;
        Decode(static_cast<Charset>(charset), Getter_Position(), count, text);
        if (Trace_Active && count != 0) Trace_Field_Add_WideString(Getter_Name(name), text);
    }
    // Moves by the full count, whatever the decoder made of it. A Mac Roman text that stops at an
    // early zero byte still consumes the padding after it.
    Element_Read_Offset += count;
}

// This getter and those below differ only in the character set and in whether they pass a string;
// the length check, trace and advance are all done by Get_Text.
void File__Analyze::Read_Text_ISO_6937(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Iso6937), count, &out, name);
}

void File__Analyze::Read_Text_ISO_8859_1(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Latin1), count, &out, name);
}

void File__Analyze::Skip_Text_ISO_8859_1(std::uint64_t count, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Latin1), count, nullptr, name);
}

void File__Analyze::Read_Text_ISO_8859_2(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Latin2), count, &out, name);
}

void File__Analyze::Read_Text_ISO_8859_5(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Iso8859_5), count, &out, name);
}

void File__Analyze::Read_Text_ISO_8859_9(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Iso8859_9), count, &out, name);
}

void File__Analyze::Read_Text_Local(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Local), count, &out, name);
}

// With tracing off, Get_Text does not decode at all for a skip, so the character set matters only
// for the traced text.
void File__Analyze::Skip_Text_Local(std::uint64_t count, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Local), count, nullptr, name);
}

void File__Analyze::Read_Text_MacRoman(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::MacRoman), count, &out, name);
}

void File__Analyze::Read_Text_UTF16(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf16), count, &out, name);
}

// count stays a byte count for the two-byte encodings as well: four characters of two bytes each
// need a count of 8.
void File__Analyze::Read_Text_UTF16BE(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf16BE), count, &out, name);
}

void File__Analyze::Skip_Text_UTF16BE(std::uint64_t count, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf16BE), count, nullptr, name);
}

void File__Analyze::Read_Text_UTF16LE(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf16LE), count, &out, name);
}

void File__Analyze::Skip_Text_UTF16LE(std::uint64_t count, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf16LE), count, nullptr, name);
}

void File__Analyze::Read_Text_UTF8(std::uint64_t count, vosk::WideString& out, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf8), count, &out, name);
}

void File__Analyze::Skip_Text_UTF8(std::uint64_t count, const char* name) {
    Get_Text(static_cast<std::uint8_t>(Charset::Utf8), count, nullptr, name);
}

// Neither advances nor traces, so the next getter starts at the same bytes. Asking for more than
// is left still marks the data, just as a real read does, so this is not a free probe of the
// length.
void File__Analyze::Peek_Text_UTF8(std::uint64_t count, vosk::WideString& out) {
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out.clear();
        return;
    }
    Decode(Charset::Utf8, Getter_Position(), count, out);
}

// ---- Byte runs ----

void File__Analyze::Read_Bytes_AsString(std::uint64_t count, std::string& out, const char* name) {
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out.clear();
        return;
    }
    // The length is given explicitly, so zero bytes inside the run are kept and out has exactly
    // count bytes.
    out.assign(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(count));
    if (Trace_Active && count != 0) {
        vosk::WideString text;
        // Latin-1 is used for the trace because it turns every byte into one character, whatever
        // the run contains; the string given to the caller remains the raw bytes.
        Decode(Charset::Latin1, Getter_Position(), count, text);
        Trace_Field_Add_WideString(Getter_Name(name), text);
    }
    Element_Read_Offset += count;
}

// Leaves the offset alone and adds no trace field, so the same bytes can be read again afterwards;
// a count beyond what is left clears out and marks the data.
void File__Analyze::Peek_Bytes_AsString(std::uint64_t count, std::string& out) {
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out.clear();
        return;
    }
    out.assign(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(count));
}

void File__Analyze::Skip_Bytes(std::uint64_t count, const char* name) {
    // A skip to exactly the element's end reads nothing, so it needs none of the element's bytes to be held.
    const std::uint64_t end = Get_Element_End_In_Buffer(0);
    // The first comparison keeps the unsigned subtraction from wrapping when the offset is already
    // past the end. With end 100 and offset 40, only a count of 60 is a skip to the end.
    const bool to_end = end >= Element_Read_Offset && count == end - Element_Read_Offset;
    // Any other count, even one that stops short of the end, must be covered by the bytes left.
    if (!to_end && Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    // Only the size is traced, for example "(60 bytes)", because the content may not be in the
    // buffer on a skip to the end.
    if (Trace_Active && count != 0) {
        vosk::WideString text = u"(";
        text += vosk::Make_WideString_Int64u(count);
        text += u" bytes)";
        Trace_Field_Add_WideString_Alt(Getter_Name(name), text);
    }
    Element_Read_Offset += count;
}

void File__Analyze::Skip_Bytes_AsHex(std::uint8_t count, const char* name) {
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    // Unlike Skip_Bytes, a count of 0 is not excluded here, so it adds a field with an empty text.
    if (Trace_Active) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const std::uint8_t* bytes = Getter_Position();
        std::string text;
        text.reserve(2 * count);
        for (std::uint8_t i = 0; i < count; ++i) {
            // The high half of the byte comes first, so the digits read in stream order: 0x3F 0x0A
            // becomes "3F0A".
            text += Digits[bytes[i] >> 4];
            text += Digits[bytes[i] & 0x0F];
        }
        Trace_Field_Add_String(Getter_Name(name), text);
    }
    Element_Read_Offset += count;
}

// The text is preceded by one length byte that does not count itself. For 03 61 62 63 the length
// is 3, the traced text is "abc" and the offset moves by 4.
void File__Analyze::Skip_PascalText_Local(const char* name) {
    const std::uint64_t left = Getter_Bytes_Left();
    // The length byte must exist before it can be read; this test also ensures that left - 1 below
    // cannot wrap.
    if (left == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    const std::uint64_t length = *Getter_Position();
    // When the text is cut short, the length byte is not consumed either, so the offset still
    // stands on it.
    if (left - 1 < length) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active && length != 0) {
        // The field points at the length byte.
        vosk::WideString text;
        Decode(Charset::Local, Getter_Position() + 1, length, text);
        Trace_Field_Add_WideString(Getter_Name(name), text);
    }
    // The extra 1 is the length byte; an empty text therefore still moves the offset by one,
    // though it adds no field.
    Element_Read_Offset += length + 1;
}

// Gives the length of a zero-terminated text within the next count bytes without moving the offset
// or marking the data. The zero itself is not counted, so a caller that reads the text must step
// over it separately.
std::uint64_t File__Analyze::Count_Bytes_Before_Nul(std::uint64_t count) const {
    // Capping at the bytes left means that the result can be passed on as a count to the getters
    // above without failing their length check.
    const std::uint64_t limit = count < Getter_Bytes_Left() ? count : Getter_Bytes_Left();
    if (limit == 0) return 0;
    const void* zero = std::memchr(Getter_Position(), 0, static_cast<std::size_t>(limit));
    // Without a zero byte the whole searched range counts as text: for 'a', 'b', 0, 'c' and count
    // 4 the result is 2, while for three non-zero bytes left and count 10 it is 3.
    return zero ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(zero) - Getter_Position()) : limit;
}

} // namespace orbicle
