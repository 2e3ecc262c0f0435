// SL-packetized streams (stream_id 0xFA): the SL packet header that the stream's SL configuration lays out, the
// payload handed to the stream's parsers, the AAC candidates made by the stream type, and the muxing mode.
#include "Mpegps_Test_Support.h"

#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"

#include <gtest/gtest.h>

namespace mpegps_sl_test {

using namespace mpegps_test;
using orbicle::StreamKind;
using trelvox_test::Count_Of;

namespace {

// A stand-in for the stream's parser: counts the bytes it is given and reports one Audio stream.
class Sl_Stub : public orbicle::File__Analyze {
public:
    explicit Sl_Stub(std::uint64_t* seen) : Seen(seen) {}
    void Parse_Whole_Buffer() override {
        *Seen += Buffer_Length - Buffer_Cursor;
        Buffer_Cursor = Buffer_Length;
        if (!Is_Accepted()) {
            Accept_Parser();
            Create_Stream(StreamKind::Audio);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"Stub");
            Run_Fill();
        }
    }
    std::uint64_t* Seen;
};

// Counts the AAC candidates asked for (none exists in this build).
class Counting_Ps : public orbicle::File_MpegPs {
public:
    std::unique_ptr<orbicle::File__Analyze> Create_Adts_Parser() override {
        ++Adts;
        return nullptr;
    }
    std::unique_ptr<orbicle::File__Analyze> Create_Latm_Parser() override {
        ++Latm;
        return nullptr;
    }
    int Adts = 0;
    int Latm = 0;
};
using Sl_Run = trelvox_test::Container_Run<Counting_Ps>;

void Set_Sl(Counting_Ps& parser, std::uint8_t stream_type, std::unique_ptr<orbicle::Mpeg4_SL_Config> config,
            std::uint64_t* seen) {
    parser.Pes_Input = true;
    parser.Mpeg_Version = 2;
    parser.Transport_Stream_Type = stream_type;
    parser.Sl_Config = std::move(config);
    if (seen) parser.Transport_Es_Parser = std::make_unique<Sl_Stub>(seen);
}

std::string Sl_Packets(const std::vector<std::string>& payloads) {
    std::string out;
    std::uint64_t pts = 90000;
    for (const std::string& payload : payloads) {
        out += ts_writer::Pes_Packet(0xFA, payload, pts);
        pts += 1920;
    }
    // A padding packet: the container test wants 768 bytes before it decides.
    return out + std::string("\x00\x00\x01\xBE\x04\x00", 6) + std::string(1024, '\xFF');
}

} // namespace

TEST(MpegPsSl, AacCandidatesFollowTheStreamType) {
    struct Case {
        std::uint8_t Stream_Type;
        int Adts;
        int Latm;
    };
    for (const Case c : {Case{0x00, 1, 1}, Case{0x0F, 1, 0}, Case{0x11, 0, 1}, Case{0x03, 0, 0}}) {
        Sl_Run run;
        Set_Sl(run.Parser, c.Stream_Type, nullptr, nullptr);
        run.Run(Sl_Packets({std::string(20, '\x11'), std::string(20, '\x22')}));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Adts, c.Adts) << int(c.Stream_Type);
        EXPECT_EQ(run.Parser.Latm, c.Latm) << int(c.Stream_Type);
    }
    // The transport stream's parser is used as it is: no candidate is made.
    std::uint64_t seen = 0;
    Sl_Run given;
    Set_Sl(given.Parser, 0x00, nullptr, &seen);
    given.Run(Sl_Packets({std::string(20, '\x11')}));
    EXPECT_EQ(given.Parser.Adts + given.Parser.Latm, 0);
    EXPECT_EQ(seen, 20u); // without SL configuration the payload goes as it is
}

// The predefined "null SL packet header": nothing is read, the whole payload goes to the parser, whose Audio
// stream is an SL one.
TEST(MpegPsSl, NullHeaderFeedsTheWholePayload) {
    auto config = std::make_unique<orbicle::Mpeg4_SL_Config>();
    config->timeStampResolution = 1000;
    config->timeStampLength = 32;
    std::uint64_t seen = 0;
    Sl_Run run;
    Set_Sl(run.Parser, 0x0F, std::move(config), &seen);
    run.Run(Sl_Packets({std::string(30, '\x11'), std::string(30, '\x22')}));
    EXPECT_EQ(seen, 60u);
    EXPECT_EQ(run.Field(StreamKind::Audio, "MuxingMode"), "SL") << run.All_Fields();
}

// useAccessUnitEndFlag without useAccessUnitStartFlag: a packet starts an access unit when the one before ended
// one, and only then are the access-unit fields (here AU_sequenceNumber, 8 bits) read. An idle packet has no
// further fields.
TEST(MpegPsSl, AccessUnitStartFollowsThePreviousEnd) {
    trelvox_test::Trace_On trace;
    auto config = std::make_unique<orbicle::Mpeg4_SL_Config>();
    config->useAccessUnitEndFlag = true;
    config->useIdleFlag = true;
    config->AU_seqNumLength = 8;
    std::uint64_t seen = 0;
    Sl_Run run;
    Set_Sl(run.Parser, 0x0F, std::move(config), &seen);
    // Bits: accessUnitEndFlag, idleFlag, then AU_sequenceNumber at an access-unit start.
    const std::string first("\x00\x80"
                            "abcd",
                            6); // starts (first packet), end 0, sequence 2: 2 header bytes
    const std::string middle("\x80"
                             "abcd",
                             5); // no start, end 1: 1 header byte
    const std::string next("\x80\x40"
                           "abcd",
                           6); // starts, end 1, sequence 1: 2 header bytes
    const std::string idle("\x40"
                           "abcd",
                           5); // starts, idle: 1 header byte
    run.Run(Sl_Packets({first, middle, next, idle}));
    EXPECT_EQ(seen, 16u);
    EXPECT_EQ(Count_Of(run.Trace, "AU_sequenceNumber"), 2u) << run.Trace;
    EXPECT_EQ(Count_Of(run.Trace, "idleFlag"), 4u);
}

// Bit counts up to 255 in the configuration, and payloads shorter than the header they announce.
TEST(MpegPsSl, LongFieldsStayInsideThePayload) {
    for (const std::size_t size : {0u, 1u, 3u, 40u}) {
        auto config = std::make_unique<orbicle::Mpeg4_SL_Config>();
        config->useAccessUnitStartFlag = true;
        config->useTimeStampsFlag = true;
        config->timeStampLength = 255;
        config->AU_Length = 200;
        config->OCRLength = 255;
        config->packetSeqNumLength = 255;
        config->degradationPriorityLength = 255;
        config->instantBitrateLength = 255;
        std::uint64_t seen = 0;
        Sl_Run run;
        Set_Sl(run.Parser, 0x0F, std::move(config), &seen);
        run.Run(Sl_Packets({std::string(size, '\xFF'), std::string(size, '\xFF')}));
        EXPECT_LE(seen, 2 * size);
    }
}

} // namespace mpegps_sl_test
