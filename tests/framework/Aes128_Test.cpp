/*
 * Decrypts published AES-128 vectors with Aes128_Decryptor and compares the result with the known
 * plaintext: single blocks first, then a CBC message of four blocks, then a length that is not
 * whole blocks. A hex helper turns the vectors into bytes, and the two CBC tests share one key,
 * vector and message. Decrypt_Cbc updates the chaining buffer it is handed, so the calls for one
 * message must run in order with the same buffer.
 */
#include "framework/Aes128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace aes128_test {

namespace {

using orbicle::Aes128_Decryptor;

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    // Digits are taken in pairs, so an odd last digit is left out: "abc" gives the one byte 0xAB.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(Aes128, DecryptsFips197KnownAnswers) {
    struct Case {
        const char* Key;
        const char* Cipher;
        const char* Plain;
    };
    const Case cases[] = {
        // FIPS 197, appendix C.1 (AES-128).
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", "00112233445566778899aabbccddeeff"},
        // FIPS 197, appendix B.
        {"2b7e151628aed2a6abf7158809cf4f3c", "3925841d02dc09fbdc118597196a0b32", "3243f6a8885a308d313198a2e0370734"},
    };
    for (const Case& c : cases) {
        // The key bytes are a temporary that is gone after this declaration, so the constructor
        // has to take what it needs from them.
        const Aes128_Decryptor aes(Hex(c.Key).data());
        const std::vector<std::uint8_t> cipher = Hex(c.Cipher);
        std::vector<std::uint8_t> plain(16);
        aes.Decrypt_Block(cipher.data(), plain.data());
        EXPECT_EQ(plain, Hex(c.Plain)) << c.Cipher;
    }
}

// NIST SP 800-38A, F.2.2 CBC-AES128.Decrypt.
const std::string Sp800_38a_Key = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string Sp800_38a_Iv = "000102030405060708090a0b0c0d0e0f";
const std::string Sp800_38a_Cipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                                     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
const std::string Sp800_38a_Plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

TEST(Aes128, DecryptsSp800_38aCbcKnownAnswerInPlaceAndInPieces) {
    const Aes128_Decryptor aes(Hex(Sp800_38a_Key).data());

    // In one call, in place.
    std::vector<std::uint8_t> data = Hex(Sp800_38a_Cipher);
    std::vector<std::uint8_t> iv = Hex(Sp800_38a_Iv);
    // With one buffer for both sides, each ciphertext block must be kept until the block after it
    // has been XORed with it.
    ASSERT_TRUE(aes.Decrypt_Cbc(data.data(), data.data(), data.size(), iv.data()));
    EXPECT_EQ(data, Hex(Sp800_38a_Plain));
    EXPECT_EQ(iv, Hex(Sp800_38a_Cipher.substr(96))); // the last ciphertext block continues the chain

    // In two calls: the chaining value carries the chain over.
    const std::vector<std::uint8_t> cipher = Hex(Sp800_38a_Cipher);
    std::vector<std::uint8_t> plain(cipher.size());
    iv = Hex(Sp800_38a_Iv);
    ASSERT_TRUE(aes.Decrypt_Cbc(cipher.data(), plain.data(), 16, iv.data()));
    ASSERT_TRUE(aes.Decrypt_Cbc(cipher.data() + 16, plain.data() + 16, 48, iv.data()));
    EXPECT_EQ(plain, Hex(Sp800_38a_Plain));
}

TEST(Aes128, RefusesPartialBlocksWithoutWriting) {
    const Aes128_Decryptor aes(Hex(Sp800_38a_Key).data());
    const std::vector<std::uint8_t> cipher = Hex(Sp800_38a_Cipher);
    std::vector<std::uint8_t> plain(32, 0xEE);
    std::vector<std::uint8_t> iv = Hex(Sp800_38a_Iv);
    // 17 bytes are one block and one byte. The whole call is refused, so even the complete first
    // block must not reach the 0xEE filling.
    EXPECT_FALSE(aes.Decrypt_Cbc(cipher.data(), plain.data(), 17, iv.data()));
    EXPECT_EQ(plain, std::vector<std::uint8_t>(32, 0xEE));
    EXPECT_EQ(iv, Hex(Sp800_38a_Iv));
}

} // namespace

} // namespace aes128_test
