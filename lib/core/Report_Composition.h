// Report composition: the report text of a list of analyses in the output form chosen by the process-wide options
// "inform", "trace_level" and "trace_format".
//
// Each analysis contributes its own report; this adds what surrounds them: the document heads and closings of the
// library's XML forms (the maker's "Kestrine" document, the element traces "Spindrel" and "MicroSpindrel", the
// time-code document "Corvelin", the library report "Orbicle"), the brackets of a JSON array, the page sections
// of text templates, and the optional zlib and base64 coding of the whole text ("inform_compress").
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>

#include <vector>

namespace orbicle {

class Orbicle_Internal;

// The report of the analyses, in list order. An empty list gives the heads and closings alone (JSON: the empty
// text; a template: "Page_Begin" followed by "Page_End"). Reads the analyses through their field queries, which
// take each analysis's lock; the caller need not hold it.
vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses);

// The report of one analysis in the chosen form, without document head and closing (lib/output/Report_Composer.cpp).
vosk::WideString Compose_Library_Report(Orbicle_Internal& analysis);

// The block of one stream in the chosen form (lib/output/Stream_Report.cpp): empty for a kind or position that
// does not exist. restore turns the special-character tags of a template back into their characters; the
// composer passes false and restores the whole text itself.
vosk::WideString Compose_Stream_Report(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                       bool restore);

} // namespace orbicle
