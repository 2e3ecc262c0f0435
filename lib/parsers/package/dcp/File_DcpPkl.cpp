/*
 * Reads a packing list into asset records and, when it is the document being analysed itself,
 * turns its playlists into references. Test_File_Header checks the root's name and namespace,
 * parses the document and fills Assets. It then merges in the paths of the package's asset map, if
 * one can be opened, and hands the playlists to the resolver. Conclude_Streams opens those
 * references and corrects the format once an IMF composition is found among them. A packing list
 * that is itself a reference stops after filling Assets, so Conclude_Streams and Seek_To do
 * nothing for it.
 */
#include "parsers/package/dcp/File_DcpPkl.h"

#include "config/Analysis_Config.h"
#include "parsers/package/Xml_Namespaces.h"
#include "parsers/package/dcp/File_DcpAm.h"

#include <tinyxml2.h>

#include <string_view>
#include <unordered_map>

namespace orbicle {

namespace {

// The types of an asset (SMPTE ST 429-8, 6.3; the Interop form is the same).
std::int32_t Pkl_Kind_Of_Type(const char* type) {
    if (!type) return Dcp_Asset::Kind_Other;
    const std::string_view text(type);
    if (text == "application/x-smpte-mxf;asdcpKind=Picture") return Dcp_Asset::Kind_Picture;
    if (text == "application/x-smpte-mxf;asdcpKind=Sound") return Dcp_Asset::Kind_Sound;
    // A bare text/xml also counts as a playlist. The comparison is exact, so a type such as
    // text/xml;asdcpKind=Other falls through to Kind_Other.
    if (text == "text/xml" || text == "text/xml;asdcpKind=CPL") return Dcp_Asset::Kind_Playlist;
    return Dcp_Asset::Kind_Other;
}

// Children outside the packing list's namespace are passed over. An Id, AnnotationText or
// OriginalFileName without text leaves the field as it was, so of repeated ones the last with text
// stays; an empty Type sets Kind_Other.
Dcp_Asset Pkl_Read_Asset(const tinyxml2::XMLElement* asset, std::string_view ns) {
    Dcp_Asset record;
    for (const tinyxml2::XMLElement* child = asset->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* found = nullptr;
        const std::string_view local = Xml_Get_Element_Namespace(child, found);
        if (!found || ns != found) continue;
        const char* text = child->GetText();
        if (local == "AnnotationText") {
            if (text) record.AnnotationText = text;
        } else if (local == "Id") {
            if (text) record.Id = text;
        } else if (local == "OriginalFileName") {
            if (text) record.OriginalFileName = text;
        } else if (local == "Type") {
            record.Kind = Pkl_Kind_Of_Type(text);
        }
    }
    return record;
}

} // namespace

File_DcpPkl::File_DcpPkl() {
    Parser_Label = "DcpPkl";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 0x67;
    References_Flag = 1;
    Pause_After_References = true;
}

void File_DcpPkl::Take_Asset_Map_Records(const std::vector<Dcp_Asset>& asset_map) {
    // Each record with the same Id is copied in turn: the last one stays.
    std::unordered_map<std::string_view, const Dcp_Asset*> last;
    for (const Dcp_Asset& record : asset_map)
        last[record.Id] = &record;
    for (Dcp_Asset& asset : Assets) {
        const auto found = last.find(asset.Id);
        if (found == last.end()) continue;
        // The assignment below replaces the whole record, annotation and original file name
        // included, so the packing list's kind is put aside first and restored after it.
        const std::int32_t kind = asset.Kind;
        asset = *found->second;
        asset.Kind = kind;
    }
}

bool File_DcpPkl::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    // The root's namespace is also the one required of the lists, assets and asset fields below.
    const std::string_view ns = look.Namespace();
    if (look.Local_Name() != "PackingList" ||
        (ns != dcp_ns::Interop_Pkl && ns != dcp_ns::Smpte_Pkl && ns != dcp_ns::Imf_Pkl)) {
        Reject_Parser("DcpPkl");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DcpPkl");
        return false;
    }
    Accept_Parser("DcpPkl");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DCP PKL");
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);

    for (const tinyxml2::XMLElement* list = root->FirstChildElement(); list; list = list->NextSiblingElement()) {
        if (!Xml_Is_Element(list, "AssetList", ns)) continue;
        for (const tinyxml2::XMLElement* asset = list->FirstChildElement(); asset; asset = asset->NextSiblingElement())
            if (Xml_Is_Element(asset, "Asset", ns)) Assets.push_back(Pkl_Read_Asset(asset, ns));
    }

    if (!Dcp_Is_Referenced(*this)) {
        // The resolver has to exist before Dcp_Reference_Playlists dereferences it.
        Create_Resolver(this, Per_File_Config);
        const Dcp_Asset_Map_Place asset_map = Dcp_Find_Asset_Map(*this, 0);
        if (!asset_map.Name.empty())
            if (const auto companion =
                    Dcp_Open_Companion(*this, asset_map.Name, asset_map.Root, u"DcpAm", u"DCP AM", u"IMF AM"))
                if (const auto* parsed = dynamic_cast<const File_DcpAm*>(companion->Result_Parser()))
                    Take_Asset_Map_Records(parsed->Assets);
        // This comes after the merge, so that the records carry the asset map's paths. Without a
        // usable asset map it still runs, on the records as the packing list gave them.
        Dcp_Reference_Playlists(*Resolver, Assets);
        Resolver->Pieces_Per_File = true;
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DcpPkl::Conclude_Streams() {
    if (Dcp_Is_Referenced(*this)) return;
    Open_Referenced_Sources();
    // This is asked after the references have been opened; the final argument of the fill lets the
    // new format replace the one set in Test_File_Header.
    if (Dcp_Holds_Imf_Composition(*this)) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"IMF PKL", true);
        Clear_Field_By_Name(StreamKind::General, 0, "Format_Version");
    }
}

std::int64_t File_DcpPkl::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (Dcp_Is_Referenced(*this)) return 0;
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
