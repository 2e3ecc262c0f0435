// HEVC demux frames: length-prefixed samples rewritten as Annex B with the kept parameter sets before each key frame,
// frames before the first IDR picture that are not random access points dropped, and the access units of a byte
// stream with their random-access flag.
#include "Hevc_Test_Support.h"

#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "support/Demux_Capture.h"
#include "support/File_Bytes.h"

namespace hevc_demux_test {

using namespace hevc_test_support;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const std::string Vps_Start("\0\0\x01\x40\x01", 5);
const std::string Sps_Start("\0\0\x01\x42\x01", 5);
const std::string Pps_Start("\0\0\x01\x44\x01", 5);

// A parser in "hvcC" form with transcoding demux, as a movie sets it up.
struct Transcoding_Run : Hvcc_Run {
    Transcoding_Run() {
        Config.Set_File_Demux_Hevc_Transcode(true);
        Frames.Register(Config);
        Parser.Demux_Level_Mask = 2;
        Parser.Demux_Option = 2;
        Parser.Frame_Check_Active = 1;
    }
    trelvox_test::Demux_Capture Frames;
};

TEST(HevcDemux, TranscodedSamplesOfAMovie) {
    trelvox_test::Demux_Level demux(2); // container
    trelvox_test::Demux_Capture frames;
    trelvox_test::Container_Run<orbicle::File_Mpeg4> run(1.0F);
    run.Config.Set_File_Demux_Hevc_Transcode(true);
    frames.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("hevc-ac3.mp4"));
    std::vector<std::string> video;
    std::vector<bool> key;
    for (std::size_t k = 0; k < frames.Blocks.size(); ++k) {
        const std::string block = Text(frames.Blocks[k]);
        if (block.compare(0, 3, std::string("\0\0\x01", 3)) != 0) continue; // the audio track's frames
        video.push_back(block);
        key.push_back(frames.Random_Access[k]);
    }
    ASSERT_GE(video.size(), 2u);
    EXPECT_EQ(video[0].substr(0, 5), Vps_Start);
    const std::size_t sps = video[0].find(Sps_Start), pps = video[0].find(Pps_Start);
    ASSERT_NE(sps, std::string::npos);
    ASSERT_NE(pps, std::string::npos);
    EXPECT_LT(sps, pps);
    EXPECT_TRUE(key[0]);
    std::size_t p_frames = 0;
    for (std::size_t k = 1; k < video.size(); ++k) {
        if (key[k]) continue;
        ++p_frames;
        EXPECT_EQ(video[k].find(Sps_Start), std::string::npos) << k;
        EXPECT_EQ(video[k].find(Vps_Start), std::string::npos) << k;
    }
    EXPECT_GE(p_frames, 1u);

    // Every unit is behind a start code: the output read as a byte stream has every picture.
    std::string stream;
    for (const std::string& block : video)
        stream += block;
    Hevc_Run raw;
    raw.Run(Padded(stream));
    EXPECT_TRUE(raw.Parser.Is_Accepted());
    EXPECT_EQ(raw.Parser.Frame_Count, video.size());
    EXPECT_EQ(raw.Field(StreamKind::Video, "Format_Profile"), "Main@L1@Main");
}

// A Matroska track ("hvcC" in its CodecPrivate, whole frames): its first frame is a key frame after the sets.
TEST(HevcDemux, TranscodedBlocksOfMatroska) {
    trelvox_test::Demux_Level demux(2); // container
    trelvox_test::Demux_Capture frames;
    trelvox_test::Container_Run<orbicle::File_Mk> run(1.0F);
    run.Config.Set_File_Demux_Hevc_Transcode(true);
    frames.Register(run.Config);
    run.Run(trelvox_test::Read_Fixture("hevc-hdr10.mkv"));
    std::vector<std::string> video; // the container also sends the track's CodecPrivate as it is
    std::vector<bool> key;
    for (std::size_t k = 0; k < frames.Blocks.size(); ++k)
        if (Text(frames.Blocks[k]).compare(0, 3, std::string("\0\0\x01", 3)) == 0) {
            video.push_back(Text(frames.Blocks[k]));
            key.push_back(frames.Random_Access[k]);
        }
    ASSERT_EQ(video.size(), 25u);
    EXPECT_EQ(video[0].substr(0, 5), Vps_Start);
    EXPECT_NE(video[0].find(Sps_Start), std::string::npos);
    EXPECT_TRUE(key[0]);
    std::string stream;
    for (const std::string& block : video)
        stream += block;
    Hevc_Run raw;
    raw.Run(Padded(stream));
    EXPECT_EQ(raw.Parser.Frame_Count, video.size());
    EXPECT_EQ(raw.Field(StreamKind::Video, "HDR_Format"), "SMPTE ST 2086");
}

// Each identifier keeps its own copy: SPS 0 and 1 both precede the I frame; a P frame has none, a frame before the
// first IDR picture that is not a random access point is not sent.
TEST(HevcDemux, TranscodedKeyFrameCarriesEverySet) {
    Hevc_Sets sets;
    hw::Sps second = sets.Sps;
    second.id = 1;
    second.width = 1280;
    Transcoding_Run run;
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit(), second.Unit()}}, {34, {sets.Pps.Unit()}}}));
    const std::string early = Picture_Unit(sets, false, 7), idr = Picture_Unit(sets, true),
                      p = Picture_Unit(sets, false, 1);
    for (const std::string& frame : {early, idr, p})
        run.Feed(hw::Length_Prefixed({frame}));
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.Frames.Blocks.size(), 2u);
    EXPECT_EQ(Text(run.Frames.Blocks[0]),
              hw::Annex_B({sets.Vps.Unit(), sets.Sps.Unit(), second.Unit(), sets.Pps.Unit(), idr}));
    EXPECT_TRUE(run.Frames.Random_Access[0]);
    EXPECT_EQ(Text(run.Frames.Blocks[1]), hw::Annex_B({p}));
    EXPECT_FALSE(run.Frames.Random_Access[1]);

    // Two-byte size fields, and a size that runs past the block: the unit takes the rest of the block.
    Transcoding_Run shorter;
    shorter.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}, 1));
    std::string block = hw::Length_Prefixed({idr}, 2);
    block[0] = '\x7F';
    shorter.Feed(block);
    shorter.Parser.Finalize_Input();
    ASSERT_EQ(shorter.Frames.Blocks.size(), 1u);
    EXPECT_EQ(Text(shorter.Frames.Blocks[0]), hw::Annex_B({sets.Vps.Unit(), sets.Sps.Unit(), sets.Pps.Unit(), idr}));
}

// Only slice_type 2 is an I slice: a slice of type 7 (an AVC value) gets no parameter sets.
TEST(HevcDemux, SliceTypeSevenIsNoKeyFrame) {
    Hevc_Sets sets;
    Transcoding_Run run;
    run.Feed(hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}}));
    hw::Slice odd;
    odd.nal_unit_type = 1;
    odd.slice_type = 7;
    const std::string idr = Picture_Unit(sets, true);
    run.Feed(hw::Length_Prefixed({idr}));
    run.Feed(hw::Length_Prefixed({odd.Unit(sets.Sps)}));
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.Frames.Blocks.size(), 2u);
    EXPECT_EQ(Text(run.Frames.Blocks[1]), hw::Annex_B({odd.Unit(sets.Sps)}));
}

// Access units of a byte stream that start with an access unit delimiter and a VPS are random access points.
TEST(HevcDemux, AnnexBAccessUnitsAndRandomAccess) {
    Hevc_Sets sets;
    trelvox_test::Demux_Capture frames;
    Hevc_Run run;
    frames.Register(run.Config);
    run.Parser.Demux_Option = 1;
    run.Parser.Frame_Check_Active = 1;
    std::vector<std::string> key_unit{hw::Aud(0)};
    for (const std::string& unit : sets.Units())
        key_unit.push_back(unit);
    key_unit.push_back(Picture_Unit(sets, true));
    const std::string first = hw::Annex_B(key_unit), second = hw::Annex_B({hw::Aud(1), Picture_Unit(sets, false, 1)});
    key_unit.back() = Picture_Unit(sets, true, 2);
    const std::string third = hw::Annex_B(key_unit, true);
    run.Run(Padded(first + second + third));
    ASSERT_EQ(frames.Blocks.size(), 3u);
    EXPECT_EQ(Text(frames.Blocks[0]), first);
    EXPECT_EQ(Text(frames.Blocks[1]), second);
    EXPECT_EQ(Text(frames.Blocks[2]).substr(0, third.size()), third); // the padding of the source follows
    EXPECT_EQ(frames.Random_Access, (std::vector<bool>{true, false, true}));
}

// Cut and bit-flipped frames, in both forms: every frame ends without a crash or a read past it (the sanitizer run
// of the suite checks the reads).
TEST(HevcDemux, DamagedFramesEndCleanly) {
    Hevc_Sets sets;
    const std::string idr = Picture_Unit(sets, true), p = Picture_Unit(sets, false, 1);
    const std::string record = hw::Hvcc({{32, {sets.Vps.Unit()}}, {33, {sets.Sps.Unit()}}, {34, {sets.Pps.Unit()}}});
    const std::string sized = hw::Length_Prefixed({sets.Vps.Unit(), idr, p});
    std::vector<std::string> units{hw::Aud(0)};
    for (const std::string& unit : sets.Units())
        units.push_back(unit);
    units.push_back(idr);
    units.push_back(hw::Aud(1));
    units.push_back(p);
    const std::string stream = hw::Annex_B(units);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        std::string block = round % 2 ? sized : stream;
        block.resize(1 + next() % block.size());
        for (int flips = 0; flips < 3; ++flips)
            block[next() % block.size()] ^= static_cast<char>(1u << (next() % 8));
        if (round % 2) {
            Transcoding_Run run;
            run.Feed(record);
            run.Feed(block);
            run.Parser.Finalize_Input();
            for (const std::vector<std::uint8_t>& frame : run.Frames.Blocks)
                EXPECT_LE(frame.size(), block.size() + 3 * block.size() + 200) << round;
        } else {
            trelvox_test::Demux_Capture frames;
            Hevc_Run run;
            frames.Register(run.Config);
            run.Parser.Demux_Option = 1;
            run.Parser.Frame_Check_Active = 1;
            run.Run(Padded(block));
            std::size_t total = 0;
            for (const std::vector<std::uint8_t>& frame : frames.Blocks)
                total += frame.size();
            EXPECT_LE(total, Padded(block).size()) << round;
        }
    }
}

} // namespace

} // namespace hevc_demux_test
