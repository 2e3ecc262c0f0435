// Names of the colour-description codes of ITU-T H.273 (colour_primaries, transfer_characteristics,
// matrix_coefficients), shared by every parser that reads a colour description. Only the low 8 bits of a code are
// looked at; a code without a name gives the empty text.
#pragma once

#include <cstdint>

namespace orbicle {

const char* Get_Colour_Primaries_Name(std::uint64_t code);
const char* Get_Transfer_Characteristics_Name(std::uint64_t code);
const char* Get_Matrix_Coefficients_Name(std::uint64_t code);
// The low 8 bits of a colour range value (1 limited, 2 full): "Limited", "Full", else empty.
const char* Get_Colour_Range_Name(std::uint64_t value);
// "RGB" for the identity matrix, "YUV" for the luma/chroma matrices, empty otherwise.
const char* Get_Colour_Space_From_Matrix(std::uint64_t code);
// The low 8 bits of a colour range code as Matroska and the ProRes "ACLR" atom write it: "Limited" for 1, "Full"
// for 2, else empty.
const char* Get_Colour_Range_Name(std::uint64_t value);
// ISO/IEC 13818-2 profile_and_level_indication with its escape bit set (the whole byte): the 4:2:2 and multi-view
// profile and level names.
const char* Get_Mpegv_Extended_Profile_Level_Name(std::uint64_t code);

} // namespace orbicle
