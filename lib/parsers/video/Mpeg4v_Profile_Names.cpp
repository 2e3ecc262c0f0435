// ISO/IEC 14496-2, Table G.1 (profile_and_level_indication).
#include "parsers/video/Mpeg4v_Profile_Names.h"

namespace orbicle {

// The result is never null and points to a string literal, so callers may keep it without copying
// or freeing it.
const char* Get_Mpeg4v_Profile_Level_Name(std::uint32_t code) {
    struct Row {
        std::uint8_t Code;
        const char* Name;
    };
    // The level cannot be computed from the low four bits of the code, which is why each name is
    // spelled out: 0x08 is L0, 0xEB is L5 and 0xF7 is L3b. Codes must stay unique, because the
    // first match wins and a second row with the same code would never be reached. The ascending
    // order only helps the reader; the search does not depend on it.
    static constexpr Row Rows[] = {
        {0x01, "Simple@L1"},
        {0x02, "Simple@L2"},
        {0x03, "Simple@L3"},
        {0x04, "Simple@L4a"},
        {0x05, "Simple@L5"},
        {0x06, "Simple@L6"},
        {0x08, "Simple@L0"},
        {0x09, "Simple@L0b"},
        {0x10, "Simple Scalable@L0"},
        {0x11, "Simple Scalable@L1"},
        {0x12, "Simple Scalable@L2"},
        {0x15, "AVC"},
        {0x21, "Core@L1"},
        {0x22, "Core@L2"},
        {0x32, "Main@L2"},
        {0x33, "Main@L3"},
        {0x34, "Main@L4"},
        {0x42, "N-bit@L2"},
        {0x51, "Scalable Texture@L1"},
        {0x61, "Simple Face Animation@L1"},
        {0x62, "Simple Face Animation@L2"},
        {0x63, "Simple FBA@L1"},
        {0x64, "Simple FBA@L2"},
        {0x71, "Basic Animated Texture@L1"},
        {0x72, "Basic Animated Texture@L2"},
        {0x7F, "AVC"},
        {0x81, "Hybrid@L1"},
        {0x82, "Hybrid@L2"},
        {0x91, "Advanced Real Time Simple@L1"},
        {0x92, "Advanced Real Time Simple@L2"},
        {0x93, "Advanced Real Time Simple@L3"},
        {0x94, "Advanced Real Time Simple@L4"},
        {0xA1, "Core Scalable@L1"},
        {0xA2, "Core Scalable@L2"},
        {0xA3, "Core Scalable@L3"},
        {0xB1, "Advanced Coding Efficiency@L1"},
        {0xB2, "Advanced Coding Efficiency@L2"},
        {0xB3, "Advanced Coding Efficiency@L3"},
        {0xB4, "Advanced Coding Efficiency@L4"},
        {0xC1, "Advanced Core@L1"},
        {0xC2, "Advanced Core@L2"},
        {0xD1, "Advanced Scalable Texture@L1"},
        {0xD2, "Advanced Scalable Texture@L2"},
        {0xD3, "Advanced Scalable Texture@L3"},
        {0xE1, "Simple Studio@L1"},
        {0xE2, "Simple Studio@L2"},
        {0xE3, "Simple Studio@L3"},
        {0xE4, "Simple Studio@L4"},
        {0xE5, "Core Studio@L1"},
        {0xE6, "Core Studio@L2"},
        {0xE7, "Core Studio@L3"},
        {0xE8, "Core Studio@L4"},
        {0xEB, "Simple Studio@L5"},
        {0xEC, "Simple Studio@L6"},
        {0xF0, "Advanced Simple@L0"},
        {0xF1, "Advanced Simple@L1"},
        {0xF2, "Advanced Simple@L2"},
        {0xF3, "Advanced Simple@L3"},
        {0xF4, "Advanced Simple@L4"},
        {0xF5, "Advanced Simple@L5"},
        {0xF7, "Advanced Simple@L3b"},
        {0xF8, "Fine Granularity Scalable@L0"},
        {0xF9, "Fine Granularity Scalable@L1"},
        {0xFA, "Fine Granularity Scalable@L2"},
        {0xFB, "Fine Granularity Scalable@L3"},
        {0xFC, "Fine Granularity Scalable@L4"},
        {0xFD, "Fine Granularity Scalable@L5"},
    };
    // The byte in the row is widened for the comparison and the argument is not narrowed, so a
    // value above 0xFF matches nothing: 0x101 is not taken for 0x01.
    for (const Row& row : Rows)
        if (row.Code == code) return row.Name;
    // Codes in the gaps of the table, such as 0x00 or 0x07, end here, so a caller can test for an
    // empty text instead of a null pointer.
    return "";
}

} // namespace orbicle
