// The DV error analysis against the truth of damaged streams: streams of the eight DV systems written with concealed
// video blocks and audio error codes at known places (and ffmpeg's DV), damaged at test time as captures and
// transfers damage them (blocks, packets, channels and frames lost, across frame starts too; cut starts and ends;
// repeated packets; flipped header bits; bytes lost or added off the block grid; noise, zeros and another frame's
// blocks), each read in 64 KiB and in 997-byte buffers. The truth comes from the intact stream and the bytes changed
// (dv/DvDif_Damage_Oracle.h): every frame that keeps a whole block has its own line, with the concealed blocks and
// audio errors of the blocks still there, the places lost as missing and the mark; every other frame keeps the
// intact stream's line; noise, zeros and another frame's blocks change no frame they do not touch and make none.
#include "dv/DvDif_Damage_Oracle.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace dvdif_analysis_truth_test {

using dv_damage::Bytes;
using dv_damage::Damage;
using dv_damage::Intact;
using dv_damage::Op;

namespace {

// A stream by name: a system of the oracle (25 frames of PAL, 12 of the others) or a committed fixture.
const Intact& Intact_Of(const std::string& name) {
    static std::map<std::string, Intact> streams;
    auto found = streams.find(name);
    if (found != streams.end()) return found->second;
    Bytes data;
    if (const dv_damage::System_Spec* system = dv_damage::Find_System(name))
        data = dv_damage::Make_System_Stream(*system, name == "pal" ? 25 : 12);
    else
        data = dv_test::Dv_Fixture(name.c_str());
    return streams.emplace(name, dv_damage::Describe(std::move(data))).first->second;
}

// The truth as the issue states it for one frame (checked on the oracle before the run): -1 when not stated.
struct Stated {
    std::size_t Frame;
    long long Missing = -1;
    long long Concealed = -1;
    const char* Audio = nullptr; // column 2 text
};

struct Truth_Case {
    std::string Name;
    std::string Stream;
    Op What = Op::Loss; // at the offset At from frame Frame's start (negative: into the frame before), Size bytes
    std::size_t Frame = 0;
    long long At = 0;
    std::size_t Size = 0;
    std::uint8_t Mask = 0;
    std::size_t Other = 0; // another frame's blocks: the frame
    long long Lines = -1;  // frames reported, when stated
    std::vector<Stated> States;

    Truth_Case& Lines_Are(long long lines) {
        Lines = lines;
        return *this;
    }
    Truth_Case& States_That(Stated stated) {
        States.push_back(stated);
        return *this;
    }
};

void PrintTo(const Truth_Case& c, std::ostream* out) {
    *out << c.Stream << ": " << c.Name;
}

Truth_Case Row(std::string name, std::string stream, Op what, std::size_t frame, long long at, std::size_t size = 0,
               std::uint8_t mask = 0) {
    Truth_Case c;
    c.Name = std::move(name);
    c.Stream = std::move(stream);
    c.What = what;
    c.Frame = frame;
    c.At = at;
    c.Size = size;
    c.Mask = mask;
    return c;
}

Damage Make_Damage(const Truth_Case& c, const Intact& intact) {
    const std::size_t at = static_cast<std::size_t>(static_cast<long long>(c.Frame * intact.Frame_Size) + c.At);
    return dv_damage::Make_Damage(intact, c.What, at, c.Size, c.Mask, c.Other);
}

// The places that matter, per system: the first block after the header, the last blocks, DIF sequence, channel and
// frame boundaries. Frame 5 of a stream of 12 (25 for PAL) is the damaged one.
std::vector<Truth_Case> System_Cases() {
    std::vector<Truth_Case> cases;
    for (const dv_damage::System_Spec& system : dv_damage::Systems()) {
        if (system.Pairs_Only) continue;
        const trelvox_test::Dv_Writer writer(system.Options);
        const std::string s = system.Name;
        const long long fs = static_cast<long long>(writer.Frame_Size());
        const unsigned channels = writer.Channel_Count();
        const long long cs = fs / channels, blocks = fs / 80;
        const long long seq = 12000;
        const std::size_t last = s == "pal" ? 24 : 11;
        auto add = [&](std::string name, Op what, long long at, std::size_t size = 0, std::uint8_t mask = 0) {
            cases.push_back(Row(std::move(name), s, what, 5, at, size, mask));
            return &cases.back();
        };
        // Whole blocks lost.
        add("the block after the header lost", Op::Loss, 80, 80);
        add("the packet after the header lost", Op::Loss, 80, 480);
        add("the first packet lost", Op::Loss, 0, 480);
        add("the first 16 blocks lost", Op::Loss, 0, 16 * 80);
        add("the first 24 blocks lost", Op::Loss, 0, 24 * 80);
        add("the first DIF sequence lost", Op::Loss, 0, seq);
        add("17 blocks lost 2 blocks before the end", Op::Loss, (blocks - 19) * 80, 17 * 80);
        add("17 blocks lost before the last block", Op::Loss, (blocks - 18) * 80, 17 * 80);
        add("the last packet lost", Op::Loss, fs - 480, 480);
        add("24 blocks lost across a DIF sequence boundary", Op::Loss, 3 * seq - 12 * 80, 24 * 80);
        add("300 blocks lost inside the frame", Op::Loss, 2 * seq + 40 * 80, 300 * 80);
        // Across the frame start.
        add("24 blocks lost on each side of the frame start", Op::Loss, -1920, 3840);
        add("a block of the frame before and 17 of the frame lost", Op::Loss, -80, 18 * 80);
        add("300 blocks of the frame before and 6 of the frame lost", Op::Loss, -300 * 80, 306 * 80);
        // Frames.
        add("the frame lost", Op::Loss, 0, static_cast<std::size_t>(fs));
        add("a frame and a half lost", Op::Loss, 0, static_cast<std::size_t>(fs + fs / 2));
        add("a frame and a half lost from the frame's second half", Op::Loss, fs / 2,
            static_cast<std::size_t>(fs + fs / 2));
        if (channels > 1) {
            add("the first channel lost", Op::Loss, 0, static_cast<std::size_t>(cs));
            add("the last channel lost", Op::Loss, (channels - 1) * cs, static_cast<std::size_t>(cs));
            // (At 50 Mbit/s the next frame's second channel would fit the places the lost one left: no ID tells them
            // apart.)
            if (channels == 4)
                add("the last channel and the next frame's first lost", Op::Loss, (channels - 1) * cs,
                    static_cast<std::size_t>(2 * cs));
            add("a frame and the next frame's first channel lost", Op::Loss, 0, static_cast<std::size_t>(fs + cs));
            add("6 blocks lost at the second channel's start", Op::Loss, cs, 480);
            add("the last 6 blocks of the first channel lost", Op::Loss, cs - 480, 480);
            add("24 blocks lost across the first channels' boundary", Op::Loss, cs - 960, 1920);
            if (channels == 4) add("a middle channel lost", Op::Loss, cs, static_cast<std::size_t>(cs));
        }
        // Repeated packets.
        add("the first packet repeated", Op::Repeat, 480, 480);
        add("the first 173 blocks repeated", Op::Repeat, 173 * 80, 173 * 80);
        add("the packet after the header repeated", Op::Repeat, 560, 480);
        add("17 blocks repeated before the last block", Op::Repeat, fs - 80, 17 * 80);
        add("173 blocks repeated before the last block", Op::Repeat, fs - 80, 173 * 80);
        if (channels > 1) {
            add("6 blocks repeated before the second channel", Op::Repeat, cs, 480);
            add("24 blocks repeated before the last channel", Op::Repeat, (channels - 1) * cs, 1920);
        } else {
            add("6 blocks repeated before a DIF sequence", Op::Repeat, 2 * seq, 480);
        }
        // Header bits of every channel.
        for (unsigned channel = 0; channel < channels; ++channel) {
            const std::string ch = " of channel " + std::to_string(channel + 1) + "'s header";
            add("FSC" + ch, Op::Flip, channel * cs + 1, 0, 0x08);
            add("FSP" + ch, Op::Flip, channel * cs + 1, 0, 0x04);
            add("DSF" + ch, Op::Flip, channel * cs + 3, 0, 0x80);
        }
        // Off the block grid.
        add("a byte lost in the block after the header", Op::Loss, 81, 1);
        add("79 bytes lost after the header's first byte", Op::Loss, 1, 79);
        add("4,096 bytes lost at offset 80", Op::Loss, 80, 4096);
        add("2,000 bytes lost off the grid", Op::Loss, 3 * seq + 7, 2000);
        add("100 bytes lost across the frame start", Op::Loss, -50, 100);
        add("40 bytes lost across the frame start", Op::Loss, -20, 40);
        add("a flipped ID bit in the block after the header", Op::Flip, 82, 0, 0x01);
        // Bytes added after a header.
        add("a byte added after the header", Op::Bytes_After, 80, 1);
        add("40 bytes added after the header", Op::Bytes_After, 80, 40);
        add("79 bytes added after the header", Op::Bytes_After, 80, 79);
        if (channels > 1)
            add("40 bytes added after the last channel's header", Op::Bytes_After, (channels - 1) * cs + 80, 40);
        // Contrived.
        add("1,360 bytes of noise added after the header", Op::Noise, 80, 1360);
        add("1,360 zero bytes added after the header", Op::Zeros, 80, 1360);
        add("the 12 blocks after the header zeroed", Op::Zeros_Over, 80, 960);
        add("4,096 bytes of noise at the frame start", Op::Noise, 0, 4096);
        add("20,000 zero bytes inside the frame", Op::Zeros, 4 * seq + 33, 20000);
        add("17 blocks of another frame added after the header", Op::Foreign, 80, 17 * 80)->Other = 2;
        add("40 blocks of another frame added inside the frame", Op::Foreign, 5 * seq + 20 * 80, 40 * 80)->Other = 8;
        if (channels > 1) add("another frame's blocks added at a channel start", Op::Foreign, cs, 60 * 80)->Other = 9;
        // Cut starts and ends.
        auto cut_start = [&](std::string name, long long size) {
            cases.push_back(Row(std::move(name), s, Op::Cut_Start, 0, size));
        };
        auto cut_end = [&](std::string name, long long kept) {
            cases.push_back(Row(std::move(name), s, Op::Cut_End, last, kept));
        };
        cut_start("7 bytes cut at the start", 7);
        cut_start("a packet cut at the start", 480);
        cut_start("4,999 bytes cut at the start", 4999);
        cut_start("all but the last 10 blocks of the first frame cut", fs - 800);
        if (channels > 1) cut_start("the first channel and 7 bytes cut", cs + 7);
        cut_end("the end cut within the last frame's first 10 blocks", 480);
        cut_end("the end cut after the last frame's 11th block", 880);
        cut_end("the end cut within the last frame's first block", 79);
        cut_end("the end cut 50,000 bytes into the last frame", 50000);
        cut_end("the end cut before the last frame's last block", fs - 80);
        cut_end("the end cut a byte before the end", fs - 1);
        if (channels > 1) cut_end("the end cut after the last frame's first channel", cs);
    }
    return cases;
}

// The reproductions of the issue that the analysis must give, with what it states of them.
std::vector<Truth_Case> Stated_Cases() {
    const long long pal = 144000, dv50 = 288000, hd60 = 480000;
    std::vector<Truth_Case> cases;
    for (const long long blocks : {16, 17, 18, 24, 150})
        cases.push_back(Row("frame 8's first " + std::to_string(blocks) + " blocks lost", "pal", Op::Loss, 8, 0,
                            static_cast<std::size_t>(blocks * 80))
                            .Lines_Are(25)
                            .States_That({8, blocks}));
    cases.push_back(Row("24 blocks lost on each side of frame 8's start", "pal", Op::Loss, 8, -1920, 3840)
                        .Lines_Are(25)
                        .States_That({7, 24})
                        .States_That({8, 24}));
    cases.push_back(Row("frame 7 and frame 8's first channel lost", "dv50-pal", Op::Loss, 7, 0,
                        static_cast<std::size_t>(dv50 + dv50 / 2))
                        .Lines_Are(11)
                        .States_That({8, 1800}));
    cases.push_back(Row("frame 7's second channel and frame 8 lost", "dv50-pal", Op::Loss, 7, dv50 / 2,
                        static_cast<std::size_t>(dv50 + dv50 / 2))
                        .Lines_Are(11)
                        .States_That({7, 1800}));
    cases.push_back(Row("4,096 bytes lost at frame 7's offset 80", "pal", Op::Loss, 7, 80, 4096).Lines_Are(25));
    cases.push_back(Row("1,360 zero bytes added at frame 7's offset 80", "pal", Op::Zeros, 7, 80, 1360).Lines_Are(25));
    cases.push_back(
        Row("1,360 bytes of noise added at frame 7's offset 80", "pal", Op::Noise, 7, 80, 1360).Lines_Are(25));
    {
        Truth_Case c =
            Row("1,360 bytes of frame 3's blocks added at frame 7's offset 80", "pal", Op::Foreign, 7, 80, 1360);
        c.Other = 3;
        cases.push_back(c.Lines_Are(25));
    }
    cases.push_back(
        Row("the 12 blocks after frame 5's header zeroed", "pal", Op::Zeros_Over, 5, 80, 960).Lines_Are(25));
    cases.push_back(
        Row("frame 7 and half of frame 8 lost", "pal", Op::Loss, 7, 0, static_cast<std::size_t>(pal + pal / 2))
            .Lines_Are(24)
            .States_That({8, 900}));
    cases.push_back(Row("the end cut 50,000 bytes into the last frame", "dv50-pal", Op::Cut_End, 11, 50000)
                        .Lines_Are(12)
                        .States_That({11, 2975}));
    cases.push_back(
        Row("the end cut 480 bytes into frame 24", "pal", Op::Cut_End, 24, 480).Lines_Are(25).States_That({24, 1794}));
    cases.push_back(
        Row("4,999 bytes cut at the start", "pal", Op::Cut_Start, 0, 4999).Lines_Are(25).States_That({0, -1, 40}));
    cases.push_back(Row("16 blocks lost at offset 36,000 of frame 5", "hd-1080i60", Op::Loss, 5, 36000, 16 * 80)
                        .Lines_Are(12)
                        .States_That({5, 16, -1, ""}));
    for (const dv_damage::System_Spec& system : dv_damage::Systems()) {
        if (system.Pairs_Only) continue;
        cases.push_back(Row("frame 5's first packet repeated", system.Name, Op::Repeat, 5, 480, 480)
                            .Lines_Are(system.Name == std::string("pal") ? 25 : 12)
                            .States_That({5, 0}));
    }
    cases.push_back(Row("a byte added after frame 5's header", "pal", Op::Bytes_After, 5, 80, 1).States_That({5, 0}));
    cases.push_back(Row("the block after frame 5's header lost", "pal", Op::Loss, 5, 80, 80).States_That({5, 1}));
    cases.push_back(Row("17 blocks lost 3 blocks before frame 5's end", "pal", Op::Loss, 6, -20 * 80, 17 * 80)
                        .States_That({5, 17}));
    // A loss across the frame end: the bytes of frame 6's header left after it are the tail of that header, not its
    // ID. (Exactly 80 bytes lost there leave frame 6's first subcode block at its place: its blocks' IDs cannot
    // tell that loss from one of frame 6's header alone.)
    cases.push_back(Row("the last 50 bytes of frame 5 and 20 of frame 6 lost", "pal", Op::Loss, 6, -50, 70));
    cases.push_back(Row("FSP of frame 5's second channel's header", "dv50-pal", Op::Flip, 5, dv50 / 2 + 1, 0, 0x04));
    cases.push_back(
        Row("FSP of frame 5's third channel's header", "hd-1080i60", Op::Flip, 5, 2 * hd60 / 4 + 1, 0, 0x04));
    {
        Truth_Case c = Row("40 blocks of frame 2 added inside frame 5", "pal", Op::Foreign, 5, 60000, 40 * 80);
        c.Other = 2;
        cases.push_back(c.Lines_Are(25));
    }
    // ffmpeg's DV: real pictures and sound.
    cases.push_back(Row("frame 1's first packet repeated", "ffmpeg-pal-3.dv", Op::Repeat, 1, 480, 480).Lines_Are(3));
    cases.push_back(Row("24 blocks lost on each side of frame 1's start", "ffmpeg-dv50-3.dv", Op::Loss, 1, -1920, 3840)
                        .Lines_Are(3)
                        .States_That({0, 24})
                        .States_That({1, 24}));
    cases.push_back(Row("frame 1's first 17 blocks lost", "ffmpeg-ntsc-3.dv", Op::Loss, 1, 0, 17 * 80).Lines_Are(3));
    cases.push_back(Row("the end cut 480 bytes into the last frame", "ffmpeg-ntsc-3.dv", Op::Cut_End, 2, 480)
                        .Lines_Are(3)
                        .States_That({2, 1494}));
    cases.push_back(Row("4,999 bytes cut at the start", "ffmpeg-pal-3.dv", Op::Cut_Start, 0, 4999).Lines_Are(3));
    cases.push_back(Row("40 bytes added after frame 1's header", "ffmpeg-pal-3.dv", Op::Bytes_After, 1, 80, 40));
    cases.push_back(
        Row("FSC of frame 1's second channel's header", "ffmpeg-dv50-3.dv", Op::Flip, 1, dv50 / 2 + 1, 0, 0x08));
    cases.push_back(Row("frame 2's second channel lost", "dv50-ntsc-4.dv", Op::Loss, 2, 120000, 120000).Lines_Are(4));
    return cases;
}

std::string Test_Name(const ::testing::TestParamInfo<Truth_Case>& info) {
    std::string name = info.param.Stream + "_" + info.param.Name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void Expect_Truth(const Truth_Case& c) {
    const Intact& intact = Intact_Of(c.Stream);
    ASSERT_GE(intact.Frames, 3u);
    const Damage damage = Make_Damage(c, intact);
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
    ASSERT_FALSE(truth.Undecidable) << truth.Why;
    // The oracle's truth is what the issue states.
    if (c.Lines >= 0) {
        EXPECT_EQ(static_cast<long long>(truth.Frames.size()), c.Lines);
    }
    for (const Stated& stated : c.States) {
        const dv_damage::Frame_Truth* frame = nullptr;
        for (const dv_damage::Frame_Truth& t : truth.Frames)
            if (t.Index == stated.Frame) frame = &t;
        ASSERT_NE(frame, nullptr) << "frame " << stated.Frame;
        if (stated.Missing >= 0) {
            EXPECT_EQ(static_cast<long long>(frame->Missing_Low), stated.Missing) << "frame " << stated.Frame;
            EXPECT_EQ(frame->Missing_High, frame->Missing_Low) << "frame " << stated.Frame;
        }
        if (stated.Concealed >= 0) {
            long long concealed = 0;
            for (const std::uint64_t count : frame->Sta_Low)
                concealed += static_cast<long long>(count);
            EXPECT_EQ(concealed, stated.Concealed) << "frame " << stated.Frame;
        }
        if (stated.Audio) {
            EXPECT_EQ(dv_damage::Audio_Column(intact, frame->Audio), stated.Audio) << "frame " << stated.Frame;
        }
    }
    // The analysis gives it, whatever the buffers.
    const Bytes damaged = damage.Apply(intact.Data);
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(997)}) {
        SCOPED_TRACE(chunk);
        const dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, dv_test::Analyse_Frames(damaged, chunk));
        std::string failures;
        for (const std::string& failure : verdict.Failures)
            failures += "\n  " + failure;
        EXPECT_TRUE(verdict.Exact()) << damage.Text << failures;
    }
}

class DvDifTruth : public ::testing::TestWithParam<Truth_Case> {};

TEST_P(DvDifTruth, EveryFrameFromItsOwnBlocks) {
    Expect_Truth(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Systems, DvDifTruth, ::testing::ValuesIn(System_Cases()), Test_Name);
INSTANTIATE_TEST_SUITE_P(Stated, DvDifTruth, ::testing::ValuesIn(Stated_Cases()), Test_Name);

// The oracle reads an intact stream as the analysis does: every frame's line, built from its blocks as a damaged
// frame's would be, is the analysis' line.
class DvDifTruthOfIntact : public ::testing::TestWithParam<std::string> {};

TEST_P(DvDifTruthOfIntact, IsTheAnalysisLines) {
    const Intact& intact = Intact_Of(GetParam());
    Damage none;
    none.Pieces.push_back(dv_damage::Kept(0, intact.Data.size()));
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, none);
    ASSERT_EQ(truth.Frames.size(), intact.Frames);
    const dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, intact.Run, true);
    std::string failures;
    for (const std::string& failure : verdict.Failures)
        failures += "\n  " + failure;
    EXPECT_TRUE(verdict.Exact()) << failures;
    // Concealment and audio errors are there to be judged.
    std::size_t with_video = 0, with_audio = 0;
    for (const dv_test::Frame_Report& frame : intact.Run.Frames) {
        with_video += !dv_test::Error_Column(frame.Errors, 1).empty();
        with_audio += !dv_test::Error_Column(frame.Errors, 2).empty();
    }
    if (dv_damage::Find_System(GetParam())) {
        EXPECT_GT(with_video, intact.Frames / 2);
        EXPECT_GT(with_audio, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DvDifTruthOfIntact,
                         ::testing::Values("pal", "ntsc", "dvcpro25", "dv50-pal", "dv50-ntsc", "hd-1080i50",
                                           "hd-1080i60", "hd-720p60", "ffmpeg-pal-3.dv", "ffmpeg-ntsc-3.dv",
                                           "ffmpeg-dv50-3.dv", "dv50-ntsc-4.dv", "pal-damaged-25.dv"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace

} // namespace dvdif_analysis_truth_test
