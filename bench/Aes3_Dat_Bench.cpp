// Throughput of the DAT and SMPTE ST 302 parsers from the page cache, against a plain read loop (what
// `dd if=FILE of=/dev/null bs=64k` does) over the same file, in one run:
// - File_Dat over a 1 GiB dump of clean 48 kHz frames (5822 bytes: audio, padding packs, program 1), ParseSpeed 1,
//   fed in 64 KiB buffers as the file reader feeds it;
// - File_SmpteSt0302 over 1 GiB of 24-bit 8-channel packets (4-byte header, 56000 bytes of groups of 7), each packet
//   one buffer as the transport stream parser hands it over.
// The files are written to a folder made with mkdtemp (under TMPDIR, else /tmp), read once to fill the page cache,
// and removed at the end. Each measurement is the best of three runs; the program prints the ratios parser / read
// loop with their target (at most 4). Neither parser allocates per frame: the benchmark reports the count of
// allocations made while parsing, divided by the frames.
//
//   Aes3_Dat_Bench [--benchmark_* options]
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/aes3/File_SmpteSt0302.h"
#include "parsers/audio/dat/File_Dat.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> Allocations{0};

} // namespace

void* operator new(std::size_t size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr std::uint64_t File_Size = std::uint64_t{1} << 30;
constexpr std::size_t Buffer_Size = 65536;
constexpr double Target_Ratio = 4.0;
constexpr std::size_t Dat_Frame = 5822;
constexpr std::size_t St302_Payload = 56000; // 2000 sample periods of 8 channels in groups of 7 bytes
constexpr std::size_t St302_Packet = 4 + St302_Payload;

using Bytes = std::vector<std::uint8_t>;

// 64 clean DAT frames: 48 kHz stereo 16-bit codes, padding packs, program number 1.
Bytes Dat_Pattern() {
    Bytes out;
    for (int k = 0; k < 64; ++k) {
        Bytes frame(Dat_Frame, 0);
        for (std::size_t b = 0; b < 5760; ++b)
            frame[b] = static_cast<std::uint8_t>(b * 7 + k);
        frame[5816 + 2] = 0x01; // pno2, pno3
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// 16 ST 302 packets of 8 channels of 24 bits.
Bytes St302_Pattern() {
    Bytes out;
    for (int k = 0; k < 16; ++k) {
        out.push_back(static_cast<std::uint8_t>(St302_Payload >> 8));
        out.push_back(static_cast<std::uint8_t>(St302_Payload));
        out.push_back(3 << 6);
        out.push_back(2 << 4);
        for (std::size_t b = 0; b < St302_Payload; ++b)
            out.push_back(static_cast<std::uint8_t>(b * 13 + k));
    }
    return out;
}
// Writes the pattern again and again up to size bytes, the last copy cut at a multiple of unit bytes.
bool Write_Repeated(const std::string& path, const Bytes& pattern, std::uint64_t size, std::uint64_t unit) {
    const std::uint64_t total = size / unit * unit;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t written = 0; written < total && out;) {
        const std::uint64_t count = std::min<std::uint64_t>(pattern.size(), total - written);
        out.write(reinterpret_cast<const char*>(pattern.data()), static_cast<std::streamsize>(count));
        written += count;
    }
    out.close();
    return static_cast<bool>(out);
}

// Reads the file in 64 KiB buffers and hands each buffer over until feed returns false; the count of bytes read.
template <typename Feed> std::uint64_t Read_Loop(const std::string& path, Feed feed) {
    static Bytes buffer(Buffer_Size);
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t count = read(descriptor, buffer.data(), buffer.size());
        if (count <= 0) break;
        total += static_cast<std::uint64_t>(count);
        if (!feed(buffer.data(), static_cast<std::uint64_t>(count))) break;
    }
    close(descriptor);
    return total;
}

// Reads the file in pieces of exactly count bytes (a packet each) and hands each over until feed returns false.
template <typename Feed> std::uint64_t Read_Packets(const std::string& path, std::size_t count, Feed feed) {
    static Bytes buffer(St302_Packet);
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = read(descriptor, buffer.data(), count);
        if (got <= 0) break;
        total += static_cast<std::uint64_t>(got);
        if (!feed(buffer.data(), static_cast<std::uint64_t>(got))) break;
    }
    close(descriptor);
    return total;
}

void Run_Dat(benchmark::State& state, const std::string& path) {
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(1.0F);
        std::string trace;
        orbicle::File_Dat parser;
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(size);
        std::uint64_t before = 0;
        std::uint64_t buffers = 0;
        const std::uint64_t read = Read_Loop(path, [&](const std::uint8_t* data, std::uint64_t count) {
            parser.Feed_Buffer(data, count);
            // The first buffers set the parser up (tables, streams): counted from the tenth on.
            if (++buffers == 10) before = Allocations.load();
            return !parser.Is_Finished() && parser.Goto_Offset == orbicle::No_Value;
        });
        const std::uint64_t allocations = Allocations.load() - before;
        parser.Finalize_Input();
        if (read != size || !parser.Is_Accepted()) {
            state.SkipWithError("the parser did not read the whole dump");
            return;
        }
        state.counters["allocations_per_frame"] =
            static_cast<double>(allocations) / static_cast<double>(size / Dat_Frame);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Run_St302(benchmark::State& state, const std::string& path) {
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(1.0F);
        std::string trace;
        orbicle::File_SmpteSt0302 parser;
        parser.Is_Sub_Parser = true;
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(orbicle::No_Value);
        std::uint64_t before = 0;
        std::uint64_t packets = 0;
        const std::uint64_t read = Read_Packets(path, St302_Packet, [&](const std::uint8_t* data, std::uint64_t count) {
            parser.Feed_Buffer(data, count);
            if (++packets == 10) before = Allocations.load();
            return true;
        });
        const std::uint64_t allocations = Allocations.load() - before;
        parser.Finalize_Input();
        if (read != size || !parser.Is_Accepted()) {
            state.SkipWithError("the parser did not take the packets");
            return;
        }
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(packets);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Run_Read(benchmark::State& state, const std::string& path) {
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::uint8_t check = 0;
        const std::uint64_t read = Read_Loop(path, [&](const std::uint8_t* data, std::uint64_t count) {
            check = static_cast<std::uint8_t>(check ^ data[count - 1]);
            return true;
        });
        benchmark::DoNotOptimize(check);
        if (read != size) {
            state.SkipWithError("short read");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The console output, and the best wall time of each benchmark in seconds.
class Best_Time_Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto [entry, added] = Best.try_emplace(run.run_name.function_name, seconds);
            if (!added) entry->second = std::min(entry->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Best;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);

    const char* temporary = std::getenv("TMPDIR");
    std::string folder_template = std::string(temporary && *temporary ? temporary : "/tmp") + "/aes3_dat_XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("Aes3_Dat_Bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folder_template;
    const std::string dat = (folder / "tape.dat").string();
    const std::string st302 = (folder / "packets.st302").string();

    int result = 0;
    if (!Write_Repeated(dat, Dat_Pattern(), File_Size, Dat_Frame) ||
        !Write_Repeated(st302, St302_Pattern(), File_Size, St302_Packet)) {
        std::fprintf(stderr, "Aes3_Dat_Bench: cannot write the files in %s\n", folder.c_str());
        result = 1;
    } else {
        for (const std::string& path : {dat, st302})
            Read_Loop(path, [](const std::uint8_t*, std::uint64_t) { return true; });
        const auto add = [](const char* name, auto function) {
            benchmark::RegisterBenchmark(name, function)
                ->Iterations(1)
                ->Repetitions(3)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("Dat_48k", [&](benchmark::State& state) { Run_Dat(state, dat); });
        add("Read_64KiB_Dat", [&](benchmark::State& state) { Run_Read(state, dat); });
        add("SmpteSt0302_24bit_8ch", [&](benchmark::State& state) { Run_St302(state, st302); });
        add("Read_64KiB_St302", [&](benchmark::State& state) { Run_Read(state, st302); });

        Best_Time_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        const auto best = [&](const char* name) {
            const auto found = reporter.Best.find(name);
            return found == reporter.Best.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
        };
        const struct {
            const char* Label;
            const char* Parser;
            const char* Read;
        } pairs[] = {{"Dat / read", "Dat_48k", "Read_64KiB_Dat"},
                     {"SmpteSt0302 / read", "SmpteSt0302_24bit_8ch", "Read_64KiB_St302"}};
        for (const auto& pair : pairs) {
            const double parser_time = best(pair.Parser), read_time = best(pair.Read);
            if (std::isnan(parser_time) || std::isnan(read_time)) continue;
            const double ratio = parser_time / read_time;
            std::printf("%-20s %8.3f s / %6.3f s = %6.2f (target at most %.0f)%s\n", pair.Label, parser_time, read_time,
                        ratio, Target_Ratio, ratio <= Target_Ratio ? "" : "  MISSED");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
