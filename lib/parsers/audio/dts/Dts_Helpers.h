// DTS and DTS-UHD helpers shared by the two parsers and by the MP4 parser: the CRC-16 of the substream headers and
// of the DTS-UHD frame tables, the texts of the speaker activity masks (ETSI TS 102 114) and of the DTS-UHD
// channel masks (ETSI TS 103 491), and the core channel-arrangement and rate tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbicle {

// CRC-16/CCITT-FALSE (polynomial 0x1021, register preset to 0xFFFF, no reflection, no final inversion). Run over a
// block followed by its big-endian CRC, the result is 0.
std::uint16_t Compute_Crc16_Ccitt(const std::uint8_t* data, std::size_t size, std::uint16_t crc_register = 0xFFFF);

// Texts of a 16-bit speaker activity mask. back_centre: a back centre speaker that the mask does not carry;
// high_pair: a high left/right pair that the mask does not carry.
std::string Build_Dts_Channel_Positions_Text(std::uint16_t mask, bool back_centre, bool high_pair);
std::string Build_Dts_Channel_Positions2_Text(std::uint16_t mask, bool back_centre, bool high_pair);
std::string Build_Dts_Channel_Layout_Text(std::uint16_t mask, bool back_centre, bool high_pair);
// Channels of a speaker activity mask (bits 16 to 19 count as well).
int Count_Dts_Speaker_Mask_Channels(std::uint32_t mask);

// The description of a DTS-UHD 32-bit speaker mask.
struct DtsUhd_Channel_Info {
    std::int32_t Total = 0;
    std::int32_t Front = 0;
    std::int32_t Side = 0;
    std::int32_t Rear = 0;
    std::int32_t Lfe = 0;
    std::int32_t High = 0;
    std::int32_t Low_Front = 0;
    std::string Layout;    // "ChannelLayout"
    std::string Positions; // "ChannelPositions"
    std::string Summary;   // "ChannelPositions/String2"
};
DtsUhd_Channel_Info Build_DtsUhd_Channel_Info(std::uint32_t mask);

// The core audio channel arrangement (AMODE 0 to 15): positions, three-count form and layout, without LFE.
struct Dts_Core_Channel_Texts {
    const char* Positions;
    const char* Positions2;
    const char* Layout;
};
extern const Dts_Core_Channel_Texts Dts_Core_Channel_Table[16];
extern const std::uint8_t Dts_Core_Channel_Counts[16];

// Core sampling frequencies (SFREQ, 0: invalid) and transmission bit rates (RATE, 0: open or none).
extern const std::uint32_t Dts_Core_Sampling_Rates[16];
extern const std::uint32_t Dts_Core_Bit_Rates[32];
// Reference clock rates of the DTS-HD time stamps (codes 0 to 2; 3 has none).
extern const std::uint32_t Dts_Reference_Clock_Rates[3];
// Substream maximum sample rates and their rate-family shift.
extern const std::uint32_t Dts_Substream_Sampling_Rates[16];
extern const std::uint8_t Dts_Substream_Rate_Shifts[16];

} // namespace orbicle
