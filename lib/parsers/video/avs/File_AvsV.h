// File_AvsV: first-generation AVS video elementary streams (GB/T 20090.2). Sequence headers, picture headers, the
// sequence display extension and the encoder text of user data are read; pictures are counted by structure and
// slices passed over.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/avs/Avs_Framing.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_AvsV : public File__Analyze {
public:
    File_AvsV();

    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint64_t Frames_To_Parse = 30;
    Avs_Picture_Counts Counts;
    vosk::WideString Encoder_Text;
    std::uint32_t Bit_Rate = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t Display_Width = 0;
    std::uint16_t Display_Height = 0;
    std::uint8_t Profile = 0;
    std::uint8_t Level = 0;
    std::uint8_t Chroma_Format = 0;
    std::uint8_t Aspect_Ratio_Code = 0;
    std::uint8_t Frame_Rate_Code = 0;
    std::uint8_t Video_Format = 5;
    bool Progressive_Sequence = false;
    bool Low_Delay = false;
    Avs_Framing Framing;

private:
    void Read_Sequence_Header();
    void Read_Sequence_End();
    void Read_User_Data();
    void Read_Picture_Header();
    void Read_Extension();
    void Accept_At_Picture_Limit();
};

// "@2.0" ... "@6.2" for the listed level_id values, "@" and the number for others; empty for 0.
std::string Get_AvsV_Level_Name(std::uint8_t level_id);
// The bit rate of a sequence header's fields in bit/s (units of 400 bit/s).
std::uint64_t Get_Avs_Bit_Rate(std::uint32_t header_value);
// The frame rate of frame_rate_code; extended: the AVS3 table (codes 9 to 14).
float Get_Avs_Frame_Rate(std::uint8_t code, bool extended);

} // namespace orbicle
