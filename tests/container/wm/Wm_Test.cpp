#include "support/Asf_Writer.h"
#include "support/Parser_Run.h"

#include "parsers/container/wm/File_Wm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wm_test {

namespace {

using namespace asf_writer;
using orbicle::StreamKind;
using Wm_Run = trelvox_test::Container_Run<orbicle::File_Wm>;

constexpr std::uint32_t Packet_Size = 256;
constexpr std::uint64_t Code_Timecode_Index = 0xD03FB73C4A0C0348;
constexpr std::uint64_t Code_Marker = 0x01CD87F451A9CF11;
constexpr std::uint64_t Code_Codec_List = 0x4052D1861D31D011;
constexpr std::uint64_t Code_Padding = 0x74D40618DFCA0945;
constexpr std::uint64_t Code_Language_List = 0xA946437CE0EFFC4B;
constexpr std::uint64_t Code_Stream_Properties = 0x9107DCB7B7A9CF11;
constexpr std::uint64_t Code_Timestamp_Extension = 0xB7BE3511393A8A47;

// Records, for every buffer fed to it, its size and whether the container said it ends a frame.
class Recording_Parser : public orbicle::File__Analyze {
public:
    void Parse_Whole_Buffer() override {
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        if (held != 0) Whole.push_back(Blocks_Are_Whole);
        Element_Read_Offset = held;
    }
    std::vector<bool> Whole;
};

std::string Simple_Header(const std::vector<std::string>& extra, std::uint32_t packet_size = Packet_Size) {
    std::vector<std::string> children = {File_Properties(20000000, 0, packet_size)};
    children.insert(children.end(), extra.begin(), extra.end());
    return Header(children);
}

// Feeds the header, lets the test touch the parser's state, then feeds the rest.
template <typename Touch>
void Run_In_Two_Steps(Wm_Run& run, const std::string& header, const std::string& rest, Touch touch) {
    static thread_local std::string file;
    file = header + rest;
    run.Open(file);
    trelvox_test::Reader_Feed feed{header.size()};
    trelvox_test::Feed_Like_A_Reader(run.Parser, file, file.size(), 0, header.size(), feed);
    touch(run.Parser);
    run.Feed_From(header.size());
    run.Parser.Finalize_Input();
}

TEST(Wm, VideoAndAudioFixtureIsDescribed) {
    const trelvox_test::Legacy_On legacy;
    Wm_Run run;
    run.Run(trelvox_test::Read_Fixture("asf-wmv2-wma2.asf"));
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Windows Media");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "1046");
    EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate_Maximum"), "328000");
    EXPECT_EQ(run.Field(StreamKind::General, "HeaderSize"), "821");
    EXPECT_EQ(run.Field(StreamKind::General, "DataSize"), "73650");
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Tape 12");
    EXPECT_EQ(run.Field(StreamKind::General, "Performer"), "Archive");
    EXPECT_NE(run.Field(StreamKind::General, "InternetMediaType"), "audio/x-ms-wma");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Video, "StreamOrder"), "0");
    EXPECT_EQ(run.Field(StreamKind::Video, "Codec"), "WMV2");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    // The span of the 25 frames' presentation times (the stream's size over its bit rate would give 26).
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "25");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID"), "2");
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder"), "1");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "WMA");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
}

TEST(Wm, AudioOnlyFileStopsAtTheFirstPacket) {
    Wm_Run run;
    run.Run(trelvox_test::Read_Fixture("asf-wma2-only.asf"));
    EXPECT_EQ(run.Field(StreamKind::General, "InternetMediaType"), "audio/x-ms-wma");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "1021");
    EXPECT_EQ(run.Parser.Packet_Count, 1u);
}

TEST(Wm, HeaderObjects) {
    const std::string packet = Packet({{{1, 0, 0, {}, std::string(40, 'x')}}}, Packet_Size);
    const std::string stream = Audio_Stream(1, 0x161);
    const std::string timecode_body = Le32(0) + Le16(1) + Le32(1) + Le16(1) + Le16(0) + Le32(1) + Le16(0) + Le64(0);
    const auto timecode_index = [&](std::uint32_t first) {
        return Object(Code_Timecode_Index, timecode_body + Le32(first) + Le32(0));
    };
    const std::string marker_list =
        Object(Code_Marker, Guid(0) + Le32(1000) + Le16(0) + Le16(0) + std::string(30, '\0'));
    const std::string codec_list =
        Object(Code_Codec_List, Guid(0) + Le32(2) + Le16(1) + Le16(2) + Utf16("V9") + Le16(0) + Le16(0) + Le16(2) +
                                    Le16(3) + Utf16("WMA") + Le16(4) + Utf16("Good") + Le16(0));
    const std::string embedded = Extended_Stream_Properties(5, 0, 0, {}, Video_Stream(5, 64, 48, "WMV2"));
    const std::string padding = Object(Code_Padding, std::string(4000, '\0'));

    struct Case {
        const char* Name;
        std::string File;
        StreamKind Kind;
        const char* Field;
        std::string Expected;
    };
    const std::string small_data_near_start = Simple_Header({stream}) + Data({packet}, 100) + std::string(4000, '\0');
    const std::string small_data_late = Header({File_Properties(20000000, 0, Packet_Size), stream, padding}) +
                                        Data({packet}, 100) + std::string(100, '\0');
    const std::vector<Case> cases = {
        {"small Data size near the start", small_data_near_start, StreamKind::General, "DataSize",
         std::to_string(small_data_near_start.size() - Simple_Header({stream}).size())},
        {"small Data size in the second half", small_data_late, StreamKind::General, "DataSize", "100"},
        {"preroll above the duration", Header({File_Properties(10000000, 2000, Packet_Size)}), StreamKind::General,
         "Duration", ""},
        {"preroll below the duration", Header({File_Properties(10000000, 200, Packet_Size)}), StreamKind::General,
         "Duration", "800"},
        {"time code index", Simple_Header({}) + timecode_index(0x01020304), StreamKind::Other, "TimeCode_FirstFrame",
         "01:02:03:04"},
        {"time code index type", Simple_Header({}) + timecode_index(0x01020304), StreamKind::Other, "Format", "WM TC"},
        {"time code of a bad digit", Simple_Header({}) + timecode_index(0x0102030A), StreamKind::Other,
         "TimeCode_FirstFrame", ""},
        {"codec list of audio", Simple_Header({stream, codec_list}), StreamKind::Audio, "CodecID_Description",
         "WMA - Good"},
        {"embedded stream properties", Simple_Header({Header_Extension({embedded})}), StreamKind::Video, "ID", "5"},
        {"maximum bit rate", Header({File_Properties(10000000, 0, Packet_Size, 256000)}), StreamKind::General,
         "OverallBitRate_Maximum", "256000"},
        // A writer that does not know the rate writes all ones.
        {"maximum bit rate not known", Header({File_Properties(10000000, 0, Packet_Size, 0xFFFFFFFF)}),
         StreamKind::General, "OverallBitRate_Maximum", ""},
    };
    for (const Case& c : cases) {
        Wm_Run run;
        run.Run(c.File);
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected) << c.Name << "\n" << run.All_Fields();
    }

    Wm_Run run;
    run.Run(Simple_Header({marker_list}));
    EXPECT_NE(run.All_Fields().find("Markers_Count"), std::string::npos) << run.All_Fields();
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u);
}

TEST(Wm, StreamProperties) {
    {
        Wm_Run run;
        run.Run(Simple_Header({Audio_Stream(0x8003, 0x161, std::string(10, '\x07'))}));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Encryption"), "Encrypted");
        EXPECT_EQ(run.Field(StreamKind::Audio, "ID"), "3");
    }
    {
        Wm_Run run;
        run.Config.Set_File_Demux_InitData(true);
        run.Run(Simple_Header({Audio_Stream(1, 0x161, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10))}));
        EXPECT_EQ(run.Field(StreamKind::Audio, "Demux_InitBytes"), "AQIDBAUGBwgJCg==");
    }
}

TEST(Wm, MediaObjectSplitOverThreePayloadsCompletesWithTheThird) {
    const std::string header = Simple_Header({Video_Stream(1, 64, 48, "WMV3")});
    std::vector<std::string> packets;
    for (int k = 0; k < 3; ++k)
        packets.push_back(Packet({{{1, 0, 0, Replicated(300, 40), std::string(100, 'v')}}}, Packet_Size));
    Wm_Run run;
    Recording_Parser* recorder = nullptr;
    Run_In_Two_Steps(run, header, Data(packets), [&](orbicle::File_Wm& parser) {
        auto owned = std::make_unique<Recording_Parser>();
        recorder = owned.get();
        parser.Streams[1].Parser = std::move(owned);
    });
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->Whole, (std::vector<bool>{false, false, true}));
}

TEST(Wm, PacketProblems) {
    const trelvox_test::Trace_On trace;
    const std::string header = Simple_Header({Video_Stream(1, 64, 48, "WMV2")});
    struct Case {
        const char* Name;
        Packet_Layout Spec;
        const char* Message;
    };
    Packet_Layout padding_equals_rest{{{1, 0, 0, {}, std::string(10, 'v')}}};
    padding_equals_rest.Padding = Packet_Size - 16;
    Packet_Layout no_width{{{1, 0, 0, {}, std::string(10, 'v')}}};
    no_width.Property_Flags = 0x4D; // media object number length type 0
    const std::vector<Case> cases = {{"padding", padding_equals_rest, "Padding size problem"},
                                     {"length type 0", no_width, "Media Object Number"}};
    for (const Case& c : cases) {
        Wm_Run run;
        run.Run(header + Data({Packet(c.Spec, Packet_Size)}));
        EXPECT_NE(run.Trace.find(c.Message), std::string::npos) << c.Name;
        EXPECT_EQ(run.Parser.Packet_Count, 1u) << c.Name;
    }
}

TEST(Wm, PacketWithoutErrorCorrectionData) {
    // The first byte is then the payload parsing information's length type flags.
    Packet_Layout layout{{{1, 0, 0, Replicated(100, 0), std::string(100, 'v')}}};
    layout.Error_Correction = false;
    Wm_Run run;
    Recording_Parser* recorder = nullptr;
    Run_In_Two_Steps(run, Simple_Header({Video_Stream(1, 64, 48, "WMV3")}), Data({Packet(layout, Packet_Size)}),
                     [&](orbicle::File_Wm& parser) {
                         auto owned = std::make_unique<Recording_Parser>();
                         recorder = owned.get();
                         parser.Streams[1].Parser = std::move(owned);
                     });
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->Whole, (std::vector<bool>{true}));
}

TEST(Wm, TimestampExtensionGivesTheDelay) {
    const std::string header = Simple_Header(
        {Video_Stream(1, 64, 48, "WMV2"),
         Header_Extension({Extended_Stream_Properties(1, 0, 400000, {{Code_Timestamp_Extension, 0xFFFF}})})});
    const std::string extension = Le16(0) + Le32(0) + Le32(0) + Le64(12340000) + Le64(~0ULL) + std::string(16, '\0');
    const std::string packet = Packet({{{1, 0, 0, Replicated(50, 0) + extension, std::string(50, 'v')}}}, Packet_Size);
    Wm_Run run;
    Run_In_Two_Steps(run, header, Data({packet}),
                     [](orbicle::File_Wm& parser) { parser.Streams[1].Parser = std::make_unique<Recording_Parser>(); });
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "1234");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Source"), "Container");
}

TEST(Wm, FrameRateFromPresentationTimes) {
    struct Step {
        std::uint32_t Ms;
        int Count;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::uint64_t Average;
        bool Interlaced;
        const char* Field;
        const char* Expected;
    };
    const std::vector<Case> cases = {
        {"40 ms", {{40, 40}}, 0, false, "FrameRate", "25.000"},
        {"33 and 34 ms", {{33, 40}, {34, 20}}, 0, false, "FrameRate", "30.000"},
        {"1 ms", {{1, 40}}, 333667, false, "FrameRate", "29.970"},
        {"1 ms interlaced", {{1, 40}}, 333667, true, "FrameRate", "14.985"},
        {"three steps", {{30, 5}, {40, 5}, {50, 5}}, 0, false, "FrameRate_Mode", "VFR"},
        {"too few", {{40, 10}}, 400000, false, "FrameRate", "25.000"},
    };
    for (const Case& c : cases) {
        Wm_Run run;
        Run_In_Two_Steps(run, Simple_Header({Video_Stream(1, 64, 48, "WMV2")}), {}, [&](orbicle::File_Wm& parser) {
            orbicle::Wm_StreamEntry& entry = parser.Streams[1];
            std::uint32_t time = 1000;
            entry.Presentation_Times.insert(time);
            for (const Step& step : c.Steps)
                for (int k = 0; k < step.Count; ++k)
                    entry.Presentation_Times.insert(time += step.Ms);
            entry.Average_Time_Per_Frame = c.Average;
            if (c.Interlaced) {
                auto sub = std::make_unique<Recording_Parser>();
                sub->Attach_Analysis(&run.Config, nullptr);
                sub->Create_Stream(StreamKind::Video);
                sub->Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
                entry.Parser = std::move(sub);
            }
        });
        EXPECT_EQ(run.Field(StreamKind::Video, c.Field), c.Expected) << c.Name << "\n" << run.All_Fields();
    }
}

TEST(Wm, LanguagesAndMetadata) {
    const std::string languages =
        Object(Code_Language_List, Le16(2) + std::string(1, '\x0A') + Utf16("en-us") + std::string(1, '\0'));
    const std::string header = Simple_Header(
        {Video_Stream(1, 64, 48, "WMV2"), Extended_Content_Description({Descriptor("WM/Language", 0, "fr")}),
         Header_Extension({languages, Extended_Stream_Properties(1, 3, 0),
                           Metadata({Metadata_Record(1, "IsVBR", ""), Metadata_Record(1, "AspectRatioX", "4"),
                                     Metadata_Record(1, "AspectRatioY", "3"),
                                     Metadata_Record(1, "DeviceConformanceTemplate", "MP@ML")})})});
    Wm_Run run;
    run.Run(header);
    EXPECT_EQ(run.Field(StreamKind::Video, "Language"), "fr");
    EXPECT_EQ(run.Field(StreamKind::Video, "PixelAspectRatio"), "1.333");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "MP@ML");
    EXPECT_EQ(run.Parser.Languages, (std::vector<vosk::WideString>{u"en-us", u""}));
}

TEST(Wm, ContentDescriptors) {
    const std::string video = Video_Stream(1, 64, 48, "WMV2");
    struct Case {
        const char* Name;
        std::vector<std::string> Objects;
        StreamKind Kind;
        const char* Field;
        const char* Expected;
    };
    const auto ecd = [](std::vector<std::string> descriptors) { return Extended_Content_Description(descriptors); };
    const std::string aspect = ecd({Descriptor("AspectRatioX", 3, "16"), Descriptor("AspectRatioY", 3, "9")});
    const std::string picture = Descriptor(
        "WM/Picture", 1, std::string(1, '\x03') + Le32(4) + Utf16("image/jpeg", true) + Utf16("Front", true) + "JPEG");
    const std::vector<Case> cases = {
        {"aspect ratio before the stream", {aspect, video}, StreamKind::Video, "DisplayAspectRatio", "1.778"},
        {"aspect ratio after the stream", {video, aspect}, StreamKind::Video, "DisplayAspectRatio", "1.333"},
        {"part of set", {ecd({Descriptor("WM/PartOfSet", 0, "2/5")})}, StreamKind::General, "Part/Position", "2"},
        {"part of set total",
         {ecd({Descriptor("WM/PartOfSet", 0, "2/5")})},
         StreamKind::General,
         "Part/Position_Total",
         "5"},
        {"part alone", {ecd({Descriptor("WM/PartOfSet", 0, "3")})}, StreamKind::General, "Part/Position", "3"},
        {"track", {ecd({Descriptor("WM/Track", 3, "4")})}, StreamKind::General, "Track/Position", "5"},
        {"track after track number",
         {ecd({Descriptor("WM/TrackNumber", 0, "7"), Descriptor("WM/Track", 3, "4")})},
         StreamKind::General,
         "Track/Position",
         "7"},
        {"zero release time",
         {ecd({Descriptor("WM/OriginalReleaseTime", 0, "0001-01-01T00:00:00Z")})},
         StreamKind::General,
         "Original/Released_Date",
         ""},
        {"release time",
         {ecd({Descriptor("WM/OriginalReleaseTime", 0, "1999-05-01")})},
         StreamKind::General,
         "Original/Released_Date",
         "1999-05-01"},
        {"picture", {ecd({picture})}, StreamKind::General, "Cover_Mime", "image/jpeg"},
        {"descriptor past the object",
         {ecd({Descriptor("WM/Composer", 0, "Bach"), Le16(4) + Utf16("A", true) + Le16(0) + Le16(5000),
               Descriptor("WM/Conductor", 0, "Karl")})},
         StreamKind::General,
         "Composer",
         "Bach"},
        {"no descriptor after a bad length",
         {ecd({Le16(4) + Utf16("A", true) + Le16(0) + Le16(5000), Descriptor("WM/Conductor", 0, "Karl")})},
         StreamKind::General,
         "Conductor",
         ""},
    };
    for (const Case& c : cases) {
        Wm_Run run;
        run.Run(Simple_Header(c.Objects));
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected) << c.Name;
    }
}

// A "WM/Picture" descriptor is an attached picture: the cover fields and an Image stream that describes it, the
// descriptors after it read as usual.
TEST(Wm, PictureBecomesAnImageStream) {
    const std::string bytes = trelvox_test::Read_Fixture("still-64x48.jp2").substr(0, 300);
    const std::string picture = Descriptor("WM/Picture", 1,
                                           std::string(1, '\x04') + Le32(static_cast<std::uint32_t>(bytes.size())) +
                                               Utf16("image/jp2", true) + Utf16("Back", true) + bytes);
    Wm_Run run;
    run.Run(Simple_Header({Extended_Content_Description({picture, Descriptor("WM/Composer", 0, "Bach")})}));
    EXPECT_EQ(run.Field(StreamKind::General, "Cover"), "Yes");
    EXPECT_EQ(run.Field(StreamKind::General, "Cover_Description"), "Back");
    EXPECT_EQ(run.Field(StreamKind::General, "Cover_Type"), "Cover (back)");
    EXPECT_EQ(run.Field(StreamKind::General, "Cover_Mime"), "image/jp2");
    EXPECT_EQ(run.Field(StreamKind::General, "Composer"), "Bach");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Type"), "Cover_Back");
    EXPECT_EQ(run.Field(StreamKind::Image, "Title"), "Back");
    EXPECT_EQ(run.Field(StreamKind::Image, "MuxingMode"), "WM/Picture");
    EXPECT_EQ(run.Field(StreamKind::Image, "InternetMediaType"), "image/jp2");
    EXPECT_EQ(run.Field(StreamKind::Image, "StreamSize"), "300");
}

// Type 3 takes the shared picture-type name: a front cover.
TEST(Wm, FrontCoverPicture) {
    const std::string png = trelvox_test::Read_Fixture("cover.png");
    const std::string picture = Descriptor("WM/Picture", 1,
                                           std::string(1, '\x03') + Le32(static_cast<std::uint32_t>(png.size())) +
                                               Utf16("image/png", true) + Utf16("Front", true) + png);
    Wm_Run run;
    run.Run(Simple_Header({Extended_Content_Description({picture})}));
    EXPECT_EQ(run.Field(StreamKind::General, "Cover_Type"), "Cover (front)");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(run.Field(StreamKind::Image, "Type"), "Cover");
}

TEST(Wm, BadInputIsReportedNotFatal) {
    const std::string packet = Packet({{{1, 0, 0, {}, std::string(40, 'x')}}}, Packet_Size);
    const std::string stream = Audio_Stream(1, 0x161);
    const std::string body = Object(Code_Stream_Properties, std::string(10, '\0'));
    std::vector<std::string> files = {
        Header({File_Properties(1, 0, Packet_Size)}) + Object(Code_Padding, {}, 5) + Data({packet}),
        Header({File_Properties(1, 0, Packet_Size), Object(Code_Padding, {}, 3), stream}),
        Header({File_Properties(1, 0, Packet_Size)}) + Object(Code_Padding, {}, ~0ULL) + Data({packet}),
        Header({stream}) + Data({packet}),
        Header({File_Properties(1, 0, 0)}) + Data({packet}),
        Header({File_Properties(1, 0, Packet_Size), Header_Extension({Header_Extension({Header_Extension({})})})}),
        Header({File_Properties(1, 0, Packet_Size), Object(Code_Marker, Guid(0) + Le32(0xFFFFFFFF) + Le32(0))}),
        Header({File_Properties(1, 0, Packet_Size), body}),
    };
    for (const char* name : {"asf-wmv2-wma2.asf", "asf-wma2-only.asf"}) {
        const std::string whole = trelvox_test::Read_Fixture(name);
        for (std::size_t cut = 1000; cut < whole.size(); cut += 1000)
            files.push_back(whole.substr(0, cut));
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        Wm_Run run;
        run.Run(files[k], orbicle::No_Value, 700);
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Windows Media") << k;
    }
    Wm_Run run;
    run.Run(files[3]);
    EXPECT_NE(run.All_Fields().find("File Properties"), std::string::npos) << run.All_Fields();
    Wm_Run zero;
    zero.Run(files[4]);
    EXPECT_NE(zero.All_Fields().find("packet size 0"), std::string::npos) << zero.All_Fields();
}

} // namespace

} // namespace wm_test
