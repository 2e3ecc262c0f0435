// Section layer: the pointer_field, the section header with its length checks and CRC_32 (ISO/IEC 13818-1 2.4.4),
// the long-form header, the dispatch by table_id and the hand-over of descriptor loops.
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include "Crc32.h"

namespace orbicle {

namespace {

// Data, Unknown and Lowercase_Data all pass over the section and differ only in the text shown.
// Later does the same when no reader takes the table; the other actions have a parser of their
// own.
enum class Table_Action { Data, Unknown, Descriptors, Pat, Pmt, Later, Lowercase_Data, Splice };

// One row covers table_id values from First to Last, both included.
struct Table_Label {
    std::uint8_t First;
    std::uint8_t Last;
    const char* Label;
    Table_Action Action;
};

// Labels of the section elements and what is done with each table. The DVB and ATSC service-information tables
// ("Later") go to their readers; a table without one is labelled and passed over as "Data".
constexpr Table_Label Table_Labels[] = {
    {0x00, 0x00, "program_association_section", Table_Action::Pat},
    {0x01, 0x01, "conditional_access_section", Table_Action::Descriptors},
    {0x02, 0x02, "TS_program_map_section", Table_Action::Pmt},
    {0x03, 0x03, "TS_description_section", Table_Action::Descriptors},
    {0x04, 0x04, "ISO_IEC_14496_scene_description_section", Table_Action::Data},
    {0x05, 0x05, "ISO_IEC_14496_object_descriptor_section", Table_Action::Data},
    {0x06, 0x06, "Metadata?", Table_Action::Data},
    {0x07, 0x37, "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved", Table_Action::Unknown},
    {0x38, 0x38, "ISO/IEC 13818-6 reserved", Table_Action::Data},
    {0x39, 0x39, "DSM-CC addressable section", Table_Action::Data},
    {0x3A, 0x3A, "DSM-CC, MPE", Table_Action::Data},
    {0x3B, 0x3B, "DSM-CC, U-N messages, except DDM", Table_Action::Data},
    {0x3C, 0x3C, "DSM-CC, DDM", Table_Action::Data},
    {0x3D, 0x3D, "DSM-CC, stream descriptors", Table_Action::Data},
    {0x3E, 0x3E, "DSM-CC, private data, IP-Datagram", Table_Action::Data},
    {0x3F, 0x3F, "DSM-CC addressable section", Table_Action::Data},
    {0x40, 0x40, "DVB - network_information_section - actual_network", Table_Action::Later},
    {0x41, 0x41, "DVB - network_information_section - other_network", Table_Action::Data},
    {0x42, 0x42, "DVB - service_description_section - actual_transport_stream", Table_Action::Later},
    {0x46, 0x46, "DVB - service_description_section - other_transport_stream", Table_Action::Later},
    {0x4A, 0x4A, "DVB - bouquet_association_section", Table_Action::Data},
    {0x4E, 0x4E, "DVB - event_information_section - actual_transport_stream, present/following", Table_Action::Later},
    {0x4F, 0x4F, "DVB - event_information_section - other_transport_stream, present/following", Table_Action::Later},
    {0x50, 0x5F, "DVB - event_information_section - actual_transport_stream, schedule", Table_Action::Later},
    {0x60, 0x6F, "DVB - event_information_section - other_transport_stream, schedule", Table_Action::Later},
    {0x70, 0x70, "DVB - time_date_section", Table_Action::Later},
    {0x71, 0x71, "DVB - running_status_section", Table_Action::Data},
    {0x72, 0x72, "DVB - stuffing_section", Table_Action::Data},
    {0x73, 0x73, "DVB - time_offset_section", Table_Action::Later},
    {0x74, 0x74, "DVB - application information section", Table_Action::Data},
    {0x75, 0x75, "DVB - container section", Table_Action::Data},
    {0x76, 0x76, "DVB - related content section", Table_Action::Data},
    {0x77, 0x77, "DVB - content identifier section", Table_Action::Data},
    {0x78, 0x78, "DVB - MPE-FEC section", Table_Action::Data},
    {0x79, 0x79, "DVB - resolution notification section", Table_Action::Data},
    {0x7E, 0x7E, "DVB - discontinuity_information_section", Table_Action::Data},
    {0x7F, 0x7F, "DVB - selection_information_section", Table_Action::Later},
    {0x40, 0x7F, "DVB - reserved", Table_Action::Unknown},
    {0x80, 0x8F, "CA message, EMM, ECM", Table_Action::Unknown},
    {0xC0, 0xC0, "ATSC - Program Information Message", Table_Action::Lowercase_Data},
    {0xC1, 0xC1, "ATSC - Program Name Message", Table_Action::Later},
    {0xC2, 0xC2, "ATSC/SCTE - Network Information Message", Table_Action::Data},
    {0xC3, 0xC3, "ATSC/SCTE - Network Text Table (NTT)", Table_Action::Data},
    {0xC4, 0xC4, "ATSC/SCTE - Short Form Virtual Channel Table (S-VCT)", Table_Action::Data},
    {0xC5, 0xC5, "ATSC/SCTE - System Time Table (STT)", Table_Action::Data},
    {0xC6, 0xC6, "ATSC/SCTE - Subtitle Message", Table_Action::Data},
    {0xC7, 0xC7, "ATSC - Master Guide Table (MGT)", Table_Action::Later},
    {0xC8, 0xC8, "ATSC - Terrestrial Virtual Channel Table (TVCT)", Table_Action::Later},
    {0xC9, 0xC9, "ATSC - Cable Virtual Channel Table (CVCT) / Long-form Virtual Channel Table (L-VCT)",
     Table_Action::Later},
    {0xCA, 0xCA, "ATSC - Rating Region Table (RRT)", Table_Action::Later},
    {0xCB, 0xCB, "ATSC - Event Information Table (EIT)", Table_Action::Later},
    {0xCC, 0xCC, "ATSC - Extended Text Table (ETT)", Table_Action::Later},
    {0xCD, 0xCD, "ATSC - System Time Table (STT)", Table_Action::Later},
    {0xCE, 0xCE, "ATSC - Data Event Table (DET)", Table_Action::Data},
    {0xCF, 0xCF, "ATSC - Data Service Table (DST)", Table_Action::Data},
    {0xD0, 0xD0, "ATSC - Program Identifier Table (PIT)", Table_Action::Data},
    {0xD1, 0xD1, "ATSC - Network Resource Table (NRT)", Table_Action::Data},
    {0xD2, 0xD2, "ATSC - Long-term Service Table (L-TST)", Table_Action::Data},
    {0xD3, 0xD3, "ATSC - Directed Channel Change Table (DCCT)", Table_Action::Data},
    {0xD4, 0xD4, "ATSC - DCC Selection Code Table (DCCSCT)", Table_Action::Data},
    {0xD5, 0xD5, "ATSC - Selection Information Table (SIT)", Table_Action::Data},
    {0xD6, 0xD6, "ATSC - Aggregate Event Information Table (AEIT)", Table_Action::Later},
    {0xD7, 0xD7, "ATSC - Aggregate Extended Text Table (AETT)", Table_Action::Data},
    {0xD8, 0xD8, "ATSC - Cable Emergency Alert", Table_Action::Data},
    {0xD9, 0xD9, "ATSC - Aggregate Data Event Table", Table_Action::Data},
    {0xDA, 0xDA, "ATSC - Satellite VCT", Table_Action::Later},
    {0xDB, 0xDF, "ATSC/SCTE - reserved", Table_Action::Unknown},
    {0xFC, 0xFC, "SCTE - Splice", Table_Action::Splice},
    {0xFF, 0xFF, "forbidden", Table_Action::Unknown},
};

// The answer for values that no row covers: 0x90 to 0xBF, 0xE0 to 0xFB, 0xFD and 0xFE. Its own
// range is not tested.
constexpr Table_Label User_Private = {0x90, 0xFE, "User Private", Table_Action::Unknown};

// The first matching row wins, so the order of the rows matters. 0x42 finds its own row, while
// 0x43 falls through to the wide "DVB - reserved" row 0x40 to 0x7F; placed earlier, that row would
// hide the single tables after it.
const Table_Label& Find_Table(std::uint8_t table_id) {
    for (const Table_Label& entry : Table_Labels)
        if (table_id >= entry.First && table_id <= entry.Last) return entry;
    return User_Private;
}

} // namespace

File_Mpeg_Psi::File_Mpeg_Psi() {
    Parser_Label = "MpegTs";
    Force_Stream_Display = Global_Config::Instance().Get_MpegTs_ForceStreamDisplay();
}

File_Mpeg_Psi::~File_Mpeg_Psi() = default;

void File_Mpeg_Psi::Read_File_Header() {
    // The base for Section_Start, taken before pointer_field is read, so section offsets are
    // counted from the start of the input, including that byte and whatever it skips.
    Input_Start = Source_Offset + Buffer_Cursor;
    // A program stream map has no pointer_field; reading one would swallow the first byte of the
    // map.
    if (!From_TS) return;
    std::uint8_t pointer_field = 0;
    Read_UInt8(pointer_field, "pointer_field");
    // The end of a section that an earlier payload unit began.
    if (pointer_field != 0) Skip_Bytes(pointer_field, "payload");
}

// Called between sections: true lets the next header be read, false ends the parsing of this unit.
bool File_Mpeg_Psi::Test_Element_Header() {
    // At the very start of a program stream map no stuffing can precede the map, so its first byte
    // is not tested.
    if (!From_TS && Buffer_Cursor == 0) return true;
    // 0xFF after a section is stuffing up to the end of the payload unit.
    if (Buffer_Data[Buffer_Cursor] != 0xFF) return true;
    // Stuffing means that all sections of the unit have been read, so the results are filled in
    // before the parser is told to finish.
    Accept_Parser();
    Run_Fill();
    Request_Finish();
    return false;
}

void File_Mpeg_Psi::Read_Element_Header() {
    Section_Start = Source_Offset + Buffer_Cursor - Input_Start;
    if (!From_TS) {
        // A program stream map: its trailing CRC_32 stays outside the element and is not checked.
        table_id = 0xFF;
        section_syntax_indicator = false;
        Set_Header_Code_Named(No_Value, "program_stream_map");
        // Reserves the last four bytes for the CRC_32. With four bytes or fewer the size becomes 0
        // instead of wrapping around.
        Set_Header_Size(Element_Data_Size > 4 ? Element_Data_Size - 4 : 0);
        return;
    }
    // The length field ends with the third byte, so with less than that nothing can be decided
    // yet.
    if (Element_Data_Size < 3) {
        Mark_Element_Waiting();
        return;
    }
    Read_UInt8(table_id, "table_id");
    Begin_BitReading();
    Read_Bit_Flag(section_syntax_indicator, "section_syntax_indicator");
    Skip_Bit_Flag("private_indicator");
    Skip_Bits_UInt8(2, "reserved");
    Read_Bits_UInt16(12, section_length, "section_length");
    End_BitReading();

    // section_length counts the bytes after its own field. This is tested before the wait below,
    // so an impossible length is refused at once and not treated as a section still to be
    // completed.
    if (section_length < 3 || (section_syntax_indicator && section_length < 7)) {
        Reject_Parser("PSI");
        Mark_Data_Untrusted("section_length is too small");
        return;
    }
    // The three bytes up to the length field are not part of section_length: a value of 176 needs
    // 179 bytes. The comparison is done in 64 bits.
    if (3 + std::uint64_t(section_length) > Element_Data_Size) {
        // A section over several packets: the next payloads of the PID complete it.
        Mark_Element_Waiting();
        return;
    }
    // Tables 0x00 to 0x06 must use the long form. One that does not is treated like a CRC failure,
    // without computing anything.
    bool crc_error = !section_syntax_indicator && table_id <= 0x06;
    // The CRC runs over the whole section including its own CRC_32 field, which gives 0 for an
    // intact section. Table 0xC1 carries a CRC although it may use the short form; other short
    // sections are not checked.
    if (!crc_error && (section_syntax_indicator || table_id == 0xC1))
        crc_error = vosk::Crc32_Mpeg2(Buffer_Data + Buffer_Cursor, 3 + std::size_t(section_length)) != 0;
    if (crc_error) {
        // Has to happen while Buffer_Cursor still points to the start of the section, since the
        // header bytes are read from there.
        Forget_Failed_Section();
        // The whole section is held: the error is the section's, not a lack of bytes.
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("CRC error");
        Reject_Parser();
        return;
    }
    vosk::WideString name;
    name.Format_Int8u(table_id, 16);
    // The hexadecimal number serves as the title until Label_Element puts the table's name in its
    // place.
    Set_Header_Code_Named_Wide(table_id, name);
    Set_Header_Size(3 + std::uint64_t(section_length));
}

// The packet filter marked the section as met before it reached this parser; a copy that failed its CRC must not
// keep its next repetition from being parsed.
void File_Mpeg_Psi::Forget_Failed_Section() {
    // Only the long form has a section_number, so a short section has nothing to take back. The
    // length test also makes sure that bytes 3 to 6 belong to this section.
    if (!Tables || Pid >= Tables->Pids.size() || !section_syntax_indicator || section_length < 7) return;
    MpegTs_PidEntry& entry = *Tables->Pids[Pid];
    if (!entry.Has_Slot(table_id)) return;
    const std::uint8_t* section = Buffer_Data + Buffer_Cursor;
    // Taken from the raw bytes, because the member table_id_extension is set only in
    // Read_Element_Payload and still holds an earlier section's value. Counted from table_id,
    // bytes 3 and 4 are the extension and byte 6 is the section_number.
    const auto extension = static_cast<std::uint16_t>(section[3] << 8 | section[4]);
    auto& extensions = entry.Slot(table_id).Extensions;
    auto found = extensions.find(extension);
    // Clears just the mark of the failed section; the other sections of the same table stay marked
    // and are not parsed again.
    if (found != extensions.end()) found->second.Sections.reset(section[6]);
}

void File_Mpeg_Psi::Skip_Rest(const char* name) {
    // Does nothing when a reader has consumed everything, so it can be called after any of them.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, name);
}

void File_Mpeg_Psi::Read_Element_Payload() {
    const bool has_crc = section_syntax_indicator || table_id == 0xC1;
    if (From_TS && !section_syntax_indicator && table_id <= 0x06) {
        Skip_Rest("Data (section_syntax_indicator failed)");
        Request_Finish("PSI");
        return;
    }
    const std::uint64_t section_size = Element_Data_Size;
    // Hides the CRC_32 from the table readers, which take Element_Data_Size as their end. A
    // payload of 20 bytes looks like 16 to them; the full size is put back before the CRC is read.
    if (has_crc) Element_Data_Size = section_size >= 4 ? section_size - 4 : 0;
    if (From_TS && section_syntax_indicator) {
        // What the extension means depends on the table, so its field name is looked up by
        // table_id. The long header adds five bytes: the extension, one byte with the version, and
        // two section numbers.
        Read_UInt16_BE(table_id_extension, Get_Table_Id_Extension_Name(table_id));
        Begin_BitReading();
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt8(5, version_number, "version_number");
        Read_Bit_Flag(current_next_indicator, "current_next_indicator");
        End_BitReading();
        if (Trace_Active) Trace_ElementInfo_Add_String("Version=" + std::to_string(version_number));
        Read_UInt8(section_number, "section_number");
        if (Trace_Active) Trace_ElementInfo_Add_String("Section=" + std::to_string(section_number));
        Read_UInt8(last_section_number, "last_section_number");
    }
    // Keeps the extension under the name it has in these tables. Both members outlive the section
    // and are passed on by Parse_Descriptors, so descriptors in later tables can still refer to
    // them.
    switch (table_id) {
    case 0x00:
    case 0x42:
    case 0x46:
    case 0xC8:
    case 0xC9:
        transport_stream_id = table_id_extension;
        break;
    case 0x01:
        program_number = table_id_extension;
        break;
    default:
        break;
    }

    // A program stream map must not reach the table lookup: its temporary table_id of 0xFF would
    // be labelled "forbidden".
    if (!From_TS) {
        if (Tables) Parse_Program_Stream_Map();
        Skip_Rest("program_stream_map");
    } else {
        const Table_Label& table = Find_Table(table_id);
        Label_Element(table.Label);
        switch (table.Action) {
        case Table_Action::Pat:
            // Without tables a PAT or PMT is labelled but left unread; the CRC step below then
            // moves past it.
            if (Tables) Parse_PAT();
            break;
        case Table_Action::Pmt:
            if (Tables) Parse_PMT();
            break;
        case Table_Action::Descriptors:
            // These sections have no length field for their loop: it fills all that remains before
            // the CRC. The difference fits 16 bits, since a section_length has only 12.
            Descriptors_Length = static_cast<std::uint16_t>(Element_Data_Size - Element_Read_Offset);
            if (Descriptors_Length != 0) Parse_Descriptors();
            break;
        case Table_Action::Splice:
            Parse_Scte35_Splice_Info();
            break;
        case Table_Action::Unknown:
            Skip_Rest("Unknown");
            break;
        case Table_Action::Lowercase_Data:
            Skip_Rest("data");
            break;
        case Table_Action::Later:
            // False means that no reader took the table, and it is then passed over as plain data.
            if (!Parse_Service_Information()) Skip_Rest("Data");
            break;
        default:
            Skip_Rest("Data");
            break;
        }
    }

    if (has_crc) {
        Element_Data_Size = section_size;
        // With 20 bytes and a reader that stopped at 9, the offset moves to 16 so that the CRC is
        // read from its own place. The minimum keeps a payload shorter than four bytes from
        // wrapping below zero.
        if (Element_Read_Offset < Element_Data_Size - std::min<std::uint64_t>(4, Element_Data_Size))
            Element_Read_Offset = Element_Data_Size - 4; // a table that stopped early leaves its rest unread
        Skip_UInt32_BE("CRC32");
    }

    // With the service information read, the count of elementary streams still awaited no longer says that every
    // stream was found.
    if (Tables && table_id >= 0x40 && Per_File_Config && Per_File_Config->Get_File_ParseSpeed() >= 0.5F &&
        Tables->Pes_Pids_Pending != 0 && Tables->Pes_Pids_Pending != No_Value)
        Tables->Pes_Pids_Pending = No_Value;

    // The section reaches the end of the held data, so nothing can follow and the results are
    // filled in. Otherwise the next round starts at Test_Element_Header with another section or
    // stuffing.
    if (Buffer_Cursor + section_size >= Buffer_Length) {
        Accept_Parser();
        Run_Fill();
        Request_Finish();
    }
}

// A program stream map: the program-stream counterpart of a PMT, whose entries are indexed by stream_id. Its
// descriptors are read as those of a PMT.
void File_Mpeg_Psi::Parse_Program_Stream_Map() {
    MpegTs_Tables& tables = *Tables;
    // Entries are indexed by an 8-bit stream_id, so 256 records cover every value. A table that is
    // already large enough is left as it is.
    if (tables.Pids.size() < 256) tables.Pids.Reset(256);
    Label_Element("program_stream_map");
    // Lets the descriptor readers treat the map as a PMT. Many of them store results only for
    // table_id 0x02, so under 0xFF those fields would be shown but not kept.
    table_id = 0x02;
    bool single_extension_stream = false;
    std::uint16_t map_length = 0;
    Begin_BitReading();
    Skip_Bit_Flag("current_next_indicator");
    Read_Bit_Flag(single_extension_stream, "single_extension_stream_flag");
    Skip_Bit_Flag("reserved");
    Skip_Bits_UInt8(5, "program_stream_map_version");
    Skip_Bits_UInt8(7, "reserved");
    Skip_MarkBit_1();
    End_BitReading();
    Read_UInt16_BE(Descriptors_Length, "program_stream_info_length");
    // In_ES_Loop is not yet set at this point, so these descriptors apply to the program as a
    // whole.
    if (Descriptors_Length != 0) Parse_Descriptors();
    Read_UInt16_BE(map_length, "elementary_stream_map_length");
    std::uint64_t counted = 0;
    // Bounded twice, by the element and by the declared map length, so a map_length larger than
    // the data cannot carry the loop past the end.
    while (Element_Read_Offset < Element_Data_Size && counted < map_length && Is_Element_Usable()) {
        Push_Element();
        std::uint8_t type = 0, id = 0;
        Read_UInt8(type, "stream_type");
        if (Trace_Active && Trace_Level > 0.7F) Trace_ElementInfo_Add_Text(Get_Stream_Type_Info(type, 0));
        Read_UInt8(id, "elementary_stream_id");
        Read_UInt16_BE(Descriptors_Length, "ES_info_length");
        // Saved because Descriptors_Length may be reduced below, while the count needs the full
        // declared size. An ES_info_length of 9 with a pseudo descriptor leaves 6 bytes of
        // descriptors but still advances the count by 9 + 4.
        const std::uint64_t info_length = Descriptors_Length;
        // Stream_id 0xFD announces an extended stream_id, carried in a three-byte pseudo
        // descriptor at the head of the loop. It is read here because it is not an ordinary
        // descriptor, and its bytes are taken off the length handed on.
        if (id == 0xFD && !single_extension_stream) {
            Skip_UInt8("pseudo_descriptor_tag");
            Skip_UInt8("pseudo_descriptor_length");
            Begin_BitReading();
            Skip_MarkBit_1();
            Skip_Bits_UInt8(7, "elementary_stream_id_extension");
            End_BitReading();
            if (Descriptors_Length >= 3) Descriptors_Length = static_cast<std::uint16_t>(Descriptors_Length - 3);
        }
        if (Descriptors_Length != 0) {
            // The stream_id takes the place of a PID, matching the index used for the records. All
            // three have to be set anew for each entry, since Parse_Descriptors clears the loop
            // flag when it is done.
            elementary_PID = id;
            stream_type = type;
            In_ES_Loop = true;
            Parse_Descriptors();
        }
        vosk::WideString name;
        name.Format_Int8u(id, 16);
        // The element was opened before its id was known, so it gets its title only on closing.
        Pop_Element_Retitled(name);
        // Done outside the descriptor branch, so a stream without descriptors is recorded too. A
        // repeated id overwrites the type of the earlier entry.
        if (Is_Element_Usable()) {
            MpegTs_PidEntry& entry = *tables.Pids[id];
            entry.Stream_Type = type;
            entry.Infos["CodecID"] = vosk::Make_WideString_Int64u(type);
        }
        // The 4 stands for stream_type, stream_id and the two length bytes. Two entries with 6
        // bytes of descriptors each count 20.
        counted += info_length + 4;
    }
}

void File_Mpeg_Psi::Parse_Descriptors() {
    // The first test protects the subtraction in the second, which would wrap around for an offset
    // past the end.
    if (Element_Read_Offset > Element_Data_Size || Descriptors_Length > Element_Data_Size - Element_Read_Offset) {
        // As with a CRC error, all the bytes are held, so the fault is in the data and waiting for
        // more would not help.
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("Descriptor size too big");
        return;
    }
    // Each loop gets a fresh parser. The position in the tables is copied in and nothing is copied
    // back: what the descriptors learn returns through the shared Tables. A new context field must
    // be added to this list to reach the descriptor readers.
    File_Mpeg_Descriptors descriptors;
    descriptors.Tables = Tables;
    descriptors.transport_stream_id = transport_stream_id;
    descriptors.Pid = Pid;
    descriptors.table_id = table_id;
    descriptors.table_id_extension = table_id_extension;
    descriptors.elementary_PID = elementary_PID;
    descriptors.program_number = program_number;
    descriptors.stream_type = stream_type;
    descriptors.event_id = event_id;
    descriptors.In_ES_Loop = In_ES_Loop;
    descriptors.In_Program_Loop = In_Program_Loop;
    descriptors.In_Event_Loop = In_Event_Loop;
    if (Descriptors_Length != 0) {
        Push_Element_Named("Descriptors");
        Start_Sub_Parser(&descriptors);
        Feed_Sub_Parser(&descriptors, Getter_Position(), Descriptors_Length, true, 1.0);
        // The sub-parser was given a pointer and a length and keeps its own position, so the
        // loop's bytes have to be stepped over here.
        Element_Read_Offset += Descriptors_Length;
        Pop_Element();
    }
    // The flags are good for one call. A caller sets the right one just before each loop, and
    // clearing them keeps a later program-level loop from being taken for a stream's.
    In_ES_Loop = false;
    In_Program_Loop = false;
    In_Event_Loop = false;
}

// Looks at the end of the path only, so any folder or drive may precede it, and ignores letter
// case. Separators must be forward slashes.
bool Is_Ssif_Stream_Path(const vosk::WideString& name) {
    static constexpr char16_t Folder[] = u"/bdmv/stream/ssif/";
    // The array size includes the terminating zero, hence the - 1; the folder part is 18
    // characters long.
    static constexpr std::size_t Folder_Length = sizeof Folder / sizeof Folder[0] - 1;
    // The tail is 18 + 5 + 5 = 28 characters. "/BDMV/STREAM/SSIF/00001.ssif" fits exactly, while a
    // name of four or six characters before the extension shifts the folder part and fails.
    static constexpr std::size_t Tail_Length = Folder_Length + 5 + 5; // five characters, ".ssif"
    // A shorter path cannot match, and without this test the start position of the substring would
    // wrap around.
    if (name.size() < Tail_Length) return false;
    vosk::WideString tail = name.substr(name.size() - Tail_Length);
    tail.Convert_To_Lower();
    // The five characters between folder and extension are not examined, so they need not be
    // digits.
    return tail.compare(0, Folder_Length, Folder) == 0 && tail.compare(Tail_Length - 5, 5, u".ssif") == 0;
}

} // namespace orbicle
