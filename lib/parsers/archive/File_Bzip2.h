// File_Bzip2: bzip2 streams: "BZh" and a block-size digit from 1 to 9. The rest of the file is
// consumed unread: the archive is named, never extracted.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Bzip2 : public File__Analyze {
public:
    File_Bzip2();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
