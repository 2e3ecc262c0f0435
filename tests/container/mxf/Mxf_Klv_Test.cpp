// The KLV element layer of the MXF parser: the key prefix search and its acceptance count, the compound-file
// refusal, the run-in and the search that ends past it, BER forms without a length, sets that run past the end of
// the file, clip-wrapped elements cut into pieces, batch headers, and hostile lengths at every length position.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mxf_klv_test {

namespace {

using mxf_test::Mxf_Run;
using mxf_test::Trace_On;
using orbicle::No_Value;
using orbicle::StreamKind;

// The few KLV bytes these tests need, written by hand.
using Key = std::array<std::uint8_t, 16>;

std::string Bytes(const Key& key) {
    return std::string(key.begin(), key.end());
}

std::string Be(std::uint64_t value, unsigned count) {
    std::string bytes;
    for (unsigned i = count; i-- > 0;)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// The shortest BER form.
std::string Ber(std::uint64_t length) {
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    unsigned count = 1;
    while (count < 8 && (length >> (8 * count)) != 0)
        ++count;
    return static_cast<char>(0x80 + count) + Be(length, count);
}

std::string Klv(const Key& key, const std::string& value) {
    return Bytes(key) + Ber(value.size()) + value;
}

// A key of a family no table knows (its value is skipped as "Unknown"); the last byte tells keys apart.
Key Unknown_Key(std::uint8_t last) {
    return {0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x01, 0x01, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, last};
}

// The Preface set key (02.53.01 family).
constexpr Key Preface_Key = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01,
                             0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, 0x2F, 0x00};
// A frame-wrapped DV essence element key (track number 18010201h).
constexpr Key Essence_Key = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01,
                             0x0D, 0x01, 0x03, 0x01, 0x18, 0x01, 0x02, 0x01};
constexpr Key Fill_Key = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x02,
                          0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};

// count small elements of unknown keys: enough of them (9) make the parser accept itself.
std::string Elements(unsigned count) {
    std::string bytes;
    for (unsigned k = 0; k < count; ++k)
        bytes += Klv(Unknown_Key(static_cast<std::uint8_t>(k)), std::string(20, '\x11'));
    return bytes;
}

// Bytes without the byte 06, so that no key prefix can be found in them.
std::string Garbage(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(0x40 + i % 61);
    return bytes;
}

// The UUID text the trace labels an element of that key with when no register names it.
std::string Uuid_Text(const Key& key) {
    vosk::Unsigned128 value;
    for (unsigned i = 0; i < 8; ++i) {
        value.High = value.High << 8 | key[i];
        value.Low = value.Low << 8 | key[i + 8];
    }
    return vosk::WideString().Format_Uuid(value).Encode_Utf8();
}

// Every conformance message text the parser holds.
std::string Messages(const orbicle::File_Mxf& parser) {
    std::string text;
    if (!parser.Conformance) return text;
    for (std::size_t level = 0; level < orbicle::Conformance_Level_Count; ++level) {
        for (const auto& message : parser.Conformance->Pending[level])
            text += message.Text + '\n';
        for (const auto& message : parser.Conformance->Merged[level])
            text += message.Text + '\n';
    }
    return text;
}

// Points the parser's buffer at the bytes, as the element loop does before a step.
void Hold(orbicle::File_Mxf& parser, const std::string& bytes) {
    parser.Buffer_Data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    parser.Buffer_Length = bytes.size();
    parser.Buffer_Cursor = 0;
    parser.Element_Read_Offset = 0;
    parser.Element_Data_Size = bytes.size();
}

// ---------------------------------------------------------------------------------------------------------------
// Key prefix

TEST(MxfKlv, SearchKeepsAKeyPrefixCutByTheBufferEnd) {
    struct Case {
        std::string Bytes;
        bool Found;
        std::uint64_t Cursor;
    };
    const std::vector<Case> cases = {
        {std::string("\x41\x42\x06\x0E\x2B", 5), false, 2},
        {std::string("\x41\x42\x43\x06\x0E", 5), false, 3},
        {std::string("\x41\x42\x43\x44\x06", 5), false, 4},
        {std::string("\x41\x06\x0E\x2C\x06", 5), false, 4},
        {std::string("\x41\x06\x0E\x2B\x33\x42", 6), false, 6},
        {std::string("\x06\x06\x0E\x2B\x34\x00", 6), true, 1},
        {std::string("\x41\x42", 2), false, 2},
    };
    for (const Case& c : cases) {
        orbicle::File_Mxf parser;
        Hold(parser, c.Bytes);
        EXPECT_EQ(parser.Find_Sync(), c.Found) << testing::PrintToString(c.Bytes);
        EXPECT_EQ(parser.Buffer_Cursor, c.Cursor) << testing::PrintToString(c.Bytes);
    }
}

TEST(MxfKlv, KeysCutByBufferEndsAreReadWhole) {
    // Buffers of 7 bytes cut keys at every place, the prefix included.
    const std::string file = Garbage(5) + Elements(12);
    Mxf_Run run;
    run.Run(file, No_Value, 7);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    // The run-in only.
    EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 5u);
    EXPECT_EQ(run.Parser.First_Sync_Offset, 5u);
}

TEST(MxfKlv, NinthGoodKeyPrefixAccepts) {
    {
        Mxf_Run run;
        run.Run(Elements(8) + Garbage(300));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
    {
        Mxf_Run run;
        run.Run(Elements(9) + Garbage(300));
        EXPECT_TRUE(run.Parser.Is_Accepted());
    }
}

TEST(MxfKlv, AafCompoundFileIsRejected) {
    const std::string aaf = Be(0xD0CF11E0A1B11AE1, 8) + Be(0x414146420D004F4D, 8) + Be(0x060E2B34010101FF, 8);
    {
        orbicle::File_Mxf parser;
        const std::string bytes = aaf + Elements(9);
        Hold(parser, bytes);
        EXPECT_FALSE(parser.Test_File_Header());
        EXPECT_TRUE(parser.Is_Finished());
        EXPECT_FALSE(parser.Is_Accepted());
    }
    {
        // Another compound file (its bytes 8-15 differ) is left to the key search.
        orbicle::File_Mxf parser;
        const std::string bytes = Be(0xD0CF11E0A1B11AE1, 8) + Be(0x414146420D004F4E, 8) + Be(0x060E2B34010101FF, 8);
        Hold(parser, bytes);
        EXPECT_TRUE(parser.Test_File_Header());
        EXPECT_FALSE(parser.Is_Finished());
    }
    Mxf_Run run;
    run.Run(aaf + Elements(12));
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.Is_Accepted());
}

TEST(MxfKlv, RunInIsPassedAndSearchGivesUpPastIt) {
    {
        // The longest run-in, in buffers of every size around it.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(0x10000), std::size_t(4099)}) {
            Mxf_Run run;
            run.Run(Garbage(0x10000) + Elements(12), No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Accepted()) << chunk;
            EXPECT_EQ(run.Parser.First_Sync_Offset, 0x10000u) << chunk;
        }
    }
    {
        // One byte more: the keys are not those of an MXF file, and the search ends there.
        for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(0x10000), std::size_t(4099)}) {
            Mxf_Run run;
            run.Run(Garbage(0x10001) + Elements(12), No_Value, chunk);
            EXPECT_TRUE(run.Parser.Is_Finished()) << chunk;
            EXPECT_FALSE(run.Parser.Is_Accepted()) << chunk;
            EXPECT_LE(run.Bytes_Fed, 0x10001u + chunk) << chunk;
        }
    }
    {
        // 64 MiB without a key: nothing past the run-in is read.
        Mxf_Run run;
        const std::string start = Garbage(0x1000);
        run.Run(start, 0x4000000);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_LE(run.Bytes_Fed, 0x40000u);
    }
    {
        // Keys 15 MiB in (a large file that holds key bytes) are not searched for.
        Mxf_Run run;
        run.Run(Garbage(0xF00000) + Elements(12));
        EXPECT_FALSE(run.Parser.Is_Accepted());
        EXPECT_LE(run.Bytes_Fed, 0x40000u);
    }
    {
        // Once accepted, a lost synchronisation is searched for anywhere.
        Mxf_Run run;
        run.Run(Elements(12) + Garbage(0x100000) + Elements(3));
        EXPECT_TRUE(run.Parser.Is_Accepted());
        EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 0x100000u);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Element headers

TEST(MxfKlv, BerFormsWithoutLengthHaveAnEmptyValue) {
    for (const std::uint8_t first : {0x80, 0x89, 0xC3, 0xFF}) {
        const Trace_On trace;
        Mxf_Run run;
        // The key and the length byte, then right away the next key.
        const std::string file = Elements(9) + Bytes(Unknown_Key(0xA0)) + static_cast<char>(first) +
                                 Klv(Unknown_Key(0xB0), std::string(8, '\x22')) + Elements(2);
        run.Run(file);
        EXPECT_TRUE(run.Parser.Is_Accepted()) << int(first);
        EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 0u) << int(first);
        EXPECT_NE(run.Trace.find(Uuid_Text(Unknown_Key(0xB0))), std::string::npos) << int(first);
    }
}

TEST(MxfKlv, SetRunningPastTheEndOfTheFileEndsTheParse) {
    const Trace_On trace;
    std::string file = Elements(9) + Bytes(Preface_Key) + Ber(0x19000 + 0x100000);
    file += std::string(0x19000 - file.size(), '\0');
    Mxf_Run run;
    run.Run(file, No_Value, 0x8000);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_EQ(run.Field(StreamKind::General, "IsTruncated"), "Yes");
    // Neither loaded nor waited for: no buffer after the one holding its header.
    EXPECT_EQ(run.Buffers, 1u);
}

TEST(MxfKlv, ClipWrappedElementIsCutIntoPieces) {
    // An essence element of more than half the file is read in buffer-sized pieces; the key after it is found.
    const std::string file = Elements(9) + Klv(Essence_Key, std::string(0x60000, '\x33')) +
                             Klv(Unknown_Key(0xC0), std::string(4, '\x44')) + Elements(1);
    const Trace_On trace;
    Mxf_Run run;
    run.Run(file, No_Value, 0x10000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 0u);
    EXPECT_EQ(run.Parser.Split_Element_Start, -1);
    EXPECT_EQ(run.Parser.Saved_Clip_Value_End, Elements(9).size() + 20 + 0x60000);
    EXPECT_NE(run.Trace.find(Uuid_Text(Unknown_Key(0xC0))), std::string::npos);
    // Read on piece by piece, not searched through for a key.
    EXPECT_EQ(run.Bytes_Fed, file.size());
    EXPECT_EQ(run.Parser.Essences.count(0x18010201), 1u);
    EXPECT_TRUE(run.Parser.Must_Synchronise);
}

TEST(MxfKlv, FillItemLargerThanTheBufferIsJumpedOver) {
    const std::string file = Elements(9) + Klv(Fill_Key, std::string(0x30000, '\0')) + Elements(2);
    const Trace_On trace;
    Mxf_Run run;
    run.Run(file, No_Value, 0x8000);
    EXPECT_TRUE(run.Parser.Is_Accepted());
    EXPECT_EQ(run.Parser.Out_Of_Sync_Bytes, 0u);
    EXPECT_TRUE(run.Parser.Payload_Must_Be_Whole);
    EXPECT_NE(run.Trace.find(Uuid_Text(Unknown_Key(1))), std::string::npos);
    // Held bytes stay small: the fill is not buffered.
    EXPECT_LT(run.Bytes_Fed, file.size());
}

// Lengths near 2^64 and every BER form at every length position: the parse ends, whatever the chunking.
TEST(MxfKlv, HostileLengthsNeverCrashOrHang) {
    const std::vector<std::string> lengths = [] {
        std::vector<std::string> forms;
        for (unsigned first = 0x80; first <= 0xFF; ++first)
            forms.push_back(std::string(1, static_cast<char>(first)) + std::string(first & 0x7F, '\xFF'));
        for (const std::uint64_t value : {~std::uint64_t(0), ~std::uint64_t(0) - 16, std::uint64_t(1) << 63,
                                          std::uint64_t(0x7FFFFFFFFFFFFFFF), std::uint64_t(0x10000001)})
            forms.push_back("\x88" + Be(value, 8));
        return forms;
    }();
    const std::vector<Key> keys = {Unknown_Key(0xD0), Preface_Key, Essence_Key, Fill_Key};
    for (const Key& key : keys) {
        for (const std::string& length : lengths) {
            for (const bool accepted_first : {false, true}) {
                std::string file = accepted_first ? Elements(9) : std::string();
                file += Bytes(key) + length + std::string(40, '\x55') + Elements(3);
                for (const std::size_t chunk : {std::size_t(13), std::size_t(0x40000)}) {
                    Mxf_Run run;
                    run.Run(file, No_Value, chunk);
                    EXPECT_FALSE(HasFatalFailure());
                }
            }
        }
    }
}

TEST(MxfKlv, QuickModeStopsAtTheEndOfTheHeaderMetadata) {
    const std::vector<std::string> frames(3, std::string(mxf_test::Pal_Frame, '\0'));
    const std::string file = klv_writer::Dv_File(frames);
    {
        // ParseSpeed -1: the parse finishes there.
        Mxf_Run run(-1.0F);
        run.Run(file, No_Value, 0x10000);
        EXPECT_TRUE(run.Parser.Is_Finished());
        EXPECT_TRUE(run.Parser.Essences.empty());
        EXPECT_EQ(run.Bytes_Fed, 0x10000u);
    }
    {
        // Between -1 and 0: the parse goes on at the footer partition the header announced, and reads it.
        Mxf_Run run(-0.5F);
        run.Run(file, No_Value, 0x10000);
        EXPECT_TRUE(run.Parser.Essence_Skipped);
        EXPECT_FALSE(run.Parser.Footer_Check_Pending);
        EXPECT_NE(run.Parser.First_Footer_Offset, No_Value);
        EXPECT_TRUE(run.Parser.Essences.empty());
        EXPECT_LT(run.Bytes_Fed, 0x30000u);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Payload dispatch

TEST(MxfKlv, SetTableFindsEveryFormOfKey) {
    struct Case {
        std::uint64_t Low;
        const char* Name; // null: not in the table
    };
    const std::vector<Case> cases = {
        {0x0D01010101012F00, "Preface"},
        {0x0D01020101020400, "Header Partition Closed Complete"},
        {0x0D01020101030100, "Body Partition Open Incomplete"},
        {0x0D01020101040400, "Footer Partition Closed Complete"},
        {0x0D01020101040300, nullptr}, // an open footer partition is not a registered key
        {0x0D01020101110100, "Random Index Pack"},
        {0x0D01030104010100, "SDTI System Metadata Pack"},
        {0x0D01030104010101, nullptr},
        {0x0D0103010401037F, "SDTI Picture Metadata Set"}, // byte 15 masked
        {0x0D01030104010700, nullptr},
        {0x0D01010101018112, "ADM Soundfield Group Label Sub-Descriptor"},
        {0x0E23060701010103, "HDR Vivid Track Sub Descriptor"},
        {0x0E23060701010104, nullptr},
    };
    for (const Case& c : cases) {
        const orbicle::File_Mxf::Set_Entry* entry = orbicle::File_Mxf::Find_Set_Entry(c.Low);
        if (!c.Name) {
            EXPECT_EQ(entry, nullptr) << std::hex << c.Low;
            continue;
        }
        ASSERT_NE(entry, nullptr) << std::hex << c.Low;
        EXPECT_STREQ(entry->Name, c.Name);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Batch headers

TEST(MxfKlv, BatchHeaderChecksCountAndLength) {
    struct Case {
        std::string Bytes;
        std::uint32_t Expected_Length;
        std::uint32_t Answer;
        const char* Message; // null: none
    };
    const std::vector<Case> cases = {
        {Be(0, 4) + Be(0, 4), 0xFFFFFFFF, 0, nullptr},
        {Be(0, 4) + Be(16, 4), 16, 0, nullptr},
        {Be(2, 4) + Be(16, 4) + std::string(32, 'x'), 16, 2, nullptr},
        {Be(2, 4) + Be(16, 4) + std::string(32, 'x'), 0xFFFFFFFF, 2, nullptr},
        {Be(2, 4) + Be(0, 4), 0xFFFFFFFF, 0xFFFFFFFF, "Incoherent Count*Length"},
        {Be(3, 4) + Be(16, 4) + std::string(32, 'x'), 16, 0xFFFFFFFF, "Incoherent Count*Length"},
        {Be(0xFFFFFFFF, 4) + Be(0xFFFFFFFF, 4) + std::string(32, 'x'), 16, 0xFFFFFFFF, "Incoherent Count*Length"},
        {Be(1, 4), 16, 0xFFFFFFFF, "Incoherent element size"},
        {std::string(), 16, 0xFFFFFFFF, "Incoherent element size"},
        {Be(1, 4) + Be(18, 4) + std::string(18, 'x'), 16, 0xFFFFFFFF, "Unexpected item length"},
    };
    for (const Case& c : cases) {
        orbicle::File_Mxf parser;
        Hold(parser, c.Bytes);
        EXPECT_EQ(parser.Read_Batch_Header(c.Expected_Length), c.Answer) << testing::PrintToString(c.Bytes);
        const std::string messages = Messages(parser);
        if (c.Message)
            EXPECT_NE(messages.find(c.Message), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "");
    }
}

} // namespace

} // namespace mxf_klv_test
