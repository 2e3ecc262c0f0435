/*
 * Turns a SMIL manifest into a list of referenced media files. Test_File_Header checks the root
 * element, parses the document and hands the Resolver one source per distinct file named in the
 * switch groups; Conclude_Streams then has those sources opened, and Seek_To passes seeks on to
 * them. The Resolver is created in Declare_Streams, which must therefore have run before the first
 * source is added.
 */
#include "parsers/package/File_Ism.h"

#include "parsers/package/Package_Companion.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <set>

namespace orbicle {

namespace {

using vosk::WideString;

// Matches the whole name, case included; the null test comes first because strcmp needs two
// strings.
bool Ism_Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

// The stream kind of a stream element's name; Unknown for any other element.
std::int32_t Ism_Kind(const tinyxml2::XMLElement* element) {
    if (Ism_Named(element, "video") || Ism_Named(element, "videostream"))
        return static_cast<std::int32_t>(StreamKind::Video);
    if (Ism_Named(element, "audio") || Ism_Named(element, "audiostream"))
        return static_cast<std::int32_t>(StreamKind::Audio);
    if (Ism_Named(element, "text") || Ism_Named(element, "textstream"))
        return static_cast<std::int32_t>(StreamKind::Text);
    return Referenced_Source::Kind_Unknown;
}

} // namespace

File_Ism::File_Ism() {
    Parser_Label = "ISM";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 98;
    References_Flag = 1;
    Pause_After_References = true;
}

void File_Ism::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ISM");
    // Must come first, as the package folder is set on the Resolver made here.
    Create_Resolver(this, Per_File_Config);
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);
}

bool File_Ism::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "smil") {
        Reject_Parser("ISM");
        return false;
    }
    // The document owns the strings that its elements return and ends with this method, so names
    // are decoded into the source's own strings.
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("ISM");
        return false;
    }

    // First file names already listed. If a video and an audio element both name "a.ismv", one
    // source is added, with the kind and track of the element that came first.
    std::set<WideString> names;
    for (const tinyxml2::XMLElement* body = root->FirstChildElement("body"); body;
         body = body->NextSiblingElement("body")) {
        for (const tinyxml2::XMLElement* group = body->FirstChildElement("switch"); group;
             group = group->NextSiblingElement("switch")) {
            // The first switch accepts the file even if it lists no usable element; the guard
            // keeps later ones from accepting again.
            if (!Is_Accepted()) Accept_Parser("ISM");
            for (const tinyxml2::XMLElement* element = group->FirstChildElement(); element;
                 element = element->NextSiblingElement()) {
                const std::int32_t kind = Ism_Kind(element);
                if (kind == Referenced_Source::Kind_Unknown) continue;
                auto source = std::make_unique<Referenced_Source>();
                source->StreamKind = kind;
                if (const char* src = element->Attribute("src")) source->Append_Path(WideString().Decode_Utf8(src));
                for (const tinyxml2::XMLElement* param = element->FirstChildElement("param"); param;
                     param = param->NextSiblingElement("param")) {
                    const char* name = param->Attribute("name");
                    const char* value = param->Attribute("value");
                    // Either attribute may be absent and is then null, so both are tested before
                    // the comparison. With several trackID parameters the last one counts.
                    if (name && value && std::strcmp(name, "trackID") == 0)
                        source->StreamID = WideString().Decode_Utf8(value).Parse_Int64u();
                }
                // An element without a source path is dropped before the insertion, so an empty
                // name never enters the set. The insertion itself reports a name already there.
                if (source->FileNames.empty() || source->FileNames[0].empty() ||
                    !names.insert(source->FileNames[0]).second)
                    continue;
                Resolver->Add_Source(std::move(source));
            }
        }
    }
    // A document without any switch is not a server manifest.
    if (!Is_Accepted()) {
        Reject_Parser("ISM");
        return false;
    }

    // Counts everything from the cursor to the buffer's end as read, since the document was parsed
    // in one go.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_Ism::Conclude_Streams() {
    Open_Referenced_Sources();
}

// The third argument has no name because it is ignored: a seek for one stream identifier goes to
// the sources by method and value alone.
std::int64_t File_Ism::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
