// GXF ancillary-data tracks (type 21): the RIFF "rcrd" form of each media packet carries the ANC packets, which
// reach the caption decoders through the file's ancillary-data parser. Files from the GXF writer, packets from the
// ancillary writer of the tests.
#include "parsers/container/gxf/File_Gxf.h"

#include "support/Anc_Writer.h"
#include "support/Caption_Payloads.h"
#include "support/Cdp_Writer.h"
#include "support/Eia608_Pairs.h"
#include "support/Gxf_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gxf_ancillary_test {

using orbicle::StreamKind;
namespace gw = gxf_writer;
namespace aw = anc_writer;

namespace {

std::string Chunk(const char* code, const std::string& data) {
    std::string out(code, 4);
    out += gw::U32_Le(static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2) out += '\0';
    return out;
}

std::string List(const char* type, const std::string& children) {
    return Chunk("LIST", std::string(type, 4) + children);
}

// One media packet's data: the RIFF "rcrd" form with one field of one sample on the line.
std::string Rcrd(std::uint32_t line, const std::string& packet) {
    const std::string desc = gw::U32_Le(2) + gw::U32_Le(1) + gw::U32_Le(0) + gw::U32_Le(0) + gw::U32_Le(0);
    const std::string pos = gw::U32_Le(line) + gw::U32_Le(0) + gw::U32_Le(0);
    const std::string body = std::string("rcrd", 4) + Chunk("desc", desc) +
                             List("fld ", Chunk("finf", gw::U32_Le(1)) + List("anc ", Chunk("pos ", pos) +
                                                                                         Chunk("pyld", packet)));
    return Chunk("RIFF", body);
}

std::string Gxf_Of_Anc(const std::vector<std::string>& packets) {
    const auto fields = static_cast<std::uint32_t>(2 * packets.size());
    const std::string material = gw::Tag(64, std::string("clip", 5)) + gw::Tag_U32(65, 0) + gw::Tag_U32(66, fields - 1);
    std::vector<gw::Track> tracks;
    tracks.push_back({0x95, 0xC0, gw::Tag(76, std::string("clip.A0", 8)) + gw::Tag_U32(80, 6) + gw::Tag_U32(81, 2)});
    std::string file = gw::Map_Packet(material, tracks);
    file += gw::Flt_Packet(2, {});
    file += gw::Umf_Packet(gw::Umf_Data({gw::Umf_Media_Description(21)}));
    for (std::size_t k = 0; k < packets.size(); ++k)
        file += gw::Media_Packet(0x95, 0xC0, static_cast<std::uint32_t>(2 * k), Rcrd(9, packets[k]));
    return file + gw::Eos_Packet();
}

} // namespace

TEST(GxfAncillary, CaptionPacketsOfAnAncillaryTrack) {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};
    std::vector<std::string> packets;
    for (const auto& pair : pairs) {
        trelvox_test::Cdp_Packet_Options options;
        options.Pairs.push_back({0, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
        packets.push_back(aw::Anc_Packet(0x61, 0x01, trelvox_test::Cdp_Packet(options), {true, true}));
    }
    trelvox_test::Container_Run<orbicle::File_Gxf> run;
    run.Run(Gxf_Of_Anc(packets));
    ASSERT_GE(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode").rfind("Ancillary data / ", 0), 0u)
        << run.Field(StreamKind::Text, "MuxingMode");
}

} // namespace gxf_ancillary_test
