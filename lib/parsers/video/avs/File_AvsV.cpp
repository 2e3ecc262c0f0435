/*
 * Parses an AVS video elementary stream element by element and fills one video stream from what it
 * gathered. Framing finds and checks the start codes, then Read_Element_Payload picks a reader by
 * code: slices are skipped, while sequence headers, extensions, user data and pictures leave their
 * values in members. A sequence header sets how later picture headers are read, since Low_Delay
 * adds a field to them. Parsing is accepted once enough pictures were counted or the source ends,
 * and Populate_Streams then turns the stored raw codes into text and numbers.
 */
#include "parsers/video/avs/File_AvsV.h"

#include "WideString.h"

#include <cstdio>

namespace orbicle {

namespace {

// Names are for the trace only; an empty result covers every other identifier, and such extensions
// may still be read or skipped.
const char* Avs_Extension_Name(std::uint8_t id) {
    switch (id) {
    case 2:
        return "sequence_display";
    case 4:
        return "copyright";
    case 7:
        return "picture_display";
    case 11:
        return "camera_parameters";
    default:
        return "";
    }
}

// Decoding as UTF-8 is enough because ASCII text is already valid UTF-8.
vosk::WideString Ascii(const std::string& text) {
    vosk::WideString out;
    out.Decode_Utf8(text);
    return out;
}

} // namespace

// Returns a suffix to append to the profile, so level 0 adds nothing and an unlisted level keeps
// its number: 32 gives "@4.0", 20 gives "@20".
std::string Get_AvsV_Level_Name(std::uint8_t level_id) {
    switch (level_id) {
    case 0:
        return {};
    case 16:
        return "@2.0";
    case 32:
        return "@4.0";
    case 34:
        return "@4.2";
    case 64:
        return "@6.0";
    case 66:
        return "@6.2";
    default:
        return "@" + std::to_string(level_id);
    }
}

// The header counts in units of 400 bit/s. Widening comes before the multiplication because a
// 30-bit header value times 400 can exceed 32 bits: 262144 gives 104857600, but the largest value
// gives about 429 billion.
std::uint64_t Get_Avs_Bit_Rate(std::uint32_t header_value) {
    return static_cast<std::uint64_t>(header_value) * 400;
}

float Get_Avs_Frame_Rate(std::uint8_t code, bool extended) {
    static constexpr float Rates[16] = {
        0.0F,   24000.0F / 1001, 24.0F,  25.0F,  30000.0F / 1001,  30.0F, 50.0F, 60000.0F / 1001, 60.0F, 100.0F,
        120.0F, 200.0F,          240.0F, 300.0F, 120000.0F / 1001, 0.0F};
    if (code > 15 || (!extended && code > 8)) return 0.0F;
    return Rates[code];
}

File_AvsV::File_AvsV() {
    Must_Synchronise = true;
    Blocks_Are_Whole = false;
    Frame_Count_Counts_Frames = true;
    Value_Origin = 1;
}

bool File_AvsV::Find_Sync() {
    return Avs_Framing::Find_Sync(*this);
}

bool File_AvsV::Check_Sync() {
    return Framing.Check_Sync(*this, "AVS Video, Synchronization lost");
}

bool File_AvsV::Test_File_Header() {
    return Is_Not_Other_Container();
}

// Puts the sequence values and picture counts back to their defaults. Low_Delay matters beyond
// reporting: a stale true would make Read_Picture_Header read one field too many and shift all
// that follow.
void File_AvsV::Begin_Synced_Parsing() {
    Counts = {};
    Bit_Rate = 0;
    Width = Height = Display_Width = Display_Height = 0;
    Profile = Level = Chroma_Format = Aspect_Ratio_Code = Frame_Rate_Code = 0;
    Progressive_Sequence = Low_Delay = false;
    Video_Format = 5;
    Framing.Reset_Wanted();
}

void File_AvsV::Conclude_Streams() {
    if (!Source_Name.empty()) Framing.Wanted.fill(false);
}

void File_AvsV::Read_Element_Header() {
    Framing.Read_Element_Header(*this, Blocks_Are_Whole);
}

void File_AvsV::Read_Element_Payload() {
    // The element's end was found (or it ends with the input): what it holds is all there is.
    Element_Stack[Element_Depth].Extent_Complete = true;
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    // Codes 0x00 to 0xAF are all slices, so one branch takes the whole range and the switch below
    // handles only 0xB0 and up.
    if (code <= 0xAF) {
        Label_Element("Slice");
        Skip_Bytes(Element_Data_Size, "Unknown");
        if (Is_Element_Usable()) Check_Frame_Order();
    } else {
        switch (code) {
        case 0xB0:
            Read_Sequence_Header();
            break;
        case 0xB1:
            Read_Sequence_End();
            break;
        case 0xB2:
            Read_User_Data();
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
    // A short file is described at its last element.
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size;
    // Catches a source that ends on something other than a picture, such as a slice, before the
    // picture limit is reached. At least one picture must have been counted, and an existing video
    // stream means acceptance has already happened.
    if (at_end && Frame_Count != 0 && Count_Streams(StreamKind::Video) == 0) {
        Accept_Parser("AVS Video");
        Request_Finish("AVS Video");
    }
}

// Fields are read into locals and copied to the members only if the element proves usable, so a
// truncated header leaves the previous sequence values in place. The reads must stay in bitstream
// order, skipped fields included.
void File_AvsV::Read_Sequence_Header() {
    Label_Element("video_sequence_start");
    std::uint32_t bit_rate_lower = 0, bit_rate_upper = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t profile = 0, level = 0, chroma = 0, aspect = 0, rate = 0;
    bool progressive = false, low_delay = false;
    Read_UInt8(profile, "profile_id");
    Read_UInt8(level, "level_id");
    Begin_BitReading();
    Read_Bit_Flag(progressive, "progressive_sequence");
    Read_Bits_UInt16(14, width, "horizontal_size");
    Read_Bits_UInt16(14, height, "vertical_size");
    Read_Bits_UInt8(2, chroma, "chroma_format");
    Skip_Bits_UInt8(3, "sample_precision");
    Read_Bits_UInt8(4, aspect, "aspect_ratio");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Get_Avs_Aspect_Ratio(aspect));
    Read_Bits_UInt8(4, rate, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(Get_Avs_Frame_Rate(rate, false));
    Read_Bits_UInt32(18, bit_rate_lower, "bit_rate_lower");
    Skip_MarkBit_1();
    Read_Bits_UInt32(12, bit_rate_upper, "bit_rate_upper");
    Read_Bit_Flag(low_delay, "low_delay");
    Skip_MarkBit_1();
    Skip_Bits_UInt32(18, "bbv_buffer_size");
    Skip_Bits_UInt8(3, "reserved");
    // The rate is split around a marker bit: 12 upper bits go above 18 lower ones, making 30 bits.
    // An upper part of 1 with a lower part of 0 gives 262144, still in header units until
    // Get_Avs_Bit_Rate converts it.
    const std::uint32_t bit_rate = (bit_rate_upper << 18) + bit_rate_lower;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Get_Avs_Bit_Rate(bit_rate)) + " bps");
    Avs_Framing::Skip_Trailing_One_Bit(*this);
    End_BitReading();
    Avs_Framing::Skip_Zero_Tail(*this);
    if (!Is_Element_Usable()) return;
    Profile = profile;
    Level = level;
    Progressive_Sequence = progressive;
    Width = width;
    Height = height;
    Chroma_Format = chroma;
    Aspect_Ratio_Code = aspect;
    Frame_Rate_Code = rate;
    Bit_Rate = bit_rate;
    Low_Delay = low_delay;
    Clear_Expected_Frames();
    Add_Expected_Frame(0xB2);
    Add_Expected_Frame(0xB3);
    Add_Expected_Frame(0xB5);
    // This range takes in both picture codes, 0xB3 and 0xB6, but no slice codes;
    // Read_Picture_Header asks for those after a usable picture.
    Framing.Want_Range(0xB1, 0xB8);
}

// After a sequence end the only expected element is a new sequence header.
void File_AvsV::Read_Sequence_End() {
    Label_Element("video_sequence_start");
    Avs_Framing::Skip_Zero_Tail(*this);
    if (!Is_Element_Usable()) return;
    Clear_Expected_Frames();
    Add_Expected_Frame(0xB0);
}

// Looks for an encoder name as the last printable run in the data. Bytes 00 01 "12enc v1" 00 lose
// the final zero, the run is then found to start at "1", and the leading digits are dropped,
// leaving "enc v1".
void File_AvsV::Read_User_Data() {
    Label_Element("user_data_start");
    std::uint64_t size = Element_Data_Size;
    if (size == 0) return;
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor;
    const auto printable = [](std::uint8_t c) { return c >= 0x20 && c <= 0x7D; };
    // Trims the tail of unprintable bytes and of the characters from ':' to '@'. Both loops test
    // for zero first, so data with nothing printable ends as an empty text.
    while (size && (!printable(data[size - 1]) || (data[size - 1] >= 0x3A && data[size - 1] <= 0x40)))
        --size;
    std::uint64_t start = size;
    while (start && printable(data[start - 1]))
        --start;
    // The exact run "3ivx" is exempt from the trimming below, which would remove its leading digit
    // and leave three characters, too few to be stored.
    const bool is_3ivx =
        size - start == 4 && std::string_view(reinterpret_cast<const char*>(data + start), 4) == "3ivx";
    // Drops leading spaces, digits and punctuation up to '@', so the text begins at the first byte
    // above 0x40.
    if (!is_3ivx)
        while (start < size && data[start] <= 0x40)
            ++start;
    if (start) Skip_Bytes(start, "junk");
    vosk::WideString text;
    Read_Text_UTF8(size - start, text, "data");
    if (Element_Data_Size > size) Skip_Bytes(Element_Data_Size - size, "junk");
    if (!Is_Element_Usable()) return;
    Check_Frame_Order();
    // Texts of three characters or fewer are ignored as a name; a later longer one replaces what
    // was stored.
    if (text.size() > 3) Encoder_Text = text;
}

void File_AvsV::Read_Picture_Header() {
    const bool intra = Current_Element_Code == 0xB3;
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size;
    // Lowering the limit to the count before the increment makes this last picture reach it: with
    // 3 pictures so far the limit becomes 3 and the count 4, so Accept_At_Picture_Limit goes
    // ahead.
    if (at_end) Frames_To_Parse = Frame_Count;
    ++Frame_Count;
    Label_Element("picture_start");
    if (Trace_Level >= 1) {
        Trace_ElementInfo_Add_UInt64(Frame_Count);
        if (intra) Trace_ElementInfo_Add_Text("Intra");
    }
    // The defaults stand in for fields that are not always present: an intra picture keeps coding
    // type 0, and a progressive frame, which carries no picture_structure, keeps structure 1.
    std::uint8_t coding_type = 0, structure = 1;
    bool progressive_frame = false, top_field_first = false;
    Skip_UInt16_BE("bbv_delay");
    Begin_BitReading();
    if (intra) {
        bool time_code = false;
        Read_Bit_Flag(time_code, "time_code_flag");
        if (time_code) {
            Skip_Bit_Flag("time_code_dropframe");
            Skip_Bits_UInt8(5, "time_code_hours");
            Skip_Bits_UInt8(6, "time_code_minutes");
            Skip_Bits_UInt8(6, "time_code_seconds");
            Skip_Bits_UInt8(6, "time_code_pictures");
        }
    } else {
        Read_Bits_UInt8(2, coding_type, "picture_coding_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(coding_type == 1 ? "P" : coding_type == 2 ? "B" : "");
    }
    Skip_Bits_UInt8(8, "picture_distance");
    // Present only when the last usable sequence header set low_delay, so the bit position of
    // everything after it depends on that header.
    if (Low_Delay) Skip_ExpGolomb_Unsigned("bbv_check_times");
    Read_Bit_Flag(progressive_frame, "progressive_frame");
    if (!progressive_frame) {
        bool value = true;
        Read_Bit_Flag(value, "picture_structure");
        structure = value ? 1 : 0;
        if (!intra && structure == 1) Skip_Bit_Flag("advanced_pred_mode_disable");
    }
    Read_Bit_Flag(top_field_first, "top_field_first");
    Skip_Bit_Flag("repeat_first_field");
    Skip_Bit_Flag("fixed_picture_qp");
    Skip_Bits_UInt8(6, "picture_qp");
    if (intra && !progressive_frame && structure == 0) Skip_Bit_Flag("skip_mode_flag");
    // A B picture (type 2) carries this flag only with structure 0. A progressive B frame keeps
    // structure 1 and so has none, while a P picture has it in either case.
    if (!intra && (coding_type != 2 || structure == 0)) Skip_Bit_Flag("picture_reference_flag");
    Skip_Bits_UInt8(4, "reserved");
    if (!intra) Skip_Bit_Flag("skip_mode_flag");
    bool loop_filter_disable = false;
    Read_Bit_Flag(loop_filter_disable, "loop_filter_disable");
    if (!loop_filter_disable) {
        bool parameters = false;
        Read_Bit_Flag(parameters, "loop_filter_parameter_flag");
        if (parameters) {
            Skip_ExpGolomb_Signed("alpha_c_offset");
            Skip_ExpGolomb_Signed("beta_offset");
        }
    }
    End_BitReading();
    // The macroblock data that follows is not decoded.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    if (Is_Element_Usable()) {
        Check_Frame_Order();
        // An interlaced picture with structure 0 enters none of these three counts; it shows only
        // in Frame_Count, which Populate_Streams hands over as the total.
        if (progressive_frame)
            ++Counts.Progressive;
        else if (structure == 1)
            ++(top_field_first ? Counts.Top_Field_First : Counts.Bottom_Field_First);
        Clear_Expected_Frames();
        for (unsigned c = 0; c <= 0xAF; ++c)
            Add_Expected_Frame(c);
        Add_Expected_Frame(0xB0);
        Add_Expected_Frame(0xB3);
        Add_Expected_Frame(0xB6);
        Framing.Want_Range(0x00, 0xAF);
    }
    // Runs even when the header was cut short, because the picture was already counted above and a
    // truncated last picture must still let parsing conclude.
    Accept_At_Picture_Limit();
}

// The stream test keeps later pictures from asking for acceptance again once a video stream
// exists.
void File_AvsV::Accept_At_Picture_Limit() {
    if (Frame_Count >= Frames_To_Parse && Count_Streams(StreamKind::Video) == 0) {
        Accept_Parser("AVS Video");
        Request_Finish("AVS Video");
    }
}

void File_AvsV::Read_Extension() {
    Label_Element("Extension");
    std::uint8_t id = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, id, "extension_start_code_identifier");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Avs_Extension_Name(id));
    std::uint8_t video_format = Video_Format;
    std::uint16_t display_width = Display_Width, display_height = Display_Height;
    switch (id) {
    case 2: {
        Read_Bits_UInt8(3, video_format, "video_format");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::WideString(Get_Avs_Video_Format_Name(video_format)));
        Skip_Bit_Flag("sample_range");
        bool colour = false;
        Read_Bit_Flag(colour, "colour_description");
        if (colour) {
            Skip_Bits_UInt8(8, "colour_primaries");
            Skip_Bits_UInt8(8, "transfer_characteristics");
            Skip_Bits_UInt8(8, "matrix_coefficients");
        }
        Read_Bits_UInt16(14, display_width, "display_horizontal_size");
        Skip_MarkBit_1();
        Read_Bits_UInt16(14, display_height, "display_vertical_size");
        Skip_Bits_UInt8(2, "reserved");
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
            // Joins 20, 22 and 22 bits into 64. Parts 1, 2 and 3 give 0x0000100000800003; the
            // casts are needed because the shifts would not fit in 32 bits.
            const std::uint64_t number =
                (static_cast<std::uint64_t>(first) << 44) | (static_cast<std::uint64_t>(second) << 22) | third;
            char text[24];
            std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(number));
            Trace_ElementInfo_Add_Text(text);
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
        // Each coordinate is sent as two 16-bit halves with a marker bit after each half, so the
        // names must stay in upper, lower order.
        for (const char* name : {"camera_position_x_upper", "camera_position_x_lower", "camera_position_y_upper",
                                 "camera_position_y_lower", "camera_position_z_upper", "camera_position_z_lower"}) {
            Skip_Bits_UInt16(16, name);
            Skip_MarkBit_1();
        }
        for (const char* name : {"camera_direction_x", "camera_direction_y", "camera_direction_z",
                                 "camera_plane_vertical_x", "camera_plane_vertical_y", "camera_plane_vertical_z"}) {
            Skip_Bits_UInt32(22, name);
            Skip_MarkBit_1();
        }
        Skip_Bits_UInt32(32, "reserved");
        break;
    }
    default:
        // These 4 bits complete the byte begun by the 4-bit identifier, so the rest can be skipped
        // as whole bytes. picture_display also ends up here, and no member is changed.
        Skip_Bits_UInt8(4, "data");
        End_BitReading();
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        if (Is_Element_Usable()) Check_Frame_Order();
        return;
    }
    Avs_Framing::Skip_Trailing_One_Bit(*this);
    End_BitReading();
    Avs_Framing::Skip_Zero_Tail(*this);
    if (!Is_Element_Usable()) return;
    Check_Frame_Order();
    Video_Format = video_format;
    Display_Width = display_width;
    Display_Height = display_height;
}

void File_AvsV::Populate_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"AVS Video");
    Fill_Field_By_Name(StreamKind::Video, 0, "Codec", u"AVS Video");
    const vosk::WideString profile =
        Ascii((Profile == 0x20 ? std::string("Base") : std::to_string(Profile)) + Get_AvsV_Level_Name(Level));
    Fill_Field_By_Name(StreamKind::Video, 0, "Format_Profile", profile);
    Fill_Field_By_Name(StreamKind::Video, 0, "Codec_Profile", profile);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", Width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", Height);
    float rate = Get_Avs_Frame_Rate(Frame_Rate_Code, false);
    // Without progressive_sequence half the coded rate is reported, so code 6 (50.0) is written as
    // 25.000. An unknown rate stays 0 and the field is left out.
    if (!Progressive_Sequence) rate /= 2;
    if (rate != 0.0F) Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", rate, 3);
    Fill_Avs_Aspect_Ratio(*this, Aspect_Ratio_Code, Width, Height, Display_Width, Display_Height);
    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", Get_Avs_Chroma_Format_Name(Chroma_Format));
    // The total must be set before the scan type is filled, since picture headers update only the
    // per-structure counts.
    Counts.Pictures = Frame_Count;
    Fill_Avs_Scan_Type(*this, Counts, Progressive_Sequence);
    if (Bit_Rate != 0) Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "BitRate_Nominal", Get_Avs_Bit_Rate(Bit_Rate));
    Fill_Field_By_Name(StreamKind::Video, 0, "Standard", Get_Avs_Video_Format_Name(Video_Format));
    if (!Encoder_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "Encoded_Library", Encoder_Text);
}

} // namespace orbicle
