// AVC SEI messages (ITU-T H.264 7.3.2.3 and Annex D): the message framing, buffering period and picture timing
// with the time code of the first pictures, recovery point, registered user data of ATSC A/53 (active format
// description, bar data, cc_data), mastering display colour volume, content light level and alternative transfer
// characteristics; and the captions handed over in display order.
#include "parsers/video/avc/File_Avc.h"

#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/Video_Sei.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// ITU-T H.264 Table D-1.
constexpr std::uint8_t Avc_Clock_Timestamps[9] = {1, 1, 1, 2, 2, 3, 3, 2, 3};
// ct_type is a two-bit field, so these four entries cover each value it can carry.
constexpr const char* Avc_Ct_Type_Names[4] = {"Progressive", "Interlaced", "Unknown", "Reserved"};

// The element code of the caption data offered to the demux output: "GA94" and user_data_type_code 3.
constexpr std::uint64_t Avc_Ga94_Cc_Data_Code = 0x4741393400000003ull;

// The display aspect ratio of a set with a sample aspect ratio (cropped picture), 0 when it has none.
float Avc_Display_Aspect_Ratio(const Avc_Seq_Parameter_Set& sps) {
    // Zero means no ratio is known. Parse_Sei_Afd tests ranges that begin above 1, so a zero
    // selects no frame shape there.
    if (!sps.Vui || sps.Vui->sar_width == 0 || sps.Vui->sar_height == 0) return 0;
    // Crop offsets count chroma-sized steps, and rows of a field pair when frame_mbs_only_flag is
    // 0. In a 4:2:0 frame-only set with 68 map units and a bottom offset of 4, the height is 16 *
    // 68 - 4 * 2 = 1080.
    const std::uint64_t crop_unit_x = sps.Chroma_Array_Type() == 1 || sps.Chroma_Array_Type() == 2 ? 2 : 1;
    const std::uint64_t crop_unit_y = (sps.Chroma_Array_Type() == 1 ? 2 : 1) * (sps.frame_mbs_only_flag ? 1 : 2);
    // The sizes are signed 64-bit values, so crop offsets larger than the picture give a negative
    // number for the check below instead of wrapping to a huge one.
    const std::int64_t width =
        static_cast<std::int64_t>(16 * (static_cast<std::uint64_t>(sps.pic_width_in_mbs_minus1) + 1)) -
        static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(sps.frame_crop_left_offset) + sps.frame_crop_right_offset) * crop_unit_x);
    const std::int64_t height =
        static_cast<std::int64_t>(16 * (sps.frame_mbs_only_flag ? 1 : 2) *
                                  (static_cast<std::uint64_t>(sps.pic_height_in_map_units_minus1) + 1)) -
        static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset) * crop_unit_y);
    if (width <= 0 || height <= 0) return 0;
    // A cropped picture of 1440x1080 with a sample aspect ratio of 4:3 gives 4 / 3 * 1440 / 1080,
    // about 1.78.
    return static_cast<float>(sps.Vui->sar_width) / static_cast<float>(sps.Vui->sar_height) *
           static_cast<float>(width) / static_cast<float>(height);
}

} // namespace

void File_Avc::Parse_Sei() {
    // The id is shared by the messages of one SEI unit: a buffering period stores it and a later
    // picture timing looks its parameter set up with it. A value of -1 means that no buffering
    // period has named a set yet.
    std::int64_t seq_parameter_set_id = -1;
    // A message needs at least a type byte and a size byte, so a single byte left can only be the
    // trailing bits, which are read after the loop.
    while (Getter_Bytes_Left() > 1 && Is_Element_Usable()) {
        Push_Element_Named("sei message");
        Parse_Sei_Message(seq_parameter_set_id);
        Pop_Element();
    }
    if (!Is_Element_Usable() || Getter_Bytes_Left() == 0) return;
    Begin_BitReading();
    Skip_MarkBit_1();
    End_BitReading();
}

void File_Avc::Parse_Sei_Message(std::int64_t& seq_parameter_set_id) {
    std::uint64_t payload_type = 0, payload_size = 0;
    Read_Sei_Message_Header(*this, payload_type, payload_size);
    if (!Is_Element_Usable()) return;
    // The size is checked before the end of the payload is computed from it, so the limit set
    // below cannot pass the end of the unit. On failure the rest of the unit is skipped, which
    // also ends the loop in Parse_Sei.
    if (payload_size > Getter_Bytes_Left()) {
        Mark_Data_Untrusted("Wrong size");
        Skip_Bytes(Getter_Bytes_Left(), "unknown");
        return;
    }

    // The payload reads within its own size; the next message starts where the size says.
    const std::uint64_t saved_size = Element_Data_Size;
    // The end is an offset within the element, not a length: with the read offset at 3 and a size
    // of 10 it is 13, and the payload parsers see 10 bytes left.
    const std::uint64_t payload_end = Element_Read_Offset + payload_size;
    Element_Data_Size = payload_end;
    switch (payload_type) {
    case 0:
        Trace_ElementInfo_Add_Text("buffering_period");
        Parse_Sei_Buffering_Period_Hrd(seq_parameter_set_id);
        break;
    case 1:
        Trace_ElementInfo_Add_Text("pic_timing");
        Parse_Sei_Pic_Timing(seq_parameter_set_id);
        break;
    case 4:
        Trace_ElementInfo_Add_Text("user_data_registered_itu_t_t35");
        Parse_Sei_Registered_User_Data();
        break;
    case 5:
        Trace_ElementInfo_Add_Text("user_data_unregistered");
        Parse_Sei_User_Data_Unregistered(payload_size);
        break;
    case 6:
        Trace_ElementInfo_Add_Text("recovery_point");
        Parse_Sei_Recovery_Point();
        break;
    case 32:
        Trace_ElementInfo_Add_Text("MainConcept text");
        Parse_Sei_MainConcept_Text(payload_size);
        break;
    default: {
        // The lookups in Hdr_Field_Map stand in a lambda so that they run only when the shared
        // reader calls it, not for each payload type that arrives here.
        const auto mastering = [this]() -> Sei_Mastering_Texts {
            return {Hdr_Field_Map["HDR_Format"], Hdr_Field_Map["HDR_Format_Compatibility"],
                    Hdr_Field_Map["MasteringDisplay_ColorPrimaries"], Hdr_Field_Map["MasteringDisplay_Luminance"]};
        };
        Read_Shared_Sei_Payload(
            *this, payload_type, Getter_Bytes_Left(),
            Sei_Shared_Results{mastering, MaxCLL_Text, MaxFALL_Text, Preferred_Transfer_Characteristics});
        break;
    }
    }
    // The position is forced to the declared end whether the payload parser stopped early or not,
    // and the unit's own limit comes back. With the narrowed limit left in place, Parse_Sei would
    // see no bytes left and drop the messages that follow.
    Element_Read_Offset = payload_end;
    Element_Data_Size = saved_size;
}

// ---------------------------------------------------------------------------------------------------------------
// Timing

void File_Avc::Parse_Sei_Buffering_Period_Hrd(std::int64_t& seq_parameter_set_id) {
    Pending_Unit.Has_Buffering_Period = true;
    if (Getter_Bytes_Left() == 0) return;
    Begin_BitReading();
    std::uint32_t id = 0;
    Read_ExpGolomb_Unsigned(id, "seq_parameter_set_id");
    // The id is kept even when no such set is stored. A picture timing in the same unit then
    // reports the set as missing instead of falling back on the only set in the store.
    seq_parameter_set_id = id;
    const Avc_Seq_Parameter_Set* sps = id < Sps_Store.size() ? Sps_Store[id].get() : nullptr;
    if (!sps || !Is_Element_Usable()) {
        if (Is_Element_Usable()) Skip_Bits(Bit_Reader.Bits_Remaining, "Data (seq_parameter_set is missing)");
        End_BitReading();
        return;
    }
    // The values of the NAL parameters come before those of the VCL parameters, with one delay and
    // offset pair for each SchedSel entry. The field widths come from the set, so nothing here can
    // be read without it.
    if (sps->Vui)
        for (const Avc_Hrd_Parameters* hrd : {sps->Vui->Nal_Hrd.get(), sps->Vui->Vcl_Hrd.get()}) {
            if (!hrd) continue;
            const auto bits = static_cast<std::uint8_t>(hrd->initial_cpb_removal_delay_length_minus1 + 1);
            for (std::size_t k = 0; k < hrd->SchedSel.size() && Is_Element_Usable(); ++k) {
                std::uint32_t delay = 0, offset = 0;
                Read_Bits_UInt32(bits, delay, "initial_cpb_removal_delay");
                // The delays count a 90 kHz clock, so dividing by 90 gives whole milliseconds:
                // 45000 is shown as 500 ms. The remainder is dropped, which matters only for the
                // trace.
                if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(delay / 90) + " ms");
                Read_Bits_UInt32(bits, offset, "initial_cpb_removal_delay_offset");
                if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(offset / 90) + " ms");
            }
        }
    End_BitReading();
}

// The payload does not describe its own layout: the field widths, and whether pic_struct is there
// at all, come from the sequence parameter set. Without a set the whole payload is skipped.
void File_Avc::Parse_Sei_Pic_Timing(std::int64_t seq_parameter_set_id) {
    Avc_Seq_Parameter_Set* sps = nullptr;
    // The set named by a buffering period of the same unit is used. Without one, the choice is
    // unambiguous only when the store has a single slot; that slot may still be empty, which the
    // null check below catches.
    if (seq_parameter_set_id >= 0) {
        if (static_cast<std::uint64_t>(seq_parameter_set_id) < Sps_Store.size())
            sps = Sps_Store[static_cast<std::size_t>(seq_parameter_set_id)].get();
    } else if (Sps_Store.size() == 1) {
        sps = Sps_Store[0].get();
    }
    if (!sps) {
        Skip_Bytes(Getter_Bytes_Left(), "Data (seq_parameter_set is missing)");
        return;
    }
    // Unlike the buffering period's flag, this one is set only once a parameter set is found, so a
    // picture whose timing could not be read counts as a picture without timing.
    Pending_Unit.Has_Pic_Timing = true;
    const Avc_Vui_Parameters* vui = sps->Vui.get();
    const Avc_Hrd_Parameters* hrd = vui ? vui->First_Hrd() : nullptr;
    Begin_BitReading();
    if (hrd) {
        Skip_Bits(hrd->cpb_removal_delay_length_minus1 + 1u, "cpb_removal_delay");
        Skip_Bits(hrd->dpb_output_delay_length_minus1 + 1u, "dpb_output_delay");
    }
    // The value 255 means that no pic_struct was read. It is tested at the end, before the set's
    // First_Pic_Struct is filled.
    std::uint8_t pic_struct = 255;
    if (vui && vui->Has(Avc_Vui_Parameters::Pic_Struct_Present)) {
        Read_Bits_UInt8(4, pic_struct, "pic_struct");
        // Values above 8 would index past the end of Avc_Clock_Timestamps. Returning here leaves
        // the repeat factor and the pending pic_struct as an earlier message set them.
        if (pic_struct > 8) {
            if (Trace_Active) Trace_FieldInfo_Add_Text("Reserved");
            End_BitReading();
            return;
        }
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Sei_Pic_Struct_Name(pic_struct));
        // Only frame doubling and tripling change the factor. The 1.5 frames of pic_struct 5 and 6
        // are not expressed here; Parse_Slice_Header takes them from its own table through
        // Pending_Pic_Struct.
        Frame_Repeat_Factor = pic_struct == 7 ? 2 : pic_struct == 8 ? 3 : 1;
        // The next first slice takes this value as Picture_Pic_Struct and resets it to 255, so it
        // applies to one picture only.
        Pending_Pic_Struct = pic_struct;
        for (std::uint8_t k = 0; k < Avc_Clock_Timestamps[pic_struct] && Is_Element_Usable(); ++k) {
            Push_Element_Named("ClockTS");
            bool clock_timestamp_flag = false;
            Read_Bit_Flag(clock_timestamp_flag, "clock_timestamp_flag");
            if (clock_timestamp_flag) {
                Push_Element_Named("clock_timestamp_flag");
                std::uint8_t ct_type = 0, counting_type = 0, n_frames = 0, seconds = 0, minutes = 0, hours = 0;
                bool full = false, seconds_flag = false, minutes_flag = false, hours_flag = false;
                Read_Bits_UInt8(2, ct_type, "ct_type");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Avc_Ct_Type_Names[ct_type & 3]);
                Skip_Bit_Flag("nuit_field_based_flag");
                Read_Bits_UInt8(5, counting_type, "counting_type");
                Read_Bit_Flag(full, "full_timestamp_flag");
                Skip_Bit_Flag("discontinuity_flag");
                Skip_Bit_Flag("cnt_dropped_flag");
                Read_Bits_UInt8(8, n_frames, "n_frames");
                // A full timestamp carries all three values without flags. Otherwise the flags are
                // nested: minutes can follow only seconds, and hours only minutes, so a value that
                // is left out stays 0 with its flag false.
                if (full) {
                    Read_Bits_UInt8(6, seconds, "seconds_value");
                    Read_Bits_UInt8(6, minutes, "minutes_value");
                    Read_Bits_UInt8(5, hours, "hours_value");
                    seconds_flag = minutes_flag = hours_flag = true;
                } else {
                    Read_Bit_Flag(seconds_flag, "seconds_flag");
                    if (seconds_flag) {
                        Read_Bits_UInt8(6, seconds, "seconds_value");
                        Read_Bit_Flag(minutes_flag, "minutes_flag");
                        if (minutes_flag) {
                            Read_Bits_UInt8(6, minutes, "minutes_value");
                            Read_Bit_Flag(hours_flag, "hours_flag");
                            if (hours_flag) Read_Bits_UInt8(5, hours, "hours_value");
                        }
                    }
                }
                if (hrd && hrd->time_offset_length != 0) Skip_Bits(hrd->time_offset_length, "time_offset");

                if (k == 0 && Is_Element_Usable() && seconds_flag && minutes_flag && hours_flag &&
                    I_Picture_Count < 2) {
                    std::uint32_t frames = 0, frame_max = 0;
                    // For counting types other than 0, 1 and 4 the frame count is not used: the
                    // time code keeps hours, minutes and seconds, with frame 0.
                    if (counting_type != 0 && counting_type != 1 && counting_type != 4) {
                        frames = frame_max = 0;
                    } else if (vui->Has(Avc_Vui_Parameters::Fixed_Frame_Rate) && vui->time_scale != 0 &&
                               vui->num_units_in_tick != 0) {
                        // With a time_scale of 60000, a num_units_in_tick of 1001, two ticks per
                        // frame and no repetition, the rate is about 29.97. It rounds to 30, so
                        // the highest frame number is 29.
                        const double rate = static_cast<double>(vui->time_scale) / vui->num_units_in_tick /
                                            Ticks_Per_Frame(*sps) / Frame_Repeat_Factor;
                        frames = n_frames;
                        const std::int64_t rounded = std::llround(rate);
                        frame_max =
                            rounded >= 1 && rounded <= 0x100000000ll ? static_cast<std::uint32_t>(rounded - 1) : 0;
                    } else {
                        frames = n_frames;
                        // Without a fixed rate the highest frame number is unknown, so 99 is
                        // assumed. n_frames has eight bits and may exceed that; the limit then
                        // follows it, so that 120 gives 120 and the frame is never above its own
                        // maximum.
                        frame_max = n_frames >= 100 ? n_frames : 99;
                    }
                    First_Picture_Timecode = vosk::Smpte_Timecode::Construct_From_Fields(
                        hours, minutes, seconds, frames, frame_max,
                        counting_type == 4 ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0);
                    if (Trace_Active) Trace_FieldInfo_Add_String(First_Picture_Timecode.Format_Text());
                }
                Pop_Element();
            }
            Pop_Element();
        }
    }
    End_BitReading();
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    // The first value seen for the set is kept, and 255 marks it as not filled yet.
    // Parse_Slice_Header fills the same field from the parity of a field picture if no timing came
    // before it.
    if (Is_Element_Usable() && sps->First_Pic_Struct == 255 && pic_struct != 255) sps->First_Pic_Struct = pic_struct;
}

void File_Avc::Parse_Sei_Recovery_Point() {
    Pending_Unit.Has_Recovery_Point = true;
    Begin_BitReading();
    Skip_ExpGolomb_Unsigned("recovery_frame_cnt");
    Skip_Bit_Flag("exact_match_flag");
    Skip_Bit_Flag("broken_link_flag");
    Skip_Bits_UInt8(2, "changing_slice_group_idc");
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// Registered user data (ITU-T T.35, ATSC A/53 and the DTG active format description)

void File_Avc::Parse_Sei_Registered_User_Data() {
    std::uint8_t country = 0;
    Read_UInt8(country, "itu_t_t35_country_code");
    // The code 0xFF announces one more byte of country code, which must be passed before the
    // remaining bytes are counted.
    if (country == 0xFF) Skip_UInt8("itu_t_t35_country_code_extension_byte");
    if (country == 0xB5 && Getter_Bytes_Left() >= 3) {
        std::uint16_t provider = 0;
        Read_UInt16_BE(provider, "id?");
        if (provider == 0x0031 && Getter_Bytes_Left() >= 5) {
            std::uint32_t identifier = 0;
            // The identifier is peeked at, not consumed: the branch that recognizes it skips it
            // under its own name, and if none does, the final skip covers it together with the
            // rest.
            Peek_UInt32_BE(identifier);
            if (identifier == 0x44544731) { // "DTG1"
                Parse_Sei_Afd();
                return;
            }
            if (identifier == 0x47413934) { // "GA94"
                Skip_CharCode4("GA94_identifier");
                std::uint8_t code = 0;
                Read_UInt8(code, "user_data_type_code");
                if (code == 3)
                    Parse_Sei_Cc_Data();
                else if (code == 6)
                    Parse_Sei_Bar_Data();
                else
                    Skip_Bytes(Getter_Bytes_Left(), "GA94_reserved_user_data");
                return;
            }
        }
    }
    Skip_Bytes(Getter_Bytes_Left(), "Unknown");
}

void File_Avc::Parse_Sei_Afd() {
    Trace_ElementInfo_Add_Text("Active Format Description");
    Skip_CharCode4("afd_identifier");
    const std::uint64_t left = Getter_Bytes_Left();
    if (left == 0 || !Is_Element_Usable()) return;
    // The frame shape the parser needs for the meaning of some codes: from the sample aspect ratio of a set.
    std::uint8_t shape = 255;
    // Each stored set is tried in order and the last one whose ratio falls in a range decides. A
    // set without a usable ratio leaves the shape found so far; 255 stays when none matches.
    for (const auto& sps : Sps_Store) {
        if (!sps) continue;
        const float ratio = Avc_Display_Aspect_Ratio(*sps);
        // The two ranges reach five percent to either side of 4:3 and 16:9: 1.333 gives 1.267 to
        // 1.4, and 1.778 gives 1.689 to 1.867. A ratio of 1.78 therefore selects shape 1.
        if (ratio >= 1.2666666666666666F && ratio < 1.4F)
            shape = 0;
        else if (ratio >= 1.6888888888888887F && ratio < 1.8666666666666667F)
            shape = 1;
    }
    Feed_Sei_Afd(*this, shape, Getter_Position(), left);
    Skip_Bytes(Getter_Bytes_Left(), "afd_data");
}

void File_Avc::Parse_Sei_Cc_Data() {
    Captions_Present = true;
    Caption_Data_Seen = true;
    Detection_Limit_Full = No_Value;
    Trace_ElementInfo_Add_Text("DTVCC Transport");
    // Flags byte, em_data, 31 triplets and the marker byte at most: what a picture's caption data can hold.
    const std::uint64_t left = Getter_Bytes_Left();
    // The bytes are copied because they are used after this unit has gone: Place_Picture moves the
    // block into the slot of the next picture placed, and it is output only when that picture's
    // turn in display order comes.
    auto block = std::make_unique<Avc_Caption_Block>();
    const std::uint8_t* data = Getter_Position();
    block->Data.assign(data, data + std::min<std::uint64_t>(left, Caption_Block_Maximum));
    Pending_Caption = std::move(block);
    // The whole payload is passed over, including bytes beyond the maximum that were not copied.
    Skip_Bytes(left, "CC data");
}

void File_Avc::Parse_Sei_Bar_Data() {
    Trace_ElementInfo_Add_Text("Bar data");
    bool top = false, bottom = false, left = false, right = false;
    Begin_BitReading();
    Read_Bit_Flag(top, "top_bar_flag");
    Read_Bit_Flag(bottom, "bottom_bar_flag");
    Read_Bit_Flag(left, "left_bar_flag");
    Read_Bit_Flag(right, "right_bar_flag");
    // These four marker bits complete the byte begun by the four flags.
    for (int k = 0; k < 4; ++k)
        Skip_MarkBit_1_WarnOnly();
    const std::pair<bool, const char*> bars[] = {{top, "line_number_end_of_top_bar"},
                                                 {bottom, "line_number_start_of_bottom_bar"},
                                                 {left, "pixel_number_end_of_left_bar"},
                                                 {right, "pixel_number_start_of_right_bar"}};
    // Each bar present takes two bytes, two marker bits and a 14-bit position, in the order of the
    // table. Top and bottom bars together make 1 + 4 + 1 = 6 bytes with the flags byte and the
    // closing marker byte.
    for (const auto& [present, name] : bars) {
        if (!present) continue;
        Skip_MarkBit_1();
        Skip_MarkBit_1();
        Skip_Bits_UInt16(14, name);
    }
    for (int k = 0; k < 8; ++k)
        Skip_MarkBit_1();
    End_BitReading();
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "additional_bar_data");
}

// ---------------------------------------------------------------------------------------------------------------
// HDR

// ---------------------------------------------------------------------------------------------------------------
// Captions in display order

void File_Avc::Feed_Reordered_Captions(const Avc_Seq_Parameter_Set& sps) {
    // Place_Picture calls this after storing a picture that brought a caption. First a gap too
    // long to wait for is crossed, then the pictures that no later one should precede are output.
    const auto slots = static_cast<std::int64_t>(Temporal_References.size());
    const std::int64_t references = sps.max_num_ref_frames;
    const std::int64_t reorder = 4 * references + 12;
    // The range check lets the loops below probe the slot before the first one or past the last
    // one without touching the array.
    const auto used = [this, slots](std::int64_t slot) {
        return slot >= 0 && slot < slots && Temporal_References[static_cast<std::size_t>(slot)] != nullptr;
    };
    // With 4 references the depth is 28 slots. If Highest_Slot is 100 and Lowest_Not_Output is 40,
    // the distance of 60 exceeds it, and output resumes at slot 72, or earlier if the slots
    // directly before it are in use.
    if (Highest_Slot - Lowest_Not_Output > reorder) {
        // Pictures that never came: output goes on from the run of pictures that ends at the reorder depth.
        std::int64_t slot = std::min(Highest_Slot - reorder, slots);
        while (slot > 0 && used(slot - 1))
            --slot;
        // Once a picture was shown, the pictures that never came (decoded before a jump) took their time too: a
        // slot of its own for a field, two for a frame (the one after a frame's is no picture).
        std::uint64_t missing = 0;
        const auto count_missing = [&](std::int64_t at) {
            // In a stream of frames with a picture at slot 40 and none at 42, slot 41 is not
            // counted because it belongs to the frame at 40, while 42 and 43 are: two slots, one
            // missing frame.
            if (Caption_Slot_Is_Field || !used(at - 1)) ++missing;
        };
        for (std::int64_t passed = std::max<std::int64_t>(Lowest_Not_Output, 0); passed < slot; ++passed)
            if (used(passed)) {
                // Pictures passed over here are not output, but their own durations still move the
                // clock, so captions after the gap keep their time.
                Rebase_Caption_Clock(passed);
                Advance_Caption_Clock(*Temporal_References[static_cast<std::size_t>(passed)]);
            } else {
                count_missing(passed);
            }
        Lowest_Not_Output = slot;
        while (Lowest_Not_Output < Highest_Slot && !used(Lowest_Not_Output))
            count_missing(Lowest_Not_Output++);
        if (Lowest_Not_Output >= Highest_Slot) return;
        if (Caption_Slot_Duration != 0 && Caption_Clock != No_Value) {
            // Both values stay untouched until a picture with a duration has been shown. For
            // frames of 40 ms a slot lasts 20 ms, so 6 missing slots add 120 ms and 3 frames.
            Caption_Clock += missing * Caption_Slot_Duration;
            if (Caption_Frame_Number != No_Value) Caption_Frame_Number += missing / (Caption_Slot_Is_Field ? 1 : 2);
        }
    }
    // A picture is released once the highest slot lies more than two slots per reference frame
    // beyond it: with 4 references, slot 10 goes out when Highest_Slot passes 18. An empty slot
    // stops the loop, and the branch above crosses it if it persists.
    while (used(Lowest_Not_Output) && Lowest_Not_Output + 2 * references < Highest_Slot) {
        const bool field = Temporal_References[static_cast<std::size_t>(Lowest_Not_Output)]->Is_Field;
        Output_Reordered_Caption(Lowest_Not_Output);
        Lowest_Not_Output += !sps.frame_mbs_only_flag && field ? 1 : 2;
    }
}

// At the end of the stream no later picture comes to release the pictures still held for reordering: their captions
// go out in display order, over the gaps of pictures that never came.
void File_Avc::Flush_Reordered_Captions() {
    const auto slots = static_cast<std::int64_t>(Temporal_References.size());
    const std::int64_t end = std::min(Highest_Slot, slots);
    bool waiting = false;
    for (std::int64_t slot = std::max<std::int64_t>(Lowest_Not_Output, 0); slot < end; ++slot) {
        const auto& entry = Temporal_References[static_cast<std::size_t>(slot)];
        waiting = waiting || (entry && entry->Caption && !entry->Caption->Data.empty());
    }
    // Without a caption in the held pictures nothing is output, and the position stays where it
    // was.
    if (!waiting) return;
    // This advances slot by slot, unlike the regular output, because the null check passes over
    // both missing pictures and the second slot of a frame.
    for (std::int64_t slot = std::max<std::int64_t>(Lowest_Not_Output, 0); slot < end; ++slot)
        if (Temporal_References[static_cast<std::size_t>(slot)]) Output_Reordered_Caption(slot);
    Lowest_Not_Output = end;
}

// This looks from the given slot onward for the first picture with a known Clock_Time and counts
// back from it to the time of the given slot. Place_Picture sets Clock_Time and requests the
// rebase at the stream's start.
void File_Avc::Rebase_Caption_Clock(std::int64_t slot) {
    if (!Caption_Rebase_Due) return;
    const auto slots = static_cast<std::int64_t>(Temporal_References.size());
    const std::int64_t from = std::max<std::int64_t>(slot, 0);
    std::int64_t anchor = from;
    while (anchor < slots && (!Temporal_References[static_cast<std::size_t>(anchor)] ||
                              Temporal_References[static_cast<std::size_t>(anchor)]->Clock_Time == No_Value))
        ++anchor;
    // No timed picture has arrived yet: the rebase stays due, and Output_Reordered_Caption
    // withholds captions until it succeeds.
    if (anchor >= slots) return;
    const Avc_Temporal_Reference& placed = *Temporal_References[static_cast<std::size_t>(anchor)];
    // A frame takes two slots, a field one.
    const std::uint64_t per_slot =
        placed.Duration > 0 ? static_cast<std::uint64_t>(placed.Duration) / (placed.Is_Field ? 1 : 2) : 0;
    // With frames of 40 ms, a slot lasts 20 ms. If the timed picture lies 4 slots ahead and is
    // shown at 1000 ms, the given slot gets 920 ms.
    const std::uint64_t before = static_cast<std::uint64_t>(anchor - from) * per_slot;
    if ((per_slot == 0 && anchor != from) || placed.Clock_Time < before) {
        // No picture duration to count back from the picture timed: at the stream's start the clock keeps the
        // first picture's time.
        if (Caption_Origin_Time == No_Value) {
            Caption_Rebase_Due = false;
            Caption_Origin_Time = Caption_Clock;
        }
        // When an origin was already known, the rebase stays due here, so the next picture output
        // tries again.
        return;
    }
    Caption_Rebase_Due = false;
    Caption_Clock = placed.Clock_Time - before;
    Caption_Field_Pending = false;
    if (Caption_Origin_Time == No_Value) {
        // The stream's first picture shown: the origin of the frame numbers counted by time.
        Caption_Origin_Time = Caption_Clock;
        return;
    }
    // A carrier without frame numbers: the frames since the stream's first picture.
    if (Frame_Number == No_Value && Caption_Origin_Frame != No_Value && Caption_Clock >= Caption_Origin_Time) {
        const std::uint64_t frame = 2 * per_slot;
        Caption_Frame_Number = Caption_Origin_Frame + (Caption_Clock - Caption_Origin_Time + frame / 2) / frame;
    }
}

// The frame number rises once per frame: the first field of a pair only sets the pending flag, and
// the second clears it and counts. An unknown clock or frame number stays unknown.
void File_Avc::Advance_Caption_Clock(const Avc_Temporal_Reference& entry) {
    if (Caption_Clock != No_Value && entry.Duration > 0) Caption_Clock += static_cast<std::uint64_t>(entry.Duration);
    if (entry.Is_Field) Caption_Field_Pending = !Caption_Field_Pending;
    if (Caption_Frame_Number != No_Value && !Caption_Field_Pending) ++Caption_Frame_Number;
}

// The slot must hold a picture, which the callers check, since it is dereferenced here. The clock
// advances even for a picture without a caption, so each picture has to pass through in display
// order.
void File_Avc::Output_Reordered_Caption(std::int64_t slot) {
    Rebase_Caption_Clock(slot);
    // After a jump, until a picture of known presentation time has come, no caption can be given its time: none is
    // decoded (a caption early or late by the pictures of the reorder delay is no caption of its picture).
    const bool timed = !Caption_Rebase_Due;
    const Avc_Temporal_Reference& entry = *Temporal_References[static_cast<std::size_t>(slot)];
    // The time and the number are taken before the clock advances, because they belong to the
    // start of this picture.
    const std::uint64_t time = Caption_Clock, frame_number = Caption_Frame_Number;
    if (entry.Duration > 0) {
        // The length of one slot is remembered so that Feed_Reordered_Captions can give missing
        // pictures their time.
        Caption_Slot_Duration = static_cast<std::uint64_t>(entry.Duration) / (entry.Is_Field ? 1 : 2);
        Caption_Slot_Is_Field = entry.Is_Field;
    }
    Advance_Caption_Clock(entry);
    Push_Element_Named("Reordered DTVCC Transport");
    // The parser is created at the first picture output and then kept. The ratio comes from the
    // first set with a sample aspect ratio and stays 0 when there is none.
    if (!Caption_Parser) {
        double ratio = 0;
        for (const auto& candidate : Sps_Store) {
            if (!candidate || !candidate->Vui || candidate->Vui->sar_width == 0 || candidate->Vui->sar_height == 0)
                continue;
            // The height counts two rows of macroblocks per map unit when frame_mbs_only_flag is
            // 0: 34 units give 2 * 16 * 34 = 1088 lines.
            ratio = static_cast<double>(candidate->Vui->sar_width) / candidate->Vui->sar_height * 16 *
                    (static_cast<double>(candidate->pic_width_in_mbs_minus1) + 1) /
                    ((2 - (candidate->frame_mbs_only_flag ? 1 : 0)) * 16 *
                     (static_cast<double>(candidate->pic_height_in_map_units_minus1) + 1));
            break;
        }
        Caption_Parser = Make_DtvccTransport_Parser(1, ratio);
        if (Caption_Parser) Start_Sub_Parser(Caption_Parser.get());
    }
    if (Caption_Parser && timed && entry.Caption && !entry.Caption->Data.empty()) {
        if (Caption_Parser->Needs_Time_Stamps) {
            // Without a frame duration the clock of a main stream cannot follow its pictures, so
            // the caption is passed on with an unknown time.
            const std::uint64_t decoded = !Is_Sub_Parser && Frame_Duration == 0 ? No_Value : time;
            Caption_Parser->Timing_Pending.PCR = Timing_Current.PCR;
            Caption_Parser->Timing_Pending.PTS = decoded;
            Caption_Parser->Timing_Pending.DTS = decoded;
        }
        const std::vector<std::uint8_t>& data = entry.Caption->Data;
        // The element code is replaced only for the demux event, so that its receiver sees caption
        // data, and is put back before parsing goes on.
        const std::uint64_t code = Current_Element_Code;
        Current_Element_Code = Avc_Ga94_Cc_Data_Code;
        Emit_Demux_Event(data.data(), data.size());
        Current_Element_Code = code;
        // The bytes were kept from an earlier unit: they lie at no place of the source whose end could cut them.
        const std::uint64_t source_size = Source_Size;
        // Captions lag behind decoding, so this parser's frame number belongs to a later point
        // than the picture being output. It is exchanged for the caption's own number while the
        // sub-parser runs, then restored.
        const std::uint64_t picture_frame_number = Frame_Number;
        Source_Size = No_Value;
        Frame_Number = frame_number;
        Caption_Parser->Frame_Number = frame_number;
        Feed_Sub_Parser(Caption_Parser.get(), data.data(), data.size());
        Frame_Number = picture_frame_number;
        Source_Size = source_size;
    }
    Pop_Element();
}

} // namespace orbicle
