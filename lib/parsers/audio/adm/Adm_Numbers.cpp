#include "Adm_Numbers.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace orbicle {

namespace {

// Created once, never freed (it lives as long as the process); the process locale is never touched.
locale_t Classic_Numbers() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

template <typename T, typename Convert> bool Read_Whole(const std::string& text, T& value, Convert convert) {
    const locale_t locale = Classic_Numbers();
    if (locale == static_cast<locale_t>(nullptr)) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    value = convert(start, &end, locale);
    // A NUL inside the text stops the conversion before the text's end: not well-formed.
    return end == start + text.size();
}

// A plain decimal ("-12.5", "30", "0.0"): optional minus, digits, optionally a point and digits, at most 30 bytes.
// Both readings round correctly to the nearest float, so they give the same value; this one needs no locale.
bool Is_Plain_Decimal(const std::string& text) {
    if (text.empty() || text.size() > 30) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t digits_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits_start) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    const std::size_t fraction_start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i == text.size() && i != fraction_start;
}

} // namespace

bool Adm_Read_Float(const std::string& text, float& value) {
    // Most values of a document (positions, gains) are plain decimals: read without the C library's locale
    // machinery; anything else, or a value out of range, takes the general reading.
    if (Is_Plain_Decimal(text)) {
        // Digits that make a whole number of at most 2^24 with at most ten of them after the point: both that number
        // and the power of ten are exact floats, so one division rounds the quotient as the full reading rounds
        // the decimal.
        static constexpr float powers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const bool negative = text[0] == '-';
        std::uint32_t whole = 0;
        std::size_t fraction_digits = 0;
        bool point = false;
        bool exact = true;
        for (std::size_t i = negative ? 1 : 0; i < text.size() && exact; ++i) {
            if (text[i] == '.') {
                point = true;
                continue;
            }
            whole = whole * 10 + static_cast<std::uint32_t>(text[i] - '0');
            if (point) ++fraction_digits;
            exact = whole <= (1U << 24) && fraction_digits <= 10;
        }
        if (exact) {
            const float quotient = static_cast<float>(whole) / powers[fraction_digits];
            value = negative ? -quotient : quotient;
            return true;
        }
        float parsed = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (result.ec == std::errc() && result.ptr == text.data() + text.size()) {
            value = parsed;
            return true;
        }
    }
    return Read_Whole(text, value, strtof_l);
}

bool Adm_Read_Double(const std::string& text, double& value) {
    return Read_Whole(text, value, strtod_l);
}

bool Adm_Read_Decimal(const std::string& text, std::uint32_t& value) {
    value = 0;
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace orbicle
