// DVB service information (ETSI EN 300 468): the network information, service description and selection
// information tables, the event information tables and the time tables; and the table_id dispatch of the DVB and
// ATSC service-information handlers.
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"

#include "parsers/container/mpegsys/Dvb_Names.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include "Smpte_Timecode.h"

namespace orbicle {

namespace {

// The date and time text "YYYY-MM-DD HH:MM:SS UTC" of a Modified Julian Date and six BCD digits.
vosk::WideString Dvb_Date_Time(std::uint16_t date, std::uint32_t time) {
    // Date 40587 with time 0x123456 gives "1970-01-01 12:34:56 UTC": the day count is decimal,
    // while each hex digit of the time is one decimal digit.
    std::string text = vosk::Format_Mjd_Date(date);
    text += ' ';
    text += vosk::Format_Bcd_Time(time);
    text += " UTC";
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

} // namespace

const char* Get_Dvb_Running_Status_Name(std::uint8_t running_status) {
    static constexpr const char* Names[8] = {
        "", "Not running", "Starts in a few seconds", "Pausing", "Running", "Reserved", "Reserved", "Reserved"};
    // The mask keeps the index within the eight names for any byte, so 9 reads as 1; the callers
    // pass 3-bit fields, which it leaves unchanged.
    return Names[running_status & 7];
}

// The null test here covers the handlers below, which dereference Tables without a test of their
// own. A false result means that nothing was read, so the caller can deal with the section itself.
bool File_Mpeg_Psi::Parse_Service_Information() {
    if (!Tables) return false;
    // Event tables fill a whole range of table_ids, so they are tested before the switch.
    // Parse_Dvb_Eit reads table_id again to tell the actual transport stream from others.
    if (table_id >= 0x4E && table_id <= 0x6F) {
        Parse_Dvb_Eit();
        return true;
    }
    switch (table_id) {
    case 0x40:
        Parse_Dvb_Nit();
        return true;
    case 0x42:
    case 0x46:
        Parse_Dvb_Sdt();
        return true;
    case 0x70:
        Parse_Dvb_Tdt();
        return true;
    case 0x73:
        Parse_Dvb_Tot();
        return true;
    case 0x7F:
        Parse_Dvb_Sit();
        return true;
    case 0xC1:
        Parse_Atsc_Pnm();
        return true;
    case 0xC7:
        Parse_Atsc_Mgt();
        return true;
    case 0xC8:
    case 0xC9:
    case 0xDA:
        Parse_Atsc_Vct();
        return true;
    case 0xCA:
        Parse_Atsc_Rrt();
        return true;
    case 0xCB:
        Parse_Atsc_Eit();
        return true;
    case 0xCC:
        Parse_Atsc_Ett();
        return true;
    case 0xCD:
        Parse_Atsc_Stt();
        return true;
    case 0xD6:
        Parse_Atsc_Aeit();
        return true;
    default:
        return false;
    }
}

// Walks the transport streams of a network. Each transport_stream_id goes into the member so that
// the descriptors that follow are parsed in its context.
void File_Mpeg_Psi::Parse_Dvb_Nit() {
    // Once a program name message has been seen, the stream is taken as ATSC cable, where this
    // table_id has a different layout, and reading it as a network table would store a wrong
    // network name.
    if (ATSC_PNM_Seen) {
        Skip_Rest("Unknown ATSC");
        return;
    }
    Begin_BitReading();
    Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt16(12, Descriptors_Length, "network_descriptors_length");
    End_BitReading();
    if (Descriptors_Length != 0) Parse_Descriptors();
    Begin_BitReading();
    Skip_Bits_UInt8(4, "reserved");
    // The length is skipped because the loop below simply runs to the end of the element.
    Skip_Bits_UInt16(12, "transport_stream_loop_length");
    End_BitReading();
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element();
        Read_UInt16_BE(transport_stream_id, "transport_stream_id");
        if (Trace_Active && Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt16(transport_stream_id);
        std::uint16_t original_network_id = 0;
        Read_UInt16_BE(original_network_id, "original_network_id");
        const std::string network = Get_Dvb_Original_Network_Name(original_network_id);
        if (Trace_Active) Trace_FieldInfo_Add_String(network);
        Begin_BitReading();
        Skip_Bits_UInt8(4, "reserved");
        Read_Bits_UInt16(12, Descriptors_Length, "transport_descriptors_length");
        End_BitReading();
        if (Descriptors_Length != 0) Parse_Descriptors();
        Pop_Element();
        // There is one name for all streams, so the last entry read in full decides it.
        if (Is_Element_Usable()) Tables->Original_Network_Name.Decode_Utf8(network);
    }
}

void File_Mpeg_Psi::Parse_Dvb_Sdt() {
    Skip_UInt16_BE("original_network_id");
    Skip_UInt8("reserved_future_use");
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element();
        std::uint64_t next = 0;
        // Looks ahead without moving. Five bytes are the fixed part of a service entry: 16 bits of
        // id plus 24 bits of flags and length. With fewer left, next stays 0 and cannot match the
        // filler pattern.
        if (Element_Data_Size - Element_Read_Offset >= 5) Peek_UInt40_BE(next);
        // Five bytes of 0xFF are filler, not a service. The rest is skipped, and the element is
        // closed before the break to balance Push_Element.
        if (next == 0xFFFFFFFFFFULL) {
            Skip_Rest("Junk");
            Pop_Element_Retitled(u"Junk");
            break;
        }
        std::uint8_t running_status = 0;
        Read_UInt16_BE(program_number, "service_id");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved_future_use");
        Skip_Bit_Flag("EIT_schedule_flag");
        Skip_Bit_Flag("EIT_present_following_flag");
        Read_Bits_UInt8(3, running_status, "running_status");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Running_Status_Name(running_status));
        Skip_Bit_Flag("free_CA_mode");
        Read_Bits_UInt16(12, Descriptors_Length, "ES_info_length");
        End_BitReading();
        // Makes the descriptors apply to the service just read; program_number holds its
        // service_id. The flag is cleared after the loop so that it does not leak into a later
        // descriptor loop.
        In_Program_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_Program_Loop = false;
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(program_number));
    }
}

// The descriptors before the loop describe the whole transmission and are parsed without the
// program flag; those inside the loop are parsed with it, under the service_id stored in
// program_number.
void File_Mpeg_Psi::Parse_Dvb_Sit() {
    Begin_BitReading();
    Skip_Bits_UInt8(4, "DVB_reserved_for_future_use");
    Read_Bits_UInt16(12, Descriptors_Length, "transmission_info_loop_length");
    End_BitReading();
    if (Descriptors_Length != 0) Parse_Descriptors();
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element();
        std::uint8_t running_status = 0;
        Read_UInt16_BE(program_number, "service_id");
        Begin_BitReading();
        Skip_Bit_Flag("DVB_reserved_future_use");
        Read_Bits_UInt8(3, running_status, "running_status");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Running_Status_Name(running_status));
        Read_Bits_UInt16(12, Descriptors_Length, "service_loop_length");
        End_BitReading();
        In_Program_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_Program_Loop = false;
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(program_number));
    }
}

void File_Mpeg_Psi::Parse_Dvb_Eit() {
    MpegTs_Tables& tables = *Tables;
    // Raised before anything is read, so even an empty section counts as a guide change.
    tables.Dvb_Epg_Changed = true;
    Read_UInt16_BE(transport_stream_id, "transport_stream_id");
    // The events of the actual transport stream belong to the one the PAT names, whatever the section says.
    if (table_id == 0x4E || (table_id >= 0x50 && table_id <= 0x5F)) transport_stream_id = tables.Transport_Stream_Id;
    Skip_UInt16_BE("original_network_id");
    Skip_UInt8("segment_last_section_number");
    Skip_UInt8("last_table_id");
    // A section with no events is normal, and its element is suppressed instead of being shown
    // empty.
    if (Element_Read_Offset >= Element_Data_Size) {
        Suppress_Element();
        return;
    }
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element();
        std::uint16_t date = 0;
        std::uint32_t time = 0, duration = 0;
        std::uint8_t running_status = 0;
        Read_UInt16_BE(event_id, "event_id");
        Read_UInt16_BE(date, "start_time (date)");
        if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Mjd_Date(date));
        Read_UInt24_BE(time, "start_time (time)");
        if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Bcd_Time(time));
        Read_UInt24_BE(duration, "duration");
        if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Bcd_Time(duration));
        Begin_BitReading();
        Read_Bits_UInt8(3, running_status, "running_status");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Running_Status_Name(running_status));
        Skip_Bit_Flag("free_CA_mode");
        Read_Bits_UInt16(12, Descriptors_Length, "descriptors_loop_length");
        End_BitReading();
        // While this is set, the descriptor loop knows that its descriptors describe event_id,
        // which is why the id was read into the member.
        In_Event_Loop = true;
        if (Descriptors_Length != 0) Parse_Descriptors();
        In_Event_Loop = false;
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(event_id));
        // Stops before a partly read event is stored; the events before it in the section are
        // kept.
        if (!Is_Element_Usable()) break;
        // In an event table the header's table_id_extension is the service_id, so it serves as the
        // program number here.
        MpegTs_ProgramEntry* program = tables.Find_Or_Add_Program(transport_stream_id, table_id_extension);
        if (!program) continue;
        // Events are kept apart by table_id as well as by event_id, so the same event in two
        // tables has two entries, and a repeat within one table updates its own.
        MpegTs_DvbEvent& event = program->Dvb_Events[table_id][event_id];
        event.Start_Time = Dvb_Date_Time(date, time);
        event.Duration.Decode_Utf8(vosk::Format_Bcd_Time(duration));
        // Status 0 has an empty name, so it is not stored and a status known from an earlier
        // section survives.
        if (running_status != 0) event.Running_Status.Decode_Utf8(Get_Dvb_Running_Status_Name(running_status));
        program->Dvb_Epg_Changed = true;
    }
}

// Returns a text even when a read failed, so callers test Is_Element_Usable before they store it.
vosk::WideString File_Mpeg_Psi::Read_Dvb_Utc_Time(const char* date_name, const char* time_name) {
    std::uint16_t date = 0;
    std::uint32_t time = 0;
    Read_UInt16_BE(date, date_name);
    if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Mjd_Date(date));
    Read_UInt24_BE(time, time_name);
    if (Trace_Active) Trace_FieldInfo_Add_String(vosk::Format_Bcd_Time(time));
    return Dvb_Date_Time(date, time);
}

void File_Mpeg_Psi::Parse_Dvb_Tdt() {
    const vosk::WideString text = Read_Dvb_Utc_Time("UTC_time (date)", "UTC_time (time)");
    if (Is_Element_Usable()) Store_Utc_Time(text);
}

// Has the same date and time as Parse_Dvb_Tdt, then descriptors and a checksum field that is read
// here as part of the table. The text is built first but stored only when all of this has been
// read.
void File_Mpeg_Psi::Parse_Dvb_Tot() {
    const vosk::WideString text = Read_Dvb_Utc_Time("UTC_time (date)", "UTC_time (time)");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "DVB_reserved_for_future_use");
    Read_Bits_UInt16(12, Descriptors_Length, "transmission_info_loop_length");
    End_BitReading();
    if (Descriptors_Length != 0) Parse_Descriptors();
    Skip_UInt32_BE("CRC32");
    if (Is_Element_Usable()) Store_Utc_Time(text);
}

// Used by the DVB time tables and the ATSC system time table. With 10:00, 10:01 and 10:02 arriving
// in turn, the start stays at 10:00 and the end moves to 10:02. An empty text leaves the start
// open for the next one.
void File_Mpeg_Psi::Store_Utc_Time(const vosk::WideString& text) {
    MpegTs_Tables& tables = *Tables;
    if (tables.Start_Time_Text.empty()) tables.Start_Time_Text = text;
    tables.End_Time_Text = text;
    tables.End_Time_Changed = true;
}

} // namespace orbicle
