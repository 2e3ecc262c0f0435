// IVF files: the ffmpeg fixtures of the three codecs, unknown codes, versions and header sizes that describe no
// stream, and a frame count the file cannot hold.
#include "support/Parser_Run.h"

#include "parsers/container/ivf/File_Ivf.h"

#include <gtest/gtest.h>

#include <string>

namespace ivf_test {

using namespace trelvox_test;
using orbicle::StreamKind;

namespace {

using Ivf_Run = Container_Run<orbicle::File_Ivf>;

// The braces build a string of exactly these two bytes, zeros included, low byte first: 320 is
// 0x0140 and becomes 40 01.
std::string Le16(std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

std::string Le32(std::uint32_t v) {
    return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// The code must be exactly four characters, since it is added without padding and a different
// length would shift each field after it. The fields add up to 32 bytes whatever size the header
// claims.
std::string Header(std::uint16_t version, std::uint16_t size, const char* code, std::uint32_t frames) {
    std::string header = "DKIF" + Le16(version) + Le16(size) + code + Le16(320) + Le16(240) + Le32(25) + Le32(1) +
                         Le32(frames) + Le32(0);
    // A claimed size of 31 still leaves all 32 bytes in place, so only the size field is wrong. A
    // size of 40 adds 8 zero bytes before the first frame.
    header.resize(std::max<std::size_t>(size, 32), '\0');
    return header;
}

// The size field counts the payload alone, not the 12 bytes of size and time stamp before it, so
// Frame(10) takes 22 bytes.
std::string Frame(std::size_t size) {
    return Le32(static_cast<std::uint32_t>(size)) + std::string(8, '\0') + std::string(size, '\x55');
}

} // namespace

TEST(IvfFiles, FfmpegFixtures) {
    struct Case {
        const char* Fixture;
        const char* CodecID;
        const char* Format;
        const char* FrameCount;
        const char* StreamSize;
        const char* ColorSpace; // found by the codec's parser, at every parse speed
    };
    const Case cases[] = {
        {"ivf-vp9-30.ivf", "VP90", "VP9", "30", "10177", "RGB"},
        {"ivf-vp8-10.ivf", "VP80", "VP8", "10", nullptr, "YUV"},
        {"ivf-av1-10.ivf", "AV01", "AV1", "10", nullptr, "RGB"},
    };
    for (const Case& c : cases)
        for (const float speed : {0.5F, 1.0F}) {
            SCOPED_TRACE(std::string(c.Fixture) + " at speed " + std::to_string(speed));
            Ivf_Run run(speed);
            run.Run(Read_Fixture(c.Fixture));
            EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), c.ColorSpace);
            EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8");
            EXPECT_EQ(run.Field(StreamKind::General, "Format"), "IVF");
            EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), c.CodecID);
            EXPECT_EQ(run.Field(StreamKind::Video, "Format"), c.Format);
            EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
            EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
            EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), c.FrameCount);
            EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "29.970");
            // A null StreamSize means the case does not check it, and a null pointer must not
            // reach the string comparison.
            if (c.StreamSize) {
                EXPECT_EQ(run.Field(StreamKind::Video, "StreamSize"), c.StreamSize);
            }
        }
}

TEST(IvfFiles, HeadersThatDescribeNoCodecParser) {
    // StreamSize and FrameCount are compared only where Video is true, and an empty string there
    // means the field must be absent.
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Video;
        const char* StreamSize;
        const char* FrameCount;
    };
    // The stream size is the file without its headers: two frames of 10 make 76 bytes, and 76 - 32
    // - 2 * 12 = 20. With the 40-byte header it is 56 - 40 - 12 = 4. A count of 0xFFFFFFF0 needs
    // more frame headers than the 22 bytes after the header can hold, so neither field is filled.
    const Case cases[] = {
        {"unknown code", Header(0, 32, "ABCD", 2) + Frame(10) + Frame(10), true, "20", "2"},
        {"version 1", Header(1, 32, "VP90", 2) + Frame(10), false, "", ""},
        {"header size 31", Header(0, 31, "VP90", 2) + Frame(10), false, "", ""},
        {"header of 40 bytes", Header(0, 40, "ABCD", 1) + Frame(4), true, "4", "1"},
        {"frame count too large", Header(0, 32, "ABCD", 0xFFFFFFF0) + Frame(10), true, "", ""},
        // A writer that cannot seek back leaves all ones (ffmpeg to a pipe), another 0: not counts.
        {"frame count all ones", Header(0, 32, "ABCD", 0xFFFFFFFF) + Frame(10), true, "", ""},
        {"frame count 0", Header(0, 32, "ABCD", 0) + Frame(10), true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The trace has to be on before the run, or the search for "Frame Size" below would find
        // nothing whatever the parser read.
        const Trace_On trace;
        Ivf_Run run;
        run.Run(c.Bytes);
        // Even a header refused for its version or size is still reported as IVF, just without a
        // video stream.
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "IVF");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), c.Video ? 1u : 0u);
        if (c.Video) {
            EXPECT_EQ(run.Field(StreamKind::Video, "StreamSize"), c.StreamSize);
            EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), c.FrameCount);
        }
        // Nothing after the header is read.
        EXPECT_EQ(run.Trace.find("Frame Size"), std::string::npos);
    }
    Ivf_Run other;
    // One letter of the signature differs, and the 64 bytes are more than a whole header, so the
    // refusal is not due to short input.
    other.Run("DKIX" + std::string(60, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

} // namespace ivf_test
