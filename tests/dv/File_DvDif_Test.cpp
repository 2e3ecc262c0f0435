// The DV parser through the framework: container refusal, synchronisation, block order, stream description of
// the writer's and ffmpeg's streams, packs, seeking and frame numbering, and the hosted error analysis.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Dv_Writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace trelvox_test;
using orbicle::File_DvDif;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

std::vector<std::uint8_t> Read_Fixture(const std::string& name) {
    std::ifstream file(std::string(TRELVOX_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Dv_Frame Dated_Frame() {
    Dv_Frame frame;
    frame.Timecode = Dv_Timecode{10, 0, 0, 0, false};
    frame.Recorded_Date = Dv_Date{2003, 6, 20};
    frame.Recorded_Time = Dv_Time{12, 34, 56, 0xFF};
    return frame;
}

// A DV parser attached to an analysis of its own, fed like a file reader feeds it: buffers of a chosen size from
// the position the parser asks for, then the end of the input.
struct Dv_Run {
    orbicle::Analysis_Config Config;
    framework_test::Event_Log Log;
    File_DvDif Parser;

    explicit Dv_Run(float parse_speed = 1.0f, bool analysis = false) {
        Log.Register(Config);
        Config.Set_File_ParseSpeed(parse_speed);
        Config.Set_File_DvDif_Analysis(analysis);
        Parser.Attach_Analysis(&Config, nullptr);
    }

    // Feeds bytes from offset first until the parser is finished, the data ends or stop_at is reached.
    void Feed(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 65536, std::uint64_t first = 0,
              std::uint64_t stop_at = No_Value) {
        if (!Opened) {
            Parser.Open_Input(bytes.size());
            Opened = true;
        }
        std::uint64_t position = first;
        while (position < bytes.size() && position < stop_at && !Parser.Is_Finished()) {
            const std::uint64_t size = std::min<std::uint64_t>(chunk, bytes.size() - position);
            Parser.Feed_Buffer(bytes.data() + position, size);
            position += size;
            if (Parser.Goto_Offset != No_Value) {
                position = Parser.Goto_Offset;
                Parser.Set_Source_Offset(position);
            }
        }
    }

    void Run(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 65536) {
        Feed(bytes, chunk);
        Parser.Finalize_Input();
    }

    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    bool Opened = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Container refusal and synchronisation

TEST(DvDif, ContainerFilesAreNeverAcceptedAsDv) {
    const Dv_Writer writer(Dv_Stream_Options{});
    const std::vector<std::uint8_t> dv = writer.Make_Stream(Dated_Frame(), 2);
    struct Case {
        const char* Name;
        std::size_t Offset;
        std::vector<std::uint8_t> Bytes;
    };
    const Case cases[] = {
        {"RIFF", 0, {'R', 'I', 'F', 'F'}}, {"ftyp", 4, {'f', 't', 'y', 'p'}},    {"free", 4, {'f', 'r', 'e', 'e'}},
        {"mdat", 4, {'m', 'd', 'a', 't'}}, {"moov", 4, {'m', 'o', 'o', 'v'}},    {"skip", 4, {'s', 'k', 'i', 'p'}},
        {"wide", 4, {'w', 'i', 'd', 'e'}}, {"MXF", 0, {0x06, 0x0E, 0x2B, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A DV stream behind the container's signature: it must not be taken for DV all the same.
        std::vector<std::uint8_t> bytes(8, 0);
        std::copy(c.Bytes.begin(), c.Bytes.end(), bytes.begin() + c.Offset);
        bytes.insert(bytes.end(), dv.begin(), dv.end());
        for (const float speed : {0.5f, 1.0f}) {
            Dv_Run run(speed);
            run.Run(bytes);
            EXPECT_FALSE(run.Parser.Is_Accepted());
            EXPECT_TRUE(run.Parser.Is_Finished());
        }
    }
}

TEST(DvDif, StreamStartingMidFrameSynchronisesOnTheNextFrame) {
    const Dv_Writer writer(Dv_Stream_Options{});
    const std::vector<std::uint8_t> stream = writer.Make_Stream(Dated_Frame(), 3);
    // Start inside the first frame, off the block grid.
    const std::size_t cut = 50000 + 37;
    const std::vector<std::uint8_t> bytes(stream.begin() + cut, stream.end());
    Dv_Run run;
    run.Run(bytes, 4096);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.First_Sync_Offset, 144000 - cut);
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
}

TEST(DvDif, NoFrameStartNoAcceptance) {
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    Dv_Run run;
    run.Run(bytes);
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

TEST(DvDif, Pal25Description) {
    Dv_Run run;
    run.Run(Read_Fixture("pal-clean-10.dv"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate"), "28800000");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "2003-06-20 12:34:56");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "400");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Standard"), "PAL");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "576");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(run.Field(StreamKind::Video, "BitRate"), "24441600");
    EXPECT_EQ(run.Field(StreamKind::Video, "BitRate_Mode"), "CBR");
    EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), "Interlaced");
    EXPECT_EQ(run.Field(StreamKind::Video, "ScanOrder"), "BFF");
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), "1.333");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Commercial_IfAny"), "");
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_Source"), "Subcode time code");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "36000000");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "2");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate"), "1536000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), "36000000");
}

TEST(DvDif, Ntsc25Description) {
    Dv_Run run;
    run.Run(Read_Fixture("ntsc-clean-10.dv"));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Video, "Standard"), "NTSC");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::Video, "Height"), "480");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "29.970");
    EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), "4:1:1");
    EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate"), "28771229");
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "10:00:00;00");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_DropFrame"), "Yes");
}

} // namespace
