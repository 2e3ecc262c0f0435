// The referenced analyses of one source and of everything it refers to, shared by the whole tree of analyses that
// the referenced-files helper opens: a file met again (the same device and inode, or URL) reuses the analysis made
// for it, and at most Limit analyses run; the references beyond are left out with a message. The analyses kept for
// reuse hold at most Kept_Streams_Limit streams together: each stream costs kilobytes and one analysis may hold
// thousands. To make room for a finished analysis, the kept analyses that only its own references used go (and those
// that only theirs used, and so on): a reference to its file reuses its result from then on, so nothing is analysed
// again in a tree of lists that name lists. One that still would take them past the bound is merged for its
// reference and not kept: a later reference to its file is not analysed again (two such files named in turn would
// cost a new analysis at every reference), its streams are counted, not described.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace orbicle {

class Analysis_Config;
class Nested_Analysis;

inline constexpr std::uint64_t Referenced_Analyses_Limit_Default = 1024;
inline constexpr std::uint64_t Referenced_Analyses_Kept_Streams_Default = 16384;

// The bound of streams kept that records made from then on are given (Referenced_Analyses_Kept_Streams_Default
// until set), and its setter, for tests that pass the bound with a small tree of files.
std::uint64_t Referenced_Analyses_Kept_Streams_Limit();
void Set_Referenced_Analyses_Kept_Streams_Limit(std::uint64_t limit);

// A finished analysis kept for reuse.
struct Kept_Analysis {
    std::shared_ptr<Nested_Analysis> Analysis;
    std::uint64_t Streams = 0; // of all kinds
    // The options of the analysis whose references used it (compared, never followed), or null once the references
    // of another analysis used it too.
    const Analysis_Config* User = nullptr;
};

struct Referenced_Analyses {
    std::map<std::string, Kept_Analysis> Done; // finished analyses by file identity
    // The files whose finished analysis was not kept, by identity.
    std::set<std::string> Not_Kept;
    // The parts of files that the pieces of compositions analysed (a file's identity with the piece's edit
    // window): another piece naming the same part of the same file is not analysed again.
    std::set<std::string> Pieces_Done;
    std::uint64_t Count = 0;    // analyses run
    std::uint64_t Measured = 0; // measurements of pieces run (each distinct part once per reference)
    std::uint64_t Limit = Referenced_Analyses_Limit_Default;
    std::uint64_t Kept_Streams = 0; // the streams (all kinds) that the analyses in Done hold
    std::uint64_t Kept_Streams_Limit = Referenced_Analyses_Kept_Streams_Limit();
    // The outermost analysis keeps the analyses of its references once they are merged (it was asked to keep what
    // it read, for seeking, or reads packet by packet): the analyses it refers to then keep theirs too. Otherwise
    // each analysis of the tree frees them once merged, as the outermost does: every referenced analysis is made to
    // keep its own results for its parent's merge, and without this it would also hold every analysis below it.
    bool Keep_Analyses = true;

    // The tree's analyses are done: those kept for reuse go.
    void Clear_Done() {
        Done.clear();
        Not_Kept.clear();
        Kept_Streams = 0;
    }
};

// The limit that the analysis was given with "File_References_Limit" (an empty value: the default).
std::uint64_t Referenced_Analyses_Limit(const Analysis_Config& config);

} // namespace orbicle
