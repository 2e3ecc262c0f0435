// MXF ancillary data and VBI essence (SMPTE ST 436): caption distribution packets in ANC elements reach the caption
// decoders through the shared ancillary-data parser, and line-21 VBI lines reach the CEA-608 decoder through the VBI
// parser. The files come from the KLV writer, the packets and lines from the ancillary writer of the tests.
#include "Mxf_Test_Support.h"

#include "config/Event_Records.h"
#include "support/Anc_Writer.h"
#include "support/Caption_Payloads.h"
#include "support/Cdp_Writer.h"
#include "support/Demux_Capture.h"
#include "support/Eia608_Pairs.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mxf_ancillary_test {

using orbicle::StreamKind;
namespace kw = klv_writer;
namespace aw = anc_writer;

namespace {

// An ST 436 element: the line count, then per line its number, wrapping type, sample coding, sample count and the
// payload array (byte array of the payload, padded to 4 bytes).
std::string St436_Element(const std::vector<std::pair<std::uint16_t, std::string>>& lines, std::uint8_t wrapping = 1,
                          std::uint8_t coding = 4) {
    // The count and every multi-byte field are big-endian. A 5-byte payload is written as sample
    // count 5, array length 8, array element size 1, the 5 bytes and 3 zero bytes.
    std::string value = kw::Be16(static_cast<std::uint16_t>(lines.size()));
    for (const auto& [number, payload] : lines) {
        // Rounds up to the next multiple of 4: 5 becomes 8, 8 stays 8, and an empty payload stays
        // 0. The sample count below keeps the unpadded size, so a reader can tell the payload from
        // its padding.
        const std::uint32_t padded = static_cast<std::uint32_t>((payload.size() + 3) / 4 * 4);
        value += kw::Be16(number);
        value += static_cast<char>(wrapping);
        value += static_cast<char>(coding);
        value += kw::Be16(static_cast<std::uint16_t>(payload.size()));
        value += kw::Be32(padded);
        value += kw::Be32(1);
        value += payload;
        value += std::string(padded - payload.size(), '\0');
    }
    return value;
}

// Builds a header partition pack followed directly by the elements, with no primer or metadata
// sets, so a stream found in this file comes from the element keys and contents. The element type
// goes into the key: the tests pass 0x02 for ANC and 0x01 for VBI.
std::string Mxf_Of(std::uint8_t element_type, const std::vector<std::string>& elements) {
    kw::Partition_Fields fields;
    fields.Body_SID = 1;
    fields.KAGSize = 1;
    fields.Operational_Pattern = kw::OP1a_Label();
    std::string file = kw::Partition_Pack(2, 4, fields);
    for (const std::string& element : elements)
        file += kw::Klv(kw::Essence_Key(0x17, 0x01, element_type, 0x01), element);
    return file;
}

// The control pairs appear twice, as CEA-608 transmits them, and the text pair once, because a
// repeated text pair would be shown twice. That makes seven pairs, each byte with its parity bit
// added.
std::vector<trelvox_test::Cc_Pair> Pop_On_Hi() {
    const std::uint8_t pairs[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}};
    std::vector<trelvox_test::Cc_Pair> out;
    for (const auto& pair : pairs)
        out.push_back({0, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])});
    return out;
}

// The DTVCC packet of one caption: service 1, DefineWindow 0 visible, "H", "I".
std::vector<trelvox_test::Cc_Pair> Dtvcc_Hi() {
    // The explicit length 12 is needed: without it the string would end at the first zero byte,
    // after 4 bytes.
    const std::string packet("\x06\x29\x98\x20\x00\x00\x01\x1F\x00\x48\x49\x00", 12);
    std::vector<trelvox_test::Cc_Pair> out;
    // Type 3 marks the pair that starts a DTVCC packet and type 2 the pairs that continue it, so
    // the 12 bytes become one start pair and five continuation pairs. The packet length must stay
    // even, as each step takes two bytes.
    for (std::size_t at = 0; at < packet.size(); at += 2)
        out.push_back({static_cast<std::uint8_t>(at == 0 ? 3 : 2), static_cast<std::uint8_t>(packet[at]),
                       static_cast<std::uint8_t>(packet[at + 1])});
    return out;
}

// Collects one byte of each CEA-708 caption event. The event callback is a plain function, so the
// address of the log travels through the handle and the log must outlive the run.
struct Detection_Log {
    std::vector<std::uint8_t> Kinds;
    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        // The code is copied out because a byte buffer need not be aligned for a 32-bit read.
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        // Byte 312 is read below, so a record needs at least 313 bytes; shorter ones and other
        // events are ignored.
        if (code != orbicle::Event_Code_Cea708_Caption || size < 313) return;
        reinterpret_cast<Detection_Log*>(handle)->Kinds.push_back(record[312]);
    }
};

} // namespace

TEST(MxfAncillary, CaptionDistributionPacketsInAncEssence) {
    std::vector<std::string> elements;
    const std::vector<trelvox_test::Cc_Pair> pop_on = Pop_On_Hi(), dtvcc = Dtvcc_Hi();
    // Eight frames hold both captions: the seven CEA-608 pairs go one per frame into frames 0 to
    // 6, the six DTVCC pairs two per frame into frames 0 to 2. Frame 7 has a packet without
    // caption pairs.
    for (std::size_t frame = 0; frame < 8; ++frame) {
        trelvox_test::Cdp_Packet_Options options;
        if (frame < pop_on.size()) options.Pairs.push_back(pop_on[frame]);
        for (std::size_t k = 0; k < 2 && frame * 2 + k < dtvcc.size(); ++k)
            options.Pairs.push_back(dtvcc[frame * 2 + k]);
        options.Sequence = static_cast<std::uint16_t>(frame);
        elements.push_back(St436_Element({{9, aw::Anc_Packet(0x61, 0x01, trelvox_test::Cdp_Packet(options))}}));
    }
    mxf_test::Mxf_Run run;
    // Registered before the run, since the events arrive while the file is parsed.
    Detection_Log log;
    trelvox_test::Register_Event_Callback(run.Config, &Detection_Log::Receive, &log);
    run.Run(Mxf_Of(0x02, elements));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2u) << run.All_Fields();
    std::vector<std::string> formats;
    for (std::uint64_t k = 0; k < 2; ++k) {
        formats.push_back(run.Field(StreamKind::Text, "Format", k));
        // A result of 0 from rfind with start 0 means that the text begins with this prefix; what
        // follows it is left open.
        EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", k).rfind("Ancillary data / ", 0), 0u);
    }
    EXPECT_EQ(formats, (std::vector<std::string>{"EIA-608", "EIA-708"}));
    // Without this check the loop below would pass on an empty log.
    ASSERT_FALSE(log.Kinds.empty());
    for (const std::uint8_t kind : log.Kinds)
        EXPECT_EQ(kind, 3);
}

TEST(MxfAncillary, Line21VbiEssence) {
    std::vector<std::string> elements;
    for (const trelvox_test::Cc_Pair& pair : Pop_On_Hi())
        elements.push_back(St436_Element({{21, aw::Line21(pair.Byte_1, pair.Byte_2)}}));
    mxf_test::Mxf_Run run;
    run.Run(Mxf_Of(0x01, elements));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1u) << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    // The ID begins with the VBI line number given to the element; the rest is not checked.
    EXPECT_EQ(run.Field(StreamKind::Text, "ID").rfind("21-", 0), 0u) << run.Field(StreamKind::Text, "ID");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "VBI");
}

} // namespace mxf_ancillary_test
