// DVCPRO HD 720p at 59.94 frames a second counts its time code in pairs of frames: the second frame of a pair that
// carries its first frame's time code is no repeat; a value held by more than its pair is, and a value is judged
// consecutive against the pairs' count. Other systems count every frame.
#include "dv/DvDif_Damage_Oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace dvdif_timecode_pairs_test {

using trelvox_test::Dv_Frame;
using trelvox_test::Dv_Writer;

namespace {

constexpr std::uint32_t Repeated = dv_damage::Repeated;
constexpr std::uint32_t Not_Consecutive = dv_damage::Not_Consecutive;

// frames frames of the system, the time code counted in pairs when pairs is set; edit changes frame n; the frames
// in drop are left out.
dv_test::Analysed Analyse(const char* system, bool pairs, std::size_t frames,
                          const std::function<void(std::uint64_t, Dv_Frame&)>& edit = {},
                          const std::vector<std::size_t>& drop = {}) {
    trelvox_test::Dv_Stream_Options options = dv_damage::Find_System(system)->Options;
    options.Timecode_Frame_Pairs = pairs;
    const Dv_Writer writer(options);
    Dv_Frame first;
    first.Timecode = trelvox_test::Dv_Timecode{1, 0, 0, 0, true};
    std::vector<std::uint8_t> stream;
    for (std::size_t n = 0; n < frames; ++n) {
        if (std::find(drop.begin(), drop.end(), n) != drop.end()) continue;
        Dv_Frame frame = writer.Frame_At(first, n);
        if (edit) edit(n, frame);
        writer.Write_Frame(stream, frame, n);
    }
    return dv_test::Analyse_Frames(stream, 65536);
}

std::string Marks(const dv_test::Analysed& run) {
    std::string marks;
    for (const dv_test::Frame_Report& frame : run.Frames)
        marks += frame.Timecode_Word & Repeated ? 'R' : frame.Timecode_Word & Not_Consecutive ? 'N' : '.';
    return marks;
}

} // namespace

TEST(DvDifTimecodePairs, PairsOf720pAreNoRepeats) {
    const dv_test::Analysed run = Analyse("hd-720p60", true, 12);
    ASSERT_EQ(run.Frames.size(), 12u);
    EXPECT_EQ(Marks(run), "............");
    // No frame but the first and the last is at level 3.
    for (std::size_t k = 1; k + 1 < run.Frames.size(); ++k)
        EXPECT_EQ(run.Frames[k].Level, 10) << k;
}

TEST(DvDifTimecodePairs, AValueHeldByMoreThanItsPairIsARepeat) {
    // Frame 4 carries frame 3's time code: the value of frames 2 and 3 is held by three frames.
    const auto hold = [](std::uint64_t n, Dv_Frame& frame) {
        if (n == 4) frame.Timecode = trelvox_test::Dv_Timecode{1, 0, 0, 1, true};
    };
    const dv_test::Analysed run = Analyse("hd-720p60", true, 10, hold);
    EXPECT_EQ(Marks(run), "....R.....");
    EXPECT_EQ(run.Frames[4].Level, 3);
}

TEST(DvDifTimecodePairs, ConsecutiveAgainstThePairsCount) {
    // One frame of a pair lost: the next value is the one after; a whole pair lost: it is not.
    EXPECT_EQ(Marks(Analyse("hd-720p60", true, 10, {}, {5})), ".........");
    EXPECT_EQ(Marks(Analyse("hd-720p60", true, 10, {}, {4})), ".........");
    EXPECT_EQ(Marks(Analyse("hd-720p60", true, 10, {}, {4, 5})), "....N...");
}

TEST(DvDifTimecodePairs, OtherSystemsCountEveryFrame) {
    const auto hold = [](std::uint64_t n, Dv_Frame& frame) {
        if (n == 4) frame.Timecode = trelvox_test::Dv_Timecode{1, 0, 0, 3, false};
    };
    EXPECT_EQ(Marks(Analyse("pal", false, 8, hold)), "....RN..");
    // 720p counts pairs whatever the frames around them: a value held by two frames is a pair.
    EXPECT_EQ(Marks(Analyse("hd-720p60", false, 8, hold)), ".....N..");
}

} // namespace dvdif_timecode_pairs_test
