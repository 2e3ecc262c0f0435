// The USAC syntax: reading primitives, UsacConfig and its element configurations, SBR and MPEG Surround 2-1-2,
// DRC and loudness metadata with their fields, frames with their MP4 cross-checks, the FD side information, and
// AudioPreRoll; configurations and access units written by tests/support/Usac_Writer.h and fed through the AAC
// parser as an MP4 track hands them over, or read directly by a probe.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/aac/Sbr_Huffman.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"
#include "support/Usac_Arith_Encoder.h"
#include "support/Usac_Writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace usac_syntax_test {

namespace {

using orbicle::File_Aac;
using orbicle::StreamKind;
using namespace usac_writer;
using usac_arith_encoder::Encode_Window;
using usac_arith_encoder::Test_Arith_Tables;

// A parser whose bit reader reads bytes a test builds, for one syntax routine on its own.
class Usac_Probe : public orbicle::File_Aac {
public:
    Usac_Probe() {
        Attach_Analysis(&Config, &Trace);
        Blocks_Are_Whole = true;
        Element_Stack[0].Extent_Complete = true;
        Create_Stream(StreamKind::General);
    }
    void Read_From(const Bytes& bytes) {
        Data = bytes;
        Bit_Reader.Attach(Data.data(), Data.size());
        Bit_Reader_Start_Bits = Data.size() * 8;
    }
    void Read_Bits_Of(const Bit_Writer& bits) { Read_From(bits.Data); }
    std::uint64_t Consumed() const { return Data.size() * 8 - Bit_Reader.Bits_Remaining; }
    // The texts of the pending findings of a level, "field: message" each.
    std::vector<std::string> Pending(std::size_t level) const {
        std::vector<std::string> texts;
        for (const auto& m : PendingCompliance[level])
            texts.push_back(m.FieldName + ": " + m.Message);
        return texts;
    }
    bool Lost() const { return Usac_Data_Lost(); }
    void Audio_Stream() { Create_Stream(StreamKind::Audio); }
    void Use_Slots() { Arith_Slots = &Slots; }

    orbicle::Analysis_Config Config;
    std::string Trace;
    Bytes Data;
    std::array<orbicle::Usac_Arith_Context, 2> Slots;
};

// Restores the process-wide settings a test changes.
class Settings_Guard {
public:
    Settings_Guard() { orbicle::Global_Config::Instance().Reset_To_Defaults(false); }
    ~Settings_Guard() { orbicle::Global_Config::Instance().Set_UsacProfile(u""); }
    Settings_Guard(const Settings_Guard&) = delete;
    Settings_Guard& operator=(const Settings_Guard&) = delete;
};

// A USAC track as an MP4 container hands it over: the AudioSpecificConfig, then one access unit per buffer.
struct Track {
    std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed;
    File_Aac* Aac = nullptr;
    explicit Track(std::uint8_t profile_level = 0) {
        auto parser = std::make_unique<File_Aac>();
        parser->Mode = File_Aac::Mode_AudioSpecificConfig;
        if (profile_level != 0) parser->Set_Audio_Profile_Level(profile_level);
        Aac = parser.get();
        Feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser));
    }
    std::string Field(const std::string& name) { return Feed->Field(StreamKind::Audio, name.c_str()); }
};

Track Run_Track(const std::string& asc, const std::vector<Bytes>& frames = {}, std::uint8_t profile_level = 0) {
    Track track(profile_level);
    track.Feed->Frame(asc);
    for (const Bytes& frame : frames)
        track.Feed->Frame(Text(frame));
    track.Feed->Finish();
    return track;
}

constexpr std::uint8_t Extended_He_Aac_L2 = 0x49;

Element Channel(unsigned type) {
    Element element;
    element.Type = type;
    return element;
}

// The options of a field of Audio stream 0 that has no definition row.
std::string Extra_Field_Flags(File_Aac& parser, const char* name) {
    const auto& extra = (*parser.Stream_Extra_Fields)[static_cast<std::size_t>(StreamKind::Audio)][0];
    for (const auto& row : extra)
        if (!row.empty() && row[0].Encode_Utf8() == name) return row.Get_Item(3).Encode_Utf8();
    return "(none)";
}

// A configuration of one FILL extension element (frames then need no core coder data).
Config Ext_Only(unsigned ext_type = Ext_Fill) {
    Config c;
    c.Elements = {Element{Ext, ext_type, {}, 0, false, ~0u}};
    return c;
}

// A frame of extension elements: for each, its payload or nullptr (absent).
Bytes Ext_Frame(bool independent, const std::vector<const Bytes*>& payloads) {
    Bit_Writer bits;
    bits.Flag(independent);
    for (const Bytes* payload : payloads)
        Ext_Element(bits, payload);
    bits.Align();
    return bits.Data;
}

} // namespace

// ---- Reading primitives ----

TEST(UsacSyntax, EscapedValuesScaleFactorCodewordsAndFillBytes) {
    struct Escape_Case {
        std::vector<unsigned> Bits; // fields of the input, each as (value, width) pairs flattened
        unsigned N1, N2, N3;
        std::uint32_t Value;
        std::uint64_t Consumed;
    };
    const Escape_Case escapes[] = {
        {{3, 2, 5, 4, 0, 8}, 2, 4, 8, 8, 6},       // 11 reads the second part
        {{2, 2, 5, 4}, 2, 4, 8, 2, 2},             // 10 does not
        {{3, 2, 15, 4, 255, 8}, 2, 4, 0, 18, 6},   // (2, 4, 0): 11 then 1111 stops there
        {{3, 2, 15, 4, 255, 8}, 2, 4, 8, 273, 14}, // with a third width, it is read
    };
    for (const Escape_Case& c : escapes) {
        Usac_Probe p;
        Bit_Writer bits;
        for (std::size_t i = 0; i < c.Bits.size(); i += 2)
            bits.Put(c.Bits[i], c.Bits[i + 1]);
        p.Read_Bits_Of(bits);
        std::uint32_t value = 0;
        p.Read_Escaped_Value(value, static_cast<std::uint8_t>(c.N1), static_cast<std::uint8_t>(c.N2),
                             static_cast<std::uint8_t>(c.N3), "value");
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(p.Consumed(), c.Consumed);
    }
    // Every width at its maximum: 32-bit parts.
    {
        Usac_Probe p;
        p.Read_From(Bytes(12, 0xFF));
        std::uint32_t value = 0;
        p.Read_Escaped_Value(value, 32, 32, 32, "value");
        EXPECT_EQ(p.Consumed(), 96u);
        EXPECT_FALSE(p.Lost());
    }
    // Scale-factor codewords: index 60 is the single bit 0, index 120 takes 19 bits (0x7fff3).
    for (const auto& [codeword, length] : std::vector<std::pair<std::uint32_t, unsigned>>{{0, 1}, {0x7fff3, 19}}) {
        Usac_Probe p;
        Bit_Writer bits;
        bits.Put(codeword, length);
        bits.Put(0x5A5A, 16);
        p.Read_Bits_Of(bits);
        p.Read_Scale_Factor_Codeword("cw");
        EXPECT_EQ(p.Consumed(), length);
    }
    // Fill bytes.
    const std::pair<Bytes, const char*> fills[] = {
        {{0xA5, 0xA5, 0xA5}, nullptr},
        {{0xA5, 0x00, 0x00}, "fill_byte is 0b0 but only 0b10100101 is expected"},
        {{0x00, 0xFF, 0xA5}, "fill_byte is with different values but only 0b10100101 is expected"},
        {{0x03}, "fill_byte is 0b11 but only 0b10100101 is expected"},
    };
    for (const auto& [bytes, message] : fills) {
        Usac_Probe p;
        p.Read_From(bytes);
        p.Parse_fill_bytes(bytes.size() * 8);
        const auto warnings = p.Pending(1);
        if (!message) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], std::string("UsacConfigExtension fill_byte: ") + message);
        }
    }
}

TEST(UsacSyntax, HuffmanTreeValuesEndAtLeavesAndDamagedTreesStop) {
    // Tree: bit 0 -> leaf 0 (entry 0 stands for value 0 as -1 does), bit 1 -> node 1; node 1: 0 -> -2, 1 -> -3.
    const std::int16_t tree[2][2] = {{-1, 1}, {-2, -3}};
    Usac_Probe p;
    Bit_Writer bits;
    bits.Put(0b0, 1);
    bits.Put(0b11, 2);
    bits.Put(0b10, 2);
    p.Read_Bits_Of(bits);
    EXPECT_EQ(p.Read_Huffman_Tree_Value(tree, 2, "v"), -1);
    EXPECT_EQ(p.Read_Huffman_Tree_Value(tree, 2, "v"), -3);
    EXPECT_EQ(p.Read_Huffman_Tree_Value(tree, 2, "v"), -2);
    EXPECT_EQ(p.Consumed(), 5u);
    // A node index outside the tree is refused.
    const std::int16_t broken[1][2] = {{5, 5}};
    Usac_Probe q;
    q.Read_From({0xFF});
    EXPECT_EQ(q.Read_Huffman_Tree_Value(broken, 1, "v"), 0);
    EXPECT_TRUE(q.Lost());
}

// ---- UsacConfig ----

TEST(UsacSyntax, ConfigurationsThroughTheAacParser) {
    const Settings_Guard guard;
    struct Case {
        const char* Name;
        Config C;
        unsigned Asc_Index;
        std::string Field;
        std::string Value;
    };
    Config explicit_48k;
    explicit_48k.Sampling_Index = 31;
    explicit_48k.Sampling_Frequency = 48000;
    Config explicit_47k = explicit_48k;
    explicit_47k.Sampling_Frequency = 47000;
    Config mapping;
    mapping.Channel_Configuration = 0;
    mapping.Positions = {0, 1};
    mapping.Elements = {Channel(Cpe)};
    Config repeated = mapping;
    repeated.Positions = {0, 0};
    Config length_3;
    length_3.Core_Sbr_Index = 3;
    Config reserved_5;
    reserved_5.Core_Sbr_Index = 5;
    Config stream_id;
    stream_id.Extensions = {Stream_Id(513)};
    const Case cases[] = {
        {"escape at 48000", explicit_48k, 3, "ConformanceWarnings UsacConfig usacSamplingFrequencyIndex",
         "usacSamplingFrequency is used but usacSamplingFrequencyIndex 3 could be used instead"},
        {"escape at 47000", explicit_47k, 3, "ConformanceWarnings UsacConfig usacSamplingFrequencyIndex", ""},
        {"44100 against 48000", Config(), 4, "ConformanceErrors Crosscheck AudioSpecificConfig samplingFrequency",
         "MP4 AudioSpecificConfig samplingFrequency 44100 does not match USAC UsacConfig usacSamplingFrequency "
         "48000"},
        {"mapping L R", mapping, 3, "ConformanceWarnings UsacConfig channelConfigurationIndex",
         "channelConfigurationIndex is 0 but channelConfigurationIndex 2 could be used for channel mapping L R"},
        {"repeated position", repeated, 3, "ConformanceErrors UsacConfig bsOutputChannelPos",
         "bsOutputChannelPos 0 (L) is present 2 times but only 1 instance is permitted"},
        {"index 3", length_3, 3, "SamplesPerFrame", "2048"},
        {"index 1", Config(), 3, "SamplesPerFrame", "1024"},
        {"index 5", reserved_5, 3, "SamplesPerFrame", ""},
        {"index 5 info", reserved_5, 3, "ConformanceInfos UsacConfig AudioSpecificConfig channelConfiguration",
         "MP4 AudioSpecificConfig coreSbrFrameLengthIndex 5 is known as reserved in ISO/IEC 23003-3:2020, "
         "bitstream parsing is partial and may be wrong"},
        {"stream identifier", stream_id, 3, "streamIdentifier", "513"},
    };
    for (const Case& c : cases) {
        Track track = Run_Track(Asc(c.C, c.Asc_Index, c.C.Channel_Configuration));
        EXPECT_EQ(track.Field(c.Field), c.Value) << c.Name;
        EXPECT_EQ(track.Field("Format"), "USAC") << c.Name;
    }
}

TEST(UsacSyntax, PreRollConfigurationFillsNothing) {
    const Settings_Guard guard;
    Config top = Ext_Only(Ext_PreRoll);
    Config inner = top;
    inner.Core_Sbr_Index = 3;
    inner.Extensions = {Stream_Id(7)};
    const Bytes preroll = Audio_Pre_Roll(Usac_Config_Bytes(inner), {});
    Track track = Run_Track(Asc(top), {Ext_Frame(true, {&preroll})});
    EXPECT_EQ(track.Field("SamplesPerFrame"), "1024");
    EXPECT_EQ(track.Field("streamIdentifier"), "");
}

TEST(UsacSyntax, ElementConfigurationsAgainstTheChannelConfiguration) {
    const Settings_Guard guard;
    struct Case {
        const char* Name;
        unsigned Index;
        std::vector<unsigned> Types;
        std::vector<unsigned> Positions;
        unsigned Out_Override;
        std::string Field;
        std::string Value;
    };
    const Case cases[] = {
        {"6 in order", 6, {Sce, Cpe, Cpe, Lfe}, {}, ~0u, "ConformanceErrors UsacConfig channelConfigurationIndex", ""},
        {"6 LFE early",
         6,
         {Sce, Cpe, Lfe, Cpe},
         {},
         ~0u,
         "ConformanceErrors UsacConfig channelConfigurationIndex",
         "channelConfigurationIndex 6 implies element order SCE CPE CPE LFE but actual element order is SCE CPE LFE "
         "CPE"},
        {"6 short", 6, {Sce, Cpe, Cpe}, {}, ~0u, "ConformanceErrors UsacConfig channelConfigurationIndex", ""},
        {"20 reserved",
         20,
         {Sce, Cpe, Ext},
         {},
         ~0u,
         "ConformanceWarnings UsacConfig channelConfigurationIndex",
         "channelConfigurationIndex 20 is used but the usacElementType sequence contains SCE CPE, which is the "
         "configuration indicated by channelConfigurationIndex 3"},
        {"CPE partly used",
         0,
         {Sce, Cpe},
         {2, 0},
         ~0u,
         "ConformanceWarnings UsacConfig numOutChannels",
         "numOutChannels is 2, it is not recommended that the usacElementType sequence contains 3 channels, "
         "especially when only one channel of a CPE is included in numOutChannels"},
        {"three channels", 0, {Sce, Cpe}, {2, 0, 1}, ~0u, "ConformanceWarnings UsacConfig numOutChannels", ""},
        {"LFE where expected",
         0,
         {Sce, Cpe, Lfe},
         {2, 0, 1, 3},
         ~0u,
         "ConformanceErrors UsacConfig numOutChannels",
         ""},
        {"LFE early",
         0,
         {Sce, Lfe, Cpe},
         {2, 0, 1, 3},
         ~0u,
         "ConformanceErrors UsacConfig numOutChannels",
         "LFE channel is expected at position 3 but the usacElementType sequence contains a LFE channel at "
         "position 1"},
    };
    for (const Case& c : cases) {
        Config config;
        config.Channel_Configuration = c.Index;
        config.Positions = c.Positions;
        config.Num_Out_Channels_Override = c.Out_Override;
        config.Elements.clear();
        for (const unsigned type : c.Types)
            config.Elements.push_back(Channel(type));
        Track track = Run_Track(Asc(config, 3, 0));
        EXPECT_EQ(track.Field(c.Field), c.Value) << c.Name;
    }
    // Two uniDrc configurations warn once; two FILL ones not at all; an AudioPreRoll second is an error.
    {
        Config config;
        config.Elements = {Channel(Sce),
                           Element{Ext, Ext_UniDrc, {}, 0, false, ~0u},
                           Element{Ext, Ext_UniDrc, {}, 0, false, ~0u},
                           Element{Ext, Ext_Fill, {}, 0, false, ~0u},
                           Element{Ext, Ext_Fill, {}, 0, false, ~0u},
                           Element{Ext, Ext_PreRoll, {}, 0, false, ~0u}};
        Track track = Run_Track(Asc(config));
        EXPECT_EQ(track.Field("ConformanceWarnings UsacExtElementConfig GeneralCompliance"),
                  "uniDrcConfig is present 2 times but only 1 instance is recommended");
        EXPECT_EQ(track.Field("ConformanceErrors UsacExtElementConfig GeneralCompliance"),
                  "AudioPreRoll is present in position 5 but only presence in position 0 is allowed");
    }
}

TEST(UsacSyntax, CountsAboveTheBoundsEndTheConfigurationAsOutOfData) {
    const Settings_Guard guard;
    Config elements;
    elements.Elements.assign(1025, Element{Ext, Ext_Fill, {}, 0, false, ~0u});
    Config channels;
    channels.Channel_Configuration = 0;
    channels.Num_Out_Channels_Override = 1025;
    for (const Config& c : {elements, channels}) {
        Track track = Run_Track(Asc(c, 3, 0));
        EXPECT_EQ(track.Field("ConformanceErrors UsacConfig GeneralCompliance"),
                  "Bitstream parsing ran out of data to read before the end of the syntax was reached, most "
                  "probably the bitstream is malformed. (frame 0)");
        EXPECT_EQ(track.Field("SamplesPerFrame"), "");
        EXPECT_TRUE(track.Aac->CurrentConfig.ElementList.empty());
    }
    // 1024 elements are accepted.
    Config most;
    most.Elements.assign(1024, Element{Ext, Ext_Fill, {}, 0, false, ~0u});
    Track track = Run_Track(Asc(most));
    EXPECT_EQ(track.Aac->SavedConfig.ElementList.size(), 1024u);
}

// ---- SBR and MPEG Surround 2-1-2 ----

TEST(UsacSyntax, PreRollCountsAgainstTheSbrSetting) {
    struct Case {
        unsigned Core_Sbr_Index;
        bool Harmonic;
        std::uint32_t Count;
        std::size_t Level;
        const char* Message;
    };
    const Case cases[] = {
        {3, true, 1, 1, "numPreRollFrames is 1 but 3 is recommended due to SBR with harmonic patching"},
        {1, false, 5, 0, "numPreRollFrames is 5 but <= 3 is required"},
        {1, false, 2, 0, "numPreRollFrames is 2 but <= 1 is recommended due to no SBR"},
        {3, false, 1, 1, "numPreRollFrames is 1 but 2 is recommended due to SBR without harmonic patching"},
        {3, true, 3, 9, nullptr},
        {0, false, 1, 9, nullptr},
    };
    for (const Case& c : cases) {
        Usac_Probe p;
        orbicle::Usac_Configuration config;
        config.coreSbrFrameLengthIndex = static_cast<std::uint8_t>(c.Core_Sbr_Index);
        config.harmonicSBR = c.Harmonic;
        p.Check_PreRoll_Count(config, c.Count, "AudioPreRoll numPreRollFrames");
        for (std::size_t level = 0; level < 3; ++level) {
            const auto found = p.Pending(level);
            if (c.Message && level == c.Level) {
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0], std::string("AudioPreRoll numPreRollFrames: ") + c.Message);
            } else {
                EXPECT_TRUE(found.empty()) << c.Count;
            }
        }
    }
}

TEST(UsacSyntax, SbrGridsAndHeaderReuse) {
    {
        // FIXFIX with bs_num_env 2: four envelopes, two noise floors, 5 bits.
        Usac_Probe p;
        Bit_Writer bits;
        bits.Put(0, 2);
        bits.Put(2, 2);
        bits.Put(1, 1);
        p.Read_Bits_Of(bits);
        p.Parse_sbr_grid(0);
        EXPECT_EQ(p.CurrentConfig.Sbr.Header.bs_num_env[0], 4);
        EXPECT_EQ(p.CurrentConfig.Sbr.Header.bs_num_noise[0], 2);
        EXPECT_EQ(p.Consumed(), 5u);
    }
    {
        // VARVAR with rel0 1 and rel1 2: four envelopes, a 3-bit pointer.
        Usac_Probe p;
        Bit_Writer bits;
        bits.Put(3, 2);
        bits.Put(0, 4); // borders
        bits.Put(1, 2); // rel0
        bits.Put(2, 2); // rel1
        bits.Put(0, 6); // three relative borders
        bits.Put(5, 3); // pointer
        bits.Put(0, 4); // resolutions
        bits.Put(0xFF, 8);
        p.Read_Bits_Of(bits);
        p.Parse_sbr_grid(1);
        EXPECT_EQ(p.CurrentConfig.Sbr.Header.bs_num_env[1], 4);
        EXPECT_EQ(p.Consumed(), 23u);
    }
    {
        // sbrInfoPresent 0 reads neither sbrInfo nor a header, and the header seen before is used.
        Usac_Probe p;
        p.CurrentConfig.usacSamplingFrequency = 48000;
        p.CurrentConfig.coreSbrFrameLengthIndex = 3;
        p.CurrentConfig.Sbr.Header_Seen = false;
        p.Read_From({0x00, 0x00});
        p.Parse_UsacSbrData(1, false);
        EXPECT_EQ(p.Consumed(), 1u) << "no header seen: no sbr_data";
    }
}

TEST(UsacSyntax, MpegSurroundConfigurationAndFraming) {
    {
        // bsFreqRes 0 is an error and ends the configuration.
        Usac_Probe p;
        p.CurrentConfig.Parse_Ok = true;
        p.Read_From({0x00, 0x00, 0x00});
        p.Parse_Mps212Config(1);
        EXPECT_FALSE(p.CurrentConfig.Parse_Ok);
        ASSERT_EQ(p.Pending(0).size(), 1u);
        EXPECT_EQ(p.Pending(0)[0], "Mps212Config bsFreqRes: bsFreqRes shall not be encoded with a value of 0");
        EXPECT_EQ(p.Consumed(), 13u);
    }
    {
        // Without SBR (coreSbrFrameLengthIndex 1) the frame data is not supported.
        Usac_Probe p;
        p.CurrentConfig.Parse_Ok = true;
        p.CurrentConfig.coreSbrFrameLengthIndex = 1;
        p.Read_From({0x00});
        p.Parse_Mps212Data(true);
        EXPECT_FALSE(p.CurrentConfig.Parse_Ok);
        ASSERT_EQ(p.Pending(2).size(), 1u);
        EXPECT_EQ(p.Pending(2)[0], "Mps212Data: Mps212Data support not implemented for this coreSbrFrameLengthIndex");
        EXPECT_EQ(p.Consumed(), 0u);
    }
    {
        // High-rate mode, framing type 1, bsNumParamSets 3, 64 slots: four 6-bit parameter slots, then the
        // independency bit and the data modes of CLD and ICC (all 0: no data set).
        Usac_Probe p;
        auto& mps = p.CurrentConfig.Mps212;
        p.CurrentConfig.Parse_Ok = true;
        p.CurrentConfig.coreSbrFrameLengthIndex = 4;
        mps.bsHighRateMode = true;
        mps.numBands = 4;
        Bit_Writer bits;
        bits.Put(1, 1);
        bits.Put(3, 3);
        bits.Put(0, 24); // four slots
        bits.Put(0, 1);  // bsIndependencyFlag
        bits.Put(0, 8);  // CLD modes
        bits.Put(0, 8);  // ICC modes
        bits.Put(0, 8);  // smoothing modes
        bits.Put(0xFF, 8);
        p.Read_Bits_Of(bits);
        p.Parse_Mps212Data(false);
        EXPECT_EQ(mps.numParamSets, 4);
        EXPECT_EQ(p.Consumed(), 4u + 24 + 1 + 8 + 8 + 8);
        EXPECT_TRUE(p.CurrentConfig.Parse_Ok);
    }
    {
        // TSD, 32 slots, bsTsdNumTrSlots 0: a 5-bit position code; code 0 is slot 0, one 3-bit phase.
        Usac_Probe p;
        p.CurrentConfig.Mps212.numSlots = 32;
        Bit_Writer bits;
        bits.Put(0, 4);
        bits.Put(0, 5);
        bits.Put(5, 3);
        bits.Put(0xFF, 8);
        p.Read_Bits_Of(bits);
        p.Parse_TsdData();
        EXPECT_EQ(p.Consumed(), 12u);
    }
    {
        // Two transients of 32 slots: code C(31, 2) marks slot 31 and leaves the other at slot 0 (code 0).
        Usac_Probe p;
        p.CurrentConfig.Mps212.numSlots = 32;
        Bit_Writer bits;
        bits.Put(1, 4);
        bits.Put(465, 9);
        bits.Put(0, 6);
        p.Read_Bits_Of(bits);
        p.Parse_TsdData();
        EXPECT_EQ(p.Consumed(), 4u + 9 + 6);
    }
}

// ---- DRC and loudness ----

TEST(UsacSyntax, DrcAndLoudnessFields) {
    const Settings_Guard guard;
    {
        // Sets (0, 0) Night and (1, 0) Noisy; the V1 coverage check names what no set covers.
        Config c;
        c.Elements = {Channel(Sce), Element{Ext, Ext_UniDrc, Uni_Drc_Config(48000, 0, {{0, 0, 0x0001}, {1, 0, 0x0002}}),
                                            0, false, ~0u}};
        c.Extensions = {Extension{2, Loudness_Info_Set({}, {{0, 0, 100, {{1, 137}}}})}};
        Track track = Run_Track(Asc(c));
        EXPECT_EQ(track.Field("DrcSets_Count"), "2");
        EXPECT_EQ(track.Field("DrcSets_Effects"), "Night / Noisy (1-0)");
        EXPECT_EQ(track.Field("Loudness_Program"), "-23.50 LKFS");
        EXPECT_EQ(track.Field("ConformanceErrors Crosscheck UsacConfig usacSamplingFrequency"), "");
    }
    {
        Config c;
        c.Elements = {Channel(Sce),
                      Element{Ext, Ext_UniDrc, Uni_Drc_Config(47000, 0, {{0, 0, 0x0001}}), 0, false, ~0u}};
        Track track = Run_Track(Asc(c));
        EXPECT_EQ(track.Field("ConformanceErrors Crosscheck UsacConfig usacSamplingFrequency"),
                  "USAC UsacConfig usacSamplingFrequency 48000 does not match DRC uniDrcConfig bsSampleRate 47000");
    }
    {
        // The coverage findings in order, read before publication.
        Usac_Probe p;
        p.Read_From(Uni_Drc_Config(0, 0, {{0, 0, 0x0001}}));
        p.Parse_uniDrcConfig();
        const auto errors = p.Pending(0);
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_EQ(errors[0], "drcInstructions drcSetEffect: Noisy isn't in at least one DRC");
        EXPECT_EQ(errors[1], "drcInstructions drcSetEffect: Limited isn't in at least one DRC");
        EXPECT_EQ(errors[2], "drcInstructions drcSetEffect: General isn't in at least one DRC");
        EXPECT_EQ(p.CurrentConfig.DrcSetEffects.size(), 1u);
    }
    {
        // Two downmix instructions with one downmixId: the second count is kept.
        Usac_Probe p;
        p.Read_From(Uni_Drc_Config(0, 0, {}, 5, 2, true));
        p.Parse_uniDrcConfig();
        EXPECT_EQ(p.CurrentConfig.DownmixTargetChannelCounts.at(5), 3);
    }
    {
        // Effect texts; a set of effect 0 counts but adds no text.
        Usac_Probe p;
        p.Read_From(Uni_Drc_Config(0, 0, {{1, 0, 0x0021}, {2, 0, 0x1000}, {3, 0, 0}}));
        p.Parse_uniDrcConfig();
        const auto& effects = p.CurrentConfig.DrcSetEffects;
        EXPECT_EQ(effects.at({1, 0, 0}), "Night & General");
        EXPECT_EQ(effects.at({2, 0, 0}), "12");
        EXPECT_EQ(effects.at({3, 0, 0}), "");
        p.Audio_Stream();
        p.Fill_DrcSets(nullptr);
        EXPECT_EQ(p.Query_Field_By_Name(StreamKind::Audio, 0, "DrcSets_Count").Encode_Utf8(), "3");
        EXPECT_EQ(p.Query_Field_By_Name(StreamKind::Audio, 0, "DrcSets_Effects").Encode_Utf8(),
                  "Night & General (1-0) / 12 (2-0)");
    }
}

TEST(UsacSyntax, LoudnessMethodValuesAndChecks) {
    const Settings_Guard guard;
    const std::tuple<unsigned, unsigned, const char*> values[] = {
        {1, 137, "-23.50 LKFS"}, {9, 140, "-46.0 LKFS"}, {6, 130, "33 LU"},    {6, 100, "25 LU"}, {6, 255, "121 LU"},
        {6, 0, "0 LU"},          {7, 20, "100 dB"},      {8, 1, "Large room"}, {8, 0, ""},        {12, 7, "7"},
    };
    for (const auto& [method, value, text] : values)
        EXPECT_EQ(File_Aac::Get_Loudness_Method_Value_Text(static_cast<std::uint8_t>(method),
                                                           static_cast<std::uint8_t>(value))
                      .Encode_Utf8(),
                  text)
            << method << " " << value;
    {
        // Only album loudness.
        Config c;
        c.Extensions = {Extension{2, Loudness_Info_Set({{0, 0, 100, {{1, 137}}}}, {})}};
        Track track = Run_Track(Asc(c), {}, Extended_He_Aac_L2);
        EXPECT_EQ(track.Field("Loudness_Count_Album"), "1");
        EXPECT_EQ(track.Field("Loudness_Count"), "");
        EXPECT_EQ(track.Field("ConformanceErrors loudnessInfoSet loudnessInfoCount"), "loudnessInfoCount is 0");
    }
    {
        // Extended HE AAC without default loudness: the short conformance text, not shown by default.
        Config c;
        c.Extensions = {Extension{2, Loudness_Info_Set({}, {{1, 0, 100, {{1, 137}}}})}};
        Track track = Run_Track(Asc(c), {}, Extended_He_Aac_L2);
        EXPECT_EQ(track.Field("ConformanceCheck/Short"), "Invalid: Default loudnessInfo missing");
        EXPECT_EQ(track.Field("Loudness_Program"), "-23.50 LKFS (1-0)");
        EXPECT_EQ(Extra_Field_Flags(*track.Aac, "ConformanceCheck/Short"), "N NT");
        EXPECT_EQ(Extra_Field_Flags(*track.Aac, "ConformanceCheck"), "N NT");
    }
    {
        // Without the profile the finding is recorded but dropped at publication, and no check field is filled.
        Config c;
        c.Extensions = {Extension{2, Loudness_Info_Set({}, {{1, 0, 100, {{1, 137}}}})}};
        Track track = Run_Track(Asc(c));
        EXPECT_EQ(track.Field("ConformanceCheck/Short"), "");
    }
    {
        // Duplicates in one loudnessInfo and between two.
        Usac_Probe p;
        p.Read_From(Loudness_Info_Set({}, {{0, 0, 100, {{1, 137}, {1, 140}}}, {0, 0, 100, {}}}));
        p.Parse_loudnessInfoSet(false);
        const auto warnings = p.Pending(1);
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0], "loudnessInfo methodDefinition: methodDefinition-measurementSystem 1-1 (Program, "
                               "EBU R-128) is present 2 times but only 1 instance is recommended");
        EXPECT_EQ(warnings[1],
                  "loudnessInfo GeneralCompliance: Default loudness is present 2 times but only 1 instance is "
                  "recommended");
        EXPECT_EQ(p.CurrentConfig.LoudnessInfos.size(), 1u);
    }
}

// ---- Frames ----

TEST(UsacSyntax, FramesAgainstTheMp4SampleTables) {
    const Settings_Guard guard;
    const Config fill = Ext_Only();
    const Bytes independent = Ext_Frame(true, {nullptr});
    const Bytes dependent = Ext_Frame(false, {nullptr});
    {
        // A first frame that is not independent: warned, its elements passed over.
        Track track = Run_Track(Asc(fill), {dependent, independent});
        EXPECT_EQ(track.Field("ConformanceWarnings Crosscheck UsacFrame usacIndependencyFlag"),
                  "This is the first frame in this stream but USAC UsacFrame usacIndependencyFlag is 0 so this "
                  "frame is not decodable (frame 0)");
    }
    {
        // The sync sample table lists frame 10; frame 10 is not independent.
        std::vector<std::uint64_t> stss{0, 10};
        std::vector<std::array<std::uint64_t, 3>> runs;
        Track track(0);
        track.Aac->Mp4_Stss_SampleNumbers = &stss;
        track.Aac->Mp4_Sbgp_Runs = &runs;
        track.Feed->Frame(Asc(fill));
        for (int frame = 0; frame < 12; ++frame)
            track.Feed->Frame(Text(frame == 0 ? independent : dependent));
        track.Feed->Finish();
        EXPECT_EQ(track.Field("ConformanceErrors Crosscheck stss sample_number"),
                  "MP4 stss indicates this frame is an immediate play-out frame (IPF) but USAC UsacFrame "
                  "usacIndependencyFlag 0 indicates this frame is not an immediate play-out frame (IPF) (frame 10)");
    }
    {
        // Sample durations against the output frame length 2048.
        Config c = fill;
        c.Core_Sbr_Index = 3;
        for (const auto& [entries, message] :
             std::vector<std::pair<std::vector<std::pair<std::uint32_t, std::uint32_t>>, std::string>>{
                 {{{3, 2048}}, ""},
                 {{{2, 2048}, {1, 500}}, ""},
                 {{{3, 1024}},
                  "MP4 stts sample_count 1024 does not match USAC UsacConfig coreCoderFrameLength 2048 (frames 0+1)"},
             }) {
            Track track(0);
            track.Aac->Mp4_Stts_Entries = &entries;
            track.Feed->Frame(Asc(c));
            for (int frame = 0; frame < 3; ++frame)
                track.Feed->Frame(Text(independent));
            track.Feed->Finish();
            EXPECT_EQ(track.Field("ConformanceErrors Crosscheck stts sample_count"), message);
        }
    }
    {
        // An LFE element is not supported: noted with the frames where it was met.
        Config c;
        c.Channel_Configuration = 0;
        c.Positions = {3};
        c.Elements = {Channel(Lfe)};
        Bit_Writer frame;
        frame.Flag(true);
        frame.Put(0x5555, 16);
        Track track = Run_Track(Asc(c, 3, 0), {frame.Data, frame.Data});
        EXPECT_EQ(track.Field("ConformanceInfos UsacLfeElement"),
                  "UsacLfeElement support not implemented (frames 0+1)");
    }
    {
        // A frame that ends 12 bits early on zero bytes: eleven absent extension elements after the flag, and a
        // zero byte.
        Config eleven;
        eleven.Elements.assign(11, Element{Ext, Ext_Fill, {}, 0, false, ~0u});
        Track track = Run_Track(Asc(eleven), {Bytes{0x80, 0x00, 0x00}});
        EXPECT_EQ(track.Field("ConformanceWarnings UsacFrame GeneralCompliance"),
                  "Extra zero bytes after the end of the syntax was reached (frame 0)");
    }
}

TEST(UsacSyntax, AudioPreRollAndExtensionElements) {
    const Settings_Guard guard;
    const Config top = Ext_Only(Ext_PreRoll);
    {
        // usacExtElementPayloadLength 255 then 16 bits of 100: 353 bytes.
        Usac_Probe p;
        p.CurrentConfig.ElementList = {orbicle::Usac_Element{Ext | (Ext_Fill << 2), 0, false}};
        Bit_Writer bits;
        bits.Put(1, 1);
        bits.Put(0, 1);
        bits.Put(255, 8);
        bits.Put(100, 16);
        bits.Bytes(Bytes(353, 0));
        bits.Put(0xFF, 8);
        p.PreRoll_Level = 1;
        p.Read_Bits_Of(bits);
        p.Parse_UsacExtElement(0, true);
        EXPECT_EQ(p.Consumed(), 26u + 353 * 8);
    }
    {
        // configLen 0 in the first frame: the saved configuration, and a warning.
        const Bytes preroll = Audio_Pre_Roll({}, {});
        Track track = Run_Track(Asc(top), {Ext_Frame(true, {&preroll})});
        EXPECT_EQ(track.Field("ConformanceWarnings AudioPreRoll configLen"),
                  "configLen is 0 but it is recommended to have a preroll config (frame 0)");
        EXPECT_EQ(track.Aac->CurrentConfig.ElementList.size(), 1u);
    }
    {
        // A pre-roll frame that is not independent; an AudioPreRoll inside it is reported once and skipped.
        const Bytes nested = Audio_Pre_Roll({}, {});
        const Bytes inner = Ext_Frame(false, {&nested});
        const Bytes preroll = Audio_Pre_Roll(Usac_Config_Bytes(top), {inner});
        Track track = Run_Track(Asc(top), {Ext_Frame(true, {&preroll}), Ext_Frame(false, {nullptr})});
        EXPECT_EQ(track.Field("ConformanceErrors UsacFrame usacIndependencyFlag"),
                  "usacIndependencyFlag is 0 for first UsacFrame inside AudioPreRoll (frame 0.0)");
        EXPECT_EQ(track.Field("ConformanceErrors UsacExtElement usacExtElementPresent"), "");
    }
    {
        const Bytes nested = Audio_Pre_Roll({}, {});
        const Bytes inner = Ext_Frame(true, {&nested});
        const Bytes preroll = Audio_Pre_Roll(Usac_Config_Bytes(top), {inner});
        Track track = Run_Track(Asc(top), {Ext_Frame(true, {&preroll})});
        EXPECT_EQ(track.Field("ConformanceErrors UsacExtElement usacExtElementPresent"),
                  "AudioPreRoll usacExtElementPresent is 1 for AudioPreRoll inside AudioPreRoll (frame 0.0)");
    }
    {
        // An MP4 track without a sample-to-group box: an independent frame without AudioPreRoll.
        const bool absent = false;
        Track track(0);
        track.Aac->Mp4_Sbgp_Present = &absent;
        track.Feed->Frame(Asc(top));
        track.Feed->Frame(Text(Ext_Frame(true, {nullptr})));
        track.Feed->Finish();
        EXPECT_EQ(track.Field("ConformanceInfos Crosscheck sbgp roll_distance"),
                  "MP4 sbgp is not present and this is an independent frame (IF), seeking is not optimal (frame 0)");
    }
    {
        // A damaged pre-roll configuration gives back the saved one; parsing resumes at the next independent
        // frame.
        Config damaged = top;
        damaged.Elements.assign(3, Element{Ext, Ext_Fill, {}, 0, false, ~0u});
        Bytes config = Usac_Config_Bytes(damaged);
        config.resize(1);
        const Bytes preroll = Audio_Pre_Roll(config, {});
        Track track =
            Run_Track(Asc(top), {Ext_Frame(true, {&preroll}), Ext_Frame(false, {nullptr}), Ext_Frame(true, {nullptr})});
        EXPECT_EQ(track.Aac->CurrentConfig.ElementList.size(), 1u);
        EXPECT_EQ((track.Aac->CurrentConfig.ElementList[0].Type >> 2), Ext_PreRoll);
        EXPECT_TRUE(track.Aac->CurrentConfig.Parse_Ok) << "the last frame was independent";
        EXPECT_EQ(track.Field("ConformanceErrors AudioPreRoll UsacConfig GeneralCompliance"),
                  "Bitstream parsing ran out of data to read before the end of the syntax was reached, most "
                  "probably the bitstream is malformed (frame 0)");
    }
}

// A LOAS frame whose AudioMuxElement carries a StreamMuxConfig with the AudioSpecificConfig of the configuration,
// then the access unit.
std::string Loas_Frame(const Config& c, const Bytes& unit) {
    Bit_Writer mux;
    mux.Put(0, 1); // useSameStreamMux
    mux.Put(0, 1); // audioMuxVersion
    mux.Put(1, 1); // allStreamsSameTimeFraming
    mux.Put(0, 6); // numSubFrames
    mux.Put(0, 4); // numProgram
    mux.Put(0, 3); // numLayer
    mux.Put(31, 5);
    mux.Put(42 - 32, 6);
    mux.Put(3, 4);
    mux.Put(c.Channel_Configuration, 4);
    Usac_Config(mux, c);
    mux.Put(0, 3);    // frameLengthType
    mux.Put(0xFF, 8); // latmBufferFullness
    mux.Put(0, 1);    // otherDataPresent
    mux.Put(0, 1);    // crcCheckPresent
    std::size_t length = unit.size();
    while (length >= 255) {
        mux.Put(255, 8);
        length -= 255;
    }
    mux.Put(length, 8);
    mux.Bytes(unit);
    mux.Align();
    Bit_Writer loas;
    loas.Put(0x2B7, 11);
    loas.Put(mux.Data.size(), 13);
    loas.Bytes(mux.Data);
    return Text(loas.Data);
}

TEST(UsacSyntax, LoasStreamOfTypeFortyTwo) {
    const Settings_Guard guard;
    Config c = Ext_Only();
    c.Core_Sbr_Index = 3;
    c.Extensions = {Stream_Id(42)};
    std::string stream;
    for (int frame = 0; frame < 8; ++frame)
        stream += Loas_Frame(c, Ext_Frame(frame == 0, {nullptr}));
    trelvox_test::Container_Run<File_Aac> run;
    run.Run(stream);
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "USAC");
    EXPECT_EQ(run.Field(StreamKind::Audio, "SamplesPerFrame"), "2048");
    EXPECT_EQ(run.Field(StreamKind::Audio, "streamIdentifier"), "42");
    EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceWarnings"), "");
}

// ---- FD side information and spectral data ----

TEST(UsacSyntax, SideInformationAndSpectralWindows) {
    {
        // Grouping 0b1111111 gives one group, 0b0000000 eight.
        for (const auto& [grouping, groups] : std::vector<std::pair<unsigned, unsigned>>{{0x7F, 1}, {0x00, 8}}) {
            Usac_Probe p;
            Bit_Writer bits;
            bits.Put(2, 2);
            bits.Put(0, 1);
            bits.Put(3, 4);
            bits.Put(grouping, 7);
            p.Read_Bits_Of(bits);
            p.Parse_ics_info();
            EXPECT_EQ(p.num_windows, 8);
            EXPECT_EQ(p.num_window_groups, groups);
            EXPECT_EQ(p.max_sfb[0], 3);
            EXPECT_EQ(p.Consumed(), 14u);
        }
    }
    {
        // cplx_pred_data with MaxSfbSte 5: three flags per group (bands 0, 2, 4), none used.
        Usac_Probe p;
        p.num_window_groups = 2;
        p.Read_From({0x00, 0x00, 0x00});
        p.Parse_cplx_pred_data(5, true);
        EXPECT_EQ(p.Consumed(), 1u + 6 + 2);
    }
    {
        // tns_data of a short window: n_filt 1, coef_res 1, length, order 2, direction, coef_compress 1: two
        // coefficients of 3 bits; the seven other windows have no filter.
        Usac_Probe p;
        p.num_windows = 8;
        Bit_Writer bits;
        bits.Put(1, 1);
        bits.Put(1, 1);
        bits.Put(0, 4);
        bits.Put(2, 3);
        bits.Put(0, 1);
        bits.Put(1, 1);
        bits.Put(0, 6);
        bits.Put(0, 7);
        p.Read_Bits_Of(bits);
        p.Parse_tns_data();
        EXPECT_EQ(p.Consumed(), 24u);
    }
    {
        // A window with lg 0 reads nothing and sets its context to 1; the next window of half its length maps
        // every second value.
        Usac_Probe p;
        p.Use_Slots();
        p.CurrentConfig.Parse_Ok = true;
        p.Read_From({0xFF});
        p.Parse_arithData(0, 2048, 0, 1024, true);
        EXPECT_EQ(p.Consumed(), 0u);
        auto& context = p.Slots[0];
        EXPECT_EQ(context.Previous_N, 2048);
        EXPECT_EQ(context.Current[0], 1);
        EXPECT_EQ(context.Current[1023], 1);
        for (std::size_t i = 0; i < 8; ++i)
            context.Current[i] = static_cast<std::uint8_t>(i + 2);
        p.Parse_arithData(0, 1024, 0, 512, false);
        EXPECT_EQ(context.Previous[0], 2);
        EXPECT_EQ(context.Previous[1], 4);
        EXPECT_EQ(context.Previous[3], 8);
        EXPECT_TRUE(p.CurrentConfig.Parse_Ok);
        // N 4096 (the largest admitted) with a previous window of 4096 stays inside the contexts.
        p.Parse_arithData(0, 4096, 0, 2048, false);
        p.Parse_arithData(0, 4096, 0, 2048, false);
        EXPECT_EQ(context.Previous_N, 4096);
        // Bounds: lg above 1024 and N above 4096.
        p.Parse_arithData(0, 2048, 1025, 1024, true);
        EXPECT_FALSE(p.CurrentConfig.Parse_Ok);
        ASSERT_EQ(p.Pending(0).size(), 1u);
        EXPECT_EQ(p.Pending(0)[0], "arithData GeneralCompliance: lg is more than 1024");
    }
    {
        // The band tables: core length 768 without SBR at 48 kHz uses index 2 (64 kHz tables: 47 long bands),
        // with 2:1 SBR (index 3 in the configuration of 2048 samples) index 6 (24 kHz: 47 long bands, 15 short);
        // max_sfb past the table gives lg 0, which reads nothing.
        for (const auto& [core_index, sfb, window_count, expect_ok] :
             std::vector<std::tuple<unsigned, unsigned, unsigned, bool>>{
                 {0, 47, 1, true}, {0, 48, 1, true}, {3, 15, 8, true}, {3, 16, 8, true}}) {
            Usac_Probe p;
            p.Use_Slots();
            p.CurrentConfig.Parse_Ok = true;
            p.CurrentConfig.usacSamplingFrequencyIndex = 3;
            p.CurrentConfig.coreSbrFrameLengthIndex = static_cast<std::uint8_t>(core_index);
            p.num_windows = static_cast<std::uint8_t>(window_count);
            p.max_sfb[0] = static_cast<std::uint8_t>(sfb);
            p.Read_From({0x00});
            p.Parse_ac_spectral_data(0, true);
            const bool beyond = (core_index == 0 && sfb == 48) || (core_index == 3 && sfb == 16);
            // Within the table the last band's offset is lg; the spectral data then needs the decoder tables.
            EXPECT_EQ(p.CurrentConfig.Parse_Ok, beyond && expect_ok) << core_index << " " << sfb;
            EXPECT_EQ(p.Slots[0].Previous_N, core_index == 0 ? 1536 : 256);
        }
    }
}

// Silent single channel elements (max_sfb 0: no spectral data to decode) of a frame without SBR: a long window or
// eight short ones.
void Silent_Sce(Bit_Writer& bits, bool independent, bool short_windows) {
    bits.Put(0, 1);   // core_mode
    bits.Put(0, 1);   // tns_data_present
    bits.Put(100, 8); // global_gain
    bits.Put(short_windows ? 2 : 0, 2);
    bits.Put(0, 1); // window_shape
    if (short_windows) {
        bits.Put(0, 4);
        bits.Put(0x7F, 7);
    } else {
        bits.Put(0, 6);
    }
    if (!independent) bits.Put(0, 1); // arith_reset_flag
    bits.Put(0, 1);                   // fac_data_present
}

TEST(UsacSyntax, ChannelElementsKeepContextsOfTheirOwn) {
    const Settings_Guard guard;
    Config c;
    c.Channel_Configuration = 8; // SCE SCE
    c.Elements = {Channel(Sce), Channel(Sce)};
    Bit_Writer first;
    first.Flag(true);
    Silent_Sce(first, true, false);
    Silent_Sce(first, true, true);
    first.Align();
    Bit_Writer second;
    second.Flag(false);
    Silent_Sce(second, false, false);
    Silent_Sce(second, false, false);
    second.Align();
    {
        Track track = Run_Track(Asc(c), {first.Data});
        const auto& contexts = track.Aac->CurrentConfig.ArithContexts;
        ASSERT_EQ(contexts.size(), 2u);
        EXPECT_EQ(contexts[0][0].Previous_N, 2048);
        EXPECT_EQ(contexts[1][0].Previous_N, 256) << "the second element's windows are its own";
        EXPECT_EQ(track.Field("ConformanceWarnings"), "");
        EXPECT_TRUE(track.Aac->CurrentConfig.Parse_Ok);
    }
    {
        Track track = Run_Track(Asc(c), {first.Data, second.Data});
        const auto& contexts = track.Aac->CurrentConfig.ArithContexts;
        EXPECT_EQ(contexts[1][0].Previous_N, 2048);
        EXPECT_EQ(contexts[1][0].Previous[511], 1);
        EXPECT_TRUE(track.Aac->CurrentConfig.Parse_Ok) << "both frames were read to their end";
        EXPECT_EQ(track.Field("ConformanceWarnings"), "");
    }
    {
        // A first frame that is not independent: its elements are passed over whole.
        Usac_Probe p;
        p.Read_From(Usac_Config_Bytes(c));
        p.Parse_UsacConfig(UINT64_MAX);
        p.Read_From(second.Data);
        p.Parse_UsacFrame(UINT64_MAX);
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        EXPECT_TRUE(p.CurrentConfig.ArithContexts.empty());
        EXPECT_EQ(p.ComplianceTotals[1].size(), 1u);
    }
}

TEST(UsacSyntax, SbrDataWithTheHeaderOfAnEarlierFrame) {
    // 48 kHz output, 2:1 SBR; header start 5, stop 9: 16 high-resolution bands and 4 noise bands at 48 kHz.
    Usac_Probe p;
    auto& config = p.CurrentConfig;
    config.usacSamplingFrequency = 48000;
    config.coreSbrFrameLengthIndex = 3;
    config.Parse_Ok = true;
    const auto& level = orbicle::Sbr_Huffman::Get_Table(orbicle::Sbr_Huffman::T_Env_1_5dB);
    const auto& noise = orbicle::Sbr_Huffman::Get_Table(orbicle::Sbr_Huffman::T_Noise_3_0dB);
    const auto sbr_data = [&](Bit_Writer& bits) {
        bits.Put(0, 2); // FIXFIX
        bits.Put(0, 2); // one envelope
        bits.Put(1, 1); // high frequency resolution
        bits.Put(1, 1); // bs_df_env: time direction
        bits.Put(1, 1); // bs_df_noise: time direction
        bits.Put(0, 8); // four bs_invf_mode
        for (int band = 0; band < 16; ++band)
            bits.Put(level.Codewords[60].Bits, level.Codewords[60].Length);
        for (int band = 0; band < 4; ++band)
            bits.Put(noise.Codewords[31].Bits, noise.Codewords[31].Length);
        bits.Put(0, 1); // bs_add_harmonic_flag
    };
    Bit_Writer bits;
    // The first frame: sbrInfo and a header of its own.
    bits.Put(1, 1); // sbrInfoPresent
    bits.Put(1, 1); // sbrHeaderPresent
    bits.Put(0, 1); // bs_amp_res
    bits.Put(0, 4); // bs_xover_band
    bits.Put(0, 1); // bs_sbr_preprocessing
    bits.Put(0, 1); // sbrUseDfltHeader
    bits.Put(5, 4);
    bits.Put(9, 4);
    bits.Put(0, 2); // no extra headers
    sbr_data(bits);
    const std::size_t first = bits.Used;
    // The next frame: no sbrInfo, the same header.
    bits.Put(0, 1);
    sbr_data(bits);
    const std::size_t second = bits.Used - first;
    bits.Put(0xFF, 8);
    p.Read_Bits_Of(bits);
    p.Parse_UsacSbrData(1, false);
    EXPECT_EQ(p.Consumed(), first);
    EXPECT_EQ(config.Sbr.Header.num_env_bands[1], 16);
    EXPECT_EQ(config.Sbr.Header.num_noise_bands, 4);
    p.Parse_UsacSbrData(1, false);
    EXPECT_EQ(p.Consumed(), first + second);
    EXPECT_TRUE(config.Parse_Ok);
    EXPECT_FALSE(p.Lost());
}

// ---- Arithmetic-coded spectral data ----
//
// The decoder is checked against the encoder of tests/support/Usac_Arith_Encoder.h, over tables of the standard's
// shapes. A mistake the two share would pass, hence the window checked by hand.

TEST(UsacSyntax, ArithmeticWindowByHand) {
    // Every model gives symbol 0 half the range: the tuple (0, 0) from low 0, high 0xFFFF moves low to 0x8000,
    // which sends a 1 and shifts once; the end sends 0 and the pending 1: "101", 3 bits.
    Test_Arith_Tables tables;
    for (auto& row : tables.Cf_M) {
        for (unsigned s = 0; s < 17; ++s)
            row[s] = static_cast<std::uint16_t>(s < 14 ? 16384 >> (s + 1) : 0);
    }
    Bit_Writer bits;
    orbicle::Usac_Arith_Context mirror;
    Encode_Window(bits, tables.View, mirror, 2048, {{0, 0}}, ~std::size_t(0), true);
    ASSERT_EQ(bits.Used, 3u);
    EXPECT_EQ(bits.Data[0] >> 5, 0b101);
    Usac_Probe p;
    p.Arith_Tables = &tables.View;
    p.Use_Slots();
    p.CurrentConfig.Parse_Ok = true;
    bits.Put(0x5A, 8);
    p.Read_Bits_Of(bits);
    p.Parse_arithData(0, 2048, 2, 1024, true);
    EXPECT_EQ(p.Consumed(), 3u);
    EXPECT_EQ(p.Slots[0].Current[0], 1);
    EXPECT_TRUE(p.CurrentConfig.Parse_Ok);
}

TEST(UsacSyntax, ArithmeticWindowsConsumeWhatTheEncoderWrote) {
    const Test_Arith_Tables tables;
    std::mt19937 random(2026);
    struct Window {
        std::uint16_t N;
        std::uint16_t lg;
        bool reset;
        unsigned largest; // of the values
        std::size_t stop; // a stop symbol at this 2-tuple (or none)
    };
    // Long windows, eight short ones, a long window after short ones and a window after one of twice its
    // length (contexts carried and mapped), large values (escapes), stop symbols at the start, inside and never.
    const std::vector<Window> windows = {
        {2048, 1024, true, 3, ~std::size_t(0)},
        {2048, 1024, false, 40, 100},
        {2048, 600, false, 2000, 0},
        {256, 128, false, 5, ~std::size_t(0)},
        {256, 128, false, 9, 63},
        {256, 100, false, 1, 7},
        {2048, 1024, false, 100, ~std::size_t(0)},
        {1024, 512, false, 7, 255},
        {4096, 1024, false, 20, ~std::size_t(0)},
        {4096, 1024, false, 3, 1},
    };
    Usac_Probe p;
    p.Arith_Tables = &tables.View;
    p.Use_Slots();
    p.CurrentConfig.Parse_Ok = true;
    orbicle::Usac_Arith_Context mirror;
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const Window& window = windows[w];
        std::uniform_int_distribution<unsigned> value(0, window.largest);
        std::vector<std::pair<unsigned, unsigned>> tuples(window.lg / 2);
        for (auto& [a, b] : tuples) {
            a = value(random) * (random() % 3 == 0);
            b = value(random) * (random() % 2 == 0);
        }
        Bit_Writer bits;
        Encode_Window(bits, tables.View, mirror, window.N, tuples, window.stop, window.reset);
        const std::size_t written = bits.Used;
        bits.Put(0xA5, 8);
        p.Read_Bits_Of(bits);
        p.Parse_arithData(0, window.N, window.lg, window.N / 2, window.reset);
        EXPECT_EQ(p.Consumed(), written) << "window " << w;
        EXPECT_TRUE(p.CurrentConfig.Parse_Ok) << "window " << w;
        EXPECT_FALSE(p.Lost()) << "window " << w;
        EXPECT_TRUE(p.Slots[0].Current == mirror.Current) << "window " << w;
        EXPECT_TRUE(p.Slots[0].Previous == mirror.Previous) << "window " << w;
    }
    EXPECT_TRUE(p.ComplianceTotals[0].empty() && p.PendingCompliance[0].empty());
}

TEST(UsacSyntax, FramesWithSpectralDataAreReadToTheirEnd) {
    // Given the decoder's tables, a single channel element with five scale-factor bands (lg 20 at 48 kHz, ten
    // 2-tuples) is read to its end, frame after frame, the second continuing the first one's context.
    const Settings_Guard guard;
    const Test_Arith_Tables tables;
    Config c;
    orbicle::Usac_Arith_Context mirror;
    std::vector<Bytes> frames;
    for (int frame = 0; frame < 2; ++frame) {
        Bit_Writer bits;
        bits.Flag(frame == 0);          // usacIndependencyFlag
        bits.Put(0, 1);                 // core_mode
        bits.Put(0, 1);                 // tns_data_present
        bits.Put(100, 8);               // global_gain
        bits.Put(0, 2);                 // ONLY_LONG_SEQUENCE
        bits.Put(0, 1);                 // window_shape
        bits.Put(5, 6);                 // max_sfb
        bits.Put(0, 4);                 // four scale-factor codewords of difference 0
        if (frame != 0) bits.Put(0, 1); // arith_reset_flag
        std::vector<std::pair<unsigned, unsigned>> tuples;
        for (unsigned i = 0; i < 10; ++i)
            tuples.push_back({(i * 7 + frame) % 5, i % 3 == 0 ? 9 : 0});
        Encode_Window(bits, tables.View, mirror, 2048, tuples, ~std::size_t(0), frame == 0);
        bits.Put(0, 1); // fac_data_present
        bits.Align();
        frames.push_back(bits.Data);
    }
    Track track(0);
    track.Aac->Arith_Tables = &tables.View;
    track.Feed->Frame(Asc(c));
    for (const Bytes& frame : frames)
        track.Feed->Frame(Text(frame));
    track.Feed->Finish();
    EXPECT_TRUE(track.Aac->CurrentConfig.Parse_Ok);
    EXPECT_EQ(track.Field("ConformanceWarnings"), "");
    EXPECT_EQ(track.Field("ConformanceErrors"), "");
    ASSERT_EQ(track.Aac->CurrentConfig.ArithContexts.size(), 1u);
    EXPECT_TRUE(track.Aac->CurrentConfig.ArithContexts[0][0].Current == mirror.Current);
    EXPECT_EQ(track.Aac->Frame_Count, 2u);
}

TEST(UsacSyntax, ArithmeticDataOfRandomBitsEndsWithAFinding) {
    // Models whose escape takes half the range: runs of escapes reach the lev bound; stop symbols come anywhere;
    // data that ends early leaves the reader out of data. Never a fault.
    const Test_Arith_Tables escapes(8192);
    const Test_Arith_Tables spread;
    std::mt19937 random(97);
    bool lev_found = false;
    for (int round = 0; round < 400; ++round) {
        Bytes data(static_cast<std::size_t>(1 + random() % 300));
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(random());
        Usac_Probe p;
        p.Arith_Tables = round % 2 ? &escapes.View : &spread.View;
        p.Use_Slots();
        p.CurrentConfig.Parse_Ok = true;
        p.Read_From(data);
        const std::uint16_t N = round % 3 == 0 ? 4096 : round % 3 == 1 ? 2048 : 256;
        p.Parse_arithData(0, N, std::min<std::uint16_t>(N / 2, 1024), N / 2, true);
        p.Parse_arithData(0, N, std::min<std::uint16_t>(N / 2, 1024), N / 2, false);
        for (const auto& m : p.PendingCompliance[0])
            if (m.Message == "Issue detected while computing lev") lev_found = true;
    }
    EXPECT_TRUE(lev_found);
}

// ---- Bad input ----

TEST(UsacSyntax, RandomConfigurationsAndFramesEndWithoutFault) {
    const Settings_Guard guard;
    std::mt19937 random(97);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        std::string asc = Asc(Ext_Only(Ext_PreRoll));
        if (round % 2) {
            asc.resize(2 + round % 7);
            for (std::size_t i = 2; i < asc.size(); ++i)
                asc[i] = static_cast<char>(byte(random));
        }
        Track track(round % 3 == 0 ? Extended_He_Aac_L2 : 0);
        track.Feed->Frame(asc);
        for (int frame = 0; frame < 4; ++frame) {
            std::string bytes(static_cast<std::size_t>(1 + byte(random) % 40), '\0');
            for (char& c : bytes)
                c = static_cast<char>(byte(random));
            track.Feed->Frame(bytes);
        }
        track.Feed->Finish();
    }
    SUCCEED();
}

TEST(UsacSyntax, EscapedMaximaAndPayloadLengthsEndWithAFinding) {
    const Settings_Guard guard;
    // Every declared length of a loudness extension from 0 to past the data: read, padded, cut or refused as too
    // big; the configuration always ends with its fields or with the out-of-data finding, and only the exact
    // length is without a finding about its end.
    const Bytes loudness = Loudness_Info_Set({}, {{0, 0, 100, {{1, 137}}}});
    for (unsigned length = 0; length <= loudness.size() + 3; ++length) {
        Config c;
        c.Extensions = {Extension{2, loudness, length}};
        Usac_Probe p;
        p.Read_From(Usac_Config_Bytes(c));
        p.Parse_UsacConfig(UINT64_MAX);
        const bool saved = p.SavedConfig_Present;
        bool out_of_data = false, end_finding = false;
        for (const auto& level : p.ComplianceTotals)
            for (const auto& m : level) {
                if (m.FieldName == "UsacConfig GeneralCompliance") out_of_data = true;
                if (m.FieldName == "loudnessInfoSet GeneralCompliance" &&
                    m.Message.find("end of the syntax") != std::string::npos)
                    end_finding = true;
            }
        EXPECT_NE(saved, out_of_data) << length;
        EXPECT_EQ(end_finding, length != 0 && length != loudness.size() && !out_of_data) << length;
    }
    // Escaped values at their maximum: 273 configuration extensions, each of type and length 65805, in a few
    // bytes: out of data, reported once.
    {
        // The configuration up to its extension flag, then the flag and all ones.
        Config c;
        Bit_Writer head;
        Usac_Config(head, c);
        Bit_Writer bits;
        for (std::size_t i = 0; i + 1 < head.Used; ++i)
            bits.Put((head.Data[i / 8] >> (7 - i % 8)) & 1, 1);
        bits.Flag(true);
        bits.Put(0xFFFFFFFF, 32);
        bits.Put(0xFFFFFFFF, 32);
        bits.Align();
        Usac_Probe p;
        p.Read_Bits_Of(bits);
        p.Parse_UsacConfig(UINT64_MAX);
        ASSERT_EQ(p.ComplianceTotals[0].size(), 1u);
        EXPECT_EQ(p.ComplianceTotals[0][0].FieldName, "UsacConfig GeneralCompliance");
        EXPECT_TRUE(p.CurrentConfig.ElementList.empty());
    }
    // An AudioPreRoll whose lengths all run past the data.
    for (const unsigned cut : {1u, 2u, 3u, 5u, 8u}) {
        const Config top = Ext_Only(Ext_PreRoll);
        Bytes preroll = Audio_Pre_Roll(Usac_Config_Bytes(top), {Ext_Frame(true, {nullptr})});
        Bytes frame = Ext_Frame(true, {&preroll});
        frame.resize(frame.size() > cut ? frame.size() - cut : 1);
        Track track = Run_Track(Asc(top), {frame, Ext_Frame(true, {nullptr})});
        EXPECT_EQ(track.Field("Format"), "USAC") << cut;
        EXPECT_EQ(track.Aac->CurrentConfig.ElementList.size(), 1u) << cut;
        EXPECT_TRUE(track.Aac->CurrentConfig.Parse_Ok) << cut;
    }
}

} // namespace usac_syntax_test
