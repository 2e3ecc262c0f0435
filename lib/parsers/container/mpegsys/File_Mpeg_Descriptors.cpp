// Descriptor loop: the header of each descriptor and its name by table family (ISO/IEC 13818-1 table 2-45, ETSI
// EN 300 468 table 12, ATSC A/65 table 6.25, SCTE 35 table 16).
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

namespace {

// Families of the table that carries a loop.
constexpr std::uint8_t Family_Mpeg = 1; // table_id 0x01-0x3F
// The family values are single bits, so one entry of Descriptor_Names can combine several families
// with | and a lookup can test its own family with &. A further family would have to take the next
// free bit, 8, and not simply the next number.
constexpr std::uint8_t Family_Dvb = 2;  // table_id 0x40-0x7F
constexpr std::uint8_t Family_Atsc = 4; // table_id 0xC0-0xDF

struct Descriptor_Name {
    std::uint8_t Tag;
    // Bit mask of the table families in which Name applies to Tag. A tag may be listed again with
    // another mask when its meaning depends on the table.
    std::uint8_t Families;
    const char* Name;
};

// Shorthand masks for the table below: Mpeg_Dvb is 1 | 2 = 3 and Mpeg_Atsc is 1 | 4 = 5. They keep
// the MPEG bit because DVB and ATSC descriptors are also carried in the loops of MPEG tables such
// as the PMT.
constexpr std::uint8_t Mpeg = Family_Mpeg;
constexpr std::uint8_t Mpeg_Dvb = Family_Mpeg | Family_Dvb;
constexpr std::uint8_t Mpeg_Atsc = Family_Mpeg | Family_Atsc;

// Get_Descriptor_Name scans this from the top and takes the first entry that matches both tag and
// family. Tags 0x7D and 0x7E are listed twice with masks that share no bit, so the order within
// each pair does not matter: 0x7D is the XAIT location descriptor in table 0x42 and reserved in
// table 0x02. If two entries of one tag shared a family bit, the later one could not be reached
// for that family.
constexpr Descriptor_Name Descriptor_Names[] = {
    {0x00, Mpeg, "Reserved"},
    {0x01, Mpeg, "Reserved"},
    {0x02, Mpeg, "video_stream"},
    {0x03, Mpeg, "audio_stream"},
    {0x04, Mpeg, "hierarchy"},
    {0x05, Mpeg, "registration"},
    {0x06, Mpeg, "data_stream_alignment"},
    {0x07, Mpeg, "target_background_grid"},
    {0x08, Mpeg, "Video_window"},
    {0x09, Mpeg, "CA"},
    {0x0A, Mpeg, "ISO_639_language"},
    {0x0B, Mpeg, "System_clock"},
    {0x0C, Mpeg, "Multiplex_buffer_utilization"},
    {0x0D, Mpeg, "Copyright"},
    {0x0E, Mpeg, "Maximum_bitrate"},
    {0x0F, Mpeg, "Private_data_indicator"},
    {0x10, Mpeg, "Smoothing_buffer"},
    {0x11, Mpeg, "STD"},
    {0x12, Mpeg, "IBP"},
    {0x13, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x14, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x15, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x16, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x17, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x18, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x19, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x1A, Mpeg, "Defined in ISO/IEC 13818-6"},
    {0x1B, Mpeg, "MPEG-4_video"},
    {0x1C, Mpeg, "MPEG-4_audio"},
    {0x1D, Mpeg, "IOD"},
    {0x1E, Mpeg, "SL"},
    {0x1F, Mpeg, "FMC"},
    {0x20, Mpeg, "External_ES_ID"},
    {0x21, Mpeg, "MuxCode"},
    {0x22, Mpeg, "FmxBufferSize"},
    {0x23, Mpeg, "multiplexbuffer"},
    {0x24, Mpeg, "content_labeling"},
    {0x25, Mpeg, "metadata_pointer"},
    {0x26, Mpeg, "metadata"},
    {0x27, Mpeg, "metadata_STD"},
    {0x28, Mpeg, "AVC video"},
    {0x29, Mpeg, "IPMP"},
    {0x2A, Mpeg, "AVC timing and HRD"},
    {0x2B, Mpeg, "MPEG-2 AAC audio"},
    {0x2C, Mpeg, "FlexMux_Timing"},
    {0x2D, Mpeg, "MPEG-4_text"},
    {0x2E, Mpeg, "MPEG-4_audio_extension"},
    {0x2F, Mpeg, "Auxiliary_video_data"},
    {0x30, Mpeg, "SVC extension"},
    {0x31, Mpeg, "MVC extension"},
    {0x32, Mpeg, "J2K video"},
    {0x33, Mpeg, "MVC operation point"},
    {0x34, Mpeg, "MPEG2_stereoscopic_video_format"},
    {0x35, Mpeg, "Stereoscopic_program_info"},
    {0x36, Mpeg, "Stereoscopic_video_info"},
    {0x37, Mpeg, "Transport_profile"},
    {0x38, Mpeg, "HEVC video"},
    {0x39, Mpeg, "VVC video"},
    {0x3F, Mpeg, "Extension"},
    {0x40, Mpeg_Dvb, "DVB - network_name_descriptor"},
    {0x41, Mpeg_Dvb, "DVB - service_list_descriptor"},
    {0x42, Mpeg_Dvb, "DVB - stuffing_descriptor"},
    {0x43, Mpeg_Dvb, "DVB - satellite_delivery_system_descriptor"},
    {0x44, Mpeg_Dvb, "DVB - cable_delivery_system_descriptor"},
    {0x45, Mpeg_Dvb, "DVB - VBI_data_descriptor"},
    {0x46, Mpeg_Dvb, "DVB - VBI_teletext_descriptor"},
    {0x47, Mpeg_Dvb, "DVB - bouquet_name_descriptor"},
    {0x48, Mpeg_Dvb, "DVB - service_descriptor"},
    {0x49, Mpeg_Dvb, "DVB - country_availability_descriptor"},
    {0x4A, Mpeg_Dvb, "DVB - linkage_descriptor"},
    {0x4B, Mpeg_Dvb, "DVB - NVOD_reference_descriptor"},
    {0x4C, Mpeg_Dvb, "DVB - time_shifted_service_descriptor"},
    {0x4D, Mpeg_Dvb, "DVB - short_event_descriptor"},
    {0x4E, Mpeg_Dvb, "DVB - extended_event_descriptor"},
    {0x4F, Mpeg_Dvb, "DVB - time_shifted_event_descriptor"},
    {0x50, Mpeg_Dvb, "DVB - component_descriptor"},
    {0x51, Mpeg_Dvb, "DVB - mosaic_descriptor"},
    {0x52, Mpeg_Dvb, "DVB - stream_identifier_descriptor"},
    {0x53, Mpeg_Dvb, "DVB - CA_identifier_descriptor"},
    {0x54, Mpeg_Dvb, "DVB - content_descriptor"},
    {0x55, Mpeg_Dvb, "DVB - parental_rating_descriptor"},
    {0x56, Mpeg_Dvb, "DVB - teletext_descriptor"},
    {0x57, Mpeg_Dvb, "DVB - telephone_descriptor"},
    {0x58, Mpeg_Dvb, "DVB - local_time_offset_descriptor"},
    {0x59, Mpeg_Dvb, "DVB - subtitling_descriptor"},
    {0x5A, Mpeg_Dvb, "DVB - terrestrial_delivery_system_descriptor"},
    {0x5B, Mpeg_Dvb, "DVB - multilingual_network_name_descriptor"},
    {0x5C, Mpeg_Dvb, "DVB - multilingual_bouquet_name_descriptor"},
    {0x5D, Mpeg_Dvb, "DVB - multilingual_service_name_descriptor"},
    {0x5E, Mpeg_Dvb, "DVB - multilingual_component_descriptor"},
    {0x5F, Mpeg_Dvb, "DVB - private_data_specifier_descriptor"},
    {0x60, Mpeg_Dvb, "DVB - service_move_descriptor"},
    {0x61, Mpeg_Dvb, "DVB - short_smoothing_buffer_descriptor"},
    {0x62, Mpeg_Dvb, "DVB - frequency_list_descriptor"},
    {0x63, Mpeg_Dvb, "DVB - partial_transport_stream_descriptor"},
    {0x64, Mpeg_Dvb, "DVB - data_broadcast_descriptor"},
    {0x65, Mpeg_Dvb, "DVB - scrambling_descriptor"},
    {0x66, Mpeg_Dvb, "DVB - data_broadcast_id_descriptor"},
    {0x67, Mpeg_Dvb, "DVB - transport_stream_descriptor"},
    {0x68, Mpeg_Dvb, "DVB - DSNG_descriptor"},
    {0x69, Mpeg_Dvb, "DVB - PDC_descriptor"},
    {0x6A, Mpeg_Dvb, "DVB - AC-3_descriptor"},
    {0x6B, Mpeg_Dvb, "DVB - ancillary_data_descriptor"},
    {0x6C, Mpeg_Dvb, "DVB - cell_list_descriptor"},
    {0x6D, Mpeg_Dvb, "DVB - cell_frequency_link_descriptor"},
    {0x6E, Mpeg_Dvb, "DVB - announcement_support_descriptor"},
    {0x6F, Mpeg_Dvb, "DVB - application_signalling_descriptor"},
    {0x70, Mpeg_Dvb, "DVB - adaptation_field_data_descriptor"},
    {0x71, Mpeg_Dvb, "DVB - service_identifier_descriptor"},
    {0x72, Mpeg_Dvb, "DVB - service_availability_descriptor"},
    {0x73, Mpeg_Dvb, "DVB - default_authority_descriptor"},
    {0x74, Mpeg_Dvb, "DVB - related_content_descriptor"},
    {0x75, Mpeg_Dvb, "DVB - TVA_id_descriptor"},
    {0x76, Mpeg_Dvb, "DVB - content_identifier_descriptor"},
    {0x77, Mpeg_Dvb, "DVB - time_slice_fec_identifier_descriptor"},
    {0x78, Mpeg_Dvb, "DVB - ECM_repetition_rate_descriptor"},
    {0x79, Mpeg_Dvb, "DVB - S2_satellite_delivery_system_descriptor"},
    {0x7A, Mpeg_Dvb, "DVB - enhanced_AC-3_descriptor"},
    {0x7B, Mpeg_Dvb, "DVB - DTS descriptor"},
    {0x7C, Mpeg_Dvb, "DVB - AAC descriptor"},
    {0x7D, Family_Dvb, "DVB - XAIT_location_descriptor"},
    {0x7D, Mpeg, "DVB - reserved for future use"},
    {0x7E, Family_Dvb, "DVB - FTA_content_management_descriptor"},
    {0x7E, Mpeg, "DVB - reserved for future use"},
    {0x7F, Mpeg_Dvb, "DVB - extension descriptor"},
    {0x80, Mpeg_Atsc, "ATSC - stuffing"},
    {0x81, Mpeg_Atsc, "ATSC - AC-3 audio"},
    {0x86, Mpeg_Atsc, "ATSC - caption service"},
    {0x87, Mpeg_Atsc, "ATSC - content advisory"},
    {0xA0, Mpeg_Atsc, "ATSC - extended channel name"},
    {0xA1, Mpeg_Atsc, "ATSC - service location"},
    {0xA2, Mpeg_Atsc, "ATSC - time-shifted service"},
    {0xA3, Mpeg_Atsc, "ATSC - component name"},
    {0xA8, Mpeg_Atsc, "ATSC - DCC Departing Request"},
    {0xA9, Mpeg_Atsc, "ATSC - DCC Arriving Request"},
    {0xAA, Mpeg_Atsc, "ATSC - Redistribution Control"},
    {0xAB, Mpeg_Atsc, "ATSC - DCC Location Code"},
    {0xB0, Mpeg, "Dolby - DOVI_video_stream"},
    {0xC1, Mpeg, "ARIB - Digital Copy Control"},
    {0xC4, Mpeg, "SMPTE - ANC"},
    {0xC8, Mpeg, "ARIB - Video Decode Control"},
    {0xDE, Mpeg, "ARIB - Content Availability"},
    {0xE9, Mpeg, "CableLabs - Encoder Boundary Point"},
    {0xFC, Mpeg, "ARIB - Emergency Information"},
    {0xFD, Mpeg, "ARIB - Data Component"},
};

// Indexed directly by the tag, 0 to 2. Get_Descriptor_Name compares the tag with a literal 3, so a
// name added here needs that bound raised too.
constexpr const char* Scte35_Names[] = {"SCTE35 - avail_descriptor", "SCTE35 - DTMF_descriptor",
                                        "SCTE35 - segmentation_descriptor"};

// Gives one family bit, or 0 for a table_id outside the three ranges: 0x00, 0x80 to 0xBF and 0xE0
// to 0xFF. The SCTE 35 table 0xFC falls in the last gap and has to be handled by the caller.
std::uint8_t Family_Of(std::uint8_t table_id) {
    if (table_id >= 0x01 && table_id <= 0x3F) return Family_Mpeg;
    if (table_id >= 0x40 && table_id <= 0x7F) return Family_Dvb;
    if (table_id >= 0xC0 && table_id <= 0xDF) return Family_Atsc;
    return 0;
}

} // namespace

File_Mpeg_Descriptors::File_Mpeg_Descriptors() {
    Parser_Label = "MpegTs";
}

// Nothing is released here: Tables is a plain pointer to shared tables handed over by the section
// parser, and this object does not own them.
File_Mpeg_Descriptors::~File_Mpeg_Descriptors() = default;

const char* File_Mpeg_Descriptors::Get_Descriptor_Name(std::uint8_t table_id, std::uint8_t tag) {
    // This test has to come before the family lookup, because Family_Of gives 0 for 0xFC and the
    // function would return null. Tag 2 gives the segmentation name, tag 3 gives null.
    if (table_id == 0xFC) return tag < 3 ? Scte35_Names[tag] : nullptr;
    const std::uint8_t family = Family_Of(table_id);
    if (family == 0) return nullptr;
    for (const Descriptor_Name& entry : Descriptor_Names)
        if (entry.Tag == tag && (entry.Families & family)) return entry.Name;
    return nullptr;
}

// A descriptor loop has no header of its own, so nothing is consumed and the first byte is already
// a descriptor_tag.
void File_Mpeg_Descriptors::Read_File_Header() {}

// Both bytes are read before the length is tested, so Element_Read_Offset stands at the first
// payload byte when it is compared. A descriptor that ends exactly at the end of the loop passes
// the test.
void File_Mpeg_Descriptors::Read_Element_Header() {
    std::uint8_t tag = 0;
    std::uint8_t length = 0;
    Read_UInt8(tag, "descriptor_tag");
    Read_UInt8(length, "descriptor_length");
    // The loop is given whole: a descriptor that runs past it waits for bytes that never come, undecoded.
    if (Element_Read_Offset + length > Element_Data_Size) {
        Mark_Element_Waiting();
        return;
    }
    // The tag in hexadecimal is the first name of the element. Read_Element_Payload adds the
    // readable one, which depends on the table family.
    vosk::WideString name;
    name.Format_Int8u(tag, 16);
    Set_Header_Code_Named_Wide(tag, name);
    // The size covers the two header bytes as well as the payload: a descriptor_length of 5 makes
    // an element of 7 bytes.
    Set_Header_Size(2 + std::uint64_t(length));
}

void File_Mpeg_Descriptors::Read_Element_Payload() {
    // The tag given to Set_Header_Code_Named_Wide comes back as the element code. It came from a
    // single byte, so the cast loses nothing.
    const auto tag = static_cast<std::uint8_t>(Current_Element_Code);
    if (const char* name = Get_Descriptor_Name(table_id, tag)) {
        Label_Element(name);
    } else if (table_id == 0xFC) {
        Trace_ElementInfo_Add_Text("SCTE35 - Reserved");
    } else {
        // Reached for tags the family does not list. In a PMT, 0x3A is traced as unknown and 0x90
        // as user private; in an ATSC table even the DVB tag 0x48 ends up as user private.
        Trace_ElementInfo_Add_Text(tag < 0x40 ? "unknown" : "user private");
    }
    // The systems parser is asked just for MPEG tables, since && stops before the call for other
    // tables. A false result means the tag is not one of its own, and the search goes on below.
    if (table_id >= 0x01 && table_id <= 0x3F && Parse_Systems_Descriptor(tag)) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }
    // The first parser that returns true ends the search. A parser must therefore leave the
    // payload unread when it returns false, or the next one would start in the middle of it.
    if (Parse_Codec_Descriptor(tag) || Parse_Dvb_Descriptor(tag) || Parse_Service_Descriptor(tag) ||
        Parse_Atsc_Descriptor(tag)) {
        // A parser may stop before the end of the payload. The rest is passed over here, and the
        // test avoids a skip of zero bytes.
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }
    // The other descriptors' decoders are not part of this build yet: their payload is passed over.
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
}

} // namespace orbicle
