#include "Cli_Test_Support.h"

#include <gtest/gtest.h>

namespace text_report_test {

using namespace cli_test;
using orbicle::StreamKind;
using trelvox::Frontend_Core;

namespace {

class TextReport : public ::testing::Test {
protected:
    void SetUp() override { Core.Set_Field_Source(&Fields); }
    // A DV source with one reported frame (frame 0, level 3).
    void Add_Dv_Source(const std::string& name, const std::string& frame_count, const std::string& speed,
                       const std::string& summary) {
        const std::uint64_t position = Fields.Files++;
        Fields.Set_Dv_File(position, name, "25.000", false, frame_count);
        Fields.Set(position, StreamKind::Video, "FrameCount_Speed", speed);
        Fields.Set(position, StreamKind::Video, "Errors_Stats_Begin", "Frame # \tAbsolute time");
        Fields.Set(position, StreamKind::Video, "Errors_Stats_End_05", summary);
        Fields.Set(position, StreamKind::Video, "Errors_Stats_End_03", "short");
        Send_File_Start(Core);
        auto event = Blank_Frame();
        event.Level = 3;
        Send_Frame(Core, event);
    }
    Frontend_Core Core;
    Fake_Field_Source Fields;
};

const std::string Frame_Line = "       0\t00:00:00.000\tXX:XX:XX:XX\t \tXXXX-XX-XX XX:XX:XX.XXX\t \tX\n";
const std::string Stars(75, '*');

} // namespace

TEST_F(TextReport, HeaderAndFooterPerFileWithOneSeparatorBetween) {
    Add_Dv_Source("/v/a.dv", "1", "1", "Frame Count: 1&&No identified errors");
    Add_Dv_Source("/v/b&c.dv", "999", "1000", "Frame Count: 1000");
    Core.Show_Header = true;
    Core.Show_Footer = true;
    const std::string banner = std::string(trelvox::Version_Banner) + ", verbosity is 5\n\n";
    const std::string expected = banner + "/v/a.dv\n\nFrame # \tAbsolute time\n" + Frame_Line +
                                 "\nFrame Count: 1\n\nNo identified errors" + "\n" + Stars + "\n\n" + banner +
                                 "/v/b&c.dv\n\nFrame # \tAbsolute time\n" + Frame_Line + "\nFrame Count: 1000" +
                                 "\nWarning, frame count is maybe incoherant (reported by Orbicle: 999)\n";
    EXPECT_EQ(Core.Compose_Report(), expected);
    // Every call rebuilds the same text.
    EXPECT_EQ(Core.Compose_Report(), expected);
}

TEST_F(TextReport, WithoutHeaderAndFooterOnlyLinesWarningsAndSeparators) {
    Add_Dv_Source("/v/a.dv", "1", "1", "x");
    Add_Dv_Source("/v/b.dv", "1", "1", "x");
    Add_Dv_Source("/v/c.dv", "", "1", "x"); // no declared count: no warning
    const std::string separator = "\n" + Stars + "\n\n";
    EXPECT_EQ(Core.Compose_Report(), Frame_Line + separator + Frame_Line + separator + Frame_Line);
}

TEST_F(TextReport, FooterFollowsTheVerbosity) {
    Add_Dv_Source("/v/a.dv", "1", "1", "long");
    Core.Show_Footer = true;
    const std::pair<float, std::string> cases[] = {
        {0.5f, Frame_Line + "\nlong"}, {0.3f, Frame_Line + "\nshort"}, {0.2f, "\n"}, {1.0f, Frame_Line + "\nlong"}};
    for (const auto& [verbosity, expected] : cases) {
        Core.Verbosity = verbosity;
        EXPECT_EQ(Core.Compose_Report(), expected) << verbosity;
    }
}

TEST_F(TextReport, NonDvFileGetsNoFrameCountWarning) {
    Add_Dv_Source("/v/a.dv", "999", "1000", "x");
    Fields.Set(0, StreamKind::Video, "Format", "MPEG Video");
    EXPECT_EQ(Core.Compose_Report(), Frame_Line);
}

TEST_F(TextReport, EveryNamedSourceKeepsItsPlace) {
    // Position 0 could not be read (no fields), a name gave no position at all, position 1 is a DV file.
    Fields.Files = 2;
    Fields.Set_Dv_File(1, "/v/good.dv", "25.000", false, "1");
    Core.Note_Source_Positions(W("missing.dv"), 0, 1);
    Core.Note_Source_Positions(W("empty-folder"), 1, 1);
    Core.Note_Source_Positions(W("good.dv"), 1, 2);
    Core.Show_Header = true;
    const std::string banner = std::string(trelvox::Version_Banner) + ", verbosity is 5\n\n";
    const std::string separator = "\n" + Stars + "\n\n";
    // Each says what went wrong with it.
    EXPECT_EQ(Core.Compose_Report(), banner + "missing.dv\n\n\nmissing.dv: cannot open: No such file or directory\n" +
                                         separator + banner +
                                         "empty-folder\n\n\nempty-folder: cannot open: No such file or directory\n" +
                                         separator + banner + "/v/good.dv\n\n\ngood.dv: no DV frame analysed\n");
}

TEST_F(TextReport, XmlWinsAndTheLowestFinalCutVersionWins) {
    Add_Dv_Source("/v/a.dv", "1", "1", "x");
    Core.FinalCut_V5 = true;
    Core.Xml_Output = true;
    EXPECT_NE(Core.Compose_Report().find("<trelvox>"), std::string::npos);
    Core.Xml_Output = false;
    Core.FinalCut_V4 = true;
    const std::string report = Core.Compose_Report();
    EXPECT_NE(report.find("<xmeml version=\"4\">"), std::string::npos);
    EXPECT_NE(report.find("<createfcpprojectatxmlfilepath>"), std::string::npos);
    EXPECT_EQ(report.find("<color>"), std::string::npos);
}

} // namespace text_report_test
