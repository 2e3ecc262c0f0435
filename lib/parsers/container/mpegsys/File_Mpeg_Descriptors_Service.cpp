// The DVB descriptors of ETSI EN 300 468 that describe networks, transport streams, services and events: network
// name, service list, satellite and terrestrial delivery systems, service, linkage, multilingual service name,
// private data specifier, partial transport stream, data broadcast, short event, component, content and parental
// rating.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "config/Global_Config.h"
#include "parsers/container/mpegsys/Dvb_Names.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

namespace {

// The ISO 639-2 code as its two-letter form when there is one, else as three characters.
vosk::WideString Language_Text(std::uint32_t code) {
    vosk::WideString three;
    three.Format_Code3(code);
    const vosk::WideString& two = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(three);
    // Returning by value copies whichever string is chosen, so the caller holds neither the local
    // nor the reference obtained from the configuration.
    return two.empty() ? three : two;
}

// Prefixes a text with its language code, so "en" and "News" give "en:News". An empty text still
// leaves "en:", which means the result is never empty.
vosk::WideString Tagged(const vosk::WideString& language, const vosk::WideString& text) {
    vosk::WideString value = language;
    value += u":";
    value += text;
    return value;
}

// Indexed by linkage_type from 0 to 6. Linkage_Type_Name holds the matching bound of 7, so a new
// entry needs that bound raised too.
constexpr const char* Linkage_Type_Names[] = {"reserved for future use",
                                              "information service",
                                              "Electronic Programme Guide (EPG) service",
                                              "CA replacement service",
                                              "transport stream containing complete Network/Bouquet SI",
                                              "service replacement service",
                                              "data broadcast service"};

// Values 0x07 to 0x7F, and 0xFF, reach the last return, while 0x80 to 0xFE form the user range.
// The bound check comes first because the field is a full byte and the array has only seven names.
const char* Linkage_Type_Name(std::uint8_t type) {
    if (type < 7) return Linkage_Type_Names[type];
    if (type >= 0x80 && type <= 0xFE) return "user defined";
    return "reserved for future use";
}

// This table and the other terrestrial ones below have one entry for each value their bit field
// can take: eight for three bits, four for two. The parser therefore indexes them without a range
// check. An empty string stands for a value that has no name here.
constexpr const char* Bandwidth_Names[8] = {"8 MHz", "7 MHz", "6 MHz", "5 MHz", "", "", "", ""};
constexpr const char* Constellation_Names[4] = {"QPSK", "16-QAM", "64-QAM", ""};
// The top bit of the value selects the interleaver and the low two bits the hierarchy, so 5
// (binary 101) reads "1, in-depth interleaver".
constexpr const char* Hierarchy_Names[8] = {"non-hierarchical, native interleaver",
                                            "1, native interleaver",
                                            "2, native interleaver",
                                            "4, native interleaver",
                                            "non-hierarchical, in-depth interleaver",
                                            "1, in-depth interleaver",
                                            "2, in-depth interleaver",
                                            "4, in-depth interleaver"};
constexpr const char* Code_Rate_Names[8] = {"1/2", "2/3", "3/4", "5/6", "7/8", "", "", ""};
constexpr const char* Guard_Interval_Names[4] = {"1/32", "1/16", "1/8", "1/4"};
constexpr const char* Transmission_Mode_Names[4] = {"2k mode", "8k mode", "4k mode", ""};
// The order is the bit order: Parse_Component_Descriptor reads one flag per entry, and the string
// serves both as field name and as trace text. Reordering entries would attach names to the wrong
// bits.
constexpr const char* Component_Flag_Names[5] = {
    "content is pre-rendered for consumption with headphones", "content enables interactivity",
    "content enables dialogue enhancement", "content contains spoken subtitles", "content contains audio description"};
// Indexed by the two-bit layout field. Entry 0 is empty, and the parser skips it when tracing.
constexpr const char* Channel_Layout_Names[4] = {"", "stereo", "two-dimensional", "three-dimensional"};

// The decimal number of the BCD digits of value (count nibbles, most significant first); digits above 9 are taken
// at their binary value.
std::uint64_t Bcd_Number(std::uint32_t value, unsigned count) {
    std::uint64_t number = 0;
    // The test precedes the decrement, so the body sees n from count - 1 down to 0 without the
    // unsigned counter causing trouble at zero. A count of 0 gives 0, and count must not exceed 8,
    // or the shift would reach the width of value.
    for (unsigned n = count; n-- > 0;)
        number = number * 10 + ((value >> (4 * n)) & 0xF);
    return number;
}

} // namespace

// The eight digits count units of 10 kHz: 0x01175725 becomes 1175725, then 11757250000 Hz. That no
// longer fits 32 bits, which is why Bcd_Number returns a 64-bit value.
vosk::WideString Format_Bcd_Frequency(std::uint32_t value) {
    return vosk::Make_WideString_Int64u(Bcd_Number(value, 8) * 10000);
}

vosk::WideString Format_Bcd_Orbital_Position(std::uint16_t value) {
    vosk::WideString text;
    // The four digits are tenths of a degree, so 0x0192 becomes 192 and then 19.2. The cast comes
    // before the division, because integer division would lose the tenth.
    text.Format_Float32(static_cast<float>(Bcd_Number(value, 4)) / 10, 1);
    return text;
}

// Returns true when the tag has a parser here, whatever that parser made of the data, and false
// when the tag or the table is not handled.
bool File_Mpeg_Descriptors::Parse_Service_Descriptor(std::uint8_t tag) {
    // The parsers below dereference Tables without testing it, so this check has to stay ahead of
    // the dispatch. Table ids 0x00 and 0x80 upward are left unhandled as well.
    if (!Tables || table_id < 0x01 || table_id > 0x7F) return false;
    switch (tag) {
    case 0x40:
        Parse_Network_Name_Descriptor();
        return true;
    case 0x41:
        Parse_Service_List_Descriptor();
        return true;
    case 0x43:
        Parse_Satellite_Delivery_System_Descriptor();
        return true;
    case 0x48:
        Parse_Service_Descriptor();
        return true;
    case 0x4A:
        Parse_Linkage_Descriptor();
        return true;
    case 0x4D:
        Parse_Short_Event_Descriptor();
        return true;
    case 0x50:
        Parse_Component_Descriptor();
        return true;
    case 0x54:
        Parse_Content_Descriptor();
        return true;
    case 0x55:
        Parse_Parental_Rating_Descriptor();
        return true;
    case 0x5A:
        Parse_Terrestrial_Delivery_System_Descriptor();
        return true;
    case 0x5D:
        Parse_Multilingual_Service_Name_Descriptor();
        return true;
    case 0x5F:
        Parse_Private_Data_Specifier_Descriptor();
        return true;
    case 0x63:
        Parse_Partial_Transport_Stream_Descriptor();
        return true;
    case 0x64:
        Parse_Data_Broadcast_Descriptor();
        return true;
    default:
        return false;
    }
}

// The Infos of the service the loop describes (a service description table's service), null when the program
// limit refuses it.
std::map<std::string, vosk::WideString>* File_Mpeg_Descriptors::Service_Infos() {
    // In a service description table the extension of the table id is the transport stream id, and
    // program_number holds the service id of the current loop entry. Dvb_Event has the ids in
    // other places.
    MpegTs_ProgramEntry* program = Tables->Find_Or_Add_Program(table_id_extension, program_number);
    return program ? &program->Infos : nullptr;
}

// The event record the loop describes, null when the program limit refuses its program.
MpegTs_DvbEvent* File_Mpeg_Descriptors::Dvb_Event() {
    // In an event information table the extension of the table id is the service id, so it goes in
    // as the program, and the transport stream id comes from its own member.
    MpegTs_ProgramEntry* program = Tables->Find_Or_Add_Program(transport_stream_id, table_id_extension);
    if (!program) return nullptr;
    // Both levels are marked as changed as soon as the record is requested, even if the stored
    // values turn out equal. Callers therefore ask for the event only once they have something to
    // write.
    program->Dvb_Epg_Changed = true;
    Tables->Dvb_Epg_Changed = true;
    // Indexing by table and then by event lets the short event and content descriptors of one
    // event fill the same record.
    return &program->Dvb_Events[table_id][event_id];
}

void File_Mpeg_Descriptors::Parse_Network_Name_Descriptor() {
    vosk::WideString name;
    // The descriptor has no length field for the name, so the text takes all the remaining bytes.
    // The 0 means that no language is known.
    Read_Dvb_Text(Element_Data_Size - Element_Read_Offset, 0, name, "network_name");
    if (Is_Element_Usable()) Tables->Network_Name = name;
}

void File_Mpeg_Descriptors::Parse_Service_List_Descriptor() {
    // Each entry takes three bytes, two for the id and one for the type, so a six-byte descriptor
    // lists two services.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Push_Element_Named("service");
        std::uint16_t service_id = 0;
        std::uint8_t service_type = 0;
        Read_UInt16_BE(service_id, "service_id");
        if (Trace_Active) {
            vosk::WideString hex;
            Trace_ElementInfo_Add_WideString(hex.Format_Int16u(service_id, 16));
        }
        Read_UInt8(service_type, "service_type");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Service_Type_Name(service_type));
        // The pop comes before the usability check, so the element opened for this entry is closed
        // even when the loop is about to stop.
        Pop_Element_Retitled(vosk::Make_WideString_Int64u(service_id));
        if (!Is_Element_Usable()) break;
        // A service listed here may be added before its own description has been seen. When the
        // program limit refuses one, it is skipped and the loop goes on to the next.
        if (MpegTs_ProgramEntry* program = Tables->Find_Or_Add_Program(transport_stream_id, service_id))
            program->Infos["ServiceType"].Decode_Utf8(Get_Dvb_Service_Type_Name(service_type));
    }
}

void File_Mpeg_Descriptors::Parse_Satellite_Delivery_System_Descriptor() {
    std::uint32_t frequency = 0;
    std::uint16_t orbital_position = 0;
    bool east = false;
    Read_UInt32_BE(frequency, "frequency");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Format_Bcd_Frequency(frequency), " Hz");
    Read_UInt16_BE(orbital_position, "orbital_position");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(Format_Bcd_Orbital_Position(orbital_position));
    // The bit fields add up to 40 bits, so bit reading ends on a byte boundary. With the six bytes
    // before them, the descriptor takes eleven.
    Begin_BitReading();
    Read_Bit_Flag(east, "west_east_flag");
    if (Trace_Active) Trace_FieldInfo_Add_Text(east ? "E" : "W");
    Skip_Bits_UInt8(2, "polarization");
    Skip_Bits_UInt8(2, "roll_off");
    Skip_Bit_Flag("modulation_system");
    Skip_Bits_UInt8(2, "modulation_type");
    Skip_Bits_UInt32(28, "symbol_rate");
    Skip_Bits_UInt8(4, "FEC_inner");
    End_BitReading();
    // Nothing is stored until the whole descriptor has been read, so a truncated one leaves the
    // transport stream's values as they were.
    if (!Is_Element_Usable()) return;
    auto& infos = Tables->Transport_Streams[transport_stream_id].Infos;
    infos["Frequency"] = Format_Bcd_Frequency(frequency);
    vosk::WideString position = Format_Bcd_Orbital_Position(orbital_position);
    // The direction comes from its own flag, so 19.2 with the flag set is stored as "19.2E".
    position += east ? u"E" : u"W";
    infos["OrbitalPosition"] = position;
}

void File_Mpeg_Descriptors::Parse_Service_Descriptor() {
    std::uint8_t service_type = 0, length = 0;
    vosk::WideString provider, name;
    Read_UInt8(service_type, "service_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Dvb_Service_Type_Name(service_type));
    // One variable serves both length fields, so each length must be read directly before the text
    // it measures.
    Read_UInt8(length, "service_provider_name_length");
    Read_Dvb_Text(length, 0, provider, "service_provider_name");
    Read_UInt8(length, "service_name_length");
    Read_Dvb_Text(length, 0, name, "service_name");
    // Service_Infos looks up the service by program_number, so outside a program loop the names
    // are only parsed and not stored.
    if (!Is_Element_Usable() || !In_Program_Loop) return;
    if (auto* infos = Service_Infos()) {
        (*infos)["ServiceName"] = name;
        (*infos)["ServiceProvider"] = provider;
        (*infos)["ServiceType"].Decode_Utf8(Get_Dvb_Service_Type_Name(service_type));
    }
}

// Feeds the trace only; none of the link's ids are kept in Tables.
void File_Mpeg_Descriptors::Parse_Linkage_Descriptor() {
    std::uint16_t original_network_id = 0;
    std::uint8_t linkage_type = 0;
    Skip_UInt16_BE("transport_stream_id");
    Read_UInt16_BE(original_network_id, "original_network_id");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Dvb_Original_Network_Name(original_network_id));
    Skip_UInt16_BE("service_id");
    Read_UInt8(linkage_type, "linkage_type");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Linkage_Type_Name(linkage_type));
    // The fixed fields take seven bytes, so private data exists only from the eighth on. The
    // second test keeps the size passed to the skip above zero.
    if (Element_Data_Size >= 8 && Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "private_data");
}

void File_Mpeg_Descriptors::Parse_Terrestrial_Delivery_System_Descriptor() {
    std::uint32_t centre_frequency = 0;
    std::uint8_t value = 0;
    Read_UInt32_BE(centre_frequency, "centre_frequency");
    // The field counts units of 10 Hz, so 47400000 means 474000000 Hz. Widening before the
    // multiplication prevents large values from wrapping at 32 bits.
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(std::uint64_t(centre_frequency) * 10, " Hz");
    // Reads a field into the shared value and uses it directly as an index, so the table passed in
    // must have an entry for each value of that many bits.
    const auto named = [&](std::uint8_t bits, const char* name, const char* const* names) {
        Read_Bits_UInt8(bits, value, name);
        if (Trace_Active && names) Trace_FieldInfo_Add_Text(names[value]);
    };
    // The fields up to other_frequency_flag fill exactly three bytes. They are traced but not
    // stored.
    Begin_BitReading();
    named(3, "bandwidth", Bandwidth_Names);
    Read_Bits_UInt8(1, value, "priority");
    if (Trace_Active) Trace_FieldInfo_Add_Text(value ? "HP" : "LP");
    Skip_Bit_Flag("Time_Slicing_indicator");
    Skip_Bit_Flag("MPE-FEC_indicator");
    Skip_Bits_UInt8(2, "reserved");
    named(2, "constellation", Constellation_Names);
    named(3, "hierarchy_information", Hierarchy_Names);
    named(3, "code_rate-HP_stream", Code_Rate_Names);
    named(3, "code_rate-LP_stream", Code_Rate_Names);
    named(2, "guard_interval", Guard_Interval_Names);
    named(2, "transmission_mode", Transmission_Mode_Names);
    Skip_Bit_Flag("other_frequency_flag");
    End_BitReading();
    Skip_UInt32_BE("reserved");
}

void File_Mpeg_Descriptors::Parse_Multilingual_Service_Name_Descriptor() {
    vosk::WideString providers, names;
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint32_t language = 0;
        std::uint8_t length = 0;
        vosk::WideString provider, name;
        Read_CharCode3(language, "ISO_639_language_code");
        Read_UInt8(length, "service_provider_name_length");
        Read_Dvb_Text(length, language, provider, "service_provider_name");
        Read_UInt8(length, "service_name_length");
        Read_Dvb_Text(length, language, name, "service_name");
        // An entry cut short is dropped before anything is appended, so both lists always hold the
        // same number of complete entries. Those gathered earlier are still stored below.
        if (!Is_Element_Usable()) break;
        const vosk::WideString code = Language_Text(language);
        providers += Tagged(code, provider);
        providers += u" - ";
        names += Tagged(code, name);
        names += u" - ";
    }
    if (!In_Program_Loop) return;
    // Tagged never returns an empty string, so empty providers means no complete entry was read.
    // The test avoids adding a program for nothing and guards both resizes below, since names
    // grows in step with providers.
    auto* infos = providers.empty() ? nullptr : Service_Infos();
    if (!infos) return;
    // Removes the last three-character separator: "en:One - fr:Un - " becomes "en:One - fr:Un".
    // The keys are those Parse_Service_Descriptor writes, so whichever descriptor is parsed later
    // wins.
    providers.resize(providers.size() - 3);
    names.resize(names.size() - 3);
    (*infos)["ServiceProvider"] = providers;
    (*infos)["ServiceName"] = names;
}

void File_Mpeg_Descriptors::Parse_Private_Data_Specifier_Descriptor() {
    std::uint32_t specifier = 0;
    Read_UInt32_BE(specifier, "private_data_specifier");
    // The specifier is shown as four characters in the trace and kept nowhere, so it does not
    // affect how later descriptors are parsed.
    if (Trace_Active) {
        vosk::WideString text;
        Trace_FieldInfo_Add_WideString(text.Format_Code4(specifier));
    }
}

void File_Mpeg_Descriptors::Parse_Partial_Transport_Stream_Descriptor() {
    std::uint32_t peak_rate = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(2, "DVB_reserved_future_use");
    Read_Bits_UInt32(22, peak_rate, "peak_rate");
    Skip_Bits_UInt8(2, "DVB_reserved_future_use");
    Skip_Bits_UInt32(22, "minimum_overall_smoothing_rate");
    Skip_Bits_UInt8(2, "DVB_reserved_future_use");
    Skip_Bits_UInt16(14, "maximum_overall_smoothing_buffer");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    // The rate is in units of 400 bit/s, so 50000 gives 20000000. The largest 22-bit value gives
    // 1677721200, which still fits 32 bits.
    const vosk::WideString rate = vosk::Make_WideString_Int64u(static_cast<std::uint32_t>(peak_rate * 400));
    // In a program map table the rate belongs to the elementary stream being described; in table
    // 0x7F it applies to the whole transport stream. Elsewhere, including the program-level loop
    // of a program map table, it is not stored.
    if (table_id == 0x02 && In_ES_Loop)
        Tables->Pids[elementary_PID]->Infos["OverallBitRate_Maximum"] = rate;
    else if (table_id == 0x7F)
        Tables->Current_Transport_Stream().Infos["OverallBitRate_Maximum"] = rate;
}

void File_Mpeg_Descriptors::Parse_Data_Broadcast_Descriptor() {
    // Holds the selector size first and the text size later, so the read order matters. Nothing
    // from this descriptor goes into Tables.
    std::uint8_t length = 0;
    Skip_UInt16_BE("data_broadcast_id");
    Skip_UInt8("component_tag");
    Read_UInt8(length, "selector_length");
    Skip_Bytes(length, "selector_bytes");
    vosk::WideString language;
    Read_Text_Local(3, language, "ISO_639_language_code");
    Read_UInt8(length, "text_length");
    Skip_Text_UTF8(length, "text_chars");
}

void File_Mpeg_Descriptors::Parse_Short_Event_Descriptor() {
    std::uint32_t language = 0;
    std::uint8_t length = 0;
    vosk::WideString name, text;
    Read_CharCode3(language, "ISO_639_language_code");
    Read_UInt8(length, "event_name_length");
    Read_Dvb_Text(length, language, name, "event_name");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(name);
    Read_UInt8(length, "text_length");
    Read_Dvb_Text(length, language, text, "text");
    // Only tables 0x4E to 0x6F carry events, and event_id describes the current entry only inside
    // the event loop. Dvb_Event marks the guide as changed, so these checks must come before it.
    if (!Is_Element_Usable() || table_id < 0x4E || table_id > 0x6F || !In_Event_Loop) return;
    if (MpegTs_DvbEvent* event = Dvb_Event()) {
        const vosk::WideString code = Language_Text(language);
        event->Event_Name = Tagged(code, name);
        event->Short_Description = Tagged(code, text);
    }
}

void File_Mpeg_Descriptors::Parse_Component_Descriptor() {
    std::uint8_t content_ext = 0, content = 0, type = 0;
    Begin_BitReading();
    // The extension sits in the high nibble of the byte and the content in the low one, so it is
    // read first although it only refines the content.
    Read_Bits_UInt8(4, content_ext, "stream_content_ext");
    Read_Bits_UInt8(4, content, "stream_content");
    End_BitReading();
    if (Trace_Active) {
        Trace_FieldInfo_Add_Text(Get_Dvb_Stream_Content_Name(content));
        Trace_ElementInfo_Add_Text(Get_Dvb_Stream_Content_Name(content));
    }
    // For this combination the component_type byte is a set of flags instead of a code: one
    // reserved bit, five flags and a two-bit layout make up the eight bits.
    if (content == 0x0B && content_ext == 0x0E) {
        Push_Element_Named("component_type");
        Begin_BitReading();
        Skip_Bit_Flag("reserved_zero_future_use");
        for (const char* flag_name : Component_Flag_Names) {
            bool flag = false;
            Read_Bit_Flag(flag, flag_name);
            if (flag && Trace_Active) Trace_ElementInfo_Add_Text(flag_name);
        }
        std::uint8_t layout = 0;
        Read_Bits_UInt8(2, layout, "preferred reproduction channel layout");
        if (layout != 0 && Trace_Active) Trace_ElementInfo_Add_Text(Channel_Layout_Names[layout]);
        End_BitReading();
        Pop_Element();
    } else {
        Read_UInt8(type, "component_type");
        if (Trace_Active) {
            const std::string name = Get_Dvb_Component_Type_Name(content, content_ext, type);
            Trace_FieldInfo_Add_String(name);
            Trace_ElementInfo_Add_String(name);
        }
    }
    std::uint32_t language = 0;
    vosk::WideString text;
    Skip_UInt8("component_tag");
    Read_CharCode3(language, "ISO_639_language_code");
    // The text is optional and has no length field, so it takes whatever remains. It is read for
    // the trace, and only the language is kept.
    if (Element_Read_Offset < Element_Data_Size)
        Read_Dvb_Text(Element_Data_Size - Element_Read_Offset, language, text, "text");
    // Only inside the elementary stream loop of a program map table does elementary_PID name the
    // stream described. In event tables the component is traced only.
    if (Is_Element_Usable() && table_id == 0x02 && In_ES_Loop)
        Tables->Pids[elementary_PID]->Infos["Language"] = Language_Text(language);
}

void File_Mpeg_Descriptors::Parse_Content_Descriptor() {
    vosk::WideString genres;
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint8_t level_1 = 0, level_2 = 0;
        Begin_BitReading();
        Read_Bits_UInt8(4, level_1, "content_nibble_level_1");
        const char* name_1 = Get_Dvb_Content_Nibble1_Name(level_1);
        if (Trace_Active) {
            Trace_FieldInfo_Add_Text(name_1);
            Trace_ElementInfo_Add_Text(name_1);
        }
        Read_Bits_UInt8(4, level_2, "content_nibble_level_2");
        // The meaning of the second nibble depends on the first, so level_1 has to be read before
        // this lookup.
        const char* name_2 = Get_Dvb_Content_Nibble2_Name(level_1, level_2);
        if (Trace_Active) {
            Trace_FieldInfo_Add_Text(name_2);
            // A zero second nibble is left out of the element's summary except under group 0x0B,
            // though its name still appears beside the field and in the stored genres.
            if (level_1 == 0x0B || level_2 != 0) Trace_ElementInfo_Add_Text(name_2);
        }
        Skip_Bits_UInt8(4, "user_nibble");
        Skip_Bits_UInt8(4, "user_nibble");
        End_BitReading();
        if (Is_Element_Usable() && In_Event_Loop) {
            vosk::WideString genre;
            genres += genre.Decode_Utf8(name_2);
            genres += u", ";
        }
    }
    // A failed read discards the genres already gathered, unlike the multilingual names, where
    // complete entries survive. The empty test also guarantees the two characters removed next.
    if (!Is_Element_Usable() || !In_Event_Loop || genres.empty()) return;
    genres.resize(genres.size() - 2);
    if (MpegTs_DvbEvent* event = Dvb_Event()) event->Content_Text = genres;
}

void File_Mpeg_Descriptors::Parse_Parental_Rating_Descriptor() {
    // Each entry takes four bytes, three for the country and one for the rating. The ratings go to
    // the trace only.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        std::uint8_t rating = 0;
        Skip_Text_Local(3, "country_code");
        Read_UInt8(rating, "rating");
        if (Trace_Active) {
            // The coded value is the minimum age less three, so 9 reads "12 years old". The sum is
            // done in int, so a high byte value does not wrap.
            const std::string age = std::to_string(rating + 3) + " years old";
            Trace_FieldInfo_Add_String(age);
            Trace_ElementInfo_Add_String(age);
        }
    }
}

} // namespace orbicle
