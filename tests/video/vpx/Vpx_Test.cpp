// VP8 and VP9: the ffmpeg fixtures through IVF, MP4 and Matroska, and frames and configurations of the writer
// through the parsers as a container feeds them.
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/vpx/File_Vp8.h"
#include "parsers/video/vpx/File_Vp9.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Vpx_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vpx_test {

using orbicle::StreamKind;
namespace vw = vpx_writer;

namespace {

// Wide strings are what the library's Open and Get_Field take here, so paths and field names are
// decoded from UTF-8 first.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

struct Library_Run {
    explicit Library_Run(const std::string& name) { List.Open(Wide(std::string(TRELVOX_FIXTURES) + "/" + name)); }
    // Reads the first video stream of the first file and joins the values as "Name=value;" in the
    // order asked. A field without a value still leaves its "Name=;", so a comparison also pins
    // which fields stay empty.
    std::string Fields(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names)
            text += std::string(name) + '=' + List.Get_Field(0, StreamKind::Video, 0, Wide(name)).Encode_Utf8() + ';';
        return text;
    }
    orbicle::AnalysisList List;
};

// Gives the same "Name=value;" text for a parser fed directly, so that expectations are written
// alike for files and for single frames.
std::string Fields_Of(sub_parser_feed::Sub_Parser_Feed& feed, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + feed.Field(StreamKind::Video, name) + ';';
    return text;
}

} // namespace

TEST(VpxFiles, Vp8ThroughIvf) {
    // Declared ahead of run, so it is in force while the file is opened and, by reverse
    // destruction, until after run is gone.
    const trelvox_test::Legacy_On legacy; // "Codec" is a field of the legacy set
    Library_Run run("vp8-3.ivf");
    EXPECT_EQ(run.Fields({"Format", "Codec", "Width", "Height", "BitDepth", "ColorSpace"}),
              "Format=VP8;Codec=VP8;Width=352;Height=288;BitDepth=8;ColorSpace=YUV;");
}

TEST(VpxFiles, Vp9FramesAndConfigurations) {
    struct Row {
        const char* Name;
        // The list does not own its elements. The arrays behind it live as long as rows only
        // because they are written directly in the braces of rows; a Row built elsewhere and
        // copied in would leave Names dangling.
        std::initializer_list<const char*> Names;
        const char* Expected;
    };
    const Row rows[] = {
        {"vp9-444-3.ivf",
         {"Format", "Format_Profile", "BitDepth", "ColorSpace", "matrix_coefficients", "ChromaSubsampling",
          "colour_range", "Width", "Height"},
         "Format=VP9;Format_Profile=1;BitDepth=8;ColorSpace=YUV;matrix_coefficients=BT.709;ChromaSubsampling=4:4:4;"
         "colour_range=Limited;Width=352;Height=288;"},
        {"vp9-10bit-3.mp4",
         {"Format_Profile", "Format_Level", "BitDepth", "ChromaSubsampling", "ChromaSubsampling_Position",
          "colour_range", "colour_primaries", "transfer_characteristics", "matrix_coefficients"},
         "Format_Profile=2;Format_Level=2.0;BitDepth=10;ChromaSubsampling=4:2:0;ChromaSubsampling_Position=Type 1;"
         "colour_range=Limited;colour_primaries=BT.2020;transfer_characteristics=PQ;"
         "matrix_coefficients=BT.2020 non-constant;"},
        // testsrc without a pixel format: libvpx-vp9 codes its RGB as profile 1 with color_space sRGB.
        {"ivf-vp9-30.ivf", {"Format", "Format_Profile", "BitDepth", "ColorSpace", "ChromaSubsampling"},
         "Format=VP9;Format_Profile=1;BitDepth=8;ColorSpace=RGB;ChromaSubsampling=;"},
        {"vp9.mp4", {"Format", "Format_Profile", "BitDepth", "ChromaSubsampling"},
         "Format=VP9;Format_Profile=0;BitDepth=8;ChromaSubsampling=4:2:0;"},
        {"vp9-opus.webm", {"Format", "Format_Profile", "BitDepth", "ColorSpace", "ChromaSubsampling"},
         "Format=VP9;Format_Profile=1;BitDepth=8;ColorSpace=RGB;ChromaSubsampling=;"},
    };
    for (const Row& row : rows) {
        Library_Run run(row.Name);
        EXPECT_EQ(run.Fields(row.Names), row.Expected) << row.Name;
    }
}

TEST(Vp8Frames, KeyFrameHeaders) {
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp8_Parser());
        // 0x0780 is 1920 and 0x0438 is 1080. VP8 stores each size in two little-endian bytes with
        // 14 bits of size, so reading the width's bytes in the wrong order would give 0x8007,
        // whose low 14 bits are 7.
        feed.Frame(vw::Vp8_Frame(true, 0x0780, 0x0438));
        feed.Finish();
        EXPECT_EQ(Fields_Of(feed, {"Width", "Height"}), "Width=1920;Height=1080;");
        EXPECT_EQ(feed.Sub->Frame_Count, 1U);
    }
    {
        // Inter frames before the first key frame are neither counted nor accepted.
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp8_Parser());
        feed.Frames({vw::Vp8_Frame(false), vw::Vp8_Frame(false)});
        EXPECT_FALSE(feed.Sub->Is_Accepted());
        EXPECT_EQ(feed.Sub->Frame_Count, 0U);
        // The same feed goes on: the inter frames refused before must not stop a later key frame
        // from being accepted, and the count of 1 shows that they are not added afterwards.
        feed.Frame(vw::Vp8_Frame(true));
        EXPECT_TRUE(feed.Sub->Is_Accepted());
        EXPECT_EQ(feed.Sub->Frame_Count, 1U);
    }
    {
        const trelvox_test::Trace_On trace;
        trelvox_test::Container_Run<orbicle::File_Vp8> run;
        // A VP8 key frame carries the start code 9D 01 2A. Only its last byte differs here, so a
        // comparison of fewer than all three bytes would let the frame through.
        run.Run(vw::Vp8_Frame(true, 352, 288, 0x9D012B));
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Frame_Count, 0U);
        EXPECT_NE(run.Trace.find("start code"), std::string::npos);
    }
}

TEST(Vp8Frames, ImageStreamForWebP) {
    auto parser = std::make_unique<orbicle::File_Vp8>();
    // Set while the concrete type is still at hand; the next line moves the parser into the feed
    // and leaves this pointer null.
    parser->Stream_Kind_To_Create = StreamKind::Image;
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser));
    feed.Frame(vw::Vp8_Frame(true, 64, 32));
    EXPECT_EQ(feed.Field(StreamKind::Image, "Format"), "VP8");
    EXPECT_EQ(feed.Field(StreamKind::Image, "Width"), "64");
    EXPECT_EQ(feed.Field(StreamKind::Image, "Height"), "32");
    // The image stream replaces the video stream rather than being added beside it.
    EXPECT_EQ(feed.Sub->Count_Streams(StreamKind::Video), 0U);
}

TEST(Vp9Frames, UncompressedHeaderTable) {
    struct Row {
        const char* Case;
        vw::Vp9_Header Header;
        const char* Expected; // Width, Height, ChromaSubsampling, BitDepth
        // Expected Frame_Count. It is separate from the fields because a frame can be counted and
        // still fill nothing.
        std::uint64_t Frames;
    };
    vw::Vp9_Header scaled;
    scaled.Scaling = true;
    // The header stores sizes less one, so 639 and 479 are expected as 640 and 480. The render
    // size is reported in place of the coded 352x288 that the plain key frame row shows.
    scaled.Render_Width_Minus1 = 639;
    scaled.Render_Height_Minus1 = 479;
    vw::Vp9_Header inter;
    inter.Inter = true;
    vw::Vp9_Header marker;
    // The two-bit frame marker of VP9 has to be 2.
    marker.Frame_Marker = 3;
    vw::Vp9_Header sync;
    // One above the VP9 sync code 0x498342.
    sync.Sync_Code = 0x498343;
    vw::Vp9_Header twelve;
    // The bit depth flag exists only in profiles 2 and 3; profiles 0 and 1 have 8 bits.
    twelve.Profile = 2;
    twelve.Twelve_Bits = true;
    vw::Vp9_Header p1_422;
    p1_422.Profile = 1;
    // Profile 1 codes both subsampling flags. With only the vertical one cleared, chroma is halved
    // in width alone, which is 4:2:2.
    p1_422.Subsampling_Y = false;
    vw::Vp9_Header rgb;
    rgb.Profile = 1;
    // Colour space 7 is sRGB, which VP9 allows only in profiles 1 and 3. Its row expects no chroma
    // subsampling.
    rgb.Colour_Space = 7;
    vw::Vp9_Header existing;
    // Such a header only asks for an already decoded frame to be shown and has no size of its own,
    // hence no fields and a count of 0.
    existing.Show_Existing = true;
    vw::Vp9_Header intra;
    intra.Inter = true;
    // VP9 codes the intra-only flag only when the frame is not shown, so this has to be false for
    // the next flag to count. In profile 0 an intra-only frame has no colour description: the
    // 4:2:0 and 8 bits of its row are implied by the profile.
    intra.Show_Frame = false;
    intra.Intra_Only = true;
    const Row rows[] = {
        {"key frame", vw::Vp9_Header(), "352;288;4:2:0;8;", 1},
        {"has_scaling", scaled, "640;480;4:2:0;8;", 1},
        {"inter first", inter, ";;;;", 1},
        {"frame marker", marker, ";;;;", 1},
        {"sync code", sync, ";;;;", 1},
        {"12 bits", twelve, "352;288;4:2:0;12;", 1},
        {"profile 1 4:2:2", p1_422, "352;288;4:2:2;8;", 1},
        {"RGB", rgb, "352;288;;8;", 1},
        {"show existing", existing, ";;;;", 0},
        {"intra only, profile 0", intra, "352;288;4:2:0;8;", 1},
    };
    for (const Row& row : rows) {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser());
        feed.Frame(vw::Vp9_Frame(row.Header));
        const std::string got = feed.Field(StreamKind::Video, "Width") + ';' + feed.Field(StreamKind::Video, "Height") +
                                ';' + feed.Field(StreamKind::Video, "ChromaSubsampling") + ';' +
                                feed.Field(StreamKind::Video, "BitDepth") + ';';
        EXPECT_EQ(got, row.Expected) << row.Case;
        EXPECT_EQ(feed.Sub->Frame_Count, row.Frames) << row.Case;
        // Holds for the rows with empty fields too: the format does not depend on a readable
        // header.
        EXPECT_EQ(feed.Field(StreamKind::Video, "Format"), "VP9") << row.Case;
    }
}

TEST(Vp9Frames, HeadersCutAtEveryByte) {
    vw::Vp9_Header scaled;
    // Profile 3 adds a reserved bit, a bit depth flag and the subsampling flags ahead of the size.
    // In a key frame the 16 bits of the width then end at bit 57, so 7 bytes (56 bits) are one bit
    // short. Cuts of 8 bytes or more are parsed without an expectation on the width.
    scaled.Profile = 3;
    scaled.Scaling = true;
    const std::string frame = vw::Vp9_Frame(scaled);
    for (std::size_t size = 1; size < frame.size(); ++size) {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser());
        feed.Frame(frame.substr(0, size));
        // A header cut before its frame size fills no size.
        if (size < 8) {
            EXPECT_EQ(feed.Field(StreamKind::Video, "Width"), "") << size;
        }
    }
}

TEST(Vp9Configurations, RecordAndFeatureList) {
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser(true));
        // Level 41 is tens and units, 4.1. Subsampling 3 is 4:4:4, which has no chroma position,
        // so that field is expected empty.
        feed.Config_Record(vw::Vpcc(2, 41, 10, 3, true, 1, 1, 1));
        EXPECT_EQ(Fields_Of(feed, {"Format_Profile", "Format_Level", "BitDepth", "ChromaSubsampling",
                                   "ChromaSubsampling_Position", "colour_range", "colour_primaries"}),
                  "Format_Profile=2;Format_Level=4.1;BitDepth=10;ChromaSubsampling=4:4:4;ChromaSubsampling_Position=;"
                  "colour_range=Full;colour_primaries=BT.709;");
    }
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser(true));
        // Subsampling 4 is a reserved value in the record. The profile and depth are in range, yet
        // they must stay empty as well: one bad value refuses the whole record.
        feed.Config_Record(vw::Vpcc(2, 41, 10, 4, false, 1, 1, 1));
        EXPECT_EQ(feed.Field(StreamKind::Video, "BitDepth"), "");
        EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "");
    }
    {
        // Every cut of the record is refused without a fill.
        const std::string record = vw::Vpcc(0, 10, 8, 1, false, 1, 1, 1);
        // Starts at 0 to cover an empty record and stops one byte short of the complete one.
        for (std::size_t size = 0; size < record.size(); ++size) {
            sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser(true));
            feed.Config_Record(record.substr(0, size));
            EXPECT_EQ(feed.Field(StreamKind::Video, "colour_range"), "") << size;
        }
    }
    {
        sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vp9_Parser());
        // Features are identifier, length and value: 0x14 is level 20, shown as 2.0, and 0x0A is
        // 10 bits. The unknown identifier 9 sits before the last feature to show that it is
        // stepped over by its length. The final value is built as a string of one zero byte
        // because the literal "\0" would convert to an empty string. Values are not checked
        // against each other: profile 1 and 10 bits both come out.
        feed.Config_Record(vw::Feature(1, "\x01") + vw::Feature(2, "\x14") + vw::Feature(3, "\x0A") +
                           vw::Feature(9, "abc") + vw::Feature(4, std::string(1, '\0')));
        EXPECT_EQ(Fields_Of(feed, {"Format_Profile", "Format_Level", "BitDepth", "ChromaSubsampling",
                                   "ChromaSubsampling_Position"}),
                  "Format_Profile=1;Format_Level=2.0;BitDepth=10;ChromaSubsampling=4:2:0;"
                  "ChromaSubsampling_Position=Type 0;");
    }
}

} // namespace vpx_test
