// File_Hevc: the parser of H.265/HEVC video (ITU-T H.265). It reads a byte stream of Annex B (NAL units after
// 00 00 01 start codes) or, from a container, a decoder configuration record (HEVCDecoderConfigurationRecord,
// LHEVCDecoderConfigurationRecord or the older layout some Matroska and FLV writers used) followed by NAL units each
// preceded by its size. It reads the video, sequence and picture parameter sets (with the multi-layer extension of
// the VPS) and the first bits of each slice segment header, counts the pictures, and accepts, fills and finishes by
// the parse speed.
//
// The parser is split by concern: framing and flow (File_Hevc.cpp), parameter sets (_Parameter_Sets), the VPS and
// its multi-layer extension (_Vps), configuration records (_Config), slice segments (_Slices) and demux frames
// (_Demux).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include "Smpte_Timecode.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// profile_tier_level() (ITU-T H.265 7.3.3): the general part.
struct Hevc_Profile_Tier_Level {
    std::uint8_t general_profile_space = 0;
    std::uint8_t general_profile_idc = 0;
    std::uint8_t general_level_idc = 0;
    std::uint8_t general_tier_flag = 0;
    std::uint8_t general_progressive_source_flag = 0;
    std::uint8_t general_interlaced_source_flag = 0;
    std::uint8_t general_frame_only_constraint_flag = 0;
    std::uint8_t general_max_12bit_constraint_flag = 0;
    std::uint8_t general_max_10bit_constraint_flag = 0;
    std::uint8_t general_max_8bit_constraint_flag = 0;
    std::uint8_t general_max_422chroma_constraint_flag = 0;
    std::uint8_t general_max_420chroma_constraint_flag = 0;
    std::uint8_t general_max_monochrome_constraint_flag = 0;
    std::uint8_t general_intra_constraint_flag = 0;
    std::uint8_t general_one_picture_only_constraint_flag = 0;
    std::uint8_t general_lower_bit_rate_constraint_flag = 0;
    std::uint8_t general_max_14bit_constraint_flag = 0;
};

// One SchedSelIdx entry of sub_layer_hrd_parameters() (ITU-T H.265 E.2.3).
struct Hevc_Hrd_SchedSel {
    std::uint64_t bit_rate = 0; // bit/s
    std::uint64_t cpb_size = 0; // bits
    std::uint8_t cbr_flag = 0;
};

// The common part of hrd_parameters() (ITU-T H.265 E.2.2).
struct Hevc_Hrd_Common {
    std::uint8_t sub_pic_hrd_params_present_flag = 0;
    std::uint8_t du_cpb_removal_delay_increment_length_minus1 = 0;
    std::uint8_t dpb_output_delay_du_length_minus1 = 0;
    std::uint8_t initial_cpb_removal_delay_length_minus1 = 0;
    std::uint8_t au_cpb_removal_delay_length_minus1 = 0;
    std::uint8_t dpb_output_delay_length_minus1 = 0;
};

// vui_parameters() (ITU-T H.265 E.2.1): what the stream fields and the SEI readers use.
struct Hevc_Vui_Parameters {
    static constexpr std::uint32_t Video_Signal_Type_Present = 0x01;
    static constexpr std::uint32_t Video_Full_Range = 0x02;
    static constexpr std::uint32_t Colour_Description_Present = 0x04;
    static constexpr std::uint32_t Field_Seq = 0x10;
    static constexpr std::uint32_t Frame_Field_Info_Present = 0x20;

    std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>> Nal_Hrd;
    std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>> Vcl_Hrd;
    std::unique_ptr<Hevc_Hrd_Common> Hrd_Common;
    std::uint32_t num_units_in_tick = 0;
    std::uint32_t time_scale = 0;
    std::uint16_t sar_width = 0;
    std::uint16_t sar_height = 0;
    std::uint8_t video_format = 5;
    std::uint8_t colour_primaries = 2;
    std::uint8_t transfer_characteristics = 2;
    std::uint8_t matrix_coefficients = 2;
    std::uint32_t Flags = 0;

    bool Has(std::uint32_t flag) const { return (Flags & flag) != 0; }
};

// seq_parameter_set_rbsp() (ITU-T H.265 7.3.2.2): what is kept of it.
struct Hevc_Seq_Parameter_Set {
    std::uint8_t nuh_layer_id = 0;
    std::unique_ptr<Hevc_Vui_Parameters> Vui;
    std::vector<std::uint8_t> Raw; // 00 00 01 and the unit: kept in transcoding demux only
    Hevc_Profile_Tier_Level Profile_Tier_Level;
    std::uint32_t pic_width_in_luma_samples = 0;
    std::uint32_t pic_height_in_luma_samples = 0;
    std::uint32_t conf_win_left_offset = 0;
    std::uint32_t conf_win_right_offset = 0;
    std::uint32_t conf_win_top_offset = 0;
    std::uint32_t conf_win_bottom_offset = 0;
    std::uint8_t sps_video_parameter_set_id = 0;
    std::uint8_t chroma_format_idc = 0;
    std::uint8_t separate_colour_plane_flag = 0;
    std::uint8_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint8_t bit_depth_luma_minus8 = 0;
    std::uint8_t bit_depth_chroma_minus8 = 0;
    std::uint8_t sps_max_num_reorder_pics = 0;
    std::uint8_t Pic_Struct = 255;
    std::uint8_t Source_Scan_Type = 255;
    std::uint8_t First_Field_Parity = 255;

    std::uint32_t Max_Pic_Order_Cnt_Lsb() const { return 1u << (log2_max_pic_order_cnt_lsb_minus4 + 4); }
};

// pic_parameter_set_rbsp() (ITU-T H.265 7.3.2.3): what the slice segment header needs.
struct Hevc_Pic_Parameter_Set {
    std::vector<std::uint8_t> Raw; // 00 00 01 and the unit: kept in transcoding demux only
    std::uint8_t pps_seq_parameter_set_id = 0;
    std::uint8_t num_ref_idx_l0_default_active_minus1 = 0;
    std::uint8_t num_ref_idx_l1_default_active_minus1 = 0;
    std::uint8_t num_extra_slice_header_bits = 0;
    std::uint8_t dependent_slice_segments_enabled_flag = 0;
    std::uint8_t output_flag_present_flag = 0;
};

// video_parameter_set_rbsp() (ITU-T H.265 7.3.2.1 and F.7.3.2.1.1): its profiles and view identifiers.
struct Hevc_Video_Parameter_Set {
    std::vector<std::uint8_t> Raw; // 00 00 01 and the unit: kept in transcoding demux only
    std::vector<Hevc_Profile_Tier_Level> Profiles;
    std::vector<std::uint16_t> View_Ids; // by ViewOrderIdx; 0xFFFF: none
    std::uint8_t vps_max_sub_layers_minus1 = 0;
};

// The cc_data of one picture (ATSC A/53), kept until the picture's turn in display order.
struct Hevc_Caption_Block {
    std::vector<std::uint8_t> Data;
};

// One slot of the picture-order array: the picture's captions and its time stamp.
struct Hevc_Temporal_Reference {
    std::unique_ptr<Hevc_Caption_Block> Caption;
    std::int64_t Time_Stamp = -1; // nanoseconds; -1: unknown
};

// chroma_format_idc as "4:2:0", "4:2:2" or "4:4:4"; other values the empty text.
const char* Get_Hevc_Chroma_Format_Name(std::uint8_t chroma_format_idc);

// How the pictures of a sequence are scanned, from its first picture timing and its profile flags.
struct Hevc_Scan_Info {
    std::uint8_t pic_struct = 255;       // 255: unknown
    std::uint8_t source_scan_type = 255; // 255: unknown
    bool field_coding = false;
    bool interlaced = false;
    bool progressive = false;
};
Hevc_Scan_Info Derive_Hevc_Scan_Info(const Hevc_Seq_Parameter_Set& sps);

// The sources of HDR metadata, in the order their formats are listed.
enum Hevc_Hdr_Kind : std::uint8_t {
    Hevc_Hdr_St2094_10,
    Hevc_Hdr_St2094_40,
    Hevc_Hdr_Sl_Hdr,
    Hevc_Hdr_Vivid,
    Hevc_Hdr_St2086
};
// The HDR fields of the Video stream, in the order of the field table.
enum Hevc_Hdr_Field : std::uint8_t {
    Hevc_Hdr_Format,
    Hevc_Hdr_Format_Version,
    Hevc_Hdr_Format_Settings,
    Hevc_Hdr_Format_Compatibility,
    Hevc_Hdr_Mastering_Primaries,
    Hevc_Hdr_Mastering_Luminance,
};

class File_Hevc : public File__Analyze {
public:
    // Bounds on what a stream may make the parser hold (the syntax's own limits).
    static constexpr std::size_t Vps_Store_Capacity = 16;
    static constexpr std::size_t Sps_Store_Capacity = 16;
    static constexpr std::size_t Pps_Store_Capacity = 64;
    static constexpr std::uint64_t Config_Record_Code = No_Value; // the element of a configuration record

    File_Hevc();
    ~File_Hevc() override;

    // ---- Set by the creating container before the first block ----
    bool Config_Record_Next = false;           // the next block is a decoder configuration record
    bool Config_Record_Matroska = false;       // the record comes from Matroska and may have the older layout
    bool Config_Record_Flv = false;            // from FLV: older layout possible, parameter sets only registered
    bool Config_Record_Layered = false;        // an "lhvC" record: stored SPS and PPS are not replaced
    bool Length_Prefixed_Nal = false;          // NAL units are preceded by a size field
    bool Length_Prefixed_After_Record = false; // units become length-prefixed once the record is read (MP4)
    std::uint8_t Length_Size_Minus_One = 255;  // 255: not known yet

    std::uint64_t Frames_To_Parse = 0;
    // The bytes and the pictures read when the quick parse left the file before its end; 0: it did not.
    // After the head of a raw stream the quick parse counts the pictures of the rest by their start codes alone.
    bool Counting_Tail = false;
    std::uint64_t Tail_Pictures = 0;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // ---- Parameter-set stores (index: the set's identifier; null: none) ----
    std::vector<std::unique_ptr<Hevc_Video_Parameter_Set>> Video_Parameter_Sets;
    std::vector<std::unique_ptr<Hevc_Seq_Parameter_Set>> Seq_Parameter_Sets;
    std::vector<std::unique_ptr<Hevc_Pic_Parameter_Set>> Pic_Parameter_Sets;

    // ---- Error accounting and picture counts ----
    std::uint64_t Error_Count = 0;
    std::uint64_t Checked_Count = 0;
    std::uint64_t Idr_Count = 0;
    std::uint64_t Temporal_Span = 0; // MaxPicOrderCntLsb of the largest SPS stored
    std::uint64_t Picture_Count = 0;
    DolbyVision_Collected_Metadata DolbyVision_Metadata;

    // ---- What the SEI messages gave ----
    static constexpr std::size_t Caption_Block_Maximum = 96; // bytes kept of one picture's cc_data
    vosk::WideString Encoded_Library_Text, Encoded_Library_Name_Text, Encoded_Library_Version_Text,
        Encoded_Library_Settings_Text;
    std::map<std::uint8_t, std::array<vosk::WideString, 5>> Hdr_Field_Map; // by Hevc_Hdr_Field, then Hevc_Hdr_Kind
    vosk::WideString EtsiTS103433_Text, MaxCLL_Text, MaxFALL_Text;
    double Ambient_Illuminance = 0;
    vosk::WideString Ambient_Illuminance_Text, Ambient_Chromaticity_Text;
    vosk::Smpte_Timecode First_Time_Code;
    vosk::Smpte_Timecode Time_Code_Shown; // what "TimeCode_FirstFrame" holds
    bool Captions_Present = false;

    // ---- Picture order, for captions in display order ----
    std::vector<std::unique_ptr<Hevc_Temporal_Reference>> Temporal_References;
    std::uint64_t Temporal_Offset = 0;
    std::uint64_t Temporal_Current_Index = 0;
    std::uint64_t Temporal_Min_Index = 0;
    std::uint64_t Temporal_Max_Index = 0;
    std::int64_t Temporal_Min_Poc = 0;
    std::int32_t Prev_Poc_Msb = 0;
    std::int32_t Prev_Poc_Lsb = -1;
    std::int32_t Poc_Base_Lsb = 0;
    std::int64_t Frame_Duration = -1;
    std::int64_t Prev_Pts = -1;
    std::int64_t Prev_Dts = -1;
    std::uint64_t Same_Dts_Count = 0;
    std::int64_t Caption_Time = -1;
    std::unique_ptr<Hevc_Temporal_Reference> Pending_Caption_Block;
    std::unique_ptr<File__Analyze> Caption_Parser;

private:
    struct Nal_Type_Flag {
        bool Parse_Payload = false;
    };

    // ---- Framing and flow (File_Hevc.cpp) ----
    float Parse_Speed_Value() const;
    void Read_Nal_Header();
    void Read_Nal_Unit(std::uint8_t type);
    void Dispatch_Nal_Unit(std::uint8_t type);
    void Read_Access_Unit_Delimiter();
    void Trace_DolbyVision_Enhancement_Layer();
    void Count_Check() { ++Checked_Count; }
    void Count_Error() {
        ++Error_Count;
        ++Checked_Count;
    }
    void Count_Picture();

    // ---- Parameter sets (_Parameter_Sets) ----
    void Read_Flag_UInt8(std::uint8_t& out, const char* name) {
        bool flag = false;
        Read_Bit_Flag(flag, name);
        out = flag ? 1 : 0;
    }
    // An optional group: the flag read inside an element of its name when set (the caller pops it then).
    bool Open_Flag_Group(const char* name);
    void Parse_Seq_Parameter_Set();
    void Parse_Pic_Parameter_Set();
    void Parse_Profile_Tier_Level(Hevc_Profile_Tier_Level& record, bool profile_present,
                                  std::uint8_t max_sub_layers_minus1);
    std::unique_ptr<Hevc_Vui_Parameters> Parse_Vui_Parameters(std::uint8_t sps_max_sub_layers_minus1);
    void Parse_Hrd_Parameters(bool common_inf_present, std::uint8_t max_sub_layers_minus1,
                              std::unique_ptr<Hevc_Hrd_Common>& common,
                              std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& nal,
                              std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& vcl);
    void Parse_Sub_Layer_Hrd_Parameters(const Hevc_Hrd_Common& common, std::uint8_t bit_rate_scale,
                                        std::uint8_t cpb_size_scale, std::uint32_t cpb_cnt_minus1,
                                        std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& out);
    void Skip_Scaling_List_Data();
    bool Parse_Short_Term_Ref_Pic_Sets(std::uint32_t num_short_term_ref_pic_sets);
    void Parse_Rbsp_Trailing_Bits();
    void Keep_Raw_Parameter_Set(std::vector<std::uint8_t>& raw) const;
    void Grow_Temporal_Span(const Hevc_Seq_Parameter_Set& sps);

    // ---- VPS (_Vps) ----
    void Parse_Video_Parameter_Set();
    bool Parse_Vps_Extension(Hevc_Video_Parameter_Set& record, bool base_layer_internal, std::uint8_t max_layers_minus1,
                             std::uint32_t num_layer_sets_minus1);
    void Store_Video_Parameter_Set(std::uint8_t id, std::unique_ptr<Hevc_Video_Parameter_Set> record);

    // ---- Configuration records (_Config) ----
    void Parse_Configuration_Record();
    void Parse_Legacy_Configuration_Record();
    // One unit of a record's array at the read position; false: its length is wrong (the array ends).
    bool Read_Record_Unit();

    // ---- Slice segments and picture order (_Slices) ----
    void Parse_Slice_Segment_Layer(std::uint8_t type);
    void Parse_Slice_Segment_Header(std::uint8_t type);
    void Place_Picture(const Hevc_Seq_Parameter_Set& sps, std::uint8_t type, std::uint32_t poc_lsb);
    // At the end of the stream (at_end) every picture still held for reordering gives its captions.
    void Feed_Reordered_Captions(std::uint8_t sps_id, bool at_end = false);
    std::uint8_t Caption_Sps_Id = 255; // the set of the last picture whose captions wait in display order
    void Clear_Temporal_References();
    void Note_First_Time_Code();

    // ---- SEI messages (_Sei) ----
    void Parse_Sei();
    void Parse_Sei_Message(std::int32_t& sps_id);
    void Dispatch_Sei_Payload(std::uint64_t payload_type, std::uint64_t payload_size, std::int32_t& sps_id);
    void Parse_Sei_Buffering_Period(std::int32_t& sps_id, std::uint64_t payload_size);
    void Parse_Sei_Buffering_Period_Hrd(const Hevc_Hrd_Common* common, bool irap_cpb_params_present,
                                        const std::vector<Hevc_Hrd_SchedSel>& list);
    void Parse_Sei_Pic_Timing(std::int32_t& sps_id, std::uint64_t payload_size);
    void Parse_Sei_Time_Code();
    void Parse_Sei_3D_Reference_Displays(std::uint64_t payload_size);
    void Parse_Sei_Decoded_Picture_Hash();
    void Parse_Sei_Active_Parameter_Sets();

    // ---- SEI user data (_User_Data) ----
    void Parse_Sei_User_Data_Unregistered(std::uint64_t payload_size);
    void Parse_Sei_User_Data_Registered();
    void Parse_Sei_Hdr_Vivid();
    void Parse_Sei_Afd();
    void Parse_Sei_Ga94();
    void Parse_Sei_St2094_10();
    void Parse_Sei_Sl_Hdr();
    void Parse_Sei_St2094_40();
    void Parse_Sei_X265(std::uint64_t text_size);
    void Parse_Sei_Ateme(std::uint64_t text_size);
    vosk::WideString& Hdr_Entry(Hevc_Hdr_Field field, Hevc_Hdr_Kind kind) { return Hdr_Field_Map[field][kind]; }

    // ---- Demux frames (_Demux) ----
    bool Transcode_Length_Prefixed_Frame();
    bool Demux_Key_Frame_Test(const std::uint8_t* unit, std::uint64_t size, bool& key_frame) const;
    void Hand_Frame_Over(bool random_access);
    bool Demux_Picture_Seen = false;
    std::vector<std::uint8_t> Transcoded_Frame;

    // ---- Stream fields (_Fill) ----
    void Populate_Streams_From_Sps(const Hevc_Seq_Parameter_Set& sps);
    void Fill_Profile_Text(const Hevc_Profile_Tier_Level& ptl);
    void Fill_Hdr_Fields();

    // The unit being read.
    std::uint8_t Nuh_Layer_Id = 0;
    std::uint8_t Nuh_Temporal_Id_Plus1 = 0;
    std::uint8_t Is_Irap = 0;
    std::uint8_t First_Slice_Segment_In_Pic = 0;
    std::uint8_t Last_Pic_Struct = 255;
    std::int32_t Slice_Pps_Id = -1;
    std::int32_t Slice_Type = -1;
    const std::uint8_t* Unit_Raw_Data = nullptr; // the unit's bytes as in the stream, header included
    std::uint64_t Unit_Raw_Size = 0;

    std::uint64_t Sized_Block_End = 0;           // source position of a length-prefixed unit cut at a start code
    std::uint64_t Element_End_Search = No_Value; // source position where the last unsuccessful search stopped
    bool Transcode_To_Annex_B = false;
    std::uint8_t Preferred_Transfer_Characteristics = 2; // 2: none
    std::vector<std::uint8_t> Sei_Padded;                // a message whose payload runs past its unit, zero-padded
    // The last x265 text read whole and what it gave.
    struct X265_Text_Cache {
        static constexpr std::size_t Maximum = 65536;
        std::string Text;
        vosk::WideString Library, Name, Version, Settings;
        bool Has_Settings = false;
    };
    X265_Text_Cache X265_Cache;
    std::int32_t Chroma_Loc_Top = -1;
    std::int32_t Chroma_Loc_Bottom = -1;

    std::vector<Nal_Type_Flag> Nal_Type_Flags;
    std::vector<std::uint8_t> Unescaped;         // a unit without its emulation-prevention bytes
    std::vector<std::uint64_t> Escape_Positions; // where they were
};

} // namespace orbicle
