// Dolby Vision reference processing unit (RPU): header, mapping and NLQ parameters (traced only), display
// management payload with its two lists of extension blocks, CRC-32. The values that describe the stream are
// staged per RPU and folded into the collected record only when the RPU is accepted, so the work of one RPU does
// not depend on what the record already holds.
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include "framework/File__Analyze.h"

#include "Crc32.h"

#include <cstdio>

namespace orbicle {

namespace {

// The position in the array is the coded value, so entries must not be reordered. Values 5 to 15
// fit the four-bit field but have no name here.
constexpr const char* Content_Type_Names[] = {"Default", "Movies", "Game", "Sport", "User Generated Content"};
// Sixteen names, one for each value of the four-bit white_point field, in order of the code.
constexpr const char* White_Point_Names[] = {"6504K, D65", "6879K",  "7254K",      "7629K", "8004K",  "8379K",
                                             "8754K",      "9129K",  "9504K, D93", "9879K", "10254K", "10629K",
                                             "11004K",     "11379K", "11754K",     "12129K"};

// One row is found by list and level together, because the two extension lists accept different
// levels. Bits is the smallest payload size for that pair.
struct Min_Bits_Row {
    std::uint8_t List, Level;
    std::uint8_t Bits;
};
// Each size is the sum of the fields that the parser reads unconditionally for that level. Level 2
// has six fields of 12 bits and one of 13, which makes 85. If an unconditional read is added to a
// level, its row has to grow with it, or the read could run past the payload.
constexpr Min_Bits_Row Ext_Block_Min_Bits[] = {{0, 1, 36},   {0, 2, 85},  {0, 4, 24}, {0, 5, 52},  {0, 6, 64},
                                               {0, 255, 48}, {1, 3, 36},  {1, 8, 80}, {1, 9, 8},   {1, 10, 40},
                                               {1, 11, 32},  {1, 15, 88}, {1, 16, 8}, {1, 18, 56}, {1, 254, 16}};

// Limit for each of the two lists. The stage reserves twice this number of slots, so the limit and
// the array size must change together.
constexpr unsigned Max_Ext_Blocks = 16;

// What one extension block adds to the record.
struct Ext_Block_Values {
    // Selects which of the members below carry data. Apply_Block reads just those that belong to
    // the level, and the others keep their defaults.
    std::uint8_t Level = 0;
    std::uint16_t Values[4] = {}; // level 1: max_PQ, avg_PQ; 2: target_max_PQ; 5: offsets; 8: index; 254: mode
    DolbyVision_Light_Levels Light;
    DolbyVision_Source_Primaries Primaries;
    DolbyVision_Target_Display Target;
    DolbyVision_Content_Description Content;
};

// The values of one RPU, applied to the record when the RPU is accepted.
struct Rpu_Stage {
    std::uint16_t rpu_format = 0;
    std::uint8_t vdr_rpu_profile = 0, vdr_rpu_level = 0, coefficient_data_type = 0, vdr_rpu_normalized_idc = 0;
    std::uint32_t coefficient_log2_denom = 0;
    bool chroma_resampling_explicit_filter_flag = false, bl_video_full_range_flag = false;
    // The enhancement layer number holds two values: the low 8 bits are the depth minus 8, and the
    // bits above are the ext_mapping_idc. Code that wants the depth has to mask it.
    std::uint32_t bl_bit_depth_minus8 = 0, el_bit_depth_minus8 = 0, vdr_bit_depth_minus8 = 0;
    bool spatial_resampling_filter_flag = false, el_spatial_resampling_filter_flag = false;
    bool disable_residual_flag = false;
    std::uint8_t dm_compression = 0;
    // Stays false when the RPU refers to the mapping of a previous one. Commit then leaves the
    // mapping fields of the record alone.
    bool has_mapping = false;
    std::uint8_t nlq_method_idc = 0;
    std::uint32_t mapping_color_space = 0, mapping_chroma_format_idc = 0;
    std::uint32_t num_x_partitions_minus1 = 0, num_y_partitions_minus1 = 0;
    int layer = 0; // 0 neither, 1 minimal enhancement layer, 2 full enhancement layer
    std::uint32_t scene_refresh_flag = 0;
    bool dm_payload = false, dm_v4 = false;
    bool has_signal = false;
    std::uint8_t signal_bit_depth = 0, signal_color_space = 0, signal_chroma_format = 0, signal_full_range_flag = 0;
    std::uint16_t signal_eotf = 0, signal_eotf_param0 = 0, signal_eotf_param1 = 0;
    std::uint32_t signal_eotf_param2 = 0;
    std::uint16_t source_min_pq = 0, source_max_pq = 0, source_diagonal = 0;
    // Filled from the front, with Block_Count as the next free slot. Blocks of both lists share
    // the array in the order in which they were read.
    Ext_Block_Values Blocks[2 * Max_Ext_Blocks];
    unsigned Block_Count = 0;
};

// A trace name with indices ("mmr_coef[1][0][2][5]"), built only when a trace is written.
class Indexed_Name {
public:
    explicit Indexed_Name(bool tracing) : Tracing(tracing) {}
    // The returned pointer leads either to the base name or to the single buffer of this object,
    // which the next call overwrites. A name must therefore be used before another is requested.
    const char* operator()(const char* base, std::initializer_list<unsigned> indices) {
        if (!Tracing) return base;
        int used = std::snprintf(Text, sizeof(Text), "%s", base);
        // snprintf returns the length it wanted to write, which may exceed the buffer. Testing the
        // sum before each append keeps both the pointer and the remaining size in range, and a
        // long name is simply cut.
        for (unsigned index : indices)
            if (used > 0 && used < int(sizeof(Text)))
                used += std::snprintf(Text + used, sizeof(Text) - used, "[%u]", index);
        return Text;
    }

private:
    bool Tracing;
    char Text[80] = {};
};

// Works out the profile number from header flags, since vdr_rpu_profile alone does not settle it.
// Header profile 0 becomes 5 with a full range base layer and 0 without, and header profiles above
// 1 give 0.
std::uint8_t Derive_Profile(const Rpu_Stage& rpu) {
    if (rpu.vdr_rpu_profile == 0) return rpu.bl_video_full_range_flag ? 5 : 0;
    if (rpu.vdr_rpu_profile == 1) {
        // Without resampling of the enhancement layer, or with the residual disabled, the result
        // is 8. Otherwise the depth decides: a vdr_bit_depth_minus8 of 4, that is 12 bits, gives 7
        // and other depths give 4.
        if (!rpu.el_spatial_resampling_filter_flag || rpu.disable_residual_flag) return 8;
        return rpu.vdr_bit_depth_minus8 == 4 ? 7 : 4;
    }
    return 0;
}

// Folds one block into the record according to its level. Level 1 keeps maxima, level 5 keeps the
// first, smallest and largest offsets, level 254 keeps the first block seen, and the other handled
// levels hand their value to Add_Distinct.
void Apply_Block(DolbyVision_Collected_Metadata& record, const Ext_Block_Values& block) {
    switch (block.Level) {
    case 1:
        if (block.Values[0] > record.max_l1_max_pq) record.max_l1_max_pq = block.Values[0];
        if (block.Values[1] > record.max_l1_avg_pq) record.max_l1_avg_pq = block.Values[1];
        break;
    case 2:
        Add_Distinct(record.target_max_pq_list, block.Values[0]);
        break;
    case 5: {
        const DolbyVision_Active_Area area = {block.Values[0], block.Values[1], block.Values[2], block.Values[3]};
        for (std::size_t o = 0; o < 4; ++o) {
            // The first area sets first, minimum and maximum alike. For a top offset of 140
            // followed by 0 and 276, the record ends with first 140, minimum 0 and maximum 276.
            if (!record.active_area_present) {
                record.active_area_first[o] = record.active_area_min[o] = record.active_area_max[o] = area[o];
            } else if (area[o] < record.active_area_min[o]) {
                record.active_area_min[o] = area[o];
            } else if (area[o] > record.active_area_max[o]) {
                record.active_area_max[o] = area[o];
            }
        }
        // Set after the loop on purpose. If it were set inside, just the first of the four offsets
        // would be initialised by the first area.
        record.active_area_present = true;
        Add_Distinct(record.active_areas, area);
        break;
    }
    case 6:
        Add_Distinct(record.mastering_light_levels, block.Light);
        break;
    case 8:
        // The value was read from an 8-bit field, so the cast loses nothing. Parse_Target_Display
        // puts its ids into the same list.
        Add_Distinct(record.target_display_indexes, static_cast<std::uint8_t>(block.Values[0]));
        break;
    case 9:
        Add_Distinct(record.source_primaries, block.Primaries);
        break;
    case 10:
        Add_Distinct(record.target_displays, block.Target);
        break;
    case 11:
        Add_Distinct(record.content_descriptions, block.Content);
        break;
    case 254:
        // The first level 254 block decides, and later ones do not change the mode or the version
        // index.
        if (!record.dm_mode_present) {
            record.dm_mode_present = true;
            record.dm_mode = static_cast<std::uint8_t>(block.Values[0]);
            record.dm_version_index = static_cast<std::uint8_t>(block.Values[1]);
        }
        break;
    default:
        break;
    }
}

// Runs once for each accepted RPU. Header values come from the first accepted RPU, mapping and
// signal values from the first that carries them, and the counters, PQ ranges and blocks are
// updated by each one.
void Commit(DolbyVision_Collected_Metadata& record, const Rpu_Stage& rpu) {
    const std::uint8_t profile = Derive_Profile(rpu);
    // Depends on the counter being raised further down. If it were raised first, the header fields
    // would not be filled at all.
    if (record.rpu_count == 0) {
        record.rpu_format = rpu.rpu_format;
        record.vdr_rpu_profile = rpu.vdr_rpu_profile;
        record.vdr_rpu_level = rpu.vdr_rpu_level;
        record.coefficient_data_type = rpu.coefficient_data_type;
        // The denominator is present in the stream only for data type 0 and is recorded as 0
        // otherwise. The parser has limited it to 32, so it fits in 8 bits.
        record.coefficient_log2_denom =
            rpu.coefficient_data_type == 0 ? static_cast<std::uint8_t>(rpu.coefficient_log2_denom) : 0;
        record.vdr_rpu_normalized_idc = rpu.vdr_rpu_normalized_idc;
        record.bl_bit_depth = static_cast<std::uint8_t>(rpu.bl_bit_depth_minus8 + 8);
        // Takes the low byte as depth, and ext_mapping_idc below takes the rest. A coded value of
        // 258 (0x102) gives a depth of 2 + 8 = 10 and an ext_mapping_idc of 1.
        record.el_bit_depth = static_cast<std::uint8_t>((rpu.el_bit_depth_minus8 & 0xFF) + 8);
        record.vdr_bit_depth = static_cast<std::uint8_t>(rpu.vdr_bit_depth_minus8 + 8);
        record.ext_mapping_idc = static_cast<std::uint8_t>(rpu.el_bit_depth_minus8 >> 8);
        record.dm_compression = rpu.dm_compression;
        record.profile = profile;
        record.chroma_resampling_explicit_filter_flag = rpu.chroma_resampling_explicit_filter_flag;
        record.bl_video_full_range_flag = rpu.bl_video_full_range_flag;
        record.spatial_resampling_filter_flag = rpu.spatial_resampling_filter_flag;
        record.el_spatial_resampling_filter_flag = rpu.el_spatial_resampling_filter_flag;
        record.disable_residual_flag = rpu.disable_residual_flag;
    }
    // Has its own flag and does not rely on the RPU count, because the first accepted RPU may
    // reuse an earlier mapping and carry none itself.
    if (rpu.has_mapping && !record.mapping_present) {
        record.mapping_present = true;
        record.nlq_method_idc = rpu.nlq_method_idc;
        record.mapping_color_space = rpu.mapping_color_space;
        record.mapping_chroma_format_idc = rpu.mapping_chroma_format_idc;
        record.num_x_partitions_minus1 = rpu.num_x_partitions_minus1;
        record.num_y_partitions_minus1 = rpu.num_y_partitions_minus1;
    }
    if (rpu.has_signal) {
        // The signal description is taken once, from the first RPU that has it.
        if (!record.signal_present) {
            record.signal_present = true;
            record.signal_bit_depth = rpu.signal_bit_depth;
            record.signal_color_space = rpu.signal_color_space;
            record.signal_chroma_format = rpu.signal_chroma_format;
            record.signal_full_range_flag = rpu.signal_full_range_flag;
            record.signal_eotf = rpu.signal_eotf;
            record.signal_eotf_param0 = rpu.signal_eotf_param0;
            record.signal_eotf_param1 = rpu.signal_eotf_param1;
            record.signal_eotf_param2 = rpu.signal_eotf_param2;
            record.source_diagonal = rpu.source_diagonal;
        }
        // Unlike the fields above, the PQ range is offered for each RPU with signal data, so a
        // change during the stream is seen. The minimum is in the upper 16 bits, as in
        // Parse_Mastering_Display.
        Add_Distinct(record.source_pq_ranges, std::uint32_t(rpu.source_min_pq) << 16 | rpu.source_max_pq);
    }
    if (rpu.dm_payload) ++record.dm_payload_count;
    if (rpu.dm_v4) ++record.dm_v4_count;
    // Stream order matters here, since the first active area and the first level 254 block are
    // remembered as such.
    for (unsigned i = 0; i < rpu.Block_Count; ++i)
        Apply_Block(record, rpu.Blocks[i]);
    // One bit per profile, so profile 8 sets 0x100. The test keeps the shift inside the 16-bit
    // mask.
    if (profile < 16) record.profiles_seen = static_cast<std::uint16_t>(record.profiles_seen | (1u << profile));
    ++record.rpu_count;
    if (rpu.scene_refresh_flag != 0) ++record.scene_refresh_count;
    // A layer of 0 is counted in neither total. It occurs when no NLQ data was read or when its
    // method is not 0.
    if (rpu.layer == 1) ++record.mel_count;
    if (rpu.layer == 2) ++record.fel_count;
}

} // namespace

// A value beyond the table gives an empty string and not null, so the result can be passed
// directly to the trace functions.
const char* Get_DolbyVision_ContentType_Name(std::uint8_t value) {
    return value < std::size(Content_Type_Names) ? Content_Type_Names[value] : "";
}

// The table covers 0 to 15, and larger values give an empty string.
const char* Get_DolbyVision_WhitePoint_Name(std::uint8_t value) {
    return value < std::size(White_Point_Names) ? White_Point_Names[value] : "";
}

// Zero means that the pair is not in the table. The size test in the parser then passes for any
// length, and the default branch of the level switch treats the block as unknown.
unsigned Get_DolbyVision_ExtBlock_MinBits(std::uint8_t list, std::uint8_t level) {
    for (const Min_Bits_Row& row : Ext_Block_Min_Bits)
        if (row.List == list && row.Level == level) return row.Bits;
    return 0;
}

// Expects the reader at the first bit of the RPU. Here end_bits is the number of bits that must
// still remain after the RPU, not a position from the start. All values go into a local stage, and
// the record is changed only by the call to Commit at the end.
void File__Analyze::Parse_DolbyVision_Rpu(DolbyVision_Collected_Metadata& record, std::uint64_t end_bits) {
    // Remembered so that the element levels can be closed after a refusal at any depth.
    const std::uint64_t entry_depth = Element_Depth;
    // A copy of the reader at the start of the RPU, needed later to run over the same bytes for
    // the checksum.
    const vosk::Msb_Bit_Reader start = Bit_Reader;
    const std::uint64_t start_bits = Bit_Reader.Bits_Remaining;
    Indexed_Name indexed(Trace_Active);
    Rpu_Stage rpu;
    // Starts as a nonzero value, so that it cannot pass for a matching checksum before one has
    // been computed.
    std::uint32_t crc = 1;

    // Gives 0 once the reader has reached or passed the end. A plain subtraction of unsigned
    // numbers would wrap to a huge count there.
    auto bits_left = [&]() -> std::uint64_t {
        return Bit_Reader.Bits_Remaining > end_bits ? Bit_Reader.Bits_Remaining - end_bits : 0;
    };
    auto align = [&](const char* name) {
        // Alignment counts from the start of the RPU, which need not lie on a byte boundary of the
        // buffer. After 13 bits the padding is 8 - 5 = 3, and after 16 bits the outer remainder
        // turns 8 into 0.
        const std::uint64_t pad = (8 - (start_bits - Bit_Reader.Bits_Remaining) % 8) % 8;
        if (pad) Skip_Bits(pad, name);
    };
    // A value of coefficient_log2_denom bits (coefficient_data_type 0) or 32 bits.
    auto read_fraction = [&](const char* name, std::uint32_t& out) {
        out = 0;
        const std::uint8_t bits = rpu.coefficient_data_type == 0 ? std::uint8_t(rpu.coefficient_log2_denom) : 32;
        // With a denominator of 0 the fraction has no bits, so nothing is read and the value stays
        // 0.
        if (bits) Read_Bits_UInt32(bits, out, name);
    };
    // Same width rule as read_fraction, for coefficients whose value is not needed. Both must
    // agree, or the reader would lose its place in the stream.
    auto skip_fraction = [&](const char* name) {
        const std::uint8_t bits = rpu.coefficient_data_type == 0 ? std::uint8_t(rpu.coefficient_log2_denom) : 32;
        if (bits) Skip_Bits(bits, name);
    };

    // Each step answers false when the RPU is refused; the element levels are closed at the end.
    auto parse = [&]() -> bool {
        Push_Element_Named("rpu_data");
        Push_Element_Named("rpu_data_header");
        std::uint8_t rpu_type = 0;
        Read_Bits_UInt8(6, rpu_type, "rpu_type");
        Read_Bits_UInt16(11, rpu.rpu_format, "rpu_format");
        // Checked before the values are judged, so that data which ran out is not reported as an
        // unsupported type.
        if (!Is_Element_Usable()) return false;
        if (rpu_type != 2) return Mark_Data_Untrusted("Unsupported"), false;
        Read_Bits_UInt8(4, rpu.vdr_rpu_profile, "vdr_rpu_profile");
        Read_Bits_UInt8(4, rpu.vdr_rpu_level, "vdr_rpu_level");
        bool seq_info = false;
        // The flag is looked at without being consumed, because when it is set it is read again as
        // the first item of its own element. An RPU without this sequence information is refused.
        Peek_Bit_Flag(seq_info);
        if (!Is_Element_Usable()) return false;
        if (!seq_info) {
            Skip_Bit_Flag("vdr_seq_info_present");
            return Mark_Data_Untrusted("Unsupported"), false;
        }
        Push_Element_Named("vdr_seq_info_present_flag");
        Skip_Bit_Flag("vdr_seq_info_present_flag");
        Read_Bit_Flag(rpu.chroma_resampling_explicit_filter_flag, "chroma_resampling_explicit_filter_flag");
        // Governs the form of all later coefficients. With 0, a number is an Exp-Golomb integer
        // part followed by a fraction of coefficient_log2_denom bits, and with other values it is
        // a single 32-bit field.
        Read_Bits_UInt8(2, rpu.coefficient_data_type, "coefficient_data_type");
        if (rpu.coefficient_data_type == 0) {
            Read_ExpGolomb_Unsigned(rpu.coefficient_log2_denom, "coefficient_log2_denom");
            // The number becomes a bit width for reads into 32-bit variables, so a greater one
            // cannot be accepted.
            if (rpu.coefficient_log2_denom > 32)
                return Mark_Data_Untrusted("coefficient_log2_denom is too large"), false;
        }
        Read_Bits_UInt8(2, rpu.vdr_rpu_normalized_idc, "vdr_rpu_normalized_idc");
        Read_Bit_Flag(rpu.bl_video_full_range_flag, "BL_video_full_range_flag");
        if (!Is_Element_Usable()) return false;
        // Any of bits 8 to 10 in rpu_format leads to refusal, so the depth fields below are read
        // only for formats with those bits clear.
        if (rpu.rpu_format & 0x700) return Mark_Data_Untrusted("Unsupported"), false;
        Read_ExpGolomb_Unsigned(rpu.bl_bit_depth_minus8, "BL_bit_depth_minus8");
        Read_ExpGolomb_Unsigned(rpu.el_bit_depth_minus8, "EL_bit_depth_minus8");
        Read_ExpGolomb_Unsigned(rpu.vdr_bit_depth_minus8, "vdr_bit_depth_minus8");
        if (!Is_Element_Usable()) return false;
        // Caps each depth at 16 bits before the numbers are used as field widths. The enhancement
        // layer value is masked because its upper bits hold another quantity.
        if (rpu.bl_bit_depth_minus8 > 8 || (rpu.el_bit_depth_minus8 & 0xFF) > 8 || rpu.vdr_bit_depth_minus8 > 8)
            return Mark_Data_Untrusted("bit depth is too large"), false;
        Read_Bit_Flag(rpu.spatial_resampling_filter_flag, "spatial_resampling_filter_flag");
        Read_Bits_UInt8(3, rpu.dm_compression, "dm_compression");
        Read_Bit_Flag(rpu.el_spatial_resampling_filter_flag, "el_spatial_resampling_filter_flag");
        Read_Bit_Flag(rpu.disable_residual_flag, "disable_residual_flag");
        Pop_Element();
        bool dm_present = false, use_prev = false;
        Read_Bit_Flag(dm_present, "vdr_dm_metadata_present_flag");
        Read_Bit_Flag(use_prev, "use_prev_vdr_rpu_flag");
        const std::uint8_t bl_bits = static_cast<std::uint8_t>(rpu.bl_bit_depth_minus8 + 8);
        // The number of pivots less two, for each of the three components. It sets the loop bounds
        // in the header and again in the mapping payload.
        std::uint32_t num_pivots_minus_2[3] = {};
        // NLQ data follows only when the RPU brings its own mapping and the residual is in use.
        // The same flag guards the header fields and the later payload, so both parts agree.
        const bool nlq = !use_prev && !rpu.disable_residual_flag;
        if (use_prev) {
            Skip_ExpGolomb_Unsigned("prev_vdr_rpu_id");
        } else {
            Skip_ExpGolomb_Unsigned("vdr_rpu_id");
            Read_ExpGolomb_Unsigned(rpu.mapping_color_space, "mapping_color_space");
            Read_ExpGolomb_Unsigned(rpu.mapping_chroma_format_idc, "mapping_chroma_format_idc");
            for (unsigned c = 0; c < 3; ++c) {
                Read_ExpGolomb_Unsigned(num_pivots_minus_2[c], indexed("num_pivots_minus_2", {c}));
                if (!Is_Element_Usable()) return false;
                // Has to come before the loop, whose length depends on the number. The greatest
                // accepted value, 7, means 9 pivots.
                if (num_pivots_minus_2[c] > 7) return Mark_Data_Untrusted("num_pivots_minus_2 is too large"), false;
                // There are num_pivots_minus_2 + 2 pivots, which bound one piece fewer. The
                // mapping loop therefore runs over p <= num_pivots_minus_2, so 9 pivots give 8
                // pieces.
                for (unsigned i = 0; i < num_pivots_minus_2[c] + 2; ++i)
                    Skip_Bits(bl_bits, indexed("pred_pivot_value", {c, i}));
            }
            if (nlq) {
                Read_Bits_UInt8(3, rpu.nlq_method_idc, "nlq_method_idc");
                Skip_Bits(bl_bits, "nlq_pred_pivot_value[0]");
                Skip_Bits(bl_bits, "nlq_pred_pivot_value[1]");
            }
            Read_ExpGolomb_Unsigned(rpu.num_x_partitions_minus1, "num_x_partitions_minus1");
            Read_ExpGolomb_Unsigned(rpu.num_y_partitions_minus1, "num_y_partitions_minus1");
            // Set after the last mapping field of the header. An RPU that fails later is not
            // committed, so the flag has no effect in that case.
            rpu.has_mapping = true;
        }
        Pop_Element(); // rpu_data_header
        if (!Is_Element_Usable()) return false;

        if (!use_prev) {
            Push_Element_Named("vdr_rpu_data_payload");
            Push_Element_Named("rpu_data_mapping");
            // Goes through the components and, within each, through the pieces between pivots.
            // Nothing from these coefficients is kept, but their lengths vary, so each has to be
            // walked to reach the data behind them.
            for (unsigned c = 0; c < 3; ++c)
                for (unsigned p = 0; p <= num_pivots_minus_2[c]; ++p) {
                    Push_Element_Named("rpu_data_mapping_param");
                    std::uint32_t mapping_idc = 0;
                    Read_ExpGolomb_Unsigned(mapping_idc, indexed("mapping_idc", {c, p}));
                    if (mapping_idc == 0) {
                        std::uint32_t order = 0;
                        bool linear = false;
                        Read_ExpGolomb_Unsigned(order, indexed("poly_order_minus1", {c, p}));
                        if (!Is_Element_Usable()) return false;
                        if (order > 1) return Mark_Data_Untrusted("poly_order_minus1 is too large"), false;
                        // The linear form is available only for the lowest order, so the flag is
                        // present in the stream in that case alone.
                        if (order == 0) Read_Bit_Flag(linear, indexed("linear_interp_flag", {c, p}));
                        if (!linear) {
                            // A polynomial has one coefficient more than its order, and the order
                            // is stored less one: 0 gives two coefficients and 1 gives three.
                            for (unsigned i = 0; i < order + 2; ++i) {
                                if (rpu.coefficient_data_type == 0)
                                    Skip_ExpGolomb_Signed(indexed("poly_coef_int", {c, p, i}));
                                skip_fraction(indexed("poly_coef", {c, p, i}));
                            }
                        } else {
                            // A linear piece carries the value at its start, and the last piece
                            // also carries the value at its end. With num_pivots_minus_2 of 1,
                            // piece 0 reads value 0 and piece 1 reads values 1 and 2, three values
                            // for three pivots.
                            for (unsigned q = p; q <= (p == num_pivots_minus_2[c] ? p + 1 : p); ++q) {
                                if (rpu.coefficient_data_type == 0)
                                    Skip_ExpGolomb_Unsigned(indexed("pred_linear_interp_value_int", {c, q}));
                                skip_fraction(indexed("pred_linear_interp_value", {c, q}));
                            }
                        }
                    } else if (mapping_idc == 1) {
                        std::uint8_t order = 0;
                        Read_Bits_UInt8(2, order, indexed("mmr_order_minus1", {c, p}));
                        if (rpu.coefficient_data_type == 0) Skip_ExpGolomb_Signed(indexed("mmr_constant_int", {c, p}));
                        skip_fraction(indexed("mmr_constant", {c, p}));
                        // Seven coefficients for each order up to the coded one. The two-bit field
                        // allows at most four orders, so 28 coefficients.
                        for (unsigned j = 1; j <= unsigned(order) + 1; ++j)
                            for (unsigned k = 0; k < 7; ++k) {
                                if (rpu.coefficient_data_type == 0)
                                    Skip_ExpGolomb_Signed(indexed("mmr_coef_int", {c, p, j, k}));
                                skip_fraction(indexed("mmr_coef", {c, p, j, k}));
                            }
                    }
                    Pop_Element();
                    // Tested for each piece, so that the loops end as soon as the data runs out.
                    if (!Is_Element_Usable()) return false;
                }
            Pop_Element(); // rpu_data_mapping

            if (nlq) {
                Push_Element_Named("rpu_data_nlq");
                const std::uint8_t el_bits = static_cast<std::uint8_t>((rpu.el_bit_depth_minus8 & 0xFF) + 8);
                // Stays true only if all three components pass the identity test below, and a
                // single deviating component clears it.
                bool all_identity = true;
                for (unsigned c = 0; c < 3; ++c) {
                    Push_Element_Named("rpu_data_nlq_param");
                    std::uint32_t offset = 0, max_int = 0, max = 0, slope_int = 0, slope = 0, threshold_int = 0,
                                  threshold = 0;
                    Read_Bits_UInt32(el_bits, offset, indexed("nlq_offset", {0, c}));
                    if (rpu.coefficient_data_type == 0)
                        Read_ExpGolomb_Unsigned(max_int, indexed("vdr_in_max_int", {0, c}));
                    read_fraction(indexed("vdr_in_max", {0, c}), max);
                    // Slope and threshold are in the stream for method 0 only. For other methods
                    // they remain 0, and the layer is not derived from them.
                    if (rpu.nlq_method_idc == 0) {
                        if (rpu.coefficient_data_type == 0)
                            Read_ExpGolomb_Unsigned(slope_int, indexed("linear_deadzone_slope_int", {0, c}));
                        read_fraction(indexed("linear_deadzone_slope", {0, c}), slope);
                        if (rpu.coefficient_data_type == 0)
                            Read_ExpGolomb_Unsigned(threshold_int, indexed("linear_deadzone_threshold_int", {0, c}));
                        read_fraction(indexed("linear_deadzone_threshold", {0, c}), threshold);
                    }
                    // Identity means a maximum of exactly 1.0 with offset, slope and threshold all
                    // zero. In the split form, 1.0 is integer part 1 with fraction 0. In the
                    // 32-bit form it is 0x3F800000, the IEEE 754 single precision pattern of 1.0.
                    const bool identity = rpu.coefficient_data_type == 0
                                              ? offset == 0 && slope_int == 0 && slope == 0 && threshold_int == 0 &&
                                                    threshold == 0 && max == 0 && max_int == 1
                                              : offset == 0 && slope == 0 && threshold == 0 && max == 0x3F800000u;
                    if (!identity) all_identity = false;
                    Pop_Element();
                    if (!Is_Element_Usable()) return false;
                }
                // If all three components are the identity, the enhancement layer is minimal,
                // otherwise it is full.
                if (rpu.nlq_method_idc == 0) rpu.layer = all_identity ? 1 : 2;
                Pop_Element(); // rpu_data_nlq
            }
            Pop_Element(); // vdr_rpu_data_payload
        }

        if (dm_present) {
            Push_Element_Named("vdr_dm_data_payload");
            Skip_ExpGolomb_Unsigned("affected_dm_metadata_id");
            Skip_ExpGolomb_Unsigned("current_dm_metadata_id");
            Read_ExpGolomb_Unsigned(rpu.scene_refresh_flag, "scene_refresh_flag");
            if (!Is_Element_Usable()) return false;
            // Value 0 carries the conversion matrices and signal fields, and value 1 goes straight
            // on to the extension blocks. Larger values are refused, because the layout that
            // follows would be unknown.
            if (rpu.dm_compression > 1) return Mark_Data_Untrusted("Unsupported"), false;
            if (rpu.dm_compression == 0) {
                for (unsigned i = 0; i < 9; ++i)
                    Skip_Bits_UInt16(16, indexed("YCCtoRGB_coef", {i}));
                for (unsigned i = 0; i < 3; ++i)
                    Skip_Bits_UInt32(32, indexed("YCCtoRGB_offset", {i}));
                for (unsigned i = 0; i < 9; ++i)
                    Skip_Bits_UInt16(16, indexed("RGBtoLMS_coef", {i}));
                Read_Bits_UInt16(16, rpu.signal_eotf, "signal_eotf");
                Read_Bits_UInt16(16, rpu.signal_eotf_param0, "signal_eotf_param0");
                Read_Bits_UInt16(16, rpu.signal_eotf_param1, "signal_eotf_param1");
                Read_Bits_UInt32(32, rpu.signal_eotf_param2, "signal_eotf_param2");
                Read_Bits_UInt8(5, rpu.signal_bit_depth, "signal_bit_depth");
                Read_Bits_UInt8(2, rpu.signal_color_space, "signal_color_space");
                Read_Bits_UInt8(2, rpu.signal_chroma_format, "signal_chroma_format");
                Read_Bits_UInt8(2, rpu.signal_full_range_flag, "signal_full_range_flag");
                Read_Bits_UInt16(12, rpu.source_min_pq, "source_min_PQ");
                Read_Bits_UInt16(12, rpu.source_max_pq, "source_max_PQ");
                Read_Bits_UInt16(10, rpu.source_diagonal, "source_diagonal");
                // Tells Commit that the source range and signal fields were really read. In
                // compressed payloads they would just be the zeros of the stage.
                rpu.has_signal = true;
            }
            rpu.dm_payload = true;
            for (std::uint8_t list = 0; list < 2; ++list) {
                // The second list is optional. With fewer than 56 bits left before the end it is
                // taken as absent, and reading goes on with the alignment and the checksum.
                if (list == 1 && bits_left() < 56) break;
                std::uint32_t count = 0;
                Read_ExpGolomb_Unsigned(count, "num_ext_blocks");
                if (!Is_Element_Usable()) return false;
                // Protects the array in the stage: 16 blocks in each of two lists fill its 32
                // slots at most.
                if (count > Max_Ext_Blocks) return Mark_Data_Untrusted("num_ext_blocks is larger than expected"), false;
                // An empty list has no alignment bits of its own, so the step below must not be
                // reached for it. An empty second list also leaves dm_v4 unset.
                if (count == 0) continue;
                if (list == 1) rpu.dm_v4 = true;
                align("dm_alignment_zero_bit");
                for (std::uint32_t b = 0; b < count; ++b) {
                    Push_Element_Named("ext_metadata_block");
                    std::uint32_t length = 0;
                    std::uint8_t level = 0;
                    Read_ExpGolomb_Unsigned(length, "ext_block_length");
                    Read_Bits_UInt8(8, level, "ext_block_level");
                    if (!Is_Element_Usable()) return false;
                    // Ensures that the payload lies within the RPU before it is read. Comparing in
                    // bytes avoids multiplying the coded length, which may be any 32-bit number.
                    if (length > bits_left() / 8) return Mark_Data_Untrusted("ext_block_length is too large"), false;
                    Push_Element_Named("ext_block_payload");
                    const std::uint64_t payload_bits = std::uint64_t(length) * 8;
                    // Bits_Remaining counts down, so the amount consumed is this value minus the
                    // later one.
                    const std::uint64_t payload_start = Bit_Reader.Bits_Remaining;
                    bool known = true;
                    // A payload too short for the fixed fields of its level is not decoded. This
                    // is what lets the branches below read those fields without further length
                    // checks.
                    if (payload_bits < Get_DolbyVision_ExtBlock_MinBits(list, level)) {
                        Mark_Data_Untrusted("ext_block_length is too small");
                        known = false;
                    }
                    Ext_Block_Values& out = rpu.Blocks[rpu.Block_Count];
                    // The slot may have been used by a block that was not counted, so it is reset
                    // to keep leftovers out of this one.
                    out = Ext_Block_Values();
                    out.Level = level;
                    // Cleared by levels that are walked for the trace only. Their slot is not
                    // counted, and the next block uses it again.
                    bool collected = true;
                    // A level number is valid only in its own list. Level 8 in the first list, for
                    // example, falls to the default branch and is skipped as unknown.
                    if (known && list == 0) {
                        switch (level) {
                        case 1:
                            Skip_Bits_UInt16(12, "min_PQ");
                            Read_Bits_UInt16(12, out.Values[0], "max_PQ");
                            Read_Bits_UInt16(12, out.Values[1], "avg_PQ");
                            break;
                        case 2:
                            Read_Bits_UInt16(12, out.Values[0], "target_max_PQ");
                            Skip_Bits_UInt16(12, "trim_slope");
                            Skip_Bits_UInt16(12, "trim_offset");
                            Skip_Bits_UInt16(12, "trim_power");
                            Skip_Bits_UInt16(12, "trim_chroma_weight");
                            Skip_Bits_UInt16(12, "trim_saturation_gain");
                            Skip_Bits_UInt16(13, "ms_weight");
                            break;
                        case 4:
                            Skip_Bits_UInt16(12, "anchor_pq");
                            Skip_Bits_UInt16(12, "anchor_power");
                            collected = false;
                            break;
                        case 5:
                            Read_Bits_UInt16(13, out.Values[0], "active_area_left_offset");
                            Read_Bits_UInt16(13, out.Values[1], "active_area_right_offset");
                            Read_Bits_UInt16(13, out.Values[2], "active_area_top_offset");
                            Read_Bits_UInt16(13, out.Values[3], "active_area_bottom_offset");
                            break;
                        case 6: {
                            // Both light levels are read into 16-bit locals first, as the reader
                            // expects, and then assigned to members that the XML side fills with
                            // floating point numbers.
                            std::uint16_t maxcll = 0, maxfall = 0;
                            Read_Bits_UInt16(16, out.Light.max_display_mastering_luminance,
                                             "max_display_mastering_luminance");
                            Read_Bits_UInt16(16, out.Light.min_display_mastering_luminance,
                                             "min_display_mastering_luminance");
                            Read_Bits_UInt16(16, maxcll, "max_content_light_level");
                            Read_Bits_UInt16(16, maxfall, "max_frame_average_light_level");
                            out.Light.max_content_light_level = maxcll;
                            out.Light.max_frame_average_light_level = maxfall;
                            break;
                        }
                        case 255:
                            for (const char* name :
                                 {"dm_run_mode", "dm_run_version", "dm_debug0", "dm_debug1", "dm_debug2", "dm_debug3"})
                                Skip_Bits_UInt8(8, name);
                            collected = false;
                            break;
                        default:
                            known = false;
                            break;
                        }
                    } else if (known) {
                        switch (level) {
                        case 3:
                            Skip_Bits_UInt16(12, "min_pq_offset");
                            Skip_Bits_UInt16(12, "max_pq_offset");
                            Skip_Bits_UInt16(12, "avg_pq_offset");
                            collected = false;
                            break;
                        case 8:
                            Read_Bits_UInt16(8, out.Values[0], "target_display_index");
                            for (const char* name : {"trim_slope", "trim_offset", "trim_power", "trim_chroma_weight",
                                                     "trim_saturation_gain", "ms_weight"})
                                Skip_Bits_UInt16(12, name);
                            // The optional fields are recognised by the length in bytes. The fixed
                            // part takes 80 bits, and each 12-bit field brings it to 92 and then
                            // 104 bits, so lengths of 12 and 13 are needed. The two vectors of 48
                            // bits each raise this to 19 and 25.
                            if (length >= 12) Skip_Bits_UInt16(12, "target_mid_contrast");
                            if (length >= 13) Skip_Bits_UInt16(12, "clip_trim");
                            if (length >= 19)
                                for (unsigned i = 0; i < 6; ++i)
                                    Skip_Bits_UInt8(8, indexed("saturation_vector_field", {i}));
                            if (length >= 25)
                                for (unsigned i = 0; i < 6; ++i)
                                    Skip_Bits_UInt8(8, indexed("hue_vector_field", {i}));
                            break;
                        case 9:
                            Read_Bits_UInt8(8, out.Primaries.source_primary_index, "source_primary_index");
                            // One byte for the index and eight 16-bit coordinates make 17 bytes. A
                            // shorter block gives the index alone, and the flag for explicit
                            // primaries stays at its default.
                            if (length >= 17) {
                                constexpr const char* names[] = {"source_primary_red_x",   "source_primary_red_y",
                                                                 "source_primary_green_x", "source_primary_green_y",
                                                                 "source_primary_blue_x",  "source_primary_blue_y",
                                                                 "source_primary_white_x", "source_primary_white_y"};
                                for (unsigned i = 0; i < 8; ++i) {
                                    std::uint16_t value = 0;
                                    Read_Bits_UInt16(16, value, names[i]);
                                    // The 16 bits are reinterpreted as a signed number, since
                                    // coordinates may be negative.
                                    out.Primaries.values[i] = static_cast<std::int16_t>(value);
                                }
                                out.Primaries.has_explicit_primaries = true;
                            }
                            break;
                        case 10: {
                            std::uint8_t index = 0, primary = 0;
                            Read_Bits_UInt8(8, index, "target_display_index");
                            Read_Bits_UInt16(12, out.Target.target_max_pq, "target_max_pq");
                            Read_Bits_UInt16(12, out.Target.target_min_pq, "target_min_pq");
                            Read_Bits_UInt8(8, primary, "target_primary_index");
                            out.Target.target_display_index = index;
                            out.Target.target_primary_index = primary;
                            // The fixed part is 40 bits, or 5 bytes, and eight coordinates of 2
                            // bytes bring it to 21. They are traced but not stored.
                            if (length >= 21)
                                for (const char* name :
                                     {"target_primary_red_x", "target_primary_red_y", "target_primary_green_x",
                                      "target_primary_green_y", "target_primary_blue_x", "target_primary_blue_y",
                                      "target_primary_white_x", "target_primary_white_y"})
                                    Skip_Bits_UInt16(16, name);
                            break;
                        }
                        case 11: {
                            std::uint8_t content_type = 0, reference = 0, white_point = 0;
                            Skip_Bits_UInt8(4, "reserved");
                            Read_Bits_UInt8(4, content_type, "content_type");
                            Trace_FieldInfo_Add_Text(Get_DolbyVision_ContentType_Name(content_type));
                            Skip_Bits_UInt8(3, "reserved");
                            Read_Bits_UInt8(1, reference, "reference_mode_flag");
                            Read_Bits_UInt8(4, white_point, "white_point");
                            Trace_FieldInfo_Add_Text(Get_DolbyVision_WhitePoint_Name(white_point));
                            Skip_Bits_UInt16(16, "(Unknown)");
                            // The order matters, as the members are filled by position: type,
                            // white point, reference flag. The stream has the flag before the
                            // white point.
                            out.Content = {content_type, white_point, reference};
                            break;
                        }
                        case 15:
                            for (const char* name :
                                 {"confidence", "precision_rendering_strength", "d_local_contrast", "d_brightness",
                                  "d_saturation_plus_one", "d_contrast_plus_one", "confidence_no_pr",
                                  "d_brightness_no_pr", "d_saturation_plus_one_no_pr", "d_contrast_plus_one_no_pr"})
                                Skip_Bits_UInt8(8, name);
                            Skip_Bits_UInt8(4, "revision");
                            Skip_Bits_UInt8(4, "reserved");
                            collected = false;
                            break;
                        case 16: {
                            std::uint8_t count16 = 0;
                            Skip_Bits_UInt8(4, "revision");
                            Read_Bits_UInt8(4, count16, "count");
                            // Limits the count to the entries that fit, at 5 bytes each, after the
                            // first byte. A length of 11 leaves 10 bytes, room for two entries.
                            // The subtraction cannot wrap, because the minimum size for this level
                            // is 8 bits.
                            Clamp_Count_To_Element_8(count16, (payload_bits - 8) / 8, 5, "Level16Params");
                            for (unsigned i = 0; i < count16 && Is_Element_Usable(); ++i) {
                                Push_Element_Named("Level16Params");
                                for (const char* name :
                                     {"contrast_target", "precision_rendering_strength", "d_local_contrast",
                                      "max_d_brightness", "max_d_saturation_plus_one"})
                                    Skip_Bits_UInt8(8, name);
                                Pop_Element();
                            }
                            collected = false;
                            break;
                        }
                        case 18:
                            Skip_Bits_UInt16(12, "surround_luminance_PQ");
                            Skip_Bits_UInt16(12, "min_preserved_luminance_PQ");
                            Skip_Bits_UInt16(12, "adaptation_luminance_PQ");
                            Skip_Bits_UInt16(12, "max_preserved_luminance_PQ");
                            Skip_Bits_UInt8(4, "revision");
                            Skip_Bits_UInt8(4, "reserved");
                            collected = false;
                            break;
                        case 254:
                            // Slot 0 is the mode and slot 1 the version index, and Apply_Block
                            // relies on these positions.
                            Read_Bits_UInt16(8, out.Values[0], "dm_mode");
                            Read_Bits_UInt16(8, out.Values[1], "dm_version_index");
                            break;
                        default:
                            known = false;
                            break;
                        }
                    }
                    if (!known) {
                        // None of the payload has been read when a block is unknown, so its full
                        // length is skipped and the next block is found in the right place.
                        if (payload_bits && Is_Element_Usable()) Skip_Bits(payload_bits, "(Unknown)");
                    } else {
                        const std::uint64_t used = payload_start - Bit_Reader.Bits_Remaining;
                        // Moves to the end given by the coded length, past padding or fields that
                        // are not decoded. A level 1 block of 5 bytes uses 36 of its 40 bits, and
                        // 4 are skipped.
                        if (used < payload_bits) Skip_Bits(payload_bits - used, "ext_dm_alignment_zero_bit");
                        // Counting the slot is what keeps it, since Commit goes through the first
                        // Block_Count slots only.
                        if (collected) ++rpu.Block_Count;
                    }
                    Pop_Element(); // ext_block_payload
                    Pop_Element(); // ext_metadata_block
                    if (!Is_Element_Usable()) return false;
                }
            }
            Pop_Element(); // vdr_dm_data_payload
        }

        align("rpu_alignment_zero_bit");
        // The checksum takes 32 bits and the trailing bits 8, so 40 are expected here. With 48
        // there is one extra byte, which is skipped if it is zero. The initial 0xFF keeps a failed
        // peek from looking like padding.
        if (bits_left() == 48) {
            std::uint8_t next = 0xFF;
            Peek_Bits_UInt8(8, next);
            if (next == 0) Skip_Bits_UInt8(8, "padding");
        }
        std::uint32_t stored = 0;
        Read_Bits_UInt32(32, stored, "rpu_data_crc32");
        if (!Is_Element_Usable()) return false;
        // The bits from the start of the RPU through the CRC field: a whole number of bytes.
        vosk::Msb_Bit_Reader copy = start;
        std::uint64_t bytes = (start_bits - Bit_Reader.Bits_Remaining) / 8;
        // The stored checksum is part of the bytes covered. With this kind of CRC the result over
        // data and checksum together is 0 when they match, so no comparison with the stored value
        // is needed.
        crc = 0xFFFFFFFFu;
        // If the RPU starts on a byte boundary, its bytes can be processed in place. Otherwise
        // they are assembled 8 bits at a time from the copied reader, which leaves the main reader
        // where it is.
        if ((start_bits & 7) == 0) {
            crc = vosk::Crc32_Mpeg2(start.Next_Byte, bytes, crc);
        } else {
            while (bytes--) {
                const std::uint8_t byte = static_cast<std::uint8_t>(copy.Read_Bits(8));
                crc = vosk::Crc32_Mpeg2(&byte, 1, crc);
            }
        }
        // Only the trace is written here. A mismatch does not stop the parse, so the trailing bits
        // are still shown, and the RPU is rejected after the elements are closed.
        Trace_FieldInfo_Add_Text(crc == 0 ? "OK" : "NOK");
        Pop_Element(); // rpu_data
        Push_Element_Named("rbsp_trailing_bits");
        // The trailing byte is a one bit followed by seven zero bits. It lies outside the range
        // covered by the checksum.
        Skip_MarkBit_1();
        for (int i = 0; i < 7; ++i)
            Skip_MarkBit_0();
        Pop_Element();
        return true;
    };

    const bool parsed = parse();
    // The early returns in parse leave elements open. Closing them down to the entry depth gives
    // the caller a balanced tree in each case.
    while (Element_Depth > entry_depth)
        Pop_Element();
    // A refused or truncated RPU ends here without a trace in the record, not even in the RPU
    // count.
    if (!parsed || !Is_Element_Usable()) return;
    // Only an RPU that was read to its end gets this message, so a truncated one is not also
    // reported as a checksum error.
    if (crc != 0) {
        Add_Conformance_Message("DolbyVision rpu_data_crc32", "CRC-32 mismatch", 0, StreamKind::Video, 0);
        return;
    }
    // The single place where the record changes, reached after parsing and the checksum have both
    // succeeded.
    Commit(record, rpu);
}

} // namespace orbicle
