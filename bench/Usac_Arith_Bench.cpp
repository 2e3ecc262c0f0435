// The arithmetic spectral decoder of the USAC parser over windows written by the test tree's encoder
// (tests/support/Usac_Arith_Encoder.h, on tables of the standard's shapes): long windows of 1024 coefficients with
// small values and escapes, decoded one after the other with their contexts carried, tracing off. The decoder
// allocates nothing per symbol or window and makes no trace node: the benchmark reports the allocations made while
// decoding, per window, and the length of the trace text.
#include "config/Analysis_Config.h"
#include "parsers/audio/aac/File_Aac.h"
#include "support/Usac_Arith_Encoder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> Allocations{0};

} // namespace

// The replaced operators pair malloc with free by design; g++ sees only the new-expressions at the call sites.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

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

constexpr std::size_t Window_Count = 256;

class Arith_Bench_Parser : public orbicle::File_Aac {
public:
    Arith_Bench_Parser() {
        Attach_Analysis(&Config, &Trace);
        Blocks_Are_Whole = true;
        Element_Stack[0].Extent_Complete = true;
        Arith_Slots = &Slots;
        CurrentConfig.Parse_Ok = true;
    }
    void Read(const std::vector<std::uint8_t>& bytes) { Bit_Reader.Attach(bytes.data(), bytes.size()); }
    orbicle::Analysis_Config Config;
    std::string Trace;
    std::array<orbicle::Usac_Arith_Context, 2> Slots;
};

void Bm_Usac_Arith_Windows(benchmark::State& state) {
    const usac_arith_encoder::Test_Arith_Tables tables;
    std::mt19937 random(23003);
    std::uniform_int_distribution<unsigned> small(0, 6), large(0, 300);
    std::vector<std::vector<std::uint8_t>> windows;
    orbicle::Usac_Arith_Context mirror;
    for (std::size_t w = 0; w < Window_Count; ++w) {
        std::vector<std::pair<unsigned, unsigned>> tuples(512);
        for (std::size_t i = 0; i < tuples.size(); ++i) {
            const bool low_band = i < 64;
            tuples[i] = {low_band ? large(random) : small(random) * (random() % 4 == 0),
                         low_band ? large(random) : small(random) * (random() % 5 == 0)};
        }
        bit_writer::Bit_Writer bits;
        usac_arith_encoder::Encode_Window(bits, tables.View, mirror, 2048, tuples, ~std::size_t(0), w == 0);
        bits.Align();
        windows.push_back(bits.Data);
    }

    Arith_Bench_Parser parser;
    parser.Arith_Tables = &tables.View;
    std::uint64_t decoded = 0, allocations = 0;
    for (auto _ : state) {
        for (std::size_t w = 0; w < windows.size(); ++w) {
            parser.Read(windows[w]);
            const std::uint64_t before = Allocations.load(std::memory_order_relaxed);
            parser.Parse_arithData(0, 2048, 1024, 1024, w == 0);
            allocations += Allocations.load(std::memory_order_relaxed) - before;
            ++decoded;
        }
        if (!parser.CurrentConfig.Parse_Ok) state.SkipWithError("a window did not decode");
    }
    state.counters["windows/s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    state.counters["allocations/window"] = static_cast<double>(allocations) / static_cast<double>(decoded);
    state.counters["trace bytes"] = static_cast<double>(parser.Trace.size());
}
BENCHMARK(Bm_Usac_Arith_Windows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
