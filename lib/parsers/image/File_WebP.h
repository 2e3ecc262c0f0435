// File_WebP: WebP images and animations (RIFF form "WEBP"): a still picture (VP8 or VP8L data, with its alpha, ICC
// profile and XMP chunks) gives one Image stream, an animation (ANIM and ANMF chunks) one Video stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class File_Icc;

class File_WebP : public File__Analyze {
public:
    File_WebP();
    ~File_WebP() override;

    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Parse_VP8();
    void Parse_VP8L();
    void Parse_XMP();
    void Parse_Chunk(bool inside_frame);

    std::unique_ptr<File_Icc> Icc_Parser;      // the last ICCP chunk's, kept until the streams are concluded
    std::uint32_t Constant_Frame_Duration = 0; // ms; 0 once a frame has another duration
    std::uint64_t Total_Duration = 0;          // ms
    bool Alpha_Seen = false;
    bool Chunk_Padding = false;
};

} // namespace orbicle
