// HuffYUV through AVI (ffmpeg's files) and from codec headers of our own: versions, colour spaces, subsampling, scan
// types from the interlace field or the container's height, and the frames without a header.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/video/intra/File_HuffYuv.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace huffyuv_test {

using orbicle::StreamKind;

namespace {

// The cases fill this by position, so the order of the members matters: the rejection first, then
// version, depth, colour space, subsampling and scan type.
struct Result {
    bool Rejected = false;
    std::string Version, Depth, Space, Subsampling, Scan;
};

// A HuffYUV stream fed as the AVI reader feeds it: the bitmap header's values, the record (when given), one frame.
Result Run_Huffyuv(const std::string* record, std::uint16_t bit_count = 0, std::uint32_t height = 0,
                   bool frame_before = false) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_HuffYuv>());
    // Bit count and height come from the container and are set before any data, because the
    // results for a record depend on them.
    orbicle::Set_HuffYuv_Geometry(*feed.Sub, bit_count, height);
    // Puts a frame ahead of the record, to test a record that comes too late.
    if (frame_before) feed.Frame(std::string(16, '\x11'));
    // A null pointer means that no record is sent at all, which differs from sending one that is
    // too short.
    if (record) feed.Config_Record(*record);
    feed.Frame(std::string(16, '\x22'));
    feed.Finish();
    Result r;
    // A parser that has finished without accepting has given the stream up; one that is merely
    // waiting for more data does not count as rejected.
    r.Rejected = feed.Sub->Is_Finished() && !feed.Sub->Is_Accepted();
    r.Version = feed.Field(StreamKind::Video, "Format_Version");
    r.Depth = feed.Field(StreamKind::Video, "BitDepth");
    r.Space = feed.Field(StreamKind::Video, "ColorSpace");
    r.Subsampling = feed.Field(StreamKind::Video, "ChromaSubsampling");
    r.Scan = feed.Field(StreamKind::Video, "ScanType");
    return r;
}

// Built byte by byte, so zero bytes are kept; a string literal would end at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

} // namespace

// An RGB stream has no chroma subsampling, so that field is expected to be empty.
TEST(HuffYuv, ThroughAvi) {
    const struct {
        const char* Fixture;
        const char* Space;
        const char* Subsampling;
    } cases[] = {{"huffyuv-422-2.avi", "YUV", "4:2:2"}, {"huffyuv-rgb-2.avi", "RGB", ""}};
    for (const auto& c : cases) {
        trelvox_test::Container_Run<orbicle::File_Riff> run(1.0F);
        run.Run(trelvox_test::Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "HuffYUV") << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Version"), "Version 2") << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8") << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), c.Space) << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), c.Subsampling) << c.Fixture;
        EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), "Progressive") << c.Fixture;
    }
}

// "FFVH" (ffvhuff) is HuffYUV with the version-3 header.
TEST(HuffYuv, FfvhuffThroughAvi) {
    trelvox_test::Container_Run<orbicle::File_Riff> run(1.0F);
    run.Run(trelvox_test::Read_Fixture("ffvhuff-422a-2.avi"));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "HuffYUV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Version"), "Version 3");
    // The alpha plane shows twice, as the A in the colour space and as the last 4 in the
    // subsampling.
    EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUVA");
    EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:2:4");
}

TEST(HuffYuv, CodecHeaders) {
    // The 0x20 in the third byte marks the stream as progressive; shifts_alpha has 0x05 there and
    // leaves the scan type open.
    const std::string ffvhuff = Bytes({0x00, 0x71, 0x25, 0x01});
    // Five bytes with a zero fourth byte are read as version 2, a fourth byte of 1 as version 3,
    // and a record of just four zero bytes as version 1.
    const std::string five = Bytes({0x00, 0x00, 0x00, 0x00, 0x00});
    // The second byte, 0x20, is 32 and replaces the container's bit count of 16, so the result is
    // RGBA and not YUV 4:2:2.
    const std::string override_32 = Bytes({0x00, 0x20, 0x00, 0x00, 0x00});
    const std::string shifts_alpha = Bytes({0x00, 0x7A, 0x05, 0x01}); // 4x4 shifts, alpha, chroma
    const std::string grey = Bytes({0x00, 0x70, 0x00, 0x01});         // neither rgb nor chroma
    const std::string rgb_alpha = Bytes({0x00, 0x70, 0x06, 0x01});
    const std::string four = Bytes({0x00, 0x00, 0x00, 0x00});
    // With no override in the record, the container's bit count decides the colours: 12 is YUV
    // 4:2:0, 16 is YUV 4:2:2 and 24 is RGB. When the record does not give the scan type, the
    // height does: 288 is progressive, 289 interlaced, and 0 leaves it empty. Three bytes are too
    // few for a header, so that stream is rejected and its fields stay empty.
    const struct {
        const char* Name;
        std::string Record;
        std::uint16_t Bit_Count;
        std::uint32_t Height;
        Result Expected;
    } cases[] = {
        {"ffvhuff 4:2:2 with alpha", ffvhuff, 0, 0, {false, "Version 3", "8", "YUVA", "4:2:2:4", "Progressive"}},
        {"bit count 12", five, 12, 0, {false, "Version 2", "8", "YUV", "4:2:0", ""}},
        {"bit count 24", five, 24, 0, {false, "Version 2", "8", "RGB", "", ""}},
        {"override 32", override_32, 16, 0, {false, "Version 2", "8", "RGBA", "", ""}},
        {"4x4 shifts and alpha", shifts_alpha, 0, 0, {false, "Version 3", "8", "YUVA", "4:1:0 (4x4):4", ""}},
        {"grey", grey, 0, 0, {false, "Version 3", "8", "Y", "", ""}},
        {"RGB with alpha", rgb_alpha, 0, 0, {false, "Version 3", "8", "RGBA", "", ""}},
        {"height 288", five, 16, 288, {false, "Version 2", "8", "YUV", "4:2:2", "Progressive"}},
        {"height 289", five, 16, 289, {false, "Version 2", "8", "YUV", "4:2:2", "Interlaced"}},
        {"4-byte record", four, 24, 480, {false, "Version 1", "8", "RGB", "", "Interlaced"}},
        {"3 bytes", Bytes({0, 0, 0}), 24, 0, {true, "", "", "", "", ""}},
    };
    // The members are compared one at a time, so a failure names the field as well as the case.
    for (const auto& c : cases) {
        const Result r = Run_Huffyuv(&c.Record, c.Bit_Count, c.Height);
        EXPECT_EQ(r.Rejected, c.Expected.Rejected) << c.Name;
        EXPECT_EQ(r.Version, c.Expected.Version) << c.Name;
        EXPECT_EQ(r.Depth, c.Expected.Depth) << c.Name;
        EXPECT_EQ(r.Space, c.Expected.Space) << c.Name;
        EXPECT_EQ(r.Subsampling, c.Expected.Subsampling) << c.Name;
        EXPECT_EQ(r.Scan, c.Expected.Scan) << c.Name;
    }
}

TEST(HuffYuv, FramesWithoutARecord) {
    // With no record and a bit count of 0 there is nothing to derive a colour space from, yet the
    // stream still counts as version 1.
    const Result none = Run_Huffyuv(nullptr);
    EXPECT_EQ(none.Version, "Version 1");
    EXPECT_EQ(none.Space, "");

    const std::string five(5, '\0');
    // The same record and bit count give version 2 and RGB in the "bit count 24" case. Here a
    // frame came first and settled the stream as version 1, so the late record changes nothing.
    const Result late = Run_Huffyuv(&five, 24, 0, true);
    EXPECT_EQ(late.Version, "Version 1");
    EXPECT_EQ(late.Space, "");
}

} // namespace huffyuv_test
