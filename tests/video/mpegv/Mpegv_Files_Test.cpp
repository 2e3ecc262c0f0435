// The MPEG video parser on ffmpeg's and mpeg2enc's files: recognition through the library's trials and by name,
// the fields of MPEG-1, MPEG-2, HDV and pulldown streams, the same fields whatever the buffer sizes, and the picture
// event.
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

namespace mpegv_files_test {

using namespace mpegv_test;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

// Found by the trials (a copy without extension) and forced by its name, with the same fields.
TEST(MpegvFiles, Mpeg2FileThroughTheLibrary) {
    const trelvox_test::Legacy_On legacy;
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("copy", Bytes_Of(Read_Fixture("m2v-pal-16x9-21.m2v")));
    const std::string expected =
        "Format=MPEG Video;Format_Version=Version 2;Format_Commercial=MPEG-2 Video;Codec=MPEG-2V;"
        "Format_Profile=Main@Main;Codec_Profile=Main@Main;Width=720;Height=576;DisplayAspectRatio=1.778;"
        "FrameRate=25.000;ChromaSubsampling=4:2:0;ColorSpace=YUV;BitDepth=8;ScanType=Progressive;BitRate_Mode=VBR;"
        "Format_Settings_Matrix=Default;Format_Settings_BVOP=Yes;Format_Settings_GOP=M=2, N=4;"
        "TimeCode_FirstFrame=10:00:00:00;Delay=36000000;Delay_Source=Stream;Delay_DropFrame=No;"
        "Delay_Settings=drop_frame_flag=0 / closed_gop=1 / broken_link=0;Gop_OpenClosed=Open;"
        "Gop_OpenClosed_FirstFrame=Closed;";
    const auto names = {"Format",
                        "Format_Version",
                        "Format_Commercial",
                        "Codec",
                        "Format_Profile",
                        "Codec_Profile",
                        "Width",
                        "Height",
                        "DisplayAspectRatio",
                        "FrameRate",
                        "ChromaSubsampling",
                        "ColorSpace",
                        "BitDepth",
                        "ScanType",
                        "BitRate_Mode",
                        "Format_Settings_Matrix",
                        "Format_Settings_BVOP",
                        "Format_Settings_GOP",
                        "TimeCode_FirstFrame",
                        "Delay",
                        "Delay_Source",
                        "Delay_DropFrame",
                        "Delay_Settings",
                        "Gop_OpenClosed",
                        "Gop_OpenClosed_FirstFrame"};
    EXPECT_EQ(Library_Fields(path, StreamKind::Video, names), expected);
    EXPECT_EQ(Library_Fields(path, StreamKind::Video, names, {{u"File_ForceParser", u"Mpegv"}}), expected);
    EXPECT_EQ(Library_Fields(path, StreamKind::General, {"Format", "Format_Version"}),
              "Format=MPEG Video;Format_Version=Version 2;");
    // Every picture is read at parse speed 1 (the list's own option: "ParseSpeed" would stay for every later test).
    EXPECT_EQ(Library_Fields(path, StreamKind::Video, {"FrameCount", "Duration"}, {{u"File_ParseSpeed", u"1"}}),
              "FrameCount=21;Duration=840;");
}

TEST(MpegvFiles, Mpeg1File) {
    const trelvox_test::Legacy_On legacy;
    Mpegv_Run run;
    run.Run(Read_Fixture("m1v-cif-10.m1v"));
    EXPECT_EQ(Fields(run.Parser, StreamKind::Video,
                     {"Format_Version", "Format_Commercial", "Codec", "Format_Profile", "Width", "Height",
                      "DisplayAspectRatio", "ScanType", "Interlacement", "BitRate_Mode", "BitRate_Maximum"}),
              "Format_Version=Version 1;Format_Commercial=MPEG-1 Video;Codec=MPEG-1V;Format_Profile=;Width=352;"
              "Height=288;DisplayAspectRatio=1.222;ScanType=Progressive;Interlacement=PPF;BitRate_Mode=VBR;"
              "BitRate_Maximum=;");
}

TEST(MpegvFiles, InterlacedHdvFile) {
    const trelvox_test::Legacy_On legacy;
    Mpegv_Run run;
    run.Run(Read_Fixture("hdv-1080i-3.m2v"));
    EXPECT_EQ(Fields(run.Parser, StreamKind::Video,
                     {"Format_Profile", "ScanType", "ScanOrder", "Interlacement", "FrameRate", "DisplayAspectRatio",
                      "BitRate_Maximum", "BufferSize", "Format_Commercial_IfAny"}),
              "Format_Profile=Main@High 1440;ScanType=Interlaced;ScanOrder=TFF;Interlacement=TFF;FrameRate=29.970;"
              "DisplayAspectRatio=1.778;BitRate_Maximum=25000000;BufferSize=1222656;"
              "Format_Commercial_IfAny=HDV 1080i;");
}

TEST(MpegvFiles, SoftPulldownFile) {
    const trelvox_test::Legacy_On legacy;
    Mpegv_Run run;
    run.Run(Read_Fixture("pulldown-ntsc.m2v"));
    EXPECT_EQ(
        Fields(run.Parser, StreamKind::Video,
               {"ScanOrder", "FrameRate", "ScanType", "Interlacement", "Standard", "DisplayAspectRatio",
                "colour_description_present", "colour_primaries", "transfer_characteristics", "matrix_coefficients"}),
        "ScanOrder=2:3 Pulldown;FrameRate=23.976;ScanType=Progressive;Interlacement=PPF;Standard=NTSC;"
        "DisplayAspectRatio=1.333;colour_description_present=Yes;colour_primaries=BT.601 NTSC;"
        "transfer_characteristics=BT.601;matrix_coefficients=BT.601;");
}

// A start code cut by any buffer end changes nothing.
TEST(MpegvFiles, SameFieldsWhateverTheBufferSizes) {
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    Mpegv_Run whole;
    whole.Run(bytes, orbicle::No_Value, bytes.size());
    const std::string reference = whole.All_Fields();
    ASSERT_NE(reference.find("Format_Settings_GOP: M=2, N=4"), std::string::npos) << reference;
    for (const std::size_t chunk : {std::size_t(7), std::size_t(1000), std::size_t(65536)}) {
        Mpegv_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_EQ(run.All_Fields(), reference) << chunk;
    }
}

// A stream of unknown size (standard input) that the quick parse leaves after enough pictures is not timed by the
// pictures and time codes read so far: no duration or frame count rather than those of its head. Read to its end
// (parse speed 1), it is timed.
TEST(MpegvFiles, StreamLeftBeforeItsEndIsNotTimed) {
    const std::string once = Read_Fixture("m2v-pal-16x9-21.m2v");
    const std::string bytes = once + once + once + once;
    {
        Mpegv_Run run(0.5F);
        run.Run_Once(bytes);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "");
    }
    {
        Mpegv_Run run(1.0F);
        run.Run_Once(bytes);
        EXPECT_NE(run.Field(StreamKind::Video, "FrameCount"), "");
        EXPECT_NE(run.Field(StreamKind::Video, "Duration"), "");
    }
}

// A raw stream of fewer pictures than a second is still the whole file: its size and rate come from the file.
TEST(MpegvFiles, ShortRawStreamGetsItsSizeAndRate) {
    EXPECT_EQ(Library_Fields(std::string(TRELVOX_FIXTURES) + "/m2v-pal-16x9-21.m2v", StreamKind::Video,
                             {"Duration", "StreamSize", "BitRate"}),
              "Duration=840;StreamSize=227807;BitRate=2169590;");
}

// Joined clips: the GOP time codes restart at every clip, so the last clip's time codes do not time the stream. Read
// whole, it is timed by its pictures; too large to be read whole at the default speed, by its size at the bit rate
// of the pictures read first.
TEST(MpegvFiles, JoinedClipsAreNotTimedByTheirLastClip) {
    const std::string fixture = std::string(TRELVOX_FIXTURES) + "/m2v-joined-100.m2v";
    for (const char16_t* speed : {u"0.5", u"1"})
        EXPECT_EQ(Library_Fields(fixture, StreamKind::Video, {"FrameCount", "Duration"}, {{u"File_ParseSpeed", speed}}),
                  "FrameCount=100;Duration=4000;");

    const std::string clip = Read_Fixture("m2v-clip-25.m2v");
    std::string joined;
    for (int k = 0; k < 300; ++k)
        joined += clip;
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("joined.m2v", Bytes_Of(joined));
    const std::string fields = Library_Fields(path, StreamKind::Video, {"Duration"});
    ASSERT_NE(fields, "Duration=;");
    EXPECT_NEAR(std::stod(fields.substr(fields.find('=') + 1)), 300000, 300000 * 0.05) << fields;
}

// One 344-byte record per picture, whose type byte follows the decoding order; before the parser is accepted the
// record waits under the parser's key, so every one of them is delivered.
TEST(MpegvFiles, PictureEventPerPicture) {
    Picture_Events events;
    Mpegv_Run run;
    events.Register(run.Config);
    run.Run(Read_Fixture("m2v-pal-16x9-21.m2v"));
    ASSERT_EQ(events.Records.size(), 21U);
    const std::uint8_t types[] = {0, 1, 2, 0, 2, 1, 2, 0, 2, 1, 2, 0, 2, 1, 2, 0, 2, 1, 2, 0, 2};
    for (std::size_t k = 0; k < events.Records.size(); ++k) {
        EXPECT_EQ(events.Sizes[k], 344U);
        EXPECT_EQ(events.Records[k].Header.Code, orbicle::Event_Code_Video_Frame);
        EXPECT_EQ(events.Records[k].Header.Record_Size, 344U);
        EXPECT_EQ(events.Records[k].Picture_Type, types[k]) << k;
        EXPECT_EQ(events.Records[k].Slice_Info, 0U);
        EXPECT_EQ(events.Records[k].Reserved2, 0U);
    }
}

} // namespace mpegv_files_test
