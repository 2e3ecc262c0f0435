// The AVC profile-and-level text (ITU-T H.264 profile_idc, level_idc and the constraint_set flags of the sequence
// parameter set), shared by the AVC parser and the containers that describe AVC streams.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// The profile name, "@L" and the level ("High@L4", "Constrained Baseline@L3", "L5.1" without a profile).
// constraint_flags: the SPS byte, constraint_set0_flag in bit 7.
std::string Build_Avc_Profile_Level_Text(std::uint8_t profile_idc, std::uint8_t level_idc,
                                         std::uint8_t constraint_flags);

} // namespace orbicle
