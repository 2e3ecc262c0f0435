// Replays fuzz inputs through a fuzz target without libFuzzer: every file named on the command line, and every
// file of every folder named there (in name order), is run once through the target's entry point, after its set-up
// when it has one. The target is the one that the program's name names (replay_<name>, a link to this program).
// The test suite runs it over the committed corpus and the regression inputs; a crash or a sanitizer report ends
// the process, and the name printed last is the input that caused it. Exit code 2 when the program's name names no
// target, 1 when nothing was replayed.
#include "Fuzz_Targets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> Inputs_Of(const std::filesystem::path& name) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(name, error))
            // Hidden files (".gitkeep") are not inputs.
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    } else if (std::filesystem::is_regular_file(name, error)) {
        inputs.push_back(name);
    } else {
        std::fprintf(stderr, "replay: %s: no such file or folder\n", name.c_str());
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const trelvox_fuzz::Fuzz_Target* target = trelvox_fuzz::Target_Of_Program(argc > 0 ? argv[0] : nullptr, "replay_");
    if (!target) return 2;
    if (target->Initialize) target->Initialize(&argc, &argv);
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& input : Inputs_Of(argv[i])) {
            // Read whole, into a buffer of exactly the input's size, so that a read past the input's end is
            // caught as under libFuzzer.
            std::ifstream file(input, std::ios::binary | std::ios::ate);
            const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
            std::vector<std::uint8_t> exact(size > 0 ? static_cast<std::size_t>(size) : 0);
            file.seekg(0);
            file.read(reinterpret_cast<char*>(exact.data()), static_cast<std::streamsize>(exact.size()));
            if (static_cast<std::size_t>(file.gcount()) != exact.size()) {
                exact.resize(static_cast<std::size_t>(file.gcount()));
                exact.shrink_to_fit();
            }
            std::printf("replay: %s (%zu bytes)\n", input.c_str(), exact.size());
            std::fflush(stdout);
            target->Run(exact.empty() ? nullptr : exact.data(), exact.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed ? 0 : 1;
}
