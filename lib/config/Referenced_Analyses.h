// The referenced analyses of one source and of everything it refers to, shared by the whole tree of analyses that
// the referenced-files helper opens: a file met again (the same device and inode, or URL) reuses the analysis made
// for it, and at most Limit analyses run; the references beyond are left out with a message.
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

struct Referenced_Analyses {
    std::map<std::string, std::shared_ptr<Nested_Analysis>> Done; // finished analyses by file identity
    // The parts of files that the pieces of compositions analysed (a file's identity with the piece's edit
    // window): another piece naming the same part of the same file is not analysed again.
    std::set<std::string> Pieces_Done;
    std::uint64_t Count = 0;    // analyses run
    std::uint64_t Measured = 0; // measurements of pieces run (each distinct part once per reference)
    std::uint64_t Limit = Referenced_Analyses_Limit_Default;
};

// The limit that the analysis was given with "File_References_Limit" (an empty value: the default).
std::uint64_t Referenced_Analyses_Limit(const Analysis_Config& config);

} // namespace orbicle
