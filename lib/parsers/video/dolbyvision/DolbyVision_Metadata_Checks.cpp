// Checks of a Dolby Vision metadata document that its fields do not show: shot coverage, level 6 against the
// mastering display, trims against targets (version 6), and the version, namespace and structure rules of the
// layouts of versions 2 to 5.
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include "WideString.h"

#include <tinyxml2.h>

#include <cstring>

namespace orbicle {

namespace {

// The address of the format's published schemas; what follows is the version with "_" for ".".
constexpr const char* Namespace_Prefixes[] = {"http://www.dolby.com/schemas/dvmd/",
                                              "https://www.dolby.com/schemas/dvmd/"};

// The rest of the namespace after a known prefix, or null.
const char* After_Namespace_Prefix(const char* xmlns) {
    // A root without an xmlns attribute is handled like one with a foreign namespace: both give
    // null, and the namespace tests in Check_Version_And_Structure are then skipped.
    if (!xmlns) return nullptr;
    // The result points into the attribute's own text, just behind the prefix, so it lives as long
    // as the XML document. A namespace that ends in "dvmd/4_0_2" gives "4_0_2".
    for (const char* prefix : Namespace_Prefixes)
        if (std::strncmp(xmlns, prefix, std::strlen(prefix)) == 0) return xmlns + std::strlen(prefix);
    return nullptr;
}

// Null text is never handed to Decode_Utf8; it is parsed as an empty string instead.
double Read_Float(const char* text) {
    vosk::WideString value;
    if (text) value.Decode_Utf8(text);
    return value.Parse_Float64();
}

// Gathers the texts of TID elements at any depth below the element. The set drops repeats, so a
// TID used in a hundred shots is looked up and reported once.
void Collect_Tid_Values(const tinyxml2::XMLElement* element, std::set<std::string>& set) {
    // Depth is bounded by the XML reader's element depth limit.
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        // A TID is a leaf here and is not searched further. Its text goes in untrimmed, as the ids
        // do in Collect_Target_Ids, so the two must agree character for character.
        if (!Xml_Local_Name_Is(c, "TID"))
            Collect_Tid_Values(c, set);
        else if (c->GetText())
            set.insert(c->GetText());
    }
}

} // namespace

// Takes (start, duration) pairs in frames, in document order, and measures each shot against the
// end of the one listed before it. Shots (0,10), (12,5), (15,5): 12 is past the end 10, a gap of 2
// frames first at 10; 15 is before the end 17, an overlap of 2 frames first at 15.
void File_DolbyVisionMetadata::Check_Shot_Coverage(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& shots) {
    std::uint64_t zero_count = 0, zero_first = 0, gap_count = 0, gap_frames = 0, gap_first = 0;
    std::uint64_t overlap_count = 0, overlap_frames = 0, overlap_first = 0;
    // The first shot has nothing to be compared with, so a list that starts later than frame 0 is
    // not reported as a gap.
    bool has_previous = false;
    std::uint64_t previous_end = 0;
    for (const auto& [start, duration] : shots) {
        // The increment runs just for zero durations because && stops before it otherwise; the old
        // count is 0 for the first of them, which fixes the frame shown in the message.
        if (duration == 0 && zero_count++ == 0) zero_first = start;
        // The values are unsigned, so the order of start and previous_end has to be known before
        // either subtraction, or the difference would wrap to a huge count.
        if (has_previous && start > previous_end) {
            if (gap_count++ == 0) gap_first = previous_end;
            gap_frames += start - previous_end;
        } else if (has_previous && start < previous_end) {
            if (overlap_count++ == 0) overlap_first = start;
            overlap_frames += previous_end - start;
        }
        previous_end = start + duration;
        has_previous = true;
    }
    // Totals are reported after the loop, one message per kind, so a long shot list yields at most
    // three messages.
    if (gap_count)
        Add_Message("DolbyVision Shot",
                    std::to_string(gap_count) + " gap(s) between shots, " + std::to_string(gap_frames) +
                        " frame(s) not covered, first gap at frame " + std::to_string(gap_first),
                    0);
    if (overlap_count)
        Add_Message("DolbyVision Shot",
                    std::to_string(overlap_count) + " overlap(s) between shots, " + std::to_string(overlap_frames) +
                        " frame(s) covered more than once, first overlap at frame " + std::to_string(overlap_first),
                    0);
    if (zero_count)
        Add_Message("DolbyVision Shot",
                    std::to_string(zero_count) + " shot(s) with a duration of 0, first at frame " +
                        std::to_string(zero_first),
                    0);
}

// Check for the version 6 layout. All tracks are read first and compared afterwards, because the
// mastering display or the targets may stand in a later track or channel than the light levels and
// trims that refer to them.
void File_DolbyVisionMetadata::Check_Track_Consistency(const tinyxml2::XMLElement* root) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shots;
    std::set<std::string> target_ids, trims;
    std::vector<std::string> max_cll_texts;
    double peak = 0;
    std::string peak_text;
    const auto to_u64 = [](double value) -> std::uint64_t {
        // Written as a negated comparison so that NaN also ends up as 0, along with negative
        // values. The next test caps large values, since converting a double beyond the 64-bit
        // range is undefined; fractions are cut off, 12.9 becomes 12.
        if (!(value > 0)) return 0;
        if (value >= 18446744073709551615.0) return ~std::uint64_t(0);
        return std::uint64_t(value);
    };
    for (const tinyxml2::XMLElement* track = Xml_First_Child_Named(root, "Track"); track;
         track = Xml_Next_Sibling_Named(track, "Track")) {
        const char* type = track->Attribute("type");
        if (type && std::strcmp(type, "DynamicDolbyVision") == 0) {
            const tinyxml2::XMLElement* list =
                Xml_First_Child_Named(Xml_First_Child_Named(track, "UniversalData"), "ShotList");
            for (const tinyxml2::XMLElement* shot = Xml_First_Child_Named(list, "Shot"); shot;
                 shot = Xml_Next_Sibling_Named(shot, "Shot")) {
                // The text holds start and duration, so "48 24" is a shot of 24 frames from frame
                // 48. A text with any other count of numbers is left out of the coverage check
                // without a message.
                const std::vector<double> n = Parse_Number_List(shot->GetText());
                if (n.size() == 2) shots.emplace_back(to_u64(n[0]), to_u64(n[1]));
            }
        }
        // Channels are read in every track, whatever its type; the type matters for the shot list
        // alone.
        for (const tinyxml2::XMLElement* channel = Xml_First_Child_Named(track, "Channel"); channel;
             channel = Xml_Next_Sibling_Named(channel, "Channel")) {
            for (const tinyxml2::XMLElement* m = channel->FirstChildElement(); m; m = m->NextSiblingElement()) {
                if (Xml_Local_Name_Is(m, "MasteringDisplay")) {
                    const tinyxml2::XMLElement* luminance = Xml_First_Child_Named(m, "Luminance");
                    if (!luminance) continue;
                    const std::vector<double> n = Parse_Number_List(luminance->GetText());
                    // The same text is split twice: as numbers for the comparison and as strings
                    // so that the message can quote the value as written.
                    const std::vector<std::string> pieces = Split_On_Whitespace(Trim_Xml_Text(luminance->GetText()));
                    // The second number is the peak, and the highest over all mastering displays
                    // is kept: "0.0001 1000" followed by "0.005 600" leaves 1000.
                    if (n.size() == 2 && pieces.size() == 2 && n[1] > peak) {
                        peak = n[1];
                        peak_text = pieces[1];
                    }
                } else if (Xml_Local_Name_Is(m, "L6")) {
                    const std::vector<std::string> pieces = Split_On_Whitespace(Trim_Xml_Text(m->GetText()));
                    if (pieces.size() == 2) max_cll_texts.push_back(pieces[1]);
                } else if (Xml_Local_Name_Is(m, "L10")) {
                    for (const tinyxml2::XMLElement* target = Xml_First_Child_Named(m, "Target"); target;
                         target = Xml_Next_Sibling_Named(target, "Target")) {
                        const tinyxml2::XMLElement* id = Xml_First_Child_Named(target, "ID");
                        // Ids from L10 targets, SDRDefinition and AnchorTarget share one set,
                        // since a trim may refer to any of them.
                        if (id && id->GetText()) target_ids.insert(Trim_Xml_Text(id->GetText()));
                    }
                } else if (Xml_Local_Name_Is(m, "SDRDefinition") || Xml_Local_Name_Is(m, "AnchorTarget")) {
                    const tinyxml2::XMLElement* id = Xml_First_Child_Named(m, "ID");
                    if (id && id->GetText()) target_ids.insert(Trim_Xml_Text(id->GetText()));
                } else if (Xml_Local_Name_Is(m, "L2") || Xml_Local_Name_Is(m, "L8")) {
                    for (const tinyxml2::XMLElement* trim = Xml_First_Child_Named(m, "Trim"); trim;
                         trim = Xml_Next_Sibling_Named(trim, "Trim"))
                        if (const char* t = trim->Attribute("t")) trims.insert(t);
                }
            }
        }
    }
    // A peak of 0 means that no usable mastering display was found, so there is nothing to compare
    // with. A MaxCLL equal to the peak passes.
    if (peak != 0)
        for (const std::string& text : max_cll_texts)
            if (Read_Float(text.c_str()) > peak)
                Add_Message("DolbyVision Level6",
                            "MaxCLL is more than mastering display peak brightness (actual " + text +
                                ", expected <= " + peak_text + ")",
                            1);
    Check_Shot_Coverage(shots);
    // Without any collected target id every trim would be reported, so the comparison is left out.
    if (!target_ids.empty())
        for (const std::string& trim : trims)
            if (!target_ids.count(trim))
                Add_Message("DolbyVision TID", "Trim t " + trim + " does not match any Target ID", 0);
}

// Reports an element whose values are separated in the manner of the other layouts. A missing or
// empty element passes.
void File_DolbyVisionMetadata::Check_List_Separator::operator()(const tinyxml2::XMLElement* element) const {
    if (!element || !element->GetText() || Skip) return;
    const char* text = element->GetText();
    const bool has_comma = std::strchr(text, ',') != nullptr;
    // Where commas are expected, a comma anywhere is enough: "0.3127, 0.3290" passes, "0.3127
    // 0.3290" fails, and a single value without a space passes. Where spaces are expected, one
    // comma fails.
    const bool fails = Comma_Expected ? (!has_comma && std::strchr(text, ' ')) : has_comma;
    if (!fails) return;
    const char* found = Comma_Expected ? "space" : "comma";
    const char* expected = Comma_Expected ? "comma" : "space";
    const char* name = element->Name();
    // Cuts a namespace prefix from the name for the message, "a:Red" becomes "Red".
    const char* colon = std::strrchr(name, ':');
    Parser.Add_Message("DolbyVision Structure",
                       std::string(colon ? colon + 1 : name) + " values are separated by " + found + ", " + expected +
                           " is expected in version " + Version,
                       0);
}

// Looks at direct children and does not descend, so the caller runs it on the global element and
// again on its Characteristics. Results go to the caller's variables through the members, which is
// why the operator can be const.
void File_DolbyVisionMetadata::Collect_Target_Ids::operator()(const tinyxml2::XMLElement* element) const {
    for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (Xml_Local_Name_Is(c, "TargetDisplay")) {
            const char* id = c->Attribute("id");
            const tinyxml2::XMLElement* id_element = Xml_First_Child_Named(c, "ID");
            // A non-empty ID child takes precedence over the id attribute.
            if (id_element && id_element->GetText()) id = id_element->GetText();
            if (id) Ids.insert(id);
        } else if (Xml_Local_Name_Is(c, "MasteringDisplay")) {
            // The last display with a PeakBrightness wins; an empty PeakBrightness leaves null,
            // which turns the caller's MaxCLL comparison off.
            if (const tinyxml2::XMLElement* peak = Xml_First_Child_Named(c, "PeakBrightness"))
                Peak_Text = peak->GetText();
        }
    }
}

// Checks for versions 2 to 5. The version is settled first, because every later rule depends on
// it. With schema_ran set, the structure messages are held back, while comparisons between values,
// such as namespace, CMVersion, MaxCLL, shots and TIDs, still run.
void File_DolbyVisionMetadata::Check_Version_And_Structure(const tinyxml2::XMLElement* root,
                                                           const tinyxml2::XMLElement* track,
                                                           const std::string& version, bool schema_ran) {
    const char* xmlns = root->Attribute("xmlns");
    if (version.empty()) {
        Add_Message("DolbyVision Version", "Version is missing", 0);
        if (const char* rest = After_Namespace_Prefix(xmlns))
            if (!Is_Known_Major_Version(rest))
                Add_Message("DolbyVision Namespace", std::string("Namespace ") + xmlns + " is not supported", 1);
        return;
    }
    if (!Is_Known_Major_Version(version)) {
        Add_Message("DolbyVision Version", "Version " + version + " is not supported", 1);
        return;
    }
    // Selects between the two layouts from here on: "2.0.5" gives 2 and is old, "4.0.2" gives 4
    // and is not. It decides the separator, the element names and whether Level254 belongs in the
    // file.
    const bool old = Leading_Integer(version.c_str()) < 4;
    const char* attr = root->Attribute("version");
    const tinyxml2::XMLElement* version_element = Xml_First_Child_Named(root, "Version");
    const char* elem = version_element ? version_element->GetText() : nullptr;
    if (!schema_ran) {
        if (attr && elem && std::strcmp(attr, elem) != 0)
            Add_Message("DolbyVision Version",
                        std::string("version attribute (") + attr + ") and Version element (" + elem + ") differ", 0);
        if (old && elem)
            Add_Message("DolbyVision Version",
                        "Version element is not expected in version 2.x, version attribute is expected", 1);
        else if (!old && attr)
            Add_Message("DolbyVision Version",
                        "version attribute is not expected in version 4.x or more, Version element is expected", 1);
    }
    if (const char* rest = After_Namespace_Prefix(xmlns)) {
        // The namespace spells the version with underscores, so "4.0.2" must meet exactly "4_0_2".
        // A foreign namespace never gets here and raises no message.
        std::string expected = version;
        for (char& c : expected)
            if (c == '.') c = '_';
        if (expected != rest)
            Add_Message("DolbyVision Namespace",
                        std::string("Namespace ") + xmlns + " does not match version " + version, 0);
    }
    // The tests above need just the root; everything below reads the track.
    if (!track) return;

    // The members are set by position and two of them are flags, so a changed declaration order
    // would swap them without a type error.
    const Check_List_Separator separator{schema_ran, old, *this, version};
    if (const tinyxml2::XMLElement* encoding = Xml_First_Child_Named(track, "ColorEncoding")) {
        separator(Xml_First_Child_Named(encoding, "WhitePoint"));
        if (const tinyxml2::XMLElement* primaries = Xml_First_Child_Named(encoding, "Primaries"))
            separator(Xml_First_Child_Named(primaries, "Red"));
    }

    std::set<std::string> target_ids;
    // Points into the XML document's text and is not a copy; collect sets it through a reference.
    const char* peak_text = nullptr;
    const Collect_Target_Ids collect{target_ids, peak_text};
    const tinyxml2::XMLElement* level254 = nullptr;
    const char* foreign_global = old ? "DVGlobalData" : "DolbyEDR";
    if (const tinyxml2::XMLElement* plugin = Xml_First_Child_Named(track, "PluginNode")) {
        for (const tinyxml2::XMLElement* c = plugin->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (!schema_ran && Xml_Local_Name_Is(c, foreign_global))
                Add_Message("DolbyVision Structure",
                            std::string(foreign_global) + " element is not expected in version " + version, 0);
            // Both global elements are read in either layout. Skipping a misplaced one would lose
            // its target ids, and every TID in the shots would then be reported as well.
            if (Xml_Local_Name_Is(c, "DVGlobalData") || Xml_Local_Name_Is(c, "DolbyEDR")) {
                collect(c);
                if (const tinyxml2::XMLElement* characteristics = Xml_First_Child_Named(c, "Characteristics"))
                    collect(characteristics);
            }
            if (Xml_Local_Name_Is(c, "Level254")) level254 = c;
        }
    }
    if (old) {
        if (level254) Add_Message("DolbyVision Level254", "Level254 is not expected in version " + version, 1);
    } else if (!level254) {
        if (!schema_ran) Add_Message("DolbyVision Level254", "Level254 is missing", 1);
    } else if (const tinyxml2::XMLElement* cm = Xml_First_Child_Named(level254, "CMVersion")) {
        if (const char* text = cm->GetText()) {
            const long long major = Leading_Integer(text);
            // The expected 4 holds for every layout that is not old, so a version 5 document also
            // needs a CMVersion that starts with 4.
            if (major != 4)
                Add_Message("DolbyVision Level254",
                            std::string("CMVersion ") + text + " does not match version " + version + " (actual " +
                                std::to_string(major) + ", expected 4)",
                            1);
        }
    } else if (!schema_ran) {
        Add_Message("DolbyVision Level254", "CMVersion is missing", 1);
    }

    if (peak_text) {
        const tinyxml2::XMLElement* max_cll = Xml_First_Child_Named(Xml_First_Child_Named(track, "Level6"), "MaxCLL");
        if (max_cll && max_cll->GetText() && Read_Float(max_cll->GetText()) > Read_Float(peak_text))
            Add_Message("DolbyVision Level6",
                        std::string("MaxCLL is more than mastering display peak brightness (actual ") +
                            max_cll->GetText() + ", expected <= " + peak_text + ")",
                        1);
    }

    std::set<std::string> tids;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shots;
    // Starting as true silences the message after a schema run; otherwise it is set at the first
    // hit, so one misplaced element kind gives one message and not one per shot.
    bool reported = schema_ran;
    const char* foreign_dynamic = old ? "DVDynamicData" : "DolbyEDR";
    for (const tinyxml2::XMLElement* shot = Xml_First_Child_Named(track, "Shot"); shot;
         shot = Xml_Next_Sibling_Named(shot, "Shot")) {
        Collect_Tid_Values(shot, tids);
        if (!reported && Xml_First_Child_Named(Xml_First_Child_Named(shot, "PluginNode"), foreign_dynamic)) {
            Add_Message("DolbyVision Structure",
                        std::string(foreign_dynamic) + " element in Shot is not expected in version " + version, 0);
            reported = true;
        }
        const tinyxml2::XMLElement* record = Xml_First_Child_Named(shot, "Record");
        const tinyxml2::XMLElement* in = Xml_First_Child_Named(record, "In");
        const tinyxml2::XMLElement* duration = Xml_First_Child_Named(record, "Duration");
        // A shot without both texts is reported and left out of the list, so its neighbours are
        // compared directly: with shots at 0 to 10 and 20 to 30 around it, a gap of 10 frames is
        // reported too.
        if (in && duration && in->GetText() && duration->GetText()) {
            vosk::WideString in_text, duration_text;
            in_text.Decode_Utf8(in->GetText());
            duration_text.Decode_Utf8(duration->GetText());
            shots.emplace_back(in_text.Parse_Int64u(10, vosk::WideString::Option_Rounded),
                               duration_text.Parse_Int64u(10, vosk::WideString::Option_Rounded));
        } else {
            Add_Message("DolbyVision Shot", "Record In or Duration is missing", 0);
        }
    }
    Check_Shot_Coverage(shots);
    // Runs after all shots are read, on distinct TIDs. Unlike the trim check of version 6 it has
    // no condition on the ids, so with no TargetDisplay id collected each TID counts as unmatched.
    for (const std::string& tid : tids)
        if (!target_ids.count(tid))
            Add_Message("DolbyVision TID", "TID " + tid + " does not match any TargetDisplay ID", 0);
}

} // namespace orbicle
