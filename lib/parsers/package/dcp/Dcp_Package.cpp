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

vosk::WideString Dcp_Asset_Map_Name(const File__Analyze& parser) {
    // A relative name lies in the parser's folder, which the check and the opening put in front of it.
    vosk::WideString name = u"ASSETMAP.xml";
    vosk::WideString opened;
    if (Companion_File_Allowed(parser, name, vosk::WideString(), opened)) return name;
    name.resize(name.size() - 4);
    if (Companion_File_Allowed(parser, name, vosk::WideString(), opened)) return name;
    return {};
}

std::unique_ptr<Nested_Analysis> Dcp_Open_Companion(File__Analyze& parser, const vosk::WideString& name,
                                                    const char16_t* parser_name, const char16_t* format_1,
                                                    const char16_t* format_2) {
    std::unique_ptr<Nested_Analysis> analysis = Open_Companion_Analysis(
        parser, name, vosk::WideString(), Companion_Kind::Document, [parser_name](Nested_Analysis& companion) {
            companion.Options().Set_File_ForceParser(parser_name);
            companion.Options().Forced_Parser_Only = true;
        });
    if (!analysis) return nullptr;
    const vosk::WideString format = analysis->Get_Field_By_Name(StreamKind::General, 0, u"Format");
    if (format != format_1 && format != format_2) return nullptr;
    return analysis;
}

void Dcp_Reference_Playlists(File__References_Resolver& resolver, const std::vector<Dcp_Asset>& assets) {
    for (const Dcp_Asset& asset : assets) {
        if (asset.Kind != Dcp_Asset::Kind_Playlist || asset.Paths.size() != 1) continue;
        auto source = std::make_unique<Referenced_Source>();
        source->Append_Path(Dcp_Text(asset.Paths[0].c_str()));
        source->StreamID = resolver.Count_Sources() + 1;
        // Past the resolver's bound the rest is dropped (the resolver says so once).
        if (!resolver.Add_Source(std::move(source))) break;
    }
}

} // namespace orbicle
