// File_Module: MOD modules, recognised by their signature at byte 1080 ("M.K.", "M!K!", "6chN", "8chN", "fLT4",
// "fLT8"): the song name and sample names of the header; the patterns and samples are not read.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Module : public File__Analyze {
public:
    File_Module();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
