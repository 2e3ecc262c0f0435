// File_Pmp: PMP files ("pmpm"). A version-1 file header describes one video stream and one audio stream; the
// parser fills them from it and does not read the rest of the file.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Pmp : public File__Analyze {
public:
    File_Pmp();

protected:
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
