// Names of the MPEG-4 audio object types (ISO/IEC 14496-3 Table 1.17, audioObjectType 1-42), as the AAC parser
// writes them into "Format", "Format_Profile" and "Codec", and as the containers' descriptors show them.
#pragma once

#include <cstdint>

namespace orbicle {

// Each answers a constant text, empty for a type without one (0, 10, 11, 18, 30 and every type above 42).
const char* Get_Audio_Object_Type_Format_Name(std::uint8_t type);
const char* Get_Audio_Object_Type_Profile_Name(std::uint8_t type);
const char* Get_Audio_Object_Type_Codec_Name(std::uint8_t type);

} // namespace orbicle
