// The SMPTE ST 337 burst parser: the sixteen word layouts of the preamble, burst sizes in every container, the
// aligned search, rejection of noise, the header checks, and the spdif fixtures through the registry.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include "support/Demux_Capture.h"
#include "support/DolbyE_Writer.h"
#include "support/Scratch_Folder.h"
#include "support/St337_Writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace smptest0337_test {

namespace {

using orbicle::File_SmpteSt0337;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t No_Value_Test = ~std::uint64_t{0};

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

using st337_writer::Put_Burst16;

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

// The preamble search against a search of every position in turn, over random bytes with preambles planted at
// random places, for unknown and known container widths, with and without word-pair alignment, in buffers that
// start at odd stream offsets.
TEST(SmpteSt0337, SearchFindsWhatAPositionByPositionSearchFinds) {
    std::uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes(16 + next() % 300);
        // Few distinct values, so that partial preambles and key bytes are frequent.
        static constexpr std::uint8_t Alphabet[] = {0x00, 0x4E, 0xE1, 0x1F, 0x72, 0xF8, 0x54, 0x96};
        for (std::uint8_t& byte : bytes)
            byte = Alphabet[next() % 8];
        for (unsigned planted = next() % 3; planted > 0; --planted) {
            const Layout_Case& layout = Layouts[next() % 16];
            const std::size_t at = next() % bytes.size();
            for (std::size_t i = 0; i < layout.Sync.size() && at + i < bytes.size(); ++i)
                bytes[at + i] = layout.Sync[i];
        }
        const std::uint8_t bits = std::array<std::uint8_t, 5>{0, 16, 20, 24, 32}[next() % 5];
        const bool aligned = next() % 2 == 0;
        const std::uint64_t offset = next() % 7;
        const std::uint64_t start = next() % 5;

        // Every position in turn.
        const std::uint64_t step = aligned && bits >= 4 ? bits / 4u : 1;
        std::uint64_t expected = No_Value_Test;
        const Layout_Case* expected_layout = nullptr;
        for (std::uint64_t p = start; bytes.size() >= 16 && p <= bytes.size() - 16 && !expected_layout; p += step)
            for (const Layout_Case& layout : Layouts) {
                if (bits != 0 && bits != layout.Container_Bits) continue;
                if (aligned && (offset + p) % (layout.Container_Bits / 4u) != 0) continue;
                if (std::equal(layout.Sync.begin(), layout.Sync.end(), bytes.begin() + static_cast<long>(p))) {
                    expected = p;
                    expected_layout = &layout;
                    break;
                }
            }

        Burst_Run run;
        run.Parser.Container_Bits = bits;
        run.Parser.Burst_Aligned = aligned;
        run.Parser.Source_Offset = offset;
        run.Parser.Buffer_Data = bytes.data();
        run.Parser.Buffer_Length = bytes.size();
        run.Parser.Buffer_Cursor = start;
        const bool found = run.Parser.Find_Sync();
        ASSERT_EQ(found, expected_layout != nullptr) << round;
        if (found) {
            EXPECT_EQ(run.Parser.Buffer_Cursor, expected) << round;
            EXPECT_EQ(run.Parser.Container_Bits, expected_layout->Container_Bits) << round;
            EXPECT_EQ(run.Parser.Endianness_Code, expected_layout->Endianness) << round;
            EXPECT_EQ(run.Parser.Data_Bits, expected_layout->Data_Bits) << round;
        } else {
            // Whatever is passed over holds no preamble start, even one that the next buffer would complete.
            for (std::uint64_t p = start; p < run.Parser.Buffer_Cursor; p += 1)
                for (const Layout_Case& layout : Layouts) {
                    if (bits != 0 && bits != layout.Container_Bits) continue;
                    if (aligned && (offset + p) % (layout.Container_Bits / 4u) != 0) continue;
                    const std::size_t available = std::min<std::size_t>(layout.Sync.size(), bytes.size() - p);
                    EXPECT_FALSE(step == 1 &&
                                 std::equal(layout.Sync.begin(), layout.Sync.begin() + static_cast<long>(available),
                                            bytes.begin() + static_cast<long>(p)))
                        << round << " at " << p;
                }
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

// A quick parse stops after two bursts: the frame count and the duration are those of the whole file (its size over
// the burst period), as a full parse counts them, not those of the bursts read.
TEST(SmpteSt0337, QuickParseCountsTheWholeFile) {
    for (const char16_t* speed : {u"", u"1"}) {
        orbicle::Orbicle_Internal analysis;
        if (*speed) analysis.Set_Option(u"File_ParseSpeed", speed);
        ASSERT_EQ(analysis.Open_File(Wide(Fixture("ac3.spdif"))), 1u);
        const auto audio = [&](const char16_t* name) {
            return analysis.Get_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8();
        };
        const std::string label = *speed ? "ParseSpeed 1" : "default speed";
        EXPECT_EQ(audio(u"Format"), "AC-3") << label;
        EXPECT_EQ(audio(u"FrameCount"), "7") << label;
        EXPECT_EQ(audio(u"Duration"), "224") << label;
        EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Duration").Encode_Utf8(), "224") << label;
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

// A stand-in for the coded-audio parser of one data type: it reports a frame rate, counts the bytes it is given and
// keeps the last payload.
class Stub_Parser : public orbicle::File__Analyze {
public:
    static inline double Frame_Rate = 25;
    static inline std::uint64_t Bytes_Seen = 0;
    static inline Bytes Last_Payload;

    static std::unique_ptr<orbicle::File__Analyze> Make() { return std::make_unique<Stub_Parser>(); }

    void Parse_Whole_Buffer() override {
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        Bytes_Seen += size;
        Last_Payload.assign(Buffer_Data + Buffer_Cursor, Buffer_Data + Buffer_Length);
        Buffer_Cursor = Buffer_Length;
        if (!Is_Accepted()) {
            Accept_Parser();
            Create_Stream(StreamKind::Audio);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"Stub");
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "FrameRate", Frame_Rate, 3, true);
            Run_Fill();
        }
    }
};

// Registers the stub for one data type for the length of a test.
struct Stub_Registration {
    explicit Stub_Registration(std::uint64_t type, double frame_rate = 25) : Type(type) {
        Stub_Parser::Frame_Rate = frame_rate;
        Stub_Parser::Bytes_Seen = 0;
        Stub_Parser::Last_Payload.clear();
        File_SmpteSt0337::Set_Data_Type_Parser(Type, &Stub_Parser::Make);
    }
    ~Stub_Registration() { File_SmpteSt0337::Set_Data_Type_Parser(Type, nullptr); }
    std::uint64_t Type;
};

constexpr std::uint16_t Pc_Mpeg_Audio = 0x0004;

// 16-bit little-endian bursts of 200 bytes at the given offsets.
Bytes Bursts_At(const std::vector<std::uint64_t>& offsets, std::uint64_t total) {
    Bytes stream(total, 0);
    for (const std::uint64_t at : offsets)
        Put_Burst16(stream, at, Pc_Mpeg_Audio, (200 - 8) * 8, 200);
    return stream;
}

// The burst period and the frame rate of the data give the bit rate: snapped to the AES3 rate of the container
// (16 x 96000) when within 0.1 %, and for NTSC rates the mean of periods one word pair apart, two short for three
// long.
TEST(SmpteSt0337, BitRateFromTheBurstPeriod) {
    struct Case {
        const char* Label;
        double Frame_Rate;
        std::vector<std::uint64_t> Periods; // repeated
        const char* Bit_Rate;
    };
    const Case cases[] = {
        {"7680 at 25", 25, {7680}, "1536000"},
        {"7684 at 25, snapped", 25, {7684}, "1536000"},
        {"7700 at 25", 25, {7700}, "1540000"},
        {"6404 and 6408 at 29.970", 29.970, {6404, 6408, 6404, 6408, 6408}, "1536000"},
    };
    for (const Case& c : cases) {
        Stub_Registration stub(4, c.Frame_Rate);
        std::vector<std::uint64_t> offsets;
        std::uint64_t at = 0;
        for (int i = 0; i < 30; ++i) {
            offsets.push_back(at);
            at += c.Periods[i % c.Periods.size()];
        }
        Burst_Run run;
        run.Config.Set_File_ParseSpeed(1);
        run.Run(Bursts_At(offsets, at));
        EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Audio, 0, "Format").Encode_Utf8(), "Stub") << c.Label;
        EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::General, 0, "OverallBitRate").Encode_Utf8(), c.Bit_Rate)
            << c.Label;
        EXPECT_EQ(run.Parser.Query_Field_By_Name(StreamKind::Audio, 0, "BitRate_Encoded").Encode_Utf8(), c.Bit_Rate)
            << c.Label;
    }
}

// Seeking in a raw burst file: the frame rate comes from a second analysis of the file (which must change no option
// of the process), and one frame is 16 x 96000 / 8 / 25 = 7680 bytes.
TEST(SmpteSt0337, SeekByFrameAndTimeOnTheFrameGrid) {
    Stub_Registration stub(4);
    trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t frame = 0; frame < 20; ++frame)
        offsets.push_back(frame * 7680);
    const Bytes bytes = Bursts_At(offsets, 20 * 7680);
    const std::string path = folder.Write("bursts.spdif", bytes);

    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    global.Reset_To_Defaults(false);
    global.Set_ParseSpeed(0.7f);
    global.Set_Demux(3);
    struct Case {
        std::uint64_t Method;
        std::uint64_t Value;
    };
    for (const Case c : {Case{3, 10}, Case{2, 400000000}}) {
        orbicle::Analysis_Config config;
        std::string trace;
        File_SmpteSt0337 parser;
        parser.Attach_Analysis(&config, &trace);
        config.Set_File_FileName(Wide(path));
        parser.Open_Input(bytes.size());
        parser.Feed_Buffer(bytes.data(), 3 * 7680); // accepted, and the container words are known
        EXPECT_EQ(parser.Seek_To(c.Method, c.Value, 0), 1) << c.Method;
        EXPECT_EQ(parser.Frame_Rate, 25) << c.Method;
        EXPECT_EQ(parser.Goto_Offset, 76800u) << c.Method;
        EXPECT_EQ(global.Get_ParseSpeed(), 0.7f) << c.Method;
        EXPECT_EQ(global.Get_Demux(), 3) << c.Method;
    }
    global.Reset_To_Defaults(false);
    global.Set_Demux(0); // not one of the defaults the reset restores: the tests after this one run without demux
}

// One S-ADM burst (extended data type 1) in 24-bit big-endian words: Pc, Pd, the extended type, Pf, format_info and
// assemble_info, then the payload, two words per six bytes, padded to whole word pairs.
Bytes Sadm_Burst(std::uint8_t frame_position, std::uint8_t format_type, std::uint8_t track_numbers,
                 const Bytes& payload) {
    const std::uint16_t assemble = static_cast<std::uint16_t>(track_numbers << 2);
    Bytes body = {0x00,
                  0x00,
                  0x01,
                  0x00,
                  0x00,
                  0x00,
                  0x00,
                  format_type,
                  0x00,
                  static_cast<std::uint8_t>(assemble >> 8),
                  static_cast<std::uint8_t>(assemble),
                  0x00};
    body.insert(body.end(), payload.begin(), payload.end());
    while (body.size() % 6 != 0)
        body.push_back(0);
    const std::uint16_t pc = static_cast<std::uint16_t>((frame_position << 6 | 6) << 8 | 31);
    const std::uint64_t bits = body.size() * 8;
    Bytes burst = {0x96,
                   0xF8,
                   0x72,
                   0xA5,
                   0x4E,
                   0x1F,
                   static_cast<std::uint8_t>(pc >> 8),
                   static_cast<std::uint8_t>(pc),
                   0x00,
                   static_cast<std::uint8_t>(bits >> 16),
                   static_cast<std::uint8_t>(bits >> 8),
                   static_cast<std::uint8_t>(bits)};
    burst.insert(burst.end(), body.begin(), body.end());
    return burst;
}

Bytes Gzip(const Bytes& data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Two copies of a burst, at least 11520 bytes (a 24-bit frame at 25 fps) apart, with the parser reading both.
File_SmpteSt0337* Run_Twice(Burst_Run& run, const Bytes& burst) {
    Bytes stream = burst;
    stream.resize((std::max<std::size_t>(stream.size(), 11520) + 5) / 6 * 6, 0);
    stream.insert(stream.end(), burst.begin(), burst.end());
    run.Config.Set_File_ParseSpeed(1);
    run.Run(stream);
    return &run.Parser;
}

TEST(SmpteSt0337, SadmPayloadsAreInflatedWithinTheirCeiling) {
    const std::string document = "<?xml version=\"1.0\"?><ebuCoreMain><coreMetadata/></ebuCoreMain>";
    const Bytes xml(document.begin(), document.end());
    Bytes corrupt = Gzip(xml);
    corrupt.resize(corrupt.size() - 12); // cut: the checksum and the end of the data are missing
    struct Case {
        const char* Label;
        Bytes Burst;
        std::uint64_t Inflated; // bytes the ADM parser gets from the first burst; 0: none
    };
    const Case cases[] = {
        {"gzip", Sadm_Burst(0, 1, 0, Gzip(xml)), xml.size()},
        {"plain", Sadm_Burst(0, 0, 0, xml), xml.size() + (6 - (xml.size() + 12) % 6) % 6},
        {"corrupt gzip", Sadm_Burst(0, 1, 0, corrupt), 1},
        {"first of several", Sadm_Burst(1, 1, 0, Gzip(xml)), 0},
        {"two tracks", Sadm_Burst(0, 1, 1, Gzip(xml)), 0},
    };
    for (const Case& c : cases) {
        Stub_Registration stub(33);
        Burst_Run run;
        Run_Twice(run, c.Burst);
        if (c.Inflated == 1) {
            // What could be inflated before the stream broke off, and nothing invented.
            EXPECT_LE(Stub_Parser::Last_Payload.size(), xml.size()) << c.Label;
            EXPECT_TRUE(std::equal(Stub_Parser::Last_Payload.begin(), Stub_Parser::Last_Payload.end(), xml.begin()))
                << c.Label;
        } else if (c.Inflated != 0) {
            EXPECT_EQ(Stub_Parser::Last_Payload.size(), c.Inflated) << c.Label;
            EXPECT_TRUE(std::equal(xml.begin(), xml.end(), Stub_Parser::Last_Payload.begin())) << c.Label;
        } else {
            EXPECT_EQ(Stub_Parser::Bytes_Seen, 0u) << c.Label;
        }
    }

    // The ADM parser describes the inflated document, and the burst says how it is carried.
    const std::string adm = "<audioFormatExtended version=\"ITU-R_BS.2076-2\"><audioProgramme "
                            "audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\"/></audioFormatExtended>";
    Burst_Run run;
    File_SmpteSt0337* parser = Run_Twice(run, Sadm_Burst(0, 1, 0, Gzip(Bytes(adm.begin(), adm.end()))));
    EXPECT_EQ(parser->Query_Field_By_Name(StreamKind::Audio, 0, "Metadata_Format").Encode_Utf8(), "ADM, Version 2");
    EXPECT_EQ(parser->Query_Field_By_Name(StreamKind::Audio, 0, "Programme0").Encode_Utf8(), "Main");
    EXPECT_EQ(parser->Query_Field_By_Name(StreamKind::Audio, 0, "Metadata_MuxingMode").Encode_Utf8(),
              "SMPTE ST 337 / SMPTE ST 2116 Level AX1");
}

// S-ADM frames of 20 ms in bursts: the frame header is read, and the frame rate comes from the frame durations.
TEST(SmpteSt0337, SadmFramesGiveTheirRate) {
    const std::string frame = "<?xml version=\"1.0\"?><frame version=\"ITU-R_BS.2125-1\"><frameHeader><frameFormat "
                              "frameFormatID=\"FF_00000001\" start=\"00:00:00.00000\" duration=\"00:00:00.02000\" "
                              "type=\"full\"/></frameHeader><audioFormatExtended version=\"ITU-R_BS.2076-2\">"
                              "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\"/>"
                              "</audioFormatExtended></frame>";
    Burst_Run run;
    File_SmpteSt0337* parser = Run_Twice(run, Sadm_Burst(0, 1, 0, Gzip(Bytes(frame.begin(), frame.end()))));
    const auto field = [parser](const char* name) {
        return parser->Query_Field_By_Name(StreamKind::Audio, 0, name).Encode_Utf8();
    };
    EXPECT_EQ(field("Metadata_Format"), "S-ADM, Version 1 / ADM, Version 2");
    EXPECT_EQ(field("FrameRate"), "50.000");
    EXPECT_EQ(field("Metadata_MuxingMode"), "SMPTE ST 337 / SMPTE ST 2116 Level AX1");
}

// A gzip bomb: 80 MiB of zeros compress to some 80 kB; the inflated data stop at the first growth step past
// 0x3FFFFFF bytes, 64 MiB.
TEST(SmpteSt0337, SadmInflationStopsAtItsCeiling) {
    const Bytes zeros(80u << 20, 0);
    const Bytes burst = Sadm_Burst(0, 1, 0, Gzip(zeros));
    Stub_Registration stub(33);
    Burst_Run run;
    Run_Twice(run, burst);
    EXPECT_EQ(Stub_Parser::Last_Payload.size(), 64u << 20);
}

// The demux blocks of a stream read with demux on.
std::vector<Bytes> Demux_Blocks(const Bytes& stream) {
    trelvox_test::Demux_Capture capture;
    Burst_Run run;
    capture.Register(run.Config);
    run.Parser.Demux_Option = 1;
    run.Run(stream);
    return capture.Blocks;
}

// Demux: a burst goes out without its preamble, a Dolby E burst whole, its 20-bit words in the 24-bit form.
TEST(SmpteSt0337, BurstsAreDemuxedAsStored) {
    // 16-bit little-endian MPEG audio bursts.
    Bytes stream;
    Put_Burst16(stream, 0, Pc_Mpeg_Audio, (200 - 8) * 8, 200);
    Put_Burst16(stream, 7680, Pc_Mpeg_Audio, (200 - 8) * 8, 200);
    stream.resize(2 * 7680, 0);
    std::vector<Bytes> blocks = Demux_Blocks(stream);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], Bytes(stream.begin() + 8, stream.begin() + 200));

    // 20-bit little-endian Dolby E bursts (data type 28, data_mode 1): two words per 5 bytes.
    const auto pack = [](Bytes& out, std::uint32_t first, std::uint32_t second) {
        out.insert(out.end(), {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
                               static_cast<std::uint8_t>((first >> 16 & 0xF) | (second & 0xF) << 4),
                               static_cast<std::uint8_t>(second >> 4), static_cast<std::uint8_t>(second >> 12)});
    };
    Bytes burst;
    pack(burst, 0x6F872, 0x54E1F);
    pack(burst, (0x20 | 28) << 4, 40 * 8); // Pc, Pd: 40 bytes of payload
    for (int i = 0; i < 8; ++i)
        pack(burst, 0x12345, 0x6789A);
    stream = burst;
    stream.resize(9600, 0);
    stream.insert(stream.end(), burst.begin(), burst.end());
    stream.resize(2 * 9600, 0);
    blocks = Demux_Blocks(stream);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_EQ(blocks[0].size(), burst.size() / 5 * 6);
    EXPECT_EQ(Bytes(blocks[0].begin(), blocks[0].begin() + 6), (Bytes{0x20, 0x87, 0x6F, 0xF0, 0xE1, 0x54}));
}

// 20-bit words in little-endian 24-bit samples are rewritten several pairs of words at a time and the rest one pair
// at a time: every payload length, odd word counts included, reaches the data type's parser as the packed words.
TEST(SmpteSt0337, TwentyBitWordsInLittleEndian24ReachThePayloadParserWhole) {
    Stub_Registration stub(28);
    std::uint32_t seed = 12345;
    const auto next_byte = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    std::vector<std::uint64_t> word_counts;
    for (std::uint64_t words = 1; words <= 48; ++words)
        word_counts.push_back(words);
    word_counts.insert(word_counts.end(), {1000, 1001});
    for (const std::uint64_t words : word_counts) {
        std::vector<Bytes> frames(2);
        for (Bytes& frame : frames) {
            frame.resize((words * 20 + 7) / 8);
            for (std::uint8_t& byte : frame)
                byte = next_byte();
            if (words % 2 != 0) frame.back() &= 0xF0;
        }
        // Bursts one period of whole word pairs apart, with zeros between them.
        const std::uint64_t period = (words + 4 + 16 + 1) / 2 * 2;
        const Bytes stream = dolbye_writer::Bursts_20_In_24(frames, words * 20, period, 0);
        Stub_Parser::Last_Payload.clear();
        Burst_Run run;
        run.Run(stream);
        EXPECT_EQ(Stub_Parser::Last_Payload, frames[1]) << words << " words";
    }
}

} // namespace

} // namespace smptest0337_test
