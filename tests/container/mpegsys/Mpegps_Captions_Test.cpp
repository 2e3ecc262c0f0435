// ARIB captions and SMPTE ST 2038 ancillary data in program streams: the PES data packets of private stream 1 reach
// the ARIB caption parser, and a stream registered "VANC" reaches the ancillary-data parser, through the program
// stream's creator of stream parsers.
#include "Mpegps_Test_Support.h"
#include "Mpegts_Test_Support.h"

#include "support/Anc_Writer.h"
#include "support/Cdp_Writer.h"
#include "support/Eia608_Pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mpegps_captions_test {

using namespace mpegps_test;
using namespace ts_writer;
using orbicle::StreamKind;
namespace aw = anc_writer;

TEST(MpegPsCaptions, AribCaptionsInPrivateStream1) {
    std::string bytes = Pack_Header(0, 1000) + System_Header(1, 0, std::string("\xBD", 1));
    const std::string management = aw::Pes_Data(aw::Data_Group(0, aw::Management({"jpn"})));
    const std::string statement =
        aw::Pes_Data(aw::Data_Group(1, aw::Statement(aw::Data_Unit(0x20, std::string("\xA2\x30\x21", 3)))));
    for (int k = 0; k < 4; ++k) {
        if (k) bytes += Pack_Header(3600 * k, 1000);
        bytes += Pes_Packet(0xBD, management, 90000 + 3600 * k);
        bytes += Pes_Packet(0xBD, statement, 90000 + 3600 * k + 1800);
    }
    // Padding, so that the file-header test (which waits for 768 bytes) passes.
    bytes += std::string("\x00\x00\x01\xBE\x04\x00", 6) + std::string(0x400, '\xFF');
    Ps_Run run;
    run.Run(bytes);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "ARIB STD B24/B37");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "ja"); // the file's completion names the language
}

// A transport stream whose stream is registered "VANC": SMPTE ST 2038 packets of caption distribution packets.
TEST(MpegPsCaptions, St2038AncillaryStream) {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};
    Writer writer;
    writer.Sections(0, Long_Section(0x00, 1, 0, Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, Long_Section(0x02, 1, 0, Pmt_Body(0x101, {{0x06, 0x101, Descriptor(0x05, "VANC")}})));
    std::uint64_t pts = 90000;
    for (const auto& pair : pairs) {
        trelvox_test::Cdp_Packet_Options options;
        options.Pairs.push_back({0, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
        writer.Pes(0x101, Pes_Packet(0xBD, aw::St2038_Packet(9, 0x61, 0x01, trelvox_test::Cdp_Packet(options)), pts),
                   pts * 300);
        pts += 3600;
    }
    mpegts_test::Pad_To_Sync(writer);
    mpegts_test::Ts_Run run;
    run.Run(writer.Bytes);
    std::vector<std::string> modes;
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Text); ++k)
        if (run.Field(StreamKind::Text, "Format", k) == "EIA-608")
            modes.push_back(run.Field(StreamKind::Text, "MuxingMode", k));
    ASSERT_EQ(modes.size(), 1u) << run.All_Fields();
    EXPECT_EQ(modes[0].rfind("Ancillary data / ", 0), 0u) << modes[0];
}

} // namespace mpegps_captions_test
