// AV1 sequence header (profile, level, size, bit depth, colour configuration, film grain) and the start of the frame
// header (the frame type, for the GOP text, and the frame count).
#include "parsers/video/av1/File_Av1.h"

#include "parsers/shared/Colour_Names.h"

#include <string>

namespace orbicle {

namespace {

const char* Av1_Frame_Type_Name(std::uint8_t frame_type) {
    // The mask keeps the index inside the four names for whatever value is passed.
    static constexpr const char* Names[4] = {"Key", "Inter", "Intra Only", "Switch"};
    return Names[frame_type & 3];
}

const char* Av1_Colour_Range_Name(bool full) {
    return full ? "Full" : "Limited";
}

// Position 0 gives an empty name, and the sequence header then fills no position field.
const char* Av1_Chroma_Position_Name(std::uint8_t position) {
    switch (position) {
    case 1:
        return "Type 0";
    case 2:
        return "Type 2";
    case 3:
        return "3";
    default:
        return "";
    }
}

vosk::WideString Av1_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

void File_Av1::Parse_Sequence_Header() {
    // The fields are read strictly in bitstream order. Many are present only if an earlier flag or
    // value says so, so even a skipped field must have its exact width and condition: one bit too
    // many or too few shifts everything behind it, size and colour included.
    std::uint8_t seq_profile = 0, seq_level_idx_0 = 0, frame_width_bits_minus_1 = 0, frame_height_bits_minus_1 = 0;
    std::uint32_t max_frame_width_minus_1 = 0, max_frame_height_minus_1 = 0;
    // 2 means "unspecified" for all three, which also keeps the srgb test below false when the
    // stream has no colour description.
    std::uint8_t color_primaries = 2, transfer_characteristics = 2, matrix_coefficients = 2;
    std::uint8_t chroma_sample_position = 0;
    bool reduced_still_picture_header = false, mono_chrome = false, color_description_present_flag = false;
    bool color_range = false, subsampling_x = false, subsampling_y = false, film_grain_params_present = false;
    std::uint8_t bit_depth = 8;

    Begin_BitReading();
    Read_Bits_UInt8(3, seq_profile, "seq_profile");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Av1_Profile_Name(seq_profile));
    Skip_Bit_Flag("still_picture");
    Read_Bit_Flag(reduced_still_picture_header, "reduced_still_picture_header");
    // Stored for every sequence header, even one that fills no fields, since Parse_Frame_Header
    // needs it to know the layout of its header.
    Reduced_Still_Picture = reduced_still_picture_header;
    if (reduced_still_picture_header) {
        Read_Bits_UInt8(5, seq_level_idx_0, "seq_level_idx[0]");
    } else {
        bool timing_info_present_flag = false, decoder_model_info_present_flag = false;
        bool initial_display_delay_present_flag = false;
        std::uint8_t buffer_delay_length_minus_1 = 0, operating_points_cnt_minus_1 = 0;
        Read_Bit_Flag(timing_info_present_flag, "timing_info_present_flag");
        if (timing_info_present_flag) {
            bool equal_picture_interval = false;
            Skip_Bits_UInt32(32, "num_units_in_tick");
            Skip_Bits_UInt32(32, "time_scale");
            Read_Bit_Flag(equal_picture_interval, "equal_picture_interval");
            if (equal_picture_interval) {
                // uvlc(): leading zeros, then as many value bits.
                std::uint8_t leading_zeros = 0;
                // The loop also consumes the 1 bit that ends the zeros. For the bits 00101 it
                // counts two zeros, takes the 1, and leaves the two value bits 01 to be skipped.
                // With 32 zeros there are no value bits.
                while (Is_Element_Usable() && Bit_Reader.Bits_Remaining != 0 && Bit_Reader.Read_Bits(1) == 0 &&
                       leading_zeros < 32)
                    ++leading_zeros;
                if (leading_zeros < 32) Skip_Bits_UInt32(leading_zeros, "num_ticks_per_picture_minus_1");
                // Further fields must follow, so having no bits left means that the data ended too
                // early.
                if (Bit_Reader.Bits_Remaining == 0 && leading_zeros != 0) Mark_Data_Untrusted("Size is wrong");
            }
            Read_Bit_Flag(decoder_model_info_present_flag, "decoder_model_info_present_flag");
            if (decoder_model_info_present_flag) {
                // Kept because it gives the width of the two delays of each operating point: a
                // value of 9 means 10 bits each.
                Read_Bits_UInt8(5, buffer_delay_length_minus_1, "buffer_delay_length_minus_1");
                Skip_Bits_UInt32(32, "num_units_in_decoding_tick");
                Skip_Bits_UInt8(5, "buffer_removal_time_length_minus_1");
                Skip_Bits_UInt8(5, "frame_presentation_time_length_minus_1");
            }
        }
        Read_Bit_Flag(initial_display_delay_present_flag, "initial_display_delay_present_flag");
        Read_Bits_UInt8(5, operating_points_cnt_minus_1, "operating_points_cnt_minus_1");
        // The count is stored minus one, so there is at least one operating point and at most 32.
        // The usability test ends the loop early when the data runs out.
        for (std::uint8_t i = 0; i <= operating_points_cnt_minus_1 && Is_Element_Usable(); ++i) {
            Push_Element_Named("operating_point");
            std::uint8_t seq_level_idx = 0;
            Skip_Bits_UInt16(12, "operating_point_idc[i]");
            Read_Bits_UInt8(5, seq_level_idx, "seq_level_idx[i]");
            // The level reported for the stream is that of the first operating point.
            if (i == 0) seq_level_idx_0 = seq_level_idx;
            // The tier bit exists only from index 8 on, which is level 4.0.
            if (seq_level_idx > 7) Skip_Bit_Flag("seq_tier[i]");
            if (decoder_model_info_present_flag) {
                bool decoder_model_present_for_this_op = false;
                Read_Bit_Flag(decoder_model_present_for_this_op, "decoder_model_present_for_this_op[i]");
                if (decoder_model_present_for_this_op) {
                    Skip_Bits_UInt32(buffer_delay_length_minus_1 + 1, "decoder_buffer_delay[op]");
                    Skip_Bits_UInt32(buffer_delay_length_minus_1 + 1, "encoder_buffer_delay[op]");
                    Skip_Bit_Flag("low_delay_mode_flag[op]");
                }
            }
            if (initial_display_delay_present_flag) {
                bool present = false;
                Read_Bit_Flag(present, "initial_display_delay_present_for_this_op[i]");
                if (present) Skip_Bits_UInt8(4, "initial_display_delay_minus_1[i]");
            }
            Pop_Element();
        }
    }
    Read_Bits_UInt8(4, frame_width_bits_minus_1, "frame_width_bits_minus_1");
    Read_Bits_UInt8(4, frame_height_bits_minus_1, "frame_height_bits_minus_1");
    // The widths of these two fields are themselves coded, from 1 to 16 bits. A
    // frame_width_bits_minus_1 of 10 means 11 bits, and 1919 read from them is a width of 1920.
    Read_Bits_UInt32(frame_width_bits_minus_1 + 1, max_frame_width_minus_1, "max_frame_width_minus_1");
    Read_Bits_UInt32(frame_height_bits_minus_1 + 1, max_frame_height_minus_1, "max_frame_height_minus_1");
    if (!reduced_still_picture_header) {
        bool frame_id_numbers_present_flag = false;
        Read_Bit_Flag(frame_id_numbers_present_flag, "frame_id_numbers_present_flag");
        if (frame_id_numbers_present_flag) {
            Skip_Bits_UInt8(4, "delta_frame_id_length_minus2");
            Skip_Bits_UInt8(3, "frame_id_length_minus1");
        }
    }
    Skip_Bit_Flag("use_128x128_superblock");
    Skip_Bit_Flag("enable_filter_intra");
    Skip_Bit_Flag("enable_intra_edge_filter");
    if (!reduced_still_picture_header) {
        bool enable_order_hint = false, seq_choose_screen_content_tools = false;
        bool seq_force_screen_content_tools = true;
        Skip_Bit_Flag("enable_interintra_compound");
        Skip_Bit_Flag("enable_masked_compound");
        Skip_Bit_Flag("enable_warped_motion");
        Skip_Bit_Flag("enable_dual_filter");
        Read_Bit_Flag(enable_order_hint, "enable_order_hint");
        if (enable_order_hint) {
            Skip_Bit_Flag("enable_jnt_comp");
            Skip_Bit_Flag("enable_ref_frame_mvs");
        }
        Read_Bit_Flag(seq_choose_screen_content_tools, "seq_choose_screen_content_tools");
        if (!seq_choose_screen_content_tools) Read_Bit_Flag(seq_force_screen_content_tools, "seq_force_screen_content_tools");
        // The integer motion vector flags are absent only when screen content tools are forced
        // off, that is when both flags above are 0.
        if (seq_choose_screen_content_tools || seq_force_screen_content_tools) {
            bool seq_choose_integer_mv = false;
            Read_Bit_Flag(seq_choose_integer_mv, "seq_choose_integer_mv");
            if (!seq_choose_integer_mv) Skip_Bit_Flag("seq_force_integer_mv");
        }
        // Depends on the same flag as the two fields further up, but its place in the stream is
        // behind the screen content fields.
        if (enable_order_hint) Skip_Bits_UInt8(3, "order_hint_bits_minus_1");
    }
    Skip_Bit_Flag("enable_superres");
    Skip_Bit_Flag("enable_cdef");
    Skip_Bit_Flag("enable_restoration");

    Push_Element_Named("color_config");
    bool high_bitdepth = false;
    Read_Bit_Flag(high_bitdepth, "high_bitdepth");
    // Only from profile 2 on does a second bit choose between 10 and 12 bits; in profiles 0 and 1
    // high_bitdepth alone means 10.
    if (seq_profile >= 2 && high_bitdepth) {
        bool twelve_bit = false;
        Read_Bit_Flag(twelve_bit, "twelve_bit");
        bit_depth = twelve_bit ? 12 : 10;
    } else if (high_bitdepth) {
        bit_depth = 10;
    }
    // Profile 1 has no such bit and is never monochrome.
    if (seq_profile != 1) Read_Bit_Flag(mono_chrome, "mono_chrome");
    Read_Bit_Flag(color_description_present_flag, "color_description_present_flag");
    if (color_description_present_flag) {
        Read_Bits_UInt8(8, color_primaries, "color_primaries");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(color_primaries));
        Read_Bits_UInt8(8, transfer_characteristics, "transfer_characteristics");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer_characteristics));
        Read_Bits_UInt8(8, matrix_coefficients, "matrix_coefficients");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix_coefficients));
    }
    // BT.709 primaries, the sRGB transfer and the identity matrix together stand for RGB. The
    // stream then has neither a range bit nor subsampling bits.
    const bool srgb = color_primaries == 1 && transfer_characteristics == 13 && matrix_coefficients == 0;
    if (mono_chrome) {
        Read_Bit_Flag(color_range, "color_range");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Av1_Colour_Range_Name(color_range));
        subsampling_x = subsampling_y = true;
    } else if (srgb) {
        subsampling_x = subsampling_y = false;
    } else {
        Read_Bit_Flag(color_range, "color_range");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Av1_Colour_Range_Name(color_range));
        // Profile 0 is always 4:2:0 and profile 1 always 4:4:4. Above them only 12-bit video codes
        // its subsampling; 8 and 10 bits are 4:2:2.
        if (seq_profile == 0) {
            subsampling_x = subsampling_y = true;
        } else if (seq_profile == 1) {
            subsampling_x = subsampling_y = false;
        } else if (bit_depth == 12) {
            Read_Bit_Flag(subsampling_x, "subsampling_x");
            // Vertical subsampling is coded only together with horizontal, so a first bit of 0
            // already means 4:4:4.
            if (subsampling_x) Read_Bit_Flag(subsampling_y, "subsampling_y");
        } else {
            subsampling_x = true;
            subsampling_y = false;
        }
        if (subsampling_x && subsampling_y) {
            Read_Bits_UInt8(2, chroma_sample_position, "chroma_sample_position");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Av1_Chroma_Position_Name(chroma_sample_position));
        }
    }
    if (!mono_chrome) Skip_Bit_Flag("separate_uv_delta_q");
    Pop_Element();
    Read_Bit_Flag(film_grain_params_present, "film_grain_params_present");
    Skip_Trailing_Bits();
    End_BitReading();
    // Bytes left over mean that the size and the fields read do not agree; this is marked before
    // the test that guards the fill.
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");

    // The first usable header describes the stream. Repeated ones are read and traced, but add no
    // second set of fields.
    if (!Is_Element_Usable() || Sequence_Header_Seen) return;
    std::string profile = Get_Av1_Profile_Name(seq_profile);
    if (seq_level_idx_0 != 31)
        profile += "@L" + std::to_string(2 + seq_level_idx_0 / 4) + "." + std::to_string(seq_level_idx_0 % 4);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format_Profile", Av1_Wide(profile));
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Width", std::uint64_t{max_frame_width_minus_1} + 1);
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Height", std::uint64_t{max_frame_height_minus_1} + 1);
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", bit_depth);
    // Monochrome is tested first, as in the reading above, so it wins even if the colour
    // description is that of sRGB.
    const char* colour_space = mono_chrome ? "Y" : srgb ? "RGB" : "YUV";
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", Av1_Wide(colour_space));
    if (!mono_chrome && !srgb) {
        const char* chroma = !subsampling_x ? "4:4:4" : subsampling_y ? "4:2:0" : "4:2:2";
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Av1_Wide(chroma));
        if (subsampling_x && subsampling_y && chroma_sample_position != 0)
            Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling_Position",
                               Av1_Wide(Av1_Chroma_Position_Name(chroma_sample_position)));
    }
    // Without a description the three values are only the defaults set at the top, so they are not
    // reported.
    if (color_description_present_flag) {
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_description_present", u"Yes");
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries",
                           Av1_Wide(Get_Colour_Primaries_Name(color_primaries)));
        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics",
                           Av1_Wide(Get_Transfer_Characteristics_Name(transfer_characteristics)));
        Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients",
                           Av1_Wide(Get_Matrix_Coefficients_Name(matrix_coefficients)));
    }
    // Exactly the cases in which color_range was read; for sRGB the variable still has its initial
    // value.
    if (mono_chrome || !srgb)
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", Av1_Wide(Av1_Colour_Range_Name(color_range)));
    if (film_grain_params_present) Fill_Field_By_Name(StreamKind::Video, 0, "Format_Settings", u"Film Grain Synthesis");
    // Large temporal units are allowed only once a sequence header has been read in full; a limit
    // that is already higher is kept.
    if (Maximum_Element_Size < Maximum_Temporal_Unit) Maximum_Element_Size = Maximum_Temporal_Unit;
    // Set last: from now on frame headers are parsed and counted, and a configuration record can
    // accept the stream.
    Sequence_Header_Seen = true;
}

void File_Av1::Parse_Frame_Header() {
    // Without a sequence header the layout of the frame header is not known, so the frame is
    // neither counted nor given a letter.
    if (!Sequence_Header_Seen) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Begin_BitReading();
    Push_Element_Named("uncompressed_header");
    // A frame coded to be shown later (show_frame 0) is shown by a show_existing_frame header, which is counted:
    // the count is that of the pictures the stream shows.
    bool shown = true;
    // A reduced still picture has none of the flags below in its header: it is counted as shown,
    // but adds no letter.
    if (Reduced_Still_Picture) {
        Show_Existing_Frame = false;
    } else {
        bool show_existing_frame = false;
        // Only peeked at, so that the bit can be read again inside the element that each branch
        // traces it in.
        Peek_Bit_Flag(show_existing_frame);
        Show_Existing_Frame = show_existing_frame;
        if (show_existing_frame) {
            Push_Element_Named("show_existing_frame");
            Skip_Bit_Flag("show_existing_frame");
            Skip_Bits(Bit_Reader.Bits_Remaining, "(Not parsed)");
            Pop_Element();
        } else {
            std::uint8_t frame_type = 0;
            Skip_Bit_Flag("show_existing_frame");
            Read_Bits_UInt8(2, frame_type, "frame_type");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Av1_Frame_Type_Name(frame_type));
            Read_Bit_Flag(shown, "show_frame");
            // Key (0) and Intra Only (2) frames give I, Inter and Switch P. A header that could
            // not be read gives a space, at which Build_Gop_Text splits the letters. Frames not
            // shown get a letter too, though they are not counted.
            Frame_Letters += !Is_Element_Usable() ? ' ' : (frame_type == 0 || frame_type == 2) ? 'I' : 'P';
            // At 512 letters the oldest 128 go and 384 remain, so a long stream is judged by its
            // latest part.
            if (Frame_Letters.size() >= 512) Frame_Letters.erase(0, 128);
        }
    }
    Pop_Element();
    End_BitReading(); // the rest of the header and the tiles are not read
    // Comes after the element is closed and bit reading has ended, because Count_Frame may finish
    // the whole parse.
    if (Is_Element_Usable() && shown) Count_Frame();
}

} // namespace orbicle
