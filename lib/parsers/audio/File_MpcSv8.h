// File_MpcSv8: Musepack stream version 8 files ("MPCK"): packets of a two-letter key and a variable-size length,
// of which the stream header describes the audio; the first audio packet ends the parse. Tags around the audio go
// to the tag mix-in.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

namespace orbicle {

class File_MpcSv8 : public File__Analyze, public File__Tags_Helper {
public:
    File_MpcSv8();
    ~File_MpcSv8() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Stream_Header();
};

} // namespace orbicle
