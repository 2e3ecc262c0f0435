// File_TimedText: samples of QuickTime and MP4 text tracks ("text", "tx3g"): a 16-bit byte count and the UTF-8 text.
// An ordinary text track is only confirmed; a chapter track becomes a Menu stream with one entry per sample, named
// by the sample's time.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_TimedText : public File__Analyze {
public:
    File_TimedText();
    ~File_TimedText() override;

    std::uint8_t Is_Chapter_Track = 0; // set by the creator

    void Parse_Whole_Buffer() override;

private:
    std::uint64_t Stream_Position = 0;
};

} // namespace orbicle
