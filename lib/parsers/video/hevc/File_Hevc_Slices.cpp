// HEVC slice segments: the beginning of the slice segment header (ITU-T H.265 7.3.6.1), enough to know whether a
// new picture starts, its PPS and SPS, its slice type and its picture order count lsb; each new picture of the base
// layer is counted and timed.
#include "parsers/video/hevc/File_Hevc.h"

#include "parsers/shared/Stream_Parsers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orbicle {

namespace {

// Turns slice segment headers into per-picture state: counts, time stamps and a display-order
// array of caption blocks. Parse_Slice_Segment_Layer runs the header parse, which resolves the
// PPS, then its SPS, updates the clock and has Place_Picture choose a slot from the picture order
// count. The caption block left pending by earlier user data moves into that slot, and
// Feed_Reordered_Captions hands slots on once enough pictures are waiting. The methods share their
// results through members: a Slice_Pps_Id of -1 stops the work that follows the header, and the
// Temporal_ indices describe the used part of the array.
const char* Hevc_Slice_Kind(std::uint8_t type) {
    switch (type) {
    case 2:
    case 3:
        return "TSA";
    case 4:
    case 5:
        return "STSA";
    case 6:
    case 7:
        return "RADL";
    case 8:
    case 9:
        return "RASL";
    case 16:
    case 17:
    case 18:
        return "BLA";
    case 19:
    case 20:
        return "IDR";
    case 21:
        return "CRA";
    default:
        return nullptr;
    }
}

constexpr const char* Hevc_Slice_Type_Names[3] = {"B", "P", "I"};

// The element code of the caption data offered to the demux output: "GA94" and user_data_type_code 3.
constexpr std::uint64_t Hevc_Ga94_Cc_Data_Code = 0x4741393400000003ull;

} // namespace

void File_Hevc::Parse_Slice_Segment_Layer(std::uint8_t type) {
    if (Trace_Active)
        if (const char* kind = Hevc_Slice_Kind(type)) Trace_ElementInfo_Add_Text(kind);
    // Set before the header is parsed, because the header's syntax, the field parity and the
    // restart of the picture order count all depend on it.
    Is_Irap = type >= 16 && type <= 23 ? 1 : 0;
    Begin_BitReading();
    Parse_Slice_Segment_Header(type);
    // The picture structure serves one slice segment only. The header parse has just used it for
    // the field parity, so clearing it afterwards keeps it from being applied to a later picture.
    Last_Pic_Struct = 255;
    if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "(ToDo)");
    End_BitReading();
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(ToDo)");

    // Only the first segment of a picture with a known PPS goes further; otherwise a picture cut
    // into four segments would be counted four times.
    if (!Is_Element_Usable() || Slice_Pps_Id < 0 || !First_Slice_Segment_In_Pic) return;
    // The pictures of the base layer are the pictures of the stream (a second view is not counted).
    if (Nuh_Layer_Id != 0) return;
    if (type == 19 || type == 20) ++Idr_Count;
    Note_First_Time_Code();
    Count_Picture();
}

void File_Hevc::Parse_Slice_Segment_Header(std::uint8_t type) {
    Push_Element_Named("slice_segment_header");
    Read_Flag_UInt8(First_Slice_Segment_In_Pic, "first_slice_segment_in_pic_flag");
    if (Is_Irap) Skip_Bit_Flag("no_output_of_prior_pics_flag");
    std::uint32_t pps_id = 0;
    Read_ExpGolomb_Unsigned(pps_id, "slice_pic_parameter_set_id");
    if (!Is_Element_Usable()) {
        // Both ids go to -1 on failure, so the caller does not act on values left by the previous
        // slice.
        Slice_Pps_Id = Slice_Type = -1;
        Pop_Element();
        return;
    }
    // The id comes from the stream and may exceed the table or name an empty entry. Without the
    // PPS the layout of the following fields is unknown, so the remaining bits are skipped as a
    // whole.
    if (pps_id >= Pic_Parameter_Sets.size() || !Pic_Parameter_Sets[pps_id]) {
        Count_Error();
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data (pic_parameter_set is missing)");
        Slice_Pps_Id = Slice_Type = -1;
        Pop_Element();
        return;
    }
    Slice_Pps_Id = static_cast<std::int32_t>(pps_id);
    const Hevc_Pic_Parameter_Set& pps = *Pic_Parameter_Sets[pps_id];
    if (!First_Slice_Segment_In_Pic) {
        if (!Config_Record_Flv && pps.dependent_slice_segments_enabled_flag)
            Skip_Bit_Flag("dependent_slice_segment_flag");
        // Later segments of a picture do not yield a slice type here; -1 marks it as unknown.
        Slice_Type = -1;
        Pop_Element();
        return;
    }
    if (!Config_Record_Flv) {
        if (pps.num_extra_slice_header_bits != 0) Skip_Bits(pps.num_extra_slice_header_bits, "slice_reserved_flags");
        std::uint32_t slice_type = 0;
        Read_ExpGolomb_Unsigned(slice_type, "slice_type");
        if (Trace_Active && slice_type < 3) Trace_FieldInfo_Add_Text(Hevc_Slice_Type_Names[slice_type]);
        // The clamp keeps a huge coded value from turning negative in the cast: 0xFFFFFFFF would
        // otherwise become -1, the mark for an unknown type.
        Slice_Type = static_cast<std::int32_t>(std::min<std::uint32_t>(slice_type, 0x7FFFFFFF));
    }
    const std::uint8_t sps_id = pps.pps_seq_parameter_set_id;
    Hevc_Seq_Parameter_Set* sps = sps_id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[sps_id].get() : nullptr;
    // Stays 0 for IDR pictures (types 19 and 20), which carry no lsb and whose picture order count
    // is 0.
    std::uint32_t poc_lsb = 0;
    if (!Config_Record_Flv && Nuh_Layer_Id == 0 && sps) {
        if (pps.output_flag_present_flag) Skip_Bit_Flag("pic_output_flag");
        if (sps->separate_colour_plane_flag) Skip_Bits_UInt8(2, "colour_plane_id");
        // The width comes from the SPS: a log2_max_pic_order_cnt_lsb_minus4 of 4 means 8 bits, so
        // the lsb runs from 0 to 255 and then wraps.
        if (type != 19 && type != 20)
            Read_Bits_UInt32(static_cast<std::uint8_t>(sps->log2_max_pic_order_cnt_lsb_minus4 + 4), poc_lsb,
                             "slice_pic_order_cnt_lsb");
    }
    Pop_Element();
    // Without an SPS there is neither timing nor a reorder depth, so the picture is not counted or
    // placed here.
    if (!sps || !Is_Element_Usable()) return;

    // A field picture announced by the picture timing of this access unit gives the parity of the first field.
    if (Is_Irap && sps->First_Field_Parity == 255 && (Last_Pic_Struct == 1 || Last_Pic_Struct == 2))
        sps->First_Field_Parity = Last_Pic_Struct;

    // A Temporal_Span of 0 would give Place_Picture an array without slots.
    if (Nuh_Layer_Id != 0 || Config_Record_Flv || Temporal_Span == 0) return;
    ++Picture_Count;
    // Timing of the VUI: an elementary stream's decoding times count the pictures, rounded each time.
    double duration = 0;
    if (sps->Vui && sps->Vui->num_units_in_tick != 0 && sps->Vui->time_scale != 0) {
        // Nanoseconds per picture: 1001 units at a time scale of 30000 give 33366666.67, stored as
        // 33366667 in Frame_Duration.
        duration = double(sps->Vui->num_units_in_tick) * 1e9 / sps->Vui->time_scale;
        Frame_Duration = std::llround(duration);
        if (!Is_Sub_Parser) {
            Timing_Current.Duration = static_cast<std::uint64_t>(Frame_Duration);
            // Computed from the count and the unrounded duration, so rounding errors do not add
            // up: the third picture gets 2 * 33366666.67 = 66733333, not 66733334. An unknown DTS
            // stays unknown, and a sub-parser keeps the times it was given.
            if (Timing_Current.DTS != No_Value)
                Timing_Current.DTS = static_cast<std::uint64_t>(std::llround(double(Picture_Count - 1) * duration));
        }
    }
    const std::int64_t previous_pts = Prev_Pts;
    // Clearing the top bit keeps a known time from being negative, which leaves -1 free to mean
    // "no time".
    const auto signed_time = [](std::uint64_t value) {
        return value == No_Value ? std::int64_t(-1) : static_cast<std::int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
    };
    Prev_Pts = signed_time(Timing_Current.PTS);
    const std::int64_t dts = signed_time(Timing_Current.DTS);
    // Counts the earlier pictures that share this DTS: three pictures in one block get 0, 1 and 2.
    // Feed_Reordered_Captions uses the count to spread them over time. The first picture of a
    // whole block restarts it even when the DTS repeats.
    if (dts != Prev_Dts || (Blocks_Are_Whole && Frames_In_Block == 0))
        Same_Dts_Count = 0;
    else
        ++Same_Dts_Count;
    Prev_Dts = dts;

    // Has to come before the slot is used, since it sets Temporal_Current_Index. When no slot
    // could be given, the index equals the array size and the test below fails.
    Place_Picture(*sps, type, poc_lsb);
    if (Temporal_Current_Index < Temporal_References.size()) {
        std::unique_ptr<Hevc_Temporal_Reference>& slot = Temporal_References[Temporal_Current_Index];
        if (Pending_Caption_Block)
            slot = std::move(Pending_Caption_Block);
        else if (!slot)
            slot = std::make_unique<Hevc_Temporal_Reference>();
        // A PTS equal to that of the previous picture says nothing about this one, so it is stored
        // as -1 and the time is derived when the captions go out.
        slot->Time_Stamp = Prev_Pts != previous_pts ? Prev_Pts : -1;
    }
    // Also drops a block that found no slot, so it cannot attach itself to the next picture.
    Pending_Caption_Block.reset();
    if (Captions_Present) {
        Caption_Sps_Id = sps_id;
        Feed_Reordered_Captions(sps_id);
    }

    if (!Is_Sub_Parser && duration != 0 && Timing_Current.DTS != No_Value)
        Timing_Current.DTS = static_cast<std::uint64_t>(std::llround(double(Picture_Count) * duration));
}

// The picture order count of ITU-T H.265 8.3.1 and the picture's slot in the picture-order array; a count the
// array cannot hold gives no slot and restarts the history.
void File_Hevc::Place_Picture(const Hevc_Seq_Parameter_Set& sps, std::uint8_t type, std::uint32_t poc_lsb) {
    const std::int64_t span = static_cast<std::int64_t>(Temporal_Span);
    // Four spans are the working size: a picture that reaches the last quarter makes the array
    // slide down. The array also regrows here after Clear_Temporal_References.
    if (Temporal_References.size() < 4 * Temporal_Span) Temporal_References.resize(4 * Temporal_Span);
    const std::int64_t max_lsb = sps.Max_Pic_Order_Cnt_Lsb();
    const auto lsb = static_cast<std::int32_t>(poc_lsb);
    std::int32_t msb = Prev_Poc_Msb;
    // A random access picture or a lost history starts a new sequence. Its base slot lies just
    // after the highest used one, so everything already waiting is shown before it.
    if (Is_Irap || Prev_Poc_Lsb == -1) {
        msb = 0;
        Poc_Base_Lsb = lsb;
        Temporal_Offset = Temporal_Max_Index + 1;
        Temporal_Min_Poc = 0;
    } else if (lsb < Prev_Poc_Lsb && Prev_Poc_Lsb - lsb >= max_lsb / 2) {
        // The lsb wrapped upwards. With max_lsb 256, a previous lsb of 250 and a new one of 4, the
        // msb grows by 256. A distance of exactly half the range also counts as upwards.
        msb = static_cast<std::int32_t>(Prev_Poc_Msb + max_lsb);
    } else if (lsb > Prev_Poc_Lsb && lsb - Prev_Poc_Lsb > max_lsb / 2) {
        // The opposite case: a previous lsb of 4 and a new one of 250 belong to the cycle before,
        // so with an msb of 0 the count becomes -256 + 250 = -6.
        msb = static_cast<std::int32_t>(Prev_Poc_Msb - max_lsb);
    }
    const std::int64_t poc = std::int64_t(msb) + lsb;
    const bool sub_layer_non_reference = type < 15 && type % 2 == 0;
    // Only these pictures may serve as reference for the next msb: temporal id 0, not leading
    // (types 6 to 9) and not a sub-layer non-reference picture. Letting others update it could
    // pick the wrong cycle at the next wrap.
    if (Is_Irap || (Nuh_Temporal_Id_Plus1 < 2 && !(type >= 6 && type <= 9) && !sub_layer_non_reference)) {
        Prev_Poc_Msb = msb;
        Prev_Poc_Lsb = lsb;
    }

    auto offset = static_cast<std::int64_t>(Temporal_Offset);
    // Display distance from the base picture, negative for pictures shown before it. The slot is
    // offset + r throughout, so any step that changes one must adjust the other or move the
    // entries.
    std::int64_t r = poc - Poc_Base_Lsb;
    const std::int64_t slots = 4 * span;
    // The -1 makes the next picture start a new sequence, and an index equal to the array size
    // tells the caller that there is no slot.
    const auto give_up = [this] {
        Prev_Poc_Lsb = -1;
        Temporal_Current_Index = Temporal_References.size();
    };
    if (r < Temporal_Min_Poc) {
        if (r < 0) {
            // Number of slots to open for a picture shown before the earliest one so far. With
            // offset 5, a lowest distance of 0 and r = -2, f is 2: the base entry moves from slot
            // 5 to 7, offset becomes 7, and this picture takes slot 5.
            const std::int64_t f = Temporal_Min_Poc - r;
            // Checked before anything is changed: neither the shifted indices may leave the array
            // nor may the new slot fall below 0.
            if (offset + f >= slots || std::int64_t(Temporal_Current_Index) + f >= slots ||
                std::int64_t(Temporal_Max_Index) + f >= slots || offset + f < -r) {
                give_up();
                return;
            }
            if (Trace_Active) Trace_ElementInfo_Add_String("Offset of " + std::to_string(f));
            const auto at = static_cast<std::size_t>(std::max<std::int64_t>(0, offset + Temporal_Min_Poc));
            // The slots from there move up by f (the last f slots are past the highest used one: empty).
            const auto gap = static_cast<std::size_t>(f);
            // Copying from the back is needed because the two ranges overlap. Moved-from pointers
            // are null, so the opened slots are empty.
            std::move_backward(Temporal_References.begin() + static_cast<std::ptrdiff_t>(at),
                               Temporal_References.end() - static_cast<std::ptrdiff_t>(gap), Temporal_References.end());
            offset += f;
            Temporal_Current_Index += static_cast<std::uint64_t>(f);
            Temporal_Max_Index += static_cast<std::uint64_t>(f);
            Temporal_Min_Poc = r;
        } else {
            Temporal_Min_Index = std::min<std::uint64_t>(Temporal_Min_Index, static_cast<std::uint64_t>(offset + r));
        }
    } else if (r < 0 && offset < -r) {
        give_up();
        return;
    }
    if (offset + r >= 3 * span) {
        std::int64_t ahead = std::int64_t(Temporal_Max_Index) - offset;
        if ((Temporal_Max_Index ^ static_cast<std::uint64_t>(offset)) & 1) ++ahead;
        // Moves the base forward by one span before the array slides, so offset does not get
        // clamped at 0. With span 16, offset 2 and r 46 become 18 and 30: still slot 48, and after
        // sliding offset is 2 and the slot is 32.
        if (ahead >= span && r >= span) {
            offset += span;
            Poc_Base_Lsb = static_cast<std::int32_t>(Poc_Base_Lsb + span);
            // The lower bound drops too, so a picture slightly behind the new base finds its slot
            // without opening a gap.
            Temporal_Min_Poc -= span / 2;
            r -= span;
        }
        // Sliding can bring offset down to 0 but does not change r, so with r this large the loop
        // below would never end.
        if (r >= 3 * span) {
            Temporal_Offset = static_cast<std::uint64_t>(offset);
            give_up();
            return;
        }
        const auto down = [span](std::uint64_t& index) {
            index = index >= std::uint64_t(span) ? index - std::uint64_t(span) : 0;
        };
        while (offset + r >= 3 * span) {
            // Drops the lowest span of slots, including captions still waiting there, and adds as
            // many empty ones at the end. The indices go down by the same amount and stop at 0.
            Temporal_References.erase(Temporal_References.begin(),
                                      Temporal_References.begin() + static_cast<std::ptrdiff_t>(span));
            Temporal_References.resize(static_cast<std::size_t>(slots));
            offset = offset >= span ? offset - span : 0;
            down(Temporal_Min_Index);
            down(Temporal_Max_Index);
            down(Temporal_Current_Index);
        }
    }
    Temporal_Offset = static_cast<std::uint64_t>(offset);
    Temporal_Current_Index = static_cast<std::uint64_t>(offset + r);
    Temporal_Max_Index = std::max(Temporal_Max_Index, Temporal_Current_Index);
    Temporal_Min_Index = std::min(Temporal_Min_Index, Temporal_Current_Index);
}

// The caption blocks of the pictures the reorder depth lets out, in display order, to the caption parser.
void File_Hevc::Feed_Reordered_Captions(std::uint8_t sps_id, bool at_end) {
    const Hevc_Seq_Parameter_Set* sps = sps_id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[sps_id].get() : nullptr;
    if (!sps) return;
    const std::uint64_t end = std::min<std::uint64_t>(Temporal_Max_Index + 1, Temporal_References.size());
    std::uint64_t n = 0;
    for (std::uint64_t k = Temporal_Min_Index; k < end; ++k)
        if (Temporal_References[k]) ++n;
    // Pictures that must keep waiting because an earlier one may still arrive. With a reorder
    // depth of 2 and three pictures present, one goes out; at the end of the stream nothing is
    // held back.
    const std::uint64_t held = at_end ? 0 : sps->sps_max_num_reorder_pics;
    while (n > held) {
        while (Temporal_Min_Index < end && !Temporal_References[Temporal_Min_Index])
            ++Temporal_Min_Index;
        if (Temporal_Min_Index >= end) break;
        Hevc_Temporal_Reference& entry = *Temporal_References[Temporal_Min_Index];
        Push_Element_Named("Reordered DTVCC Transport");
        // The code is replaced only while the demux event is sent, then put back for the elements
        // that follow.
        const std::uint64_t code = Current_Element_Code;
        Current_Element_Code = Hevc_Ga94_Cc_Data_Code;
        // Created with the first picture let out, when an SPS is there to supply the display
        // ratio. The ratio stays 0 if the sample shape is unknown.
        if (!Caption_Parser) {
            double ratio = 0;
            const Hevc_Seq_Parameter_Set* first = nullptr;
            for (const auto& candidate : Seq_Parameter_Sets)
                if (candidate) {
                    first = candidate.get();
                    break;
                }
            if (first && first->Vui && first->Vui->sar_width != 0 && first->Vui->sar_height != 0 &&
                first->pic_height_in_luma_samples != 0) {
                double sar = double(first->Vui->sar_width) / first->Vui->sar_height;
                // A field has half the lines of the frame, so the ratio would come out twice as
                // wide: 1920x540 fields with square samples give 0.5 * 1920 / 540 = 1.78.
                if (Derive_Hevc_Scan_Info(*first).field_coding) sar /= 2;
                ratio = double(first->pic_width_in_luma_samples) * sar / first->pic_height_in_luma_samples;
            }
            Caption_Parser = Make_DtvccTransport_Parser(1, ratio);
            if (Caption_Parser) Start_Sub_Parser(Caption_Parser.get());
        }
        if (Caption_Parser && Caption_Parser->Needs_Time_Stamps) {
            std::int64_t t = entry.Time_Stamp;
            if (t == -1) {
                if (Timing_Current.DTS != No_Value && Timing_Current.Duration != No_Value) {
                    const auto d = static_cast<std::int64_t>(Timing_Current.Duration);
                    std::int64_t repeat = d * static_cast<std::int64_t>(Same_Dts_Count);
                    if (Derive_Hevc_Scan_Info(*sps).field_coding) repeat >>= 1;
                    // Goes back from the current decoding time by the pictures still waiting
                    // behind this one. With DTS 400, a duration of 40, one earlier picture on the
                    // same DTS and n = 3, the result is 400 + 40 - 80 = 360.
                    t = static_cast<std::int64_t>(Timing_Current.DTS) + repeat - d * static_cast<std::int64_t>(n - 1);
                    if (t < 0) t = 0;
                } else if (Caption_Time != -1) {
                    // Without a decoding time, the last caption time is carried on by one frame,
                    // if the frame duration is known.
                    t = Caption_Time + (Frame_Duration != -1 ? Frame_Duration : 0);
                }
            }
            Caption_Time = t;
            Caption_Parser->Timing_Pending.PCR = Timing_Current.PCR;
            Caption_Parser->Timing_Pending.PTS = t == -1 ? No_Value : static_cast<std::uint64_t>(t);
            Caption_Parser->Timing_Pending.DTS = Caption_Parser->Timing_Pending.PTS;
        }
        if (entry.Caption) Emit_Demux_Event(entry.Caption->Data.data(), entry.Caption->Data.size());
        Current_Element_Code = code;
        if (Caption_Parser && entry.Caption) {
            Caption_Parser->Caption_Services_Declared = Caption_Services_Declared;
            const std::uint64_t frame_number = Frame_Number;
            if (Frame_Number != No_Value) {
                const std::uint64_t next = std::max(Picture_Count, Frame_Number + 1);
                // Gives the caption parser the number of the picture being shown rather than the
                // one being decoded: with 10 pictures counted, Frame_Number 9 and n = 3, it is 7.
                // The real number is restored after the call.
                Frame_Number = next > n ? next - n : 0;
            }
            // The bytes were kept from an earlier unit: they lie at no place of the source whose end could cut them.
            const std::uint64_t source_size = Source_Size;
            Source_Size = No_Value;
            Feed_Sub_Parser(Caption_Parser.get(), entry.Caption->Data.data(), entry.Caption->Data.size());
            Source_Size = source_size;
            Frame_Number = frame_number;
        }
        Pop_Element();
        Temporal_References[Temporal_Min_Index].reset();
        ++Temporal_Min_Index;
        // Has to follow each released picture, since both the derived time and the frame number
        // rely on the pictures left.
        --n;
    }
}

void File_Hevc::Clear_Temporal_References() {
    // The indices keep their values; with an empty array Feed_Reordered_Captions finds nothing to
    // send.
    Temporal_References.clear();
}

// The time code of a time_code SEI goes to "TimeCode_FirstFrame" when it is the earliest among the first pictures
// (the field may wait for the Video stream: the value shown is kept beside it).
void File_Hevc::Note_First_Time_Code() {
    // Frame numbers from 16 on are too late for a first time code, while an unknown frame number
    // is accepted.
    if (!First_Time_Code.Is_Valid() || (Frame_Number != No_Value && Frame_Number >= 16)) return;
    bool keep = false;
    if (Time_Code_Shown.Is_Valid()) {
        const auto seconds = [](const vosk::Smpte_Timecode& tc) {
            return (std::uint64_t(tc.Hours()) * 60 + tc.Minutes()) * 60 + tc.Seconds();
        };
        const vosk::Smpte_Timecode& shown = Time_Code_Shown;
        if (seconds(shown) != seconds(First_Time_Code))
            keep = seconds(shown) < seconds(First_Time_Code);
        else
            keep = std::uint64_t(shown.Frames()) * (First_Time_Code.Frame_Max() + 1) <=
                   std::uint64_t(First_Time_Code.Frames()) * (shown.Frame_Max() + 1);
    }
    if (!keep) {
        vosk::WideString text;
        text.Decode_Utf8(First_Time_Code.Format_Text());
        Fill_Field_By_Name(StreamKind::Video, 0, "TimeCode_FirstFrame", text, true);
        Time_Code_Shown = First_Time_Code;
    }
    // Cleared so that one time code is weighed only once.
    First_Time_Code = vosk::Smpte_Timecode();
}

} // namespace orbicle
