// Matroska stream finishing: track records and sub-parsers made into streams.
#include "config/Analysis_Config.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mk_finish_test {

namespace {

using orbicle::StreamKind;

// A Matroska parser accepted with an analysis of its own, whose records a test fills before finishing it.
struct Finish_Run {
    // The size is declared but no bytes are fed: the tests write the records that reading a file
    // would have filled, then call Conclude_Streams themselves.
    Finish_Run() {
        Config.Set_File_ParseSpeed(1.0F);
        Mk.Attach_Analysis(&Config, &Trace);
        Mk.Open_Input(1000000);
        Mk.Accept_Parser("Matroska");
    }

    // The record and its stream are made together, and StreamPos ties them. Call it once per
    // number: a second call would create another stream and point the same record at it.
    orbicle::Mk_Track& Add_Track(std::uint64_t number, StreamKind kind) {
        orbicle::Mk_Track& track = Mk.Tracks[number];
        track.StreamKind = kind;
        track.StreamPos = Mk.Create_Stream(kind);
        Mk.Fill_Field_By_Name(kind, track.StreamPos, "ID", vosk::Make_WideString_Int64u(number));
        return track;
    }
    // The size goes into the stream's fields, not into the record; the crop and pixel ratio tests
    // start from these values.
    orbicle::Mk_Track& Add_Video_Track(std::uint64_t number, std::uint64_t width, std::uint64_t height) {
        orbicle::Mk_Track& track = Add_Track(number, StreamKind::Video);
        Mk.Fill_Field_By_Name_UInt64(StreamKind::Video, track.StreamPos, "Width", width);
        Mk.Fill_Field_By_Name_UInt64(StreamKind::Video, track.StreamPos, "Height", height);
        return track;
    }
    // A sub-parser started as the block reader starts one, fed the frames.
    void Give_Parser(orbicle::Mk_Track& track, std::unique_ptr<orbicle::File__Analyze> parser,
                     const std::vector<std::string>& frames = {}) {
        // The parser is started before its first frame, and each string is fed in one call. The
        // raw pointer serves until the feeding is done.
        Mk.Start_Sub_Parser(parser.get());
        for (const std::string& frame : frames)
            Mk.Feed_Sub_Parser(parser.get(), reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
        // Ownership passes to the track last, because parser is null after the move.
        track.Parser = std::move(parser);
    }

    // A field that was not filled reads as an empty text, which is what the tests mean by an
    // expected "".
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Mk.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    // Config and Trace are declared before Mk, which is given their addresses. Members are
    // destroyed in reverse order, so both outlive the parser.
    orbicle::Analysis_Config Config;
    std::string Trace;
    orbicle::File_Mk Mk;
};

TEST(MkFinish, GeneralDurationIsSegmentDurationTimesTimecodeScale) {
    struct Case {
        std::uint64_t Scale;
        double Duration;
        const char* Expected;
    };
    // The scale is the number of nanoseconds in a tick and the result is in milliseconds: 120 *
    // 500000 / 1000000 = 60. A zero in either factor leaves the field empty rather than "0".
    for (const Case& c : {Case{1000000, 120, "120"}, Case{500000, 120, "60"}, Case{1000000, 0, ""}, Case{0, 120, ""}}) {
        Finish_Run run;
        run.Mk.TimecodeScale = c.Scale;
        run.Mk.Segment_Duration = c.Duration;
        run.Mk.Conclude_Streams();
        EXPECT_EQ(run.Field(StreamKind::General, "Duration"), c.Expected) << c.Scale << ' ' << c.Duration;
        EXPECT_EQ(run.Field(StreamKind::General, "IsStreamable"), "Yes");
    }
}

TEST(MkFinish, AspectRatioCloseToACommonOneIsMadeExactBeforeThePixelRatio) {
    struct Case {
        float Ratio;
        float Kept;
        const char* Pixel; // Height 1000 / Width 9: the pixel ratio shows which ratio was used
    };
    // 1.7775 is about 0.0003 from 16/9 and is replaced; 1.7765 is about 0.0013 away and stays. The
    // pixel ratio is ratio * 1000 / 9, so 16/9 gives 197.531 where 1.7775 would have given
    // 197.500.
    for (const Case& c : {Case{1.7775F, 16.0F / 9, "197.531"}, Case{1.3335F, 4.0F / 3, "148.148"},
                          Case{1.7765F, 1.7765F, "197.389"}, Case{2.0F, 2.0F, "222.222"}}) {
        Finish_Run run;
        orbicle::Mk_Track& track = run.Add_Video_Track(1, 9, 1000);
        track.DisplayAspectRatio = c.Ratio;
        run.Mk.Conclude_Streams();
        // The equality is exact on purpose: the stored ratio must be the float nearest to 16/9 or
        // 4/3, not merely close to it.
        EXPECT_EQ(run.Mk.Tracks.at(1).DisplayAspectRatio, c.Kept) << c.Ratio;
        EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), c.Pixel) << c.Ratio;
    }
}

TEST(MkFinish, DelayComesFromTheLowestBlockTime) {
    struct Case {
        std::uint64_t Scale;
        std::uint64_t Min;
        const char* Delay;
    };
    // The lowest time is in ticks: 40 * 100000 ns is 4 ms. No_Value stands for a track without any
    // block time, which gets no delay.
    for (const Case& c : {Case{1000000, 40, "40"}, Case{100000, 40, "4"}, Case{1000000, orbicle::No_Value, ""}}) {
        Finish_Run run;
        run.Mk.TimecodeScale = c.Scale;
        orbicle::Mk_Track& track = run.Add_Track(2, StreamKind::Audio);
        track.TimeCode_Min = c.Min;
        run.Mk.Conclude_Streams();
        EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), c.Delay) << c.Scale;
        // The first character of an empty text is the terminating zero, so the source is expected
        // exactly where a delay is.
        EXPECT_EQ(run.Field(StreamKind::Audio, "Delay_Source"), *c.Delay ? "Container" : "") << c.Scale;
    }
}

TEST(MkFinish, CropIsAppliedOnlyWhenItLeavesAPicture) {
    struct Case {
        std::uint64_t Left, Right, Top, Bottom;
        const char *Width, *Width_Original, *Width_Offset, *Height, *Height_Original, *Height_Offset;
    };
    // In the first row 720 - 8 - 8 = 704 and 576 - 2 - 0 = 574; the offsets are the left and top
    // crops alone. In the fourth, 400 + 400 = 800 exceeds 720 and 300 + 300 = 600 exceeds 576, so
    // the size stays and neither originals nor offsets are written.
    const Case cases[] = {
        {8, 8, 2, 0, "704", "720", "8", "574", "576", "2"},
        {0, 0, 0, 0, "720", "", "", "576", "", ""},
        {720, 0, 0, 576, "720", "", "", "576", "", ""},             // nothing would be left
        {400, 400, 300, 300, "720", "", "", "576", "", ""},         // the sum passes the picture
        {0, orbicle::No_Value, 0, 0, "720", "", "", "576", "", ""}, // a value that would wrap around
    };
    for (const Case& c : cases) {
        Finish_Run run;
        orbicle::Mk_Track& track = run.Add_Video_Track(1, 720, 576);
        track.PixelCropLeft = c.Left;
        track.PixelCropRight = c.Right;
        track.PixelCropTop = c.Top;
        track.PixelCropBottom = c.Bottom;
        // The DV parser is given no frames, so the sizes checked come from the track's own fields.
        run.Give_Parser(track, std::make_unique<orbicle::File_DvDif>());
        run.Mk.Conclude_Streams();
        // Left and right are enough for a label, as no two rows share the same pair.
        const std::string label = std::to_string(c.Left) + ' ' + std::to_string(c.Right);
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), c.Width) << label;
        EXPECT_EQ(run.Field(StreamKind::Video, "Width_Original"), c.Width_Original) << label;
        EXPECT_EQ(run.Field(StreamKind::Video, "Width_Offset"), c.Width_Offset) << label;
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), c.Height) << label;
        EXPECT_EQ(run.Field(StreamKind::Video, "Height_Original"), c.Height_Original) << label;
        EXPECT_EQ(run.Field(StreamKind::Video, "Height_Offset"), c.Height_Offset) << label;
    }
}

TEST(MkFinish, FlagsGiveDefaultForcedAndServiceKind) {
    Finish_Run run;
    // Bit 5 marks the default track and bit 0 the hearing impaired one. On the next track bit 6
    // means forced and bit 4 gives the service kind "C".
    run.Add_Track(1, StreamKind::Audio).Flags = (1u << 5) | (1u << 0);
    run.Add_Track(2, StreamKind::Audio).Flags = (1u << 6) | (1u << 4);
    run.Mk.Tracks[3]; // no stream yet: an Other stream is made for it
    run.Mk.Conclude_Streams();
    EXPECT_EQ(run.Field(StreamKind::Audio, "Default", 0), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Forced", 0), "No");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ServiceKind", 0), "HI");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ServiceKind/String", 0), "Hearing Impaired");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Default", 1), "No");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Forced", 1), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ServiceKind", 1), "C");
    ASSERT_EQ(run.Mk.Count_Streams(StreamKind::Other), 1u);
    // A record with no flags set still gets an explicit "No", not an empty field.
    EXPECT_EQ(run.Field(StreamKind::Other, "Default"), "No");
}

TEST(MkFinish, InfosNeedATrackUid) {
    // No_Value means that the track had no TrackUID; its Infos are then left out of the stream,
    // though the record holds them.
    for (const std::uint64_t uid : {std::uint64_t(7), orbicle::No_Value}) {
        Finish_Run run;
        orbicle::Mk_Track& track = run.Add_Video_Track(1, 720, 576);
        track.TrackUID = uid;
        track.Infos["MaxCLL"] = u"1000";
        run.Mk.Conclude_Streams();
        EXPECT_EQ(run.Field(StreamKind::Video, "MaxCLL"), uid == 7 ? "1000" : "") << uid;
    }
}

TEST(MkFinish, ChapterWithoutTitleIsNamedByItsStart) {
    Finish_Run run;
    orbicle::File_Mk::Mk_ChapterAtom untitled;
    // Start times are in nanoseconds: 1500000000 is 1.5 s, and 3723000000000 is 3723 s, or 1 h 2
    // min 3 s. These become the names of the Menu fields.
    untitled.TimeStart = 1500000000;
    orbicle::File_Mk::Mk_ChapterAtom titled;
    titled.TimeStart = 3723000000000;
    titled.Displays.push_back({u"eng", u"One", false});
    titled.Displays.push_back({u"und", u"Two", false});
    run.Mk.Editions.push_back({});
    run.Mk.Editions[0].push_back(std::move(untitled));
    run.Mk.Editions[0].push_back(std::move(titled));
    run.Mk.Conclude_Streams();
    ASSERT_EQ(run.Mk.Count_Streams(StreamKind::Menu), 1u);
    EXPECT_EQ(run.Field(StreamKind::Menu, "00:00:01.500"), "00:00:01.500");
    // Both titles go into one value, joined by " - ". "eng" is shortened to the prefix "en:",
    // while "und" adds no prefix.
    EXPECT_EQ(run.Field(StreamKind::Menu, "01:02:03.000"), "en:One - Two");
    // The end position is one past the last chapter, so the difference is the number of chapters.
    EXPECT_EQ(std::stoul(run.Field(StreamKind::Menu, "Chapters_Pos_End")) -
                  std::stoul(run.Field(StreamKind::Menu, "Chapters_Pos_Begin")),
              2u);
}

// The audio of the DV frames: one Audio stream per DV audio stream, named after the video.
void Expect_Dv_Audio(orbicle::File__Analyze& parser) {
    const auto field = [&parser](StreamKind kind, const char* name, std::uint64_t position = 0) {
        return parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    };
    // A failed ASSERT leaves this helper but not the test that called it, so both tests call it as
    // their last step.
    ASSERT_EQ(parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(field(StreamKind::Video, "Format"), "DV");
    // At least one stream is required, or the loop below would pass without checking anything.
    ASSERT_GE(parser.Count_Streams(StreamKind::Audio), 1u);
    for (std::uint64_t a = 0; a < parser.Count_Streams(StreamKind::Audio); ++a) {
        EXPECT_EQ(field(StreamKind::Audio, "MuxingMode", a), "DV");
        EXPECT_EQ(field(StreamKind::Audio, "MuxingMode_MoreInfo", a), "Muxed in Video #1");
        // The sound lies inside the video frames, so it adds no bytes of its own to the container.
        EXPECT_EQ(field(StreamKind::Audio, "StreamSize_Encoded", a), "0");
        EXPECT_EQ(field(StreamKind::Audio, "Duration", a), field(StreamKind::Video, "Duration"));
        EXPECT_EQ(field(StreamKind::Audio, "ID", a), "1-" + std::to_string(a));
    }
    // The loop compares each sound's duration with the video's; this makes sure that they did not
    // match merely by both being empty.
    EXPECT_FALSE(field(StreamKind::Video, "Duration").empty());
}

TEST(MkFinish, DvTrackGivesTheAudioOfItsFramesAsStreams) {
    Finish_Run run;
    orbicle::Mk_Track& track = run.Add_Video_Track(1, 720, 576);
    // No header is read here, so the format and duration are written by hand into stream 0, the
    // one just added. Three PAL frames of 40 ms make 120.
    run.Mk.Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"DV");
    run.Mk.Fill_Field_By_Name(StreamKind::Video, 0, "Duration", u"120");
    auto dv = std::make_unique<orbicle::File_DvDif>();
    // The flag has to be set before Give_Parser, which feeds the frames at once; each string is
    // one whole frame.
    dv->Blocks_Are_Whole = true;
    run.Give_Parser(track, std::move(dv), trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", 3, trelvox_test::Pal_Frame));
    run.Mk.Conclude_Streams();
    Expect_Dv_Audio(run.Mk);
}

TEST(MkFinish, DvInAMatroskaFileGivesTheAudioOfItsFrames) {
    const std::string file =
        ebml_writer::Dv_Matroska(trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", 3, trelvox_test::Pal_Frame));
    // The same expectations are reached through a complete file, so that the track, its parser and
    // the duration come from reading rather than from the test.
    trelvox_test::Container_Run<orbicle::File_Mk> run;
    run.Run(file);
    Expect_Dv_Audio(run.Parser);
}

} // namespace

} // namespace mk_finish_test
