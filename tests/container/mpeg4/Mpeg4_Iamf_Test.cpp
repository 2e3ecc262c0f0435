// IAMF tracks: the "iacb" configuration record and the samples of an "iamf" track go to the IAMF parser, which
// describes the track as it describes the same OBUs read as a file.
#include "Mpeg4_Test_Support.h"

#include "parsers/audio/iamf/File_Iamf.h"
#include "support/Iamf_Writer.h"

namespace mpeg4_test {
namespace mpeg4_iamf_test {
namespace {

namespace w = iamf_writer;

// The Audio stream of the given format; all ones when none.
std::uint64_t Audio_Of_Format(Mpeg4_Run& run, const char* format) {
    for (std::uint64_t i = 0; i < run.Parser.Count_Streams(StreamKind::Audio); ++i)
        if (run.Field(StreamKind::Audio, "Format", i) == format) return i;
    return No_Value;
}

TEST(Mpeg4Iamf, TrackMatchesTheObuStream) {
    const std::string config =
        w::Opus_Descriptors({0, 1}) + w::Mix_Presentation(1, {10}, 100) + w::Tags_Metadata({{"title", "Tone"}});
    std::vector<std::string> samples;
    for (int i = 0; i < 4; ++i)
        samples.push_back(w::Audio_Frame(0, "ab") + w::Audio_Frame(1, "cd"));
    trelvox_test::Dv_Movie_Options o;
    o.Audio = trelvox_test::Iamf_Audio_Track(config, samples);
    Mpeg4_Run run;
    run.Run(trelvox_test::Make_Dv_Movie(Pal_Frames(2), o));
    const std::uint64_t audio = Audio_Of_Format(run, "IAMF");
    ASSERT_NE(audio, No_Value) << run.All_Fields();
    ASSERT_FALSE(run.Parser.Tracks.at(2).Parsers.empty());
    EXPECT_EQ(run.Parser.Tracks.at(2).Parsers.front()->Frame_Count, 8U);

    std::string file = config;
    for (const std::string& sample : samples)
        file += sample;
    trelvox_test::Container_Run<orbicle::File_Iamf> alone;
    alone.Run(file);
    for (const char* name : {"Format", "Format_Commercial_IfAny", "Format_Profile", "SamplingRate", "SamplesPerFrame",
                             "NumberOfSubstreams", "NumberOfPresentations", "NumberOfObjects"}) {
        EXPECT_FALSE(alone.Field(StreamKind::Audio, name).empty()) << name;
        EXPECT_EQ(run.Field(StreamKind::Audio, name, audio), alone.Field(StreamKind::Audio, name)) << name;
    }
    // The movie joins the sample entry's code and the configuration's codec.
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID", audio), "iamf-Opus");
    // Tags go to the track's Audio stream, and to General for a file.
    EXPECT_EQ(run.Field(StreamKind::Audio, "title", audio), "Tone");
    EXPECT_EQ(alone.Field(StreamKind::General, "title"), "Tone");
}

} // namespace
} // namespace mpeg4_iamf_test
} // namespace mpeg4_test
