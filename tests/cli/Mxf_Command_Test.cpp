// The built command on MXF files: the DV essence of each fixture reports as the same frames do as raw DV (apart
// from the file's name), for DV25 and DV50, 625/50 and 525/60, frames ffmpeg encoded or copied, a file written to
// a pipe, an OP-Atom file and a clip-wrapped file (one element for the whole clip); the XML report stays a
// well-formed document.
#include "Cli_Test_Support.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mxf_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

bool Is_Well_Formed(const std::string& xml) {
    tinyxml2::XMLDocument document;
    return document.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS;
}

} // namespace

TEST(MxfCommand, DvInMxfReportsLikeItsRawDv) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    struct Case {
        const char* Name; // .mxf
        const char* Raw;  // a fixture with the same frames as raw DV, or null: the essence extracted by the test
        std::size_t Frames;
        bool Made = false; // written by the test into the scratch folder
    };
    // Clip wrapping: the three frames in one element, with the clip-wrapped container label.
    klv_writer::Dv_Metadata_Options clip;
    clip.Duration = 3;
    clip.Container = klv_writer::Dv_Container_Label(0x02, 0x02);
    const std::string clip_dv = Read_Bytes(Fixtures + "/pal-clean-10.dv").substr(0, 3 * 144000);
    Write_Text(folder, "clip-wrapped-3.mxf", klv_writer::Dv_Metadata_File({clip_dv}, clip));
    const Case cases[] = {
        {"mxf-dv25-pal-3", nullptr, 3},
        {"mxf-dv50-pal-3", nullptr, 3},
        {"mxf-dv25-ntsc-3", nullptr, 3},
        {"mxf-dv25-piped-3", nullptr, 3},
        {"pal-damaged-25", "pal-damaged-25.dv", 25},
        {"dv50-ntsc-4", "dv50-ntsc-4.dv", 4},
        {"mxf-dv25-tc-3", nullptr, 3},
        {"mxf-dv25-opatom-5", nullptr, 5},
        {"clip-wrapped-3", nullptr, 3, true},
    };
    for (const Case& c : cases) {
        const std::string mxf_path = (c.Made ? folder.Path : Fixtures) + "/" + c.Name + ".mxf";
        std::string raw_path;
        if (c.Raw) {
            raw_path = Fixtures + "/" + c.Raw;
        } else {
            const std::string dv = klv_writer::Dv_Essence(Read_Bytes(mxf_path));
            ASSERT_FALSE(dv.empty()) << c.Name;
            raw_path = Write_Text(folder, std::string(c.Name) + ".dv", dv);
        }
        for (const char* options : {"--header --footer", "--verbosity=10 --footer", "--xml"}) {
            SCOPED_TRACE(std::string(c.Name) + " " + options);
            const auto from_mxf = Run_Command(std::string(options) + " '" + mxf_path + "'");
            const auto from_raw = Run_Command(std::string(options) + " '" + raw_path + "'");
            EXPECT_EQ(from_mxf.Code, 0);
            EXPECT_EQ(from_mxf.Err, "");
            EXPECT_EQ(from_raw.Code, 0);
            EXPECT_EQ(Without_Name(from_mxf.Out, mxf_path), Without_Name(from_raw.Out, raw_path));
            if (std::string(options) == "--xml") {
                EXPECT_TRUE(Is_Well_Formed(from_mxf.Out)) << from_mxf.Out;
            } else if (std::string(options) == "--header --footer") {
                EXPECT_NE(from_mxf.Out.find("\nFrame Count: " + std::to_string(c.Frames) + "\n"), std::string::npos)
                    << from_mxf.Out;
            } else {
                EXPECT_EQ(Frame_Lines(from_mxf.Out).size(), c.Frames) << from_mxf.Out;
            }
        }
    }
}

// The damaged transfer in MXF: its damaged frames are listed with the numbers the raw file gives them.
TEST(MxfCommand, DamagedTransferInMxfListsItsDamagedFrames) {
    const auto from_mxf = Run_Command("pal-damaged-25.mxf", Fixtures);
    EXPECT_EQ(from_mxf.Code, 0);
    std::vector<std::string> numbers;
    for (const std::string& line : Frame_Lines(from_mxf.Out))
        numbers.push_back(line.substr(line.find_first_not_of(' '), 8 - line.find_first_not_of(' ')));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "3", "7", "12", "15", "20", "22", "24"}));
}

} // namespace mxf_command_test
