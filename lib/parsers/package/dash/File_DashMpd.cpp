#include "parsers/package/dash/File_DashMpd.h"

#include "config/Analysis_Config.h"
#include "framework/Url_Display_Form.h"
#include "parsers/package/Package_Companion.h"
#include "parsers/package/dash/DashMpd_Ranges.h"
#include "parsers/package/dash/DashMpd_Template.h"

#include "Os_File.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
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

// The folder of a Representation's BaseURL, the base of its segments (RFC 3986 5.2.3): the name up to its last
// separator, a URL that names a host alone the root of that host.
WideString Dash_Base_Folder(const WideString& base) {
    if (Is_Url_Name(base)) {
        const WideString url = Url_With_Slashes(base);
        const std::size_t authority = url.starts_with(u"//") ? 2 : url.find(u"://") + 3;
        if (url.find(u'/', authority) == WideString::npos) return url + u"/";
        return WideString(url.substr(0, url.rfind(u'/') + 1));
    }
    const std::size_t end = base.find_last_of(u"/\\");
    return end == WideString::npos ? WideString() : WideString(base.substr(0, end + 1));
}

// A decimal attribute; absent: the default.
std::uint64_t Utf8_Number(const char* text, std::uint64_t absent) {
    return text ? Dash_Text(text).Parse_Int64u() : absent;
}

// The content type of a set or a Representation: its "contentType", else the type of its "mimeType" ("video" of
// "video/mp4"); empty when it gives neither.
std::string Dash_Content_Type(const tinyxml2::XMLElement* element) {
    if (const char* type = element->Attribute("contentType")) return type;
    const char* mime = element->Attribute("mimeType");
    if (!mime) return {};
    const char* slash = std::strchr(mime, '/');
    return slash ? std::string(mime, slash) : std::string(mime);
}

Dash_Keys Make_Dash_Keys(const std::string& prefix, const char* id, const std::string& type, std::size_t rank) {
    Dash_Keys keys;
    if (id) keys.By_Id = prefix + "i" + id;
    keys.By_Place = prefix + "k" + std::to_string(type.size()) + ":" + type + "#" + std::to_string(rank);
    return keys;
}

// The matches of one Period's sets (or of one set's Representations) with what earlier Periods named: by "id"
// first, then by place and content type for those that no "id" matches; each earlier one is matched once.
template <class Lookup> std::vector<std::size_t> Dash_Match(const std::vector<Dash_Keys>& keys, Lookup lookup) {
    constexpr std::size_t none = ~std::size_t(0);
    std::vector<std::size_t> found(keys.size(), none);
    std::set<std::size_t> taken;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t match = keys[i].By_Id.empty() ? none : lookup(keys[i].By_Id);
        if (match != none && taken.insert(match).second) found[i] = match;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (found[i] != none) continue;
        const std::size_t match = lookup(keys[i].By_Place);
        if (match != none && taken.insert(match).second) found[i] = match;
    }
    return found;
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
    if (Per_File_Config) {
        Per_File_Config->Set_File_Id_OnlyRoot(false);
        // A Representation is the files the manifest names: its analysis never reads on through numbered files
        // beside them (the next Period's, or no Period's).
        Per_File_Config->Set_File_TestContinuousFileNames(false);
    }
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
            ++period_index;
            Read_Period(child);
        }
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DashMpd::Read_Period(const tinyxml2::XMLElement* period) {
    Joined_This_Period.clear();
    // The Period's BaseURL, relative to the MPD's, is the base of each of its sets (ISO/IEC 23009-1, 5.6).
    Period_Base_Url = Base_Url;
    if (const tinyxml2::XMLElement* base = period->FirstChildElement("BaseURL"))
        Period_Base_Url = DashMpd_Join_Base(Base_Url, Dash_Text(base->GetText()));
    // Each set's number: that of the set it continues from an earlier Period, else a new one. Its keys are kept
    // once per set, and each Representation's keys begin with the number alone, so that what is kept grows with
    // the manifest, whatever the lengths of its "id" texts.
    std::vector<const tinyxml2::XMLElement*> sets;
    std::vector<Dash_Keys> set_keys;
    std::map<std::string, std::size_t> ranks;
    for (const tinyxml2::XMLElement* child = period->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!Dash_Named(child, "AdaptationSet")) continue;
        std::string type = Dash_Content_Type(child);
        if (type.empty())
            if (const tinyxml2::XMLElement* first = child->FirstChildElement("Representation"))
                type = Dash_Content_Type(first);
        sets.push_back(child);
        set_keys.push_back(Make_Dash_Keys("", child->Attribute("id"), type, ranks[type]++));
    }
    const std::vector<std::size_t> matches = Dash_Match(set_keys, [&](const std::string& key) {
        const auto known = Set_Numbers.find(key);
        return known == Set_Numbers.end() ? ~std::size_t(0) : known->second;
    });
    std::vector<std::size_t> numbers(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        numbers[i] = matches[i] != ~std::size_t(0) ? matches[i] : Set_Count++;
        if (!set_keys[i].By_Id.empty()) Set_Numbers.emplace(set_keys[i].By_Id, numbers[i]);
        Set_Numbers.emplace(set_keys[i].By_Place, numbers[i]);
    }
    std::size_t set_index = 0;
    for (const tinyxml2::XMLElement* child = period->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Dash_Named(child, "AdaptationSet")) {
            Read_AdaptationSet(child, std::to_string(numbers[set_index++]));
        } else if (Dash_Named(child, "Representation")) {
            Read_3gpp_Representation(child);
        }
    }
}

void File_DashMpd::Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set, const std::string& set_number) {
    // Its BaseURL, wherever it stands among its children, names the folder of all its segments.
    WideString base_url = Period_Base_Url;
    if (const tinyxml2::XMLElement* base = adaptation_set->FirstChildElement("BaseURL"))
        base_url = DashMpd_Join_Base(Period_Base_Url, Dash_Text(base->GetText()));
    DashMpd_Template record(base_url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Probe_Allowed = Source_Name.find(u"://") == WideString::npos;
    record.Presentation_Seconds = Period_Seconds;
    record.Read_AdaptationSet_Attributes(adaptation_set);

    // Which stream of an earlier Period each Representation continues.
    const std::string set_type = Dash_Content_Type(adaptation_set);
    std::vector<Dash_Keys> keys;
    std::map<std::string, std::size_t> ranks;
    for (const tinyxml2::XMLElement* child = adaptation_set->FirstChildElement("Representation"); child;
         child = child->NextSiblingElement("Representation")) {
        std::string type = Dash_Content_Type(child);
        if (type.empty()) type = set_type;
        keys.push_back(Make_Dash_Keys(set_number + "/", child->Attribute("id"), type, ranks[type]++));
    }
    const std::vector<std::size_t> targets = Dash_Match(keys, [&](const std::string& key) {
        const auto joined = Joined_Representations.find(key);
        if (joined == Joined_Representations.end() || joined->second >= Resolver->Sources.size() ||
            Joined_This_Period.contains(joined->second))
            return ~std::size_t(0);
        return joined->second;
    });

    std::size_t representation_index = 0;
    for (const tinyxml2::XMLElement* child = adaptation_set->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "SegmentTemplate")) {
            record.Read_SegmentTemplate_Attributes(child);
            record.Read_SegmentTimeline(child);
        } else if (Dash_Named(child, "Representation")) {
            Read_Representation(child, record, keys[representation_index], targets[representation_index]);
            ++representation_index;
        }
    }
}

void File_DashMpd::Read_Representation(const tinyxml2::XMLElement* representation,
                                       const DashMpd_Template& adaptation_set, const Dash_Keys& keys,
                                       std::size_t target) {
    // Past the resolver's bound a reference is only counted (the resolver reports it once); its names are not made.
    if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
        Resolver->Add_Source(std::make_unique<Referenced_Source>());
        return;
    }
    const std::unique_ptr<DashMpd_Template> record = DashMpd_Template::Clone_For_Representation(adaptation_set);
    record->Read_Representation_Attributes(representation);
    // Its first BaseURL, relative to the set's and wherever it stands among its children, is the base of its
    // segment names (ISO/IEC 23009-1, 5.6; RFC 3986 5.2.3: up to its last separator). A BaseURL that names a file
    // (not a folder, ending with a separator) is also a file of the Representation.
    if (const tinyxml2::XMLElement* base = representation->FirstChildElement("BaseURL"))
        record->BaseURL = Dash_Base_Folder(record->Joined(Dash_Text(base->GetText())));
    // A Representation that is byte ranges of its one file (a SegmentList of "mediaRange" values, a SegmentBase
    // cut by its Period) is those parts of the file: the file its BaseURL names, or a SegmentURL's media.
    WideString own_file, ranged_file;
    Byte_Ranges ranges;
    bool ranged = false, whole = false;
    const auto add_range = [&](const WideString& file, const char* text) {
        if (whole || file.empty()) {
            whole = true;
            return;
        }
        if (!ranged) {
            ranged_file = file;
            ranged = true;
        } else if (file != ranged_file) {
            whole = true;
            return;
        }
        std::uint64_t begin = 0, end = 0;
        if (DashMpd_Read_Range(text, begin, end))
            ranges.Add(begin, end);
        else
            ranges.Add_Outside();
    };
    for (const tinyxml2::XMLElement* child = representation->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "BaseURL")) {
            const WideString text = Dash_Text(child->GetText());
            if (text.empty() || (text.back() != u'/' && text.back() != u'\\')) {
                const WideString name = DashMpd_Join_Base(adaptation_set.BaseURL, text);
                if (own_file.empty()) own_file = name;
                record->Append_Name(name);
            }
        } else if (Dash_Named(child, "SegmentTemplate")) {
            record->Read_SegmentTemplate_Attributes(child);
            // A timeline of the Representation's own replaces the one it inherits.
            if (child->FirstChildElement("SegmentTimeline")) {
                record->Clear_Timeline();
                record->Read_SegmentTimeline(child);
            }
        } else if (Dash_Named(child, "SegmentBase")) {
            bool initialization_named = false;
            for (const tinyxml2::XMLElement* init = child->FirstChildElement("Initialization"); init;
                 init = init->NextSiblingElement("Initialization"))
                if (const char* url = init->Attribute("sourceURL")) {
                    record->Append_Name(record->Joined(Dash_Text(url)));
                    initialization_named = true;
                }
            if (!initialization_named && !own_file.empty())
                Read_Index_Span(child, own_file, ranges, ranged, ranged_file);
        } else if (Dash_Named(child, "SegmentList")) {
            WideString last_media;
            for (const tinyxml2::XMLElement* item = child->FirstChildElement(); item;
                 item = item->NextSiblingElement()) {
                if (Dash_Named(item, "Initialization")) {
                    if (const char* url = item->Attribute("sourceURL")) {
                        record->Append_Name(record->Joined(Dash_Text(url)));
                        whole = true;
                    } else if (const char* range = item->Attribute("range")) {
                        add_range(own_file, range);
                    }
                } else if (Dash_Named(item, "SegmentURL")) {
                    const char* media = item->Attribute("media");
                    const char* range = item->Attribute("mediaRange");
                    const WideString file = media ? record->Joined(Dash_Text(media)) : own_file;
                    // A file cut into byte ranges is listed once; a segment without range is its whole file.
                    if (media && file != last_media) record->Append_Name(file);
                    if (media) last_media = file;
                    if (range)
                        add_range(file, range);
                    else
                        whole = true;
                }
            }
        }
    }
    record->Expand_Segment_Names();
    const vosk::WideStringList& names = record->Source->FileNames;
    if (ranged && !whole && names.size() == 1 && names[0] == ranged_file) record->Source->Ranges = ranges;
    Hand_Over(*record, &keys, target);
}

void File_DashMpd::Read_Index_Span(const tinyxml2::XMLElement* segment_base, const WideString& file,
                                   Byte_Ranges& ranges, bool& ranged, WideString& ranged_file) {
    std::uint64_t index_begin = 0, index_end = 0;
    if (!DashMpd_Read_Range(segment_base->Attribute("indexRange"), index_begin, index_end) ||
        index_end - index_begin > Max_Index_Bytes)
        return;
    // The initialization: its range, else the bytes before the index.
    Byte_Range initialization{0, index_begin};
    if (const tinyxml2::XMLElement* init = segment_base->FirstChildElement("Initialization"))
        if (!DashMpd_Read_Range(init->Attribute("range"), initialization.Begin, initialization.End)) return;
    // The index is read from the file only when the resolver would open it: a regular file inside the package.
    WideString opened;
    if (Source_Name.find(u"://") != WideString::npos ||
        !Companion_File_Allowed(*this, file, Resolver->Package_Folder, opened))
        return;
    vosk::Os_File index_file;
    if (!index_file.Open(opened) || index_begin > static_cast<std::uint64_t>(INT64_MAX) ||
        !index_file.Seek(static_cast<std::int64_t>(index_begin)))
        return;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(index_end - index_begin));
    bytes.resize(index_file.Read_Bytes(bytes.data(), bytes.size()));
    const std::uint64_t timescale = Utf8_Number(segment_base->Attribute("timescale"), 1);
    const std::uint64_t time_offset = Utf8_Number(segment_base->Attribute("presentationTimeOffset"), 0);
    Byte_Ranges span = DashMpd_Index_Span(bytes.data(), bytes.size(), index_begin, initialization, timescale,
                                          time_offset, Period_Seconds);
    if (span.empty()) return;
    ranges = std::move(span);
    ranged = true;
    ranged_file = file;
}

void File_DashMpd::Read_3gpp_Representation(const tinyxml2::XMLElement* representation) {
    DashMpd_Template record(Period_Base_Url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Read_AdaptationSet_Attributes(representation);
    bool seen = false;
    for (const tinyxml2::XMLElement* info = representation->FirstChildElement("SegmentInfo"); info;
         info = info->NextSiblingElement("SegmentInfo")) {
        seen = true;
        for (const tinyxml2::XMLElement* item = info->FirstChildElement(); item; item = item->NextSiblingElement())
            if (Dash_Named(item, "InitialisationSegmentURL") || Dash_Named(item, "Url"))
                if (const char* url = item->Attribute("sourceURL")) record.Append_Name(record.Joined(Dash_Text(url)));
    }
    if (seen) Hand_Over(record, nullptr, ~std::size_t(0));
}

void File_DashMpd::Hand_Over(DashMpd_Template& record, const Dash_Keys* keys, std::size_t target) {
    if (record.Names_Dropped && !Names_Dropped_Reported) {
        Names_Dropped_Reported = true;
        Add_Conformance_Message("References", "More than 1048576 file names in a reference, the rest is ignored", 1,
                                StreamKind::General, 0);
    }
    // A Representation of a later Period goes on the stream that it continues: its segments are a piece of that
    // sequence (a time line of their own), whose duration adds to the stream's.
    if (target < Resolver->Sources.size()) {
        Referenced_Source& stream = *Resolver->Sources[target];
        if (record.Source->FileNames.empty() || stream.Pieces.size() >= Max_Periods_Joined) return;
        Joined_This_Period.insert(target);
        if (stream.Pieces.empty()) {
            auto first = std::make_unique<Referenced_Source_Piece>();
            first->FileNames.Assign_Items(stream.FileNames);
            first->Ranges = std::move(stream.Ranges);
            stream.FileNames.clear();
            stream.Ranges = Byte_Ranges();
            stream.Insert_Piece(std::move(first));
        }
        auto piece = std::make_unique<Referenced_Source_Piece>();
        piece->FileNames.Assign_Items(record.Source->FileNames);
        piece->Ranges = std::move(record.Source->Ranges);
        stream.Insert_Piece(std::move(piece));
        return;
    }
    const std::size_t index = Resolver->Sources.size();
    if (!Resolver->Add_Source(std::move(record.Source)) || index >= Resolver->Sources.size()) return;
    Joined_This_Period.insert(index);
    if (!keys) return;
    if (!keys->By_Id.empty()) Joined_Representations.emplace(keys->By_Id, index);
    Joined_Representations.emplace(keys->By_Place, index);
}

void File_DashMpd::Conclude_Streams() {
    Open_Referenced_Sources();
    // The presentation lasts at least as long as the MPD says, or as its last Period reaches: that is a floor under
    // its longest stream (a last audio frame past the rounded duration is not cut off).
    const double presentation = std::floor(Presentation_End_Seconds * 1000 + 0.5);
    if (!(presentation > 0) || presentation >= 18446744073709549568.0) return;
    double longest = Query_Field_By_Name(StreamKind::General, 0, "Duration").Parse_Float64();
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                  StreamKind::Image, StreamKind::Menu})
        for (std::uint64_t i = 0; i < Count_Streams(kind); ++i)
            longest = std::max(longest, Query_Field_By_Name(kind, i, "Duration").Parse_Float64());
    if (longest < presentation)
        Fill_Field_By_Name(StreamKind::General, 0, "Duration",
                           vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(presentation)), true);
}

std::int64_t File_DashMpd::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
