// The Dolby Vision summary: the collected record becomes an item of the HDR format lists of Video stream 0, its
// mastering display, light level and active-area fields, and the "DolbyVision ..." extra fields, once per record.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// Turns one collected Dolby Vision record into fields of Video stream 0. Small helpers look up
// display names, split and join lists separated by " / ", and write fields with their options;
// Fill_DolbyVision_Metadata then uses them in one pass. For bitstream sources it first merges
// Dolby Vision into the general HDR, mastering, light level and active-area fields, then all
// sources share the extra fields, and the raw RPU values come last. It reads Width, Height and
// PixelAspectRatio back from the stream, so these should be filled before the call.
constexpr StreamKind Summary_Video = StreamKind::Video;

// A null Name means that only the luminance is known; the caller then finds or builds a name.
struct Display_Row {
    std::uint8_t Key;
    std::uint16_t Peak;
    const char16_t* Name;
};
// Name is assigned to a string without a null test, so each row here must have one. Keys are
// separate from those of the target table: 21 is a 1000-nit display here and a 48-nit target
// there.
constexpr Display_Row DolbyVision_Mastering_Displays[] = {
    {7, 4000, u"4000-nit, P3, D65, ST.2084, Full"},
    {20, 1000, u"1000-nit, P3, D65, ST.2084, Full"},
    {21, 1000, u"1000-nit, BT.2020, D65, ST.2084, Full"},
};
constexpr Display_Row DolbyVision_Target_Displays[] = {
    {1, 100, u"100-nit, BT.709, BT.1886, Full"},
    {16, 48, nullptr},
    {18, 48, nullptr},
    {21, 48, nullptr},
    {24, 300, nullptr},
    {25, 300, nullptr},
    {27, 600, u"600-nit, P3, D65, ST.2084, Full"},
    {28, 600, u"600-nit, BT.2020, ST.2084, Full"},
    {37, 2000, u"2000-nit, P3, D65, ST.2084, Full"},
    {38, 2000, u"2000-nit, BT.2020, D65, ST.2084, Full"},
    {42, 108, nullptr},
    {48, 1000, u"1000-nit, P3, D65, ST.2084, Full"},
    {49, 1000, u"1000-nit, BT.2020, ST.2084, Full"},
};
// Indexed by the compression code. The null at position 2 holds the place so that code 3 still
// reaches "Extended"; code 2 yields an empty field.
constexpr const char16_t* DolbyVision_Compression_Names[] = {u"None", u"Limited", nullptr, u"Extended"};

// Linear search over a half-open range. The first row with the key wins, so keys must be unique
// within a table, and null tells the caller that the key is unknown.
const Display_Row* Find_Row(const Display_Row* begin, const Display_Row* end, std::uint8_t key) {
    for (const Display_Row* row = begin; row != end; ++row)
        if (row->Key == key) return row;
    return nullptr;
}
const Display_Row* Find_Mastering_Display_Entry(std::uint8_t id) {
    return Find_Row(std::begin(DolbyVision_Mastering_Displays), std::end(DolbyVision_Mastering_Displays), id);
}
const Display_Row* Find_Target_Display_Entry(std::uint8_t index) {
    return Find_Row(std::begin(DolbyVision_Target_Displays), std::end(DolbyVision_Target_Displays), index);
}

vosk::WideString Summary_Number(std::uint64_t value) {
    vosk::WideString text;
    text.Format_Int64u(value);
    return text;
}
vosk::WideString Make_Name_Or_Number(const char16_t* name, std::uint64_t number) {
    return name ? vosk::WideString(name) : Summary_Number(number);
}
vosk::WideString Summary_Ascii(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Empty items are kept because position matters to the HDR lists: "A /  / B" gives "A", "" and
// "B". Empty text gives no items at all, not one empty item.
std::vector<vosk::WideString> Summary_Split(const vosk::WideString& text) {
    std::vector<vosk::WideString> items;
    if (text.empty()) return items;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(u" / ", from);
        items.push_back(text.substr(from, at == vosk::WideString::npos ? vosk::WideString::npos : at - from));
        if (at == vosk::WideString::npos) break;
        // Steps over the three characters of " / "; the next search starts at the first character
        // of the next item.
        from = at + 3;
    }
    return items;
}
// Reverses Summary_Split, with one exception: a list holding a single empty item joins to empty
// text, which splits back to no items.
vosk::WideString Summary_Join(const std::vector<vosk::WideString>& items) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += u" / ";
        text += items[i];
    }
    return text;
}
// Keeps the order of first appearance, so the joined text follows the record and not the alphabet.
void Add_Once(std::vector<vosk::WideString>& list, const vosk::WideString& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

void Prepend_Video_Field_Value(File__Analyze& parser, const char* name, const vosk::WideString& value) {
    const vosk::WideString current = parser.Query_Field_By_Name(Summary_Video, 0, name);
    // A field that is already a list gets the new value in front even when that value is empty,
    // which keeps the remaining items at their shifted positions. A field with one plain value is
    // left as it is, and an empty field takes the value only if there is one.
    if (current.find(u" / ") != vosk::WideString::npos) {
        vosk::WideString text = value;
        text += u" / ";
        text += current;
        parser.Fill_Field_By_Name(Summary_Video, 0, name, text, true);
    } else if (current.empty() && !value.empty()) {
        parser.Fill_Field_By_Name(Summary_Video, 0, name, value);
    }
}

void Fill_DolbyVision_Rpu_Field(File__Analyze& parser, const char* name, const vosk::WideString& value) {
    const std::string field = std::string("DolbyVision ") + name;
    parser.Fill_Field_By_Name(Summary_Video, 0, field.c_str(), value);
    parser.Set_Field_Options(Summary_Video, 0, field.c_str(), "N NT");
}

// The plain field gets the first number alone, and the "/String" field gets all distinct texts
// with their unit. The list must not be empty, because front() on an empty vector is undefined.
void Fill_DolbyVision_Analysis_Field(File__Analyze& parser, const char* name, const std::vector<double>& values) {
    std::vector<vosk::WideString> texts;
    for (double value : values)
        Add_Once(texts, Global_Config::Instance().Translate_Number_With_Unit(Format_Luminance_Value(value), u" cd/m2"));
    const std::string field = std::string("DolbyVision ") + name;
    parser.Fill_Field_By_Name(Summary_Video, 0, field.c_str(), Format_Luminance_Value(values.front()));
    parser.Set_Field_Options(Summary_Video, 0, field.c_str(), "N NFY");
    const std::string string_field = field + "/String";
    parser.Fill_Field_By_Name(Summary_Video, 0, string_field.c_str(), Summary_Join(texts));
    parser.Set_Field_Options(Summary_Video, 0, string_field.c_str(), "Y NTN");
}

double Read_Number(File__Analyze& parser, const char* name) {
    return parser.Query_Field_By_Name(Summary_Video, 0, name).Parse_Float64();
}

} // namespace

// source_kind steers the whole method: 2 skips the bitstream parts, 1 forces profile 10, and 0 is
// the one kind for which an enhancement layer can be expected. The record is modified, since it
// remembers that it has been summarized.
void File__Analyze::Fill_DolbyVision_Metadata(DolbyVision_Collected_Metadata& record, std::uint8_t source_kind) {
    // Returning here for a bitstream without RPUs leaves summary_filled unset, so a later call can
    // still succeed once RPUs have been counted. After a successful pass, further calls do
    // nothing, so list items are not inserted twice.
    if (record.summary_filled || (source_kind != 2 && record.rpu_count == 0)) return;
    record.summary_filled = true;
    const bool bitstream = source_kind != 2;
    const std::uint8_t profile = source_kind == 1 ? 10 : record.profile;
    // An enhancement layer is expected when the three bits of 0x700 are clear and residuals are
    // enabled. With rpu_format 18 (0x12) the mask gives 0, so disable_residual_flag decides.
    const bool expected_el = source_kind == 0 && (record.rpu_format & 0x700) == 0 && !record.disable_residual_flag;
    // FEL wins when both kinds were counted; the EnhancementLayer field further down still reports
    // both counts. Null means that neither was seen.
    const char16_t* layer = record.fel_count ? u"FEL" : record.mel_count ? u"MEL" : nullptr;
    // Each range packs the minimum PQ code in the upper 16 bits and the maximum in the lower 16:
    // 0x003E0C07 holds 62 and 3079. A peak of 0 stands for unknown and switches off the MaxCLL
    // comparison below.
    const double peak = record.source_pq_ranges.empty()
                            ? 0
                            : Convert_Pq12_To_Luminance(record.source_pq_ranges.front() & 0xFFFF, false);

    if (bitstream) {
        // A1: Dolby Vision becomes item 0 of every HDR format list.
        vosk::WideString profile_text;
        // Profile 0 leaves the text empty. Otherwise the number is padded to two digits after the
        // dot, so profile 8 ends in ".08" and profile 10 in ".10".
        if (profile) {
            Append_DolbyVision_Codec_Prefix(profile_text, profile);
            profile_text += u".";
            if (profile < 10) profile_text += u"0";
            profile_text += Summary_Number(profile);
        }
        vosk::WideString settings;
        // "BL+" is dropped only when an enhancement layer is expected but no EL NAL unit was
        // counted. With FEL this gives "BL+FEL+RPU" normally and "FEL+RPU" in that case; with no
        // layer expected it gives "BL+RPU".
        if (!(expected_el && record.el_nal_count == 0)) settings += u"BL+";
        if (expected_el) {
            settings += layer ? layer : u"EL";
            settings += u"+";
        }
        settings += u"RPU";
        // The bounds test comes first because the code is read from the record and may exceed the
        // four table entries. Codes out of range and code 2 both end up as empty text.
        const char16_t* compression = record.dm_compression < std::size(DolbyVision_Compression_Names)
                                          ? DolbyVision_Compression_Names[record.dm_compression]
                                          : nullptr;
        const std::pair<const char*, vosk::WideString> items[] = {
            {"HDR_Format", u"Dolby Vision"},      {"HDR_Format_Version", u""},
            {"HDR_Format_Profile", profile_text}, {"HDR_Format_Level", u""},
            {"HDR_Format_Settings", settings},    {"HDR_Format_Compression", compression ? compression : u""},
            {"HDR_Format_Compatibility", u""}};
        // The number of formats already listed must be taken before the loop, since its first pass
        // rewrites HDR_Format and a later count would be one too high.
        const std::size_t n = Summary_Split(Query_Field_By_Name(Summary_Video, 0, "HDR_Format")).size();
        for (const auto& [name, value] : items) {
            std::vector<vosk::WideString> list = Summary_Split(Query_Field_By_Name(Summary_Video, 0, name));
            // Brings each list to the same length as HDR_Format, so item k of every field
            // describes format k. A field that was empty gets n empty items, and the insertion
            // then moves them all up by one.
            list.resize(n);
            list.insert(list.begin(), value);
            const vosk::WideString joined = Summary_Join(list);
            // The n + 1 items are joined by n separators of three characters, so a length of
            // exactly 3 * n means that all items are empty. With n = 1, two empty items join to "
            // / ", length 3, and the field is not written.
            if (joined.size() > 3 * n) Fill_Field_By_Name(Summary_Video, 0, name, joined, true);
        }
        // A2.
        vosk::WideString primaries, luminance;
        // The general fields take the first block alone; the complete list goes into the
        // "DolbyVision" fields further down.
        if (!record.source_primaries.empty())
            primaries = Build_DolbyVision_Primaries_Text(record.source_primaries.front());
        if (!record.source_pq_ranges.empty())
            luminance = Build_Mastering_Luminance_Text(
                Convert_Pq12_To_Luminance(record.source_pq_ranges.front() >> 16, false), peak);
        // Called even when the text is empty, because an existing list still needs a place for the
        // new item 0.
        Prepend_Video_Field_Value(*this, "MasteringDisplay_ColorPrimaries", primaries);
        Prepend_Video_Field_Value(*this, "MasteringDisplay_Luminance", luminance);
        // A3.
        double maxcll = 0, maxfall = 0;
        // The two maxima are taken independently, so they can come from different blocks.
        for (const DolbyVision_Light_Levels& levels : record.mastering_light_levels) {
            maxcll = std::max(maxcll, levels.max_content_light_level);
            maxfall = std::max(maxfall, levels.max_frame_average_light_level);
        }
        // Fills a gap only: a value already present in the stream is kept, and 0 is treated as no
        // information.
        if (maxcll != 0 && Query_Field_By_Name(Summary_Video, 0, "MaxCLL").empty())
            Fill_Field_By_Name_Float(Summary_Video, 0, "MaxCLL", maxcll, 0);
        if (maxfall != 0 && Query_Field_By_Name(Summary_Video, 0, "MaxFALL").empty())
            Fill_Field_By_Name_Float(Summary_Video, 0, "MaxFALL", maxfall, 0);
        // A4.
        const auto& first = record.active_area_first;
        // Offsets are stored as left, right, top, bottom. All zeros mean that the whole picture is
        // active, which needs no field, and values already present for either dimension are not
        // replaced.
        if (record.active_area_present && (first[0] || first[1] || first[2] || first[3]) &&
            Query_Field_By_Name(Summary_Video, 0, "Active_Width").empty() &&
            Query_Field_By_Name(Summary_Video, 0, "Active_Height").empty()) {
            // Adding 0.5 before the cast rounds to the nearest integer, where the cast alone would
            // cut 1919.9999 down to 1919.
            const std::uint64_t width = static_cast<std::uint64_t>(Read_Number(*this, "Width") + 0.5);
            const std::uint64_t height = static_cast<std::uint64_t>(Read_Number(*this, "Height") + 0.5);
            double ratio = Read_Number(*this, "PixelAspectRatio");
            // A missing or zero pixel ratio is taken as square pixels; otherwise the display ratio
            // would come out as 0.
            if (ratio == 0) ratio = 1;
            // The sums are widened to 64 bits, and the strict comparison ensures that the unsigned
            // subtractions cannot wrap and that neither side becomes 0 before the division. An
            // unknown size of 0 fails the test, so nothing is written.
            if (std::uint64_t(first[0]) + first[1] < width && std::uint64_t(first[2]) + first[3] < height) {
                const std::uint64_t active_width = width - first[0] - first[1];
                const std::uint64_t active_height = height - first[2] - first[3];
                Fill_Field_By_Name(Summary_Video, 0, "Active_Width", Summary_Number(active_width));
                Fill_Field_By_Name(Summary_Video, 0, "Active_Height", Summary_Number(active_height));
                // For 3840x2160 with 276 rows cut at top and at bottom, the active height is 1608
                // and the ratio with square pixels is 3840 / 1608, or 2.388 to three decimals.
                Fill_Field_By_Name_Float(Summary_Video, 0, "Active_DisplayAspectRatio",
                                         double(active_width) / double(active_height) * ratio, 3);
            }
        }
        // A5, A6.
        if (record.dm_v4_count && !record.dm_mode_present)
            Add_Conformance_Message("DolbyVision Level254", "Level254 is missing", 1, Summary_Video, 0);
        // Each light level block is tested by itself, so several messages can arise. A value equal
        // to the peak passes: with a peak of 1000, a block of 1200 is reported and one of 1000 is
        // not.
        if (peak != 0)
            for (const DolbyVision_Light_Levels& levels : record.mastering_light_levels)
                if (levels.max_content_light_level > peak) {
                    std::string text = "MaxCLL is more than mastering display peak brightness (actual ";
                    text += Format_Luminance_Value(levels.max_content_light_level).Encode_Utf8();
                    text += ", expected <= ";
                    text += Format_Luminance_Value(peak).Encode_Utf8();
                    text += ")";
                    Add_Conformance_Message("DolbyVision Level6", text, 1, Summary_Video, 0);
                }
    }

    // B1 to B5.
    std::vector<vosk::WideString> profiles;
    if (source_kind == 1) {
        profiles.push_back(u"10");
    } else {
        // Bit p of profiles_seen stands for profile p, and bit 0 is ignored. The value 0x120 has
        // bits 5 and 8 set, which leads to "5 / 8", in ascending order whatever order they were
        // met in.
        for (unsigned p = 1; p < 16; ++p)
            if (record.profiles_seen & (1u << p)) profiles.push_back(Summary_Number(p));
    }
    vosk::WideString summary;
    if (!profiles.empty()) {
        summary = u"Profile ";
        summary += Summary_Join(profiles);
    }
    // Extends the summary to a form such as "Profile 7, FEL". If no profile is known, the layer
    // name stands without the comma.
    if (expected_el && layer) {
        if (!summary.empty()) summary += u", ";
        summary += layer;
    }
    vosk::WideString display_name = record.mastering_display_name;
    // A known display ID overrides the name from the record, while an unknown ID leaves that name
    // in place.
    if (!record.mastering_display_id.empty())
        if (const Display_Row* row = Find_Mastering_Display_Entry(record.mastering_display_id.Parse_Int8u()))
            display_name = row->Name;
    // The field is filled in every case, falling back from profile and layer to the display name
    // and then to "Yes", so its presence shows that Dolby Vision was found.
    Fill_Field_By_Name(Summary_Video, 0, "DolbyVision",
                       !summary.empty()        ? summary
                       : !display_name.empty() ? display_name
                                               : vosk::WideString(u"Yes"));
    if (!profiles.empty()) Fill_Field_By_Name(Summary_Video, 0, "DolbyVision Profile", Summary_Join(profiles));
    if (expected_el && layer) {
        vosk::WideString text;
        // With both kinds present the counts are shown, for example "MEL (12) / FEL (3)"; with one
        // kind its name is enough.
        if (record.mel_count && record.fel_count) {
            text = u"MEL (";
            text += Summary_Number(std::uint64_t(record.mel_count));
            text += u") / FEL (";
            text += Summary_Number(std::uint64_t(record.fel_count));
            text += u")";
        } else {
            text = layer;
        }
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision EnhancementLayer", text);
    }
    // B6.
    if (bitstream) {
        // Builds text such as "10 (BL) / 10 (EL) / 12 bits (VDR)", or "10 (BL) / 12 bits (VDR)"
        // when no enhancement layer is expected.
        vosk::WideString depth = Summary_Number(record.bl_bit_depth);
        depth += u" (BL) / ";
        if (expected_el) {
            depth += Summary_Number(record.el_bit_depth);
            depth += u" (EL) / ";
        }
        depth += Summary_Number(record.vdr_bit_depth);
        depth += u" bits (VDR)";
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision BitDepth", depth);
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision BaseLayer_ColorRange",
                           record.bl_video_full_range_flag ? u"Full" : u"Limited");
    }
    // B7 to B13.
    if (!record.cm_version.empty()) {
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision CMVersion", record.cm_version);
    } else if (record.dm_payload_count) {
        // Without an explicit version, it is derived from the counts: no v4 block among the
        // payloads gives "2.9", as many as payloads gives "4.0", and anything between gives both.
        // Without payloads the field is left out.
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision CMVersion",
                           record.dm_v4_count == 0                         ? u"2.9"
                           : record.dm_v4_count == record.dm_payload_count ? u"4.0"
                                                                           : u"2.9 / 4.0");
    }
    if (record.dm_mode_present)
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision DMVersion", Summary_Number(record.dm_version_index));
    if (!display_name.empty()) Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_Name", display_name);
    if (!record.mastering_display_id.empty())
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_ID", record.mastering_display_id);
    if (!record.source_primaries.empty()) {
        std::vector<vosk::WideString> texts;
        for (const DolbyVision_Source_Primaries& block : record.source_primaries)
            Add_Once(texts, Build_DolbyVision_Primaries_Text(block));
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_ColorPrimaries", Summary_Join(texts));
    }
    if (!record.source_pq_ranges.empty()) {
        std::vector<vosk::WideString> texts;
        // The ranges are listed in record order with no duplicate test at this step, unlike the
        // primaries above. The minimum comes from the upper half of the value and the maximum from
        // the lower half.
        for (std::uint32_t range : record.source_pq_ranges)
            texts.push_back(Build_Mastering_Luminance_Text(Convert_Pq12_To_Luminance(range >> 16, false),
                                                           Convert_Pq12_To_Luminance(range & 0xFFFF, false)));
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_Luminance", Summary_Join(texts));
    }
    if (record.source_diagonal) {
        vosk::WideString text = Summary_Number(record.source_diagonal);
        text += u" inches";
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_Diagonal", text);
        Set_Field_Options(Summary_Video, 0, "DolbyVision MasteringDisplay_Diagonal", "N NT");
    }
    // B14: target displays, by luminance.
    std::vector<std::pair<double, vosk::WideString>> targets;
    // Duplicates are judged by name alone, so the first entry with a name stays even if a later
    // one brings another luminance.
    auto add_target = [&](double luminance, const vosk::WideString& name) {
        for (const auto& listed : targets)
            if (listed.second == name) return;
        targets.emplace_back(luminance, name);
    };
    for (std::uint8_t index : record.target_display_indexes) {
        const Display_Row* row = Find_Target_Display_Entry(index);
        // The table peak is a starting value; 0 means unknown until a target display block
        // supplies one.
        double luminance = row ? row->Peak : 0;
        for (const DolbyVision_Target_Display& display : record.target_displays)
            if (display.target_display_index == index) {
                // A block in the record that describes this index takes precedence over the table,
                // and the first such block settles it.
                luminance = Convert_Pq12_To_Luminance(display.target_max_pq, false);
                break;
            }
        vosk::WideString name = row && row->Name ? vosk::WideString(row->Name) : vosk::WideString();
        // Names from the record are consulted only when the table has none. The loop does not stop
        // at a match, so the last entry for an index wins.
        if (name.empty())
            for (const auto& named : record.target_display_names)
                if (named.first == index) name = named.second;
        // The last resort is a name made from the luminance, or from the index when even that is
        // unknown, as in "Target display 99".
        if (name.empty()) {
            if (luminance != 0) {
                name = Format_Luminance_Value(luminance);
                name += u"-nit";
            } else {
                name = u"Target display ";
                name += Summary_Number(index);
            }
        }
        add_target(luminance, name);
    }
    // Adds targets known only by their PQ maximum. The comparison is exact, which works for values
    // from the same conversion, because equal codes give equal doubles.
    for (std::uint16_t value : record.target_max_pq_list) {
        const double luminance = Convert_Pq12_To_Luminance(value, false);
        bool listed = false;
        for (const auto& target : targets)
            if (target.first == luminance) listed = true;
        if (listed) continue;
        vosk::WideString name = Format_Luminance_Value(luminance);
        name += u"-nit";
        add_target(luminance, name);
    }
    // Sorts by luminance. The stable sort keeps entries of equal luminance in the order they were
    // added, so the output does not vary between library implementations.
    std::stable_sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!targets.empty()) {
        std::vector<vosk::WideString> names;
        for (const auto& target : targets)
            names.push_back(target.second);
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision TargetDisplays", Summary_Join(names));
    }
    // B15.
    {
        std::vector<vosk::WideString> texts;
        // A block with maximum 0 carries no display range and is skipped. The minimum is stored in
        // units of 0.0001, so 50 becomes 0.005, while the maximum is used as it stands.
        for (const DolbyVision_Light_Levels& levels : record.mastering_light_levels)
            if (levels.max_display_mastering_luminance)
                Add_Once(texts, Build_Mastering_Luminance_Text(levels.min_display_mastering_luminance / 10000.0,
                                                               levels.max_display_mastering_luminance));
        if (!texts.empty())
            Fill_Field_By_Name(Summary_Video, 0, "DolbyVision MasteringDisplay_Luminance_HDR10", Summary_Join(texts));
    }
    // B16: sides in the order top, bottom, left, right (stored left, right, top, bottom).
    const auto& max = record.active_area_max;
    // Tests the maxima, not the first area, so the field also appears when the picture starts at
    // full size and bars come later.
    if (record.active_area_present && (max[0] || max[1] || max[2] || max[3])) {
        constexpr std::pair<const char16_t*, std::size_t> sides[] = {
            {u"top", 2}, {u"bottom", 3}, {u"left", 0}, {u"right", 1}};
        vosk::WideString text;
        for (const auto& [name, o] : sides) {
            if (!text.empty()) text += u", ";
            text += name;
            text += u": ";
            text += Summary_Number(record.active_area_min[o]);
            // A side that varied is shown as a range and a constant one as a single number:
            // minimum 0 and maximum 276 give "top: 0-276", while 0 and 0 give "top: 0".
            if (max[o] != record.active_area_min[o]) {
                text += u"-";
                text += Summary_Number(max[o]);
            }
        }
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision ActiveArea", text);
    }
    // B17.
    std::vector<double> ratios = record.aspect_ratios;
    if (!record.active_areas.empty()) {
        const std::uint64_t width = static_cast<std::uint64_t>(Read_Number(*this, "Width") + 0.5);
        const std::uint64_t height = static_cast<std::uint64_t>(Read_Number(*this, "Height") + 0.5);
        double pixel_ratio = Read_Number(*this, "PixelAspectRatio");
        if (pixel_ratio == 0) pixel_ratio = 1;
        // The same guard as for Active_Width applies to each area: one that leaves no picture, or
        // an unknown frame size, adds no ratio.
        for (const DolbyVision_Active_Area& area : record.active_areas)
            if (std::uint64_t(area[0]) + area[1] < width && std::uint64_t(area[2]) + area[3] < height)
                ratios.push_back(double(width - area[0] - area[1]) / double(height - area[2] - area[3]) * pixel_ratio);
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        std::vector<vosk::WideString> values, names;
        for (double ratio : ratios) {
            // Values and names are made unique separately. Two different values can share a name,
            // so the two lists may differ in length and must not be matched by position.
            Add_Once(values, Make_WideString_From_Float64(ratio, 3));
            Add_Once(names, Get_AspectRatio_Name(static_cast<float>(ratio)));
        }
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision Active_DisplayAspectRatio", Summary_Join(values));
        Set_Field_Options(Summary_Video, 0, "DolbyVision Active_DisplayAspectRatio", "N NFY");
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision Active_DisplayAspectRatio/String", Summary_Join(names));
        Set_Field_Options(Summary_Video, 0, "DolbyVision Active_DisplayAspectRatio/String", "Y NTN");
    }
    // B18.
    if (!record.content_descriptions.empty()) {
        std::vector<vosk::WideString> types, white_points, modes;
        for (const DolbyVision_Content_Description& content : record.content_descriptions) {
            // The name functions are expected to return a string, not null, since its first
            // character is read at once. An empty string means that the code has no name, and the
            // number is shown instead.
            const char* type = Get_DolbyVision_ContentType_Name(content.content_type);
            Add_Once(types, *type ? Summary_Ascii(type) : Summary_Number(content.content_type));
            const char* white = Get_DolbyVision_WhitePoint_Name(content.white_point);
            Add_Once(white_points, *white ? Summary_Ascii(white) : Summary_Number(content.white_point));
            // The value 255 marks a description without a reference mode and adds nothing; if all
            // are like that, the ReferenceMode field is not written.
            if (content.reference_mode_flag != 255) Add_Once(modes, content.reference_mode_flag ? u"Yes" : u"No");
        }
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision Content_Type", Summary_Join(types));
        Fill_Field_By_Name(Summary_Video, 0, "DolbyVision WhitePoint", Summary_Join(white_points));
        if (!modes.empty()) Fill_Field_By_Name(Summary_Video, 0, "DolbyVision ReferenceMode", Summary_Join(modes));
    }
    // B19, B20.
    if (source_kind == 2 || (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() >= 1)) {
        // These results depend on the metadata of the whole content, so a bitstream gets them only
        // at a parse speed of at least 1, while source kind 2 is exempt. A maximum of 0 means that
        // no level was measured, and both fields are skipped together.
        if (record.max_l1_max_pq) {
            Fill_DolbyVision_Analysis_Field(*this, "MaxCLL_Analysis",
                                            {Convert_Pq12_To_Luminance(record.max_l1_max_pq, true)});
            Fill_DolbyVision_Analysis_Field(*this, "MaxFALL_Analysis",
                                            {Convert_Pq12_To_Luminance(record.max_l1_avg_pq, true)});
        }
        // A count of 0 is written only for a bitstream that did carry DM payloads, where it is a
        // real result.
        if (record.scene_refresh_count || (bitstream && record.dm_payload_count))
            Fill_Field_By_Name(Summary_Video, 0, "DolbyVision ShotCount",
                               Summary_Number(std::uint64_t(record.scene_refresh_count)));
    }
    // B21.
    if (bitstream) {
        auto yes_no = [](bool flag) { return vosk::WideString(flag ? u"Yes" : u"No"); };
        Fill_DolbyVision_Rpu_Field(*this, "RPU_Format", Summary_Number(record.rpu_format));
        Fill_DolbyVision_Rpu_Field(*this, "VDR_RPU_Profile", Summary_Number(record.vdr_rpu_profile));
        Fill_DolbyVision_Rpu_Field(*this, "VDR_RPU_Level", Summary_Number(record.vdr_rpu_level));
        Fill_DolbyVision_Rpu_Field(*this, "VDR_RPU_NormalizedIdc", Summary_Number(record.vdr_rpu_normalized_idc));
        // Only codes 0 and 1 have names; the index test before the lookup lets a larger code
        // appear as its number.
        constexpr const char16_t* data_types[] = {u"Fixed", u"Float"};
        Fill_DolbyVision_Rpu_Field(
            *this, "CoefficientDataType",
            Make_Name_Or_Number(record.coefficient_data_type < 2 ? data_types[record.coefficient_data_type] : nullptr,
                                record.coefficient_data_type));
        // The denominator is shown for data type 0 (fixed) only, so a missing field does not mean
        // that its value is 0.
        if (record.coefficient_data_type == 0)
            Fill_DolbyVision_Rpu_Field(*this, "CoefficientLog2Denom", Summary_Number(record.coefficient_log2_denom));
        Fill_DolbyVision_Rpu_Field(*this, "ChromaResamplingExplicitFilter",
                                   yes_no(record.chroma_resampling_explicit_filter_flag));
        Fill_DolbyVision_Rpu_Field(*this, "SpatialResamplingFilter", yes_no(record.spatial_resampling_filter_flag));
        Fill_DolbyVision_Rpu_Field(*this, "EL_SpatialResamplingFilter",
                                   yes_no(record.el_spatial_resampling_filter_flag));
        Fill_DolbyVision_Rpu_Field(*this, "DisableResidual", yes_no(record.disable_residual_flag));
        Fill_DolbyVision_Rpu_Field(*this, "ExtMappingIdc", Summary_Number(record.ext_mapping_idc));
        if (record.mapping_present) {
            Fill_DolbyVision_Rpu_Field(*this, "MappingColorSpace", Summary_Number(record.mapping_color_space));
            Fill_DolbyVision_Rpu_Field(*this, "MappingChromaFormat", Summary_Number(record.mapping_chroma_format_idc));
            if (expected_el)
                Fill_DolbyVision_Rpu_Field(
                    *this, "NLQ_Method",
                    Make_Name_Or_Number(record.nlq_method_idc == 0 ? u"Linear dead zone" : nullptr,
                                        record.nlq_method_idc));
            // The record stores each count minus one, so 0 and 0 appear as "1x1". Widening to 64
            // bits before adding 1 prevents wrap-around at the largest stored value.
            vosk::WideString partitions = Summary_Number(std::uint64_t(record.num_x_partitions_minus1) + 1);
            partitions += u"x";
            partitions += Summary_Number(std::uint64_t(record.num_y_partitions_minus1) + 1);
            Fill_DolbyVision_Rpu_Field(*this, "Partitions", partitions);
        }
        if (record.signal_present) {
            Fill_DolbyVision_Rpu_Field(*this, "Signal_EOTF", Summary_Number(record.signal_eotf));
            vosk::WideString parameters = Summary_Number(record.signal_eotf_param0);
            parameters += u", ";
            parameters += Summary_Number(record.signal_eotf_param1);
            parameters += u", ";
            parameters += Summary_Number(record.signal_eotf_param2);
            Fill_DolbyVision_Rpu_Field(*this, "Signal_EOTF_Parameters", parameters);
            Fill_DolbyVision_Rpu_Field(*this, "Signal_BitDepth", Summary_Number(record.signal_bit_depth));
            constexpr const char16_t* spaces[] = {u"YCbCr", u"RGB", u"IPT"};
            constexpr const char16_t* formats[] = {u"4:2:0", u"4:2:2", u"4:4:4"};
            constexpr const char16_t* ranges[] = {u"Limited", u"Full", u"SDI"};
            // The parameter type accepts arrays of exactly three names, so the compiler rejects a
            // list of another length and the test against 3 stays valid. Codes of 3 and above
            // appear as numbers.
            auto pick = [](const char16_t* const(&names)[3], std::uint8_t value) {
                return Make_Name_Or_Number(value < 3 ? names[value] : nullptr, value);
            };
            Fill_DolbyVision_Rpu_Field(*this, "Signal_ColorSpace", pick(spaces, record.signal_color_space));
            Fill_DolbyVision_Rpu_Field(*this, "Signal_ChromaFormat", pick(formats, record.signal_chroma_format));
            Fill_DolbyVision_Rpu_Field(*this, "Signal_ColorRange", pick(ranges, record.signal_full_range_flag));
        }
    }
    // B22.
    if (record.dm_mode_present) Fill_DolbyVision_Rpu_Field(*this, "DMMode", Summary_Number(record.dm_mode));
}

} // namespace orbicle
