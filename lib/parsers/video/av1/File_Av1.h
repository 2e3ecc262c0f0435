// File_Av1: the parser of AV1 video (AOMedia AV1 bitstream): a raw file in the low-overhead format (OBUs each with
// its size) or in the length-delimited format of Annex B (temporal and frame units prefixed by their sizes), the
// frames of a container (MP4, Matroska, IVF), and the av1C configuration record.
//
// The sequence header fills the Video stream once; each frame header gives a frame-type letter and counts the frame,
// which drives acceptance (1 frame as a sub-parser, 2 as a file), the fill (four times as many) and the finish. The
// metadata OBUs give the HDR fields (mastering display, light levels, HDR10+), the Dolby Vision RPUs carried in
// ITU-T T.35 EMDF containers and the scalability modes; at the end the GOP text is built from the letters. Tile data
// is skipped by size.
//
// Files: File_Av1.cpp (framing, dispatch, counting, configuration record), File_Av1_Headers.cpp (sequence and frame
// headers), File_Av1_Metadata.cpp (metadata OBUs), File_Av1_Fill.cpp (the end: GOP, scalability, HDR).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/Obu_Common.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include "WideString.h"

#include <cstdint>
#include <set>
#include <string>

namespace orbicle {

class File_Av1 : public File__Analyze {
public:
    File_Av1();
    ~File_Av1() override;

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Parse_Config_Record() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // The GOP text ("M=1, N=4") of frame-type letters ("I", "P" or a space per frame), empty when the structure is
    // not regular over enough groups; frame_count: frames counted by the parser.
    static std::string Build_Gop_Text(std::string letters, std::uint64_t frame_count);

    // ---- Set by a creator before the first byte ----
    std::uint64_t Frame_Target = 0; // frames counted before acceptance; 0: Start_Input decides
    bool Length_Delimited = false;  // Annex B framing

    // ---- Collected ----
    vosk::WideString MaxCLL_Text;
    vosk::WideString MaxFALL_Text;
    bool Sequence_Header_Seen = false;
    bool Reduced_Still_Picture = false;
    bool Show_Existing_Frame = false;
    std::string Frame_Letters; // at most 511
    Hdr_Field_Table Hdr_Table;
    std::set<std::uint8_t> Scalability_Modes;
    DolbyVision_Collected_Metadata DolbyVision_Metadata;

    static constexpr std::uint64_t Maximum_Temporal_Unit = 0x10000000; // 256 MiB

private:
    void Read_Obu(std::uint8_t obu_type);
    void Count_Frame();
    void Parse_Sequence_Header();
    void Parse_Frame_Header();
    void Parse_Metadata();
    void Parse_Metadata_Hdr_Mdcv();
    void Parse_Metadata_Itut_T35();
    void Parse_Metadata_Timecode();
    void Parse_Scalability_Structure();
    void Parse_Hdr10Plus();
    void Parse_Emdf_Container();
    void Read_Trailing_Bits();
    void Skip_Trailing_Bits();
    void Read_Variable_Bits(std::uint8_t n, std::uint32_t& value, const char* name);
};

// "Main", "High", "Professional", empty for other values.
const char* Get_Av1_Profile_Name(std::uint8_t seq_profile);
// "L1T2" ... "L4T7_KEY_SHIFT"; the decimal number from 29 on.
std::string Get_Av1_Scalability_Mode_Name(std::uint8_t mode);

} // namespace orbicle
