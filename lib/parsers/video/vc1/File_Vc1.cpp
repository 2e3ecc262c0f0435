// VC-1 core: the start codes of SMPTE ST 421 Annex E, synchronisation with the quick pass over unwanted elements,
// element ends at the next start code (a frame is cut to its header), the sequence header (advanced profile, and the
// simple/main header of Annex J that ASF carries), the entry-point header, and the frame framing of the demux output.
#include "parsers/video/vc1/File_Vc1.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Byte_Scan.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// Passed to Set_Trace_Layer by the constructor, the only use in this file.
constexpr std::uint8_t Vc1_Trace_Layer = 8;
constexpr std::uint64_t Vc1_Frame_Header_Window = 20; // a frame longer than this is cut to its header
// Counted from the 00 00 01 prefix, so 4 bytes of start code and 12 bytes of picture header
// remain.
constexpr std::uint64_t Vc1_Frame_Header_Size = 16;

constexpr const char* Vc1_Profile_Names[4] = {"Simple", "Main", "Complex", "Advanced"};
constexpr const char* Vc1_User_Defined_Names[5] = {"UserDefinedSlice", "UserDefinedField", "UserDefinedFrameHeader",
                                                   "UserDefinedEntryPointHeader", "UserDefinedSequenceHeader"};

// Reads three bytes without a length check; Check_Sync and Is_Frame_Complete make sure that at
// least 4 bytes remain before they call it.
bool Vc1_Is_Prefix(const std::uint8_t* b) {
    return b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01;
}

// The first 00 00 01 at or after from and before limit, as a buffer position; No_Value when none lies whole there.
std::uint64_t Vc1_Next_Prefix(const std::uint8_t* data, std::uint64_t from, std::uint64_t limit) {
    // An empty range is normal here: an element of which only the 4 start code bytes have arrived
    // makes from equal to limit.
    if (from >= limit) return No_Value;
    const std::uint8_t* found = vosk::Find_Start_Code_Prefix(data + from, data + limit);
    // The scan reports "none" as its end pointer. The result counts from data, not from from, so
    // callers can use it directly as a buffer position.
    return found == data + limit ? No_Value : static_cast<std::uint64_t>(found - data);
}

// SMPTE ST 421 Table 7 (ASPECT_RATIO), the pixel aspect ratio as traced.
const char* Vc1_Aspect_Ratio_Text(std::uint8_t code) {
    static constexpr const char* Texts[16] = {"",      "1:1",   "12:11", "10:11", "16:11", "40:33",  "24:11", "20:11",
                                              "32:11", "80:33", "18:11", "15:11", "64:33", "160:99", "",      ""};
    // The mask keeps the index within the 16 entries. Codes 0, 14 and 15 have no text; for 15 the
    // sequence header carries the two sizes itself.
    return Texts[code & 0x0F];
}

} // namespace

// The rates are scaled by 1000 so that one number serves both divisors: code 3 gives 30000, which
// is 30 fps over 1000 and 29.97 fps over 1001. The 0 for other codes ends up as a Frame_Rate of 0,
// which is treated as "no rate".
std::uint32_t Get_Vc1_Frame_Rate_Numerator(std::uint8_t frameratenr) {
    switch (frameratenr) {
    case 1:
        return 24000;
    case 2:
        return 25000;
    case 3:
        return 30000;
    case 4:
        return 50000;
    case 5:
        return 60000;
    case 6:
        return 48000;
    case 7:
        return 72000;
    default:
        return 0;
    }
}

File_Vc1::File_Vc1() {
    Parser_Label = "VC-1";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0x82;
    Set_Trace_Layer(Vc1_Trace_Layer);
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Value_Origin = 1;
    Frame_Number = 0;
    // While this is false, Find_Element_End does not take the end of the buffer for the end of an
    // element unless the input ends there too.
    Blocks_Are_Whole = false;
}

File_Vc1::~File_Vc1() = default;

// ---------------------------------------------------------------------------------------------------------------
// Life cycle

void File_Vc1::Handle_Discontinuity() {
    Reference_Frames = 0;
    // Lets Is_Frame_Complete open a unit directly at a frame start code, without waiting for a
    // sequence header.
    Demux_In_Frame = true;
}

void File_Vc1::Declare_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_Text(StreamKind::Video, 0, "Format", "VC-1");
    Fill_Field_By_Name_Text(StreamKind::Video, 0, "Codec", Wmv3_Mode ? "WMV3" : "VC-1");
    Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8);
    // A limit set by the creator is kept; 0 means that none was given. A speed of 0.5 gives 30
    // frames, enough for the pulldown patterns to show; a speed of 0.2 gives 1 frame for a
    // container track and 2 for a raw stream.
    if (Frame_Limit == 0) {
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        if (speed >= 0.3F)
            Frame_Limit = 30;
        else
            Frame_Limit = Is_Sub_Parser ? 1 : 2;
    }
}

bool File_Vc1::Test_File_Header() {
    return Is_Not_Other_Container();
}

bool File_Vc1::Find_Sync() {
    // A start code counts only when its fourth byte has arrived as well, because Check_Sync reads
    // the code at offset 3 right after a successful search.
    if (Find_Start_Code(false) && Buffer_Length - Buffer_Cursor >= 4) return true;
    // At the end of the input the bytes after the last start code belong to the last element.
    if (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size) Buffer_Cursor = Buffer_Length;
    return false;
}

void File_Vc1::Begin_Synced_Parsing() {
    Top_Field_First_Count = Bottom_Field_First_Count = 0;
    Frame_Coding_Mode_Counts.resize(4, 0);
    if (Frame_Number == No_Value) Frame_Number = 0;
    Max_Coded_Width = Max_Coded_Height = Framerateexp = 0;
    // 255 marks "no sequence header yet". Parse_Frame_Header reads picture fields only for profile
    // 3, and Populate_Streams leaves the profile name empty for values of 4 and above.
    Profile = Level = 255;
    Colordiff_Format = 1;
    Aspect_Ratio = Aspect_Horiz_Size = Aspect_Vert_Size = 0;
    Frameratenr = Frameratedr = 0;
    Hrd_Num_Leaky_Buckets = 0;
    Interlace = Tfcntrflag = Framerate_Flag = Framerateind = false;
    Hrd_Param_Flag = Finterpflag = Psf = Pulldown = Panscan_Flag = false;
    Pulldown_Counter = 0;
    Demux_In_Frame = true;
    // A raw stream has no container clock, so its decoding time starts at 0 and Parse_Frame_Header
    // adds one frame duration per frame. A sub-parser keeps the time it was given.
    if (!Is_Sub_Parser) Timing_Current.DTS = 0;
    Start_Codes_Wanted.resize(256, 0);
    // The sequence header comes first because frames cannot be read without it: Interlace,
    // Pulldown, Tfcntrflag and Psf decide which bits a picture header has. Parse_Sequence_Header
    // then adds frames and entry points to the table.
    Start_Codes_Wanted[0x0F] = 1;
}

// Run before each element: a wanted element is parsed; the others are passed over by the start-code search.
bool File_Vc1::Check_Sync() {
    // The WMV3 buffer has no start codes, so there is nothing to look for.
    if (Wmv3_Mode) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (!Vc1_Is_Prefix(Buffer_Data + Buffer_Cursor)) {
        In_Sync = false;
        return true;
    }
    // Each pass looks at one start code. A wanted code ends the loop with the cursor on its
    // prefix; an unwanted one, such as a slice (0x0B), is stepped over and the search moves to the
    // next without opening an element.
    while (Buffer_Length - Buffer_Cursor >= 4) {
        if (!Vc1_Is_Prefix(Buffer_Data + Buffer_Cursor)) {
            Mark_Data_Untrusted("VC-1, Synchronization lost");
            return Find_Sync();
        }
        // The search for a first header stays within the detection limit (a file that is not VC-1).
        if (!Is_Accepted() && !Is_Sub_Parser && Buffer_Cursor + Bytes_Consumed_Total >= Detection_Limit) {
            Reject_Parser("VC-1");
            return false;
        }
        if (Start_Codes_Wanted[Buffer_Data[Buffer_Cursor + 3]]) return true;
        // The demux output is cut at the frame starts that the search passes over.
        if (Frame_Check_Active && Buffer_Cursor + Bytes_Consumed_Total >= Frame_Check_From && !Is_Frame_Complete()) {
            // The scan position is made relative to the cursor before leaving. Cursor 100 and scan
            // position 5000 become 4900.
            Frame_Check_Offset -= static_cast<std::int64_t>(Buffer_Cursor);
            return false;
        }
        // Steps over the prefix and its code; otherwise Find_Sync would find the same start code
        // again and the loop would not advance.
        Buffer_Cursor += 4;
        if (!Find_Sync()) {
            In_Sync = false;
            Sync_Search_Interrupted = true;
            return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Element header and end

// The element runs to the next start code; a frame is cut to its header once more than a few bytes follow it. The
// search goes on where it stopped when more data arrives.
bool File_Vc1::Find_Element_End(std::uint64_t& size) {
    // Source positions identify the element across calls, since its place in the buffer can change
    // when more data arrives.
    const std::uint64_t element = Source_Offset + Buffer_Cursor;
    std::uint64_t from = Buffer_Cursor + 4;
    // Resuming avoids scanning a large element from its start for each new piece of data. Take an
    // element at source position 1000 with data up to 5000 and no prefix: the saved position is
    // 4997, and the next call starts there if the buffer now reaches further.
    if (End_Search_Element == element && End_Search_Position > element + 4 &&
        End_Search_Position - Source_Offset < Buffer_Length)
        from = End_Search_Position - Source_Offset;
    std::uint64_t limit = Buffer_Length;
    const bool frame = Start_Code == 0x0D;
    // The 3 extra bytes let a prefix that begins at offset 20 lie whole inside the window. A
    // prefix at offset 18 gives an element of 18 bytes, while one at offset 30 is not seen and the
    // frame is cut to 16.
    if (frame) limit = std::min(Buffer_Length, Buffer_Cursor + Vc1_Frame_Header_Window + 3);
    const std::uint64_t next = Vc1_Next_Prefix(Buffer_Data, from, limit);
    if (next != No_Value) {
        End_Search_Element = No_Value;
        size = next - Buffer_Cursor;
        return true;
    }
    // More than 20 bytes are present and no start code ends the frame within the window. The
    // picture header needs only the first few bytes, so there is no wait for the rest; the frame
    // data are later passed over by the start code search.
    if (frame && Buffer_Length - Buffer_Cursor > Vc1_Frame_Header_Window) {
        End_Search_Element = No_Value;
        size = Vc1_Frame_Header_Size;
        return true;
    }
    const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // No more bytes can belong to this element, so it takes all that is left in the buffer.
    if (Blocks_Are_Whole || input_ended) {
        End_Search_Element = No_Value;
        size = Buffer_Length - Buffer_Cursor;
        return true;
    }
    // The last 3 bytes may begin a start code that the next data completes.
    End_Search_Element = element;
    End_Search_Position = Source_Offset + std::max(from, Buffer_Length - std::min<std::uint64_t>(Buffer_Length, 3));
    return false;
}

void File_Vc1::Read_Element_Header() {
    static constexpr char Digits[] = "0123456789ABCDEF";
    if (Wmv3_Mode) {
        // The buffer is the simple/main sequence header, without a start code.
        Start_Code = 0x0F;
        Set_Header_Code_Named(0x0F, "0F");
        // The whole buffer is one element, and no byte is consumed as its header. Code 0x0F sends
        // it to Parse_Sequence_Header through the same switch as a start code would.
        Set_Header_Size(Buffer_Length - Buffer_Cursor);
        return;
    }
    if (Trace_Active) {
        Skip_UInt24_BE("synchro");
        Read_UInt8(Start_Code, "start_code");
    } else {
        // Without a trace the code is taken straight from the buffer, so the length check and the
        // 4-byte advance of Element_Read_Offset are done by hand here.
        if (Getter_Bytes_Left() < 4) {
            Mark_Element_Waiting();
            return;
        }
        Start_Code = Buffer_Data[Buffer_Cursor + 3];
        Element_Read_Offset += 4;
    }
    std::uint64_t size = 0;
    // The element is begun again from its prefix when more data comes; End_Search_Element and
    // End_Search_Position keep the search from starting over.
    if (!Find_Element_End(size)) {
        Mark_Element_Waiting();
        return;
    }
    // Two hex digits and a terminating zero: 0x0D gives "0D".
    const char name[3] = {Digits[Start_Code >> 4], Digits[Start_Code & 0x0F], 0};
    Set_Header_Code_Named(Start_Code, name);
    Set_Header_Size(size);
}

// The three header parsers return directly because they deal with their own data. Labelled
// elements without a parser leave the switch and have their payload skipped as one block.
void File_Vc1::Read_Element_Payload() {
    // The element's end was found (or it ends with the buffer): what it holds is all there is.
    Element_Stack[Element_Depth].Extent_Complete = true;
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    switch (code) {
    case 0x0A:
        Label_Element("EndOfSequence");
        break;
    case 0x0B:
        Label_Element("Slice");
        break;
    case 0x0C:
        Label_Element("Field");
        break;
    case 0x0D:
        Label_Element("FrameHeader");
        Parse_Frame_Header();
        return;
    case 0x0E:
        Label_Element("EntryPointHeader");
        Parse_Entry_Point_Header();
        return;
    case 0x0F:
        Label_Element("SequenceHeader");
        // A WMV3 stream kept after its header (parse speed 1) is given its frames: they are no headers.
        if (Wmv3_Mode && Is_Accepted()) break;
        Parse_Sequence_Header();
        return;
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
        Label_Element(Vc1_User_Defined_Names[code - 0x1B]);
        break;
    default:
        Mark_Data_Untrusted("Unattended element!");
        return;
    }
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
}

// ---------------------------------------------------------------------------------------------------------------
// Sequence and entry-point headers

// After the stop bit only zero bytes may follow up to the next start code.
bool File_Vc1::Check_Trailing_Zeros() {
    // Must run after End_BitReading, as it reads whole bytes. Any byte other than zero means that
    // the header was read with the wrong length or layout, so the callers return before they
    // change the wanted codes or accept the stream.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint8_t byte = 0;
        Peek_UInt8(byte);
        if (byte != 0) {
            Mark_Data_Untrusted("Size error");
            return false;
        }
        Skip_UInt8("zero");
    }
    return Is_Element_Usable();
}

// The fields kept in members here steer the later elements: Interlace, Psf, Pulldown and
// Tfcntrflag shape the picture header, the HRD bucket count shapes the entry-point header, and the
// frame rate drives the times. One skipped or extra bit would shift everything after it.
void File_Vc1::Parse_Sequence_Header() {
    Begin_BitReading();
    std::uint8_t profile = 0;
    Read_Bits_UInt8(2, profile, "profile");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Vc1_Profile_Names[profile & 3]);
    Profile = profile;
    // These fields add up to 31 bits with the 2 of the profile, and the marker bit read at the end
    // makes 32: exactly the 4 bytes that a WMV3 stream hands over. None of them is stored, so such
    // a stream gets no size or rate from here.
    if (profile <= 1) {
        Skip_Bits_UInt8(2, "res_sm");
        Skip_Bits_UInt8(3, "frmrtq_postproc");
        Skip_Bits_UInt8(5, "bitrtq_postproc");
        Skip_Bit_Flag("loopfilter");
        Skip_Bit_Flag("res_x8");
        Skip_Bit_Flag("multires");
        Skip_Bit_Flag("res_fasttx");
        Skip_Bit_Flag("fastuvmc");
        Skip_Bit_Flag("extended_mv");
        Skip_Bits_UInt8(2, "dquant");
        Skip_Bit_Flag("vtransform");
        Skip_Bit_Flag("res_transtab");
        Skip_Bit_Flag("overlap");
        Skip_Bit_Flag("syncmarker");
        Skip_Bit_Flag("rangered");
        Skip_Bits_UInt8(2, "maxbframes");
        Skip_Bits_UInt8(2, "quantizer");
        Skip_Bit_Flag("finterpflag");
        Skip_Bit_Flag("res_rtm_flag");
    } else if (profile == 3) {
        Read_Bits_UInt8(3, Level, "level");
        Read_Bits_UInt8(2, Colordiff_Format, "colordiff_format");
        if (Trace_Active && Colordiff_Format == 1) Trace_FieldInfo_Add_Text("4:2:0");
        Skip_Bits_UInt8(3, "frmrtq_postproc");
        Skip_Bits_UInt8(5, "bitrtq_postproc");
        Skip_Bit_Flag("postprocflag");
        // Stored as coded, which is half the size minus one: 959 stands for 1920 pixels and 539
        // for 1080. Populate_Streams does the same conversion.
        Read_Bits_UInt16(12, Max_Coded_Width, "max_coded_width");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(2U * Max_Coded_Width + 2, " pixels");
        Read_Bits_UInt16(12, Max_Coded_Height, "max_coded_height");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(2U * Max_Coded_Height + 2, " pixels");
        Read_Bit_Flag(Pulldown, "pulldown");
        Read_Bit_Flag(Interlace, "interlace");
        Read_Bit_Flag(Tfcntrflag, "tfcntrflag - frame counter");
        Read_Bit_Flag(Finterpflag, "finterpflag");
        Skip_Bit_Flag("reserved");
        Read_Bit_Flag(Psf, "psf - progressive segmented frame");
        bool flag = false;
        // Optional parts are peeked first so that their trace element can be opened before the
        // flag itself is read. Both branches then consume the flag bit, which keeps the bit
        // position right.
        Peek_Bit_Flag(flag);
        if (flag) {
            Push_Element_Named("display_ext");
            Skip_Bit_Flag("display_ext");
            std::uint16_t size = 0;
            Read_Bits_UInt16(14, size, "display_horiz_size");
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(size + 1U, " pixels");
            Read_Bits_UInt16(14, size, "display_vert_size");
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(size + 1U, " pixels");
            Pop_Element();
        } else {
            Skip_Bit_Flag("display_ext");
        }
        Peek_Bit_Flag(flag);
        if (flag) {
            Push_Element_Named("aspectratio_flag");
            Skip_Bit_Flag("aspectratio_flag");
            Read_Bits_UInt8(4, Aspect_Ratio, "aspect_ratio");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Vc1_Aspect_Ratio_Text(Aspect_Ratio));
            // Code 15 means that the ratio is not in the table and two explicit 8-bit sizes
            // follow; for other codes these bits do not exist.
            if (Aspect_Ratio == 15) {
                Read_Bits_UInt8(8, Aspect_Horiz_Size, "aspect_horiz_size");
                Read_Bits_UInt8(8, Aspect_Vert_Size, "aspect_vert_size");
            }
            Pop_Element();
        } else {
            Skip_Bit_Flag("aspectratio_flag");
        }
        // Kept in a member, not a local, because Parse_Frame_Header advances the decoding time
        // only when the stream states its own rate.
        Peek_Bit_Flag(Framerate_Flag);
        if (Framerate_Flag) {
            Push_Element_Named("framerate_flag");
            Skip_Bit_Flag("framerate_flag");
            Read_Bit_Flag(Framerateind, "framerateind");
            // Two codings exist: a numerator code with a divisor code, or a 16-bit value in steps
            // of 1/32 fps. With the second, 799 gives 800 / 32 = 25 fps.
            if (!Framerateind) {
                Read_Bits_UInt8(8, Frameratenr, "frameratenr");
                if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_Vc1_Frame_Rate_Numerator(Frameratenr));
                Read_Bits_UInt8(4, Frameratedr, "frameratedr");
            } else {
                Read_Bits_UInt16(16, Framerateexp, "framerateexp");
                if (Trace_Active) Trace_FieldInfo_Add_Float32((Framerateexp + 1.0F) / 32, " fps");
            }
            Pop_Element();
        } else {
            Skip_Bit_Flag("framerate_flag");
        }
        Peek_Bit_Flag(flag);
        if (flag) {
            Push_Element_Named("color_format_flag");
            Skip_Bit_Flag("color_format_flag");
            Skip_Bits_UInt8(8, "color_prim");
            Skip_Bits_UInt8(8, "transfer_char");
            Skip_Bits_UInt8(8, "matrix_coef");
            Pop_Element();
        } else {
            Skip_Bit_Flag("color_format_flag");
        }
        Peek_Bit_Flag(Hrd_Param_Flag);
        if (Hrd_Param_Flag) {
            Push_Element_Named("hrd_param_flag");
            Skip_Bit_Flag("hrd_param_flag");
            std::uint8_t buffer_size_exponent = 0;
            Read_Bits_UInt8(5, Hrd_Num_Leaky_Buckets, "hrd_num_leaky_buckets");
            Skip_Bits_UInt8(4, "bitrate_exponent");
            Read_Bits_UInt8(4, buffer_size_exponent, "buffer_size_exponent");
            // A sequence header may be repeated in the stream; without the clear, each repetition
            // would add its buckets again and BufferSize would be filled several times over.
            Hrd_Buffer_Sizes.clear();
            // The count is a 5-bit value, so up to 31 buckets; the usability test ends the loop
            // early when the header is cut short.
            for (std::uint8_t bucket = 0; bucket < Hrd_Num_Leaky_Buckets && Is_Element_Usable(); ++bucket) {
                Push_Element_Named("leaky_bucket");
                std::uint16_t hrd_buffer = 0;
                Skip_Bits_UInt16(16, "hrd_rate");
                Read_Bits_UInt16(16, hrd_buffer, "hrd_buffer");
                // At most 2^16 x 2^16 bytes: in 32 bits for the exponents up to 14, in 64 bits beyond.
                const std::uint64_t bytes = (std::uint64_t{1} << (buffer_size_exponent + 1)) * (hrd_buffer + 1ULL);
                if (Trace_Active) Trace_FieldInfo_Add_UInt64(bytes, " bytes");
                // The largest case, exponent 15 with a coded buffer of 65535, is 2^32 bytes and
                // does not fit in 32 bits, so it is stored as 0xFFFFFFFF. An ordinary one,
                // exponent 3 with 9999, is 16 x 10000 = 160000 bytes.
                Hrd_Buffer_Sizes.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0xFFFFFFFFU)));
                Pop_Element();
            }
            Pop_Element();
        } else {
            Skip_Bit_Flag("hrd_param_flag");
        }
    } else {
        Mark_Data_Untrusted("Forbidden value");
    }
    if (Is_Element_Usable()) Skip_MarkBit_1();
    End_BitReading();
    if (!Check_Trailing_Zeros()) return;

    // Reached only when the header was read to its end without error, so a damaged header does not
    // make frames wanted.
    Clear_Expected_Frames();
    Add_Expected_Frame(0x0D);
    Add_Expected_Frame(0x0E);
    Start_Codes_Wanted[0x0D] = Start_Codes_Wanted[0x0E] = 1;

    if (Framerate_Flag) {
        if (!Framerateind) {
            // Divisor code 1 stands for 1000 and 2 for 1001: numerator code 1 gives 24 fps or
            // 23.976 fps. With another divisor code Frame_Rate keeps its earlier value.
            if (Frameratedr == 1)
                Frame_Rate = Get_Vc1_Frame_Rate_Numerator(Frameratenr) / 1000.0;
            else if (Frameratedr == 2)
                Frame_Rate = Get_Vc1_Frame_Rate_Numerator(Frameratenr) / 1001.0;
        } else {
            Frame_Rate = (Framerateexp + 1) / 32.0;
        }
    }

    // This header is all that describes a WMV3 stream. No entry point follows to accept it, so it
    // is accepted and finished here.
    if (Wmv3_Mode) {
        if (!Is_Accepted()) Accept_Parser("VC-1");
        Request_Finish("VC-1");
    }
}

void File_Vc1::Parse_Entry_Point_Header() {
    bool extended_mv = false;
    Begin_BitReading();
    Skip_Bit_Flag("broken_link");
    Skip_Bit_Flag("closed_entry");
    Read_Bit_Flag(Panscan_Flag, "panscan_flag");
    Skip_Bit_Flag("refdist_flag");
    Skip_Bit_Flag("loopfilter");
    Skip_Bit_Flag("fastuvmc");
    Read_Bit_Flag(extended_mv, "extended_mv");
    Skip_Bits_UInt8(2, "dquant");
    Skip_Bit_Flag("vstransform");
    Skip_Bit_Flag("overlap");
    Skip_Bits_UInt8(2, "quantizer");
    // The bucket count comes from the last sequence header, so an entry point can be read
    // correctly only after it. If the two disagreed, all the bits below would be misread.
    if (Hrd_Param_Flag) {
        for (std::uint8_t bucket = 0; bucket < Hrd_Num_Leaky_Buckets && Is_Element_Usable(); ++bucket) {
            Push_Element_Named("leaky_bucket");
            Skip_Bits_UInt8(8, "hrd_full");
            Pop_Element();
        }
    }
    bool flag = false;
    Peek_Bit_Flag(flag);
    if (flag) {
        Push_Element_Named("coded_size_flag");
        Skip_Bit_Flag("coded_size_flag");
        // The coded size of an entry point is only traced; the reported Width and Height come from
        // the maximum size in the sequence header.
        std::uint16_t size = 0;
        Read_Bits_UInt16(12, size, "coded_width");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(2U * size + 2, " pixels");
        Read_Bits_UInt16(12, size, "coded_height");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(2U * size + 2, " pixels");
        Pop_Element();
    } else {
        Skip_Bit_Flag("coded_size_flag");
    }
    // This bit exists only when extended_mv was set above, which is why that flag is read into a
    // local and not skipped.
    if (extended_mv) Skip_Bit_Flag("extended_dmv");
    Peek_Bit_Flag(flag);
    if (flag) {
        Push_Element_Named("range_mapy_flag");
        Skip_Bit_Flag("range_mapy_flag");
        Skip_Bits_UInt8(3, "range_mapy");
        Pop_Element();
    } else {
        Skip_Bit_Flag("range_mapy_flag");
    }
    Peek_Bit_Flag(flag);
    if (flag) {
        Push_Element_Named("range_mapuv_flag");
        Skip_Bit_Flag("range_mapuv_flag");
        Skip_Bits_UInt8(3, "range_mapuv");
        Pop_Element();
    } else {
        Skip_Bit_Flag("range_mapuv_flag");
    }
    if (Is_Element_Usable()) Skip_MarkBit_1();
    End_BitReading();
    if (!Check_Trailing_Zeros()) return;

    // Tested before any state changes, so an entry point out of order neither changes the wanted
    // codes nor accepts the stream.
    if (!Check_Frame_Order()) return;
    Clear_Expected_Frames();
    Add_Expected_Frame(0x0D);
    Start_Codes_Wanted[0x0D] = 1;
    Entry_Point_Seen = true;
    // An advanced-profile stream is accepted at its first entry point that is in order, not at the
    // sequence header. Is_Frame_Complete can accept it earlier when the demux output is cut.
    if (!Is_Accepted()) Accept_Parser("VC-1");
}

// ---------------------------------------------------------------------------------------------------------------
// Frame framing of the demux output

bool File_Vc1::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    // True here means "nothing to wait for": the cursor is not at the start of a unit, so there is
    // no frame to cut and parsing can go on.
    if (!Vc1_Is_Prefix(b)) return true;
    const std::uint8_t code = b[3];
    // A frame begins at a sequence header, or at a frame outside a frame.
    if (!(code == 0x0F || (code == 0x0D && Demux_In_Frame))) return true;

    // Frame_Check_Offset keeps the scan position between calls (the framework moves it with the buffer).
    std::uint64_t position = Buffer_Cursor;
    // A saved position beyond the cursor means that this unit was already scanned in part, and
    // Demux_In_Frame still tells whether its frame start was seen. Otherwise the scan is new and
    // the flag is cleared.
    if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor)) {
        position = static_cast<std::uint64_t>(Frame_Check_Offset);
    } else {
        Demux_In_Frame = false;
    }
    std::uint64_t frame_end = Buffer_Length;
    bool found = false;
    for (;;) {
        const std::uint64_t next = Vc1_Next_Prefix(Buffer_Data, position, Buffer_Length);
        // A prefix whose code byte is missing is kept as the place to resume. With no prefix at
        // all, the last 3 bytes are scanned again because one may begin there.
        if (next == No_Value || Buffer_Length - next < 4) {
            if (next != No_Value)
                position = next;
            else if (Buffer_Length >= 3 && Buffer_Length - 3 > position)
                position = Buffer_Length - 3;
            break;
        }
        const std::uint8_t next_code = Buffer_Data[next + 3];
        // A unit ends at the first frame or sequence header after its own frame. For the codes 0F
        // 0E 0D 0B 0D, the first 0D sets the flag, the slice is passed, and the unit ends before
        // the second 0D.
        if (!Demux_In_Frame) {
            if (next_code == 0x0D) Demux_In_Frame = true;
        } else if (next_code == 0x0D || next_code == 0x0F) {
            frame_end = next;
            found = true;
            break;
        }
        position = next + 4;
    }
    if (!found) {
        const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
        if (!input_ended) {
            // Kept strictly greater than the cursor, since the test above takes any smaller value
            // for a new scan and would clear Demux_In_Frame.
            Frame_Check_Offset = static_cast<std::int64_t>(std::max(position, Buffer_Cursor + 1));
            return false;
        }
        frame_end = Buffer_Length;
    }
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);

    if (!Is_Accepted()) {
        Accept_Parser("VC-1");
        // The acceptance paused the analysis (packet by packet): the frame is handed out on the next call.
        if (Per_File_Config && Per_File_Config->Packet_Ready) {
            // Both values go back to their starting state, so the next call scans the same unit
            // again from its first byte and then hands it out.
            Frame_Check_Offset = 0;
            Demux_In_Frame = true;
            return false;
        }
    }
    Demux_In_Frame = true;
    // Needs Frame_Check_Offset set to the end of the unit beforehand. The argument is true for a
    // unit that begins with a sequence header.
    Flush_Demux_Data(code == 0x0F);
    return true;
}

} // namespace orbicle
