// File_Rle: run-length-coded subpicture streams (DVD-Video and the like), identified without reading their content.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Rle : public File__Analyze {
public:
    File_Rle();
    ~File_Rle() override;

    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
};

} // namespace orbicle
