// File_CineForm: CineForm video frames, described from the tag/value header at the start of each frame (size,
// chroma format, bit depth, scan type, aspect ratio); the wavelet data is not decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_CineForm : public File__Analyze {
public:
    File_CineForm();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

// The trace name of an ordinary tag below 129, or null.
const char* CineForm_Tag_Name(std::uint16_t tag);

struct CineForm_Input_Format {
    std::uint8_t Code;
    std::uint8_t Colour_Model;   // 1 RGB, 2 YUV, 3 RGGB
    std::uint8_t Chroma_Pattern; // pattern width x 16 + pattern height, 0: none
    std::uint8_t Channel_Count;
    std::uint8_t Bit_Depth; // 0: none
};
extern const CineForm_Input_Format CineForm_Input_Formats[29];

} // namespace orbicle
