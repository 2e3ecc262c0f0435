// The SMPTE ST 331 sound element parser: channels from the "Channels valid" byte, the samples of the valid slots
// at the quantization given, elements of any length, and the D-10 MXF fixtures.
#include "config/Analysis_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/aes3/File_SmpteSt0331.h"

#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace smptest0331_test {

namespace {

using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

// An element of periods sample periods whose slot s holds the 32-bit word 0x0ABCDEF0 + s.
Bytes Element(std::uint8_t valid, std::size_t periods, std::size_t extra = 0) {
    // The period count is stored low byte first, so 10 periods give 0x0A, 0x00; a count above
    // 65535 would lose its upper bits.
    Bytes element = {0x80, static_cast<std::uint8_t>(periods), static_cast<std::uint8_t>(periods >> 8), valid};
    // All eight slots are written whatever the valid byte says, so a period takes 32 bytes and 10
    // periods make an element of 4 + 320 bytes.
    for (std::size_t p = 0; p < periods; ++p)
        for (std::uint32_t slot = 0; slot < 8; ++slot) {
            // The slot number changes only the low four bits, which lie below the sample: 24-bit
            // audio is bits 4 to 27 (0xABCDEF, stored EF CD AB) and 16-bit audio is bits 12 to 27
            // (0xABCD, stored CD AB).
            const std::uint32_t word = 0x0ABCDEF0u + slot;
            for (int k = 0; k < 4; ++k)
                element.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        }
    // The extra bytes are not counted in the header.
    element.resize(element.size() + extra, 0x77);
    return element;
}

struct St331_Run {
    // The parser as the MXF parser makes it, with demux on.
    explicit St331_Run(std::uint32_t bits) : Parser(orbicle::Make_SmpteSt0331_Parser(bits)) {
        // The global configuration is shared by the whole process, so options left by an earlier
        // test must be cleared before the parser is opened.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        // Registration has to come before the first Feed, or that element's blocks would be
        // missed.
        capture.Register(Config);
        Parser->Demux_Option = 1;
        Parser->Is_Sub_Parser = true;
        Parser->Attach_Analysis(&Config, &Trace);
        Parser->Open_Input(orbicle::No_Value);
    }
    // Nothing is finalized here: the fields must be readable after one element, and a test that
    // wants the end of input calls Finalize_Input itself.
    void Feed(const Bytes& element) { Parser->Feed_Buffer(element.data(), element.size()); }
    std::string Field(const char* name) {
        return Parser->Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8();
    }

    // Parser holds pointers to Config and Trace, so it is declared last and destroyed first.
    orbicle::Analysis_Config Config;
    trelvox_test::Demux_Capture capture;
    std::string Trace;
    std::unique_ptr<orbicle::File__Analyze> Parser;
};

TEST(SmpteSt0331, ValidChannelsAndQuantizationDescribeTheStream) {
    struct Case {
        std::uint32_t Bits;
        std::uint8_t Valid;
        std::size_t Extra;
        const char* Channels;
        const char* Bit_Rate;
        const char* Bit_Depth;
        std::size_t Demux_Bytes; // of 10 periods
        Bytes First_Sample;
    };
    // The bit rate counts valid channels only: 4 x 24 x 48000 = 4608000. The demuxed size follows
    // the same way: 10 periods x 4 channels x 3 bytes = 120. With a quantization of 0 the channels
    // are still counted, but depth, rate and samples are absent.
    const Case cases[] = {
        {24, 0x0F, 0, "4", "4608000", "24", 120, {0xEF, 0xCD, 0xAB}},
        {16, 0x03, 0, "2", "1536000", "16", 40, {0xCD, 0xAB}},
        {16, 0x03, 20, "2", "1536000", "16", 40, {0xCD, 0xAB}}, // a partial period gives no samples
        {0, 0xFF, 0, "8", "", "", 0, {}},
    };
    for (const Case& c : cases) {
        St331_Run run(c.Bits);
        run.Feed(Element(c.Valid, 10, c.Extra));
        ASSERT_TRUE(run.Parser->Is_Accepted());
        EXPECT_EQ(run.Field("Format"), "PCM");
        EXPECT_EQ(run.Field("SamplingRate"), "48000");
        EXPECT_EQ(run.Field("Channel(s)"), c.Channels);
        EXPECT_EQ(run.Field("BitRate"), c.Bit_Rate);
        EXPECT_EQ(run.Field("BitDepth"), c.Bit_Depth);
        // The encoded rate covers all eight 32-bit slots, 8 x 32 x 48000, so it is the same in
        // every case.
        EXPECT_EQ(run.Field("BitRate_Encoded"), "12288000");
        if (c.Demux_Bytes == 0) {
            EXPECT_TRUE(run.capture.Blocks.empty());
            continue;
        }
        ASSERT_EQ(run.capture.Blocks.size(), 1u);
        EXPECT_EQ(run.capture.Blocks[0].size(), c.Demux_Bytes);
        EXPECT_EQ(Bytes(run.capture.Blocks[0].begin(), run.capture.Blocks[0].begin() + c.First_Sample.size()),
                  c.First_Sample);
    }
}

TEST(SmpteSt0331, ElementsOfAnyLengthEndCleanly) {
    // The full element has 4 + 3 x 32 = 100 bytes, so each size is a truncation: inside the header
    // up to 3, then at or within one of the three periods.
    for (std::size_t size = 0; size < 80; ++size) {
        St331_Run run(24);
        const Bytes element = Element(0xFF, 3);
        run.Feed(Bytes(element.begin(), element.begin() + static_cast<std::ptrdiff_t>(std::min(size, element.size()))));
        run.Parser->Finalize_Input();
    }
    // No field is checked; the test passes when every feed and finalization returns.
    SUCCEED();
}

std::string Fixture(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

TEST(SmpteSt0331, D10Fixtures) {
    // The AES3 element of d10.mxf alone, as the MXF parser hands it over.
    const std::string file = trelvox_test::Read_Fixture("d10.mxf");
    // The explicit length keeps the embedded zero bytes, which would otherwise end the string
    // after its first byte. The first four bytes are the length field, 0xF004 = 61444; the
    // element's own header follows, with 0x0780 = 1920 periods and valid byte 0x03.
    const std::string key("\x83\x00\xF0\x04\x00\x80\x07\x03", 8);
    const std::size_t at = file.find(key);
    ASSERT_NE(at, std::string::npos);
    // Skipping the length field makes the element start at its header, and 4 + 1920 x 32 gives the
    // 61444 bytes.
    const Bytes element(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        file.begin() + static_cast<std::ptrdiff_t>(at + 4 + 61444));
    St331_Run run(16);
    run.Feed(element);
    EXPECT_EQ(run.Field("Channel(s)"), "2");
    EXPECT_EQ(run.Field("BitRate"), "1536000");
    EXPECT_EQ(run.Field("BitRate_Encoded"), "12288000");
    ASSERT_EQ(run.capture.Blocks.size(), 1u);
    // 1920 periods x 2 channels x 2 bytes.
    EXPECT_EQ(run.capture.Blocks[0].size(), 7680u);

    struct Case {
        const char* Name;
        const char* Channels;
        const char* Bit_Rate;
    };
    // Here the whole file is opened, so the quantization is not supplied by the test. One valid
    // channel halves the bit rate to 768000 but leaves the encoded rate unchanged.
    for (const Case& c : {Case{"d10.mxf", "2", "1536000"}, Case{"mxf-d10-imx50-1.mxf", "1", "768000"}}) {
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(Fixture(c.Name));
        ASSERT_EQ(analysis.Open_File(name), 1u) << c.Name;
        const auto field = [&](const char16_t* n) {
            return analysis.Get_Field_By_Name(StreamKind::Audio, 0, n).Encode_Utf8();
        };
        EXPECT_EQ(field(u"Format"), "PCM") << c.Name;
        EXPECT_EQ(field(u"Channel(s)"), c.Channels) << c.Name;
        EXPECT_EQ(field(u"BitDepth"), "16") << c.Name;
        EXPECT_EQ(field(u"BitRate"), c.Bit_Rate) << c.Name;
        EXPECT_EQ(field(u"BitRate_Encoded"), "12288000") << c.Name;
    }
}

} // namespace

} // namespace smptest0331_test
