// Names of the HEVC general_profile_idc and general_tier_flag (ITU-T H.265 Annex A) and of the VVC profiles and
// levels (ITU-T H.266 Annex A), shared by the video parsers and the containers that describe these streams.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// 1 "Main" ... 10 "Scalable Format Range"; any other value the empty text.
const char* Get_Hevc_Profile_Name(std::uint8_t profile_idc);
// 0 "Main", any other value "High".
const char* Get_Hevc_Tier_Name(std::uint8_t tier_flag);

// A VVC general_profile_idc's name, else its decimal number.
std::string Get_Vvc_Profile_Name(std::uint8_t profile_idc);
// general_level_idc as major "." minor: 83 gives "5.1".
std::string Get_Vvc_Level_Text(std::uint8_t level_idc);
// Profile, "@L", level, "@" and the tier; 0 and 255 mean "absent" for the profile and the level.
std::string Build_Vvc_Profile_Level_Text(std::uint8_t profile_idc, std::uint8_t level_idc, bool tier_flag);

} // namespace orbicle
