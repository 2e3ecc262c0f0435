// Bounds on what one source describes, whatever its file declares.
#pragma once

#include "config/Stream_Kind.h"

#include <cstdint>

namespace orbicle {

class File__Analyze;

// Streams of one kind that a parser's tables hold; a stream created beyond is not described, and the streams left
// out are counted in a recorded message.
inline constexpr std::uint64_t Max_Streams_Per_Kind = 4096;

// When the parser's tables already hold Max_Streams_Per_Kind streams of the kind: the count streams that would
// follow are counted as left out at once, and the answer is true (a merge that would create them costs nothing
// more).
bool Refuse_Streams_When_Full(File__Analyze& parser, StreamKind kind, std::uint64_t count);

} // namespace orbicle
