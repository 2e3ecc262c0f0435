// File_Ac4: Dolby AC-4 (ETSI TS 103 190-1 and -2): ac4_syncframe streams found by their sync word (with the CRC-16
// of sync word 0xAC41), the table of contents of each frame with its presentations and substream groups, and the
// stream description built from the first I-frame.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbicle {

struct Ac4_Loudness_Info {
    std::uint8_t dialnorm_bits = 255;
    std::uint8_t loud_prac_type = 255;
    std::uint8_t dialgate_prac_type = 255;
    std::uint16_t max_truepk = 0xFFFF;
    std::uint8_t b_loudcorr_type = 0;
    std::uint16_t loudrelgat = 0xFFFF;
    std::uint16_t loudspchgat = 0xFFFF;
    std::uint8_t loudspchgat_dialgate_prac_type = 0;
    std::uint16_t lra = 0xFFFF;
    std::uint8_t lra_prac_type = 0;
    std::uint16_t max_loudmntry = 0xFFFF;
};

struct Ac4_Drc_Mode {
    std::uint8_t drc_repeat_id = 255; // 255: not a repeat
    std::uint8_t drc_default_profile_flag = 0;
    std::uint8_t drc_decoder_mode_id = 0;
    std::uint8_t Uses_Curve = 0;
    std::uint8_t Curve[13] = {};
    std::uint8_t drc_gains_config = 0;
};

struct Ac4_Drc_Info {
    std::vector<Ac4_Drc_Mode> Modes;
    std::uint8_t drc_eac3_profile = 255;
};

struct Ac4_Emdf_Info {
    std::uint32_t Kind = 0; // 3: the EMDF payloads travel in a substream of their own
    std::uint8_t Substream_Index = 0;
};

struct Ac4_Cdmx_Tool {
    std::uint8_t Tool = 0;
    std::uint8_t gain_code = 0;
};

struct Ac4_Cdmx_Config {
    std::uint8_t out_ch_config = 255;
    std::vector<Ac4_Cdmx_Tool> Tools;
};

struct Ac4_Presentation {
    std::vector<std::uint64_t> Group_Indices;
    std::vector<Ac4_Emdf_Info> Emdf_Infos;
    std::uint8_t presentation_version = 0;
    std::uint8_t mdcompat = 255;
    std::uint32_t presentation_id = 0xFFFFFFFFu;
    std::uint8_t b_pres_ndot = 0;
    std::uint8_t b_alternative = 0;
    std::uint8_t dolby_atmos_indicator = 0;
    std::uint8_t Substream_Index = 255;
    std::uint8_t presentation_config = 255;
    std::uint8_t N_Substream_Groups = 0;
    std::uint8_t b_multi_pid = 255;
    std::uint8_t Frame_Rate_Fraction = 0; // 0 none, 1 one half, 3 one quarter
    Ac4_Loudness_Info Loudness;
    Ac4_Drc_Info Drc;
    std::uint8_t loro_centre_mixgain = 255;
    std::uint8_t loro_surround_mixgain = 255;
    std::uint8_t ltrt_centre_mixgain = 255;
    std::uint8_t ltrt_surround_mixgain = 255;
    std::uint8_t lfe_mixgain = 255;
    std::uint8_t preferred_dmx_method = 255;
    std::vector<Ac4_Cdmx_Config> Cdmx_Configs;
    std::uint8_t Channel_Mode = 255;
    std::uint8_t Channel_Mode_Core = 255;
    std::uint8_t Immersive_Stereo = 255;
    std::uint8_t N_Audio_Substreams = 0;
    std::uint8_t b_4_back_channels_present = 0;
    std::uint8_t b_centre_present = 0;
    std::uint8_t Top_Channel_Pairs = 0;
    std::string Languages; // UTF-8, several joined with " / "
};

struct Ac4_Substream_Info {
    std::uint32_t Kind = 0; // 1 audio substream, 5 object audio metadata substream
    std::uint8_t Substream_Index = 255;
    std::uint8_t b_iframe = 0;
    std::uint8_t sus_ver = 0;
    std::uint8_t channel_mode = 255;
    std::uint8_t b_4_back_channels_present = 0;
    std::uint8_t b_centre_present = 0;
    std::uint8_t top_channels_present = 255;
    std::uint8_t Hsf_Substream_Index = 255;
    std::uint8_t b_ajoc = 0;
    std::uint8_t b_static_dmx = 0;
    std::uint8_t n_fullband_upmix_signals = 0;
    std::uint8_t n_fullband_dmx_signals = 0;
    std::uint8_t n_objects_code = 0;
    std::uint8_t b_dynamic_objects = 0;
    std::uint8_t b_lfe = 0;
    std::uint32_t Bed_Channel_Mask = 0xFFFFFFFFu;
    std::uint8_t Channel_Mode_Core = 255;
    std::uint8_t Immersive_Stereo = 255;
    std::uint8_t Top_Channel_Pairs = 0;
};

struct Ac4_Group {
    std::vector<Ac4_Substream_Info> Substreams;
    std::uint8_t content_classifier = 255;
    std::string Language;
    std::uint8_t b_channel_coded = 0;
    std::uint8_t b_hsf_ext = 0;
};

struct Ac4_Dmx_Info {
    std::uint8_t pre_dmixtyp_2ch = 255;
    std::uint8_t phase90_info_2ch = 0;
    std::uint8_t pre_dmixtyp_5ch = 255;
    std::uint8_t phase90_info_mc = 255;
    std::uint8_t b_surround_attenuation_known = 0;
    std::uint8_t b_lfe_attenuation_known = 0;
};

struct Ac4_Substream_State {
    Ac4_Loudness_Info Loudness;
    std::uint8_t dialog_max_gain = 255;
    Ac4_Drc_Info Drc;
    std::uint8_t b_de_data_present = 0;
    std::uint8_t de_method = 0;
    std::uint8_t de_max_gain = 255;
    std::uint8_t de_channel_config = 0;
    Ac4_Dmx_Info Dmx;
    std::vector<std::uint8_t> Collected; // a substream's data gathered over the frames of a frame-rate fraction
    std::uint8_t Collected_Frames = 0;
    std::uint8_t b_dialog = 0;
    std::uint8_t b_iframe = 1;
};

// A counted table of names: a code at or beyond the count, or without a text, is written in decimal.
struct Ac4_Name_Table {
    std::size_t Count;
    const char* const* Names;
};

// A counted table of gains in dB.
struct Ac4_Gain_Table {
    std::size_t Count;
    const float* Gains;
};

class File_Ac4 : public File__Analyze {
public:
    // I-frame intervals kept for the interval text: with more distinct ones there is no text anyway.
    static constexpr std::size_t IFrame_Interval_Limit = 3;
    // Nesting of presentations embedded in presentation_config_ext_info.
    static constexpr std::uint64_t Ext_Info_Depth_Limit = 4;

    File_Ac4();
    ~File_Ac4() override;

    // ---- Set by the creator before the first buffer ----
    std::uint64_t Frames_Before_Fill = 0; // 0: chosen from the parse speed at the first synchronisation
    bool Dsi_Mode = false;                // the next buffer is an AC4SpecificBox record (ac4_dsi)

    // ---- Overrides ----
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- State of the stream ----
    std::vector<Ac4_Presentation> Presentations;
    std::vector<Ac4_Presentation> Presentations_Saved;
    std::vector<Ac4_Presentation> Presentations_Dsi;
    std::vector<Ac4_Group> Groups;
    std::vector<Ac4_Group> Groups_Saved;
    std::vector<Ac4_Group> Groups_Dsi;
    std::map<std::uint8_t, Ac4_Substream_State> Substream_States;
    std::map<std::uint8_t, Ac4_Substream_State> Substream_States_Saved;
    std::uint64_t Ext_Info_Depth = 0;
    std::uint32_t Frame_Size = 0;
    std::uint32_t Payload_Base = 0;
    std::uint16_t Sync_Word = 0;
    std::uint8_t bitstream_version = 0;
    std::uint8_t frame_rate_index = 0;
    std::uint8_t fs_index = 0;
    std::uint8_t Frame_Rate_Factor = 1;
    std::uint8_t Max_Group_Index = 0;
    std::uint8_t N_Substreams = 0;
    // The frame counter at the last I-frame, and the distinct intervals between consecutive I-frames (at most
    // IFrame_Interval_Limit + 1, in increasing order), so that memory does not grow with the stream.
    std::uint64_t IFrame_Last = No_Value;
    std::vector<std::uint64_t> IFrame_Intervals;
    std::vector<std::uint64_t> Substream_Sizes;
    std::map<std::uint8_t, std::uint32_t> Substream_Kinds;
    bool Program_Id_Filled = false; // "UniqueID" was filled from a table of contents
    std::string Nok_Text;           // the last block whose length differed from the declared one
    bool De_Codes_Unread = false;   // dialogue-enhancement parameter codes were met and not walked

    // ---- Value texts ----
    static std::string Value_Name(const Ac4_Name_Table& table, std::uint64_t code);
    static std::string Gain_Table_Text(const Ac4_Gain_Table& table, std::uint64_t code, std::uint8_t decimals);
    static float Cdmx_Gain_Db(std::uint8_t gain_code);
    static std::uint8_t Object_Count(std::uint8_t n_objects_code, std::uint8_t b_lfe);
    static std::uint8_t Merge_Channel_Modes(std::uint8_t a, std::uint8_t b);

    // Channel positions (layout of Build_Ac4_Channel_Positions_Text) of a DSI channel mask.
    static std::uint32_t Dsi_Channel_Positions(std::uint32_t channel_mask);

    // ---- Bit-level readers (public for their tests) ----
    void Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name);
    void Skip_Variable_Bits(std::uint8_t n, const char* name);
    void Read_Unary_Count(std::uint8_t& out, const char* name);
    // table: entry count, then per entry its extra length and its code.
    void Read_Huffman_Index(const std::uint16_t* table, std::uint8_t& out, const char* name);
    void Skip_Escaped_Field(std::uint8_t n, std::uint8_t m, std::uint8_t escape, const char* name);
    void Read_Gain_Code(std::uint8_t n, std::uint8_t tool, const char* name);

    void Summarize_Presentations(std::vector<Ac4_Presentation>& presentations, const std::vector<Ac4_Group>& groups,
                                 bool from_dsi);

    // ---- Syntax after the table of contents (public for their tests) ----
    // Decoder-specific information (File_Ac4_Dsi.cpp).
    void ac4_dsi();
    void ac4_bitrate_dsi();
    void ac4_presentation_v1_dsi(Ac4_Presentation& p);
    void ac4_substream_group_dsi(Ac4_Presentation& p);
    void Skip_Emdf_Substream_Pairs();

    // Payload (File_Ac4_Substreams.cpp).
    void Parse_Substreams();
    void Cut_Substreams();
    void ac4_substream(std::uint8_t index);
    void ac4_presentation_substream(std::uint8_t index, std::size_t presentation);
    void metadata(Ac4_Substream_State& t, std::uint8_t index);
    void basic_metadata(Ac4_Loudness_Info& l, Ac4_Dmx_Info& d, std::uint8_t m, std::uint8_t v);
    void extended_metadata(Ac4_Substream_State& t, bool associated, std::uint8_t m, std::uint8_t v);
    void further_loudness_info(Ac4_Loudness_Info& l, std::uint8_t v, bool presentation_level);
    void loud_corr(std::uint8_t m, std::uint8_t c, bool objects);
    void drc_frame(Ac4_Drc_Info& d, bool iframe);
    void drc_config(Ac4_Drc_Info& d);
    void drc_compression_curve(std::uint8_t (&curve)[13]);
    void drc_data(Ac4_Drc_Info& d);
    void de_data(Ac4_Substream_State& t, bool iframe, bool simulcast);
    void custom_dmx_data(Ac4_Presentation& p, bool lfe);
    void cdmx_parameters(std::uint8_t config_class, std::uint8_t out);
    void tool_b4_to_b2();
    void tool_t4_to_t2();
    void tool_t2_to_f_s();
    void tool_t4_to_f_s();
    void tool_t4_to_f_s_b();
    void Top_Pair_Tools(const char* front_flag, const char* side_flag, std::uint8_t tool_front, bool with_back,
                        const char* front_gain, const char* side_gain, const char* back_gain);
    bool Skip_Guarded(const char* flag, std::uint8_t bits, const char* name);
    void Note_Problem(const char* what);
    vosk::WideString Nok_Wide() const;
    Ac4_Substream_Info* Find_Substream_Description(std::uint8_t index, std::size_t& group);

    // The presentation being parsed (Read_Gain_Code appends to its last custom downmix configuration).
    Ac4_Presentation* Current_Presentation = nullptr;

private:
    float Parse_Speed_Value() const;
    bool Check_Frame_At(std::uint64_t offset);
    void Note_IFrame();
    void Restore_Saved_State();

    // Syntax (File_Ac4_Toc.cpp).
    void raw_ac4_frame();
    bool raw_ac4_toc(); // true on an I-frame
    void ac4_presentation_info(Ac4_Presentation& p);
    void ac4_presentation_v1_info(Ac4_Presentation& p);
    void ac4_sgi_specifier(Ac4_Presentation& p);
    void presentation_config_ext_info(Ac4_Presentation& p);
    void frame_rate_multiply_info();
    void emdf_info(Ac4_Emdf_Info& e);
    void add_emdf_list(Ac4_Presentation& p);
    void substream_index_table();
    void ac4_substream_group_info(Ac4_Group& g, std::uint64_t group_number);
    void ac4_substream_info(Ac4_Presentation& p);
    void ac4_substream_info_chan(Ac4_Substream_Info& s, std::uint64_t group_number, bool b_substreams_present);
    void ac4_substream_info_obj(Ac4_Substream_Info& s, bool b_substreams_present);
    void ac4_substream_info_ajoc(Ac4_Substream_Info& s, bool b_substreams_present);
    void ac4_hsf_ext_substream_info(Ac4_Substream_Info& s, bool b_substreams_present);
    void bed_dyn_obj_assignment(Ac4_Substream_Info& s, std::uint64_t signals);
    void content_type(std::uint8_t& classifier, std::string& language);
    void Read_Presentation_Config(std::uint8_t& out);
    bool Read_Substream_Index(std::uint8_t& out, std::uint64_t offset);
    void Sf_Bitrate_Ndot(Ac4_Substream_Info& s, bool b_substreams_present, std::uint8_t coded_channel_mode);
    void Bed_Lfe_Rule(Ac4_Substream_Info& s);
    bool Open_If(const char* name);
    std::uint64_t Bits_Left() const { return Bit_Reader.Bits_Remaining; }

    // Fill (File_Ac4_Fill.cpp).
    std::string IFrame_Interval_Text() const;
    void Fill_Presentation(const Ac4_Presentation& p, std::size_t n);
    void Fill_Presentation_Metadata(const Ac4_Presentation& p, const std::string& name);
    void Fill_Groups();
    std::size_t Substream_Position(std::uint8_t index) const;
    static std::string Channel_Mode_Text(std::uint8_t channel_mode, std::uint8_t b_4_back_channels_present,
                                         std::uint8_t b_centre_present, std::uint8_t top_channel_pairs);
    void Fill_Substreams();
};

} // namespace orbicle
