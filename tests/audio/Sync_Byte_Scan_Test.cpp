// The skips of the sync searches: the position each answers is the first one that a byte-by-byte test of the same
// sets finds, at every start and length around the 8-byte steps, on heap blocks of exactly the bytes it may read.
#include "parsers/shared/Sync_Byte_Scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace sync_byte_scan_test {

namespace {

using orbicle::Make_Sync_Byte_Set;
using orbicle::Next_Sync_Byte;
using orbicle::Next_Sync_Candidate;
using orbicle::Sync_Byte_Set;

constexpr Sync_Byte_Set First = Make_Sync_Byte_Set({0x0B, 0x77});
constexpr Sync_Byte_Set Later = Make_Sync_Byte_Set({0xF8});

// Bytes of a small generator, with a value of the sets now and then.
void Fill(std::uint8_t* data, std::size_t size, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint8_t byte = static_cast<std::uint8_t>(state >> 16);
        data[i] = byte % 23 == 0 ? 0x0B : byte % 29 == 0 ? 0xF8 : byte % 31 == 0 ? 0x77 : byte;
    }
}

TEST(Sync_Byte_Scan, AnswersTheFirstPositionOfTheSetOrOfTheByte) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        for (std::size_t size = 0; size <= 70; ++size) {
            auto block = std::make_unique<std::uint8_t[]>(size);
            Fill(block.get(), size, seed);
            const std::uint8_t* data = block.get();
            for (std::size_t from = 0; from <= size; ++from) {
                std::uint64_t expected = from;
                while (expected < size && !First[data[expected]])
                    ++expected;
                EXPECT_EQ(Next_Sync_Candidate(data, from, size, First), expected) << seed << " " << size << " " << from;
                std::uint64_t one_byte = from;
                while (one_byte < size && data[one_byte] != 0x77)
                    ++one_byte;
                EXPECT_EQ(Next_Sync_Byte(data, from, size, 0x77), one_byte) << seed << " " << size << " " << from;
            }
        }
    }
}

TEST(Sync_Byte_Scan, AnswersTheFirstPositionWithALaterByte) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        for (std::size_t size = 4; size <= 70; ++size) {
            auto block = std::make_unique<std::uint8_t[]>(size);
            Fill(block.get(), size, seed);
            const std::uint8_t* data = block.get();
            const std::uint64_t to = size - 4;
            for (std::size_t from = 0; from <= to; ++from) {
                std::uint64_t expected = from;
                while (expected < to && !First[data[expected]] && !Later[data[expected + 4]])
                    ++expected;
                EXPECT_EQ(Next_Sync_Candidate<4>(data, from, to, First, Later), expected)
                    << seed << " " << size << " " << from;
            }
        }
    }
}

} // namespace

} // namespace sync_byte_scan_test
