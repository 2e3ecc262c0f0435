// What the AVC (ITU-T H.264) parser counts over the pictures it parses, for the delivery-profile checks of the
// containers that carry AVC: picture types and GOP structure, parameter sets and SEI messages per access unit,
// slices and access unit delimiters, and the values some SPS and PPS syntax elements took.
#pragma once

#include <cstdint>
#include <limits>

namespace orbicle {

class File__Analyze;

// Updated once per picture when the picture ends. A value set is a 16-bit mask: bit n is set once value n was seen.
struct Avc_Picture_Statistics {
    static constexpr std::uint64_t Unset_Minimum = std::numeric_limits<std::uint64_t>::max();

    std::uint64_t Pictures = 0;
    char First_Picture_Type = 0; // 'I', 'P', 'B' ... of the first picture; 0 before it
    std::uint64_t Pictures_Without_Pic_Timing = 0;
    std::uint64_t I_Pictures = 0;
    std::uint64_t Idr_Pictures = 0;
    // I pictures whose access unit lacked it.
    std::uint64_t I_Pictures_Without_Sps = 0;
    std::uint64_t I_Pictures_Without_Pps = 0;
    std::uint64_t I_Pictures_Without_Buffering_Period = 0;
    std::uint64_t I_Pictures_Without_Recovery_Point = 0;
    // user_data_unregistered SEI messages whose payload after the 16-byte UUID starts with 06 0E 2B 34.
    std::uint64_t Klv_Sei_Count = 0;
    std::uint64_t Slice_Count_Minimum = Unset_Minimum;
    std::uint64_t Slice_Count_Maximum = 0;
    // From an I picture to the last picture before the next one, the I picture included; from the first I picture.
    std::uint64_t Max_Gop_Size = 0;
    std::uint64_t Max_Consecutive_B_Pictures = 0;
    std::uint64_t Pictures_Without_Aud = 0;
    // Bytes from the access unit delimiter to the first slice, over the pictures that have a delimiter.
    std::uint64_t First_Slice_Offset_Minimum = Unset_Minimum;
    std::uint64_t First_Slice_Offset_Maximum = 0;
    // Parameter sets received again with the same id and different bytes.
    std::uint64_t Sps_Changes = 0;
    std::uint64_t Pps_Changes = 0;
    // Value sets of the SPS (the first four) and the PPS (the last one).
    std::uint16_t Log2_Max_Frame_Num_Minus4 = 0;
    std::uint16_t Log2_Max_Pic_Order_Cnt_Lsb_Minus4 = 0;
    std::uint16_t Seq_Scaling_Matrix_Present_Flag = 0;
    std::uint16_t Chroma_Loc_Info_Present_Flag = 0;
    std::uint16_t Transform_8x8_Mode_Flag = 0;
};

// The statistics of a parser when it is the AVC parser, else null.
const Avc_Picture_Statistics* Find_Avc_Picture_Statistics(const File__Analyze& parser);

} // namespace orbicle
