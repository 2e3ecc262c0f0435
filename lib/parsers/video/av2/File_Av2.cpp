// AV2 framing: OBU sizes and headers, the value readers (LEB128, ns, uvlc, Rice), the payload dispatch, frame
// counting, trailing bits and the configuration record.
#include "parsers/video/av2/File_Av2.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <string>

namespace orbicle {

namespace {

// Splits an AV2 stream into OBUs: Read_Element_Header derives size and type code, and
// Read_Element_Payload dispatches on that code. Obu_Type is shared state that also steers
// Parse_Tile_Group and Parse_Trailing_Bits. Parse_Frame_Header counts frames once a sequence
// header has been seen, and that count decides when the parser is accepted, filled and possibly
// finished. Read_Ns, Read_Uvlc and Read_Rice need open bit reading and leave their output at 0
// when they mark the data untrusted. Parse_Config_Record resets the buffer state and sends the
// embedded OBUs through the same path as the stream.
const char* Av2_Obu_Type_Name(std::uint8_t obu_type) {
    static constexpr const char* Names[26] = {"",
                                              "OBU_SEQUENCE_HEADER",
                                              "OBU_TEMPORAL_DELIMITER",
                                              "OBU_MULTI_FRAME_HEADER",
                                              "OBU_CLOSED_LOOP_KEY",
                                              "OBU_OPEN_LOOP_KEY",
                                              "OBU_LEADING_TILE_GROUP",
                                              "OBU_REGULAR_TILE_GROUP",
                                              "OBU_METADATA_SHORT",
                                              "OBU_METADATA_GROUP",
                                              "OBU_SWITCH",
                                              "OBU_LEADING_SEF",
                                              "OBU_REGULAR_SEF",
                                              "OBU_LEADING_TIP",
                                              "OBU_REGULAR_TIP",
                                              "OBU_BUFFER_REMOVAL_TIMING",
                                              "OBU_LAYER_CONFIGURATION_RECORD",
                                              "OBU_ATLAS_SEGMENT",
                                              "OBU_OPERATING_POINT_SET",
                                              "OBU_BRIDGE_FRAME",
                                              "OBU_MSDO",
                                              "OBU_RAS_FRAME",
                                              "OBU_QUANTIZATION_MATRIX",
                                              "OBU_FILM_GRAIN",
                                              "OBU_CONTENT_INTERPRETATION",
                                              "OBU_PADDING"};
    return obu_type < 26 ? Names[obu_type] : "";
}

// A per-file configuration takes precedence over the global speed. Parse_Frame_Header uses the
// result to decide whether reading stops after the fill.
float Av2_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

File_Av2::File_Av2() {
    Parser_Label = "AV2";
    Value_Origin = 1;
    // This is the normal state. Parse_Config_Record switches it on while it feeds the embedded
    // OBUs and then restores it.
    Blocks_Are_Whole = false;
}

File_Av2::~File_Av2() = default;

void File_Av2::Start_Input(std::uint64_t) {
    // The target has to be in place before the first frame, since Parse_Frame_Header compares the
    // frame count with it and with four times its value.
    Set_Obu_Frame_Target(*this, Frame_Target);
}

void File_Av2::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AV2");
    // The video stream must exist before its format is filled at index 0.
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"AV2");
}

// ---------------------------------------------------------------------------------------------------------------
// Value readers

void File_Av2::Read_Ns(std::uint8_t n, std::uint32_t& value, const char* name) {
    value = 0;
    // A range of zero values has nothing to code, so it is rejected before the width is computed.
    if (n == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    // w becomes the position of the highest set bit of n, and m counts the values that get the
    // short code of w bits. For n = 5, w is 2 and m is 3: 0, 1 and 2 take two bits, while 3 and 4
    // take three.
    std::uint8_t w = 0;
    while ((n >> (w + 1)) != 0)
        ++w;
    const std::uint32_t m = (std::uint32_t{1} << (w + 1)) - n;
    std::uint64_t used = w;
    if (Bit_Reader.Bits_Remaining < w) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    std::uint32_t v = Bit_Reader.Read_Bits(w);
    if (v >= m) {
        if (Bit_Reader.Bits_Remaining < 1) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        // A prefix of m or more needs one extra bit. With n = 5, the prefix 3 followed by bit b
        // gives 2 * 3 + b - 3, which is 3 or 4.
        v = 2 * v + Bit_Reader.Read_Bits(1) - m;
        ++used;
    }
    value = v;
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name, value, static_cast<std::uint8_t>(used));
        Trace_FieldInfo_Add_String("(" + std::to_string(used) + " bits)");
    }
}

// Counts zeros up to the first 1 bit, then reads as many suffix bits. The code 00101 has two zeros
// and the suffix 01, so the value is (1 << 2) - 1 + 1 = 4 from 5 bits.
void File_Av2::Read_Uvlc(std::uint32_t& value, const char* name) {
    value = 0;
    std::uint64_t zeros = 0;
    for (;;) {
        if (Bit_Reader.Bits_Remaining == 0) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        if (Bit_Reader.Read_Bits(1) != 0) break;
        // After 32 zeros the loop stops without waiting for a 1 bit, and the value saturates at
        // 0xFFFFFFFF. Shorter codes have at most 31 zeros, so their result stays below that and
        // fits 32 bits.
        if (++zeros >= 32) break;
    }
    std::uint64_t used = zeros + 1;
    if (zeros >= 32) {
        value = 0xFFFFFFFFu;
        used = zeros;
    } else {
        if (Bit_Reader.Bits_Remaining < zeros) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        value = static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 +
                                           Bit_Reader.Read_Bits(static_cast<std::uint8_t>(zeros)));
        used += zeros;
    }
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name, value, static_cast<std::uint8_t>(used < 255 ? used : 254));
        Trace_FieldInfo_Add_String("(" + std::to_string(used) + " bits)");
    }
}

// Reads a run of ones closed by a 0, then k low bits. With k = 2, the bits 110 01 give two ones
// and a remainder of 1, so the value is (2 << 2) + 1 = 9 from 5 bits. As a run may hold 31 ones, k
// must not exceed 27 for the sum to fit 32 bits.
void File_Av2::Read_Rice(std::uint8_t k, std::uint32_t& value, const char* name) {
    value = 0;
    std::uint32_t ones = 0;
    for (;;) {
        if (Bit_Reader.Bits_Remaining == 0) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        if (Bit_Reader.Read_Bits(1) == 0) break;
        // Unlike Read_Uvlc, a run of 32 is treated as an error and does not saturate.
        if (++ones >= 32) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
    }
    if (Bit_Reader.Bits_Remaining < k) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    value = (ones << k) + Bit_Reader.Read_Bits(k);
    if (Trace_Active) {
        const std::uint64_t used = ones + 1U + k;
        Trace_Field_Add_UInt32(name, value, static_cast<std::uint8_t>(used));
        Trace_FieldInfo_Add_String("(" + std::to_string(used) + " bits)");
    }
}

// Peeking first lets the named element open before the flag is consumed, so the flag is traced
// inside it. When this returns true the caller has to call Pop_Element; on false nothing was
// opened.
bool File_Av2::Peek_Flag_Open(const char* name) {
    bool flag = false;
    Peek_Bit_Flag(flag);
    if (flag) Push_Element_Named(name);
    Skip_Bit_Flag(name);
    return flag;
}

// ---------------------------------------------------------------------------------------------------------------
// Headers

void File_Av2::Read_Element_Header() {
    std::uint64_t size = Element_Data_Size;
    if (Size_Prefixed_Obu) {
        std::uint64_t num_bytes_in_obu = 0;
        Read_Leb128(num_bytes_in_obu, "num_bytes_in_obu");
        if (!Is_Element_Usable()) return;
        // The prefix counts only the bytes behind it, while the element size includes the prefix:
        // a one-byte prefix holding 10 gives 11. A sum that would overflow is pinned to No_Value.
        size = num_bytes_in_obu > No_Value - Element_Read_Offset ? No_Value : Element_Read_Offset + num_bytes_in_obu;
    }
    Push_Element_Named("obu_header");
    bool extension = false;
    Begin_BitReading();
    // The base header is 1 + 5 + 2 = 8 bits and the extension adds 3 + 5, so the header ends on a
    // byte boundary either way.
    Read_Bit_Flag(extension, "obu_header_extension_flag");
    Read_Bits_UInt8(5, Obu_Type, "obu_type");
    Skip_Bits_UInt8(2, "obu_tlayer_id");
    if (extension) {
        Read_Bits_UInt8(3, Obu_Mlayer_Id, "obu_mlayer_id");
        Read_Bits_UInt8(5, Obu_Xlayer_Id, "obu_xlayer_id");
    } else {
        Obu_Mlayer_Id = 0;
        // Without an extension both layer ids must be set explicitly, or those of the previous OBU
        // would remain. Type 20 gets 31 as its xlayer id, and other types get 0.
        Obu_Xlayer_Id = Obu_Type == 20 ? 31 : 0;
    }
    End_BitReading();
    Pop_Element();
    if (!Is_Element_Usable()) return;
    Set_Header_Size(size);
    Set_Header_Code_Named(Obu_Type, Av2_Obu_Type_Name(Obu_Type));
}

void File_Av2::Read_Element_Payload() {
    const auto obu_type = static_cast<std::uint8_t>(Current_Element_Code);
    // The type is taken again from the current element code, so the methods called below see the
    // type of this very element.
    Obu_Type = obu_type;
    // A top-level parser gives up when something other than a sequence header or temporal
    // delimiter comes before the first sequence header. Sub-parsers are exempt from this test.
    if (!Is_Sub_Parser && !Is_Accepted() && !Sequence_Header_Seen && obu_type != 1 && obu_type != 2) {
        Reject_Parser("AV2");
        return;
    }
    auto skipped = [this](const char* element, const char* text) {
        Push_Element_Named(element);
        Skip_Bytes(Getter_Bytes_Left(), text);
        Pop_Element();
    };
    switch (obu_type) {
    case 1:
        Parse_Sequence_Header();
        break;
    case 2:
        Push_Element_Named("temporal_delimiter_obu");
        Pop_Element();
        // A temporal delimiter has no payload, so a single byte left already contradicts the size.
        if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
        break;
    case 3:
        skipped("multi_frame_header_obu", "Data");
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 21:
        Parse_Tile_Group();
        break;
    case 8:
        Parse_Metadata_Short();
        break;
    case 9:
        Parse_Metadata_Group();
        break;
    // These types carry a frame header without a tile group. Passing true makes each of them count
    // as a frame.
    case 11:
    case 12:
    case 13:
    case 14:
    case 19:
        Begin_BitReading();
        Parse_Frame_Header(true);
        End_BitReading();
        break;
    case 15:
        skipped("buffer_removal_timing_obu", "Data");
        break;
    case 16:
        skipped("layer_config_record_obu", "Data");
        break;
    case 17:
        skipped("atlas_segment_info_obu", "Data");
        break;
    case 18:
        skipped("operating_point_set_obu", "Data");
        break;
    case 20:
        Parse_Multistream_Decoder_Operation();
        break;
    case 22:
        skipped("quantizer_matrix_obu", "Data");
        break;
    case 23:
        skipped("film_grain_obu", "Data");
        break;
    case 24:
        Parse_Content_Interpretation();
        break;
    case 25:
        skipped("padding_obu", "Padding");
        break;
    default:
        skipped("reserved_obu", "Data");
        break;
    }
    // A frame counted above may have finished the parser, in which case acceptance is no longer
    // examined.
    if (Is_Finished()) return;
    // A short stream may end before Frame_Target is reached. It is accepted if at least one frame
    // was counted and this element reaches the end of the source, which requires a known source
    // size.
    if (!Is_Accepted() && Frame_Count != 0 && !Is_Sub_Parser && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size)
        Accept_Parser("AV2");
}

void File_Av2::Parse_Frame_Header(bool first_tile_group) {
    Push_Element_Named("frame_header");
    Pop_Element();
    // Only the first tile group of a frame is counted, and only after a sequence header, so
    // repeated headers do not inflate the count.
    if (!Is_Element_Usable() || !first_tile_group || !Sequence_Header_Seen) return;
    ++Frame_Count;
    // The test on the first frame keeps the factor from being applied again with later frames.
    if (!Is_Accepted() && Frame_Count == 1) Maximum_Element_Size *= 4;
    // Acceptance and filling have separate thresholds: with a target of 2, the parser is accepted
    // at frame 2 and filled at frame 8. A speed above 1 lets reading go on after the fill.
    if (Frame_Count >= Frame_Target && !Is_Accepted()) Accept_Parser("AV2");
    if (Frame_Count >= 4 * Frame_Target && !Is_Filled()) {
        Run_Fill("AV2");
        if (Av2_Parse_Speed(*this) <= 1.0F) Request_Finish("AV2");
    }
}

void File_Av2::Parse_Tile_Group() {
    Push_Element_Named("tile_group_obu");
    bool is_first_tile_group = false;
    Begin_BitReading();
    Read_Bit_Flag(is_first_tile_group, "is_first_tile_group");
    // Types 10 and 21 have one more flag at this place. It has to be consumed, or the header flag
    // below would be read one bit early.
    if (Obu_Type == 10 || Obu_Type == 21) Skip_Bit_Flag("restricted_prediction_switch");
    if (is_first_tile_group) {
        Parse_Frame_Header(true);
    } else {
        bool uncompressed_header_flag = false;
        Read_Bit_Flag(uncompressed_header_flag, "uncompressed_header_flag");
        // A later tile group may repeat the frame header. Passing false has it traced without
        // counting another frame.
        if (uncompressed_header_flag) Parse_Frame_Header(false);
    }
    End_BitReading();
    if (!Is_Finished()) Skip_Bytes(Getter_Bytes_Left(), "(Not parsed)");
    Pop_Element();
}

void File_Av2::Parse_Multistream_Decoder_Operation() {
    // Nothing read here is stored, so without a trace the payload is skipped in one step.
    if (!Trace_Active) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Begin_BitReading();
    Push_Element_Named("multistream_decoder_operation_obu");
    std::uint8_t num_streams_minus_2 = 0;
    bool even_allocation = false;
    Read_Bits_UInt8(3, num_streams_minus_2, "num_streams_minus_2");
    Skip_Bits_UInt8(5, "multistream_profile_idc");
    Skip_Bits_UInt8(5, "multistream_level_idx");
    Skip_Bit_Flag("multistream_tier");
    Read_Bit_Flag(even_allocation, "multistream_even_allocation_flag");
    if (!even_allocation) Skip_Bits_UInt8(3, "multistream_large_picture_idc");
    // The count is stored minus two: the 3-bit field covers 2 to 9 streams. The usable test stops
    // the loop on truncated data.
    for (unsigned i = 0; i < num_streams_minus_2 + 2U && Is_Element_Usable(); ++i) {
        Skip_Bits_UInt8(5, "sub_xlayer_id[ i ]");
        Skip_Bits_UInt8(5, "sub_stream_max_profile[ i ]");
        Skip_Bits_UInt8(5, "sub_stream_max_level[ i ]");
        Skip_Bit_Flag("sub_stream_max_tier[ i ]");
    }
    Skip_Bit_Flag("multistream_doh_constraint_flag");
    Pop_Element();
    Parse_Trailing_Bits();
    End_BitReading();
    if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
}

void File_Av2::Parse_Trailing_Bits() {
    const std::uint8_t t = Obu_Type;
    // Only these types have an extension flag in front of the trailing bits. For others the
    // current bit is already the trailing 1.
    if (t == 1 || t == 3 || t == 16 || t == 17 || t == 18 || t == 24) {
        bool extension = false;
        Peek_Bit_Flag(extension);
        // A set flag turns everything up to the end into extension data, so no trailing bits are
        // looked for afterwards. The flag is peeked so that its element opens before it is
        // consumed.
        if (extension) {
            Push_Element_Named("obu_extension_flag");
            Skip_Bit_Flag("obu_extension_flag");
            Push_Element_Named("obu_extension_data");
            Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
            Pop_Element();
            Pop_Element();
            return;
        }
        // A cleared flag still occupies one bit and must be passed before the trailing 1 is
        // expected.
        Skip_Bit_Flag("obu_extension_flag");
    }
    Push_Element_Named("trailing_bits");
    Skip_MarkBit_1();
    while (Is_Element_Usable() && Bit_Reader.Bits_Remaining != 0)
        Skip_MarkBit_0();
    Pop_Element();
}

void File_Av2::Skip_Byte_Alignment() {
    Push_Element_Named("byte_alignment");
    // Alignment is judged from the bits that remain, which works because the data ends on a byte
    // boundary. With 13 bits left, five zeros are skipped to leave 8; at a boundary nothing is
    // read.
    while (Is_Element_Usable() && Bit_Reader.Bits_Remaining % 8 != 0)
        Skip_MarkBit_0();
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration record

void File_Av2::Parse_Config_Record() {
    Push_Element_Named("AV2CodecConfigurationRecord");
    bool delay_present = false;
    Begin_BitReading();
    Skip_MarkBit_1();
    Skip_Bits_UInt8(7, "version");
    Skip_Bits_UInt8(3, "seq_profile");
    Skip_Bits_UInt8(5, "seq_level_idx_0");
    Skip_Bit_Flag("seq_tier_0");
    Skip_Bits_UInt8(2, "bitdepth_idx");
    Skip_Bit_Flag("monochrome");
    Skip_Bit_Flag("chroma_subsampling_x");
    Skip_Bit_Flag("chroma_subsampling_y");
    Skip_Bits_UInt8(3, "chroma_sample_position");
    Skip_Bits_UInt8(2, "reserved");
    Read_Bit_Flag(delay_present, "initial_presentation_delay_present");
    // These four bits are present in either case and only their name depends on the flag, which
    // keeps the record at 32 bits.
    Skip_Bits_UInt8(4, delay_present ? "initial_presentation_delay_minus_one" : "reserved");
    End_BitReading();
    Pop_Element();

    // The configuration OBUs behind the four bytes are read as the stream's own.
    const std::uint64_t rest = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (rest == 0 || Element_Read_Offset == 0) return;
    // The pointer must be taken before the buffer members are cleared below, since it is computed
    // from them.
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // The source offset moves forward by the bytes already passed, so positions stay relative to
    // the source once the cursor restarts at 0.
    Source_Offset += Buffer_Cursor + Element_Read_Offset;
    Buffer_Data = nullptr;
    Buffer_Length = Buffer_Cursor = 0;
    Element_Read_Offset = Element_Data_Size = 0;
    // The embedded OBUs are fed as size-prefixed and whole, whatever the stream itself uses. Both
    // flags are saved and put back so that the stream is then read in its own framing.
    const bool saved_whole = Blocks_Are_Whole;
    const bool saved_prefixed = Size_Prefixed_Obu;
    Blocks_Are_Whole = true;
    Size_Prefixed_Obu = true;
    Feed_Buffer(data, rest);
    Blocks_Are_Whole = saved_whole;
    Size_Prefixed_Obu = saved_prefixed;
    // A sequence header in the record is enough for acceptance, without waiting for frames.
    if (Sequence_Header_Seen && !Is_Accepted() && !Is_Finished()) Accept_Parser("AV2");
}

} // namespace orbicle
