// FLV files: the ffmpeg fixtures, tags built here (header flags and versions, tag spacing and the frame rate, a
// tag type of 0, the walk back from the end in quick mode) and script data (AMF0 values and what they fill).
#include "support/Parser_Run.h"

#include "parsers/container/flv/File_Flv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace flv_test {

using namespace trelvox_test;
using orbicle::StreamKind;

namespace {

using Flv_Run = Container_Run<orbicle::File_Flv>;

std::string Be(std::uint64_t v, int bytes) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out += static_cast<char>(v >> (8 * k));
    return out;
}

std::string Header(std::uint8_t flags, std::uint8_t version = 1) {
    return std::string("FLV") + static_cast<char>(version) + static_cast<char>(flags) + Be(9, 4);
}

// Builds the tags of a file, each after the size of the one before; Bytes() ends with the last tag's size.
class Tags {
public:
    Tags& Add(std::uint8_t type, const std::string& body, std::uint32_t time = 0) {
        Data += Be(Previous, 4) + static_cast<char>(type) + Be(body.size(), 3) + Be(time & 0xFFFFFF, 3) +
                static_cast<char>(time >> 24) + Be(0, 3) + body;
        Previous = static_cast<std::uint32_t>(11 + body.size());
        return *this;
    }
    std::string Bytes() const { return Data + Be(Previous, 4); }

private:
    std::string Data;
    std::uint32_t Previous = 0;
};

// AMF0 values.
std::string Name(const std::string& text) {
    return Be(text.size(), 2) + text;
}
std::string Number(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return '\0' + Be(bits, 8);
}
std::string Text(const std::string& text) {
    return '\2' + Name(text);
}
std::string End() {
    return std::string("\0\0\x09", 3);
}
std::string Ecma(const std::vector<std::pair<std::string, std::string>>& items, std::uint32_t count = 0xFFFFFFFF) {
    std::string out = '\x08' + Be(count == 0xFFFFFFFF ? items.size() : count, 4);
    for (const auto& [name, value] : items)
        out += Name(name) + value;
    return out + End();
}
std::string Script(const std::string& value) {
    return Text("onMetaData") + value;
}

} // namespace

TEST(FlvFiles, FfmpegFixtures) {
    {
        Flv_Run run;
        run.Run(Read_Fixture("flv-flv1-mp3.flv"));
        EXPECT_EQ(run.Field(StreamKind::General, "Format"), "Flash Video");
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "320");
        EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "240");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate_Mode"), "CFR");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "MPEG Audio");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format_Profile"), "Layer 3");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "44100");
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "");
        // 25 frames 40 ms apart from 25 ms: the span of their tags, not the last tag's time.
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "25");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "1000");
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "25");
    }
    {
        // Without the AVC and AAC parsers the configuration records still reach the demux output.
        Flv_Run run;
        run.Config.Set_File_Demux_InitData(true);
        run.Run(Read_Fixture("flv-h264-aac.flv"));
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "AVC");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "AAC");
        EXPECT_FALSE(run.Field(StreamKind::Video, "Demux_InitBytes").empty());
        EXPECT_FALSE(run.Field(StreamKind::Audio, "Demux_InitBytes").empty());
        // 25 frames from 23 ms; the configuration record's tag at 0 ms is no frame: it neither starts the stream
        // nor lengthens it.
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "25");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "1000");
        EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "23");
    }
}

TEST(FlvFiles, TagSpacingGivesTheFrameRateMode) {
    struct Case {
        std::vector<std::uint32_t> Deltas;
        const char* Mode;
        const char* Rate;
    };
    const Case cases[] = {
        {{40, 40, 40, 40}, "CFR", "25.000"},
        {{33, 34, 33, 34, 33, 34}, "CFR", "29.851"},
        {{20, 40, 20, 40}, "VFR", ""},
    };
    for (const Case& c : cases) {
        Tags tags;
        std::uint32_t time = 0;
        tags.Add(9, "\x1F\x00", time);
        for (const std::uint32_t delta : c.Deltas)
            tags.Add(9, "\x1F\x00", time += delta);
        Flv_Run run;
        run.Run(Header(1) + tags.Bytes());
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate_Mode"), c.Mode) << c.Mode;
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), c.Rate) << c.Mode;
    }
}

// A file of one frame: its lone tag at 0 ms spans nothing; the metadata's duration is the file's (it said 0 ms).
TEST(FlvFiles, LoneFrameTakesTheMetadataDuration) {
    Tags tags;
    tags.Add(18, Script(Ecma({{"duration", Number(0.04)}})));
    tags.Add(9, "\x1F\x00", 0);
    Flv_Run run;
    run.Run(Header(1) + tags.Bytes());
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "40");
}

TEST(FlvFiles, AudioTagRateAndChannels) {
    // The format byte: codec (4 bits), rate code (2), 16 bits (1), stereo (1). The two Nellymoser codecs named
    // after their rate are one channel at that rate whatever the rate code and the stereo bit say; Speex is one
    // channel at 16 kHz and G.711 is at 8 kHz, rates the code cannot say.
    struct Case {
        std::uint8_t Format_Byte;
        const char* Rate;
        const char* Channels;
    };
    const Case cases[] = {
        {0x4F, "16000", "1"}, // Nellymoser 16 kHz mono, rate code 44100, stereo bit set
        {0x42, "16000", "1"}, // as ffmpeg writes it: rate code 5500
        {0x5F, "8000", "1"},  // Nellymoser 8 kHz mono
        {0x6B, "22050", "2"}, // Nellymoser: the rate code and the stereo bit hold
        {0xB6, "16000", "1"}, // Speex as ffmpeg writes it: rate code 11025
        {0x82, "8000", "1"},  // G.711 mu-law as ffmpeg writes it: rate code 5500
        {0x73, "8000", "2"},  // G.711 A-law, stereo bit set
        {0x0F, "44100", "2"}, // PCM
    };
    for (const Case& c : cases) {
        Flv_Run run;
        run.Run(Header(4) + Tags().Add(8, std::string(1, static_cast<char>(c.Format_Byte)) + "abcd").Bytes());
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), c.Rate) << int(c.Format_Byte);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), c.Channels) << int(c.Format_Byte);
    }
}

TEST(FlvFiles, HeaderFlagsVersionsAndTagTypes) {
    const std::string tags = Tags().Add(9, "\x22\x00\x00\x84\x00\x00\x00\x00\x00\x00", 0).Bytes();
    {
        Flv_Run run;
        run.Run(Header(0) + tags);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    }
    {
        // A later version's tags are not read (the parse speed that lets a parser finish early).
        Flv_Run run(0.5F);
        run.Run(Header(1, 2) + tags);
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "");
    }
    {
        Flv_Run run;
        run.Run(Header(1, 0) + tags);
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    {
        const Trace_On trace;
        Flv_Run run;
        run.Run(Header(1) + Tags().Add(0, "abc").Add(9, "\x1F\x00").Bytes());
        EXPECT_NE(run.Trace.find("Wrong type"), std::string::npos) << run.Trace;
    }
}

// With a video data rate and no audio one, the video's is taken for the file's (a writer put the whole rate there).
// An audio rate written as 0 (not known: ffmpeg's MP3) says the video's is its own: a file of 290 kb/s said 195.
TEST(FlvFiles, VideoDataRateIsTheFilesOnlyWithoutAnAudioRate) {
    struct Case {
        const char* Name;
        std::string Meta;
        const char* Overall;
        const char* Video;
    };
    const Case cases[] = {
        {"no audio rate", Ecma({{"videodatarate", Number(195.3125)}}), "195312", ""},
        {"audio rate 0", Ecma({{"videodatarate", Number(195.3125)}, {"audiodatarate", Number(0)}}), "", "195312"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Flv_Run run;
        run.Run(Header(5) + Tags().Add(18, Script(c.Meta)).Add(9, "\x1F\x00").Add(8, "\x2F\x00").Bytes());
        EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate"), c.Overall);
        EXPECT_EQ(run.Field(StreamKind::Video, "BitRate"), c.Video);
    }
}

TEST(FlvFiles, ScriptData) {
    struct Case {
        const char* Name;
        std::string Value;
        StreamKind Kind;
        const char* Field;
        const char* Expected;
    };
    const std::string typed =
        '\x10' + Name("Meta") + Name("width") + Number(320) + Name("height") + Number(240) + End();
    std::string deep = Number(1);
    for (int k = 0; k < 70; ++k)
        deep = '\x0A' + Be(1, 4) + deep;
    const std::string base =
        Ecma({{"duration", Number(10.5)}, {"width", Number(640)}, {"height", Number(480)}, {"framerate", Number(25)}});
    const Case cases[] = {
        {"metadata", base, StreamKind::Video, "Width", "640"},
        {"metadata", base, StreamKind::Video, "Height", "480"},
        {"metadata", base, StreamKind::Video, "FrameRate", "25.000"},
        {"metadata", base, StreamKind::Video, "FrameRate_Mode", "CFR"},
        {"metadata", base, StreamKind::General, "Duration", "10500"},
        {"rate in thousandths", Ecma({{"framerate", Number(25)}, {"framerate", Number(30000)}}), StreamKind::Video,
         "FrameRate", "25.000"},
        {"unknown number", Ecma({{"spin", Number(1.5)}}), StreamKind::General, "spin", "1.500"},
        {"date", Ecma({{"metadatadate", '\x0B' + Number(1e12).substr(1) + Be(0, 2)}}), StreamKind::General,
         "Tagged_Date", "2001-09-09 01:46:40 UTC"},
        {"line break", Ecma({{"encoder", Text("Coder\nsecond line")}}), StreamKind::General, "Encoded_Application",
         "Coder"},
        {"typed object", typed, StreamKind::Video, "Width", "320"},
        {"typed object", typed, StreamKind::Video, "Height", "240"},
        {"byte length", Ecma({{"duration", Number(10.5)}, {"videodatarate", Number(500)}, {"bytelength", Number(7)}}),
         StreamKind::General, "Duration", ""},
        {"byte length", Ecma({{"duration", Number(10.5)}, {"videodatarate", Number(500)}, {"bytelength", Number(7)}}),
         StreamKind::Video, "BitRate", ""},
        {"too deep", Ecma({{"deep", deep}, {"width", Number(640)}}), StreamKind::Video, "Width", ""},
        {"count above the tag", Ecma({{"width", Number(640)}}, 0x00FFFFFF), StreamKind::Video, "Width", "640"},
        {"unknown type", Ecma({{"odd", std::string("\x20\x00", 2)}, {"width", Number(640)}}), StreamKind::Video,
         "Width", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Field);
        const Trace_On trace;
        Flv_Run run;
        run.Run(Header(1) + Tags().Add(18, Script(c.Value)).Bytes());
        EXPECT_EQ(run.Field(c.Kind, c.Field), c.Expected) << run.All_Fields();
        if (std::string(c.Name) == "typed object") {
            EXPECT_EQ(run.All_Fields().find("Meta"), std::string::npos) << run.All_Fields();
        }
        if (std::string(c.Name) == "too deep") {
            EXPECT_NE(run.Trace.find("Too many nested elements"), std::string::npos);
        }
        if (std::string(c.Name) == "count above the tag") {
            EXPECT_NE(run.All_Fields().find("is bigger than what the element can contain"), std::string::npos)
                << run.All_Fields();
        }
    }
}

TEST(FlvFiles, QuickWalkBackReadsTheEndOnly) {
    // 3 MiB of video tags after the metadata; the audio stream's only tag is at the start, so the walk back never
    // learns its last timestamp and stops after 1 MiB.
    Tags tags;
    tags.Add(18, Script(Ecma({{"framerate", Number(25)}})));
    tags.Add(8, "\x9F\x00", 0);
    const std::string filler(100000, '\0');
    for (std::uint32_t k = 0; k < 32; ++k)
        tags.Add(9, "\x1F" + filler, k * 40);
    const std::string bytes = Header(5) + tags.Bytes();
    ASSERT_GT(bytes.size(), 3000000u);
    Flv_Run run(0.5F);
    run.Run(bytes, orbicle::No_Value, 0x1000);
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "1240");
    EXPECT_LT(run.Bytes_Fed, 0x100000u + 0x40000u);
}

} // namespace flv_test
