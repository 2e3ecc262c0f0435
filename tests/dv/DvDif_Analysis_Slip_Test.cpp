// The DV error analysis on transfers that lost or gained a few bytes inside a frame (not a whole number of DIF
// blocks), made at test time from the committed DV fixtures: the scan finds the rest of the frame out of step, so
// every frame is reported, the damaged frame says what its untouched blocks say and carries the DIF incoherency
// mark, and every other frame is reported as in the intact transfer.
#include "dv/DvDif_Frame_Lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace dvdif_analysis_slip_test {

using namespace dv_test;

namespace {

// Bytes cut from a frame (offset in the intact frame) and bytes put in their place.
struct Slip {
    std::size_t Offset;
    std::size_t Cut;
    std::size_t Added;
};

std::vector<std::uint8_t> Apply(const std::vector<std::uint8_t>& intact, std::size_t frame_start,
                                const std::vector<Slip>& slips) {
    std::vector<std::uint8_t> stream = intact;
    std::vector<Slip> ordered = slips; // from the last to the first, so that each offset is one of the intact frame
    std::sort(ordered.begin(), ordered.end(), [](const Slip& a, const Slip& b) { return a.Offset > b.Offset; });
    for (const Slip& slip : ordered) {
        const auto at = stream.begin() + static_cast<std::ptrdiff_t>(frame_start + slip.Offset);
        stream.erase(at, at + static_cast<std::ptrdiff_t>(slip.Cut));
        std::vector<std::uint8_t> added(slip.Added);
        for (std::size_t i = 0; i < added.size(); ++i)
            added[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 37));
        stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(frame_start + slip.Offset), added.begin(),
                      added.end());
    }
    return stream;
}

// The places whose blocks a slip touched: those holding a byte of it or bordering it. A slip in the first bytes of
// a block (its ID) cannot be told from one at the end of the block before it, which counts as touched too.
std::set<std::size_t> Touched_Places(const std::vector<Slip>& slips) {
    std::set<std::size_t> places;
    for (const Slip& slip : slips) {
        const std::size_t first = slip.Offset >= 3 ? slip.Offset - 3 : 0;
        for (std::size_t place = first / Block; place <= (slip.Offset + slip.Cut) / Block; ++place)
            places.insert(place);
    }
    return places;
}

bool Has_Error_At(const std::vector<std::uint8_t>& status, const std::set<std::size_t>& places) {
    return std::any_of(places.begin(), places.end(),
                       [&status](std::size_t place) { return place < status.size() && status[place] == 2; });
}

struct Slip_Case {
    const char* Name;
    const char* Fixture;
    std::size_t Frame_Size;
    std::size_t Frame;
    std::vector<Slip> Slips;
};

void PrintTo(const Slip_Case& c, std::ostream* out) {
    *out << c.Name;
}

// Offsets in a frame: a block of a DIF sequence (place 0 header, 1-2 subcode, 3-5 VAUX, then 9 x (audio + 15
// video)), of channel 0.
constexpr std::size_t Sequence_Bytes = 150 * Block;
std::size_t Video_Block(std::size_t sequence, std::size_t dbn) {
    return sequence * Sequence_Bytes + (7 + 16 * (dbn / 15) + dbn % 15) * Block;
}
std::size_t Audio_Block(std::size_t sequence, std::size_t dbn) {
    return sequence * Sequence_Bytes + (6 + 16 * dbn) * Block;
}

class DvDifSlip : public ::testing::TestWithParam<Slip_Case> {};

TEST_P(DvDifSlip, TheSlipCostsOnlyTheBlocksItTouches) {
    const Slip_Case& c = GetParam();
    const std::vector<std::uint8_t> intact = Dv_Fixture(c.Fixture);
    ASSERT_EQ(intact.size() % c.Frame_Size, 0u);
    const std::vector<std::uint8_t> damaged = Apply(intact, c.Frame * c.Frame_Size, c.Slips);
    const std::set<std::size_t> touched = Touched_Places(c.Slips);
    const Analysed expected = Analyse_Frames(intact, 65536);
    ASSERT_EQ(expected.Frames.size(), intact.size() / c.Frame_Size);
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(997)}) {
        SCOPED_TRACE(chunk);
        const Analysed got = Analyse_Frames(damaged, chunk);
        ASSERT_EQ(got.Frames.size(), expected.Frames.size());
        EXPECT_EQ(got.Frame_Count, expected.Frame_Count);
        for (std::size_t frame = 0; frame < got.Frames.size(); ++frame) {
            const Frame_Report& want = expected.Frames[frame];
            const Frame_Report& have = got.Frames[frame];
            if (frame != c.Frame) {
                EXPECT_TRUE(have.Same_Line(want))
                    << "frame " << frame << ": [" << have.Errors << "] instead of [" << want.Errors << "]";
                continue;
            }
            // The damaged frame: marked, every untouched block seen as in the intact frame.
            EXPECT_NE(Error_Column(have.Errors, 4), "") << have.Errors;
            ASSERT_EQ(have.Block_Status.size(), want.Block_Status.size());
            for (std::size_t place = 0; place < want.Block_Status.size(); ++place) {
                if (!touched.count(place)) {
                    EXPECT_EQ(int(have.Block_Status[place]), int(want.Block_Status[place])) << "place " << place;
                }
            }
            if (!Has_Error_At(want.Block_Status, touched) && !Has_Error_At(have.Block_Status, touched)) {
                EXPECT_EQ(Error_Column(have.Errors, 1), Error_Column(want.Errors, 1));
                EXPECT_EQ(Error_Column(have.Errors, 2), Error_Column(want.Errors, 2));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BytesCutOrAdded, DvDifSlip,
    ::testing::Values(
        Slip_Case{"37 bytes cut 5,000 bytes into frame 10 of 625/50", "pal-damaged-25.dv", 144000, 10, {{5000, 37, 0}}},
        Slip_Case{"13 bytes cut 100 bytes into frame 5 of 525/60", "ntsc-clean-10.dv", 120000, 5, {{100, 13, 0}}},
        Slip_Case{"1 byte cut inside the header block of DIF sequence 4, frame with audio errors",
                  "pal-damaged-25.dv",
                  144000,
                  12,
                  {{4 * Sequence_Bytes + 40, 1, 0}}},
        Slip_Case{"37 bytes cut inside the frame's header block", "ffmpeg-ntsc-3.dv", 120000, 1, {{20, 37, 0}}},
        Slip_Case{"1 byte added inside VAUX 2 (the first eight blocks)", "ffmpeg-pal-3.dv", 144000, 1, {{430, 0, 1}}},
        Slip_Case{"79 bytes cut inside a concealed video block",
                  "pal-damaged-25.dv",
                  144000,
                  3,
                  {{Video_Block(2, 10) + 40, 79, 0}}},
        Slip_Case{"77 bytes added inside an audio block with an error code",
                  "pal-damaged-25.dv",
                  144000,
                  12,
                  {{Audio_Block(0, 4) + 30, 0, 77}}},
        Slip_Case{"1 byte cut in the last block of a frame", "pal-damaged-25.dv", 144000, 19, {{143960, 1, 0}}},
        Slip_Case{"1 byte added in the last block of a frame", "ntsc-clean-10.dv", 120000, 8, {{119950, 0, 1}}},
        Slip_Case{
            "79 bytes cut across the last two blocks of a frame", "ntsc-clean-10.dv", 120000, 4, {{119900, 79, 0}}},
        Slip_Case{"a cut that takes a block's ID", "ntsc-clean-10.dv", 120000, 2, {{500 * Block + 1, 40, 0}}},
        Slip_Case{"1 byte cut inside a video block", "ntsc-clean-10.dv", 120000, 3, {{60045, 1, 0}}},
        Slip_Case{
            "two slips in one frame", "pal-damaged-25.dv", 144000, 7, {{3000, 20, 0}, {Video_Block(5, 110), 0, 5}}},
        Slip_Case{"37 bytes cut inside a video block of ffmpeg DV", "ffmpeg-pal-3.dv", 144000, 1, {{70001, 37, 0}}},
        Slip_Case{"77 bytes added inside a video block of ffmpeg DV", "ffmpeg-ntsc-3.dv", 120000, 1, {{60013, 0, 77}}},
        Slip_Case{
            "37 bytes cut in the second channel of 50 Mbit/s DV", "ffmpeg-dv50-3.dv", 288000, 1, {{200000, 37, 0}}},
        Slip_Case{
            "1 byte added in the first channel of 50 Mbit/s 525/60 DV", "dv50-ntsc-4.dv", 240000, 2, {{50000, 0, 1}}}));

TEST(DvDifSlipDetail, TheFrameOfTheIssueKeepsItsAudioAndVideo) {
    // 37 bytes cut 5,000 bytes into frame 10 of 625/50: the frame is analysed to its end, its real audio holds no
    // error code, and no audio block that the slip took away is counted as one.
    const std::vector<std::uint8_t> intact = Dv_Fixture("pal-damaged-25.dv");
    const Analysed got = Analyse_Frames(Apply(intact, 10 * 144000, {{5000, 37, 0}}), 65536);
    ASSERT_EQ(got.Frames.size(), 25u);
    EXPECT_EQ(Error_Column(got.Frames[10].Errors, 1), "");
    EXPECT_EQ(Error_Column(got.Frames[10].Errors, 2), "");
    EXPECT_EQ(Error_Column(got.Frames[10].Errors, 4), "misaligned DIFs");
    EXPECT_EQ(got.Frame_Count, "Frame Count: 25");
}

TEST(DvDifSlipDetail, ASectorLostFromTheSampleKeepsEveryFrameAndEveryError) {
    // One 512-byte sector gone from the sample transfer (90 frames of 525/60) at ten places, one at a frame start,
    // others inside frames with concealed video, audio error codes and null blocks: 90 frames each time, every
    // error of the intact transfer still reported, the frame that lost the sector marked, the others unchanged.
    constexpr std::size_t Frame = 120000;
    const std::vector<std::uint8_t> intact =
        trelvox_test::Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/../../samples/tape-transfer.dv");
    ASSERT_EQ(intact.size(), 90 * Frame);
    const Analysed expected = Analyse_Frames(intact, 65536);
    ASSERT_EQ(expected.Frames.size(), 90u);
    const std::size_t Sequence = 150 * Block;
    for (const std::size_t at :
         {3 * Frame, 5 * Frame + 100, 12 * Frame + 3 * Sequence + 20 * Block + 33, 20 * Frame + 119000,
          30 * Frame + 500, 41 * Frame + 60000, 57 * Frame + Sequence + 5000, 66 * Frame + 81, 75 * Frame + 16100,
          89 * Frame + 1000}) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> cut = intact;
        cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(at), cut.begin() + static_cast<std::ptrdiff_t>(at + 512));
        const Analysed got = Analyse_Frames(cut, 65536);
        ASSERT_EQ(got.Frames.size(), 90u);
        EXPECT_EQ(got.Frame_Count, "Frame Count: 90");
        const std::size_t cut_frame = at / Frame;
        for (std::size_t frame = 0; frame < 90; ++frame) {
            const Frame_Report& want = expected.Frames[frame];
            const Frame_Report& have = got.Frames[frame];
            if (frame != cut_frame) {
                EXPECT_TRUE(have.Same_Line(want)) << "frame " << frame << ": [" << have.Errors << "]";
                continue;
            }
            EXPECT_NE(Error_Column(have.Errors, 4), "") << have.Errors;
            for (unsigned column = 1; column <= 6; ++column) {
                if (!Error_Column(want.Errors, column).empty()) {
                    EXPECT_NE(Error_Column(have.Errors, column), "") << "column " << column << ": " << have.Errors;
                }
            }
        }
    }
}

} // namespace

} // namespace dvdif_analysis_slip_test
