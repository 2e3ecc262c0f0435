// File_Ace: ACE archives: "**ACE**" at the start of the file, or after the 7-byte block header that real archives
// put before it. The rest of the file is
// consumed unread: the archive is named, never extracted.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Ace : public File__Analyze {
public:
    File_Ace();

    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
