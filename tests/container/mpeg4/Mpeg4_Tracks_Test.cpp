// File_Mpeg4 on the track side of a movie: the list of irregular frame durations handed to the DV parser, the DV
// sample entries and the parsers they create, the track and media headers that make the streams, and the start of
// an input with the seeks that restart the reading of the media data.
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mpeg4_tracks_test {

using namespace mpeg4_test;
using namespace trelvox_test;
using orbicle::Container_Frame_Range;

namespace {

std::string Stts_Box(const std::vector<Stts_Entry>& entries, std::uint8_t version = 0) {
    std::string payload = U32(static_cast<std::uint32_t>(entries.size()));
    for (const Stts_Entry& entry : entries)
        payload += U32(entry.Count) + U32(entry.Duration);
    return Full_Box("stts", version, 0, payload);
}

const std::string Stbl_Path(Video_Stbl);

// ---------------------------------------------------------------------------------------------------------------
// The frames of irregular duration handed to the DV parser

// The DV parser of the track holds the ranges of frames whose duration is not the one most frames have, whatever
// the order of the sample table's boxes; a later time-to-sample table restarts the list.
TEST(Mpeg4Tracks, SttsFluctuationListHandedToTheDvParser) {
    using Ranges = std::optional<std::vector<Container_Frame_Range>>;
    const std::vector<Stts_Entry> one_odd = {{1000, 1001}, {1, 1002}, {500, 1001}};
    struct Case {
        const char* Name;
        std::vector<Stts_Entry> Stts;
        Ranges Expected;
        bool Before_Stsd = false;
        std::string Extra_Stbl = {};
        std::uint8_t Version = 0;
    };
    const Case cases[] = {
        {"one odd frame among 1501", one_odd, std::vector<Container_Frame_Range>{{1000, 1001, 1002}}},
        {"one entry", {{10, 1001}}, std::nullopt},
        {"entries of one duration", {{4, 1001}, {1, 1001}, {5, 1001}}, std::nullopt},
        {"equal counts: the later duration is the reference",
         {{10, 1001}, {10, 1000}},
         std::vector<Container_Frame_Range>{{0, 10, 1001}}},
        {"odd last frame", {{9, 1001}, {1, 1000}}, std::vector<Container_Frame_Range>{{9, 10, 1000}}},
        {"two odd frames, in frame order",
         {{9, 512}, {1, 513}, {9, 512}, {1, 514}, {5, 512}},
         std::vector<Container_Frame_Range>{{9, 10, 513}, {19, 20, 514}}},
        {"table before the sample description", one_odd, std::vector<Container_Frame_Range>{{1000, 1001, 1002}}, true},
        {"a second table replaces the list", one_odd, std::vector<Container_Frame_Range>{{5, 7, 1003}}, false,
         Stts_Box({{5, 1001}, {2, 1003}, {5, 1001}})},
        {"a second table without entries frees the list", one_odd, std::nullopt, false, Stts_Box({})},
        {"a table of version 1 is not read", one_odd, std::nullopt, false, {}, 1},
    };
    const std::string dv = Ntsc_Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Stts = c.Stts;
        options.Stts_Before_Stsd = c.Before_Stsd;
        options.Extra_Stbl_Boxes = c.Extra_Stbl;
        std::string movie = Make_Dv_Movie(dv, options);
        if (c.Version != 0) Patch(movie, Payload_Of(movie, Stbl_Path + "/stts"), std::string(1, char(c.Version)));
        Mpeg4_Run run;
        run.Run(movie);
        ASSERT_NE(run.Dv_Parser(), nullptr);
        EXPECT_EQ(run.Stts_List(), c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Sample entries

using trelvox_test::Legacy_On;

// Every DV code of the MPEG-4 video table creates one DV parser for its track; "dvsd", a DV code of other
// containers, creates none.
TEST(Mpeg4Tracks, DvSampleEntriesCreateOneDvParser) {
    const Legacy_On legacy;
    const std::string dv = Ntsc_Frames(1);
    for (const char* code : {"dvc ", "dvcp", "AVdv", "AVd1", "dv5n", "dv5p", "dvh1", "dvh2", "dvh3", "dvh4", "dvh5",
                             "dvh6", "dvhp", "dvhq", "dvpp", "dvsd"}) {
        SCOPED_TRACE(code);
        const bool is_dv = std::string(code) != "dvsd";
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Sample_Entry_Code = code;
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(dv, options));
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(1);
        EXPECT_EQ(track.Is_Dv, is_dv);
        EXPECT_EQ(track.Stream_Kind, StreamKind::Video);
        EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), code);
        EXPECT_EQ(run.Field(StreamKind::Video, "Codec/CC"), code);
        if (is_dv) {
            ASSERT_EQ(track.Parsers.size(), 1u);
            ASSERT_NE(run.Dv_Parser(), nullptr);
            EXPECT_EQ(run.Frames_Analysed(), 1u);
            EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        } else {
            EXPECT_TRUE(track.Parsers.empty());
            EXPECT_NE(run.Field(StreamKind::Video, "Format"), "DV");
        }
    }
}

// Only the first entry of a sample description describes the stream and creates parsers; the entries are counted.
TEST(Mpeg4Tracks, OnlyTheFirstSampleEntryCreatesParsers) {
    const std::string dv = Ntsc_Frames(1);
    for (const char* second : {"dvc ", "dvcp"}) {
        SCOPED_TRACE(second);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        std::string movie = Make_Dv_Movie(dv, options);
        // The description again with a second entry, the first one repeated under the second code.
        const std::string stsd_path = Stbl_Path + "/stsd";
        const Box_Location stsd = Box_At(movie, stsd_path);
        const std::string entry = movie.substr(stsd.Payload_Offset() + 8, stsd.End() - stsd.Payload_Offset() - 8);
        std::string other = entry;
        Patch(other, 4, second);
        Replace_Box(movie, stsd_path, Full_Box("stsd", 0, 0, U32(2) + entry + other));

        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_EQ(run.Parser.Stsd_Entry_Index, 2u);
        const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(1);
        ASSERT_EQ(track.Parsers.size(), 1u);
        ASSERT_NE(run.Dv_Parser(), nullptr);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "dvc ");
    }
}

TEST(Mpeg4Tracks, SampleDescriptionOfVersion2IsSkippedWhole) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    Patch(movie, Payload_Of(movie, Stbl_Path + "/stsd"), "\x02");
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Parser.Stsd_Entry_Index, 0u);
    const orbicle::Mpeg4_Track& track = run.Parser.Tracks.at(1);
    EXPECT_TRUE(track.Parsers.empty());
    EXPECT_FALSE(track.Is_Dv);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "");
}

// A compressor name whose length byte is written twice: the name, then padding up to the 32 bytes of the field, so
// that the fields and boxes after it are read where they are.
TEST(Mpeg4Tracks, CompressorNameWithItsLengthTwice) {
    const Trace_On trace;
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Sample_Entry_Boxes = Box("pasp", U32(10) + U32(11));
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), options);
    // The compressor name lies 42 bytes into the entry's payload, after the entry's header fields.
    const std::size_t entry_payload = Payload_Of(movie, Stbl_Path + "/stsd") + 8 + 8;
    Patch(movie, entry_payload + 42, std::string("\x0A\x0A") + "ABCDEFGHIJ" + std::string(20, '\0'));
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library"), "ABCDEFGHIJ");
    const std::string& text = run.Trace;
    EXPECT_NE(text.find("Compressor name size (duplicate):"), std::string::npos);
    EXPECT_NE(Line_With(text, "Compressor name:").find("ABCDEFGHIJ"), std::string::npos);
    EXPECT_NE(Line_With(text, "Padding:").find("(20 bytes)"), std::string::npos);
    EXPECT_NE(Line_With(text, "Depth:").find("24 (0x0018)"), std::string::npos);
    EXPECT_NE(text.find("Pixel Aspect Ratio (16 bytes)"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Tracks

// A video, a sound and a time-code track: a stream each, of the handler's kind, numbered in the order of the files'
// track boxes.
TEST(Mpeg4Tracks, HandlersMakeStreamsInTrackOrder) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Audio = Pcm_Audio_Track{};
    options.Audio->Bytes_Per_Video_Frame = 6404;
    options.Timecode = Timecode_Track{};
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));

    const auto& tracks = run.Parser.Tracks;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks.at(1).Stream_Kind, StreamKind::Video);
    EXPECT_EQ(tracks.at(2).Stream_Kind, StreamKind::Audio);
    EXPECT_EQ(tracks.at(3).Stream_Kind, StreamKind::Other);
    EXPECT_EQ(run.Field(StreamKind::Video, "StreamOrder"), "0");
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder", tracks.at(2).Stream_Pos), "1");
    EXPECT_EQ(run.Field(StreamKind::Other, "StreamOrder", tracks.at(3).Stream_Pos), "2");
    EXPECT_EQ(run.Field(StreamKind::Other, "Type", tracks.at(3).Stream_Pos), "Time code");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID", tracks.at(2).Stream_Pos), "2");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
}

// A source describes at most 4,096 streams of a kind: the tracks beyond are counted in one recorded message, their
// boxes after the handler are passed over and they get no parser; every stream states the count of its kind.
TEST(Mpeg4Tracks, TracksBeyondTheStreamLimitAreCountedNotDescribed) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Video_Track_Copies = 4098; // 4,099 video tracks
    options.Timecode = Timecode_Track{};
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));

    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 4096u);
    for (const std::uint64_t position : {0u, 2000u, 4095u}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(run.Field(StreamKind::Video, "StreamCount", position), "4096");
        EXPECT_EQ(run.Field(StreamKind::Video, "ID", position), std::to_string(position + 1));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format", position), "DV");
    }
    EXPECT_EQ(run.Field(StreamKind::General, "VideoCount"), "4096");
    const std::string message = run.Field(StreamKind::General, "ConformanceWarnings Streams");
    const std::string expected = "3 video streams are not described: the limit of 4096 streams of one kind was "
                                 "reached (offset 0x";
    EXPECT_EQ(message.substr(0, expected.size()), expected);
    EXPECT_EQ(run.Frames_Analysed(4096), 1u);
    EXPECT_EQ(run.Dv_Parser(4097), nullptr);
    EXPECT_EQ(run.Dv_Parser(4099), nullptr);
    // The time-code track after them is a stream of another kind, described.
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(run.Field(StreamKind::Other, "Type"), "Time code");
    EXPECT_EQ(run.Field(StreamKind::Other, "ID"), "4100");
}

// Two track headers with one ID: the later track gets a key of its own from 2^31 on and keeps the file's ID apart;
// its stream shows the file's ID with the conformance errors.
TEST(Mpeg4Tracks, RepeatedTrackIdIsRenumbered) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    const Box_Location trak = Box_At(movie, "moov/trak");
    Insert_After(movie, "moov/trak", movie.substr(trak.Offset, trak.Size));
    Mpeg4_Run run;
    run.Run(movie);

    const auto& tracks = run.Parser.Tracks;
    ASSERT_EQ(tracks.size(), 2u);
    ASSERT_EQ(tracks.count(0x80000000), 1u);
    EXPECT_EQ(tracks.at(1).Track_ID_In_File, 1u);
    EXPECT_EQ(tracks.at(0x80000000).Track_ID_In_File, 1u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 2u);
    EXPECT_EQ(run.Field(StreamKind::Video, "ID", tracks.at(1).Stream_Pos), "1");
    // The renumbered track shows the file's ID again, with the conformance errors of a repeated ID.
    const std::uint64_t second = tracks.at(0x80000000).Stream_Pos;
    EXPECT_EQ(run.Field(StreamKind::Video, "ID", second), "1");
    EXPECT_EQ(run.Field(StreamKind::Video, "ConformanceErrors", second), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Video, "ConformanceErrors tkhd", second), "Yes");
    EXPECT_EQ(run.Field(StreamKind::Video, "ConformanceErrors tkhd track_ID", second),
              "track_ID 1 is already used by another track");
    EXPECT_EQ(run.Field(StreamKind::Video, "ConformanceErrors", tracks.at(1).Stream_Pos), "");
    // Both tracks' samples lie at the same offsets: each of their DV parsers gets the frame.
    EXPECT_EQ(run.Frames_Analysed(1), 1u);
    EXPECT_EQ(run.Frames_Analysed(0x80000000), 1u);
}

// The rotation of the track matrix, in degrees: the angle of (a, b), with the divisor 3.14159 the files' makers use.
TEST(Mpeg4Tracks, TrackMatrixGivesTheRotation) {
    struct Case {
        std::uint32_t A, B, C, D;
        float Rotation;
        const char* Field;
    };
    constexpr std::uint32_t One = 0x10000, Minus_One = 0xFFFF0000;
    const Case cases[] = {
        {0, One, Minus_One, 0, 90.00008F, "90.000"},
        {Minus_One, 0, 0, Minus_One, 180.00015F, "180.000"},
        {0, Minus_One, One, 0, 269.99992F, "270.000"},
    };
    const std::string dv = Ntsc_Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rotation);
        std::string movie = Make_Dv_Movie(dv, Ntsc_Dv_Movie_Options());
        // The matrix lies 40 bytes into the track header's payload: a, b, u, c, d.
        const std::size_t matrix = Payload_Of(movie, "moov/trak/tkhd") + 40;
        Patch(movie, matrix, U32(c.A) + U32(c.B) + U32(0) + U32(c.C) + U32(c.D));
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_FLOAT_EQ(run.Parser.Tkhd_Rotation, c.Rotation);
        EXPECT_EQ(run.Field(StreamKind::Video, "Rotation"), c.Field);
    }
}

TEST(Mpeg4Tracks, TrackCreationTimeIsTheEncodedDate) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    Patch(movie, Payload_Of(movie, "moov/trak/tkhd") + 4, U32(3000000000));
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Date"), "1999-01-24 05:20:00 UTC");
    EXPECT_EQ(run.Field(StreamKind::Video, "Tagged_Date"), "");
}

// ISO 639-2/T codes packed in three 5-bit letters (0x15C7 is "eng", 0x55C4 "und"), Macintosh language numbers
// below 0x400, and 0x7FFF for none. The stream's field holds the code as the generic completion words it.
TEST(Mpeg4Tracks, MediaLanguageIsItsCode) {
    struct Case {
        std::uint16_t Code;
        const char* Text;
        const char* Field;
    };
    const Case cases[] = {{0x15C7, "eng", "en"}, {0x55C4, "und", ""}, {2, "de", "de"}, {0x7FFF, "", ""}};
    const std::string dv = Ntsc_Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(orbicle::File_Mpeg4::Language_Code_Text(c.Code).Encode_Utf8(), c.Text);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Language = c.Code;
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(dv, options));
        EXPECT_EQ(run.Field(StreamKind::Video, "Language"), c.Field);
    }
}

// A track header whose duration was written in the media's time scale (48000) instead of the movie's (600).
TEST(Mpeg4Tracks, TrackDurationInMediaUnitsIsConverted) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Movie_Time_Scale = 600;
    options.Media_Time_Scale = 48000;
    options.Sample_Duration = 48000;
    options.Tkhd_Duration = 48000;
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Ntsc_Frames(1), options));
    EXPECT_EQ(run.Parser.Tracks.at(1).Tkhd_Duration, 600u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "1000");
}

// A track header's duration of 0 or all ones (the writer could not tell) trims nothing: the sample tables time the
// track. Before, the frames were cut to none, or stretched to 2^32 ticks of the movie.
TEST(Mpeg4Tracks, TrackDurationNotKnownTrimsNothing) {
    struct Case {
        const char* Name;
        std::uint64_t Tkhd;
        std::optional<std::uint64_t> Mdhd;
    };
    const Case cases[] = {
        {"0", 0, std::nullopt}, {"0, media header 0 too", 0, 0}, {"all ones", 0xFFFFFFFF, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Tkhd_Duration = c.Tkhd;
        options.Mdhd_Duration = c.Mdhd;
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(Ntsc_Frames(3), options));
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "100");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
        EXPECT_EQ(run.Field(StreamKind::Video, "Source_Duration"), "");
    }
}

// A track whose media starts 10 s into the movie (an empty edit first, as a muxer's output offset writes it): the
// track header spans the delay too, but the track holds its 3 frames, not the 253 its header's span would hold.
TEST(Mpeg4Tracks, EmptyFirstEditCountsNoFrames) {
    Dv_Movie_Options options;
    options.Tkhd_Duration = 10120;
    options.Video_Edit_List = {{10000, -1, 0x10000}, {120, 0, 0x10000}};
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Pal_Frames(3), options));
    EXPECT_EQ(run.Field(StreamKind::Video, "Source_Duration"), "120");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
    EXPECT_EQ(run.Field(StreamKind::Video, "Source_Delay"), "10000");
}

// 25 PAL frames wrapped as a common muxer lays them out (12800 / 512, 7 samples per chunk): the video stream's
// timing comes from the movie's own boxes.
TEST(Mpeg4Tracks, PalWrapIsTimedByTheMovie) {
    Dv_Movie_Options options;
    options.Samples_Per_Chunk = 7;
    Mpeg4_Run run;
    run.Run(Make_Dv_Movie(Pal_Frames(25), options));
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "25");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "1000");
    ASSERT_NE(run.Dv_Parser(), nullptr);
    EXPECT_EQ(run.Frames_Analysed(), 25u);
}

// ---------------------------------------------------------------------------------------------------------------
// Start and seek

// Below parse speed 1 the sample tables keep only their first entries.
TEST(Mpeg4Tracks, TableEntryLimitFollowsTheParseSpeed) {
    const std::pair<float, std::uint32_t> cases[] = {{1.0F, 0xFFFFFFFF}, {0.5F, 1024}, {0.8F, 2048},
                                                     {0.2F, 128},        {0.7F, 1024}, {0.3F, 1024}};
    for (const auto& [speed, limit] : cases) {
        SCOPED_TRACE(speed);
        Mpeg4_Run run(speed);
        run.Parser.Open_Input(1000);
        EXPECT_EQ(run.Parser.Table_Entry_Limit, limit);
    }
}

// 25 PAL frames, one per chunk, the movie box first; sync samples 0, 12 and 24.
struct Seekable_Movie {
    Seekable_Movie() {
        Dv_Movie_Options options;
        options.Moov_First = true;
        options.Extra_Stbl_Boxes = Full_Box("stss", 0, 0, U32(3) + U32(1) + U32(13) + U32(25));
        Movie = Build_Dv_Movie(Pal_Frames(25), options);
    }
    // The parse up to the media data's header: the movie box is read and the reading plan made.
    void Start(Mpeg4_Run& run) const {
        run.Open(Movie.Bytes);
        run.Feed_From(0, Movie.Layout.Mdat_Offset + 8);
    }
    Dv_Movie Movie;
};

// A seek restarts the reading at the chunk that holds the sample asked for (moved back to a sync sample), and the
// frames from there on reach the DV parser.
TEST(Mpeg4Tracks, SeekRestartsAtTheChunkOfTheSample) {
    const Seekable_Movie movie;
    const auto& chunks = movie.Movie.Layout.Chunk_Offsets;
    struct Case {
        const char* Name;
        std::uint64_t Method, Value;
        std::size_t Chunk;
    };
    const Case cases[] = {
        {"frame 10: sync sample 0", 3, 10, 0},
        {"frame 12: a sync sample", 3, 12, 12},
        {"byte offset 0", 0, 0, 0},
        {"fraction 0", 1, 0, 0},
        {"byte offset before the first chunk", 0, chunks[0] - 1, 0},
        {"byte offset inside the second chunk", 0, chunks[1] + 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        movie.Start(run);
        ASSERT_TRUE(run.Parser.Main_Pass_Begun);
        EXPECT_EQ(run.Parser.Request_Seek(c.Method, c.Value, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, chunks[c.Chunk]);
        EXPECT_EQ(run.Parser.Mdat_Plan_Current, c.Chunk);
        EXPECT_TRUE(run.Parser.Mdat_Plan_Active);
        run.Feed_From(run.Parser.Goto_Offset);
        run.Parser.Finalize_Input();
        ASSERT_NE(run.Dv_Parser(), nullptr);
        EXPECT_EQ(run.Frames_Analysed(), 25 - c.Chunk);
    }
}

TEST(Mpeg4Tracks, SeekBeforeTheMovieBoxIsNotYetPossible) {
    Dv_Movie_Options options;
    const Dv_Movie movie = Build_Dv_Movie(Pal_Frames(3), options);
    Mpeg4_Run run;
    run.Open(movie.Bytes);
    run.Feed_From(0, movie.Layout.Moov_Offset);
    ASSERT_EQ(run.Parser.Moov_Offset, No_Value);
    EXPECT_EQ(run.Parser.Request_Seek(0, movie.Layout.Chunk_Offsets[1], 0), 6);
    EXPECT_EQ(run.Parser.Request_Seek(1, 5000, 0), 6);
}

// A jump into the bytes between two blocks (an audio chunk no parser reads) resumes the plan at the block before
// them; past the last block, the plan is over.
TEST(Mpeg4Tracks, JumpBetweenBlocksResumesAtTheBlockBefore) {
    Dv_Movie_Options options;
    options.Moov_First = true;
    options.Audio = Pcm_Audio_Track{};
    options.Audio->Sample_Entry_Code = "zzzz"; // a sound format no parser reads
    const Dv_Movie movie = Build_Dv_Movie(Pal_Frames(3), options);
    const auto& audio = movie.Layout.Audio_Chunk_Offsets;
    struct Case {
        const char* Name;
        std::uint64_t Target;
        std::optional<std::size_t> Block;
    };
    const Case cases[] = {
        {"inside the audio after block 1", audio[1] + 100, 1},
        {"at the audio after block 0", audio[0], 0},
        {"past the last block", movie.Layout.Chunk_Offsets[2] + 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mpeg4_Run run;
        run.Open(movie.Bytes);
        run.Feed_From(0, movie.Layout.Mdat_Offset + 8);
        ASSERT_EQ(run.Parser.Mdat_Plan.size(), 3u);
        run.Parser.Jump_To_Offset(c.Target);
        run.Parser.Resync_After_Jump();
        EXPECT_EQ(run.Parser.Mdat_Plan_Active, c.Block.has_value());
        if (c.Block) {
            EXPECT_EQ(run.Parser.Mdat_Plan_Current, *c.Block);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PCM chunks split along the video frames ("file_demux_splitaudioblocks")

TEST(Mpeg4Tracks, AudioChunksAreSplitAlongTheVideoFrames) {
    struct Case {
        const char* Name;
        std::uint32_t Video_Scale, Video_Duration, Samples_Per_Chunk;
        std::vector<orbicle::Mpeg4_Edit> Audio_Edits;
        bool Split;
    };
    const std::vector<orbicle::Mpeg4_Edit> whole = {{3000, 0, 0x10000}};
    const Case cases[] = {
        {"25 fps, chunks of one second", 25000, 1000, 48000, whole, true},
        {"NTSC, chunks of one second", 30000, 1001, 48000, whole, true},
        {"chunks shorter than two frames", 25000, 1000, 1000, whole, false},
        {"an edit starting the media at 1024", 25000, 1000, 48000, {{3000, 1024, 0x10000}}, false},
        {"no edit list", 25000, 1000, 48000, {}, false},
    };
    constexpr std::uint64_t Chunks = 3, Frame_Bytes = 4; // 16-bit stereo at 48 kHz
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        orbicle::File_Mpeg4 parser;
        orbicle::Mpeg4_Track video;
        video.Media_Time_Scale = c.Video_Scale;
        video.Stts_Entries = {{90, c.Video_Duration}};
        video.Sample_To_Chunk = {{1, 1}};
        video.Edit_List = {{3000, 0, 0x10000}};
        orbicle::Mpeg4_Track audio;
        audio.Media_Time_Scale = 48000;
        audio.Chunk_Offsets = {0x1000, 0x100000, 0x200000};
        audio.Sample_To_Chunk = {{1, c.Samples_Per_Chunk}};
        audio.Sample_Size_Constant = 1;
        audio.Sample_Size_Multiplier = Frame_Bytes;
        audio.Add_Stts_Entry(static_cast<std::uint32_t>(Chunks * c.Samples_Per_Chunk), 1, 0, 1);
        audio.Edit_List = c.Audio_Edits;
        const auto stts_before = audio.Stts_Entries;

        parser.Derive_Audio_Blocks_From_Video(audio, video, 1000);
        if (!c.Split) {
            EXPECT_EQ(audio.Stts_Entries, stts_before);
            EXPECT_TRUE(audio.Sample_Sizes.empty());
            EXPECT_EQ(audio.Sample_Size_Constant, 1u);
            continue;
        }
        EXPECT_EQ(audio.Sample_Size_Constant, 0u);
        EXPECT_EQ(audio.Sample_Sizes, audio.Sample_Sizes_All);
        EXPECT_EQ(audio.Stts_Duration, Chunks * c.Samples_Per_Chunk); // no sample lost or added
        EXPECT_EQ(audio.Stts_Sample_Count, audio.Sample_Sizes.size());
        ASSERT_EQ(audio.Sample_To_Chunk.size(), Chunks);
        if (c.Video_Scale == 25000) {
            EXPECT_EQ(audio.Stts_Entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{25 * Chunks, 1920}}));
            for (std::uint32_t chunk = 0; chunk < Chunks; ++chunk)
                EXPECT_EQ(audio.Sample_To_Chunk[chunk], (std::pair<std::uint32_t, std::uint32_t>{chunk + 1, 25}));
        }
        // Per chunk: blocks of one video frame of sound (1601.6 samples at the NTSC rate) and a last block of what
        // is left, shorter than a frame and a half.
        std::size_t block = 0;
        for (std::uint32_t chunk = 0; chunk < Chunks; ++chunk) {
            EXPECT_EQ(audio.Sample_To_Chunk[chunk].first, chunk + 1);
            const std::uint32_t blocks = audio.Sample_To_Chunk[chunk].second;
            std::uint64_t samples = 0;
            for (std::uint32_t i = 0; i < blocks; ++i, ++block) {
                ASSERT_LT(block, audio.Sample_Sizes.size());
                const std::uint64_t in_block = audio.Sample_Sizes[block] / Frame_Bytes;
                samples += in_block;
                // The first block of a chunk catches up with the clock that the previous chunk's end left.
                if (i != 0 && i + 1 < blocks && c.Video_Scale == 30000) {
                    EXPECT_TRUE(in_block == 1601 || in_block == 1602) << "block " << block << ": " << in_block;
                }
                if (i + 1 == blocks) {
                    EXPECT_LT(in_block * c.Video_Scale * 2, 3ull * 48000 * c.Video_Duration) << "block " << block;
                }
            }
            EXPECT_EQ(samples, c.Samples_Per_Chunk) << "chunk " << chunk;
        }
        EXPECT_EQ(block, audio.Sample_Sizes.size());
    }
}

} // namespace

} // namespace mpeg4_tracks_test
