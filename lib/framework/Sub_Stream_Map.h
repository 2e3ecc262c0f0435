// The sub-streams a container declares inside one of its streams (teletext pages and the like): owned by the
// container, handed down to the stream's parser through File__Analyze::Sub_Streams_Declared.
#pragma once

#include "config/Stream_Kind.h"
#include "framework/File__Base.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

// The fields a descriptor gave a sub-stream, and the output stream made for it (kind None and position all ones
// until then).
struct MpegTs_Sub_Stream {
    std::map<std::string, vosk::WideString> Infos;
    StreamKind Kind = StreamKind::None;
    std::uint64_t Position = No_Value;
};

} // namespace orbicle
