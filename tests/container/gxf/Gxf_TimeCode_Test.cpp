// The SMPTE time-code parser in its three forms and its XML listing, the UMF parser's GOP length, and GXF seeking.
#include "Gxf_Test_Support.h"
#include "support/Gxf_Writer.h"

#include "config/Analysis_Config.h"
#include "parsers/container/gxf/File_Gxf.h"
#include "parsers/container/gxf/File_Gxf_TimeCode.h"
#include "parsers/container/gxf/File_Umf.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace gxf_timecode_test {

using namespace trelvox_test;
using namespace gxf_test;
using orbicle::StreamKind;

namespace {

// A parser with an analysis of its own, fed blocks one call each.
template <typename Parser_Type> struct Block_Run {
    // Config is declared before Parser, so it is built first and destroyed last, and the pointer
    // handed over here stays good for the parser's whole life.
    Block_Run() { Parser.Attach_Analysis(&Config, nullptr); }
    // Opened makes the first call open the input, and later calls go on feeding it. The tests
    // therefore put their settings on Parser and Config between construction and the first Feed.
    void Feed(const std::string& block) {
        if (!Opened) Parser.Open_Input(orbicle::No_Value);
        Opened = true;
        Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    }
    orbicle::Analysis_Config Config;
    Parser_Type Parser;
    bool Opened = false;
};

} // namespace

TEST(GxfTimeCode, ValidityBitsChooseTheWords) {
    using gxf_writer::Time_Code_Word;
    {
        // A block with no valid word gives no time, and -1 keeps that apart from a real
        // 00:00:00:00, which is 0 ms.
        Block_Run<orbicle::File_Gxf_TimeCode> run;
        run.Feed(gxf_writer::Time_Code_Block({}));
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.First_Milliseconds, -1);
    }
    Block_Run<orbicle::File_Gxf_TimeCode> run;
    run.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
    run.Parser.Frame_Rate_Code = 6;
    std::string block =
        gxf_writer::Time_Code_Block({{3, Time_Code_Word(10, 0, 0, 5)}, {7, Time_Code_Word(10, 0, 0, 6)}});
    // Words are 8 bytes each from the start of the block. Were the validity bits ignored, this one
    // would be taken first and give 39600000 ms.
    block.replace(0, 8, Time_Code_Word(11, 0, 0, 0)); // word 0 is not valid
    run.Feed(block);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // Ten hours are 36000000 ms, and 5 frames add 200 ms, so rate code 6 counts 40 ms a frame.
    EXPECT_EQ(run.Parser.First_Milliseconds, 36000200);
    EXPECT_EQ(run.Parser.First_Text, "10:00:00:05");
    // The listing holds both valid words, while First_Text keeps the earlier one. Word 0 must not
    // show up here either.
    EXPECT_EQ(run.Config.TimeCode_Report_Store->at("1").Content_Text,
              "    <tc v=\"10:00:00:05\"/>\n    <tc v=\"10:00:00:06\"/>\n");
}

TEST(GxfTimeCode, RatesAboveThirtyCountFramePairs) {
    Block_Run<orbicle::File_Gxf_TimeCode> run;
    run.Parser.Frame_Rate_Code = 2;
    run.Feed(gxf_writer::Time_Code_Block({{0, gxf_writer::Time_Code_Word(0, 0, 1, 15)}}));
    // One second and a frames field of 15 give 1500 ms, so each count lasts about 1/30 s. Taken as
    // single frames of a rate near 60, the 15 would add only about 250 ms.
    EXPECT_EQ(run.Parser.First_Milliseconds, 1500);
}

TEST(GxfTimeCode, BlockOfAnotherSizeIsData) {
    Block_Run<orbicle::File_Gxf_TimeCode> run;
    // The word is valid and would be read in a whole block, so the refusal comes from the length
    // of 4000 bytes.
    run.Feed(gxf_writer::Time_Code_Block({{0, gxf_writer::Time_Code_Word(1, 0, 0, 0)}}).substr(0, 4000));
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

TEST(GxfTimeCode, AncillaryPayloadType) {
    // 16 units: time-code nibble high, DBB bit 3; DBB1 = 1, then 5.
    for (const auto& [dbb1, type] : {std::pair<int, const char*>{1, "ATC_VITC1"}, {5, ""}}) {
        std::string units(16, '\0');
        // The digit sits in the high nibble, so 0x10 is a 1 and the time code reads 00:01:00:00.
        units[8] = 0x10; // unit 9: minutes units 1
        // DBB1 is spread over the first eight units, lowest bit first: 1 sets bit 3 of units[0],
        // and 5 sets it in units[0] and units[2]. The minutes digit in units[8] is not touched.
        for (int bit = 0; bit < 8; ++bit)
            if ((dbb1 >> bit) & 1)
                units[static_cast<std::size_t>(bit)] = static_cast<char>(units[static_cast<std::size_t>(bit)] | 8);
        Block_Run<orbicle::File_Gxf_TimeCode> run;
        run.Parser.Atc_Form = true;
        run.Feed(units);
        // A DBB1 of 5 gives an empty type, yet the time code must still be read.
        EXPECT_EQ(run.Parser.Atc_Payload_Type, type);
        EXPECT_EQ(run.Parser.First_Text, "00:01:00:00");
    }
}

TEST(GxfTimeCode, RawWordWithOnlyTheOtherStream) {
    Block_Run<orbicle::File_Gxf_TimeCode> run;
    run.Parser.Raw_Word_Form = true;
    run.Parser.Other_Stream_Only = true;
    run.Parser.Format_Name = "SMPTE ST 12-1";
    const std::string word = gxf_writer::Time_Code_Word(1, 2, 3, 4, true);
    // The raw form takes the 8 bytes of a word in the opposite order to the block form, so the
    // writer's word is turned round.
    run.Feed(std::string(word.rbegin(), word.rend()));
    // The last argument of Time_Code_Word, true here, shows as the semicolon before the frames.
    EXPECT_EQ(run.Parser.First_Text, "01:02:03;04");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1U);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0U);
    EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Other, 0, "Format").Encode_Utf8(), "SMPTE ST 12-1");
}

// The XML listing learns the frame maximum at the wrap of the frames counter and marks a jump.
TEST(GxfTimeCode, ListingLearnsTheFrameMaximumAndMarksJumps) {
    using gxf_writer::Time_Code_Word;
    Block_Run<orbicle::File_Gxf_TimeCode> run;
    run.Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
    // The test sets no frame rate, so the maximum has to come from the words: 29 is followed by 0
    // with the seconds one higher.
    run.Feed(gxf_writer::Time_Code_Block({{0, Time_Code_Word(0, 0, 0, 28)},
                                          {1, Time_Code_Word(0, 0, 0, 29)},
                                          {2, Time_Code_Word(0, 0, 1, 0)},
                                          {3, Time_Code_Word(0, 0, 5, 0)}}));
    const orbicle::Timecode_Stream_Record& entry = run.Config.TimeCode_Report_Store->at("1");
    EXPECT_EQ(entry.Frame_Maximum, 29U);
    // The step from 00:00:00:29 to 00:00:01:00 is the wrap and carries no mark. From 00:00:01:00
    // to 00:00:05:00 four seconds are skipped, hence nc="1".
    EXPECT_EQ(entry.Content_Text,
              "    <tc v=\"00:00:00:28\"/>\n    <tc v=\"00:00:00:29\"/>\n    <tc v=\"00:00:01:00\"/>\n"
              "    <tc v=\"00:00:05:00\" nc=\"1\"/>\n");
    EXPECT_EQ(entry.Attribute_Text, " id=\"1\" format=\"SMPTE ST12-1\"");
}

TEST(Umf, GopLengthOfTheMediaDescriptions) {
    using gxf_writer::Umf_Media_Description;
    struct Case {
        std::string Description;
        std::uint64_t Gop;
    };
    // The counts 4 and 2 give (4 + 1) * (2 + 1) = 15, and two zeros give 1 * 1 = 1. A count of
    // 0x10000 yields no length instead of a huge one, and kind 3 has none to give.
    const Case cases[] = {{Umf_Media_Description(4, 4, 2), 15},
                          {Umf_Media_Description(4, 0, 0), 1},
                          {Umf_Media_Description(5), 1},
                          {Umf_Media_Description(4, 0x10000, 0), orbicle::No_Value},
                          {Umf_Media_Description(3), orbicle::No_Value}};
    for (const Case& c : cases) {
        // A new parser for each case keeps a Gop_Length found earlier from hiding a missing one.
        Block_Run<orbicle::File_Umf> run;
        run.Feed(gxf_writer::Umf_Data({c.Description}));
        EXPECT_EQ(run.Parser.Gop_Length, c.Gop);
    }
    // Counts of 2^32 - 1 and a user data record shorter than 19 bytes end with the block.
    Block_Run<orbicle::File_Umf> run;
    // The explicit length of 4 is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    run.Feed(gxf_writer::Umf_Data({Umf_Media_Description(5)}, std::string("\x05\0\0\0", 4) + std::string(20, '\0'),
                                  0xFFFFFFFE));
    // The length read from the media description survives the bad data behind it.
    EXPECT_EQ(run.Parser.Gop_Length, 1U);
}

TEST(GxfSeek, SeekPointsFromTheFieldLocatorTable) {
    const std::vector<std::string> frames = Damaged_Frames(3);
    std::string file = gxf_writer::Dv_Gxf(frames);
    {
        Container_Run<orbicle::File_Gxf> run;
        run.Run(file);
        EXPECT_EQ(run.Parser.Seek_To(3, 0, 0), -1); // the writer's FLT lists no offset
    }
    // An FLT of 3 entries of 2 fields, a GOP of one frame: one point per frame.
    const std::size_t flt = file.find(std::string("\0\0\0\0\1\xFC", 6));
    // The replacement below runs from the FLT to the UMF packet, so it relies on the UMF packet
    // coming right after the FLT.
    const std::size_t umf = file.find(std::string("\0\0\0\0\1\xFD", 6));
    file.replace(flt, umf - flt, gxf_writer::Flt_Packet(2, {1, 2, 3}));
    Container_Run<orbicle::File_Gxf> run;
    run.Run(file);
    ASSERT_EQ(run.Parser.Seek_Points.size(), 3U);
    // With 2 fields to an entry, the second point starts at field 2.
    EXPECT_EQ(run.Parser.Seek_Points[1].Field_Number, 2U);
    EXPECT_EQ(run.Parser.Seek_To(3, 1, 0), 1);
    // Table offsets count units of 1024 bytes: the entry for frame 1 holds 2, which is 2048.
    EXPECT_EQ(run.Parser.Goto_Offset, 2048U);
    // Frame 5 lies past the three points, and the answer is 2 instead of 1.
    EXPECT_EQ(run.Parser.Seek_To(3, 5, 0), 2);
    // Method 2 takes nanoseconds: 36000.04 s is ten hours plus 40 ms, and it must land on the same
    // offset as frame 1.
    EXPECT_EQ(run.Parser.Seek_To(2, 36000040000000ULL, 0), 1);
    EXPECT_EQ(run.Parser.Goto_Offset, 2048U);
    // Without a known track-0 rate a time seek cannot be served.
    run.Parser.Tracks[0].Frame_Rate_Code = 0;
    EXPECT_EQ(run.Parser.Seek_To(2, 0, 0), -1);
}

} // namespace gxf_timecode_test
