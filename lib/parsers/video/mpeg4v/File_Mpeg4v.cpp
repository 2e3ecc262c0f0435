// MPEG-4 Visual core: the start codes of ISO/IEC 14496-2 (6.2.1, Table 6-3), synchronisation with the quick pass
// over unwanted elements, element ends at the next start code, the visual object sequence and video object starts,
// the order of elements, and the frame framing of the demux output.
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"

#include "Byte_Scan.h"

#include <algorithm>

namespace orbicle {

namespace {

constexpr std::uint8_t Mpeg4v_Trace_Layer = 8;
constexpr std::uint64_t Mpeg4v_Default_Frame_Limit = 30;

// Indexed by start code minus 0xB7, so the order is fixed: 0xB7 takes entry 0 and 0xC3 entry 12.
constexpr const char* Mpeg4v_Named_Codes[13] = {"slice_start",
                                                "extension_start",
                                                "fgs_vop_start",
                                                "fba_object_start",
                                                "fba_object_plane_start",
                                                "mesh_object_start",
                                                "mesh_object_plane_start",
                                                "still_texture_object_start",
                                                "texture_spatial_layer_start",
                                                "texture_snr_layer_start",
                                                "texture_tile_start",
                                                "texture_shape_layer_start",
                                                "stuffing_start"}; // 0xB7 to 0xC3

// Reads three bytes unchecked; callers make sure that they are in the buffer.
bool Mpeg4v_Is_Prefix(const std::uint8_t* b) {
    return b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01;
}

// The first 00 00 01 at or after from, as a buffer position; No_Value when none lies whole in the buffer.
std::uint64_t Mpeg4v_Next_Prefix(const std::uint8_t* data, std::uint64_t from, std::uint64_t length) {
    // Keeps the start pointer inside the buffer, since callers may pass a position at or past its
    // end.
    if (from >= length) return No_Value;
    const std::uint8_t* found = vosk::Find_Start_Code_Prefix(data + from, data + length);
    return found == data + length ? No_Value : static_cast<std::uint64_t>(found - data);
}

} // namespace

File_Mpeg4v::File_Mpeg4v() {
    Parser_Label = "MPEG-4 Visual";
    Set_Trace_Layer(Mpeg4v_Trace_Layer);
    Error_Budget_Multiplier = 2;
    Must_Synchronise = true;
    Uses_Container_Timing = true;
    Value_Origin = 1;
    Blocks_Are_Whole = false;
}

File_Mpeg4v::~File_Mpeg4v() = default;

// Gives the bit width for values from 0 to resolution - 1. For 30, 29 shifted right by 4 is still
// 1 and by 5 is 0, so the result is 5; for 16 it is 4, since 15 fits in 4 bits. A resolution of 1
// gives 1.
std::uint8_t File_Mpeg4v::Compute_Time_Size(std::uint16_t resolution) {
    if (resolution == 0) return 0;
    // Bits needed to write resolution - 1, at least 1.
    std::uint8_t size = 1;
    while (size < 16 && ((resolution - 1U) >> size) != 0)
        ++size;
    return size;
}

bool File_Mpeg4v::Is_Studio_Profile() const {
    return Profile_And_Level_Indication >= 0xE1 && Profile_And_Level_Indication <= 0xE8;
}

// Replaces the whole list of expected codes, whereas Expect_Range adds to it. A caller that needs
// both must call this one first.
void File_Mpeg4v::Expect_Codes(std::initializer_list<std::uint8_t> codes) {
    Clear_Expected_Frames();
    for (const std::uint8_t code : codes)
        Add_Expected_Frame(code);
}

void File_Mpeg4v::Expect_Range(std::uint8_t first, std::uint8_t last) {
    for (unsigned code = first; code <= last; ++code)
        Add_Expected_Frame(code);
}

void File_Mpeg4v::Want_Codes(std::uint8_t first, std::uint8_t last) {
    // The counter is wider than the bounds on purpose: an 8-bit one would wrap from 0xFF to 0 and
    // never end the loop for a last code of 0xFF, which Begin_Synced_Parsing passes.
    for (unsigned code = first; code <= last; ++code)
        Start_Codes_Wanted[code] = 1;
}

// The reset has to come first because it sets up the state and the basic table of wanted codes.
// Groups of VOPs (0xB3) and VOPs (0xB6) are then added by hand, since Begin_Synced_Parsing leaves
// them unwanted.
void File_Mpeg4v::Init_For_Frame_Input() {
    Begin_Synced_Parsing();
    Start_Codes_Wanted[0xB3] = 1;
    Start_Codes_Wanted[0xB6] = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// File header and synchronisation

bool File_Mpeg4v::Test_File_Header() {
    return Is_Not_Other_Container();
}

bool File_Mpeg4v::Find_Sync() {
    // Four bytes are needed because the callers go on to read the code byte behind the three-byte
    // prefix. A prefix at the very end of the data therefore counts as not found yet.
    if (Find_Start_Code(false) && Buffer_Length - Buffer_Cursor >= 4) return true;
    // At the end of the input the bytes after the last start code belong to the last element.
    if (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size) Buffer_Cursor = Buffer_Length;
    return false;
}

void File_Mpeg4v::Begin_Synced_Parsing() {
    // A limit set by the creator is kept. Otherwise a parse speed of 0.3 or more gives 30 VOPs,
    // and a lower speed gives 1 inside a container and 2 for a raw stream.
    if (Frame_Limit == 0) {
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        if (speed >= 0.3F)
            Frame_Limit = Mpeg4v_Default_Frame_Limit;
        else
            Frame_Limit = Is_Sub_Parser ? 1 : 2;
    }

    I_Vop_Count = P_Vop_Run = B_Vop_Run = B_Vop_Run_Longest = S_Vop_Count = Not_Coded_Vop_Count = 0;
    Top_Field_First_Count = Bottom_Field_First_Count = Most_Vops_In_Block = 0;
    // A frame number that is already known is kept; only an unset one starts at 0.
    if (Frame_Number == No_Value) Frame_Number = 0;
    Fixed_Vop_Time_Increment = 0;
    First_Time_Code = Last_Time_Code = -1;
    // All ones stands for "none" here, as 0xFF does for the colour and frame rate codes below,
    // because 0 could be a value that was read.
    Bit_Rate = Vbv_Buffer_Size = 0xFFFFFFFF;
    Reset_Vop_Times();
    Reset_Decoding_Times();
    Width = Height = Vop_Time_Increment_Resolution = 0;
    Visual_Object_Type = Time_Size = 0;
    Verid = 1;
    Profile_And_Level_Indication = No_Of_Sprite_Warping_Points = 0;
    Aspect_Ratio_Info = Par_Width = Par_Height = 0;
    Bits_Per_Pixel = 8;
    Video_Object_Layer_Shape = Sprite_Enable = Estimation_Method = 0;
    Chroma_Format = Colour_Primaries = Transfer_Characteristics = Matrix_Coefficients = Frame_Rate_Code = 0xFF;
    Quarter_Sample = Low_Delay = false;
    Load_Intra_Quant_Mat = Load_Nonintra_Quant_Mat = false;
    Load_Intra_Quant_Mat_Grayscale = Load_Nonintra_Quant_Mat_Grayscale = false;
    Interlaced = Newpred_Enable = Reduced_Resolution_Vop_Enable = Scalability = Enhancement_Type = false;
    Complexity_Estimation_Disable = false;
    for (bool& flag : Complexity_Flags)
        flag = false;
    Quant_Type = Rgb_Components = false;

    // A raw stream starts its own clock at zero. Inside a container the decoding time is left as
    // it stands.
    if (!Is_Sub_Parser) Timing_Current.DTS = 0;

    // Flags that are already set survive, since resizing a table of 256 entries changes nothing.
    // At first only 0x00, 0xB0 and 0xB9 to 0xFF are wanted; the sequence and object starts switch
    // on further codes as they are parsed, so that elements without their headers are passed over.
    Start_Codes_Wanted.resize(256, 0);
    Start_Codes_Wanted[0x00] = 1;
    Start_Codes_Wanted[0xB0] = 1;
    Want_Codes(0xB9, 0xFF);
    Add_Expected_Frame(0x00);
    Add_Expected_Frame(0xB0);
    if (Value_Origin != 1) {
        Start_Codes_Wanted[0x20] = 1;
        Add_Expected_Frame(0x20);
    }
}

// Run before each element: a wanted element is parsed; the others are passed over by the start-code search.
bool File_Mpeg4v::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    // No prefix at the cursor means that sync is lost before any element was passed over. The
    // result is still true; the cleared In_Sync flag carries the news.
    if (!Mpeg4v_Is_Prefix(Buffer_Data + Buffer_Cursor)) {
        In_Sync = false;
        return true;
    }
    while (Buffer_Length - Buffer_Cursor >= 4) {
        if (!Mpeg4v_Is_Prefix(Buffer_Data + Buffer_Cursor)) {
            Mark_Data_Untrusted("MPEG-4 Visual, Synchronization lost");
            return Find_Sync();
        }
        // The search for a first VOP stays within the detection limit (a file that is not MPEG-4 Visual).
        if (!Is_Accepted() && !Is_Sub_Parser && Buffer_Cursor + Bytes_Consumed_Total >= Detection_Limit) {
            Reject_Parser("MPEG-4 Visual");
            return false;
        }
        // The fourth byte is the start code itself and indexes the table directly. The cursor
        // stays on the prefix for Read_Element_Header.
        if (Start_Codes_Wanted[Buffer_Data[Buffer_Cursor + 3]]) return true;
        // The demux output is cut at the frame starts that the search passes over.
        if (Frame_Check_Active && Buffer_Cursor + Bytes_Consumed_Total >= Frame_Check_From && !Is_Frame_Complete()) {
            // The scan position is made relative to the cursor: with the cursor at 100, a position
            // of 350 becomes 250.
            Frame_Check_Offset -= static_cast<std::int64_t>(Buffer_Cursor);
            return false;
        }
        // Stepping over the whole start code keeps Find_Sync from finding the same one again.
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

// The element runs to the next start code. The search goes on where it stopped when more data arrives.
bool File_Mpeg4v::Find_Element_End(std::uint64_t& size) {
    const std::uint64_t element = Source_Offset + Buffer_Cursor;
    std::uint64_t from = Buffer_Cursor + 4;
    // The saved position is used only for the same element and only inside the held data. The
    // second test also keeps the subtraction after it from going below zero.
    if (End_Search_Element == element && End_Search_Position > element + 4 &&
        End_Search_Position - Source_Offset < Buffer_Length)
        from = End_Search_Position - Source_Offset;
    const std::uint64_t next = Mpeg4v_Next_Prefix(Buffer_Data, from, Buffer_Length);
    if (next != No_Value) {
        End_Search_Element = No_Value;
        size = next - Buffer_Cursor;
        return true;
    }
    const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // With whole blocks, or at the end of the input, no later start code can close the element, so
    // it takes the rest of the buffer.
    if (Blocks_Are_Whole || input_ended) {
        End_Search_Element = No_Value;
        size = Buffer_Length - Buffer_Cursor;
        return true;
    }
    // The last 3 bytes may begin a start code that the next data completes.
    End_Search_Element = element;
    // With Source_Offset 1000, the cursor at 0 and 500 bytes held, the search resumes at 1497. The
    // maximum keeps it from falling back into the start code when the element is still very short.
    End_Search_Position = Source_Offset + std::max(from, Buffer_Length - std::min<std::uint64_t>(Buffer_Length, 3));
    return false;
}

void File_Mpeg4v::Read_Element_Header() {
    std::uint8_t code = 0;
    // While tracing, the prefix and the code are read as named fields so that they show up in the
    // trace. Otherwise the code byte is taken straight from the buffer, and the read offset is
    // moved by hand to match.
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
    // The header is complete only once the element's end is known, so even a fully read start code
    // waits for more data here.
    if (!Find_Element_End(size)) {
        Mark_Element_Waiting();
        return;
    }
    if (Trace_Level != 0) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        // Spells the code as two hexadecimal digits: 0xB6 gives "B6".
        const char name[3] = {Digits[code >> 4], Digits[code & 0x0F], 0};
        Set_Header_Code_Named(code, name);
    } else {
        Set_Header_Code(code);
    }
    Set_Header_Size(size);
}

void File_Mpeg4v::Read_Element_Payload() {
    // The element's end was found (or it ends with the buffer): what it holds is all there is.
    Element_Stack[Element_Depth].Extent_Complete = true;
    const auto code = static_cast<std::uint8_t>(Current_Element_Code);
    // The order of the tests matters. The reserved test takes 0x30 to 0x3F and 0x50 to 0xAF first,
    // so the 0x4F test after it sees just 0x40 to 0x4F, and the switch is left with 0xB0 to 0xB6
    // and 0xC6 to 0xFF.
    if (code <= 0x1F) {
        Parse_Video_Object_Start();
    } else if (code <= 0x2F) {
        Parse_Video_Object_Layer();
    } else if (code <= 0x3F || (code >= 0x50 && code <= 0xAF) || code == 0xC4 || code == 0xC5) {
        Label_Element("reserved");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    } else if (code <= 0x4F) {
        Label_Element("fgs_bp_start");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    } else if (code >= 0xB7 && code <= 0xC3) {
        Label_Element(Mpeg4v_Named_Codes[code - 0xB7]);
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
    } else {
        switch (code) {
        case 0xB0:
            Parse_Visual_Object_Sequence_Start();
            break;
        case 0xB1:
            Parse_Visual_Object_Sequence_End();
            break;
        case 0xB2:
            Parse_User_Data();
            break;
        case 0xB3:
            Parse_Group_Of_Vop();
            break;
        case 0xB4:
            Label_Element("video_session_error");
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
            break;
        case 0xB5:
            Parse_Visual_Object();
            break;
        case 0xB6:
            Parse_Vop();
            break;
        default:
            // 0xC6 to 0xFF. Far from the start with no VOP yet, this is not MPEG-4 Visual.
            if (Frame_Count == 0 && Buffer_Cursor + Bytes_Consumed_Total > Detection_Limit) Error_Budget = 0;
            Mark_Data_Untrusted("Unattended element!");
            break;
        }
    }
}

void File_Mpeg4v::Parse_Video_Object_Start() {
    Label_Element("video_object_start");
    // This element is a bare start code, so any byte behind it marks the data as untrusted and the
    // layer code 0x20 is not switched on.
    if (Element_Read_Offset < Element_Data_Size) {
        Mark_Data_Untrusted("size is wrong");
        return;
    }
    if (!Is_Element_Usable()) return;
    if (!Check_Frame_Order()) return;
    Expect_Codes({0x20});
    Start_Codes_Wanted[0x20] = 1;
}

void File_Mpeg4v::Parse_Visual_Object_Sequence_Start() {
    Label_Element("visual_object_sequence_start");
    std::uint8_t profile = 0;
    Read_UInt8(profile, "profile_and_level_indication");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Mpeg4v_Profile_Level_Name(profile));
    if (!Is_Element_Usable()) return;
    // The value is stored only after it proved non-zero and was the only byte of the element. A
    // bad sequence start thus leaves the earlier profile, and what Is_Studio_Profile answers,
    // unchanged.
    if (profile == 0) {
        Mark_Data_Untrusted("profile_and_level_indication is wrong");
        return;
    }
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    Profile_And_Level_Indication = profile;
    Expect_Codes({0xB1, 0xB2, 0xB5});
    // Being expected and being wanted are separate: the search in Check_Sync looks only at this
    // table, so a code that was merely expected would still be passed over.
    Start_Codes_Wanted[0xB1] = Start_Codes_Wanted[0xB2] = Start_Codes_Wanted[0xB5] = 1;
}

void File_Mpeg4v::Parse_Visual_Object_Sequence_End() {
    Label_Element("visual_object_sequence_end");
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    // After the end of a sequence only a new sequence start is expected. The table of wanted codes
    // stays as it is.
    Expect_Codes({0xB0});
}

// ---------------------------------------------------------------------------------------------------------------
// Discontinuities

void File_Mpeg4v::Handle_Discontinuity() {
    Last_Time_Code = -1;
    Vop_Time_Base_Known = false;
    Vop_Times_Reach_End = false;
    Previous_Vop_Time = No_Value;
    Reset_Decoding_Times();
}

// The VOP start codes held after the current element.
std::uint64_t File_Mpeg4v::Count_Held_Vop_Starts() const {
    std::uint64_t count = 0;
    for (std::uint64_t at = Buffer_Cursor + Element_Data_Size; at < Buffer_Length;) {
        const std::uint64_t next = Mpeg4v_Next_Prefix(Buffer_Data, at, Buffer_Length);
        // A prefix whose code byte has not arrived yet is not counted, as it cannot be told from
        // another element.
        if (next == No_Value || Buffer_Length - next < 4) break;
        if (Buffer_Data[next + 3] == 0xB6) ++count;
        at = next + 4;
    }
    return count;
}

void File_Mpeg4v::Reset_Decoding_Times() {
    Stamp_Dts = Next_Stamp_Dts = Left_Pts = Left_Dts = No_Value;
    Vops_Since_Stamp = Next_Stamp_From = Held_End = 0;
}

// Returns to the state at the start of a stream, where the time base is known to be 0 and VOPs can
// be timed before any group of VOPs.
void File_Mpeg4v::Reset_Vop_Times() {
    Vop_Time_Base = Vop_Reference_Time_Base = 0;
    Vop_Time_Base_Known = Vop_Times_Reach_End = true;
    Previous_Vop_Time = First_Vop_Time = Last_Vop_Time = No_Value;
    Vop_Time_Step = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Frame framing of the demux output

bool File_Mpeg4v::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    if (!Mpeg4v_Is_Prefix(b)) return true;
    const std::uint8_t code = b[3];
    // A frame begins at a group of VOPs or a VOP, or at a sequence start outside a frame.
    if (!(code == 0xB3 || code == 0xB6 || (code == 0xB0 && Demux_In_Frame))) return true;

    // Frame_Check_Offset keeps the scan position between calls (the framework moves it with the buffer).
    std::uint64_t position = Buffer_Cursor;
    // A position past the cursor means that a scan of this frame is under way, and Demux_In_Frame
    // still tells whether its VOP was seen. Otherwise a new scan starts at the cursor, before any
    // VOP.
    if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor)) {
        position = static_cast<std::uint64_t>(Frame_Check_Offset);
    } else {
        Demux_In_Frame = false;
    }
    std::uint64_t frame_end = Buffer_Length;
    bool found = false;
    for (;;) {
        const std::uint64_t next = Mpeg4v_Next_Prefix(Buffer_Data, position, Buffer_Length);
        if (next == No_Value || Buffer_Length - next < 4) {
            // A prefix without its code byte is looked at again next time. Without a prefix, the
            // last 3 bytes are kept for the next scan, as they may begin one.
            if (next != No_Value)
                position = next;
            else if (Buffer_Length >= 3 && Buffer_Length - 3 > position)
                position = Buffer_Length - 3;
            break;
        }
        const std::uint8_t next_code = Buffer_Data[next + 3];
        // The first VOP belongs to the frame, and the next sequence start, group or VOP ends it.
        // With a group at 0 and VOPs at 20 and 500, the VOP at 20 sets the flag and the frame ends
        // at 500.
        if (!Demux_In_Frame) {
            if (next_code == 0xB6) Demux_In_Frame = true;
        } else if (next_code == 0xB0 || next_code == 0xB3 || next_code == 0xB6) {
            frame_end = next;
            found = true;
            break;
        }
        position = next + 4;
    }
    if (!found) {
        // At the end of the input nothing more can close the last frame, so it runs to the end of
        // the buffer.
        const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
        if (!input_ended) {
            // The position must lie past the cursor, or the next call would take it for a new scan
            // and forget that a VOP was seen.
            Frame_Check_Offset = static_cast<std::int64_t>(std::max(position, Buffer_Cursor + 1));
            return false;
        }
        frame_end = Buffer_Length;
    }
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);

    if (!Is_Accepted()) {
        if (Per_File_Config && Per_File_Config->Demux_Event_Sent) {
            Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Cursor + 1);
            return false;
        }
        // A trial parse of what is held decides whether this is MPEG-4 Visual at all.
        Analysis_Config config;
        // The trial is a separate parser with its own configuration, so its counts and tables
        // never touch this one. It is given everything held from the cursor on, not just the first
        // frame.
        File_Mpeg4v trial;
        trial.Attach_Analysis(&config, nullptr);
        // As a sub-parser the trial is not rejected by the detection limit in Check_Sync, and at a
        // low parse speed its frame limit is 1 VOP instead of 2.
        trial.Is_Sub_Parser = true;
        trial.Open_Input(No_Value);
        trial.Feed_Buffer(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor);
        if (!trial.Is_Accepted()) {
            Frame_Check_Offset = static_cast<std::int64_t>(Buffer_Cursor + 1);
            return false;
        }
    }
    // Set again for the frame now handed over, because the scan may have reached the end of the
    // input without meeting a VOP.
    Demux_In_Frame = true;
    Flush_Demux_Data(code == 0xB0);
    return true;
}

} // namespace orbicle
