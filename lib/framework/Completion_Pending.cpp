// Completion steps that are not written yet. Each keeps its place in the driver's order; until it is written it
// leaves the streams as they are.
#include "framework/Completion_Steps.h"

namespace orbicle {

void Import_Source_Files(File__Analyze&) {}

void Run_Crop_Detection(File__Analyze&) {}

void Complete_DolbyVision_Level(File__Analyze&, std::uint64_t) {}

void Remove_DolbyVision_Duplicates(File__Analyze&, std::uint64_t) {}

void Check_HDR10_Compatibility(File__Analyze&, StreamKind, std::uint64_t) {}

void Compose_HDR_Format_String(File__Analyze&, StreamKind, std::uint64_t) {}

} // namespace orbicle
