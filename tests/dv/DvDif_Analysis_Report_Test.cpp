// The per-frame report of the DV error analysis: continuity marks, rows, levels and the three event records.
#include "dv/DvDif_Analysis_Harness.h"

#include <gtest/gtest.h>

namespace dvdif_analysis_report_test {

using namespace dv_test;
using orbicle::DvDif_Frame_Counts_Event;
using orbicle::DvDif_Frame_Event;
using orbicle::DvDif_Stream_Info_Event;

namespace {

// The rows of a level text, split into their tab-separated cells.
std::vector<std::vector<std::string>> Rows(const vosk::WideString& text) {
    // A row ends at '&', and a final '&' adds no empty row because the loop stops once start
    // reaches the end of the text. An empty text gives no rows at all.
    std::vector<std::vector<std::string>> rows;
    const std::string all = text.Encode_Utf8();
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('&', start);
        // Without a further '&', end is npos and the count is huge; substr cuts it to what is
        // left, so a last row without its '&' is still read whole.
        const std::string line = all.substr(start, end - start);
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            cells.push_back(line.substr(at, tab - at));
        // The rest after the last tab is stored even when empty, so a row whose columns all end in
        // a tab has one cell more than it has columns: 10 leading, 10 flag and 10 text columns
        // give 31 cells.
        cells.push_back(line.substr(at));
        rows.push_back(cells);
        // This exit has to come before the next line: npos + 1 wraps to 0 and the text would be
        // split from its start again, without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rows;
}

// Row cells: 0 frame, 1 absolute time, 2 time code, 3 its continuity, 4 recorded date/time, 5 its continuity,
// 6 arbitrary bits, 7 their continuity, 8 S, 9 E, 10-15 error flags 1-6, 20-25 error texts 1-6.
constexpr std::size_t Cell_Timecode = 2, Cell_Timecode_Mark = 3, Cell_Date_Time = 4, Cell_Date_Time_Mark = 5,
                      Cell_Arb = 6, Cell_Arb_Mark = 7, Cell_Start = 8, Cell_End = 9;

// The time code parts are plain numbers and are narrowed to one byte each. The drop flag is passed
// on for 625/50 as well, which lets a test show that it has no effect there.
Frame_Options Timecode_Frame(bool pal, unsigned h, unsigned m, unsigned s, unsigned f, bool drop = false) {
    Frame_Options options;
    options.Pal = pal;
    options.Has_Timecode = true;
    options.Tc_Hours = static_cast<std::uint8_t>(h);
    options.Tc_Minutes = static_cast<std::uint8_t>(m);
    options.Tc_Seconds = static_cast<std::uint8_t>(s);
    options.Tc_Frames = static_cast<std::uint8_t>(f);
    options.Tc_Drop = drop;
    return options;
}

// Runs frames built from the options without a callback (rows go to the level texts).
struct Frame_Run {
    // Kept as a member so that a test can still read the host's records and the analysis state
    // after the run.
    Analysis_Under_Test Test;
    std::vector<std::vector<std::string>> Rows_10;

    // With the callback on, the level texts stay empty and so does Rows_10; such a run is judged
    // by the host's records alone. Those records are there in both modes.
    explicit Frame_Run(const std::vector<Frame_Options>& frames, bool callback = false) {
        Test.Host.Callback = callback;
        std::vector<std::uint8_t> stream;
        for (const auto& options : frames)
            Append(stream, Frame_Builder(options).Build());
        Test.Feed_Stream(stream);
        // The last frame has no frame start after it to close it, so the input must be finished
        // before the rows are read.
        Test.Finish();
        Rows_10 = Rows(Test.Analysis.State.Level_Text_10);
    }
};

// Each frame gives one character: a blank for continuous, R for repeated, N for a discontinuity.
// The first frame has no predecessor and stays blank. The same verdict is then looked up in the
// frame event's time code word.
TEST(DvDifReport, TimecodeContinuityMarks) {
    struct Case {
        const char* Name;
        bool Pal;
        bool Drop;
        // Hours, minutes, seconds, frames, in the order Timecode_Frame takes them.
        std::vector<std::array<unsigned, 4>> Timecodes;
        std::string Marks; // continuity cell per frame
    };
    // In 525/60 frame 29 is the last of a second, so 09:59:59:29 leads to 10:00:00:00. With drop
    // frame, 00:00:59:29 must lead to 00:01:00:02, hence N for frame 0, while minute 10 keeps its
    // frame 0. In 625/50 frame 24 is the last, and going from frame 0 to 2 gives N. Two all-zero
    // codes in a row stay blank, yet the step from 0 to 5 is still N.
    const Case cases[] = {
        {"hour boundary, 525/60",
         false,
         false,
         {{9, 59, 59, 28}, {9, 59, 59, 29}, {10, 0, 0, 0}, {10, 0, 0, 0}},
         "   R"},
        {"drop frame skips frames 0 and 1", false, true, {{0, 0, 59, 28}, {0, 0, 59, 29}, {0, 1, 0, 2}}, "   "},
        {"drop frame, frame 0 of minute 1", false, true, {{0, 0, 59, 28}, {0, 0, 59, 29}, {0, 1, 0, 0}}, "  N"},
        {"drop frame kept at minute 10", false, true, {{0, 9, 59, 29}, {0, 10, 0, 0}}, "  "},
        {"625/50 second boundary", true, false, {{1, 2, 3, 24}, {1, 2, 4, 0}, {1, 2, 4, 2}}, "  N"},
        {"zero time codes are not marked repeated", true, false, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 5}}, "  N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Frame_Options> frames;
        for (const auto& t : c.Timecodes)
            frames.push_back(Timecode_Frame(c.Pal, t[0], t[1], t[2], t[3], c.Drop));
        Frame_Run run(frames);
        // A missing or surplus row would shift the marks against the frames, so the case ends here
        // if the counts differ.
        ASSERT_EQ(run.Rows_10.size(), c.Timecodes.size());
        std::string marks;
        for (const auto& row : run.Rows_10)
            marks += row[Cell_Timecode_Mark];
        EXPECT_EQ(marks, c.Marks);
        const auto events = run.Test.Host.Frames();
        for (std::size_t i = 0; i < events.size(); ++i) {
            // Bit 31 stands for R and bit 30 for N. A blank mark requires both to be clear, so
            // each bit is compared for every frame and not just where a mark is expected.
            EXPECT_EQ((events[i].Timecode_Word >> 31) & 1, c.Marks[i] == 'R' ? 1u : 0u);
            EXPECT_EQ((events[i].Timecode_Word >> 30) & 1, c.Marks[i] == 'N' ? 1u : 0u);
        }
    }
}

TEST(DvDifReport, TimecodeTextAndWord) {
    Frame_Run run({Timecode_Frame(false, 10, 0, 0, 0), Timecode_Frame(false, 0, 1, 0, 2, true),
                   Timecode_Frame(true, 23, 59, 59, 24, true)});
    ASSERT_EQ(run.Rows_10.size(), 3u);
    EXPECT_EQ(run.Rows_10[0][Cell_Timecode], "10:00:00:00");
    // The semicolon before the frame number shows drop frame; the other two rows have a colon
    // there.
    EXPECT_EQ(run.Rows_10[1][Cell_Timecode], "00:01:00;02");
    EXPECT_EQ(run.Rows_10[2][Cell_Timecode], "23:59:59:24"); // drop frame exists only in 525/60
    const auto events = run.Test.Host.Frames();
    // The word holds the seconds since midnight from bit 8 up and the frame number below: 10 hours
    // are 36000 seconds, frame 0.
    EXPECT_EQ(events[0].Timecode_Word, 36000u << 8);
    // One minute is 60 seconds, with frame 2 and 0x80 for drop frame. Bit 30 is set because the
    // code does not follow on from 10:00:00:00.
    EXPECT_EQ(events[1].Timecode_Word, (60u << 8 | 2 | 0x80 | 1u << 30));
    // The mask takes away the two mark bits, so only the time is compared: 23:59:59 is 86399
    // seconds. Bit 7 has to be clear although the options ask for drop frame.
    EXPECT_EQ(events[2].Timecode_Word & 0x3FFFFFFF, (86399u << 8 | 24));
    // The time code went back at frame 2: direction bit 1.
    EXPECT_EQ(run.Test.Host.Counts()[1]->As<DvDif_Frame_Counts_Event>().Direction_Flags &
                  orbicle::DvDif_Direction_Timecode_Back,
              orbicle::DvDif_Direction_Timecode_Back);
}

// A single byte of one time code pack is changed, so every other pack still agrees on 01:00:00:00.
// The frame is altered after it is built, which is why Frame_Run, which takes only options, is not
// used.
TEST(DvDifReport, DifferentTimecodesInOneFrameAreIncoherent) {
    Frame_Options options = Timecode_Frame(true, 1, 0, 0, 0);
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // The time code pack of SSYB 3 of the last subcode block of sequence 5 says another time.
    frame[builder.Sequence_Offset(0, 5) + 2 * Block + 3 + 8 * 3 + 3 + 2] = 0x07;
    Analysis_Under_Test test;
    // The row texts are written only without a callback, and this test reads its cells from them.
    test.Host.Callback = false;
    test.Feed_Stream(frame);
    test.Finish();
    const auto rows = Rows(test.Analysis.State.Level_Text_10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][Cell_Timecode], "01:00:00:00"); // the first value is kept
    // Error 3 has its flag in cell 10 + 2 and its text in cell 20 + 2; the flag is the error's own
    // number.
    EXPECT_EQ(rows[0][12], "3");
    EXPECT_EQ(rows[0][22], "Timecode incoherency, first detected value is used");
    EXPECT_NE(test.Host.Field("Errors_Stats_End_03").find("Frame count with DV timecode incoherency: 1 frames"),
              std::string::npos);
}

// Three frames cover both sides of the century split and both systems. Two-digit years from 75 up
// are read as 19xx, and 74 as 2074.
TEST(DvDifReport, RecordedDateAndTimeTexts) {
    Frame_Options options;
    options.Has_Date = true;
    options.Has_Time = true;
    options.Year = 74;
    options.Month = 6;
    options.Day = 20;
    options.Hours = 13;
    options.Minutes = 14;
    options.Seconds = 15;
    options.Frames = 10;
    Frame_Options seventy_five = options;
    seventy_five.Year = 75;
    seventy_five.Seconds = 16;
    seventy_five.Frames = 45; // no frame value
    Frame_Options ntsc = options;
    ntsc.Pal = false;
    ntsc.Seconds = 17;
    ntsc.Frames = 29;
    Frame_Run run({options, seventy_five, ntsc});
    ASSERT_EQ(run.Rows_10.size(), 3u);
    // Frame 10 of 625/50 lies 10 x 40 ms into the second, which gives .400.
    EXPECT_EQ(run.Rows_10[0][Cell_Date_Time], "2074-06-20 13:14:15.400");
    // A frame number that 625/50 cannot have leaves four blanks in place of the fraction, so the
    // cell keeps its width.
    EXPECT_EQ(run.Rows_10[1][Cell_Date_Time], "1975-06-20 13:14:16    ");
    // The fraction is built from whole milliseconds per frame: 29 x 33 gives .957, not the .967 of
    // the exact 525/60 frame duration.
    EXPECT_EQ(run.Rows_10[2][Cell_Date_Time], "2074-06-20 13:14:17.957");

    const auto events = run.Test.Host.Frames();
    // The year starts at bit 17, above the seconds of the day: 13:14:15 is 47655, and even the
    // largest value, 86399, fits in the 17 bits below.
    EXPECT_EQ(events[0].Recorded_Date_Time_Word, 74u << 17 | (13 * 3600 + 14 * 60 + 15));
    // Month in bits 12-15, day in bits 7-11, frames in bits 0-6.
    EXPECT_EQ(events[0].Month_Day_Frames >> 12, 6);
    EXPECT_EQ((events[0].Month_Day_Frames >> 7) & 0x1F, 20);
    EXPECT_EQ(events[0].Month_Day_Frames & 0x7F, 10);
    EXPECT_EQ(events[1].Month_Day_Frames & 0x7F, 0x7F);
    const auto counts = run.Test.Host.Counts();
    // The second form packs the day one bit lower, from bit 6, and leaves six bits for the frames:
    // 6 << 12 | 20 << 6 is 0x6500. Its mark for no frame number is therefore 0x3F instead of 0x7F.
    EXPECT_EQ(counts[0]->As<DvDif_Frame_Counts_Event>().Month_Day_Frames_2, 0x6500 | 10);
    EXPECT_EQ(counts[1]->As<DvDif_Frame_Counts_Event>().Month_Day_Frames_2, 0x6500 | 0x3F);
}

TEST(DvDifReport, FrameWithoutTimecodeDateOrTimeHasTheNoneWords) {
    Frame_Run run({Frame_Options()});
    const auto events = run.Test.Host.Frames();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Code, orbicle::Event_Code_DvDif_Frame);
    // The seconds field is filled with ones, 0x7FFFF, far above the 86399 of a real time, and the
    // frame field holds 0x3F. The drop and mark bits stay clear.
    EXPECT_EQ(events[0].Timecode_Word, 0x07FFFF3Fu);
    EXPECT_EQ(events[0].Recorded_Date_Time_Word, 0x00FFFFFFu);
    EXPECT_EQ(events[0].Month_Day_Frames, 0xFF7F);
    EXPECT_EQ(events[0].Error_Text, nullptr);
    EXPECT_EQ(events[0].Level, 3); // frame 0 and the last frame
    const auto counts = run.Test.Host.Counts()[0]->As<DvDif_Frame_Counts_Event>();
    EXPECT_EQ(counts.Month_Day_Frames_2, 0xF7FF);
    // The track number field, bits 1 to 23, is all ones when no track number was read; bit 0 is
    // clear.
    EXPECT_EQ(counts.Track_Word, 0x00FFFFFEu);
    EXPECT_EQ(counts.Header.Stream_Offset, 0u);
    EXPECT_EQ(counts.Header.Frame_Number, 0u);
    ASSERT_EQ(run.Rows_10.size(), 1u);
    EXPECT_EQ(run.Rows_10[0][0], "       0");
    EXPECT_EQ(run.Rows_10[0][1], "00:00:00.000");
    EXPECT_EQ(run.Rows_10[0][Cell_Timecode], "XX:XX:XX:XX");
    EXPECT_EQ(run.Rows_10[0][Cell_Date_Time], "XXXX-XX-XX XX:XX:XX.XXX");
    EXPECT_EQ(run.Rows_10[0][Cell_Arb], "0");
    // 10 row flag columns and 10 error-text columns, each ended by a tab.
    EXPECT_EQ(run.Rows_10[0].size(), 31u);
}

// Even sequences carry month 13 and odd ones the impossible year, each with the other date parts
// in range. One bad part must be enough to drop the whole date, so the word equals that of a frame
// without any date.
TEST(DvDifReport, OutOfRangeDatePacksAreAbsent) {
    Frame_Options options;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // AAUX recording date packs (audio block 2 of each sequence) with year 165 (all ones) and with month 13.
    for (unsigned sequence = 0; sequence < 12; ++sequence) {
        // The 3 skips the block's ID; the five pack bytes follow it directly.
        std::uint8_t* pack = frame.data() + builder.Audio_Offset(0, sequence, 2) + 3;
        const std::uint8_t year_all_ones[5] = {0x52, 0xFF, 0xC1, 0xE1, 0xFF};
        // The month is BCD in the low five bits: 0xF3 & 0x1F is 0x13, read as 13.
        const std::uint8_t month_13[5] = {0x52, 0xFF, 0xC1, 0xF3, 0x99};
        std::memcpy(pack, sequence % 2 ? year_all_ones : month_13, 5);
    }
    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    const auto events = test.Host.Frames();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Recorded_Date_Time_Word, 0x00FFFFFFu);
}

TEST(DvDifReport, RecordedTimeJumpOpensARangeUnlessItIsARecordingStart) {
    auto at = [](unsigned seconds, bool start) {
        Frame_Options options;
        options.Has_Date = true;
        options.Has_Time = true;
        options.Year = 5;
        options.Month = 1;
        options.Day = 2;
        options.Hours = 10;
        options.Minutes = 0;
        options.Seconds = static_cast<std::uint8_t>(seconds);
        // The flag is inverted in the stream: a cleared bit marks the start of a recording.
        options.Rec_Start = !start;
        return options;
    };
    Frame_Run run(
        {at(0, false), at(0, false), at(1, false), at(30, false), at(31, false), at(50, true), at(50, false)});
    ASSERT_EQ(run.Rows_10.size(), 7u);
    std::string marks;
    std::string starts;
    for (const auto& row : run.Rows_10) {
        marks += row[Cell_Date_Time_Mark];
        starts += row[Cell_Start];
    }
    // The time has whole seconds only, so the same second again (frame 1) and the next second
    // (frame 2) are both continuous. The jumps 1 to 30 and 31 to 50 are marked, the second one
    // even though a recording starts there.
    EXPECT_EQ(marks, "   N N ");
    EXPECT_EQ(starts, "     S ");
    const auto events = run.Test.Host.Frames();
    EXPECT_EQ(events[3].Level, 3);
    EXPECT_EQ(events[5].Level, 5); // a recording start: no level-3 mark, no new range
    EXPECT_EQ(events[5].Recorded_Date_Time_Word & (1u << 29), 1u << 29);
    // Bit 29 tells the recording start and bit 30 the discontinuity; here they are set together.
    EXPECT_EQ(events[5].Recorded_Date_Time_Word & (1u << 30), 1u << 30);
    // Frame 3 opens the second range. Frame 5 is marked N as well but adds none, since a new
    // recording explains its jump.
    EXPECT_EQ(run.Test.Analysis.State.Discontinuity_Ranges.size(), 2u);
    EXPECT_EQ(run.Test.Analysis.State.Discontinuity_Ranges[1].Start_Frame, 3u);
}

TEST(DvDifReport, RecordingEndGivesE) {
    Frame_Options end;
    // Like the start flag, the end flag is active when cleared. The frame stands in the middle
    // because the first and last frames get level 3 anyway, which would hide the level 5 expected
    // here.
    end.Rec_End = false;
    Frame_Run run({Frame_Options(), end, Frame_Options()});
    ASSERT_EQ(run.Rows_10.size(), 3u);
    EXPECT_EQ(run.Rows_10[1][Cell_End], "E");
    EXPECT_EQ(run.Test.Host.Frames()[1].Level, 5);
    EXPECT_EQ(run.Test.Host.Frames()[1].Recorded_Date_Time_Word & (1u << 28), 1u << 28);
}

TEST(DvDifReport, ArbitraryBitContinuity) {
    // A counting sequence 0..11, then a repeat, then a jump.
    std::vector<Frame_Options> frames;
    for (unsigned arb : {1u, 2u, 3u, 3u, 4u, 9u, 10u}) {
        Frame_Options options;
        options.Arb = static_cast<std::uint8_t>(arb);
        frames.push_back(options);
    }
    Frame_Run run(frames);
    std::string marks;
    for (const auto& row : run.Rows_10)
        marks += row[Cell_Arb_Mark];
    EXPECT_EQ(marks, "   R N ");
    const auto events = run.Test.Host.Frames();
    // The value sits in the low four bits, 0x10 says that one is present, 0x80 marks a repeat and
    // 0x40 a jump.
    EXPECT_EQ(events[3].Arbitrary_Bits, 0x10 | 3 | 0x80);
    EXPECT_EQ(events[3].Level, 9);
    EXPECT_EQ(events[5].Arbitrary_Bits, 0x10 | 9 | 0x40);
}

TEST(DvDifReport, ArbitraryBitReferenceWrapsFromElevenOnly) {
    // The counting sequence wraps from B to 0; a recorder that writes C, D, E over and over breaks it once per
    // round, when E is followed by C.
    const auto marks_of = [](std::initializer_list<unsigned> values) {
        std::vector<Frame_Options> frames;
        for (unsigned arb : values) {
            Frame_Options options;
            options.Arb = static_cast<std::uint8_t>(arb);
            frames.push_back(options);
        }
        Frame_Run run(frames);
        std::string marks;
        for (const auto& row : run.Rows_10)
            marks += row[Cell_Arb_Mark];
        return marks;
    };
    // Beyond B the expected next value is still one more, so C, D, E run on without a mark; only
    // the steps from E back to C, at frames 3 and 6, are N.
    EXPECT_EQ(marks_of({0xC, 0xD, 0xE, 0xC, 0xD, 0xE, 0xC, 0xD, 0xE}), "   N  N  ");
    EXPECT_EQ(marks_of({9, 10, 11, 0, 1}), "     ");
}

TEST(DvDifReport, StreamInfoOfAPalFrame) {
    // The callback is on here, so the run is judged by the host's records and Rows_10 is empty.
    Frame_Run run({Frame_Options()}, true);
    const auto infos = run.Test.Host.Of(orbicle::Event_Code_DvDif_Stream_Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0]->With_Source_Name);
    const auto info = infos[0]->As<DvDif_Stream_Info_Event>();
    EXPECT_EQ(info.Header.Record_Size, 376u);
    EXPECT_EQ(info.Width, 720u);
    EXPECT_EQ(info.Height, 576u);
    EXPECT_EQ(info.Chroma_Subsampling, 1);
    EXPECT_EQ(info.Reserved1, -1);
    EXPECT_EQ(info.Aspect_Ratio_Numerator, 4u);
    EXPECT_EQ(info.Aspect_Ratio_Denominator, 3u);
    EXPECT_EQ(info.Frame_Rate_Numerator, 25u);
    EXPECT_EQ(info.Frame_Rate_Denominator, 1u);
    EXPECT_EQ(info.Audio_Sampling_Rate, 48000u);
    EXPECT_EQ(info.Audio_Rate_Present, 1u);
    EXPECT_EQ(info.Audio_Channels, 2u);
    EXPECT_EQ(info.Audio_Bits_Per_Sample, 16u);
    EXPECT_EQ(info.Closed_Captions, 0u);
    // Records per frame, in order: stream information, counts, frame.
    ASSERT_EQ(run.Test.Host.Records.size(), 3u);
    EXPECT_EQ(run.Test.Host.Records[1].Code, orbicle::Event_Code_DvDif_Frame_Counts);
    EXPECT_FALSE(run.Test.Host.Records[1].With_Source_Name);
    EXPECT_EQ(run.Test.Host.Records[2].Code, orbicle::Event_Code_DvDif_Frame);
    EXPECT_EQ(run.Test.Host.Records[2].Size, 24u);
}

TEST(DvDifReport, BalancedChannelsAreTwoChannels) {
    Frame_Options options;
    options.Two_Channels = true;
    options.Apt = 1;
    options.Disp = 2;
    Frame_Run run({options, options}, true);
    const auto infos = run.Test.Host.Of(orbicle::Event_Code_DvDif_Stream_Info);
    // Stream information is sent once per frame, not once per stream.
    ASSERT_EQ(infos.size(), 2u);
    const auto info = infos[1]->As<DvDif_Stream_Info_Event>();
    EXPECT_EQ(info.Chroma_Subsampling, 2); // 4:2:2
    EXPECT_EQ(info.Aspect_Ratio_Numerator, 16u);
    EXPECT_EQ(info.Audio_Channels, 4u);
    const auto counts = run.Test.Host.Counts();
    for (const auto* record : counts) {
        // One channel of 625/50 has 12 sequences of 150 blocks, 1800 in all. Of each 150, 135 are
        // video and 9 audio, which makes 1728 seen blocks per channel; the header, subcode and
        // VAUX blocks do not count as seen.
        EXPECT_EQ(record->As<DvDif_Frame_Counts_Event>().Blocks_Per_Frame, 3600u);
        EXPECT_EQ(std::count(record->Block_Status.begin(), record->Block_Status.end(), 1), 2 * 1728);
    }
}

TEST(DvDifReport, ConcealmentPercentageCountsBothChannels) {
    Frame_Options options;
    options.Two_Channels = true;
    Frame_Builder builder(options);
    auto frame = builder.Build();
    // 81 blocks in each channel make 162 out of 2 x 1620 video blocks, which is 5.00%. Measured
    // against one channel alone it would read 10.00%.
    for (unsigned dbn = 0; dbn < 81; ++dbn) {
        Set_Sta(frame, builder.Video_Offset(0, 0, dbn), 0x2);
        Set_Sta(frame, builder.Video_Offset(1, 0, dbn), 0x2);
    }
    Analysis_Under_Test test;
    test.Feed_Stream(frame);
    test.Finish();
    EXPECT_EQ(Error_Column(test.Host.Counts()[0]->Error_Text, 1), " 5.00% (     162 \"2\" errors)");
}

TEST(DvDifReport, SttsFluctuationFlagsTheFramesOfContainerRanges) {
    Analysis_Under_Test test;
    // The analysis state owns the ranges, and they have to be in place before the first frame is
    // fed.
    test.Analysis.State.Container_Frame_Ranges = std::make_unique<std::vector<orbicle::Container_Frame_Range>>(
        std::vector<orbicle::Container_Frame_Range>{{2, 4, 1000}, {6, 7, 1000}});
    const auto stream = Repeat(Frame_Builder(Frame_Options()).Build(), 9);
    test.Feed_Stream(stream);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 9u);
    std::string flagged;
    for (const auto* record : counts)
        flagged += Error_Column(record->Error_Text, 6) == "stts flucuation" ? '6' : '.';
    // The end of a range is exclusive: {2, 4} flags frames 2 and 3, and {6, 7} flags frame 6
    // alone, hence the count of 3 below.
    EXPECT_EQ(flagged, "..66..6..");
    EXPECT_EQ(test.Analysis.State.Frames_With_Stts_Fluctuation, 3u);
    EXPECT_EQ(test.Analysis.State.Frames_With_Error_Except_Arb, 3u);
}

TEST(DvDifReport, LevelsOfRowsAndLevelTexts) {
    // Frame 0: level 3; frame 1: clean (10); frame 2: arbitrary-bit repeat (9); frame 3: recording start (5);
    // frame 4: last (3).
    Frame_Options clean;
    Frame_Options arb_one = clean;
    arb_one.Arb = 1;
    Frame_Options start = clean;
    start.Rec_Start = false;
    Frame_Run run({clean, arb_one, arb_one, start, clean});
    const auto events = run.Test.Host.Frames();
    ASSERT_EQ(events.size(), 5u);
    std::vector<int> levels;
    for (const auto& event : events)
        levels.push_back(event.Level);
    // A lower number is a weightier row. The first and last frames are always 3, so the other
    // levels are tried on the three frames between them.
    EXPECT_EQ(levels, (std::vector<int>{3, 10, 9, 5, 3}));
    const auto& state = run.Test.Analysis.State;
    // A row goes into the text of its own level and of every higher number. Of 3, 10, 9, 5, 3, all
    // five reach text 10, four reach 09, three reach 05 and two reach 03.
    EXPECT_EQ(Rows(state.Level_Text_10).size(), 5u);
    EXPECT_EQ(Rows(state.Level_Text_09).size(), 4u);
    EXPECT_EQ(Rows(state.Level_Text_05).size(), 3u);
    EXPECT_EQ(Rows(state.Level_Text_03).size(), 2u);

    Frame_Run with_callback({clean, arb_one}, true);
    EXPECT_TRUE(with_callback.Test.Analysis.State.Level_Text_10.empty());
    EXPECT_TRUE(with_callback.Test.Analysis.State.Level_Text_03.empty());
}

TEST(DvDifReport, FrameTimesFollowTheSystem) {
    Analysis_Under_Test test;
    const auto frame = Frame_Builder(Frame_Options()).Build();
    auto stream = Repeat(frame, 2);
    Frame_Options ntsc;
    ntsc.Pal = false;
    Append(stream, Frame_Builder(ntsc).Build());
    test.Feed_Stream(stream);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 3u);
    // Times are in nanoseconds, 40 ms per 625/50 frame. A frame starts at the sum of the durations
    // before it, so the 525/60 frame starts at 80 ms and only its own duration differs.
    EXPECT_EQ(counts[1]->As<DvDif_Frame_Counts_Event>().Header.PTS, 40000000u);
    EXPECT_EQ(counts[2]->As<DvDif_Frame_Counts_Event>().Header.PTS, 80000000u);
    // 1001/30000 of a second, cut to whole nanoseconds.
    EXPECT_EQ(counts[2]->As<DvDif_Frame_Counts_Event>().Header.Duration, 33366666u);
    EXPECT_EQ(counts[2]->As<DvDif_Frame_Counts_Event>().Header.Stream_Offset, 2u * 144000);
}

TEST(DvDifReport, TrackNumbersOfConsecutiveFrames) {
    // Absolute track numbers in the subcode of channel 0 (IEC 61834-4): 12 tracks per 625/50 frame. Every SSYB
    // triple holds the number of the track of its DIF sequence.
    auto build = [](unsigned first_track) {
        Frame_Options options;
        Frame_Builder builder(options);
        auto frame = builder.Build();
        for (unsigned sequence = 0; sequence < 12; ++sequence) {
            const unsigned track = first_track + sequence;
            // The number is shifted up by one bit and spread over three bytes, lowest first. Track
            // 100 gives 0xC8, 0, 0; track 511 gives 0xFE, 0x03, 0.
            const unsigned abst[3] = {(track << 1) & 0xFF, (track >> 7) & 0xFF, (track >> 15) & 0xFF};
            for (unsigned s = 0; s < 2; ++s)
                for (unsigned k = 0; k < 6; ++k) {
                    std::uint8_t* ssyb =
                        frame.data() + builder.Sequence_Offset(0, sequence) + (1 + s) * Block + 3 + 8 * k;
                    // Each byte is split across the SSYB's two ID bytes: 0xC8 puts C in the low
                    // half of the first and 8 in the high half of the second. The other halves
                    // hold different fields and must be kept.
                    ssyb[0] = static_cast<std::uint8_t>((ssyb[0] & 0xF0) | abst[k % 3] >> 4);
                    ssyb[1] = static_cast<std::uint8_t>((abst[k % 3] & 0x0F) << 4 | (ssyb[1] & 0x0F));
                }
        }
        return frame;
    };
    std::vector<std::uint8_t> stream;
    for (unsigned first : {100u, 112u, 124u, 124u, 500u})
        Append(stream, build(first));
    Analysis_Under_Test test;
    test.Feed_Stream(stream);
    test.Finish();
    const auto counts = test.Host.Counts();
    ASSERT_EQ(counts.size(), 5u);
    std::vector<std::uint32_t> words;
    for (const auto* record : counts)
        words.push_back(record->As<DvDif_Frame_Counts_Event>().Track_Word);
    // The reported number is that of the frame's first track, held from bit 1 up.
    EXPECT_EQ((words[0] >> 1) & 0x7FFFFF, 100u);
    EXPECT_EQ((words[1] >> 1) & 0x7FFFFF, 112u);
    // The next frame starts 12 tracks on, 100 to 112, so bits 30 and 31 stay clear. They mark
    // discontinuity and repeat as in the time code word: 124 after 124 sets bit 31, and 500 after
    // 124 sets bit 30.
    EXPECT_EQ(words[1] & 0xC3000000, 0x03000000u); // paired, no mark
    EXPECT_EQ(words[3] >> 30, 2u);                 // repeated
    EXPECT_EQ(words[4] >> 30, 1u);                 // discontinuity
}

} // namespace

} // namespace dvdif_analysis_report_test
