#include "parsers/package/dash/File_DashMpd.h"

#include "config/Analysis_Config.h"
#include "parsers/package/Package_Companion.h"
#include "parsers/package/dash/DashMpd_Template.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

bool Dash_Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

WideString Dash_Text(const char* text) {
    WideString value;
    if (text) value.Decode_Utf8(text);
    return value;
}

// A BaseURL below the MPD's is relative to the one above it, unless it names a place of its own (ISO/IEC 23009-1,
// 5.6: RFC 3986 resolution, of which a URL or a path from the root replaces the base).
WideString Dash_Join_Base(const WideString& base, const WideString& relative) {
    if (relative.find(u"://") != WideString::npos || (!relative.empty() && relative[0] == u'/')) return relative;
    return base + relative;
}

// The keys that name an AdaptationSet or a Representation in every Period (ISO/IEC 23009-1, 5.3.3.1: a set of the
// same "id" continues in the next Period): by its "id" when it has one, else by its place; the first one is looked
// up, and all are kept for the later Periods.
std::vector<std::string> Dash_Keys(const char* id, std::uint64_t position) {
    std::vector<std::string> keys;
    if (id) keys.push_back("i" + std::string(id));
    keys.push_back("p" + std::to_string(position));
    return keys;
}

} // namespace

File_DashMpd::File_DashMpd() {
    Parser_Label = "DashMpd";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 99;
    Pause_After_References = true;
}

bool File_DashMpd::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    const std::string_view ns = look.Default_Namespace;
    if (look.Name != "MPD" || !look.Has_Default_Namespace ||
        (ns != "urn:mpeg:DASH:schema:MPD:2011" && ns != "urn:mpeg:dash:schema:mpd:2011" &&
         ns != "urn:3GPP:ns:PSS:AdaptiveHTTPStreamingMPD:2009")) {
        Reject_Parser("DashMpd");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DashMpd");
        return false;
    }
    Accept_Parser("DashMpd");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DASH MPD");
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);
    Create_Resolver(this, Per_File_Config);
    Directory = vosk::Get_Path_Directory(Source_Name);
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);

    // Each Period's start and length (ISO/IEC 23009-1, 5.3.2.1): its "start", else the end of the one before; its
    // "duration", else up to the next one's start, or for the last up to the end of the presentation.
    const double presentation = DashMpd_Duration_Seconds(root->Attribute("mediaPresentationDuration"));
    std::vector<std::pair<double, double>> periods; // start, length (0: not known)
    for (const tinyxml2::XMLElement* period = root->FirstChildElement("Period"); period;
         period = period->NextSiblingElement("Period")) {
        const char* start_text = period->Attribute("start");
        double start = start_text ? DashMpd_Duration_Seconds(start_text) : 0;
        if (!start_text && !periods.empty()) start = periods.back().first + periods.back().second;
        if (!periods.empty() && periods.back().second <= 0 && start > periods.back().first)
            periods.back().second = start - periods.back().first;
        periods.emplace_back(start, DashMpd_Duration_Seconds(period->Attribute("duration")));
    }
    if (!periods.empty() && periods.back().second <= 0 && presentation > periods.back().first)
        periods.back().second = presentation - periods.back().first;
    Presentation_End_Seconds = presentation;
    if (!periods.empty() && periods.back().second > 0)
        Presentation_End_Seconds = std::max(Presentation_End_Seconds, periods.back().first + periods.back().second);

    std::size_t period_index = 0;
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Dash_Named(child, "BaseURL")) {
            if (Base_Url.empty()) Base_Url = Dash_Text(child->GetText());
        } else if (Dash_Named(child, "Period")) {
            Period_Seconds = period_index < periods.size() ? periods[period_index].second : 0;
            Period_Index = period_index++;
            Read_Period(child);
        }
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DashMpd::Read_Period(const tinyxml2::XMLElement* period) {
    std::uint64_t set_position = 0;
    for (const tinyxml2::XMLElement* child = period->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Dash_Named(child, "AdaptationSet")) {
            // The set's number: that of the set of the same keys in an earlier Period, else a new one. Its keys
            // are kept once per set, and each Representation's keys begin with the number alone, so that what
            // is kept grows with the manifest, whatever the lengths of its "id" texts.
            const std::vector<std::string> set_keys = Dash_Keys(child->Attribute("id"), set_position);
            const auto known = Set_Numbers.find(set_keys[0]);
            const std::size_t number = known != Set_Numbers.end() ? known->second : Set_Numbers.size();
            for (const std::string& key : set_keys)
                Set_Numbers.emplace(key, number);
            Read_AdaptationSet(child, std::to_string(number));
            ++set_position;
        } else if (Dash_Named(child, "Representation")) {
            Read_3gpp_Representation(child);
        }
    }
}

void File_DashMpd::Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set, const std::string& set_number) {
    // Its BaseURL, wherever it stands among its children, names the folder of all its segments.
    WideString base_url = Base_Url;
    if (const tinyxml2::XMLElement* base = adaptation_set->FirstChildElement("BaseURL"))
        base_url = Dash_Join_Base(Base_Url, Dash_Text(base->GetText()));
    DashMpd_Template record(base_url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Probe_Allowed = Source_Name.find(u"://") == WideString::npos;
    record.Presentation_Seconds = Period_Seconds;
    record.Read_AdaptationSet_Attributes(adaptation_set);
    std::uint64_t representation_position = 0;
    for (const tinyxml2::XMLElement* child = adaptation_set->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "SegmentTemplate")) {
            record.Read_SegmentTemplate_Attributes(child);
            record.Read_SegmentTimeline(child);
        } else if (Dash_Named(child, "Representation")) {
            std::vector<std::string> keys = Dash_Keys(child->Attribute("id"), representation_position);
            for (std::string& key : keys)
                key.insert(0, set_number + "/");
            Read_Representation(child, record, keys);
            ++representation_position;
        }
    }
}

void File_DashMpd::Read_Representation(const tinyxml2::XMLElement* representation,
                                       const DashMpd_Template& adaptation_set, const std::vector<std::string>& keys) {
    // Past the resolver's bound a reference is only counted (the resolver reports it once); its names are not made.
    if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
        Resolver->Add_Source(std::make_unique<Referenced_Source>());
        return;
    }
    const std::unique_ptr<DashMpd_Template> record = DashMpd_Template::Clone_For_Representation(adaptation_set);
    record->Read_Representation_Attributes(representation);
    for (const tinyxml2::XMLElement* child = representation->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "BaseURL")) {
            record->Append_Name(adaptation_set.BaseURL + Dash_Text(child->GetText()));
        } else if (Dash_Named(child, "SegmentTemplate")) {
            record->Read_SegmentTemplate_Attributes(child);
            // A timeline of the Representation's own replaces the one it inherits.
            if (child->FirstChildElement("SegmentTimeline")) {
                record->Clear_Timeline();
                record->Read_SegmentTimeline(child);
            }
        } else if (Dash_Named(child, "SegmentBase")) {
            for (const tinyxml2::XMLElement* init = child->FirstChildElement("Initialization"); init;
                 init = init->NextSiblingElement("Initialization"))
                if (const char* url = init->Attribute("sourceURL"))
                    record->Append_Name(adaptation_set.BaseURL + Dash_Text(url));
        } else if (Dash_Named(child, "SegmentList")) {
            for (const tinyxml2::XMLElement* item = child->FirstChildElement(); item;
                 item = item->NextSiblingElement()) {
                if (Dash_Named(item, "Initialization")) {
                    if (const char* url = item->Attribute("sourceURL"))
                        record->Append_Name(adaptation_set.BaseURL + Dash_Text(url));
                } else if (Dash_Named(item, "SegmentURL")) {
                    const char* media = item->Attribute("media");
                    const char* range = item->Attribute("mediaRange");
                    // A file cut into byte ranges is listed once, at its first range.
                    if (media && (!range || std::strncmp(range, "0-", 2) == 0))
                        record->Append_Name(adaptation_set.BaseURL + Dash_Text(media));
                }
            }
        }
    }
    record->Expand_Segment_Names();
    Hand_Over(*record, keys);
}

void File_DashMpd::Read_3gpp_Representation(const tinyxml2::XMLElement* representation) {
    DashMpd_Template record(Base_Url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Read_AdaptationSet_Attributes(representation);
    bool seen = false;
    for (const tinyxml2::XMLElement* info = representation->FirstChildElement("SegmentInfo"); info;
         info = info->NextSiblingElement("SegmentInfo")) {
        seen = true;
        for (const tinyxml2::XMLElement* item = info->FirstChildElement(); item; item = item->NextSiblingElement())
            if (Dash_Named(item, "InitialisationSegmentURL") || Dash_Named(item, "Url"))
                if (const char* url = item->Attribute("sourceURL")) record.Append_Name(Base_Url + Dash_Text(url));
    }
    if (seen) Hand_Over(record, {});
}

void File_DashMpd::Hand_Over(DashMpd_Template& record, const std::vector<std::string>& keys) {
    if (record.Names_Dropped && !Names_Dropped_Reported) {
        Names_Dropped_Reported = true;
        Add_Conformance_Message("References", "More than 1048576 file names in a reference, the rest is ignored", 1,
                                StreamKind::General, 0);
    }
    // A Representation of a later Period goes on the stream of the same one in an earlier Period: its segments are
    // a piece of that sequence (a time line of their own), whose duration adds to the stream's.
    const auto joined = keys.empty() ? Joined_Representations.end() : Joined_Representations.find(keys[0]);
    if (joined != Joined_Representations.end() && joined->second.second < Period_Index &&
        joined->second.first < Resolver->Sources.size()) {
        Referenced_Source& target = *Resolver->Sources[joined->second.first];
        if (record.Source->FileNames.empty() || target.Pieces.size() >= Max_Periods_Joined) return;
        if (target.Pieces.empty()) {
            auto first = std::make_unique<Referenced_Source_Piece>();
            first->FileNames.Assign_Items(target.FileNames);
            target.FileNames.clear();
            target.Insert_Piece(std::move(first));
        }
        auto piece = std::make_unique<Referenced_Source_Piece>();
        piece->FileNames.Assign_Items(record.Source->FileNames);
        target.Insert_Piece(std::move(piece));
        return;
    }
    const std::size_t index = Resolver->Sources.size();
    if (!Resolver->Add_Source(std::move(record.Source)) || index >= Resolver->Sources.size()) return;
    for (const std::string& key : keys)
        Joined_Representations.emplace(key, std::make_pair(index, Period_Index));
}

void File_DashMpd::Conclude_Streams() {
    Open_Referenced_Sources();
    // The presentation lasts at least as long as the MPD says, or as its last Period reaches.
    const std::int64_t presentation = static_cast<std::int64_t>(Presentation_End_Seconds * 1000 + 0.5);
    if (presentation > 0 &&
        Query_Field_By_Name(StreamKind::General, 0, "Duration").Parse_Int64s(10, WideString::Option_Rounded) <
            presentation)
        Fill_Field_By_Name(StreamKind::General, 0, "Duration",
                           vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(presentation)), true);
}

std::int64_t File_DashMpd::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
