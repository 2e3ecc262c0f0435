// Throughput of the SMPTE ST 337 burst search from the page cache, against a plain read loop (what
// `dd if=FILE of=/dev/null bs=64k` does) over the same file, in one run:
// - File_ChannelSplitting over 1 GiB of 8-channel 24-bit little-endian PCM at 48 kHz whose channels 3 and 4 carry
//   16-bit AC-3 bursts (the layout of tests/audio/Channel_Test.cpp), the other channels a small signal;
// - File_SmpteSt0337 over 1 GiB of raw 16-bit bursts, tests/fixtures/ac3.spdif repeated.
// Both parsers run at ParseSpeed 1 and get the file in 64 KiB buffers. The files are written to a folder made with
// mkdtemp (under TMPDIR, else /tmp), read once to fill the page cache, and removed at the end. Each measurement is
// the best of three runs; the program prints the ratios parser / read loop with their target (at most 4) and the
// sizes of the files.
//
//   Pcm_Bursts_Bench [--benchmark_* options]
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

// The fixtures folder: the build names it; a build of this file alone reads it from the repository's root.
#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

namespace {

constexpr std::uint64_t File_Size = std::uint64_t{1} << 30;
constexpr std::size_t Buffer_Size = 65536;
constexpr double Target_Ratio = 4.0;

using Bytes = std::vector<std::uint8_t>;

// About one second of 8 channels of 24-bit little-endian PCM at 48 kHz: 32 AC-3 bursts, one every 1536 sample
// frames (49152 frames, 1.024 s, so that the cadence goes on across copies), in channels 3 and 4 as 16-bit words in
// the upper two bytes of each sample; the other channels hold a small non-zero signal.
Bytes Pcm_Pattern() {
    constexpr std::uint64_t frames = 1536 * 32;
    Bytes out(frames * 8 * 3, 0);
    const std::uint16_t preamble[] = {0xF872, 0x4E1F, 0x0001, 0x0800};
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::uint64_t c = 0; c < 8; ++c)
            if (c != 2 && c != 3) out[(f * 8 + c) * 3] = static_cast<std::uint8_t>(f * 7 + c);
        const std::uint64_t in_burst = f % 1536;
        for (std::uint64_t c = 0; c < 2; ++c) {
            const std::uint64_t word = in_burst * 2 + c;
            std::uint16_t value = 0;
            if (word < 4)
                value = preamble[word];
            else if (word < 4 + 128)
                value = 0x5555;
            out[(f * 8 + 2 + c) * 3 + 1] = static_cast<std::uint8_t>(value);
            out[(f * 8 + 2 + c) * 3 + 2] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return out;
}

Bytes Read_Whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

std::string Field(orbicle::File__Analyze& parser, orbicle::StreamKind kind, std::uint64_t position, const char* name) {
    return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
}

// The coded audio found, empty when none.
std::string Coded_Format(orbicle::File__Analyze& parser) {
    for (std::uint64_t i = 0; i < parser.Count_Streams(orbicle::StreamKind::Audio); ++i) {
        const std::string format = Field(parser, orbicle::StreamKind::Audio, i, "Format");
        if (format != "PCM") return format;
    }
    return {};
}

// One whole run of a parser over the file, fed as the file reader does.
template <typename Parser>
void Run_Parser(benchmark::State& state, const std::string& path, const std::function<void(Parser&)>& prepare) {
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(1.0F);
        std::string trace;
        Parser parser;
        prepare(parser);
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(size);
        const std::uint64_t read = Read_Loop(path, [&](const std::uint8_t* data, std::uint64_t count) {
            parser.Feed_Buffer(data, count);
            return !parser.Is_Finished() && parser.Goto_Offset == orbicle::No_Value;
        });
        parser.Finalize_Input();
        if (read != size) {
            state.SkipWithError("the parser stopped or asked for a jump before the end of the file");
            return;
        }
        if (Coded_Format(parser) != "AC-3") {
            state.SkipWithError("no AC-3 bursts found");
            return;
        }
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

    const Bytes spdif = Read_Whole(std::string(TRELVOX_FIXTURES) + "/ac3.spdif");
    if (spdif.empty()) {
        std::fprintf(stderr, "Pcm_Bursts_Bench: cannot read %s/ac3.spdif\n", TRELVOX_FIXTURES);
        return 1;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string folder_template = std::string(temporary && *temporary ? temporary : "/tmp") + "/pcm_bursts_XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("Pcm_Bursts_Bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folder_template;
    const std::string pcm = (folder / "bursts_8ch_24bit.pcm").string();
    const std::string raw = (folder / "ac3_repeated.spdif").string();

    int result = 0;
    if (!Write_Repeated(pcm, Pcm_Pattern(), File_Size, 8 * 3) || !Write_Repeated(raw, spdif, File_Size, 4)) {
        std::fprintf(stderr, "Pcm_Bursts_Bench: cannot write the files in %s\n", folder.c_str());
        result = 1;
    } else {
        // The page cache holds both files before anything is timed.
        for (const std::string& path : {pcm, raw})
            Read_Loop(path, [](const std::uint8_t*, std::uint64_t) { return true; });

        const auto prepare_splitting = [](orbicle::File_ChannelSplitting& parser) {
            parser.Channel_Count = 8;
            parser.Bit_Depth = 24;
            parser.Endianness_Code = 'L';
            parser.Sign_Code = 'S';
            parser.Sampling_Rate = 48000;
        };
        const auto prepare_bursts = [](orbicle::File_SmpteSt0337&) {};
        const auto add = [](const char* name, auto function) {
            benchmark::RegisterBenchmark(name, function)
                ->Iterations(1)
                ->Repetitions(3)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        };
        add("ChannelSplitting_8ch_24bit", [&](benchmark::State& state) {
            Run_Parser<orbicle::File_ChannelSplitting>(state, pcm, prepare_splitting);
        });
        add("Read_64KiB_8ch_24bit", [&](benchmark::State& state) { Run_Read(state, pcm); });
        add("SmpteSt0337_16bit",
            [&](benchmark::State& state) { Run_Parser<orbicle::File_SmpteSt0337>(state, raw, prepare_bursts); });
        add("Read_64KiB_16bit", [&](benchmark::State& state) { Run_Read(state, raw); });

        Best_Time_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        std::printf("\nfiles: %s %llu bytes (8-channel 24-bit PCM), %s %llu bytes (raw 16-bit bursts)\n", pcm.c_str(),
                    static_cast<unsigned long long>(std::filesystem::file_size(pcm)), raw.c_str(),
                    static_cast<unsigned long long>(std::filesystem::file_size(raw)));
        const auto best = [&](const char* name) {
            const auto found = reporter.Best.find(name);
            return found == reporter.Best.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
        };
        const struct {
            const char* Label;
            const char* Parser;
            const char* Read;
        } pairs[] = {{"ChannelSplitting / read", "ChannelSplitting_8ch_24bit", "Read_64KiB_8ch_24bit"},
                     {"SmpteSt0337 / read", "SmpteSt0337_16bit", "Read_64KiB_16bit"}};
        for (const auto& pair : pairs) {
            const double parser_time = best(pair.Parser), read_time = best(pair.Read);
            if (std::isnan(parser_time) || std::isnan(read_time)) continue; // filtered out, or failed
            const double ratio = parser_time / read_time;
            std::printf("%-26s %8.3f s / %6.3f s = %6.2f (target at most %.0f)%s\n", pair.Label, parser_time, read_time,
                        ratio, Target_Ratio, ratio <= Target_Ratio ? "" : "  MISSED");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
