// File_Y4m: YUV4MPEG2 files, described from their header line (size, frame rate, interlacing, aspect ratio,
// chroma subsampling) and, with the file size, the frame count and bit rate; the frames are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Y4m : public File__Analyze {
public:
    File_Y4m();

    void Declare_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;

    // Offset of the line feed that ends the header line, or how far the search for it has come.
    std::uint64_t Header_Line_End = 0;
};

} // namespace orbicle
