// CAF: the fixtures' fields, and chunks written here: packet tables, magic cookies with and without a channel
// layout, information strings, other versions, a data chunk of unknown size, truncated and damaged files.
#include "parsers/audio/File_Caf.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace caf_test {

using orbicle::StreamKind;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

struct Caf_Run : trelvox_test::Container_Run<orbicle::File_Caf> {};

constexpr std::uint64_t Pcm_Caf_Size = 176492; // caf-pcm-head.caf holds its first 256 bytes

// Highest byte first, for up to 8 bytes. A negative number passed as unsigned keeps its two's
// complement form, which the packet table tests use.
std::string Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int k = bytes - 1; k >= 0; --k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

// Copies the bit pattern instead of converting the number, so NaN and infinity pass through
// unchanged. 44100 becomes 40 E5 88 80 and four zero bytes.
std::string Be_Double(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Be(bits, 8);
}

// The size counts the payload only, not the 12 bytes of type and size in front of it. No padding
// is added after an odd length.
std::string Chunk(const std::string& type, const std::string& payload) {
    return type + Be(payload.size(), 8) + payload;
}

// Eight bytes in all, so the first chunk starts at offset 8 and its size field at offset 12.
std::string Header(std::uint16_t version = 1) {
    return "caff" + Be(version, 2) + Be(0, 2);
}

std::string Desc(const std::string& format, std::uint32_t bytes_per_packet, std::uint32_t frames_per_packet,
                 std::uint32_t channels, std::uint32_t bits) {
    // The payload is always 32 bytes and the rate always 44100. The rate is its first value, at
    // offset 12 of the chunk, where a test can overwrite it.
    return Chunk("desc", Be_Double(44100) + format + Be(0, 4) + Be(bytes_per_packet, 4) + Be(frames_per_packet, 4) +
                             Be(channels, 4) + Be(bits, 4));
}

// The 24-byte ALAC specific configuration: frameLength 4096, 16 bits, 2 channels, 1411200 bit/s, 44100 Hz.
const std::string Alac_Config =
    Be(4096, 4) + std::string("\x00\x10\x28\x0A\x0E\x02\x00\xFF", 8) + Be(0, 4) + Be(1411200, 4) + Be(44100, 4);

// An inner box whose size, unlike a CAF chunk's, is 32 bits wide and counts itself: six parts of 4
// bytes make 24. It goes behind the ALAC configuration and brings that cookie to 48 bytes.
std::string Chan_Box(std::uint32_t tag) {
    return Be(24, 4) + "chan" + Be(0, 4) + Be(tag, 4) + Be(0, 4) + Be(0, 4);
}

// Takes the counts as unsigned so that callers can store any bit pattern. The three bytes at the
// end stand in for the table's entries and do not follow the packet count.
std::string Pakt(std::uint64_t packets, std::uint64_t valid, std::uint32_t priming, std::uint32_t remainder) {
    return Chunk("pakt", Be(packets, 8) + Be(valid, 8) + Be(priming, 4) + Be(remainder, 4) + std::string(3, '\x10'));
}

TEST(Caf, PcmFixture) {
    Caf_Run run;
    // The full size is passed with only the start of the file, so the stream size and duration
    // must come from the headers. 44100 x 2 x 16 is 1411200 bit/s, and 176404 bytes at that rate
    // last 1000 ms.
    run.Run(trelvox_test::Read_Fixture("caf-pcm-head.caf"), Pcm_Caf_Size);
    EXPECT_EQ(run.Field(G, "Format"), "CAF");
    EXPECT_EQ(run.Field(G, "Format_Version"), "Version 1");
    const std::pair<const char*, const char*> fields[] = {
        {"Format", "PCM"},      {"SamplingRate", "44100"}, {"Channel(s)", "2"}, {"BitDepth", "16"},
        {"BitRate", "1411200"}, {"StreamSize", "176404"},  {"Duration", "1000"}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(run.Field(A, name), value) << name << "\n" << run.All_Fields();
    // Written as "less than one more", so exactly 256 KiB is still allowed.
    EXPECT_LT(run.Bytes_Fed, 0x40000u + 1);
}

TEST(Caf, AlacFixtureWithWrappedCookieAndPacketTableAfterTheData) {
    const std::string file = trelvox_test::Read_Fixture("caf-alac.caf");
    // The packet table lies behind the audio data, so both ways of feeding must get past the data
    // before they can fill the counts. 11 packets of 4096 frames are 45056, which at 44100 Hz is
    // 1021.7 ms, shown as 1022.
    for (const bool pipe : {false, true}) {
        Caf_Run run;
        if (pipe)
            run.Run_Once(file, 4096);
        else
            run.Run(file, orbicle::No_Value, 4096);
        const std::pair<const char*, const char*> fields[] = {{"Format", "ALAC"},
                                                              {"BitDepth", "16"},
                                                              {"Channel(s)", "2"},
                                                              {"SamplingRate", "44100"},
                                                              {"BitRate_Nominal", "1411200"},
                                                              {"FrameCount", "11"},
                                                              {"SamplingCount", "45056"},
                                                              {"Duration", "1022"}}; // 45056 valid frames
        for (const auto& [name, value] : fields)
            EXPECT_EQ(run.Field(A, name), value) << name << " pipe " << pipe << "\n" << run.All_Fields();
    }
}

TEST(Caf, MagicCookieForms) {
    struct Case {
        const char* Title;
        std::string Cookie;
        const char* Bit_Depth;
        const char* Positions;
        const char* Layout;
    };
    // The bare configuration is 24 bytes and the one with a layout box 48; lengths of 29 and 20
    // match neither and give no field. The stereo tag is 101 in the upper half and 2 channels in
    // the lower. The tag 0x10000 is 65536, just below the limit, and leaves the layout empty
    // without spoiling the other fields.
    const Case cases[] = {
        {"plain", Alac_Config, "16", "", ""},
        {"plain with a layout tag below 65537", Alac_Config + Chan_Box(0x10000), "16", "", ""},
        {"plain with stereo", Alac_Config + Chan_Box((101u << 16) | 2), "16", "Front: L R", "L R"},
        {"other layout", Alac_Config + std::string(5, '\0'), "", "", ""},
        {"too short", Alac_Config.substr(0, 20), "", "", ""},
    };
    // The wrong size is reported only in the trace, so tracing has to be on before the runs start.
    const trelvox_test::Trace_On trace;
    for (const Case& c : cases) {
        Caf_Run run;
        // The description states 0 channels and 0 bits, so the values checked below can come only
        // from the cookie.
        run.Run(Header() + Desc("alac", 0, 4096, 0, 0) + Chunk("kuki", c.Cookie));
        EXPECT_EQ(run.Field(A, "BitDepth"), c.Bit_Depth) << c.Title;
        EXPECT_EQ(run.Field(A, "ChannelPositions"), c.Positions) << c.Title;
        EXPECT_EQ(run.Field(A, "ChannelLayout"), c.Layout) << c.Title;
        // An empty expected bit depth marks the cookies that must be refused; for these the
        // message is checked instead of the fields.
        if (*c.Bit_Depth) {
            EXPECT_EQ(run.Field(A, "Channel(s)"), "2") << c.Title;
            EXPECT_EQ(run.Field(A, "BitRate_Nominal"), "1411200") << c.Title;
        } else {
            EXPECT_NE(run.Trace.find("Size is wrong"), std::string::npos) << c.Title;
        }
    }
}

TEST(Caf, PacketTableBeforeTheData) {
    Caf_Run run;
    // The priming of 2112 frames is 47.9 ms, shown as a delay of 48, and the 44100 valid frames
    // are 1000 ms. As frames are trimmed at both ends, the data size belongs to the source and the
    // plain stream size stays empty.
    run.Run(Header() + Desc("aac ", 0, 1024, 2, 0) + Pakt(44, 44100, 2112, 576) +
            Chunk("data", std::string(1000, 'x')));
    EXPECT_EQ(run.Field(A, "Delay"), "48");
    EXPECT_EQ(run.Field(A, "Duration"), "1000");
    EXPECT_EQ(run.Field(A, "Source_Duration"), "1061"); // (44100 + 2112 + 576) / 44.1
    EXPECT_EQ(run.Field(A, "FrameCount"), "44");
    EXPECT_EQ(run.Field(A, "Source_StreamSize"), "1000");
    EXPECT_EQ(run.Field(A, "StreamSize"), "");
}

// A packet table that counts no valid frame leaves the time to the packets (11 of 4096 frames): no duration of 0.
TEST(Caf, PacketTableOfNoValidFrames) {
    Caf_Run run;
    // The data chunk comes first here, so the table is read after the data size is already known.
    run.Run(Header() + Desc("alac", 0, 4096, 2, 16) + Chunk("data", std::string(1000, 'x')) + Pakt(11, 0, 0, 0));
    EXPECT_EQ(run.Field(A, "FrameCount"), "11");
    EXPECT_EQ(run.Field(A, "SamplingCount"), "45056");
    EXPECT_EQ(run.Field(A, "Duration"), "1022");
    // Packets of varying frame counts (0 in the description): nothing times them.
    Caf_Run varying;
    // The packet count alone gives no time: 11 times 0 frames is nothing to fill in.
    varying.Run(Header() + Desc("flac", 0, 0, 2, 16) + Chunk("data", std::string(1000, 'x')) + Pakt(11, 0, 0, 0));
    EXPECT_EQ(varying.Field(A, "Duration"), "");
}

// The packet table's counts are signed: a negative count, or more valid frames than the packets hold, is no
// count. ffmpeg's FLAC writes a negative "NumberValidFrames" and a negative frame size as "FramesPerPacket"
// (caf-flac.caf: 43 packets of 3 s at 8 kHz), or positive ones no FLAC frame can hold (caf-flac-44k.caf: 11
// packets, 858993460 frames per packet and 858993468 valid frames, where 11 frames of the largest FLAC block hold
// 720885): nothing times those packets.
TEST(Caf, CountsThatCannotBe) {
    for (const auto& [name, packets] : {std::pair{"caf-flac.caf", "43"}, std::pair{"caf-flac-44k.caf", "11"}}) {
        Caf_Run run;
        run.Run(trelvox_test::Read_Fixture(name));
        EXPECT_EQ(run.Field(A, "CodecID"), "flac") << name;
        EXPECT_EQ(run.Field(A, "FrameCount"), packets) << name;
        EXPECT_EQ(run.Field(A, "SamplingCount"), "") << name;
        EXPECT_EQ(run.Field(A, "Duration"), "") << name;
        EXPECT_EQ(run.Field(A, "BitRate"), "") << name;
    }
    struct Case {
        const char* Title;
        std::uint64_t Packets;
        std::uint64_t Valid;
        std::uint32_t Priming;
        const char* Frame_Count;
        const char* Sampling_Count;
        const char* Delay;
    };
    // A bad value is dropped without taking the good ones along. Where the valid count is
    // impossible, 11 x 4096 = 45056 replaces it; 45057 is the smallest count that is too large. A
    // packet count of -1 is left out while the 44000 valid frames stand. Priming of 0xFFFFFC00 is
    // -1024 as a signed value and gives a delay of 0.
    const Case cases[] = {
        {"negative valid frames", 11, static_cast<std::uint64_t>(-204522244), 0, "11", "45056", "0"},
        {"more valid frames than 11 packets of 4096 hold", 11, 11 * 4096 + 1, 0, "11", "45056", "0"},
        {"negative packets", static_cast<std::uint64_t>(-1), 44000, 0, "", "44000", "0"},
        {"negative priming", 11, 44000, 0xFFFFFC00, "11", "44000", "0"},
    };
    for (const Case& c : cases) {
        Caf_Run run;
        run.Run(Header() + Desc("alac", 0, 4096, 2, 16) + Chunk("data", std::string(1000, 'x')) +
                Pakt(c.Packets, c.Valid, c.Priming, 0));
        EXPECT_EQ(run.Field(A, "FrameCount"), c.Frame_Count) << c.Title;
        EXPECT_EQ(run.Field(A, "SamplingCount"), c.Sampling_Count) << c.Title;
        EXPECT_EQ(run.Field(A, "Delay"), c.Delay) << c.Title;
    }
    // FLAC: a block of 65535 frames is the largest, so 11 packets hold at most 720885; a constant number of frames
    // per packet above it is none.
    const struct {
        std::uint32_t Frames_Per_Packet;
        std::uint64_t Valid;
        const char* Sampling_Count;
    } flac_cases[] = {
        {0, 720885, "720885"}, {0, 720886, ""},        {65535, 0, "720885"},
        {65536, 0, ""},        {4608, 44100, "44100"}, {858993460, 858993468, ""},
    };
    // With 0 frames per packet, 720885 valid frames are just possible and 720886 are not. With no
    // valid count, 65535 per packet gives 11 x 65535 = 720885, while 65536 gives nothing. For 4608
    // the packets hold 50688 frames, so the 44100 valid ones are believed.
    for (const auto& c : flac_cases) {
        Caf_Run run;
        run.Run(Header() + Desc("flac", 0, c.Frames_Per_Packet, 1, 16) + Chunk("data", std::string(1000, 'x')) +
                Pakt(11, c.Valid, 0, 0));
        EXPECT_EQ(run.Field(A, "SamplingCount"), c.Sampling_Count) << c.Frames_Per_Packet << " " << c.Valid;
    }
}

TEST(Caf, InformationStrings) {
    // Keys and values alternate, separated by zero bytes. The length of 25 stops before the
    // literal's own terminator, so the last value ends with the chunk and must still be read.
    const std::string entries = std::string("artist\0Someone\0title\0Tune", 25);
    Caf_Run good;
    good.Run(Header() + Chunk("info", Be(2, 4) + entries));
    EXPECT_EQ(good.Field(G, "artist"), "Someone");
    EXPECT_EQ(good.Field(G, "title"), "Tune");
    // A key repeated, or a count beyond what the chunk holds: nothing is filled.
    for (const std::string& payload :
         {Be(2, 4) + std::string("title\0A\0title\0B\0", 16), Be(0xFFFFFFFF, 4) + entries}) {
        Caf_Run run;
        run.Run(Header() + Chunk("info", payload));
        // Even the first of the two titles must be absent: the entries are checked as a whole
        // before any is filled.
        EXPECT_EQ(run.Field(G, "title"), "");
    }
}

// A rate that is NaN, negative or infinite must not reach the fields computed from it. The bit
// depth stands in the same description and is still taken, so the chunk is not thrown away as a
// whole.
TEST(Caf, RatesThatAreNotNumbers) {
    for (const double rate : {std::nan(""), -44100.0, std::numeric_limits<double>::infinity()}) {
        std::string desc = Desc("lpcm", 4, 1, 2, 16);
        // Offset 12 skips the 4 bytes of type and 8 of size, and the length stays the same, so the
        // chunk size remains right.
        desc.replace(12, 8, Be_Double(rate));
        Caf_Run run;
        run.Run(Header() + desc + Pakt(1, 44100, 1, 1) + Chunk("data", std::string(100, '\0')));
        EXPECT_EQ(run.Field(A, "SamplingRate"), "") << rate;
        EXPECT_EQ(run.Field(A, "BitRate"), "") << rate;
        EXPECT_EQ(run.Field(A, "Duration"), "") << rate;
        EXPECT_EQ(run.Field(A, "BitDepth"), "16") << rate;
    }
}

// The file is accepted and has its audio stream, but the description chunk of an unknown version
// is not interpreted, so no sampling rate appears although one is stored.
TEST(Caf, OtherVersionsFinishAfterTheHeader) {
    Caf_Run run;
    run.Run(Header(2) + Desc("lpcm", 4, 1, 2, 16));
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Field(G, "Format_Version"), "Version 2");
    EXPECT_EQ(run.Parser.Count_Streams(A), 1u);
    EXPECT_EQ(run.Field(A, "SamplingRate"), "");
}

TEST(Caf, DataOfUnknownSizeRunsToTheEnd) {
    // All ones is -1 as a signed size, which marks data that lasts until the file ends. With a
    // known file size the 4000 bytes can be counted; for the pipe only the finish is checked.
    const std::string file =
        Header() + Desc("lpcm", 4, 1, 2, 16) + "data" + Be(~std::uint64_t{0}, 8) + std::string(4000, '\0');
    Caf_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(A, "StreamSize"), "4000");
    Caf_Run pipe;
    pipe.Run_Once(file, 512);
    EXPECT_TRUE(pipe.Parser.Is_Finished());
}

TEST(Caf, UserChunksAndSignatures) {
    Caf_Run run;
    // The 3-byte "free" chunk has an odd length and nothing pads it. A parser that rounded chunk
    // sizes up would miss the description behind it.
    run.Run(Header() + Chunk("uuid", std::string(20, 'u')) + Chunk("free", std::string(3, '\0')) +
            Desc("lpcm", 4, 1, 2, 16));
    EXPECT_EQ(run.Field(A, "BitDepth"), "16");
    Caf_Run other;
    // One letter away from "caff", so all four have to be compared.
    other.Run("cafe" + std::string(60, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

TEST(Caf, ChunksAreHeldWholeOnlyUpTo16MiB) {
    // A cookie of 16 MiB and one byte is passed over with a message; the chunk after it is read.
    const trelvox_test::Trace_On trace;
    // The chunk really holds its 16777217 bytes, so the description is reached only if the parser
    // skips exactly that many.
    const std::string big = Chunk("kuki", std::string(0x1000001, '\0'));
    const std::string file = Header() + big + Desc("lpcm", 4, 1, 2, 16);
    Caf_Run run;
    run.Run(file, orbicle::No_Value, 0x100000);
    EXPECT_NE(run.Trace.find("Block is too big"), std::string::npos);
    EXPECT_EQ(run.Field(A, "BitDepth"), "16");
    EXPECT_EQ(run.Field(A, "BitRate_Nominal"), "");
}

TEST(Caf, TruncatedAndDamagedFiles) {
    // Holds the five chunk types that the damage loop looks for, with small payloads, as every
    // prefix and every damaged size costs a full run.
    const std::string file = Header() + Desc("alac", 0, 4096, 2, 0) +
                             Chunk("kuki", Alac_Config + Chan_Box(101u << 16 | 2)) + Pakt(2, 8192, 0, 0) +
                             Chunk("info", Be(1, 4) + std::string("a\0b", 3)) + Chunk("data", std::string(40, 'd'));
    // Covers every cut from the empty file to the complete one and asks only that the run returns.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Caf_Run run;
        run.Run(file.substr(0, size), orbicle::No_Value, 9);
    }
    // Starts at 12, the first size field, and moves one byte at a time. A position counts as a
    // size field when the four bytes before it spell one of the types, so no chunk offsets have to
    // be kept in step with the file above.
    for (std::size_t at = 12; at + 8 <= file.size(); ++at) {
        const std::string type = file.substr(at - 4, 4);
        if (type != "desc" && type != "kuki" && type != "pakt" && type != "info" && type != "data") continue;
        // Too small (0 and 1), the mark for an unknown size, a value that reaches the top of 64
        // bits once the 12 header bytes are added and wraps with any offset beyond that, and 1
        // TiB, far past the end of the file.
        for (const std::uint64_t size :
             {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}, ~std::uint64_t{0} - 12, std::uint64_t{1} << 40}) {
            // A fresh copy, so only one size is wrong in each run.
            std::string damaged = file;
            damaged.replace(at, 8, Be(size, 8));
            Caf_Run run;
            run.Run(damaged);
            // Only the finish is required, from a file and from a pipe alike: a wrong size may
            // lose fields but must not leave the parser waiting for bytes that never come.
            EXPECT_TRUE(run.Parser.Is_Finished());
            Caf_Run pipe;
            pipe.Run_Once(damaged, 16);
            EXPECT_TRUE(pipe.Parser.Is_Finished());
        }
    }
}

} // namespace caf_test
