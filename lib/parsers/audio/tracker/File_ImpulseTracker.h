// File_ImpulseTracker: Impulse Tracker modules ("IMPM"): the song header with its tracker versions and tempo; the
// patterns and samples are not read.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_ImpulseTracker : public File__Analyze {
public:
    File_ImpulseTracker();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
