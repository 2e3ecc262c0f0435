// Reader_Directory: media that arrive as a folder tree rather than as one file.
//
// A Blu-ray disc (a "BDMV" folder holding "index.bdmv" and "MovieObject.bdmv"), a P2 card ("CONTENTS/CLIP/" with
// the clip XML files beside the card's essence folders) and an XDCAM disc (a "Clip" folder beside "Edit",
// "General" and "Sub") are handled in two places:
// - when the list expands a folder, Remove_Package_Members reduces the listing so that each package is analysed
//   once: a Blu-ray disc through its BDMV folder, a P2 card and an XDCAM disc through their clip XML files. Only
//   the package's own members go; anything else in the listing stays.
// - when an analysis is given an existing folder, Open_And_Parse opens it as one source through the parser of
//   its package kind.
// Names use "/" as the path separator; every text test is exact and case-sensitive.
#pragma once

#include "core/Reader__Base.h"

#include "WideString.h"
#include "WideStringList.h"

namespace orbicle {

class Reader_Directory : public Reader__Base {
public:
    // 1 when a package parser took the folder (and, for P2 and XDCAM, its clip was recognised); 0 otherwise.
    int Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) override;

    // The three reductions below, in this order. Names are replaced or removed, never added.
    static void Remove_Package_Members(vosk::WideStringList& names);
    // ".../BDMV/index.bdmv", with ".../BDMV/MovieObject.bdmv" in the list, becomes ".../BDMV"; the other names
    // inside that BDMV folder go.
    static void Remove_Bdmv_Members(vosk::WideStringList& names);
    // A clip file ".../CONTENTS/CLIP/" + 10 characters marks a card: the names of the card's other CONTENTS
    // folders and its "LASTCLIP.TXT" go; every name inside CLIP stays.
    static void Remove_P2_Members(vosk::WideStringList& names);
    // An ".XML" file directly in ".../Clip/", whose disc root also holds the folders Edit, General and Sub (tested
    // on disk), marks a disc: its other names in Clip, Edit, General and Sub and its index files go; the clip XML
    // files stay.
    static void Remove_Xdcam_Members(vosk::WideStringList& names);

    // Open the first clip XML file (in code-unit order) of a P2 "CONTENTS" folder's "CLIP" folder, or of an
    // XDCAM folder's "Clip" folder, once the parser of the kind could be installed: 1 when the clip was
    // recognised, 0 otherwise.
    static int Open_P2_Clip(Orbicle_Internal& analysis, const vosk::WideString& folder);
    static int Open_Xdcam_Clip(Orbicle_Internal& analysis, const vosk::WideString& folder);
};

} // namespace orbicle
