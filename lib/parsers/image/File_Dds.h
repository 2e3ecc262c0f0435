// File_Dds: DirectDraw Surface files, one file or a numbered sequence of files: the header with its pixel-format
// block gives the picture size and the FourCC; the surface data are one frame, not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Dds : public File__Analyze {
public:
    File_Dds();

    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Is_Frame_Complete() override;

private:
    std::uint32_t Header_Flags = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Pixel_Format_Flags = 0;
    std::uint32_t FourCC = 0;
    bool Frame_Counted = false; // the data of the file being read were counted as its frame
};

} // namespace orbicle
