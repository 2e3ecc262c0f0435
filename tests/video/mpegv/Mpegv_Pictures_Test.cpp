// Picture accounting and time codes on streams of the start-code writer: frame counts from GOP time codes, time
// codes that cannot be used, field pairs, the GOP structure and the repeated sequence headers.
#include "Mpegv_Test_Support.h"

#include "config/Global_Config.h"

#include <gtest/gtest.h>

namespace mpegv_pictures_test {

using namespace mpegv_test;
using orbicle::StreamKind;

namespace {

scw::Gop Time_Code(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t pictures) {
    scw::Gop gop;
    gop.Hours = hours;
    gop.Minutes = minutes;
    gop.Seconds = seconds;
    gop.Pictures = pictures;
    return gop;
}

// The process-wide options of the GOP and init-data rules, set for one test and restored after.
class Gop_Options {
public:
    Gop_Options() {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Reset_To_Defaults(false);
        Occurrences = global.Get_VariableGopDetection_Occurrences();
        Give_Up = global.Get_VariableGopDetection_GiveUp();
        Init_Occurrences = global.Get_InitDataNotRepeated_Occurrences();
    }
    ~Gop_Options() {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Set_VariableGopDetection_Occurrences(Occurrences);
        global.Set_VariableGopDetection_GiveUp(Give_Up);
        global.Set_InitDataNotRepeated_Occurrences(Init_Occurrences);
    }
    Gop_Options(const Gop_Options&) = delete;
    Gop_Options& operator=(const Gop_Options&) = delete;

private:
    std::int64_t Occurrences = 0;
    bool Give_Up = false;
    std::int64_t Init_Occurrences = 0;
};

} // namespace

TEST(MpegvPictures, TimeCodes) {
    struct Case {
        const char* Name;
        std::string Bytes;
        float Parse_Speed;
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    // The frame number is unknown (raw stream): the count comes from the first and the last time code.
    scw::Stream_Builder span;
    span.Sequence_Start();
    span.Group(Time_Code(10, 0, 0, 0));
    span.Pictures("I");
    span.Group(Time_Code(10, 0, 9, 24));
    span.Pictures("I");
    // Every group carries 00:00:00:00.
    scw::Stream_Builder zeros;
    zeros.Sequence_Start();
    for (int k = 0; k < 3; ++k) {
        zeros.Group(scw::Gop());
        zeros.Pictures("IP");
    }
    const Case cases[] = {
        {"10:00:00:00 to 10:00:10:00", span.Bytes, 0.5F, {"FrameCount", "Duration"}, "FrameCount=250;Duration=10000;"},
        {"all zero",
         zeros.Bytes,
         1.0F,
         {"TimeCode_FirstFrame", "Delay", "Delay_Source"},
         "TimeCode_FirstFrame=;Delay=;Delay_Source=;"},
    };
    for (const Case& c : cases) {
        Mpegv_Run run(c.Parse_Speed);
        run.Run(Padded(c.Bytes));
        EXPECT_EQ(Fields(run.Parser, StreamKind::Video, c.Fields), c.Expected) << c.Name;
    }
}

// Time codes that go backwards are dropped; the first-frame time code text keeps what the first group said.
TEST(MpegvPictures, TimeCodesGoingBackwards) {
    scw::Stream_Builder stream;
    stream.Sequence_Start();
    // The first 16 pictures may still show an earlier time code (an open group); after them it goes backwards.
    stream.Group(Time_Code(10, 0, 0, 0));
    stream.Pictures("IPPPPPPPPPPPPPPPPP");
    stream.Group(Time_Code(9, 0, 0, 0));
    stream.Pictures("IP");
    Mpegv_Run run;
    run.Run(Padded(stream.Bytes));
    EXPECT_TRUE(run.Parser.Gop_Time_Codes_Unusable);
    EXPECT_EQ(run.Parser.Time_Code_First_Frame, "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "20");
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "");
}

// A pair of field pictures is one frame; two I pictures with the same temporal_reference are two.
TEST(MpegvPictures, FieldPairsAndRepeatedReferences) {
    scw::Stream_Builder fields;
    fields.Extension_Values.Progressive = false;
    fields.Sequence_Start();
    for (std::uint16_t frame = 0; frame < 3; ++frame)
        for (const std::uint8_t structure : {std::uint8_t(1), std::uint8_t(2)}) {
            scw::Coding_Ext e;
            e.Structure = structure;
            e.Progressive = false;
            e.Top_Field_First = false;
            fields.Picture_With({frame, std::uint8_t(frame == 0 ? 1 : 2)}, e);
        }
    Mpegv_Run field_run;
    field_run.Run(Padded(fields.Bytes));
    EXPECT_EQ(field_run.Parser.Pictures_Counted, 3U);
    EXPECT_EQ(field_run.Field(StreamKind::Video, "Format_Settings_PictureStructure"), "Field");

    scw::Stream_Builder twice;
    twice.Sequence_Start();
    twice.Picture_With({0, 1});
    twice.Picture_With({0, 1});
    Mpegv_Run twice_run;
    twice_run.Run(Padded(twice.Bytes));
    EXPECT_EQ(twice_run.Parser.Pictures_Counted, 2U);
}

// 3 of 10 groups differ: the common structure stays with 4 occurrences, "Variable" with 3.
TEST(MpegvPictures, VariableGopDetection) {
    const Gop_Options options;
    scw::Stream_Builder stream;
    stream.Sequence_Start();
    for (int k = 0; k < 10; ++k)
        stream.Pictures(k % 3 == 1 ? "IBBPBBPBBP" : "IBBPBBPBBPBB");
    stream.Pictures("I");
    {
        Mpegv_Run run;
        run.Run(Padded(stream.Bytes));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Settings_GOP"), "M=3, N=12");
    }
    orbicle::Global_Config::Instance().Set_VariableGopDetection_Occurrences(3);
    {
        Mpegv_Run run;
        run.Run(Padded(stream.Bytes));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Settings_GOP"), "Variable");
    }
}

// With "variablegopdetection_giveup", the fourth group that deviates sets the parse speed to 0.
TEST(MpegvPictures, VariableGopGiveUp) {
    const Gop_Options options;
    orbicle::Global_Config::Instance().Set_VariableGopDetection_GiveUp(true);
    for (const int deviating : {3, 4}) {
        scw::Stream_Builder stream;
        stream.Sequence_Start();
        for (int k = 0; k < 6; ++k)
            stream.Pictures("IPPP");
        for (int k = 0; k < deviating; ++k)
            stream.Pictures("IPP");
        stream.Pictures("I");
        Mpegv_Run run;
        run.Run(Padded(stream.Bytes));
        EXPECT_EQ(run.Config.Get_File_ParseSpeed() == 0, deviating == 4) << deviating;
    }
}

// With "initdatanotrepeated_occurences" 2, I pictures without a sequence header before them give "No"; a stream
// whose sequence headers are carried out of band gives no verdict.
TEST(MpegvPictures, InitDataRepeated) {
    const Gop_Options options;
    orbicle::Global_Config::Instance().Set_InitDataNotRepeated_Occurrences(2);
    scw::Stream_Builder stream;
    stream.Sequence_Start();
    stream.Pictures("IPIPIP");
    Mpegv_Run run;
    run.Run(Padded(stream.Bytes));
    EXPECT_EQ(run.Field(StreamKind::Video, "InitDataRepeated"), "No");

    scw::Stream_Builder repeated;
    for (int k = 0; k < 3; ++k) {
        repeated.Sequence_Start();
        repeated.Pictures("IP");
    }
    Mpegv_Run repeated_run;
    repeated_run.Run(Padded(repeated.Bytes));
    EXPECT_EQ(repeated_run.Field(StreamKind::Video, "InitDataRepeated"), "Yes");

    Mpegv_Run out_of_band;
    out_of_band.Parser.Init_Data_Out_Of_Band = true;
    out_of_band.Run(Padded(stream.Bytes));
    EXPECT_EQ(out_of_band.Field(StreamKind::Video, "InitDataRepeated"), "");
}

} // namespace mpegv_pictures_test
