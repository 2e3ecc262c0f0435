// Captions through the AVC parser with the library's own caption parsers: A/53 cc_data in registered user-data
// SEI messages gives the CEA-608 and CEA-708 streams, whose display events tell the AVC carriage.
#include "Avc_Test_Support.h"

#include "framework/Framework_Test_Parsers.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"
#include "support/Caption_Payloads.h"
#include "support/Eia608_Pairs.h"

namespace avc_captions_test {

using namespace avc_test_support;
using trelvox_test::Cc_Pair;

TEST(AvcCaptions, A53CaptionsGiveCea608AndCea708Streams) {
    const std::uint8_t pop_on_hi[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                         {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}, {0, 0}};
    const std::vector<Cc_Pair> dtvcc =
        trelvox_test::Dtvcc_Pairs(std::string("\x06\x29\x98\x20\x00\x00\x01\x1F\x00\x48\x49\x00", 12));
    Avc_Sets sets;
    std::string stream = sets.Units();
    // The whole DTVCC packet in the first picture; the last pictures only carry null pairs.
    for (std::uint32_t k = 0; k < 12; ++k) {
        std::vector<Cc_Pair> pairs = {{0, 0x80, 0x80}};
        if (k < 8)
            pairs[0] = {0, trelvox_test::Eia608_Parity(pop_on_hi[k][0]), trelvox_test::Eia608_Parity(pop_on_hi[k][1])};
        if (k == 0) pairs.insert(pairs.end(), dtvcc.begin(), dtvcc.end());
        stream += aw::Annex_B({aw::Sei({aw::Ga94_Cc_Data(trelvox_test::Cc_Data(pairs))})}) +
                  Picture(sets, 7, k, 2 * k, k == 0);
    }
    framework_test::Event_Log log;
    Avc_Run run;
    log.Register(run.Config);
    run.Run(Padded(stream));

    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2U)
        << run.Field(StreamKind::Text, "Format", 0) << " " << run.Field(StreamKind::Text, "ID", 0);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format", 0), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format", 1), "EIA-708");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "1");
    std::size_t displays = 0;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Cea708_Caption) continue;
        ++displays;
        EXPECT_EQ(reinterpret_cast<const orbicle::Eia708_Display_Event*>(event.Bytes.data())->Detection_Kind, 4);
    }
    EXPECT_EQ(displays, 2U);
    const auto* screen = log.Find(orbicle::Event_Code_Cea608_Caption);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(reinterpret_cast<const orbicle::Eia608_Screen_Event*>(screen->Bytes.data())->Carriage_Code, 4);
}

// The pictures held back for reordering when the stream ends give their captions too: a caption whose every pair
// lies in the last pictures is shown.
TEST(AvcCaptions, CaptionsOfTheLastPicturesReachTheDecoderAtTheEnd) {
    const std::vector<Cc_Pair> dtvcc =
        trelvox_test::Dtvcc_Pairs(std::string("\x06\x29\x98\x20\x00\x00\x01\x1F\x00\x48\x49\x00", 12));
    for (const std::uint32_t references : {1u, 4u}) {
        SCOPED_TRACE(references);
        Avc_Sets sets;
        sets.Sps.max_num_ref_frames = references;
        std::string stream = sets.Units();
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::vector<Cc_Pair> pairs =
                k < 3 ? std::vector<Cc_Pair>{{0, 0x80, 0x80}} : dtvcc; // the whole packet in the last picture
            stream += aw::Annex_B({aw::Sei({aw::Ga94_Cc_Data(trelvox_test::Cc_Data(pairs))})}) +
                      Picture(sets, 7, k, 2 * k, k == 0);
        }
        framework_test::Event_Log log;
        Avc_Run run;
        log.Register(run.Config);
        run.Run(Padded(stream));
        ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1U);
        EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-708");
        EXPECT_EQ(run.Field(StreamKind::Text, "Events_Total"), "2");
        EXPECT_EQ(log.Count(orbicle::Event_Code_Cea708_Caption), 2U);
    }
}

} // namespace avc_captions_test
