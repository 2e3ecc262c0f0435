/*
 * Reduces the program path to a bare target name and looks for an exact match in the table; the
 * result points into that table, so callers don't free it.
 */
#include "Fuzz_Targets.h"

#include <cstdio>
#include <cstring>

namespace trelvox_fuzz {

const Fuzz_Target* Target_Of_Program(const char* program, const char* prefix) {
    const char* name = program ? program : "";
    // "/out/fuzz_ttml" becomes "fuzz_ttml" here, then "ttml" once the prefix is skipped.
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    const std::size_t prefix_size = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefix_size) == 0) {
        name += prefix_size;
        for (std::size_t i = 0; i < Fuzz_Target_Count; ++i)
            if (std::strcmp(Fuzz_Targets[i].Name, name) == 0) return &Fuzz_Targets[i];
    }
    // A wrong prefix and an unknown name both end here; the prefix stands in for a null program,
    // which %s can't print.
    std::fprintf(stderr, "%s: start this program through one of its links:", program ? program : prefix);
    for (std::size_t i = 0; i < Fuzz_Target_Count; ++i)
        std::fprintf(stderr, " %s%s", prefix, Fuzz_Targets[i].Name);
    std::fprintf(stderr, "\n");
    return nullptr;
}

} // namespace trelvox_fuzz
