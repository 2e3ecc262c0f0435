#include "parsers/package/File_Dxw.h"

#include "parsers/package/Package_Companion.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr const char* Dxw_Namespace = "urn:digimetrics-xml-wrapper";

WideString Dxw_Text(const char* text) {
    WideString value;
    if (text) value.Decode_Utf8(text);
    return value;
}

// The clip kind of a "type" value; another value leaves the kind to be learned from the file.
void Dxw_Read_Type(const tinyxml2::XMLElement* clip, Referenced_Source& source) {
    const char* type = clip->Attribute("type");
    if (!type) return;
    if (std::strcmp(type, "video") == 0)
        source.StreamKind = static_cast<std::int32_t>(StreamKind::Video);
    else if (std::strcmp(type, "audio") == 0)
        source.StreamKind = static_cast<std::int32_t>(StreamKind::Audio);
    else if (std::strcmp(type, "data") == 0)
        source.StreamKind = static_cast<std::int32_t>(StreamKind::Text);
}

// The decimal number at the start of the text; 0 when there is none, or when it is not a finite positive number.
double Dxw_Frame_Rate(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || !std::isfinite(value) || value < 0) return 0;
    return value;
}

} // namespace

File_Dxw::File_Dxw() {
    Parser_Label = "DXW";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 0x6B;
    References_Flag = 1;
    Pause_After_References = true;
}

bool File_Dxw::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "indexFile" || !look.Has_Default_Namespace || look.Default_Namespace != Dxw_Namespace) {
        Reject_Parser("DXW");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DXW");
        return false;
    }
    Accept_Parser("DXW");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DXW");
    Create_Resolver(this, Per_File_Config);
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);

    bool names_dropped = false;
    for (const tinyxml2::XMLElement* clip = root->FirstChildElement("clip"); clip;
         clip = clip->NextSiblingElement("clip")) {
        // Past the resolver's bound a clip is only counted (the resolver reports it once).
        if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
            Resolver->Add_Source(std::make_unique<Referenced_Source>());
            continue;
        }
        auto source = std::make_unique<Referenced_Source>();
        if (const char* file = clip->Attribute("file")) {
            source->Append_Path(Dxw_Text(file));
            Dxw_Read_Type(clip, *source);
            if (const char* main = clip->Attribute("source"); main && std::strcmp(main, "main") == 0)
                source->IsMain = true;
            if (const char* time_code = clip->Attribute("default_timecode"))
                source->Options["File_DefaultTimeCode"] = Dxw_Text(time_code);
        }
        if (const char* rate = clip->Attribute("framerate")) {
            source->Store_Frame_Rate(Dxw_Frame_Rate(rate));
            Dxw_Read_Type(clip, *source);
            for (const tinyxml2::XMLElement* frame = clip->FirstChildElement("frame"); frame;
                 frame = frame->NextSiblingElement("frame")) {
                const char* file = frame->Attribute("file");
                if (!file) continue;
                if (source->FileNames.size() >= Max_File_Names) {
                    names_dropped = true;
                    break;
                }
                source->Append_Path(Dxw_Text(file));
            }
        }
        source->StreamID = Resolver->Count_Sources() + 1;
        Resolver->Add_Source(std::move(source));
    }
    if (names_dropped)
        Add_Conformance_Message("References", "More than 1048576 file names in a reference, the rest is ignored", 1,
                                StreamKind::General, 0);

    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_Dxw::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_Dxw::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
