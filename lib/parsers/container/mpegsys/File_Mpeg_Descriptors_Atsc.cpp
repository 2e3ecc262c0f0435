// The ATSC descriptors (ATSC A/65, A/52 annex A): AC-3 audio, caption service, content advisory, extended channel
// name, service location and component name.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/Atsc_Multiple_String.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

namespace {

// Indexed by sample_rate_code, in Hz. The code has three bits, so values 4 to 7 have no entry and
// each use tests for less than 4 first.
constexpr std::uint32_t Ac3_Sample_Rates[4] = {48000, 44100, 32000, 0};
// Indexed by bit_rate_code, in thousands of bits per second. The code has six bits but the table
// has 19 entries, hence the tests against 19; code 10 gives 192, stored as 192000.
constexpr std::uint16_t Ac3_Bit_Rates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                             192, 224, 256, 320, 384, 448, 512, 576, 640};
// Indexed by the lower eight values of num_channels. Code 0 is two separate mono channels and so
// counts 2, code 7 counts 5. Values 8 to 15 have no entry and leave the channel count unset.
constexpr std::uint8_t Ac3_Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
// Four entries match the two-bit surround_mode, so the index needs no range test. Codes 0 and 3
// add an empty text. Priority_Names works the same way.
constexpr const char* Surround_Names[4] = {"", "Not Dolby Surround encoded", "Dolby Surround encoded", ""};
constexpr const char* Priority_Names[4] = {"", "Primary Audio", "Other Audio", ""};

} // namespace

// Accepts MPEG tables as well as ATSC ones. Without Tables it declines every tag, so the functions
// called from here can use the pointer unchecked. ATSC tags that have a name but no case, such as
// 0x80, return false unread and Read_Element_Payload skips them.
bool File_Mpeg_Descriptors::Parse_Atsc_Descriptor(std::uint8_t tag) {
    if (!Tables || !((table_id >= 0x01 && table_id <= 0x3F) || (table_id >= 0xC0 && table_id <= 0xDF))) return false;
    switch (tag) {
    case 0x81:
        Parse_Atsc_Ac3_Audio_Descriptor();
        return true;
    case 0x86:
        Parse_Caption_Service_Descriptor();
        return true;
    case 0x87:
        Parse_Content_Advisory_Descriptor();
        return true;
    case 0xA0:
        Parse_Extended_Channel_Name_Descriptor();
        return true;
    case 0xA1:
        Parse_Service_Location_Descriptor();
        return true;
    case 0xA3:
        Parse_Component_Name_Descriptor();
        return true;
    default:
        return false;
    }
}

void File_Mpeg_Descriptors::Read_Atsc_Multiple_String(vosk::WideString& text, const char* name) {
    Read_Atsc_Multiple_String_With(*this, text, name, true);
}

// The first three bytes (3+5, 6+2 and 3+4+1 bits) are read unconditionally; everything after them
// is optional and is read while payload remains.
void File_Mpeg_Descriptors::Parse_Atsc_Ac3_Audio_Descriptor() {
    const bool detailed = Trace_Active && Trace_Level > 0.7F;
    std::uint8_t sample_rate_code = 0, bit_rate_code = 0, surround_mode = 0, bsmod = 0, num_channels = 0;
    Begin_BitReading();
    Read_Bits_UInt8(3, sample_rate_code, "sample_rate_code");
    if (detailed && sample_rate_code < 4)
        Trace_FieldInfo_Add_String(std::to_string(Ac3_Sample_Rates[sample_rate_code]) + " Hz");
    Skip_Bits_UInt8(5, "bsid");
    Read_Bits_UInt8(6, bit_rate_code, "bit_rate_code");
    if (detailed && bit_rate_code < 19)
        Trace_FieldInfo_Add_String(std::to_string(Ac3_Bit_Rates[bit_rate_code] * 1000) + " Kbps");
    Read_Bits_UInt8(2, surround_mode, "surround_mode");
    if (detailed) Trace_FieldInfo_Add_Text(Surround_Names[surround_mode]);
    Read_Bits_UInt8(3, bsmod, "bsmod");
    Read_Bits_UInt8(4, num_channels, "num_channels");
    if (detailed && num_channels < 8)
        Trace_FieldInfo_Add_String(std::to_string(Ac3_Channels[num_channels]) + " channels");
    Skip_Bit_Flag("full_svc");
    End_BitReading();
    // The values are stored before the optional tail is read, so a tail that is cut short cannot
    // lose them. Outside the elementary stream loop of a PMT they are traced and not kept.
    if (Is_Element_Usable() && table_id == 0x02 && In_ES_Loop) {
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        entry.Coding_Descriptor_Tag = 0x81;
        if (sample_rate_code < 4)
            entry.Infos["SamplingRate"] = vosk::Make_WideString_Int64u(Ac3_Sample_Rates[sample_rate_code]);
        if (bit_rate_code < 19)
            entry.Infos["BitRate"] = vosk::Make_WideString_Int64u(Ac3_Bit_Rates[bit_rate_code] * 1000U);
        if (num_channels < 8) entry.Infos["Channel(s)"] = vosk::Make_WideString_Int64u(Ac3_Channels[num_channels]);
    }
    const auto more = [this] { return Element_Read_Offset < Element_Data_Size; };
    if (more()) Skip_UInt8("langcod");
    // The second language code is present just for num_channels 0, where the two mono channels may
    // each have a language.
    if (more() && num_channels == 0) Skip_UInt8("langcod2");
    if (more()) {
        // The meaning of this byte depends on bsmod: values 0 and 1 are main services with an id
        // and a priority, higher values are associated services with a set of flags.
        if (bsmod > 1) {
            Skip_UInt8("asvcflags");
        } else {
            std::uint8_t priority = 0;
            Begin_BitReading();
            Skip_Bits_UInt8(3, "mainid");
            Read_Bits_UInt8(2, priority, "priority");
            if (detailed) Trace_FieldInfo_Add_Text(Priority_Names[priority]);
            Skip_Bits_UInt8(3, "reserved");
            End_BitReading();
        }
    }
    if (more()) {
        std::uint8_t textlen = 0;
        bool unicode = false;
        Begin_BitReading();
        Read_Bits_UInt8(7, textlen, "textlen");
        Read_Bit_Flag(unicode, "text_code");
        End_BitReading();
        if (detailed && unicode) Trace_FieldInfo_Add_Text("Unicode");
        Skip_Text_Local(textlen, "text");
    }
    if (more()) {
        bool language_flag = false, language_flag_2 = false;
        Begin_BitReading();
        Read_Bit_Flag(language_flag, "language_flag");
        Read_Bit_Flag(language_flag_2, "language_flag_2");
        Skip_Bits_UInt8(6, "reserved");
        End_BitReading();
        if (language_flag) Skip_Text_UTF8(3, "language1");
        if (language_flag_2) Skip_Text_UTF8(3, "language2");
    }
    if (more()) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "additional_info");
}

void File_Mpeg_Descriptors::Parse_Caption_Service_Descriptor() {
    if (Per_File_Config) Per_File_Config->Caption_Descriptor_Seen = 1;
    // Stays null when the loop has no place to keep captions. The services are then still read and
    // traced, but not stored.
    Caption_Service_Map* target = nullptr;
    if (In_Event_Loop) {
        // A Pid beyond the table falls back to event table number 0 instead of indexing out of
        // range.
        const std::uint16_t table_number =
            Pid < Tables->Pids.size() ? Tables->Pids[Pid]->Atsc_Table_Number : std::uint16_t(0);
        auto& event = Tables->Atsc_Sources[table_id_extension].Eit_Tables[table_number][event_id];
        // A fresh map replaces the one from an earlier descriptor, so repeated tables do not
        // append the same languages again. The event owns the map and target just borrows it. The
        // other two branches start from empty maps for the same reason.
        event.Caption_Services = std::make_unique<Caption_Service_Map>();
        target = event.Caption_Services.get();
    } else if (In_ES_Loop) {
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        entry.Caption_Services.Line21_Languages.clear();
        entry.Caption_Services.Dtvcc_Services.clear();
        entry.Has_Caption_Services = true;
        target = &entry.Caption_Services;
    } else if (In_Program_Loop) {
        if (MpegTs_ProgramEntry* program = Tables->Find_Or_Add_Program(transport_stream_id, program_number)) {
            program->Caption_Services = std::make_unique<Caption_Service_Map>();
            target = program->Caption_Services.get();
        }
    }
    std::uint8_t number_of_services = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt8(5, number_of_services, "number_of_services");
    End_BitReading();
    // Each service takes 6 bytes: 3 of language, then 8 and 16 bits of flags.
    for (unsigned n = 0; n < number_of_services && Is_Element_Usable(); ++n) {
        Push_Element_Named("service");
        vosk::WideString language;
        bool digital_cc = false, line21_field = false;
        std::uint8_t service_number = 0;
        Read_Text_ISO_8859_1(3, language, "language");
        Begin_BitReading();
        Read_Bit_Flag(digital_cc, "digital_cc");
        Skip_Bit_Flag("reserved");
        if (digital_cc) {
            Read_Bits_UInt8(6, service_number, "caption_service_number");
        } else {
            Skip_Bits_UInt8(5, "reserved");
            Read_Bit_Flag(line21_field, "line21_field");
            if (line21_field && number_of_services == 1) line21_field = false;
        }
        Skip_Bit_Flag("easy_reader");
        Skip_Bit_Flag("wide_aspect_ratio");
        Skip_Bits_UInt16(14, "reserved");
        End_BitReading();
        Pop_Element();
        // Without a target the loop goes on for the trace; after a failed read the loop condition
        // ends it.
        if (!Is_Element_Usable() || !target) continue;
        std::string& languages = digital_cc ? target->Dtvcc_Services[service_number].Language
                                            : target->Line21_Languages[static_cast<std::uint8_t>(line21_field)];
        if (!languages.empty()) languages += ", ";
        languages += language.Encode_Utf8();
    }
}

void File_Mpeg_Descriptors::Parse_Content_Advisory_Descriptor() {
    std::uint8_t regions = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(2, "reserved");
    Read_Bits_UInt8(6, regions, "rating_region_count");
    End_BitReading();
    // Both counts come from the stream, up to 63 regions of up to 255 dimensions, so each loop
    // also stops once the element is unusable. The ratings are traced and not stored.
    for (unsigned r = 0; r < regions && Is_Element_Usable(); ++r) {
        Push_Element_Named("rating_region");
        std::uint8_t dimensions = 0;
        Skip_UInt8("rating_region");
        Read_UInt8(dimensions, "rated_dimensions");
        for (unsigned d = 0; d < dimensions && Is_Element_Usable(); ++d) {
            Push_Element_Named("rated_dimension");
            Skip_UInt8("rating_dimension_j");
            Begin_BitReading();
            Skip_Bits_UInt8(4, "reserved");
            Skip_Bits_UInt8(4, "rating_value");
            End_BitReading();
            Pop_Element();
        }
        Pop_Element();
    }
}

void File_Mpeg_Descriptors::Parse_Extended_Channel_Name_Descriptor() {
    vosk::WideString title;
    Read_Atsc_Multiple_String(title, "title");
    if (!Is_Element_Usable() || !In_Program_Loop || title.empty()) return;
    // The name is kept for these three table ids alone. The program is then looked up under
    // table_id_extension, not under transport_stream_id as for captions.
    if (table_id != 0xC8 && table_id != 0xC9 && table_id != 0xDA) return;
    if (MpegTs_ProgramEntry* program = Tables->Find_Or_Add_Program(table_id_extension, program_number))
        program->Infos["ServiceName"] = title;
}

void File_Mpeg_Descriptors::Parse_Service_Location_Descriptor() {
    std::uint8_t elements = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Skip_Bits_UInt16(13, "PCR_PID");
    End_BitReading();
    Read_UInt8(elements, "number_elements");
    for (unsigned n = 0; n < elements && Is_Element_Usable(); ++n) {
        // The element is opened without a name because its PID has not been read yet;
        // Pop_Element_Retitled supplies it afterwards.
        Push_Element();
        std::uint16_t pid = 0;
        vosk::WideString language;
        Skip_UInt8("stream_type");
        Begin_BitReading();
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt16(13, pid, "elementary_PID");
        End_BitReading();
        Read_Text_UTF8(3, language, "ISO_639_language_code");
        vosk::WideString name;
        Pop_Element_Retitled(name.Format_Hex4(pid));
        // A 13-bit PID can be as high as 8191, so it is checked against the size of the table
        // before use.
        if (!Is_Element_Usable() || pid >= Tables->Pids.size()) continue;
        // The first language wins: one already stored for the PID, by this or another descriptor,
        // is not replaced.
        vosk::WideString& stored = Tables->Pids[pid]->Infos["Language"];
        if (stored.empty()) stored = language;
    }
}

void File_Mpeg_Descriptors::Parse_Component_Name_Descriptor() {
    vosk::WideString name;
    Read_Atsc_Multiple_String(name, "name");
    // An empty name is dropped so that it does not overwrite one stored earlier.
    if (Is_Element_Usable() && table_id == 0x02 && In_ES_Loop && !name.empty())
        Tables->Pids[elementary_PID]->Infos["Name"] = name;
}

} // namespace orbicle
