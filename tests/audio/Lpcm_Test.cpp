// The Blu-ray and DVD-Video LPCM header parsers: the Audio fields of their codes, the DVD demux output with 20-bit
// samples cut to 16, packets cut at every byte, and the transport and program stream fixtures.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/lpcm/File_Pcm_M2ts.h"
#include "parsers/audio/lpcm/File_Pcm_Vob.h"

#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lpcm_test {

namespace {

using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;
using Fields = std::vector<std::pair<const char*, const char*>>;

// Sets up either LPCM parser in the way a container parser would use it, as a sub-parser fed
// packet by packet. Constructing it does the setup; then come the options in Config, Feed, and the
// checks.
template <typename Parser_Type> struct Lpcm_Run {
    Lpcm_Run() {
        // The global configuration is shared by all tests in the process, so it is reset to keep
        // settings of an earlier test out of this one.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        capture.Register(Config);
        // The options and the attached configuration are set before Open_Input. The input is
        // opened without a known size, as the packets arrive one at a time.
        Parser.Demux_Option = 1;
        Parser.Is_Sub_Parser = true;
        Parser.Attach_Analysis(&Config, &Trace);
        Parser.Open_Input(orbicle::No_Value);
    }
    void Feed(const Bytes& packet) { Parser.Feed_Buffer(packet.data(), packet.size()); }
    std::string Field(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }
    // An expected empty string requires the field to be empty, so the tables also state what must
    // not be filled. The name only labels the failure message.
    void Expect(const Fields& fields, const std::string& name) {
        for (const auto& [field, value] : fields)
            EXPECT_EQ(Field(field), value) << name << ' ' << field << '\n' << trelvox_test::All_Fields(Parser);
    }

    // Parser receives the addresses of Config and Trace. Members are destroyed in reverse order,
    // so with Parser last both outlive it; keep this order.
    orbicle::Analysis_Config Config;
    trelvox_test::Demux_Capture capture;
    std::string Trace;
    Parser_Type Parser;
};

// Builds a four-byte header with the payload size first, high byte in front. For assignment 3,
// frequency 1, bits 1 and size 960 the bytes are 03 C0 31 40, and then come 960 zero bytes of
// audio.
Bytes Bluray_Packet(std::uint8_t assignment, std::uint8_t frequency, std::uint8_t bits, std::uint16_t size) {
    Bytes packet = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
                    static_cast<std::uint8_t>(assignment << 4 | frequency), static_cast<std::uint8_t>(bits << 6)};
    packet.resize(4 + size);
    return packet;
}

// Depth takes the top two bits of the fifth byte, frequency the next two, and the channel count
// less one the low bits: depth 1, frequency 0 and two channels give 0x41.
Bytes Dvd_Packet(std::uint8_t depth, std::uint8_t frequency, std::uint8_t channels_minus_1, std::size_t audio) {
    Bytes packet = {0, 0, 0, 0, static_cast<std::uint8_t>(depth << 6 | frequency << 4 | channels_minus_1), 0x80};
    // The audio counts upwards from 0 and starts again after 255, so demuxed output shows which
    // source bytes were kept.
    for (std::size_t k = 0; k < audio; ++k)
        packet.push_back(static_cast<std::uint8_t>(k));
    return packet;
}

TEST(Lpcm, BlurayHeaderFields) {
    // These fields do not depend on the channel code and are expected in each case, even where the
    // code gives no channel count.
    const Fields settings = {{"Format", "PCM"},
                             {"MuxingMode", "Blu-ray"},
                             {"Format_Settings", "Big / Signed"},
                             {"Format_Settings_Endianness", "Big"},
                             {"Format_Settings_Sign", "Signed"}};
    struct Case {
        std::uint8_t Assignment;
        Fields Expected;
    };
    // Three channels carry 3 x 48000 x 16 = 2304000 bit/s, but the stored rate is that of four,
    // 3072000, as an odd count is padded to an even one. With two channels both rates are equal
    // and BitRate_Encoded stays empty. Codes 0 and 2 give no channels and so no bit rate.
    const Case cases[] = {
        {5,
         {{"Channel(s)", "3"},
          {"SamplingRate", "48000"},
          {"BitDepth", "16"},
          {"ChannelLayout", "L R LFE"},
          {"BitRate", "2304000"},
          {"BitRate_Encoded", "3072000"}}},
        {3, {{"Channel(s)", "2"}, {"BitRate", "1536000"}, {"BitRate_Encoded", ""}}},
        {0, {{"Channel(s)", ""}, {"SamplingRate", ""}, {"BitDepth", ""}, {"BitRate", ""}}},
        {2, {{"Channel(s)", ""}, {"ChannelPositions", ""}, {"BitRate", ""}}},
    };
    for (const Case& c : cases) {
        Lpcm_Run<orbicle::File_Pcm_M2ts> run;
        run.Feed(Bluray_Packet(c.Assignment, 1, 1, 960));
        ASSERT_TRUE(run.Parser.Is_Accepted()) << int(c.Assignment);
        run.Expect(settings, std::to_string(c.Assignment));
        run.Expect(c.Expected, std::to_string(c.Assignment));
    }
    // A payload size that does not reach the end of the packet.
    Lpcm_Run<orbicle::File_Pcm_M2ts> wrong;
    // The header announces 960 bytes while 961 follow after the push_back, and the packet is not
    // accepted.
    Bytes packet = Bluray_Packet(3, 1, 1, 960);
    packet.push_back(0);
    wrong.Feed(packet);
    EXPECT_FALSE(wrong.Parser.Is_Accepted());
}

TEST(Lpcm, DvdHeaderFieldsAndDemux) {
    {
        // 20-bit stereo at 48 kHz, demuxed as 16-bit: 2000 bytes of groups of 10 give 1600.
        Lpcm_Run<orbicle::File_Pcm_Vob> run;
        // The option has to be set before the packet is fed, since the packet is demuxed while it
        // is parsed.
        run.Config.Set_File_Demux_Pcm_20bitTo16bit(true);
        run.Feed(Dvd_Packet(1, 0, 1, 2000));
        ASSERT_EQ(run.capture.Blocks.size(), 1u);
        // Each group of 10 bytes holds four 20-bit samples and shrinks to 8 bytes: 200 groups x 8
        // = 1600.
        EXPECT_EQ(run.capture.Blocks[0].size(), 1600u);
        // Bytes 8 and 9 hold the low four bits of the group's samples and are dropped, so the
        // output goes from 7 straight to 10.
        EXPECT_EQ(Bytes(run.capture.Blocks[0].begin(), run.capture.Blocks[0].begin() + 10),
                  (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 10, 11}));
        // In nanoseconds: 2000 bytes are 16000 bits, which at 1920000 bit/s last 8.333333 ms.
        EXPECT_EQ(run.Parser.Timing_Current.Duration, 8333333u);
        run.Expect({{"BitDepth", "20"}, {"Channel(s)", "2"}, {"ChannelLayout", "L R"}, {"BitRate", "1920000"}}, "20");
    }
    struct Case {
        Bytes Packet;
        Fields Expected;
    };
    const Case cases[] = {
        {Dvd_Packet(0, 1, 0, 100),
         {{"SamplingRate", "32000"},
          {"Channel(s)", "1"},
          {"ChannelPositions", "Front: C"},
          {"ChannelPositions/String2", "1/0/0.0"},
          {"ChannelLayout", "M"},
          {"Format_Settings", "Big / Signed"}}},
        {Dvd_Packet(2, 0, 5, 100), {{"BitDepth", "24"}, {"Channel(s)", "6"}, {"ChannelLayout", ""}}},
    };
    // The 20-bit reduction is not switched on here, and the depths are 16 and 24 bits, so all 100
    // audio bytes must come out unchanged.
    for (const Case& c : cases) {
        Lpcm_Run<orbicle::File_Pcm_Vob> run;
        run.Feed(c.Packet);
        run.Expect(c.Expected, "dvd");
        ASSERT_EQ(run.capture.Blocks.size(), 1u);
        EXPECT_EQ(run.capture.Blocks[0].size(), 100u);
    }
}

TEST(Lpcm, PacketsCutAtEveryByte) {
    const Bytes dvd = Dvd_Packet(1, 0, 1, 30);
    const Bytes bluray = Bluray_Packet(5, 1, 1, 30);
    // The last round feeds the complete DVD packet. The 30 audio bytes are three groups of 10, so
    // most cuts leave an incomplete group for the 20-bit conversion to cope with.
    for (std::size_t size = 1; size <= dvd.size(); ++size) {
        const trelvox_test::Trace_On trace;
        Lpcm_Run<orbicle::File_Pcm_Vob> run;
        run.Config.Set_File_Demux_Pcm_20bitTo16bit(true);
        run.Feed(Bytes(dvd.begin(), dvd.begin() + static_cast<std::ptrdiff_t>(size)));
        // The DVD header is six bytes long. Shorter packets are reported as truncated, while a
        // header without any audio is already accepted.
        EXPECT_EQ(run.Parser.Is_Accepted(), size >= 6) << size;
        run.Parser.Finalize_Input(); // writes the trace
        if (size < 6) {
            EXPECT_NE(run.Trace.find("Truncated PCM header"), std::string::npos) << size;
        }
        Lpcm_Run<orbicle::File_Pcm_M2ts> other;
        // The Blu-ray packet has 34 bytes and the DVD packet 36, so the size is capped for the
        // last two rounds. No field is checked; the parser only has to get through the cut packet.
        other.Feed(Bytes(bluray.begin(), bluray.begin() + static_cast<std::ptrdiff_t>(std::min(size, bluray.size()))));
        other.Parser.Finalize_Input();
    }
}

std::string Fixture(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

// Runs complete files through the analysis, so the LPCM parsers get their packets from the
// transport and program stream parsers and not from Feed.
TEST(Lpcm, StreamFixtures) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char16_t*, const char*>> Fields;
    };
    // The bit rates follow from the other values: 2 x 48000 x 16 = 1536000 for the stereo file and
    // 1 x 48000 x 16 = 768000 for the mono one.
    const Case cases[] = {
        {"bd-lpcm.m2ts",
         {{u"Format", "PCM"},
          {u"MuxingMode", "Blu-ray"},
          {u"ChannelPositions", "Front: L R"},
          {u"ChannelPositions/String2", "2/0/0.0"},
          {u"ChannelLayout", "L R"},
          {u"BitRate", "1536000"}}},
        {"dvd-lpcm.vob",
         {{u"Format", "PCM"},
          {u"BitDepth", "16"},
          {u"SamplingRate", "48000"},
          {u"Channel(s)", "1"},
          {u"BitRate", "768000"},
          {u"ChannelPositions", "Front: C"},
          {u"ChannelLayout", "M"}}},
    };
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(Fixture(c.Name));
        // A result of 1 means the file was opened. If it was not, the assertion ends the test here
        // instead of reporting each field as wrong.
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        for (const auto& [field, value] : c.Fields)
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, field).Encode_Utf8(), value)
                << c.Name << ' ' << vosk::WideString(field).Encode_Utf8();
    }
}

} // namespace

} // namespace lpcm_test
