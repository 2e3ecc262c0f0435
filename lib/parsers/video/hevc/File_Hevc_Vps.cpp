// HEVC video parameter set (ITU-T H.265 7.3.2.1) and its multi-layer extension (F.7.3.2.1.1): the profiles of the
// layers and the view identifiers of multiview streams, stored by identifier.
#include "parsers/video/hevc/File_Hevc.h"

#include <algorithm>

namespace orbicle {

namespace {

// Reads a VPS payload bit by bit into a fresh record and puts that record into
// Video_Parameter_Sets under its 4-bit identifier. Parse_Video_Parameter_Set handles the base
// syntax, then hands the same record and the layer counts to Parse_Vps_Extension when the
// extension flag is set. The extension fills one Hevc_Vps_Layers table in stages, and later syntax
// elements take their number or width from the earlier stages, so the reading order is fixed. The
// record is stored at the end, after which payload parsing of further NAL unit types is switched
// on.
constexpr int Hevc_Max_Layers = 63; // layer indexes 0 to 62
constexpr int Hevc_Layer_Ids = 64;

// Working data of the extension, per layer index or per nuh_layer_id.
struct Hevc_Vps_Layers {
    std::array<std::uint8_t, Hevc_Max_Layers> layer_id_in_nuh{};
    // Second index is the position among the set scalability mask flags, not the mask bit number.
    // Row 0 stays zero because the base layer sends no identifiers.
    std::array<std::array<std::uint8_t, 16>, Hevc_Max_Layers> dimension_id{};
    // Indexed by nuh_layer_id, unlike the other tables; 255 marks an identifier that no layer
    // uses.
    std::array<std::uint8_t, Hevc_Layer_Ids> view_order_idx{};
    // [i][j] is true when layer i refers directly to layer j, with j below i.
    std::array<std::array<bool, Hevc_Max_Layers>, Hevc_Max_Layers> direct_dependency{};
    // Same indexing as direct_dependency, but also true for references reached through other
    // layers.
    std::array<std::array<bool, Hevc_Max_Layers>, Hevc_Max_Layers> dependency{};
    // Indexed by the running number of the independent layer, not by its layer index; the first
    // independent_layers entries are filled.
    std::array<std::uint8_t, Hevc_Max_Layers> layers_in_tree_partition{};
    int independent_layers = 0;
};

// Smallest number of bits that can hold value different codes: 1 gives 0, 3 and 4 give 2, 5 gives
// 3. The argument here is a partition size plus one, so at most 64.
std::uint8_t Hevc_Ceil_Log2(std::uint32_t value) {
    std::uint8_t bits = 0;
    while ((1u << bits) < value)
        ++bits;
    return bits;
}

} // namespace

void File_Hevc::Store_Video_Parameter_Set(std::uint8_t id, std::unique_ptr<Hevc_Video_Parameter_Set> record) {
    // An identifier beyond the capacity is dropped silently and the record is freed with the
    // parameter.
    if (id >= Vps_Store_Capacity) return;
    // Grows just far enough for the index. Storing identifier 3 in an empty list makes four
    // entries, of which 0 to 2 hold no record.
    if (Video_Parameter_Sets.size() <= id) Video_Parameter_Sets.resize(id + 1u);
    // Also after an "lhvC" record: a VPS replaces the one it names.
    Video_Parameter_Sets[id] = std::move(record);
}

// Works on a local record, so a refusal on the way leaves an earlier VPS with the same identifier
// in place. Each exit has to close the bit reading it began.
void File_Hevc::Parse_Video_Parameter_Set() {
    auto record = std::make_unique<Hevc_Video_Parameter_Set>();
    std::uint8_t id = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, id, "vps_video_parameter_set_id");
    if (!Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // In this mode the identifier is all that is read. The stored record keeps its default values,
    // without profiles or raw bytes.
    if (Config_Record_Flv) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "Data");
        End_BitReading();
        Store_Video_Parameter_Set(id, std::move(record));
        for (const std::uint8_t type : {33, 36, 37, 38})
            Nal_Type_Flags[type].Parse_Payload = true;
        return;
    }

    bool base_layer_internal = false;
    std::uint8_t max_layers_minus1 = 0, max_sub_layers_minus1 = 0;
    Read_Bit_Flag(base_layer_internal, "vps_base_layer_internal_flag");
    Skip_Bit_Flag("vps_base_layer_available_flag");
    Read_Bits_UInt8(6, max_layers_minus1, "vps_max_layers_minus1");
    // 63 would mean 64 layers, one more than the per-layer tables can index.
    if (Is_Element_Usable() && max_layers_minus1 == 63) {
        if (Trace_Active) Trace_FieldInfo_Add_Text("(Not supported)");
        End_BitReading();
        Count_Error();
        return;
    }
    Read_Bits_UInt8(3, max_sub_layers_minus1, "vps_max_sub_layers_minus1");
    if (Is_Element_Usable() && max_sub_layers_minus1 == 7) {
        Mark_Data_Untrusted("vps_max_sub_layers_minus1 not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    // Must be set before the extension is parsed, which takes the value from the record.
    record->vps_max_sub_layers_minus1 = max_sub_layers_minus1;
    Skip_Bit_Flag("vps_temporal_id_nesting_flag");
    Skip_Bits_UInt16(16, "vps_reserved_0xffff_16bits");
    record->Profiles.emplace_back();
    Parse_Profile_Tier_Level(record->Profiles.back(), true, max_sub_layers_minus1);
    bool ordering_info = false;
    Read_Bit_Flag(ordering_info, "vps_sub_layer_ordering_info_present_flag");
    // Without the flag a single entry is sent, for the highest sub-layer. With a maximum of 2, the
    // loop runs three times if the flag is set and once if not.
    for (std::uint8_t i = ordering_info ? 0 : max_sub_layers_minus1; i <= max_sub_layers_minus1; ++i) {
        Push_Element_Named("SubLayer");
        Skip_ExpGolomb_Unsigned("vps_max_dec_pic_buffering_minus1");
        Skip_ExpGolomb_Unsigned("vps_max_num_reorder_pics");
        Skip_ExpGolomb_Unsigned("vps_max_latency_increase_plus1");
        Pop_Element();
    }
    std::uint8_t max_layer_id = 0;
    std::uint32_t num_layer_sets_minus1 = 0;
    Read_Bits_UInt8(6, max_layer_id, "vps_max_layer_id");
    Read_ExpGolomb_Unsigned(num_layer_sets_minus1, "vps_num_layer_sets_minus1");
    // This limit also bounds the flag loop below, which reads max_layer_id + 1 flags per layer
    // set.
    if (Is_Element_Usable() && num_layer_sets_minus1 >= 1024) {
        Mark_Data_Untrusted("vps_num_layer_sets_minus1 not valid");
        End_BitReading();
        Count_Error();
        return;
    }
    // Set 0 is not transmitted, so counting starts at 1. With num_layer_sets_minus1 = 2 and
    // max_layer_id = 3, 2 x 4 = 8 flags are read.
    for (std::uint32_t i = 1; i <= num_layer_sets_minus1 && Is_Element_Usable(); ++i)
        for (std::uint8_t j = 0; j <= max_layer_id; ++j)
            Skip_Bit_Flag("layer_id_included_flag");
    if (Open_Flag_Group("vps_timing_info_present_flag")) {
        std::uint32_t time_scale = 0;
        Skip_Bits_UInt32(32, "vps_num_units_in_tick");
        Read_Bits_UInt32(32, time_scale, "vps_time_scale");
        if (Is_Element_Usable() && time_scale == 0) {
            Mark_Data_Untrusted("vps_time_scale not valid");
            End_BitReading();
            Count_Error();
            return;
        }
        if (Open_Flag_Group("vps_poc_proportional_to_timing_flag")) {
            Skip_ExpGolomb_Unsigned("vps_num_ticks_poc_diff_one_minus1");
            Pop_Element();
        }
        std::uint32_t num_hrd = 0;
        Read_ExpGolomb_Unsigned(num_hrd, "vps_num_hrd_parameters");
        if (Is_Element_Usable() && num_hrd > 1024) {
            Mark_Data_Untrusted("vps_num_hrd_parameters not valid");
            Count_Error();
            // Unlike the refusals above, parsing goes on, with the loop below not entered.
            num_hrd = 0;
        }
        for (std::uint32_t i = 0; i < num_hrd && Is_Element_Usable(); ++i) {
            std::uint32_t layer_set = 0;
            Read_ExpGolomb_Unsigned(layer_set, "hrd_layer_set_idx");
            if (Is_Element_Usable() && layer_set > 1023) Mark_Data_Untrusted("hrd_layer_set_idx not valid");
            // The first structure carries no flag and counts as having the common part.
            bool cprms_present = true;
            if (i > 0) Read_Bit_Flag(cprms_present, "cprms_present_flag");
            // These live for one pass and do not reach the record; the parse is needed to get past
            // the structure to the fields that follow.
            std::unique_ptr<Hevc_Hrd_Common> common;
            std::unique_ptr<std::vector<Hevc_Hrd_SchedSel>> nal, vcl;
            Parse_Hrd_Parameters(cprms_present, max_sub_layers_minus1, common, nal, vcl);
        }
        Pop_Element();
    }
    if (Open_Flag_Group("vps_extension_flag")) {
        // The element and the bit reading are closed before the result is tested, so both outcomes
        // leave them balanced. The trailing bits need no parsing here because the extension
        // consumes everything that remains.
        const bool stored = Parse_Vps_Extension(*record, base_layer_internal, max_layers_minus1, num_layer_sets_minus1);
        Pop_Element();
        End_BitReading();
        if (!stored) return;
    } else {
        Parse_Rbsp_Trailing_Bits();
        End_BitReading();
    }
    if (Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;

    // Has to come before the move below, which leaves record empty.
    Keep_Raw_Parameter_Set(record->Raw);
    Store_Video_Parameter_Set(id, std::move(record));
    // 33 is the sequence parameter set; 36 to 38 are end of sequence, end of bitstream and filler
    // data.
    for (const std::uint8_t type : {33, 36, 37, 38})
        Nal_Type_Flags[type].Parse_Payload = true;
}

// vps_extension(): false when the VPS is not to be stored.
bool File_Hevc::Parse_Vps_Extension(Hevc_Video_Parameter_Set& record, bool base_layer_internal,
                                    std::uint8_t max_layers_minus1, std::uint32_t num_layer_sets_minus1) {
    // Alignment is judged from the bits left, which works because the data ends on a byte
    // boundary: with 45 left, 5 are skipped.
    while (Bit_Reader.Bits_Remaining % 8 != 0 && Is_Element_Usable())
        Skip_MarkBit_1();
    const std::uint8_t max_sub_layers_minus1 = record.vps_max_sub_layers_minus1;
    // This becomes profile entry 1, after the base layer's entry 0. Its general profile part is
    // not sent, hence the false argument.
    if (max_layers_minus1 > 0 && base_layer_internal) {
        record.Profiles.emplace_back();
        Parse_Profile_Tier_Level(record.Profiles.back(), false, max_sub_layers_minus1);
    }

    bool splitting = false;
    std::array<bool, 16> mask{};
    int num_scalability_types = 0;
    Read_Bit_Flag(splitting, "splitting_flag");
    for (int k = 0; k < 16; ++k) {
        bool flag = false;
        Read_Bit_Flag(flag, "scalability_mask_flag");
        mask[k] = flag;
        if (flag) ++num_scalability_types;
    }
    std::array<std::uint8_t, 16> dimension_id_len{};
    // With splitting, the last length is implied rather than sent.
    for (int j = 0; j < num_scalability_types - (splitting ? 1 : 0); ++j) {
        std::uint8_t len_minus1 = 0;
        Read_Bits_UInt8(3, len_minus1, "dimension_id_len_minus1");
        // Lengths therefore stay within 6 bits and identifiers within 0 to 63, which keeps 255
        // free as the unused mark in view_order_idx.
        if (Is_Element_Usable() && len_minus1 > 5) {
            if (Trace_Active) Trace_FieldInfo_Add_Text("dimension_id_len_minus1 not valid");
            Count_Error();
            return false;
        }
        dimension_id_len[j] = static_cast<std::uint8_t>(len_minus1 + 1);
    }
    bool layer_id_present = false;
    Read_Bit_Flag(layer_id_present, "vps_nuh_layer_id_present_flag");
    const int max_layers = std::min<int>(62, max_layers_minus1);
    if (splitting) {
        if (Trace_Active) Trace_FieldInfo_Add_Text("(Not supported)");
        Count_Error();
        return false;
    }

    auto layers = std::make_unique<Hevc_Vps_Layers>();
    // Layer 0 is not sent and keeps identifier 0 from the zeroed table. Without explicit
    // identifiers, each layer's nuh_layer_id equals its index.
    for (int i = 1; i <= max_layers && Is_Element_Usable(); ++i) {
        std::uint8_t layer_id = static_cast<std::uint8_t>(i);
        if (layer_id_present) Read_Bits_UInt8(6, layer_id, "layer_id_in_nuh");
        layers->layer_id_in_nuh[i] = layer_id;
        for (int j = 0; j < num_scalability_types; ++j)
            Read_Bits_UInt8(dimension_id_len[j], layers->dimension_id[i][j], "dimension_id");
    }
    if (!Is_Element_Usable()) return false;

    // ViewOrderIdx: the scalability identifier of mask bit 1 (multiview), by nuh_layer_id.
    layers->view_order_idx.fill(255);
    int num_views = 0;
    std::array<bool, 256> view_seen{};
    for (int i = 0; i <= max_layers; ++i) {
        std::uint8_t view_order = 0;
        // j advances on set mask bits alone, to find the matching column: with bits 0 and 1 set
        // the view order is in column 1, with bit 1 alone in column 0.
        for (int bit = 0, j = 0; bit < 16; ++bit)
            if (mask[bit]) {
                if (bit == 1) view_order = layers->dimension_id[i][j];
                ++j;
            }
        layers->view_order_idx[layers->layer_id_in_nuh[i] & 63] = view_order;
        // Counts distinct view orders: 0, 1, 1, 2 over four layers gives 3 views.
        if (i == 0 || !view_seen[view_order]) ++num_views;
        view_seen[view_order] = true;
    }
    std::uint8_t view_id_len = 0;
    Read_Bits_UInt8(4, view_id_len, "view_id_len");
    if (view_id_len != 0) {
        // Indexed by view order. 0xFFFF means no identifier was given and cannot collide with a
        // read value, which has at most 15 bits.
        record.View_Ids.assign(64, 0xFFFF);
        for (int k = 0; k < num_views && Is_Element_Usable(); ++k) {
            const std::uint8_t view_order = layers->view_order_idx[k & 63];
            if (view_order == 255) {
                Mark_Data_Untrusted("ViewOrderIdx");
                break;
            }
            std::uint16_t value = 0;
            Read_Bits_UInt16(view_id_len, value, "view_id_val");
            record.View_Ids[view_order & 63] = value;
        }
    }
    // Only lower layers can be referred to, so 3 extra layers send 1 + 2 + 3 = 6 flags.
    for (int i = 1; i <= max_layers && Is_Element_Usable(); ++i)
        for (int j = 0; j < i; ++j) {
            bool flag = false;
            Read_Bit_Flag(flag, "direct_dependency_flag");
            layers->direct_dependency[i][j] = flag;
        }
    if (!Is_Element_Usable()) return false;

    // Dependencies and tree partitions of the independent layers (H.265 F.7.4.3.1.1), by layer index.
    for (int i = 0; i <= max_layers; ++i)
        for (int j = 0; j <= max_layers; ++j) {
            // Rows are completed in ascending order, so the rows k below i are already final. If
            // layer 2 refers to 1 and 1 to 0, dependency[2][0] becomes true through k = 1.
            bool flag = layers->direct_dependency[i][j];
            for (int k = 0; k < i && !flag; ++k)
                flag = layers->direct_dependency[i][k] && layers->dependency[k][j];
            layers->dependency[i][j] = flag;
        }
    // A layer that depends on several independent layers is counted in the first one's tree only.
    // If layer 2 depends on independent layers 0 and 1, the partition sizes are 2 and 1.
    std::array<bool, Hevc_Max_Layers> in_list{};
    for (int i = 0; i <= max_layers; ++i) {
        bool has_direct_ref = false;
        for (int j = 0; j <= max_layers; ++j)
            has_direct_ref = has_direct_ref || layers->direct_dependency[i][j];
        if (has_direct_ref) continue;
        // Starts at 1 for the independent layer itself, which is not in its own dependency column.
        int count = 1;
        for (int j = 0; j <= max_layers; ++j)
            if (layers->dependency[j][i] && !in_list[j]) {
                in_list[j] = true;
                ++count;
            }
        layers->layers_in_tree_partition[layers->independent_layers++] = static_cast<std::uint8_t>(count);
    }

    std::uint32_t num_add_layer_sets = 0;
    // With one tree the field is absent and the count stays 0.
    if (layers->independent_layers > 1) {
        Read_ExpGolomb_Unsigned(num_add_layer_sets, "num_add_layer_sets");
        if (Is_Element_Usable() && num_add_layer_sets > 1023) {
            Mark_Data_Untrusted("num_add_layer_sets not valid");
            num_add_layer_sets = 0;
        }
        for (std::uint32_t i = 0; i < num_add_layer_sets && Is_Element_Usable(); ++i)
            for (int j = 1; j < layers->independent_layers; ++j) {
                const std::uint8_t in_partition = layers->layers_in_tree_partition[j];
                std::uint8_t value = 0;
                // A partition of 2 layers allows the values 0 to 2 and so takes 2 bits; the spare
                // code 3 is caught by the test below.
                Read_Bits_UInt8(Hevc_Ceil_Log2(in_partition + 1u), value, "highest_layer_idx_plus1");
                if (Is_Element_Usable() && value > in_partition)
                    Mark_Data_Untrusted("highest_layer_idx_plus1 not valid");
            }
    }
    if (Open_Flag_Group("vps_sub_layers_max_minus1_present_flag")) {
        for (int i = 0; i <= max_layers; ++i)
            Skip_Bits_UInt8(3, "sub_layers_vps_max_minus1[");
        Pop_Element();
    }
    if (Open_Flag_Group("max_tid_ref_present_flag")) {
        // A value is present just for pairs where layer j refers directly to layer i, so an error
        // in the dependency table would shift all later fields.
        for (int i = 0; i < max_layers; ++i)
            for (int j = i + 1; j <= max_layers; ++j)
                if (layers->direct_dependency[j][i]) Skip_Bits_UInt8(3, "max_tid_il_ref_pics_plus1[");
        Pop_Element();
    }
    Skip_Bit_Flag("default_ref_layers_active_flag");
    std::uint32_t num_ptl_minus1_32 = 0;
    Read_ExpGolomb_Unsigned(num_ptl_minus1_32, "vps_num_profile_tier_level_minus1");
    std::uint64_t num_ptl_minus1 = num_ptl_minus1_32;
    Clamp_Count_To_Element(num_ptl_minus1, Bit_Reader.Bits_Remaining, 1, "vps_num_profile_tier_level_minus1");
    // Starts after the entries already read: 0, and also 1 when the base layer is internal. The
    // bound of 63 limits the records created, whatever count was sent.
    for (std::uint64_t i = base_layer_internal ? 2 : 1; i <= num_ptl_minus1 && i <= 63 && Is_Element_Usable(); ++i) {
        bool profile_present = false;
        Read_Bit_Flag(profile_present, "vps_profile_present_flag");
        record.Profiles.emplace_back();
        Parse_Profile_Tier_Level(record.Profiles.back(), profile_present, max_sub_layers_minus1);
    }
    // The total includes the added sets; with a single layer set these two fields are absent.
    if (num_layer_sets_minus1 + 1 + num_add_layer_sets > 1) {
        Skip_ExpGolomb_Unsigned("num_add_olss");
        Skip_Bits_UInt8(2, "default_output_layer_idc");
    }
    // The rest must be consumed, or the caller would find bytes left over and report a wrong size.
    if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "(Not parsed)");
    return Is_Element_Usable();
}

} // namespace orbicle
