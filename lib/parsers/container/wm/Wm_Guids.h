// The ASF GUIDs the parser knows, by their first 8 bytes as stored, read as a big-endian number: only these 8
// bytes decide the dispatch of an object (and the kind of a stream or of a payload extension).
#pragma once

#include <cstdint>

namespace orbicle::Wm_Guid {

// Objects.
constexpr std::uint64_t Header = 0x3026B2758E66CF11;
constexpr std::uint64_t Data = 0x3626B2758E66CF11;
// The last 8 bytes of the Data object's GUID, for the test of a Data object that runs to the end of the file.
constexpr std::uint64_t Data_Low = 0xA6D900AA0062CE6C;
constexpr std::uint64_t Simple_Index = 0x90080033B1E5CF11;
constexpr std::uint64_t Index = 0xD329E2D6DA35D111;
constexpr std::uint64_t Timecode_Index = 0xD03FB73C4A0C0348;
constexpr std::uint64_t Media_Index = 0xF803B1FEAD12644C;
constexpr std::uint64_t File_Properties = 0xA1DCAB8C47A9CF11;
constexpr std::uint64_t Stream_Properties = 0x9107DCB7B7A9CF11;
constexpr std::uint64_t Header_Extension = 0xB503BF5F2EA9CF11;
constexpr std::uint64_t Codec_List = 0x4052D1861D31D011;
constexpr std::uint64_t Script_Command = 0x301AFB1E620BD011;
constexpr std::uint64_t Marker = 0x01CD87F451A9CF11;
constexpr std::uint64_t Bitrate_Mutual_Exclusion = 0xDC29E2D6DA35D111;
constexpr std::uint64_t Error_Correction = 0x3526B2758E66CF11;
constexpr std::uint64_t Content_Description = 0x3326B2758E66CF11;
constexpr std::uint64_t Extended_Content_Description = 0x40A4D0D207E3D211;
constexpr std::uint64_t Stream_Bitrate_Properties = 0xCE75F87B8D46D111;
constexpr std::uint64_t Content_Branding = 0xFAB3112223BDD211;
constexpr std::uint64_t Content_Encryption = 0xFBB3112223BDD211;
constexpr std::uint64_t Extended_Content_Encryption = 0x14E68A292226174C;
constexpr std::uint64_t Digital_Signature = 0xFCB3112223BDD211;
constexpr std::uint64_t Padding = 0x74D40618DFCA0945;
constexpr std::uint64_t Extended_Stream_Properties = 0xCBA5E61472C63243;
constexpr std::uint64_t Language_List = 0xA946437CE0EFFC4B;
constexpr std::uint64_t Metadata = 0xEACBF8C5AF5B7748;
constexpr std::uint64_t Metadata_Library = 0x941C23449894D149;
constexpr std::uint64_t Index_Parameters = 0xDF29E2D6DA35D111;
constexpr std::uint64_t Media_Index_Parameters = 0xAD3B206B113FE448;
constexpr std::uint64_t Timecode_Index_Parameters = 0x6D495EF597975D4B;
constexpr std::uint64_t Stream_Prioritization = 0x5BD1FED4D3884F45;
constexpr std::uint64_t Advanced_Mutual_Exclusion = 0xCF4986A075477046;
constexpr std::uint64_t Group_Mutual_Exclusion = 0x405A46D1795A3843;
constexpr std::uint64_t Bandwidth_Sharing = 0xE60996A67B51D211;
constexpr std::uint64_t Compatibility = 0x5D8BF1268445EC47;
constexpr std::uint64_t Index_Placeholder = 0x20DEAAD9177C9C4F;
constexpr std::uint64_t Advanced_Content_Encryption = 0x338505438169E649;
// The code given to an object whose size is below its header: the rest of its level.
constexpr std::uint64_t Broken = 0xFFFFFFFFFFFFFFFF;

// Stream types of the Stream Properties object (the audio and video ones also name the exclusion types).
constexpr std::uint64_t Stream_Type_Audio = 0x409E69F84D5BCF11;
constexpr std::uint64_t Stream_Type_Video = 0xC0EF19BC4D5BCF11;
constexpr std::uint64_t Stream_Type_Jfif = 0x00E11BB64E5BCF11;
constexpr std::uint64_t Stream_Type_Degradable_Jpeg = 0xE07D903515E4CF11;
constexpr std::uint64_t Stream_Type_Command = 0xC0CFDA59E659D011;
constexpr std::uint64_t Stream_Type_Binary = 0xE265FB3AEF47F240;
constexpr std::uint64_t Stream_Type_File_Transfer = 0x2C22BD911CF27A49;

// Payload extension system of the DVR-MS time stamps.
constexpr std::uint64_t Payload_Extension_Timestamp = 0xB7BE3511393A8A47;

} // namespace orbicle::Wm_Guid
