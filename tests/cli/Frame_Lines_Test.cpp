/*
 * Feeds start and frame events to the frontend core by hand and checks which frames it keeps, how
 * it prints them and which named sources it tells as failed. The stream fields a real analysis
 * would supply come from a fake source that the tests fill in. Its file count decides the position
 * of a started source, so it has to be raised before the start event is sent. Frames then go to
 * that position until another source starts or the core is prepared for a new opening.
 */
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>

namespace frame_lines_test {

using namespace cli_test;
using orbicle::StreamKind;
using trelvox::Frontend_Core;

namespace {

// The core holds a pointer to the fake fields, not a copy, so a test may change them after frames
// have arrived and the next call sees the change.
class FrontendFixture : public ::testing::Test {
protected:
    void SetUp() override { Core.Set_Field_Source(&Fields); }
    // A new source whose frames follow.
    void Start_Source() {
        // Raised first, because the start event opens the last position counted: the first call
        // opens position 0, the second position 1.
        ++Fields.Files;
        Send_File_Start(Core);
    }
    std::string Lines(std::uint64_t position = 0) {
        std::string out;
        Core.Format_Frame_Lines(out, position);
        return out;
    }
    Frontend_Core Core;
    Fake_Field_Source Fields;
};

using EventIntake = FrontendFixture;
using FrameLines = FrontendFixture;

// The level is what the verbosity is compared with; some tests also use it to tell one frame from
// another.
orbicle::DvDif_Frame_Event Frame_At_Level(std::uint8_t level) {
    auto event = Blank_Frame();
    event.Level = level;
    return event;
}

} // namespace

TEST_F(EventIntake, KeepsFramesOfTheStartedSourceWithTheirOwnTexts) {
    Start_Source();
    Send_Frame(Core, Frame_At_Level(3));
    Send_Frame(Core, Frame_At_Level(10), "video\t\t");
    const auto events = Core.Frame_Events_Of(0);
    ASSERT_EQ(events.size(), 2u);
    // A frame sent without a text keeps a null pointer, not an empty string.
    EXPECT_EQ(events[0].Text, nullptr);
    // The sender's text was overwritten after the call; the copy is intact.
    ASSERT_NE(events[1].Text, nullptr);
    EXPECT_STREQ(events[1].Text, "video\t\t");
    EXPECT_EQ(events[1].Level, 10);
    EXPECT_EQ(events[1].Timecode_Word, orbicle::DvDif_Timecode_None);
}

TEST_F(EventIntake, IgnoresRecordsOfOtherVersionsSizesAndParsers) {
    // Raised by hand, since Start_Source would send a start event that is accepted. The count
    // stays at 1, so the Start_Source below opens position 1, which is the one checked at the end.
    ++Fields.Files;
    Send_File_Start(Core, 1); // a start record of another version opens nothing
    Send_Frame(Core, Frame_At_Level(3));
    EXPECT_TRUE(Core.Frame_Events_Of(0).empty());

    Start_Source();
    auto event = Blank_Frame();
    // Larger than the biggest size claimed below (416), so that no claimed size reaches past the
    // buffer.
    unsigned char record[512] = {};
    // A proper frame event at the front, so that the claimed size alone is the reason for refusing
    // the next record.
    std::memcpy(record, &event, sizeof event);
    const auto handle = reinterpret_cast<std::uintptr_t>(&Core);
    Frontend_Core::Receive_Library_Event(record, 32, handle); // wrong size
    Frontend_Core::Receive_Library_Event(record, 3, handle);  // too short to hold a code
    Frontend_Core::Receive_Library_Event(nullptr, 24, handle);
    const orbicle::Event_Code others[] = {orbicle::Event_Code_DvDif_Frame_Counts, orbicle::Event_Code_Caption,
                                          orbicle::Event_Code_DvDif_Frame | 1};
    for (orbicle::Event_Code code : others) {
        // Only the code at the front changes; the bytes behind it are still those of the frame
        // event.
        std::memcpy(record, &code, sizeof code);
        Frontend_Core::Receive_Library_Event(record, 24, handle);
        Frontend_Core::Receive_Library_Event(record, 416, handle);
    }
    EXPECT_TRUE(Core.Frame_Events_Of(1).empty());
}

TEST_F(EventIntake, FramesGoToTheSourceThatSentThem) {
    Start_Source();
    Send_Frame(Core, Frame_At_Level(3));
    // The count is still 1, so this start event leads to position 0 again and the next frame joins
    // the first one instead of replacing it.
    Send_File_Start(Core); // the same source announces itself again
    Send_Frame(Core, Frame_At_Level(3));
    Start_Source();
    Send_Frame(Core, Frame_At_Level(5));
    EXPECT_EQ(Core.Frame_Events_Of(0).size(), 2u);
    ASSERT_EQ(Core.Frame_Events_Of(1).size(), 1u);
    EXPECT_EQ(Core.Frame_Events_Of(1)[0].Level, 5);
    EXPECT_TRUE(Core.Frame_Events_Of(7).empty());
}

TEST_F(EventIntake, PrepareOpenForgetsKeptFrames) {
    Start_Source();
    Send_Frame(Core, Frame_At_Level(3));
    // Also closes the started source: a frame that arrives before the next start event has nowhere
    // to go.
    Core.Prepare_Open();
    EXPECT_TRUE(Core.Frame_Events_Of(0).empty());
    Send_Frame(Core, Frame_At_Level(3)); // no started source
    EXPECT_TRUE(Core.Frame_Events_Of(0).empty());
}

TEST_F(FrameLines, CellsOfOneFrame) {
    struct Case {
        orbicle::DvDif_Frame_Event Event;
        const char* Error_Text;
        const char* Line;
    };
    auto full = Blank_Frame();
    // The last argument gives the semicolon before the frame number, as in 10:00:00;05; without it
    // the separator is a colon.
    full.Timecode_Word = Timecode(10, 0, 0, 5, true) | orbicle::DvDif_Timecode_Repeated;
    full.Recorded_Date_Time_Word = Date_Time(3, 12, 34, 56) | orbicle::DvDif_Date_Time_Not_Consecutive |
                                   orbicle::DvDif_Recording_Start | orbicle::DvDif_Recording_End;
    full.Month_Day_Frames = Month_Day(6, 20, 12); // 12 frames at 29.97: 400.4 ms
    full.Arbitrary_Bits = orbicle::DvDif_Arb_Present | orbicle::DvDif_Arb_Repeated | 0xA;

    auto no_frames = Blank_Frame(); // a recording time without frame number keeps its four blanks
    no_frames.Recorded_Date_Time_Word = Date_Time(74, 1, 2, 3);
    // Frame number 127 prints as blanks, whereas frame number 0 in the next event prints as .000.
    no_frames.Month_Day_Frames = Month_Day(1, 2, 127);
    no_frames.Arbitrary_Bits = orbicle::DvDif_Arb_Present | 3;
    no_frames.Timecode_Word = Timecode(1, 2, 3, 4) | orbicle::DvDif_Timecode_Not_Consecutive;

    auto year_75 = Blank_Frame();
    // Two-digit years turn between 74 and 75: the 74 above prints as 2074, this 75 as 1975.
    year_75.Recorded_Date_Time_Word = Date_Time(75, 23, 59, 59);
    year_75.Month_Day_Frames = Month_Day(12, 31, 0);
    year_75.Arbitrary_Bits = orbicle::DvDif_Arb_Not_Consecutive | orbicle::DvDif_Arb_Present | 0xF;

    // Errors add ten cells for the column digits and then the text cells. Columns 1 and 4 show
    // their digit at their place in the first group and their text at the same place in the
    // second.
    const std::string errors = Error_Columns({{1, " 2.2% (  30 \"A\" errors)"}, {4, "10 NULL DIFs"}});
    // Column 10 shows the digit 0, and its text follows nine empty text cells.
    const std::string only_tenth = Error_Columns({{10, "x"}});

    const Case cases[] = {
        {Blank_Frame(), nullptr, "       0\t00:00:00.000\tXX:XX:XX:XX\t \tXXXX-XX-XX XX:XX:XX.XXX\t \tX"},
        {full, nullptr, "       0\t00:00:00.000\t10:00:00;05\tR\t2003-06-20 12:34:56.400\tN\tA\tR\tS\tE"},
        {no_frames, nullptr, "       0\t00:00:00.000\t01:02:03:04\tN\t2074-01-02 01:02:03    \t \t3"},
        {year_75, nullptr, "       0\t00:00:00.000\tXX:XX:XX:XX\t \t1975-12-31 23:59:59.000\t \tF\tN"},
        {Blank_Frame(), errors.c_str(),
         "       0\t00:00:00.000\tXX:XX:XX:XX\t \tXXXX-XX-XX XX:XX:XX.XXX\t \tX\t \t \t \t1\t \t \t4\t \t \t \t \t \t "
         "\t"
         " 2.2% (  30 \"A\" errors)\t\t\t10 NULL DIFs"},
        {Blank_Frame(), only_tenth.c_str(),
         "       0\t00:00:00.000\tXX:XX:XX:XX\t \tXXXX-XX-XX XX:XX:XX.XXX\t \tX\t \t \t \t \t \t \t \t \t \t \t \t "
         "\t0\t"
         "\t\t\t\t\t\t\t\t\tx"},
    };
    for (const Case& c : cases) {
        // A new core for each case, so that its frame is number 0 at time zero.
        Frontend_Core core;
        Fake_Field_Source fields;
        core.Set_Field_Source(&fields);
        fields.Files = 1;
        Send_File_Start(core);
        auto event = c.Event;
        event.Level = 3;
        Send_Frame(core, event, c.Error_Text);
        std::string out;
        core.Format_Frame_Lines(out, 0);
        EXPECT_EQ(out, std::string(c.Line) + "\n");
    }
}

TEST_F(FrameLines, AbsoluteTimeFollowsTheFrameRate) {
    Start_Source();
    // Eight frames, so that number 7 exists. Its time is cut, not rounded: 7 / 29.97 s is 233.57
    // ms and prints as 233.
    for (int i = 0; i < 8; ++i)
        Send_Frame(Core, Frame_At_Level(3));
    // No rate at all: 29.97, so frame 7 is 233 ms.
    EXPECT_NE(Lines().find("       7\t00:00:00.233\t"), std::string::npos);
    // The rate is read when the lines are formatted, so frames already kept get new times: 7 / 25
    // s is 280 ms.
    Fields.Set(0, StreamKind::Video, "FrameRate", "25.000");
    EXPECT_NE(Lines().find("       7\t00:00:00.280\t"), std::string::npos);
    // The original rate wins whenever it reads as a number.
    Fields.Set(0, StreamKind::Video, "FrameRate_Original", "50.000");
    EXPECT_NE(Lines().find("       7\t00:00:00.140\t"), std::string::npos);
    // A rate that is no positive number falls back to 29.97.
    Fields.Set(0, StreamKind::Video, "FrameRate_Original", "-25");
    // FrameRate still holds 25.000, which would give 280 ms; an unusable original rate does not
    // fall back to it.
    EXPECT_NE(Lines().find("       7\t00:00:00.233\t"), std::string::npos);
}

TEST_F(FrameLines, VerbosityLetsLevelsThrough) {
    Start_Source();
    for (std::uint8_t level : {3, 5, 9, 10})
        Send_Frame(Core, Frame_At_Level(level));
    // Frame numbers are set to the right in eight characters, so index 7 is the last digit, which
    // is enough for four frames.
    const auto numbers = [&] {
        std::string result;
        for (const std::string& line : Split_Lines(Lines()))
            result += line.substr(7, 1);
        return result;
    };
    // Frames 0 to 3 have the levels 3, 5, 9 and 10. The results fit a verbosity counted in tenths
    // and rounded: 0.25 becomes 3 and shows level 3, 0.24 becomes 2 and shows nothing.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "01"}, {0.9f, "012"}, {1.0f, "0123"}, {10.0f, "0123"}, {0.3f, "0"}, {0.24f, ""}, {0.25f, "0"},
    };
    for (const auto& [verbosity, expected] : cases) {
        Core.Verbosity = verbosity;
        EXPECT_EQ(numbers(), expected) << verbosity;
    }
}

TEST_F(EventIntake, NamedSourcesThatFailAreToldInCommandLineOrder) {
    // 0: DV by its format, no frame; 1: frames, no format; 2: opened, not DV; 3: could not be opened;
    // 4 and 5: a folder's files, DV and not; 6: the only file of a folder, not DV.
    Fields.Set_Dv_File(0, "/v/a.dv", "25.000", false, "0");
    Start_Source();
    // Started before any frame was sent, so position 0 stays without one and the frame below goes
    // to position 1.
    Start_Source();
    Send_Frame(Core, Frame_At_Level(3));
    Fields.Set(1, StreamKind::General, "CompleteName", "/v/b.dv");
    Fields.Set(2, StreamKind::General, "CompleteName", "/v/notes.txt");
    Fields.Set(2, StreamKind::Video, "Format", "MPEG Video");
    Fields.Set_Dv_File(4, "/f/in.dv", "25.000", false, "1");
    Fields.Set(5, StreamKind::General, "CompleteName", "/f/readme.txt");
    Fields.Set(6, StreamKind::General, "CompleteName", "/g/only.bin");
    Fields.Files = 7;
    // The two numbers are a half-open range: 0, 1 covers position 0 only, and 4, 6 covers both
    // files of the folder.
    Core.Note_Source_Positions(W("a.dv"), 0, 1);
    Core.Note_Source_Positions(W("b.dv"), 1, 2);
    Core.Note_Source_Positions(W("notes.txt"), 2, 3);
    Core.Note_Source_Positions(W("missing.dv"), 3, 4);
    // With the folder flag, failures carry the files' own complete names. Without it the name is
    // told as typed: notes.txt, not /v/notes.txt.
    Core.Note_Source_Positions(W("f"), 4, 6, true);
    Core.Note_Source_Positions(W("g"), 6, 7, true);
    // The range is empty, so there is no file to tell and the folder's own name is used.
    Core.Note_Source_Positions(W("empty-folder"), 7, 7, true);
    Core.Note_Source_Positions(W("notes-again.txt"), 2, 3); // a position already told belongs to its first name
    // A name that could not be opened gets the system's reason (the names do not exist here); one without DV none;
    // a DV source without an analysed frame is a failure too.
    using Kind = trelvox::Frontend_Core::Failure_Kind;
    const auto failures = Core.Source_Failures();
    std::vector<std::tuple<std::string, std::string, Kind>> got;
    for (const auto& failure : failures)
        got.emplace_back(failure.Name.Encode_Utf8(), failure.Reason, failure.Kind);
    // b.dv is not in the list, because it has a frame.
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, Kind>>{
                       {"a.dv", "", Kind::No_Dv_Frame},
                       {"notes.txt", "", Kind::No_Dv_Stream},
                       {"missing.dv", "No such file or directory", Kind::Cannot_Open},
                       {"/f/in.dv", "", Kind::No_Dv_Frame},
                       {"/f/readme.txt", "", Kind::No_Dv_Stream},
                       {"/g/only.bin", "", Kind::No_Dv_Stream},
                       {"empty-folder", "No such file or directory", Kind::Cannot_Open}}));
    EXPECT_TRUE(Core.Holds_Dv(0));
    // Position 1 counts as DV through its frame alone, position 0 through its format alone.
    EXPECT_TRUE(Core.Holds_Dv(1));
    EXPECT_FALSE(Core.Holds_Dv(2));
}

} // namespace frame_lines_test
