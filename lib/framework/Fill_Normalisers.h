// Normalisations that the field fill applies to General dates and recording locations before it stores them.
#pragma once

#include <string>

namespace orbicle {

// Rewrites a date text (UTF-8, in place) into "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss" with its time-zone suffix.
// False: not a date form handled here, or already normalised (store the value as it came). True: use the text as
// it now stands (empty: store nothing).
bool Normalize_Date_Text(std::string& text);

// Rewrites an ISO 6709 or degrees-minutes-seconds location (UTF-8, in place) into its readable form. Same answers
// as Normalize_Date_Text.
bool Normalize_Iso6709_Location(std::string& text);

// True when the stored location and the new one name the same place and the stored text should stay; when it
// judges them the same place it sets the replace flag.
bool Is_Same_Location(const std::string& stored, const std::string& text, bool& replace);

} // namespace orbicle
