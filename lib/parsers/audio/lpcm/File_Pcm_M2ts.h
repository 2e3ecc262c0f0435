// File_Pcm_M2ts: the 4-byte header Blu-ray puts in front of the LPCM audio of each packet. Only the first usable
// packet is read: it describes the stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Pcm_M2ts : public File__Analyze {
public:
    File_Pcm_M2ts();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

    std::uint8_t Channel_Assignment = 0; // 4 bits
    std::uint8_t Sampling_Code = 0;      // 4 bits
    std::uint8_t Bits_Code = 0;          // 2 bits
};

} // namespace orbicle
