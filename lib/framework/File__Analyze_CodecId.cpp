// Codec identifier fields of container tracks.
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Apply_CodecID_Table(const vosk::WideString&, StreamKind, std::uint64_t, std::size_t, StreamKind) {}

} // namespace orbicle
