// HEVC SEI messages (ITU-T H.265 7.3.2.4, 7.3.5 and Annex D): the message framing, buffering period and picture
// timing, recovery point, active parameter sets, decoded picture hash, time code, mastering display colour volume,
// content light level, alternative transfer characteristics, ambient viewing environment and the 3D reference
// displays of multiview streams. The user-data payloads are in _User_Data.
#include "parsers/video/hevc/File_Hevc.h"

#include "parsers/video/Video_Sei.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orbicle {

namespace {

// A payload that runs past its unit is read zero-padded when at most this many bytes are missing.
constexpr std::uint64_t Hevc_Sei_Padding_Maximum = 65536;

} // namespace

// The running sps_id is shared by the messages of one unit: a buffering period message sets it and
// a later picture timing message reads it. It starts at -1, meaning that no message has named a
// sequence parameter set yet.
void File_Hevc::Parse_Sei() {
    std::int32_t sps_id = -1;
    // A message header takes at least one type byte and one size byte, so a single remaining byte
    // can't start a message and is left for the trailing bits below.
    while (Getter_Bytes_Left() >= 2 && Is_Element_Usable()) {
        Push_Element_Named("sei message");
        Parse_Sei_Message(sps_id);
        Pop_Element();
    }
    Begin_BitReading();
    bool stop = false;
    // The bit is only peeked at, because Parse_Rbsp_Trailing_Bits has to read it itself. With no
    // bits left, stop stays false and the unit is reported as lacking its stop bit.
    if (Bit_Reader.Bits_Remaining != 0) Peek_Bit_Flag(stop);
    if (stop) {
        Parse_Rbsp_Trailing_Bits();
    } else {
        Fill_Field_By_Name(StreamKind::Video, 0, "SEI_rbsp_stop_one_bit", u"Missing", true);
        Count_Error();
    }
    End_BitReading();
    if (Getter_Bytes_Left() != 0) {
        Mark_Data_Untrusted("Size is wrong");
        if (!Is_Element_Usable()) ++Error_Count;
    }
    ++Checked_Count;
}

// Reads one header, then runs the payload by one of two routes: in place when it fits in the unit,
// or from a zero-extended copy when it is cut short. Either way the read offset is set explicitly
// afterwards, so a payload method may return early or leave bytes unread.
void File_Hevc::Parse_Sei_Message(std::int32_t& sps_id) {
    std::uint64_t payload_type = 0, payload_size = 0;
    Read_Sei_Message_Header(*this, payload_type, payload_size);
    if (!Is_Element_Usable()) return;

    const std::uint64_t left = Getter_Bytes_Left();
    if (payload_size <= left) {
        // The payload reads within its own size; the next message starts where the size says.
        const std::uint64_t saved_size = Element_Data_Size;
        // Narrowing Element_Data_Size to this end stops the payload from reading into the next
        // message. With the offset at 2 and a size of 10, the payload ends at 12.
        const std::uint64_t payload_end = Element_Read_Offset + payload_size;
        Element_Data_Size = payload_end;
        Dispatch_Sei_Payload(payload_type, payload_size, sps_id);
        // The offset is forced to the end instead of trusting how far the payload method got;
        // otherwise one partly read payload would make all following messages start at the wrong
        // byte.
        Element_Read_Offset = payload_end;
        Element_Data_Size = saved_size;
        return;
    }
    // The subtraction can't wrap, since payload_size exceeds left here. The limit also bounds the
    // copy allocated below: with 100 bytes left, a size of 70000 lacks 69900 bytes and is
    // rejected, while 60000 is accepted.
    if (payload_size - left > Hevc_Sei_Padding_Maximum) {
        Mark_Data_Untrusted("Wrong size");
        Skip_Bytes(left, "unknown");
        return;
    }
    // A truncated payload reads as if zero-padded: from a copy of the rest of the unit, zeros after it.
    Sei_Padded.assign(static_cast<std::size_t>(payload_size), 0);
    std::copy(Getter_Position(), Getter_Position() + left, Sei_Padded.begin());
    // The payload methods read through these members, so the whole reading state is saved before
    // it is pointed at the copy, and restored field by field afterwards.
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor, saved_offset = Source_Offset,
                        saved_read = Element_Read_Offset, saved_size = Element_Data_Size;
    // Folds the old cursor and read offset into the source offset, because both restart at zero in
    // the copy. With 1000, 200 and 30 the copy begins at 1230, so positions still refer to the
    // same place in the source.
    Source_Offset = saved_offset + Buffer_Cursor + saved_read;
    Buffer_Data = Sei_Padded.data();
    Buffer_Length = Sei_Padded.size();
    Buffer_Cursor = 0;
    Element_Read_Offset = 0;
    Element_Data_Size = Sei_Padded.size();
    Dispatch_Sei_Payload(payload_type, payload_size, sps_id);
    // The bit reader may still refer to the padded copy, so it is detached before the real buffer
    // comes back.
    Bit_Reader.Detach();
    Bit_Reader_Start_Bits = 0;
    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Source_Offset = saved_offset;
    Element_Data_Size = saved_size;
    // A truncated payload uses up the rest of the unit. Moving the offset to the end finishes the
    // loop in Parse_Sei, which then finds no bits for the stop bit and counts an error.
    Element_Read_Offset = saved_size;
}

// Expects the caller to have limited the element to this payload, since several cases take their
// length from Getter_Bytes_Left or Bits_Remaining.
void File_Hevc::Dispatch_Sei_Payload(std::uint64_t payload_type, std::uint64_t payload_size, std::int32_t& sps_id) {
    switch (payload_type) {
    case 0:
        Trace_ElementInfo_Add_Text("buffering_period");
        Parse_Sei_Buffering_Period(sps_id, payload_size);
        break;
    case 1:
        Trace_ElementInfo_Add_Text("pic_timing");
        Parse_Sei_Pic_Timing(sps_id, payload_size);
        break;
    case 4:
        Trace_ElementInfo_Add_Text("user_data_registered_itu_t_t35");
        Parse_Sei_User_Data_Registered();
        break;
    case 5:
        Trace_ElementInfo_Add_Text("user_data_unregistered");
        Parse_Sei_User_Data_Unregistered(payload_size);
        break;
    case 6:
        Trace_ElementInfo_Add_Text("recovery_point");
        Begin_BitReading();
        Skip_ExpGolomb_Signed("recovery_poc_cnt");
        Skip_Bit_Flag("exact_match_flag");
        Skip_Bit_Flag("broken_link_flag");
        End_BitReading();
        break;
    case 129:
        Trace_ElementInfo_Add_Text("active_parameter_sets");
        Parse_Sei_Active_Parameter_Sets();
        break;
    case 132:
        Trace_ElementInfo_Add_Text("decoded_picture_hash");
        Parse_Sei_Decoded_Picture_Hash();
        break;
    case 136:
        Trace_ElementInfo_Add_Text("time_code");
        Parse_Sei_Time_Code();
        break;
    case 148: {
        Trace_ElementInfo_Add_Text("ambient_viewing_environment");
        double illuminance = 0;
        vosk::WideString illuminance_text, chromaticity_text;
        // The values are read into locals and stored only on success, so a failed read keeps what
        // an earlier message provided.
        if (Read_Ambient_Viewing_Record(illuminance, illuminance_text, chromaticity_text)) {
            Ambient_Illuminance = illuminance;
            Ambient_Illuminance_Text = illuminance_text;
            Ambient_Chromaticity_Text = chromaticity_text;
        }
        break;
    }
    case 176:
        Trace_ElementInfo_Add_Text("three_dimensional_reference_displays_info");
        Parse_Sei_3D_Reference_Displays(payload_size);
        break;
    default:
        // Mastering display metadata is the ST 2086 source of the HDR fields.
        const auto mastering = [this]() -> Sei_Mastering_Texts {
            // These entries are looked up only if the shared reader invokes the callable. Payload
            // types that reach the default case without carrying mastering data therefore needn't
            // touch the HDR fields.
            return {Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_St2086),
                    Hdr_Entry(Hevc_Hdr_Format_Compatibility, Hevc_Hdr_St2086),
                    Hdr_Entry(Hevc_Hdr_Mastering_Primaries, Hevc_Hdr_St2086),
                    Hdr_Entry(Hevc_Hdr_Mastering_Luminance, Hevc_Hdr_St2086)};
        };
        Read_Shared_Sei_Payload(
            *this, payload_type, Getter_Bytes_Left(),
            Sei_Shared_Results{mastering, MaxCLL_Text, MaxFALL_Text, Preferred_Transfer_Characteristics});
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Timing

void File_Hevc::Parse_Sei_Buffering_Period(std::int32_t& sps_id, std::uint64_t payload_size) {
    // An empty payload returns before sps_id is changed, so an earlier selection in the unit
    // survives.
    if (payload_size == 0) return;
    Begin_BitReading();
    std::uint32_t id = 0;
    Read_ExpGolomb_Unsigned(id, "seq_parameter_set_id");
    if (!Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // Clamped so that a huge id can't turn negative: 0xFFFFFFFF would otherwise become -1, the
    // mark for "none named". The id is stored before the lookup, so after an unknown id a picture
    // timing message doesn't fall back to set 0 either.
    sps_id = static_cast<std::int32_t>(std::min<std::uint32_t>(id, 0x7FFFFFFF));
    // An id beyond the table and an empty slot both give null. The field widths below depend on
    // the parameter set, so the payload can't be read without one.
    const Hevc_Seq_Parameter_Set* sps = id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[id].get() : nullptr;
    if (!sps) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data (seq_parameter_set is missing)");
        End_BitReading();
        Count_Error();
        return;
    }
    const Hevc_Vui_Parameters* vui = sps->Vui.get();
    const Hevc_Hrd_Common* common = vui ? vui->Hrd_Common.get() : nullptr;
    // The lengths are coded minus one, so a stored 23 means 24 bits. Without HRD parameters 24 is
    // used, the length the standard infers.
    const std::uint8_t au_bits = common ? common->au_cpb_removal_delay_length_minus1 + 1 : 24;
    const std::uint8_t dpb_bits = common ? common->dpb_output_delay_length_minus1 + 1 : 24;
    bool irap_cpb_params_present = false;
    if (!common || !common->sub_pic_hrd_params_present_flag)
        Read_Bit_Flag(irap_cpb_params_present, "irap_cpb_params_present_flag");
    if (irap_cpb_params_present) {
        Skip_Bits(au_bits, "cpb_delay_offset");
        Skip_Bits(dpb_bits, "dpb_delay_offset");
    }
    Skip_Bit_Flag("concatenation_flag");
    Skip_Bits(au_bits, "au_cpb_removal_delay_delta_minus1");
    if (vui) {
        // The NAL list precedes the VCL list in the bitstream. Both calls continue from the same
        // bit position, so their order can't be swapped.
        if (vui->Nal_Hrd) Parse_Sei_Buffering_Period_Hrd(common, irap_cpb_params_present, *vui->Nal_Hrd);
        if (vui->Vcl_Hrd) Parse_Sei_Buffering_Period_Hrd(common, irap_cpb_params_present, *vui->Vcl_Hrd);
    }
    End_BitReading();
}

// Reads one group of delays per list entry. Bit reading must already be open, and the caller
// closes it.
void File_Hevc::Parse_Sei_Buffering_Period_Hrd(const Hevc_Hrd_Common* common, bool irap_cpb_params_present,
                                               const std::vector<Hevc_Hrd_SchedSel>& list) {
    // Without the common HRD parameters the width of the delays is unknown, so the remaining bits
    // are passed over as a block.
    if (!common) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Problem?");
        return;
    }
    const auto bits = static_cast<std::uint8_t>(common->initial_cpb_removal_delay_length_minus1 + 1);
    // The alternative pair is present under either condition, making four values per entry instead
    // of two. Missing it would misalign every later entry.
    const bool alternative = common->sub_pic_hrd_params_present_flag || irap_cpb_params_present;
    const auto read_delay = [this, bits](const char* name) {
        std::uint32_t value = 0;
        Read_Bits_UInt32(bits, value, name);
        // The delays count a 90 kHz clock, so 45000 shows as 500 ms; the division drops any
        // fraction.
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(value / 90) + " ms");
    };
    for (std::size_t k = 0; k < list.size() && Is_Element_Usable(); ++k) {
        read_delay("initial_cpb_removal_delay");
        read_delay("initial_cpb_removal_delay_offset");
        if (alternative) {
            read_delay("initial_alt_cpb_removal_delay");
            read_delay("initial_alt_cpb_removal_delay_offset");
        }
    }
}

void File_Hevc::Parse_Sei_Pic_Timing(std::int32_t& sps_id, std::uint64_t) {
    // With no buffering period earlier in the unit, a table of exactly one entry leaves no doubt
    // about which set applies. With several entries the id stays -1 and the payload is skipped.
    if (sps_id == -1 && Seq_Parameter_Sets.size() == 1) sps_id = 0;
    Hevc_Seq_Parameter_Set* sps = sps_id >= 0 && static_cast<std::size_t>(sps_id) < Seq_Parameter_Sets.size()
                                      ? Seq_Parameter_Sets[static_cast<std::size_t>(sps_id)].get()
                                      : nullptr;
    if (!sps) {
        Skip_Bytes(Getter_Bytes_Left(), "Data (seq_parameter_set is missing)");
        return;
    }
    const Hevc_Vui_Parameters* vui = sps->Vui.get();
    // Without VUI the presence of these fields is inferred from the profile: they are expected
    // only if the source is flagged as both progressive and interlaced.
    const bool frame_field_info = vui ? vui->Has(Hevc_Vui_Parameters::Frame_Field_Info_Present)
                                      : sps->Profile_Tier_Level.general_progressive_source_flag &&
                                            sps->Profile_Tier_Level.general_interlaced_source_flag;
    Begin_BitReading();
    if (frame_field_info) {
        std::uint8_t pic_struct = 0, source_scan_type = 0;
        Read_Bits_UInt8(4, pic_struct, "pic_struct");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Sei_Pic_Struct_Name(pic_struct));
        Read_Bits_UInt8(2, source_scan_type, "source_scan_type");
        Skip_Bit_Flag("duplicate_flag");
        if (Is_Element_Usable()) {
            // 255 marks a value not yet set, which a 4-bit or 2-bit field can't produce. The
            // parameter set thus keeps its first values, while Last_Pic_Struct follows each
            // message read successfully.
            if (sps->Pic_Struct == 255) sps->Pic_Struct = pic_struct;
            if (sps->Source_Scan_Type == 255) sps->Source_Scan_Type = source_scan_type;
            Last_Pic_Struct = pic_struct;
        }
    }
    if (const Hevc_Hrd_Common* common = vui ? vui->Hrd_Common.get() : nullptr) {
        // These widths must come from the same HRD parameters as in the buffering period. Anything
        // after these delays is left to Parse_Sei_Message, which moves on to the payload end.
        Skip_Bits(common->au_cpb_removal_delay_length_minus1 + 1u, "au_cpb_removal_delay_minus1");
        Skip_Bits(common->dpb_output_delay_length_minus1 + 1u, "pic_dpb_output_delay");
        if (common->sub_pic_hrd_params_present_flag)
            Skip_Bits(common->dpb_output_delay_du_length_minus1 + 1u, "pic_dpb_output_du_delay");
    }
    End_BitReading();
}

void File_Hevc::Parse_Sei_Time_Code() {
    std::uint8_t num_clock_ts = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, num_clock_ts, "num_clock_ts");
    // The count has two bits, so there are at most three timestamps. All are traced, but only the
    // first can set First_Time_Code.
    for (std::uint8_t k = 0; k < num_clock_ts && Is_Element_Usable(); ++k) {
        Push_Element_Named("clock_ts");
        bool clock_timestamp = false;
        Read_Bit_Flag(clock_timestamp, "clock_timestamp_flag");
        if (clock_timestamp) {
            std::uint8_t counting_type = 0;
            std::uint16_t n_frames = 0;
            std::uint8_t seconds = 0, minutes = 0, hours = 0;
            bool full = false, has_seconds = false, has_minutes = false, has_hours = false;
            Skip_Bit_Flag("units_field_based_flag");
            Read_Bits_UInt8(5, counting_type, "counting_type");
            Read_Bit_Flag(full, "full_timestamp_flag");
            Skip_Bit_Flag("discontinuity_flag");
            Skip_Bit_Flag("cnt_dropped_flag");
            Read_Bits_UInt16(9, n_frames, "n_frames");
            if (full) {
                Read_Bits_UInt8(6, seconds, "seconds_value");
                Read_Bits_UInt8(6, minutes, "minutes_value");
                Read_Bits_UInt8(5, hours, "hours_value");
                has_seconds = has_minutes = has_hours = true;
            } else if (Open_Flag_Group("seconds_flag")) {
                // Without a full timestamp the parts are nested: minutes can follow only seconds,
                // and hours only minutes. Each group that opens must be closed inside its own
                // branch, which keeps the element stack balanced.
                has_seconds = true;
                Read_Bits_UInt8(6, seconds, "seconds_value");
                if (Open_Flag_Group("minutes_flag")) {
                    has_minutes = true;
                    Read_Bits_UInt8(6, minutes, "minutes_value");
                    if (Open_Flag_Group("hours_flag")) {
                        has_hours = true;
                        Read_Bits_UInt8(5, hours, "hours_value");
                        Pop_Element();
                    }
                    Pop_Element();
                }
                Pop_Element();
            }
            std::uint8_t offset_length = 0;
            Read_Bits_UInt8(5, offset_length, "time_offset_length");
            if (offset_length != 0) Skip_Bits(offset_length, "time_offset_value");

            // A time code is stored only when hours, minutes and seconds were all present, and
            // only while the frame number is unknown or below 16. Later pictures can't replace it.
            if (k == 0 && Is_Element_Usable() && has_seconds && has_minutes && has_hours &&
                (Frame_Number == No_Value || Frame_Number < 16)) {
                std::uint32_t frame_max = 0, frames = 0;
                // For other counting types both frames and frame_max stay 0, so the time code
                // carries whole seconds only.
                if (counting_type == 0 || counting_type == 1 || counting_type == 4) {
                    const Hevc_Seq_Parameter_Set* sps =
                        Seq_Parameter_Sets.empty() ? nullptr : Seq_Parameter_Sets[0].get();
                    if (sps && sps->Vui && sps->Vui->num_units_in_tick != 0 && sps->Vui->time_scale != 0) {
                        const double rate = static_cast<double>(sps->Vui->time_scale) / sps->Vui->num_units_in_tick;
                        // The highest frame number is the rounded rate minus one: 30000 / 1001 is
                        // about 29.97, rounds to 30 and gives 29. The upper cap keeps the
                        // conversion in range, and the lower bound of 1 keeps the subtraction from
                        // wrapping when a rate such as 0.3 rounds to 0.
                        frame_max = static_cast<std::uint32_t>(std::max(1.0, std::round(std::min(rate, 1e6)))) - 1;
                    } else {
                        // With no usable rate, the maximum is chosen so that n_frames always fits:
                        // 24 gives 99, while 120, possible in a 9-bit field, gives 120.
                        frame_max = n_frames < 100 ? 99 : n_frames;
                    }
                    frames = n_frames;
                }
                First_Time_Code = vosk::Smpte_Timecode::Construct_From_Fields(
                    hours, minutes, seconds, frames, frame_max,
                    counting_type == 4 ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0);
                if (Trace_Active)
                    Trace_ElementInfo_Add_WideString(vosk::WideString().Decode_Utf8(First_Time_Code.Format_Text()));
            }
        }
        Pop_Element();
    }
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// Static HDR metadata and other payloads

void File_Hevc::Parse_Sei_Active_Parameter_Sets() {
    Begin_BitReading();
    Skip_Bits_UInt8(4, "active_video_parameter_set_id");
    Skip_Bit_Flag("self_contained_cvs_flag");
    Skip_Bit_Flag("no_parameter_set_update_flag");
    std::uint32_t count = 0;
    Read_ExpGolomb_Unsigned(count, "num_sps_ids_minus1");
    // Held in 64 bits so that the inclusive loop below ends even for a count of 0xFFFFFFFF. The
    // clamp relies on each id taking at least one bit.
    std::uint64_t items = count;
    Clamp_Count_To_Element(items, Bit_Reader.Bits_Remaining, 1, nullptr);
    // The comparison is inclusive because the count is coded minus one: a value of 0 still means
    // one id.
    for (std::uint64_t k = 0; k <= items && Is_Element_Usable() && Bit_Reader.Bits_Remaining != 0; ++k)
        Skip_ExpGolomb_Unsigned("active_seq_parameter_set_id");
    End_BitReading();
}

void File_Hevc::Parse_Sei_Decoded_Picture_Hash() {
    std::uint8_t hash_type = 0;
    Read_UInt8(hash_type, "hash_type");
    switch (hash_type) {
    case 0:
        Skip_Bytes(16, "md5");
        break;
    case 1:
        Skip_Bytes(2, "crc");
        break;
    case 2:
        Skip_Bytes(4, "checksum");
        break;
    default:
        // The length of an unknown hash type can't be derived, so the whole rest of the payload is
        // skipped.
        Skip_Bytes(Getter_Bytes_Left(), "unknown");
        break;
    }
}

void File_Hevc::Parse_Sei_3D_Reference_Displays(std::uint64_t) {
    Begin_BitReading();
    std::uint32_t prec_width = 0, prec_distance = 0, displays_minus1 = 0;
    Read_ExpGolomb_Unsigned(prec_width, "prec_ref_display_width");
    // The precision enters the mantissa width below. With it at most 31 and the exponent at most
    // 62, a width mantissa has at most 62 bits.
    if (prec_width >= 32) {
        Mark_Data_Untrusted("prec_ref_display_width out of range");
        End_BitReading();
        return;
    }
    bool distance = false;
    if (Open_Flag_Group("ref_viewing_distance_flag")) {
        distance = true;
        Read_ExpGolomb_Unsigned(prec_distance, "prec_ref_viewing_dist");
        Pop_Element();
    }
    Read_ExpGolomb_Unsigned(displays_minus1, "num_ref_displays_minus1");
    // Limits the loop below to 32 displays, whatever the coded number says.
    if (displays_minus1 >= 32) {
        Mark_Data_Untrusted("num_ref_displays_minus1 out of range");
        End_BitReading();
        return;
    }
    // The mantissa width of a value with its precision (ITU-T H.265 G.14.3.x).
    const auto mantissa_bits = [](std::uint32_t exponent, std::uint32_t precision) -> std::uint32_t {
        // Signed 64-bit arithmetic lets the result go below zero, which means no mantissa.
        // Exponent 40 with precision 10 gives 19 bits, exponent 5 with precision 10 gives -16 and
        // so 0, and exponent 0 with precision 31 gives 1.
        const std::int64_t bits =
            exponent == 0 ? std::int64_t(precision) - 30 : std::int64_t(exponent) + precision - 31;
        return bits > 0 ? static_cast<std::uint32_t>(bits) : 0;
    };
    for (std::uint32_t k = 0; k <= displays_minus1 && Is_Element_Usable(); ++k) {
        Push_Element_Named("ref_display");
        Skip_ExpGolomb_Unsigned("left_view_id");
        Skip_ExpGolomb_Unsigned("right_view_id");
        std::uint8_t exponent = 0;
        Read_Bits_UInt8(6, exponent, "exponent_ref_display_width");
        // No mantissa length is derived for exponent 63, so the position of the following fields
        // is unknown and reading stops. The open element and the bit reading are closed first to
        // keep both balanced.
        if (exponent == 63) {
            Trace_ElementInfo_Add_Text("(Not supported)");
            Pop_Element();
            End_BitReading();
            return;
        }
        if (const std::uint32_t bits = mantissa_bits(exponent, prec_width))
            Skip_Bits(bits, "mantissa_ref_display_width");
        if (distance) {
            // Reuses the exponent variable; the width exponent is no longer needed once its
            // mantissa has been skipped.
            Read_Bits_UInt8(6, exponent, "exponent_ref_viewing_distance");
            if (exponent == 63) {
                Trace_ElementInfo_Add_Text("(Not supported)");
                Pop_Element();
                End_BitReading();
                return;
            }
            if (const std::uint32_t bits = mantissa_bits(exponent, prec_distance))
                Skip_Bits(bits, "mantissa_ref_viewing_distance");
        }
        if (Open_Flag_Group("additional_shift_present_flag")) {
            Skip_Bits_UInt16(10, "num_sample_shift_plus512");
            Pop_Element();
        }
        Pop_Element();
    }
    if (Is_Element_Usable() && Open_Flag_Group("three_dimensional_reference_displays_extension_flag")) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "(Not parsed)");
        Pop_Element();
    }
    End_BitReading();
    // Checked after bit reading ends, when the remainder is counted in bytes again. The early
    // returns above bypass this check.
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
}

} // namespace orbicle
