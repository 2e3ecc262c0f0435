// The end-of-stream summary of the DV error analysis and its "Errors_Stats" fields.
#include "dv/DvDif_Analysis_Harness.h"

#include <gtest/gtest.h>

namespace dvdif_analysis_summary_test {

using namespace dv_test;

namespace {

TEST(DvDifSummary, HeaderLineOfTheFrameRows) {
    Analysis_Under_Test test;
    test.Feed_Stream(Frame_Builder(Frame_Options()).Build());
    test.Finish();
    // The whole line is compared, so the tabs and the spaces that pad "Recorded date/time" are
    // part of the result and a changed column breaks it.
    EXPECT_EQ(
        test.Host.Field("Errors_Stats_Begin"),
        "Frame # \tAbsolute time\tDV timecode\tN\tRecorded date/time     \tN\tA\tN\tS\tE\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0"
        "\t1\t2\t3\t4\t5\t6\t7\t8\t9\t0");
    EXPECT_TRUE(test.Host.Video_Stream);
}

TEST(DvDifSummary, CleanStreamHasNoIdentifiedErrors) {
    Analysis_Under_Test test;
    test.Feed_Stream(Repeat(Frame_Builder(Frame_Options()).Build(), 100));
    test.Finish();
    // The 05 text opens with the frame count, and "&&" separates it from the verdict. The 03 text
    // holds the verdict alone. With the harness defaults the plain "Errors_Stats_End" equals the
    // 05 text.
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_05"), "Frame Count: 100&&No identified errors");
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_03"), "No identified errors");
    EXPECT_EQ(test.Host.Field("Errors_Stats_End"), "Frame Count: 100&&No identified errors");
    EXPECT_EQ(test.Host.Field("FrameCount_Speed"), "100");
    EXPECT_EQ(test.Host.Frames().size(), 100u);
    // With a callback the rows go to the caller, not to the level texts.
    EXPECT_EQ(test.Host.Field("Errors_Stats_03"), "");
    EXPECT_EQ(test.Host.Field("Errors_Stats"), "");
}

// Finish is called with nothing fed, and the count is still 1, so a count of 1 does not prove that
// a frame was read.
TEST(DvDifSummary, EmptyStreamStillReportsOneFrame) {
    Analysis_Under_Test test;
    test.Finish();
    EXPECT_EQ(test.Host.Field("FrameCount_Speed"), "1");
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_05"), "Frame Count: 1&&No identified errors");
}

TEST(DvDifSummary, StopLeavesOutTheFrameItCut) {
    const std::vector<std::uint8_t> frame = Frame_Builder(Frame_Options()).Build();
    // Three whole frames and the first half of a fourth. The first two cases use these same bytes
    // and differ only in the stop flag: 4 frames are reported without it, 3 with it.
    std::vector<std::uint8_t> cut = Repeat(frame, 3);
    cut.insert(cut.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2));
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Stream;
        bool Stopped;
        std::size_t Frames;
        const char* Summary;
    } cases[] = {
        // The end of a stream cuts a frame: it is reported, with its missing places.
        {"cut stream", cut, false, 4, "Frame Count: 4&&Frame count with DIF incoherency: 1 frame"},
        // A stop cuts it: no frame of the tape, and not counted.
        {"stopped inside a frame", cut, true, 3, "Frame Count: 3&&No identified errors"},
        // A stop after a whole frame keeps that frame.
        {"stopped after a frame", Repeat(frame, 3), true, 3, "Frame Count: 3&&No identified errors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Analysis_Under_Test test;
        test.Host.Stopped = c.Stopped;
        // A stream without size, as a pipe gives it.
        for (std::size_t at = 0; at < c.Stream.size(); at += 65536)
            test.Feed(c.Stream.data() + at, std::min<std::size_t>(65536, c.Stream.size() - at));
        test.Finish();
        const auto frames = test.Host.Frames();
        ASSERT_EQ(frames.size(), c.Frames);
        EXPECT_EQ(test.Host.Field("FrameCount_Speed"), std::to_string(c.Frames));
        // Only the beginning is compared, because a summary with errors goes on after the frame
        // count lines. For the first case the expected text ends at "1 frame", before the rest of
        // that line.
        EXPECT_EQ(test.Host.Field("Errors_Stats_End_05").substr(0, std::string_view(c.Summary).size()), c.Summary);
        const auto counts = test.Host.Counts();
        // This has to be an ASSERT: the next check dereferences the last entry, which exists only
        // if the list is not empty.
        ASSERT_EQ(counts.size(), c.Frames);
        // Column 4 is the DIF incoherency mark. The last reported frame carries it only when the
        // end of the stream cut it. After a stop the last one left is a whole frame, so the column
        // is empty.
        EXPECT_EQ(Error_Column(counts.back()->Error_Text, 4).empty(), c.Stopped) << counts.back()->Error_Text;
    }
}

TEST(DvDifSummary, ErrorCountsRangesAndPercentages) {
    Frame_Options options;
    options.Has_Date = true;
    options.Has_Time = true;
    options.Year = 5;
    options.Month = 3;
    options.Day = 9;
    options.Hours = 10;
    options.Minutes = 20;
    options.Has_Timecode = true;
    options.Tc_Hours = 1;
    Frame_Builder builder(options);

    std::vector<std::uint8_t> stream;
    // Build reads the options anew at each call, so one builder gives frames 0 to 3 with time
    // codes 01:00:00:00 to 01:00:00:03 and recorded seconds 0 to 3. These steps of one second per
    // frame do not split the range.
    for (unsigned i = 0; i < 4; ++i) {
        builder.Options.Seconds = static_cast<std::uint8_t>(i);
        builder.Options.Tc_Frames = static_cast<std::uint8_t>(i);
        auto frame = builder.Build();
        // The one error of the stream: a single video block of frame 1 gets status 0xA, which the
        // summary lists under "A".
        if (i == 1) Set_Sta(frame, builder.Video_Offset(0, 0, 0), 0xA);
        Append(stream, frame);
    }
    // A break of time code and recorded time at frame 4, then one more frame.
    builder.Options.Seconds = 40;
    // The time code jumps from 01:00:00:03 to 01:00:09:00 and the recorded time from second 3 to
    // second 40, so a second range must start at frame 4.
    builder.Options.Tc_Seconds = 9;
    builder.Options.Tc_Frames = 0;
    Append(stream, builder.Build());
    builder.Options.Seconds = 41;
    builder.Options.Tc_Frames = 1;
    Append(stream, builder.Build());

    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_03"),
              "Frame count with video error concealment: 1 frames &Total video error concealment:         1 errors ("
              "       1 \"A\" errors)");
    // Frame 4 starts at 4 x 40 ms = 00:00:00.160, and one bad frame in six gives 16.67%. Error
    // counts and frame numbers are padded to eight characters, and the word stays "frames" even
    // for 1.
    EXPECT_EQ(
        test.Host.Field("Errors_Stats_End_05"),
        "Frame Count: 6&&"
        "Frame count with video error concealment: 1 frames &Total video error concealment:         1 errors ("
        "       1 \"A\" errors)&&"
        "Absolute time\tDV timecode range        \tRecorded date/time range                         \tFrame range&"
        "00:00:00.000\t01:00:00:00 - 01:00:00:03\t2005-03-09 10:20:00.000 - 2005-03-09 10:20:03.000\t"
        "       0 -        3&"
        "00:00:00.160\t01:00:09:00 - 01:00:09:01\t2005-03-09 10:20:40.000 - 2005-03-09 10:20:41.000\t"
        "       4 -        5&&"
        "Percent of frames with Error: 16.67%&"
        "Percent of frames with Error (including Arbitrary bit inconsistency): 16.67%&"
        "Percent of frames with Video Error Concealment: 16.67%");
}

TEST(DvDifSummary, LastRangeOfOneFrameShowsItsStartTexts) {
    Frame_Options options;
    options.Has_Date = true;
    options.Year = 10;
    options.Month = 1;
    options.Day = 1;
    options.Has_Timecode = true;
    options.Tc_Hours = 2;
    Frame_Builder builder(options);
    std::vector<std::uint8_t> stream = builder.Build();
    builder.Options.Tc_Frames = 1;
    Append(stream, builder.Build());
    // Only the hours change. The frame number stays 1 from the frame before, so the last range
    // reads 05:00:00:01 at both ends.
    builder.Options.Tc_Hours = 5;
    Append(stream, builder.Build());

    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();
    const std::string full = test.Host.Field("Errors_Stats_End_05");
    EXPECT_NE(full.find("00:00:00.000\t02:00:00:00 - 02:00:00:01\t2010-01-01 00:00:00.000 - 2010-01-01 XX:XX:XX:XX\t"
                        "       0 -        1&"),
              std::string::npos)
        << full;
    // The search starts at the tab before the time code, so the absolute time of this range is not
    // checked here. A range of one frame repeats its number, 2 - 2.
    EXPECT_NE(full.find("\t05:00:00:01 - 05:00:00:01\t2010-01-01 XX:XX:XX:XX - 2010-01-01 XX:XX:XX:XX\t       2 -   "
                        "     2&"),
              std::string::npos)
        << full;
}

TEST(DvDifSummary, VerbosityChoosesTheRowsAndTheEndText) {
    struct Case {
        float Verbosity;
        std::size_t Rows;
        bool Full;
    };
    // Frames: 0 (level 3), 1 (10), 2 (9: repeated arbitrary bits), 3 (5: recording start), 4 (3: last).
    Frame_Options clean;
    Frame_Options arb_one = clean;
    arb_one.Arb = 1;
    Frame_Options start = clean;
    // The flag works in reverse: false is what makes frame 3 a recording start.
    start.Rec_Start = false;
    std::vector<std::uint8_t> stream;
    for (const auto& options : {clean, arb_one, arb_one, start, clean})
        Append(stream, Frame_Builder(options).Build());
    // A frame gets a row when its level is at most ten times the verbosity: 0.3 keeps frames 0 and
    // 4, 0.5 adds frame 3, 0.9 adds frame 2 and 1.0 adds frame 1. The short end text is used only
    // at 0.3.
    for (const Case c : {Case{0.3f, 2, false}, Case{0.5f, 3, true}, Case{0.9f, 4, true}, Case{1.0f, 5, true}}) {
        SCOPED_TRACE(c.Verbosity);
        Analysis_Under_Test test;
        // Without this the rows would go to the callback and "Errors_Stats" would stay empty.
        test.Host.Callback = false;
        test.Host.Verbosity_Value = c.Verbosity;
        test.Feed_Stream(stream);
        test.Finish();
        const std::string rows = test.Host.Field("Errors_Stats");
        // Each row ends with one "&", so counting them counts the rows.
        EXPECT_EQ(static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '&')), c.Rows);
        EXPECT_EQ(test.Host.Field("Errors_Stats_End"),
                  test.Host.Field(c.Full ? "Errors_Stats_End_05" : "Errors_Stats_End_03"));
        EXPECT_EQ(test.Host.Field("Errors_Stats_10"), test.Analysis.State.Level_Text_10.Encode_Utf8());
    }
}

TEST(DvDifSummary, AudioAndOtherCountsAreListedPerChannel) {
    Frame_Options options;
    options.Pal = false;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // Sequence 7 is in the second half of the ten sequences of a 525/60 frame, which carries CH2.
    // Three blocks with the error code 0x8000 give the 3 errors listed under Dseq=7.
    for (unsigned dbn = 0; dbn < 3; ++dbn)
        Set_Samples(frame, builder.Audio_Offset(0, 7, dbn), {0x80, 0x00});
    // The first three bytes of a block are its ID. Zeroing them leaves a block that does not fit
    // its place, which counts as DIF incoherency.
    std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(builder.Video_Offset(0, 2, 7)), 3, 0);
    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    // This is an exact match, including the space after "frames", so it also proves that the 03
    // text has no percentages. Those are looked for in the 05 text, and are 100% because the
    // stream is one frame.
    EXPECT_EQ(test.Host.Field("Errors_Stats_End_03"),
              "Frame count with CH2 audio error code: 1 frames &"
              "Total audio error code for CH2:         3 errors (       3 Dseq=7)&"
              "Frame count with DIF incoherency: 1 frames ");
    const std::string full = test.Host.Field("Errors_Stats_End_05");
    EXPECT_NE(full.find("Percent of frames with Audio Errors: 100.00%&Percent of frames with DIF Incoherency: 100.00%"),
              std::string::npos)
        << full;
}

} // namespace

} // namespace dvdif_analysis_summary_test
