// The DV error analysis on streams whose blocks repeat from frame to frame as real DV's do (a still picture; colour
// bars and a steady tone: header, VAUX, AAUX and video blocks byte-identical at their places in frame after frame),
// damaged as captures damage them: a frame that keeps its first blocks and resyncs at a later frame's start, losses
// close together around a frame start, nearly a frame lost across one, long runs delivered twice (across a frame start
// too), a byte slip with a packet repeated after it. The lines are the truth of dv/DvDif_Damage_Oracle.h, and the
// summary's counts those of the lines, on every road: the analysis fed in three buffer sizes, the library reading the
// file by name and reading it as a stream without a size.
#include "dv/DvDif_Damage_Oracle.h"
#include "dv/DvDif_Roads.h"

#include "Scratch_Folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace dvdif_analysis_real_content_test {

using dv_damage::Bytes;
using dv_damage::Content;
using dv_damage::Damage;
using dv_damage::Edit;
using dv_damage::Intact;
using dv_damage::Op;

namespace {

constexpr std::size_t Frames = 12;

const Intact& Intact_Of(const std::string& system, Content content) {
    static std::map<std::string, Intact> streams;
    const std::string key = system + "/" + dv_damage::Content_Name(content);
    auto found = streams.find(key);
    if (found != streams.end()) return found->second;
    const dv_damage::System_Spec* spec = dv_damage::Find_System(system);
    EXPECT_NE(spec, nullptr) << system;
    return streams.emplace(key, dv_damage::Describe(dv_damage::Make_System_Stream(*spec, Frames, 1, content)))
        .first->second;
}

// The system's stream of fourteen frames of a content, for the cases that reach past the table's frames.
Intact Fourteen_Frames(const std::string& system, Content content) {
    const dv_damage::System_Spec* spec = dv_damage::Find_System(system);
    EXPECT_NE(spec, nullptr) << system;
    return dv_damage::Describe(dv_damage::Make_System_Stream(*spec, 14, 1, content));
}

std::string Failures(const dv_damage::Verdict& verdict) {
    std::string text;
    for (const std::string& failure : verdict.Failures)
        text += "\n  " + failure;
    return text;
}

// The lines of the judged run (64 KiB buffers) are the truth's, its summary counts its lines, and every other road
// gives the same lines and summary.
void Expect_Truth_On_Every_Road(const Intact& intact, const Damage& damage) {
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
    ASSERT_FALSE(truth.Undecidable) << truth.Why;
    const Bytes damaged = damage.Apply(intact.Data);
    const dv_test::Analysed judged = dv_test::Analyse_Frames(damaged, 65536);
    dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, judged);
    dv_damage::Judge_Summary(judged, verdict);
    EXPECT_TRUE(verdict.Exact()) << damage.Text << Failures(verdict);
    for (const std::size_t chunk : {std::size_t(997), std::size_t(1) << 20 | 13})
        EXPECT_EQ(dv_test::First_Difference(judged, dv_test::Analyse_Frames(damaged, chunk)), "")
            << damage.Text << ": " << chunk << "-byte buffers";
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    EXPECT_EQ(dv_test::First_Difference(judged, dv_test::Library_By_Name(folder.Write("case.dv", damaged))), "")
        << damage.Text << ": by name";
    EXPECT_EQ(dv_test::First_Difference(judged, dv_test::Library_As_Stream(damaged, 65536)), "")
        << damage.Text << ": as a stream";
}

std::string Name_Of(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

} // namespace

// The oracle reads every content as the analysis does, and every road agrees on the intact streams.
class DvDifRealContentIntact : public ::testing::TestWithParam<std::pair<std::string, Content>> {};

TEST_P(DvDifRealContentIntact, IsTheAnalysisLinesOnEveryRoad) {
    const Intact& intact = Intact_Of(GetParam().first, GetParam().second);
    ASSERT_EQ(intact.Run.Frames.size(), Frames);
    Damage none;
    none.Pieces.push_back(dv_damage::Kept(0, intact.Data.size()));
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, none);
    dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, intact.Run, true);
    dv_damage::Judge_Summary(intact.Run, verdict);
    EXPECT_TRUE(verdict.Exact()) << Failures(verdict);
    Expect_Truth_On_Every_Road(intact, none);
}

std::vector<std::pair<std::string, Content>> Every_System_And_Content() {
    std::vector<std::pair<std::string, Content>> list;
    for (const dv_damage::System_Spec& system : dv_damage::Systems())
        for (const Content content : dv_damage::All_Contents)
            if (!system.Pairs_Only) list.push_back({system.Name, content});
    return list;
}

INSTANTIATE_TEST_SUITE_P(Streams, DvDifRealContentIntact, ::testing::ValuesIn(Every_System_And_Content()),
                         [](const auto& info) {
                             return Name_Of(info.param.first + "_" + dv_damage::Content_Name(info.param.second));
                         });

// The blocks repeat as real DV's do: the header in every frame, the video of a still picture and of bars, the
// audio of a 1 kHz tone at 48 kHz in PAL (1,920 samples a frame, 40 periods).
TEST(DvDifRealContent, BlocksRepeatAcrossFramesAsRealDvs) {
    const Intact& bars = Intact_Of("pal", Content::Bars_Tone);
    const Intact& moving = Intact_Of("pal", Content::Moving);
    const std::size_t fs = bars.Frame_Size;
    auto same_at = [fs](const Intact& intact, std::size_t frame, std::size_t block) {
        return std::memcmp(intact.Data.data() + frame * fs + block * 80,
                           intact.Data.data() + (frame + 1) * fs + block * 80, 80) == 0;
    };
    std::size_t video_same = 0, audio_same = 0, moving_same = 0;
    for (std::size_t place = 0; place < fs / 80; ++place) {
        const std::uint8_t section = bars.Data[4 * fs + place * 80] >> 5;
        if (section == 4) video_same += same_at(bars, 4, place);
        if (section == 3) audio_same += same_at(bars, 4, place);
        if (section >= 3) moving_same += same_at(moving, 4, place);
    }
    EXPECT_TRUE(same_at(bars, 4, 0));
    EXPECT_TRUE(same_at(moving, 4, 0));
    EXPECT_GT(video_same, 1500u);
    EXPECT_GT(audio_same, 90u);
    EXPECT_EQ(moving_same, 0u);
}

// 720p of the real contents counts its time code in pairs of frames.
TEST(DvDifRealContent, TimecodeOf720pCountsPairs) {
    const Intact& still = Intact_Of("hd-720p60", Content::Still);
    EXPECT_TRUE(still.Timecode_Pairs);
    EXPECT_FALSE(Intact_Of("hd-720p60", Content::Moving).Timecode_Pairs);
    ASSERT_EQ(still.Run.Frames.size(), Frames);
    for (std::size_t k = 0; k + 1 < Frames; k += 2)
        EXPECT_EQ(still.Run.Frames[k].Timecode_Word & dv_damage::Timecode_Value,
                  still.Run.Frames[k + 1].Timecode_Word & dv_damage::Timecode_Value)
            << k;
}

namespace {

// Damage by edits at offsets from frame Frame's start (negative: into the frames before).
struct Row {
    std::string Name;
    std::string System;
    Content What = Content::Still;
    std::vector<std::pair<long long, Edit>> Edits; // offset from frame 5's start, edit (its At unused)
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.System << " " << dv_damage::Content_Name(row.What) << ": " << row.Name;
}

Damage Make(const Row& row, const Intact& intact) {
    std::vector<Edit> edits;
    for (const auto& [offset, edit] : row.Edits) {
        Edit placed = edit;
        placed.At = static_cast<std::size_t>(static_cast<long long>(5 * intact.Frame_Size) + offset);
        edits.push_back(placed);
    }
    Damage damage = dv_damage::Combine(intact, std::move(edits));
    damage.Text = row.Name + " (" + damage.Text + ")";
    return damage;
}

Edit Loss(std::size_t size) {
    return {Op::Loss, 0, size, 0, {}};
}
Edit Repeat(std::size_t size) {
    return {Op::Repeat, 0, size, 0, {}};
}
Edit Stray(std::size_t size, std::uint8_t value = 0x5A) {
    return {Op::Bytes_After, 0, 0, 0, Bytes(size, value)};
}
Edit Zeros(std::size_t size) {
    return {Op::Bytes_After, 0, 0, 0, Bytes(size, 0)};
}
Edit Flip(std::uint8_t mask) {
    return {Op::Flip, 0, 0, mask, {}};
}

// The shapes real captures make, per system: fs the frame size.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const char* system : {"pal", "dv50-pal", "hd-1080i60"}) {
        const trelvox_test::Dv_Writer writer(dv_damage::Find_System(system)->Options);
        const long long fs = static_cast<long long>(writer.Frame_Size());
        // Frame 0's block of DBN 21 in the middle DIF sequence of its first channel, concealed (STA 7).
        const long long concealed = -5 * fs + (writer.Sequences_Per_Channel() / 2 * 150 + 29) * 80;
        for (const Content content : {Content::Still, Content::Bars_Tone}) {
            auto add = [&](std::string name, std::vector<std::pair<long long, Edit>> edits) {
                rows.push_back({std::move(name), system, content, std::move(edits)});
            };
            // A frame keeps its first r blocks, the loss runs to the start of the frame after the next. (Its header
            // alone is a copy of that frame's: the bytes are those of a header delivered twice.)
            for (const long long r : {2, 3, 24, 149, 150, 250, 300, 900})
                add("frame 5 keeps its first " + std::to_string(r) + " blocks, frame 6 lost",
                    {{r * 80, Loss(static_cast<std::size_t>(2 * fs - r * 80))}});
            add("frame 5 keeps its first 300 blocks, the rest lost",
                {{300 * 80, Loss(static_cast<std::size_t>(fs - 24000))}});
            // Two losses close together around a frame start.
            add("frame 4 lost from its block 1698, frame 5's first 18 packets and one more",
                {{-(fs - 1698 * 80), Loss(static_cast<std::size_t>(fs - 1698 * 80 + 108 * 80))},
                 {168 * 80, Loss(480)}});
            add("frame 4 lost from its block 1698, frame 5's first 18 packets and one 300 blocks on",
                {{-(fs - 1698 * 80), Loss(static_cast<std::size_t>(fs - 1698 * 80 + 108 * 80))},
                 {408 * 80, Loss(480)}});
            // A loss across a frame start, then fewer than a DIF sequence of the next frame's blocks (the first
            // copies of the frame before's) up to bytes lost or added: the run goes on in order after them, where
            // the bytes at the run's next block hold three zero bytes (video of a still picture or bars, zeros put
            // in), and is the next frame.
            add("frame 4 lost from its last 48 blocks to frame 5's block 62, 184 zero bytes inside block 161",
                {{-48 * 80, Loss(110 * 80)}, {161 * 80 + 65, Zeros(184)}});
            add("frame 4 lost from its last 6 blocks to frame 5's block 288, 23 bytes lost at block 427",
                {{-6 * 80, Loss(294 * 80)}, {427 * 80, Loss(23)}});
            add("frame 4 lost from its last 173 blocks to frame 5's block 75, 194 bytes lost at block 194 + 12",
                {{-173 * 80, Loss(248 * 80)}, {194 * 80 + 12, Loss(194)}});
            add("frame 4 lost from its last 9 blocks to frame 5's block 10, 147 bytes lost at block 86 + 64",
                {{-9 * 80, Loss(19 * 80)}, {86 * 80 + 64, Loss(147)}});
            // The next frame loses its blocks again up to the first place the frame before lost: the blocks after
            // that loss fit the frame before's empty places, and what the next frame kept before it tells.
            add("frame 4 lost from its 84th last block to frame 5's block 36, frame 5 again up to that place",
                {{-84 * 80, Loss(120 * 80)}, {fs - 162 * 80, Loss(78 * 80)}});
            // A packet of the next frame's first blocks delivered twice, right before a loss of that frame.
            add("frame 4 lost from its 42nd last block to frame 5's block 66, a packet of frame 5 twice, a loss",
                {{-42 * 80, Loss(108 * 80)}, {84 * 80, Repeat(480)}, {84 * 80, Loss(144 * 80)}});
            // The next frame keeps a few blocks after a loss across its start, then frames are lost in a burst.
            add("frame 4 lost from its 36th last block to frame 5's block 100, frame 5 lost from its block 160 on",
                {{-36 * 80, Loss(136 * 80)}, {160 * 80, Loss(static_cast<std::size_t>(2 * fs - 160 * 80))}});
            // The same after a complete frame: frame 5 loses its first 100 blocks and blocks 160-199, then frames are
            // lost in a burst (the frame start after them is not the one after frame 4's time code).
            add("frame 5 lost up to its block 100, from 160 to 200 and from its block 230 on",
                {{0, Loss(100 * 80)},
                 {160 * 80, Loss(40 * 80)},
                 {230 * 80, Loss(static_cast<std::size_t>(2 * fs - 230 * 80))}});
            // Whole blocks between two losses, too few to be placed by themselves.
            add("one block between two losses", {{115 * 80, Loss(142 * 80)}, {258 * 80, Loss(21 * 80)}});
            add("two blocks between two losses", {{300 * 80, Loss(38 * 80)}, {340 * 80, Loss(16 * 80)}});
            if (fs > static_cast<long long>(writer.Sequences_Per_Channel()) * 150 * 80) {
                // A loss from right after a later channel's DIF sequence header to the next frame's block after the
                // same sequence's header in its first channel: the header goes on in order from the block before it,
                // so it is the frame's own, not the next frame's header with its channel bits damaged.
                const long long header = static_cast<long long>(writer.Sequences_Per_Channel()) * 150 + 300;
                add("frame 4 lost from right after its second channel's third header to frame 5's block 301",
                    {{-(fs - (header + 1) * 80), Loss(static_cast<std::size_t>(fs - (header + 1) * 80 + 301 * 80))}});
            }
            // The same right after a loss across a frame start: the next frame's first blocks kept are its own.
            add("frame 4 lost from its last 17 blocks to frame 5's block 75, then frame 5's blocks 76-92",
                {{-17 * 80, Loss(92 * 80)}, {76 * 80, Loss(17 * 80)}});
            add("frame 4 lost from its last 56 blocks to frame 5's block 68, then frame 5's blocks 70-71",
                {{-56 * 80, Loss(124 * 80)}, {70 * 80, Loss(2 * 80)}});
            // Out of step with the blocks after them: a loss that took part of a block, two whole blocks, stray
            // bytes.
            add("127 bytes lost at block 1678, 121 stray bytes at block 1682",
                {{1678 * 80, Loss(127)}, {1682 * 80, Stray(121)}});
            // Zero bytes put inside a block, longer than the null blocks kept at the end of a small buffer.
            add("19881 zero bytes inside frame 11's block 1047", {{6 * fs + 1047 * 80 + 31, Zeros(19881)}});
            // Nearly a frame lost across a frame start.
            add("frame 4 lost from its block 1140 to frame 5's block 1020",
                {{-(fs - 1140 * 80), Loss(static_cast<std::size_t>(fs - 1140 * 80 + 1020 * 80))}});
            // Copies of 200 blocks to half a frame.
            for (const long long k : {200, 205, 900})
                add(std::to_string(k) + " blocks of frame 5 delivered twice", {{(k + 40) * 80, Repeat(k * 80)}});
            // A byte slip, a packet repeated 70,000 bytes later and as many stray bytes after it.
            add("149 bytes lost, a packet repeated 70,000 bytes later, 149 stray bytes",
                {{4000, Loss(149)}, {74000, Repeat(480)}, {74000, Stray(149)}});
            // The rest of a lost header marks its own frame.
            add("66 bytes lost at frame 5's start", {{0, Loss(66)}});
            // A byte slip at the start of the block after a concealed one: the concealed block is whole.
            for (const std::size_t lost : {14, 151})
                add(std::to_string(lost) + " bytes lost after a concealed block", {{concealed + 80, Loss(lost)}});
            // A loss from right after a block's ID into the next block: what is left of the block holds the next
            // one's block number where its STA was, and counts nothing.
            add("79 bytes lost after a block's ID", {{500 * 80 + 3, Loss(79)}});
            // Stray bytes right after a video block's ID: its STA there is theirs, as if the whole block came before
            // them.
            add("283 stray bytes after a block's ID", {{500 * 80 + 3, Stray(283)}});
            // Stray bytes inside the frame's first subcode block, after its first time code pack's first two bytes
            // (BCD digits, as a time code's): that pack, read from them, is no value of the frame's, which its other
            // subcode blocks give.
            add("5 stray bytes inside the first subcode block", {{80 + 8, Stray(5, 0x21)}});
            // The same inside the frame's last VAUX source pack, after its type (their signal type names four
            // channels): the frame's channels are those of its other VAUX source packs.
            add("5 stray bytes inside the last VAUX source pack", {{fs - 147 * 80 + 4, Stray(5, 0x14)}});
            // Stray bytes, then a loss from the end of the block after them into the next one: the zeros of that
            // block's payload where an ID would be, before what is left of the next block, are no null block.
            add("73 stray bytes, then 28 bytes lost", {{460 * 80, Stray(73)}, {460 * 80 + 68, Loss(28)}});
            // A run across a frame start delivered twice: after frame 5's first blocks, frame 4's last blocks (taken
            // as later ones of frame 5's) and frame 5's first blocks again, which are copies; frame 5 goes on.
            for (const long long m : {1, 2, 9, 49})
                add("frame 4's last 97 blocks and frame 5's first " + std::to_string(m) + " delivered twice",
                    {{m * 80, Repeat(static_cast<std::size_t>((97 + m) * 80))}});
            // The same with a DIF sequence's worth of frame 4's blocks or more in the run (their subcode carries
            // frame 4's time code): however many, they were frame 4's, given back once frame 5's header and first
            // blocks come again and frame 5 goes on in order after them.
            for (const long long before : {150, 300, 900})
                for (const long long m : {1, 10, 49})
                    add("frame 4's last " + std::to_string(before) + " blocks and frame 5's first " +
                            std::to_string(m) + " delivered twice",
                        {{m * 80, Repeat(static_cast<std::size_t>((before + m) * 80))}});
            add("frame 4's last 4 blocks and frame 5's first 2 delivered twice, 76 stray bytes",
                {{2 * 80, Repeat(480)}, {2 * 80, Stray(76)}});
            add("frame 4 loses 89 blocks, frame 5's header bit flipped, a run across its start delivered twice",
                {{-(fs - 1645 * 80), Loss(89 * 80)}, {3, Flip(0x80)}, {49 * 80, Repeat(103 * 80)}});
            // Frame 5's first whole blocks are like frame 4's at their places, and its blocks after the next loss go
            // on at places frame 4 passed, with no time code to tell: the next frame, as without those places.
            add("frame 4 loses blocks 100-1699, frame 5 keeps blocks 30-35, 168-191 and from 324",
                {{-(fs - 100 * 80), Loss(1600 * 80)},
                 {0, Loss(30 * 80)},
                 {36 * 80, Loss(132 * 80)},
                 {192 * 80, Loss(132 * 80)}});
            // A bit error is read before the capture delivers the bytes twice: the copy repeats it.
            add("frame 5's header bit flipped, its first 117 blocks delivered twice",
                {{3, Flip(0x80)}, {117 * 80, Repeat(117 * 80)}});
            // The same with a run across the frame start: the damaged header again, after the frame before's last
            // blocks, is the frame's own, whether its bits say another channel (followed by one block of the frame
            // or none) or another DIF sequence (the frame opens at its next block).
            add("frame 5's header FSC bit flipped, frame 4's last 90 blocks and frame 5's first 2 delivered twice",
                {{1, Flip(0x08)}, {2 * 80, Repeat(92 * 80)}});
            add("frame 5's header FSP bit flipped, frame 4's last 90 blocks and frame 5's header delivered twice",
                {{1, Flip(0x04)}, {80, Repeat(91 * 80)}});
            add("frame 5's header FSP bit flipped, frame 4's last 300 blocks and frame 5's first 2 delivered twice",
                {{1, Flip(0x04)}, {2 * 80, Repeat(302 * 80)}});
            add("frame 5's header Dseq bit flipped, frame 4's last 300 blocks and frame 5's first 9 delivered twice",
                {{1, Flip(0x80)}, {9 * 80, Repeat(309 * 80)}});
        }
    }
    return rows;
}

} // namespace

class DvDifRealContentDamage : public ::testing::TestWithParam<Row> {};

TEST_P(DvDifRealContentDamage, GivesTheTruthOnEveryRoad) {
    const Row& row = GetParam();
    const Intact& intact = Intact_Of(row.System, row.What);
    Expect_Truth_On_Every_Road(intact, Make(row, intact));
}

const auto Row_Name = [](const ::testing::TestParamInfo<Row>& info) {
    return Name_Of(info.param.System + "_" + dv_damage::Content_Name(info.param.What) + "_" + info.param.Name);
};

INSTANTIATE_TEST_SUITE_P(Captures, DvDifRealContentDamage, ::testing::ValuesIn(Rows()), Row_Name);

// Another frame's blocks put in at later places of the open frame, judged once the frame's own next block follows
// them: what they counted is taken back whether the scan waited for that block over many small buffers (its bytes
// then lie far before the bytes it holds) or read it in one buffer.
TEST(DvDifRealContent, ForeignBlocksAreTakenBackAfterAWait) {
    const Intact intact = Fourteen_Frames("dvcpro25", Content::Bars_Tone);
    const std::size_t fs = intact.Frame_Size;
    const std::size_t from = 12 * fs + 987 * 80;
    Bytes blocks(intact.Data.begin() + static_cast<std::ptrdiff_t>(from),
                 intact.Data.begin() + static_cast<std::ptrdiff_t>(from + 111 * 80));
    Damage damage =
        dv_damage::Insert(intact, 8 * fs + 309 * 80, dv_damage::Added::Foreign, std::move(blocks), "frame 12's blocks");
    damage.Contrived = true;
    Expect_Truth_On_Every_Road(intact, damage);
}

// A capture buffer written twice across a frame start, with hundreds of the frame before's blocks among the open
// frame's first ones: those blocks, given back once the open frame's first blocks come again, take back their STA
// codes and audio errors on every road, also where their bytes left the reader's buffers long before (small
// buffers, or a buffer end inside the run).
TEST(DvDifRealContent, BlocksGivenBackTakeBackWhatTheyCountedOnEveryRoad) {
    struct Copy {
        const char* System;
        Content What;
        std::size_t From, Size;
    };
    for (const Copy& copy : {Copy{"pal", Content::Still, 1565760, 21680},
                             Copy{"ntsc", Content::Bars_Tone, 1045440, 37920},
                             Copy{"dv50-pal", Content::Bars_Tone, 1602240, 129600},
                             Copy{"hd-1080i50", Content::Bars_Tone, 4984800, 201120}}) {
        SCOPED_TRACE(std::string(copy.System) + " " + dv_damage::Content_Name(copy.What));
        const Intact intact = Fourteen_Frames(copy.System, copy.What);
        Expect_Truth_On_Every_Road(intact, dv_damage::Repeat(intact, copy.From + copy.Size, copy.Size));
    }
}

// At 720p a capture buffer written twice across a frame start is told by its bytes: the frame before's blocks again
// among the open frame's first ones, given back once those come again, whether the two frames are a pair (one time
// code) or not. A frame of a still picture that loses its middle, before the second frame of its pair, which begins
// as it did, time code and all, keeps its own last blocks: they are not the frame before's.
TEST(DvDifRealContent, At720pACopyAcrossAFrameStartIsToldByItsBytes) {
    struct Copy {
        Content What;
        std::size_t From, Size;
    };
    for (const Copy& copy : {Copy{Content::Bars_Tone, 910080, 51520}, Copy{Content::Bars_Tone, 1592560, 88080},
                             Copy{Content::Still, 2377920, 24000}, Copy{Content::Moving, 2331680, 70880}}) {
        SCOPED_TRACE(std::string(dv_damage::Content_Name(copy.What)) + " " + std::to_string(copy.From));
        const Intact intact = Fourteen_Frames("hd-720p60", copy.What);
        Expect_Truth_On_Every_Road(intact, dv_damage::Repeat(intact, copy.From + copy.Size, copy.Size));
    }
    // A bit of the later frame's header flipped before the copy: its channel bits, or its DIF sequence number.
    for (const auto& [what, mask, before, m] : {std::tuple{Content::Still, 0x04, 300, 1},
                                                std::tuple{Content::Moving, 0x80, 10, 9}}) {
        SCOPED_TRACE(std::string(dv_damage::Content_Name(what)) + " " + std::to_string(mask));
        const Intact intact = Fourteen_Frames("hd-720p60", what);
        const std::size_t f5 = 5 * intact.Frame_Size;
        Expect_Truth_On_Every_Road(
            intact, dv_damage::Combine(intact, {{Op::Flip, f5 + 1, 0, static_cast<std::uint8_t>(mask), {}},
                                                {Op::Repeat, f5 + m * 80, std::size_t(before + m) * 80, 0, {}}}));
    }
    for (const Content content : {Content::Still, Content::Bars_Tone})
        for (const std::size_t kept : {1, 2, 6, 20}) {
            SCOPED_TRACE(std::string(dv_damage::Content_Name(content)) + " " + std::to_string(kept));
            const Intact intact = Fourteen_Frames("hd-720p60", content);
            Expect_Truth_On_Every_Road(intact,
                                       dv_damage::Lose(intact, 4 * intact.Frame_Size + kept * 80, (2376 - kept) * 80));
        }
}

// 720p counts its time code in frame pairs: a frame that keeps its first blocks, with the loss running on into the
// second frame of its pair, is followed by that frame's blocks with the same time code, which are the next frame's.
TEST(DvDifRealContent, TheSecondFrameOfAPairIsTheNextFrame) {
    const Intact& intact = Intact_Of("hd-720p60", Content::Still);
    Expect_Truth_On_Every_Road(intact, dv_damage::Lose(intact, 2 * intact.Frame_Size + 1776 * 80, 229440));
}

// Blocks overwritten with zeros across a channel start (its header a null block too): the search for the next
// placed block passes the null blocks after the header, which fill the places before it as far on every road.
TEST(DvDifRealContent, NullBlocksBeforeThePlacedBlockOnEveryRoad) {
    const Intact intact = Fourteen_Frames("hd-1080i60", Content::Bars_Tone);
    Damage damage = dv_damage::Overwrite(intact, 6 * intact.Frame_Size + 2965 * 80, dv_damage::Added::Zeros,
                                         Bytes(7040, 0), "zeros");
    damage.Contrived = true;
    Expect_Truth_On_Every_Road(intact, damage);
}

// A frame's first blocks overwritten with zeros, the last of them only in its first ID bytes: the null blocks right
// before that block are no run of their own, and the frame starts at its first block placed by its ID on every road
// (not at the null blocks, where the search would find them again and again past the damaged block).
TEST(DvDifRealContent, NullBlocksBeforeADamagedIdStartNoFrame) {
    for (const char* system : {"pal", "dv50-pal"})
        for (const Content content : {Content::Still, Content::Moving})
            for (const std::size_t size :
                 {std::size_t(140 * 80 + 1), std::size_t(240 * 80 + 1), std::size_t(240 * 80 + 2)}) {
                SCOPED_TRACE(std::string(system) + " " + dv_damage::Content_Name(content) + " " + std::to_string(size));
                const Intact& intact = Intact_Of(system, content);
                Damage damage = dv_damage::Overwrite(intact, 6 * intact.Frame_Size, dv_damage::Added::Zeros,
                                                     Bytes(size, 0), "zeros");
                damage.Contrived = true;
                Expect_Truth_On_Every_Road(intact, damage);
            }
}

// A loss from inside the audio block of the frame's last AAUX source control pack far on: what is left of the block
// holds another block's bytes where its REC ST and REC END bits were, which mark no recording start or end.
TEST(DvDifRealContent, ACutAudioBlockMarksNoRecordingStartOrEnd) {
    const Intact intact = Fourteen_Frames("dv50-ntsc", Content::Still);
    Expect_Truth_On_Every_Road(intact, dv_damage::Lose(intact, 8 * intact.Frame_Size + 1270 * 80 + 4, 26454));
}

// Bytes lost out of step inside the first frames, which the element loop also reads (to describe the stream) after
// the scan: what it takes from the blocks it reads out of step (a DSF bit of a block it takes for a header) does not
// change the system the scan reads the next frames in, whichever the buffers the file is read in.
TEST(DvDifRealContent, BytesLostInTheFirstFramesOnEveryRoad) {
    const Intact intact = Fourteen_Frames("ntsc", Content::Bars_Tone);
    Expect_Truth_On_Every_Road(intact, dv_damage::Lose(intact, intact.Frame_Size + 34 * 80 + 18, 67));
}

// Null blocks at their places, ended by a block whose first ID bytes are zero too, with the frame's blocks going on
// at their places after it: the null blocks are the frame's, that one block is missing, on every road (the search
// after that block would otherwise walk back over the null blocks to it again, once for each block found after it
// in the bytes at hand).
struct Zeroed_Run {
    const char* System;
    Content What;
    std::size_t Frame, Block, Inside, Size;
    const char* Line; // the frame's DIF column
};

void PrintTo(const Zeroed_Run& run, std::ostream* out) {
    *out << run.System << " " << dv_damage::Content_Name(run.What) << ": " << run.Size << " zero bytes at frame "
         << run.Frame << ", block " << run.Block << " + " << run.Inside;
}

class DvDifNullBlocksBeforeAZeroedId : public ::testing::TestWithParam<Zeroed_Run> {};

TEST_P(DvDifNullBlocksBeforeAZeroedId, AreTheFramesOnEveryRoad) {
    const Zeroed_Run& run = GetParam();
    const Intact intact = Fourteen_Frames(run.System, run.What);
    Damage damage = dv_damage::Overwrite(intact, run.Frame * intact.Frame_Size + run.Block * 80 + run.Inside,
                                         dv_damage::Added::Zeros, Bytes(run.Size, 0), "zeros");
    damage.Contrived = true;
    Expect_Truth_On_Every_Road(intact, damage);
    for (const std::size_t chunk : {std::size_t(997), std::size_t(65536)}) {
        const dv_test::Analysed got = dv_test::Analyse_Frames(damage.Apply(intact.Data), chunk);
        ASSERT_GT(got.Frames.size(), run.Frame);
        EXPECT_NE(got.Frames[run.Frame].Errors.find(run.Line), std::string::npos)
            << chunk << ": " << got.Frames[run.Frame].Errors;
    }
}

// The last rows: zero runs from ID byte 1, 2 or 3 of a block across the end of a 64 KiB buffer, further than the bytes
// the carry is first joined with: the search waits with the zero bytes before the buffer kept, and the walk back from
// the block found in the buffer reaches them as in smaller buffers (from byte 3 the block keeps its ID and fits, and
// the null blocks are pending). The last six after them: zeros alone across a later channel's header place (to the end
// of that channel's first DIF sequence too; channel 2 of 1080i, whose header has all its channel bits zero, last), null
// blocks the deck wrote at their places, as at any DIF sequence's header place: no place is missing.
INSTANTIATE_TEST_SUITE_P(
    Runs, DvDifNullBlocksBeforeAZeroedId,
    ::testing::Values(Zeroed_Run{"dv50-pal", Content::Still, 9, 129, 66, 4255, "\t53 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"dv50-pal", Content::Moving, 2, 124, 4, 478, "\t5 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"hd-1080i60", Content::Moving, 8, 5017, 29, 2692, "\t33 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"hd-1080i60", Content::Still, 8, 3538, 2, 14477, "\t180 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"ntsc", Content::Still, 2, 1058, 1, 9000, "\t112 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"pal", Content::Still, 2, 458, 2, 9000, "\t112 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"dv50-pal", Content::Moving, 2, 954, 2, 9000, "\t112 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"dv50-ntsc", Content::Still, 2, 1335, 3, 9000, "\t112 NULL DIFs\t"},
                      Zeroed_Run{"hd-1080i50", Content::Still, 2, 1127, 1, 9000, "\t112 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"hd-720p60", Content::Moving, 2, 516, 2, 9000, "\t112 NULL DIFs, 1 missing DIFs"},
                      Zeroed_Run{"dv50-pal", Content::Still, 9, 1797, 0, 9 * 80, "\t9 NULL DIFs\t"},
                      Zeroed_Run{"dv50-pal", Content::Still, 9, 1795, 0, 155 * 80, "\t155 NULL DIFs\t"},
                      Zeroed_Run{"hd-1080i60", Content::Still, 9, 1497, 0, 9 * 80, "\t9 NULL DIFs\t"},
                      Zeroed_Run{"hd-1080i60", Content::Still, 9, 1495, 0, 155 * 80, "\t155 NULL DIFs\t"},
                      Zeroed_Run{"hd-1080i60", Content::Moving, 9, 4490, 0, 30 * 80, "\t30 NULL DIFs\t"},
                      Zeroed_Run{"hd-1080i60", Content::Still, 9, 2997, 0, 8 * 80, "\t8 NULL DIFs\t"}),
    [](const auto& info) {
        return Name_Of(std::string(info.param.System) + "_" + dv_damage::Content_Name(info.param.What) + "_" +
                       std::to_string(info.param.Size));
    });

// Null blocks at their places with one block among them whose ID is zeroed too (its payload intact), the frame's
// blocks going on at their places after them: the null blocks are the frame's and that one block is missing, on every
// road. The search that finds the blocks after them walks back over the null blocks after that block to it, and not
// past it onto the null blocks the scan read before it (the scan stopped at it: it would stop there again, and each
// search after it moves on one block, as far as the bytes at hand reach). Contrived: the frames the bytes do not touch
// keep their lines.
struct Zeroed_Among_Nulls {
    const char* System;
    std::size_t Block;         // the block whose first ID byte is zeroed
    std::size_t Before, After; // null blocks right before it and right after it
    const char* Line;          // frame 9's DIF column
};

void PrintTo(const Zeroed_Among_Nulls& run, std::ostream* out) {
    *out << run.System << ": block " << run.Block << " zeroed, " << run.Before << " null blocks before, " << run.After
         << " after";
}

Damage Zeroed_Among_Nulls_Damage(const Intact& intact, const Zeroed_Among_Nulls& run) {
    const std::size_t at = 9 * intact.Frame_Size + (run.Block - run.Before) * 80;
    Bytes bytes(run.Before * 80, 0);
    bytes.insert(bytes.end(), intact.Data.begin() + static_cast<std::ptrdiff_t>(at + run.Before * 80),
                 intact.Data.begin() + static_cast<std::ptrdiff_t>(at + (run.Before + 1) * 80));
    bytes[run.Before * 80] = 0; // the ID's first byte
    bytes.resize((run.Before + 1 + run.After) * 80, 0);
    Damage damage = dv_damage::Overwrite(intact, at, dv_damage::Added::Zeros, std::move(bytes), "zeros");
    damage.Contrived = true;
    return damage;
}

// Frame 9's line is the one given, on every road and in buffers of many sizes.
void Expect_Line_Of_Frame_9(const Intact& intact, const Damage& damage, const char* line) {
    Expect_Truth_On_Every_Road(intact, damage);
    const Bytes damaged = damage.Apply(intact.Data);
    const dv_test::Analysed judged = dv_test::Analyse_Frames(damaged, 65536);
    ASSERT_GT(judged.Frames.size(), 9u);
    EXPECT_NE(judged.Frames[9].Errors.find(line), std::string::npos) << judged.Frames[9].Errors;
    for (const std::size_t chunk : {std::size_t(80), std::size_t(997), std::size_t(4096), std::size_t(12345),
                                    std::size_t(40000), std::size_t(1) << 17})
        EXPECT_EQ(dv_test::First_Difference(judged, dv_test::Analyse_Frames(damaged, chunk)), "")
            << chunk << "-byte buffers";
}

TEST(DvDifRealContent, NullBlocksAroundAZeroedIdEndTheSearch) {
    const Intact intact = Fourteen_Frames("ntsc", Content::Still);
    const Zeroed_Among_Nulls run{"ntsc", 170, 10, 10, "\t20 NULL DIFs, 1 missing DIFs\t"};
    const Damage damage = Zeroed_Among_Nulls_Damage(intact, run);
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
    for (const std::size_t chunk : {std::size_t(997), std::size_t(65536)}) {
        const dv_damage::Verdict verdict =
            dv_damage::Judge(intact, truth, dv_test::Analyse_Frames(damage.Apply(intact.Data), chunk));
        EXPECT_TRUE(verdict.Exact()) << chunk << Failures(verdict);
    }
    Expect_Line_Of_Frame_9(intact, damage, run.Line);
}

class DvDifNullBlocksAroundAZeroedId : public ::testing::TestWithParam<Zeroed_Among_Nulls> {};

TEST_P(DvDifNullBlocksAroundAZeroedId, AreTheFramesOnEveryRoad) {
    const Zeroed_Among_Nulls& run = GetParam();
    const Intact& intact = Intact_Of(run.System, Content::Still);
    Expect_Line_Of_Frame_9(intact, Zeroed_Among_Nulls_Damage(intact, run), run.Line);
}

// One and three null blocks on either side; across a DIF sequence's header place (block 300 a null block, block
// 301's zeroed ID reading as that header's); a zeroed ID at a DIF sequence's and a channel's header, which still
// place it; across a later channel's header place, a null block there counted as at a DIF sequence's (the zeroed ID
// right after it reading as that channel's header).
INSTANTIATE_TEST_SUITE_P(
    Runs, DvDifNullBlocksAroundAZeroedId,
    ::testing::Values(Zeroed_Among_Nulls{"ntsc", 170, 1, 1, "\t2 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"ntsc", 170, 3, 1, "\t4 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"ntsc", 301, 1, 3, "\t4 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"ntsc", 301, 10, 10, "\t20 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"dv50-pal", 170, 1, 3, "\t4 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"dv50-pal", 301, 3, 3, "\t6 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"dv50-pal", 1800, 3, 10, "\t13 NULL DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 170, 3, 3, "\t6 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 301, 10, 1, "\t11 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 300, 3, 3, "\t6 NULL DIFs\t"},
                      Zeroed_Among_Nulls{"dv50-pal", 1802, 5, 3, "\t8 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"dv50-pal", 1801, 3, 3, "\t6 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 1502, 5, 3, "\t8 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 1510, 20, 10, "\t30 NULL DIFs, 1 missing DIFs\t"},
                      Zeroed_Among_Nulls{"hd-1080i60", 3002, 5, 3, "\t8 NULL DIFs, 1 missing DIFs\t"}),
    [](const auto& info) {
        return Name_Of(std::string(info.param.System) + "_" + std::to_string(info.param.Block) + "_" +
                       std::to_string(info.param.Before) + "_" + std::to_string(info.param.After));
    });

// Zero bytes put in (the blocks after them keep their IDs) from before a later channel's header place to past it: the
// null blocks at that place go on with the frame until the frame's own blocks come again, placed by their IDs at the
// places the null blocks took. The frame is one frame, on every road (channel 2 of 1080i, whose header has all its
// channel bits zero, too).
TEST(DvDifRealContent, ZerosPutInAcrossALaterChannelsHeaderOnEveryRoad) {
    struct Put_In {
        const char* System;
        std::size_t Block, Blocks;
    };
    for (const Put_In run :
         {Put_In{"hd-1080i60", 2987, 213}, Put_In{"hd-1080i60", 1490, 40}, Put_In{"dv50-pal", 1795, 170}}) {
        SCOPED_TRACE(std::string(run.System) + " " + std::to_string(run.Block));
        const Intact& intact = Intact_Of(run.System, Content::Still);
        Damage damage = dv_damage::Insert(intact, 2 * intact.Frame_Size + run.Block * 80, dv_damage::Added::Zeros,
                                          Bytes(run.Blocks * 80, 0), "zeros");
        damage.Contrived = true;
        Expect_Truth_On_Every_Road(intact, damage);
    }
}

// 720p counts its time code in frame pairs: after a complete frame, a frame that keeps a few of its blocks before a
// burst of lost frames is a frame of its own when the frame start after it is two time codes on.
TEST(DvDifRealContent, AFrameBeforeABurstAfterACompleteOneCountsPairs) {
    const Intact& intact = Intact_Of("hd-720p60", Content::Still);
    const std::size_t fs = intact.Frame_Size;
    Damage damage = dv_damage::Combine(intact, {{Op::Loss, 5 * fs, 100 * 80, 0, {}},
                                                {Op::Loss, 5 * fs + 160 * 80, 40 * 80, 0, {}},
                                                {Op::Loss, 5 * fs + 230 * 80, 3 * fs - 230 * 80, 0, {}}});
    Expect_Truth_On_Every_Road(intact, damage);
}

// Stray bytes after a packet delivered twice, whose last 80 hold an ID that names the place before the open frame's
// next block: the open frame's blocks go on after them (their subcode carries its time code), so that they are bytes
// put in, not the next frame that lost its places before them.
TEST(DvDifRealContent, StrayBytesNamingAPlaceBeforeTheOpenFramesNextBlockStartNoFrame) {
    const Intact intact = Fourteen_Frames("hd-720p60", Content::Bars_Tone);
    const std::size_t fs = intact.Frame_Size;
    const std::size_t repeat_end = 9 * fs + 2743 * 80;
    Bytes stray(14, 0x5A);
    stray.insert(stray.end(), intact.Data.begin() + static_cast<std::ptrdiff_t>(repeat_end - 80),
                 intact.Data.begin() + static_cast<std::ptrdiff_t>(repeat_end - 77));
    stray.resize(94, 0xA5);
    Expect_Truth_On_Every_Road(intact, dv_damage::Combine(intact, {{Op::Repeat, 9 * fs - 74 * 80, 480, 0, {}},
                                                                   {Op::Flip, 9 * fs + 1, 0, 0x08, {}},
                                                                   {Op::Loss, 9 * fs + 1868 * 80, 94, 0, {}},
                                                                   {Op::Repeat, repeat_end, 480, 0, {}},
                                                                   {Op::Bytes_After, repeat_end, 0, 0, stray}}));
}

// Whole blocks lost from a frame's end into the next frame, then one block of that frame whole and bytes lost out of
// step right after it: the block is the next frame's first, counted at its place.
TEST(DvDifRealContent, AWholeBlockBeforeAByteSlipAfterALossAcrossAFrameStartIsCounted) {
    for (const Content content : {Content::Moving, Content::Still}) {
        SCOPED_TRACE(dv_damage::Content_Name(content));
        const Intact intact = Fourteen_Frames("hd-720p60", content);
        const std::size_t fs = intact.Frame_Size;
        Expect_Truth_On_Every_Road(intact,
                                   dv_damage::Combine(intact, {{Op::Loss, 4 * fs + 2831 * 80, 218 * 80, 0, {}},
                                                               {Op::Loss, 5 * fs + 50 * 80 + 6, 178, 0, {}},
                                                               {Op::Flip, 5 * fs + 1500 * 80 + 3, 0, 0x80, {}}}));
    }
}

} // namespace dvdif_analysis_real_content_test
