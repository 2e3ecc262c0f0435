// The Vorbis comment reader that Ogg, FLAC and the Xiph codecs' comment packets share.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

// Vorbis comments: the vendor string and "NAME=value" entries. The encoder goes to the specific kind, the
// language to the per-stream kind, every other entry to the common kind; a picture entry becomes an Image stream.
class File_VorbisCom : public File__Analyze {
public:
    File_VorbisCom();

    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    StreamKind Specific_Stream_Kind = StreamKind::None;
    StreamKind Multiple_Stream_Kind = StreamKind::General;
    StreamKind Common_Stream_Kind = StreamKind::General;
};

} // namespace orbicle
