// MPEG audio: the fixtures' fields, synchronisation, frame ends, VBR headers and encoders, stream fields, quick
// parsing and demux.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "support/Mpega_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mpega_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
namespace w = mpega_writer;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

struct Mpega_Run : Container_Run<orbicle::File_Mpega> {
    explicit Mpega_Run(float speed = 1.0F) : Container_Run(speed) {}
    std::string Compliance() { return All_Fields(); }
};

TEST(Mpega, FixtureFields) {
    struct Case {
        const char* Name;
        float Speed;
        std::vector<std::pair<const char*, const char*>> Fields;
    };
    const std::vector<std::pair<const char*, const char*>> vbr = {{"Format", "MPEG Audio"},
                                                                  {"Format_Version", "Version 1"},
                                                                  {"Format_Profile", "Layer 3"},
                                                                  {"Channel(s)", "1"},
                                                                  {"SamplingRate", "44100"},
                                                                  {"BitRate_Mode", "VBR"},
                                                                  {"BitRate", "42033"},
                                                                  {"FrameCount", "40"},
                                                                  {"SamplingCount", "44100"},
                                                                  {"Duration", "1000"},
                                                                  {"Source_Duration", "1071"},
                                                                  {"Encoded_Library", "Lavf lame"},
                                                                  {"Encoded_Library_Settings", ""}};
    const Case cases[] = {
        {"vbr.mp3", 1.0F, vbr},
        {"vbr.mp3", 0.5F, vbr},
        {"cbr-id3.mp3",
         0.5F,
         {{"BitRate_Mode", "CBR"}, {"BitRate", "128000"}, {"FrameCount", "40"}, {"Duration", "1000"}}},
        {"cbr-id3.mp3",
         1.0F,
         {{"BitRate_Mode", "CBR"}, {"BitRate", "128000"}, {"FrameCount", "40"}, {"Duration", "1000"}}},
        {"mpa25.mp3",
         0.5F,
         {{"Format_Version", "Version 2.5"},
          {"SamplingRate", "8000"},
          {"SamplingCount", "8000"},
          {"Duration", "1000"}}},
        {"l2.mp2",
         1.0F,
         {{"Format_Profile", "Layer 2"}, {"BitRate", "192000"}, {"BitRate_Mode", "CBR"}, {"FrameCount", "39"}}},
        // An average within 2 % of a standard rate (40000) is the stream's: a VBR rate is never snapped.
        {"mp3-vbr-q4.mp3", 0.5F, {{"BitRate_Mode", "VBR"}, {"BitRate", "38848"}}},
        {"mp3-vbr-q4.mp3", 1.0F, {{"BitRate_Mode", "VBR"}, {"BitRate", "38848"}}},
    };
    for (const Case& c : cases) {
        Mpega_Run run(c.Speed);
        const std::string bytes = trelvox_test::Read_Fixture(c.Name);
        run.Run(bytes);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(A, name), value) << c.Name << " " << c.Speed << " " << name << "\n" << run.All_Fields();
        if (std::string(c.Name) == "cbr-id3.mp3") {
            EXPECT_EQ(run.Parser.Leading_Tags_Bytes, 37u) << c.Speed;
            EXPECT_EQ(run.Parser.Trailing_Tags_Bytes, 128u) << c.Speed;
        }
    }
}

w::Header Mono128() {
    return w::Header{};
}

TEST(Mpega, Synchronisation) {
    const w::Header h = Mono128();
    const std::string frames = w::Frames(h, 10);
    w::Header free_format = h;
    free_format.Bitrate_Index = 0;
    struct Case {
        const char* Title;
        std::string Bytes;
        bool Accepted;
        const char* Message; // text expected among the fields; empty: no synchronisation message at all
    };
    const std::string pack = std::string("\x00\x00\x01\xBA", 4) + std::string(10, '\x44');
    const std::string lead(4, '\x44'); // a file that begins with a pack header is refused before any search
    const Case cases[] = {
        {"leading zeros", std::string(100, '\0') + frames, true, ""},
        {"zeros between frames", frames + std::string(50, '\0') + frames, true,
         "Bitstream synchronization is lost, zeroed bytes (count 50"},
        {"garbage between frames", frames + std::string(50, '\x55') + frames, true,
         "Bitstream synchronization is lost (count 50"},
        {"first letters of tags between frames", frames + "AILTAILT" + std::string(42, '\x55') + frames, true,
         "Bitstream synchronization is lost (count 50"},
        {"ID3v1 after garbage", w::Frames(h, 4) + std::string(5, '\x55') + w::Id3v1("Title"), true, ""},
        {"two pack headers", lead + pack + pack + frames, false, ""},
        {"one pack header", lead + pack + frames, true, ""},
        {"free format", w::Frames(free_format, 10) + std::string(8, '\x11'), false, ""},
        {"one frame and ID3v1", w::Frame(h) + w::Id3v1("Title"), true, ""},
        {"RIFF", "RIFF" + frames, false, ""},
        {"FLV", "FLV\x01" + frames, false, ""},
        {"ELF",
         "\x7F"
         "ELF" +
             frames,
         false, ""},
        {"MZ", "MZ\x90\x00" + frames, false, ""},
        {"DPG0", "DPG0" + frames, false, ""},
        {"no chain within 64 KiB", std::string(65536, '\x55') + frames, false, ""},
    };
    for (const Case& c : cases) {
        Mpega_Run run;
        run.Run(c.Bytes);
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Title;
        const std::string fields = run.All_Fields();
        if (*c.Message)
            EXPECT_NE(fields.find(c.Message), std::string::npos) << c.Title << "\n" << fields;
        else
            EXPECT_EQ(fields.find("synchronization"), std::string::npos) << c.Title << "\n" << fields;
        if (c.Accepted) {
            EXPECT_EQ(run.Field(A, "Format"), "MPEG Audio") << c.Title;
        }
    }
}

// A buffer that ends in one 0xFF keeps it for the next search: the frame split there is found.
TEST(Mpega, LastByteFfIsKeptForTheNextSearch) {
    const std::string bytes = std::string(1000, '\x55') + w::Frames(Mono128(), 8);
    for (std::size_t chunk : {std::size_t(1001), std::size_t(1002), std::size_t(1003)}) {
        Mpega_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << chunk;
        EXPECT_EQ(run.Field(A, "FrameCount"), "8") << chunk << "\n" << run.All_Fields();
    }
}

// Three chained headers followed by other data are not MPEG audio, also when a buffer ends inside the third frame
// (other formats' payloads hold such chains by chance: a DTS file was taken for MPEG audio through buffers of 4000
// bytes).
TEST(Mpega, ThirdFrameRunningPastTheBufferIsNoProof) {
    const std::string frame = w::Frame(Mono128());
    const std::string bytes = frame + frame + frame + std::string(6000, '\x55');
    for (const std::size_t chunk : {bytes.size(), frame.size() * 2 + 100, frame.size() * 3 - 1}) {
        Mpega_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << chunk;
    }
    // A file of three frames and no more is still one.
    for (const std::size_t chunk : {frame.size() * 3, frame.size() * 2 + 100}) {
        Mpega_Run run;
        run.Run(frame + frame + frame, orbicle::No_Value, chunk);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << chunk;
    }
}

// An ID3v1 tag after the last frame is no loss of synchronisation, wherever the buffers split it (a file read from
// a URL or a pipe comes in buffers of any size).
TEST(Mpega, Id3v1SplitBetweenBuffersIsNoLoss) {
    const std::string bytes = w::Frames(Mono128(), 8) + w::Id3v1("Title");
    std::size_t losses = 0;
    for (std::size_t chunk = 256; chunk < 1024; chunk += 7) {
        Mpega_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        const std::string fields = run.All_Fields();
        if (fields.find("synchronization") != std::string::npos && ++losses < 3)
            ADD_FAILURE() << chunk << "\n" << fields;
        EXPECT_EQ(run.Field(G, "Title"), "Title") << chunk;
        EXPECT_EQ(run.Field(A, "FrameCount"), "8") << chunk;
    }
    EXPECT_EQ(losses, 0u);
}

TEST(Mpega, FrameEnds) {
    w::Header padded = Mono128();
    padded.Padding = 1;
    {
        // The last frame one padding byte short: a warning, and the frame counts.
        std::string bytes = w::Frames(Mono128(), 5) + w::Frame(padded);
        bytes.pop_back();
        Mpega_Run run;
        run.Run(bytes);
        const std::string fields = run.All_Fields();
        EXPECT_NE(fields.find("Padding bit is wrong at end of the file (actual 1, expected 0"), std::string::npos)
            << fields;
        EXPECT_EQ(run.Field(A, "FrameCount"), "6") << fields;
        EXPECT_EQ(run.Field(G, "IsTruncated"), "");
    }
    {
        std::string bytes = w::Frames(Mono128(), 5) + w::Frame(Mono128());
        bytes.resize(bytes.size() - 100);
        Mpega_Run run;
        run.Run(bytes);
        const std::string fields = run.All_Fields();
        EXPECT_EQ(run.Field(G, "IsTruncated"), "Yes") << fields;
        EXPECT_NE(fields.find("File size is less than expected size (actual " + std::to_string(bytes.size())),
                  std::string::npos)
            << fields;
        EXPECT_NE(fields.find("expected " + std::to_string(bytes.size() + 100)), std::string::npos) << fields;
    }
}

TEST(Mpega, VbrHeadersAndEncoders) {
    const w::Header h = Mono128();
    w::Lame lame;
    struct Case {
        const char* Title;
        std::string First_Body;
        std::vector<std::pair<const char*, const char*>> Fields;
    };
    w::Lame rev3 = lame;
    rev3.Revision = 3;
    w::Lame abr_preset = lame;
    abr_preset.Method = 2;
    abr_preset.Bit_Rate = 255;
    abr_preset.Preset = 128;
    w::Lame abr_outside = abr_preset;
    abr_outside.Preset = 400;
    const std::string u_run = std::string("LAME3.98r") + std::string(20, 'U');
    const Case cases[] = {
        // 44100 x (3000 / 8) / 144, the VBRI frame not taken off (at full speed the stream size is the bytes read).
        {"VBRI", w::Vbri_Body(3000, 8, 4, 2, 4), {{"BitRate_Mode", "VBR"}, {"BitRate", "114844"}}},
        {"Xing small FileSize",
         w::Xing_Body(h, "Xing", 3, 20, 400, 0, nullptr),
         {{"BitRate_Mode", "VBR"}, {"FrameCount", "20"}, {"StreamSize", "3753"}}},
        {"Xing too short for its flags",
         w::Xing_Body(h, "Xing", 0x1F, 20, 10000, 0, nullptr).substr(0, 150),
         {{"FrameCount", "9"}, {"Source_Duration", "261"}}},
        {"LAME 3.100",
         w::Xing_Body(h, "Xing", 0x0B, 20, 10000, 78, &lame),
         {{"Encoded_Library_Settings", "-m j -V 2 -q 2 --lowpass 19.5 --vbr-new -b 32"},
          {"BitRate_Minimum", "32000"},
          {"Encoded_Library", "LAME3.100"}}},
        {"LAME revision 3",
         w::Xing_Body(h, "Xing", 0x0B, 20, 10000, 78, &rev3),
         {{"BitRate_Mode", "VBR"}, {"SamplingCount", "23040"}}},
        {"ABR preset 128", w::Xing_Body(h, "Xing", 0x0B, 20, 10000, 78, &abr_preset), {{"BitRate_Nominal", "128000"}}},
        {"ABR preset 400", w::Xing_Body(h, "Xing", 0x0B, 20, 10000, 78, &abr_outside), {{"BitRate_Nominal", ""}}},
        {"LAME3.98r and U bytes", std::string(40, '\x22') + u_run, {{"Encoded_Library", "LAME3.98r"}}},
        {"GOGO and MPGE",
         std::string(40, '\x22') + "GOGO" + std::string(10, '\x22') + "MPGE",
         {{"Encoded_Library", "Gogo <3.0"}}},
    };
    for (const Case& c : cases) {
        Mpega_Run run;
        run.Run(w::Frame(h, c.First_Body) + w::Frames(h, 8));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }
    // A Xing or VBRI frame count says VBR from the fill on, and the average is not snapped: 44100 x (3377 / 8) /
    // 144 is 129276, 1 % from 128000.
    for (const std::string& first :
         {w::Vbri_Body(3377, 8, 4, 2, 4), w::Xing_Body(h, "Xing", 3, 8, 3377 + 417, 0, nullptr)}) {
        Mpega_Run run;
        run.Parser.Frames_To_Fill = 2;
        const std::string bytes = w::Frame(h, first) + w::Frames(h, 8);
        run.Open(bytes);
        run.Feed_From(0);
        ASSERT_TRUE(run.Parser.Is_Filled());
        EXPECT_EQ(run.Field(A, "BitRate_Mode"), "VBR") << "at the fill";
        run.Parser.Finalize_Input();
        EXPECT_EQ(run.Field(A, "BitRate_Mode"), "VBR");
        EXPECT_EQ(run.Field(A, "BitRate"), "129276") << run.All_Fields();
    }
    // A table larger than the frame is cut to what the frame holds, with the count's message.
    Mpega_Run run;
    run.Run(w::Frame(h, w::Vbri_Body(100000, 50, 1000, 2, 4)) + w::Frames(h, 8));
    EXPECT_NE(run.All_Fields().find("Value 1000 is bigger than what the element can contain"), std::string::npos)
        << run.All_Fields();
}

TEST(Mpega, StreamFields) {
    const w::Header h = Mono128();
    {
        // The delay of the bytes before the first frame, asked by the creator (as WAVE asks it).
        Mpega_Run run;
        run.Parser.Compute_Delay = true;
        run.Run(std::string(100, '\x55') + w::Frames(h, 20));
        EXPECT_EQ(run.Field(A, "Delay"), "6") << run.All_Fields();
        EXPECT_EQ(run.Field(A, "Delay_Source"), "Stream");
    }
    w::Header other = h;
    other.Bitrate_Index = 10;
    const std::string mixed = w::Frames(h, 10) + w::Frames(other, 10);
    for (bool risky : {false, true}) {
        Mpega_Run run;
        run.Config.Set_File_RiskyBitRateEstimation(risky);
        run.Run(mixed);
        EXPECT_EQ(run.Field(A, "BitRate_Mode"), "VBR") << risky;
        if (risky) {
            EXPECT_NE(run.Field(A, "BitRate"), "") << run.All_Fields();
        }
    }
    {
        // An encoder name that is no UTF-8 is read as ISO-8859-1.
        w::Lame latin = w::Lame{};
        latin.Name = "LAME\xE9t\xE9";
        Mpega_Run run;
        run.Run(w::Frame(h, w::Xing_Body(h, "Xing", 0x0B, 20, 10000, 78, &latin)) + w::Frames(h, 8));
        EXPECT_EQ(run.Field(A, "Encoded_Library").substr(0, 4), "LAME");
        EXPECT_NE(run.Field(A, "Encoded_Library").find("\xC3\xA9"), std::string::npos) << run.All_Fields();
    }
    {
        // As a sub-parser: no stream size from the bytes, no risky estimate.
        sub_parser_feed::Sub_Parser_Feed feed(std::make_unique<orbicle::File_Mpega>());
        feed.Config.Set_File_RiskyBitRateEstimation(true);
        for (int i = 0; i < 10; ++i)
            feed.Frame(w::Frame(i < 5 ? h : other));
        feed.Finish();
        EXPECT_EQ(feed.Field(A, "Format"), "MPEG Audio");
        EXPECT_EQ(feed.Field(A, "BitRate"), "");
    }
}

// A quick parse fills after 128 frames, then reads only the end of the audio; a full parse reads every frame.
TEST(Mpega, QuickParseReadsTheStartAndTheEnd) {
    const w::Header h = Mono128();
    std::string bytes;
    const std::string frame = w::Frame(h);
    while (bytes.size() < 10000000)
        bytes += frame;
    for (float speed : {0.5F, 1.0F}) {
        Mpega_Run run(speed);
        run.Run(bytes, orbicle::No_Value, 0x10000);
        EXPECT_TRUE(run.Parser.Is_Filled());
        // The jump to the end lands inside a frame: the bytes before the next one are no loss of synchronisation.
        EXPECT_EQ(run.All_Fields().find("synchronization"), std::string::npos) << run.All_Fields();
        if (speed < 1)
            EXPECT_LT(run.Bytes_Fed, 256u * 1024) << run.All_Fields();
        else
            EXPECT_EQ(run.Field(A, "FrameCount"), std::to_string(bytes.size() / frame.size()));
    }
}

vosk::WideString Fixture_Path(const char* name) {
    vosk::WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + name);
    return path;
}

// The creation points of the containers hand their MPEG audio to the parser.
TEST(Mpega, ThroughContainers) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char16_t*, const char*>> Fields;
    };
    const Case cases[] = {
        {"mp3.wav", {{u"Format_Profile", "Layer 3"}, {u"BitRate", "128000"}, {u"SamplingRate", "44100"}}},
        {"mp3.mka", {{u"Format_Profile", "Layer 3"}, {u"BitRate", "128000"}, {u"SamplingRate", "44100"}}},
        {"mp2.spdif", {{u"Format_Profile", "Layer 2"}, {u"BitRate", "384000"}}},
        {"ts-mpeg2-mp2.ts",
         {{u"Format_Profile", "Layer 2"}, {u"BitRate", "128000"}, {u"SamplingRate", "48000"}, {u"Channel(s)", "1"}}},
        {"ps-mpeg1.mpg", {{u"Format_Profile", "Layer 2"}, {u"BitRate", "128000"}, {u"SamplingRate", "48000"}}},
        {"flv-flv1-mp3.flv", {{u"Format_Profile", "Layer 3"}, {u"SamplingRate", "44100"}, {u"Channel(s)", "2"}}},
    };
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(Fixture_Path(c.Name)), 1u) << c.Name;
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, name).Encode_Utf8(), value)
                << c.Name << " " << vosk::WideString(name).Encode_Utf8();
    }
}

// A variable-rate stream (lame -V6, 57 kbit/s on average) keeps the average its container declared or measured,
// unrounded, though the container filled it before the parser found the stream variable: AVI and WAV's
// nAvgBytesPerSec (7193 bytes), Matroska's statistics tag, MP4's decoder configuration. WAV's duration follows
// from that rate (28735 bytes at 57544 bit/s; 4101 ms at the 56000 of the nearest standard rate).
TEST(Mpega, VariableRateInContainersIsNotRounded) {
    struct Case {
        const char* Name;
        const char* Bit_Rate;
        const char* Duration;
    };
    const Case cases[] = {
        {"mp3-vbr-v6.avi", "57544", "4049"},
        {"mp3-vbr-v6.wav", "57544", "3991"},
        {"mp3-vbr-v6.mkv", "57179", "4075"},
        {"mp3-vbr-v6.mp4", "56723", "4024"},
    };
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(Fixture_Path(c.Name)), 1u) << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate_Mode").Encode_Utf8(), "VBR") << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate").Encode_Utf8(), c.Bit_Rate) << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"Duration").Encode_Utf8(), c.Duration) << c.Name;
    }
}

// MP4's decoder configuration of a VBR stream declares the average and the peak, and the two can lie within
// 0.5 % of each other (lame -V3: 56507 and 56762, around the standard 56000; -V4: 48875 and 49150): the average
// stays unrounded, the peak is the maximum and never the rate, and the mode is the one the stream's own parser
// finds.
TEST(Mpega, Mp4DescriptorKeepsAverageAndPeakApart) {
    struct Case {
        const char* Name;
        const char* Bit_Rate;
        const char* Maximum;
    };
    const Case cases[] = {
        {"mp3-vbr-v3-24k.mp4", "56507", "56762"},
        {"mp3-vbr-v4-22k.mp4", "48875", "49150"},
    };
    for (const Case& c : cases) {
        for (const char16_t* speed : {u"0.5", u"1"}) {
            orbicle::Orbicle_Internal analysis;
            analysis.Set_Option(u"File_ParseSpeed", speed);
            ASSERT_EQ(analysis.Open_File(Fixture_Path(c.Name)), 1u) << c.Name;
            EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate_Mode").Encode_Utf8(), "VBR") << c.Name;
            EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate").Encode_Utf8(), c.Bit_Rate) << c.Name;
            EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate_Maximum").Encode_Utf8(), c.Maximum) << c.Name;
            EXPECT_EQ(analysis.Get_Field_By_Name(A, 0, u"BitRate_Nominal").Encode_Utf8(), "") << c.Name;
        }
    }
}

} // namespace mpega_test
