// AV2 content interpretation (scan type, colour description, chroma position, timing), short and grouped metadata
// (light levels, mastering display, time code, frame hash, banding hints, ICC profile, scan type, temporal point,
// user data), and the stream fill.
#include "parsers/video/av2/File_Av2.h"

#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Stream_Parsers.h"

#include <string>

namespace orbicle {

namespace {

// Turns AV2 content interpretation and metadata OBUs into members of File_Av2 and fields of the
// Video stream. The short and grouped readers each take their own unit header, then hand type and
// size to Parse_Metadata_Payload, which narrows the element to that payload and picks a reader.
// Chroma position and frame rate are filled while parsing, whereas colour values, light levels and
// the HDR table wait in members. Populate_Streams later combines the colour members with the
// chroma format from the sequence header, and Conclude_Streams writes the light levels and merges
// the HDR table.
const char* Av2_Scan_Type_Name(std::uint8_t scan_type) {
    static constexpr const char* Names[4] = {"Unspecified", "Progressive frame", "Interlace field",
                                             "Interlace complementary field-pair"};
    return Names[scan_type & 3];
}

// One colour preset: a trace name and the three code points that a single ci_color_description_idc
// stands for.
struct Av2_Colour_Description {
    const char* Name;
    std::uint8_t Primaries, Transfer, Matrix;
};

// Indexed by ci_color_description_idc, so the row order matters. Row 0 lends just its name,
// because idc 0 carries its three values in the bitstream; idc 2 gives primaries 9, transfer 16,
// matrix 9.
constexpr Av2_Colour_Description Av2_Colour_Descriptions[6] = {
    {"Explicitly signaled", 2, 2, 2}, {"BT.709 SDR", 1, 1, 1}, {"BT.2100 PQ", 9, 16, 9},
    {"BT.2100 HLG", 9, 18, 9},        {"sRGB", 1, 13, 0},      {"sYCC", 1, 13, 6}};

// Returns null for an unlisted type. Parse_Metadata_Payload then opens no element and must not
// close one either.
const char* Av2_Metadata_Element(std::uint64_t metadata_type) {
    switch (metadata_type) {
    case 1:
        return "metadata_hdr_cll";
    case 2:
        return "metadata_hdr_mdcv";
    case 3:
        return "metadata_itu_t_t35";
    case 4:
        return "metadata_timecode";
    case 5:
        return "metadata_decoded_frame_hash";
    case 6:
        return "metadata_banding_hints";
    case 7:
        return "metadata_icc_profile";
    case 8:
        return "metadata_scan_type";
    case 9:
        return "metadata_temporal_point_info";
    case 10:
        return "metadata_user_data_unregistered";
    default:
        return nullptr;
    }
}

vosk::WideString Av2_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Text for the trace; a type without a name here gives an empty string, never null.
const char* Get_Av2_Metadata_Type_Name(std::uint64_t metadata_type) {
    switch (metadata_type & 0xFF) {
    case 1:
        return "METADATA_TYPE_HDR_CLL";
    case 2:
        return "METADATA_TYPE_HDR_MDCV";
    case 3:
        return "METADATA_TYPE_ITUT_T35";
    case 4:
        return "METADATA_TYPE_TIMECODE";
    case 6:
        return "METADATA_TYPE_BANDING_HINTS";
    case 7:
        return "METADATA_TYPE_ICC_PROFILE";
    case 8:
        return "METADATA_TYPE_SCAN_TYPE";
    case 9:
        return "METADATA_TYPE_TEMPORAL_POINT_INFO";
    default:
        return "";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Content interpretation

void File_Av2::Parse_Content_Interpretation() {
    // Code point 2 means "unspecified" for primaries, transfer and matrix, so these defaults hold
    // when the description is absent or its idc is unknown.
    std::uint8_t scan_type = 0, primaries = 2, transfer = 2, matrix = 2, aspect_ratio_idc = 0;
    bool colour = false, position = false, aspect = false, timing = false, full_range = false;
    bool equal_picture_interval = false;
    std::uint32_t top = 0, bottom = 0, value = 0, tick = 0, time_scale = 0, ticks_minus_1 = 0;

    Begin_BitReading();
    Push_Element_Named("content_interpretation_obu");
    Read_Bits_UInt8(2, scan_type, "ci_scan_type_idc");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Av2_Scan_Type_Name(scan_type));
    Read_Bit_Flag(colour, "ci_color_description_present_flag");
    Read_Bit_Flag(position, "ci_chroma_sample_position_present_flag");
    Read_Bit_Flag(aspect, "ci_aspect_ratio_info_present_flag");
    Read_Bit_Flag(timing, "ci_timing_info_present_flag");
    Skip_Bits_UInt8(2, "ci_reserved_2bit");
    if (colour) {
        std::uint32_t idc = 0;
        Read_Rice(2, idc, "ci_color_description_idc");
        const std::uint8_t low = static_cast<std::uint8_t>(idc);
        if (Trace_Active && low < 6) Trace_FieldInfo_Add_Text(Av2_Colour_Descriptions[low].Name);
        // Idc 0 reads three explicit bytes, 1 to 5 take a row of the table, and from 6 upwards the
        // values stay at 2. The full range flag follows in all three cases.
        if (idc == 0) {
            Read_Bits_UInt8(8, primaries, "ci_color_primaries");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(primaries));
            Read_Bits_UInt8(8, transfer, "ci_transfer_characteristics");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer));
            Read_Bits_UInt8(8, matrix, "ci_matrix_coefficients");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix));
        } else if (idc < 6) {
            primaries = Av2_Colour_Descriptions[idc].Primaries;
            transfer = Av2_Colour_Descriptions[idc].Transfer;
            matrix = Av2_Colour_Descriptions[idc].Matrix;
        }
        Read_Bit_Flag(full_range, "ci_full_range_flag");
    }
    if (position) {
        Read_Uvlc(top, "ci_chroma_sample_position_top");
        // A progressive frame (scan type 1) has one chroma position; the other scan types carry a
        // second one for the bottom field. Reading it for type 1 would shift all later bits.
        if (scan_type != 1) Read_Uvlc(bottom, "ci_chroma_sample_position_bottom");
    }
    if (aspect) {
        Read_Bits_UInt8(8, aspect_ratio_idc, "ci_aspect_ratio_idc");
        // Value 255 announces an explicit sample aspect ratio; other values are complete in the
        // one byte. Width and height are read to move past them and are not kept.
        if (aspect_ratio_idc == 255) {
            Read_Uvlc(value, "ci_sar_width");
            Read_Uvlc(value, "ci_sar_height");
        }
    }
    if (timing) {
        Push_Element_Named("timing_info");
        Read_Bits_UInt32(32, tick, "num_units_in_display_tick");
        Read_Bits_UInt32(32, time_scale, "time_scale");
        // This peek keeps the flag for the rate computation below without consuming it;
        // Peek_Flag_Open on the next line is what moves past the bit.
        Peek_Bit_Flag(equal_picture_interval);
        if (Peek_Flag_Open("equal_picture_interval")) {
            Read_Uvlc(ticks_minus_1, "num_ticks_per_picture_minus_1");
            Pop_Element();
        }
        Pop_Element();
    }
    Pop_Element();
    Parse_Trailing_Bits();
    End_BitReading();
    // With the trailing bits consumed, the OBU must be used up; bytes left over mean that the
    // fields were misread, and then nothing is filled.
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    if (colour) {
        Colour_Description_Present = true;
        Colour_Primaries = primaries;
        Transfer_Characteristics = transfer;
        Matrix_Coefficients = matrix;
        Full_Range = full_range;
    }
    if (position) {
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling_Position", Av2_Wide("Type " + std::to_string(top)));
        // A second position is filled when it was read and differs from the top one, so equal
        // fields do not yield the same value twice.
        if (scan_type != 1 && bottom != top)
            Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling_Position",
                               Av2_Wide("Type " + std::to_string(bottom)));
    }
    // A tick or time scale of 0 gives no rate.
    if (timing && tick != 0 && time_scale != 0) {
        // The display tick rate is time_scale / tick: 60000 / 1001 gives 59.940.
        double rate = static_cast<double>(time_scale) / tick;
        // With a constant picture interval the rate is divided by the ticks per picture:
        // ticks_minus_1 of 1 turns 59.940 into 29.970. Adding 1 in double avoids wrapping at the
        // largest 32-bit value.
        if (equal_picture_interval) rate /= static_cast<double>(ticks_minus_1) + 1;
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", rate, 3);
        if (equal_picture_interval) Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate_Mode", u"Constant");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Metadata OBUs

void File_Av2::Parse_Metadata_Short() {
    Push_Element_Named("metadata_short_obu");
    Push_Element_Named("muh");
    bool cancel = false;
    Begin_BitReading();
    Skip_Bit_Flag("metadata_is_suffix");
    Skip_Bits_UInt8(3, "muh_layer_idc");
    Read_Bit_Flag(cancel, "muh_cancel_flag");
    Skip_Bits_UInt8(3, "muh_persistence_idc");
    End_BitReading();
    std::uint64_t metadata_type = 0;
    Read_Leb128(metadata_type, "metadata_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Av2_Metadata_Type_Name(metadata_type));
    Pop_Element();
    // The last byte is held back for the trailing bits, so 10 bytes left make a payload of 9. A
    // cancelled unit has no payload, and with one byte or none left there is nothing to parse.
    if (Is_Element_Usable() && !cancel && Getter_Bytes_Left() > 1)
        Parse_Metadata_Payload(metadata_type, Getter_Bytes_Left() - 1);
    Pop_Element();
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) {
        Begin_BitReading();
        Parse_Trailing_Bits();
        End_BitReading();
    }
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
}

// Reads several units, each with its own header and coded payload size. Every unit must end
// exactly where the next begins, hence the skips of unread header and payload bytes.
void File_Av2::Parse_Metadata_Group() {
    Push_Element_Named("metadata_group_obu");
    Begin_BitReading();
    Skip_Bit_Flag("metadata_is_suffix");
    Skip_Bits_UInt8(2, "metadata_necessity_idc");
    Skip_Bits_UInt8(5, "metadata_application_id");
    End_BitReading();
    std::uint64_t unit_cnt_minus_1 = 0;
    Read_Leb128(unit_cnt_minus_1, "metadata_unit_cnt_minus_1");
    // A unit takes at least two bytes (type, then header size and cancel flag), so a count above
    // the OBU size cannot be real. The open element is closed before the parser is rejected.
    if (unit_cnt_minus_1 > Element_Data_Size) {
        Pop_Element();
        Reject_Parser("AV2");
        return;
    }
    // The count is stored minus 1, so the loop includes its upper bound and 0 means one unit. The
    // usability test ends it as soon as a unit runs out of data.
    for (std::uint64_t u = 0; u <= unit_cnt_minus_1 && Is_Element_Usable(); ++u) {
        Push_Element_Named("metadata_unit");
        Push_Element_Named("muh");
        std::uint64_t metadata_type = 0, payload_size = 0;
        Read_Leb128(metadata_type, "metadata_type");
        if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Av2_Metadata_Type_Name(metadata_type));
        std::uint8_t header_size = 0;
        bool cancel = false;
        Begin_BitReading();
        Read_Bits_UInt8(7, header_size, "muh_header_size");
        Read_Bit_Flag(cancel, "muh_cancel_flag");
        End_BitReading();
        // muh_header_size counts from here, after the byte that holds the size and the cancel
        // flag. The metadata type is not part of it.
        const std::uint64_t header_start = Element_Read_Offset;
        if (!cancel) {
            Read_Leb128(payload_size, "muh_payload_size");
            std::uint8_t layer_idc = 0;
            Begin_BitReading();
            Read_Bits_UInt8(3, layer_idc, "muh_layer_idc");
            Skip_Bits_UInt8(3, "muh_persistence_idc");
            Skip_Bits_UInt8(8, "muh_priority");
            Skip_Bits_UInt8(2, "muh_reserved_zero_2bits");
            End_BitReading();
            // Layer idc 3 means that the layers are listed explicitly, so the maps are present in
            // the header only in this case.
            if (layer_idc == 3) {
                if (Obu_Xlayer_Id == 31) {
                    std::uint32_t xlayer_map = 0;
                    Read_UInt32_BE(xlayer_map, "muh_xlayer_map");
                    // For extended layer 31 a 32-bit map comes first, followed by one byte for
                    // each set bit among bits 0 to 30. A map of 0x5 is thus followed by two bytes.
                    for (unsigned bit = 0; bit < 31; ++bit)
                        if (xlayer_map & (std::uint32_t{1} << bit)) Skip_UInt8("muh_mlayer_map");
                } else {
                    Skip_UInt8("muh_mlayer_map");
                }
            }
        }
        const std::uint64_t header_end = header_start + header_size;
        // Skips header bytes beyond the known fields. With a header size of 6, a one-byte payload
        // size and two bytes of fields, 3 bytes are skipped. If the known fields already reach or
        // pass the end, nothing is skipped.
        if (Is_Element_Usable() && header_end > Element_Read_Offset)
            Skip_Bytes(header_end - Element_Read_Offset, "muh_header_extension_bytes");
        Pop_Element();
        if (Is_Element_Usable() && !cancel) Parse_Metadata_Payload(metadata_type, payload_size);
        Pop_Element();
    }
    Pop_Element();
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) {
        Begin_BitReading();
        Parse_Trailing_Bits();
        End_BitReading();
    }
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
}

// Parses one payload inside a temporarily shortened element. The caller's end offset and untrusted
// state are put back before returning, and the read position ends up behind the payload.
void File_Av2::Parse_Metadata_Payload(std::uint64_t metadata_type, std::uint64_t size) {
    // An oversized payload marks the element untrusted but is cut to the bytes present, so its
    // content can still be reported.
    if (size > Getter_Bytes_Left()) {
        Mark_Data_Untrusted("payload_size");
        size = Getter_Bytes_Left();
    }
    const std::uint64_t saved_end = Element_Data_Size;
    // Taken after the size check, so it is false for a cut payload. The flag is cleared for the
    // time of the parsing and set again at the end, which also stops the loop over grouped units.
    const bool was_usable = Is_Element_Usable();
    // A payload cut to the OBU is still read.
    if (!was_usable) Element_Stack[Element_Depth].Untrusted = false;
    // Moving the end makes Getter_Bytes_Left count payload bytes only, which the cases below rely
    // on when they skip "the rest".
    Element_Data_Size = Element_Read_Offset + size;
    const char* element = Av2_Metadata_Element(metadata_type);
    if (element) Push_Element_Named(element);
    switch (metadata_type) {
    case 1:
        Parse_Content_Light_Level(MaxCLL_Text, MaxFALL_Text, 1);
        break;
    case 2:
        Parse_Metadata_Hdr_Mdcv();
        break;
    case 3:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 4:
        Parse_Metadata_Timecode();
        break;
    case 5: {
        bool per_plane = false, monochrome = false;
        Begin_BitReading();
        Skip_Bits_UInt8(4, "hash_type");
        Read_Bit_Flag(per_plane, "per_plane");
        Skip_Bit_Flag("has_grain");
        Read_Bit_Flag(monochrome, "is_monochrome");
        Skip_Bit_Flag("reserved");
        End_BitReading();
        // Per-plane hashes number three, or one for monochrome; without the flag a single 16-bit
        // hash covers the frame.
        if (per_plane)
            for (int i = 0; i < (monochrome ? 1 : 3); ++i)
                Skip_UInt16_LE("plane_hash[ i ]");
        else
            Skip_UInt16_LE("frame_hash");
        break;
    }
    case 6:
        Parse_Metadata_Banding_Hints();
        break;
    case 7: {
        std::unique_ptr<File__Analyze> icc = Make_Icc_Parser(StreamKind::Video);
        // Without an ICC parser the profile is skipped as plain data. Otherwise the sub-parser
        // gets the payload and is finished before its results are imported.
        if (icc) {
            Start_Sub_Parser(icc.get());
            if (Getter_Bytes_Left() != 0) Feed_Element_Rest_To_Sub_Parser(icc.get());
            Finish_Sub_Parser(icc.get());
            // The import targets Video stream 0, which may not exist yet if this metadata comes
            // early.
            if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
            Import_Stream(*icc, StreamKind::Video, 0, 0);
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
        }
        break;
    }
    case 8:
        Begin_BitReading();
        Skip_Bits_UInt8(5, "mps_pic_struct_type");
        Skip_Bits_UInt8(2, "mps_source_scan_type_idc");
        Skip_Bit_Flag("mps_duplicate_flag");
        End_BitReading();
        break;
    case 9: {
        std::uint64_t time = 0;
        Read_Leb128(time, "frame_presentation_time");
        break;
    }
    case 10:
        Skip_Uuid("uuid_iso_iec_11578");
        if (Is_Element_Usable()) Skip_Bytes(Getter_Bytes_Left(), "user_data_payload_byte");
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
        break;
    }
    if (element) Pop_Element();
    // Bytes a reader left behind are skipped, so the next grouped unit starts at the right offset.
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "metadata_unit_remaining_bit");
    Element_Data_Size = saved_end;
    if (!was_usable) Element_Stack[Element_Depth].Untrusted = true;
}

// Names the format once, when its slot is still empty; the primaries and luminance slots are
// passed to the shared reader every time this metadata appears.
void File_Av2::Parse_Metadata_Hdr_Mdcv() {
    vosk::WideString& format = Hdr_Slot(Hdr_Table, "HDR_Format", Hdr_Slot_St2086);
    if (format.empty()) {
        format = u"SMPTE ST 2086";
        Hdr_Slot(Hdr_Table, "HDR_Format_Compatibility", Hdr_Slot_St2086) = u"HDR10";
    }
    Parse_Mastering_Display_Colour_Volume(Hdr_Slot(Hdr_Table, "MasteringDisplay_ColorPrimaries", Hdr_Slot_St2086),
                                          Hdr_Slot(Hdr_Table, "MasteringDisplay_Luminance", Hdr_Slot_St2086), true);
}

void File_Av2::Parse_Metadata_Timecode() {
    bool full_timestamp_flag = false;
    std::uint8_t time_offset_length = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(5, "counting_type");
    Read_Bit_Flag(full_timestamp_flag, "full_timestamp_flag");
    Skip_Bit_Flag("discontinuity_flag");
    Skip_Bit_Flag("cnt_dropped_flag");
    Skip_Bits_UInt16(9, "n_frames");
    // A full timestamp always has seconds, minutes and hours. Otherwise each part has its own
    // flag, nested so that minutes need seconds and hours need minutes.
    if (full_timestamp_flag) {
        Skip_Bits_UInt8(6, "seconds_value");
        Skip_Bits_UInt8(6, "minutes_value");
        Skip_Bits_UInt8(5, "hours_value");
    } else {
        bool seconds_flag = false;
        Read_Bit_Flag(seconds_flag, "seconds_flag");
        if (seconds_flag) {
            bool minutes_flag = false;
            Skip_Bits_UInt8(6, "seconds_value");
            Read_Bit_Flag(minutes_flag, "minutes_flag");
            if (minutes_flag) {
                bool hours_flag = false;
                Skip_Bits_UInt8(6, "minutes_value");
                Read_Bit_Flag(hours_flag, "hours_flag");
                if (hours_flag) Skip_Bits_UInt8(5, "hours_value");
            }
        }
    }
    Read_Bits_UInt8(5, time_offset_length, "time_offset_length");
    // The length is a 5-bit count of bits, 0 to 31; at 0 the offset value is absent.
    if (time_offset_length != 0) Skip_Bits_UInt32(time_offset_length, "time_offset_value");
    Skip_Byte_Alignment();
    End_BitReading();
}

void File_Av2::Parse_Metadata_Banding_Hints() {
    // None of these hints are kept in members or fields, so without a trace the payload is skipped
    // whole.
    if (!Trace_Active) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Begin_BitReading();
    bool coding = false;
    Read_Bit_Flag(coding, "coding_banding_present_flag");
    Skip_Bit_Flag("source_banding_present_flag");
    // The order of the test matters: banding_hints_flag is in the bitstream only if coding banding
    // is present, and the short circuit keeps it unread otherwise.
    if (coding && Peek_Flag_Open("banding_hints_flag")) {
        bool three = false;
        Read_Bit_Flag(three, "three_color_components_flag");
        for (int c = 0; c < (three ? 3 : 1); ++c)
            if (Peek_Flag_Open("banding_in_component_present_flag")) {
                Skip_Bits_UInt8(6, "max_band_width_minus_4");
                Skip_Bits_UInt8(4, "max_band_step_minus_1");
                Pop_Element();
            }
        if (Peek_Flag_Open("band_units_information_present_flag")) {
            std::uint8_t rows = 0, cols = 0;
            Read_Bits_UInt8(5, rows, "num_band_units_rows_minus_1");
            Read_Bits_UInt8(5, cols, "num_band_units_cols_minus_1");
            if (Peek_Flag_Open("varying_size_band_units_flag")) {
                Skip_Bits_UInt8(3, "band_block_in_luma_samples");
                // Row and column counts are stored minus 1, so both loops include the bound.
                for (unsigned r = 0; r <= rows; ++r)
                    Skip_Bits_UInt8(5, "vert_size_in_band_blocks_minus_1");
                for (unsigned c = 0; c <= cols; ++c)
                    Skip_Bits_UInt8(5, "horz_size_in_band_blocks_minus_1");
                Pop_Element();
            }
            // One flag per band unit: rows 3 and cols 4 give 4 * 5 = 20 flags. Two 5-bit values
            // limit this to 32 * 32 = 1024.
            for (unsigned k = 0; k < (rows + 1U) * (cols + 1U) && Is_Element_Usable(); ++k)
                Skip_Bit_Flag("banding_in_band_unit_present_flag");
            Pop_Element();
        }
        Pop_Element();
    }
    Skip_Byte_Alignment();
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fill

void File_Av2::Populate_Streams() {
    if (Count_Streams(StreamKind::Video) == 0) return;
    // These are the values of the sRGB preset. Matrix 0 is what separates it from sYCC, which
    // shares primaries and transfer but stays YUV.
    const bool srgb = Colour_Primaries == 1 && Transfer_Characteristics == 13 && Matrix_Coefficients == 0;
    // Monochrome is tested first, so it wins over an sRGB description.
    const char* colour_space = Chroma_Format_Idc == 1 ? "Y" : srgb ? "RGB" : "YUV";
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", Av2_Wide(colour_space));
    // Subsampling has a meaning for YUV only; "Y" and "RGB" get no such field.
    if (std::string(colour_space) == "YUV") {
        const char* chroma = Chroma_Format_Idc == 0   ? "4:2:0"
                             : Chroma_Format_Idc == 2 ? "4:4:4"
                             : Chroma_Format_Idc == 3 ? "4:2:2"
                                                      : "";
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Av2_Wide(chroma));
    }
    // Without a description the members hold the defaults, which must not appear as if the stream
    // had signalled them.
    if (Colour_Description_Present) {
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_description_present", u"Yes");
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries",
                           Av2_Wide(Get_Colour_Primaries_Name(Colour_Primaries)));
        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics",
                           Av2_Wide(Get_Transfer_Characteristics_Name(Transfer_Characteristics)));
        Fill_Field_By_Name(StreamKind::Video, 0, "matrix_coefficients",
                           Av2_Wide(Get_Matrix_Coefficients_Name(Matrix_Coefficients)));
        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", Full_Range ? u"Full" : u"Limited");
    }
}

// Light levels are written when they hold text and then cleared, so a second call would not fill
// them again.
void File_Av2::Conclude_Streams() {
    Merge_Hdr_Table(*this, Hdr_Table);
    if (!MaxCLL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxCLL", MaxCLL_Text);
    if (!MaxFALL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxFALL", MaxFALL_Text);
    MaxCLL_Text.clear();
    MaxFALL_Text.clear();
}

} // namespace orbicle
