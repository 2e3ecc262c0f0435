// Names and texts of Dolby AC-4 values (ETSI TS 103 190-1 and -2): the counted name tables shared by the trace and
// the stream fill, channel masks and their texts, language and content-kind names, and the fill helpers that put a
// value with its measure into a field and its "/String" companion (used by the AC-4 and Dolby ED2 fills).
#pragma once

#include "parsers/audio/ac4/File_Ac4.h"

#include "WideString.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orbicle {

class File__Analyze;

extern const Ac4_Name_Table Ac4_Channel_Mode_Names;
extern const Ac4_Name_Table Ac4_Content_Classifier_Names;
extern const Ac4_Name_Table Ac4_Presentation_Config_Names;
extern const Ac4_Name_Table Ac4_Immersive_Stereo_Names;
extern const Ac4_Name_Table Ac4_Loudness_Practice_Names;
extern const Ac4_Name_Table Ac4_Dialgate_Practice_Names;
extern const Ac4_Name_Table Ac4_Lra_Practice_Names;
extern const Ac4_Name_Table Ac4_Drc_Profile_Names;
extern const Ac4_Name_Table Ac4_Drc_Decoder_Mode_Names;
extern const Ac4_Name_Table Ac4_Preferred_Downmix_Names;
extern const Ac4_Name_Table Ac4_Pre_Dmixtyp_2ch_Names;
extern const Ac4_Name_Table Ac4_Phase90_Info_2ch_Names;
extern const Ac4_Name_Table Ac4_Pre_Dmixtyp_5ch_Names;
extern const Ac4_Name_Table Ac4_Phase90_Info_Mc_Names;
extern const Ac4_Name_Table Ac4_De_Channel_Config_Names;
extern const Ac4_Gain_Table Ac4_Downmix_Gains;
extern const std::uint8_t Ac4_Drc_Profile_Curves[6][13];
extern const char* const Ac4_Cdmx_Target_Names[5];
extern const char* const Ac4_Cdmx_Tool_Names[10];
// The content classifier a presentation configuration gives to the group at a position (255: none).
extern const std::uint8_t Ac4_Group_Roles[6][3];
// Channel masks (bit layout of Build_Ac4_Channel_Positions_Text) of the channel modes 0 to 15.
extern const std::uint32_t Ac4_Channel_Mode_Masks[16];
std::uint32_t Get_Ac4_Channel_Mode_Mask(std::uint8_t channel_mode);

// Frames per second by fs_index and frame_rate_index; 0 when not defined.
double Get_Ac4_Frame_Rate(std::uint8_t fs_index, std::uint8_t frame_rate_index);

std::uint8_t Count_Channels(std::uint32_t mask);
vosk::WideString Build_Ac4_Channel_Positions_Text(std::uint32_t mask, std::uint64_t count);
std::string Build_Ac4_Channel_Mode_Text(std::uint32_t mask);
std::string Get_Ac4_Language_Name(const std::string& tag);
std::optional<std::string> Get_Ac4_Content_Kind_Name(const std::string& tag);
bool Has_Screen_Channels(std::uint8_t channel_mode);
vosk::WideString Make_WideString_From_Utf8(const char* bytes, std::size_t length);

void Fill_Field_With_Measure_String(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                    const std::string& value, const vosk::WideString& measure, bool replace = false);
void Fill_Field_With_Measure_Int32(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                   std::int32_t value, const vosk::WideString& measure, std::uint8_t radix = 10,
                                   bool replace = false);
void Fill_Field_With_Measure_Float(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                   double value, const vosk::WideString& measure, std::uint8_t decimals,
                                   bool replace = false);

} // namespace orbicle
