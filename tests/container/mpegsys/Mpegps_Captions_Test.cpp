// ARIB captions and SMPTE ST 2038 ancillary data in program streams: the PES data packets of private stream 1 reach
// the ARIB caption parser, and a stream registered "VANC" reaches the ancillary-data parser, through the program
// stream's creator of stream parsers.
#include "Mpegps_Test_Support.h"

#include "support/Anc_Writer.h"
#include "support/Eia608_Pairs.h"

#include <gtest/gtest.h>

#include <string>

namespace mpegps_captions_test {

using namespace mpegps_test;
using namespace ts_writer;
using orbicle::StreamKind;
namespace aw = anc_writer;

TEST(MpegPsCaptions, AribCaptionsInPrivateStream1) {
    std::string bytes = Pack_Header(0, 1000);
    const std::string management = aw::Pes_Data(aw::Data_Group(0, aw::Management({"jpn"})));
    const std::string statement =
        aw::Pes_Data(aw::Data_Group(1, aw::Statement(aw::Data_Unit(0x20, std::string("\xA2\x30\x21", 3)))));
    for (int k = 0; k < 4; ++k) {
        bytes += Pes_Packet(0xBD, management, 90000 + 3600 * k);
        bytes += Pes_Packet(0xBD, statement, 90000 + 3600 * k + 1800);
    }
    bytes += std::string("\x00\x00\x01\xB9", 4);
    Ps_Run run;
    run.Run(bytes);
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "ARIB STD B24/B37");
    EXPECT_EQ(run.Field(StreamKind::Text, "Language"), "jpn");
}

} // namespace mpegps_captions_test
