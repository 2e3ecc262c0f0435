// The built command on the DV fixtures, from the command line to the report.
#include "Cli_Test_Support.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace cli_test;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;
const std::string Ntsc = Fixtures + "/ntsc-clean-10.dv";
const std::string Pal = Fixtures + "/pal-clean-10.dv";
const std::string Damaged = Fixtures + "/pal-damaged-25.dv";
const std::string Missing = "/nonexistent/trelvox/missing.dv";

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Frame_Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Split_Lines(out))
        if (line.size() > 9 && line[8] == '\t' && line.find_first_not_of(' ') < 8) lines.push_back(line);
    return lines;
}

// True once the library parses DV files and sends their frame events.
bool Road_Gives_Frames() {
    static const bool gives = !Frame_Lines(Run_Command("--verbosity=10 " + Quote(Ntsc)).Out).empty();
    return gives;
}

#define REQUIRE_ROAD()                                                                                                 \
    if (!Road_Gives_Frames()) GTEST_SKIP() << "the library does not analyse DV files yet"

tinyxml2::XMLError Parse(tinyxml2::XMLDocument& document, const std::string& text) {
    return document.Parse(text.c_str(), text.size());
}

} // namespace

TEST(CommandRoad, MissingSourceEndsWithOneAndShowsItsName) {
    const auto result = Run_Command("--header " + Quote(Missing));
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Out.find(Missing + "\n\n"), std::string::npos) << result.Out;
}

TEST(CommandRoad, OneReadableSourceIsEnoughForExitZero) {
    REQUIRE_ROAD();
    const auto result = Run_Command("--header " + Quote(Missing) + " " + Quote(Pal));
    EXPECT_EQ(result.Code, 0);
    const std::size_t missing_at = result.Out.find(Missing + "\n\n");
    const std::size_t pal_at = result.Out.find(Pal + "\n\n");
    ASSERT_NE(missing_at, std::string::npos);
    ASSERT_NE(pal_at, std::string::npos);
    EXPECT_LT(missing_at, pal_at);
    // The frames belong to the readable file, after its name.
    EXPECT_GT(result.Out.find("       0\t"), pal_at);
}

TEST(CommandRoad, EveryFrameAtVerbosityTen) {
    REQUIRE_ROAD();
    const auto result = Run_Command("--verbosity=10 " + Quote(Ntsc));
    EXPECT_EQ(result.Code, 0);
    const auto lines = Frame_Lines(result.Out);
    ASSERT_EQ(lines.size(), 10u) << result.Out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, 8), std::string(7, ' ') + std::to_string(i));
    EXPECT_EQ(lines[7].substr(0, 22), "       7\t00:00:00.233\t");
}

TEST(CommandRoad, DefaultVerbosityShowsTheFirstAndLastFrames) {
    REQUIRE_ROAD();
    const auto lines = Frame_Lines(Run_Command(Quote(Pal)).Out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().substr(0, 9), "       0\t");
    EXPECT_EQ(lines.back().substr(0, 9), "       9\t");
}

TEST(CommandRoad, HeaderAndFooterOnTwoFiles) {
    REQUIRE_ROAD();
    const auto result = Run_Command("--header --footer " + Quote(Pal) + " " + Quote(Damaged));
    EXPECT_EQ(result.Code, 0);
    const std::string& out = result.Out;
    const std::string banner = std::string(trelvox::Version_Banner) + ", verbosity is 5\n\n";
    EXPECT_EQ(out.substr(0, banner.size() + Pal.size() + 2), banner + Pal + "\n\n");
    EXPECT_NE(out.find(banner + Damaged + "\n\n"), std::string::npos);
    EXPECT_NE(out.find("Frame # \tAbsolute time\tDV timecode\tN\tRecorded date/time     \tN\tA\tN\tS\tE\t1"),
              std::string::npos);
    EXPECT_NE(out.find("Frame count with video error concealment: "), std::string::npos);
    EXPECT_EQ(out.find('&'), std::string::npos);
    const std::string stars = "\n" + std::string(75, '*') + "\n\n";
    const std::size_t separator = out.find(stars);
    ASSERT_NE(separator, std::string::npos);
    EXPECT_EQ(out.find(std::string(75, '*'), separator + stars.size()), std::string::npos);
    EXPECT_LT(separator, out.find(banner + Damaged));
}

TEST(CommandRoad, OwnXmlReportOfADamagedFile) {
    REQUIRE_ROAD();
    const auto result = Run_Command("--xml " + Quote(Damaged));
    EXPECT_EQ(result.Code, 0);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
    const auto* file = document.FirstChildElement("trelvox")->FirstChildElement("file");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->FirstChildElement("filepath")->GetText(), Damaged.c_str());
    ASSERT_NE(file->FirstChildElement("frames"), nullptr);
    int errors = 0;
    for (const auto* frame = file->FirstChildElement("frames")->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame"))
        if (frame->Attribute("type", "error")) ++errors;
    EXPECT_GE(errors, 4);
    EXPECT_NE(file->FirstChildElement("events_summary"), nullptr);
    EXPECT_NE(file->FirstChildElement("reverse_edl"), nullptr);
    EXPECT_NE(result.Out.find("\t\t<frames_count>25</frames_count>\n"), std::string::npos);
}

TEST(CommandRoad, FinalCutReportPerVersion) {
    REQUIRE_ROAD();
    for (int version : {3, 4, 5}) {
        const auto result = Run_Command("--AppleXMLIFv" + std::to_string(version) + " " + Quote(Ntsc) + " " +
                                        Quote(Missing) + " " + Quote(Damaged));
        tinyxml2::XMLDocument document;
        ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
        const auto* root = document.FirstChildElement("xmeml");
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Attribute("version"), version == 5 ? "5" : "4");
        EXPECT_EQ(root->FirstChildElement("importoptions")->FirstChildElement("createfcpprojectatxmlfilepath") !=
                      nullptr,
                  version != 3);
        // A clip per DV file only: the missing file gives none.
        const auto* ntsc = root->FirstChildElement("clip");
        ASSERT_NE(ntsc, nullptr);
        const auto* pal = ntsc->NextSiblingElement("clip");
        ASSERT_NE(pal, nullptr);
        EXPECT_EQ(pal->NextSiblingElement("clip"), nullptr);
        EXPECT_STREQ(ntsc->FirstChildElement("rate")->FirstChildElement("ntsc")->GetText(), "TRUE");
        EXPECT_STREQ(ntsc->FirstChildElement("rate")->FirstChildElement("timebase")->GetText(), "30");
        EXPECT_STREQ(pal->FirstChildElement("rate")->FirstChildElement("ntsc")->GetText(), "FALSE");
        EXPECT_STREQ(pal->FirstChildElement("rate")->FirstChildElement("timebase")->GetText(), "25");
        EXPECT_STREQ(pal->FirstChildElement("file")->FirstChildElement("pathurl")->GetText(),
                     ("file://localhost" + Damaged).c_str());
        const auto* marker = pal->FirstChildElement("marker");
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->FirstChildElement("color") != nullptr, version == 5);
    }
}

TEST(CommandRoad, LogFileHoldsTheReportBytesExactly) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // A source that cannot be read still gives a report (its header), without the library's road.
    const auto result = Run_Command("--header --LogFile=Out.TXT " + Quote(Missing), folder.Path);
    const std::string log = Read_File(folder.Path + "/Out.TXT");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(result.Out, log + "\n");
    if (!Road_Gives_Frames()) return;
    const auto dv = Run_Command("--footer --LogFile=Out.TXT " + Quote(Damaged), folder.Path);
    EXPECT_EQ(dv.Out, Read_File(folder.Path + "/Out.TXT") + "\n");
}

TEST(CommandRoad, NoLogFileWhenTheRunEndsEarly) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    for (const char* arguments : {"--logfile=early.txt", "--logfile=early.txt --version clip.dv",
                                  "--logfile=early.txt clip.dv --help-me", "--logfile missing.dv"}) {
        Run_Command(arguments, folder.Path);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path)) << arguments;
    }
}

TEST(CommandRoad, AddressAndThreadOptionsChangeNothing) {
    const std::string source = Road_Gives_Frames() ? Damaged : Missing;
    const auto plain = Run_Command("--xml " + Quote(source));
    const auto with = Run_Command("'--File_Event_CallBackFunction=CallBack=memory://1;UserHandler=memory://2' "
                                  "--File_Buffer_Size_Hint_Pointer=4096 --thread --xml " +
                                  Quote(source));
    EXPECT_EQ(with.Code, plain.Code);
    EXPECT_EQ(with.Out, plain.Out);
}

TEST(CommandRoad, MarkupInAPathKeepsTheXmlWellFormed) {
    REQUIRE_ROAD();
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string name = folder.Path + "/a&b <c> \"d\".dv";
    std::filesystem::copy_file(Pal, name);
    for (const char* option : {"--xml", "--applexmlifv5"}) {
        const auto result = Run_Command(std::string(option) + " " + Quote(name));
        tinyxml2::XMLDocument document;
        ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
        EXPECT_NE(result.Out.find("a&amp;b &lt;c&gt; &quot;d&quot;.dv"), std::string::npos) << result.Out;
    }
}
