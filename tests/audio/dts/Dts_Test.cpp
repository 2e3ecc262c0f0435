// The DTS parser: speaker-mask texts, the DTS-HD file container, the four packings, core and substream headers,
// the extensions of a frame, the stream fill, the containers that carry DTS, and damaged input.
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "parsers/audio/dts/Dts_Helpers.h"
#include "parsers/audio/dts/Dts_Object_Detection.h"
#include "parsers/audio/dts/File_Dts.h"

#include "support/Dts_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dts_test {

namespace {

using dts_writer::Bytes;
using orbicle::File_Dts;
using orbicle::StreamKind;

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes Fixture_Bytes(const std::string& name) {
    const std::string text = trelvox_test::Read_Fixture(name);
    return Bytes(text.begin(), text.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The first count frames of a fixture of equal frames.
Bytes Frames(const std::string& name, std::size_t count, std::size_t frame_size) {
    const Bytes all = Fixture_Bytes(name);
    return Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count * frame_size));
}

// A file analysed through the library core, its fields read by name.
struct Analysis {
    explicit Analysis(const std::string& fixture, const char* parse_speed = "1") {
        Core.Set_Option(u"File_ParseSpeed", Wide(parse_speed));
        EXPECT_NE(Core.Open_File(Wide(std::string(TRELVOX_FIXTURES) + "/" + fixture)), 0U) << fixture;
    }
    std::string Field(StreamKind kind, const char* name) { return Core.Get_Field_By_Name(kind, 0, Wide(name)).Encode_Utf8(); }
    std::string Audio(const char* name) { return Field(StreamKind::Audio, name); }
    orbicle::Orbicle_Internal Core;
};

// The parser run directly over bytes, with the trace on (switched on before the parser is made).
struct Tracing_On {
    trelvox_test::Trace_On Tracing;
};
struct Dts_Run : Tracing_On, trelvox_test::Container_Run<File_Dts> {
    explicit Dts_Run(float parse_speed = 1.0F) : trelvox_test::Container_Run<File_Dts>(parse_speed) {}
    void Run_Bytes(const Bytes& bytes, std::size_t chunk = 0x40000) {
        Source_Bytes = Text(bytes);
        Run(Source_Bytes, orbicle::No_Value, chunk);
    }
    std::string Audio(const char* name) { return Field(StreamKind::Audio, name); }
    std::string Source_Bytes;
};

// ---- Speaker masks ----

TEST(DtsHelpers, SpeakerMaskTexts) {
    struct Case {
        std::uint16_t Mask;
        bool Back_Centre;
        const char* Positions;
        const char* Positions2;
        const char* Layout;
        int Channels;
    };
    const Case cases[] = {
        {0x000F, false, "Front: L C R, Side: L R, LFE", "3/2/0.1", "C L R Ls Rs LFE", 6},
        {0x0003, true, "Front: L C R, Back: C", "3/0/1", "C L R Cs", 3}, // the mark is not counted
        {0x0001, false, "Front: C", "1/0/0", "M", 1},
        {0x084F, false, "Front: L C R, Side: L R, Side: L R, Back: L R, LFE", "3/2/2/2.1", "C L R Ls Rs LFE Lsr Rsr Lss Rss", 10},
        {0x00A0, false, ", High: L C R", "0/0/0.3", "Lh Rh Ch", 3},
        {0xC000, false, ", HiRear: L C R", "0/0/0.3", "Chr Lhr Rhr", 3},
        {0x0000, false, "", "0/0/0", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        EXPECT_EQ(orbicle::Build_Dts_Channel_Positions_Text(c.Mask, c.Back_Centre, false), c.Positions);
        EXPECT_EQ(orbicle::Build_Dts_Channel_Positions2_Text(c.Mask, c.Back_Centre, false), c.Positions2);
        EXPECT_EQ(orbicle::Build_Dts_Channel_Layout_Text(c.Mask, c.Back_Centre, false), c.Layout);
        EXPECT_EQ(orbicle::Count_Dts_Speaker_Mask_Channels(c.Mask), c.Channels);
    }
    // Bits 16 to 19 count too: one, then pairs.
    EXPECT_EQ(orbicle::Count_Dts_Speaker_Mask_Channels(0xF0000), 7);
    // The high-pair mark.
    EXPECT_EQ(orbicle::Build_Dts_Channel_Positions_Text(0x0002, false, true), "Front: L R, High: L R");
}

TEST(DtsHelpers, UhdChannelInfo) {
    struct Case {
        std::uint32_t Mask;
        const char* Layout;
        const char* Positions;
        const char* Summary;
        int Total;
    };
    const Case cases[] = {
        {0x3F, "L C R LFE Ls Rs", "Front: L C R, Side: L R, LFE", "3/2/0.1", 6},
        {0xA03F, "L C R LFE Ls Rs Lh Rh", "Front: L C R, Side: L R, High: L R, LFE", "3/2/0.1.2", 8},
        {0x4, "R", "Front: R", "1/0/0.0", 1},
        {0x80000, "Oh", "TopCtrSrrd", "0/0/0.0.1", 1},
        {0x2000000, "Cb", "LowFront: C", "0/0/0.0.1", 1},
        {0, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        const orbicle::DtsUhd_Channel_Info info = orbicle::Build_DtsUhd_Channel_Info(c.Mask);
        EXPECT_EQ(info.Layout, c.Layout);
        EXPECT_EQ(info.Positions, c.Positions);
        EXPECT_EQ(info.Summary, c.Summary);
        EXPECT_EQ(info.Total, c.Total);
    }
    EXPECT_EQ(orbicle::Build_DtsUhd_Channel_Info(0x2000000).Low_Front, 1);
}

TEST(DtsHelpers, Crc16CcittFalse) {
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(orbicle::Compute_Crc16_Ccitt(bytes, check.size()), 0x29B1);
    Bytes block(bytes, bytes + check.size());
    dts_writer::Append_Crc(block, 0);
    EXPECT_EQ(orbicle::Compute_Crc16_Ccitt(block.data(), block.size()), 0);
}

// ---- Fixtures and packings ----

TEST(Dts, CoreStreamFields) {
    Analysis a("dts-51.dts");
    EXPECT_EQ(a.Field(StreamKind::General, "Format"), "DTS");
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "DTS"},
        {"Format_Profile", ""},
        {"Channel(s)", "6"},
        {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
        {"ChannelPositions/String2", "3/2/0.1"},
        {"ChannelLayout", "C L R Ls Rs LFE"},
        {"SamplingRate", "48000"},
        {"SamplesPerFrame", "512"},
        {"BitDepth", "16"},
        {"BitRate", "1413000"},
        {"BitRate_Mode", "CBR"},
        {"Compression_Mode", "Lossy"},
        {"Format_Settings_Mode", "16"},
        {"Format_Settings_Endianness", "Big"},
        {"FrameCount", "19"},
        {"Duration", "203"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(a.Audio(name), value) << name;

    {
        trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
        Analysis with_codec("dts-51.dts");
        EXPECT_EQ(with_codec.Audio("Codec"), "DTS");
    }

    Analysis stereo("dts-20.dts");
    EXPECT_EQ(stereo.Audio("Channel(s)"), "2");
    EXPECT_EQ(stereo.Audio("ChannelPositions"), "Front: L R");
    EXPECT_EQ(stereo.Audio("ChannelPositions/String2"), "2/0/0.0");
    EXPECT_EQ(stereo.Audio("ChannelLayout"), "L R");
}

// Sizes and counts that follow from the frames: the stream size never beyond the file (the rounded duration gave
// 35855 bytes for a file of 35796), the sample count 19 x 512 at any speed (9744 from the duration rounded to
// 203 ms).
TEST(Dts, SizesAndCountsAgreeWithTheFrames) {
    for (const char* speed : {"0.5", "1"}) {
        SCOPED_TRACE(speed);
        Analysis a("dts-51.dts", speed);
        EXPECT_EQ(a.Audio("StreamSize"), "35796");
        EXPECT_EQ(a.Field(StreamKind::General, "StreamSize"), "0");
        EXPECT_EQ(a.Audio("SamplingCount"), "9728");
    }
    Analysis full("dts-51.dts");
    EXPECT_EQ(full.Field(StreamKind::General, "OverallBitRate"), "1413000");
}

// Transmission bit rate code 28 is 3840 kbit/s, timed and sized like any other rate.
TEST(Dts, HighestCoreBitRates) {
    Analysis a("dts-3840k.dts", "0.5");
    EXPECT_EQ(a.Audio("BitRate"), "3840000");
    EXPECT_EQ(a.Audio("Duration"), "53");
    EXPECT_EQ(a.Audio("StreamSize"), "25600");
    EXPECT_EQ(a.Audio("SamplingCount"), "2560"); // 5 frames of 512 samples, 53.333 ms
}

TEST(Dts, PackingsGiveTheSameStream) {
    Analysis swapped("dts-51-swab.dts");
    EXPECT_EQ(swapped.Audio("Format_Settings_Endianness"), "Little");
    EXPECT_EQ(swapped.Audio("Channel(s)"), "6");
    EXPECT_EQ(swapped.Audio("BitRate"), "1413000");
    EXPECT_EQ(swapped.Audio("FrameCount"), "19");

    const Bytes source = Fixture_Bytes("dts-1792.dts");
    for (const bool little : {false, true}) {
        SCOPED_TRACE(little);
        const Bytes packed = dts_writer::Pack_14(source, little);
        Dts_Run run;
        run.Run_Bytes(packed);
        EXPECT_EQ(run.Audio("Format_Settings_Mode"), "14");
        EXPECT_EQ(run.Audio("Format_Settings_Endianness"), little ? "Little" : "Big");
        EXPECT_EQ(run.Audio("Channel(s)"), "2");
        EXPECT_EQ(run.Audio("SamplingRate"), "44100");
        EXPECT_EQ(run.Audio("BitRate"), "1411200");
        // Each converted frame is the 16-bit frame it was made from.
        File_Dts converter;
        converter.Big_Endian = !little;
        converter.Word_16_Bit = false;
        for (std::size_t frame = 0; frame < 3; ++frame) {
            converter.Convert_Frame(packed.data() + frame * 2048, 2048);
            ASSERT_EQ(converter.Swap_Buffer.size(), 1792U);
            EXPECT_TRUE(std::equal(converter.Swap_Buffer.begin(), converter.Swap_Buffer.end(),
                                   source.begin() + static_cast<std::ptrdiff_t>(frame * 1792)));
        }
        // The block is allocated once per stream.
        const std::uint8_t* block = converter.Swap_Buffer.data();
        converter.Convert_Frame(packed.data(), 2048);
        EXPECT_EQ(converter.Swap_Buffer.data(), block);
    }
}

TEST(Dts, FourteenBitFramesLastTheirSamples) {
    // Given time stamps, 18 frames of 512 samples at 44.1 kHz last 209 ms in their 14-bit form too.
    const Bytes packed = dts_writer::Pack_14(Fixture_Bytes("dts-1792.dts"), true);
    const std::string source(packed.begin(), packed.end());
    Dts_Run run;
    run.Open(source);
    run.Parser.Timing_Current.PTS = run.Parser.Timing_Current.DTS = 0;
    run.Feed_From(0);
    run.Parser.Finalize_Input();
    EXPECT_EQ(run.Parser.Frame_Count, 18U);
    EXPECT_EQ(run.Audio("Duration"), "209");
}

TEST(Dts, FrameStartsAndGaps) {
    const Bytes frames = Frames("dts-51.dts", 4, 1884);
    // Runs of zero bytes between frames are stepped over.
    Bytes gapped;
    for (std::size_t k = 0; k < 4; ++k) {
        gapped.insert(gapped.end(), frames.begin() + static_cast<std::ptrdiff_t>(k * 1884),
                      frames.begin() + static_cast<std::ptrdiff_t>((k + 1) * 1884));
        gapped.insert(gapped.end(), 37, 0);
    }
    Dts_Run gaps;
    gaps.Run_Bytes(gapped);
    EXPECT_TRUE(gaps.Parser.Is_Accepted());
    EXPECT_EQ(gaps.Parser.Frame_Count, 4U);

    // A file of one core frame is not accepted.
    Dts_Run one;
    one.Run_Bytes(Bytes(frames.begin(), frames.begin() + 1884));
    EXPECT_FALSE(one.Parser.Is_Accepted());

    // A short frame (deficit count not 31) or a termination frame is no frame start.
    for (const auto& [deficit, type] : {std::pair<unsigned, unsigned>{30, 1}, {31, 0}}) {
        dts_writer::Core_Fields f;
        f.Deficit = deficit;
        f.Frame_Type = type;
        const Bytes frame = dts_writer::Core_Frame(f);
        Dts_Run run;
        run.Run_Bytes(Concat({frame, frame, frame}));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << deficit << ' ' << type;
    }
}

TEST(Dts, FrameStartsAfterBytesThatBeginNone) {
    // The first bytes of every packing and of a substream, none completing a frame start.
    const Bytes junk = {0x12, 0x7F, 0xFE, 0x80, 0x00, 0xFE, 0x7F, 0x00, 0x1F, 0xFF, 0xE8, 0x01,
                        0xFF, 0x1F, 0x00, 0x64, 0x58, 0x20, 0x00, 0x33, 0x7F, 0x7F, 0xFE};
    const Bytes big = Frames("dts-51.dts", 4, 1884);
    Bytes little = big;
    for (std::size_t i = 0; i + 1 < little.size(); i += 2)
        std::swap(little[i], little[i + 1]);
    const Bytes source = Fixture_Bytes("dts-1792.dts");
    const std::pair<const char*, Bytes> packings[] = {{"16-bit big-endian", big},
                                                      {"16-bit little-endian", little},
                                                      {"14-bit big-endian", dts_writer::Pack_14(source, false)},
                                                      {"14-bit little-endian", dts_writer::Pack_14(source, true)}};
    for (const auto& [name, frames] : packings) {
        SCOPED_TRACE(name);
        Dts_Run plain;
        plain.Run_Bytes(frames);
        Dts_Run prefixed;
        prefixed.Run_Bytes(Concat({junk, frames}));
        ASSERT_TRUE(plain.Parser.Is_Accepted());
        EXPECT_TRUE(prefixed.Parser.Is_Accepted());
        EXPECT_EQ(prefixed.Parser.Frame_Count, plain.Parser.Frame_Count);
        EXPECT_EQ(prefixed.Audio("Format_Settings_Endianness"), plain.Audio("Format_Settings_Endianness"));
        EXPECT_EQ(prefixed.Audio("Format_Settings_Mode"), plain.Audio("Format_Settings_Mode"));
    }
}

TEST(Dts, CoreHeaderFields) {
    dts_writer::Core_Fields f;
    f.Crc_Present = true;
    f.Pcm = 2;
    const Bytes frame = dts_writer::Core_Frame(f);
    Dts_Run run;
    run.Run_Bytes(Concat({frame, frame, frame}));
    EXPECT_EQ(run.Audio("BitDepth"), "24"); // read after the 16 CRC bits
    EXPECT_EQ(run.Audio("Channel(s)"), "6");
    EXPECT_NE(run.Trace.find("Header CRC Check"), std::string::npos);

    // A 14-bit core frame of 1024 payload bytes takes 1170 bytes in the stream.
    dts_writer::Core_Fields g;
    g.Frame_Size = 1024;
    const Bytes core = dts_writer::Core_Frame(g);
    Dts_Run packed;
    packed.Run_Bytes(dts_writer::Pack_14(Concat({core, core, core}), true));
    EXPECT_EQ(packed.Parser.Core_Frame_Size, 1170U);
}

// ---- Substream frames ----

Bytes Lbr_Asset() {
    return Bytes{0x0A, 0x80, 0x19, 0x21};
}

TEST(Dts, SubstreamHeaders) {
    struct Case {
        const char* Name;
        bool Long_Sizes;
        unsigned Index;
        std::vector<unsigned> Masks;
        std::size_t Active_Asset_Masks;
    };
    const Case cases[] = {
        {"short sizes", false, 0, {1}, 1},
        {"long sizes", true, 0, {1}, 1},
        {"index 2, mask 0b101", false, 2, {5}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dts_writer::Substream_Fields f;
        f.Long_Sizes = c.Long_Sizes;
        f.Index = c.Index;
        f.Active_Masks = c.Masks;
        f.Assets[0].Data = Lbr_Asset();
        const Bytes frame = dts_writer::Substream_Frame(f);
        Dts_Run run;
        run.Run_Bytes(Concat({frame, frame, frame}));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Frame_Count, 3U);
        EXPECT_EQ(run.Parser.ExtSS_Fsize, frame.size());
        EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "ActiveAssetMask"), 3 * c.Active_Asset_Masks);
        EXPECT_EQ(run.Audio("Format_Profile"), "Express");
        EXPECT_EQ(run.Audio("ChannelLayout"), "C L R Ls Rs LFE");
        EXPECT_EQ(run.Audio("SamplingRate"), "48000");
        EXPECT_EQ(run.Audio("SamplesPerFrame"), "2048");
        EXPECT_EQ(run.Audio("BitDepth"), "24");
    }

    // A header whose CRC fails: "CRC NOK", the frame is not counted and no time advances.
    dts_writer::Substream_Fields bad;
    bad.Assets[0].Data = Lbr_Asset();
    bad.Break_Crc = true;
    const Bytes broken = dts_writer::Substream_Frame(bad);
    Dts_Run run;
    run.Run_Bytes(Concat({broken, broken, broken}));
    EXPECT_NE(run.Trace.find("CRC NOK"), std::string::npos);
    EXPECT_EQ(run.Parser.Frame_Count, 0U);
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

// ---- Extensions ----

// A core frame with Extended Coding whose payload holds, from the given offsets, extension blocks of 100 bytes.
Bytes Core_With_Blocks(unsigned descriptor, const std::vector<std::pair<std::size_t, std::uint32_t>>& blocks) {
    dts_writer::Core_Fields f;
    f.Ext_Coding = true;
    f.Ext_Id = descriptor;
    Bytes frame = dts_writer::Core_Frame(f);
    for (std::size_t k = 16; k < 1600; ++k)
        frame[k] = static_cast<std::uint8_t>(0x11 + k % 7); // audio that holds no sync word
    for (const auto& [at, sync] : blocks) {
        const std::size_t end = &blocks.back().first == &at ? frame.size() : at + 100;
        const std::size_t r = end - at - 1; // size field: bytes after the sync word + 3
        for (int i = 0; i < 4; ++i)
            frame[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sync >> (24 - 8 * i));
        if (sync == 0x5A5A5A5A) {
            frame[at + 4] = static_cast<std::uint8_t>(r >> 2);
            frame[at + 5] = static_cast<std::uint8_t>((r & 3) << 6 | 1 << 2); // arrangement 1
        } else {
            frame[at + 4] = static_cast<std::uint8_t>(r >> 4);
            frame[at + 5] = static_cast<std::uint8_t>((r & 0xF) << 4);
        }
    }
    return frame;
}

TEST(Dts, CoreExtensions) {
    const Bytes xch = Core_With_Blocks(0, {{1784, 0x5A5A5A5A}});
    Dts_Run run;
    run.Run_Bytes(Concat({xch, xch, xch}));
    EXPECT_EQ(run.Audio("Format_Profile"), "ES Discrete / Core");
    EXPECT_EQ(run.Audio("Channel(s)"), "7");
    EXPECT_EQ(run.Audio("ChannelPositions"), "Front: L C R, Side: L R, Back: C, LFE");
    EXPECT_EQ(run.Audio("ChannelLayout"), "C L R Ls Rs Cs LFE");
    EXPECT_NE(run.Trace.find("XCh (6.1 Channels)"), std::string::npos);

    // Descriptor 2 (frequency extension): the XCh word is passed over, the X96 block found.
    const Bytes x96 = Core_With_Blocks(2, {{1684, 0x5A5A5A5A}, {1784, 0x1D95F262}});
    Dts_Run freq;
    freq.Run_Bytes(Concat({x96, x96, x96}));
    EXPECT_EQ(freq.Audio("Format_Profile"), "x96 / Core");
    EXPECT_EQ(freq.Audio("SamplingRate"), "96000");
    EXPECT_EQ(freq.Trace.find("XCh (6.1 Channels)"), std::string::npos);

    // An ES core of an arrangement without an extended-surround layout: empty texts, no debugging text.
    dts_writer::Core_Fields f;
    f.Amode = 12;
    f.Es = true;
    const Bytes es = dts_writer::Core_Frame(f);
    Dts_Run matrix;
    matrix.Run_Bytes(Concat({es, es, es}));
    EXPECT_EQ(matrix.Audio("Format_Profile"), "ES Matrix / Core");
    EXPECT_EQ(matrix.Audio("Channel(s)"), "8");
    EXPECT_EQ(matrix.Audio("ChannelPositions"), "");
    EXPECT_EQ(matrix.All_Fields().find("Debug"), std::string::npos);
}

// An XLL asset: header, one channel set of 2 channels at 48 kHz and 24 bits, a navigation table of one segment of
// 8 bytes; nav_extra adds bytes to the table (a table of the wrong size, closed by its CRC further on).
Bytes Xll_Asset(std::size_t nav_extra = 0, const Bytes& tail = {}, unsigned segments_log = 0) {
    using bit_writer::Bit_Writer;
    Bytes header;
    {
        Bit_Writer w;
        w.Put(0, 4);  // Version
        w.Put(13, 8); // HeaderSize: 14 bytes with the sync word
        w.Put(15, 5); // Bits4FrameFsize - 1: 16 bits
        w.Put(32 + nav_extra + tail.size(), 16);
        w.Put(0, 4); // one channel set
        w.Put(segments_log, 4);
        w.Put(4, 4);
        w.Put(7, 5); // 8-bit segment sizes
        w.Put(0, 2);
        w.Put(0, 1);
        w.Put(15, 5);
        w.Align();
        header = w.Data;
        header.resize(8, 0);
        dts_writer::Append_Crc(header, 0);
    }
    Bytes set;
    {
        Bit_Writer w;
        w.Put(6, 10); // 7 bytes
        w.Put(1, 4);  // 2 channels
        w.Put(0, 2);
        w.Put(23, 5); // 24 bits
        w.Put(24, 5);
        w.Put(12, 4); // 48 kHz
        w.Put(0, 2);
        w.Put(0, 2);
        w.Put(0, 4); // primary, no embedded downmix, hierarchical, no mask
        w.Align();
        set = w.Data;
        set.resize(5, 0);
        dts_writer::Append_Crc(set, 0);
    }
    Bytes nav{8};
    nav.insert(nav.end(), nav_extra, 0);
    dts_writer::Append_Crc(nav, 0);
    Bytes asset{0x41, 0xA2, 0x95, 0x47};
    for (const Bytes* part : {&header, &set, &nav})
        asset.insert(asset.end(), part->begin(), part->end());
    asset.insert(asset.end(), 8, 0x33); // the segment
    asset.push_back(0x44);
    asset.insert(asset.end(), tail.begin(), tail.end());
    return asset;
}

// Core frames of the fixture (with the bytes of core_patch written at 1000 in each), each followed by a substream
// frame with an XLL asset; xll_tail: a 4-byte word placed on a 4-byte boundary at the end of the XLL frame.
Bytes Core_And_Xll(std::size_t pairs, std::size_t nav_extra = 0, const Bytes& core_patch = {},
                   const Bytes& xll_tail = {}) {
    Bytes cores = Frames("dts-51.dts", pairs, 1884);
    for (std::size_t k = 0; k < pairs; ++k)
        std::copy(core_patch.begin(), core_patch.end(), cores.begin() + static_cast<std::ptrdiff_t>(k * 1884 + 1000));
    dts_writer::Substream_Fields f;
    Bytes tail;
    if (!xll_tail.empty()) {
        const std::size_t header = dts_writer::Substream_Frame(f).size() - f.Assets[0].Size;
        tail.assign((4 - (header + 33) % 4) % 4, 0);
        tail.insert(tail.end(), xll_tail.begin(), xll_tail.end());
    }
    f.Assets[0].Data = Xll_Asset(nav_extra, tail);
    f.Assets[0].Size = 48 + static_cast<unsigned>(nav_extra + tail.size());
    const Bytes substream = dts_writer::Substream_Frame(f);
    Bytes out;
    for (std::size_t k = 0; k < pairs; ++k) {
        out.insert(out.end(), cores.begin() + static_cast<std::ptrdiff_t>(k * 1884),
                   cores.begin() + static_cast<std::ptrdiff_t>((k + 1) * 1884));
        out.insert(out.end(), substream.begin(), substream.end());
    }
    return out;
}

// An XBR or XXCH extension of one channel set of 40 bytes, its header checked by its CRC.
Bytes Bit_Rate_Or_Channel_Extension(bool xxch) {
    bit_writer::Bit_Writer w;
    if (xxch) {
        w.Put(10, 6); // header: 11 bytes from the sync word
        w.Put(0, 1);  // no channel-set header CRC
        w.Put(7, 5);  // 8-bit speaker masks
        w.Put(0, 2);  // one channel set
        w.Put(39, 14);
        w.Put(0x03, 8);
    } else {
        w.Put(8, 6); // header: 9 bytes from the sync word
        w.Put(0, 2);
        w.Put(39, 14);
    }
    w.Align();
    Bytes header = w.Data;
    dts_writer::Append_Crc(header, 0);
    Bytes out = xxch ? Bytes{0x47, 0x00, 0x4A, 0x03} : Bytes{0x65, 0x5E, 0x31, 0x5E};
    out.insert(out.end(), header.begin(), header.end());
    if (xxch) out.push_back(0x04); // the channel set's header size, 3 bytes
    out.resize(out.size() + (xxch ? 39 : 40), 0x22);
    return out;
}

TEST(Dts, SubstreamExtensions) {
    for (const bool xxch : {false, true}) {
        SCOPED_TRACE(xxch);
        dts_writer::Substream_Fields f;
        f.Assets[0].Data = Bit_Rate_Or_Channel_Extension(xxch);
        f.Assets[0].Size = 60;
        const Bytes frame = dts_writer::Substream_Frame(f);
        Dts_Run run;
        run.Run_Bytes(Concat({frame, frame, frame}));
        EXPECT_EQ(run.Audio("Format_Profile"), xxch ? "XXCH" : "XBR");
        EXPECT_EQ(run.Audio("ChannelLayout"), "C L R Ls Rs LFE");
        EXPECT_NE(run.Trace.find("Channel Set"), std::string::npos);
        EXPECT_EQ(run.Trace.find("CRC NOK"), std::string::npos);
    }
}

TEST(Dts, LosslessLayer) {
    trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    Dts_Run run;
    run.Run_Bytes(Core_And_Xll(4));
    EXPECT_EQ(run.Audio("Format_Profile"), "MA / Core");
    EXPECT_EQ(run.Audio("Codec"), "DTS-HD");
    EXPECT_EQ(run.Audio("Compression_Mode"), "Lossless");
    EXPECT_EQ(run.Audio("BitRate_Mode"), "VBR");
    EXPECT_EQ(run.Audio("BitRate"), "");
    EXPECT_EQ(run.Audio("BitDepth"), "24");
    EXPECT_EQ(run.Parser.Frame_Count, 4U); // one per core frame
    EXPECT_NE(run.Trace.find("NAVI"), std::string::npos);

    // A navigation table of another size is found where its CRC closes.
    Dts_Run wrong;
    wrong.Run_Bytes(Core_And_Xll(4, 2));
    EXPECT_EQ(wrong.Audio("Format_Profile"), "MA / Core");
    EXPECT_NE(wrong.Trace.find("NAVI"), std::string::npos);
}

TEST(Dts, LegacyDisplayShowsEveryLayer) {
    Dts_Run run; // loads the process-wide defaults before the option is set
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    const bool saved = config.Get_LegacyStreamDisplay();
    config.Set_LegacyStreamDisplay(true);
    run.Run_Bytes(Core_And_Xll(4));
    config.Set_LegacyStreamDisplay(saved);
    EXPECT_EQ(run.Audio("Compression_Mode"), "Lossless / Lossy");
    EXPECT_EQ(run.Audio("BitRate_Mode"), "VBR / CBR");
}

// ---- Object metadata ----

// A 0xF14000D3 marker block closed by its CRC and the end bytes, then the frame-code structure and a metadata packet
// that make four extra height channels; closed_twice: a second end with a valid CRC follows the first.
Bytes Object_Marker(bool closed_twice = false) {
    Bytes block{0xF1, 0x40, 0x00, 0xD3};
    block.resize(16, 0);
    dts_writer::Append_Crc(block, 0);
    const Bytes end{0x03, 0x34, 0x38, 0x8C, 0x4F, 0x00};
    block.insert(block.end(), end.begin(), end.end());
    if (closed_twice) {
        block.insert(block.end(), 4, 0x21);
        dts_writer::Append_Crc(block, 0);
        block.insert(block.end(), end.begin(), end.end());
    }
    // The structure: the frame code at bit 18 (x 0, y 9, z 3), the packet offset 0 in bits 9 to 12.
    const Bytes structure{0xB2, 0x00, 0x02, 0x46, 0x00, 0x00, 0x00};
    block.insert(block.end(), structure.begin(), structure.end());
    block.resize(block.size() + 5, 0);
    Bytes packet{0x01, 0xCC, 0x00, 0xFC, 0x00, 0x00};
    dts_writer::Append_Crc(packet, 0);
    block.insert(block.end(), packet.begin(), packet.end());
    return block;
}

TEST(DtsObjects, MarkerBlocks) {
    const Bytes marker = Object_Marker();
    EXPECT_TRUE(orbicle::Check_Metadata_Packet(marker.data(), marker.size(), 36));
    EXPECT_EQ(orbicle::Check_Object_Marker(marker.data(), marker.size(), 0, 0xF14000D3), 4U);
    const Bytes twice = Object_Marker(true);
    std::uint64_t block = 0;
    EXPECT_FALSE(orbicle::Find_Crc_Closed_Block(twice.data(), twice.size(), 0, block));
    unsigned count = 0;
    EXPECT_TRUE(orbicle::Read_Object_Count(marker.data(), 18, 1, count));
    EXPECT_EQ(count, 4U);
    // The other marker word gives no count.
    const Bytes other{0x02, 0x00, 0x08, 0x50, 0, 0, 0, 0};
    EXPECT_EQ(orbicle::Check_Object_Marker(other.data(), other.size(), 0, 0x02000850), 0U);
}

TEST(DtsObjects, ObjectLayers) {
    Dts_Run run;
    run.Run_Bytes(Core_And_Xll(4, 0, Object_Marker()));
    EXPECT_EQ(run.Audio("Format_Profile"), "X / MA / Core");
    EXPECT_EQ(run.Audio("Channel(s)"), "10");
    EXPECT_NE(run.Audio("ChannelLayout").find("Tfl Tfr Tbl Tbr"), std::string::npos);
    EXPECT_EQ(run.Audio("ChannelPositions"), "Front: L C R, Side: L R, TopFront: L R, TopRear: L R, LFE");
    EXPECT_EQ(run.Audio("ChannelPositions/String2"), "3/2/0.1.4");
    EXPECT_EQ(run.Audio("NumberOfDynamicObjects"), "4");
    EXPECT_EQ(run.Audio("Compression_Mode"), "Lossless");

    // A block closed twice, and the other marker word alone, detect nothing.
    for (const Bytes& patch : {Object_Marker(true), Bytes{0x02, 0x00, 0x08, 0x50}}) {
        Dts_Run none;
        none.Run_Bytes(Core_And_Xll(4, 0, patch));
        EXPECT_EQ(none.Audio("Format_Profile"), "MA / Core");
        EXPECT_EQ(none.Audio("NumberOfDynamicObjects"), "");
        // A substream frame without object metadata ends the substream scan.
        EXPECT_TRUE(none.Parser.Object_Scan_Done);
    }

    // The IMAX marker after the lossless data adds the IMAX layer.
    Dts_Run imax;
    imax.Run_Bytes(Core_And_Xll(4, 0, {}, Bytes{0xF1, 0x40, 0x00, 0xD0}));
    EXPECT_EQ(imax.Audio("Format_Profile"), "IMAX / X / MA / Core");
    EXPECT_NE(imax.Trace.find("X IMAX?"), std::string::npos);
}

// ---- DTS-HD files ----

TEST(DtsHd, HeaderValues) {
    const Bytes stream = Fixture_Bytes("dts-51.dts");
    dts_writer::Dtshd_Fields f;
    f.Stream_Flags = 0x09; // core, variable bit rate
    f.Ext_Avg_Kbps = 100;
    f.Ext_Peak_Kbps = 200;
    f.Codec_Delay = 600; // at least a frame: counted
    f.Time_Stamp = 172800000;
    // At parse speed 0.5 the stream size is the STRMDATA size; a full parse counts the bytes it read.
    Dts_Run run(0.5F);
    run.Run_Bytes(dts_writer::Dtshd_File(f, stream, true));
    EXPECT_EQ(run.Audio("BitRate_Mode"), "VBR");
    EXPECT_EQ(run.Audio("BitRate_Maximum"), "1613000");
    EXPECT_EQ(run.Audio("FrameCount"), "19");
    EXPECT_EQ(run.Audio("SamplingCount"), "10328");
    EXPECT_EQ(run.Audio("StreamSize"), std::to_string(stream.size()));
    EXPECT_EQ(run.Audio("Delay"), "3600000.000");
    EXPECT_EQ(run.Audio("TimeCode"), "01:00:00:00");
    EXPECT_EQ(run.Audio("Channel(s)"), "6");
    EXPECT_NE(run.Trace.find("BUILDVER"), std::string::npos);

    dts_writer::Dtshd_Fields g;
    g.Codec_Delay = 100; // less than a frame: not counted
    Dts_Run cbr(0.5F);
    cbr.Run_Bytes(dts_writer::Dtshd_File(g, stream, true));
    EXPECT_EQ(cbr.Audio("BitRate_Mode"), "CBR");
    EXPECT_EQ(cbr.Audio("BitRate_Maximum"), "");
    EXPECT_EQ(cbr.Audio("SamplingCount"), "9728");
}

// ".dtshd" is an extension of the DTS files.
TEST(DtsHd, FileExtensionIsADtsOne) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const Bytes file = dts_writer::Dtshd_File(dts_writer::Dtshd_Fields(), Fixture_Bytes("dts-51.dts"));
    const std::string path = folder.Write("movie.dtshd", file);
    orbicle::Orbicle_Internal analysis;
    ASSERT_EQ(analysis.Open_File(Wide(path)), 1u);
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format").Encode_Utf8(), "DTS");
    EXPECT_EQ(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileExtension_Invalid").Encode_Utf8(), "");
}

TEST(DtsHd, QuickParseJumpsToTheFooter) {
    const Bytes stream = Fixture_Bytes("dts-51.dts");
    dts_writer::Dtshd_Fields f;
    Dts_Run run(0.5F);
    run.Run_Bytes(dts_writer::Dtshd_File(f, stream), 0x1000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_LT(run.Parser.Frame_Count, 19U);
    EXPECT_NE(run.Trace.find("TIMECODE"), std::string::npos);
    EXPECT_LT(run.Bytes_Fed, stream.size());

    // A STRMDATA larger than the first buffer is read as soon as its header is in.
    Dts_Run small(0.5F);
    small.Run_Bytes(dts_writer::Dtshd_File(f, stream), 200);
    EXPECT_EQ(small.Audio("Channel(s)"), "6");
    EXPECT_EQ(small.Audio("StreamSize"), std::to_string(stream.size()));
}

TEST(DtsHd, BadSizesAndOtherFiles) {
    const Bytes stream = Fixture_Bytes("dts-51.dts");
    dts_writer::Dtshd_Fields f;
    // A header chunk larger than the file: "Invalid chunk size", then the frames are found as a raw stream.
    Bytes big = Concat({dts_writer::Dtshdhdr(f), dts_writer::Chunk("AUPR-HDR", Bytes(8, 0), 0x7FFFFFFFFFFFFFFFULL), stream});
    Dts_Run run;
    run.Run_Bytes(big);
    EXPECT_NE(run.Trace.find("Invalid chunk size"), std::string::npos);
    EXPECT_EQ(run.Audio("Channel(s)"), "6");

    // A footer chunk too large.
    Bytes footer = dts_writer::Chunk("BUILDVER", Bytes{'x', 0});
    footer[15] = 0x40;
    Dts_Run bad_footer;
    bad_footer.Run_Bytes(dts_writer::Dtshd_File(f, stream, false, footer));
    EXPECT_NE(bad_footer.Trace.find("Invalid footer size"), std::string::npos);
    EXPECT_EQ(bad_footer.Audio("Channel(s)"), "6");

    // A file that begins "RIFF" or with a program-stream pack code ends the parser at once.
    for (const Bytes& head : {Bytes{'R', 'I', 'F', 'F'}, Bytes{0x00, 0x00, 0x01, 0xFD}}) {
        Dts_Run other;
        other.Run_Bytes(Concat({head, stream}));
        EXPECT_TRUE(other.Parser.Is_Finished());
        EXPECT_FALSE(other.Parser.Is_Accepted());
    }
}

// ---- Containers ----

TEST(Dts, Containers) {
    struct Case {
        const char* Fixture;
        const char* General_Format;
        const char* Mode;
        const char* Endianness;
        const char* Channels;
        const char* Rate;
        const char* Bit_Rate;
    };
    const Case cases[] = {
        {"dts-20.wav", "Wave", "16", "Big", "2", "48000", "1413000"},
        {"dts-cd.wav", "Wave", "14", "Little", "2", "44100", "1411200"},
        {"dts-51.mkv", "Matroska", "16", "Big", "6", "48000", "1413000"},
        {"dts-51.mp4", "MPEG-4", "16", "Big", "6", "48000", "1413000"},
        {"dts-51.ts", "MPEG-TS", "16", "Big", "6", "48000", "1413000"},
        {"dts-51.mpg", "MPEG-PS", "16", "Big", "6", "48000", "1413000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        Analysis a(c.Fixture, "0.5");
        EXPECT_EQ(a.Field(StreamKind::General, "Format"), c.General_Format);
        EXPECT_EQ(a.Audio("Format"), "DTS");
        EXPECT_EQ(a.Audio("Format_Settings_Mode"), c.Mode);
        EXPECT_EQ(a.Audio("Format_Settings_Endianness"), c.Endianness);
        EXPECT_EQ(a.Audio("Channel(s)"), c.Channels);
        EXPECT_EQ(a.Audio("SamplingRate"), c.Rate);
        EXPECT_EQ(a.Audio("BitRate"), c.Bit_Rate);
    }
}

// ---- Damaged input ----

TEST(Dts, DamagedInputEndsCleanly) {
    std::vector<Bytes> sources{Frames("dts-51.dts", 4, 1884), Core_And_Xll(3),
                               dts_writer::Dtshd_File(dts_writer::Dtshd_Fields{}, Frames("dts-51.dts", 3, 1884)),
                               dts_writer::Pack_14(Frames("dts-1792.dts", 3, 1792), true),
                               Core_With_Blocks(0, {{1784, 0x5A5A5A5A}})};
    for (const Bytes& source : sources) {
        for (std::size_t cut = 0; cut < source.size(); cut += 100) {
            Dts_Run run;
            run.Run_Bytes(Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        for (std::size_t bit = 0; bit < source.size() * 8; bit += 997) {
            Bytes flipped = source;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
            Dts_Run run;
            run.Run_Bytes(flipped, 512);
        }
    }
    // A navigation table larger than the XLL frame (2^15 segments).
    {
        const Bytes cores = Frames("dts-51.dts", 3, 1884);
        dts_writer::Substream_Fields f;
        f.Assets[0].Data = Xll_Asset(0, {}, 15);
        f.Assets[0].Size = 48;
        const Bytes substream = dts_writer::Substream_Frame(f);
        Bytes source;
        for (std::size_t k = 0; k < 3; ++k) {
            source.insert(source.end(), cores.begin() + static_cast<std::ptrdiff_t>(k * 1884),
                          cores.begin() + static_cast<std::ptrdiff_t>((k + 1) * 1884));
            source.insert(source.end(), substream.begin(), substream.end());
        }
        Dts_Run run;
        run.Run_Bytes(source);
        EXPECT_NE(run.Trace.find("Invalid navigation size"), std::string::npos);
        EXPECT_EQ(run.Parser.Frame_Count, 3U);
    }
    // 256 marker words in one frame, each opening a block closed by its CRC.
    Bytes markers = Frames("dts-51.dts", 3, 1884);
    for (std::size_t k = 0; k < 3; ++k) {
        const Bytes block = Object_Marker();
        for (std::size_t at = 20; at + block.size() < 1884 && at < 20 + 256 * 4; at += 4)
            std::copy(block.begin(), block.begin() + 4, markers.begin() + static_cast<std::ptrdiff_t>(k * 1884 + at));
    }
    Dts_Run many;
    many.Run_Bytes(markers);
    EXPECT_TRUE(many.Parser.Is_Accepted());
    // Size fields of 0 and of all ones in the substream header and the XLL header.
    for (const std::uint16_t size : {std::uint16_t{0}, std::uint16_t{0xFFFF}}) {
        Bytes source = Core_And_Xll(2);
        source[1884 + 6] = static_cast<std::uint8_t>(size >> 8);
        source[1884 + 7] = static_cast<std::uint8_t>(size);
        Dts_Run run;
        run.Run_Bytes(source);
    }
}

} // namespace

} // namespace dts_test
