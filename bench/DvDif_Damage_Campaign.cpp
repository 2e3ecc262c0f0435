// DvDif_Damage_Campaign: damages DV streams of the eight DV systems (PAL 4:2:0, NTSC 4:1:1, DVCPRO25, DV50 PAL
// and NTSC, DVCPRO HD 1080i50, 1080i60 and 720p60), each written by the test writer with concealed video blocks
// and audio error codes at known places, of three contents (moving pictures; a still picture; bars and a steady
// tone, whose blocks repeat from frame to frame as real DV's do), in the ways captures and transfers damage them, at
// random places and sizes per class and system, runs the DV error analysis over each damaged stream and judges its
// lines and its summary against the truth computed from the intact stream and the bytes changed
// (tests/dv/DvDif_Damage_Oracle.h). Every case is read on four more roads whose lines must be the same: the
// analysis fed in two other buffer sizes, the library reading the file by name, and the library reading it as a
// stream without a size (the road of standard input); the classes that name them through AVI and QuickTime too, one
// frame as captured a sample. It prints, per class and system, the cases and how many were exact, the failure
// shapes, and the failing cases in a form that replays one of them.
//
// Besides losses, copies and bytes put in, the classes deliver packets out of order (neighbouring pairs swapped,
// far swaps, runs reversed, two frames interleaved), early and late (within a DIF sequence, and the next frame's
// first packet inside the frame), a frame's own first packets again after it, an earlier frame's packets put in,
// zeros in place over a channel's last blocks and the next channel's header ID, a 720p time code pair's second frame
// with its start lost or overwritten (720p at 59.94 and at 50 frames a second), a header block written twice and a
// tail of zeros or all ones after the last frame. Packets out of order mark "misaligned DIFs" on the frame they
// belong to and on the frame they were delivered in, with every block placed; copies and a tail mark the frame they
// follow and fill nothing; zeros in place are null blocks at their places.
//
//     DvDif_Damage_Campaign [--cases N] [--seed S] [--frames N] [--chunk BYTES] [--system NAME] [--class NAME]
//                           [--show N] [--roads all|analysis]
//     DvDif_Damage_Campaign --replay SYSTEM CLASS SEED      one case, with every line against its truth
//     DvDif_Damage_Campaign --list                          the systems and classes
//
// --cases: cases per class and system (default 40; the long tapes a tenth of it, at least 1); --seed: the
// campaign's seed (default 1); --frames: frames per stream (default 14; a tape has 300 to 1,500); --chunk: the
// buffer size the judged analysis is fed in (default 65536); --show: failing cases printed per class and system
// (default 2, -1 all); --roads analysis: only the judged run and the two other buffer sizes. A case is exact when
// every line and the summary's counts are the truth's and every road gives the same lines: real-capture classes
// judge every frame; contrived classes (noise, zeros, another frame's blocks) only that no frame they do not touch
// changes and none is invented or lost. Cases whose frames the blocks cannot tell apart (a frame whose first whole
// block lies after the last whole block of the frame before it, so that it fits the places that frame left empty,
// or whose blocks there are all copies of that frame's) are not drawn; their count is printed.
#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

#include "dv/DvDif_Container_Roads.h"
#include "dv/DvDif_Damage_Oracle.h"
#include "dv/DvDif_Roads.h"

#include "Scratch_Folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using dv_damage::Added;
using dv_damage::Block;
using dv_damage::Bytes;
using dv_damage::Damage;
using dv_damage::Intact;
using dv_damage::Random;

enum class Reach : std::uint8_t {
    Every_System,  // the eight systems
    Multi_Channel, // 50 and 100 Mbit/s
    Pairs_720p,    // 720p at 59.94 and 50 frames a second
};

struct Class_Spec {
    const char* Name;
    bool Contrived = false;
    Reach Systems = Reach::Every_System;
    bool Containers = false; // also read through AVI and MOV, one frame as captured a sample
};

const std::vector<Class_Spec>& Classes() {
    static const std::vector<Class_Spec> classes = {
        {"block-loss"},
        {"frame-start-loss"},
        {"channel-loss", false, Reach::Multi_Channel},
        {"frame-loss"},
        {"frame-and-half-loss"},
        {"cut-start"},
        {"cut-end"},
        {"repeated-packets"},
        {"header-bit"},
        {"unaligned-loss"},
        {"bytes-after-header"},
        {"keeps-first-blocks"},
        {"losses-near-start"},
        {"long-loss-across-start"},
        {"long-copies"},
        {"mixed"},
        {"long-tape"},
        {"noise", true},
        {"zeros", true},
        {"other-frame-blocks", true},
        {"neighbour-swaps"},
        {"far-swap"},
        {"reversed-packets"},
        {"interleaved-frames"},
        {"early-packet"},
        {"late-packet"},
        {"next-frame-packet-early"},
        {"own-start-again"},
        {"earlier-frame-packets"},
        {"zeros-into-channel-header", false, Reach::Multi_Channel, true},
        {"720p-pair-start", false, Reach::Pairs_720p},
        {"header-twice"},
        {"zero-tail"},
        {"joined-systems", false, Reach::Multi_Channel},
    };
    return classes;
}

std::uint64_t Name_Hash(const char* text) {
    std::uint64_t h = 1469598103934665603ull;
    for (; *text; ++text)
        h = (h ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
    return h;
}

// Draws one damage of the class from r. Frames 1 to N-2 are damaged (each with a frame before and after it), but for
// the cuts.
Damage Draw(const Intact& intact, const std::string& name, Random& r) {
    const std::size_t fs = intact.Frame_Size, blocks = intact.Frame_Blocks();
    const std::size_t cs = intact.Channel_Size(), channel_blocks = cs / Block;
    const std::size_t n = intact.Frames;
    const std::size_t total = intact.Data.size();
    const std::size_t frame = static_cast<std::size_t>(r.In(1, n - 2));
    const std::size_t base = frame * fs;
    auto blocks_in = [&](std::size_t low, std::size_t high, bool packets) {
        // A run of whole blocks; packets: whole 480-byte FireWire packets (6 blocks).
        std::size_t count = static_cast<std::size_t>(r.In(low, high));
        if (packets) count = std::max<std::size_t>(6, count / 6 * 6);
        return count;
    };
    if (name == "block-loss") {
        std::size_t place;
        switch (r.In(0, 4)) {
        case 0:
            place = 0; // at the frame's header
            break;
        case 1:
            place = r.In(0, intact.Channels - 1) * channel_blocks; // at a channel (or the first sequence) start
            if (intact.Channels == 1) place = r.In(0, intact.Sequences - 1) * dv_damage::Sequence_Blocks;
            break;
        case 2:
            place = blocks - r.In(1, 12); // among the last blocks
            break;
        default:
            place = r.In(0, blocks - 1);
            break;
        }
        const bool packets = r.Chance(50);
        const std::size_t count = blocks_in(1, r.Chance(30) ? 600 : 60, packets);
        return dv_damage::Lose(intact, base + place * Block, count * Block);
    }
    if (name == "frame-start-loss") {
        const bool packets = r.Chance(50);
        const std::size_t before = blocks_in(1, 300, packets), after = blocks_in(1, 300, packets);
        return dv_damage::Lose(intact, base - before * Block, (before + after) * Block);
    }
    if (name == "channel-loss") {
        // count channels from channel first of the frame, over into the next frame.
        const std::size_t first = frame * intact.Channels + r.In(0, intact.Channels - 1);
        const std::size_t count = r.In(1, intact.Channels + 1);
        return dv_damage::Lose(intact, first * cs, count * cs);
    }
    if (name == "frame-loss") return dv_damage::Lose(intact, base, (r.Chance(25) ? 2 : 1) * fs);
    if (name == "frame-and-half-loss") {
        // From the frame's start, or from its second half (the rest of the frame and half of the one after the
        // next lost).
        const std::size_t start = r.Chance(50) ? 0 : r.In(blocks / 2, blocks - 1) * Block;
        return dv_damage::Lose(intact, base + start, fs + fs / 2);
    }
    if (name == "cut-start") {
        std::size_t cut = r.Chance(50) ? r.In(1, blocks - 1) * Block : r.In(1, fs - 1);
        if (r.Chance(15)) cut = r.In(1, 79);
        return dv_damage::Cut_Start(intact, cut);
    }
    if (name == "cut-end") {
        const std::size_t last = (n - 1) * fs;
        std::size_t kept = r.Chance(30) ? r.In(1, 10 * Block) : r.In(1, fs - 1);
        if (r.Chance(50)) kept = std::max<std::size_t>(1, kept / Block) * Block;
        return dv_damage::Cut_End(intact, last + kept);
    }
    if (name == "repeated-packets") {
        const bool packets = r.Chance(50);
        const std::size_t count = blocks_in(6, 173, packets);
        std::size_t end; // the place the repeat is inserted before
        switch (r.In(0, 3)) {
        case 0:
            end = count; // the frame's first blocks, its header among them, repeated
            break;
        case 1:
            end = blocks - 1; // right before the frame's last block
            break;
        case 2:
            end = intact.Channels > 1 ? r.In(1, intact.Channels - 1) * channel_blocks
                                      : r.In(2, intact.Sequences - 1) * dv_damage::Sequence_Blocks;
            break;
        default:
            end = r.In(count, blocks);
            break;
        }
        end = std::max(end, count);
        return dv_damage::Repeat(intact, base + end * Block, count * Block);
    }
    if (name == "header-bit") {
        static constexpr std::pair<std::size_t, std::uint8_t> Bits[] = {{1, 0x08}, {1, 0x04}, {3, 0x80}};
        const auto& bit = Bits[r.In(0, 2)];
        return dv_damage::Flip(intact, base + r.In(0, intact.Channels - 1) * cs + bit.first, bit.second);
    }
    if (name == "unaligned-loss") {
        const std::size_t at = base + r.In(0, fs - 1);
        std::size_t size = r.Chance(50) ? r.In(1, 79) : r.In(81, 50000);
        if (size % Block == 0) ++size;
        return dv_damage::Lose(intact, at, size);
    }
    if (name == "bytes-after-header") {
        const std::size_t at = base + r.In(0, intact.Channels - 1) * cs + Block;
        const std::size_t size = r.Chance(70) ? r.In(1, 79) : r.In(81, 1000);
        return dv_damage::Insert(intact, at, Added::Bytes, dv_damage::Noise_Bytes(r, size), "stray bytes");
    }
    const std::size_t packet_blocks = 6;
    auto aligned = [&](std::size_t count, bool packets) {
        return packets ? std::max<std::size_t>(packet_blocks, count / packet_blocks * packet_blocks) : count;
    };
    if (name == "keeps-first-blocks") {
        // The frame keeps its first r blocks; the loss runs on to the exact start of the next frame or of one
        // after it (a capture that drops the rest of a frame and resyncs at a later header).
        std::size_t kept = static_cast<std::size_t>(r.Chance(70) ? r.In(1, 300) : r.In(300, blocks - 1));
        if (r.Chance(10)) kept = static_cast<std::size_t>(r.In(1, 12));
        if (r.Chance(30)) kept = std::min(blocks - 1, aligned(kept, true));
        const std::size_t later = frame + static_cast<std::size_t>(r.In(1, 3));
        const std::size_t from = base + kept * Block;
        return dv_damage::Lose(intact, from, std::min(later, n - 1) * fs - from);
    }
    if (name == "losses-near-start") {
        // Two or three losses within 300 blocks on either side of the frame's start.
        const bool packets = r.Chance(70);
        std::vector<dv_damage::Edit> edits;
        const std::size_t count = static_cast<std::size_t>(r.In(2, 3));
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = base - 300 * Block + static_cast<std::size_t>(r.In(0, 600)) * Block;
            if (packets) at = at / 480 * 480;
            const std::size_t size = aligned(static_cast<std::size_t>(r.In(1, r.Chance(50) ? 24 : 144)), packets);
            edits.push_back({dv_damage::Op::Loss, at, size * Block, 0, {}});
        }
        return dv_damage::Combine(intact, std::move(edits));
    }
    if (name == "long-loss-across-start") {
        // Nearly a frame lost across the frame's start (1,500-1,799 blocks of a PAL frame; as much of the others).
        const bool packets = r.Chance(50);
        const std::size_t count = aligned(static_cast<std::size_t>(r.In(blocks * 5 / 6, blocks - 1)), packets);
        std::size_t before = static_cast<std::size_t>(r.In(1, count - 1));
        if (packets) before = std::max<std::size_t>(packet_blocks, before / packet_blocks * packet_blocks);
        return dv_damage::Lose(intact, base - before * Block, count * Block);
    }
    if (name == "long-copies") {
        // A run of 200 blocks to half a frame delivered twice (a capture buffer written again), within the frame.
        const bool packets = r.Chance(50);
        const std::size_t count = aligned(static_cast<std::size_t>(r.In(200, blocks / 2)), packets);
        std::size_t end = static_cast<std::size_t>(r.In(count, blocks));
        if (r.Chance(20)) end = blocks;
        if (packets) end = std::max(count, end / packet_blocks * packet_blocks);
        // Or across the frame's start: the frame before's last blocks (a DIF sequence's worth or more) and the
        // frame's first 1 to 49.
        if (r.Chance(20)) {
            std::size_t first = static_cast<std::size_t>(r.In(1, 49));
            if (packets) first = std::max(packet_blocks, first / packet_blocks * packet_blocks);
            return dv_damage::Repeat(intact, base + first * Block, count * Block);
        }
        return dv_damage::Repeat(intact, base + end * Block, count * Block);
    }
    if (name == "mixed") {
        // Two to four damages of a real capture in the frame and the one after it.
        std::vector<dv_damage::Edit> edits;
        const std::size_t count = static_cast<std::size_t>(r.In(2, 4));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at_block = static_cast<std::size_t>(r.In(1, 2 * blocks - 1));
            const std::size_t at = base + at_block * Block;
            switch (r.In(0, 6)) {
            case 0: // blocks or packets lost
                edits.push_back({dv_damage::Op::Loss,
                                 r.Chance(50) ? at / 480 * 480 : at,
                                 aligned(static_cast<std::size_t>(r.In(1, 60)), r.Chance(50)) * Block,
                                 0,
                                 {}});
                break;
            case 1: // bytes lost off the grid
                edits.push_back({dv_damage::Op::Loss,
                                 at + static_cast<std::size_t>(r.In(0, 79)),
                                 static_cast<std::size_t>(r.In(1, 199)),
                                 0,
                                 {}});
                break;
            case 2: { // a packet, or a run of blocks, repeated
                const std::size_t size = r.Chance(50) ? 480 : static_cast<std::size_t>(r.In(6, 173)) * Block;
                edits.push_back({dv_damage::Op::Repeat, std::max(at, base + size), size, 0, {}});
                break;
            }
            case 3: // stray bytes added
                edits.push_back({dv_damage::Op::Bytes_After, at + (r.Chance(50) ? 0 : r.In(1, 79)), 0, 0,
                                 dv_damage::Noise_Bytes(r, static_cast<std::size_t>(r.In(1, 299)))});
                break;
            case 4: { // a frame-start bit of a channel's header
                static constexpr std::pair<std::size_t, std::uint8_t> Bits[] = {{1, 0x08}, {1, 0x04}, {3, 0x80}};
                const auto& bit = Bits[r.In(0, 2)];
                const std::size_t frame_of = base + (r.Chance(50) ? 0 : fs);
                edits.push_back(
                    {dv_damage::Op::Flip, frame_of + r.In(0, intact.Channels - 1) * cs + bit.first, 0, bit.second, {}});
                break;
            }
            case 5: { // a byte slip: bytes lost, a packet repeated 70,000 bytes later and as many stray bytes after it
                const std::size_t slip = static_cast<std::size_t>(r.In(1, 199));
                const std::size_t later = std::min(at + 70000, base + 2 * fs - 1);
                edits.push_back({dv_damage::Op::Loss, at, slip, 0, {}});
                edits.push_back({dv_damage::Op::Repeat, later, 480, 0, {}});
                edits.push_back({dv_damage::Op::Bytes_After, later, 0, 0, dv_damage::Noise_Bytes(r, slip)});
                break;
            }
            default: // the end of a frame lost into the start of the next
                edits.push_back({dv_damage::Op::Loss,
                                 base + fs - static_cast<std::size_t>(r.In(1, 300)) * Block,
                                 static_cast<std::size_t>(r.In(2, 300)) * Block,
                                 0,
                                 {}});
                break;
            }
        }
        return dv_damage::Combine(intact, std::move(edits));
    }
    // Packets out of order and delivered twice: whole 480-byte FireWire packets of the frame (fp of them).
    constexpr std::size_t Packet = 480;
    const std::size_t fp = fs / Packet, sequence_packets = dv_damage::Sequence_Blocks * Block / Packet;
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    if (name == "neighbour-swaps") {
        // One to three neighbouring pairs each swapped (packets 51 50 53 52 55 54); now and then the stream's
        // first two packets.
        const std::size_t pairs = static_cast<std::size_t>(r.In(1, 3));
        const bool first = r.Chance(10);
        const std::size_t at = first ? 0 : base + r.In(0, fp - 2 * pairs) * Packet;
        Ranges ranges{{0, at}};
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::size_t a = at + 2 * k * Packet;
            ranges.push_back({a + Packet, a + 2 * Packet});
            ranges.push_back({a, a + Packet});
        }
        ranges.push_back({at + 2 * pairs * Packet, total});
        return dv_damage::Arrange(ranges, std::to_string(pairs) + " neighbouring packet pairs swapped from " +
                                              dv_damage::Place_Text(intact, at));
    }
    if (name == "far-swap") {
        // Two packets of the frame 2 to 25, or 26 or more, packets apart swapped.
        const std::size_t distance = static_cast<std::size_t>(r.Chance(50) ? r.In(2, 25) : r.In(26, fp - 1));
        const std::size_t a = base + r.In(0, fp - 1 - distance) * Packet;
        return dv_damage::Swap(intact, a, a + distance * Packet, Packet);
    }
    if (name == "reversed-packets") {
        // A run of the frame's packets delivered last first (the whole frame now and then).
        const std::size_t count = r.Chance(20) ? fp : static_cast<std::size_t>(r.In(2, r.Chance(50) ? 25 : fp));
        const std::size_t a = base + r.In(0, fp - count) * Packet;
        Ranges ranges{{0, a}};
        for (std::size_t k = count; k-- > 0;)
            ranges.push_back({a + k * Packet, a + (k + 1) * Packet});
        ranges.push_back({a + count * Packet, total});
        return dv_damage::Arrange(ranges, std::to_string(count) + " packets from " + dv_damage::Place_Text(intact, a) +
                                              " reversed");
    }
    if (name == "interleaved-frames") {
        // The frame's last m packets and the next frame's first m taken in turn (two capture buffers merged); now
        // and then the two whole frames.
        const std::size_t m = r.Chance(20) ? fp : static_cast<std::size_t>(r.In(2, r.Chance(50) ? 24 : fp));
        const std::size_t next = base + fs;
        Ranges ranges{{0, next - m * Packet}};
        for (std::size_t k = 0; k < m; ++k) {
            ranges.push_back({next - (m - k) * Packet, next - (m - k - 1) * Packet});
            ranges.push_back({next + k * Packet, next + (k + 1) * Packet});
        }
        ranges.push_back({next + m * Packet, total});
        return dv_damage::Arrange(ranges, std::to_string(m) + " packets on each side of " +
                                              dv_damage::Place_Text(intact, next) + " interleaved");
    }
    if (name == "early-packet" || name == "late-packet") {
        // A packet delivered 2 to 24 packets before or after its place, within its DIF sequence (a 25 Mbit/s DIF
        // sequence is 25 packets).
        const std::size_t distance = static_cast<std::size_t>(r.In(2, sequence_packets - 1));
        const std::size_t sequence = static_cast<std::size_t>(r.In(0, fp / sequence_packets - 1));
        const std::size_t in = static_cast<std::size_t>(r.In(0, sequence_packets - 1 - distance));
        const std::size_t first = base + sequence * sequence_packets * Packet;
        if (name == "early-packet")
            return dv_damage::Move(intact, first + (in + distance) * Packet, Packet, first + in * Packet);
        return dv_damage::Move(intact, first + in * Packet, Packet, first + (in + distance + 1) * Packet);
    }
    if (name == "next-frame-packet-early") {
        // The next frame's first packet delivered 1 to 24 packets before the frame's end.
        const std::size_t next = base + fs;
        return dv_damage::Move(intact, next, Packet, next - r.In(1, 24) * Packet);
    }
    if (name == "own-start-again") {
        // The frame's first packet (or first few) again right after the frame; now and then after the last frame.
        const std::size_t count = r.Chance(70) ? 1 : static_cast<std::size_t>(r.In(2, 6));
        const std::size_t of = r.Chance(25) ? n - 1 : frame;
        return dv_damage::Copy_At(intact, (of + 1) * fs, of * fs, count * Packet);
    }
    if (name == "earlier-frame-packets") {
        // One to three packets of a frame 1 to 3 frames back (its first ones, mostly) put in after one of the frame's
        // packets (block 900 or anywhere).
        const std::size_t back = static_cast<std::size_t>(r.In(1, std::min<std::size_t>(3, frame)));
        const std::size_t count = static_cast<std::size_t>(r.In(1, 3));
        const std::size_t from = (frame - back) * fs + (r.Chance(70) ? 0 : r.In(0, fp - count) * Packet);
        const std::size_t after = r.Chance(30) ? 900 * Block : r.In(1, fp - 1) * Packet;
        return dv_damage::Copy_At(intact, base + after, from, count * Packet);
    }
    if (name == "zeros-into-channel-header") {
        // A channel's last 1 to 6 blocks and the first 3 to 37 bytes of the next channel's header zeroed in place.
        const std::size_t channel = static_cast<std::size_t>(r.In(1, intact.Channels - 1));
        const std::size_t count = static_cast<std::size_t>(r.In(1, 6)), into = static_cast<std::size_t>(r.In(3, 37));
        return dv_damage::Write_Over(intact, base + channel * cs - count * Block, Added::Nulls,
                                     Bytes(count * Block + into, 0), "zeros");
    }
    if (name == "720p-pair-start") {
        // The second frame of a time code pair loses its first packet, or 81 bytes or more of its start are
        // overwritten with all ones.
        std::size_t second = frame | 1;
        if (second > n - 2) second -= 2;
        Damage damage = r.Chance(50)
                            ? dv_damage::Lose(intact, second * fs, Packet)
                            : dv_damage::Write_Over(intact, second * fs, Added::Dropout,
                                                    Bytes(r.In(81, r.Chance(50) ? 480 : 2000), 0xFF), "all ones");
        damage.Copies_Decided = true;
        return damage;
    }
    if (name == "header-twice") {
        // A header block (of the frame, or of one of its channels) written twice.
        const std::size_t channel = r.Chance(60) ? 0 : static_cast<std::size_t>(r.In(0, intact.Channels - 1));
        return dv_damage::Repeat(intact, base + channel * cs + Block, Block);
    }
    if (name == "zero-tail") {
        // Zeros or all ones after the last frame: a preallocated or cut capture's tail, whole blocks or not.
        std::size_t size = static_cast<std::size_t>(r.Chance(50) ? r.In(1, 2 * fs) : r.In(2 * fs, 1 << 20));
        if (r.Chance(50)) size = std::max<std::size_t>(1, size / Block) * Block;
        const bool zeros = r.Chance(70);
        return dv_damage::Insert(intact, total, Added::Tail, Bytes(size, zeros ? 0 : 0xFF),
                                 zeros ? "zeros" : "all ones");
    }
    if (name == "noise" || name == "zeros") {
        const bool aligned = r.Chance(50);
        std::size_t at = r.Chance(20) ? base : r.Chance(20) ? base + Block : base + r.In(0, fs - 1);
        std::size_t size = r.In(1, 20000);
        if (aligned) {
            at = at / Block * Block;
            size = std::max<std::size_t>(1, size / Block) * Block;
        }
        Bytes bytes = name == "noise" ? dv_damage::Noise_Bytes(r, size) : Bytes(size, 0);
        const Added kind = name == "noise" ? Added::Noise : Added::Zeros;
        if (r.Chance(50) && at + size < total)
            return dv_damage::Overwrite(intact, at, kind, std::move(bytes), name.c_str());
        return dv_damage::Insert(intact, at, kind, std::move(bytes), name.c_str());
    }
    // other-frame-blocks: fewer than one DIF sequence of another frame's blocks, none of them its first header,
    // inserted between two blocks.
    std::size_t other = static_cast<std::size_t>(r.In(0, n - 2));
    if (other >= frame) ++other;
    const std::size_t count = r.In(1, dv_damage::Sequence_Blocks - 1);
    const std::size_t from = other * fs + r.In(1, blocks - count) * Block;
    const std::size_t place = r.Chance(30) ? 1 : r.Chance(15) ? 0 : r.In(0, blocks - 1);
    Bytes bytes(intact.Data.begin() + static_cast<std::ptrdiff_t>(from),
                intact.Data.begin() + static_cast<std::ptrdiff_t>(from + count * Block));
    Damage damage = dv_damage::Insert(intact, base + place * Block, Added::Foreign, std::move(bytes),
                                      ("frame " + std::to_string(other) + "'s blocks").c_str());
    return damage;
}

struct Case_Result {
    std::string System, Class, Content;
    std::uint64_t Seed = 0;
    std::string Text;
    dv_damage::Verdict Verdict;
};

struct Tally {
    std::size_t Cases = 0, Exact = 0, Undecidable = 0;
    std::size_t Copies = 0, Copies_Exact = 0; // cases with a frame that begins with copies of the frame before's blocks
    std::map<std::string, std::size_t> Shapes;
    std::vector<Case_Result> Failing;
};

bool Applies(const Class_Spec& c, const dv_damage::System_Spec& system) {
    switch (c.Systems) {
    case Reach::Multi_Channel:
        return !system.Pairs_Only && system.Options.Rate != trelvox_test::Dv_Rate::Rate_25;
    case Reach::Pairs_720p:
        return system.Options.Video_Stype == 24;
    default:
        return !system.Pairs_Only;
    }
}

bool Is_Tape(const Class_Spec& c) {
    return std::string(c.Name) == "long-tape";
}

std::uint64_t Case_Seed(std::uint64_t campaign, const char* system, const char* name, std::size_t index) {
    return dv_damage::Mix(dv_damage::Mix(campaign, Name_Hash(system) ^ Name_Hash(name) * 3), index);
}

// The intact streams, made once per system, content and length; a tape's alone is dropped when the next is made.
class Intact_Store {
public:
    const Intact& Get(const dv_damage::System_Spec& system, dv_damage::Content content, std::size_t frames, bool tape) {
        const std::string key =
            std::string(system.Name) + "/" + dv_damage::Content_Name(content) + "/" + std::to_string(frames);
        if (tape) {
            if (Tape_Key != key) {
                Tape.reset();
                Tape = std::make_unique<Intact>(
                    dv_damage::Describe(dv_damage::Make_System_Stream(system, frames, 1, content)));
                Tape_Key = key;
            }
            return *Tape;
        }
        auto found = Streams.find(key);
        if (found == Streams.end())
            found = Streams.emplace(key, dv_damage::Describe(dv_damage::Make_System_Stream(system, frames, 1, content)))
                        .first;
        return found->second;
    }
    void Drop_All() {
        Streams.clear();
        Tape.reset();
        Tape_Key.clear();
    }

private:
    std::map<std::string, Intact> Streams;
    std::unique_ptr<Intact> Tape;
    std::string Tape_Key;
};

// A case: the content and length of its stream follow from its seed, then its damage, skipping damage whose frames
// the blocks cannot tell apart.
struct Case {
    dv_damage::Content Content = dv_damage::Content::Moving;
    std::size_t Frames = 0;
    const Intact* Stream = nullptr;
    Damage Damage_Done;
    bool Containers = false; // read through AVI and MOV too
    // Two captures joined: the second capture's stream and damage, its bytes after the first's.
    const Intact* Second = nullptr;
    Damage Second_Damage;
    // The second capture begins at the place in order after the first one's last block, in a channel both
    // systems' frames have: its blocks go on in order in the first one's frame up to the VAUX blocks that name its
    // system, and which of the places between is its first no block tells. The two partial frames are there (a
    // line each) but not judged.
    bool Join_In_Order = false;
};

// A 25 Mbit/s capture joined mid-frame to a 50 or 100 Mbit/s capture of the same line system (from one of its
// frame's later channels, or from any block), or the reverse: each capture cut inside a frame.
void Draw_Joined(const Intact& first, const Intact& second, Random& r, Case& made) {
    auto kept_blocks = [&](const Intact& intact) {
        std::size_t kept = static_cast<std::size_t>(r.In(1, intact.Frame_Blocks() - 1));
        if (r.Chance(50)) kept = std::max<std::size_t>(6, kept / 6 * 6);
        if (intact.Channels > 1 && r.Chance(50))
            kept = static_cast<std::size_t>(r.In(1, intact.Channels - 1)) * intact.Frame_Blocks() / intact.Channels;
        return kept;
    };
    const std::size_t end_frame = static_cast<std::size_t>(r.In(1, first.Frames - 2));
    const std::size_t first_kept = kept_blocks(first);
    made.Damage_Done = dv_damage::Cut_End(first, end_frame * first.Frame_Size + first_kept * Block);
    const std::size_t start_frame = static_cast<std::size_t>(r.In(1, second.Frames - 2));
    const std::size_t second_kept = kept_blocks(second);
    made.Second_Damage = dv_damage::Cut_Start(second, start_frame * second.Frame_Size + second_kept * Block);
    made.Stream = &first;
    made.Second = &second;
    made.Join_In_Order = second_kept == first_kept && second_kept < first.Frame_Blocks();
}

bool Make_Case(Intact_Store& store, const dv_damage::System_Spec& system, const Class_Spec& c, std::uint64_t seed,
               std::size_t frames, Case& made, std::size_t& skipped) {
    Random r(seed);
    made.Content = dv_damage::All_Contents[r.In(0, 2)];
    // 720p frame pairs of black and silence too, whose frames differ in their subcode alone.
    if (c.Systems == Reach::Pairs_720p && r.Chance(25)) made.Content = dv_damage::Content::Black;
    made.Frames = frames;
    const bool tape = Is_Tape(c);
    if (tape) {
        // 300 to 1,500 frames, and no more than about 120 MB.
        const trelvox_test::Dv_Writer writer(system.Options);
        const std::size_t most =
            std::max<std::size_t>(300, std::min<std::size_t>(1500, 120000000 / writer.Frame_Size()));
        made.Frames = static_cast<std::size_t>(r.In(300, most)) / 50 * 50;
    }
    made.Stream = &store.Get(system, made.Content, made.Frames, tape);
    made.Containers = c.Containers;
    if (std::string(c.Name) == "joined-systems") {
        const dv_damage::System_Spec& partner =
            *dv_damage::Find_System(system.Options.System == trelvox_test::Dv_System::System_625_50 ? "pal" : "ntsc");
        const Intact& other = store.Get(partner, made.Content, made.Frames, false);
        const bool dv25_first = r.Chance(50);
        for (int attempt = 0; attempt < 50; ++attempt) {
            Draw_Joined(dv25_first ? other : *made.Stream, dv25_first ? *made.Stream : other, r, made);
            if (!dv_damage::Make_Truth(*made.Stream, made.Damage_Done).Undecidable &&
                !dv_damage::Make_Truth(*made.Second, made.Second_Damage).Undecidable)
                return true;
            ++skipped;
        }
        return false;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        made.Damage_Done = tape ? dv_damage::Tape_Damage(*made.Stream, r.Next()) : Draw(*made.Stream, c.Name, r);
        made.Damage_Done.Contrived = c.Contrived;
        if (!dv_damage::Make_Truth(*made.Stream, made.Damage_Done).Undecidable) return true;
        ++skipped;
    }
    return false;
}

// The oracle agrees with the analysis on the intact stream: every frame there, and every frame's line the truth's
// when judged as a damaged one (the column texts built from the blocks' contents).
bool Check_Oracle(const Intact& intact, const std::string& name) {
    Damage none;
    none.Pieces.push_back(dv_damage::Kept(0, intact.Data.size()));
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, none);
    dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, intact.Run, true);
    dv_damage::Judge_Summary(intact.Run, verdict);
    if (verdict.Exact() && intact.Run.Frames.size() == intact.Frames) return true;
    std::printf("the oracle disagrees with the analysis on the intact %s stream:\n", name.c_str());
    for (const std::string& failure : verdict.Failures)
        std::printf("  %s\n", failure.c_str());
    return false;
}

// The other roads: the analysis in two other buffer sizes, the library by name and as a stream without a size.
// Each must give the judged run's lines and summary; the first that does not is a failure.
void Judge_Roads(const Intact& intact, const Damage& damage, const Bytes& damaged, const dv_test::Analysed& judged,
                 bool library, bool containers, const trelvox_test::Scratch_Folder& folder,
                 dv_damage::Verdict& verdict) {
    for (const std::size_t chunk : {std::size_t(997), std::size_t(1) << 20 | 13}) {
        const std::string difference = dv_test::First_Difference(judged, dv_test::Analyse_Frames(damaged, chunk));
        if (!difference.empty()) {
            verdict.Fail("roads", std::to_string(chunk) + "-byte buffers: " + difference);
            return;
        }
    }
    if (!library) return;
    const std::string path = folder.Write("case.dv", damaged);
    const dv_test::Analysed by_name = dv_test::Library_By_Name(path);
    std::string difference = dv_test::First_Difference(judged, by_name);
    if (!difference.empty()) {
        verdict.Fail("roads", "by name: " + difference);
        return;
    }
    difference = dv_test::First_Difference(judged, dv_test::Library_As_Stream(damaged, 65536));
    if (!difference.empty()) {
        verdict.Fail("roads", "as a stream: " + difference);
        return;
    }
    if (!containers) return;
    for (const dv_test::Container container : {dv_test::Container::Avi, dv_test::Container::Mov}) {
        difference =
            dv_test::First_Difference(judged, dv_test::Library_In_Container(intact, damage, container, folder));
        if (!difference.empty()) {
            verdict.Fail("roads", std::string("in ") + dv_test::Container_Name(container) + ": " + difference);
            return;
        }
    }
}

dv_damage::Verdict Run_Case(const Case& c, std::size_t chunk, bool library, const trelvox_test::Scratch_Folder& folder,
                            dv_test::Analysed* got = nullptr) {
    const Intact& intact = *c.Stream;
    Bytes damaged = c.Damage_Done.Apply(intact.Data);
    dv_damage::Truth truth = dv_damage::Make_Truth(intact, c.Damage_Done);
    dv_damage::Truth second_truth;
    if (c.Second) {
        second_truth = dv_damage::Make_Truth(*c.Second, c.Second_Damage);
        if (c.Join_In_Order && !truth.Frames.empty() && !second_truth.Frames.empty()) {
            truth.Frames.back().Judged = false;
            second_truth.Frames.front().Judged = false;
        }
        const Bytes rest = c.Second_Damage.Apply(c.Second->Data);
        damaged.insert(damaged.end(), rest.begin(), rest.end());
    }
    const dv_test::Analysed run = dv_test::Analyse_Frames(damaged, chunk);
    dv_damage::Verdict verdict =
        c.Second
            ? dv_damage::Judge_Joined(intact, truth, *c.Second, second_truth, run)
            : dv_damage::Judge(intact, truth, run);
    dv_damage::Judge_Summary(run, verdict);
    Judge_Roads(intact, c.Damage_Done, damaged, run, library, c.Containers, folder, verdict);
    if (got) *got = run;
    return verdict;
}

void Print_Lines(const char* title, const dv_test::Analysed& run) {
    std::printf("%s: %zu lines, \"%s\"\n", title, run.Frames.size(), run.Frame_Count.c_str());
    for (std::size_t k = 0; k < run.Frames.size(); ++k) {
        const dv_test::Frame_Report& f = run.Frames[k];
        std::printf("  %3zu  tc %08X  date %08X %04X  arb %02X  [%s]\n", k, f.Timecode_Word, f.Date_Time_Word,
                    f.Month_Day_Frames, f.Arbitrary_Bits, f.Errors.c_str());
    }
}

int Replay(const std::string& system_name, const std::string& class_name, std::uint64_t seed, std::size_t frames,
           std::size_t chunk, bool library) {
    const dv_damage::System_Spec* system = dv_damage::Find_System(system_name);
    const Class_Spec* c = nullptr;
    for (const Class_Spec& each : Classes())
        if (class_name == each.Name) c = &each;
    if (!system || !c) {
        std::fprintf(stderr, "unknown system or class (--list names them)\n");
        return 2;
    }
    Intact_Store store;
    Case made;
    std::size_t skipped = 0;
    if (!Applies(*c, *system) || !Make_Case(store, *system, *c, seed, frames, made, skipped)) {
        std::fprintf(stderr, "no such case\n");
        return 2;
    }
    const Intact& intact = *made.Stream;
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, made.Damage_Done);
    dv_test::Analysed got;
    const trelvox_test::Scratch_Folder folder;
    const dv_damage::Verdict verdict = Run_Case(made, chunk, library, folder, &got);
    std::printf("%s %s seed=%llu (%s, %zu frames): %s\n", system->Name, c->Name, static_cast<unsigned long long>(seed),
                dv_damage::Content_Name(made.Content), made.Frames, made.Damage_Done.Text.c_str());
    if (made.Second)
        std::printf("then the %s capture (%zu-byte frames): %s\n", made.Second->Channels > 1 ? "other" : "25 Mbit/s",
                    made.Second->Frame_Size, made.Second_Damage.Text.c_str());
    std::printf("truth: %zu frames\n", truth.Frames.size());
    for (const dv_damage::Frame_Truth& t : truth.Frames) {
        if (t.Untouched) continue;
        std::uint64_t concealed = 0, concealed_high = 0;
        for (unsigned v = 0; v < 16; ++v) {
            concealed += t.Sta_Low[v];
            concealed_high += t.Sta_High[v];
        }
        static constexpr const char* Needs[] = {"forbidden", "required", "free"};
        std::printf("  frame %zu: %s missing %llu-%llu, misaligned %s, concealed %llu-%llu, time code %d, date %d, "
                    "%zu leading copies, audio %s\n",
                    t.Index, t.Judged ? "damaged," : "touched (not judged),",
                    static_cast<unsigned long long>(t.Missing_Low), static_cast<unsigned long long>(t.Missing_High),
                    Needs[static_cast<int>(t.Misaligned)], static_cast<unsigned long long>(concealed),
                    static_cast<unsigned long long>(concealed_high), t.Timecode, t.Date, t.Leading_Copies,
                    t.Audio_Judged ? ("[" + dv_damage::Audio_Column(intact, t.Audio) + "]").c_str() : "not judged");
    }
    if (intact.Frames <= 60) {
        Print_Lines("intact", intact.Run);
        Print_Lines("damaged", got);
    }
    std::printf("%s\n", verdict.Exact() ? "exact" : "not exact:");
    for (const std::string& failure : verdict.Failures)
        std::printf("  %s\n", failure.c_str());
    return verdict.Exact() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t cases = 40, frames = 14, chunk = 65536;
    long show = 2;
    std::uint64_t seed = 1;
    bool library = true;
    std::string only_system, only_class;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--cases")
            cases = std::strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--seed")
            seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (arg == "--frames")
            frames = std::max<std::size_t>(8, std::strtoull(value().c_str(), nullptr, 10));
        else if (arg == "--chunk")
            chunk = std::max<std::size_t>(1, std::strtoull(value().c_str(), nullptr, 10));
        else if (arg == "--show")
            show = std::strtol(value().c_str(), nullptr, 10);
        else if (arg == "--system")
            only_system = value();
        else if (arg == "--class")
            only_class = value();
        else if (arg == "--roads")
            library = value() != "analysis";
        else if (arg == "--replay" && i + 3 < argc) {
            const std::string system = argv[i + 1], name = argv[i + 2];
            const std::uint64_t case_seed = std::strtoull(argv[i + 3], nullptr, 10);
            return Replay(system, name, case_seed, frames, chunk, library);
        } else if (arg == "--list") {
            std::printf("systems:");
            for (const auto& system : dv_damage::Systems())
                std::printf(" %s", system.Name);
            std::printf("\nclasses:");
            for (const Class_Spec& c : Classes())
                std::printf(" %s%s", c.Name, c.Contrived ? " (contrived)" : "");
            std::printf("\ncontents:");
            for (const dv_damage::Content content : dv_damage::All_Contents)
                std::printf(" %s", dv_damage::Content_Name(content));
            std::printf("\n");
            return 0;
        } else {
            std::fprintf(stderr,
                         "unknown argument %s (see the comment at the top of bench/DvDif_Damage_Campaign.cpp)\n",
                         arg.c_str());
            return 2;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, std::map<std::string, Tally>> tallies; // class, system
    std::map<std::string, std::pair<std::size_t, std::size_t>> per_content;
    std::vector<std::string> system_names;
    bool oracle_ok = true;
    const trelvox_test::Scratch_Folder folder;
    for (const dv_damage::System_Spec& system : dv_damage::Systems()) {
        if (!only_system.empty() && only_system != system.Name) continue;
        system_names.push_back(system.Name);
        Intact_Store store;
        for (const dv_damage::Content content : dv_damage::All_Contents)
            oracle_ok = Check_Oracle(store.Get(system, content, frames, false),
                                     std::string(system.Name) + " " + dv_damage::Content_Name(content)) &&
                        oracle_ok;
        for (const Class_Spec& c : Classes()) {
            if (!only_class.empty() && only_class != c.Name) continue;
            if (!Applies(c, system)) continue;
            Tally& tally = tallies[c.Name][system.Name];
            const std::size_t count = Is_Tape(c) ? std::max<std::size_t>(1, cases / 10) : cases;
            for (std::size_t index = 0; index < count; ++index) {
                Case_Result result;
                result.System = system.Name;
                result.Class = c.Name;
                result.Seed = Case_Seed(seed, system.Name, c.Name, index);
                Case made;
                if (!Make_Case(store, system, c, result.Seed, frames, made, tally.Undecidable)) continue;
                result.Content = dv_damage::Content_Name(made.Content);
                result.Text = made.Damage_Done.Text;
                if (made.Second) result.Text += "; then the other capture: " + made.Second_Damage.Text;
                result.Verdict = Run_Case(made, chunk, library, folder);
                ++tally.Cases;
                bool copies = false;
                for (const dv_damage::Frame_Truth& t : dv_damage::Make_Truth(*made.Stream, made.Damage_Done).Frames)
                    copies = copies || t.Leading_Copies > 0;
                tally.Copies += copies;
                tally.Copies_Exact += copies && result.Verdict.Exact();
                ++per_content[result.Content].second;
                if (result.Verdict.Exact()) {
                    ++tally.Exact;
                    ++per_content[result.Content].first;
                    continue;
                }
                for (const std::string& kind : result.Verdict.Kinds)
                    ++tally.Shapes[kind];
                tally.Failing.push_back(std::move(result));
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The table: exact / cases per class and system.
    std::printf("\n%-23s", "class");
    for (const std::string& name : system_names)
        std::printf(" %11s", name.c_str());
    std::printf(" %13s\n", "total");
    std::size_t all_cases = 0, all_exact = 0, all_skipped = 0, all_copies = 0, all_copies_exact = 0;
    std::map<std::string, std::pair<std::size_t, std::size_t>> per_system;
    for (const Class_Spec& c : Classes()) {
        auto found = tallies.find(c.Name);
        if (found == tallies.end()) continue;
        std::size_t class_cases = 0, class_exact = 0;
        std::printf("%-26s", (std::string(c.Name) + (c.Contrived ? "*" : "")).c_str());
        for (const std::string& name : system_names) {
            auto t = found->second.find(name);
            if (t == found->second.end()) {
                std::printf(" %11s", "-");
                continue;
            }
            std::printf(" %5zu/%-5zu", t->second.Exact, t->second.Cases);
            class_cases += t->second.Cases;
            class_exact += t->second.Exact;
            all_skipped += t->second.Undecidable;
            all_copies += t->second.Copies;
            all_copies_exact += t->second.Copies_Exact;
            per_system[name].first += t->second.Exact;
            per_system[name].second += t->second.Cases;
        }
        std::printf(" %6zu/%-6zu\n", class_exact, class_cases);
        all_cases += class_cases;
        all_exact += class_exact;
    }
    std::printf("%-26s", "total");
    for (const std::string& name : system_names)
        std::printf(" %5zu/%-5zu", per_system[name].first, per_system[name].second);
    std::printf(" %6zu/%-6zu\n", all_exact, all_cases);
    std::printf("(exact/cases; * contrived: exact = no frame it does not touch changed, none invented or lost)\n");
    std::printf("by content:");
    for (const auto& [name, counts] : per_content)
        std::printf(" %s %zu/%zu;", name.c_str(), counts.first, counts.second);
    std::printf("\n%zu cases in %.1f s; %zu draws skipped whose frames the blocks cannot tell apart\n", all_cases,
                seconds, all_skipped);
    std::printf(
        "%zu cases (%zu exact) with a frame whose first whole blocks are copies of the frame before's (its header "
        "or VAUX blocks after a loss across its start)\n",
        all_copies, all_copies_exact);

    // Failure shapes per class, then the failing cases.
    std::printf("\nfailure shapes (cases per kind of difference):\n");
    for (const Class_Spec& c : Classes()) {
        auto found = tallies.find(c.Name);
        if (found == tallies.end()) continue;
        std::map<std::string, std::size_t> shapes;
        for (const auto& [system, tally] : found->second)
            for (const auto& [kind, count] : tally.Shapes)
                shapes[kind] += count;
        if (shapes.empty()) continue;
        std::printf("  %-26s", c.Name);
        for (const auto& [kind, count] : shapes)
            std::printf(" %s %zu;", kind.c_str(), count);
        std::printf("\n");
    }
    if (show != 0) {
        std::printf("\nfailing cases (replay: DvDif_Damage_Campaign --frames %zu --replay SYSTEM CLASS SEED):\n",
                    frames);
        for (const Class_Spec& c : Classes()) {
            auto found = tallies.find(c.Name);
            if (found == tallies.end()) continue;
            for (const std::string& name : system_names) {
                auto t = found->second.find(name);
                if (t == found->second.end()) continue;
                long printed = 0;
                for (const Case_Result& result : t->second.Failing) {
                    if (show >= 0 && printed >= show) break;
                    ++printed;
                    std::printf("  %s %s %llu (%s): %s\n", result.System.c_str(), result.Class.c_str(),
                                static_cast<unsigned long long>(result.Seed), result.Content.c_str(),
                                result.Text.c_str());
                    for (std::size_t f = 0; f < result.Verdict.Failures.size() && f < 3; ++f)
                        std::printf("      %s\n", result.Verdict.Failures[f].c_str());
                }
            }
        }
    }
    return oracle_ok ? 0 : 3;
}
