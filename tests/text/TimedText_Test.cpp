// QuickTime and MP4 text samples: chapter entries of a chapter track, the format of a text track, and the committed
// movies end to end.
#include "parsers/text/File_TimedText.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace timedtext_test {

using orbicle::File_TimedText;
using orbicle::StreamKind;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// A sample: the 16-bit size, the text, then whatever follows (a style box).
std::string Sample(const std::string& text, const std::string& trailer = "") {
    std::string sample;
    sample += static_cast<char>(text.size() >> 8);
    sample += static_cast<char>(text.size() & 0xFF);
    return sample + text + trailer;
}

std::unique_ptr<File_TimedText> Parser(bool chapter) {
    auto parser = std::make_unique<File_TimedText>();
    parser->Is_Chapter_Track = chapter ? 1 : 0;
    return parser;
}

} // namespace

TEST(TimedText, ChapterSamples) {
    sub_parser_feed::Sub_Parser_Feed feed(Parser(true));
    feed.Start();
    const std::string box = std::string("\0\0\0\x0C", 4) + "styl" + std::string("\0\0\0\0", 4);
    feed.Sub->Timing_Pending.DTS = 90000000000;
    feed.Frame(Sample("Intro", box + Sample("Second")));
    feed.Sub->Timing_Pending.DTS = 95000000000;
    feed.Frame(Sample(""));
    feed.Finish();
    ASSERT_EQ(feed.Sub->Count_Streams(StreamKind::Menu), 1u);
    EXPECT_EQ(feed.Sub->Count_Streams(StreamKind::Text), 0u);
    EXPECT_EQ(feed.Field(StreamKind::Menu, "Format"), "Timed Text");
    EXPECT_EQ(feed.Field(StreamKind::Menu, "00:01:30.000"), "Intro");
    EXPECT_EQ(feed.Sub->Query_Field_By_Name(StreamKind::Menu, 0, "00:01:35.000").Encode_Utf8(), "");
    const std::uint64_t begin = std::stoull(feed.Field(StreamKind::Menu, "Chapters_Pos_Begin"));
    const std::uint64_t end = std::stoull(feed.Field(StreamKind::Menu, "Chapters_Pos_End"));
    // The empty chapter leaves no field (the stream tables hold no empty value); "Second", the second block of the
    // first sample, is never read.
    EXPECT_EQ(end - begin, 1u);
    EXPECT_EQ(feed.Sub->Count_Streams(StreamKind::Menu, 0), end);
}

TEST(TimedText, TextTrackGivesOnlyItsFormat) {
    sub_parser_feed::Sub_Parser_Feed feed(Parser(false));
    feed.Frame(Sample("Hello"));
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    feed.Finish();
    ASSERT_EQ(feed.Sub->Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(feed.Field(StreamKind::Text, "Format"), "Timed Text");
    EXPECT_EQ(feed.Sub->Count_Streams(StreamKind::Menu), 0u);
}

TEST(TimedText, MoviesEndToEnd) {
    for (const char* name : {"sub.mp4", "tx3g.mp4"}) {
        SCOPED_TRACE(name);
        orbicle::AnalysisList list;
        ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/" + name)), 1u);
        ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
        EXPECT_EQ(list.Get_Field(0, StreamKind::Text, 0, W("Format")).Encode_Utf8(), "Timed Text");
    }
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/chap.mp4")), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Menu, 1, W("00:00:00.000")).Encode_Utf8(), "Intro");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Menu, 1, W("00:00:01.000")).Encode_Utf8(), "Outro");
}

} // namespace timedtext_test
