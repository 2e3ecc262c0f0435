// File_Tak: TAK files ("tBaK"): the metadata blocks before the audio (stream information, seek table, the header
// of the WAV file that was encoded, encoder information, padding) up to the end-of-metadata block. Tags around the
// audio go to the tag mix-in.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>

namespace orbicle {

class File_Tak : public File__Analyze, public File__Tags_Helper {
public:
    File_Tak();
    ~File_Tak() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Stream_Info();
    void Read_Seek_Table();
    void Read_Wave_Metadata();
    void Read_Encoder_Info();

    std::uint64_t Audio_Start = No_Value; // after the end-of-metadata block
};

} // namespace orbicle
