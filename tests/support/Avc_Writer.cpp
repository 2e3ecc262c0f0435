/*
 * Writes H.264 test streams. Field writers fill a Bit_Writer, Bytes_Of turns it into a string, Nal
 * adds the header byte and escaping, and Annex_B, Length_Prefixed or Avcc frame the finished
 * units. The Rbsp methods return bare payloads that still have to go through Nal, while
 * Slice::Unit, Sei, Aud and Filler return whole units. Sei_Message results must be gathered by Sei
 * first. Slices, buffering periods and picture timing take field widths and presence from the
 * parameter sets passed in, so these must be the ones the stream carries.
 */
#include "Avc_Writer.h"

namespace avc_writer {

std::string Bytes_Of(const Bit_Writer& bits) {
    return std::string(bits.Data.begin(), bits.Data.end());
}

std::string Escape(const std::string& rbsp) {
    std::string out;
    unsigned zeros = 0;
    for (const char c : rbsp) {
        const auto byte = static_cast<std::uint8_t>(c);
        // After two zero bytes, a byte of 0 to 3 could look like a start code or an escape, so 03
        // goes in front: 00 00 01 becomes 00 00 03 01. The count restarts after the insertion and
        // the byte itself is then counted, so four zeros become 00 00 03 00 00.
        if (zeros >= 2 && byte <= 3) {
            out += '\x03';
            zeros = 0;
        }
        out += c;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::string Nal(std::uint8_t nal_ref_idc, std::uint8_t type, const std::string& rbsp) {
    // Two bits of nal_ref_idc above five bits of type: 3 and 7 give 0x67. The header byte itself
    // stays outside the escaping.
    return std::string(1, static_cast<char>((nal_ref_idc & 3) << 5 | (type & 0x1F))) + Escape(rbsp);
}

std::string Annex_B(const std::vector<std::string>& units, bool long_start_codes) {
    std::string out;
    for (const std::string& unit : units) {
        // The explicit lengths are needed because the literals begin with zero bytes, which would
        // otherwise end the string at once.
        out += long_start_codes ? std::string("\0\0\0\x01", 4) : std::string("\0\0\x01", 3);
        out += unit;
    }
    return out;
}

std::string Length_Prefixed(const std::vector<std::string>& units, unsigned size_bytes) {
    std::string out;
    for (const std::string& unit : units) {
        // Writes the length high byte first: 300 in 2 bytes is 01 2C. A length too large for
        // size_bytes loses its upper bytes, so the field must be wide enough for the largest unit.
        for (unsigned k = size_bytes; k-- > 0;)
            out += static_cast<char>(unit.size() >> (8 * k));
        out += unit;
    }
    return out;
}

void Hrd::Write(Bit_Writer& bits) const {
    // The override changes only the declared count; the loop still writes what Entries holds, so
    // the two can disagree. Without an override Entries must not be empty, as size() - 1 would
    // wrap.
    bits.Ue(Cpb_Cnt_Minus1_Override != 0xFFFFFFFF ? Cpb_Cnt_Minus1_Override : Entries.size() - 1);
    bits.Put(bit_rate_scale, 4);
    bits.Put(cpb_size_scale, 4);
    for (const Entry& entry : Entries) {
        bits.Ue(entry.bit_rate_value_minus1);
        bits.Ue(entry.cpb_size_value_minus1);
        bits.Flag(entry.cbr_flag);
    }
    // These lengths set the widths of later SEI fields: Buffering_Period and Pic_Timing add the 1
    // back when they write the delays.
    bits.Put(initial_cpb_removal_delay_length_minus1, 5);
    bits.Put(cpb_removal_delay_length_minus1, 5);
    bits.Put(dpb_output_delay_length_minus1, 5);
    bits.Put(time_offset_length, 5);
}

void Vui::Write(Bit_Writer& bits) const {
    bits.Flag(aspect_ratio_idc != 0);
    if (aspect_ratio_idc != 0) {
        bits.Put(aspect_ratio_idc, 8);
        // 255 is Extended_SAR, the one value followed by an explicit width and height.
        if (aspect_ratio_idc == 255) {
            bits.Put(sar_width, 16);
            bits.Put(sar_height, 16);
        }
    }
    bits.Flag(false); // overscan_info_present_flag
    bits.Flag(video_signal_type);
    if (video_signal_type) {
        bits.Put(video_format, 3);
        bits.Flag(full_range);
        bits.Flag(colour_description);
        if (colour_description) {
            bits.Put(colour_primaries, 8);
            bits.Put(transfer_characteristics, 8);
            bits.Put(matrix_coefficients, 8);
        }
    }
    bits.Flag(chroma_loc);
    if (chroma_loc) {
        bits.Ue(chroma_loc_top);
        bits.Ue(chroma_loc_bottom);
    }
    bits.Flag(timing);
    if (timing) {
        bits.Put(num_units_in_tick, 32);
        bits.Put(time_scale, 32);
        bits.Flag(fixed_frame_rate);
    }
    bits.Flag(Nal_Hrd.has_value());
    if (Nal_Hrd) Nal_Hrd->Write(bits);
    bits.Flag(Vcl_Hrd.has_value());
    if (Vcl_Hrd) Vcl_Hrd->Write(bits);
    // The flag is there once if either HRD is present, not once for each.
    if (Nal_Hrd || Vcl_Hrd) bits.Flag(false); // low_delay_hrd_flag
    bits.Flag(pic_struct_present);
    bits.Flag(false); // bitstream_restriction_flag
}

// Leaves out the trailing bits, so that Subset_Rbsp can go on with its extension after the same
// fields that Rbsp writes.
void Sps::Write_Data(Bit_Writer& bits) const {
    bits.Put(profile_idc, 8);
    bits.Put(constraint_flags, 8);
    bits.Put(level_idc, 8);
    bits.Ue(id);
    // Only these profiles carry chroma format, bit depths and scaling lists. For others, such as
    // 66 or 77, the members are ignored and a reader has to assume 8-bit 4:2:0.
    switch (profile_idc) {
    case 44:
    case 83:
    case 86:
    case 100:
    case 110:
    case 118:
    case 122:
    case 128:
    case 138:
    case 244: {
        bits.Ue(chroma_format_idc);
        if (chroma_format_idc == 3) bits.Flag(false); // separate_colour_plane_flag
        bits.Ue(bit_depth_luma_minus8);
        bits.Ue(bit_depth_chroma_minus8);
        bits.Flag(false); // qpprime_y_zero_transform_bypass_flag
        bits.Flag(scaling_matrix);
        if (scaling_matrix) {
            // Six 4x4 lists of 16 coefficients come first, then the 8x8 lists of 64: two of them,
            // or six for 4:4:4.
            const int lists = chroma_format_idc == 3 ? 12 : 8;
            for (int k = 0; k < lists; ++k) {
                bits.Flag(true);
                // A flat list: delta_scale 0 for every coefficient.
                for (int j = 0; j < (k < 6 ? 16 : 64); ++j)
                    bits.Se(0);
            }
        }
        break;
    }
    default:
        break;
    }
    bits.Ue(log2_max_frame_num_minus4);
    bits.Ue(pic_order_cnt_type);
    if (pic_order_cnt_type == 0) {
        bits.Ue(log2_max_pic_order_cnt_lsb_minus4);
    } else if (pic_order_cnt_type == 1) {
        bits.Flag(false); // delta_pic_order_always_zero_flag
        bits.Se(0);       // offset_for_non_ref_pic
        bits.Se(0);       // offset_for_top_to_bottom_field
        bits.Ue(num_ref_frames_in_pic_order_cnt_cycle);
        // The cap bounds only the offsets written; the count above goes out unchanged, so a huge
        // declared cycle doesn't make a huge stream.
        for (std::uint32_t k = 0; k < num_ref_frames_in_pic_order_cnt_cycle && k < 1024; ++k)
            bits.Se(2);
    }
    bits.Ue(max_num_ref_frames);
    bits.Flag(false); // gaps_in_frame_num_value_allowed_flag
    bits.Ue(pic_width_in_mbs_minus1);
    // A map unit is one macroblock row when frame_mbs_only is set and two when it isn't: a value
    // of 33 with frame_mbs_only off means 34 * 2 * 16 = 1088 lines.
    bits.Ue(pic_height_in_map_units_minus1);
    bits.Flag(frame_mbs_only);
    if (!frame_mbs_only) bits.Flag(mb_adaptive_frame_field);
    bits.Flag(true); // direct_8x8_inference_flag
    // Offsets are in crop units, not pixels. For 4:2:0 with frame_mbs_only set a unit is 2 lines,
    // so crop_bottom 4 cuts 1088 lines to 1080.
    const bool cropping = crop_left || crop_right || crop_top || crop_bottom;
    bits.Flag(cropping);
    if (cropping) {
        bits.Ue(crop_left);
        bits.Ue(crop_right);
        bits.Ue(crop_top);
        bits.Ue(crop_bottom);
    }
    bits.Flag(vui.has_value());
    if (vui) vui->Write(bits);
}

std::string Sps::Rbsp() const {
    Bit_Writer bits;
    Write_Data(bits);
    bits.Trailing();
    // Trailer goes after the stop bit and its alignment, so its bytes lie outside the SPS syntax.
    // Subset_Rbsp doesn't append it.
    return Bytes_Of(bits) + Trailer;
}

std::string Sps::Subset_Rbsp() const {
    Bit_Writer bits;
    Write_Data(bits);
    // The multiview profiles. Each view's id equals its index, so num_views_minus1 of 1 writes the
    // ids 0 and 1, the latter being the view_id that Slice::Unit uses.
    if (profile_idc == 118 || profile_idc == 128) {
        bits.Flag(true); // bit_equal_to_one
        bits.Ue(num_views_minus1);
        for (std::uint32_t k = 0; k <= num_views_minus1; ++k)
            bits.Ue(k); // view_id
    }
    bits.Trailing();
    return Bytes_Of(bits);
}

std::string Pps::Rbsp() const {
    Bit_Writer bits;
    bits.Ue(id);
    bits.Ue(sps_id);
    bits.Flag(cabac);
    bits.Flag(bottom_field_pic_order_in_frame_present);
    bits.Ue(num_slice_groups_minus1);
    if (num_slice_groups_minus1 > 0) {
        bits.Ue(slice_group_map_type);
        if (slice_group_map_type == 6) {
            bits.Ue(pic_size_in_map_units_minus1);
            unsigned width = 0;
            // Smallest width that can number all groups, Ceil(Log2(count)): 3 groups need 2 bits.
            // Every map unit is then put in group 0.
            while ((1u << width) < num_slice_groups_minus1 + 1)
                ++width;
            // As with the SPS offsets, the cap limits what is written but not the count declared
            // before it.
            for (std::uint32_t k = 0; k <= pic_size_in_map_units_minus1 && k < 100000; ++k)
                bits.Put(0, width);
        }
    }
    bits.Ue(num_ref_idx_l0_default_active_minus1);
    bits.Ue(num_ref_idx_l1_default_active_minus1);
    bits.Flag(weighted_pred);
    bits.Put(weighted_bipred_idc, 2);
    bits.Se(0); // pic_init_qp_minus26
    bits.Se(0); // pic_init_qs_minus26
    bits.Se(0); // chroma_qp_index_offset
    bits.Flag(deblocking_filter_control_present);
    bits.Flag(false); // constrained_intra_pred_flag
    bits.Flag(redundant_pic_cnt_present);
    // The optional tells absence from false. If it is empty the PPS ends here and a reader infers
    // the values; if it holds false, all three fields are still written.
    if (transform_8x8_mode) {
        bits.Flag(*transform_8x8_mode);
        bits.Flag(false); // pic_scaling_matrix_present_flag
        bits.Se(0);       // second_chroma_qp_index_offset
    }
    bits.Trailing();
    return Bytes_Of(bits);
}

std::string Slice::Rbsp(const Sps& sps, const Pps& pps) const {
    Bit_Writer bits;
    bits.Ue(first_mb_in_slice);
    bits.Ue(slice_type);
    bits.Ue(pps_id);
    // The width comes from the SPS: log2_max_frame_num_minus4 of 0 gives 4 bits, which hold frame
    // numbers 0 to 15. With another SPS than the reader's, every later field would shift.
    bits.Put(frame_num, sps.log2_max_frame_num_minus4 + 4);
    if (!sps.frame_mbs_only) {
        bits.Flag(field_pic);
        if (field_pic) bits.Flag(bottom_field);
    }
    // Only type 5 counts as IDR, so a type 20 slice gets no idr_pic_id, in line with the
    // non_idr_flag that Unit sets.
    const bool idr = nal_unit_type == 5;
    if (idr) bits.Ue(idr_pic_id);
    if (sps.pic_order_cnt_type == 0) {
        bits.Put(pic_order_cnt_lsb, sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
        // The bottom field's delta belongs to frames only; a field picture has no second field to
        // describe.
        if (pps.bottom_field_pic_order_in_frame_present && !field_pic) bits.Se(0);
    } else if (sps.pic_order_cnt_type == 1) {
        bits.Se(0); // delta_pic_order_cnt[0]
        if (pps.bottom_field_pic_order_in_frame_present && !field_pic) bits.Se(0);
    }
    const std::uint32_t kind = slice_type % 5;
    if (kind == 1) bits.Flag(true);                            // direct_spatial_mv_pred_flag
    if (kind == 0 || kind == 1 || kind == 3) bits.Flag(false); // num_ref_idx_active_override_flag
    if (kind != 2 && kind != 4) {
        bits.Flag(false); // ref_pic_list_modification_flag_l0
        // B slices have a second reference list, hence a second flag.
        if (kind == 1) bits.Flag(false);
    }
    if (nal_ref_idc != 0) {
        if (idr) {
            bits.Flag(false); // no_output_of_prior_pics_flag
            bits.Flag(false); // long_term_reference_flag
        } else {
            // Operation 5 marks all reference pictures unused and resets the picture order; the 0
            // after it ends the list of operations.
            bits.Flag(mmco5);
            if (mmco5) {
                bits.Ue(5);
                bits.Ue(0);
            }
        }
    }
    if (pps.cabac && kind != 2 && kind != 4) bits.Ue(0);   // cabac_init_idc
    bits.Se(0);                                            // slice_qp_delta
    // Value 1 turns the filter off, so the two filter offsets must not follow.
    if (pps.deblocking_filter_control_present) bits.Ue(1); // disable_deblocking_filter_idc
    // Slice data: never decoded, a few bytes of anything but start codes.
    for (std::uint32_t k = 0; k < Data_Bytes; ++k)
        bits.Put(0xA5, 8);
    bits.Trailing();
    return Bytes_Of(bits);
}

std::string Slice::Unit(const Sps& sps, const Pps& pps) const {
    // Type 20 needs three more header bytes before the slice. The fields below add up to 24 bits,
    // so no alignment is needed, and Nal escapes them together with the slice.
    if (nal_unit_type != 20) return Nal(nal_ref_idc, nal_unit_type, Rbsp(sps, pps));
    // nal_unit_header_mvc_extension() of a second view (view_id 1), not an IDR picture.
    Bit_Writer extension;
    extension.Flag(false); // svc_extension_flag
    extension.Flag(true);  // non_idr_flag
    extension.Put(0, 6);   // priority_id
    extension.Put(1, 10);  // view_id
    extension.Put(0, 3);   // temporal_id
    extension.Flag(false); // anchor_pic_flag
    extension.Flag(true);  // inter_view_flag
    extension.Flag(true);  // reserved_one_bit
    return Nal(nal_ref_idc, nal_unit_type, Bytes_Of(extension) + Rbsp(sps, pps));
}

std::string Aud(std::uint8_t primary_pic_type) {
    // Three bits of type, then the stop bit 0x10 and four zeros: type 7 gives 0xF0.
    return Nal(0, 9, std::string(1, static_cast<char>((primary_pic_type & 7) << 5 | 0x10)));
}

std::string Filler(std::size_t size) {
    return Nal(0, 12, std::string(size, '\xFF') + '\x80');
}

std::string Sei_Message(std::uint32_t type, const std::string& payload) {
    std::string out;
    // Type and size are each a run of FF bytes worth 255, then a last byte below 255. A size of
    // 300 is FF 2D, and exactly 255 is FF 00, so the last byte is there even when it is zero.
    for (std::uint32_t t = type;; t -= 255) {
        if (t < 255) {
            out += static_cast<char>(t);
            break;
        }
        out += '\xFF';
    }
    for (std::size_t s = payload.size();; s -= 255) {
        if (s < 255) {
            out += static_cast<char>(s);
            break;
        }
        out += '\xFF';
    }
    return out + payload;
}

std::string Sei(const std::vector<std::string>& messages) {
    std::string rbsp;
    for (const std::string& message : messages)
        rbsp += message;
    // One stop byte ends the whole unit, not each message; messages are whole bytes, so it is
    // always 0x80.
    return Nal(0, 6, rbsp + '\x80');
}

std::string Buffering_Period(const Sps& sps) {
    Bit_Writer bits;
    bits.Ue(sps.id);
    // Writes a delay and an offset for each entry, NAL HRD before VCL HRD. Without an HRD, the SPS
    // id is the only field.
    if (sps.vui)
        for (const std::optional<Hrd>* hrd : {&sps.vui->Nal_Hrd, &sps.vui->Vcl_Hrd})
            if (*hrd)
                for (std::size_t k = 0; k < (*hrd)->Entries.size(); ++k) {
                    // 90000 ticks of the 90 kHz clock are one second. The number needs 17 bits, so
                    // the length_minus1 member has to be at least 16 to hold it.
                    bits.Put(90000, (*hrd)->initial_cpb_removal_delay_length_minus1 + 1);
                    bits.Put(0, (*hrd)->initial_cpb_removal_delay_length_minus1 + 1);
                }
    // A payload that stops inside a byte is closed with a 1 bit and aligned; one that ends on a
    // byte boundary gets nothing added.
    if (bits.Used % 8) {
        bits.Put(1, 1);
        bits.Align();
    }
    return Sei_Message(0, Bytes_Of(bits));
}

std::string Pic_Timing(const Sps& sps, std::uint8_t pic_struct, const std::vector<Clock_Timestamp>& clocks) {
    // Number of clock timestamps for each pic_struct: 0 (frame) has 1, 3 (top then bottom field)
    // has 2, 5 (a field repeated) has 3. Values above 8 wrap around in the lookup but are written
    // as passed.
    static constexpr std::uint8_t Clock_Counts[9] = {1, 1, 1, 2, 2, 3, 3, 2, 3};
    Bit_Writer bits;
    const Hrd* hrd = nullptr;
    // The delays are written once even if both HRDs exist; the NAL HRD then supplies the widths.
    if (sps.vui) hrd = sps.vui->Nal_Hrd ? &*sps.vui->Nal_Hrd : sps.vui->Vcl_Hrd ? &*sps.vui->Vcl_Hrd : nullptr;
    if (hrd) {
        bits.Put(0, hrd->cpb_removal_delay_length_minus1 + 1);
        bits.Put(0, hrd->dpb_output_delay_length_minus1 + 1);
    }
    if (sps.vui && sps.vui->pic_struct_present) {
        bits.Put(pic_struct, 4);
        for (std::uint8_t k = 0; k < Clock_Counts[pic_struct % 9]; ++k) {
            // A slot without a clock is still written, as a cleared flag; clocks beyond the count
            // are left out.
            if (k >= clocks.size()) {
                bits.Flag(false);
                continue;
            }
            const Clock_Timestamp& c = clocks[k];
            bits.Flag(true);
            bits.Put(0, 2); // ct_type
            bits.Flag(false);
            bits.Put(c.counting_type, 5);
            // With the full timestamp flag set, seconds, minutes and hours follow without a
            // presence flag for each.
            bits.Flag(true); // full_timestamp_flag
            bits.Flag(false);
            bits.Flag(false);
            bits.Put(c.n_frames, 8);
            bits.Put(c.seconds, 6);
            bits.Put(c.minutes, 6);
            bits.Put(c.hours, 5);
            if (hrd && hrd->time_offset_length) bits.Put(0, hrd->time_offset_length);
        }
    }
    if (bits.Used % 8) {
        bits.Put(1, 1);
        bits.Align();
    }
    return Sei_Message(1, Bytes_Of(bits));
}

std::string Recovery_Point() {
    Bit_Writer bits;
    bits.Ue(0);
    bits.Flag(true);
    bits.Flag(false);
    bits.Put(0, 2);
    // The fields take 5 bits, so the closing 1 bit is always needed and the payload is the single
    // byte 0xC4.
    bits.Put(1, 1);
    bits.Align();
    return Sei_Message(6, Bytes_Of(bits));
}

std::string Ga94_Cc_Data(const std::string& cc_data) {
    return Sei_Message(4, std::string("\xB5\x00\x31GA94\x03", 8) + cc_data);
}

std::string Ga94_Bar_Data(std::uint16_t top_bar_end, std::uint16_t bottom_bar_start) {
    Bit_Writer bits;
    // The four flags are top, bottom, left and right, so 0xC announces just two values. Each is 14
    // bits behind two 1 bits: a top_bar_end of 138 is stored as C0 8A.
    bits.Put(0xC, 4); // top and bottom bars
    bits.Put(0xF, 4);
    bits.Put(3, 2);
    bits.Put(top_bar_end, 14);
    bits.Put(3, 2);
    bits.Put(bottom_bar_start, 14);
    bits.Put(0xFF, 8);
    return Sei_Message(4, std::string("\xB5\x00\x31GA94\x06", 8) + Bytes_Of(bits));
}

std::string Dtg1_Afd(std::uint8_t active_format) {
    // The literal is split because D is a hex digit: joined, \x31D would be read as one escape.
    // 0x41 says that a format follows, and the format sits in the low 4 bits, so 8 gives 0xF8.
    return Sei_Message(4, std::string("\xB5\x00\x31"
                                      "DTG1",
                                      7) +
                              '\x41' + static_cast<char>(0xF0 | (active_format & 0x0F)));
}

const std::string Uuid_X264("\xDC\x45\xE9\xBD\xE6\xD9\x48\xB7\x96\x2C\xD8\x20\xD9\x23\xEE\xEF", 16);
// The UUID contains a zero byte, so the length of 16 must be given to keep the bytes after it.
const std::string Uuid_Bluray("\x17\xEE\x8C\x60\xF8\x4D\x11\xD9\x8C\xD6\x08\x00\x20\x0C\x9A\x66", 16);

std::string Unregistered(const std::string& uuid, const std::string& data) {
    return Sei_Message(5, uuid + data);
}

std::string Mdpm(const std::vector<std::string>& packs) {
    std::string data = "MDPM";
    // The count is a single byte, and the packs are joined as given, with no length of their own.
    data += static_cast<char>(packs.size());
    for (const std::string& pack : packs)
        data += pack;
    return Unregistered(Uuid_Bluray, data);
}

std::string Mastering_Display() {
    Bit_Writer bits;
    // Green, blue, red (x, y) in 0.00002 steps, white point D65, then max and min luminance in 0.0001 cd/m2.
    for (const std::uint16_t value : {8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450})
        bits.Put(value, 16);
    // 10000000 steps are 1000 cd/m2 and 50 steps are 0.005 cd/m2. All fields are whole bytes, 24
    // in total, so no alignment follows.
    bits.Put(10000000, 32);
    bits.Put(50, 32);
    return Sei_Message(137, Bytes_Of(bits));
}

std::string Light_Level(std::uint16_t max_cll, std::uint16_t max_fall) {
    Bit_Writer bits;
    bits.Put(max_cll, 16);
    bits.Put(max_fall, 16);
    return Sei_Message(144, Bytes_Of(bits));
}

std::string Alternative_Transfer(std::uint8_t preferred) {
    return Sei_Message(147, std::string(1, static_cast<char>(preferred)));
}

// Units go in complete with their NAL header, each behind a 16-bit big-endian length.
// length_size_minus_one must be one less than the size_bytes given to Length_Prefixed for the
// samples, so 3 for 4-byte lengths.
std::string Avcc(const std::vector<std::string>& sps_units, const std::vector<std::string>& pps_units,
                 bool with_version, std::uint8_t length_size_minus_one, std::uint8_t profile, std::uint8_t level) {
    std::string out;
    if (with_version) out += '\x01';
    out += static_cast<char>(profile);
    out += '\x00';
    out += static_cast<char>(level);
    out += static_cast<char>(0xFC | (length_size_minus_one & 3));
    // Three reserved 1 bits and a 5-bit count: one SPS gives 0xE1. The loop writes every unit, so
    // more than 31 would no longer agree with the count. The PPS count below has a full byte.
    out += static_cast<char>(0xE0 | (sps_units.size() & 0x1F));
    for (const std::string& unit : sps_units) {
        out += static_cast<char>(unit.size() >> 8);
        out += static_cast<char>(unit.size());
        out += unit;
    }
    out += static_cast<char>(pps_units.size());
    for (const std::string& unit : pps_units) {
        out += static_cast<char>(unit.size() >> 8);
        out += static_cast<char>(unit.size());
        out += unit;
    }
    return out;
}

} // namespace avc_writer
