// Small text builders of the DV analysis rows and summaries (ASCII only, appended in place).
#pragma once

#include "WideString.h"

#include <cstddef>
#include <cstdint>

namespace orbicle::dvdif {

inline void Append_Ascii(vosk::WideString& text, const char* ascii) {
    while (*ascii)
        text.push_back(static_cast<char16_t>(*ascii++));
}

inline void Append_Decimal(vosk::WideString& text, std::uint64_t value) {
    char16_t digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (count)
        text.push_back(digits[--count]);
}

// The number right-aligned with spaces in width characters (wider numbers are written whole).
inline void Append_Padded(vosk::WideString& text, std::uint64_t value, std::size_t width) {
    std::size_t digits = 1;
    for (std::uint64_t rest = value / 10; rest; rest /= 10)
        ++digits;
    for (; digits < width; ++digits)
        text.push_back(u' ');
    Append_Decimal(text, value);
}

inline void Append_Pad8(vosk::WideString& text, std::uint64_t value) {
    Append_Padded(text, value, 8);
}

// Two characters '0' + value / 10 and '0' + value % 10 (the fields written this way are range-checked).
inline void Append_Two_Digits(vosk::WideString& text, std::uint8_t value) {
    text.push_back(static_cast<char16_t>(u'0' + value / 10));
    text.push_back(static_cast<char16_t>(u'0' + value % 10));
}

inline char16_t Hex_Digit(unsigned value) {
    value &= 0x0F;
    return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + value - 10);
}

// A percentage as a 32-bit float with two decimals, left-padded with spaces to width characters.
inline void Append_Percent(vosk::WideString& text, float value, std::size_t width) {
    const vosk::WideString number = vosk::Make_WideString_Float32(value, 2);
    for (std::size_t length = number.size(); length < width; ++length)
        text.push_back(u' ');
    text += number;
}

// Removes the last count characters (a trailing ", " of a detail list), when there are that many.
inline void Drop_Tail(vosk::WideString& text, std::size_t count) {
    text.resize(text.size() > count ? text.size() - count : 0);
}

} // namespace orbicle::dvdif
