// File_Ape: Monkey's Audio files ("MAC " and "MACF"): the file header of either layout (before and from version
// 3.98), which gives the whole description of the audio; the frames are not read. Tags around the audio go to the
// tag mix-in, and the conclusion reports the compression ratio and the bit rate net of the tags.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"
#include "framework/File__UnCompressedSize_Helper.h"

namespace orbicle {

class File_Ape : public File__Analyze, public File__Tags_Helper, public File__UnCompressedSize_Helper {
public:
    File_Ape();
    ~File_Ape() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
