// The MPEG video parser as a container's sub-parser: the pictures parsed before the fill, a parser that must
// continue, the second pass of the MXF caption probe, the frames cut for the demux output, and the parser behind
// the containers that carry MPEG video.
#include "Mpegv_Test_Support.h"

#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

namespace mpegv_subparser_test {

using namespace mpegv_test;
using orbicle::StreamKind;
using sub_parser_feed::Sub_Parser_Feed;
using trelvox_test::Read_Fixture;

namespace {

std::unique_ptr<orbicle::File__Analyze> Whole_Frames_Parser(std::uint64_t frames_before_fill = 0) {
    return orbicle::Make_Mpegv_Parser(true, true, nullptr, true, frames_before_fill);
}

orbicle::File_Mpegv& Mpegv(Sub_Parser_Feed& feed) {
    return static_cast<orbicle::File_Mpegv&>(*feed.Sub);
}

} // namespace

// 512 pictures at ParseSpeed 0.3 or more, 1 below; 30 when the creator says so (ASF).
TEST(MpegvSubParser, PicturesBeforeTheFill) {
    const std::vector<std::string> frames = sub_parser_feed::Mpegv_Frames(Read_Fixture("m2v-pal-16x9-21.m2v"));
    ASSERT_EQ(frames.size(), 21U);
    struct Case {
        float Speed;
        std::uint64_t Creator_Count;
        std::uint64_t Expected;
        bool Filled_After_Two;
    };
    for (const Case& c :
         {Case{0.5F, 0, 512, false}, Case{0.3F, 0, 512, false}, Case{0.2F, 0, 1, true}, Case{0.5F, 30, 30, false}}) {
        Sub_Parser_Feed feed(Whole_Frames_Parser(c.Creator_Count), c.Speed);
        feed.Frames({frames[0], frames[1]});
        EXPECT_EQ(Mpegv(feed).Frames_Before_Fill, c.Expected) << c.Speed;
        EXPECT_EQ(feed.Sub->Is_Filled(), c.Filled_After_Two) << c.Speed;
    }
}

// Fed frame by frame, the parser gives the fields it gives on the raw file.
TEST(MpegvSubParser, FramesGiveTheFileFields) {
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    Mpegv_Run raw;
    raw.Run(bytes);
    Sub_Parser_Feed feed(Whole_Frames_Parser());
    feed.Frames(sub_parser_feed::Mpegv_Frames(bytes));
    feed.Finish();
    for (const char* name : {"Format_Profile", "Width", "Height", "DisplayAspectRatio", "FrameRate",
                             "Format_Settings_GOP", "Format_Settings_BVOP", "TimeCode_FirstFrame"})
        EXPECT_EQ(feed.Field(StreamKind::Video, name), raw.Field(StreamKind::Video, name)) << name;
    EXPECT_EQ(feed.Field(StreamKind::Video, "TimeCode_Source"), "Group of pictures header");
    EXPECT_EQ(Mpegv(feed).Pictures_Counted, 21U);

    // Sequence headers carried out of band: only the first frame has one.
    Sub_Parser_Feed out_of_band(orbicle::Make_Mpegv_Parser(true, true, nullptr, false));
    out_of_band.Frames(sub_parser_feed::Mpegv_Frames(bytes, true));
    out_of_band.Finish();
    EXPECT_EQ(out_of_band.Field(StreamKind::Video, "Format_Profile"), "Main@Main");
    EXPECT_EQ(Mpegv(out_of_band).I_Pictures_Without_Init_Data, 0U);
}

// A parser that must continue (inside a program stream) never finishes or jumps by itself.
TEST(MpegvSubParser, MustContinue) {
    const std::vector<std::string> frames = sub_parser_feed::Mpegv_Frames(Read_Fixture("m2v-pal-16x9-21.m2v"));
    Sub_Parser_Feed feed(orbicle::Make_Mpegv_Parser(false, true), 0.1F);
    feed.Sub->Must_Continue = true;
    feed.Frames(frames);
    EXPECT_TRUE(feed.Sub->Is_Filled());
    EXPECT_FALSE(feed.Sub->Is_Finished());
    EXPECT_EQ(feed.Sub->Goto_Offset, orbicle::No_Value);
    EXPECT_EQ(Mpegv(feed).Pictures_Counted, 21U);
}

// The MXF caption probe's call: user data is wanted again and no quick-parse jump is made.
TEST(MpegvSubParser, UserDataSecondPass) {
    const std::vector<std::string> frames = sub_parser_feed::Mpegv_Frames(Read_Fixture("m2v-pal-16x9-21.m2v"));
    Sub_Parser_Feed feed(Whole_Frames_Parser(), 0.2F);
    feed.Frames({frames[0], frames[1]});
    ASSERT_TRUE(feed.Sub->Is_Filled());
    EXPECT_EQ(Mpegv(feed).Wanted[0xB2] & orbicle::File_Mpegv::Want_Payload, 0);
    orbicle::Enable_Mpegv_User_Data_Second_Pass(*feed.Sub);
    EXPECT_NE(Mpegv(feed).Wanted[0xB2] & orbicle::File_Mpegv::Want_Payload, 0);
    EXPECT_TRUE(feed.Sub->Quick_Parse_Done);
}

// With "File_Demux_Unpacketize" the frames are cut at picture and sequence headers (a group of pictures goes with
// the picture after it), a frame that begins with a sequence header is a key frame, frames before the first I
// picture are dropped, and under MXF each buffer is one frame.
TEST(MpegvSubParser, DemuxFrames) {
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
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    const std::vector<std::string> expected = sub_parser_feed::Mpegv_Frames(bytes);

    // A stream that begins with a P picture: its frame is dropped.
    const std::size_t second_picture = bytes.find(std::string("\0\0\1\0", 4), 40);
    const std::size_t third_picture = bytes.find(std::string("\0\0\1\0", 4), second_picture + 4);
    const std::string cut = bytes.substr(second_picture, third_picture - second_picture) + bytes;

    for (const bool mxf : {false, true}) {
        Frame_Capture capture;
        Sub_Parser_Feed feed(orbicle::Make_Mpegv_Parser(false, true, nullptr, !mxf));
        if (mxf) feed.Parent.Stream_Id_Formats[0] = 10;
        feed.Sub->Demux_Level_Mask = 2;
        feed.Sub->Demux_Unpacketize = true;
        feed.Sub->Frame_Check_Active = 1;
        feed.Sub->Demux_Option = 0xFF;
        trelvox_test::Register_Event_Callback(feed.Config, &Frame_Capture::Receive, &capture);
        if (mxf) {
            feed.Frames(expected);
            feed.Finish();
            ASSERT_EQ(capture.Frames.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(capture.Frames[k].first, expected[k]) << k;
        } else {
            for (std::size_t at = 0; at < cut.size(); at += 5000)
                feed.Frame(cut.substr(at, 5000));
            feed.Finish();
            ASSERT_EQ(capture.Frames.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(capture.Frames[k].first, expected[k]) << k;
                EXPECT_EQ(capture.Frames[k].second, expected[k].compare(0, 4, std::string("\0\0\1\xB3", 4)) == 0) << k;
            }
        }
    }
}

} // namespace mpegv_subparser_test
