// File_Lagarith: Lagarith frames, described from the frame type byte.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Lagarith : public File__Analyze {
public:
    File_Lagarith();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

} // namespace orbicle
