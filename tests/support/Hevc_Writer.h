// HEVC (ITU-T H.265) units of our own, beside the AVC writer whose escaping and framings they share: the two-byte NAL
// header, video parameter sets (with the multi-layer extension of two views), sequence and picture parameter sets
// (with VUI and HRD), slice segment headers with empty slice data, the HEVCDecoderConfigurationRecord ("hvcC"), its
// layered form ("lhvC") and the older layout some Matroska and FLV writers used. It makes what an encoder cannot be
// asked for: values past the syntax's limits, views, broken records.
#pragma once

#include "Avc_Writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hevc_writer {

using Bit_Writer = bit_writer::Bit_Writer;
using avc_writer::Annex_B;
using avc_writer::Length_Prefixed;

// A NAL unit: the two header bytes (forbidden bit, nal_unit_type, nuh_layer_id, nuh_temporal_id_plus1), then the
// escaped payload.
std::string Nal(std::uint8_t type, const std::string& rbsp, std::uint8_t layer_id = 0,
                std::uint8_t temporal_id_plus1 = 1);

// profile_tier_level() with its general part; no sub-layer information is written beyond the flags.
struct Ptl {
    std::uint8_t profile_space = 0;
    bool tier = false;
    std::uint8_t profile_idc = 1;
    std::uint32_t compatibility = 0x60000000;
    bool progressive = true, interlaced = false, frame_only = true;
    // max_12bit, max_10bit, max_8bit, max_422chroma, max_420chroma, max_monochrome, intra, one_picture_only,
    // lower_bit_rate, max_14bit, in that order from bit 9 down to bit 0.
    std::uint16_t constraint_flags = 0;
    std::uint8_t level_idc = 120;
    void Write(Bit_Writer& bits, bool profile_present, std::uint8_t max_sub_layers_minus1) const;
};

struct Hrd {
    std::uint8_t bit_rate_scale = 0, cpb_size_scale = 0;
    std::uint32_t bit_rate_value_minus1 = 0, cpb_size_value_minus1 = 0;
    bool cbr = false;
    std::uint32_t cpb_cnt_minus1 = 0;
    void Write(Bit_Writer& bits, std::uint8_t max_sub_layers_minus1) const;
};

struct Vui {
    std::uint8_t aspect_ratio_idc = 0; // 0: no aspect information
    bool colour_description = false;
    std::uint8_t colour_primaries = 1, transfer_characteristics = 1, matrix_coefficients = 1;
    bool field_seq = false, frame_field_info = false;
    bool timing = true;
    std::uint32_t num_units_in_tick = 1, time_scale = 25;
    std::optional<Hrd> Nal_Hrd;
    void Write(Bit_Writer& bits, std::uint8_t max_sub_layers_minus1) const;
};

// video_parameter_set_rbsp(); views 2 writes the multi-layer extension of a multiview stream.
struct Vps {
    std::uint8_t id = 0;
    std::uint8_t max_sub_layers_minus1 = 0;
    Ptl Profile;
    std::uint32_t num_layer_sets_minus1 = 0;
    bool timing = false;
    std::uint32_t time_scale = 25;
    std::uint8_t views = 1;
    Ptl Second_Profile;           // the extension's profile of the second layer
    std::uint8_t view_id_len = 4; // of the extension
    bool splitting = false;
    std::uint8_t dimension_id_len_minus1 = 0;
    std::string Rbsp() const;
    std::string Unit() const { return Nal(32, Rbsp()); }
};

struct Sps {
    std::uint8_t vps_id = 0;
    std::uint8_t max_sub_layers_minus1 = 0;
    std::uint8_t layer_id = 0;
    Ptl Profile;
    std::uint32_t id = 0;
    std::uint32_t chroma_format_idc = 1;
    std::uint32_t width = 1920, height = 1088;
    std::uint32_t conf_bottom = 4; // 0: no conformance window
    std::uint32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 4;
    std::uint32_t max_num_reorder_pics = 0;
    std::uint32_t num_short_term_ref_pic_sets = 1;
    std::uint32_t num_negative_pics = 1;
    std::optional<Vui> vui;
    bool trailing = true; // rbsp_trailing_bits() written
    std::string Rbsp() const;
    std::string Unit() const { return Nal(33, Rbsp(), layer_id); }
};

struct Pps {
    std::uint32_t id = 0, sps_id = 0;
    bool dependent_slice_segments = false, output_flag_present = false;
    std::uint8_t num_extra_slice_header_bits = 0;
    std::uint8_t layer_id = 0;
    std::string Rbsp() const;
    std::string Unit() const { return Nal(34, Rbsp(), layer_id); }
};

struct Slice {
    std::uint8_t nal_unit_type = 19; // IDR_W_RADL
    std::uint8_t layer_id = 0;
    bool first_slice_segment_in_pic = true;
    std::uint32_t pps_id = 0;
    std::uint32_t slice_type = 2;
    std::uint32_t pic_order_cnt_lsb = 0;
    std::uint32_t Data_Bytes = 8;
    std::string Rbsp(const Sps& sps) const;
    std::string Unit(const Sps& sps) const { return Nal(nal_unit_type, Rbsp(sps), layer_id); }
};

// access_unit_delimiter_rbsp().
std::string Aud(std::uint8_t pic_type = 2);

// An array of an "hvcC" record: its NAL unit type and units; Length_Override: the nalUnitLength of the first unit.
struct Record_Array {
    Record_Array(std::uint8_t array_type, std::vector<std::string> units,
                 std::optional<std::uint16_t> length_override = std::nullopt)
        : type(array_type), Units(std::move(units)), Length_Override(length_override) {}
    std::uint8_t type = 0;
    std::vector<std::string> Units;
    std::optional<std::uint16_t> Length_Override;
};
// HEVCDecoderConfigurationRecord, or its layered form (no profile, chroma, bit depths, frame rate).
std::string Hvcc(const std::vector<Record_Array>& arrays, std::uint8_t length_size_minus_one = 3, bool layered = false);
// The older layout: 01 00 00 00 FF, then (flv) one count for VPS and SPS or two counts, then the PPS count.
std::string Legacy_Record(const std::vector<std::string>& vps_units, const std::vector<std::string>& sps_units,
                          const std::vector<std::string>& pps_units, bool flv);

} // namespace hevc_writer
