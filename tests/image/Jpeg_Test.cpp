// JPEG marker streams: the committed images through the list interface, one table of frame headers for colour
// space and subsampling, recognition and cut data, frames handed over by a container, numbered file sequences and
// Motion JPEG in QuickTime and AVI.
#include "parsers/image/File_Jpeg.h"

#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace jpeg_test {

using orbicle::File_Jpeg;
using orbicle::StreamKind;
using Jpeg_Run = trelvox_test::Container_Run<File_Jpeg>;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Segment(std::uint8_t marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

struct Component {
    char Id;
    std::uint8_t H;
    std::uint8_t V;
};

// SOI, a frame header of the process (0-15) with the components, a scan header, entropy data, EOI.
std::string Jpeg_Image(const std::vector<Component>& components, std::uint8_t process = 0, std::uint16_t lines = 48,
                       const std::string& before_frame = {}) {
    std::string sof{8, 0, static_cast<char>(lines), 0, 64, static_cast<char>(components.size())};
    for (const Component& component : components)
        sof += std::string{component.Id, static_cast<char>(component.H << 4 | component.V), 0};
    std::string sos{1, 1, 0, 0, 63, 0};
    return std::string("\xFF\xD8", 2) + before_frame + Segment(static_cast<std::uint8_t>(0xC0 | process), sof) +
           Segment(0xDA, sos) + std::string("\x12\x34\xFF\x00\x56", 5) + std::string("\xFF\xD9", 2);
}

std::string Field(File_Jpeg& parser, StreamKind kind, const char* name) {
    return parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
}

} // namespace

TEST(Jpeg, CommittedImages) {
    const struct {
        const char* Name;
        const char* Subsampling;
        const char* Compression;
        const char* Stream_Size;
    } cases[] = {
        {"j420.jpg", "4:2:0", "Lossy", "1416"},
        {"j422.jpg", "4:2:2", "Lossy", "1820"},
        {"j444.jpg", "4:4:4", "Lossy", "1944"},
        {"jls420.jpg", "4:2:0", "Lossless", "3032"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const trelvox_test::Legacy_On legacy; // "Codec/String" is a legacy field
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
        const auto get = [&list](StreamKind kind, const char* name) {
            return list.Get_Field(0, kind, 0, W(name)).Encode_Utf8();
        };
        EXPECT_EQ(get(StreamKind::General, "Format"), "JPEG");
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
        EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 0u);
        EXPECT_EQ(get(StreamKind::Image, "Format"), "JPEG");
        EXPECT_EQ(get(StreamKind::Image, "Codec/String"), "JPEG");
        EXPECT_EQ(get(StreamKind::Image, "Width"), "64");
        EXPECT_EQ(get(StreamKind::Image, "Height"), "48");
        EXPECT_EQ(get(StreamKind::Image, "BitDepth"), "8");
        EXPECT_EQ(get(StreamKind::Image, "ColorSpace"), "YUV");
        EXPECT_EQ(get(StreamKind::Image, "ChromaSubsampling"), c.Subsampling);
        EXPECT_EQ(get(StreamKind::Image, "Compression_Mode"), c.Compression);
        // The 18-byte JFIF segment is left out of the image's size.
        EXPECT_EQ(get(StreamKind::Image, "StreamSize"), c.Stream_Size);
    }
}

TEST(Jpeg, ColourSpaceAndSubsampling) {
    const struct {
        std::vector<Component> Components;
        const char* Colour_Space;
        const char* Subsampling;
    } cases[] = {
        {{{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}, "YUV", "4:2:0"},
        {{{0, 2, 1}, {1, 1, 1}, {2, 1, 1}}, "YUV", "4:2:2"},
        // The factors count relative to the chroma's: ffmpeg's 4:2:2 and 4:4:4 double every vertical factor.
        {{{1, 2, 2}, {2, 1, 2}, {3, 1, 2}}, "YUV", "4:2:2"},
        {{{1, 1, 2}, {2, 1, 2}, {3, 1, 2}}, "YUV", "4:4:4"},
        {{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}}, "YUV", "4:4:4"},
        {{{1, 4, 2}, {2, 2, 2}, {3, 2, 2}}, "YUV", "4:2:2"},
        {{{1, 3, 1}, {2, 2, 1}, {3, 2, 1}}, "YUV", ""},
        {{{1, 2, 2}, {2, 1, 1}, {3, 1, 2}}, "YUV", ""},
        {{{1, 2, 2}, {2, 0, 0}, {3, 0, 0}}, "YUV", ""},
        {{{'R', 1, 1}, {'G', 1, 1}, {'B', 1, 1}}, "RGB", ""},
        {{{1, 1, 1}}, "Y", ""},
        {{{1, 1, 1}, {2, 1, 1}}, "YA", ""},
        {{{'R', 1, 1}, {'G', 1, 1}, {'B', 1, 1}, {'A', 1, 1}}, "RGBA", ""},
        {{{'C', 1, 1}, {'M', 1, 1}, {'Y', 1, 1}, {'K', 1, 1}}, "CMYK", ""},
        {{{1, 2, 2}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}, "YUVA", "4:2:0:?"},
        {{{1, 4, 1}, {2, 1, 1}, {3, 1, 1}, {4, 4, 1}}, "YUVA", "4:1:1"},
        {{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Colour_Space);
        Jpeg_Run run;
        run.Run(Jpeg_Image(c.Components, 1));
        EXPECT_EQ(Field(run.Parser, StreamKind::General, "Format"), "JPEG");
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ColorSpace"), c.Colour_Space);
        EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ChromaSubsampling"), c.Subsampling);
    }
}

TEST(Jpeg, Recognition) {
    const struct {
        std::string Bytes;
        bool Accepted;
    } cases[] = {
        {std::string("\xFF\xD8\x00", 3) + std::string(100, '\0'), false},
        {std::string("\xFF\xD8", 2), false},
        {std::string("\xFF\x4F\xFF\x51", 4) + std::string(100, '\0'), false},
        {Jpeg_Image({{1, 1, 1}}), true},
    };
    for (const auto& c : cases) {
        Jpeg_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Bytes.size();
    }
}

// A stream of images read whole (Motion JPEG as a file) counts every image and describes the stream once.
TEST(Jpeg, ConcatenatedImages) {
    const std::string frame = trelvox_test::Read_Fixture("j420.jpg");
    Jpeg_Run run;
    run.Run(frame + frame + frame, orbicle::No_Value, 1000);
    EXPECT_EQ(run.Parser.Frame_Count, 3u);
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width"), "64");
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "BitDepth"), "8");
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ChromaSubsampling"), "4:2:0");
}

// Without EOI the entropy data run to the end of the file, all of it counted.
TEST(Jpeg, EntropyDataWithoutEnd) {
    const trelvox_test::Trace_On trace;
    std::string image = Jpeg_Image({{1, 1, 1}});
    image.resize(image.size() - 2);
    image += std::string(5000, '\x11');
    Jpeg_Run run;
    run.Run(image, orbicle::No_Value, 1024);
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "StreamSize"), std::to_string(image.size()));
}

// An unknown marker is traced as reserved and stops the size accounting.
TEST(Jpeg, UnknownMarker) {
    const trelvox_test::Trace_On trace;
    Jpeg_Run run;
    run.Run(Jpeg_Image({{1, 1, 1}}, 0, 48, Segment(0x02, "ab")));
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "Width"), "64");
    EXPECT_EQ(run.Parser.Codestream_Size, -1);
    EXPECT_NE(trelvox_test::Line_With(run.Trace, "FF02").find("FF02"), std::string::npos);
    EXPECT_NE(run.Trace.find("Reserved"), std::string::npos);
}

// Below full parse speed a large image is described from its first buffer.
TEST(Jpeg, QuickParseStopsAfterScan) {
    Jpeg_Run run(0.5F);
    const std::string image = Jpeg_Image({{1, 2, 2}, {2, 1, 1}, {3, 1, 1}});
    run.Run(image, 30000000);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(Field(run.Parser, StreamKind::Image, "ChromaSubsampling"), "4:2:0");
    EXPECT_LE(run.Bytes_Fed, 0x40000u);
}

TEST(Jpeg, FramesFromContainer) {
    const std::string frame = trelvox_test::Read_Fixture("j420.jpg");
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Jpeg_Parser(StreamKind::Video));
    feed.Sub->Blocks_Are_Whole = true;
    for (int k = 0; k < 25; ++k)
        feed.Frame(frame);
    feed.Finish();
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format"), "JPEG");
    EXPECT_EQ(feed.Field(StreamKind::Video, "InternetMediaType"), "video/JPEG");
    EXPECT_EQ(feed.Field(StreamKind::Video, "ColorSpace"), "YUV");
    EXPECT_EQ(feed.Sub->Frame_Count, 25u);
    EXPECT_EQ(feed.Sub->Count_Streams(StreamKind::Image), 0u);
}

// A stream already described is only counted: later frames are skipped whole, so a frame that parsing would find
// damaged leaves the size accounting alone.
TEST(Jpeg, FastPathSkipsDescribedFrames) {
    const std::string frame = trelvox_test::Read_Fixture("j420.jpg");
    const std::string damaged = std::string("\xFF\xD8\xFF\x02\x00\x04"
                                            "ab",
                                            8) +
                                frame.substr(2);
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Jpeg_Parser(StreamKind::Video));
    feed.Sub->Blocks_Are_Whole = true;
    feed.Frame(frame);
    const auto* jpeg = dynamic_cast<const File_Jpeg*>(feed.Sub.get());
    ASSERT_NE(jpeg, nullptr);
    const std::int64_t described = jpeg->Codestream_Size;
    for (int k = 0; k < 24; ++k)
        feed.Frame(damaged);
    EXPECT_EQ(jpeg->Codestream_Size, described);
    EXPECT_EQ(feed.Sub->Frame_Count, 25u);
    // Below full parse speed nothing is skipped unread: the damage is seen.
    sub_parser_feed::Sub_Parser_Feed quick(orbicle::Make_Jpeg_Parser(StreamKind::Video), 0.5F);
    quick.Frame(damaged);
    EXPECT_EQ(dynamic_cast<const File_Jpeg*>(quick.Sub.get())->Codestream_Size, -1);
}

TEST(Jpeg, DiscontinuityMakesSizeUnknown) {
    File_Jpeg parser;
    parser.Codestream_Size = 100;
    parser.Handle_Discontinuity();
    EXPECT_EQ(parser.Codestream_Size, -1);
    EXPECT_FALSE(parser.In_Entropy_Data);
}

// Numbered files are one Video stream from 24 files on, the minimum of every image-sequence parser; a shorter run
// is a set of single images.
TEST(Jpeg, NumberedFileSequence) {
    const std::string folder_of_three = std::string(TRELVOX_FIXTURES) + "/jseq/seq001.jpg";
    orbicle::AnalysisList three;
    three.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    ASSERT_EQ(three.Open(W(folder_of_three)), 1u);
    EXPECT_EQ(three.Get_Stream_Count(0, StreamKind::Video), 0u);
    EXPECT_EQ(three.Get_Stream_Count(0, StreamKind::Image), 1u);

    trelvox_test::Scratch_Folder folder;
    const std::string frame = trelvox_test::Read_Fixture("jseq/seq001.jpg");
    const std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    std::string first;
    for (int k = 1; k <= 24; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.jpg", k);
        const std::string path = folder.Write(name, bytes);
        if (k == 1) first = path;
    }
    orbicle::AnalysisList list;
    list.Set_Option(W("file_testcontinuousfilenames"), W("1"));
    ASSERT_EQ(list.Open(W(first)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
    EXPECT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 0u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("Format")).Encode_Utf8(), "JPEG");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("FrameCount")).Encode_Utf8(), "24");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("ColorSpace")).Encode_Utf8(), "YUV");
    // Each file less its 18-byte JFIF segment.
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, W("StreamSize")).Encode_Utf8(),
              std::to_string(24 * (frame.size() - 18)));
}

TEST(Jpeg, MotionJpegInContainers) {
    for (const char* name : {"mj.mov", "mj.avi"}) {
        SCOPED_TRACE(name);
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + name)), 1u);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Video), 1u);
        const auto get = [&list](const char* field) {
            return list.Get_Field(0, StreamKind::Video, 0, W(field)).Encode_Utf8();
        };
        EXPECT_EQ(get("Format"), "JPEG");
        EXPECT_EQ(get("Width"), "64");
        EXPECT_EQ(get("FrameCount"), "5");
        EXPECT_EQ(get("ColorSpace"), "YUV");
        EXPECT_EQ(get("ChromaSubsampling"), "4:2:0");
        EXPECT_EQ(get("BitDepth"), "8");
    }
}

TEST(Jpeg, CoverPictureOfMp4) {
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/cover.m4a")), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
    const auto get = [&list](const char* field) {
        return list.Get_Field(0, StreamKind::Image, 0, W(field)).Encode_Utf8();
    };
    EXPECT_EQ(get("Format"), "JPEG");
    EXPECT_EQ(get("Width"), "64");
    EXPECT_EQ(get("Height"), "48");
}

// One image read whole keeps the size it counted: its application segments and comments are the file's, and the
// end marker is not counted twice. The image and the rest add up to the file at either speed.
TEST(Jpeg, FullSpeedKeepsTheSizeOfOneImage) {
    const struct {
        const char* Name;
        const char* Image_Size;
        const char* General_Size;
    } cases[] = {{"j420.jpg", "1416", "18"}, {"dci.j2c", "1022", "39"}};
    for (const auto& c : cases)
        for (const char* speed : {"0.5", "1"}) {
            SCOPED_TRACE(std::string(c.Name) + " at speed " + speed);
            orbicle::AnalysisList list;
            list.Set_Option(W("ParseSpeed"), W(speed));
            ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + c.Name)), 1u);
            EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("StreamSize")).Encode_Utf8(), c.Image_Size);
            EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("StreamSize")).Encode_Utf8(), c.General_Size);
        }
}

// At full parse speed a file's stream is every byte read for it, counted after the completion: the size's readable
// forms and its share of the file follow that count (three images: the size counted image by image, each to the end
// of the file, is not what they show).
TEST(Jpeg, FullSpeedSizeFormsFollowTheCount) {
    const std::string frame = trelvox_test::Read_Fixture("j420.jpg");
    const std::string three = frame + frame + frame;
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("three.mjpg", std::vector<std::uint8_t>(three.begin(), three.end()));
    orbicle::AnalysisList list;
    list.Set_Option(W("ParseSpeed"), W("1"));
    ASSERT_EQ(list.Open(W(path)), 1u);
    const auto get = [&list](const char* name) {
        return list.Get_Field(0, StreamKind::Image, 0, W(name)).Encode_Utf8();
    };
    EXPECT_EQ(get("StreamSize"), std::to_string(three.size()));
    EXPECT_EQ(get("StreamSize/String4"), "4.201 KiB");
    EXPECT_EQ(get("StreamSize/String"), "4.20 KiB (100%)");
    EXPECT_EQ(get("StreamSize_Proportion"), "1.00000");
}

} // namespace jpeg_test
