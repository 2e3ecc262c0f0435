// The built command on DV files with closed-caption packs: the captions' screen events and Text streams leave the
// report as it is for the same frames without caption packs (apart from the file's name).
#include "Cli_Test_Support.h"
#include "support/Dv_Writer.h"
#include "support/Eia608_Pairs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace caption_command_test {

using namespace cli_test;
using namespace cli_test::report;

namespace {

// A pop-on caption "HI" on CC1 (RCL, PAC row 15, text, EOC, control pairs twice), then a roll-up caption on CC1.
std::vector<std::uint8_t> Dv_Stream(bool caption_packs) {
    const std::vector<std::array<std::uint8_t, 2>> pairs = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                                            {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}, {0x14, 0x25},
                                                            {0x14, 0x25}, {'O', 'K'},   {0x14, 0x2D}, {0x14, 0x2D}};
    trelvox_test::Dv_Frame first;
    first.Timecode = trelvox_test::Dv_Timecode{1, 0, 0, 0, false};
    const trelvox_test::Dv_Writer writer(trelvox_test::Dv_Stream_Options{});
    return writer.Make_Stream(first, 20, [&](std::uint64_t n, trelvox_test::Dv_Frame& frame) {
        if (!caption_packs) return;
        const auto pair = n < pairs.size() ? pairs[n] : std::array<std::uint8_t, 2>{};
        frame.Caption = std::array<std::uint8_t, 4>{trelvox_test::Eia608_Parity(pair[0]),
                                                    trelvox_test::Eia608_Parity(pair[1]), 0x80, 0x80};
    });
}

} // namespace

TEST(CaptionCommand, CaptionPacksLeaveTheReportAsItIs) {
    // The same name in two folders: the Final Cut listing names clips after their files.
    Scratch_Folder with_captions, without_captions;
    ASSERT_FALSE(with_captions.Path.empty());
    ASSERT_FALSE(without_captions.Path.empty());
    with_captions.Write("tape.dv", Dv_Stream(true));
    without_captions.Write("tape.dv", Dv_Stream(false));
    for (const char* options : {"--verbosity=10", "--header --footer", "--xml", "--AppleXMLIFv5"}) {
        SCOPED_TRACE(options);
        const auto with = Run_Command(std::string(options) + " tape.dv", with_captions.Path);
        const auto without = Run_Command(std::string(options) + " tape.dv", without_captions.Path);
        EXPECT_EQ(with.Code, 0);
        EXPECT_EQ(with.Err, "");
        EXPECT_FALSE(with.Out.empty());
        EXPECT_EQ(Without_Name(with.Out, with_captions.Path), Without_Name(without.Out, without_captions.Path));
    }
}

} // namespace caption_command_test
