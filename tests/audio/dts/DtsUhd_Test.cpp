// The DTS-UHD parser: frame search, the frame table of contents, the object metadata chunk with its static
// metadata, the stream fill, and damaged input.
#include "parsers/audio/dts/File_DtsUhd.h"

#include "support/DtsUhd_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dtsuhd_test {

namespace {

using dtsuhd_writer::Bytes;
using dtsuhd_writer::Frame_Fields;
using orbicle::File_DtsUhd;
using orbicle::StreamKind;

// The base that holds the trace object is listed first in Uhd_Run, because bases are built in the
// order they are declared. Tracing is therefore on before the Container_Run base and its parser
// are constructed, and stays on until after they are destroyed.
struct Tracing_On {
    trelvox_test::Trace_On Tracing;
};
struct Uhd_Run : Tracing_On, trelvox_test::Container_Run<File_DtsUhd> {
    explicit Uhd_Run(float parse_speed = 1.0F) : trelvox_test::Container_Run<File_DtsUhd>(parse_speed) {}
    void Run_Bytes(const Bytes& bytes, std::size_t chunk = 0x40000) {
        // The iterator copy keeps zero bytes, and the string is a member so that the data lives on
        // after this call, while a test still inspects the parser.
        Source_Bytes.assign(bytes.begin(), bytes.end());
        Run(Source_Bytes, orbicle::No_Value, chunk);
    }
    std::string Audio(const char* name) { return Field(StreamKind::Audio, name); }
    std::string Source_Bytes;
};

// A sync frame with the given fields, then non-sync frames.
Bytes Stream(const Frame_Fields& sync, std::size_t non_sync = 3) {
    Bytes out = dtsuhd_writer::Frame(sync);
    // Each later frame starts from the sync frame's fields, so a setting such as a bad clock index
    // or a broken CRC carries over to the whole stream.
    Frame_Fields next = sync;
    next.Sync = false;
    for (std::size_t k = 0; k < non_sync; ++k) {
        // Numbers run on from 1, so with Static_Packets at 3 and two non-sync frames, the
        // followers are packets 1 and 2.
        next.Packet_Number = static_cast<unsigned>(k + 1);
        const Bytes frame = dtsuhd_writer::Frame(next);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

TEST(DtsUhd, FullChannelMixStream) {
    trelvox_test::Legacy_On legacy; // "Codec" is a legacy field
    Uhd_Run run;
    run.Run_Bytes(Stream(Frame_Fields{}));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Frame_Count, 4U);
    const std::pair<const char*, const char*> expected[] = {
        {"Format", "DTS-UHD"},
        {"Format_Profile", "2"},
        {"Codec", "dtsx"},
        {"Format_Commercial_IfAny", "DTS:X P2"},
        {"Format_Settings", "Channel Mask Based Representation"},
        {"Channel(s)", "6"},
        {"ChannelLayout", "L C R LFE Ls Rs"},
        {"ChannelPositions", "Front: L C R, Side: L R, LFE"},
        {"SamplesPerFrame", "512"},
        {"SamplingRate", "48000"},
        {"BitRate_Maximum", "3072000"},
        {"BitRate_Mode", "VBR"},
        {"Loudness LongTermLoudness", "-27.00"},
        {"Loudness LongTermLoudness/String", "-27.00 LKFS"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Audio(name), value) << name;
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "DTS-UHD");
    EXPECT_EQ(run.Field(StreamKind::General, "OverallBitRate_Mode"), "VBR");
}

TEST(DtsUhd, LayoutsAndChunks) {
    struct Case {
        const char* Name;
        unsigned Layout_Index;
        std::uint32_t Mask;
        unsigned Audio_Chunk_Id;
        const char* Settings;
        const char* Commercial;
        const char* Samples;
    };
    // The first two rows vary the layout and the last two the audio chunk id. Rows one and two
    // show that the IMAX label depends on how the mask is given: index 14 with an explicit 0x2F
    // earns it, while index 7 with no explicit mask does not.
    const Case cases[] = {
        {"IMAX mask", 14, 0x2F, 0, "Channel Mask Based Representation / T1-CC", "DTS:X P2 with IMAX Enhanced", "512"},
        {"same mask from the table", 7, 0, 0, "Channel Mask Based Representation", "DTS:X P2", "512"},
        {"audio chunk 3", 3, 0, 3, "Channel Mask Based Representation", "DTS:X P2", "256"},
        {"audio chunk 4", 3, 0, 4, "Channel Mask Based Representation", "DTS:X P2", "128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame_Fields f;
        f.Layout_Index = c.Layout_Index;
        f.Layout_Mask = c.Mask;
        f.Audio_Chunk_Id = c.Audio_Chunk_Id;
        Uhd_Run run;
        run.Run_Bytes(Stream(f));
        EXPECT_EQ(run.Audio("Format_Settings"), c.Settings);
        EXPECT_EQ(run.Audio("Format_Commercial_IfAny"), c.Commercial);
        EXPECT_EQ(run.Audio("SamplesPerFrame"), c.Samples);
    }
}

TEST(DtsUhd, BadFrameTables) {
    // A clock rate of index 3: "Parsing issue", nothing counted.
    Frame_Fields f;
    f.Clock_Index = 3;
    Uhd_Run clock;
    clock.Run_Bytes(Stream(f));
    EXPECT_NE(clock.Trace.find("Parsing issue"), std::string::npos);
    EXPECT_EQ(clock.Parser.Frame_Count, 0U);

    // A frame table whose CRC fails is no frame start: it is stepped over and the next sync frame found.
    Frame_Fields broken;
    broken.Break_Crc = true;
    Uhd_Run crc;
    crc.Run_Bytes(Stream(broken));
    EXPECT_FALSE(crc.Parser.Is_Accepted());
    // One broken frame precedes four good ones. A count of 4 shows that the broken one is left out
    // and that the search recovers after it.
    Bytes then_good = dtsuhd_writer::Frame(broken);
    const Bytes good = Stream(Frame_Fields{});
    then_good.insert(then_good.end(), good.begin(), good.end());
    Uhd_Run stepped;
    stepped.Run_Bytes(then_good);
    EXPECT_EQ(stepped.Parser.Frame_Count, 4U);

    // A stream that begins with non-sync frames is found at its first sync frame.
    Frame_Fields non_sync;
    non_sync.Sync = false;
    // The leading frame has no full channel mix, so the six channels expected below have to come
    // from the frames after it.
    non_sync.Full_Channel_Mix = false;
    Bytes stream = dtsuhd_writer::Frame(non_sync);
    const Bytes rest = Stream(Frame_Fields{}, 2);
    stream.insert(stream.end(), rest.begin(), rest.end());
    Uhd_Run late;
    late.Run_Bytes(stream);
    EXPECT_EQ(late.Parser.Frame_Count, 3U);
    EXPECT_EQ(late.Audio("Channel(s)"), "6");
}

TEST(DtsUhd, NextFrameSearchIsBounded) {
    // A frame whose next frame start lies more than 64 KiB on is no frame start; the search goes on from it.
    const Bytes two = Stream(Frame_Fields{}, 1);
    Bytes stream = two;
    const Bytes lone = dtsuhd_writer::Frame(Frame_Fields{});
    stream.insert(stream.end(), lone.begin(), lone.end());
    // The 70,000 filler bytes exceed the 65,536 limit, so the lone frame has no successor in
    // reach. Five frames are in the stream, and the expected count of 4 is the pair before the gap
    // plus the pair after it.
    stream.resize(stream.size() + 70000, 0x11);
    stream.insert(stream.end(), two.begin(), two.end());
    Uhd_Run run;
    run.Run_Bytes(stream);
    EXPECT_EQ(run.Parser.Frame_Count, 4U);
}

TEST(DtsUhd, StaticMetadataInPackets) {
    Frame_Fields f;
    f.Full_Channel_Mix = false;
    f.Static_Packets = 3;
    f.Packet_Size = 3;
    f.Loudness_Index = 20;
    const Bytes stream = Stream(f, 2);
    const Bytes first = dtsuhd_writer::Frame(f);
    // After the first frame the loudness sets are read from the first packet only.
    Bytes two = first;
    Frame_Fields second = f;
    second.Sync = false;
    // The second frame is built by hand and needs its own packet number, as Stream would give it,
    // to continue the set.
    second.Packet_Number = 1;
    const Bytes next = dtsuhd_writer::Frame(second);
    two.insert(two.end(), next.begin(), next.end());
    Uhd_Run partial;
    partial.Run_Bytes(two);
    // This is an ASSERT because the lines below index element 0, which must exist.
    ASSERT_EQ(partial.Parser.Object_Chunks.size(), 1U);
    EXPECT_EQ(partial.Parser.Loudness_Index, 20);
    // Two of three packets have arrived. The loudness index is already known from the first, but
    // the chunk is not marked as seen until the set is complete, as the whole stream shows next.
    EXPECT_FALSE(partial.Parser.Object_Chunks[0].Loudness_Seen);
    EXPECT_EQ(partial.Parser.Object_Chunks[0].Packets_Received, 2U);

    Uhd_Run whole;
    whole.Run_Bytes(stream);
    ASSERT_EQ(whole.Parser.Object_Chunks.size(), 1U);
    EXPECT_TRUE(whole.Parser.Object_Chunks[0].Loudness_Seen);
    EXPECT_EQ(whole.Audio("Loudness LongTermLoudness"), "-26.00");
    EXPECT_EQ(whole.Audio("Format_Profile"), "2");

    // More than 65,536 bytes of static metadata are refused.
    Frame_Fields big = f;
    // 100 packets of 1,000 bytes declare 100,000 bytes, yet only three frames are sent. The
    // refusal thus rests on the declared size, not on the amount received.
    big.Static_Packets = 100;
    big.Packet_Size = 1000;
    Uhd_Run refused;
    refused.Run_Bytes(Stream(big, 2));
    EXPECT_NE(refused.Trace.find("Static metadata too big"), std::string::npos);
    ASSERT_EQ(refused.Parser.Object_Chunks.size(), 1U);
    EXPECT_TRUE(refused.Parser.Object_Chunks[0].Static_Metadata.empty());

    // More than 256 objects end the chunk with a recorded message.
    Frame_Fields many = f;
    many.Num_Objects = 300;
    Uhd_Run objects;
    objects.Run_Bytes(Stream(many, 2));
    EXPECT_NE(objects.Trace.find("NumObjects"), std::string::npos);
    // The absent name shows that parsing stopped at the object count, before any object was read.
    EXPECT_EQ(objects.Trace.find("ExtractObjectMetadata"), std::string::npos);
}

// No results are compared, since a cut or flip may still leave a readable stream. The test passes
// when every run returns normally.
TEST(DtsUhd, DamagedInputEndsCleanly) {
    Frame_Fields packets;
    packets.Full_Channel_Mix = false;
    packets.Static_Packets = 3;
    const std::vector<Bytes> sources{Stream(Frame_Fields{}), Stream(packets, 2)};
    for (const Bytes& source : sources) {
        // The first cut is 0, so empty input is covered too.
        for (std::size_t cut = 0; cut < source.size(); cut += 7) {
            Uhd_Run run;
            run.Run_Bytes(Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut)));
        }
        // As 13 shares no factor with 8, the steps reach every bit position within a byte. Bit 13,
        // for example, is byte 1, mask 0x20.
        for (std::size_t bit = 0; bit < source.size() * 8; bit += 13) {
            // A fresh copy each time keeps the damage to a single bit.
            Bytes flipped = source;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
            Uhd_Run run;
            // The chunk argument is 64 here instead of the default 262,144, so damaged data is
            // also run with small chunks.
            run.Run_Bytes(flipped, 64);
        }
    }
}

} // namespace

} // namespace dtsuhd_test
