// File_Canopus: Canopus HQ frames, described from the "INFO" atom at their start (pixel aspect ratio, field order).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Canopus : public File__Analyze {
public:
    File_Canopus();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

} // namespace orbicle
