/*
 * Tells text subtitle formats apart by comparing a few fixed characters and whole lines near the
 * start of the input, and reports the one that fits. Parse_Whole_Buffer waits for enough bytes,
 * decodes a window of them, splits the text into at most 32 lines and hands these to Recognise,
 * which returns a static description or null. On a match the parser is accepted, a text stream is
 * created and the parser asks to finish. The examination happens once: Examined is set before the
 * text is decoded, and later calls just mark the held bytes as read.
 */
#include "parsers/text/File_OtherText.h"

#include "WideString.h"

#include <algorithm>
#include <array>
#include <string>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr std::uint64_t Minimum_Bytes = 512;
constexpr std::size_t Utf8_Window = 65536;
// Counted in bytes: 16384 of them give at most 8192 UTF-16 units, still above the 4096 characters
// that are kept.
constexpr std::size_t Utf16_Window = 16384;
constexpr std::size_t Minimum_Characters = 256;
constexpr std::size_t Maximum_Characters = 4096;
constexpr std::size_t Line_Count = 32;

struct Other_Format {
    const char16_t* Name;
    const char16_t* Info;  // General "Format/Info"; null: none
    const char16_t* Codec; // null: none
};

using Lines = std::array<std::u16string, Line_Count>;

// The whole line must be equal, so a line "ScriptType: v4.00+" does not satisfy a search for
// "ScriptType: v4.00"; this keeps the SSA and ASS tests apart.
bool Any_Line_Is(const Lines& lines, const char16_t* text) {
    return std::find(lines.begin(), lines.end(), std::u16string(text)) != lines.end();
}

// Characters at positions: each (position, character) must hold.
bool Has_At(const std::u16string& line, std::initializer_list<std::pair<std::size_t, char16_t>> checks) {
    // A position past the end of the line fails the check, so a short line needs no size test
    // beforehand.
    for (const auto& [position, character] : checks)
        if (position >= line.size() || line[position] != character) return false;
    return true;
}

// Both time codes must lie in hour 00. With second at 12, "00:00:01:00 00:00:03:00" passes: the
// first code fills positions 0 to 10, the space is at 11 and the second code ends at 22. Minutes,
// seconds and frames are not checked.
bool Two_Time_Codes(const std::u16string& line, std::size_t second) {
    return Has_At(line, {{0, u'0'}, {1, u'0'}, {2, u':'}, {5, u':'}, {8, u':'}, {11, u' '}}) &&
           Has_At(line, {{second, u'0'}, {second + 1, u'0'}, {second + 2, u':'}, {second + 5, u':'},
                         {second + 8, u':'}});
}

// The first matching test wins. The result points to a static object, so it stays valid after the
// lines are gone.
const Other_Format* Recognise(const Lines& lines) {
    static const Other_Format Ssa{u"SSA", u"SubStation Alpha", u"SSA"};
    static const Other_Format Ass{u"ASS", u"Advanced SubStation Alpha", u"ASS"};
    static const Other_Format Adobe{u"Adobe encore DVD", nullptr, u"Adobe"};
    static const Other_Format AqTitle{u"AQTitle", nullptr, u"AQTitle"};
    static const Other_Format Captions32{u"Captions 32", nullptr, u"Caption 32"};
    static const Other_Format CaptionsInc{u"Captions Inc", nullptr, u"Captions Inc"};
    static const Other_Format Cheeta{u"Cheeta", nullptr, nullptr};
    static const Other_Format Cpc{u"CPC Captioning", nullptr, u"CPC Captioning"};
    static const Other_Format Sami{u"SAMI", nullptr, nullptr};

    const std::u16string& first = lines[0];
    const std::u16string& second = lines[1];
    if (first == u"[Script Info]" && (Any_Line_Is(lines, u"ScriptType: v4.00") || Any_Line_Is(lines, u"Script Type: V4.00")) &&
        Any_Line_Is(lines, u"[V4 Styles]"))
        return &Ssa;
    if (first == u"[Script Info]" &&
        (Any_Line_Is(lines, u"ScriptType: v4.00+") || Any_Line_Is(lines, u"Script Type: V4.00+")) &&
        Any_Line_Is(lines, u"[V4+ Styles]"))
        return &Ass;
    if (first.size() >= 25 && Two_Time_Codes(first, 12) && Has_At(first, {{23, u' '}})) return &Adobe;
    if (first.size() == 11 && first.compare(0, 6, u"-->> 0") == 0 && !second.empty()) return &AqTitle;
    // Fits "00:00:01:00 , 00:00:03:00 , Text": the second code starts at 14, and a size of 29
    // leaves at least one character after the last separator.
    if (first.size() >= 29 && Has_At(first, {{0, u'0'}, {1, u'0'}, {2, u':'}, {5, u':'}, {8, u':'}, {11, u' '},
                                             {12, u','}, {13, u' '}}) &&
        Has_At(first, {{14, u'0'}, {15, u'0'}, {16, u':'}, {19, u':'}, {22, u':'}, {25, u' '}, {26, u','},
                       {27, u' '}}))
        return &Captions32;
    if (first == u"*Timecode type: PAL/EBU" && second.empty() && lines[2].size() == 23 &&
        Two_Time_Codes(lines[2], 12))
        return &CaptionsInc;
    if (first.size() >= 2 && first[0] == u'*' && Any_Line_Is(lines, u"** Caption Number 1")) return &Cheeta;
    if (first.size() >= 11 && first.compare(0, 4, u"~CPC") == 0 && first[9] == u'~' && second.size() >= 9 &&
        Has_At(second, {{0, u'0'}, {1, u'0'}, {2, u':'}, {5, u':'}, {8, u':'}}))
        return &Cpc;
    if (first.size() >= 6 && first.compare(0, 6, u"<SAMI>") == 0) return &Sami;
    return nullptr;
}

} // namespace

File_OtherText::File_OtherText() {
    Parser_Label = "Other text";
}

File_OtherText::~File_OtherText() = default;

void File_OtherText::Parse_Whole_Buffer() {
    const std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
    const std::uint64_t held = Buffer_Length - start;
    if (Examined) {
        Element_Read_Offset = held;
        return;
    }
    if (held < Minimum_Bytes) {
        Mark_Element_Waiting();
        return;
    }
    Examined = true;
    // Whatever follows, the rest of the file counts as read: a file on trial is passed to its end, not read through
    // it (a large file of any text was read whole by this trial). A sub-parser's data is its parent's to feed.
    Element_Read_Offset = held;
    // With a Source_Size of 100000, Source_Offset and start at 0 and 65536 bytes held, the offset
    // becomes 100000 instead of 65536.
    if (!Is_Sub_Parser && Source_Size != No_Value && Source_Size - Source_Offset > start + held)
        Element_Read_Offset = Source_Size - Source_Offset - start;

    const std::uint8_t* bytes = Buffer_Data + start;
    const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(held, Utf8_Window));
    WideString text;
    text.Decode_Utf8_Range(bytes, 0, window);
    // The local code page is tried when UTF-8 decoding yields nothing; UTF-16 comes last, when the
    // text is still too short.
    if (text.empty()) text.Decode_Local_Range(bytes, 0, window);
    if (text.size() < Minimum_Characters) {
        text.clear();
        text.Decode_Utf16_Range(bytes, 0, static_cast<std::size_t>(std::min<std::uint64_t>(held, Utf16_Window)));
        if (text.size() < Minimum_Characters) {
            Reject_Parser("Other text");
            return;
        }
    }
    if (text.size() > Maximum_Characters) text.resize(Maximum_Characters);

    Lines lines;
    std::size_t line = 0;
    for (std::size_t k = 0; k < text.size() && line < Line_Count; ++k) {
        const char16_t c = text[k];
        if (c == u'\r' || c == u'\n') {
            // CR LF is one line end; counted as two it would insert empty lines and shift the
            // second and third lines that Recognise looks at.
            if (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ++k;
            ++line;
            continue;
        }
        lines[line] += c;
    }

    const Other_Format* format = Recognise(lines);
    if (!format) return;
    Accept_Parser("Other text");
    if (!Is_Sub_Parser) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", format->Name);
        Fill_Field_By_Name(StreamKind::General, 0, "Format/Info", format->Info ? format->Info : u"", true);
    }
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", format->Name);
    if (format->Codec) Fill_Field_By_Name(StreamKind::Text, position, "Codec", format->Codec);
    Push_Element_Named_Wide(format->Name);
    Pop_Element();
    Request_Finish("Other text");
}

} // namespace orbicle
