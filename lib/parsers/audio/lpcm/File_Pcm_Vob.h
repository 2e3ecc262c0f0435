// File_Pcm_Vob: the 6-byte header DVD-Video puts in front of the LPCM audio of each packet. Every packet is
// followed: frames are counted, time stamps advanced and the audio sent to the demux output, 20-bit samples cut to
// their upper 16 bits when asked.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

class File_Pcm_Vob : public File__Analyze {
public:
    File_Pcm_Vob();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

    std::uint8_t Bit_Depth_Code = 0;   // 2 bits
    std::uint8_t Frequency_Code = 0;   // 2 bits
    std::uint8_t Channels_Minus_1 = 0; // 3 bits

private:
    std::vector<std::uint8_t> Repacked;
};

} // namespace orbicle
