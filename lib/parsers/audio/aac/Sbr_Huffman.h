// The SBR Huffman codebooks of ISO/IEC 14496-3 (envelope and noise floor, level and balance, 1.5 dB and 3.0 dB,
// time and frequency direction) as the standard lists them, and a decoding tree built from each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle::Sbr_Huffman {

struct Codeword {
    std::uint32_t Bits;
    std::uint8_t Length;
};

enum Table_Id : std::uint8_t {
    T_Env_1_5dB,
    F_Env_1_5dB,
    T_Env_Bal_1_5dB,
    F_Env_Bal_1_5dB,
    T_Env_3_0dB,
    F_Env_3_0dB,
    T_Env_Bal_3_0dB,
    F_Env_Bal_3_0dB,
    T_Noise_3_0dB,
    T_Noise_Bal_3_0dB,
    Table_Count
};

struct Table {
    const Codeword* Codewords;
    std::size_t Count;
};
const Table& Get_Table(Table_Id id);

// A decoding tree: from node 0, bit b leads to Next[b]; a negative entry ends the codeword (-1 - index).
struct Tree_Node {
    std::int16_t Next[2];
};
struct Tree {
    const Tree_Node* Nodes;
    std::size_t Size;
};
const Tree& Get_Tree(Table_Id id);

} // namespace orbicle::Sbr_Huffman
