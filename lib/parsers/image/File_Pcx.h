// File_Pcx: PCX images, described from their 128-byte header (version, picture window, bit depth, resolution).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Pcx : public File__Analyze {
public:
    File_Pcx();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;
};

} // namespace orbicle
