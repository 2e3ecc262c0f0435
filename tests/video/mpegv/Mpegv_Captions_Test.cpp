// Captions and active format data through the MPEG video parser with the library's own caption parsers: A/53
// cc_data with CEA-608 and CEA-708 captions, SCTE 20 captions and DTG1 active format description, described
// beside the Video stream; the CEA-708 display events tell the A/53 carriage.
#include "Mpegv_Test_Support.h"

#include "framework/Framework_Test_Parsers.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"
#include "support/Caption_Payloads.h"
#include "support/Eia608_Pairs.h"
#include "support/Ts_Writer.h"

#include <gtest/gtest.h>

namespace mpegv_captions_test {

using namespace mpegv_test;
using orbicle::StreamKind;
using trelvox_test::Cc_Pair;

namespace {

std::string Picture(std::uint16_t reference, std::uint8_t type, const std::string& user_data,
                    const scw::Coding_Ext& coding = {}) {
    return scw::Picture_Header({reference, type}) + scw::Picture_Coding_Extension(coding) + user_data + scw::Slice();
}

const std::uint8_t Pop_On_Hi[][2] = {{0x14, 0x20}, {0x14, 0x20}, {0x14, 0x70}, {0x14, 0x70},
                                     {'H', 'I'},   {0x14, 0x2F}, {0x14, 0x2F}, {0, 0}};

// The DTVCC packet of one caption: service 1, a visible window of 2 rows and 32 columns, "H", "I".
const std::string One_Caption("\x06\x29\x98\x20\x00\x00\x01\x1F\x00\x48\x49\x00", 12);

// Per picture: one field-1 pair of the pop-on "HI" and one pair of the DTVCC packet (while there are any).
std::vector<std::string> Caption_Payloads() {
    const std::vector<Cc_Pair> dtvcc = trelvox_test::Dtvcc_Pairs(One_Caption);
    std::vector<std::string> payloads;
    for (std::size_t k = 0; k < 8; ++k) {
        std::vector<Cc_Pair> pairs = {
            {0, trelvox_test::Eia608_Parity(Pop_On_Hi[k][0]), trelvox_test::Eia608_Parity(Pop_On_Hi[k][1])}};
        if (k < dtvcc.size()) pairs.push_back(dtvcc[k]);
        payloads.push_back(trelvox_test::Cc_Data(pairs));
    }
    return payloads;
}

// A stream whose pictures carry those payloads as A/53 user data.
std::string Captioned_Stream() {
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    std::uint16_t reference = 0;
    for (const std::string& payload : Caption_Payloads()) {
        bytes += Picture(reference, reference == 0 ? 1 : 2, scw::User_Data("GA94\x03" + payload));
        ++reference;
    }
    return bytes;
}

} // namespace

TEST(MpegvCaptions, A53CaptionsGiveCea608AndCea708Streams) {
    const std::string bytes = Captioned_Stream();
    framework_test::Event_Log log;
    Mpegv_Run run;
    log.Register(run.Config);
    run.Run(Padded(bytes));

    EXPECT_EQ(run.Field(StreamKind::Video, "Format"), "MPEG Video");
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 2U);
    EXPECT_EQ(run.Field(StreamKind::Text, "Format", 0), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 0), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", 0), "A/53 / DTVCC Transport");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format", 1), "EIA-708");
    EXPECT_EQ(run.Field(StreamKind::Text, "ID", 1), "1");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode", 1), "A/53 / DTVCC Transport");
    std::size_t displays = 0;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Cea708_Caption) continue;
        ++displays;
        EXPECT_EQ(reinterpret_cast<const orbicle::Eia708_Display_Event*>(event.Bytes.data())->Detection_Kind, 0);
    }
    EXPECT_EQ(displays, 2U);
    std::size_t screens = 0;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Cea608_Caption) continue;
        ++screens;
        EXPECT_EQ(reinterpret_cast<const orbicle::Eia608_Screen_Event*>(event.Bytes.data())->Carriage_Code, 0);
    }
    EXPECT_EQ(screens, 1U);
}

TEST(MpegvCaptions, Scte20CaptionsGiveCc1) {
    std::string bytes = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    std::uint16_t reference = 0;
    for (const auto& pair : Pop_On_Hi) {
        const std::string payload = trelvox_test::Scte20_Payload(
            {{1, trelvox_test::Eia608_Parity(pair[0]), trelvox_test::Eia608_Parity(pair[1])}});
        bytes += Picture(reference, reference == 0 ? 1 : 2, scw::User_Data("\x03" + payload));
        ++reference;
    }
    framework_test::Event_Log log;
    Mpegv_Run run;
    log.Register(run.Config);
    run.Run(Padded(bytes));
    ASSERT_EQ(run.Parser.Count_Streams(StreamKind::Text), 1U);
    EXPECT_EQ(run.Field(StreamKind::Text, "ID"), "CC1");
    EXPECT_EQ(run.Field(StreamKind::Text, "Format"), "EIA-608");
    EXPECT_EQ(run.Field(StreamKind::Text, "MuxingMode"), "SCTE 20");
    const auto* screen = log.Find(orbicle::Event_Code_Cea608_Caption);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(reinterpret_cast<const orbicle::Eia608_Screen_Event*>(screen->Bytes.data())->Carriage_Code, 1);
}

TEST(MpegvCaptions, Dtg1ActiveFormatInA16By9Sequence) {
    scw::Sequence sequence;
    sequence.Aspect_Ratio = 3; // 16:9
    std::string bytes = scw::Sequence_Header(sequence) + scw::Sequence_Extension() + scw::Group_Of_Pictures();
    bytes += Picture(0, 1, scw::User_Data(std::string("DTG1\x41\xF8", 6)));
    Mpegv_Run run;
    run.Run(Padded(bytes));
    EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription"), "8");
    EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription/String"), "Full frame 16:9 image");
    EXPECT_EQ(run.Field(StreamKind::Video, "ActiveFormatDescription_MuxingMode"), "A/53");
}

// The ATSC caption service descriptor of the video PID reaches the CEA-708 decoder through the transport stream,
// the video parser and the DTVCC transport, whose events name each of these levels.
TEST(MpegvCaptions, CaptionServiceDescriptorOfTheTransportStream) {
    namespace tsw = ts_writer;
    const std::string descriptor = tsw::Descriptor(0x86, std::string("\xE1"
                                                                     "eng\xC1\x3F\xFF",
                                                                     7));
    tsw::Writer writer;
    writer.Sections(0, tsw::Long_Section(0x00, 1, 0, tsw::Pat_Body({{1, 0x100}})));
    writer.Sections(0x100, tsw::Long_Section(0x02, 1, 0, tsw::Pmt_Body(0x101, {{0x02, 0x101, descriptor}})));
    writer.Pes(0x101, tsw::Pes_Packet(0xE0, Captioned_Stream() + scw::Sequence_End(), 90000), 0);
    writer.Null_Packets(40);
    framework_test::Event_Log log;
    trelvox_test::Container_Run<orbicle::File_MpegTs> run;
    log.Register(run.Config);
    run.Run(writer.Bytes);
    // The caption events name the levels that carried them: transport stream, PES, MPEG video, DTVCC transport,
    // and the decoder's own.
    std::size_t displays = 0;
    for (const auto& event : log.Events) {
        if (event.Code != orbicle::Event_Code_Cea708_Caption) continue;
        ++displays;
        const auto& display = *reinterpret_cast<const orbicle::Eia708_Display_Event*>(event.Bytes.data());
        EXPECT_EQ(display.Detection_Kind, 0);
        ASSERT_EQ(display.Header.Stream_Id_Depth, 5u);
        const std::uint8_t formats[] = {orbicle::Stream_Format_MpegTs, orbicle::Stream_Format_MpegPs, 0x80, 0xF1, 0xF2};
        for (std::size_t level = 0; level < 5; ++level)
            EXPECT_EQ(display.Header.Stream_Id_Formats[level], formats[level]) << level;
        EXPECT_EQ(display.Header.Stream_Ids[1], 0x101u);
        EXPECT_EQ(display.Header.Stream_Ids[3], 0x4741393400000003u);
        EXPECT_EQ(display.Header.Stream_Ids[4], 1u);
    }
    EXPECT_EQ(displays, 2U);
    const auto* screen = log.Find(orbicle::Event_Code_Cea608_Caption);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(reinterpret_cast<const orbicle::Eia608_Screen_Event*>(screen->Bytes.data())->Carriage_Code, 0);
    std::uint64_t found = orbicle::No_Value;
    for (std::uint64_t k = 0; k < run.Parser.Count_Streams(StreamKind::Text); ++k)
        if (run.Field(StreamKind::Text, "Format", k) == "EIA-708") found = k;
    ASSERT_NE(found, orbicle::No_Value);
    EXPECT_EQ(run.Field(StreamKind::Text, "Language", found), "en");
    EXPECT_EQ(run.Field(StreamKind::Text, "CaptionServiceDescriptor_IsPresent", found), "Yes");
}

// The PID's declared caption services reach the parser at the caption creation point with its first payload: the
// services of the ATSC caption service descriptor of the PID, or the PID's empty record without one.
TEST(MpegvCaptions, TransportStreamHandsItsCaptionServicesToTheFirstPayload) {
    namespace tsw = ts_writer;
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared);
        const std::string descriptor = declared ? tsw::Descriptor(0x86, std::string("\xE1"
                                                                                    "eng\xC1\x3F\xFF",
                                                                                    7))
                                                : std::string();
        tsw::Writer writer;
        writer.Sections(0, tsw::Long_Section(0x00, 1, 0, tsw::Pat_Body({{1, 0x100}})));
        writer.Sections(0x100, tsw::Long_Section(0x02, 1, 0, tsw::Pmt_Body(0x101, {{0x02, 0x101, descriptor}})));
        writer.Pes(0x101, tsw::Pes_Packet(0xE0, Captioned_Stream() + scw::Sequence_End(), 90000), 0);
        writer.Null_Packets(40);
        const Stand_In_Guard guard;
        trelvox_test::Container_Run<orbicle::File_MpegTs> run;
        run.Run(writer.Bytes);
        const Made_Stand_In* a53 = Stand_In_Guard::Find(orbicle::Caption_Parser_Kind::DtvccTransport, 1);
        ASSERT_NE(a53, nullptr);
        ASSERT_FALSE(a53->Fed.empty());
        const orbicle::Caption_Service_Map* services = a53->Fed.front().Services;
        ASSERT_NE(services, nullptr);
        if (declared) {
            ASSERT_EQ(services->Dtvcc_Services.count(1), 1u);
            EXPECT_EQ(services->Dtvcc_Services.at(1).Language, "eng");
        } else {
            EXPECT_TRUE(services->Dtvcc_Services.empty());
            EXPECT_TRUE(services->Line21_Languages.empty());
        }
    }
}

} // namespace mpegv_captions_test
