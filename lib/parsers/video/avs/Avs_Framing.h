// Start-code framing that the AVS and AVS3 video parsers share: elements begin with 00 00 01 and a start-code
// byte and run to the next prefix; a table of wanted start codes decides which elements are parsed, the others
// are passed over by the synchronisation check.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <array>
#include <cstdint>

namespace orbicle {

struct Avs_Framing {
    std::array<bool, 256> Wanted{};
    std::uint64_t End_Search_Element = No_Value; // source position of the element whose end is being searched
    std::uint64_t End_Search_Position = 0;       // source position where that search stopped

    // Sequence header and the codes above 0xB8 only.
    void Reset_Wanted();
    void Want_Range(std::uint8_t first, std::uint8_t last);

    // The next 00 00 01 at or after the cursor (the last bytes are kept when none is found).
    static bool Find_Sync(File__Analyze& parser);
    // Passes over unwanted elements up to a wanted one; message: the text of a lost synchronisation.
    bool Check_Sync(File__Analyze& parser, const char* message);
    // Reads the 4-byte prefix and finds the element's end; marks the element waiting when it is not in the buffer
    // yet. may_end_at_buffer_end: whole elements are handed over. Answers the start code.
    std::uint8_t Read_Element_Header(File__Analyze& parser, bool may_end_at_buffer_end);
    // Bytes left after an element's fields must be zero: they are passed over, a non-zero one is a size error.
    static void Skip_Zero_Tail(File__Analyze& parser);
    // A start code above 0xB8: untrusted; before the first picture and past the probe size, no error budget is left.
    static void Unattended_Element(File__Analyze& parser);
    // Passes over the rest of the bit window after the fields: a 1 bit when whole bytes remain.
    static void Skip_Trailing_One_Bit(File__Analyze& parser);
};

// "4:2:0" ... of chroma_format; empty for 0 and 3.
const char16_t* Get_Avs_Chroma_Format_Name(std::uint8_t code);
// "Component", "PAL" ... of video_format; empty for 5 to 7.
const char16_t* Get_Avs_Video_Format_Name(std::uint8_t code);
// 0, 1, 4/3, 16/9, 2.21 by aspect_ratio, then 0.
float Get_Avs_Aspect_Ratio(std::uint8_t code);

// The video fields both parsers fill alike: aspect ratio and scan type.
struct Avs_Picture_Counts {
    std::uint64_t Pictures = 0;
    std::uint64_t Progressive = 0;
    std::uint64_t Top_Field_First = 0;
    std::uint64_t Bottom_Field_First = 0;
};
void Fill_Avs_Aspect_Ratio(File__Analyze& parser, std::uint8_t code, std::uint16_t width, std::uint16_t height,
                           std::uint16_t display_width, std::uint16_t display_height);
void Fill_Avs_Scan_Type(File__Analyze& parser, const Avs_Picture_Counts& counts, bool progressive_sequence);

} // namespace orbicle
