// File_Ico: Windows icons (ICO) and cursors (CUR): the 6-byte header and the directory of 16-byte entries, one
// Image stream per entry. The file is taken only when the directory accounts for its size exactly; the images'
// data (bitmaps or PNG) are not read.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

struct Ico_Entry {
    std::uint32_t Size = 0;
    std::uint32_t Offset = 0;
    std::uint16_t Bits_Per_Pixel = 0; // the Y hotspot of a cursor
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
};

class File_Ico : public File__Analyze {
public:
    File_Ico();

    void Populate_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    std::uint64_t Total_Data_Size = 0;
    std::uint16_t Type = 0;
    std::uint16_t Remaining_Count = 0;
    std::vector<Ico_Entry> Entries;
};

} // namespace orbicle
