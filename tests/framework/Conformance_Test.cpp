/*
 * Drives a parser through recording, merging, capping and publishing messages, then reads the
 * report back as text fields of the streams. A message is first added as pending, a flush at the
 * end of a frame merges it with equal ones, and publishing writes counts, texts and positions. The
 * position comes from the parser's current frame, time and offset, so tests set these before
 * adding. Limit and warning mode sit in one global configuration shared by all tests, which is why
 * the fixture resets them before and after each one.
 */
#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

#include <string>

namespace conformance_test {

namespace {

using framework_test::Analysis;
using orbicle::File__Analyze;
using orbicle::Global_Config;
using orbicle::No_Value;
using orbicle::StreamKind;

// Each test starts from the default limit and leaves the global settings as it found them.
class Conformance : public ::testing::Test {
protected:
    void SetUp() override {
        Global_Config::Instance().Set_Conformance_Limit(32);
        Global_Config::Instance().Set_Warnings_Are_Errors(false);
        Subject.Open_Input(100000);
        Subject.Accept_Parser("Test");
    }
    void TearDown() override {
        Global_Config::Instance().Set_Conformance_Limit(32);
        Global_Config::Instance().Set_Warnings_Are_Errors(false);
    }

    // One message recorded in frame (count and number) f, merged at the end of that frame.
    void Add_In_Frame(std::uint64_t f, const std::string& field, const std::string& text, std::uint8_t level = 0) {
        Subject.Frame_Count = Subject.Frame_Number = f;
        Subject.Add_Conformance_Message(field, text, level);
        Subject.Flush_Frame_Conformance(false);
    }

    std::string Field(const char* name, StreamKind kind = StreamKind::General, std::uint64_t position = 0) {
        return Subject.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    Analysis<File__Analyze> Test_Analysis;
    // A reference into Test_Analysis, so it must stay declared after it: members are initialised
    // in declaration order.
    File__Analyze& Subject = Test_Analysis.Subject;
};

TEST_F(Conformance, RepeatedMessageMergesIntoFrameRanges) {
    // Frames 10, 11 and 12 follow each other and collapse to [10..12], while 20 stays apart as
    // +20. The offset list keeps the same grouping although every offset is 0. One text counts as
    // one error, however often it occurs.
    for (const std::uint64_t frame : {10, 11, 12, 20})
        Add_In_Frame(frame, "GeneralCompliance", "Bad thing");
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors"), "1");
    EXPECT_EQ(Field("ConformanceErrors GeneralCompliance"), "Bad thing (frame [10..12]+20, offset [0x0..0x0]+0x0)");
}

TEST_F(Conformance, LimitCapsMessagesPerLevel) {
    // With room for two messages, the third still raises the count to 3, but its own field C stays
    // empty and a general note stands in for it.
    Global_Config::Instance().Set_Conformance_Limit(2);
    Subject.Add_Conformance_Message("A", "First", 0);
    Subject.Add_Conformance_Message("B", "Second", 0);
    Subject.Add_Conformance_Message("C", "Third", 0);
    Subject.Flush_Frame_Conformance(false);
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors"), "3");
    EXPECT_EQ(Field("ConformanceErrors GeneralCompliance"), "[More conformance errors...]");
    EXPECT_EQ(Field("ConformanceErrors C"), "");
}

TEST_F(Conformance, LimitCapsOccurrencesPerMessage) {
    Global_Config::Instance().Set_Conformance_Limit(1);
    // Only the first occurrence fits the limit of 1, and one "+..." replaces both others in each
    // list. Times are in nanoseconds: 1 * 40000000 gives 00:00:00.040.
    for (const std::uint64_t frame : {1, 5, 9}) {
        Subject.Timing_Current.PTS = frame * 40000000;
        Add_In_Frame(frame, "GeneralCompliance", "Repeated");
    }
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors GeneralCompliance"),
              "Repeated (frame 1+..., time 00:00:00.040+..., offset 0x0+...)");
}

TEST_F(Conformance, PositionIsAppendedOrJoinedIntoFinalParenthesis) {
    // 42 is printed as 0x2A, and 120000000 ns as 00:00:00.120. A text already ending in a
    // parenthesis takes the position inside it, so no second pair appears.
    Subject.Source_Offset = 42;
    Subject.Timing_Current.PTS = 120000000;
    Add_In_Frame(3, "Plain", "Value is wrong");
    Add_In_Frame(3, "Closed", "Value is wrong (actual 7)");
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors Plain"), "Value is wrong (frame 3, time 00:00:00.120, offset 0x2A)");
    EXPECT_EQ(Field("ConformanceErrors Closed"), "Value is wrong (actual 7, frame 3, time 00:00:00.120, offset 0x2A)");
}

TEST_F(Conformance, UnknownPositionsGiveBareTextAndUnmergedMessagesAreOutsideFrames) {
    Subject.Frame_Number = No_Value;
    Subject.Source_Offset = No_Value; // read position unknown
    Subject.Add_Conformance_Message("Nowhere", "No place", 1);
    Subject.Flush_Frame_Conformance(false);
    Subject.Source_Offset = 16;
    // Without a flush this message belongs to no frame, so its position starts with "conf" instead
    // of a frame number; 16 becomes 0x10. Level 1 is reported under warnings and level 2 under
    // infos.
    Subject.Add_Conformance_Message("Late", "Found at the end", 2); // still pending when the report is written
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceWarnings Nowhere"), "No place");
    EXPECT_EQ(Field("ConformanceInfos Late"), "Found at the end (conf, offset 0x10)");
}

TEST_F(Conformance, LimitZeroWritesNothing) {
    Global_Config::Instance().Set_Conformance_Limit(0);
    Add_In_Frame(1, "GeneralCompliance", "Ignored");
    // Index 0 is the error level, the default of Add_In_Frame.
    EXPECT_TRUE(Subject.Conformance->Pending[0].empty()); // nothing piles up either
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors"), "");
    EXPECT_EQ(Field("ConformanceErrors GeneralCompliance"), "");
}

TEST_F(Conformance, WarningsCountAsErrorsWhenAsked) {
    Global_Config::Instance().Set_Warnings_Are_Errors(true);
    Add_In_Frame(0, "Style", "Unusual", 1);
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors"), "1");
    EXPECT_EQ(Field("ConformanceWarnings"), "");
}

TEST_F(Conformance, FieldNamesWithBlanksGetParentsAndReportsOnlyWhatIsNew) {
    // The blank makes MXF a parent of MxfProfile, and the parent gets the plain value "Yes".
    Add_In_Frame(0, "MXF MxfProfile", "Wrong profile");
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors MXF"), "Yes");
    // Publishing empties the merged list, which is what keeps the second call from counting the
    // same error again.
    EXPECT_TRUE(Subject.Conformance->Merged[0].empty());
    Subject.Publish_Conformance(StreamKind::General, 0); // nothing new: nothing added
    EXPECT_EQ(Field("ConformanceErrors"), "1");
}

TEST_F(Conformance, SubParserMessagesGoToItsDeepestStreamKind) {
    Subject.Is_Sub_Parser = true;
    Subject.Create_Stream(StreamKind::Audio);
    Subject.Create_Stream(StreamKind::Text);
    Add_In_Frame(0, "GeneralCompliance", "Caption fault");
    // No kind and no position are given, so the target is chosen by the call itself: the text
    // stream wins over the audio stream.
    Subject.Publish_Conformance(StreamKind::None, No_Value);
    EXPECT_EQ(Field("ConformanceErrors", StreamKind::Text), "1");
    EXPECT_EQ(Field("ConformanceErrors", StreamKind::Audio), "");
}

TEST_F(Conformance, ListMessagesAreAttachedToStreamsById) {
    const std::uint64_t audio = Subject.Create_Stream(StreamKind::Audio);
    // The list entry with ID 2 must find this stream although its ID reads 2-1.
    Subject.Fill_Field_By_Name(StreamKind::Audio, audio, "ID", vosk::WideString(u"2-1"));
    orbicle::Conformance_Message_List list;
    list.Flag = 5;
    list.Current_Id = "2";
    EXPECT_EQ(list.Add_Unique("Channel count is wrong (actual 3)"), 5);
    // Only the part in parentheses differs, so this one is dropped and the first wording, actual
    // 3, is kept. The same text under ID 9 is a separate entry, hence two items.
    list.Add_Unique("Channel count is wrong (actual 4)"); // the same check for the same stream
    list.Current_Id = "9";
    list.Add_Unique("Channel count is wrong (actual 4)");
    ASSERT_EQ(list.Items.size(), 2u);

    // A known offset is set to show that list messages are written without any position, and that
    // the parser's offset is 500 again or still afterwards.
    Subject.Source_Offset = 500;
    Subject.Add_Conformance_List_Messages("MXF Audio", "Check", list, 0);
    EXPECT_EQ(Subject.Source_Offset, 500u);
    Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(Field("ConformanceErrors MXF Audio", StreamKind::Audio), "Check: Channel count is wrong (actual 3)");
    EXPECT_EQ(Field("ConformanceErrors MXF", StreamKind::Audio), "Yes");
    // No stream has ID 9, so the message falls back to the general stream and carries the ID in
    // its text.
    EXPECT_EQ(Field("ConformanceErrors MXF Audio"), "Check: Channel count is wrong (actual 4) (ID 9)");
}

TEST(ConformanceFieldName, FollowsPrefixAndDigitRules) {
    File__Analyze parser;
    parser.Parser_Label = "MPEG-4";
    struct Case {
        const char* Prefix;
        const char* Suffix;
        const char* Name;
    };
    // A null prefix is replaced by the parser label, while an empty one is left out together with
    // its blank. A part ending in a digit gets an underscore, as in MPEG-4_, AC3_ and Part2_;
    // Timecode and Duration stay as they are.
    const Case cases[] = {
        {nullptr, "GeneralCompliance", "MPEG-4_ GeneralCompliance"},
        {"MXF", "Timecode", "MXF Timecode"},
        {"", "Duration", "Duration"},
        {"AC3", nullptr, "AC3_"},
        {"Track", "Part2", "Track Part2_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parser.Make_Conformance_Field_Name(c.Prefix, c.Suffix), c.Name);
}

} // namespace

} // namespace conformance_test
