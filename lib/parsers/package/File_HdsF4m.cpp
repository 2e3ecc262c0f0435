/*
 * Recognises an F4M manifest by its root element, then walks the root's direct children once and
 * hands the resolver one source for each media element. Names are built from the base text
 * gathered so far and the media's url, and the disk is probed for numbered fragments. The header
 * test creates the resolver and fills it; the concluding and seeking methods only pass on to the
 * shared reference code, so they rely on that step having run.
 */
#include "parsers/package/File_HdsF4m.h"

#include "config/Analysis_Config.h"
#include "framework/Url_Display_Form.h"

#include "parsers/package/Package_Companion.h"

#include "Os_File.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr const char* F4m_Namespace = "http://ns.adobe.com/f4m/1.0";

// The comparison is exact and includes a namespace prefix, so a prefixed "f4m:media" does not
// match "media".
bool Hds_Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

} // namespace

File_HdsF4m::File_HdsF4m() {
    Parser_Label = "HdsF4m";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 100;
    Pause_After_References = true;
}

bool File_HdsF4m::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    // "manifest" is a root name that other XML formats use too, so the namespace has to match as
    // well.
    if (look.Name != "manifest" || !look.Has_Default_Namespace || look.Default_Namespace != F4m_Namespace) {
        Reject_Parser("HdsF4m");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("HdsF4m");
        return false;
    }
    Accept_Parser("HdsF4m");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"HDS F4M");
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);
    Create_Resolver(this, Per_File_Config);
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);

    WideString base;
    const WideString folder = vosk::Get_Path_Directory(Source_Name);
    // Children are taken in document order: a media sees only the base set before it, and the
    // first BaseURL with text is kept. This is why local is worked out again for each child.
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // Fragments are looked for only for a manifest on disk whose names are not URLs.
        const bool local = Source_Name.find(u"://") == WideString::npos && !Is_Url_Name(base);
        if (Hds_Named(child, "BaseURL")) {
            if (base.empty() && child->GetText()) base.Decode_Utf8(child->GetText());
        } else if (Hds_Named(child, "media")) {
            auto source = std::make_unique<Referenced_Source>();
            if (const char* url = child->Attribute("url")) {
                // The fragments a client downloads ("stream0Seg1-Frag1" ...), when they lie beside the manifest.
                const WideString stem = base + WideString().Decode_Utf8(url) + u"Seg1-Frag";
                // Counting stops at the first missing file: with fragments 1, 2 and 4 on disk, two
                // names are listed. The counter passes Max_Fragments only when that many were
                // found, which the message below relies on.
                std::uint64_t fragment = 1;
                if (local)
                    for (; fragment <= Max_Fragments; ++fragment) {
                        const WideString name = stem + vosk::Make_WideString_Int64u(fragment);
                        // Only the probe uses the folder; the source receives the name as the
                        // manifest forms it.
                        const bool beside = folder.empty() || (!name.empty() && name[0] == u'/');
                        if (!vosk::Os_File::Test_Exists(beside ? name : WideString(folder + u"/" + name))) break;
                        source->Append_Path(name);
                    }
                if (fragment > Max_Fragments)
                    Add_Conformance_Message("References", "More than 1048576 fragments in a media, the rest is ignored",
                                            1, StreamKind::General, 0);
                // Reached for URL names and when no first fragment exists; this name is added
                // without a look at the disk.
                if (source->FileNames.empty())
                    source->Append_Path(base + WideString().Decode_Utf8(url) + u"Seg1.f4f");
            }
            // Identifiers start at 1, and a media without a url still takes one, with an empty
            // name list.
            source->StreamID = Resolver->Count_Sources() + 1;
            Resolver->Add_Source(std::move(source));
        }
    }

    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_HdsF4m::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_HdsF4m::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
