/*
 * Finds a package's asset map beside or above a document, opens companion documents with a forced
 * parser, and turns playlist assets into references for the resolver. The search yields a name,
 * the prefix of parent steps it needed and the root folder it was allowed under; opening takes a
 * name and a package folder in the same way and checks the resulting format. The remaining
 * functions are small tests on a parser's streams, options or namespace. Nothing is kept between
 * calls.
 */
#include "parsers/package/dcp/Dcp_Package.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__References_Resolver.h"
#include "parsers/package/Package_Companion.h"

namespace orbicle {

vosk::WideString Dcp_Text(const char* utf8) {
    vosk::WideString text;
    if (utf8) text.Decode_Utf8(utf8);
    return text;
}

bool Dcp_Holds_Imf_Composition(File__Analyze& parser) {
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                  StreamKind::Image, StreamKind::Menu})
        for (std::uint64_t position = 0; position < parser.Count_Streams(kind); ++position)
            if (parser.Query_Field_By_Name_Ref(kind, position, "MuxingMode").starts_with(u"IMF CPL")) return true;
    return false;
}

bool Dcp_Is_Referenced(const File__Analyze& parser) {
    return parser.Per_File_Config && parser.Per_File_Config->Get_File_IsReferenced();
}

bool Dcp_Is_Imf_Namespace(std::string_view ns, std::string_view part) {
    // A namespace shorter than the prefix gives a shorter substr, so it fails here and
    // remove_prefix cannot run past its end.
    if (ns.substr(0, dcp_ns::Imf_Schemas.size()) != dcp_ns::Imf_Schemas) return false;
    ns.remove_prefix(dcp_ns::Imf_Schemas.size());
    // The 5 is the slash and four year characters: a part "abc" takes "abc/2016" (3 + 5 = 8) but
    // not "abc/2016/x". Testing the size first keeps ns[part.size()] in range.
    if (ns.size() != part.size() + 5 || ns.substr(0, part.size()) != part || ns[part.size()] != '/') return false;
    const std::string_view year = ns.substr(part.size() + 1);
    if (year == "XXXX") return true;
    for (const char c : year)
        if (c < '0' || c > '9') return false;
    return true;
}

Dcp_Asset_Map_Place Dcp_Find_Asset_Map(const File__Analyze& parser, std::size_t parent_levels) {
    using vosk::WideString;
    // The folders above are those of the document's own name with its links followed; a document named by another
    // stays inside that one's folder (the package root it was opened from).
    WideString folder;
    // With no parent levels, or a source name that is a URL, folder stays empty and only level 0
    // is tried.
    if (parent_levels > 0 && parser.Source_Name.find(u"://") == WideString::npos) {
        WideString own;
        if (File__References_Resolver::Check_Local_File(parser.Source_Name, WideString(), WideString(),
                                                        Analysis_Config::References_Scope_Local, own))
            folder = vosk::Get_Path_Directory(own);
    }
    const WideString limit = Manifest_Package_Root(parser);
    WideString prefix;
    for (std::size_t level = 0; level <= parent_levels; ++level) {
        if (level > 0) {
            // The climb ends at the package root: from two folders below it, levels 1 and 2 are
            // tried ("../", "../../") and level 3 stops here.
            if (folder.empty() || (!limit.empty() && folder == limit)) break;
            folder = vosk::Get_Path_Directory(folder);
            if (folder.empty()) break;
            prefix += u"../";
        }
        // Both names are tried before going up, so the nearest folder wins.
        for (const char16_t* name : {u"ASSETMAP.xml", u"ASSETMAP"}) {
            // A relative name lies in the parser's folder, which the check and the opening put in front of it.
            Dcp_Asset_Map_Place place{prefix + name, prefix, level > 0 ? folder : WideString()};
            WideString opened;
            if (Companion_File_Allowed(parser, place.Name, place.Root, opened)) return place;
        }
    }
    return {};
}

std::unique_ptr<Nested_Analysis> Dcp_Open_Companion(File__Analyze& parser, const vosk::WideString& name,
                                                    const vosk::WideString& package_folder, const char16_t* parser_name,
                                                    const char16_t* format_1, const char16_t* format_2) {
    std::unique_ptr<Nested_Analysis> analysis = Open_Companion_Analysis(
        parser, name, package_folder, Companion_Kind::Document, [parser_name](Nested_Analysis& companion) {
            companion.Options().Set_File_ForceParser(parser_name);
            companion.Options().Forced_Parser_Only = true;
        });
    if (!analysis) return nullptr;
    const vosk::WideString format = analysis->Get_Field_By_Name(StreamKind::General, 0, u"Format");
    // A companion of any other format is released on this return, and the caller gets null as if
    // none had opened.
    if (format != format_1 && format != format_2) return nullptr;
    return analysis;
}

void Dcp_Reference_Playlists(File__References_Resolver& resolver, const std::vector<Dcp_Asset>& assets) {
    for (const Dcp_Asset& asset : assets) {
        // An asset with no path or with several is skipped.
        if (asset.Kind != Dcp_Asset::Kind_Playlist || asset.Paths.size() != 1) continue;
        auto source = std::make_unique<Referenced_Source>();
        source->Append_Path(Dcp_Text(asset.Paths[0].c_str()));
        // Counted before the source is added, so IDs start at 1 in an empty resolver.
        source->StreamID = resolver.Count_Sources() + 1;
        // Past the resolver's bound the rest is dropped (the resolver says so once).
        if (!resolver.Add_Source(std::move(source))) break;
    }
}

} // namespace orbicle
