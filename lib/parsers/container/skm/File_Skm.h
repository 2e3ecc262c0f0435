// File_Skm: SKM files, "DMSKM" followed by tags shaped like FLV tags whose bodies are frames of MPEG-4 Visual
// video. The tag bodies go to an MPEG-4 Visual parser, whose streams are imported at the end.
#pragma once

#include "framework/File__Analyze.h"

#include <memory>

namespace orbicle {

class File_Skm : public File__Analyze {
public:
    File_Skm();
    ~File_Skm() override;

protected:
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    std::unique_ptr<File__Analyze> Video_Parser; // reads the last tag body handed over
};

} // namespace orbicle
