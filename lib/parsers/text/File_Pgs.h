// File_Pgs: presentation graphics subtitle streams (Blu-ray), identified without reading their content.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Pgs : public File__Analyze {
public:
    File_Pgs();
    ~File_Pgs() override;

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

} // namespace orbicle
