/*
 * Reduces a frame rate given as two integers by their greatest common divisor and fills both
 * terms, so 60000 over 2002 becomes 30000 and 1001; a zero term fills nothing.
 */
#include "parsers/shared/Frame_Rate_Fraction.h"

#include <numeric>

namespace orbicle {

void Fill_Frame_Rate_Fraction(File__Analyze& parser, StreamKind kind, std::uint64_t position, std::uint64_t numerator,
                              std::uint64_t denominator) {
    if (numerator == 0 || denominator == 0) return;
    const std::uint64_t divisor = std::gcd(numerator, denominator);
    parser.Fill_Field_By_Name_UInt64(kind, position, "FrameRate_Num", numerator / divisor, 10, true);
    parser.Fill_Field_By_Name_UInt64(kind, position, "FrameRate_Den", denominator / divisor, 10, true);
}

} // namespace orbicle
