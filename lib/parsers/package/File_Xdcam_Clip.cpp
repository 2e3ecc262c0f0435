#include "parsers/package/File_Xdcam_Clip.h"

#include "parsers/package/Package_Companion.h"

#include <tinyxml2.h>

#include <string>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

// "<clip>M01.XML": the five characters of the clip name, then the side file's suffix.
constexpr std::u16string_view Xdcam_Side_File_Suffix = u"M01.XML";
constexpr std::size_t Xdcam_Clip_Name_Length = 5;
constexpr std::size_t Xdcam_Side_File_Name_Length = 12;

const char* Xdcam_Attribute(const tinyxml2::XMLElement* root, const char* child, const char* attribute) {
    const tinyxml2::XMLElement* element = root->FirstChildElement(child);
    return element ? element->Attribute(attribute) : nullptr;
}

// An unsigned decimal number; anything that is not one reads as 0.
std::uint64_t Xdcam_Decimal(const char* text) {
    if (!text || !*text) return 0;
    std::uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > (~std::uint64_t(0) - 9) / 10) return 0;
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    return value;
}

WideString Xdcam_Text(const char* utf8) {
    WideString text;
    if (utf8) text.Decode_Utf8(utf8);
    return text;
}

} // namespace

File_Xdcam_Clip::File_Xdcam_Clip() {
    Parser_Label = "Xdcam_Clip";
}

bool File_Xdcam_Clip::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "NonRealTimeMeta") {
        Reject_Parser("Xdcam_Clip");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("Xdcam_Clip");
        return false;
    }
    Accept_Parser("Xdcam_Clip");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"XDCAM Clip");

    // The media file beside a side file named after its clip.
    const std::uint64_t own_size = Source_Size == No_Value ? 0 : Source_Size;
    std::uint64_t total_size = own_size;
    const std::u16string_view name(Source_Name);
    // Named alone ("C0001M01.XML", from inside the clip folder) it is found as with its folder.
    if (name.size() >= Xdcam_Side_File_Name_Length && name.ends_with(Xdcam_Side_File_Suffix)) {
        const std::u16string_view clip =
            name.substr(name.size() - Xdcam_Side_File_Suffix.size() - Xdcam_Clip_Name_Length, Xdcam_Clip_Name_Length);
        WideString base(name.substr(0, name.size() - Xdcam_Side_File_Name_Length));
        base.append(clip);
        WideString media = base + u".MXF";
        WideString allowed;
        // The name is built from the side file's, relative to the current folder when that one is; the check places
        // a relative name in the side file's folder, so it gets the name in full.
        if (!Companion_File_Allowed(*this, Companion_Name_From_Current_Folder(media), WideString(), allowed)) {
            media = base + u".MP4";
            if (!Companion_File_Allowed(*this, Companion_Name_From_Current_Folder(media), WideString(), allowed))
                media = base;
        }
        if (const auto analysis = Open_Companion_Analysis(*this, Companion_Name_From_Current_Folder(media), WideString(),
                                                          Companion_Kind::Media)) {
            Import_Streams_From_Analysis(*analysis);
            if (Count_Streams(StreamKind::Video) != 0) Fill_Field_By_Name(StreamKind::Video, 0, "Source", media);
            total_size = analysis->Get_Field_By_Name(StreamKind::General, 0, u"FileSize").Parse_Int64u() + own_size;
            WideString commercial = analysis->Get_Field_By_Name(StreamKind::General, 0, u"Format_Commercial_IfAny");
            Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
            if (!commercial.empty()) {
                const std::size_t word = commercial.find(u"XDCAM ");
                if (word != WideString::npos) commercial.erase(word, 6);
                Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", u"XDCAM Clip " + commercial, true);
            }
        }
    }

    // The clip's own metadata, over what the media analysis gave (its copy of the media's General stream).
    if (const char* created = Xdcam_Attribute(root, "CreationDate", "value"))
        Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", Xdcam_Text(created), true);
    if (const char* updated = Xdcam_Attribute(root, "LastUpdate", "value"))
        Fill_Field_By_Name(StreamKind::General, 0, "Tagged_Date", Xdcam_Text(updated), true);

    // Duration: a frame count at the time-code rate.
    const std::uint64_t frames = Xdcam_Decimal(Xdcam_Attribute(root, "Duration", "value"));
    const std::uint64_t rate = Xdcam_Decimal(Xdcam_Attribute(root, "LtcChangeTable", "tcFps"));
    if (frames && rate) {
        float milliseconds = static_cast<float>(frames);
        milliseconds *= 1000;
        milliseconds /= static_cast<float>(rate);
        Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", milliseconds, 0, true);
    }

    if (const tinyxml2::XMLElement* device = root->FirstChildElement("Device")) {
        if (const char* manufacturer = device->Attribute("manufacturer")) {
            std::string application = manufacturer;
            if (const char* model = device->Attribute("modelName")) application += std::string(" ") + model;
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Xdcam_Text(application.c_str()), true);
        }
    }
    if (total_size != own_size)
        Fill_Field_By_Name(StreamKind::General, 0, "FileSize", vosk::Make_WideString_Int64u(total_size), true);

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

} // namespace orbicle
