// The ADPCM description parser (codec identifiers of RIFF and QuickTime, through the containers that create it)
// and the PS2 audio header and body parser.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/adpcm/File_Ps2Audio.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace adpcm_ps2_test {

namespace {

using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

// The parser as the containers use it: made, fed nothing, finished.
std::unique_ptr<orbicle::File__Analyze> Describe(const char16_t* codec_id, orbicle::Analysis_Config& config) {
    // The parser learns its codec only from the identifier given at creation; opening with size 0
    // and finishing with no feed between means that whatever it reports comes from that
    // identifier. The address of config goes into the parser, so callers declare config first and
    // it outlives the returned parser.
    std::unique_ptr<orbicle::File__Analyze> parser = orbicle::Make_Adpcm_Parser(codec_id);
    parser->Is_Sub_Parser = true;
    parser->Attach_Analysis(&config, nullptr);
    parser->Open_Input(0);
    parser->Finalize_Input();
    return parser;
}

// Numeric identifiers (decimal text such as "171") and four-character codes meet in one lookup:
// "alaw" and "6" both give A-Law with no settings, while "172" gives A-Law with Unisys. The
// unknown "999" is still accepted as ADPCM, with profile and settings left empty.
TEST(Adpcm, CodecIdentifierGivesProfileAndSettings) {
    struct Case {
        const char16_t* Id;
        const char* Profile;
        const char* Settings;
    };
    const Case cases[] = {{u"171", "U-Law", "Unisys"}, {u"172", "A-Law", "Unisys"}, {u"ima4", "", "IMA"},
                          {u"alaw", "A-Law", ""},      {u"6", "A-Law", ""},         {u"999", "", ""}};
    // Must live as long as the loop, because "Codec" and its settings are among the fields read
    // below and "Codec" is a legacy field.
    const trelvox_test::Legacy_On legacy;
    for (const Case& c : cases) {
        orbicle::Analysis_Config config;
        const auto parser = Describe(c.Id, config);
        const std::string id = vosk::WideString(c.Id).Encode_Utf8();
        // An assertion rather than an expectation: without acceptance the field checks that follow
        // would only repeat the same failure.
        ASSERT_TRUE(parser->Is_Accepted()) << id;
        const auto field = [&](const char* name) {
            return parser->Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field("Format"), "ADPCM") << id;
        EXPECT_EQ(field("Codec"), "ADPCM") << id;
        EXPECT_EQ(field("BitRate_Mode"), "CBR") << id;
        EXPECT_EQ(field("Format_Profile"), c.Profile) << id;
        // One settings value is expected under four names. For identifiers without settings the
        // expected text is empty, so the loop also proves that none of the four was filled.
        for (const char* name : {"Format_Settings", "Format_Settings_Firm", "Codec_Settings", "Codec_Settings_Firm"})
            EXPECT_EQ(field(name), c.Settings) << id << ' ' << name;
    }
}

// The slash is added here, so the TRELVOX_FIXTURES macro has to name the folder without needing
// one at its end.
std::string Fixture(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

TEST(Adpcm, ContainersRouteTheirAdpcmTracks) {
    struct Case {
        const char* Name;
        const char* Format;
        // Null means that the settings are not checked at all, unlike an empty string, which would
        // demand an empty field.
        const char* Settings;
    };
    // The companded tracks keep what the containers' codec tables say of them.
    const Case cases[] = {{"ima4.mov", "ADPCM", "IMA"}, {"ulaw.wav", "G.711", nullptr}, {"alaw.mov", "G.711", nullptr}};
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(Fixture(c.Name));
        // Stops the test when the fixture does not open, since the queries after it would have no
        // file to describe.
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Format").Encode_Utf8(), c.Format) << c.Name;
        if (c.Settings) {
            EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::Audio, 0, u"Format_Settings").Encode_Utf8(), c.Settings)
                << c.Name;
        }
    }
}

// The header is 32 bytes: the four letters and seven 32-bit values. The size counts what follows
// it, here six values of 4 bytes, so 24 is the size that matches this layout.
Bytes Ps2_Header(std::uint32_t size, std::uint32_t format, std::uint32_t rate, std::uint32_t channels) {
    Bytes header = {'S', 'S', 'h', 'd'};
    // Lowest byte first: 48000 is 0xBB80 and is written as 80 BB 00 00.
    for (const std::uint32_t value : {size, format, rate, channels, 512u, 0u, 0u})
        for (int k = 0; k < 4; ++k)
            header.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    return header;
}

// Only 64 bytes follow the declared size, however large it is. A stream size or duration for
// 1536000 bytes can thus come from the declared value alone, not from counting the bytes fed.
Bytes Ps2_Body(std::uint32_t size) {
    Bytes body = {'S', 'S', 'b', 'd'};
    for (int k = 0; k < 4; ++k)
        body.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
    body.resize(body.size() + 64, 0x11);
    return body;
}

TEST(Ps2Audio, HeaderAndBodyDescribeTheStream) {
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Accepted and Rejected are separate because a parser may do neither: with both false it has
    // not recognised the input and has not finished either.
    struct Case {
        const char* Name;
        Bytes Payload;
        bool Accepted;
        bool Rejected;
    };
    // Swapped order and a size of 25 leave the parser undecided, while bytes with neither
    // signature make it finish unaccepted. In the accepted case, 48000 Hz x 2 channels x 16 bits
    // gives 1536000 bit/s, or 192000 bytes a second, so the 1536000 bytes of the body last 8000
    // ms. Bit rate and stream size share their digits by this choice of numbers.
    const Case cases[] = {
        {"header and body", join(Ps2_Header(24, 16, 48000, 2), Ps2_Body(1536000)), true, false},
        {"body first", join(Ps2_Body(1536000), Ps2_Header(24, 16, 48000, 2)), false, false},
        {"header of another size", Ps2_Header(25, 16, 48000, 2), false, false},
        {"other bytes", Bytes(40, 0x42), false, true},
    };
    for (const Case& c : cases) {
        orbicle::Analysis_Config config;
        orbicle::File_Ps2Audio parser;
        parser.Is_Sub_Parser = true;
        parser.Attach_Analysis(&config, nullptr);
        parser.Open_Input(orbicle::No_Value);
        parser.Feed_Buffer(c.Payload.data(), c.Payload.size());
        EXPECT_EQ(parser.Is_Accepted(), c.Accepted) << c.Name;
        // Rejection shows as a parser that has finished without accepting.
        EXPECT_EQ(!parser.Is_Accepted() && parser.Is_Finished(), c.Rejected) << c.Name;
        if (!c.Accepted) continue;
        const std::pair<const char*, const char*> expected[] = {
            {"Format", "ADPCM"},    {"MuxingMode", "PS2"}, {"SamplingRate", "48000"}, {"Channel(s)", "2"},
            {"BitRate", "1536000"}, {"Duration", "8000"},  {"StreamSize", "1536000"},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8(), value) << name;
    }
}

} // namespace

} // namespace adpcm_ps2_test
