// File_Av2: the parser of AV2 video (the AOMedia successor of AV1): OBUs each preceded by its size (raw files,
// Matroska, IVF, the configuration record) or one OBU per sample (MP4). The sequence header fills profile, level,
// size and bit depth once; content interpretation OBUs give the colour description, chroma position and frame rate;
// short and grouped metadata OBUs give the HDR fields and ICC profiles. First tile groups and frame-header OBUs are
// counted, which drives acceptance, fill and finish as for AV1.
//
// Files: File_Av2.cpp (framing, value readers, dispatch, counting, configuration record), File_Av2_Sequence.cpp
// (sequence header), File_Av2_Metadata.cpp (content interpretation, metadata, fill).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/Obu_Common.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class File_Av2 : public File__Analyze {
public:
    File_Av2();
    ~File_Av2() override;

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    void Parse_Config_Record() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- Value readers (inside a bit window) ----
    void Read_Ns(std::uint8_t n, std::uint32_t& value, const char* name);
    void Read_Uvlc(std::uint32_t& value, const char* name);
    void Read_Rice(std::uint8_t k, std::uint32_t& value, const char* name);

    // ---- Set by a creator before the first byte ----
    std::uint64_t Frame_Target = 0; // frames counted before acceptance; 0: Start_Input decides
    bool Size_Prefixed_Obu = false; // every OBU is preceded by num_bytes_in_obu

    // ---- Collected ----
    std::uint8_t Seq_Level_Idx = 0;
    std::uint8_t Seq_Tier = 0;
    std::uint8_t Obu_Mlayer_Id = 0;
    std::uint8_t Obu_Xlayer_Id = 0;
    std::uint8_t Obu_Type = 0;
    bool Sequence_Header_Seen = false;
    bool Single_Picture = false;
    bool Monochrome = false; // chroma_format_idc 1
    bool Use_256x256_Superblock = false;
    bool Use_128x128_Superblock = false;
    bool Colour_Description_Present = false;
    bool Full_Range = false;
    std::uint8_t Colour_Primaries = 2;
    std::uint8_t Transfer_Characteristics = 2;
    std::uint8_t Matrix_Coefficients = 2;
    std::uint32_t Chroma_Format_Idc = 0;
    std::uint32_t Max_Frame_Width_Minus_1 = 0;
    std::uint32_t Max_Frame_Height_Minus_1 = 0;
    vosk::WideString MaxCLL_Text;
    vosk::WideString MaxFALL_Text;
    Hdr_Field_Table Hdr_Table;

private:
    void Parse_Frame_Header(bool first_tile_group);
    void Parse_Tile_Group();
    void Parse_Multistream_Decoder_Operation();
    void Parse_Trailing_Bits();
    void Parse_Sequence_Header();
    void Parse_Sequence_Inter_Config();
    void Parse_Sequence_Transform_Quant_Entropy_Config();
    void Parse_Sequence_Filter_Config();
    void Parse_Tile_Params(std::uint16_t width, std::uint16_t height, std::uint8_t superblock_code);
    void Parse_Content_Interpretation();
    void Parse_Metadata_Short();
    void Parse_Metadata_Group();
    void Parse_Metadata_Payload(std::uint64_t metadata_type, std::uint64_t size);
    void Parse_Metadata_Hdr_Mdcv();
    void Parse_Metadata_Timecode();
    void Parse_Metadata_Banding_Hints();
    void Skip_Byte_Alignment();
    bool Peek_Flag_Open(const char* name); // a peeked flag: when 1, an element of its name holds it and what follows
};

const char* Get_Av2_Profile_Name(std::uint8_t seq_profile_idc);
const char* Get_Av2_Level_Name(std::uint8_t seq_level_idx);
const char* Get_Av2_Metadata_Type_Name(std::uint64_t metadata_type);

} // namespace orbicle
