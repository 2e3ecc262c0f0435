// MPEG video headers: sequence header (ISO/IEC 11172-2 2.4.2.3, ISO/IEC 13818-2 6.2.2.1), extensions (13818-2
// 6.2.2.3 sequence, 6.2.2.4 sequence display, 6.2.2.5 sequence scalable, 6.2.3.1 picture coding, 6.2.3.5 picture
// spatial scalable), group of pictures (6.2.2.6) and picture header (6.2.3), with the code tables they use.
#include "parsers/video/mpegv/File_Mpegv.h"

#include "parsers/shared/Colour_Names.h"

#include <cmath>

namespace orbicle {

namespace {

// Turns the header elements of an MPEG video stream into parser state shared by the File_Mpegv
// methods, and maps coded values to names and numbers through masked table lookups. A sequence
// header resets per-sequence state and sets MPEG-1 style defaults, which a following sequence
// extension then refines. A picture header does the same for one picture, and the picture coding
// extension after it overwrites those defaults, so elements have to be parsed in stream order.
// Until the stream is accepted, the sequence, group and picture parsers also set which start codes
// may come next. Most paths check the bytes after the syntax before they commit their last
// results, so a damaged element stops early.
constexpr const char* Mpegv_Profile_Names[8] = {"0", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple",
                                                "6", "7"};
// Reserved levels are named by a running number, not by their value.
constexpr const char* Mpegv_Level_Names[16] = {"0",    "1", "2",   "3", "High", "4", "High 1440", "5",
                                               "Main", "6", "Low", "7", "8",    "9", "10",        "11"};
// An empty name marks a code with no named format; here that is only code 0.
constexpr const char* Mpegv_Chroma_Format_Names[4] = {"", "4:2:0", "4:2:2", "4:4:4"};
constexpr const char* Mpegv_Video_Format_Names[8] = {"Component", "PAL", "NTSC", "SECAM", "MAC", "", "", ""};
constexpr const char* Mpegv_Extension_Names[16] = {"",
                                                   "Sequence",
                                                   "Sequence Display",
                                                   "Quant Matrix",
                                                   "Copyright",
                                                   "Sequence Scalable",
                                                   "",
                                                   "Picture Display",
                                                   "Picture Coding",
                                                   "Picture Spatial Scalable",
                                                   "Picture Temporal Scalable",
                                                   "Camera Parameters",
                                                   "ITU-T",
                                                   "",
                                                   "",
                                                   ""};
// Indexed by the two-bit picture_structure: 1 is a top field, 2 a bottom field and 3 a whole
// frame, the value Parse_Picture_Header sets by default.
constexpr const char* Mpegv_Picture_Structure_Names[4] = {"", "T", "B", "F"};
constexpr const char* Mpegv_Picture_Coding_Type_Names[8] = {"", "I", "P", "B", "D", "", "", ""};
// ISO/IEC 11172-2 2.4.3.2 pel aspect ratio, ISO/IEC 13818-2 Table 6-3 and Table 6-4.
constexpr float Mpegv_Pixel_Aspect_Ratios[16] = {0,       1.0F,    0.6735F, 0.7031F, 0.7615F, 0.8055F, 0.8437F, 0.8935F,
                                                 0.9375F, 0.9815F, 1.0255F, 1.0695F, 1.125F,  1.1575F, 1.2015F, 0};
// Zero means that the code has no display ratio. Codes 5 to 15 are zero here although most of them
// have a pel ratio in the table above.
constexpr float Mpegv_Display_Aspect_Ratios[16] = {0, 1.0F, 4.0F / 3.0F, 16.0F / 9.0F, 2.21F, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0};
// The divisions are done in double, so 30000/1001 keeps its fraction. Code 0 and codes 9 to 15
// give 0, which users of the table must test for before dividing by the rate.
constexpr double Mpegv_Frame_Rates[16] = {
    0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, 0, 0, 0, 0, 0, 0, 0};

constexpr char Mpegv_Hex_Digits[] = "0123456789ABCDEF";

} // namespace

// The mask keeps the index inside the eight entries whatever the caller passes: 12 & 7 is 4, so 12
// gives "Main". The other lookups below guard their tables the same way.
const char* Get_Mpegv_Profile_Name(std::uint8_t profile) {
    return Mpegv_Profile_Names[profile & 7];
}
const char* Get_Mpegv_Level_Name(std::uint8_t level) {
    return Mpegv_Level_Names[level & 15];
}
const char* Get_Mpegv_Chroma_Format_Name(std::uint8_t chroma_format) {
    return Mpegv_Chroma_Format_Names[chroma_format & 3];
}
const char* Get_Mpegv_Video_Format_Name(std::uint8_t video_format) {
    return Mpegv_Video_Format_Names[video_format & 7];
}
const char* Get_Mpegv_Extension_Name(std::uint8_t identifier) {
    return Mpegv_Extension_Names[identifier & 15];
}
const char* Get_Mpegv_Picture_Structure_Name(std::uint8_t picture_structure) {
    return Mpegv_Picture_Structure_Names[picture_structure & 3];
}
const char* Get_Mpegv_Picture_Coding_Type_Name(std::uint8_t picture_coding_type) {
    return Mpegv_Picture_Coding_Type_Names[picture_coding_type & 7];
}
// The table holds pel height over pel width, so a picture's display ratio is its width/height
// divided by this value. Returns 0 for codes 0 and 15, which must not be used as a divisor.
float Get_Mpegv_Pixel_Aspect_Ratio(std::uint8_t code) {
    return Mpegv_Pixel_Aspect_Ratios[code & 15];
}
float Get_Mpegv_Display_Aspect_Ratio(std::uint8_t code) {
    return Mpegv_Display_Aspect_Ratios[code & 15];
}
// Gives the base rate only. The numerator and denominator of the sequence extension are applied by
// Parse_Extension.
double Get_Mpegv_Frame_Rate(std::uint8_t code) {
    return Mpegv_Frame_Rates[code & 15];
}

// The bytes after a header's syntax up to the next start code must be zero (ISO/IEC 13818-2 5.2.3, next_start_code).
bool File_Mpegv::Consume_Trailing_Zeros() {
    // Stops at the end of the element or of the buffered bytes, whichever comes first. The inner
    // min keeps the unsigned subtraction from wrapping when the cursor is beyond the buffer
    // length.
    const std::uint64_t end = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Length, Buffer_Cursor));
    for (std::uint64_t at = Element_Read_Offset; at < end; ++at)
        if (Buffer_Data[Buffer_Cursor + at] != 0) {
            // Leaves the read offset on the first nonzero byte, so the zeros before it count as
            // read when the element is marked.
            Element_Read_Offset = at;
            Mark_Data_Untrusted("Size error");
            return false;
        }
    if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "Padding");
    // Zeros alone are not enough: an element that became unusable during the earlier bit reading
    // also gives false, so callers need only this one test before they commit state.
    return Is_Element_Usable();
}

// Replaces the whole set of expected start codes instead of adding to it, so each call must list
// all codes that may follow. with_slices adds the slice codes 0x01 to 0xAF, which make sense only
// after a picture header.
void File_Mpegv::Expect_Codes(std::initializer_list<std::uint8_t> codes, bool with_slices) {
    Clear_Expected_Frames();
    for (const std::uint8_t code : codes)
        Add_Expected_Frame(code);
    if (with_slices)
        for (std::uint64_t code = 0x01; code <= 0xAF; ++code)
            Add_Expected_Frame(code);
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence header

void File_Mpegv::Parse_Sequence_Header() {
    Label_Element("sequence_header");
    // The sequence display extension is optional, so without this reset a sequence lacking one
    // would keep the display size of the sequence before it.
    Display_Horizontal_Size = Display_Vertical_Size = 0;
    Scalable_Extension_Present = false; // a sequence scalable extension of this sequence says it again

    std::uint32_t bit_rate_value = 0;
    bool load_intra = false, load_non_intra = false;
    Begin_BitReading();
    Read_Bits_UInt16(12, Horizontal_Size_Value, "horizontal_size_value");
    Read_Bits_UInt16(12, Vertical_Size_Value, "vertical_size_value");
    Read_Bits_UInt8(4, Aspect_Ratio_Information, "aspect_ratio_information");
    // The same four bits mean a pel ratio in MPEG-1 and a display ratio in MPEG-2, and the
    // extension that tells them apart comes later, so the trace shows both readings. For 720x576
    // with code 3, the first is 720 / 576 / 0.7031, about 1.78, and the second is 16/9.
    if (Trace_Active) {
        const float pixel_ratio = Get_Mpegv_Pixel_Aspect_Ratio(Aspect_Ratio_Information);
        if (Vertical_Size_Value != 0 && pixel_ratio != 0)
            Trace_FieldInfo_Add_Float32(static_cast<float>(Horizontal_Size_Value) / Vertical_Size_Value / pixel_ratio);
        Trace_FieldInfo_Add_Float32(Get_Mpegv_Display_Aspect_Ratio(Aspect_Ratio_Information));
    }
    Read_Bits_UInt8(4, Frame_Rate_Code, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Get_Mpegv_Frame_Rate(Frame_Rate_Code)));
    Read_Bits_UInt32(18, bit_rate_value, "bit_rate_value");
    // The field counts units of 400 bit/s: 15000 is shown as 6000000.
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(std::uint64_t(bit_rate_value) * 400);
    Skip_MarkBit_1();
    Read_Bits_UInt16(10, Vbv_Buffer_Size_Value, "vbv_buffer_size_value");
    // The field counts units of 16384 bits, which is 2048 bytes: 112 is shown as 229376 bytes.
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(std::uint64_t(Vbv_Buffer_Size_Value) * 2048, " bytes");
    Skip_Bit_Flag("constrained_parameters_flag");
    // Pass 0 handles the intra matrix and pass 1 the non-intra one. The order is that of the
    // stream, where the second flag comes after the 64 bytes of the first matrix if that is
    // present.
    for (int matrix = 0; matrix < 2; ++matrix) {
        bool& load = matrix == 0 ? load_intra : load_non_intra;
        // The flag is only peeked at, so that when a matrix follows, a trace element can be opened
        // first and hold both the flag and the values. Either branch must then consume the bit
        // once.
        Peek_Bit_Flag(load);
        if (!load) {
            Skip_Bit_Flag(matrix == 0 ? "load_intra_quantiser_matrix" : "load_non_intra_quantiser_matrix");
            continue;
        }
        Push_Element_Named(matrix == 0 ? "load_intra_quantiser_matrix" : "load_non_intra_quantiser_matrix");
        Skip_Bit_Flag(matrix == 0 ? "load_intra_quantiser_matrix" : "load_non_intra_quantiser_matrix");
        std::string text;
        text.reserve(128);
        for (int k = 0; k < 64; ++k) {
            std::uint8_t value = 0;
            Read_Bits_UInt8(8, value, matrix == 0 ? "intra_quantiser" : "non_intra_quantiser");
            // Two hex digits per value, high half first, so 0x1B becomes "1B" and 64 values fill
            // the 128 reserved characters. The values stay in the order in which they were sent.
            text += Mpegv_Hex_Digits[value >> 4];
            text += Mpegv_Hex_Digits[value & 0x0F];
        }
        std::string& kept = matrix == 0 ? Intra_Matrix_Text : Non_Intra_Matrix_Text;
        // The first matrix read from a usable element is kept for good. Matrices in later sequence
        // headers are still parsed, to stay in step with the bits, but do not replace it.
        if (kept.empty() && Is_Element_Usable()) kept = std::move(text);
        Pop_Element();
    }
    Load_Intra_Matrix = load_intra;
    Load_Non_Intra_Matrix = load_non_intra;
    // The fixed fields add up to 64 bits and each matrix adds 64 bytes, so the syntax ends on a
    // byte boundary after 8, 72 or 136 bytes.
    End_BitReading();

    // Bytes after the syntax: zeros after a first byte of any value are padding.
    if (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        const std::uint64_t end = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Length, Buffer_Cursor));
        bool zeros = true;
        // The scan starts one byte late because the first byte may have any value: 5A 00 00 is
        // accepted as padding, while 00 5A is not.
        for (std::uint64_t at = Element_Read_Offset + 1; at < end && zeros; ++at)
            zeros = Buffer_Data[Buffer_Cursor + at] == 0;
        if (zeros) Skip_Bytes(end - Element_Read_Offset, "Padding");
        // Reached with bytes left either when a nonzero byte was found or when the buffer ends
        // before the element does.
        if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    }
    // Everything below changes state that outlives this header, so it waits until the element has
    // proved usable. The size, ratio and frame rate codes were read straight into their members
    // and have already changed.
    if (!Is_Element_Usable()) return;

    Trim_Temporal_Reference_Entries();
    // Tracks whether all sequence headers declare the same rate. With 15000, 15000, 20000 the
    // first sets the reference, the second changes nothing and the third clears the flag. As the
    // reference is then nonzero, the second branch cannot set the flag again.
    if (Bit_Rate_Constant && bit_rate_value != First_Bit_Rate_Value) {
        Bit_Rate_Constant = false;
    } else if (First_Bit_Rate_Value == 0) {
        First_Bit_Rate_Value = bit_rate_value;
        Bit_Rate_Constant = true;
    }
    // The bits are or-ed in so that other requests already set for these codes survive. Pictures,
    // user data and extensions are asked for here, once a sequence header has been accepted as
    // usable.
    for (const std::uint8_t code : {std::uint8_t(0x00), std::uint8_t(0xB2), std::uint8_t(0xB5)})
        Wanted[code] |= Want_Payload;
    // A first time stamp is of use only while no picture has been counted; the last one is wanted
    // from every later group too.
    if (Pictures_Counted == 0) Wanted[0xB8] |= Want_First_Time_Stamp;
    Wanted[0xB8] |= Want_Last_Time_Stamp;
    const double rate = Get_Mpegv_Frame_Rate(Frame_Rate_Code);
    // Duration in nanoseconds, rounded: 25 frames/s gives 40000000 and 30000/1001 gives 33366667.
    // An unknown rate leaves the earlier duration in place instead of dividing by zero.
    if (rate != 0) Frame_Duration = static_cast<std::uint64_t>(std::llround(1e9 / rate));
    // Only headers met before enough pictures are counted may set the working rate and the
    // windows; later ones leave them alone.
    if (Pictures_Counted < Frames_Before_Fill) {
        Working_Frame_Rate = rate;
        // One unit of bit_rate_value is 400 bit/s, or 50 bytes/s, so the factor 100 equals two
        // seconds of stream in bytes: 15000 gives 1500000.
        Head_Window = Tail_Window = std::uint64_t(bit_rate_value) * 100;
    }
    // Six blocks is the 4:2:0 count, the only layout MPEG-1 has. A sequence extension, which comes
    // after this header, replaces it for other chroma formats.
    if (Macroblocks_Parse) Blocks_Per_Macroblock = 6;
    Field_Pair_Toggle = false;
    Sequence_Header_Parsed = true;
    Sequence_Header_Seen = true;
    // Starts the clock at zero only if nothing has set a decoding time yet, so a known time stamp
    // is not overwritten.
    if (Pictures_Counted == 0 && Timing_Current.DTS == No_Value) Timing_Current.DTS = 0;
    // Slices are left out because a picture header has to come first.
    if (!Is_Accepted()) Expect_Codes({0x00, 0xB2, 0xB5, 0xB8}, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Extensions

void File_Mpegv::Parse_Extension() {
    Label_Element("extension_start");
    // MPEG-1 does not use extension elements, so any of them, even one with an unhandled
    // identifier, is enough to set version 2.
    Mpeg_Version = 2;
    std::uint8_t identifier = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, identifier, "extension_start_code_identifier");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Extension_Name(identifier));

    switch (identifier) {
    case 1: { // sequence extension
        bool escape = false;
        Peek_Bit_Flag(escape);
        // With the escape bit set, the bit is not consumed by itself but read as the top bit of
        // the eight-bit code, so Profile_And_Level is at least 0x80. Profile and Level then keep
        // their old values, and Profile_Escape tells which of the two forms is current.
        if (escape) {
            Read_Bits_UInt8(8, Profile_And_Level, "profile_and_level_indication");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Extended_Profile_Level_Name(Profile_And_Level));
            Profile_Escape = true;
        } else {
            // Without the escape the same eight bits split into one, three and four: 0x48 is 0 100
            // 1000, so profile 4 "Main" and level 8 "Main".
            Skip_Bit_Flag("profile_and_level_indication_escape");
            Read_Bits_UInt8(3, Profile, "profile_and_level_indication_profile");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Profile_Name(Profile));
            Read_Bits_UInt8(4, Level, "profile_and_level_indication_level");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Level_Name(Level));
            Profile_Escape = false;
        }
        Read_Bit_Flag(Progressive_Sequence, "progressive_sequence");
        Read_Bits_UInt8(2, Chroma_Format, "chroma_format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Chroma_Format_Name(Chroma_Format));
        // These are the two bits above the 12-bit sizes of the sequence header. They are stored
        // apart from them, so the full size needs both members.
        Read_Bits_UInt8(2, Horizontal_Size_Extension, "horizontal_size_extension");
        Read_Bits_UInt8(2, Vertical_Size_Extension, "vertical_size_extension");
        Read_Bits_UInt16(12, Bit_Rate_Extension, "bit_rate_extension");
        Skip_MarkBit_1();
        Read_Bits_UInt8(8, Vbv_Buffer_Size_Extension, "vbv_buffer_size_extension");
        // The extension holds the bits above the ten in the sequence header: extension 1 with
        // value 100 gives 1124 units, or 2301952 bytes.
        if (Trace_Active)
            Trace_FieldInfo_Add_UInt64((std::uint64_t(Vbv_Buffer_Size_Extension) * 1024 + Vbv_Buffer_Size_Value) * 2048,
                                       " bytes");
        Read_Bit_Flag(Low_Delay, "low_delay");
        Read_Bits_UInt8(2, Frame_Rate_Extension_N, "frame_rate_extension_n");
        Read_Bits_UInt8(5, Frame_Rate_Extension_D, "frame_rate_extension_d");
        End_BitReading();
        // A failure here leaves the working rate, the block count and Sequence_Extension_Seen as
        // they were, although the members read above already hold the new bits.
        if (!Consume_Trailing_Zeros()) return;
        // Refines the rate that the sequence header set under the same picture limit. Both fields
        // are stored minus one: code 5 with N = 1 and D = 4 gives 30 * 2 / 5, or 12 frames/s.
        if (Pictures_Counted < Frames_Before_Fill)
            Working_Frame_Rate =
                Get_Mpegv_Frame_Rate(Frame_Rate_Code) * (Frame_Rate_Extension_N + 1) / (Frame_Rate_Extension_D + 1);
        if (Macroblocks_Parse) {
            static constexpr std::uint8_t Blocks[4] = {0, 6, 8, 12}; // Table 6-13: 4:2:0, 4:2:2, 4:4:4
            Blocks_Per_Macroblock = Blocks[Chroma_Format & 3];
        }
        Sequence_Extension_Seen = true;
        return;
    }
    case 2: { // sequence display extension
        Read_Bits_UInt8(3, Video_Format, "video_format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Video_Format_Name(Video_Format));
        // When no description is present, the three colour codes keep whatever an earlier
        // extension left in them, so Colour_Description must be checked before they are used.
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
        Read_Bits_UInt16(14, Display_Horizontal_Size, "display_horizontal_size");
        Skip_MarkBit_1();
        Read_Bits_UInt16(14, Display_Vertical_Size, "display_vertical_size");
        End_BitReading();
        return;
    }
    case 5: { // sequence scalable extension: only data partitioning changes what slices hold
        std::uint8_t scalable_mode = 0;
        Read_Bits_UInt8(2, scalable_mode, "scalable_mode");
        Skip_Bits_UInt8(4, "layer_id");
        End_BitReading();
        // Fields that depend on the mode are skipped as opaque bytes, since only the mode itself
        // matters here.
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        // Mode 0 is data partitioning. The flag is only ever raised here; Parse_Sequence_Header
        // lowers it again, which limits it to one sequence.
        if (Is_Element_Usable() && scalable_mode == 0) Scalable_Extension_Present = true;
        return;
    }
    case 8: { // picture coding extension
        // These values serve macroblock parsing alone, so they go into locals first and reach the
        // members only if that parsing is on. The other fields overwrite the defaults that
        // Parse_Picture_Header set for this picture.
        std::uint8_t f_code[2][2] = {};
        bool frame_pred_frame_dct = false, concealment_motion_vectors = false, intra_vlc_format = false;
        Read_Bits_UInt8(4, f_code[0][0], "f_code_forward_horizontal");
        Read_Bits_UInt8(4, f_code[0][1], "f_code_forward_vertical");
        Read_Bits_UInt8(4, f_code[1][0], "f_code_backward_horizontal");
        Read_Bits_UInt8(4, f_code[1][1], "f_code_backward_vertical");
        Read_Bits_UInt8(2, Intra_Dc_Precision, "intra_dc_precision");
        Read_Bits_UInt8(2, Picture_Structure, "picture_structure");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Picture_Structure_Name(Picture_Structure));
        Read_Bit_Flag(Top_Field_First, "top_field_first");
        Read_Bit_Flag(frame_pred_frame_dct, "frame_pred_frame_dct");
        Read_Bit_Flag(concealment_motion_vectors, "concealment_motion_vectors");
        Skip_Bit_Flag("q_scale_type");
        Read_Bit_Flag(intra_vlc_format, "intra_vlc_format");
        Skip_Bit_Flag("alternate_scan");
        Read_Bit_Flag(Repeat_First_Field, "repeat_first_field");
        Skip_Bit_Flag("chroma_420_type");
        Read_Bit_Flag(Progressive_Frame, "progressive_frame");
        bool composite_display = false;
        Peek_Bit_Flag(composite_display);
        if (composite_display) {
            Push_Element_Named("composite_display_flag");
            Skip_Bit_Flag("composite_display_flag");
            Skip_Bit_Flag("v_axis");
            Skip_Bits_UInt8(3, "field_sequence");
            Skip_Bit_Flag("sub_carrier");
            Skip_Bits_UInt8(7, "burst_amplitude");
            Skip_Bits_UInt8(8, "sub_carrier_phase");
            Pop_Element();
        } else {
            Skip_Bit_Flag("composite_display_flag");
        }
        End_BitReading();
        if (Macroblocks_Parse) {
            // The first index is the direction, 0 forward and 1 backward; the second is the
            // component, 0 horizontal and 1 vertical.
            for (int s = 0; s < 2; ++s)
                for (int t = 0; t < 2; ++t)
                    F_Code[s][t] = f_code[s][t];
            Frame_Pred_Frame_Dct = frame_pred_frame_dct;
            Concealment_Motion_Vectors = concealment_motion_vectors;
            Intra_Vlc_Format = intra_vlc_format;
        }
        if (!Consume_Trailing_Zeros()) return;
        // Runs last, when the structure and field flags of this picture are in place, and is not
        // reached if nonzero bytes follow the syntax.
        Count_Picture_Coding_Extension();
        return;
    }
    case 9: { // picture spatial scalable extension
        Skip_Bits_UInt16(10, "lower_layer_temporal_reference");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(15, "lower_layer_horizontal_offset");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(15, "lower_layer_vertical_offset");
        std::uint8_t table_index = 0;
        Read_Bits_UInt8(2, table_index, "spatial_temporal_weight_code_table_index");
        Skip_Bit_Flag("lower_layer_progressive_frame");
        Skip_Bit_Flag("lower_layer_deinterlaced_field_select");
        End_BitReading();
        if (!Consume_Trailing_Zeros()) return;
        // Stored only after the trailing bytes pass, so a damaged extension leaves the previous
        // index in force.
        Spatial_Temporal_Weight_Code_Table_Index = table_index;
        return;
    }
    default:
        Skip_Bits_UInt8(4, "data");
        End_BitReading();
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Group of pictures

void File_Mpegv::Parse_Group_Of_Pictures() {
    Label_Element("group_start");
    // The syntax is 27 bits, so four bytes. Both the element and the buffer must hold them,
    // because the untraced branch below reads b[0] to b[3] with no check of its own.
    if (Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset) < 4 || Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Truncated GOP header");
        return;
    }
    if (!Is_Accepted() && !Check_Frame_Order()) return;

    bool drop_frame = false, closed_gop = false, broken_link = false;
    std::uint8_t hours = 0, minutes = 0, seconds = 0, pictures = 0;
    // Both branches must yield the same seven values. Reading field by field is needed only to
    // record the trace; otherwise one 32-bit word is taken apart directly.
    if (Trace_Active) {
        Begin_BitReading();
        Read_Bit_Flag(drop_frame, "time_code_drop_frame_flag");
        Read_Bits_UInt8(5, hours, "time_code_time_code_hours");
        Read_Bits_UInt8(6, minutes, "time_code_time_code_minutes");
        Skip_MarkBit_1();
        Read_Bits_UInt8(6, seconds, "time_code_time_code_seconds");
        Read_Bits_UInt8(6, pictures, "time_code_time_code_pictures");
        Read_Bit_Flag(closed_gop, "closed_gop");
        Read_Bit_Flag(broken_link, "broken_link");
        End_BitReading();
        std::string text = std::to_string(hours) + ':' + std::to_string(minutes) + ':' + std::to_string(seconds);
        // Turns the picture number into milliseconds for the trace text: picture 12 at 25 frames/s
        // gives 480. With no known rate the part is left out, which avoids a division by zero.
        if (Working_Frame_Rate != 0)
            text += '.' + std::to_string(static_cast<std::uint64_t>(pictures * 1000 / Working_Frame_Rate));
        Trace_ElementInfo_Add_String(text);
    } else {
        // Big-endian word: bit 31 drop flag, 30-26 hours, 25-20 minutes, 19 marker, 18-13 seconds,
        // 12-7 pictures, 6 closed, 5 broken. For example, 0x04286240 is 1:2:3, picture 4, closed
        // group. The marker and the five low bits are ignored.
        const std::uint8_t* b = Getter_Position();
        const std::uint32_t word =
            std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
        drop_frame = (word >> 31) != 0;
        hours = static_cast<std::uint8_t>((word >> 26) & 0x1F);
        minutes = static_cast<std::uint8_t>((word >> 20) & 0x3F);
        seconds = static_cast<std::uint8_t>((word >> 13) & 0x3F);
        pictures = static_cast<std::uint8_t>((word >> 7) & 0x3F);
        closed_gop = ((word >> 6) & 1) != 0;
        broken_link = ((word >> 5) & 1) != 0;
        // The bytes were read through a raw pointer, so the offset has to be moved by hand for the
        // trailing zero check to start at the right place.
        Element_Read_Offset += 4;
    }
    if (!Consume_Trailing_Zeros()) return;
    Trim_Temporal_Reference_Entries();
    if (!Is_Accepted()) Expect_Codes({0x00, 0xB2, 0xB5, 0xB8}, false);
    if (!Gop_Time_Codes_Unusable)
        Handle_Gop_Time_Code(hours, minutes, seconds, pictures, drop_frame, closed_gop, broken_link);
}

// ---------------------------------------------------------------------------------------------------------------
// Picture header

void File_Mpegv::Parse_Picture_Header() {
    Label_Element("picture_start");
    if (!Is_Accepted() && !Check_Frame_Order()) return;
    // Must come before the new type is read, which overwrites the member.
    Previous_Picture_Coding_Type = Picture_Coding_Type;

    Begin_BitReading();
    Read_Bits_UInt16(10, Temporal_Reference, "temporal_reference");
    Read_Bits_UInt8(3, Picture_Coding_Type, "picture_coding_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpegv_Picture_Coding_Type_Name(Picture_Coding_Type));
    Read_Bits_UInt16(16, Vbv_Delay, "vbv_delay");
    // P and B pictures carry a forward vector field and B pictures also a backward one. For other
    // types these bits are absent, and reading them would shift everything after them.
    if (Picture_Coding_Type == 2 || Picture_Coding_Type == 3) {
        Skip_Bit_Flag("full_pel_forward_vector");
        Skip_Bits_UInt8(3, "forward_f_code");
    }
    if (Picture_Coding_Type == 3) {
        Skip_Bit_Flag("full_pel_backward_vector");
        Skip_Bits_UInt8(3, "backward_f_code");
    }
    bool extra = false;
    // The comma expression peeks first and then tests the bit just fetched. Each 1 announces eight
    // more bits, and a 0 ends the list. Has_More_Bits ends the loop when a truncated header never
    // supplies that 0.
    while (Has_More_Bits() && (Peek_Bit_Flag(extra), extra)) {
        Skip_Bit_Flag("extra_bit_picture");
        Skip_Bits_UInt8(8, "extra_information_picture");
    }
    End_BitReading();
    // A failure returns before the picture is registered, but its temporal reference and coding
    // type are already stored.
    if (!Consume_Trailing_Zeros()) return;
    // Slices are expected from here on, while another picture header (0x00) is not in the set.
    if (!Is_Accepted()) Expect_Codes({0xB2, 0xB5, 0xB8}, true);
    Register_Picture();
    // Defaults for a picture without a coding extension, as in MPEG-1: a progressive whole frame
    // with no repeated field. They are set after Register_Picture, which therefore runs with the
    // previous picture's values, and before any extension of this picture, which may replace them.
    Progressive_Frame = true;
    Picture_Structure = 3;
    Top_Field_First = false;
    Repeat_First_Field = false;
}

} // namespace orbicle
