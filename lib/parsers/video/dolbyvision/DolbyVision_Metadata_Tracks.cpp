// Dolby Vision metadata documents of version 6: Track elements with their universal data (colour encoding, frame
// rate, shot list) and Channel elements whose children are the metadata levels "L0" to "L254", the mastering
// display and the history.
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace orbicle {

namespace {

using vosk::WideString;

// The named gamuts of version 6: red, green, blue and white, x then y.
struct Gamut_Row {
    const char* Name;
    double Values[8];
};
constexpr Gamut_Row Gamut_Table[] = {
    {"bt709", {0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329}},
    {"p3d65", {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329}},
    {"p3d60", {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.32168, 0.33767}},
    {"p3dci", {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.314, 0.351}},
    {"bt2020", {0.708, 0.292, 0.17, 0.797, 0.131, 0.046, 0.3127, 0.329}},
};

// Stored in steps of 0.00002, so 0.3127 becomes 15635 and 0.64 becomes 32000.
std::uint16_t Chromaticity(double value) {
    return std::uint16_t(vosk::Round_Float64_To_Int64(value * 50000, true));
}

// Keeps the low eight bits of the rounded number, so 257 becomes 1. The step through an unsigned
// type makes the result well defined for negative numbers too: -1 becomes 255.
std::uint8_t Low_Byte(double value) {
    return std::uint8_t(std::uint32_t(vosk::Round_Float64_To_Int32(value, false)));
}

// Converting a double outside the range of the integer type is undefined in C++, so both ends are
// caught first. The negated test sends NaN to 0 along with zero and negative numbers.
std::uint64_t Truncate_U64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return ~std::uint64_t(0);
    return std::uint64_t(value);
}

// Drops digits beyond the fourth decimal, so 0.00504 becomes 0.005 before it is turned into a PQ
// code.
double Round_To_Ten_Thousandth(double value) {
    return double(vosk::Round_Float64_To_Int64(value * 10000, true)) / 10000;
}

} // namespace

// Fills the chromaticities from a named gamut or from eight numbers given in the text. Without an
// element, a name, a known gamut or exactly eight numbers, values is left as it came, which
// callers notice through Has_All_DolbyVision_Chromaticities or an empty text.
void File_DolbyVisionMetadata::Parse_Gamut(const tinyxml2::XMLElement* gamut, Mastering_Display_Values& values) {
    const char* name = gamut ? gamut->Attribute("name") : nullptr;
    if (!name) return;
    // Both sources give the same order, red, green, blue and white with x before y, so one mapping
    // below serves for both.
    double numbers[8];
    if (std::strcmp(name, "custom") == 0) {
        const std::vector<double> list = Parse_Number_List(gamut->GetText());
        if (list.size() != 8) return;
        std::copy(list.begin(), list.end(), numbers);
    } else {
        const Gamut_Row* found = nullptr;
        for (const Gamut_Row& row : Gamut_Table)
            if (std::strcmp(row.Name, name) == 0) found = &row;
        if (!found) return;
        std::copy(std::begin(found->Values), std::end(found->Values), numbers);
    }
    // The record's order: green, blue, red.
    values.primaries[4] = Chromaticity(numbers[0]);
    values.primaries[5] = Chromaticity(numbers[1]);
    values.primaries[0] = Chromaticity(numbers[2]);
    values.primaries[1] = Chromaticity(numbers[3]);
    values.primaries[2] = Chromaticity(numbers[4]);
    values.primaries[3] = Chromaticity(numbers[5]);
    // For bt709 the primaries come out as 15000, 30000, 7500, 3000, 32000, 16500 and the white
    // point as 15635, 16450.
    values.white_x = Chromaticity(numbers[6]);
    values.white_y = Chromaticity(numbers[7]);
}

// Goes through the tracks in order. UniversalData mostly fills fields of the first video stream
// directly, while the levels under Channel are gathered in the summary, where Add_Distinct keeps a
// value repeated by many shots or tracks from piling up. The pointers in the context must be set,
// as they are used without a test.
void File_DolbyVisionMetadata::Parse_Track_List(const Track_Parse_Context& context) {
    DolbyVision_Collected_Metadata& summary = *context.Summary;
    // Kept over all tracks and written once after the loop, so that the fields hold the maximum
    // and not the value of one track.
    double highest_cll = 0, highest_fall = 0;
    for (const tinyxml2::XMLElement* track : *context.Tracks) {
        if (const tinyxml2::XMLElement* universal = Xml_First_Child_Named(track, "UniversalData")) {
            if (const tinyxml2::XMLElement* encoding = Xml_First_Child_Named(universal, "ColorEncoding")) {
                Mastering_Display_Values values;
                Parse_Gamut(Xml_First_Child_Named(encoding, "Gamut"), values);
                WideString primaries_text, luminance_text;
                Format_Mastering_Display_Text(primaries_text, luminance_text, values, false);
                // A gamut that could not be read yields no text, and the field is then left alone.
                if (!primaries_text.empty())
                    Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries", primaries_text);
                const tinyxml2::XMLElement* transfer = Xml_First_Child_Named(encoding, "Transfer");
                if (const char* name = transfer ? transfer->Attribute("name") : nullptr) {
                    // Two names are translated to the wording used for the field; another name is
                    // passed on as it is written.
                    if (std::strcmp(name, "pq") == 0)
                        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics", u"PQ");
                    else if (std::strcmp(name, "hlg") == 0)
                        Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics", u"HLG");
                    else
                        Fill_Field_By_Name_Text(StreamKind::Video, 0, "transfer_characteristics", name);
                }
                const tinyxml2::XMLElement* range = Xml_First_Child_Named(encoding, "ColorRange");
                if (const char* name = range ? range->Attribute("name") : nullptr) {
                    if (std::strcmp(name, "full") == 0)
                        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", u"Full");
                    else if (std::strcmp(name, "legal") == 0)
                        Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", u"Limited");
                    else
                        Fill_Field_By_Name_Text(StreamKind::Video, 0, "colour_range", name);
                }
            }
            if (const tinyxml2::XMLElement* rate = Xml_First_Child_Named(universal, "FrameRate")) {
                const std::vector<double> n = Parse_Number_List(rate->GetText());
                // The rate is a numerator and a denominator: "24000 1001" gives 23.976. The test
                // for zero also keeps the division valid.
                if (n.size() == 2 && n[0] != 0 && n[1] != 0)
                    Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", n[0] / n[1], 3);
            }
            if (const tinyxml2::XMLElement* list = Xml_First_Child_Named(universal, "ShotList")) {
                for (const tinyxml2::XMLElement* shot = Xml_First_Child_Named(list, "Shot"); shot;
                     shot = Xml_Next_Sibling_Named(shot, "Shot")) {
                    const std::vector<double> n = Parse_Number_List(shot->GetText());
                    // A shot with more or fewer than two numbers is left out without stopping the
                    // list.
                    if (n.size() == 2) context.Shots->Add_Shot(Truncate_U64(n[0]), Truncate_U64(n[1]));
                }
            }
        }

        for (const tinyxml2::XMLElement* channel = Xml_First_Child_Named(track, "Channel"); channel;
             channel = Xml_Next_Sibling_Named(channel, "Channel")) {
            for (const tinyxml2::XMLElement* g = channel->FirstChildElement(); g; g = g->NextSiblingElement()) {
                // Read once for all branches, as L1, L5, L6, L11 and L254 carry their numbers as
                // direct text. The branches with child elements read their own lists instead.
                const std::vector<double> n = Parse_Number_List(g->GetText());
                const bool mastering = Xml_Local_Name_Is(g, "MasteringDisplay");
                // Both describe the source display and feed the same lists. Only MasteringDisplay
                // goes on to set the display name and the fields of the video stream.
                if (mastering || Xml_Local_Name_Is(g, "L0")) {
                    Mastering_Display_Values values;
                    Parse_Gamut(Xml_First_Child_Named(g, "Gamut"), values);
                    if (const tinyxml2::XMLElement* luminance = Xml_First_Child_Named(g, "Luminance")) {
                        const std::vector<double> l = Parse_Number_List(luminance->GetText());
                        if (l.size() == 2) {
                            // The minimum comes first, in steps of 0.0001: "0.0001 1000" is stored
                            // as 1 and 10000000.
                            values.min_luminance = std::uint32_t(vosk::Round_Float64_To_Int64(l[0] * 10000, true));
                            values.max_luminance = std::uint32_t(vosk::Round_Float64_To_Int64(l[1] * 10000, true));
                        }
                    }
                    // The value with all bits set counts as not given, and a range is recorded
                    // only if both ends are there.
                    if (values.min_luminance != 0xFFFFFFFFu && values.max_luminance != 0xFFFFFFFFu) {
                        // Both PQ codes go into one number, the minimum in the upper 16 bits and
                        // the maximum in the lower, so that Add_Distinct can compare the pair at
                        // once.
                        const std::uint32_t code =
                            std::uint32_t(Convert_Luminance_To_Pq12(values.min_luminance / 10000.0)) << 16 |
                            Convert_Luminance_To_Pq12(values.max_luminance / 10000.0);
                        Add_Distinct(summary.source_pq_ranges, code);
                    }
                    if (Has_All_DolbyVision_Chromaticities(values))
                        Add_Distinct(summary.source_primaries, Make_DolbyVision_Primaries_Entry(values));
                    if (mastering) {
                        const tinyxml2::XMLElement* name = Xml_First_Child_Named(g, "Name");
                        // With several displays the last name replaces the earlier ones, while the
                        // two fields below keep the first text they were given.
                        if (name && name->GetText()) summary.mastering_display_name.Decode_Utf8(name->GetText());
                        WideString primaries_text, luminance_text;
                        Format_Mastering_Display_Text(primaries_text, luminance_text, values, false);
                        if (!primaries_text.empty() &&
                            Query_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_ColorPrimaries").empty())
                            Fill_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_ColorPrimaries", primaries_text);
                        if (!luminance_text.empty() &&
                            Query_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_Luminance").empty())
                            Fill_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_Luminance", luminance_text);
                    }
                } else if (Xml_Local_Name_Is(g, "History")) {
                    // The loop runs to the end on purpose of its result: the last Revision in the
                    // document is the one whose details are used.
                    const tinyxml2::XMLElement* revision = nullptr;
                    for (const tinyxml2::XMLElement* r = Xml_First_Child_Named(g, "Revision"); r;
                         r = Xml_Next_Sibling_Named(r, "Revision"))
                        revision = r;
                    static constexpr std::pair<const char*, const char*> History_Fields[] = {
                        {"Author", "Encoded_Application_CompanyName"},
                        {"Software", "Encoded_Application_Name"},
                        {"Version", "Encoded_Application_Version"},
                        {"DateTime", "Encoded_Date"},
                    };
                    for (const auto& [element, field] : History_Fields) {
                        const tinyxml2::XMLElement* found = Xml_First_Child_Named(revision, element);
                        if (found && found->GetText())
                            Fill_Field_By_Name_Text(StreamKind::General, 0, field, found->GetText(), No_Value, true,
                                                    true);
                    }
                } else if (Xml_Local_Name_Is(g, "L1")) {
                    // The second number is the average and the third the maximum, each as a
                    // fraction from 0 to 1. The first is not used. The range test also makes sure
                    // that the scaled result fits 12 bits.
                    if (context.Root_Is_Mdf && n.size() == 3 && n[1] >= 0 && n[1] <= 1 && n[2] >= 0 && n[2] <= 1) {
                        // A fraction of 1 maps to 4095, and 0.25 maps to 1024, rounded from
                        // 1023.75.
                        const auto fall = std::uint16_t(vosk::Round_Float64_To_Int64(n[1] * 4095, true));
                        const auto cll = std::uint16_t(vosk::Round_Float64_To_Int64(n[2] * 4095, true));
                        if (fall > summary.max_l1_avg_pq) summary.max_l1_avg_pq = fall;
                        if (cll > summary.max_l1_max_pq) summary.max_l1_max_pq = cll;
                    }
                } else if (Xml_Local_Name_Is(g, "L5")) {
                    // The first two numbers are the width and height of the frame, the next two
                    // are taken off the width and the last two off the height. The conditions make
                    // sure that something is left both ways, so the division below can't meet
                    // zero.
                    if (n.size() == 6 && n[0] > n[2] + n[3] && n[1] > n[4] + n[5]) {
                        // Rounded to five decimals so that equal shapes compare as equal: "3840
                        // 2160 0 0 276 276" leaves 3840 by 1608 and gives 2.38806.
                        const double ratio = double(vosk::Round_Float64_To_Int64(
                                                 (n[0] - n[2] - n[3]) / (n[1] - n[4] - n[5]) * 100000, true)) /
                                             100000;
                        if (ratio > 0) Add_Distinct(summary.aspect_ratios, ratio);
                    }
                } else if (Xml_Local_Name_Is(g, "L6")) {
                    if (n.size() == 2) {
                        // A pair of zeros carries no light levels and is not listed.
                        if (n[0] != 0 || n[1] != 0) {
                            DolbyVision_Light_Levels levels;
                            // The frame average comes first in the text and the content maximum
                            // second, so "400 1000" means MaxFALL 400 and MaxCLL 1000.
                            levels.max_content_light_level = n[1];
                            levels.max_frame_average_light_level = n[0];
                            Add_Distinct(summary.mastering_light_levels, levels);
                        }
                        if (n[1] > highest_cll) highest_cll = n[1];
                        if (n[0] > highest_fall) highest_fall = n[0];
                    }
                } else if (Xml_Local_Name_Is(g, "L9")) {
                    // Only the gamut is used, and it joins the same list of source primaries as L0
                    // and MasteringDisplay.
                    Mastering_Display_Values values;
                    Parse_Gamut(Xml_First_Child_Named(g, "Gamut"), values);
                    if (Has_All_DolbyVision_Chromaticities(values))
                        Add_Distinct(summary.source_primaries, Make_DolbyVision_Primaries_Entry(values));
                } else if (Xml_Local_Name_Is(g, "L10")) {
                    for (const tinyxml2::XMLElement* target = Xml_First_Child_Named(g, "Target"); target;
                         target = Xml_Next_Sibling_Named(target, "Target")) {
                        const tinyxml2::XMLElement* id_element = Xml_First_Child_Named(target, "ID");
                        if (!id_element || !id_element->GetText()) continue;
                        const auto id = std::uint8_t(Leading_Integer(id_element->GetText()));
                        // Add_Distinct returns false for an ID that is already listed, so the
                        // first target with an ID decides its values. The ID is listed before the
                        // luminance is read and stays there even if that turns out unusable.
                        if (!Add_Distinct(summary.target_display_indexes, id)) continue;
                        const tinyxml2::XMLElement* luminance = Xml_First_Child_Named(target, "Luminance");
                        const std::vector<double> l = Parse_Number_List(luminance ? luminance->GetText() : nullptr);
                        if (l.size() != 2) continue;
                        DolbyVision_Target_Display display;
                        display.target_display_index = id;
                        // The text gives the minimum first, so the maximum is the second number.
                        display.target_max_pq = Convert_Luminance_To_Pq12(Round_To_Ten_Thousandth(l[1]));
                        display.target_min_pq = Convert_Luminance_To_Pq12(Round_To_Ten_Thousandth(l[0]));
                        Add_Distinct(summary.target_displays, display);
                    }
                } else if (Xml_Local_Name_Is(g, "L11")) {
                    if (n.size() == 2) {
                        const char* mode = g->Attribute("useInReferenceMode");
                        // Three states have to be kept apart: 255 if the attribute is absent, 1
                        // for "true" or "1", and 0 for another text.
                        const std::uint8_t reference = !mode ? 255
                                                       : (std::strcmp(mode, "true") == 0 || std::strcmp(mode, "1") == 0)
                                                           ? 1
                                                           : 0;
                        Add_Distinct(summary.content_descriptions,
                                     DolbyVision_Content_Description{Low_Byte(n[0]), Low_Byte(n[1]), reference});
                    }
                } else if (Xml_Local_Name_Is(g, "L254")) {
                    if (n.size() == 4) {
                        // There is one set of these values per document, so a later L254 replaces
                        // an earlier one. The numbers "0 2 4 1" give mode 0, version index 2 and
                        // the CM version "4.1".
                        summary.dm_mode_present = true;
                        summary.dm_mode = Low_Byte(n[0]);
                        summary.dm_version_index = Low_Byte(n[1]);
                        WideString cm;
                        cm.Format_Int64u(Truncate_U64(n[2]));
                        cm += u".";
                        cm += WideString().Format_Int64u(Truncate_U64(n[3]));
                        summary.cm_version = cm;
                    }
                }
            }
        }
    }
    // Zero means that no L6 level gave a value above it, and the field is then not written.
    if (highest_cll != 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "MaxCLL", highest_cll, 0);
    if (highest_fall != 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "MaxFALL", highest_fall, 0);
}

} // namespace orbicle
