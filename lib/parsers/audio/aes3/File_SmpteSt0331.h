// File_SmpteSt0331: the AES3 sound element of the SDTI content package (SMPTE ST 331, D-10 MXF): a 4-byte header,
// then per sample period eight 4-byte AES3 sub-frames, one per channel slot. Described as 48 kHz PCM with the
// channels the header marks valid; with a known quantization the samples go to the demux output as PCM.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

class File_SmpteSt0331 : public File__Analyze {
public:
    File_SmpteSt0331();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;

    std::uint32_t Quantization_Bits = 0; // set by the creator; 0: unknown, 16: 16-bit output, others 24-bit
    std::uint8_t Channels_Valid = 0;     // bit i: channel slot i carries audio

private:
    std::vector<std::uint8_t> Samples;
};

} // namespace orbicle
