// AVC (ITU-T H.264) writer of our own: NAL units with emulation prevention, sequence and picture parameter sets
// (with VUI, HRD, scaling lists, MVC subset sets), access unit delimiters, SEI messages (timing, registered and
// unregistered user data, HDR, camera metadata), slice headers with empty slice data, the AVCDecoderConfigurationRecord
// of ISO/IEC 14496-15 with or without its version byte, and the Annex B and length-prefixed framings. It makes what an
// encoder cannot be asked for: pic_struct 7, caption and bar data, camera packs, malformed sets.
#pragma once

#include "Bit_Writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avc_writer {

using Bit_Writer = bit_writer::Bit_Writer;

// Bytes of a bit writer, as a string.
std::string Bytes_Of(const Bit_Writer& bits);
// emulation_prevention_three_byte inserted after every two zero bytes followed by a byte up to 3 (7.4.1).
std::string Escape(const std::string& rbsp);
// A NAL unit without start code: the header byte (forbidden bit, nal_ref_idc, nal_unit_type), then the escaped
// payload.
std::string Nal(std::uint8_t nal_ref_idc, std::uint8_t type, const std::string& rbsp);
// Annex B: a start code (00 00 00 01 when long) before each unit.
std::string Annex_B(const std::vector<std::string>& units, bool long_start_codes = false);
// ISO/IEC 14496-15: each unit after its size in size_bytes bytes (1 to 4).
std::string Length_Prefixed(const std::vector<std::string>& units, unsigned size_bytes = 4);

struct Hrd {
    std::uint8_t bit_rate_scale = 0;
    std::uint8_t cpb_size_scale = 0;
    struct Entry {
        std::uint32_t bit_rate_value_minus1 = 0;
        std::uint32_t cpb_size_value_minus1 = 0;
        bool cbr_flag = false;
    };
    std::vector<Entry> Entries{Entry()};
    std::uint32_t Cpb_Cnt_Minus1_Override = 0xFFFFFFFF; // all ones: Entries.size() - 1
    std::uint8_t initial_cpb_removal_delay_length_minus1 = 23;
    std::uint8_t cpb_removal_delay_length_minus1 = 23;
    std::uint8_t dpb_output_delay_length_minus1 = 23;
    std::uint8_t time_offset_length = 0;
    void Write(Bit_Writer& bits) const;
};

struct Vui {
    std::uint8_t aspect_ratio_idc = 0; // 0: no aspect information
    std::uint16_t sar_width = 0, sar_height = 0;
    bool video_signal_type = false;
    std::uint8_t video_format = 5;
    bool full_range = false;
    bool colour_description = false;
    std::uint8_t colour_primaries = 2, transfer_characteristics = 2, matrix_coefficients = 2;
    bool chroma_loc = false;
    std::uint32_t chroma_loc_top = 0, chroma_loc_bottom = 0;
    bool timing = false;
    std::uint32_t num_units_in_tick = 1, time_scale = 50;
    bool fixed_frame_rate = true;
    std::optional<Hrd> Nal_Hrd, Vcl_Hrd;
    bool pic_struct_present = false;
    void Write(Bit_Writer& bits) const;
};

struct Sps {
    std::uint8_t profile_idc = 100;
    std::uint8_t constraint_flags = 0;
    std::uint8_t level_idc = 40;
    std::uint32_t id = 0;
    std::uint32_t chroma_format_idc = 1;
    std::uint32_t bit_depth_luma_minus8 = 0, bit_depth_chroma_minus8 = 0;
    bool scaling_matrix = false; // every list present, flat
    std::uint32_t log2_max_frame_num_minus4 = 0;
    std::uint32_t pic_order_cnt_type = 0;
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 4;
    std::uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0; // type 1
    std::uint32_t max_num_ref_frames = 4;
    std::uint32_t pic_width_in_mbs_minus1 = 119, pic_height_in_map_units_minus1 = 67;
    bool frame_mbs_only = true;
    bool mb_adaptive_frame_field = false;
    std::uint32_t crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
    std::optional<Vui> vui;
    std::uint32_t num_views_minus1 = 1; // subset sets of MVC profiles
    std::string Trailer;                // bytes after the trailing bits

    // seq_parameter_set_data() alone.
    void Write_Data(Bit_Writer& bits) const;
    std::string Rbsp() const;
    std::string Subset_Rbsp() const; // subset_seq_parameter_set_rbsp() with the MVC extension
    std::string Unit() const { return Nal(3, 7, Rbsp()); }
    std::string Subset_Unit() const { return Nal(3, 15, Subset_Rbsp()); }
};

struct Pps {
    std::uint32_t id = 0, sps_id = 0;
    bool cabac = true;
    bool bottom_field_pic_order_in_frame_present = false;
    std::uint32_t num_slice_groups_minus1 = 0, slice_group_map_type = 0, pic_size_in_map_units_minus1 = 0;
    std::uint32_t num_ref_idx_l0_default_active_minus1 = 0, num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred = false;
    std::uint8_t weighted_bipred_idc = 0;
    bool deblocking_filter_control_present = true;
    bool redundant_pic_cnt_present = false;
    std::optional<bool> transform_8x8_mode; // absent: no more data after redundant_pic_cnt_present_flag
    std::string Rbsp() const;
    std::string Unit() const { return Nal(3, 8, Rbsp()); }
};

struct Slice {
    std::uint8_t nal_unit_type = 5; // 1, 5, or 20 (MVC)
    std::uint8_t nal_ref_idc = 3;
    std::uint32_t first_mb_in_slice = 0;
    std::uint32_t slice_type = 7;
    std::uint32_t pps_id = 0;
    std::uint32_t frame_num = 0;
    bool field_pic = false, bottom_field = false;
    std::uint32_t idr_pic_id = 0;
    std::uint32_t pic_order_cnt_lsb = 0;
    bool mmco5 = false;
    std::uint32_t Data_Bytes = 8; // slice data after the header (never decoded)
    std::string Rbsp(const Sps& sps, const Pps& pps) const;
    std::string Unit(const Sps& sps, const Pps& pps) const;
};

// access_unit_delimiter_rbsp().
std::string Aud(std::uint8_t primary_pic_type = 7);
// A filler data unit of size bytes of 0xFF.
std::string Filler(std::size_t size);

// ---- SEI ----
// One message: payloadType and payloadSize bytes, then the payload.
std::string Sei_Message(std::uint32_t type, const std::string& payload);
// An SEI unit of messages.
std::string Sei(const std::vector<std::string>& messages);
std::string Buffering_Period(const Sps& sps);
struct Clock_Timestamp {
    std::uint8_t counting_type = 0;
    std::uint8_t n_frames = 0, seconds = 0, minutes = 0, hours = 0;
};
// pic_timing() for a set whose VUI says whether delays and pic_struct are present; one clock time stamp per
// NumClockTS entry (missing ones written with clock_timestamp_flag 0).
std::string Pic_Timing(const Sps& sps, std::uint8_t pic_struct, const std::vector<Clock_Timestamp>& clocks = {});
std::string Recovery_Point();
// user_data_registered_itu_t_t35 of ATSC A/53: cc_data (type 3) and bar data (type 6); DTG1 active format.
std::string Ga94_Cc_Data(const std::string& cc_data);
std::string Ga94_Bar_Data(std::uint16_t top_bar_end, std::uint16_t bottom_bar_start);
std::string Dtg1_Afd(std::uint8_t active_format);
// user_data_unregistered: a 16-byte UUID, then the data.
std::string Unregistered(const std::string& uuid, const std::string& data);
extern const std::string Uuid_X264;
extern const std::string Uuid_Bluray;
// MDPM packs of 5 bytes (ID and four data bytes).
std::string Mdpm(const std::vector<std::string>& packs);
std::string Mastering_Display(); // BT.2020 primaries, D65, 1000 / 0.0050 cd/m2
std::string Light_Level(std::uint16_t max_cll, std::uint16_t max_fall);
std::string Alternative_Transfer(std::uint8_t preferred);

// ---- Configuration record ----
std::string Avcc(const std::vector<std::string>& sps_units, const std::vector<std::string>& pps_units,
                 bool with_version = true, std::uint8_t length_size_minus_one = 3, std::uint8_t profile = 100,
                 std::uint8_t level = 40);

} // namespace avc_writer
