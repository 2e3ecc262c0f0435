// Throughput of the JPEG parser at parse speed 1 from the page cache over a Motion JPEG stream (one JPEG image per
// frame, concatenated), against a plain read loop (what `dd if=FILE of=/dev/null bs=64k` does) over the same file,
// in one run. The parser reads each frame's headers and scans its entropy-coded data for the end-of-image marker
// (target at most 2 times the read loop); its memory stays at one frame's buffer.
//
//   Jpeg_Read_Bench FILE      (for example the stream of `ffmpeg -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 360
//                              -c:v mjpeg -q:v 2 -f mjpeg big.mjpeg`)
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/image/File_Jpeg.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Jpeg_Read_Buffer = 64 * 1024;

// Reads the file in 64 KiB buffers behind the tail the parser keeps, as the file reader does; the seconds taken.
template <typename Feed> double Jpeg_Read_Loop(const std::string& path, std::size_t room, Feed feed) {
    std::vector<std::uint8_t> buffer(room + Jpeg_Read_Buffer);
    std::uint8_t* const start = buffer.data() + room;
    const auto begin = std::chrono::steady_clock::now();
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    for (;;) {
        const ssize_t count = read(descriptor, start, Jpeg_Read_Buffer);
        if (count <= 0) break;
        if (!feed(start, static_cast<std::uint64_t>(count))) break;
    }
    close(descriptor);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double Jpeg_Parse(const std::string& path, std::uint64_t& frames) {
    orbicle::Analysis_Config config;
    config.Set_File_ParseSpeed(1.0F);
    std::string trace;
    orbicle::File_Jpeg parser;
    parser.Attach_Analysis(&config, &trace);
    parser.Open_Input(std::filesystem::file_size(path));
    const double seconds = Jpeg_Read_Loop(path, 0, [&](const std::uint8_t* data, std::uint64_t count) {
        parser.Feed_Buffer(data, count);
        return !parser.Is_Finished();
    });
    parser.Finalize_Input();
    frames = parser.Frame_Count;
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: Jpeg_Read_Bench FILE\n");
        return 1;
    }
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const std::string path = argv[1];
    double read = 1e30, parse = 1e30;
    std::uint64_t frames = 0;
    for (int run = 0; run < 3; ++run) {
        read = std::min(read, Jpeg_Read_Loop(path, 0, [](const std::uint8_t*, std::uint64_t) { return true; }));
        parse = std::min(parse, Jpeg_Parse(path, frames));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("JPEG %8.3f s / %6.3f s = %6.2f (target at most 2)%s, %llu frames counted, peak %ld kB\n", parse, read,
                parse / read, parse / read <= 2 ? "" : "  MISSED", static_cast<unsigned long long>(frames),
                usage.ru_maxrss);
    return 0;
}
