// Names of the projection of spherical video and of the kind of an auxiliary image of a HEIF file; the Matroska
// parser names its projection types with the same table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbicle {

// Only the low 8 bits of the type count; types without a name come back as their decimal number.
std::string Get_Projection_Type_Name(std::uint32_t type);
// The kind of auxiliary image an auxiliary-type URN names (exact comparison); null when the URN is not known.
const char* Get_Auxiliary_Type_Name(std::string_view aux_type);

} // namespace orbicle
