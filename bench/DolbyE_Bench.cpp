// Throughput of Dolby E in SMPTE ST 337 bursts from the page cache, against a plain read loop (what
// `dd if=FILE of=/dev/null bs=64k` does) over the same file, in one run: 1 GiB of 24-bit stereo WAVE at 48 kHz whose
// samples are bursts of the test writer's default Dolby E frame (20-bit words, 25 fps, two programs), one burst a
// 40 ms period. The file is analysed whole (ParseSpeed 1) through the library, so the RIFF parser, the PCM
// candidates, the burst parser and the Dolby E parser all run. The file is written to a folder made with mkdtemp
// (under TMPDIR, else /tmp), read once to fill the page cache, and removed at the end. Each measurement is the best
// of three runs; the program prints the ratio analysis / read loop with its target (at most 4), and the peak
// resident memory after a run over a quarter of the file and after the whole file (they should be alike).
//
//   DolbyE_Bench [--benchmark_* options]
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "DolbyE_Writer.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t File_Size = std::uint64_t{1} << 30;
constexpr std::size_t Buffer_Size = 65536;
constexpr double Target_Ratio = 4.0;
constexpr std::uint64_t Period_Bytes = 3840 * 3; // 1920 stereo samples of 3 bytes

using Bytes = std::vector<std::uint8_t>;

void Put_Le32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (unsigned k = 0; k < 4; ++k)
        out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// A WAVE file of periods bytes of bursts: the 44-byte header, then the period repeated.
bool Write_Wave(const std::string& path, std::uint64_t size) {
    const dolbye_writer::Frame_Params params;
    const Bytes frame = dolbye_writer::Write_Frame(params);
    const Bytes period = dolbye_writer::Bursts_20_In_24({frame}, dolbye_writer::Frame_Bits(params, frame), 3840, 384);
    const std::uint64_t periods = (size - 44) / Period_Bytes;
    const std::uint64_t data = periods * Period_Bytes;
    Bytes header(44, 0);
    std::copy_n("RIFF", 4, header.begin());
    Put_Le32(header, 4, static_cast<std::uint32_t>(data + 36));
    std::copy_n("WAVEfmt ", 8, header.begin() + 8);
    Put_Le32(header, 16, 16);
    header[20] = 1; // PCM
    header[22] = 2; // channels
    Put_Le32(header, 24, 48000);
    Put_Le32(header, 28, 48000 * 6);
    header[32] = 6;  // block align
    header[34] = 24; // bits
    std::copy_n("data", 4, header.begin() + 36);
    Put_Le32(header, 40, static_cast<std::uint32_t>(data));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), 44);
    Bytes block;
    for (int k = 0; k < 64; ++k)
        block.insert(block.end(), period.begin(), period.end());
    for (std::uint64_t written = 0; written < data && out;) {
        const std::uint64_t count = std::min<std::uint64_t>(block.size(), data - written);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
        written += count;
    }
    out.close();
    return static_cast<bool>(out);
}

std::uint64_t Read_Loop(const std::string& path) {
    static Bytes buffer(Buffer_Size);
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    std::uint64_t total = 0;
    std::uint8_t check = 0;
    for (;;) {
        const ssize_t count = read(descriptor, buffer.data(), buffer.size());
        if (count <= 0) break;
        total += static_cast<std::uint64_t>(count);
        check = static_cast<std::uint8_t>(check ^ buffer[static_cast<std::size_t>(count) - 1]);
    }
    benchmark::DoNotOptimize(check);
    close(descriptor);
    return total;
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// One whole analysis; false when the Dolby E programs were not found.
bool Analyse(const std::string& path) {
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"ParseSpeed", u"1");
    analysis.Open_File(Wide(path));
    return analysis.Get_Field_By_Name(orbicle::StreamKind::Audio, 1, u"Format").Encode_Utf8() == "Dolby E";
}

long Peak_Kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
    std::string folder_template = std::string(temporary && *temporary ? temporary : "/tmp") + "/dolbye_bench_XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("DolbyE_Bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folder_template;
    const std::string quarter = (folder / "dolbye_quarter.wav").string();
    const std::string whole = (folder / "dolbye.wav").string();
    int result = 0;
    if (!Write_Wave(quarter, File_Size / 4)) {
        std::fprintf(stderr, "DolbyE_Bench: cannot write %s\n", quarter.c_str());
        result = 1;
    } else {
        // Memory after a quarter of the length, then after the whole length.
        const bool found = Analyse(quarter);
        const long quarter_peak = Peak_Kilobytes();
        std::filesystem::remove(quarter);
        if (!found || !Write_Wave(whole, File_Size)) {
            std::fprintf(stderr, "DolbyE_Bench: %s\n", found ? "cannot write the file" : "no Dolby E found");
            result = 1;
        } else {
            Read_Loop(whole);
            const auto add = [](const char* name, auto function) {
                benchmark::RegisterBenchmark(name, function)
                    ->Iterations(1)
                    ->Repetitions(3)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            };
            const auto size = static_cast<std::int64_t>(std::filesystem::file_size(whole));
            add("DolbyE_Wave_Analysis", [&](benchmark::State& state) {
                for (auto _ : state)
                    if (!Analyse(whole)) state.SkipWithError("no Dolby E found");
                state.SetBytesProcessed(state.iterations() * size);
            });
            add("Read_64KiB", [&](benchmark::State& state) {
                for (auto _ : state)
                    if (Read_Loop(whole) != static_cast<std::uint64_t>(size)) state.SkipWithError("short read");
                state.SetBytesProcessed(state.iterations() * size);
            });
            Best_Time_Reporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            const long whole_peak = Peak_Kilobytes();

            const auto best = [&](const char* name) {
                const auto found_time = reporter.Best.find(name);
                return found_time == reporter.Best.end() ? std::numeric_limits<double>::quiet_NaN()
                                                         : found_time->second;
            };
            std::printf("\nfile: %s %lld bytes (24-bit stereo WAVE of Dolby E bursts)\n", whole.c_str(),
                        static_cast<long long>(size));
            const double analysis_time = best("DolbyE_Wave_Analysis"), read_time = best("Read_64KiB");
            if (!std::isnan(analysis_time) && !std::isnan(read_time)) {
                const double ratio = analysis_time / read_time;
                std::printf("%-26s %8.3f s / %6.3f s = %6.2f (target at most %.0f)%s\n", "DolbyE / read", analysis_time,
                            read_time, ratio, Target_Ratio, ratio <= Target_Ratio ? "" : "  MISSED");
            }
            std::printf("peak resident memory: %ld KiB after a quarter of the length, %ld KiB after all of it\n",
                        quarter_peak, whole_peak);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
