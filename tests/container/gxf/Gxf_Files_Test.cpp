// GXF files: the two ffmpeg fixtures' fields, the DV hand-off packet by packet, synchronisation, the map's tracks
// and the finishing, and damaged input.
#include "Gxf_Test_Support.h"
#include "support/Demux_Capture.h"
#include "support/Gxf_Writer.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "parsers/container/gxf/File_Gxf.h"
#include "parsers/dv/File_DvDif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace gxf_files_test {

using namespace trelvox_test;
using namespace gxf_test;
using orbicle::StreamKind;

namespace {

using Gxf_Run = Container_Run<orbicle::File_Gxf>;

struct Expected {
    StreamKind Kind;
    const char* Name;
    const char* Value;
    std::uint64_t Position = 0;
};

void Expect_Fields(Gxf_Run& run, std::initializer_list<Expected> fields) {
    for (const Expected& field : fields)
        EXPECT_EQ(run.Field(field.Kind, field.Name, field.Position), field.Value) << field.Name;
}

} // namespace

TEST(GxfFiles, DamagedDvFixtureFields) {
    Gxf_Run run;
    run.Run(Read_Fixture("gxf-pal-damaged-13.gxf"));
    Expect_Fields(run, {{StreamKind::General, "Format", "GXF"},
                        {StreamKind::General, "Title", "EXT:/PDR/default/gxf-pal-damaged-13.gxf"},
                        {StreamKind::Video, "Format", "DV"},
                        {StreamKind::Video, "CodecID", "14"},
                        {StreamKind::Video, "ID", "0"},
                        {StreamKind::Video, "Title", "EXT:/PDR/default/ES.D0"},
                        {StreamKind::Video, "Delay", "36000000"},
                        {StreamKind::Video, "Delay_DropFrame", "No"},
                        {StreamKind::Video, "Delay_Source", "Container"},
                        {StreamKind::Video, "FrameCount", "13"},
                        {StreamKind::Video, "Duration", "520"},
                        {StreamKind::Other, "Type", "Time code"},
                        {StreamKind::Other, "Format", "SMPTE TC"},
                        {StreamKind::Other, "TimeCode_FirstFrame", "10:00:00:00"},
                        {StreamKind::Other, "TimeCode_Stripped", "Yes"},
                        {StreamKind::Other, "CodecID", "8"},
                        {StreamKind::Other, "ID", "1"}});
    EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Other), 1U);
    EXPECT_NE(run.All_Fields().find("Errors_Stats_Begin"), std::string::npos);
}

TEST(GxfFiles, NtscDropFrameFixtureFields) {
    Gxf_Run run;
    run.Run(Read_Fixture("gxf-ntsc-df-3.gxf"));
    Expect_Fields(run, {{StreamKind::Video, "CodecID", "13"},
                        {StreamKind::Video, "Delay", "3600000"},
                        {StreamKind::Video, "Delay_DropFrame", "Yes"},
                        {StreamKind::Video, "FrameCount", "3"},
                        {StreamKind::Audio, "Format", "PCM"},
                        {StreamKind::Audio, "Format_Settings_Endianness", "Little"},
                        {StreamKind::Audio, "BitDepth", "16"},
                        {StreamKind::Audio, "Channel(s)", "1"},
                        {StreamKind::Audio, "SamplingRate", "48000"},
                        {StreamKind::Audio, "BitRate", "768000"},
                        {StreamKind::Audio, "CodecID", "10"},
                        {StreamKind::Audio, "ID", "1"},
                        {StreamKind::Audio, "Delay", "3600000"},
                        {StreamKind::Other, "TimeCode_FirstFrame", "01:00:00;00"},
                        {StreamKind::Other, "ID", "2"}});
}

// Every media packet of the DV track reaches the track's parser once, in order, as one block of the packet length
// less 32 bytes, with the time code's offset and 40 ms more per packet.
TEST(GxfFiles, DvPacketsReachTheTrackParserOneByOne) {
    const std::string file = Read_Fixture("gxf-pal-damaged-13.gxf");
    Gxf_Run run;
    run.Open(file);
    Reader_Feed feed;
    Feed_Like_A_Reader(run.Parser, file, file.size(), 0, 0x1000, feed); // the map and the tables only
    ASSERT_EQ(run.Parser.Tracks.size(), 64U);
    ASSERT_EQ(run.Parser.Tracks[0].Parsers.size(), 1U);
    EXPECT_NE(dynamic_cast<orbicle::File_DvDif*>(run.Parser.Tracks[0].Parsers[0].get()), nullptr);
    auto recorder = std::make_unique<Recording_Parser>();
    Recording_Parser& seen = *recorder;
    run.Parser.Start_Sub_Parser(recorder.get());
    run.Parser.Tracks[0].Parsers[0] = std::move(recorder);
    Feed_Like_A_Reader(run.Parser, file, file.size(), feed.Bytes_Fed, orbicle::No_Value, feed);
    run.Parser.Finalize_Input();

    ASSERT_EQ(seen.Blocks.size(), 13U);
    for (std::size_t k = 0; k < seen.Blocks.size(); ++k) {
        EXPECT_EQ(seen.Blocks[k].Size, 144000U) << k;
        EXPECT_EQ(seen.Blocks[k].Dts, 36000000000000ULL + 40000000ULL * k) << k;
    }
}

TEST(GxfFiles, SynchronisationNeedsTwoPacketHeaders) {
    const std::vector<std::string> frames = Damaged_Frames(2);
    const std::string file = gxf_writer::Dv_Gxf(frames);
    {
        Gxf_Run run;
        run.Run(std::string("\0\0\0\0\1\xBC\0\0\0\0", 10) + file);
        EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "2");
        EXPECT_EQ(run.Parser.First_Sync_Offset, 10U);
    }
    {
        Gxf_Run run;
        run.Run(gxf_writer::Packet(0xBC, std::string(64, '\0')));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

TEST(GxfFiles, TrackIdsUseSixBitsAndMediaTypesSevenAndAMapRepeatedCreatesNoSecondParser) {
    const std::vector<std::string> frames = Damaged_Frames(2);
    const std::vector<gxf_writer::Track> tracks = {{0x8D, 65, gxf_writer::Tag_U32(80, 6) + gxf_writer::Tag_U32(82, 2)}};
    const std::string map = gxf_writer::Map_Packet(gxf_writer::Tag_U32(65, 0) + gxf_writer::Tag_U32(66, 3), tracks);
    std::string file = map + gxf_writer::Media_Packet(0x8D, 65, 0, frames[0]) + map +
                       gxf_writer::Media_Packet(0x8D, 65, 2, frames[1]) + gxf_writer::Eos_Packet();
    Gxf_Run run;
    run.Run(file);
    EXPECT_EQ(run.Parser.Tracks[1].Media_Type, 13);
    EXPECT_EQ(run.Parser.Tracks[1].Parsers.size(), 1U);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "ID"), "1");
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "2");
}

// The map and the finishing, on maps built here: each row one file, the fields expected from it.
TEST(GxfFiles, MapAndFinishing) {
    using gxf_writer::Tag;
    using gxf_writer::Tag_U32;
    const std::string frame = Damaged_Frames(1)[0];
    const auto video = [](std::uint32_t rate, std::uint32_t fields, const std::string& name = "clip.M0") {
        return gxf_writer::Track{0x8E, 0xC0, Tag(76, name) + Tag_U32(80, rate) + Tag_U32(82, fields)};
    };
    const auto pcm = [](std::uint8_t id, const std::string& name) {
        return gxf_writer::Track{0x8A, id, Tag(76, name)};
    };
    struct Case {
        const char* Title;
        std::string Material;
        std::vector<gxf_writer::Track> Tracks;
        std::uint32_t Field_Of_First_Packet;
        bool Merge_Mono;
        std::vector<Expected> Fields;
    };
    const std::vector<Case> cases = {
        {"material length",
         Tag_U32(65, 0) + Tag_U32(66, 2999),
         {video(6, 2)},
         0,
         false,
         {{StreamKind::Video, "FrameCount", "1500"},
          {StreamKind::Video, "Duration", "60000"},
          {StreamKind::Video, "Title", "clip"}}},
        {"no time code, no first field",
         "",
         {video(6, 2, "clip.M0.M0")},
         0,
         false,
         {{StreamKind::Video, "Delay", "0"}, {StreamKind::Video, "Title", "clip.M0.M0"}}},
        {"invalid map time code",
         Tag_U32(65, 0),
         {video(6, 2), {0x88, 0xC1, gxf_writer::Time_Code_Tag(10, 0, 0, 0, false, true)}},
         0,
         false,
         {{StreamKind::Other, "Format", ""}}},
        {"odd field count",
         Tag_U32(65, 0),
         {video(6, 2), {0x88, 0xC1, gxf_writer::Time_Code_Tag(1, 2, 3, 9)}},
         0,
         false,
         {{StreamKind::Other, "TimeCode_FirstFrame", "01:02:03:04"}, {StreamKind::Video, "Delay", "3723180"}}},
        {"unknown rate",
         Tag_U32(65, 0),
         {video(9, 2)},
         0,
         false,
         {{StreamKind::Video, "Format", "DV"}, {StreamKind::Video, "FrameCount", ""}}},
        {"fields per frame 0",
         Tag_U32(65, 0) + Tag_U32(66, 3),
         {video(6, 0)},
         0,
         false,
         {{StreamKind::Video, "FrameCount", "4"}}},
        {"packet before the first field",
         Tag_U32(65, 10),
         {video(6, 2)},
         4,
         false,
         {{StreamKind::Video, "Format", "DV"}}},
        {"mono merging",
         "",
         {video(6, 2), pcm(0xC2, "a.A0"), pcm(0xC3, "a.A1"), pcm(0xC4, "a.A2")},
         0,
         true,
         // Audio stream 0 is the sound of the DV frames.
         {{StreamKind::Audio, "Title", "a", 1},
          {StreamKind::Audio, "Channel(s)", "3", 1},
          {StreamKind::Audio, "BitRate", "2304000", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        const std::string file = gxf_writer::Map_Packet(c.Material, c.Tracks) +
                                 gxf_writer::Media_Packet(0x8E, 0xC0, c.Field_Of_First_Packet, frame) +
                                 gxf_writer::Eos_Packet();
        Gxf_Run run;
        run.Config.Set_File_Audio_MergeMonoStreams(c.Merge_Mono);
        run.Run(file);
        for (const Expected& field : c.Fields)
            EXPECT_EQ(run.Field(field.Kind, field.Name, field.Position), field.Value) << field.Name;
        if (c.Merge_Mono) {
            EXPECT_EQ(run.Parser.Count_Streams(StreamKind::Audio), 2U);
        }
    }
}

// Rates 0 and 9 are unknown: after the map the track takes the last video track's code.
TEST(GxfFiles, UnknownRateTakesTheLastVideoCode) {
    using gxf_writer::Tag_U32;
    const std::string file = gxf_writer::Map_Packet(
        "",
        {{0x8E, 0xC0, Tag_U32(80, 6) + Tag_U32(82, 2)}, {0x8A, 0xC1, Tag_U32(80, 0)}, {0x8A, 0xC2, Tag_U32(80, 9)}});
    Gxf_Run run;
    run.Run(file + gxf_writer::Eos_Packet());
    EXPECT_EQ(run.Parser.Tracks[1].Frame_Rate_Code, 6U);
    EXPECT_EQ(run.Parser.Tracks[2].Frame_Rate_Code, 6U);
}

// Damaged input: every cut of the fixture, lengths that lie, sections longer than their packet, DV offered as GXF.
TEST(GxfFiles, BadInputEndsWithoutFault) {
    const std::string file = Read_Fixture("gxf-pal-damaged-13.gxf");
    for (std::size_t cut = 0; cut < file.size(); cut += file.size() / 40) {
        Gxf_Run run;
        run.Run(file.substr(0, cut));
    }
    for (const std::uint32_t length : {0U, 15U, 0xFFFFFFFFU}) {
        const std::string packet = gxf_writer::Packet_Header(0xBF, length) + std::string(64, '\x01');
        Gxf_Run run;
        run.Run(packet + packet + gxf_writer::Dv_Gxf(Damaged_Frames(1)));
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
    // A map whose sections and track are longer than the packet.
    std::string map = gxf_writer::Map_Packet(gxf_writer::Tag_U32(65, 0),
                                             {{0x8E, 0xC0, gxf_writer::Tag_U32(80, 6) + gxf_writer::Tag_U32(82, 2)}});
    map[20] = '\x7F';
    map[map.size() - 15] = '\x7F';
    Gxf_Run run;
    run.Run(map + gxf_writer::Eos_Packet());
    EXPECT_TRUE(run.Parser.Is_Accepted());
}

TEST(GxfFiles, RawDvIsRejectedAtTheDetectionLimit) {
    const std::string dv = Read_Fixture("pal-damaged-25.dv");
    std::string big;
    while (big.size() < 0x4000000)
        big += dv;
    Gxf_Run run;
    run.Run(big);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_LE(run.Bytes_Fed, 0x1000000U + 0x40000U);
}

// Packet by packet ("File_NextPacket") with demux events: the opening returns once the parser is accepted,
// before any media packet, and the following calls hand out the payload of every DV packet once, in file order,
// with its time.
TEST(GxfFiles, PacketByPacketDemux) {
    struct Demux_Blocks {
        std::vector<std::string> Blocks;
        std::vector<std::uint64_t> Dts;
        static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
            if (size != sizeof(orbicle::Demux_Event_Record)) return;
            orbicle::Demux_Event_Record r;
            std::memcpy(&r, record, sizeof r);
            if ((r.Header.Code & 0xFFFFFF) != (orbicle::Event_Code_Demux & 0xFFFFFF)) return;
            auto* self = reinterpret_cast<Demux_Blocks*>(handle);
            self->Blocks.emplace_back(reinterpret_cast<const char*>(r.Data), r.Data_Size);
            self->Dts.push_back(r.Header.DTS);
        }
    };
    const std::string path = std::string(TRELVOX_FIXTURES) + "/gxf-pal-damaged-13.gxf";
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false); // loaded first: a first loading later would reset the demux levels
    const std::uint8_t saved_demux = global.Get_Demux();
    global.Set_Demux(7);
    Demux_Blocks seen;
    std::size_t calls = 0;
    {
        orbicle::Orbicle_Internal analysis;
        analysis.Config.Set_Option(u"File_NextPacket", u"1");
        Register_Event_Callback(analysis.Config, &Demux_Blocks::Receive, &seen);
        analysis.Open_File(vosk::WideString().Decode_Utf8(path));
        EXPECT_EQ(analysis.Parser_Name.Encode_Utf8(), ""); // still parsing
        EXPECT_TRUE(seen.Blocks.empty());
        std::uint32_t status = 0;
        while (calls < 100) {
            ++calls;
            status = analysis.Parse_Next_Packet();
            if (!(status & orbicle::Orbicle_Internal::Status_More_Packets)) break;
        }
        EXPECT_NE(status & orbicle::File__Analyze::Status_Finished, 0u);
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"Format").Encode_Utf8(), "DV");
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Video, 0, u"FrameCount").Encode_Utf8(), "13");
    }
    global.Set_Demux(saved_demux);
    EXPECT_LT(calls, 100u);

    const std::string file = Read_Fixture("gxf-pal-damaged-13.gxf");
    ASSERT_EQ(seen.Blocks.size(), 13u);
    std::size_t after = 0;
    for (std::size_t k = 0; k < seen.Blocks.size(); ++k) {
        EXPECT_EQ(seen.Blocks[k].size(), 144000u) << k;
        const std::size_t at = file.find(seen.Blocks[k], after);
        ASSERT_NE(at, std::string::npos) << k; // a packet payload, later in the file than the one before
        // after its packet header and media preamble
        EXPECT_EQ(file.compare(at - 32, 5, std::string("\0\0\0\0\x01", 5)), 0) << k;
        after = at + seen.Blocks[k].size();
        EXPECT_EQ(seen.Dts[k], 36000000000000ULL + 40000000ULL * k) << k;
    }
}

} // namespace gxf_files_test
