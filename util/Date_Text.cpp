/*
 * Builds a fixed-layout UTC timestamp by appending each part to one string through a shared
 * zero-padding helper.
 */
#include "Date_Text.h"

namespace vosk {

namespace {

// Sets a minimum width, not a maximum: 7 gives "07", but 123 gives all three digits.
void Put_Two_Digits(std::string& out, unsigned value) {
    if (value < 10) out += '0';
    out += std::to_string(value);
}

} // namespace

std::string Format_Date_Time_Utc(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                 std::uint8_t minute, std::uint8_t second) {
    std::string text("UTC 20");
    Put_Two_Digits(text, year);
    text += '-';
    Put_Two_Digits(text, month);
    text += '-';
    Put_Two_Digits(text, day);
    text += ' ';
    Put_Two_Digits(text, hour);
    text += ':';
    Put_Two_Digits(text, minute);
    text += ':';
    Put_Two_Digits(text, second);
    return text;
}

} // namespace vosk
