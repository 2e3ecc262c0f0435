// Completion steps that are not written yet. Each keeps its place in the driver's order; until it is written it
// leaves the streams as they are.
#include "framework/Completion_Steps.h"

namespace orbicle {

void Import_Source_Files(File__Analyze&) {}

void Apply_External_Metadata(File__Analyze&, const vosk::WideString&) {}

void Run_Crop_Detection(File__Analyze&) {}

void Complete_Encoded_Application(File__Analyze&, std::uint64_t) {}

} // namespace orbicle
