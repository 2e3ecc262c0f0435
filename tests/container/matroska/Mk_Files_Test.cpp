// File_Mk on the files a common muxer writes (tests/fixtures/README) and on DV wrapped by the test writer: the
// file's own fields, its DV track analysed as the same frames are analysed raw, the frames handed to the DV parser
// at each parse speed and whatever the buffer size, a file cut anywhere, and random bytes in a Cluster.
#include "Ebml_Writer.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mk_files_test {

namespace {

using orbicle::StreamKind;
using trelvox_test::Pal_Frame;
using trelvox_test::Read_Fixture;
namespace ew = ebml_writer;

class Mk_Run : public trelvox_test::Container_Run<orbicle::File_Mk> {
public:
    using Container_Run::Container_Run;

    orbicle::File_DvDif* Dv_Parser(std::uint64_t track_number = 1) {
        auto found = Parser.Tracks.find(track_number);
        return found == Parser.Tracks.end() ? nullptr : dynamic_cast<orbicle::File_DvDif*>(found->second.Parser.get());
    }
    // Frames the DV error analysis of the track's DV parser went through.
    std::uint64_t Frames_Analysed(std::uint64_t track_number = 1) {
        const orbicle::File_DvDif* dv = Dv_Parser(track_number);
        return dv ? dv->Analysis.State.Analysis_Frame_Number : 0;
    }
};

// Raw DV through File_DvDif with the settings of Mk_Run.
class Raw_Dv_Run {
public:
    explicit Raw_Dv_Run(const std::string& dv) {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(dv.size());
        trelvox_test::Reader_Feed feed;
        trelvox_test::Feed_Like_A_Reader(Parser, dv, dv.size(), 0, orbicle::No_Value, feed);
        Parser.Finalize_Input();
    }
    orbicle::Analysis_Config Config;
    orbicle::File_DvDif Parser;
};

std::string Field(orbicle::File__Analyze& parser, StreamKind kind, const char* name, std::uint64_t position = 0) {
    return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
}

// The DV error statistics of the first Video stream, one "name: value" line each.
std::string Dv_Error_Stats(const orbicle::File__Base& parser) {
    std::string text;
    if (parser.Count_Streams(StreamKind::Video) == 0) return text;
    for (std::uint64_t field = 0; field < parser.Count_Streams(StreamKind::Video, 0); ++field) {
        const std::string name =
            parser.Get_Field_By_Index(StreamKind::Video, 0, field, orbicle::InfoColumn::Name).Encode_Utf8();
        if (name.rfind("Errors_Stats_", 0) == 0)
            text += name + ": " + parser.Get_Field_By_Index(StreamKind::Video, 0, field).Encode_Utf8() + '\n';
    }
    return text;
}

// The Audio stream whose "ID" is the text; all ones when none.
std::uint64_t Audio_With_Id(orbicle::File__Analyze& parser, const std::string& id) {
    for (std::uint64_t k = 0; k < parser.Count_Streams(StreamKind::Audio); ++k)
        if (Field(parser, StreamKind::Audio, "ID", k) == id) return k;
    return orbicle::No_Value;
}

std::string Damaged_Matroska(unsigned copies = 1) {
    std::string raw;
    const std::string damaged = Read_Fixture("pal-damaged-25.dv");
    for (unsigned k = 0; k < copies; ++k)
        raw += damaged;
    return ew::Dv_Matroska(ew::Split_Frames(raw, Pal_Frame));
}

} // namespace

TEST(MkFiles, PalDvFileDescribedAndItsDvAnalysedAsRaw) {
    Mk_Run run;
    run.Run(Read_Fixture("ffmpeg-pal-3.mkv"));
    EXPECT_TRUE(run.Parser.Is_Finished());
    ASSERT_NE(run.Dv_Parser(), nullptr);
    EXPECT_EQ(run.Frames_Analysed(), 3u);

    struct Expected {
        StreamKind Kind;
        const char* Name;
        const char* Value;
    };
    const Expected fields[] = {
        {StreamKind::General, "Format", "Matroska"},  {StreamKind::General, "Format_Version", "Version 4"},
        {StreamKind::General, "IsStreamable", "Yes"}, {StreamKind::General, "ErrorDetectionType", "Per level 1"},
        {StreamKind::General, "Duration", "120"},     {StreamKind::Video, "ID", "1"},
        {StreamKind::Video, "Format", "DV"},          {StreamKind::Video, "CodecID", "dvsd"},
        {StreamKind::Video, "Width", "720"},          {StreamKind::Video, "Height", "576"},
        {StreamKind::Video, "FrameRate", "25.000"},   {StreamKind::Video, "Standard", "PAL"},
    };
    for (const Expected& e : fields)
        EXPECT_EQ(run.Field(e.Kind, e.Name), e.Value) << e.Name;

    Raw_Dv_Run raw(Read_Fixture("ffmpeg-pal-3.dv"));
    const std::string stats = Dv_Error_Stats(raw.Parser);
    EXPECT_NE(stats, "");
    EXPECT_EQ(Dv_Error_Stats(run.Parser), stats);

    // The DV parser's sound streams, muxed in the DV frames, numbered after the track.
    const std::uint64_t audio = raw.Parser.Count_Streams(StreamKind::Audio);
    ASSERT_GT(audio, 0u);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), audio);
    for (std::uint64_t k = 0; k < audio; ++k) {
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode", k), "DV") << k;
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID", k), "1-" + std::to_string(k)) << k;
    }
}

TEST(MkFiles, NtscAndPcmFilesDescribeTheirTracks) {
    {
        Mk_Run run;
        run.Run(Read_Fixture("ffmpeg-ntsc-3.mkv"));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "480");
        EXPECT_EQ(run.Field(StreamKind::Video, "Standard"), "NTSC");
        EXPECT_EQ(run.Frames_Analysed(), 3u);
        Raw_Dv_Run raw(Read_Fixture("ffmpeg-ntsc-3.dv"));
        EXPECT_EQ(Dv_Error_Stats(run.Parser), Dv_Error_Stats(raw.Parser));
    }
    {
        Mk_Run run;
        run.Run(Read_Fixture("dv-pcm-3.mkv"));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Frames_Analysed(), 3u);
        const std::uint64_t pcm = Audio_With_Id(run.Parser, "2");
        ASSERT_NE(pcm, orbicle::No_Value) << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID", pcm), "A_PCM/INT/LIT");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format", pcm), "PCM");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate", pcm), "48000");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)", pcm), "2");
    }
}

TEST(MkFiles, WebmFileDescribesVp9AndOpus) {
    Mk_Run run;
    run.Run(Read_Fixture("vp9-opus.webm"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "WebM");
    // 1.008 s, as ffprobe gives it for this file.
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "1008");
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "V_VP9");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "VP9");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "A_OPUS");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "Opus");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
}

// "A_FLAC" is named as every other container names FLAC; a FLAC parser, once there, is the track's.
TEST(MkFiles, FlacTrackIsNamedFlac) {
    Mk_Run run;
    run.Run(Read_Fixture("flac.mka"));
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "A_FLAC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "FLAC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "8000");
}

// The blocks of a subtitle track beside the one video track are not counted as video frames: 25 frames and two
// cues make a video of 25 frames.
TEST(MkFiles, SubtitleBlocksAreNoVideoFrames) {
    for (const float speed : {0.5F, 1.0F}) {
        SCOPED_TRACE(speed);
        Mk_Run run(speed);
        run.Run(Read_Fixture("mpeg4-srt.mkv"));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "25");
        EXPECT_EQ(run.Field(StreamKind::General, "FrameCount"), "25");
    }
}

// Read whole, a track's size is the bytes of its blocks: the configuration record in CodecPrivate (an MPEG-4
// Visual header, AV1 configuration OBUs, an AAC AudioSpecificConfig) is the container's.
TEST(MkFiles, TrackReadWholeHasTheSizeOfItsBlocks) {
    struct Case {
        const char* Fixture;
        StreamKind Kind;
        const char* Size;
    };
    const Case cases[] = {{"m4v-bf2-10.mkv", StreamKind::Video, "40552"},
                          {"av1-pq10-grain.mkv", StreamKind::Video, "6463"},
                          {"aac-lc-20.mka", StreamKind::Audio, "3470"},
                          // Not the 8 bytes a ProRes frame gets back before it (below).
                          {"prores-4444a-709.mkv", StreamKind::Video, "38126"}};
    for (const Case& c : cases) {
        Mk_Run run(1.0F);
        run.Run(Read_Fixture(c.Fixture));
        EXPECT_EQ(run.Field(c.Kind, "StreamSize"), c.Size) << c.Fixture;
    }
}

// ffmpeg's AAC has no rate of its own in Matroska (no statistics tags) at the default speed: the blocks read give
// the completion an estimate of it, not shown, so that the lone video stream gets its rate and size from the overall
// rate (20,424 b/s and 7,659 bytes measured by the blocks; the estimate with its overheads says 8 % more).
TEST(MkFiles, VideoRateEstimatedBesideASoundWithoutRate) {
    for (const float speed : {0.5F, 1.0F}) {
        SCOPED_TRACE(speed);
        Mk_Run run(speed);
        run.Run(Read_Fixture("avc-aac-vbr-3.mkv"));
        const double rate = std::stod("0" + run.Field(StreamKind::Video, "BitRate"));
        EXPECT_GT(rate, 20424 * 0.95);
        EXPECT_LT(rate, 20424 * 1.10);
        const double size = std::stod("0" + run.Field(StreamKind::Video, "StreamSize"));
        EXPECT_GT(size, 7659 * 0.95);
        EXPECT_LT(size, 7659 * 1.10);
        // Read whole, the AAC parser measures its frames itself.
        if (speed < 1) {
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate"), "");
        }
    }
}

// mkvmerge --aspect-ratio 4/3 over a stream of square pixels (128x72, 16:9): the track's display size is the file's
// aspect, the stream's own the original one.
TEST(MkFiles, DisplaySizeOverTheStreamAspectKeepsTheStreamsAsOriginal) {
    Mk_Run run;
    run.Run(Read_Fixture("avc-aspect43-mkvmerge.mkv"));
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), "1.333");
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "0.750");
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio_Original"), "1.778");
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio_Original"), "1.000");
    // Where the two agree there is no original.
    Mk_Run same;
    same.Run(Read_Fixture("hevc-fields-mkvmerge.mkv"));
    EXPECT_EQ(same.Field(StreamKind::Video, "DisplayAspectRatio"), "1.000");
    EXPECT_EQ(same.Field(StreamKind::Video, "DisplayAspectRatio_Original"), "");
}

// ProRes frames, stored without their atom header, are read at both speeds and through small buffers.
TEST(MkFiles, ProResTrackIsReadFromItsFrames) {
    for (const float speed : {0.5F, 1.0F})
        for (const std::size_t chunk : {std::size_t{0x40000}, std::size_t{997}}) {
            SCOPED_TRACE(testing::Message() << speed << ' ' << chunk);
            Mk_Run run(speed);
            run.Run(Read_Fixture("prores-4444a-709.mkv"), orbicle::No_Value, chunk);
            EXPECT_EQ(run.Field(StreamKind::Video, "Format_Version"), "Version 0");
            EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:4:4");
            EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), "Progressive");
            EXPECT_EQ(run.Field(StreamKind::Video, "colour_primaries_Source"), "Container / Stream");
            // The track's matrix coefficients say "YUV"; the stream's alpha plane is not lost under it.
            EXPECT_EQ(run.Field(StreamKind::Video, "ColorSpace"), "YUVA");
        }
}

// Written to a pipe: no Duration in the Info and no statistics tags, so the AVC stream's span gives the duration.
// Its blocks carry presentation times, out of order with B pictures: 10 frames of 40 ms are 400 ms, not the time
// of the last block plus one frame (360 ms).
TEST(MkFiles, AvcWithBPicturesAndNoDurationSpansItsPresentationTimes) {
    for (const float speed : {0.5F, 1.0F}) {
        Mk_Run run(speed);
        run.Run(Read_Fixture("avc-bframes-pipe.mkv"));
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "400") << speed;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "10") << speed;
    }
}

// At ParseSpeed 0 the AVC parser gets the first blocks only and the Clusters after them are not read: what it
// timed and counted (160 ms, 4 frames) is not the track's, nor are the blocks counted, and nothing else tells.
TEST(MkFiles, AvcParserGivenSomeBlocksDoesNotTimeTheTrack) {
    Mk_Run run(0.0F);
    run.Run(Read_Fixture("avc-bframes-pipe.mkv"));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVC");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "");
}

// Every block reaches the DV parser at ParseSpeed 1, three at 0 and 300 at 0.5, whatever the buffers' size.
TEST(MkFiles, DvParserGetsTheFramesTheParseSpeedAsksFor) {
    const std::string damaged = Damaged_Matroska();
    struct Case {
        float Speed;
        const std::string* File;
        std::vector<std::size_t> Chunks;
        std::uint64_t Frames;
    };
    std::vector<Case> cases = {{1.0F, &damaged, {7, 1000, 65536}, 25}, {0.0F, &damaged, {7, 1000, 65536}, 3}};
    const std::string long_file = Damaged_Matroska(13); // 325 frames
    // Buffers of 7 bytes over 47 MB would take long; the large buffers see the same limit.
    cases.push_back({0.5F, &long_file, {1000, 65536}, 300});
    for (const Case& c : cases) {
        for (std::size_t chunk : c.Chunks) {
            SCOPED_TRACE("speed " + std::to_string(c.Speed) + ", buffers of " + std::to_string(chunk));
            Mk_Run run(c.Speed);
            run.Run(*c.File, orbicle::No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Finished());
            ASSERT_NE(run.Dv_Parser(), nullptr);
            EXPECT_EQ(run.Frames_Analysed(), c.Frames);
            EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        }
    }
    // The writer's file of the damaged transfer gives the raw file's error statistics.
    Mk_Run run;
    run.Run(damaged);
    Raw_Dv_Run raw(Read_Fixture("pal-damaged-25.dv"));
    EXPECT_EQ(Dv_Error_Stats(run.Parser), Dv_Error_Stats(raw.Parser));
}

TEST(MkFiles, FileCutAnywhereIsTruncated) {
    const std::string whole = Read_Fixture("ffmpeg-pal-3.mkv");
    for (std::size_t cut = 1000; cut < whole.size(); cut += 1000) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Mk_Run run;
        run.Run(whole.substr(0, cut));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
        run.All_Fields();
        if (::testing::Test::HasFailure()) break; // one cut's report is enough
    }
}

// A file cut inside a DV block: the partial last frame is reported as a raw DV file cut at the same byte of its
// frames reports it (with its missing blocks), whether the file is read with its size known or as a stream (whose
// end is known only when it comes); the Cluster's CRC-32, which covers bytes that are not there, gets no verdict.
TEST(MkFiles, FileCutInsideADvBlockReportsThePartialFrameAsRawDv) {
    const std::string whole = Read_Fixture("ffmpeg-pal-3.mkv");
    const std::string dv = Read_Fixture("ffmpeg-pal-3.dv");
    for (const std::size_t frame : {1u, 2u}) {
        const std::size_t at = whole.find(dv.substr(frame * Pal_Frame, Pal_Frame));
        ASSERT_NE(at, std::string::npos);
        for (const std::size_t part : {1u, 80u, 640u, 12000u, 70000u, 143999u}) {
            const std::string file = whole.substr(0, at + part);
            Raw_Dv_Run raw(dv.substr(0, frame * Pal_Frame + part));
            const std::uint64_t raw_frames = raw.Parser.Analysis.State.Analysis_Frame_Number;
            for (const bool stream : {false, true}) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", " + std::to_string(part) + " bytes of it" +
                             (stream ? ", as a stream" : ""));
                Mk_Run run;
                if (stream)
                    run.Run_Once(file);
                else
                    run.Run(file);
                EXPECT_TRUE(run.Parser.Is_Finished());
                EXPECT_EQ(run.Frames_Analysed(), raw_frames);
                EXPECT_EQ(Dv_Error_Stats(run.Parser), Dv_Error_Stats(raw.Parser));
                if (!stream) {
                    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
                }
                EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), "");
            }
        }
    }
}

// Random bytes over the blocks of a Cluster: the parser finishes within the feeding's buffer bound and every field
// can be read.
TEST(MkFiles, RandomBytesInAClusterNeverCrash) {
    const std::string file = ew::Dv_Matroska(trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", 3, Pal_Frame));
    const auto clusters = ew::Find(file, ew::id::Cluster);
    ASSERT_EQ(clusters.size(), 3u);
    std::uint32_t noise = 0x2545F491U;
    const auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return noise;
    };
    for (unsigned round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string damaged = file;
        const ew::Element_Location& cluster = clusters[round % 3];
        // The Cluster's first bytes (CRC-32, Timecode, block header) in half the rounds, anywhere in it in the other.
        const std::uint64_t span = round % 2 ? cluster.Size : 32;
        const unsigned count = 1 + next() % 16;
        for (unsigned k = 0; k < count; ++k)
            damaged[cluster.Payload_Offset() + next() % span] = static_cast<char>(next());
        Mk_Run run(round % 4 < 2 ? 1.0F : 0.5F);
        run.Run(damaged, orbicle::No_Value, round % 3 ? 0x40000 : 1000);
        run.All_Fields();
    }
}

} // namespace mk_files_test
