// Slices read down to their blocks with "file_macroblocks_parse": the fields stay the same, ffmpeg's I pictures
// trace all 45 macroblocks of each slice and no code of its pictures is refused, MPEG-1 slices stay data, a D
// picture is refused, and a 4:2:2 macroblock reads its eight blocks and the 2-bit coded_block_pattern_1.
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegv_macroblocks_test {

using namespace mpegv_test;
using orbicle::StreamKind;
using trelvox_test::Count_Of;
using trelvox_test::Read_Fixture;

TEST(MpegvMacroblocks, FieldsUnchanged) {
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    Mpegv_Run plain;
    plain.Run(bytes);
    Mpegv_Run walked;
    walked.Config.Set_File_Macroblocks_Parse(1);
    walked.Run(bytes);
    EXPECT_EQ(walked.All_Fields(), plain.All_Fields());
}

// The first two pictures (I, P): every slice of the I picture holds the 45 macroblocks of a 720-pixel row, and no code
// of either picture is refused.
TEST(MpegvMacroblocks, FfmpegPictures) {
    const trelvox_test::Trace_On trace;
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    const std::string picture_start("\0\0\1\0", 4);
    const std::size_t second = bytes.find(picture_start, 0x30);
    const std::size_t third = bytes.find(picture_start, second + 4);
    ASSERT_NE(third, std::string::npos);
    Mpegv_Run run;
    run.Config.Set_File_Macroblocks_Parse(1);
    run.Run(bytes.substr(0, third));
    const std::size_t p_picture = run.Trace.find("picture_start", run.Trace.find("slice_start"));
    EXPECT_EQ(Count_Of(run.Trace.substr(0, p_picture), "45 macroblocks"), 36U);
    EXPECT_GE(Count_Of(run.Trace, "45 macroblocks"), 36U * 2);
    EXPECT_EQ(run.Trace.find("Variable Length Code error"), std::string::npos);
    EXPECT_EQ(run.Trace.find("dct_coefficient not valid"), std::string::npos);
    EXPECT_EQ(run.Trace.find("problem"), std::string::npos);
    EXPECT_NE(run.Trace.find("motion_code[0][0][0]"), std::string::npos);
}

TEST(MpegvMacroblocks, Mpeg1SlicesStayData) {
    const trelvox_test::Trace_On trace;
    Mpegv_Run run;
    run.Config.Set_File_Macroblocks_Parse(1);
    run.Run(Read_Fixture("m1v-cif-10.m1v").substr(0, 4000));
    EXPECT_NE(run.Trace.find("slice_start"), std::string::npos);
    EXPECT_EQ(run.Trace.find("macroblock"), std::string::npos);
}

// A macroblock of a P picture with pattern only, in a 4:2:2 stream: the coded block pattern of 6 bits and its 2-bit
// extension select blocks 3 and 6 of 8, each a single coefficient; the zero stuffing ends the slice.
TEST(MpegvMacroblocks, CodedBlocks422AndTheDPicture) {
    const trelvox_test::Trace_On trace;
    scw::Sequence_Ext four_two_two;
    four_two_two.Profile_Level = 0x85;
    four_two_two.Chroma = 2;
    scw::Bits slice;
    slice.Put(1, 5);      // quantiser_scale_code
    slice.Put(0, 1);      // extra_bit_slice
    slice.Put(0b1, 1);    // macroblock_address_increment 1
    slice.Put(0b01, 2);   // macroblock_type: pattern
    slice.Put(0b1101, 4); // coded_block_pattern_420: 4
    slice.Put(0b10, 2);   // coded_block_pattern_1
    for (int block = 0; block < 2; ++block) {
        slice.Put(0b10, 2); // first coefficient: run 0, level 1
        slice.Put(0b10, 2); // end of block
    }
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension(four_two_two) + scw::Group_Of_Pictures();
    bytes += scw::Picture_Header({0, 1}) + scw::Picture_Coding_Extension() + scw::Slice(1, std::string("\x08\x00", 2));
    bytes += scw::Picture_Header({1, 2}) + scw::Picture_Coding_Extension() +
             scw::Slice(1, slice.Bytes() + std::string(2, '\0'));
    bytes +=
        scw::Picture_Header({2, 4}) + scw::Picture_Coding_Extension() + scw::Slice(1, std::string("\x0A\xFF\xFF", 3));
    Mpegv_Run run;
    run.Config.Set_File_Macroblocks_Parse(1);
    run.Run(Padded(bytes));
    EXPECT_EQ(run.Parser.Blocks_Per_Macroblock, 8);
    EXPECT_NE(run.Trace.find("coded_block_pattern_1"), std::string::npos);
    EXPECT_NE(run.Trace.find("00010010"), std::string::npos);
    EXPECT_EQ(Count_Of(run.Trace, "End of block"), 2U);
    EXPECT_EQ(run.Trace.find("dct_coefficient not valid"), std::string::npos);
    EXPECT_EQ(run.Trace.find("Variable Length Code error"), std::string::npos);
    EXPECT_NE(run.Trace.find("1 macroblocks"), std::string::npos);
    EXPECT_NE(run.Trace.find("Wrong picture_coding_type"), std::string::npos);
}

} // namespace mpegv_macroblocks_test
