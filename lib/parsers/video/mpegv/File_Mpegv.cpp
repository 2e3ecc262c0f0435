// MPEG video core: the start codes of ISO/IEC 11172-2 and ISO/IEC 13818-2 (6.2.1, Table 6-1), synchronisation with
// the quick pass over unwanted elements, element ends at the next start code, the order of elements before
// acceptance, the quick parse of large files (a head and a tail window), discontinuities and the frame framing of
// the demux output.
#include "parsers/video/mpegv/File_Mpegv.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Scan.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Mpegv_Parser_Identifier = 0x80;
constexpr std::uint8_t Mpegv_Stream_Id_Width = 16;
constexpr std::uint8_t Mpegv_Trace_Layer = 8;
constexpr std::uint8_t Mpegv_Mxf_Parser_Identifier = 10;
constexpr std::uint64_t Mpegv_Default_Frames_Before_Fill = 512;

// Where the demux output cuts frames: sequence header, group of pictures, picture header.
bool Mpegv_Starts_Frame(std::uint8_t code) {
    return code == 0xB3 || code == 0xB8 || code == 0x00;
}

bool Mpegv_Is_Prefix(const std::uint8_t* b) {
    return b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01;
}

// The first 00 00 01 at or after from, as a buffer position; No_Value when none lies whole in the buffer.
std::uint64_t Mpegv_Next_Prefix(const std::uint8_t* data, std::uint64_t from, std::uint64_t length) {
    if (from >= length) return No_Value;
    const std::uint8_t* found = vosk::Find_Start_Code_Prefix(data + from, data + length);
    return found == data + length ? No_Value : static_cast<std::uint64_t>(found - data);
}

} // namespace

File_Mpegv::File_Mpegv() {
    Parser_Label = "MPEG Video";
    Stream_Id_Formats[0] = Mpegv_Parser_Identifier;
    Stream_Id_Widths[0] = Mpegv_Stream_Id_Width;
    Set_Trace_Layer(Mpegv_Trace_Layer);
    Error_Budget_Multiplier = 2;
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Timing_Mode = 1;
    Value_Origin = 1;
}

File_Mpegv::~File_Mpegv() = default;

void File_Mpegv::Enable_User_Data_Second_Pass() {
    Wanted[0xB2] |= Want_Payload;
    Quick_Parse_Done = true;
}

// ---------------------------------------------------------------------------------------------------------------
// File header and synchronisation

bool File_Mpegv::Test_File_Header() {
    return Is_Not_Other_Container();
}

bool File_Mpegv::Find_Sync() {
    if (Find_Start_Code(false) && Buffer_Length - Buffer_Cursor >= 4) return true;
    // At the end of the input the bytes after the last start code belong to the last element.
    if (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size) Buffer_Cursor = Buffer_Length;
    return false;
}

void File_Mpegv::Begin_Synced_Parsing() {
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    if (Frames_Before_Fill == 0) {
        if (speed >= 0.3F)
            Frames_Before_Fill = Mpegv_Default_Frames_Before_Fill;
        else
            Frames_Before_Fill = Is_Sub_Parser ? 1 : 2;
    }

    // Timing, time code, GOP and per-picture state.
    Last_Time_Code_Seconds = No_Value;
    Last_Time_Code_Pictures = 0xFF;
    Gop_Time_Code_Seconds = No_Value;
    Gop_Time_Code_Pictures = 0xFF;
    Earliest_Time_Code_Seconds = No_Value;
    Earliest_Time_Code_Pictures = 0xFF;
    I_Presentation_Time = No_Value;
    I_Temporal_Reference = 0;
    Largest_Temporal_Reference = 0;
    Last_Temporal_Reference = 0xFFFF;
    B_Picture_Count = 0;
    First_Slice_Handled = false;
    I_Picture_Count = 0;
    Progressive_Frame_Count = Top_Field_First_Count = Bottom_Field_First_Count = 0;
    Field_Picture_Count = Frame_Picture_Count = 0;
    Gop_Time_Code_Valid = false;
    First_Gop_Seen = false;
    Sequence_Header_Seen = false;

    const Global_Config& global = Global_Config::Instance();
    const std::int64_t gop_occurrences = global.Get_VariableGopDetection_Occurrences();
    Variable_Gop_Occurrences = gop_occurrences < 0 ? No_Value : static_cast<std::uint64_t>(gop_occurrences);
    Variable_Gop_Give_Up = global.Get_VariableGopDetection_GiveUp();
    const std::int64_t init_occurrences = global.Get_InitDataNotRepeated_Occurrences();
    Init_Data_Not_Repeated_Occurrences = init_occurrences < 0 ? No_Value : static_cast<std::uint64_t>(init_occurrences);
    Init_Data_Not_Repeated_Give_Up = global.Get_InitDataNotRepeated_GiveUp();
    I_Pictures_Without_Init_Data = 0;

    Wanted.fill(0);
    Wanted[0xB3] = Want_Payload;
    Wanted[0xB7] = Want_Payload; // a sequence end before the fill ends the parse
    for (std::size_t code = 0xB9; code <= 0xFF; ++code)
        Wanted[code] = Want_Payload;

    Macroblocks_Parse = Per_File_Config && Per_File_Config->Get_File_Macroblocks_Parse() != 0;
}

// Run before each element: a wanted element is parsed; the others are passed over by the start-code search.
bool File_Mpegv::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (!Mpegv_Is_Prefix(Buffer_Data + Buffer_Cursor)) {
        In_Sync = false;
        return true;
    }
    for (;;) {
        // The search for a first picture stays within the detection limit (a file that is not MPEG video).
        if (!Is_Accepted() && !Is_Sub_Parser && Buffer_Cursor + Bytes_Consumed_Total >= Detection_Limit) {
            Reject_Parser("MPEG Video");
            return false;
        }
        const std::uint8_t code = Buffer_Data[Buffer_Cursor + 3];
        if (Wanted[code]) return true;
        if (code == 0xB3) {
            Sequence_Header_Seen = true;
        } else if (code == 0xB5) {
            if (Buffer_Length - Buffer_Cursor < 5) return false;
            if ((Buffer_Data[Buffer_Cursor + 4] >> 4) == 1) Sequence_Extension_Seen = true;
        }
        // The demux output is cut at the frame starts that the search passes over.
        if (Frame_Check_Active && Buffer_Cursor + Bytes_Consumed_Total >= Frame_Check_From && !Is_Frame_Complete()) {
            Frame_Check_Offset -= static_cast<std::int64_t>(Buffer_Cursor);
            return false;
        }
        Buffer_Cursor += 4;
        if (!Find_Start_Code(false) || Buffer_Length - Buffer_Cursor < 4) {
            In_Sync = false;
            Sync_Search_Interrupted = true;
            // At the end of the input the last element runs to the end.
            if (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size) Buffer_Cursor = Buffer_Length;
            return false;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Element header and end

// The element runs to the next start code. The search goes on where it stopped when more data arrives.
bool File_Mpegv::Find_Element_End(std::uint64_t& size) {
    const std::uint64_t element = Source_Offset + Buffer_Cursor;
    std::uint64_t from = Buffer_Cursor + 4;
    if (End_Search_Element == element && End_Search_Position > element + 4 &&
        End_Search_Position - Source_Offset < Buffer_Length)
        from = End_Search_Position - Source_Offset;
    const std::uint64_t next = Mpegv_Next_Prefix(Buffer_Data, from, Buffer_Length);
    if (next != No_Value) {
        End_Search_Element = No_Value;
        size = next - Buffer_Cursor;
        return true;
    }
    const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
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

void File_Mpegv::Read_Element_Header() {
    std::uint8_t code = 0;
    if (Trace_Active) {
        Skip_UInt24_BE("synchro");
        Read_UInt8(code, "start_code");
    } else {
        if (Getter_Bytes_Left() < 4) {
            Mark_Element_Waiting();
            return;
        }
        code = Buffer_Data[Buffer_Cursor + 3];
        Element_Read_Offset += 4;
    }
    std::uint64_t size = 0;
    if (!Find_Element_End(size)) {
        Mark_Element_Waiting();
        return;
    }
    if (Trace_Level != 0) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        const char name[3] = {Digits[code >> 4], Digits[code & 0x0F], 0};
        Set_Header_Code_Named(code, name);
    } else {
        Set_Header_Code(code);
    }
    Set_Header_Size(size);
}

void File_Mpegv::Read_Element_Payload() {
    // The element's end was found (or it ends with the buffer): what it holds is all there is.
    Element_Stack[Element_Depth].Extent_Complete = true;
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    if (code == 0x00) {
        Parse_Picture_Header();
    } else if (code <= 0xAF) {
        Parse_Slice();
    } else {
        switch (code) {
        case 0xB0:
        case 0xB1:
        case 0xB6:
            Label_Element("Unknown");
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
            break;
        case 0xB2:
            Parse_User_Data();
            break;
        case 0xB3:
            Parse_Sequence_Header();
            break;
        case 0xB4:
            Label_Element("sequence_error");
            break;
        case 0xB5:
            Parse_Extension();
            break;
        case 0xB7:
            Label_Element("sequence_end");
            if (!Is_Filled() && Sequence_Header_Parsed) {
                Accept_Parser("MPEG Video");
                Request_Finish("MPEG Video");
            }
            break;
        case 0xB8:
            Parse_Group_Of_Pictures();
            break;
        default:
            Mark_Data_Untrusted("Unattended element");
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Quick parse

void File_Mpegv::Jump_To_Tail_Window() {
    if (Must_Continue) {
        // The container decides when the stream is read enough.
        if (!Is_Filled()) Run_Fill("MPEG Video");
        Quick_Parse_Done = true;
        return;
    }
    Last_Time_Code_Seconds = No_Value;
    Last_Time_Code_Pictures = 0xFF;
    if (!Is_Sub_Parser) Wanted[0x00] &= static_cast<std::uint8_t>(~Want_Last_Time_Stamp);
    if (!Is_Filled()) Run_Fill("MPEG Video");
    if (!Is_Sub_Parser) Resync_After_Jump();
    Jump_From_End(Tail_Window, "MPEG Video");
    Quick_Parse_Done = true;
}

void File_Mpegv::Check_Quick_Parse_Progress() {
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (Is_Sub_Parser) {
        if (!Is_Filled()) return;
    } else {
        if (Source_Size == No_Value || speed > 0.5F) return;
        if (Source_Size - std::min(Source_Size, Head_Window) <= Tail_Window) return; // not larger than the windows
        if (position <= Head_Window || position >= Source_Size - Tail_Window) return;
    }
    if (Caption_Data_Seen && Pictures_Counted < Frames_Before_Fill) {
        bool jump = false;
        if (!Is_Sub_Parser) {
            const std::uint64_t heads = Head_Window * 10;
            const std::uint64_t tails = Tail_Window * 10;
            jump = Source_Size / 10 > Head_Window + Tail_Window && position > heads && tails < Source_Size &&
                   position < Source_Size - tails;
        }
        if (!jump) {
            Want_Caption_Elements();
            return;
        }
    }
    Jump_To_Tail_Window();
}

// ---------------------------------------------------------------------------------------------------------------
// Discontinuities

void File_Mpegv::Handle_Discontinuity() {
    for (std::size_t code = 0x00; code <= 0xB8; ++code)
        Wanted[code] = 0;
    Wanted[0xB3] |= Want_Last_Time_Stamp;
    Wanted[0xB8] |= Want_Last_Time_Stamp;
    Gop_Pattern.clear();
    Last_Time_Code_Seconds = No_Value;
    Last_Time_Code_Pictures = 0xFF;
    Sequence_Header_Parsed = false;
    Gop_Time_Code_Valid = false;
    I_Presentation_Time = No_Value;
    First_I_Picture_Seen = false;
    Macroblock_Counter = No_Value;
    Last_Temporal_Reference = 0xFFFF;
    Clear_Temporal_Reference_Entries();
    for (auto& parser : Caption_Parsers)
        if (parser) parser->Resync_After_Jump();
    for (File__Analyze* parser : {Dtg1_Afd_Parser.get(), A53_Bar_Data_Parser.get(), Ancillary_Afd_Parser.get()})
        if (parser) parser->Resync_After_Jump();
    if (Ancillary_Slot && *Ancillary_Slot)
        if (Ancillary_Picture_Feed* feed = Get_Ancillary_Picture_Feed(Ancillary_Slot->get()))
            if (feed->Is_Idle()) feed->Set_Aspect_Ratio(0);
    if (!Is_Accepted()) Expect_Codes({0xB3, 0xB8}, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame framing of the demux output

bool File_Mpegv::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    // A frame begins at a sequence header, a group of pictures or a picture header; other elements belong to the
    // frame before them.
    if (!Mpegv_Is_Prefix(b) || !Mpegv_Starts_Frame(b[3])) return true;
    const bool starts_with_sequence_header = b[3] == 0xB3;

    // Frame_Check_Offset keeps the search position between calls (the framework moves it with the buffer).
    std::uint64_t frame_end = Buffer_Length;
    const bool whole_buffer = Stream_Id_Count >= 2 && Stream_Id_Formats[0] == Mpegv_Mxf_Parser_Identifier;
    if (!whole_buffer) {
        std::uint64_t position = Buffer_Cursor;
        bool in_picture = false;
        if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor)) {
            position = static_cast<std::uint64_t>(Frame_Check_Offset);
            in_picture = Demux_In_Picture;
        }
        bool found = false;
        for (;;) {
            const std::uint64_t next = Mpegv_Next_Prefix(Buffer_Data, position, Buffer_Length);
            if (next == No_Value || Buffer_Length - next < 4) {
                if (next != No_Value)
                    position = next;
                else if (Buffer_Length >= 3 && Buffer_Length - 3 > position)
                    position = Buffer_Length - 3;
                break;
            }
            const std::uint8_t next_code = Buffer_Data[next + 3];
            if (in_picture && Mpegv_Starts_Frame(next_code)) {
                frame_end = next;
                found = true;
                break;
            }
            if (next_code == 0x00) in_picture = true;
            position = next + 4;
        }
        if (!found) {
            const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
            if (!Blocks_Are_Whole && !input_ended) {
                Frame_Check_Offset = static_cast<std::int64_t>(std::max(position, Buffer_Cursor + 1));
                Demux_In_Picture = in_picture;
                return false;
            }
            frame_end = Buffer_Length;
        }
    }
    Demux_In_Picture = false;
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);

    if (!Is_Accepted() && !(Per_File_Config && Per_File_Config->Demux_Event_Sent)) {
        // A trial parse of what is held decides whether this is MPEG video at all.
        Analysis_Config config;
        File_Mpegv trial;
        trial.Blocks_Are_Whole = Blocks_Are_Whole;
        trial.Attach_Analysis(&config, nullptr);
        trial.Is_Sub_Parser = true;
        trial.Open_Input(No_Value);
        trial.Feed_Buffer(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor);
        if (!trial.Is_Accepted()) {
            Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Cursor + 1);
            return false;
        }
    }
    if (!First_I_Picture_Seen && !starts_with_sequence_header) {
        Drop_Demux_Data();
        return true;
    }
    Flush_Demux_Data(starts_with_sequence_header);
    return true;
}

} // namespace orbicle
