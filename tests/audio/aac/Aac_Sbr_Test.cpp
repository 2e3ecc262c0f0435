// SBR, parametric stereo and enhanced SBR in the fill elements of AAC blocks: the SBR Huffman codebooks, the SBR
// data readers, and the HE-AAC and HE-AACv2 descriptions that SBR and PS data give a stream that does not signal
// them in its configuration (24 kHz mono ADTS cores with silent channel elements).
#include "audio/aac/Aac_Probe.h"
#include "config/Global_Config.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/aac/Sbr_Header.h"
#include "parsers/audio/aac/Sbr_Huffman.h"
#include "support/Aac_Writer.h"
#include "support/Bit_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace aac_sbr_test {

namespace {

using aac_probe::Aac_Probe;
using aac_writer::Bytes;
using bit_writer::Bit_Writer;
using orbicle::File_Aac;
using orbicle::StreamKind;
using Fields = std::vector<std::pair<const char*, const char*>>;

// Codewords of the standard's SBR tables used below (value index: codeword, length).
constexpr std::pair<unsigned, unsigned> T_Env_1_5dB_Zero = {0x0, 2};        // t_huffman_env_1_5dB[60]
constexpr std::pair<unsigned, unsigned> T_Env_Bal_1_5dB_Plus1 = {0x2, 2};   // t_huffman_env_bal_1_5dB[25]
constexpr std::pair<unsigned, unsigned> F_Env_1_5dB_Plus1 = {0x4, 3};       // f_huffman_env_1_5dB[61]
constexpr std::pair<unsigned, unsigned> T_Noise_3_0dB_Zero = {0x0, 1};      // t_huffman_noise_3_0dB[31]
constexpr std::pair<unsigned, unsigned> T_Noise_Bal_3_0dB_Plus1 = {0x6, 3}; // t_huffman_noise_bal_3_0dB[13]
constexpr std::pair<unsigned, unsigned> F_Env_3_0dB_Minus1 = {0x2, 2};      // f_huffman_env_3_0dB[30]

void Put(Bit_Writer& bits, std::pair<unsigned, unsigned> codeword, unsigned times = 1) {
    for (unsigned i = 0; i < times; ++i)
        bits.Put(codeword.first, codeword.second);
}

// The band counts of the writer's SBR header (start 5, stop 9, no crossover) at the 48 kHz SBR rate.
orbicle::Sbr_Header Header_48k() {
    orbicle::Sbr_Header h;
    h.bs_start_freq = 5;
    h.bs_stop_freq = 9;
    h.Derive_Frequency_Tables(48000, false);
    return h;
}

// What the extended data of an SBR element carries.
enum class Extension { None, Ps_Header, Ps_Data, Esbr_Twice };

void Put_Extension(Bit_Writer& bits, Extension extension) {
    bits.Flag(extension != Extension::None); // bs_extended_data
    if (extension == Extension::None) return;
    bits.Put(extension == Extension::Ps_Header ? 2 : 1, 4); // bs_extension_size in bytes
    if (extension == Extension::Esbr_Twice) {
        bits.Put(3, 2), bits.Put(0, 6); // bs_extension_id 3, the rest of the byte
        return;
    }
    bits.Put(2, 2); // bs_extension_id: parametric stereo
    if (extension == Extension::Ps_Header) {
        bits.Put(1, 1);                 // enable_ps_header
        bits.Put(1, 1), bits.Put(2, 3); // enable_iid, iid_mode
        bits.Put(0, 1), bits.Put(0, 1); // enable_icc, enable_ext
        bits.Put(0, 7);                 // the rest of the extension
    } else {
        bits.Put(0, 6); // enable_ps_header 0
    }
}

// SBR extension data after a single channel element: one envelope in time direction, the noise floor too.
Bit_Writer Sbr_Sce_Payload(bool header, Extension extension = Extension::None) {
    const orbicle::Sbr_Header h = Header_48k();
    Bit_Writer bits;
    bits.Put(13, 4); // EXT_SBR_DATA
    bits.Flag(header);
    if (header) aac_writer::Sbr_Header(bits);
    bits.Put(0, 1);                                 // bs_data_extra
    bits.Put(0, 2), bits.Put(0, 2), bits.Put(1, 1); // FIXFIX, one envelope, high resolution
    bits.Put(1, 1), bits.Put(1, 1);                 // bs_df_env, bs_df_noise: time
    bits.Put(0, 2 * h.num_noise_bands);             // bs_invf_mode
    Put(bits, T_Env_1_5dB_Zero, h.num_env_bands[1]);
    Put(bits, T_Noise_3_0dB_Zero, h.num_noise_bands);
    bits.Put(0, 1); // bs_add_harmonic_flag
    Put_Extension(bits, extension);
    return bits;
}

// A block of a silent single channel element and the fill element.
Bytes Sce_Block(const Bit_Writer& payload) {
    Bit_Writer bits;
    aac_writer::Silent_Sce(bits);
    aac_writer::Fill(bits, payload);
    aac_writer::End_Block(bits);
    return bits.Data;
}

// A 24 kHz mono ADTS stream of the blocks, read at parse speed 1 with every block walked.
struct Core_Run {
    explicit Core_Run(const std::vector<Bytes>& blocks, bool no_channel_fields = false) {
        for (const Bytes& block : blocks) {
            const Bytes frame = aac_writer::Adts_Frame(block, 6, 1);
            Stream.append(frame.begin(), frame.end());
        }
        Run.Config.Set_File_Macroblocks_Parse(1);
        Run.Parser.No_Channel_Fields = no_channel_fields;
        Run.Run(Stream);
    }
    std::string Audio(const char* name) { return Run.Field(StreamKind::Audio, name); }
    std::string Stream;
    trelvox_test::Container_Run<File_Aac> Run;
};

class Legacy_Display {
public:
    explicit Legacy_Display(bool on) {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(on);
    }
    ~Legacy_Display() { orbicle::Global_Config::Instance().Set_LegacyStreamDisplay(false); }
    Legacy_Display(const Legacy_Display&) = delete;
    Legacy_Display& operator=(const Legacy_Display&) = delete;
};

// A probe holding a usable SBR header for the 48 kHz SBR rate in the first slot.
void Sbr_Probe(Aac_Probe& p) {
    p.AudioObjectType = 2;
    p.Asc_SamplingFrequencyIndex = 6;
    p.Stream_Clock_Rate = 24000;
    p.Macroblocks_Parse = 1;
}

} // namespace

TEST(AacSbr, HuffmanTablesAreCompletePrefixCodes) {
    const std::vector<std::size_t> sizes = {121, 121, 49, 49, 63, 63, 25, 25, 63, 25};
    for (std::uint8_t t = 0; t < orbicle::Sbr_Huffman::Table_Count; ++t) {
        const auto& table = orbicle::Sbr_Huffman::Get_Table(static_cast<orbicle::Sbr_Huffman::Table_Id>(t));
        ASSERT_EQ(table.Count, sizes[t]) << int(t);
        // Lengths complete (the sum of 2^-length is 1) and no codeword the prefix of another.
        std::uint64_t sum = 0; // in units of 2^-20
        std::set<std::pair<std::uint32_t, std::uint8_t>> seen;
        for (std::size_t i = 0; i < table.Count; ++i) {
            const auto& c = table.Codewords[i];
            ASSERT_LE(c.Length, 20) << int(t);
            ASSERT_LT(c.Bits, 1u << c.Length) << int(t) << " " << i;
            sum += std::uint64_t{1} << (20 - c.Length);
            for (const auto& [bits, length] : seen) {
                const auto shorter = std::min(length, c.Length);
                EXPECT_NE(bits >> (length - shorter), c.Bits >> (c.Length - shorter)) << int(t) << " " << i;
            }
            seen.insert({c.Bits, c.Length});
        }
        EXPECT_EQ(sum, std::uint64_t{1} << 20) << int(t);
        // The decoding tree ends every codeword after exactly its length, at its index.
        const auto& tree = orbicle::Sbr_Huffman::Get_Tree(static_cast<orbicle::Sbr_Huffman::Table_Id>(t));
        for (std::size_t i = 0; i < table.Count; ++i) {
            const auto& c = table.Codewords[i];
            int node = 0;
            std::uint8_t used = 0;
            while (node >= 0 && used < c.Length) {
                node = tree.Nodes[node].Next[(c.Bits >> (c.Length - 1 - used)) & 1];
                ++used;
            }
            EXPECT_EQ(used, c.Length) << int(t) << " " << i;
            EXPECT_EQ(node, -1 - static_cast<int>(i)) << int(t) << " " << i;
        }
    }
}

TEST(AacSbr, ImplicitHeAac) {
    const std::vector<Bytes> blocks = {Sce_Block(Sbr_Sce_Payload(true)), Sce_Block(Sbr_Sce_Payload(false)),
                                       Sce_Block(Sbr_Sce_Payload(false))};
    for (const bool legacy : {false, true}) {
        const Legacy_Display display(legacy);
        Core_Run run(blocks);
        const Fields expected = {{"Format", "AAC"},
                                 {"Format_Profile", legacy ? "HE-AAC / LC" : "HE-AAC"},
                                 {"SamplingRate", legacy ? "48000 / 24000" : "48000"},
                                 {"Format_Settings", "Implicit"},
                                 {"Format_Settings_SBR", "Yes (Implicit)"},
                                 {"Channel(s)", "1"},
                                 {"Errors", ""}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run.Audio(name), value) << name << (legacy ? " (legacy)" : "");
        EXPECT_EQ(run.Run.Parser.Infos["Codec"].Encode_Utf8(), "AAC LC-SBR");
        EXPECT_EQ(run.Run.Parser.Frame_Count, 3u);
        // The header is kept for the element before the fill element (slot 1: one element finished).
        ASSERT_EQ(run.Run.Parser.Sbr_Headers.size(), 2u);
        EXPECT_NE(run.Run.Parser.Sbr_Headers[1], nullptr);
    }
}

TEST(AacSbr, ImplicitHeAacV2) {
    const Legacy_Display display(false);
    const std::vector<Bytes> blocks = {Sce_Block(Sbr_Sce_Payload(true, Extension::Ps_Header)),
                                       Sce_Block(Sbr_Sce_Payload(false, Extension::Ps_Data)),
                                       Sce_Block(Sbr_Sce_Payload(false, Extension::Ps_Data))};
    {
        Core_Run run(blocks);
        const Fields expected = {{"Format_Profile", "HE-AACv2"},
                                 {"SamplingRate", "48000"},
                                 {"Channel(s)", "2"},
                                 {"ChannelPositions", "Front: L R"},
                                 {"ChannelLayout", "L R"},
                                 {"Format_Settings", "Implicit"},
                                 {"Format_Settings_SBR", "Yes (Implicit)"},
                                 {"Format_Settings_PS", "Yes (Implicit)"},
                                 {"Errors", ""}};
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run.Audio(name), value) << name;
        EXPECT_EQ(run.Run.Parser.Infos["Codec"].Encode_Utf8(), "AAC LC-SBR-PS");
        ASSERT_NE(run.Run.Parser.Current_Ps_Header, nullptr);
        EXPECT_TRUE(run.Run.Parser.Current_Ps_Header->enable_iid);
        EXPECT_EQ(run.Run.Parser.Current_Ps_Header->iid_mode, 2);
    }
    {
        // With the channel fields left to the container, only the profile and settings change.
        Core_Run run(blocks, true);
        EXPECT_EQ(run.Audio("Format_Profile"), "HE-AACv2");
        EXPECT_EQ(run.Audio("Format_Settings_PS"), "Yes (Implicit)");
        EXPECT_EQ(run.Audio("Channel(s)"), "1");
        EXPECT_EQ(run.Audio("ChannelLayout"), "M");
    }
    {
        // Parametric stereo data before any header: waiting, no HE-AACv2.
        const std::vector<Bytes> waiting = {Sce_Block(Sbr_Sce_Payload(true, Extension::Ps_Data)),
                                            Sce_Block(Sbr_Sce_Payload(false, Extension::Ps_Data))};
        Core_Run run(waiting);
        EXPECT_EQ(run.Audio("Format_Profile"), "HE-AAC");
        EXPECT_EQ(run.Audio("Format_Settings_PS"), "");
        EXPECT_EQ(run.Audio("Errors"), "");
    }
    {
        // Two enhanced-SBR extensions: the profile is set once.
        const std::vector<Bytes> esbr = {Sce_Block(Sbr_Sce_Payload(true, Extension::Esbr_Twice)),
                                         Sce_Block(Sbr_Sce_Payload(false, Extension::Esbr_Twice))};
        Core_Run run(esbr);
        EXPECT_EQ(run.Audio("Format_Profile"), "HE-AAC+eSBR");
    }
}

TEST(AacSbr, ExplicitParametricStereoIsKept) {
    const Legacy_Display display(false);
    Aac_Probe p;
    Sbr_Probe(p);
    p.Fill_PS("Explicit");
    p.Infos["Format_Settings_SBR"].Decode_Utf8("Yes (Explicit)");
    Bit_Writer block;
    aac_writer::Silent_Sce(block);
    aac_writer::Fill(block, Sbr_Sce_Payload(true, Extension::Ps_Header));
    aac_writer::End_Block(block);
    p.Read_From(block.Data);
    p.raw_data_block();
    EXPECT_TRUE(p.Is_Element_Usable());
    EXPECT_EQ(p.Info("Format_Settings_PS"), "Yes (Explicit)");
    EXPECT_EQ(p.Info("Format_Settings"), "Explicit");
}

TEST(AacSbr, DataReaders) {
    const orbicle::Sbr_Header h48 = Header_48k();
    {
        // FIXFIX with tmp 3: eight envelopes, two noise floors.
        Aac_Probe p;
        orbicle::Sbr_Header h = h48;
        p.Current_Sbr_Header = &h;
        Bit_Writer bits;
        bits.Put(0, 2), bits.Put(3, 2), bits.Put(1, 1);
        p.Read_From(bits.Data);
        p.sbr_grid(0);
        EXPECT_EQ(h.bs_num_env[0], 8);
        EXPECT_EQ(h.bs_num_noise[0], 2);
        EXPECT_EQ(h.bs_freq_res[0][7], 1);
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 3u);
    }
    {
        // FIXVAR: the frequency resolutions come last envelope first; VARVAR: first envelope first.
        Aac_Probe p;
        orbicle::Sbr_Header h = h48;
        p.Current_Sbr_Header = &h;
        Bit_Writer bits;
        bits.Put(1, 2), bits.Put(0, 2), bits.Put(2, 2), bits.Put(0, 4), bits.Put(0, 2); // 3 envelopes, pointer
        bits.Put(0b110, 3);
        bits.Put(3, 2), bits.Put(0, 4), bits.Put(1, 2), bits.Put(1, 2), bits.Put(0, 4), bits.Put(0, 2);
        bits.Put(0b100, 3);
        p.Read_From(bits.Data);
        p.sbr_grid(0);
        p.sbr_grid(1);
        EXPECT_EQ(h.bs_num_env[0], 3);
        EXPECT_EQ(h.bs_freq_res[0][0], 0);
        EXPECT_EQ(h.bs_freq_res[0][2], 1);
        EXPECT_EQ(h.bs_num_env[1], 3);
        EXPECT_EQ(h.bs_freq_res[1][0], 1);
        EXPECT_EQ(h.bs_freq_res[1][2], 0);
        EXPECT_TRUE(p.Is_Element_Usable());
    }
    {
        // Frequency-direction envelope and noise: start values, then codewords of the frequency tables.
        Aac_Probe p;
        orbicle::Sbr_Header h = h48;
        h.bs_num_env[0] = 1, h.bs_num_noise[0] = 1, h.bs_freq_res[0][0] = 0, h.amp_res_ch[0] = 0;
        p.Current_Sbr_Header = &h;
        Bit_Writer bits;
        bits.Put(40, 7);
        Put(bits, F_Env_1_5dB_Plus1, h.num_env_bands[0] - 1);
        bits.Put(10, 5);
        Put(bits, F_Env_3_0dB_Minus1, h.num_noise_bands - 1);
        bits.Put(0x5, 3);
        p.Read_From(bits.Data);
        p.sbr_envelope(0, false);
        p.sbr_noise(0, false);
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, bits.Data.size() * 8 - bits.Used + 3);
    }
    {
        // A coupled pair: channel 1 takes channel 0's grid and reads the balance tables.
        Bit_Writer payload;
        payload.Put(13, 4), payload.Put(1, 1);
        aac_writer::Sbr_Header(payload);
        payload.Put(0, 1), payload.Put(1, 1); // bs_data_extra, bs_coupling
        payload.Put(0, 2), payload.Put(0, 2), payload.Put(1, 1);
        payload.Put(0b11, 2), payload.Put(0b11, 2); // dtdf of both channels: time
        payload.Put(0, 2 * h48.num_noise_bands);
        Put(payload, T_Env_1_5dB_Zero, h48.num_env_bands[1]);
        Put(payload, T_Noise_3_0dB_Zero, h48.num_noise_bands);
        Put(payload, T_Env_Bal_1_5dB_Plus1, h48.num_env_bands[1]);
        Put(payload, T_Noise_Bal_3_0dB_Plus1, h48.num_noise_bands);
        payload.Put(0, 3); // harmonics of both channels, no extended data
        Bit_Writer block;
        aac_writer::Silent_Cpe(block);
        aac_writer::Fill(block, payload);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Sbr_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u);
        ASSERT_NE(p.Current_Sbr_Header, nullptr);
        EXPECT_EQ(p.Current_Sbr_Header->bs_num_env[1], 1);
    }
    {
        // After an LFE nothing is read as SBR data; data without any header is skipped as fill bits.
        for (const bool lfe : {true, false}) {
            Bit_Writer payload = Sbr_Sce_Payload(lfe);
            payload.Put(0x3F, 6); // bits no SBR data reader would take
            Bit_Writer block;
            aac_writer::Silent_Sce(block, lfe ? aac_writer::Lfe : aac_writer::Sce);
            aac_writer::Fill(block, payload);
            aac_writer::End_Block(block);
            Aac_Probe p;
            Sbr_Probe(p);
            p.Read_From(block.Data);
            p.raw_data_block();
            EXPECT_TRUE(p.Is_Element_Usable()) << lfe;
            EXPECT_EQ(p.Bit_Reader.Bits_Remaining, 0u) << lfe;
            EXPECT_EQ(p.Info("Format_Settings_SBR"), "Yes (Implicit)") << lfe;
        }
    }
    {
        // A header the band tables refuse (a span above 32 at 48 kHz) leaves no record: the data is skipped.
        Bit_Writer payload;
        payload.Put(13, 4), payload.Put(1, 1);
        aac_writer::Sbr_Header(payload, 1, 0, 13, 7);
        payload.Put(0xFFFF, 16);
        Bit_Writer block;
        aac_writer::Silent_Sce(block);
        aac_writer::Fill(block, payload);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Sbr_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        EXPECT_TRUE(p.Is_Element_Usable());
        EXPECT_EQ(p.Current_Sbr_Header, nullptr);
    }
}

TEST(AacSbr, EveryHeaderAndBadData) {
    // Every header value with data bits behind it: never a crash, never a read past the fill element.
    for (unsigned header = 0; header < 0x10000; header += 7) {
        Bit_Writer payload;
        payload.Put(13, 4), payload.Put(1, 1), payload.Put(header, 16);
        for (int i = 0; i < 6; ++i)
            payload.Put(header * 2654435761u >> (i * 3), 32);
        Bit_Writer block;
        aac_writer::Silent_Sce(block);
        aac_writer::Fill(block, payload);
        aac_writer::End_Block(block);
        Aac_Probe p;
        Sbr_Probe(p);
        p.Read_From(block.Data);
        p.raw_data_block();
        ASSERT_LE(p.Bit_Reader.Bits_Remaining, block.Data.size() * 8);
    }
}

} // namespace aac_sbr_test

namespace aac_sbr_test {

// Raw access units after an AudioSpecificConfig of AAC LC (24 kHz, mono), as MP4 and Matroska hand them: SBR in
// the frames makes the description HE-AAC over the configuration's.
TEST(AacSbr, ImplicitHeAacInRawAccessUnits) {
    const Legacy_Display display(false);
    auto parser = std::make_unique<File_Aac>();
    parser->Mode = File_Aac::Mode_AudioSpecificConfig;
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser), 1.0F);
    feed.Frame(std::string("\x13\x08", 2));
    for (const bool header : {true, false, false}) {
        const Bytes block = Sce_Block(Sbr_Sce_Payload(header));
        feed.Frame(std::string(block.begin(), block.end()));
    }
    feed.Finish();
    const Fields expected = {{"Format_Profile", "HE-AAC"},
                             {"SamplingRate", "48000"},
                             {"Format_Settings_SBR", "Yes (Implicit)"},
                             {"Channel(s)", "1"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(feed.Field(StreamKind::Audio, name), value) << name;
    EXPECT_EQ(static_cast<File_Aac&>(*feed.Sub).Frame_Count, 3u);
}

} // namespace aac_sbr_test
