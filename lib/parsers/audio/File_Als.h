// File_Als: raw MPEG-4 ALS files (ISO/IEC 14496-3 subpart 11, the "ALS\0" header of the stand-alone file form):
// rate, length, channels and sample size from the header; the frames are not read. Tags around the audio go to the
// tag mix-in, and the conclusion reports the stream size and the compression ratio net of the tags.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"
#include "framework/File__UnCompressedSize_Helper.h"

namespace orbicle {

class File_Als : public File__Analyze, public File__Tags_Helper, public File__UnCompressedSize_Helper {
public:
    File_Als();
    ~File_Als() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
};

} // namespace orbicle
