// The built command on sources whose media lie in other files: a QuickTime reference movie, an MXF file with an
// external essence, a P2 clip. Every file the run read is an input: the log never replaces one of them.
#include "Cli_Test_Support.h"
#include "support/Box_Writer.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace referenced_inputs_test {

using namespace cli_test;
using namespace cli_test::report;
using trelvox_test::Box;
using trelvox_test::Full_Box;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

std::string Be16(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}
std::string Be32(std::uint32_t value) {
    return Be16(static_cast<std::uint16_t>(value >> 16)) + Be16(static_cast<std::uint16_t>(value & 0xFFFF));
}

// A Mac OS alias record of version 2 that names a file of the movie's own folder.
std::string Alias_Record(const std::string& file) {
    std::string tail = Be16(0) + std::string(1, '\4') + "Disk" + std::string(23, '\0');
    tail += Be32(0) + Be16(0) + Be16(0) + Be32(0);
    tail += std::string(1, static_cast<char>(file.size())) + file + std::string(99 - file.size(), '\0');
    tail += Be16(0xFFFF) + Be16(0);
    return Be32(0) + Be16(static_cast<std::uint16_t>(8 + tail.size())) + Be16(2) + tail;
}

// A one-frame NTSC DV movie whose video track's media lie in the file the alias names.
std::string Reference_Movie(const std::string& file) {
    trelvox_test::Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
    std::string movie =
        trelvox_test::Make_Dv_Movie(Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv").substr(0, 120000), options);
    // The movie box follows the media data: changing its size moves no sample.
    const char* const path = "moov/trak/mdia/minf/dinf";
    const auto dinf = trelvox_test::Find_Box(movie, path);
    if (!dinf) return {};
    const std::string alis = Full_Box("alis", 0, 0, Alias_Record(file));
    const std::string replacement = Box("dinf", Full_Box("dref", 0, 0, Be32(1) + alis));
    const auto delta = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(dinf->Size);
    std::vector<trelvox_test::Box_Location> parents;
    const std::string_view whole(path);
    for (std::size_t slash = whole.find('/'); slash != std::string_view::npos; slash = whole.find('/', slash + 1))
        parents.push_back(*trelvox_test::Find_Box(movie, whole.substr(0, slash)));
    std::string bytes = movie;
    bytes.replace(dinf->Offset, static_cast<std::size_t>(dinf->Size), replacement);
    for (const auto& parent : parents)
        bytes.replace(parent.Offset, 4,
                      Be32(static_cast<std::uint32_t>(static_cast<std::int64_t>(parent.Size) + delta)));
    return bytes;
}

// An MXF file whose descriptor's network locator names the essence file.
std::string Locator_File(const std::string& essence) {
    klv_writer::Dv_Metadata_Options metadata;
    metadata.Duration = 3;
    const klv_writer::Key uid = klv_writer::Uid(100);
    metadata.Extra_Descriptor_Items.push_back(klv_writer::Item_Uids(0x2F01, {uid}));
    klv_writer::Dv_File_Options options;
    options.Header_Metadata =
        klv_writer::Dv_Header_Metadata(2, metadata) +
        klv_writer::Metadata_Set(klv_writer::Set_Key(0x32), uid, {{0x4001, klv_writer::Utf16_Be(essence)}});
    options.Dynamic_Tags = {{0x2F01, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.02.06.01.01.04.06.03.00.00")},
                            {0x4001, klv_writer::Key_From_Hex("06.0E.2B.34.01.01.01.01.01.02.01.01.00.00.00.00")}};
    return klv_writer::Dv_File({}, options);
}

std::string P2_Side_File(const std::string& clip) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<P2Main><ClipContent><ClipName>" + clip +
           "</ClipName><Duration>3</Duration><EditUnit>1001/30000</EditUnit><EssenceList><Video><FrameRate>60i"
           "</FrameRate></Video></EssenceList></ClipContent></P2Main>\n";
}

// A folder holding ref.mov (media in clip.dv), locator.mxf (essence in essence.dv), a P2 card whose clip 0001AB
// has its essence in CARD/CONTENTS/VIDEO/0001AB.MXF, and a link to each of the three media files.
struct Package_Folder : Scratch_Folder {
    Package_Folder() {
        if (Path.empty()) return;
        const std::string dv = Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv");
        Write_Text(*this, "clip.dv", dv);
        Write_Text(*this, "essence.dv", dv);
        Write_Text(*this, "ref.mov", Reference_Movie("clip.dv"));
        Write_Text(*this, "locator.mxf", Locator_File("essence.dv"));
        for (const char* sub : {"/CARD/CONTENTS/CLIP", "/CARD/CONTENTS/VIDEO"})
            std::filesystem::create_directories(Path + sub);
        Write_Text(*this, "CARD/CONTENTS/VIDEO/0001AB.MXF", dv);
        Write_Text(*this, "CARD/CONTENTS/CLIP/0001AB.XML", P2_Side_File("0001AB"));
        std::filesystem::create_symlink("clip.dv", Path + "/clip-link");
        std::filesystem::create_symlink("essence.dv", Path + "/essence-link");
        std::filesystem::create_symlink("CARD/CONTENTS/VIDEO/0001AB.MXF", Path + "/p2-link");
    }
};

} // namespace

TEST(ReferencedInputs, LogFileNamingAReferencedFileIsNeverWritten) {
    Package_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string original = Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv");
    struct Case {
        const char* Log;
        const char* Source;
        const char* Media;
    };
    const Case cases[] = {
        {"clip.dv", "./ref.mov", "clip.dv"},
        {"essence.dv", "./locator.mxf", "essence.dv"},
        {"CARD/CONTENTS/VIDEO/0001AB.MXF", "CARD/CONTENTS/CLIP/0001AB.XML", "CARD/CONTENTS/VIDEO/0001AB.MXF"},
        {"clip-link", "./ref.mov", "clip.dv"},
        {"essence-link", "./locator.mxf", "essence.dv"},
        {"p2-link", "CARD/CONTENTS/CLIP/0001AB.XML", "CARD/CONTENTS/VIDEO/0001AB.MXF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source);
        // The source's frames are analysed through its media file.
        const auto plain = Run_Command(std::string("'") + c.Source + "'", folder.Path);
        ASSERT_FALSE(Frame_Lines(plain.Out).empty()) << plain.Out << plain.Err;

        const auto result = Run_Command(std::string("--logfile='") + c.Log + "' '" + c.Source + "'", folder.Path);
        EXPECT_EQ(result.Code, 1);
        EXPECT_EQ(result.Err, std::string("trelvox: log file ") + c.Log + " is an input file, not written\n");
        EXPECT_TRUE(Read_Bytes(folder.Path + "/" + c.Media) == original);
        // The console report is still written.
        EXPECT_EQ(result.Out, plain.Out);
    }
    // A log beside them that no source read is written.
    const auto written = Run_Command("--logfile=log.txt ./ref.mov", folder.Path);
    EXPECT_EQ(written.Code, 0);
    EXPECT_EQ(Read_Bytes(folder.Path + "/log.txt") + "\n", written.Out);
}

// A source named without a folder part lies in the current folder: its references open as from "./name".
TEST(ReferencedInputs, SourceNamedBareOpensItsReferences) {
    Package_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    struct Case {
        const char* Folder; // where the command runs, in the package folder
        const char* Bare;
        const char* Dotted;
    };
    const Case cases[] = {
        {"", "ref.mov", "./ref.mov"},
        {"", "locator.mxf", "./locator.mxf"},
        {"/CARD/CONTENTS/CLIP", "0001AB.XML", "./0001AB.XML"},
        {"/CARD/CONTENTS", "CLIP/0001AB.XML", "./CLIP/0001AB.XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bare);
        const std::string where = folder.Path + c.Folder;
        const auto bare = Run_Command(std::string("--verbosity=10 '") + c.Bare + "'", where);
        const auto dotted = Run_Command(std::string("--verbosity=10 '") + c.Dotted + "'", where);
        EXPECT_EQ(bare.Code, 0) << bare.Err;
        EXPECT_EQ(bare.Err, "");
        EXPECT_EQ(Frame_Lines(bare.Out).size(), 3u) << bare.Out;
        EXPECT_EQ(Frame_Lines(bare.Out), Frame_Lines(dotted.Out));
    }
}

// A playlist whose referenced files are missing says which one it misses, not that no DV stream was found; when
// frames were analysed from the others, the missing one is named with that, and the line fails the run.
TEST(ReferencedInputs, MissingMediaAreNamed) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "clip.dv", Read_Bytes(Fixtures + "/ffmpeg-ntsc-3.dv"));
    Write_Text(folder, "hm.m3u8", "#EXTM3U\n#EXTINF:0.1,\nclip.dv\n#EXTINF:0.1,\nmissing.dv\n");
    const auto segments = Run_Command("./hm.m3u8", folder.Path);
    EXPECT_EQ(segments.Err.find("no DV stream found"), std::string::npos) << segments.Err;
    EXPECT_NE(segments.Err.find("./hm.m3u8: "), std::string::npos) << segments.Err;
    EXPECT_NE(segments.Err.find(" is missing or not opened"), std::string::npos) << segments.Err;

    Write_Text(folder, "clip.m3u8", "#EXTM3U\n#EXTINF:0.1,\nclip.dv\n");
    Write_Text(folder, "gone.m3u8", "#EXTM3U\n#EXTINF:0.1,\ngone.dv\n");
    Write_Text(folder, "master.m3u8",
               "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nclip.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2\ngone.m3u8\n");
    const auto variants = Run_Command("--verbosity=10 ./master.m3u8", folder.Path);
    EXPECT_EQ(variants.Code, 1) << variants.Err;
    EXPECT_EQ(Frame_Lines(variants.Out).size(), 3u) << variants.Out;
    EXPECT_EQ(variants.Err,
              "./master.m3u8: its media file gone.dv is missing or not opened, its DV frames are analysed\n");

    // Nothing but missing media: no frame, and the missing file named.
    Write_Text(folder, "only.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\ngone.m3u8\n");
    const auto only = Run_Command("./only.m3u8", folder.Path);
    EXPECT_EQ(only.Code, 1);
    EXPECT_EQ(only.Err, "./only.m3u8: no DV frame analysed (its media file gone.dv is missing or not opened)\n");
}

} // namespace referenced_inputs_test
