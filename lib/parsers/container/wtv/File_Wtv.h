// File_Wtv: WTV recordings, recognised by the identifier that begins their file header. Only General "Format" is
// filled; the first header fields are read for the trace.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Wtv : public File__Analyze {
public:
    File_Wtv();

protected:
    void Declare_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
