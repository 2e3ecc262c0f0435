// Names of the MPEG-4 Visual profile_and_level_indication byte (ISO/IEC 14496-2, Annex G), shared by the MPEG-4
// Visual parser and the containers whose descriptors carry the same byte.
#pragma once

#include <cstdint>

namespace orbicle {

// "Profile@Level"; "AVC" for the two codes that name AVC; the empty text for an unnamed code.
const char* Get_Mpeg4v_Profile_Level_Name(std::uint32_t code);

} // namespace orbicle
