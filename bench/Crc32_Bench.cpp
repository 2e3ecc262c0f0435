// Throughput of the CRC-32 that checks Matroska's CRC-32 elements: 64 MiB in memory in one call and in the 64 KiB
// buffers the file reader hands over, against zlib's crc32 on the same bytes.
#include "Crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Filled on the first call and then kept, so both benchmarks hash the same bytes. The fixed seed
// repeats them from run to run.
const std::vector<std::uint8_t>& Bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(std::size_t{64} << 20);
        std::uint32_t noise = 0x12345678u;
        for (std::uint8_t& byte : made) {
            // The product wraps modulo 2^32. The top byte is taken because the low bits of such a
            // sequence repeat quickly: the lowest one merely alternates.
            noise = noise * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(noise >> 24);
        }
        return made;
    }();
    return bytes;
}

template <typename Update> void Run(benchmark::State& state, Update update) {
    const std::vector<std::uint8_t>& bytes = Bytes();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::uint32_t crc = 0;
        // Each call continues from the CRC of the one before. A chunk of 65536 makes 1024 calls
        // and one of 64 MiB a single call; a chunk of 0 would never end.
        for (std::size_t position = 0; position < bytes.size(); position += chunk)
            crc = update(crc, bytes.data() + position, std::min(chunk, bytes.size() - position));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void Crc32_Vosk(benchmark::State& state) {
    Run(state, vosk::Crc32_Update);
}

void Crc32_Zlib(benchmark::State& state) {
    // zlib takes the length as uInt, which holds 64 MiB.
    Run(state, [](std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
        return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
    });
}

} // namespace

BENCHMARK(Crc32_Vosk)->Arg(std::int64_t{64} << 20)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(Crc32_Zlib)->Arg(std::int64_t{64} << 20)->Arg(65536)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
