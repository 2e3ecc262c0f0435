// HEVC parameter sets: the sequence parameter set (ITU-T H.265 7.3.2.2, with its range, multilayer, 3D and screen
// content extensions), the picture parameter set (7.3.2.3), profile_tier_level (7.3.3), scaling_list_data (7.3.4),
// st_ref_pic_set (7.3.7), the VUI (E.2.1) and the HRD parameters (E.2.2, E.2.3). Sets are stored by identifier.
#include "parsers/video/hevc/File_Hevc.h"

#include "parsers/shared/Colour_Names.h"
#include "parsers/video/hevc/Hevc_Profile_Names.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

// ITU-T H.265 Table E.1: sample aspect ratios of aspect_ratio_idc 1 to 16.
constexpr std::uint16_t Hevc_Sar_Table[16][2] = {{1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33}, {24, 11},
                                                 {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11}, {64, 33},
                                                 {160, 99}, {4, 3},   {3, 2},   {2, 1}};

// Indexed by the three bits of video_format; the eight entries cover each value they can take, so
// masking with 7 is enough to stay inside.
constexpr const char* Hevc_Video_Format_Names[8] = {"Component", "PAL", "NTSC",     "SECAM",
                                                    "MAC",       "",    "Reserved", "Reserved"};

// The identifier is the index, so storing id 3 in an empty store makes four slots with 0 to 2
// null; users have to test the slot as well as the size. A replaced record is destroyed at once,
// and pointers to it become invalid, while growing the store moves only the owners and leaves the
// records where they are. With keep_existing the first record stays and the new one is dropped.
template <typename Record>
void Hevc_Store(std::vector<std::unique_ptr<Record>>& store, std::size_t id, std::unique_ptr<Record> record,
                bool keep_existing) {
    if (store.size() <= id) store.resize(id + 1);
    if (keep_existing && store[id]) return;
    store[id] = std::move(record);
}

} // namespace

// Looks at the flag before consuming it, so that a set flag can be shown inside the element it
// opens and a clear one stays a plain line. The bit is consumed in both cases. A true result
// leaves an element open, and the caller must close it with Pop_Element after the last field of
// the group; a false result leaves nothing to close.
bool File_Hevc::Open_Flag_Group(const char* name) {
    bool flag = false;
    Peek_Bit_Flag(flag);
    if (!flag) {
        Skip_Bit_Flag(name);
        return false;
    }
    Push_Element_Named(name);
    Skip_Bit_Flag(name);
    return true;
}

// rbsp_trailing_bits(): the stop bit and the zeros after it, with the error accounting of the parser.
void File_Hevc::Parse_Rbsp_Trailing_Bits() {
    const std::uint64_t n = Bit_Reader.Bits_Remaining;
    // At least the stop bit is required, so running out of bits exactly at the end of the fields
    // is already an error.
    if (n == 0) {
        Count_Error();
        return;
    }
    if (n <= 8) {
        std::uint8_t value = 0;
        Peek_Bits_UInt8(static_cast<std::uint8_t>(n), value);
        // The stop bit has to be the highest of the n bits left, with zeros below it. For n = 3
        // that is binary 100, so 1 << 2 = 4; any other value means that the fields before were
        // misread or that data follows.
        if (value == (1u << (n - 1))) {
            Skip_MarkBit_1();
            for (std::uint64_t k = 1; k < n; ++k)
                Skip_MarkBit_0();
            Count_Check();
            return;
        }
    }
    Skip_Bits(n, "Unknown");
    // The error weight grows with the amount of data not understood: up to 8 bits count as one
    // error, 200 bits as 200 / 80 + 1 = 3. Both counters rise together, so the failures also count
    // as checks made.
    const std::uint64_t errors = n <= 8 ? 1 : n / 80 + 1;
    Error_Count += errors;
    Checked_Count += errors;
}

// In transcoding demux each set keeps its unit (header included, as it is in the stream) behind a start code, for the
// key frames' headers.
void File_Hevc::Keep_Raw_Parameter_Set(std::vector<std::uint8_t>& raw) const {
    // Leaves the buffer as it is when there is no transcoding or no raw unit to copy. The start
    // code replaces any earlier content, so calling this again for the same record does not pile
    // up units.
    if (!Transcode_To_Annex_B || !Unit_Raw_Data || Unit_Raw_Size == 0) return;
    raw.assign({0x00, 0x00, 0x01});
    raw.insert(raw.end(), Unit_Raw_Data, Unit_Raw_Data + Unit_Raw_Size);
}

void File_Hevc::Grow_Temporal_Span(const Hevc_Seq_Parameter_Set& sps) {
    const std::uint64_t span = sps.Max_Pic_Order_Cnt_Lsb();
    // The span grows and does not shrink: a later set with a smaller picture order count range
    // must not cut off entries in use under an earlier one. The resize keeps the existing entries
    // at their indices.
    if (Temporal_Span >= span) return;
    Temporal_Span = span;
    Temporal_References.resize(4 * span);
}

// ---------------------------------------------------------------------------------------------------------------
// profile_tier_level()

void File_Hevc::Parse_Profile_Tier_Level(Hevc_Profile_Tier_Level& record, bool profile_present,
                                         std::uint8_t max_sub_layers_minus1) {
    Push_Element_Named("profile_tier_level");
    // This block is 88 bits: 8 for space, tier and idc, 32 for compatibility, 48 for the
    // constraint flags, the reserved bits and the last flag. Each field has to be consumed even if
    // unused, since the level after it has no marker of its own. Without the profile part the
    // record keeps its defaults, and the level is read all the same.
    if (profile_present) {
        Read_Bits_UInt8(2, record.general_profile_space, "general_profile_space");
        Read_Flag_UInt8(record.general_tier_flag, "general_tier_flag");
        Read_Bits_UInt8(5, record.general_profile_idc, "general_profile_idc");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Hevc_Profile_Name(record.general_profile_idc));
        Push_Element_Named("general_profile_compatibility_flags");
        Skip_Bits_UInt32(32, "general_profile_compatibility_flag");
        Pop_Element();
        Push_Element_Named("general_profile_compatibility_flags");
        Read_Flag_UInt8(record.general_progressive_source_flag, "general_progressive_source_flag");
        Read_Flag_UInt8(record.general_interlaced_source_flag, "general_interlaced_source_flag");
        Skip_Bit_Flag("general_non_packed_constraint_flag");
        Read_Flag_UInt8(record.general_frame_only_constraint_flag, "general_frame_only_constraint_flag");
        Read_Flag_UInt8(record.general_max_12bit_constraint_flag, "general_max_12bit_constraint_flag");
        Read_Flag_UInt8(record.general_max_10bit_constraint_flag, "general_max_10bit_constraint_flag");
        Read_Flag_UInt8(record.general_max_8bit_constraint_flag, "general_max_8bit_constraint_flag");
        Read_Flag_UInt8(record.general_max_422chroma_constraint_flag, "general_max_422chroma_constraint_flag");
        Read_Flag_UInt8(record.general_max_420chroma_constraint_flag, "general_max_420chroma_constraint_flag");
        Read_Flag_UInt8(record.general_max_monochrome_constraint_flag, "general_max_monochrome_constraint_flag");
        Read_Flag_UInt8(record.general_intra_constraint_flag, "general_intra_constraint_flag");
        Read_Flag_UInt8(record.general_one_picture_only_constraint_flag, "general_one_picture_only_constraint_flag");
        Read_Flag_UInt8(record.general_lower_bit_rate_constraint_flag, "general_lower_bit_rate_constraint_flag");
        Read_Flag_UInt8(record.general_max_14bit_constraint_flag, "general_max_14bit_constraint_flag");
        // 33 bits complete the 43 that begin with the 12-bit flag: the ten flags from there to the
        // 14-bit one, then these.
        Skip_Bits_UInt64(33, "general_reserved");
        Skip_Bit_Flag("general_inbld_flag");
        Pop_Element();
    }
    Read_Bits_UInt8(8, record.general_level_idc, "general_level_idc");

    // All presence flags come first in the stream and the data of the sub-layers after them, so
    // the flags are kept for the second loop. The bound of 8 in both loops protects these arrays
    // whatever count the caller passes.
    std::array<bool, 8> profile_flags{}, level_flags{};
    for (std::uint8_t i = 0; i < max_sub_layers_minus1 && i < 8; ++i) {
        Push_Element_Named("SubLayer");
        bool flag = false;
        Read_Bit_Flag(flag, "sub_layer_profile_present_flag");
        profile_flags[i] = flag;
        Read_Bit_Flag(flag, "sub_layer_level_present_flag");
        level_flags[i] = flag;
        Pop_Element();
    }
    // With any sub-layer present, the flags are padded to eight pairs, so this part takes 16 bits
    // in total. For max_sub_layers_minus1 = 2, two pairs are read above and six are skipped here;
    // for 0 there is neither flag nor padding.
    if (max_sub_layers_minus1 > 0)
        for (std::uint8_t i = max_sub_layers_minus1; i < 8; ++i)
            Skip_Bits_UInt8(2, "reserved_zero_2bits");
    for (std::uint8_t i = 0; i < max_sub_layers_minus1 && i < 8; ++i) {
        Push_Element_Named("SubLayer");
        // Again 88 bits, as for the general part: 2 + 1 + 5 + 32 + 4 + 44. The profile and the
        // level of a sub-layer are present independently of each other, so either may be skipped
        // alone.
        if (profile_flags[i]) {
            Skip_Bits_UInt8(2, "sub_layer_profile_space");
            Skip_Bit_Flag("sub_layer_tier_flag");
            std::uint8_t idc = 0;
            Read_Bits_UInt8(5, idc, "sub_layer_profile_idc");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Hevc_Profile_Name(idc));
            Skip_Bits_UInt32(32, "sub_layer_profile_compatibility_flags");
            Skip_Bit_Flag("sub_layer_progressive_source_flag");
            Skip_Bit_Flag("sub_layer_interlaced_source_flag");
            Skip_Bit_Flag("sub_layer_non_packed_constraint_flag");
            Skip_Bit_Flag("sub_layer_frame_only_constraint_flag");
            Skip_Bits_UInt64(44, "sub_layer_reserved_zero_44bits");
        }
        if (level_flags[i]) Skip_Bits_UInt8(8, "sub_layer_level_idc");
        Pop_Element();
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence parameter set

void File_Hevc::Parse_Seq_Parameter_Set() {
    // The record is built on the side and enters the store at the very end, so a set that breaks
    // off half way does not damage an earlier one with the same identifier. Each early return has
    // to call End_BitReading first, because bit reading is open from here on.
    auto record = std::make_unique<Hevc_Seq_Parameter_Set>();
    record->nuh_layer_id = Nuh_Layer_Id;
    Begin_BitReading();
    Read_Bits_UInt8(4, record->sps_video_parameter_set_id, "sps_video_parameter_set_id");
    const std::uint8_t vps_id = record->sps_video_parameter_set_id;
    if (!Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // A sequence set is accepted only after the video parameter set it names, from which the
    // sub-layer count may be needed below. If that one has not arrived, the whole unit is skipped
    // and counted as an error.
    if (vps_id >= Video_Parameter_Sets.size() || !Video_Parameter_Sets[vps_id]) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data (video_parameter_set is missing)");
        End_BitReading();
        Count_Error();
        return;
    }
    std::uint8_t max_sub_layers_minus1 = 0;
    bool multi_layer_ext = false;
    if (Nuh_Layer_Id > 0) {
        Read_Bits_UInt8(3, max_sub_layers_minus1, "sps_ext_or_max_sub_layers_minus1");
        // In the layers above the base, 7 is not a count but says that the set is in its short
        // multilayer form. The real count then comes from the video parameter set, and profile,
        // picture format and ordering information are absent from the bits.
        if (max_sub_layers_minus1 == 7) {
            multi_layer_ext = true;
            max_sub_layers_minus1 = Video_Parameter_Sets[vps_id]->vps_max_sub_layers_minus1;
        }
    } else {
        Read_Bits_UInt8(3, max_sub_layers_minus1, "sps_max_sub_layers_minus1");
    }
    if (!multi_layer_ext) {
        Skip_Bit_Flag("sps_temporal_id_nesting_flag");
        Parse_Profile_Tier_Level(record->Profile_Tier_Level, true, max_sub_layers_minus1);
    } else {
        Hevc_Profile_Tier_Level& ptl = record->Profile_Tier_Level;
        // 255 marks values the short form does not carry. The profile space being other than 0 is
        // enough to make Fill_Profile_Text produce no text from this record.
        ptl.general_profile_space = ptl.general_profile_idc = ptl.general_level_idc = 255;
        ptl.general_tier_flag = 1;
    }
    std::uint32_t id = 0;
    Read_ExpGolomb_Unsigned(id, "sps_seq_parameter_set_id");
    if (!Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // The identifier becomes an index into the store, which grows to fit it, so this limit also
    // bounds the memory a damaged value can claim.
    if (id >= Sps_Store_Capacity) {
        Report_Parse_Error("sps_seq_parameter_set_id");
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        End_BitReading();
        return;
    }

    // This exit comes after the identifier is known, because the identifier is all that is needed:
    // Parse_Pic_Parameter_Set looks for a set under that number and refuses a picture set without
    // it.
    if (Config_Record_Flv) {
        // Only registered: what the record says of the stream comes from its other fields.
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        End_BitReading();
        // A fresh record is stored instead of the one begun above, so no partly read value
        // survives in it. The temporal span and the raw copy are left alone.
        auto placeholder = std::make_unique<Hevc_Seq_Parameter_Set>();
        Hevc_Profile_Tier_Level& ptl = placeholder->Profile_Tier_Level;
        ptl = Hevc_Profile_Tier_Level{255, 255, 255, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        placeholder->nuh_layer_id = Nuh_Layer_Id;
        Hevc_Store(Seq_Parameter_Sets, id, std::move(placeholder), Config_Record_Layered);
        // 34 is the unit type of the picture parameter set. Its payload is parsed from here on,
        // because it cannot be understood before a sequence set exists.
        Nal_Type_Flags[34].Parse_Payload = true;
        return;
    }

    if (!multi_layer_ext) {
        std::uint32_t chroma_format_idc = 0;
        Read_ExpGolomb_Unsigned(chroma_format_idc, "chroma_format_idc");
        if (Trace_Active && chroma_format_idc < 4)
            Trace_FieldInfo_Add_Text(Get_Hevc_Chroma_Format_Name(static_cast<std::uint8_t>(chroma_format_idc)));
        // The limit is tested only on a usable element, since after a failed read the number means
        // nothing and the failure has been noted already. The value also serves as an index and as
        // the choice of syntax: 3 is followed by one more flag, so going on with an invalid one
        // would shift all later fields.
        if (Is_Element_Usable() && chroma_format_idc > 3) {
            Mark_Data_Untrusted("chroma_format_idc not valid");
            End_BitReading();
            Count_Error();
            return;
        }
        record->chroma_format_idc = static_cast<std::uint8_t>(chroma_format_idc);
        if (chroma_format_idc == 3) Read_Flag_UInt8(record->separate_colour_plane_flag, "separate_colour_plane_flag");
        Read_ExpGolomb_Unsigned(record->pic_width_in_luma_samples, "pic_width_in_luma_samples");
        Read_ExpGolomb_Unsigned(record->pic_height_in_luma_samples, "pic_height_in_luma_samples");
        if (Open_Flag_Group("conformance_window_flag")) {
            Read_ExpGolomb_Unsigned(record->conf_win_left_offset, "conf_win_left_offset");
            Read_ExpGolomb_Unsigned(record->conf_win_right_offset, "conf_win_right_offset");
            Read_ExpGolomb_Unsigned(record->conf_win_top_offset, "conf_win_top_offset");
            Read_ExpGolomb_Unsigned(record->conf_win_bottom_offset, "conf_win_bottom_offset");
            Pop_Element();
        }
        std::uint32_t luma = 0, chroma = 0;
        Read_ExpGolomb_Unsigned(luma, "bit_depth_luma_minus8");
        if (Is_Element_Usable() && luma > 6) {
            Mark_Data_Untrusted("bit_depth_luma_minus8 not valid");
            End_BitReading();
            Count_Error();
            return;
        }
        Read_ExpGolomb_Unsigned(chroma, "bit_depth_chroma_minus8");
        if (Is_Element_Usable() && chroma > 6) {
            Mark_Data_Untrusted("bit_depth_chroma_minus8 not valid");
            End_BitReading();
            Count_Error();
            return;
        }
        record->bit_depth_luma_minus8 = static_cast<std::uint8_t>(luma);
        record->bit_depth_chroma_minus8 = static_cast<std::uint8_t>(chroma);
    } else {
        if (Open_Flag_Group("update_rep_format_flag")) {
            Skip_Bits_UInt8(8, "sps_rep_format_idx");
            Pop_Element();
        }
        // Placeholders again, as the format comes from the video parameter set. Code that uses
        // sizes or depths must keep away from such records; Populate_Streams_From_Sps does so
        // through the layer identifier.
        record->chroma_format_idc = 255;
        record->pic_width_in_luma_samples = record->pic_height_in_luma_samples = 0xFFFFFFFF;
        record->bit_depth_luma_minus8 = record->bit_depth_chroma_minus8 = 255;
    }

    std::uint32_t log2_max_lsb_minus4 = 0;
    Read_ExpGolomb_Unsigned(log2_max_lsb_minus4, "log2_max_pic_order_cnt_lsb_minus4");
    // 12 gives the largest range the standard allows, 12 + 4 = 16 bits. The limit bounds both the
    // buffer sized by Grow_Temporal_Span and the width of the long-term entries read further down.
    if (Is_Element_Usable() && log2_max_lsb_minus4 > 12) {
        Mark_Data_Untrusted("log2_max_pic_order_cnt_lsb_minus4 not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    record->log2_max_pic_order_cnt_lsb_minus4 = static_cast<std::uint8_t>(log2_max_lsb_minus4);

    if (!multi_layer_ext) {
        bool ordering_info = false;
        Read_Bit_Flag(ordering_info, "sps_sub_layer_ordering_info_present_flag");
        // Without the flag, one entry stands for all sub-layers and belongs to the highest one, so
        // the loop starts at its end. For max_sub_layers_minus1 = 2 there are three passes with
        // the flag and one without.
        for (std::uint8_t i = ordering_info ? 0 : max_sub_layers_minus1; i <= max_sub_layers_minus1; ++i) {
            Push_Element_Named("SubLayer");
            Skip_ExpGolomb_Unsigned("sps_max_dec_pic_buffering_minus1");
            std::uint32_t reorder = 0;
            Read_ExpGolomb_Unsigned(reorder, "sps_max_num_reorder_pics");
            // Each pass overwrites the value, so that of the highest sub-layer remains, which
            // holds for the full stream. Clamping to 255 before the cast keeps 256 from turning
            // into 0.
            record->sps_max_num_reorder_pics = static_cast<std::uint8_t>(std::min<std::uint32_t>(reorder, 255));
            Skip_ExpGolomb_Unsigned("sps_max_latency_increase_plus1");
            Pop_Element();
        }
    }

    Skip_ExpGolomb_Unsigned("log2_min_luma_coding_block_size_minus3");
    Skip_ExpGolomb_Unsigned("log2_diff_max_min_luma_coding_block_size");
    Skip_ExpGolomb_Unsigned("log2_min_transform_block_size_minus2");
    Skip_ExpGolomb_Unsigned("log2_diff_max_min_transform_block_size");
    Skip_ExpGolomb_Unsigned("max_transform_hierarchy_depth_inter");
    Skip_ExpGolomb_Unsigned("max_transform_hierarchy_depth_intra");
    if (Open_Flag_Group("scaling_list_enabled_flag")) {
        bool infer = false;
        // The flag that borrows the lists from another layer exists only in the multilayer form.
        // If it is set, no list data follows and the presence flag is not in the stream either,
        // hence the else.
        if (multi_layer_ext) Read_Bit_Flag(infer, "sps_infer_scaling_list_flag");
        if (infer) {
            Skip_Bits_UInt8(6, "sps_scaling_list_ref_layer_id");
        } else if (Open_Flag_Group("sps_scaling_list_data_present_flag")) {
            Skip_Scaling_List_Data();
            Pop_Element();
        }
        Pop_Element();
    }
    Skip_Bit_Flag("amp_enabled_flag");
    Skip_Bit_Flag("sample_adaptive_offset_enabled_flag");
    if (Open_Flag_Group("pcm_enabled_flag")) {
        Push_Element_Named("pcm");
        Skip_Bits_UInt8(4, "pcm_sample_bit_depth_luma_minus1");
        Skip_Bits_UInt8(4, "pcm_sample_bit_depth_chroma_minus1");
        Skip_ExpGolomb_Unsigned("log2_min_pcm_luma_coding_block_size_minus3");
        Skip_ExpGolomb_Unsigned("log2_diff_max_min_pcm_luma_coding_block_size");
        Skip_Bit_Flag("pcm_loop_filter_disabled_flag");
        Pop_Element();
        // Two closings, for two elements are open: the one of the flag and the inner "pcm".
        Pop_Element();
    }

    std::uint32_t num_short_term_ref_pic_sets = 0;
    Read_ExpGolomb_Unsigned(num_short_term_ref_pic_sets, "num_short_term_ref_pic_sets");
    // 64 is the limit of the standard, and Parse_Short_Term_Ref_Pic_Sets relies on it: its array
    // has 65 places and is indexed by the number of the set.
    if (Is_Element_Usable() && num_short_term_ref_pic_sets > 64) {
        Mark_Data_Untrusted("num_short_term_ref_pic_sets not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    // A false result means that the position in the bits is lost, so the VUI after it cannot be
    // found and the set is given up.
    if (!Parse_Short_Term_Ref_Pic_Sets(num_short_term_ref_pic_sets)) {
        End_BitReading();
        return;
    }

    if (Open_Flag_Group("long_term_ref_pics_present_flag")) {
        Push_Element_Named("long_term_ref_pics");
        std::uint32_t count32 = 0;
        Read_ExpGolomb_Unsigned(count32, "num_long_term_ref_pics_sps");
        std::uint64_t count = count32;
        // An entry takes log2_max_lsb_minus4 + 4 bits for the value and one for the flag. With
        // log2_max_lsb_minus4 = 4 that is 9 bits, so 90 remaining bits have room for ten entries
        // at most; the count is held against this before the loop runs.
        Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, log2_max_lsb_minus4 + 5u,
                               "num_long_term_ref_pics_sps");
        for (std::uint64_t k = 0; k < count && Is_Element_Usable(); ++k) {
            Skip_Bits_UInt32(static_cast<std::uint8_t>(log2_max_lsb_minus4 + 4), "lt_ref_pic_poc_lsb_sps");
            Skip_Bit_Flag("used_by_curr_pic_lt_sps_flag");
        }
        Pop_Element();
        Pop_Element();
    }
    Skip_Bit_Flag("sps_temporal_mvp_enabled_flag");
    Skip_Bit_Flag("strong_intra_smoothing_enabled_flag");
    if (Open_Flag_Group("vui_parameters_present_flag")) {
        // The sub-layer count is passed on because the HRD parameters inside the VUI repeat their
        // fields for each sub-layer.
        record->Vui = Parse_Vui_Parameters(max_sub_layers_minus1);
        Pop_Element();
    }

    if (Open_Flag_Group("sps_extension_flag")) {
        bool range = false, multilayer = false, three_d = false, scc = false;
        std::uint8_t four_bits = 0;
        // The flags for all extensions come first and their contents follow in the same order, so
        // they are all read before the first extension is entered.
        Read_Bit_Flag(range, "sps_range_extension_flag");
        Read_Bit_Flag(multilayer, "sps_multilayer_extension_flag");
        Read_Bit_Flag(three_d, "sps_3d_extension_flag");
        Read_Bit_Flag(scc, "sps_scc_extension_flag");
        Read_Bits_UInt8(4, four_bits, "sps_extension_4bits");
        if (range) {
            Push_Element_Named("sps_range_extension");
            for (const char* name :
                 {"transform_skip_rotation_enabled_flag", "transform_skip_context_enabled_flag",
                  "implicit_rdpcm_enabled_flag", "explicit_rdpcm_enabled_flag", "extended_precision_processing_flag",
                  "intra_smoothing_disabled_flag", "high_precision_offsets_enabled_flag",
                  "persistent_rice_adaptation_enabled_flag", "cabac_bypass_alignment_enabled_flag"})
                Skip_Bit_Flag(name);
            Pop_Element();
        }
        if (multilayer) {
            Push_Element_Named("sps_multilayer_extension");
            Skip_Bit_Flag("inter_view_mv_vert_constraint_flag");
            Pop_Element();
        }
        if (three_d) {
            Push_Element_Named("sps_3d_extension");
            for (int d = 0; d <= 1; ++d) {
                Skip_Bit_Flag("iv_di_mc_enabled_flag[");
                Skip_Bit_Flag("iv_mv_scal_enabled_flag[");
                // The first pass is for texture layers and the second for depth layers. They share
                // just the two flags above; after these the syntax differs.
                if (d == 0) {
                    Skip_ExpGolomb_Unsigned("log2_ivmc_sub_pb_size_minus3[");
                    Skip_Bit_Flag("iv_res_pred_enabled_flag[");
                    Skip_Bit_Flag("depth_ref_enabled_flag[");
                    Skip_Bit_Flag("vsp_mc_enabled_flag[");
                    Skip_Bit_Flag("dbbp_enabled_flag[");
                } else {
                    Skip_Bit_Flag("tex_mc_enabled_flag[");
                    Skip_ExpGolomb_Unsigned("log2_texmc_sub_pb_size_minus3[");
                    Skip_Bit_Flag("intra_contour_enabled_flag[");
                    Skip_Bit_Flag("intra_dc_only_wedge_enabled_flag[");
                    Skip_Bit_Flag("cqt_cu_part_pred_enabled_flag[");
                    Skip_Bit_Flag("inter_dc_only_enabled_flag[");
                    Skip_Bit_Flag("skip_intra_enabled_flag[");
                }
            }
            Pop_Element();
        }
        if (scc) {
            Push_Element_Named("sps_scc_extension");
            Skip_Bit_Flag("sps_curr_pic_ref_enabled_flag");
            if (Open_Flag_Group("palette_mode_enabled_flag")) {
                Skip_ExpGolomb_Unsigned("palette_max_size");
                Skip_ExpGolomb_Unsigned("delta_palette_max_predictor_size");
                if (Open_Flag_Group("sps_palette_predictor_initializers_present_flag")) {
                    std::uint32_t count32 = 0;
                    Read_ExpGolomb_Unsigned(count32, "sps_num_palette_predictor_initializers_minus1");
                    // Monochrome has one list of initializers and the other formats three. Each
                    // initializer takes at least 8 bits per component, so 8 or 24 bits per unit of
                    // the count is a lower bound, and the clamp does not cut a valid list.
                    const bool mono = record->chroma_format_idc == 0;
                    std::uint64_t count = std::uint64_t(count32) + 1;
                    Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, mono ? 8 : 24,
                                           "sps_num_palette_predictor_initializers_minus1");
                    const int components = mono ? 1 : 3;
                    for (int comp = 0; comp < components; ++comp) {
                        // The components come one after the other, each complete, and the width
                        // changes between them: with 10-bit luma and 8-bit chroma the first list
                        // uses 10 bits per entry and the other two 8.
                        const std::uint8_t bits = static_cast<std::uint8_t>(
                            (comp == 0 ? record->bit_depth_luma_minus8 : record->bit_depth_chroma_minus8) + 8);
                        for (std::uint64_t k = 0; k < count && Is_Element_Usable(); ++k)
                            Skip_Bits_UInt16(std::min<std::uint8_t>(bits, 16), "sps_palette_predictor_initializer");
                    }
                    Pop_Element();
                }
                Pop_Element();
            }
            Skip_Bits_UInt8(2, "motion_vector_resolution_control_idc");
            Skip_Bit_Flag("intra_boundary_filtering_disabled_flag");
            Pop_Element();
        }
        Pop_Element();
        if (four_bits != 0) {
            Skip_Bits(Bit_Reader.Bits_Remaining, "(Not parsed)");
            Count_Error();
        }
    }
    Parse_Rbsp_Trailing_Bits();
    End_BitReading();
    // Bytes left after the trailing bits show that the fields were not where this parser took them
    // to be. The element is marked before the test below, so such a set is not stored.
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    // The raw copy and the span are taken care of before the store, because the record is moved
    // away there and the pointer is null afterwards.
    Keep_Raw_Parameter_Set(record->Raw);
    Grow_Temporal_Span(*record);
    Hevc_Store(Seq_Parameter_Sets, id, std::move(record), Config_Record_Layered);
    Nal_Type_Flags[34].Parse_Payload = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Picture parameter set

void File_Hevc::Parse_Pic_Parameter_Set() {
    // Runs after a sequence set has switched on this unit type. As there, the record is stored at
    // the end and each early return closes the bit reading first.
    auto record = std::make_unique<Hevc_Pic_Parameter_Set>();
    std::uint32_t id = 0, sps_id = 0;
    Begin_BitReading();
    Read_ExpGolomb_Unsigned(id, "pps_pic_parameter_set_id");
    // Both identifiers are checked against the capacity before they are used as an index or
    // narrowed to a byte.
    if (Is_Element_Usable() && id >= Pps_Store_Capacity) {
        Mark_Data_Untrusted("pic_parameter_set_id not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    Read_ExpGolomb_Unsigned(sps_id, "pps_seq_parameter_set_id");
    if (Is_Element_Usable() && sps_id >= Sps_Store_Capacity) {
        Mark_Data_Untrusted("seq_parameter_set_id not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    if (!Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // The capacity check above does not say that the set exists: the store may be shorter, or have
    // a null slot for a number skipped so far. Later users can thus rely on a stored picture set
    // having had its sequence set at this moment.
    if (sps_id >= Seq_Parameter_Sets.size() || !Seq_Parameter_Sets[sps_id]) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data (seq_parameter_set is missing)");
        End_BitReading();
        Count_Error();
        return;
    }
    record->pps_seq_parameter_set_id = static_cast<std::uint8_t>(sps_id);

    if (Config_Record_Flv) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        End_BitReading();
    } else {
        // This flag and the next two fields are kept because they decide which fields a slice
        // header contains; the header cannot be read in step without them.
        Read_Flag_UInt8(record->dependent_slice_segments_enabled_flag, "dependent_slice_segments_enabled_flag");
        Read_Flag_UInt8(record->output_flag_present_flag, "output_flag_present_flag");
        Read_Bits_UInt8(3, record->num_extra_slice_header_bits, "num_extra_slice_header_bits");
        Skip_Bit_Flag("sign_data_hiding_flag");
        Skip_Bit_Flag("cabac_init_present_flag");
        std::uint32_t l0 = 0, l1 = 0;
        Read_ExpGolomb_Unsigned(l0, "num_ref_idx_l0_default_active_minus1");
        Read_ExpGolomb_Unsigned(l1, "num_ref_idx_l1_default_active_minus1");
        // Clamped rather than just cast: 300 would wrap to 44 and look like a valid count, whereas
        // 255 stays recognisably too large.
        record->num_ref_idx_l0_default_active_minus1 = static_cast<std::uint8_t>(std::min<std::uint32_t>(l0, 255));
        record->num_ref_idx_l1_default_active_minus1 = static_cast<std::uint8_t>(std::min<std::uint32_t>(l1, 255));
        Skip_ExpGolomb_Signed("init_qp_minus26");
        Skip_Bit_Flag("constrained_intra_pred_flag");
        Skip_Bit_Flag("transform_skip_enabled_flag");
        if (Open_Flag_Group("cu_qp_delta_enabled_flag")) {
            Skip_ExpGolomb_Unsigned("diff_cu_qp_delta_depth");
            Pop_Element();
        }
        Skip_ExpGolomb_Signed("pps_cb_qp_offset");
        Skip_ExpGolomb_Signed("pps_cr_qp_offset");
        Skip_Bit_Flag("pps_slice_chroma_qp_offsets_present_flag");
        Skip_Bit_Flag("weighted_pred_flag");
        Skip_Bit_Flag("weighted_bipred_flag");
        Skip_Bit_Flag("transquant_bypass_enable_flag");
        bool tiles = false;
        Read_Bit_Flag(tiles, "tiles_enabled_flag");
        Skip_Bit_Flag("entropy_coding_sync_enabled_flag");
        if (tiles) {
            Push_Element_Named("tiles");
            std::uint32_t columns32 = 0, rows32 = 0;
            bool uniform = false;
            Read_ExpGolomb_Unsigned(columns32, "num_tile_columns_minus1");
            Read_ExpGolomb_Unsigned(rows32, "num_tile_rows_minus1");
            Read_Bit_Flag(uniform, "uniform_spacing_flag");
            // Widths and heights are listed only for uneven tiles. The last column and row are not
            // sent, as they take what is left, so the loops run for the minus1 values as read. The
            // shortest Exp-Golomb code is one bit, which gives the clamp its unit of 1.
            if (!uniform) {
                std::uint64_t columns = columns32, rows = rows32;
                Clamp_Count_To_Element(columns, Bit_Reader.Bits_Remaining, 1, "num_tile_columns_minus1");
                for (std::uint64_t k = 0; k < columns && Is_Element_Usable(); ++k)
                    Skip_ExpGolomb_Unsigned("column_width_minus1");
                Clamp_Count_To_Element(rows, Bit_Reader.Bits_Remaining, 1, "num_tile_rows_minus1");
                for (std::uint64_t k = 0; k < rows && Is_Element_Usable(); ++k)
                    Skip_ExpGolomb_Unsigned("row_height_minus1");
            }
            Skip_Bit_Flag("loop_filter_across_tiles_enabled_flag");
            Pop_Element();
        }
        Skip_Bit_Flag("pps_loop_filter_across_slices_enabled_flag");
        if (Open_Flag_Group("deblocking_filter_control_present_flag")) {
            Skip_Bit_Flag("deblocking_filter_override_enabled_flag");
            bool disable = false;
            Read_Bit_Flag(disable, "pps_disable_deblocking_filter_flag");
            if (!disable) {
                Skip_ExpGolomb_Signed("pps_beta_offset_div2");
                Skip_ExpGolomb_Signed("pps_tc_offset_div2");
            }
            Pop_Element();
        }
        if (Open_Flag_Group("pps_scaling_list_data_present_flag ")) {
            Skip_Scaling_List_Data();
            Pop_Element();
        }
        Skip_Bit_Flag("lists_modification_present_flag");
        Skip_ExpGolomb_Unsigned("log2_parallel_merge_level_minus2");
        Skip_Bit_Flag("slice_segment_header_extension_present_flag");
        if (Open_Flag_Group("pps_extension_flag")) {
            // The extension data is taken to the end of the unit, stop bit included, so the
            // trailing bits are parsed only in the other branch. The set is still stored, since
            // the fields that are kept all come before this point.
            Skip_Bits(Bit_Reader.Bits_Remaining, "pps_extension_data");
            Count_Error();
            Pop_Element();
        } else {
            Parse_Rbsp_Trailing_Bits();
        }
        End_BitReading();
        if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
        if (!Is_Element_Usable()) return;
    }

    // Also reached for an FLV record, whose picture set holds just the identifier of its sequence
    // set and the defaults.
    Keep_Raw_Parameter_Set(record->Raw);
    Hevc_Store(Pic_Parameter_Sets, id, std::move(record), Config_Record_Layered);
    // With a picture set in the store the slices can be read, so their unit types are switched on:
    // 0 to 9 for ordinary pictures and 16 to 21 for random access pictures. The gap from 10 to 15
    // is reserved in the standard.
    for (std::uint8_t type = 0; type <= 21; ++type)
        if (type <= 9 || type >= 16) Nal_Type_Flags[type].Parse_Payload = true;
}

// ---------------------------------------------------------------------------------------------------------------
// VUI and HRD

std::unique_ptr<Hevc_Vui_Parameters> File_Hevc::Parse_Vui_Parameters(std::uint8_t sps_max_sub_layers_minus1) {
    auto vui = std::make_unique<Hevc_Vui_Parameters>();
    if (Open_Flag_Group("aspect_ratio_info_present_flag")) {
        std::uint8_t idc = 0;
        Read_Bits_UInt8(8, idc, "aspect_ratio_idc");
        // 255 announces an explicit ratio. 1 to 16 use the table, shifted by one as 0 has no row:
        // 14 reads row 13 and gives 4:3. For 0 and the reserved codes the fields keep their
        // defaults.
        if (idc == 255) {
            Read_Bits_UInt16(16, vui->sar_width, "sar_width");
            Read_Bits_UInt16(16, vui->sar_height, "sar_height");
        } else if (idc >= 1 && idc <= 16) {
            vui->sar_width = Hevc_Sar_Table[idc - 1][0];
            vui->sar_height = Hevc_Sar_Table[idc - 1][1];
            if (Trace_Active) {
                Trace_Field_Add_UInt16("sar_width", vui->sar_width);
                Trace_Field_Add_UInt16("sar_height", vui->sar_height);
            }
        }
        Pop_Element();
    }
    if (Open_Flag_Group("overscan_info_present_flag")) {
        Skip_Bit_Flag("overscan_appropriate_flag");
        Pop_Element();
    }
    if (Open_Flag_Group("video_signal_type_present_flag")) {
        vui->Flags |= Hevc_Vui_Parameters::Video_Signal_Type_Present;
        Read_Bits_UInt8(3, vui->video_format, "video_format");
        // The name is looked up for the trace alone; the record keeps the number, which
        // Populate_Streams_From_Sps turns into text again.
        if (Trace_Active) Trace_FieldInfo_Add_Text(Hevc_Video_Format_Names[vui->video_format & 7]);
        bool full = false;
        Read_Bit_Flag(full, "video_full_range_flag");
        if (Trace_Active) Trace_FieldInfo_Add_Text(full ? "Full" : "Limited");
        if (full) vui->Flags |= Hevc_Vui_Parameters::Video_Full_Range;
        if (Open_Flag_Group("colour_description_present_flag")) {
            vui->Flags |= Hevc_Vui_Parameters::Colour_Description_Present;
            Read_Bits_UInt8(8, vui->colour_primaries, "colour_primaries");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(vui->colour_primaries));
            Read_Bits_UInt8(8, vui->transfer_characteristics, "transfer_characteristics");
            if (Trace_Active)
                Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(vui->transfer_characteristics));
            Read_Bits_UInt8(8, vui->matrix_coefficients, "matrix_coefficients");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(vui->matrix_coefficients));
            Pop_Element();
        }
        Pop_Element();
    }
    if (Open_Flag_Group("chroma_loc_info_present_flag")) {
        std::uint32_t top = 0, bottom = 0;
        Read_ExpGolomb_Unsigned(top, "chroma_sample_loc_type_top_field");
        Read_ExpGolomb_Unsigned(bottom, "chroma_sample_loc_type_bottom_field");
        // The limit keeps a damaged value from becoming negative in the cast, where -1 would be
        // taken for "not given". The two fields belong to the parser and not to the set, so the
        // last VUI that carries them decides for the stream.
        Chroma_Loc_Top = static_cast<std::int32_t>(std::min<std::uint32_t>(top, 0x7FFFFFFF));
        Chroma_Loc_Bottom = static_cast<std::int32_t>(std::min<std::uint32_t>(bottom, 0x7FFFFFFF));
        Pop_Element();
    }
    Skip_Bit_Flag("neutral_chroma_indication_flag");
    // One variable serves both flags; each read has to be followed by its test before the next one
    // overwrites it.
    bool flag = false;
    Read_Bit_Flag(flag, "field_seq_flag");
    if (flag) vui->Flags |= Hevc_Vui_Parameters::Field_Seq;
    Read_Bit_Flag(flag, "frame_field_info_present_flag");
    if (flag) vui->Flags |= Hevc_Vui_Parameters::Frame_Field_Info_Present;
    if (Open_Flag_Group("default_display_window_flag ")) {
        Skip_ExpGolomb_Unsigned("def_disp_win_left_offset");
        Skip_ExpGolomb_Unsigned("def_disp_win_right_offset");
        Skip_ExpGolomb_Unsigned("def_disp_win_top_offset");
        Skip_ExpGolomb_Unsigned("def_disp_win_bottom_offset");
        Pop_Element();
    }
    if (Open_Flag_Group("timing_info_present_flag")) {
        Read_Bits_UInt32(32, vui->num_units_in_tick, "num_units_in_tick");
        Read_Bits_UInt32(32, vui->time_scale, "time_scale");
        if (Open_Flag_Group("vui_poc_proportional_to_timing_flag")) {
            Skip_ExpGolomb_Unsigned("vui_num_ticks_poc_diff_one_minus1");
            Pop_Element();
        }
        // The HRD parameters are nested in the timing information: without
        // timing_info_present_flag there is no HRD flag in the bits, and the lists stay null.
        if (Open_Flag_Group("hrd_parameters_present_flag")) {
            Parse_Hrd_Parameters(true, sps_max_sub_layers_minus1, vui->Hrd_Common, vui->Nal_Hrd, vui->Vcl_Hrd);
            Pop_Element();
        }
        Pop_Element();
    }
    if (Open_Flag_Group("bitstream_restriction_flag")) {
        Skip_Bit_Flag("tiles_fixed_structure_flag");
        Skip_Bit_Flag("motion_vectors_over_pic_boundaries_flag");
        Skip_Bit_Flag("restricted_ref_pic_lists_flag");
        Skip_ExpGolomb_Unsigned("min_spatial_segmentation_idc");
        Skip_ExpGolomb_Unsigned("max_bytes_per_pic_denom");
        Skip_ExpGolomb_Unsigned("max_bits_per_min_cu_denom");
        Skip_ExpGolomb_Unsigned("log2_max_mv_length_horizontal");
        Skip_ExpGolomb_Unsigned("log2_max_mv_length_vertical");
        Pop_Element();
    }
    // A VUI that ran out of data is dropped as a whole, so no half-read one gets into a record.
    // The caller sees the same failed state later and does not store the set.
    if (!Is_Element_Usable()) return nullptr;
    return vui;
}

void File_Hevc::Parse_Hrd_Parameters(bool common_inf_present, std::uint8_t max_sub_layers_minus1,
                                     std::unique_ptr<Hevc_Hrd_Common>& common,
                                     std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& nal,
                                     std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& vcl) {
    bool nal_present = false, vcl_present = false;
    // Collected here first and copied to the caller only when a NAL or VCL part exists, so a null
    // common pointer tells that there are no HRD delays to use.
    Hevc_Hrd_Common values;
    std::uint8_t bit_rate_scale = 0, cpb_size_scale = 0;
    if (common_inf_present) {
        Read_Bit_Flag(nal_present, "nal_hrd_parameters_present_flag");
        Read_Bit_Flag(vcl_present, "vcl_hrd_parameters_present_flag");
        // Lengths and scales are present only if at least one of the two kinds is. Without common
        // information both flags stay false, and the loop below just steps over the fields of each
        // sub-layer.
        if (nal_present || vcl_present) {
            if (Open_Flag_Group("sub_pic_hrd_params_present_flag")) {
                values.sub_pic_hrd_params_present_flag = 1;
                Skip_Bits_UInt8(8, "tick_divisor_minus2");
                Read_Bits_UInt8(5, values.du_cpb_removal_delay_increment_length_minus1,
                                "du_cpb_removal_delay_increment_length_minus1");
                Skip_Bit_Flag("sub_pic_cpb_params_in_pic_timing_sei_flag");
                Read_Bits_UInt8(5, values.dpb_output_delay_du_length_minus1, "dpb_output_delay_du_length_minus1");
                Pop_Element();
            }
            Read_Bits_UInt8(4, bit_rate_scale, "bit_rate_scale");
            Read_Bits_UInt8(4, cpb_size_scale, "cpb_size_scale");
            if (values.sub_pic_hrd_params_present_flag) Skip_Bits_UInt8(4, "cpb_size_du_scale");
            Read_Bits_UInt8(5, values.initial_cpb_removal_delay_length_minus1,
                            "initial_cpb_removal_delay_length_minus1");
            Read_Bits_UInt8(5, values.au_cpb_removal_delay_length_minus1, "au_cpb_removal_delay_length_minus1");
            Read_Bits_UInt8(5, values.dpb_output_delay_length_minus1, "dpb_output_delay_length_minus1");
        }
    }
    for (std::uint8_t i = 0; i <= max_sub_layers_minus1 && Is_Element_Usable(); ++i) {
        // The starting values are those the standard infers for absent flags. A rate fixed in
        // general is fixed within the sequence too, so fixed_within must begin as true: the second
        // flag is not sent in that case, and the duration has to be read.
        bool fixed_general = false, fixed_within = true, low_delay = false;
        Read_Bit_Flag(fixed_general, "fixed_pic_rate_general_flag");
        if (!fixed_general) Read_Bit_Flag(fixed_within, "fixed_pic_rate_within_cvs_flag");
        if (fixed_within)
            Skip_ExpGolomb_Unsigned("elemental_duration_in_tc_minus1");
        else
            Read_Bit_Flag(low_delay, "low_delay_hrd_flag");
        std::uint32_t cpb_cnt_minus1 = 0;
        // In low delay mode the count is not sent and stays 0, which means one entry.
        if (!low_delay) {
            Read_ExpGolomb_Unsigned(cpb_cnt_minus1, "cpb_cnt_minus1");
            // The standard allows 32 entries, thus 31 as the largest value here. The break leaves
            // the loop with the element marked, so the callers discard the result.
            if (Is_Element_Usable() && cpb_cnt_minus1 >= 32) {
                Mark_Data_Untrusted("cpb_cnt_minus1 too high");
                break;
            }
        }
        if (!nal_present && !vcl_present) continue;
        // Each sub-layer overwrites the results of the one before, so the lists of the highest
        // sub-layer remain, the one that describes the whole stream. NAL comes before VCL, as in
        // the bits.
        common = std::make_unique<Hevc_Hrd_Common>(values);
        if (nal_present) Parse_Sub_Layer_Hrd_Parameters(values, bit_rate_scale, cpb_size_scale, cpb_cnt_minus1, nal);
        if (vcl_present) Parse_Sub_Layer_Hrd_Parameters(values, bit_rate_scale, cpb_size_scale, cpb_cnt_minus1, vcl);
    }
}

// Fills a list of its own and hands it over at the end. If the data runs out, the previous content
// of out is left untouched.
void File_Hevc::Parse_Sub_Layer_Hrd_Parameters(const Hevc_Hrd_Common& common, std::uint8_t bit_rate_scale,
                                               std::uint8_t cpb_size_scale, std::uint32_t cpb_cnt_minus1,
                                               std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>>& out) {
    auto list = std::make_unique<std::vector<Hevc_Hrd_SchedSel>>();
    for (std::uint32_t k = 0; k <= cpb_cnt_minus1 && Is_Element_Usable(); ++k) {
        Push_Element_Named("ShedSel");
        std::uint32_t bit_rate_value_minus1 = 0, cpb_size_value_minus1 = 0;
        Read_ExpGolomb_Unsigned(bit_rate_value_minus1, "bit_rate_value_minus1");
        // The value plus one is scaled by a power of two: 15624 with scale 0 gives 15625 * 64 =
        // 1000000 bit/s. The sum is made in double because 0xFFFFFFFF + 1 would wrap in 32 bits;
        // with a 4-bit scale the product is at most 2 to the power of 53 and still exact.
        const double bit_rate = (double(bit_rate_value_minus1) + 1) * std::pow(2.0, 6 + bit_rate_scale);
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(std::uint64_t(bit_rate)) + " bps");
        Read_ExpGolomb_Unsigned(cpb_size_value_minus1, "cpb_size_value_minus1");
        // Same form with a smaller base: 62499 with scale 0 gives 62500 * 16 = 1000000 bits.
        const double cpb_size = (double(cpb_size_value_minus1) + 1) * std::pow(2.0, 4 + cpb_size_scale);
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(std::uint64_t(cpb_size)) + " bits");
        // These two values exist only with sub-picture parameters and stand between the size and
        // cbr_flag, so missing them would make the flag wrong.
        if (common.sub_pic_hrd_params_present_flag) {
            Skip_ExpGolomb_Unsigned("cpb_size_du_value_minus1");
            Skip_ExpGolomb_Unsigned("bit_rate_du_value_minus1");
        }
        bool cbr = false;
        Read_Bit_Flag(cbr, "cbr_flag");
        Pop_Element();
        // Tested again after the last read, so an entry cut off in the middle is not added with
        // zeros in place of its missing fields.
        if (Is_Element_Usable())
            list->push_back({static_cast<std::uint64_t>(bit_rate), static_cast<std::uint64_t>(cpb_size),
                             static_cast<std::uint8_t>(cbr ? 1 : 0)});
    }
    if (!Is_Element_Usable()) return;
    // A single all-zero entry is a placeholder, not a bit rate.
    if (list->size() == 1 && list->front().bit_rate == 64) {
        out.reset();
        return;
    }
    out = std::move(list);
}

// ---------------------------------------------------------------------------------------------------------------
// scaling_list_data() and st_ref_pic_set()

void File_Hevc::Skip_Scaling_List_Data() {
    // Nothing is kept; the walk serves to find the field after the lists. The sizes 4x4, 8x8 and
    // 16x16 have six matrices each and 32x32 has two, one for intra and one for inter.
    for (int size_id = 0; size_id < 4; ++size_id)
        for (int matrix_id = 0; matrix_id < (size_id == 3 ? 2 : 6) && Is_Element_Usable(); ++matrix_id) {
            bool pred_mode = false;
            Read_Bit_Flag(pred_mode, "scaling_list_pred_mode_flag");
            // A clear flag means that the matrix is copied from another one or from the defaults,
            // so a single number follows and no coefficients.
            if (!pred_mode) {
                Skip_ExpGolomb_Unsigned("scaling_list_pred_matrix_id_delta");
                continue;
            }
            if (size_id > 1) Skip_ExpGolomb_Signed("scaling_list_dc_coef_minus8");
            // At most 64 coefficients are sent, the larger matrices being scaled up from 8x8. That
            // gives 1 << 4 = 16 for size 0, 64 for size 1, and 64 instead of 256 or 1024 for sizes
            // 2 and 3, which send their DC value separately just before.
            const int coefficients = std::min(64, 1 << (4 + 2 * size_id));
            for (int k = 0; k < coefficients && Is_Element_Usable(); ++k)
                Skip_ExpGolomb_Signed("scaling_list_delta_coef");
        }
}

// The number of pictures in each set has to be remembered, because a predicted set does not state
// its own length but has one more entry than the set it refers to. The caller guarantees at most
// 64 sets. A false result means that the rest of the parameter set cannot be read.
bool File_Hevc::Parse_Short_Term_Ref_Pic_Sets(std::uint32_t num_short_term_ref_pic_sets) {
    Push_Element_Named("short_term_ref_pic_sets");
    std::array<std::uint32_t, 65> num_delta_pocs{};
    bool sound = true;
    for (std::uint32_t i = 0; i < num_short_term_ref_pic_sets && sound && Is_Element_Usable(); ++i) {
        Push_Element_Named("short_term_ref_pic_set");
        bool predicted = false;
        // The first set has nothing to refer to, so the flag is not sent for it. This also keeps i
        // - 1 below from wrapping.
        if (i != 0) Read_Bit_Flag(predicted, "inter_ref_pic_set_prediction_flag");
        if (predicted) {
            // delta_idx_minus1 exists only for the set of a slice header: the reference is the previous set.
            const std::uint32_t ref = i - 1;
            Skip_Bit_Flag("delta_rps_sign");
            Skip_ExpGolomb_Unsigned("abs_delta_rps_minus1");
            std::uint64_t count = std::uint64_t(num_delta_pocs[ref]) + 1;
            Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, 1, "num_pics");
            std::uint32_t used = 0;
            for (std::uint64_t j = 0; j < count && Is_Element_Usable(); ++j) {
                // use_delta starts as true since it is sent only when the picture is not used by
                // the current one. An entry drops out just when both are false: for a reference
                // set of 3 there are four entries, and with the flags 1, 0 1, 0 0 and 1 three of
                // them are counted.
                bool used_by_curr = false, use_delta = true;
                Read_Bit_Flag(used_by_curr, "used_by_curr_pic_flag");
                if (!used_by_curr) Read_Bit_Flag(use_delta, "use_delta_flag");
                if (used_by_curr || use_delta) ++used;
            }
            num_delta_pocs[i] = used;
        } else {
            std::uint32_t negative = 0, positive = 0;
            Read_ExpGolomb_Unsigned(negative, "num_negative_pics");
            Read_ExpGolomb_Unsigned(positive, "num_positive_pics");
            // The standard limits the decoded picture buffer to 16 pictures. The check comes
            // before the loops and before the sum is stored, so an invalid length is not passed on
            // to the sets predicted from it.
            if (Is_Element_Usable() && (negative > 16 || positive > 16)) {
                Mark_Data_Untrusted("num_negative_pics or num_positive_pics not valid");
                sound = false;
            } else {
                for (std::uint32_t k = 0; k < negative && Is_Element_Usable(); ++k) {
                    Skip_ExpGolomb_Unsigned("delta_poc_s0_minus1");
                    Skip_Bit_Flag("used_by_curr_pic_s0_flag");
                }
                for (std::uint32_t k = 0; k < positive && Is_Element_Usable(); ++k) {
                    Skip_ExpGolomb_Unsigned("delta_poc_s1_minus1");
                    Skip_Bit_Flag("used_by_curr_pic_s1_flag");
                }
                num_delta_pocs[i] = negative + positive;
            }
        }
        // Reached with an invalid set too: the loop ends through its condition and not by a break,
        // so both elements opened here are closed on each path.
        Pop_Element();
    }
    Pop_Element();
    if (!sound) {
        // The remaining bits are consumed so that the unit ends cleanly in the trace. The test
        // avoids a skip of zero bits.
        if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "(Problem)");
        return false;
    }
    return Is_Element_Usable();
}

} // namespace orbicle
