// The same DV frames in every wrap: the library describes the DV video with one stream size whatever the container
// (raw, QuickTime, AVI, MXF, Matroska, GXF), and the command reports the frames of DV carried in the sectors of a
// CD-XA file as those of the raw DV; damaged frames, one a sample as captured, give the raw file's lines in every
// wrap and from standard input, and those lines are the truth of the damage.
#include "Cli_Test_Support.h"
#include "core/Orbicle_Internal.h"
#include "dv/DvDif_Damage_Oracle.h"
#include "support/Box_Writer.h"
#include "support/Ebml_Writer.h"
#include "support/Klv_Writer.h"
#include "support/Riff_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dv_wraps_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;
constexpr std::size_t Pal_Frame = 144000;

// The first 13 frames of pal-damaged-25.dv, which the AVI and GXF fixtures wrap too.
std::string Thirteen_Frames() {
    return Read_Bytes(Fixtures + "/pal-damaged-25.dv").substr(0, 13 * Pal_Frame);
}

std::string Video_Field(const std::string& path, const char* name) {
    orbicle::Orbicle_Internal analysis;
    analysis.Open_File(W(path));
    return analysis.Get_Field_By_Name(orbicle::StreamKind::Video, 0, W(name)).Encode_Utf8();
}

// A CD-XA file: the RIFF header, then mode 2 sectors of 2324 bytes of user data (the last one padded).
std::string Cdxa_Of(const std::string& user_data) {
    constexpr std::size_t Sector_Data = 2324;
    const auto le32 = [](std::size_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    std::string sectors;
    for (std::size_t at = 0; at < user_data.size(); at += Sector_Data) {
        const std::string part = user_data.substr(at, Sector_Data);
        sectors += std::string("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0", 12) + std::string(4, '\1') +
                   std::string(8, '\0') + part + std::string(Sector_Data - part.size() + 4, '\0');
    }
    return "RIFF" + le32(sectors.size() + 36) + "CDXA" + "fmt " + le32(16) + std::string(6, '\0') + "XA" + le32(1) +
           le32(0) + "data" + le32(sectors.size()) + sectors;
}

} // namespace

// The DV samples of a container hold the sound of the DIF stream too, which has streams of its own: the video's
// size is its bit rate's share of the frames in every wrap, as in the raw file.
TEST(DvWraps, VideoStreamSizeIsOneValueInEveryWrap) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string raw = Thirteen_Frames();
    const std::vector<std::string> frames = ebml_writer::Split_Frames(raw, Pal_Frame);
    Write_Text(folder, "raw.dv", raw);
    Write_Text(folder, "movie.mov", trelvox_test::Make_Dv_Movie(raw));
    Write_Text(folder, "clip.mkv", ebml_writer::Dv_Matroska(frames));
    Write_Text(folder, "clip.mxf", klv_writer::Dv_Metadata_File(frames));
    std::filesystem::copy_file(Fixtures + "/avi2-pal-damaged-13.avi", folder.Path + "/clip.avi");
    std::filesystem::copy_file(Fixtures + "/gxf-pal-damaged-13.gxf", folder.Path + "/clip.gxf");

    // 13 frames of 144000 bytes, of which the video has 134/150 x 76/80.
    for (const char* name : {"raw.dv", "movie.mov", "clip.avi", "clip.mxf", "clip.mkv", "clip.gxf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Video_Field(folder.Path + "/" + name, "Format"), "DV");
        EXPECT_EQ(Video_Field(folder.Path + "/" + name, "StreamSize"), "1588704");
    }
}

// DV in the sectors of a CD-XA file: every frame is analysed and reported as the raw DV's. The zeros that fill the
// last sector after a whole number of frames are the sector's, no byte of the stream: the last frame is as clean
// as the raw file's (the same zeros after a raw file are bytes of no frame, which mark it). A stream that is no
// whole number of frames (its last frame cut) keeps the zeros after it, as the raw bytes followed by them give.
TEST(DvWraps, CdxaSectorsGiveTheirDvFrames) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    constexpr std::size_t Sector_Data = 2324;
    const std::string frames = Read_Bytes(Fixtures + "/pal-damaged-25.dv").substr(0, 5 * Pal_Frame);
    struct Case {
        const char* What;
        std::string Raw;
        bool Whole_Frames; // the zeros after it are the last sector's fill
    };
    const Case cases[] = {{"whole frames", frames, true},
                          {"the last frame cut", frames.substr(0, frames.size() - 7000), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_NE(c.Raw.size() % Sector_Data, 0u);
        Write_Text(folder, "clip.dv", c.Raw);
        Write_Text(folder, "filled.dv", c.Raw + std::string(Sector_Data - c.Raw.size() % Sector_Data, '\0'));
        Write_Text(folder, "clip.cdxa", Cdxa_Of(c.Raw));
        const auto from_cdxa = Run_Command("--verbosity=10 clip.cdxa", folder.Path);
        const auto from_raw = Run_Command("--verbosity=10 clip.dv", folder.Path);
        const auto from_filled = Run_Command("--verbosity=10 filled.dv", folder.Path);
        EXPECT_EQ(from_cdxa.Code, 0) << from_cdxa.Err;
        EXPECT_EQ(from_cdxa.Err, "");
        const std::vector<std::string> lines = Frame_Lines(from_cdxa.Out);
        ASSERT_EQ(lines.size(), 5u) << from_cdxa.Out;
        EXPECT_EQ(lines, Frame_Lines((c.Whole_Frames ? from_raw : from_filled).Out));
        EXPECT_NE(Frame_Lines(from_raw.Out), Frame_Lines(from_filled.Out));
        if (c.Whole_Frames) {
            EXPECT_EQ(lines.back().find("misaligned DIFs"), std::string::npos) << from_cdxa.Out;
            EXPECT_NE(Frame_Lines(from_filled.Out).back().find("misaligned DIFs"), std::string::npos)
                << from_filled.Out;
        }
        // From standard input, where the file's size is not known, the same.
        const auto from_stream = Run_Script(folder.Path, "\"$T\" --verbosity=10 - < clip.cdxa");
        EXPECT_EQ(Frame_Lines(from_stream.Out), lines) << from_stream.Out;
    }
}

// An AVI cut short within a DV chunk: the file's end bounds the chunk, and a stream's end does the same when it comes,
// so the partial last frame is reported from standard input (redirected or piped) as from the file.
TEST(DvWraps, AviCutShortGivesItsPartialLastFrameFromAStreamAsFromTheFile) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string avi = Read_Bytes(Fixtures + "/avi2-pal-3.avi");
    // Within the second video chunk, and within the third.
    for (const std::size_t cut : {std::size_t{262143}, std::size_t{400000}}) {
        SCOPED_TRACE(cut);
        Write_Text(folder, "cut.avi", avi.substr(0, cut));
        const auto from_file = Run_Command("--verbosity=10 cut.avi", folder.Path);
        const std::vector<std::string> lines = Frame_Lines(from_file.Out);
        ASSERT_FALSE(lines.empty()) << from_file.Out;
        EXPECT_NE(lines.back().find("missing DIFs"), std::string::npos) << from_file.Out;
        for (const char* script : {"\"$T\" --verbosity=10 - < cut.avi", "cat cut.avi | \"$T\" --verbosity=10 -"}) {
            SCOPED_TRACE(script);
            const auto from_stream = Run_Script(folder.Path, script);
            EXPECT_EQ(Frame_Lines(from_stream.Out), lines) << from_stream.Out;
        }
    }
}

// A Matroska file cut short inside a cluster: its frame count is doubtful whether it is read by name or from
// standard input, and both give the same lines and the same warning.
TEST(DvWraps, MatroskaCutShortWarnsOfItsFrameCountFromAStreamAsFromTheFile) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string mkv = ebml_writer::Dv_Matroska(ebml_writer::Split_Frames(Thirteen_Frames(), Pal_Frame));
    Write_Text(folder, "cut.mkv", mkv.substr(0, 7 * Pal_Frame + 777));
    const auto from_file = Run_Command("--verbosity=10 cut.mkv", folder.Path);
    EXPECT_NE(from_file.Out.find("frame count is maybe incoherant"), std::string::npos) << from_file.Out;
    const auto from_stream = Run_Script(folder.Path, "\"$T\" --verbosity=10 - < cut.mkv");
    EXPECT_EQ(Frame_Lines(from_stream.Out), Frame_Lines(from_file.Out));
    EXPECT_NE(from_stream.Out.find("frame count is maybe incoherant"), std::string::npos) << from_stream.Out;
}

} // namespace dv_wraps_test

namespace dv_wraps_test {

// Frames that lost bytes inside them (a burst of blocks, a page not on a block), one whose header lost a channel
// bit, and one cut at the end, each wrapped as its own sample: every wrap reports the raw file's lines.
TEST(DvWraps, DamagedFramesGiveTheRawFilesLinesInEveryWrap) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::vector<std::string> frames = ebml_writer::Split_Frames(Thirteen_Frames(), Pal_Frame);
    frames[3].erase(36000 + 20 * 80, 24 * 80);
    frames[6].erase(60000 + 33, 4096);
    frames[9][1] = static_cast<char>(frames[9][1] ^ 0x08);
    frames[12].resize(100000);
    std::string raw;
    std::vector<uint32_t> sizes;
    for (const std::string& frame : frames) {
        raw += frame;
        sizes.push_back(static_cast<uint32_t>(frame.size()));
    }
    trelvox_test::Dv_Movie_Options movie;
    movie.Sample_Sizes = sizes;
    Write_Text(folder, "raw.dv", raw);
    Write_Text(folder, "movie.mov", trelvox_test::Make_Dv_Movie(raw, movie));
    Write_Text(folder, "clip.avi", riff_writer::Build_Avi(frames));
    Write_Text(folder, "clip.mxf", klv_writer::Dv_File(frames));
    Write_Text(folder, "clip.mkv", ebml_writer::Dv_Matroska(frames));
    const auto from_raw = Run_Command("--verbosity=10 raw.dv", folder.Path);
    const std::vector<std::string> lines = Frame_Lines(from_raw.Out);
    ASSERT_EQ(lines.size(), 13u) << from_raw.Out;
    for (const std::size_t frame : {3u, 6u, 9u, 12u})
        EXPECT_NE(lines[frame].find("DIF"), std::string::npos) << lines[frame];
    for (const char* name : {"movie.mov", "clip.avi", "clip.mxf", "clip.mkv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Frame_Lines(Run_Command(std::string("--verbosity=10 ") + name, folder.Path).Out), lines);
    }
}

} // namespace dv_wraps_test

namespace dv_wraps_test {

namespace {

// Damage of frames a capture loses or repeats across sample boundaries, in a stream of 10 frames of the system or
// in a fixture.
struct Wrap_Case {
    const char* Name;
    const char* System; // or fixture
    dv_damage::Op What;
    std::size_t Frame;
    long long At; // from the frame's start
    std::size_t Size;
};

void PrintTo(const Wrap_Case& c, std::ostream* out) {
    *out << c.System << ": " << c.Name;
}

class DvWrapsDamage : public ::testing::TestWithParam<Wrap_Case> {};

// Each wrap holds the damaged bytes of a frame as one sample; standard input reads the raw bytes, redirected or
// piped.
TEST_P(DvWrapsDamage, EveryWrapAndStandardInputGiveTheTruthsLines) {
    const Wrap_Case& c = GetParam();
    const dv_damage::System_Spec* system = dv_damage::Find_System(c.System);
    const dv_damage::Intact intact =
        dv_damage::Describe(system ? dv_damage::Make_System_Stream(*system, 10) : dv_test::Dv_Fixture(c.System));
    const std::size_t at = static_cast<std::size_t>(static_cast<long long>(c.Frame * intact.Frame_Size) + c.At);
    const dv_damage::Damage damage = dv_damage::Make_Damage(intact, c.What, at, c.Size);
    const dv_damage::Truth truth = dv_damage::Make_Truth(intact, damage);
    ASSERT_FALSE(truth.Undecidable) << truth.Why;

    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::vector<std::string> frames;
    std::string raw;
    std::vector<uint32_t> sizes;
    for (const dv_damage::Bytes& sample : dv_damage::Frame_Samples(intact, damage)) {
        frames.emplace_back(sample.begin(), sample.end());
        raw += frames.back();
        sizes.push_back(static_cast<uint32_t>(sample.size()));
    }
    trelvox_test::Dv_Movie_Options movie;
    movie.Sample_Sizes = sizes;
    ebml_writer::Dv_Matroska_Options matroska;
    if (!intact.Is_50) {
        movie.Sample_Entry_Code = "dvc ";
        movie.Height = matroska.Height = 480;
        movie.Media_Time_Scale = 30000;
        movie.Sample_Duration = 1001;
        matroska.Default_Duration = 33366666;
    }
    if (intact.Channels == 2) movie.Sample_Entry_Code = intact.Is_50 ? "dv5p" : "dv5n";
    Write_Text(folder, "raw.dv", raw);
    Write_Text(folder, "movie.mov", trelvox_test::Make_Dv_Movie(raw, movie));
    Write_Text(folder, "clip.avi", riff_writer::Build_Avi(frames));
    Write_Text(folder, "clip.mxf", klv_writer::Dv_File(frames));
    Write_Text(folder, "clip.mkv", ebml_writer::Dv_Matroska(frames, matroska));

    const auto from_raw = Run_Command("--verbosity=10 raw.dv", folder.Path);
    const std::vector<std::string> lines = Frame_Lines(from_raw.Out);
    EXPECT_EQ(lines.size(), truth.Frames.size()) << damage.Text << "\n" << from_raw.Out;
    for (const char* name : {"movie.mov", "clip.avi", "clip.mxf", "clip.mkv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Frame_Lines(Run_Command(std::string("--verbosity=10 ") + name, folder.Path).Out), lines);
    }
    for (const char* script : {"\"$T\" --verbosity=10 - < raw.dv", "cat raw.dv | \"$T\" --verbosity=10 -"}) {
        SCOPED_TRACE(script);
        const auto from_stream = Run_Script(folder.Path, script);
        EXPECT_EQ(Frame_Lines(from_stream.Out), lines) << from_stream.Err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, DvWrapsDamage,
    ::testing::Values(
        Wrap_Case{"24 blocks lost on each side of frame 4's start", "pal", dv_damage::Op::Loss, 4, -1920, 3840},
        Wrap_Case{"frame 4's first 17 blocks lost", "ntsc", dv_damage::Op::Loss, 4, 0, 17 * 80},
        Wrap_Case{"frame 4's first packet repeated", "pal", dv_damage::Op::Repeat, 4, 480, 480},
        Wrap_Case{"40 bytes added after frame 4's header", "pal", dv_damage::Op::Bytes_After, 4, 80, 40},
        Wrap_Case{"frame 3 and half of frame 4 lost", "pal", dv_damage::Op::Loss, 3, 0, 216000},
        Wrap_Case{"frame 3 and frame 4's first channel lost", "dv50-pal", dv_damage::Op::Loss, 3, 0, 432000},
        Wrap_Case{"the end cut 480 bytes into the last frame", "pal", dv_damage::Op::Cut_End, 9, 480, 0},
        Wrap_Case{"the first 4,999 bytes cut", "pal", dv_damage::Op::Cut_Start, 0, 4999, 0},
        Wrap_Case{"the first channel and 7 bytes cut", "dv50-pal", dv_damage::Op::Cut_Start, 0, 144007, 0},
        // ffmpeg's DV, whose next frame start lies beyond the first 64 KiB of standard input.
        Wrap_Case{"the first 4,999 bytes cut", "ffmpeg-pal-3.dv", dv_damage::Op::Cut_Start, 0, 4999, 0},
        Wrap_Case{"the first 4,999 bytes cut", "ffmpeg-dv50-3.dv", dv_damage::Op::Cut_Start, 0, 4999, 0},
        Wrap_Case{"frame 1's first packet repeated", "ffmpeg-ntsc-3.dv", dv_damage::Op::Repeat, 1, 480, 480}));

} // namespace

} // namespace dv_wraps_test
