// Kate and CMML stream headers: the packets as Ogg hands them over, and an Ogg file of the Ogg writer end to end.
#include "parsers/text/File_Cmml.h"
#include "parsers/text/File_Kate.h"

#include "core/AnalysisList.h"
#include "support/Ogg_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kate_cmml_test {

using orbicle::StreamKind;

namespace {

// The identification header of a Kate stream with its 16-byte language and category fields.
std::string Kate_Header(const std::string& language, const std::string& category) {
    std::string packet = std::string("\x80kate\0\0\0", 8);
    packet += std::string("\0\0\0\x01\0\0\0\0", 8); // reserved, version 0.0, headers, encoding, direction...
    packet += std::string(4, '\0');                  // reserved
    packet += std::string(4, '\0');                  // canvas width and height
    packet += std::string(8, '\0');                  // granule rate
    packet += language + std::string(16 - language.size(), '\0');
    packet += category + std::string(16 - category.size(), '\0');
    return packet;
}

std::string Cmml_Header() { return std::string("CMML\0\0\0\0", 8) + std::string(21, '\0'); }

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

TEST(Kate, IdentificationHeader) {
    struct Case {
        std::string Category;
        const char* Shown;
    };
    const trelvox_test::Legacy_On legacy;
    for (const Case& c : {Case{"SUB", "Subtitles"}, Case{"sub", "sub"}, Case{"K-SLD-T", "Slides, as text"}}) {
        SCOPED_TRACE(c.Category);
        sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Kate>());
        feed.Frame(Kate_Header("en", c.Category));
        EXPECT_TRUE(feed.Sub->Is_Accepted());
        feed.Finish();
        EXPECT_EQ(feed.Field(StreamKind::Text, "Format"), "Kate");
        EXPECT_EQ(feed.Field(StreamKind::Text, "Codec"), "Kate");
        EXPECT_EQ(feed.Field(StreamKind::Text, "Language"), "en");
        EXPECT_EQ(feed.Field(StreamKind::Text, "Language_More"), c.Shown);
    }
    // A short header creates no stream.
    sub_parser_feed::Sub_Parser_Feed short_feed(std::make_unique<orbicle::File_Kate>());
    short_feed.Frame(Kate_Header("en", "SUB").substr(0, 40));
    short_feed.Finish();
    EXPECT_EQ(short_feed.Sub->Count_Streams(StreamKind::Text), 0u);
}

TEST(Cmml, HeadTitleAndClip) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Cmml>());
    feed.Frame(Cmml_Header());
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    feed.Frame("<clip"); // 5 characters with "<clip": asks to finish (filled; a full parse goes on)
    EXPECT_TRUE(feed.Sub->Is_Filled());

    sub_parser_feed::Sub_Parser_Feed head(std::make_unique<orbicle::File_Cmml>());
    head.Frame(Cmml_Header());
    head.Frame("<head><title>Talk</title></head>");
    head.Frame("<cli"); // 4 characters never finish
    EXPECT_FALSE(head.Sub->Is_Filled());
    head.Finish();
    EXPECT_EQ(head.Field(StreamKind::Text, "Format"), "CMML");
    EXPECT_EQ(head.Field(StreamKind::Text, "Title"), "Talk");

    sub_parser_feed::Sub_Parser_Feed untitled(std::make_unique<orbicle::File_Cmml>());
    untitled.Frame(Cmml_Header());
    untitled.Frame("<head><meta name=\"x\"/></head>");
    untitled.Finish();
    EXPECT_EQ(untitled.Field(StreamKind::Text, "Title"), "");
}

TEST(KateCmml, OggFileEndToEnd) {
    using ogg_writer::Page;
    const std::string ogg = Page(1, 0, 0x02, {Kate_Header("en", "SUB")}) + Page(2, 0, 0x02, {Cmml_Header()}) +
                            Page(2, 0, 0x00, {"<head><title>Talk</title></head>"}) +
                            Page(2, 0, 0x00, {"<clip id=\"a\">"}) + Page(1, 0, 0x04, {std::string(10, '\0')}) +
                            Page(2, 0, 0x04, {"</cmml>"});
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("text.ogg", std::vector<std::uint8_t>(ogg.begin(), ogg.end()));
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(path)), 1u);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 2u);
    std::string formats;
    std::string titles;
    for (std::uint64_t k = 0; k < 2; ++k) {
        formats += list.Get_Field(0, StreamKind::Text, k, W("Format")).Encode_Utf8() + ";";
        titles += list.Get_Field(0, StreamKind::Text, k, W("Title")).Encode_Utf8() + ";";
    }
    EXPECT_EQ(formats, "Kate;CMML;");
    EXPECT_EQ(titles, ";Talk;");
}

} // namespace kate_cmml_test
