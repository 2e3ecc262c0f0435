// Scenarist SCC files: the committed fixtures (CR LF and LF forms, the same pairs in a QuickTime "c608" track for
// the cross-check), and files written by the tests for the frame rate, the time codes and bad input.
#include "parsers/text/File_Scc.h"

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "framework/Framework_Test_Parsers.h"
#include "parsers/text/File_Eia608.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scc_test {

using orbicle::File_Scc;
using orbicle::StreamKind;
using Scc_Run = trelvox_test::Container_Run<File_Scc>;

namespace {

// Runs SCC text through File_Scc and checks three outputs: the text fields, the caption events
// with their times, and whether the source is accepted. The fixtures are compared with each other
// field by field and with the QuickTime track through the list interface; the other inputs are
// mostly written here, with Scc() putting the header in front of lines of a time code, a tab and
// hexadecimal pairs. Event logs and a default frame rate must be set on the configuration before
// the run, because the parser uses them while it reads.
constexpr const char* Scc_Text_Fields[] = {"Format",
                                           "ID",
                                           "FrameRate",
                                           "Delay",
                                           "TimeCode_FirstFrame",
                                           "TimeCode_Source",
                                           "TimeCode_LastFrame",
                                           "TimeCode_MaxFrameNumber",
                                           "Events_PopOn",
                                           "Lines_Count"};

// Joins the fields as "name=value;", so one comparison covers the whole list and an empty field
// still shows as "name=".
std::string Text_Fields(Scc_Run& run, std::uint64_t position = 0) {
    std::string text;
    for (const char* name : Scc_Text_Fields)
        text += std::string(name) + '=' + run.Field(StreamKind::Text, name, position) + ';';
    return text;
}

// The screen events' times (DTS, ns) and carriage codes.
std::vector<std::uint64_t> Screen_Times(const framework_test::Event_Log& log, std::vector<int>* carriage = nullptr) {
    std::vector<std::uint64_t> times;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Cea608_Caption) continue;
        // The view points into the log's bytes, so the time and the code are copied out and
        // nothing refers to the log afterwards.
        const auto& screen = *reinterpret_cast<const orbicle::Eia608_Screen_Event*>(event.Bytes.data());
        times.push_back(screen.Header.DTS);
        if (carriage) carriage->push_back(screen.Carriage_Code);
    }
    return times;
}

// The header is 18 characters and two CR LF, 22 bytes in total, before the first caption line.
std::string Scc(const std::string& lines) {
    return "Scenarist_SCC V1.0\r\n\r\n" + lines;
}

} // namespace

TEST(Scc, FixturesAndTheQuickTimeCrossCheck) {
    Scc_Run crlf;
    framework_test::Event_Log log;
    log.Register(crlf.Config);
    crlf.Run(trelvox_test::Read_Fixture("cc.scc"));
    Scc_Run lf;
    lf.Run(trelvox_test::Read_Fixture("cc-lf.scc"));
    EXPECT_EQ(crlf.Field(StreamKind::General, "Format"), "SCC");
    ASSERT_EQ(crlf.Parser.Count_Streams(StreamKind::Text), 1u);
    // Delay follows from the first time code: 00:00:01:00 is frame 30, and 30 frames at 29.97 per
    // second last 1001 ms.
    EXPECT_EQ(Text_Fields(crlf), "Format=EIA-608;ID=CC1;FrameRate=29.970;Delay=1001;TimeCode_FirstFrame=00:00:01:00;"
                                 "TimeCode_Source=Container;TimeCode_LastFrame=00:00:03:01;"
                                 "TimeCode_MaxFrameNumber=;Events_PopOn=1;Lines_Count=1;");
    EXPECT_EQ(Text_Fields(lf), Text_Fields(crlf));

    // The pairs reach the decoder from 1001 ms on, one frame (33.367 ms) apart: the caption shows at the end of
    // caption pair (the sixth pair, its repetition dropped), the screen clears at 00:00:03:00.
    std::vector<int> carriage;
    const std::vector<std::uint64_t> times = Screen_Times(log, &carriage);
    // Stops here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(times.size(), 2u);
    // The sixth pair comes 5 frames after the first: 1001 ms + 5 x 33.366667 ms = 1167.833 ms.
    EXPECT_EQ(times[0], 1001000000u + 5 * 33366667u);
    // 00:00:03:00 is frame 90, and 90 x 33.366667 ms = 3003 ms.
    EXPECT_EQ(times[1], 3003000000u);
    EXPECT_EQ(carriage, (std::vector<int>{10, 10}));

    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/cc.mov");
    ASSERT_EQ(list.Open(path), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"Format").Encode_Utf8(), "EIA-608");
    // The SCC run above supplies the expected value, so the two carriages of the same pairs must
    // agree without a fixed text here.
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"FirstDisplay_Type").Encode_Utf8(),
              crlf.Field(StreamKind::Text, "FirstDisplay_Type"));
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"CaptionServiceName").Encode_Utf8(),
              crlf.Field(StreamKind::Text, "CaptionServiceName"));
    // The "c608" sample of the first line starts at 1 s and lasts until the next line: its pairs are one frame
    // apart from its start, as in the SCC file, not spread over the sample.
    EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, u"Duration_Start").Encode_Utf8(), "1166.833");
}

TEST(Scc, DefaultFrameRate) {
    Scc_Run run;
    // At 25 frames per second 00:00:01:00 is exactly 1000 ms and a frame lasts 40 ms, which puts
    // the sixth pair at 1200 ms. The same fixture gives 1001 and 1167.833 ms at its default rate.
    run.Config.Set_File_DefaultFrameRate(25);
    framework_test::Event_Log log;
    log.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("cc.scc"));
    EXPECT_EQ(run.Field(StreamKind::Text, "FrameRate"), "25.000");
    EXPECT_EQ(run.Field(StreamKind::Text, "Delay"), "1000");
    const std::vector<std::uint64_t> times = Screen_Times(log);
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times[0], 1000000000u + 5 * 40000000u);
}

TEST(Scc, TimeCodes) {
    struct Case {
        const char* Name;
        std::string Lines;
        const char* Max_Frame; // TimeCode_MaxFrameNumber
        const char* Theory;    // TimeCode_MaxFrameNumber_Theory
    };
    // The largest frame number comes from the written time codes and not from the pairs after
    // them: 27 with two pairs stays 27, and 10 with three pairs stays 10. Lines whose times go
    // backwards are still accepted. When the frames are zero throughout, both fields stay empty.
    const Case cases[] = {
        {"frames up to 29", "00:00:00:29\t9420\r\n00:00:01:00\t9420\r\n", "29", "29"},
        {"frames field 27 starts only the 30 fps candidate", "00:00:00:27\t9420 9420\r\n00:00:01:05\t9420\r\n", "27",
         "27"},
        {"lines out of order", "00:00:05:10\t9420 9420 9420\r\n00:00:01:02\t9420\r\n00:00:00:01\t9420\r\n", "10",
         nullptr},
        {"no frames", "00:00:01:00\t9420\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scc_Run run;
        run.Run(Scc(c.Lines));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_MaxFrameNumber"), c.Max_Frame);
        // A null pointer leaves the theory field unchecked, while "" demands that it is empty.
        if (c.Theory) {
            EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_MaxFrameNumber_Theory"), c.Theory);
        }
    }
}

TEST(Scc, Rejected) {
    const std::string magic = "Scenarist_SCC V1.0";
    // The first text has 21 bytes, one short of the 22-byte header; the second has 20; the third
    // has a full header of another version.
    for (const std::string& text :
         {magic + "\r\n\r", magic + "\r\n", std::string("Scenarist_SCC V2.0\r\n\r\n00:00:01:00\t9420 9420\r\n")}) {
        Scc_Run run;
        run.Run(text);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << text.size();
    }
    // Held whole up to 64 MiB: a larger source is refused at its header test without being buffered.
    Scc_Run huge;
    const std::string head = trelvox_test::Read_Fixture("cc.scc");
    // Declares a source one byte above 64 MiB while supplying just the bytes of the fixture, so no
    // large file is needed.
    huge.Open(head, (64u << 20) + 1);
    huge.Feed_From(0);
    EXPECT_TRUE(huge.Parser.Is_Finished());
    EXPECT_FALSE(huge.Parser.Is_Accepted());
    // At most 256 KiB may be fed before the parser gives up.
    EXPECT_LE(huge.Bytes_Fed, 0x40000u);

    Scc_Run exact;
    exact.Run(magic + "\r\n\r\n"); // 22 bytes: accepted, no caption
    EXPECT_TRUE(exact.Parser.Is_Accepted());
}

TEST(Scc, TwoServices) {
    Scc_Run run;
    // The lines differ in their control codes: 0x94 is 0x14 with its parity bit and addresses CC1,
    // 0x1c addresses CC2.
    run.Run(Scc("00:00:01:00\t9420 9420 c849 942f 942f\r\n\r\n00:00:02:00\t1c20 1c20 c849 1c2f 1c2f\r\n"));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "CC2");
    // The time codes belong to the file: CC2 reports the same first and last frame as CC1 although
    // its pairs start on the second line. The test for a value comes first, since two empty fields
    // would also be equal.
    for (const char* name : {"TimeCode_FirstFrame", "TimeCode_LastFrame"}) {
        EXPECT_FALSE(run.Field(StreamKind::Text, name, 0).empty()) << name;
        EXPECT_EQ(run.Field(StreamKind::Text, name, 1), run.Field(StreamKind::Text, name, 0)) << name;
    }
}

// The inputs need not be accepted; the parser must just reach its end on them. They cover digits
// that are not hexadecimal, a hundred blank lines, time codes with letters, a sign or values out
// of range, a line of 100000 pairs, and the fixture cut at each byte.
TEST(Scc, BadInput) {
    std::vector<std::string> inputs = {
        Scc("00:00:01\r\n0\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n00:00:01:00\t94zz 9g20\r\n"),
        Scc(std::string(100, '\n') + "00:00:01:00\t9420"),
        Scc("xx:yy:zz:ww 9420\r\n-00:00:01:00\t9420\r\n99:99:99:99\t9420\r\n"),
    };
    std::string long_line = "00:00:01:00";
    for (int k = 0; k < 100000; ++k)
        long_line += "\t9420";
    inputs.push_back(Scc(long_line + "\r\n"));
    const std::string fixture = trelvox_test::Read_Fixture("cc.scc");
    // Runs from the empty input up to and including the complete fixture.
    for (std::size_t cut = 0; cut <= fixture.size(); ++cut)
        inputs.push_back(fixture.substr(0, cut));
    for (const std::string& input : inputs) {
        Scc_Run run;
        run.Run(input);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

} // namespace scc_test
