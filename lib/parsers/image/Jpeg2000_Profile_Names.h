// Names of the JPEG 2000 capability value Rsiz (ISO/IEC 15444-1, A.5.1, with the broadcast and IMF profiles of its
// amendments and the High-Throughput flag of ISO/IEC 15444-15), shared by the JPEG 2000 parser and the package and
// container readers whose descriptors carry the same value.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// The profile text of an Rsiz value (its low 16 bits): "D-Cinema 2k", "BCS@L3", "IMFS4k@ML2SL1",
// "HTJ2K / BCMR@L6"; a value without a name in upper-case hexadecimal ("A00").
std::string Get_Jpeg2000_Rsiz_Name(std::uint32_t rsiz);

// The text followed by "@", "M" for an IMF profile, "L" and the level (the low 4 bits of rsiz), and for an IMF
// profile "SL" and the sublevel (bits 4 to 7).
std::string Append_Jpeg2000_Level_Text(std::string text, std::uint32_t rsiz, bool imf);

} // namespace orbicle
