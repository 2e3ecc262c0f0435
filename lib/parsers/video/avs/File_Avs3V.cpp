#include "parsers/video/avs/File_Avs3V.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/video/avs/File_AvsV.h"

#include <fmt/format.h>

namespace orbicle {

namespace {

const char* Avs3_Extension_Name(std::uint8_t id) {
    switch (id) {
    case 2:
        return "sequence_display";
    case 3:
        return "temporal_scalability_extension";
    case 4:
        return "copyright_extension";
    case 5:
        return "high_dynamic_range_picture_metadata_extension";
    case 7:
        return "picture_display_extension";
    case 10:
        return "mastering_display_and_content_metadata_extension";
    case 11:
        return "camera_parameters_extension";
    case 12:
        return "ROI_parameters_extension";
    case 13:
        return "reference_to_library_picture_extension";
    case 14:
        return "adaptive_intra_refresh_parameters";
    default:
        return "";
    }
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

} // namespace

std::string Get_Avs3_Profile_Name(std::uint8_t profile_id) {
    switch (profile_id) {
    case 0x20:
        return "Main 8-bit";
    case 0x22:
        return "Main 10-bit";
    case 0x30:
        return "High 8-bit";
    case 0x32:
        return "High 10-bit";
    default:
        return std::to_string(profile_id);
    }
}

std::string Get_Avs3_Level_Name(std::uint8_t level_id) {
    switch (level_id) {
    case 16:
        return "2.0.15";
    case 18:
        return "2.0.30";
    case 20:
        return "2.0.60";
    case 32:
        return "4.0.30";
    case 34:
        return "4.0.60";
    default:
        break;
    }
    // Levels 6, 8 and 10: four sub-levels (0, 4, 2, 6) for each of 30, 60 and 120 frames per second.
    static constexpr const char* Sub_Levels[4] = {"0", "4", "2", "6"};
    static constexpr const char* Rates[3] = {"30", "60", "120"};
    const unsigned base = level_id & 0xF0;
    const unsigned low = level_id & 0x0F;
    if ((base == 0x40 || base == 0x50 || base == 0x60) && low < 12) {
        const char* major = base == 0x40 ? "6" : base == 0x50 ? "8" : "10";
        return std::string(major) + '.' + Sub_Levels[low % 4] + '.' + Rates[low / 4];
    }
    return std::to_string(level_id);
}

const char* Get_Avs3_Matrix_Coefficients_Name(std::uint8_t code) {
    switch (code) {
    case 8:
        return Get_Matrix_Coefficients_Name(9);
    case 9:
        return Get_Matrix_Coefficients_Name(10);
    case 10:
        return "";
    default:
        return Get_Matrix_Coefficients_Name(code);
    }
}

File_Avs3V::File_Avs3V() {
    Must_Synchronise = true;
    Detection_Limit = 0x10000; // 64 KiB
    Stream_Id_Mode = 1;
    Frame_Count_Counts_Frames = true;
    Value_Origin = 1;
}

bool File_Avs3V::Find_Sync() {
    return Avs_Framing::Find_Sync(*this);
}

bool File_Avs3V::Check_Sync() {
    return Framing.Check_Sync(*this, "AVS3 Video, Synchronization lost");
}

bool File_Avs3V::Test_File_Header() {
    return Is_Not_Other_Container();
}

void File_Avs3V::Begin_Synced_Parsing() {
    Counts = {};
    Bit_Rate = 0;
    Width = Height = Display_Width = Display_Height = 0;
    Profile = Level = Chroma_Format = Aspect_Ratio_Code = Frame_Rate_Code = 0;
    Progressive_Sequence = Low_Delay = Temporal_Id_Enable_Flag = false;
    Hdr_Format_Flags = 0;
    Max_Content_Light_Level_Present = Max_Picture_Average_Light_Level_Present = false;
    Video_Format = 5;
    Colour_Primaries = Transfer_Characteristics = Matrix_Coefficients = 2;
    Picture_Structure = true;
    Framing.Reset_Wanted();
}

void File_Avs3V::Conclude_Streams() {
    if (!Source_Name.empty()) Framing.Wanted.fill(false);
}

void File_Avs3V::Read_Element_Header() {
    Framing.Read_Element_Header(*this, Frame_Is_Complete);
}

bool File_Avs3V::At_End_Of_File() const {
    return Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size;
}

void File_Avs3V::Read_Element_Payload() {
    Element_Stack[Element_Depth].Extent_Complete = true;
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    if (code <= 0xAF) {
        Read_Slice();
    } else {
        switch (code) {
        case 0xB0:
            Read_Sequence_Header();
            break;
        case 0xB1:
            Label_Element("video_sequence_end");
            if (Is_Element_Usable()) {
                Clear_Expected_Frames();
                Add_Expected_Frame(0xB0);
            }
            break;
        case 0xB2:
            Label_Element("user_data_start");
            Skip_Bytes(Element_Data_Size, "user_data");
            if (Is_Element_Usable()) Check_Frame_Order();
            break;
        case 0xB3:
        case 0xB6:
            Read_Picture_Header();
            break;
        case 0xB4:
        case 0xB8:
            Label_Element("reserved");
            Skip_Bytes(Element_Data_Size, "reserved");
            break;
        case 0xB5:
            Read_Extension();
            break;
        case 0xB7:
            Label_Element("video_edit");
            break;
        default:
            Avs_Framing::Unattended_Element(*this);
            break;
        }
    }
    Last_Was_Slice = code <= 0x7F;
    if (!Is_Accepted() && At_End_Of_File() && Frame_Count != 0 && Count_Streams(StreamKind::Video) == 0) {
        Accept_Parser("AVS3 Video");
        Request_Finish("AVS3 Video");
    }
}

void File_Avs3V::Read_Sequence_Header() {
    Label_Element("video_sequence_start");
    std::uint32_t bit_rate_lower = 0, bit_rate_upper = 0;
    std::uint8_t profile = 0, level = 0;
    Read_UInt8(profile, "profile_id");
    Read_UInt8(level, "level_id");
    Begin_BitReading();
    Read_Bit_Flag(Progressive_Sequence, "progressive_sequence");
    Read_Bit_Flag(Field_Coded_Sequence, "field_coded_sequence");
    Read_Bit_Flag(Library_Stream_Flag, "library_stream_flag");
    Library_Picture_Enable_Flag = Duplicate_Sequence_Header_Flag = false;
    if (!Library_Stream_Flag) {
        Read_Bit_Flag(Library_Picture_Enable_Flag, "library_picture_enable_flag");
        if (Library_Picture_Enable_Flag)
            Read_Bit_Flag(Duplicate_Sequence_Header_Flag, "duplicate_sequence_header_flag");
    }
    Skip_MarkBit_1();
    std::uint16_t width = 0, height = 0;
    Read_Bits_UInt16(14, width, "horizontal_size");
    Skip_MarkBit_1();
    Read_Bits_UInt16(14, height, "vertical_size");
    std::uint8_t chroma = 0, sample_precision = 0, encoding_precision = 1, aspect = 0, rate = 0;
    Read_Bits_UInt8(2, chroma, "chroma_format");
    Read_Bits_UInt8(3, sample_precision, "sample_precision");
    if (profile == 0x22 || profile == 0x32) Read_Bits_UInt8(3, encoding_precision, "encoding_precision");
    Skip_MarkBit_1();
    Read_Bits_UInt8(4, aspect, "aspect_ratio");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Get_Avs_Aspect_Ratio(aspect));
    Read_Bits_UInt8(4, rate, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Get_Avs_Frame_Rate(rate, true));
    Skip_MarkBit_1();
    Read_Bits_UInt32(18, bit_rate_lower, "bit_rate_lower");
    Skip_MarkBit_1();
    Read_Bits_UInt32(12, bit_rate_upper, "bit_rate_upper");
    const std::uint32_t bit_rate = (bit_rate_upper << 18) + bit_rate_lower;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Get_Avs_Bit_Rate(bit_rate)) + " bps");
    Read_Bit_Flag(Low_Delay, "low_delay");
    Read_Bit_Flag(Temporal_Id_Enable_Flag, "temporal_id_enable_flag");
    Skip_MarkBit_1();
    Skip_Bits_UInt32(18, "bbv_buffer_size");
    Skip_MarkBit_1();
    Skip_Bits_UInt8(4, "max_dpb_minus1");
    Skip_Bit_Flag("rpl1_index_exist_flag");
    Read_Bit_Flag(Rpl1_Same_As_Rpl0_Flag, "rpl1_same_as_rpl0_flag");
    Skip_MarkBit_1();
    for (unsigned list = 0; list < 2 && Is_Element_Usable(); ++list) {
        if (list == 1 && Rpl1_Same_As_Rpl0_Flag) break;
        std::uint32_t count32 = 0;
        Read_ExpGolomb_Unsigned(count32, list == 0 ? "num_ref_pic_list_set[0]" : "num_ref_pic_list_set[1]");
        std::uint64_t count = count32;
        Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, 1, "num_ref_pic_list_set");
        Num_Ref_Pic_List_Set[list] = static_cast<std::uint32_t>(count);
        for (std::uint32_t index = 0; index < count && Is_Element_Usable(); ++index)
            Read_Reference_Picture_List_Set(list, index);
    }
    Skip_ExpGolomb_Unsigned("num_ref_default_active_minus1[0]");
    Skip_ExpGolomb_Unsigned("num_ref_default_active_minus1[1]");
    Skip_Bits_UInt8(3, "log2_lcu_size_minus2");
    Skip_Bits_UInt8(2, "log2_min_cu_size_minus2");
    Skip_Bits_UInt8(2, "log2_max_part_ratio_minus2");
    Skip_Bits_UInt8(3, "split_max_times_minus6");
    Skip_Bits_UInt8(3, "log2_min_qt_minus2");
    Skip_Bits_UInt8(3, "log2_max_bt_minus2");
    Skip_Bits_UInt8(2, "log2_max_eqt_size_minus3");
    Skip_MarkBit_1();
    bool weight_quant = false;
    Read_Bit_Flag(weight_quant, "weight_quant_enable_flag");
    if (weight_quant) {
        bool load = false;
        Read_Bit_Flag(load, "load_seq_weight_quant_data_flag");
        if (load) {
            for (unsigned size = 4; size <= 8 && Is_Element_Usable(); size += 4)
                for (unsigned i = 0; i < size && Is_Element_Usable(); ++i)
                    for (unsigned j = 0; j < size && Is_Element_Usable(); ++j) {
                        const std::string name = fmt::format("weight_quant_coeff - WeightQuantMatrix{}[{}][{}]",
                                                             size == 4 ? "4x4" : "8x8", i, j);
                        Skip_ExpGolomb_Unsigned(name.c_str());
                    }
        }
    }
    Skip_Bit_Flag("st_enable_flag");
    Skip_Bit_Flag("sao_enable_flag");
    Read_Bit_Flag(Alf_Enable_Flag, "alf_enable_flag");
    Read_Bit_Flag(Affine_Enable_Flag, "affine_enable_flag");
    Skip_Bit_Flag("smvd_enable_flag");
    Skip_Bit_Flag("ipcm_enable_flag");
    Read_Bit_Flag(Amvr_Enable_Flag, "amvr_enable_flag");
    Read_Bits_UInt8(4, Num_Of_Hmvp_Cand, "num_of_hmvp_cand");
    Skip_Bit_Flag("umve_enable_flag");
    if (Num_Of_Hmvp_Cand != 0 && Amvr_Enable_Flag) Skip_Bit_Flag("emvr_enable_flag");
    Skip_Bit_Flag("intra_pf_enable_flag");
    Skip_Bit_Flag("tscpm_enable_flag");
    Skip_MarkBit_1();
    bool dt = false;
    Read_Bit_Flag(dt, "dt_enable_flag");
    if (dt) Skip_Bits_UInt8(2, "log2_max_dt_size_minus4");
    Skip_Bit_Flag("pbt_enable_flag");
    if (profile == 0x30 || profile == 0x32) {
        Skip_Bit_Flag("pmc_enable_flag");
        Skip_Bit_Flag("iip_enable_flag");
        Skip_Bit_Flag("sawp_enable_flag");
        if (Affine_Enable_Flag) Skip_Bit_Flag("asr_enable_flag");
        Skip_Bit_Flag("awp_enable_flag");
        Skip_Bit_Flag("etmvp_mvap_enable_flag");
        Skip_Bit_Flag("dmvr_enable_flag");
        Skip_Bit_Flag("bio_enable_flag");
        Skip_Bit_Flag("bgc_enable_flag");
        Skip_Bit_Flag("inter_pf_enable_flag");
        Skip_Bit_Flag("inter_pc_enable_flag");
        Skip_Bit_Flag("obmc_enable_flag");
        Skip_Bit_Flag("sbt_enable_flag");
        Skip_Bit_Flag("ist_enable_flag");
        Skip_Bit_Flag("esao_enable_flag");
        Skip_Bit_Flag("ccsao_enable_flag");
        if (Alf_Enable_Flag) Skip_Bit_Flag("ealf_enable_flag");
        Read_Bit_Flag(Ibc_Enable_Flag, "ibc_enable_flag");
        Skip_MarkBit_1();
        Read_Bit_Flag(Isc_Enable_Flag, "isc_enable_flag");
        if (Ibc_Enable_Flag || Isc_Enable_Flag) Skip_Bits_UInt8(4, "num_of_intra_hmvp_cand");
        Skip_Bit_Flag("fimc_enable_flag");
        Read_Bits_UInt8(8, Nn_Tools_Set_Hook, "nn_tools_set_hook");
        if (Nn_Tools_Set_Hook & 1) Skip_ExpGolomb_Unsigned("num_of_nn_filter_minus1");
        Skip_MarkBit_1();
    }
    if (!Low_Delay) Skip_Bits_UInt8(5, "output_reorder_delay");
    Skip_Bit_Flag("cross_patch_loop_filter_enable_flag");
    Skip_Bit_Flag("ref_colocated_patch_flag");
    bool stable = false;
    Read_Bit_Flag(stable, "stable_patch_flag");
    if (stable) {
        bool uniform = false;
        Read_Bit_Flag(uniform, "uniform_patch_flag");
        if (uniform) {
            Skip_MarkBit_1();
            Skip_ExpGolomb_Unsigned("patch_width_minus1");
            Skip_ExpGolomb_Unsigned("patch_height_minus1");
        }
    }
    Skip_Bits_UInt8(2, "reserved");
    Avs_Framing::Skip_Trailing_One_Bit(*this);
    End_BitReading();
    if (!Is_Element_Usable()) return;
    Profile = profile;
    Level = level;
    Width = width;
    Height = height;
    Chroma_Format = chroma;
    Sample_Precision = sample_precision;
    Encoding_Precision = encoding_precision;
    Aspect_Ratio_Code = aspect;
    Frame_Rate_Code = rate;
    Bit_Rate = bit_rate;
    Clear_Expected_Frames();
    Add_Expected_Frame(0xB2);
    Add_Expected_Frame(0xB3);
    Add_Expected_Frame(0xB5);
    Framing.Want_Range(0xB1, 0xB8);
}

void File_Avs3V::Read_Reference_Picture_List_Set(unsigned list, std::uint32_t index) {
    bool library_enabled = false;
    if (Library_Picture_Enable_Flag) Read_Bit_Flag(library_enabled, "reference_to_library_enable_flag");
    std::uint32_t count32 = 0;
    Read_ExpGolomb_Unsigned(count32, fmt::format("num_of_ref_pic[{}][{}]", list, index).c_str());
    std::uint64_t count = count32;
    Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, 1, "num_of_ref_pic");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        const std::string suffix = fmt::format("[{}][{}][{}]", list, index, i);
        bool library_index = false;
        if (library_enabled) Read_Bit_Flag(library_index, ("library_index_flag" + suffix).c_str());
        if (library_index) {
            Skip_ExpGolomb_Unsigned(("referenced_library_picture_index" + suffix).c_str());
        } else {
            std::uint32_t delta = 0;
            Read_ExpGolomb_Unsigned(delta, ("abs_delta_doi" + suffix).c_str());
            if (delta != 0) Skip_Bit_Flag(("sign_delta_doi" + suffix).c_str());
        }
    }
}

void File_Avs3V::Read_Picture_Header() {
    const bool intra = Current_Element_Code == 0xB3;
    Accept_Parser();
    Label_Element("picture_start");
    Begin_BitReading();
    if (!intra) Skip_Bit_Flag("random_access_decodabe_flag");
    Skip_Bits_UInt32(32, "bbv_delay");
    if (!intra) {
        std::uint8_t coding_type = 0;
        Read_Bits_UInt8(2, coding_type, "picture_coding_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(coding_type == 1 ? "P" : coding_type == 2 ? "B" : "");
    } else {
        if (Trace_Active) Trace_ElementInfo_Add_Text("I");
        bool time_code = false;
        Read_Bit_Flag(time_code, "time_code_flag");
        if (time_code) {
            Skip_Bit_Flag("time_code_dropframe");
            Skip_Bits_UInt8(5, "time_code_hours");
            Skip_Bits_UInt8(6, "time_code_minutes");
            Skip_Bits_UInt8(6, "time_code_seconds");
            Skip_Bits_UInt8(6, "time_code_pictures");
        }
    }
    Skip_Bits_UInt8(8, "decode_order_index");
    if (intra && Library_Stream_Flag) Skip_ExpGolomb_Unsigned("library_picture_index");
    if (Temporal_Id_Enable_Flag) Skip_Bits_UInt8(3, "temporal_id");
    if (!Low_Delay)
        Skip_ExpGolomb_Unsigned("picture_output_delay");
    else
        Skip_ExpGolomb_Unsigned("bbv_check_times");
    bool progressive_frame = false, structure = Picture_Structure, top_field_first = false, repeat = false;
    Read_Bit_Flag(progressive_frame, "progressive_frame");
    if (!progressive_frame) Read_Bit_Flag(structure, "picture_structure");
    Read_Bit_Flag(top_field_first, "top_field_first");
    Read_Bit_Flag(repeat, "repeat_first_field");
    if (Field_Coded_Sequence) {
        Skip_Bit_Flag("top_field_picture_flag");
        Skip_Bits_UInt8(1, "reserved_bits");
    }
    End_BitReading();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    if (!Is_Element_Usable()) return;
    Progressive_Frame = progressive_frame;
    Picture_Structure = structure;
    Top_Field_First = top_field_first;
    Repeat_First_Field = repeat;
    Check_Frame_Order();
    Clear_Expected_Frames();
    for (unsigned c = 0; c <= 0xAF; ++c)
        Add_Expected_Frame(c);
    for (const unsigned c : {0xB0U, 0xB3U, 0xB6U, 0xB2U, 0xB5U})
        Add_Expected_Frame(c);
    Framing.Want_Range(0x00, 0xAF);
}

void File_Avs3V::Read_Slice() {
    const bool first = !Last_Was_Slice;
    Label_Element("Slice");
    if (first && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(Frame_Count + 1);
    Skip_Bytes(Element_Data_Size, "Unknown");
    if (!Is_Element_Usable()) return;
    Check_Frame_Order();
    if (first) {
        ++Frame_Count;
        if (Progressive_Frame)
            ++Counts.Progressive;
        else if (Picture_Structure)
            ++(Top_Field_First ? Counts.Top_Field_First : Counts.Bottom_Field_First);
    }
    if (At_End_Of_File()) Frames_To_Parse = Frame_Count;
    // Finishing: the description is complete once enough pictures were seen; at full parse speed all is read.
    if (Is_Accepted() && !Is_Filled() && Frame_Count >= Frames_To_Parse) {
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        if (speed < 1.0F) {
            Run_Fill("AVS3 Video");
            Request_Finish("AVS3 Video");
        }
    }
}

void File_Avs3V::Read_Extension() {
    Label_Element("Extension");
    std::uint8_t id = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, id, "extension_start_code_identifier");
    if (Trace_Active) {
        Trace_FieldInfo_Add_Text(Avs3_Extension_Name(id));
        Trace_ElementInfo_Add_Text(Avs3_Extension_Name(id));
    }
    switch (id) {
    case 2: {
        std::uint8_t video_format = 0, primaries = 2, transfer = 2, matrix = 2;
        std::uint16_t display_width = 0, display_height = 0;
        Read_Bits_UInt8(3, video_format, "video_format");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::WideString(Get_Avs_Video_Format_Name(video_format)));
        Skip_Bit_Flag("sample_range");
        bool colour = false;
        Read_Bit_Flag(colour, "colour_description");
        if (colour) {
            Read_Bits_UInt8(8, primaries, "colour_primaries");
            Read_Bits_UInt8(8, transfer, "transfer_characteristics");
            Read_Bits_UInt8(8, matrix, "matrix_coefficients");
        }
        Read_Bits_UInt16(14, display_width, "display_horizontal_size");
        Skip_MarkBit_1();
        Read_Bits_UInt16(14, display_height, "display_vertical_size");
        bool td_mode = false;
        Read_Bit_Flag(td_mode, "td_mode_flag");
        if (td_mode) {
            Skip_Bits_UInt8(8, "td_packing_mode");
            Skip_Bit_Flag("view_reverse_flag");
        }
        if (Is_Element_Usable()) {
            Video_Format = video_format;
            if (colour) {
                Colour_Primaries = primaries;
                Transfer_Characteristics = transfer;
                Matrix_Coefficients = matrix;
            }
            Display_Width = display_width;
            Display_Height = display_height;
        }
        break;
    }
    case 3: {
        std::uint8_t layers = 0;
        Read_Bits_UInt8(3, layers, "num_of_temporal_layers_minus1");
        for (unsigned i = 0; i < layers && Is_Element_Usable(); ++i) {
            Skip_Bits_UInt8(4, fmt::format("temporal_frame_rate_code[{}]", i).c_str());
            Skip_Bits_UInt32(18, fmt::format("temporal_bit_rate_lower[{}]", i).c_str());
            Skip_MarkBit_1();
            Skip_Bits_UInt16(12, fmt::format("temporal_bit_rate_upper[{}]", i).c_str());
        }
        break;
    }
    case 4: {
        std::uint32_t first = 0, second = 0, third = 0;
        Skip_Bit_Flag("copyright_flag");
        Skip_Bits_UInt8(8, "copyright_id");
        Skip_Bit_Flag("original_or_copy");
        Skip_Bits_UInt8(7, "reserved");
        Skip_MarkBit_1();
        Read_Bits_UInt32(20, first, "copyright_number_1");
        Skip_MarkBit_1();
        Read_Bits_UInt32(22, second, "copyright_number_2");
        Skip_MarkBit_1();
        Read_Bits_UInt32(22, third, "copyright_number_3");
        if (Trace_Active) {
            const std::uint64_t number =
                (static_cast<std::uint64_t>(first) << 44) | (static_cast<std::uint64_t>(second) << 22) | third;
            Trace_ElementInfo_Add_String(fmt::format("0x{:016X}", number));
        }
        break;
    }
    case 5: {
        std::uint8_t type = 0;
        Read_Bits_UInt8(4, type, "hdr_dynamic_metadata_type");
        End_BitReading();
        if (Element_Read_Offset < Element_Data_Size)
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "extension_data_byte");
        if (Is_Element_Usable()) {
            Check_Frame_Order();
            Hdr_Format_Flags |= type == 1 ? 0x8 : type == 4 ? 0x2 : type == 5 ? 0x1 : type == 6 ? 0x4 : 0;
        }
        return;
    }
    case 7: {
        unsigned pairs = 1;
        if (Progressive_Sequence)
            pairs = !Repeat_First_Field ? 1 : Top_Field_First ? 3 : 2;
        else
            pairs = !Picture_Structure ? 1 : Repeat_First_Field ? 3 : 2;
        for (unsigned i = 0; i < pairs && Is_Element_Usable(); ++i) {
            Skip_Bits_UInt16(16, "picture_centre_horizontal_offset");
            Skip_MarkBit_1();
            Skip_Bits_UInt16(16, "picture_centre_vertical_offset");
            Skip_MarkBit_1();
        }
        break;
    }
    case 10: {
        for (unsigned i = 0; i < 3; ++i) {
            Skip_Bits_UInt16(16, fmt::format("display_primaries_x[{}]", i).c_str());
            Skip_MarkBit_1();
            Skip_Bits_UInt16(16, fmt::format("display_primaries_y[{}]", i).c_str());
            Skip_MarkBit_1();
        }
        std::uint16_t max_cll = 0, max_fall = 0;
        for (const char* name :
             {"white_point_x", "white_point_y", "max_mastering_display_luminance", "min_mastering_display_luminance"}) {
            Skip_Bits_UInt16(16, name);
            Skip_MarkBit_1();
        }
        Read_Bits_UInt16(16, max_cll, "max_content_light_level");
        Skip_MarkBit_1();
        Read_Bits_UInt16(16, max_fall, "max_picture_average_light_level");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(16, "reserved");
        if (Is_Element_Usable()) {
            Max_Content_Light_Level = max_cll;
            Max_Picture_Average_Light_Level = max_fall;
            Max_Content_Light_Level_Present = Max_Picture_Average_Light_Level_Present = true;
        }
        break;
    }
    case 11: {
        Skip_Bit_Flag("reserved");
        Skip_Bits_UInt8(7, "camera_id");
        Skip_MarkBit_1();
        for (const char* name : {"height_of_image_device", "focal_length", "f_number", "vertical_angle_of_view"}) {
            Skip_Bits_UInt32(22, name);
            Skip_MarkBit_1();
        }
        for (const char* name : {"camera_position_x_upper", "camera_position_x_lower", "camera_position_y_upper",
                                 "camera_position_y_lower", "camera_position_z_upper", "camera_position_z_lower"}) {
            Skip_Bits_UInt16(16, name);
            Skip_MarkBit_1();
        }
        for (const char* name : {"camera_direction_x", "camera_direction_y", "camera_direction_z",
                                 "image_plane_vertical_x", "image_plane_vertical_y", "image_plane_vertical_z"}) {
            Skip_Bits_UInt32(22, name);
            Skip_MarkBit_1();
        }
        Skip_Bits_UInt16(16, "reserved");
        break;
    }
    case 13: {
        std::uint8_t count = 0;
        Read_Bits_UInt8(3, count, "crr_lib_number");
        Skip_MarkBit_1();
        for (unsigned i = 0; i < count && Is_Element_Usable(); ++i) {
            Skip_Bits_UInt16(9, fmt::format("crr_lib_pid[{}]", i).c_str());
            if (i % 2 == 1) Skip_MarkBit_1();
        }
        break;
    }
    case 14:
        Skip_Bits_UInt16(10, "air_bound_x");
        Skip_Bits_UInt16(10, "air_bound_y");
        break;
    default:
        Skip_Bits_UInt8(4, "data");
        End_BitReading();
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        if (Is_Element_Usable()) Check_Frame_Order();
        return;
    }
    Avs_Framing::Skip_Trailing_One_Bit(*this);
    End_BitReading();
    if (Is_Element_Usable()) Check_Frame_Order();
}

void File_Avs3V::Populate_Streams() {
    const std::uint64_t v = Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, v, "Format", u"AVS3 Video");
    const vosk::WideString profile = Wide(Get_Avs3_Profile_Name(Profile) + '@' + Get_Avs3_Level_Name(Level));
    Fill_Field_By_Name(StreamKind::Video, v, "Format_Profile", profile);
    Fill_Field_By_Name(StreamKind::Video, v, "Codec_Profile", profile);
    Fill_Field_By_Name_UInt16(StreamKind::Video, v, "Width", Width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, v, "Height", Height);
    float rate = Get_Avs_Frame_Rate(Frame_Rate_Code, true);
    if (!Progressive_Sequence) rate /= 2;
    if (rate != 0.0F) Fill_Field_By_Name_Float(StreamKind::Video, v, "FrameRate", rate, 3);
    Fill_Avs_Aspect_Ratio(*this, Aspect_Ratio_Code, Width, Height, Display_Width, Display_Height);
    Fill_Field_By_Name(StreamKind::Video, v, "ChromaSubsampling", Get_Avs_Chroma_Format_Name(Chroma_Format));
    Counts.Pictures = Frame_Count;
    Fill_Avs_Scan_Type(*this, Counts, Progressive_Sequence);
    if (Bit_Rate != 0) Fill_Field_By_Name_UInt64(StreamKind::Video, v, "BitRate_Nominal", Get_Avs_Bit_Rate(Bit_Rate));
    if (Sample_Precision == 1 || Sample_Precision == 2)
        Fill_Field_By_Name_UInt8(StreamKind::Video, v, "BitDepth", Sample_Precision == 1 ? 8 : 10);
    Fill_Field_By_Name(StreamKind::Video, v, "colour_primaries", Wide(Get_Colour_Primaries_Name(Colour_Primaries)));
    Fill_Field_By_Name(StreamKind::Video, v, "transfer_characteristics",
                       Wide(Get_Transfer_Characteristics_Name(Transfer_Characteristics)));
    Fill_Field_By_Name(StreamKind::Video, v, "matrix_coefficients",
                       Wide(Get_Avs3_Matrix_Coefficients_Name(Matrix_Coefficients)));
    static constexpr struct {
        std::uint8_t Flag;
        const char16_t* Name;
    } Hdr_Formats[] = {
        {0x8, u"SMPTE ST 2094 App 4"}, {0x4, u"SL-HDR2"}, {0x2, u"SMPTE ST 2094-10"}, {0x1, u"HDR Vivid"}};
    for (const auto& format : Hdr_Formats)
        if (Hdr_Format_Flags & format.Flag) Fill_Field_By_Name(StreamKind::Video, v, "HDR_Format", format.Name);
    if (Max_Content_Light_Level_Present)
        Fill_Field_By_Name_UInt16(StreamKind::Video, v, "MaxCLL", Max_Content_Light_Level);
    if (Max_Picture_Average_Light_Level_Present)
        Fill_Field_By_Name_UInt16(StreamKind::Video, v, "MaxFALL", Max_Picture_Average_Light_Level);
    Fill_Field_By_Name(StreamKind::Video, v, "Standard", Get_Avs_Video_Format_Name(Video_Format));
}

} // namespace orbicle
