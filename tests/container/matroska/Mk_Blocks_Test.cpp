// Matroska blocks and codec-private records: the three lacings and the laces they cannot describe, header
// stripping, compressed frames, the ParseSpeed limits, frame time stamps with a TimecodeScale, blocks too big to
// hold, the WAVEFORMATEX and BITMAPINFOHEADER records (DV among them) and the initialisation bytes.
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Ebml_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include "Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mk_blocks_test {

namespace {

namespace ew = ebml_writer;
using orbicle::No_Value;
using orbicle::StreamKind;
using Mk_Run = trelvox_test::Container_Run<orbicle::File_Mk>;

// A stand-in sub-parser that keeps every buffer handed to it, with the source position the parent gave it and the
// time stamp that came with it.
class Frame_Recorder : public orbicle::File__Analyze {
public:
    struct Frame {
        std::string Bytes;
        std::uint64_t Offset = 0;
        std::uint64_t Dts = No_Value;
    };
    std::vector<Frame> Frames;

    void Parse_Whole_Buffer() override {
        if (Buffer_Length <= Buffer_Cursor) return;
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        Frames.push_back({std::string(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor), size),
                          Source_Offset + Buffer_Cursor, Timing_Current.DTS});
        Element_Read_Offset = size;
    }
};

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<char>('A' + k % 26);
    return bytes;
}

// A SimpleBlock of track 1 written byte by byte: track, time code 0, flags, then the lacing part and the data.
std::string Raw_Simple_Block(char flags, const std::string& lacing, const std::string& data) {
    return ew::Element(ew::id::SimpleBlock, std::string("\x81\x00\x00", 3) + flags + lacing + data);
}

std::string Next_Block(const std::string& frame, std::int16_t timecode = 0) {
    ew::Block_Layout block;
    block.Timecode = timecode;
    block.Frames = {frame};
    return ew::Simple_Block(block);
}

// One video track 1 whose codec has no sub-parser, then one Cluster of the blocks.
std::string Test_Track_File(const std::string& blocks, const std::string& track_extra = {},
                            std::uint64_t cluster_time = 0, std::uint64_t timecode_scale = 1000000) {
    ew::Track_Layout track;
    track.Codec_Id = "V_TEST";
    track.Language = "";
    track.Extra = track_extra;
    ew::Info_Layout info;
    info.Timecode_Scale = timecode_scale;
    return ew::Ebml_Header() + ew::Segment(ew::Info(info) + ew::Element(ew::id::Tracks, ew::Track_Entry(track)) +
                                           ew::Cluster(cluster_time, blocks));
}

// The frames that reach track 1: the header part is fed first, then a recorder becomes the track's sub-parser
// and the Clusters follow.
std::vector<Frame_Recorder::Frame> Frames_Of(const std::string& file, float parse_speed = 1.0F) {
    Mk_Run run(parse_speed);
    run.Open(file);
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::uint64_t cluster = ew::Find(file, ew::id::Cluster).front().Offset;
    run.Parser.Feed_Buffer(data, cluster);
    auto recorder = std::make_unique<Frame_Recorder>();
    Frame_Recorder* frames = recorder.get();
    run.Parser.Start_Sub_Parser(frames);
    run.Parser.Tracks[1].Parser = std::move(recorder);
    run.Parser.Feed_Buffer(data + cluster, file.size() - cluster);
    if (run.Parser.Goto_Offset == No_Value) run.Parser.Finalize_Input();
    return frames->Frames;
}

std::vector<std::string> Bytes_Of(const std::vector<Frame_Recorder::Frame>& frames) {
    std::vector<std::string> bytes;
    for (const Frame_Recorder::Frame& frame : frames)
        bytes.push_back(frame.Bytes);
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------------
// Lacing

TEST(MkBlocks, LacingCutsTheBlockIntoFrames) {
    struct Case {
        const char* Name;
        char Flags;
        std::string Lacing;             // frame count minus 1 and the sizes
        std::size_t Data_Size;          // bytes after the lacing part
        std::vector<std::size_t> Sizes; // frames expected, cut from the data in order
    };
    const Case cases[] = {
        // A Xiph size is the sum of its bytes up to the first below 255: FF 00 is 255, 0A is 10.
        {"Xiph", '\x82', std::string("\x02\xFF\x00\x0A", 4), 270, {255, 10, 5}},
        // Four frames over 10 bytes: 2 each, the last 2 bytes are not a frame.
        {"Fixed", '\x84', std::string("\x03", 1), 10, {2, 2, 2, 2}},
        {"EBML differences", '\x86', "\x03" + ew::Vint(5) + ew::Vint_Signed(3) + ew::Vint_Signed(-6), 19, {5, 8, 2, 4}},
        {"Xiph size passing the block", '\x82', std::string("\x01\xC8", 2), 10, {10}},
        {"EBML size passing the block", '\x86', "\x01" + ew::Vint(300), 10, {10}},
        {"Negative EBML size", '\x86', "\x02" + ew::Vint(3) + ew::Vint_Signed(-5), 12, {12}},
        // The empty frame is passed over, the loop goes on with the next.
        {"0-byte lace", '\x82', std::string("\x02\x00\x04", 3), 7, {4, 3}},
        {"Only empty laces", '\x84', std::string("\x03", 1), 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string data = Pattern(c.Data_Size);
        const std::string file = Test_Track_File(Raw_Simple_Block(c.Flags, c.Lacing, data) + Next_Block("NEXT BLOCK"));
        std::vector<std::string> expected;
        std::size_t at = 0;
        for (const std::size_t size : c.Sizes) {
            expected.push_back(data.substr(at, size));
            at += size;
        }
        expected.push_back("NEXT BLOCK"); // what follows the laced block is read as before
        EXPECT_EQ(Bytes_Of(Frames_Of(file)), expected);
    }
}

TEST(MkBlocks, BlockInBlockGroupIsLacedLikeSimpleBlock) {
    ew::Block_Layout block;
    block.Lacing = ew::Lacing_Kind::Ebml;
    block.Frames = {"one", "second", "3"};
    const std::string file = Test_Track_File(ew::Block_Group(block, 40) + Next_Block("NEXT"));
    EXPECT_EQ(Bytes_Of(Frames_Of(file)), (std::vector<std::string>{"one", "second", "3", "NEXT"}));
}

// ---------------------------------------------------------------------------------------------------------------
// Content encodings

TEST(MkBlocks, HeaderStrippedFrameKeepsItsFileOffsets) {
    const std::string prefix("\x00\x01\x02", 3);
    const std::string file = Test_Track_File(Next_Block("STRIPPED FRAME"), ew::Content_Compression(3, prefix));
    const auto frames = Frames_Of(file);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].Bytes, prefix + "STRIPPED FRAME");
    // The frame's own bytes are where they are in the file; the prefix comes just before them.
    EXPECT_EQ(frames[0].Offset + prefix.size(), file.find("STRIPPED FRAME"));
}

// Matroska stores a ProRes frame without the size and "icpf" that begin it; the parser gets them back, and a frame
// that kept them is fed as it is.
TEST(MkBlocks, ProResFrameGetsBackItsAtomHeader) {
    const std::string bare = "PRORES FRAME DATA";
    const std::string whole = ew::Be(8 + bare.size(), 4) + "icpf" + bare;
    for (const std::string& stored : {bare, whole}) {
        ew::Track_Layout track;
        track.Codec_Id = "V_PRORES";
        track.Language = "";
        const std::string file =
            ew::Ebml_Header() + ew::Segment(ew::Info({}) + ew::Element(ew::id::Tracks, ew::Track_Entry(track)) +
                                            ew::Cluster(0, Next_Block(stored)));
        const auto frames = Frames_Of(file);
        ASSERT_EQ(frames.size(), 1U);
        EXPECT_EQ(frames[0].Bytes, whole);
        EXPECT_EQ(frames[0].Offset + whole.size(), file.find(bare) + bare.size());
    }
}

TEST(MkBlocks, CompressedFramesAreNotDecodedNorFed) {
    for (const std::uint64_t algo : {0, 1, 2}) {
        SCOPED_TRACE(algo);
        const std::string file =
            Test_Track_File(Next_Block("packed") + Next_Block("packed"), ew::Content_Compression(algo));
        EXPECT_TRUE(Frames_Of(file).empty());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ParseSpeed and time stamps

TEST(MkBlocks, ParseSpeedBoundsTheBlocksFedToATrack) {
    struct Case {
        float Speed;
        std::size_t Blocks;
        std::size_t Fed;
    };
    const Case cases[] = {{0.0F, 6, 3}, {0.5F, 305, 300}, {1.0F, 305, 305}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Speed);
        std::string blocks;
        for (std::size_t k = 0; k < c.Blocks; ++k)
            blocks += Next_Block("frame " + std::to_string(k));
        EXPECT_EQ(Frames_Of(Test_Track_File(blocks), c.Speed).size(), c.Fed);
    }
}

TEST(MkBlocks, FrameTimeStampAppliesTimecodeScale) {
    // 100 us ticks: Cluster 400 + block 25 is 42.5 ms, block -500 is before 0 and has no time stamp.
    const std::string file =
        Test_Track_File(Next_Block("a", 25) + Next_Block("b", -500) + Next_Block("c", 0), {}, 400, 100000);
    const auto frames = Frames_Of(file);
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(frames[0].Dts, 42500000U);
    EXPECT_EQ(frames[1].Dts, frames[0].Dts); // none handed over: the sub-parser keeps its own
    EXPECT_EQ(frames[2].Dts, 40000000U);
}

TEST(MkBlocks, BlockLargerThanTheBufferIsReportedAndSkipped) {
    trelvox_test::Trace_On trace;
    const std::uint64_t claimed = 1ULL << 40;
    const std::string head = ew::Ebml_Header() + ew::Id(ew::id::Segment) + ew::Open_Size(8) +
                             ew::Element(ew::id::Tracks,
                                         [] {
                                             ew::Track_Layout track;
                                             track.Codec_Id = "V_TEST";
                                             return ew::Track_Entry(track);
                                         }()) +
                             ew::Open_Element(ew::id::Cluster, ew::Uint(ew::id::Timecode, 0)) +
                             ew::Element_With_Size(ew::id::SimpleBlock, claimed, std::string("\x81\x00\x00\x80", 4), 8);
    const std::uint64_t block_end = head.size() - 4 + claimed;
    Mk_Run run;
    run.Run(head, block_end);
    EXPECT_LT(run.Bytes_Fed, 16U << 20); // passed over, not read to its end
    EXPECT_NE(run.Trace.find("Block is too big"), std::string::npos);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "V_TEST");
}

// The quick parse leaves the Clusters after 512 blocks and, with no SeekHead, goes to the end of the Segment,
// which is the end of the file: the analysis ends inside a block whose trace is hidden (beyond the first blocks).
// The trace of everything read before it stays (it was empty).
TEST(MkBlocks, TraceKeptWhenTheQuickParseEndsInsideAHiddenBlock) {
    std::string blocks;
    for (int k = 0; k < 600; ++k)
        blocks += Next_Block(std::string(64, '\0'), static_cast<std::int16_t>(k));
    const std::string file = Test_Track_File(blocks);
    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("blocks.mkv", std::vector<std::uint8_t>(file.begin(), file.end()));
    trelvox_test::Trace_On trace;
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    config.Set_Option(u"Inform", u"Text");
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"File_ParseSpeed", u"0.5");
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    const std::string text = orbicle::Get_Report_Text({&analysis}).Encode_Utf8();
    config.Set_Option(u"Inform", u"");
    EXPECT_NE(text.find("EBML"), std::string::npos) << text.size();
    EXPECT_NE(text.find("Cluster"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Codec-private records

std::string Track_File(const ew::Track_Layout& track, const std::string& clusters = {}) {
    return ew::Ebml_Header() +
           ew::Segment(ew::Info({}) + ew::Element(ew::id::Tracks, ew::Track_Entry(track)) + clusters);
}

using trelvox_test::Legacy_On;

TEST(MkBlocks, WaveFormatExRecordDescribesTheAudio) {
    for (const bool record_first : {false, true}) {
        SCOPED_TRACE(record_first ? "CodecPrivate before CodecID" : "CodecPrivate after CodecID");
        ew::Track_Layout track;
        track.Type = 2;
        track.Codec_Id = "A_MS/ACM";
        track.Codec_Private = ew::Wave_Format_Ex(1, 5, 48000, 480000, 10, 16);
        track.Codec_Private_First = record_first;
        Legacy_On legacy; // "Codec" is kept for the legacy outputs only
        Mk_Run run;
        run.Run(Track_File(track));
        // Five channels stand for 5.1.
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), "6");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Codec"), "1");
        EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "1");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");
        EXPECT_EQ(run.Field(StreamKind::Audio, "SamplingRate"), "48000");
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), "16");
    }
}

// The track's BitDepth, written before the record (as ffmpeg does for A-law, ADPCM, WMA), and the record's.
TEST(MkBlocks, WaveFormatExBitDepthBesideTheTracks) {
    struct Case {
        std::uint64_t Track_Bits;
        const char* Bit_Depth;
    };
    for (const Case c : {Case{0, "4"}, Case{4, "4"}, Case{32, "32 / 4"}}) {
        ew::Track_Layout track;
        track.Type = 2;
        track.Codec_Id = "A_MS/ACM";
        track.Sampling_Rate = 16000;
        track.Channels = 1;
        track.Bit_Depth = c.Track_Bits;
        track.Codec_Private = ew::Wave_Format_Ex(0x11, 1, 16000, 8000, 256, 4); // IMA ADPCM
        Mk_Run run;
        run.Run(Track_File(track));
        EXPECT_EQ(run.Field(StreamKind::Audio, "BitDepth"), c.Bit_Depth) << c.Track_Bits;
    }
}

// An "A_AAC/..." track carries no AudioSpecificConfig: the codec identifier and the sampling frequency describe
// the stream to its parser, and the first Cluster makes the parser read raw access units.
TEST(MkBlocks, AacProfileTrackIsDescribedBeforeItsFrames) {
    orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false);
    ew::Track_Layout track;
    track.Type = 2;
    track.Codec_Id = "A_AAC/MPEG4/LC/SBR";
    track.Sampling_Rate = 24000;
    track.Channels = 1;
    // One raw block: a silent single channel element and END.
    const std::string file = Track_File(track, ew::Cluster(0, Next_Block(std::string("\x00\xC8\x00\x07", 4))));
    Mk_Run run;
    run.Open(file);
    const std::uint64_t cluster = ew::Find(file, ew::id::Cluster).front().Offset;
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()), cluster);
    ASSERT_TRUE(run.Parser.Tracks[1].Parser);
    const auto* aac = dynamic_cast<const orbicle::File_Aac*>(run.Parser.Tracks[1].Parser.get());
    ASSERT_NE(aac, nullptr);
    const auto info = [aac](const char* name) {
        const auto found = aac->Infos.find(name);
        return found == aac->Infos.end() ? std::string() : found->second.Encode_Utf8();
    };
    EXPECT_EQ(info("Format_Profile"), "HE-AAC");
    EXPECT_EQ(info("SamplingRate"), "48000");
    EXPECT_EQ(info("Format_Settings_SBR"), "Yes (Explicit)");
    EXPECT_EQ(aac->Mode, orbicle::File_Aac::Mode_AudioSpecificConfig);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()) + cluster, file.size() - cluster);
    EXPECT_EQ(aac->Mode, orbicle::File_Aac::Mode_Payload);
    EXPECT_EQ(aac->Frame_Count, 1u);
}

TEST(MkBlocks, WaveFormatExtensibleNamesItsSubFormat) {
    ew::Track_Layout track;
    track.Type = 2;
    track.Codec_Id = "A_MS/ACM";
    track.Codec_Private = ew::Wave_Format_Extensible(2, 48000, 32, 0x3, 0, ew::Sub_Format_Guid(3)); // IEEE float
    Legacy_On legacy;
    Mk_Run run;
    run.Run(Track_File(track));
    EXPECT_EQ(run.Field(StreamKind::Audio, "CodecID"), "A_MS/ACM / 00000003-0000-0010-8000-00AA00389B71");
    EXPECT_FALSE(run.Field(StreamKind::Audio, "Codec").empty());
    EXPECT_FALSE(run.Field(StreamKind::Audio, "ChannelPositions").empty());
    EXPECT_FALSE(run.Field(StreamKind::Audio, "ChannelLayout").empty());
}

TEST(MkBlocks, BitmapInfoHeaderOfUncompressedRgba) {
    ew::Track_Layout track;
    track.Codec_Private = ew::Bitmap_Info_Header(64, 48, std::string(4, '\0'), 32);
    Mk_Run run;
    run.Run(Track_File(track));
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "RGBA");
    EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8");
    EXPECT_EQ(run.Field(StreamKind::Video, "Width"), "64");
}

std::vector<std::string> Pal_Frames(std::size_t count) {
    return trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", count, trelvox_test::Pal_Frame);
}

TEST(MkBlocks, DvParserIsMadeByTheBitmapInfoHeaderNotByTheCodecId) {
    ew::Track_Layout track;
    track.Codec_Private = ew::Bitmap_Info_Header(720, 576, "dvsd", 24);
    const std::string file = Track_File(track, ew::Cluster(0, Next_Block(Pal_Frames(1)[0])));

    // Cut just before the CodecPrivate: the CodecID alone makes no parser.
    {
        const std::uint64_t record = ew::Find(file, ew::id::CodecPrivate).front().Offset;
        Mk_Run run;
        run.Open(file);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()), record);
        ASSERT_EQ(run.Parser.Tracks.count(1), 1U);
        EXPECT_EQ(run.Parser.Tracks[1].Parser, nullptr);
    }
    Mk_Run run;
    run.Run(file);
    EXPECT_NE(dynamic_cast<orbicle::File_DvDif*>(run.Parser.Tracks[1].Parser.get()), nullptr);
    EXPECT_EQ(run.Field(StreamKind::Video, "CodecID"), "dvsd");
    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "DV");
    EXPECT_EQ(run.Field(StreamKind::Video, "Standard"), "PAL"); // read from the frame
    EXPECT_EQ(run.Field(StreamKind::Video, "BitDepth"), "8");   // the DV parser's, nothing from BitCount 24
}

// The DV parser, noting the buffers handed to it and their time stamps.
class Dv_Spy : public orbicle::File_DvDif {
public:
    std::vector<std::uint64_t> Sizes, Dts;
    void Parse_Whole_Buffer() override {
        Sizes.push_back(Buffer_Length - Buffer_Cursor);
        Dts.push_back(Timing_Current.DTS);
        File_DvDif::Parse_Whole_Buffer();
    }
};

TEST(MkBlocks, DvFramesReachTheDvParserWithScaledTimeStamps) {
    // TimecodeScale 100000 (100 us): Cluster time 400 is 40 ms.
    ew::Track_Layout track;
    track.Codec_Private = ew::Bitmap_Info_Header(720, 576, "dvsd", 24);
    ew::Info_Layout info;
    info.Timecode_Scale = 100000;
    const auto frames = Pal_Frames(3);
    std::string clusters;
    for (std::size_t k = 0; k < frames.size(); ++k)
        clusters += ew::Cluster(400 * (k + 1), Next_Block(frames[k]));
    const std::string file =
        ew::Ebml_Header() +
        ew::Segment(ew::Info(info) + ew::Element(ew::id::Tracks, ew::Track_Entry(track)) + clusters);

    Mk_Run run;
    run.Open(file);
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    const std::uint64_t cluster = ew::Find(file, ew::id::Cluster).front().Offset;
    run.Parser.Feed_Buffer(data, cluster);
    ASSERT_NE(dynamic_cast<orbicle::File_DvDif*>(run.Parser.Tracks[1].Parser.get()), nullptr);
    auto spy = std::make_unique<Dv_Spy>();
    Dv_Spy* dv = spy.get();
    spy->Blocks_Are_Whole = true;
    run.Parser.Start_Sub_Parser(dv);
    run.Parser.Tracks[1].Parser = std::move(spy);
    run.Parser.Feed_Buffer(data + cluster, file.size() - cluster);
    EXPECT_EQ(dv->Sizes,
              (std::vector<std::uint64_t>{trelvox_test::Pal_Frame, trelvox_test::Pal_Frame, trelvox_test::Pal_Frame}));
    EXPECT_EQ(dv->Dts, (std::vector<std::uint64_t>{40000000, 80000000, 120000000}));
}

// Demux records of content type 2 (initialisation data) delivered during the analysis.
struct Init_Data_Capture {
    std::vector<std::string> Init_Data;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        if (size != sizeof(orbicle::Demux_Event_Record)) return;
        orbicle::Demux_Event_Record event;
        std::memcpy(&event, record, sizeof event);
        if (event.Content_Type == 2 && event.Data)
            reinterpret_cast<Init_Data_Capture*>(handle)->Init_Data.emplace_back(
                reinterpret_cast<const char*>(event.Data), event.Data_Size);
    }
};

TEST(MkBlocks, InitDataGoesToAnEventOrToAField) {
    // A second CodecPrivate once the DV parser exists is its configuration record.
    ew::Track_Layout track;
    track.Codec_Private = ew::Bitmap_Info_Header(720, 576, "dvsd", 24);
    track.Extra = ew::Element(ew::id::CodecPrivate, "INIT BYTES");
    const std::string file = Track_File(track);

    // The process-wide defaults are loaded first: their first loading would undo the setting.
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const std::uint8_t saved_demux = orbicle::Global_Config::Instance().Get_Demux();
    orbicle::Global_Config::Instance().Set_Demux(7);
    for (const bool as_field : {false, true}) {
        SCOPED_TRACE(as_field ? "field" : "event");
        Init_Data_Capture capture;
        Mk_Run run;
        vosk::WideString callback;
        callback.Decode_Utf8("CallBack=memory://" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(&Init_Data_Capture::Receive)) +
                             ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&capture)));
        run.Config.Set_Event_Callback(callback);
        run.Config.Set_File_Demux_InitData(as_field);
        run.Run(file);
        if (as_field) {
            EXPECT_EQ(run.Field(StreamKind::Video, "Demux_InitBytes"), vosk::Encode_Base64("INIT BYTES"));
            EXPECT_TRUE(capture.Init_Data.empty());
        } else {
            EXPECT_EQ(run.Field(StreamKind::Video, "Demux_InitBytes"), "");
            EXPECT_EQ(capture.Init_Data, std::vector<std::string>{"INIT BYTES"});
        }
    }
    orbicle::Global_Config::Instance().Set_Demux(saved_demux);
}

} // namespace

} // namespace mk_blocks_test
