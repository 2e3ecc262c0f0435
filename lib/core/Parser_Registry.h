// Parser_Registry: which format parser reads a source.
//
// Three fixed tables, kept as data in Parser_Table.cpp:
// - the trial list: every parser in the order in which a file is offered to them (the first that accepts keeps
//   the file, so the order decides between formats; File_Unknown, which accepts anything, comes last);
// - the name table: the short names ("DvDif", "Mpeg4", "Bdav" ...) of the "File_ForceParser" option, of the
//   format table and of the folder packages, compared whole and with their letter case;
// - the candidate list of the probe-all parser (File__MultipleParsing), for sources that arrive in buffers.
//
// An entry whose parser class is not part of this build has no factory: it is skipped by the trials and the
// probe, and its name creates nothing.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace orbicle {

class File__Analyze;
class Orbicle_Internal;

// Makes one parser with its default constructor and sets the entry's properties on it.
using Parser_Factory = std::unique_ptr<File__Analyze> (*)();

struct Parser_Entry {
    const char16_t* Name;   // short name (name table only; null in the other lists)
    const char* Class_Name; // the parser class, "File_MpegTs"
    // Properties set right after construction: "P" 4-byte packet prefix, "S" 16-byte packet suffix, "N" no
    // program tables (transport streams); "L" length-delimited (AV1, AV2); "ADIF" or "ADTS" stream form (AAC).
    const char* Properties;
    Parser_Factory Factory; // null while the class is not built
};

// The trials of a file, in order (136 entries).
std::span<const Parser_Entry> Get_Trial_List();
// The short names (134 entries).
std::span<const Parser_Entry> Get_Parser_Name_Table();
// The candidates of the probe-all parser, in order (132 entries).
std::span<const Parser_Entry> Get_Probe_Candidate_List();

// A new parser for a short name (exact match, letter case included), owned by the caller; null when the name is
// not in the table or its class is not built.
std::unique_ptr<File__Analyze> Create_Parser_By_Name(const vosk::WideString& name);

// The trial of every parser on one source. For each trial in order: the analysis's current parser is destroyed,
// a new parser of the trial is installed in its place (Orbicle_Internal::Install_Parser, under the analysis's
// lock) and test_current_parser is called, which feeds the installed parser from the start of the source and
// answers non-zero when it accepted. The first non-zero answer ends the trials with true and leaves that parser
// installed; otherwise the last trial (File_Unknown) stays installed and its answer is the result.
bool Run_Parser_Trials(Orbicle_Internal& analysis, const std::function<int()>& test_current_parser);

} // namespace orbicle
