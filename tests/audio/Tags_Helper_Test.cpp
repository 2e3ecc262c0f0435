// The tag mix-in of the audio file parsers (through the MPEG audio parser) and the uncompressed-size mix-in
// (through a test host carrying both).
#include "config/Analysis_Config.h"
#include "framework/File__Tags_Helper.h"
#include "framework/File__UnCompressedSize_Helper.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "support/Mpega_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tags_helper_test {

using orbicle::StreamKind;
using orbicle::Tag_Kind;
namespace w = mpega_writer;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

struct Mpega_Run : trelvox_test::Container_Run<orbicle::File_Mpega> {
    explicit Mpega_Run(float speed = 0.5F) : Container_Run(speed) {}
};

// A tag parser for the creation points: it takes every byte it is given and fills a General title, two Audio
// fields and one Image stream, all named after its kind.
class Test_Tag : public orbicle::File__Analyze {
public:
    explicit Test_Tag(const char* name) : Name(name) {}
    void Parse_Whole_Buffer() override {
        if (!Is_Accepted()) {
            Accept_Parser(Name);
            Create_Stream(A);
            const vosk::WideString value(std::u16string(Name, Name + std::char_traits<char>::length(Name)));
            Fill_Field_By_Name(G, 0, "Title", value);
            Fill_Field_By_Name(A, 0, "Format_Version", value);
            Fill_Field_By_Name(A, 0, "Language", value);
            Create_Stream(StreamKind::Image);
            Fill_Field_By_Name(StreamKind::Image, 0, "Format", value);
        }
        Buffer_Cursor = Buffer_Length;
    }
    const char* Name;
};

std::unique_ptr<orbicle::File__Analyze> Make_Test_Tag(Tag_Kind kind, std::uint64_t) {
    static const char* const names[] = {"Id3v2", "Id3", "ApeTag", "Lyrics3", "Lyrics3v2", "Unknown"};
    return std::make_unique<Test_Tag>(names[static_cast<int>(kind)]);
}

const std::string Audio = w::Frames(w::Header{}, 20);

TEST(TagsHelper, FourTagsAtBothEnds) {
    const std::string id3v2 = w::Id3v2(100), ape = w::Ape(50, true), lyrics = w::Lyrics3v2(40),
                      id3v1 = w::Id3v1("Hello");
    struct Case {
        const char* Title;
        std::string Trailing;
    };
    const Case cases[] = {
        {"APE, Lyrics3v2, ID3v1", ape + lyrics + id3v1},
        {"Lyrics3v2, APE footer only, ID3v1", lyrics + w::Ape(50, false) + id3v1},
        {"APE footer only, Lyrics3v2", w::Ape(50, false) + lyrics},
    };
    for (const Case& c : cases) {
        const std::string file = id3v2 + Audio + c.Trailing;
        Mpega_Run run;
        run.Run(file);
        const orbicle::File_Mpega& p = run.Parser;
        EXPECT_EQ(p.Leading_Tags_Bytes, id3v2.size()) << c.Title;
        EXPECT_EQ(p.Trailing_Tags_Bytes, c.Trailing.size()) << c.Title;
        EXPECT_EQ(p.Parsed_Tags_Bytes, id3v2.size() + c.Trailing.size()) << c.Title;
        EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(Audio.size())) << c.Title << "\n" << run.All_Fields();
        EXPECT_EQ(run.Field(A, "FrameCount"), "20") << c.Title;
    }
}

TEST(TagsHelper, MergeRules) {
    const std::string file = w::Id3v2(100) + Audio + w::Ape(50, true) + w::Id3v1("Hello");
    Mpega_Run run;
    run.Parser.Make_Tag_Parser = &Make_Test_Tag;
    run.Run(file);
    // ID3v2 replaces the host's values; the trailing tags fill only what is empty.
    EXPECT_EQ(run.Field(A, "Format_Version"), "Id3v2") << run.All_Fields();
    EXPECT_EQ(run.Field(G, "Title"), "Id3v2");
    EXPECT_EQ(run.Field(A, "Language"), "Id3v2");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 3u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Format", 1), "ApeTag");
}

// Tags read before the host is accepted keep their fields until the host merges them; past 1,024 of them the rest
// are passed over with one message, so that a file of tags costs the same whatever their number, and the host is
// still found behind them.
TEST(TagsHelper, TagsWaitingForTheHostAreBounded) {
    std::string tags;
    for (int i = 0; i < 3000; ++i)
        tags += w::Id3v2(12);
    Mpega_Run run;
    run.Parser.Make_Tag_Parser = &Make_Test_Tag;
    run.Run(tags + Audio);
    EXPECT_EQ(run.Field(G, "Format"), "MPEG Audio");
    EXPECT_EQ(run.Field(A, "FrameCount"), "20");
    EXPECT_EQ(run.Parser.Leading_Tags_Bytes, tags.size());
    EXPECT_EQ(run.Field(G, "Title"), "Id3v2");
    EXPECT_EQ(run.Field(A, "Format_Version"), "Id3v2");
    // One picture per tag kept.
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1024u);
    EXPECT_TRUE(run.Parser.Pending_Tags.empty());
    EXPECT_EQ(run.Field(G, "ConformanceWarnings Tags")
                  .rfind("More than 1024 tags before the audio, the rest is passed "
                         "over",
                         0),
              0u)
        << run.All_Fields();
}

TEST(TagsHelper, AsSubParserNothingIsMovedNorSized) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Mpega>());
    for (int i = 0; i < 6; ++i)
        feed.Frame(w::Frame(w::Header{}));
    feed.Finish();
    auto& parser = static_cast<orbicle::File_Mpega&>(*feed.Sub);
    EXPECT_EQ(feed.Field(A, "Format"), "MPEG Audio");
    EXPECT_EQ(feed.Field(G, "StreamSize"), "");
    EXPECT_EQ(parser.Trailing_Tags_Bytes, 0u);
    EXPECT_EQ(parser.Goto_Offset, orbicle::No_Value);
}

TEST(TagsHelper, OddTags) {
    w::Header tiny; // MPEG-2 Layer III, 8 kbit/s at 16 kHz: 36-byte frames
    tiny.Version_Id = 2;
    tiny.Bitrate_Index = 1;
    tiny.Sampling_Index = 2;
    {
        // Below 128 bytes: no ID3v1 probe.
        Mpega_Run run;
        run.Run(w::Frames(tiny, 3));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Trailing_Tags_Bytes, 0u);
    }
    {
        // "LYRICSBEGIN" without an end marker: the rest of the file is one block.
        const std::string problem = "LYRICSBEGIN" + std::string(500, 'x');
        Mpega_Run run;
        run.Run(Audio + problem);
        EXPECT_EQ(run.Parser.Parsed_Tags_Bytes, problem.size());
        EXPECT_EQ(run.Field(A, "FrameCount"), "20");
    }
    {
        // An APE header whose size and version are 0 is no tag: the frames after it are read.
        std::string header = "APETAGEX" + std::string(24, '\0');
        Mpega_Run run(1.0F);
        run.Run(w::Frames(w::Header{}, 10) + header + w::Frames(w::Header{}, 10));
        EXPECT_EQ(run.Parser.Parsed_Tags_Bytes, 0u);
        EXPECT_EQ(run.Field(A, "FrameCount"), "20") << run.All_Fields();
    }
}

// Sizes read from tags never hold more than the file gives, nor form a position before the file's start.
TEST(TagsHelper, ForgedSizes) {
    {
        std::string file = "ID3\x03\x00\x00\x7F\x7F\x7F\x7F";
        file += Audio;
        file.resize(1 << 20, '\x11');
        Mpega_Run run;
        run.Run(file);
        EXPECT_EQ(run.Parser.Parsed_Tags_Bytes, file.size());
        EXPECT_LT(run.Parser.Saved_Bytes_Capacity, 20u << 20);
    }
    struct Case {
        const char* Title;
        std::string Trailing;
    };
    std::string ape_footer = w::Ape(10, false);
    ape_footer[12] = ape_footer[13] = ape_footer[14] = ape_footer[15] = '\xFF';
    std::string lyrics = w::Lyrics3v2(10);
    lyrics.replace(lyrics.size() - 15, 6, "999999");
    const Case cases[] = {{"APE of 4 GiB", ape_footer}, {"Lyrics3v2 beyond the start", lyrics}};
    for (const Case& c : cases) {
        Mpega_Run run;
        run.Run(Audio + c.Trailing);
        EXPECT_EQ(run.Parser.Trailing_Tags_Bytes, 0u) << c.Title;
        EXPECT_EQ(run.Field(A, "FrameCount"), "20") << c.Title;
        EXPECT_LT(run.Parser.Saved_Bytes_Capacity, 20u << 20) << c.Title;
    }
}

// A host with both mix-ins, as the lossless parsers carry them: its size and tags are set by the test.
class Lossless_Host : public orbicle::File__Analyze,
                      public orbicle::File__Tags_Helper,
                      public orbicle::File__UnCompressedSize_Helper {
public:
    Lossless_Host() {
        Host_Parser = this;
        Attach_Analysis(&Config, nullptr);
        Accept_Parser("Test");
        Create_Stream(A);
    }
    orbicle::Analysis_Config Config;
};

TEST(UnCompressedSize, RatioStreamSizeAndApeBitRate) {
    {
        Lossless_Host host;
        host.Source_Size = 3000000;
        host.Uncompressed_Bytes = 10000000;
        orbicle::Conclude_Compression_Ratio(host, host, host);
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "Compression_Ratio").Encode_Utf8(), "3.333");
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "StreamSize").Encode_Utf8(), "3000000");
    }
    {
        Lossless_Host host;
        host.Source_Size = 3000000 + 1000;
        host.Parsed_Tags_Bytes = 1000; // tags at both ends
        host.Uncompressed_Bytes = 10000000;
        orbicle::Conclude_Compression_Ratio(host, host, host);
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "Compression_Ratio").Encode_Utf8(), "3.333");
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "StreamSize").Encode_Utf8(), "3000000");
        EXPECT_EQ(host.Query_Field_By_Name(G, 0, "StreamSize").Encode_Utf8(), "1000");
    }
    {
        Lossless_Host host;
        host.Source_Size = 5000;
        host.Uncompressed_Bytes = 10000;
        host.Stream_Duration_Ms = 0;
        orbicle::Conclude_Ape_Compression(host, host, host);
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "BitRate").Encode_Utf8(), "0");
        EXPECT_EQ(host.Query_Field_By_Name(A, 0, "StreamSize").Encode_Utf8(), "5000");
    }
}

} // namespace tags_helper_test
