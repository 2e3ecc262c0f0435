// Number-to-text builders of the field fill and two formatters of the framework's messages.
#pragma once

#include "Byte_Order.h"
#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

// Digits in the radix (8, 10, 16; 2 for the unsigned forms), upper-case letters above 9.
vosk::WideString Make_WideString_Int16u(std::uint16_t value, std::uint8_t radix = 10);
vosk::WideString Make_WideString_Int32u(std::uint32_t value, std::uint8_t radix = 10);
vosk::WideString Make_WideString_Int64s(std::int64_t value, std::uint8_t radix = 10);
// Fixed notation with that many decimals, rounded.
vosk::WideString Make_WideString_From_Float64(double value, std::uint8_t decimals = 3);

// The common name of a display aspect ratio ("4:3", "16:9", "2.39:1"), else the ratio with 3 decimals; written
// with the decimal separator of the interface language ("16/9" in French).
vosk::WideString Get_AspectRatio_Name(float ratio);

// Appends the count in decimal and, unless count_only, a blank, the percentage of count / total and "%". The
// percentage has as few decimals as show a significant digit ("0.004", "46"); a count of the whole total or
// more reads "99.9999999999999", and a zero count (or total) reads "0".
void Format_Count_And_Percent(std::string& out, std::uint64_t count, std::uint64_t total, bool count_only);

// The value in the radix (2 to 36), most significant digit first, "0"-"9" then "A"-"Z"; "0" for zero; an empty
// text for another radix.
void Format_UInt128(std::string& out, const vosk::Unsigned128& value, std::int32_t radix);

} // namespace orbicle
