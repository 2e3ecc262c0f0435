// Display forms of stream fields, written by the completion pass: durations in words, clock and time-code
// forms, sizes in binary units with their share of the file, bit rates and sampling rates in scaled units, other
// measured values with their units, and the texts of enumerated values.
//
// The per-field entry points are members of File__Analyze (Complete_Field and the five routines it chooses
// from by the field's measure unit); this header brings them in with the one free helper of this family.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

namespace orbicle {

// The one-line text of an encoding library: "Company Name Version (Date)", the parts that are present; the
// library text itself when the name is empty.
vosk::WideString Compose_Encoded_Library_String(const vosk::WideString& company_name, const vosk::WideString& name,
                                                const vosk::WideString& version, const vosk::WideString& date,
                                                const vosk::WideString& library);

// Whether the completion has anything to do for a field: a row of a kind's definitions whose unit or name has a
// rule of its own, or any field after the definitions (an extra field). Most rows have none.
bool Field_Needs_Completion(StreamKind kind, std::uint64_t index);

} // namespace orbicle
