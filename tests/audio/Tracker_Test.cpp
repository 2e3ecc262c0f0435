// TwinVQ chunk files, tracker module headers (Impulse Tracker, MOD, Scream Tracker 3, Extended Module) and the
// MIDI stub, on headers written here.
#include "parsers/audio/File_TwinVQ.h"
#include "parsers/audio/tracker/File_ExtendedModule.h"
#include "parsers/audio/tracker/File_ImpulseTracker.h"
#include "parsers/audio/tracker/File_Midi.h"
#include "parsers/audio/tracker/File_Module.h"
#include "parsers/audio/tracker/File_ScreamTracker3.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tracker_test {

using orbicle::StreamKind;

constexpr StreamKind A = StreamKind::Audio;
constexpr StreamKind G = StreamKind::General;

// Each of these ties the shared test harness to one parser. The tests build a new object for every
// input, so no stream or field carries over from one case to the next.
struct TwinVQ_Run : trelvox_test::Container_Run<orbicle::File_TwinVQ> {};
struct Impulse_Run : trelvox_test::Container_Run<orbicle::File_ImpulseTracker> {};
struct Module_Run : trelvox_test::Container_Run<orbicle::File_Module> {};
struct Scream_Run : trelvox_test::Container_Run<orbicle::File_ScreamTracker3> {};
struct Extended_Run : trelvox_test::Container_Run<orbicle::File_ExtendedModule> {};
struct Midi_Run : trelvox_test::Container_Run<orbicle::File_Midi> {};

// Most significant byte first, as the TwinVQ chunks need: 5000 is 0x1388 and gives 00 00 13 88.
// The braces build the string from a list of characters, so zero bytes are kept.
std::string Be32(std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
}

// Least significant byte first, for the tracker headers: 125 gives 7D 00.
std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The result has exactly the given size, longer text being cut, because the parsers find later
// fields by their offset. "Song" in 26 bytes is followed by 22 pad characters.
std::string Padded(const std::string& text, std::size_t size, char pad = '\0') {
    std::string field = text.substr(0, size);
    field.resize(size, pad);
    return field;
}

// ---- TwinVQ ----

std::string TwinVQ_Chunk(const std::string& id, const std::string& payload) {
    // The size counts the payload alone, not the eight bytes of name and size before it.
    return id + Be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

TEST(TwinVQ, ChunksUpToTheData) {
    // The four "COMM" values come back changed: 1 as two channels, 48 as 48000 bit/s and 44 as
    // 44100 Hz, not 44000. "DATA" announces 5000 bytes but none are written, so "COMT" stands
    // where audio would be.
    const std::string chunks = TwinVQ_Chunk("COMM", Be32(1) + Be32(48) + Be32(44) + Be32(0)) +
                               TwinVQ_Chunk("NAME", "Song") + TwinVQ_Chunk("AUTH", "Someone") +
                               TwinVQ_Chunk("(c) ", "Us") + TwinVQ_Chunk("DSIZ", Be32(5000)) +
                               TwinVQ_Chunk("XXXX", "abc") + "DATA" + Be32(5000) + TwinVQ_Chunk("COMT", "Late");
    const std::string file =
        "TWIN" + std::string("97012000") + Be32(static_cast<std::uint32_t>(chunks.size())) + chunks;
    TwinVQ_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(A, "Format"), "TwinVQ");
    EXPECT_EQ(run.Field(A, "Channel(s)"), "2");
    EXPECT_EQ(run.Field(A, "BitRate"), "48000");
    EXPECT_EQ(run.Field(A, "SamplingRate"), "44100");
    // The expected size is that of the whole file, 120 bytes here, and not the 5000 given by
    // "DSIZ" and "DATA".
    EXPECT_EQ(run.Field(A, "StreamSize"), std::to_string(file.size()));
    EXPECT_EQ(run.Field(G, "Title"), "Song");
    EXPECT_EQ(run.Field(G, "Performer"), "Someone");
    EXPECT_EQ(run.Field(G, "Author"), "");
    EXPECT_EQ(run.Field(G, "Copyright"), "Us");
    EXPECT_EQ(run.Field(G, "Comment"), ""); // after "DATA": never read
    // Cuts the file at every length from empty to whole. No field is checked: the loop only shows
    // that each run comes to an end without crashing.
    for (std::size_t size = 0; size <= file.size(); ++size) {
        TwinVQ_Run cut;
        cut.Run(file.substr(0, size), orbicle::No_Value, 7);
    }
}

TEST(TwinVQ, ShortMandatoryInformationAndOtherRates) {
    TwinVQ_Run run;
    // "COMM" holds eight bytes instead of sixteen: the two values present are still used, and 20,
    // unlike 44, yields no sampling rate. The header gives a chunk size of 0, yet the chunk after
    // it must be read.
    run.Run("TWIN" + std::string(8, '0') + Be32(0) + TwinVQ_Chunk("COMM", Be32(0) + Be32(20)));
    EXPECT_EQ(run.Field(A, "Channel(s)"), "1");
    EXPECT_EQ(run.Field(A, "BitRate"), "20000");
    EXPECT_EQ(run.Field(A, "SamplingRate"), "");
    TwinVQ_Run other;
    other.Run("TWIX" + std::string(20, '0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

// ---- Impulse Tracker ----

std::string Impulse_Header(std::uint8_t cwtv_minor, std::uint8_t cwtv_major, std::uint8_t cwt_minor,
                           std::uint8_t cwt_major, std::uint16_t flags, std::uint16_t count = 2) {
    // The same count goes into all four count fields, so one argument sets the length of every
    // table at the end.
    std::string header = "IMPM" + Padded("Song", 26) + std::string(2, '\0');
    header += Le16(count) + Le16(count) + Le16(count) + Le16(count);
    header += static_cast<char>(cwtv_minor);
    header += static_cast<char>(cwtv_major);
    header += static_cast<char>(cwt_minor);
    header += static_cast<char>(cwt_major);
    header += Le16(flags) + Le16(0);
    // The length is passed because the last byte is zero: without it the string would stop after
    // five bytes and every later field would move. 0x8C is the 140 expected as BPM.
    header += std::string("\x80\x30\x06\x8C\x80\x00", 6); // volumes, speed, tempo 140, separation, 0
    header += Le16(0) + std::string(4, '\0') + std::string(5, '\0');
    header += std::string(128, '\x20');
    // One byte per entry for the first table and four for each of the other three: 26 bytes for a
    // count of 2, and 851,955 for 0xFFFF.
    return header + std::string(count + 12u * count, '\0');
}

TEST(ImpulseTracker, Versions) {
    struct Case {
        std::uint8_t Cwtv_Minor, Cwtv_Major, Cwt_Minor, Cwt_Major;
        std::uint16_t Flags;
        const char* Application;
        const char* Version;
        const char* Channels;
    };
    // Each half of the minor byte is printed as a decimal number: 0x14 gives "14", but 0xAB gives
    // 10 and 11, hence "1.1011". The first pair makes the application and the second the format
    // version. Bit 0 of the flags selects two channels.
    const Case cases[] = {{0x14, 0x02, 0x14, 0x02, 1, "Impulse Tracker 2.14", "Version 2.14", "2"},
                          {0xAB, 0x01, 0x00, 0x02, 0, "Impulse Tracker 1.1011", "Version 2.00", "1"}};
    for (const Case& c : cases) {
        Impulse_Run run;
        run.Run(Impulse_Header(c.Cwtv_Minor, c.Cwtv_Major, c.Cwt_Minor, c.Cwt_Major, c.Flags));
        EXPECT_EQ(run.Field(G, "Format"), "Impulse Tracker");
        EXPECT_EQ(run.Field(G, "Encoded_Application"), c.Application);
        EXPECT_EQ(run.Field(G, "Format_Version"), c.Version);
        EXPECT_EQ(run.Field(G, "Track"), "Song");
        EXPECT_EQ(run.Field(G, "BPM"), "140");
        EXPECT_EQ(run.Field(A, "Channel(s)"), c.Channels);
        EXPECT_EQ(run.Field(G, "IsTruncated"), "");
    }
}

TEST(ImpulseTracker, CountsAtTheirMaximumEndWithAMessage) {
    // The counts announce 851,955 bytes of tables, but the file ends after 400 bytes.
    const std::string header = Impulse_Header(0x14, 0x02, 0x14, 0x02, 1, 0xFFFF).substr(0, 400);
    Impulse_Run run;
    run.Run(header, orbicle::No_Value, 64);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Field(G, "IsTruncated"), "Yes");
    EXPECT_NE(run.All_Fields().find("Impulse Tracker"), std::string::npos);
    // Waits while the tables may still come.
    Impulse_Run waiting;
    // The same 400 bytes, now opened as part of a file of 1,000,000 bytes, which is large enough
    // for the tables. The parser must therefore neither accept nor give up yet.
    waiting.Open(header, 1000000);
    waiting.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    EXPECT_FALSE(waiting.Parser.Is_Accepted());
    EXPECT_FALSE(waiting.Parser.Is_Finished());
}

// ---- MOD ----

std::string Module_File(const std::string& signature) {
    // The parts before the signature add up to 1080 bytes: 20 for the title, 31 times 30 for the
    // samples, then 2 and 128.
    std::string file = Padded("Module", 20);
    for (int k = 0; k < 31; ++k)
        file += Padded("Sample " + std::to_string(k), 22) + std::string(8, '\0');
    file += std::string(2, '\0') + std::string(128, '\0') + signature;
    return file + std::string(64, '\0');
}

TEST(Module, SignaturesAtByte1080) {
    struct Case {
        const char* Signature;
        bool Accepted;
    };
    const Case cases[] = {{"M.K.", true}, {"6chN", true}, {"fLT8", true}, {"6CHN", false}, {"FLT4", false}};
    for (const Case& c : cases) {
        Module_Run run;
        run.Run(Module_File(c.Signature));
        EXPECT_EQ(run.Parser.Is_Accepted(), c.Accepted) << c.Signature;
        // A rejected signature must also end the parsing, not leave the parser waiting for more
        // data.
        EXPECT_TRUE(run.Parser.Is_Finished()) << c.Signature;
        if (c.Accepted) {
            EXPECT_EQ(run.Field(G, "Format"), "Module");
            EXPECT_EQ(run.Parser.Count_Streams(A), 1u);
        }
    }
    // 1083 bytes of a longer file: more data is needed before any test.
    Module_Run waiting;
    const std::string file = Module_File("M.K.");
    waiting.Open(file);
    // The signature takes bytes 1080 to 1083, so a feed of 1083 bytes stops just before its last
    // character.
    waiting.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(file.data()), 1083);
    EXPECT_FALSE(waiting.Parser.Is_Finished());
    EXPECT_FALSE(waiting.Parser.Is_Accepted());
}

// ---- Scream Tracker 3 ----

std::string Scream_Header(std::uint8_t major, std::uint8_t minor, std::uint16_t count = 3) {
    // The fixed part is 96 bytes long, with "SCRM" at offset 44. The tables after it take five
    // bytes per count: 15 for the default of 3.
    std::string header = Padded("Tune", 28) + std::string("\x1A\x10\0\0", 4);
    header += Le16(count) + Le16(count) + Le16(count) + Le16(0);
    header += static_cast<char>(major);
    header += static_cast<char>(minor);
    // The third of the six bytes, 0x7D, is the 125 expected as BPM.
    header += Le16(2) + "SCRM" + std::string("\x40\x06\x7D\x30\x10\xFC", 6) + std::string(8, '\0') + Le16(0);
    header += std::string(32, '\0');
    return header + std::string(5u * count, '\0');
}

TEST(ScreamTracker3, Versions) {
    struct Case {
        std::uint8_t Major, Minor;
        const char* Application;
    };
    // The upper half of the major byte tells the application: 1 in 0x13 gives Scream Tracker, with
    // 3 and 0x20 forming "3.20", while 2 in 0x23 leaves the field empty.
    const Case cases[] = {{0x13, 0x20, "Scream Tracker 3.20"}, {0x23, 0x20, ""}};
    for (const Case& c : cases) {
        Scream_Run run;
        run.Run(Scream_Header(c.Major, c.Minor));
        EXPECT_EQ(run.Field(G, "Format"), "Scream Tracker 3");
        EXPECT_EQ(run.Field(G, "Encoded_Application"), c.Application);
        EXPECT_EQ(run.Field(G, "Track"), "Tune");
        EXPECT_EQ(run.Field(G, "BPM"), "125");
    }
    // Of the 327,675 table bytes announced, only 204 follow the fixed part.
    const std::string header = Scream_Header(0x13, 0x20, 0xFFFF).substr(0, 300);
    Scream_Run truncated;
    truncated.Run(header);
    EXPECT_EQ(truncated.Field(G, "IsTruncated"), "Yes");
    Scream_Run other;
    other.Run(Padded("Tune", 28) + std::string(20, '\0') + "SCRX" + std::string(100, '\0'));
    EXPECT_FALSE(other.Parser.Is_Accepted());
}

// ---- Extended Module ----

TEST(ExtendedModule, Header) {
    std::string file =
        "Extended Module: " + Padded("  My Song ", 20, ' ') + '\x1A' + Padded("FastTracker v2.00", 20, ' ');
    // The version is stored low byte first, so 04 01 reads as "1.04". The header size 0x0114 is
    // 276 and counts its own four bytes, the eight 16-bit values and the 256 bytes of the order
    // table.
    file += std::string("\x04\x01", 2) + std::string("\x14\x01\0\0", 4) + Le16(10) + Le16(0) + Le16(8) + Le16(12) +
            Le16(5) + Le16(1) + Le16(6) + Le16(125) + std::string(256, '\0');
    Extended_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(G, "Format"), "Extended Module");
    EXPECT_EQ(run.Field(G, "Format_Version"), "1.04");
    // The spaces on both sides, from the text and from the padding, must be removed.
    EXPECT_EQ(run.Field(G, "Track"), "My Song");
    EXPECT_EQ(run.Field(G, "Encoded_Application"), "FastTracker v2.00");
    EXPECT_EQ(run.Field(G, "Tempo"), "6");
    EXPECT_EQ(run.Field(G, "BPM"), "125");
    EXPECT_EQ(run.Field(A, "Sampler, Channels"), "8");
    EXPECT_EQ(run.Field(A, "Sampler, Patterns"), "12");
    EXPECT_EQ(run.Field(A, "Sampler, Instruments"), "5");
    for (std::size_t size = 0; size <= file.size(); ++size) {
        Extended_Run cut;
        cut.Run(file.substr(0, size), orbicle::No_Value, 40);
    }
}

// ---- MIDI ----

TEST(Midi, EveryInputIsRejected) {
    // The first input is a complete MIDI header. Its length is given because the text contains
    // zero bytes and would otherwise end after "MThd".
    for (const std::string& file : {std::string("MThd\0\0\0\x06\0\x01\0\x02\0\x60", 14), std::string(1, 'x')}) {
        Midi_Run run;
        run.Run(file);
        // Even a single byte must lead to a decision at once, with no stream created.
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Count_Streams(G), 0u);
    }
}

} // namespace tracker_test
