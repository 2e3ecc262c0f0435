// TEMPORARY: placeholder bodies of the field-fill and stream-management members of File__Analyze, so that the
// framework links before those members are written. Whoever implements them in File__Analyze_Fill.cpp,
// File__Analyze_Streams.cpp etc. deletes the matching bodies here (and this file once it is empty).
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Complete_Streams() {}

} // namespace orbicle
