// DV reached through files that name other files: an AAF file's locator and the numbered frames beside a sequence
// side file give the command the frame lines and summary of the DV itself.
#include "Cli_Test_Support.h"
#include "support/Cfb_Writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace package_road_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;
// Bytes of one 625/50 DV25 frame: 12 sequences of 150 blocks of 80 bytes, 12 * 150 * 80 = 144000.
constexpr std::size_t Pal_Frame = 144000;

} // namespace

TEST(PackageRoad, AafLocatorGivesTheReportOfTheDvFile) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");
    trelvox_test::Cfb_Writer writer;
    // The first locator gives a folder under /Volumes while the copy lies beside edit.aaf, so it
    // is the file name that leads to the media. The second names a file that is in neither place.
    writer.Streams = {{u"Locators", trelvox_test::Cfb_Writer::Property_Set(
                                        {trelvox_test::Cfb_Writer::Locator("file:///Volumes/Media/pal-damaged-25.dv"),
                                         trelvox_test::Cfb_Writer::Locator("file:///Volumes/Media/missing.dv")})}};
    Write_Text(folder, "edit.aaf", writer.Bytes());
    const Command_Result aaf = Run_Command("--verbosity=10 edit.aaf", folder.Path);
    const Command_Result dv = Run_Command("--verbosity=10 pal-damaged-25.dv", folder.Path);
    ASSERT_EQ(Frame_Lines(dv.Out).size(), 25u) << dv.Out;
    // The same lines, and the locator that names no file told after them.
    std::string expected = Without_Name(dv.Out, "pal-damaged-25.dv");
    // The line goes in before the report's last character, which therefore stays last. The 25
    // frame lines asserted above ensure that the report is not empty, so size() - 1 cannot wrap.
    expected.insert(expected.size() - 1, "<source>: its media file /Volumes/Media/missing.dv is missing or not opened, "
                                         "its DV frames are analysed\n");
    EXPECT_EQ(Without_Name(aaf.Out, "edit.aaf"), expected);
}

TEST(PackageRoad, SequenceSideFileGivesTheFramesInOrder) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string dv = Read_Bytes(Fixtures + "/pal-clean-10.dv");
    const std::string reel = folder.Path + "/Reel";
    for (std::size_t frame = 0; frame < 10; ++frame) {
        // Frames 0 to 5 go to Reel_0000 and frames 6 to 9 to Reel_0001, where the numbering
        // restarts: frame 7 becomes Reel_0001/Reel_00001.dv. File names repeat across the folders,
        // so the right order depends on the folder as well as the number.
        const bool first = frame < 6;
        const std::string sub = reel + (first ? "/Reel_0000" : "/Reel_0001");
        std::filesystem::create_directories(sub);
        // The temporary stream closes at the end of the statement, so each frame is on disk before
        // the command runs. Binary mode keeps the bytes unchanged.
        std::ofstream(sub + "/Reel_0000" + std::to_string(first ? frame : frame - 6) + ".dv", std::ios::binary)
            << dv.substr(frame * Pal_Frame, Pal_Frame);
    }
    // The side file lists no frames, so they have to be found from the folders beside it.
    std::ofstream(reel + "/x.xml") << "<?xml version=\"1.0\"?>\n<SEQUENCEINFO/>\n";
    std::filesystem::copy_file(Fixtures + "/pal-clean-10.dv", folder.Path + "/pal-clean-10.dv");
    const Command_Result sequence = Run_Command("--verbosity=10 Reel/x.xml", folder.Path);
    const Command_Result whole = Run_Command("--verbosity=10 pal-clean-10.dv", folder.Path);
    ASSERT_EQ(Frame_Lines(whole.Out).size(), 10u) << whole.Out;
    // Only the frame lines are compared, so the rest of the two reports may differ.
    EXPECT_EQ(Frame_Lines(sequence.Out), Frame_Lines(whole.Out)) << sequence.Out << sequence.Err;
}

} // namespace package_road_test
