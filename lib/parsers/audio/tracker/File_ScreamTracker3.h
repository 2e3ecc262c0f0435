// File_ScreamTracker3: Scream Tracker 3 modules ("SCRM" at byte 44): the song header with its tracker version and
// tempo; the patterns and instruments are not read.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_ScreamTracker3 : public File__Analyze {
public:
    File_ScreamTracker3();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
