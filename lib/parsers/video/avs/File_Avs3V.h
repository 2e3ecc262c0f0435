// File_Avs3V: AVS3 video elementary streams. The sequence header with its reference picture list sets, picture
// headers and the extensions (sequence display, HDR metadata type, mastering display and light levels ...) are
// read; pictures are counted by structure at their first slice; slices are passed over.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/avs/Avs_Framing.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Avs3V : public File__Analyze {
public:
    File_Avs3V();

    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint64_t Frames_To_Parse = 30;
    bool Frame_Is_Complete = false; // each block handed over holds whole elements
    Avs_Picture_Counts Counts;
    std::uint32_t Bit_Rate = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint16_t Display_Width = 0;
    std::uint16_t Display_Height = 0;
    std::uint8_t Profile = 0;
    std::uint8_t Level = 0;
    std::uint8_t Chroma_Format = 0;
    std::uint8_t Sample_Precision = 0;
    std::uint8_t Encoding_Precision = 1;
    std::uint8_t Aspect_Ratio_Code = 0;
    std::uint8_t Frame_Rate_Code = 0;
    std::uint8_t Video_Format = 5;
    std::uint8_t Num_Of_Hmvp_Cand = 0;
    std::uint8_t Nn_Tools_Set_Hook = 0;
    std::uint8_t Colour_Primaries = 2;
    std::uint8_t Transfer_Characteristics = 2;
    std::uint8_t Matrix_Coefficients = 2;
    std::uint16_t Max_Content_Light_Level = 0;
    std::uint16_t Max_Picture_Average_Light_Level = 0;
    bool Max_Content_Light_Level_Present = false;
    bool Max_Picture_Average_Light_Level_Present = false;
    std::uint32_t Num_Ref_Pic_List_Set[2] = {};
    bool Progressive_Frame = false;
    bool Picture_Structure = true;
    bool Top_Field_First = false;
    bool Repeat_First_Field = false;
    std::uint8_t Hdr_Format_Flags = 0; // 0x8 ST 2094 App 4, 0x4 SL-HDR2, 0x2 ST 2094-10, 0x1 HDR Vivid
    bool Last_Was_Slice = false;
    bool Progressive_Sequence = false;
    bool Field_Coded_Sequence = false;
    bool Library_Stream_Flag = false;
    bool Library_Picture_Enable_Flag = false;
    bool Duplicate_Sequence_Header_Flag = false;
    bool Low_Delay = false;
    bool Temporal_Id_Enable_Flag = false;
    bool Rpl1_Same_As_Rpl0_Flag = false;
    bool Alf_Enable_Flag = false;
    bool Affine_Enable_Flag = false;
    bool Amvr_Enable_Flag = false;
    bool Ibc_Enable_Flag = false;
    bool Isc_Enable_Flag = false;
    Avs_Framing Framing;

private:
    void Read_Sequence_Header();
    void Read_Reference_Picture_List_Set(unsigned list, std::uint32_t index);
    void Read_Picture_Header();
    void Read_Slice();
    void Read_Extension();
    bool At_End_Of_File() const;
};

// "Main 8-bit" ... of profile_id; the number for others.
std::string Get_Avs3_Profile_Name(std::uint8_t profile_id);
// "2.0.15" ... of level_id; the number for others.
std::string Get_Avs3_Level_Name(std::uint8_t level_id);
// The H.273 name of an AVS3 matrix_coefficients code (8 and 9 are H.273's 9 and 10; 10 has none).
const char* Get_Avs3_Matrix_Coefficients_Name(std::uint8_t code);

} // namespace orbicle
