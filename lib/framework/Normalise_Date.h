// Date normalisation of the General date fields: tags, container headers, file systems and XML give dates in
// many writings; the field fill stores them as "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" (optionally with fractional
// seconds) and an optional time-zone suffix (" UTC", "+hh" or "+hh:mm").
#pragma once

#include <string>

namespace orbicle {

// Rewrites a date text (UTF-8, in place). False: not a date form handled here, or already normalised; the caller
// stores the incoming value unchanged (the text is left untouched). True: the caller uses the text as it now
// stands; an empty text means the value is dropped ("unknown").
bool Normalize_Date_Text(std::string& text);

// Appends " UTC" to the candidate when utc is set; false when the candidate then equals the text, else the text
// takes the candidate and the answer is true.
bool Finish_Date_Text(std::string& text, std::string candidate, bool utc);

} // namespace orbicle
