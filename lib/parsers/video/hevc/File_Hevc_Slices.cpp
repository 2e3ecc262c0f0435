// HEVC slice segments: the beginning of the slice segment header (ITU-T H.265 7.3.6.1), enough to know whether a
// new picture starts, its PPS and SPS, its slice type and its picture order count lsb; each new picture of the base
// layer is counted and timed.
#include "parsers/video/hevc/File_Hevc.h"

#include <cmath>

namespace orbicle {

namespace {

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

} // namespace

void File_Hevc::Parse_Slice_Segment_Layer(std::uint8_t type) {
    if (Trace_Active)
        if (const char* kind = Hevc_Slice_Kind(type)) Trace_ElementInfo_Add_Text(kind);
    Is_Irap = type >= 16 && type <= 23 ? 1 : 0;
    Begin_BitReading();
    Parse_Slice_Segment_Header(type);
    Last_Pic_Struct = 255;
    if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "(ToDo)");
    End_BitReading();
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(ToDo)");

    if (!Is_Element_Usable() || Slice_Pps_Id < 0 || !First_Slice_Segment_In_Pic) return;
    // The pictures of the base layer are the pictures of the stream (a second view is not counted).
    if (Nuh_Layer_Id != 0) return;
    Count_Picture(type == 19 || type == 20);
}

void File_Hevc::Parse_Slice_Segment_Header(std::uint8_t type) {
    Push_Element_Named("slice_segment_header");
    Read_Flag_UInt8(First_Slice_Segment_In_Pic, "first_slice_segment_in_pic_flag");
    if (Is_Irap) Skip_Bit_Flag("no_output_of_prior_pics_flag");
    std::uint32_t pps_id = 0;
    Read_ExpGolomb_Unsigned(pps_id, "slice_pic_parameter_set_id");
    if (!Is_Element_Usable()) {
        Slice_Pps_Id = Slice_Type = -1;
        Pop_Element();
        return;
    }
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
        Slice_Type = -1;
        Pop_Element();
        return;
    }
    if (!Config_Record_Flv) {
        if (pps.num_extra_slice_header_bits != 0) Skip_Bits(pps.num_extra_slice_header_bits, "slice_reserved_flags");
        std::uint32_t slice_type = 0;
        Read_ExpGolomb_Unsigned(slice_type, "slice_type");
        if (Trace_Active && slice_type < 3) Trace_FieldInfo_Add_Text(Hevc_Slice_Type_Names[slice_type]);
        Slice_Type = static_cast<std::int32_t>(std::min<std::uint32_t>(slice_type, 0x7FFFFFFF));
    }
    const std::uint8_t sps_id = pps.pps_seq_parameter_set_id;
    Hevc_Seq_Parameter_Set* sps = sps_id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[sps_id].get() : nullptr;
    if (!Config_Record_Flv && Nuh_Layer_Id == 0 && sps) {
        if (pps.output_flag_present_flag) Skip_Bit_Flag("pic_output_flag");
        if (sps->separate_colour_plane_flag) Skip_Bits_UInt8(2, "colour_plane_id");
        if (type != 19 && type != 20)
            Skip_Bits_UInt32(static_cast<std::uint8_t>(sps->log2_max_pic_order_cnt_lsb_minus4 + 4),
                             "slice_pic_order_cnt_lsb");
    }
    Pop_Element();
    if (!sps || !Is_Element_Usable()) return;

    // A field picture announced by the picture timing of this access unit gives the parity of the first field.
    if (Is_Irap && sps->First_Field_Parity == 255 && (Last_Pic_Struct == 1 || Last_Pic_Struct == 2))
        sps->First_Field_Parity = Last_Pic_Struct;

    if (Nuh_Layer_Id != 0 || Config_Record_Flv || Temporal_Span == 0) return;
    ++Picture_Count;
    // Timing of the VUI: an elementary stream's decoding times count the pictures, rounded each time.
    double duration = 0;
    if (sps->Vui && sps->Vui->num_units_in_tick != 0 && sps->Vui->time_scale != 0) {
        duration = double(sps->Vui->num_units_in_tick) * 1e9 / sps->Vui->time_scale;
        if (!Is_Sub_Parser) {
            Timing_Current.Duration = static_cast<std::uint64_t>(std::llround(duration));
            if (Timing_Current.DTS != No_Value)
                Timing_Current.DTS = static_cast<std::uint64_t>(std::llround(double(Picture_Count - 1) * duration));
        }
    }
    if (!Is_Sub_Parser && duration != 0 && Timing_Current.DTS != No_Value)
        Timing_Current.DTS = static_cast<std::uint64_t>(std::llround(double(Picture_Count) * duration));
}

} // namespace orbicle
