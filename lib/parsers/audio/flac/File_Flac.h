// File_Flac: FLAC streams: the "fLaC" signature, the metadata blocks (STREAMINFO, PADDING, APPLICATION, SEEKTABLE,
// VORBIS_COMMENT, CUESHEET, PICTURE) and the headers of the audio frames. Files carry ID3, APE and Lyrics3 tags
// around the stream, which the tag mix-in reads.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>

namespace orbicle {

class File_Flac : public File__Analyze, public File__Tags_Helper {
public:
    File_Flac();
    ~File_Flac() override;

    // Set by creators before the first buffer.
    bool Has_Ogg_Mapping_Header = false;  // Ogg: the 9-byte FLAC mapping header precedes "fLaC"
    bool No_File_Header = false;          // MP4 "dfLa", IAMF: the metadata blocks come without "fLaC"
    bool Channels_From_Container = false; // IAMF: the container owns the channel layout

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_StreamInfo();
    void Parse_Vorbis_Comment();
    void Parse_Picture();
    void Parse_Frame();
    void Close_Metadata();

    bool Last_Metadata_Block = false;
    bool In_Frames = false;
    std::uint64_t Picture_Stream_Bytes = 0; // of the Image streams made of PICTURE blocks
};

} // namespace orbicle
