// File_Apv: the parser of APV (Advanced Professional Video) elementary streams: a raw file of access units, the
// samples of an MP4 track, and the APVDecoderConfigurationRecord of its "apvC" box.
//
// The access units are walked as nested elements (raw access unit, access unit, primitive bitstream units, tiles):
// the first frame header, access unit information or configuration record describes the stream; frames are counted
// (fill at the second), tile sizes are checked but tiles are not decoded; mastering display and content light level
// metadata give the HDR fields at the end.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/Obu_Common.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

struct Apv_Frame_Info {
    std::uint8_t profile_idc = 0;
    std::uint8_t level_idc = 0;
    std::uint8_t band_idc = 0;
    std::uint32_t frame_width = 0;
    std::uint32_t frame_height = 0;
    std::uint8_t chroma_format_idc = 0;
    std::uint8_t bit_depth_minus8 = 0;
    std::uint8_t colour_primaries = 0;
    std::uint8_t transfer_characteristics = 0;
    std::uint8_t matrix_coefficients = 0;
    bool colour_description_present = false;
    bool full_range = false;
    std::uint8_t component_count = 0;
    std::uint32_t tile_count = 0;
};

class File_Apv : public File__Analyze {
public:
    File_Apv();
    ~File_Apv() override;

    // ---- Overrides ----
    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Parse_Config_Record() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint32_t Access_Unit_Size = 0;
    Apv_Frame_Info Frame_Info;
    std::uint32_t Tile_Index = 0;
    Hdr_Field_Table Hdr_Table;
    vosk::WideString MaxCLL_Text;
    vosk::WideString MaxFALL_Text;

private:
    void Read_Frame_Info(Apv_Frame_Info& info);
    void Parse_Frame();
    void Parse_Frame_Header(Apv_Frame_Info& info);
    void Parse_Tile();
    void Parse_Access_Unit_Information();
    void Parse_Metadata();
    void Skip_Filler();
    void Skip_Byte_Alignment();
};

// "422-10" ... "400-10"; other values in decimal.
std::string Get_Apv_Profile_Name(std::uint8_t profile_idc);
// 0 gives 1, 2 and 3 give 3, 4 gives 4, others 0 (unknown).
std::uint8_t Get_Apv_Component_Count(std::uint8_t chroma_format_idc);

} // namespace orbicle
