// APV: access units of the APV writer through the parser as a file and as the sub-parser of an MP4 track (its
// "apvC" record), frame headers and tiles, metadata, and the MP4 box writer's movie through the library.
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/File_Apv.h"
#include "support/Apv_Writer.h"
#include "support/Box_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace apv_test {

using orbicle::StreamKind;
namespace aw = apv_writer;
using Apv_Run = trelvox_test::Container_Run<orbicle::File_Apv>;

namespace {

std::string Field_List(orbicle::File__Analyze& parser, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8() + ';';
    return text;
}

// The extra units go into the first access unit only, in front of its frame, so the parser meets
// them before any frame. With the default count the stream has three access units of one frame
// each.
std::string Stream(const aw::Frame& frame, unsigned count = 3, const std::vector<std::string>& extra = {}) {
    std::string out;
    for (unsigned k = 0; k < count; ++k) {
        // A copy is made because the frame is appended to it; the later access units start from an
        // empty list.
        std::vector<std::string> pbus = k == 0 ? extra : std::vector<std::string>{};
        pbus.push_back(aw::Frame_Pbu(frame));
        out += aw::Access_Unit(pbus);
    }
    return out;
}

} // namespace

TEST(Apv, FileHeaderTest) {
    const std::string good = Stream({});
    std::string bad = good;
    // The changed byte lies just behind the first four, the ones that Mp4TrackWithApvC cuts off to
    // make a sample.
    bad[5] = 'X';
    Apv_Run rejected;
    rejected.Run(bad);
    EXPECT_FALSE(rejected.Parser.Is_Accepted());
    EXPECT_TRUE(rejected.Parser.Is_Finished());

    Apv_Run waiting;
    const std::string seven = good.substr(0, 7);
    // The file is announced as 1000 bytes, and the seven are fed directly instead of through Run,
    // so no end of file follows. The parser must neither accept nor refuse on so little, but wait
    // for more.
    waiting.Open(seven, 1000);
    waiting.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(seven.data()), seven.size());
    EXPECT_FALSE(waiting.Parser.Is_Accepted());
    EXPECT_FALSE(waiting.Parser.Is_Finished());
}

TEST(Apv, FrameHeaderFields) {
    aw::Frame frame;
    frame.Colour = true;
    frame.Primaries = 9;
    frame.Transfer = 16;
    frame.Matrix = 9;
    Apv_Run run;
    const std::string bytes = Stream(frame);
    run.Run(bytes);
    EXPECT_EQ(Field_List(run.Parser, {"Format", "Format_Profile", "band_idc", "Width", "Height", "ColorSpace",
                                      "ChromaSubsampling", "BitDepth", "colour_primaries", "colour_range"}),
              "Format=APV;Format_Profile=422-10@4.1;band_idc=2;Width=1920;Height=1080;ColorSpace=YUV;"
              "ChromaSubsampling=4:2:2;BitDepth=10;colour_primaries=BT.2020;colour_range=Limited;");
    // One for each access unit that Stream writes by default; TwoFramesBelowFullSpeed shows the
    // count staying at 2 when the speed is lower.
    EXPECT_EQ(run.Parser.Frame_Count, 3U);
    // 1080 lines are 68 macroblock rows; a tile of 68 rows is one row of tiles, then one tile of each frame.
    EXPECT_EQ(run.Parser.Frame_Info.tile_count, 1U);
}

TEST(Apv, TileCases) {
    trelvox_test::Trace_On trace;
    struct Case {
        const char* What;
        aw::Frame Frame;
        // Stays 0 when the tile layout is refused or the chroma format is unknown.
        std::uint32_t Tiles;   // of the last frame
        const char* Message;   // in the trace, or null
        bool Accepted;
    };
    // With 68 macroblock rows in the picture, tiles of 67 rows leave one row over, which needs a
    // second row of tiles. Tiles is raised as well, so that the frame really contains both.
    aw::Frame two_rows;
    two_rows.Tile_Height = 67;
    two_rows.Tiles = 2;
    aw::Frame narrow;
    // One below 16, the smallest width in macroblocks; the next case uses 16 itself and gets past
    // this check.
    narrow.Tile_Width = 15;
    aw::Frame many;
    many.Tile_Width = 16;
    // 5376 pixels are 336 macroblocks, and 336 / 16 gives 21 columns, one more than APV permits.
    many.Width = 16 * 16 * 21;
    aw::Frame mono_unknown;
    // A chroma format without a meaning gives no component count, so the tiles cannot be taken
    // apart. The frame is still accepted, and the checks on the mono run below expect its
    // remaining bytes to appear as filler instead of tile headers.
    mono_unknown.Chroma = 1;
    mono_unknown.Tiles = 2;
    const Case cases[] = {
        {"two tile rows", two_rows, 2, nullptr, true},
        {"tile too narrow", narrow, 0, "Tile width or height is too small", false},
        {"21 tile columns", many, 0, "Tiles exceed the maximum allowed number", false},
        {"chroma_format_idc 1", mono_unknown, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        Apv_Run run;
        const std::string bytes = Stream(c.Frame, 1);
        run.Run(bytes);
        EXPECT_EQ(run.Parser.Frame_Info.tile_count, c.Tiles) << c.What;
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.What;
        if (c.Message) {
            EXPECT_NE(run.Trace.find(c.Message), std::string::npos) << c.What;
        }
    }
    Apv_Run mono;
    const std::string bytes = Stream(mono_unknown, 1);
    mono.Run(bytes);
    EXPECT_EQ(mono.Parser.Frame_Info.component_count, 0U);
    EXPECT_EQ(mono.Trace.find("tile_header"), std::string::npos);
    EXPECT_NE(mono.Trace.find("filler"), std::string::npos);
}

TEST(Apv, MetadataAndUnknownUnits) {
    trelvox_test::Trace_On trace;
    aw::Frame frame;
    // Two mastering display payloads with different values: the first one stands, as the expected
    // maximum of 1000 shows. The four bytes of payload 6 are two big-endian numbers, 0x03E8 = 1000
    // for MaxCLL and 0x0190 = 400 for MaxFALL.
    const std::string metadata = aw::Metadata_Pbu({{5, aw::Mdcv()}, {5, aw::Mdcv(40000000, 100)},
                                                   {6, std::string("\x03\xE8\x01\x90", 4)}});
    Apv_Run run;
    // Unit type 40 has no known meaning. It must appear in the trace as unknown without disturbing
    // the metadata before it or the frames after it.
    const std::string bytes = Stream(frame, 2, {metadata, aw::Pbu(40, "\x01\x02")});
    run.Run(bytes);
    EXPECT_EQ(Field_List(run.Parser, {"HDR_Format", "MasteringDisplay_Luminance", "MaxCLL", "MaxFALL"}),
              "HDR_Format=SMPTE ST 2086;MasteringDisplay_Luminance=min: 0.0050 cd/m2, max: 1000 cd/m2;MaxCLL=1000;"
              "MaxFALL=400;");
    EXPECT_NE(run.Trace.find("40"), std::string::npos);
    EXPECT_NE(run.Trace.find("(Unknown)"), std::string::npos);
}

TEST(Apv, SizesPastTheirUnitEndInMessages) {
    trelvox_test::Trace_On trace;
    std::string metadata_size;
    aw::Put32(metadata_size, 0x7FFFFFFF);
    std::string payload_size;
    aw::Put32(payload_size, 2);
    // The first bad unit claims 0x7FFFFFFF bytes of metadata but has two. The second has a correct
    // metadata size of 2, yet its payload of type 5 claims 0x30 = 48 bytes with none left. The
    // good frame in front is why the stream is accepted all the same.
    const std::string bytes = aw::Access_Unit({aw::Frame_Pbu({}), aw::Pbu(66, metadata_size + "\x05\xFF"),
                                               aw::Pbu(66, payload_size + "\x05\x30")});
    Apv_Run run;
    run.Run(bytes);
    EXPECT_NE(run.Trace.find("Size is wrong (metadata_size)"), std::string::npos);
    EXPECT_NE(run.Trace.find("Size is wrong (payloadSize)"), std::string::npos);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // Cut anywhere: a message or a wait, never a read past the data.
    for (std::size_t cut = 1; cut < bytes.size(); cut += 7) {
        // A new parser for each cut, so that no state of the previous length is carried over.
        Apv_Run part_run;
        const std::string part = bytes.substr(0, cut);
        part_run.Run(part);
        EXPECT_TRUE(part_run.Parser.Is_Finished()) << cut;
    }
}

TEST(Apv, TwoFramesBelowFullSpeed) {
    Apv_Run run(0.5F);
    const std::string bytes = Stream({}, 6);
    // Six frames are offered and the parser stops by itself after the second.
    run.Run(bytes);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Frame_Count, 2U);
}

TEST(Apv, ConfigurationRecordDescribesTheStream) {
    aw::Frame frame;
    frame.Profile = 44;
    frame.Level = 90;
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Apv_Parser());
    // No sample is fed at all: the profile, level and width must come from the record alone. The
    // level number is thirty times the level, so 90 reads as 3.0.
    feed.Config_Record(aw::Config_Record(frame));
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "422-12@3.0");
    EXPECT_EQ(feed.Field(StreamKind::Video, "Width"), "1920");
}

TEST(Apv, Mp4TrackWithApvC) {
    aw::Frame frame;
    // A sample in MP4 is the access unit without the four size bytes that precede it in a raw
    // file.
    const std::string sample = aw::Access_Unit({aw::Frame_Pbu(frame)}).substr(4);
    trelvox_test::Dv_Movie_Options options;
    options.Sample_Entry_Code = "apv1";
    options.Compressor_Name = "APV";
    options.Width = 1920;
    options.Height = 1080;
    // This has to be the exact length of one sample, because the media data is two samples set end
    // to end and is divided by this number.
    options.Frame_Size = static_cast<std::uint32_t>(sample.size());
    options.Sample_Entry_Boxes = trelvox_test::Full_Box("apvC", 0, 0, aw::Config_Record(frame));
    const std::string movie = trelvox_test::Make_Dv_Movie(sample + sample, options);
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Path + "/apv.mp4";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library opens it.
    std::ofstream(path, std::ios::binary) << movie;
    orbicle::AnalysisList list;
    vosk::WideString name;
    name.Decode_Utf8(path);
    list.Open(name);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, u"Format").Encode_Utf8(), "APV");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, u"Format_Profile").Encode_Utf8(), "422-10@4.1");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Video, 0, u"ChromaSubsampling").Encode_Utf8(), "4:2:2");
}

} // namespace apv_test
