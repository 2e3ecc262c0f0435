// VC-1 on streams of the VC-1 writer: the frame-rate table, the sequence and entry-point headers, frames cut to their
// header, pulldown and scan order, picture types, the presentation span, the WMV3 header and the per-picture events.
#include "config/Event_Records.h"
#include "parsers/video/vc1/File_Vc1.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Vc1_Writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vc1_test {

using orbicle::StreamKind;
using Vc1_Run = trelvox_test::Container_Run<orbicle::File_Vc1>;
namespace vw = vc1_writer;
using vw::Picture;

namespace {

// The picture types of the per-picture events of an analysis.
struct Vc1_Picture_Types {
    // Values stand in the order the events arrive, so an index here is the picture's place in the
    // stream.
    std::vector<int> Types;

    // Static so that it can serve as a plain callback; the object to fill travels in the integer
    // handle that Register passes.
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        // Copied rather than read through a cast pointer, since a byte pointer promises no
        // alignment for wider types. The code sits in the first four bytes of a record.
        std::memcpy(&code, record, sizeof code);
        // Code and size must both match before the bytes are taken as a Video_Frame_Event_Record;
        // other records are dropped.
        if (code != orbicle::Event_Code_Video_Frame || size != orbicle::Event_Size_Video_Frame) return;
        orbicle::Video_Frame_Event_Record copy{};
        std::memcpy(&copy, record, sizeof copy);
        reinterpret_cast<Vc1_Picture_Types*>(handle)->Types.push_back(copy.Picture_Type);
    }
    // Puts this object's address in the configuration, so the object must stay in place until the
    // run is over. Call it before Run, or the events of the pictures already parsed are missed.
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Vc1_Picture_Types::Receive, this);
    }
};

std::vector<Picture> Repeat(Picture type, std::size_t count) {
    return std::vector<Picture>(count, type);
}

// Joins fields of the first video stream as "Name=value;" in the order asked, so one string
// comparison checks a whole description. A field without a value shows as "FrameRate=;", which
// lets a test demand that nothing was filled.
std::string Fields(orbicle::File__Analyze& parser, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8() + ';';
    return text;
}

} // namespace

TEST(Vc1, FrameRateNumerators) {
    const std::uint32_t expected[9] = {0, 24000, 25000, 30000, 50000, 60000, 48000, 72000, 0};
    for (std::uint8_t code = 0; code < 9; ++code)
        EXPECT_EQ(orbicle::Get_Vc1_Frame_Rate_Numerator(code), expected[code]) << int(code);
    // The largest value the 8-bit code can hold: the lookup has to answer 0 for codes past its
    // table.
    EXPECT_EQ(orbicle::Get_Vc1_Frame_Rate_Numerator(255), 0U);
}

TEST(Vc1, SequenceHeaders) {
    struct Case {
        const char* Name;
        vw::Sequence_Values Values;
        // An initializer_list does not own its names. The arrays behind the braces live as long as
        // the table they initialize, so build a Case in place rather than assigning a list to it
        // later.
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    vw::Sequence_Values rate_1001;
    rate_1001.Framerate_Flag = true;
    rate_1001.Frameratenr = 2;
    // Numerator code 2 is 25000 and this divisor code is 1001: 25000 / 1001 = 24.975.
    rate_1001.Frameratedr = 2;
    vw::Sequence_Values rate_bad_dr = rate_1001;
    // Divisor code 3 has no meaning, so the rate must stay empty although the numerator code is a
    // good one.
    rate_bad_dr.Frameratedr = 3;
    vw::Sequence_Values rate_exp;
    rate_exp.Framerate_Flag = true;
    rate_exp.Framerateind = true;
    // The explicit form counts in steps of 1/32, stored less one: (959 + 1) / 32 = 30.000.
    rate_exp.Framerateexp = 959;
    vw::Sequence_Values buckets;
    buckets.Hrd_Buffers = {4095};
    // A buffer size is (value + 1) * 2^(exponent + 1): here 4096 * 16 = 65536. With exponent 0,
    // the values 99 and 4095 further down give 200 and 8192.
    buckets.Buffer_Size_Exponent = 3;
    vw::Sequence_Values every; // every optional group
    every.Level = 4;
    // Dimensions are stored as half the size less one: (359 + 1) * 2 = 720 and (287 + 1) * 2 =
    // 576.
    every.Max_Coded_Width = 359;
    every.Max_Coded_Height = 287;
    every.Display_Ext = true;
    every.Aspect_Ratio_Flag = true;
    // Code 15 says that the pixel ratio is spelled out by the two sizes that follow: 16 / 15 =
    // 1.067. The display ratio is then 720 / 576 * 16 / 15 = 1.333.
    every.Aspect_Ratio = 15;
    every.Aspect_Horiz_Size = 16;
    every.Aspect_Vert_Size = 15;
    every.Framerate_Flag = true;
    every.Frameratenr = 2;
    every.Frameratedr = 1;
    every.Color_Format_Flag = true;
    every.Hrd_Buffers = {99, 4095};
    every.Buffer_Size_Exponent = 0;
    const Case cases[] = {
        {"frame rate over 1001", rate_1001, {"FrameRate"}, "FrameRate=24.975;"},
        {"frameratedr 3", rate_bad_dr, {"FrameRate"}, "FrameRate=;"},
        {"framerateexp", rate_exp, {"FrameRate"}, "FrameRate=30.000;"},
        {"profile, level and size",
         {},
         {"Format", "Codec", "Format_Profile", "Codec_Profile", "Width", "Height", "BitDepth", "ColorSpace",
          "ChromaSubsampling", "PixelAspectRatio", "ScanType"},
         "Format=VC-1;Codec=VC-1;Format_Profile=Advanced@L3;Codec_Profile=Advanced@L3;Width=1920;Height=1080;"
         "BitDepth=8;ColorSpace=YUV;ChromaSubsampling=4:2:0;PixelAspectRatio=1.000;ScanType=Progressive;"},
        {"leaky bucket", buckets, {"BufferSize"}, "BufferSize=65536;"},
        {"every group",
         every,
         {"Format_Profile", "Width", "Height", "PixelAspectRatio", "DisplayAspectRatio", "FrameRate", "BufferSize"},
         "Format_Profile=Advanced@L4;Width=720;Height=576;PixelAspectRatio=1.067;DisplayAspectRatio=1.333;"
         "FrameRate=25.000;BufferSize=200 / 8192;"},
    };
    const trelvox_test::Legacy_On legacy; // "Codec" and "Codec_Profile"
    for (const Case& c : cases) {
        // A new parser for each case, so that a field filled by one header cannot satisfy the
        // expectation of the next.
        Vc1_Run run;
        run.Run(vw::Stream(c.Values, Repeat(Picture::I, 12), 64));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(Fields(run.Parser, c.Fields), c.Expected) << c.Name;
    }
}

TEST(Vc1, DamagedSequenceHeaders) {
    const trelvox_test::Trace_On trace;
    vw::Sequence_Values forbidden;
    forbidden.Profile = 2;
    vw::Sequence_Values trailing;
    // The length is given because the first byte is zero; built from the bare literal, the string
    // would be empty and the header undamaged.
    trailing.Trailing = std::string("\x00\x07", 2);
    const std::pair<vw::Sequence_Values, const char*> cases[] = {{forbidden, "Forbidden value"},
                                                                 {trailing, "Size error"}};
    for (const auto& [values, message] : cases) {
        Vc1_Run run;
        run.Run(vw::Stream(values, Repeat(Picture::I, 12), 64));
        // The message is looked up in the trace text, which is why tracing is switched on before
        // the runs.
        EXPECT_NE(run.Trace.find(message), std::string::npos) << message;
        // An untrusted sequence header marks nothing: the entry point and the frames are passed over.
        EXPECT_FALSE(run.Parser.Is_Accepted()) << message;
        EXPECT_EQ(run.Parser.Frame_Count, 0U) << message;
    }
}

TEST(Vc1, EntryPointAcceptsAndCutsFrames) {
    // The entry point accepts; no frame is needed.
    const trelvox_test::Trace_On trace;
    Vc1_Run entry;
    // The filler byte 0x5A cannot form a 00 00 01 prefix, so the 800 bytes hold no further start
    // code that could be taken for a frame.
    entry.Run(vw::Sequence_Header() + vw::Entry_Point_Header() + vw::Start_Code(0x0A) + std::string(800, '\x5A'));
    EXPECT_TRUE(entry.Parser.Is_Accepted()) << entry.Trace;
    EXPECT_EQ(entry.Parser.Frame_Count, 0U);
    EXPECT_TRUE(entry.Parser.Entry_Point_Seen);

    // A frame of 5000 bytes is read as its first 16 bytes; the next frame is found again.
    Vc1_Run run;
    run.Run(vw::Stream({}, Repeat(Picture::I, 3), 5000));
    EXPECT_EQ(run.Parser.Frame_Count, 3U);
    // The size in the trace is that of the part kept, not of the 5000 data bytes. Three hits show
    // that each frame was cut, and the check after it that skipping the rest did not count as
    // losing sync.
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Progressive frame (16 bytes)"), 3U);
    EXPECT_EQ(run.Trace.find("Synchronization lost"), std::string::npos);
}

TEST(Vc1, PulldownAndScanOrder) {
    // 29.97 frames per second whose frames repeat T2, T3, B2, B3.
    vw::Sequence_Values pulldown;
    pulldown.Interlace = true;
    pulldown.Pulldown = true;
    pulldown.Framerate_Flag = true;
    pulldown.Frameratenr = 3;
    // 30000 / 1001 = 29.970 is the rate in the header; the expected 23.976 comes from the repeats.
    // Four frames show 2 + 3 + 2 + 3 = 10 fields, the time of five frames, so the rate is 29.970 *
    // 4 / 5.
    pulldown.Frameratedr = 2;
    std::string stream = vw::Sequence_Header(pulldown) + vw::Entry_Point_Header();
    for (int k = 0; k < 16; ++k) {
        vw::Frame_Values v = vw::Frame_Of(pulldown, k == 0 ? Picture::I : Picture::P);
        // Over k = 0 to 3 the flags run top, top with repeat, bottom, bottom with repeat. A
        // repeated field makes three fields and flips the parity the next frame starts with, so
        // the two conditions must keep these periods.
        v.Tff = (k % 4) < 2;
        v.Rff = (k % 2) == 1;
        v.Data_Size = 64;
        stream += vw::Frame_Header(v);
    }
    Vc1_Run run;
    run.Run(stream);
    EXPECT_EQ(Fields(run.Parser, {"ScanOrder", "FrameRate", "ScanType"}),
              "ScanOrder=2:3 Pulldown;FrameRate=23.976;ScanType=Progressive;");

    // Interlaced frames without the pulldown flag: no history, top field first.
    vw::Sequence_Values interlaced;
    interlaced.Interlace = true;
    std::string frames = vw::Sequence_Header(interlaced) + vw::Entry_Point_Header();
    for (int k = 0; k < 12; ++k) {
        vw::Frame_Values v = vw::Frame_Of(interlaced, Picture::I);
        // The sequence flag only allows interlacing; the frame's own coding mode decides. The
        // pulldown stream above sets the same flag, leaves Fcm alone and is described as
        // Progressive.
        v.Fcm = 1;
        v.Data_Size = 64;
        frames += vw::Frame_Header(v);
    }
    Vc1_Run plain;
    plain.Run(frames);
    EXPECT_EQ(Fields(plain.Parser, {"ScanOrder", "ScanType"}), "ScanOrder=TFF;ScanType=Interlaced;");
    EXPECT_TRUE(plain.Parser.Pulldown_History.empty());
}

TEST(Vc1, PictureTypes) {
    // Two fields B/BI (FPTYPE 5), then a skipped picture whose frame counter is not read.
    vw::Sequence_Values s;
    s.Interlace = true;
    s.Pulldown = true;
    s.Tfcntrflag = true;
    std::string stream = vw::Sequence_Header(s) + vw::Entry_Point_Header();
    vw::Frame_Values fields = vw::Frame_Of(s, Picture::B);
    fields.Fcm = 2;
    fields.Fptype = 5;
    fields.Data_Size = 64;
    vw::Frame_Values skipped = vw::Frame_Of(s, Picture::Skipped);
    // Opposite to the field pictures, so the two counts at the end tell the kinds apart. Were a
    // frame counter read here, the bits after it would shift and this flag would be taken from the
    // wrong place.
    skipped.Tff = false;
    skipped.Data_Size = 64;
    for (int k = 0; k < 6; ++k)
        stream += vw::Frame_Header(fields) + vw::Frame_Header(skipped);

    Vc1_Picture_Types events;
    Vc1_Run run;
    // Must come before Run, as the events are raised while the stream is parsed.
    events.Register(run.Config);
    run.Run(stream);
    ASSERT_EQ(events.Types.size(), 12U);
    // The stream alternates, so even entries are the B/BI field pairs, reported as 2, and odd ones
    // the skipped pictures, reported as 3.
    EXPECT_EQ(events.Types[0], 2);
    EXPECT_EQ(events.Types[1], 3);
    EXPECT_EQ(run.Parser.Reference_Frames, 0U);
    // Each skipped picture read its field flags right after PTYPE: bottom field first.
    EXPECT_EQ(run.Parser.Bottom_Field_First_Count, 6U);
    EXPECT_EQ(run.Parser.Top_Field_First_Count, 6U);
}

TEST(Vc1, DurationFromBlocks) {
    vw::Sequence_Values s;
    s.Framerate_Flag = true;
    s.Frameratenr = 2;
    s.Frameratedr = 1;
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Vc1>());
    feed.Sub->Blocks_Are_Whole = true;
    feed.Frame(vw::Sequence_Header(s) + vw::Entry_Point_Header());
    const Picture types[3] = {Picture::I, Picture::P, Picture::P};
    for (int k = 0; k < 3; ++k) {
        // Set anew before each block, in nanoseconds: 0, 40 and 80 ms. The header block above goes
        // in without a time.
        feed.Sub->Timing_Pending.PTS = feed.Sub->Timing_Pending.DTS = 40000000ULL * k;
        feed.Frame(vw::Frame_Header(vw::Frame_Of(s, types[k])));
    }
    feed.Finish();
    // The span from 0 to 80 ms plus the 40 ms that the last frame lasts at 25 frames per second.
    EXPECT_EQ(feed.Field(StreamKind::Video, "Duration"), "120");
    EXPECT_EQ(feed.Field(StreamKind::Video, "FrameRate"), "25.000");
}

TEST(Vc1, Wmv3HeaderAndSimpleProfileFrames) {
    // The 4-byte header as ASF hands it over, at the default parse speed.
    const trelvox_test::Legacy_On legacy; // "Codec"
    sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Vc1>(), 0.5F);
    // The feed owns the parser and holds it by its base type. The cast is valid because a File_Vc1
    // was passed in just above, and the pointer must not outlive the feed.
    auto* parser = static_cast<orbicle::File_Vc1*>(feed.Sub.get());
    parser->Wmv3_Mode = true;
    // The bare header has no start code to synchronise on. These switches have to be set before
    // the first block is fed.
    parser->Must_Synchronise = false;
    parser->Blocks_Are_Whole = true;
    feed.Frame(vw::Simple_Main_Header(1));
    EXPECT_TRUE(parser->Is_Finished());
    EXPECT_EQ(feed.Field(StreamKind::Video, "Codec"), "WMV3");
    EXPECT_EQ(feed.Field(StreamKind::Video, "Format_Profile"), "Main");

    // Kept after its header (parse speed 1), a WMV3 stream passes its frames over: they are not headers.
    sub_parser_feed::Sub_Parser_Feed kept(std::make_unique<orbicle::File_Vc1>());
    auto* wmv3 = static_cast<orbicle::File_Vc1*>(kept.Sub.get());
    wmv3->Wmv3_Mode = true;
    wmv3->Must_Synchronise = false;
    wmv3->Blocks_Are_Whole = true;
    kept.Frame(vw::Simple_Main_Header(1));
    kept.Frame(std::string("\x80\x12\x34\x56\x78", 5)); // profile bits 2 if it were read as a header
    kept.Finish();
    EXPECT_EQ(kept.Field(StreamKind::Video, "Format_Profile"), "Main");
    EXPECT_EQ(kept.Trace.find("Forbidden value"), std::string::npos);

    // Frames after a simple/main header in a start-code stream carry no picture header: type 255 each.
    Vc1_Picture_Types events;
    Vc1_Run run;
    events.Register(run.Config);
    // Simple_Main_Header writes no start code of its own, as the WMV3 feeds above show, so one is
    // put in front here.
    std::string stream = vw::Start_Code(0x0F) + vw::Simple_Main_Header(0) + vw::Entry_Point_Header();
    for (int k = 0; k < 12; ++k)
        stream += vw::Frame_Header(vw::Frame_Of({}, Picture::P)) + std::string(40, '\x5A');
    run.Run(stream);
    ASSERT_EQ(events.Types.size(), 12U);
    // The frames were written with a P header, yet 255 is expected: under this profile the parser
    // must not read those bits as a picture type.
    for (const int type : events.Types)
        EXPECT_EQ(type, 255);
}

} // namespace vc1_test
