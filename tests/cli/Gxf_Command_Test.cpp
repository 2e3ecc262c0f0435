// The built command on GXF and LXF files: the DV frames they carry report as the same frames do as raw DV (apart
// from the file's name), in every report form.
#include "Cli_Test_Support.h"
#include "support/Lxf_Writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gxf_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

} // namespace

TEST(GxfCommand, DvInGxfAndLxfReportsLikeItsRawDv) {
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string dv = Read_Bytes(Fixtures + "/pal-damaged-25.dv");
    const std::string raw = Write_Text(folder, "first-13.dv", dv.substr(0, 13 * 144000));
    std::vector<std::string> frames;
    for (std::size_t k = 0; k < 13; ++k)
        frames.push_back(dv.substr(k * 144000, 144000));
    const std::vector<std::string> files = {Fixtures + "/gxf-pal-damaged-13.gxf",
                                            Write_Text(folder, "v0.lxf", lxf_writer::Dv_Lxf(frames, 0)),
                                            Write_Text(folder, "v1.lxf", lxf_writer::Dv_Lxf(frames, 1))};
    for (const std::string& file : files)
        for (const char* options : {"--header --footer", "--verbosity=10 --footer", "--xml"}) {
            SCOPED_TRACE(file + " " + options);
            const auto from_container = Run_Command(std::string(options) + " '" + file + "'");
            const auto from_raw = Run_Command(std::string(options) + " '" + raw + "'");
            EXPECT_EQ(from_container.Code, 0);
            EXPECT_EQ(from_container.Err, "");
            EXPECT_EQ(Without_Name(from_container.Out, file), Without_Name(from_raw.Out, raw));
            if (std::string(options) == "--verbosity=10 --footer") {
                EXPECT_EQ(Frame_Lines(from_container.Out).size(), 13U);
            }
        }
}

TEST(GxfCommand, DvInGxfAndLxfFromStandardInputReportsLikeTheFile) {
    // Read as a stream, the file is still the container's, not raw DV whose every frame would be misaligned.
    Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string dv = Read_Bytes(Fixtures + "/pal-damaged-25.dv");
    std::vector<std::string> frames;
    for (std::size_t k = 0; k < 13; ++k)
        frames.push_back(dv.substr(k * 144000, 144000));
    for (const std::string& file :
         {Fixtures + "/gxf-pal-damaged-13.gxf", Write_Text(folder, "v0.lxf", lxf_writer::Dv_Lxf(frames, 0))}) {
        SCOPED_TRACE(file);
        const auto from_file = Run_Command("--verbosity=9 '" + file + "'");
        const auto from_stream = Run_Shell("cat '" + file + "' | '" + TRELVOX_BINARY + "' --verbosity=9 -");
        EXPECT_EQ(from_stream.Code, 0);
        EXPECT_EQ(from_stream.Out, from_file.Out);
        EXPECT_EQ(from_stream.Out.find("misaligned"), std::string::npos);
    }
}

} // namespace gxf_command_test
