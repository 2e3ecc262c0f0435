// Names of the 2-bit codes of an MPEG audio frame header (version ID, layer, mode, mode_extension, emphasis).
#pragma once

namespace orbicle {

// Maps header codes to display texts, each table being indexed by the raw 2-bit value, so any code
// from 0 to 3 is in range. An empty string stands for a code without a name.
inline constexpr const char* Mpega_Version_Short[4] = {"MPA2.5", "", "MPA2", "MPA1"};
inline constexpr const char* Mpega_Layer_Short[4] = {"", "L3", "L2", "L1"};
inline constexpr const char* Mpega_Version_Text[4] = {"Version 2.5", "", "Version 2", "Version 1"};
inline constexpr const char* Mpega_Layer_Text[4] = {"", "Layer 3", "Layer 2", "Layer 1"};
inline constexpr const char* Mpega_Version_Long[4] = {"MPEG-2.5 Audio", "", "MPEG-2 Audio", "MPEG-1 Audio"};
// The leading space lets an entry be appended to Mpega_Version_Long, as in "MPEG-1 Audio layer 3".
inline constexpr const char* Mpega_Layer_Long[4] = {"", " layer 3", " layer 2", " layer 1"};
inline constexpr const char* Mpega_Mode_Names[4] = {"", "Joint stereo", "Dual mono", ""};
// Bit 0 is intensity stereo and bit 1 is MS stereo, so 3 names both.
inline constexpr const char* Mpega_Mode_Extension_Names[4] = {"", "Intensity Stereo", "MS Stereo",
                                                              "Intensity Stereo + MS Stereo"};
inline constexpr const char* Mpega_Emphasis_Names[4] = {"", "50/15ms", "Reserved", "CCITT"};

} // namespace orbicle
