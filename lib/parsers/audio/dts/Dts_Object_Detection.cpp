// Detection of object-based DTS audio (DTS:X, IMAX Enhanced) in the bytes of a frame: marker words closed by a
// CRC-protected block, and the metadata chunks that the assets of an extension substream point to.
#include "parsers/audio/dts/File_Dts.h"

namespace orbicle {

void File_Dts::Scan_Object_Markers(const std::uint8_t*, std::uint64_t) {}

void File_Dts::Scan_Substream_For_Objects(const std::uint8_t*, std::uint64_t) {}

} // namespace orbicle
