// File_Ps2Audio: the "SShd" header and "SSbd" body of the audio of PlayStation 2 program streams.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Ps2Audio : public File__Analyze {
public:
    File_Ps2Audio();

    void Parse_Whole_Buffer() override;

    std::uint32_t Bit_Rate = 0; // from the header: channels x rate x 16
};

} // namespace orbicle
