// AV1 writer of our own, for what no tool at hand makes: LEB128 sizes, OBUs with or without their size field, the
// Annex B temporal and frame units, sequence and frame headers, metadata OBUs (light levels, mastering display,
// scalability, time codes, ITU-T T.35 payloads: HDR10+, EMDF containers with a Dolby Vision RPU, AOMedia film grain
// sets) and the av1C configuration record. Header-only: used by the tests and the fuzz seeds.
#pragma once

#include "Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace obu_writer {

using Bytes = std::vector<std::uint8_t>;
using Bit_Writer = bit_writer::Bit_Writer;

inline Bytes Leb128(std::uint64_t value) {
    Bytes out;
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value) byte |= 0x80;
        out.push_back(byte);
    } while (value);
    return out;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An OBU: header (obu_type, extension, size flag), obu_size when has_size, payload.
inline Bytes Obu(std::uint8_t obu_type, const Bytes& payload, bool has_size = true, bool extension = false) {
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(obu_type << 3 | (extension ? 4 : 0) | (has_size ? 2 : 0)));
    if (extension) out.push_back(0);
    if (has_size) {
        const Bytes size = Leb128(payload.size());
        out.insert(out.end(), size.begin(), size.end());
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes Temporal_Delimiter() {
    return Obu(2, {});
}

// Annex B: a unit prefixed by its size.
inline Bytes Sized(const Bytes& unit) {
    return Join({Leb128(unit.size()), unit});
}

struct Sequence {
    unsigned Profile = 0;
    unsigned Level = 0;
    unsigned Width = 352;
    unsigned Height = 288;
    bool Reduced_Still = false;
    bool High_Bitdepth = false;
    bool Twelve_Bit = false;
    bool Mono = false;
    bool Colour_Description = false;
    unsigned Primaries = 2, Transfer = 2, Matrix = 2;
    bool Full_Range = false;
    unsigned Chroma_Position = 0;
    bool Film_Grain = false;
    bool Timing = false; // with equal_picture_interval and a uvlc of 0
};

inline Bytes Sequence_Header_Payload(const Sequence& s) {
    Bit_Writer bits;
    bits.Put(s.Profile, 3);
    bits.Put(s.Reduced_Still, 1); // still_picture
    bits.Put(s.Reduced_Still, 1);
    if (s.Reduced_Still) {
        bits.Put(s.Level, 5);
    } else {
        bits.Put(s.Timing, 1);
        if (s.Timing) {
            bits.Put(1, 32);
            bits.Put(25, 32);
            bits.Put(1, 1);  // equal_picture_interval
            bits.Put(1, 1);  // uvlc 0
            bits.Put(0, 1);  // decoder_model_info_present_flag
        }
        bits.Put(0, 1); // initial_display_delay_present_flag
        bits.Put(0, 5); // operating_points_cnt_minus_1
        bits.Put(0, 12);
        bits.Put(s.Level, 5);
        if (s.Level > 7) bits.Put(0, 1);
    }
    bits.Put(15, 4);
    bits.Put(15, 4);
    bits.Put(s.Width - 1, 16);
    bits.Put(s.Height - 1, 16);
    if (!s.Reduced_Still) bits.Put(0, 1); // frame_id_numbers_present_flag
    bits.Put(0, 3);                      // 128x128, filter intra, intra edge
    if (!s.Reduced_Still) {
        bits.Put(0, 4); // interintra, masked, warped, dual filter
        bits.Put(1, 1); // enable_order_hint
        bits.Put(0, 2); // jnt_comp, ref_frame_mvs
        bits.Put(1, 1); // seq_choose_screen_content_tools
        bits.Put(1, 1); // seq_choose_integer_mv
        bits.Put(6, 3); // order_hint_bits_minus_1
    }
    bits.Put(0, 1); // superres
    bits.Put(1, 1); // cdef
    bits.Put(1, 1); // restoration
    // color_config
    bits.Put(s.High_Bitdepth, 1);
    if (s.Profile >= 2 && s.High_Bitdepth) bits.Put(s.Twelve_Bit, 1);
    if (s.Profile != 1) bits.Put(s.Mono, 1);
    bits.Put(s.Colour_Description, 1);
    if (s.Colour_Description) {
        bits.Put(s.Primaries, 8);
        bits.Put(s.Transfer, 8);
        bits.Put(s.Matrix, 8);
    }
    const bool srgb = s.Primaries == 1 && s.Transfer == 13 && s.Matrix == 0;
    if (s.Mono) {
        bits.Put(s.Full_Range, 1);
    } else if (!srgb) {
        bits.Put(s.Full_Range, 1);
        bool x = s.Profile == 0, y = s.Profile == 0;
        if (s.Profile >= 2) {
            if (s.High_Bitdepth && s.Twelve_Bit) {
                bits.Put(1, 1); // subsampling_x
                bits.Put(1, 1); // subsampling_y
                y = true;
            } else {
                y = false;
            }
            x = true;
        }
        if (x && y) bits.Put(s.Chroma_Position, 2);
    }
    if (!s.Mono) bits.Put(0, 1); // separate_uv_delta_q
    bits.Put(s.Film_Grain, 1);
    bits.Trailing();
    return bits.Data;
}

inline Bytes Sequence_Header(const Sequence& s, bool has_size = true) {
    return Obu(1, Sequence_Header_Payload(s), has_size);
}

// The start of a frame header: show_existing_frame, frame_type (0 key, 1 inter, 2 intra only, 3 switch) and
// show_frame, then some bytes standing for the rest of the header (and for the tiles of a frame OBU).
inline Bytes Frame_Header_Payload(unsigned frame_type, bool show_existing = false, std::size_t rest = 4,
                                  bool shown = true) {
    Bit_Writer bits;
    bits.Put(show_existing, 1);
    if (!show_existing) {
        bits.Put(frame_type, 2);
        bits.Put(shown, 1);
    }
    bits.Align();
    for (std::size_t i = 0; i < rest; ++i)
        bits.Put(0x5A, 8);
    return bits.Data;
}

inline Bytes Frame_Header(unsigned frame_type, bool show_existing = false) {
    return Obu(3, Frame_Header_Payload(frame_type, show_existing));
}

inline Bytes Frame(unsigned frame_type, bool show_existing = false, std::size_t tiles = 16) {
    return Obu(6, Frame_Header_Payload(frame_type, show_existing, tiles));
}

// A frame coded to be shown later by a show_existing_frame header.
inline Bytes Hidden_Frame(unsigned frame_type, std::size_t tiles = 16) {
    return Obu(6, Frame_Header_Payload(frame_type, false, tiles, false));
}

// A metadata OBU: metadata_type, the body, and the trailing bits when asked.
inline Bytes Metadata(std::uint64_t metadata_type, const Bytes& body, bool trailing = true) {
    Bytes payload = Join({Leb128(metadata_type), body});
    if (trailing) payload.push_back(0x80);
    return Obu(5, payload);
}

inline Bytes Cll(std::uint16_t maxcll, std::uint16_t maxfall) {
    return Metadata(1, {Bytes{std::uint8_t(maxcll >> 8), std::uint8_t(maxcll), std::uint8_t(maxfall >> 8),
                              std::uint8_t(maxfall)}});
}

// Chromaticities in 1/65536 (R, G, B, then white), luminances in 1/256 (max) and 1/16384 (min) cd/m2.
struct Mdcv {
    std::uint16_t Primaries[6] = {44564, 20972, 17367, 45220, 9830, 3932}; // Display P3, R G B
    std::uint16_t White[2] = {20493, 21561};
    std::uint32_t Max = 1000 * 256;
    std::uint32_t Min = 82; // 0.0050
};

inline Bytes Mdcv_Obu(const Mdcv& m) {
    Bit_Writer bits;
    for (const std::uint16_t value : m.Primaries)
        bits.Put(value, 16);
    bits.Put(m.White[0], 16);
    bits.Put(m.White[1], 16);
    bits.Put(m.Max, 32);
    bits.Put(m.Min, 32);
    return Metadata(2, bits.Data);
}

inline Bytes Scalability(std::uint8_t mode) {
    return Metadata(3, {mode});
}

inline Bytes Timecode() {
    Bit_Writer bits;
    bits.Put(0, 5);  // counting_type
    bits.Put(1, 1);  // full_timestamp_flag
    bits.Put(0, 2);  // discontinuity, cnt_dropped
    bits.Put(3, 9);  // n_frames
    bits.Put(10, 6); // seconds
    bits.Put(20, 6); // minutes
    bits.Put(1, 5);  // hours
    bits.Put(0, 5);  // time_offset_length
    bits.Trailing();
    return Metadata(5, bits.Data, false);
}

// An SMPTE ST 2094-40 payload from application_version on: one window, nine percentiles, tone mapping when asked.
inline Bytes St2094_40(bool tone_mapping) {
    Bit_Writer bits;
    bits.Put(1, 8);  // application_version
    bits.Put(1, 2);  // num_windows
    bits.Put(0, 27); // targeted_system_display_maximum_luminance
    bits.Put(0, 1);
    for (int i = 0; i < 3; ++i)
        bits.Put(40000, 17);
    bits.Put(1000, 17);
    const unsigned percentages[9] = {1, 5, 10, 25, 50, 75, 90, 95, 99};
    bits.Put(9, 4);
    for (const unsigned percentage : percentages) {
        bits.Put(percentage, 7);
        bits.Put(100000, 17);
    }
    bits.Put(0, 10);
    bits.Put(0, 1); // mastering_display_actual_peak_luminance_flag
    bits.Put(tone_mapping, 1);
    if (tone_mapping) {
        bits.Put(2048, 12);
        bits.Put(2048, 12);
        bits.Put(9, 4);
        for (int i = 0; i < 9; ++i)
            bits.Put(512, 10);
    }
    bits.Put(0, 1); // color_saturation_mapping_flag
    bits.Align();
    return bits.Data;
}

inline Bytes T35(const Bytes& body) {
    return Metadata(4, body, false);
}

inline Bytes Hdr10Plus(bool tone_mapping) {
    return T35(Join({Bytes{0xB5, 0x00, 0x3C, 0x00, 0x01, 0x04}, St2094_40(tone_mapping)}));
}

// An EMDF container (ETSI TS 102 366) holding one payload of the id, then the protection bits (8 primary bits).
// payload_size: the size announced (the payload's own when 0).
inline Bytes Emdf(const Bytes& payload, unsigned version = 0, std::uint32_t payload_id = 256,
                  std::uint64_t payload_size = 0) {
    Bit_Writer bits;
    bits.Put(version, 2);
    if (version != 0) {
        bits.Put(0xABCD, 16);
        bits.Align();
        return bits.Data;
    }
    bits.Put(6, 3); // key_id
    if (payload_id >= 31) {
        bits.Put(31, 5);
        bits.Variable_Bits(payload_id - 31, 5);
    } else {
        bits.Put(payload_id, 5);
    }
    bits.Put(0, 4); // smploffste, duratione, groupide, codecdatae
    bits.Put(1, 1); // discard_unknown_payload
    bits.Variable_Bits(payload_size ? payload_size : payload.size(), 8);
    bits.Bytes(payload);
    bits.Put(0, 5); // emdf_payload_id 0: the end
    bits.Put(1, 2); // protection_length_primary: 8 bits
    bits.Put(0, 2);
    bits.Put(0xA5, 8);
    bits.Align();
    return bits.Data;
}

inline Bytes Dolby_T35(const Bytes& emdf, std::uint32_t oriented_code = 0x800) {
    return T35(Join({Bytes{0xB5, 0x00, 0x3B, std::uint8_t(oriented_code >> 24), std::uint8_t(oriented_code >> 16),
                           std::uint8_t(oriented_code >> 8), std::uint8_t(oriented_code)},
                     emdf}));
}

// av1C: marker and version, profile and level, the colour bits, then the configuration OBUs.
inline Bytes Av1c(const Sequence& s, const Bytes& config_obus) {
    Bytes out = {0x81, std::uint8_t(s.Profile << 5 | s.Level),
                 std::uint8_t((s.High_Bitdepth ? 0x40 : 0) | (s.Twelve_Bit ? 0x20 : 0) | (s.Mono ? 0x10 : 0) |
                              (s.Profile == 0 ? 0x0C : 0)),
                 0x00};
    out.insert(out.end(), config_obus.begin(), config_obus.end());
    return out;
}

// ---- AV2 ----

// An AV2 OBU: the header byte (extension flag, obu_type, tlayer 0), the extension byte when asked, the payload;
// preceded by num_bytes_in_obu when size_prefixed.
inline Bytes Av2_Obu(std::uint8_t obu_type, const Bytes& payload, bool size_prefixed = true, bool extension = false,
                     std::uint8_t mlayer = 0, std::uint8_t xlayer = 0) {
    Bytes obu = {std::uint8_t((extension ? 0x80 : 0) | (obu_type & 31) << 2)};
    if (extension) obu.push_back(std::uint8_t(mlayer << 5 | (xlayer & 31)));
    obu.insert(obu.end(), payload.begin(), payload.end());
    return size_prefixed ? Join({Leb128(obu.size()), obu}) : obu;
}

struct Av2_Sequence {
    unsigned Profile = 1, Level = 7, Tier = 0;
    unsigned Chroma = 0, Bit_Depth_Idc = 0;
    bool Single_Picture = false;
    unsigned Max_Tlayer = 0, Max_Mlayer = 0;
    bool Mlayer_Dependencies = false;
    unsigned Width = 1920, Height = 1080;
    bool Film_Grain = false;
};

inline Bytes Av2_Sequence_Header_Payload(const Av2_Sequence& s) {
    Bit_Writer bits;
    const bool mono = s.Chroma == 1, single = s.Single_Picture;
    bits.Ue(0); // seq_header_id
    bits.Put(s.Profile, 5);
    bits.Put(single, 1);
    bits.Put(s.Level, 5);
    if (s.Level > 3 && !single) bits.Put(s.Tier, 1);
    bits.Ue(s.Chroma);
    bits.Ue(s.Bit_Depth_Idc);
    if (!single) {
        bits.Put(0, 3);
        bits.Put(0, 1);
        bits.Put(s.Max_Tlayer, 2);
        bits.Put(s.Max_Mlayer, 3);
        if (s.Max_Mlayer) {
            unsigned width = 0;
            while (s.Max_Mlayer >> (width + 1))
                ++width;
            bits.Put(0, width + 1);
        }
        bits.Put(0, 1); // monotonic_output_order_flag
    }
    bits.Put(15, 4);
    bits.Put(15, 4);
    bits.Put(s.Width - 1, 16);
    bits.Put(s.Height - 1, 16);
    bits.Put(0, 1); // seq_cropping_window_present_flag
    if (!single) bits.Put(0, 2); // initial display delay, decoder model
    if (s.Max_Mlayer) {
        bits.Put(s.Mlayer_Dependencies, 1);
        if (s.Mlayer_Dependencies)
            for (unsigned i = 1; i <= s.Max_Mlayer; ++i)
                bits.Put(0, i + 1);
    }
    if (s.Max_Tlayer) bits.Put(0, 1);
    bits.Put(0, 1); // use_256x256_superblock
    bits.Put(1, 1); // use_128x128_superblock
    if (!mono) bits.Put(0, 1); // enable_sdp
    bits.Put(0, 2);            // ext partitions, reduce pb aspect ratio
    bits.Put(0, 2);            // enable_ext_seg, seq_seg_info_present_flag
    bits.Put(0, 4);            // dip, intra edge, mrls, cfl
    if (!mono) bits.Put(0, 2); // cfl_ds_filter_index
    bits.Put(0, 2);            // mhccp, ibp
    if (single) {
        bits.Put(0, 1); // refmvbank
        bits.Put(1, 1); // disable_drl_reorder
        bits.Put(0, 1); // ns(3) 0
        bits.Put(0, 2); // allow_frame_max_bvp_drl_bits, bawp
    } else {
        bits.Put(0, 4); // motion modes
        bits.Put(0, 2); // masked compound, ref frame mvs
        bits.Put(6, 4); // order_hint_bits_minus_1
        bits.Put(0, 1); // refmvbank
        bits.Put(1, 1); // disable_drl_reorder
        bits.Put(0, 2); // explicit map, explicit count
        bits.Put(3, 3); // long_term_frame_id_bits
        bits.Put(0, 2); // ns(5) 0
        bits.Put(0, 1);
        bits.Put(0, 1); // ns(3) 0
        bits.Put(0, 1);
        bits.Put(0, 2); // num_same_ref_compound
        bits.Put(0, 1); // enable_tip
        bits.Put(0, 5); // mv_traj, bawp, cwp, imp_msk_bld, df_sub_pu
        bits.Put(0, 2); // enable_opfl_refine
        bits.Put(0, 1); // enable_refinemv
        bits.Put(0, 6); // bru ... short refresh
        bits.Put(0, 2); // screen content: choose 0, force 0
    }
    bits.Put(1, 1); // enable_fsc
    bits.Put(0, 2); // intra ist, inter ist
    if (!mono) bits.Put(0, 1);
    if (!single) bits.Put(0, 1);
    bits.Put(0, 1); // reduced_tx_part_set
    if (!mono) bits.Put(0, 1);
    bits.Put(0, 1); // enable_tcq
    bits.Put(0, 1); // enable_parity_hiding
    if (!single) bits.Put(0, 1); // enable_avg_cdf
    if (!mono) bits.Put(0, 1);   // separate_uv_delta_q
    bits.Put(1, 1);              // equal_ac_dc_q
    if (!mono) bits.Put(0, 6);   // base_uv_ac_delta_q, enabled
    bits.Put(0, 3);              // loop filters across tiles, cdef, gdf
    bits.Put(0, 2);              // restoration, ccso
    if (!single) bits.Put(1, 1); // cdef_on_skip_txfm_always_on
    bits.Put(0, 2);              // df_par_bits_minus_2
    bits.Put(0, 1);              // seq_tile_info_present_flag
    bits.Put(s.Film_Grain, 1);
    bits.Put(0, 1); // obu_extension_flag
    bits.Trailing();
    return bits.Data;
}

struct Content_Interpretation {
    unsigned Scan_Type = 1;
    int Colour_Idc = -1; // -1: none
    unsigned Primaries = 9, Transfer = 16, Matrix = 9;
    bool Full_Range = false;
    int Top = -1, Bottom = 0; // -1: no chroma position
    bool Timing = false;
    std::uint32_t Tick = 1001, Time_Scale = 60000;
    bool Equal = true;
};

inline Bytes Content_Interpretation_Payload(const Content_Interpretation& c) {
    Bit_Writer bits;
    bits.Put(c.Scan_Type, 2);
    bits.Put(c.Colour_Idc >= 0, 1);
    bits.Put(c.Top >= 0, 1);
    bits.Put(0, 1);
    bits.Put(c.Timing, 1);
    bits.Put(0, 2);
    if (c.Colour_Idc >= 0) {
        for (int i = 0; i < (c.Colour_Idc >> 2); ++i)
            bits.Put(1, 1);
        bits.Put(0, 1);
        bits.Put(c.Colour_Idc & 3, 2);
        if (c.Colour_Idc == 0) {
            bits.Put(c.Primaries, 8);
            bits.Put(c.Transfer, 8);
            bits.Put(c.Matrix, 8);
        }
        bits.Put(c.Full_Range, 1);
    }
    if (c.Top >= 0) {
        bits.Ue(c.Top);
        if (c.Scan_Type != 1) bits.Ue(c.Bottom);
    }
    if (c.Timing) {
        bits.Put(c.Tick, 32);
        bits.Put(c.Time_Scale, 32);
        bits.Put(c.Equal, 1);
        if (c.Equal) bits.Ue(0);
    }
    bits.Put(0, 1); // obu_extension_flag
    bits.Trailing();
    return bits.Data;
}

// A first tile group (OBU_CLOSED_LOOP_KEY) or a later one.
inline Bytes Av2_Tile_Group(bool first = true, bool size_prefixed = true) {
    return Av2_Obu(4, {std::uint8_t(first ? 0x80 : 0x40), 0x11, 0x22, 0x33}, size_prefixed);
}

// A metadata group of units (metadata_type, payload; a cancelled unit when cancel is set).
struct Metadata_Unit {
    std::uint64_t Type = 1;
    Bytes Payload;
    bool Cancel = false;
};

inline Bytes Metadata_Group_Payload(const std::vector<Metadata_Unit>& units, std::uint64_t count_minus_1) {
    Bytes out = {0x00};
    out = Join({out, Leb128(count_minus_1)});
    for (const Metadata_Unit& unit : units) {
        const Bytes size = Leb128(unit.Payload.size());
        out = Join({out, Leb128(unit.Type)});
        if (unit.Cancel) {
            out.push_back(0x01); // header size 0, cancelled
            continue;
        }
        out.push_back(std::uint8_t((size.size() + 2) << 1));
        out = Join({out, size, Bytes{0x00, 0x00}, unit.Payload});
    }
    out.push_back(0x80);
    return out;
}

inline std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace obu_writer
