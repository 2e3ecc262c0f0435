// The built command on sources that declare DV but give no frame to analyse, and on sources with more than one DV
// stream: a run that analysed nothing of a source never ends in silence, and one DV stream is reported per file.
#include "Cli_Test_Support.h"
#include "support/Box_Writer.h"
#include "support/Ebml_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nothing_analysed_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

std::string Be16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}
std::string Be32(std::uint32_t value) {
    return Be16(static_cast<std::uint16_t>(value >> 16)) + Be16(static_cast<std::uint16_t>(value & 0xFFFF));
}

// A one-frame NTSC DV movie whose video track's media lie in the file that a Mac OS alias record names.
std::string Reference_Movie(const std::string& file) {
    std::string tail = Be16(0) + std::string(1, '\4') + "Disk" + std::string(23, '\0');
    tail += Be32(0) + Be16(0) + Be16(0) + Be32(0);
    tail += std::string(1, static_cast<char>(file.size())) + file + std::string(99 - file.size(), '\0');
    tail += Be16(0xFFFF) + Be16(0);
    const std::string record = Be32(0) + Be16(static_cast<std::uint16_t>(8 + tail.size())) + Be16(2) + tail;
    const std::string replacement = trelvox_test::Box(
        "dinf", trelvox_test::Full_Box("dref", 0, 0, Be32(1) + trelvox_test::Full_Box("alis", 0, 0, record)));

    std::string movie = trelvox_test::Make_Dv_Movie(Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv").substr(0, 120000),
                                                    trelvox_test::Ntsc_Dv_Movie_Options());
    // The movie box follows the media data: changing its size moves no sample.
    const char* const path = "moov/trak/mdia/minf/dinf";
    const auto dinf = trelvox_test::Find_Box(movie, path);
    if (!dinf) return {};
    const auto delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(dinf->Size);
    std::vector<trelvox_test::Box_Location> parents;
    const std::string_view whole(path);
    for (std::size_t slash = whole.find('/'); slash != std::string_view::npos; slash = whole.find('/', slash + 1))
        parents.push_back(*trelvox_test::Find_Box(movie, whole.substr(0, slash)));
    movie.replace(dinf->Offset, static_cast<std::size_t>(dinf->Size), replacement);
    for (const auto& parent : parents)
        movie.replace(parent.Offset, 4,
                      Be32(static_cast<std::uint32_t>(static_cast<std::int64_t>(parent.Size) + delta)));
    return movie;
}

std::vector<std::string> Ntsc_Frames() {
    return ebml_writer::Split_Frames(Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv"), 120000);
}

ebml_writer::Dv_Matroska_Options Ntsc_Matroska() {
    ebml_writer::Dv_Matroska_Options options;
    options.Default_Duration = 33366666;
    options.Width = 720;
    options.Height = 480;
    return options;
}

} // namespace

TEST(NothingAnalysed, DeclaredDvWithoutAnalysedFrameFailsWithALine) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "missing-media.mov", Reference_Movie("absent.dv"));
    // A link that leaves the folder is refused.
    std::filesystem::create_symlink(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/outside-link.dv");
    Write_Text(folder, "refused-media.mov", Reference_Movie("outside-link.dv"));
    trelvox_test::Dv_Movie_Options index_first = trelvox_test::Ntsc_Dv_Movie_Options();
    index_first.Moov_First = true;
    Write_Text(folder, "index-first.mov",
               trelvox_test::Make_Dv_Movie(Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv"), index_first));
    // zlib-compressed frames are not decoded: the track is DV, its frames never reach the analysis.
    ebml_writer::Dv_Matroska_Options compressed = Ntsc_Matroska();
    compressed.Extra_Track_Entry = ebml_writer::Content_Compression(0);
    Write_Text(folder, "compressed.mkv", ebml_writer::Dv_Matroska(Ntsc_Frames(), compressed));

    struct Case {
        const char* Script;
        const char* Err;
    };
    const Case cases[] = {
        {"\"$T\" ./missing-media.mov",
         "./missing-media.mov: no DV frame analysed (its video essence file absent.dv is missing or not opened)\n"},
        {"\"$T\" ./refused-media.mov", "./refused-media.mov: no DV frame analysed (its video essence file "
                                       "outside-link.dv is missing or not opened)\n"},
        {"\"$T\" - < index-first.mov", "-: cannot be analysed from a stream (the file must be seekable)\n"},
        {"cat index-first.mov | \"$T\" -", "-: cannot be analysed from a stream (the file must be seekable)\n"},
        {"\"$T\" compressed.mkv", "compressed.mkv: no DV frame analysed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        const auto result = Run_Script(folder.Path, c.Script);
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Err, c.Err);
        EXPECT_TRUE(Frame_Lines(result.Out).empty()) << result.Out;
        // A source that gave no frame has no count of frames to doubt: the footer says what went wrong only.
        for (const char* options : {" --footer", " --footer --xml"}) {
            std::string script = c.Script;
            script.insert(script.find("\"$T\"") + 4, options);
            const auto with_footer = Run_Script(folder.Path, script);
            EXPECT_EQ(with_footer.Out.find("incoherant"), std::string::npos) << with_footer.Out;
            EXPECT_EQ(with_footer.Err, c.Err);
        }
    }
    // The same movie read from the file is analysed.
    const auto from_file = Run_Command("--verbosity=10 index-first.mov", folder.Path);
    EXPECT_EQ(from_file.Code, 0) << from_file.Err;
    EXPECT_EQ(Frame_Lines(from_file.Out).size(), 3u);
}

// Header stripping puts the stripped bytes back before every frame: each frame is analysed, as in the raw DV.
TEST(NothingAnalysed, HeaderStrippedDvTrackIsAnalysedFrameByFrame) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::vector<std::string> frames = Ntsc_Frames();
    ASSERT_EQ(frames.size(), 3u);
    // The bytes that the frames share at their start: the header block's ID and its first bytes.
    constexpr std::size_t stripped = 3;
    for (const std::string& frame : frames)
        ASSERT_EQ(frame.substr(0, stripped), frames[0].substr(0, stripped));
    ebml_writer::Dv_Matroska_Options options = Ntsc_Matroska();
    options.Extra_Track_Entry = ebml_writer::Content_Compression(3, frames[0].substr(0, stripped));
    std::vector<std::string> stored;
    for (const std::string& frame : frames)
        stored.push_back(ebml_writer::Strip_Header(frame, stripped));
    Write_Text(folder, "stripped.mkv", ebml_writer::Dv_Matroska(stored, options));
    Write_Text(folder, "plain.mkv", ebml_writer::Dv_Matroska(frames, Ntsc_Matroska()));
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/raw.dv");

    const auto raw = Run_Command("--verbosity=10 raw.dv", folder.Path);
    for (const char* name : {"stripped.mkv", "plain.mkv"}) {
        SCOPED_TRACE(name);
        const auto result = Run_Command(std::string("--verbosity=10 ") + name, folder.Path);
        EXPECT_EQ(result.Code, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        EXPECT_EQ(Frame_Lines(result.Out), Frame_Lines(raw.Out));
    }
}

// Only the first DV stream of a file is reported; each further one is named on the error output.
TEST(NothingAnalysed, SecondDvStreamIsNamedAndNotMixedIn) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::vector<std::string> frames = Ntsc_Frames();
    ebml_writer::Dv_Matroska_Options options = Ntsc_Matroska();
    ebml_writer::Track_Layout second;
    second.Number = 2;
    second.Uid = 2;
    second.Default_Duration = options.Default_Duration;
    second.Width = options.Width;
    second.Height = options.Height;
    second.Codec_Private =
        ebml_writer::Bitmap_Info_Header(options.Width, options.Height, options.Fourcc, 24, 720 * 480 * 3);
    options.Extra_Tracks = ebml_writer::Track_Entry(second);
    ebml_writer::Block_Layout block;
    block.Track = 2;
    block.Frames = {frames[0]};
    options.Extra_Clusters = ebml_writer::Cluster(0, ebml_writer::Simple_Block(block));
    Write_Text(folder, "two-tracks.mkv", ebml_writer::Dv_Matroska(frames, options));
    Write_Text(folder, "one-track.mkv", ebml_writer::Dv_Matroska(frames, Ntsc_Matroska()));

    const auto one = Run_Command("--verbosity=10 one-track.mkv", folder.Path);
    const auto two = Run_Command("--verbosity=10 two-tracks.mkv", folder.Path);
    EXPECT_EQ(two.Code, 0);
    EXPECT_EQ(two.Err, "two-tracks.mkv: DV stream 2 not analysed (only the first DV stream of a file is reported)\n");
    EXPECT_EQ(Frame_Lines(two.Out), Frame_Lines(one.Out));
    EXPECT_EQ(Frame_Lines(two.Out).size(), 3u);
}

// A movie of more DV tracks than a source describes: the first is reported, each further described one is named
// on the error output, the ones beyond the limit of 4,096 streams of a kind are not.
TEST(NothingAnalysed, TracksBeyondTheStreamLimitAreNotNamed) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string frame = Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv").substr(0, 120000);
    trelvox_test::Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
    Write_Text(folder, "one.mov", trelvox_test::Make_Dv_Movie(frame, options));
    options.Video_Track_Copies = 4099; // 4,100 tracks
    Write_Text(folder, "many.mov", trelvox_test::Make_Dv_Movie(frame, options));

    const auto one = Run_Command("--verbosity=10 one.mov", folder.Path);
    const auto many = Run_Command("--verbosity=10 many.mov", folder.Path);
    EXPECT_EQ(many.Code, 0);
    EXPECT_EQ(Frame_Lines(many.Out), Frame_Lines(one.Out));
    ASSERT_EQ(Frame_Lines(many.Out).size(), 1u);
    const std::vector<std::string> errors = Split_Lines(many.Err);
    ASSERT_EQ(errors.size(), 4095u);
    EXPECT_EQ(errors.front(), "many.mov: DV stream 2 not analysed (only the first DV stream of a file is reported)");
    EXPECT_EQ(errors.back(), "many.mov: DV stream 4096 not analysed (only the first DV stream of a file is reported)");
}

} // namespace nothing_analysed_test
