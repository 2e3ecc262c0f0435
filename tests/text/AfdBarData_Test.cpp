// The active format description and bar data parser, fed as the video parsers feed it: one payload per call
// from a test parent, kind and frame aspect class set before.
#include "parsers/text/File_AfdBarData.h"

#include "support/Caption_Payloads.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace afdbardata_test {

using orbicle::File_AfdBarData;
using orbicle::StreamKind;

namespace {

// Runs a File_AfdBarData inside a test feed and checks what it reports for single payloads. The
// constructor hands the parser to the feed and then sets the kind and the aspect class, which must
// be in place before the first payload. The tests look at two results: the video stream fields,
// and the values kept in Last.
struct Afd_Run {
    sub_parser_feed::Sub_Parser_Feed Feed;
    // Points into Feed, which owns the parser; it is valid only as long as the feed keeps it.
    File_AfdBarData* Parser;

    Afd_Run(std::uint32_t kind, std::uint8_t frame_aspect_class, float parse_speed = 1.0F)
        : Feed(std::make_unique<File_AfdBarData>(), parse_speed) {
        // The cast holds because the feed was given a File_AfdBarData just above.
        Parser = static_cast<File_AfdBarData*>(Feed.Sub.get());
        Parser->Format_Kind = kind;
        Parser->Frame_Aspect_Class = frame_aspect_class;
    }
    std::string Video(const char* name) { return Feed.Field(StreamKind::Video, name); }
};

} // namespace

// The first two cases send the same bytes and differ only in aspect class: 1 names format 8 a 16:9
// image, 0 a 4:3 image. The low four bits of 0xF8 are that 8.
TEST(AfdBarData, Payloads) {
    const struct {
        const char* Name;
        std::uint32_t Kind;
        std::uint8_t Frame_Aspect_Class;
        std::string Payload;
        bool Accepted;
        const char* Afd;
        const char* Afd_Name;
        const char* Muxing;
    } cases[] = {
        {"A/53 16:9", 1, 1, std::string("\x41\xF8", 2), true, "8", "Full frame 16:9 image", "A/53"},
        {"A/53 4:3", 1, 0, std::string("\x41\xF8", 2), true, "8", "Full frame 4:3 image", "A/53"},
        {"ST 2016-3 pillarbox", 3, 255, trelvox_test::St2016_Afd(9, 1, trelvox_test::Bar_Data(-1, -1, 100, 620, true)),
         true, "9", "Pillarbox 4:3 image", "SMPTE ST 2016-3"},
        {"ST 2016-3 4:3", 3, 1, trelvox_test::St2016_Afd(9, 0, trelvox_test::Bar_Data(-1, -1, -1, -1, true)), true, "9",
         "Full frame 4:3 image", "SMPTE ST 2016-3"},
        {"no active format", 1, 1, trelvox_test::A53_Afd(false), true, "", "", ""},
        {"active format 0", 1, 1, trelvox_test::A53_Afd(true, 0), true, "0", "", "A/53"},
        {"unknown frame shape", 1, 255, trelvox_test::A53_Afd(true, 8), true, "8", "", ""},
        {"bar data alone", 2, 255, trelvox_test::Bar_Data(40, 536, -1, -1), true, "", "", ""},
        {"kind 0", 0, 1, std::string("\x41\xF8", 2), false, "", "", ""},
        {"cut", 1, 1, std::string("\x41", 1), false, "", "", ""},
    };
    for (const auto& c : cases) {
        // A fresh parser for each case, so no stream or kept value carries over.
        Afd_Run run(c.Kind, c.Frame_Aspect_Class);
        run.Feed.Frame(c.Payload);
        run.Feed.Finish();
        EXPECT_EQ(run.Parser->Is_Accepted(), c.Accepted) << c.Name;
        // A refused payload must leave no video stream behind, an accepted one exactly one.
        EXPECT_EQ(run.Parser->Count_Streams(StreamKind::Video), c.Accepted ? 1U : 0U) << c.Name;
        EXPECT_EQ(run.Video("ActiveFormatDescription"), c.Afd) << c.Name;
        EXPECT_EQ(run.Video("ActiveFormatDescription/String"), c.Afd_Name) << c.Name;
        EXPECT_EQ(run.Video("ActiveFormatDescription_MuxingMode"), c.Muxing) << c.Name;
    }
}

// Reads Last straight after the payload, without finishing. Bars given as -1 are absent, and the
// left one reads back as 0xFFFF.
TEST(AfdBarData, BarValuesAreKept) {
    Afd_Run run(3, 255);
    run.Feed.Frame(trelvox_test::St2016_Afd(10, 1, trelvox_test::Bar_Data(72, 504, -1, -1, true)));
    EXPECT_EQ(run.Parser->Last.Top_Bar_End, 72);
    EXPECT_EQ(run.Parser->Last.Bottom_Bar_Start, 504);
    EXPECT_EQ(run.Parser->Last.Left_Bar_End, 0xFFFF);
    EXPECT_EQ(run.Parser->Last.Active_Format, 10);
}

// Below full parsing the parser finishes after its first usable payload; at full parsing later payloads change
// the kept values but not the fields.
TEST(AfdBarData, ParseSpeed) {
    {
        Afd_Run run(1, 1, 0.5F);
        run.Feed.Frame(trelvox_test::A53_Afd(true, 8));
        EXPECT_TRUE(run.Parser->Is_Finished());
    }
    {
        // The same first payload as above, so only the parse speed explains the different outcome.
        Afd_Run run(1, 1, 1.0F);
        run.Feed.Frame(trelvox_test::A53_Afd(true, 8));
        EXPECT_FALSE(run.Parser->Is_Finished());
        run.Feed.Frame(trelvox_test::A53_Afd(true, 10));
        EXPECT_EQ(run.Parser->Last.Active_Format, 10);
        // Still the 8 of the first payload, although Last already holds 10.
        EXPECT_EQ(run.Video("ActiveFormatDescription"), "8");
    }
}

} // namespace afdbardata_test
