#include "Framework_Test_Parsers.h"

#include "framework/Aes128.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace buffer_core_test {

namespace {

using framework_test::Analysis;
using framework_test::Tlv_Parser;
using orbicle::File__Analyze;
using orbicle::No_Value;
using orbicle::StreamKind;

const std::vector<std::uint8_t> Tlv_Source =
    framework_test::Tlv_Bytes({{1, "abc"}, {2, ""}, {3, "0123456789"}, {4, "x"}, {5, std::string(40, 'z')}});

std::vector<Tlv_Parser::Element> Expected_Elements() {
    std::vector<Tlv_Parser::Element> elements;
    for (const auto& [code, payload] : std::vector<std::pair<std::uint8_t, std::string>>{
             {1, "abc"}, {2, ""}, {3, "0123456789"}, {4, "x"}, {5, std::string(40, 'z')}})
        elements.push_back({code, std::vector<std::uint8_t>(payload.begin(), payload.end())});
    return elements;
}

TEST(BufferCore, BlocksEndingInsideHeadersOrPayloadsAreJoinedAndEachElementIsReadOnce) {
    // Every split point of the source into two blocks, and blocks of 1 to 7 bytes. A header whose element is not
    // wholly held is read again with the next block; the payload is read once.
    for (std::size_t split = 0; split <= Tlv_Source.size(); ++split) {
        Analysis<Tlv_Parser> analysis;
        Tlv_Parser& parser = analysis.Subject;
        parser.Open_Input(Tlv_Source.size());
        parser.Feed_Buffer(Tlv_Source.data(), split);
        parser.Feed_Buffer(Tlv_Source.data() + split, Tlv_Source.size() - split);
        parser.Finalize_Input();
        EXPECT_EQ(parser.Elements, Expected_Elements()) << "split at " << split;
        EXPECT_EQ(parser.Bytes_Consumed_Total, Tlv_Source.size()) << "split at " << split;
    }
    for (std::size_t block = 1; block <= 7; ++block) {
        Analysis<Tlv_Parser> analysis;
        Tlv_Parser& parser = analysis.Subject;
        parser.Open_Input(Tlv_Source.size());
        for (std::size_t offset = 0; offset < Tlv_Source.size(); offset += block)
            parser.Feed_Buffer(Tlv_Source.data() + offset, std::min(block, Tlv_Source.size() - offset));
        parser.Finalize_Input();
        EXPECT_EQ(parser.Elements, Expected_Elements()) << "blocks of " << block;
    }
}

TEST(BufferCore, SubFileIdsOfEachInputAreItsOwn) {
    // Inputs opened one after another, with the same text twice in a row (as the parsers tried on a file are)
    // and then other texts: each takes the ids of its own text, then its own place as the last level.
    struct Case {
        const char16_t* Text;
        std::vector<std::uint64_t> Ids; // the levels above the parser
        std::vector<std::uint8_t> Widths;
        std::vector<std::uint8_t> Formats;
    };
    const Case cases[] = {
        {u"7,2,1\r\n300,4,2", {7, 300}, {2, 4}, {1, 2}},
        {u"7,2,1\r\n300,4,2", {7, 300}, {2, 4}, {1, 2}},
        {u"9,1,3", {9}, {1}, {3}},
        {u"", {}, {}, {}},
        {u"7,2,1\r\n300,4,2", {7, 300}, {2, 4}, {1, 2}},
    };
    for (const Case& c : cases) {
        Analysis<Tlv_Parser> analysis;
        analysis.Config.Set_File_SubFile_IDs(c.Text);
        Tlv_Parser& parser = analysis.Subject;
        parser.Open_Input(Tlv_Source.size());
        const std::vector<std::uint64_t>& ids = c.Ids;
        ASSERT_EQ(parser.Stream_Id_Count, ids.empty() ? 1u : ids.size() + 1);
        for (std::size_t level = 0; level < ids.size(); ++level) {
            EXPECT_EQ(parser.Stream_Ids[level], ids[level]);
            EXPECT_EQ(parser.Stream_Id_Widths[level], c.Widths[level]);
            EXPECT_EQ(parser.Stream_Id_Formats[level], c.Formats[level]);
        }
    }
}

TEST(BufferCore, UnparsedTailIsKeptAndFollowingBlockAppended) {
    Analysis<Tlv_Parser> analysis;
    Tlv_Parser& parser = analysis.Subject;
    parser.Open_Input(Tlv_Source.size());
    parser.Feed_Buffer(Tlv_Source.data(), 9); // element 1 (5 bytes), element 2 (2 bytes), 2 bytes of element 3
    EXPECT_EQ(parser.Elements.size(), 2u);
    EXPECT_EQ(parser.Saved_Bytes_Size, 2u);
    EXPECT_EQ(parser.Source_Offset, 7u);
    EXPECT_EQ(parser.Buffer_Cursor, 0u);
}

// A reader that keeps the memory of what it fed (the file's read-ahead) lends the parser the tail it holds: the tail
// stays where it was fed and is read there with the bytes that follow it in that memory, uncopied. Where the next
// bytes come from elsewhere, or the reader asks first, the tail is copied while the memory is still kept; after
// that the reader may write or let go of the memory, and every element still holds the source's bytes.
TEST(BufferCore, TailInMemoryTheReaderKeepsIsLentAndCopiedBeforeTheMemoryGoes) {
    enum class Next { Follows_In_Place, From_Elsewhere, Copied_When_Asked };
    for (const Next next : {Next::Follows_In_Place, Next::From_Elsewhere, Next::Copied_When_Asked})
        for (std::size_t split = 1; split < Tlv_Source.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split) + ", case " + std::to_string(static_cast<int>(next)));
            auto memory = std::make_shared<std::vector<std::uint8_t>>(Tlv_Source);
            Analysis<Tlv_Parser> analysis;
            Tlv_Parser& parser = analysis.Subject;
            orbicle::Analysis_Config& config = analysis.Config;
            parser.Open_Input(Tlv_Source.size());
            config.Fed_Buffer = memory->data();
            config.Fed_Buffer_Keeper = memory;
            parser.Feed_Buffer(memory->data(), split);
            config.Fed_Buffer_Keeper.reset();
            if (parser.Saved_Bytes_Size == 0) continue; // a split between two elements: nothing held
            EXPECT_TRUE(parser.Held_Bytes_Lent);
            EXPECT_EQ(parser.Buffer_Data + parser.Saved_Bytes_Size, memory->data() + split);
            EXPECT_FALSE(parser.Saved_Bytes);

            std::vector<std::uint8_t> elsewhere(Tlv_Source.begin() + static_cast<std::ptrdiff_t>(split),
                                                Tlv_Source.end());
            if (next == Next::Follows_In_Place) {
                config.Fed_Buffer = memory->data() + split;
                config.Fed_Buffer_Bytes_Before = split;
                config.Fed_Buffer_Keeper = memory;
                parser.Feed_Buffer(memory->data() + split, Tlv_Source.size() - split);
                EXPECT_FALSE(parser.Saved_Bytes); // nothing was copied
            } else {
                if (next == Next::Copied_When_Asked) parser.Keep_Lent_Bytes();
                // The parser keeps the memory it was lent while it holds bytes there: the reader lets go of it and
                // writes it over when the parser has them.
                const std::weak_ptr<std::vector<std::uint8_t>> watched = memory;
                memory.reset();
                EXPECT_EQ(watched.expired(), next == Next::Copied_When_Asked);
                config.Fed_Buffer = nullptr;
                config.Fed_Buffer_Bytes_Before = 0;
                parser.Feed_Buffer(elsewhere.data(), elsewhere.size());
                EXPECT_FALSE(parser.Held_Bytes_Lent);
                EXPECT_TRUE(watched.expired());
            }
            config.Fed_Buffer = nullptr;
            config.Fed_Buffer_Bytes_Before = 0;
            config.Fed_Buffer_Keeper.reset();
            std::fill(elsewhere.begin(), elsewhere.end(), 0xEE);
            parser.Finalize_Input();
            EXPECT_EQ(parser.Elements, Expected_Elements());
        }
}

TEST(BufferCore, SourceOfUnknownSizeIsParsedToItsEnd) {
    Analysis<Tlv_Parser> analysis;
    Tlv_Parser& parser = analysis.Subject;
    parser.Open_Input(No_Value);
    parser.Feed_Buffer(Tlv_Source.data(), 20);
    parser.Feed_Buffer(Tlv_Source.data() + 20, Tlv_Source.size() - 20);
    parser.Finalize_Input();
    EXPECT_EQ(parser.Elements, Expected_Elements());
    EXPECT_TRUE(parser.Is_Finished());
}

TEST(BufferCore, FileHashFillsLowerCaseDigestsIntoGeneralStream) {
    Analysis<framework_test::Collecting_Parser> analysis;
    analysis.Config.Set_File_Hash(0x01 | 0x08); // MD5 and SHA-256
    auto& parser = analysis.Subject;
    const std::string content = "0123456789";
    parser.Open_Input(content.size());
    parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(content.data()), 4);
    parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(content.data()) + 4, 6);
    parser.Finalize_Input();

    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "MD5_Generated").Encode_Utf8(),
              "781e5e245d69b566979b86e28d23f2c7");
    EXPECT_EQ(parser.Query_Field_By_Name(StreamKind::General, 0, "SHA-256_Generated").Encode_Utf8(),
              "84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882");
    EXPECT_TRUE(parser.Query_Field_By_Name(StreamKind::General, 0, "SHA-1_Generated").empty());
    EXPECT_FALSE(parser.Hasher);
}

TEST(BufferCore, JumpTargetBeforeTheNextBlockLeavesItUnparsed) {
    Analysis<Tlv_Parser> analysis;
    Tlv_Parser& parser = analysis.Subject;
    parser.Open_Input(Tlv_Source.size());
    parser.Accept_Parser();
    parser.File_Header_Pending = false;
    parser.Goto_Offset = 0;
    parser.Source_Offset = 5; // the reader hands a block that starts after the target
    parser.Feed_Buffer(Tlv_Source.data() + 5, 10);
    EXPECT_TRUE(parser.Elements.empty());
    EXPECT_EQ(parser.Source_Offset, 5u);
}

TEST(BufferCore, JumpTargetInsideTheBlockMovesTheCursorThere) {
    Analysis<Tlv_Parser> analysis;
    Tlv_Parser& parser = analysis.Subject;
    parser.Open_Input(Tlv_Source.size());
    parser.Accept_Parser();
    parser.File_Header_Pending = false;
    parser.Goto_Offset = 7; // the third element
    parser.Feed_Buffer(Tlv_Source.data(), Tlv_Source.size());
    ASSERT_FALSE(parser.Elements.empty());
    EXPECT_EQ(parser.Elements.front().Code, 3u);
}

// The source: a 32-byte AES-128-CBC segment whose chaining value is the sequence number 0. Built backwards with
// the decryption: the second ciphertext block is arbitrary, and the first is chosen so that the second plain block
// ends with the given padding.
struct Encrypted_Source {
    std::vector<std::uint8_t> Cipher;
    std::vector<std::uint8_t> Plain;
};

Encrypted_Source Make_Encrypted_Source(const std::uint8_t key[16], std::uint8_t padding_byte, int padding_count) {
    const orbicle::Aes128_Decryptor aes(key);
    std::uint8_t second[16];
    for (int i = 0; i < 16; ++i)
        second[i] = static_cast<std::uint8_t>(0x30 + i * 7);
    std::uint8_t decrypted[16];
    aes.Decrypt_Block(second, decrypted);
    std::uint8_t plain_second[16];
    for (int i = 0; i < 16; ++i)
        plain_second[i] = static_cast<std::uint8_t>('A' + i);
    for (int i = 16 - padding_count; i < 16; ++i)
        plain_second[i] = padding_byte;
    std::uint8_t first[16];
    for (int i = 0; i < 16; ++i)
        first[i] = decrypted[i] ^ plain_second[i];
    std::uint8_t plain_first[16];
    aes.Decrypt_Block(first, plain_first); // chaining value 0
    Encrypted_Source source;
    source.Cipher.assign(first, first + 16);
    source.Cipher.insert(source.Cipher.end(), second, second + 16);
    source.Plain.assign(plain_first, plain_first + 16);
    source.Plain.insert(source.Plain.end(), plain_second, plain_second + 16);
    return source;
}

void Set_Decryption(orbicle::Analysis_Config& config, const std::uint8_t key[16], std::uint64_t size) {
    config.Set_File_Encryption_Format(1);
    config.Set_File_Encryption_Key(std::string(reinterpret_cast<const char*>(key), 16));
    config.Set_File_Encryption_Method(1);
    config.Set_File_Encryption_Mode(1);
    config.Set_File_Encryption_Padding(1);
    config.Set_File_Encryption_InitializationVector("Sequence number");
    config.File_Current_End_Offset = size;
}

const std::uint8_t Test_Key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                   0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

TEST(BufferCore, EncryptedInputIsParsedWithoutItsPadding) {
    const Encrypted_Source source = Make_Encrypted_Source(Test_Key, 3, 3);
    Analysis<framework_test::Collecting_Parser> analysis;
    Set_Decryption(analysis.Config, Test_Key, source.Cipher.size());
    auto& parser = analysis.Subject;
    parser.Open_Input(source.Cipher.size());
    parser.Feed_Buffer(source.Cipher.data(), 16);
    parser.Feed_Buffer(source.Cipher.data() + 16, 16);
    parser.Finalize_Input();
    EXPECT_FALSE(parser.Is_Finished() && !parser.Is_Accepted());
    EXPECT_EQ(parser.Source_Size, 29u);
    EXPECT_EQ(parser.Bytes, std::vector<std::uint8_t>(source.Plain.begin(), source.Plain.end() - 3));
}

// The vector of a segment: one written in the playlist (the same for every file), or the sequence number, which
// starts at the playlist's media sequence.
TEST(BufferCore, EncryptedInputTakesItsVectorAsGiven) {
    const Encrypted_Source source = Make_Encrypted_Source(Test_Key, 3, 3);
    const struct {
        const char16_t* Vector;
        const char16_t* Sequence_Start;
        std::uint8_t Last_Bytes[2];
    } cases[] = {{u"0x0102", u"", {0x01, 0x02}},
                 {u"0x00000000000000000000000000000a0B", u"", {0x0A, 0x0B}},
                 {u"Sequence number", u"7", {0x00, 0x07}},
                 {u"Sequence number", u"", {0x00, 0x00}}};
    for (const auto& c : cases) {
        Analysis<framework_test::Collecting_Parser> analysis;
        Set_Decryption(analysis.Config, Test_Key, source.Cipher.size());
        analysis.Config.Set_Option(u"File_Encryption_InitializationVector", c.Vector);
        if (*c.Sequence_Start) analysis.Config.Set_Option(u"File_Encryption_SequenceStart", c.Sequence_Start);
        // The first file of its list, as the file reader counts it.
        analysis.Config.File_Names_Pos = 1;
        auto& parser = analysis.Subject;
        parser.Open_Input(source.Cipher.size());
        parser.Feed_Buffer(source.Cipher.data(), source.Cipher.size());
        parser.Finalize_Input();
        std::vector<std::uint8_t> expected(source.Plain.begin(), source.Plain.end() - 3);
        expected[14] ^= c.Last_Bytes[0];
        expected[15] ^= c.Last_Bytes[1];
        EXPECT_EQ(parser.Bytes, expected);
    }
}

TEST(BufferCore, MalformedEncryptedInputRejectsTheParser) {
    struct Case {
        const char* Name;
        std::uint8_t Padding_Byte;
        int Padding_Count;
        std::size_t Block; // bytes handed at once
    };
    for (const Case& c : {Case{"block of 17 bytes", 1, 1, 17}, Case{"padding 0", 0, 1, 32},
                          Case{"padding 17", 17, 1, 32}, Case{"padding bytes differ", 4, 3, 32}}) {
        const Encrypted_Source source = Make_Encrypted_Source(Test_Key, c.Padding_Byte, c.Padding_Count);
        Analysis<framework_test::Collecting_Parser> analysis;
        Set_Decryption(analysis.Config, Test_Key, source.Cipher.size());
        auto& parser = analysis.Subject;
        parser.Open_Input(source.Cipher.size());
        parser.Feed_Buffer(source.Cipher.data(), c.Block);
        EXPECT_TRUE(parser.Is_Finished()) << c.Name;
        EXPECT_FALSE(parser.Is_Accepted()) << c.Name;
    }
}

TEST(BufferCore, ParserHoldingMoreThanMaximumElementSizeIsFinished) {
    // A header that never fits: the parser waits for bytes until it holds more than it may.
    struct Waiting_Parser : framework_test::Collecting_Parser {
        bool Test_Element_Header() override { return false; }
    };
    Analysis<Waiting_Parser> analysis;
    Waiting_Parser& parser = analysis.Subject;
    parser.Maximum_Element_Size = 8; // as if 16 MiB
    parser.Open_Input(No_Value);
    const std::vector<std::uint8_t> bytes(6, 0);
    parser.Feed_Buffer(bytes.data(), bytes.size());
    EXPECT_FALSE(parser.Is_Finished());
    parser.Feed_Buffer(bytes.data(), bytes.size());
    EXPECT_TRUE(parser.Is_Finished());
}

TEST(BufferCore, ElementStepClosesLevelsAtTheirEnd) {
    // A container element (code 9) holding two children; the payload of the container only declares children.
    struct Nested_Parser : Tlv_Parser {
        void Read_Element_Payload() override {
            if (Current_Element_Code == 9) {
                Mark_Element_As_Container();
                return;
            }
            Depths.push_back(Element_Depth);
            Tlv_Parser::Read_Element_Payload();
        }
        std::vector<std::uint64_t> Depths;
    };
    Analysis<Nested_Parser> analysis;
    Nested_Parser& parser = analysis.Subject;
    const std::vector<std::uint8_t> children = framework_test::Tlv_Bytes({{1, "ab"}, {2, "c"}});
    std::vector<std::uint8_t> bytes = {9, static_cast<std::uint8_t>(children.size())};
    bytes.insert(bytes.end(), children.begin(), children.end());
    const std::vector<std::uint8_t> after = framework_test::Tlv_Bytes({{3, "d"}});
    bytes.insert(bytes.end(), after.begin(), after.end());
    parser.Open_Input(bytes.size());
    parser.Feed_Buffer(bytes.data(), bytes.size());
    parser.Finalize_Input();
    ASSERT_EQ(parser.Elements.size(), 3u);
    EXPECT_EQ(parser.Depths, (std::vector<std::uint64_t>{2, 2, 1}));
}

} // namespace

} // namespace buffer_core_test
