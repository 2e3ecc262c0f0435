// The program-stream parser on ffmpeg's files and on the other containers: recognition through the library, the
// refusals, the streams of MPEG-1 and MPEG-2 program streams, DVD files and a bare PES stream, and the same result
// whatever the buffer sizes.
#include "Mpegps_Test_Support.h"

#include "core/AnalysisList.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

namespace mpegps_files_test {

using namespace mpegps_test;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return {text.begin(), text.end()};
}

vosk::WideString General_Format(const std::string& path) {
    orbicle::AnalysisList list;
    vosk::WideString name;
    name.Decode_Utf8(path);
    list.Open(name);
    return list.Get_Field(0, StreamKind::General, 0, u"Format");
}

// The fields the program-stream parser itself gives its streams.
std::string Stream_Fields(Ps_Run& run) {
    std::string text;
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Menu})
        for (std::uint64_t k = 0; k < run.Parser.Count_Streams(kind); ++k)
            for (const char* name : {"ID", "ID/String", "Format", "Codec", "Delay", "Delay_Source", "Duration",
                                     "StreamOrder", "FirstPacketOrder"})
                text += std::string(name) + '=' + run.Field(kind, name, k) + ';';
    return text;
}

} // namespace

// Copies without extension, so that every parser is tried in the registry's order.
TEST(MpegPsFiles, LibraryRecognisesProgramStreams) {
    trelvox_test::Scratch_Folder folder;
    for (const char* name : {"ps-mpeg1.mpg", "ps-mpeg2.vob", "dvd-ac3.vob", "dvd-lpcm.vob"})
        EXPECT_EQ(General_Format(folder.Write(std::string("copy-") + name, Bytes_Of(Read_Fixture(name)))), u"MPEG-PS")
            << name;
    EXPECT_EQ(General_Format(folder.Write("bare", Bytes_Of(Bare_Pes(Read_Fixture("ps-mpeg2.vob"))))), u"MPEG-PS");
    EXPECT_EQ(General_Format(folder.Write("ts", Bytes_Of(Read_Fixture("ts-mpeg2-mp2.ts")))), u"MPEG-TS");
    EXPECT_EQ(General_Format(folder.Write("m2ts", Bytes_Of(Read_Fixture("bdav.m2ts")))), u"BDAV");
}

// Transport streams end the parser finished, never accepted, at its file-header test.
TEST(MpegPsFiles, TransportStreamsEndTheParserAtTheHeaderTest) {
    for (const char* name : {"ts-mpeg2-mp2.ts", "bdav.m2ts"}) {
        Ps_Run run;
        const std::string bytes = Read_Fixture(name);
        run.Run(bytes);
        EXPECT_TRUE(run.Parser.Is_Finished()) << name;
        EXPECT_FALSE(run.Parser.Is_Accepted()) << name;
        EXPECT_TRUE(run.Parser.Main_Streams.empty()) << name;
    }
}

// The first bytes of other containers refuse the file whatever follows, even a valid program stream.
TEST(MpegPsFiles, ContainerHeadersAreRefused) {
    const std::string heads[] = {std::string("RIFF\x10\0\0\0", 8),
                                 std::string("\x1A\x45\xDF\xA3", 4),
                                 std::string("\0\0\0\x20"
                                             "ftyp",
                                             8),
                                 std::string("\0\0\0\x20"
                                             "free",
                                             8),
                                 std::string("\0\0\0\x20"
                                             "mdat",
                                             8),
                                 std::string("\0\0\0\x20"
                                             "skip",
                                             8),
                                 "FLV\x01",
                                 "MZ",
                                 "\x7F"
                                 "ELF",
                                 "KW-DIRAC",
                                 "DPG0",
                                 "FWS"};
    const std::string program = Read_Fixture("ps-mpeg2.vob").substr(0, 4096);
    for (const std::string& head : heads) {
        Ps_Run run;
        const std::string bytes = head + program;
        run.Run(bytes);
        EXPECT_TRUE(run.Parser.Is_Finished()) << head;
        EXPECT_FALSE(run.Parser.Is_Accepted()) << head;
    }
}

TEST(MpegPsFiles, HeaderTestWaitsFor768Bytes) {
    const std::string bytes = Read_Fixture("ps-mpeg2.vob");
    Ps_Run run;
    run.Open(bytes);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), 767);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_FALSE(run.Parser.Is_Finished());
    EXPECT_TRUE(run.Parser.Main_Streams.empty()); // not tested, not synchronised

    Ps_Run whole;
    whole.Open(bytes);
    whole.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), 768);
    EXPECT_TRUE(whole.Parser.Is_Accepted());
}

// The DV carriers: AVI, QuickTime and Matroska are refused at once; MXF and raw DV are never accepted.
TEST(MpegPsFiles, DvCarriersAreNeverAccepted) {
    for (const char* name : {"dv-in-avi.avi", "dv-in-mov.mov", "dv-in-mkv.mkv"}) {
        Ps_Run run;
        const std::string bytes = Read_Fixture(name);
        run.Run(bytes);
        EXPECT_TRUE(run.Parser.Is_Finished()) << name;
        EXPECT_FALSE(run.Parser.Is_Accepted()) << name;
        EXPECT_EQ(run.Buffers, 1u) << name;
    }
    for (const char* name : {"dv-in-mxf.mxf", "pal-clean-10.dv", "ntsc-clean-10.dv"}) {
        Ps_Run run;
        const std::string bytes = Read_Fixture(name);
        run.Run(bytes);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << name;
        EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Video), 0u) << name;
    }
}

TEST(MpegPsFiles, Mpeg1ProgramStream) {
    const trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    Ps_Run run;
    const std::string bytes = Read_Fixture("ps-mpeg1.mpg");
    run.Run(bytes);
    EXPECT_EQ(run.Parser.Mpeg_Version, 1);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-PS");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "224");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID/String"), "224 (0xE0)");
    // The video parser describes the stream; its 100 pictures of 40 ms give the duration.
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG Video");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Main@Main");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "352");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay"), "540.000000");
    EXPECT_EQ(run.Field(StreamKind::Video, "Delay_Source"), "Container");
    EXPECT_EQ(run.Field(StreamKind::Video, "Duration"), "4000");
    EXPECT_EQ(run.Field(StreamKind::Video, "StreamOrder"), "0");
    EXPECT_EQ(run.Field(StreamKind::Video, "FirstPacketOrder"), "0");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID"), "192");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ID/String"), "192 (0xC0)");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "MPEG Audio");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Codec"), "MPA1L2");
    EXPECT_EQ(run.Field(StreamKind::Audio, "Delay"), "529.977778");
    // The audio parser's 167 frames of 24 ms; a frame cut by a packet's end ends where the next packet's time stamp
    // starts, so it counts once.
    EXPECT_EQ(run.Field(StreamKind::Audio, "Duration"), "4008");
    EXPECT_EQ(run.Field(StreamKind::Audio, "StreamOrder"), "1");
    EXPECT_EQ(run.Field(StreamKind::Audio, "FirstPacketOrder"), "1");
}

// The same streams whatever the buffers: audio packets cut by buffer ends are held whole before they are read.
TEST(MpegPsFiles, Mpeg2ProgramStreamInAnyBuffers) {
    const trelvox_test::Legacy_On legacy;
    const std::string bytes = Read_Fixture("ps-mpeg2.vob");
    Ps_Run one;
    one.Run(bytes);
    EXPECT_EQ(one.Parser.Mpeg_Version, 2);
    EXPECT_EQ(one.Parser.Analysis_Window, 5040000u);
    // MPEG-1 Layer 2 audio in an MPEG-2 program stream.
    EXPECT_EQ(one.Field(StreamKind::Audio, "Codec"), "MPA1L2");
    EXPECT_EQ(one.Field(StreamKind::Video, "Duration"), "4000");
    EXPECT_EQ(one.Field(StreamKind::Audio, "Duration"), "4008");
    const std::string expected = Stream_Fields(one);
    for (const std::size_t chunk : {std::size_t(1000), std::size_t(7)}) {
        Ps_Run run;
        run.Run(bytes, orbicle::No_Value, chunk);
        EXPECT_EQ(Stream_Fields(run), expected) << chunk;
    }
}

// The PES packets alone give the same ids, formats, delays and durations.
TEST(MpegPsFiles, BarePesStream) {
    const std::string program = Read_Fixture("ps-mpeg2.vob");
    Ps_Run reference;
    reference.Run(program);
    Ps_Run run;
    const std::string bare = Bare_Pes(program);
    run.Run(bare);
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "MPEG-PS");
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio})
        for (const char* name : {"ID", "ID/String", "Format", "Codec", "Delay", "Duration"})
            EXPECT_EQ(run.Field(kind, name), reference.Field(kind, name)) << name;
}

TEST(MpegPsFiles, DvdMenuAndPrivateStream1) {
    const trelvox_test::Legacy_On legacy;
    for (const char* name : {"dvd-ac3.vob", "dvd-lpcm.vob"}) {
        Ps_Run run;
        const std::string bytes = Read_Fixture(name);
        run.Run(bytes);
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Menu), 1u) << name;
        EXPECT_EQ(run.Field(StreamKind::Menu, "Format"), "DVD-Video");
        EXPECT_EQ(run.Field(StreamKind::Menu, "Codec"), "DVD-Video");

        Ps_Run referenced;
        referenced.Config.Set_File_IsReferenced(true);
        referenced.Run(bytes);
        EXPECT_EQ(referenced.Parser.Count_Streams(StreamKind::Menu), 0u) << name;
    }
    Ps_Run ac3;
    const std::string bytes = Read_Fixture("dvd-ac3.vob");
    ac3.Run(bytes);
    EXPECT_EQ(ac3.Parser.Analysis_Window, 5040000u);
    const orbicle::MpegPs_Stream& sub = ac3.Parser.Private1_Streams[0x80];
    EXPECT_GT(sub.Packet_Count, 0u);
    EXPECT_EQ(sub.Start_Pts.Value, 48120u);
    // The end of the sub-stream's last AC-3 frame (of 2880 ticks) after its last time stamp, 226680.
    EXPECT_EQ(sub.End_Pts.Value, 229560u);

    Ps_Run lpcm;
    const std::string pcm = Read_Fixture("dvd-lpcm.vob");
    lpcm.Run(pcm);
    EXPECT_GT(lpcm.Parser.Private1_Streams[0xA0].Packet_Count, 0u);
}

// The lone Video stream of a program stream (its sound is a private stream 1 sub-stream) has the frame count and the
// frame rate of the video parser: the program stream's count of PES packets is not one, and the video parser keeps
// its own count (ffprobe counts 50 and 100 frames).
TEST(MpegPsFiles, PacketCountIsNoFrameCount) {
    const struct {
        const char* Name;
        const char* Frames;
    } cases[] = {{"dvd-ac3.vob", "50"}, {"dvd-lpcm.vob", "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Ps_Run run;
        run.Run(Read_Fixture(c.Name));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u);
        EXPECT_GT(run.Parser.Frame_Count, 100u);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), c.Frames);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameRate"), "25.000");
        EXPECT_EQ(run.Field(StreamKind::General, "FrameCount"), c.Frames);
        EXPECT_NE(run.Field(StreamKind::Video, "Duration"), "");
    }
}

// A packet's time stamp is the one of the first frame that begins in it: the frames that begin in the packet before
// keep that packet's times, and those after the last stamp count. So every stream spans its first frame's start to
// its last frame's end at both speeds: x264 pictures reordered across packets of several pictures, MP2 frames of
// which the first packet holds less than two, AC-3 and DTS frames across each packet's end, LPCM packets after the last
// time stamp, and a DVD's last audio packet that begins no frame (ffprobe counts the same frames).
TEST(MpegPsFiles, StreamsSpanTheirFramesAcrossPackets) {
    const struct {
        const char* Name;
        StreamKind Kind;
        const char* Fields;
    } cases[] = {
        {"ps-avc-mp2-1s.vob", StreamKind::Video, "Duration=1001;FrameCount=30;"},
        {"ps-avc-mp2-1s.vob", StreamKind::Audio, "Duration=1008;FrameCount=42;"},
        {"ps-avc-ac3-1.5s.vob", StreamKind::Video, "Duration=1502;FrameCount=45;"},
        {"ps-avc-ac3-1.5s.vob", StreamKind::Audio, "Duration=1504;FrameCount=47;"},
        {"dvd-ac3-end-cut.vob", StreamKind::Audio, "Duration=6016;FrameCount=188;"},
        {"dvd-dts-cut.vob", StreamKind::Audio, "Duration=800;FrameCount=75;"},
        // The LPCM samples of the packets after the last time stamp count: 4013 ms, as ffprobe has it.
        {"dvd-lpcm.vob", StreamKind::Audio, "Duration=4013;FrameCount=;"},
    };
    for (const float speed : {0.5F, 1.0F})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(speed));
            Ps_Run run(speed);
            run.Run(Read_Fixture(c.Name));
            std::string fields;
            for (const char* name : {"Duration", "FrameCount"})
                fields += std::string(name) + '=' + run.Field(c.Kind, name) + ';';
            EXPECT_EQ(fields, c.Fields);
        }
}

} // namespace mpegps_files_test
