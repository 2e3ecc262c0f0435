// File_OpenMG: OpenMG files ("EA3"): the audio header names the codec (ATRAC3 with or without SDMI protection,
// MPEG audio, PCM, WMA) and, for ATRAC3, gives the rate, the channels and the frame size; the rest of the file is
// not read. Tags before the header and at the end go to the tag mix-in.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>

namespace orbicle {

class File_OpenMG : public File__Analyze, public File__Tags_Helper {
public:
    File_OpenMG();
    ~File_OpenMG() override;

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;

    static std::uint32_t Get_Sampling_Rate(std::uint8_t code);
};

} // namespace orbicle
