// MPEG-4 Visual VOPs: the VOP header as far as its coding type, coded flag and field order (ISO/IEC 14496-2 6.2.5,
// and the studio syntax of Amendment 3), the statistics by coding type, the timing from modulo_time_base and
// vop_time_increment, acceptance, fill and quick parse, the per-picture event, and the duration from the VOP times.
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orbicle {

namespace {

constexpr const char* Mpeg4v_Vop_Coding_Type_Names[4] = {"I", "P", "B", "S"};
constexpr std::uint64_t Mpeg4v_Tail_Window = 0x100000; // the quick parse reads the last MiB for the time codes
constexpr std::uint64_t Mpeg4v_One_Second = 1000000000;

} // namespace

void File_Mpeg4v::Parse_Vop_Studio(std::uint8_t& vop_coding_type, bool& vop_coded) {
    Push_Element_Named("time_code_smpte12m");
    Skip_Bit_Flag("CF - Color fame");
    Skip_Bit_Flag("DP - Drop frame");
    Skip_Bits_UInt8(2, "Frames (Tens)");
    Skip_Bits_UInt8(4, "Frames (Units)");
    Skip_Bit_Flag("FP - Field Phase / BGF0");
    Skip_Bits_UInt8(3, "Seconds (Tens)");
    Skip_Bits_UInt8(4, "Seconds (Units)");
    Skip_MarkBit_1();
    Skip_Bit_Flag("BGF0 / BGF2");
    Skip_Bits_UInt8(3, "Minutes (Tens)");
    Skip_Bits_UInt8(4, "Minutes (Units)");
    Skip_Bit_Flag("BGF2 / Field Phase");
    Skip_Bit_Flag("BGF1");
    Skip_Bits_UInt8(2, "Hours (Tens)");
    Skip_Bits_UInt8(4, "Hours (Units)");
    Skip_MarkBit_1();
    Skip_Bits_UInt8(4, "BG2");
    Skip_Bits_UInt8(4, "BG1");
    Skip_Bits_UInt8(4, "BG4");
    Skip_Bits_UInt8(4, "BG3");
    Skip_MarkBit_1();
    Skip_Bits_UInt8(4, "BG6");
    Skip_Bits_UInt8(4, "BG5");
    Skip_Bits_UInt8(4, "BG8");
    Skip_Bits_UInt8(4, "BG7");
    Skip_MarkBit_1();
    Skip_Bits_UInt8(4, "reserved_bits");
    Pop_Element();
    Skip_Bits_UInt16(10, "temporal_reference");
    Skip_Bits_UInt8(2, "vop_structure");
    Read_Bits_UInt8(2, vop_coding_type, "vop_coding_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg4v_Vop_Coding_Type_Names[vop_coding_type & 3]);
    Read_Bit_Flag(vop_coded, "vop_coded");
    if (!vop_coded) return;
    if (Video_Object_Layer_Shape != 0 && Sprite_Enable == 1 && vop_coding_type == 0) {
        for (const char* name :
             {"vop_width", "vop_height", "vop_horizontal_mc_spatial_ref", "vop_vertical_mc_spatial_ref"}) {
            Skip_Bits_UInt16(14, name);
            Skip_MarkBit_1();
        }
    }
    Skip_Bit_Flag("top_field_first");
    Skip_Bit_Flag("repeat_first_field");
    Skip_Bit_Flag("progressive_frame");
}

void File_Mpeg4v::Parse_Vop_Complexity_Estimation(std::uint8_t vop_coding_type) {
    // read_vop_complexity_estimation_header: the values whose layer flag is set, by coding type.
    const auto value = [this](Complexity_Flag flag, const char* name) {
        if (!Complexity_Flags[flag]) return;
        Skip_Bits_UInt8(flag == Ce_Vlc_Bits ? 4 : 8, name);
    };
    const auto shape_and_texture = [&]() {
        value(Ce_Opaque, "dcecs_opaque");
        value(Ce_Transparent, "dcecs_transparent");
        value(Ce_Intra_Cae, "dcecs_intra_cae");
        value(Ce_Inter_Cae, "dcecs_inter_cae");
        value(Ce_No_Update, "dcecs_no_update");
        value(Ce_Upsampling, "dcecs_upsampling");
        value(Ce_Intra_Blocks, "dcecs_intra_blocks");
        value(Ce_Not_Coded_Blocks, "dcecs_not_coded_blocks");
        value(Ce_Dct_Coefs, "dcecs_dct_coefs");
        value(Ce_Dct_Lines, "dcecs_dct_lines");
        value(Ce_Vlc_Symbols, "dcecs_vlc_symbols");
        value(Ce_Vlc_Bits, "dcecs_vlc_bits");
    };
    Push_Element_Named("read_vop_complexity_estimation_header");
    switch (vop_coding_type) {
    case 0:
        shape_and_texture();
        value(Ce_Sadct, "dcecs_sadct");
        break;
    case 1:
    case 2:
        shape_and_texture();
        value(Ce_Inter_Blocks, "dcecs_inter_blocks");
        value(Ce_Inter4v_Blocks, "dcecs_inter4v_blocks");
        value(Ce_Apm, "dcecs_apm");
        value(Ce_Npm, "dcecs_npm");
        value(Ce_Forw_Back_Mc_Q, "dcecs_forw_back_mc_q");
        value(Ce_Halfpel2, "dcecs_halfpel2");
        value(Ce_Halfpel4, "dcecs_halfpel4");
        if (vop_coding_type == 2) value(Ce_Interpolate_Mc_Q, "dcecs_interpolate_mc_q");
        value(Ce_Sadct, "dcecs_sadct");
        value(Ce_Quarterpel, "dcecs_quarterpel");
        break;
    default:
        if (Sprite_Enable != 1) break;
        value(Ce_Intra_Blocks, "dcecs_intra_blocks");
        value(Ce_Not_Coded_Blocks, "dcecs_not_coded_blocks");
        value(Ce_Dct_Coefs, "dcecs_dct_coefs");
        value(Ce_Dct_Lines, "dcecs_dct_lines");
        value(Ce_Vlc_Symbols, "dcecs_vlc_symbols");
        value(Ce_Vlc_Bits, "dcecs_vlc_bits");
        value(Ce_Inter_Blocks, "dcecs_inter_blocks");
        value(Ce_Inter4v_Blocks, "dcecs_inter4v_blocks");
        value(Ce_Apm, "dcecs_apm");
        value(Ce_Npm, "dcecs_npm");
        value(Ce_Forw_Back_Mc_Q, "dcecs_forw_back_mc_q");
        value(Ce_Halfpel2, "dcecs_halfpel2");
        value(Ce_Halfpel4, "dcecs_halfpel4");
        value(Ce_Interpolate_Mc_Q, "dcecs_interpolate_mc_q");
        break;
    }
    Pop_Element();
}

void File_Mpeg4v::Parse_Vop_Normal(std::uint8_t& vop_coding_type, bool& vop_coded, std::uint32_t& modulo_count,
                                   std::uint32_t& vop_time_increment) {
    Read_Bits_UInt8(2, vop_coding_type, "vop_coding_type");
    if (Trace_Active) {
        Trace_FieldInfo_Add_Text(Mpeg4v_Vop_Coding_Type_Names[vop_coding_type & 3]);
        Trace_ElementInfo_Add_Text(Mpeg4v_Vop_Coding_Type_Names[vop_coding_type & 3]);
    }
    // modulo_time_base: one 1 bit per second elapsed, then a 0 (the element's end bounds the run).
    for (;;) {
        bool bit = false;
        Read_Bit_Flag(bit, "modulo_time_base");
        if (!bit || !Is_Element_Usable()) break;
        ++modulo_count;
    }
    Skip_MarkBit_1();
    if (Time_Size != 0) Read_Bits_UInt32(Time_Size, vop_time_increment, "vop_time_increment");
    if (Trace_Active && Vop_Time_Increment_Resolution != 0)
        Trace_FieldInfo_Add_UInt64(std::uint64_t(vop_time_increment) * 1000 / Vop_Time_Increment_Resolution, " ms");
    Skip_MarkBit_1();
    Read_Bit_Flag(vop_coded, "vop_coded");
    if (!vop_coded) return;
    if (Newpred_Enable) {
        const std::uint8_t width = static_cast<std::uint8_t>(std::min(Time_Size + 3, 15));
        Skip_Bits_UInt16(width, "vop_id");
        bool indication = false;
        Peek_Bit_Flag(indication);
        if (indication) {
            Push_Element_Named("vop_id_for_prediction_indication");
            Skip_Bit_Flag("vop_id_for_prediction_indication");
            Skip_Bits_UInt16(width, "vop_id_for_prediction");
            Pop_Element();
        } else {
            Skip_Bit_Flag("vop_id_for_prediction_indication");
        }
        Skip_MarkBit_1();
    }
    if (Video_Object_Layer_Shape != 2 && (vop_coding_type == 1 || (vop_coding_type == 3 && Sprite_Enable == 2)))
        Skip_Bit_Flag("vop_rounding_type");
    if (Reduced_Resolution_Vop_Enable && Video_Object_Layer_Shape == 0 && vop_coding_type <= 1)
        Skip_Bit_Flag("vop_reduced_resolution");
    if (Video_Object_Layer_Shape != 0) {
        if (Sprite_Enable == 1 && vop_coding_type == 0) {
            for (const char* name :
                 {"vop_width", "vop_height", "vop_horizontal_mc_spatial_ref", "vop_vertical_mc_spatial_ref"}) {
                Skip_Bits_UInt16(13, name);
                Skip_MarkBit_1();
            }
        }
        if (Video_Object_Layer_Shape != 2 && Scalability && Enhancement_Type) Skip_Bit_Flag("background_composition");
        Skip_Bit_Flag("change_conv_ratio_disable");
        bool constant_alpha = false;
        Peek_Bit_Flag(constant_alpha);
        if (constant_alpha) {
            Push_Element_Named("vop_constant_alpha");
            Skip_Bit_Flag("vop_constant_alpha");
            Skip_Bits_UInt8(8, "vop_constant_alpha_value");
            Pop_Element();
        } else {
            Skip_Bit_Flag("vop_constant_alpha");
        }
    }
    if (Video_Object_Layer_Shape != 2 && !Complexity_Estimation_Disable && Estimation_Method == 0)
        Parse_Vop_Complexity_Estimation(vop_coding_type);
    if (Video_Object_Layer_Shape != 2) {
        Skip_Bits_UInt8(3, "intra_dc_vlc_thr");
        if (Interlaced) {
            bool top_field_first = false;
            Read_Bit_Flag(top_field_first, "top_field_first");
            if (top_field_first)
                ++Top_Field_First_Count;
            else
                ++Bottom_Field_First_Count;
            Skip_Bit_Flag("alternate_vertical_scan_flag");
        }
    }
}

void File_Mpeg4v::Send_Vop_Event(std::uint8_t vop_coding_type) {
    if (!Per_File_Config) return;
    Video_Frame_Event_Record record;
    Init_Event_Record(&record, Event_Code_Video_Frame, sizeof record);
    record.Field_Count = Field_Count;
    record.Slice_Info = 0;
    record.Picture_Type = vop_coding_type <= 3 ? vop_coding_type : 0xFF;
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

void File_Mpeg4v::Parse_Vop() {
    Label_Element("vop_start");
    if (Trace_Active) {
        if (Timing_Current.DTS != No_Value) {
            vosk::WideString text = u"DTS ";
            text += vosk::WideString().Format_Duration_Int64u((Timing_Current.DTS + 500000) / 1000000);
            Trace_ElementInfo_Add_WideString(std::move(text));
        }
        Trace_ElementInfo_Add_String("Frame " + std::to_string(Frame_Count));
    }
    // The last VOP of a file fills the stream.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size == Source_Size)
        Frame_Limit = Frame_Count;

    ++Frame_Count;
    ++Frames_In_Block;
    Most_Vops_In_Block = std::max(Most_Vops_In_Block, Frames_In_Block);
    if (Frame_Number != No_Value) ++Frame_Number;

    std::uint8_t vop_coding_type = 0;
    bool vop_coded = false;
    std::uint32_t modulo_count = 0, vop_time_increment = 0;
    Begin_BitReading();
    if (Is_Studio_Profile())
        Parse_Vop_Studio(vop_coding_type, vop_coded);
    else
        Parse_Vop_Normal(vop_coding_type, vop_coded, modulo_count, vop_time_increment);
    End_BitReading();
    if (Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, Is_Studio_Profile() ? "(TODO)" : "data");

    if (!vop_coded) {
        ++Not_Coded_Vop_Count;
    } else {
        switch (vop_coding_type) {
        case 0:
            ++I_Vop_Count;
            P_Vop_Run = B_Vop_Run = 0;
            break;
        case 1:
            ++P_Vop_Run;
            B_Vop_Run = 0;
            break;
        case 2:
            ++B_Vop_Run;
            B_Vop_Run_Longest = std::max(B_Vop_Run_Longest, B_Vop_Run);
            break;
        default:
            ++S_Vop_Count;
            B_Vop_Run = 0;
            break;
        }
    }
    if (!Is_Element_Usable()) return;

    if (!Is_Accepted() && Frame_Count >= Frame_Limit) Accept_Parser("MPEG-4 Visual");

    if (Vop_Time_Increment_Resolution != 0) Time_Vop(vop_coding_type, modulo_count, vop_time_increment);
    // Counted in bytes received, which a container's packet headers do not break.
    Take_Decoding_Time(Bytes_Consumed_Total + Buffer_Cursor);

    if (!Check_Frame_Order()) {
        Leave_Decoding_Time();
        return;
    }
    Clear_Expected_Frames();
    Expect_Range(0x00, 0x2E);
    Add_Expected_Frame(0xB1);
    Add_Expected_Frame(0xB3);
    Add_Expected_Frame(0xB5);
    Add_Expected_Frame(0xB6);

    if (Frame_Count == 2 && !Is_Accepted()) Accept_Parser("MPEG-4 Visual");

    if (Frame_Count >= Frame_Limit && Count_Streams(StreamKind::Video) == 0) {
        if (Is_Sub_Parser && Pes_Start_Available) {
            // Carried in PES packets: the stream is read on, so that the times of its last VOPs end its span.
            Run_Fill("MPEG-4 Visual");
        } else if (Is_Sub_Parser) {
            Request_Finish("MPEG-4 Visual");
        } else {
            Run_Fill("MPEG-4 Visual");
            const float speed =
                Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
            // The last MiB holds the last time codes; a jump is made only forwards.
            const std::uint64_t here = Source_Offset + Buffer_Cursor + Element_Data_Size;
            if (speed < 1.0F && Source_Size != No_Value && Source_Size > Mpeg4v_Tail_Window &&
                Source_Size - Mpeg4v_Tail_Window > here) {
                Resync_After_Jump();
                Jump_From_End(Mpeg4v_Tail_Window, "MPEG-4 Visual");
            }
        }
    }

    Send_Vop_Event(vop_coded ? vop_coding_type : 0xFF);
    Leave_Decoding_Time();
}

// A time stamp given since the last VOP is the one of the first VOP that begins after the bytes held then: the VOP
// parsed now began before it when it began in those bytes.
void File_Mpeg4v::Take_Decoding_Time(std::uint64_t vop_start) {
    if (Timing_Current.PTS != Left_Pts || Timing_Current.DTS != Left_Dts) {
        // A presentation time alone is the decoding time too.
        Next_Stamp_Dts = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
        Next_Stamp_From = Held_End;
    }
    if (Next_Stamp_Dts != No_Value && vop_start >= Next_Stamp_From) {
        Stamp_Dts = Next_Stamp_Dts;
        Vops_Since_Stamp = 0;
        Next_Stamp_Dts = No_Value;
    }
    Timing_Current.DTS = Time_After(Stamp_Dts, Vops_Since_Stamp);
    ++Vops_Since_Stamp;
}

// The time left for the container is past the VOPs given so far: in PES packets, those that begin in the bytes held
// after this one count too (the last packet's VOPs end the stream's span); elsewhere the next VOP's time.
void File_Mpeg4v::Leave_Decoding_Time() {
    const std::uint64_t pending = Is_Sub_Parser && Pes_Start_Available ? Count_Held_Vop_Starts() : 0;
    // Held VOPs began after the bytes held before: a stamp not yet taken is the first one's.
    Timing_Current.DTS = pending != 0 && Next_Stamp_Dts != No_Value ? Time_After(Next_Stamp_Dts, pending)
                                                                    : Time_After(Stamp_Dts, Vops_Since_Stamp + pending);
    Left_Pts = Timing_Current.PTS;
    Left_Dts = Timing_Current.DTS;
    Held_End = Bytes_Consumed_Total + Buffer_Length;
}

// The decoding time of the VOP that many VOPs after the one of the time given, at the frame step; none without a
// step.
std::uint64_t File_Mpeg4v::Time_After(std::uint64_t dts, std::uint64_t vops) const {
    if (dts == No_Value || vops == 0) return dts;
    if (Vop_Time_Increment_Resolution == 0 || Vop_Frame_Step() == 0) return No_Value;
    const unsigned __int128 units = static_cast<unsigned __int128>(vops) * Vop_Frame_Step(); // below 2^128
    if (units > static_cast<unsigned __int128>(No_Value) * Vop_Time_Increment_Resolution / Mpeg4v_One_Second)
        return No_Value; // beyond any time
    const unsigned __int128 time = units * Mpeg4v_One_Second / Vop_Time_Increment_Resolution + dts;
    return time < No_Value ? static_cast<std::uint64_t>(time) : No_Value;
}

// The VOP's time from the time base and its increment; the earliest and the latest time and the smallest step
// give the duration and the frame rate, whatever the visual object type (the groups of VOPs count whole seconds
// only).
void File_Mpeg4v::Time_Vop(std::uint8_t vop_coding_type, std::uint32_t modulo_count, std::uint32_t vop_time_increment) {
    if (!Vop_Time_Base_Known) return;
    std::uint64_t base = 0;
    if (vop_coding_type == 2) {
        base = Vop_Reference_Time_Base + modulo_count;
    } else {
        Vop_Reference_Time_Base = Vop_Time_Base;
        Vop_Time_Base += modulo_count;
        base = Vop_Time_Base;
    }
    const std::uint64_t time = base * Vop_Time_Increment_Resolution + vop_time_increment;
    // A B-VOP lies before the reference decoded just before it: the step back counts as well as a step forwards
    // (I P B P B gives 0 2 1 4 3, whose forward steps are all two frames).
    if (Previous_Vop_Time != No_Value && time != Previous_Vop_Time) {
        const std::uint64_t step = time > Previous_Vop_Time ? time - Previous_Vop_Time : Previous_Vop_Time - time;
        if (Vop_Time_Step == 0 || step < Vop_Time_Step) Vop_Time_Step = step;
    }
    Previous_Vop_Time = time;
    if (First_Vop_Time == No_Value || time < First_Vop_Time) First_Vop_Time = time;
    if (Last_Vop_Time == No_Value || time > Last_Vop_Time) Last_Vop_Time = time;
    Vop_Times_Reach_End = true;
    if (Trace_Active)
        Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Duration_Int64u(
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(time) * 1000 / Vop_Time_Increment_Resolution)));
}

std::uint64_t File_Mpeg4v::Vop_Frame_Step() const {
    return Fixed_Vop_Time_Increment != 0 ? Fixed_Vop_Time_Increment : Vop_Time_Step;
}

void File_Mpeg4v::Conclude_Streams() {
    Fill_B_Vop_Run();
    if (Is_Sub_Parser || Time_Codes_Restarted || Count_Streams(StreamKind::Video) == 0) return;
    if (Vop_Time_Increment_Resolution == 0 || First_Vop_Time == No_Value || !Vop_Times_Reach_End) return;
    // From the earliest VOP to the end of the latest one.
    const std::uint64_t span = Last_Vop_Time - First_Vop_Time + Vop_Frame_Step();
    const auto duration =
        static_cast<std::uint64_t>((static_cast<unsigned __int128>(span) * 1000 + Vop_Time_Increment_Resolution / 2) /
                                   Vop_Time_Increment_Resolution);
    // Time codes that go backwards, or a single VOP without a rate, give no duration.
    if (duration > 0 && duration <= 0xFFFFFFFF)
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Duration", static_cast<std::uint32_t>(duration));
}

} // namespace orbicle
