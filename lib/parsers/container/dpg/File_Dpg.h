// File_Dpg: DPG files (Nintendo DS video), a 36-byte header giving the frame count, frame rate, sampling rate and
// the byte ranges of one MPEG audio stream and one MPEG-1 video stream. The audio range is read by an MPEG audio
// parser, then the video range by an MPEG video parser; one stream of each is imported.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class File_Dpg : public File__Analyze {
public:
    File_Dpg();
    ~File_Dpg() override;

    void Handle_Discontinuity() override;

protected:
    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;

private:
    std::unique_ptr<File__Analyze> Sub_Parser; // the parser of the range being read
    std::uint32_t Audio_Offset = 0, Audio_Size = 0, Video_Offset = 0, Video_Size = 0; // Audio_Size 0: video phase
};

} // namespace orbicle
