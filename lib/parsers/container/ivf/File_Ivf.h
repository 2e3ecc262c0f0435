// File_Ivf: IVF files, a 32-byte "DKIF" header naming the video codec by a four-character code, then frames each
// behind a 12-byte header. The header describes the one video stream; every frame goes to the codec's parser.
#pragma once

#include "framework/File__Analyze.h"

#include <memory>

namespace orbicle {

class File_Ivf : public File__Analyze {
public:
    File_Ivf();
    ~File_Ivf() override;

    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Conclude_Streams() override;

    // The parser of the codec (AV1, AV2, VP8, VP9); null for another codec.
    std::unique_ptr<File__Analyze> Video_Parser;
};

} // namespace orbicle
