// Names of the MPEG-4 audio channel configurations (ISO/IEC 14496-3 channelConfiguration, with the codes 14-20 of
// ISO/IEC 23001-8) and of the output channel positions, shared by the MPEG-4 audio parsers and the containers that
// carry the same codes (the ISO "chnl" box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

// The name of a position index 0-42, else "OutputChannelPosition" and the index.
std::string Get_Output_Channel_Position_Name(std::uint8_t index);
// The position names of the indices, blank-separated; an index outside 0-42 as its decimal number. Null: "".
std::string Build_Channel_Layout_Text(const std::int32_t* indices, std::size_t count);
// The same for a list; an empty list gives "".
std::string Build_Channel_Layout_Text_From_List(const std::vector<std::int32_t>& indices);
// The "ChannelLayout" text of a channel configuration code, in the order of the extended table (codes 1-20) or
// of the legacy AAC table (codes 1-13); wrapped gives " (text)" and nothing for an unnamed code.
std::string Get_Channel_Layout_From_Configuration(std::uint8_t code, bool extended, bool wrapped);
// The channel count of a configuration code 0-20; 0 for code 0 and for codes 21 and up.
std::uint8_t Get_Channel_Count_From_Configuration(std::uint8_t code);
// The count in decimal; empty for code 0, "ChannelLayout " and the code for codes 21 and up.
std::string Get_Channel_Count_Text_From_Configuration(std::uint8_t code);
// "Front: L C R, Side: L R, LFE" and "3/2/0.1" forms of codes 1-12; empty for the others.
const char* Get_Channel_Positions_From_Table(std::uint8_t code);
const char* Get_Channel_Positions2_From_Table(std::uint8_t code);
// The layers' counts of the positions: "5.1", "7.1.4", "22.2"; "+" and the count of unknown positions. Null: "".
std::string Build_Channel_Summary_Text(const std::int32_t* indices, std::size_t count);
// The same for a list; an empty list gives "".
std::string Build_Channel_Summary_Text_From_List(const std::vector<std::int32_t>& indices);
// The summary of a code: empty for 0, "M" for 1, else the summary of its positions ("ChannelLayout" and the code
// beyond the table).
std::string Get_Channel_Summary_From_Configuration(std::uint8_t code, bool extended);

// The sampling frequency index of a rate in Hz (ISO/IEC 14496-3 Table 4.82, the nearest index of its range); with
// usac_variant the ranges of ISO/IEC 23003-3, where 40000 Hz has index 17 and every rate below 13856 Hz index 8.
std::uint8_t Get_Sampling_Frequency_Index(std::int64_t frequency, bool usac_variant);

} // namespace orbicle
