// ISO 6709 locations (Annex H string form: signed latitude, signed longitude, optional signed altitude, "/").
// Numbers are only copied as text, except the latitudes that Is_Same_Location compares, which are read with a
// locale-independent reader: the result never depends on the process locale and no locale is switched.
#include "framework/Normalise_Location.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace orbicle {

namespace {

constexpr char Degree_Sign[] = "\xC2\xB0"; // U+00B0 in UTF-8
constexpr std::size_t npos = std::string::npos;

// Largest difference of two latitudes that still names the same place, by the decimals of the more precise one.
constexpr float Same_Latitude_Tolerance[] = {0.5F, 0.05F, 0.005F, 0.0005F, 0.00005F, 0.000005F, 0.0000005F};
constexpr std::size_t Max_Compared_Decimals = sizeof Same_Latitude_Tolerance / sizeof Same_Latitude_Tolerance[0];

bool Location_Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Position after the leading zeros of a number that starts at from (a "0" right before a non-digit stays).
std::size_t Skip_Leading_Zeros(const std::string& text, std::size_t from, std::size_t end) {
    while (from + 1 < end && text[from] == '0' && Location_Is_Digit(text[from + 1]))
        ++from;
    return from;
}

// The number at the start of a text, as the C library's reader takes it (blanks, then an optional sign); 0 when
// there is none.
float Leading_Float(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    float value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace

bool Pad_Dms_Coordinate(std::string& text, std::size_t& position) {
    if (text.size() < 2 || position > text.size() - 2) {
        position = npos;
        return false;
    }
    const std::size_t degree = text.find(Degree_Sign, position);
    if (degree == npos) {
        position = npos;
        return false;
    }
    position = degree + 1; // the last byte of the sign
    const std::size_t p = position;

    std::size_t blank = text.find(' ', p);
    std::size_t minute = text.find('\'', p);
    if (minute == npos || minute >= blank) return false;

    bool padded = false;
    if (std::min(text.find('.', p), minute) - p <= 2) {
        text.insert(p + 1, 1, '0');
        ++minute;
        if (blank != npos) ++blank; // positions after the insertion move with it
        padded = true;
    }
    const std::size_t second = text.find('"', minute);
    if (second != npos && second < blank && std::min(text.find('.', minute), second) - minute <= 2) {
        text.insert(minute + 1, 1, '0');
        padded = true;
    }
    return padded;
}

bool Normalize_Iso6709_Location(std::string& text) {
    // Degrees, minutes and seconds: only the padding of both coordinates.
    std::size_t position = 0;
    bool padded = Pad_Dms_Coordinate(text, position);
    if (position != npos) {
        ++position;
        padded |= Pad_Dms_Coordinate(text, position);
    }
    if (padded) return true;

    const std::size_t latitude_sign = text.find_first_of("+-");
    const std::size_t slash = text.find('/');
    if (latitude_sign != 0 || slash == npos) return false;
    const std::size_t longitude_sign = text.find_first_of("+-", 1);
    // Signs after the "/" belong to what follows the point (a coordinate reference system), not to it.
    if (longitude_sign == npos || longitude_sign > slash) return false;
    std::size_t altitude_sign = text.find_first_of("+-", longitude_sign + 1);
    if (altitude_sign > slash) altitude_sign = npos;

    const char* latitude_hemisphere = text[0] == '+' ? "N" : "S";
    const std::size_t latitude_start = Skip_Leading_Zeros(text, 1, longitude_sign);
    const std::string latitude = text.substr(latitude_start, longitude_sign - latitude_start);

    const char* longitude_hemisphere = text[longitude_sign] == '+' ? "E" : "W";
    const std::size_t longitude_end = altitude_sign != npos ? altitude_sign : slash;
    const std::size_t longitude_start = Skip_Leading_Zeros(text, longitude_sign + 1, longitude_end);
    const std::string longitude = text.substr(longitude_start, longitude_end - longitude_start);

    std::string altitude;
    if (altitude_sign != npos) {
        // A "-" stays part of the altitude, and then no zero is skipped.
        std::size_t start = altitude_sign + (text[altitude_sign] == '+' ? 1 : 0);
        start = Skip_Leading_Zeros(text, start, slash);
        altitude = text.substr(start, slash - start);
        // An altitude of zero written with decimals says nothing.
        if (altitude.find('.') != npos && altitude.find_first_not_of("0.-") == npos) altitude.clear();
    }

    text.clear();
    if (latitude.find_first_not_of("0.") != npos || longitude.find_first_not_of("0.") != npos || !altitude.empty()) {
        text = latitude + Degree_Sign + latitude_hemisphere + ' ' + longitude + Degree_Sign + longitude_hemisphere;
        if (!altitude.empty()) text += ' ' + altitude + 'm';
    }
    return true;
}

bool Parse_Location_Coordinate(const std::string& text, std::size_t& position, std::size_t& start,
                               std::size_t& decimals) {
    if (text.size() < 2 || position > text.size() - 2) return true;
    const std::size_t degree = text.find(Degree_Sign, position);
    if (degree == npos) return true;
    const std::size_t dot = text.find('.', position);
    start = position;
    position = text.find(' ', position);
    if (position == npos) position = text.size();
    if (text.find('\'', degree) != npos) return true;
    decimals = dot < degree ? degree - (dot + 1) : 0;
    return false;
}

bool Is_Same_Location(const std::string& stored, const std::string& text, bool& replace) {
    // Both texts must hold two coordinates; the decimals of the first (the latitude) set the tolerance.
    const auto latitude_decimals = [](const std::string& location, std::size_t& decimals) {
        std::size_t position = 0, start = 0, second_decimals = 0;
        if (Parse_Location_Coordinate(location, position, start, decimals)) return false;
        ++position;
        return !Parse_Location_Coordinate(location, position, start, second_decimals);
    };
    std::size_t stored_decimals = 0, text_decimals = 0;
    if (!latitude_decimals(stored, stored_decimals) || !latitude_decimals(text, text_decimals)) return false;
    const std::size_t decimals = std::max(stored_decimals, text_decimals);
    if (decimals >= Max_Compared_Decimals) return false;
    const float difference = std::fabs(Leading_Float(stored) - Leading_Float(text));
    if (!(difference <= Same_Latitude_Tolerance[decimals])) return false;
    replace = true;
    return text.size() <= stored.size();
}

} // namespace orbicle
