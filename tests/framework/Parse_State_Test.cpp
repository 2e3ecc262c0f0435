/*
 * Checks the life cycle of a File__Analyze parser: accepting, rejecting, finishing and updating,
 * along with the events sent on the way and the handling of foreign containers and untrusted data.
 * Acceptance is the turning point: it creates the General stream, makes a later rejection
 * ineffective and is needed before the end of the input is reported. Tests about events use an
 * Analysis, whose Log records what its Subject sends; the others set the state of a bare parser
 * directly. Input is driven in the order Open_Input, Feed_Buffer, Finalize_Input.
 */
#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace parse_state_test {

namespace {

using framework_test::Analysis;
using framework_test::Event_Log;
using orbicle::File__Analyze;
using orbicle::No_Value;
using orbicle::StreamKind;

constexpr std::uint32_t Parser_Selected = 0x00700300;
constexpr std::uint32_t File_End = 0x00700200;

TEST(ParseState, AcceptCreatesGeneralStreamAndSendsOneParserSelectedEvent) {
    Analysis<File__Analyze> analysis;
    File__Analyze& parser = analysis.Subject;
    parser.Accept_Parser("ABCDEFGHIJKLMNOPQRST"); // 20 characters
    // The second accept must be ignored: the first label stays and no second event is sent.
    parser.Accept_Parser("Again");

    EXPECT_TRUE(parser.Is_Accepted());
    EXPECT_EQ(parser.Count_Streams(StreamKind::General), 1u);
    EXPECT_EQ(parser.Parser_Label, "ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(analysis.Log.Count(Parser_Selected), 1u);
    const Event_Log::Event& event = *analysis.Log.Find(Parser_Selected);
    // The label field takes the last 16 bytes, 312 to 327. The event also carries its own size at
    // offset 8.
    ASSERT_EQ(event.Size, 328u);
    EXPECT_EQ(Event_Log::Read_U64(event, 8), 328u);
    // The label is cut to 15 bytes and terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(event.Bytes.data() + 312)), "ABCDEFGHIJKLMNO");
    // With 15 characters kept, byte 327 alone is left for the terminator.
    for (std::size_t i = 312 + 15; i < 328; ++i)
        EXPECT_EQ(event.Bytes[i], 0) << i;
}

TEST(ParseState, SubParserAcceptSendsNoParserSelectedEvent) {
    Analysis<File__Analyze> analysis;
    // Acceptance itself works as usual; being a sub-parser suppresses just the event.
    analysis.Subject.Is_Sub_Parser = true;
    analysis.Subject.Accept_Parser("Sub");
    EXPECT_TRUE(analysis.Subject.Is_Accepted());
    EXPECT_EQ(analysis.Log.Count(Parser_Selected), 0u);
}

TEST(ParseState, RejectBeforeAcceptLeavesNoStreamAndAfterAcceptChangesNothing) {
    Analysis<File__Analyze> before;
    // Created before the rejection, to show that streams already made are removed again.
    before.Subject.Create_Stream(StreamKind::Video);
    before.Subject.Reject_Parser("Test");
    EXPECT_TRUE(before.Subject.Is_Finished());
    EXPECT_FALSE(before.Subject.Is_Accepted());
    EXPECT_EQ(before.Subject.Count_Streams(StreamKind::Video), 0u);
    EXPECT_EQ(before.Subject.Count_Streams(StreamKind::General), 0u);
    before.Subject.Accept_Parser("Late"); // a rejected parser stays rejected
    EXPECT_FALSE(before.Subject.Is_Accepted());
    EXPECT_EQ(before.Log.Count(Parser_Selected), 0u);

    Analysis<File__Analyze> after;
    after.Subject.Accept_Parser("Test");
    // Too late to reject: the parser goes on and keeps its General stream.
    after.Subject.Reject_Parser("Test");
    EXPECT_FALSE(after.Subject.Is_Finished());
    EXPECT_EQ(after.Subject.Count_Streams(StreamKind::General), 1u);
}

TEST(ParseState, EndOfInputOfAcceptedParserSendsEndOfParsingEvent) {
    Analysis<framework_test::Tlv_Parser> analysis;
    auto& parser = analysis.Subject;
    const std::vector<std::uint8_t> bytes = framework_test::Tlv_Bytes({{1, "abc"}, {2, "de"}});
    parser.Open_Input(bytes.size());
    parser.Feed_Buffer(bytes.data(), bytes.size());
    // The source size was given and all bytes were fed; the end of the input is then announced
    // explicitly.
    parser.Finalize_Input();

    EXPECT_TRUE(parser.Is_Finished());
    // Fatal on purpose: the lines below read the event through the result of Find.
    ASSERT_EQ(analysis.Log.Count(File_End), 1u);
    const Event_Log::Event& event = *analysis.Log.Find(File_End);
    ASSERT_EQ(event.Size, 344u);
    EXPECT_EQ(Event_Log::Read_U64(event, 16), 1u);       // stream-id depth
    EXPECT_EQ(Event_Log::Read_U64(event, 24), No_Value); // its last entry
    for (std::size_t offset : {200, 208, 216, 224})
        EXPECT_EQ(Event_Log::Read_U64(event, offset), No_Value);
    EXPECT_EQ(Event_Log::Read_U64(event, 312), bytes.size()); // bytes parsed
    EXPECT_EQ(Event_Log::Read_U64(event, 320), bytes.size()); // source size
}

TEST(ParseState, EndOfInputOfParserNeverAcceptedSendsNothing) {
    Analysis<File__Analyze> analysis;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    analysis.Subject.Open_Input(sizeof bytes);
    analysis.Subject.Feed_Buffer(bytes, sizeof bytes);
    analysis.Subject.Finalize_Input();
    // The whole log is empty, so an unaccepted parser reports neither its selection nor its end.
    EXPECT_TRUE(analysis.Log.Events.empty());
}

// The same finish request has two outcomes. At speed 1.0 the parser is marked as filled but reads
// on and collects all three elements; at 0.5 it stops after the first.
TEST(ParseState, FinishRequestContinuesAtFullParseSpeedAndFinishesBelowIt) {
    const std::vector<std::uint8_t> bytes = framework_test::Tlv_Bytes({{1, "a"}, {2, "b"}, {3, "c"}});
    struct Case {
        float Speed;
        bool Finished;
        std::size_t Elements;
    };
    for (const Case& c : {Case{1.0f, false, 3}, Case{0.5f, true, 1}}) {
        Analysis<framework_test::Tlv_Parser> analysis(c.Speed);
        auto& parser = analysis.Subject;
        parser.Finish_After_First = true;
        parser.Open_Input(bytes.size());
        parser.Feed_Buffer(bytes.data(), 4); // the first element and half of the second
        EXPECT_TRUE(parser.Is_Filled()) << c.Speed;
        EXPECT_EQ(parser.Is_Finished(), c.Finished) << c.Speed;
        // At full speed the second element is completed here, from bytes that arrived in two
        // feeds.
        if (!parser.Is_Finished()) parser.Feed_Buffer(bytes.data() + 4, bytes.size() - 4);
        EXPECT_EQ(parser.Elements.size(), c.Elements) << c.Speed;
    }
}

// The first two calls are meant for accepted parsers and leave the word of this unaccepted one
// alone. Run_Update has no such condition and clears the whole word.
TEST(ParseState, UpdateClearsUpdatedBitAndReasonsOnlyWhenAskedUnconditionally) {
    File__Analyze parser;
    parser.Status_Word = File__Analyze::Status_Updated | 0x30000;
    parser.Run_Update_If_Accepted();
    EXPECT_EQ(parser.Status_Word, File__Analyze::Status_Updated | 0x30000u);
    File__Analyze::Run_Update_Of(&parser);
    EXPECT_EQ(parser.Status_Word, File__Analyze::Status_Updated | 0x30000u);
    parser.Run_Update();
    EXPECT_EQ(parser.Status_Word, 0u);
}

TEST(ParseState, BufferResetOfFinishedParserMovesToEndOfSource) {
    File__Analyze parser;
    parser.Source_Size = 1000;
    parser.Source_Offset = 100;
    parser.Buffer_Length = 50;
    parser.Reset_Buffer_State();
    // The reset moves the offset past the held bytes: 100 + 50.
    EXPECT_EQ(parser.Source_Offset, 150u);
    parser.Status_Word |= File__Analyze::Status_Finished;
    // Set again because a reset empties the buffer. Without the finished bit the next offset would
    // be 150 + 50 = 200, but a finished parser moves straight to the end of the source.
    parser.Buffer_Length = 50;
    parser.Reset_Buffer_State();
    EXPECT_EQ(parser.Source_Offset, 1000u);
    EXPECT_EQ(parser.Buffer_Length, 0u);
}

// The shared test of elementary-stream parsers that the buffer does not begin like another container.
struct Container_Check_Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    // False has two meanings, which Finished tells apart: not enough bytes yet, or another
    // container recognised and the parser finished.
    bool Answer;
    bool Finished;
};

// The filler 0xAA belongs to none of the signatures tested, so just the listed bytes can trigger a
// match. Positions must lie below size, as they are not checked.
std::vector<std::uint8_t> Filled(std::size_t size, const std::vector<std::pair<std::size_t, std::uint8_t>>& set) {
    std::vector<std::uint8_t> bytes(size, 0xAA);
    for (const auto& [position, value] : set)
        bytes[position] = value;
    return bytes;
}

TEST(ParseState, ContainerCheckWaitsForBytesThenRecognisesOtherContainers) {
    // The check needs 768 bytes, four packets of 192, so even a RIFF signature waits at 767.
    // Transport packets are known by 0x47 repeating at their distance: 3, 191, 379, 567 for 188
    // bytes and 4, 196, 388, 580 for 192. A single 0x47 is not enough.
    const std::vector<Container_Check_Case> cases = {
        {"767 bytes wait", Filled(767, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}), false, false},
        {"RIFF", Filled(768, {{0, 'R'}, {1, 'I'}, {2, 'F'}, {3, 'F'}}), false, true},
        {"ftyp at 4", Filled(768, {{4, 'f'}, {5, 't'}, {6, 'y'}, {7, 'p'}}), false, true},
        {"188-byte packets", Filled(768, {{3, 0x47}, {191, 0x47}, {379, 0x47}, {567, 0x47}}), false, true},
        {"192-byte packets", Filled(768, {{4, 0x47}, {196, 0x47}, {388, 0x47}, {580, 0x47}}), false, true},
        {"one sync byte only", Filled(768, {{10, 0x47}}), true, false},
        {"plain data", Filled(768, {}), true, false},
    };
    for (const Container_Check_Case& c : cases) {
        File__Analyze parser;
        parser.Buffer_Data = c.Bytes.data();
        parser.Buffer_Length = c.Bytes.size();
        EXPECT_EQ(parser.Is_Not_Other_Container(), c.Answer) << c.Name;
        EXPECT_EQ(parser.Is_Finished(), c.Finished) << c.Name;
        EXPECT_FALSE(parser.Is_Accepted()) << c.Name;
    }
}

TEST(ParseState, ContainerCheckNeverReadsPastTheHeldBytes) {
    // A 0x47 found late for 192-byte packets: the sync byte three packets on lies beyond 768 bytes. Exactly 768
    // bytes are allocated, so a read past them would be caught by the address sanitizer.
    std::vector<std::uint8_t> bytes = Filled(768, {{191 + 4, 0x47}});
    bytes.shrink_to_fit();
    File__Analyze parser;
    parser.Buffer_Data = bytes.data();
    parser.Buffer_Length = bytes.size();
    EXPECT_FALSE(parser.Is_Not_Other_Container()); // waits for more bytes
    EXPECT_FALSE(parser.Is_Finished());

    parser.Source_Size = 768; // nothing more will come: not a transport stream
    EXPECT_TRUE(parser.Is_Not_Other_Container());
}

// A sub-parser holding no bytes still passes, and its first sync is set to the current source
// offset.
TEST(ParseState, SubParserPassesContainerCheckAtOnce) {
    File__Analyze parser;
    parser.Is_Sub_Parser = true;
    parser.Source_Offset = 40;
    EXPECT_TRUE(parser.Is_Not_Other_Container());
    EXPECT_EQ(parser.First_Sync_Offset, 40u);
}

TEST(ParseState, UntrustedDataOnIncompleteElementWaitsWhenFewerThan64BytesRemain) {
    // The two sides of the limit. With 63 bytes left the element waits and its read offset stays
    // 0; with 64 it is marked untrusted and the read offset moves to its end, skipping the rest.
    for (const std::uint64_t left : {63u, 64u}) {
        File__Analyze parser;
        parser.Buffer_Length = 100;
        parser.Buffer_Cursor = 100 - left;
        parser.Element_Data_Size = left;
        parser.Mark_Data_Untrusted("Test");
        const auto& level = parser.Element_Stack[0];
        EXPECT_EQ(level.Waiting, left == 63) << left;
        EXPECT_EQ(level.Untrusted, left == 64) << left;
        EXPECT_EQ(parser.Element_Read_Offset, left == 64 ? left : 0) << left;
    }
}

TEST(ParseState, ErrorBudgetRunningOutBeforeAcceptanceRejects) {
    File__Analyze parser;
    // No bytes are held here. Declaring the blocks whole makes each call count as an error instead
    // of a wait for more data.
    parser.Blocks_Are_Whole = true;
    parser.Error_Budget = 2;
    parser.Mark_Data_Untrusted("First");
    EXPECT_FALSE(parser.Is_Finished());
    // Cleared by hand so that the second call meets an element not yet marked. It uses up the
    // budget of 2, and the parser ends without being accepted.
    parser.Element_Stack[0].Untrusted = false;
    parser.Mark_Data_Untrusted("Second");
    EXPECT_TRUE(parser.Is_Finished());
    EXPECT_FALSE(parser.Is_Accepted());
}

} // namespace

} // namespace parse_state_test
