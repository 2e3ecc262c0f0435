// TTML documents: the committed fixtures end to end (file and MP4 track), the caption text events, the root and head
// declarations, the time range and time codes, the presentation statistics, the time texts and bad input.
#include "parsers/text/File_Ttml.h"

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ttml_test {

using orbicle::File_Ttml;
using orbicle::StreamKind;
using Ttml_Run = trelvox_test::Container_Run<File_Ttml>;

namespace {

// The library's interface takes its own wide string type, so paths, options and field names
// written as UTF-8 are converted here.
vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Reads from the first file and the first stream of the kind. The tests compare a field that was
// not filled with the empty string.
std::string Library_Field(orbicle::AnalysisList& list, StreamKind kind, const char* name) {
    return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
}

// The caption text events with their texts (valid only during the call, so read in the callback).
struct Text_Log {
    struct Entry {
        orbicle::Caption_Text_Event Record;
        std::u16string Text;
        // The size the sender reported is kept so that a test can check it against the expected
        // 352 bytes.
        std::uint64_t Size = 0;
    };
    std::vector<Entry> Entries;
    // The handle is the address of the log, given at registration. Events with other codes are
    // left out, so the number of entries is the number of caption events.
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* self = reinterpret_cast<Text_Log*>(handle);
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Caption) return;
        Entry entry;
        entry.Size = size;
        if (size >= sizeof entry.Record) std::memcpy(&entry.Record, record, sizeof entry.Record);
        // The end of a caption is an event with an empty text, so a null text gets its own marker
        // and cannot pass for one.
        entry.Text = entry.Record.Content ? std::u16string(entry.Record.Content) : u"<null>";
        // The pointer is dropped once the text has been copied, since it is not valid after the
        // call returns.
        entry.Record.Content = nullptr;
        self->Entries.push_back(entry);
    }
    // The log's address becomes the handle, so the log has to stay in place for as long as the
    // parser sends events.
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Text_Log::Receive, this);
    }
};

// A document around the body's content, with root attributes and a head.
std::string Document(const std::string& body, const std::string& root_attributes = "",
                     const std::string& head = "") {
    // Only the default namespace and the ttp prefix are bound here; a test that wants another
    // prefix bound passes the declaration in root_attributes. The pieces go in unescaped, so
    // callers can supply markup, including broken markup. An empty head leaves the element out
    // altogether.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\" "
           "xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\"" +
           (root_attributes.empty() ? std::string() : " " + root_attributes) + ">" +
           (head.empty() ? std::string() : "<head>" + head + "</head>") + "<body>" + body + "</body></tt>";
}

// An empty time omits the attribute, which is not the same as writing an empty value: it is how a
// paragraph without a begin is made. The text may contain markup.
std::string Paragraph(const std::string& begin, const std::string& end, const std::string& text) {
    std::string p = "<p";
    if (!begin.empty()) p += " begin=\"" + begin + "\"";
    if (!end.empty()) p += " end=\"" + end + "\"";
    return p + ">" + text + "</p>";
}

} // namespace

TEST(Ttml, FixtureEndToEnd) {
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/sub.ttml")), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::General, "Format"), "TTML");
    EXPECT_EQ(Library_Field(list, StreamKind::General, "Duration"), "3000");
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    // The duration is the end minus the start, 4000 - 1000 = 3000 ms. The three lines are "Hello",
    // "world" and "Second line"; the first two share an event, and the last is the longest with 11
    // characters.
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "TTML"},           {"Duration", "3000"},
        {"Duration_Start", "1000"},   {"Duration_Start_Command", "1000"},
        {"Duration_End", "4000"},     {"Duration_End_Command", "4000"},
        {"TimeCode_FirstFrame", ""},  {"FrameRate_Mode", "CFR"},
        {"Events_Total", "2"},        {"Lines_Count", "3"},
        {"Lines_MaxCountPerEvent", "2"}, {"Lines_MaxCharacterCount", "11"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Library_Field(list, StreamKind::Text, name), value) << name;
}

TEST(Ttml, EventsOfTheFixture) {
    Ttml_Run run;
    Text_Log log;
    log.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("sub.ttml"));
    ASSERT_EQ(log.Entries.size(), 4u);
    // Each paragraph sends two events: its text at the begin, and an empty text at the end that
    // clears it. Two paragraphs therefore give four entries.
    const std::u16string texts[4] = {u"Hello\r\nworld", u"", u"Second line", u""};
    const std::uint64_t pts[4] = {1000000000, 2500000000, 3000000000, 4000000000};
    // The text event lasts from begin to end, 2.5 s - 1 s = 1.5 s for the first one, and the
    // clearing event has duration 0.
    const std::uint64_t durations[4] = {1500000000, 0, 1000000000, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& entry = log.Entries[k];
        EXPECT_EQ(entry.Size, 352u);
        EXPECT_EQ(entry.Record.Header.Code, orbicle::Event_Code_Caption);
        EXPECT_EQ(entry.Text, texts[k]);
        EXPECT_EQ(entry.Record.Header.PTS, pts[k]);
        EXPECT_EQ(entry.Record.Header.DTS, pts[k]);
        EXPECT_EQ(entry.Record.Header.Duration, durations[k]);
        EXPECT_EQ(entry.Record.Text_Flags, 0);
        EXPECT_EQ(entry.Record.Carriage_Code, 255);
    }
}

// Only the paragraphs of the first division send events; offset times give events and the range.
TEST(Ttml, EventsOfFirstDivisionAndOffsetTimes) {
    Ttml_Run run;
    Text_Log log;
    log.Register(run.Config);
    // The span tags are stripped from the text but the blank after them stays, giving "A b". The
    // paragraph in the second division is valid too, yet adds no event.
    run.Run(Document("<div>" + Paragraph("5s", "6.5s", "<span>A</span> b") + "</div><div>" +
                     Paragraph("00:00:09.000", "00:00:10.000", "C") + "</div>"));
    ASSERT_EQ(log.Entries.size(), 2u);
    EXPECT_EQ(log.Entries[0].Text, u"A b");
    EXPECT_EQ(log.Entries[0].Record.Header.PTS, 5000000000u);
    EXPECT_EQ(log.Entries[0].Record.Header.Duration, 1500000000u);
    // The clearing event comes at 6.5 s, which is 5 s plus the duration of 1.5 s.
    EXPECT_EQ(log.Entries[1].Record.Header.PTS, 6500000000u);

    // This second run has no callback, so it shows that the stream fields are filled from offset
    // times without anyone listening for events.
    Ttml_Run offsets;
    offsets.Run(Document("<div>" + Paragraph("5s", "6s", "A") + "</div>"));
    EXPECT_EQ(offsets.Field(StreamKind::Text, "Format"), "TTML");
    EXPECT_EQ(offsets.Field(StreamKind::Text, "Duration"), "1000");
    EXPECT_EQ(offsets.Field(StreamKind::Text, "Duration_Start"), "5000");
}

// Packet-by-packet delivery with a callback: the first call only accepts, the next one reads the document.
TEST(Ttml, NextPacketAcceptsFirst) {
    Ttml_Run run;
    Text_Log log;
    log.Register(run.Config);
    // The option is set before the file is opened and before the first feed, because it changes
    // what that first call does.
    run.Config.Set_File_NextPacket(true);
    const std::string document = trelvox_test::Read_Fixture("sub.ttml");
    run.Open(document);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(log.Entries.size(), 0u);
    // The call brings no new bytes. The parser reads the document it was already given, and all
    // four events come out now.
    run.Parser.Feed_Buffer(nullptr, 0);
    EXPECT_EQ(log.Entries.size(), 4u);
}

// A seek reads the document again and sends its events again.
TEST(Ttml, SeekSendsAgain) {
    Ttml_Run run;
    Text_Log log;
    log.Register(run.Config);
    const std::string document = trelvox_test::Read_Fixture("sub.ttml");
    run.Open(document);
    run.Feed_From(0);
    ASSERT_EQ(log.Entries.size(), 4u);
    // The order matters: the seek is requested and must return 1, then the source offset is put
    // back to 0, and only then is the document fed again. The count goes from 4 to 8 because the
    // second reading sends the same four events.
    EXPECT_EQ(run.Parser.Seek_To(0, 0, 0), 1);
    run.Parser.Set_Source_Offset(0);
    run.Feed_From(0);
    EXPECT_EQ(log.Entries.size(), 8u);
}

TEST(Ttml, RootAndHead) {
    struct Case {
        std::string Root;
        std::string Head;
        const char* Kind; // "G" General or "T" Text
        const char* Field;
        const char* Value;
    };
    // The rate is 30 * 1000 / 1001 = 29.970, and a zero multiplier yields no rate at all. Caption
    // services number two channels for each field: F1C1 is 1, F2C1 is 3, F2C2 is 4, with CC or T
    // chosen by the ending; a field other than 1 or 2 leaves the value as written. Profiles that
    // are found together are joined by " / ". The smpte, m608 and rosetta prefixes are not bound
    // in these documents and are still recognised.
    const Case cases[] = {
        {"ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", "", "G", "FrameRate", "29.970"},
        {"ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", "", "T", "FrameRate", "29.970"},
        {"ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", "", "T", "FrameRate_Num", "30000"},
        {"ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"", "", "T", "FrameRate_Den", "1001"},
        {"ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"0 1001\"", "", "T", "FrameRate", ""},
        {"xmlns:ittp=\"http://www.w3.org/ns/ttml/profile/imsc1#parameter\" ittp:aspectRatio=\"16 9\"", "", "T",
         "DisplayAspectRatio", "1.778"},
        {"ttp:timeBase=\"smpte\"", "", "T", "Duration_Base", "smpte"},
        {"xml:lang=\"fr\"", "", "T", "Language", "fr"},
        {"xmlns:ebuttm=\"urn:ebu:tt:metadata\" ittp:aspectRatio=\"4 3\"", "", "T", "Format_Profile",
         "EBU-TT / IMSC1"},
        {"", "<metadata><smpte:information m608:captionService=\"F1C1CC\"/></metadata>", "T", "CaptionServiceName",
         "CC1"},
        {"", "<metadata><smpte:information m608:captionService=\"F2C1CC\"/></metadata>", "T", "CaptionServiceName",
         "CC3"},
        {"", "<metadata><smpte:information m608:captionService=\"F2C2TX\"/></metadata>", "T", "CaptionServiceName",
         "T4"},
        {"", "<metadata><smpte:information m608:captionService=\"F3C1CC\"/></metadata>", "T", "CaptionServiceName",
         "F3C1CC"},
        {"", "<metadata><smpte:information mode=\"Preserved\" m608:programName=\"Show\"/></metadata>", "T",
         "Title", "Show"},
        {"", "<metadata><rosetta:format>X</rosetta:format><rosetta:version>1</rosetta:version></metadata>", "T",
         "Format_Profile", "X 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Root + c.Head + c.Field);
        Ttml_Run run;
        // The body is the same valid paragraph each time, so a difference in the fields can come
        // only from the root attributes or the head.
        run.Run(Document("<div>" + Paragraph("00:00:01.000", "00:00:02.000", "A") + "</div>", c.Root, c.Head));
        const StreamKind kind = c.Kind[0] == 'G' ? StreamKind::General : StreamKind::Text;
        EXPECT_EQ(run.Field(kind, c.Field), c.Value);
    }
}

TEST(Ttml, FrameTimeCodes) {
    Ttml_Run run;
    // At 25 frames a second, 12 frames are 480 ms, so the begin is 1480 ms. The end is exclusive:
    // the last frame shown is the one before 00:00:02:00, which is 00:00:01:24, while Duration_End
    // stays at 2000.
    run.Run(Document("<div>" + Paragraph("00:00:01:12", "00:00:02:00", "A") + "</div>", "ttp:frameRate=\"25\""));
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_FirstFrame"), "00:00:01:12");
    EXPECT_EQ(run.Field(StreamKind::Text, "TimeCode_LastFrame"), "00:00:01:24");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "1480");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "2000");
}

// SMPTE time codes of a drop-frame document count the frames that are there, at the document's rate: at 30000/1001
// frames a second an hour of dropNTSC time code is an hour (107892 frames), not 3.6 s more; dropPAL skips four
// frame numbers at every even minute but the twentieth ones. A drop mode without a multiplier keeps the whole rate
// (25 or 30 frames a second, not 1000/1001 slower). The event times (ns) and the fields (ms) agree.
TEST(Ttml, DropFrameTimeCodes) {
    // Each case names the frame count its begin time must resolve to, and the expected time is
    // computed from that count and the rate, independently of the parser.
    struct Case {
        const char* Rate; // the root's frame rate attributes
        std::uint64_t Rate_Num, Rate_Den;
        const char* Mode;
        const char* Begin;
        std::uint64_t Frames; // the frame the begin time names
        const char* Start;    // Duration_Start
    };
    const char* ntsc = "ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"";
    // One hour of dropNTSC is 108000 - 2 * 54 = 107892 frames, because 54 of the 60 minutes drop
    // two numbers. For dropPAL, 27 even minutes drop four each, which is 108 again. 00:02:00:04 is
    // nominally 3604, less four dropped numbers, so frame 3600. "54000f" is already a count and
    // has nothing dropped from it.
    const Case cases[] = {
        {ntsc, 30000, 1001, "dropNTSC", "01:00:00:00", 107892, "3599996"},
        {ntsc, 30000, 1001, "dropNTSC", "00:01:00:02", 1800, "60060"},
        {ntsc, 30000, 1001, "dropNTSC", "54000f", 54000, "1801800"},
        {ntsc, 30000, 1001, "dropPAL", "01:00:00:00", 107892, "3599996"},
        {ntsc, 30000, 1001, "dropPAL", "00:01:00:00", 1800, "60060"},
        {ntsc, 30000, 1001, "dropPAL", "00:02:00:04", 3600, "120120"},
        {ntsc, 30000, 1001, "nonDrop", "01:00:00:00", 108000, "3603600"},
        {"ttp:frameRate=\"25\"", 25, 1, "dropPAL", "00:00:10:00", 250, "10000"},
        {"ttp:frameRate=\"25\"", 25, 1, "dropPAL", "00:02:00:04", 3000, "120000"},
        {"ttp:frameRate=\"30\"", 30, 1, "dropNTSC", "00:01:00:02", 1800, "60000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Rate) + " " + c.Mode + " " + c.Begin);
        Ttml_Run run;
        Text_Log log;
        log.Register(run.Config);
        // The paragraph has a begin only, and two events are expected all the same.
        run.Run(Document("<div><p begin=\"" + std::string(c.Begin) + "\">A</p></div>",
                         "ttp:timeBase=\"smpte\" " + std::string(c.Rate) + " ttp:dropMode=\"" + c.Mode + "\""));
        ASSERT_EQ(log.Entries.size(), 2u);
        // Multiplying before dividing keeps the precision, and adding half the divisor rounds to
        // the nearest nanosecond. The largest product, 108000 * 1000000000 * 1001, is about 1.1e17
        // and fits in 64 bits.
        const std::uint64_t expected = (c.Frames * 1000000000ULL * c.Rate_Den + c.Rate_Num / 2) / c.Rate_Num;
        const std::uint64_t pts = log.Entries[0].Record.Header.PTS;
        // The values are unsigned, so the smaller is subtracted from the larger to keep the
        // difference from wrapping. A deviation of up to 1000 ns is accepted here, while the
        // millisecond field must match exactly.
        EXPECT_LE(pts > expected ? pts - expected : expected - pts, 1000u) << pts;
        EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), c.Start);
    }
}

// A sub-parser fed one document per sample widens its range with each.
TEST(Ttml, SecondDocumentWidensTheRange) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<File_Ttml>());
    feed.Frame(Document("<div>" + Paragraph("00:00:01.000", "00:00:02.000", "A") + "</div>"));
    // The second document starts after a gap of three seconds. The start stays at the smallest
    // begin and the end moves to the largest, so the duration is 7000 - 1000 = 6000, gap included.
    feed.Frame(Document("<div>" + Paragraph("00:00:05.000", "00:00:07.000", "B") + "</div>"));
    feed.Finish();
    EXPECT_EQ(feed.Field(StreamKind::Text, "Duration_Start"), "1000");
    EXPECT_EQ(feed.Field(StreamKind::Text, "Duration_End"), "7000");
    EXPECT_EQ(feed.Field(StreamKind::Text, "Duration"), "6000");
}

TEST(Ttml, PresentationStatistics) {
    // The expected values are field texts. An empty text means that the field is not filled, which
    // is different from "0".
    struct Case {
        const char* Name;
        std::string Body;
        const char* Events;
        const char* Lines;      // Lines_Count
        const char* Max_Lines;  // Lines_MaxCountPerEvent
        const char* Max_Length; // Lines_MaxCharacterCount
    };
    const std::string a = Paragraph("00:00:01.000", "00:00:02.000", "Aa");
    // An event here is a stretch of time with the same paragraphs on screen. In "overlap" these
    // are 1-2 s with Aa, 2-3 s with both and 3-4 s with B, so three events, although each
    // paragraph's line is counted once. A gap is no event. A paragraph of blanks makes an event
    // without a line. Runs of blanks collapse and the outer ones go, so "  Hello   world  " counts
    // 11 characters.
    const Case cases[] = {
        {"one", a, "1", "1", "1", "2"},
        {"back to back", a + Paragraph("00:00:02.000", "00:00:03.000", "Bb"), "2", "2", "1", "2"},
        {"gap", a + Paragraph("00:00:04.000", "00:00:05.000", "Bb"), "2", "2", "1", "2"},
        {"overlap", Paragraph("00:00:01.000", "00:00:03.000", "Aa") + Paragraph("00:00:02.000", "00:00:04.000", "B"),
         "3", "2", "2", "2"},
        {"same timing", a + Paragraph("00:00:01.000", "00:00:02.000", "B<br/>C"), "1", "3", "3", "2"},
        {"blanks only", a + Paragraph("00:00:03.000", "00:00:04.000", "   "), "2", "1", "1", "2"},
        {"no begin", Paragraph("", "", "Xyz"), "1", "1", "1", "3"},
        {"none", "", "0", "", "", ""},
        {"line break", Paragraph("00:00:01.000", "00:00:02.000", "Hello<br/>world"), "1", "2", "2", "5"},
        {"blanks inside", Paragraph("00:00:01.000", "00:00:02.000", "  Hello   world  "), "1", "1", "1", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ttml_Run run;
        // All the paragraphs of a case share one division.
        run.Run(Document("<div>" + c.Body + "</div>"));
        EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), c.Events);
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_Count"), c.Lines);
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCountPerEvent"), c.Max_Lines);
        EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCharacterCount"), c.Max_Length);
    }
}

// Clock and offset times alike give the events' times: frames at the document's frame rate, ticks at its tick rate.
TEST(Ttml, TimeExpressions) {
    struct Case {
        const char* Text;
        std::uint64_t Value; // ns; all ones: not recognised
    };
    // With a frame rate of 25 and a tick rate of 10, 300f is 300 / 25 = 12 s, 50t is 50 / 10 = 5
    // s, and the 12 frames of 00:00:01:12 are 0.48 s. A comma works as the decimal mark. Minutes
    // and seconds of 99 are refused, as are signs, exponents, a number without a unit and a unit
    // without a number.
    const Case cases[] = {
        {"00:00:01.500", 1500000000},
        {"01:02:03", 3723000000000},
        {"00:00:01,25", 1250000000},
        {"00:00:01:12", 1480000000},
        {"1.5s", 1500000000},
        {"12ms", 12000000},
        {"2m", 120000000000},
        {"1h", 3600000000000},
        {"300f", 12000000000},
        {"50t", 5000000000},
        {"99:99:99.999", orbicle::No_Value},
        {"2e1s", orbicle::No_Value},
        {"-1s", orbicle::No_Value},
        {"5", orbicle::No_Value},
        {"s", orbicle::No_Value},
        {"abc", orbicle::No_Value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Ttml_Run run;
        Text_Log log;
        log.Register(run.Config);
        run.Run(Document("<div><p begin=\"" + std::string(c.Text) + "\">A</p></div>",
                         "ttp:frameRate=\"25\" ttp:tickRate=\"10\""));
        // A begin that is not recognised does not suppress the events: both are still sent, and
        // the first carries No_Value as its time.
        ASSERT_EQ(log.Entries.size(), 2u);
        EXPECT_EQ(log.Entries[0].Record.Header.PTS, c.Value);
    }
}

// Elements are TTML's by the namespace their prefix is bound to, on them or around them; divisions nest up to the
// XML reader's depth limit.
TEST(Ttml, ElementsByNamespace) {
    Ttml_Run other_root;
    // The element names match TTML's, but the prefix is bound to another namespace, so the
    // document is not accepted.
    other_root.Run("<x:tt xmlns:x=\"urn:other\"><x:body><x:div><x:p begin=\"00:00:01.000\">A</x:p></x:div></x:body>"
                   "</x:tt>");
    EXPECT_FALSE(other_root.Parser.Is_Accepted());

    Ttml_Run mixed;
    Text_Log log;
    log.Register(mixed.Config);
    // The first paragraph is foreign and must not count; if it did, the end would be 6000 and
    // there would be four events. The second has a different prefix from the root, bound on the
    // element itself to the TTML namespace, and is read as usual.
    mixed.Run("<tt:tt xmlns:tt=\"http://www.w3.org/ns/ttml\"><tt:body><tt:div>"
              "<o:p xmlns:o=\"urn:other\" begin=\"00:00:05.000\" end=\"00:00:06.000\">X</o:p>"
              "<t2:p xmlns:t2=\"http://www.w3.org/ns/ttml\" begin=\"00:00:01.000\" end=\"00:00:02.000\">A</t2:p>"
              "</tt:div></tt:body></tt:tt>");
    ASSERT_TRUE(mixed.Parser.Is_Accepted());
    EXPECT_EQ(mixed.Field(StreamKind::Text, "Events_Total"), "1");
    EXPECT_EQ(mixed.Field(StreamKind::Text, "Duration_Start"), "1000");
    EXPECT_EQ(mixed.Field(StreamKind::Text, "Duration_End"), "2000");
    ASSERT_EQ(log.Entries.size(), 2u);
    EXPECT_EQ(log.Entries[0].Text, u"A");

    std::string deep;
    // The "<=" makes one division more than the limit. The tags are balanced, so the depth is what
    // causes the refusal, and the whole document is refused, not just its deepest part.
    for (std::uint32_t k = 0; k <= orbicle::Ttml_Outline::Division_Depth_Limit; ++k)
        deep += "<div>";
    for (std::uint32_t k = 0; k <= orbicle::Ttml_Outline::Division_Depth_Limit; ++k)
        deep += "</div>";
    Ttml_Run nested;
    nested.Run(Document(deep));
    EXPECT_FALSE(nested.Parser.Is_Accepted());
}

TEST(Ttml, NotTtml) {
    // These are well-formed XML with another root, plain text, and a TTML root whose elements are
    // never closed. The last is refused for being cut off, not for lacking a namespace: a bare tt
    // root is read in a later test.
    for (const std::string& text : {std::string("<?xml version=\"1.0\"?><root><p begin=\"1s\">x</p></root>"),
                                    std::string("this is not a document at all, not even close to one"),
                                    std::string("<?xml version=\"1.0\"?><tt><body><div><p>unterminated")}) {
        Ttml_Run run;
        run.Run(text);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << text;
    }
}

// A document that is not well formed anywhere, inside or outside the paragraphs, is refused before anything is read
// from it; markup between the elements, empty divisions and bodies, and entities in the times are read as XML reads
// them.
TEST(Ttml, WellFormedWholeOrRefused) {
    const std::string a = Paragraph("00:00:01.000", "00:00:02.000", "Aa");
    // The breaks sit in different places: a misspelt division or body end tag, an unclosed element
    // in the head or the division, a repeated attribute, and an element, an end tag or a cut
    // comment after the root. In each case the paragraph itself is intact.
    for (const std::string& text : {
             Document("<div>" + a + "</dvi>"),
             Document("<div>" + a + "</div>").replace(Document("<div>" + a + "</div>").find("</body>"), 7, "</bod>"),
             Document("<div>" + a + "</div>", "", "<metadata><x></metadata>"),
             Document("<div>" + a + "<span></div>"),
             Document("<div>" + a + "</div><div begin=\"1s\" begin=\"2s\"></div>"),
             Document("<div>" + a + "</div>") + "<extra><open></extra>",
             Document("<div>" + a + "</div>") + "</tt>",
             Document("<div>" + a + "</div>") + "<!-- cut",
         }) {
        Ttml_Run run;
        run.Run(text);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << text;
        // Refusal must leave no trace, so even the begin time of the intact paragraph may not show
        // up in the fields.
        EXPECT_TRUE(run.Field(StreamKind::Text, "Duration_Start").empty()) << text;
    }

    Ttml_Run run;
    // The character reference &#x31; is the digit 1, so the division begins at 1 s. The first
    // paragraph has no begin of its own and ends 2 s after the division's begin, at 3 s. The
    // second has a begin that is not a time, and it must not change the range.
    run.Run(Document("<!-- lead --><div/><?pi x?><div begin=\"00:00:0&#x31;.000\">"
                     "<p end=\"00:00:02.000\"><![CDATA[a<b]]></p><!-- c --><span/>"
                     "<p begin = 'x' >X</p></div>") +
            "<!-- trailing -->\n");
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "1000");
    // The paragraph's end counts from the division's begin.
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_End"), "3000");
    // The CDATA content "a<b" is text, not markup, and counts as three characters.
    EXPECT_EQ(run.Field(StreamKind::Text, "Lines_MaxCharacterCount"), "3");

    // Each body keeps its own screens: the second body's paragraph at the same times is a screen of its own.
    const std::string two_bodies = "<tt><body><div>" + a + "</div></body><body><div>" + a + "</div></body></tt>";
    // The root has no namespace declaration here and is read all the same. Within one body, two
    // paragraphs with these times would be a single event.
    Ttml_Run bodies;
    bodies.Run(two_bodies);
    EXPECT_EQ(bodies.Field(StreamKind::Text, "Events_Total"), "2");
}

// Markup left unclosed in a paragraph's text ends the tag stripping; deep nesting stops at the library's limit.
TEST(Ttml, BadInputEnds) {
    Ttml_Run run;
    Text_Log log;
    log.Register(run.Config);
    // The entities are written as such in the document and reach the event unresolved, so "&lt;p"
    // is compared in its source form and is not taken for a tag.
    run.Run(Document("<div><p begin=\"1s\" end=\"2s\">a &lt;p b &lt;span</p></div>"));
    ASSERT_EQ(log.Entries.size(), 2u);
    EXPECT_EQ(log.Entries[0].Text, u"a &lt;p b &lt;span");

    // Entities of a document type are not expanded: a "billion laughs" document stays its own size.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE tt [<!ENTITY a \"aaaaaaaaaa\">";
    // Entity a is ten characters, and each of b to j refers ten times to the one before. Expanded,
    // j alone would be ten to the tenth power characters, and the paragraph refers to it twice.
    for (int k = 1; k < 10; ++k) {
        std::string references;
        for (int r = 0; r < 10; ++r)
            references += "&" + std::string(1, static_cast<char>('a' + k - 1)) + ";";
        bomb += "<!ENTITY " + std::string(1, static_cast<char>('a' + k)) + " \"" + references + "\">";
    }
    bomb += "]><tt><body><div><p begin=\"00:00:01.000\" end=\"00:00:02.000\">&j;&j;</p></div></body></tt>";
    Ttml_Run bombed;
    bombed.Run(bomb);
    // The check is on the number of digits: at most three, so a longest line of no more than 999
    // characters.
    EXPECT_LE(bombed.Field(StreamKind::Text, "Lines_MaxCharacterCount").size(), 3u);

    std::string deep;
    // The ten thousand spans are left open as well as nested. The run has to end in a refusal.
    for (int k = 0; k < 10000; ++k)
        deep += "<span>";
    Ttml_Run nested;
    nested.Run(Document("<div><p begin=\"00:00:01.000\">" + deep + "x</p></div>"));
    EXPECT_FALSE(nested.Parser.Is_Accepted());
}

// A document larger than the framework's default element size (16 MiB) is read whole.
TEST(Ttml, LargeDocumentIsRead) {
    std::string body = "<div>";
    const std::string filler(1000, 'x');
    // The body grows to 20000000 bytes, beyond the 16777216 of 16 MiB. The size ends the loop, and
    // k is not used for anything else. All the paragraphs have the same times, so the start stays
    // at 1000 however many there are.
    for (int k = 0; body.size() < 20000000; ++k)
        body += "<p begin=\"00:00:01.000\" end=\"00:00:02.000\">" + filler + "</p>";
    body += "</div>";
    const std::string document = Document(body);
    Ttml_Run run;
    run.Run(document, orbicle::No_Value, 0x100000);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "TTML");
    EXPECT_EQ(run.Field(StreamKind::Text, "Duration_Start"), "1000");
}

// The track's events carry the MP4 carriage code; a "dfxp" sample entry gets the same parser.
TEST(Ttml, Mp4TrackEventsAndDfxpEntry) {
    // The movie is read once and changed in place, so the unchanged pass has to come first.
    std::string movie = trelvox_test::Read_Fixture("ttml.mp4");
    for (const bool dfxp : {false, true}) {
        SCOPED_TRACE(dfxp);
        if (dfxp) {
            // The first occurrence of the four characters is taken as the sample entry's type. The
            // new name has the same length, so no size or offset in the movie changes.
            const std::size_t at = movie.find("stpp");
            ASSERT_NE(at, std::string::npos);
            movie.replace(at, 4, "dfxp");
        }
        trelvox_test::Scratch_Folder folder;
        const std::string path = folder.Write("t.mp4", std::vector<std::uint8_t>(movie.begin(), movie.end()));
        orbicle::AnalysisList list;
        Text_Log log;
        // Through the library interface the callback is given as text: the addresses of the
        // function and of the log, in decimal. It has to be set before Open, which is when the
        // events are sent.
        list.Set_Option(u"File_Event_CallBackFunction",
                        W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Text_Log::Receive)) +
                          ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log))));
        ASSERT_EQ(list.Open(W(path)), 1u);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "TTML");
        EXPECT_EQ(Library_Field(list, StreamKind::Text, "Events_Total"), "2");
        // The track gives the same four events as the plain document: two texts and two empty
        // ones. What differs is the carriage code, 11 here and 255 there.
        ASSERT_EQ(log.Entries.size(), 4u);
        for (const auto& entry : log.Entries)
            EXPECT_EQ(entry.Record.Carriage_Code, 11);
        EXPECT_EQ(log.Entries[0].Text, u"Hello\r\nworld");
    }
}

// This run has no callback. The counts equal those of the plain fixture, two events and three
// lines, so the statistics do not depend on the container or on anyone listening.
TEST(Ttml, Mp4Track) {
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/ttml.mp4")), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "TTML");
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Events_Total"), "2");
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Lines_Count"), "3");
}

} // namespace ttml_test
