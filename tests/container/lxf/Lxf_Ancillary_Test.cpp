// LXF vertical-blanking blocks: the ANC packets of each line, with their sync words and checksum, reach the caption
// decoders through the file's ancillary-data parser, fed at once. Files from the LXF writer around DV frames,
// packets from the ancillary writer of the tests.
#include "container/gxf/Gxf_Test_Support.h"
#include "support/Anc_Writer.h"
#include "support/Cdp_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Lxf_Writer.h"

#include "parsers/container/lxf/File_Lxf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lxf_ancillary_test {

using orbicle::StreamKind;
namespace lw = lxf_writer;
namespace aw = anc_writer;

TEST(LxfAncillary, CaptionPacketsOfTheVbiBlock) {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};
    const std::vector<std::string> frames = gxf_test::Damaged_Frames(7);
    std::vector<std::string> entries(5);
    entries[4] = lw::Rate_Info(2);
    std::string file = lw::Header_Packet(0, lw::Disk_Segment(), lw::Extended_Fields(entries));
    for (std::size_t k = 0; k < frames.size(); ++k) {
        trelvox_test::Cdp_Packet_Options options;
        options.Pairs.push_back(
            {0, trelvox_test::Eia608_Parity(pairs[k][0]), trelvox_test::Eia608_Parity(pairs[k][1])});
        std::string line = aw::Anc_Packet(0x61, 0x01, trelvox_test::Cdp_Packet(options), {false, true, true});
        line.resize(64, '\0');
        // One line allocated and used: line 9 of the first field.
        const std::string vbi = std::string("\x01\x01\x09", 3) + line;
        file += lw::Video_Packet(0, k * 2, 2, frames[k], vbi);
    }
    trelvox_test::Container_Run<orbicle::File_Lxf> run;
    run.Run(file);
    std::vector<std::string> modes;
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Text); ++k)
        if (run.Field(StreamKind::Text, "Format", k) == "EIA-608")
            modes.push_back(run.Field(StreamKind::Text, "MuxingMode", k));
    ASSERT_EQ(modes.size(), 1u) << run.All_Fields();
    EXPECT_EQ(modes[0].rfind("Ancillary data / ", 0), 0u) << modes[0];
}

} // namespace lxf_ancillary_test
