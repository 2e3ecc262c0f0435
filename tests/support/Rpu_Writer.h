// Dolby Vision RPU writer of our own, on the bit writer of Bit_Writer.h: the
// CRC-32/MPEG-2 (polynomial 0x04C11DB7, initial 0xFFFFFFFF, no reflection, no final XOR) that closes an RPU, and
// an RPU built from a small description (one polynomial piece per component, optional NLQ, optional display
// management payload with two lists of extension blocks). Header-only: used by the tests and the fuzz seeds.
#pragma once

#include "Bit_Writer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace rpu_writer {

using Bytes = std::vector<std::uint8_t>;

using Bit_Writer = bit_writer::Bit_Writer;

inline std::uint32_t Crc32_Mpeg2(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// An extension block: its byte length, level and payload fields (value, bits); the rest of the length is zeros.
struct Ext_Block {
    std::uint32_t Length = 0;
    std::uint8_t Level = 0;
    std::vector<std::pair<std::uint64_t, unsigned>> Fields;
};

struct Rpu {
    std::uint8_t rpu_type = 2;
    std::uint16_t rpu_format = 0;
    std::uint8_t vdr_rpu_profile = 1;
    std::uint8_t vdr_rpu_level = 0;
    std::uint8_t coefficient_data_type = 0;
    std::uint32_t coefficient_log2_denom = 23;
    bool bl_video_full_range_flag = false;
    std::uint32_t bl_bit_depth_minus8 = 2, el_bit_depth_minus8 = 2, vdr_bit_depth_minus8 = 4;
    std::uint8_t dm_compression = 0;
    bool el_spatial_resampling_filter_flag = false;
    bool disable_residual_flag = true;
    bool vdr_dm_metadata_present_flag = true;
    bool use_prev_vdr_rpu_flag = false;
    std::uint8_t nlq_method_idc = 0;
    bool full_enhancement = false; // NLQ parameters other than the identity
    std::uint32_t scene_refresh_flag = 0;
    std::uint16_t source_min_pq = 62, source_max_pq = 3079, source_diagonal = 42;
    std::vector<Ext_Block> First, Second;
    bool Write_Second = true; // when it holds blocks
    bool Break_Crc = false;
};

inline void Put_Blocks(Bit_Writer& bits, const std::vector<Ext_Block>& blocks) {
    bits.Ue(blocks.size());
    if (blocks.empty()) return;
    bits.Align();
    for (const Ext_Block& block : blocks) {
        bits.Ue(block.Length);
        bits.Put(block.Level, 8);
        unsigned used = 0;
        for (const auto& [value, width] : block.Fields) {
            bits.Put(value, width);
            used += width;
        }
        for (; used < block.Length * 8; ++used)
            bits.Put(0, 1);
    }
}

// The RPU bytes, from rpu_type through rbsp_trailing_bits.
inline Bytes Write(const Rpu& rpu) {
    Bit_Writer bits;
    bits.Put(rpu.rpu_type, 6);
    bits.Put(rpu.rpu_format, 11);
    bits.Put(rpu.vdr_rpu_profile, 4);
    bits.Put(rpu.vdr_rpu_level, 4);
    bits.Put(1, 1); // vdr_seq_info_present_flag
    bits.Put(0, 1); // chroma_resampling_explicit_filter_flag
    bits.Put(rpu.coefficient_data_type, 2);
    if (rpu.coefficient_data_type == 0) bits.Ue(rpu.coefficient_log2_denom);
    bits.Put(1, 2); // vdr_rpu_normalized_idc
    bits.Put(rpu.bl_video_full_range_flag, 1);
    bits.Ue(rpu.bl_bit_depth_minus8);
    bits.Ue(rpu.el_bit_depth_minus8);
    bits.Ue(rpu.vdr_bit_depth_minus8);
    bits.Put(0, 1); // spatial_resampling_filter_flag
    bits.Put(rpu.dm_compression, 3);
    bits.Put(rpu.el_spatial_resampling_filter_flag, 1);
    bits.Put(rpu.disable_residual_flag, 1);
    bits.Put(rpu.vdr_dm_metadata_present_flag, 1);
    bits.Put(rpu.use_prev_vdr_rpu_flag, 1);
    const unsigned bl_bits = rpu.bl_bit_depth_minus8 + 8;
    const unsigned fraction = rpu.coefficient_data_type == 0 ? rpu.coefficient_log2_denom : 32;
    const bool nlq = !rpu.use_prev_vdr_rpu_flag && !rpu.disable_residual_flag;
    if (rpu.use_prev_vdr_rpu_flag) {
        bits.Ue(0); // prev_vdr_rpu_id
    } else {
        bits.Ue(0); // vdr_rpu_id
        bits.Ue(0); // mapping_color_space
        bits.Ue(0); // mapping_chroma_format_idc
        for (int c = 0; c < 3; ++c) {
            bits.Ue(0); // num_pivots_minus_2
            bits.Put(0, bl_bits);
            bits.Put((1u << bl_bits) - 1, bl_bits);
        }
        if (nlq) {
            bits.Put(rpu.nlq_method_idc, 3);
            bits.Put(0, bl_bits);
            bits.Put((1u << bl_bits) - 1, bl_bits);
        }
        bits.Ue(0); // num_x_partitions_minus1
        bits.Ue(0); // num_y_partitions_minus1
        for (int c = 0; c < 3; ++c) {
            bits.Ue(0);     // mapping_idc: polynomial
            bits.Ue(0);     // poly_order_minus1
            bits.Put(0, 1); // linear_interp_flag
            for (int i = 0; i < 2; ++i) {
                if (rpu.coefficient_data_type == 0) bits.Se(i);
                bits.Put(0, fraction);
            }
        }
        if (nlq) {
            const unsigned el_bits = (rpu.el_bit_depth_minus8 & 0xFF) + 8;
            for (int c = 0; c < 3; ++c) {
                bits.Put(rpu.full_enhancement ? 64 : 0, el_bits); // nlq_offset
                if (rpu.coefficient_data_type == 0) {
                    bits.Ue(1);
                    bits.Put(0, fraction);
                } else {
                    bits.Put(0x3F800000u, 32);
                }
                if (rpu.nlq_method_idc == 0)
                    for (int i = 0; i < 2; ++i) {
                        if (rpu.coefficient_data_type == 0) bits.Ue(0);
                        bits.Put(0, fraction);
                    }
            }
        }
    }
    if (rpu.vdr_dm_metadata_present_flag) {
        bits.Ue(0);
        bits.Ue(0);
        bits.Ue(rpu.scene_refresh_flag);
        if (rpu.dm_compression == 0) {
            for (int i = 0; i < 9; ++i)
                bits.Put(0x2000, 16);
            for (int i = 0; i < 3; ++i)
                bits.Put(0, 32);
            for (int i = 0; i < 9; ++i)
                bits.Put(0x1000, 16);
            bits.Put(0xFFFF, 16); // signal_eotf
            bits.Put(0, 16);
            bits.Put(0, 16);
            bits.Put(0, 32);
            bits.Put(12, 5); // signal_bit_depth
            bits.Put(2, 2);  // signal_color_space: IPT
            bits.Put(0, 2);
            bits.Put(1, 2); // signal_full_range_flag
            bits.Put(rpu.source_min_pq, 12);
            bits.Put(rpu.source_max_pq, 12);
            bits.Put(rpu.source_diagonal, 10);
        }
        Put_Blocks(bits, rpu.First);
        if (rpu.Write_Second && !rpu.Second.empty()) Put_Blocks(bits, rpu.Second);
    }
    bits.Align();
    std::uint32_t crc = Crc32_Mpeg2(bits.Data.data(), bits.Data.size());
    if (rpu.Break_Crc) crc ^= 1;
    bits.Put(crc, 32);
    bits.Put(0x80, 8);
    return bits.Data;
}

// Common blocks: level 5 active area, level 6 light levels, level 8 target display, level 9 primaries.
inline Ext_Block Level5(std::uint16_t left, std::uint16_t right, std::uint16_t top, std::uint16_t bottom) {
    return {7, 5, {{left, 13}, {right, 13}, {top, 13}, {bottom, 13}}};
}
inline Ext_Block Level6(std::uint16_t max_lum, std::uint16_t min_lum, std::uint16_t maxcll, std::uint16_t maxfall) {
    return {8, 6, {{max_lum, 16}, {min_lum, 16}, {maxcll, 16}, {maxfall, 16}}};
}
inline Ext_Block Level8(std::uint8_t index, std::uint32_t length = 10) {
    return {length, 8, {{index, 8}}};
}
inline Ext_Block Level9(std::uint8_t index, std::uint32_t length = 1) {
    return {length, 9, {{index, 8}}};
}

} // namespace rpu_writer
