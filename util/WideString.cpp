// WideString: storage, character-set conversions, case, trimming, search and replace.
#include "WideString.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace vosk {

namespace {

// Length of a zero-terminated 16-bit text.
size_t Units_Length(const char16_t* text) {
    // The count stops before the terminator, so on a string's c_str() it gives the part in front
    // of the first embedded zero unit.
    return std::char_traits<char16_t>::length(text);
}

// Length of [bytes, bytes+length) up to its first zero byte; npos means zero-terminated.
size_t Bytes_Length(const char* bytes, size_t length) {
    if (length == std::u16string::npos) return std::strlen(bytes);
    // memchr looks at no byte past length, so a range without a terminator can be measured too.
    const void* zero = std::memchr(bytes, 0, length);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length;
}

// UTF-8 to UTF-16 over exactly `size` bytes. Returns false (and leaves `out` empty) on any invalid sequence:
// callers rely on an empty result to fall back to another character set.
void Decode_Utf8_Bytes(WideString& out, const unsigned char* in, size_t size) {
    out.clear();
    // One, two or three bytes give one unit and four bytes give two, so writing through dst cannot
    // pass the end of this buffer.
    out.resize(size); // never more units than bytes
    char16_t* dst = out.data();
    const unsigned char* end = in + size;
    auto is_continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (in < end) {
        unsigned char lead = *in;
        // ASCII goes straight through; each other branch checks how many bytes are left before it
        // looks at the continuation bytes, so a sequence cut off at the end is not read past it.
        if (lead < 0x80) {
            *dst++ = lead;
            ++in;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            // Five bits come from the lead and six from the next byte: C3 A9 gives (0x03 << 6) |
            // 0x29 = 0x00E9.
            if (end - in < 2 || !is_continuation(in[1])) goto invalid;
            *dst++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // Four bits, then six and six: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            if (end - in < 3 || !is_continuation(in[1]) || !is_continuation(in[2])) goto invalid;
            *dst++ = static_cast<char16_t>(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            if (end - in < 4 || !is_continuation(in[1]) || !is_continuation(in[2]) || !is_continuation(in[3]))
                goto invalid;
            // Three bits, then six from each of three bytes. F0 9F 98 80 gives v = 0x1F600; v >>
            // 10 is 0x7D, less 0x40 is 0x3D, so the pair is D83D DE00.
            uint32_t v = (uint32_t(lead & 0x07) << 18) | (uint32_t(in[1] & 0x3F) << 12) |
                         (uint32_t(in[2] & 0x3F) << 6) | (in[3] & 0x3F);
            // Computed in 16 bits, as UTF-16 does for U+10000..U+10FFFF; other values wrap.
            *dst++ = static_cast<char16_t>(0xD800 | static_cast<uint16_t>((v >> 10) - 0x40));
            *dst++ = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
            in += 4;
        } else {
            // A continuation byte with no lead before it (80 to BF) and the bytes F8 to FF end up
            // here.
            goto invalid;
        }
    }
    // Cut to the units written; dst still points into the same buffer, since nothing has resized
    // it in between.
    out.resize(static_cast<size_t>(dst - out.data()));
    return;
invalid:
    // Units decoded before the bad sequence are dropped as well, so a caller gets the whole text
    // or nothing.
    out.clear();
}

// Builds each unit from two single bytes, so the input needs no alignment and the byte order of
// the machine plays no part. The text ends at the first zero unit or after byteLength bytes.
void Decode_Units(WideString& out, const uint8_t* in, size_t byteLength, bool bigEndian) {
    // An odd last byte is ignored: 5 bytes give 2 units.
    size_t count = byteLength / 2;
    out.clear();
    out.resize(count);
    char16_t* dst = out.data();
    size_t i = 0;
    for (; i < count; ++i) {
        const uint8_t* p = in + 2 * i;
        // The bytes 41 00 are 0x0041 in little-endian order and 0x4100 in big-endian order.
        char16_t unit =
            bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>((p[1] << 8) | p[0]);
        if (unit == 0) break;
        dst[i] = unit;
    }
    // When the loop stops at a zero unit, this drops the unused rest of the buffer; otherwise i
    // equals count and the size stays.
    out.resize(i);
}

// ISO 8859-2, bytes 0xA0 to 0xFF.
constexpr char16_t Latin2_High[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD,
    0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165,
    0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9,
    0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A,
    0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Local code page: the character set of the current C locale (mbrtowc/wcrtomb, wchar_t holding UCS-4 code
// points on this platform). An undecodable byte becomes U+FFFD, or, for names (escape_bytes), the unit
// Escaped_Byte_Base + byte; an unencodable character becomes "?".
void Decode_Local_Bytes(WideString& out, const char* in, size_t size, bool escape_bytes = false) {
    out.clear();
    // The ASCII prefix is copied without calling mbrtowc for each character; the slower loop
    // starts at the first byte from 0x80 up.
    size_t ascii = 0;
    while (ascii < size && static_cast<unsigned char>(in[ascii]) < 0x80)
        ++ascii;
    out.reserve(size);
    out.assign(in, in + ascii); // every locale character set here is a superset of ASCII
    std::mbstate_t state{};
    size_t pos = ascii;
    while (pos < size) {
        wchar_t wc = 0;
        size_t used = std::mbrtowc(&wc, in + pos, size - pos, &state);
        // -1 means an invalid sequence and -2 one that the end of the input cuts off. Both cost a
        // single byte: that byte gets its own replacement unit and decoding tries again at the
        // next one.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            out.push_back(escape_bytes ? static_cast<char16_t>(WideString::Escaped_Byte_Base +
                                                               static_cast<unsigned char>(in[pos]))
                                       : u'\uFFFD');
            // After a failure the state is unspecified or holds half a character; going on with it
            // would spoil the bytes that follow.
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        // Without a step of at least one byte the loop would stay at this position for ever.
        if (used == 0) // a decoded zero can only come from a zero byte, which ends the text before here
            used = 1;
        uint32_t cp = static_cast<uint32_t>(wc);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // A code point above U+FFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        pos += used;
    }
}

// The reverse of Decode_Local_Bytes, but with loss: what the locale cannot express becomes "?".
// Encode_Local_Name finds such losses by decoding the result again.
std::string Encode_Local_Units(const char16_t* in, size_t size) {
    std::string out;
    size_t ascii = 0;
    while (ascii < size && in[ascii] < 0x80)
        ++ascii;
    out.reserve(size);
    out.assign(in, in + ascii);
    std::mbstate_t state{};
    // MB_LEN_MAX bounds what wcrtomb writes for one character in any locale.
    char buffer[MB_LEN_MAX];
    for (size_t i = ascii; i < size; ++i) {
        uint32_t cp = in[i];
        if ((cp & 0xFC00) == 0xD800 && i + 1 < size && (in[i + 1] & 0xFC00) == 0xDC00) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i below passes
            // over the low surrogate, which is already used.
            cp = 0x10000 + ((cp & 0x3FF) << 10) + (in[i + 1] & 0x3FF);
            ++i;
        } else if ((cp & 0xF800) == 0xD800) {
            out.push_back('?'); // a lone surrogate is no character
            continue;
        }
        size_t written = std::wcrtomb(buffer, static_cast<wchar_t>(cp), &state);
        if (written == static_cast<size_t>(-1)) {
            out.push_back('?');
            // A failed wcrtomb leaves the state unspecified, so the next character starts from a
            // fresh one.
            state = std::mbstate_t{};
            continue;
        }
        out.append(buffer, written);
    }
    return out;
}

// Maps one unit by the current C locale. The two halves of a surrogate pair are looked up
// separately, not as the character they form, and a mapping that does not fit in one unit is
// refused, so the text keeps its length.
char16_t Lower_Unit(char16_t unit) {
    wint_t mapped = std::towlower(static_cast<wint_t>(unit));
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

char16_t Upper_Unit(char16_t unit) {
    wint_t mapped = std::towupper(static_cast<wint_t>(unit));
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : unit;
}

} // namespace

// ---- Construction and plain copies ----

std::u16string WideString::Copy_As_Std() const {
    // An embedded zero unit ends the copy, although size() counts the units behind it as well.
    return std::u16string(data(), std::min(size(), Units_Length(c_str())));
}

WideString& WideString::Assign_Wide_Chars(const char16_t* text) {
    // A null pointer leaves the present text as it is; an empty text clears it.
    if (text) assign(text, Units_Length(text));
    return *this;
}

WideString& WideString::Assign_Wide_Chars_Range(const char16_t* text, size_t start, size_t count) {
    if (!text) return *this;
    // The start is not checked: the caller must make sure that it lies within the text.
    const char16_t* from = text + start;
    size_t length = 0;
    // Counted by hand rather than with Units_Length, so that a range of count units needs no
    // terminator.
    while (length < count && from[length] != 0)
        ++length;
    assign(from, length);
    return *this;
}

WideString& WideString::Append_Char(char16_t unit) {
    // A zero unit is stored like any other, but the encoders and Copy_As_Std stop at it.
    push_back(unit);
    return *this;
}

// ---- Decoders ----

WideString& WideString::Decode_Utf8(const char* text) {
    // Null keeps the old text, while invalid UTF-8 empties it; a caller can tell a failed decode
    // by the empty result only if the input was not empty.
    if (text) Decode_Utf8_Bytes(*this, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    return *this;
}

WideString& WideString::Decode_Utf8_Range(const char* bytes, size_t start, size_t length) {
    if (bytes) {
        const char* from = bytes + start;
        // The length counts from the start offset, and npos means up to the terminator. A zero
        // byte ends the text early in both cases.
        Decode_Utf8_Bytes(*this, reinterpret_cast<const unsigned char*>(from), Bytes_Length(from, length));
    }
    return *this;
}

WideString& WideString::Decode_Utf16_Range(const uint8_t* bytes, size_t start, size_t byteLength) {
    // Null or fewer than two bytes cannot hold a unit, and the old text stays.
    if (!bytes || byteLength < 2) return *this;
    // The byte-order mark is looked for at the buffer itself, before the start offset.
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) return Decode_Utf16LE_Range(bytes + 2, start, byteLength - 2);
    // With a mark the start offset counts from behind it, and the length shrinks by the mark's two
    // bytes. The read therefore ends at bytes + start + byteLength, the same place as without a
    // mark.
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) return Decode_Utf16BE_Range(bytes + 2, start, byteLength - 2);
    // A zero unit at the head of the buffer means an empty text, whatever the start offset is.
    if (bytes[0] == 0x00 && bytes[1] == 0x00) {
        clear();
        return *this;
    }
    // Without a mark the bytes are taken as little-endian.
    return Decode_Utf16LE_Range(bytes, start, byteLength);
}

WideString& WideString::Decode_Utf16BE(const char16_t* units) {
    if (!units) return *this;
    size_t count = Units_Length(units);
    std::u16string swapped(count, u'\0'); // the units may lie in this string
    // Each unit was loaded with its two bytes the wrong way round: 0x4100 becomes 0x0041.
    for (size_t i = 0; i < count; ++i)
        swapped[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
    // The base class's assignment is named outright because the source is a plain std::u16string;
    // moving it avoids a second copy.
    std::u16string::operator=(std::move(swapped));
    return *this;
}

WideString& WideString::Decode_Utf16BE_Range(const uint8_t* bytes, size_t start, size_t byteLength) {
    // Here byteLength counts from the start offset, not from the head of the buffer.
    if (bytes) Decode_Units(*this, bytes + start, byteLength, true);
    return *this;
}

WideString& WideString::Decode_Utf16LE_Range(const uint8_t* bytes, size_t start, size_t byteLength) {
    if (bytes) Decode_Units(*this, bytes + start, byteLength, false);
    return *this;
}

WideString& WideString::Decode_Latin1(const char* text) {
    // npos makes Bytes_Length look for the terminator; null is caught in the range form.
    return Decode_Latin1_Range(text, 0, npos);
}

WideString& WideString::Decode_Latin1_Range(const char* bytes, size_t start, size_t length) {
    if (!bytes) return *this;
    const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes + start);
    // Latin-1 byte values are the code points themselves. They are read as unsigned char because a
    // signed 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    assign(from, from + Bytes_Length(bytes + start, length));
    return *this;
}

WideString& WideString::Decode_Utf8_Or_Windows1252_Range(const char* bytes, size_t start, size_t length) {
    // Windows-1252 0x80-0x9F; 0xFFFD marks the unassigned bytes.
    static const char16_t High[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    // Cleared before the null check, so null gives an empty text here, whereas the other range
    // decoders keep the old one.
    clear();
    if (!bytes) return *this;
    const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes + start);
    const size_t count = Bytes_Length(bytes + start, length);
    // Empty input has to leave here, because below an empty result is the sign that the bytes are
    // not UTF-8.
    if (count == 0) return *this;
    Decode_Utf8_Bytes(*this, from, count);
    if (!empty()) return *this;
    // One invalid sequence sends the whole text to Windows-1252: C3 A9 alone is one character, but
    // C3 A9 E9 becomes the three units 00C3 00A9 00E9. Outside 0x80 to 0x9F the byte value is the
    // code point.
    resize(count);
    for (size_t i = 0; i < count; ++i)
        (*this)[i] = from[i] >= 0x80 && from[i] < 0xA0 ? High[from[i] - 0x80] : from[i];
    return *this;
}

WideString& WideString::Decode_Latin2_Range(const char* bytes, size_t start, size_t length) {
    if (!bytes) return *this;
    const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes + start);
    size_t count = Bytes_Length(bytes + start, length);
    resize(count);
    // Bytes below 0xA0 stand for themselves; from there the table is indexed from 0xA0, so 0xA1
    // takes entry 1, 0x0104.
    for (size_t i = 0; i < count; ++i)
        (*this)[i] = from[i] < 0xA0 ? from[i] : Latin2_High[from[i] - 0xA0];
    return *this;
}

WideString& WideString::Decode_Local(const char* text) {
    if (text) Decode_Local_Bytes(*this, text, std::strlen(text));
    return *this;
}

WideString& WideString::Decode_Local_Range(const char* bytes, size_t start, size_t length) {
    if (bytes) Decode_Local_Bytes(*this, bytes + start, Bytes_Length(bytes + start, length));
    return *this;
}

WideString& WideString::Decode_Local_String(const std::string& text) {
    // Passed on as a C string, so a zero byte inside the std::string ends the text.
    return Decode_Local(text.c_str());
}

WideString Make_WideString_From_Local(const char* text) {
    WideString result;
    // For null the decoder changes nothing and the result stays empty.
    result.Decode_Local(text);
    return result;
}

// ---- Encoders ----

std::size_t WideString::Utf8_Size(std::u16string_view units) {
    // Append_Utf8 sizes its buffer with this count and then writes without checks, so both must
    // sort the units in the same way; change them together.
    const char16_t* in = units.data();
    const size_t count = units.size();
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = in[i];
        if (v < 0x80) {
            bytes += 1;
        } else if (v < 0x800) {
            bytes += 2;
        } else if ((v & 0xFC00) == 0xD800 && i + 1 < count && (in[i + 1] & 0xFC00) == 0xDC00) {
            bytes += 4;
            ++i;
        } else {
            // Covers ordinary units from 0x800 up and also lone surrogates, which are written as
            // U+FFFD and take three bytes too.
            bytes += 3;
        }
    }
    return bytes;
}

void WideString::Append_Utf8(std::string& out, std::u16string_view units) {
    const char16_t* in = units.data();
    const size_t count = units.size();
    // The exact size first: a long text keeps no room for three bytes per unit that it does not use.
    const size_t at = out.size();
    // The write pointer is taken after this call, since growing may move the buffer. The text
    // already in out stays in front.
    out.resize(at + Utf8_Size(units));
    char* dst = out.data() + at;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = in[i];
        if (v < 0x80) {
            *dst++ = static_cast<char>(v);
            continue;
        }
        // Only a high surrogate followed by a low one is a character; any other surrogate unit becomes U+FFFD
        // and the unit after it is kept, so the result is always valid UTF-8.
        if ((v & 0xFC00) == 0xD800 && i + 1 < count && (in[i + 1] & 0xFC00) == 0xDC00) {
            // D83D DE00 gives 0xF400 + 0x10000 = 0x1F400, then | 0x200 = 0x1F600, written below as
            // F0 9F 98 80.
            v = (((v & 0x3FF) << 10) + 0x10000) | (in[i + 1] & 0x3FF);
            ++i;
        } else if ((v & 0xF800) == 0xD800) {
            v = 0xFFFD;
        }
        // The shortest form is chosen: up to 0x7FF two bytes, up to 0xFFFF three, else four.
        // 0x20AC becomes E2 82 AC.
        if (v < 0x800) {
            *dst++ = static_cast<char>(0xC0 | (v >> 6));
            *dst++ = static_cast<char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            *dst++ = static_cast<char>(0xE0 | (v >> 12));
            *dst++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            *dst++ = static_cast<char>(0x80 | (v & 0x3F));
        } else {
            *dst++ = static_cast<char>(0xF0 | (v >> 18));
            *dst++ = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
            *dst++ = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            *dst++ = static_cast<char>(0x80 | (v & 0x3F));
        }
    }
}

std::string WideString::Encode_Utf8() const {
    std::string out;
    // Append_Utf8 itself would write zero units as bytes, so the view is cut at the first one
    // here.
    Append_Utf8(out, std::u16string_view(data(), std::min(size(), Units_Length(c_str()))));
    return out;
}

std::string WideString::Encode_Local() const {
    return Encode_Local_Units(data(), std::min(size(), Units_Length(c_str())));
}

WideString& WideString::Decode_Local_Name(const std::string& bytes) {
    // The last argument keeps each undecodable byte as a marked unit, from which Encode_Local_Name
    // can restore the exact byte of the name.
    Decode_Local_Bytes(*this, bytes.data(), Bytes_Length(bytes.c_str(), bytes.size()), true);
    return *this;
}

bool WideString::Encode_Local_Name(std::string& bytes) const {
    // Emptied first and then filled run by run; after a false result it may hold the runs that
    // came before the failure and must not be used as a name.
    bytes.clear();
    const size_t count = std::min(size(), Units_Length(c_str()));
    // A name in ASCII is its own bytes in every character set here (each a superset of ASCII): nothing to check.
    if (std::all_of(data(), data() + count, [](char16_t unit) { return unit < 0x80; })) {
        bytes.assign(data(), data() + count);
        return true;
    }
    size_t run = 0; // start of the units not written yet
    // Runs one step past the end so that the last run is written as well. For the units a,
    // Escaped_Byte_Base + 0xFF, b: step 1 writes "a" and the byte FF, step 3 writes "b", giving 61
    // FF 62.
    for (size_t i = 0; i <= count; ++i) {
        const bool escaped = i < count && Is_Escaped_Byte(data()[i]);
        if (i < count && !escaped) continue;
        // The characters before the escaped byte, in the character set; they must come back as they are.
        if (i > run) {
            const std::string encoded = Encode_Local_Units(data() + run, i - run);
            WideString decoded;
            // Decoded without escaping, so a character that was turned into "?" comes back
            // different and the comparison fails, while a real "?" in the name passes.
            Decode_Local_Bytes(decoded, encoded.data(), encoded.size());
            if (decoded.compare(0, npos, data() + run, i - run) != 0) return false;
            bytes += encoded;
        }
        if (escaped) bytes.push_back(static_cast<char>(data()[i] - Escaped_Byte_Base));
        run = i + 1;
    }
    return true;
}

std::string Make_Local_String(const WideString& text) {
    return text.Encode_Local();
}

// ---- Case, trimming, search ----

bool WideString::Is_All_Digits() const {
    // all_of is true for an empty range, so without this line an empty text would count as a
    // number in Compare_By_Operator.
    if (empty()) return false;
    return std::all_of(begin(), end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

WideString& WideString::Convert_To_Lower() {
    for (char16_t& unit : *this)
        unit = Lower_Unit(unit);
    return *this;
}

WideString& WideString::Convert_To_Upper() {
    for (char16_t& unit : *this)
        unit = Upper_Unit(unit);
    return *this;
}

WideString& WideString::Trim_Char(char16_t unit) {
    resize(std::min(size(), Units_Length(c_str()))); // works on the zero-terminated text
    size_t first = find_first_not_of(unit);
    // Nothing else is left: the text is empty or made up of the trimmed unit alone.
    if (first == npos) {
        clear();
        return *this;
    }
    size_t last = find_last_not_of(unit);
    // The tail goes first; erasing the head first would shift the text and make last point to the
    // wrong place.
    erase(last + 1);
    erase(0, first);
    return *this;
}

WideString& WideString::Trim_Char_Left(char16_t unit) {
    resize(std::min(size(), Units_Length(c_str()))); // works on the zero-terminated text
    // If no other unit is found the search gives npos, which min turns into size(), so the whole
    // text is erased.
    erase(0, std::min(size(), find_first_not_of(unit)));
    return *this;
}

WideString& WideString::Trim_Char_Right(char16_t unit) {
    // Works on the full size(), with no cut at a zero unit first.
    size_t last = find_last_not_of(unit);
    // npos means that nothing but the trimmed unit is there, and erasing from 0 empties the text.
    erase(last == npos ? 0 : last + 1);
    return *this;
}

size_t WideString::Find_Any_Of(const char16_t* set, size_t start) const {
    // The start check also covers an empty text, for which any start is at or past the end.
    if (!set || *set == 0 || start >= size()) return npos;
    return find_first_of(set, start, Units_Length(set));
}

WideString WideString::Extract_Between(const WideString& begin, const WideString& end, size_t start,
                                       uint8_t options) const {
    // An empty begin marker is found at start itself, so the extract then begins there.
    size_t found = find(begin, start);
    if (found == npos) return WideString();
    size_t from = found + begin.size();
    // An empty end marker would match at once and give an empty extract; it is taken to mean the
    // rest of the text.
    if (end.empty()) return WideString(substr(from));
    size_t to = find(end, from);
    // Without Option_To_End a missing end marker gives an empty result, the same as a missing
    // begin marker.
    if (to == npos) return (options & Option_To_End) ? WideString(substr(from)) : WideString();
    // From "a=1;b" with the markers "=" and ";", from is 2 and to is 3, so the extract is "1".
    return WideString(substr(from, to - from));
}

size_t WideString::Replace_Text(const WideString& search, const WideString& replacement, size_t start,
                                uint8_t options) {
    // An empty search text matches at every position, and the same-length loop below would then
    // find the same place again without end.
    if (search.empty() || start > size()) return 0;
    size_t found = find(search, start);
    if (found == npos) return 0;
    if (!(options & Option_All)) {
        replace(found, search.size(), replacement);
        return 1;
    }
    size_t count = 0;
    if (search.size() == replacement.size()) {
        while (found != npos) {
            replace(found, search.size(), replacement);
            ++count;
            // The search goes on behind the inserted text, so a replacement that contains the
            // search text is not replaced again.
            found = find(search, found + replacement.size());
        }
        return count;
    }
    // Lengths differ: build the result in one pass instead of shifting the tail at each replacement.
    std::u16string result;
    result.reserve(size());
    // Text before the first match is copied unchanged, including what lies before start. tail
    // equals found at first, so the first append in the loop adds nothing.
    result.append(*this, 0, found);
    size_t tail = found;
    while (found != npos) {
        result.append(*this, tail, found - tail);
        result.append(replacement);
        ++count;
        tail = found + search.size();
        // The search runs on the old text, which stays untouched until the final move. For "a,b,c"
        // with "," to ", " the matches are at 1 and 3, the result is "a, b, c" and the count is 2.
        found = find(search, tail);
    }
    result.append(*this, tail, npos);
    std::u16string::operator=(std::move(result));
    return count;
}

bool WideString::Compare_By_Operator(const WideString& other, const WideString& op, uint8_t options) const {
    // Two numbers are compared by value, so "9" is less than "10"; as texts "10" would come first.
    // If one side has any other character, both are compared as text.
    if (Is_All_Digits() && other.Is_All_Digits()) {
        int64_t left = Parse_Int64s(10, 0);
        int64_t right = other.Parse_Int64s(10, 0);
        if (op == u"==") return left == right;
        if (op == u"<") return left < right;
        if (op == u"<=") return left <= right;
        if (op == u">=") return left >= right;
        if (op == u">") return left > right;
        if (op == u"!=" || op == u"<>") return left != right;
        return false;
    }
    // Copies are folded, since both operands are const and must keep their case.
    WideString leftText = *this;
    WideString rightText = other;
    if (!(options & Option_Case_Sensitive)) {
        leftText.Convert_To_Lower();
        rightText.Convert_To_Lower();
    }
    // Seen as the base class so that its own operators are used: they compare unit by unit by
    // value, not by the sorting rules of a language.
    const std::u16string& left = leftText;
    const std::u16string& right = rightText;
    if (op == u"==") return left == right;
    // True when this text contains the other one: left "abcd" and right "bc" match, the reverse
    // does not.
    if (op == u"IN") return left.find(right) != npos;
    if (op == u"<") return left < right;
    if (op == u"<=") return left <= right;
    if (op == u">=") return left >= right;
    if (op == u">") return left > right;
    if (op == u"!=" || op == u"<>") return left != right;
    // An operator that is not in the list gives false; its spelling is matched exactly, even when
    // case is ignored for the operands.
    return false;
}

} // namespace vosk
