// What an AVI file's streams become once the parser has finished: the DV video stream takes the DV parser's fields
// (the same as those of the raw DV stream analysed alone, its error summary included), the audio the DV data
// carries becomes Audio streams muxed in the video, the AVI's own audio keeps its stream number, and the figures
// the container alone knows (frame rates, index totals, interleave, header forms, commercial names) are filled.
#include "Riff_Test_Support.h"

#include "support/Avc_Writer.h"
#include "support/Riff_Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace riff_finish_test {

using riff_test::StreamKind;

namespace {

// The raw DV stream analysed alone, as trelvox analyses it.
struct Raw_Dv_Run {
    // The parser is handed the address of Config, so Config has to outlive it. Members are built
    // in declaration order and destroyed in reverse, which this order relies on.
    orbicle::Analysis_Config Config;
    orbicle::File_DvDif Parser;

    // Runs the whole analysis, so the fields can be read as soon as the object exists. The
    // settings are made before the parser is attached and opened, and nothing changes them
    // afterwards. The string is only read during construction and may be a temporary, as
    // Joined(frames) is.
    explicit Raw_Dv_Run(const std::string& dv) {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(dv.size());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(dv.data());
        // The data goes in blocks of 0x40000 bytes (256 KiB), the last one cut to what is left,
        // and feeding stops early once the parser reports that it has finished. An empty string
        // feeds nothing and goes straight to the finalize call.
        for (std::size_t at = 0; at < dv.size() && !Parser.Is_Finished(); at += 0x40000)
            Parser.Feed_Buffer(bytes + at, std::min<std::size_t>(0x40000, dv.size() - at));
        Parser.Finalize_Input();
    }

    // An absent position means the first stream of the kind. The argument order is that of
    // Riff_Run::Field, so the two sides of a comparison read alike, while the parser's own query
    // takes the position before the name.
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }
};

// The names of the fields of a stream that begin with the prefix and hold a value.
std::set<std::string> Names_With_Prefix(const orbicle::File__Analyze& parser, StreamKind kind, std::uint64_t stream,
                                        const std::string& prefix) {
    // A sorted set makes two parsers comparable whatever order each filled its fields in.
    std::set<std::string> names;
    // With a stream position given, Count_Streams bounds the field index of that one stream, not a
    // number of streams.
    for (std::uint64_t f = 0; f < parser.Count_Streams(kind, stream); ++f) {
        const std::string name = parser.Get_Field_By_Index(kind, stream, f, orbicle::InfoColumn::Name).Encode_Utf8();
        // rfind with start position 0 can only match at the very beginning, so this is a "starts
        // with" test. Fields without a value are left out, so a name listed by one parser but
        // never filled does not make the sets differ.
        if (name.rfind(prefix, 0) == 0 && !parser.Get_Field_By_Index(kind, stream, f).empty()) names.insert(name);
    }
    return names;
}

// A raw DV stream is its frames back to back with no header between them, so joining the frames
// gives the same DV data that the AVI carries in chunks.
std::string Joined(const std::vector<std::string>& frames) {
    std::string bytes;
    for (const std::string& frame : frames)
        bytes += frame;
    return bytes;
}

std::vector<std::string> Damaged_Frames(std::size_t count) {
    return riff_test::Dv_Frames("pal-damaged-25.dv", count, riff_test::Pal_Frame);
}

// ---- DV video and the DV audio ----

struct Dv_Avi_Case {
    const char* Name;
    // The builder may ignore the frames, as the case that reads a ready-made file does. That file
    // must then hold the same frames, because the test compares it with the raw stream made from
    // them.
    std::function<std::string(const std::vector<std::string>& frames)> Build;
    bool Dv_Audio_Listed; // type 1: the DV parser describes the audio; type 2: the AVI would carry it
};

// Only the type departs from the writer's default options, so a difference between the type 1 and
// type 2 cases comes from the type alone.
std::string Writer_Avi(const std::vector<std::string>& frames, riff_writer::Avi_Dv_Type type) {
    riff_writer::Avi_Options options;
    options.Type = type;
    return riff_writer::Build_Avi(frames, options);
}

class RiffFinishDv : public testing::TestWithParam<Dv_Avi_Case> {};

// The 13 first frames of the damaged fixture: concealment in frames 3 and 7, audio errors in frame 12.
TEST_P(RiffFinishDv, VideoStreamCarriesTheFieldsOfTheRawDvStream) {
    const Dv_Avi_Case& c = GetParam();
    const std::vector<std::string> frames = Damaged_Frames(13);
    const std::string avi = c.Build(frames);
    riff_test::Riff_Run run;
    run.Run(avi);
    // The expected values come from a second analysis of the same frames, not from constants. The
    // test therefore checks that both roads agree, and stays valid if the DV parser's own wording
    // changes.
    Raw_Dv_Run raw(Joined(frames));

    // This one stops the test, since everything below reads Video stream 0 and would only repeat
    // the same failure.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AVI");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial"), "AVI DV");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial_IfAny"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "0");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "13");
    for (const char* name : {"Standard", "ChromaSubsampling", "Width", "Height"})
        EXPECT_EQ(run.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;

    // The names are collected from the raw run first, because they drive both the set comparison
    // and the value comparison below.
    const std::set<std::string> names = Names_With_Prefix(raw.Parser, StreamKind::Video, 0, "Errors_Stats");
    // Without this guard, two analyses that both lack error statistics would give two empty sets,
    // and the checks after it would pass having compared nothing.
    ASSERT_TRUE(names.count("Errors_Stats_End")) << "the raw stream's analysis has no summary";
    // Comparing whole sets catches a field that is missing from the AVI as well as one that only
    // the AVI has. The loop after it then compares the values.
    EXPECT_EQ(Names_With_Prefix(run.Parser, StreamKind::Video, 0, "Errors_Stats"), names);
    for (const std::string& name : names)
        EXPECT_EQ(run.Field(StreamKind::Video, name.c_str()), raw.Field(StreamKind::Video, name.c_str())) << name;

    const std::uint64_t raw_audio = raw.Parser.Count_Streams(StreamKind::Audio);
    // The raw stream must have audio for either branch to mean something: the zero expected of a
    // type 2 file has to be the AVI parser's doing, and the loop for type 1 must run at least
    // once.
    ASSERT_GE(raw_audio, 1u) << "the raw stream describes no audio";
    // In a type 2 file sound belongs in a stream of its own. These files have none, so the audio
    // found in the DV data must not show up as an Audio stream.
    if (!c.Dv_Audio_Listed) {
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u) << run.All_Fields();
        return;
    }
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), raw_audio) << run.All_Fields();
    // The literal pins the form "video ID, dash, ID within the DV data". The loop below builds the
    // same text from the raw run, which could not reveal a change in the raw IDs themselves.
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID", 0), "0-0");
    const std::string video_duration = run.Field(StreamKind::Video, "Duration");
    // 13 frames of 40 ms each at 25 frames a second make 520 ms. The audio streams are then held
    // to the same figure.
    EXPECT_EQ(video_duration, "520");
    for (std::uint64_t a = 0; a < raw_audio; ++a) {
        SCOPED_TRACE("audio " + std::to_string(a));
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID", a), "0-" + raw.Field(StreamKind::Audio, "ID", a));
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode", a), "DV");
        // The text counts video streams from 1 while the ID counts from 0, so the stream with ID
        // "0" is named "#1" here.
        EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode_MoreInfo", a), "Muxed in Video #1");
        EXPECT_EQ(run.Field(StreamKind::Audio, "StreamSize_Encoded", a), "0");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Duration", a), video_duration);
        for (const char* name : {"Format", "SamplingRate", "Channel(s)", "BitDepth"})
            EXPECT_EQ(run.Field(StreamKind::Audio, name, a), raw.Field(StreamKind::Audio, name, a)) << name;
    }
}

// The name of a case becomes the end of the test's name, so it has to be unique and made of
// letters, digits and underscores, which is all that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Riff, RiffFinishDv,
    testing::Values(
        Dv_Avi_Case{"type2", [](const auto& frames) { return Writer_Avi(frames, riff_writer::Avi_Dv_Type::Type_2); },
                    false},
        Dv_Avi_Case{"type1", [](const auto& frames) { return Writer_Avi(frames, riff_writer::Avi_Dv_Type::Type_1); },
                    true},
        Dv_Avi_Case{"type1_72",
                    [](const auto& frames) { return Writer_Avi(frames, riff_writer::Avi_Dv_Type::Type_1_72); }, true},
        Dv_Avi_Case{"common_muxer", [](const auto&) { return riff_test::Read_Fixture("avi2-pal-damaged-13.avi"); },
                    false}),
    [](const testing::TestParamInfo<Dv_Avi_Case>& info) { return info.param.Name; });

// ---- Common muxer files ----

struct Fixture_Case {
    // Names the fixture and, once cleaned of punctuation, the test too, so two cases cannot share
    // a file.
    const char* File;
    // Kept as text because fields are compared as exact strings: "25.000" matches where "25" would
    // not.
    const char* Frame_Rate;
    const char* Commercial;                                 // General "Format_Commercial"
    const char* Commercial_If;                              // General "Format_Commercial_IfAny"
    bool Pcm_Audio;                                         // a PCM stream 01 of 48 kHz, 2 x 16 bits
    // Pairs of field name and expected value, read only when Pcm_Audio is true. A case without PCM
    // audio returns before it gets to them.
    std::vector<std::pair<const char*, const char*>> Audio; // more Audio stream 0 fields
};

class RiffFinishFixtures : public testing::TestWithParam<Fixture_Case> {};

TEST_P(RiffFinishFixtures, TypeTwoFilesOfACommonMuxer) {
    const Fixture_Case& c = GetParam();
    const std::string avi = riff_test::Read_Fixture(c.File);
    riff_test::Riff_Run run;
    run.Run(avi);

    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "AVI");
    // Each stream header form adds its part, so the PCM stream brings the second half of the text
    // and a file with video alone shows the first half only.
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Settings"),
              c.Pcm_Audio ? "BitmapInfoHeader / PcmWaveformat" : "BitmapInfoHeader");
    // With a single stream there is nothing to interleave, and the field stays empty instead of
    // saying "No".
    EXPECT_EQ(run.Field(StreamKind::General, "Interleaved"), c.Pcm_Audio ? "Yes" : "");
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial"), c.Commercial);
    EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial_IfAny"), c.Commercial_If);

    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "0");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), c.Frame_Rate);
    // The summary field shows that the DV parser was run through to its end on the AVI's chunks,
    // which the container's headers alone could not produce.
    EXPECT_TRUE(Names_With_Prefix(run.Parser, StreamKind::Video, 0, "Errors_Stats").count("Errors_Stats_End"))
        << run.All_Fields();

    // The DV parser ignores the audio of the DV data: the AVI carries it as a stream of its own.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), c.Pcm_Audio ? 1u : 0u) << run.All_Fields();
    if (!c.Pcm_Audio) return;
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16");
    for (const auto& [name, value] : c.Audio)
        EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name;
}

// The figures of the first case agree with one another: 3 frames of 40 ms last 120 ms, and an
// interleave of 0.50 video frame is half of 40 ms, thus 20 ms.
INSTANTIATE_TEST_SUITE_P(Riff, RiffFinishFixtures,
                         testing::Values(Fixture_Case{"avi2-pal-3.avi",
                                                      "25.000",
                                                      "AVI DV",
                                                      "DV",
                                                      true,
                                                      {{"Duration", "120"},
                                                       {"Interleave_VideoFrames", "0.50"},
                                                       {"Interleave_Duration", "20"},
                                                       {"Interleave_Duration/String", "20 ms (0.50 video frame)"}}},
                                         Fixture_Case{"avi2-ntsc-3.avi", "29.970", "AVI DV", "DV", true, {}},
                                         Fixture_Case{
                                             "avi2-dv50-3.avi", "25.000", "AVI DVCPRO 50", "DVCPRO 50", false, {}}),
                         [](const testing::TestParamInfo<Fixture_Case>& info) {
                             std::string name = info.param.File;
                             // GoogleTest refuses dashes and dots in names, so "avi2-pal-3.avi"
                             // becomes "avi2_pal_3_avi". The cast matters because isalnum is
                             // undefined for a negative char.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// ---- Stream headers, index totals and chunk order ----

// A small video stream whose data no parser reads, and PCM audio streams of small chunks.
riff_writer::Avi_Stream Plain_Video(std::size_t chunks) {
    // Rate and scale stay at the writer's defaults, on which the 25.000 expected in the interleave
    // case depends. Each chunk is 8 bytes, so a stream's size is 8 times its chunk count.
    riff_writer::Avi_Stream video;
    video.Type = "vids";
    video.Handler = "MJPG";
    video.Format = riff_writer::Bitmap_Info_Header(16, 16, "MJPG");
    video.Chunks.assign(chunks, std::string(8, '\x55'));
    return video;
}

// The numbers have to agree: 2 channels of 16 bits take 4 bytes a sample, and 192000 / 4 gives
// 48000 samples a second. A chunk of 1920 bytes is then 480 samples, or 10 ms.
riff_writer::Avi_Stream Plain_Pcm(std::size_t chunks) {
    riff_writer::Avi_Stream audio;
    audio.Type = "auds";
    // Built by count, because a literal of NUL characters would be read as an empty string instead
    // of four bytes.
    audio.Handler = std::string(4, '\0');
    audio.Scale = 4;
    audio.Rate = 192000;
    audio.Sample_Size = 4;
    audio.Format = riff_writer::Wave_Format_Pcm(2, 48000, 16);
    audio.Chunk_Type = "wb";
    audio.Chunks.assign(chunks, std::string(1920, '\0'));
    return audio;
}

// One field to check. Position counts within the kind, not across the file, and the texts are
// plain pointers, so they should be string literals.
struct Expected_Field {
    StreamKind Kind;
    std::uint64_t Position;
    const char* Name;
    const char* Value;
};

struct Header_Case {
    const char* Name;
    // A function and not the bytes themselves, so that a file is built only when its own test runs
    // and not while the list of cases is put together.
    std::function<std::string()> Build;
    std::vector<Expected_Field> Expected;
};

class RiffFinishHeaders : public testing::TestWithParam<Header_Case> {};

TEST_P(RiffFinishHeaders, FillTheFiguresTheContainerKnows) {
    const Header_Case& c = GetParam();
    const std::string avi = c.Build();
    riff_test::Riff_Run run;
    run.Run(avi);
    // The checks go on after a mismatch, so one run shows all the wrong fields of a case.
    for (const Expected_Field& expected : c.Expected)
        EXPECT_EQ(run.Field(expected.Kind, expected.Name, expected.Position), expected.Value)
            << expected.Name << " of stream " << expected.Position << "\n"
            << run.All_Fields();
}

std::vector<Header_Case> Header_Cases() {
    std::vector<Header_Case> cases;
    // The stream header says 120 / 1, hence "120.000", although the chunks are ordinary 25 frames
    // a second DV. The case also expects the mode VFR with bounds of 24 and 30, so the nominal
    // rate lies outside its own range.
    cases.push_back({"rate_120",
                     [] {
                         riff_writer::Avi_Options options;
                         options.Rate = 120;
                         options.Scale = 1;
                         return riff_writer::Build_Avi(Damaged_Frames(3), options);
                     },
                     {{StreamKind::Video, 0, "FrameRate", "120.000"},
                      {StreamKind::Video, 0, "FrameRate_Minimum", "24.000"},
                      {StreamKind::Video, 0, "FrameRate_Maximum", "30.000"},
                      {StreamKind::Video, 0, "FrameRate_Mode", "VFR"}}});
    // Twelve streams bring two-digit numbers. Stream 10 is the second video, with 3 chunks of 8
    // bytes, so 24. Streams 1 to 9 are audio positions 0 to 8, and stream 11 is position 9 because
    // number 10 is not audio; its 11 chunks of 1920 bytes make 21120.
    cases.push_back({"twelve_streams",
                     [] {
                         std::vector<riff_writer::Avi_Stream> streams{Plain_Video(2)};
                         for (unsigned n = 1; n < 12; ++n)
                             streams.push_back(n == 10 ? Plain_Video(3) : Plain_Pcm(n));
                         return riff_writer::Build_Avi_Streams(streams);
                     },
                     {{StreamKind::Video, 0, "ID", "0"},
                      {StreamKind::Video, 1, "ID", "10"},
                      {StreamKind::Video, 1, "StreamSize", "24"},
                      {StreamKind::Audio, 0, "ID", "1"},
                      {StreamKind::Audio, 8, "ID", "9"},
                      {StreamKind::Audio, 9, "ID", "11"},
                      {StreamKind::Audio, 9, "StreamSize", "21120"}}});
    // 1500 video chunks against 150 audio chunks is 10 video frames per audio chunk, and 10 frames
    // of 40 ms are 400 ms. An audio chunk holds only 10 ms of sound, so the 400 cannot be its own
    // length.
    cases.push_back({"interleave_1500_150",
                     [] {
                         return riff_writer::Build_Avi_Streams({Plain_Video(1500), Plain_Pcm(150)});
                     },
                     {{StreamKind::Video, 0, "FrameRate", "25.000"},
                      {StreamKind::Audio, 0, "Interleave_VideoFrames", "10.00"},
                      {StreamKind::Audio, 0, "Interleave_Duration", "400"},
                      {StreamKind::General, 0, "Interleaved", "Yes"}}});
    // Both streams are present but their chunks are not mixed, so the answer is an explicit "No",
    // unlike the empty field of a file with one stream.
    cases.push_back({"stream_00_before_01",
                     [] {
                         riff_writer::Avi_Options options;
                         options.Pcm_Audio = true;
                         options.Interleaved = false;
                         return riff_writer::Build_Avi(Damaged_Frames(3), options);
                     },
                     {{StreamKind::General, 0, "Interleaved", "No"}}});
    // The file really holds 3 frames and has no idx1 to count them, so 1234 can only have come
    // from the dmlh header.
    cases.push_back({"grand_frames",
                     [] {
                         riff_writer::Avi_Options options;
                         options.Idx1 = riff_writer::Avi_Layout::Index::None;
                         options.Length = 100; // far from avih's frame count: no duration from the header
                         options.Dmlh_Grand_Frames = 1234;
                         return riff_writer::Build_Avi(Damaged_Frames(3), options);
                     },
                     {{StreamKind::Video, 0, "FrameCount", "1234"}}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Riff, RiffFinishHeaders, testing::ValuesIn(Header_Cases()),
                         [](const testing::TestParamInfo<Header_Case>& info) { return info.param.Name; });

// Below parse speed 1 the AVC parser is given the first 300 frames only: their span is not the stream's duration,
// the stream header's is (90 s of ffmpeg's AVC in AVI said 12 s). At parse speed 1 it sees every frame.
TEST(RiffFinish, VideoParserGivenSomeFramesDoesNotTimeTheStream) {
    namespace aw = avc_writer;
    aw::Sps sps;
    sps.vui = aw::Vui();
    sps.vui->timing = true; // 25 frames a second: the parser knows the last frame's end
    const aw::Pps pps;
    riff_writer::Avi_Stream video;
    video.Handler = "H264";
    video.Format = riff_writer::Bitmap_Info_Header(1920, 1088, "H264");
    // 320 frames go 20 past the limit of 300, enough to tell a time taken from the parser from one
    // taken from the header.
    for (std::uint32_t k = 0; k < 320; ++k) {
        aw::Slice slice;
        // Frame 0 keeps the writer's default slice. Those after it are non-IDR slices (NAL unit
        // type 1) of type P, with a non-zero reference value so that each counts as a reference
        // frame.
        if (k != 0) {
            slice.nal_unit_type = 1;
            slice.nal_ref_idc = 2;
            slice.slice_type = 5;
        }
        // As every frame is a reference, frame_num goes up by one a frame and wraps at 16. The
        // picture order count goes up by two a frame and wraps at 256: frame 17 has 1 and 34,
        // frame 128 has 0 and 0.
        slice.frame_num = k % 16;
        slice.pic_order_cnt_lsb = (2 * k) % 256;
        std::vector<std::string> units;
        // The parameter sets go once, in the first chunk and ahead of the slice that needs them,
        // so a parser has to see that chunk to read the rest.
        if (k == 0) units = {sps.Unit(), pps.Unit()};
        units.push_back(slice.Unit(sps, pps));
        video.Chunks.push_back(aw::Annex_B(units));
    }
    const std::string avi = riff_writer::Build_Avi_Streams({video});
    // The same file must give the same answers at both speeds, though at 0.5 the parser stops
    // getting frames before the end.
    for (const float speed : {0.5F, 1.0F}) {
        SCOPED_TRACE("parse speed " + std::to_string(speed));
        riff_test::Riff_Run run(speed);
        run.Run(avi);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVC");
        // 320 frames of 40 ms make 12800 ms. The 300 frames given at the lower speed would have
        // made 12000.
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "12800");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "320");
    }
}

} // namespace

} // namespace riff_finish_test
