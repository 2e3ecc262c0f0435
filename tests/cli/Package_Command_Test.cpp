// The built command on packages whose essence is DV: an IMF composition playlist whose sequence is cut from two
// track files reports their frames in one place, and an XDCAM clip side file (alone, or through its disc folder)
// reports what its media file gives on its own, apart from the name.
#include "Cli_Test_Support.h"
#include "package/Dcp_Test_Support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace package_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

// The search restarts one character past each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count_Of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(PackageCommand, ImfPlaylistReportsTheFramesOfItsResources) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::filesystem::copy_file(Fixtures + "/dv-a.mxf", folder.Path + "/dv-a.mxf");
    std::filesystem::copy_file(Fixtures + "/dv-b.mxf", folder.Path + "/dv-b.mxf");
    using namespace dcp_test;
    // The playlist takes 10 frames from the first track file and 5 from the second, which is where
    // the 15 frame lines expected below come from.
    Write_Text(folder, "CPL.xml",
               Imf_Cpl({Imf_Sequence("cc:MainImageSequence", 10, {{Uuid(3), "0", "10"}, {Uuid(4), "0", "5"}})}));
    // The identifiers here must be the ones the playlist uses, since they are what ties its two
    // resources to dv-a.mxf and dv-b.mxf.
    Write_Text(folder, "ASSETMAP.xml", Asset_Map({{Uuid(3), {"dv-a.mxf"}}, {Uuid(4), {"dv-b.mxf"}}}));
    const auto run = Run_Command("--verbosity=10 --header '" + folder.Path + "/CPL.xml'");
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Frame_Lines(run.Out).size(), 15u);
    // The playlist's name must occur as often as a single track file's name does in its own
    // report. A second place in the report for the second track file would raise the count.
    EXPECT_EQ(Count_Of(run.Out, "CPL.xml"),
              Count_Of(Run_Command("--verbosity=10 --header '" + folder.Path + "/dv-a.mxf'").Out, "dv-a.mxf"));
}

TEST(PackageCommand, XdcamClipReportsLikeItsMediaFile) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string disc = folder.Path + "/XDCAM";
    for (const char* sub : {"/Clip", "/Edit", "/General", "/Sub"})
        std::filesystem::create_directories(disc + sub);
    const std::string media = disc + "/Clip/C0001.MXF";
    std::filesystem::copy_file(Fixtures + "/mxf-dv25-pal-3.mxf", media);
    // The returned path is kept because it is the name taken out of the clip's report before the
    // comparison.
    const std::string side_file = Write_Text(
        folder, "XDCAM/Clip/C0001M01.XML",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nrt\">"
        "<Duration value=\"3\"/><LtcChangeTable tcFps=\"25\"/><CreationDate value=\"2024-01-02T03:04:05+09:00\"/>"
        "<Device manufacturer=\"Sony\" modelName=\"PDW-F800\"/></NonRealTimeMeta>\n");
    for (const char* options : {"--header --footer", "--verbosity=10 --footer", "--xml"}) {
        SCOPED_TRACE(options);
        const auto from_media = Run_Command(std::string(options) + " '" + media + "'");
        ASSERT_EQ(from_media.Code, 0);
        // Two reports without frame lines would compare equal and prove nothing, so the run at
        // verbosity 10 has to list some. The other two option sets are not held to this.
        EXPECT_FALSE(Frame_Lines(from_media.Out).empty() && std::string(options) == "--verbosity=10 --footer");
        // The clip is reached in two ways, by its side file and by the disc folder above it, and
        // both must give the media file's report.
        for (const std::string& name : {side_file, disc}) {
            SCOPED_TRACE(name);
            const auto from_clip = Run_Command(std::string(options) + " '" + name + "'");
            EXPECT_EQ(from_clip.Code, 0);
            EXPECT_EQ(from_clip.Err, "");
            // The side file's name is removed even when the folder was given, because the report
            // names the clip found in the disc and not the folder.
            EXPECT_EQ(Without_Name(from_clip.Out, side_file), Without_Name(from_media.Out, media));
        }
    }
}

} // namespace package_command_test
