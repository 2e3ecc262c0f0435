// The DV error analysis over streams of the project's DV writer: realistic frames (running time code, recorded
// date and time, counting arbitrary bits, absolute track numbers) at 25 and 50 Mbit/s are clean, and the damage
// the writer can place is reported where it was placed.
#include "dv/DvDif_Analysis_Harness.h"
#include "support/Dv_Writer.h"

#include <gtest/gtest.h>

namespace dvdif_analysis_writer_test {

using namespace dv_test;
using namespace trelvox_test;
using orbicle::DvDif_Frame_Counts_Event;

namespace {

// The start values sit just before rollovers, so a run of 40 frames crosses them: the time code
// reaches 1:10:00 after 10 frames in 525/60 or 5 in 625/50, and the recorded time passes midnight
// into a new year. Minute 10 is one of those where drop-frame counting skips no frame numbers.
Dv_Frame Running_Frame(bool drop_frame) {
    Dv_Frame first;
    first.Timecode = Dv_Timecode{1, 9, 59, 20, drop_frame};
    first.Recorded_Date = Dv_Date{2004, 12, 31};
    first.Recorded_Time = Dv_Time{23, 59, 59, 0xFF};
    first.Arbitrary_Bits = 5;
    return first;
}

TEST(DvDifWithWriter, RealisticStreamsAreClean) {
    struct Case {
        const char* Name;
        Dv_System System;
        Dv_Rate Rate;
        // Blocks of one channel of a frame expected with status 1. The numbers equal 144 of the
        // 150 blocks of a DIF sequence, its 135 video and 9 audio blocks: 12 * 144 = 1728 and 10 *
        // 144 = 1440.
        std::size_t Seen_Per_Channel;
    };
    const Case cases[] = {
        {"625/50 25 Mbit/s", Dv_System::System_625_50, Dv_Rate::Rate_25, 1728},
        {"525/60 25 Mbit/s", Dv_System::System_525_60, Dv_Rate::Rate_25, 1440},
        {"625/50 50 Mbit/s", Dv_System::System_625_50, Dv_Rate::Rate_50, 1728},
        {"525/60 50 Mbit/s", Dv_System::System_525_60, Dv_Rate::Rate_50, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Stream_Options options;
        options.System = c.System;
        options.Rate = c.Rate;
        options.First_Track = 1000;
        const Dv_Writer writer(options);
        // Drop-frame time code exists for 525/60 only, so this also picks the time code's flag.
        const bool ntsc = c.System == Dv_System::System_525_60;
        const auto stream = writer.Make_Stream(Running_Frame(ntsc), 40);

        Analysis_Under_Test test;
        test.Feed_Stream(stream, 1000);
        test.Finish();

        EXPECT_EQ(test.Host.Field("Errors_Stats_End_03"), "No identified errors");
        EXPECT_EQ(test.Host.Field("FrameCount_Speed"), "40");
        const auto frames = test.Host.Frames();
        ASSERT_EQ(frames.size(), 40u);
        const auto counts = test.Host.Counts();
        const std::size_t channels = c.Rate == Dv_Rate::Rate_50 ? 2 : 1;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].Timecode_Word >> 30, 0u);
            EXPECT_EQ(frames[i].Recorded_Date_Time_Word >> 28, 0u);
            EXPECT_EQ(frames[i].Arbitrary_Bits & 0xC0, 0u);
            // The low four bits count from 5 and wrap after 11, with bit 4 set throughout: frame 6
            // gives 0x1B, frame 7 gives 0x10.
            EXPECT_EQ(frames[i].Arbitrary_Bits & 0x1F, 0x10 | (5 + i) % 12);
            EXPECT_EQ(frames[i].Error_Text, nullptr);
            const auto event = counts[i]->As<DvDif_Frame_Counts_Event>();
            EXPECT_EQ(event.Blocks_Per_Frame, writer.Blocks_Per_Frame());
            // Both channels count at 50 Mbit/s, so a 625/50 frame needs 2 * 1728 = 3456.
            EXPECT_EQ(
                static_cast<std::size_t>(std::count(counts[i]->Block_Status.begin(), counts[i]->Block_Status.end(), 1)),
                c.Seen_Per_Channel * channels);
            EXPECT_EQ(event.Flags, 0u);
            // Absolute track number of the frame's first track, read from two matching copies, no mark.
            EXPECT_EQ((event.Track_Word >> 1) & 0x7FFFFF, 1000 + i * writer.Sequences_Per_Channel() * channels);
            // The track number compared above fills bits 1 to 23. Here bits 0, 24 and 25 must be
            // set and bits 30 and 31 clear; bits 26 to 29 are not checked.
            EXPECT_EQ(event.Track_Word & 0xC3000001u, 0x03000001u);
        }
        // The recorded date turns at midnight without a break: one range.
        EXPECT_EQ(test.Analysis.State.Discontinuity_Ranges.size(), 1u);
        const auto info =
            test.Host.Of(orbicle::Event_Code_DvDif_Stream_Info).back()->As<orbicle::DvDif_Stream_Info_Event>();
        // 50 Mbit/s is 4:2:2 in both systems, so the rate decides first; at 25 Mbit/s 525/60 is
        // 4:1:1 and 625/50 is 4:2:0.
        EXPECT_EQ(info.Chroma_Subsampling, channels == 2 ? 2 : ntsc ? 0 : 1);
    }
}

// Only the middle of three frames is damaged, so an error reported one frame early or late fails
// on a clean neighbour.
TEST(DvDifWithWriter, PlacedDamageIsReported) {
    Dv_Stream_Options options;
    options.System = Dv_System::System_525_60;
    const Dv_Writer writer(options);
    auto stream = writer.Make_Stream(Running_Frame(true), 3, [](std::uint64_t n, Dv_Frame& frame) {
        if (n != 1) return;
        // All 9 audio blocks of DIF sequence 0. CH1 has the first 5 of the 10 sequences, 45 audio
        // blocks, hence 9 / 45 = 20.00% below.
        for (std::uint8_t dbn = 0; dbn < 9; ++dbn)
            frame.Audio_Sample_At[Dv_Block_Key{0, 0, dbn}] = 0x8000;
        // 27 of the frame's 10 * 135 = 1350 video blocks, hence 2.00% below.
        for (std::uint8_t dbn = 0; dbn < 27; ++dbn)
            frame.Sta_At[Dv_Block_Key{0, 4, dbn}] = 0x7;
        // Both places lie among the video blocks of sequence 0, away from the audio blocks and
        // from sequence 4, so the three kinds of damage do not overlap.
        frame.Null_Blocks = {100, 101};
    });

    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_FALSE(counts[0]->Has_Error_Text);
    EXPECT_EQ(Error_Column(counts[1]->Error_Text, 1), " 2.00% (      27 \"7\" errors)");
    EXPECT_EQ(Error_Column(counts[1]->Error_Text, 2), "CH1: 20.00% ( 9 Dseq=0)");
    EXPECT_EQ(Error_Column(counts[1]->Error_Text, 4), "2 NULL DIFs");
    EXPECT_FALSE(counts[2]->Has_Error_Text);
    // With one damaged frame the totals equal that frame's own counts; the null blocks appear only
    // as a frame count.
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_03"),
              "Frame count with video error concealment: 1 frames &"
              "Total video error concealment:        27 errors (      27 \"7\" errors)&"
              "Frame count with CH1 audio error code: 1 frames &"
              "Total audio error code for CH1:         9 errors (       9 Dseq=0)&"
              "Frame count with DIF incoherency: 1 frames ");
}

} // namespace

} // namespace dvdif_analysis_writer_test
