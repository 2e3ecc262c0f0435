// The variable-length code tables of ISO/IEC 13818-2 Annex B that the macroblock walk of the MPEG video parser reads
// (File__Analyze::Read_Vlc). Each code's payload: [0] its kind, [1] its value (or run), [2] its level, as signed bytes.
#pragma once

#include "framework/Vlc_Table.h"

#include <cstdint>

namespace orbicle {

enum Mpegv_Vlc_Kind : std::uint8_t {
    Mpegv_Vlc_Value = 0,
    Mpegv_Vlc_Escape = 1,
    Mpegv_Vlc_End_Of_Block = 2,
    Mpegv_Vlc_First_Or_End = 3,    // "10" of table zero: run 0 level +1 as a non-intra block's first, else end of block
    Mpegv_Vlc_First_Or_Signed = 4, // "11" of table zero: run 0 level -1 as the first, else run 0 level 1 and a sign bit
};

enum class Mpegv_Vlc {
    Address_Increment,
    Type_I,
    Type_P,
    Type_B,
    Coded_Block_Pattern,
    Motion_Code,
    Dual_Prime,
    Dc_Size_Luminance,
    Dc_Size_Chrominance,
    Dct_Zero,
    Dct_One,
};
inline constexpr std::size_t Mpegv_Vlc_Count = 11;

// The table, prepared once for the process at the first call.
const Vlc_Table& Get_Mpegv_Vlc_Table(Mpegv_Vlc which);

} // namespace orbicle
