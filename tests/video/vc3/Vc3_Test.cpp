// VC-3 frames: the compression-ID lookups, the ffmpeg DNxHR fixture through the library and through its MXF and
// QuickTime wrappings, and frames of the VC-3 writer (header fields, time codes, Nexio captions handed to a
// recording stand-in, container trailers, padding, alpha, VBR, unknown IDs).
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/vc3/File_Vc3.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Vc3_Writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vc3_test {

using orbicle::StreamKind;
using Vc3_Run = trelvox_test::Container_Run<orbicle::File_Vc3>;
namespace vw = vc3_writer;

namespace {

// Reads a parser still at hand after its run; Library_Fields gives the same text form for a file
// opened through the library. An empty value shows as "Width=;".
std::string Fields(orbicle::File__Analyze& parser, std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(StreamKind::Video, 0, name).Encode_Utf8() + ';';
    return text;
}

std::string Library_Fields(const std::string& name, std::initializer_list<const char*> names) {
    // A new list for each call, so file index 0 is the fixture just opened.
    orbicle::AnalysisList list;
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
    list.Open(path);
    std::string text;
    for (const char* field : names) {
        vosk::WideString wide;
        wide.Decode_Utf8(field);
        text += std::string(field) + '=' + list.Get_Field(0, StreamKind::Video, 0, wide).Encode_Utf8() + ';';
    }
    return text;
}

// A frame of a known ID at its table size.
std::string Sized_Frame(vw::Frame_Values v) {
    // Active_Lines counts the lines of one field when interlaced, while the size table wants the
    // whole frame: 540 becomes 1080.
    const std::uint32_t lines = v.Interlaced ? 2U * v.Active_Lines : v.Active_Lines;
    // Replaces whatever size the caller set, in this copy only. For an ID without a table entry
    // the lookup gives 0, so tests of unknown IDs call vw::Frame directly.
    v.Size = orbicle::Get_Vc3_Frame_Size(v.Compression_Id, v.Samples_Per_Line, lines);
    return vw::Frame(v);
}

// The caption parser's stand-in: records what it is fed and the aspect ratio, and describes one Text stream.
class Vc3_Cdp_Stub : public orbicle::File__Analyze, public orbicle::Caption_Feed_Settings {
public:
    // The records are static because the parser under test makes the instances through Make and
    // the test never holds one. They outlive a run, so a test has to clear them first.
    static inline std::vector<std::string> Fed;
    static inline std::vector<double> Ratios;
    static inline int Made = 0;

    void Set_Feed_Aspect_Ratio(double ratio) override { Ratios.push_back(ratio); }
    void Parse_Whole_Buffer() override {
        // Takes the bytes from the cursor to the end, by pointer and length so that zero bytes are
        // kept. Each call adds one entry.
        Fed.emplace_back(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor), Buffer_Length - Buffer_Cursor);
        Element_Read_Offset = Buffer_Length - Buffer_Cursor;
        // Only the first call describes the stream; without this check each further caption packet
        // would create another Text stream.
        if (!Is_Accepted()) {
            Accept_Parser("CDP");
            Create_Stream(StreamKind::Text);
            Fill_Field_By_Name_Text(StreamKind::Text, 0, "Format", "EIA-608");
            // The VC-3 parser is expected to put its own path in front of this, giving "VC-3 /
            // Nexio user data / CDP".
            Fill_Field_By_Name_Text(StreamKind::Text, 0, "MuxingMode", "CDP");
        }
    }
    // The arguments are ignored, but the signature has to stay as it is for
    // Set_Caption_Parser_Maker to accept the function.
    static std::unique_ptr<orbicle::File__Analyze> Make(std::uint32_t, double, std::uint8_t) {
        ++Made;
        return std::make_unique<Vc3_Cdp_Stub>();
    }
};

} // namespace

TEST(Vc3, CompressionIdLookups) {
    // Sizes follow the count of 16 by 16 macroblocks, with partial rows rounded up: 120 * 68 =
    // 8160 here. At 3840 by 2160 there are 240 * 135 = 32400, which scales 917504 to 3643030; that
    // is 889.4 units of 4096, so 889 units or 3641344 bytes.
    EXPECT_EQ(orbicle::Get_Vc3_Frame_Size(1271, 1920, 1080), 917504U);
    EXPECT_EQ(orbicle::Get_Vc3_Frame_Size(1271, 3840, 2160), 3641344U); // 3643030 to the nearest 4096
    EXPECT_EQ(orbicle::Get_Vc3_Frame_Size(1274, 320, 240), 8192U);      // 6927, raised to the minimum
    // This ID has a fixed size, so the absurd geometry of 1 by 1 must not change the answer.
    EXPECT_EQ(orbicle::Get_Vc3_Frame_Size(1238, 1, 1), 917504U);
    EXPECT_EQ(orbicle::Get_Vc3_Frame_Size(1236, 1920, 1080), 0U);
    EXPECT_EQ(orbicle::Get_Vc3_Width(1256), 1920);
    EXPECT_EQ(orbicle::Get_Vc3_Height(1256), 1080);
    EXPECT_EQ(orbicle::Get_Vc3_Bit_Depth(1256), 10);
    EXPECT_STREQ(orbicle::Get_Vc3_Colour_Space(1256), "RGB");
    // Zero means that the table holds no value for the ID, so a caller must not use it as a width.
    EXPECT_EQ(orbicle::Get_Vc3_Width(1271), 0); // described from the header
    EXPECT_EQ(orbicle::Get_Vc3_Bit_Depth(1244), 0);
    // The two halves of the name are looked up apart: 1236 and 1275 still get their family before
    // the "@" though nothing follows it, and 1000 gets neither.
    const std::pair<std::uint32_t, const char*> profiles[] = {{1238, "HD@HQ"}, {1274, "RI@LB"},  {1236, "HD@"},
                                                              {1000, "@"},     {1256, "HD@444"}, {1275, "RI@"}};
    for (const auto& [id, text] : profiles)
        EXPECT_EQ(orbicle::Get_Vc3_Profile(id), text) << id;

    // An interlaced DNxHR frame of 540 lines per field is sized for 1080 lines: two follow each other.
    vw::Frame_Values field;
    field.Compression_Id = 1271;
    field.Active_Lines = 540;
    field.Interlaced = true;
    field.Field_Frame_Count = 2;
    Vc3_Run run;
    // The second frame is found only if the first is sized for 1080 lines. Sized for 540 it would
    // end after 458752 bytes, half way through its 917504.
    run.Run(Sized_Frame(field) + Sized_Frame(field));
    EXPECT_EQ(run.Parser.Frame_Count, 2U);
    EXPECT_EQ(Fields(run.Parser, {"Height", "ScanType", "ScanOrder"}),
              "Height=1080;ScanType=Interlaced;ScanOrder=TFF;");
}

TEST(Vc3, FixtureAndItsWrappings) {
    // The bare stream carries no frame rate. BitRate is empty for the same reason, since a
    // constant rate is worked out from frame size and frame rate.
    EXPECT_EQ(Library_Fields("dnxhr-lb-3.dnxhd",
                             {"Format", "Format_Version", "Format_Profile", "Width", "Height", "BitDepth", "ScanType",
                              "ColorSpace", "ChromaSubsampling", "BitRate_Mode", "FrameRate", "BitRate"}),
              "Format=VC-3;Format_Version=Version 3;Format_Profile=RI@LB;Width=320;Height=240;BitDepth=8;"
              "ScanType=Progressive;ColorSpace=YUV;ChromaSubsampling=4:2:2;BitRate_Mode=CBR;FrameRate=;BitRate=;");
    // The wrapper supplies the 25 frames per second, and with it the bit rate: 8192 bytes * 8 * 25
    // = 1638400.
    EXPECT_EQ(Library_Fields("dnxhr-lb-3.mxf", {"Format", "Format_Profile", "FrameRate", "BitRate"}),
              "Format=VC-3;Format_Profile=RI@LB;FrameRate=25.000;BitRate=1638400;");
    EXPECT_EQ(Library_Fields("dnxhr-lb-3.mov", {"Format", "Format_Profile", "Format_Version", "BitDepth",
                                                "ChromaSubsampling", "FrameRate"}),
              "Format=VC-3;Format_Profile=RI@LB;Format_Version=Version 3;BitDepth=8;ChromaSubsampling=4:2:2;"
              "FrameRate=25.000;");
}

TEST(Vc3, HeaderFields) {
    struct Case {
        const char* Name;
        vw::Frame_Values Values;
        std::initializer_list<const char*> Fields;
        std::string Expected;
    };
    vw::Frame_Values hq;
    vw::Frame_Values version_4;
    // With this version the size fields are not taken from the header, so Width is expected empty.
    // The alpha case uses the same ID at the default version and gets 1920.
    version_4.Header_Version = 4;
    version_4.Compression_Id = 1271;
    vw::Frame_Values drop;
    drop.Time_Code_Flags = 0x80;
    // The last argument sets the drop-frame mark, which shows as the semicolon before the frames
    // in 01:00:00;00.
    drop.Time_Code = vw::Time_Code_Bytes(1, 0, 0, 0, true);
    vw::Frame_Values wrong_order = drop;
    // The flag is set at the other end of the byte; the parser has to accept the time code all the
    // same.
    wrong_order.Time_Code_Flags = 0x01;
    wrong_order.Time_Code = vw::Time_Code_Bytes(10, 20, 30, 12, false);
    vw::Frame_Values bad_digits = drop;
    // 70 seconds cannot be a time, so the field must stay empty rather than show a wrong value.
    bad_digits.Time_Code = vw::Time_Code_Bytes(1, 0, 70, 0, false);
    vw::Frame_Values alpha;
    alpha.Compression_Id = 1271;
    alpha.Alpha = true;
    alpha.Par_C = 4;
    // 4 / 3 gives the expected pixel ratio of 1.333.
    alpha.Par_N = 3;
    const Case cases[] = {
        {"1238",
         hq,
         {"Format_Profile", "Width", "Height", "BitDepth", "PixelAspectRatio", "ColorSpace", "ChromaSubsampling"},
         "Format_Profile=HD@HQ;Width=1920;Height=1080;BitDepth=8;PixelAspectRatio=1.000;ColorSpace=YUV;"
         "ChromaSubsampling=4:2:2;"},
        {"version 4",
         version_4,
         {"Format_Version", "Format_Profile", "Width"},
         "Format_Version=Version 4;Format_Profile=RI@HQX;Width=;"},
        {"drop frame", drop, {"TimeCode_FirstFrame"}, "TimeCode_FirstFrame=01:00:00;00;"},
        {"flag in the last bit", wrong_order, {"TimeCode_FirstFrame"}, "TimeCode_FirstFrame=10:20:30:12;"},
        {"digits out of range", bad_digits, {"TimeCode_FirstFrame"}, "TimeCode_FirstFrame=;"},
        {"alpha",
         alpha,
         {"ColorSpace", "ChromaSubsampling", "Width", "PixelAspectRatio"},
         "ColorSpace=YUVA;ChromaSubsampling=4:2:2:4;Width=1920;PixelAspectRatio=1.333;"},
    };
    for (const Case& c : cases) {
        Vc3_Run run;
        run.Run(Sized_Frame(c.Values));
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_EQ(Fields(run.Parser, c.Fields), c.Expected) << c.Name;
    }

    // A header size below 640 and an unknown ID reject a top-level parser.
    vw::Frame_Values small;
    small.Header_Size = 600;
    vw::Frame_Values unknown;
    unknown.Compression_Id = 1236;
    // Set by hand because the table has no size for this ID, which is also why the loop below
    // passes this frame through vw::Frame and the small one through Sized_Frame.
    unknown.Size = 4096;
    for (const std::string& bytes : {Sized_Frame(small), vw::Frame(unknown)}) {
        Vc3_Run run;
        run.Run(bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

// A later frame whose header is damaged (a version of 52, other geometry) is reported; the first header's
// description holds.
TEST(Vc3, DamagedLaterHeaderKeepsTheDescription) {
    vw::Frame_Values good;
    vw::Frame_Values damaged = good;
    damaged.Header_Version = 52;
    damaged.Alpha = true;
    damaged.Bit_Depth_Code = 2;
    const auto names = {"Format_Version", "Format_Profile", "Width", "BitDepth", "ColorSpace"};
    Vc3_Run clean;
    // Both runs are told to parse two frames, so that the second header is really read before the
    // description is closed. It has to be set before Run.
    clean.Parser.Frames_To_Parse = 2;
    clean.Run(Sized_Frame(good) + Sized_Frame(good));
    Vc3_Run run;
    run.Parser.Frames_To_Parse = 2;
    run.Run(Sized_Frame(good) + Sized_Frame(damaged));
    ASSERT_TRUE(run.Parser.Is_Filled());
    EXPECT_EQ(Fields(run.Parser, names), Fields(clean.Parser, names));
    // The comparison with the clean run would also hold if both were empty; this literal value
    // rules that out.
    EXPECT_EQ(Fields(run.Parser, {"Format_Version"}), "Format_Version=Version 3;");
    ASSERT_TRUE(run.Parser.Conformance);
}

TEST(Vc3, SubParserBlocks) {
    // Three frames and a trailer holding the frame size; the container gives the frame rate.
    vw::Frame_Values lb;
    lb.Compression_Id = 1274;
    lb.Samples_Per_Line = 320;
    lb.Active_Lines = 240;
    const std::string frame = Sized_Frame(lb);
    sub_parser_feed::Sub_Parser_Feed feed(orbicle::Make_Vc3_Parser(25));
    // The trailer bytes are 0x2000 = 8192, the size of one frame. The length of 4 is given because
    // the literal starts with a zero byte. The block is 3 * 8192 + 4 bytes and must still count as
    // three frames.
    feed.Frame(frame + frame + frame + std::string("\x00\x00\x20\x00", 4));
    feed.Finish();
    EXPECT_EQ(feed.Field(StreamKind::Video, "FramesPerContainerBlock"), "3");
    // 8192 bytes * 8 * 25 frames per second, with the rate passed to Make_Vc3_Parser.
    EXPECT_EQ(feed.Field(StreamKind::Video, "BitRate"), "1638400");
    EXPECT_EQ(feed.Field(StreamKind::Video, "FrameRate"), "25.000");

    // VBR: no bit rate.
    vw::Frame_Values vbr = lb;
    vbr.Variable_Bit_Rate = true;
    sub_parser_feed::Sub_Parser_Feed vbr_feed(orbicle::Make_Vc3_Parser(25));
    vbr_feed.Frame(Sized_Frame(vbr));
    vbr_feed.Finish();
    EXPECT_EQ(vbr_feed.Field(StreamKind::Video, "BitRate_Mode"), "VBR");
    // The size of one frame says nothing about the others here, so no rate may be derived even
    // though the frame rate is known.
    EXPECT_EQ(vbr_feed.Field(StreamKind::Video, "BitRate"), "");

    // An unknown ID is the whole block, described from its header; padding after the frame is dropped.
    vw::Frame_Values unknown;
    unknown.Compression_Id = 1236;
    unknown.Samples_Per_Line = 1280;
    unknown.Active_Lines = 720;
    unknown.Bit_Depth_Code = 2;
    sub_parser_feed::Sub_Parser_Feed unknown_feed(orbicle::Make_Vc3_Parser(0));
    // Written without Sized_Frame, whose table lookup would give a size of 0 for this ID.
    unknown_feed.Frame(vw::Frame(unknown));
    unknown_feed.Finish();
    EXPECT_EQ(Fields(*unknown_feed.Sub, {"Format_Profile", "Width", "Height", "BitDepth"}),
              "Format_Profile=HD@;Width=1280;Height=720;BitDepth=10;");

    // A container duration of a block shorter than one frame is the frame's own.
    sub_parser_feed::Sub_Parser_Feed short_block(orbicle::Make_Vc3_Parser(0));
    // The 8192-byte frame goes in as two halves of 4096 with the same time stamp. Each states the
    // full 40 ms, so adding them would give 80 ms and 12.5 frames per second instead of 25.
    short_block.Sub->Timing_Pending.DTS = 0;
    short_block.Sub->Timing_Pending.Duration = 40000000;
    short_block.Frame(frame.substr(0, 4096));
    short_block.Sub->Timing_Pending.DTS = 0;
    short_block.Sub->Timing_Pending.Duration = 40000000;
    short_block.Frame(frame.substr(4096));
    short_block.Finish();
    EXPECT_EQ(short_block.Field(StreamKind::Video, "FrameRate"), "25.000");
}

TEST(Vc3, NexioCaptions) {
    orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::Cdp, &Vc3_Cdp_Stub::Make);
    Vc3_Cdp_Stub::Fed.clear();
    Vc3_Cdp_Stub::Ratios.clear();
    Vc3_Cdp_Stub::Made = 0;
    vw::Frame_Values nexio;
    nexio.User_Data_Label = 8;
    nexio.User_Data = vw::Nexio_User_Data();
    Vc3_Run run;
    run.Run(Sized_Frame(nexio) + Sized_Frame(nexio));
    ASSERT_FALSE(Vc3_Cdp_Stub::Fed.empty());
    EXPECT_EQ(Vc3_Cdp_Stub::Fed[0].size(), 73U);
    // 0x96 0x69 is the identifier that opens a caption distribution packet, so the wrapping around
    // it was removed before the bytes were handed on.
    EXPECT_EQ(Vc3_Cdp_Stub::Fed[0].substr(0, 2), "\x96\x69");
    ASSERT_FALSE(Vc3_Cdp_Stub::Ratios.empty());
    // The default frame is 1920 by 1080 with square pixels. The 16.0 keeps the division from being
    // an integer one, which would give 1.
    EXPECT_DOUBLE_EQ(Vc3_Cdp_Stub::Ratios[0], 16.0 / 9);
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "VC-3 / Nexio user data / CDP");

    // Without the packet identifier no caption parser is made.
    Vc3_Cdp_Stub::Made = 0;
    nexio.User_Data = vw::Nexio_User_Data(false);
    Vc3_Run plain;
    plain.Run(Sized_Frame(nexio));
    EXPECT_EQ(Vc3_Cdp_Stub::Made, 0);
    orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::Cdp, nullptr);
}

} // namespace vc3_test
