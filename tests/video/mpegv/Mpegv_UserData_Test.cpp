// User data of MPEG video streams, with recording stand-ins in place of the caption and AFD parsers: captions
// handed over in presentation order with their times and demux events, the forward move of a stuck queue, SCTE 20
// payloads per field, the AFD frame shape, bar data, the caption streams' muxing texts, the bound on waiting caption
// bytes, the container's ancillary data, and the encoder signatures.
#include "Mpegv_Test_Support.h"

#include "parsers/container/mpegsys/File_MpegPs.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

namespace mpegv_userdata_test {

using namespace mpegv_test;
using orbicle::Caption_Parser_Kind;
using orbicle::StreamKind;

namespace {

constexpr std::uint64_t Frame = 40000000; // ns at 25 frames per second

// The marker byte that Ga94_Captions put in the first cc_data triplet (after the "GA94", type, flags and em_data).
int Marker_Of(const Fed_Payload& fed) {
    return fed.Bytes.size() > 4 ? static_cast<std::uint8_t>(fed.Bytes[3]) & 0x7F : -1;
}

std::string Picture(std::uint16_t reference, std::uint8_t type, const std::string& user_data,
                    const scw::Coding_Ext& coding = {}) {
    return scw::Picture_Header({reference, type}) + scw::Picture_Coding_Extension(coding) + user_data + scw::Slice();
}

// Demux events with their stream id.
struct Demux_Blocks {
    std::vector<std::pair<std::uint64_t, std::string>> Blocks;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record r;
        std::memcpy(&r, record, sizeof r);
        if (orbicle::Event_Id_Of(r.Header.Code) != orbicle::Event_Id_Demux || r.Header.Stream_Id_Depth == 0) return;
        reinterpret_cast<Demux_Blocks*>(handle)->Blocks.emplace_back(
            r.Header.Stream_Ids[r.Header.Stream_Id_Depth - 1],
            std::string(reinterpret_cast<const char*>(r.Data), r.Data_Size));
    }
};

} // namespace

// B pictures that carry their captions before the I picture they are shown before: the A/53 parser gets them in
// presentation order once every slot up to the last picture holds its payload, each with the time moved back by
// its distance from the last, and each goes to the demux output at level 8.
TEST(MpegvUserData, CaptionsInPresentationOrder) {
    const Stand_In_Guard guard;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    const std::pair<std::uint16_t, std::uint8_t> pictures[] = {{2, 1}, {0, 3}, {1, 3}, {5, 2}, {3, 3}, {4, 3}};
    for (const auto& [reference, type] : pictures)
        bytes += Picture(reference, type, scw::Ga94_Captions(static_cast<std::uint8_t>(reference)));
    Demux_Blocks demux;
    Mpegv_Run run;
    run.Parser.Demux_Option = 0xFF;
    trelvox_test::Register_Event_Callback(run.Config, &Demux_Blocks::Receive, &demux);
    run.Run(Padded(bytes));

    const Made_Stand_In* a53 = Stand_In_Guard::Find(Caption_Parser_Kind::DtvccTransport, 1);
    ASSERT_NE(a53, nullptr);
    ASSERT_EQ(a53->Fed.size(), 6U);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(Marker_Of(a53->Fed[k]), static_cast<int>(k));
        EXPECT_EQ(a53->Fed[k].DTS, k * Frame) << k;
        EXPECT_NEAR(a53->Fed[k].Aspect_Ratio, 16.0 / 9, 0.001);
    }
    std::size_t caption_blocks = 0;
    for (const auto& [id, block] : demux.Blocks) {
        if (id != 0x4741393400000003ULL) continue;
        ASSERT_LT(caption_blocks, a53->Fed.size());
        EXPECT_EQ(block, a53->Fed[caption_blocks++].Bytes);
    }
    EXPECT_EQ(caption_blocks, 6U);
    EXPECT_TRUE(run.Parser.Caption_Data_Seen);
}

// Captions every other picture hold the queue at the first slot without; past 8 slots the queue moves forward to
// the picture whose captions come, and hands them over.
TEST(MpegvUserData, QueueMovesForwardPastEightSlots) {
    const Stand_In_Guard guard;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    for (std::uint16_t k = 0; k < 24; ++k)
        bytes += Picture(k, k == 0 ? 1 : 2, k % 2 == 0 ? scw::Ga94_Captions(static_cast<std::uint8_t>(k)) : "");
    Mpegv_Run run;
    run.Run(Padded(bytes));
    const Made_Stand_In* a53 = Stand_In_Guard::Find(Caption_Parser_Kind::DtvccTransport, 1);
    ASSERT_NE(a53, nullptr);
    std::vector<int> markers;
    for (const Fed_Payload& fed : a53->Fed)
        markers.push_back(Marker_Of(fed));
    EXPECT_EQ(markers, (std::vector<int>{0, 10, 20}));
    // The captions of picture 22 wait for picture 21's; those left behind were let go.
    EXPECT_EQ(run.Parser.Caption_Bytes_Held, 9U);
}

// Two SCTE 20 payloads in one frame picture of an interlaced sequence (one per field) are fed in order, with the
// flags of that frame.
TEST(MpegvUserData, Scte20PayloadsPerField) {
    const Stand_In_Guard guard;
    scw::Sequence_Ext interlaced;
    interlaced.Progressive = false;
    scw::Coding_Ext frame;
    frame.Progressive = false;
    frame.Top_Field_First = true;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension(interlaced) + scw::Group_Of_Pictures();
    const std::string first = scw::User_Data(std::string("\x03\x81\x11\x12", 4));
    const std::string second = scw::User_Data(std::string("\x03\x82\x22\x23", 4));
    bytes += Picture(0, 1, first + second, frame) + Picture(1, 2, first + second, frame);
    Mpegv_Run run;
    run.Run(Padded(bytes));
    const Made_Stand_In* scte20 = Stand_In_Guard::Find(Caption_Parser_Kind::Scte20, 0);
    ASSERT_NE(scte20, nullptr);
    ASSERT_EQ(scte20->Fed.size(), 4U);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(scte20->Fed[k].Bytes, std::string(k % 2 == 0 ? "\x81\x11\x12" : "\x82\x22\x23")) << k;
        EXPECT_EQ(scte20->Fed[k].Flags.Picture_Structure, 3);
        EXPECT_EQ(scte20->Fed[k].Flags.Progressive_Sequence, 0);
        EXPECT_EQ(scte20->Fed[k].Flags.Progressive_Frame, 0);
        EXPECT_EQ(scte20->Fed[k].Flags.Top_Field_First, 1);
        EXPECT_EQ(scte20->Fed[k].Flags.Repeat_First_Field, 0);
    }
}

// DTG1 active format description in a 720x576 stream: code 3 is a 16:9 frame, code 2 a 4:3 one. GA94 type 6 goes
// to the bar-data parser.
TEST(MpegvUserData, ActiveFormatAndBarData) {
    for (const auto& [code, shape] : {std::pair<std::uint8_t, std::uint8_t>{3, 1}, {2, 0}}) {
        const Stand_In_Guard guard;
        scw::Sequence sequence;
        sequence.Aspect_Ratio = code;
        std::string bytes = scw::Sequence_Header(sequence) + scw::Sequence_Extension() + scw::Group_Of_Pictures();
        bytes += Picture(0, 1,
                         scw::User_Data(std::string("DTG1\x41\xF8", 6)) +
                             scw::User_Data(std::string("GA94\x06\x1F\x00\x10", 8)));
        Mpegv_Run run;
        run.Run(Padded(bytes));
        const Made_Stand_In* afd = Stand_In_Guard::Find(Caption_Parser_Kind::AfdBarData, 1);
        ASSERT_NE(afd, nullptr);
        EXPECT_EQ(afd->Frame_Shape, shape);
        ASSERT_EQ(afd->Fed.size(), 1U);
        EXPECT_EQ(afd->Fed[0].Bytes, std::string("\x41\xF8", 2));
        const Made_Stand_In* bars = Stand_In_Guard::Find(Caption_Parser_Kind::AfdBarData, 2);
        ASSERT_NE(bars, nullptr);
        ASSERT_EQ(bars->Fed.size(), 1U);
        EXPECT_EQ(bars->Fed[0].Bytes, std::string("\x1F\x00\x10", 3));
        // The AFD parsers' Video streams are imported into the stream's.
        EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription"), "8");
    }
}

// The Text stream of A/53 captions is "A/53 / " and the caption parser's own muxing; DVD captions keep the
// parser's.
TEST(MpegvUserData, CaptionStreamsMuxingMode) {
    const Stand_In_Guard guard;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    bytes += Picture(0, 1, scw::Ga94_Captions(0) + scw::User_Data(std::string("\x43\x43\x01\xF8\x8A\x12\x34", 7)));
    Mpegv_Run run;
    run.Run(Padded(bytes));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2U);
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", 0), "A/53 / CEA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", 1), "CEA-608");
    const Made_Stand_In* dvd = Stand_In_Guard::Find(Caption_Parser_Kind::DtvccTransport, 2);
    ASSERT_NE(dvd, nullptr);
    ASSERT_EQ(dvd->Fed.size(), 1U);
    EXPECT_EQ(dvd->Fed[0].Bytes, std::string("\x8A\x12\x34", 3));
}

// A picture with a thousand user data elements whose captions cannot be handed over yet: what waits stays within
// 1 MiB, the rest is dropped with a note.
TEST(MpegvUserData, WaitingCaptionsAreBounded) {
    const Stand_In_Guard guard;
    const trelvox_test::Trace_On trace;
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    std::string user_data;
    const std::string payload = std::string("GA94\x03", 5) + std::string(1200, '\x41');
    for (int k = 0; k < 1000; ++k)
        user_data += scw::User_Data(payload);
    bytes += Picture(1, 1, user_data); // slot 0 never gets its picture
    Mpegv_Run run;
    run.Run(bytes);
    EXPECT_GT(run.Parser.Caption_Bytes_Held, 1000000U);
    EXPECT_LE(run.Parser.Caption_Bytes_Held, orbicle::File_Mpegv::Caption_Bytes_Limit);
    EXPECT_NE(run.Trace.find("too much waiting for reordering"), std::string::npos);
    const Made_Stand_In* a53 = Stand_In_Guard::Find(Caption_Parser_Kind::DtvccTransport, 1);
    EXPECT_TRUE(a53 == nullptr || a53->Fed.empty());
}

// The container's ancillary-data parser: told the aspect ratio and the frame rate, it hands over one queued AFD
// block per picture.
TEST(MpegvUserData, AncillaryBlocksOnePerPicture) {
    const Stand_In_Guard guard;
    auto ancillary = std::make_unique<Ancillary_Stand_In>();
    Ancillary_Stand_In& feed = *ancillary;
    feed.Queue.push_back({0x01, 0x02});
    feed.Queue.push_back({0x03, 0x04});
    std::unique_ptr<orbicle::File__Analyze> slot = std::move(ancillary);
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    for (std::uint16_t k = 0; k < 3; ++k)
        bytes += Picture(k, k == 0 ? 1 : 2, "");
    Mpegv_Run run;
    run.Parser.Ancillary_Slot = &slot;
    run.Run(Padded(bytes));
    const Made_Stand_In* afd = Stand_In_Guard::Find(Caption_Parser_Kind::AfdBarData, 3);
    ASSERT_NE(afd, nullptr);
    ASSERT_EQ(afd->Fed.size(), 2U);
    EXPECT_EQ(afd->Fed[0].Bytes, std::string("\x01\x02", 2));
    EXPECT_EQ(afd->Fed[1].Bytes, std::string("\x03\x04", 2));
    EXPECT_TRUE(feed.Queue.empty());
    EXPECT_NEAR(feed.Aspect_Ratio, 16.0 / 9, 0.001);
    EXPECT_DOUBLE_EQ(feed.Frame_Rate, 25.0);
    EXPECT_TRUE(run.Parser.Caption_Data_Seen);
}

// Captions in the video of a program stream widen the program stream's window, once.
TEST(MpegvUserData, ProgramStreamWindowWidensForCaptions) {
    std::string video = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    for (std::uint16_t k = 0; k < 20; ++k)
        video += scw::Picture_Header({k, std::uint8_t(k == 0 ? 1 : 2)}) + scw::Picture_Coding_Extension() +
                 scw::Ga94_Captions(static_cast<std::uint8_t>(k)) + scw::Slice(1, std::string(300, '\x31'));
    std::string program = ts_writer::Pack_Header(0, 25200) + ts_writer::System_Header(0, 1, std::string("\xE0", 1));
    for (std::size_t at = 0, k = 0; at < video.size(); at += 1000, ++k)
        program += ts_writer::Pack_Header(k * 300, 25200) +
                   ts_writer::Pes_Packet(0xE0, video.substr(at, 1000), 90000 + k * 3600);
    program += std::string("\x00\x00\x01\xB9", 4);
    trelvox_test::Container_Run<orbicle::File_MpegPs> run;
    run.Run(program);
    EXPECT_TRUE(run.Parser.Caption_Data_Seen);
    // The window of a 10.08 Mbit/s stream, widened (four times, or as far as its bound allows) and only once.
    const std::uint64_t window = 25200 * 200;
    EXPECT_GT(run.Parser.Analysis_Window, window);
    EXPECT_LE(run.Parser.Analysis_Window, window * 4);
}

TEST(MpegvUserData, EncoderTexts) {
    struct Case {
        std::vector<std::string> Texts;
        std::string Expected;
    };
    const Case cases[] = {
        {{"encoded by TMPGEnc (ver. 2.5)"},
         "Encoded_Library=encoded by TMPGEnc (ver. 2.5);Encoded_Library_Name=TMPGEnc;Encoded_Library_Version=2.5;"},
        {{"encoded by TMPGEnc (ver. 2.5)", "build 1234"},
         "Encoded_Library=encoded by TMPGEnc (ver. 2.5) build 1234;Encoded_Library_Name=TMPGEnc;"
         "Encoded_Library_Version=2.5;"},
        {{"Created with Nero 7 Digital"},
         "Encoded_Library=Created with Nero 7 Digital;Encoded_Library_Name=Ahead Nero;Encoded_Library_Version=;"},
        {{"MPEG Encoder v1.2 by Tavernsol"},
         "Encoded_Library=MPEG Encoder v1.2 by Tavernsol;Encoded_Library_Name=MPEG Encoder by Tavernsol;"
         "Encoded_Library_Version=1.2;"},
        {{"abc"}, "Encoded_Library=;Encoded_Library_Name=;Encoded_Library_Version=;"},
    };
    for (const Case& c : cases) {
        std::string user_data;
        for (const std::string& text : c.Texts)
            user_data += scw::User_Data(text);
        const std::string bytes =
            scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures() + Picture(0, 1, user_data);
        Mpegv_Run run;
        run.Run(Padded(bytes));
        EXPECT_EQ(Fields(run.Parser, StreamKind::Video,
                         {"Encoded_Library", "Encoded_Library_Name", "Encoded_Library_Version"}),
                  c.Expected)
            << c.Texts[0];
    }
}

} // namespace mpegv_userdata_test
