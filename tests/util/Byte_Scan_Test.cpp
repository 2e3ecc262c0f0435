// The byte searches: every position and length around the 16-, 32- and 64-byte steps, on heap blocks of exactly
// the searched size so that the sanitizers see any read past the end.
#include "Byte_Scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace byte_scan_test {

namespace {

TEST(Byte_Scan, FindsTheFirstHitAtEveryPositionAndLength) {
    for (std::size_t size = 0; size <= 200; ++size) {
        for (std::size_t hit = 0; hit <= size; ++hit) {
            auto block = std::make_unique<std::uint8_t[]>(size + 1);
            std::uint8_t* const data = block.get() + 1; // not aligned
            for (std::size_t i = 0; i < size; ++i)
                data[i] = 0;
            if (hit < size) data[hit] = 0x4E;
            // A second hit later must not be answered instead.
            if (hit + 3 < size) data[hit + 3] = 0xE1;
            const std::uint8_t* end = data + size;
            EXPECT_EQ(vosk::Find_Non_Zero_Byte(data, end) - data, static_cast<std::ptrdiff_t>(hit))
                << size << " " << hit;
            EXPECT_EQ(vosk::Find_Either_Byte(data, end, 0x4E, 0xE1) - data, static_cast<std::ptrdiff_t>(hit))
                << size << " " << hit;
            EXPECT_EQ(vosk::Find_Either_Byte(data, end, 0xE1, 0x11) - data,
                      static_cast<std::ptrdiff_t>(hit + 3 < size ? hit + 3 : size))
                << size << " " << hit;
        }
    }
}

TEST(Byte_Scan, FindsTheFirstZeroPairAtEveryPositionAndLength) {
    for (std::size_t size = 0; size <= 200; ++size) {
        for (std::size_t hit = 0; hit <= size; ++hit) {
            auto block = std::make_unique<std::uint8_t[]>(size + 1);
            std::uint8_t* const data = block.get() + 1; // not aligned
            // Single zeros everywhere (every other byte) and a pair at hit, a second pair after it.
            for (std::size_t i = 0; i < size; ++i)
                data[i] = i % 2 ? 0x00 : 0x01;
            if (hit + 1 < size) data[hit] = data[hit + 1] = 0;
            if (hit + 6 < size) data[hit + 5] = data[hit + 6] = 0;
            const std::uint8_t* end = data + size;
            std::size_t expected = hit + 1 < size ? hit : size;
            // A pair made by the last byte before hit is found first.
            if (hit + 1 < size && hit > 0 && data[hit - 1] == 0) expected = hit - 1;
            EXPECT_EQ(vosk::Find_Zero_Pair(data, end) - data, static_cast<std::ptrdiff_t>(expected))
                << size << " " << hit;
        }
    }
    // A zero as the last byte makes no pair with what follows the range.
    const std::uint8_t bytes[3] = {1, 0, 0};
    EXPECT_EQ(vosk::Find_Zero_Pair(bytes, bytes + 2), bytes + 2);
    EXPECT_EQ(vosk::Find_Zero_Pair(bytes, bytes + 3), bytes + 1);
}

TEST(Byte_Scan, EmptyAndReversedRangesAnswerTheirEnd) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(vosk::Find_Non_Zero_Byte(bytes + 2, bytes + 2), bytes + 2);
    EXPECT_EQ(vosk::Find_Either_Byte(bytes + 3, bytes + 1, 1, 2), bytes + 1);
    EXPECT_EQ(vosk::Find_Zero_Pair(bytes + 3, bytes + 1), bytes + 1);
}

} // namespace

} // namespace byte_scan_test
