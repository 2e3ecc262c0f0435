// Values and texts of the Dolby AC-3 family (ATSC A/52, ETSI TS 102 366, the TrueHD major sync and the object audio
// metadata of ETSI TS 103 420), shared by the AC-3 parser and the Dolby E and ED2 parsers.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File__Analyze;

// Tables indexed by a bitstream code; each answers 0 or an empty text out of range.
std::uint32_t Get_Ac3_Sampling_Rate(std::uint8_t fscod);         // 48000, 44100, 32000, 0
std::uint32_t Get_Ac3_Half_Sampling_Rate(std::uint8_t fscod);    // 24000, 22050, 16000, 0
std::uint16_t Get_Ac3_Nominal_Bit_Rate(std::uint8_t frmsizecod); // kbit/s of frmsizecod / 2; 0 from 38 on
std::uint8_t Get_Ac3_Channel_Count(std::uint8_t acmod);          // full-bandwidth channels
// The service of a bsmod (A/52 table 5.7): bsmod 7 is a voice-over of a mono stream (acmod 1), and the karaoke
// main service for every other acmod.
const char* Get_Ac3_Service_Kind(std::uint8_t bsmod, std::uint8_t acmod);
const char* Get_Ac3_Service_Kind_Name(std::uint8_t bsmod, std::uint8_t acmod);
const char* Get_Ac3_Channel_Positions(std::uint8_t acmod);
const char* Get_Ac3_Channel_Positions2(std::uint8_t acmod);
const char* Get_Ac3_Channel_Layout(std::uint8_t acmod, bool lfe);
std::uint16_t Get_Ac3_Default_Chanmap(std::uint8_t acmod);
const char* Get_Ac3_Dsurmod_Text(std::uint8_t dsurmod);
const char* Get_Ac3_Roomtyp_Text(std::uint8_t roomtyp);
const char* Get_Ac3_Dmixmod_Text(std::uint8_t dmixmod);
// Layout names of chanmap positions 5 to 14 counted from the most significant bit.
const char* Get_Eac3_Chanmap_Layout_Name(std::uint8_t position);
const char* Get_Emdf_Payload_Name(std::uint8_t id);
// Gains in dB of a compr or dynrng code (0 for code 0 of dynrng).
double Get_Ac3_Compr_Gain(std::uint8_t code);
double Get_Ac3_Dynrng_Gain(std::uint8_t code);
// The 4-bit TrueHD/MLP rate code: 44100 or 48000 shifted by the low three bits; 0 for code 15.
std::uint32_t Get_TrueHD_Sampling_Rate(std::uint8_t code);
// Samples of one TrueHD/MLP access unit (1/1200 s) at a rate of the 44.1 or 48 kHz families; 0 for other rates.
std::uint32_t Get_TrueHD_Samples_Per_Unit(std::uint64_t rate);
std::uint8_t Get_Mlp_Channel_Count(std::uint8_t code);
std::uint8_t Get_Mlp_Bit_Depth(std::uint8_t code);

// The CRC-16 register of generator x^16 + x^15 + x^2 + 1 (most significant bit first, A/52 5.4.1.2) after count
// more bytes of data, sixteen bytes a step.
std::uint16_t Get_Ac3_Crc(std::uint16_t crc, const std::uint8_t* data, std::uint64_t count);
// Whether the CRC words of a whole syncframe of size bytes hold: crc1 over the first five eighths and crc2 over the
// rest of an AC-3 frame (bsid up to 9; crc2 inverted when crcrsv is set), the one CRC of an E-AC-3 frame.
bool Is_Ac3_Syncframe_Crc_Valid(const std::uint8_t* frame, std::uint64_t size, std::uint8_t bsid);
// Byte size of an AC-3 syncframe; 0 when frmsizecod / 2 is above 26 or fscod above 3.
std::uint16_t Get_Ac3_Frame_Size(std::uint8_t frmsizecod, std::uint8_t fscod);
// "-inf" for code 7, else base - code x step with one decimal.
std::string Build_Mix_Level_Text(std::uint8_t code, float base, float step);
// Audio field name = the mix level text ("N NT"), name + "/String" = the text + " dB" ("Y NTN").
void Fill_Mix_Level_Field(File__Analyze& parser, std::uint64_t stream_position, std::uint8_t code, float base,
                          float step, const char* name);
std::uint8_t Get_TrueHD_Channel_Count(std::uint16_t mask);
std::string Build_TrueHD_Channel_Layout_Text(std::uint16_t mask, bool modifier);
vosk::WideString Build_TrueHD_Channel_Positions2_Text(std::uint16_t mask, bool modifier);
std::string Build_TrueHD_Channel_Positions_Text(std::uint16_t mask, bool modifier);
// The 10-bit bed_channel_assignment_mask as the 17-bit channel mask.
std::uint32_t Expand_Bed_Channel_Mask(std::uint16_t mask);
vosk::WideString Build_Eac3_Channel_Positions_Text(std::uint16_t chanmap);
// "" for 0, the compression profile name for 1-5, the number above.
std::string Get_Drc_Profile_Name(std::uint8_t profile);
vosk::WideString Build_Bed_Channel_Names_Text(std::uint32_t mask);

} // namespace orbicle
