// What the readers of a digital cinema package (DCP, Interop and SMPTE ST 429) and of an interoperable master
// package (IMF, SMPTE ST 2067) share: the assets of the package inventory, the namespaces of the documents, and
// the opening of another document of the package (the asset map beside a packing list or a composition playlist,
// the packing list that an asset map designates).
#pragma once

#include "framework/Nested_Analysis.h"

#include "WideString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

class File__Analyze;
class File__References_Resolver;

// One asset of a package.
struct Dcp_Asset {
    // 1 picture track file, 2 sound track file, 4 an asset of another type, 7 not known, 8 composition playlist,
    // 9 the packing list that the asset map designates (1, 2, 4 and 7 are stream kinds).
    static constexpr std::int32_t Kind_Picture = 1;
    static constexpr std::int32_t Kind_Sound = 2;
    static constexpr std::int32_t Kind_Other = 4;
    static constexpr std::int32_t Kind_Unknown = 7;
    static constexpr std::int32_t Kind_Playlist = 8;
    static constexpr std::int32_t Kind_Packing_List = 9;

    std::int32_t Kind = Kind_Unknown;
    std::string Id; // compared byte for byte
    std::string OriginalFileName;
    std::string AnnotationText;
    std::vector<std::string> Paths; // one per chunk of the asset map
};

// The namespaces of the package documents: the ASDCP prototype (Interop) ones, SMPTE ST 429-7, -8 and -9, and
// SMPTE ST 2067-2 and -3.
namespace dcp_ns {
inline constexpr std::string_view Interop_Pkl = "http://www.digicine.com/PROTO-ASDCP-PKL-20040311#";
inline constexpr std::string_view Interop_Am = "http://www.digicine.com/PROTO-ASDCP-AM-20040311#";
inline constexpr std::string_view Interop_Cpl = "http://www.digicine.com/PROTO-ASDCP-CPL-20040511#";
inline constexpr std::string_view Smpte_Cpl = "http://www.smpte-ra.org/schemas/429-7/2006/CPL";
inline constexpr std::string_view Smpte_Pkl = "http://www.smpte-ra.org/schemas/429-8/2007/PKL";
inline constexpr std::string_view Smpte_Am = "http://www.smpte-ra.org/schemas/429-9/2007/AM";
inline constexpr std::string_view Imf_Pkl = "http://www.smpte-ra.org/schemas/2067-2/2016/PKL";
// The IMF documents' namespaces are "…/schemas/2067-N/" and the year of the edition, or "XXXX" in the draft text.
inline constexpr std::string_view Imf_Schemas = "http://www.smpte-ra.org/schemas/";
inline constexpr std::string_view Imf_Cpl_Part = "2067-3";  // the composition playlist
inline constexpr std::string_view Imf_Core_Part = "2067-2"; // the core constraints (the sequences)
} // namespace dcp_ns

// True when the namespace is that of the given part of SMPTE ST 2067 in any edition: the year of every edition
// (2013, 2016, 2020 ...), or the draft text's "XXXX". Packages are written with whichever edition their tool
// follows, and a later edition keeps the elements of the earlier ones.
bool Dcp_Is_Imf_Namespace(std::string_view ns, std::string_view part);

// Where the asset map of the package a document lies in was found: "ASSETMAP.xml", else "ASSETMAP" (older Interop
// packages), in the document's folder or in one of the folders above it.
struct Dcp_Asset_Map_Place {
    vosk::WideString Name;   // to open, relative to the document's folder ("../ASSETMAP.xml"); empty: none found
    vosk::WideString Prefix; // the asset map's folder relative to the document's ("", "../" ...): its paths lie there
    vosk::WideString Root;   // that folder, links followed, when above the document's: the package root
};

// The asset map of the document's package. The package root holds the asset map; a document may lie in a folder of
// its own below it (a composition playlist in "CPL/"), so the folders above are looked in too, at most
// parent_levels of them, and never above the folder of the document that named this one.
Dcp_Asset_Map_Place Dcp_Find_Asset_Map(const File__Analyze& parser, std::size_t parent_levels);

// Opens another document of the package with an analysis of its own (as a reference, at parse speed 0, without
// demux) by the parser of that short name alone, and answers it when its General "Format" is one of the two names;
// null otherwise. Only that parser's formats are of use, so no other parser tries a document it does not accept.
// package_folder: the package root when above the parser's folder (empty: the parser's folder).
std::unique_ptr<Nested_Analysis> Dcp_Open_Companion(File__Analyze& parser, const vosk::WideString& name,
                                                    const vosk::WideString& package_folder, const char16_t* parser_name,
                                                    const char16_t* format_1, const char16_t* format_2);

// The resolver's references made from the playlists of an inventory: one per asset of kind 8 with exactly one
// path, IDs 1, 2 ...
void Dcp_Reference_Playlists(File__References_Resolver& resolver, const std::vector<Dcp_Asset>& assets);

// True when a stream of the parser (Video to Menu) was merged from an IMF composition playlist: its "MuxingMode"
// begins with "IMF CPL".
bool Dcp_Holds_Imf_Composition(File__Analyze& parser);

// The parser is opened as a reference of another analysis ("File_IsReferenced").
bool Dcp_Is_Referenced(const File__Analyze& parser);

// The text of an element as a wide text; empty when it has none.
vosk::WideString Dcp_Text(const char* utf8);

} // namespace orbicle
