// File_Fraps: Fraps frames, described from the version byte of their header.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Fraps : public File__Analyze {
public:
    File_Fraps();

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

} // namespace orbicle
