// AVS and AVS3 video elements of our own for the parser tests (GB/T 20090.2 and the AVS3 video standard): sequence
// headers with chosen values, picture headers, extensions, user data and slices, on the bit writer of the
// start-code writer. Each element ends with a 1 bit and zeros to the byte boundary, as the standards' stuffing.
#pragma once

#include "support/Start_Code_Writer.h"

#include <cstdint>
#include <string>

namespace avs_writer {

using start_code_writer::Bits;
using start_code_writer::Start_Code;

// Closes an element: the 1 bit goes in after the last field, so a body that already fills whole
// bytes gains one more byte that starts with it. The bit is put into the caller's own writer, so
// call this once, after every field. Slice, user data and the HDR extension skip it and are
// returned as bare bytes.
inline std::string Finish(std::uint8_t code, Bits& bits) {
    bits.Put(1, 1);
    return Start_Code(code) + bits.Bytes();
}

// The builder writes these values unchecked, so each must fit its field: 14 bits for Width and
// Height (up to 16383), 2 for Chroma, 4 for Aspect and Frame_Rate_Code.
struct Avs_Sequence {
    std::uint8_t Profile = 0x20;
    std::uint8_t Level = 0x22;
    bool Progressive = true;
    std::uint16_t Width = 720;
    std::uint16_t Height = 576;
    std::uint8_t Chroma = 1;
    std::uint8_t Aspect = 2;
    std::uint8_t Frame_Rate_Code = 3;
    std::uint32_t Bit_Rate_Lower = 62500;
    std::uint32_t Bit_Rate_Upper = 0;
    bool Low_Delay = false;
};

// The fields add up to 112 bits, 14 whole bytes, so the stop bit opens a fifteenth. Readers go by
// position, so a change of width or order shifts all that follows.
inline std::string Avs_Sequence_Header(const Avs_Sequence& s) {
    Bits bits;
    bits.Put(s.Profile, 8);
    bits.Put(s.Level, 8);
    bits.Put_Flag(s.Progressive);
    bits.Put(s.Width, 14);
    bits.Put(s.Height, 14);
    bits.Put(s.Chroma, 2);
    bits.Put(1, 3); // sample_precision
    bits.Put(s.Aspect, 4);
    bits.Put(s.Frame_Rate_Code, 4);
    bits.Put(s.Bit_Rate_Lower, 18);
    // Marker bit between the halves of the bit rate; such ones break up runs of zeros that could
    // imitate a start code. A rate value of 300000 is split into Upper 1 and Lower 37856 (300000 -
    // 262144).
    bits.Put(1, 1);
    bits.Put(s.Bit_Rate_Upper, 12);
    bits.Put_Flag(s.Low_Delay);
    bits.Put(1, 1);
    bits.Put(1024, 18); // bbv_buffer_size
    bits.Put(0, 3);
    return Finish(0xB0, bits);
}

struct Avs_Picture {
    bool Intra = true;
    bool Progressive_Frame = true;
    bool Picture_Structure = true; // frame picture
    bool Top_Field_First = false;
    std::uint8_t Coding_Type = 1; // inter pictures: 1 P, 2 B
};

// Intra decides both the start code and which optional bits appear. Those bits depend on values
// written earlier, so each condition must match what a parser derives from them.
inline std::string Avs_Picture_Header(const Avs_Picture& p) {
    Bits bits;
    bits.Put(0xFFFF, 16); // bbv_delay
    if (p.Intra)
        bits.Put(0, 1); // no time code
    else
        bits.Put(p.Coding_Type, 2);
    bits.Put(0, 8); // picture_distance
    bits.Put_Flag(p.Progressive_Frame);
    if (!p.Progressive_Frame) {
        bits.Put_Flag(p.Picture_Structure);
        if (!p.Intra && p.Picture_Structure) bits.Put(0, 1);
    }
    bits.Put_Flag(p.Top_Field_First);
    bits.Put(0, 1);  // repeat_first_field
    bits.Put(1, 1);  // fixed_picture_qp
    bits.Put(30, 6); // picture_qp
    if (p.Intra && !p.Progressive_Frame && !p.Picture_Structure) bits.Put(0, 1);
    // Inter pictures carry this bit except for B frame pictures. Picture_Structure is tested even
    // when Progressive_Frame kept it out of the stream, so leave it true for progressive frames.
    if (!p.Intra && (p.Coding_Type != 2 || !p.Picture_Structure)) bits.Put(0, 1);
    bits.Put(0, 4);
    if (!p.Intra) bits.Put(0, 1);
    bits.Put(1, 1); // loop_filter_disable
    return Finish(p.Intra ? 0xB3 : 0xB6, bits);
}

// The 0x55 filler has no zero bytes, so it cannot form a start code whatever the size. The size
// leaves out the start code, and 0 gives the start code alone.
inline std::string Slice(std::uint8_t code, std::size_t size = 256) {
    return Start_Code(code) + std::string(size, '\x55');
}

// The payload is copied as it is, with no stop bit or escaping, so a 00 00 01 inside it would read
// as the start of another element.
inline std::string User_Data(const std::string& payload) {
    return Start_Code(0xB2) + payload;
}

// AVS3.
struct Avs3_Sequence {
    std::uint8_t Profile = 0x22;
    std::uint8_t Level = 0x44;
    bool Progressive = true;
    std::uint16_t Width = 1920;
    std::uint16_t Height = 1080;
    std::uint8_t Chroma = 1;
    std::uint8_t Sample_Precision = 2;
    std::uint8_t Aspect = 1;
    std::uint8_t Frame_Rate_Code = 3;
    std::uint32_t Bit_Rate_Lower = 62500;
    std::uint32_t Bit_Rate_Upper = 0;
    bool Low_Delay = false;
    std::uint64_t Num_Ref_Pic_List_Set = 1; // each set with no picture; written for list 0 only
};

inline std::string Avs3_Sequence_Header(const Avs3_Sequence& s) {
    Bits bits;
    // Unsigned Exp-Golomb code: value + 1 in binary, after one zero fewer than its length. 0 gives
    // 1, 1 gives 010, and 4 gives 00101.
    const auto ue = [&bits](std::uint64_t value) {
        unsigned length = 0;
        while ((value + 1) >> length)
            ++length;
        bits.Put(0, length - 1);
        bits.Put(value + 1, length);
    };
    bits.Put(s.Profile, 8);
    bits.Put(s.Level, 8);
    bits.Put_Flag(s.Progressive);
    bits.Put(0, 1); // field_coded_sequence
    bits.Put(0, 1); // library_stream_flag
    bits.Put(0, 1); // library_picture_enable_flag
    bits.Put(1, 1);
    bits.Put(s.Width, 14);
    bits.Put(1, 1);
    bits.Put(s.Height, 14);
    bits.Put(s.Chroma, 2);
    bits.Put(s.Sample_Precision, 3);
    // These two profiles carry a second precision field after the first. It repeats
    // Sample_Precision, so the two agree; other profiles go straight to the marker bit.
    if (s.Profile == 0x22 || s.Profile == 0x32) bits.Put(s.Sample_Precision, 3);
    bits.Put(1, 1);
    bits.Put(s.Aspect, 4);
    bits.Put(s.Frame_Rate_Code, 4);
    bits.Put(1, 1);
    bits.Put(s.Bit_Rate_Lower, 18);
    bits.Put(1, 1);
    bits.Put(s.Bit_Rate_Upper, 12);
    bits.Put_Flag(s.Low_Delay);
    bits.Put(0, 1); // temporal_id_enable_flag
    bits.Put(1, 1);
    bits.Put(1024, 18); // bbv_buffer_size
    bits.Put(1, 1);
    bits.Put(3, 4); // max_dpb_minus1
    bits.Put(0, 1); // rpl1_index_exist_flag
    bits.Put(1, 1); // rpl1_same_as_rpl0_flag
    bits.Put(1, 1);
    ue(s.Num_Ref_Pic_List_Set);
    // The header stops right after the count, without the stop bit, so the huge values the 64-bit
    // field allows never reach the loop. 64 is still written in full.
    if (s.Num_Ref_Pic_List_Set > 64) return Start_Code(0xB0) + bits.Bytes(); // a count the element cannot hold
    // Each empty set costs a single 1 bit, the code of 0. The default of one set is thus 010 for
    // the count, then 1.
    for (std::uint64_t k = 0; k < s.Num_Ref_Pic_List_Set; ++k)
        ue(0); // num_of_ref_pic
    ue(0);
    ue(0);
    bits.Put(4, 3);
    bits.Put(0, 2);
    bits.Put(0, 2);
    bits.Put(0, 3);
    bits.Put(0, 3);
    bits.Put(0, 3);
    bits.Put(0, 2);
    bits.Put(1, 1);
    bits.Put(0, 1); // weight_quant_enable_flag
    bits.Put(0, 7); // st ... amvr
    bits.Put(0, 4); // num_of_hmvp_cand
    bits.Put(0, 1); // umve
    bits.Put(0, 2); // intra_pf, tscpm
    bits.Put(1, 1);
    // A tool switched on here brings further fields of its own, so setting this bit alone would
    // misalign the rest of the header.
    bits.Put(0, 1); // dt_enable_flag
    bits.Put(0, 1); // pbt_enable_flag
    // The reorder delay is present only without low delay, so this test must follow the flag
    // written above.
    if (!s.Low_Delay) bits.Put(0, 5);
    bits.Put(0, 3); // cross_patch, ref_colocated, stable_patch
    bits.Put(0, 2);
    return Finish(0xB0, bits);
}

struct Avs3_Picture {
    bool Intra = true;
    bool Progressive_Frame = true;
    bool Picture_Structure = true;
    bool Top_Field_First = false;
};

// Inter pictures are always P here, and start with one bit more than intra ones, which moves the
// delay field off the byte boundary.
inline std::string Avs3_Picture_Header(const Avs3_Picture& p) {
    Bits bits;
    if (!p.Intra) bits.Put(1, 1); // random_access_decodable_flag
    bits.Put(0xFFFFFFFF, 32);     // bbv_delay
    if (!p.Intra)
        bits.Put(1, 2); // P
    else
        bits.Put(0, 1); // no time code
    bits.Put(0, 8);     // decode_order_index
    // An Exp-Golomb field, where the single bit 1 stands for 0.
    bits.Put(1, 1);     // picture_output_delay 0
    bits.Put_Flag(p.Progressive_Frame);
    if (!p.Progressive_Frame) bits.Put_Flag(p.Picture_Structure);
    bits.Put_Flag(p.Top_Field_First);
    bits.Put(0, 1);
    bits.Put(0x55, 8); // the rest of the header, not read
    return Finish(p.Intra ? 0xB3 : 0xB6, bits);
}

inline std::string Avs3_Display_Extension(std::uint8_t primaries, std::uint8_t transfer, std::uint8_t matrix) {
    Bits bits;
    bits.Put(2, 4);
    bits.Put(0, 3); // component
    bits.Put(0, 1);
    // Announces the colour description; without it a parser would not expect the three bytes that
    // follow.
    bits.Put(1, 1);
    bits.Put(primaries, 8);
    bits.Put(transfer, 8);
    bits.Put(matrix, 8);
    bits.Put(1920, 14);
    bits.Put(1, 1);
    bits.Put(1080, 14);
    bits.Put(0, 1);
    return Finish(0xB5, bits);
}

// The two 4-bit fields and the payload byte make exactly two bytes, so no padding is needed: type
// 3 gives 53 AA. The type must stay below 16.
inline std::string Avs3_Hdr_Extension(std::uint8_t type) {
    Bits bits;
    bits.Put(5, 4);
    bits.Put(type, 4);
    bits.Put(0xAA, 8);
    return Start_Code(0xB5) + bits.Bytes();
}

inline std::string Avs3_Mastering_Extension(std::uint16_t max_cll, std::uint16_t max_fall) {
    Bits bits;
    bits.Put(10, 4);
    for (unsigned k = 0; k < 12; ++k) {
        // The first ten values are 1000 to 1009, all different, so a parser that swaps two fields
        // gives a different result. The light levels take the last two places, and a marker bit
        // follows each value.
        bits.Put(k == 10 ? max_cll : k == 11 ? max_fall : 1000 + k, 16);
        bits.Put(1, 1);
    }
    bits.Put(0, 16);
    return Finish(0xB5, bits);
}

} // namespace avs_writer
