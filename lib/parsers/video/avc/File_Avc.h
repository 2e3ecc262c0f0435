// File_Avc: the parser of H.264/AVC video (ITU-T H.264 | ISO/IEC 14496-10). It reads a byte stream of Annex B (NAL
// units after 00 00 01 start codes) or, from a container, an AVCDecoderConfigurationRecord followed by NAL units
// each preceded by its size (ISO/IEC 14496-15). It reads the parameter sets, the slice headers and the SEI messages
// of the first pictures, puts the pictures in display order, describes the stream in one Video stream and stops
// when the parse speed says so. It can copy NAL units to a duplicate output, hand whole access units to the demux
// output (rewritten as Annex B on request) and counts what the delivery-profile checks of containers read.
//
// The parser is split by concern: framing and flow (File_Avc.cpp), parameter sets (_Parameter_Sets), slices and
// picture order (_Slices), SEI messages (_Sei), user data of SEI messages (_User_Data), stream fields (_Fill) and
// demux frames (_Demux).
#pragma once

#include "framework/File__Duplicate.h"
#include "parsers/video/avc/Avc_Duplicate.h"
#include "parsers/video/avc/Avc_Picture_Statistics.h"
#include "parsers/video/avc/Avc_Stream_Texts.h"

#include "Smpte_Timecode.h"
#include "WideString.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// One SchedSelIdx entry of hrd_parameters() (ITU-T H.264 E.1.2).
struct Avc_Hrd_SchedSel {
    std::uint64_t bit_rate = 0; // bit/s
    std::uint64_t cpb_size = 0; // bits
    bool cbr_flag = false;
};

struct Avc_Hrd_Parameters {
    std::vector<Avc_Hrd_SchedSel> SchedSel;
    std::uint8_t initial_cpb_removal_delay_length_minus1 = 0;
    std::uint8_t cpb_removal_delay_length_minus1 = 0;
    std::uint8_t dpb_output_delay_length_minus1 = 0;
    std::uint8_t time_offset_length = 0;
};

// vui_parameters() (ITU-T H.264 E.1.1): what the stream fields and the SEI readers use.
struct Avc_Vui_Parameters {
    static constexpr std::uint8_t Video_Signal_Type_Present = 0x01;
    static constexpr std::uint8_t Video_Full_Range = 0x02;
    static constexpr std::uint8_t Colour_Description_Present = 0x04;
    static constexpr std::uint8_t Timing_Info_Present = 0x08;
    static constexpr std::uint8_t Fixed_Frame_Rate = 0x10;
    static constexpr std::uint8_t Pic_Struct_Present = 0x20;

    std::unique_ptr<Avc_Hrd_Parameters> Nal_Hrd;
    std::unique_ptr<Avc_Hrd_Parameters> Vcl_Hrd;
    std::uint32_t num_units_in_tick = 0;
    std::uint32_t time_scale = 0;
    std::int32_t chroma_sample_loc_type_top_field = -1;
    std::int32_t chroma_sample_loc_type_bottom_field = -1;
    std::uint16_t sar_width = 0;
    std::uint16_t sar_height = 0;
    std::uint8_t video_format = 5;
    std::uint8_t colour_primaries = 2;
    std::uint8_t transfer_characteristics = 2;
    std::uint8_t matrix_coefficients = 2;
    std::uint8_t Flags = 0;

    bool Has(std::uint8_t flag) const { return (Flags & flag) != 0; }
    // The NAL HRD, else the VCL HRD (null: none).
    const Avc_Hrd_Parameters* First_Hrd() const { return Nal_Hrd ? Nal_Hrd.get() : Vcl_Hrd.get(); }
};

// seq_parameter_set_data() (ITU-T H.264 7.3.2.1.1), of an SPS or a subset SPS.
struct Avc_Seq_Parameter_Set {
    std::vector<std::uint8_t> Raw;  // 00 00 01, header byte and payload: kept in transcoding demux only
    std::uint64_t Payload_Hash = 0; // of the unit's bytes, to tell a changed set from a repeated one
    std::unique_ptr<Avc_Vui_Parameters> Vui;
    std::uint32_t pic_width_in_mbs_minus1 = 0;
    std::uint32_t pic_height_in_map_units_minus1 = 0;
    std::uint32_t frame_crop_left_offset = 0;
    std::uint32_t frame_crop_right_offset = 0;
    std::uint32_t frame_crop_top_offset = 0;
    std::uint32_t frame_crop_bottom_offset = 0;
    std::uint32_t MaxPicOrderCntLsb = 0xFFFFFFFF; // pic_order_cnt_type 0 only
    std::uint32_t MaxFrameNum = 0xFFFFFFFF;       // pic_order_cnt_type 1 and 2 only
    std::uint16_t num_views_minus1 = 0;
    std::uint8_t chroma_format_idc = 1;
    std::uint8_t profile_idc = 0;
    std::uint8_t level_idc = 0;
    std::uint8_t bit_depth_luma_minus8 = 0;
    std::uint8_t bit_depth_chroma_minus8 = 0;
    std::uint8_t log2_max_frame_num_minus4 = 0;
    std::uint8_t pic_order_cnt_type = 0;
    std::uint8_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint8_t max_num_ref_frames = 0;
    std::uint8_t First_Pic_Struct = 255; // of the first picture timing or field picture; 255: none yet
    std::uint8_t Constraint_Flags = 0;   // constraint_set0_flag in bit 7
    bool separate_colour_plane_flag = false;
    bool delta_pic_order_always_zero_flag = false;
    bool frame_mbs_only_flag = true;
    bool mb_adaptive_frame_field_flag = false;
    bool seq_scaling_matrix_present_flag = false;
    bool chroma_loc_info_present_flag = false;

    // The slots of the picture-order array one numbering of this set needs (0: no order counts).
    std::uint32_t Temporal_Unit() const;
    // ChromaArrayType of ITU-T H.264 7.4.2.1.1.
    std::uint8_t Chroma_Array_Type() const { return separate_colour_plane_flag ? 0 : chroma_format_idc; }
};

// pic_parameter_set_rbsp() (ITU-T H.264 7.3.2.2).
struct Avc_Pic_Parameter_Set {
    std::vector<std::uint8_t> Raw; // kept in transcoding demux only
    std::uint64_t Payload_Hash = 0;
    std::uint8_t seq_parameter_set_id = 0;
    std::uint8_t num_ref_idx_l0_default_active_minus1 = 0;
    std::uint8_t num_ref_idx_l1_default_active_minus1 = 0;
    std::uint8_t weighted_bipred_idc = 0;
    std::uint32_t num_slice_groups_minus1 = 0;
    std::uint32_t slice_group_map_type = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    bool weighted_pred_flag = false;
    bool redundant_pic_cnt_present_flag = false;
    bool deblocking_filter_control_present_flag = false;
    bool transform_8x8_mode_flag = false;
};

// The cc_data payload of one picture (ATSC A/53), waiting for the picture's slot in display order.
struct Avc_Caption_Block {
    std::vector<std::uint8_t> Data;
};

// One slot of the picture-order array.
struct Avc_Temporal_Reference {
    std::unique_ptr<Avc_Caption_Block> Caption;
    std::int64_t Duration = 0;                        // ns, of the frame or field
    std::uint64_t Clock_Time = 0xFFFFFFFFFFFFFFFFULL; // the time the caption clock starts again from, here
    std::uint32_t frame_num = 0;
    std::uint8_t slice_type = 255;
    bool Is_Top = true;
    bool Is_Field = false;
};

class File_Avc : public File__Duplicate {
public:
    // Bounds on what a stream may make the parser hold (the syntax's own limits).
    static constexpr std::size_t Sps_Store_Capacity = 32;
    static constexpr std::size_t Pps_Store_Capacity = 256;
    static constexpr std::size_t Temporal_Slots_Maximum = 4 * 131072;
    static constexpr std::size_t Caption_Block_Maximum = 96;
    static constexpr std::uint64_t Config_Record_Code = No_Value; // the element of a configuration record

    File_Avc();
    ~File_Avc() override;

    // ---- Set by the creating container before the first buffer ----
    bool Config_Record_Next = false;  // the next block is an AVCDecoderConfigurationRecord
    bool Length_Prefixed_Nal = false; // NAL units are preceded by a size field
    // The record comes without its configurationVersion byte (read by the container) and the NAL units are
    // length-prefixed from the block after it.
    bool Length_Prefixed_After_Record = false;
    std::uint8_t Length_Size_Minus_One = 255; // 255: not known yet

    std::uint64_t Frames_To_Parse = 0;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Apply_File_Options() override;
    std::uint64_t Get_Duplicate_Output_By_Index(std::uint64_t index) override;
    std::uint64_t Get_Duplicate_Output_By_Name(const vosk::WideString& target) override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Parse_Config_Record() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;
    bool Apply_Duplicate_Option(const vosk::WideString& value) override;

    // ---- What the delivery-profile checks read ----
    Avc_Picture_Statistics Picture_Statistics;

    // ---- Parameter-set stores (index: the set's identifier) ----
    std::vector<std::unique_ptr<Avc_Seq_Parameter_Set>> Sps_Store;
    std::vector<std::unique_ptr<Avc_Seq_Parameter_Set>> Subset_Sps_Store;
    std::vector<std::unique_ptr<Avc_Pic_Parameter_Set>> Pps_Store;
    vosk::WideString Container_Profile_Text;

    // ---- Picture order ----
    std::vector<std::unique_ptr<Avc_Temporal_Reference>> Temporal_References;
    std::uint64_t Temporal_Unit = 0; // S: the largest temporal unit of the stored sets
    std::uint64_t I_Picture_Count = 0;
    std::uint64_t Frame_Pictures = 0;
    std::uint64_t Field_Pictures = 0;
    std::uint64_t Top_Fields = 0;
    std::uint64_t Bottom_Fields = 0;
    std::uint64_t Slice_Count = 0;
    std::uint64_t Slice_Count_Maximum = 0;
    std::int64_t Frame_Duration = 0; // ns
    std::uint8_t Frame_Repeat_Factor = 1;
    // pic_struct of the picture timing of the access unit being read, then of the picture; 255: none.
    std::uint8_t Pending_Pic_Struct = 255;
    std::uint8_t Picture_Pic_Struct = 255;
    std::uint64_t Pic_Struct_Counts[9] = {}; // frame pictures by pic_struct
    std::string Picture_Type_Text;           // picture-type letters of retired slots
    std::map<std::uint64_t, std::uint32_t> Frame_Size_Counts;
    std::uint64_t Last_PTS = 0;
    // Decoding time of the first picture and after the last one: the span of the stream.
    std::uint64_t First_DTS = No_Value;
    std::uint64_t Last_DTS_End = No_Value;

    // ---- SEI ----
    bool Captions_Present = false;
    std::uint8_t Preferred_Transfer_Characteristics = 2; // 2: none
    vosk::Smpte_Timecode First_Picture_Timecode;
    std::map<std::string, vosk::WideString> Hdr_Field_Map; // HDR fields of the Video stream, by name
    vosk::WideString MaxCLL_Text, MaxFALL_Text;

    // ---- Encoder identification ----
    vosk::WideString Library_Text, Library_Name, Library_Version, Library_Settings;
    std::string Nominal_Bit_Rate_Text;

private:
    // Per NAL unit type: read its payload, copy it to the duplicate output.
    struct Nal_Type_Flag {
        bool Parse_Payload = false;
        bool Duplicate = false;
    };

    // What one access unit held before its first slice, for the picture statistics.
    struct Access_Unit_Info {
        bool Has_Aud = false, Has_Sps = false, Has_Pps = false, Has_Buffering_Period = false,
             Has_Recovery_Point = false, Has_Pic_Timing = false;
        std::uint64_t Aud_Position = No_Value;
    };
    struct Picture_Info {
        Access_Unit_Info Unit;
        std::uint64_t Slices = 0;
        std::uint64_t Slice_Position = No_Value;
        char Type = 0;
        bool Is_Idr = false;
        bool Open = false;
    };

    // ---- Framing and flow (File_Avc.cpp) ----
    void Read_Nal_Unit(std::uint8_t type);
    void Dispatch_Nal_Unit(std::uint8_t type);
    void Read_Nal_Header_Extension();
    void Skip_Filler_Data();
    void Read_Access_Unit_Delimiter();
    void Duplicate_Element(std::uint8_t type, std::uint64_t frame_id);
    Avc_Duplicate_Timing Duplicate_Timing() const; // the current times, the profile and level of set 0
    // Ticks per frame: 2 (a frame lasts two ticks), 1 only for a stream that is not frame-only, of
    // pic_order_cnt_type 2, with fewer field pictures than half its frame pictures.
    double Ticks_Per_Frame(const Avc_Seq_Parameter_Set& sps) const {
        return !sps.frame_mbs_only_flag && sps.pic_order_cnt_type == 2 && Field_Pictures < Frame_Pictures / 2 ? 1 : 2;
    }
    void Switch_On_After_Sps(std::uint8_t duplicate_source);
    void Switch_On_After_Pps();
    void Fill_And_Finish_If_Due(std::uint8_t type);
    float Parse_Speed_Value() const;
    const Avc_Seq_Parameter_Set* Find_Sps(std::uint64_t id) const;

    // The unit being read: where it is in the buffer and the source, its bytes as they are in the stream.
    std::uint64_t Nal_Start = 0;                 // buffer position of the unit's header byte
    std::uint64_t Nal_End = 0;                   // buffer position after the unit, trailing zeros excluded
    std::uint64_t Unit_Position = 0;             // source position of the element (start code or size field included)
    const std::uint8_t* Unit_Raw_Data = nullptr; // the payload after the header byte
    std::uint64_t Unit_Raw_Size = 0;
    std::uint64_t Unit_Block_Size = 0; // the bytes held when the unit was read (a whole frame from a container)
    std::uint64_t Last_Unit_End = 0;   // source position after the last unit read
    // After the head of a raw stream the quick parse counts the frames of the rest by their start codes alone.
    bool Counting_Tail = false;
    bool Tail_Frames_Only = false;      // no parameter set allows field pictures or colour planes
    std::uint64_t Tail_Frames = 0;      // frames counted after the head
    std::uint8_t Open_Field_Parity = 0; // 1 top, 2 bottom: the first field of a pair whose second is due
    void Count_Tail_Unit(const std::uint8_t* unit, std::uint64_t held);
    bool Unit_Ends_Source = false;
    std::uint8_t Nal_Ref_Idc = 0;
    bool Svc_Extension = false; // of types 14 and 20
    bool Mvc_Non_Idr = true;
    bool Slice_Duplicate_Due = false;
    std::uint64_t Slice_Frame_Id = 0;
    std::uint64_t Element_End_Search = No_Value; // source position where the last unsuccessful search stopped

    // ---- Parameter sets (_Parameter_Sets) ----
    void Parse_Configuration_Record();
    void Read_Record_Units(std::uint8_t type, std::uint8_t count, const char* name, const char* length_name);
    void Read_Record_Unit(std::uint8_t type, std::uint64_t length);
    void Parse_Seq_Parameter_Set();
    void Parse_Subset_Seq_Parameter_Set();
    std::unique_ptr<Avc_Seq_Parameter_Set> Read_Seq_Parameter_Set_Data(std::uint32_t& id);
    void Store_Seq_Parameter_Set(std::vector<std::unique_ptr<Avc_Seq_Parameter_Set>>& store, std::uint32_t id,
                                 std::unique_ptr<Avc_Seq_Parameter_Set> record);
    std::unique_ptr<Avc_Vui_Parameters> Parse_Vui_Parameters();
    std::unique_ptr<Avc_Hrd_Parameters> Parse_Hrd_Parameters();
    void Skip_Scaling_List(std::uint32_t size, const char* name);
    void Parse_Pic_Parameter_Set();
    std::uint64_t Unit_Hash() const;
    void Keep_Raw_Parameter_Set(std::uint8_t header_byte, std::vector<std::uint8_t>& raw);
    void Note_Sps_Statistics(std::uint32_t id, const Avc_Seq_Parameter_Set& sps);
    void Note_Pps_Statistics(std::uint32_t id, const Avc_Pic_Parameter_Set& pps);

    // ---- Slices and picture order (_Slices) ----
    void Parse_Slice_Header(bool mvc);
    void Send_Video_Frame_Event(std::uint64_t first_mb_in_slice, std::uint32_t slice_type, bool usable);
    void Parse_Ref_Pic_List_Modification(std::uint8_t slice_type, bool mvc);
    void Parse_Pred_Weight_Table(std::uint8_t slice_type, std::uint32_t l0, std::uint32_t l1,
                                 std::uint8_t chroma_array_type);
    bool Place_Picture(const Avc_Seq_Parameter_Set& sps, std::uint8_t slice_type, std::uint32_t frame_num,
                       std::uint32_t pic_order_cnt_lsb, bool idr, bool mmco5, bool field_pic_flag,
                       bool bottom_field_flag, std::int64_t& order_count, std::uint32_t& lsb_value);
    void Clear_Temporal_References();
    // After the last slot in use: no slot from there on holds a picture.
    std::uint64_t Used_Slot_End() const {
        return static_cast<std::uint64_t>(
            std::clamp<std::int64_t>(Highest_Slot, 0, static_cast<std::int64_t>(Temporal_References.size())));
    }
    void Reset_Picture_Order_State();
    // The parity and picture-type texts of the slots [first, end).
    void Build_Order_Texts(std::string& parity_text, std::string& type_text, bool frame_only, std::uint64_t first,
                           std::uint64_t end) const;
    void Note_Picture_Statistics(char type, bool idr, bool first_slice);
    void Close_Picture_Statistics();

    std::int64_t Base_Slot = 0;         // slot of order count 0
    std::int64_t Current_Slot = 0;      // slot of the last picture
    std::int64_t Highest_Slot = 0;      // after the last slot in use
    std::int64_t Lowest_Not_Output = 0; // first slot whose captions are not handed over
    std::int64_t Min_Order_Count = std::numeric_limits<std::int64_t>::max();
    std::int64_t Prev_Pic_Order_Cnt_Msb = 0;
    std::int64_t Prev_Pic_Order_Cnt_Lsb = -1;
    std::int64_t Prev_Top_Order_Count = -1;
    std::int64_t Prev_Frame_Num = -1;
    std::int64_t Frame_Num_Offset = -1;
    std::int64_t Expected_Order_Count = std::numeric_limits<std::int64_t>::max();
    std::int64_t Order_Offset = 0;
    std::int64_t First_Order_Count = std::numeric_limits<std::int64_t>::max(); // of the stream's first picture
    std::uint64_t First_Picture_PTS = No_Value;                                // its presentation time
    bool Gop_Check_Done = false; // the GOP of the current I picture was looked at
    vosk::Smpte_Timecode Earliest_Timecode;
    Access_Unit_Info Pending_Unit;
    Picture_Info Open_Picture;
    std::uint64_t Gop_Pictures = 0; // pictures since the last I picture (0: none yet)
    std::uint64_t B_Run = 0;
    std::map<std::uint32_t, std::uint64_t> Sps_Hashes, Pps_Hashes; // identifier -> hash of the last unit

    // ---- SEI messages (_Sei) ----
    void Parse_Sei();
    void Parse_Sei_Message(std::int64_t& seq_parameter_set_id);
    void Parse_Sei_Buffering_Period_Hrd(std::int64_t& seq_parameter_set_id);
    void Parse_Sei_Pic_Timing(std::int64_t seq_parameter_set_id);
    void Parse_Sei_Registered_User_Data();
    void Parse_Sei_Afd();
    void Parse_Sei_Cc_Data();
    void Parse_Sei_Bar_Data();
    void Parse_Sei_Recovery_Point();
    void Feed_Reordered_Captions(const Avc_Seq_Parameter_Set& sps);
    void Flush_Reordered_Captions();
    void Output_Reordered_Caption(std::int64_t slot);
    void Advance_Caption_Clock(const Avc_Temporal_Reference& entry);
    std::unique_ptr<Avc_Caption_Block> Pending_Caption;
    // The captions of a picture are decoded when it is shown: the display-order clock gives each the presentation
    // time and the frame number of its place in display order, from the first picture shown after a start or a
    // jump on, one picture's duration for each picture handed over.
    bool Caption_Clock_Set = false;
    std::uint64_t Caption_Clock = No_Value;
    std::uint64_t Caption_Frame_Number = No_Value;
    bool Caption_Field_Pending = false; // the first field of a frame was handed over
    // At the start in a carrier of presentation times, and after a jump, the clock starts again from a picture
    // whose presentation time is known, one slot's duration back for each slot between it and the first picture
    // shown, so that the captions keep the times and frame numbers counted from the stream's start: the first
    // picture placed that has the carrier's presentation time; in a carrier of decoding times only, the first IDR
    // picture, from its decoding time (every picture decoded before it is shown before it, as at the stream's
    // start: its decoding time is the time it is shown on the carrier's time line). Until then no caption is
    // decoded. A carrier without frame numbers has them counted from the stream's first picture. (Only the time
    // stamps of the first access unit after a start or a jump are surely the container's own in MPEG-TS: the next
    // units are read after the parser has moved its time on.)
    void Rebase_Caption_Clock(std::int64_t slot);
    bool Caption_Rebase_Due = false;
    bool Caption_Anchor_Placed = false;      // the picture the clock starts again from is in its slot
    bool Caption_Carrier_Presents = false;   // the carrier gave the stream's first picture a presentation time
    std::uint64_t Caption_Slot_Duration = 0; // of a slot of the last picture shown since the clock was set; 0: none
    bool Caption_Slot_Is_Field = false;
    std::uint64_t Caption_Origin_Time = No_Value;
    std::uint64_t Caption_Origin_Frame = No_Value;
    // The time the container gave when the access unit being read began (ITU-T H.264 7.4.1.2.3): its slices are
    // read after the parser has moved its time on for the picture before, and a carrier of one unit per packet
    // (MPEG-TS) has handed over the next packet's time stamps by then.
    std::uint64_t Access_Unit_Time = No_Value;
    std::uint64_t Access_Unit_Pts = No_Value; // the times when the access unit's first unit was read
    std::uint64_t Access_Unit_Dts = No_Value;
    bool Access_Unit_Timed = false;
    std::unique_ptr<File__Analyze> Caption_Parser;

    // ---- User data of SEI messages (_User_Data) ----
    void Parse_Sei_User_Data_Unregistered(std::uint64_t payload_size);
    void Parse_Sei_Mdpm(std::uint64_t bytes_left);
    void Trace_Mdpm_Consumer_Camera_1();
    void Trace_Mdpm_Consumer_Camera_2();
    void Parse_Sei_Encoder_Options(std::uint64_t text_size);
    void Parse_Sei_MainConcept_Text(std::uint64_t payload_size);

    // ---- Stream fields (_Fill) ----
    void Populate_Streams_From_Sps(const Avc_Seq_Parameter_Set& sps, std::uint64_t position_in_store);
    bool Fill_Pulldown_Frame_Rate(std::uint64_t time_scale, std::uint64_t ticks_per_frame);
    void Fill_Multiview_Profile(const Avc_Seq_Parameter_Set& sps);

    // ---- Demux (_Demux) ----
    bool Transcode_Length_Prefixed_Frame();
    void Hand_Frame_Over(bool random_access);
    bool Transcode_To_Annex_B = false;
    bool Demux_Slice_Seen = false;
    std::vector<std::uint8_t> Transcoded_Frame;

    std::vector<Nal_Type_Flag> Nal_Type_Flags;
    Avc_Duplicate Duplicate_Output;
    std::vector<std::uint8_t> Unescaped; // a unit without its emulation-prevention bytes
    // Where the emulation-prevention bytes are: in the unit while found, then in the copy (where each was left out).
    std::vector<std::uint64_t> Escape_Positions;
};

} // namespace orbicle
