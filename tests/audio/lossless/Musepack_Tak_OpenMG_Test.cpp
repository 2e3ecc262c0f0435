// Musepack SV7 and SV8, TAK and OpenMG: headers, packets and metadata blocks of chosen fields, tags before them,
// and damaged input.
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_OpenMG.h"
#include "parsers/audio/File_Tak.h"
#include "support/Lossless_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace musepack_tak_openmg_test {

using orbicle::StreamKind;
namespace w = lossless_writer;
namespace m = mpega_writer;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

using Fields = std::vector<std::pair<const char*, const char*>>;

template <class Parser> struct Runner : trelvox_test::Container_Run<Parser> {};

// The length enters the expected values: OpenMG's stream size is written out as 1000 below, and
// several bit rates and durations are worked out from it. Another length means changing the
// literals too.
const std::string Audio(1000, '\x5C');

TEST(Mpc, Sv7Headers) {
    trelvox_test::Legacy_On legacy;
    struct Case {
        const char* Title;
        std::string File;
        Fields Expected;
    };
    // The SV7 header has 25 bytes, so the file is 1025 bytes long.
    const std::uint64_t size = 25 + Audio.size();
    // The 200 bits taken off are the 25 header bytes, so just the audio counts: 8000 bits over 100
    // frames of 1152 samples at 44100 Hz are 3062.5, and the integer division drops the half. The
    // string is kept in a variable because the first case holds a pointer into it.
    const std::string bit_rate = std::to_string(44100 * (size * 8 - 200) / 100 / 1152);
    // 100 frames of 1152 samples are 115200 samples, 2612 ms at 44100 Hz. The version number
    // decides the suffix: 115 gives Alpha, 116 gives Beta and 110 gives none. The third argument
    // picks the rate, 0 for 44100 and 1 for 48000. With no frames there is nothing to divide the
    // bits by, so the bit rate stays empty.
    const Case cases[] = {
        {"1.15",
         w::Mpc_Sv7_Bytes(100, 10, 0, 115) + Audio,
         {{"Encoded_Library", "1.15 Alpha"},
          {"Codec_Settings", "Standard (q=5)"},
          {"SamplingRate", "44100"},
          {"SamplingCount", "115200"},
          {"Duration", "2612"},
          {"BitRate", bit_rate.c_str()},
          {"Channel(s)", "2"},
          {"BitDepth", "16"}}},
        {"1.16",
         w::Mpc_Sv7_Bytes(100, 10, 1, 116) + Audio,
         {{"Encoded_Library", "1.16 Beta"}, {"SamplingRate", "48000"}}},
        {"1.10", w::Mpc_Sv7_Bytes(100, 10, 0, 110) + Audio, {{"Encoded_Library", "1.10"}}},
        {"no frames", w::Mpc_Sv7_Bytes(0, 10, 0, 110) + Audio, {{"BitRate", ""}}},
        {"behind ID3v2", m::Id3v2(300) + w::Mpc_Sv7_Bytes(100, 10, 0, 110) + Audio, {{"Duration", "2612"}}},
    };
    for (const Case& c : cases) {
        Runner<orbicle::File_Mpc> run;
        run.Run(c.File);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }

    Runner<orbicle::File_Mpc> other;
    // The right letters with another version byte: the parser must refuse the file and end, not
    // leave it undecided.
    other.Run("MP+\x08" + Audio);
    EXPECT_FALSE(other.Parser.Is_Accepted());
    EXPECT_TRUE(other.Parser.Is_Finished());
}

TEST(MpcSv8, Packets) {
    const std::string ei = w::Mpc_Sv8_Packet("EI", std::string("\x60\x01\x01\x07", 4));
    const std::string rg = w::Mpc_Sv8_Packet("RG", std::string(9, '\x01'));
    const std::string ap = w::Mpc_Sv8_Packet("AP", std::string(200, '\x66'));
    // The packets before the stream header have to be passed over by their size. Behind the first
    // audio packet comes a second stream header with 50 samples; the expected count of 100 shows
    // that it changes nothing.
    const std::string file = "MPCK" + ei + rg + w::Mpc_Sv8_Packet("SH", w::Mpc_Sv8_Stream_Header(100, 1)) + ap +
                             w::Mpc_Sv8_Packet("SH", w::Mpc_Sv8_Stream_Header(50, 0)) + ap;
    Runner<orbicle::File_MpcSv8> run;
    run.Run(file);
    ASSERT_TRUE(run.Parser.Is_Accepted());
    // The whole file counts here, the magic and all packets included. The ULL keeps the product in
    // 64 bits even where std::size_t is narrower.
    const std::string bit_rate = std::to_string(48000ULL * file.size() * 8 / 100);
    // 100 samples at 48000 Hz last 2.08 ms, cut to 2.
    const Fields fields = {{"Format", "Musepack SV8"},
                           {"SamplingRate", "48000"},
                           {"SamplingCount", "100"},
                           {"Duration", "2"},
                           {"BitDepth", "16"},
                           {"Channel(s)", ""},
                           {"BitRate", bit_rate.c_str()}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();
}

TEST(MpcSv8, DamagedPackets) {
    trelvox_test::Trace_On trace;
    Runner<orbicle::File_MpcSv8> frequency;
    // The parser has no rate for an index of 4. It reports this in the trace and leaves the rate
    // empty, but the format must still be given.
    frequency.Run("MPCK" + w::Mpc_Sv8_Packet("SH", w::Mpc_Sv8_Stream_Header(100, 4)) + Audio);
    EXPECT_NE(frequency.Trace.find("Invalid sample frequency"), std::string::npos) << frequency.Trace;
    EXPECT_EQ(frequency.Field(A, "SamplingRate"), "");
    EXPECT_EQ(frequency.Field(A, "Format"), "Musepack SV8");

    Runner<orbicle::File_MpcSv8> size;
    // A packet size has 7 bits per byte, and a set top bit announces another byte. Eight such
    // bytes and a ninth make a size that is too long, which must end the parse and not lead to a
    // jump.
    size.Run("MPCKSH" + std::string(8, '\x81') + "\x01" + Audio);
    EXPECT_NE(size.Trace.find("Variable Size Value parsing error"), std::string::npos) << size.Trace;
    EXPECT_TRUE(size.Parser.Is_Finished());

    Runner<orbicle::File_MpcSv8> other;
    other.Run("MPCX" + Audio);
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

TEST(MpcSv8, CutAtEveryByteEndsCleanly) {
    const std::string sv7 = w::Mpc_Sv7_Bytes(100, 10, 0, 115);
    const std::string sv8 = "MPCK" + w::Mpc_Sv8_Packet("RG", std::string(9, '\x01')) +
                            w::Mpc_Sv8_Packet("SH", w::Mpc_Sv8_Stream_Header(100, 1)) +
                            w::Mpc_Sv8_Packet("AP", std::string(200, '\x66'));
    // Stops one byte short of the header, the longest cut that must be refused.
    for (std::size_t size = 0; size < sv7.size(); ++size) {
        Runner<orbicle::File_Mpc> run;
        run.Run(sv7.substr(0, size));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << size;
    }
    // Goes up to the whole file. Acceptance is not checked, just that the parse ends and when the
    // rate appears.
    for (std::size_t size = 0; size <= sv8.size(); ++size) {
        Runner<orbicle::File_MpcSv8> run;
        run.Run(sv8.substr(0, size));
        EXPECT_TRUE(run.Parser.Is_Finished()) << size;
        // The stream header ends at byte 28: 4 bytes of magic, 12 of the RG packet (key 2, size 1,
        // content 9) and 12 of the SH packet. With one byte less the rate must stay empty, so a
        // packet is not used before it is whole.
        EXPECT_EQ(run.Field(A, "SamplingRate"), size >= 28 ? "48000" : "") << size;
    }
}

// Puts the magic in front of the metadata blocks. The ending block is up to the caller, and the
// last run of DamagedBlocks goes without one.
std::string Tak_File(const std::string& blocks) {
    return "tBaK" + blocks;
}

TEST(Tak, MetadataBlocks) {
    // The rate argument is 16 times the rate less 6000: 16 * 38100 = 609600 comes back as 44100.
    const std::uint32_t rate_44100 = 16 * (44100 - 6000);
    struct Case {
        const char* Title;
        std::string Blocks;
        bool Accepted;
        Fields Expected;
    };
    // A block of type 0 with no content ends the metadata; the audio begins right behind it.
    const std::string end = w::Tak_Block(0, "");
    // A rate field of 0 is refused, not read as 6000 Hz. It does not settle the matter, though: a
    // second stream information block is still read, and its 22050 samples give 500 ms. Encoder
    // information works before or after the stream information, and its fourth argument becomes
    // the suffix of the preset, 1 giving e and 10 giving -A. The explicit lengths in the last case
    // are needed for the zero bytes in the literals.
    const Case cases[] = {
        {"44100",
         w::Tak_Block(1, w::Tak_Stream_Info(44100, rate_44100, true, 1)) + end,
         true,
         {{"SamplingRate", "44100"}, {"Channel(s)", "2"}, {"BitDepth", "16"}, {"Duration", "1000"}}},
        {"rate field 0", w::Tak_Block(1, w::Tak_Stream_Info(44100, 0, true, 1)) + end, false, {}},
        {"a later stream information accepts",
         w::Tak_Block(1, w::Tak_Stream_Info(44100, 0, true, 1)) +
             w::Tak_Block(1, w::Tak_Stream_Info(22050, rate_44100, false, 3)) + end,
         true,
         {{"Duration", "500"}, {"Channel(s)", "1"}, {"BitDepth", ""}}},
        {"preset 2e, TAK 2.3.1",
         w::Tak_Block(4, w::Tak_Encoder_Info(2, 3, 1, 1, 2)) +
             w::Tak_Block(1, w::Tak_Stream_Info(44100, rate_44100, true, 1)) + end,
         true,
         {{"Encoded_Library_Settings", "-p2e"},
          {"Encoded_Library/String", "TAK 2.3.1"},
          {"Encoded_Library_Version", "2.3.1"}}},
        {"preset 2-A",
         w::Tak_Block(1, w::Tak_Stream_Info(44100, rate_44100, true, 1)) +
             w::Tak_Block(4, w::Tak_Encoder_Info(2, 3, 1, 10, 2)) + end,
         true,
         {{"Encoded_Library_Settings", "-p2-A"}}},
        {"seek table, wave metadata and padding",
         w::Tak_Block(1, w::Tak_Stream_Info(44100, rate_44100, true, 1)) +
             w::Tak_Block(2, std::string("\x02\x00\x00\x00", 4) + std::string(13, '\x01')) +
             w::Tak_Block(3, std::string("\x2C\x00\x00\x00\x00\x00", 6) + w::Wav_Header(2, 48000, 24, 9999) +
                                 std::string(3, '\0')) +
             w::Tak_Block(5, std::string(30, '\0')) + end,
         true,
         {{"SamplingRate", "44100"}, {"BitDepth", "16"}, {"Channel(s)", "2"}}},
    };
    // The wave metadata case needs this, since the trace is where the inner RIFF parser can be
    // seen at work.
    trelvox_test::Trace_On trace;
    for (const Case& c : cases) {
        Runner<orbicle::File_Tak> run;
        run.Run(Tak_File(c.Blocks) + Audio);
        // The WAV header reaches a RIFF parser (its trace), whose 48 kHz and 24 bits stay out of the streams.
        if (c.Blocks.find("RIFF") != std::string::npos) {
            EXPECT_NE(run.Trace.find("fmt "), std::string::npos) << run.Trace;
        }
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Title;
        EXPECT_TRUE(run.Parser.Is_Finished()) << c.Title;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
        if (c.Accepted) {
            // Metadata blocks stay out of the stream size whatever their number and type, so each
            // accepted case expects the same 1000 bytes.
            EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(Audio.size())) << c.Title;
        }
    }
}

// The end-of-metadata block: the audio is what follows it up to the end tags, which count apart.
TEST(Tak, EndOfMetadataThenTags) {
    const std::string blocks =
        w::Tak_Block(1, w::Tak_Stream_Info(44100, 16 * (44100 - 6000), true, 1)) + w::Tak_Block(0, "");
    Runner<orbicle::File_Tak> run;
    run.Run(Tak_File(blocks) + Audio + m::Ape(40, true));
    ASSERT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(Audio.size()));
    // This is the size of the APE tag alone: the magic and the metadata blocks are in neither of
    // the two sizes.
    EXPECT_EQ(run.Field(G, "StreamSize"), std::to_string(m::Ape(40, true).size()));
}

TEST(Tak, DamagedBlocks) {
    // Two damaged blocks stand between good ones. Type 3 starts with six bytes of FF where a
    // length is expected and has 10 bytes behind them; type 2 starts with FF FF and holds no
    // entries. The stream information in front allows acceptance, and the encoder information
    // behind shows whether the parser finds the next block again.
    const std::string file =
        Tak_File(w::Tak_Block(1, w::Tak_Stream_Info(44100, 16 * (44100 - 6000), true, 1)) +
                 w::Tak_Block(3, std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6) + std::string(10, '\0')) +
                 w::Tak_Block(2, std::string("\xFF\xFF\x00\x00", 4)) +
                 w::Tak_Block(4, w::Tak_Encoder_Info(2, 3, 1, 1, 2)) + w::Tak_Block(0, ""));
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Runner<orbicle::File_Tak> run;
        run.Run(file.substr(0, size));
        EXPECT_TRUE(run.Parser.Is_Finished()) << size;
    }
    trelvox_test::Trace_On trace;
    Runner<orbicle::File_Tak> whole;
    whole.Run(file + Audio);
    EXPECT_TRUE(whole.Parser.Is_Accepted()) << whole.Trace;
    // This value is reached if the parser leaves both damaged blocks by the block's own length and
    // not by the numbers inside.
    EXPECT_EQ(whole.Field(A, "Encoded_Library_Settings"), "-p2e");

    // A block length of 2^24 - 1 past the end of the file.
    Runner<orbicle::File_Tak> longer;
    // The file has 4 + 4 + 1000 = 1008 bytes, so the block can never be filled and the parse has
    // to end with the file.
    longer.Run(Tak_File(std::string("\x05\xFF\xFF\xFF", 4)) + Audio);
    EXPECT_TRUE(longer.Parser.Is_Finished());
}

TEST(OpenMG, Headers) {
    struct Case {
        const char* Title;
        std::string File;
        Fields Expected;
    };
    const std::uint64_t stream = Audio.size();
    // The factor of 8000 is 8 bits times 1000 ms, so the result is in milliseconds: 1000 * 8000 /
    // 529200 = 15. The first case keeps a pointer into this string, which must outlive it.
    const std::string duration = std::to_string(stream * 8000 / 529200);
    // The first argument selects the codec: 1 brings SDMI, 0 leaves the encryption empty and 3
    // gives MPEG Audio, for which no rate or channels are reported from this header. The second
    // argument switches joint stereo on, and the fourth is the number of channels, which also
    // decides the positions.
    const Case cases[] = {
        {"ATRAC3 with SDMI",
         w::OpenMG_Bytes(1, false, 1, 2, 0x17F) + Audio,
         {{"Format", "Atrac3"},
          {"Encryption", "SDMI"},
          {"SamplingRate", "44100"},
          {"BitRate", "529200"},
          {"Channel(s)", "2"},
          {"ChannelPositions", "Front: L R"},
          {"StreamSize", "1000"},
          {"Duration", duration.c_str()}}},
        {"ATRAC3 mono, joint stereo",
         w::OpenMG_Bytes(0, true, 1, 1, 0x17F) + Audio,
         {{"Channel(s)", "1"},
          {"ChannelPositions", "Front: C"},
          {"Format_Settings_Mode", "Joint Stereo"},
          {"Encryption", ""}}},
        {"MPEG audio",
         w::OpenMG_Bytes(3, false, 1, 2, 0x17F) + Audio,
         {{"Format", "MPEG Audio"}, {"StreamSize", "1000"}, {"SamplingRate", ""}, {"Channel(s)", ""}}},
        {"behind ID3v2", m::Id3v2(100) + w::OpenMG_Bytes(1, false, 1, 2, 0x17F) + Audio, {{"Format", "Atrac3"}}},
    };
    for (const Case& c : cases) {
        Runner<orbicle::File_OpenMG> run;
        run.Run(c.File);
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Title;
        // The container's name is in General and the codec's in the audio stream, so both have to
        // be checked and neither may replace the other.
        EXPECT_EQ(run.Field(G, "Format"), "OpenMG") << c.Title;
        for (const auto& [name, value] : c.Expected)
            EXPECT_EQ(run.Field(A, name), value) << c.Title << " " << name << "\n" << run.All_Fields();
    }

    // A source of unknown size: no stream size and no duration.
    Runner<orbicle::File_OpenMG> piped;
    const std::string file = w::OpenMG_Bytes(1, false, 1, 2, 0x17F) + Audio;
    // The bit rate comes from the header and stays known. The duration is worked out from the
    // stream size and is missing along with it.
    piped.Run_Once(file);
    ASSERT_TRUE(piped.Parser.Is_Accepted());
    EXPECT_EQ(piped.Field(A, "StreamSize"), "");
    EXPECT_EQ(piped.Field(A, "Duration"), "");
    EXPECT_EQ(piped.Field(A, "BitRate"), "529200");
}

TEST(OpenMG, CutHeadersEndCleanly) {
    const std::string file = w::OpenMG_Bytes(1, false, 1, 2, 0x17F);
    // Every length short of the full header is refused, the empty file included.
    for (std::size_t size = 0; size < file.size(); ++size) {
        Runner<orbicle::File_OpenMG> run;
        run.Run(file.substr(0, size));
        EXPECT_FALSE(run.Parser.Is_Accepted()) << size;
    }
    Runner<orbicle::File_OpenMG> other;
    // A near miss of the EA3 signature must be refused even with plenty of data behind it.
    other.Run("EA4" + Audio);
    EXPECT_FALSE(other.Parser.Is_Accepted());

    // A header that declares 64 KiB in a file of 1 KiB: not accepted, and the parse ends.
    Runner<orbicle::File_OpenMG> longer;
    // The last argument declares 65535 bytes. Just the first 40 bytes of the header are kept, so
    // the file has 1040 bytes at most and the header can never be complete.
    longer.Run(w::OpenMG_Bytes(1, false, 1, 2, 0x17F, 0xFFFF).substr(0, 40) + Audio);
    EXPECT_FALSE(longer.Parser.Is_Accepted());
    EXPECT_TRUE(longer.Parser.Is_Finished());
}

} // namespace musepack_tak_openmg_test
