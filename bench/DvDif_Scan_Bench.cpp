// Throughput of the DV error analysis scan: a synthetic 625/50 DV stream in memory, fed in 64 KiB buffers as the
// file reader does, every frame reported (records built and handed to a host that drops them).
#include "parsers/dv/File_DvDif_Analysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class Null_Host : public orbicle::DvDif_Analysis_Host {
public:
    bool Analysis_Option() const override { return true; }
    bool Is_Accepted() const override { return true; }
    bool Is_Finished() const override { return false; }
    void Accept() override {}
    bool Synchronize(std::uint64_t&) override { return true; }
    void Mark_Element_Waiting() override {}
    void Set_Progress(float) override {}
    void Set_Frame_Times(std::int64_t, std::int64_t) override {}
    void Emit_Caption_Demux(std::uint8_t, const std::uint8_t*, std::uint64_t) override {}
    bool Has_Event_Callback() const override { return true; }
    void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) override {
        std::memset(record, 0, size);
        std::memcpy(record, &code, sizeof code);
    }
    void Send_Event(void* record, std::uint64_t, bool) override { benchmark::DoNotOptimize(record); }
    float Verbosity() const override { return 0.5f; }
    void Ensure_Video_Stream() override {}
    void Fill_Summary_Field(const char*, const vosk::WideString&) override {}
};

std::uint8_t Bcd(unsigned value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// One 625/50 frame in the block order of IEC 61834-2: time code, recording date and time, audio packs, video
// payload of varying bytes; with_errors adds concealed video blocks and audio error codes.
std::vector<std::uint8_t> Make_Frame(unsigned index, bool with_errors) {
    std::vector<std::uint8_t> frame(144000, 0xFF);
    std::uint32_t noise = 0x12345678u + index;
    for (unsigned sequence = 0; sequence < 12; ++sequence) {
        std::uint8_t* seq = frame.data() + sequence * 12000;
        auto id = [&](std::uint8_t* block, unsigned sct, unsigned arb, unsigned dbn) {
            block[0] = static_cast<std::uint8_t>(sct << 5 | 0x10 | arb);
            block[1] = static_cast<std::uint8_t>(sequence << 4 | 0x07);
            block[2] = static_cast<std::uint8_t>(dbn);
        };
        id(seq, 0, 0xF, 0);
        seq[3] = 0xBF;
        seq[4] = 0xF8;
        for (unsigned s = 0; s < 2; ++s) {
            std::uint8_t* block = seq + (1 + s) * 80;
            id(block, 1, 0xF, s);
            for (unsigned k = 0; k < 6; ++k) {
                std::uint8_t* pack = block + 6 + 8 * k;
                if (k % 3 == 0) {
                    const unsigned frames = index % 25, seconds = index / 25 % 60;
                    const std::uint8_t tc[5] = {0x13, Bcd(frames), Bcd(seconds), 0x00, 0x01};
                    std::memcpy(pack, tc, 5);
                } else if (k % 3 == 1) {
                    const std::uint8_t date[5] = {0x62, 0xFF, 0xC9, 0xE3, 0x05};
                    std::memcpy(pack, date, 5);
                } else {
                    const std::uint8_t time[5] = {0x63, 0xFF, Bcd(index / 25 % 60), 0x80, 0xD0};
                    std::memcpy(pack, time, 5);
                }
            }
        }
        for (unsigned v = 0; v < 3; ++v) {
            std::uint8_t* block = seq + (3 + v) * 80;
            id(block, 2, 0xF, v);
            if (v == 0) {
                const std::uint8_t packs[10] = {0x60, 0xFF, 0xFF, 0x20, 0xFF, 0x61, 0xFF, 0xF8, 0xFF, 0xFF};
                std::memcpy(block + 3, packs, sizeof packs);
            }
        }
        for (unsigned a = 0; a < 9; ++a) {
            std::uint8_t* block = seq + (6 + 16 * a) * 80;
            id(block, 3, 0xF, a);
            if (a == 0) {
                const std::uint8_t source[5] = {0x50, 0xD0, 0x00, 0x20, 0xC0};
                std::memcpy(block + 3, source, 5);
            } else if (a == 1) {
                const std::uint8_t control[5] = {0x51, 0xFF, 0xFF, 0xA0, 0xFF};
                std::memcpy(block + 3, control, 5);
            }
            for (unsigned i = 8; i < 80; ++i) {
                noise = noise * 1664525u + 1013904223u;
                block[i] = static_cast<std::uint8_t>(noise >> 24);
            }
            if (with_errors && a < 2 && sequence == 3)
                for (unsigned i = 8; i < 80; i += 2) {
                    block[i] = 0x80;
                    block[i + 1] = 0x00;
                }
            for (unsigned v = 0; v < 15; ++v) {
                std::uint8_t* video = seq + (6 + 16 * a + 1 + v) * 80;
                id(video, 4, index % 12, a * 15 + v);
                const bool concealed = with_errors && sequence == 5 && a == 4;
                video[3] = concealed ? 0xA0 : 0x0F;
                for (unsigned i = 4; i < 80; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    video[i] = static_cast<std::uint8_t>(noise >> 24);
                }
            }
        }
    }
    return frame;
}

// cut: bytes taken out of the middle of every frame (a transfer that lost bytes), so that the blocks stop fitting
// once per frame and the scan finds the rest of the frame out of step.
std::vector<std::uint8_t> Make_Stream(unsigned frames, bool with_errors, std::size_t cut = 0) {
    std::vector<std::uint8_t> stream;
    stream.reserve(std::size_t(frames) * 144000);
    for (unsigned i = 0; i < frames; ++i) {
        auto frame = Make_Frame(i, with_errors);
        frame.erase(frame.begin() + 70001, frame.begin() + 70001 + static_cast<std::ptrdiff_t>(cut));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// The damage of the analysis' damage classes, once in every frame (bytes per frame are reported as processed, so
// that the time per byte compares with the intact stream's).
enum class Shape {
    Noise_After_Frame,
    Zeros_After_Frame,
    Packet_Repeated,
    Frame_Start_Lost,
    Channel_Start_Lost,
    Short_Runs_Going_Back,
    Run_Delivered_Twice,
    First_Blocks_Kept
};

std::vector<std::uint8_t> Make_Damaged_Stream(unsigned frames, Shape shape) {
    std::vector<std::uint8_t> stream;
    std::uint32_t noise = 0x9E3779B9u;
    for (unsigned i = 0; i < frames; ++i) {
        auto frame = Make_Frame(i, true);
        switch (shape) {
        case Shape::Noise_After_Frame: // 4 KiB of bytes of no frame after it
            for (unsigned k = 0; k < 4096; ++k) {
                noise = noise * 1664525u + 1013904223u;
                frame.push_back(static_cast<std::uint8_t>(noise >> 24));
            }
            break;
        case Shape::Zeros_After_Frame: // 1,360 zero bytes added after its header
            frame.insert(frame.begin() + 80, 1360, 0);
            break;
        case Shape::Packet_Repeated: { // a transfer packet (6 blocks) read twice in its middle
            const std::vector<std::uint8_t> packet(frame.begin() + 70000, frame.begin() + 70480);
            frame.insert(frame.begin() + 70480, packet.begin(), packet.end());
            break;
        }
        case Shape::Frame_Start_Lost: // its first 24 blocks lost, the header among them
            frame.erase(frame.begin(), frame.begin() + 24 * 80);
            break;
        case Shape::Channel_Start_Lost: // 24 blocks and 7 bytes lost at the start of its eighth DIF sequence
            frame.erase(frame.begin() + 7 * 12000, frame.begin() + 7 * 12000 + 24 * 80 + 7);
            break;
        case Shape::Short_Runs_Going_Back: { // after it, 3 of its blocks of a late place and 3 of an early one, 60
                                             // times
            const std::vector<std::uint8_t> late(frame.begin() + 1700 * 80, frame.begin() + 1703 * 80);
            const std::vector<std::uint8_t> early(frame.begin() + 10 * 80, frame.begin() + 13 * 80);
            for (unsigned k = 0; k < 60; ++k) {
                frame.insert(frame.end(), late.begin(), late.end());
                frame.insert(frame.end(), early.begin(), early.end());
            }
            break;
        }
        case Shape::Run_Delivered_Twice: { // 400 of its blocks delivered again (a capture buffer written twice)
            const std::vector<std::uint8_t> run(frame.begin() + 40 * 80, frame.begin() + 440 * 80);
            frame.insert(frame.begin() + 440 * 80, run.begin(), run.end());
            break;
        }
        case Shape::First_Blocks_Kept: // every other frame keeps its first 100 blocks, the rest lost
            if (i % 2) frame.resize(100 * 80);
            break;
        }
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

void Run_Scan(benchmark::State& state, const std::vector<std::uint8_t>& stream) {
    const std::uint64_t chunk = static_cast<std::uint64_t>(state.range(0));
    std::uint64_t frames = 0;
    for (auto _ : state) {
        Null_Host host;
        orbicle::DvDif_Header_State dif;
        orbicle::DvDif_Analysis analysis(host, dif);
        analysis.Start_Input(true, false);
        // The framework keeps the bytes a buffer leaves; here the next buffer simply starts at them, with the bytes
        // before it readable as the file reader's view of a mapped file has them.
        std::uint64_t consumed = 0;
        while (consumed + 80 <= stream.size()) {
            orbicle::DvDif_Scan_Buffer buffer;
            buffer.Data = stream.data() + consumed;
            buffer.Size = std::min<std::uint64_t>(chunk, stream.size() - consumed);
            buffer.File_Offset = consumed;
            buffer.Stream_Bytes_Before = consumed;
            buffer.Bytes_Before = consumed; // the stream before the buffer is readable there, as in a mapped file
            buffer.File_Size = stream.size();
            analysis.Parse_Whole_Buffer(buffer);
            consumed += buffer.Offset;
        }
        analysis.Report_Frame();
        frames = analysis.State.Analysis_Frame_Number;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void DvDif_Scan_Damage(benchmark::State& state, Shape shape) {
    Run_Scan(state, Make_Damaged_Stream(50, shape));
}

void Scan(benchmark::State& state, bool with_errors, std::size_t cut = 0) {
    Run_Scan(state, Make_Stream(50, with_errors, cut));
}

void DvDif_Scan_Clean(benchmark::State& state) {
    Scan(state, false);
}
void DvDif_Scan_With_Errors(benchmark::State& state) {
    Scan(state, true);
}
void DvDif_Scan_Bytes_Lost_In_Every_Frame(benchmark::State& state) {
    Scan(state, false, 37);
}
// A burst of 24 blocks and 7 bytes lost in every frame: more than the short search after a misfit reaches.
void DvDif_Scan_Burst_In_Every_Frame(benchmark::State& state) {
    Scan(state, false, 24 * 80 + 7);
}

BENCHMARK_CAPTURE(DvDif_Scan_Damage, Noise_After_Each_Frame, Shape::Noise_After_Frame)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Zeros_After_Each_Header, Shape::Zeros_After_Frame)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Packet_Repeated_In_Each_Frame, Shape::Packet_Repeated)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Start_Of_Each_Frame_Lost, Shape::Frame_Start_Lost)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Sequence_Start_Lost_In_Each_Frame, Shape::Channel_Start_Lost)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Short_Runs_Going_Back_After_Each_Frame, Shape::Short_Runs_Going_Back)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Run_Of_Each_Frame_Delivered_Twice, Shape::Run_Delivered_Twice)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Every_Other_Frame_Keeps_Its_First_Blocks, Shape::First_Blocks_Kept)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Clean)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_With_Errors)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Bytes_Lost_In_Every_Frame)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Burst_In_Every_Frame)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
