// The ATSC multiple_string_structure (ATSC A/65 6.10) read through a section or descriptor parser's getters: every
// string as language:segments, the strings joined by " - ". The section parser decodes mode-0 segments as UTF-8,
// the descriptor parser in the local code page.
#pragma once

#include "config/Global_Config.h"

#include "WideString.h"

namespace orbicle {

// Whether the text holds a character other than tab, line feed and space.
inline bool Has_Visible_Text(const vosk::WideString& text) {
    // Empty text falls through to false. A carriage return is not among the blanks and counts as
    // visible.
    for (const char16_t c : text)
        if (c != u'\t' && c != u'\n' && c != u' ') return true;
    return false;
}

// The caller's text must be empty on entry: the last separator is cut from it at the end, and that
// cut would hit earlier content if no string was read. Two segments "News" and "Late" in English
// give "en:News - Late".
template <class Parser>
void Read_Atsc_Multiple_String_With(Parser& parser, vosk::WideString& text, const char* name, bool local) {
    parser.Push_Element_Named(name);
    std::uint8_t number_strings = 0;
    parser.Read_UInt8(number_strings, "number_strings");
    // Both counts come from the data, so each loop also stops as soon as the element has no usable
    // data left.
    for (unsigned string = 0; string < number_strings && parser.Is_Element_Usable(); ++string) {
        parser.Push_Element_Named("String");
        std::uint32_t language = 0;
        std::uint8_t number_segments = 0;
        parser.Read_CharCode3(language, "ISO_639_language_code");
        parser.Read_UInt8(number_segments, "number_segments");
        vosk::WideString string_text;
        for (unsigned segment = 0; segment < number_segments && parser.Is_Element_Usable(); ++segment) {
            parser.Push_Element_Named("Segment");
            std::uint8_t compression_type = 0, mode = 0, number_bytes = 0;
            parser.Read_UInt8(compression_type, "compression_type");
            parser.Read_UInt8(mode, "mode");
            parser.Read_UInt8(number_bytes, "number_bytes");
            vosk::WideString segment_text;
            if (compression_type != 0) {
                // The bytes are skipped even though they are not decoded; otherwise the next
                // segment would be read from the middle of this one.
                parser.Skip_Bytes(number_bytes, "(Compressed)");
                segment_text = u"(Compressed)";
            } else if (mode == 0x00) {
                if (local)
                    parser.Read_Text_Local(number_bytes, segment_text, "string");
                else
                    parser.Read_Text_UTF8(number_bytes, segment_text, "string");
            } else if (mode == 0x3F) {
                parser.Read_Text_UTF16BE(number_bytes, segment_text, "string");
            } else {
                parser.Skip_Bytes(number_bytes, "Unknown");
                vosk::WideString hex;
                segment_text = u"(Encoded with mode=0x";
                segment_text += hex.Format_Int8u(mode, 16);
                segment_text += u")";
            }
            parser.Pop_Element();
            // Text from a read that ran past the data is dropped, and so are blank segments, which
            // would leave bare separators.
            if (parser.Is_Element_Usable() && Has_Visible_Text(segment_text)) {
                string_text += segment_text;
                string_text += u" - ";
            }
        }
        if (parser.Is_Element_Usable()) {
            // Non-empty text ends in " - " here, so removing three characters is exact.
            if (!string_text.empty()) string_text.resize(string_text.size() - 3);
            vosk::WideString three;
            three.Format_Code3(language);
            const vosk::WideString& two = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(three);
            // The two-letter code is used when there is one, else the three-letter code. A string
            // without visible text still appears, as its language and a colon.
            text += two.empty() ? three : two;
            text += u":";
            text += string_text;
            text += u" - ";
        }
        if (parser.Trace_Active && parser.Trace_Level >= 1.0F) parser.Trace_ElementInfo_Add_WideString(string_text);
        parser.Pop_Element();
    }
    // Removes the separator after the last string; text that stayed empty has none.
    if (!text.empty()) text.resize(text.size() - 3);
    parser.Trace_ElementInfo_Add_WideString(text);
    parser.Pop_Element();
}

} // namespace orbicle
