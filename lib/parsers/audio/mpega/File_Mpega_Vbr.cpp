// MPEG audio: the Xing/Info and VBRI headers of the first frames, the LAME extension and the encoder strings.
#include "parsers/audio/mpega/File_Mpega.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orbicle {

namespace {

// Recognises the data that encoders leave in MPEG audio frames and turns it into frame counts,
// stream size, encoder name and encoder settings. The Xing and VBRI methods test the raw bytes
// through a pointer first and move the reader only once the header is accepted. The Xing path
// stores Xing_Scale and then hands the rest to Parse_Lame_Tag, which needs that value to rebuild
// the command line options. Detect_Encoder_String works apart from them: it searches the body for
// known texts and never moves the reader. The results are left in members of File_Mpega.
struct Lame_Method {
    const char* Trace_Name;
    const char16_t* Mode;
};

// The LAME VBR method (low nibble of the "Flags" byte).
constexpr Lame_Method Lame_Methods[16] = {
    {"", u""},
    {"CBR", u"CBR"},
    {"ABR", u"VBR"},
    {"VBR (rh)", u"VBR"},
    {"VBR (mtrh)", u"VBR"},
    {"VBR (rh)", u"VBR"},
    {"VBR", u"VBR"},
    {"", u""},
    {"CBR (2-pass)", u"CBR"},
    {"ABR (2-pass)", u"VBR"},
    {"", u""},
    {"", u""},
    {"", u""},
    {"", u""},
    {"", u""},
    {"", u""},
};

// Indexed by the 3-bit "Stereo mode" field, so eight entries cover every value that can be read.
constexpr const char* Lame_Stereo_Letters[8] = {"m", "s", "d", "j", "f", "a", "i", ""};

// Offset of the text in the bytes, or size when absent.
std::uint64_t Mpega_Find_Text(const std::uint8_t* bytes, std::uint64_t size, std::string_view text) {
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    // std::search gives the end of the range when nothing matches, which becomes size here.
    // Callers therefore test for an offset below size, or at most size minus the bytes they want
    // to read.
    return static_cast<std::uint64_t>(std::search(bytes, bytes + size, t, t + text.size()) - bytes);
}

// Widens byte by byte without decoding, which is enough for the settings string, made of ASCII
// literals and digits.
std::u16string Mpega_Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

// Returns false without moving the reader, so the caller can still parse the same bytes another
// way. Xing_Seen can already be set in that case, when the tag is there but the frame is too short
// for its fields.
bool File_Mpega::Parse_Xing_Header() {
    // The tag sits after the side information, whose size depends on version and channel mode: 32
    // bytes for MPEG-1 (Version_Id 3) with two channels, 17 for MPEG-1 mono (Mode 3) or lower
    // versions with two channels, 9 for lower versions in mono.
    const std::uint64_t s = Version_Id == 3 ? (Mode == 3 ? 17 : 32) : (Mode == 3 ? 9 : 17);
    const std::uint64_t left = Getter_Bytes_Left();
    // Keeps the raw accesses below in bounds: they reach at most body + s + 7.
    if (left <= s + 128) return false;
    const std::uint8_t* body = Getter_Position();
    const bool info = std::memcmp(body + s, "Info", 4) == 0;
    if (!info && std::memcmp(body + s, "Xing", 4) != 0) return false;

    Trace_ElementInfo_Add_Text("Tag (Xing)");
    Xing_Seen = true;
    const std::uint8_t* flags_bytes = body + s + 4;
    // Big-endian value built by hand because the reader has not moved yet; the same four bytes are
    // read again below for the trace.
    const std::uint32_t flags =
        static_cast<std::uint32_t>(flags_bytes[0]) << 24 | flags_bytes[1] << 16 | flags_bytes[2] << 8 | flags_bytes[3];
    // Starts with the 4-byte tag and the 4-byte flags. Flags 0x0F, for example, give 8 + 4 + 4 +
    // 100 + 4 = 120 bytes.
    std::uint64_t needed = 8;
    if (flags & 1) needed += 4;
    if (flags & 2) needed += 4;
    if (flags & 4) needed += 100;
    if (flags & 8) needed += 4;
    if (flags & 16) needed += 348;
    // The body counts from the frame header's end; what follows the side information must hold every field.
    const std::uint64_t body_size = Frame_Element_Size > Header_Size ? Frame_Element_Size - Header_Size : 0;
    // The first test must come first, because body_size - s is unsigned and would wrap for a body
    // shorter than s.
    if (body_size < s || body_size - s < needed) return false;

    Push_Element_Named("Xing");
    Push_Element_Named("Xing header");
    Skip_Bytes(s, "Junk");
    Skip_CharCode4("Xing");
    std::uint32_t flags_read = 0;
    Read_UInt32_BE(flags_read, "Flags");
    Skip_Flag_Bit(flags_read, 0, "FrameCount");
    Skip_Flag_Bit(flags_read, 1, "FileSize");
    Skip_Flag_Bit(flags_read, 2, "TOC");
    Skip_Flag_Bit(flags_read, 3, "Scale");
    Skip_Flag_Bit(flags_read, 4, "Lame");
    Pop_Element();
    // The optional fields have no markers of their own, so they must be read in this fixed order:
    // count, size, TOC, scale.
    if (flags & 1) {
        Read_UInt32_BE(Vbr_Frame_Count, "FrameCount");
        if (info) Info_Header = true;
    }
    if (flags & 2) {
        std::uint32_t file_size = 0;
        Read_UInt32_BE(file_size, "FileSize");
        // Takes this frame, its 4-byte header and its body, off the declared size. With a file
        // size of 1000000 and a body of 413 bytes, 999583 remain. A declared size that does not
        // exceed the frame leaves Stream_Bytes as it was.
        if (file_size > body_size + 4) Stream_Bytes = file_size - 4 - body_size;
    }
    if (flags & 4) Skip_Bytes(100, "TOC");
    if (flags & 8) Read_UInt32_BE(Xing_Scale, "Scale");
    // Parse_Lame_Tag reads exactly 36 bytes. The bytes left decide, not bit 4 of the flags, and
    // the scale must already be read.
    if (Getter_Bytes_Left() >= 36) Parse_Lame_Tag();
    Pop_Element();
    return true;
}

// Unlike the Xing tag, this header is always looked for 32 bytes into the body, whatever the
// version or mode. Signature and version 1 are checked on raw bytes, so a false return has
// consumed nothing.
bool File_Mpega::Parse_Vbri_Header() {
    const std::uint64_t left = Getter_Bytes_Left();
    // Covers the 32 skipped bytes and the 26 bytes of fixed fields, 58 in all, before the table.
    if (left <= 64) return false;
    const std::uint8_t* body = Getter_Position();
    if (std::memcmp(body + 32, "VBRI", 4) != 0 || body[36] != 0 || body[37] != 1) return false;

    Trace_ElementInfo_Add_Text("Tag (VBRI)");
    Skip_Bytes(32, "Junk");
    Push_Element_Named("VBRI");
    std::uint32_t stream_bytes = 0;
    std::uint16_t table_size = 0, table_scale = 0, entry_bytes = 0;
    Skip_CharCode4("Sync");
    Skip_UInt16_BE("Version");
    Skip_UInt16_BE("Delay");
    Skip_UInt16_BE("Quality");
    Read_UInt32_BE(stream_bytes, "StreamBytes");
    Read_UInt32_BE(Vbr_Frame_Count, "StreamFrames");
    Read_UInt16_BE(table_size, "TableSize");
    Read_UInt16_BE(table_scale, "TableScale");
    Read_UInt16_BE(entry_bytes, "EntryBytes");
    Skip_UInt16_BE("EntryFrames");
    std::uint64_t entries = table_size;
    // The entry count comes from the stream, so it is clamped against the bytes left and the entry
    // size before it drives the loop.
    Clamp_Count_To_Element(entries, Getter_Bytes_Left(), entry_bytes, "TableSize");
    if (entries != 0) {
        Push_Element_Named("Table");
        for (std::uint64_t i = 0; i < entries; ++i) {
            std::uint32_t value = 0;
            switch (entry_bytes) {
            case 1: {
                std::uint8_t v = 0;
                Read_UInt8(v, "Entry");
                value = v;
                break;
            }
            case 2: {
                std::uint16_t v = 0;
                Read_UInt16_BE(v, "Entry");
                value = v;
                break;
            }
            case 4:
                Read_UInt32_BE(value, "Entry");
                break;
            default:
                // Entries of other widths are skipped unread. The continue belongs to the for
                // loop, so no byte value is traced for them.
                Skip_Bytes(entry_bytes, "Entry");
                continue;
            }
            if (Trace_Active) {
                // Multiplied in 64 bits, since a 32-bit entry times the scale can exceed 32 bits:
                // 1000000 * 5000 is 5000000000.
                const std::string text = std::to_string(std::uint64_t(value) * table_scale) + " bytes";
                Trace_FieldInfo_Add_Text(text.c_str());
            }
        }
        Pop_Element();
    }
    Pop_Element();
    Stream_Bytes = stream_bytes;
    return true;
}

// Reads the whole fixed-size tag first, then rebuilds the encoder's options from it. The caller
// must have checked that 36 bytes are left.
void File_Mpega::Parse_Lame_Tag() {
    Push_Element_Named("Lame");
    std::string name;
    // Nine characters hold a name such as "LAME3.100" with no terminator.
    Read_Bytes_AsString(9, name, "Encoded_Library");
    Encoder_Name = name;
    std::uint8_t flags = 0, lowpass = 0, bit_rate = 0, delay_1 = 0, delay_2 = 0, delay_3 = 0;
    std::uint16_t preset = 0;
    Read_UInt8(flags, "Flags");
    // One byte carries two values: 0x04 gives revision 0 and method 4, "VBR (mtrh)". The method is
    // at most 15, so it always falls inside Lame_Methods.
    const std::uint8_t revision = flags >> 4;
    const std::uint8_t method = flags & 0x0F;
    if (revision <= 2) {
        Trace_FieldInfo_Add_Text(Lame_Methods[method].Trace_Name);
        BitRate_Mode_Text = Lame_Methods[method].Mode;
    }
    Read_UInt8(lowpass, "Lowpass filter value");
    if (Trace_Active) {
        const std::string text = std::to_string(lowpass * 100u) + " Hz";
        Trace_FieldInfo_Add_Text(text.c_str());
    }
    Skip_UInt32_BE("Peak signal amplitude");
    Skip_UInt16_BE("Radio Replay Gain");
    Skip_UInt16_BE("Audiophile Replay Gain");
    std::uint8_t encoding_flags = 0;
    Read_UInt8(encoding_flags, "Encoding Flags");
    if (Trace_Active) {
        const std::string text = "ATH Type=" + std::to_string(encoding_flags & 0x0F);
        Trace_FieldInfo_Add_Text(text.c_str());
    }
    Skip_Flag_Bit(encoding_flags, 4, "nspsytune");
    Skip_Flag_Bit(encoding_flags, 5, "nssafejoint");
    Skip_Flag_Bit(encoding_flags, 6, "nogap (after)");
    Skip_Flag_Bit(encoding_flags, 7, "nogap (before)");
    Read_UInt8(bit_rate, "BitRate");
    Read_UInt8(delay_1, "Encoder delay/padding (1/3)");
    Read_UInt8(delay_2, "Encoder delay/padding (2/3)");
    Read_UInt8(delay_3, "Encoder delay/padding (3/3)");
    if (revision <= 2) {
        // Two 12-bit numbers share three bytes. Bytes 0x24 0x05 0x2C give a delay of 36 * 16 + 0 =
        // 576 and a padding of 5 * 256 + 44 = 1324.
        Encoder_Delay = delay_1 * 16u + (delay_2 >> 4);
        Encoder_Padding = (delay_2 & 0x0Fu) * 256u + delay_3;
    } else {
        Encoder_Delay = Encoder_Padding = 0;
    }
    std::uint8_t stereo_mode = 0;
    // The four fields add up to 8 bits, so the reader is back on a byte boundary afterwards.
    Begin_BitReading();
    Skip_Bits_UInt8(2, "Source sample frequency");
    Skip_Bits_UInt8(1, "unwise settings used");
    Read_Bits_UInt8(3, stereo_mode, "Stereo mode");
    Skip_Bits_UInt8(2, "noise shapings");
    End_BitReading();
    Skip_UInt8("MP3 Gain");
    Read_UInt16_BE(preset, "Preset and surround info");
    Skip_UInt32_BE("MusicLength");
    Skip_UInt16_BE("MusicCRC");
    Skip_UInt16_BE("CRC-16 of Info Tag");
    const bool usable = Is_Element_Usable();
    Pop_Element();
    // An unusable tag gets no settings string, but the name, mode and delays stored above stay.
    if (!usable) return;

    std::string settings;
    // rfind with position 0 is a "starts with" test. "LAMEH" also starts with "LAME" and must be
    // kept out, because it has its own option format below.
    const bool lame = (Encoder_Name.rfind("LAME", 0) == 0 && Encoder_Name.rfind("LAMEH", 0) != 0) ||
                      Encoder_Name.rfind("L3.9", 0) == 0;
    if (lame) {
        if (Trace_Active) {
            // Signed arithmetic, because Xing_Scale is unsigned and may exceed 100; 78 gives V 2
            // and q 2.
            const std::string v = "V " + std::to_string((100 - static_cast<std::int64_t>(Xing_Scale)) / 10);
            const std::string q = "q " + std::to_string((100 - static_cast<std::int64_t>(Xing_Scale)) % 10);
            Trace_ElementInfo_Add_Text(v.c_str());
            Trace_ElementInfo_Add_Text(q.c_str());
        }
        // The parts are appended in a fixed order. Stereo letter j, scale 57, lowpass 195, method
        // 4 and bit rate 32 give "-m j -V 4 -q 3 --lowpass 19.5 --vbr-new -b 32".
        settings = std::string("-m ") + Lame_Stereo_Letters[stereo_mode];
        // Above 100 the unsigned subtraction would wrap, so both options are left out.
        if (Xing_Scale <= 100) {
            if (method >= 3 && method <= 6) settings += " -V " + std::to_string((100 - Xing_Scale) / 10);
            settings += " -q " + std::to_string((100 - Xing_Scale) % 10);
        }
        if (lowpass != 0) {
            if (!settings.empty()) settings += ' ';
            settings += "--lowpass ";
            // The field counts units of 100 Hz and the option is in kHz: 195 becomes "19.5", 160
            // just "16".
            settings += std::to_string(lowpass / 10);
            if (lowpass % 10 != 0) settings += "." + std::to_string(lowpass % 10);
        }
        // Must come before the bit rate below, which is appended as the bare argument of --abr.
        if (method == 2 || method == 9) settings += " --abr";
        if (method == 3) settings += " --vbr-old";
        if (method == 4) settings += " --vbr-new";
        if (method == 5) settings += " --vbr-mt";
        if (bit_rate != 0) {
            // 255 is the largest value the byte can hold, so the rate may be higher. CBR takes it
            // from the frame header instead, ABR from the low 11 bits of the preset if they lie
            // within 8 to 320. Other methods get no rate.
            if (bit_rate == 255) {
                if (method == 1 || method == 8) {
                    const std::uint16_t header_rate = Mpega_Bit_Rate(Version_Id, Layer, Bitrate_Index);
                    if (header_rate != 0) settings += " -b " + std::to_string(header_rate);
                } else if (method == 2 || method == 9) {
                    const std::uint16_t p = preset & 0x7FF;
                    if (p >= 8 && p <= 320) {
                        BitRate_Nominal_Text = vosk::Make_WideString_Int64u(p * 1000u);
                        settings += " " + std::to_string(p);
                    }
                }
            } else if (method == 1 || method == 8) {
                settings += " -b " + std::to_string(bit_rate);
            } else if (method == 2 || method == 9) {
                BitRate_Nominal_Text = vosk::Make_WideString_Int64u(bit_rate * 1000u);
                settings += " " + std::to_string(bit_rate);
            } else if (method >= 3 && method <= 5) {
                // For the VBR methods 3 to 5 the byte is the lowest rate allowed, not a target, so
                // it goes to the minimum.
                BitRate_Minimum_Text = vosk::Make_WideString_Int64u(bit_rate * 1000u);
                settings += " -b " + std::to_string(bit_rate);
            }
        }
    } else if (Encoder_Name.rfind("LAMEH", 0) == 0) {
        settings = "-M" + std::to_string(Mode);
        if (Xing_Scale <= 150) {
            if (!settings.empty()) settings += ' ';
            settings += "-V" + std::to_string(Xing_Scale);
        }
    }
    // Assigned for unknown encoders too, where the empty string replaces any earlier settings.
    Encoder_Settings = Mpega_Wide(settings);
}

// Tries the texts in turn and stops at the first match, so LAME wins over the others. It only
// looks at the bytes and leaves the reader where it is.
bool File_Mpega::Detect_Encoder_String() {
    if (Element_Data_Size > Getter_Bytes_Left() + Element_Read_Offset) return false; // the body is not all held
    // Steps back by what was already read, so the search covers the element from its start.
    const std::uint8_t* body = Getter_Position() - Element_Read_Offset;
    const std::uint64_t size = Element_Data_Size;

    const std::uint64_t lame = Mpega_Find_Text(body, size, "LAME");
    // The size test guards the unsigned subtraction. A missing text gives lame == size, which
    // fails the second test; in 100 bytes, a match at 92 is accepted and one at 93 is not.
    if (size >= 8 && lame <= size - 8) {
        Trace_ElementInfo_Add_Text("With tag (Lame)");
        const std::uint64_t count = size - lame >= 20 ? 20 : 8;
        std::string name(reinterpret_cast<const char*>(body + lame), static_cast<std::size_t>(count));
        // Cuts the name at the first byte that is not printable ASCII, as audio data may follow it
        // directly.
        for (std::size_t i = 0; i < name.size(); ++i)
            if (static_cast<unsigned char>(name[i]) < 32 || static_cast<unsigned char>(name[i]) > 126) {
                name.resize(i);
                break;
            }
        // Drops trailing filler letters: "LAME3.100UUU" becomes "LAME3.100". The loop stops at the
        // E of "LAME" at the latest.
        while (!name.empty() && (name.back() == 'A' || name.back() == 'U'))
            name.pop_back();
        Encoder_Name = name;
        return true;
    }
    const std::uint64_t rca = Mpega_Find_Text(body, size, "RCA mp3PRO Encoder");
    // 23 is the 18 characters of the text plus the 5 version characters copied after it.
    if (size >= 23 && rca <= size - 23) {
        Trace_ElementInfo_Add_Text("With tag (RCA)");
        Encoder_Name = "RCA " + std::string(reinterpret_cast<const char*>(body + rca + 18), 5);
        return true;
    }
    const std::uint64_t thomson = Mpega_Find_Text(body, size, "THOMSON mp3PRO Encoder");
    // 28 is the 22 characters of the text plus 6 version characters.
    if (size >= 28 && thomson <= size - 28) {
        Trace_ElementInfo_Add_Text("With tag (Thomson)");
        Encoder_Name = "Thomson " + std::string(reinterpret_cast<const char*>(body + thomson + 22), 6);
        return true;
    }
    if (Mpega_Find_Text(body, size, "MPGE") < size) {
        Trace_ElementInfo_Add_Text("With tag (Gogo)");
        Encoder_Name = "Gogo <3.0";
        return true;
    }
    if (Mpega_Find_Text(body, size, "GOGO") < size) {
        Trace_ElementInfo_Add_Text("With tag (Gogo)");
        Encoder_Name = "Gogo >=3.0";
        return true;
    }
    return false;
}

} // namespace orbicle
