// File_Gzip: gzip files (RFC 1952): the identification bytes 1F 8B. The rest of the file is
// consumed unread: the archive is named, never extracted.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Gzip : public File__Analyze {
public:
    File_Gzip();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
