// The built command on manifests that name DV files: a DXW index reports what its main clip gives on its own (under
// the clip's name, which the main clip gives the analysis), and an HLS playlist whose segments are DV files reports all their frames in one place.
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace manifest_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

} // namespace

TEST(ManifestCommand, DxwIndexReportsLikeItsMainClip) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string dv = folder.Path + "/pal-damaged-25.dv";
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", dv);
    Write_Text(folder, "index.dxw",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<indexFile xmlns=\"urn:digimetrics-xml-wrapper\">"
               "<clip source=\"main\" file=\"pal-damaged-25.dv\"/></indexFile>\n");
    const std::string index = folder.Path + "/index.dxw";
    for (const char* options : {"--header --footer", "--verbosity=10 --footer"}) {
        SCOPED_TRACE(options);
        const auto from_index = Run_Command(std::string(options) + " '" + index + "'");
        const auto from_dv = Run_Command(std::string(options) + " '" + dv + "'");
        EXPECT_EQ(from_index.Code, 0) << from_index.Err;
        // The main clip gives the analysis its General stream, its name included.
        EXPECT_EQ(from_index.Out, from_dv.Out);
        EXPECT_FALSE(Frame_Lines(from_index.Out).empty());
    }
}

TEST(ManifestCommand, HlsPlaylistOfDvSegmentsReportsInOnePlace) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::filesystem::copy_file(Fixtures + "/pal-clean-10.dv", folder.Path + "/pal-clean-10.dv");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-pal-3.dv", folder.Path + "/ffmpeg-pal-3.dv");
    Write_Text(folder, "list.m3u8",
               "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.4,\npal-clean-10.dv\n#EXTINF:0.12,\nffmpeg-pal-3.dv\n"
               "#EXT-X-ENDLIST\n");
    const auto run = Run_Command("--verbosity=10 --header --footer '" + folder.Path + "/list.m3u8'");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(Frame_Lines(run.Out).size(), 13u);
    EXPECT_NE(run.Out.find("list.m3u8\n"), std::string::npos);
    EXPECT_EQ(run.Out.find("pal-clean-10.dv"), std::string::npos);
    EXPECT_NE(run.Out.find("Frame Count: 13"), std::string::npos);
}

} // namespace manifest_command_test
