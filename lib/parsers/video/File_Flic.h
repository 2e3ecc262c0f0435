// File_Flic: FLI and FLC animation files, described from their 128-byte file header.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Flic : public File__Analyze {
public:
    void Read_File_Header() override;
};

} // namespace orbicle
