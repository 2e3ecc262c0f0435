// The built command on Matroska files: a DV track reports as its raw DV does (apart from the file's name), for the
// damaged transfer wrapped by the test writer and for a file of a common muxer; the Final Cut listing takes the
// file as a DV clip; a Matroska file named .dv is still read as Matroska.
#include "Cli_Test_Support.h"
#include "support/Ebml_Writer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mk_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

// pal-damaged-25.dv wrapped as the matroska muxer wraps DV.
std::string Damaged_Matroska() {
    return ebml_writer::Dv_Matroska(ebml_writer::Split_Frames(Read_Bytes(Fixtures + "/pal-damaged-25.dv"), 144000));
}

std::string Frame_Number_Of(const std::string& line) {
    return line.substr(line.find_first_not_of(' '), 8 - line.find_first_not_of(' '));
}

} // namespace

TEST(MkCommand, DvInMatroskaReportsLikeItsRawDv) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "pal-damaged-25.mkv", Damaged_Matroska());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/pal-damaged-25.dv");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.mkv", folder.Path + "/ffmpeg-ntsc-3.mkv");
    std::filesystem::copy_file(Fixtures + "/ffmpeg-ntsc-3.dv", folder.Path + "/ffmpeg-ntsc-3.dv");
    struct Case {
        const char* Name; // .mkv and .dv
        std::size_t Frames;
    };
    for (const Case& c : {Case{"pal-damaged-25", 25}, Case{"ffmpeg-ntsc-3", 3}}) {
        const std::string mkv = std::string(c.Name) + ".mkv";
        const std::string raw = std::string(c.Name) + ".dv";
        for (const char* options : {"--verbosity=10", "--header --footer", "--xml"}) {
            SCOPED_TRACE(mkv + " " + options);
            const auto from_mkv = Run_Command(std::string(options) + " " + mkv, folder.Path);
            const auto from_raw = Run_Command(std::string(options) + " " + raw, folder.Path);
            EXPECT_EQ(from_mkv.Code, 0);
            EXPECT_EQ(from_mkv.Err, "");
            EXPECT_EQ(from_raw.Code, 0);
            EXPECT_EQ(Without_Name(from_mkv.Out, mkv), Without_Name(from_raw.Out, raw));
            if (std::string(options) == "--verbosity=10") {
                EXPECT_EQ(Frame_Lines(from_mkv.Out).size(), c.Frames) << from_mkv.Out;
            } else if (std::string(options) == "--xml") {
                tinyxml2::XMLDocument document;
                EXPECT_EQ(document.Parse(from_mkv.Out.c_str(), from_mkv.Out.size()), tinyxml2::XML_SUCCESS)
                    << from_mkv.Out;
            } else {
                EXPECT_NE(from_mkv.Out.find("\nFrame Count: " + std::to_string(c.Frames) + "\n"), std::string::npos)
                    << from_mkv.Out;
            }
        }
    }

    // The damaged frames, with the numbers the raw file gives them.
    std::vector<std::string> numbers;
    for (const std::string& line : Frame_Lines(Run_Command("pal-damaged-25.mkv", folder.Path).Out))
        numbers.push_back(Frame_Number_Of(line));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "3", "7", "12", "15", "20", "22", "24"}));
}

TEST(MkCommand, FinalCutListingTakesTheFileAsADvClip) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "tape.mkv", Damaged_Matroska());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/tape.dv");
    const auto from_mkv = Run_Command("--applexmlifv5 tape.mkv", folder.Path);
    const auto from_raw = Run_Command("--applexmlifv5 tape.dv", folder.Path);
    EXPECT_EQ(from_mkv.Code, 0);
    EXPECT_EQ(from_mkv.Err, "");
    EXPECT_EQ(Without_Name(from_mkv.Out, "tape.mkv"), Without_Name(from_raw.Out, "tape.dv"));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(from_mkv.Out.c_str(), from_mkv.Out.size()), tinyxml2::XML_SUCCESS) << from_mkv.Out;
    const auto* clip = document.FirstChildElement("xmeml")->FirstChildElement("clip");
    ASSERT_NE(clip, nullptr) << from_mkv.Out;
    ASSERT_NE(clip->FirstChildElement("name"), nullptr);
    EXPECT_STREQ(clip->FirstChildElement("name")->GetText(), "tape"); // version 5 names the clip without extension
    ASSERT_NE(clip->FirstChildElement("duration"), nullptr);
    EXPECT_STREQ(clip->FirstChildElement("duration")->GetText(), "25");
}

// The content decides, not the name: a Matroska file named .dv gives the frame lines of its DV track.
TEST(MkCommand, MatroskaNamedDvIsReadAsMatroska) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    Write_Text(folder, "x.dv", Damaged_Matroska());
    std::filesystem::copy_file(Fixtures + "/pal-damaged-25.dv", folder.Path + "/raw.dv");
    const auto renamed = Run_Command("--verbosity=10 x.dv", folder.Path);
    const auto raw = Run_Command("--verbosity=10 raw.dv", folder.Path);
    EXPECT_EQ(renamed.Code, 0);
    EXPECT_EQ(renamed.Err, "");
    const std::vector<std::string> lines = Frame_Lines(renamed.Out);
    EXPECT_EQ(lines.size(), 25u) << renamed.Out;
    EXPECT_EQ(lines, Frame_Lines(raw.Out));
}

} // namespace mk_command_test
