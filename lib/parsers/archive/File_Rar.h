// File_Rar: RAR archives in the block format used up to RAR 4 (marker "Rar!" 1A 07 00), walked block by block with
// each block header in the element trace; block data is skipped unread. RAR 5 archives are named by their
// signature alone.
#pragma once

#include "framework/File__Analyze.h"

#include <string>

namespace orbicle {

class File_Rar : public File__Analyze {
public:
    File_Rar();

    bool Test_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void File_Header();
    void Stop_Walk(const std::string& reason);

    std::uint8_t Block_Type = 0;
    std::uint16_t Block_Flags = 0;
    std::uint64_t Data_Size = 0;
    bool Large_Size = false;
    bool Unicode_Name = false;
    bool Has_Salt = false;
    bool Extended_Time = false;
    bool Has_Add_Size = false;
    bool Rar5 = false;
};

} // namespace orbicle
