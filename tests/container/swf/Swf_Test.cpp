// SWF from ffmpeg's file (plain and recompressed) and from movie headers and tags built here.
#include "parsers/container/swf/File_Swf.h"
#include "support/Le_Bytes.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace swf_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Le16;
using trelvox_test::Le32;
using trelvox_test::Read_Fixture;

namespace {

// A plain movie header (version, RECT of Nbits 15, frame rate bytes, frame count) followed by the tags.
std::string Swf_File(std::uint8_t version, const std::string& rate, std::uint16_t frames, const std::string& tags) {
    // Nbits 15, Xmin 0, Xmax 11000, Ymin 0, Ymax 8000: 5 + 4 × 15 bits in 9 bytes.
    std::string bits;
    const auto put = [&bits](std::uint32_t value, int count) {
        for (int k = count - 1; k >= 0; --k)
            bits += ((value >> k) & 1) ? '1' : '0';
    };
    put(15, 5);
    for (const std::uint32_t value : {0u, 11000u, 0u, 8000u})
        put(value, 15);
    bits.resize(72, '0');
    std::string rect;
    for (std::size_t k = 0; k < bits.size(); k += 8)
        rect += static_cast<char>(std::stoi(bits.substr(k, 8), nullptr, 2));
    const std::string body = rect + rate + Le16(frames) + tags;
    return "FWS" + std::string(1, static_cast<char>(version)) + Le32(static_cast<std::uint32_t>(8 + body.size())) +
           body;
}

std::string Swf_Tag(std::uint16_t code, const std::string& body) {
    if (body.size() < 63) return Le16(static_cast<std::uint16_t>(code << 6 | body.size())) + body;
    return Le16(static_cast<std::uint16_t>(code << 6 | 63)) + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string Compressed(const std::string& swf) {
    const std::string body = swf.substr(8);
    uLongf size = compressBound(body.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()), body.size());
    packed.resize(size);
    return "CWS" + swf.substr(3, 5) + packed;
}

std::string Swf_Fields(Container_Run<orbicle::File_Swf>& run) {
    std::string text = run.Field(StreamKind::General, "Format") + ';';
    for (const char* name : {"Width", "Height", "FrameRate", "FrameCount"})
        text += run.Field(StreamKind::Video, name) + ';';
    for (const char* name : {"Format", "Format_Version", "Format_Profile", "Codec", "BitDepth"})
        text += run.Field(StreamKind::Audio, name) + ';';
    return text;
}

} // namespace

TEST(SmallContainers, SwfFromFfmpeg) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    const std::string plain = Read_Fixture("flv-mp3.swf");
    Container_Run<orbicle::File_Swf> run;
    run.Run(plain);
    const std::string fields = Swf_Fields(run);
    EXPECT_EQ(fields, "ShockWave;320;240;25.000;25;MPEG Audio;Version 1;Layer 3;MPEG-1L3;;");
    // The embedded video (codec 2) is named as FLV names it and shows one frame per movie frame.
    EXPECT_EQ(run.Field(StreamKind::Video, "Format", 1), "Sorenson Spark");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate", 1), "25.000");
    Container_Run<orbicle::File_Swf> packed;
    packed.Run(Compressed(plain));
    EXPECT_EQ(Swf_Fields(packed), fields);
}

TEST(SmallContainers, SwfHeaderSplitAcrossBuffersIsReadOnce) {
    // Given a few bytes at a time (a stream), the movie header is read when it is all held: its first 8 bytes are
    // not read again as the frame rectangle.
    for (const char* fixture : {"flv-mp3.swf", "swf-mjpeg.swf"}) {
        const std::string bytes = Read_Fixture(fixture);
        Container_Run<orbicle::File_Swf> whole;
        whole.Run(bytes);
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{13}}) {
            SCOPED_TRACE(std::string(fixture) + " in buffers of " + std::to_string(chunk));
            Container_Run<orbicle::File_Swf> small;
            small.Run(bytes, orbicle::No_Value, chunk);
            EXPECT_EQ(Swf_Fields(small), Swf_Fields(whole));
            EXPECT_EQ(small.Field(StreamKind::General, "Duration"), whole.Field(StreamKind::General, "Duration"));
        }
    }
}

// ffmpeg writes no frame count in the header of a movie of pictures: the frames are the "ShowFrame" tags (code 1) of
// the movie, not the tags (five per picture) and not the frames of its sprites.
TEST(SmallContainers, SwfFramesAreTheShowFrameTags) {
    Container_Run<orbicle::File_Swf> pictures;
    pictures.Run(Read_Fixture("swf-mjpeg.swf"));
    EXPECT_EQ(pictures.Field(StreamKind::Video, "FrameCount"), "50");
    EXPECT_EQ(pictures.Field(StreamKind::Video, "Duration"), "2000");
    EXPECT_EQ(pictures.Field(StreamKind::General, "Duration"), "2000");

    const std::string sprite = Swf_Tag(39, Le16(1) + Le16(2) + Swf_Tag(1, "") + Swf_Tag(1, "") + Swf_Tag(0, ""));
    const std::string tags = Swf_Tag(9, "\x01\x02\x03") + Swf_Tag(1, "") + sprite + Swf_Tag(1, "") + Swf_Tag(1, "");
    struct Case {
        std::uint16_t Header_Count;
        float Speed;
        const char* Expected;
    };
    for (const Case c : {Case{0, 1.0F, "3"}, Case{5, 1.0F, "5"}}) {
        Container_Run<orbicle::File_Swf> run(c.Speed);
        run.Run(Swf_File(6, std::string("\x00\x18", 2), c.Header_Count, tags + Swf_Tag(0, "")));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), c.Expected) << c.Header_Count;
    }
    // A parse ended by the tag limit counts no frames.
    std::string many;
    for (int k = 0; k < 1100; ++k)
        many += Swf_Tag(1, "");
    Container_Run<orbicle::File_Swf> stopped(0.5F);
    stopped.Run(Swf_File(6, std::string("\x00\x18", 2), 0, many));
    EXPECT_EQ(stopped.Field(StreamKind::Video, "FrameCount"), "");
}

TEST(SmallContainers, SwfHeadersAndTags) {
    {
        Container_Run<orbicle::File_Swf> run;
        run.Run(Swf_File(8, Le16(0x0C80), 0, ""));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "12.500");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "550");
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "400");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "");
    }
    {
        // Sound-stream header without samples; video streams of codec 7 and 200.
        const std::string head = std::string("\x0F\x2F", 2) + Le16(0);
        const std::string video7 = Le16(1) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\x07", 2);
        const std::string video200 = Le16(2) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\xC8", 2);
        Container_Run<orbicle::File_Swf> run;
        run.Run(Swf_File(6, std::string("\x00\x18", 2), 5,
                         Swf_Tag(18, head) + Swf_Tag(60, video7) + Swf_Tag(60, video200) + Swf_Tag(0, "")));
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "24.000");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 3u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format", 1), "AVC");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate", 1), "24.000");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", 2), "2");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format", 2), "");
    }
    {
        // The 1024th tag ends the parse: the video definition after it is not read.
        std::string tags;
        for (int k = 0; k < 1023; ++k)
            tags += Swf_Tag(1, "");
        tags += Swf_Tag(60, Le16(1) + Le16(10) + Le16(64) + Le16(48) + std::string("\x00\x07", 2));
        Container_Run<orbicle::File_Swf> run(0.5F);
        run.Run(Swf_File(6, std::string("\x00\x18", 2), 5, tags + Swf_Tag(60, Le16(2) + std::string(8, '\0'))));
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 2u);
    }
}

TEST(SmallContainers, SwfCompressedBodies) {
    const std::string plain = Read_Fixture("flv-mp3.swf");
    std::string short_length = Compressed(plain);
    short_length.replace(4, 4, Le32(7));
    Container_Run<orbicle::File_Swf> invalid;
    invalid.Run(short_length);
    EXPECT_FALSE(invalid.Parser.Is_Accepted());
    std::string not_zlib = Compressed(plain);
    not_zlib[8] = 0x12;
    not_zlib[9] = 0x34;
    Container_Run<orbicle::File_Swf> broken;
    broken.Run(not_zlib);
    EXPECT_FALSE(broken.Parser.Is_Accepted());
    // A length beyond what the body can hold is refused before anything is allocated.
    std::string huge = Compressed(plain);
    huge.replace(4, 4, Le32(0xFFFFFFFFu));
    Container_Run<orbicle::File_Swf> refused;
    refused.Run(huge);
    EXPECT_FALSE(refused.Parser.Is_Accepted());
}

} // namespace swf_test
