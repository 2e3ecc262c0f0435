// Dates as texts of the UTC form the reports use.
#pragma once

#include <cstdint>
#include <string>

namespace vosk {

// "UTC YYYY-MM-DD hh:mm:ss" from a two-digit year (taken as 20YY) and the other parts; each part is written with
// two digits (leading zero). No check of the ranges.
std::string Format_Date_Time_Utc(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                 std::uint8_t minute, std::uint8_t second);

} // namespace vosk
