// The report of one analysis in the form that "inform" chooses. Compose_Library_Report and Compose_Stream_Report
// are declared with the list-level report (core/Report_Composition.h), which calls them.
#pragma once

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class File__Analyze;

// The parser's element trace from the given level, in the parser's own trace format, line separator and offset
// width; empty when the format is one the trace writer does not write (CSV) or there is no trace.
vosk::WideString Compose_Trace_Report(File__Analyze& parser, std::size_t first_level);

} // namespace orbicle
