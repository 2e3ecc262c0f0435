// The memory an AAF file costs: sparse AAF files of 20 MB, 200 MB and 2 GB (512-byte sectors) whose locators are
// in their first megabyte, each described in a child process of its own; prints the child's maximum resident size
// and time. The file is never held: what grows with the file is the FAT (4 bytes per 512-byte sector, 1/128 of the
// file), read whole before the directory.
//
//     build/bench/Aaf_Memory_Bench
#include "core/Orbicle_Internal.h"

#include "../tests/support/Cfb_Writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "aaf-memory-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    for (const std::uint64_t megabytes : {20u, 200u, 2000u}) {
        trelvox_test::Cfb_Writer writer;
        writer.Filler_Sectors = megabytes * 2048;
        writer.Filler_At_End = true;
        writer.Streams = {{u"Locators", trelvox_test::Cfb_Writer::Property_Set(
                                            {trelvox_test::Cfb_Writer::Locator("file:///Volumes/Media/a.dv")})}};
        const std::string path = folder + "/edit.aaf";
        writer.Write(path);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            orbicle::Orbicle_Internal analysis;
            vosk::WideString name;
            name.Decode_Utf8(path);
            analysis.Open_File(name);
            const bool found = analysis.Get_Field_By_Name(orbicle::StreamKind::General, 0, u"Format") == u"AAF";
            std::_Exit(found ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%5llu MB file: maximum resident size %.1f MB, %.3f s%s\n",
                    static_cast<unsigned long long>(std::filesystem::file_size(path) / 1000000),
                    usage.ru_maxrss / 1024.0, seconds,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
