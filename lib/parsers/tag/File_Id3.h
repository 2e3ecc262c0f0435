// ID3 version 1 tags: the 128-byte block at the end of audio files (with the version 1.1 track number) and the
// extended "TAG+" block that may precede it.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Id3 : public File__Analyze {
protected:
    void Parse_Whole_Buffer() override;
};

} // namespace orbicle
