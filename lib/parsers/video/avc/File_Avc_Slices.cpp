// AVC slice headers (ITU-T H.264 7.3.3) and what they decide: the pictures counted, the display order from the
// picture order counts (8.2.1), the presentation times derived from the decoding times, the first time code, the
// picture event, the picture statistics, and the texts from which the GOP structure and the field order are read.
#include "parsers/video/avc/File_Avc.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "parsers/video/avc/Avc_Stream_Texts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr const char* Avc_Slice_Type_Names[10] = {"P", "B", "I", "SP", "SI", "P", "B", "I", "SP", "SI"};

// The picture-type letters of a slice type.
const char* Avc_Slice_Letters(std::uint8_t slice_type) {
    return slice_type < 10 ? Avc_Slice_Type_Names[slice_type] : "";
}

bool Avc_Is_B(std::uint8_t slice_type) {
    return slice_type == 1 || slice_type == 6;
}

bool Avc_Is_I(std::uint8_t slice_type) {
    return slice_type == 2 || slice_type == 7;
}

// The text of the longest run between spaces, or of the part before a first space in the second half.
std::string Avc_Main_Part(const std::string& text) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return text;
    if (space > text.size() / 2) return text.substr(0, space);
    std::string best;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end - at > best.size()) best = text.substr(at, end - at);
        at = end + 1;
    }
    return best;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Texts of the display order

std::string Build_Gop_Text(const std::string& picture_types, std::size_t minimum) {
    const std::string text = Avc_Main_Part(picture_types);
    std::vector<std::string> gops;
    std::size_t i = text.find('I');
    while (i != std::string::npos) {
        const std::size_t next = text.find('I', i + 1);
        if (next == std::string::npos) break;
        std::vector<std::size_t> p_positions;
        for (std::size_t k = i + 1; k < next; ++k)
            if (text[k] == 'P') p_positions.push_back(k - i);
        const std::size_t n = next - i;
        if (p_positions.size() >= 2 && p_positions.front() != 1 && p_positions.back() == n - 1) p_positions.pop_back();
        std::string gop;
        if (p_positions.empty()) {
            gop = "N=" + std::to_string(n);
        } else {
            const std::size_t m = p_positions.front();
            bool regular = true;
            for (std::size_t k = 1; k < p_positions.size(); ++k)
                regular = regular && p_positions[k] - p_positions[k - 1] == m;
            if (regular) gop = "M=" + std::to_string(m) + ", N=" + std::to_string(n);
        }
        gops.push_back(gop);
        i = next;
    }
    if (gops.size() >= 4 && gops[0] != gops[1]) gops.erase(gops.begin());
    if (gops.size() >= 4 && gops.back() != gops[gops.size() - 2]) gops.pop_back();
    if (gops.size() < minimum || gops.empty()) return {};
    for (const std::string& gop : gops)
        if (gop != gops.front()) return {};
    return gops.front();
}

std::string Build_Scan_Order_Text(const std::string& parities) {
    const std::string text = Avc_Main_Part(parities);
    if (text.size() >= 8 && text.compare(0, 8, "TBTBTBTB") == 0) return "TFF";
    if (text.size() >= 8 && text.compare(0, 8, "BTBTBTBT") == 0) return "BFF";
    return {};
}

// The parity and picture-type texts of the slots in use, by the rule of the display order: a letter per picture,
// a space per run of empty slots (none before B pictures that lead to an I picture).
void File_Avc::Build_Order_Texts(std::string& parity_text, std::string& type_text, bool frame_only, std::uint64_t first,
                                 std::uint64_t end) const {
    std::uint64_t last = end;
    while (last > first && !Temporal_References[last - 1])
        --last;
    bool odd_used = false;
    for (std::uint64_t k = first; k < last && !odd_used; ++k)
        odd_used = (k & 1) && Temporal_References[k];
    const auto types_here = [&](std::uint64_t slot) { return (odd_used && frame_only) || (slot & 1) == 0; };
    // From the right: the first slot from k on holding a picture that is not a B picture, and whether B pictures
    // come before it (one pass, so that a long run of alternating gaps and B pictures costs no more than its length).
    std::vector<std::uint64_t> next_key(static_cast<std::size_t>(last - first) + 1);
    std::vector<bool> b_before_key(next_key.size());
    next_key.back() = last;
    for (std::uint64_t k = last; k-- > first;) {
        const Avc_Temporal_Reference* entry = Temporal_References[k].get();
        const std::size_t i = static_cast<std::size_t>(k - first);
        if (entry && !Avc_Is_B(entry->slice_type)) {
            next_key[i] = k;
            b_before_key[i] = false;
        } else {
            next_key[i] = next_key[i + 1];
            b_before_key[i] = b_before_key[i + 1] || entry != nullptr;
        }
    }
    bool in_run = false;
    for (std::uint64_t k = first; k < last; ++k) {
        const Avc_Temporal_Reference* entry = Temporal_References[k].get();
        if (entry) {
            in_run = false;
            parity_text += entry->Is_Top ? 'T' : 'B';
            if (types_here(k)) type_text += Avc_Slice_Letters(entry->slice_type);
            continue;
        }
        if (in_run || type_text.empty()) continue;
        in_run = true;
        // A run followed by B pictures and then an I picture (an open GOP's leading pictures not arrived yet).
        const std::size_t after = static_cast<std::size_t>(k + 1 - first);
        const std::uint64_t next = next_key[after];
        if (b_before_key[after] && next < last && Avc_Is_I(Temporal_References[next]->slice_type)) continue;
        parity_text += ' ';
        if (types_here(k)) type_text += ' ';
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Slice header

void File_Avc::Parse_Slice_Header(bool mvc) {
    const std::uint8_t unit_type = mvc ? 20 : static_cast<std::uint8_t>(Current_Element_Code & 0x1F);
    if (Skip_Frame_Data) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        Request_Finish("AVC");
        return;
    }
    Push_Element_Named("slice_header");
    std::uint32_t first_mb_in_slice = 0, slice_type_value = 0;
    Read_ExpGolomb_Unsigned(first_mb_in_slice, "first_mb_in_slice");
    Read_ExpGolomb_Unsigned(slice_type_value, "slice_type");
    if (Trace_Active && slice_type_value < 10) Trace_FieldInfo_Add_Text(Avc_Slice_Type_Names[slice_type_value]);
    const bool first_slice = first_mb_in_slice == 0;
    if (first_slice) Send_Video_Frame_Event(first_mb_in_slice, slice_type_value, Is_Element_Usable());
    if (slice_type_value >= 10) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        Pop_Element();
        return;
    }
    const auto slice_type = static_cast<std::uint8_t>(slice_type_value);
    const std::uint8_t kind = slice_type % 5; // 0 P, 1 B, 2 I, 3 SP, 4 SI

    std::uint32_t pps_id = 0;
    Read_ExpGolomb_Unsigned(pps_id, "pic_parameter_set_id");
    if (pps_id >= Pps_Store.size() || !Pps_Store[pps_id]) {
        if (Is_Element_Usable()) Skip_Bits(Bit_Reader.Bits_Remaining, "Data (pic_parameter_set is missing)");
        Pop_Element();
        return;
    }
    const Avc_Pic_Parameter_Set& pps = *Pps_Store[pps_id];
    const std::uint8_t sps_id = pps.seq_parameter_set_id;
    Avc_Seq_Parameter_Set* sps = nullptr;
    auto& first_store = mvc ? Subset_Sps_Store : Sps_Store;
    auto& second_store = mvc ? Sps_Store : Subset_Sps_Store;
    if (sps_id < first_store.size() && first_store[sps_id])
        sps = first_store[sps_id].get();
    else if (sps_id < second_store.size() && second_store[sps_id])
        sps = second_store[sps_id].get();
    if (!sps) {
        if (Is_Element_Usable()) Skip_Bits(Bit_Reader.Bits_Remaining, "Data (seq_parameter_set is missing)");
        Pop_Element();
        return;
    }

    if (sps->separate_colour_plane_flag) Skip_Bits_UInt8(2, "color_plane_id");
    std::uint32_t frame_num = 0;
    Read_Bits_UInt32(static_cast<std::uint8_t>(sps->log2_max_frame_num_minus4 + 4), frame_num, "frame_num");
    bool field_pic_flag = false, bottom_field_flag = false;
    if (!sps->frame_mbs_only_flag) {
        Read_Bit_Flag(field_pic_flag, "field_pic_flag");
        if (field_pic_flag) {
            Push_Element_Named("field_pic_flag");
            Read_Bit_Flag(bottom_field_flag, "bottom_field_flag");
            Pop_Element();
        }
    }
    const bool idr = unit_type == 5 || (mvc && !Mvc_Non_Idr);
    if (idr) Skip_ExpGolomb_Unsigned("idr_pic_id");
    std::uint32_t pic_order_cnt_lsb = 0;
    if (sps->pic_order_cnt_type == 0) {
        Read_Bits_UInt32(static_cast<std::uint8_t>(sps->log2_max_pic_order_cnt_lsb_minus4 + 4), pic_order_cnt_lsb,
                         "pic_order_cnt_lsb");
        if (pps.bottom_field_pic_order_in_frame_present_flag && !field_pic_flag)
            Skip_ExpGolomb_Signed("delta_pic_order_cnt_bottom");
    }
    if (sps->pic_order_cnt_type == 1 && !sps->delta_pic_order_always_zero_flag) {
        Skip_ExpGolomb_Signed("delta_pic_order_cnt[0]");
        if (pps.bottom_field_pic_order_in_frame_present_flag && !field_pic_flag)
            Skip_ExpGolomb_Signed("delta_pic_order_cnt[1]");
    }
    if (pps.redundant_pic_cnt_present_flag) Skip_ExpGolomb_Unsigned("redundant_pic_cnt");
    if (kind == 1) Skip_Bit_Flag("direct_spatial_mv_pred_flag");
    std::uint32_t l0 = pps.num_ref_idx_l0_default_active_minus1, l1 = pps.num_ref_idx_l1_default_active_minus1;
    if (kind == 0 || kind == 1 || kind == 3) {
        bool override_flag = false;
        Read_Bit_Flag(override_flag, "num_ref_idx_active_override_flag");
        if (override_flag) {
            Push_Element_Named("num_ref_idx_active_override_flag");
            Read_ExpGolomb_Unsigned(l0, "num_ref_idx_l0_active_minus1");
            if (kind == 1) Read_ExpGolomb_Unsigned(l1, "num_ref_idx_l1_active_minus1");
            Pop_Element();
        }
    }
    Parse_Ref_Pic_List_Modification(slice_type, mvc);
    if ((pps.weighted_pred_flag && (kind == 0 || kind == 3)) || (pps.weighted_bipred_idc == 1 && kind == 1))
        Parse_Pred_Weight_Table(slice_type, l0, l1, sps->Chroma_Array_Type());
    bool mmco5 = false;
    if (Nal_Ref_Idc != 0) {
        if (idr) {
            Skip_Bit_Flag("no_output_of_prior_pics_flag");
            Skip_Bit_Flag("long_term_reference_flag");
        } else {
            bool adaptive = false;
            Read_Bit_Flag(adaptive, "adaptive_ref_pic_marking_mode_flag");
            if (adaptive) {
                Push_Element_Named("adaptive_ref_pic_marking_mode_flag");
                std::uint32_t operation = 0;
                do {
                    Read_ExpGolomb_Unsigned(operation, "memory_management_control_operation");
                    switch (operation) {
                    case 1:
                        Skip_ExpGolomb_Unsigned("difference_of_pic_nums_minus1");
                        break;
                    case 2:
                        Skip_ExpGolomb_Unsigned("long_term_pic_num");
                        break;
                    case 3:
                        Skip_ExpGolomb_Unsigned("difference_of_pic_nums_minus1");
                        Skip_ExpGolomb_Unsigned("long_term_frame_idx");
                        break;
                    case 4:
                        Skip_ExpGolomb_Unsigned("max_long_term_frame_idx_plus1");
                        break;
                    case 5:
                        mmco5 = true;
                        break;
                    case 6:
                        Skip_ExpGolomb_Unsigned("long_term_frame_idx");
                        break;
                    default:
                        break;
                    }
                } while (operation != 0 && Bit_Reader.Bits_Remaining != 0 && Is_Element_Usable());
                Pop_Element();
            }
        }
    }
    if (pps.entropy_coding_mode_flag && kind != 2 && kind != 4) Skip_ExpGolomb_Unsigned("cabac_init_idc");
    Skip_ExpGolomb_Signed("slice_qp_delta");
    if (kind == 3 || kind == 4) {
        if (kind == 3) Skip_Bit_Flag("sp_for_switch_flag");
        Skip_ExpGolomb_Signed("slice_qs_delta");
    }
    if (pps.deblocking_filter_control_present_flag) {
        std::uint32_t disable = 0;
        Read_ExpGolomb_Unsigned(disable, "disable_deblocking_filter_idc");
        if (disable != 1) {
            Skip_ExpGolomb_Signed("slice_alpha_c0_offset_div2");
            Skip_ExpGolomb_Signed("slice_beta_offset_div2");
        }
    }
    Pop_Element();
    if (!Is_Element_Usable()) return;

    // ---- The picture ----
    // A slice that ends a container's packet is read only once the next packet has come, with the times the
    // container gave that packet: the picture takes the times its access unit began with (its delimiter, SEI or
    // parameter sets), and the next packet's times come back after it.
    struct Next_Packet_Times {
        Frame_Timing& Timing;
        std::uint64_t Pts = No_Value, Dts = No_Value;
        bool Held = false;
        ~Next_Packet_Times() {
            if (!Held) return;
            Timing.PTS = Pts;
            Timing.DTS = Dts;
        }
    } next_packet{Timing_Current};
    if (first_slice && Access_Unit_Timed &&
        (Access_Unit_Dts != Timing_Current.DTS || Access_Unit_Pts != Timing_Current.PTS)) {
        next_packet.Pts = Timing_Current.PTS;
        next_packet.Dts = Timing_Current.DTS;
        next_packet.Held = true;
        Timing_Current.PTS = Access_Unit_Pts;
        Timing_Current.DTS = Access_Unit_Dts;
    }
    const bool mvc_slice = mvc && !Sps_Store.empty(); // a second view: not a picture of its own
    if (first_slice && Avc_Is_I(slice_type) && !mvc) ++I_Picture_Count;
    if (first_slice) {
        if (Slice_Count != 0) Slice_Count_Maximum = std::max(Slice_Count_Maximum, Slice_Count);
        Slice_Count = 1;
    } else {
        ++Slice_Count;
    }
    if (field_pic_flag && sps->First_Pic_Struct == 255) sps->First_Pic_Struct = bottom_field_flag ? 2 : 1;
    if (first_slice) {
        Picture_Pic_Struct = Pending_Pic_Struct;
        Pending_Pic_Struct = 255;
    }
    if (sps->Vui && sps->Vui->time_scale != 0 && sps->Vui->num_units_in_tick != 0) {
        // The ticks per frame of the frame rate (a frame-only stream of pic_order_cnt_type 2 has two as well).
        const double rate =
            static_cast<double>(sps->Vui->time_scale) / sps->Vui->num_units_in_tick / Ticks_Per_Frame(*sps);
        const double fields = field_pic_flag && !sps->frame_mbs_only_flag ? 2 : 1;
        // How many frames the picture is shown (ITU-T H.264 Table D-1): three fields for pic_struct 5 and 6 (soft
        // pulldown), two and three frames for 7 and 8; without picture timing, what the last one said.
        static constexpr double Shown_Frames[9] = {1, 1, 1, 1, 1, 1.5, 1.5, 2, 3};
        const double shown =
            !field_pic_flag && Picture_Pic_Struct <= 8 ? Shown_Frames[Picture_Pic_Struct] : Frame_Repeat_Factor;
        Frame_Duration = std::llround(1000000000.0 / rate / fields * shown);
    }

    std::int64_t order_count = 0;
    std::uint32_t lsb_value = 0;
    const bool ordered = first_slice && sps->pic_order_cnt_type != 1 && !mvc_slice && Temporal_Unit != 0;
    if (ordered && !Place_Picture(*sps, slice_type, frame_num, pic_order_cnt_lsb, idr, mmco5, field_pic_flag,
                                  bottom_field_flag, order_count, lsb_value))
        return;

    if (first_slice && Frame_Count == 0) {
        if (Timing_Current.PTS == No_Value) Timing_Current.PTS = Timing_Current.DTS;
        First_PTS = Last_PTS = First_Picture_PTS = Timing_Current.PTS;
        First_DTS = Timing_Current.DTS;
        First_Order_Count = ordered ? order_count : std::numeric_limits<std::int64_t>::max();
    }

    // The time code of the first pictures: the earliest of them.
    if (I_Picture_Count < 2 && First_Picture_Timecode.Is_Valid()) {
        if (!Earliest_Timecode.Is_Valid() || First_Picture_Timecode.Is_Earlier_Than(Earliest_Timecode)) {
            Earliest_Timecode = First_Picture_Timecode;
            if (Count_Streams(StreamKind::Video) != 0) {
                vosk::WideString text;
                text.Decode_Utf8(Earliest_Timecode.Format_Text());
                Fill_Field_By_Name(StreamKind::Video, 0, "TimeCode_FirstFrame", text, true);
            }
        }
        First_Picture_Timecode = vosk::Smpte_Timecode();
    }

    // Presentation time from the order count.
    const bool timed = first_slice && (sps->pic_order_cnt_type == 0 || sps->pic_order_cnt_type == 2) && !mvc_slice &&
                       (!Is_Sub_Parser || Frames_In_Block != 0) && ordered;
    if (timed) {
        if (lsb_value == 0 || Expected_Order_Count == std::numeric_limits<std::int64_t>::max()) {
            Expected_Order_Count = order_count + (idr ? 0 : Order_Offset);
            Order_Offset = 0;
            Timing_Current.PTS = Last_PTS;
        }
        const std::int64_t n = field_pic_flag ? 1 : sps->frame_mbs_only_flag ? 2 : sps->pic_order_cnt_type == 2 ? 1 : 2;
        const std::int64_t d = order_count - Expected_Order_Count;
        // Only a picture of the first group ordered before the first picture (the leading pictures of an open
        // GOP) is shown before it: the B-pictures of a pyramid come back below the order expected, not below the
        // first picture's.
        // Order counts are the stream's own numbers: a gap whose time does not fit is no picture's place.
        std::int64_t gap = 0, gap_time = 0;
        if (I_Picture_Count <= 1 && First_Picture_PTS != No_Value && order_count < First_Order_Count &&
            !__builtin_sub_overflow(First_Order_Count, order_count, &gap) &&
            !__builtin_mul_overflow(gap, Frame_Duration, &gap_time)) {
            const auto earlier = static_cast<std::uint64_t>(gap_time / n);
            const std::uint64_t shown = First_Picture_PTS > earlier ? First_Picture_PTS - earlier : 0;
            if (First_PTS == No_Value || shown < First_PTS) First_PTS = shown;
        }
        if (d < 0) {
            Order_Offset = d;
            Timing_Current.PTS = Timing_Current.DTS;
            Expected_Order_Count = order_count;
        } else if (Timing_Current.DTS != No_Value) {
            Timing_Current.PTS = Timing_Current.DTS + static_cast<std::uint64_t>(d * Frame_Duration / n);
        }
        Expected_Order_Count += n;
    }
    if (first_slice && Avc_Is_I(slice_type)) Gop_Check_Done = false;

    // Trace of the picture.
    if (Trace_Active && Trace_Level >= 1) {
        const std::string head = !field_pic_flag ? "Frame " : bottom_field_flag ? "Field (Bottom) " : "Field (Top) ";
        Trace_ElementInfo_Add_String(head + std::to_string(Frame_Count));
        Trace_ElementInfo_Add_String(std::string("slice_type ") + Avc_Slice_Type_Names[slice_type]);
        Trace_ElementInfo_Add_String("frame_num " + std::to_string(frame_num));
        if (sps->pic_order_cnt_type == 0)
            Trace_ElementInfo_Add_String("pic_order_cnt_lsb " + std::to_string(pic_order_cnt_lsb));
        if (!first_slice) Trace_ElementInfo_Add_String("first_mb_in_slice " + std::to_string(first_mb_in_slice));
    }

    // Counting: one per frame, one per pair of fields, none for the further slices of a picture or a second view.
    const bool second_field =
        !sps->frame_mbs_only_flag && field_pic_flag && Top_Fields == Bottom_Fields && Top_Fields != 0 && ordered;
    const bool counted = first_slice && !second_field && !mvc_slice;
    if (counted && !field_pic_flag && Picture_Pic_Struct <= 8) ++Pic_Struct_Counts[Picture_Pic_Struct];
    if (counted) {
        if (Unit_Ends_Source) Frames_To_Parse = Frame_Count;
        ++Frame_Count;
        ++Frames_In_Block;
        if (I_Picture_Count != 0 && Frame_Number != No_Value) ++Frame_Number;
    }
    if (first_slice && !mvc_slice) Open_Field_Parity = counted && field_pic_flag ? (bottom_field_flag ? 2 : 1) : 0;
    if (first_slice && field_pic_flag && sps->pic_order_cnt_type == 0) {
        ++Field_Count;
        ++Fields_In_Block;
    }
    if (first_slice && !mvc_slice) {
        Note_Picture_Statistics(Avc_Slice_Letters(slice_type)[0], idr, true);
    } else if (!mvc_slice) {
        ++Open_Picture.Slices;
    }

    // Some containers (Matroska) hand over the times of their blocks, which are presentation times, in file order:
    // the span runs from the earliest to the end of the latest, which for decoding times is the first and the last.
    if (counted && Timing_Current.DTS != No_Value && (First_DTS == No_Value || Timing_Current.DTS < First_DTS))
        First_DTS = Timing_Current.DTS;
    if (first_slice && !mvc_slice && Frame_Duration != 0) {
        const auto step = static_cast<std::uint64_t>(Frame_Duration);
        if (Timing_Current.PTS != No_Value) Timing_Current.PTS += step;
        if (Timing_Current.DTS != No_Value) Timing_Current.DTS += step;
    }
    // The end of a picture, a second field's too: a stream that ends with a field pair ends after both fields.
    if (first_slice && !mvc_slice && Timing_Current.DTS != No_Value &&
        (Last_DTS_End == No_Value || Timing_Current.DTS > Last_DTS_End))
        Last_DTS_End = Timing_Current.DTS;
    if (Timing_Current.PTS != No_Value &&
        (Timing_Current.PTS > Last_PTS || Timing_Current.PTS + 1000000000 <= Last_PTS))
        Last_PTS = Timing_Current.PTS;

    if (Nal_Type_Flags[unit_type].Duplicate) {
        Slice_Duplicate_Due = true;
        Slice_Frame_Id = sps->pic_order_cnt_type != 0 ? frame_num : pic_order_cnt_lsb;
    }

    if (!Is_Accepted() && Frame_Count >= 1) Accept_Parser("AVC");
    if (!Is_Filled() && I_Picture_Count >= 8 && !Captions_Present) Frames_To_Parse = Frame_Count;
    if (!Is_Filled() && Blocks_Are_Whole && first_slice && Frame_Size_Counts.size() <= 1)
        ++Frame_Size_Counts[Unit_Block_Size];
    if (first_slice && (slice_type == 0 || slice_type == 5) && !Gop_Check_Done) {
        Gop_Check_Done = true;
        if (Frame_Count <= Frames_To_Parse) {
            std::string parities, types = Picture_Type_Text;
            Build_Order_Texts(parities, types, sps->frame_mbs_only_flag, 0, Used_Slot_End());
            if (!Build_Gop_Text(types).empty() && !Captions_Present) Frames_To_Parse = Frame_Count;
        }
    }
    Fill_And_Finish_If_Due(unit_type);
}

// ---------------------------------------------------------------------------------------------------------------
// Picture order

void File_Avc::Reset_Picture_Order_State() {
    Prev_Pic_Order_Cnt_Msb = 0;
    Prev_Pic_Order_Cnt_Lsb = -1;
    Prev_Top_Order_Count = -1;
    Prev_Frame_Num = -1;
    Frame_Num_Offset = -1;
    Min_Order_Count = std::numeric_limits<std::int64_t>::max();
    Expected_Order_Count = std::numeric_limits<std::int64_t>::max();
    Order_Offset = 0;
    Base_Slot = Current_Slot = Highest_Slot = Lowest_Not_Output = 0;
}

void File_Avc::Clear_Temporal_References() {
    for (auto& entry : Temporal_References)
        entry.reset();
    Base_Slot = Current_Slot = Highest_Slot = Lowest_Not_Output = 0;
    Caption_Clock_Set = false;
    Caption_Anchor_Placed = false;
    Caption_Field_Pending = false;
    Caption_Slot_Duration = 0;
}

// The picture's order count and its slot (ITU-T H.264 8.2.1.1 and 8.2.1.3). False when it cannot be placed.
bool File_Avc::Place_Picture(const Avc_Seq_Parameter_Set& sps, std::uint8_t slice_type, std::uint32_t frame_num,
                             std::uint32_t pic_order_cnt_lsb, bool idr, bool mmco5, bool field_pic_flag,
                             bool bottom_field_flag, std::int64_t& order_count, std::uint32_t& lsb_value) {
    const auto slots = static_cast<std::int64_t>(Temporal_References.size());
    const auto unit = static_cast<std::int64_t>(Temporal_Unit);
    if (field_pic_flag) {
        ++Field_Pictures;
        ++(bottom_field_flag ? Bottom_Fields : Top_Fields);
    } else {
        ++Frame_Pictures;
    }

    const auto first_even_at_highest = [this] { return Highest_Slot + (Highest_Slot & 1); };
    std::int64_t w = 0;
    if (sps.pic_order_cnt_type == 0) {
        if (idr) {
            Prev_Pic_Order_Cnt_Msb = 0;
            Prev_Pic_Order_Cnt_Lsb = 0;
            Base_Slot = first_even_at_highest();
            Min_Order_Count = 0;
        } else if (mmco5) {
            Prev_Pic_Order_Cnt_Msb = 0;
            Prev_Pic_Order_Cnt_Lsb = bottom_field_flag ? 0 : Prev_Top_Order_Count;
        }
        const std::int64_t previous = Prev_Pic_Order_Cnt_Lsb;
        const std::int64_t lsb = pic_order_cnt_lsb;
        const std::int64_t maximum = sps.MaxPicOrderCntLsb;
        std::int64_t msb = Prev_Pic_Order_Cnt_Msb;
        if (previous == -1) {
            msb = 0;
            const std::int64_t reorder = 2 * static_cast<std::int64_t>(sps.max_num_ref_frames) + 6;
            if (lsb > reorder) Lowest_Not_Output = lsb - reorder;
        } else if (lsb < previous && previous - lsb >= maximum / 2) {
            msb += maximum;
        } else if (previous < lsb && lsb - previous > maximum / 2) {
            msb -= maximum;
        }
        w = msb + lsb;
        Prev_Pic_Order_Cnt_Msb = msb;
        Prev_Pic_Order_Cnt_Lsb = lsb;
        Prev_Top_Order_Count = w;
        lsb_value = pic_order_cnt_lsb;
    } else {
        if (mmco5) Frame_Num_Offset = 0;
        if (idr) {
            Base_Slot = first_even_at_highest();
            w = 0;
            Frame_Num_Offset = 0;
        } else {
            if (Frame_Num_Offset == -1) Frame_Num_Offset = 0;
            if (static_cast<std::int64_t>(frame_num) < Prev_Frame_Num) Frame_Num_Offset += sps.MaxFrameNum;
            w = 2 * (Frame_Num_Offset + frame_num);
            if (Nal_Ref_Idc == 0 && w != 0) --w;
        }
        Prev_Frame_Num = frame_num;
        lsb_value = frame_num;
    }

    const auto problem = [this] {
        Mark_Data_Untrusted("Problem in temporal references");
        return false;
    };
    if (Min_Order_Count == std::numeric_limits<std::int64_t>::max()) Min_Order_Count = w;
    if (w < Min_Order_Count) {
        if (w < 0) {
            // A picture shown before the first one: room is made in front of the earliest.
            const std::int64_t room = Min_Order_Count - w;
            const std::int64_t at = Base_Slot + Min_Order_Count;
            if (room >= slots || at < 0 || at + room >= slots || Highest_Slot + room >= slots ||
                Current_Slot + room >= slots || Base_Slot + room >= slots)
                return problem();
            std::vector<std::unique_ptr<Avc_Temporal_Reference>> empty(static_cast<std::size_t>(room));
            Temporal_References.insert(Temporal_References.begin() + at, std::make_move_iterator(empty.begin()),
                                       std::make_move_iterator(empty.end()));
            Temporal_References.resize(static_cast<std::size_t>(slots));
            Base_Slot += room;
            Current_Slot += room;
            Highest_Slot += room;
            Min_Order_Count = w;
            if (Trace_Active) Trace_ElementInfo_Add_String("Offset of " + std::to_string(room));
        } else if (Base_Slot + w < Lowest_Not_Output) {
            Lowest_Not_Output = Base_Slot + w;
        }
    }
    if (Base_Slot + w < 0) return problem();

    // Slots are retired S at a time as the order count grows, so the array keeps 4 S slots.
    if (Base_Slot + w >= 3 * unit) {
        const std::int64_t highest = Highest_Slot + ((Highest_Slot & 1) != (Base_Slot & 1) ? 1 : 0);
        if (highest - Base_Slot >= unit && w >= unit) {
            Base_Slot += unit;
            w -= unit;
            Min_Order_Count -= unit / 2;
            if (sps.pic_order_cnt_type == 0)
                Prev_Pic_Order_Cnt_Msb -= unit;
            else
                Frame_Num_Offset -= unit / 2;
        }
        // Retiring moves the base back; once it is at the first slot, nothing more can be retired, and a picture
        // still beyond the array is told below (a jump of the order count in a damaged stream).
        while (Base_Slot > 0 && Base_Slot + w >= 3 * unit) {
            std::string parities, types;
            Build_Order_Texts(parities, types, sps.frame_mbs_only_flag, 0, static_cast<std::uint64_t>(unit));
            Picture_Type_Text += types;
            if (Picture_Type_Text.size() >= 8 * static_cast<std::uint64_t>(slots))
                Picture_Type_Text.erase(0, Picture_Type_Text.size() - static_cast<std::uint64_t>(slots));
            Temporal_References.erase(Temporal_References.begin(), Temporal_References.begin() + unit);
            Temporal_References.resize(static_cast<std::size_t>(slots));
            for (std::int64_t* index : {&Base_Slot, &Lowest_Not_Output, &Highest_Slot, &Current_Slot})
                *index = std::max<std::int64_t>(*index - unit, 0);
        }
    }

    Current_Slot = Base_Slot + w;
    if (sps.pic_order_cnt_type == 2 && field_pic_flag && Current_Slot < slots && Temporal_References[Current_Slot])
        ++Current_Slot;
    if (Current_Slot < 0 || Current_Slot >= slots) return problem();
    Highest_Slot = std::max(Highest_Slot, Current_Slot + (sps.frame_mbs_only_flag ? 2 : 1));
    Lowest_Not_Output = std::min(Lowest_Not_Output, Current_Slot);

    auto& slot = Temporal_References[static_cast<std::size_t>(Current_Slot)];
    const bool caption = Pending_Caption != nullptr;
    if (caption) {
        slot = std::make_unique<Avc_Temporal_Reference>();
        slot->Caption = std::move(Pending_Caption);
    } else if (!slot) {
        slot = std::make_unique<Avc_Temporal_Reference>();
    }
    slot->frame_num = frame_num;
    slot->slice_type = slice_type;
    slot->Is_Top = !bottom_field_flag;
    slot->Is_Field = field_pic_flag;
    slot->Duration = Frame_Duration;
    slot->Clock_Time = No_Value;
    if (Caption_Rebase_Due && !Caption_Anchor_Placed && Access_Unit_Timed &&
        (Caption_Carrier_Presents ? Access_Unit_Pts != No_Value : idr)) {
        slot->Clock_Time = Caption_Carrier_Presents ? Access_Unit_Pts : Access_Unit_Time;
        Caption_Anchor_Placed = true;
    }
    if (!Caption_Clock_Set) {
        Caption_Clock_Set = true;
        Caption_Clock = Access_Unit_Timed                ? Access_Unit_Time
                        : Timing_Current.DTS != No_Value ? Timing_Current.DTS
                                                         : Timing_Current.PTS;
        Caption_Frame_Number = Frame_Number;
        if (Caption_Origin_Time == No_Value && !Caption_Rebase_Due) {
            // The stream's first picture: frame numbers count from it when the carrier gives none. A carrier of
            // presentation times has the clock start at this picture's, from the picture shown first (the pictures
            // shown before this one come after it); in a carrier of decoding times only, the first picture's is
            // the time the first picture is shown on its time line.
            if (Caption_Frame_Number == No_Value) Caption_Frame_Number = 0;
            Caption_Origin_Frame = Caption_Frame_Number;
            Caption_Carrier_Presents = Access_Unit_Timed && Access_Unit_Pts != No_Value;
            if (Caption_Carrier_Presents) {
                slot->Clock_Time = Access_Unit_Pts;
                Caption_Rebase_Due = Caption_Anchor_Placed = true;
            } else {
                Caption_Origin_Time = Caption_Clock;
            }
        } else if (Caption_Frame_Number == No_Value && Caption_Origin_Frame != No_Value && Caption_Clock != No_Value &&
                   Caption_Clock >= Caption_Origin_Time && Frame_Duration > 0) {
            // After a jump in a carrier without frame numbers: the frames since the stream's first picture (the
            // clock's start again from the presentation time replaces it where the carrier gives one).
            const auto frame = static_cast<std::uint64_t>(Frame_Duration) * (field_pic_flag ? 2 : 1);
            Caption_Frame_Number = Caption_Origin_Frame + (Caption_Clock - Caption_Origin_Time + frame / 2) / frame;
        }
    }
    order_count = w;
    if (caption) Feed_Reordered_Captions(sps);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// ref_pic_list_modification() and pred_weight_table() (ITU-T H.264 7.3.3.1, 7.3.3.2, H.7.3.3.1.1), only traced

void File_Avc::Parse_Ref_Pic_List_Modification(std::uint8_t slice_type, bool mvc) {
    const std::uint8_t kind = slice_type % 5;
    if (kind == 2 || kind == 4) return;
    for (const char* name : {"ref_pic_list_modification_flag_l0", "ref_pic_list_modification_flag_l1"}) {
        bool flag = false;
        Read_Bit_Flag(flag, name);
        if (flag) {
            Push_Element_Named(name);
            std::uint32_t idc = 0;
            do {
                Read_ExpGolomb_Unsigned(idc, "modification_of_pic_nums_idc");
                if (idc == 0 || idc == 1) {
                    Skip_ExpGolomb_Unsigned("abs_diff_pic_num_minus1");
                } else if (idc == 2) {
                    Skip_ExpGolomb_Unsigned("long_term_pic_num");
                } else if ((idc == 4 || idc == 5) && mvc) {
                    Skip_ExpGolomb_Unsigned("abs_diff_view_idx_minus1");
                } else if (idc != 3) {
                    Mark_Data_Untrusted(name);
                    break;
                }
            } while (idc != 3 && Bit_Reader.Bits_Remaining != 0 && Is_Element_Usable());
            Pop_Element();
        }
        if (kind != 1 || !Is_Element_Usable()) break;
    }
}

void File_Avc::Parse_Pred_Weight_Table(std::uint8_t slice_type, std::uint32_t l0, std::uint32_t l1,
                                       std::uint8_t chroma_array_type) {
    Push_Element_Named("pred_weight_table");
    Skip_ExpGolomb_Unsigned("luma_log2_weight_denom");
    if (chroma_array_type != 0) Skip_ExpGolomb_Unsigned("chroma_log2_weight_denom");
    const bool b_slice = slice_type % 5 == 1;
    for (int list = 0; list < (b_slice ? 2 : 1); ++list) {
        const std::uint32_t count = (list == 0 ? l0 : l1) + 1;
        // Each reference takes at least a bit: a count beyond the bits left ends with the bits.
        for (std::uint32_t k = 0; k < count && Bit_Reader.Bits_Remaining != 0 && Is_Element_Usable(); ++k) {
            bool flag = false;
            Read_Bit_Flag(flag, list == 0 ? "luma_weight_l0_flag" : "luma_weight_l1_flag");
            if (flag) {
                Push_Element_Named(list == 0 ? "luma_weight_l0_flag" : "luma_weight_l1_flag");
                Skip_ExpGolomb_Signed(list == 0 ? "luma_weight_l0" : "luma_weight_l1");
                Skip_ExpGolomb_Signed(list == 0 ? "luma_offset_l0" : "luma_offset_l1");
                Pop_Element();
            }
            if (chroma_array_type == 0) continue;
            Read_Bit_Flag(flag, list == 0 ? "chroma_weight_l0_flag" : "chroma_weight_l1_flag");
            if (flag) {
                Push_Element_Named(list == 0 ? "chroma_weight_l0_flag" : "chroma_weight_l1_flag");
                for (int j = 0; j < 2; ++j) {
                    Skip_ExpGolomb_Signed(list == 0 ? "chroma_weight_l0" : "chroma_weight_l1");
                    Skip_ExpGolomb_Signed(list == 0 ? "chroma_offset_l0" : "chroma_offset_l1");
                }
                Pop_Element();
            }
        }
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// The picture event and the picture statistics

void File_Avc::Send_Video_Frame_Event(std::uint64_t first_mb_in_slice, std::uint32_t slice_type, bool usable) {
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;
    Video_Frame_Event_Record record;
    Init_Event_Record(&record, Event_Code_Video_Frame, sizeof record);
    record.Field_Count = Field_Count;
    record.Slice_Info = usable ? first_mb_in_slice : Event_Value_Unknown;
    const std::uint32_t kind = slice_type % 5;
    record.Picture_Type = slice_type > 9 ? 255 : kind == 2 || kind == 4 ? 0 : kind == 1 ? 2 : 1;
    record.Reserved2 = 0;
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// A new picture begins at a first slice: the previous one is complete.
void File_Avc::Note_Picture_Statistics(char type, bool idr, bool first_slice) {
    if (!first_slice) return;
    Close_Picture_Statistics();
    Open_Picture = Picture_Info();
    Open_Picture.Open = true;
    Open_Picture.Unit = Pending_Unit;
    Open_Picture.Type = type;
    Open_Picture.Is_Idr = idr;
    Open_Picture.Slices = 1;
    Open_Picture.Slice_Position = Unit_Position;
    Pending_Unit = Access_Unit_Info();
}

void File_Avc::Close_Picture_Statistics() {
    if (!Open_Picture.Open) return;
    Open_Picture.Open = false;
    Avc_Picture_Statistics& s = Picture_Statistics;
    const Picture_Info& p = Open_Picture;
    ++s.Pictures;
    if (s.First_Picture_Type == 0) s.First_Picture_Type = p.Type;
    if (!p.Unit.Has_Pic_Timing) ++s.Pictures_Without_Pic_Timing;
    if (p.Type == 'I') {
        ++s.I_Pictures;
        if (!p.Unit.Has_Sps) ++s.I_Pictures_Without_Sps;
        if (!p.Unit.Has_Pps) ++s.I_Pictures_Without_Pps;
        if (!p.Unit.Has_Buffering_Period) ++s.I_Pictures_Without_Buffering_Period;
        if (!p.Unit.Has_Recovery_Point) ++s.I_Pictures_Without_Recovery_Point;
        Gop_Pictures = 1;
    } else if (Gop_Pictures != 0) {
        ++Gop_Pictures;
    }
    s.Max_Gop_Size = std::max(s.Max_Gop_Size, Gop_Pictures);
    if (p.Is_Idr) ++s.Idr_Pictures;
    s.Slice_Count_Minimum = std::min(s.Slice_Count_Minimum, p.Slices);
    s.Slice_Count_Maximum = std::max(s.Slice_Count_Maximum, p.Slices);
    B_Run = p.Type == 'B' ? B_Run + 1 : 0;
    s.Max_Consecutive_B_Pictures = std::max(s.Max_Consecutive_B_Pictures, B_Run);
    if (!p.Unit.Has_Aud) {
        ++s.Pictures_Without_Aud;
    } else if (p.Slice_Position >= p.Unit.Aud_Position) {
        const std::uint64_t offset = p.Slice_Position - p.Unit.Aud_Position;
        s.First_Slice_Offset_Minimum = std::min(s.First_Slice_Offset_Minimum, offset);
        s.First_Slice_Offset_Maximum = std::max(s.First_Slice_Offset_Maximum, offset);
    }
}

} // namespace orbicle
