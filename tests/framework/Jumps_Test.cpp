/*
 * Checks how a File__Analyze parser moves through its source: jumps and seeks, the search for
 * start codes, frame times, XML loading and the behaviour of the default operations. Where events
 * matter, an Analysis holds the parser as Subject and records what it sends in Log; the other
 * tests use a bare parser and set its fields by hand. The jump tests open the input first, because
 * a target is judged against the source size, and then accept the parser, because a jump before
 * acceptance ends the parsing. No_Value marks a target or time that is not set.
 */
#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <string>
#include <vector>

namespace jumps_test {

namespace {

using framework_test::Analysis;
using framework_test::Event_Log;
using orbicle::File__Analyze;
using orbicle::No_Value;

constexpr std::uint32_t Goto_Request = 0x00700400;

TEST(Jumps, TopLevelJumpSetsTargetAndSendsGoToRequest) {
    Analysis<File__Analyze> analysis(0.5f);
    File__Analyze& parser = analysis.Subject;
    parser.Open_Input(1000);
    parser.Accept_Parser("Test");
    parser.Jump_To_Offset(600, "Test");
    EXPECT_EQ(parser.Goto_Offset, 600u);
    const Event_Log::Event* event = analysis.Log.Find(Goto_Request);
    // Fatal on purpose: the next lines read through the pointer.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Size, 312u);
    EXPECT_EQ(Event_Log::Read_U64(*event, 184), 600u);
}

// The refusals differ in their result. A sub-parser or a parser with Must_Continue keeps
// Goto_Offset unset, while a parser not yet accepted is finished by the jump and stays unaccepted.
TEST(Jumps, SubParserOrMustContinueOrUnacceptedParserDoesNotJump) {
    Analysis<File__Analyze> sub(0.5f);
    sub.Subject.Open_Input(1000);
    sub.Subject.Is_Sub_Parser = true;
    sub.Subject.Accept_Parser("Sub");
    sub.Subject.Jump_To_Offset(600, "Sub");
    EXPECT_EQ(sub.Subject.Goto_Offset, No_Value);
    EXPECT_EQ(sub.Log.Count(Goto_Request), 0u);

    Analysis<File__Analyze> stubborn(0.5f);
    stubborn.Subject.Open_Input(1000);
    stubborn.Subject.Accept_Parser("Test");
    stubborn.Subject.Must_Continue = true;
    stubborn.Subject.Jump_To_Offset(600, "Test");
    EXPECT_EQ(stubborn.Subject.Goto_Offset, No_Value);

    Analysis<File__Analyze> unaccepted(0.5f);
    unaccepted.Subject.Open_Input(1000);
    unaccepted.Subject.Jump_To_Offset(600);
    EXPECT_TRUE(unaccepted.Subject.Is_Finished());
    EXPECT_FALSE(unaccepted.Subject.Is_Accepted());
}

// A jump to 1000 in a source of 1000 bytes leaves nothing to read, so the parser finishes and no
// target is stored.
TEST(Jumps, JumpToEndOfSourceFinishesAndJumpFromEndOfUnknownSizeToo) {
    Analysis<File__Analyze> known(0.5f);
    known.Subject.Open_Input(1000);
    known.Subject.Accept_Parser("Test");
    known.Subject.Jump_To_Offset(1000);
    EXPECT_TRUE(known.Subject.Is_Finished());
    EXPECT_EQ(known.Subject.Goto_Offset, No_Value);

    Analysis<File__Analyze> unknown(0.5f);
    unknown.Subject.Open_Input(No_Value);
    unknown.Subject.Accept_Parser("Test");
    unknown.Subject.Jump_From_End(0);
    EXPECT_TRUE(unknown.Subject.Is_Finished());

    // Going back 101 bytes from the end of a 100-byte source would land before its start, and
    // unsigned 100 - 101 would wrap to a huge offset. The request is ignored: no target, no
    // finish.
    Analysis<File__Analyze> beyond(0.5f);
    beyond.Subject.Open_Input(100);
    beyond.Subject.Accept_Parser("Test");
    beyond.Subject.Jump_From_End(101, "Test");
    EXPECT_FALSE(beyond.Subject.Is_Finished());
    EXPECT_EQ(beyond.Subject.Goto_Offset, No_Value);
}

TEST(Jumps, SeekByFractionJumpsAndResetsAndUnknownMethodIsRefused) {
    Analysis<File__Analyze> analysis(0.5f);
    File__Analyze& parser = analysis.Subject;
    parser.Open_Input(1000);
    parser.Accept_Parser("Test");
    parser.In_Sync = true;
    parser.Timing_Current.PTS = 40;
    // The value works as ten-thousandths of the source: 1000 * 5000 / 10000 = 500.
    EXPECT_EQ(parser.Request_Seek(1, 5000, 0), 1);
    EXPECT_EQ(parser.Goto_Offset, 500u);
    // The data at the target does not continue what was read before, so the seek also drops
    // synchronisation and the current time.
    EXPECT_FALSE(parser.In_Sync);
    EXPECT_TRUE(parser.Resync_Pending);
    EXPECT_EQ(parser.Timing_Current.PTS, No_Value);
    // A refused method returns -1 and leaves the target of the earlier seek in place.
    EXPECT_EQ(parser.Request_Seek(7, 0, 0), -1);
    EXPECT_EQ(parser.Goto_Offset, 500u);
}

// Resync_After_Jump has nothing to undo until a first sync was found, so the hook is not called
// and the expected frames stay.
TEST(Jumps, ResyncLeavesParserThatNeverSynchronisedAlone) {
    struct Counting_Parser : File__Analyze {
        int Discontinuities = 0;
        void Handle_Discontinuity() override { ++Discontinuities; }
    };
    Counting_Parser parser;
    parser.Must_Synchronise = true;
    parser.Expected_Frames.insert(3);
    parser.Resync_After_Jump();
    EXPECT_EQ(parser.Discontinuities, 0);
    EXPECT_EQ(parser.Expected_Frames.size(), 1u);
    // Offset 0 is a real sync position, so it must not be taken for "not set".
    parser.First_Sync_Offset = 0;
    parser.Resync_After_Jump();
    EXPECT_EQ(parser.Discontinuities, 1);
    EXPECT_TRUE(parser.Expected_Frames.empty());
}

TEST(ElementLoop, StartCodeSearchFindsPrefixes) {
    struct Case {
        std::vector<std::uint8_t> Bytes;
        bool Leading_Zero;
        bool Found;
        // Cursor afterwards: the start of the prefix, or on failure two bytes before the end (4 -
        // 2 = 2), so that a prefix split between two buffers can still be found. With Leading_Zero
        // the extra 0x00 before 00 00 01 belongs to the match, which gives 0 instead of 1 in the
        // first two cases.
        std::uint64_t Cursor;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x01, 0xB3}, true, true, 0}, {{0x00, 0x00, 0x00, 0x01, 0xB3}, false, true, 1},
        {{0x00, 0x00, 0x01, 0xB3}, true, true, 0},       {{0x12, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB3}, false, true, 3},
        {{0x12, 0x34, 0x56, 0x78}, false, false, 2},     {{0x00, 0x00}, false, false, 0},
    };
    for (const Case& c : cases) {
        File__Analyze parser;
        parser.Buffer_Data = c.Bytes.data();
        parser.Buffer_Length = c.Bytes.size();
        EXPECT_EQ(parser.Find_Start_Code(c.Leading_Zero), c.Found);
        EXPECT_EQ(parser.Buffer_Cursor, c.Cursor);
    }
}

TEST(ElementLoop, FrameTimesFromTicksAndFrameCounting) {
    File__Analyze parser;
    parser.Container_Clock_Rate = 90000;
    // 3003 / 90000 s is 33366666.67 ns, rounded to the nearest nanosecond.
    parser.Set_Frame_Times_From_Ticks(3003, File__Analyze::Frame_Time_PTS | File__Analyze::Frame_Time_DTS);
    EXPECT_EQ(parser.Timing_Current.PTS, 33366667u);
    EXPECT_EQ(parser.Timing_Current.DTS, 33366667u);

    parser.Stream_Clock_Rate = 0; // no stream clock: times stay, the frame still counts
    parser.Trace_Frame_Times(3003, File__Analyze::Frame_Time_PTS);
    EXPECT_EQ(parser.Timing_Current.PTS, 33366667u);
    EXPECT_EQ(parser.Frame_Count, 1u);

    parser.Stream_Clock_Rate = 1000;
    // 40 ticks at 1000 per second last 40000000 ns. Just the PTS is advanced, because the DTS flag
    // is not passed.
    parser.Trace_Frame_Times(40, File__Analyze::Frame_Time_PTS);
    EXPECT_EQ(parser.Timing_Current.Duration, 40000000u);
    EXPECT_EQ(parser.Timing_Current.PTS, 33366667u + 40000000u);
    EXPECT_EQ(parser.Timing_Current.DTS, 33366667u);
    EXPECT_EQ(parser.Frame_Count, 2u);
}

TEST(ParseState, XmlBufferIsReadInItsEncodingAndOversizedSourcesRejected) {
    const std::string text = "<?xml version=\"1.0\"?>\n<root attribute=\"value\"><child/></root>";
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    // UTF-16, low byte first, behind its byte order mark. tinyxml2 reads UTF-8, so the text must
    // be converted before parsing; the two blanks check that leading white space is accepted.
    for (const char c : "  " + text) {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
    }
    File__Analyze parser;
    parser.Buffer_Data = utf16.data();
    parser.Buffer_Length = utf16.size();
    parser.Source_Size = utf16.size();
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(parser.Load_Xml_Buffer(document));
    ASSERT_NE(document.FirstChildElement("root"), nullptr);
    EXPECT_STREQ(document.FirstChildElement("root")->Attribute("attribute"), "value");

    File__Analyze large;
    large.Buffer_Data = reinterpret_cast<const std::uint8_t*>(text.data());
    large.Buffer_Length = text.size();
    // One byte above 64 MiB. The buffer holds a complete small document, so the refusal comes from
    // the declared size alone.
    large.Source_Size = 0x4000001;
    EXPECT_FALSE(large.Load_Xml_Buffer(document));
    EXPECT_TRUE(large.Is_Finished());

    File__Analyze partial;
    partial.Buffer_Data = reinterpret_cast<const std::uint8_t*>(text.data());
    partial.Buffer_Length = text.size();
    // Ten bytes are still to come, so the load fails for now but the parser waits instead of
    // finishing.
    partial.Source_Size = text.size() + 10;
    EXPECT_FALSE(partial.Load_Xml_Buffer(document));
    EXPECT_FALSE(partial.Is_Finished());
    EXPECT_TRUE(partial.Awaits_More_Data());
}

TEST(ParseState, ParserWithDefaultOperationsNeitherAcceptsNorRejects) {
    Analysis<File__Analyze> analysis;
    File__Analyze& parser = analysis.Subject;
    const std::vector<std::uint8_t> bytes(100, 0x5A);
    parser.Open_Input(bytes.size());
    parser.Feed_Buffer(bytes.data(), 60);
    parser.Feed_Buffer(bytes.data() + 60, 40);
    EXPECT_FALSE(parser.Is_Accepted());
    EXPECT_FALSE(parser.Is_Finished());
    EXPECT_EQ(parser.Bytes_Consumed_Total, 100u);
}

} // namespace

} // namespace jumps_test
