// Recording locations: ISO 6709 strings ("+40.6894-074.0447+010.000/") become the readable form
// "40.6894°N 74.0447°W 10.000m", degrees-minutes-seconds texts get two-digit minutes and seconds, and two
// writings of one place are recognised so that the field keeps one of them. Texts are UTF-8; positions count
// bytes ("°" is the two bytes of U+00B0).
#pragma once

#include <cstddef>
#include <string>

namespace orbicle {

// Rewrites a location (in place). False: not a form handled here; the caller stores the value as received.
// True: the text as it now stands replaces the value; an empty text (a location of all zeros) stores nothing.
bool Normalize_Iso6709_Location(std::string& text);

// Pads the minutes and seconds of the degrees-minutes-seconds coordinate whose "°" comes at or after position
// to two digits. Position: in, where to look; out, the last byte of that "°", or npos when there is none.
// True when it inserted anything.
bool Pad_Dms_Coordinate(std::string& text, std::size_t& position);

// Whether a new location names the place already stored. True: keep the stored text and drop the new one.
// False: fill the new one; when the two are the same place (the new text being the longer, more precise one)
// replace is set so that it takes the place of the stored text.
bool Is_Same_Location(const std::string& stored, const std::string& text, bool& replace);

// Finds the coordinate that starts at position ("40.6894°N"). Out: start, the coordinate's first byte; position,
// the blank after it (or the text's length); decimals, the digits after the "." of its number. True on failure
// (no "°" ahead, or a degrees-minutes-seconds text, which is never compared).
bool Parse_Location_Coordinate(const std::string& text, std::size_t& position, std::size_t& start,
                               std::size_t& decimals);

} // namespace orbicle
