// File_Tta: True Audio files ("TTA1"): the fixed header at the start of the audio gives the whole description; the
// audio is not read. Tags around the audio go to the tag mix-in, and the conclusion reports the stream size and the
// compression ratio net of the tags.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"
#include "framework/File__UnCompressedSize_Helper.h"

namespace orbicle {

class File_Tta : public File__Analyze, public File__Tags_Helper, public File__UnCompressedSize_Helper {
public:
    File_Tta();
    ~File_Tta() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
