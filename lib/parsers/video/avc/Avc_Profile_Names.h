// AVC profiles, levels and AVC-Intra (ITU-T H.264 Annex A, SMPTE RP 2027): the profile-and-level text built from
// profile_idc, level_idc and the constraint_set flags of the sequence parameter set, the compact profile/level code
// of the library's exports, and the AVC-Intra four-character code and built-in parameter sets of essence that
// carries none. Shared by the AVC parser, the containers that describe AVC streams and the exports.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// The profile name, "@L" and the level ("High@L4", "Constrained Baseline@L3", "L5.1" without a profile).
// constraint_flags: the SPS byte, constraint_set0_flag in bit 7.
std::string Build_Avc_Profile_Level_Text(std::uint8_t profile_idc, std::uint8_t level_idc,
                                         std::uint8_t constraint_flags);

// The 27 profile names ("Baseline" ... "Progressive High 10"); null for an index outside the table.
inline constexpr std::uint32_t Avc_Profile_Name_Count = 27;
const char* Get_Avc_Profile_Name(std::uint32_t index);

// The 20 levels as codes: major number in the high 4 bits, minor in the low 4 bits, 9 for "1b".
inline constexpr std::uint32_t Avc_Level_Count = 20;
// The level of a code ("4.1", "1b"); empty for an index outside the table.
std::string Build_Avc_Level_Text(std::uint32_t index);

// A profile-and-level text as a code: (profile index + 1) << 8 | level index; 0 for the parts not recognised.
std::uint32_t Parse_Avc_Profile_Level_Text(const std::string& text);

// The AVC-Intra code of a stream: scan_type 1 progressive, 2 interlaced, else neither; frame_duration in units of
// time_scale; frame_size in bytes (0: not known). "AVin" when no rule matches.
std::uint32_t Derive_Avc_Intra_FourCC(std::uint32_t width, std::uint32_t height, std::uint8_t scan_type,
                                      std::uint32_t frame_duration, std::uint32_t time_scale, std::uint64_t frame_size);

// The built-in parameter sets of an AVC-Intra code, an Annex B sequence parameter set followed by a picture
// parameter set; size 0 and data null for a code that has none.
struct Avc_Intra_Parameter_Sets {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Size = 0;
};
Avc_Intra_Parameter_Sets Get_Avc_Intra_Parameter_Sets(std::uint32_t four_cc);

// The AVC-Intra codes: the sample entries that mark AVC-Intra essence.
bool Is_Avc_Intra_FourCC(std::uint32_t four_cc);

} // namespace orbicle
