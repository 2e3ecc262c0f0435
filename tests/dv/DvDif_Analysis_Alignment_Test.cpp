// The DV error analysis on transfers that lost or gained bytes: the scan follows the DIF structure, notices when
// the blocks stop fitting their places, ends the frame there and finds the next frame start, so that every frame
// after the damage is analysed as in the intact stream, whatever the buffer sizes.
#include "dv/DvDif_Analysis_Harness.h"

#include "Dv_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace dvdif_analysis_alignment_test {

using namespace dv_test;
using trelvox_test::Dv_Frame;
using trelvox_test::Dv_Rate;
using trelvox_test::Dv_Stream_Options;
using trelvox_test::Dv_System;
using trelvox_test::Dv_Timecode;
using trelvox_test::Dv_Writer;

namespace {

// What a frame event says, without its level (the last frame of a run is always at level 3).
struct Row {
    std::uint32_t Timecode_Word;
    std::uint32_t Date_Time_Word;
    std::uint16_t Month_Day_Frames;
    std::uint8_t Arbitrary_Bits;
    std::string Errors;

    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << std::hex << row.Timecode_Word << " " << row.Date_Time_Word << " " << row.Month_Day_Frames << " "
         << unsigned(row.Arbitrary_Bits) << std::dec << " [" << row.Errors << "]";
}

struct Analysed {
    std::vector<Row> Rows;
    std::vector<std::vector<std::uint8_t>> Block_Status;
    std::string Summary;
};

Analysed Analyse(const std::vector<std::uint8_t>& stream, std::size_t chunk) {
    Analysis_Under_Test test;
    test.Feed_Stream(stream, chunk);
    test.Finish();
    Analysed result;
    for (const Received_Record& record : test.Host.Records) {
        if (record.Code == orbicle::Event_Code_DvDif_Frame) {
            const auto event = record.As<orbicle::DvDif_Frame_Event>();
            result.Rows.push_back({event.Timecode_Word, event.Recorded_Date_Time_Word, event.Month_Day_Frames,
                                   event.Arbitrary_Bits, record.Error_Text});
        } else if (record.Code == orbicle::Event_Code_DvDif_Frame_Counts) {
            result.Block_Status.push_back(record.Block_Status);
        }
    }
    result.Summary = test.Host.Field("Errors_Stats_End_05");
    return result;
}

std::vector<std::uint8_t> Make_Stream(Dv_System system, Dv_Rate rate, std::size_t frames) {
    Dv_Stream_Options options;
    options.System = system;
    options.Rate = rate;
    Dv_Frame first;
    first.Timecode = Dv_Timecode{10, 0, 0, 0, false};
    first.Recorded_Date = trelvox_test::Dv_Date{2003, 6, 20};
    first.Recorded_Time = trelvox_test::Dv_Time{12, 34, 56, 0xFF};
    first.Arbitrary_Bits = 0;
    return Dv_Writer(options).Make_Stream(first, frames);
}

// One change of a stream: bytes cut at a position, then bytes put in their place.
struct Edit {
    std::size_t At;
    std::size_t Cut;
    std::vector<std::uint8_t> Insert;
};

std::vector<std::uint8_t> Apply(std::vector<std::uint8_t> stream, const std::vector<Edit>& edits) {
    // From the last position to the first, so that each position is one of the intact stream.
    std::vector<Edit> ordered = edits;
    std::sort(ordered.begin(), ordered.end(), [](const Edit& a, const Edit& b) { return a.At > b.At; });
    for (const Edit& edit : ordered) {
        stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(edit.At),
                     stream.begin() + static_cast<std::ptrdiff_t>(edit.At + edit.Cut));
        stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(edit.At), edit.Insert.begin(), edit.Insert.end());
    }
    return stream;
}

std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

constexpr std::size_t Pal_Frame = 144000;
// Half the IDs in a row that a stretch overwritten in place damages.
constexpr std::size_t DvDif_Test_Run = 16;
constexpr std::size_t Ntsc_Frame = 120000;

struct Damage_Case {
    const char* Name;
    Dv_System System;
    Dv_Rate Rate;
    std::size_t Frames;
    std::vector<Edit> Edits;
    std::set<std::size_t> Damaged_Frames; // frames whose rows may differ from the intact stream's
};

void PrintTo(const Damage_Case& c, std::ostream* out) {
    *out << c.Name;
}

class DvDifAlignment : public ::testing::TestWithParam<Damage_Case> {};

TEST_P(DvDifAlignment, EveryFrameAfterTheDamageIsAnalysedAsInTheIntactStream) {
    const Damage_Case& c = GetParam();
    const auto intact = Make_Stream(c.System, c.Rate, c.Frames);
    const auto damaged = Apply(intact, c.Edits);
    const Analysed expected = Analyse(intact, 65536);
    ASSERT_EQ(expected.Rows.size(), c.Frames);
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(1000), std::size_t(333)}) {
        SCOPED_TRACE(chunk);
        const Analysed got = Analyse(damaged, chunk);
        ASSERT_EQ(got.Rows.size(), c.Frames);
        for (std::size_t frame = 0; frame < c.Frames; ++frame) {
            // The time code of every frame is there, damaged frames included.
            EXPECT_EQ(got.Rows[frame].Timecode_Word & 0x3FFFFFFF, expected.Rows[frame].Timecode_Word & 0x3FFFFFFF)
                << "frame " << frame;
            if (!c.Damaged_Frames.count(frame)) {
                EXPECT_EQ(got.Rows[frame], expected.Rows[frame]) << "frame " << frame;
            }
        }
    }
}

std::vector<std::uint8_t> Zeros(std::size_t size) {
    return std::vector<std::uint8_t>(size, 0);
}

INSTANTIATE_TEST_SUITE_P(LostAndAddedBytes, DvDifAlignment,
                         ::testing::Values(Damage_Case{"37 bytes cut in the middle of frame 5",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{5 * Pal_Frame + 70001, 37, {}}},
                                                       {5}},
                                           Damage_Case{"one byte added in frame 5",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{5 * Pal_Frame + 70001, 0, {0x55}}},
                                                       {5}},
                                           // As if added inside the last block of frame 5: that frame carries
                                           // the incoherency mark.
                                           Damage_Case{"77 zero bytes between frames 5 and 6",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{6 * Pal_Frame, 0, Zeros(77)}},
                                                       {5}},
                                           // Bytes that belong to no frame mark the frame they follow: they
                                           // may have been put inside its last block.
                                           Damage_Case{"4 KiB of noise between frames 5 and 6",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{6 * Pal_Frame, 0, Noise(4096, 7)}},
                                                       {5}},
                                           Damage_Case{"a whole block cut from frame 5",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{5 * Pal_Frame + 80 * 900, 80, {}}},
                                                       {5}},
                                           Damage_Case{"a whole DIF sequence cut from frame 5",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_25,
                                                       12,
                                                       {{5 * Pal_Frame + 36000, 12000, {}}},
                                                       {5}},
                                           Damage_Case{
                                               "79 bytes cut at the end of frame 5, next to the next frame start",
                                               Dv_System::System_625_50,
                                               Dv_Rate::Rate_25,
                                               12,
                                               {{6 * Pal_Frame - 100, 79, {}}},
                                               {5}},
                                           Damage_Case{"three cuts of 1 to 79 bytes inside three 525/60 frames",
                                                       Dv_System::System_525_60,
                                                       Dv_Rate::Rate_25,
                                                       10,
                                                       {{2 * Ntsc_Frame + 5000, 1, {}},
                                                        {5 * Ntsc_Frame + 60013, 40, {}},
                                                        {8 * Ntsc_Frame + 119000, 79, {}}},
                                                       {2, 5, 8}},
                                           Damage_Case{"a cut inside a 50 Mbit/s frame",
                                                       Dv_System::System_625_50,
                                                       Dv_Rate::Rate_50,
                                                       5,
                                                       {{2 * 2 * Pal_Frame + 200000, 37, {}}},
                                                       {2}},
                                           Damage_Case{"1 MiB of noise between 525/60 frames",
                                                       Dv_System::System_525_60,
                                                       Dv_Rate::Rate_25,
                                                       6,
                                                       {{3 * Ntsc_Frame, 0, Noise(1 << 20, 3)}},
                                                       {2}}));

TEST(DvDifAlignmentDetail, DamagedIdLeavesOnlyItsBlockOut) {
    // One block's ID overwritten in place, and ten null blocks: the rest of the frame is counted as before, and
    // the frames after it are unaffected.
    const auto intact = Make_Stream(Dv_System::System_625_50, Dv_Rate::Rate_25, 4);
    auto damaged = intact;
    const std::size_t block = 700; // a video block of DIF sequence 4
    damaged[Pal_Frame + block * 80] = 0xFF;
    damaged[Pal_Frame + block * 80 + 2] = 0xEE;
    std::fill_n(damaged.begin() + 2 * Pal_Frame + 1000 * 80, 10 * 80, 0);
    const Analysed expected = Analyse(intact, 65536);
    const Analysed got = Analyse(damaged, 4096);
    ASSERT_EQ(got.Rows.size(), 4u);
    EXPECT_EQ(got.Rows[0], expected.Rows[0]);
    EXPECT_EQ(got.Rows[3], expected.Rows[3]);
    std::vector<std::uint8_t> status = expected.Block_Status[1];
    status[block] = 0; // not seen
    EXPECT_EQ(got.Block_Status[1], status);
    EXPECT_EQ(Error_Column(got.Rows[2].Errors, 4), "10 NULL DIFs");
}

TEST(DvDifAlignmentDetail, ARunOfMisfitsCostsOnlyItsBlocks) {
    // Many IDs in a row that fit no place (a stretch overwritten in place): the blocks after them are found again at
    // their places, only the overwritten ones are missing, and the next frame is found as usual.
    const auto intact = Make_Stream(Dv_System::System_625_50, Dv_Rate::Rate_25, 3);
    auto damaged = intact;
    const std::size_t first = 400;
    for (std::size_t block = first; block < first + 2 * DvDif_Test_Run; ++block)
        damaged[Pal_Frame + block * 80 + 2] = 0xEE;
    const Analysed expected = Analyse(intact, 65536);
    const Analysed got = Analyse(damaged, 65536);
    ASSERT_EQ(got.Rows.size(), 3u);
    EXPECT_EQ(got.Rows[2], expected.Rows[2]);
    std::vector<std::uint8_t> status = expected.Block_Status[1];
    std::fill_n(status.begin() + first, 2 * DvDif_Test_Run, 0);
    EXPECT_EQ(got.Block_Status[1], status);
    EXPECT_EQ(Error_Column(got.Rows[1].Errors, 4), std::to_string(2 * DvDif_Test_Run) + " missing DIFs");
}

TEST(DvDifAlignmentDetail, StrayHeaderBlocksMakeNoFrames) {
    const auto intact = Make_Stream(Dv_System::System_625_50, Dv_Rate::Rate_25, 4);
    std::vector<std::uint8_t> stream(intact.begin(), intact.begin() + Pal_Frame);
    for (int i = 0; i < 3000; ++i)
        stream.insert(stream.end(), intact.begin(), intact.begin() + 80);
    stream.insert(stream.end(), intact.begin() + Pal_Frame, intact.end());
    // The frame after them is marked: bytes that belong to no frame.
    std::vector<Row> rows = Analyse(intact, 65536).Rows;
    rows[1].Errors = "\t\t\tmisaligned DIFs\t\t\t\t\t\t\t";
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(333)}) {
        const Analysed got = Analyse(stream, chunk);
        EXPECT_EQ(got.Rows.size(), 4u) << chunk;
        EXPECT_EQ(got.Rows, rows) << chunk;
    }
}

TEST(DvDifAlignmentDetail, DamagedIdsAFewBlocksApartCostTheirPlacesAlone) {
    // Pairs of block IDs damaged one, two and three blocks apart in a 50 Mbit/s frame, as bit errors make them: the
    // blocks between them fit their places by position and are kept with their concealment; only the six blocks
    // whose IDs do not place them are missing.
    const auto intact = Make_Stream(Dv_System::System_625_50, Dv_Rate::Rate_50, 4);
    const std::size_t frame = 2 * Pal_Frame;
    auto damaged = intact;
    std::set<std::size_t> broken;
    for (const auto& [block, gap] : {std::pair<std::size_t, std::size_t>{500, 3}, {1700, 2}, {2600, 1}})
        for (const std::size_t b : {block, block + gap}) {
            damaged[frame + b * 80 + 1] ^= 0x40; // the DIF sequence number
            broken.insert(b);
        }
    const Analysed expected = Analyse(intact, 65536);
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(997)}) {
        SCOPED_TRACE(chunk);
        const Analysed got = Analyse(damaged, chunk);
        ASSERT_EQ(got.Rows.size(), 4u);
        EXPECT_EQ(got.Rows[0], expected.Rows[0]);
        EXPECT_EQ(got.Rows[2], expected.Rows[2]);
        EXPECT_EQ(Error_Column(got.Rows[1].Errors, 4), "6 missing DIFs");
        std::vector<std::uint8_t> status = expected.Block_Status[1];
        for (const std::size_t b : broken)
            status[b] = 0; // not seen
        EXPECT_EQ(got.Block_Status[1], status);
    }
}

TEST(DvDifAlignmentDetail, ShortRunsAtPlacesGoingBackCountIntoNoFrame) {
    // After a frame, 3 blocks of a late place and 3 of an early one in turn, a frame's worth of them: each run is
    // judged by itself and what follows it, they fill no frame, no frame's concealment passes 100 %, and the frames
    // after them are those of the intact stream.
    const auto intact = Make_Stream(Dv_System::System_625_50, Dv_Rate::Rate_25, 6);
    std::vector<std::uint8_t> junk;
    for (int round = 0; round < 300; ++round)
        for (const std::size_t start : {std::size_t(1700), std::size_t(10)})
            junk.insert(junk.end(), intact.begin() + static_cast<std::ptrdiff_t>(start * 80),
                        intact.begin() + static_cast<std::ptrdiff_t>((start + 3) * 80));
    for (std::size_t b = 0; b < junk.size(); b += 80)
        junk[b + 3] = static_cast<std::uint8_t>((junk[b + 3] & 0x0F) | 0xA0); // concealed, were they counted
    auto damaged = intact;
    damaged.insert(damaged.begin() + 3 * Pal_Frame, junk.begin(), junk.end());
    const Analysed expected = Analyse(intact, 65536);
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(1000)}) {
        SCOPED_TRACE(chunk);
        const Analysed got = Analyse(damaged, chunk);
        ASSERT_EQ(got.Rows.size(), 6u);
        for (const Row& row : got.Rows)
            EXPECT_EQ(Error_Column(row.Errors, 1), "");
        for (const std::size_t frame : {0u, 1u, 3u, 4u, 5u})
            EXPECT_EQ(got.Rows[frame], expected.Rows[frame]) << "frame " << frame;
    }
}

TEST(DvDifAlignmentDetail, AFrameNeverHoldsMoreBlocksThanItsSystemHas) {
    // Every video block concealed, and the ID of the second frame's header damaged: the first frame ends at its own
    // size instead of running on into the next frame's blocks, so its concealment stays at 100 %; the second frame
    // opens where the grid puts it (its first DIF sequence goes on there), its header a block damaged in place.
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    for (unsigned sequence = 0; sequence < builder.Sequences(); ++sequence)
        for (unsigned dbn = 0; dbn < 135; ++dbn)
            Set_Sta(frame, builder.Video_Offset(0, sequence, dbn), 0xA);
    auto stream = Repeat(frame, 3);
    stream[frame.size() + 1] = 0x77; // the second frame's header: not a frame start any more
    const Analysed got = Analyse(stream, 65536);
    ASSERT_EQ(got.Rows.size(), 3u);
    for (const Row& row : got.Rows)
        EXPECT_EQ(Error_Column(row.Errors, 1).substr(0, 7), "100.00%");
    EXPECT_EQ(Error_Column(got.Rows[0].Errors, 4), "");
    EXPECT_EQ(Error_Column(got.Rows[1].Errors, 4), "damaged DIF header");
}

TEST(DvDifAlignmentDetail, BufferSizesNeverChangeTheResult) {
    // Damage at many places (cuts, added bytes, noise, zeros) read in buffers of every kind of size: the scan
    // keeps what it still has to look at across buffers, so the result is the same as in one buffer.
    const auto intact = Make_Stream(Dv_System::System_525_60, Dv_Rate::Rate_25, 6);
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<Edit> edits;
        for (int k = 0; k < 5; ++k) {
            const std::size_t at = next() % (intact.size() - 200);
            switch (next() % 4) {
            case 0:
                edits.push_back({at, 1 + next() % 150, {}});
                break;
            case 1:
                edits.push_back({at, 0, Noise(1 + next() % 3000, next())});
                break;
            case 2:
                edits.push_back({at, 0, Zeros(1 + next() % 2000)});
                break;
            default:
                edits.push_back({at, 1 + next() % 80, Noise(1 + next() % 80, next())});
                break;
            }
        }
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.At < b.At; });
        for (std::size_t i = 1; i < edits.size(); ++i) // edits do not overlap
            if (edits[i].At < edits[i - 1].At + edits[i - 1].Cut) edits[i].Cut = 0, edits[i].At = edits[i - 1].At;
        const auto damaged = Apply(intact, edits);
        const Analysed whole = Analyse(damaged, damaged.size());
        for (const std::size_t chunk : {std::size_t(65536), std::size_t(997), std::size_t(80), std::size_t(7)}) {
            const Analysed got = Analyse(damaged, chunk);
            EXPECT_EQ(got.Rows, whole.Rows) << chunk;
            EXPECT_EQ(got.Summary, whole.Summary) << chunk;
        }
    }
}

} // namespace

} // namespace dvdif_analysis_alignment_test
