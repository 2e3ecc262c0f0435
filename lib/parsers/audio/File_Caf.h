// File_Caf: Core Audio Format files: a file header, then chunks with 64-bit sizes: the audio description, the magic
// cookie (an ALAC configuration), the packet table, information strings, the audio data and others.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_Caf : public File__Analyze {
public:
    File_Caf();

    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Audio_Data();
    void Read_Audio_Description();
    void Read_Information();
    void Read_Magic_Cookie();
    void Read_Packet_Table();

    std::uint32_t Frames_Per_Packet = 0; // of the audio description; 0 when the packets vary
    std::uint32_t Format_Id = 0;         // of the audio description
};

} // namespace orbicle
