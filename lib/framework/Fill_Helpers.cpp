/*
 * Turns numbers into display text in two ways: the wide-string builders return a new string, while
 * the two message formatters append to the caller's string and keep what it already holds. The
 * aspect ratio builder alone reads the global configuration, so its text can change with the
 * interface language. Nothing here keeps state between calls.
 */
#include "framework/Fill_Helpers.h"

#include "config/Global_Config.h"

#include <fmt/format.h>

namespace orbicle {

namespace {

vosk::WideString Fill_Upper(vosk::WideString text) {
    text.Convert_To_Upper();
    return text;
}

// Common display aspect ratios (lower bound included, upper bound excluded; the first match wins).
struct Ratio_Name {
    float From;
    float Below;
    const char16_t* Name;
};

// The ranges leave gaps: 1.78 gives "16:9", but 1.28 matches no row and is written as a number.
// Where two ranges touch, the shared bound belongs to the row that starts there.
const Ratio_Name Aspect_Ratio_Names[] = {
    {1.23F, 1.27F, u"5:4"},    {1.30F, 1.37F, u"4:3"},    {1.45F, 1.55F, u"3:2"},     {1.55F, 1.65F, u"16:10"},
    {1.65F, 1.70F, u"5:3"},    {1.74F, 1.82F, u"16:9"},   {1.82F, 1.88F, u"1.85:1"},  {2.15F, 2.22F, u"2.2:1"},
    {2.23F, 2.30F, u"2.25:1"}, {2.30F, 2.37F, u"2.35:1"}, {2.37F, 2.395F, u"2.39:1"}, {2.395F, 2.45F, u"2.40:1"},
    {0.54F, 0.58F, u"9:16"},
};

} // namespace

vosk::WideString Get_AspectRatio_Name(float ratio) {
    vosk::WideString name;
    for (const Ratio_Name& row : Aspect_Ratio_Names)
        if (ratio >= row.From && ratio < row.Below) {
            name = row.Name;
            break;
        }
    if (name.empty()) name.Format_Float32(ratio, 3);
    Global_Config& config = Global_Config::Instance();
    // Names and plain numbers both pass here, so "2.35:1" gets the language's separator too.
    const std::size_t point = name.find(u'.');
    if (point != vosk::WideString::npos) name.replace(point, 1, config.Translate(u"  Config_Text_FloatSeparator"));
    // In French "4:3" becomes "4/3", while "2.35:1" keeps its colon.
    if (config.Translate(u"  Language_ISO639") == u"fr" && name.find(u":1") == vosk::WideString::npos) {
        const std::size_t colon = name.find(u':');
        if (colon != vosk::WideString::npos) name[colon] = u'/';
    }
    return name;
}

vosk::WideString Make_WideString_Int16u(std::uint16_t value, std::uint8_t radix) {
    vosk::WideString text;
    return Fill_Upper(text.Format_Int16u(value, radix));
}

vosk::WideString Make_WideString_Int32u(std::uint32_t value, std::uint8_t radix) {
    vosk::WideString text;
    return Fill_Upper(text.Format_Int32u(value, radix));
}

vosk::WideString Make_WideString_Int64s(std::int64_t value, std::uint8_t radix) {
    vosk::WideString text;
    return Fill_Upper(text.Format_Int64s(value, radix));
}

vosk::WideString Make_WideString_From_Float64(double value, std::uint8_t decimals) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    return text;
}

void Format_Count_And_Percent(std::string& out, std::uint64_t count, std::uint64_t total, bool count_only) {
    out += fmt::format("{}", count);
    if (count_only) return;
    out += ' ';
    // Comes before the zero test, so a non-zero count with a total of 0 ends here and the division
    // below never meets a zero total.
    if (count != 0 && count >= total) {
        out += "99.9999999999999%";
        return;
    }
    if (count == 0 || total == 0) {
        // Nothing significant to show: the search for a non-zero digit would never end.
        out += "0%";
        return;
    }
    const double percent = static_cast<double>(count) / static_cast<double>(total) * 100;
    std::string text;
    // A double holds at most 17 significant digits, and the smallest ratio here (1 / 2^64) has its first
    // significant digit at the 18th decimal, so 40 decimals always find one.
    for (int decimals = 0; decimals <= 40; ++decimals) {
        // 1 of 25000 is 0.004 percent: "0", "0.0" and "0.00" are refused, "0.004" is kept.
        // Rounding counts as well, so 1 of 150 stops at once with "1".
        text = fmt::format("{:.{}f}", percent, decimals);
        if (text.find_first_not_of("0.") != std::string::npos) break;
    }
    out += text;
    out += '%';
}

void Format_UInt128(std::string& out, const vosk::Unsigned128& value, std::int32_t radix) {
    if (value.Is_Zero()) {
        out += '0';
        return;
    }
    // Radix 0 would divide by zero and radix 1 would never shrink the value.
    if (radix < 2 || radix > 36) return;
    unsigned __int128 rest = (static_cast<unsigned __int128>(value.High) << 64) | value.Low;
    // Radix 2 is the longest case, with up to 128 digits.
    char digits[129];
    std::size_t count = 0;
    while (rest != 0) {
        const unsigned digit = static_cast<unsigned>(rest % static_cast<unsigned>(radix));
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        rest /= static_cast<unsigned>(radix);
    }
    // Digits were stored lowest first: 300 in radix 16 gives C, 2, 1 and is appended as "12C".
    while (count != 0)
        out += digits[--count];
}

} // namespace orbicle
