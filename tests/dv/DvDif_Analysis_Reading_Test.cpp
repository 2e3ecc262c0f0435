// The DV error analysis reads each stretch of a damaged stream as the simplest damage that explains its bytes: packets
// out of order, delivered early or late, or delivered twice leave every frame its own line with every block placed
// and "misaligned DIFs"; zeros written in place are null blocks at their places; a 720p frame pair's second frame
// keeps its line when its start is lost; two captures joined mid-frame keep each system's frames on its own grid; a
// tail of bytes of no frame marks the last frame. Each case is judged against the truth of dv/DvDif_Damage_Oracle.h
// on the roads it names: the analysis, the library by name and as a stream without a size (standard input), and
// through AVI and QuickTime, one frame as captured a sample.
#include "dv/DvDif_Container_Roads.h"
#include "dv/DvDif_Damage_Oracle.h"
#include "dv/DvDif_Roads.h"

#include "Scratch_Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dvdif_analysis_reading_test {

using dv_damage::Added;
using dv_damage::Bytes;
using dv_damage::Content;
using dv_damage::Damage;
using dv_damage::Intact;

namespace {

constexpr std::size_t Packet = 480;

const Intact& Intact_Of(const std::string& system, Content content, std::size_t frames) {
    static std::map<std::string, Intact> streams;
    const std::string key = system + "/" + dv_damage::Content_Name(content) + "/" + std::to_string(frames);
    auto found = streams.find(key);
    if (found != streams.end()) return found->second;
    const dv_damage::System_Spec* spec = dv_damage::Find_System(system);
    EXPECT_NE(spec, nullptr) << system;
    return streams.emplace(key, dv_damage::Describe(dv_damage::Make_System_Stream(*spec, frames, 1, content)))
        .first->second;
}

std::string Failures(const dv_damage::Verdict& verdict) {
    std::string text;
    for (const std::string& failure : verdict.Failures)
        text += "\n  " + failure;
    return text;
}

// One damaged stream: the system's frames of a content, the damage, whether it goes through the containers too, and
// the DIF columns (error column 4) that given lines must hold exactly.
struct Reading {
    const char* System;
    Content What = Content::Moving;
    std::size_t Frames = 8;
    std::function<Damage(const Intact&)> Make;
    bool Containers = false;
    std::vector<std::pair<std::size_t, const char*>> Columns;
};

void Expect_Lines(const Intact& intact, const dv_damage::Truth& truth, const dv_test::Analysed& got,
                  const Reading& reading, const std::string& road) {
    SCOPED_TRACE(road);
    dv_damage::Verdict verdict = dv_damage::Judge(intact, truth, got);
    dv_damage::Judge_Summary(got, verdict);
    EXPECT_TRUE(verdict.Exact()) << Failures(verdict);
    for (const auto& [line, column] : reading.Columns) {
        ASSERT_LT(line, got.Frames.size());
        EXPECT_EQ(dv_test::Error_Column(got.Frames[line].Errors, 4), column) << "line " << line;
    }
}

void Expect_Reading(const Intact& intact, const Reading& reading) {
    const Damage damage = reading.Make(intact);
    SCOPED_TRACE(std::string(reading.System) + " " + dv_damage::Content_Name(reading.What) + ": " + damage.Text);
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
    ASSERT_FALSE(truth.Undecidable) << truth.Why;
    const Bytes damaged = damage.Apply(intact.Data);
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Expect_Lines(intact, truth, dv_test::Analyse_Frames(damaged, 65536), reading, "the analysis");
    Expect_Lines(intact, truth, dv_test::Library_By_Name(folder.Write("case.dv", damaged)), reading, "by name");
    Expect_Lines(intact, truth, dv_test::Library_As_Stream(damaged, 65536), reading, "from standard input");
    if (!reading.Containers) return;
    for (const dv_test::Container container : {dv_test::Container::Avi, dv_test::Container::Mov})
        Expect_Lines(intact, truth, dv_test::Library_In_Container(intact, damage, container, folder), reading,
                     dv_test::Container_Name(container));
}

void Expect_Readings(const std::vector<Reading>& readings) {
    for (const Reading& reading : readings)
        Expect_Reading(Intact_Of(reading.System, reading.What, reading.Frames), reading);
}

// The systems the reproductions name.
const char* const Four_Systems[] = {"pal", "dv50-pal", "ntsc", "hd-1080i50"};

// Packet k of frame f.
std::size_t At(const Intact& intact, std::size_t frame, std::size_t packet) {
    return frame * intact.Frame_Size + packet * Packet;
}

// Packets a and b of frame 4 swapped, and more pairs of it.
Damage Swapped_Pairs(const Intact& intact, const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t cursor = 0;
    for (const auto& [a, b] : pairs) {
        ranges.push_back({cursor, At(intact, 4, a)});
        ranges.push_back({At(intact, 4, b), At(intact, 4, b) + Packet});
        ranges.push_back({At(intact, 4, a) + Packet, At(intact, 4, b)});
        ranges.push_back({At(intact, 4, a), At(intact, 4, a) + Packet});
        cursor = At(intact, 4, b) + Packet;
    }
    ranges.push_back({cursor, intact.Data.size()});
    return dv_damage::Arrange(ranges, "packets of frame 4 swapped");
}

} // namespace

// The containers' road itself: the intact stream of each system through AVI and QuickTime gives the raw lines.
TEST(DvDifReading, IntactStreamsGiveTheirLinesInEveryContainer) {
    for (const char* system : {"pal", "ntsc", "dv50-pal", "dv50-ntsc", "hd-1080i50", "hd-1080i60", "hd-720p60"}) {
        SCOPED_TRACE(system);
        const Intact& intact = Intact_Of(system, Content::Moving, 8);
        Damage none;
        none.Pieces.push_back(dv_damage::Kept(0, intact.Data.size()));
        const trelvox_test::Scratch_Folder folder;
        ASSERT_FALSE(folder.Path.empty());
        for (const dv_test::Container container : {dv_test::Container::Avi, dv_test::Container::Mov})
            EXPECT_EQ(
                dv_test::First_Difference(intact.Run, dv_test::Library_In_Container(intact, none, container, folder)),
                "")
                << dv_test::Container_Name(container);
    }
}

// Item 1. Three neighbouring pairs of frame 4's packets swapped (packets 51 50 53 52 55 54).
TEST(DvDifReading, NeighbourPacketPairsSwappedKeepTheFrame) {
    std::vector<Reading> readings;
    for (const char* system : Four_Systems)
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [](const Intact& intact) {
                                return Swapped_Pairs(intact, {{50, 51}, {52, 53}, {54, 55}});
                            },
                            false,
                            {{4, "misaligned DIFs"}, {5, ""}}});
    Expect_Readings(readings);
}

// Item 1. Two packets of frame 4 30 packets apart swapped.
TEST(DvDifReading, FarPacketSwapKeepsTheFrame) {
    std::vector<Reading> readings;
    for (const char* system : Four_Systems)
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [](const Intact& intact) {
                                return Swapped_Pairs(intact, {{40, 70}});
                            },
                            false,
                            {{4, "misaligned DIFs"}}});
    Expect_Readings(readings);
}

// Item 1. Two packets of frame 4 ten packets apart swapped: no block is missing.
TEST(DvDifReading, NearPacketSwapLosesNoBlock) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      8,
                      [](const Intact& intact) {
                          return Swapped_Pairs(intact, {{40, 50}});
                      },
                      false,
                      {{4, "misaligned DIFs"}}}});
}

// Item 1. Every pair of packets of every frame swapped: one line per frame.
TEST(DvDifReading, EveryPacketPairSwappedGivesOneLinePerFrame) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      25,
                      [](const Intact& intact) {
                          std::vector<std::pair<std::size_t, std::size_t>> ranges;
                          for (std::size_t at = 0; at + 2 * Packet <= intact.Data.size(); at += 2 * Packet) {
                              ranges.push_back({at + Packet, at + 2 * Packet});
                              ranges.push_back({at, at + Packet});
                          }
                          return dv_damage::Arrange(ranges, "every pair of packets swapped");
                      },
                      false,
                      {}}});
}

// Every frame delivered last packet first, frame after frame (a transfer that read each frame's packets backwards):
// one line per frame, every block placed, each frame "misaligned DIFs". A still picture too, whose blocks but the
// subcode repeat the frame before's at their places: no frame takes another's packets.
TEST(DvDifReading, EveryFrameDeliveredLastPacketFirstGivesOneLinePerFrame) {
    const auto reversed = [](const Intact& intact) {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        const std::size_t packets = intact.Frame_Size / Packet;
        for (std::size_t frame = 0; frame * intact.Frame_Size < intact.Data.size(); ++frame)
            for (std::size_t packet = packets; packet-- > 0;)
                ranges.push_back({At(intact, frame, packet), At(intact, frame, packet) + Packet});
        return dv_damage::Arrange(ranges, "every frame's packets reversed");
    };
    std::vector<std::pair<std::size_t, const char*>> columns;
    for (std::size_t line = 0; line < 12; ++line)
        columns.push_back({line, "misaligned DIFs"});
    Expect_Readings({{"pal", Content::Moving, 12, reversed, false, columns},
                     {"pal", Content::Still, 12, reversed, false, columns},
                     {"ntsc", Content::Moving, 12, reversed, false, columns}});
}

namespace {

// Channel 1's last block and the first bytes of channel 2's header (place 1,800) zeroed in place: the two blocks are
// null blocks at their places, on every road and in every container.
std::vector<Reading> Zeros_Into_Channel_2(const std::vector<std::pair<const char*, std::size_t>>& rows) {
    std::vector<Reading> readings;
    for (const auto& [system, into] : rows)
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [into = into](const Intact& intact) {
                                return dv_damage::Write_Over(intact, 4 * intact.Frame_Size + 1799 * 80, Added::Nulls,
                                                             Bytes(80 + into, 0), "zeros");
                            },
                            true,
                            {{4, "2 NULL DIFs"}}});
    return readings;
}

} // namespace

// Item 2, DV50 and 1080i50.
TEST(DvDifReading, ZerosEndingInsideTheNextChannelsHeader) {
    Expect_Readings(Zeros_Into_Channel_2({{"dv50-pal", 3}, {"dv50-pal", 37}, {"hd-1080i50", 3}}));
}

// Item 2, 1080i60 (channel 2 of 1080i, whose header has all its channel bits zero).
TEST(DvDifReading, ZerosEndingInsideThe1080i60SecondChannelsHeader) {
    Expect_Readings(Zeros_Into_Channel_2({{"hd-1080i60", 20}}));
}

// Item 3. Frame 4's first packet again right after it: a copy, not a frame.
TEST(DvDifReading, FramesOwnFirstPacketAgainAfterIt) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      8,
                      [](const Intact& intact) {
                          return dv_damage::Copy_At(intact, 5 * intact.Frame_Size, 4 * intact.Frame_Size, Packet);
                      },
                      false,
                      {{4, "misaligned DIFs"}, {5, ""}}}});
}

// Item 3. The last frame's first packet again after it.
TEST(DvDifReading, LastFramesOwnFirstPacketAgainAfterIt) {
    std::vector<Reading> readings;
    for (const char* system : {"pal", "dv50-pal", "hd-720p60"})
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [](const Intact& intact) {
                                return dv_damage::Copy_At(intact, 8 * intact.Frame_Size, 7 * intact.Frame_Size, Packet);
                            },
                            false,
                            {{7, "misaligned DIFs"}}});
    Expect_Readings(readings);
}

namespace {

// 720p at 59.94 and 50 frames a second: frame 5, the second of a time code pair, loses its first packet, or its first
// 81 bytes are overwritten (all ones).
std::vector<Reading> Pair_Start_Damaged(const std::vector<const char*>& systems, const std::vector<Content>& contents,
                                        bool overwritten) {
    std::vector<Reading> readings;
    for (const char* system : systems)
        for (const Content content : contents) {
            Reading reading{system,
                            content,
                            8,
                            [overwritten](const Intact& intact) {
                                Damage damage = overwritten
                                                    ? dv_damage::Write_Over(intact, 5 * intact.Frame_Size,
                                                                            Added::Dropout, Bytes(81, 0xFF), "all ones")
                                                    : dv_damage::Lose(intact, 5 * intact.Frame_Size, Packet);
                                damage.Copies_Decided = true;
                                return damage;
                            },
                            false,
                            {}};
            if (!overwritten) reading.Columns = {{5, "6 missing DIFs"}};
            readings.push_back(reading);
        }
    return readings;
}

} // namespace

// Item 4: black and silence (the two frames of a pair identical but for the lost start), at 50 frames a second.
TEST(DvDifReading, SecondFrameOfABlack720p50PairKeepsItsLineWhenItsFirstPacketIsLost) {
    Expect_Readings(Pair_Start_Damaged({"hd-720p50"}, {Content::Black}, false));
}

TEST(DvDifReading, SecondFrameOfABlack720p50PairKeepsItsLineWhenItsStartIsOverwritten) {
    Expect_Readings(Pair_Start_Damaged({"hd-720p50"}, {Content::Black}, true));
}

// Item 4: the same at 59.94 frames a second.
TEST(DvDifReading, SecondFrameOfABlack720p60PairKeepsItsLineWhenItsStartIsLostOrOverwritten) {
    Expect_Readings(Pair_Start_Damaged({"hd-720p60"}, {Content::Black}, false));
    Expect_Readings(Pair_Start_Damaged({"hd-720p60"}, {Content::Black}, true));
}

// Item 4: black and silence where the pair's second frame differs from its first in one concealed video block (DIF
// sequence 3) or one audio block with the error code (DIF sequence 4).
TEST(DvDifReading, SecondFrameOfABlack720pPairDifferingInOneBlockKeepsItsLine) {
    for (const char* system : {"hd-720p60", "hd-720p50"})
        for (const trelvox_test::Dv_Section section :
             {trelvox_test::Dv_Section::Video, trelvox_test::Dv_Section::Audio}) {
            Bytes data = Intact_Of(system, Content::Black, 8).Data;
            const trelvox_test::Dv_Writer writer(dv_damage::Find_System(system)->Options);
            const std::size_t block = 5 * writer.Frame_Size() + writer.Block_Index(section, {0, 3, 4}) * 80;
            if (section == trelvox_test::Dv_Section::Video)
                data[block + 3] = static_cast<std::uint8_t>(0xA0 | (data[block + 3] & 0x0F));
            else
                for (std::size_t i = 8; i < 80; i += 2) {
                    data[block + i] = 0x80;
                    data[block + i + 1] = 0x00;
                }
            const Intact intact = dv_damage::Describe(std::move(data));
            for (const Reading& reading : Pair_Start_Damaged({system}, {Content::Black}, false))
                Expect_Reading(intact, reading);
        }
}

// Item 4: a still picture, and bars and tone, whose frames differ in their audio and track numbers.
TEST(DvDifReading, SecondFrameOfAStill720pPairKeepsItsLineWhenItsFirstPacketIsLost) {
    Expect_Readings(Pair_Start_Damaged({"hd-720p60", "hd-720p50"}, {Content::Still, Content::Bars_Tone}, false));
}

TEST(DvDifReading, SecondFrameOfAStill720pPairKeepsItsLineWhenItsStartIsOverwritten) {
    Expect_Readings(Pair_Start_Damaged({"hd-720p60", "hd-720p50"}, {Content::Still, Content::Bars_Tone}, true));
}

// Item 5. Frame 4's header block written twice: a copy.
TEST(DvDifReading, HeaderBlockWrittenTwice) {
    std::vector<Reading> readings;
    for (const char* system : {"pal", "ntsc", "dv50-pal", "hd-1080i50", "hd-720p60"})
        readings.push_back(
            {system,
             Content::Moving,
             8,
             [](const Intact& intact) { return dv_damage::Repeat(intact, 4 * intact.Frame_Size + 80, 80); },
             false,
             {{4, "misaligned DIFs"}, {5, ""}}});
    Expect_Readings(readings);
}

// Item 6. Frame 1's first packet (three frames back) put in after block 900 of frame 4.
TEST(DvDifReading, EarlierFramesPacketPutIn) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      8,
                      [](const Intact& intact) {
                          return dv_damage::Copy_At(intact, 4 * intact.Frame_Size + 900 * 80, intact.Frame_Size,
                                                    Packet);
                      },
                      false,
                      {{4, "misaligned DIFs"}}}});
}

// Item 6. A packet delivered ten packets early within its DIF sequence, over frame 0's concealed blocks (DIF
// sequence 6, or 5 in 525/60): nothing is missing and their STA codes are counted.
TEST(DvDifReading, PacketDeliveredEarly) {
    std::vector<Reading> readings;
    for (const char* system : {"pal", "ntsc"})
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [](const Intact& intact) {
                                const std::size_t first = intact.Sequences / 2 * 25;
                                return dv_damage::Move(intact, At(intact, 0, first + 10), Packet, At(intact, 0, first));
                            },
                            false,
                            {}});
    Expect_Readings(readings);
}

// Item 6. Frame 5's first packet delivered ten packets before frame 4's end.
TEST(DvDifReading, NextFramesFirstPacketInsideTheFrame) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      8,
                      [](const Intact& intact) {
                          return dv_damage::Move(intact, At(intact, 5, 0), Packet, At(intact, 5, 0) - 10 * Packet);
                      },
                      false,
                      {{4, "misaligned DIFs"}, {5, "misaligned DIFs"}}}});
}

// Item 7. A packet delivered ten packets late within its DIF sequence, over frame 0's concealed blocks.
TEST(DvDifReading, PacketDeliveredLate) {
    std::vector<Reading> readings;
    for (const char* system : {"pal", "ntsc"})
        readings.push_back({system,
                            Content::Moving,
                            8,
                            [](const Intact& intact) {
                                const std::size_t first = intact.Sequences / 2 * 25;
                                return dv_damage::Move(intact, At(intact, 0, first), Packet, At(intact, 0, first + 11));
                            },
                            false,
                            {}});
    Expect_Readings(readings);
}

// Item 7. The file's first two packets swapped: no line before the first frame's.
TEST(DvDifReading, FirstTwoPacketsSwapped) {
    Expect_Readings({{"pal",
                      Content::Moving,
                      8,
                      [](const Intact& intact) { return dv_damage::Swap(intact, 0, Packet, Packet); },
                      false,
                      {{0, "misaligned DIFs"}}}});
}

// Item 7. Zeros or all ones after the last frame (a preallocated capture): the last frame is marked, so the stream
// does not read as clean.
TEST(DvDifReading, TailOfNoFrameMarksTheLastFrame) {
    std::vector<Reading> readings;
    for (const auto& [size, fill] :
         std::vector<std::pair<std::size_t, std::uint8_t>>{{1 << 20, 0}, {288000, 0}, {1000, 0}, {65536, 0xFF}})
        readings.push_back({"pal",
                            Content::Moving,
                            8,
                            [size = size, fill = fill](const Intact& intact) {
                                return dv_damage::Insert(intact, intact.Data.size(), Added::Tail, Bytes(size, fill),
                                                         fill ? "all ones" : "zeros");
                            },
                            false,
                            {{7, "misaligned DIFs"}}});
    Expect_Readings(readings);
}

namespace {

// Two captures joined: the first system's stream kept up to an offset, then the second system's from an offset on.
struct Joined {
    const char* First;
    std::size_t First_End; // bytes of the first system's stream
    const char* Second;
    std::size_t Second_Start; // first byte of the second system's stream
    std::vector<std::pair<std::size_t, const char*>> Columns;
};

void Expect_Joined(const Joined& joined) {
    const Intact& first = Intact_Of(joined.First, Content::Moving, 8);
    const Intact& second = Intact_Of(joined.Second, Content::Moving, 8);
    const Damage first_damage = dv_damage::Cut_End(first, joined.First_End);
    const Damage second_damage = dv_damage::Cut_Start(second, joined.Second_Start);
    SCOPED_TRACE(std::string(joined.First) + " " + first_damage.Text + ", then " + joined.Second + " " +
                 second_damage.Text);
    const dv_damage::Truth first_truth = dv_damage::Make_Truth(first, first_damage);
    const dv_damage::Truth second_truth = dv_damage::Make_Truth(second, second_damage);
    Bytes damaged = first_damage.Apply(first.Data);
    const Bytes rest = second_damage.Apply(second.Data);
    damaged.insert(damaged.end(), rest.begin(), rest.end());
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::vector<std::pair<std::string, dv_test::Analysed>> roads = {
        {"the analysis", dv_test::Analyse_Frames(damaged, 65536)},
        {"by name", dv_test::Library_By_Name(folder.Write("case.dv", damaged))},
        {"from standard input", dv_test::Library_As_Stream(damaged, 65536)}};
    for (const auto& [road, got] : roads) {
        SCOPED_TRACE(road);
        dv_damage::Verdict verdict = dv_damage::Judge_Joined(first, first_truth, second, second_truth, got);
        dv_damage::Judge_Summary(got, verdict);
        EXPECT_TRUE(verdict.Exact()) << Failures(verdict);
        for (const auto& [line, column] : joined.Columns) {
            ASSERT_LT(line, got.Frames.size());
            EXPECT_EQ(dv_test::Error_Column(got.Frames[line].Errors, 4), column) << "line " << line;
        }
    }
}

} // namespace

// Item 6. A DV25 capture cut in its frame 4 joined to a DVCPRO HD capture's frame 5 from its second channel (its
// channels 2 to 4): the HD frame has its own line, its first channel missing.
TEST(DvDifReading, Dv25JoinedToTheLastChannelsOfAnHdFrame) {
    const Intact& ntsc = Intact_Of("ntsc", Content::Moving, 8);
    const Intact& hd = Intact_Of("hd-1080i60", Content::Moving, 8);
    Expect_Joined({"ntsc",
                   4 * ntsc.Frame_Size + 700 * 80,
                   "hd-1080i60",
                   5 * hd.Frame_Size + hd.Channel_Size(),
                   {{4, "800 missing DIFs"}, {5, "1500 missing DIFs"}}});
}

// Item 7. A PAL capture cut in its frame 4 joined to an NTSC capture's frame 5 from its block 498: the NTSC frame's
// places are counted on its own grid.
TEST(DvDifReading, PartialFrameOfTheSecondCaptureOnItsOwnGrid) {
    const Intact& pal = Intact_Of("pal", Content::Moving, 8);
    const Intact& ntsc = Intact_Of("ntsc", Content::Moving, 8);
    Expect_Joined({"pal",
                   4 * pal.Frame_Size + 900 * 80,
                   "ntsc",
                   5 * ntsc.Frame_Size + 498 * 80,
                   {{4, "900 missing DIFs"}, {5, "498 missing DIFs"}}});
}

// Bytes read out of step after a loss a few bytes into a block (or just before it) hold IDs that look like blocks now
// and then: a picture's zero bytes or a header's repeated words, read a few bytes off the grid. Such a unit is no
// block: a DIF sequence's header with the unit after it that begins inside the block taken last, a header after a
// sequence's last block followed by a unit of another place, a zero ID followed by a unit of any place. The block
// before the loss keeps its place and the first whole block after it takes its own (frame, block, byte into it, bytes
// lost: the streams of 14 frames where such IDs turn up).
TEST(DvDifReading, IdsReadOutOfStepAfterALossAreNoBlocks) {
    struct Row {
        const char* System;
        Content What;
        std::size_t Frame, Block, Into, Lost;
    };
    static constexpr Row Rows[] = {
        {"hd-720p60", Content::Moving, 2, 1873, 0, 2},         // a header and its next block, one byte before
        {"hd-1080i60", Content::Moving, 1, 626, 1, 24},        // the same, 20 bytes before
        {"dvcpro25", Content::Bars_Tone, 12, 1721, 29, 30956}, // the same, across a frame start
        {"dv50-ntsc", Content::Bars_Tone, 9, 2699, 37, 30907}, // a header of another channel after block 149
        {"ntsc", Content::Moving, 9, 1084, 29, 37470},         // a zero ID followed by a unit of another place
    };
    std::vector<Reading> readings;
    for (const Row& row : Rows)
        readings.push_back({row.System,
                            row.What,
                            14,
                            [row](const Intact& intact) {
                                return dv_damage::Lose(
                                    intact, row.Frame * intact.Frame_Size + row.Block * 80 + row.Into, row.Lost);
                            },
                            false,
                            {}});
    Expect_Readings(readings);
}

// Stray bytes after a block whose last ones hold a DIF sequence's last block's ID, where the bytes 80 further on (a
// bars picture's video block, read 32 bytes into it) look like a header: the order of the last block and a header
// does not compare their sequence bits, so the header's next block must follow it. The stray bytes are a copy of a
// block 149 ID among all ones; nothing of the frame is missing.
TEST(DvDifReading, StrayBytesHoldingASequencesLastIdLoseNoBlock) {
    Expect_Readings({{"dv50-pal",
                      Content::Bars_Tone,
                      8,
                      [](const Intact& intact) {
                          // 45 bytes of all ones, the ID, all ones to 32 bytes before the block after.
                          Bytes stray(80 - 32 + 45, 0xFF);
                          const std::size_t last_of_sequence = 3 * intact.Frame_Size + 149 * 80;
                          std::copy_n(intact.Data.begin() + static_cast<std::ptrdiff_t>(last_of_sequence), 3,
                                      stray.begin() + 45);
                          return dv_damage::Insert(intact, 3 * intact.Frame_Size + 1977 * 80, Added::Bytes,
                                                   std::move(stray), "stray bytes");
                      },
                      false,
                      {{3, "misaligned DIFs"}}}});
}

// A loss from a frame's second last block on and as many stray bytes put in before its last byte (in a frame a
// repeated packet marks already): the two units at the grid's places between the frame's last whole block and the
// next frame's header are what is left. The first begins with zero bytes of the picture (its ID reads zero) and the
// unit after it names no place: bytes out of step, not a null block at its place.
TEST(DvDifReading, ZeroIdOfBytesOutOfStepIsNoNullBlock) {
    Expect_Readings({{"dv50-pal",
                      Content::Still,
                      8,
                      [](const Intact& intact) {
                          const std::size_t frame = 4 * intact.Frame_Size;
                          std::vector<dv_damage::Edit> edits(3);
                          edits[0].What = dv_damage::Op::Loss;
                          edits[0].At = frame + 3598 * 80;
                          edits[0].Size = 143;
                          edits[1].What = dv_damage::Op::Bytes_After;
                          edits[1].At = frame + 3599 * 80 + 79;
                          edits[1].Data = Bytes(143, 0xFF);
                          edits[2].What = dv_damage::Op::Repeat;
                          edits[2].At = frame + 49 * 80;
                          edits[2].Size = Packet;
                          return dv_damage::Combine(intact, std::move(edits));
                      },
                      false,
                      {}}});
}

} // namespace dvdif_analysis_reading_test
