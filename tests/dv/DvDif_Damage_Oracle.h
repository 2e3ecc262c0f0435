// The truth of a damaged DV stream: streams of the eight DV systems written with concealed video blocks and audio
// error codes at known places, the damage a capture or a transfer leaves (blocks or bytes lost, bytes added, packets
// repeated, out of order or another frame's delivered again, bytes written over blocks in place, header bits flipped,
// a file cut at either end, a tail of no frame, two captures joined) applied to them, and, from the intact stream and
// the bytes changed alone, the lines the DV error analysis must give (the reading with the fewest damage events:
// packets out of order and copies fill their own places or none and mark "misaligned DIFs", zeros written from a
// block's start are a null block at its place): which frames are there, and for each frame its concealed blocks,
// audio errors, missing places, marks, time code and recorded date and time. The judge compares an analysis run with
// that truth. The tests (tests/dv/DvDif_Analysis_Truth_Test.cpp) and the damage campaign
// (bench/DvDif_Damage_Campaign.cpp) share it.
//
// A block is whole when its 80 bytes are in the file, in a row and unchanged. A frame is there when it keeps a
// whole block. A damaged frame misses at least its wholly lost places and at most every place that lost a byte;
// its error columns count what its whole blocks hold (and at most what its partly lost blocks held). Frames the
// damage does not touch keep the intact stream's lines, apart from the time code's continuity mark after a frame
// that is gone.
#pragma once

#include "dv/DvDif_Frame_Lines.h"

#include "Dv_Writer.h"
#include "WideString.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dv_damage {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t Block = 80;
constexpr std::size_t Sequence_Blocks = 150;

// A small reproducible generator (SplitMix64): every case is made from its seed alone.
struct Random {
    std::uint64_t State;
    explicit Random(std::uint64_t seed) : State(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [low, high].
    std::uint64_t In(std::uint64_t low, std::uint64_t high) {
        return high <= low ? low : low + Next() % (high - low + 1);
    }
    bool Chance(unsigned percent) { return Next() % 100 < percent; }
};

inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    Random r(a * 0x100000001B3ull ^ b);
    return r.Next();
}

// ---------------------------------------------------------------------------------------------------------------
// The eight systems.

struct System_Spec {
    const char* Name;
    trelvox_test::Dv_Stream_Options Options;
    bool Pairs_Only = false; // damaged only by the classes of 720p frame pairs
};

inline const std::vector<System_Spec>& Systems() {
    static const std::vector<System_Spec> systems = [] {
        using trelvox_test::Dv_Rate;
        using trelvox_test::Dv_System;
        std::vector<System_Spec> list;
        auto add = [&](const char* name, Dv_System system, Dv_Rate rate, int apt, int stype, unsigned sound = 4) {
            trelvox_test::Dv_Stream_Options options;
            options.System = system;
            options.Rate = rate;
            if (sound < 4) options.Audio_Channels = sound;
            if (apt >= 0) options.Apt = static_cast<std::uint8_t>(apt);
            if (stype >= 0) options.Video_Stype = static_cast<std::uint8_t>(stype);
            list.push_back({name, options, false});
        };
        add("pal", Dv_System::System_625_50, Dv_Rate::Rate_25, 0, -1);             // IEC 61834 4:2:0
        add("ntsc", Dv_System::System_525_60, Dv_Rate::Rate_25, 0, -1);            // IEC 61834 4:1:1
        add("dvcpro25", Dv_System::System_625_50, Dv_Rate::Rate_25, 1, -1);        // SMPTE 314M, APT 1
        add("dv50-pal", Dv_System::System_625_50, Dv_Rate::Rate_50, -1, -1);       // two channels
        add("dv50-ntsc", Dv_System::System_525_60, Dv_Rate::Rate_50, -1, -1, 1);   // two channels, sound in the first
        add("hd-1080i50", Dv_System::System_625_50, Dv_Rate::Rate_100, -1, 20);    // SMPTE 370M, 4 x 12 sequences
        add("hd-1080i60", Dv_System::System_525_60, Dv_Rate::Rate_100, -1, 20, 1); // 4 x 10, sound in the first
        add("hd-720p60", Dv_System::System_525_60, Dv_Rate::Rate_50, -1, 24);      // SMPTE 370M, 2 x 10 sequences
        add("hd-720p50", Dv_System::System_625_50, Dv_Rate::Rate_50, -1, 24);      // SMPTE 370M, 2 x 12 sequences
        list.back().Pairs_Only = true;
        return list;
    }();
    return systems;
}

inline const System_Spec* Find_System(const std::string& name) {
    for (const System_Spec& system : Systems())
        if (name == system.Name) return &system;
    return nullptr;
}

// What the pictures and the sound of a stream are. Real DV repeats blocks from frame to frame: the header block is
// the same in every frame, VAUX and AAUX blocks within a second, and the video of a still picture or of colour bars,
// and the audio of a steady tone whose period divides the frame's samples, are byte-identical at their places in
// frame after frame (but for the blocks a concealment or an audio error changes).
enum class Content : std::uint8_t {
    Moving,    // every video block and every clean audio block differs from the one at its place in the frame before
    Still,     // a still picture: video blocks identical across frames; sound that changes
    Bars_Tone, // colour bars and a 1 kHz tone: video identical across frames, audio where the tone's phase repeats
    Black,     // a black picture and silence, no concealment after frame 0, no track numbers: frames differ only in
               // their time code and recorded time
};

inline const char* Content_Name(Content content) {
    switch (content) {
    case Content::Still:
        return "still";
    case Content::Bars_Tone:
        return "bars-tone";
    case Content::Black:
        return "black";
    default:
        return "moving";
    }
}

// The contents of the campaign's classes (black only where a class names it).
inline constexpr Content All_Contents[] = {Content::Moving, Content::Still, Content::Bars_Tone};

// A stream of the system: time code (in every frame's subcode), recorded date and time counting on; in most frames
// a few runs of concealed video blocks (STA not 0) in random channels and DIF sequences, each frame its own count; in
// every fourth frame audio blocks carrying the error code 0x8000. The content decides what else changes from frame to
// frame (Moving: video payloads and clean audio samples, as a picture and its sound do, so that no video or audio
// block of a frame is a copy of the one at its place in the frame before). DV50 NTSC and DVCPRO HD 1080i60 carry
// their sound in the first DIF channel only, as ffmpeg writes them; the others in every channel. Frame 0 holds 40
// concealed blocks: 20 in the first DIF sequence of its last channel (from its block 71 on) and 20 in the middle of
// its first channel. The still and bars-and-tone streams of 720p count their time code in pairs of frames.
inline Bytes Make_System_Stream(const System_Spec& system, std::size_t frames, std::uint64_t seed = 1,
                                Content content = Content::Moving) {
    trelvox_test::Dv_Stream_Options options = system.Options;
    // The real contents' 720p counts its time code in pairs of frames, as 720p at 59.94 frames a second does.
    options.Timecode_Frame_Pairs = content != Content::Moving && options.Video_Stype == 24;
    // Black is written as ffmpeg writes DV, without absolute track numbers: a 720p pair's two frames are identical.
    if (content == Content::Black) options.Track_Numbers = false;
    const trelvox_test::Dv_Writer writer(options);
    const unsigned channels = writer.Channel_Count();
    const unsigned sequences = writer.Sequences_Per_Channel();
    const unsigned sound = options.Audio_Channels.value_or(channels);
    const bool is_525 = options.System == trelvox_test::Dv_System::System_525_60;
    const double rate = options.Sampling_Rate;
    trelvox_test::Dv_Frame first;
    first.Timecode = trelvox_test::Dv_Timecode{1, 0, 0, 0, is_525};
    first.Recorded_Date = trelvox_test::Dv_Date{2004, 11, 2};
    first.Recorded_Time = trelvox_test::Dv_Time{18, 5, 10, 0xFF};
    std::uint64_t next_sample = 0; // the tone's sample count at the next frame (frames are made in order)
    return writer.Make_Stream(first, frames, [&](std::uint64_t n, trelvox_test::Dv_Frame& frame) {
        Random r(Mix(seed, n + 1));
        auto conceal = [&](unsigned channel, unsigned sequence, unsigned dbn, unsigned count, std::uint8_t sta) {
            for (unsigned d = dbn; d < dbn + count && d < 135; ++d)
                frame.Sta_At[{static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(sequence),
                              static_cast<std::uint8_t>(d)}] = sta;
        };
        static constexpr std::uint8_t Sta_Values[] = {0x2, 0x5, 0x7, 0xA, 0xF};
        if (n == 0) {
            conceal(channels - 1, 0, 60, 20, 0xA);
            conceal(0, sequences / 2, 20, 20, 0x7);
        } else if (content == Content::Black) {
        } else if (n % 3 != 1) {
            const unsigned runs = static_cast<unsigned>(r.In(1, 3));
            for (unsigned i = 0; i < runs; ++i)
                conceal(static_cast<unsigned>(r.In(0, channels - 1)), static_cast<unsigned>(r.In(0, sequences - 1)),
                        static_cast<unsigned>(r.In(0, 134)), static_cast<unsigned>(r.In(1, 30)),
                        Sta_Values[r.In(0, 4)]);
        }
        if (n % 4 == 2 && content != Content::Black) {
            const unsigned runs = static_cast<unsigned>(r.In(1, 3));
            for (unsigned i = 0; i < runs; ++i) {
                const auto channel = static_cast<std::uint8_t>(r.In(0, sound - 1));
                const auto sequence = static_cast<std::uint8_t>(r.In(0, sequences - 1));
                const unsigned dbn = static_cast<unsigned>(r.In(0, 8));
                const unsigned count = static_cast<unsigned>(r.In(1, 9 - dbn));
                for (unsigned d = dbn; d < dbn + count; ++d)
                    frame.Audio_Sample_At[{channel, sequence, static_cast<std::uint8_t>(d)}] = 0x8000;
            }
        }
        const auto errors = frame.Audio_Sample_At;
        const std::uint64_t first_sample = next_sample;
        next_sample += writer.Audio_Samples_In_Frame(n);
        frame.Block_Hook = [n, errors, sound, content, first_sample, rate,
                            sequences](const trelvox_test::Dv_Block_Ref& ref, std::uint8_t* block) {
            if (ref.Section == trelvox_test::Dv_Section::Video) {
                // The first luminance DC coefficient (IEC 61834-2 macroblock): another picture, or the same one.
                block[4] = static_cast<std::uint8_t>(content == Content::Moving ? n * 37 + 11 : 11);
                return;
            }
            if (ref.Section != trelvox_test::Dv_Section::Audio || ref.Key.Channel >= sound || errors.count(ref.Key))
                return;
            if (content == Content::Black) {
                std::memset(block + 8, 0, Block - 8);
                return;
            }
            if (content != Content::Bars_Tone) {
                Random samples(Mix(n + 1, ref.Index + 1));
                for (std::size_t i = 8; i < Block; ++i)
                    block[i] = static_cast<std::uint8_t>(samples.Next());
                return;
            }
            // A 1 kHz tone: sample j of the block is the frame's sample (dbn x sequences + dseq) + 9 x sequences x j
            // of the channel pair (the blocks' samples interleaved as IEC 61834-2 shuffles them), as 16-bit pairs.
            constexpr double Pi = 3.14159265358979323846;
            for (std::size_t j = 0, i = 8; i + 1 < Block; ++j, i += 2) {
                const std::uint64_t at = first_sample + std::uint64_t(ref.Key.Dbn) * sequences + ref.Key.Dseq +
                                         std::uint64_t(9) * sequences * j;
                const double phase = static_cast<double>(at % 48000) * 1000.0 / rate;
                const auto value =
                    static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * Pi * (phase - std::floor(phase)))));
                block[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
                block[i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
            }
        };
    });
}

// ---------------------------------------------------------------------------------------------------------------
// The intact stream: its shape, what each block carries, and the analysis' lines for it.

struct Block_Facts {
    std::uint8_t Section = 7; // SCT; 7: no section
    std::uint8_t Sta = 0;     // video block: STA
    bool Null = false;        // three zero ID bytes
    bool Audio_Error = false; // audio block carrying an error code
    std::uint8_t Fsc = 0, Dseq = 0;
    bool Timecode = false, Date = false, Time = false; // carries a valid pack of that kind
};

struct Intact {
    Bytes Data;
    std::size_t Frame_Size = 0;
    unsigned Channels = 1;
    unsigned Sequences = 12;
    bool Is_50 = true;
    std::uint8_t Audio_Qu = 255;
    std::size_t Frames = 0;
    // 720p (VAUX source type 24) whose time code counts pairs of frames, the first frame being a pair's first.
    bool Timecode_Pairs = false;
    std::vector<Block_Facts> Facts; // per block of the stream
    dv_test::Analysed Run;          // the analysis of the intact stream, 64 KiB buffers

    std::size_t Frame_Blocks() const { return Frame_Size / Block; }
    std::size_t Channel_Size() const { return Frame_Size / Channels; }
};

namespace detail {

inline unsigned Bcd(std::uint8_t byte, unsigned tens_bits) {
    return ((byte >> 4) & ((1u << tens_bits) - 1)) * 10 + (byte & 0x0F);
}

inline bool Valid_Timecode(const std::uint8_t* pack) {
    return pack[0] == 0x13 && Bcd(pack[1], 2) != 45 && Bcd(pack[2], 3) != 85 && Bcd(pack[3], 3) != 85 &&
           Bcd(pack[4], 2) != 45;
}
inline bool Valid_Date(const std::uint8_t* pack) {
    const unsigned day = Bcd(pack[2], 2), month = Bcd(pack[3], 1), year = Bcd(pack[4], 4);
    return year < 100 && month <= 12 && day <= 31;
}
inline bool Valid_Time(const std::uint8_t* pack) {
    return Bcd(pack[2], 3) != 85 && Bcd(pack[3], 3) != 85 && Bcd(pack[4], 2) != 45 && Bcd(pack[2], 3) <= 60 &&
           Bcd(pack[3], 3) <= 59 && Bcd(pack[4], 2) <= 23;
}

// What a block of the intact stream carries, as the analysis reads it (IEC 61834-2 and -4).
inline Block_Facts Read_Facts(const std::uint8_t* b, std::uint8_t qu) {
    Block_Facts facts;
    facts.Null = b[0] == 0 && b[1] == 0 && b[2] == 0;
    facts.Section = static_cast<std::uint8_t>(b[0] >> 5);
    facts.Fsc = static_cast<std::uint8_t>((b[1] >> 3) & 1);
    facts.Dseq = static_cast<std::uint8_t>(b[1] >> 4);
    if (facts.Null) {
        facts.Section = 7;
        return facts;
    }
    switch (facts.Section) {
    case 1: // subcode: six SSYBs, each pack at bytes 6 + 8k
        for (unsigned k = 0; k < 6; ++k) {
            const std::uint8_t* pack = b + 6 + 8 * k;
            facts.Timecode = facts.Timecode || Valid_Timecode(pack);
            facts.Date =
                facts.Date || (pack[0] == 0x62 && Valid_Date(pack) && Bcd(pack[3], 1) >= 1 && Bcd(pack[2], 2) >= 1);
            facts.Time = facts.Time || (pack[0] == 0x63 && Valid_Time(pack));
        }
        break;
    case 2: { // VAUX: 15 packs, used when the block ends with two bytes of all ones and holds an empty pack
        if (b[78] != 0xFF || b[79] != 0xFF) break;
        bool empty = false;
        for (unsigned i = 0; i < 15; ++i)
            empty = empty || b[3 + 5 * i] == 0xFF;
        if (!empty) break;
        for (unsigned i = 0; i < 15; ++i) {
            const std::uint8_t* pack = b + 3 + 5 * i;
            facts.Date = facts.Date || (pack[0] == 0x62 && Valid_Date(pack));
            facts.Time = facts.Time || (pack[0] == 0x63 && Valid_Time(pack));
        }
        break;
    }
    case 3: { // audio: AAUX pack at bytes 3-7, samples 8-79
        const std::uint8_t* pack = b + 3;
        facts.Date = pack[0] == 0x52 && Bcd(pack[3], 1) <= 12 && Bcd(pack[2], 2) <= 31;
        facts.Time = pack[0] == 0x53 && Valid_Time(pack);
        bool pairs = true, triples = true;
        for (std::size_t i = 10; i + 1 < Block; i += 2)
            pairs = pairs && b[i] == b[8] && b[i + 1] == b[9];
        for (std::size_t i = 11; i + 2 < Block; i += 3)
            triples = triples && b[i] == b[8] && b[i + 1] == b[9] && b[i + 2] == b[10];
        const bool candidate = (qu == 0 && pairs) || (qu == 1 && triples) || (qu == 255 && (pairs || triples));
        if (!candidate) break;
        const bool sixteen = qu == 0 || (qu == 255 && pairs);
        const unsigned value = sixteen ? (unsigned(b[8]) << 8 | b[9]) : (unsigned(b[8]) << 4 | b[9] >> 4);
        facts.Audio_Error = value != 0 && value != (sixteen ? 0xFFFFu : 0x0FFFu);
        break;
    }
    case 4:
        facts.Sta = static_cast<std::uint8_t>(b[3] >> 4);
        break;
    default:
        break;
    }
    return facts;
}

} // namespace detail

inline Intact Describe(Bytes data) {
    Intact intact;
    intact.Data = std::move(data);
    const Bytes& d = intact.Data;
    // The first frame start (channel 0, FSP 1, DIF sequence 0, header), then the next one.
    auto frame_start = [&](std::size_t at) {
        return (d[at] >> 5) == 0 && (d[at + 1] & 0xFC) == 0x04 && d[at + 2] == 0;
    };
    intact.Is_50 = d.size() > 3 && (d[3] & 0x80) != 0;
    intact.Sequences = intact.Is_50 ? 12 : 10;
    const std::size_t channel_size = intact.Sequences * Sequence_Blocks * Block;
    std::size_t size = channel_size;
    while (size < d.size() && !frame_start(size))
        size += channel_size;
    intact.Frame_Size = size;
    intact.Channels = static_cast<unsigned>(size / channel_size);
    intact.Frames = d.size() / size;
    for (std::size_t at = 0; at + Block <= d.size(); at += Block)
        if ((d[at] >> 5) == 3 && d[at + 3] == 0x50) {
            intact.Audio_Qu = d[at + 7] & 7;
            break;
        }
    // 720p whose first two frames carry one time code (in the first subcode block's first pack) counts pairs.
    bool is_720p = false;
    for (std::size_t at = 0; at + Block <= std::min(d.size(), size) && !is_720p; at += Block)
        if ((d[at] >> 5) == 2)
            for (std::size_t pack = at + 3; pack + 5 <= at + 78; pack += 5)
                if (d[pack] == 0x60 && (d[pack + 3] & 0x1F) == 24) is_720p = true;
    if (is_720p && d.size() >= 2 * size) {
        const std::uint8_t* first = d.data() + Block + 6;
        const std::uint8_t* second = d.data() + size + Block + 6;
        intact.Timecode_Pairs = first[0] == 0x13 && std::memcmp(first, second, 5) == 0;
    }
    intact.Facts.reserve(d.size() / Block);
    for (std::size_t at = 0; at + Block <= d.size(); at += Block)
        intact.Facts.push_back(detail::Read_Facts(d.data() + at, intact.Audio_Qu));
    intact.Run = dv_test::Analyse_Frames(d, 65536);
    return intact;
}

// ---------------------------------------------------------------------------------------------------------------
// Damage: the damaged file as pieces, each intact bytes or bytes that were not in the intact stream.

enum class Added : std::uint8_t {
    Copy,    // a copy of intact bytes delivered before it (repeated packets, an earlier frame's packets again)
    Bytes,   // bytes of a capture's own (a packet's stray bytes)
    Noise,   // contrived: random bytes
    Zeros,   // contrived: zero bytes
    Foreign, // contrived: another frame's blocks
    Nulls,   // zero bytes written over blocks in place, from a block's start: null blocks at their places
    Dropout, // all-ones bytes written over blocks in place (a dropout): the blocks lost, no block put in
    Tail,    // zeros or all ones after the last frame (a preallocated or cut capture's tail)
};

struct Piece {
    std::size_t From = 0; // intact offset of the bytes, or where the added bytes sit
    std::size_t Size = 0;
    bool Is_Added = false;
    Added Kind = Added::Bytes;
    std::size_t Copy_Of = 0; // Copy: intact offset of the bytes repeated
    Bytes Data;
};

struct Damage {
    std::vector<Piece> Pieces;
    std::vector<std::pair<std::size_t, std::uint8_t>> Flips; // intact offset, bits changed
    bool Contrived = false;
    // Frames whose blocks at the places the frame before reached are all copies of that frame's are drawn too: the
    // time code that the reading keeping them follows decides (a 720p frame pair's second frame).
    bool Copies_Decided = false;
    std::string Text;

    Bytes Apply(const Bytes& intact) const {
        Bytes out;
        std::size_t size = 0;
        for (const Piece& piece : Pieces)
            size += piece.Size;
        out.reserve(size);
        for (const Piece& piece : Pieces) {
            if (piece.Is_Added) {
                out.insert(out.end(), piece.Data.begin(), piece.Data.end());
                continue;
            }
            const std::size_t at = out.size();
            out.insert(out.end(), intact.begin() + static_cast<std::ptrdiff_t>(piece.From),
                       intact.begin() + static_cast<std::ptrdiff_t>(piece.From + piece.Size));
            for (const auto& [offset, mask] : Flips)
                if (offset >= piece.From && offset < piece.From + piece.Size) out[at + offset - piece.From] ^= mask;
        }
        return out;
    }
};

inline std::string Place_Text(const Intact& intact, std::size_t offset) {
    char text[96];
    const std::size_t frame = offset / intact.Frame_Size, in = offset % intact.Frame_Size;
    if (in % Block == 0)
        std::snprintf(text, sizeof text, "%zu (frame %zu, block %zu)", offset, frame, in / Block);
    else
        std::snprintf(text, sizeof text, "%zu (frame %zu, block %zu + %zu)", offset, frame, in / Block, in % Block);
    return text;
}

inline Piece Kept(std::size_t from, std::size_t to) {
    Piece piece;
    piece.From = from;
    piece.Size = to - from;
    return piece;
}

inline Piece Added_Piece(std::size_t at, Added kind, Bytes data) {
    Piece piece;
    piece.From = at;
    piece.Size = data.size();
    piece.Is_Added = true;
    piece.Kind = kind;
    piece.Data = std::move(data);
    return piece;
}

inline Damage Lose(const Intact& intact, std::size_t offset, std::size_t size) {
    const std::size_t end = std::min(intact.Data.size(), offset + size);
    Damage damage;
    if (offset) damage.Pieces.push_back(Kept(0, offset));
    if (end < intact.Data.size()) damage.Pieces.push_back(Kept(end, intact.Data.size()));
    damage.Text = std::to_string(end - offset) + " bytes lost at " + Place_Text(intact, offset);
    return damage;
}

inline Damage Cut_Start(const Intact& intact, std::size_t size) {
    Damage damage = Lose(intact, 0, size);
    damage.Text = "the first " + std::to_string(size) + " bytes cut";
    return damage;
}

inline Damage Cut_End(const Intact& intact, std::size_t kept) {
    Damage damage = Lose(intact, kept, intact.Data.size() - kept);
    damage.Text = "cut at " + Place_Text(intact, kept);
    return damage;
}

inline Damage Insert(const Intact& intact, std::size_t at, Added kind, Bytes data, const char* what) {
    Damage damage;
    const std::size_t size = data.size();
    if (at) damage.Pieces.push_back(Kept(0, at));
    damage.Pieces.push_back(Added_Piece(at, kind, std::move(data)));
    if (at < intact.Data.size()) damage.Pieces.push_back(Kept(at, intact.Data.size()));
    damage.Contrived = kind == Added::Noise || kind == Added::Zeros || kind == Added::Foreign;
    damage.Text = std::to_string(size) + " bytes of " + what + " added at " + Place_Text(intact, at);
    return damage;
}

// The size bytes before at repeated right after themselves.
inline Damage Repeat(const Intact& intact, std::size_t at, std::size_t size) {
    Bytes copy(intact.Data.begin() + static_cast<std::ptrdiff_t>(at - size),
               intact.Data.begin() + static_cast<std::ptrdiff_t>(at));
    Damage damage = Insert(intact, at, Added::Copy, std::move(copy), "repeat");
    damage.Pieces[1].Copy_Of = at - size;
    damage.Text = std::to_string(size) + " bytes from " + Place_Text(intact, at - size) + " repeated";
    return damage;
}

inline Damage Overwrite(const Intact& intact, std::size_t at, Added kind, Bytes data, const char* what) {
    Damage damage;
    const std::size_t size = data.size();
    if (at) damage.Pieces.push_back(Kept(0, at));
    damage.Pieces.push_back(Added_Piece(at, kind, std::move(data)));
    if (at + size < intact.Data.size()) damage.Pieces.push_back(Kept(at + size, intact.Data.size()));
    damage.Contrived = true;
    damage.Text = std::to_string(size) + " bytes at " + Place_Text(intact, at) + " overwritten with " + what;
    return damage;
}

inline Damage Flip(const Intact& intact, std::size_t offset, std::uint8_t mask) {
    Damage damage;
    damage.Pieces.push_back(Kept(0, intact.Data.size()));
    damage.Flips.push_back({offset, mask});
    char text[32];
    std::snprintf(text, sizeof text, "bits 0x%02X of byte ", mask);
    damage.Text = text + Place_Text(intact, offset) + " flipped";
    return damage;
}

// Bytes written over the intact bytes at at, in place (a deck's null blocks, a dropout's all ones): a real damage,
// judged, unlike Overwrite's.
inline Damage Write_Over(const Intact& intact, std::size_t at, Added kind, Bytes data, const char* what) {
    Damage damage = Overwrite(intact, at, kind, std::move(data), what);
    damage.Contrived = false;
    return damage;
}

// The size intact bytes at from delivered again at at (a buffer or a packet of an earlier frame, or a frame's own
// first packets after it).
inline Damage Copy_At(const Intact& intact, std::size_t at, std::size_t from, std::size_t size) {
    Bytes copy(intact.Data.begin() + static_cast<std::ptrdiff_t>(from),
               intact.Data.begin() + static_cast<std::ptrdiff_t>(from + size));
    Damage damage = Insert(intact, at, Added::Copy, std::move(copy), "copy");
    for (Piece& piece : damage.Pieces)
        if (piece.Is_Added) piece.Copy_Of = from;
    damage.Text =
        std::to_string(size) + " bytes from " + Place_Text(intact, from) + " again at " + Place_Text(intact, at);
    return damage;
}

// The intact bytes delivered as the ranges [first, second) in the order given (packets out of order); each intact
// byte once.
inline Damage Arrange(const std::vector<std::pair<std::size_t, std::size_t>>& ranges, std::string text) {
    Damage damage;
    for (const auto& [from, to] : ranges) {
        if (from >= to) continue;
        if (!damage.Pieces.empty() && !damage.Pieces.back().Is_Added &&
            damage.Pieces.back().From + damage.Pieces.back().Size == from) {
            damage.Pieces.back().Size += to - from;
            continue;
        }
        damage.Pieces.push_back(Kept(from, to));
    }
    damage.Text = std::move(text);
    return damage;
}

// Packets of size bytes at a and b (a < b, not overlapping) swapped.
inline Damage Swap(const Intact& intact, std::size_t a, std::size_t b, std::size_t size) {
    return Arrange({{0, a}, {b, b + size}, {a + size, b}, {a, a + size}, {b + size, intact.Data.size()}},
                   "packets at " + Place_Text(intact, a) + " and " + Place_Text(intact, b) + " swapped");
}

// The packet of size bytes at from delivered before the intact bytes at to (to < from: early; to > from: late).
inline Damage Move(const Intact& intact, std::size_t from, std::size_t size, std::size_t to) {
    const std::size_t total = intact.Data.size();
    const std::string text =
        "the packet at " + Place_Text(intact, from) + " delivered before " + Place_Text(intact, to);
    if (to < from) return Arrange({{0, to}, {from, from + size}, {to, from}, {from + size, total}}, text);
    return Arrange({{0, from}, {from + size, to}, {from, from + size}, {to, total}}, text);
}

inline Bytes Noise_Bytes(Random& r, std::size_t size) {
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(r.Next());
    return bytes;
}

// One damage by kind, at an intact offset.
enum class Op {
    Loss,        // size bytes lost at at
    Cut_Start,   // the first at bytes cut
    Cut_End,     // the stream kept up to at
    Repeat,      // the size bytes before at repeated after them
    Flip,        // bits mask of the byte at at
    Bytes_After, // size stray bytes added at at
    Noise,       // contrived: size random bytes added at at
    Zeros,       // contrived: size zero bytes added at at
    Zeros_Over,  // contrived: size bytes at at overwritten with zeros
    Foreign,     // contrived: size bytes of frame other's blocks, from its block 1, added at at
};

inline Damage Make_Damage(const Intact& intact, Op op, std::size_t at, std::size_t size, std::uint8_t mask = 0,
                          std::size_t other = 0) {
    Random r(size * 31 + at);
    switch (op) {
    case Op::Loss:
        return Lose(intact, at, size);
    case Op::Cut_Start:
        return Cut_Start(intact, at);
    case Op::Cut_End:
        return Cut_End(intact, at);
    case Op::Repeat:
        return Repeat(intact, at, size);
    case Op::Flip:
        return Flip(intact, at, mask);
    case Op::Bytes_After:
        return Insert(intact, at, Added::Bytes, Noise_Bytes(r, size), "stray bytes");
    case Op::Noise:
        return Insert(intact, at, Added::Noise, Noise_Bytes(r, size), "noise");
    case Op::Zeros:
        return Insert(intact, at, Added::Zeros, Bytes(size, 0), "zeros");
    case Op::Zeros_Over:
        return Overwrite(intact, at, Added::Zeros, Bytes(size, 0), "zeros");
    case Op::Foreign: {
        const std::size_t from = other * intact.Frame_Size + Block;
        return Insert(intact, at, Added::Foreign,
                      Bytes(intact.Data.begin() + static_cast<std::ptrdiff_t>(from),
                            intact.Data.begin() + static_cast<std::ptrdiff_t>(from + size)),
                      "another frame's blocks");
    }
    }
    return {};
}

// Several damages in one stream: each edit at an intact offset, in the order of their offsets (edits at one offset
// in the order given). An edit that falls into bytes an earlier one lost is dropped; a repeat whose bytes an earlier
// edit lost is too, and so is a flip of a byte an earlier one flipped (the two could undo each other).
struct Edit {
    Op What = Op::Loss; // Loss, Repeat, Flip or Bytes_After
    std::size_t At = 0;
    std::size_t Size = 0;
    std::uint8_t Mask = 0;
    Bytes Data; // Bytes_After: the bytes
};

inline Damage Combine(const Intact& intact, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.At < b.At; });
    Damage damage;
    std::size_t cursor = 0; // intact bytes before it are placed
    const std::size_t total = intact.Data.size();
    for (Edit& edit : edits) {
        if (edit.At < cursor || edit.At > total) continue;
        switch (edit.What) {
        case Op::Loss: {
            if (edit.At > cursor) damage.Pieces.push_back(Kept(cursor, edit.At));
            const std::size_t end = std::min(total, edit.At + edit.Size);
            damage.Text += std::to_string(end - edit.At) + " bytes lost at " + Place_Text(intact, edit.At) + "; ";
            cursor = end;
            break;
        }
        case Op::Repeat: {
            if (edit.Size > edit.At || edit.At - edit.Size < cursor) continue;
            damage.Pieces.push_back(Kept(cursor, edit.At));
            Piece copy = Added_Piece(edit.At, Added::Copy,
                                     Bytes(intact.Data.begin() + static_cast<std::ptrdiff_t>(edit.At - edit.Size),
                                           intact.Data.begin() + static_cast<std::ptrdiff_t>(edit.At)));
            copy.Copy_Of = edit.At - edit.Size;
            // Bit errors are the tape's, read before the capture delivers its bytes twice: the copy repeats them.
            for (const auto& [offset, mask] : damage.Flips)
                if (offset >= copy.Copy_Of && offset < edit.At) copy.Data[offset - copy.Copy_Of] ^= mask;
            damage.Pieces.push_back(std::move(copy));
            damage.Text +=
                std::to_string(edit.Size) + " bytes from " + Place_Text(intact, edit.At - edit.Size) + " repeated; ";
            cursor = edit.At;
            break;
        }
        case Op::Bytes_After:
            damage.Pieces.push_back(Kept(cursor, edit.At));
            damage.Text +=
                std::to_string(edit.Data.size()) + " stray bytes added at " + Place_Text(intact, edit.At) + "; ";
            damage.Pieces.push_back(Added_Piece(edit.At, Added::Bytes, std::move(edit.Data)));
            cursor = edit.At;
            break;
        case Op::Flip: {
            if (edit.At >= total ||
                std::any_of(damage.Flips.begin(), damage.Flips.end(),
                            [&](const auto& flip) { return flip.first == edit.At; }))
                continue;
            damage.Flips.push_back({edit.At, edit.Mask});
            char text[32];
            std::snprintf(text, sizeof text, "bits 0x%02X of byte ", edit.Mask);
            damage.Text += text + Place_Text(intact, edit.At) + " flipped; ";
            break;
        }
        default:
            break;
        }
    }
    if (cursor < total) damage.Pieces.push_back(Kept(cursor, total));
    // Pieces of no bytes say nothing.
    damage.Pieces.erase(
        std::remove_if(damage.Pieces.begin(), damage.Pieces.end(), [](const Piece& piece) { return piece.Size == 0; }),
        damage.Pieces.end());
    if (damage.Text.size() >= 2) damage.Text.resize(damage.Text.size() - 2);
    return damage;
}

// A long tape through a dirty head, as a capture over FireWire delivers it (480-byte packets): a two-state process
// per packet, good to bad with a probability of about 1/6,000, bad lasting about 40 packets, in which a packet starts
// a loss of 1-24 packets with a probability of 0.15; now and then a burst that loses the rest of a frame and 2-5
// frames after it (the capture resyncs at a later frame's start); a packet delivered twice with a probability of
// 1/20,000.
inline Damage Tape_Damage(const Intact& intact, std::uint64_t seed) {
    constexpr std::size_t Packet = 480;
    Random r(seed);
    std::vector<Edit> edits;
    const std::size_t packets = intact.Data.size() / Packet;
    const std::size_t frame_packets = intact.Frame_Size / Packet;
    bool bad = false;
    std::size_t lost_until = 0; // first packet after the last loss
    for (std::size_t k = 1; k + 1 < packets; ++k) {
        if (k < lost_until) continue;
        if (r.Next() % 150000 == 0 && k + 6 * frame_packets < packets) {
            const std::size_t frames = static_cast<std::size_t>(r.In(2, 5));
            const std::size_t end = (k / frame_packets + frames) * frame_packets;
            edits.push_back({Op::Loss, k * Packet, (end - k) * Packet, 0, {}});
            lost_until = end + 1;
            continue;
        }
        if (!bad) {
            bad = r.Next() % 6000 == 0;
        } else if (r.Next() % 40 == 0) {
            bad = false;
        }
        if (bad && r.Chance(15)) {
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(r.In(1, 24)), packets - 1 - k);
            edits.push_back({Op::Loss, k * Packet, count * Packet, 0, {}});
            lost_until = k + count + 1;
            continue;
        }
        if (r.Next() % 20000 == 0 && k > lost_until) edits.push_back({Op::Repeat, (k + 1) * Packet, Packet, 0, {}});
    }
    Damage damage = Combine(intact, std::move(edits));
    damage.Text = "tape of " + std::to_string(intact.Frames) + " frames (" + std::to_string(damage.Pieces.size()) +
                  " pieces): " + damage.Text.substr(0, 300) + (damage.Text.size() > 300 ? " ..." : "");
    return damage;
}

// The damaged bytes by the intact frame they came from (added bytes with the frame they sit in, a repeat with the
// frame it repeats): the samples of a container that holds one frame a sample as it was captured.
inline std::vector<Bytes> Frame_Samples(const Intact& intact, const Damage& damage) {
    std::vector<Bytes> samples;
    std::size_t current = ~std::size_t(0);
    auto append = [&](std::size_t frame, const std::uint8_t* data, std::size_t size) {
        if (frame != current || samples.empty()) {
            samples.emplace_back();
            current = frame;
        }
        samples.back().insert(samples.back().end(), data, data + size);
    };
    const Bytes damaged_intact = damage.Flips.empty() ? Bytes() : damage.Apply(intact.Data);
    for (const Piece& piece : damage.Pieces) {
        if (piece.Is_Added) {
            const std::size_t at =
                piece.Kind == Added::Copy ? piece.Copy_Of : std::min(piece.From, intact.Data.size() - 1);
            append(at / intact.Frame_Size, piece.Data.data(), piece.Data.size());
            continue;
        }
        const Bytes& source = damage.Flips.empty() ? intact.Data : damaged_intact;
        for (std::size_t at = piece.From; at < piece.From + piece.Size;) {
            const std::size_t frame = at / intact.Frame_Size;
            const std::size_t end = std::min(piece.From + piece.Size, (frame + 1) * intact.Frame_Size);
            append(frame, source.data() + at, end - at);
            at = end;
        }
    }
    return samples;
}

// ---------------------------------------------------------------------------------------------------------------
// The truth.

enum class Need : std::uint8_t { Forbidden, Required, Free };

struct Frame_Truth {
    std::size_t Index = 0; // in the intact stream
    bool Untouched = true;
    bool Judged = true; // false: a frame that contrived damage touched (only its being there counts)
    // Column 4: ranges and parts.
    std::uint64_t Missing_Low = 0, Missing_High = 0;
    std::uint64_t Null_Low = 0, Null_High = 0;
    Need Misaligned = Need::Forbidden;
    Need Damaged_Header = Need::Forbidden;
    bool Must_Mark = false;
    // Column 1, per STA value: whole blocks, and at most with the partly lost ones.
    std::array<std::uint64_t, 16> Sta_Low{}, Sta_High{};
    bool Exact = true; // no block of the frame partly lost, split or changed
    // Column 2, per (FSC, DIF sequence): audio error blocks still whole; judged when no partly lost audio block.
    std::map<std::pair<unsigned, unsigned>, std::uint64_t> Audio;
    bool Audio_Judged = true;
    // 1 there, 0 not, -1 either (only partly lost blocks held it).
    int Timecode = 1, Date = 1, Time = 1, Video = 1;
    // When the frame's header is lost: its first whole blocks that are copies of the blocks at their places in the
    // frame before it (a DIF sequence's header or VAUX blocks after a loss across its start), which open no frame by
    // themselves.
    std::size_t Leading_Copies = 0;
};

struct Truth {
    std::vector<Frame_Truth> Frames;
    bool Undecidable = false; // the blocks' IDs cannot tell the frames apart
    std::string Why;
};

namespace detail {

enum class State : std::uint8_t { Whole, Lost, Partial, Split, Changed, Header_Flip, Null_In_Place };

inline int Presence(bool whole, bool maybe) {
    return whole ? 1 : maybe ? -1 : 0;
}

// The kept pieces (intact [from, to), in the damaged file's order) that are not in intact order: those off a longest
// run of pieces in intact order (packets out of order, delivered early or late).
inline std::vector<bool> Displaced_Pieces(const std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
    std::vector<std::size_t> tails, before(pieces.size(), ~std::size_t(0)); // indexes into pieces
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), pieces[i].first,
                                         [&](std::size_t k, std::size_t from) { return pieces[k].first < from; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> displaced(pieces.size(), true);
    for (std::size_t k = tails.empty() ? ~std::size_t(0) : tails.back(); k != ~std::size_t(0); k = before[k])
        displaced[k] = false;
    return displaced;
}

} // namespace detail

inline Truth Make_Truth(const Intact& intact, const Damage& damage) {
    using detail::State;
    const std::size_t blocks = intact.Data.size() / Block;
    const std::size_t frame_blocks = intact.Frame_Blocks();
    const std::size_t channel_blocks = frame_blocks / intact.Channels;
    std::vector<std::pair<std::size_t, std::size_t>> kept; // intact [from, to), in intact order
    for (const Piece& piece : damage.Pieces)
        if (!piece.Is_Added) kept.push_back({piece.From, piece.From + piece.Size});
    // Packets out of order: each mark the frame they belong to and the frame they were delivered in (the one whose
    // blocks come on both sides of them: packets delivered where one frame ends and the next begins are delivered in
    // neither), whose blocks are all still placed.
    std::set<std::size_t> displaced_frames;
    {
        const std::vector<bool> displaced = detail::Displaced_Pieces(kept);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (!displaced[k] || kept[k].first >= kept[k].second) continue;
            for (std::size_t f = kept[k].first / intact.Frame_Size; f <= (kept[k].second - 1) / intact.Frame_Size; ++f)
                displaced_frames.insert(f);
            if (k > 0 && k + 1 < kept.size()) {
                const std::size_t before = (kept[k - 1].second - 1) / intact.Frame_Size;
                if (before == kept[k + 1].first / intact.Frame_Size) displaced_frames.insert(before);
            } else if (k > 0) {
                displaced_frames.insert((kept[k - 1].second - 1) / intact.Frame_Size);
            } else if (k + 1 < kept.size()) {
                displaced_frames.insert(kept[k + 1].first / intact.Frame_Size);
            }
        }
    }
    std::sort(kept.begin(), kept.end());

    // Each block's bytes kept, and whether one kept stretch holds it whole (one pass over the stretches, so that a
    // long tape's thousands of them cost no more than its blocks).
    std::vector<State> state(blocks, State::Lost);
    {
        std::vector<std::uint8_t> covered(blocks, 0);
        std::vector<bool> inside_one(blocks, false);
        for (const auto& [a, b] : kept) {
            if (a >= b) continue;
            for (std::size_t i = a / Block; i < blocks && i * Block < b; ++i) {
                const std::size_t from = i * Block, to = from + Block;
                covered[i] = static_cast<std::uint8_t>(covered[i] + std::min(b, to) - std::max(a, from));
                if (a <= from && b >= to) inside_one[i] = true;
            }
        }
        for (std::size_t i = 0; i < blocks; ++i)
            state[i] = covered[i] == 0      ? State::Lost
                       : covered[i] < Block ? State::Partial
                       : inside_one[i]      ? State::Whole
                                            : State::Split;
    }
    // Bytes added inside a block split it, though none of its bytes is lost. Added right after its ID, they make
    // the 80 bytes from its start a block of its place whose STA is the first added byte's: the bytes cannot tell it
    // from the whole block followed by the added bytes (a video block's payload has no check), so that STA may be
    // counted too.
    std::vector<std::uint8_t> split_sta(blocks, 0);
    for (const Piece& piece : damage.Pieces) {
        if (!piece.Is_Added || piece.From % Block == 0 || piece.From / Block >= blocks) continue;
        State& s = state[piece.From / Block];
        if (s == State::Whole) s = State::Split;
        if (s == State::Split && piece.From % Block == 3 && !piece.Data.empty())
            split_sta[piece.From / Block] = static_cast<std::uint8_t>(piece.Data[0] >> 4);
    }
    // Zeros written in place from a block's start over at least its three ID bytes make it a null block at its
    // place.
    for (const Piece& piece : damage.Pieces) {
        if (!piece.Is_Added || piece.Kind != Added::Nulls) continue;
        for (std::size_t i = (piece.From + Block - 1) / Block; i < blocks && i * Block + 3 <= piece.From + piece.Size;
             ++i)
            state[i] = State::Null_In_Place;
    }
    for (const auto& [offset, mask] : damage.Flips) {
        const std::size_t i = offset / Block, in = offset % Block;
        const bool channel_header = (i % frame_blocks) % channel_blocks == 0;
        const bool start_bit = (in == 1 && (mask & ~0x0C) == 0) || (in == 3 && mask == 0x80);
        state[i] = channel_header && start_bit ? State::Header_Flip : State::Changed;
    }

    // The frames that added bytes touch: a copy belongs to the frame it repeats; other bytes to the frames on
    // either side of them. A copy that repeats the end of a frame and the start of the next sits in the later
    // frame, after its first blocks: read on from them, it is that frame's first blocks again and the frame
    // before's blocks inside it, which was read whole before them.
    std::map<std::size_t, std::vector<Added>> touched_by;
    for (const Piece& piece : damage.Pieces) {
        if (!piece.Is_Added) continue;
        if (piece.Kind == Added::Copy || piece.Kind == Added::Tail) {
            touched_by[(piece.From - 1) / intact.Frame_Size].push_back(piece.Kind);
            continue;
        }
        if (piece.Kind == Added::Nulls || piece.Kind == Added::Dropout) { // in place: the frames of the bytes
            for (std::size_t f = piece.From / intact.Frame_Size;
                 piece.Size && f <= (piece.From + piece.Size - 1) / intact.Frame_Size && f < intact.Frames; ++f)
                touched_by[f].push_back(piece.Kind);
            continue;
        }
        if (piece.From > 0) touched_by[(piece.From - 1) / intact.Frame_Size].push_back(piece.Kind);
        if (piece.From < intact.Data.size()) touched_by[piece.From / intact.Frame_Size].push_back(piece.Kind);
    }

    Truth truth;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // first and last whole place of each frame there
    for (std::size_t f = 0; f < intact.Frames; ++f) {
        Frame_Truth t;
        t.Index = f;
        std::array<std::uint64_t, 16> sta_maybe{};
        std::uint64_t whole = 0, lost = 0, partial = 0, bytes_lost = 0, null_maybe = 0;
        bool tc = false, tc_maybe = false, date = false, date_maybe = false, time = false, time_maybe = false;
        bool video = false, video_maybe = false, header_flip = false;
        std::size_t first_place = ~std::size_t(0), last_place = 0;
        for (std::size_t p = 0; p < frame_blocks; ++p) {
            const std::size_t i = f * frame_blocks + p;
            const Block_Facts& facts = intact.Facts[i];
            const State s = state[i];
            if (s == State::Whole || s == State::Header_Flip) {
                ++whole;
                header_flip = header_flip || s == State::Header_Flip;
                first_place = std::min(first_place, p);
                last_place = p;
                if (facts.Section == 4 && facts.Sta) ++t.Sta_Low[facts.Sta];
                t.Null_Low += facts.Null;
                if (facts.Audio_Error) ++t.Audio[{facts.Fsc, facts.Dseq}];
                tc = tc || facts.Timecode;
                date = date || facts.Date;
                time = time || facts.Time;
                video = video || facts.Section == 4;
                continue;
            }
            if (s == State::Lost) {
                ++lost;
                continue;
            }
            if (s == State::Null_In_Place) {
                ++t.Null_Low;
                continue;
            }
            ++partial;
            bytes_lost += s == State::Partial;
            t.Exact = false;
            if (facts.Section == 4 && facts.Sta) ++sta_maybe[facts.Sta];
            if (facts.Section == 4 && split_sta[i] && split_sta[i] != facts.Sta) ++sta_maybe[split_sta[i]];
            null_maybe += facts.Null;
            if (facts.Section == 3) t.Audio_Judged = false;
            tc_maybe = tc_maybe || facts.Timecode;
            date_maybe = date_maybe || facts.Date;
            time_maybe = time_maybe || facts.Time;
            video_maybe = video_maybe || facts.Section == 4;
        }
        if (!whole) continue; // gone
        for (unsigned v = 0; v < 16; ++v)
            t.Sta_High[v] = t.Sta_Low[v] + sta_maybe[v];
        t.Null_High = t.Null_Low + null_maybe;
        t.Missing_Low = lost;
        t.Missing_High = lost + partial;
        t.Timecode = detail::Presence(tc, tc_maybe);
        t.Date = detail::Presence(date, date_maybe);
        t.Time = detail::Presence(time, time_maybe);
        t.Video = detail::Presence(video, video_maybe);
        t.Untouched = !lost && !partial && !header_flip && !touched_by.count(f) && !displaced_frames.count(f);
        // Bytes lost from the end of a frame's last block on into the next frame's header: after a frame that has
        // every place, bytes that no block places mark the next frame, and which frame the lost bytes came from
        // cannot be told; the frame before need not be marked.
        const std::size_t last_block = (f + 1) * frame_blocks - 1;
        const bool tail_into_next = lost == 0 && partial == 1 && state[last_block] == State::Partial &&
                                    f + 1 < intact.Frames && state[last_block + 1] != State::Whole;
        t.Must_Mark = (lost || bytes_lost) && !tail_into_next;
        if (header_flip) t.Damaged_Header = Need::Required;
        if (partial) {
            t.Misaligned = Need::Free;
            if (!header_flip) t.Damaged_Header = Need::Free;
        }
        auto found = touched_by.find(f);
        if (found != touched_by.end())
            for (const Added kind : found->second)
                if (kind == Added::Copy || kind == Added::Bytes || kind == Added::Tail) t.Misaligned = Need::Required;
        if (displaced_frames.count(f)) t.Misaligned = Need::Required;
        // Contrived damage: only whether the frame is there counts for a frame it touches.
        if (damage.Contrived && !t.Untouched) t.Judged = false;
        truth.Frames.push_back(t);
        spans.push_back({first_place, last_place});
    }

    // Frames the blocks cannot tell apart: a frame whose first whole block lies after the last whole block of the
    // frame before it in the file (its blocks fit the places the frame before has left empty), or whose whole blocks
    // at the places that frame reached are all copies of the blocks at their places in it.
    for (std::size_t k = 1; k < truth.Frames.size() && !truth.Undecidable; ++k) {
        const Frame_Truth& a = truth.Frames[k - 1];
        const Frame_Truth b = truth.Frames[k];
        if (spans[k].first > spans[k - 1].second) {
            truth.Undecidable = true;
            truth.Why = "frame " + std::to_string(b.Index) + " begins at place " + std::to_string(spans[k].first) +
                        ", after frame " + std::to_string(a.Index) + "'s last place " +
                        std::to_string(spans[k - 1].second);
            break;
        }
        for (std::size_t p = spans[k].first; p && p < frame_blocks; ++p) {
            const std::size_t i = b.Index * frame_blocks + p, j = a.Index * frame_blocks + p;
            if (state[i] != State::Whole) continue;
            if (state[j] != State::Whole ||
                std::memcmp(intact.Data.data() + i * Block, intact.Data.data() + j * Block, Block) != 0)
                break;
            ++truth.Frames[k].Leading_Copies;
        }
        // Blocks at places the frame before passed are judged as a run: when each of them is byte-identical to
        // the block at its place in the frame before, they are copies of it (a packet or a buffer delivered again),
        // and the blocks after them go on into that frame's later places. Only a block there that differs (or
        // fills a place that frame left empty) opens the frame.
        bool all_copies = !damage.Copies_Decided;
        for (std::size_t p = spans[k].first; p <= spans[k - 1].second && all_copies; ++p) {
            const std::size_t i = b.Index * frame_blocks + p;
            if (state[i] != State::Whole) continue;
            const std::size_t j = a.Index * frame_blocks + p;
            all_copies = state[j] == State::Whole &&
                         std::memcmp(intact.Data.data() + i * Block, intact.Data.data() + j * Block, Block) == 0;
        }
        if (all_copies) {
            truth.Undecidable = true;
            truth.Why = "the whole blocks of frame " + std::to_string(b.Index) + " up to place " +
                        std::to_string(spans[k - 1].second) + " are copies of frame " + std::to_string(a.Index) + "'s";
        }
    }
    return truth;
}

// ---------------------------------------------------------------------------------------------------------------
// The columns as the analysis writes them.

namespace detail {

inline std::string Padded(std::uint64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), ' ') + digits : digits;
}

// A percentage as the analysis writes it: a 32-bit float with two decimals, left-padded to width characters.
inline std::string Percent(double value, std::size_t width) {
    const std::string text = vosk::Make_WideString_Float32(static_cast<float>(value), 2).Encode_Utf8();
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

inline char Hex(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}

// The per-STA part of a concealment text ("      20 \"7\" errors, " per value, the last separator kept); sum gets
// the total.
inline std::string Sta_Detail(const std::array<std::uint64_t, 16>& sta, std::uint64_t& sum) {
    std::string detail;
    for (unsigned v = 0; v < 16; ++v) {
        if (!sta[v]) continue;
        sum += sta[v];
        detail += Padded(sta[v], 8) + " \"" + Hex(v) + "\" errors, ";
    }
    return detail;
}

} // namespace detail

// Column 1: the concealed video blocks per STA value.
inline std::string Video_Column(const Intact& intact, const std::array<std::uint64_t, 16>& sta) {
    std::uint64_t sum = 0;
    const std::string detail = detail::Sta_Detail(sta, sum);
    if (!sum) return {};
    const double blocks = (intact.Is_50 ? 1620.0 : 1350.0) * (intact.Channels >= 2 ? 2 : 1);
    return detail::Percent(static_cast<double>(sum) * 100.0 / blocks, 5) + "% (" + detail.substr(0, detail.size() - 2) +
           ")";
}

// Column 2: the audio error blocks per audio channel (two per FSC channel, one per half of its DIF sequences).
inline std::string Audio_Column(const Intact& intact,
                                const std::map<std::pair<unsigned, unsigned>, std::uint64_t>& errors) {
    if (intact.Audio_Qu == 255) return {};
    const unsigned half = intact.Is_50 ? 6 : 5;
    std::string text;
    for (unsigned n = 0; n < 4; ++n) {
        const unsigned fsc = n / 2, first = (n % 2) * half;
        std::uint64_t total = 0;
        std::string detail;
        for (unsigned seq = first; seq < first + half; ++seq) {
            auto found = errors.find({fsc, seq});
            if (found == errors.end() || !found->second) continue;
            total += found->second;
            detail += detail::Padded(found->second, 2) + " Dseq=" + detail::Hex(seq) + ", ";
        }
        if (!total) continue;
        if (!text.empty()) text += ", ";
        text += "CH" + std::to_string(n + 1) + ": ";
        if (total < 9u * half)
            text += detail::Percent(static_cast<double>(total) * 100.0 / (9.0 * half), 2) + "% (" +
                    detail.substr(0, detail.size() - 2) + ")";
        else
            text += "no valid DIF";
    }
    return text;
}

struct Column_4 {
    bool Parsed = true;
    std::uint64_t Null = 0, Missing = 0;
    bool Misaligned = false, Damaged_Header = false;
};

inline Column_4 Read_Column_4(const std::string& text) {
    Column_4 c;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(", ", at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        at = end + 2;
        auto number_before = [&](const char* suffix, std::uint64_t& value) {
            const std::size_t n = std::strlen(suffix);
            if (part.size() <= n || part.compare(part.size() - n, n, suffix) != 0) return false;
            const std::string digits = part.substr(0, part.size() - n);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
            value = std::strtoull(digits.c_str(), nullptr, 10);
            return true;
        };
        if (number_before(" NULL DIFs", c.Null) || number_before(" missing DIFs", c.Missing)) continue;
        if (part == "misaligned DIFs")
            c.Misaligned = true;
        else if (part == "damaged DIF header")
            c.Damaged_Header = true;
        else
            c.Parsed = false;
    }
    return c;
}

// The per-STA counts of a column 1 text.
inline std::array<std::uint64_t, 16> Read_Video_Column(const std::string& text) {
    std::array<std::uint64_t, 16> sta{};
    std::size_t at = text.find('(');
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string::npos || quote + 1 >= text.size()) break;
        const std::uint64_t count = std::strtoull(text.c_str() + at + 1, nullptr, 10);
        const char digit = text[quote + 1];
        const unsigned value = digit <= '9' ? unsigned(digit - '0') : unsigned(digit - 'A' + 10);
        sta[value & 0x0F] += count;
        at = text.find(", ", quote);
        if (at != std::string::npos) ++at;
    }
    return sta;
}

// ---------------------------------------------------------------------------------------------------------------
// The judge.

struct Verdict {
    std::vector<std::string> Failures; // "<kind>: <detail>"
    std::set<std::string> Kinds;
    bool Exact() const { return Failures.empty(); }
    void Fail(const std::string& kind, const std::string& detail) {
        Kinds.insert(kind);
        Failures.push_back(kind + ": " + detail);
    }
};

// Time code word: bits 0-29 the value, bit 30 not consecutive (N), bit 31 repeated (R). Recorded date/time word:
// bits 17-23 the year, 0-16 the time, 30 N, 29 S, 28 E. Month/day/frames: bits 8-15 month and day, 0-6 frames.
constexpr std::uint32_t Timecode_None = 0x07FFFF3F;
constexpr std::uint32_t Timecode_Value = 0x3FFFFFFF;
constexpr std::uint32_t Not_Consecutive = 1u << 30;
constexpr std::uint32_t Repeated = 1u << 31;

// The time code's continuity marks of frame later after frame earlier, the frames between them gone: not
// consecutive, unless the time code counts pairs of frames and later's value is the one after earlier's.
inline std::uint32_t Timecode_Gap_Bits(const Intact& intact, std::size_t earlier, std::size_t later) {
    if (intact.Timecode_Pairs) return later / 2 > earlier / 2 + 1 ? Not_Consecutive : 0;
    return later != earlier + 1 ? Not_Consecutive : 0;
}

// judge_every_frame: judge every frame as a damaged one (the oracle's own check on an intact stream). after_join:
// the first line follows another capture's frames, so its time code and recorded date and time need not follow
// the line before.
inline Verdict Judge(const Intact& intact, const Truth& truth, const dv_test::Analysed& got,
                     bool judge_every_frame = false, bool after_join = false) {
    Verdict verdict;
    const std::size_t want = truth.Frames.size();
    if (got.Frames.size() != want) {
        // The first frame of the truth without a line of its time code, in order: the frame lost or merged.
        std::string which;
        for (std::size_t k = 0, j = 0; k < want && which.empty(); ++k, ++j) {
            const std::uint32_t value = intact.Run.Frames[truth.Frames[k].Index].Timecode_Word & Timecode_Value;
            if (j >= got.Frames.size() || (got.Frames[j].Timecode_Word & Timecode_Value) != value)
                which = " (frame " + std::to_string(truth.Frames[k].Index) + " has no line of its own after line " +
                        std::to_string(j ? j - 1 : 0) + ")";
        }
        verdict.Fail("frame count", std::to_string(got.Frames.size()) + " frames, not " + std::to_string(want) + which);
        return verdict;
    }
    if (got.Frame_Count != "Frame Count: " + std::to_string(want))
        verdict.Fail("frame count", "summary says \"" + got.Frame_Count + "\"");
    for (std::size_t k = 0; k < want; ++k) {
        const Frame_Truth& t = truth.Frames[k];
        const dv_test::Frame_Report& have = got.Frames[k];
        const dv_test::Frame_Report& intact_line = intact.Run.Frames[t.Index];
        const std::string where = "frame " + std::to_string(t.Index) + " (line " + std::to_string(k) + ")";

        // Continuity of the time code: the intact line's after the frame just before it; after a frame that is
        // gone, N; after a frame without a time code, either.
        std::uint32_t tc_mask = ~0u, tc_want_bits = intact_line.Timecode_Word & (Not_Consecutive | Repeated);
        const bool joined_here = after_join && k == 0;
        if (joined_here) {
            tc_mask = Timecode_Value;
        } else if (k == 0) {
            tc_want_bits = 0;
        } else {
            const Frame_Truth& p = truth.Frames[k - 1];
            if (p.Timecode != 1 || !p.Judged)
                tc_mask = Timecode_Value;
            else if (p.Index + 1 != t.Index)
                tc_want_bits = Timecode_Gap_Bits(intact, p.Index, t.Index);
        }
        if (t.Timecode == 0) {
            tc_mask = ~0u;
            tc_want_bits = 0;
        }
        if (!t.Judged) continue;
        if (t.Untouched && !judge_every_frame && !joined_here) {
            const std::uint32_t want_tc = (intact_line.Timecode_Word & Timecode_Value) | tc_want_bits;
            if ((have.Timecode_Word & tc_mask) != (want_tc & tc_mask) ||
                have.Date_Time_Word != intact_line.Date_Time_Word ||
                have.Month_Day_Frames != intact_line.Month_Day_Frames ||
                have.Arbitrary_Bits != intact_line.Arbitrary_Bits || have.Errors != intact_line.Errors) {
                char words[160];
                std::snprintf(words, sizeof words, " tc %08X/%08X date %08X/%08X", have.Timecode_Word, want_tc,
                              have.Date_Time_Word, intact_line.Date_Time_Word);
                verdict.Fail("untouched frame changed",
                             where + ": [" + have.Errors + "] for [" + intact_line.Errors + "]" + words);
            }
            continue;
        }

        // Time code.
        if (t.Timecode != -1) {
            const std::uint32_t want_tc =
                t.Timecode ? ((intact_line.Timecode_Word & Timecode_Value) | tc_want_bits) : Timecode_None;
            if ((have.Timecode_Word & tc_mask) != (want_tc & tc_mask)) {
                char text[96];
                std::snprintf(text, sizeof text, ": word %08X, not %08X", have.Timecode_Word, want_tc);
                verdict.Fail("time code", where + text);
            }
        }
        // Recorded date and time (the continuity and recording marks as in the intact line).
        {
            const std::uint32_t i_dt = intact_line.Date_Time_Word;
            const std::uint16_t i_md = intact_line.Month_Day_Frames;
            const std::uint32_t marks = joined_here ? 0xB0000000u : 0xF0000000u;
            std::uint32_t mask = marks, want_dt = i_dt & marks;
            std::uint16_t md_mask = 0, want_md = 0;
            if (t.Date != -1) {
                mask |= 0x00FE0000u;
                want_dt |= t.Date ? (i_dt & 0x00FE0000u) : 0x00FE0000u;
                md_mask |= 0xFF00;
                want_md |= t.Date ? (i_md & 0xFF00) : 0xFF00;
            }
            if (t.Time != -1) {
                mask |= 0x0001FFFFu;
                want_dt |= t.Time ? (i_dt & 0x0001FFFFu) : 0x0001FFFFu;
                md_mask |= 0x007F;
                want_md |= t.Time ? (i_md & 0x007F) : 0x007F;
            }
            if ((have.Date_Time_Word & mask) != (want_dt & mask) ||
                (have.Month_Day_Frames & md_mask) != (want_md & md_mask)) {
                char text[128];
                std::snprintf(text, sizeof text, ": words %08X %04X, not %08X %04X", have.Date_Time_Word,
                              have.Month_Day_Frames, want_dt, want_md);
                verdict.Fail("recorded date/time", where + text);
            }
        }
        if (t.Video != -1) {
            const std::uint8_t want_arb = t.Video ? (intact_line.Arbitrary_Bits & 0x1F) : 0;
            if ((have.Arbitrary_Bits & 0x1F) != want_arb)
                verdict.Fail("arbitrary bits",
                             where + ": " + std::to_string(have.Arbitrary_Bits) + ", not " + std::to_string(want_arb));
        }

        // Column 1.
        const std::string video = dv_test::Error_Column(have.Errors, 1);
        if (t.Exact) {
            const std::string want_video = Video_Column(intact, t.Sta_Low);
            if (video != want_video)
                verdict.Fail("video column", where + ": [" + video + "], not [" + want_video + "]");
        } else {
            const auto sta = Read_Video_Column(video);
            for (unsigned v = 0; v < 16; ++v)
                if (sta[v] < t.Sta_Low[v] || sta[v] > t.Sta_High[v]) {
                    verdict.Fail("video column", where + ": [" + video + "], STA " + detail::Hex(v) + " not within " +
                                                     std::to_string(t.Sta_Low[v]) + "-" +
                                                     std::to_string(t.Sta_High[v]));
                    break;
                }
        }
        // Column 2.
        if (t.Audio_Judged) {
            const std::string audio = dv_test::Error_Column(have.Errors, 2);
            const std::string want_audio = Audio_Column(intact, t.Audio);
            if (audio != want_audio)
                verdict.Fail("audio column", where + ": [" + audio + "], not [" + want_audio + "]");
        }
        // Columns 3, 5 and 6 as in the intact line where the blocks behind them are all there.
        if (t.Exact) {
            for (const unsigned column : {3u, 5u, 6u}) {
                std::string want_text = dv_test::Error_Column(intact_line.Errors, column);
                if (column == 3 && t.Timecode == 0) want_text.clear();
                if (column == 5 && t.Video == 0) want_text.clear();
                const std::string text = dv_test::Error_Column(have.Errors, column);
                if (text != want_text)
                    verdict.Fail("column " + std::to_string(column),
                                 where + ": [" + text + "], not [" + want_text + "]");
            }
        }
        // Column 4.
        const std::string marks = dv_test::Error_Column(have.Errors, 4);
        const Column_4 c = Read_Column_4(marks);
        const std::string said = where + ": [" + marks + "]";
        if (!c.Parsed) verdict.Fail("mark", said + " is not a column 4 text");
        if (c.Missing < t.Missing_Low || c.Missing > t.Missing_High)
            verdict.Fail("missing count", said + ", missing not " +
                                              (t.Missing_Low == t.Missing_High ? std::to_string(t.Missing_Low)
                                                                               : std::to_string(t.Missing_Low) + "-" +
                                                                                     std::to_string(t.Missing_High)));
        if (c.Null < t.Null_Low || c.Null > t.Null_High)
            verdict.Fail("mark", said + ", NULL DIFs not " + std::to_string(t.Null_Low));
        auto need = [&](Need n, bool there, const char* what) {
            if (n == Need::Required && !there) verdict.Fail("mark", said + " without \"" + what + "\"");
            if (n == Need::Forbidden && there) verdict.Fail("mark", said + " with \"" + what + "\"");
        };
        need(t.Misaligned, c.Misaligned, "misaligned DIFs");
        need(t.Damaged_Header, c.Damaged_Header, "damaged DIF header");
        if (t.Must_Mark && marks.empty()) verdict.Fail("mark", where + " lost bytes and is not marked");
    }
    return verdict;
}

// Two captures joined: the first one's frames, damaged by its damage, then the second one's; each capture's frames
// on its own system's grid.
inline Verdict Judge_Joined(const Intact& first, const Truth& first_truth, const Intact& second,
                            const Truth& second_truth, const dv_test::Analysed& got) {
    Verdict verdict;
    const std::size_t split = first_truth.Frames.size(), want = split + second_truth.Frames.size();
    if (got.Frames.size() != want) {
        verdict.Fail("frame count", std::to_string(got.Frames.size()) + " frames, not " + std::to_string(split) +
                                        " + " + std::to_string(second_truth.Frames.size()));
        return verdict;
    }
    if (got.Frame_Count != "Frame Count: " + std::to_string(want))
        verdict.Fail("frame count", "summary says \"" + got.Frame_Count + "\"");
    dv_test::Analysed part;
    part.Frames.assign(got.Frames.begin(), got.Frames.begin() + static_cast<std::ptrdiff_t>(split));
    part.Frame_Count = "Frame Count: " + std::to_string(split);
    for (const std::string& failure : Judge(first, first_truth, part).Failures)
        verdict.Fail(failure.substr(0, failure.find(':')), "first capture, " + failure.substr(failure.find(':') + 2));
    part.Frames.assign(got.Frames.begin() + static_cast<std::ptrdiff_t>(split), got.Frames.end());
    part.Frame_Count = "Frame Count: " + std::to_string(want - split);
    for (const std::string& failure : Judge(second, second_truth, part, false, true).Failures)
        verdict.Fail(failure.substr(0, failure.find(':')), "second capture, " + failure.substr(failure.find(':') + 2));
    return verdict;
}

// The summary's counts (the footer of the command's report) are those of the lines: frames with concealed video
// blocks and their total per STA value, frames with audio errors per channel, frames with each other column.
inline void Judge_Summary(const dv_test::Analysed& got, Verdict& verdict) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= got.Summary.size();) {
        std::size_t end = got.Summary.find('&', at);
        if (end == std::string::npos) end = got.Summary.size();
        std::string line = got.Summary.substr(at, end - at);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) lines.push_back(line);
        at = end + 1;
    }
    std::uint64_t with[7] = {}, audio[4] = {};
    std::array<std::uint64_t, 16> sta{};
    for (const dv_test::Frame_Report& frame : got.Frames) {
        for (unsigned column = 1; column <= 6; ++column)
            with[column] += !dv_test::Error_Column(frame.Errors, column).empty();
        const auto counts = Read_Video_Column(dv_test::Error_Column(frame.Errors, 1));
        for (unsigned v = 0; v < 16; ++v)
            sta[v] += counts[v];
        const std::string audio_text = dv_test::Error_Column(frame.Errors, 2);
        for (unsigned n = 0; n < 4; ++n)
            audio[n] += audio_text.find("CH" + std::to_string(n + 1) + ":") != std::string::npos;
    }
    std::vector<std::pair<std::string, std::string>> want; // prefix, whole line ("" = no such line)
    auto frames_line = [&](const std::string& prefix, std::uint64_t count) {
        want.push_back({prefix, count ? prefix + std::to_string(count) + " frames" : std::string()});
    };
    frames_line("Frame count with video error concealment: ", with[1]);
    {
        std::uint64_t sum = 0;
        const std::string detail = detail::Sta_Detail(sta, sum);
        const std::string prefix = "Total video error concealment: ";
        want.push_back({prefix, sum ? prefix + " " + detail::Padded(sum, 8) + " errors (" +
                                          detail.substr(0, detail.size() - 2) + ")"
                                    : std::string()});
    }
    for (unsigned n = 0; n < 4; ++n)
        frames_line("Frame count with CH" + std::to_string(n + 1) + " audio error code: ", audio[n]);
    frames_line("Frame count with DV timecode incoherency: ", with[3]);
    frames_line("Frame count with DIF incoherency: ", with[4]);
    frames_line("Frame count with Arbitrary bit inconsistency: ", with[5]);
    for (const auto& [prefix, line] : want) {
        std::string have;
        for (const std::string& each : lines)
            if (each.compare(0, prefix.size(), prefix) == 0) have = each;
        if (have != line) verdict.Fail("summary", "[" + have + "], not [" + line + "]");
    }
}

// One run of the analysis over the damaged bytes, judged.
inline Verdict Run_And_Judge(const Intact& intact, const Damage& damage, std::size_t chunk = 65536,
                             dv_test::Analysed* got = nullptr) {
    const Truth truth = Make_Truth(intact, damage);
    const dv_test::Analysed run = dv_test::Analyse_Frames(damage.Apply(intact.Data), chunk);
    Verdict verdict = Judge(intact, truth, run);
    Judge_Summary(run, verdict);
    if (got) *got = run;
    return verdict;
}

} // namespace dv_damage
