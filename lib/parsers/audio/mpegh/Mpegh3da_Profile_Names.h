// The MPEG-H 3D audio profile-and-level name (ISO/IEC 23008-3 mpegh3daProfileLevelIndication), shared by the
// MPEG-H parser and the containers that describe MPEG-H streams.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// Empty for 0; "Main@L1" ... "BL@L5" for 1-20; the value in decimal above.
std::string Get_Mpegh3da_Profile_Level_Name(std::uint8_t indication);

} // namespace orbicle
