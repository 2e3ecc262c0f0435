// Dolby Vision metadata documents of versions 2 to 5: the Output and the last Revision of a DolbyLabsMDF document,
// the global data of a track (colour encoding, rates, light levels, mastering and target displays, level 254) and
// its shots with their level blocks.
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <tinyxml2.h>

#include <cctype>
#include <cstring>

namespace orbicle {

namespace {

using vosk::WideString;

// A null pointer gives an empty string, so the result of GetText() can be passed without a check.
// The Rate branch of Parse_Global_Data_Child depends on this for an n or d element that has no
// text.
WideString Utf8_Text(const char* text) {
    WideString value;
    if (text) value.Decode_Utf8(text);
    return value;
}

// The rounded value is narrowed to 16 bits, so the argument is expected to lie in 0 to 65535. A
// white x of 0.3127 arrives here as 0.3127 * 50000 and becomes 15635.
std::uint16_t Round_To_U16(double value) {
    return std::uint16_t(vosk::Round_Float64_To_Int64(value, true));
}

// A pair of chromaticities ("x y", "x,y" or "x, y") in units of 0.00002; false when the text is not one pair.
bool Read_Chromaticity_Pair(const char* text, std::uint16_t& x, std::uint16_t& y) {
    // Each path that returns false leaves x and y as they were, so a caller's initial values
    // survive bad text.
    if (!text) return false;
    // Gives one item more than there are separators, and neighbouring separators produce an empty
    // item. "0.3 0.6" becomes two items, while the same numbers with two spaces between them
    // become three.
    const auto split = [](const std::string& source, char separator) {
        std::vector<std::string> items;
        std::size_t begin = 0;
        for (;;) {
            const std::size_t at = source.find(separator, begin);
            items.emplace_back(source, begin, at == std::string::npos ? std::string::npos : at - begin);
            if (at == std::string::npos) break;
            begin = at + 1;
        }
        return items;
    };
    // The space is tried first, so "0.3, 0.6" is cut into "0.3," and "0.6", with the comma left on
    // the first item for the number parser to stop at. The comma serves as separator only when the
    // text holds no space at all.
    std::vector<std::string> items = split(text, ' ');
    if (items.size() == 1) items = split(text, ',');
    if (items.size() != 2) return false;
    // One unit is 0.00002, hence the factor 50000: 0.708 becomes 35400.
    x = Round_To_U16(Utf8_Text(items[0].c_str()).Parse_Float64() * 50000);
    y = Round_To_U16(Utf8_Text(items[1].c_str()).Parse_Float64() * 50000);
    return true;
}

// Red, green and blue of a Primaries element into the record (its order: green, blue, red).
void Read_Primaries(const tinyxml2::XMLElement* primaries, Mastering_Display_Values& values) {
    // The colours may come in any order in the document, because the element name and not the
    // position picks the slot. Elements with other names are passed over, and a repeated colour
    // overwrites the earlier one.
    for (const tinyxml2::XMLElement* c = primaries->FirstChildElement(); c; c = c->NextSiblingElement()) {
        // Index of the x value in the record, with y right after it. Each branch either sets it or
        // continues the loop, so it has a value when it is used below.
        std::size_t slot;
        if (Xml_Local_Name_Is(c, "Green"))
            slot = 0;
        else if (Xml_Local_Name_Is(c, "Blue"))
            slot = 2;
        else if (Xml_Local_Name_Is(c, "Red"))
            slot = 4;
        else
            continue;
        // The result is not needed: text that is not a pair leaves both numbers at their former
        // value, and All_Chromaticities later decides whether the set is complete.
        Read_Chromaticity_Pair(c->GetText(), values.primaries[slot], values.primaries[slot + 1]);
    }
}

// Tells whether all eight numbers are present, with 0xFFFF standing for one that was not read.
// Luminance plays no part, so a display without brightness values can still supply primaries.
bool All_Chromaticities(const Mastering_Display_Values& values) {
    for (std::uint16_t v : values.primaries)
        if (v == 0xFFFF) return false;
    return values.white_x != 0xFFFF && values.white_y != 0xFFFF;
}

} // namespace

// The entry of the summary's primaries list for a record in units of 0.00002: red, green, blue, white in 1/32767.
DolbyVision_Source_Primaries Make_DolbyVision_Primaries_Entry(const Mastering_Display_Values& values) {
    // The caller has to check that all chromaticities are present first. The marker 0xFFFF would
    // scale to about 42947, which does not fit the signed 16-bit entry.
    DolbyVision_Source_Primaries entry;
    // The entry is described by its numbers and not by an index. Parse_Level_Block treats 255 in
    // the same way: with that model number it stores an entry only if explicit primaries came
    // along.
    entry.source_primary_index = 255;
    entry.has_explicit_primaries = true;
    // Reorders from the record's green, blue, red to red, green, blue, white, which is why the
    // list starts at slot 4.
    const std::uint16_t ordered[8] = {values.primaries[4], values.primaries[5], values.primaries[0],
                                      values.primaries[1], values.primaries[2], values.primaries[3],
                                      values.white_x,      values.white_y};
    // Rescales from 1/50000 to 1/32767: 15635 (0.3127) gives 15635 * 32767 / 50000 = 10246.2,
    // stored as 10246. An input of 50000 reaches 32767, the greatest value the type can hold.
    for (std::size_t i = 0; i < 8; ++i)
        entry.values[i] = std::int16_t(vosk::Round_Float64_To_Int64(ordered[i] * 32767.0 / 50000.0, true));
    return entry;
}

// Makes the completeness test of the unnamed namespace callable from outside this source, for code
// that wants to use Make_DolbyVision_Primaries_Entry.
bool Has_All_DolbyVision_Chromaticities(const Mastering_Display_Values& values) {
    return All_Chromaticities(values);
}

// The output element must exist, since it is read without a check, while revision and track may be
// null and then add nothing. Values go straight into the stream fields, except that the image
// aspect ratio is also kept in the run state.
void File_DolbyVisionMetadata::Parse_Output_And_Revision(const tinyxml2::XMLElement* output,
                                                         const tinyxml2::XMLElement* revision,
                                                         const tinyxml2::XMLElement* track, Run_State& run) {
    if (revision) {
        // Walks all children of that name and returns the last element, or null if there is none.
        // With several Author entries the one furthest down the document is therefore used.
        const auto last_text = [revision](const char* name) -> const tinyxml2::XMLElement* {
            const tinyxml2::XMLElement* last = nullptr;
            for (const tinyxml2::XMLElement* c = Xml_First_Child_Named(revision, name); c;
                 c = Xml_Next_Sibling_Named(c, name))
                last = c;
            return last;
        };
        static constexpr std::pair<const char*, const char*> Revision_Fields[] = {
            {"Author", "Encoded_Application_CompanyName"},
            {"Software", "Encoded_Application_Name"},
            {"SoftwareVersion", "Encoded_Application_Version"},
            {"DateTime", "Encoded_Date"},
        };
        // If the last element of a name is empty, the field is not filled. There is no return to
        // an earlier element that does have text.
        for (const auto& [element, field] : Revision_Fields)
            if (const tinyxml2::XMLElement* found = last_text(element))
                if (found->GetText())
                    Fill_Field_By_Name_Text(StreamKind::General, 0, field, found->GetText(), No_Value, true, true);
    }
    // The attribute is handled before the children are walked, so a CompositionName child reaches
    // the same Title field after it and is passed with different flags.
    if (const char* name = output->Attribute("name")) Fill_Field_By_Name_Text(StreamKind::General, 0, "Title", name);
    for (const tinyxml2::XMLElement* c = output->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = c->GetText();
        if (!text) continue;
        if (Xml_Local_Name_Is(c, "CompositionName")) {
            Fill_Field_By_Name_Text(StreamKind::General, 0, "Title", text, No_Value, true, true);
        } else if (Xml_Local_Name_Is(c, "UniqueID")) {
            Fill_Field_By_Name_Text(StreamKind::General, 0, "UniqueID", text);
        } else if (Xml_Local_Name_Is(c, "CanvasAspectRatio")) {
            const float ratio = Utf8_Text(text).Parse_Float32();
            // A ratio of zero is taken as no usable value, and the field is left alone.
            if (ratio != 0) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "DisplayAspectRatio", ratio, 3, true);
        } else if (Xml_Local_Name_Is(c, "ImageAspectRatio")) {
            const float ratio = Utf8_Text(text).Parse_Float32();
            if (ratio != 0) {
                Fill_Field_By_Name_Float32(StreamKind::Video, 0, "Active_DisplayAspectRatio", ratio, 3, true);
                // Besides filling the field, the ratio is kept in the run state so that later
                // steps can use the number without reading the field back.
                run.Image_Aspect_Ratio = ratio;
            }
        }
    }
    if (track)
        if (const char* name = track->Attribute("name")) Fill_Field_By_Name_Text(StreamKind::Other, 0, "Title", name);
}

// Handles one child of the global data per call, chosen by its local name. A child with an
// unlisted name changes nothing. EditRate and Rate are two notations for the same FrameRate field,
// and display elements are passed on to the two display methods.
void File_DolbyVisionMetadata::Parse_Global_Data_Child(const tinyxml2::XMLElement* child, Run_State& run) {
    DolbyVision_Collected_Metadata& summary = run.Summary;
    if (Xml_Local_Name_Is(child, "ColorEncoding")) {
        Mastering_Display_Values values;
        for (const tinyxml2::XMLElement* c = child->FirstChildElement(); c; c = c->NextSiblingElement()) {
            // Must stand before the text check: Primaries holds child elements and no text of its
            // own, so GetText() gives null and the element would be skipped.
            if (Xml_Local_Name_Is(c, "Primaries")) {
                Read_Primaries(c, values);
                continue;
            }
            const char* text = c->GetText();
            if (!text) continue;
            if (Xml_Local_Name_Is(c, "BitDepth")) {
                Fill_Field_By_Name_Text(StreamKind::Video, 0, "BitDepth", text);
            } else if (Xml_Local_Name_Is(c, "ChromaFormat")) {
                std::string format = text;
                // Exactly three digits are spread out, so "420" becomes "4:2:0", and any other
                // text is passed on unchanged. The casts are needed because isdigit is undefined
                // for negative char values.
                if (format.size() == 3 && std::isdigit(static_cast<unsigned char>(format[0])) &&
                    std::isdigit(static_cast<unsigned char>(format[1])) &&
                    std::isdigit(static_cast<unsigned char>(format[2])))
                    format = std::string{format[0], ':', format[1], ':', format[2]};
                Fill_Field_By_Name_String(StreamKind::Video, 0, "ChromaSubsampling", format);
            } else if (Xml_Local_Name_Is(c, "CanvasAspectRatio")) {
                const float ratio = Utf8_Text(text).Parse_Float32();
                if (ratio != 0) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "DisplayAspectRatio", ratio, 3, true);
            } else if (Xml_Local_Name_Is(c, "Encoding")) {
                // The comparison is exact and case matters. Any text other than "pq" goes into the
                // field as written, and SignalRange below works the same way with "computer".
                if (std::strcmp(text, "pq") == 0)
                    Fill_Field_By_Name(StreamKind::Video, 0, "transfer_characteristics", u"PQ");
                else
                    Fill_Field_By_Name_Text(StreamKind::Video, 0, "transfer_characteristics", text);
            } else if (Xml_Local_Name_Is(c, "SignalRange")) {
                if (std::strcmp(text, "computer") == 0)
                    Fill_Field_By_Name(StreamKind::Video, 0, "colour_range", u"Full");
                else
                    Fill_Field_By_Name_Text(StreamKind::Video, 0, "colour_range", text);
            } else if (Xml_Local_Name_Is(c, "WhitePoint")) {
                Read_Chromaticity_Pair(text, values.white_x, values.white_y);
            }
        }
        WideString primaries_text, luminance_text;
        // ColorEncoding sets no luminance in this record, so just the primaries text is used and
        // the luminance text is dropped.
        Format_Mastering_Display_Text(primaries_text, luminance_text, values, false);
        if (!primaries_text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "colour_primaries", primaries_text);
    } else if (Xml_Local_Name_Is(child, "EditRate")) {
        const char* text = child->GetText();
        if (!text) return;
        float rate = Utf8_Text(text).Parse_Float32();
        // The text is either a plain rate or a numerator and denominator separated by a space:
        // "24000 1001" gives 24000 / 1001 = 23.976. The test on the divisor keeps the division
        // away from zero.
        if (rate != 0)
            if (const char* space = std::strchr(text, ' ')) {
                const float divisor = Utf8_Text(space + 1).Parse_Float32();
                if (divisor != 0) rate /= divisor;
            }
        if (rate != 0) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", rate, 3);
    } else if (Xml_Local_Name_Is(child, "Level6")) {
        // Zero stands for a missing level. A level of zero fills no field, and if both are zero no
        // entry is added to the summary.
        double max_cll = 0, max_fall = 0;
        for (const tinyxml2::XMLElement* c = child->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const char* text = c->GetText();
            if (!text) continue;
            const bool is_cll = Xml_Local_Name_Is(c, "MaxCLL");
            if (!is_cll && !Xml_Local_Name_Is(c, "MaxFALL")) continue;
            // The number is used for the test and for the summary entry, while the field receives
            // the original text and so keeps its notation.
            const double value = Utf8_Text(text).Parse_Float64();
            (is_cll ? max_cll : max_fall) = value;
            if (value != 0) Fill_Field_By_Name_Text(StreamKind::Video, 0, is_cll ? "MaxCLL" : "MaxFALL", text);
        }
        // One level is enough for an entry, and the other then stays 0. The mastering luminance
        // members of the entry keep their defaults, since they are not read here.
        if (max_cll != 0 || max_fall != 0) {
            DolbyVision_Light_Levels levels;
            levels.max_content_light_level = max_cll;
            levels.max_frame_average_light_level = max_fall;
            Add_Distinct(summary.mastering_light_levels, levels);
        }
    } else if (Xml_Local_Name_Is(child, "PluginNode")) {
        // Displays are accepted in two layouts, inside a Characteristics element or directly below
        // DolbyEDR or DVGlobalData. Both lead to the same two methods, so the summary does not
        // depend on the layout.
        for (const tinyxml2::XMLElement* p = child->FirstChildElement(); p; p = p->NextSiblingElement()) {
            if (Xml_Local_Name_Is(p, "DolbyEDR") || Xml_Local_Name_Is(p, "DVGlobalData")) {
                for (const tinyxml2::XMLElement* n = p->FirstChildElement(); n; n = n->NextSiblingElement()) {
                    if (Xml_Local_Name_Is(n, "Characteristics")) {
                        for (const tinyxml2::XMLElement* c = n->FirstChildElement(); c; c = c->NextSiblingElement()) {
                            if (Xml_Local_Name_Is(c, "MasteringDisplay"))
                                Parse_Mastering_Display(c, run);
                            else if (Xml_Local_Name_Is(c, "TargetDisplay"))
                                Parse_Target_Display(c, run);
                        }
                    } else if (Xml_Local_Name_Is(n, "TargetDisplay")) {
                        Parse_Target_Display(n, run);
                    } else if (Xml_Local_Name_Is(n, "MasteringDisplay")) {
                        Parse_Mastering_Display(n, run);
                    }
                }
            } else if (Xml_Local_Name_Is(p, "Level254")) {
                for (const tinyxml2::XMLElement* c = p->FirstChildElement(); c; c = c->NextSiblingElement()) {
                    const char* text = c->GetText();
                    if (!text) continue;
                    if (Xml_Local_Name_Is(c, "CMVersion")) {
                        std::string cm = text;
                        // The version may be written with a space or a comma between its parts, so
                        // "4 1" and "4,1" both become "4.1".
                        for (char& ch : cm)
                            if (ch == ' ' || ch == ',') ch = '.';
                        summary.cm_version = Utf8_Text(cm.c_str());
                    } else if (Xml_Local_Name_Is(c, "DMVersion")) {
                        // Either DMVersion or DMMode is enough to set the flag. The value whose
                        // element is missing keeps what the summary held before.
                        summary.dm_mode_present = true;
                        summary.dm_version_index = std::uint8_t(Leading_Integer(text));
                    } else if (Xml_Local_Name_Is(c, "DMMode")) {
                        summary.dm_mode_present = true;
                        summary.dm_mode = std::uint8_t(Leading_Integer(text));
                    }
                }
            }
        }
    } else if (Xml_Local_Name_Is(child, "Rate")) {
        std::uint64_t n = 0, d = 0;
        for (const tinyxml2::XMLElement* c = child->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const bool is_n = Xml_Local_Name_Is(c, "n");
            if (!is_n && !Xml_Local_Name_Is(c, "d")) continue;
            // Values that are not above zero become 0 before the conversion to unsigned, since a
            // negative number would turn into a huge one. Missing text ends up as 0 in the same
            // way if the parser reads an empty string as zero.
            const float value = Utf8_Text(c->GetText()).Parse_Float32();
            (is_n ? n : d) = value > 0 ? std::uint64_t(vosk::Round_Float32_To_Int64(value, false)) : 0;
        }
        // Both parts must be nonzero, which also protects the division: 24000 and 1001 give
        // 23.976.
        if (n && d) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", float(n) / float(d), 3);
    } else if (Xml_Local_Name_Is(child, "TrackName")) {
        if (child->GetText())
            Fill_Field_By_Name_Text(StreamKind::Other, 0, "Title", child->GetText(), No_Value, true, true);
    } else if (Xml_Local_Name_Is(child, "UniqueID")) {
        if (child->GetText()) Fill_Field_By_Name_Text(StreamKind::Other, 0, "UniqueID", child->GetText());
    }
}

// The children are walked twice, first for the identity and diagonal and then for the colour
// volume. The summary receives a packed PQ range and a primaries entry, and the video stream
// receives the formatted texts.
void File_DolbyVisionMetadata::Parse_Mastering_Display(const tinyxml2::XMLElement* display, Run_State& run) {
    DolbyVision_Collected_Metadata& summary = run.Summary;
    // Attributes are the starting values, and a Name or ID child with text replaces them. The
    // pointers refer to text owned by the document, which has to stay alive until they are
    // converted.
    const char* name = display->Attribute("name");
    const char* id = display->Attribute("id");
    for (const tinyxml2::XMLElement* c = display->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = c->GetText();
        if (!text) continue;
        if (Xml_Local_Name_Is(c, "Name"))
            name = text;
        else if (Xml_Local_Name_Is(c, "ID"))
            id = text;
        else if (Xml_Local_Name_Is(c, "DiagonalSize"))
            summary.source_diagonal = std::uint16_t(Leading_Integer(text));
    }
    // A display without a name or ID leaves the summary's existing one in place. A later display
    // that has them overwrites it.
    if (name) summary.mastering_display_name = Utf8_Text(name);
    if (id) summary.mastering_display_id = Utf8_Text(id);

    Mastering_Display_Values values;
    for (const tinyxml2::XMLElement* c = display->FirstChildElement(); c; c = c->NextSiblingElement()) {
        // Text is checked per branch here and not once for all, because Primaries has child
        // elements instead of text. WhitePoint can pass null on, as Read_Chromaticity_Pair refuses
        // it.
        const char* text = c->GetText();
        if (Xml_Local_Name_Is(c, "MinimumBrightness") && text)
            values.min_luminance =
                std::uint32_t(vosk::Round_Float64_To_Int64(Utf8_Text(text).Parse_Float64() * 10000, true));
        else if (Xml_Local_Name_Is(c, "PeakBrightness") && text)
            values.max_luminance =
                std::uint32_t(vosk::Round_Float64_To_Int64(Utf8_Text(text).Parse_Float64() * 10000, true));
        else if (Xml_Local_Name_Is(c, "Primaries"))
            Read_Primaries(c, values);
        else if (Xml_Local_Name_Is(c, "WhitePoint"))
            Read_Chromaticity_Pair(text, values.white_x, values.white_y);
    }
    // 0xFFFFFFFF marks a luminance that was not read. A range needs both ends, so a display with
    // just one of them adds none.
    if (values.min_luminance != 0xFFFFFFFFu && values.max_luminance != 0xFFFFFFFFu) {
        // The minimum goes in the upper 16 bits and the maximum in the lower, the same layout that
        // Commit uses for an RPU: codes 7 and 3079 pack to 7 * 65536 + 3079 = 461831. Luminance is
        // held in units of 0.0001, so a peak of 1000 was stored as 10000000 and is divided back
        // here.
        const std::uint32_t code = std::uint32_t(Convert_Luminance_To_Pq12(values.min_luminance / 10000.0)) << 16 |
                                   Convert_Luminance_To_Pq12(values.max_luminance / 10000.0);
        Add_Distinct(summary.source_pq_ranges, code);
    }
    if (All_Chromaticities(values)) Add_Distinct(summary.source_primaries, Make_DolbyVision_Primaries_Entry(values));
    WideString primaries_text, luminance_text;
    Format_Mastering_Display_Text(primaries_text, luminance_text, values, false);
    if (!primaries_text.empty())
        Fill_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_ColorPrimaries", primaries_text);
    if (!luminance_text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MasteringDisplay_Luminance", luminance_text);
}

// The first display with a given id wins. Its id goes into the index list, its name into the name
// list if there is one, and its PQ range into the display list if a peak is known.
void File_DolbyVisionMetadata::Parse_Target_Display(const tinyxml2::XMLElement* target, Run_State& run) {
    DolbyVision_Collected_Metadata& summary = run.Summary;
    const char* name = target->Attribute("name");
    const char* id_text = target->Attribute("id");
    double peak = 0, minimum = 0;
    for (const tinyxml2::XMLElement* c = target->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = c->GetText();
        if (!text) continue;
        if (Xml_Local_Name_Is(c, "Name"))
            name = text;
        else if (Xml_Local_Name_Is(c, "ID"))
            id_text = text;
        else if (Xml_Local_Name_Is(c, "PeakBrightness"))
            peak = Utf8_Text(text).Parse_Float64();
        else if (Xml_Local_Name_Is(c, "MinimumBrightness"))
            minimum = Utf8_Text(text).Parse_Float64();
    }
    // A display without an id takes the next number from a counter that runs downwards, so several
    // such displays in a run get different numbers. The counter moves only in that case.
    const std::uint8_t id = id_text ? std::uint8_t(Leading_Integer(id_text)) : run.Next_Target_Id--;
    for (std::uint8_t listed : summary.target_display_indexes)
        if (listed == id) return;
    // If the id is not added, the name and the display are not stored either, so this method gives
    // those lists no id that the index list lacks.
    if (!Add_Distinct(summary.target_display_indexes, id)) return;
    if (name) Add_Distinct(summary.target_display_names, std::make_pair(id, Utf8_Text(name)));
    // A peak of zero means that no brightness was given, and then no range is stored, though the
    // id and name remain listed. A missing minimum is converted as 0.
    if (peak != 0) {
        DolbyVision_Target_Display display;
        display.target_display_index = id;
        display.target_max_pq = Convert_Luminance_To_Pq12(peak);
        display.target_min_pq = Convert_Luminance_To_Pq12(minimum);
        Add_Distinct(summary.target_displays, display);
    }
}

// Adds the shot's timing and then reads its level blocks. The two are independent: a shot without
// a usable In and Duration is not added to the list, yet its level blocks still count towards the
// summary.
void File_DolbyVisionMetadata::Parse_Shot(const tinyxml2::XMLElement* shot, Run_State& run) {
    const tinyxml2::XMLElement* record = Xml_First_Child_Named(shot, "Record");
    const tinyxml2::XMLElement* in = Xml_First_Child_Named(record, "In");
    const tinyxml2::XMLElement* duration = Xml_First_Child_Named(record, "Duration");
    if (in && duration && in->GetText() && duration->GetText())
        run.Shots.Add_Shot(Utf8_Text(in->GetText()).Parse_Int64u(10, WideString::Option_Rounded),
                           Utf8_Text(duration->GetText()).Parse_Int64u(10, WideString::Option_Rounded));
    // Cleared before the blocks of this shot are read, because Parse_Level_Block sets it and the
    // value of the preceding shot would otherwise carry over.
    run.Shot_Has_Level5 = false;
    // Level blocks may sit directly in the plugin node or one step deeper in DVDynamicData, and
    // both forms end in Parse_Level_Block.
    const auto read_plugin = [&](const tinyxml2::XMLElement* plugin) {
        for (const tinyxml2::XMLElement* c = plugin->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (Xml_Local_Name_Is(c, "DVDynamicData")) {
                for (const tinyxml2::XMLElement* b = c->FirstChildElement(); b; b = b->NextSiblingElement())
                    Parse_Level_Block(b, run);
            } else {
                Parse_Level_Block(c, run);
            }
        }
    };
    for (const tinyxml2::XMLElement* c = shot->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (Xml_Local_Name_Is(c, "PluginNode")) {
            read_plugin(c);
        } else if (Xml_Local_Name_Is(c, "Frame")) {
            // A Frame element inside the shot contributes the blocks of its first PluginNode. They
            // belong to the shot as well, so a level 5 block in a frame satisfies the check below.
            if (const tinyxml2::XMLElement* plugin = Xml_First_Child_Named(c, "PluginNode")) read_plugin(plugin);
        }
    }
    // One shot without level 5 is enough to set this for the whole run, and it is not cleared here
    // by later shots.
    if (!run.Shot_Has_Level5) run.Some_Shot_Without_Level5 = true;
}

// The level attribute decides which child names are looked at. Levels 1 and 5 update the summary
// during the loop, while levels 9 and 11 gather several children first and add one entry at the
// end.
void File_DolbyVisionMetadata::Parse_Level_Block(const tinyxml2::XMLElement* block, Run_State& run) {
    int level = -1;
    // Keeps the level at -1 when the attribute is missing or not an integer, so that the next line
    // leaves the method.
    if (block->QueryIntAttribute("level", &level) != tinyxml2::XML_SUCCESS) level = -1;
    if (level < 0 || !block->FirstChildElement()) return;
    DolbyVision_Collected_Metadata& summary = run.Summary;
    std::uint8_t content_type = 0, white_point = 0, color_model = 0;
    bool content_seen = false, model_seen = false, primaries_seen = false;
    std::array<std::int16_t, 8> primaries = {};
    for (const tinyxml2::XMLElement* c = block->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const char* text = c->GetText();
        if (!text) continue;
        if (level == 1 && Xml_Local_Name_Is(c, "ImageCharacter")) {
            const std::vector<double> n = Parse_Number_List(text);
            // The three numbers are minimum, average and maximum as fractions of the PQ range. The
            // last two must lie in 0 to 1, so that the products stay within 12 bits, and 0.4 gives
            // 0.4 * 4095 = 1638. The first is required but not used.
            if (n.size() == 3 && n[1] >= 0 && n[1] <= 1 && n[2] >= 0 && n[2] <= 1) {
                const auto fall = std::uint16_t(vosk::Round_Float64_To_Int64(n[1] * 4095, true));
                const auto cll = std::uint16_t(vosk::Round_Float64_To_Int64(n[2] * 4095, true));
                if (fall > summary.max_l1_avg_pq) summary.max_l1_avg_pq = fall;
                if (cll > summary.max_l1_max_pq) summary.max_l1_max_pq = cll;
            }
        } else if (level == 5 && Xml_Local_Name_Is(c, "AspectRatios")) {
            // Set as soon as an AspectRatios element has text, before its numbers are examined.
            run.Shot_Has_Level5 = true;
            const std::vector<double> n = Parse_Number_List(text);
            // The second of the two ratios is the one collected, and it must be above zero.
            if (n.size() == 2 && n[1] > 0) Add_Distinct(summary.aspect_ratios, n[1]);
        } else if (level == 9 && Xml_Local_Name_Is(c, "SourceColorModel")) {
            color_model = std::uint8_t(Leading_Integer(text));
            model_seen = true;
        } else if (level == 9 && Xml_Local_Name_Is(c, "SourceColorPrimary")) {
            const std::vector<double> n = Parse_Number_List(text);
            if (n.size() == 8) {
                // Same 1/32767 scale as Make_DolbyVision_Primaries_Entry, so 0.3127 becomes 10246
                // on either path.
                for (std::size_t i = 0; i < 8; ++i)
                    primaries[i] = std::int16_t(vosk::Round_Float64_To_Int64(n[i] * 32767, true));
                primaries_seen = true;
            }
        } else if (level == 11 && Xml_Local_Name_Is(c, "ContentType")) {
            content_type = std::uint8_t(Leading_Integer(text));
            content_seen = true;
        } else if (level == 11 && Xml_Local_Name_Is(c, "IntendedWhitePoint")) {
            white_point = std::uint8_t(Leading_Integer(text));
        }
    }
    // The children may come in any order, so the decision waits until the loop is done. A source
    // model is required, and model 255 counts only together with explicit primaries. Model 2
    // without primaries is stored with eight zeros and the flag off.
    if (model_seen && (primaries_seen || color_model != 255)) {
        DolbyVision_Source_Primaries entry;
        entry.source_primary_index = color_model;
        entry.has_explicit_primaries = primaries_seen;
        entry.values = primaries;
        Add_Distinct(summary.source_primaries, entry);
    }
    // A content type is required, while a missing white point is stored as 0. The 255 stands where
    // an RPU entry holds its one-bit reference mode flag, so it cannot be confused with a flag
    // value of 0 or 1.
    if (content_seen)
        Add_Distinct(summary.content_descriptions, DolbyVision_Content_Description{content_type, white_point, 255});
}

} // namespace orbicle
