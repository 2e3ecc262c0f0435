// The byte searches: every position and length around the 16-, 32- and 64-byte steps, on heap blocks of exactly
// the searched size so that the sanitizers see any read past the end.
#include "Byte_Scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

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

// Zero pairs and start-code prefixes at every position, among bytes that hold single zeros and ones, and in runs of
// zeros of every length.
TEST(Byte_Scan, FindsZeroPairsAndStartCodePrefixes) {
    for (std::size_t size = 0; size <= 150; ++size) {
        for (std::size_t hit = 0; hit <= size; ++hit) {
            auto block = std::make_unique<std::uint8_t[]>(size + 1);
            std::uint8_t* const data = block.get() + 1;
            for (std::size_t i = 0; i < size; ++i)
                data[i] = i % 2 == 0 ? 0x00 : 0x01; // 00 01 00 01 ...: no pair, no prefix
            const bool pair = hit + 2 <= size;
            const bool prefix = hit + 3 <= size;
            if (pair) data[hit] = data[hit + 1] = 0;
            if (prefix) data[hit + 2] = 1;
            // The pair may have joined a zero before it: the first pair begins there.
            std::size_t first_pair = pair ? hit : size;
            if (pair && hit > 0 && data[hit - 1] == 0) first_pair = hit - 1;
            const std::uint8_t* end = data + size;
            EXPECT_EQ(vosk::Find_Zero_Pair(data, end) - data, static_cast<std::ptrdiff_t>(first_pair))
                << size << " " << hit;
            EXPECT_EQ(vosk::Find_Start_Code_Prefix(data, end) - data, static_cast<std::ptrdiff_t>(prefix ? hit : size))
                << size << " " << hit;
        }
        // A run of zeros of every length before a 1: the prefix is its last two zeros.
        for (std::size_t run = 0; run + 1 <= size; ++run) {
            std::vector<std::uint8_t> bytes(size, 0x55);
            for (std::size_t i = 0; i < run; ++i)
                bytes[i] = 0;
            bytes[run] = 1;
            const std::uint8_t* end = bytes.data() + size;
            EXPECT_EQ(vosk::Find_Start_Code_Prefix(bytes.data(), end) - bytes.data(),
                      static_cast<std::ptrdiff_t>(run >= 2 ? run - 2 : size))
                << size << " " << run;
        }
    }
}

// Bytes of coded video: zero runs, emulation prevention (00 00 03) and prefixes at random places, every range of
// them searched against a search byte by byte.
TEST(Byte_Scan, StartCodePrefixAsASearchByteByByteFindsIt) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    static constexpr std::uint8_t Values[] = {0, 0, 0, 1, 3, 0x55, 0xFF};
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(next() % 300);
        for (std::uint8_t& byte : bytes)
            byte = Values[next() % sizeof(Values)];
        for (std::size_t begin = 0; begin <= bytes.size(); begin += 1 + next() % 7) {
            const std::uint8_t* first = bytes.data() + begin;
            const std::uint8_t* end = bytes.data() + bytes.size();
            const std::uint8_t* expected = end;
            for (const std::uint8_t* at = first; end - at >= 3; ++at)
                if (at[0] == 0 && at[1] == 0 && at[2] == 1) {
                    expected = at;
                    break;
                }
            EXPECT_EQ(vosk::Find_Start_Code_Prefix(first, end), expected) << round << " " << begin;
        }
    }
}

TEST(Byte_Scan, EmptyAndReversedRangesAnswerTheirEnd) {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(vosk::Find_Non_Zero_Byte(bytes + 2, bytes + 2), bytes + 2);
    EXPECT_EQ(vosk::Find_Either_Byte(bytes + 3, bytes + 1, 1, 2), bytes + 1);
    EXPECT_EQ(vosk::Find_Zero_Pair(bytes + 3, bytes + 1), bytes + 1);
    EXPECT_EQ(vosk::Find_Start_Code_Prefix(bytes + 3, bytes + 1), bytes + 1);
}

} // namespace

} // namespace byte_scan_test
