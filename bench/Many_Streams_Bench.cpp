// The description of a movie of many DV tracks, from 100 to 16,000: the analysis and its text report, per track.
// Every step per stream is linear in the number of streams when the time per track stays flat; a source describes
// at most 4,096 streams of a kind, so that the tracks beyond cost only their reading.
//
//     build/bench/Many_Streams_Bench
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include "Box_Writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

// The fixtures folder: the build names it; a build of this file alone reads it from the repository's root.
#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

namespace {

// A movie whose tracks all read the same NTSC DV frame, written in a scratch folder that the object removes.
class Many_Track_Movie {
public:
    explicit Many_Track_Movie(std::uint32_t tracks) {
        char folder[] = "/tmp/many_streams_XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("no scratch folder");
        Folder = folder;
        Path = Folder + "/tracks.mov";
        std::ifstream in(std::string(TRELVOX_FIXTURES) + "/ffmpeg-ntsc-3.dv", std::ios::binary);
        const std::string dv(std::istreambuf_iterator<char>(in), {});
        if (dv.size() < 120000) throw std::runtime_error("fixture ffmpeg-ntsc-3.dv is missing");
        trelvox_test::Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
        options.Video_Track_Copies = tracks - 1;
        std::ofstream(Path, std::ios::binary) << trelvox_test::Make_Dv_Movie(dv.substr(0, 120000), options);
    }
    ~Many_Track_Movie() {
        std::remove(Path.c_str());
        rmdir(Folder.c_str());
    }
    Many_Track_Movie(const Many_Track_Movie&) = delete;
    Many_Track_Movie& operator=(const Many_Track_Movie&) = delete;

    std::string Folder;
    std::string Path;
};

void Describe(benchmark::State& state) {
    const auto tracks = static_cast<std::uint32_t>(state.range(0));
    const Many_Track_Movie movie(tracks);
    vosk::WideString name;
    name.Decode_Utf8(movie.Path);
    orbicle::Orbicle_Internal first; // loads the defaults before the form is set
    orbicle::Global_Config::Instance().Set_Option(u"Inform", u"");
    for (auto _ : state) {
        orbicle::Orbicle_Internal analysis;
        analysis.Open_File(name);
        benchmark::DoNotOptimize(orbicle::Compose_Library_Report(analysis));
    }
    // Seconds per track.
    state.counters["per_track"] =
        benchmark::Counter(tracks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(Describe)->Arg(100)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();
