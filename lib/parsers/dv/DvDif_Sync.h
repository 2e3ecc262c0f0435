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

inline constexpr std::uint64_t Sequence_Blocks = 150;

// Section type and block number of each block of a DIF sequence: header, subcode 0-1, VAUX 0-2, then nine times an
// audio block n followed by video blocks 15n to 15n + 14 (IEC 61834-2). As the first four bytes of a block read
// little-endian: SCT in bits 5-7, DBN in bits 16-23 (the DIF sequence number, bits 12-15, is added per sequence).
struct Sequence_Grid {
    std::uint32_t Ids[Sequence_Blocks];
};
constexpr std::uint32_t Grid_Id(std::uint32_t sct, std::uint32_t dbn) {
    return sct << 5 | dbn << 16;
}
constexpr Sequence_Grid Make_Sequence_Grid() {
    Sequence_Grid grid{};
    grid.Ids[0] = Grid_Id(0, 0);
    for (std::uint32_t k = 0; k < 2; ++k)
        grid.Ids[1 + k] = Grid_Id(1, k);
    for (std::uint32_t k = 0; k < 3; ++k)
        grid.Ids[3 + k] = Grid_Id(2, k);
    for (std::uint32_t a = 0; a < 9; ++a) {
        grid.Ids[6 + 16 * a] = Grid_Id(3, a);
        for (std::uint32_t v = 0; v < 15; ++v)
            grid.Ids[7 + 16 * a + v] = Grid_Id(4, 15 * a + v);
    }
    return grid;
}
inline constexpr Sequence_Grid Grid = Make_Sequence_Grid();

// The place in its DIF sequence of a block with a section type (index bits 8-10) and a block number (bits 0-7), or
// 255 when the section has no block of that number.
struct Place_Table {
    std::uint8_t Places[8 * 256];
};
constexpr Place_Table Make_Place_Table() {
    Place_Table table{};
    for (auto& place : table.Places)
        place = 255;
    for (std::uint32_t place = 0; place < Sequence_Blocks; ++place) {
        const std::uint32_t id = Grid.Ids[place];
        table.Places[((id >> 5) & 7) << 8 | (id >> 16)] = static_cast<std::uint8_t>(place);
    }
    return table;
}
inline constexpr Place_Table Places = Make_Place_Table();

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

// Blocks in a row in the order of a DIF sequence's blocks (DIF sequences in turn) that make the bytes DV where no
// frame start has been seen: a stream that begins inside a frame (one cut, or read from a pipe in the middle).
inline constexpr unsigned Block_Run = 32;

// Whether the Block_Run blocks at block are blocks of DIF sequences in order: each one's section type and block
// number those of the place after the one before in its DIF sequence, its DIF sequence the same or the next one
// (the first of the stream's system, 0, after any), its channel bits the same within a DIF sequence.
inline bool Is_Block_Run(const std::uint8_t* block, unsigned blocks = Block_Run) {
    auto place_of = [](const std::uint8_t* b) { return Places.Places[(b[0] >> 5) << 8 | b[2]]; };
    unsigned place = place_of(block);
    unsigned dseq = block[1] >> 4;
    if (place == 255 || (block[0] | block[1] | block[2]) == 0) return false;
    for (unsigned k = 1; k < blocks; ++k) {
        const std::uint8_t* const next = block + k * Block_Size;
        const unsigned next_place = place_of(next);
        if (next_place != (place + 1) % Sequence_Blocks) return false;
        const unsigned next_dseq = next[1] >> 4;
        if (next_place == 0 ? next_dseq != dseq + 1 && next_dseq != 0 : next_dseq != dseq) return false;
        if (next_place != 0 && ((next[1] ^ block[(k - 1) * Block_Size + 1]) & 0x0C) != 0) return false;
        place = next_place;
        dseq = next_dseq;
    }
    return true;
}

// The first position p in [from, last] (data holds at least last + Block_Run blocks) that begins a run of blocks
// (Is_Block_Run), or No_Position.
inline std::uint64_t Find_Block_Run(const std::uint8_t* data, std::uint64_t from, std::uint64_t last) {
    for (std::uint64_t p = from; p <= last; ++p) {
        // Consecutive section types and block numbers of the first two blocks before the whole run is tested.
        const unsigned place = Places.Places[(data[p] >> 5) << 8 | data[p + 2]];
        if (place == 255) continue;
        const std::uint8_t* const next = data + p + Block_Size;
        if (Places.Places[(next[0] >> 5) << 8 | next[2]] != (place + 1) % Sequence_Blocks) continue;
        if (Is_Block_Run(data + p)) return p;
    }
    return No_Position;
}

// Packets of a transfer over IEEE 1394 (480 bytes: six blocks) delivered out of order, every pair of them swapped or
// a run of them reversed, hold no Block_Run blocks in order: Packet_Run packets one after the other, each its six
// blocks in order, are DV all the same.
inline constexpr unsigned Packet_Blocks = 6;
inline constexpr unsigned Packet_Run = 8;

// The first position p in [from, last] (data holds at least last + Packet_Run packets) that begins Packet_Run
// packets of blocks each in order, or No_Position.
inline std::uint64_t Find_Packet_Run(const std::uint8_t* data, std::uint64_t from, std::uint64_t last) {
    for (std::uint64_t p = from; p <= last; ++p) {
        const unsigned place = Places.Places[(data[p] >> 5) << 8 | data[p + 2]];
        if (place == 255) continue;
        const std::uint8_t* const next = data + p + Block_Size;
        if (Places.Places[(next[0] >> 5) << 8 | next[2]] != (place + 1) % Sequence_Blocks) continue;
        unsigned k = 0;
        while (k < Packet_Run && Is_Block_Run(data + p + k * Packet_Blocks * Block_Size, Packet_Blocks))
            ++k;
        if (k == Packet_Run) return p;
    }
    return No_Position;
}

} // namespace orbicle::dvdif
