// The analyses that a package parser runs by itself on a file it names from its own name or from a short name in
// its data (a package's asset map or packing list, a clip's media file), instead of handing it to the referenced-
// files resolver. Such a file opens only when the resolver's own check allows it (a regular file inside the
// package folder, links followed); the analyses count towards the nesting bound of referenced analyses, and take
// their settings as options of their own: the process-wide ones never change.
#pragma once

#include "framework/Nested_Analysis.h"

#include "WideString.h"

#include <functional>
#include <memory>

namespace orbicle {

class File__Analyze;

enum class Companion_Kind {
    // A document read for what it lists: parse speed 0, no demux, no events.
    Document,
    // Essence the parser's file describes: the parser's parse speed and DV analysis, and its events go to the
    // parser's caller as the resolver's referenced analyses do.
    Media,
    // A file of a disc structure read for its streams (the Blu-ray playlists, clip information and transport
    // streams, the DVD video object): the parser's parse speed and caption setting; no events.
    Structure,
};

// True when the companion file may be opened (the name to open, links followed, goes into opened). A "file:" URL
// form is decoded as referenced names are, and a relative name lies in the parser's folder.
bool Companion_File_Allowed(const File__Analyze& parser, const vosk::WideString& name,
                            const vosk::WideString& package_folder, vosk::WideString& opened);

// A name that a parser built from its own source name, which is relative to the current folder when the source's is
// (a disc opened as "Disc/BDMV"), as the functions below take it: absolute, since they place a relative name in the
// parser's folder.
vosk::WideString Companion_Name_From_Current_Folder(const vosk::WideString& name);
// The package root of a manifest or index that lists files (DASH, HLS, HDS, Smooth Streaming, DXW): its own folder,
// or, when it was itself opened as a reference of another document, that document's folder, provided it holds the
// manifest's folder (a variant playlist in a subfolder of its master's). Empty: the manifest's own folder.
vosk::WideString Manifest_Package_Root(const File__Analyze& parser);

// The analysis of the companion, run to its end; null when the file may not be opened, when the nesting is full or
// when no parser recognised it. package_folder: the package root (the parser's own folder when empty). prepare,
// when given, sets the options of the parser's own that the analysis takes before it opens.
std::unique_ptr<Nested_Analysis>
Open_Companion_Analysis(File__Analyze& parser, const vosk::WideString& name, const vosk::WideString& package_folder,
                        Companion_Kind kind,
                        const std::function<void(Nested_Analysis&)>& prepare = std::function<void(Nested_Analysis&)>());

} // namespace orbicle
