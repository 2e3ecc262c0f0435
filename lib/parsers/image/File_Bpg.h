// File_Bpg: BPG images, described from their file header: pixel format, alpha, bit depth, colour space and the
// picture size.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

// The chroma subsampling that a pixel format code gives ("Grayscale", "4:2:0", ...); empty for an unknown code.
vosk::WideString Get_Bpg_Pixel_Format_Name(std::uint8_t pixel_format);

class File_Bpg : public File__Analyze {
public:
    File_Bpg();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;
};

} // namespace orbicle
