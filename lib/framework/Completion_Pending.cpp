// Completion steps that are not written yet. Each keeps its place in the driver's order; until it is written it
// leaves the streams as they are.
#include "framework/Completion_Steps.h"

namespace orbicle {

void Import_Source_Files(File__Analyze&) {}

void Run_Crop_Detection(File__Analyze&) {}

} // namespace orbicle
