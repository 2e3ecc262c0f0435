// The listing of a long image sequence beside a sequence side file: two numbered folders of 100,000 empty numbered
// files each, listed by the side-file parser (its probing only, nothing opened), against `find FOLDER -type f | wc
// -l` on the same tree; best of five runs each (target: at most 5 times find). The tree is made in a scratch folder
// (FOLDER, or /dev/shm when there is one) and removed at the end.
//
//     build/bench/Sequence_List_Bench [files per folder, default 100000]
#include "config/Analysis_Config.h"
#include "parsers/package/File_SequenceInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string Side_File = "<?xml version=\"1.0\"?>\n<SEQUENCEINFO/>\n";

double Seconds_Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t List(const std::string& side_file) {
    orbicle::Analysis_Config config;
    orbicle::File_SequenceInfo parser;
    parser.Attach_Analysis(&config, nullptr);
    parser.Source_Name.Decode_Utf8(side_file);
    parser.Open_Input(Side_File.size());
    parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(Side_File.data()), Side_File.size());
    if (!parser.Resolver || parser.Resolver->Count_Sources() != 1) return 0;
    return parser.Resolver->Sources[0]->FileNames.size();
}

} // namespace

int main(int argc, char** argv) {
    const unsigned per_folder = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000;
    const char* base = std::getenv("FOLDER");
    std::string pattern = std::string(base ? base : (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp")) +
                          "/sequence-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    const std::string reel = pattern + "/Reel";
    for (int folder = 0; folder < 2; ++folder) {
        const std::string sub = reel + "/Reel_000" + std::to_string(folder);
        std::filesystem::create_directories(sub);
        char name[64];
        for (unsigned k = 0; k < per_folder; ++k) {
            std::snprintf(name, sizeof name, "/Reel_%06u.dpx", k);
            const int fd = ::open((sub + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    std::ofstream(reel + "/x.xml") << Side_File;

    double best_list = 1e9, best_find = 1e9;
    std::uint64_t names = 0;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        names = List(reel + "/x.xml");
        best_list = std::min(best_list, Seconds_Since(start));
        start = std::chrono::steady_clock::now();
        const int status = std::system(("find '" + reel + "' -type f | wc -l >/dev/null").c_str());
        best_find = std::min(best_find, Seconds_Since(start));
        if (status != 0) break;
    }
    std::printf("names %llu, listing %.3f s, find %.3f s, ratio %.2f (target at most 5)\n",
                static_cast<unsigned long long>(names), best_list, best_find, best_list / best_find);
    std::filesystem::remove_all(pattern);
    return names == 2ull * per_folder ? 0 : 1;
}
