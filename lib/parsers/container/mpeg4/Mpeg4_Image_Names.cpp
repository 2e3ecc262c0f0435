// Projection types of spherical video (the Spherical Video V2 projection boxes, Matroska's ProjectionType) and the
// auxiliary image types of ISO/IEC 23008-12 and of the codec-specific URNs that writers use for them.
#include "parsers/container/mpeg4/Mpeg4_Image_Names.h"

namespace orbicle {

namespace {

struct Aux_Type_Name {
    std::string_view Urn;
    const char* Name;
};

constexpr Aux_Type_Name Aux_Type_Names[] = {
    {"urn:mpeg:mpegB:cicp:systems:auxiliary:alpha", "Alpha"}, {"urn:mpeg:hevc:2015:auxid:1", "Alpha"},
    {"urn:mpeg:mpegB:cicp:systems:auxiliary:depth", "Depth"}, {"urn:mpeg:hevc:2015:auxid:2", "Depth"},
    {"urn:com:apple:photo:2020:aux:hdrgainmap", "Gain map"},
};

constexpr const char* Projection_Names[] = {"Rectangular", "Equirectangular", "Cubemap", "Mesh"};

} // namespace

std::string Get_Projection_Type_Name(std::uint32_t type) {
    const std::uint32_t value = type & 0xFF;
    if (value < std::size(Projection_Names)) return Projection_Names[value];
    return std::to_string(value);
}

const char* Get_Auxiliary_Type_Name(std::string_view aux_type) {
    for (const Aux_Type_Name& entry : Aux_Type_Names)
        if (entry.Urn == aux_type) return entry.Name;
    return nullptr;
}

} // namespace orbicle
