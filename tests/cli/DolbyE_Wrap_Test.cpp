// A DV file in MXF beside a PCM track that carries Dolby E in SMPTE ST 337 bursts: the Dolby E track is described
// per program, and the frame lines of the command are those of the raw DV.
#include "Cli_Test_Support.h"
#include "core/Orbicle_Internal.h"

#include <gtest/gtest.h>

#include <string>

namespace dolbye_wrap_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

} // namespace

TEST(DolbyEWrap, MxfTrackGivesOneStreamPerProgram) {
    orbicle::Orbicle_Internal analysis;
    analysis.Open_File(W(Fixtures + "/dv-dolbye.mxf"));
    const auto field = [&](std::uint64_t position, const char* name) {
        return analysis.Get_Field_By_Name(orbicle::StreamKind::Audio, position, W(name)).Encode_Utf8();
    };
    // Audio 0 is the DV's own sound; the Dolby E programs follow.
    ASSERT_EQ(analysis.Get_Stream_Count(orbicle::StreamKind::Audio), 3u);
    EXPECT_EQ(field(1, "Format"), "Dolby E");
    EXPECT_EQ(field(1, "Channel(s)"), "6");
    EXPECT_EQ(field(1, "ChannelLayout"), "L C Ls X R LFE Rs X");
    EXPECT_EQ(field(1, "BitRate"), "900000");
    EXPECT_EQ(field(2, "ChannelLayout"), "X X X L X X X R");
    EXPECT_EQ(field(2, "BitRate"), "300000");
    EXPECT_EQ(field(1, "GuardBand_Before"), "0.004000000");
    EXPECT_NE(field(1, "GuardBand_After"), "");
    EXPECT_EQ(analysis.Get_Field_By_Name(orbicle::StreamKind::Video, 0, W("Format")).Encode_Utf8(), "DV");
}

TEST(DolbyEWrap, DolbyETrackLeavesTheDvFrameLines) {
    const auto wrapped = Run_Command("--verbosity=10 dv-dolbye.mxf", Fixtures);
    const auto raw = Run_Command("--verbosity=10 ffmpeg-pal-3.dv", Fixtures);
    EXPECT_EQ(Frame_Lines(wrapped.Out).size(), 3u) << wrapped.Out;
    EXPECT_EQ(wrapped.Out, raw.Out);
}

} // namespace dolbye_wrap_test
