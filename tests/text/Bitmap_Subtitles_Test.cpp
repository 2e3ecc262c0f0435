// DVB subtitle segments, PGS and RLE streams: the segment walk and its fields, synchronisation, the fill limit and
// the frame cut, and the three parsers inside the transport and program streams of the test writer.
#include "parsers/text/File_DvbSubtitle.h"
#include "parsers/text/File_Pgs.h"
#include "parsers/text/File_Rle.h"

#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bitmap_subtitles_test {

using orbicle::File_DvbSubtitle;
using orbicle::StreamKind;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// High byte first: 720 is 0x02D0 and becomes 0x02 0xD0.
std::string Be16(unsigned value) { return Bytes({static_cast<int>(value >> 8), static_cast<int>(value & 0xFF)}); }

// The length field is computed from the body and so agrees with it; a test that needs a false
// length writes the segment bytes out itself.
std::string Segment(int type, unsigned page, const std::string& body) {
    return Bytes({0x0F, type}) + Be16(page) + Be16(static_cast<unsigned>(body.size())) + body;
}

// A page composition with (region_id, horizontal, vertical) entries.
std::string Page(unsigned page, const std::vector<std::vector<unsigned>>& regions) {
    // Two fixed bytes come before the entries. Each entry becomes six bytes: the id, a zero byte
    // and two 16-bit addresses, so an inner vector must hold at least three values.
    std::string body = Bytes({5, 0x04});
    for (const auto& region : regions)
        body += Bytes({static_cast<int>(region[0]), 0}) + Be16(region[1]) + Be16(region[2]);
    return Segment(0x10, page, body);
}

// A region composition with one object of type 1 (its two pixel codes follow).
std::string Region(unsigned page, int region_id, unsigned width, unsigned height, int depth_code) {
    // The depth code sits two bits up in its byte and stands for a power of two: code 2 is written
    // as 0x08 and reported as a depth of 4, code 3 as 0x0C and a depth of 8. Object type 1 is the
    // 0x40 in the object entry, and it is what makes the two pixel codes at the end part of the
    // entry.
    const std::string body = Bytes({region_id, 0x08}) + Be16(width) + Be16(height) +
                             Bytes({depth_code << 2, 0, 0, 0}) + Be16(1) + Bytes({0x40, 0x10, 0x00, 0x20}) +
                             Bytes({1, 2});
    return Segment(0x11, page, body);
}

// The second byte is the subtitle stream id, which the tests read back as 0. The closing 0xFF is
// the end marker that the fill limit counts, so each call adds exactly one to that count.
std::string Pes_Data(const std::string& segments) { return Bytes({0x20, 0x00}) + segments + Bytes({0xFF}); }

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Library_Field(orbicle::AnalysisList& list, StreamKind kind, const char* name, std::uint64_t pos = 0) {
    return list.Get_Field(0, kind, pos, W(name)).Encode_Utf8();
}

// A transport stream of one program whose elementary stream carries the PES packets.
std::string Transport_Stream(std::uint8_t stream_type, const std::string& descriptors,
                             const std::vector<std::string>& payloads) {
    using namespace ts_writer;
    Writer writer;
    // The PAT sends program 1 to PID 0x100, and the PMT there names 0x101 both as the PCR PID and
    // as the one elementary stream. The tables go first, so that the PID is already declared when
    // its packets arrive.
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{stream_type, 0x101, descriptors}})));
    std::uint64_t pts = 90000;
    for (const std::string& payload : payloads) {
        // The PTS runs at 90 kHz and the PCR at 27 MHz, hence the factor 300: 90000 becomes
        // 27000000, one second on both clocks.
        writer.Pes(0x101, Pes_Packet(0xBD, payload, pts), pts * 300);
        pts += 90000;
    }
    while (writer.Packet_Count() < 16)
        writer.Null_Packets(1);
    return writer.Bytes;
}

std::string Analyse(const std::string& bytes, const char* name, orbicle::AnalysisList& list) {
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(list.Open(W(path)), 1u);
    return path;
}

} // namespace

TEST(DvbSubtitle, RegionsOfPagesAndRegionCompositions) {
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<File_DvbSubtitle>());
    feed.Frame(Pes_Data(Page(1, {{0, 10, 20}}) + Region(1, 0, 720, 80, 2) + Region(1, 3, 100, 50, 3)));
    feed.Frame(Pes_Data(Page(2, {{0, 30, 40}})));
    feed.Finish();
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    ASSERT_EQ(feed.Sub->Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(feed.Field(StreamKind::Text, "Format"), "DVB Subtitle");
    // page 1 region 0, page 1 region 3 (only in a region composition), page 2 region 0 (only in a page
    // composition); the framework joins the values and leaves the empty ones out.
    EXPECT_EQ(feed.Field(StreamKind::Text, "page_id"), "1 / 1 / 2");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_id"), "0 / 3 / 0");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_horizontal_address"), "10 / 30");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_vertical_address"), "20 / 40");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_width"), "720 / 100");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_height"), "80 / 50");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_depth"), "4 / 8");
    EXPECT_EQ(feed.Field(StreamKind::Text, "subtitle_stream_id"), "0 / 0 / 0");
}

// A region seen only in a region composition has no addresses.
TEST(DvbSubtitle, RegionWithoutPage) {
    auto owned = std::make_unique<File_DvbSubtitle>();
    File_DvbSubtitle* parser = owned.get();
    sub_parser_feed::Sub_Parser_Feed feed(std::move(owned));
    feed.Frame(Pes_Data(Region(1, 5, 320, 40, 1)));
    feed.Finish();
    // The maps are keyed by subtitle stream id, page id and region id. The count is asserted first
    // because operator[] would create a missing region 5 with default values, and the next check
    // could then pass for a region that was never parsed.
    ASSERT_EQ(parser->Dvb_Subtitle_Streams[0][1].count(5), 1u);
    EXPECT_FALSE(parser->Dvb_Subtitle_Streams[0][1][5].Seen_In_Page);
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_id"), "5");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_horizontal_address"), "");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_vertical_address"), "");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_width"), "320");
    EXPECT_EQ(feed.Field(StreamKind::Text, "region_depth"), "2");
}

TEST(DvbSubtitle, SynchronisationNeedsASegmentAfterTheHeader) {
    File_DvbSubtitle* parser = nullptr;
    {
        auto owned = std::make_unique<File_DvbSubtitle>();
        parser = owned.get();
        sub_parser_feed::Sub_Parser_Feed feed(std::move(owned));
        // After the two header bytes comes 0x10 where a segment needs its 0x0F, so this frame is
        // not accepted. The good frame after it shows that a failed attempt does not stop a later
        // one.
        feed.Frame(Bytes({0x20, 0x00, 0x10, 0x20, 0x00}));
        EXPECT_FALSE(parser->Is_Accepted());
        feed.Frame(Pes_Data(Page(1, {{0, 1, 2}})));
        EXPECT_TRUE(parser->Is_Accepted());
        feed.Finish();
        EXPECT_EQ(feed.Field(StreamKind::Text, "region_horizontal_address"), "1");
    }
}

TEST(DvbSubtitle, FillLimitFollowsTheParseSpeed) {
    struct Case {
        float Speed;
        std::uint64_t Fields_To_Fill; // the stream is filled after this many end markers
    };
    for (const Case& c : {Case{0.5F, 33}, Case{0.3F, 33}, Case{0.2F, 3}}) {
        SCOPED_TRACE(c.Speed);
        sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<File_DvbSubtitle>(), c.Speed);
        // The loop stops one frame short: for a limit of 33 it feeds 32, the stream must still be
        // open, and the next frame has to fill it. A limit that is off by one in either direction
        // fails here.
        for (std::uint64_t k = 1; k < c.Fields_To_Fill; ++k)
            feed.Frame(Pes_Data(Page(1, {{0, 1, 2}})));
        EXPECT_FALSE(feed.Sub->Is_Filled());
        feed.Frame(Pes_Data(Page(1, {{0, 1, 2}})));
        EXPECT_TRUE(feed.Sub->Is_Filled());
    }
}

TEST(DvbSubtitle, BadLengthsEnd) {
    // The first input claims a body of 0xFFFF bytes and has one. The second has correct segment
    // lengths but bodies too short for their fields: one byte for a region composition, and a page
    // composition with a single byte left for a six-byte region entry. In the third, the repeated
    // 0x0F reads as a segment of length 0x0F0F, which is 3855, with 295 bytes left. The test asks
    // only that parsing finishes.
    for (const std::string& data :
         {Bytes({0x20, 0x00, 0x0F, 0x10, 0x00, 0x01, 0xFF, 0xFF, 0x00}),
          Bytes({0x20, 0x00}) + Segment(0x11, 1, Bytes({1})) + Segment(0x10, 1, Bytes({1, 2, 3})),
          Bytes({0x20, 0x00, 0x0F}) + std::string(300, '\x0F')}) {
        sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<File_DvbSubtitle>());
        feed.Frame(data);
        feed.Finish();
        EXPECT_TRUE(feed.Sub->Is_Finished());
    }
}

TEST(DvbSubtitle, TransportStreamEndToEnd) {
    // Stream type 0x06 means just private PES data, so the subtitling descriptor 0x59 is what
    // identifies the format. After the language come the subtitling type and the composition and
    // ancillary page ids, both 1 to match the page in the payload.
    const std::string descriptor = ts_writer::Descriptor(0x59, "eng" + Bytes({0x10, 0, 1, 0, 1}));
    const std::string ts =
        Transport_Stream(0x06, descriptor, {Pes_Data(Page(1, {{0, 10, 20}}) + Region(1, 0, 720, 80, 2))});
    orbicle::AnalysisList list;
    Analyse(ts, "dvb.ts", list);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "DVB Subtitle");
    // The ID is the PID in decimal: 0x101 is 257.
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "ID"), "257");
}

TEST(Pgs, OneTextStreamHoweverManyDisplaySets) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Pgs>());
    feed.Sub->Must_Continue = true; // as with a full parse: it goes on and adds nothing
    for (int k = 0; k < 10; ++k)
        feed.Frame(Bytes({0x16, 0, 0x13, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0}));
    feed.Finish();
    ASSERT_EQ(feed.Sub->Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(feed.Field(StreamKind::Text, "Format"), "PGS");
    EXPECT_EQ(feed.Sub->Query_Field_By_Name(StreamKind::Text, 0, "Codec").Encode_Utf8(), "PGS");

    orbicle::AnalysisList list;
    // The payloads are one repeated byte and there is no descriptor, so the format has to come
    // from stream type 0x90.
    Analyse(Transport_Stream(0x90, "", {std::string(40, '\x16'), std::string(40, '\x80')}), "pgs.m2ts", list);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "PGS");
}

TEST(Rle, FirstBufferAcceptsAndFinishes) {
    const trelvox_test::Legacy_On legacy;
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Rle>());
    // The 64 equal bytes have no structure to recognise: a single buffer is enough for acceptance,
    // whatever it holds.
    feed.Frame(std::string(64, '\x01'));
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    feed.Finish();
    EXPECT_EQ(feed.Field(StreamKind::General, "Format"), "RLE");
    ASSERT_EQ(feed.Sub->Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(feed.Field(StreamKind::Text, "Format"), "RLE");
    EXPECT_EQ(feed.Field(StreamKind::Text, "Codec"), "RLE");

    // A program stream with private stream 1 sub-stream 0x20.
    using namespace ts_writer;
    std::string ps = Pack_Header(0, 25200) + System_Header(0, 0, Bytes({0xBD, 0xE0, 0x00}));
    for (int k = 0; k < 4; ++k)
        ps += Pack_Header(900 * k, 25200) + Pes_Packet(0xBD, Bytes({0x20}) + std::string(200, '\x11'), 90000 + k);
    ps += Bytes({0x00, 0x00, 0x01, 0xB9});
    orbicle::AnalysisList list;
    Analyse(ps, "rle.mpg", list);
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Text), 1u);
    EXPECT_EQ(Library_Field(list, StreamKind::Text, "Format"), "RLE");
}

} // namespace bitmap_subtitles_test
