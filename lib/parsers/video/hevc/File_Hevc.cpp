// HEVC framing and parse flow: start codes of ITU-T H.265 Annex B and length-prefixed units, synchronisation, the
// NAL unit header (7.3.1.2), emulation prevention, the dispatch by nal_unit_type, the error accounting and the
// decisions to accept, fill and finish.
#include "parsers/video/hevc/File_Hevc.h"

#include "Byte_Scan.h"
#include "config/Analysis_Config.h"
#include "parsers/video/Nal_Framing.h"

#include <algorithm>

namespace orbicle {

namespace {

// The slice segment header is all that is read of a slice: emulation prevention is removed from its first bytes.
constexpr std::uint64_t Hevc_Slice_Header_Window = 4096;

// Has eight entries so that any 3-bit pic_type is a valid index; values above 2 give an empty
// text.
constexpr const char* Hevc_Pic_Types[8] = {"I", "I, P", "I, P, B", "", "", "", "", ""};

// Returns null for a type without a name, and the caller then shows the number in hexadecimal. It
// serves the units wrapped in type 63; Dispatch_Nal_Unit sets its own labels.
const char* Hevc_Nal_Type_Name(std::uint8_t type) {
    if (type <= 9 || (type >= 16 && type <= 21)) return "slice_segment_layer";
    switch (type) {
    case 32:
        return "video_parameter_set";
    case 33:
        return "seq_parameter_set";
    case 34:
        return "pic_parameter_set";
    case 35:
        return "access_unit_delimiter";
    case 36:
        return "end_of_seq";
    case 37:
        return "end_of_bitstream";
    case 38:
        return "filler_data";
    case 39:
    case 40:
        return "sei";
    default:
        return nullptr;
    }
}

// Null means no name here, in which case the trace shows the payload type as a number.
const char* Hevc_Sei_Payload_Name(std::uint8_t type) {
    switch (type) {
    case 0:
        return "buffering_period";
    case 1:
        return "pic_timing";
    case 4:
        return "user_data_registered_itu_t_t35";
    case 5:
        return "user_data_unregistered";
    case 6:
        return "recovery_point";
    case 129:
        return "active_parameter_sets";
    case 132:
        return "decoded_picture_hash";
    case 136:
        return "time_code";
    case 137:
        return "mastering_display_colour_volume";
    case 144:
        return "light_level";
    case 147:
        return "transfer_characteristics";
    case 148:
        return "viewing_environment";
    case 176:
        return "three_dimensional_reference_displays_info";
    default:
        return nullptr;
    }
}

vosk::WideString Hevc_Hex2(std::uint8_t value) {
    vosk::WideString text;
    text.Format_Hex2(value);
    return text;
}

} // namespace

File_Hevc::File_Hevc() {
    Parser_Label = "HEVC";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0x83;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Needs_Time_Stamps = true;
    Value_Origin = 1; // an elementary stream: a raw file is its stream alone
}

File_Hevc::~File_Hevc() = default;

// Decides both how many pictures are read before the fill and whether the parser asks to finish
// after it; at 1.0 or more Count_Picture makes no such request.
float File_Hevc::Parse_Speed_Value() const {
    return Nal_Parse_Speed(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_Hevc::Test_File_Header() {
    return Is_Not_Other_Container();
}

bool File_Hevc::Find_Sync() {
    return Find_Nal_Sync(*this);
}

// Has two modes. Once Count_Picture has set Counting_Tail, the rest is only scanned for picture
// starts; before that, the cursor is checked for a unit, which takes at least six bytes in the
// buffer.
bool File_Hevc::Check_Sync() {
    // The tail: a picture begins at a slice segment of the base layer (nuh_layer_id 0) with
    // first_slice_segment_in_pic_flag (ITU-T H.265 7.3.1.2, 7.3.6.1), of the types the head reads.
    if (Counting_Tail)
        return Scan_Nal_Tail(*this, 3, [this](const std::uint8_t* unit, std::uint64_t held) {
            // The layer id lies across two bytes: the low bit of the first and the high five bits
            // of the second. Example: 26 01 AF has layer 0, the first-slice bit set and type (0x26
            // >> 1) & 0x3F = 19, so it counts as a picture. Later slices of the same picture have
            // that bit clear and are not counted twice.
            if (held < 3 || (unit[0] & 1) != 0 || (unit[1] >> 3) != 0 || (unit[2] & 0x80) == 0) return;
            const std::uint8_t type = (unit[0] >> 1) & 0x3F;
            if (type <= 9 || (type >= 16 && type <= 21)) ++Tail_Pictures;
        });
    // The callback below indexes this table, which may still be empty if Begin_Synced_Parsing has
    // not run.
    if (Nal_Type_Flags.size() < 256) Nal_Type_Flags.resize(256);
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 6) return false;
    return Check_Nal_Sync(*this, "HEVC, Synchronization lost",
                          [this](std::uint8_t header) { return Nal_Type_Flags[(header >> 1) & 0x3F].Parse_Payload; });
}

void File_Hevc::Begin_Synced_Parsing() {
    // A value set beforehand is kept. Otherwise 16 pictures are read at a speed of 0.3 or more;
    // below that, 1 in a sub parser and 2 in a parser of its own.
    if (Frames_To_Parse == 0) Frames_To_Parse = Parse_Speed_Value() >= 0.3F ? 16 : Is_Sub_Parser ? 1 : 2;
    if (!Is_Sub_Parser) Timing_Current.DTS = 0;
    Idr_Count = 0;
    Chroma_Loc_Top = Chroma_Loc_Bottom = -1;
    Preferred_Transfer_Characteristics = 2;

    // Read_Nal_Unit skips types whose flag is clear. At first VPS (32), access unit delimiter (35)
    // and prefix SEI (39) are open; the others wait for the parameter sets they depend on, so that
    // no slice is read before a PPS is known.
    Nal_Type_Flags.assign(256, Nal_Type_Flag());
    for (const std::uint8_t type : {32, 35, 39})
        Nal_Type_Flags[type].Parse_Payload = true;
    // Types 48 and up are open from the start, so that the Dolby Vision units 62 and 63 are read
    // and the other unspecified types are reported by Dispatch_Nal_Unit.
    for (std::size_t type = 48; type < 256; ++type)
        Nal_Type_Flags[type].Parse_Payload = true;
    // Parameter sets already stored (a configuration record read first) keep what they opened.
    if (!Video_Parameter_Sets.empty())
        for (const std::uint8_t type : {33, 36, 37, 38})
            Nal_Type_Flags[type].Parse_Payload = true;
    if (!Seq_Parameter_Sets.empty()) Nal_Type_Flags[34].Parse_Payload = true;
    // Slices come last in the chain VPS, SPS, PPS, slice. Types 10 to 15 lie inside the loop's
    // range but are no slices read here, and stay closed.
    if (!Pic_Parameter_Sets.empty())
        for (std::uint8_t type = 0; type <= 21; ++type)
            if (type <= 9 || type >= 16) Nal_Type_Flags[type].Parse_Payload = true;
    Transcode_To_Annex_B = Per_File_Config && Per_File_Config->Get_File_Demux_Hevc_Transcode();
}

// Drops whatever ties the next data to the data before the jump: saved offsets, picture order,
// time stamps and pending captions. Frame_Count and Idr_Count are not touched.
void File_Hevc::Handle_Discontinuity() {
    Last_Pic_Struct = 255;
    // This offset and the saved end search belong to the old position; kept, they could cut an
    // element after the jump in the wrong place.
    Sized_Block_End = 0;
    Element_End_Search = No_Value;
    Picture_Count = 0;
    Clear_Temporal_References();
    Pending_Caption_Block.reset();
    Temporal_Min_Index = Temporal_Max_Index = Temporal_Offset = Temporal_Current_Index = 0;
    Temporal_Min_Poc = 0;
    Prev_Poc_Msb = 0;
    Same_Dts_Count = 0;
    Prev_Poc_Lsb = -1;
    Prev_Pts = Prev_Dts = Caption_Time = -1;
    if (Caption_Parser) Caption_Parser->Resync_After_Jump();
    // The parameter sets are kept: the next picture is counted as soon as its PPS is known.
    for (const auto& sps : Seq_Parameter_Sets)
        if (sps) Grow_Temporal_Span(*sps);
}

// Counts one picture and takes the decisions that hang on the count: accept or reject at the
// first, fill at Frames_To_Parse, then finish, count the tail or simply go on.
void File_Hevc::Count_Picture() {
    const bool first = Frame_Count == 0;
    ++Frame_Count;
    if (Idr_Count != 0 && Frame_Number != No_Value) ++Frame_Number;
    ++Frames_In_Block;
    if (first && !Is_Accepted()) {
        // Rejects when at least half of the checks failed: 2 errors in 4 checks give 4 >= 4 and
        // reject, 1 in 3 gives 2 < 3 and accepts. With no check made, the first picture is enough
        // to accept.
        if (Checked_Count != 0 && 2 * Error_Count >= Checked_Count) {
            Reject_Parser("HEVC");
            return;
        }
        Accept_Parser("HEVC");
    }
    if (!Is_Accepted() || Is_Filled()) return;
    // Without captions there is no need to wait for the full number: from the eighth IDR on, the
    // target becomes the present count and the fill follows at once.
    if (!Captions_Present && Idr_Count > 7) Frames_To_Parse = Frame_Count;
    if (Frame_Count < Frames_To_Parse) return;
    Run_Fill("HEVC");
    if (!Is_Sub_Parser && Parse_Speed_Value() < 1.0F) {
        // The tail is counted by start codes, so length-prefixed streams are left out, and there
        // must be data after the current element. Check_Sync then takes the other path, and no
        // finish is requested here.
        if (Counts_Nal_Tail(*this) && !Length_Prefixed_Nal &&
            Source_Offset + Buffer_Cursor + Element_Data_Size < Source_Size) {
            Counting_Tail = true;
            return;
        }
        Request_Finish("HEVC");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Element headers

void File_Hevc::Read_Element_Header() {
    if (Open_Nal_Config_Record_Element(*this, Config_Record_Next, Config_Record_Code)) return;

    const std::uint64_t available = Buffer_Length - Buffer_Cursor;
    const bool input_ends = Nal_Input_Ends(*this);
    // A non-zero Sized_Block_End means that the last length-prefixed unit was cut at a start code.
    // Its rest has no size field and is read by start codes in the other branch.
    if (Length_Prefixed_Nal && Sized_Block_End == 0) {
        // A size field has 1 to 4 bytes. With any other width no unit can be found, so all the
        // available data becomes one faulty element.
        if (Length_Size_Minus_One > 3) {
            Set_Header_Size(available);
            Mark_Data_Untrusted("No size of NALU defined");
            return;
        }
        const std::uint8_t width = static_cast<std::uint8_t>(Length_Size_Minus_One + 1);
        // Waits for the size field and the two bytes of the NAL unit header, unless no more input
        // will come.
        if (available < width + 2u && !input_ends) {
            Mark_Element_Waiting();
            return;
        }
        const std::uint32_t size = Read_Nal_Size_Field(*this, width);
        if (!Is_Element_Usable()) return;
        // A unit under 2 bytes cannot hold its header. The first test also keeps available - width
        // from wrapping in the last one. A unit that is merely longer than the buffer waits; at
        // the end of the input it is an error.
        if (available < width + 2u || size < 2 || size > available - width) {
            if (size > available - width && !input_ends) {
                Mark_Element_Waiting();
                return;
            }
            Report_Out_Of_Data("HEVC");
            if (Is_Element_Usable()) Mark_Data_Untrusted("Size is wrong");
            return;
        }
        // A start code inside the announced unit (a badly muxed file): the unit is cut there and its rest read
        // as a unit of its own.
        std::uint64_t unit_size = size;
        const std::uint8_t* begin = Buffer_Data + Buffer_Cursor + width;
        const std::uint8_t* end = begin + size;
        const std::uint8_t* found = vosk::Find_Start_Code_Prefix(begin, end);
        if (found != end && found + 3 <= end) {
            // A zero before the three-byte prefix belongs to the start code, not to the unit.
            // Example: width 4, size 100, zero at 40 and prefix at 41: the unit has 40 bytes, the
            // element 44, and the block ends 104 bytes after the cursor.
            if (found > begin && found[-1] == 0) --found;
            unit_size = static_cast<std::uint64_t>(found - begin);
            Sized_Block_End = Source_Offset + Buffer_Cursor + width + size;
        }
        Set_Header_Size(width + unit_size);
        if (unit_size < 2) {
            // Nothing before the start code: the next element begins with it.
            Set_Header_Code_Named(0xFF, "(Empty)");
            return;
        }
    } else {
        std::uint64_t end = 0;
        if (!Open_Nal_Start_Code_Element(*this, "HEVC, Synchronization lost", Element_End_Search, true, end)) return;
        // The next unit after the block begins with a size field, which the start code search does
        // not recognise, so the found end may lie too far on. It is drawn back to the end of the
        // block, and clearing the mark returns to length-prefixed reading. The inner test keeps
        // the end from falling before the cursor.
        if (Sized_Block_End != 0 && Source_Offset + end >= Sized_Block_End) {
            if (Sized_Block_End >= Source_Offset + Buffer_Cursor) end = Sized_Block_End - Source_Offset;
            Sized_Block_End = 0;
        }
        Set_Header_Size(end - Buffer_Cursor);
    }
    Read_Nal_Header();
}

// Reads 16 bits: 40 01 gives type 32, layer 0 and nuh_temporal_id_plus1 1. Layer and temporal id
// stay in members for the payload methods, while the type becomes the element code.
void File_Hevc::Read_Nal_Header() {
    std::uint8_t type = 0;
    Begin_BitReading();
    Skip_MarkBit_0();
    Read_Bits_UInt8(6, type, "nal_unit_type");
    Read_Bits_UInt8(6, Nuh_Layer_Id, "nuh_layer_id");
    Read_Bits_UInt8(3, Nuh_Temporal_Id_Plus1, "nuh_temporal_id_plus1");
    End_BitReading();
    if (Is_Element_Usable()) Set_Nal_Element_Code(*this, type);
}

// ---------------------------------------------------------------------------------------------------------------
// NAL unit payloads

void File_Hevc::Read_Element_Payload() {
    if (Current_Element_Code == Config_Record_Code) {
        Parse_Configuration_Record();
        return;
    }
    // Types have 6 bits, so a higher code is no NAL unit; the "(Empty)" element with 0xFF ends
    // here. The cast further down therefore loses nothing.
    if (Current_Element_Code > 63) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    // The unit's extent is known (start codes, size fields): a fault inside it does not lose the synchronisation.
    const bool in_sync = In_Sync;
    Read_Nal_Unit(static_cast<std::uint8_t>(Current_Element_Code));
    In_Sync = in_sync;
}

// The unit from the element's read position to its end, read as a unit of the type.
void File_Hevc::Read_Nal_Unit(std::uint8_t type) {
    if (Nal_Type_Flags.size() < 256) Nal_Type_Flags.resize(256);

    // The size is shortened for the time of the call, so that trailing zeros do not count as
    // payload. Both ways out must restore it, because the element still covers those zeros.
    const std::uint64_t saved_size = Element_Data_Size;
    const std::uint64_t size = Nal_Size_Without_Trailing_Zeros(*this);
    Element_Data_Size = size;
    const std::uint64_t begin = Buffer_Cursor + Element_Read_Offset;
    // Starts two bytes early to take in the NAL unit header, or is null if there are not two bytes
    // before the payload. It points into the buffer and is therefore cleared on both ways out.
    Unit_Raw_Data = begin >= 2 ? Buffer_Data + begin - 2 : nullptr;
    Unit_Raw_Size = Unit_Raw_Data ? size - Element_Read_Offset + 2 : 0;

    if (!Nal_Type_Flags[type].Parse_Payload) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Unit_Raw_Data = nullptr;
        Unit_Raw_Size = 0;
        Element_Data_Size = saved_size;
        return;
    }

    // Gives 0 instead of wrapping when nothing is left after the read position.
    std::uint64_t window = size > Element_Read_Offset ? size - Element_Read_Offset : 0;
    const bool slice = type <= 9 || (type >= 16 && type <= 21);
    // A slice of 50000 bytes is thus read as 4096, while parameter sets and SEI are always handed
    // over whole.
    if (slice && window > Hevc_Slice_Header_Window) window = Hevc_Slice_Header_Window;
    Read_Nal_Payload(*this, window, Escape_Positions, Unescaped, [this, type](bool) { Dispatch_Nal_Unit(type); });
    Unit_Raw_Data = nullptr;
    Unit_Raw_Size = 0;
    Element_Data_Size = saved_size;
}

// Expects the payload with the header already read. Types 36 and 37 have no payload to read. Types
// without a case are skipped, and of these only 48 to 61 are reported as a fault.
void File_Hevc::Dispatch_Nal_Unit(std::uint8_t type) {
    if (type <= 9 || (type >= 16 && type <= 21)) {
        Label_Element("slice_segment_layer");
        Parse_Slice_Segment_Layer(type);
        return;
    }
    switch (type) {
    case 32:
        Label_Element("video_parameter_set");
        Parse_Video_Parameter_Set();
        break;
    case 33:
        Label_Element("seq_parameter_set");
        Parse_Seq_Parameter_Set();
        break;
    case 34:
        Label_Element("pic_parameter_set");
        Parse_Pic_Parameter_Set();
        break;
    case 35:
        Label_Element("access_unit_delimiter");
        Read_Access_Unit_Delimiter();
        break;
    case 36:
        Label_Element("end_of_seq");
        break;
    case 37:
        Label_Element("end_of_bitstream");
        break;
    case 38:
        Label_Element("filler_data");
        Skip_Bytes(Getter_Bytes_Left(), "ff_bytes");
        break;
    case 39:
    case 40:
        Label_Element("sei");
        Parse_Sei();
        break;
    case 62: {
        std::uint8_t prefix = 0;
        // Only peeks, so that the other branch can still skip the whole unit. In an empty unit the
        // prefix stays 0 and takes that branch too.
        if (Getter_Bytes_Left() != 0) Peek_UInt8(prefix);
        if (prefix == 25) {
            Label_Element("Dolby Vision Reference Processing Unit (RPU)");
            Skip_UInt8("nal_prefix");
            Begin_BitReading();
            Parse_DolbyVision_Rpu(DolbyVision_Metadata, 0);
            End_BitReading();
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
            Mark_Data_Untrusted("Unspecified");
        }
        break;
    }
    case 63:
        Label_Element("Dolby Vision Enhancement Layer (EL)");
        Trace_DolbyVision_Enhancement_Layer();
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        if (type > 47) Mark_Data_Untrusted("Unspecified");
        break;
    }
}

void File_Hevc::Read_Access_Unit_Delimiter() {
    std::uint8_t pic_type = 0;
    Begin_BitReading();
    Read_Bits_UInt8(3, pic_type, "pic_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Hevc_Pic_Types[pic_type & 7]);
    Skip_MarkBit_1();
    End_BitReading();
    // The payload is a single byte: 0x50 gives pic_type 2 and the marker bit. Anything after it
    // means that the unit's size is wrong.
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    // Count_Picture weighs this error count against the number of checks when it decides on the
    // first picture.
    if (!Is_Element_Usable()) ++Error_Count;
    Count_Check();
}

// A unit of the enhancement layer wrapped in NAL type 63: only traced.
void File_Hevc::Trace_DolbyVision_Enhancement_Layer() {
    // Counted before the length test, so units too short to trace are included.
    ++DolbyVision_Metadata.el_nal_count;
    if (Getter_Bytes_Left() < 2) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Push_Element_Named("NAL unit");
    std::uint8_t type = 0;
    Push_Element_Named("Header");
    Begin_BitReading();
    Skip_MarkBit_0();
    // Kept in a local, and the two ids are skipped: Nuh_Layer_Id and Nuh_Temporal_Id_Plus1 go on
    // describing the outer unit.
    Read_Bits_UInt8(6, type, "nal_unit_type");
    Skip_Bits_UInt8(6, "nuh_layer_id");
    Skip_Bits_UInt8(3, "nuh_temporal_id_plus1");
    End_BitReading();
    Pop_Element();
    if (const char* name = Hevc_Nal_Type_Name(type))
        Label_Element(name);
    else
        Label_Element_Wide(Hevc_Hex2(type));
    if (type == 35 && Getter_Bytes_Left() != 0) {
        std::uint8_t pic_type = 0;
        Begin_BitReading();
        Read_Bits_UInt8(3, pic_type, "pic_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Hevc_Pic_Types[pic_type & 7]);
        Skip_MarkBit_1_WarnOnly();
        // Only the first type byte and the first size byte are read, enough to name the message;
        // its content is skipped with the rest below.
        End_BitReading();
    } else if ((type == 39 || type == 40) && Getter_Bytes_Left() >= 2) {
        Push_Element_Named("sei message header");
        std::uint8_t payload_type = 0;
        Read_UInt8(payload_type, "payload_type_byte");
        Skip_UInt8("payload_size_byte");
        Pop_Element();
        if (Trace_Active) {
            if (const char* name = Hevc_Sei_Payload_Name(payload_type))
                Trace_ElementInfo_Add_Text(name);
            else
                Trace_ElementInfo_Add_WideString(Hevc_Hex2(payload_type));
        }
    }
    Skip_Bytes(Getter_Bytes_Left(), "Data");
    Pop_Element();
}

} // namespace orbicle
