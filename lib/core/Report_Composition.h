// Report composition: the report text of a list of analyses in the output form chosen by the process-wide options
// "inform", "trace_level" and "trace_format".
//
// Each analysis contributes its own report; this adds what surrounds them: the document heads and closings of the
// library's XML forms (the maker's "Kestrine" document, the element traces "Spindrel" and "MicroSpindrel", the
// time-code document "Corvelin", the library report "Orbicle"), the brackets of a JSON array, the page sections
// of text templates, and the optional zlib and base64 coding of the whole text ("inform_compress").
#pragma once

#include "WideString.h"

#include <vector>

namespace orbicle {

class Orbicle_Internal;

// The report of the analyses, in list order. An empty list gives the heads and closings alone (JSON: the empty
// text; a template: "Page_Begin" followed by "Page_End"). Reads the analyses through their field queries, which
// take each analysis's lock; the caller need not hold it.
vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses);

// The report of one analysis, without document head and closing. Until the library's full output forms are part
// of the build this is a reduced form: plain text (kind headers and "name : value" lines of the fields meant for
// people; also for HTML, CSV and templates), one "media" element with "track" elements holding one element per
// field meant for XML (XML, OBXML, KEXML, OLDXML), one JSON object with the same content, or the stored element
// trace when a trace is asked for.
vosk::WideString Compose_Basic_Report(Orbicle_Internal& analysis);

} // namespace orbicle
