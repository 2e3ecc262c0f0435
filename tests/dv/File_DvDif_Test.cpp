// The DV parser through the framework: container refusal, synchronisation, block order, stream description of
// the writer's and ffmpeg's streams, packs, seeking and frame numbering, and the hosted error analysis.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "framework/Framework_Test_Parsers.h"
#include "support/Dv_Writer.h"
#include "support/File_Bytes.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace file_dvdif_test {

using namespace trelvox_test;
using orbicle::File_DvDif;
using orbicle::No_Value;
using orbicle::StreamKind;

namespace {

std::vector<std::uint8_t> Read_Fixture(const std::string& name) {
    return Read_File_Vector(std::string(TRELVOX_FIXTURES) + "/" + name);
}

std::string Fixture_Path(const std::string& name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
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
        {"RIFF", 0, {'R', 'I', 'F', 'F'}},         {"ftyp", 4, {'f', 't', 'y', 'p'}},
        {"free", 4, {'f', 'r', 'e', 'e'}},         {"mdat", 4, {'m', 'd', 'a', 't'}},
        {"moov", 4, {'m', 'o', 'o', 'v'}},         {"skip", 4, {'s', 'k', 'i', 'p'}},
        {"wide", 4, {'w', 'i', 'd', 'e'}},         {"MXF", 0, {0x06, 0x0E, 0x2B, 0x34}},
        {"Matroska", 0, {0x1A, 0x45, 0xDF, 0xA3}},
        {"GXF", 0, {0x00, 0x00, 0x00, 0x00, 0x01, 0xBC, 0, 0, 0, 0x20, 0, 0, 0, 0, 0xE1, 0xE2}},
        {"LXF", 0, {'L', 'E', 'I', 'T', 'C', 'H', 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A DV stream behind the container's signature: it must not be taken for DV all the same.
        std::vector<std::uint8_t> bytes(16, 0);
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

TEST(DvDif, DvInMatroskaIsNotRawDv) {
    // The registry offers the file to the DV parser before any container parser: the DV frame inside must not
    // make it a raw DV file. It is read as the Matroska file it is, its one frame analysed once through it.
    orbicle::Orbicle_Internal analysis;
    framework_test::Event_Log log;
    log.Register(analysis.Config);
    EXPECT_EQ(analysis.Set_Option(u"File_DvDif_Analysis", u"1"), u"");
    analysis.Config.Set_File_ParseSpeed(1.0f);
    analysis.Open_File(Wide(Fixture_Path("dv-in-matroska.mkv")));
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "Matroska");
    EXPECT_EQ(log.Count(orbicle::Event_Code_DvDif_Frame), 1u);
}

// A stream that begins inside a frame is known as DV by its blocks in order, a file as a pipe, before its next frame
// start; one whose buffer holds a frame start synchronises there (the blocks before it are the analysis' to place).
TEST(DvDif, StreamStartingMidFrameSynchronisesOnItsBlocks) {
    const Dv_Writer writer(Dv_Stream_Options{});
    const std::vector<std::uint8_t> stream = writer.Make_Stream(Dated_Frame(), 3);
    // Start inside the first frame, off the block grid: the first whole block is 43 bytes on.
    const std::size_t cut = 50000 + 37;
    const std::vector<std::uint8_t> bytes(stream.begin() + cut, stream.end());
    Dv_Run run;
    run.Run(bytes, 4096);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.First_Sync_Offset, 43u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    // 1,000 bytes before the next frame start, within the first buffer.
    const std::vector<std::uint8_t> near(stream.begin() + 143000, stream.end());
    Dv_Run near_run;
    near_run.Run(near, 4096);
    EXPECT_TRUE(near_run.Parser.Is_Accepted());
    EXPECT_EQ(near_run.Parser.First_Sync_Offset, 1000u);
    EXPECT_EQ(near_run.Field(StreamKind::Video, "Width"), "720");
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

TEST(DvDif, ChromaSubsamplingAndCommercialNames) {
    struct Case {
        const char* Name;
        Dv_System System;
        std::uint8_t Apt;
        bool Locked; // LF bit of the AAUX source pack as stored
        const char* Chroma;
        const char* Commercial;
    };
    const Case cases[] = {
        {"625/50 IEC 61834", Dv_System::System_625_50, 0, false, "4:2:0", ""},
        {"625/50 SMPTE 314M", Dv_System::System_625_50, 1, false, "4:1:1", "DVCPRO"},
        {"625/50 locked 4:2:0", Dv_System::System_625_50, 0, true, "4:2:0", "DVCAM"},
        {"525/60", Dv_System::System_525_60, 0, false, "4:1:1", ""},
        {"525/60 locked", Dv_System::System_525_60, 0, true, "4:1:1", "DVCPRO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Stream_Options options;
        options.System = c.System;
        options.Apt = c.Apt;
        options.Lf_Bit = c.Locked;
        Dv_Run run;
        run.Run(Dv_Writer(options).Make_Stream(Dated_Frame(), 2));
        EXPECT_EQ(run.Field(StreamKind::Video, "ChromaSubsampling"), c.Chroma);
        EXPECT_EQ(run.Field(StreamKind::Video, "Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(run.Field(StreamKind::Video, "BitRate_Mode"), "CBR");
    }
}

TEST(DvDif, ScanTypeAndAspectRatioFromTheVideoControlPack) {
    struct Case {
        bool Interlaced, Frame_Field, First_Field_Is_1;
        std::uint8_t Disp;
        const char* Scan_Type;
        const char* Scan_Order;
        const char* Aspect;
    };
    const Case cases[] = {
        {true, true, true, 0, "Interlaced", "BFF", "1.333"},
        {true, true, false, 2, "Interlaced", "TFF", "1.778"},
        {true, false, true, 1, "Interlaced", "Bottom field only", "1.778"},
        {true, false, false, 0, "Interlaced", "Top field only", "1.333"},
        {false, true, true, 5, "Progressive", "", nullptr}, // DISP 5: no ratio from the stream
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scan_Order);
        Dv_Stream_Options options;
        options.Interlaced = c.Interlaced;
        options.Frame_Field = c.Frame_Field;
        options.First_Field_Is_1 = c.First_Field_Is_1;
        options.Disp = c.Disp;
        Dv_Run run;
        run.Run(Dv_Writer(options).Make_Stream(Dated_Frame(), 2));
        EXPECT_EQ(run.Field(StreamKind::Video, "ScanType"), c.Scan_Type);
        EXPECT_EQ(run.Field(StreamKind::Video, "ScanOrder"), c.Scan_Order);
        if (c.Aspect) {
            EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), c.Aspect);
        }
    }
}

TEST(DvDif, FiftyMbitDescribedAsSuchWithAndWithoutAnalysis) {
    for (const bool analysis : {false, true}) {
        SCOPED_TRACE(analysis ? "analysis on" : "analysis off");
        Dv_Run ntsc(1.0f, analysis);
        ntsc.Run(Read_Fixture("dv50-ntsc-4.dv"));
        EXPECT_EQ(ntsc.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:2");
        EXPECT_EQ(ntsc.Field(StreamKind::Video, "Format_Commercial_IfAny"), "DVCPRO 50");
        EXPECT_EQ(ntsc.Field(StreamKind::General, "OverallBitRate"), "57542458");
        EXPECT_EQ(ntsc.Field(StreamKind::Video, "BitRate"), "48834366");
        EXPECT_EQ(ntsc.Field(StreamKind::Video, "Height"), "480");
        // Four channels: two audio streams (AAUX STYPE 2).
        EXPECT_EQ(ntsc.Parser.Count_Streams(StreamKind::Audio), 2u);

        Dv_Run pal(1.0f, analysis);
        pal.Run(Read_Fixture("ffmpeg-dv50-3.dv"));
        EXPECT_EQ(pal.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:2");
        EXPECT_EQ(pal.Field(StreamKind::General, "OverallBitRate"), "57600000");
        EXPECT_EQ(pal.Field(StreamKind::Video, "BitRate"), "48883200");
        EXPECT_EQ(pal.Field(StreamKind::Video, "Height"), "576");
    }
}

// DVCPRO HD as a file of its own: its overall rate and its duration from the frame size (SMPTE 370M: four channels
// of DIF sequences for 1080 lines, two at twice the frame rate for 720), as for 25 and 50 Mbit/s.
TEST(DvDif, DvcproHdDescription) {
    const struct {
        const char* Name;
        Dv_System System;
        Dv_Rate Rate;
        std::uint8_t Stype;
        const char* Width;
        const char* Height;
        const char* Overall;
        const char* Video;    // the share of the video blocks, as at 25 and 50 Mbit/s
        const char* Duration; // of 3 frames
    } cases[] = {
        {"1080i50", Dv_System::System_625_50, Dv_Rate::Rate_100, 20, "1440", "1080", "115200000", "97766400", "120"},
        {"1080i60", Dv_System::System_525_60, Dv_Rate::Rate_100, 20, "1280", "1080", "115084915", "97668731", "100"},
        {"720p50", Dv_System::System_625_50, Dv_Rate::Rate_50, 24, "960", "720", "115200000", "97766400", "60"},
        {"720p60", Dv_System::System_525_60, Dv_Rate::Rate_50, 24, "960", "720", "115084915", "97668731", "50"},
    };
    for (const auto& c : cases) {
        Dv_Stream_Options options;
        options.System = c.System;
        options.Rate = c.Rate;
        options.Video_Stype = c.Stype;
        const Dv_Writer writer(options);
        for (const bool analysis : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (analysis ? ", analysis on" : ", analysis off"));
            Dv_Run run(1.0f, analysis);
            run.Run(writer.Make_Stream(Dated_Frame(), 3));
            EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial_IfAny"), "DVCPRO HD");
            EXPECT_EQ(run.Field(StreamKind::Video, "Format_Commercial_IfAny"), "DVCPRO HD");
            EXPECT_EQ(run.Field(StreamKind::Video, "Width"), c.Width);
            EXPECT_EQ(run.Field(StreamKind::Video, "Height"), c.Height);
            EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "");
            EXPECT_EQ(run.Field(StreamKind::Video, "BitRate_Mode"), "");
            EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate"), c.Overall);
            EXPECT_EQ(run.Field(StreamKind::Video, "BitRate"), c.Video);
            EXPECT_EQ(run.Field(StreamKind::General, "Duration"), c.Duration);
            EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), c.Duration);
            if (c.Rate == Dv_Rate::Rate_100) {
                EXPECT_EQ(run.Field(StreamKind::Video, "ScanOrder"), "TFF");
            }
        }
    }
}

TEST(DvDif, FfmpegStreams) {
    Dv_Run pal;
    pal.Run(Read_Fixture("ffmpeg-pal-3.dv"));
    EXPECT_EQ(pal.Field(StreamKind::Video, "Standard"), "PAL");
    EXPECT_EQ(pal.Field(StreamKind::Video, "ChromaSubsampling"), "4:2:0");
    EXPECT_EQ(pal.Field(StreamKind::Audio, "SamplingRate"), "48000");
    // 1970-01-01 00:00:00 is a writer's default, not a recording date.
    EXPECT_EQ(pal.Field(StreamKind::General, "Recorded_Date"), "");

    Dv_Run ntsc;
    ntsc.Run(Read_Fixture("ffmpeg-ntsc-3.dv"));
    EXPECT_EQ(ntsc.Field(StreamKind::Video, "Standard"), "NTSC");
    EXPECT_EQ(ntsc.Field(StreamKind::Video, "ChromaSubsampling"), "4:1:1");
    EXPECT_EQ(ntsc.Field(StreamKind::Video, "FrameRate"), "29.970");
}

TEST(DvDif, QuickParseStopsAfterTwoFrames) {
    const Dv_Writer writer(Dv_Stream_Options{});
    const std::vector<std::uint8_t> stream = writer.Make_Stream(Dated_Frame(), 20);
    Dv_Run run(0.0f);
    run.Feed(stream, 65536);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Parser.Frame_Count, 2u);
    EXPECT_LT(run.Parser.Bytes_Consumed_Total, 3 * 144000u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::General, "Duration"), "800");
}

TEST(DvDif, BlockOrderFaultsResynchroniseWithoutLosingFrames) {
    const Dv_Writer writer(Dv_Stream_Options{});
    std::vector<std::uint8_t> stream = writer.Make_Stream(Dated_Frame(), 4);
    // Frame 1 loses its last two DIF sequences: 10 sequences in a 625/50 stream.
    stream.erase(stream.begin() + 144000 + 120000, stream.begin() + 2 * 144000);
    // Frame 2 carries blocks of the reserved section types 5 to 7 among its video blocks.
    const std::size_t frame_2 = 144000 + 120000;
    for (std::size_t k = 0; k < 3; ++k)
        stream[frame_2 + 12000 * 3 + 80 * (20 + k)] = static_cast<std::uint8_t>((5 + k) << 5 | 0x1F);
    Dv_Run run;
    run.Run(stream, 10000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 4u);
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
}

TEST(DvDif, TransmittingFlags) {
    struct Case {
        const char* Name;
        bool Tf1, Tf2, Tf3, Ignore;
        bool Audio, Video, Timecode;
    };
    const Case cases[] = {
        {"audio not valid", true, false, false, false, false, true, true},
        {"video not valid", false, true, false, false, true, false, true},
        {"subcode not valid", false, false, true, false, true, true, false},
        {"audio and video not valid: flags of no meaning", true, true, true, false, true, true, true},
        {"flags ignored", true, false, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Stream_Options options;
        options.Tf1 = c.Tf1;
        options.Tf2 = c.Tf2;
        options.Tf3 = c.Tf3;
        const Dv_Writer writer(options);
        Dv_Run run;
        run.Config.Set_File_DvDif_IgnoreTransmittingFlags(c.Ignore);
        run.Run(writer.Make_Stream(Dated_Frame(), 3));
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), c.Audio ? 1u : 0u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), c.Video ? "720" : "");
        EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), c.Timecode ? "10:00:00:00" : "");
    }
}

TEST(DvDif, RecordingDateAndTimeTexts) {
    // Words as the packs carry them: PC1 in the top byte, BCD digits with their flag bits set.
    struct Date_Case {
        std::uint32_t Word;
        const char* Text;
    };
    const Date_Case dates[] = {
        {0xFFD3C794, "2094-07-13"}, {0xFFD3C795, "1995-07-13"},
        {0xFFC1C100, "2000-01-01"}, {0xFFD3D394, ""}, // month 13
        {0xFFF2C794, ""},                             // day 32
        {0xFFC0C194, ""},                             // day 0
        {0xFFD3C79A, ""},                             // year digit A
    };
    for (const Date_Case& c : dates)
        EXPECT_EQ(File_DvDif::Format_Recording_Date_Text(c.Word).Encode_Utf8(), c.Text) << std::hex << c.Word;

    struct Time_Case {
        std::uint32_t Word;
        bool Frames_25;
        const char* Text;
    };
    const Time_Case times[] = {
        {0xE9D9D9E3, false, "23:59:59.967"}, // frames 29 at 30 frames per second
        {0xF0D9D9E3, false, "23:59:59"},     // frames 30: no milliseconds
        {0xE4D9D9E3, true, "23:59:59.960"},  // frames 24 at 25 frames per second
        {0xFFD6B4D2, true, "12:34:56"},      // frame field all ones
        {0xC0A4A2E4, false, ""},             // hours 24
        {0xC0E0A2C2, false, ""},             // seconds 60
    };
    for (const Time_Case& c : times)
        EXPECT_EQ(File_DvDif::Format_Recording_Time_Text(c.Word, c.Frames_25).Encode_Utf8(), c.Text)
            << std::hex << c.Word;
}

TEST(DvDif, RecordedDateIsPublishedUnlessTheWritersDefault) {
    struct Case {
        Dv_Date Date;
        std::optional<Dv_Time> Time;
        const char* Expected;
    };
    const Case cases[] = {
        {{1970, 1, 1}, Dv_Time{0, 0, 0, 0xFF}, ""},
        {{1970, 1, 1}, std::nullopt, ""},
        {{1970, 1, 1}, Dv_Time{0, 0, 1, 0xFF}, "2070-01-01 00:00:01"},
        {{2003, 6, 20}, std::nullopt, "2003-06-20"},
        {{2003, 6, 20}, Dv_Time{12, 34, 56, 10}, "2003-06-20 12:34:56.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        Dv_Frame frame = Dated_Frame();
        frame.Recorded_Date = c.Date;
        frame.Recorded_Time = c.Time;
        const Dv_Writer writer(Dv_Stream_Options{});
        Dv_Run run;
        run.Run(writer.Make_Stream(frame, 2));
        EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), c.Expected);
    }
}

TEST(DvDif, AudioStreamsFromTheSourcePack) {
    struct Case {
        const char* Name;
        std::uint32_t Rate;
        std::uint8_t Depth;
        std::optional<std::uint8_t> Stype;
        std::size_t Streams;
        const char* Channels;
        const char* Bit_Rate;
    };
    const Case cases[] = {
        {"48 kHz 16 bits", 48000, 16, std::nullopt, 1, "2", "1536000"},
        {"32 kHz 12 bits: two stereo pairs", 32000, 12, std::nullopt, 2, "2", "768000"},
        {"44.1 kHz", 44100, 16, std::nullopt, 1, "2", "1411200"},
        {"STYPE 2: two streams", 48000, 16, 2, 2, "2", "1536000"},
        // SMPTE 370M: eight audio blocks of one channel, a pair in each channel of DIF sequences (ffprobe: four
        // streams of two channels).
        {"STYPE 3: four stereo pairs", 48000, 16, 3, 4, "2", "1536000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dv_Stream_Options options;
        options.Sampling_Rate = c.Rate;
        options.Bit_Depth = c.Depth;
        options.Audio_Stype = c.Stype;
        const Dv_Writer writer(options);
        Dv_Run run;
        run.Run(writer.Make_Stream(Dated_Frame(), 2));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), c.Streams);
        for (std::size_t i = 0; i < c.Streams; ++i) {
            EXPECT_EQ(run.Field(StreamKind::Audio, "ID", i), std::to_string(i));
            EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)", i), c.Channels);
            EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate", i), std::to_string(c.Rate));
            EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate", i), c.Bit_Rate);
        }
    }
}

TEST(DvDif, UnknownSamplingRateDescribesNoAudioUntilAValidPack) {
    // SMP 3 (reserved) in the first frame's source packs, a valid rate from the second frame on.
    const Dv_Writer writer(Dv_Stream_Options{});
    std::vector<std::uint8_t> stream = writer.Make_Stream(Dated_Frame(), 3, [](std::uint64_t n, Dv_Frame& frame) {
        if (n == 0)
            frame.Block_Hook = [](const Dv_Block_Ref& ref, std::uint8_t* block) {
                if (ref.Section == Dv_Section::Audio && block[3] == 0x50)
                    block[7] = static_cast<std::uint8_t>((block[7] & ~0x38) | 3 << 3);
            };
    });
    Dv_Run run;
    run.Run(stream);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");

    Dv_Run first_frame_only;
    first_frame_only.Run(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 144000));
    EXPECT_EQ(first_frame_only.Parser.Count_Streams(StreamKind::Audio), 0u);
}

TEST(DvDif, CameraSettingsFromTheFirstCameraPack) {
    struct Case {
        std::array<std::uint8_t, 4> Payload;
        const char* Expected;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0x1F, 0x7F}, "wb mode=automatic / fcm=auto focus"},
        {{0xFF, 0x0F, 0x24, 0xFF}, "ae mode=full automatic / wb mode=hold / white balance=sunlight / fcm=manual focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        Dv_Frame frame = Dated_Frame();
        frame.Block_Hook = [&c](const Dv_Block_Ref& ref, std::uint8_t* block) {
            if (ref.Section != Dv_Section::Vaux || ref.Key.Dbn != 0) return;
            std::uint8_t* pack = block + 3 + 5 * 5; // an empty pack position of VAUX block 0
            pack[0] = 0x70;
            std::copy(c.Payload.begin(), c.Payload.end(), pack + 1);
        };
        const Dv_Writer writer(Dv_Stream_Options{});
        Dv_Run run;
        run.Run(writer.Make_Stream(frame, 2));
        EXPECT_EQ(run.Field(StreamKind::Video, "Encoded_Library_Settings"), c.Expected);
    }
}

TEST(DvDif, ClosedCaptionsBecomeATextStream) {
    Dv_Frame frame = Dated_Frame();
    // EIA-608 "erase displayed memory" on CC1 (odd parity), nothing in field 2.
    frame.Caption = std::array<std::uint8_t, 4>{0x94, 0x2C, 0x80, 0x80};
    const Dv_Writer writer(Dv_Stream_Options{});
    Dv_Run run(0.0f);
    run.Run(writer.Make_Stream(frame, 25));
    EXPECT_EQ(run.Parser.Frames_Before_Fill, 20u);
    EXPECT_EQ(run.Parser.Frame_Count, 20u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
}

TEST(DvDif, ContainerPacksAreElementsOfFourBytes) {
    // The AVI stream format of DV: AAUX source and control, VAUX source and control payloads (IEC 61834-4).
    struct Pack {
        std::uint8_t Code;
        std::array<std::uint8_t, 4> Payload;
    };
    const Pack packs[] = {
        {0x50, {0xD0, 0x30, 0xE0, 0xC0}}, // locked, 48 kHz, 16 bits, 625/50
        {0x51, {0x3F, 0xCF, 0xA0, 0xFF}},
        {0x60, {0xFF, 0xFF, 0xE0, 0xFF}}, // 625/50, STYPE 0
        {0x61, {0x3F, 0xCA, 0xFD, 0xFF}}, // 16:9, interlaced
    };
    Dv_Run run;
    run.Parser.Is_Sub_Parser = true;
    run.Parser.Open_Input(No_Value);
    for (const Pack& pack : packs) {
        run.Parser.Container_Pack_Code = pack.Code;
        run.Parser.Feed_Buffer(pack.Payload.data(), pack.Payload.size());
    }
    run.Parser.Finalize_Input();
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(StreamKind::Video, "Standard"), "PAL");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::Video, "DisplayAspectRatio"), "1.778");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
    EXPECT_EQ(run.Field(StreamKind::Audio, "BitRate_Encoded"), "0");
}

TEST(DvDif, ElementTraceNamesBlocksPacksAndFields) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false);
    const float level = global.Get_Trace_Level();
    const std::uint32_t layers = global.Get_Trace_Modificators();
    global.Set_Trace_Level(1.0f);
    std::string trace;
    {
        Dv_Frame frame = Dated_Frame();
        frame.Null_Blocks = {700};
        const Dv_Writer writer(Dv_Stream_Options{});
        orbicle::Analysis_Config config;
        config.Set_File_ParseSpeed(1.0f);
        File_DvDif parser;
        parser.Attach_Analysis(&config, &trace);
        const std::vector<std::uint8_t> stream = writer.Make_Stream(frame, 1);
        parser.Open_Input(stream.size());
        parser.Feed_Buffer(stream.data(), stream.size());
        parser.Finalize_Input();
        EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Video, 0, "Width").Encode_Utf8(), "720");
    }
    global.Set_Trace_Level(level);
    global.Set_Trace_Modificators(layers);
    for (const char* text : {"DSF - DIF Sequence Flag", "ssyb", "timecode - 10:00:00:00 (", "video_recdate",
                             "2003-06-20", "12:34:56", "audio_source", "STA", "Junk"})
        EXPECT_NE(trace.find(text), std::string::npos) << text;
}

TEST(DvDif, DemuxOutputIsOneBlockPerFrame) {
    const auto bytes = Read_Fixture("pal-clean-10.dv");
    for (const std::size_t chunk : {std::size_t(65536), std::size_t(200000)}) {
        SCOPED_TRACE(chunk);
        Dv_Run run;
        run.Config.Set_File_Demux_Unpacketize(true);
        run.Parser.Demux_Option = 1;
        run.Run(bytes, chunk);
        std::vector<std::uint64_t> sizes;
        for (const auto& event : run.Log.Events)
            if (event.Code == orbicle::Event_Code_Demux)
                sizes.push_back(framework_test::Event_Log::Read_U64(event, 320));
        EXPECT_EQ(sizes, std::vector<std::uint64_t>(10, 144000));
        EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    }
}

TEST(DvDif, DamagedInputIsParsedToTheEnd) {
    // Bytes overwritten at pseudo-random places (IDs, packs, samples), cut streams and odd buffer sizes, with and
    // without the analysis and the trace: every run ends, and a stream that still has frame starts is described.
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false);
    const float level = global.Get_Trace_Level();
    const std::uint32_t layers = global.Get_Trace_Modificators();
    Dv_Frame frame = Dated_Frame();
    frame.Caption = std::array<std::uint8_t, 4>{0x94, 0x2C, 0x94, 0x2C};
    Dv_Stream_Options options;
    options.Rate = Dv_Rate::Rate_50;
    const std::vector<std::uint8_t> clean = Dv_Writer(options).Make_Stream(frame, 4);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint8_t> bytes = clean;
        for (int k = 0; k < 400; ++k)
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
        if (round % 3 == 1) bytes.resize(next() % bytes.size());
        global.Set_Trace_Level(round % 4 == 3 ? 1.0f : 0.0f);
        Dv_Run run(round % 2 ? 1.0f : 0.0f, round % 4 < 2);
        run.Run(bytes, 500 + next() % 70000);
        EXPECT_TRUE(run.Parser.Is_Finished());
        if (run.Parser.Is_Accepted()) {
            EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DV");
        }
    }
    global.Set_Trace_Level(level);
    global.Set_Trace_Modificators(layers);
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking and frame numbering

// A parser of a DV file, fed from the file's bytes up to a point, for seeking.
struct Seek_Run : Dv_Run {
    std::vector<std::uint8_t> Bytes;
    Seek_Run(const std::string& path, const std::vector<std::uint8_t>& bytes) : Bytes(bytes) {
        Config.Set_File_FileName(Wide(path));
        Feed(Bytes, 65536, 0, 65536);
    }
};

TEST(DvDif, SeekByFrameTimeAndPosition) {
    const Dv_Writer pal_writer(Dv_Stream_Options{});
    const auto pal = pal_writer.Make_Stream(Dated_Frame(), 12);
    const Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string pal_path = folder.Write("seek-pal.dv", pal);
    Dv_Stream_Options ntsc_options;
    ntsc_options.System = Dv_System::System_525_60;
    const Dv_Writer ntsc_writer(ntsc_options);
    const auto ntsc = ntsc_writer.Make_Stream(Dated_Frame(), 40);
    const std::string ntsc_path = folder.Write("seek-ntsc.dv", ntsc);

    {
        SCOPED_TRACE("frame 10, 625/50");
        Seek_Run run(pal_path, pal);
        ASSERT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Request_Seek(3, 10, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, 1440000u);
        EXPECT_EQ(run.Parser.Frame_Number, 10u);
        EXPECT_EQ(run.Parser.Timing_Current.PTS, 400000000u);
        EXPECT_EQ(run.Parser.Timing_Current.DTS, 400000000u);
        // Parsing goes on at the new position.
        run.Feed(run.Bytes, 65536, run.Parser.Goto_Offset);
        run.Parser.Finalize_Input();
        EXPECT_EQ(run.Parser.Frame_Number, 12u);
    }
    {
        SCOPED_TRACE("1 s, 525/60");
        Seek_Run run(ntsc_path, ntsc);
        EXPECT_EQ(run.Parser.Request_Seek(2, 1000000000, 0), 1);
        EXPECT_EQ(run.Parser.Frame_Number, 30u);
        EXPECT_EQ(run.Parser.Goto_Offset, 3600000u);
        EXPECT_EQ(run.Parser.Timing_Current.PTS, 1001000000u);
    }
    {
        SCOPED_TRACE("half the file");
        Seek_Run run(ntsc_path, ntsc);
        EXPECT_EQ(run.Parser.Request_Seek(1, 5000, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, ntsc.size() / 2);
        EXPECT_EQ(run.Parser.Frame_Number, 20u);
    }
    {
        SCOPED_TRACE("byte offset inside frame 2, 525/60");
        Seek_Run run(ntsc_path, ntsc);
        EXPECT_EQ(run.Parser.Request_Seek(0, 250000, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, 250000u);
        EXPECT_EQ(run.Parser.Frame_Number, 2u);
        EXPECT_EQ(run.Parser.Timing_Current.PTS, 66733333u);
    }
    {
        SCOPED_TRACE("unsupported method");
        Seek_Run run(ntsc_path, ntsc);
        EXPECT_EQ(run.Parser.Request_Seek(4, 0, 0), -1);
        EXPECT_EQ(run.Parser.Goto_Offset, No_Value);
    }
}

TEST(DvDif, SeekOnFiftyMbitAndHundredMbit) {
    const auto dv50 = Read_Fixture("dv50-ntsc-4.dv");
    Seek_Run run50(Fixture_Path("dv50-ntsc-4.dv"), dv50);
    EXPECT_EQ(run50.Parser.Request_Seek(3, 2, 0), 1);
    EXPECT_EQ(run50.Parser.Goto_Offset, 480000u);

    Dv_Stream_Options options;
    options.Rate = Dv_Rate::Rate_100;
    const auto hd = Dv_Writer(options).Make_Stream(Dated_Frame(), 3);
    const Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Seek_Run run100(folder.Write("seek-hd.dv", hd), hd);
    EXPECT_EQ(run100.Parser.Request_Seek(3, 1, 0), -1);
    EXPECT_EQ(run100.Parser.Request_Seek(2, 40000000, 0), -1);
    EXPECT_EQ(run100.Parser.Goto_Offset, No_Value);
}

TEST(DvDif, SeekProbeLeavesProcessWideOptionsAlone) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false); // the values compared are those after the first reset
    const float parse_speed = global.Get_ParseSpeed();
    const auto demux = global.Get_Demux();
    const auto bytes = Read_Fixture("pal-clean-10.dv");
    Seek_Run run(Fixture_Path("pal-clean-10.dv"), bytes);
    EXPECT_EQ(run.Parser.Request_Seek(3, 5, 0), 1);
    EXPECT_TRUE(run.Parser.System_Probed);
    EXPECT_EQ(global.Get_ParseSpeed(), parse_speed);
    EXPECT_EQ(global.Get_Demux(), demux);
}

TEST(DvDif, SeekProbeRefusesSourcesThatAreNotDv) {
    const auto bytes = Read_Fixture("pal-clean-10.dv");
    const Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string not_dv = folder.Write("not-dv.bin", std::vector<std::uint8_t>(300000, 0x5A));
    Seek_Run run(not_dv, bytes);
    EXPECT_EQ(run.Parser.Request_Seek(3, 5, 0), 0);
    EXPECT_EQ(run.Parser.Goto_Offset, No_Value);
    EXPECT_FALSE(run.Parser.System_Probed);
}

TEST(DvDif, StandardInputAndUrlsAreNeverOpenedTwice) {
    const auto bytes = Read_Fixture("pal-clean-10.dv");
    for (const char* name : {"-", "http://127.0.0.1:9/clip.dv"}) {
        SCOPED_TRACE(name);
        // Nothing seen yet: nothing to go by, and no second opening of the source.
        Dv_Run fresh;
        fresh.Config.Set_File_FileName(Wide(name));
        EXPECT_EQ(fresh.Parser.Seek_To(3, 5, 0), 0);
        EXPECT_FALSE(fresh.Parser.System_Probed);
        // After the first buffer the parser knows the system from the stream itself.
        Seek_Run run(name, bytes);
        EXPECT_EQ(run.Parser.Request_Seek(3, 5, 0), 1);
        EXPECT_EQ(run.Parser.Goto_Offset, 720000u);
        EXPECT_EQ(run.Parser.Frame_Number, 5u);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The hosted error analysis

TEST(DvDif, AnalysisEventsAndSummaryThroughTheFramework) {
    Dv_Run run(1.0f, true);
    run.Run(Read_Fixture("pal-damaged-25.dv"), 65536);
    ASSERT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Log.Count(orbicle::Event_Code_DvDif_Frame), 25u);
    EXPECT_EQ(run.Log.Count(orbicle::Event_Code_DvDif_Frame_Counts), 25u);
    EXPECT_EQ(run.Log.Count(orbicle::Event_Code_DvDif_Stream_Info), 25u);
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount_Speed"), "25");
    EXPECT_NE(run.Field(StreamKind::Video, "Errors_Stats_Begin"), "");
    const std::string summary = run.Field(StreamKind::Video, "Errors_Stats_End_05");
    EXPECT_NE(summary.find("Frame count with video error concealment: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("Frame count with CH1 audio error code: "), std::string::npos) << summary;
    // The stream is described as without the analysis.
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "720");
    EXPECT_EQ(run.Field(StreamKind::Video, "TimeCode_FirstFrame"), "10:00:00:00");
    EXPECT_EQ(run.Field(StreamKind::General, "Recorded_Date"), "2003-06-20 12:34:56");
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
}

// A container that jumps finishes its DV parser again: the recording date of the first frame is still given once.
TEST(DvDif, RecordingDateInAContainerIsGivenOnce) {
    for (const char* fixture : {"avi2-pal-damaged-13.avi", "dv50-ntsc-4.mxf", "pal-damaged-25.mxf"}) {
        SCOPED_TRACE(fixture);
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(Wide(Fixture_Path(fixture))), 1u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Recorded_Date").Encode_Utf8(),
                  "2003-06-20 12:34:56");
    }
}

TEST(DvDif, AnalysisSeesEveryBlockWhateverTheBufferSize) {
    const auto bytes = Read_Fixture("pal-clean-10.dv");
    for (const std::size_t chunk : {std::size_t(997), std::size_t(65536), bytes.size()}) {
        SCOPED_TRACE(chunk);
        Dv_Run run(1.0f, true);
        run.Run(bytes, chunk);
        EXPECT_EQ(run.Log.Count(orbicle::Event_Code_DvDif_Frame), 10u);
        EXPECT_EQ(run.Field(StreamKind::Video, "Errors_Stats_End_03"), "No identified errors");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
    }
}

TEST(DvDif, FrameCountOfAStreamWithoutAudio) {
    // Without audio the completion takes the stream's own frame count: it is the count of every frame, not of
    // the frames the element loop read before the stream was described.
    struct Case {
        Dv_System System;
        Dv_Rate Rate;
        const char* Duration;
    };
    for (const Case& c : {Case{Dv_System::System_625_50, Dv_Rate::Rate_25, "400"},
                          Case{Dv_System::System_525_60, Dv_Rate::Rate_25, "334"},
                          Case{Dv_System::System_625_50, Dv_Rate::Rate_50, "400"}}) {
        Dv_Stream_Options options;
        options.System = c.System;
        options.Rate = c.Rate;
        options.Audio = false;
        Dv_Run run(1.0f, true);
        run.Run(Dv_Writer(options).Make_Stream(Dated_Frame(), 10));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 0u);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "10");
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount_Speed"), "10");
        EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), c.Duration);
    }
}

TEST(DvDif, FramesAfterALongDamagedStretchAreAnalysed) {
    // One frame, then more noise than the framework searches before it gives up on a stream it has not described
    // yet, then two frames: the analysis goes on to the end of the input.
    const Dv_Writer writer(Dv_Stream_Options{});
    const auto frames = writer.Make_Stream(Dated_Frame(), 3);
    std::vector<std::uint8_t> noise(65536);
    std::uint32_t seed = 77;
    for (auto& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    std::vector<std::uint8_t> bytes(frames.begin(), frames.begin() + 144000);
    bytes.reserve(bytes.size() + 0x5100000 + 2 * 144000);
    for (std::size_t i = 0; i < 0x5100000 / noise.size(); ++i) // past the 80 MiB that an undescribed stream gets
        bytes.insert(bytes.end(), noise.begin(), noise.end());
    bytes.insert(bytes.end(), frames.begin() + 144000, frames.end());
    Dv_Run run(1.0f, true);
    run.Run(bytes);
    EXPECT_EQ(run.Log.Count(orbicle::Event_Code_DvDif_Frame), 3u);
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount_Speed"), "3");
}

TEST(DvDif, FileOpenedByNameIsAnalysedEndToEnd) {
    orbicle::Orbicle_Internal analysis;
    framework_test::Event_Log log;
    log.Register(analysis.Config);
    EXPECT_EQ(analysis.Set_Option(u"File_DvDif_Analysis", u"1"), u"");
    analysis.Config.Set_File_ParseSpeed(1.0f);
    ASSERT_EQ(analysis.Open_File(Wide(Fixture_Path("ntsc-clean-10.dv"))), 1u);
    const auto field = [&](StreamKind kind, const char16_t* name) {
        return analysis.Get_Field_By_Name(kind, 0, name).Encode_Utf8();
    };
    EXPECT_EQ(field(StreamKind::General, u"Format"), "DV");
    EXPECT_EQ(field(StreamKind::Video, u"Standard"), "NTSC");
    EXPECT_EQ(field(StreamKind::Video, u"FrameCount_Speed"), "10");
    EXPECT_EQ(field(StreamKind::Video, u"Errors_Stats_End_03"), "No identified errors");
    EXPECT_EQ(log.Count(orbicle::Event_Code_DvDif_Frame), 10u);
}

} // namespace

} // namespace file_dvdif_test
