// Dolby Vision metadata collected over one video stream: the record that the RPU reader (File__Analyze::
// Parse_DolbyVision_Rpu, DolbyVision_Rpu.cpp) and the XML metadata reader fill and that the summary
// (File__Analyze::Fill_DolbyVision_Metadata, DolbyVision_Summary.cpp) turns into fields; the name tables of
// level-11 content descriptions and the small texts of the configuration record and its crosscheck
// (DolbyVision_Configuration.cpp).
#pragma once

#include "parsers/shared/Hdr_Metadata.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace orbicle {

struct DolbyVision_Light_Levels {
    std::uint16_t max_display_mastering_luminance = 0;
    std::uint16_t min_display_mastering_luminance = 0;
    double max_content_light_level = 0;
    double max_frame_average_light_level = 0;
    bool operator==(const DolbyVision_Light_Levels&) const = default;
};

struct DolbyVision_Target_Display {
    std::uint8_t target_display_index = 0;
    std::uint8_t target_primary_index = 0;
    std::uint16_t target_max_pq = 0;
    std::uint16_t target_min_pq = 0;
    bool operator==(const DolbyVision_Target_Display&) const = default;
};

struct DolbyVision_Content_Description {
    std::uint8_t content_type = 0;
    std::uint8_t white_point = 0;
    std::uint8_t reference_mode_flag = 0;
    bool operator==(const DolbyVision_Content_Description&) const = default;
};

// Offsets of an active area: left, right, top, bottom.
using DolbyVision_Active_Area = std::array<std::uint16_t, 4>;

// Every member starts at zero, false or empty. "First" members come from the first accepted RPU; the lists hold
// distinct values in the order of their first appearance, at most Max_List_Entries each.
struct DolbyVision_Collected_Metadata {
    static constexpr std::size_t Max_List_Entries = 256;

    std::uint16_t rpu_format = 0;
    std::uint8_t vdr_rpu_profile = 0;
    std::uint8_t vdr_rpu_level = 0;
    std::uint8_t coefficient_data_type = 0;
    std::uint8_t coefficient_log2_denom = 0;
    std::uint8_t vdr_rpu_normalized_idc = 0;
    std::uint8_t bl_bit_depth = 0;
    std::uint8_t el_bit_depth = 0;
    std::uint8_t vdr_bit_depth = 0;
    std::uint8_t ext_mapping_idc = 0;
    std::uint8_t dm_compression = 0;
    std::uint8_t profile = 0;
    std::uint16_t profiles_seen = 0;
    bool chroma_resampling_explicit_filter_flag = false;
    bool bl_video_full_range_flag = false;
    bool spatial_resampling_filter_flag = false;
    bool el_spatial_resampling_filter_flag = false;
    bool disable_residual_flag = false;
    bool mapping_present = false;
    std::uint8_t nlq_method_idc = 0;
    std::uint32_t mapping_color_space = 0;
    std::uint32_t mapping_chroma_format_idc = 0;
    std::uint32_t num_x_partitions_minus1 = 0;
    std::uint32_t num_y_partitions_minus1 = 0;
    bool signal_present = false;
    std::uint8_t signal_bit_depth = 0;
    std::uint8_t signal_color_space = 0;
    std::uint8_t signal_chroma_format = 0;
    std::uint8_t signal_full_range_flag = 0;
    std::uint16_t signal_eotf = 0;
    std::uint16_t signal_eotf_param0 = 0;
    std::uint16_t signal_eotf_param1 = 0;
    std::uint32_t signal_eotf_param2 = 0;
    std::uint16_t source_diagonal = 0;
    std::vector<std::uint32_t> source_pq_ranges; // source_min_PQ << 16 | source_max_PQ
    std::int32_t rpu_count = 0;
    std::int32_t scene_refresh_count = 0;
    std::int32_t mel_count = 0;
    std::int32_t fel_count = 0;
    std::int32_t el_nal_count = 0;
    std::int32_t dm_payload_count = 0;
    std::int32_t dm_v4_count = 0;
    bool summary_filled = false;
    std::uint16_t max_l1_max_pq = 0;
    std::uint16_t max_l1_avg_pq = 0;
    DolbyVision_Active_Area active_area_first = {};
    DolbyVision_Active_Area active_area_min = {};
    DolbyVision_Active_Area active_area_max = {};
    bool active_area_present = false;
    bool dm_mode_present = false;
    std::uint8_t dm_mode = 0;
    std::uint8_t dm_version_index = 0;
    std::vector<std::uint16_t> target_max_pq_list;
    std::vector<DolbyVision_Active_Area> active_areas;
    std::vector<DolbyVision_Light_Levels> mastering_light_levels;
    std::vector<std::uint8_t> target_display_indexes;
    std::vector<DolbyVision_Source_Primaries> source_primaries;
    std::vector<DolbyVision_Target_Display> target_displays;
    std::vector<DolbyVision_Content_Description> content_descriptions;
    vosk::WideString cm_version;
    vosk::WideString mastering_display_name;
    vosk::WideString mastering_display_id;
    std::vector<std::pair<std::uint8_t, vosk::WideString>> target_display_names;
    std::vector<double> aspect_ratios;
};

// Appends the value unless an equal one is listed or the list is full; false when it was not appended.
template <typename Value> bool Add_Distinct(std::vector<Value>& list, const Value& value) {
    for (const Value& listed : list)
        if (listed == value) return false;
    if (list.size() >= DolbyVision_Collected_Metadata::Max_List_Entries) return false;
    list.push_back(value);
    return true;
}

// Level-11 texts; empty for other values.
const char* Get_DolbyVision_ContentType_Name(std::uint8_t value);
const char* Get_DolbyVision_WhitePoint_Name(std::uint8_t value);
// The smallest payload in bits of an extension block of the level in the first (0) or second (1) list; 0: none.
unsigned Get_DolbyVision_ExtBlock_MinBits(std::uint8_t list, std::uint8_t level);

// The profile number of a profile text ("dvhe.08" -> "8"), empty without a ".".
vosk::WideString Get_DolbyVision_Profile_Number(const vosk::WideString& text);
// True when a "+"-separated part of the settings text is "EL", "MEL" or "FEL".
bool Has_DolbyVision_Enhancement_Layer(const vosk::WideString& settings);

} // namespace orbicle
