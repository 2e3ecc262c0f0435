// File_HuffYuv: HuffYUV video streams, described from the 4-byte (or longer) codec header a container hands over as
// configuration data, with the bit count and height of the container's bitmap header; frames are counted only.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_HuffYuv : public File__Analyze {
public:
    File_HuffYuv();

    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Parse_Config_Record() override;

    std::uint16_t Container_BitCount = 0; // 0: unknown
    std::uint32_t Container_Height = 0;   // 0: unknown

private:
    void Parse_Codec_Header();
};

} // namespace orbicle
