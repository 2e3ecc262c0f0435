// File_Dirac: Dirac video streams (the BBC's wavelet codec, specification 2.2, and its VC-2 profile, SMPTE ST 2042):
// parse info units ("BBCD") are synchronised on, the sequence header with its base video format is read, pictures
// are counted but not decoded.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <vector>

namespace orbicle {

class File_Dirac : public File__Analyze {
public:
    File_Dirac();

    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint64_t Pictures_To_Parse = 1;
    // Set by Ogg: an end of sequence does not end the stream there.
    bool Ignore_Sequence_End = false;

    std::vector<std::uint8_t> Parse_Codes_Wanted; // 256 flags, indexed by parse code
    std::uint32_t Frame_Width = 0, Frame_Height = 0;
    std::int32_t Chroma_Format = -1;   // 0 4:4:4, 1 4:2:2, 2 4:2:0; -1 unknown
    std::int32_t Source_Sampling = -1; // 0 progressive, 1 interlaced; -1 unknown
    std::uint32_t Clean_Width = 0, Clean_Height = 0, Clean_Left_Offset = 0, Clean_Top_Offset = 0;
    float Frame_Rate = 0;          // 0: unknown
    float Pixel_Aspect_Ratio = 0;  // 0: unknown

private:
    void Parse_Sequence_Header();
    void Parse_Picture();
    void Parse_End_Of_Sequence();
};

} // namespace orbicle
