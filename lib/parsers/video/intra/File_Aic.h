// File_Aic: Apple Intermediate Codec frames, described from their 24-byte frame header.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Aic : public File__Analyze {
public:
    File_Aic();

    void Populate_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint8_t Field_Frame_Info = 0;
};

} // namespace orbicle
