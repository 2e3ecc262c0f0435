// Names of the coded values of DVB service information (ETSI EN 300 468 and ETSI TS 101 162): service types,
// original network identifiers, stream_content and component_type, subtitling types and content genres.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

const char* Get_Dvb_Service_Type_Name(std::uint8_t service_type);
// Empty for an identifier the table does not hold.
std::string Get_Dvb_Original_Network_Name(std::uint16_t original_network_id);
const char* Get_Dvb_Stream_Content_Name(std::uint8_t stream_content);
std::string Get_Dvb_Component_Type_Name(std::uint8_t stream_content, std::uint8_t stream_content_ext,
                                        std::uint8_t component_type);
const char* Get_Dvb_Subtitling_Type_Name(std::uint8_t subtitling_type);
const char* Get_Dvb_Uhd_Component_Type_Name(std::uint8_t stream_content_ext, std::uint8_t component_type);
const char* Get_Dvb_Content_Nibble1_Name(std::uint8_t level_1);
const char* Get_Dvb_Content_Nibble2_Name(std::uint8_t level_1, std::uint8_t level_2);

} // namespace orbicle
