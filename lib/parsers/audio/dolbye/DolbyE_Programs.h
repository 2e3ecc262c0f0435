// The program configurations of Dolby E: channels and layout texts of each program.
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

inline constexpr std::uint8_t DolbyE_Program_Config_Count = 24;

// Each answers 0 or an empty text for a configuration above 23 or a program it does not have.
std::uint8_t Get_DolbyE_Config_Channel_Count(std::uint8_t program_config);
std::uint8_t Get_DolbyE_Program_Count(std::uint8_t program_config);
std::uint8_t Get_DolbyE_Channel_Count(std::uint8_t program_config, std::uint8_t program);
std::string Get_DolbyE_Channel_Layout(std::uint8_t program_config, std::uint8_t program);
const char* Get_DolbyE_Channel_Positions(std::uint8_t program_config, std::uint8_t program);
const char* Get_DolbyE_Channel_Positions2(std::uint8_t program_config, std::uint8_t program);
// The "ChannelPositions" texts of the configuration's programs joined with " / ".
std::string Get_DolbyE_Config_Positions(std::uint8_t program_config);
// A value as decimal text, left-padded with "0" to three characters (longer texts are kept whole).
std::string Make_Three_Digit_Text(std::int32_t value);

} // namespace orbicle
