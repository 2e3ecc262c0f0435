// MPEG-4 Visual headers: visual object (ISO/IEC 14496-2 6.2.2), video object layer in its normal syntax (6.2.3) and
// its studio syntax (Amendment 3), and group of VOPs (6.2.4).
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "parsers/shared/Colour_Names.h"

#include <string>
#include <utility>

namespace orbicle {

namespace {

// Reads the bits of the visual object, video object layer and group of VOPs headers into members
// that the stream fill and the later headers use. The visual object comes first, as its verid is
// the default for a layer and decides which layer fields exist. Parse_Video_Object_Layer picks the
// studio or the normal syntax by profile, and both share Parse_Vbv_Parameters. Bits are consumed
// strictly in syntax order, so one field read at a wrong width or under a wrong condition shifts
// all that follow in that header. Once a header proves usable, its parser renews the set of start
// codes expected next.
constexpr const char* Mpeg4v_Verid_Names[6] = {"",
                                               "ISO/IEC 14496-2",
                                               "ISO/IEC 14496-2 AMD 1",
                                               "ISO/IEC 14496-2 AMD 2",
                                               "ISO/IEC 14496-2 AMD 3 (Studio)",
                                               "ISO/IEC 14496-2 AMD 4 (SVP)"};
constexpr const char* Mpeg4v_Visual_Object_Type_Names[6] = {"", "video", "still texture", "mesh", "FBA", "3D mesh"};
constexpr const char* Mpeg4v_Chroma_Format_Names[4] = {"", "4:2:0", "4:2:2", "4:4:4"};
// ISO/IEC 13818-2 Table 6-4, which the studio syntax uses.
constexpr double Mpeg4v_Studio_Frame_Rates[16] = {
    0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, 0, 0, 0, 0, 0, 0, 0};
// One value for each coefficient of an 8 by 8 block. As text that makes 128 characters, two digits
// a value.
constexpr std::size_t Mpeg4v_Matrix_Values = 64;
constexpr char Mpeg4v_Hex_Digits[] = "0123456789ABCDEF";

const char* Mpeg4v_Verid_Name(std::uint8_t verid) {
    // The verid has 4 bits but the table has 6 entries, so 6 to 15 must not be used as an index.
    return verid < 6 ? Mpeg4v_Verid_Names[verid] : "";
}

// Auxiliary components of a grayscale layer by video_object_layer_shape_extension (ISO/IEC 14496-2 Table V2-1).
unsigned Mpeg4v_Aux_Component_Count(std::uint8_t shape_extension) {
    // The count decides how many pairs of grayscale matrices the layer parser reads. Values 13 to
    // 15 have no case and give 0, so no such matrix is read for them.
    switch (shape_extension) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 8:
        return 1;
    case 2:
    case 3:
    case 6:
    case 9:
    case 11:
        return 2;
    case 4:
    case 10:
    case 12:
        return 3;
    default:
        return 0;
    }
}

} // namespace

double Get_Mpeg4v_Studio_Frame_Rate(std::uint8_t code) {
    // The mask keeps any code inside the 16 entries. Code 4 gives 29.97, while 0 and 9 to 15 give
    // 0, meaning no rate.
    return Mpeg4v_Studio_Frame_Rates[code & 15];
}

// ---------------------------------------------------------------------------------------------------------------
// Visual object

void File_Mpeg4v::Parse_Visual_Object() {
    Label_Element("visual_object_start");
    Begin_BitReading();
    // The studio syntax has the verid without a flag before it; the normal syntax announces it
    // with one bit. If that bit is 0, Verid keeps the value it had.
    if (Is_Studio_Profile()) {
        Read_Bits_UInt8(4, Verid, "visual_object_verid");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg4v_Verid_Name(Verid));
    } else {
        bool identifier = false;
        // The flag is peeked first so that the trace group can be opened before the flag itself is
        // consumed. Both branches must therefore skip the same bit once, a pattern repeated
        // throughout these parsers.
        Peek_Bit_Flag(identifier);
        if (identifier) {
            Push_Element_Named("is_visual_object_identifier");
            Skip_Bit_Flag("is_visual_object_identifier");
            Read_Bits_UInt8(4, Verid, "visual_object_verid");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg4v_Verid_Name(Verid));
            Skip_Bits_UInt8(3, "visual_object_priority");
            Pop_Element();
        } else {
            Skip_Bit_Flag("is_visual_object_identifier");
        }
    }
    Read_Bits_UInt8(4, Visual_Object_Type, "visual_object_type");
    // The type has 4 bits and the name table 6 entries, so larger types are stored but get no
    // name.
    if (Trace_Active && Visual_Object_Type < 6)
        Trace_FieldInfo_Add_Text(Mpeg4v_Visual_Object_Type_Names[Visual_Object_Type]);
    const std::uint8_t profile = Profile_And_Level_Indication;
    // Up to 0xE0 the signal type is read for any object type, above 0xE8 only for types 1 and 2,
    // and from 0xE1 to 0xE8 not at all. So 0xF5 with type 1 reads it, and 0xF5 with type 3 does
    // not.
    if (profile <= 0xE0 || (profile > 0xE8 && (Visual_Object_Type == 1 || Visual_Object_Type == 2))) {
        bool video_signal_type = false;
        Peek_Bit_Flag(video_signal_type);
        if (video_signal_type) {
            Push_Element_Named("video_signal_type");
            Skip_Bit_Flag("video_signal_type");
            Skip_Bits_UInt8(3, "video_format");
            Skip_Bit_Flag("video_range");
            // Peeked straight into the member, which later tells the fill whether the three colour
            // codes are present. It is not touched when video_signal_type is 0.
            Peek_Bit_Flag(Colour_Description);
            if (Colour_Description) {
                Push_Element_Named("colour_description");
                Skip_Bit_Flag("colour_description");
                Read_Bits_UInt8(8, Colour_Primaries, "colour_primaries");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(Colour_Primaries));
                Read_Bits_UInt8(8, Transfer_Characteristics, "transfer_characteristics");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(Transfer_Characteristics));
                Read_Bits_UInt8(8, Matrix_Coefficients, "matrix_coefficients");
                if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(Matrix_Coefficients));
                Pop_Element();
            } else {
                Skip_Bit_Flag("colour_description");
            }
            Pop_Element();
        } else {
            Skip_Bit_Flag("video_signal_type");
        }
    }
    End_BitReading();
    // Under a studio profile only type 1 is accepted; any other type marks the data as untrusted.
    if (Is_Studio_Profile() && Visual_Object_Type != 1) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("Not in specs");
        Mark_Data_Untrusted("Not in specs");
    }
    // next_start_code: one 0 bit and up to seven 1 bits end the header's last byte; more bytes are wrong.
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    // An element that is no longer usable leaves the expected start codes as the previous header
    // set them.
    if (!Is_Element_Usable()) return;
    // The old set is dropped before the new one is added, or codes that were valid before this
    // header would still be accepted after it.
    Clear_Expected_Frames();
    Add_Expected_Frame(0xB2);
    Expect_Range(0x00, 0x2E);
    Start_Codes_Wanted[0xB2] = 1;
    Want_Codes(0x00, 0x24);
}

// ---------------------------------------------------------------------------------------------------------------
// Video object layer

void File_Mpeg4v::Parse_Vbv_Parameters() {
    // The block is 79 bits long, and the occupancy fields are skipped but still have to be
    // consumed. Marker bits between the long fields keep a run of zeros from looking like a start
    // code.
    std::uint16_t first_half_bit_rate = 0, latter_half_bit_rate = 0, first_half_vbv_buffer_size = 0;
    std::uint8_t latter_half_vbv_buffer_size = 0;
    Read_Bits_UInt16(15, first_half_bit_rate, "first_half_bit_rate");
    Skip_MarkBit_1();
    Read_Bits_UInt16(15, latter_half_bit_rate, "latter_half_bit_rate");
    Skip_MarkBit_1();
    Read_Bits_UInt16(15, first_half_vbv_buffer_size, "first_half_vbv_buffer_size");
    Skip_MarkBit_1();
    Read_Bits_UInt8(3, latter_half_vbv_buffer_size, "latter_half_vbv_buffer_size");
    Skip_Bits_UInt16(11, "first_half_vbv_occupancy");
    Skip_MarkBit_1();
    Skip_Bits_UInt16(15, "latter_half_vbv_occupancy");
    Skip_MarkBit_1();
    // The first half holds the upper 15 bits of the rate: halves of 1 and 0 give 32768, which the
    // fill multiplies by 400 into 13107200 bit/s.
    Bit_Rate = std::uint32_t(first_half_bit_rate) * 32768 + latter_half_bit_rate;
    // Here the latter half has only 3 bits, hence the factor 8: halves of 5 and 3 give 43.
    Vbv_Buffer_Size = std::uint32_t(first_half_vbv_buffer_size) * 8 + latter_half_vbv_buffer_size;
}

// A custom matrix as hexadecimal text: a 0 value ends it, and the last value read fills the rest.
void File_Mpeg4v::Parse_Quant_Matrix(bool& load, vosk::WideString& text, const char* flag_name,
                                     const char* value_name) {
    Read_Bit_Flag(load, flag_name);
    if (!load) {
        // No values follow a cleared flag. The word stands in for the digits, so the fill can show
        // one custom matrix beside one default.
        text = u"Default";
        return;
    }
    text.clear();
    for (std::size_t pos = 0; pos < Mpeg4v_Matrix_Values; ++pos) {
        std::uint8_t value = 0;
        Read_Bits_UInt8(8, value, value_name);
        // Leaves whatever was collected so far, since more reads from an unusable element would
        // add digits that are not in the stream.
        if (!Is_Element_Usable()) return;
        if (value == 0) {
            // Values 16, 18, 0 first give "1012", and then "12" is repeated 62 times to reach 128
            // characters. If the first value is 0 there is nothing to repeat and the text stays
            // empty.
            if (text.size() >= 2) {
                const char16_t high = text[text.size() - 2], low = text[text.size() - 1];
                while (text.size() < Mpeg4v_Matrix_Values * 2) {
                    text += high;
                    text += low;
                }
            }
            return;
        }
        // Always two digits, the upper half of the byte first. The padding above depends on this
        // when it takes the last two characters as one value.
        text += static_cast<char16_t>(Mpeg4v_Hex_Digits[value >> 4]);
        text += static_cast<char16_t>(Mpeg4v_Hex_Digits[value & 0x0F]);
    }
}

void File_Mpeg4v::Parse_Complexity_Estimation_Header() {
    // Reads one group: a disable bit, then one bit for each listed flag in list order, so the
    // order of the lists below is the bitstream order. A group with 6 flags takes 7 bits, or 1
    // when disabled.
    const auto group = [this](const char* disable_name,
                              std::initializer_list<std::pair<Complexity_Flag, const char*>> flags) {
        bool disable = false;
        Read_Bit_Flag(disable, disable_name);
        // The flags of a disabled group are not in the stream, and their entries in
        // Complexity_Flags are left as they were.
        if (disable) return;
        for (const auto& [flag, name] : flags)
            Read_Bit_Flag(Complexity_Flags[flag], name);
    };
    group("shape_complexity_estimation_disable", {{Ce_Opaque, "opaque"},
                                                  {Ce_Transparent, "transparent"},
                                                  {Ce_Intra_Cae, "intra_cae"},
                                                  {Ce_Inter_Cae, "inter_cae"},
                                                  {Ce_No_Update, "no_update"},
                                                  {Ce_Upsampling, "upsampling"}});
    group("texture_complexity_estimation_set_1_disable", {{Ce_Intra_Blocks, "intra_blocks"},
                                                          {Ce_Inter_Blocks, "inter_blocks"},
                                                          {Ce_Inter4v_Blocks, "inter4v_blocks"},
                                                          {Ce_Not_Coded_Blocks, "not_coded_blocks"}});
    // The marker stands outside the groups, so it is read even if both groups before it were
    // disabled.
    Skip_MarkBit_1();
    group("texture_complexity_estimation_set_2_disable", {{Ce_Dct_Coefs, "dct_coefs"},
                                                          {Ce_Dct_Lines, "dct_lines"},
                                                          {Ce_Vlc_Symbols, "vlc_symbols"},
                                                          {Ce_Vlc_Bits, "vlc_bits"}});
    group("motion_compensation_complexity_disable", {{Ce_Apm, "apm"},
                                                     {Ce_Npm, "npm"},
                                                     {Ce_Interpolate_Mc_Q, "interpolate_mc_q"},
                                                     {Ce_Forw_Back_Mc_Q, "forw_back_mc_q"},
                                                     {Ce_Halfpel2, "halfpel2"},
                                                     {Ce_Halfpel4, "halfpel4"}});
    Skip_MarkBit_1();
    // Method 1 adds this last group; for method 0 the header ends with the marker above. The
    // caller does not come here for methods 2 and 3.
    if (Estimation_Method == 1)
        group("version2_complexity_estimation_disable", {{Ce_Sadct, "sadct"}, {Ce_Quarterpel, "quarterpel"}});
}

// Unlike the normal syntax, this one has fixed fields where the other has optional ones: the
// verid, progressive flag, frame rate code and VBV block come without a presence bit.
void File_Mpeg4v::Parse_Video_Object_Layer_Studio() {
    Read_Bits_UInt8(4, Verid, "video_object_layer_verid");
    Read_Bits_UInt8(2, Video_Object_Layer_Shape, "video_object_layer_shape");
    Skip_Bits_UInt8(4, "video_object_layer_shape_extension");
    bool progressive_sequence = false;
    Read_Bit_Flag(progressive_sequence, "progressive_sequence");
    // The stream states the opposite of what the member holds, so a progressive flag of 1 clears
    // Interlaced.
    Interlaced = !progressive_sequence;
    // A layer of shape 2 has no colour or depth fields, so reading them would take bits from
    // aspect_ratio_info.
    if (Video_Object_Layer_Shape != 2) {
        Read_Bit_Flag(Rgb_Components, "rgb_components");
        Read_Bits_UInt8(2, Chroma_Format, "chroma_format");
        Read_Bits_UInt8(4, Bits_Per_Pixel, "bits_per_pixel");
    }
    // Only shape 0 carries a size. It has 14 bits a side here, up to 16383, against 13 bits and
    // 8191 in the normal syntax.
    if (Video_Object_Layer_Shape == 0) {
        Skip_MarkBit_1();
        Read_Bits_UInt16(14, Width, "video_object_layer_width");
        Skip_MarkBit_1();
        Read_Bits_UInt16(14, Height, "video_object_layer_height");
        Skip_MarkBit_1();
    }
    Read_Bits_UInt8(4, Aspect_Ratio_Info, "aspect_ratio_info");
    if (Aspect_Ratio_Info == 15) {
        Read_Bits_UInt8(8, Par_Width, "par_width");
        Read_Bits_UInt8(8, Par_Height, "par_height");
    }
    Read_Bits_UInt8(4, Frame_Rate_Code, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Get_Mpeg4v_Studio_Frame_Rate(Frame_Rate_Code)));
    // Read without a condition here, while the normal syntax puts the same block behind two flags.
    Parse_Vbv_Parameters();
    Read_Bit_Flag(Low_Delay, "low_delay");
    Skip_Bit_Flag("mpeg2_stream");
}

void File_Mpeg4v::Parse_Video_Object_Layer_Normal() {
    // The layer starts from the object's verid and may replace it for itself. The local copy keeps
    // that choice out of Verid, and the tests on verid below decide which later fields exist.
    std::uint8_t verid = Verid;
    bool flag = false;
    Peek_Bit_Flag(flag);
    if (flag) {
        Push_Element_Named("is_object_layer_identifier");
        Skip_Bit_Flag("is_object_layer_identifier");
        Read_Bits_UInt8(4, verid, "video_object_layer_verid");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg4v_Verid_Name(verid));
        Skip_Bits_UInt8(3, "video_object_layer_priority");
        Pop_Element();
    } else {
        Skip_Bit_Flag("is_object_layer_identifier");
    }
    Read_Bits_UInt8(4, Aspect_Ratio_Info, "aspect_ratio_info");
    // The two bytes exist only for code 15; with other codes the ratio follows from the code
    // alone.
    if (Aspect_Ratio_Info == 15) {
        Read_Bits_UInt8(8, Par_Width, "par_width");
        Read_Bits_UInt8(8, Par_Height, "par_height");
    }
    Peek_Bit_Flag(flag);
    // Without this block Chroma_Format, Low_Delay and the VBV values are not touched, so they keep
    // what they held before the layer.
    if (flag) {
        Push_Element_Named("vol_control_parameters");
        Skip_Bit_Flag("vol_control_parameters");
        Read_Bits_UInt8(2, Chroma_Format, "chroma_format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg4v_Chroma_Format_Names[Chroma_Format & 3]);
        Read_Bit_Flag(Low_Delay, "low_delay");
        Peek_Bit_Flag(flag);
        if (flag) {
            Push_Element_Named("vbv_parameters");
            Skip_Bit_Flag("vbv_parameters");
            Parse_Vbv_Parameters();
            Pop_Element();
        } else {
            Skip_Bit_Flag("vbv_parameters");
        }
        Pop_Element();
    } else {
        Skip_Bit_Flag("vol_control_parameters");
    }
    std::uint8_t shape_extension = 0;
    Read_Bits_UInt8(2, Video_Object_Layer_Shape, "video_object_layer_shape");
    // With verid 1 the extension is not in the stream and stays 0, which
    // Mpeg4v_Aux_Component_Count maps to one component. Such a grayscale layer thus still gets one
    // pair of matrices.
    if (Video_Object_Layer_Shape == 3 && verid != 1)
        Read_Bits_UInt8(4, shape_extension, "video_object_layer_shape_extension");
    Skip_MarkBit_1();
    // Saved before the read overwrites it, as the change can only be seen by comparing the two.
    const std::uint16_t previous_resolution = Vop_Time_Increment_Resolution;
    Read_Bits_UInt16(16, Vop_Time_Increment_Resolution, "vop_time_increment_resolution");
    // Times counted at another resolution do not compare with the next ones.
    if (previous_resolution != 0 && previous_resolution != Vop_Time_Increment_Resolution) {
        // A time of 50 is 2 seconds at resolution 25 but 1/600 second at 30000. The smallest step
        // is cleared as well, so it is measured anew in the new unit. The first layer, with 0
        // before it, skips this.
        Previous_Vop_Time = First_Vop_Time = Last_Vop_Time = No_Value;
        Vop_Time_Step = 0;
    }
    // Gives the bit width of the time increment, so it has to be known before
    // fixed_vop_time_increment is read.
    Time_Size = Compute_Time_Size(Vop_Time_Increment_Resolution);
    if (Time_Size == 0) Mark_Data_Untrusted("time_size");
    Skip_MarkBit_1();
    Peek_Bit_Flag(flag);
    if (flag) {
        Push_Element_Named("fixed_vop_rate");
        Skip_Bit_Flag("fixed_vop_rate");
        // A width of 0 leaves nothing to read; the header was already marked as untrusted above.
        if (Time_Size != 0) Read_Bits_UInt32(Time_Size, Fixed_Vop_Time_Increment, "fixed_vop_time_increment");
        // The trace shows whole milliseconds: increment 1 at resolution 25 gives 40, and 1001 at
        // 30000 gives 33. The resolution is the divisor, hence the test.
        if (Trace_Active && Vop_Time_Increment_Resolution != 0)
            Trace_FieldInfo_Add_UInt64(std::uint64_t(Fixed_Vop_Time_Increment) * 1000 / Vop_Time_Increment_Resolution,
                                       " ms");
        Pop_Element();
    } else {
        Skip_Bit_Flag("fixed_vop_rate");
    }

    // Shape 2 has a short form of the header. It returns before size, sprite, quantiser and
    // partitioning fields, so those members keep their earlier values.
    if (Video_Object_Layer_Shape == 2) {
        if (verid != 1) {
            Peek_Bit_Flag(flag);
            if (flag) {
                Push_Element_Named("scalability");
                Skip_Bit_Flag("scalability");
                Skip_Bits_UInt8(4, "ref_layer_id");
                Skip_Bits_UInt8(5, "shape_hor_sampling_factor_n");
                Skip_Bits_UInt8(5, "shape_hor_sampling_factor_m");
                Skip_Bits_UInt8(5, "shape_vert_sampling_factor_n");
                Skip_Bits_UInt8(5, "shape_vert_sampling_factor_m");
                Pop_Element();
            } else {
                Skip_Bit_Flag("scalability");
            }
        }
        Skip_Bit_Flag("resync_marker_disable");
        return;
    }

    // Other shapes have no size here, and the check on width and height in
    // Parse_Video_Object_Layer is limited to shape 0 for the same reason.
    if (Video_Object_Layer_Shape == 0) {
        Skip_MarkBit_1();
        Read_Bits_UInt16(13, Width, "object_layer_width");
        Skip_MarkBit_1();
        Read_Bits_UInt16(13, Height, "object_layer_height");
        Skip_MarkBit_1();
    }
    Read_Bit_Flag(Interlaced, "interlaced");
    Skip_Bit_Flag("obmc_disable");
    // One bit with verid 1 and two bits otherwise, so value 2 can only occur with a later verid.
    // Reading the wrong width would shift the rest of the header.
    Read_Bits_UInt8(verid == 1 ? 1 : 2, Sprite_Enable, "sprite_enable");
    // Only value 1 describes a sprite picture with its own size and position; value 2 goes
    // straight to the warping points.
    if (Sprite_Enable == 1) {
        Skip_Bits_UInt16(13, "sprite_width");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(13, "sprite_height");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(13, "sprite_left_coordinate");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(13, "sprite_top_coordinate");
        Skip_MarkBit_1();
    }
    if (Sprite_Enable == 1 || Sprite_Enable == 2) {
        Read_Bits_UInt8(6, No_Of_Sprite_Warping_Points, "no_of_sprite_warping_points");
        Skip_Bits_UInt8(2, "sprite_warping_accuracy");
        Skip_Bit_Flag("sprite_brightness_change");
        // Within this branch the condition leaves only value 1.
        if (Sprite_Enable != 2) Skip_Bit_Flag("low_latency_sprite_enable");
    }
    if (verid != 1 && Video_Object_Layer_Shape != 0) Skip_Bit_Flag("sadct_disable");
    Peek_Bit_Flag(flag);
    // A cleared flag means 8 bits, and Bits_Per_Pixel is then not written.
    if (flag) {
        Push_Element_Named("bits_per_pixel_not_8_bit");
        Skip_Bit_Flag("not_8_bit");
        Skip_Bits_UInt8(4, "quant_precision");
        Read_Bits_UInt8(4, Bits_Per_Pixel, "bits_per_pixel");
        Pop_Element();
    } else {
        Skip_Bit_Flag("not_8_bit");
    }
    if (Video_Object_Layer_Shape == 3) {
        Skip_Bit_Flag("no_gray_quant_update");
        Skip_Bit_Flag("composition_method");
        Skip_Bit_Flag("linear_composition");
    }
    // Stored in the member because the fill needs it to tell the H.263 quantiser from the MPEG
    // matrices. When it is 0 the matrix texts stay empty, as the caller cleared them.
    Peek_Bit_Flag(Quant_Type);
    if (Quant_Type) {
        Push_Element_Named("quant_type");
        Skip_Bit_Flag("quant_type");
        // The intra matrix comes first in the stream, and each matrix has its own load flag.
        Parse_Quant_Matrix(Load_Intra_Quant_Mat, Intra_Matrix_Text, "load_intra_quant_mat", "intra_quant_mat");
        Parse_Quant_Matrix(Load_Nonintra_Quant_Mat, Nonintra_Matrix_Text, "load_nonintra_quant_mat",
                           "nonintra_quant_mat");
        if (Video_Object_Layer_Shape == 3) {
            const unsigned components = Mpeg4v_Aux_Component_Count(shape_extension);
            // Each component has an intra matrix and then a nonintra one, each behind its own
            // flag. The loop also stops when the element becomes unusable, so a cut header does
            // not run through the rest.
            for (unsigned component = 0; component < components && Is_Element_Usable(); ++component) {
                for (int pass = 0; pass < 2; ++pass) {
                    bool& load = pass == 0 ? Load_Intra_Quant_Mat_Grayscale : Load_Nonintra_Quant_Mat_Grayscale;
                    Read_Bit_Flag(load,
                                  pass == 0 ? "load_intra_quant_mat_grayscale" : "load_nonintra_quant_mat_grayscale");
                    if (!load) continue;
                    // The values are read only to move past them. As in Parse_Quant_Matrix a 0
                    // ends the list early, and the next bit is then already the next flag.
                    for (std::size_t pos = 0; pos < Mpeg4v_Matrix_Values && Is_Element_Usable(); ++pos) {
                        std::uint8_t value = 0;
                        Read_Bits_UInt8(8, value,
                                        pass == 0 ? "intra_quant_mat_grayscale" : "nonintra_quant_mat_grayscale");
                        if (value == 0) break;
                    }
                }
            }
        }
        Pop_Element();
    } else {
        Skip_Bit_Flag("quant_type");
    }
    // With verid 1 there is no such bit, and Quarter_Sample keeps its earlier value.
    if (verid != 1) Read_Bit_Flag(Quarter_Sample, "quarter_sample");
    Read_Bit_Flag(Complexity_Estimation_Disable, "complexity_estimation_disable");
    if (!Complexity_Estimation_Disable) {
        Push_Element_Named("define_vop_complexity_estimation_header");
        Read_Bits_UInt8(2, Estimation_Method, "estimation_method");
        // Methods 2 and 3 have no known layout here, so nothing more is read for them and parsing
        // goes on with the next flag.
        if (Estimation_Method <= 1) Parse_Complexity_Estimation_Header();
        Pop_Element();
    }
    Skip_Bit_Flag("resync_marker_disable");
    Peek_Bit_Flag(Data_Partitioned);
    if (Data_Partitioned) {
        Push_Element_Named("data_partitioned");
        Skip_Bit_Flag("data_partitioned");
        // Present only in partitioned layers, which is why the fill reports it only for those.
        Read_Bit_Flag(Reversible_Vlc, "reversible_vlc");
        Pop_Element();
    } else {
        Skip_Bit_Flag("data_partitioned");
    }
    // These tools do not exist with verid 1, so the scalability flag follows directly there.
    if (verid != 1) {
        Read_Bit_Flag(Newpred_Enable, "newpred_enable");
        if (Newpred_Enable) {
            Skip_Bits_UInt8(2, "requested_upstream_message_type");
            Skip_Bit_Flag("newpred_segment_type");
        }
        Read_Bit_Flag(Reduced_Resolution_Vop_Enable, "reduced_resolution_vop_enable");
    }
    Read_Bit_Flag(Scalability, "scalability");
    if (Scalability) {
        bool hierarchy_type = false;
        Read_Bit_Flag(hierarchy_type, "hierarchy_type");
        Skip_Bits_UInt8(4, "ref_layer_id");
        Skip_Bit_Flag("ref_layer_sampling_direc");
        Skip_Bits_UInt8(5, "hor_sampling_factor_n");
        Skip_Bits_UInt8(5, "hor_sampling_factor_m");
        Skip_Bits_UInt8(5, "vert_sampling_factor_n");
        Skip_Bits_UInt8(5, "vert_sampling_factor_m");
        Read_Bit_Flag(Enhancement_Type, "enhancement_type");
        // Shape 1 with hierarchy_type 0 adds 22 bits, two flags and four factors of 5 bits. The
        // hierarchy type is needed only for this test, so it stays local.
        if (Video_Object_Layer_Shape == 1 && !hierarchy_type) {
            Skip_Bit_Flag("use_ref_shape");
            Skip_Bit_Flag("use_ref_texture");
            Skip_Bits_UInt8(5, "shape_hor_sampling_factor_n");
            Skip_Bits_UInt8(5, "shape_hor_sampling_factor_m");
            Skip_Bits_UInt8(5, "shape_vert_sampling_factor_n");
            Skip_Bits_UInt8(5, "shape_vert_sampling_factor_m");
        }
    }
}

// Runs the common frame of a layer around the syntax chosen by profile. Members are written while
// the bits are read, but acceptance, the expected codes and Layer_Seen wait until the checks after
// the read have passed.
void File_Mpeg4v::Parse_Video_Object_Layer() {
    Label_Element("video_object_layer_start");
    // A stream can repeat this header. Without the clearing, a layer that has no quant_type would
    // keep the matrix text of the one before it.
    Intra_Matrix_Text.clear();
    Nonintra_Matrix_Text.clear();
    Begin_BitReading();
    Skip_Bit_Flag("random_accessible_vol");
    Skip_Bits_UInt8(8, "video_object_type_indication");
    if (Is_Studio_Profile())
        Parse_Video_Object_Layer_Studio();
    else
        Parse_Video_Object_Layer_Normal();
    // Bit reading ends before the remaining length is computed, as that is counted in whole bytes.
    End_BitReading();
    // The rest (the studio syntax beyond low_delay, next_start_code, stuffing) is not read.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(TODO)");

    // The tests for 0 come first, so neither division sees a height of 0. The lower limit uses a
    // float ratio and the upper one whole numbers: 1090 by 100 gives 10 and passes, 1100 by 100
    // gives 11 and does not.
    if (Video_Object_Layer_Shape == 0 &&
        (Width == 0 || Height == 0 || static_cast<float>(Width) / Height < 0.1F || Width / Height > 10))
        Mark_Data_Untrusted("Problem with width and height!");
    if (!Is_Element_Usable()) return;
    // As a sub-parser the stream is accepted only here, after a layer with a plausible header, and
    // only once.
    if (Is_Sub_Parser && !Is_Accepted()) Accept_Parser("MPEG-4 Visual");
    // A failed order check returns before the expected codes change and before Layer_Seen is set.
    if (!Check_Frame_Order()) return;
    Clear_Expected_Frames();
    Add_Expected_Frame(0xB2);
    Add_Expected_Frame(0xB3);
    Add_Expected_Frame(0xB6);
    Expect_Range(0x00, 0x1E);
    // Besides being expected, these codes are flagged as wanted, so the user data, groups and VOPs
    // after the layer are asked for.
    Start_Codes_Wanted[0xB2] = Start_Codes_Wanted[0xB3] = Start_Codes_Wanted[0xB6] = 1;
    // Set last, so it states that one layer passed all the checks above; the fill relies on it
    // before reporting data partitioning.
    Layer_Seen = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Group of VOPs

void File_Mpeg4v::Parse_Group_Of_Vop() {
    Label_Element("group_of_vop_start");
    std::uint8_t hours = 0, minutes = 0, seconds = 0;
    Begin_BitReading();
    // Hours have 5 bits, minutes and seconds 6 each, with a marker between the last two. The
    // ranges are not checked, so minutes up to 63 can be read.
    Read_Bits_UInt8(5, hours, "time_code_hours");
    Read_Bits_UInt8(6, minutes, "time_code_minutes");
    Skip_MarkBit_1();
    Read_Bits_UInt8(6, seconds, "time_code_seconds");
    Skip_Bit_Flag("closed_gop");
    Skip_Bit_Flag("broken_link");
    End_BitReading();
    if (Trace_Active) {
        // The parts are not padded, so 1 h 2 min 3 s shows as 1:2:3.000. The code has no fraction,
        // hence the fixed zeros.
        const std::string text =
            std::to_string(hours) + ':' + std::to_string(minutes) + ':' + std::to_string(seconds) + ".000";
        Trace_ElementInfo_Add_String(text);
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "stuffing");
    if (!Is_Element_Usable()) return;
    // 1 h 2 min 3 s gives 3723. Even the largest field values give 115443, far inside 32 bits, and
    // no result is negative, which leaves -1 free to mean that no code was seen.
    const std::int32_t time_code = std::int32_t(hours) * 3600 + std::int32_t(minutes) * 60 + seconds;
    // Time codes that step back (joined clips, or an end window earlier than the start) give no duration. They
    // count whole seconds: two groups in one second are in order.
    if ((Last_Time_Code != -1 && time_code < Last_Time_Code) || (First_Time_Code != -1 && time_code < First_Time_Code))
        Time_Codes_Restarted = true;
    // Only the first group sets this, while Last_Time_Code moves with every group that gets this
    // far.
    if (First_Time_Code == -1) First_Time_Code = time_code;
    Last_Time_Code = time_code;
    // The group's time code is the time base of the VOPs that follow it (ISO/IEC 14496-2 6.3.3).
    Vop_Time_Base = static_cast<std::uint64_t>(time_code);
    // Tells a base of 0 seconds, which is a valid time code, from having no base at all.
    Vop_Time_Base_Known = true;
    // The time codes above are already recorded at this point; a failed check only keeps the
    // expected start codes from changing.
    if (!Check_Frame_Order()) return;
    // After a group another one is not expected directly: the new set has 0xB6 and the low range
    // but no 0xB3.
    Clear_Expected_Frames();
    Expect_Range(0x00, 0x1E);
    Add_Expected_Frame(0xB6);
}

} // namespace orbicle
