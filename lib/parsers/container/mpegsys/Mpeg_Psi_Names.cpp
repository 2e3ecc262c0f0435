// Names of section tables and stream types: the table_id registers of ISO/IEC 13818-1 (table 2-31), ETSI EN 300 468
// (table 2), ATSC A/65 and SCTE; the stream_type register of ISO/IEC 13818-1 (table 2-34) and the private stream
// types of ATSC/SCTE, Blu-ray, HDV and AVS programs.
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

namespace orbicle {

namespace {

constexpr std::uint32_t Names_Four_Cc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

enum class Registration_Group { None, All_Ones, Atsc, Bluray, Hdv, Avs };

Registration_Group Group_Of(std::uint32_t registration) {
    switch (registration) {
    case 0xFFFFFFFFu:
        return Registration_Group::All_Ones;
    case Names_Four_Cc("CUEI"):
    case Names_Four_Cc("GA94"):
    case Names_Four_Cc("S14A"):
    case Names_Four_Cc("SCTE"):
        return Registration_Group::Atsc;
    case Names_Four_Cc("HDMV"):
        return Registration_Group::Bluray;
    case Names_Four_Cc("TSHV"):
        return Registration_Group::Hdv;
    case Names_Four_Cc("AVSV"):
        return Registration_Group::Avs;
    default:
        return Registration_Group::None;
    }
}

constexpr const char* H222_Reserved = "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 reserved";

// ISO/IEC 13818-1 stream types that name a codec whatever the registration.
struct Iso_Stream_Type {
    std::uint8_t Type;
    const char* Codec_Id; // null: none, the registration groups are asked
    const char* Format;
    StreamKind Kind;
};

constexpr Iso_Stream_Type Iso_Stream_Types[] = {
    {0x01, "MPEG-1V", "MPEG Video", StreamKind::Video},
    {0x02, "MPEG-2V", "MPEG Video", StreamKind::Video},
    {0x03, "MPEG-1A", "MPEG Audio", StreamKind::Audio},
    {0x04, "MPEG-2A", "MPEG Audio", StreamKind::Audio},
    {0x0F, "AAC", "AAC", StreamKind::Audio},
    {0x10, "MPEG-4V", "MPEG-4 Visual", StreamKind::Video},
    {0x11, "AAC", "AAC", StreamKind::Audio},
    {0x1B, "AVC", "AVC", StreamKind::Video},
    {0x1C, "AAC", "AAC", StreamKind::Audio},
    {0x1D, "Text", "Timed Text", StreamKind::Text},
    {0x1E, "MPEG-2V", "MPEG Video", StreamKind::Video},
    {0x1F, "AVC", "AVC", StreamKind::Video},
    {0x20, "AVC", "AVC", StreamKind::Video},
    {0x21, nullptr, "JPEG 2000", StreamKind::Video},
    {0x24, "HEVC", "HEVC", StreamKind::Video},
    {0x27, "HEVC", "HEVC", StreamKind::Video},
    {0x2D, nullptr, "MPEG-H 3D Audio", StreamKind::Audio},
    {0x2E, nullptr, "MPEG-H 3D Audio", StreamKind::Audio},
    {0x32, nullptr, "JPEG XS", StreamKind::Video},
    {0x33, nullptr, "VVC", StreamKind::Video},
    {0x34, nullptr, "VVC", StreamKind::Video},
    {0x35, nullptr, "EVC", StreamKind::Video},
};

const Iso_Stream_Type* Find_Iso(std::uint8_t type) {
    for (const Iso_Stream_Type& entry : Iso_Stream_Types)
        if (entry.Type == type) return &entry;
    return nullptr;
}

// Private stream types (0x80 and above) by registration group.
struct Private_Stream_Type {
    std::uint8_t Type;
    const char* Codec_Id;
    const char* Format;
    StreamKind Kind;
};

constexpr Private_Stream_Type Atsc_Types[] = {
    {0x80, "MPEG-2V", "MPEG Video", StreamKind::Video}, {0x81, "AC3", "AC-3", StreamKind::Audio},
    {0x82, "Text", "Text", StreamKind::Text},           {0x86, "", "SCTE 35", StreamKind::None},
    {0x87, "AC3+", "E-AC-3", StreamKind::Audio},
};

constexpr Private_Stream_Type Bluray_Types[] = {
    {0x80, "PCM", "PCM", StreamKind::Audio},  {0x81, "AC3", "AC-3", StreamKind::Audio},
    {0x82, "DTS", "DTS", StreamKind::Audio},  {0x83, "AC3+", "AC-3", StreamKind::Audio},
    {0x84, "", "E-AC-3", StreamKind::Audio},  {0x85, "", "DTS", StreamKind::Audio},
    {0x86, "DTS", "DTS", StreamKind::Audio},  {0x90, "PGS", "PGS", StreamKind::Text},
    {0x91, "PGS", "PGS", StreamKind::Text},   {0x92, "TEXTST", "TEXTST", StreamKind::Text},
    {0xA1, "", "AC-3", StreamKind::Audio},    {0xA2, "", "DTS", StreamKind::Audio},
    {0xEA, "VC1", "VC-1", StreamKind::Video},
};

// No registration, or one the functions do not know.
constexpr Private_Stream_Type Generic_Types[] = {
    {0x80, "MPEG-2V", "MPEG Video", StreamKind::Video}, {0x81, "AC3", "AC-3", StreamKind::Audio},
    {0x87, "AC3+", "E-AC-3", StreamKind::Audio},        {0x88, "VC-1", "VC-1", StreamKind::Video},
    {0xD1, "Dirac", "Dirac", StreamKind::Video},
};

constexpr Private_Stream_Type None_Type = {0, "", "", StreamKind::None};

template <std::size_t N>
const Private_Stream_Type& Find_Private(const Private_Stream_Type (&table)[N], std::uint8_t type) {
    for (const Private_Stream_Type& entry : table)
        if (entry.Type == type) return entry;
    return None_Type;
}

enum class Column { Codec_Id, Format, Kind };

// The private entry of the stream type for one of the three columns: the groups a column does not know fall back
// to the generic branch.
const Private_Stream_Type& Private_Entry(std::uint8_t type, std::uint32_t registration, Column column) {
    if (type < 0x80) return None_Type;
    switch (Group_Of(registration)) {
    case Registration_Group::All_Ones:
        return None_Type;
    case Registration_Group::Atsc:
        return Find_Private(Atsc_Types, type);
    case Registration_Group::Bluray:
        return Find_Private(Bluray_Types, type);
    case Registration_Group::Hdv:
        if (column == Column::Kind) {
            static constexpr Private_Stream_Type Hdv_Data = {0xA0, "", "", StreamKind::General};
            return type == 0xA0 || type == 0xA1 ? Hdv_Data : None_Type;
        }
        break;
    case Registration_Group::Avs:
        if (column == Column::Format) {
            static constexpr Private_Stream_Type Avs_Types[] = {{0xD0, "", "AVS Video", StreamKind::None},
                                                                {0xD2, "", "AVS2 Video", StreamKind::None},
                                                                {0xD4, "", "AVS3 Video", StreamKind::None}};
            return Find_Private(Avs_Types, type);
        }
        break;
    case Registration_Group::None:
        break;
    }
    return Find_Private(Generic_Types, type);
}

// Descriptions of stream_type 0x00 to 0x35 (ISO/IEC 13818-1 table 2-34).
constexpr const char* Iso_Descriptions[0x36] = {
    "ITU-T | ISO/IEC Reserved",
    "ISO/IEC 11172 Video",
    "ITU-T Rec. H.262 | ISO/IEC 13818-2 Video or ISO/IEC 11172-2 constrained parameter video stream",
    "ISO/IEC 11172 Audio",
    "ISO/IEC 13818-3 Audio",
    "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 private_sections",
    "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 PES packets containing private data",
    "ISO/IEC 13522 MHEG",
    "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 Annex A DSM-CC",
    "ITU-T Rec. H.222.1",
    "ISO/IEC 13818-6 type A",
    "ISO/IEC 13818-6 type B",
    "ISO/IEC 13818-6 type C",
    "ISO/IEC 13818-6 type D",
    "ITU-T Rec. H.222.0 | ISO/IEC 13818-1 auxiliary",
    "ISO/IEC 13818-7 Audio with ADTS transport syntax",
    "ISO/IEC 14496-2 Visual",
    "ISO/IEC 14496-3 Audio with the LATM transport syntax as defined in ISO/IEC 14496-3 / AMD 1",
    "ISO/IEC 14496-1 SL-packetized stream or FlexMux stream carried in PES packets",
    "ISO/IEC 14496-1 SL-packetized stream or FlexMux stream carried in ISO/IEC14496_sections.",
    "ISO/IEC 13818-6 Synchronized Download Protocol",
    "Metadata carried in PES packets",
    "Metadata carried in metadata_sections",
    "Metadata carried in ISO/IEC 13818-6 Data Carousel",
    "Metadata carried in ISO/IEC 13818-6 Object Carousel",
    "Metadata carried in ISO/IEC 13818-6 Synchronized Download Protocol",
    "IPMP stream (defined in ISO/IEC 13818-11, MPEG-2 IPMP)",
    "AVC video stream as defined in ITU-T Rec. H.264 | ISO/IEC 14496-10 Video",
    "ISO/IEC 14496-3 Audio, without using any additional transport syntax",
    "ISO/IEC 14496-17 Text",
    "Auxiliary video data stream as defined in ISO/IEC 23002-3",
    "SVC video sub-bitstream of an AVC video stream conforming to one or more profiles defined in Annex G of ITU-T "
    "Rec. H.264 | ISO/IEC 14496-10",
    "MVC video sub-bitstream of an AVC video stream conforming to one or more profiles defined in Annex H of ITU-T "
    "Rec. H.264 | ISO/IEC 14496-10",
    "Video stream conforming to one or more profiles as defined in Rec. ITU-T T.800 | ISO/IEC 15444-1",
    "Additional view Rec. ITU-T H.262 | ISO/IEC 13818-2 video stream for service-compatible stereoscopic 3D services",
    "Additional view Rec. ITU-T H.264 | ISO/IEC 14496-10 video stream conforming to one or more profiles defined in "
    "Annex A for service - compatible stereoscopic 3D services",
    "Rec. ITU-T H.265 | ISO/IEC 23008-2 video stream or an HEVC temporal video sub-bitstream",
    "HEVC temporal video subset of an HEVC video stream conforming to one or more profiles defined in Annex A of "
    "Rec.ITU - T H.265 | ISO / IEC 23008 - 2",
    "MVCD video sub-bitstream of an AVC video stream conforming to one or more profiles defined in Annex I of Rec. "
    "ITU-T H.264 | ISO/IEC 14496-10",
    "Timeline and External Media Information Stream",
    "HEVC enhancement sub-partition which includes TemporalId 0 of an HEVC video stream where all NALs units "
    "contained in the stream conform to one or more profiles defined in Annex G of Rec. ITU - T H.265 | ISO / IEC "
    "23008 - 2",
    "HEVC temporal enhancement sub-partition of an HEVC video stream where all NAL units contained in the stream "
    "conform to one or more profiles defined in Annex G of Rec.ITU - T H.265 | ISO / IEC 23008 - 2",
    "HEVC enhancement sub-partition which includes TemporalId 0 of an HEVC video stream where all NAL units contained "
    "in the stream conform to one or more profiles defined in Annex H of Rec.ITU - T H.265 | ISO / IEC 23008 - 2",
    "HEVC temporal enhancement sub-partition of an HEVC video stream where all NAL units contained in the stream "
    "conform to one or more profiles defined in Annex H of Rec.ITU - T H.265 | ISO / IEC 23008 - 2",
    "Green access units carried in MPEG-2 sections",
    "ISO/IEC 23008-3 Audio with MHAS transport syntax - main stream",
    "ISO/IEC 23008-3 Audio with MHAS transport syntax - auxiliary stream",
    "Quality access units carried in sections",
    "Media Orchestration Access Units carried in sections",
    "Substream of a Rec. ITU-T H.265 | ISO/IEC 23008 2 video stream that contains a Motion Constrained Tile Set, "
    "parameter sets, slice headers or a combination thereof",
    "JPEG XS video stream conforming to one or more profiles as defined in ISO/IEC 21122-2",
    "VVC video stream or a VVC temporal video sub-bitstream conforming to one or more profiles defined in Annex A of "
    "Rec. ITU-T H.266 | ISO/IEC 23090-3",
    "VVC temporal video subset of a VVC video stream conforming to one or more profiles defined in Annex A of Rec. "
    "ITU-T H.266 | ISO/IEC 23090-3",
    "EVC video stream or an EVC temporal video sub-bitstream conforming to one or more profiles defined in ISO/IEC "
    "23094-1",
};

struct Table_Id_Range {
    std::uint8_t First;
    std::uint8_t Last;
    const char* Name;
};

// Texts of the table_id register; ranges are searched in order.
constexpr Table_Id_Range Table_Id_Names[] = {
    {0x00, 0x00, "program_association_section"},
    {0x01, 0x01, "conditional_access_section"},
    {0x02, 0x02, "TS_program_map_section"},
    {0x03, 0x03, "TS_description_section"},
    {0x04, 0x04, "ISO_IEC_14496_scene_description_section"},
    {0x05, 0x05, "ISO_IEC_14496_object_descriptor_section"},
    {0x06, 0x06, "Metadata?"},
    {0x07, 0x37, H222_Reserved},
    {0x38, 0x38, "ISO/IEC 13818-6 reserved"},
    {0x39, 0x39, "DSM-CC addressable section"},
    {0x3A, 0x3A, "DSM-CC : return MPE"},
    {0x3B, 0x3B, "DSM-CC : return U-N messages : return except DDM"},
    {0x3C, 0x3C, "DSM-CC : return DDM"},
    {0x3D, 0x3D, "DSM-CC : return stream descriptors"},
    {0x3E, 0x3E, "DSM-CC : return private data : return IP-Datagram"},
    {0x3F, 0x3F, "DSM-CC addressable section"},
    {0x40, 0x40, "DVB - network_information_section - actual_network"},
    {0x41, 0x41, "DVB - network_information_section - other_network"},
    {0x42, 0x42, "DVB - service_description_section - actual_transport_stream"},
    {0x46, 0x46, "DVB - service_description_section - other_transport_stream"},
    {0x4A, 0x4A, "DVB - bouquet_association_section"},
    {0x4E, 0x4E, "DVB - event_information_section - actual_transport_stream : return present/following"},
    {0x4F, 0x4F, "DVB - event_information_section - other_transport_stream : return present/following"},
    {0x50, 0x5F, "DVB - event_information_section - actual_transport_stream : return schedule"},
    {0x60, 0x6F, "DVB - event_information_section - other_transport_stream : return schedule"},
    {0x70, 0x70, "DVB - time_date_section"},
    {0x71, 0x71, "DVB - running_status_section"},
    {0x72, 0x72, "DVB - stuffing_section"},
    {0x73, 0x73, "DVB - time_offset_section"},
    {0x74, 0x74, "DVB - application information section"},
    {0x75, 0x75, "DVB - container section"},
    {0x76, 0x76, "DVB - related content section"},
    {0x77, 0x77, "DVB - content identifier section"},
    {0x78, 0x78, "DVB - MPE-FEC section"},
    {0x79, 0x79, "DVB - resolution notification section"},
    {0x7E, 0x7E, "DVB - discontinuity_information_section"},
    {0x7F, 0x7F, "DVB - selection_information_section"},
    {0x40, 0x7F, "DVB - reserved"},
    {0x80, 0x8F, "CA message"},
    {0xC0, 0xC0, "ATSC - Program Information Message"},
    {0xC1, 0xC1, "ATSC - Program Name Message"},
    {0xC2, 0xC2, "ATSC/SCTE - Network Information Message"},
    {0xC3, 0xC3, "ATSC/SCTE - Network Text Table (NTT)"},
    {0xC4, 0xC4, "ATSC/SCTE - Short Form Virtual Channel Table (S-VCT)"},
    {0xC5, 0xC5, "ATSC/SCTE - System Time Table (STT)"},
    {0xC6, 0xC6, "ATSC/SCTE - Subtitle Message"},
    {0xC7, 0xC7, "ATSC - Master Guide Table (MGT)"},
    {0xC8, 0xC8, "ATSC - Terrestrial Virtual Channel Table (TVCT)"},
    {0xC9, 0xC9, "ATSC - Cable Virtual Channel Table (CVCT) / Long-form Virtual Channel Table (L-VCT)"},
    {0xCA, 0xCA, "ATSC - Rating Region Table (RRT)"},
    {0xCB, 0xCB, "ATSC - Event Information Table (EIT)"},
    {0xCC, 0xCC, "ATSC - Extended Text Table (ETT)"},
    {0xCD, 0xCD, "ATSC - System Time Table (STT)"},
    {0xCE, 0xCE, "ATSC - Data Event Table (DET)"},
    {0xCF, 0xCF, "ATSC - Data Service Table (DST)"},
    {0xD0, 0xD0, "ATSC - Program Identifier Table (PIT)"},
    {0xD1, 0xD1, "ATSC - Network Resource Table (NRT)"},
    {0xD2, 0xD2, "ATSC - Long-term Service Table (L-TST)"},
    {0xD3, 0xD3, "ATSC - Directed Channel Change Table (DCCT)"},
    {0xD4, 0xD4, "ATSC - DCC Selection Code Table (DCCSCT)"},
    {0xD5, 0xD5, "ATSC - Selection Information Table (SIT)"},
    {0xD6, 0xD6, "ATSC - Aggregate Event Information Table (AEIT)"},
    {0xD7, 0xD7, "ATSC - Aggregate Extended Text Table (AETT)"},
    {0xD8, 0xD8, "ATSC - Cable Emergency Alert"},
    {0xD9, 0xD9, "ATSC - Aggregate Data Event Table"},
    {0xDA, 0xDA, "ATSC - Satellite VCT (SVCT)"},
    {0xDB, 0xDF, "ATSC/SCTE - reserved"},
    {0xFC, 0xFC, "SCTE - Splice"},
    {0xFF, 0xFF, "unknown"},
};

} // namespace

const char* Get_Table_Id_Name(std::uint8_t table_id) {
    for (const Table_Id_Range& range : Table_Id_Names)
        if (table_id >= range.First && table_id <= range.Last) return range.Name;
    return "User Private"; // 0x90 to 0xBF, 0xE0 to 0xFB, 0xFD, 0xFE
}

const char* Get_Table_Id_Extension_Name(std::uint8_t table_id) {
    switch (table_id) {
    case 0x00:
    case 0x42:
    case 0x46:
    case 0xC8:
    case 0xC9:
        return "transport_stream_id";
    case 0x01:
    case 0x03:
        return "reserved";
    case 0x02:
        return "program_number";
    case 0x40:
        return "network_id";
    case 0x7F:
        return "DVB_reserved_for_future_use";
    case 0xCA:
        return "reserved + rating_region";
    case 0xCB:
        return "source_id";
    case 0xCC:
        return "ETT_table_id_extension";
    case 0xD9:
        return "AEIT_subtype + MGT_tag";
    case 0xDA:
        return "SVCT_subtype + SVCT_id";
    default:
        return table_id >= 0x4E && table_id <= 0x6F ? "service_id" : "table_id_extension";
    }
}

const char* Get_Stream_Type_Codec_Id(std::uint8_t stream_type, std::uint32_t registration) {
    if (const Iso_Stream_Type* iso = Find_Iso(stream_type); iso && iso->Codec_Id) return iso->Codec_Id;
    return Private_Entry(stream_type, registration, Column::Codec_Id).Codec_Id;
}

const char* Get_Stream_Type_Format(std::uint8_t stream_type, std::uint32_t registration) {
    if (const Iso_Stream_Type* iso = Find_Iso(stream_type)) return iso->Format;
    return Private_Entry(stream_type, registration, Column::Format).Format;
}

StreamKind Get_Stream_Type_Kind(std::uint8_t stream_type, std::uint32_t registration) {
    if (const Iso_Stream_Type* iso = Find_Iso(stream_type)) return iso->Kind;
    return Private_Entry(stream_type, registration, Column::Kind).Kind;
}

const char* Get_Stream_Type_Info(std::uint8_t stream_type, std::uint32_t registration) {
    if (stream_type < 0x36) return Iso_Descriptions[stream_type];
    if (stream_type < 0x7F) return H222_Reserved;
    if (stream_type == 0x7F) return "IPMP stream";
    switch (Group_Of(registration)) {
    case Registration_Group::All_Ones:
        return "";
    case Registration_Group::Atsc:
        switch (stream_type) {
        case 0x80:
            return "SCTE - MPEG Video";
        case 0x81:
            return "ATSC - AC-3";
        case 0x82:
            return "SCTE - Standard Subtitle";
        case 0x83:
            return "SCTE - Isochronous Data";
        case 0x84:
            return "ATSC - Reserved";
        case 0x85:
            return "ATSC - Program Identifier";
        case 0x86:
            return "SCTE - Splice";
        case 0x87:
            return "ATSC - E-AC-3";
        case 0x90:
            return "DVB  - stream_type value for Time Slicing / MPE-FEC";
        case 0x95:
            return "ATSC - Data Service Table, Network Resources Table";
        default:
            return "ATSC/SCTE - Unknown";
        }
    case Registration_Group::Bluray:
        switch (stream_type) {
        case 0x80:
            return "BluRay - PCM";
        case 0x81:
        case 0xA1:
            return "BluRay - AC-3";
        case 0x82:
        case 0xA2:
            return "BluRay - DTS";
        case 0x83:
            return "BluRay - AC-3 (TrueHD)";
        case 0x84:
            return "BluRay - E-AC-3";
        case 0x85:
            return "BluRay - DTS (HD-HRA)";
        case 0x86:
            return "BluRay - DTS (HD-MA)";
        case 0x90:
        case 0x91:
            return "BluRay - PGS";
        case 0x92:
            return "BluRay - TEXTST";
        case 0xEA:
            return "BluRay - VC-1";
        default:
            return "Bluray - Unknown";
        }
    case Registration_Group::Hdv:
        return stream_type == 0xA0 ? "DV - Data 0" : stream_type == 0xA1 ? "DV - Data 1" : "Bluray - Unknown";
    case Registration_Group::Avs:
    case Registration_Group::None:
        break;
    }
    switch (stream_type) {
    case 0x80:
        return "DigiCipher II video";
    case 0x81:
        return "AC-3";
    case 0x87:
        return "E-AC-3";
    case 0x88:
        return "VC-1";
    case 0xD1:
        return "Dirac";
    default:
        return "User Private";
    }
}

const char* Get_Mgt_Table_Type_Name(std::uint16_t table_type) {
    switch (table_type) {
    case 0x0000:
        return "Terrestrial VCT with current_next_indicator=1";
    case 0x0001:
        return "Terrestrial VCT with current_next_indicator=0";
    case 0x0002:
        return "Cable VCT with current_next_indicator=1";
    case 0x0003:
        return "Cable VCT with current_next_indicator==0";
    case 0x0004:
        return "Channel ETT";
    case 0x0005:
        return "DCCSCT";
    case 0x0010:
        return "Short-form Virtual Channel Table-VCM Subtyp";
    case 0x0011:
        return "Short-form Virtual Channel Table-DCM Subtyp";
    case 0x0012:
        return "Short-form Virtual Channel Table-ICM Subtyp";
    case 0x0020:
        return "Network Information Table-CDS Table Subtype";
    case 0x0021:
        return "Network Information Table-MMS Table Subtype";
    case 0x0030:
        return "Network Text Tabl e-SNS Subtype";
    default:
        break;
    }
    if (table_type >= 0x0100 && table_type <= 0x017F) return "Event Information Table (EIT)";
    if (table_type >= 0x0200 && table_type <= 0x027F) return "Event Extended Text Table (EETT)";
    if (table_type >= 0x0300 && table_type <= 0x03FF) return "Rating Region Table (RRT)";
    if (table_type >= 0x0400 && table_type <= 0x0FFF) return "User private";
    if (table_type >= 0x1000 && table_type <= 0x10FF) return "Aggregate Event Information Table (AEIT)";
    if (table_type >= 0x1100 && table_type <= 0x11FF) return "Aggregate Extended Text Table (AETT)";
    if (table_type >= 0x1400 && table_type <= 0x14FF) return "DCCT";
    return "Reserved";
}

std::string Get_Atsc_Modulation_Mode_Text(std::uint8_t modulation_mode) {
    switch (modulation_mode) {
    case 1:
        return "Analog";
    case 2:
        return "SCTE_mode_1";
    case 3:
        return "SCTE_mode_2";
    case 4:
        return "ATSC (8 VSB)";
    case 5:
        return "ATSC (16 VSB)";
    default:
        return std::to_string(modulation_mode);
    }
}

const char* Get_Atsc_Service_Type_Name(std::uint8_t service_type) {
    switch (service_type) {
    case 0:
        return "reserved";
    case 1:
        return "Analog television";
    case 2:
        return "Digital television";
    case 3:
        return "Digital radio";
    case 4:
        return "Data";
    default:
        return "reserved for future use";
    }
}

const char* Get_Registration_Format_Name(std::uint32_t format_identifier) {
    switch (format_identifier) {
    case Names_Four_Cc("AC-3"):
        return "AC-3";
    case Names_Four_Cc("BSSD"):
        return "PCM";
    case Names_Four_Cc("CUEI"):
        return "SCTE 35 2003 - Digital Program Insertion Cueing Message for Cable";
    case Names_Four_Cc("DTS1"):
    case Names_Four_Cc("DTS2"):
    case Names_Four_Cc("DTS3"):
        return "DTS";
    case Names_Four_Cc("GA94"):
        return "ATSC - Terrestrial";
    case Names_Four_Cc("HDMV"):
        return "Blu-ray";
    case Names_Four_Cc("HEVC"):
        return "HEVC";
    case Names_Four_Cc("KLVA"):
        return "KLV";
    case Names_Four_Cc("MANZ"):
        return "Manzanita Systems";
    case Names_Four_Cc("Opus"):
        return "Opus";
    case Names_Four_Cc("S14A"):
        return "ATSC - Satellite";
    case Names_Four_Cc("SCTE"):
        return "SCTE 54 2003 - DV Service Multiplex and Transport System for Cable Television";
    case Names_Four_Cc("TSHV"):
        return "DV";
    case Names_Four_Cc("VC-1"):
        return "VC-1";
    default:
        return "";
    }
}

const char* Get_CA_System_Name(std::uint16_t ca_system_id) {
    struct Ca_Name {
        std::uint16_t Id;
        const char* Name;
    };
    static constexpr Ca_Name Names[] = {
        {0x0100, "Seca Mediaguard 1/2"},
        {0x0101, "RusCrypto"},
        {0x0464, "EuroDec"},
        {0x0500, "TPS-Crypt  or Viaccess"},
        {0x0602, "Irdeto"},
        {0x0604, "Irdeto"},
        {0x0606, "Irdeto"},
        {0x0608, "Irdeto"},
        {0x0622, "Irdeto"},
        {0x0626, "Irdeto"},
        {0x0700, "DigiCipher 2"},
        {0x0911, "NDS Videoguard 1/2"},
        {0x0919, "NDS Videoguard 1/2"},
        {0x0960, "NDS Videoguard 1/2"},
        {0x0961, "NDS Videoguard 1/2"},
        {0x0B00, "Conax CAS 5 /7"},
        {0x0D00, "Cryptoworks"},
        {0x0D02, "Cryptoworks"},
        {0x0D03, "Cryptoworks"},
        {0x0D05, "Cryptoworks"},
        {0x0D07, "Cryptoworks"},
        {0x0D20, "Cryptoworks"},
        {0x0E00, "PowerVu"},
        {0x1000, "RAS (Remote Authorisation System)"},
        {0x1702, "BetaCrypt 1 or Nagravision"},
        {0x1710, "BetaCrypt 2"},
        {0x1722, "BetaCrypt 1 or Nagravision"},
        {0x1762, "BetaCrypt 1 or Nagravision"},
        {0x1800, "Nagravision"},
        {0x1801, "Nagravision"},
        {0x1810, "Nagravision"},
        {0x1830, "Nagravision"},
        {0x22F0, "Codicrypt"},
        {0x2600, "BISS"},
        {0x4800, "Accessgate"},
        {0x4900, "China Crypt"},
        {0x4A10, "EasyCas"},
        {0x4A20, "AlphaCrypt"},
        {0x4A60, "SkyCrypt or Neotioncrypt or Neotion SHL"},
        {0x4A61, "SkyCrypt or Neotioncrypt or Neotion SHL"},
        {0x4A63, "SkyCrypt or Neotioncrypt or Neotion SHL"},
        {0x4A70, "DreamCrypt"},
        {0x4A80, "ThalesCrypt"},
        {0x4AA1, "KeyFly"},
        {0x4ABF, "DG-Crypt"},
        {0x4AD0, "X-Crypt"},
        {0x4AD1, "X-Crypt"},
        {0x4AD4, "OmniCrypt"},
        {0x4AE0, "RossCrypt"},
        {0x4B13, "PlayReady"},
        {0x5500, "Z-Crypt or DRE-Crypt"},
        {0x5501, "Griffin"},
    };
    for (const Ca_Name& entry : Names)
        if (entry.Id == ca_system_id) return entry.Name;
    return "Encrypted";
}

} // namespace orbicle
