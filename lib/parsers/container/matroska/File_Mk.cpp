// The parser object, synchronisation on the EBML magic, element headers, seeking and discontinuities, the value
// readers of the element dispatch and the name tables.
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/matroska/Mk_Crc32_Helper.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// 1A 45 DF A3 (RFC 8794, section 8.1).
constexpr std::uint8_t Ebml_Magic[4] = {0x1A, 0x45, 0xDF, 0xA3};
// An EBML document begins with its EBML header (RFC 8794, section 8.1). Bytes before it (a damaged start, a tag
// written ahead of the file) are passed over within the first 64 KiB, as far as the audio trials pass over theirs; a
// magic further in (an executable or an archive that carries a Matroska file) does not make the file Matroska.
constexpr std::uint64_t Longest_Leading_Bytes = 0x10000;
// The size given to a Segment declared with size 0: the largest 8-byte size that is not the open size.
constexpr std::uint64_t Segment_Size_Zero_Replacement = 0xFFFFFFFFFFFFFF;
// The buffer-size hint asks for at least this much.
constexpr std::uint64_t Minimum_Buffer_Hint = 0x20000; // 128 KiB
// A run of junk bytes longer than this is cut at the end of the held bytes rather than held whole.
constexpr std::uint64_t Junk_Run_Hold_Limit = 0x100000; // 1 MiB

// a + b, or all ones when the sum does not fit.
constexpr std::uint64_t Plus_Or_Max(std::uint64_t a, std::uint64_t b) {
    return a > No_Value - b ? No_Value : a + b;
}

// True when the bytes are the start of the magic (a magic cut by the end of the buffer).
bool Is_Magic_Start(const std::uint8_t* bytes, std::uint64_t count) {
    return count < 4 && std::memcmp(bytes, Ebml_Magic, static_cast<std::size_t>(count)) == 0;
}

constexpr std::uint64_t Minus_Or_Zero(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

float Parse_Speed_Of(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

vosk::WideString Hex_Name(std::uint64_t code) {
    vosk::WideString name;
    name.Format_Int64u(code, 16);
    return name;
}

} // namespace

File_Mk::File_Mk() {
    Parser_Label = "Matroska";
    Stream_Id_Formats[0] = 8;
    Stream_Id_Widths[0] = 16;
    Demux_Level_Mask = 2;
    Payload_Must_Be_Whole = false;
    Must_Synchronise = true;
    Set_Trace_Layer(0);
    Frame_Count_Counts_Frames = true; // one per frame of the blocks, lace by lace
}

File_Mk::~File_Mk() = default;

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation, seeking, discontinuities

bool File_Mk::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    const bool held_to_start = !Is_Sub_Parser && !Is_Accepted();
    const auto past_start = [&]() {
        if (!held_to_start || Source_Offset + Buffer_Cursor <= Longest_Leading_Bytes) return false;
        Reject_Parser("Matroska");
        return true;
    };
    while (Buffer_Length - Buffer_Cursor >= 4) {
        const void* found = std::memchr(Buffer_Data + Buffer_Cursor, 0x1A, Buffer_Length - Buffer_Cursor - 3);
        if (!found) {
            Buffer_Cursor = Buffer_Length - 4;
            break;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
        if (std::memcmp(Buffer_Data + Buffer_Cursor, Ebml_Magic, 4) == 0) {
            if (past_start()) return false;
            // From here on a malformed element does not cost the synchronisation.
            Must_Synchronise = false;
            return true;
        }
        ++Buffer_Cursor;
    }
    while (Buffer_Cursor < Buffer_Length && !Is_Magic_Start(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor))
        ++Buffer_Cursor;
    past_start();
    return false;
}

std::int64_t File_Mk::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    Finish_Crc32_Ahead(); // the seek gives back the held bytes
    Jump_To_Offset(First_Sync_Offset == No_Value ? 0 : First_Sync_Offset);
    Resync_After_Jump();
    return 1;
}

void File_Mk::Handle_Discontinuity() {
    Lace_Sizes.clear();
    Lace_Index = 0;
    // A restart from the beginning reads the element tree from the top again.
    if (Goto_Offset == 0 || (Goto_Offset != No_Value && Goto_Offset == First_Sync_Offset)) {
        while (Element_Depth > 0)
            Pop_Element();
        for (auto& [number, track] : Tracks)
            track.Block_Count = 0;
    }
    for (auto& [number, track] : Tracks)
        if (track.Parser) track.Parser->Resync_After_Jump();
}

bool File_Mk::Test_Element_Header() {
    if (Demux_Pending_TrackNumber != No_Value && Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize()) {
        const auto track = Tracks.find(Demux_Pending_TrackNumber);
        if (track != Tracks.end() && track->second.Parser) {
            File__Analyze& sub = *track->second.Parser;
            Frame_Number = sub.Frame_Number;
            Timing_Current.DTS = sub.Timing_Current.DTS;
            // The sub-parser releases the frame it holds.
            Feed_Sub_Parser(&sub, Buffer_Data + Buffer_Cursor, 0);
            if (Per_File_Config->Demux_Event_Sent) return false;
        }
    }
    Demux_Pending_TrackNumber = No_Value;
    if (Trace_Resume_Pending && Element_Depth == 0) {
        Set_Trace_Layer();
        Trace_Resume_Pending = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Element header

void File_Mk::Read_Element_Header() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const std::uint64_t parent_end = Element_Stack[Header_Level - 1].End_Offset;
    const std::uint64_t parent_code = Element_Stack[Header_Level - 1].Code;

    // A frame of the block being read.
    if (!Lace_Sizes.empty()) {
        if (Header_Level >= 2 && (parent_code == Code_SimpleBlock || parent_code == Code_Block)) {
            // Frames of no bytes are counted by the block reader; they are not elements.
            while (Lace_Index < Lace_Sizes.size() && Lace_Sizes[Lace_Index] == 0)
                ++Lace_Index;
            if (Lace_Index < Lace_Sizes.size()) {
                Set_Header_Code_Named(Code_Lace, "Data");
                Set_Header_Size(Lace_Sizes[Lace_Index]);
                return;
            }
        }
        // Frames left over by a block that ended: the next bytes are an element again.
        Lace_Sizes.clear();
        Lace_Index = 0;
    }

    // Element_Data_Size: the bytes up to the end of the parent, capped at the held bytes (at least 1).
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint64_t available = Element_Data_Size;

    // A run of bytes that cannot begin an element.
    if (bytes[0] <= Junk_Byte_Max) {
        std::uint64_t from = 1;
        if (Junk_Search_Offset > position && Junk_Search_Offset - position < available)
            from = Junk_Search_Offset - position;
        while (from < available && bytes[from] <= Junk_Byte_Max)
            ++from;
        const bool parent_held = parent_end != No_Value && parent_end - position <= available;
        if (from == available && !parent_held && from < Junk_Run_Hold_Limit) {
            Junk_Search_Offset = position + from;
            Mark_Element_Waiting();
            return;
        }
        Junk_Search_Offset = 0;
        Set_Header_Code_Named(Code_Junk_Run, "Junk");
        Set_Header_Size(from);
        return;
    }

    // One byte that cannot begin an identifier of at most four bytes.
    if (available >= 2 && bytes[0] < 0x10) {
        Skip_UInt8("Invalid");
        Trace_ElementInfo_Add_Text("NOK");
        Set_Header_Code_Named(Code_Invalid_Byte, "Junk");
        Set_Header_Size(1);
        return;
    }

    std::uint64_t name = 0;
    std::uint64_t size = 0;
    Read_EbmlInteger_UInt64(name, "Name");
    const std::uint64_t size_at = Element_Read_Offset;
    Read_EbmlInteger_UInt64(size, "Size");
    if (!Is_Element_Usable()) return;
    const std::uint64_t size_length = Element_Read_Offset - size_at;
    const std::uint64_t header = Element_Read_Offset;

    bool open_size = size == (std::uint64_t(1) << (7 * size_length)) - 1;
    if (open_size) {
        Trace_ElementInfo_Add_Text("Unlimited");
        size = parent_end == No_Value
                   ? No_Value - Plus_Or_Max(position, header)
                   : (parent_end > position && parent_end - position > header ? parent_end - position - header : 0);
    } else if (name == Code_Segment && size == 0) {
        Trace_ElementInfo_Add_Text("Incoherent, changed to unlimited");
        size = Segment_Size_Zero_Replacement;
        open_size = true;
        Fill_Field_By_Name(StreamKind::General, 0, "SegmentSizeIsZero", vosk::WideString(u"Yes"), true);
        if (Per_File_Config && Per_File_Config->Get_File_TryToFix()) {
            // The same size field with every value bit set: the open size.
            std::uint64_t first = size_length;
            while (first > 0 && bytes[size_at + first - 1] == 0)
                --first;
            bool fixed = false;
            if (first > 0) {
                const std::uint64_t n = size_length - (first - 1);
                if (n <= 8) {
                    const std::uint64_t open = No_Value >> (n - 1);
                    std::uint8_t repaired[8];
                    for (std::uint64_t i = 0; i < n; ++i)
                        repaired[i] = static_cast<std::uint8_t>(open >> (56 - 8 * i));
                    fixed = Write_Repaired_Bytes(position + size_at + first - 1, repaired, n);
                }
            }
            Trace_ElementInfo_Add_Text(fixed ? "Fixed" : "Not fixed");
        }
    }

    if (Trace_Active)
        Set_Header_Code_Named_Wide(name, Hex_Name(name));
    else
        Set_Header_Code(name);
    Set_Header_Size(Plus_Or_Max(header, size));

    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // A block that the end of the source cuts is never held whole: Read_Block_Header decides what is done with it.
    Block_Cut =
        (name == Code_SimpleBlock || name == Code_Block) && Source_Ends_Before(Plus_Or_Max(position + header, size));
    if ((name == Code_SimpleBlock || name == Code_Block) && Buffer_Size_Hint && size > held - header &&
        size <= Maximum_Element_Size && !Block_Cut) {
        const std::uint64_t missing = size - (held - header);
        *Buffer_Size_Hint = std::max(Minimum_Buffer_Hint, Plus_Or_Max(missing, header));
        Mark_Element_Waiting();
        return;
    }

    if (!open_size && parent_end != No_Value && Plus_Or_Max(header, size) > Minus_Or_Zero(parent_end, position)) {
        Report_Parse_Error("TRUNCATED-ELEMENT:1");
        if (Header_Level == 1) Report_Truncated_File(Plus_Or_Max(position + header, size), true, "Matroska");
    } else if (!open_size && Header_Level <= 1 && Source_Size != No_Value &&
               Plus_Or_Max(position + header, size) > Source_Size &&
               Query_Field_By_Name_Ref(StreamKind::General, 0, "IsTruncated").empty()) {
        // The Segment, or one of its Clusters, runs past the end of the file: the file was cut, as a RIFF file
        // whose chunk runs past its end.
        Report_Truncated_File(Plus_Or_Max(position + header, size), true, "Matroska");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Segment navigation

bool File_Mk::Jump_In_Segment(std::uint64_t offset) {
    if (offset < Segment_Payload_Begin || offset > Segment_End || Navigation_Targets.count(offset) != 0) return false;
    Navigation_Targets.insert(offset);
    Abandon_Crc32_And_Jump(offset);
    return Goto_Offset != No_Value;
}

std::uint64_t File_Mk::Payload_Size() const {
    return Minus_Or_Zero(Element_Stack[Element_Depth].End_Offset, Source_Offset + Buffer_Cursor);
}

bool File_Mk::Source_Ends_Before(std::uint64_t end) const {
    const std::uint64_t held_end = Source_Offset + Buffer_Length;
    return Source_Size != No_Value && held_end >= Source_Size && end > held_end;
}

// ---------------------------------------------------------------------------------------------------------------
// Value readers

std::uint64_t File_Mk::Read_UInteger() {
    std::uint64_t value = 0;
    switch (Payload_Size()) {
    case 1: {
        std::uint8_t v;
        Read_UInt8(v, "Data");
        value = v;
        break;
    }
    case 2: {
        std::uint16_t v;
        Read_UInt16_BE(v, "Data");
        value = v;
        break;
    }
    case 3: {
        std::uint32_t v;
        Read_UInt24_BE(v, "Data");
        value = v;
        break;
    }
    case 4: {
        std::uint32_t v;
        Read_UInt32_BE(v, "Data");
        value = v;
        break;
    }
    case 5:
        Read_UInt40_BE(value, "Data");
        break;
    case 6:
        Read_UInt48_BE(value, "Data");
        break;
    case 7:
        Read_UInt56_BE(value, "Data");
        break;
    case 8:
        Read_UInt64_BE(value, "Data");
        break;
    default:
        Skip_Bytes(Payload_Size(), "Data");
        return 0;
    }
    Trace_ElementInfo_Add_UInt64(value);
    return value;
}

vosk::Unsigned128 File_Mk::Read_UInteger128() {
    vosk::Unsigned128 value{};
    if (Payload_Size() == 16) {
        Read_UInt128_BE(value, "Data");
        Trace_ElementInfo_Add_UInt128(value);
        return value;
    }
    value.Low = Read_UInteger();
    return value;
}

double File_Mk::Read_Float() {
    double value = 0;
    switch (Payload_Size()) {
    case 4: {
        float v;
        Read_Float32_BE(v, "Data");
        value = v;
        break;
    }
    case 8:
        Read_Float64_BE(value, "Data");
        break;
    default:
        Skip_Bytes(Payload_Size(), "Data");
        return 0;
    }
    Trace_ElementInfo_Add_Float64(value);
    return value;
}

vosk::WideString File_Mk::Read_Utf8() {
    vosk::WideString value;
    Read_Text_UTF8(Payload_Size(), value, "Data");
    Trace_ElementInfo_Add_WideString(value);
    return value;
}

vosk::WideString File_Mk::Read_Ascii() {
    vosk::WideString value = Read_Utf8();
    if (Trace_Active) {
        std::size_t length = value.size();
        while (length > 0 && value[length - 1] == 0)
            --length;
        for (std::size_t i = 0; i < length; ++i)
            if (value[i] < 32 || value[i] > 127) {
                Report_Parse_Error("EBML-ASCII-ONLY-IN-STRING:1");
                break;
            }
    }
    return value;
}

void File_Mk::Read_Utf8_Traced() {
    Read_Utf8();
}

void File_Mk::Skip_Void() {
    Label_Element("Void");
    if (Payload_Size() == 16)
        Read_UInteger128();
    else
        Read_UInteger();
}

void File_Mk::Skip_Junk() {
    Label_Element("Junk");
    Skip_Bytes(Payload_Size(), "Junk");
}

void File_Mk::Skip_Repeated_Info(std::uint64_t& counter) {
    bool needed = Trace_Active;
    if (!needed && Parse_Speed_Of(*this) >= 1) {
        if (Element_Data_Size == 0 && Payload_Size() != 0) {
            Mark_Element_Waiting();
            return;
        }
        needed = Element_Data_Size != 0 && Buffer_Data[Buffer_Cursor] == 0xBF;
    }
    if (!needed && counter != 0) Skip_Bytes(Payload_Size(), "No need, skipping");
    ++counter;
}

// ---------------------------------------------------------------------------------------------------------------
// Name tables

std::string Get_Projection_Type_Name(std::uint64_t value) {
    static constexpr const char* Names[] = {"Rectangular", "Equirectangular", "Cubemap", "Mesh"};
    return value < 4 ? Names[value] : std::to_string(value);
}

} // namespace orbicle
