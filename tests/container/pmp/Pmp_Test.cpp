// PMP headers built here.
#include "parsers/container/pmp/File_Pmp.h"
#include "support/Le_Bytes.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>

namespace pmp_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Le32;

namespace {

// Gives 52 bytes: the four of the signature, the version, then eleven little-endian 32-bit values
// in the order of the list. The value passed as rate_den comes back as hundredths of a frame per
// second: 2997 is expected as 29.970.
std::string Pmp_Header(std::uint32_t version, std::uint32_t video_format, std::uint32_t rate_den,
                       const char* signature = "pmpm") {
    std::string out = signature + Le32(version);
    for (const std::uint32_t value : {video_format, 25u, 320u, 240u, 1u, rate_den, 1u, 0u, 2u, 0u, 44100u})
        out += Le32(value);
    return out;
}
} // namespace

TEST(SmallContainers, Pmp) {
    {
        Container_Run<orbicle::File_Pmp> run;
        run.Run(Pmp_Header(1, 0, 2997));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PMP");
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG-4 Visual");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "29.970");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    }
    {
        Container_Run<orbicle::File_Pmp> run;
        // With version 2 the signature still makes the file a PMP, but the same values after it
        // make no stream.
        run.Run(Pmp_Header(2, 0, 2997));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "PMP");
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
    }
    {
        Container_Run<orbicle::File_Pmp> run;
        run.Run(Pmp_Header(1, 2, 2500));
        // Asserted before the format, so that the empty text below belongs to a stream that
        // exists: video format 2 gives a stream without a format name.
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "");
    }
    Container_Run<orbicle::File_Pmp> other;
    // One letter in the other case is enough for the signature to be refused.
    other.Run(Pmp_Header(1, 0, 2500, "pmpM"));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

} // namespace pmp_test
