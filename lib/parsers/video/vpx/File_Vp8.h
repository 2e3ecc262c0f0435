// File_Vp8: VP8 frames (IETF RFC 6386) as a container hands them over, one per buffer: the frame tag and the key
// frame's start code and size describe the stream; nothing is decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Vp8 : public File__Analyze {
public:
    File_Vp8();

    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;

    std::uint64_t Frames_To_Parse = 1;
    // The kind of the stream made: Video, or Image for the VP8 data of a WebP picture.
    StreamKind Stream_Kind_To_Create = StreamKind::Video;
};

} // namespace orbicle
