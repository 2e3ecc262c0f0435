// File_Mga: metadata-guided audio (SMPTE ST 2127-1), a sequence of frames of sections (PCM audio, metadata packs,
// metadata payloads). The S-ADM payloads (ITU-R BS.2125 documents, plain or gzip-compressed) go to one File_Adm,
// whose Audio stream becomes this parser's; everything else is traced and passed over.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class File_Adm;

class File_Mga : public File__Analyze {
public:
    File_Mga();
    ~File_Mga() override;

    std::uint64_t Frame_Count_Limit = 5;
    std::unique_ptr<File_Adm> Adm_Parser;

    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Audio_Metadata_Payload(std::uint64_t section_end);
    // A BER-coded value; all ones when the first byte is 0x80 or above 0x88.
    void Read_Ber_Value(std::uint64_t& value, const char* name);
    void Read_Sadm_Payload(std::uint64_t length);
};

} // namespace orbicle
