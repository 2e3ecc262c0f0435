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
#include "support/Start_Code_Writer.h"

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
    const std::string body =
        std::string("rcrd", 4) + Chunk("desc", desc) +
        List("fld ", Chunk("finf", gw::U32_Le(1)) + List("anc ", Chunk("pos ", pos) + Chunk("pyld", packet)));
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

// An MPEG-2 video track (media type 22, 16:9 pictures, one media packet per picture) and an ancillary-data track
// whose packet of each frame comes before the picture.
std::string Gxf_Of_Video_And_Anc(const std::vector<std::string>& pictures, const std::vector<std::string>& packets) {
    const auto fields = static_cast<std::uint32_t>(2 * pictures.size());
    const std::string material = gw::Tag(64, std::string("clip", 5)) + gw::Tag_U32(65, 0) + gw::Tag_U32(66, fields - 1);
    std::vector<gw::Track> tracks;
    tracks.push_back({0x96, 0xC0, gw::Tag(76, std::string("clip.V0", 8)) + gw::Tag_U32(80, 6) + gw::Tag_U32(81, 2)});
    tracks.push_back({0x95, 0xC1, gw::Tag(76, std::string("clip.A0", 8)) + gw::Tag_U32(80, 6) + gw::Tag_U32(81, 2)});
    std::string file = gw::Map_Packet(material, tracks);
    file += gw::Flt_Packet(2, {});
    file += gw::Umf_Packet(gw::Umf_Data({gw::Umf_Media_Description(22), gw::Umf_Media_Description(21)}));
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        file += gw::Media_Packet(0x95, 0xC1, static_cast<std::uint32_t>(2 * k), Rcrd(9, packets[k]));
        file += gw::Media_Packet(0x96, 0xC0, static_cast<std::uint32_t>(2 * k), pictures[k]);
    }
    return file + gw::Eos_Packet();
}

} // namespace

TEST(GxfAncillary, ActiveFormatThroughTheAncillaryQueue) {
    namespace scw = start_code_writer;
    std::vector<std::string> pictures, packets;
    for (int k = 0; k < 6; ++k) {
        scw::Stream_Builder picture;
        picture.Sequence_Values.Aspect_Ratio = 3; // 16:9
        if (k == 0) {
            picture.Sequence_Start();
            picture.Group({});
        }
        scw::Picture p;
        p.Type = k == 0 ? 1 : 2;
        p.Temporal_Reference = static_cast<std::uint16_t>(k);
        picture.Picture_With(p);
        pictures.push_back(picture.Bytes);
        packets.push_back(aw::Anc_Packet(
            0x41, 0x05, trelvox_test::St2016_Afd(9, 1, trelvox_test::Bar_Data(-1, -1, -1, -1, true)), {true, true}));
    }
    trelvox_test::Container_Run<orbicle::File_Gxf> run;
    run.Run(Gxf_Of_Video_And_Anc(pictures, packets));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Video), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription"), "9") << run.All_Fields();
}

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
