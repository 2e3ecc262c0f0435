// AVC framing and parse flow: start codes of ITU-T H.264 Annex B and the length-prefixed units of ISO/IEC 14496-15,
// synchronisation, the NAL unit header (7.3.1), emulation prevention, the dispatch by nal_unit_type, the NAL types
// that are read or duplicated, and the decisions to accept, fill and finish.
#include "parsers/video/avc/File_Avc.h"

#include "parsers/video/Nal_Framing.h"

#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// The slice header is all that is read of a slice: emulation prevention is removed from its first bytes only.
constexpr std::uint64_t Avc_Slice_Header_Window = 4096;

// The bytes of a unit that the count of a raw stream's tail reads: the NAL unit header and the slice header up to
// bottom_field_flag (at most 47 bits, and emulation prevention bytes).
constexpr std::uint64_t Avc_Tail_Look = 16;

// ITU-T H.264 Table 7-3.
constexpr const char* Avc_Primary_Pic_Types[8] = {"I",      "I, P",  "I, P, B",      "SI",
                                                  "SI, SP", "I, SI", "I, SI, P, SP", "I, SI, P, SP, B"};

} // namespace

// The two maxima hold 0xFFFFFFFF until a set supplies them, which is why an unset MaxFrameNum
// gives 0, meaning no order counts. The other picture order types count two per frame, one for
// each field: a MaxFrameNum of 16 gives 32 slots.
std::uint32_t Avc_Seq_Parameter_Set::Temporal_Unit() const {
    if (pic_order_cnt_type == 0) return MaxPicOrderCntLsb;
    if (MaxFrameNum == 0xFFFFFFFF) return 0;
    return 2 * MaxFrameNum;
}

File_Avc::File_Avc() {
    Parser_Label = "AVC";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0x81;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Needs_Time_Stamps = true;
    Uses_Container_Timing = true;
    Stamp_Starts_First_Frame = true;
    Value_Origin = 1; // an elementary stream: a raw file is its stream alone
}

File_Avc::~File_Avc() = default;

float File_Avc::Parse_Speed_Value() const {
    return Nal_Parse_Speed(*this);
}

// ---------------------------------------------------------------------------------------------------------------
// Duplicate output

bool File_Avc::Apply_Duplicate_Option(const vosk::WideString& value) {
    return Duplicate_Output.Apply_Duplicate_Option(value);
}

// Only sequence parameter sets are marked here. Switch_On_After_Sps and Switch_On_After_Pps pass
// the Duplicate flag on to the types that depend on them, so the copied stream starts with a set a
// decoder can use. The resize covers a call made before Begin_Synced_Parsing has built the table.
void File_Avc::Apply_File_Options() {
    if (!Apply_Configured_Duplicate_Options()) return;
    if (Nal_Type_Flags.size() < 256) Nal_Type_Flags.resize(256);
    Nal_Type_Flags[7].Duplicate = true;
}

std::uint64_t File_Avc::Get_Duplicate_Output_By_Index(std::uint64_t index) {
    return index == 0 ? Duplicate_Output.Writer.Take_Output() : 0;
}

// The parser has a single duplicate output, so the name does not matter here, while by index only
// 0 yields anything.
std::uint64_t File_Avc::Get_Duplicate_Output_By_Name(const vosk::WideString&) {
    return Duplicate_Output.Writer.Take_Output();
}

// Profile and level come from the set with identifier 0 alone, a subset set standing in when no
// ordinary one has that identifier. Without either, the two fields keep the defaults of the timing
// struct.
Avc_Duplicate_Timing File_Avc::Duplicate_Timing() const {
    Avc_Duplicate_Timing timing;
    timing.Pts = Timing_Current.PTS;
    timing.Dts = Timing_Current.DTS;
    if (const Avc_Seq_Parameter_Set* sps = Find_Sps(0)) {
        timing.Profile_Idc = sps->profile_idc;
        timing.Level_Idc = sps->level_idc;
    }
    return timing;
}

void File_Avc::Duplicate_Element(std::uint8_t type, std::uint64_t frame_id) {
    // Nal_Start and Nal_End are both 0 while a unit is read from its unescaped copy, so the range
    // test also refuses a call made during that time. The bytes handed over start at the NAL unit
    // header, without start code or size field.
    if (!Duplicate_Output.Is_Active() || Nal_End <= Nal_Start || Nal_End > Buffer_Length) return;
    Duplicate_Output.Duplicate_Nal_Unit(type, frame_id, Buffer_Data + Nal_Start, Nal_End - Nal_Start,
                                        Duplicate_Timing());
    if (Duplicate_Output.Open_Failure) {
        // Cleared before reporting, so that one failure to open is reported once and not again for
        // each later unit.
        Duplicate_Output.Open_Failure = false;
        Report_Unopenable_Output(Duplicate_Output.Writer);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_Avc::Test_File_Header() {
    return Is_Not_Other_Container();
}

bool File_Avc::Find_Sync() {
    if (Find_Nal_Sync(*this)) return true;
    // Without a start code up to the end of the input, the stream was read to its end.
    if (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size) Last_Unit_End = Source_Size;
    return false;
}

bool File_Avc::Check_Sync() {
    // Once the head has been filled, units no longer become elements: the scan hands the first
    // bytes of each to Count_Tail_Unit. Before that, the predicate below tells the framing whether
    // a unit type is wanted, either for reading or for copying.
    if (Counting_Tail)
        return Scan_Nal_Tail(*this, Avc_Tail_Look,
                             [this](const std::uint8_t* unit, std::uint64_t held) { Count_Tail_Unit(unit, held); });
    if (Nal_Type_Flags.size() < 256) Nal_Type_Flags.resize(256);
    return Check_Nal_Sync(*this, "AVC, Synchronization lost", [this](std::uint8_t header) {
        const Nal_Type_Flag& flag = Nal_Type_Flags[header & 0x1F];
        return flag.Parse_Payload || flag.Duplicate;
    });
}

void File_Avc::Begin_Synced_Parsing() {
    // A count set beforehand by the creator is kept. Otherwise a parse speed of 0.5 gives 512
    // frames, and one of 0.1 gives 1 inside a container and 2 for a raw stream.
    if (Frames_To_Parse == 0) Frames_To_Parse = Parse_Speed_Value() >= 0.3F ? 512 : Is_Sub_Parser ? 1 : 2;

    Last_PTS = 0;
    if (!Is_Sub_Parser) Timing_Current.DTS = 0;

    Clear_Temporal_References();
    Reset_Picture_Order_State();
    I_Picture_Count = 0;
    Frame_Pictures = Field_Pictures = Top_Fields = Bottom_Fields = 0;
    Slice_Count = Slice_Count_Maximum = 0;
    Frame_Repeat_Factor = 1;
    Pending_Pic_Struct = Picture_Pic_Struct = 255;
    for (std::uint64_t& count : Pic_Struct_Counts)
        count = 0;
    Frame_Duration = 0;
    Pending_Caption.reset();
    Length_Size_Minus_One = 255;

    // Only types that can be read without a stored parameter set start switched on; picture
    // parameter sets and slices follow as their sets arrive. The table must be rebuilt before
    // Apply_File_Options, because the assignment clears every Duplicate flag.
    Nal_Type_Flags.assign(256, Nal_Type_Flag());
    for (const std::uint8_t type : {6, 7, 9, 15})
        Nal_Type_Flags[type].Parse_Payload = true;
    Apply_File_Options();

    // With this option the parser is accepted at once and slices are read from the beginning,
    // without waiting for parameter sets to switch them on.
    if (Per_File_Config && Per_File_Config->Get_File_ParseUndecodableFrames()) {
        Accept_Parser();
        Nal_Type_Flags[1].Parse_Payload = true;
        Nal_Type_Flags[5].Parse_Payload = true;
    }
    Transcode_To_Annex_B = Per_File_Config && Per_File_Config->Get_File_Demux_Avc_Transcode();
}

void File_Avc::Handle_Discontinuity() {
    Clear_Temporal_References();
    Pending_Caption.reset();
    // The time of a unit read before the jump belongs to no access unit after it.
    Access_Unit_Timed = false;
    // Only a clock that already had an origin is rebased. Without one, the captions simply start
    // as they do at the beginning of a stream.
    Caption_Rebase_Due = Caption_Origin_Time != No_Value;
    Min_Order_Count = std::numeric_limits<std::int64_t>::max();
    Expected_Order_Count = std::numeric_limits<std::int64_t>::max();
    Order_Offset = 0;
    Slice_Count = 0;
    if (Caption_Parser) Caption_Parser->Resync_After_Jump();

    // The parameter sets survive the jump, so the slot array is sized from them again. Subset sets
    // are consulted only when no ordinary set is stored, and Temporal_Unit only ever grows here,
    // to the largest need among the sets.
    const auto& store = Sps_Store.empty() ? Subset_Sps_Store : Sps_Store;
    for (const auto& sps : store) {
        if (!sps) continue;
        if (sps->pic_order_cnt_type == 1) {
            Mark_Data_Untrusted("Not supported");
            return;
        }
        const std::uint64_t unit = sps->Temporal_Unit();
        if (unit != 0 && Temporal_Unit < unit) Temporal_Unit = unit;
    }
    // Four numbering periods are kept: a MaxPicOrderCntLsb of 64 asks for 256 slots. The array is
    // never shrunk here, and added slots are null, meaning no picture.
    if (Temporal_References.size() < 4 * Temporal_Unit) Temporal_References.resize(4 * Temporal_Unit);

    Top_Fields = Bottom_Fields = 0;
    Reset_Picture_Order_State();
    Frame_Repeat_Factor = 1;
    Pending_Pic_Struct = Picture_Pic_Struct = 255;
    Gop_Check_Done = false;
    Frame_Duration = 0;
    Last_PTS = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Element headers

void File_Avc::Read_Element_Header() {
    if (Open_Nal_Config_Record_Element(*this, Config_Record_Next, Config_Record_Code)) return;

    const std::uint64_t available = Buffer_Length - Buffer_Cursor;
    const bool input_ends = Nal_Input_Ends(*this);
    if (Length_Prefixed_Nal) {
        // Length_Size_Minus_One is 255 until it is known, and a size field has one to four bytes,
        // so anything above 3 means that the units cannot be delimited.
        if (Length_Size_Minus_One > 3) {
            Mark_Data_Untrusted("No size of NALU defined");
            return;
        }
        const std::uint8_t width = static_cast<std::uint8_t>(Length_Size_Minus_One + 1);
        // The extra byte is the NAL unit header, read further down. Too few bytes is an error only
        // when no more input can come; otherwise the element waits for the next buffer.
        if (available < width + 1u) {
            if (!input_ends) {
                Mark_Element_Waiting();
                return;
            }
            Report_Out_Of_Data("AVC");
            if (Is_Element_Usable()) Mark_Data_Untrusted("Size is wrong");
            return;
        }
        const std::uint32_t size = Read_Nal_Size_Field(*this, width);
        if (size == 0) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        // A unit longer than the bytes held is rejected only at the end of the input. Earlier than
        // that its full size is still declared below, although its bytes are not all in the buffer
        // yet.
        if (size > available - width && input_ends) {
            Report_Out_Of_Data("AVC");
            if (Is_Element_Usable()) Mark_Data_Untrusted("Size is wrong");
            return;
        }
        // The size passed covers the whole element, size field included: a 4-byte field announcing
        // 100 bytes gives 104. The start-code branch likewise passes the distance from the cursor
        // to the end of the unit.
        Set_Header_Size(width + static_cast<std::uint64_t>(size));
    } else {
        std::uint64_t end = 0;
        if (!Open_Nal_Start_Code_Element(*this, "AVC, Synchronization lost", Element_End_Search, false, end)) return;
        Set_Header_Size(end - Buffer_Cursor);
    }

    // The NAL unit header (ITU-T H.264 7.3.1).
    std::uint8_t type = 0;
    Begin_BitReading();
    Skip_MarkBit_0();
    Read_Bits_UInt8(2, Nal_Ref_Idc, "nal_ref_idc");
    Read_Bits_UInt8(5, type, "nal_unit_type");
    End_BitReading();
    if (Is_Element_Usable()) Set_Nal_Element_Code(*this, type);
}

// ---------------------------------------------------------------------------------------------------------------
// NAL unit payloads

void File_Avc::Read_Element_Payload() {
    // This test has to come before the mask below, which would turn the record's special code into
    // an ordinary NAL unit type.
    if (Current_Element_Code == Config_Record_Code) {
        Parse_Configuration_Record();
        return;
    }
    Read_Nal_Unit(static_cast<std::uint8_t>(Current_Element_Code & 0x1F));
}

void File_Avc::Parse_Config_Record() {
    // A container hands the record alone (RIFF "AVC options" in avcC form).
    if (First_Sync_Offset == No_Value) {
        // The state must be set up before the record is read: Begin_Synced_Parsing puts
        // Length_Size_Minus_One back to 255 and rebuilds the type flags, so running it afterwards
        // would lose what the record established. Setting First_Sync_Offset keeps a second record
        // from doing this again.
        Begin_Synced_Parsing();
        First_Sync_Offset = Source_Offset;
    }
    Parse_Configuration_Record();
}

// The unit from the element's read position to its end, read as a unit of the type.
void File_Avc::Read_Nal_Unit(std::uint8_t type) {
    if (Nal_Type_Flags.size() < 256) Nal_Type_Flags.resize(256);

    // The element is shortened to exclude trailing zeros while the unit is read, and gets its full
    // size back at the end so that the parser moves past those zeros too.
    const std::uint64_t saved_size = Element_Data_Size;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    const std::uint64_t size = Nal_Size_Without_Trailing_Zeros(*this);
    Element_Data_Size = size;
    // The header byte has already been consumed, hence one position back: a cursor of 1005 with
    // nothing read gives 1004. The condition keeps the subtraction from wrapping at position 0.
    Nal_Start = Buffer_Cursor + Element_Read_Offset - (Buffer_Cursor + Element_Read_Offset != 0 ? 1 : 0);
    Nal_End = Buffer_Cursor + size;
    Unit_Position = Source_Offset + Buffer_Cursor - std::min(Header_Size, Buffer_Cursor);
    Unit_Raw_Data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Unit_Raw_Size = size > Element_Read_Offset ? size - Element_Read_Offset : 0;
    Unit_Block_Size = Buffer_Length;
    // Uses the untrimmed size, limited to the bytes held, so that a last unit followed by zeros
    // still reaches Source_Size and sets Unit_Ends_Source.
    Last_Unit_End = Source_Offset + Buffer_Cursor + std::min(saved_size, held);
    Unit_Ends_Source = Source_Size != No_Value && Last_Unit_End >= Source_Size;
    Slice_Duplicate_Due = false;

    // An access unit delimiter begins an access unit (ITU-T H.264 7.4.1.2.3); so does, for this parser, the first
    // sequence parameter set: the slices before it are passed over unread and would not end the access unit whose
    // time was taken, a picture that is never placed.
    if (type == 9 || (type == 7 && Sps_Store.empty())) Access_Unit_Timed = false;
    // The decoding time is preferred and the presentation time is the fallback. The listed types
    // can precede the first slice of an access unit; the first of them takes the time and later
    // ones leave it alone.
    const std::uint64_t time = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
    if (!Access_Unit_Timed && time != No_Value &&
        (type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18))) {
        Access_Unit_Time = time;
        Access_Unit_Pts = Timing_Current.PTS;
        Access_Unit_Dts = Timing_Current.DTS;
        Access_Unit_Timed = true;
    }
    if (!Nal_Type_Flags[type].Parse_Payload) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
    } else {
        // These two types carry three more header bytes. They are read first so that the window
        // for removing emulation prevention starts at the payload proper.
        if (type == 14 || type == 20) Read_Nal_Header_Extension();

        const std::uint64_t begin = Buffer_Cursor + Element_Read_Offset;
        std::uint64_t window = Nal_End > begin ? Nal_End - begin : 0;
        const bool slice = type == 1 || type == 5 || type == 20;
        if (slice && window > Avc_Slice_Header_Window) window = Avc_Slice_Header_Window;
        Read_Nal_Payload(*this, window, Escape_Positions, Unescaped, [this, type](bool copied) {
            if (!copied) {
                Dispatch_Nal_Unit(type);
                return;
            }
            // Positions keep referring to the input; nothing may be duplicated from the copy.
            const std::uint64_t saved_nal_start = Nal_Start, saved_nal_end = Nal_End;
            Nal_Start = Nal_End = 0;
            Dispatch_Nal_Unit(type);
            Nal_Start = saved_nal_start;
            Nal_End = saved_nal_end;
        });
    }

    // Released after the dispatch, so the time is still in place while the slice is read; the next
    // unit that can begin an access unit then takes a new one.
    if ((type >= 1 && type <= 5) || type == 20) Access_Unit_Timed = false;

    // Slices go to the duplicate output with their frame number; the other units without one.
    const bool slice_unit = type == 1 || type == 5 || (type == 20 && Nal_Type_Flags[type].Parse_Payload);
    if (slice_unit ? Slice_Duplicate_Due : Nal_Type_Flags[type].Duplicate)
        Duplicate_Element(type, slice_unit ? Slice_Frame_Id : Avc_Duplicate::No_Frame);
    Slice_Duplicate_Due = false;
    // The pointer refers to the input buffer and is valid only for this unit, so it must not
    // outlive the call.
    Unit_Raw_Data = nullptr;
    Unit_Raw_Size = 0;
    Element_Data_Size = saved_size;
}

// Both forms fill 24 bits with the leading flag, which leaves the reader on a byte boundary.
// Svc_Extension is kept because Dispatch_Nal_Unit chooses by it how to read types 14 and 20;
// Mvc_Non_Idr changes only in the MVC form.
void File_Avc::Read_Nal_Header_Extension() {
    Begin_BitReading();
    bool svc_extension_flag = false;
    Read_Bit_Flag(svc_extension_flag, "svc_extension_flag");
    Svc_Extension = svc_extension_flag;
    if (svc_extension_flag) {
        Push_Element_Named("nal_unit_header_svc_extension");
        Skip_Bit_Flag("idr_flag");
        Skip_Bits_UInt8(6, "priority_id");
        Skip_Bit_Flag("no_inter_layer_pred_flag");
        Skip_Bits_UInt8(3, "dependency_id");
        Skip_Bits_UInt8(4, "quality_id");
        Skip_Bits_UInt8(3, "temporal_id");
        Skip_Bit_Flag("use_ref_base_pic_flag");
        Skip_Bit_Flag("discardable_flag");
        Skip_Bit_Flag("output_flag");
        Skip_Bits_UInt8(2, "reserved_three_2bits");
    } else {
        Push_Element_Named("nal_unit_header_mvc_extension");
        Read_Bit_Flag(Mvc_Non_Idr, "non_idr_flag");
        Skip_Bits_UInt8(6, "priority_id");
        Skip_Bits_UInt16(10, "view_id");
        Skip_Bits_UInt8(3, "temporal_id");
        Skip_Bit_Flag("anchor_pic_flag");
        Skip_Bit_Flag("inter_view_flag");
        Skip_Bit_Flag("reserved_one_bit");
    }
    Pop_Element();
    End_BitReading();
}

void File_Avc::Dispatch_Nal_Unit(std::uint8_t type) {
    switch (type) {
    case 1:
    case 5: {
        Label_Element(type == 1 ? "slice_layer_without_partitioning (non-IDR)"
                                : "slice_layer_without_partitioning (IDR)");
        Begin_BitReading();
        Parse_Slice_Header(false);
        if (Bit_Reader.Bits_Remaining != 0) {
            Push_Element_Named("slice_data");
            Skip_Bits(Bit_Reader.Bits_Remaining, "(ToDo)");
            Pop_Element();
        }
        End_BitReading();
        // All remaining bits were skipped above, so bytes left over mean that the header did not
        // read properly. Only an IDR slice read without trouble adds the other slice types to the
        // expected ones; after a picture parameter set, type 5 is the only base-view slice
        // expected.
        if (type == 5) {
            if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
            if (Is_Element_Usable())
                for (const std::uint64_t code : {1, 2, 3, 4, 5})
                    Add_Expected_Frame(code);
        }
        break;
    }
    case 2:
    case 3:
    case 4:
        Label_Element(type == 2   ? "slice_data_partition_a_layer"
                      : type == 3 ? "slice_data_partition_b_layer"
                                  : "slice_data_partition_c_layer");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 6:
        Label_Element("sei");
        Parse_Sei();
        break;
    case 7:
        Label_Element("seq_parameter_set");
        Parse_Seq_Parameter_Set();
        break;
    case 8:
        Label_Element("pic_parameter_set");
        Parse_Pic_Parameter_Set();
        break;
    case 9:
        Label_Element("access_unit_delimiter");
        Read_Access_Unit_Delimiter();
        break;
    case 10:
    case 11:
    case 13:
        Label_Element(type == 10 ? "end_of_seq" : type == 11 ? "end_of_stream" : "seq_parameter_set_extension");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 12:
        Label_Element("filler_data");
        Skip_Filler_Data();
        break;
    case 14:
        Label_Element("prefix_nal_unit");
        if (Svc_Extension) Skip_Bytes(Getter_Bytes_Left(), "prefix_nal_unit_svc");
        break;
    case 15:
        Label_Element("subset_seq_parameter_set");
        Parse_Subset_Seq_Parameter_Set();
        break;
    case 19:
        Label_Element("slice_layer_without_partitioning");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 20:
        Label_Element("slice_layer_extension");
        if (Svc_Extension) {
            Skip_Bytes(Getter_Bytes_Left(), "slice_header_in_scalable_extension + slice_data_in_scalable_extension");
        } else {
            Begin_BitReading();
            Parse_Slice_Header(true);
            if (Bit_Reader.Bits_Remaining != 0) {
                Push_Element_Named("slice_data");
                Skip_Bits(Bit_Reader.Bits_Remaining, "(ToDo)");
                Pop_Element();
            }
            End_BitReading();
        }
        break;
    default:
        Label_Element((type >= 16 && type <= 23) ? "reserved" : "unspecified");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
}

void File_Avc::Read_Access_Unit_Delimiter() {
    // Recorded in Pending_Unit because the picture this delimiter belongs to is not known until
    // its first slice arrives.
    Pending_Unit.Has_Aud = true;
    Pending_Unit.Aud_Position = Unit_Position;
    std::uint8_t primary_pic_type = 0;
    Begin_BitReading();
    Read_Bits_UInt8(3, primary_pic_type, "primary_pic_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Avc_Primary_Pic_Types[primary_pic_type & 7]);
    Skip_MarkBit_1_WarnOnly();
    End_BitReading();
}

void File_Avc::Skip_Filler_Data() {
    // The offset is advanced directly, without tracing each 0xFF byte. The first other byte should
    // hold the stop bit that is read next.
    while (Getter_Bytes_Left() != 0 && *Getter_Position() == 0xFF)
        ++Element_Read_Offset;
    Begin_BitReading();
    Skip_MarkBit_1();
    End_BitReading();
}

// ---------------------------------------------------------------------------------------------------------------
// The NAL types read once the parameter sets they need are stored (ITU-T H.264 7.4.1.2.3: a slice needs its PPS,
// which needs its SPS).

void File_Avc::Switch_On_After_Sps(std::uint8_t duplicate_source) {
    Clear_Expected_Frames();
    Add_Expected_Frame(8);
    for (const std::uint8_t type : {8, 10, 11}) {
        Nal_Type_Flags[type].Parse_Payload = true;
        if (Nal_Type_Flags[duplicate_source].Duplicate) Nal_Type_Flags[type].Duplicate = true;
    }
}

void File_Avc::Switch_On_After_Pps() {
    Clear_Expected_Frames();
    Add_Expected_Frame(5);
    Add_Expected_Frame(6);
    // The flag is taken from type 8, which got it from the sequence parameter set. Base-view
    // slices are switched on only when an ordinary set is stored and type 20 only when a subset
    // set is, since a slice header cannot be read without its set.
    const bool duplicate = Nal_Type_Flags[8].Duplicate;
    if (!Sps_Store.empty())
        for (std::uint8_t type = 1; type <= 6; ++type) {
            Nal_Type_Flags[type].Parse_Payload = true;
            if (duplicate) Nal_Type_Flags[type].Duplicate = true;
        }
    if (!Subset_Sps_Store.empty()) {
        Add_Expected_Frame(20);
        Nal_Type_Flags[20].Parse_Payload = true;
        if (duplicate) Nal_Type_Flags[20].Duplicate = true;
    }
}

void File_Avc::Fill_And_Finish_If_Due(std::uint8_t type) {
    // Is_Filled makes the filling happen once, although this may be called for many units.
    if (Is_Filled() || Frame_Count < Frames_To_Parse) return;
    Run_Fill("AVC");
    // No early finish inside a container, at full parse speed, or while this type is being copied,
    // because the copy needs the units still to come.
    if (!Is_Sub_Parser && !Nal_Type_Flags[type].Duplicate && Parse_Speed_Value() < 1.0F) {
        // For a raw stream with bytes left, counting replaces the finish: Check_Sync takes the
        // counting path from now on. Length-prefixed units are excluded because the count relies
        // on start codes.
        if (Counts_Nal_Tail(*this) && !Length_Prefixed_Nal && Last_Unit_End < Source_Size) {
            Counting_Tail = true;
            // Assumed true until a stored set allows field pictures or separate colour planes. In
            // either case one frame can have several slices starting at macroblock 0, and counting
            // those alone would give too many frames.
            Tail_Frames_Only = true;
            for (const auto* store : {&Sps_Store, &Subset_Sps_Store})
                for (const auto& sps : *store)
                    if (sps && (!sps->frame_mbs_only_flag || sps->separate_colour_plane_flag)) Tail_Frames_Only = false;
            return;
        }
        Request_Finish("AVC");
    }
}

// One unit of the tail: a frame begins at the first slice of a picture (first_mb_in_slice 0, ITU-T H.264 7.4.3) of
// the base view (types 1 and 5; a second view's slices are type 20), at its first colour plane, and for field
// pictures at the first field of a pair (a field of the other parity completes it), as the slices of the head are
// counted.
void File_Avc::Count_Tail_Unit(const std::uint8_t* unit, std::uint64_t held) {
    if (held < 2) return;
    const std::uint8_t type = unit[0] & 0x1F;
    // An Exp-Golomb 0 is the single bit 1, so the top bit of the byte after the header shows
    // first_mb_in_slice 0. In 0x88 that bit is followed by 0001000, which is slice_type 7.
    if ((type != 1 && type != 5) || (unit[1] & 0x80) == 0) return;
    if (Tail_Frames_Only) {
        ++Tail_Frames;
        return;
    }
    // The slice header's first fields, without emulation prevention bytes.
    std::uint8_t bytes[Avc_Tail_Look];
    std::size_t size = 0;
    unsigned zeros = 0;
    // Writes at most held - 1 bytes, so held must not exceed Avc_Tail_Look + 1. A 3 after two
    // zeros is dropped: 00 00 03 01 becomes 00 00 01.
    for (std::uint64_t k = 1; k < held; ++k) {
        if (zeros >= 2 && unit[k] == 3) {
            zeros = 0;
            continue;
        }
        zeros = unit[k] == 0 ? zeros + 1 : 0;
        bytes[size++] = unit[k];
    }
    vosk::Msb_Bit_Reader reader;
    reader.Attach(bytes, size);
    // Counts leading zeros, then adds that many bits to 2^n - 1: 00110 has two zeros, followed by
    // the bits 10, and gives 3 + 2 = 5. Thirty-two zeros give 0xFFFFFFFF, an identifier no store
    // holds.
    const auto exp_golomb = [&reader]() {
        unsigned leading = 0;
        while (leading < 32 && !reader.Underrun && !reader.Read_Bit())
            ++leading;
        return leading >= 32 ? 0xFFFFFFFFu : (1u << leading) - 1 + reader.Read_Bits(static_cast<std::uint8_t>(leading));
    };
    exp_golomb(); // first_mb_in_slice, 0
    exp_golomb(); // slice_type
    const std::uint32_t pps_id = exp_golomb();
    const Avc_Pic_Parameter_Set* pps = pps_id < Pps_Store.size() ? Pps_Store[pps_id].get() : nullptr;
    const Avc_Seq_Parameter_Set* sps = pps ? Find_Sps(pps->seq_parameter_set_id) : nullptr;
    // Without the sets the parity cannot be read, so the picture counts as a whole frame and any
    // open field pair is dropped.
    if (!sps || reader.Underrun) {
        ++Tail_Frames;
        Open_Field_Parity = 0;
        return;
    }
    if (sps->separate_colour_plane_flag && reader.Read_Bits(2) != 0) return; // colour_plane_id
    // The width comes from the set: log2_max_frame_num_minus4 of 4 means 8 bits. The fields must
    // be read in this order, and field_pic_flag is present only when the set is not frame-only.
    reader.Read_Bits(static_cast<std::uint8_t>(sps->log2_max_frame_num_minus4 + 4)); // frame_num
    const bool field_pic_flag = !sps->frame_mbs_only_flag && reader.Read_Bit();
    const std::uint8_t parity = !field_pic_flag ? 0 : reader.Read_Bit() ? 2 : 1;
    // A field of the opposite parity closes the pair without counting: top, bottom, top, bottom
    // gives two frames. Two fields of the same parity in a row count as two frames, and a frame
    // picture leaves no pair open.
    if (parity != 0 && Open_Field_Parity != 0 && Open_Field_Parity != parity) {
        Open_Field_Parity = 0;
        return;
    }
    ++Tail_Frames;
    Open_Field_Parity = parity;
}

// An ordinary set hides a subset set with the same identifier. The store keeps ownership, so the
// pointer is good only until that entry is replaced; null means that neither store has the set.
const Avc_Seq_Parameter_Set* File_Avc::Find_Sps(std::uint64_t id) const {
    if (id < Sps_Store.size() && Sps_Store[id]) return Sps_Store[id].get();
    if (id < Subset_Sps_Store.size() && Subset_Sps_Store[id]) return Subset_Sps_Store[id].get();
    return nullptr;
}

} // namespace orbicle
