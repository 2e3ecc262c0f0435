// The walk of AAC raw data blocks: the block checks (END, channel count, the "file_macroblocks_parse" levels),
// the window layout of ics_info, section data failures, gain control, noise substitution and the fill element
// payloads, on blocks built element by element.
#include "audio/aac/Aac_Probe.h"
#include "parsers/audio/aac/File_Aac.h"
#include "support/Aac_Writer.h"
#include "support/Bit_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace aac_walk_test {

namespace {

using aac_probe::Aac_Probe;
using aac_writer::Bytes;
using bit_writer::Bit_Writer;
using orbicle::File_Aac;
using orbicle::StreamKind;

// A probe set up as an ADTS LC stream at the sampling index, every block walked.
void Lc_Probe(Aac_Probe& p, unsigned sampling_index = 3, unsigned object_type = 2) {
    p.AudioObjectType = static_cast<std::uint8_t>(object_type);
    p.Asc_SamplingFrequencyIndex = static_cast<std::uint8_t>(sampling_index);
    p.Macroblocks_Parse = 1;
}

// An ADTS stream of the blocks (each a frame), read at parse speed 1 with the macroblock level given.
struct Adts_Run {
    Adts_Run(const std::vector<Bytes>& blocks, unsigned channels, int macroblocks = 1, unsigned sampling_index = 3,
             unsigned profile = 1) {
        for (const Bytes& block : blocks) {
            const Bytes frame = aac_writer::Adts_Frame(block, sampling_index, channels, profile);
            Stream.append(frame.begin(), frame.end());
        }
        Run.Config.Set_File_Macroblocks_Parse(macroblocks);
        Run.Run(Stream);
    }
    std::string Audio(const char* name) { return Run.Field(StreamKind::Audio, name); }
    std::string Stream;
    trelvox_test::Container_Run<File_Aac> Run;
};

Bytes Block(const std::vector<void (*)(Bit_Writer&)>& elements) {
    Bit_Writer bits;
    for (const auto element : elements)
        element(bits);
    return bits.Data;
}

void Sce(Bit_Writer& bits) {
    aac_writer::Silent_Sce(bits);
}
void Cpe(Bit_Writer& bits) {
    aac_writer::Silent_Cpe(bits);
}
void End(Bit_Writer& bits) {
    aac_writer::End_Block(bits);
}

// A coupling channel element with one single-channel target and a silent channel stream.
void Cce(Bit_Writer& bits) {
    bits.Put(aac_writer::Cce, 3);
    bits.Put(0, 4); // element_instance_tag
    bits.Put(0, 1); // ind_sw_cce_flag
    bits.Put(0, 3); // num_coupled_elements
    bits.Put(0, 1); // cc_target_is_cpe
    bits.Put(0, 4); // cc_target_tag_select
    bits.Put(0, 4); // cc_domain, gain_element_sign, gain_element_scale
    bits.Put(100, 8);
    aac_writer::Long_Ics_Info(bits, 0);
    aac_writer::No_Tools(bits);
}

// A silent single channel element that carries (empty) gain control data.
void Sce_Gain_Control(Bit_Writer& bits) {
    bits.Put(aac_writer::Sce, 3);
    bits.Put(0, 4);
    bits.Put(100, 8);
    aac_writer::Long_Ics_Info(bits, 0);
    bits.Put(0, 2); // pulse, TNS
    bits.Put(1, 1); // gain_control_data_present
    bits.Put(0, 2); // max_band
}

// A single channel element with one noise section over its only band.
void Sce_Noise(Bit_Writer& bits) {
    bits.Put(aac_writer::Sce, 3);
    bits.Put(1, 4);
    bits.Put(100, 8);
    aac_writer::Long_Ics_Info(bits, 1);
    bits.Put(13, 4); // sect_cb: NOISE_HCB
    bits.Put(1, 5);  // sect_len_incr
    bits.Put(90, 9); // dpcm_noise_nrg, plain for the first noise band
    aac_writer::No_Tools(bits);
}

} // namespace

TEST(AacWalk, BlockChecks) {
    struct Case {
        const char* Name;
        std::vector<Bytes> Blocks;
        unsigned Channels;
        int Macroblocks;
        const char* Errors;
    };
    // Out of data before END: a single channel element, then three zero bits (the start of another one).
    Bit_Writer short_block;
    aac_writer::Silent_Sce(short_block);
    short_block.Align();
    const std::vector<Case> cases = {
        {"one SCE for two channels", {Block({Sce, End}), Block({Sce, End})}, 2, 1, "Incoherent count of channels"},
        {"one CPE for two channels", {Block({Cpe, End}), Block({Cpe, End})}, 2, 1, ""},
        {"END missing, then faulty blocks", {short_block.Data, Block({End}), Block({End})}, 1, 1, "Missing ID_END"},
        {"END missing and one SCE for two channels",
         {short_block.Data, Block({Cpe, End}), Block({Cpe, End})},
         2,
         1,
         "Missing ID_END / Incoherent count of channels"},
        {"only END, configuration 1", {Block({End}), Block({End})}, 1, 1, "Incoherent count of channels"},
        {"only END, configuration 0", {Block({End}), Block({End})}, 0, 1, ""},
        {"a CCE counts one channel", {Block({Sce, Cce, End}), Block({Sce, Cce, End})}, 2, 1, ""},
        {"blocks not walked at -1", {Block({Sce, End}), Block({Sce, End})}, 2, -1, ""},
    };
    for (const Case& c : cases) {
        Adts_Run run(c.Blocks, c.Channels, c.Macroblocks);
        EXPECT_EQ(run.Audio("Errors"), c.Errors) << c.Name;
    }
}

TEST(AacWalk, ChannelCountOfConfigurationZero) {
    Adts_Run run({Block({Sce, Cpe, End}), Block({Sce, Cpe, End}), Block({Sce, Cpe, End})}, 0, 1);
    EXPECT_EQ(run.Audio("Errors"), "");
    EXPECT_EQ(run.Audio("Channel(s)"), "3");
    EXPECT_EQ(run.Run.Parser.Decoded_Channel_Count, 3u);
}

TEST(AacWalk, MacroblockLevelsAndGainControl) {
    // An AudioSpecificConfig (LC, 48 kHz, 1 channel), then raw blocks; the stream is filled after two frames.
    // The third block carries gain control, which the default level no longer reads.
    const std::string config = {0x11, static_cast<char>(0x88)};
    const Bytes plain = Block({Sce, End});
    const Bytes gain = Block({Sce_Gain_Control, End});
    for (const auto& [level, expected] : std::vector<std::pair<int, const char*>>{{-1, ""}, {0, ""}, {1, "Yes"}}) {
        auto parser = std::make_unique<File_Aac>();
        parser->Mode = File_Aac::Mode_AudioSpecificConfig;
        parser->Frames_To_Fill = 2;
        sub_parser_feed::Sub_Parser_Feed feed(std::move(parser), 1.0F);
        feed.Config.Set_File_Macroblocks_Parse(level);
        feed.Frame(config);
        for (const Bytes* block : {&plain, &plain, &gain, &gain})
            feed.Frame(std::string(block->begin(), block->end()));
        feed.Finish();
        EXPECT_EQ(feed.Field(StreamKind::Audio, "GainControl_Present"), expected) << level;
        EXPECT_EQ(static_cast<File_Aac&>(*feed.Sub).Frame_Count, 4u) << level;
    }
    // Every block with gain control: only -1 does not see it.
    for (const auto& [level, expected] : std::vector<std::pair<int, const char*>>{{-1, ""}, {0, "Yes"}}) {
        Adts_Run run({Block({Sce_Gain_Control, End}), Block({Sce_Gain_Control, End})}, 1, level);
        EXPECT_EQ(run.Audio("GainControl_Present"), expected) << level;
        EXPECT_EQ(run.Audio("Errors"), "") << level;
    }
}

TEST(AacWalk, WindowLayout) {
    const auto short_info = [](unsigned grouping) {
        Bit_Writer bits;
        bits.Put(0, 1);
        bits.Put(2, 2); // EIGHT_SHORT_SEQUENCE
        bits.Put(0, 1);
        bits.Put(14, 4);
        bits.Put(grouping, 7);
        return bits.Data;
    };
    {
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(short_info(0x7F));
        p.ics_info();
        EXPECT_EQ(p.num_window_groups, 1);
        EXPECT_EQ(p.window_group_length[0], 8);
        EXPECT_EQ(p.num_swb, 14);
        EXPECT_EQ(p.sect_sfb_offset[0][14], 8 * 128);
        EXPECT_EQ(p.sect_sfb_offset[0][1], 8 * 4);
    }
    {
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(short_info(0));
        p.ics_info();
        EXPECT_EQ(p.num_window_groups, 8);
        for (int g = 0; g < 8; ++g)
            EXPECT_EQ(p.window_group_length[g], 1) << g;
        EXPECT_EQ(p.sect_sfb_offset[7][14], 128);
    }
    {
        // Groups 3 + 1 + 4 from the grouping bits 1 1 0 0 1 1 1.
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(short_info(0x67));
        p.ics_info();
        ASSERT_EQ(p.num_window_groups, 3);
        EXPECT_EQ(p.window_group_length[0], 3);
        EXPECT_EQ(p.window_group_length[1], 1);
        EXPECT_EQ(p.window_group_length[2], 4);
    }
    {
        // 960-line frames at 48 kHz: the offsets above 960 become 960.
        Aac_Probe p;
        Lc_Probe(p);
        p.Frame_Length = 960;
        Bit_Writer bits;
        aac_writer::Long_Ics_Info(bits, 49);
        p.Read_From(bits.Data);
        p.ics_info();
        EXPECT_EQ(p.num_swb, 49);
        EXPECT_EQ(p.sect_sfb_offset[0][48], 928);
        EXPECT_EQ(p.sect_sfb_offset[0][49], 960);
    }
    {
        // AAC Main at 7350 Hz with max_sfb 40: PRED_SFB_MAX 34 prediction bits.
        Aac_Probe p;
        Lc_Probe(p, 12, 1);
        Bit_Writer bits;
        bits.Put(0, 4);
        bits.Put(40, 6);
        bits.Put(1, 1); // predictor_data_present
        bits.Put(0, 1); // predictor_reset
        bits.Put(0, 34);
        bits.Put(0xFF, 8);
        p.Read_From(bits.Data);
        p.ics_info();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - 46);
    }
    {
        // AAC LTP in a common window: two ltp_data, each with min(max_sfb, 40) flags.
        Aac_Probe p;
        Lc_Probe(p, 3, 4);
        p.common_window = 1;
        Bit_Writer bits;
        bits.Put(0, 4);
        bits.Put(45, 6);
        bits.Put(1, 1); // predictor_data_present
        for (int i = 0; i < 2; ++i) {
            bits.Put(1, 1);  // ltp_data_present
            bits.Put(0, 14); // ltp_lag, ltp_coef
            bits.Put(0, 40); // ltp_long_used
        }
        bits.Put(0xFF, 8);
        p.Read_From(bits.Data);
        p.ics_info();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - (11 + 2 * 55));
    }
}

TEST(AacWalk, SectionDataFailures) {
    struct Case {
        unsigned Max_Sfb;
        std::vector<std::pair<unsigned, unsigned>> Sections; // codebook, length increment
        const char* Failure;                                 // "" when the sections are read
    };
    const std::vector<Case> cases = {
        {10, {{1, 4}, {0, 6}}, ""},
        {10, {{1, 11}}, "Section length is too large"},
        {10, {{1, 4}, {2, 0}}, "Section length is zero"},
        {40, {{1, 31}, {1, 9}}, ""}, // an escaped length of 40
        {40, {{1, 31}, {1, 10}}, "Section length is too large"},
        {10, {{1, 4}}, "Size is wrong"},
    };
    for (const Case& c : cases) {
        Aac_Probe p;
        Lc_Probe(p);
        p.max_sfb[0] = static_cast<std::uint8_t>(c.Max_Sfb);
        p.num_window_groups = 1;
        p.window_sequence = 0;
        Bit_Writer bits;
        std::size_t i = 0;
        for (; i < c.Sections.size(); ++i) {
            const auto [codebook, length] = c.Sections[i];
            if (i == 0 || c.Sections[i - 1].second != 31) bits.Put(codebook, 4);
            bits.Put(length, 5);
        }
        p.Read_From(bits.Data);
        p.section_data();
        const std::string failure = c.Failure;
        EXPECT_EQ(p.Is_Element_Usable(), failure.empty()) << c.Max_Sfb << " " << failure;
    }
    {
        // Sections covering the bands: the codebook of each band.
        Aac_Probe p;
        Lc_Probe(p);
        p.max_sfb[0] = 10;
        p.num_window_groups = 1;
        Bit_Writer bits;
        bits.Put(13, 4), bits.Put(4, 5), bits.Put(0, 4), bits.Put(6, 5);
        p.Read_From(bits.Data);
        p.section_data();
        ASSERT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.num_sec[0], 2);
        EXPECT_EQ(p.sfb_cb[0][3], 13);
        EXPECT_EQ(p.sfb_cb[0][4], 0);
        EXPECT_EQ(p.sect_end[0][1], 10);
        EXPECT_EQ(p.Section_Codebook_Record.Noise_Streams, 1u);
    }
    {
        // A section ending beyond the band table: the spectral data is not read.
        Aac_Probe p;
        Lc_Probe(p);
        p.num_window_groups = 1;
        p.num_swb = 49;
        p.num_sec[0] = 1;
        p.sect_cb[0][0] = 1;
        p.sect_start[0][0] = 0;
        p.sect_end[0][0] = 60;
        p.Read_From(Bytes(8, 0));
        p.spectral_data();
        EXPECT_FALSE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
    }
}

TEST(AacWalk, NoiseSubstitution) {
    // The second channel element of the last block has a noise section: "PNS", once.
    Adts_Run noisy({Block({Sce, Sce_Noise, End}), Block({Sce, Sce_Noise, End}), Block({Sce, Sce_Noise, End})}, 2);
    EXPECT_EQ(noisy.Audio("Format_Settings"), "PNS");
    EXPECT_EQ(noisy.Audio("Errors"), "");
    // Noise in the earlier blocks only: none.
    Adts_Run earlier({Block({Sce, Sce_Noise, End}), Block({Sce, Sce_Noise, End}), Block({Sce, Sce, End})}, 2);
    EXPECT_EQ(earlier.Audio("Format_Settings"), "");
}

TEST(AacWalk, FillElementPayloads) {
    // A block of a fill element (its count as given, its payload) and END, read by a probe.
    struct Case {
        const char* Name;
        unsigned Count;               // bytes of the fill element's payload
        void (*Payload)(Bit_Writer&); // its first bits; the rest is zeros
        bool Usable;
    };
    const std::vector<Case> cases = {
        {"count 15 with esc_count 0: 14 bytes", 14, [](Bit_Writer& b) { b.Put(0, 4); }, true},
        {"fill data of one byte", 1, [](Bit_Writer& b) { b.Put(1, 4); }, true},
        {"fill bytes", 6, [](Bit_Writer& b) { b.Put(1, 4), b.Put(0, 4), b.Put(0xA5A5A5A5, 32); }, true},
        {"a data element of 255 + 3 bytes", 263,
         [](Bit_Writer& b) { b.Put(2, 4), b.Put(0, 4), b.Put(255, 8), b.Put(3, 8); }, true},
        {"a data element past its fill element", 10, [](Bit_Writer& b) { b.Put(2, 4), b.Put(0, 4), b.Put(20, 8); },
         false},
        {"data_element_version 1", 5, [](Bit_Writer& b) { b.Put(2, 4), b.Put(1, 4); }, true},
        {"dynamic range, one band", 2, [](Bit_Writer& b) { b.Put(11, 4), b.Put(0, 4), b.Put(0, 8); }, true},
        {"dynamic range past its fill element", 1, [](Bit_Writer& b) { b.Put(11, 4), b.Put(0, 4); }, false},
        {"dynamic range, three bands", 8,
         [](Bit_Writer& b) { b.Put(11, 4), b.Put(0, 2), b.Put(1, 1), b.Put(2, 4), b.Put(0, 4), b.Put(0, 24); }, true},
        {"dynamic range with two groups of excluded channels", 4,
         [](Bit_Writer& b) { b.Put(11, 4), b.Put(0, 1), b.Put(1, 1), b.Put(0x7F, 7), b.Put(1, 1), b.Put(0, 8); }, true},
        {"spatial audio data", 3, [](Bit_Writer& b) { b.Put(12, 4); }, true},
        {"type 0", 3, [](Bit_Writer& b) { b.Put(0, 4); }, true},
        {"type 3", 3, [](Bit_Writer& b) { b.Put(3, 4); }, true},
        {"type 10", 3, [](Bit_Writer& b) { b.Put(10, 4); }, true},
        {"type 15", 3, [](Bit_Writer& b) { b.Put(15, 4); }, true},
    };
    for (const Case& c : cases) {
        Bit_Writer payload;
        c.Payload(payload);
        payload.Align();
        payload.Data.resize(c.Count, 0);
        Bit_Writer block;
        aac_writer::Fill(block, payload);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_EQ(p.Is_Element_Usable(), c.Usable) << c.Name;
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << c.Name;
    }
    {
        // With the excluded channels read, drc_bands_present (set here) leads to its band tops: 1 + 4 + 4 + 2
        // bytes. Reading drc_bands_present straight behind the flag would take a mask bit for it.
        Bit_Writer payload;
        payload.Put(11, 4), payload.Put(0, 1), payload.Put(1, 1);
        payload.Put(0x00, 7), payload.Put(0, 1); // excluded channels, no continuation
        payload.Put(1, 1), payload.Put(1, 4), payload.Put(0, 4), payload.Put(0xFFFF, 16);
        payload.Put(0, 1), payload.Put(0, 16);
        payload.Align();
        Bit_Writer block;
        aac_writer::Fill(block, payload);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_TRUE(p.Is_Element_Usable());
    }
    {
        // A data element of 255 + 255 + 3 bytes (longer than any fill element can be): 513 bytes skipped.
        Bit_Writer payload;
        payload.Put(2, 4), payload.Put(0, 4), payload.Put(255, 8), payload.Put(255, 8), payload.Put(3, 8);
        payload.Data.resize(4 + 513, 0x5A);
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(payload.Data);
        p.extension_payload(0, 0);
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        p.Read_From(Bytes(payload.Data.begin(), payload.Data.end() - 1));
        p.extension_payload(0, 0);
        EXPECT_FALSE(p.Is_Element_Usable());
    }
    {
        // A fill element longer than the block: skipped, and the block has no END.
        Bit_Writer block;
        block.Put(aac_writer::Fil, 3), block.Put(14, 4);
        block.Put(0, 8);
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_FALSE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
    }
    {
        // A data stream element of 255 + 255 bytes, byte-aligned.
        Bit_Writer block;
        block.Put(aac_writer::Dse, 3), block.Put(0, 4), block.Put(1, 1), block.Put(255, 8), block.Put(255, 8);
        block.Align();
        for (int i = 0; i < 510; ++i)
            block.Put(0x5A, 8);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Lc_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
    }
}

TEST(AacWalk, BadBlocksEndCleanly) {
    // Every byte pattern of a short block, at every sampling index: no crash, no read past the block.
    for (unsigned index = 0; index < 16; ++index)
        for (unsigned seed = 0; seed < 64; ++seed) {
            Bytes data(24);
            std::uint32_t x = seed * 2654435761u + index;
            for (std::uint8_t& byte : data) {
                x = x * 1103515245u + 12345u;
                byte = static_cast<std::uint8_t>(x >> 16);
            }
            Aac_Probe p;
            Lc_Probe(p, index, seed % 2 ? 2 : 1);
            p.Read_From(data);
            p.raw_data_block();
            EXPECT_LE(p.Bit_Reader.Bits_Remaining, data.size() * 8);
        }
}

} // namespace aac_walk_test

namespace aac_walk_test {

namespace {

// The ADTS frames of a fixture: (header fields, raw data blocks after the header).
struct Adts_Frame_View {
    unsigned Profile;
    unsigned Sampling_Index;
    unsigned Channels;
    Bytes Payload;
};

std::vector<Adts_Frame_View> Adts_Frames(const std::string& data) {
    std::vector<Adts_Frame_View> frames;
    std::size_t at = 0;
    while (at + 7 <= data.size()) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(data.data() + at);
        const std::size_t size = ((b[3] & 3u) << 11) | (std::size_t(b[4]) << 3) | (b[5] >> 5);
        const std::size_t header = (b[1] & 1) ? 7 : 9;
        if (size < header || at + size > data.size()) break;
        frames.push_back(
            {(b[2] >> 6) & 3u, (b[2] >> 2) & 15u, ((b[2] & 1u) << 2) | (b[3] >> 6), Bytes(b + header, b + size)});
        at += size;
    }
    return frames;
}

} // namespace

TEST(AacWalk, EncoderFixturesWalkToTheirEnd) {
    struct Case {
        const char* File;
        std::size_t Frames;
        unsigned Object_Type;
        std::uint64_t Channels;   // of every block
        std::size_t Noisy_Frames; // frames with a noise section; No_Count: not checked
    };
    constexpr std::size_t No_Count = ~std::size_t{0};
    const std::vector<Case> cases = {
        {"aac-lc-20.aac", 11, 2, 2, No_Count},      {"aac-lc-51.aac", 11, 2, 6, No_Count},
        {"aac-pce-51.aac", 11, 2, 6, No_Count},     {"aac-pns.aac", 11, 2, 2, 10},
        {"aac-main.aac", 95, 1, 1, No_Count},       {"aac-ltp.aac", 95, 4, 1, No_Count},
        {"aac-lc-24k-mono.aac", 0, 2, 1, No_Count},
    };
    for (const Case& c : cases) {
        const std::vector<Adts_Frame_View> frames = Adts_Frames(trelvox_test::Read_Fixture(c.File));
        if (c.Frames != 0) {
            EXPECT_EQ(frames.size(), c.Frames) << c.File;
        }
        ASSERT_FALSE(frames.empty()) << c.File;
        std::size_t index = 0, noisy = 0;
        for (const Adts_Frame_View& frame : frames) {
            // Each block read on its own ends with END on the frame's last byte.
            Aac_Probe p;
            Lc_Probe(p, frame.Sampling_Index, frame.Profile + 1);
            EXPECT_EQ(frame.Profile + 1, c.Object_Type) << c.File;
            p.Adts_Channel_Count = frame.Channels == 0 ? 0 : c.Channels;
            p.Read_From(frame.Payload);
            p.raw_data_block();
            EXPECT_TRUE(p.Is_Element_Usable()) << c.File << " frame " << index;
            EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << c.File << " frame " << index;
            EXPECT_EQ(p.Decoded_Channel_Count, c.Channels) << c.File << " frame " << index;
            if (p.Section_Codebook_Record.Noise_Streams != 0) ++noisy;
            ++index;
        }
        if (c.Noisy_Frames != No_Count) {
            EXPECT_EQ(noisy, c.Noisy_Frames) << c.File;
        }
        // The file read whole: every frame counted, no error.
        trelvox_test::Container_Run<File_Aac> run;
        run.Config.Set_File_Macroblocks_Parse(1);
        run.Run(trelvox_test::Read_Fixture(c.File));
        EXPECT_EQ(run.Parser.Frame_Count, frames.size()) << c.File;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Errors"), "") << c.File;
        EXPECT_EQ(run.Field(StreamKind::Audio, "Channel(s)"), std::to_string(c.Channels)) << c.File;
    }
}

TEST(AacWalk, ProgramConfigurationInTheBlocks) {
    trelvox_test::Container_Run<File_Aac> run;
    run.Config.Set_File_Macroblocks_Parse(1);
    run.Run(trelvox_test::Read_Fixture("aac-pce-51.aac"));
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Channel(s)", "6"},
        {"ChannelPositions", "Front: L C R, Side: C, Back: L R"},
        {"ChannelPositions/String2", "3/1/2"},
        {"ChannelLayout", "L R C Cs Lrs Rrs"},
        {"Errors", ""}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name;
    EXPECT_EQ(run.Field(StreamKind::General, "Comment"), "Lavc");
}

} // namespace aac_walk_test
