// Opus, Vorbis, Speex and CELT headers: the fixtures through Ogg, Matroska, MP4 and WebM, header forms written
// here, and headers cut at every length.
#include "parsers/audio/xiph/File_Celt.h"
#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/audio/xiph/File_Speex.h"
#include "parsers/audio/xiph/File_Vorbis.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/ogg/File_Ogg.h"
#include "support/Ogg_Writer.h"
#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xiph_audio_test {

using orbicle::StreamKind;
using trelvox_test::Container_Run;
using trelvox_test::Read_Fixture;

constexpr StreamKind A = StreamKind::Audio;

using Fields = std::vector<std::pair<const char*, const char*>>;

// The Audio stream 0 fields of a fixture, read by the container parser of its kind.
template <typename Container> std::string Fixture_Field(const std::string& name, const char* field) {
    Container_Run<Container> run;
    run.Run(Read_Fixture(name));
    return run.Field(A, field);
}

// The extension picks the container parser, and a name that ends in neither ".ogg" nor ".mp4" goes
// to the Matroska one, which covers ".mka", ".mkv" and ".webm". Each call reads and parses the
// file again, so a loop over field names runs a full parse per field.
std::string Field_Of(const std::string& name, const char* field) {
    if (name.ends_with(".ogg")) return Fixture_Field<orbicle::File_Ogg>(name, field);
    if (name.ends_with(".mp4")) return Fixture_Field<orbicle::File_Mpeg4>(name, field);
    return Fixture_Field<orbicle::File_Mk>(name, field);
}

// A parser fed one packet per buffer, as Ogg feeds it, then the end of its input; its trace is on when a test turns
// it on.
template <typename Parser> struct Packets {
    explicit Packets(const std::vector<std::string>& packets, float parse_speed = 1.0F,
                     const std::function<void(Parser&)>& setup = {})
        : Run(parse_speed) {
        // The setup has to run before the input is opened, so that a flag such as Mp4_Form or
        // Iamf_Form is in place when the first byte arrives.
        if (setup) setup(Run.Parser);
        std::uint64_t total = 0;
        for (const std::string& packet : packets)
            total += packet.size();
        // The input is opened with the sum of the packet sizes, so the parser knows from the start
        // where it ends. A cut packet therefore looks like a complete, short input and not like
        // one that has more to come.
        Run.Parser.Open_Input(total);
        for (const std::string& packet : packets)
            Run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
        // Sampled before Finalize_Input, so that the flag tells whether the packets alone brought
        // the parser to its end; read after that call, it could no longer tell this from the end
        // of the input.
        Finished_Before_End = Run.Parser.Is_Finished();
        Run.Parser.Finalize_Input();
    }
    std::string Field(const char* name) { return Run.Field(A, name); }
    // A substring search, so a test can name just a part of a trace line. It finds nothing unless
    // the test holds a Trace_On while the packets are fed.
    bool Traced(const char* text) const { return Run.Trace.find(text) != std::string::npos; }
    Container_Run<Parser> Run;
    bool Finished_Before_End = false;
};

using Opus_Packets = Packets<orbicle::File_Opus>;
using Vorbis_Packets = Packets<orbicle::File_Vorbis>;
using Speex_Packets = Packets<orbicle::File_Speex>;
using Celt_Packets = Packets<orbicle::File_Celt>;

std::string Le32(std::uint32_t value) {
    std::string out;
    ogg_writer::Put_Le(out, value, 4);
    return out;
}

// Builds a header of 19 bytes plus the mapping: magic and version (9), channel count (1),
// pre-skip, input rate and gain in little-endian order (8), family (1). The literals carry
// explicit lengths because some contain zero bytes, at which a plain C string would end. The bytes
// 80 BB 00 00 are the rate 48000.
std::string Opus_Head(std::uint8_t channels, std::uint8_t family, const std::string& mapping = {}) {
    return std::string("OpusHead\x01", 9) + static_cast<char>(channels) + std::string("\x38\x01\x80\xBB\0\0\0\0", 8) +
           static_cast<char>(family) + mapping;
}

// ---------------------------------------------------------------------------------------------------------------
// Opus

TEST(Opus, ContainerForms) {
    const Fields stereo = {{"Format", "Opus"},
                           {"SamplingRate", "48000"},
                           {"Channel(s)", "2"},
                           {"ChannelPositions", "Front: L R"},
                           {"ChannelPositions/String2", "2/0/0"},
                           {"ChannelLayout", "L R"}};
    const Fields quad = {{"Channel(s)", "4"},
                         {"ChannelPositions", "Front: L R,   Rear: L R"},
                         {"ChannelPositions/String2", "2/0/2"},
                         {"ChannelLayout", "L R BL BR"}};
    const std::pair<const char*, const Fields*> files[] = {
        {"opus2.ogg", &stereo}, {"opus2.mka", &stereo}, {"opus2.mp4", &stereo}, {"opus-quad.ogg", &quad}};
    for (const auto& [file, fields] : files)
        for (const auto& [name, value] : *fields)
            EXPECT_EQ(Field_Of(file, name), value) << file << " " << name;
}

TEST(Opus, MonoFixturesAgree) {
    for (const char* field : {"Format", "SamplingRate", "Channel(s)", "ChannelPositions", "ChannelLayout"}) {
        const std::string ogg = Field_Of("opus.ogg", field);
        EXPECT_EQ(Field_Of("opus.mp4", field), ogg) << field;
        EXPECT_EQ(Field_Of("vp9-opus.webm", field), ogg) << field;
    }
    // Three parsers that all gave empty strings would also agree, so these two lines pin the
    // reference file to real values.
    EXPECT_EQ(Field_Of("opus.ogg", "Channel(s)"), "1");
    EXPECT_EQ(Field_Of("opus.ogg", "ChannelLayout"), "M");
}

// An Opus header gives neither a rate nor a count: the container counts the packets where it reads every one (an Ogg
// stream to its last page; a Matroska file of sound alone up to 16 MiB, read to its end at every speed), their bytes
// are the stream's, and they measure its rate. The counts and sizes are ffprobe's.
template <typename Container>
void Expect_Opus_Counts(const std::string& bytes, float speed, const char* frames, const char* size) {
    Container_Run<Container> run(speed);
    run.Run(bytes);
    EXPECT_EQ(run.Field(A, "FrameCount"), frames);
    EXPECT_EQ(run.Field(A, "StreamSize"), size);
    // The leading "0" turns an empty field into 0, where std::stod would throw on an empty string;
    // a filled "15000" becomes "015000" and keeps its value.
    const double duration = std::stod("0" + run.Field(A, "Duration"));
    // A failed ASSERT leaves this helper only, which is why it returns void; the caller's loop
    // goes on with the next speed and file. It also keeps a zero duration out of the division
    // below.
    ASSERT_GT(duration, 0);
    // The duration is in milliseconds, so bits per second are bytes * 8 * 1000 / duration: 11333
    // bytes over 15000 ms would give about 6044. The comparison then allows 0.2 percent either
    // way.
    const double measured = std::stod(size) * 8000 / duration;
    EXPECT_NEAR(std::stod("0" + run.Field(A, "BitRate")), measured, measured * 0.002);
}

TEST(Opus, PacketsCountedByTheContainer) {
    const struct {
        const char* Name;
        const char* Frames;
        const char* Size;
        float Lowest_Speed; // with video beside, the quick reading leaves the Clusters
    } cases[] = {
        {"opus-15s.ogg", "751", "11333", 0},    {"opus-15s.mka", "751", "11333", 0},
        {"opus-15s.webm", "751", "11333", 0},   {"opus.ogg", "51", "12296", 0},
        {"opus2.mka", "51", "19737", 0},        {"opus-quad.ogg", "51", "12662", 0},
        {"vp9-opus.webm", "51", "12296", 0.5F},
    };
    for (const auto& c : cases)
        for (const float speed : {0.0F, 0.5F, 1.0F}) {
            // "vp9-opus.webm" is left out at speed 0 and checked at 0.5 and 1; the cases with a
            // lowest speed of 0 run at all three.
            if (speed < c.Lowest_Speed) continue;
            // The helper's own messages name neither file nor speed, so this scope adds both to a
            // failure.
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(speed));
            const std::string bytes = Read_Fixture(c.Name);
            if (std::string(c.Name).ends_with(".ogg"))
                Expect_Opus_Counts<orbicle::File_Ogg>(bytes, speed, c.Frames, c.Size);
            else
                Expect_Opus_Counts<orbicle::File_Mk>(bytes, speed, c.Frames, c.Size);
        }
}

// A longer Ogg stream (its audio pages written 30 times over, 372 kB) is counted to its last page, where the quick
// reading used to go on with the file's tail.
TEST(Opus, LongOggStreamCountedToItsEnd) {
    const std::string file = Read_Fixture("opus-15s.ogg");
    std::vector<std::string> pages;
    // Splits the file into whole pages. A page has a 27-byte header whose last byte is the number
    // of segments, then one lacing byte per segment, then the data, whose size is the sum of the
    // lacing bytes. Two segments of 255 and 45 make a page of 27 + 2 + 300 = 329 bytes. The loop
    // ends when no full header is left.
    for (std::size_t at = 0; at + 27 <= file.size();) {
        const auto segments = static_cast<unsigned char>(file[at + 26]);
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            size += static_cast<unsigned char>(file[at + 27 + i]);
        pages.push_back(file.substr(at, size));
        at += size;
    }
    // With more than three pages, at least one lies between the first two and the last. With
    // exactly three, the copying loop below would add nothing and the file would not grow.
    ASSERT_GT(pages.size(), 3u);
    // Packets and bytes of a page: each lacing value below 255 ends one (no packet of this stream spans pages).
    const auto packets_of = [](const std::string& page) {
        std::pair<std::uint64_t, std::uint64_t> counted;
        for (std::size_t i = 0; i < static_cast<unsigned char>(page[26]); ++i) {
            const auto lacing = static_cast<unsigned char>(page[27 + i]);
            // A packet of 300 bytes is laced as 255, 45: the 45 counts the packet, and both values
            // add to its size. A packet of exactly 255 bytes is laced as 255, 0 and is counted by
            // the 0.
            counted.first += lacing < 255;
            counted.second += lacing;
        }
        return counted;
    };
    // The first two pages go in once and are not counted, since the expected values cover the
    // audio packets, which start with the third page.
    std::string longer = pages[0] + pages[1];
    std::uint64_t frames = 0, size = 0;
    for (int copy = 0; copy < 30; ++copy)
        for (std::size_t i = 2; i + 1 < pages.size(); ++i) {
            longer += pages[i];
            frames += packets_of(pages[i]).first;
            size += packets_of(pages[i]).second;
        }
    // The last page is kept out of the repeated range and added once, so the stream still closes
    // with its own final page; its packets are then counted once as well.
    longer += pages.back();
    frames += packets_of(pages.back()).first;
    size += packets_of(pages.back()).second;
    // Guards the test itself: the file must exceed the tail size by more than 64 KiB, or a reading
    // that jumps to the tail would have too little to leave out and the counts could match by
    // chance.
    ASSERT_GT(longer.size(), orbicle::File_Ogg::Tail_Size + 0x10000u);
    for (const float speed : {0.5F, 1.0F}) {
        Container_Run<orbicle::File_Ogg> run(speed);
        run.Run(longer);
        EXPECT_EQ(run.Field(A, "FrameCount"), std::to_string(frames)) << speed;
        EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(size)) << speed;
    }
}

TEST(Opus, IdentificationForms) {
    // Family 0 allows one or two channels only; family 255 has its N, M and mapping bytes, and no layout.
    Opus_Packets six({Opus_Head(6, 0)});
    // A count that family 0 does not allow is still reported as written, but no layout is made up
    // for it.
    EXPECT_EQ(six.Field("Channel(s)"), "6");
    EXPECT_EQ(six.Field("ChannelLayout"), "");
    // The five extra bytes are 2 streams, 1 of them coupled, and the mapping 0, 1, 2. A coupled
    // stream decodes to two channels, so 2 + 1 = 3 matches the channel count of the header.
    Opus_Packets other({Opus_Head(3, 255, std::string("\x02\x01\x00\x01\x02", 5))});
    EXPECT_EQ(other.Field("Channel(s)"), "3");
    EXPECT_EQ(other.Field("ChannelPositions"), "");
    EXPECT_TRUE(other.Run.Parser.Is_Accepted());

    // "dOps": no magic, big-endian; a rate of 0 is 48000.
    Opus_Packets dops({std::string("\x00\x02\x01\x38\x00\x00\x00\x00\x00\x00\x00", 11)}, 1.0F,
                      [](orbicle::File_Opus& parser) { parser.Mp4_Form = true; });
    // The packet holds version 0, 2 channels, a pre-skip of 01 38, four zero bytes of rate, the
    // gain and family 0. 48000 is nowhere in it and has to come from the replacement of a zero
    // rate.
    EXPECT_EQ(dops.Field("SamplingRate"), "48000");
    EXPECT_EQ(dops.Field("Channel(s)"), "2");
    EXPECT_EQ(dops.Field("ChannelLayout"), "L R");
}

TEST(Opus, IamfFormKeepsChannelsAndReadsPackets) {
    trelvox_test::Trace_On trace;
    // Ends just before the family byte, which each case below appends. It is added as a char: a
    // string literal holding only a zero byte would append nothing.
    const std::string head = std::string("\x01\x02\x01\x38\x00\x00\xBB\x80\x00\x00", 10);
    const auto iamf = [](orbicle::File_Opus& parser) { parser.Iamf_Form = true; };
    Opus_Packets family0({head + '\0', std::string("\xFC\x01\x02", 3), std::string("\xFC\x01", 2)}, 0.5F, iamf);
    EXPECT_EQ(family0.Field("SamplingRate"), "48000");
    EXPECT_EQ(family0.Field("Channel(s)"), "");
    EXPECT_EQ(family0.Field("ChannelLayout"), "");
    // Even at speed 0.5 the parser wants more after two packets in this form, whereas after an
    // "OpusHead" header the first packet is enough to finish it.
    EXPECT_FALSE(family0.Finished_Before_End);

    // Family 1 with one coupled stream is complete in itself, so it is the family that is turned
    // down here and not the size. No stream results, yet the header counts as read and the next
    // buffer is taken as a packet.
    Opus_Packets family1({head + '\x01' + std::string("\x01\x01\x00\x01", 4), std::string("\xFC\x01", 2)}, 1.0F, iamf);
    EXPECT_EQ(family1.Run.Parser.Count_Streams(A), 0U);
    EXPECT_TRUE(family1.Traced("Opus ID Header does not conform with ChannelMappingFamily = 0 when in IAMF"));
    EXPECT_TRUE(family1.Traced("c (Code)")); // the next buffer is a packet
}

TEST(Opus, FirstPacketTableOfContents) {
    trelvox_test::Trace_On trace;
    struct Case {
        std::string Packet;
        const char* Config_Text;
        const char* Code_Text;
    };
    // The first byte of a packet holds the configuration in its upper five bits, then a stereo
    // bit, then a two-bit frame code. 0x79 is 01111 0 01: configuration 15 (Hybrid, FB, 20 ms) and
    // code 1, two equal frames, here of two bytes each. In the third case FD 02 is the first
    // frame's size, 253 + 4 * 2 = 261, which leaves 39 of the 300 bytes to the second.
    const Case cases[] = {
        {std::string("\x00\x11\x22", 3), "SILK-only, NB, 10 ms", "1 frame in the packet"},
        {std::string("\x79\x11\x22\x33\x44", 5), "Hybrid, FB, 20 ms", "2 frames in the packet, each with equal"},
        {std::string("\xFE\xFD\x02", 3) + std::string(300, 'x'), "CELT-only, FB, 20 ms", "different compressed"},
        {std::string("\x83\x02\x00", 3), "CELT-only, NB, 2.5 ms", "an arbitrary number of frames"},
    };
    for (const Case& c : cases) {
        Opus_Packets run({Opus_Head(2, 0), c.Packet}, 0.5F);
        EXPECT_TRUE(run.Traced(c.Config_Text)) << c.Config_Text;
        EXPECT_TRUE(run.Traced(c.Code_Text)) << c.Code_Text;
        EXPECT_TRUE(run.Finished_Before_End) << c.Config_Text;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Vorbis

// Least-significant-bit-first writer of the Vorbis setup header.
struct Lsb_Bits {
    std::string Bytes;
    // Counts the bits taken in the last byte. Starting at 8, as if a byte were full, makes the
    // first bit append one, so Bytes.back() is not called on an empty string.
    unsigned Used = 8;
    void Put(std::uint64_t value, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            if (Used == 8) {
                Bytes += '\0';
                Used = 0;
            }
            // Bits fill a byte from its lowest upwards, and a value may cross into the next byte.
            // In the setup below, the second 5-bit length starts at bit 7 of the tenth byte: the
            // lowest bit of the 3 goes there and the next one to bit 0 of the eleventh.
            if ((value >> i) & 1) Bytes.back() = static_cast<char>(Bytes.back() | (1 << Used));
            ++Used;
        }
    }
};

// A setup header of one codebook of two 5-bit lengths, one time entry, the floor count field and one floor type.
std::string Vorbis_Setup(unsigned floor_count_field, unsigned floor_type, bool with_sync = true) {
    Lsb_Bits bits;
    bits.Put(0, 8); // vorbis_codebook_count: one codebook
    // Written lowest bit first, 0x564342 comes out as the bytes 42 43 56, "BCV", the mark that
    // opens each codebook. The other value breaks the codebook and leaves all sizes as they are.
    bits.Put(with_sync ? 0x564342 : 0x123456, 24);
    bits.Put(1, 16); // dimensions
    bits.Put(2, 24); // entries
    bits.Put(0, 1);  // ordered
    bits.Put(0, 1);  // sparse
    // With neither the ordered nor the sparse flag set, each entry has a plain 5-bit length, so
    // the two entries need exactly two. The field holds the length less one: 3 means 4 bits.
    bits.Put(3, 5);
    bits.Put(3, 5);
    bits.Put(0, 4); // lookup type
    bits.Put(0, 6); // time count
    bits.Put(0, 16);
    // This count is stored less one too, so 0 announces one floor and 1 announces two. Only the
    // type of the first is written, whatever the count.
    bits.Put(floor_count_field, 6);
    bits.Put(floor_type, 16);
    bits.Put(0, 32); // the floor's configuration follows
    return "vorbis" + bits.Bytes;
}

// The rates are signed in the header: -1 is cast to FF FF FF FF. The stream is mono at 44100 Hz,
// and the last two bytes are the block sizes (B8: 2^8 = 256 and 2^11 = 2048) and the framing bit.
std::string Vorbis_Head(std::int32_t maximum, std::int32_t nominal, std::int32_t minimum, std::uint32_t version = 0) {
    return std::string("\x01vorbis", 7) + Le32(version) + '\x01' + Le32(44100) +
           Le32(static_cast<std::uint32_t>(maximum)) + Le32(static_cast<std::uint32_t>(nominal)) +
           Le32(static_cast<std::uint32_t>(minimum)) + std::string("\xB8\x01", 2);
}

TEST(Vorbis, Fixtures) {
    Container_Run<orbicle::File_Ogg> run;
    run.Run(Read_Fixture("vorbis.ogg"));
    const Fields fields = {{"Format", "Vorbis"},    {"Channel(s)", "1"},           {"SamplingRate", "44100"},
                           {"BitRate", "128000"},   {"BitRate_Mode", "VBR"},       {"BitRate_Maximum", ""},
                           {"BitRate_Minimum", ""}, {"Format_Settings_Floor", "1"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();

    // The longer file and the Matroska track go through the same parser.
    EXPECT_EQ(Field_Of("vorbis-10s.ogg", "Format_Settings_Floor"), "1");
    EXPECT_EQ(Field_Of("vorbis-10s.ogg", "BitRate_Mode"), "VBR");
    Container_Run<orbicle::File_Mk> mkv;
    mkv.Run(Read_Fixture("theora-vorbis.mkv"));
    EXPECT_EQ(mkv.Field(A, "Format_Settings_Floor"), "1") << mkv.All_Fields();
    EXPECT_FALSE(mkv.Field(A, "BitRate").empty());
    EXPECT_EQ(mkv.Field(A, "BitRate_Mode"), "VBR");
}

TEST(Vorbis, RatesAndFloors) {
    const trelvox_test::Legacy_On legacy; // keeps "Codec_Settings_Floor"
    struct Case {
        const char* What;
        std::string Identification;
        std::string Setup;
        Fields Expected;
    };
    // The last two rows show how far a bad packet reaches. A codebook without its sync loses the
    // floor but keeps what the identification gave, while an unknown version rejects the
    // identification itself, so that even "Format" stays empty.
    const Case cases[] = {
        {"constant",
         Vorbis_Head(128000, 128000, 128000),
         Vorbis_Setup(1, 1),
         {{"BitRate_Mode", "CBR"}, {"BitRate", "128000"}}}, // the completion drops a maximum equal to it
        {"no maximum",
         Vorbis_Head(0, 128000, 0),
         Vorbis_Setup(1, 1),
         {{"BitRate_Mode", "VBR"}, {"BitRate_Maximum", ""}, {"BitRate", "128000"}}},
        {"one floor of type 0",
         Vorbis_Head(-1, 96000, -1),
         Vorbis_Setup(0, 0),
         {{"Format_Settings_Floor", "0"}, {"Codec_Settings_Floor", "0"}, {"Format_Settings", "Floor0"}}},
        {"codebook without its sync",
         Vorbis_Head(-1, 96000, -1),
         Vorbis_Setup(1, 1, false),
         {{"Format_Settings_Floor", ""}, {"Channel(s)", "1"}}},
        {"version 1", Vorbis_Head(-1, 96000, -1, 1), Vorbis_Setup(1, 1), {{"Format", ""}, {"Channel(s)", ""}}},
    };
    for (const Case& c : cases) {
        Vorbis_Packets run({c.Identification, c.Setup});
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(name), value) << c.What << " " << name;
    }
    // The two runs differ in the sync alone: a setup that cannot be read through does not let the
    // parser finish early at speed 0.5, and a good one does.
    Vorbis_Packets no_sync({Vorbis_Head(-1, 1, -1), Vorbis_Setup(1, 1, false)}, 0.5F);
    EXPECT_FALSE(no_sync.Finished_Before_End);
    Vorbis_Packets finished({Vorbis_Head(-1, 1, -1), Vorbis_Setup(1, 1)}, 0.5F);
    EXPECT_TRUE(finished.Finished_Before_End);
}

// ---------------------------------------------------------------------------------------------------------------
// Speex and CELT

std::string Comment_List(const std::string& vendor, const std::vector<std::string>& entries) {
    // Lays out a Vorbis comment block with little-endian 32-bit sizes: vendor, number of entries,
    // entries. It has no packet type or "vorbis" mark in front and no framing bit behind, the form
    // in which Speex and CELT carry it.
    std::string out =
        Le32(static_cast<std::uint32_t>(vendor.size())) + vendor + Le32(static_cast<std::uint32_t>(entries.size()));
    for (const std::string& entry : entries)
        out += Le32(static_cast<std::uint32_t>(entry.size())) + entry;
    return out;
}

TEST(Speex, Fixture) {
    Container_Run<orbicle::File_Ogg> run;
    run.Run(Read_Fixture("speex.ogg"));
    const Fields fields = {{"Format", "Speex"},
                           {"SamplingRate", "16000"},
                           {"Channel(s)", "1"},
                           {"BitRate", "27800"},
                           {"BitRate_Mode", "CBR"},
                           {"Encoded_Library", "1.2.1"},
                           {"Comment", "ffmpeg / encoder=Lavc libspeex"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();
}

TEST(Speex, HeaderValues) {
    Speex_Packets unknown_rate({ogg_writer::Speex_Identification(8000, 2, 0xFFFFFFFF, 1), Comment_List("v", {})});
    EXPECT_EQ(unknown_rate.Field("BitRate"), "");
    EXPECT_EQ(unknown_rate.Field("BitRate_Mode"), "VBR");
    EXPECT_EQ(unknown_rate.Field("Channel(s)"), "2");
    // With no entries the comment is the vendor string alone, without the " / " that otherwise
    // joins the parts.
    EXPECT_EQ(unknown_rate.Field("Comment"), "v");
}

TEST(Celt, CommentPacket) {
    trelvox_test::Trace_On trace;
    Celt_Packets run({ogg_writer::Celt_Identification(44100, 2),
                      Comment_List("CELT 0.11.1 (bitstream 11)", {"ENCODER=tester", "AB"})});
    // The vendor string is split at its spaces into name and version, and the part in brackets is
    // dropped. "AB" has no "=" and is still kept as an entry.
    const Fields fields = {{"Format", "CELT"},
                           {"SamplingRate", "44100"},
                           {"Channel(s)", "2"},
                           {"Encoded_Library", "CELT 0.11.1"},
                           {"Encoded_Library_Name", "CELT"},
                           {"Encoded_Library_Version", "0.11.1"},
                           {"Comment", "ENCODER=tester / AB"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(name), value) << name;

    // An entry whose size runs past the packet ends the list.
    Celt_Packets bad({ogg_writer::Celt_Identification(44100, 2), Comment_List("v", {"one"}) + Le32(1000) + "xy"});
    // The broken entry is appended by hand after a list that announces one: it claims 1000 bytes
    // and has the two of "xy". What was read before it stays.
    EXPECT_EQ(bad.Field("Comment"), "v / one");
    EXPECT_TRUE(bad.Traced("size not valid"));
}

// ---------------------------------------------------------------------------------------------------------------
// Headers cut at every length

template <typename Parser> void Cut_At_Every_Length(const char* name, const std::string& header) {
    // Starts at one byte and stops one short of the whole header, so every length tried is a real
    // cut. The caller must hold a Trace_On, since the reason for the refusal is looked up in the
    // trace.
    for (std::size_t length = 1; length < header.size(); ++length) {
        Packets<Parser> run({header.substr(0, length)});
        EXPECT_EQ(run.Run.Parser.Count_Streams(A), 0U) << name << " " << length;
        EXPECT_TRUE(run.Traced("Size is wrong")) << name << " " << length;
    }
}

TEST(XiphHeaders, CutAtEveryLength) {
    trelvox_test::Trace_On trace;
    // Family 1 with four channels gives the header its mapping part, so the cuts also fall after
    // the family byte, at lengths 19 to 24 of 25.
    Cut_At_Every_Length<orbicle::File_Opus>("Opus", Opus_Head(4, 1, std::string("\x02\x02\0\1\2\3", 6)));
    Cut_At_Every_Length<orbicle::File_Vorbis>("Vorbis", Vorbis_Head(-1, 96000, -1));
    Cut_At_Every_Length<orbicle::File_Speex>("Speex", ogg_writer::Speex_Identification(16000, 1, 27800, 0));
    Cut_At_Every_Length<orbicle::File_Celt>("CELT", ogg_writer::Celt_Identification(48000, 2));

    // The setup packet cut anywhere keeps the identification; no floor is filled from a cut setup.
    const std::string setup = Vorbis_Setup(1, 1);
    // The four bytes left out of the loop are what keeps the floor empty. The fields up to the
    // floor type take 132 bits of the 164, so the type ends in the 17th of 21 bytes after the
    // mark. The longest cut leaves 16 of them, 128 bits, four short of a whole type.
    for (std::size_t length = 1; length + 4 < setup.size(); ++length) {
        Vorbis_Packets run({Vorbis_Head(-1, 1, -1), setup.substr(0, length)});
        EXPECT_EQ(run.Field("Channel(s)"), "1") << length;
        EXPECT_EQ(run.Field("Format_Settings_Floor"), "") << length;
    }
    // A cut comment packet keeps its whole entries only.
    const std::string comments = Comment_List("vendor", {"A=1", "B=2"});
    const std::string all = "vendor / A=1 / B=2";
    for (std::size_t length = 1; length < comments.size(); ++length) {
        Speex_Packets run({ogg_writer::Speex_Identification(16000, 1, 27800, 0), comments.substr(0, length)});
        const std::string comment = run.Field("Comment");
        // Checks that the comment is a prefix of the full text, which an empty one also satisfies.
        // A cut inside "B=2" may give "vendor / A=1", but not a part of the entry that differs
        // from the full text.
        EXPECT_EQ(all.compare(0, comment.size(), comment), 0) << length << " " << comment;
        // Every cut loses at least the last byte of "B=2", so a full comment would mean that an
        // incomplete entry was accepted.
        EXPECT_NE(comment, all) << length;
    }
}

} // namespace xiph_audio_test
