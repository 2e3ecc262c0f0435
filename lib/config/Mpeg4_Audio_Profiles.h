// MPEG-4 audio profiles and levels (ISO/IEC 14496-3, audioProfileLevelIndication): the code table and the texts
// built from it, shared by the MP4 descriptors, the AAC/USAC parsers and the USAC profile option.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// One entry of the table: the profile number (1 to 18 named, 19 "unspecified", 20 "no audio", 255 none) and the
// level (0: no level).
struct Audio_Profile_Level {
    std::uint8_t Profile = 255;
    std::uint8_t Level = 0;
};

// The entry of an audioProfileLevelIndication: codes 0 to 87 as listed by the standard, 254 and 255 their own
// entries, every other (reserved) code the entry of code 0.
Audio_Profile_Level Get_Audio_Profile_Level_Pair(std::uint8_t code);

// "AAC@L2" for code 0x29: the profile name, then "@L" and the level when the level is not 0; empty when the
// profile has no name (codes 0, 254, 255 and the reserved codes).
std::string Build_Mpeg4_Audio_Profile_Level_Text(std::uint8_t code);

// The same text from an explicit (profile, level) pair.
std::string Build_Audio_Profile_Level_Text(std::uint8_t profile, std::uint8_t level);

// The code of a pair in decimal, then " (" + its text + ")" when the pair has a text: "41 (AAC@L2)" for (9, 2).
// The code is 254 for profile 19, 255 for profile 20, otherwise the first of codes 0 to 87 with that pair, or 0.
std::string Build_Audio_Profile_Level_Code_Text(std::uint8_t profile, std::uint8_t level);

} // namespace orbicle
