// Where a DIF sequence, and a frame, begins in raw DV bytes (IEC 61834-2, SMPTE 314M/370M). Shared by the parser's
// synchronisation and the analysis scan, which must agree on what a frame start is.
#pragma once

#include <cstdint>
#include <cstring>

namespace orbicle::dvdif {

inline constexpr std::uint64_t Block_Size = 80;
// The first eight blocks of a DIF sequence: header, subcode 0-1, VAUX 0-2, audio 0, video 0.
inline constexpr std::uint64_t Sequence_Start_Bytes = 8 * Block_Size;
inline constexpr std::uint64_t No_Position = ~std::uint64_t(0);

inline std::uint32_t Block_Id(const std::uint8_t* block) {
    return static_cast<std::uint32_t>(block[0]) << 16 | static_cast<std::uint32_t>(block[1]) << 8 | block[2];
}

// Whether the Sequence_Start_Bytes at block are the first eight blocks of a DIF sequence 0 (section type, DIF
// sequence and block number compared, channel bits and arbitrary bits not).
inline bool Is_Sequence_Start(const std::uint8_t* block) {
    static constexpr std::uint32_t Expected[8] = {0x000000, 0x200000, 0x200001, 0x400000,
                                                  0x400001, 0x400002, 0x600000, 0x800000};
    for (int k = 0; k < 8; ++k, block += Block_Size)
        if ((Block_Id(block) & 0xE0F0FF) != Expected[k]) return false;
    return true;
}

// A header block of DIF sequence 0 of the first channel (FSC 0, FSP 1): where a frame begins.
inline bool Is_Frame_Header(const std::uint8_t* block) {
    return (Block_Id(block) & 0xE0FCFF) == 0x000400;
}

inline bool Is_Frame_Start(const std::uint8_t* block) {
    return Is_Frame_Header(block) && Is_Sequence_Start(block);
}

// The first position p in [from, last] (offsets into data, which holds at least last + Sequence_Start_Bytes bytes)
// at which a DIF sequence 0 starts, or No_Position. Candidates are found by the DBN 2 of their sixth block (VAUX
// 2), so that the eight IDs are tested only where that byte is right.
inline std::uint64_t Find_Sequence_Start(const std::uint8_t* data, std::uint64_t from, std::uint64_t last,
                                         bool frame_only = false) {
    constexpr std::uint64_t Vaux2_Dbn = 5 * Block_Size + 2;
    while (from <= last) {
        const void* found = std::memchr(data + from + Vaux2_Dbn, 0x02, last - from + 1);
        if (!found) return No_Position;
        const std::uint64_t candidate =
            static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - data) - Vaux2_Dbn;
        if (Is_Sequence_Start(data + candidate) && (!frame_only || Is_Frame_Header(data + candidate))) return candidate;
        from = candidate + 1;
    }
    return No_Position;
}

} // namespace orbicle::dvdif
