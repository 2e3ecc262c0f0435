// Throughput of the DV error analysis scan: a synthetic 625/50 DV stream in memory, fed in 64 KiB buffers as the
// file reader does, every frame reported (records built and handed to a host that drops them).
#include "parsers/dv/File_DvDif_Analysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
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
// sequences: 12 (625/50) or 10 (525/60, DSF 0).
std::vector<std::uint8_t> Make_Frame(unsigned index, bool with_errors, unsigned sequences = 12) {
    std::vector<std::uint8_t> frame(sequences * 12000, 0xFF);
    std::uint32_t noise = 0x12345678u + index;
    for (unsigned sequence = 0; sequence < sequences; ++sequence) {
        std::uint8_t* seq = frame.data() + sequence * 12000;
        auto id = [&](std::uint8_t* block, unsigned sct, unsigned arb, unsigned dbn) {
            block[0] = static_cast<std::uint8_t>(sct << 5 | 0x10 | arb);
            block[1] = static_cast<std::uint8_t>(sequence << 4 | 0x07);
            block[2] = static_cast<std::uint8_t>(dbn);
        };
        id(seq, 0, 0xF, 0);
        seq[3] = sequences == 12 ? 0xBF : 0x3F;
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
                const std::uint8_t packs[10] = {0x60, 0xFF, 0xFF, static_cast<std::uint8_t>(sequences == 12 ? 0x20 : 0),
                                                0xFF, 0x61, 0xFF, 0xF8,
                                                0xFF, 0xFF};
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
// that the time per byte compares with the intact stream's); the adversarial orders change every packet's place.
enum class Shape {
    Noise_After_Frame,
    Zeros_After_Frame,
    Packet_Repeated,
    Frame_Start_Lost,
    Channel_Start_Lost,
    Short_Runs_Going_Back,
    Run_Delivered_Twice,
    First_Blocks_Kept,
    // Packets out of order (the adversarial orders first), early, late and delivered twice; zeros in place; a time
    // code pair's second frame with its first packet lost; systems joined; a tail of zeros.
    Every_Pair_Swapped,
    Packets_Reversed,
    Frames_Interleaved,
    Neighbour_Pairs_Swapped,
    Far_Swap,
    Packet_Early,
    Packet_Late,
    Next_Frame_Packet_Early,
    Own_Start_Again,
    Earlier_Frame_Packet,
    Zeros_Into_Sequence_Header,
    Pair_Second_Start_Lost,
    Header_Twice,
    Systems_Joined,
    Zero_Tail
};

constexpr std::size_t Packet = 480;

// The frame's packets in the order given by place(k), the packet delivered k-th.
std::vector<std::uint8_t> Reorder(const std::vector<std::uint8_t>& frame,
                                  const std::function<std::size_t(std::size_t)>& place) {
    std::vector<std::uint8_t> out(frame.size());
    for (std::size_t k = 0; k < frame.size() / Packet; ++k)
        std::memcpy(out.data() + k * Packet, frame.data() + place(k) * Packet, Packet);
    return out;
}

std::vector<std::uint8_t> Packets(const std::vector<std::uint8_t>& frame, std::size_t first, std::size_t count) {
    return {frame.begin() + static_cast<std::ptrdiff_t>(first * Packet),
            frame.begin() + static_cast<std::ptrdiff_t>((first + count) * Packet)};
}

// The packet at from delivered before the one at to.
void Move_Packet(std::vector<std::uint8_t>& frame, std::size_t from, std::size_t to) {
    const std::vector<std::uint8_t> packet = Packets(frame, from, 1);
    frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(from * Packet),
                frame.begin() + static_cast<std::ptrdiff_t>((from + 1) * Packet));
    const std::size_t at = to > from ? to - 1 : to;
    frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at * Packet), packet.begin(), packet.end());
}

// The shapes that take a frame's neighbours: every frame of the stream damaged.
std::vector<std::uint8_t> Make_Joined_Stream(unsigned frames, Shape shape) {
    std::vector<std::vector<std::uint8_t>> made;
    for (unsigned i = 0; i < frames; ++i)
        made.push_back(Make_Frame(i, true));
    std::vector<std::uint8_t> stream;
    auto append = [&](const std::vector<std::uint8_t>& bytes) {
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    };
    const std::size_t fp = 144000 / Packet;
    for (unsigned i = 0; i < frames; ++i) {
        switch (shape) {
        case Shape::Frames_Interleaved: // each pair of frames, packet by packet
            if (i % 2) break;
            for (std::size_t k = 0; k < fp; ++k) {
                append(Packets(made[i], k, 1));
                if (i + 1 < frames) append(Packets(made[i + 1], k, 1));
            }
            break;
        case Shape::Next_Frame_Packet_Early: { // the next frame's first packet 10 packets before the frame's end
            std::vector<std::uint8_t> frame = i ? Packets(made[i], 1, fp - 1) : made[i];
            if (i + 1 < frames) {
                const std::vector<std::uint8_t> next = Packets(made[i + 1], 0, 1);
                frame.insert(frame.end() - 10 * Packet, next.begin(), next.end());
            }
            append(frame);
            break;
        }
        case Shape::Earlier_Frame_Packet: { // the first packet of the frame 3 back after block 900
            std::vector<std::uint8_t> frame = made[i];
            if (i >= 3) {
                const std::vector<std::uint8_t> earlier = Packets(made[i - 3], 0, 1);
                frame.insert(frame.begin() + 900 * 80, earlier.begin(), earlier.end());
            }
            append(frame);
            break;
        }
        case Shape::Pair_Second_Start_Lost: // every second frame a copy of the one before without its first packet
            append(i % 2 ? Packets(made[i - 1], 1, fp - 1) : made[i]);
            break;
        default: { // Systems_Joined: half a 625/50 frame, then the second half of a 525/60 frame
            const std::vector<std::uint8_t> other = Make_Frame(i, true, 10);
            append(Packets(made[i], 0, fp / 2));
            append(Packets(other, other.size() / Packet / 2, other.size() / Packet / 2));
            break;
        }
        }
    }
    return stream;
}

std::vector<std::uint8_t> Make_Damaged_Stream(unsigned frames, Shape shape) {
    switch (shape) {
    case Shape::Frames_Interleaved:
    case Shape::Next_Frame_Packet_Early:
    case Shape::Earlier_Frame_Packet:
    case Shape::Pair_Second_Start_Lost:
    case Shape::Systems_Joined:
        return Make_Joined_Stream(frames, shape);
    default:
        break;
    }
    std::vector<std::uint8_t> stream;
    std::uint32_t noise = 0x9E3779B9u;
    const std::size_t fp = 144000 / Packet;
    for (unsigned i = 0; i < frames; ++i) {
        auto frame = Make_Frame(i, true);
        switch (shape) {
        case Shape::Every_Pair_Swapped:
            frame = Reorder(frame, [](std::size_t k) { return k ^ 1; });
            break;
        case Shape::Packets_Reversed:
            frame = Reorder(frame, [fp](std::size_t k) { return fp - 1 - k; });
            break;
        case Shape::Neighbour_Pairs_Swapped: // packets 51 50 53 52 55 54
            frame = Reorder(frame, [](std::size_t k) { return k >= 50 && k < 56 ? k ^ 1 : k; });
            break;
        case Shape::Far_Swap: // packets 40 and 70
            frame = Reorder(frame, [](std::size_t k) { return k == 40 ? 70 : k == 70 ? 40 : k; });
            break;
        case Shape::Packet_Early: // packet 170 delivered before packet 160 (one DIF sequence is 25 packets)
            Move_Packet(frame, 170, 160);
            break;
        case Shape::Packet_Late: // packet 160 delivered after packet 170
            Move_Packet(frame, 160, 171);
            break;
        case Shape::Own_Start_Again: { // its first packet again after it
            const std::vector<std::uint8_t> first = Packets(frame, 0, 1);
            frame.insert(frame.end(), first.begin(), first.end());
            break;
        }
        case Shape::Zeros_Into_Sequence_Header: // the last block of DIF sequence 5 and 20 bytes of the next header
            std::memset(frame.data() + 6 * 12000 - 80, 0, 100);
            break;
        case Shape::Header_Twice:
            frame.insert(frame.begin() + 80, frame.begin(), frame.begin() + 80);
            break;
        case Shape::Zero_Tail: // the stream followed by as many zero bytes
            if (i + 1 == frames) {
                stream.insert(stream.end(), frame.begin(), frame.end());
                frame.assign(stream.size(), 0);
            }
            break;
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
        default:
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
        // Held on the heap, as the parser holds it, not on the stack, where its alignment would follow the length
        // of the program's path and environment.
        const auto held = std::make_unique<orbicle::DvDif_Analysis>(host, dif);
        orbicle::DvDif_Analysis& analysis = *held;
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
        // The end of the stream, as a run that ends has it: the records still undecided are decided and the last
        // frame is closed and counted.
        analysis.Summarize_Errors();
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
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Every_Packet_Pair_Swapped, Shape::Every_Pair_Swapped)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Every_Frames_Packets_Reversed, Shape::Packets_Reversed)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Frame_Pairs_Interleaved, Shape::Frames_Interleaved)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Neighbour_Packet_Pairs_Swapped, Shape::Neighbour_Pairs_Swapped)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Far_Packet_Swap, Shape::Far_Swap)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Packet_Early, Shape::Packet_Early)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Packet_Late, Shape::Packet_Late)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Next_Frames_Packet_Early, Shape::Next_Frame_Packet_Early)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Own_First_Packet_Again, Shape::Own_Start_Again)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Earlier_Frames_Packet_Put_In, Shape::Earlier_Frame_Packet)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Zeros_Into_Sequence_Header, Shape::Zeros_Into_Sequence_Header)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Pair_Second_Start_Lost, Shape::Pair_Second_Start_Lost)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Header_Block_Twice, Shape::Header_Twice)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Systems_Joined_Mid_Frame, Shape::Systems_Joined)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DvDif_Scan_Damage, Zero_Tail, Shape::Zero_Tail)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Clean)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_With_Errors)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Bytes_Lost_In_Every_Frame)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(DvDif_Scan_Burst_In_Every_Frame)->Arg(65536)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
