// The table of the fuzz targets built into the fuzz and replay programs (generated from fuzz/CMakeLists.txt), and
// the choice of the target that a program runs: the one its name, without folder and prefix, names. The programs
// are started through links named fuzz_<name> and replay_<name>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trelvox_fuzz {

struct Fuzz_Target {
    const char* Name;
    int (*Run)(const std::uint8_t* data, std::size_t size);
    int (*Initialize)(int* argc, char*** argv); // null when the target sets nothing up
};

extern const Fuzz_Target Fuzz_Targets[];
extern const std::size_t Fuzz_Target_Count;

// The target named by the program name (argv[0]) after its folder and the prefix ("fuzz_", "replay_"). When none
// matches, the known names are written to the error output and null is returned.
const Fuzz_Target* Target_Of_Program(const char* program, const char* prefix);

} // namespace trelvox_fuzz
