// One naming of loudspeakers for the layouts of the object-audio formats, so that a layout written in the speaker
// labels of one format compares with the same layout written in another's.
#pragma once

#include <string>

namespace orbicle {

// The layout (names joined by blanks) in the common naming; naming: "ADM" (ITU-R BS.2051 speaker labels, their
// URN form and the room-centric labels) or "IAB" (SMPTE ST 2098-2 channel names). A name without an equivalent is
// kept as it is.
std::string Common_Speaker_Layout(const std::string& layout, const char* naming);

} // namespace orbicle
