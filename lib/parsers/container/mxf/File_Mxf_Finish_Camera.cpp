// The camera-maker metadata as one Other stream: the JSON documents of the descriptive sets first (by object name,
// repeated objects numbered), then the values in reading order, the camera fields, and the look-up tables.
#include "parsers/container/mxf/File_Mxf.h"

#include <charconv>
#include <set>
#include <string>

namespace orbicle {

namespace {

// The JSON objects, in the order their fields come.
constexpr const char* Json_Object_Names[] = {"Camera Device", "Lens Device", "Recording Medium", "Slate Info",
                                             "Frame Line"};
// Five names make six passes, 0 to 5: passes 0 to 4 take the documents of one name each, and pass
// 5 takes the documents whose name is not in the list.
constexpr std::size_t Json_Passes = std::size(Json_Object_Names) + 1; // the last pass: any other name

constexpr const char* Lut_Properties[] = {"ID", "MeshPoints", "ScalingFactor", "Normalization_Gain",
                                          "Normalization_Offset"};
// Both lists are joined with '_' further down, so that the two references and two properties give
// names such as "SourceColorSpace_Primaries" and "TargetColorSpace_TransferCurve".
constexpr const char* ColorSpace_References[] = {"SourceColorSpace", "TargetColorSpace"};
constexpr const char* ColorSpace_Properties[] = {"Primaries", "TransferCurve"};

// A field name the outputs can carry: not empty and free of control characters (names come from the file).
bool Is_Usable_Field_Name(const std::string& name) {
    if (name.empty()) return false;
    // The cast matters where char is signed: without it the bytes of UTF-8 letters, 0x80 and
    // above, would compare as negative numbers below 0x20 and such names would be refused.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// The whole text has to be one number. An empty text, a leading space or trailing characters
// ("1.5x") give false, so callers need no other syntax check.
bool Parse_Number(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// "4/3" becomes "1.33"; a value without "/", or with a zero or unreadable divisor, stays.
void Convert_Squeeze_Factor(vosk::WideString& value) {
    // The text is cut at the first slash, so "4/3" gives 4 and 3, and 1.333 is written with two
    // decimals. In "1/2/3" the second part is "2/3", which is not a number, and the value stays as
    // it was.
    const std::string text = value.Encode_Utf8();
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return;
    double numerator = 0, denominator = 0;
    if (!Parse_Number(text.substr(0, slash), numerator) || !Parse_Number(text.substr(slash + 1), denominator) ||
        denominator == 0)
        return;
    value.Format_Float64(numerator / denominator, 2);
}

// Comparing a prefix rather than the whole text accepts a MIME type followed by parameters. A text
// shorter than the prefix compares unequal.
bool Camera_Starts_With(const vosk::WideString& text, const char16_t* prefix) {
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

} // namespace

void File_Mxf::Finish_Camera_Metadata() {
    if (Arri_Dm_Sets.empty() && Arri_Extra_Properties.empty() && Arri_Properties.empty()) return;

    // The track that lists the camera frameworks gives the stream its ID.
    std::uint32_t track_id = 0xFFFFFFFF;
    // A track matches when its sequence holds a descriptive segment that points to one of the
    // camera frameworks. The search ends at the first such track; with no match the all-ones value
    // stays and the stream gets no ID.
    for (const auto& [track_uid, track] : Tracks) {
        const auto sequence = Components.find(track.Sequence);
        if (sequence == Components.end()) continue;
        for (const vosk::Unsigned128& reference : sequence->second.StructuralComponents) {
            const auto segment = DMSegments.find(reference);
            if (segment != DMSegments.end() && Arri_Dm_Frameworks.count(segment->second.DMFramework) != 0)
                track_id = track.TrackID;
        }
        if (track_id != 0xFFFFFFFF) break;
    }

    Mxf_Arri_Pairs output;
    // The counts live outside the pass loop, so that in the last pass, where several unlisted
    // names mix, each name still has its own numbering.
    std::map<vosk::WideString, std::uint64_t> object_counts;
    for (std::size_t pass = 0; pass < Json_Passes; ++pass) {
        // Walking the sets in reading order inside each pass groups the documents by name and
        // keeps the file's order among those of the same name.
        for (const vosk::Unsigned128& uid : Arri_Dm_Set_Order) {
            const auto set = Arri_Dm_Sets.find(uid);
            if (set == Arri_Dm_Sets.end() || !Camera_Starts_With(set->second.MimeType, u"application/json")) continue;
            bool named = false;
            for (const char* name : Json_Object_Names)
                if (set->second.Name == vosk::WideString().Decode_Utf8(name)) named = true;
            const bool in_pass = pass < Json_Passes - 1
                                     ? set->second.Name == vosk::WideString().Decode_Utf8(Json_Object_Names[pass])
                                     : !named;
            if (!in_pass) continue;
            Camera_Json_Pairs pairs;
            CameraJson_Parse(set->second.Json, pairs);
            // The count is read before it is raised: the first document of a name gets 0 and keeps
            // its field names, the second gets 1 and its fields end in "_1".
            const std::uint64_t repeat = object_counts[set->second.Name]++;
            for (auto& [name, value] : pairs) {
                if (repeat != 0) name += '_' + std::to_string(repeat);
                if (name == "LensSqueezeFactor") Convert_Squeeze_Factor(value);
                output.emplace_back(std::move(name), std::move(value));
            }
        }
    }

    output.insert(output.end(), Arri_Extra_Properties.begin(), Arri_Extra_Properties.end());

    // The parameter tables named by the clip sets, then the others read.
    std::vector<vosk::Unsigned128> tables = Arri_Parameter_Tables;
    // The set holds the tables already taken, and insert reports true just for a new one, so a
    // table named by the clip sets is not added again from the reading order.
    std::set<vosk::Unsigned128, Mxf_Uid_Less> listed(tables.begin(), tables.end());
    for (const vosk::Unsigned128& uid : Arri_Named_Object_Order)
        if (listed.insert(uid).second) tables.push_back(uid);
    vosk::WideString table_text;
    // Tables without a name are left out. Two tables, the first with a version, read as "Name
    // (Version) / Name"; the separator goes in before a name once the text has content.
    for (const vosk::Unsigned128& uid : tables) {
        const auto table = Arri_Named_Objects.find(uid);
        if (table == Arri_Named_Objects.end() || table->second.Name.empty()) continue;
        if (!table_text.empty()) table_text += u" / ";
        table_text += table->second.Name;
        if (!table->second.Version.empty()) {
            table_text += u" (";
            table_text += table->second.Version;
            table_text += u")";
        }
    }
    // emplace leaves a value already stored under this key as it is. This has to come before the
    // loop below, which copies the camera properties to the output.
    if (!table_text.empty()) Arri_Properties.emplace("ImageProcessingModelParameterTables", table_text);

    for (const char* name : Mxf_Arri_Camera_Field_Names) {
        const auto value = Arri_Properties.find(name);
        if (value != Arri_Properties.end()) output.emplace_back(name, value->second);
    }

    // Look-up tables: those of the camera header, then those the clip sets name, numbered together.
    std::vector<Mxf_Arri_Pairs> luts;
    for (const auto& [index, look] : Arri_Looks)
        luts.push_back(look);
    for (const vosk::Unsigned128& lut : Arri_Lut_References) {
        // The entry is added before anything is looked up, so a reference that leads nowhere still
        // uses up its number and later tables keep theirs. Its empty list writes no field.
        Mxf_Arri_Pairs& pairs = luts.emplace_back();
        const auto properties = Arri_ColorSpace_Properties.find(lut);
        if (properties != Arri_ColorSpace_Properties.end())
            for (const char* property : Lut_Properties) {
                const auto value = properties->second.find(property);
                if (value != properties->second.end()) pairs.emplace_back(property, value->second);
            }
        const auto links = Arri_ColorSpace_Links.find(lut);
        if (links == Arri_ColorSpace_Links.end()) continue;
        for (const char* reference : ColorSpace_References) {
            const auto link = links->second.find(reference);
            if (link == links->second.end()) continue;
            // The link gives the identifier of a colour space whose properties sit in the same map
            // as those of the tables themselves, hence the second lookup there.
            const auto space = Arri_ColorSpace_Properties.find(link->second);
            if (space == Arri_ColorSpace_Properties.end()) continue;
            for (const char* property : ColorSpace_Properties) {
                const auto value = space->second.find(property);
                if (value != space->second.end())
                    pairs.emplace_back(std::string(reference) + '_' + property, value->second);
            }
        }
    }
    for (std::size_t i = 0; i < luts.size(); ++i)
        for (const auto& [name, value] : luts[i])
            output.emplace_back("Lut3D_" + std::to_string(i) + '_' + name, value);

    // Nothing is created until here, so metadata that yields no value leaves no empty stream
    // behind.
    if (output.empty()) return;
    Reset_Pending_Fields();
    const std::uint64_t stream = Create_Stream(StreamKind::Other);
    if (track_id != 0xFFFFFFFF)
        Fill_Field_By_Name(StreamKind::Other, stream, "ID", vosk::WideString().Format_Int64u(track_id));
    Fill_Field_By_Name(StreamKind::Other, stream, "Type", u"Metadata");
    Fill_Field_By_Name(StreamKind::Other, stream, "Format", u"ARRI Camera Metadata");
    std::set<std::string> written;
    for (const auto& [name, value] : output) {
        // The first value under a name wins, which makes the order of the output list a priority:
        // JSON values come before the extra properties, then the camera fields, then the tables. A
        // later value with the same name is dropped.
        if (!Is_Usable_Field_Name(name) || !written.insert(name).second) continue;
        Fill_Field_By_Name(StreamKind::Other, stream, name.c_str(), value);
    }
}

} // namespace orbicle
