// The SMPTE ST 302 parser: the bit-reversed sample groups, the packet sizes it takes and refuses, the PCM candidate's
// fields and demux blocks, and the transport stream fixtures (plain PCM and AC-3 bursts) through the registry.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/aes3/File_SmpteSt0302.h"

#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace smptest0302_test {

namespace {

using orbicle::File_SmpteSt0302;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

// Moves bit n to bit 7 - n, so 0x34 (0011 0100) becomes 0x2C (0010 1100).
std::uint8_t Reverse_Bits(std::uint8_t value) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1 << bit)) out = static_cast<std::uint8_t>(out | 0x80 >> bit);
    return out;
}

// A group of two samples of bits bits with their auxiliary nibbles, as ST 302 writes it.
Bytes Group(std::uint32_t first, std::uint32_t second, unsigned bits, std::uint8_t aux) {
    // From the lowest bit up: first sample, its nibble, second sample, its nibble. That makes 2 x
    // bits + 8 bits, or 5, 6 and 7 bytes for 16, 20 and 24 bits, hence the 64-bit value. Samples
    // must fit in bits, or they run into the neighbouring field.
    const std::uint64_t value =
        first | std::uint64_t{aux} << bits | std::uint64_t{second} << (bits + 4) | std::uint64_t{aux} << (2 * bits + 4);
    Bytes group;
    // The lowest byte goes out first, with its bits reversed. Group(0x1234, 0xABCD, 16, 0) builds
    // 0x0ABCD01234, whose bytes 34 12 D0 BC 0A are written as 2C 48 0B 3D 50.
    for (unsigned k = 0; k < (2 * bits + 8) / 8; ++k)
        group.push_back(Reverse_Bits(static_cast<std::uint8_t>(value >> (8 * k))));
    return group;
}

// A packet: the 4-byte header and the payload.
Bytes Packet(std::uint16_t size, std::uint8_t channel_code, std::uint8_t bits_code, const Bytes& payload) {
    // The size is big-endian and counts the payload without these 4 bytes. It is a parameter of
    // its own, not taken from the payload, so that tests can declare a length that does not match.
    Bytes packet = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
                    static_cast<std::uint8_t>(channel_code << 6), static_cast<std::uint8_t>(bits_code << 4)};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Opens the input in its constructor, after the demux capture is registered and the sub-parser
// flag is set, so a test can feed packets at once.
struct St302_Run {
    St302_Run() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Config.Set_File_ParseSpeed(1.0F);
        capture.Register(Config);
        Parser.Demux_Option = 1;
        Parser.Is_Sub_Parser = true;
        Parser.Attach_Analysis(&Config, &Trace);
        Parser.Open_Input(orbicle::No_Value);
    }
    void Feed(const Bytes& packet) { Parser.Feed_Buffer(packet.data(), packet.size()); }
    std::string Field(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(); }

    orbicle::Analysis_Config Config;
    trelvox_test::Demux_Capture capture;
    std::string Trace;
    // Declared last and so destroyed first, while the configuration, the capture and the trace it
    // works with still exist.
    File_SmpteSt0302 Parser;
};

TEST(SmpteSt0302, GroupsAreRebuiltAsLittleEndianSamples) {
    struct Case {
        Bytes Group;
        std::uint8_t Bits_Code;
        Bytes Samples;
    };
    // The first group is spelled out in bytes, so it does not depend on the Group helper. The
    // other two carry non-zero auxiliary nibbles, which must not appear in the samples.
    const Case cases[] = {
        {{0x2C, 0x48, 0x0B, 0x3D, 0x50}, 0, {0x34, 0x12, 0xCD, 0xAB}},
        {Group(0x12345, 0xABCDE, 20, 0xF), 1, {0x45, 0x23, 0xE1, 0xCD, 0xAB}},
        {Group(0x123456, 0xABCDEF, 24, 0x5), 2, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    };
    for (const Case& c : cases) {
        // The unpacker writes through a bare pointer, so the caller provides the room: one byte
        // less than the group, as the two nibbles fall away.
        Bytes out(c.Samples.size());
        orbicle::Unpack_Aes3_Groups(c.Group.data(), c.Group.size(), c.Bits_Code, out.data());
        EXPECT_EQ(out, c.Samples) << int(c.Bits_Code);
    }
}

// A payload of many groups (read eight bytes at a time but for the last) gives what its groups give one by one.
TEST(SmpteSt0302, LongPayloadsGiveWhatSingleGroupsGive) {
    for (std::uint8_t bits_code = 0; bits_code < 3; ++bits_code) {
        const unsigned group = bits_code + 5u;
        // 37 groups give 185, 222 or 259 bytes, none a multiple of eight, so reads of eight bytes
        // cross group borders and do not end on the payload's end.
        Bytes payload(group * 37);
        for (std::size_t k = 0; k < payload.size(); ++k)
            payload[k] = static_cast<std::uint8_t>(k * 151 + 7 * (k >> 3) + bits_code);
        Bytes whole(payload.size() / group * (group - 1));
        orbicle::Unpack_Aes3_Groups(payload.data(), payload.size(), bits_code, whole.data());
        Bytes one_by_one(whole.size());
        for (std::size_t g = 0; g < payload.size() / group; ++g)
            orbicle::Unpack_Aes3_Groups(payload.data() + g * group, group, bits_code,
                                        one_by_one.data() + g * (group - 1));
        EXPECT_EQ(whole, one_by_one) << int(bits_code);
    }
}

TEST(SmpteSt0302, StereoSixteenBitPacketsGivePcm) {
    St302_Run run;
    Bytes payload;
    for (int k = 0; k < 384; ++k) {
        // The largest values, 383 x 77 = 29491 and 383 x 131 = 50173, still fit in 16 bits.
        const Bytes group = Group(static_cast<std::uint32_t>(k * 77), static_cast<std::uint32_t>(k * 131), 16, 0);
        payload.insert(payload.end(), group.begin(), group.end());
    }
    ASSERT_EQ(payload.size(), 1920u);
    run.Parser.Timing_Pending.DTS = 0;
    for (int k = 0; k < 20; ++k)
        run.Feed(Packet(1920, 0, 0, payload));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // 384 sample pairs at 48000 Hz last 8 ms.
    EXPECT_EQ(run.Parser.Timing_Current.Duration, 8000000u);
    run.Parser.Finalize_Input();
    ASSERT_EQ(run.capture.Blocks.size(), 20u);
    EXPECT_EQ(run.capture.Blocks[0].size(), 1536u);
    // Both rates are taken over the 8 ms of a packet: 1536 bytes of samples give 1536000 bit/s,
    // and the 1920 payload bytes with their nibbles give 1920000.
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "PCM"},
        {"MuxingMode", "SMPTE ST 302"},
        {"BitDepth", "16"},
        {"Channel(s)", "2"},
        {"SamplingRate", "48000"},
        {"BitRate", "1536000"},
        {"BitRate_Encoded", "1920000"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(name), value) << name << '\n' << trelvox_test::All_Fields(run.Parser);
}

TEST(SmpteSt0302, PacketsOfAWrongSizeAreRefusedAndShortOnesWait) {
    struct Case {
        const char* Name;
        Bytes Packet;
    };
    // In turn: 100 is no multiple of the 21 bytes that three pairs of 7-byte groups fill; bits
    // code 3 stands for no sample size; and the last packet carries 25 bytes where its header
    // declares 20.
    const Case wrong[] = {
        {"24-bit 6 channels, 100 bytes", Packet(100, 2, 2, Bytes(100))},
        {"bits code 3", Packet(40, 0, 3, Bytes(40))},
        {"longer than declared", Packet(20, 0, 0, Bytes(25))},
    };
    for (const Case& c : wrong) {
        St302_Run run;
        run.Feed(c.Packet);
        EXPECT_FALSE(run.Parser.Is_Accepted()) << c.Name;
        EXPECT_TRUE(run.capture.Blocks.empty()) << c.Name;
    }
    // 24-bit 6 channels in groups of 7: 21 bytes per sample period are taken.
    St302_Run good;
    // 42 bytes are two sample periods, or six groups of 7 bytes, and each group gives 6 bytes of
    // samples: 36 in the block.
    good.Feed(Packet(42, 2, 2, Bytes(42)));
    EXPECT_TRUE(good.Parser.Is_Accepted());
    ASSERT_EQ(good.capture.Blocks.size(), 1u);
    EXPECT_EQ(good.capture.Blocks[0].size(), 36u);

    // A packet handed over in two parts waits for the rest.
    St302_Run split;
    const Bytes packet = Packet(20, 0, 0, Bytes(20));
    // The cut falls inside the payload: the header and 6 of the 20 payload bytes come first, so
    // the declared size is already known while the parser waits.
    split.Feed(Bytes(packet.begin(), packet.begin() + 10));
    EXPECT_FALSE(split.Parser.Is_Accepted());
    split.Feed(Bytes(packet.begin() + 10, packet.end()));
    EXPECT_TRUE(split.Parser.Is_Accepted());
    EXPECT_EQ(split.capture.Blocks.size(), 1u);
}

TEST(SmpteSt0302, EverySizeOfEveryHeaderEndsCleanly) {
    // The upper two bits of header are the channel code and the lower two the bits code, which
    // covers the 16 combinations. Adding header % 3 to the declared size makes some packets end
    // one or two bytes early. Nothing is compared: the test passes when each run gets through the
    // feed and the finalization.
    for (std::uint8_t header = 0; header < 16; ++header)
        for (std::uint16_t size = 0; size < 200; size += 7) {
            St302_Run run;
            run.Feed(Packet(static_cast<std::uint16_t>(size + header % 3), header >> 2, header & 3, Bytes(size, 0x5A)));
            run.Parser.Finalize_Input();
        }
    SUCCEED();
}

std::string Fixture(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

TEST(SmpteSt0302, TransportStreamFixtures) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char16_t*, const char*>> Fields;
    };
    const Case cases[] = {
        {"s302m.ts",
         {{u"Format", "PCM"},
          {u"MuxingMode", "SMPTE ST 302"},
          {u"BitDepth", "16"},
          {u"Channel(s)", "2"},
          {u"SamplingRate", "48000"},
          {u"BitRate", "1536000"},
          {u"BitRate_Encoded", "1920000"}}},
        {"s302m-ac3.ts",
         {{u"Format", "AC-3"}, {u"MuxingMode", "SMPTE ST 302 / SMPTE ST 337"}, {u"BitRate_Encoded", "1920000"}}},
    };
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(Fixture(c.Name));
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        // Exactly one audio stream must be found, so that index 0 below is the stream meant.
        ASSERT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"AudioCount").Encode_Utf8(), "1") << c.Name;
        // For the AC-3 bursts, Format names the content found inside, while BitRate_Encoded stays
        // that of the carrier, the same 1920000 as for plain PCM.
        for (const auto& [field, value] : c.Fields)
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, field).Encode_Utf8(), value)
                << c.Name << ' ' << vosk::WideString(field).Encode_Utf8();
    }
}

} // namespace

} // namespace smptest0302_test
