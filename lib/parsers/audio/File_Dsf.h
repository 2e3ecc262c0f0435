// File_Dsf: DSD stream files: a "DSD " chunk with the file size and the offset of the metadata chunk, a "fmt "
// chunk with the audio parameters, a "data" chunk with the 1-bit samples and an ID3v2 tag as the metadata chunk at
// the end, which the tag mix-in reads.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>

namespace orbicle {

class File_Dsf : public File__Analyze, public File__Tags_Helper {
public:
    File_Dsf();

    bool Test_File_Header() override;
    void Declare_Streams() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Conclude_Streams() override;

    std::uint64_t Metadata_Offset = No_Value; // the "Pointer to Metadata chunk" of the "DSD " chunk

private:
    void Read_Format_Chunk();
};

} // namespace orbicle
