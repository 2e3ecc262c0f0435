#include "parsers/package/File_P2_Clip.h"

#include "Os_Directory.h"
#include "Os_File.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

namespace orbicle {

namespace {

using vosk::WideString;

// The side file's name: ".../CONTENTS/CLIP/" and ten characters (six of the clip name, ".XML").
constexpr std::size_t Side_File_Name_Length = 10;
constexpr std::size_t Clip_Name_Length = 6;
constexpr std::u16string_view Clip_Folder = u"/CLIP/";
constexpr std::size_t Shortest_Side_File_Path = 16;

bool Equal_Ignoring_Case(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - u'a' + u'A');
        if (x != y) return false;
    }
    return true;
}

bool Ends_With_Ignoring_Case(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && Equal_Ignoring_Case(text.substr(text.size() - suffix.size()), suffix);
}

// Frame rate of a "FrameRate" text: "23.97", "29.97" and "59.94" are the NTSC rates; otherwise the number at its
// start; an interlaced rate ("i") counts frames, not fields.
double Frame_Rate_Of(const char* text) {
    if (!text) return 0;
    const std::string_view value(text);
    double rate = 0;
    if (value.size() >= 5 && value.substr(0, 5) == "23.97")
        rate = 24000.0 / 1001;
    else if (value.size() >= 5 && value.substr(0, 5) == "29.97")
        rate = 30000.0 / 1001;
    else if (value.size() >= 5 && value.substr(0, 5) == "59.94")
        rate = 60000.0 / 1001;
    else {
        std::size_t i = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && rate < 1e9)
            rate = rate * 10 + (value[i++] - '0');
        if (i < value.size() && value[i] == '.') {
            double scale = 0.1;
            for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, scale /= 10)
                rate += (value[i] - '0') * scale;
        }
    }
    if (value.find('i') != std::string_view::npos) rate /= 2;
    return rate;
}

// An unsigned decimal number; anything that is not one reads as 0.
std::uint64_t Decimal_Of(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) return 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        if (value > (~std::uint64_t(0) - 9) / 10) return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

const char* Child_Text(const tinyxml2::XMLElement* element, const char* child) {
    if (!element) return nullptr;
    const tinyxml2::XMLElement* found = element->FirstChildElement(child);
    return found ? found->GetText() : nullptr;
}

// Where the essences of a side file lie: its card's CONTENTS folder and its clip name.
struct Clip_Place {
    bool Valid = false;
    WideString Contents; // the CONTENTS folder
    WideString Clip_Folder;
    WideString Clip_Name;
};

// A local name with its folder part: a name given without one ("0001AB.XML", "CLIP/0001AB.XML") lies in the
// current folder, whose own path then tells where the card's folders are.
WideString With_Folder_Part(const WideString& given) {
    if (given.empty() || given.find(u"://") != WideString::npos) return given;
    // "./" names the folder it is in: "./0001AB.XML" is "0001AB.XML", "CARD/./CLIP" is "CARD/CLIP".
    WideString name = given;
    while (name.size() > 2 && name.compare(0, 2, u"./") == 0)
        name.erase(0, 2);
    for (std::size_t at = name.find(u"/./"); at != WideString::npos; at = name.find(u"/./"))
        name.erase(at, 2);
    if (name[0] == u'/') return name;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder)) return name;
    const WideString current = vosk::Decode_Os_Name(folder);
    return current == u"/" ? u"/" + name : current + u"/" + name;
}

Clip_Place Place_Of(const WideString& side_file_name) {
    Clip_Place place;
    const WideString side_file = With_Folder_Part(side_file_name);
    const std::u16string_view name(side_file);
    if (name.size() <= Shortest_Side_File_Path || name.size() < Side_File_Name_Length + Clip_Folder.size())
        return place;
    const std::size_t folder_at = name.size() - Side_File_Name_Length - Clip_Folder.size();
    if (!Equal_Ignoring_Case(name.substr(folder_at, Clip_Folder.size()), Clip_Folder)) return place;
    place.Valid = true;
    place.Contents = WideString(name.substr(0, folder_at));
    place.Clip_Folder = WideString(name.substr(0, folder_at + Clip_Folder.size() - 1));
    place.Clip_Name = WideString(name.substr(folder_at + Clip_Folder.size(), Clip_Name_Length));
    return place;
}

// The essence folder as written on disk ("VIDEO", "video" ...), the default name when there is none.
WideString Essence_Folder(const WideString& contents, std::u16string_view wanted) {
    const vosk::WideStringList entries =
        vosk::Os_Directory::List_File_Names(contents, vosk::Os_Directory::List_Directories);
    for (const WideString& entry : entries)
        if (entry.size() > wanted.size() && entry[entry.size() - wanted.size() - 1] == u'/' &&
            Ends_With_Ignoring_Case(entry, wanted))
            return WideString(std::u16string_view(entry).substr(entry.size() - wanted.size()));
    return WideString(wanted);
}

// The extension of the essence as written on disk (".MXF", ".mxf"), ".MXF" when there is none.
WideString Essence_Extension(const WideString& clip_folder, const WideString& relative) {
    const vosk::WideStringList files =
        vosk::Os_Directory::List_File_Names(clip_folder + u"/" + relative + u".???", vosk::Os_Directory::List_Files);
    for (const WideString& file : files)
        if (Ends_With_Ignoring_Case(file, u".MXF"))
            return WideString(std::u16string_view(file).substr(file.size() - 4));
    return WideString(u".MXF");
}

} // namespace

File_P2_Clip::File_P2_Clip() {
    Parser_Label = "P2_Clip";
    Stream_Ids[0] = 0;
    Stream_Id_Widths[0] = 16;
    References_Flag = 1;
    Pause_After_References = true;
}

void File_P2_Clip::Fill_Child_Text(const tinyxml2::XMLElement* element, const char* child, const char* field) {
    if (!element || !element->FirstChildElement(child)) return;
    const char* text = Child_Text(element, child);
    if (text) Fill_Field_By_Name(StreamKind::General, 0, field, WideString().Decode_Utf8(text));
}

bool File_P2_Clip::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "P2Main") {
        Reject_Parser("P2_Clip");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("P2_Clip");
        return false;
    }
    Accept_Parser("P2_Clip");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"P2 Clip");
    Create_Resolver(this, Per_File_Config);

    if (const tinyxml2::XMLElement* content = root->FirstChildElement("ClipContent")) {
        if (const char* id = Child_Text(content, "GlobalClipID"))
            Fill_Field_By_Name(StreamKind::General, 0, "UniqueID", WideString().Decode_Utf8(id));

        // Duration: edit units of EditUnit ("1001/30000") seconds each.
        const char* duration_text = Child_Text(content, "Duration");
        const char* edit_unit = Child_Text(content, "EditUnit");
        if (duration_text && edit_unit) {
            const std::string_view unit(edit_unit);
            const std::size_t slash = unit.find('/');
            const std::uint64_t d = Decimal_Of(duration_text);
            const std::uint64_t n = Decimal_Of(unit.substr(0, slash));
            const std::uint64_t m = slash == std::string_view::npos ? 0 : Decimal_Of(unit.substr(slash + 1));
            if (d && n && m) {
                float milliseconds = static_cast<float>(d);
                milliseconds *= 1000;
                milliseconds *= static_cast<float>(n);
                milliseconds /= static_cast<float>(m);
                Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", milliseconds, 0);
            }
        }

        const Clip_Place place = Place_Of(Source_Name);
        if (place.Valid) Resolver->Package_Folder = place.Contents;
        WideString video_folder, audio_folder; // listed once, when first needed
        std::uint64_t audio_count = 0;
        if (const tinyxml2::XMLElement* list = content->FirstChildElement("EssenceList")) {
            for (const tinyxml2::XMLElement* essence = list->FirstChildElement(); essence;
                 essence = essence->NextSiblingElement()) {
                const bool video = std::strcmp(essence->Name(), "Video") == 0;
                const bool audio = std::strcmp(essence->Name(), "Audio") == 0;
                if (!video && !audio) continue;
                auto source = std::make_unique<Referenced_Source>();
                if (video) source->Store_Frame_Rate(Frame_Rate_Of(Child_Text(essence, "FrameRate")));
                if (!place.Valid) continue;
                // Past the resolver's bound the reference is only counted (the resolver reports it once).
                if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
                    Resolver->Add_Source(std::move(source));
                    if (audio) ++audio_count;
                    continue;
                }
                WideString relative;
                if (video) {
                    if (video_folder.empty()) video_folder = Essence_Folder(place.Contents, u"VIDEO");
                    relative = u"../" + video_folder + u"/" + place.Clip_Name;
                } else {
                    if (audio_folder.empty()) audio_folder = Essence_Folder(place.Contents, u"AUDIO");
                    WideString number = vosk::Make_WideString_Int64u(audio_count);
                    if (number.size() == 1) number.insert(0, u"0");
                    relative = u"../" + audio_folder + u"/" + place.Clip_Name + number;
                    ++audio_count;
                }
                source->Append_Path(relative + Essence_Extension(place.Clip_Folder, relative));
                source->Names_Built = true;
                source->StreamKind = static_cast<std::int32_t>(video ? StreamKind::Video : StreamKind::Audio);
                source->StreamID = Resolver->Count_Sources() + 1;
                Resolver->Add_Source(std::move(source));
            }
        }

        if (const tinyxml2::XMLElement* metadata = content->FirstChildElement("ClipMetadata")) {
            const tinyxml2::XMLElement* access = metadata->FirstChildElement("Access");
            Fill_Child_Text(access, "CreationDate", "Recorded_Date");
            Fill_Child_Text(access, "LastUpdateDate", "Tagged_Date");
            if (const tinyxml2::XMLElement* device = metadata->FirstChildElement("Device")) {
                const char* manufacturer = Child_Text(device, "Manufacturer");
                const char* model = Child_Text(device, "ModelName");
                if (manufacturer && model && *manufacturer && *model)
                    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application",
                                       WideString().Decode_Utf8(std::string(manufacturer) + " " + model));
            }
            if (const tinyxml2::XMLElement* shoot = metadata->FirstChildElement("Shoot")) {
                Fill_Child_Text(shoot, "StartDate", "Duration_Start");
                Fill_Child_Text(shoot, "EndDate", "Duration_End");
                if (const tinyxml2::XMLElement* location = shoot->FirstChildElement("Location")) {
                    const char* longitude = Child_Text(location, "Longitude");
                    const char* latitude = Child_Text(location, "Latitude");
                    if (longitude && latitude && *longitude && *latitude)
                        Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Location",
                                           WideString().Decode_Utf8(std::string(latitude) + ", " + longitude));
                }
            }
            if (const tinyxml2::XMLElement* scenario = metadata->FirstChildElement("Scenario")) {
                Fill_Child_Text(scenario, "ProgramName", "Title");
                Fill_Child_Text(scenario, "SceneNo.", "Scene Number");
                Fill_Child_Text(scenario, "TakeNo.", "Take Number");
            }
            if (const tinyxml2::XMLElement* news = metadata->FirstChildElement("News")) {
                Fill_Child_Text(news, "Reporter", "Reporter");
                Fill_Child_Text(news, "Purpose", "Purpose");
                Fill_Child_Text(news, "Object", "Object");
            }
        }
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_P2_Clip::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_P2_Clip::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
