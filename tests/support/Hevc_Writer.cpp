// HEVC units of our own (see Hevc_Writer.h).
#include "Hevc_Writer.h"

namespace hevc_writer {

namespace {

std::string Bytes(const Bit_Writer& bits) {
    return avc_writer::Bytes_Of(bits);
}

// Each unit gets a 16-bit big-endian length and must be shorter than 65536 bytes. The caller
// writes the unit count first, because its width and marker bits differ between records.
void Put_Units(std::string& out, const std::vector<std::string>& units) {
    for (const std::string& unit : units) {
        out += static_cast<char>(unit.size() >> 8);
        out += static_cast<char>(unit.size());
        out += unit;
    }
}

} // namespace

// Packs the two-byte header from 6 bits of type, 6 of layer and 3 of temporal id, masking larger
// values. Type 35 in layer 0 with temporal_id_plus1 of 1 gives 35 << 9 | 1 = 0x4601. The rbsp must
// come in unescaped, since escaping happens here and leaves the header out.
std::string Nal(std::uint8_t type, const std::string& rbsp, std::uint8_t layer_id, std::uint8_t temporal_id_plus1) {
    const std::uint16_t header =
        static_cast<std::uint16_t>((type & 0x3F) << 9 | (layer_id & 0x3F) << 3 | (temporal_id_plus1 & 7));
    return std::string{static_cast<char>(header >> 8), static_cast<char>(header & 0xFF)} + avc_writer::Escape(rbsp);
}

// With profile_present the profile part takes 88 bits before the level byte; without it the level
// comes first, as the second profile of Vps::Rbsp needs. The caller must pass the same sub-layer
// count that it wrote in its own unit, or a parser loses its place after this structure.
void Ptl::Write(Bit_Writer& bits, bool profile_present, std::uint8_t max_sub_layers_minus1) const {
    if (profile_present) {
        bits.Put(profile_space, 2);
        bits.Flag(tier);
        bits.Put(profile_idc, 5);
        bits.Put(compatibility, 32);
        bits.Flag(progressive);
        bits.Flag(interlaced);
        bits.Flag(false); // non_packed
        bits.Flag(frame_only);
        bits.Put(constraint_flags, 10);
        bits.Put(0, 33);
        bits.Flag(false); // inbld
    }
    bits.Put(level_idc, 8);
    // Two zero bits per sub-layer say that it has neither a profile nor a level of its own, so no
    // sub-layer data follows.
    for (unsigned i = 0; i < max_sub_layers_minus1; ++i)
        bits.Put(0, 2);
    // Once there is any sub-layer, the flags are padded to eight entries: for
    // max_sub_layers_minus1 of 2, 4 bits above and 12 here make 16.
    if (max_sub_layers_minus1 > 0)
        for (unsigned i = max_sub_layers_minus1; i < 8; ++i)
            bits.Put(0, 2);
}

void Hrd::Write(Bit_Writer& bits, std::uint8_t max_sub_layers_minus1) const {
    bits.Flag(true);  // nal_hrd_parameters_present_flag
    bits.Flag(false); // vcl_hrd_parameters_present_flag
    bits.Flag(false); // sub_pic_hrd_params_present_flag
    bits.Put(bit_rate_scale, 4);
    bits.Put(cpb_size_scale, 4);
    // The three delay lengths are coded minus one, so 23 means fields of 24 bits.
    bits.Put(23, 5);
    bits.Put(23, 5);
    bits.Put(23, 5);
    for (unsigned i = 0; i <= max_sub_layers_minus1; ++i) {
        // As this flag is 1, the syntax infers the next rate flag and omits the low-delay flag, so
        // the duration follows directly.
        bits.Flag(true); // fixed_pic_rate_general_flag
        bits.Ue(0);      // elemental_duration_in_tc_minus1
        bits.Ue(cpb_cnt_minus1);
        // The count above is written as given, but at most 32 entries follow, which bounds the
        // output for an oversized count.
        for (std::uint32_t k = 0; k <= cpb_cnt_minus1 && k < 32; ++k) {
            bits.Ue(bit_rate_value_minus1);
            bits.Ue(cpb_size_value_minus1);
            bits.Flag(cbr);
        }
    }
}

void Vui::Write(Bit_Writer& bits, std::uint8_t max_sub_layers_minus1) const {
    bits.Flag(aspect_ratio_idc != 0);
    if (aspect_ratio_idc != 0) {
        bits.Put(aspect_ratio_idc, 8);
        // 255 is the extended ratio, which needs an explicit width and height; both are 1 here.
        if (aspect_ratio_idc == 255) {
            bits.Put(1, 16);
            bits.Put(1, 16);
        }
    }
    bits.Flag(false); // overscan_info_present_flag
    // One setting drives two levels of flags: the video signal block is present only to carry the
    // colour description, so its inner flag is always true.
    bits.Flag(colour_description);
    if (colour_description) {
        bits.Put(5, 3);
        bits.Flag(false);
        bits.Flag(true);
        bits.Put(colour_primaries, 8);
        bits.Put(transfer_characteristics, 8);
        bits.Put(matrix_coefficients, 8);
    }
    bits.Flag(false); // chroma_loc_info_present_flag
    bits.Flag(false); // neutral_chroma_indication_flag
    bits.Flag(field_seq);
    bits.Flag(frame_field_info);
    bits.Flag(false); // default_display_window_flag
    bits.Flag(timing);
    if (timing) {
        bits.Put(num_units_in_tick, 32);
        bits.Put(time_scale, 32);
        bits.Flag(false); // vui_poc_proportional_to_timing_flag
        // The HRD lies inside the timing block, so Nal_Hrd has no effect while timing is false.
        bits.Flag(Nal_Hrd.has_value());
        if (Nal_Hrd) Nal_Hrd->Write(bits, max_sub_layers_minus1);
    }
    bits.Flag(false); // bitstream_restriction_flag
}

std::string Vps::Rbsp() const {
    Bit_Writer bits;
    // Zero or one view gives 0 rather than wrapping, and two views give 1. This value bounds every
    // layer loop below.
    const unsigned max_layers_minus1 = views > 1 ? views - 1u : 0;
    bits.Put(id, 4);
    bits.Flag(true); // vps_base_layer_internal_flag
    bits.Flag(true); // vps_base_layer_available_flag
    bits.Put(max_layers_minus1, 6);
    bits.Put(max_sub_layers_minus1, 3);
    bits.Flag(true);
    bits.Put(0xFFFF, 16);
    Profile.Write(bits, true, max_sub_layers_minus1);
    bits.Flag(true); // vps_sub_layer_ordering_info_present_flag
    for (unsigned i = 0; i <= max_sub_layers_minus1 && i < 8; ++i) {
        bits.Ue(4);
        bits.Ue(0);
        bits.Ue(0);
    }
    bits.Put(max_layers_minus1, 6); // vps_max_layer_id
    bits.Ue(num_layer_sets_minus1);
    // Layer set 0 is implied, so flags start at set 1, and each set includes all layers. With two
    // views and num_layer_sets_minus1 of 1, two true flags are written. The cap bounds the loop,
    // not the coded count.
    for (std::uint32_t i = 1; i <= num_layer_sets_minus1 && i < 1024; ++i)
        for (unsigned j = 0; j <= max_layers_minus1; ++j)
            bits.Flag(true);
    bits.Flag(timing);
    if (timing) {
        bits.Put(1, 32);
        bits.Put(time_scale, 32);
        bits.Flag(false);
        bits.Ue(0); // vps_num_hrd_parameters
    }
    bits.Flag(views > 1 || splitting); // vps_extension_flag
    if (views > 1 || splitting) {
        // The extension starts on a byte boundary, so the gap after its flag is filled with ones.
        while (bits.Used % 8)
            bits.Flag(true);
        // No profile fields are written here, only the level and sub-layer flags.
        Second_Profile.Write(bits, false, max_sub_layers_minus1);
        bits.Flag(splitting);
        for (int k = 0; k < 16; ++k)
            bits.Flag(k == 1); // multiview
        bits.Put(dimension_id_len_minus1, 3);
        bits.Flag(false); // vps_nuh_layer_id_present_flag
        // Each layer's dimension id is its own index, so dimension_id_len_minus1 must leave room
        // for the highest one: a value of 0 gives one bit, enough for layer 1 only.
        for (unsigned i = 1; i <= max_layers_minus1; ++i)
            bits.Put(i, dimension_id_len_minus1 + 1u);
        bits.Put(view_id_len, 4);
        // View ids start at 1, so view_id_len bits must hold the number of views. A length of 0
        // means that no ids are written.
        if (view_id_len != 0)
            for (unsigned k = 0; k < views; ++k)
                bits.Put(k + 1, view_id_len);
        // Each layer depends directly on the one just below it: layer 1 writes 1, and layer 2
        // writes 0, 1.
        for (unsigned i = 1; i <= max_layers_minus1; ++i)
            for (unsigned j = 0; j < i; ++j)
                bits.Flag(j + 1 == i); // direct_dependency_flag
        bits.Flag(false);              // vps_sub_layers_max_minus1_present_flag
        bits.Flag(false);              // max_tid_ref_present_flag
        bits.Flag(false);              // default_ref_layers_active_flag
        // The count is coded minus one: 1 covers the main profile and the second one above, so no
        // further profile follows.
        bits.Ue(1);                    // vps_num_profile_tier_level_minus1
        if (num_layer_sets_minus1 > 0) {
            bits.Ue(0);
            bits.Put(0, 2);
        }
        bits.Put(0, 7);
    }
    bits.Trailing();
    return Bytes(bits);
}

std::string Sps::Rbsp() const {
    Bit_Writer bits;
    bits.Put(vps_id, 4);
    bits.Put(max_sub_layers_minus1, 3);
    bits.Flag(true); // sps_temporal_id_nesting_flag
    Profile.Write(bits, true, max_sub_layers_minus1);
    bits.Ue(id);
    bits.Ue(chroma_format_idc);
    // The separate colour plane flag exists only for 4:4:4.
    if (chroma_format_idc == 3) bits.Flag(false);
    bits.Ue(width);
    bits.Ue(height);
    // Only the bottom edge can be cropped, in chroma units: for 4:2:0 a conf_bottom of 4 removes 8
    // luma rows, turning 1088 into 1080.
    bits.Flag(conf_bottom != 0);
    if (conf_bottom != 0) {
        bits.Ue(0);
        bits.Ue(0);
        bits.Ue(0);
        bits.Ue(conf_bottom);
    }
    bits.Ue(bit_depth_luma_minus8);
    bits.Ue(bit_depth_chroma_minus8);
    bits.Ue(log2_max_pic_order_cnt_lsb_minus4);
    bits.Flag(true); // sps_sub_layer_ordering_info_present_flag
    for (unsigned i = 0; i <= max_sub_layers_minus1; ++i) {
        bits.Ue(4);
        bits.Ue(max_num_reorder_pics);
        bits.Ue(0);
    }
    // These sizes are base-2 logarithms with offsets: coding blocks from 8 to 64 and transform
    // blocks from 4 to 32, then both transform depths 0. Width and height must therefore be
    // multiples of 8 in a valid stream.
    for (const unsigned value : {0u, 3u, 0u, 3u, 0u, 0u})
        bits.Ue(value);
    bits.Flag(false); // scaling_list_enabled_flag
    bits.Flag(true);  // amp_enabled_flag
    bits.Flag(true);  // sample_adaptive_offset_enabled_flag
    bits.Flag(false); // pcm_enabled_flag
    bits.Ue(num_short_term_ref_pic_sets);
    // The cap of 65 lets a count one above the standard's maximum of 64 be written in full, while
    // larger counts stay bounded.
    for (std::uint32_t i = 0; i < num_short_term_ref_pic_sets && i < 65; ++i) {
        // The first set has no earlier set to predict from, so the syntax has no flag for it.
        if (i != 0) bits.Flag(false); // inter_ref_pic_set_prediction_flag
        bits.Ue(num_negative_pics);
        bits.Ue(0);
        for (std::uint32_t k = 0; k < num_negative_pics && k < 17; ++k) {
            // The distances are coded minus one and add up from picture to picture: two pictures
            // write 0 and 1, which mean order count offsets of -1 and -3.
            bits.Ue(k);
            bits.Flag(true);
        }
    }
    bits.Flag(false); // long_term_ref_pics_present_flag
    bits.Flag(true);  // sps_temporal_mvp_enabled_flag
    bits.Flag(true);  // strong_intra_smoothing_enabled_flag
    bits.Flag(vui.has_value());
    if (vui) vui->Write(bits, max_sub_layers_minus1);
    bits.Flag(false); // sps_extension_flag
    // With trailing false the payload ends after the extension flag, without the stop bit.
    if (trailing) bits.Trailing();
    return Bytes(bits);
}

// Only the ids, the two flags and the extra bit count come from the fields. The rest is fixed, and
// several fixed flags decide which syntax follows, so changing one means adding or removing the
// values that depend on it.
std::string Pps::Rbsp() const {
    Bit_Writer bits;
    bits.Ue(id);
    bits.Ue(sps_id);
    bits.Flag(dependent_slice_segments);
    bits.Flag(output_flag_present);
    bits.Put(num_extra_slice_header_bits, 3);
    bits.Flag(false); // sign_data_hiding_flag
    bits.Flag(true);  // cabac_init_present_flag
    bits.Ue(0);
    bits.Ue(0);
    bits.Se(0);       // init_qp_minus26
    bits.Flag(false); // constrained_intra_pred_flag
    bits.Flag(false); // transform_skip_enabled_flag
    bits.Flag(true);  // cu_qp_delta_enabled_flag
    // This depth is present only because the QP delta flag above is true.
    bits.Ue(1);
    bits.Se(0);
    bits.Se(0);
    bits.Flag(false); // pps_slice_chroma_qp_offsets_present_flag
    bits.Flag(false);
    bits.Flag(false);
    bits.Flag(false); // transquant_bypass_enable_flag
    bits.Flag(false); // tiles_enabled_flag
    bits.Flag(false); // entropy_coding_sync_enabled_flag
    bits.Flag(true);  // pps_loop_filter_across_slices_enabled_flag
    bits.Flag(true);  // deblocking_filter_control_present_flag
    bits.Flag(false);
    bits.Flag(false);
    // The two deblocking offsets follow because the control flag is on and the disable flag just
    // above is off.
    bits.Se(0);
    bits.Se(0);
    bits.Flag(false); // pps_scaling_list_data_present_flag
    bits.Flag(false); // lists_modification_present_flag
    bits.Ue(0);
    bits.Flag(false); // slice_segment_header_extension_present_flag
    bits.Flag(false); // pps_extension_flag
    bits.Trailing();
    return Bytes(bits);
}

// The sps must be the one the slice refers to, as it sets the width of the order count field.
std::string Slice::Rbsp(const Sps& sps) const {
    Bit_Writer bits;
    bits.Flag(first_slice_segment_in_pic);
    // Types 16 to 23 are the random access range, whose slice headers carry one more flag before
    // the PPS id.
    if (nal_unit_type >= 16 && nal_unit_type <= 23) bits.Flag(false);
    bits.Ue(pps_id);
    if (first_slice_segment_in_pic) {
        bits.Ue(slice_type);
        // IDR pictures, types 19 and 20, have no order count in the header. For the others,
        // log2_max_pic_order_cnt_lsb_minus4 of 0 gives 4 bits, so values 0 to 15.
        if (nal_unit_type != 19 && nal_unit_type != 20)
            bits.Put(pic_order_cnt_lsb, sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    }
    bits.Trailing();
    // The filler goes after the trailing bits and has no zero bytes, so it cannot form a start
    // code.
    for (std::uint32_t k = 0; k < Data_Bytes; ++k)
        bits.Put(0x55, 8);
    return Bytes(bits);
}

std::string Aud(std::uint8_t pic_type) {
    Bit_Writer bits;
    bits.Put(pic_type, 3);
    // The stop bit and padding complete the byte: pic_type 2 gives 010 1 0000, or 0x50.
    bits.Trailing();
    return Nal(35, Bytes(bits));
}

// Writes a fixed head of 23 bytes, or 6 when layered, then the arrays. The profile and level in
// the head are constants and are not taken from the units, so they need not match the parameter
// sets passed in.
std::string Hvcc(const std::vector<Record_Array>& arrays, std::uint8_t length_size_minus_one, bool layered) {
    Bit_Writer bits;
    bits.Put(1, 8);
    if (!layered) {
        bits.Put(0, 2);
        bits.Flag(false);
        bits.Put(1, 5);
        bits.Put(0x60000000, 32);
        bits.Put(0x900000000000ULL, 48);
        // The level is coded as 30 times its number, so 120 is level 4.
        bits.Put(120, 8);
    }
    // The runs of ones here and below are reserved bits that bring the short fields to whole
    // bytes.
    bits.Put(0xF, 4);
    bits.Put(0, 12);
    bits.Put(0x3F, 6);
    bits.Put(0, 2);
    if (!layered) {
        bits.Put(0x3F, 6);
        bits.Put(1, 2);
        bits.Put(0x1F, 5);
        bits.Put(0, 3);
        bits.Put(0x1F, 5);
        bits.Put(0, 3);
        bits.Put(0, 16);
        bits.Put(0, 2);
    } else {
        bits.Put(3, 2);
    }
    bits.Put(1, 3);
    bits.Flag(true);
    bits.Put(length_size_minus_one, 2);
    bits.Put(arrays.size(), 8);
    std::string out = Bytes(bits);
    for (const Record_Array& array : arrays) {
        // The top bit marks the array as complete: type 33 gives 0x80 | 0x21 = 0xA1.
        out += static_cast<char>(0x80 | (array.type & 0x3F));
        out += static_cast<char>(array.Units.size() >> 8);
        out += static_cast<char>(array.Units.size());
        for (std::size_t k = 0; k < array.Units.size(); ++k) {
            // The override changes only the declared length of the array's first unit; its bytes
            // are still written in full, so the two can disagree.
            const std::size_t length = k == 0 && array.Length_Override ? *array.Length_Override : array.Units[k].size();
            out += static_cast<char>(length >> 8);
            out += static_cast<char>(length);
            out += array.Units[k];
        }
    }
    return out;
}

// Lays HEVC units out like an AVC configuration record: five fixed bytes, then counted lists. With
// flv, VPS and SPS units share one list, VPS first; otherwise each kind has its own. One unit of
// each gives a count byte of 0xE2 in the first case and 0xE1 twice in the second.
std::string Legacy_Record(const std::vector<std::string>& vps_units, const std::vector<std::string>& sps_units,
                          const std::vector<std::string>& pps_units, bool flv) {
    std::string out("\x01\x00\x00\x00\xFF", 5);
    if (flv) {
        std::vector<std::string> both = vps_units;
        both.insert(both.end(), sps_units.begin(), sps_units.end());
        // The count has the low 5 bits under three marker bits, so a list can hold at most 31
        // units.
        out += static_cast<char>(0xE0 | both.size());
        Put_Units(out, both);
    } else {
        out += static_cast<char>(0xE0 | vps_units.size());
        Put_Units(out, vps_units);
        out += static_cast<char>(0xE0 | sps_units.size());
        Put_Units(out, sps_units);
    }
    // The PPS count uses the whole byte, with no marker bits.
    out += static_cast<char>(pps_units.size());
    Put_Units(out, pps_units);
    return out;
}

} // namespace hevc_writer
