// Throughput of the MPEG audio and VC-3 parsers at parse speed 1 from the page cache, against a plain read loop
// (what `dd if=FILE of=/dev/null bs=64k` does) over the same file, in one run:
// - File_Mpega over 1 GiB of MPEG audio frames (the 40 frames of tests/fixtures/cbr-id3.mp3, its tags cut off,
//   repeated), fed in 64 KiB buffers as the file reader feeds it, behind the tail it keeps (target at most 4 times
//   the read loop);
// - File_Vc3 over 737 MB of DNxHR frames (tests/fixtures/dnxhr-lb-3.dnxhd repeated 30,000 times), the same way
//   (target at most 2: frames after the fill are passed over whole).
// The files are written to a folder made with mkdtemp (under TMPDIR, else /tmp), read once to fill the page cache,
// and removed at the end. Each figure is the best of three runs; the peak memory does not grow with the stream (the
// parsers keep no per-frame state).
//
//   Codec_Read_Bench
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "parsers/video/vc3/File_Vc3.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The fixtures folder: the build names it; a build of this file alone reads it from the repository's root.
#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

namespace {

constexpr std::size_t Codec_Read_Buffer = 64 * 1024;

std::vector<char> Codec_Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Codec_Write_Copies(const std::string& path, const std::vector<char>& pattern, std::uint64_t copies) {
    std::vector<char> block;
    for (int i = 0; i < 100; ++i)
        block.insert(block.end(), pattern.begin(), pattern.end());
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t written = 0; written < copies && out; written += 100)
        out.write(block.data(),
                  static_cast<std::streamsize>(pattern.size() * std::min<std::uint64_t>(100, copies - written)));
    return static_cast<bool>(out);
}

// Reads the file in 64 KiB buffers, handing each over; feed answers where to read on (a jump of the parser, as the
// file reader makes it), or No_Value to go on, and how many bytes before the next buffer to keep (the parser's kept
// tail): they are copied in front of the next read, as the file reader does, so that the parser finds its tail
// there. The seconds taken.
template <typename Feed> double Codec_Read_Loop(const std::string& path, Feed feed) {
    constexpr std::size_t room = 64 * 1024;
    static std::vector<std::uint8_t> buffer(room + Codec_Read_Buffer);
    std::uint8_t* const start = buffer.data() + room;
    const auto begin = std::chrono::steady_clock::now();
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    std::size_t last = 0;
    std::uint64_t keep = 0;
    for (;;) {
        const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>({keep, last, room}));
        if (kept != 0) std::memmove(start - kept, start + last - kept, kept);
        const ssize_t count = read(descriptor, start, Codec_Read_Buffer);
        if (count <= 0) break;
        last = static_cast<std::size_t>(count);
        const std::uint64_t jump = feed(start, static_cast<std::uint64_t>(count), kept, keep);
        if (jump != orbicle::No_Value) {
            last = 0;
            if (lseek(descriptor, static_cast<off_t>(jump), SEEK_SET) < 0) break;
        }
    }
    close(descriptor);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

template <typename Parser> double Codec_Parse(const std::string& path, std::uint64_t& frames) {
    orbicle::Analysis_Config config;
    config.Set_File_ParseSpeed(1.0F);
    std::string trace;
    Parser parser;
    parser.Attach_Analysis(&config, &trace);
    const std::uint64_t size = std::filesystem::file_size(path);
    parser.Open_Input(size);
    const double seconds = Codec_Read_Loop(
        path, [&](const std::uint8_t* data, std::uint64_t count, std::size_t before, std::uint64_t& keep) {
            if (parser.Is_Finished()) return size;
            config.Fed_Buffer = before != 0 ? data : nullptr;
            config.Fed_Buffer_Bytes_Before = before;
            parser.Feed_Buffer(data, count);
            config.Fed_Buffer = nullptr;
            config.Fed_Buffer_Bytes_Before = 0;
            keep = parser.Buffer_Length;
            const std::uint64_t jump = parser.Goto_Offset;
            if (jump == orbicle::No_Value) return orbicle::No_Value;
            parser.Set_Source_Offset(jump);
            return jump;
        });
    parser.Finalize_Input();
    frames = parser.Query_Field_By_Name(orbicle::StreamKind::Video, 0, "FrameCount").Parse_Int64u() +
             parser.Query_Field_By_Name(orbicle::StreamKind::Audio, 0, "FrameCount").Parse_Int64u();
    return seconds;
}

template <typename Parser> void Codec_Compare(const char* label, const std::string& path, double target) {
    double read = 1e30, parse = 1e30;
    std::uint64_t frames = 0;
    for (int run = 0; run < 3; ++run) {
        read = std::min(read, Codec_Read_Loop(path, [](const std::uint8_t*, std::uint64_t, std::size_t,
                                                       std::uint64_t&) { return orbicle::No_Value; }));
        parse = std::min(parse, Codec_Parse<Parser>(path, frames));
    }
    std::printf("%-10s %8.3f s / %6.3f s = %6.2f (target at most %.0f)%s, %llu frames counted\n", label, parse, read,
                parse / read, target, parse / read <= target ? "" : "  MISSED",
                static_cast<unsigned long long>(frames));
}

} // namespace

int main() {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const char* temporary = std::getenv("TMPDIR");
    std::string folder_template = std::string(temporary && *temporary ? temporary : "/tmp") + "/codec_read_XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("Codec_Read_Bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folder_template;
    const std::string fixtures = TRELVOX_FIXTURES;
    std::vector<char> mp3 = Codec_Read_File(fixtures + "/cbr-id3.mp3");
    // 37 bytes of ID3v2 tag before the frames, 128 bytes of ID3v1 tag after them.
    const std::vector<char> frames(mp3.begin() + 37, mp3.end() - 128);
    const std::vector<char> dnxhr = Codec_Read_File(fixtures + "/dnxhr-lb-3.dnxhd");
    const std::string mpega = (folder / "frames.mp3").string();
    const std::string vc3 = (folder / "frames.dnxhd").string();
    int result = 0;
    if (frames.empty() || dnxhr.empty() || !Codec_Write_Copies(mpega, frames, (1ULL << 30) / frames.size()) ||
        !Codec_Write_Copies(vc3, dnxhr, 30000)) {
        std::fprintf(stderr, "Codec_Read_Bench: cannot write the files in %s\n", folder.c_str());
        result = 1;
    } else {
        Codec_Compare<orbicle::File_Mpega>("MPEG audio", mpega, 4);
        Codec_Compare<orbicle::File_Vc3>("VC-3", vc3, 2);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
