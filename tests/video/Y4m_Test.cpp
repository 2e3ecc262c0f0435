// YUV4MPEG2 from ffmpeg's file and from header lines of our own: the parameters, the frame count and bit rate from
// the file size, the files refused, and a large file described from its header alone.
#include "parsers/video/File_Y4m.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace y4m_test {

using orbicle::StreamKind;
using Y4m_Run = trelvox_test::Container_Run<orbicle::File_Y4m>;

namespace {

// A field that is not set still leaves its name with nothing after the equals sign, so comparing
// the whole text also proves that a value is absent. The expected strings must keep the order of
// this list.
std::string Fields(Y4m_Run& run) {
    std::string text;
    for (const char* name : {"Width", "Height", "FrameRate", "ScanType", "ScanOrder", "PixelAspectRatio",
                             "ChromaSubsampling", "FrameCount", "BitRate"})
        text += std::string(name) + '=' + run.Field(StreamKind::Video, name) + ';';
    return text;
}

} // namespace

TEST(Y4m, FfmpegFile) {
    Y4m_Run run(1.0F);
    run.Run(trelvox_test::Read_Fixture("y4m-422-tff-3.y4m"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "YUV4MPEG2");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "YUV");
    EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUV");
    // A 64x48 frame in 4:2:2 has 64 * 48 * 2 = 6144 bytes. At 30000/1001 frames per second that is
    // 6144 * 8 * 29.97003 = 1473086.913 bits per second: the six bytes of each frame's own header
    // line are not part of the bit rate.
    EXPECT_EQ(Fields(run), "Width=64;Height=48;FrameRate=29.970;ScanType=Interlaced;ScanOrder=TFF;"
                           "PixelAspectRatio=1.000;ChromaSubsampling=4:2:2;FrameCount=3;BitRate=1473086.913;");
}

TEST(Y4m, HeaderLines) {
    // In the first case the line has 47 bytes and a frame 720 * 576 * 3 / 2 + 6 = 622086, so 47 +
    // 10 * 622086 = 6220907 gives ten frames. The second has the same size and rate but no colour
    // space, hence no frame size, count or bit rate. In the last one "Itt" is passed over and "Im"
    // decides, in spite of the double space.
    const struct {
        const char* Name;
        std::string Line;
        // Size of the whole file as told to the parser, far larger than the line itself.
        std::uint64_t Size;
        const char* Expected;
    } cases[] = {
        {"ten PAL frames", "YUV4MPEG2 W720 H576 F25:1 Ip A128:117 C420jpeg\n", 6220907,
         "Width=720;Height=576;FrameRate=25.000;ScanType=Progressive;ScanOrder=;PixelAspectRatio=1.094;"
         "ChromaSubsampling=4:2:0;FrameCount=10;BitRate=124416000;"},
        {"no colour space", "YUV4MPEG2 W720 H576 F25:1\n", 6220907,
         "Width=720;Height=576;FrameRate=25.000;ScanType=;ScanOrder=;PixelAspectRatio=1.000;ChromaSubsampling=;"
         "FrameCount=;BitRate=;"},
        {"C420mpeg2", "YUV4MPEG2 W720 H576 C420mpeg2\n", 6220907,
         "Width=720;Height=576;FrameRate=;ScanType=;ScanOrder=;PixelAspectRatio=1.000;ChromaSubsampling=;FrameCount=;"
         "BitRate=;"},
        {"Cmono", "YUV4MPEG2 W720 H576 Cmono\n", 6220907,
         "Width=720;Height=576;FrameRate=;ScanType=;ScanOrder=;PixelAspectRatio=1.000;ChromaSubsampling=;FrameCount=;"
         "BitRate=;"},
        {"width 2000000", "YUV4MPEG2 W2000000 H576 C444\n", 6220907,
         "Width=2000000;Height=576;FrameRate=;ScanType=;ScanOrder=;PixelAspectRatio=1.000;ChromaSubsampling=4:4:4;"
         "FrameCount=;BitRate=;"},
        {"aspect 0:0, bottom field first", "YUV4MPEG2 W16 H16 A0:0 Ib\n", 6220907,
         "Width=16;Height=16;FrameRate=;ScanType=Interlaced;ScanOrder=BFF;PixelAspectRatio=1.000;ChromaSubsampling=;"
         "FrameCount=;BitRate=;"},
        {"three-character interlacing", "YUV4MPEG2 W16 H16 Itt  Im\n", 6220907,
         "Width=16;Height=16;FrameRate=;ScanType=Mixed;ScanOrder=;PixelAspectRatio=1.000;ChromaSubsampling=;FrameCount="
         ";"
         "BitRate=;"},
    };
    // Without an aspect parameter (or with a zero part) the completion's square pixels stand.
    for (const auto& c : cases) {
        Y4m_Run run(1.0F);
        run.Run(c.Line, c.Size);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(Fields(run), c.Expected) << c.Name;
        EXPECT_LE(run.Bytes_Fed, 0x40000U) << c.Name; // the frames are not read
    }
}

TEST(Y4m, RefusedFiles) {
    // In turn: the signature with nothing after it, the signature without the space that must
    // follow, and a good start whose line never ends.
    for (const std::string& file : {std::string("YUV4MPEG2"), std::string("YUV4MPEG2W16 H16\n"),
                                    std::string("YUV4MPEG2 W16 H16 without a line feed")}) {
        Y4m_Run run(1.0F);
        run.Run(file);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << file;
        EXPECT_TRUE(run.Parser.Is_Finished()) << file;
    }
}

TEST(Y4m, LargeFileIsDescribedFromItsHeader) {
    const std::uint64_t size = 0x100000000ULL; // 4 GiB, held as zeros after the header
    Y4m_Run run(1.0F);
    run.Run("YUV4MPEG2 W1920 H1080 F25:1 C420\n", size, 0x10000);
    // A frame takes 1920 * 1080 * 3 / 2 + 6 = 3110406 bytes, which gives 1380 frames. The 33 bytes
    // of the header line can be left out here, since the division leaves a remainder of 2607016.
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), std::to_string(size / (1920 * 1080 * 3 / 2 + 6)));
    // At most twice the 0x10000 handed to Run above may be read from the 4 GiB.
    EXPECT_LE(run.Bytes_Fed, 0x20000U);
}

} // namespace y4m_test
