// File_TwinVQ: the chunk header of TwinVQ audio files: the "TWIN" signature and its version, then chunks up to the
// "DATA" chunk where the audio begins. The mandatory-information chunk gives channels, bit rate and sampling rate,
// the text chunks the title, performer, copyright and comment.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_TwinVQ : public File__Analyze {
public:
    File_TwinVQ();

    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Text_Chunk(const char* field);
    void Read_Mandatory_Info();
};

} // namespace orbicle
