// Bounds on what one source describes, whatever its file declares.
#pragma once

#include <cstdint>

namespace orbicle {

// Streams of one kind that a parser's tables hold; a stream created beyond is not described, and the streams left
// out are counted in a recorded message.
inline constexpr std::uint64_t Max_Streams_Per_Kind = 4096;

} // namespace orbicle
