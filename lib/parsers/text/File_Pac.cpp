// PAC subtitle files: signature, packets of lines with 0x1F escapes, the information and FRAME packets.
#include "parsers/text/File_Pac.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint64_t Pac_Signature_Size = 20;
constexpr std::uint64_t Pac_Header_Size = 14;
// A long file is accepted after this many text packets; a shorter one when its end is reached, see
// Read_Element_Payload.
constexpr std::uint64_t Pac_Text_Packets_To_Accept = 256;
constexpr std::uint8_t Pac_Type_Text = 0;
constexpr std::uint8_t Pac_Type_Footer = 255;

struct Code_Pair {
    std::uint8_t Code;
    char16_t Replacement;
};

// Index 0 stands for code 32, so code 255 lands on 223, the last entry. Codes without a pair keep
// the value 0, which Pac_Map_Code_Page takes as "leave the character alone". When a code is listed
// twice, the later pair wins.
std::array<char16_t, 224> Make_Table(const std::vector<Code_Pair>& pairs) {
    std::array<char16_t, 224> table{};
    for (const Code_Pair& pair : pairs)
        if (pair.Code >= 32) table[pair.Code - 32] = pair.Replacement;
    return table;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::array<char16_t, 224>& Rus_Table() {
    static const std::array<char16_t, 224> table = Make_Table({
        {0x21, 0x0021}, {0x23, 0x002F}, {0x24, 0x003F}, {0x25, 0x003A}, {0x26, 0x002E}, {0x28, 0x0028},
        {0x29, 0x0029}, {0x2B, 0x002B}, {0x2D, 0x002D}, {0x3C, 0x003C}, {0x3D, 0x003D}, {0x3E, 0x003E},
        {0x41, 0x0041}, {0x46, 0x0046}, {0x4F, 0x004F}, {0x51, 0x0051}, {0x5E, 0x002C}, {0x5F, 0x002D},
        {0xA3, 0x0025}, {0xA5, 0x0026}, {0xAC, 0x0043}, {0xAD, 0x0044}, {0xAE, 0x0045}, {0xAF, 0x0046},
        {0xB0, 0x0047}, {0xB1, 0x0048}, {0xB2, 0x0027}, {0xB3, 0x0022}, {0xB4, 0x0049}, {0xB5, 0x004A},
        {0xB6, 0x004B}, {0xB7, 0x004C}, {0xB8, 0x004D}, {0xB9, 0x004E}, {0xBA, 0x0050}, {0xBB, 0x0051},
        {0xBC, 0x0052}, {0xBD, 0x0053}, {0xBE, 0x0054}, {0xBF, 0x0055}, {0xC0, 0x0056}, {0xC1, 0x002A},
        {0xC2, 0x0057}, {0xC3, 0x0058}, {0xC4, 0x0059}, {0xC5, 0x005A}, {0xC6, 0x0062}, {0xC7, 0x0063},
        {0xC8, 0x0064}, {0xC9, 0x0065}, {0xCA, 0x0066}, {0xCB, 0x0067}, {0xCC, 0x0068}, {0xCD, 0x0069},
        {0xCE, 0x006A}, {0xCF, 0x006B}, {0xD1, 0x006C}, {0xD2, 0x006D}, {0xD3, 0x006E}, {0xD4, 0x006F},
        {0xD5, 0x0070}, {0xD6, 0x0071}, {0xD7, 0x0072}, {0xD8, 0x0073}, {0xD9, 0x0074}, {0xDA, 0x0075},
        {0xDB, 0x0076}, {0xDC, 0x0077}, {0xDF, 0x007A},
    });
    return table;
}

const std::array<char16_t, 224>& Grk_Table() {
    static const std::array<char16_t, 224> table = [] {
        std::vector<Code_Pair> pairs = {
            {0x20, 0x0020}, {0x21, 0x0021}, {0x22, 0x0022}, {0x24, 0x0024}, {0x25, 0x0025}, {0x26, 0x0026},
            {0x28, 0x0028}, {0x29, 0x0029}, {0x2A, 0x002A}, {0x2B, 0x002B}, {0x2D, 0x002D}, {0x2E, 0x002E},
            {0x2F, 0x002F}, {0x3A, 0x003A}, {0x3B, 0x003B}, {0x3C, 0x003C}, {0x3D, 0x003D}, {0x3E, 0x003E},
            {0x3F, 0x003F}, {0x40, 0x0040}, {0x5F, 0x002D}, {0x80, 0x0023},
        };
        // The two Latin alphabets are contiguous, so they are computed: k = 0 gives 0x8C for A and
        // 0xAC for a, k = 25 gives 0xA5 for Z and 0xC5 for z.
        for (std::uint8_t k = 0; k < 26; ++k) {
            pairs.push_back({static_cast<std::uint8_t>(0x8C + k), static_cast<char16_t>(u'A' + k)});
            pairs.push_back({static_cast<std::uint8_t>(0xAC + k), static_cast<char16_t>(u'a' + k)});
        }
        return Make_Table(pairs);
    }();
    return table;
}

struct Alias {
    const char16_t* From;
    const char16_t* To;
};
// Compared after the language was put in lower case. No replacement is also a key of the list, so
// the loop in Read_Information changes a language at most once.
constexpr Alias Language_Aliases[] = {
    {u"bgr", u"bul"}, {u"cro", u"hrv"}, {u"dnk", u"dan"}, {u"esp", u"spa"}, {u"grk", u"ell"}, {u"huh", u"hun"},
    {u"poh", u"pol"}, {u"prt", u"por"}, {u"rom", u"ron"}, {u"scg", u"srp"}, {u"sle", u"slv"}, {u"vnm", u"vie"},
};

bool Is_Zero_Time(const vosk::Smpte_Timecode& t, std::uint32_t frames) {
    return t.Is_Valid() && t.Hours() == 0 && t.Minutes() == 0 && t.Seconds() == 0 && t.Frames() == frames;
}

// The escape at p (0x1F first): its size, and what it selects (0 attribute, 1 UTF-8, 2 16-bit); 0 when none.
std::size_t Escape_Size(const std::uint8_t* p, std::size_t left, int& kind) {
    // An escape cut off by the end of the content is not recognised and its bytes stay in the run
    // as text. kind is written just when a size other than 0 is returned.
    if (left < 2 || p[0] != 0x1F) return 0;
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    if (left >= 3 && p[1] == 'C' && digit(p[2])) {
        kind = 0;
        return 3;
    }
    if (left >= 4 && p[1] == 'R' && p[2] == '.' && digit(p[3])) {
        kind = 0;
        return 4;
    }
    if (left >= 4 && p[1] == 0xEF && p[2] == 0xBB && p[3] == 0xBF) {
        kind = 1;
        return 4;
    }
    if (left >= 5 && p[1] == 'W' && p[2] == '1' && p[3] == '6' && p[4] == '.') {
        kind = 2;
        return 5;
    }
    return 0;
}

// Takes a copy because Pac_Map_Code_Page works in place and the keys of a map are const.
vosk::WideString Mapped(vosk::WideString text, const std::array<char16_t, 224>& table) {
    Pac_Map_Code_Page(text, table);
    return text;
}

} // namespace

// Any code page other than Code_Page_Grk gets the Rus table, Code_Page_None included, so a caller
// must rule that one out first.
const std::array<char16_t, 224>& Pac_Code_Page_Table(std::uint8_t code_page) {
    return code_page == File_Pac::Code_Page_Grk ? Grk_Table() : Rus_Table();
}

// Characters below 32, above 255 or without an entry are kept. Text must be mapped once only: the
// Rus table has replacements that are themselves listed as codes, so a second pass would change
// them again.
void Pac_Map_Code_Page(vosk::WideString& text, const std::array<char16_t, 224>& table) {
    for (char16_t& c : text)
        if (c >= 32 && c - 32u < table.size() && table[c - 32u] != 0) c = table[c - 32u];
}

File_Pac::File_Pac() {
    Parser_Label = "PAC";
    Set_Trace_Layer(8);
}

File_Pac::~File_Pac() = default;

void File_Pac::Read_File_Header() {
    if (Getter_Bytes_Left() < Pac_Signature_Size) {
        Mark_Element_Waiting();
        return;
    }
    // Elements without an initialiser are zero, so the comparison asks for 0x01 followed by 19
    // zero bytes.
    static constexpr std::uint8_t Signature[Pac_Signature_Size] = {0x01};
    if (std::memcmp(Getter_Position(), Signature, Pac_Signature_Size) != 0) {
        Reject_Parser("PAC");
        return;
    }
    Skip_Bytes(Pac_Signature_Size, "Signature?");
}

// Each half is a little-endian number holding two decimal pairs: the bytes D2 04 are 1234, which
// is 12 hours and 34 minutes, and an SSFF of 5607 is 56 seconds and frame 7.
vosk::Smpte_Timecode File_Pac::Pac_Read_Timecode(const char* name) {
    std::uint16_t hhmm = 0, ssff = 0;
    Push_Element_Named(name);
    Read_UInt16_LE(hhmm, "HHMM");
    Read_UInt16_LE(ssff, "SSFF");
    // The frame rate is not known yet, so 99, the highest value two digits can hold, is taken as
    // the largest frame number. Conclude_Streams rebuilds the time codes it uses with the real
    // limit.
    const vosk::Smpte_Timecode time_code =
        vosk::Smpte_Timecode::Construct_From_Fields(hhmm / 100u, hhmm % 100u, ssff / 100u, ssff % 100u, 99, 0);
    // The highest frame number seen is what Conclude_Streams estimates the frame rate from when
    // none is configured.
    Largest_Frame = std::max<std::uint8_t>(Largest_Frame, static_cast<std::uint8_t>(ssff % 100));
    if (Trace_Active) {
        vosk::WideString text;
        text.Decode_Utf8(time_code.Format_Text());
        Trace_ElementInfo_Add_WideString(text);
    }
    Pop_Element();
    // An invalid time code rules the format out only while the parser is on trial; after
    // acceptance the caller gets it as it is and has to test Is_Valid.
    if (!time_code.Is_Valid() && !Is_Accepted()) Reject_Parser("PAC");
    return time_code;
}

// The fixed fields add up to the 14 bytes asked for: type 1, frame number 2, sub-type 1, two time
// codes of 4 and the content length 2. Packet_Type, the packet times and Content_Length are left
// in members for Read_Element_Payload.
void File_Pac::Read_Element_Header() {
    if (Getter_Bytes_Left() < Pac_Header_Size) {
        Mark_Element_Waiting();
        return;
    }
    std::uint8_t sub_type = 0;
    Read_UInt8(Packet_Type, "Type");
    Read_UInt16_LE(Packet_Frame, "Frame number");
    Read_UInt8(sub_type, "Sub-Type?");
    Packet_Start = Pac_Read_Timecode("Start");
    Packet_End = Pac_Read_Timecode("End");
    Read_UInt16_LE(Content_Length, "Content length");
    // Current_Start and Current_End keep the last valid times of text packets; a footer or an
    // invalid time code does not overwrite them.
    if (Packet_Type == Pac_Type_Text) {
        if (Packet_Start.Is_Valid()) Current_Start = Packet_Start;
        if (Packet_End.Is_Valid()) Current_End = Packet_End;
    }
    if (!Is_Accepted()) {
        // Numbering may begin at 0 or 1. A first packet numbered 1 sets Special_Packets to 1, so
        // the sum below gives 1 for this packet and 2 after one text packet.
        if (Special_Packets == 0 && Text_Packets == 0 && Packet_Frame == 1) Special_Packets = 1;
        // Until acceptance a text packet must carry the number of special and text packets counted
        // so far. Empty packets do not raise that number, and a footer may carry any.
        const bool in_sequence = Packet_Type == Pac_Type_Footer ||
                                 (Packet_Type == Pac_Type_Text && sub_type >= 0x60 && sub_type <= 0x62 &&
                                  Packet_Frame == Special_Packets + Text_Packets);
        if (!in_sequence || !Packet_Start.Is_Valid() || !Packet_End.Is_Valid()) {
            Reject_Parser("PAC");
            return;
        }
    }
    Set_Header_Code_Named(Packet_Type, Packet_Type == Pac_Type_Text ? "Packet" : "File Footer");
    Set_Header_Size(Pac_Header_Size + Content_Length);
}

// Splits the content of a packet into decoded lines. In a text packet each line starts with 0xFE
// and two more bytes; the content of any other packet is one line without a marker. A line is a
// chain of runs, each decoded in the mode that the escape before it selected, and the run counters
// later give the character set.
void File_Pac::Read_Runs(std::vector<vosk::WideString>& lines, bool& line_marker_missing) {
    const bool text_packet = Packet_Type == Pac_Type_Text;
    if (text_packet) {
        Skip_UInt8("Vertical alignment");
        // The three bytes are optional: when the next byte is already 0xFE, the first line begins
        // right here.
        if (Getter_Bytes_Left() != 0 && *Getter_Position() != 0xFE) {
            Skip_UInt8("(Unknown)");
            Skip_UInt8("(Unknown)");
            Skip_UInt8("(Unknown)");
        }
    } else {
        lines.emplace_back();
    }
    while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
        if (text_packet) {
            if (Getter_Bytes_Left() < 3 || *Getter_Position() != 0xFE) {
                // The flag tells Read_Element_Payload that the element became unusable for this
                // reason, so the lines read before this point are still counted.
                line_marker_missing = true;
                Mark_Data_Untrusted("0xFE");
                Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
                return;
            }
            Skip_UInt8("Line start marker");
            Skip_UInt8("Horizontal alignment");
            Skip_UInt8("(Unknown)");
            lines.emplace_back();
        }
        vosk::WideString& line = lines.back();
        // Declared inside the outer loop, so each line starts in plain mode whatever the previous
        // one ended with.
        int mode = 0; // 0 plain, 1 UTF-8, 2 16-bit
        // Each pass looks ahead for the next escape, line marker or end of content, decodes the
        // run before it in the current mode, then consumes the escape and switches mode.
        for (;;) {
            const std::uint8_t* base = Getter_Position();
            const std::size_t left = static_cast<std::size_t>(Getter_Bytes_Left());
            std::size_t at = 0, escape = 0;
            int kind = 0;
            bool next_line = false;
            // In 16-bit mode only even offsets are tested, so a second byte of 0x1F or 0xFE does
            // not end the run. With an odd number of bytes the offset ends one past the content,
            // hence the minimum taken below.
            for (; at < left; at += mode == 2 ? 2 : 1) {
                escape = Escape_Size(base + at, left - at, kind);
                if (escape != 0) break;
                if (text_packet && base[at] == 0xFE) {
                    next_line = true;
                    break;
                }
            }
            std::size_t run = std::min(at, left);
            if (mode == 0) {
                // One leading zero byte is dropped from a plain run, and the run shortened by it
                // so that the next read stays within the content.
                if (run != 0 && base[0] == 0x00) {
                    Skip_UInt8("Null?");
                    --run;
                }
                vosk::WideString text;
                Read_Text_ISO_8859_1(run, text, "Content");
                // ISO 8859-1 turns each byte into the character of the same value, so codes of
                // another code page survive unchanged until Pac_Map_Code_Page is applied.
                if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; })) {
                    ++Byte_Runs;
                    vosk::WideString kept;
                    // Characters above 0xDF are dropped except at the start of the run: 41 E2 42
                    // leaves 41 42, while E2 41 is kept whole.
                    for (std::size_t k = 0; k < text.size(); ++k)
                        if (k == 0 || text[k] <= 0xDF) kept += text[k];
                    text = kept;
                } else if (run != 0) {
                    ++Ascii_Runs;
                }
                line += text;
            } else if (mode == 1) {
                ++Utf8_Runs;
                // A '.' ends UTF-8 mode, so a full stop within the text is written as 0xFF, a byte
                // that cannot occur in UTF-8. The bytes 41 FF 42 2E give "A.B" and a return to
                // plain text.
                std::size_t from = 0;
                bool ended = false;
                for (std::size_t k = 0; k < run; ++k) {
                    if (base[k] != '.' && base[k] != 0xFF) continue;
                    vosk::WideString text;
                    Read_Text_UTF8(k - from, text, "Content");
                    line += text;
                    if (base[k] == 0xFF) {
                        Skip_UInt8("Dot");
                        line += u'.';
                        from = k + 1;
                        continue;
                    }
                    Skip_UInt8("UTF-8 end");
                    ended = true;
                    break;
                }
                // The next pass scans again from the byte after the '.', so an escape found beyond
                // it is found a second time and nothing has to be carried over.
                if (ended) {
                    mode = 0;
                    continue; // the rest of the run is plain text
                }
                vosk::WideString text;
                Read_Text_UTF8(run - from, text, "Content");
                line += text;
            } else {
                ++Wide_Runs;
                // Characters are little-endian pairs, 41 04 giving 0x0441. An odd last byte is
                // skipped with the run but adds no character.
                const std::size_t even = run & ~std::size_t(1);
                for (std::size_t k = 0; k < even; k += 2)
                    line += static_cast<char16_t>(base[k] | base[k + 1] << 8);
                Skip_Bytes(run, "W16 content");
            }
            if (!Is_Element_Usable() || next_line || escape == 0) break;
            // An attribute also ends UTF-8 or 16-bit text: what follows is plain until another
            // escape selects a mode.
            if (kind == 0) {
                Skip_Bytes(escape, "Attribute");
                mode = 0;
            } else if (kind == 1) {
                Skip_Bytes(escape, "UTF-8 start");
                mode = 1;
            } else {
                Skip_Bytes(escape, "W16 start");
                mode = 2;
            }
        }
        if (!text_packet) break;
    }
}

// Collects "key, separator, value" lines and, when a language label is among them, sets the
// language and possibly the code page. It returns true when a label or any pair was found, and the
// caller then counts the packet as special instead of as a subtitle.
bool File_Pac::Read_Information(std::vector<vosk::WideString>& lines) {
    struct Label {
        const char16_t* Key;
        char16_t Separator;
    };
    static constexpr Label Labels[] = {{u"LANG", u':'}, {u"\u00B7A\u00B9\u00B0", 0x25}};
    std::map<vosk::WideString, vosk::WideString> pairs;
    vosk::WideString language;
    bool found = false;
    std::size_t label_index = 0;
    // The increment still runs after the pass that found the label, so label_index ends at 1 for
    // the first label and 2 for the second. It is also 2 when neither was found, which is why
    // found is tested with it.
    for (; label_index < 2 && !found; ++label_index) {
        // Pairs cut at the separator of a failed pass must not mix with those of the next one.
        pairs.clear();
        for (const vosk::WideString& line : lines) {
            // "TITLE: My film" gives the key TITLE and the value "My film". Lines without the
            // separator or with a space in the key are passed over; a repeated key keeps its last
            // value.
            const std::size_t separator = line.find(Labels[label_index].Separator);
            if (separator == vosk::WideString::npos) continue;
            const vosk::WideString key = line.substr(0, separator);
            if (key.find(u' ') != vosk::WideString::npos) continue;
            std::size_t from = separator + 1;
            if (from < line.size() && line[from] == u' ') ++from; // one space after the separator
            const vosk::WideString value = line.substr(from);
            if (key == Labels[label_index].Key) {
                language = value;
                found = true;
            } else {
                pairs[key] = value;
            }
        }
    }
    // The second label is matched in unmapped text, so its value has to go through the Rus table
    // before it can be compared with RUS or GRK.
    if (found && label_index == 2) Pac_Map_Code_Page(language, Pac_Code_Page_Table(Code_Page_Rus));
    // Only these two languages select a code page. The lines are mapped here for the caller, and
    // the pairs as well, since they were cut from the lines before mapping.
    if (found && (language == u"RUS" || language == u"GRK")) {
        Code_Page = language == u"RUS" ? Code_Page_Rus : Code_Page_Grk;
        const auto& table = Pac_Code_Page_Table(Code_Page);
        for (vosk::WideString& line : lines)
            Pac_Map_Code_Page(line, table);
        std::map<vosk::WideString, vosk::WideString> mapped;
        for (const auto& [key, value] : pairs)
            mapped[Mapped(key, table)] = Mapped(value, table);
        pairs = mapped;
    }
    if (found) {
        // GRK becomes grk here and then ell through the alias list; RUS becomes rus and has no
        // alias.
        for (char16_t& c : language)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        for (const Alias& alias : Language_Aliases)
            if (language == alias.From) language = alias.To;
        Fill_Field_By_Name(StreamKind::Text, 0, "Language", language, true);
    }
    for (const auto& [key, value] : pairs) {
        if (key.empty()) continue;
        // Two keys have field names of their own; any other key is used as the name of the General
        // field it fills.
        const std::string name = key == u"STORY" ? "CatalogNumber" : key == u"TITLE" ? "Title" : key.Encode_Utf8();
        Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
    }
    return found || !pairs.empty();
}

// Decodes the lines, sorts the packet into information, FRAME, empty or text, updates the counters
// and times for that kind, and decides on acceptance last. The counters also feed the sequence
// check in Read_Element_Header, so a packet must be counted before the next header is read.
void File_Pac::Read_Element_Payload() {
    std::vector<vosk::WideString> lines;
    bool line_marker_missing = false;
    bool information = false;
    bool mapped = false;
    if (Content_Length != 0) {
        Read_Runs(lines, line_marker_missing);
        const std::uint8_t code_page_before = Code_Page;
        // An information packet is looked for only before the first text packet, and only at the
        // times 00:00:00:00 to 00:00:00:08.
        if (Text_Packets == 0 && Packet_Type == Pac_Type_Text && Is_Zero_Time(Packet_Start, 0) &&
            Is_Zero_Time(Packet_End, 8))
            information = Read_Information(lines);
        // A changed code page means Read_Information has already mapped these lines; mapping them
        // again would damage them.
        mapped = Code_Page != code_page_before;
        if (Code_Page != Code_Page_None && !mapped)
            for (vosk::WideString& line : lines)
                Pac_Map_Code_Page(line, Pac_Code_Page_Table(Code_Page));
    }

    // The FRAME packet: "FRAME " and digits, alone or after "First Frame of Video".
    const vosk::WideString* test_line = nullptr;
    if (Text_Packets == 0 && lines.size() == 2 && lines[0] == u"First Frame of Video")
        test_line = &lines[1];
    else if (lines.size() == 1)
        test_line = &lines[0];
    bool frame_packet = false;
    // An equal comparison proves that the line has at least six characters, so begin() + 6 stays
    // in range.
    if (test_line && test_line->compare(0, 6, u"FRAME ") == 0 &&
        std::all_of(test_line->begin() + 6, test_line->end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        frame_packet = true;
        // A First_Frame of 0 means none has been taken yet, so the first nonzero number wins. It
        // is stored with the start time of its packet, and Conclude_Streams relates the two.
        if (First_Frame == 0) {
            First_Frame = vosk::WideString(test_line->substr(6)).Parse_Int64u(10);
            Frame_Time_Code = Current_Start;
        }
    }

    if (!Is_Element_Usable() && !line_marker_missing) return;
    if (information) {
        ++Special_Packets;
    } else {
        // Taken from the first packet that is not information, so a FRAME or an empty packet can
        // set it too, unlike First_Displayed_Start.
        if (!First_Start.Is_Valid()) First_Start = Current_Start;
        if (frame_packet) {
            ++Special_Packets;
        } else if (lines.empty()) {
            ++Empty_Packets;
        } else {
            Lines_Total += lines.size();
            Lines_Max = std::max<std::uint64_t>(Lines_Max, lines.size());
            for (const vosk::WideString& line : lines) {
                // Counts what is left without control characters and without the brackets of each
                // < > pair. The text between them still counts: "a<b>c" has five characters and
                // gives 3.
                std::uint64_t visible = line.size();
                bool open = false;
                for (const char16_t c : line) {
                    if (c < 0x20) --visible;
                    if (c == u'<') open = true;
                    if (c == u'>' && open) {
                        visible -= std::min<std::uint64_t>(visible, 2);
                        open = false;
                    }
                }
                Characters_Max = std::max(Characters_Max, visible);
            }
            ++Text_Packets;
            if (!First_Displayed_Start.Is_Valid() && Current_Start.Is_Valid()) First_Displayed_Start = Current_Start;
            if (Current_End.Is_Valid()) Last_Displayed_End = Current_End;
        }
    }
    if (!Is_Accepted()) {
        const std::uint64_t packet_end = Source_Offset + Buffer_Cursor + Element_Data_Size;
        // Besides the packet limit, a packet that ends exactly at the end of the file is enough,
        // so a short file is accepted at its last packet. When the size is unknown, a footer after
        // at least one counted packet takes that place.
        if (Text_Packets >= Pac_Text_Packets_To_Accept || (Source_Size != No_Value && packet_end == Source_Size) ||
            (Source_Size == No_Value && Text_Packets + Empty_Packets != 0 && Packet_Type == Pac_Type_Footer))
            Accept_Parser("PAC");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Pac::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"PAC");
    // The text stream is created only when there is none, so a repeated call does not add a
    // second.
    if (Count_Streams(StreamKind::Text) == 0) Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, 0, "Format", u"PAC");
}

// Settles the frame rate first, because the time arithmetic below depends on it, then rebuilds the
// stored time codes, finds the time that durations are measured from and fills the fields.
void File_Pac::Conclude_Streams() {
    const double configured = Per_File_Config ? Per_File_Config->Get_File_DefaultFrameRate() : 0;
    double rate = configured > 0 ? Round_FrameRate_To_Standard(configured) : 0;
    std::uint32_t frame_max;
    // A configured rate sets the limit only when it has room for the largest frame number seen: 25
    // allows frame 24. Otherwise the limit is the next of 23, 24 and 29, or the largest number
    // itself, so 27 gives 29 and, without a configured rate, 30 frames per second.
    if (rate != 0 && rate >= Largest_Frame + 1.0)
        frame_max = static_cast<std::uint32_t>(std::ceil(rate)) - 1;
    else if (Largest_Frame <= 23)
        frame_max = 23;
    else if (Largest_Frame == 24)
        frame_max = 24;
    else if (Largest_Frame <= 29)
        frame_max = 29;
    else
        frame_max = Largest_Frame;
    const double frames = frame_max + 1.0;
    if (rate == 0) rate = frames;
    // Fractional only for a configured rate that differs from the whole number: no division by zero.
    const bool fractional = rate != frames && std::llround(frames / (frames - rate)) == 1001;
    const double shown = fractional ? frames / 1.001 : rate;
    Fill_Field_By_Name_Float(StreamKind::Text, 0, "FrameRate", shown, configured > 0 ? 3 : 0, true);

    std::uint8_t flags = 0;
    if (Per_File_Config && Per_File_Config->Get_File_DefaultTimeCodeDropFrame() == 1)
        flags |= vosk::Smpte_Timecode::Flag_Drop_Frame;
    if (fractional) flags |= vosk::Smpte_Timecode::Flag_Fractional;
    // Keeps the digits of a time code and replaces its frame limit. Without this, frame 12 would
    // count as 12/100 of a second instead of 12/25 at a limit of 24. Invalid time codes are left
    // alone.
    const auto rebase = [&](vosk::Smpte_Timecode& t) {
        if (t.Is_Valid())
            t = vosk::Smpte_Timecode::Construct_From_Fields(t.Hours(), t.Minutes(), t.Seconds(), t.Frames(), frame_max,
                                                            flags);
    };
    rebase(First_Start);
    rebase(Current_End);
    rebase(First_Displayed_Start);
    rebase(Last_Displayed_End);
    rebase(Frame_Time_Code);

    vosk::Smpte_Timecode first_frame, reference;
    // The reference is the time code of frame 0: FRAME 50 at 10:00:02:00 with 25 frames per second
    // gives 10:00:00:00. Without a FRAME packet it is the full hour of the first start, so
    // 10:00:05:00 also gives 10:00:00:00.
    if (Frame_Time_Code.Is_Valid()) {
        first_frame = vosk::Smpte_Timecode::Construct_From_Frame_Count(First_Frame, frame_max, 0);
        reference = Frame_Time_Code;
        reference.Subtract(first_frame);
    } else if (First_Start.Is_Valid()) {
        reference = vosk::Smpte_Timecode::Construct_From_Fields(First_Start.Hours(), 0, 0, 0, frame_max, flags);
    }
    vosk::Smpte_Timecode duration = Current_End;
    duration.Subtract(reference);
    Fill_Field_By_Name_Int64(StreamKind::General, 0, "Duration", duration.Get_Milliseconds(), 10, true);
    Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration", duration.Get_Milliseconds(), 10, true);
    Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_Start_Command", First_Start.Get_Milliseconds(), 10, true);
    Fill_Field_By_Name_String(StreamKind::Text, 0, "TimeCode_FirstFrame", First_Start.Format_Text(), true);
    Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_End_Command", Current_End.Get_Milliseconds(), 10, true);
    // The last frame is one before the end command: at 25 frames per second, 00:00:10:00 gives
    // 00:00:09:24. A negative time code is stepped with Increment_Frame instead.
    vosk::Smpte_Timecode last_frame = Current_End;
    if (last_frame.Is_Negative())
        last_frame.Increment_Frame();
    else
        last_frame.Decrement_Frame();
    Fill_Field_By_Name_String(StreamKind::Text, 0, "TimeCode_LastFrame", last_frame.Format_Text(), true);
    if (First_Displayed_Start.Is_Valid())
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_Start", First_Displayed_Start.Get_Milliseconds(), 10,
                                 true);
    if (Last_Displayed_End.Is_Valid()) {
        Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_End", Last_Displayed_End.Get_Milliseconds(), 10, true);
        if (First_Displayed_Start.Is_Valid()) {
            vosk::Smpte_Timecode span = Last_Displayed_End;
            span.Subtract(First_Displayed_Start);
            Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Duration_Start2End", span.Get_Milliseconds(), 10, true);
        }
    }
    // With a FRAME packet the delay is the frame number as a time, 2000 ms for frame 50 at 25
    // frames per second; otherwise it is the reference itself.
    Fill_Field_By_Name_Int64(StreamKind::Text, 0, "Delay",
                             (first_frame.Is_Valid() ? first_frame : reference).Get_Milliseconds(), 10, true);
    // More empty than text packets: no events rather than a negative count.
    const std::uint64_t events = Text_Packets > Empty_Packets ? Text_Packets - Empty_Packets : 0;
    Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Events_Total", events, 10, true);
    if (events != 0) {
        Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_Count", Lines_Total, 10, true);
        if (Lines_Total != 0) {
            Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_MaxCountPerEvent", Lines_Max, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_MaxCharacterCount", Characters_Max, 10, true);
        }
    }
    if (Utf8_Runs != 0) Fill_Field_By_Name(StreamKind::Text, 0, "CharacterSet", u"UTF-8");
    if (Wide_Runs != 0) Fill_Field_By_Name(StreamKind::Text, 0, "CharacterSet", u"2-byte");
    if (Byte_Runs != 0) Fill_Field_By_Name(StreamKind::Text, 0, "CharacterSet", u"1-byte");
    // ASCII is reported only when no UTF-8 or 16-bit run and no plain run with a character of 0x80
    // or above was seen.
    if (Ascii_Runs != 0 && Utf8_Runs == 0 && Wide_Runs == 0 && Byte_Runs == 0)
        Fill_Field_By_Name(StreamKind::Text, 0, "CharacterSet", u"ASCII");
}

} // namespace orbicle
