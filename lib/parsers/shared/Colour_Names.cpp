// ITU-T H.273 code names.
#include "parsers/shared/Colour_Names.h"

#include <iterator>

namespace orbicle {

namespace {

// Looks a code up by index, with N deduced from the table so that the bound follows when a row is
// added. Only the low byte counts: 0x109 is looked up as 9. Gaps (null) and codes beyond the end
// both give an empty text, so the result is never null, and it points to static storage that
// callers must not free.
template <std::size_t N> const char* Name_Of(const char* const (&names)[N], std::uint64_t code) {
    const std::uint64_t c = code & 0xFF;
    return c < N && names[c] ? names[c] : "";
}

} // namespace

// The position in the table is the code, so the nulls must stay: they keep "EBU Tech 3213" at 22.
const char* Get_Colour_Primaries_Name(std::uint64_t code) {
    static constexpr const char* Names[] = {
        nullptr,        "BT.709",  nullptr, nullptr,  "BT.470 System M", "BT.601 PAL", "BT.601 NTSC",  "SMPTE 240M",
        "Generic film", "BT.2020", "XYZ",   "DCI P3", "Display P3",      nullptr,      nullptr,        nullptr,
        nullptr,        nullptr,   nullptr, nullptr,  nullptr,           nullptr,      "EBU Tech 3213"};
    return Name_Of(Names, code);
}

// Codes 0, 2 and 3 have no name. 14 and 15 share one curve and differ only in bit depth.
const char* Get_Transfer_Characteristics_Name(std::uint64_t code) {
    static constexpr const char* Names[] = {nullptr,
                                            "BT.709",
                                            nullptr,
                                            nullptr,
                                            "BT.470 System M",
                                            "BT.470 System B/G",
                                            "BT.601",
                                            "SMPTE 240M",
                                            "Linear",
                                            "Logarithmic (100:1)",
                                            "Logarithmic (316.22777:1)",
                                            "xvYCC",
                                            "BT.1361",
                                            "sRGB/sYCC",
                                            "BT.2020 (10-bit)",
                                            "BT.2020 (12-bit)",
                                            "PQ",
                                            "SMPTE 428M",
                                            "HLG"};
    return Name_Of(Names, code);
}

// Unlike in the two tables above, code 0 has a name here: "Identity" means that no colour
// conversion matrix is applied.
const char* Get_Matrix_Coefficients_Name(std::uint64_t code) {
    static constexpr const char* Names[] = {"Identity",
                                            "BT.709",
                                            nullptr,
                                            nullptr,
                                            "FCC 73.682",
                                            "BT.470 System B/G",
                                            "BT.601",
                                            "SMPTE 240M",
                                            "YCgCo",
                                            "BT.2020 non-constant",
                                            "BT.2020 constant",
                                            "Y'D'zD'x",
                                            "Chromaticity-derived non-constant",
                                            "Chromaticity-derived constant",
                                            "ICtCp",
                                            "IPT-PQ-C2"};
    return Name_Of(Names, code);
}

// The identity matrix leaves the components as RGB, while the matrices listed below produce luma
// and colour differences. Codes 2 and 3, which name no matrix, give an empty text.
const char* Get_Colour_Space_From_Matrix(std::uint64_t code) {
    switch (code & 0xFF) {
    case 0:
        return "RGB";
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
        return "YUV";
    default:
        return "";
    }
}

// These codes have the top bit of the byte set. In that range profile and level are not separate
// bit fields, so the whole byte is matched.
const char* Get_Mpegv_Extended_Profile_Level_Name(std::uint64_t code) {
    switch (code & 0xFF) {
    case 0x82:
        return "4:2:2@High";
    case 0x85:
        return "4:2:2@Main";
    case 0x8A:
        return "Multi-view@High";
    case 0x8B:
        return "Multi-view@High-1440";
    case 0x8D:
        return "Multi-view@Main";
    case 0x8E:
        return "Multi-view@Low";
    default:
        return "";
    }
}

// Expects 1 or 2, and 0 gives an empty text. A one-bit full-range flag needs 1 added first: 0
// becomes 1, "Limited", and 1 becomes 2, "Full".
const char* Get_Colour_Range_Name(std::uint64_t value) {
    switch (value & 0xFF) {
    case 1:
        return "Limited";
    case 2:
        return "Full";
    default:
        return "";
    }
}

} // namespace orbicle
