#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace reports_test {

namespace {

using framework_test::Analysis;
using orbicle::Conformance_Message;
using orbicle::File__Analyze;
using orbicle::No_Value;
using orbicle::StreamKind;

class Reports : public ::testing::Test {
protected:
    void SetUp() override {
        orbicle::Global_Config::Instance().Set_Conformance_Limit(32);
        Subject.Open_Input(1000);
        Subject.Accept_Parser("Test");
    }

    // The one message of a level, pending or merged.
    const Conformance_Message* Only_Message(std::size_t level) const {
        if (!Subject.Conformance) return nullptr;
        const auto& pending = Subject.Conformance->Pending[level];
        const auto& merged = Subject.Conformance->Merged[level];
        if (pending.size() + merged.size() != 1) return nullptr;
        return pending.empty() ? &merged.front() : &pending.front();
    }

    Analysis<File__Analyze> Test_Analysis;
    File__Analyze& Subject = Test_Analysis.Subject;
};

TEST_F(Reports, ParseErrorsBecomeSentencesOrCodedFields) {
    struct Case {
        const char* Text;
        bool Traced;
        const char* Field; // null: nothing recorded
        const char* Message;
    };
    const Case cases[] = {
        {"Frame size is not what the header says", false, "GeneralCompliance",
         "Frame size is not what the header says"},
        {"FFV1-SLICE-crc", false, "SLICE crc", "crc"},
        {"HEADER-version:2", false, "HEADER version", "version"},
        {"TRUNCATED-ELEMENT:1", false, nullptr, nullptr},
        {"TRUNCATED-ELEMENT:1", true, "TRUNCATED ELEMENT", "ELEMENT"},
    };
    for (const Case& c : cases) {
        Analysis<File__Analyze> analysis;
        File__Analyze& parser = analysis.Subject;
        if (c.Traced)
            parser.Report_Parse_Error_Traced(c.Text);
        else
            parser.Report_Parse_Error(c.Text);
        if (!c.Field) {
            EXPECT_TRUE(!parser.Conformance || parser.Conformance->Pending[0].empty()) << c.Text;
            continue;
        }
        ASSERT_TRUE(parser.Conformance) << c.Text;
        ASSERT_EQ(parser.Conformance->Pending[0].size(), 1u) << c.Text;
        EXPECT_EQ(parser.Conformance->Pending[0][0].Field_Name, c.Field);
        EXPECT_EQ(parser.Conformance->Pending[0][0].Text, c.Message);
    }
}

TEST_F(Reports, TruncatedFileIsReportedWithItsSizes) {
    struct Case {
        std::uint64_t Expected;
        bool At_Least;
        const char* Text;
    };
    const Case cases[] = {
        {2000, false, "File size is less than expected size (actual 1000 50%, expected 2000)"},
        {2000, true, "File size is less than expected size (actual 1000, expected >=2000)"},
        {No_Value, false, "File size is less than expected size (actual 1000)"},
    };
    for (const Case& c : cases) {
        Analysis<File__Analyze> analysis;
        File__Analyze& parser = analysis.Subject;
        parser.Open_Input(1000);
        parser.Accept_Parser("Test");
        parser.Frame_Count = parser.Frame_Number = 7;
        parser.Report_Truncated_File(c.Expected, c.At_Least);
        ASSERT_TRUE(parser.Conformance);
        ASSERT_EQ(parser.Conformance->Merged[0].size(), 1u);
        const Conformance_Message& message = parser.Conformance->Merged[0][0];
        EXPECT_EQ(message.Text, c.Text);
        EXPECT_EQ(message.Field_Name, "Test GeneralCompliance");
        EXPECT_EQ(message.Ranges[0].First_Frame_Number, No_Value); // a file fault, not a frame's
        EXPECT_EQ(parser.Frame_Number, 7u);
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "IsTruncated"), u"Yes");
    }
}

TEST_F(Reports, TruncatedFileOfSubParserIsNotReported) {
    Subject.Open_Input(500);
    Subject.Is_Sub_Parser = true;
    Subject.Report_Truncated_File(1000, false);
    EXPECT_FALSE(Subject.Conformance);
    EXPECT_EQ(Subject.Query_Field_By_Name(StreamKind::General, 0, "IsTruncated"), u"");

    Analysis<File__Analyze> top;
    top.Subject.Open_Input(500);
    top.Subject.Accept_Parser("Test");
    top.Subject.Report_Truncated_File(1000, false);
    top.Subject.Publish_Conformance(StreamKind::General, 0);
    EXPECT_EQ(top.Subject.Query_Field_By_Name(StreamKind::General, 0, "ConformanceErrors Test GeneralCompliance"),
              u"File size is less than expected size (actual 500 50%, expected 1000, offset 0x0)");
}

TEST_F(Reports, CountLargerThanElementIsClampedAndReported) {
    std::uint64_t count = 10;
    Subject.Clamp_Count_To_Element(count, 12, 4, "Entries");
    EXPECT_EQ(count, 3u);
    const Conformance_Message* message = Only_Message(0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Text, "Value 10 is bigger than what the element can contain 3");
    EXPECT_EQ(message->Field_Name, "Entries");

    count = 3;
    Subject.Clamp_Count_To_Element(count, 12, 4, "Entries");
    EXPECT_EQ(count, 3u);
    count = 8;
    Subject.Clamp_Count_To_Element(count, 12, 0, "Entries");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Subject.Conformance->Pending[0].size(), 1u);
}

TEST_F(Reports, ClampedCountIsNamedAfterTheInnermostElementWithACode) {
    Subject.Element_Stack[1].Code = 0xA1;
    Subject.Element_Stack[2].Code = 0; // a level without a code does not name the field
    Subject.Element_Depth = 2;
    std::uint64_t count = 100;
    Subject.Clamp_Count_To_Element(count, 12, 4, "Entries");
    EXPECT_EQ(Subject.Element_Depth, 2u);
    const Conformance_Message* message = Only_Message(0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Field_Name, "0xA1_ Entries");
    Subject.Element_Depth = 0;
}

TEST_F(Reports, DurationShortfallAllowsASecondForWholeSeconds) {
    struct Case {
        std::uint64_t Actual, Expected;
        const char* Text; // null: not reported
    };
    const Case cases[] = {
        {4999, 6000, "Duration is less than expected duration (actual 00:00:04.999 83%, expected 00:00:06)"},
        {5000, 6000, nullptr},
        {5500, 6000, nullptr},
        {6123, 6123,
         "Duration is less than expected duration (actual 00:00:06.123 99.9999999999999%, expected 00:00:06.123)"},
        {0, 6000, "Duration is less than expected duration (actual 00:00:00.000 0%, expected 00:00:06)"},
        {0, 0, nullptr},
        {700, 0, nullptr},
    };
    for (const Case& c : cases) {
        Analysis<File__Analyze> analysis;
        analysis.Subject.Report_Duration_Shortfall(c.Actual, c.Expected, "MPEG-Audio");
        if (!c.Text) {
            EXPECT_FALSE(analysis.Subject.Conformance) << c.Actual << " " << c.Expected;
            continue;
        }
        ASSERT_TRUE(analysis.Subject.Conformance);
        const auto& pending = analysis.Subject.Conformance->Pending[0];
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].Text, c.Text);
        EXPECT_EQ(pending[0].Field_Name, "MPEG-Audio Duration");
    }
    Subject.Report_Duration_Shortfall(1, 6000);
    ASSERT_NE(Only_Message(0), nullptr);
    EXPECT_EQ(Only_Message(0)->Field_Name, "Duration");
}

TEST_F(Reports, SyncLossPointsAtTheSkippedBytes) {
    struct Case {
        std::uint64_t Offset, Count;
        bool Zeroed;
        std::size_t Level;
        const char* Text;
    };
    const Case cases[] = {
        {900, 100, true, 2, "Bitstream synchronization is lost, zeroed bytes at the end (count 100 10%)"},
        {900, 100, false, 2, "Bitstream synchronization is lost, at the end (count 100 10%)"},
        {300, 100, false, 0, "Bitstream synchronization is lost (count 100 10%)"},
        {300, 100, true, 0, "Bitstream synchronization is lost, zeroed bytes (count 100 10%)"},
        {300, 0, false, 0, "Bitstream synchronization is lost"},
    };
    for (const Case& c : cases) {
        Analysis<File__Analyze> analysis;
        File__Analyze& parser = analysis.Subject;
        parser.Open_Input(1000);
        parser.Accept_Parser("Test");
        parser.In_Sync = true;
        parser.Source_Offset = c.Offset;
        parser.Report_Sync_Loss(nullptr, c.Count, c.Zeroed);
        EXPECT_FALSE(parser.In_Sync);
        EXPECT_EQ(parser.Source_Offset, c.Offset);
        ASSERT_TRUE(parser.Conformance);
        ASSERT_EQ(parser.Conformance->Merged[c.Level].size(), 1u) << c.Text;
        const Conformance_Message& message = parser.Conformance->Merged[c.Level][0];
        EXPECT_EQ(message.Text, c.Text);
        EXPECT_EQ(message.Field_Name, "Test GeneralCompliance");
        EXPECT_EQ(message.Ranges[0].First_Byte_Offset, c.Offset - c.Count);
    }
}

TEST_F(Reports, OutOfDataReplacesTheElementsMessagesUnlessTheSourceEnds) {
    std::vector<std::uint8_t> bytes(100);
    Subject.Buffer_Data = bytes.data();
    Subject.Buffer_Length = bytes.size();
    Subject.Element_Data_Size = 50;
    Subject.Blocks_Are_Whole = true;
    Subject.Add_Conformance_Message("GeneralCompliance", "Consequence of the cut", 0);
    Subject.Report_Out_Of_Data();
    const Conformance_Message* message = Only_Message(0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->Text, "Bitstream parsing ran out of data to read before the end of the syntax was reached, "
                             "most probably the bitstream is malformed");
    EXPECT_EQ(Subject.Frame_Count, 1u); // the whole frame handed by the container counts
    EXPECT_EQ(Subject.Frames_In_Block, 1u);
    EXPECT_FALSE(Subject.Is_Element_Usable());

    Analysis<File__Analyze> at_end;
    at_end.Subject.Open_Input(1000);
    at_end.Subject.Source_Offset = 950;
    at_end.Subject.Element_Data_Size = 50;
    at_end.Subject.Report_Out_Of_Data();
    EXPECT_FALSE(at_end.Subject.Conformance);
}

TEST_F(Reports, FramesOutOfOrderMarkTheElementUntrusted) {
    std::vector<std::uint8_t> bytes(200);
    Subject.Buffer_Data = bytes.data();
    Subject.Buffer_Length = bytes.size();
    Subject.Current_Element_Code = 5;
    EXPECT_FALSE(Subject.Check_Frame_Order()); // nothing expected: every frame is out of order
    EXPECT_FALSE(Subject.Is_Element_Usable());
    Subject.Element_Stack[0].Untrusted = false;
    Subject.Add_Expected_Frame(5);
    Subject.Add_Expected_Frame(5);
    EXPECT_EQ(Subject.Expected_Frames.size(), 1u);
    EXPECT_TRUE(Subject.Check_Frame_Order());
    Subject.Clear_Expected_Frames();
    EXPECT_TRUE(Subject.Expected_Frames.empty());
}

TEST(ExpectedFrameCodes, SmallAndLargeCodesAreHeldOnceEach) {
    // Codes below 256 and above it are kept apart: both kinds must answer and count alike.
    orbicle::Frame_Code_Set codes;
    const std::uint64_t held[] = {0, 63, 64, 255, 256, 0x1B3, std::uint64_t{1} << 40, No_Value};
    for (const std::uint64_t code : held) {
        codes.insert(code);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), std::size(held));
    for (const std::uint64_t code : held)
        EXPECT_TRUE(codes.contains(code)) << code;
    for (const std::uint64_t code : {1ULL, 62ULL, 65ULL, 254ULL, 257ULL, 0x1B2ULL, (1ULL << 40) + 1})
        EXPECT_FALSE(codes.contains(code)) << code;
    codes.clear();
    EXPECT_TRUE(codes.empty());
    for (const std::uint64_t code : held)
        EXPECT_FALSE(codes.contains(code)) << code;
}

} // namespace

} // namespace reports_test
