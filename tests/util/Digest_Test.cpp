/*
 * Checks the message digests and HMAC-SHA-256 against published test vectors. One table holds the
 * expected text of six digest kinds for each message, and several tests share it, through the
 * digest set as well as through the separate init, update and final functions. Input is given
 * whole and in pieces, since the cut must not change the result. Where the output length matters,
 * the buffer is filled with 0xEE first, so that a byte written past the end shows.
 */
#include "Digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace digest_test {

using namespace vosk;

namespace {

// Copies the characters without a terminating zero, so the digest covers the text alone.
std::vector<std::uint8_t> Bytes_Of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

struct Vector_Case {
    std::string input;
    // The position in this array is the digest kind: tests index it with a loop counter or with
    // constants such as Digest_Sha224. A new column has to keep that order.
    const char* expected[Digest_Kind_Count]; // MD5, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512
};

// FIPS 180-4 example messages (the MD5 column is the same messages' MD5).
const std::vector<Vector_Case>& Vectors() {
    // Built on the first call and then kept, so the message of a million characters is made once
    // and the returned reference stays valid between tests.
    static const std::vector<Vector_Case> cases = {
        {"",
         {"d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
          "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
          "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
          "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd4741"
          "7a81a538327af927da3e"}},
        {"abc",
         {"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
          "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
          "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643c"
          "e80e2a9ac94fa54ca49f"}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {"8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
          "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525",
          "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
          "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
          "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71d"
          "d70354ec631238ca3445"}},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         {"03dd8807a93175fb062dfb55dc7d359c", "a49b2446a02c645bf419f995b67091253a04a259",
          "c97ca9a559850ce97a04a96def6d99a9e0e0e2ab14e6b8df265fc0b3",
          "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
          "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
          "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd"
          "26545e96e55b874be909"}},
        {std::string(1000000, 'a'),
         {"7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
          "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67",
          "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
          "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
          "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49"
          "aa2e4eadb217ad8cc09b"}},
    };
    return cases;
}

// Keeps failure messages short: "abc" is shown in quotes, while the 56-character message appears
// as "56 bytes".
std::string Label(const std::string& input) {
    return input.size() > 20 ? std::to_string(input.size()) + " bytes" : "\"" + input + "\"";
}

} // namespace

TEST(Digest, EveryKindMatchesTheStandardVectors) {
    for (const Vector_Case& c : Vectors()) {
        // Bit n of the argument selects kind n, so 0x3F, with its six low bits set, asks for kinds
        // 0 to 5. A single pass over the input then feeds them all.
        Digest_Set set(0x3F);
        set.Update(reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size());
        for (unsigned kind = 0; kind < Digest_Kind_Count; ++kind)
            EXPECT_EQ(set.Finish_Hex(kind), c.expected[kind]) << Get_Digest_Name(kind) << " of " << Label(c.input);
    }
}

TEST(Digest, InputSplitIntoPiecesGivesTheSameDigests) {
    // The sizes lie around the 64-byte block of MD5, SHA-1 and SHA-256. Pieces of 63 leave a block
    // one byte short for the next call to fill, 64 fits exactly, and 65 carries one byte over.
    // SHA-512 has blocks of 128 bytes, so there two pieces of 64 make one block.
    for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
        for (const Vector_Case& c : Vectors()) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(c.input.data());
            Digest_Set set(0x3F);
            // An empty update before the real input must leave the state as it was.
            set.Update(data, 0);
            for (std::size_t offset = 0; offset < c.input.size(); offset += piece)
                set.Update(data + offset, std::min(piece, c.input.size() - offset));
            for (unsigned kind = 0; kind < Digest_Kind_Count; ++kind)
                EXPECT_EQ(set.Finish_Hex(kind), c.expected[kind])
                    << Get_Digest_Name(kind) << " of " << Label(c.input) << " in pieces of " << piece;
        }
    }
}

TEST(Digest, Md5MatchesRfc1321Suite) {
    const std::pair<std::string, std::string> cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Uses the MD5 functions directly, without the set, in the order they need: init, update,
    // final. The last message has 80 characters, so it runs beyond one 64-byte block.
    for (const auto& [input, expected] : cases) {
        const std::vector<std::uint8_t> bytes = Bytes_Of(input);
        Md5_Context context;
        Md5_Init(context);
        Md5_Update(context, bytes.data(), bytes.size());
        std::uint8_t digest[16];
        Md5_Final(context, digest);
        EXPECT_EQ(Format_Hex_Lower(digest, 16), expected) << input;
    }
}

TEST(Digest, FamilyFunctionsWriteTheirOwnLengths) {
    const std::vector<std::uint8_t> abc = Bytes_Of("abc");
    // Larger than the longest digest written here, 48 bytes, so the byte after each digest can
    // still be read as a guard.
    std::uint8_t out[65];

    std::fill(std::begin(out), std::end(out), 0xEE);
    // SHA-224 runs on the SHA-256 context and update function; only its init and final are its
    // own. Ending with the SHA-256 final would write 32 bytes instead of 28.
    Sha256_Context sha224;
    Sha224_Init(sha224);
    Sha256_Update(sha224, abc.data(), abc.size());
    Sha224_Final(sha224, out);
    EXPECT_EQ(Format_Hex_Lower(out, 28), Vectors()[1].expected[Digest_Sha224]);
    // The first byte after the 28 of the digest must still hold the fill value.
    EXPECT_EQ(out[28], 0xEE);

    std::fill(std::begin(out), std::end(out), 0xEE);
    // The same sharing holds between SHA-384 and SHA-512: one context and one update, but a
    // separate start and a shorter output.
    Sha512_Context sha384;
    Sha384_Init(sha384);
    Sha512_Update(sha384, abc.data(), abc.size());
    Sha384_Final(sha384, out);
    EXPECT_EQ(Format_Hex_Lower(out, 48), Vectors()[1].expected[Digest_Sha384]);
    EXPECT_EQ(out[48], 0xEE);

    // The buffer is filled again, because the longer SHA-384 digest has overwritten the place of
    // the guard at index 20.
    std::fill(std::begin(out), std::end(out), 0xEE);
    Sha1_Context sha1;
    Sha1_Init(sha1);
    Sha1_Update(sha1, abc.data(), abc.size());
    Sha1_Final(sha1, out);
    EXPECT_EQ(Format_Hex_Lower(out, 20), Vectors()[1].expected[Digest_Sha1]);
    EXPECT_EQ(out[20], 0xEE);
}

TEST(DigestSet, ComputesOnlyTheKindsOfItsSet) {
    const std::vector<std::uint8_t> abc = Bytes_Of("abc");
    // 0x09 is bit 0 plus bit 3, the positions of MD5 and SHA-256 in the kind order. The extra 0xC0
    // sets bits 6 and 7, for which no kind exists.
    Digest_Set set(0x09 | 0xC0); // MD5 and SHA-256; bits above 0x20 ignored
    set.Update(abc.data(), abc.size());
    EXPECT_EQ(set.Finish_Hex(Digest_Sha1), "");
    EXPECT_EQ(set.Finish_Hex(Digest_Sha512), "");
    // Kind 6 is the first number past the six kinds, and its bit was set in the argument above, so
    // the range has to be checked apart from the set.
    EXPECT_EQ(set.Finish_Hex(6), "");
    EXPECT_EQ(set.Finish_Hex(Digest_Md5), Vectors()[1].expected[Digest_Md5]);
    EXPECT_EQ(set.Finish_Hex(Digest_Sha256), Vectors()[1].expected[Digest_Sha256]);
    // A finished kind answers the same text again and takes no more input.
    set.Update(abc.data(), abc.size());
    EXPECT_EQ(set.Finish_Hex(Digest_Sha256), Vectors()[1].expected[Digest_Sha256]);
}

TEST(Digest, NamesAndHexText) {
    const char* names[] = {"MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
    for (unsigned kind = 0; kind < Digest_Kind_Count; ++kind)
        EXPECT_STREQ(Get_Digest_Name(kind), names[kind]);
    EXPECT_STREQ(Get_Digest_Name(6), "");
    // The largest unsigned value is tried as well as 6, the first one out of range.
    EXPECT_STREQ(Get_Digest_Name(~0u), "");

    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    // Each byte gives exactly two digits, so the leading zeros of 0x00 and 0x0F are kept.
    EXPECT_EQ(Format_Hex_Lower(bytes, 4), "000fa5ff");
    EXPECT_EQ(Format_Hex_Lower(bytes, 0), "");
}

TEST(HmacSha256, MatchesRfc4231) {
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        std::string expected; // truncated outputs give fewer digits
    };
    // The bytes 0x01 to 0x19 in rising order, the key of the fourth case.
    std::vector<std::uint8_t> key25;
    for (std::uint8_t i = 1; i <= 25; ++i)
        key25.push_back(i);
    // The keys of 131 bytes are longer than the 64-byte block of SHA-256, so HMAC first replaces
    // them with their own digest; the shorter keys are padded with zeros instead.
    const Case cases[] = {
        {std::vector<std::uint8_t>(20, 0x0b), Bytes_Of("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes_Of("Jefe"), Bytes_Of("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key25, std::vector<std::uint8_t>(50, 0xcd),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::vector<std::uint8_t>(20, 0x0c), Bytes_Of("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
        {std::vector<std::uint8_t>(131, 0xaa), Bytes_Of("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::vector<std::uint8_t>(131, 0xaa),
         Bytes_Of("This is a test using a larger than block-size key and a larger than block-size data. The key needs "
                  "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        // Two hex digits stand for one byte, so the truncated case with 32 digits asks for 16
        // bytes and the others for 32.
        const std::size_t length = c.expected.size() / 2;
        // One byte more than the full 32, so that the guard at index length exists for the longest
        // output too.
        std::uint8_t out[33];
        std::fill(std::begin(out), std::end(out), 0xEE);
        Hmac_Sha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), out, length);
        EXPECT_EQ(Format_Hex_Lower(out, length), c.expected);
        EXPECT_EQ(out[length], 0xEE) << "wrote past " << length << " bytes";

        // The same code fed through the state in small pieces.
        Hmac_Sha256_State state;
        Hmac_Sha256_Init(state, c.key.data(), c.key.size());
        // Steps of 7 never line up with the 64-byte block. "Hi There" has 8 bytes and is fed as 7
        // and then 1.
        for (std::size_t offset = 0; offset < c.data.size(); offset += 7)
            Hmac_Sha256_Update(c.data.data() + offset, std::min<std::size_t>(7, c.data.size() - offset), state);
        std::uint8_t pieces[32];
        // Takes the full 32 bytes even in the truncated case and compares only the first ones: a
        // shorter output is the beginning of the full one, not a different value.
        Hmac_Sha256_Final(state, pieces, 32);
        EXPECT_EQ(Format_Hex_Lower(pieces, length), c.expected);
    }
}

TEST(HmacSha256, ZeroOutputLengthWritesNothingAndLengthIsCapped) {
    const std::vector<std::uint8_t> key = Bytes_Of("Jefe");
    const std::vector<std::uint8_t> data = Bytes_Of("what do ya want for nothing?");
    std::uint8_t out[40];
    std::fill(std::begin(out), std::end(out), 0xEE);
    // With length 0 the first byte of the buffer must stay as filled.
    Hmac_Sha256(key.data(), key.size(), data.data(), data.size(), out, 0);
    EXPECT_EQ(out[0], 0xEE);
    // Asks for 40 bytes where the digest has 32. The extra 8 are not written, which the guard at
    // index 32 shows.
    Hmac_Sha256(key.data(), key.size(), data.data(), data.size(), out, 40);
    EXPECT_EQ(Format_Hex_Lower(out, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(out[32], 0xEE);
}

} // namespace digest_test
