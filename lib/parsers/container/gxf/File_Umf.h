// File_Umf: the UMF data (the material description of SMPTE 360M) that a GXF file carries in its UMF packets. It
// traces the description and keeps the GOP length of the video, which tells the GXF parser where decoding can
// start. It fills no stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Umf : public File__Analyze {
public:
    File_Umf();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;

    // Frames per GOP of the last media description that tells it; all ones: unknown.
    std::uint64_t Gop_Length = No_Value;

private:
    void Read_Media_Description();
    void Read_User_Data();
};

} // namespace orbicle
