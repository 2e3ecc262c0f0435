// AVS and AVS3 video on streams of the AVS writer: profile and level names, rates, scan types, encoder text, the
// start-code table before the first sequence header, acceptance and finishing, colour and HDR extensions, slice
// counting and clamped list counts.
#include "parsers/shared/Colour_Names.h"
#include "parsers/video/avs/File_Avs3V.h"
#include "parsers/video/avs/File_AvsV.h"
#include "support/Avs_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace avs_test {

using orbicle::StreamKind;
namespace aw = avs_writer;
using AvsV_Run = trelvox_test::Container_Run<orbicle::File_AvsV>;
using Avs3V_Run = trelvox_test::Container_Run<orbicle::File_Avs3V>;

namespace {

// Extra units go in once, between the single sequence header and the first picture. Each picture
// is a header with one slice, so the expected Frame_Count equals the pictures argument.
std::string Avs_Stream(const aw::Avs_Sequence& sequence, std::size_t pictures, aw::Avs_Picture picture = {},
                       const std::string& after_sequence = {}) {
    std::string stream = aw::Avs_Sequence_Header(sequence) + after_sequence;
    for (std::size_t k = 0; k < pictures; ++k)
        stream += aw::Avs_Picture_Header(picture) + aw::Slice(0x01, 300);
    return stream;
}

// Each picture gets two slices, so a parser that counted slices instead of pictures would report
// twice the expected number. The last two parameters are in the opposite order to those of
// Avs_Stream.
std::string Avs3_Stream(const aw::Avs3_Sequence& sequence, std::size_t pictures, const std::string& after_sequence = {},
                        aw::Avs3_Picture picture = {}) {
    std::string stream = aw::Avs3_Sequence_Header(sequence) + after_sequence;
    for (std::size_t k = 0; k < pictures; ++k)
        stream += aw::Avs3_Picture_Header(picture) + aw::Slice(0x00, 300) + aw::Slice(0x01);
    return stream;
}

} // namespace

TEST(AvsV, LevelNames) {
    // Level 0 gives no suffix at all, and a level outside the table falls back to its decimal
    // value: 0x30 is 48, hence "@48".
    EXPECT_EQ(orbicle::Get_AvsV_Level_Name(0), "");
    EXPECT_EQ(orbicle::Get_AvsV_Level_Name(0x22), "@4.2");
    EXPECT_EQ(orbicle::Get_AvsV_Level_Name(0x42), "@6.2");
    EXPECT_EQ(orbicle::Get_AvsV_Level_Name(0x30), "@48");
}

TEST(AvsV, SequenceFields) {
    // A row pairs a sequence and a picture with one field to check; rows that leave both as {}
    // test the writer's defaults.
    struct Case {
        const char* Name;
        aw::Avs_Sequence Sequence;
        aw::Avs_Picture Picture;
        const char* Field;
        const char* Expected;
    };
    aw::Avs_Sequence level_48;
    level_48.Level = 0x30;
    aw::Avs_Sequence interlaced;
    interlaced.Progressive = false;
    aw::Avs_Sequence no_rate;
    // A rate of 0 has to leave the field empty instead of showing "0".
    no_rate.Bit_Rate_Lower = 0;
    aw::Avs_Picture tff;
    tff.Progressive_Frame = false;
    tff.Top_Field_First = true;
    aw::Avs_Picture field;
    // Field pictures need both flags off: Progressive_Frame alone would still describe a frame
    // with interlaced content, as in the tff case.
    field.Progressive_Frame = false;
    field.Picture_Structure = false;
    // The interlaced rate is half the coded one, 25.000 / 2 = 12.500. The nominal bit rate is
    // coded in units of 400 bit/s, so 25000000 stands for 62500 units. Field pictures report an
    // interlaced scan but no scan order.
    const Case cases[] = {
        {"profile and level", {}, {}, "Format_Profile", "Base@4.2"},
        {"unlisted level", level_48, {}, "Format_Profile", "Base@48"},
        {"progressive rate", {}, {}, "FrameRate", "25.000"},
        {"interlaced rate", interlaced, tff, "FrameRate", "12.500"},
        {"bit rate in 400 bit/s", {}, {}, "BitRate_Nominal", "25000000"},
        {"bit rate 0", no_rate, {}, "BitRate_Nominal", ""},
        {"progressive", {}, {}, "ScanType", "Progressive"},
        {"top field first", interlaced, tff, "ScanOrder", "TFF"},
        {"top field first scan", interlaced, tff, "ScanType", "Interlaced"},
        {"field pictures", interlaced, field, "Interlacement", "Interlaced"},
        {"field pictures order", interlaced, field, "ScanOrder", ""},
        {"size", {}, {}, "Width", "720"},
        {"aspect ratio", {}, {}, "DisplayAspectRatio", "1.333"},
        {"chroma", {}, {}, "ChromaSubsampling", "4:2:0"},
    };
    const trelvox_test::Legacy_On legacy; // "Interlacement"
    for (const Case& c : cases) {
        // Four pictures stay below the thirty that trigger early acceptance, so the acceptance
        // checked here comes from the end of the input.
        AvsV_Run run(0.5F);
        run.Run(Avs_Stream(c.Sequence, 4, c.Picture));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVS Video") << c.Name;
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field), c.Expected) << c.Name << run.All_Fields();
    }
}

TEST(AvsV, EncoderTextOfUserData) {
    // The zeros after the text are stripped, so 15 letters and 6 zeros give the 15 letters. A text
    // as short as "abc" is dropped and the field stays empty.
    const struct {
        std::string Payload;
        const char* Expected;
    } cases[] = {
        {std::string("AVS Encoder 2.1") + std::string(6, '\0'), "AVS Encoder 2.1"},
        {std::string("abc") + std::string(4, '\0'), ""},
    };
    for (const auto& c : cases) {
        AvsV_Run run(0.5F);
        run.Run(Avs_Stream({}, 3, {}, aw::User_Data(c.Payload)));
        EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library"), c.Expected) << c.Payload;
    }
}

TEST(AvsV, PictureBeforeSequenceHeaderIsPassedOver) {
    AvsV_Run run(1.0F);
    // The stream holds three pictures, but the one ahead of the sequence header must not be
    // counted, which leaves a Frame_Count of 2.
    run.Run(aw::Avs_Picture_Header({}) + aw::Slice(0x01) + Avs_Stream({}, 2));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 2U);
}

TEST(AvsV, AcceptsAfterThirtyPicturesOrAtTheEnd) {
    const std::string stream = Avs_Stream({}, 40);
    AvsV_Run quick(0.5F);
    // Feeding 256 bytes at a time lets the parser stop between buffers. With the whole stream in
    // one buffer, Bytes_Fed could not show that reading ended early.
    quick.Run(stream, orbicle::No_Value, 256);
    EXPECT_TRUE(quick.Parser.Is_Finished());
    EXPECT_EQ(quick.Parser.Frame_Count, 30U);
    EXPECT_LT(quick.Bytes_Fed, stream.size());

    // Three pictures never reach the threshold of thirty, so the parser has to accept when the
    // input ends.
    AvsV_Run short_file(0.5F);
    short_file.Run(Avs_Stream({}, 3));
    EXPECT_TRUE(short_file.Parser.Is_Accepted());
    EXPECT_EQ(short_file.Parser.Frame_Count, 3U);
}

TEST(AvsV, StartCodeAboveB8IsUnattended) {
    const trelvox_test::Trace_On trace;
    AvsV_Run run(1.0F);
    // The 31 pictures take the parser past its acceptance point before the odd code arrives. The
    // picture header at the end supplies the next start code, which marks where the 0xC0 unit
    // stops.
    run.Run(Avs_Stream({}, 31) + aw::Start_Code(0xC0) + std::string(8, '\x11') + aw::Avs_Picture_Header({}));
    EXPECT_NE(run.Trace.find("Unattended element"), std::string::npos) << run.Trace;
}

TEST(AvsV, BuffersOfAnySize) {
    const std::string stream = Avs_Stream({}, 5, {}, aw::User_Data("AVS Encoder 2.1"));
    // A chunk of 3 bytes is shorter than a start code with its code byte (00 00 01 xx), so codes
    // and the user data text are split across buffers. The results must not depend on where the
    // cuts fall.
    for (const std::size_t chunk : {std::size_t(3), std::size_t(7), std::size_t(1000)}) {
        AvsV_Run run(1.0F);
        run.Run(stream, orbicle::No_Value, chunk);
        EXPECT_EQ(run.Parser.Frame_Count, 5U) << chunk;
        EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library"), "AVS Encoder 2.1") << chunk;
    }
}

TEST(Avs3V, ProfileLevelAndMatrixNames) {
    EXPECT_EQ(orbicle::Get_Avs3_Profile_Name(0x22), "Main 10-bit");
    // A profile missing from the table comes back as its decimal value: 0x33 is 51.
    EXPECT_EQ(orbicle::Get_Avs3_Profile_Name(0x33), "51");
    // The last two rows are unlisted levels, shown in decimal: 0x11 is 17 and 0x4C is 76. The
    // values next to them in the table, such as 0x4B, must not be matched by mistake.
    const struct {
        std::uint8_t Level;
        const char* Name;
    } levels[] = {{0x10, "2.0.15"}, {0x22, "4.0.60"},   {0x44, "6.0.60"}, {0x45, "6.4.60"}, {0x4B, "6.6.120"},
                  {0x56, "8.2.60"}, {0x6B, "10.6.120"}, {0x11, "17"},     {0x4C, "76"}};
    for (const auto& l : levels)
        EXPECT_EQ(orbicle::Get_Avs3_Level_Name(l.Level), l.Name) << int(l.Level);
    // AVS3 numbers the matrices differently from the shared table: its 8 and 9 map to entries 9
    // and 10, while 1 stays 1. Values past the mapped ones, such as 10, give an empty name.
    // EXPECT_STREQ compares the texts, not the pointers.
    EXPECT_STREQ(orbicle::Get_Avs3_Matrix_Coefficients_Name(8), orbicle::Get_Matrix_Coefficients_Name(9));
    EXPECT_STREQ(orbicle::Get_Avs3_Matrix_Coefficients_Name(9), orbicle::Get_Matrix_Coefficients_Name(10));
    EXPECT_STREQ(orbicle::Get_Avs3_Matrix_Coefficients_Name(1), orbicle::Get_Matrix_Coefficients_Name(1));
    EXPECT_STREQ(orbicle::Get_Avs3_Matrix_Coefficients_Name(10), "");
}

TEST(Avs3V, SequenceAndExtensionFields) {
    struct Case {
        const char* Name;
        aw::Avs3_Sequence Sequence;
        std::string Extensions;
        const char* Field;
        const char* Expected;
    };
    aw::Avs3_Sequence level_45;
    level_45.Level = 0x45;
    aw::Avs3_Sequence level_11;
    level_11.Level = 0x11;
    aw::Avs3_Sequence rate_14;
    // Code 14 is expected as 119.880, which is 120000 / 1001.
    rate_14.Frame_Rate_Code = 14;
    aw::Avs3_Sequence eight_bits;
    eight_bits.Profile = 0x20;
    eight_bits.Sample_Precision = 1;
    // Two HDR extensions in one stream must end up in a single HDR_Format value, the names joined
    // by " / ".
    const std::string hdr = aw::Avs3_Hdr_Extension(5) + aw::Avs3_Hdr_Extension(4);
    const Case cases[] = {
        {"profile and level", {}, {}, "Format_Profile", "Main 10-bit@6.0.60"},
        {"level 0x45", level_45, {}, "Format_Profile", "Main 10-bit@6.4.60"},
        {"unlisted level", level_11, {}, "Format_Profile", "Main 10-bit@17"},
        {"frame rate code 14", rate_14, {}, "FrameRate", "119.880"},
        {"10 bits", {}, {}, "BitDepth", "10"},
        {"8 bits", eight_bits, {}, "BitDepth", "8"},
        {"bit rate", {}, {}, "BitRate_Nominal", "25000000"},
        {"matrix 8", {}, aw::Avs3_Display_Extension(9, 16, 8), "matrix_coefficients", "BT.2020"},
        {"matrix 10", {}, aw::Avs3_Display_Extension(9, 16, 10), "matrix_coefficients", ""},
        {"primaries", {}, aw::Avs3_Display_Extension(9, 16, 8), "colour_primaries", "BT.2020"},
        {"HDR types 5 then 4", {}, hdr, "HDR_Format", "SMPTE ST 2094-10 / HDR Vivid"},
        {"MaxCLL", {}, aw::Avs3_Mastering_Extension(1000, 400), "MaxCLL", "1000"},
        {"MaxFALL", {}, aw::Avs3_Mastering_Extension(1000, 400), "MaxFALL", "400"},
    };
    for (const Case& c : cases) {
        Avs3V_Run run(0.5F);
        run.Run(Avs3_Stream(c.Sequence, 3, c.Extensions));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVS3 Video") << c.Name;
        // Searching backwards from position 0 makes this a prefix test, so a row may give just the
        // start of a longer value, as "BT.2020" does for a matrix name with a qualifier after it.
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field).rfind(c.Expected, 0), 0U)
            << c.Name << ": " << run.Field(StreamKind::Video, c.Field) << run.All_Fields();
        // An empty prefix matches every value, so rows that expect no value need this exact
        // comparison as well.
        if (*c.Expected == 0) {
            EXPECT_EQ(run.Field(StreamKind::Video, c.Field), "") << c.Name;
        }
    }
}

TEST(Avs3V, PicturesCountAtTheirFirstSlice) {
    const std::string sequence = aw::Avs3_Sequence_Header({});
    const std::string picture = aw::Avs3_Picture_Header({});
    // A picture header does not raise the count by itself. Slices 0x00 and 0x7F after one header
    // count once, but after a slice of 0x80 the next slice counts again, so one header with 0x80
    // and 0x01 gives 2. A new header also makes the following slice count.
    const struct {
        const char* Name;
        std::string Stream;
        std::uint64_t Pictures;
    } cases[] = {
        {"two slices at or below 0x7F", sequence + picture + aw::Slice(0x00, 800) + aw::Slice(0x7F), 1},
        {"a slice after one of 0x80", sequence + picture + aw::Slice(0x80, 800) + aw::Slice(0x01), 2},
        {"two pictures", sequence + picture + aw::Slice(0x00, 800) + picture + aw::Slice(0x00), 2},
    };
    for (const auto& c : cases) {
        Avs3V_Run run(1.0F);
        run.Run(c.Stream);
        EXPECT_EQ(run.Parser.Frame_Count, c.Pictures) << c.Name;
    }
}

TEST(Avs3V, ListCountLargerThanTheBitsLeftIsClamped) {
    aw::Avs3_Sequence sequence;
    // A count of 100000 is far more than the header's remaining bits could hold, so a loop that
    // trusted it would run on past the data.
    sequence.Num_Ref_Pic_List_Set = 100000;
    Avs3V_Run run(1.0F);
    // A valid sequence header and a picture follow the damaged one, so the parser has proper units
    // to go on with after the clamp.
    run.Run(aw::Avs3_Sequence_Header(sequence) + aw::Avs3_Sequence_Header({}) + aw::Avs3_Picture_Header({}) +
            aw::Slice(0x00, 800));
    // The element's name must appear among the output fields: the bad count has to be reported,
    // not just survived.
    EXPECT_NE(run.All_Fields().find("num_ref_pic_list_set"), std::string::npos) << run.All_Fields();
}

TEST(Avs3V, FinishesAfterThirtyPicturesBelowFullSpeed) {
    // There are 45 pictures of two slices each. Stopping at a Frame_Count of 30 therefore shows
    // that the threshold counts pictures; counting slices would stop after 15 of them.
    const std::string stream = Avs3_Stream({}, 45);
    Avs3V_Run quick(0.5F);
    quick.Run(stream, orbicle::No_Value, 256);
    EXPECT_TRUE(quick.Parser.Is_Finished());
    EXPECT_EQ(quick.Parser.Frame_Count, 30U);
    EXPECT_LT(quick.Bytes_Fed, stream.size());

    // At full speed the threshold must not end the parse: the same stream is read to its last byte
    // and all 45 pictures count.
    Avs3V_Run full(1.0F);
    full.Run(stream, orbicle::No_Value, 256);
    EXPECT_EQ(full.Parser.Frame_Count, 45U);
    EXPECT_EQ(full.Bytes_Fed, stream.size());
    EXPECT_EQ(full.Field(StreamKind::Video, "ScanType"), "Progressive");
}

} // namespace avs_test
