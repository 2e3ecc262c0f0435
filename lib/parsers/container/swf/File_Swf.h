// File_Swf: SWF (Flash) movies, plain ("FWS") or with a zlib-compressed body ("CWS", read by a nested File_Swf over
// the decompressed body). The movie header gives one Video stream; sound definitions and sound-stream headers give
// Audio streams, video-stream definitions Video streams. Every other known tag is only named in the trace.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Swf : public File__Analyze {
public:
    File_Swf();

    std::uint64_t Tag_Count_Limit = 1024; // tags after which the parser asks to end
    // Of the file header; a parser that has them before its file header is read reads a decompressed body.
    std::uint32_t Header_FileLength = 0;
    std::uint8_t Header_Version = 0;

protected:
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Compressed_Body();
    void Read_DefineSound();
    void Read_SoundStreamHead();
    void Read_DefineVideoStream();
    void Fill_Audio(std::uint8_t format, std::uint8_t rate, std::uint8_t size, std::uint8_t type, bool bit_depth);

    // "ShowFrame" tags of the movie (not of its sprites): one per frame. The framework's frame counter counts
    // every tag, for the tag limit.
    std::uint64_t Show_Frame_Count = 0;
    // Of the movie header: embedded video shows one frame per movie frame (0: not known).
    float Movie_Frame_Rate = 0;
};

} // namespace orbicle
