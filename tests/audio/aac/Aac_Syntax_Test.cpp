// The AAC configuration syntax below the AudioSpecificConfig, built bit by bit: program configurations with their
// channel positions, the general-audio, low-delay, lossless and small object-type configurations, SBR headers
// and the SBR frequency band tables.
#include "audio/aac/Aac_Probe.h"
#include "config/Global_Config.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/aac/Sbr_Header.h"
#include "support/Bit_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aac_syntax_test {

namespace {

using orbicle::File_Aac;
using orbicle::StreamKind;
using Bytes = std::vector<std::uint8_t>;
using aac_probe::Aac_Probe;
using Fields = std::vector<std::pair<const char*, const char*>>;

// One element of a program configuration's front, side or back list.
struct Pce_Element {
    bool Is_Cpe = false;
};

struct Pce_Spec {
    unsigned Object_Type = 1; // LC
    unsigned Sampling_Index = 3;
    std::vector<Pce_Element> Front, Side, Back;
    unsigned Lfe = 0;
    std::string Comment;
};

// A program_config_element, byte-aligned from its first bit, then its comment.
void Put_Pce(bit_writer::Bit_Writer& bits, const Pce_Spec& pce) {
    bits.Put(0, 4); // element_instance_tag
    bits.Put(pce.Object_Type, 2);
    bits.Put(pce.Sampling_Index, 4);
    bits.Put(pce.Front.size(), 4);
    bits.Put(pce.Side.size(), 4);
    bits.Put(pce.Back.size(), 4);
    bits.Put(pce.Lfe, 2);
    bits.Put(0, 3); // num_assoc_data_elements
    bits.Put(0, 4); // num_valid_cc_elements
    bits.Put(0, 3); // no mixdowns
    for (const auto* list : {&pce.Front, &pce.Side, &pce.Back})
        for (const Pce_Element& e : *list) {
            bits.Flag(e.Is_Cpe);
            bits.Put(0, 4);
        }
    for (unsigned i = 0; i < pce.Lfe; ++i)
        bits.Put(i, 4);
    bits.Align();
    bits.Put(pce.Comment.size(), 8);
    for (const char c : pce.Comment)
        bits.Put(static_cast<std::uint8_t>(c), 8);
}

Bytes Pce_Bytes(const Pce_Spec& pce) {
    bit_writer::Bit_Writer bits;
    Put_Pce(bits, pce);
    return bits.Data;
}

const Pce_Element Sce{false};
const Pce_Element Cpe{true};

} // namespace

// ---- Program configuration ----

TEST(AacSyntax, ProgramConfigurationPositions) {
    struct Case {
        const char* Name;
        Pce_Spec Pce;
        Fields Expected;
    };
    const std::vector<Case> cases = {
        {"5.1, the back pair read as the side one",
         {1, 3, {Sce, Cpe}, {}, {Cpe}, 1, ""},
         {{"Channel(s)", "6"},
          {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
          {"ChannelPositions/String2", "3/2/0.1"},
          {"ChannelLayout", "C L R Ls Rs LFE"}}},
        {"6.1 with a back SCE",
         {1, 3, {Sce, Cpe}, {}, {Cpe, Sce}, 1, ""},
         {{"Channel(s)", "7"},
          {"ChannelPositions", "Front: L C R, Side: L R, Back: C, LFE"},
          {"ChannelPositions/String2", "3/2/1.1"},
          {"ChannelLayout", "C L R Ls Rs Cs LFE"}}},
        {"four front SCEs",
         {1, 3, {Sce, Sce, Sce, Sce}, {}, {}, 0, ""},
         {{"Channel(s)", "4"},
          {"ChannelPositions", "Front:4"},
          {"ChannelPositions/String2", "4/0/0"},
          {"ChannelLayout", "? ? ? ?"}}},
        {"two LFE elements",
         {1, 3, {Cpe}, {}, {}, 2, ""},
         {{"Channel(s)", "4"},
          {"ChannelPositions", "Front: L R, LFE LFE2"},
          {"ChannelPositions/String2", "2/0/0.1"},
          {"ChannelLayout", "L R LFE LFE2"}}},
        {"ffmpeg's 5.0 PCE",
         {1, 3, {Cpe, Sce}, {Sce}, {Cpe}, 0, "Lavc"},
         {{"Channel(s)", "6"},
          {"ChannelPositions", "Front: L C R, Side: C, Back: L R"},
          {"ChannelPositions/String2", "3/1/2"},
          {"ChannelLayout", "L R C Cs Lrs Rrs"},
          {"Format", "AAC"},
          {"Format_Profile", "LC"},
          {"CodecID", "2"},
          {"SamplingRate", "48000"}}},
        {"five front channels in three elements, index 15",
         {0, 15, {Cpe, Sce, Cpe}, {}, {}, 0, ""},
         {{"ChannelPositions", "Front: L Lc C Rc R"},
          {"ChannelLayout", "Lc Rc C L R"},
          {"Format_Profile", "Main"},
          {"SamplingRate", "57600"}}},
    };
    for (const Case& c : cases) {
        Aac_Probe p;
        p.Read_From(Pce_Bytes(c.Pce));
        p.program_config_element();
        EXPECT_TRUE(p.Is_Element_Usable()) << c.Name;
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << c.Name;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(p.Info(name), value) << c.Name << ": " << name;
        EXPECT_EQ(p.General("Comment"), c.Pce.Comment.empty() ? "(none)" : c.Pce.Comment) << c.Name;
    }
}

TEST(AacSyntax, ProgramConfigurationRefused) {
    {
        Aac_Probe p;
        p.Read_From(Pce_Bytes({1, 13, {Cpe}, {}, {}, 0, ""}));
        p.program_config_element();
        EXPECT_FALSE(p.Is_Element_Usable()) << "sampling frequency / channels";
        EXPECT_TRUE(p.Infos.empty());
    }
    {
        // 15 front pairs, 15 side pairs: more than 24 channels.
        Aac_Probe p;
        p.Read_From(Pce_Bytes({1, 3, std::vector<Pce_Element>(15, Cpe), std::vector<Pce_Element>(15, Cpe), {}, 0, ""}));
        p.program_config_element();
        EXPECT_FALSE(p.Is_Element_Usable());
        EXPECT_TRUE(p.Infos.empty());
    }
    {
        // A comment longer than the data: the element is untrusted, nothing is filled, nothing is over-read.
        Bytes bytes = Pce_Bytes({1, 3, {Cpe}, {}, {}, 0, "Lavc"});
        bytes.resize(bytes.size() - 2);
        Aac_Probe p;
        p.Read_From(bytes);
        p.program_config_element();
        EXPECT_FALSE(p.Is_Element_Usable());
        EXPECT_EQ(p.Info("Channel(s)"), "(none)");
    }
}

TEST(AacSyntax, ProgramConfigurationAfterTheConfiguration) {
    // AudioObjectType and the sampling index are kept; the PCE adds the channel description.
    Aac_Probe p;
    p.AudioObjectType = 4;
    p.Asc_SamplingFrequencyIndex = 6;
    p.Stream_Clock_Rate = 24000;
    p.Read_From(Pce_Bytes({1, 3, {Sce, Cpe}, {}, {Cpe}, 1, ""}));
    p.program_config_element();
    EXPECT_EQ(p.AudioObjectType, 4);
    EXPECT_EQ(p.Asc_SamplingFrequencyIndex, 6);
    EXPECT_EQ(p.Info("SamplingRate"), "24000");
    EXPECT_EQ(p.Info("Format_Profile"), "LTP");
    EXPECT_EQ(p.Info("Channel(s)"), "6");

    // SBR and PS signalled before the PCE: the description stays HE-AACv2.
    Aac_Probe q;
    q.Stream_Clock_Rate = 24000;
    q.Asc_SamplingFrequencyIndex = 6;
    q.AudioObjectType = 2;
    q.Infos["Format_Settings_SBR"] = u"Yes (Explicit)";
    q.Infos["Format_Settings_PS"] = u"Yes (Explicit)";
    q.Read_From(Pce_Bytes({1, 6, {Sce}, {}, {}, 0, ""}));
    q.program_config_element();
    EXPECT_EQ(q.Info("Format_Profile"), "HE-AACv2");
    EXPECT_EQ(q.Info("SamplingRate"), "48000");
    EXPECT_EQ(q.Info("Channel(s)"), "2");
    EXPECT_EQ(q.Info("Codec"), "AAC LC-SBR-PS");

    // No_Channel_Fields: the container gives the channels.
    Aac_Probe r;
    r.No_Channel_Fields = true;
    r.Read_From(Pce_Bytes({1, 3, {Sce, Cpe}, {}, {Cpe}, 1, ""}));
    r.program_config_element();
    EXPECT_EQ(r.Info("Channel(s)"), "(none)");
    EXPECT_EQ(r.Info("Format"), "AAC");
}

TEST(AacSyntax, ConfigurationWithProgramConfigurationThroughTheFeed) {
    bit_writer::Bit_Writer bits;
    bits.Put(2, 5), bits.Put(3, 4), bits.Put(0, 4); // LC, 48 kHz, channel configuration 0
    bits.Put(0, 3);                                 // frameLengthFlag, dependsOnCoreCoder, extensionFlag
    Put_Pce(bits, {1, 3, {Cpe, Sce}, {Sce}, {Cpe}, 0, "Lavc"});
    auto parser = std::make_unique<File_Aac>();
    parser->Mode = File_Aac::Mode_AudioSpecificConfig;
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser));
    feed.Frame(std::string(bits.Data.begin(), bits.Data.end()));
    feed.Finish();
    EXPECT_EQ(feed.Field(StreamKind::Audio, "Channel(s)"), "6");
    EXPECT_EQ(feed.Field(StreamKind::Audio, "ChannelLayout"), "L R C Cs Lrs Rrs");
    EXPECT_EQ(feed.Field(StreamKind::General, "Comment"), "Lavc");
}

// ---- Object-type configurations ----

TEST(AacSyntax, GeneralAudioConfiguration) {
    struct Case {
        const char* Name;
        unsigned Type;
        unsigned Bits;
        unsigned Width;
        std::uint16_t Frame_Length;
        std::uint64_t Left;
    };
    // frameLengthFlag, dependsOnCoreCoder, extensionFlag first.
    const std::vector<Case> cases = {
        {"960 lines", 2, 0b100, 3, 960, 0},
        {"core coder delay", 2, (0b010u << 14) | 0x1234, 17, 1024, 0},
        {"layer number of type 6", 6, 0b000101, 6, 1024, 0},
        {"ER LC extension flags", 17, 0b001'111'0, 7, 1024, 0},
        {"low delay 480", 23, 0b100, 3, 480, 0},
    };
    for (const Case& c : cases) {
        bit_writer::Bit_Writer bits;
        bits.Put(c.Bits, c.Width);
        bits.Put(0xA5, 8); // what follows the configuration
        Aac_Probe p;
        p.AudioObjectType = static_cast<std::uint8_t>(c.Type);
        p.Asc_ChannelConfiguration = 2;
        p.Read_From(bits.Data);
        p.GASpecificConfig();
        EXPECT_TRUE(p.Is_Element_Usable()) << c.Name;
        EXPECT_EQ(p.Frame_Length, c.Frame_Length) << c.Name;
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 8u + (bits.Data.size() * 8 - c.Width - 8)) << c.Name;
    }
    // extensionFlag3 set: the rest is not parsed.
    bit_writer::Bit_Writer bits;
    bits.Put(0b0011, 4), bits.Put(0xFFFF, 16);
    Aac_Probe p;
    p.AudioObjectType = 2;
    p.Asc_ChannelConfiguration = 2;
    p.Read_From(bits.Data);
    p.GASpecificConfig();
    EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
}

TEST(AacSyntax, LowDelayConfiguration) {
    {
        // Extension lengths 15 + 255 + 1000 bytes.
        bit_writer::Bit_Writer bits;
        bits.Put(0, 4);  // frameLengthFlag and the resilience flags
        bits.Put(0, 1);  // ldSbrPresentFlag
        bits.Put(1, 4);  // eldExtType
        bits.Put(15, 4); // eldExtLen
        bits.Put(255, 8);
        bits.Put(1000, 16);
        for (int i = 0; i < 1270; ++i)
            bits.Put(0x5A, 8);
        bits.Put(0, 4); // ELDEXT_TERM
        bits.Put(0, 1);
        Aac_Probe p;
        p.Asc_ChannelConfiguration = 1;
        p.Read_From(bits.Data);
        p.ELDSpecificConfig();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - (5 + 4 + 4 + 8 + 16 + 1270 * 8 + 4));
    }
    {
        // ldSbrPresentFlag with channel configuration 0 reads no SBR header; with 2, one.
        for (const unsigned configuration : {0u, 2u}) {
            bit_writer::Bit_Writer bits;
            bits.Put(0, 4), bits.Put(1, 1), bits.Put(0, 2);
            if (configuration == 2) bits.Put(0, 16); // an SBR header without extras
            bits.Put(0, 4);                          // ELDEXT_TERM
            bits.Align();
            Aac_Probe p;
            p.Asc_ChannelConfiguration = static_cast<std::uint8_t>(configuration);
            p.Read_From(bits.Data);
            p.ELDSpecificConfig();
            EXPECT_TRUE(p.Is_Element_Usable()) << configuration;
            EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - (configuration == 2 ? 27 : 11))
                << configuration;
        }
    }
    {
        // A length running past the configuration: a recorded message, nothing read past it.
        bit_writer::Bit_Writer bits;
        bits.Put(0, 5), bits.Put(2, 4), bits.Put(15, 4), bits.Put(255, 8), bits.Put(0xFFFF, 16), bits.Put(0, 3);
        Aac_Probe p;
        p.Asc_ChannelConfiguration = 1;
        p.Read_From(bits.Data);
        p.ELDSpecificConfig();
        EXPECT_FALSE(p.Is_Element_Usable());
    }
}

namespace {

struct Als_Spec {
    unsigned Junk_Bytes = 0;
    std::uint16_t Channels = 1;
    unsigned File_Type = 0;
    bool Chan_Sort = false;
    Bytes Header;
    std::uint32_t Header_Size_Override = 0; // 0: the header's size
};

Bytes Als_Bytes(const Als_Spec& als) {
    bit_writer::Bit_Writer bits;
    for (unsigned i = 0; i < als.Junk_Bytes; ++i)
        bits.Put(0x11, 8);
    bits.Put(0x414C5300, 32);
    bits.Put(44100, 32); // samp_freq
    bits.Put(1000, 32);  // samples
    bits.Put(als.Channels, 16);
    bits.Put(als.File_Type, 3);
    bits.Put(1, 3);     // resolution
    bits.Put(0, 2);     // floating, msb_first
    bits.Put(2047, 16); // frame_length
    bits.Put(0, 8);     // random_access
    bits.Put(0, 2);     // ra_flag
    bits.Put(0, 1 + 2 + 1 + 10 + 2 + 1 + 1 + 1 + 1);
    bits.Put(0, 1); // chan_config
    bits.Flag(als.Chan_Sort);
    bits.Put(0, 1 + 1 + 5 + 1); // crc_enabled, RLSLMS, reserved, aux_data_enabled
    if (als.Chan_Sort) {
        unsigned width = 0;
        while ((1u << width) < als.Channels + 1u)
            ++width;
        for (unsigned c = 0; c <= als.Channels; ++c)
            bits.Put(c, width);
    }
    bits.Align();
    bits.Put(als.Header_Size_Override ? als.Header_Size_Override : als.Header.size(), 32);
    bits.Put(0, 32); // trailer_size
    bits.Bytes(als.Header);
    return bits.Data;
}

// A WAVE header of 2 channels at 44100 Hz, 16 bits, with an empty data chunk.
Bytes Wave_Header() {
    const std::string text =
        std::string("RIFF") + std::string("\x24\x00\x00\x00", 4) + "WAVEfmt " +
        std::string("\x10\x00\x00\x00\x01\x00\x02\x00\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00", 20) + "data" +
        std::string("\x00\x00\x00\x00", 4);
    return Bytes(text.begin(), text.end());
}

} // namespace

TEST(AacSyntax, LosslessConfiguration) {
    {
        Aac_Probe p;
        p.Read_From(Als_Bytes({3, 1, 1, false, Wave_Header(), 0}));
        p.ALSSpecificConfig();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        EXPECT_EQ(p.Info("Channel(s)"), "2");
        EXPECT_EQ(p.Stream_Clock_Rate, 44100u);
        EXPECT_EQ(p.Asc_ChannelConfiguration, 0);
        EXPECT_EQ(p.Asc_SamplingFrequencyIndex, 255);
        EXPECT_EQ(p.Count_Streams(StreamKind::Audio), 1u) << "the nested RIFF parser's streams are not merged";
    }
    {
        // Three bytes before the identifier are skipped bit by bit; channels 0 with chan_sort reads one 0-bit
        // position.
        Aac_Probe p;
        p.Read_From(Als_Bytes({3, 0, 0, true, {}, 0}));
        p.ALSSpecificConfig();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        EXPECT_EQ(p.Info("Channel(s)"), "1");
    }
    {
        // A header size beyond the element.
        Aac_Probe p;
        p.Read_From(Als_Bytes({0, 1, 1, false, Wave_Header(), 0xFFFFFFFF}));
        p.ALSSpecificConfig();
        EXPECT_FALSE(p.Is_Element_Usable());
        EXPECT_EQ(p.Info("Channel(s)"), "(none)");
    }
    {
        // No identifier: every bit is passed over, nothing is created.
        Aac_Probe p;
        p.Read_From(Bytes(40, 0x22));
        p.ALSSpecificConfig();
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        EXPECT_EQ(p.Info("Channel(s)"), "(none)");
    }
}

TEST(AacSyntax, SmallConfigurations) {
    struct Case {
        unsigned Type;
        unsigned Channel_Configuration;
        std::uint64_t Bits; // the configuration's bits, left-aligned in Width
        unsigned Width;
    };
    const std::vector<Case> cases = {
        {8, 1, 0b1'1'00'000, 7},         // CELP base layer, RPE
        {8, 1, 0b1'0'00'00000'00'0, 12}, // CELP base layer, MPE
        {8, 1, 0b0'1'00, 4},             // CELP BWS layer
        {9, 1, 0b1'0'00'0, 5},           // HVXC
        {9, 1, 0b0, 1},                  // HVXC enhancement layer
        {12, 1, 0, 30},                  // TTS
        {24, 1, 0b1'1'000'000, 8},       // ER CELP with SilenceCompression
        {25, 1, 0b1'0'00'1'0, 6},        // ER HVXC with var_ScalableFlag
        {26, 1, 0b1'10ull << 32, 35},    // parametric: HVXC and HILN configurations
        {27, 1, 0b0'1'00, 4},            // HILN enhancement
        {28, 2, 0b00'0000'00'00, 10},    // SSC with mode_ext
        {28, 1, 0b00'0000'00, 8},        // SSC mono
        {32, 1, 0b1, 1},                 // MPEG-1/2
        {35, 1, 0, 16},                  // DST
        {37, 1, 0, 9},                   // SLS
    };
    for (const Case& c : cases) {
        bit_writer::Bit_Writer bits;
        bits.Put(c.Bits, c.Width);
        bits.Put(0x5A, 8);
        Aac_Probe p;
        p.AudioObjectType = static_cast<std::uint8_t>(c.Type);
        p.Asc_ChannelConfiguration = static_cast<std::uint8_t>(c.Channel_Configuration);
        p.Read_From(bits.Data);
        p.Parse_Specific_Config(-1);
        EXPECT_TRUE(p.Is_Element_Usable()) << c.Type << " / " << c.Width;
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - c.Width) << c.Type << " / " << c.Width;
    }
}

// ---- SBR ----

TEST(AacSyntax, SbrHeader) {
    {
        bit_writer::Bit_Writer bits;
        bits.Put(1, 1), bits.Put(5, 4), bits.Put(9, 4), bits.Put(3, 3), bits.Put(0, 2), bits.Put(0, 2);
        Aac_Probe p;
        orbicle::Sbr_Header header;
        header.bs_freq_scale = 0;
        p.Current_Sbr_Header = &header;
        p.Read_From(bits.Data);
        p.sbr_header();
        EXPECT_EQ(header.bs_amp_res, 1);
        EXPECT_EQ(header.bs_start_freq, 5);
        EXPECT_EQ(header.bs_stop_freq, 9);
        EXPECT_EQ(header.bs_xover_band, 3);
        EXPECT_EQ(header.bs_freq_scale, 2) << "defaults without bs_header_extra_1";
        EXPECT_EQ(header.bs_alter_scale, 1);
        EXPECT_EQ(header.bs_noise_bands, 2);
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
    }
    {
        bit_writer::Bit_Writer bits;
        bits.Put(0, 1), bits.Put(1, 4), bits.Put(2, 4), bits.Put(0, 3), bits.Put(0, 2), bits.Put(3, 2);
        bits.Put(1, 2), bits.Put(0, 1), bits.Put(3, 2); // extra 1
        bits.Put(0, 6);                                 // extra 2
        bits.Align();
        Aac_Probe p;
        orbicle::Sbr_Header header;
        p.Current_Sbr_Header = &header;
        p.Read_From(bits.Data);
        p.sbr_header();
        EXPECT_EQ(header.bs_freq_scale, 1);
        EXPECT_EQ(header.bs_alter_scale, 0);
        EXPECT_EQ(header.bs_noise_bands, 3);
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 5u);
    }
}

TEST(AacSyntax, SbrFrequencyTables) {
    const auto header = [](unsigned start, unsigned stop, unsigned xover, unsigned scale = 2, unsigned alter = 1,
                           unsigned noise = 2) {
        orbicle::Sbr_Header h;
        h.bs_start_freq = static_cast<std::uint8_t>(start);
        h.bs_stop_freq = static_cast<std::uint8_t>(stop);
        h.bs_xover_band = static_cast<std::uint8_t>(xover);
        h.bs_freq_scale = static_cast<std::uint8_t>(scale);
        h.bs_alter_scale = static_cast<std::uint8_t>(alter);
        h.bs_noise_bands = static_cast<std::uint8_t>(noise);
        return h;
    };
    // The rates SBR runs at; below about 11.5 kHz none.
    for (const auto& [rate, usable] : std::vector<std::pair<std::uint32_t, bool>>{{48000, true},
                                                                                  {44100, true},
                                                                                  {32000, true},
                                                                                  {24000, true},
                                                                                  {22050, true},
                                                                                  {16000, true},
                                                                                  {11025, false}}) {
        orbicle::Sbr_Header h = header(5, 9, 0);
        EXPECT_EQ(h.Derive_Frequency_Tables(rate, false), usable) << rate;
    }
    {
        // At 44100 Hz: startMin 12 and offset 2 give k0 14; stopMin 23 and the nine narrowest of its widths
        // (2, 2, 2, 2, 3, 3, 3, 3, 4) give k2 47, a span of 33. One more width (4) makes 37: above 35, refused.
        orbicle::Sbr_Header h = header(5, 9, 0);
        ASSERT_TRUE(h.Derive_Frequency_Tables(44100, false));
        EXPECT_EQ(h.k0, 14);
        EXPECT_EQ(h.k2, 47);
        EXPECT_EQ(h.kx, 14);
        EXPECT_EQ(h.num_env_bands[1], h.master_band_count);
        EXPECT_EQ(h.num_env_bands[0], h.num_env_bands[1] - h.num_env_bands[1] / 2);
        EXPECT_GE(h.num_noise_bands, 1);
        EXPECT_LE(h.num_noise_bands, 5);
        orbicle::Sbr_Header wide = header(5, 10, 0);
        EXPECT_FALSE(wide.Derive_Frequency_Tables(44100, false));
        // bs_stop_freq 14 and 15: twice and three times k0.
        orbicle::Sbr_Header twice = header(5, 14, 0);
        ASSERT_TRUE(twice.Derive_Frequency_Tables(44100, false));
        EXPECT_EQ(twice.k2, 28);
        orbicle::Sbr_Header thrice = header(5, 15, 0);
        ASSERT_TRUE(thrice.Derive_Frequency_Tables(44100, false));
        EXPECT_EQ(thrice.k2, 42);
    }
    {
        // bs_noise_bands 0 gives one noise band.
        orbicle::Sbr_Header h = header(5, 9, 0, 2, 1, 0);
        ASSERT_TRUE(h.Derive_Frequency_Tables(48000, false));
        EXPECT_EQ(h.num_noise_bands, 1);
    }
    {
        // Linear tables and the crossover beyond the master table.
        orbicle::Sbr_Header linear = header(5, 9, 0, 0, 0);
        ASSERT_TRUE(linear.Derive_Frequency_Tables(48000, false));
        EXPECT_EQ(linear.master_band_count, 2 * ((linear.k2 - linear.k0) / 2));
        // At 48000 Hz, start 0 and stop 14 (k0 7, k2 14), linear in steps of 2: four bands (7, 8, 10, 12, 14);
        // the crossover may be 3, not 4.
        orbicle::Sbr_Header narrow = header(0, 14, 3, 0, 1);
        ASSERT_TRUE(narrow.Derive_Frequency_Tables(48000, false));
        EXPECT_EQ(narrow.master_band_count, 4);
        EXPECT_EQ(narrow.kx, 12);
        orbicle::Sbr_Header beyond = header(0, 14, 4, 0, 1);
        EXPECT_FALSE(beyond.Derive_Frequency_Tables(48000, false));
    }
    {
        // USAC 4:1: the offsets and limits of ratio mode 1, the same function.
        // At 48000 Hz (index 3): startMin 11 and the ratio-1 offset 14 give k0 25, stop 14 twice that; one region
        // of ten bands.
        orbicle::Sbr_Header h = header(15, 14, 0);
        h.sbr_ratio_mode = 1;
        ASSERT_TRUE(h.Derive_Frequency_Tables(48000, true));
        EXPECT_EQ(h.k0, 25);
        EXPECT_EQ(h.k2, 50);
        EXPECT_EQ(h.master_band_count, 10);
        EXPECT_EQ(h.num_noise_bands, 2);
        // The same header in ratio mode 0 starts at 11 + 20.
        orbicle::Sbr_Header aac = header(15, 14, 0);
        ASSERT_TRUE(aac.Derive_Frequency_Tables(48000, false));
        EXPECT_EQ(aac.k0, 31);
    }
    // Every header value: never a crash, never a band count beyond the tables.
    for (unsigned start = 0; start < 16; ++start)
        for (unsigned stop = 0; stop < 16; ++stop)
            for (unsigned xover = 0; xover < 8; ++xover)
                for (unsigned scale = 0; scale < 4; ++scale)
                    for (unsigned alter = 0; alter < 2; ++alter)
                        for (const std::uint32_t rate : {96000u, 44100u, 22050u, 16000u})
                            for (const int mode : {0, 1}) {
                                orbicle::Sbr_Header h = header(start, stop, xover, scale, alter, 3);
                                h.sbr_ratio_mode = mode;
                                if (!h.Derive_Frequency_Tables(rate, mode == 1)) continue;
                                ASSERT_LE(h.master_band_count, 64);
                                ASSERT_LE(h.kx, 32);
                                ASSERT_LE(h.num_noise_bands, 5);
                                ASSERT_LT(h.k0, h.k2);
                            }
}

} // namespace aac_syntax_test
