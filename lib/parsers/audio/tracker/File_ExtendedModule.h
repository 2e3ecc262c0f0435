// File_ExtendedModule: Extended Module files ("Extended Module: "): the module and tracker names, the version,
// tempo and the counts of channels, patterns and instruments; the patterns and instruments are not read.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_ExtendedModule : public File__Analyze {
public:
    File_ExtendedModule();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
