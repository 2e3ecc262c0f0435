// ASF object walk: object headers, the dispatch of objects by level and GUID, and the structural header objects
// (File Properties, Header Extension, Codec List, Script Command, Markers, mutual exclusions, stream bit rates,
// Extended Stream Properties, index parameters, Timecode Index).
#include "parsers/container/wm/File_Wm.h"

#include "parsers/container/wm/Wm_Guids.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Objects read whole: held up to this size, passed over above it.
constexpr std::uint64_t Whole_Object_Limit = File__Analyze::Default_Maximum_Element_Size; // 16 MiB
// A Data object whose size field is below this near the start of a file is taken to run to the end of the file
// (writers that could not seek back to write it leave a small value there).
constexpr std::uint64_t Small_Data_Size = 256;

} // namespace

File_Wm::File_Wm() {
    Parser_Label = "Wm";
    Stream_Id_Formats[0] = 13;
    Stream_Id_Widths[0] = 2;
    Demux_Level_Mask = 2;
    // Containers are walked as their bytes come; objects read whole wait for their last byte.
    Payload_Must_Be_Whole = false;
}

File_Wm::~File_Wm() = default;

float File_Wm::Current_Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// Object headers

void File_Wm::Read_Element_Header() {
    const std::uint64_t level = Header_Level;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;

    // Inside the Data object every element is a packet of the maximum data packet size.
    if (level == 2 && Read_Level_Code(1) == Wm_Guid::Data) {
        Set_Header_Code_Named(0, "Packet");
        Set_Header_Size(Maximum_Data_Packet_Size);
        return;
    }

    vosk::Unsigned128 guid;
    std::uint64_t size = 0;
    Read_Guid(guid, "Name");
    Read_UInt64_LE(size, "Size");
    if (!Is_Element_Usable()) return;

    if (level == 1 && !Is_Accepted() && guid.High != Wm_Guid::Header) {
        Reject_Parser("Windows Media");
        return;
    }

    if (size < 24) {
        // An object smaller than its own header: nothing after it at this level can be found.
        Report_Parse_Error("Object size " + std::to_string(size) +
                           " is below 24 bytes, the rest of its level is skipped");
        Set_Header_Code_Named(Wm_Guid::Broken, "Problem");
        const std::uint64_t parent_end = Element_Stack[level - 1].End_Offset;
        const std::uint64_t end = parent_end != No_Value ? parent_end : Source_Size;
        Set_Header_Size(end != No_Value && end > position ? end - position : No_Value - position);
        return;
    }

    if (size < Small_Data_Size && guid.High == Wm_Guid::Data && guid.Low == Wm_Guid::Data_Low &&
        Source_Size != No_Value && position < Source_Size && size <= Source_Size - position &&
        position + size < Source_Size / 2)
        size = Source_Size - position;

    if (Trace_Level != 0) {
        vosk::WideString name;
        name.Format_Guid(guid);
        Set_Header_Code_Named_Wide(guid.High, name);
    } else {
        Set_Header_Code(guid.High);
    }
    Set_Header_Size(size);
}

// ---------------------------------------------------------------------------------------------------------------
// Dispatch

bool File_Wm::Wait_For_Whole_Object() {
    if (Is_Element_Complete()) return true;
    const Element_Level& element = Element_Stack[Element_Depth];
    const std::uint64_t start = Source_Offset + Buffer_Cursor - Header_Size;
    if (element.End_Offset != No_Value && element.End_Offset - start > Whole_Object_Limit) {
        // Not held: passed over, and the walk goes on after it.
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("Block is too big");
        return false;
    }
    Mark_Element_Waiting();
    return false;
}

void File_Wm::Read_Element_Payload() {
    const std::uint64_t level = Element_Depth;
    if (level == 0) return;
    Dispatch(level, Current_Element_Code);
}

void File_Wm::Dispatch(std::uint64_t level, std::uint64_t code) {
    // The name of a handler that needs its whole object; false while the object is not all held.
    const auto whole = [this](const char* name) {
        Label_Element(name);
        return Wait_For_Whole_Object();
    };
    const auto skip_rest = [this](const char* name) { Skip_Bytes(Getter_Bytes_Left(), name); };

    if (code == Wm_Guid::Broken) {
        skip_rest("Unknown");
        return;
    }
    if (level == 2 && Read_Level_Code(1) == Wm_Guid::Data) {
        if (whole("Packet")) Packet();
        return;
    }

    if (level == 1) {
        switch (code) {
        case Wm_Guid::Header:
            Label_Element("Header");
            Header();
            return;
        case Wm_Guid::Data:
            Label_Element("Data");
            Data();
            return;
        case Wm_Guid::Simple_Index:
            Label_Element("Simple Index");
            skip_rest("Indexes");
            return;
        case Wm_Guid::Index:
            Label_Element("Index");
            skip_rest("Indexes");
            return;
        case Wm_Guid::Timecode_Index:
            if (whole("Timecode Index")) Timecode_Index();
            return;
        case Wm_Guid::Media_Index:
            whole("MediaIndex");
            return;
        default:
            break;
        }
    } else if (level == 2) {
        switch (code) {
        case Wm_Guid::File_Properties:
            if (whole("File Properties")) File_Properties();
            return;
        case Wm_Guid::Stream_Properties:
            if (whole("Stream Properties")) Stream_Properties();
            return;
        case Wm_Guid::Header_Extension:
            Label_Element("Header Extension");
            Header_Extension();
            return;
        case Wm_Guid::Codec_List:
            if (whole("Codec List")) Codec_List();
            return;
        case Wm_Guid::Script_Command:
            if (whole("Script Command")) Script_Command();
            return;
        case Wm_Guid::Marker:
            if (whole("Markers")) Marker();
            return;
        case Wm_Guid::Bitrate_Mutual_Exclusion:
            if (whole("BitRate Mutual Exclusion")) Bitrate_Mutual_Exclusion();
            return;
        case Wm_Guid::Error_Correction:
            whole("Error Correction");
            return;
        case Wm_Guid::Content_Description:
            if (whole("Content Description")) Content_Description();
            return;
        case Wm_Guid::Extended_Content_Description:
            if (whole("Extended Content Description")) Extended_Content_Description();
            return;
        case Wm_Guid::Stream_Bitrate_Properties:
            if (whole("Stream Bitrate")) Stream_Bitrate_Properties();
            return;
        case Wm_Guid::Content_Branding:
            if (whole("Content Branding")) Content_Branding();
            return;
        case Wm_Guid::Content_Encryption:
            if (whole("Content Encryption")) Content_Encryption();
            return;
        case Wm_Guid::Extended_Content_Encryption:
            if (whole("Extended Content Encryption")) {
                std::uint32_t length = 0;
                Read_UInt32_LE(length, "Data Length");
                Skip_Bytes(length, "Data");
            }
            return;
        case Wm_Guid::Digital_Signature:
            if (whole("Digital Signature")) {
                std::uint32_t length = 0;
                Skip_UInt32_LE("Signature Type");
                Read_UInt32_LE(length, "Signature Data Length");
                Skip_Bytes(length, "Signature Data");
            }
            return;
        case Wm_Guid::Padding:
            if (whole("Padding")) skip_rest("Padding");
            return;
        default:
            break;
        }
    } else if (level == 3) {
        switch (code) {
        case Wm_Guid::Padding:
            if (whole("Padding")) skip_rest("Padding");
            return;
        case Wm_Guid::Extended_Stream_Properties:
            if (whole("Extended Stream Properties")) Extended_Stream_Properties();
            return;
        case Wm_Guid::Language_List:
            if (whole("Language List")) Language_List();
            return;
        case Wm_Guid::Metadata:
            if (whole("Metadata")) Metadata();
            return;
        case Wm_Guid::Metadata_Library:
            whole("Metadata Library");
            return;
        case Wm_Guid::Index_Parameters:
            if (whole("Index Parameters")) Index_Parameters("Index Parameters");
            return;
        case Wm_Guid::Media_Index_Parameters:
            if (whole("MediaIndex Parameters")) Index_Parameters("MediaIndex Parameters");
            return;
        case Wm_Guid::Timecode_Index_Parameters:
            if (whole("Timecode Index Parameters")) Index_Parameters("Timecode Index Parameters");
            return;
        case Wm_Guid::Stream_Prioritization:
            if (whole("Stream Prioritization")) Stream_Prioritization();
            return;
        case Wm_Guid::Advanced_Mutual_Exclusion:
            if (whole("Advanced Mutual Exclusion")) Advanced_Mutual_Exclusion();
            return;
        case Wm_Guid::Group_Mutual_Exclusion:
            if (whole("Group Mutual Exclusion")) skip_rest("Unknown");
            return;
        case Wm_Guid::Bandwidth_Sharing:
            if (whole("Bandwidth Sharing")) skip_rest("Unknown");
            return;
        case Wm_Guid::Compatibility:
            if (whole("Compatibility")) {
                Skip_UInt8("Profile");
                Skip_UInt8("Mode");
            }
            return;
        case Wm_Guid::Index_Placeholder:
            whole("Index Placeholder");
            return;
        case Wm_Guid::Advanced_Content_Encryption:
            whole("Advanced Content Encryption");
            return;
        default:
            break;
        }
    }
    skip_rest("Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// Structural header objects

void File_Wm::Header() {
    Mark_Element_As_Container();
    Accept_Parser_Traced("Windows Media");
    Skip_UInt32_LE("Number of Header Objects");
    Skip_UInt8("Alignment");
    Skip_UInt8("Architecture");
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Windows Media");
    Stream_Order = 0;
}

void File_Wm::Header_Extension() {
    Mark_Element_As_Container();
    Skip_Guid("ClockType");
    Skip_UInt16_LE("ClockSize");
    Skip_UInt32_LE("Extension Data Size");
}

void File_Wm::File_Properties() {
    std::uint64_t creation = 0, play_duration = 0, send_duration = 0, preroll = 0;
    std::uint32_t flags = 0, maximum_packet_size = 0, maximum_bitrate = 0;
    Skip_Guid("File ID");
    Skip_UInt64_LE("File Size");
    Read_UInt64_LE(creation, "Creation Date");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::WideString().Format_Date_Milliseconds1601(creation / 10000));
    Skip_UInt64_LE("Data Packets Count");
    Read_UInt64_LE(play_duration, "Play Duration");
    if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(play_duration / 10000);
    Read_UInt64_LE(send_duration, "Send Duration");
    if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(send_duration / 10000);
    Read_UInt64_LE(preroll, "Preroll");
    Read_UInt32_LE(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "Broadcast");
    Skip_Flag_Bit(flags, 1, "Seekable");
    Skip_Flag_Bit(flags, 2, "Use Packet Template");
    Skip_Flag_Bit(flags, 3, "Live");
    Skip_Flag_Bit(flags, 4, "Recordable");
    Skip_Flag_Bit(flags, 5, "Unknown Data Size");
    Skip_UInt32_LE("Minimum Data Packet Size");
    Read_UInt32_LE(maximum_packet_size, "Maximum Data Packet Size");
    Read_UInt32_LE(maximum_bitrate, "Maximum Bitrate");
    if (!Is_Element_Usable()) return;

    Maximum_Data_Packet_Size = maximum_packet_size;
    File_Properties_Seen = true;
    if (creation != 0) {
        vosk::WideString date;
        date.Format_Date_Seconds1601(creation / 10000000);
        if (Query_Field_By_Name(StreamKind::General, 0, "Encoded_Date") != date)
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", date);
    }
    if (preroll < play_duration / 10000)
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "Duration", play_duration / 10000 - preroll);
    // 0 and all ones: not known (a writer that cannot tell the rate writes the latter).
    if (maximum_bitrate != 0 && maximum_bitrate != 0xFFFFFFFF)
        Fill_Field_By_Name_UInt32(StreamKind::General, 0, "OverallBitRate_Maximum", maximum_bitrate);
}

void File_Wm::Codec_List() {
    std::uint32_t count = 0;
    Skip_Guid("Reserved");
    Read_UInt32_LE(count, "Codec Entries Count");
    // An entry takes at least 8 bytes (type and three lengths).
    std::uint64_t entries = count & 0xFFFF;
    Clamp_Count_To_Element(entries, Getter_Bytes_Left(), 8, "CodecEntriesCount");
    if (!Is_Element_Usable()) return;
    Codec_Entries.resize(entries);
    for (std::uint64_t k = 0; k < entries && Is_Element_Usable(); ++k) {
        Push_Element_Named("Codec Entry");
        std::uint16_t type = 0, name_length = 0, description_length = 0, information_length = 0;
        vosk::WideString name, description;
        Read_UInt16_LE(type, "Type");
        if (Trace_Active && (type == 1 || type == 2)) Trace_FieldInfo_Add_Text(type == 1 ? "Video" : "Audio");
        Read_UInt16_LE(name_length, "Codec Name Length");
        Read_Text_UTF16LE(std::uint64_t{name_length} * 2, name, "Codec Name");
        Read_UInt16_LE(description_length, "Codec Description Length");
        Read_Text_UTF16LE(std::uint64_t{description_length} * 2, description, "Codec Description");
        Read_UInt16_LE(information_length, "Codec Information Length");
        if (type == 2 && information_length == 2)
            Skip_UInt16_LE("2CC");
        else if (type == 1 && information_length == 4)
            Skip_CharCode4("4CC");
        else
            Skip_Bytes(information_length, "Codec Information");
        if (Is_Element_Usable()) {
            Codec_Entries[k].Type = type;
            Codec_Entries[k].Info = name;
            if (!description.empty()) Codec_Entries[k].Info += u" - " + description;
        }
        Pop_Element();
    }
}

void File_Wm::Script_Command() {
    std::uint16_t commands = 0, types = 0;
    Skip_Guid("Reserved");
    Read_UInt16_LE(commands, "Commands Count");
    Read_UInt16_LE(types, "Command Types Count");
    for (std::uint16_t k = 0; k < types && Is_Element_Usable(); ++k) {
        Push_Element_Named("Command Type");
        std::uint16_t length = 0;
        Read_UInt16_LE(length, "Command Type Length");
        if (length != 0) Skip_Text_UTF16LE(std::uint64_t{length} * 2, "Command Type");
        Pop_Element();
    }
    for (std::uint16_t k = 0; k < commands && Is_Element_Usable(); ++k) {
        Push_Element_Named("Command");
        std::uint16_t length = 0;
        Skip_UInt16_LE("Type Index");
        Read_UInt16_LE(length, "Command Length");
        if (length != 0) Skip_Text_UTF16LE(std::uint64_t{length} * 2, "Command");
        Pop_Element();
    }
}

void File_Wm::Marker() {
    std::uint32_t count = 0;
    std::uint16_t name_length = 0;
    Skip_Guid("Reserved");
    Read_UInt32_LE(count, "Markers Count");
    Skip_UInt16_LE("Reserved");
    Read_UInt16_LE(name_length, "Name Length");
    if (name_length != 0) Skip_Text_UTF16LE(name_length, "Name");
    if (!Is_Element_Usable()) return;
    std::uint64_t markers = count;
    Clamp_Count_To_Element(markers, Getter_Bytes_Left(), 30, "Markers_Count");
    if (markers != 0) Create_Stream(StreamKind::Menu);
    for (std::uint64_t k = 0; k < markers && Is_Element_Usable(); ++k) {
        Push_Element_Named("Marker");
        std::uint64_t presentation = 0;
        std::uint32_t send_time = 0, description_length = 0;
        Skip_UInt64_LE("Offset");
        Read_UInt64_LE(presentation, "Presentation Time");
        if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(presentation / 10000);
        Skip_UInt16_LE("Entry Length");
        Read_UInt32_LE(send_time, "Send Time");
        if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(send_time);
        Skip_UInt32_LE("Flags");
        Read_UInt32_LE(description_length, "Marker Description Length");
        if (description_length != 0) Skip_Text_UTF16LE(std::uint64_t{description_length} * 2, "Marker Description");
        Pop_Element();
    }
}

void File_Wm::Bitrate_Mutual_Exclusion() {
    std::uint16_t count = 0;
    Skip_Guid("Exclusion Type");
    Read_UInt16_LE(count, "Stream Numbers Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k)
        Skip_UInt16_LE("Stream Number");
}

void File_Wm::Stream_Bitrate_Properties() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Stream");
        std::uint16_t number = 0;
        std::uint32_t bitrate = 0;
        Read_UInt16_LE(number, "Stream Number");
        Read_UInt32_LE(bitrate, "Average Bitrate");
        if (Trace_Active) {
            Trace_ElementInfo_Add_UInt16(number);
            Trace_ElementInfo_Add_UInt32(bitrate);
        }
        if (Is_Element_Usable()) {
            Wm_StreamEntry& entry = Entry(number);
            if (entry.Bit_Rate == 0) entry.Bit_Rate = bitrate;
        }
        Pop_Element();
    }
}

void File_Wm::Extended_Stream_Properties() {
    std::uint64_t start_time = 0, end_time = 0, average_time_per_frame = 0;
    std::uint32_t data_bitrate = 0, flags = 0;
    std::uint16_t number = 0, language_index = 0, name_count = 0, extension_count = 0;
    Read_UInt64_LE(start_time, "Start Time");
    if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(start_time / 10000);
    Read_UInt64_LE(end_time, "End Time");
    if (Trace_Active) Trace_FieldInfo_Add_Milliseconds(end_time / 10000);
    Read_UInt32_LE(data_bitrate, "Data Bitrate");
    Skip_UInt32_LE("Buffer Size");
    Skip_UInt32_LE("Initial Buffer Fullness");
    Skip_UInt32_LE("Alternate Data Bitrate");
    Skip_UInt32_LE("Alternate Buffer Size");
    Skip_UInt32_LE("Alternate Initial Buffer Fullness");
    Skip_UInt32_LE("Maximum Object Size");
    Read_UInt32_LE(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "Reliable");
    Skip_Flag_Bit(flags, 1, "Seekable");
    Skip_Flag_Bit(flags, 2, "No Cleanpoints");
    Skip_Flag_Bit(flags, 3, "Resend Live Cleanpoints");
    Read_UInt16_LE(number, "Stream Number");
    if (Trace_Active) Trace_ElementInfo_Add_UInt16(number);
    Read_UInt16_LE(language_index, "Stream Language ID Index");
    Read_UInt64_LE(average_time_per_frame, "Average Time Per Frame");
    Read_UInt16_LE(name_count, "Stream Name Count");
    Read_UInt16_LE(extension_count, "Payload Extension System Count");
    for (std::uint16_t k = 0; k < name_count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Stream Name");
        std::uint16_t length = 0;
        Skip_UInt16_LE("Language ID Index");
        Read_UInt16_LE(length, "Stream Name Length");
        Skip_Text_UTF16LE(length, "Stream Name");
        Pop_Element();
    }
    for (std::uint16_t k = 0; k < extension_count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Payload Extension System");
        Wm_PayloadExtension extension;
        std::uint32_t info_length = 0;
        Read_Guid(extension.ID, "Extension System ID");
        Read_UInt16_LE(extension.Data_Size, "Extension Data Size");
        Read_UInt32_LE(info_length, "Extension System Info Length");
        Skip_Bytes(info_length, "Extension System Info");
        if (Is_Element_Usable()) Entry(number).Payload_Extensions.push_back(extension);
        Pop_Element();
    }
    if (!Is_Element_Usable()) return;

    if (Getter_Bytes_Left() != 0) {
        // An embedded Stream Properties object.
        Push_Element_Named("Stream Properties Object");
        Push_Element_Named("Header");
        vosk::Unsigned128 guid;
        std::uint64_t size = 0;
        Read_Guid(guid, "Name");
        Read_UInt64_LE(size, "Size");
        Pop_Element();
        const std::uint64_t left = Getter_Bytes_Left();
        if (!Is_Element_Usable()) {
            // Too short for a header: the getters reported it.
        } else if (size <= 23 || size - 24 != left) {
            Skip_Bytes(left, "Problem");
        } else if (guid.High == Wm_Guid::Stream_Properties) {
            Stream_Properties();
        } else {
            Skip_Bytes(size - 24, "Unknown");
        }
        Pop_Element();
    }

    Wm_StreamEntry& entry = Entry(number);
    entry.Language_Index = language_index;
    entry.Bit_Rate = data_bitrate;
    entry.Average_Time_Per_Frame = average_time_per_frame;
}

void File_Wm::Index_Parameters(const char* name) {
    Label_Element(name);
    std::uint16_t count = 0;
    Skip_UInt32_LE("Index Entry Time Interval");
    Read_UInt16_LE(count, "Index Specifiers Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Index Specifier");
        std::uint16_t number = 0, type = 0;
        Read_UInt16_LE(number, "Stream Number");
        Read_UInt16_LE(type, "Index Type");
        if (Trace_Active) {
            Trace_ElementInfo_Add_UInt16(number);
            Trace_ElementInfo_Add_UInt16(type);
        }
        Pop_Element();
    }
}

void File_Wm::Stream_Prioritization() {
    std::uint16_t count = 0;
    Read_UInt16_LE(count, "Stream Numbers Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        Push_Element_Named("Stream");
        std::uint16_t number = 0, flags = 0;
        Read_UInt16_LE(number, "Stream Number");
        if (Trace_Active) Trace_ElementInfo_Add_UInt16(number);
        Read_UInt16_LE(flags, "Flags");
        Skip_Flag_Bit(flags, 0, "Mandatory");
        Pop_Element();
    }
}

void File_Wm::Advanced_Mutual_Exclusion() {
    vosk::Unsigned128 type;
    std::uint16_t count = 0;
    Read_Guid(type, "Exclusion Type");
    if (Trace_Active) {
        if (type.High == Wm_Guid::Stream_Type_Audio) Trace_FieldInfo_Add_Text("Language");
        if (type.High == Wm_Guid::Stream_Type_Video) Trace_FieldInfo_Add_Text("Bitrate");
    }
    Read_UInt16_LE(count, "Stream Numbers Count");
    for (std::uint16_t k = 0; k < count && Is_Element_Usable(); ++k) {
        std::uint16_t number = 0;
        Read_UInt16_LE(number, "Stream Number");
        if (Trace_Active) Trace_ElementInfo_Add_UInt16(number);
    }
}

void File_Wm::Timecode_Index() {
    std::uint16_t specifiers = 0;
    std::uint32_t blocks_count = 0;
    Skip_UInt32_LE("Reserved");
    Read_UInt16_LE(specifiers, "Index Specifiers Count");
    Read_UInt32_LE(blocks_count, "Index Blocks Count");
    Push_Element_Named("Index Specifiers");
    for (std::uint16_t k = 0; k < specifiers && Is_Element_Usable(); ++k) {
        Push_Element_Named("Index Specifier");
        Skip_UInt16_LE("Stream Number");
        Skip_UInt16_LE("Index Type");
        Pop_Element();
    }
    Pop_Element();

    bool have_first = false;
    std::uint32_t first_timecode = 0;
    std::uint64_t blocks = blocks_count;
    Clamp_Count_To_Element(blocks, Getter_Bytes_Left(), std::uint64_t{specifiers} * 8 + 6, "IndexBlocksCount");
    Push_Element_Named("Index Blocks");
    for (std::uint64_t b = 0; b < blocks && Is_Element_Usable(); ++b) {
        Push_Element_Named("Index Block");
        std::uint32_t entry_count = 0;
        Read_UInt32_LE(entry_count, "Index Entry Count");
        Skip_UInt16_LE("Timecode Range");
        Push_Element_Named("Block Positions");
        for (std::uint16_t k = 0; k < specifiers && Is_Element_Usable(); ++k)
            Skip_UInt64_LE("Block Position");
        Pop_Element();
        std::uint64_t entries = entry_count;
        Clamp_Count_To_Element(entries, Getter_Bytes_Left(), std::uint64_t{specifiers} * 4 + 4, "IndexEntryCount");
        Push_Element_Named("Index Entries");
        for (std::uint64_t e = 0; e < entries && Is_Element_Usable(); ++e) {
            Push_Element_Named("Index Entry");
            std::uint32_t timecode = 0;
            Read_UInt32_LE(timecode, "Timecode");
            if (!have_first && Is_Element_Usable()) {
                have_first = true;
                first_timecode = timecode;
            }
            for (std::uint16_t k = 0; k < specifiers && Is_Element_Usable(); ++k)
                Skip_UInt32_LE("Offsets");
            Pop_Element();
        }
        Pop_Element();
        Pop_Element();
    }
    Pop_Element();
    if (!Is_Element_Usable()) return;

    const std::uint64_t other = Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, other, "Type", u"Time code");
    Fill_Field_By_Name(StreamKind::Other, other, "Format", u"WM TC");
    if (!have_first) return;
    // Eight BCD digits, hours tens first.
    vosk::WideString text;
    for (int digit = 7; digit >= 0; --digit) {
        const std::uint32_t nibble = (first_timecode >> (digit * 4)) & 0xF;
        if (nibble >= 10) return;
        text += static_cast<char16_t>(u'0' + nibble);
        if (digit % 2 == 0 && digit != 0) text += u':';
    }
    Fill_Field_By_Name(StreamKind::Other, other, "TimeCode_FirstFrame", text);
}

} // namespace orbicle
