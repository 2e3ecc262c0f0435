// AV2 sequence header: profile, level, layers, size, partition, segment, intra, inter, screen content, transform,
// filter and tile configurations; the first usable one fills the Video stream.
#include "parsers/video/av2/File_Av2.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// Reads the AV2 sequence header in one bit window and fills profile, size and bit depth.
// Parse_Sequence_Header stores level, tier, chroma format, superblock size and the single-picture
// flag in members before it calls the inter, transform, filter and tile readers, which use them to
// decide which bits are present. One wrong decision shifts the reads that follow, so the order is
// fixed. Members are refreshed by each header, while stream fields are filled from the first
// usable one.
const char* Av2_Chroma_Format_Name(std::uint32_t chroma_format_idc) {
    switch (chroma_format_idc) {
    case 0:
        return "4:2:0";
    case 2:
        return "4:4:4";
    case 3:
        return "4:2:2";
    default:
        return "";
    }
}

// The codes do not follow the depth: 0 is 10 bits and 1 is 8 bits. Other codes give an empty text.
const char* Av2_Bit_Depth_Name(std::uint32_t bit_depth_idc) {
    switch (bit_depth_idc) {
    case 0:
        return "10";
    case 1:
        return "8";
    default:
        return "";
    }
}

// Finds the smallest k for which base << k reaches target: base 64 and target 120 give 1. A target
// at or below base gives 0. The base must not be 0, since shifting would never raise it and k
// would run to the limit of 63.
std::uint8_t Av2_Ceil_Log2_At_Least(std::uint64_t base, std::uint64_t target) {
    std::uint8_t k = 0;
    while (k < 63 && (base << k) < target)
        ++k;
    return k;
}

} // namespace

const char* Get_Av2_Profile_Name(std::uint8_t seq_profile_idc) {
    switch (seq_profile_idc) {
    case 0:
        return "Main_420_10_IP0";
    case 1:
        return "Main_420_10_IP1";
    case 2:
        return "Main_420_10_IP2";
    case 3:
        return "Main_422_10_IP1";
    case 4:
        return "Main_444_10_IP1";
    case 31:
        return "Configurable";
    default:
        return "";
    }
}

// Indices 0 to 21 are named levels, 31 stands for no level limit, and those between give an empty
// text.
const char* Get_Av2_Level_Name(std::uint8_t seq_level_idx) {
    static constexpr const char* Names[22] = {"2.0", "2.1", "3.0", "3.1", "4.0", "4.1", "5.0", "5.1",
                                              "5.2", "5.3", "6.0", "6.1", "6.2", "6.3", "7.0", "7.1",
                                              "7.2", "7.3", "8.0", "8.1", "8.2", "8.3"};
    if (seq_level_idx < 22) return Names[seq_level_idx];
    return seq_level_idx == 31 ? "Maximum parameters" : "";
}

// Fields absent for a single picture keep the zeros set at the top, so layer ids of 0 also switch
// off the dependency maps further down.
void File_Av2::Parse_Sequence_Header() {
    std::uint32_t value = 0, chroma_format_idc = 0, bit_depth_idc = 0;
    std::uint8_t seq_profile_idc = 0, seq_level_idx = 0, max_tlayer_id = 0, max_mlayer_id = 0;
    std::uint8_t width_bits = 0, height_bits = 0;
    std::uint32_t max_width_minus_1 = 0, max_height_minus_1 = 0;
    bool single_picture = false, film_grain_params_present = false;

    Begin_BitReading();
    Push_Element_Named("sequence_header_obu");
    Read_Uvlc(value, "seq_header_id");
    Read_Bits_UInt8(5, seq_profile_idc, "seq_profile_idc");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Av2_Profile_Name(seq_profile_idc));
    Read_Bit_Flag(single_picture, "single_picture_header_flag");
    // Stored at once because the inter, transform and filter readers test the member, not the
    // local.
    Single_Picture = single_picture;
    Read_Bits_UInt8(5, seq_level_idx, "seq_level_idx");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Av2_Level_Name(seq_level_idx));
    Seq_Level_Idx = seq_level_idx;
    // Reset first, as the tier bit is present only from index 4 (level 4.0) upwards and not for a
    // single picture. A tier from an earlier header would otherwise distort the tile limits.
    Seq_Tier = 0;
    if (seq_level_idx > 3 && !single_picture) Read_Bits_UInt8(1, Seq_Tier, "seq_tier");
    Read_Uvlc(chroma_format_idc, "chroma_format_idc");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Av2_Chroma_Format_Name(chroma_format_idc));
    Chroma_Format_Idc = chroma_format_idc;
    // Chroma tools have no bits in a monochrome header, so this flag decides on reads in the
    // partition, intra and transform parts.
    Monochrome = chroma_format_idc == 1;
    Read_Uvlc(bit_depth_idc, "bit_depth_idc");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Av2_Bit_Depth_Name(bit_depth_idc), " bits");
    if (!single_picture) {
        Skip_Bits_UInt8(3, "seq_lcr_id");
        Skip_Bit_Flag("still_picture");
        Read_Bits_UInt8(2, max_tlayer_id, "max_tlayer_id");
        Read_Bits_UInt8(3, max_mlayer_id, "max_mlayer_id");
        if (max_mlayer_id != 0) {
            std::uint8_t bits = 0;
            // Finds the position of the highest set bit, and bits + 1 is then the field width. For
            // max_mlayer_id 5 the loop stops at 2 and 3 bits are skipped.
            while ((max_mlayer_id >> (bits + 1)) != 0)
                ++bits;
            Skip_Bits_UInt8(bits + 1, "seq_max_mlayer_cnt_minus_1");
        }
        Skip_Bit_Flag("monotonic_output_order_flag");
    }
    Read_Bits_UInt8(4, width_bits, "frame_width_bits_minus_1");
    Read_Bits_UInt8(4, height_bits, "frame_height_bits_minus_1");
    // The 4-bit fields give the width of the size fields minus 1, so each size takes 1 to 16 bits.
    Read_Bits_UInt32(width_bits + 1, max_width_minus_1, "max_frame_width_minus_1");
    Read_Bits_UInt32(height_bits + 1, max_height_minus_1, "max_frame_height_minus_1");
    Max_Frame_Width_Minus_1 = max_width_minus_1;
    Max_Frame_Height_Minus_1 = max_height_minus_1;
    // Peek_Flag_Open leaves an element open only when the flag is 1, so each Pop_Element that
    // matches it belongs inside the branch.
    if (Peek_Flag_Open("seq_cropping_window_present_flag")) {
        Read_Uvlc(value, "seq_cropping_win_left_offset");
        Read_Uvlc(value, "seq_cropping_win_right_offset");
        Read_Uvlc(value, "seq_cropping_win_top_offset");
        Read_Uvlc(value, "seq_cropping_win_bottom_offset");
        Pop_Element();
    }
    if (!single_picture) {
        if (Peek_Flag_Open("seq_initial_display_delay_present_flag")) {
            Skip_Bits_UInt8(4, "seq_initial_display_delay_minus_1");
            Pop_Element();
        }
        if (Peek_Flag_Open("decoder_model_info_present_flag")) {
            Skip_Bits_UInt32(32, "num_units_in_decoding_tick");
            if (Peek_Flag_Open("seq_decoder_model_info_present_flag")) {
                Push_Element_Named("seq_decoder_model_info");
                Read_Uvlc(value, "decoder_buffer_delay");
                Read_Uvlc(value, "encoder_buffer_delay");
                Skip_Bit_Flag("low_delay_mode_flag");
                // Two elements end here: the decoder model info and the flag element that encloses
                // it. The third close below belongs to decoder_model_info_present_flag.
                Pop_Element();
                Pop_Element();
            }
            Pop_Element();
        }
    }
    // The flag exists only with more than one layer; the short circuit keeps it unread otherwise.
    if (max_mlayer_id != 0 && Peek_Flag_Open("mlayer_dependency_present_flag")) {
        for (unsigned i = 1; i <= max_mlayer_id && Is_Element_Usable(); ++i)
            for (unsigned j = 0; j <= i; ++j)
                Skip_Bit_Flag("mlayer_dependency_map");
        Pop_Element();
    }
    if (max_tlayer_id != 0 && Peek_Flag_Open("tlayer_dependency_present_flag")) {
        for (unsigned i = 1; i <= max_tlayer_id && Is_Element_Usable(); ++i)
            for (unsigned j = 0; j <= i; ++j)
                Skip_Bit_Flag("tlayer_dependency_map");
        Pop_Element();
    }

    Push_Element_Named("sequence_partition_config");
    // The result is kept beyond this block: it selects the superblock code for the tile parameters
    // and is tested by the filter reader.
    Use_256x256_Superblock = Peek_Flag_Open("use_256x256_superblock");
    if (Use_256x256_Superblock) Pop_Element();
    // Cleared because the 128 flag is read only when the 256 flag is 0; a value from an earlier
    // header must not survive. With both at 0 the superblock is 64x64.
    Use_128x128_Superblock = false;
    if (!Use_256x256_Superblock) Read_Bit_Flag(Use_128x128_Superblock, "use_128x128_superblock");
    if (!Monochrome) {
        bool enable_sdp = false;
        Read_Bit_Flag(enable_sdp, "enable_sdp");
        if (enable_sdp && !single_picture) Skip_Bit_Flag("enable_extended_sdp");
    }
    if (Peek_Flag_Open("enable_ext_partitions")) {
        Skip_Bit_Flag("enable_uneven_4way_partitions");
        Pop_Element();
    }
    if (Peek_Flag_Open("reduce_pb_aspect_ratio")) {
        Skip_Bit_Flag("max_pb_aspect_ratio_log2_minus_1");
        Pop_Element();
    }
    Pop_Element();

    Push_Element_Named("sequence_segment_config");
    bool enable_ext_seg = false;
    Read_Bit_Flag(enable_ext_seg, "enable_ext_seg");
    if (Peek_Flag_Open("seq_seg_info_present_flag")) {
        Skip_Bit_Flag("seq_allow_seg_info_change");
        Push_Element_Named("seg_info");
        // Extended segmentation doubles the segments from 8 to 16, each with three feature flags.
        const unsigned segments = enable_ext_seg ? 16 : 8;
        for (unsigned s = 0; s < segments && Is_Element_Usable(); ++s)
            for (unsigned f = 0; f < 3; ++f)
                if (Peek_Flag_Open("feature_enabled")) {
                    // Only the first feature carries a value, of 10 bits; the other two are
                    // complete with their flag.
                    if (f == 0) Skip_Bits_UInt16(10, "feature_value");
                    Pop_Element();
                }
        Pop_Element();
        Pop_Element();
    }
    Pop_Element();

    Push_Element_Named("sequence_intra_config");
    Skip_Bit_Flag("enable_dip");
    Skip_Bit_Flag("enable_intra_edge_filter");
    Skip_Bit_Flag("enable_mrls");
    Skip_Bit_Flag("enable_cfl_intra");
    if (!Monochrome) Skip_Bits_UInt8(2, "cfl_ds_filter_index");
    Skip_Bit_Flag("enable_mhccp");
    Skip_Bit_Flag("enable_ibp");
    Pop_Element();

    Parse_Sequence_Inter_Config();

    Push_Element_Named("sequence_scc_config");
    if (!single_picture) {
        bool choose = false, force = false;
        // The peek gives the value and the skip after it consumes the same bit, so the pair reads
        // a single flag.
        Peek_Bit_Flag(choose);
        Skip_Bit_Flag("seq_choose_screen_content_tools");
        // The force flag is present only when the choice is not left to the frames. The integer
        // motion vector flags follow if the tools are possible either way.
        if (!choose) Read_Bit_Flag(force, "seq_force_screen_content_tools");
        if (choose || force) {
            bool choose_integer_mv = false;
            Peek_Bit_Flag(choose_integer_mv);
            Skip_Bit_Flag("seq_choose_integer_mv");
            if (!choose_integer_mv) Skip_Bit_Flag("seq_force_integer_mv");
        }
    }
    Pop_Element();

    // These readers continue in the same bit window and depend on the members set above, so they
    // must stay in this order.
    Parse_Sequence_Transform_Quant_Entropy_Config();
    Parse_Sequence_Filter_Config();

    Push_Element_Named("sequence_tile_config");
    if (Peek_Flag_Open("seq_tile_info_present_flag")) {
        Skip_Bit_Flag("allow_tile_info_change");
        // Tile limits depend on the superblock size, passed as a code: 18 for 256, 15 for 128 and
        // 12 for 64.
        Parse_Tile_Params(static_cast<std::uint16_t>(max_width_minus_1 + 1),
                          static_cast<std::uint16_t>(max_height_minus_1 + 1),
                          Use_256x256_Superblock ? 18 : Use_128x128_Superblock ? 15 : 12);
        Pop_Element();
    }
    Pop_Element();
    Read_Bit_Flag(film_grain_params_present, "film_grain_params_present");
    Pop_Element();
    Parse_Trailing_Bits();
    End_BitReading();
    // Leftover bytes mark the header as untrusted, and the check below then keeps its values out
    // of the stream fields.
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");

    // Later headers still update the members but do not repeat the fields. An unusable header does
    // not count as seen, so the next one can fill them.
    if (!Is_Element_Usable() || Sequence_Header_Seen) return;
    std::string profile = Get_Av2_Profile_Name(seq_profile_idc);
    profile += '@';
    profile += Get_Av2_Level_Name(seq_level_idx);
    vosk::WideString text;
    Fill_Field_By_Name(StreamKind::Video, 0, "Format_Profile", text.Decode_Utf8(profile));
    // Widened to 64 bits before 1 is added, since the coded value is the size minus 1.
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Width", std::uint64_t{max_width_minus_1} + 1);
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Height", std::uint64_t{max_height_minus_1} + 1);
    Fill_Field_By_Name(StreamKind::Video, 0, "BitDepth", text.Decode_Utf8(Av2_Bit_Depth_Name(bit_depth_idc)));
    if (film_grain_params_present) Fill_Field_By_Name(StreamKind::Video, 0, "Format_Settings", u"Film Grain Synthesis");
    if (max_mlayer_id != 0 || max_tlayer_id != 0)
        Fill_Field_By_Name(StreamKind::Video, 0, "Format_Settings", u"Scalable Video Coding");
    Sequence_Header_Seen = true;
}

void File_Av2::Parse_Sequence_Inter_Config() {
    Push_Element_Named("sequence_inter_config");
    std::uint32_t value = 0;
    // A single picture has no other frames to refer to, so a short form with the block vector
    // fields replaces the full list, and the reader closes its element before it returns.
    if (Single_Picture) {
        Skip_Bit_Flag("enable_refmvbank");
        bool disable_drl_reorder = false;
        Peek_Bit_Flag(disable_drl_reorder);
        Skip_Bit_Flag("disable_drl_reorder");
        if (!disable_drl_reorder) Skip_Bit_Flag("constrain_drl_reorder");
        Read_Ns(3, value, "seq_max_bvp_drl_bits_minus_1");
        Skip_Bit_Flag("allow_frame_max_bvp_drl_bits");
        Skip_Bit_Flag("enable_bawp");
        Pop_Element();
        return;
    }
    bool modes[4] = {};
    for (bool& mode : modes)
        Read_Bit_Flag(mode, "seq_enabled_motion_modes[ mode ]");
    // This flag follows only if at least one of the four motion modes is enabled; the third mode
    // also brings a flag of its own.
    if (modes[0] || modes[1] || modes[2] || modes[3]) Skip_Bit_Flag("seq_frame_motion_modes_present_flag");
    if (modes[2]) Skip_Bit_Flag("enable_six_param_warp_delta");
    Skip_Bit_Flag("enable_masked_compound");
    if (Peek_Flag_Open("enable_ref_frame_mvs")) {
        Skip_Bit_Flag("reduced_ref_frame_mvs_mode");
        Pop_Element();
    }
    Skip_Bits_UInt8(4, "order_hint_bits_minus_1");
    Skip_Bit_Flag("enable_refmvbank");
    bool disable_drl_reorder = false;
    Peek_Bit_Flag(disable_drl_reorder);
    Skip_Bit_Flag("disable_drl_reorder");
    if (!disable_drl_reorder) Skip_Bit_Flag("constrain_drl_reorder");
    Skip_Bit_Flag("explicit_ref_frame_map");
    if (Peek_Flag_Open("explicit_num_ref_frames")) {
        Skip_Bits_UInt8(4, "num_ref_frames_minus_1");
        Pop_Element();
    }
    Skip_Bits_UInt8(3, "long_term_frame_id_bits");
    Read_Ns(5, value, "seq_max_drl_bits_minus1");
    Skip_Bit_Flag("allow_frame_max_drl_bits");
    Read_Ns(3, value, "seq_max_bvp_drl_bits_minus1");
    Skip_Bit_Flag("allow_frame_max_bvp_drl_bits");
    Skip_Bits_UInt8(2, "num_same_ref_compound");
    bool enable_tip = false, disable_tip_output = false, enable_df_sub_pu = false, enable_refinemv = false;
    std::uint8_t enable_opfl_refine = 0;
    // Peeked first because an element is opened around the flag only when it is 1. The local is
    // needed again below for two dependent flags.
    Peek_Bit_Flag(enable_tip);
    if (enable_tip) Push_Element_Named("enable_tip");
    Skip_Bit_Flag("enable_tip");
    if (enable_tip) {
        Read_Bit_Flag(disable_tip_output, "disable_tip_output");
        Skip_Bit_Flag("enable_tip_hole_fill");
        Pop_Element();
    }
    Skip_Bit_Flag("enable_mv_traj");
    Skip_Bit_Flag("enable_bawp");
    Skip_Bit_Flag("enable_cwp");
    Skip_Bit_Flag("enable_imp_msk_bld");
    Read_Bit_Flag(enable_df_sub_pu, "enable_df_sub_pu");
    // Present only when TIP is on, its output is not disabled and sub-block refinement is enabled.
    // disable_tip_output keeps its false default when TIP is off.
    if (enable_tip && !disable_tip_output && enable_df_sub_pu) Skip_Bit_Flag("enable_tip_explicit_qp");
    Read_Bits_UInt8(2, enable_opfl_refine, "enable_opfl_refine");
    Read_Bit_Flag(enable_refinemv, "enable_refinemv");
    // Either refinement tool is enough, provided that TIP is on.
    if (enable_tip && (enable_opfl_refine != 0 || enable_refinemv)) Skip_Bit_Flag("enable_tip_refinemv");
    Skip_Bit_Flag("enable_bru");
    Skip_Bit_Flag("enable_adaptive_mvd");
    Skip_Bit_Flag("enable_mvd_sign_derive");
    Skip_Bit_Flag("enable_flex_mvres");
    Skip_Bit_Flag("enable_global_motion");
    Skip_Bit_Flag("enable_short_refresh_frame_flags");
    Pop_Element();
}

void File_Av2::Parse_Sequence_Transform_Quant_Entropy_Config() {
    Push_Element_Named("sequence_transform_quant_entropy_config");
    bool enable_fsc = false;
    Peek_Bit_Flag(enable_fsc);
    Skip_Bit_Flag("enable_fsc");
    // Read only with enable_fsc at 0.
    if (!enable_fsc) Skip_Bit_Flag("enable_idtx_intra");
    Skip_Bit_Flag("enable_intra_ist");
    Skip_Bit_Flag("enable_inter_ist");
    if (!Monochrome) Skip_Bit_Flag("enable_chroma_dctonly");
    if (!Single_Picture) Skip_Bit_Flag("enable_inter_ddt");
    Skip_Bit_Flag("reduced_tx_part_set");
    if (!Monochrome) Skip_Bit_Flag("enable_cctx");
    bool enable_tcq = false, choose_tcq_per_frame = false;
    Read_Bit_Flag(enable_tcq, "enable_tcq");
    if (enable_tcq && !Single_Picture) Read_Bit_Flag(choose_tcq_per_frame, "choose_tcq_per_frame");
    // Parity hiding is signalled when TCQ is off or decided per frame. For a single picture
    // choose_tcq_per_frame stays false, so an enabled TCQ drops this flag.
    if (!enable_tcq || choose_tcq_per_frame) Skip_Bit_Flag("enable_parity_hiding");
    if (!Single_Picture && Peek_Flag_Open("enable_avg_cdf")) {
        Skip_Bit_Flag("avg_cdf_type");
        Pop_Element();
    }
    if (!Monochrome) Skip_Bit_Flag("separate_uv_delta_q");
    bool equal_ac_dc_q = false;
    Peek_Bit_Flag(equal_ac_dc_q);
    Skip_Bit_Flag("equal_ac_dc_q");
    // With equal AC and DC steps no DC offsets are coded, here or in the chroma part below; the
    // chroma AC offset is still read.
    if (!equal_ac_dc_q) {
        Skip_Bits_UInt8(5, "base_y_dc_delta_q");
        Skip_Bit_Flag("y_dc_delta_q_enabled");
    }
    if (!Monochrome) {
        if (!equal_ac_dc_q) {
            Skip_Bits_UInt8(5, "base_uv_dc_delta_q");
            Skip_Bit_Flag("uv_dc_delta_q_enabled");
        }
        Skip_Bits_UInt8(5, "base_uv_ac_delta_q");
        Skip_Bit_Flag("uv_ac_delta_q_enabled");
    }
    Pop_Element();
}

void File_Av2::Parse_Sequence_Filter_Config() {
    Push_Element_Named("sequence_filter_config");
    Skip_Bit_Flag("disable_loopfilters_across_tiles");
    Skip_Bit_Flag("enable_cdef");
    bool enable_gdf = false;
    Read_Bit_Flag(enable_gdf, "enable_gdf");
    // The flag is present only for 64x64 superblocks, that is when both larger sizes are off.
    if (enable_gdf && !Use_256x256_Superblock && !Use_128x128_Superblock) Skip_Bit_Flag("gdf_unit_matches_sb_size");
    if (Peek_Flag_Open("enable_restoration")) {
        Skip_Bit_Flag("lr_tools_disable[ 0 ][ RESTORE_PC_WIENER ]");
        Skip_Bit_Flag("lr_tools_disable[ 0 ][ RESTORE_WIENER_NONSEP ]");
        if (Peek_Flag_Open("lr_tools_uv_present")) {
            Skip_Bit_Flag("lr_tools_disable[ 1 ][ RESTORE_WIENER_NONSEP ]");
            Pop_Element();
        }
        Pop_Element();
    }
    if (Peek_Flag_Open("enable_ccso")) {
        Skip_Bit_Flag("ccso_unit_matches_sb_size");
        Pop_Element();
    }
    if (!Single_Picture) {
        bool always_on = false;
        Peek_Bit_Flag(always_on);
        Skip_Bit_Flag("cdef_on_skip_txfm_always_on");
        // "Disabled" is coded only when "always on" is 0, as the two exclude each other.
        if (!always_on) Skip_Bit_Flag("cdef_on_skip_txfm_disabled");
    }
    Skip_Bits_UInt8(2, "df_par_bits_minus_2");
    Pop_Element();
}

// Derives the tile limits from size, level and tier, since they fix how many bits the tile layout
// takes. Width and height are in luma samples, and all further sizes are in superblocks.
void File_Av2::Parse_Tile_Params(std::uint16_t width, std::uint16_t height, std::uint8_t superblock_code) {
    Push_Element_Named("tile_params");
    // Log2 of the superblock side in units of 4 samples: 64 for 256x256, 32 for 128x128 and 16 for
    // 64x64.
    const std::uint8_t log = superblock_code == 18 ? 6 : superblock_code == 15 ? 5 : 4;
    const std::uint64_t size = std::uint64_t{1} << log;
    // Rounds up to whole 8-sample blocks, counted in units of 4. A height of 1080 gives 2 * 135 =
    // 270 units, and with 64x64 superblocks (270 + 15) >> 4 = 17 rows.
    const std::uint64_t mi_cols = 2 * ((std::uint64_t{width} + 7) / 8);
    const std::uint64_t mi_rows = 2 * ((std::uint64_t{height} + 7) / 8);
    const std::uint64_t sb_cols = (mi_cols + size - 1) >> log;
    const std::uint64_t sb_rows = (mi_rows + size - 1) >> log;
    std::uint64_t max_tile_area_sb = 0, max_tile_width_sb = 0;
    std::uint8_t min_log2_tile_cols = 0;
    // Index 31 has no level limits, so one tile may cover the whole frame and the minimum column
    // count stays at log2 0.
    if (Seq_Level_Idx == 31) {
        max_tile_area_sb = sb_cols * sb_rows;
        max_tile_width_sb = sb_cols;
    } else {
        // Factors for the largest tile width and area. They grow from index 14 (level 7.0) and
        // again from 18 (level 8.0), where the high tier doubles both.
        std::uint64_t w = 4, a = 4;
        if (Seq_Level_Idx >= 22) {
            w = a = 255;
        } else if (Seq_Level_Idx >= 18) {
            w = Seq_Tier ? 16 : 8;
            a = Seq_Tier ? 32 : 16;
        } else if (Seq_Level_Idx >= 14) {
            w = Seq_Tier ? 8 : 4;
            a = Seq_Tier ? 16 : 8;
        }
        // Converts from samples to superblocks. With w and a at 4 and 64x64 superblocks, the width
        // is 16384 >> 8 = 64 and the area 37748736 >> 14 = 2304.
        max_tile_width_sb = (w * 4096) >> (log + 4);
        max_tile_area_sb = (a * 9 * (std::uint64_t{1} << 20)) >> (2 * log + 6);
        min_log2_tile_cols = Av2_Ceil_Log2_At_Least(std::max<std::uint64_t>(max_tile_width_sb, 1), sb_cols);
    }
    // The columns, like the rows below, are limited to 64 and to the number of superblocks: 30
    // superblock columns give a log2 of 5.
    const std::uint8_t max_log2_tile_cols = Av2_Ceil_Log2_At_Least(1, std::min<std::uint64_t>(sb_cols, 64));
    const std::uint8_t max_log2_tile_rows = Av2_Ceil_Log2_At_Least(1, std::min<std::uint64_t>(sb_rows, 64));
    // The smallest tile count that respects the area limit. For 7680x4320 with 64x64 superblocks,
    // 120 * 68 = 8160 against 2304 gives a log2 of 2.
    const std::uint8_t min_log2_tiles =
        Av2_Ceil_Log2_At_Least(std::max<std::uint64_t>(max_tile_area_sb, 1), sb_cols * sb_rows);
    bool uniform = false;
    Read_Bit_Flag(uniform, "uniform_tile_spacing_flag");
    if (uniform) {
        // Counting starts at the minimum; each 1 bit doubles the columns and a 0 bit ends the
        // list. At the maximum no end bit is coded, so the loop must stop without reading.
        std::uint8_t cols_log2 = min_log2_tile_cols;
        while (cols_log2 < max_log2_tile_cols && Is_Element_Usable()) {
            bool increment = false;
            Read_Bit_Flag(increment, "increment_tile_cols_log2");
            if (!increment) break;
            ++cols_log2;
        }
        // Rows make up what the columns leave of the minimum tile count: 2 in total with 1 for the
        // columns starts rows at 1. The test avoids wrapping below 0 when the columns already
        // suffice.
        std::uint8_t rows_log2 = min_log2_tiles > cols_log2 ? min_log2_tiles - cols_log2 : 0;
        while (rows_log2 < max_log2_tile_rows && Is_Element_Usable()) {
            bool increment = false;
            Read_Bit_Flag(increment, "increment_tile_rows_log2");
            if (!increment) break;
            ++rows_log2;
        }
    } else {
        std::uint64_t widest = 1, start = 0;
        std::uint32_t value = 0;
        // Explicit sizes run until they cover the frame. Each is stored minus 1, so start grows by
        // at least 1 per turn and the loop ends.
        while (start < sb_cols && Is_Element_Usable()) {
            Read_Ns(static_cast<std::uint8_t>(std::min(sb_cols - start, max_tile_width_sb)), value,
                    "width_in_sbs_minus_1");
            // The widest column is kept because it limits the tile height below.
            widest = std::max<std::uint64_t>(widest, value + 1U);
            start += value + 1U;
        }
        // Keeps the largest tile within the area limit: 2304 with a widest column of 30 allows 76
        // rows. The minimum of 1 lets the row loop advance.
        const std::uint64_t max_tile_height_sb = std::max<std::uint64_t>(max_tile_area_sb / widest, 1);
        start = 0;
        while (start < sb_rows && Is_Element_Usable()) {
            Read_Ns(static_cast<std::uint8_t>(std::min(sb_rows - start, max_tile_height_sb)), value,
                    "height_in_sbs_minus_1");
            start += value + 1U;
        }
    }
    Pop_Element();
}

} // namespace orbicle
