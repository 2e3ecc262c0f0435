// The skip of a sync search over the bytes that begin no sync word: a table of the byte values that may, looked up
// for 8 positions at a time. In a checked build a byte compared with each possible first byte costs a call per
// comparison; the table costs one test per 8 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace orbicle {

// 1 for each byte value in the set.
using Sync_Byte_Set = std::array<std::uint8_t, 256>;

constexpr Sync_Byte_Set Make_Sync_Byte_Set(std::initializer_list<std::uint8_t> values) {
    Sync_Byte_Set set{};
    for (const std::uint8_t value : values)
        set[value] = 1;
    return set;
}

// The first position p in [from, to) where data[p] is in "first", or where data[p + Lag] is in "later" (Lag > 0,
// only with a later set); to when none. Reads data[from, to) and, with a later set, data[from + Lag, to + Lag).
inline std::uint64_t Next_Sync_Candidate(const std::uint8_t* data, std::uint64_t from, std::uint64_t to,
                                         const Sync_Byte_Set& first) {
    std::uint64_t p = from;
    while (p < to && to - p >= 8) {
        const std::uint8_t* b = data + p;
        if ((first[b[0]] | first[b[1]] | first[b[2]] | first[b[3]] | first[b[4]] | first[b[5]] | first[b[6]] |
             first[b[7]]) != 0)
            break;
        p += 8;
    }
    while (p < to && first[data[p]] == 0)
        ++p;
    return p;
}

// The first position p in [from, to) where data[p] is the one byte that begins a sync word; to when none.
inline std::uint64_t Next_Sync_Byte(const std::uint8_t* data, std::uint64_t from, std::uint64_t to,
                                    std::uint8_t value) {
    if (from >= to) return to;
    const void* found = std::memchr(data + from, value, to - from);
    return found ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - data) : to;
}

template <std::uint64_t Lag>
std::uint64_t Next_Sync_Candidate(const std::uint8_t* data, std::uint64_t from, std::uint64_t to,
                                  const Sync_Byte_Set& first, const Sync_Byte_Set& later) {
    static_assert(Lag > 0);
    std::uint64_t p = from;
    while (p < to && to - p >= 8) {
        const std::uint8_t* b = data + p;
        const std::uint8_t* l = b + Lag;
        if ((first[b[0]] | first[b[1]] | first[b[2]] | first[b[3]] | first[b[4]] | first[b[5]] | first[b[6]] |
             first[b[7]] | later[l[0]] | later[l[1]] | later[l[2]] | later[l[3]] | later[l[4]] | later[l[5]] |
             later[l[6]] | later[l[7]]) != 0)
            break;
        p += 8;
    }
    while (p < to && (first[data[p]] | later[data[p + Lag]]) == 0)
        ++p;
    return p;
}

} // namespace orbicle
