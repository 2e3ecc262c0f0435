// Matroska CRC-32 elements: checked as the covered bytes pass, reported, and repaired in a copy of the file.
#include "parsers/container/matroska/File_Mk.h"
#include "support/Ebml_Writer.h"
#include "support/File_Bytes.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace mk_crc32_test {

namespace {

using orbicle::StreamKind;
namespace ew = ebml_writer;

std::uint32_t Crc32_Of(const std::vector<std::uint8_t>& bytes) {
    return ~orbicle::Crc32_Update(0xFFFFFFFFu, bytes.data(), bytes.size());
}

std::string Read_File(const std::string& path) {
    return trelvox_test::Read_File_Bytes(path);
}

std::vector<std::string> Pal_Frames(std::size_t count) {
    return trelvox_test::Dv_Frames("ffmpeg-pal-3.dv", count, trelvox_test::Pal_Frame);
}

// The CRC-32 elements whose parent is a Cluster, in file order.
std::vector<ew::Element_Location> Cluster_Crc32s(const std::string& file) {
    std::vector<ew::Element_Location> found;
    for (const ew::Element_Location& cluster : ew::Find(file, ew::id::Cluster))
        for (const ew::Element_Location& crc : ew::Find(file, ew::id::Crc32))
            if (crc.Offset == cluster.Payload_Offset()) found.push_back(crc);
    return found;
}

TEST(MkCrc32, UpdateComputesTheIeeeCheckValue) {
    const std::string check = "123456789";
    const std::vector<std::uint8_t> bytes(check.begin(), check.end());
    EXPECT_EQ(Crc32_Of(bytes), 0xCBF43926u);
    // Fed in two runs, the register carries on.
    const std::uint32_t first = orbicle::Crc32_Update(0xFFFFFFFFu, bytes.data(), 4);
    EXPECT_EQ(~orbicle::Crc32_Update(first, bytes.data() + 4, 5), 0xCBF43926u);
}

TEST(MkCrc32, SingleBitSearchFindsWhatTheTrialOfEveryBitFinds) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> data(61);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(random());
    const std::uint32_t expected = Crc32_Of(data);

    // The trial of every bit: flip it, compute the whole CRC, compare.
    const auto trial = [&expected](std::vector<std::uint8_t> bytes) {
        std::uint64_t found = orbicle::No_Value;
        for (std::uint64_t i = 0; i < bytes.size() * 8; ++i) {
            bytes[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
            if (Crc32_Of(bytes) == expected) found = found == orbicle::No_Value ? i : orbicle::No_Value - 1;
            bytes[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
        }
        return found;
    };

    for (const std::uint64_t bit :
         {std::uint64_t(0), std::uint64_t(7), std::uint64_t(8), std::uint64_t(203), std::uint64_t(61 * 8 - 1)}) {
        std::vector<std::uint8_t> damaged = data;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        std::uint8_t byte = 0;
        EXPECT_EQ(orbicle::Crc32_Find_Single_Bit_Error(damaged.data(), damaged.size(), expected, byte), bit);
        EXPECT_EQ(trial(damaged), bit);
        EXPECT_EQ(byte, damaged[bit / 8]);
    }

    std::uint8_t byte = 0;
    EXPECT_EQ(orbicle::Crc32_Find_Single_Bit_Error(data.data(), data.size(), expected, byte), orbicle::No_Value);
    std::vector<std::uint8_t> two = data;
    two[3] ^= 0x10;
    two[40] ^= 0x01;
    EXPECT_EQ(orbicle::Crc32_Find_Single_Bit_Error(two.data(), two.size(), expected, byte), orbicle::No_Value);
    EXPECT_EQ(trial(two), orbicle::No_Value);
}

TEST(MkCrc32, EveryCheckOfACorrectFileIsOk) {
    struct Case {
        const char* Name;
        std::string File;
        std::size_t Chunk;
    };
    const std::string written = ew::Dv_Matroska(Pal_Frames(3));
    ASSERT_TRUE(ew::Crc32_All_Correct(written));
    const Case cases[] = {
        {"writer", written, 0x40000},
        {"writer, small buffers", written, 0x8000}, // Clusters are read on through several buffers
        {"ffmpeg", trelvox_test::Read_Fixture("ffmpeg-pal-3.mkv"), 0x40000},
    };
    // Every level-1 element of ffmpeg's file begins with a CRC-32, the Tags too.
    EXPECT_EQ(ew::Find(cases[2].File, ew::id::Crc32).size(), 8u);
    for (const Case& c : cases) {
        const std::size_t crc_count = ew::Find(c.File, ew::id::Crc32).size();
        ASSERT_GE(crc_count, 2u) << c.Name;
        trelvox_test::Trace_On trace;
        trelvox_test::Container_Run<orbicle::File_Mk> run;
        run.Run(c.File, orbicle::No_Value, c.Chunk);
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not tested"), 0u) << c.Name << '\n' << run.Trace;
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), 0u) << c.Name;
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "CRC-32 - OK"), crc_count) << c.Name;
        EXPECT_EQ(run.Field(StreamKind::General, "ErrorDetectionType"), "Per level 1") << c.Name;
        EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), "") << c.Name;
        // A DV frame's block, held whole (the parser asks for a buffer that holds it), is checked on the parser's
        // helper thread while the frame is parsed.
        EXPECT_TRUE(run.Parser.Crc32_Helper) << c.Name;
    }
}

// Damaged Clusters (a bit of a frame flipped after the CRC-32 was computed): each is reported at the offset of its
// CRC-32 value, and the copy made with "file_trytofix" is the file as written.
TEST(MkCrc32, FlippedBitsAreReportedAndRepairedInACopy) {
    const std::string original = ew::Dv_Matroska(Pal_Frames(3));
    const std::vector<ew::Element_Location> crcs = Cluster_Crc32s(original);
    ASSERT_EQ(crcs.size(), 3u);
    for (const std::vector<std::size_t>& damaged : {std::vector<std::size_t>{1}, std::vector<std::size_t>{0, 2}}) {
        std::string file = original;
        std::string positions;
        for (const std::size_t cluster : damaged) {
            file[crcs[cluster].End() + 1000 + cluster] ^= static_cast<char>(0x20);
            if (!positions.empty()) positions += " / ";
            positions += std::to_string(crcs[cluster].Payload_Offset());
        }
        trelvox_test::Scratch_Folder folder;
        ASSERT_FALSE(folder.Path.empty());
        const std::string path = folder.Write("damaged.mkv", std::vector<std::uint8_t>(file.begin(), file.end()));

        trelvox_test::Trace_On trace;
        trelvox_test::Container_Run<orbicle::File_Mk> run;
        run.Config.Set_File_TryToFix(true);
        run.Config.File_Names.push_back(vosk::WideString().Decode_Utf8(path));
        run.Run_File(path);
        EXPECT_TRUE(run.Parser.Crc32_Helper);
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), damaged.size()) << run.Trace;
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Fixed"), damaged.size());
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not fixed"), 0u);
        EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), positions);
        EXPECT_TRUE(Read_File(path + ".Fixed") == original) << "the repaired copy differs from the file as written";
        EXPECT_TRUE(Read_File(path) == file) << "the source was changed";
    }
}

TEST(MkCrc32, ExistingFixedFileIsLeftUntouched) {
    std::string file = ew::Dv_Matroska(Pal_Frames(2));
    const std::vector<ew::Element_Location> crcs = Cluster_Crc32s(file);
    ASSERT_EQ(crcs.size(), 2u);
    file[crcs[0].End() + 500] ^= static_cast<char>(0x01);
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = folder.Write("damaged.mkv", std::vector<std::uint8_t>(file.begin(), file.end()));
    const std::vector<std::uint8_t> kept = {'k', 'e', 'p', 't'};
    folder.Write("damaged.mkv.Fixed", kept);

    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<orbicle::File_Mk> run;
    run.Config.Set_File_TryToFix(true);
    run.Config.File_Names.push_back(vosk::WideString().Decode_Utf8(path));
    run.Run_File(path);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), 1u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not fixed"), 1u) << run.Trace;
    EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), std::to_string(crcs[0].Payload_Offset()));
    EXPECT_EQ(Read_File(path + ".Fixed"), "kept");
}

TEST(MkCrc32, FirstCheckInsideATrackEntryIsCustom) {
    const std::string entry =
        ew::Master_With_Crc32(ew::id::TrackEntry, ew::Uint(ew::id::TrackNumber, 2) + ew::Uint(ew::id::TrackType, 17) +
                                                      ew::Text(ew::id::CodecId, "S_TEXT/UTF8"));
    ew::Dv_Matroska_Options options;
    options.Crc32 = false;
    options.Extra_Tracks = entry;
    const std::string file = ew::Dv_Matroska(Pal_Frames(1), options);
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<orbicle::File_Mk> run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "ErrorDetectionType"), "Custom");
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "CRC-32 - OK"), 1u) << run.Trace;
}

TEST(MkCrc32, FiveBytePayloadIsTracedAsANumber) {
    const std::string cluster =
        ew::Element(ew::id::Cluster,
                    ew::Element(ew::id::Crc32, std::string("\x01\x02\x03\x04\x05", 5)) + ew::Uint(ew::id::Timecode, 0));
    ew::Dv_Matroska_Options options;
    options.Crc32 = false;
    options.Extra_Clusters = cluster;
    const std::string file = ew::Dv_Matroska(Pal_Frames(1), options);
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<orbicle::File_Mk> run;
    run.Run(file);
    const std::string line = trelvox_test::Line_With(run.Trace, "CRC-32");
    EXPECT_NE(line.find("4328719365"), std::string::npos) << run.Trace; // 0x0102030405
    EXPECT_EQ(run.Field(StreamKind::General, "ErrorDetectionType"), "");
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not tested"), 0u);
}

// Below full speed the parser jumps past the Clusters once its track has frames enough, from inside the block that
// completes them, and the jump gives back the held bytes that the block's CRC-32 on the helper may still be reading:
// blocks of 1.2 MB (a DV frame and padding), held across 256 KiB buffers in a block of the parser's own, which the
// jump frees. The jump waits for the helper first (without the wait, a 730 MB FFV1 file whose 3.6 MB blocks were
// still being checked faulted there), and no check is reported wrong.
TEST(MkCrc32, JumpFromInsideABlockWaitsForItsCheckOnTheHelper) {
    std::vector<std::string> frames;
    for (const std::string& frame : Pal_Frames(3))
        for (int copy = 0; copy < 6; ++copy)
            frames.push_back(frame + std::string(1100000, '\xFF')); // a DV frame, then bytes of no DIF block
    const std::string file = ew::Dv_Matroska(frames);
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<orbicle::File_Mk> run(0.5F);
    run.Config.Set_File_DvDif_Analysis(false); // the analysis reads every frame
    run.Run(file);
    EXPECT_TRUE(run.Parser.Crc32_Helper);
    EXPECT_LT(trelvox_test::Count_Of(run.Trace, "SimpleBlock"), frames.size()); // the jump was taken
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), 0u) << run.Trace;
    EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), "");
}

// A Cluster whose EncryptedBlock (skipped, not read) runs past the buffer: at full speed the Cluster is read on
// through the following buffers and checked; below it the check is dropped and keeps its first text.
TEST(MkCrc32, ClusterPastTheBufferIsCheckedOnlyAtFullSpeed) {
    const std::string cluster = ew::Master_With_Crc32(
        ew::id::Cluster, ew::Uint(ew::id::Timecode, 80) + ew::Element(0xAF, std::string(100000, '\x5A')));
    ew::Dv_Matroska_Options options;
    options.Extra_Clusters = cluster;
    const std::string file = ew::Dv_Matroska(Pal_Frames(1), options);
    const std::vector<ew::Element_Location> crcs = Cluster_Crc32s(file);
    ASSERT_EQ(crcs.size(), 2u);
    const std::string value = std::to_string(ew::Crc32(
        std::string_view(file).substr(crcs[1].End(), ew::Find(file, ew::id::Cluster)[1].End() - crcs[1].End())));

    for (const float speed : {1.0F, 0.5F}) {
        trelvox_test::Trace_On trace;
        trelvox_test::Container_Run<orbicle::File_Mk> run(speed);
        run.Run(file, orbicle::No_Value, 0x8000);
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), 0u) << speed;
        EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), "") << speed;
        if (speed >= 1)
            EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Not tested"), 0u) << run.Trace;
        else
            EXPECT_NE(run.Trace.find("Not tested 2 " + value), std::string::npos) << run.Trace;
    }
}

} // namespace

namespace {

// ffmpeg's file with bit 0 of byte 150000 flipped, inside its second Cluster: the error is at that Cluster's CRC-32
// value, and the DV analysis still goes through the frame.
TEST(MkCrc32, FlippedBitOfTheFixtureIsReportedAtItsClusterCrc) {
    std::string file = trelvox_test::Read_Fixture("ffmpeg-pal-3.mkv");
    file[150000] = static_cast<char>(file[150000] ^ 1);
    trelvox_test::Trace_On trace;
    trelvox_test::Container_Run<orbicle::File_Mk> run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "CRC_Error_Pos"), "144540");
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "NOK"), 1u);
    EXPECT_EQ(run.Field(StreamKind::Video, "FrameCount"), "3");
}

} // namespace

} // namespace mk_crc32_test
