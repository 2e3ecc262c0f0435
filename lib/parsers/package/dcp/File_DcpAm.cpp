/*
 * Reads an asset map into Assets, completes those records from the packing list it designates, and
 * makes references of the composition playlists among them. Test_File_Header does this in one
 * call: it checks the root, parses the document, gathers the assets, then opens the packing list
 * as a companion and merges its records by Id. The merge has to come before the playlists are
 * referenced, because the asset map by itself gives no kind but that of the packing list.
 * Conclude_Streams opens the references later and judges from the streams they bring whether the
 * package is an IMF one.
 */
#include "parsers/package/dcp/File_DcpAm.h"

#include "config/Analysis_Config.h"
#include "parsers/package/Xml_Namespaces.h"
#include "parsers/package/dcp/File_DcpPkl.h"

#include <tinyxml2.h>

#include <string_view>
#include <unordered_map>

namespace orbicle {

namespace {

// The path of a chunk: the text of its last "Path" that has one.
std::string Am_Chunk_Path(const tinyxml2::XMLElement* chunk, std::string_view ns) {
    // A "Path" without text does not displace an earlier one that has some. A chunk with no usable
    // path still answers an empty string, so an asset keeps one entry per chunk and the size of
    // Paths can be read as a chunk count.
    const char* path = nullptr;
    for (const tinyxml2::XMLElement* child = chunk->FirstChildElement(); child; child = child->NextSiblingElement())
        if (Xml_Is_Element(child, "Path", ns) && child->GetText()) path = child->GetText();
    return path ? std::string(path) : std::string();
}

} // namespace

File_DcpAm::File_DcpAm() {
    Parser_Label = "DcpAm";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 0x65;
    References_Flag = 1;
    Pause_After_References = true;
}

// Indexes the packing list by Id first, then passes once over Assets, so the two lists are not
// compared pair by pair. For two records of one Id, the first with kind 7, no file name and
// annotation "a", the second with kind 8, name "x.xml" and annotation "b", the asset is offered
// kind 8, "x.xml" and "a".
void File_DcpAm::Take_Packing_List_Info(const std::vector<Dcp_Asset>& packing_list) {
    // What the packing-list records of an Id give in turn: the first kind that is known, the first texts that
    // are not empty.
    struct Known {
        std::int32_t Kind = Dcp_Asset::Kind_Unknown;
        // Null means that no record gave the text yet. Both pointers lead into packing_list, which
        // must stay unchanged during the call.
        const std::string* OriginalFileName = nullptr;
        const std::string* AnnotationText = nullptr;
    };
    // The keys are views of the records' own Id strings, so nothing is copied while the index is
    // built.
    std::unordered_map<std::string_view, Known> by_id;
    for (const Dcp_Asset& record : packing_list) {
        Known& known = by_id[record.Id];
        if (known.Kind == Dcp_Asset::Kind_Unknown) known.Kind = record.Kind;
        if (!known.OriginalFileName && !record.OriginalFileName.empty())
            known.OriginalFileName = &record.OriginalFileName;
        if (!known.AnnotationText && !record.AnnotationText.empty()) known.AnnotationText = &record.AnnotationText;
    }
    for (Dcp_Asset& asset : Assets) {
        const auto found = by_id.find(asset.Id);
        if (found == by_id.end()) continue;
        // A packing list that lists itself cannot change the asset flagged as such: its kind is
        // already 9, not 7.
        if (asset.Kind == Dcp_Asset::Kind_Unknown) asset.Kind = found->second.Kind;
        if (asset.OriginalFileName.empty() && found->second.OriginalFileName)
            asset.OriginalFileName = *found->second.OriginalFileName;
        if (asset.AnnotationText.empty() && found->second.AnnotationText)
            asset.AnnotationText = *found->second.AnnotationText;
    }
}

bool File_DcpAm::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    const std::string_view ns = look.Namespace();
    // Also serves as the verdict: it stays null unless both the local name and the namespace fit.
    const char16_t* version = nullptr;
    if (look.Local_Name() == "AssetMap") {
        if (ns == dcp_ns::Interop_Am) version = u"Interop";
        if (ns == dcp_ns::Smpte_Am) version = u"SMPTE";
    }
    if (!version) {
        Reject_Parser("DcpAm");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DcpAm");
        return false;
    }
    Accept_Parser("DcpAm");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DCP AM");
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", version);
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);
    // Has to precede the reading, as Resolver is dereferenced further down without a test.
    Create_Resolver(this, Per_File_Config);

    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* child_ns = nullptr;
        const std::string_view local = Xml_Get_Element_Namespace(child, child_ns);
        // Elements of a foreign namespace are passed over, even when their local name is a known
        // one.
        if (!child_ns || ns != child_ns) continue;
        if (local == "AssetList") {
            for (const tinyxml2::XMLElement* asset = child->FirstChildElement(); asset;
                 asset = asset->NextSiblingElement()) {
                if (!Xml_Is_Element(asset, "Asset", ns)) continue;
                Dcp_Asset record;
                for (const tinyxml2::XMLElement* item = asset->FirstChildElement(); item;
                     item = item->NextSiblingElement()) {
                    if (Xml_Is_Element(item, "ChunkList", ns)) {
                        for (const tinyxml2::XMLElement* chunk = item->FirstChildElement(); chunk;
                             chunk = chunk->NextSiblingElement())
                            if (Xml_Is_Element(chunk, "Chunk", ns)) record.Paths.push_back(Am_Chunk_Path(chunk, ns));
                    } else if (Xml_Is_Element(item, "Id", ns)) {
                        if (item->GetText()) record.Id = item->GetText();
                    } else if (Xml_Is_Element(item, "PackingList", ns)) {
                        if (item->GetText() && std::string_view(item->GetText()) == "true") {
                            // The index this record gets when it is pushed below: with two assets
                            // already held, it is 2. A later flagged asset takes the index over,
                            // while the earlier one keeps its kind.
                            PackingList_Index = Assets.size();
                            record.Kind = Dcp_Asset::Kind_Packing_List;
                        }
                    }
                }
                // Pushed even without an Id or a path: leaving out a flagged asset would make
                // PackingList_Index point at the one after it.
                Assets.push_back(std::move(record));
            }
        } else if (const char* text = child->GetText()) {
            if (local == "Creator")
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", Dcp_Text(text));
            else if (local == "IssueDate")
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", Dcp_Text(text));
            else if (local == "Issuer")
                Fill_Field_By_Name(StreamKind::General, 0, "EncodedBy", Dcp_Text(text));
        }
    }

    // The packing list this asset map designates, in its folder (also when the asset map is itself a reference).
    if (PackingList_Index < Assets.size() && Assets[PackingList_Index].Paths.size() == 1) {
        // Reached with exactly one path, since a packing list split over several chunks has no
        // single file to open.
        const vosk::WideString name = Dcp_Text(Assets[PackingList_Index].Paths[0].c_str());
        if (const auto companion =
                Dcp_Open_Companion(*this, name, vosk::WideString(), u"DcpPkg", u"DCP PKL", u"IMF PKL")) {
            // The parser belongs to the companion, so this pointer ends with the block; what is
            // needed from it is copied into Assets and into streams of this parser.
            File__Analyze* parsed = companion->Result_Parser();
            if (const auto* packing_list = dynamic_cast<const File_DcpPkl*>(parsed)) {
                // Gives the playlists their kind 8, without which the step after this block finds
                // none to reference.
                Take_Packing_List_Info(packing_list->Assets);
                for (std::uint64_t position = 0; position < parsed->Count_Streams(StreamKind::Other); ++position)
                    Import_Stream(*parsed, StreamKind::Other, position, Create_Stream(StreamKind::Other));
            }
        }
    }

    if (!Dcp_Is_Referenced(*this)) {
        // Left out when another analysis opened this asset map: the playlist parser does so to
        // learn the paths, and would otherwise see its own playlist referenced again from here.
        Dcp_Reference_Playlists(*Resolver, Assets);
        Resolver->Pieces_Per_File = true;
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DcpAm::Conclude_Streams() {
    Open_Referenced_Sources();
    // Tested after the references are opened, because the streams looked for are merged from them.
    // The root cannot tell the two package types apart: an IMF asset map is accepted here under
    // the same SMPTE namespace and first labelled as a DCP one.
    if (Dcp_Holds_Imf_Composition(*this)) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"IMF AM", true);
        Clear_Field_By_Name(StreamKind::General, 0, "Format_Version");
    }
}

std::int64_t File_DcpAm::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
