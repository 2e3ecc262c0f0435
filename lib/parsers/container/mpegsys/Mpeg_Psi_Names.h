// Names of section tables and of stream types (ISO/IEC 13818-1, ETSI EN 300 468, ATSC A/65, SCTE 35, Blu-ray):
// pure lookups shared by the transport-stream, program-stream and section parsers.
//
// The stream-type functions take the program's registration (the four characters of a registration_descriptor's
// format_identifier, big-endian): 0 means none, all ones that nothing may be guessed from a registration.
#pragma once

#include "config/Stream_Kind.h"

#include <cstdint>
#include <string>

namespace orbicle {

const char* Get_Table_Id_Name(std::uint8_t table_id);
const char* Get_Table_Id_Extension_Name(std::uint8_t table_id);
const char* Get_Stream_Type_Codec_Id(std::uint8_t stream_type, std::uint32_t registration);
const char* Get_Stream_Type_Format(std::uint8_t stream_type, std::uint32_t registration);
const char* Get_Stream_Type_Info(std::uint8_t stream_type, std::uint32_t registration);
StreamKind Get_Stream_Type_Kind(std::uint8_t stream_type, std::uint32_t registration);
// The format a registration_descriptor's format_identifier names; empty when it names none.
const char* Get_Registration_Format_Name(std::uint32_t format_identifier);
// The conditional-access system of a CA_system_ID; "Encrypted" when it is not known.
const char* Get_CA_System_Name(std::uint16_t ca_system_id);
// The MPEG-4 audio profile and level of an MPEG-4_audio descriptor's Profile_and_level; empty when not known.
const char* Get_Mpeg4_Audio_Profile_Level_Name(std::uint8_t code);
const char* Get_Mgt_Table_Type_Name(std::uint16_t table_type);
const char* Get_Atsc_Service_Type_Name(std::uint8_t service_type);
// The mode's name, or its decimal number when it has none.
std::string Get_Atsc_Modulation_Mode_Text(std::uint8_t modulation_mode);

} // namespace orbicle
