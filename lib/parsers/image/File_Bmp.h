// File_Bmp: Windows and OS/2 bitmaps: the 14-byte file header and the device-independent-bitmap header, whose
// first word is its own size and selects its layout. One Image stream; the pixel data are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Bmp : public File__Analyze {
public:
    File_Bmp();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

private:
    // type 1: OS/2 1.x (12 bytes), type 2: OS/2 2.x (64 bytes).
    void Parse_Os2_Header(std::uint8_t type);
    // version 1 to 5: the information headers of 40, 52, 56, 108 and 124 bytes.
    void Parse_Info_Header(std::uint8_t version, std::uint32_t data_offset);
};

} // namespace orbicle
