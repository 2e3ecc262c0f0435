// AV1 framing: LEB128 sizes, the Annex B temporal and frame units, OBU headers, the dispatch of OBU payloads, frame
// counting and the av1C configuration record.
#include "parsers/video/av1/File_Av1.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

namespace orbicle {

namespace {

// The value lies above the four bits of obu_type (0 to 15), so it cannot collide with the code of
// a real OBU.
constexpr std::uint64_t Av1_Truncated_Code = 0x100; // a truncated OBU of a whole frame: the rest of the buffer

const char* Av1_Obu_Type_Name(std::uint8_t obu_type) {
    switch (obu_type) {
    case 1:
        return "sequence_header";
    case 2:
        return "temporal_delimiter";
    case 3:
        return "frame_header";
    case 4:
        return "tile_group";
    case 5:
        return "metadata";
    case 6:
        return "frame";
    case 7:
        return "redundant_frame_header";
    case 8:
        return "tile_list";
    case 15:
        return "padding";
    default:
        return "";
    }
}

// The speed set for this file wins; the global one serves a parser that has no Per_File_Config.
float Av1_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

const char* Get_Av1_Profile_Name(std::uint8_t seq_profile) {
    switch (seq_profile) {
    case 0:
        return "Main";
    case 1:
        return "High";
    case 2:
        return "Professional";
    default:
        return "";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

File_Av1::File_Av1() {
    Parser_Label = "AV1";
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Blocks_Are_Whole = false;
}

File_Av1::~File_Av1() = default;

void File_Av1::Start_Input(std::uint64_t) {
    // Must be settled before the first frame: with a target of 0, both tests in Count_Frame would
    // hold at once.
    Set_Obu_Frame_Target(*this, Frame_Target);
}

void File_Av1::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AV1");
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"AV1");
}

// ---------------------------------------------------------------------------------------------------------------
// Sizes and headers

void File_Av1::Read_Element_Header() {
    // In Annex B framing the same method reads three nested levels, told apart by Header_Level: 1
    // is a temporal unit, 2 a frame unit, and anything deeper an OBU, which has its own header
    // behind the size.
    std::uint64_t annex_b_size = 0;
    if (Length_Delimited) {
        Read_Leb128(annex_b_size, "obu_size");
        // A zero size with bytes still behind it is taken as a sign that the data is not Annex B.
        if (annex_b_size == 0 && Element_Read_Offset < Element_Data_Size) {
            Reject_Parser("AV1");
            return;
        }
        if (!Is_Element_Usable()) return;
        // From here on the size is an end offset that counts the LEB128 bytes too: a size of 10
        // read from one byte becomes 11.
        annex_b_size += Element_Read_Offset;
        if (Header_Level <= 2) {
            Payload_Must_Be_Whole = false;
            Set_Header_Size(annex_b_size);
            Set_Header_Code_Named(0, Header_Level == 1 ? "temporal_unit" : "frame_unit");
            return;
        }
        Payload_Must_Be_Whole = true;
    }

    std::uint8_t obu_type = 0;
    bool extension = false, has_size = false;
    // One header byte, or two with the extension. For example 0x0A is 0 0001 0 1 0: type 1
    // (sequence_header), no extension, a size field present.
    Begin_BitReading();
    Skip_MarkBit_0();
    Read_Bits_UInt8(4, obu_type, "obu_type");
    Read_Bit_Flag(extension, "obu_extension_flag");
    Read_Bit_Flag(has_size, "obu_has_size_field");
    Skip_Bit_Flag("obu_reserved_1bit");
    if (extension) {
        Skip_Bits_UInt8(3, "temporal_id");
        Skip_Bits_UInt8(2, "spatial_id");
        Skip_Bits_UInt8(3, "extension_header_reserved_3bits");
    }
    End_BitReading();

    std::uint64_t size = Length_Delimited ? annex_b_size : Element_Data_Size;
    if (has_size) {
        std::uint64_t obu_size = 0;
        Read_Leb128(obu_size, "obu_size");
        // Also an end offset: behind one header byte and a one-byte obu_size of 11,
        // Element_Read_Offset is 2 and end is 13. A huge obu_size gives No_Value instead of
        // wrapping round to a small end. In Annex B both sizes must lead to the same end.
        const std::uint64_t end =
            obu_size > No_Value - Element_Read_Offset ? No_Value : Element_Read_Offset + obu_size;
        if (!Length_Delimited)
            size = end;
        else if (end != annex_b_size)
            Mark_Data_Untrusted("obu_size mismatch");
    } else if (!Length_Delimited && !Blocks_Are_Whole) {
        // Without its own size an OBU ends where its Annex B size or its whole block ends; a raw
        // stream offers neither.
        Mark_Data_Untrusted("obu_size");
    }
    // A stream of OBUs on trial has no way past a header that is not one: the rest of the file would be one element,
    // held whole (up to 16 MiB of any file whose first byte reads as an OBU header), and never AV1.
    if (!Length_Delimited && !Is_Sub_Parser && !Is_Accepted() && Element_Stack[Element_Depth].Untrusted) {
        Reject_Parser("AV1");
        return;
    }

    if (Blocks_Are_Whole && (Awaits_More_Data() || Element_Data_Size < size)) {
        // A whole frame whose OBU reaches past it can never be completed: its rest is dropped unread.
        Element_Stack[Element_Depth].Untrusted = false;
        Element_Stack[Element_Depth].Waiting = false;
        // The element takes all that is left: in a 100-byte block with the cursor at 40, an OBU of
        // 80 bytes gives a size of 60.
        Set_Header_Size(Buffer_Length - Buffer_Cursor);
        Set_Header_Code(Av1_Truncated_Code);
        return;
    }
    // Tested only after the truncated case, which has to go on even when the header ran out of
    // bytes.
    if (!Is_Element_Usable()) return;
    Set_Header_Size(size);
    Set_Header_Code_Named(obu_type, Av1_Obu_Type_Name(obu_type));
}

// ---------------------------------------------------------------------------------------------------------------
// Payloads

void File_Av1::Read_Element_Payload() {
    // Depths 1 and 2 are the temporal and frame units; what they hold is read as further elements,
    // not as a payload.
    if (Length_Delimited && Element_Depth <= 2) {
        Mark_Element_As_Container();
        return;
    }
    // Must come before the cast below, which would turn 0x100 into type 0.
    if (Current_Element_Code == Av1_Truncated_Code) {
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    Read_Obu(static_cast<std::uint8_t>(Current_Element_Code));

    // A file that ends before Frame_Target frames is still accepted, at the element that reaches
    // its end, if at least one frame was counted. With a target of 2, a file of a single picture
    // gets in this way.
    if (!Is_Accepted() && Frame_Count != 0 && !Is_Sub_Parser && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size)
        Accept_Parser("AV1");
}

void File_Av1::Read_Obu(std::uint8_t obu_type) {
    switch (obu_type) {
    case 1:
        Parse_Sequence_Header();
        break;
    case 2:
        if (Element_Data_Size != 0) Mark_Data_Untrusted("Size is wrong");
        break;
    case 3:
        Parse_Frame_Header();
        break;
    case 5:
        Parse_Metadata();
        break;
    case 6:
        Push_Element_Named("frame_header");
        Parse_Frame_Header();
        if (Is_Finished()) return; // the count finished the parse: its levels are closed
        Pop_Element();
        // Parse_Frame_Header stops early, so the bytes skipped here hold the rest of the frame
        // header as well as the tiles.
        Push_Element_Named("tile_group");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Pop_Element();
        break;
    case 15:
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Padding");
        break;
    default:
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    }
}

void File_Av1::Count_Frame() {
    ++Frame_Count;
    // Acceptance comes first, the fill later: a target of 2 accepts at the second frame and fills
    // at the eighth. At a parse speed above 1 no finish is requested, so counting goes on.
    if (Frame_Count >= Frame_Target && !Is_Accepted()) Accept_Parser("AV1");
    if (Frame_Count >= 4 * Frame_Target && !Is_Filled()) {
        Run_Fill("AV1");
        if (Av1_Parse_Speed(*this) <= 1.0F) Request_Finish("AV1");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration record (av1C)

void File_Av1::Parse_Config_Record() {
    Push_Element_Named("AV1CodecConfigurationRecord");
    bool delay_present = false;
    Begin_BitReading();
    // These fields are only traced; the values reported come from the sequence header OBU behind
    // them.
    Skip_MarkBit_1();
    Skip_Bits_UInt8(7, "version");
    Skip_Bits_UInt8(3, "seq_profile");
    Skip_Bits_UInt8(5, "seq_level_idx_0");
    Skip_Bit_Flag("seq_tier_0");
    Skip_Bit_Flag("high_bitdepth");
    Skip_Bit_Flag("twelve_bit");
    Skip_Bit_Flag("monochrome");
    Skip_Bit_Flag("chroma_subsampling_x");
    Skip_Bit_Flag("chroma_subsampling_y");
    Skip_Bits_UInt8(2, "chroma_sample_position");
    Skip_Bits_UInt8(3, "reserved");
    Read_Bit_Flag(delay_present, "initial_presentation_delay_present");
    Skip_Bits_UInt8(4, delay_present ? "initial_presentation_delay_minus_one" : "reserved");
    End_BitReading();
    Pop_Element();

    // The configuration OBUs behind the four bytes are read as the stream's own.
    const std::uint64_t rest = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    // Nothing follows the four bytes, or nothing could be read, in which case the position of the
    // OBUs is unknown.
    if (rest == 0 || Element_Read_Offset == 0) return;
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    // The pointer is taken above, before the buffer state is cleared. Source_Offset moves on by
    // the bytes passed, so that positions stay right while Feed_Buffer starts from an empty
    // buffer.
    Source_Offset += Buffer_Cursor + Element_Read_Offset;
    Buffer_Data = nullptr;
    Buffer_Length = Buffer_Cursor = 0;
    Element_Read_Offset = Element_Data_Size = 0;
    const bool saved_whole = Blocks_Are_Whole;
    // No more bytes will complete the record, so an OBU cut short is dropped instead of waited
    // for. The flag is restored afterwards because the frames to come may be framed differently.
    Blocks_Are_Whole = true;
    Feed_Buffer(data, rest);
    Blocks_Are_Whole = saved_whole;
    // A record whose sequence header was read describes the stream before any frame is handed over.
    if (Sequence_Header_Seen && !Is_Accepted() && !Is_Finished()) Accept_Parser("AV1");
}

} // namespace orbicle
