#include "Adm_Numbers.h"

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

} // namespace

bool Adm_Read_Float(const std::string& text, float& value) {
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
