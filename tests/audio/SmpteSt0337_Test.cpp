// The SMPTE ST 337 burst parser: the sixteen word layouts of the preamble, burst sizes in every container, the
// aligned search, rejection of noise, the header checks, and the spdif fixtures through the registry.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/File_SmpteSt0337.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using orbicle::File_SmpteSt0337;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;

struct Layout_Case {
    std::uint8_t Container_Bits;
    char Endianness;
    std::uint8_t Data_Bits;
    std::uint64_t Lead_Bytes;
    Bytes Sync;
};

const Layout_Case Layouts[] = {
    {16, 'B', 16, 0, {0xF8, 0x72, 0x4E, 0x1F}},
    {16, 'L', 16, 0, {0x72, 0xF8, 0x1F, 0x4E}},
    {20, 'B', 20, 0, {0x6F, 0x87, 0x25, 0x4E, 0x1F}},
    {20, 'L', 20, 0, {0x72, 0xF8, 0xF6, 0xE1, 0x54}},
    {24, 'B', 24, 0, {0x96, 0xF8, 0x72, 0xA5, 0x4E, 0x1F}},
    {24, 'L', 24, 0, {0x72, 0xF8, 0x96, 0x1F, 0x4E, 0xA5}},
    {24, 'B', 16, 1, {0x00, 0xF8, 0x72, 0x00, 0x4E, 0x1F}},
    {24, 'L', 16, 1, {0x00, 0x72, 0xF8, 0x00, 0x1F, 0x4E}},
    {24, 'B', 20, 0, {0x6F, 0x87, 0x20, 0x54, 0xE1, 0xF0}},
    {24, 'L', 20, 0, {0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54}},
    {32, 'B', 16, 2, {0x00, 0x00, 0xF8, 0x72, 0x00, 0x00, 0x4E, 0x1F}},
    {32, 'L', 16, 2, {0x00, 0x00, 0x72, 0xF8, 0x00, 0x00, 0x1F, 0x4E}},
    {32, 'B', 20, 1, {0x00, 0x6F, 0x87, 0x20, 0x00, 0x54, 0xE1, 0xF0}},
    {32, 'L', 20, 1, {0x00, 0x20, 0x87, 0x6F, 0x00, 0xF0, 0xE1, 0x54}},
    {32, 'B', 24, 1, {0x00, 0x96, 0xF8, 0x72, 0x00, 0xA5, 0x4E, 0x1F}},
    {32, 'L', 24, 1, {0x00, 0x72, 0xF8, 0x96, 0x00, 0x1F, 0x4E, 0xA5}},
};

// A parser with an analysis of its own.
struct Burst_Run {
    Burst_Run() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Parser.Attach_Analysis(&Config, &Trace);
    }
    void Feed(const Bytes& bytes, bool size_known = true) {
        Parser.Open_Input(size_known ? bytes.size() : orbicle::No_Value);
        Parser.Feed_Buffer(bytes.data(), bytes.size());
    }
    void Run(const Bytes& bytes) {
        Feed(bytes);
        Parser.Finalize_Input();
    }
    // Holds the bytes as the element loop does before a step, and searches them.
    bool Find(const Bytes& bytes) {
        Parser.Buffer_Data = bytes.data();
        Parser.Buffer_Length = bytes.size();
        Parser.Buffer_Cursor = 0;
        return Parser.Find_Sync();
    }
    orbicle::Analysis_Config Config;
    std::string Trace;
    File_SmpteSt0337 Parser;
};

// One 16-bit little-endian burst (Pa Pb Pc Pd) with a payload of non-zero bytes, at the given byte offset.
void Put_Burst16(Bytes& stream, std::uint64_t at, std::uint16_t pc, std::uint16_t length_code, std::uint64_t size) {
    if (stream.size() < at + size) stream.resize(at + size, 0);
    const std::uint8_t preamble[] = {0x72,
                                     0xF8,
                                     0x1F,
                                     0x4E,
                                     static_cast<std::uint8_t>(pc),
                                     static_cast<std::uint8_t>(pc >> 8),
                                     static_cast<std::uint8_t>(length_code),
                                     static_cast<std::uint8_t>(length_code >> 8)};
    for (std::uint64_t i = 0; i < size; ++i)
        stream[at + i] = i < 8 ? preamble[i] : 0x55;
}

std::string Fixture(const char* name) {
    return std::string(TRELVOX_FIXTURES) + "/" + name;
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

TEST(SmpteSt0337, AllSixteenWordLayoutsAreFound) {
    for (const Layout_Case& layout : Layouts) {
        Burst_Run run;
        Bytes bytes = {0x11, 0x22, 0x33};
        bytes.insert(bytes.end(), layout.Sync.begin(), layout.Sync.end());
        bytes.resize(bytes.size() + 16, 0);
        const std::string label =
            std::to_string(layout.Container_Bits) + layout.Endianness + std::to_string(layout.Data_Bits);
        ASSERT_TRUE(run.Find(bytes)) << label;
        EXPECT_EQ(run.Parser.Buffer_Cursor, 3u) << label;
        EXPECT_EQ(run.Parser.Container_Bits, layout.Container_Bits) << label;
        EXPECT_EQ(run.Parser.Endianness_Code, layout.Endianness) << label;
        EXPECT_EQ(run.Parser.Data_Bits, layout.Data_Bits) << label;
        EXPECT_EQ(run.Parser.Word_Lead_Bytes, layout.Lead_Bytes) << label;
    }
}

TEST(SmpteSt0337, AlignedSearchTakesOnlyWholeWordPairs) {
    const Bytes sync = Layouts[5].Sync; // 24-bit little-endian
    struct Case {
        std::uint64_t Position;
        bool Aligned;
        bool Found;
    };
    const Case cases[] = {{7, true, false}, {6, true, true}, {7, false, true}, {12, true, true}};
    for (const Case& c : cases) {
        Burst_Run run;
        run.Parser.Burst_Aligned = c.Aligned;
        run.Parser.Container_Bits = 24;
        Bytes bytes(c.Position, 0x11);
        bytes.insert(bytes.end(), sync.begin(), sync.end());
        bytes.resize(bytes.size() + 16, 0);
        EXPECT_EQ(run.Find(bytes), c.Found) << c.Position;
        if (c.Found) {
            EXPECT_EQ(run.Parser.Buffer_Cursor, c.Position);
        }
    }
}

// Bursts laid end to end: before acceptance a burst counts only when the next preamble starts right after its
// size, so two bursts counted prove the size (the parser finishes after two).
TEST(SmpteSt0337, BurstSizeFollowsTheContainerWords) {
    struct Case {
        const char* Label;
        Bytes Preamble;
        std::uint64_t Burst_Size;
        std::uint8_t Padding_Bits;
    };
    const Case cases[] = {
        // 16-bit data in 24-bit little-endian words: 0x1800 data bits are 0x2400 container bits.
        {"24/16 L", {0x00, 0x72, 0xF8, 0x00, 0x1F, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18}, 1164, 0},
        // 6143 bits in 16-bit words: rounded up to 6144 bits.
        {"16/16 L 6143", {0x72, 0xF8, 0x1F, 0x4E, 0x00, 0x00, 0xFF, 0x17}, 776, 15},
        {"16/16 B", {0xF8, 0x72, 0x4E, 0x1F, 0x00, 0x00, 0x08, 0x00}, 264, 0},
        // 24-bit data: 0x0600 bits.
        {"24/24 B", {0x96, 0xF8, 0x72, 0xA5, 0x4E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00}, 204, 0},
        // 16-bit data in 32-bit words: 0x0800 data bits are 0x1000 container bits.
        {"32/16 B", {0x00, 0x00, 0xF8, 0x72, 0x00, 0x00, 0x4E, 0x1F, 0, 0, 0, 0, 0x00, 0x00, 0x08, 0x00}, 528, 0},
    };
    for (const Case& c : cases) {
        Bytes stream;
        for (int burst = 0; burst < 3; ++burst) {
            Bytes bytes = c.Preamble;
            bytes.resize(c.Burst_Size, 0x55);
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        Burst_Run run;
        run.Run(stream);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << c.Label;
        EXPECT_EQ(run.Parser.Frame_Count, 2u) << c.Label;
        EXPECT_EQ(run.Parser.Padding_Bits, c.Padding_Bits) << c.Label;
    }
}

// Before acceptance a burst counts only when its length leads to the next preamble: the first burst here claims 264
// bytes but the next one starts at 402, out of step with the 16-bit word pairs ("Bad sync"). The first burst alone
// has data_stream_number 0; not counted, it leaves the main service missing.
TEST(SmpteSt0337, BurstWhoseLengthMissesTheNextIsNotCounted) {
    Bytes stream;
    Put_Burst16(stream, 0, 0x0001, 0x800, 264);
    for (const std::uint64_t at : {402u, 666u, 930u})
        Put_Burst16(stream, at, 0x2001, 0x800, 264);
    Burst_Run run;
    orbicle::Global_Config::Instance().Set_Conformance_Limit(32);
    run.Feed(stream, false);
    run.Parser.Finalize_Input();
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.First_Sync_Offset, 0u);
    const std::string messages =
        run.Parser.Query_Field_By_Name(StreamKind::General, 0, "ConformanceErrors burst_info data_stream_number")
            .Encode_Utf8();
    EXPECT_NE(messages.find("No data burst has data_stream_number 0"), std::string::npos) << messages;
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
}

TEST(SmpteSt0337, NoiseWithoutPreambleIsRejected) {
    Bytes noise(1 << 20);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        // Never 0x72 or 0xF8: no preamble of any layout can appear.
        byte = static_cast<std::uint8_t>(state >> 16);
        if (byte == 0x72 || byte == 0xF8 || byte == 0x6F || byte == 0x20) byte = 0x11;
    }
    Burst_Run run;
    run.Run(noise);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_TRUE(run.Parser.Is_Finished());
}

TEST(SmpteSt0337, HeaderChecksGiveTheirMessages) {
    struct Case {
        std::uint16_t Pc;
        std::uint64_t Second_Burst; // byte offset
        const char* Field;          // null: no message
        const char* Expected;
    };
    const Case cases[] = {
        {0x0001, 6144, nullptr, ""},
        {0x0001, 6140, "Burst spacing",
         "Data burst spacing is wrong as rep_rate_flag is 0 (actual 1535 AES3 frames, expected 1536)"},
        {0x0002, 6144, "burst_info data_stream_number",
         "data_stream_number of the time stamp data burst is wrong (actual 0, expected 7)"},
        {0xE001, 6144, "burst_info data_stream_number",
         "data_stream_number is reserved for time stamp data bursts (actual 7)"},
        {0x0061, 6144, "burst_info data_mode", "data_mode is reserved (actual 3)"},
        {0x0021, 6144, "burst_info data_mode",
         "data_mode is not the bit depth of the sync words (actual 20-bit, expected 16-bit)"},
        {0x0101, 6144, "burst_info data_type_dependent", "Reserved bits of data_type_dependent are not 0"},
    };
    for (const Case& c : cases) {
        Bytes stream;
        Put_Burst16(stream, 0, c.Pc, 0x800, 264);
        Put_Burst16(stream, c.Second_Burst, c.Pc, 0x800, 264);
        Burst_Run run;
        orbicle::Global_Config::Instance().Set_Conformance_Limit(32);
        run.Run(stream);
        EXPECT_EQ(run.Parser.Frame_Count, 2u) << c.Pc;
        const auto field = [&run](const std::string& name) {
            return run.Parser.Query_Field_By_Name(StreamKind::General, 0, name.c_str()).Encode_Utf8();
        };
        // The field adds the frames and offsets inside the message's parenthesis.
        std::string expected = c.Expected;
        if (!expected.empty() && expected.back() == ')') expected.pop_back();
        if (c.Field)
            EXPECT_NE(field(std::string("ConformanceErrors ") + c.Field).find(expected), std::string::npos) << c.Pc;
        else
            EXPECT_EQ(field("ConformanceErrors"), "") << c.Pc;
    }
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
}

TEST(SmpteSt0337, SpdifFixturesThroughTheRegistry) {
    struct Case {
        const char* Name;
        const char* Format;
        const char* Size;
    };
    const Case cases[] = {{"ac3.spdif", "AC-3", "43008"}, {"mp2.spdif", "MPEG Audio", "41472"}};
    for (const Case& c : cases) {
        orbicle::Orbicle_Internal analysis;
        ASSERT_EQ(analysis.Open_File(Wide(Fixture(c.Name))), 1u) << c.Name;
        const auto field = [&](StreamKind kind, const char16_t* name) {
            return analysis.Get_Field_By_Name(kind, 0, name).Encode_Utf8();
        };
        EXPECT_EQ(field(StreamKind::General, u"Format"), "SMPTE ST 337") << c.Name;
        EXPECT_EQ(field(StreamKind::General, u"OverallBitRate_Mode"), "CBR") << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"Format"), c.Format) << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"Format_Settings_Endianness"), "Little") << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"Format_Settings_Mode"), "16") << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"BitDepth"), "16") << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"BitRate_Mode"), "CBR") << c.Name;
        EXPECT_EQ(field(StreamKind::Audio, u"StreamSize_Encoded"), c.Size) << c.Name;
    }
}

// The frame rate comes from a second analysis of the same file; without a parser for the bursts' data it has none,
// so seeking by time or frame is refused while seeking by byte still works. Standard input and URLs are never
// opened a second time.
TEST(SmpteSt0337, SeekProbeWithoutFrameRate) {
    const std::string path = Fixture("ac3.spdif");
    Burst_Run run;
    run.Config.Set_File_FileName(Wide(path));
    run.Feed(Bytes(43008, 0)); // the probe reads the file itself
    EXPECT_EQ(run.Parser.Seek_To(2, 100000000, 0), -1);
    EXPECT_TRUE(run.Parser.Frame_Rate_Read);
    EXPECT_EQ(run.Parser.Seek_To(3, 2, 0), -1);
    EXPECT_EQ(run.Parser.Seek_To(0, 6144, 0), 1);
    EXPECT_EQ(run.Parser.Seek_To(9, 0, 0), -1);

    for (const char* name : {"-", "http://127.0.0.1:9/bursts.spdif"}) {
        Burst_Run other;
        other.Config.Set_File_FileName(Wide(name));
        EXPECT_EQ(other.Parser.Seek_To(2, 100000000, 0), 0) << name;
        EXPECT_FALSE(other.Parser.Frame_Rate_Read) << name;
    }
}

} // namespace
