/*
 * Turns a StereoMode number into a fixed English text with one switch and hands out string
 * literals, which live as long as the program and must not be freed.
 */
#include "parsers/shared/Stereo_Mode_Names.h"

namespace orbicle {

const char* Get_StereoMode_Name(std::uint64_t value) {
    switch (value) {
    case 1:
        return "Side by Side (left eye first)";
    case 2:
        return "Top-Bottom (right eye first)";
    case 3:
        return "Top-Bottom (left eye first)";
    case 4:
        return "Checkboard (right eye first)";
    case 5:
        return "Checkboard (left eye first)";
    case 6:
        return "Row Interleaved (right eye first)";
    case 7:
        return "Row Interleaved (left eye first)";
    case 8:
        return "Column Interleaved (right eye first)";
    case 9:
        return "Column Interleaved (left eye first)";
    case 10:
        return "Anaglyph (cyan/red)";
    case 11:
        return "Side by Side (right eye first)";
    case 12:
        return "Anaglyph (green/magenta)";
    case 13:
        return "Both Eyes laced in one block (left eye first)";
    case 14:
        return "Both Eyes laced in one block (right eye first)";
    // Reached by 0 as well as by 15 and above; the result is an empty literal and not null, so it
    // can be read without a null test.
    default:
        return "";
    }
}

} // namespace orbicle
