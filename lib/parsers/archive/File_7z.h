// File_7z: 7-Zip archives: the 6-byte signature at the start of the file. The rest of the file is
// consumed unread: the archive is named, never extracted.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_7z : public File__Analyze {
public:
    File_7z();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
