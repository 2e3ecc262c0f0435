// File_Dts_Common: the base of the DTS and DTS-UHD parsers. It reads the DTS-HD file container (a run of named
// chunks, "DTSHDHDR" first and "STRMDATA" last, before the audio, and the footer chunks after it) and holds the
// frame count at which a derived parser accepts its stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Dts_Common : public File__Analyze {
public:
    // Counted frames after which the derived parser accepts and fills its stream; 0: chosen from the parse speed.
    std::uint64_t Frames_To_Accept = 0;
    // Source position of the first byte after the "STRMDATA" payload (where the footer begins); all ones: none.
    std::uint64_t Stream_Data_End = No_Value;

    void Handle_Discontinuity() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Test_Element_Header() override;

protected:
    float Parse_Speed_Value() const;

private:
    void Read_Footer_Chunk(std::uint64_t name, std::uint64_t size);
};

} // namespace orbicle
