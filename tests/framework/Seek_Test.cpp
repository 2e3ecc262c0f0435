#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

namespace seek_test {

namespace {

using framework_test::Analysis;
using orbicle::File__Analyze;
using orbicle::No_Value;
using orbicle::StreamKind;

// A parser of a sequence of ten files of 100 bytes each, one frame per file.
struct Sequence : Analysis<File__Analyze> {
    explicit Sequence(double rate) : Analysis(0.5f) {
        for (int i = 0; i < 10; ++i) {
            Config.File_Names.push_back(vosk::WideString(u"frame") + vosk::Make_WideString_Int64u(i));
            Config.File_Sizes.push_back(100);
        }
        Config.File_Size = 1000;
        Config.Set_File_Demux_Rate(rate);
        Subject.Open_Input(1000);
        Subject.Accept_Parser("Sequence");
    }
};

TEST(Seek, TimeInFileSequenceGoesToTheFileOfThatFrame) {
    Sequence sequence(25);
    EXPECT_EQ(sequence.Subject.Seek_In_File_Sequence(2, 200000000), 1); // 0.2 s at 25 frames per second
    EXPECT_EQ(sequence.Subject.Goto_Offset, 500u);
    EXPECT_EQ(sequence.Subject.Seek_In_File_Sequence(2, 10000000000), 2); // beyond the last file
}

TEST(Seek, TimeSeekThatCannotMoveFails) {
    Sequence without_rate(0);
    EXPECT_EQ(without_rate.Subject.Seek_In_File_Sequence(2, 200000000), -1);
    EXPECT_EQ(without_rate.Subject.Goto_Offset, No_Value);

    Analysis<File__Analyze> single(0.5f);
    single.Config.Set_File_Demux_Rate(25);
    single.Subject.Open_Input(1000);
    single.Subject.Accept_Parser("Single");
    EXPECT_EQ(single.Subject.Seek_In_File_Sequence(2, 200000000), -1);
    EXPECT_EQ(single.Subject.Goto_Offset, No_Value);
}

TEST(Seek, FractionNeedsAKnownSizeAndStaysWithinIt) {
    Analysis<File__Analyze> unknown(0.5f);
    unknown.Subject.Open_Input(No_Value);
    unknown.Subject.Accept_Parser("Test");
    EXPECT_EQ(unknown.Subject.Seek_To(1, 5000, 0), -1);
    EXPECT_EQ(unknown.Subject.Goto_Offset, No_Value);

    Analysis<File__Analyze> large(0.5f);
    large.Subject.Open_Input(0x4000000000000000); // the product with the fraction needs more than 64 bits
    large.Subject.Accept_Parser("Test");
    EXPECT_EQ(large.Subject.Seek_To(1, 10001, 0), 2);
    EXPECT_EQ(large.Subject.Goto_Offset, No_Value);
    EXPECT_EQ(large.Subject.Seek_To(1, 5000, 0), 1);
    EXPECT_EQ(large.Subject.Goto_Offset, 0x2000000000000000u);
}

TEST(InstantBitRate, LargeLiveSourceDoesNotOverflow) {
    Analysis<File__Analyze> analysis;
    File__Analyze& parser = analysis.Subject;
    parser.Open_Input(No_Value);
    parser.Accept_Parser("Live");
    parser.Create_Stream(StreamKind::Video);
    parser.Bytes_Consumed_Total = 3000000000; // 3 GB in one second: 24 Gbit/s
    parser.First_PTS = 0;
    parser.Timing_Current.PTS = 1000000000;
    parser.Run_Fill();
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "BitRate_Instantaneous"), u"24000000000");
}

} // namespace

} // namespace seek_test
