// QuickTime time codes: the time-code sample parser on its own, the time-code sample entry, the start time code
// handed to the tracks a time-code track applies to (and added to every frame's time), the time code given by
// option, and the movies ffmpeg writes with a time code.
#include "Mpeg4_Test_Support.h"

#include "core/Parser_Registry.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"

#include <array>
#include <memory>

namespace mpeg4_timecode_test {

namespace {

using namespace mpeg4_test;
using orbicle::File_Mpeg4_TimeCode;
using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Make_Dv_Movie;
using trelvox_test::Timecode_Track;

// A time-code parser with an analysis of its own, fed one buffer per sample.
struct TimeCode_Run {
    explicit TimeCode_Run(float parse_speed = 1.0F) {
        Config.Set_File_ParseSpeed(parse_speed);
        Parser.Attach_Analysis(&Config, &Trace);
    }
    // Opens, feeds and ends the input in one go, so a test sets the parser's public settings
    // before this call and reads its fields after it. Each string becomes one buffer, which may
    // hold several 4-byte values.
    void Feed(const std::vector<std::string>& samples) {
        Parser.Open_Input(No_Value);
        for (const std::string& sample : samples)
            Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(sample.data()), sample.size());
        Parser.Finalize_Input();
    }
    std::string Field(StreamKind kind, const char* name) {
        return Parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8();
    }
    // Declared ahead of Parser, so that Config and Trace are destroyed after it and the pointers
    // it was given stay valid for its whole life.
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_Mpeg4_TimeCode Parser;
};

// ---- The sample parser ----

TEST(Mpeg4TimeCodeParser, JumpsStrippingAndDelay) {
    struct Case {
        const char* Name;
        std::vector<std::string> Samples;
        std::uint64_t Multiplier;
        bool Zero_Duration_Sample; // the time-to-sample list gives sample 2 a duration of 0
        std::string Discontinuities;
    };
    // In the first row 10 to 11 is a step of one, but 13 comes where 12 was due, so both ends of
    // the gap are reported as time codes at 25 frames a second. With multiplier 2 each value
    // stands for two samples, so 5, 5, 6, 6 is continuous.
    const Case cases[] = {
        {"a jump from 11 to 13", {U32(10), U32(11), U32(13)}, 1, false, "00:00:00:11-00:00:00:13"},
        {"multiplier 2 counts on every second sample", {U32(5), U32(5), U32(6), U32(6)}, 2, false, ""},
        {"a sample of no duration is no jump", {U32(10), U32(11), U32(13)}, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TimeCode_Run run;
        // Pairs of sample count and duration. {2, 1}, {1, 0} gives samples 0 and 1 a duration of 1
        // and sample 2 none, so its value 13 is not reported; {4, 1} is long enough for the four
        // samples of the longest row.
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> durations =
            c.Zero_Duration_Sample ? std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 1}, {1, 0}}
                                   : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4, 1}};
        run.Parser.Number_Of_Frames = 25;
        run.Parser.Frame_Multiplier = c.Multiplier;
        run.Parser.Check_All_Samples = true;
        run.Parser.Sample_Durations = durations;
        run.Parser.Frame_Duration = 1;
        run.Feed(c.Samples);
        EXPECT_EQ(run.Field(StreamKind::Other, "Discontinuities"), c.Discontinuities);
        EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_Stripped"), "No");
    }
}

TEST(Mpeg4TimeCodeParser, NegativeTimesGiveANegativeDelay) {
    TimeCode_Run run;
    run.Parser.Number_Of_Frames = 25;
    run.Parser.Negative_Times = true;
    // The four bytes are -1 as a signed 32-bit value and 4294967295 as an unsigned one. One frame
    // at 25 a second lasts 40 ms, hence the delay of -40.
    run.Feed({"\xFF\xFF\xFF\xFF"});
    EXPECT_EQ(run.Parser.First_Frame, -1);
    EXPECT_EQ(run.Field(StreamKind::General, "Delay"), "-40");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_Stripped"), "Yes"); // one sample, no durations known
}

TEST(Mpeg4TimeCodeParser, QuickParseReadsTheFirstValueOnly) {
    TimeCode_Run run(0.5F);
    run.Parser.Number_Of_Frames = 25;
    // Three values in one buffer: Current_Frame staying at 100 shows that 7 and 9 were not taken,
    // as either would have moved it.
    run.Feed({U32(100) + U32(7) + U32(9)});
    EXPECT_EQ(run.Parser.First_Frame, 100);
    EXPECT_EQ(run.Parser.Current_Frame, 100);
}

TEST(Mpeg4TimeCodeParser, DiscontinuitiesStopGrowingWithAMarker) {
    TimeCode_Run run;
    run.Parser.Number_Of_Frames = 25;
    run.Parser.Check_All_Samples = true;
    std::vector<std::string> samples;
    // Values 0, 10, 20 up to 390 make every step a jump, 39 in all. One jump takes 23 characters
    // ("00:00:00:00-00:00:00:10"), so an unlimited list would need at least 897.
    for (std::uint32_t k = 0; k < 40; ++k)
        samples.push_back(U32(k * 10));
    run.Feed(samples);
    const std::string text = run.Field(StreamKind::Other, "Discontinuities");
    // Has to end the test on a short text: below 5 characters size() - 5 would wrap around and
    // substr would throw.
    ASSERT_GT(text.size(), 250u);
    EXPECT_EQ(text.substr(text.size() - 5), "[...]");
    EXPECT_EQ(text.find("[...]"), text.size() - 5); // added once
    EXPECT_LT(text.size(), 300u);
}

// No rate (no time scale and no frames per second): the first value is kept, and nothing is divided by 0.
TEST(Mpeg4TimeCodeParser, NoRateFillsNoDelay) {
    TimeCode_Run run;
    run.Parser.Drop_Frame = true;
    run.Feed({U32(100)});
    EXPECT_EQ(run.Parser.First_Frame, 100);
    EXPECT_EQ(run.Field(StreamKind::General, "Delay"), "");
}

TEST(Mpeg4TimeCodeParser, ShortSampleIsAWrongSize) {
    const Trace_On trace;
    TimeCode_Run run;
    run.Parser.Number_Of_Frames = 25;
    // The length is given because the first byte is a NUL, at which a plain literal would end,
    // leaving an empty sample instead of half a value.
    run.Feed({std::string("\x00\x01", 2)});
    EXPECT_EQ(run.Parser.First_Frame, File_Mpeg4_TimeCode::Unknown_Frame);
    EXPECT_NE(run.Trace.find("Size is wrong"), std::string::npos);
}

// A referenced time-code file is opened by the name "QuickTimeTC", its settings in lines of key ";" value.
TEST(Mpeg4TimeCodeParser, CreatedByNameTakesItsSettingsFromTheConfiguration) {
    const std::unique_ptr<orbicle::File__Analyze> made = orbicle::Create_Parser_By_Name(u"QuickTimeTC");
    auto* parser = dynamic_cast<File_Mpeg4_TimeCode*>(made.get());
    ASSERT_NE(parser, nullptr);
    orbicle::Analysis_Config config;
    config.Set_File_ForceParser_Config(u"NumberOfFrames;30\nDropFrame;1\r\nNegativeTimes;0");
    std::string trace;
    parser->Attach_Analysis(&config, &trace);
    // The settings are checked right after this call and before any sample is fed, so opening the
    // input must already have applied them, whether their line ended in "\n" or "\r\n".
    parser->Open_Input(No_Value);
    EXPECT_EQ(parser->Number_Of_Frames, 30);
    EXPECT_TRUE(parser->Drop_Frame);
    EXPECT_FALSE(parser->Negative_Times);
    // One hour of drop-frame time code: 30 * 3600 = 108000 numbers, less 2 in each minute except
    // every tenth, 2 * 54 = 108, leaves 107892.
    const std::string sample = U32(107892);
    parser->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(sample.data()), sample.size());
    parser->Finalize_Input();
    EXPECT_EQ(parser->Query_Field_By_Name(StreamKind::Other, 0, "TimeCode_FirstFrame").Encode_Utf8(), "01:00:00;00");
}

// ---- Movies with a time-code track ----

Dv_Movie_Options Pal_Time_Code_Options() {
    Dv_Movie_Options options;
    options.Timecode = Timecode_Track{};
    options.Timecode->Start_Frame = 900000; // 10:00:00:00 at 25 frames a second
    return options;
}

TEST(Mpeg4TimeCodeMovie, PalWrapGivesTheStartTimeCodeToItsTracks) {
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Pal_Frames(25), Pal_Time_Code_Options()));

    // 900000 frames / 25 = 36000 s, or 36000000 ms. The same start is checked below in nanoseconds
    // and in frames.
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_DropFrame"), "No");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Source"), "Container");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Settings"), "DropFrame=No / 24HourMax=No / IsVisual=No");
    ASSERT_NE(run.Parser.Count_Streams(StreamKind::Audio), 0u); // the DV audio
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), "36000000");
    EXPECT_EQ(run.Field(StreamKind::Other, "Format"), "QuickTime TC");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame"), "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_LastFrame"), "10:00:00:24");
    EXPECT_EQ(run.Field(StreamKind::Other, "FrameCount"), "25");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_Stripped"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Other, "Delay"), "");
    // The time code is read in a pass of its own before the video; its start is added to every frame's time.
    const std::size_t priority = run.Trace.find("Priority streams");
    ASSERT_NE(priority, std::string::npos);
    EXPECT_LT(priority, run.Trace.find("Second pass"));
    EXPECT_EQ(run.Parser.Start_TimeCode_Ns, 36000000000000u);
    EXPECT_EQ(run.Parser.Start_TimeCode_Frames, 900000u);
}

TEST(Mpeg4TimeCodeMovie, FfmpegMoviesGiveTheirDropFrameDelay) {
    struct Case {
        const char* File;
        const char* Delay;
        const char* First_Frame;
    };
    // Ten drop-frame hours are 10 * 107892 = 1078920 frames, which at 1001 / 30000 s each last
    // 35999.964 s. One hour lasts 3599.9964 s, given as 3599996 ms.
    for (const Case& c :
         {Case{"ntsc-clean-10.mov", "35999964", "10:00:00;00"}, Case{"ntsc-tc-6.mov", "3599996", "01:00:00;00"}}) {
        SCOPED_TRACE(c.File);
        const std::string movie = Read_Fixture(c.File);
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), c.Delay);
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay_DropFrame"), "Yes");
        EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame"), c.First_Frame);
    }
}

// A time-code track no track names applies to every track with a stream; two time-code tracks each named by one
// track apply to that track only.
TEST(Mpeg4TimeCodeMovie, TracksTheTimeCodeAppliesTo) {
    {
        Dv_Movie_Options options = Pal_Time_Code_Options();
        std::string movie = Make_Dv_Movie(Pal_Frames(2), options);
        // Removing the reference shifts the bytes behind it and corrects box sizes but no chunk
        // offsets, so it relies on the movie box following the media data.
        Replace_Box(movie, "moov/trak/tref", "");
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");
        EXPECT_EQ(run.Field(StreamKind::Other, "Delay"), "");
    }
    {
        orbicle::Analysis_Config config;
        std::string trace;
        orbicle::File_Mpeg4 parser;
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(No_Value);
        // The track records are built by hand, without a file: 1 and 2 are video, 3 and 4 time
        // codes, and each video names one of them. Frames 25 and 50 at 25 a second become 1000 and
        // 2000 ms, so a time code given to the wrong track shows in the values.
        for (const std::uint32_t id : {1u, 2u, 3u, 4u}) {
            orbicle::Mpeg4_Track& track = parser.Tracks[id];
            track.Stream_Kind = id <= 2 ? StreamKind::Video : StreamKind::Other;
            track.Stream_Pos = parser.Create_Stream(track.Stream_Kind);
        }
        parser.Tracks[1].TimeCode_Track_ID = 3;
        parser.Tracks[2].TimeCode_Track_ID = 4;
        for (const std::uint32_t id : {3u, 4u}) {
            parser.Tracks[id].TimeCode = std::make_unique<orbicle::Mpeg4_TimeCode_Info>();
            auto time_code = std::make_unique<File_Mpeg4_TimeCode>();
            time_code->Number_Of_Frames = 25;
            // The parser is started before it is fed, and both calls borrow it while time_code
            // still owns it; after the move into Parsers below, time_code is null.
            parser.Start_Sub_Parser(time_code.get());
            const std::string sample = U32(id == 3 ? 25 : 50);
            parser.Feed_Sub_Parser(time_code.get(), reinterpret_cast<const std::uint8_t*>(sample.data()),
                                   sample.size());
            parser.Tracks[id].Parsers.push_back(std::move(time_code));
        }
        // Comes after the feeding above, since the delay is worked out from the first frame that
        // the track's parser has read.
        parser.Complete_TimeCode_Track(3);
        parser.Complete_TimeCode_Track(4);
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Delay").Encode_Utf8(), "1000");
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 1, "Delay").Encode_Utf8(), "2000");
    }
}

// A time-code track whose header comes after its media box: the record filled under no ID moves to the track's ID
// once the header is read, and the time-code parser made by the sample entry still reads the track's tables and
// header (it once kept a pointer into the record that moved).
TEST(Mpeg4TimeCodeMovie, TrackHeaderAfterTheMediaBox) {
    std::string movie = Make_Dv_Movie(Pal_Frames(25), Pal_Time_Code_Options());
    const trelvox_test::Box_Location tkhd = Box_At(movie, "moov/trak[1]/tkhd");
    // A copy, taken before the next edit shifts the bytes and makes the offsets in tkhd stale.
    // Insert_After looks its own path up afresh.
    const std::string header = movie.substr(tkhd.Offset, static_cast<std::size_t>(tkhd.Size));
    Replace_Box(movie, "moov/trak[1]/tkhd", "");
    Insert_After(movie, "moov/trak[1]/mdia", header);
    ASSERT_GT(Box_At(movie, "moov/trak[1]/tkhd").Offset, Box_At(movie, "moov/trak[1]/mdia").Offset);

    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_FirstFrame"), "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_LastFrame"), "10:00:00:24");
    EXPECT_EQ(run.Field(StreamKind::Other, "FrameCount"), "25");
    EXPECT_EQ(run.Field(StreamKind::Other, "TimeCode_Stripped"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");
    ASSERT_TRUE(run.Parser.Tracks.count(2));
    EXPECT_TRUE(run.Parser.Tracks.at(2).TimeCode);
}

// ---- The time-code sample entry ----

// An entry: flags, time scale, frame duration, frames per second, three reserved bytes and the child boxes.
std::string Tmcd_Entry(std::uint32_t flags, std::uint32_t scale, std::uint32_t duration, std::uint8_t frames,
                       const std::string& children = {}) {
    // The fixed fields take 6 + 2 + 4 * 4 + 1 + 3 = 28 bytes, so the child boxes begin at byte 28
    // of the payload; a change of any width here would move them.
    std::string body = std::string(6, '\0') + U16(1) + U32(0) + U32(flags) + U32(scale) + U32(duration);
    body += static_cast<char>(frames);
    body += std::string(3, '\0');
    return Box("tmcd", body + children);
}

TEST(Mpeg4TimeCodeEntry, RatesMultiplierAndEditOffset) {
    struct Case {
        const char* Name;
        std::uint32_t Flags, Scale, Duration;
        std::uint8_t Frames;
        std::uint32_t Stored_Scale;
        const char* Frame_Rate;
        std::uint64_t Multiplier;
    };
    // 25 / 100 would be a quarter of a frame a second, so the stored scale is expected to be 25 *
    // 100 = 2500, and 2500 / 100 gives 25. In the second row 50 frames against 25 numbers a second
    // give multiplier 2; in the third, 30000 / 1001 is close enough to 30 for multiplier 1.
    const Case cases[] = {
        {"25 with a frame duration of 100", 0, 25, 100, 25, 2500, "25.000", 1},
        {"a 25-frame time code on 50 frames a second", 0, 50, 1, 25, 50, "50.000", 2},
        {"drop frame at 30000 / 1001", 1, 30000, 1001, 30, 30000, "29.970", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Pal_Time_Code_Options();
        std::string movie = Make_Dv_Movie(Pal_Frames(1), options);
        const std::string stsd = "moov/trak[1]/mdia/minf/stbl/stsd";
        Replace_Box(movie, stsd,
                    trelvox_test::Full_Box("stsd", 0, 0, U32(1) + Tmcd_Entry(c.Flags, c.Scale, c.Duration, c.Frames)));
        Mpeg4_Run run;
        run.Run(movie);
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(2);
        ASSERT_TRUE(track.TimeCode);
        EXPECT_EQ(track.TimeCode->Time_Scale, c.Stored_Scale);
        EXPECT_EQ(track.TimeCode->Drop_Frame, (c.Flags & 1) != 0);
        EXPECT_EQ(run.Field(StreamKind::Other, "FrameRate"), c.Frame_Rate);
        const auto* parser = dynamic_cast<const File_Mpeg4_TimeCode*>(track.Parsers.front().get());
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->Frame_Multiplier, c.Multiplier);
    }
}

TEST(Mpeg4TimeCodeEntry, EmptyEditThenMediaTimeGivesTheFirstFrameOffset) {
    Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
    options.Timecode = Timecode_Track{};
    options.Timecode->Number_Of_Frames = 30;
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), options);
    // Two version 0 edits, each a duration, a media time and a rate (0x10000 is 1.0). The first
    // media time, 0xFFFFFFFF, is -1 and marks an empty edit, which must not be taken as an offset.
    // The second is 2002, two frames of 1001, hence the expected offset of 2.
    const std::string edits = trelvox_test::Full_Box(
        "elst", 0, 0, U32(2) + U32(100) + U32(0xFFFFFFFF) + U32(0x10000) + U32(100) + U32(2002) + U32(0x10000));
    Insert_After(movie, "moov/trak[1]/tkhd", Box("edts", edits));
    Mpeg4_Run run;
    run.Open(movie);
    // Stops at the end of the movie box and does not finalize, so the parser is examined as the
    // sample entry and the edit list left it.
    run.Feed_From(0, Box_At(movie, "moov").End());
    const auto& parsers = run.Parser.Tracks.at(2).Parsers;
    ASSERT_FALSE(parsers.empty());
    const auto* parser = dynamic_cast<const File_Mpeg4_TimeCode*>(parsers.front().get());
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->First_Frame_Offset, 2u);
}

TEST(Mpeg4TimeCodeEntry, NameAndAnEntryAfterAVideoEntry) {
    Dv_Movie_Options options = Pal_Time_Code_Options();
    std::string movie = Make_Dv_Movie(Pal_Frames(1), options);
    // The name: size 5 whose first byte is a control byte, one byte of junk and four of title.
    Replace_Box(movie, "moov/trak[1]/mdia/minf/stbl/stsd",
                trelvox_test::Full_Box(
                    "stsd", 0, 0, U32(1) + Tmcd_Entry(0, 12800, 512, 25, Box("name", U16(5) + U16(0) + "\x03Tape"))));
    // The video's sample description lists a time-code entry after its DV entry.
    const trelvox_test::Box_Location video_stsd = Box_At(movie, "moov/trak/mdia/minf/stbl/stsd");
    // The payload begins with version and flags, so the entry count stands at byte 4 and is raised
    // to 2 for the appended entry. As those four bytes are already in the copy, the box is written
    // again with Box and not Full_Box.
    std::string body = movie.substr(video_stsd.Payload_Offset(), video_stsd.Size - video_stsd.Header_Size);
    Patch(body, 4, U32(2));
    Replace_Box(movie, "moov/trak/mdia/minf/stbl/stsd", Box("stsd", body + Tmcd_Entry(0, 12800, 512, 25)));
    const Trace_On trace;
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Field(StreamKind::Other, "Title"), "Tape");
    // The one stream belongs to the time-code track; the entry behind the DV one must not create a
    // second.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_NE(run.Trace.find("time code with other sample descriptions in the same track is not supported"),
              std::string::npos);
    EXPECT_FALSE(run.Parser.Tracks.at(1).TimeCode);
}

// ---- The time code given by option ----

TEST(Mpeg4DefaultTimeCode, OptionTextAddsATimeCodeTrack) {
    struct Case {
        const char* Text;
        std::uint32_t Video_Scale, Video_Duration; // 0: no video track
        bool Added;
        std::uint64_t Frames, Ns;
    };
    // "01:00:00:00" at 25000 / 1000 is 3600 s * 25 = 90000 frames. The refused rows have an hour
    // of one digit, dashes as separators, or a dot before the frames, where the accepted ones have
    // ":" or ";".
    const Case cases[] = {
        {"01:00:00:00", 25000, 1000, true, 90000, 3600000000000},
        {"01:00:00;00", 30000, 1001, true, 107892, 3596400000000},
        {"1:00:00:00", 25000, 1000, false, 0, 0},
        {"01-00-00-00", 25000, 1000, false, 0, 0},
        {"01:00:00.00", 25000, 1000, false, 0, 0},
        {"01:00:00:00", 0, 0, true, 0, 0}, // audio only: no rate, no frame count, no start time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        orbicle::Analysis_Config config;
        config.Set_File_DefaultTimeCode(c.Text);
        std::string trace;
        orbicle::File_Mpeg4 parser;
        parser.Attach_Analysis(&config, &trace);
        parser.Open_Input(No_Value);
        // IDs 1 and 3 leave a hole at 2: the added track must get 4, one above the highest, and
        // not the free 2.
        for (const std::uint32_t id : {1u, 3u}) {
            orbicle::Mpeg4_Track& track = parser.Tracks[id];
            track.Stream_Kind = id == 1 && c.Video_Scale != 0 ? StreamKind::Video : StreamKind::Audio;
            track.Stream_Pos = parser.Create_Stream(track.Stream_Kind);
            track.Media_Time_Scale = c.Video_Scale;
            track.Stts_Min_Duration = c.Video_Duration;
        }
        // Called directly, as no media data is fed. The plan must become active for refused texts
        // too, so a bad option does not keep the media data from being read.
        parser.Begin_Block_Reading();
        EXPECT_TRUE(parser.Mdat_Plan_Active);
        EXPECT_EQ(parser.Tracks.count(4), c.Added ? 1u : 0u);
        if (!c.Added) continue;
        EXPECT_EQ(parser.Start_TimeCode_Frames, c.Frames);
        EXPECT_EQ(parser.Start_TimeCode_Ns, c.Ns);
        for (const std::uint32_t id : {1u, 3u, 4u})
            EXPECT_EQ(parser.Tracks.at(id).TimeCode_Track_ID, 4u);
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Other, 0, "Type").Encode_Utf8(), "Time code");
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Other, 0, "Format").Encode_Utf8(), "QuickTime TC");
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Other, 0, "Title").Encode_Utf8(), "Fake");
        // A second call (after a seek) adds nothing.
        parser.Begin_Block_Reading();
        EXPECT_EQ(parser.Tracks.size(), 3u);
        EXPECT_EQ(parser.Count_Streams(StreamKind::Other), 1u);
    }
}

} // namespace

} // namespace mpeg4_timecode_test
