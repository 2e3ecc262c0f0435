// Date normalisation. Free-form dates are read and written with the C library's time conversions in the "C"
// locale whatever the process locale is, so that "Wed" and "Mar" are always the English names; numeric forms
// (ISO 8601 with its variants) are checked character by character.
#include "framework/Normalise_Date.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <locale.h>

namespace orbicle {

namespace {

// Free-form writings of a date and time, tried in order: the C library's asctime form, and two forms that
// some writing applications use, with and without a 12-hour time.
struct Free_Form {
    const char* Format;
    bool Has_Time;
};
constexpr Free_Form Free_Forms[] = {
    {"%a %b %d %T %Y", true},
    {"%a, %b %d, %Y %r", true},
    {"%a, %b %d, %Y", false},
};

// Numbers of the slash form saturate here: any larger value is no day, month or year of a date.
constexpr std::uint32_t Number_Ceiling = 1000000000;

bool Date_Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// The "C" locale for the time conversions; created once, never freed (it lives as long as the process).
locale_t Classic_Locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The leading decimal digits of text[from...] as a number (0 when there are none).
std::uint32_t Leading_Number(const std::string& text, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < text.size() && Date_Is_Digit(text[i]); ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(text[i] - '0'), Number_Ceiling);
    return static_cast<std::uint32_t>(value);
}

// "a/b/y": day/month/year, or month/day/year when the second number cannot be a month. Two-digit years are
// taken as 19yy.
bool Read_Slash_Date(const std::string& text, std::tm& time) {
    if (text.empty() || text.find_first_not_of("0123456789/") != std::string::npos) return false;
    const std::size_t first = text.find('/');
    if (first == std::string::npos) return false;
    const std::size_t second = text.find('/', first + 1);
    if (second == std::string::npos || text.find('/', second + 1) != std::string::npos) return false;
    const std::uint32_t a = Leading_Number(text, 0);
    const std::uint32_t b = Leading_Number(text, first + 1);
    std::uint32_t year = Leading_Number(text, second + 1);
    if (year <= 1900) year += 1900;
    std::uint32_t day, month;
    if (b <= 12) {
        day = a;
        month = b;
    } else if (a <= 31) {
        month = a;
        day = b;
    } else {
        return false;
    }
    if (day < 1 || day > 31 || month < 1 || month > 12) return false;
    time.tm_year = static_cast<int>(year - 1900);
    time.tm_mon = static_cast<int>(month - 1);
    time.tm_mday = static_cast<int>(day);
    return true;
}

// Step of the free-form branch: true with the text rewritten when one of the writings reads.
bool Read_Free_Form(std::string& text, const std::string& candidate) {
    const locale_t locale = Classic_Locale();
    if (locale == static_cast<locale_t>(nullptr)) return false;
    std::tm time;
    bool has_time = false;
    bool read = false;
    for (const Free_Form& form : Free_Forms) {
        std::memset(&time, 0, sizeof time);
        if (strptime_l(candidate.c_str(), form.Format, &time, locale) && time.tm_year != 0 && time.tm_mday != 0) {
            has_time = form.Has_Time;
            read = true;
            break;
        }
    }
    if (!read) {
        std::memset(&time, 0, sizeof time);
        read = Read_Slash_Date(candidate, time);
    }
    if (!read) return false;
    char buffer[64];
    const std::size_t length = strftime_l(buffer, sizeof buffer, has_time ? "%F %T" : "%F", &time, locale);
    if (length == 0) return false;
    text.assign(buffer, length);
    return true;
}

// ISO 8601 and its common variants ("2014:03:05", "T" or ", " between date and time, "Z", "+hhmm"). Positions
// are byte offsets; a check that fails leaves the value as it came.
bool Normalize_Numeric_Date(std::string& text, std::string c, bool utc) {
    const auto digits = [&c](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (i >= c.size() || !Date_Is_Digit(c[i])) return false;
        return true;
    };
    const auto date_separator = [&c](std::size_t at) {
        if (c[at] == ':') c[at] = '-';
        return c[at] == '-';
    };

    if (!digits(0, 4)) return false;
    if (c.size() == 5 || c.size() == 6) return false;
    if (!date_separator(4) || !digits(5, 2)) return false;
    if (c.size() == 7) return Finish_Date_Text(text, c, utc); // YYYY-MM

    if (c.size() == 8 || c.size() == 9) return false;
    if (!date_separator(7) || !digits(8, 2)) return false;
    if (c.size() == 10) return Finish_Date_Text(text, c, utc); // YYYY-MM-DD

    if (c.size() == 11) return false;
    if (c[10] == 'T') c[10] = ' ';
    if (c[10] == ',' && c[11] == ' ') c.erase(10, 1);
    if (c.size() <= 18) return false;
    if (!digits(11, 2) || c[13] != ':' || !digits(14, 2) || c[16] != ':' || !digits(17, 2)) return false;
    if (c.size() == 19) return Finish_Date_Text(text, c, utc); // YYYY-MM-DD hh:mm:ss

    std::size_t x = 19;
    if (c[x] == '.') {
        ++x;
        while (x < c.size() && Date_Is_Digit(c[x]))
            ++x;
    }
    if (x == c.size()) return Finish_Date_Text(text, c, utc); // fractional seconds as written

    if (c[x] == 'Z') {
        if (x + 1 != c.size()) return false;
        c.erase(x);
        return Finish_Date_Text(text, c, true);
    }

    // Offset from UTC: "+hh", "+hhmm" or "+hh:mm".
    if (c.size() <= x + 2 || (c[x] != '+' && c[x] != '-') || !digits(x + 1, 2)) return false;
    if (c.size() == x + 3) return Finish_Date_Text(text, c, utc);
    if (c.size() == x + 4) return false;
    if (c.size() == x + 5 && digits(x + 3, 2)) c.insert(x + 3, 1, ':');
    if (c.size() != x + 6 || c[x + 3] != ':' || !digits(x + 4, 2)) return false;
    if (c.compare(x + 1, 2, "00") == 0 && c.compare(x + 4, 2, "00") == 0) {
        c.erase(x);
        utc = true;
    }
    return Finish_Date_Text(text, c, utc);
}

} // namespace

bool Finish_Date_Text(std::string& text, std::string candidate, bool utc) {
    if (utc) candidate += " UTC";
    if (candidate == text) return false;
    text = std::move(candidate);
    return true;
}

bool Normalize_Date_Text(std::string& text) {
    if (text.size() < 4) return false;
    std::string c = text;
    bool utc = false;
    // A leading "UTC " (some writers put a few characters before it).
    const std::size_t prefix = c.find("UTC ");
    if (prefix != std::string::npos && prefix <= 4) {
        c.erase(0, 4);
        utc = true;
    }
    if (c.size() < 5) return false;

    if (c[4] != '-') {
        if (c == "unknown") {
            text.clear();
            return true;
        }
        if (Read_Free_Form(text, c)) return true;
    }
    return Normalize_Numeric_Date(text, std::move(c), utc);
}

} // namespace orbicle
