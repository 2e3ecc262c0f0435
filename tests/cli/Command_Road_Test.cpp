// The built command on the DV fixtures, from the command line to the report.
#include "Cli_Test_Support.h"
#include "support/File_Bytes.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace command_road_test {

using namespace cli_test;

namespace {

// The folder comes from the build as a macro. The paths below are made from this string, so it has
// to stay declared before them.
const std::string Fixtures = TRELVOX_FIXTURES;
const std::string Ntsc = Fixtures + "/ntsc-clean-10.dv";
const std::string Pal = Fixtures + "/pal-clean-10.dv";
const std::string Damaged = Fixtures + "/pal-damaged-25.dv";
// An absolute path, so it is missing from whichever folder the command runs in.
const std::string Missing = "/nonexistent/trelvox/missing.dv";

// Makes one shell word of any text. Inside single quotes the shell leaves everything alone but the
// quote itself, which is written by closing, escaping and opening again: a'b becomes 'a'\''b'.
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
    return trelvox_test::Read_File_Bytes(path);
}

// Picks rows by their shape: a field of eight columns that is not blank, a tab at index 8 and
// something after it. In a blank field the first character that is no space is the tab itself, at
// 8, so the row is passed over. The length is tested first, which keeps line[8] in range.
std::vector<std::string> Frame_Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Split_Lines(out))
        if (line.size() > 9 && line[8] == '\t' && line.find_first_not_of(' ') < 8) lines.push_back(line);
    return lines;
}

// True once the library parses DV files and sends their frame events.
bool Road_Gives_Frames() {
    // The static runs the command once per process; later calls reuse the answer.
    static const bool gives = !Frame_Lines(Run_Command("--verbosity=10 " + Quote(Ntsc)).Out).empty();
    return gives;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so in a helper it
// would leave the test running.
#define REQUIRE_ROAD()                                                                                                 \
    if (!Road_Gives_Frames()) GTEST_SKIP() << "the library does not analyse DV files yet"

// The elements found later belong to the document, which must outlive every pointer taken from it.
tinyxml2::XMLError Parse(tinyxml2::XMLDocument& document, const std::string& text) {
    return document.Parse(text.c_str(), text.size());
}

} // namespace

// Needs no analysis of DV, so it runs without REQUIRE_ROAD.
TEST(CommandRoad, MissingSourceEndsWithOneAndShowsItsName) {
    const auto result = Run_Command("--header " + Quote(Missing));
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Out.find(Missing + "\n\n"), std::string::npos) << result.Out;
}

TEST(CommandRoad, EverySourceKeepsItsPlaceAndOneMissingMakesExitOne) {
    REQUIRE_ROAD();
    // The missing source comes first, so the run has to go on after a failure to reach the
    // readable one.
    const auto result = Run_Command("--header " + Quote(Missing) + " " + Quote(Pal));
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Err, Missing + ": cannot open: No such file or directory\n");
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
    // The frame number is right-aligned in eight columns: seven spaces and one digit, which holds
    // for these ten frames, 0 to 9.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, 8), std::string(7, ' ') + std::to_string(i));
    // The time is cut to milliseconds, not rounded: at 30000/1001 frames a second, frame 7 begins
    // at 7 * 1001 / 30000 = 0.23357 s. The 22 characters are 8 for the number, a tab, 12 for the
    // time and a tab.
    EXPECT_EQ(lines[7].substr(0, 22), "       7\t00:00:00.233\t");
}

// How many rows lie between is left open. The ASSERT keeps front() and back() from being called on
// an empty list.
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
    // With no verbosity option on the command line the header tells 5.
    const std::string banner = std::string(trelvox::Version_Banner) + ", verbosity is 5\n\n";
    // The report has to begin with exactly this, nothing before it; the 2 counts the two line ends
    // after the name.
    EXPECT_EQ(out.substr(0, banner.size() + Pal.size() + 2), banner + Pal + "\n\n");
    EXPECT_NE(out.find(banner + Damaged + "\n\n"), std::string::npos);
    EXPECT_NE(out.find("Frame # \tAbsolute time\tDV timecode\tN\tRecorded date/time     \tN\tA\tN\tS\tE\t1"),
              std::string::npos);
    EXPECT_NE(out.find("Frame count with video error concealment: "), std::string::npos);
    // The text report is not escaped as XML is. This holds as long as the fixture folder's path
    // has no "&" in it.
    EXPECT_EQ(out.find('&'), std::string::npos);
    // The line of stars stands between two files and not after the last. It is therefore found
    // once, before the second file's header, and a search from its end finds no other.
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
    // The path is told as it was given on the command line.
    EXPECT_STREQ(file->FirstChildElement("filepath")->GetText(), Damaged.c_str());
    ASSERT_NE(file->FirstChildElement("frames"), nullptr);
    int errors = 0;
    // Attribute with two arguments answers only if the value matches, so frames of another type
    // are not counted.
    for (const auto* frame = file->FirstChildElement("frames")->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame"))
        if (frame->Attribute("type", "error")) ++errors;
    EXPECT_GE(errors, 4);
    EXPECT_NE(file->FirstChildElement("events_summary"), nullptr);
    EXPECT_NE(file->FirstChildElement("reverse_edl"), nullptr);
    // Searched in the raw text, so the two tabs of indentation are checked along with the count.
    EXPECT_NE(result.Out.find("\t\t<frames_count>25</frames_count>\n"), std::string::npos);
}

TEST(CommandRoad, FinalCutReportPerVersion) {
    REQUIRE_ROAD();
    for (int version : {3, 4, 5}) {
        // The missing file stands between the two tapes, so an empty clip left for it would be met
        // as the second one below.
        const auto result = Run_Command("--AppleXMLIFv" + std::to_string(version) + " " + Quote(Ntsc) + " " +
                                        Quote(Missing) + " " + Quote(Damaged));
        tinyxml2::XMLDocument document;
        ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
        const auto* root = document.FirstChildElement("xmeml");
        ASSERT_NE(root, nullptr);
        // Versions 3 and 4 both write "4" here. What tells them apart is the import option checked
        // next, which version 3 leaves out.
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
        // Both elements are needed to give the rate: a timebase of 30 with ntsc TRUE means
        // 30000/1001 frames a second, while 25 with FALSE is exact.
        EXPECT_STREQ(ntsc->FirstChildElement("rate")->FirstChildElement("ntsc")->GetText(), "TRUE");
        EXPECT_STREQ(ntsc->FirstChildElement("rate")->FirstChildElement("timebase")->GetText(), "30");
        EXPECT_STREQ(pal->FirstChildElement("rate")->FirstChildElement("ntsc")->GetText(), "FALSE");
        EXPECT_STREQ(pal->FirstChildElement("rate")->FirstChildElement("timebase")->GetText(), "25");
        // The path is compared unescaped, so the fixture folder must hold no character that a URL
        // has to escape, such as a space.
        EXPECT_STREQ(pal->FirstChildElement("file")->FirstChildElement("pathurl")->GetText(),
                     ("file://localhost" + Damaged).c_str());
        const auto* marker = pal->FirstChildElement("marker");
        ASSERT_NE(marker, nullptr);
        // Markers get a colour in version 5 and in neither of the others.
        EXPECT_EQ(marker->FirstChildElement("color") != nullptr, version == 5);
    }
}

TEST(CommandRoad, FinalCutClipOfAStreamLastsTheFramesAnalysed) {
    REQUIRE_ROAD();
    // Read from standard input the source has no size to give a frame count: the clip lasts the frames analysed,
    // as a file's does.
    const std::string command = Quote(TRELVOX_BINARY) + " --AppleXMLIFv5 -";
    // Standard input is tried in both its forms: redirected from a file, where a size could still
    // be asked for, and through a pipe, which has none.
    for (const std::string& line : {command + " < " + Quote(Damaged), "cat " + Quote(Damaged) + " | " + command}) {
        SCOPED_TRACE(line);
        const auto result = Run_Shell(line);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
        const auto* clip = document.FirstChildElement("xmeml")->FirstChildElement("clip");
        ASSERT_NE(clip, nullptr);
        EXPECT_STREQ(clip->FirstChildElement("duration")->GetText(), "25");
    }
}

TEST(CommandRoad, LogFileHoldsTheReportBytesExactly) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // A source that cannot be read still gives a report (its header), without the library's road.
    const auto result = Run_Command("--header --LogFile=Out.TXT " + Quote(Missing), folder.Path);
    // The file is looked for as "Out.TXT", so a log name that had been lower-cased with its option
    // would not be found where case counts.
    const std::string log = Read_File(folder.Path + "/Out.TXT");
    ASSERT_FALSE(log.empty());
    // The console gets one line end more than the log holds.
    EXPECT_EQ(result.Out, log + "\n");
    // Returns rather than skips, because the part above has already been checked.
    if (!Road_Gives_Frames()) return;
    // Uses the same log name again: the comparison holds only if the new run replaces the earlier
    // log and does not add to it.
    const auto dv = Run_Command("--footer --LogFile=Out.TXT " + Quote(Damaged), folder.Path);
    EXPECT_EQ(dv.Out, Read_File(folder.Path + "/Out.TXT") + "\n");
    // A report of several pieces: console and log get every piece once and in order.
    std::string names;
    for (int i = 0; i < 20; ++i)
        names += " " + Quote(Damaged);
    const auto long_run = Run_Command("--xml --verbosity=10 --LogFile=Out.TXT" + names, folder.Path);
    const std::string long_log = Read_File(folder.Path + "/Out.TXT");
    // Makes sure that the report really is longer than two pieces. If reports get shorter or the
    // piece size grows, the number of sources above has to grow too.
    EXPECT_GT(long_log.size(), 2 * trelvox::Report_Sink::Default_Piece_Size);
    EXPECT_EQ(long_run.Out, long_log + "\n");
}

TEST(CommandRoad, NoLogFileWhenTheRunEndsEarly) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // In turn: no source at all, an answer before the source, an answer after it, and a log option
    // without a value. The last one shows that a value is not taken from the next argument:
    // missing.dv is a source there, not the log's name.
    for (const char* arguments : {"--logfile=early.txt", "--logfile=early.txt --version clip.dv",
                                  "--logfile=early.txt clip.dv --help-me", "--logfile missing.dv"}) {
        Run_Command(arguments, folder.Path);
        // The folder is shared by the four runs and no source is put in it, so whatever is found
        // there was written by a run.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path)) << arguments;
    }
}

TEST(CommandRoad, AddressAndThreadOptionsChangeNothing) {
    // Without the analysis the missing file still gives a report to compare, so the test need not
    // be skipped.
    const std::string source = Road_Gives_Frames() ? Damaged : Missing;
    const auto plain = Run_Command("--xml " + Quote(source));
    // The first option is quoted for the shell, which would otherwise end the command at the ";"
    // in its value.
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
    // The name holds the four characters "&", "<", ">" and the double quote, which both XML forms
    // must write as entities. Quote keeps the shell from reading them.
    const std::string name = folder.Path + "/a&b <c> \"d\".dv";
    std::filesystem::copy_file(Pal, name);
    for (const char* option : {"--xml", "--applexmlifv5"}) {
        const auto result = Run_Command(std::string(option) + " " + Quote(name));
        tinyxml2::XMLDocument document;
        ASSERT_EQ(Parse(document, result.Out), tinyxml2::XML_SUCCESS) << result.Out;
        EXPECT_NE(result.Out.find("a&amp;b &lt;c&gt; &quot;d&quot;.dv"), std::string::npos) << result.Out;
    }
}

TEST(CommandRoad, NamedSourceWithoutDvIsToldOnTheErrorOutput) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    {
        // Both streams live in this block, so they are closed and their bytes written before the
        // files are copied or read.
        std::ofstream noise(folder.Path + "/noise.bin", std::ios::binary);
        // The bytes look random but are the same in every run: the unsigned product wraps around
        // by rule, and the cast keeps the low eight bits after the shift.
        for (int i = 0; i < 100000; ++i)
            noise.put(static_cast<char>((i * 2654435761u) >> 13));
        std::ofstream notes(folder.Path + "/notes.txt");
        notes << "not a video\n";
    }
    // An MP4 file and a WebM file without DV.
    std::filesystem::copy_file(Fixtures + "/not-dv.mp4", folder.Path + "/clip.mp4");
    std::filesystem::copy_file(Fixtures + "/vp9-opus.webm", folder.Path + "/clip.webm");
    // An MPEG-2 video elementary stream, which the library describes.
    std::filesystem::copy_file(Fixtures + "/m2v-pal-16x9-21.m2v", folder.Path + "/clip.m2v");
    std::filesystem::create_directory(folder.Path + "/tape");
    std::filesystem::copy_file(Pal, folder.Path + "/tape/a.dv");
    // The folder now holds one tape and one text, so a single failure inside it must be told and
    // make the exit code 1.
    std::filesystem::copy_file(folder.Path + "/notes.txt", folder.Path + "/tape/b.txt");
    const bool road = Road_Gives_Frames();
    // Needs_Road marks the cases with a real tape, whose expected messages hold only when its DV
    // stream is found.
    struct Case {
        std::string Arguments;
        std::string Err;
        int Code;
        bool Needs_Road;
    };
    // Messages come in the order of the arguments, and one failed source is enough for exit code 1
    // even when a tape beside it was read.
    const Case cases[] = {
        {"noise.bin", "noise.bin: no DV stream found\n", 1, false},
        {"--xml notes.txt", "notes.txt: no DV stream found\n", 1, false},
        {"clip.mp4", "clip.mp4: no DV stream found\n", 1, false},
        {"clip.webm", "clip.webm: no DV stream found\n", 1, false},
        {"clip.m2v", "clip.m2v: no DV stream found\n", 1, false},
        {Quote(Pal), "", 0, true},
        {Quote(Missing), Missing + ": cannot open: No such file or directory\n", 1, false},
        {Quote(Pal) + " noise.bin " + Quote(Missing),
         "noise.bin: no DV stream found\n" + Missing + ": cannot open: No such file or directory\n", 1, true},
        // A folder's file is told by the library's complete name, the folder's name and the file's.
        {"tape", "tape/b.txt: no DV stream found\n", 1, true},
    };
    for (const Case& c : cases) {
        if (c.Needs_Road && !road) continue;
        const auto result = Run_Command("--header " + c.Arguments, folder.Path);
        EXPECT_EQ(result.Err, c.Err) << c.Arguments;
        EXPECT_EQ(result.Code, c.Code) << c.Arguments;
        // The report is the same as without the line: the source keeps its place and shows no frames.
        if (c.Arguments == "noise.bin") {
            // The two line ends in front close the header, so the name is looked for in its usual
            // place.
            EXPECT_NE(result.Out.find("\n\nnoise.bin\n\n"), std::string::npos) << result.Out;
            EXPECT_TRUE(Frame_Lines(result.Out).empty()) << result.Out;
        }
    }
}

// A named stream of zeros that does not end where the library gives up (a character device such as /dev/zero, here a
// named pipe fed a bounded 64 MiB) is a source of no DV: told once, and the command ends.
TEST(CommandRoad, NamedEndlessStreamOfZerosEndsWithNoDv) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    // The writer runs in the background because opening a named pipe waits for the other end. Its
    // error output is dropped, since head may complain when the reader leaves early and the
    // messages are compared exactly. The command's exit code is saved before wait, which would
    // replace it, and 9 sets a failed mkfifo apart from the expected 1.
    const auto result =
        Run_Script(folder.Path, "mkfifo endless || exit 9\n(head -c 67108864 /dev/zero > endless) 2>/dev/null &\n"
                                "\"$T\" endless\ncode=$?\nwait\nexit $code");
    EXPECT_EQ(result.Err, "endless: no DV stream found\n");
    EXPECT_EQ(result.Code, 1);
}

} // namespace command_road_test
