// File_Mpeg4 on the box side of a movie: box headers and their quirks, the dispatch of known and unknown boxes,
// the movie box met once or twice, and damaged input, which must end with what could be read and the messages
// that say what was wrong (the suite runs under AddressSanitizer and UndefinedBehaviorSanitizer).
#include "Mpeg4_Test_Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mpeg4_boxes_test {

using namespace mpeg4_test;
using namespace trelvox_test;

namespace {

const std::string Stbl_Path(Video_Stbl);

// The element trace of the boxes, before the media data's blocks are read (the DV parser's trace follows).
std::string Box_Trace(const std::string& trace) {
    return trace.substr(0, trace.find("Second pass"));
}

// ---------------------------------------------------------------------------------------------------------------
// Box headers and dispatch

// Size 1: the 64-bit size that follows the code is the box's; a box that runs past the file's end makes it
// truncated by what the box says.
TEST(Mpeg4Boxes, ExtendedSizeIsSixtyFourBits) {
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    const std::uint64_t box_at = movie.size();
    movie += U32(1) + "free" + U64(0x100000010) + std::string(100, '\0');
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    EXPECT_NE(run.All_Fields().find(", expected " + std::to_string(box_at + 4294967312u)), std::string::npos);
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

// Two codes stand for others: "avid" for media data, "3dvf" for the movie box.
TEST(Mpeg4Boxes, AvidIsMediaDataAndThreeDvfIsTheMovie) {
    const Dv_Movie movie = Build_Dv_Movie(Ntsc_Frames(2), Ntsc_Dv_Movie_Options());
    {
        SCOPED_TRACE("avid");
        std::string bytes = movie.Bytes;
        Patch(bytes, movie.Layout.Mdat_Offset + 4, "avid");
        Mpeg4_Run run;
        run.Run(bytes);
        EXPECT_EQ(run.Field(StreamKind::General, "HeaderSize"), std::to_string(movie.Layout.Mdat_Offset));
        EXPECT_EQ(run.Field(StreamKind::General, "DataSize"), std::to_string(movie.Layout.Mdat_Size));
        EXPECT_EQ(run.Frames_Analysed(), 2u);
    }
    {
        SCOPED_TRACE("3dvf");
        std::string bytes = movie.Bytes;
        Patch(bytes, movie.Layout.Moov_Offset + 4, "3dvf");
        Mpeg4_Run run;
        run.Run(bytes);
        EXPECT_EQ(run.Parser.Moov_Offset, movie.Layout.Moov_Offset);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Frames_Analysed(), 2u);
    }
}

// Zero bytes that end a container (2 bytes, or a 32-bit terminator, twice for 8) are junk, not boxes.
TEST(Mpeg4Boxes, ZerosAtTheEndOfAContainerAreJunk) {
    struct Case {
        std::size_t Zeros;
        const char* Element;
        std::size_t Count;
    };
    const Case cases[] = {{2, "Junk (2 bytes)", 1}, {4, "Junk (4 bytes)", 1}, {8, "Junk (4 bytes)", 2}};
    const std::string dv = Ntsc_Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zeros);
        const Trace_On trace;
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Extra_Track_Boxes = std::string(c.Zeros, '\0');
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(dv, options));
        const std::string boxes = Box_Trace(run.Trace);
        EXPECT_EQ(Count_Of(boxes, "Junk ("), c.Count);
        EXPECT_EQ(Count_Of(boxes, c.Element), c.Count);
        EXPECT_EQ(boxes.find("Size is wrong"), std::string::npos);
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// Without a file-type box, a movie that starts with its movie box, or with "wide" then the media data, is a
// QuickTime file.
TEST(Mpeg4Boxes, MovieWithoutFileTypeIsQuickTime) {
    const std::string dv = Ntsc_Frames(1);
    for (const bool moov_first : {true, false}) {
        SCOPED_TRACE(moov_first ? "moov first" : "wide then mdat");
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        options.Ftyp = std::nullopt;
        options.Moov_First = moov_first;
        const std::string movie = Make_Dv_Movie(dv, options);
        ASSERT_EQ(movie.substr(4, 4), moov_first ? "moov" : "wide");
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "QuickTime");
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// A box is known only under its parents: an unknown code inside a track and a movie header at the top level are
// skipped as "Unknown", and the boxes after them are read as usual.
TEST(Mpeg4Boxes, BoxesOutOfPlaceAreUnknown) {
    const Trace_On trace;
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    // A movie header at the top level, of time scale 7: read, it would change the movie's time scale.
    std::string stray_mvhd = U32(0) + U32(0) + U32(7) + U32(700) + std::string(80, '\0');
    options.Extra_Top_Level_Boxes_After = Full_Box("mvhd", 0, 0, stray_mvhd);
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), options);
    Insert_After(movie, "moov/trak/tkhd", Box("zzzz", "12345678"));
    Mpeg4_Run run;
    run.Run(movie);

    const std::string boxes = Box_Trace(run.Trace);
    EXPECT_EQ(Count_Of(boxes, "Unknown:"), 2u);
    EXPECT_NE(boxes.find("zzzz (16 bytes)"), std::string::npos);
    EXPECT_EQ(Count_Of(boxes, "Movie header"), 1u);
    EXPECT_EQ(run.Parser.Movie_Time_Scale, 1000u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

// A large top-level box that the parser skips is jumped over, never held: the reader hands over a few buffers, not
// the box.
TEST(Mpeg4Boxes, LargeTopLevelBoxIsNotWaitedFor) {
    constexpr std::uint64_t Large = 100000000;
    const std::string dv = Ntsc_Frames(1);
    for (const char* code : {"free", "skip", "wide"}) {
        SCOPED_TRACE(code);
        std::string movie = Make_Dv_Movie(dv, Ntsc_Dv_Movie_Options());
        const std::uint64_t held = movie.size();
        movie += U32(static_cast<std::uint32_t>(Large)) + code;
        Mpeg4_Run run;
        run.Run(movie, held + Large);
        EXPECT_LT(run.Bytes_Fed, Large / 50);
        EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "");
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// The element path that names where a message comes from: the codes of the open boxes, a code ending in a digit
// followed by "_" ("avc1_"). Here a sample entry whose colour table runs past its end.
TEST(Mpeg4Boxes, ElementPathNamesTheSampleEntry) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Sample_Entry_Code = "avc1";
    options.Sample_Entry_Boxes = U32(0) + U16(0) + U16(0xFFFF); // colour table: start 0, count, end 0xFFFF
    std::string movie = Make_Dv_Movie(Ntsc_Frames(1), options);
    // Depth 8 and colour table ID 0: the table follows in the entry. They lie 74 bytes into the entry's payload.
    Patch(movie, Payload_Of(movie, Stbl_Path + "/stsd") + 8 + 8 + 74, U16(8) + U16(0));
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_NE(run.All_Fields().find("moov trak mdia minf stbl stsd avc1_ Color_End: Value 65536 is bigger than what "
                                    "the element can contain 0"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Movie box

// Only the first movie box describes the file; a second one is skipped whole.
TEST(Mpeg4Boxes, SecondMovieBoxIsSkipped) {
    const Trace_On trace;
    const std::string dv = Ntsc_Frames(1);
    const Dv_Movie first = Build_Dv_Movie(dv, Ntsc_Dv_Movie_Options());
    Dv_Movie_Options other = Ntsc_Dv_Movie_Options();
    other.Sample_Entry_Code = "dvcp";
    other.Width = 1920;
    const Dv_Movie second = Build_Dv_Movie(dv, other);
    const std::string movie = first.Bytes + second.Bytes.substr(second.Layout.Moov_Offset, second.Layout.Moov_Size);
    Mpeg4_Run run;
    run.Run(movie);

    EXPECT_EQ(run.Parser.Moov_Offset, first.Layout.Moov_Offset);
    EXPECT_EQ(run.Parser.Tracks.size(), 1u);
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "dvc ");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    const std::string boxes = Box_Trace(run.Trace);
    EXPECT_EQ(Count_Of(boxes, "File header ("), 2u);
    EXPECT_EQ(Count_Of(boxes, "Movie header"), 1u);
    EXPECT_EQ(run.Frames_Analysed(), 1u);
}

// A movie box after the media data is read in the first pass only: the reading of the blocks does not meet it
// again as a new movie.
TEST(Mpeg4Boxes, MovieBoxAfterTheMediaDataIsReadOnce) {
    Mpeg4_Run run;
    run.Run(Read_Fixture("ffmpeg-pal-3.mov"));
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    std::vector<std::uint32_t> ids;
    for (const auto& [id, track] : run.Parser.Tracks)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "1");
    EXPECT_EQ(run.Frames_Analysed(), 3u);
}

// ---------------------------------------------------------------------------------------------------------------
// Bad input

// A movie cut inside its media data: truncated by the size the media data box gives, the frames before the cut
// analysed.
TEST(Mpeg4Boxes, CutInsideTheMediaData) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Moov_First = true;
    const Dv_Movie movie = Build_Dv_Movie(Ntsc_Frames(5), options);
    const std::string cut = movie.Bytes.substr(0, movie.Layout.Sample_Offsets[2] + Ntsc_Frame / 2);
    Mpeg4_Run run;
    run.Run(cut);
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    EXPECT_NE(run.All_Fields().find("File size is less than expected size (actual " + std::to_string(cut.size())),
              std::string::npos);
    EXPECT_NE(run.All_Fields().find(", expected " + std::to_string(movie.Bytes.size())), std::string::npos);
    EXPECT_EQ(run.Frames_Analysed(), 2u);
}

// Sizes below the size of their own header: 2 to 7 run to the end of the enclosing box, a 64-bit size below 16
// ends the box at its header. Every parse ends with the movie read.
TEST(Mpeg4Boxes, BoxSizesBelowTheirHeader) {
    struct Case {
        const char* Name;
        std::function<void(Dv_Movie_Options&)> Set;
    };
    const Case cases[] = {
        {"size 4 at the end of the sample table",
         [](Dv_Movie_Options& o) { o.Extra_Stbl_Boxes = U32(4) + "zzzz" + "abcd"; }},
        {"size 7 at the end of the track", [](Dv_Movie_Options& o) { o.Extra_Track_Boxes = U32(7) + "free"; }},
        {"64-bit size 8 in the track",
         [](Dv_Movie_Options& o) { o.Extra_Track_Boxes = U32(1) + "zzzz" + U64(8) + "abcd"; }},
        {"64-bit size 12 on a sample size table, its entries after it",
         [](Dv_Movie_Options& o) {
             o.Extra_Stbl_Boxes = U32(1) + "stsz" + U64(12) + U32(0) + U32(0) + U32(0x7FFFFFFF) + U32(5);
         }},
        {"64-bit size 0 at the top level",
         [](Dv_Movie_Options& o) { o.Extra_Top_Level_Boxes_After = U32(1) + "free" + U64(0) + "abcd"; }},
        {"size 2 at the top level", [](Dv_Movie_Options& o) { o.Extra_Top_Level_Boxes_After = U32(2) + "skip"; }},
    };
    const std::string dv = Ntsc_Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        c.Set(options);
        Mpeg4_Run run;
        run.Run(Make_Dv_Movie(dv, options));
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-4"); // from the file type "qt  "
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
        EXPECT_EQ(run.Frames_Analysed(), 1u);
    }
}

// Entry counts larger than their box: limited to the entries present, with a message named after the box's path,
// and the tables still locate every frame.
TEST(Mpeg4Boxes, CountsBeyondTheirBoxAreClamped) {
    struct Case {
        const char* Path;   // of the box, from the movie box
        std::size_t At;     // of the count in the payload
        const char* Name;   // of the message's field
        std::uint32_t Held; // entries the box holds
        std::function<void(Dv_Movie_Options&)> Set = {};
    };
    const Case cases[] = {
        {"moov/trak/mdia/minf/stbl/stts", 4, "moov trak mdia minf stbl stts entry_count", 1},
        {"moov/trak/mdia/minf/stbl/stsc", 4, "moov trak mdia minf stbl stsc entry_count", 1},
        {"moov/trak/mdia/minf/stbl/stsz", 8, "moov trak mdia minf stbl stsz entry_count", 2,
         [](Dv_Movie_Options& o) { o.Sample_Sizes_Listed = true; }},
        {"moov/trak/mdia/minf/stbl/stco", 4, "moov trak mdia minf stbl stco entry_count", 2},
        {"moov/trak/mdia/minf/stbl/co64", 4, "moov trak mdia minf stbl co64_ entry_count", 2,
         [](Dv_Movie_Options& o) { o.Use_Co64 = true; }},
        {"moov/trak/edts/elst", 4, "moov trak edts elst entry_count", 1,
         [](Dv_Movie_Options& o) { o.Edit_Lists = true; }},
    };
    const std::string dv = Ntsc_Frames(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
        if (c.Set) c.Set(options);
        std::string movie = Make_Dv_Movie(dv, options);
        Patch(movie, Payload_Of(movie, c.Path) + c.At, U32(0x7FFFFFFF));
        Mpeg4_Run run;
        run.Run(movie);
        EXPECT_NE(run.All_Fields().find(std::string(c.Name) +
                                        ": Value 2147483647 is bigger than what the element can contain " +
                                        std::to_string(c.Held)),
                  std::string::npos);
        EXPECT_EQ(run.Frames_Analysed(), 2u);
    }
}

// A chunk of 2^32 - 1 samples of one byte each: the reading plan stops once its blocks add up to the file size,
// and says so.
TEST(Mpeg4Boxes, HugeSamplesPerChunkEndsWithABoundedPlan) {
    Dv_Movie_Options options = Ntsc_Dv_Movie_Options();
    options.Frame_Size = 1000;
    std::string movie = Make_Dv_Movie(std::string(1000, '\0'), options);
    Patch(movie, Payload_Of(movie, Stbl_Path + "/stsz") + 4, U32(1));              // constant size 1
    Patch(movie, Payload_Of(movie, Stbl_Path + "/stsc") + 8 + 4, U32(0xFFFFFFFF)); // samples per chunk
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_LE(run.Parser.Mdat_Plan.size(), movie.size());
    EXPECT_NE(run.All_Fields().find("Media blocks of track 1 add up to more than the file size; reading plan cut"),
              std::string::npos);
}

// Every chunk offset the same: the blocks are read again and again only until they add up to the file size.
TEST(Mpeg4Boxes, RepeatedChunkOffsetsEndWithABoundedPlan) {
    const Dv_Movie built = Build_Dv_Movie(Ntsc_Frames(1), Ntsc_Dv_Movie_Options());
    std::string movie = built.Bytes;
    constexpr std::uint32_t Count = 1000;
    std::string offsets = U32(Count);
    for (std::uint32_t i = 0; i < Count; ++i)
        offsets += U32(static_cast<std::uint32_t>(built.Layout.Chunk_Offsets[0]));
    Replace_Box(movie, Stbl_Path + "/stsz", Full_Box("stsz", 0, 0, U32(Ntsc_Frame) + U32(Count)));
    Replace_Box(movie, Stbl_Path + "/stco", Full_Box("stco", 0, 0, offsets));
    Mpeg4_Run run;
    run.Run(movie);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_LE(run.Parser.Mdat_Plan.size(), movie.size() / Ntsc_Frame + 1);
    EXPECT_NE(run.All_Fields().find("Media blocks of track 1 add up to more than the file size; reading plan cut"),
              std::string::npos);
    EXPECT_GE(run.Frames_Analysed(), 1u);
    EXPECT_LE(run.Frames_Analysed(), 2u);
}

// Bytes of the movie box overwritten at pseudo-random places (sizes, counts, codes, offsets), some movies cut, fed
// in buffers of odd sizes, with and without the trace: every parse ends.
TEST(Mpeg4Boxes, DamagedMovieBoxesAreReadToTheEnd) {
    const Dv_Movie clean = Build_Dv_Movie(Ntsc_Frames(2), Ntsc_Dv_Movie_Options());
    std::uint32_t seed = 20240611;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        std::string movie = clean.Bytes;
        const std::uint64_t moov = clean.Layout.Moov_Offset;
        for (int k = 0; k < 1 + round % 8; ++k)
            movie[moov + next() % clean.Layout.Moov_Size] = static_cast<char>(next());
        if (round % 5 == 4) movie.resize(moov + next() % clean.Layout.Moov_Size);
        std::optional<Trace_On> trace;
        if (round % 6 == 5) trace.emplace();
        Mpeg4_Run run;
        run.Run(movie, No_Value, 1000 + next() % 300000);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

} // namespace

} // namespace mpeg4_boxes_test
