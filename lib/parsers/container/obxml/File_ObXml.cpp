#include "parsers/container/obxml/File_ObXml.h"

#include "config/Global_Config.h"

#include "WideStringList.h"

#include <tinyxml2.h>

#include <array>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// The whole report is held in one buffer; the XML loader refuses larger files.
constexpr std::uint64_t Report_Size_Limit = 0x4000000; // 64 MiB
// Groups of "extra" nest at most as deep as the writer writes them.
constexpr std::size_t Extra_Depth_Limit = 64;

constexpr std::string_view Namespace_Path = "/orbicle";

struct Unit_Row {
    std::string_view Name;
    const char16_t* Unit;
};
constexpr Unit_Row Unit_Table[] = {
    {"BedChannelCount", u" channel"}, {"compr", u" dB"},
    {"compr_Average", u" dB"},        {"compr_Minimum", u" dB"},
    {"compr_Maximum", u" dB"},        {"dialnorm", u" dB"},
    {"dialnorm_Average", u" dB"},     {"dialnorm_Minimum", u" dB"},
    {"dialnorm_Maximum", u" dB"},     {"dynrng", u" dB"},
    {"dynrng_Average", u" dB"},       {"dynrng_Minimum", u" dB"},
    {"dynrng_Maximum", u" dB"},       {"GuardBand_Before", u" µs"},
    {"GuardBand_After", u" µs"},
};

// Fields whose "/String" form is not for people.
constexpr std::string_view Hidden_Text_Names[] = {
    "GuardBand_Before", "GuardBand_After",  "compr",    "compr_Average",
    "compr_Minimum",    "compr_Maximum",    "dialnorm", "dialnorm_Average",
    "dialnorm_Minimum", "dialnorm_Maximum", "dynrng",   "dynrng_Average",
    "dynrng_Minimum",   "dynrng_Maximum",
};

constexpr std::string_view Options_NIY[] = {
    "BedChannelCount",
    "BitRate_Instantaneous",
    "Pos",
    "Index",
    "page_id",
    "region_depth",
    "region_height",
    "region_horizontal_address",
    "region_id",
    "region_vertical_address",
    "region_width",
    "subtitle_stream_id",
};

constexpr std::string_view Options_NT[] = {
    "acmod",
    "bext_Present",
    "BlockAlignment",
    "bsid",
    "CaptionServiceContent_IsPresent",
    "CaptionServiceDescriptor_IsPresent",
    "CaptionServiceName",
    "cdp_length_Max",
    "cdp_length_Min",
    "compr",
    "compr_Average",
    "compr_Count",
    "compr_Maximum",
    "compr_Minimum",
    "data_partitioned",
    "Delay_SDTI",
    "Delay_SystemScheme1",
    "Demux_InitBytes",
    "Density_Unit",
    "Density_X",
    "Density_Y",
    "dialnorm",
    "dialnorm_Average",
    "dialnorm_Count",
    "dialnorm_Maximum",
    "dialnorm_Minimum",
    "dsurmod",
    "dynrng",
    "dynrng_Average",
    "dynrng_Count",
    "dynrng_Maximum",
    "dynrng_Minimum",
    "Errors_Stats",
    "Errors_Stats_03",
    "Errors_Stats_05",
    "Errors_Stats_09",
    "Errors_Stats_10",
    "Errors_Stats_Begin",
    "Errors_Stats_End",
    "Errors_Stats_End_03",
    "Errors_Stats_End_05",
    "FrameCount_Speed",
    "GuardBand_After",
    "GuardBand_Before",
    "IBI",
    "intra_dc_precision",
    "lfeon",
    "OverallBitRate_Precision_Max",
    "OverallBitRate_Precision_Min",
    "PCR_Distance_Average",
    "PCR_Distance_Max",
    "PCR_Distance_Min",
    "PCR_Invalid_Count",
    "PrimaryPackage",
    "reversible_vlc",
    "SideCar_FilePos",
    "Source_Delay",
    "Source_Delay_Source",
    "Source_List",
    "UniversalAdID_Registry",
    "UniversalAdID_Value",
    "UnsupportedSources",
};

struct Code_Name {
    std::string_view Code;
    std::string_view Name;
};
constexpr Code_Name Service_Kinds[] = {
    {"CM", "Complete Main"}, {"ME", "Music and Effects"}, {"VI", "Visually Impaired"}, {"HI", "Hearing Impaired"},
    {"D", "Dialogue"},       {"C", "Commentary"},         {"E", "Emergency"},          {"VO", "Voice Over"},
};

template <std::size_t N> bool Listed(const std::string_view (&names)[N], std::string_view name) {
    for (const std::string_view listed : names)
        if (listed == name) return true;
    return false;
}

const char* Options_Of(std::string_view name) {
    if (Listed(Options_NIY, name)) return "N NIY";
    if (Listed(Options_NT, name)) return "N NT";
    return nullptr;
}

const char16_t* Unit_Of(std::string_view name) {
    for (const Unit_Row& row : Unit_Table)
        if (row.Name == name) return row.Unit;
    return nullptr;
}

bool Digits_Only(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The library's namespace, in the secure form the writer uses by default or the plain one of "https" off.
bool Is_Library_Namespace(const char* value) {
    if (!value) return false;
    WideString text;
    text.Decode_Utf8(value);
    const WideString host(Global_Config::Maker_Web_Host);
    WideString path;
    path.Decode_Utf8(std::string(Namespace_Path));
    return text == u"https://" + host + path || text == u"http://" + host + path;
}

} // namespace

File_ObXml::File_ObXml() {
    Parser_Label = "ObXml";
    Maximum_Element_Size = Report_Size_Limit;
}

bool File_ObXml::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "Orbicle" || !look.Has_Default_Namespace || !Is_Library_Namespace(look.Default_Namespace.c_str())) {
        Reject_Parser("ObXml");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document, true)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("ObXml");
        return false;
    }
    Accept_Parser("ObXml");

    for (const tinyxml2::XMLElement* media = root->FirstChildElement("media"); media;
         media = media->NextSiblingElement("media"))
        Read_Media(*media);

    WideString value = Query_Field_By_Name(StreamKind::General, 0, "UniversalAdID_Value");
    const WideString registry = Query_Field_By_Name(StreamKind::General, 0, "UniversalAdID_Registry");
    if (!value.empty() && !registry.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "UniversalAdID/String", value + u" (" + registry + u")", true);
    const WideString codec = Query_Field_By_Name(StreamKind::General, 0, "CodecID");
    if (!codec.empty()) {
        WideString text = codec;
        if (codec == u"qt  ") text += u" " + Query_Field_By_Name(StreamKind::General, 0, "CodecID_Version");
        const WideString compatible = Query_Field_By_Name(StreamKind::General, 0, "CodecID_Compatible");
        if (!compatible.empty()) text += u" (" + compatible + u")";
        Fill_Field_By_Name(StreamKind::General, 0, "CodecID/String", text, true);
    }

    // The whole report is read.
    Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    Request_Finish("ObXml");
    return true;
}

void File_ObXml::Read_Media(const tinyxml2::XMLElement& media) {
    if (const char* ref = media.Attribute("ref")) {
        // Only the General name fields: the analysis keeps its own source name and list of files.
        WideString name;
        name.Decode_Utf8(ref);
        const WideString file_name = vosk::Get_Path_Base_Name(name);
        const WideString extension = vosk::Get_Path_Extension(name);
        Fill_Field_By_Name(StreamKind::General, 0, "CompleteName", name, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FolderName", vosk::Get_Path_Directory(name), true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileName", file_name, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileExtension", extension, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileNameExtension",
                           extension.empty() ? file_name : WideString(file_name + u"." + extension), true);
    }
    static constexpr std::array<std::pair<std::string_view, StreamKind>, 6> Kinds = {{
        {"Video", StreamKind::Video},
        {"Audio", StreamKind::Audio},
        {"Text", StreamKind::Text},
        {"Other", StreamKind::Other},
        {"Image", StreamKind::Image},
        {"Menu", StreamKind::Menu},
    }};
    for (const tinyxml2::XMLElement* track = media.FirstChildElement("track"); track;
         track = track->NextSiblingElement("track")) {
        const char* type = track->Attribute("type");
        if (!type) continue;
        StreamKind kind = StreamKind::None;
        std::uint64_t position = 0;
        if (std::string_view(type) == "General") {
            kind = StreamKind::General;
        } else {
            for (const auto& [name, stream_kind] : Kinds)
                if (name == type) {
                    kind = stream_kind;
                    position = Create_Stream(kind);
                }
        }
        if (kind == StreamKind::None) continue;
        for (const tinyxml2::XMLElement* field = track->FirstChildElement(); field; field = field->NextSiblingElement())
            Read_Track_Field(kind, position, *field);
    }
}

void File_ObXml::Read_Track_Field(StreamKind kind, std::uint64_t position, const tinyxml2::XMLElement& field) {
    const std::string name = field.Name();
    const char* text = field.GetText();
    if (name == "Format_Version") {
        if (text)
            Fill_Field_By_Name_String_Charset(kind, position, "Format_Version", std::string("Version ") + text, true,
                                              true);
    } else if (Global_Config::Instance().Get_Field_Info_By_Name(kind, WideString().Decode_Utf8(name),
                                                                InfoColumn::Unit) == u" ms") {
        // Seconds back to milliseconds, keeping the decimals beyond the third.
        WideString seconds;
        if (text) seconds.Decode_Utf8(text);
        std::size_t decimals = 0;
        const std::size_t dot = seconds.find(u'.');
        if (dot != WideString::npos)
            while (dot + 1 + decimals < seconds.size() && seconds[dot + 1 + decimals] >= u'0' &&
                   seconds[dot + 1 + decimals] <= u'9')
                ++decimals;
        const std::size_t precision = decimals > 3 ? decimals - 3 : 0;
        Fill_Field_By_Name_Float(kind, position, name.c_str(), seconds.Parse_Float64() * 1000,
                                 static_cast<std::uint8_t>(precision > 40 ? 40 : precision), true);
    } else if (name == "extra") {
        Read_Extra(kind, position, field);
    } else if (name == "Channels") {
        Fill_Field_By_Name_Text(kind, position, "Channel(s)", text ? text : "", No_Value, true, false);
    } else {
        Fill_Field_By_Name_Text(kind, position, name.c_str(), text ? text : "", No_Value, true, true);
    }
    if (name == "Format_Settings_Endianness" || name == "Format_Settings_Packing")
        Fill_Field_By_Name_Text(kind, position, "Format_Settings", text ? text : "", No_Value, true, false);
}

void File_ObXml::Read_Extra(StreamKind kind, std::uint64_t position, const tinyxml2::XMLElement& extra) {
    struct Level {
        const tinyxml2::XMLElement* Element;
        std::string Prefix;
    };
    std::vector<Level> levels{{extra.FirstChildElement(), std::string()}};
    while (!levels.empty()) {
        Level& level = levels.back();
        const tinyxml2::XMLElement* element = level.Element;
        if (!element) {
            levels.pop_back();
            continue;
        }
        level.Element = element->NextSiblingElement();
        const std::string name = element->Name();
        const char* text = element->GetText();
        if (text) {
            Read_Extra_Leaf(kind, position, level.Prefix, name, text);
            continue;
        }
        // A group: its name (with its "Pos" when its first child gives one) becomes the prefix of its fields.
        std::string prefix = level.Prefix + name;
        const tinyxml2::XMLElement* first = element->FirstChildElement();
        if (first && std::string_view(first->Name()) == "Pos" && first->GetText()) prefix += first->GetText();
        Fill_Field_By_Name_Text(kind, position, prefix.c_str(), "Yes", No_Value, true, true);
        // Deeper than any report the library writes: the group is kept as a field, its content is not read.
        if (levels.size() >= Extra_Depth_Limit) continue;
        levels.push_back({first, prefix + " "});
    }
}

void File_ObXml::Read_Extra_Leaf(StreamKind kind, std::uint64_t position, const std::string& prefix,
                                 const std::string& name, const char* text) {
    if (name.find("_String") != std::string::npos) return; // text forms are rebuilt, not read
    const std::string field = prefix + name;
    Fill_Field_By_Name_Text(kind, position, field.c_str(), text, No_Value, true, true);

    WideString value;
    value.Decode_Utf8(text);
    const char16_t* unit = Unit_Of(name);
    const std::string text_field = field + "/String";
    if (unit)
        Fill_Field_By_Name(kind, position, text_field.c_str(),
                           Global_Config::Instance().Translate_Number_With_Unit(value, unit, false), true);
    if (const char* options = Options_Of(name)) {
        Set_Field_Options(kind, position, field.c_str(), options);
        if (unit) {
            std::string text_options(options);
            text_options.resize(5, ' ');
            text_options[0] = Listed(Hidden_Text_Names, name) ? 'N' : 'Y';
            text_options[4] = 'N';
            Set_Field_Options(kind, position, text_field.c_str(), text_options.c_str());
        }
    }
    if (name == "dsurmod") {
        static constexpr const char* Surround[] = {"", "Not Dolby Surround encoded", "Dolby Surround encoded", ""};
        const std::uint64_t code = value.Parse_Int64u();
        if (Digits_Only(text) && code < 4) {
            const std::string surround_field = prefix + "dsurmod/String";
            Fill_Field_By_Name_Text(kind, position, surround_field.c_str(), Surround[code], No_Value, true, false);
            Set_Field_Options(kind, position, surround_field.c_str(), "N NTN");
        }
    }
    if (name == "ServiceKind")
        for (const Code_Name& service : Service_Kinds)
            if (service.Code == text) {
                const std::string service_field = prefix + "ServiceKind/String";
                Fill_Field_By_Name_Text(StreamKind::Audio, 0, service_field.c_str(), std::string(service.Name).c_str(),
                                        No_Value, true, false);
            }
    if (name.size() >= 13 && name.compare(0, 9, "LinkedTo_") == 0 && name.compare(name.size() - 4, 4, "_Pos") == 0) {
        vosk::WideStringList items;
        items.Set_Separator(0, u" + ");
        items.Set_Quote(WideString());
        items.Split_Text(value);
        for (WideString& item : items) {
            const std::string digits = item.Encode_Utf8();
            if (Digits_Only(digits) && digits.size() < 19) item = vosk::Make_WideString_Int64u(item.Parse_Int64u() + 1);
        }
        Set_Field_Options(kind, position, field.c_str(), "N NTY");
        Fill_Field_By_Name(kind, position, text_field.c_str(), items.Join_Text(), false);
        Set_Field_Options(kind, position, text_field.c_str(), "Y NTN");
    }
}

} // namespace orbicle
