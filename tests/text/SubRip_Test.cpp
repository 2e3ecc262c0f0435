// SubRip and WebVTT files: the committed fixtures end to end through the list interface (and in an AVI text
// stream), the caption text events, the time texts, the format decision, and the statistics over cue sets written
// by the tests.
#include "parsers/text/File_SubRip.h"

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace subrip_test {

using orbicle::File_SubRip;
using orbicle::StreamKind;
using orbicle::SubRip_Parse_Timestamp;
using SubRip_Run = trelvox_test::Container_Run<File_SubRip>;

namespace {

// Checks the subtitle parser at two levels. Fixtures opened through the list interface show the
// finished fields; texts run directly through File_SubRip show its cues, its caption events and
// its decision on the format. Cue sets for the statistics are written by Srt() from start, end and
// text, and read back as one string by Statistics(). Event receivers are registered before the
// run, and tests that change the process locale save the old setting and put it back, as it is
// shared by the whole process.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Reads from the first file of the list and the first stream of the kind.
std::string Library_Field(orbicle::AnalysisList& list, StreamKind kind, const char* name) {
    return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
}

// The caption text events of a log, copied out.
std::vector<orbicle::Caption_Text_Event> Captions(const framework_test::Event_Log& log) {
    std::vector<orbicle::Caption_Text_Event> records;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Caption) continue;
        EXPECT_EQ(event.Size, 352u);
        orbicle::Caption_Text_Event record;
        // Copied instead of cast, so the record is properly aligned and survives the log. Its text
        // pointers are copied as pointers and must not be followed here.
        std::memcpy(&record, event.Bytes.data(), sizeof record);
        records.push_back(record);
    }
    return records;
}

// Content texts are valid only during the call: the log keeps the record bytes, so the texts are read in the
// callback by a receiver of its own.
struct Text_Log {
    std::vector<std::u16string> Texts;
    framework_test::Event_Log Log;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* self = reinterpret_cast<Text_Log*>(handle);
        // The log gets the record first and the text is taken from the same record after it. Both
        // apply the same filter, so Texts[k] belongs to the k-th entry that Captions() returns.
        framework_test::Event_Log::Receive(record, size, reinterpret_cast<std::uint64_t>(&self->Log));
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Caption || size != 352) return;
        orbicle::Caption_Text_Event event;
        std::memcpy(&event, record, sizeof event);
        // A missing text is stored as "<null>" to keep it apart from the empty text that clears
        // the screen.
        self->Texts.push_back(event.Content ? std::u16string(event.Content) : u"<null>");
    }
    // Passes its own address as the handle, so the object must stay in place until the run is
    // over.
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Text_Log::Receive, this);
    }
};

// The fields of the statistics, as "name=value;".
std::string Statistics(SubRip_Run& run) {
    std::string text;
    for (const char* name : {"Duration", "Duration_Start", "Duration_End", "Events_Total", "Events_MinDuration",
                             "Lines_Count", "Lines_MaxCountPerEvent"})
        text += std::string(name) + '=' + run.Field(StreamKind::Text, name) + ';';
    return text;
}

// Splits a time into its parts: 3723004 ms becomes "01:02:03,004". Hours are not reduced, so from
// 100 hours on the text simply grows by a digit.
std::string Srt_Time(std::uint64_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu,%03llu",
                  static_cast<unsigned long long>(milliseconds / 3600000),
                  static_cast<unsigned long long>(milliseconds / 60000 % 60),
                  static_cast<unsigned long long>(milliseconds / 1000 % 60),
                  static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

// Start may be equal to or later than End; some cases depend on such cues being written unchanged.
struct Cue_Spec {
    std::uint64_t Start; // ms
    std::uint64_t End;
    std::string Text; // lines joined by LF
};

// Numbers the cues from 1, as the format decision expects of a first cue, and closes each with an
// empty line.
std::string Srt(const std::vector<Cue_Spec>& cues) {
    std::string text;
    for (std::size_t k = 0; k < cues.size(); ++k)
        text += std::to_string(k + 1) + "\n" + Srt_Time(cues[k].Start) + " --> " + Srt_Time(cues[k].End) + "\n" +
                cues[k].Text + "\n\n";
    return text;
}

} // namespace

TEST(SubRip, FixturesEndToEnd) {
    struct Case {
        const char* Name;
        const char* Format;
    };
    // The three files hold the same cues in effect: one, two and one lines make 4, and the span
    // from 1000 to 6000 ms gives the duration of 5000.
    for (const Case& c : {Case{"s.srt", "SubRip"}, Case{"s.vtt", "WebVTT"}, Case{"s2.srt", "SubRip"}}) {
        SCOPED_TRACE(c.Name);
        const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        EXPECT_EQ(Library_Field(list, StreamKind::General, "Format"), c.Format);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), c.Format);
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Codec"), c.Format);
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Duration"), "5000");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Duration_Start"), "1000");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Duration_End"), "6000");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Events_Total"), "3");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Events_MinDuration"), "1000");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Lines_Count"), "4");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Lines_MaxCountPerEvent"), "2");
    }
}

// An AVI text stream without a format name holding the SubRip file is described by the SubRip parser.
TEST(SubRip, AviTextStream) {
    const std::string srt = trelvox_test::Read_Fixture("s.srt");
    riff_writer::Avi_Stream text;
    text.Type = "txts";
    text.Handler = std::string(4, '\0');
    text.Format = std::string(); // a text format of no name
    text.Chunk_Type = "tx";
    // The whole SubRip file is a single chunk, so the parser inside the AVI sees the same bytes as
    // for a stand-alone file.
    text.Chunks = {srt};
    const std::string avi = riff_writer::Build_Avi_Streams({text});
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("subtitles.avi", std::vector<std::uint8_t>(avi.begin(), avi.end()));
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(path)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "SubRip");
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Events_Total"), "3");
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Lines_Count"), "4");
}

TEST(SubRip, CaptionEventsOfTheFixture) {
    for (const char* name : {"s.srt", "s.vtt"}) {
        SCOPED_TRACE(name);
        const bool webvtt = std::string(name) == "s.vtt";
        SubRip_Run run;
        Text_Log texts;
        texts.Register(run.Config);
        run.Run(trelvox_test::Read_Fixture(name));
        const std::vector<orbicle::Caption_Text_Event> records = Captions(texts.Log);
        // Three cues give five events. The first ends at 2.5 s just as the second starts, so one
        // text replaces the other directly; after the second (4 s) and the third (6 s) nothing
        // follows at once, and an empty text clears the screen.
        ASSERT_EQ(records.size(), 5u);
        ASSERT_EQ(texts.Texts.size(), 5u);
        // The line break inside a cue reaches the receiver as CR LF, and markup such as "<i>" is
        // passed on as text.
        const std::u16string expected_texts[5] = {u"Hello", u"Two lines\r\nhere", u"", u"<i>Last</i>", u""};
        const std::uint64_t pts[5] = {1000000000, 2500000000, 4000000000, 5000000000, 6000000000};
        // An event that clears the screen has no duration.
        const std::uint64_t durations[5] = {1500000000, 1500000000, 0, 1000000000, 0};
        // The number counts cues, and a clearing event repeats that of the cue it ends: 0, then 1
        // twice, then 2 twice.
        const std::uint64_t frames[5] = {0, 1, 1, 2, 2};
        for (std::size_t k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const orbicle::Caption_Text_Event& record = records[k];
            EXPECT_EQ(texts.Texts[k], expected_texts[k]);
            EXPECT_EQ(record.Header.Record_Size, 352u);
            EXPECT_EQ(record.Header.PTS, pts[k]);
            EXPECT_EQ(record.Header.DTS, pts[k]);
            EXPECT_EQ(record.Header.Duration, durations[k]);
            EXPECT_EQ(record.Header.Frame_Number, frames[k]);
            EXPECT_EQ(record.Text_Flags, webvtt ? 1 : 0);
            EXPECT_EQ(record.Carriage_Code, 255);
            EXPECT_EQ(record.Service_Code, 255);
            // The text travels in the content alone, so the grid of rows and columns stays empty
            // and its pointers null.
            EXPECT_EQ(record.Row_Count, 0u);
            EXPECT_EQ(record.Column_Count, 0u);
            EXPECT_EQ(record.Row_Values, nullptr);
            EXPECT_EQ(record.Row_Attributes, nullptr);
            EXPECT_EQ(record.Reserved1, 0);
            EXPECT_EQ(record.Reserved2, 0u);
            EXPECT_EQ(record.Header.Reserved, 0u);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
            // Compares by offset, from byte 232 up to but not including 312, to cover a range of
            // the record that is not named here.
            for (std::size_t at = 232; at < 312; ++at)
                EXPECT_EQ(bytes[at], 0) << at;
            EXPECT_EQ(record.Header.Stream_Id_Formats[record.Header.Stream_Id_Depth - 1], 0xFB);
        }
    }
}

// A seek sends the cues again from the first.
TEST(SubRip, SeekSendsAgain) {
    SubRip_Run run;
    Text_Log texts;
    texts.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("s.srt"));
    ASSERT_EQ(texts.Texts.size(), 5u);
    // Whatever the target of the seek, the parser asks for offset 0: it needs the file from its
    // start, and resetting Next_Cue makes it send the cues from the first one again.
    EXPECT_EQ(run.Parser.Seek_To(0, 5000, 0), 1);
    EXPECT_EQ(run.Parser.Goto_Offset, 0u);
    EXPECT_EQ(run.Parser.Next_Cue, 0u);
    // The parser is told its new position before it gets bytes, then receives the whole file in
    // one buffer.
    run.Parser.Set_Source_Offset(0);
    const std::string srt = trelvox_test::Read_Fixture("s.srt");
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(srt.data()), srt.size());
    // Five events of the first pass and five of the second; index 5 is therefore the first cue
    // again.
    ASSERT_EQ(texts.Texts.size(), 10u);
    EXPECT_EQ(texts.Texts[5], u"Hello");
}

TEST(SubRip, DemuxEventWithoutTheBom) {
    trelvox_test::Demux_Level demux(1);
    SubRip_Run run;
    trelvox_test::Demux_Capture capture;
    capture.Register(run.Config);
    const std::string srt = trelvox_test::Read_Fixture("s.srt");
    // The three bytes of the mark are put in front of the fixture. The single block delivered must
    // equal the fixture without them, and they must not cost a cue.
    run.Run("\xEF\xBB\xBF" + srt);
    EXPECT_TRUE(run.Parser.Has_Bom);
    ASSERT_EQ(capture.Blocks.size(), 1u);
    EXPECT_EQ(std::string(capture.Blocks[0].begin(), capture.Blocks[0].end()), srt);
    ASSERT_EQ(run.Parser.Cues.size(), 3u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "3");
}

// A text that cannot be read gives 0, the same value as a true zero time. With three parts the
// hour needs exactly two digits. Minutes and seconds are not limited to 59: 99 x 60 + 99 = 6039 s.
// Decimals after the ninth are cut off, and reading a fraction stops at the first character that
// is not a digit, so "01,5x7" is 1.5 s.
TEST(SubRip, TimeTexts) {
    struct Case {
        const char* Text;
        std::uint64_t Nanoseconds;
    };
    const Case cases[] = {
        {"00:01:02,500", 62500000000},
        {"01:02.5", 62500000000},
        {"62.5s", 62500000000},
        {"1:01:02,500", 0},   // one-digit hour
        {"100:01:02,500", 0}, // three-digit hour
        {"00:99:99.000", (99 * 60 + 99) * 1000000000ULL},
        {"00:00:01.123456789123", 1123456789},
        {"", 0},
        {"1:2", 0},
        {"ab:cd", 0},
        {"00:00:01,5x7", 1500000000},
        {"-5s", 0},
        {"s", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubRip_Parse_Timestamp(c.Text), c.Nanoseconds) << c.Text;

    // A time line's settings after the end time are dropped.
    SubRip_Run run;
    // The times have no hours here, and the settings follow the end time after a space.
    run.Run("WEBVTT\n\n00:01.000 --> 00:02.000 align:start line:0\nText\n");
    ASSERT_EQ(run.Parser.Cues.size(), 1u);
    EXPECT_EQ(run.Parser.Cues[0].Start, 1000000000u);
    EXPECT_EQ(run.Parser.Cues[0].End, 2000000000u);
}

// Seconds are read in the classic locale whatever the process locale (a "," locale made for the test).
TEST(SubRip, SecondsUnderACommaLocale) {
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // Compiles a German locale into the scratch folder, so the test does not depend on the locales
    // installed on the machine beyond the sources localedef needs.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + folder.Path + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) is needed";
    const char* saved_path = std::getenv("LOCPATH");
    // Copied before the variable is changed, since the pointer from getenv may not survive setenv.
    // The name returned by setlocale is copied for the same reason.
    const std::string saved_locpath = saved_path ? saved_path : "";
    const std::string saved_numeric = std::setlocale(LC_NUMERIC, nullptr);
    // The C library looks for the new locale in this folder, so the variable must be set before
    // setlocale is called.
    setenv("LOCPATH", folder.Path.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // Serves as a control: if the C library still read 62.5 here, the comma locale would not be
    // active and the other results would prove nothing.
    const double c_library = std::atof("62.5");
    const std::uint64_t time = SubRip_Parse_Timestamp("62.5s");
    SubRip_Run run;
    // The end time uses the form in seconds, so the locale is tested through a complete file as
    // well as by the direct call.
    run.Run("1\n00:00:01.000 --> 062.5s\nText\n");
    // The old locale and variable are back before the results are checked, because a failing
    // ASSERT leaves the test at once.
    std::setlocale(LC_NUMERIC, saved_numeric.c_str());
    // A variable that was not set before is removed again, as an empty value is not the same as
    // none.
    if (saved_path)
        setenv("LOCPATH", saved_locpath.c_str(), 1);
    else
        unsetenv("LOCPATH");
    EXPECT_EQ(c_library, 62.0); // the locale is in force: the C library stops at "."
    EXPECT_EQ(time, 62500000000u);
    ASSERT_EQ(run.Parser.Cues.size(), 1u);
    EXPECT_EQ(run.Parser.Cues[0].End, 62500000000u);
}

TEST(SubRip, FormatDecision) {
    struct Case {
        std::string Text;
        const char* Format; // "" rejected
    };
    const std::string cue = "00:00:01,000 --> 00:00:02,000\nText\n\n";
    // WEBVTT must be followed by a line end, a space or a tab. For SubRip, fitting lines are
    // weighed against others: "1", its time line and the second time line outweigh the wrong "7",
    // 3 to 1, while a lone cue numbered 5 has one of each and is refused.
    const Case cases[] = {
        {"WEBVTT\n\n00:01.000 --> 00:02.000\nText\n", "WebVTT"},
        {"WEBVTT - Title\n\n00:01.000 --> 00:02.000\nText\n", "WebVTT"},
        {"WEBVTT\tTitle\n\nNOTE a comment\n\n00:01.000 --> 00:02.000\nText\n", "WebVTT"},
        {"WEBVTTX\n" + cue, ""},
        {"1\n" + cue + "2\n" + cue + "3\n" + cue, "SubRip"},
        {"5\n" + cue, ""},
        {"1\n" + cue + "7\n" + cue, "SubRip"}, // 3 good, 1 bad
        {"", ""},
        {"Hello\nWorld\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        SubRip_Run run;
        run.Run(c.Text);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), c.Format);
        // An empty format stands for rejection, so the field and the acceptance are checked from
        // the same entry.
        EXPECT_EQ(run.Parser.Is_Accepted(), *c.Format != '\0');
    }
}

TEST(SubRip, CharacterSets) {
    // A UTF-8 file with a BOM: the BOM is not part of the first line.
    SubRip_Run bom;
    bom.Run("\xEF\xBB\xBFWEBVTT\n\n00:01.000 --> 00:02.000\n\xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(bom.Field(StreamKind::General, "Format"), "WebVTT");
    ASSERT_EQ(bom.Parser.Cues.size(), 1u);
    EXPECT_EQ(bom.Parser.Cues[0].Text, u"\u00E9t\u00E9");

    // Bytes that are not UTF-8 are decoded in the local code page: under a UTF-8 locale 0xE9 is U+FFFD.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    SubRip_Run latin;
    latin.Run("1\n00:00:01,000 --> 00:00:02,000\nd\xE9j\xE0\n");
    std::setlocale(LC_CTYPE, saved.c_str());
    ASSERT_EQ(latin.Parser.Cues.size(), 1u);
    // Each byte that cannot be decoded becomes one U+FFFD and the letters around it stay, so the
    // cue is kept.
    EXPECT_EQ(latin.Parser.Cues[0].Text, u"d\uFFFDj\uFFFD");

    // The 4 KiB detection window is UTF-8 but a later line is not: the whole file is read in the local code page
    // (no line of it lost). And a window that ends inside a UTF-8 character keeps the file UTF-8.
    std::string cues;
    // 6000 bytes of plain cues push the bad byte well past the first 4096, out of reach of the
    // detection.
    for (int k = 1; cues.size() < 6000; ++k)
        cues += std::to_string(k) + "\n00:00:01,000 --> 00:00:02,000\nText\n\n";
    const std::string late_byte = cues + "999\n00:00:01,000 --> 00:00:02,000\nd\xE9j\n";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // A speed of 0.5 selects the small window; the large one would already include the late byte
    // and the case would not arise.
    SubRip_Run late(0.5F);
    late.Run(late_byte);
    std::setlocale(LC_CTYPE, saved.c_str());
    ASSERT_FALSE(late.Parser.Cues.empty());
    EXPECT_EQ(late.Parser.Cues.back().Text, u"d\uFFFDj");

    std::string cut = "1\n00:00:01,000 --> 00:00:02,000\n";
    // Padding up to 4095 bytes puts the two bytes of the character at offsets 4095 and 4096, on
    // either side of the end of the window.
    cut += std::string(4095 - cut.size(), 'a') + "\xC3\xA9\n";
    SubRip_Run boundary(0.5F);
    boundary.Run(cut);
    ASSERT_EQ(boundary.Parser.Cues.size(), 1u);
    EXPECT_EQ(boundary.Parser.Cues[0].Text.back(), u'\u00E9');
}

// The detection window: 4 KiB at ParseSpeed 0.5 or below, 1 MiB above. A SubRip file whose first blocks are not
// cues for more than 4 KiB is rejected by the small window and read by the large one.
TEST(SubRip, DetectionWindow) {
    // The junk lines form one block of at least 8192 bytes, twice the small window, so no cue lies
    // within its reach. The 400 cues after it take about 16 KiB and fit in the large window, where
    // they outweigh the junk.
    std::string text;
    while (text.size() < 8192)
        text += "junk line that is not a cue\n";
    // An empty line ends the junk, so the number of the first cue starts a block of its own.
    text += "\n";
    for (int k = 1; k <= 400; ++k)
        text += std::to_string(k) + "\n00:00:01,000 --> 00:00:02,000\nText\n\n";
    SubRip_Run quick(0.5F);
    quick.Run(text);
    EXPECT_FALSE(quick.Parser.Is_Accepted());
    SubRip_Run full(1.0F);
    full.Run(text);
    EXPECT_TRUE(full.Parser.Is_Accepted());
}

TEST(SubRip, Statistics) {
    struct Case {
        const char* Name;
        std::vector<Cue_Spec> Cues;
        const char* Expected;
    };
    // An event is a span with an unchanged screen. In "overlap" the spans are 0 to 5, 5 to 10 and
    // 10 to 15 s, with a, a and b, then b: 3 events, 2 lines at most. "nested" gives 0 to 2, 2 to
    // 4, 4 to 10 and 12 to 13 s; the gap is no event. Lines_Count adds up the lines of the cues
    // once, however many spans show them. Cues that do not end after their start add nothing to
    // the times, the events or that sum, but their lines still count for the maximum per event.
    const Case cases[] = {
        {"overlap",
         {{0, 10000, "a"}, {5000, 15000, "b"}},
         "Duration=15000;Duration_Start=0;Duration_End=15000;Events_Total=3;Events_MinDuration=5000;Lines_Count=2;"
         "Lines_MaxCountPerEvent=2;"},
        {"gaps",
         {{0, 1000, "a"}, {2000, 3000, "b"}, {4000, 5000, "c"}},
         "Duration=5000;Duration_Start=0;Duration_End=5000;Events_Total=3;Events_MinDuration=1000;Lines_Count=3;"
         "Lines_MaxCountPerEvent=1;"},
        {"contiguous",
         {{0, 1000, "a"}, {1000, 2000, "b"}, {2000, 3000, "c"}},
         "Duration=3000;Duration_Start=0;Duration_End=3000;Events_Total=3;Events_MinDuration=1000;Lines_Count=3;"
         "Lines_MaxCountPerEvent=1;"},
        {"same times",
         {{1000, 2000, "a\nb"}, {1000, 2000, "c"}},
         "Duration=1000;Duration_Start=1000;Duration_End=2000;Events_Total=1;Events_MinDuration=1000;Lines_Count=3;"
         "Lines_MaxCountPerEvent=3;"},
        {"start not before end",
         {{1000, 2000, "a"}, {5000, 5000, "b\nc\nd"}, {6000, 4000, "e"}},
         "Duration=1000;Duration_Start=1000;Duration_End=2000;Events_Total=1;Events_MinDuration=1000;Lines_Count=1;"
         "Lines_MaxCountPerEvent=3;"},
        {"nested",
         {{0, 10000, "a"}, {2000, 4000, "b"}, {2000, 4000, "c"}, {12000, 13000, "d"}},
         "Duration=13000;Duration_Start=0;Duration_End=13000;Events_Total=4;Events_MinDuration=1000;Lines_Count=4;"
         "Lines_MaxCountPerEvent=3;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SubRip_Run run;
        run.Run(Srt(c.Cues));
        EXPECT_EQ(Statistics(run), c.Expected);
    }
    // A cue whose start is not before its end is still sent.
    SubRip_Run run;
    framework_test::Event_Log log;
    log.Register(run.Config);
    run.Run(Srt({{5000, 5000, "x"}}));
    // One event shows the text and one clears it, both at 5 s, even though the statistics below
    // report no event.
    EXPECT_EQ(log.Count(orbicle::Event_Code_Caption), 2u);
    EXPECT_EQ(Statistics(run), "Duration=;Duration_Start=;Duration_End=;Events_Total=0;Events_MinDuration=;"
                               "Lines_Count=0;Lines_MaxCountPerEvent=;");
}

// Files are held whole up to 64 MiB: a 20 MiB file, above the framework's default of 16 MiB, is read; a larger
// source is refused at its header test without being buffered.
TEST(SubRip, WholeFiles) {
    std::string text;
    text.reserve(21 << 20);
    // Fills 20 MiB with cues of about 57 bytes.
    for (int k = 1; text.size() < (20u << 20); ++k)
        text += std::to_string(k) + "\n00:00:01,000 --> 00:00:02,000\nSome text of a cue\n\n";
    SubRip_Run big;
    big.Run(text);
    EXPECT_TRUE(big.Parser.Is_Accepted());
    // Tells a complete read from one stopped at 16 MiB: 20 MiB hold about 368000 such cues, 16 MiB
    // fewer than 300000.
    EXPECT_GT(big.Parser.Cues.size(), 300000u);

    SubRip_Run huge;
    const std::string head = text.substr(0, 4096);
    // Just 4096 bytes exist; the declared size, one byte over the limit, is what has to cause the
    // refusal.
    huge.Open(head, (64u << 20) + 1);
    huge.Feed_From(0);
    EXPECT_TRUE(huge.Parser.Is_Finished());
    EXPECT_FALSE(huge.Parser.Is_Accepted());
    // 256 KiB at most, far from the 64 MiB that buffering the source would take.
    EXPECT_LE(huge.Bytes_Fed, 0x40000u);
}

TEST(SubRip, BadInput) {
    // These inputs need not be accepted; the parser must finish on them. They aim at its loops:
    // empty lines, very long lines, arrows without times.
    std::vector<std::string> inputs = {
        std::string(100000, '\n'),
        "1\n" + std::string(20000, '-') + "\n",
        "WEBVTT\n\n" + std::string(30000, '>'),
    };
    std::string storm = "WEBVTT\n\n";
    for (int k = 0; k < 20000; ++k)
        storm += "--> -->\n\n";
    inputs.push_back(storm);
    std::string empty_cues = "WEBVTT\n\n";
    // A million cues without text, all with the same times, so a cost that grew with the square of
    // the count would show.
    for (int k = 0; k < 1000000; ++k)
        empty_cues += "00:01.000 --> 00:02.000\n\n";
    inputs.push_back(empty_cues);
    const std::string srt = trelvox_test::Read_Fixture("s.srt");
    // Cuts the fixture at each byte, from the empty input to one byte short of the whole.
    for (std::size_t cut = 0; cut < srt.size(); ++cut)
        inputs.push_back(srt.substr(0, cut));
    for (const std::string& input : inputs) {
        SubRip_Run run;
        run.Run(input);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }

    // Cues that all overlap: each screen lists the first cues only, so the records stay small.
    std::string overlapping = "WEBVTT\n\n";
    // The starts lie within the first second and the ends at 99 hours, so the 20000 cues are on
    // the screen together. Listing them in full for each new start would make the texts grow with
    // the square of the count.
    for (int k = 0; k < 20000; ++k)
        overlapping += "00:00." + std::string(k < 10 ? "00" : k < 100 ? "0" : "") + std::to_string(k % 1000) +
                       " --> 99:00:00.000\nCue\n\n";
    SubRip_Run run;
    Text_Log texts;
    texts.Register(run.Config);
    run.Run(overlapping);
    // Without texts the loop below would check nothing.
    ASSERT_FALSE(texts.Texts.empty());
    // Each cue adds at most 5 characters, the 3 of "Cue" and a CR LF, which turns the limit on
    // cues into one on length.
    for (const std::u16string& text : texts.Texts)
        EXPECT_LE(text.size(), File_SubRip::Screen_Cue_Limit * 5);
}

} // namespace subrip_test
