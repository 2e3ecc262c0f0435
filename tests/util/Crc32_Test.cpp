/*
 * Checks the running CRC-32 and its MPEG-2 variant against known values and independent
 * calculations. The reflected form is compared with zlib on the same bytes, over many lengths,
 * start offsets and ways of cutting the input. The MPEG-2 form is compared with a plain division
 * done one bit at a time. Random data comes from fixed seeds, so a failing offset and size can be
 * reproduced from the message alone.
 */
#include "Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace crc32_test {

using namespace vosk;

namespace {

// The standard fixes the output sequence of mt19937 for a given seed, so the same call gives the
// same bytes on any platform. Each byte is the low eight bits of one 32-bit output.
std::vector<std::uint8_t> Random_Bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// The length is narrowed to zlib's uInt, which is enough for the inputs here of about one
// mebibyte.
std::uint32_t Zlib_Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

} // namespace

TEST(Crc32, CheckValueAndEmptyInput) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32_Update(0, digits, sizeof digits), 0xCBF43926u);
    EXPECT_EQ(Crc32_Update(0xCBF43926u, digits, 0), 0xCBF43926u);
    // zlib answers a null pointer with its initial value 0 and drops the running value. This
    // differs from the line above, where an empty but non-null input keeps the value.
    EXPECT_EQ(Crc32_Update(0x12345678u, nullptr, 0), Zlib_Crc32(0x12345678u, nullptr, 0));
}

TEST(Crc32, MatchesZlibForEveryShortLengthAtEveryAlignment) {
    // The 16 spare bytes keep the furthest read inside the vector: offset 15 with size 300 ends at
    // 315 of 316.
    const std::vector<std::uint8_t> bytes = Random_Bytes(300 + 16, 1);
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t size = 0; size <= 300; ++size) {
            const std::uint8_t* data = bytes.data() + offset;
            ASSERT_EQ(Crc32_Update(0, data, size), Zlib_Crc32(0, data, size)) << offset << ' ' << size;
            // A running value from earlier bytes goes on the same way.
            ASSERT_EQ(Crc32_Update(0x9E3779B9u, data, size), Zlib_Crc32(0x9E3779B9u, data, size))
                << offset << ' ' << size;
        }
}

TEST(Crc32, MatchesZlibOnLargeInputs) {
    const std::vector<std::uint8_t> bytes = Random_Bytes((1u << 20) + 64, 2);
    // Divided by 16 these leave 0, 1, 15, 1 and 3 bytes, so long runs are tested with and without
    // a tail.
    const std::size_t sizes[] = {1u << 20, (1u << 20) + 1, (1u << 20) - 17, 65537, 4099};
    const std::size_t offsets[] = {0, 3, 8, 15};
    for (const std::size_t size : sizes)
        for (const std::size_t offset : offsets) {
            const std::uint8_t* data = bytes.data() + offset;
            EXPECT_EQ(Crc32_Update(0, data, size), Zlib_Crc32(0, data, size)) << offset << ' ' << size;
        }
    // Bytes of all zeros and all ones, where a folding error would cancel least.
    for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        const std::vector<std::uint8_t> same(100003, fill);
        EXPECT_EQ(Crc32_Update(0, same.data(), same.size()), Zlib_Crc32(0, same.data(), same.size())) << +fill;
    }
}

TEST(Crc32, ContinuedInChunksOfRandomSizes) {
    const std::vector<std::uint8_t> bytes = Random_Bytes(3 * 100000 + 5, 3);
    const std::uint32_t whole = Zlib_Crc32(0, bytes.data(), bytes.size());
    for (std::uint32_t seed = 0; seed < 3; ++seed) {
        std::mt19937 generator(seed);
        // Mostly short chunks, which mix the table and folding paths at every alignment, and some long ones.
        std::uniform_int_distribution<std::size_t> short_size(0, 200);
        std::uniform_int_distribution<std::size_t> long_size(0, 20000);
        std::uint32_t crc = 0;
        std::uint32_t expected = 0;
        std::size_t position = 0;
        while (position < bytes.size()) {
            std::size_t size = generator() % 4 == 0 ? long_size(generator) : short_size(generator);
            // The last chunk is cut to what is left. A drawn size of 0 is allowed: it must leave
            // the value unchanged, and the loop simply draws again.
            size = std::min(size, bytes.size() - position);
            crc = Crc32_Update(crc, bytes.data() + position, size);
            expected = Zlib_Crc32(expected, bytes.data() + position, size);
            ASSERT_EQ(crc, expected) << seed << ' ' << position << ' ' << size;
            position += size;
        }
        // The chunks must also add up to the value of the whole input taken in one call.
        EXPECT_EQ(crc, whole) << seed;
    }
}

// CRC-32/MPEG-2: the catalogue check value of "123456789", and a section followed by its own CRC_32 gives 0.
TEST(Crc32, Mpeg2CheckValueAndSectionResidue) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(vosk::Crc32_Mpeg2(digits, sizeof digits), 0x0376E6E7u);
    std::uint8_t pat[] = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00, 0, 0, 0, 0};
    // The CRC covers the first 12 bytes only. It is then stored with the highest byte first, bits
    // 31 to 24 at index 12, because only that order brings the register to 0 when the CRC itself
    // is run through.
    const std::uint32_t crc = vosk::Crc32_Mpeg2(pat, 12);
    for (int i = 0; i < 4; ++i)
        pat[12 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_EQ(vosk::Crc32_Mpeg2(pat, sizeof pat), 0u);
    // Continued in two pieces, the same value.
    EXPECT_EQ(vosk::Crc32_Mpeg2(digits + 4, 5, vosk::Crc32_Mpeg2(digits, 4)), 0x0376E6E7u);
}

TEST(Crc32, Mpeg2BlocksMatchTheBitwiseDefinition) {
    // Every length around the 16-byte steps, from every register, against the polynomial division bit by bit.
    std::vector<std::uint8_t> data(100);
    // The factor is odd, so the 100 bytes all differ after the cut to eight bits; index 2 gives
    // 347, stored as 91.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 167 + 13);
    for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u})
        for (std::size_t size = 0; size <= data.size(); ++size) {
            std::uint32_t expected = start;
            for (std::size_t i = 0; i < size; ++i) {
                // The byte enters at the top of the register, and each shift then moves out one
                // bit, highest first. With size 0 the loop is skipped and the start value itself
                // is expected.
                expected ^= static_cast<std::uint32_t>(data[i]) << 24;
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 0x80000000u) ? (expected << 1) ^ 0x04C11DB7u : expected << 1;
            }
            EXPECT_EQ(vosk::Crc32_Mpeg2(data.data(), size, start), expected) << size;
        }
}

} // namespace crc32_test
