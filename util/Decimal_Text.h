// Decimal_Text: a whole decimal number read from text.
#pragma once

#include <cstdint>
#include <string_view>

namespace vosk {

// The value of a non-empty run of ASCII digits, with no sign or space around it; false for any other text, and for a
// value past 2^64 - 1.
template <typename Char> bool Read_Decimal(std::basic_string_view<Char> digits, std::uint64_t& value) {
    if (digits.empty()) return false;
    value = 0;
    for (const Char c : digits) {
        if (c < Char('0') || c > Char('9')) return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - Char('0'));
        if (value > (~std::uint64_t(0) - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace vosk
