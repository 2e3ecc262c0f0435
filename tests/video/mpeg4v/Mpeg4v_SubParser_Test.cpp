// MPEG-4 Visual fed by a container or read quickly: the parse speed's VOP counts, the decoder configuration of MP4,
// frames without a layer (MXF, SKM), packed bitstreams of AVI and the demux frames of a program stream.
#include "Mpeg4v_Test_Support.h"

#include "parsers/shared/Stream_Parsers.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

namespace mpeg4v_subparser_test {

using namespace mpeg4v_test;
using orbicle::StreamKind;
using sub_parser_feed::Sub_Parser_Feed;

namespace {

std::string Vop_Of(std::uint8_t type) {
    m4w::Vop_Values v;
    v.Type = type;
    return m4w::Vop(v);
}

orbicle::File_Mpeg4v& Mpeg4v(Sub_Parser_Feed& feed) {
    return static_cast<orbicle::File_Mpeg4v&>(*feed.Sub);
}

} // namespace

// A top-level stream at ParseSpeed 0.5 is filled at its 30th VOP and then reads only the last MiB.
TEST(Mpeg4vSubParser, QuickParse) {
    std::string stream = m4w::Headers();
    for (int k = 0; k < 40; ++k)
        stream += Vop_Of(k == 0 ? 0 : 1);
    const std::uint64_t size = 8 * 0x100000;
    Mpeg4v_Run run(0.5F);
    run.Open(stream, size);
    run.Feed_From(0);
    EXPECT_TRUE(run.Parser.Is_Filled());
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG-4 Visual");
    run.Parser.Finalize_Input();
    EXPECT_LE(run.Bytes_Fed, 0x40000U + 0x100000U);
    EXPECT_GE(run.Bytes_Fed, 0x100000U);
}

// ParseSpeed 0.2: a sub-parser is accepted, filled and asked to finish at its first VOP.
TEST(Mpeg4vSubParser, FirstVopAtLowSpeed) {
    Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(true), 0.2F);
    feed.Frame(m4w::Headers() + Vop_Of(0));
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    EXPECT_TRUE(feed.Sub->Is_Finished());
    EXPECT_EQ(feed.Sub->Frame_Count, 1U);
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "Advanced Simple@L1");
}

// The decoder configuration of an MP4 descriptor (frame limit 1, whole frames) describes the stream.
TEST(Mpeg4vSubParser, DecoderConfiguration) {
    Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(true, 1));
    feed.Frame(m4w::Headers());
    EXPECT_TRUE(feed.Sub->Is_Accepted());
    feed.Finish();
    EXPECT_EQ(Fields(*feed.Sub, StreamKind::Video, {"Format", "Format_Profile", "Width", "Height"}),
              "Format=MPEG-4 Visual;Format_Profile=Advanced Simple@L1;Width=176;Height=144;");
}

// MXF and SKM hand VOPs without a layer: after Init_For_Frame_Input they are parsed.
TEST(Mpeg4vSubParser, FramesWithoutLayer) {
    for (const bool init : {false, true}) {
        Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(true));
        feed.Start();
        if (init) orbicle::Init_Mpeg4v_For_Frame_Input(*feed.Sub);
        feed.Frames({Vop_Of(0), Vop_Of(1), Vop_Of(1)});
        EXPECT_EQ(feed.Sub->Frame_Count, init ? 3U : 0U) << init;
    }
}

// Two VOPs in each block of AVI (a packed bitstream); three are not.
TEST(Mpeg4vSubParser, PackedBitstream) {
    const trelvox_test::Legacy_On legacy; // "Codec_Settings_PacketBitStream"
    for (const int per_block : {1, 2, 3}) {
        Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(true));
        std::vector<std::string> blocks{m4w::Headers()};
        for (int block = 0; block < 4; ++block) {
            std::string bytes;
            for (int k = 0; k < per_block; ++k)
                bytes += Vop_Of(block == 0 && k == 0 ? 0 : 1);
            blocks.push_back(bytes);
        }
        feed.Frames(blocks);
        feed.Finish();
        EXPECT_EQ(Mpeg4v(feed).Most_Vops_In_Block, static_cast<std::uint64_t>(per_block));
        EXPECT_EQ(feed.Field(StreamKind::Video, "MuxingMode"), per_block == 2 ? "Packed bitstream" : "") << per_block;
        EXPECT_EQ(feed.Field(StreamKind::Video, "Codec_Settings_PacketBitStream"), per_block == 2 ? "Yes" : "No");
    }
}

// A stream filled by its container before the first B-VOP gets the run of B-VOPs when it is finished.
TEST(Mpeg4vSubParser, BVopRunAfterEarlyFill) {
    Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(true));
    feed.Frames({m4w::Headers() + Vop_Of(0), Vop_Of(1)});
    orbicle::File__Analyze::Run_Fill_Of(feed.Sub.get());
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Settings_BVOP"), "Yes");
    feed.Frames({Vop_Of(2), Vop_Of(2), Vop_Of(1)});
    feed.Finish();
    EXPECT_EQ(Fields(*feed.Sub, StreamKind::Video, {"Format_Settings", "Format_Settings_BVOP"}),
              "Format_Settings=BVOP2;Format_Settings_BVOP=2;");
}

// With "File_Demux_Unpacketize" a program stream's parser cuts frames at 0xB0, 0xB3 and 0xB6: the headers go with
// the first VOP, every other VOP is a frame, the first frame is a key frame.
TEST(Mpeg4vSubParser, DemuxFrames) {
    struct Frame_Capture {
        std::vector<std::pair<std::string, bool>> Frames;
        static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
            if (size != sizeof(orbicle::Demux_Event_Record)) return;
            orbicle::Demux_Event_Record r;
            std::memcpy(&r, record, sizeof r);
            if (orbicle::Event_Id_Of(r.Header.Code) != orbicle::Event_Id_Demux) return;
            reinterpret_cast<Frame_Capture*>(handle)->Frames.emplace_back(
                std::string(reinterpret_cast<const char*>(r.Data), r.Data_Size), r.Frame_Flag != 0);
        }
    };
    const std::string bytes = trelvox_test::Read_Fixture("m4v-bf2-10.m4v");
    Frame_Capture capture;
    Sub_Parser_Feed feed(orbicle::Make_Mpeg4v_Parser(false));
    feed.Sub->Demux_Level_Mask = 2;
    feed.Sub->Demux_Unpacketize = true;
    feed.Sub->Frame_Check_Active = 1;
    feed.Sub->Demux_Option = 0xFF;
    trelvox_test::Register_Event_Callback(feed.Config, &Frame_Capture::Receive, &capture);
    for (std::size_t at = 0; at < bytes.size(); at += 5000)
        feed.Frame(bytes.substr(at, 5000));
    feed.Finish();
    ASSERT_EQ(capture.Frames.size(), 10U);
    std::string joined;
    for (std::size_t k = 0; k < capture.Frames.size(); ++k) {
        const std::string& frame = capture.Frames[k].first;
        joined += frame;
        EXPECT_EQ(frame.compare(0, 4, std::string(k == 0 ? "\0\0\1\xB0" : "\0\0\1\xB6", 4)), 0) << k;
        EXPECT_EQ(capture.Frames[k].second, k == 0) << k;
        EXPECT_EQ(frame.find(std::string("\0\0\1\xB6", 4), 4 + (k == 0 ? frame.find(std::string("\0\0\1\xB6", 4)) : 0)),
                  std::string::npos)
            << k;
    }
    EXPECT_EQ(joined, bytes);
}

} // namespace mpeg4v_subparser_test
