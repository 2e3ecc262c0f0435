// MPEG-4 Visual files of ffmpeg through the library: raw streams of three encoders and the same stream in AVI, MP4,
// Matroska and MPEG-TS, with the per-picture events.
#include "Mpeg4v_Test_Support.h"

#include "parsers/container/mpegsys/File_MpegPs.h"

#include <gtest/gtest.h>

namespace mpeg4v_files_test {

using namespace mpeg4v_test;
using orbicle::StreamKind;

namespace {

std::string Fixture_Path(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

} // namespace

TEST(Mpeg4vFiles, RawStreams) {
    const trelvox_test::Legacy_On legacy; // "Codec", "Codec_Profile" and "Codec_Settings_*"
    struct Case {
        const char* Name;
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    const Case cases[] = {
        {"m4v-bf2-10.m4v",
         {"Format", "Codec", "Format_Profile", "Codec_Profile", "Width", "Height", "PixelAspectRatio",
          "DisplayAspectRatio", "ColorSpace", "ChromaSubsampling", "BitDepth", "ScanType", "Format_Settings",
          "Format_Settings_BVOP", "Format_Settings_QPel", "Format_Settings_GMC", "Format_Settings_Matrix",
          "Codec_Settings_PacketBitStream", "FrameRate"},
         "Format=MPEG-4 Visual;Codec=MPEG-4V;Format_Profile=Advanced Simple@L1;Codec_Profile=Advanced Simple@L1;"
         "Width=720;Height=576;PixelAspectRatio=1.067;DisplayAspectRatio=1.333;ColorSpace=YUV;"
         "ChromaSubsampling=4:2:0;BitDepth=8;ScanType=Progressive;Format_Settings=BVOP2;Format_Settings_BVOP=2;"
         "Format_Settings_QPel=No;Format_Settings_GMC=0;Format_Settings_Matrix=Default (H.263);"
         "Codec_Settings_PacketBitStream=No;FrameRate=25.000;"},
        {"m4v-qpel-10.m4v",
         {"Format_Settings", "Format_Settings_QPel", "Format_Settings_Matrix", "Format_Settings_BVOP"},
         "Format_Settings=QPel;Format_Settings_QPel=Yes;Format_Settings_Matrix=Default (MPEG);"
         "Format_Settings_BVOP=No;"},
        {"xvid-10.m4v",
         {"Format_Profile", "FrameRate", "PixelAspectRatio", "DisplayAspectRatio", "Encoded_Library",
          "Encoded_Library_Name", "Encoded_Library_Version"},
         "Format_Profile=Advanced Simple@L5;FrameRate=25.000;PixelAspectRatio=1.000;DisplayAspectRatio=1.222;"
         "Encoded_Library=XviD0069;Encoded_Library_Name=XviD;Encoded_Library_Version=69;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Library_Fields(Fixture_Path(c.Name), StreamKind::Video, c.Fields), c.Expected) << c.Name;
}

// In a program stream whose packets hold many VOPs, each VOP is timed from the time stamp of the packet it began
// in, one frame after the VOP before it: the events of the 50 VOPs are 40 ms apart from the first's 0.5 s. (The
// frame step is the smallest seen between VOPs in decoding order: I P B B gives it at the second B-VOP.)
TEST(Mpeg4vFiles, VopsOfOnePacketAreTimedOneByOne) {
    Picture_Events events;
    trelvox_test::Container_Run<orbicle::File_MpegPs> run;
    events.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("m4v-bf2-2s.mpg"));
    ASSERT_EQ(events.Records.size(), 50U);
    EXPECT_EQ(events.Records[0].Header.DTS, 500000000U);
    for (std::size_t k = 3; k < events.Records.size(); ++k)
        EXPECT_EQ(events.Records[k].Header.DTS, 500000000U + k * 40000000U) << k;
}

// One 344-byte record per VOP, whose type byte is the VOP's coding type in decoding order.
TEST(Mpeg4vFiles, PictureEventPerVop) {
    Picture_Events events;
    Mpeg4v_Run run;
    events.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("m4v-bf2-10.m4v"));
    const std::uint8_t types[] = {0, 1, 2, 2, 1, 2, 2, 1, 2, 2};
    ASSERT_EQ(events.Records.size(), std::size(types));
    for (std::size_t k = 0; k < events.Records.size(); ++k) {
        EXPECT_EQ(events.Records[k].Picture_Type, types[k]) << k;
        EXPECT_EQ(events.Records[k].Slice_Info, 0U);
    }
}

// The containers hand the stream to the parser: the fields of the raw stream with the container's rate. AVI fills
// its stream before the first B-VOP, whose run comes at the end; the MP4 descriptor's parser stops at its first VOP
// (its frame limit is 1), so no B-VOP is seen; in the transport stream the rate is the VOP times' own.
TEST(Mpeg4vFiles, Containers) {
    const std::pair<const char*, const char*> cases[] = {
        {"m4v-bf2-10.avi", "Format_Settings_BVOP=2;FrameRate=25.000;"},
        {"m4v-bf2-10.mp4", "Format_Settings_BVOP=Yes;FrameRate=25.000;"},
        {"m4v-bf2-10.mkv", "Format_Settings_BVOP=2;FrameRate=25.000;"},
        {"m4v-bf2-10.ts", "Format_Settings_BVOP=2;FrameRate=25.000;"},
    };
    for (const auto& [name, rest] : cases)
        EXPECT_EQ(Library_Fields(Fixture_Path(name), StreamKind::Video,
                                 {"Format", "Format_Profile", "Width", "Format_Settings_BVOP", "FrameRate"}),
                  std::string("Format=MPEG-4 Visual;Format_Profile=Advanced Simple@L1;Width=720;") + rest)
            << name;
}

// GOV time codes that all name one second do not time the stream: its VOP times do (10 VOPs at 25 units, without
// a fixed VOP rate).
TEST(Mpeg4vFiles, VopTimesGiveTheDuration) {
    EXPECT_EQ(Library_Fields(Fixture_Path("m4v-bf2-10.m4v"), StreamKind::Video, {"FrameCount", "Duration"}),
              "FrameCount=10;Duration=400;");
    // ffmpeg's groups of VOPs every 12 VOPs: the last group's second plus the VOPs after it once gave 9 s of the 10.
    const std::pair<const char*, const char*> cases[] = {
        {"m4v-25-10s.m4v", "FrameCount=250;Duration=10000;FrameRate=25.000;FrameRate_Num=25;FrameRate_Den=1;"},
        {"m4v-25-2s.m4v", "FrameCount=50;Duration=2000;FrameRate=25.000;FrameRate_Num=25;FrameRate_Den=1;"},
        {"m4v-2997-bf-10s.m4v",
         "FrameCount=300;Duration=10010;FrameRate=29.970;FrameRate_Num=30000;FrameRate_Den=1001;"},
        // An MPEG-1 program stream of 2 KiB packets, each holding many VOPs under the time stamp of its first:
        // the last packet's VOPs end the span.
        {"m4v-bf2-2s.mpg", "FrameCount=50;Duration=2000;FrameRate=25.000;FrameRate_Num=25;FrameRate_Den=1;"},
        // The first and last packs of 20 s: the last packet carries no time stamp, only the end of the last VOP.
        {"m4v-bf2-cut.mpg", "FrameCount=500;Duration=20000;FrameRate=25.000;FrameRate_Num=25;FrameRate_Den=1;"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Library_Fields(Fixture_Path(name), StreamKind::Video,
                                 {"FrameCount", "Duration", "FrameRate", "FrameRate_Num", "FrameRate_Den"}),
                  expected)
            << name;
}

// One B-VOP between references: in decoding order the VOP times go 0 2 1 4 3 …, two frames forwards and one
// back, so the frame step is the step back; the same stream in every container.
TEST(Mpeg4vFiles, OneBVopBetweenReferences) {
    const std::pair<const char*, const char*> cases[] = {
        {"m4v-bf1-3s.m4v", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-bf1-3s.avi", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-bf1-3s.mp4", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-bf1-3s.mkv", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-bf1-3s.ts", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-bf1-3s.mpg", "FrameCount=75;Duration=3000;FrameRate=25.000;"},
        {"m4v-2997-bf1-3s.m4v", "FrameCount=90;Duration=3003;FrameRate=29.970;"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Library_Fields(Fixture_Path(name), StreamKind::Video, {"FrameCount", "Duration", "FrameRate"}),
                  expected)
            << name;
}

// AVI: libxvid's own FourCC in lower case is the registered "XVID"; a "vprp" of one field per frame (what the
// writer puts there by default) does not make an interlaced stream progressive.
TEST(Mpeg4vFiles, AviCodesAndScanType) {
    EXPECT_EQ(Library_Fields(Fixture_Path("xvid-lower-10.avi"), StreamKind::Video,
                             {"Format", "CodecID", "Format_Profile", "Width", "FrameCount"}),
              "Format=MPEG-4 Visual;CodecID=xvid;Format_Profile=Simple@L3;Width=128;FrameCount=10;");
    EXPECT_EQ(Library_Fields(Fixture_Path("m4v-interlaced-5.avi"), StreamKind::Video, {"Format", "ScanType"}),
              "Format=MPEG-4 Visual;ScanType=Interlaced;");
}

} // namespace mpeg4v_files_test
