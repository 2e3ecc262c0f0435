// The SBR Huffman codebooks (ISO/IEC 14496-3 4.A.6.1), index by index as the standard lists them: codeword and
// length. The walk of the SBR data only needs where each codeword ends; the trees below are built from these lists
// once, on first use.
#include "parsers/audio/aac/Sbr_Huffman.h"

#include <vector>

namespace orbicle::Sbr_Huffman {

namespace {

// An entry's position is the symbol index that Build_Sbr_Tree stores in its leaf, so entries
// cannot be reordered or dropped without changing what a walk returns. The middle entry, 60, has
// the 2-bit code 00, while the entries at both ends take 18 or 19 bits.
const Codeword Codewords_T_Env_1_5dB[121] = {
    {0x3ffd6, 18}, {0x3ffd7, 18}, {0x3ffd8, 18}, {0x3ffd9, 18}, {0x3ffda, 18}, {0x3ffdb, 18}, {0x7ffb8, 19},
    {0x7ffb9, 19}, {0x7ffba, 19}, {0x7ffbb, 19}, {0x7ffbc, 19}, {0x7ffbd, 19}, {0x7ffbe, 19}, {0x7ffbf, 19},
    {0x7ffc0, 19}, {0x7ffc1, 19}, {0x7ffc2, 19}, {0x7ffc3, 19}, {0x7ffc4, 19}, {0x7ffc5, 19}, {0x7ffc6, 19},
    {0x7ffc7, 19}, {0x7ffc8, 19}, {0x7ffc9, 19}, {0x7ffca, 19}, {0x7ffcb, 19}, {0x7ffcc, 19}, {0x7ffcd, 19},
    {0x7ffce, 19}, {0x7ffcf, 19}, {0x7ffd0, 19}, {0x7ffd1, 19}, {0x7ffd2, 19}, {0x7ffd3, 19}, {0x1ffe6, 17},
    {0x3ffd4, 18}, {0xfff0, 16},  {0x1ffe9, 17}, {0x3ffd5, 18}, {0x1ffe7, 17}, {0xfff1, 16},  {0xffec, 16},
    {0xffed, 16},  {0xffee, 16},  {0x7ff4, 15},  {0x3ff9, 14},  {0x3ff7, 14},  {0x1ffa, 13},  {0x1ff9, 13},
    {0xffb, 12},   {0x7fc, 11},   {0x3fc, 10},   {0x1fd, 9},    {0xfd, 8},     {0x7d, 7},     {0x3d, 6},
    {0x1d, 5},     {0xd, 4},      {0x5, 3},      {0x1, 2},      {0x0, 2},      {0x4, 3},      {0xc, 4},
    {0x1c, 5},     {0x3c, 6},     {0x7c, 7},     {0xfc, 8},     {0x1fc, 9},    {0x3fd, 10},   {0xffa, 12},
    {0x1ff8, 13},  {0x3ff6, 14},  {0x3ff8, 14},  {0x7ff5, 15},  {0xffef, 16},  {0x1ffe8, 17}, {0xfff2, 16},
    {0x7ffd4, 19}, {0x7ffd5, 19}, {0x7ffd6, 19}, {0x7ffd7, 19}, {0x7ffd8, 19}, {0x7ffd9, 19}, {0x7ffda, 19},
    {0x7ffdb, 19}, {0x7ffdc, 19}, {0x7ffdd, 19}, {0x7ffde, 19}, {0x7ffdf, 19}, {0x7ffe0, 19}, {0x7ffe1, 19},
    {0x7ffe2, 19}, {0x7ffe3, 19}, {0x7ffe4, 19}, {0x7ffe5, 19}, {0x7ffe6, 19}, {0x7ffe7, 19}, {0x7ffe8, 19},
    {0x7ffe9, 19}, {0x7ffea, 19}, {0x7ffeb, 19}, {0x7ffec, 19}, {0x7ffed, 19}, {0x7ffee, 19}, {0x7ffef, 19},
    {0x7fff0, 19}, {0x7fff1, 19}, {0x7fff2, 19}, {0x7fff3, 19}, {0x7fff4, 19}, {0x7fff5, 19}, {0x7fff6, 19},
    {0x7fff7, 19}, {0x7fff8, 19}, {0x7fff9, 19}, {0x7fffa, 19}, {0x7fffb, 19}, {0x7fffc, 19}, {0x7fffd, 19},
    {0x7fffe, 19}, {0x7ffff, 19},
};
// Codewords here reach 20 bits, so a walk can take 20 steps and Bits has to hold more than 16
// bits. The middle entry is again 60, with code 00.
const Codeword Codewords_F_Env_1_5dB[121] = {
    {0x7ffe7, 19}, {0x7ffe8, 19}, {0xfffd2, 20}, {0xfffd3, 20}, {0xfffd4, 20}, {0xfffd5, 20}, {0xfffd6, 20},
    {0xfffd7, 20}, {0xfffd8, 20}, {0x7ffda, 19}, {0xfffd9, 20}, {0xfffda, 20}, {0xfffdb, 20}, {0xfffdc, 20},
    {0x7ffdb, 19}, {0xfffdd, 20}, {0x7ffdc, 19}, {0x7ffdd, 19}, {0xfffde, 20}, {0x3ffe4, 18}, {0xfffdf, 20},
    {0xfffe0, 20}, {0xfffe1, 20}, {0x7ffde, 19}, {0xfffe2, 20}, {0xfffe3, 20}, {0xfffe4, 20}, {0x7ffdf, 19},
    {0xfffe5, 20}, {0x7ffe0, 19}, {0x3ffe8, 18}, {0x7ffe1, 19}, {0x3ffe0, 18}, {0x3ffe9, 18}, {0x1ffef, 17},
    {0x3ffe5, 18}, {0x1ffec, 17}, {0x1ffed, 17}, {0x1ffee, 17}, {0xfff4, 16},  {0xfff3, 16},  {0xfff0, 16},
    {0x7ff7, 15},  {0x7ff6, 15},  {0x3ffa, 14},  {0x1ffa, 13},  {0x1ff9, 13},  {0xffa, 12},   {0xff8, 12},
    {0x7f9, 11},   {0x3fb, 10},   {0x1fc, 9},    {0x1fa, 9},    {0xfb, 8},     {0x7c, 7},     {0x3c, 6},
    {0x1c, 5},     {0xc, 4},      {0x5, 3},      {0x1, 2},      {0x0, 2},      {0x4, 3},      {0xd, 4},
    {0x1d, 5},     {0x3d, 6},     {0xfa, 8},     {0xfc, 8},     {0x1fb, 9},    {0x3fa, 10},   {0x7f8, 11},
    {0x7fa, 11},   {0x7fb, 11},   {0xff9, 12},   {0xffb, 12},   {0x1ff8, 13},  {0x1ffb, 13},  {0x3ff8, 14},
    {0x3ff9, 14},  {0xfff1, 16},  {0xfff2, 16},  {0x1ffea, 17}, {0x1ffeb, 17}, {0x3ffe1, 18}, {0x3ffe2, 18},
    {0x3ffea, 18}, {0x3ffe3, 18}, {0x3ffe6, 18}, {0x3ffe7, 18}, {0x3ffeb, 18}, {0xfffe6, 20}, {0x7ffe2, 19},
    {0xfffe7, 20}, {0xfffe8, 20}, {0xfffe9, 20}, {0xfffea, 20}, {0xfffeb, 20}, {0xfffec, 20}, {0x7ffe3, 19},
    {0xfffed, 20}, {0xfffee, 20}, {0xfffef, 20}, {0xffff0, 20}, {0x7ffe4, 19}, {0xffff1, 20}, {0x3ffec, 18},
    {0xffff2, 20}, {0xffff3, 20}, {0x7ffe5, 19}, {0x7ffe6, 19}, {0xffff4, 20}, {0xffff5, 20}, {0xffff6, 20},
    {0xffff7, 20}, {0xffff8, 20}, {0xffff9, 20}, {0xffffa, 20}, {0xffffb, 20}, {0xffffc, 20}, {0xffffd, 20},
    {0xffffe, 20}, {0xfffff, 20},
};
// With 49 entries the middle is 24, and its code is the single bit 0, so the shortest walk ends at
// the root. The longest codes have 17 bits.
const Codeword Codewords_T_Env_Bal_1_5dB[49] = {
    {0xffe4, 16},  {0xffe5, 16},  {0xffe6, 16},  {0xffe7, 16},  {0xffe8, 16},  {0xffe9, 16},  {0xffea, 16},
    {0xffeb, 16},  {0xffec, 16},  {0xffed, 16},  {0xffee, 16},  {0xffef, 16},  {0xfff0, 16},  {0xfff1, 16},
    {0xfff2, 16},  {0xfff3, 16},  {0xfff4, 16},  {0xffe2, 16},  {0xffc, 12},   {0x7fc, 11},   {0x1fe, 9},
    {0x7e, 7},     {0x1e, 5},     {0x6, 3},      {0x0, 1},      {0x2, 2},      {0xe, 4},      {0x3e, 6},
    {0xfe, 8},     {0x7fd, 11},   {0xffd, 12},   {0x7ff0, 15},  {0xffe3, 16},  {0xfff5, 16},  {0xfff6, 16},
    {0xfff7, 16},  {0xfff8, 16},  {0xfff9, 16},  {0xfffa, 16},  {0x1fff6, 17}, {0x1fff7, 17}, {0x1fff8, 17},
    {0x1fff9, 17}, {0x1fffa, 17}, {0x1fffb, 17}, {0x1fffc, 17}, {0x1fffd, 17}, {0x1fffe, 17}, {0x1ffff, 17},
};
// Same size and middle entry as the table before, but with codes of its own: 10 belongs to entry
// 23 here and to entry 25 there. Reading with the wrong one of the two would lose the codeword
// boundaries.
const Codeword Codewords_F_Env_Bal_1_5dB[49] = {
    {0x3ffe2, 18}, {0x3ffe3, 18}, {0x3ffe4, 18}, {0x3ffe5, 18}, {0x3ffe6, 18}, {0x3ffe7, 18}, {0x3ffe8, 18},
    {0x3ffe9, 18}, {0x3ffea, 18}, {0x3ffeb, 18}, {0x3ffec, 18}, {0x3ffed, 18}, {0x3ffee, 18}, {0x3ffef, 18},
    {0x3fff0, 18}, {0xfff7, 16},  {0x1fff0, 17}, {0x3ffc, 14},  {0x7fe, 11},   {0x7fc, 11},   {0xfe, 8},
    {0x7e, 7},     {0xe, 4},      {0x2, 2},      {0x0, 1},      {0x6, 3},      {0x1e, 5},     {0x3e, 6},
    {0x1fe, 9},    {0x7fd, 11},   {0xffe, 12},   {0x7ffa, 15},  {0xfff6, 16},  {0x3fff1, 18}, {0x3fff2, 18},
    {0x3fff3, 18}, {0x3fff4, 18}, {0x3fff5, 18}, {0x3fff6, 18}, {0x3fff7, 18}, {0x3fff8, 18}, {0x3fff9, 18},
    {0x3fffa, 18}, {0x3fffb, 18}, {0x3fffc, 18}, {0x3fffd, 18}, {0x3fffe, 18}, {0x7fffe, 19}, {0x7ffff, 19},
};
// With 63 entries the middle is 31, which has the one-bit code 0. The longest codes have 19 bits.
const Codeword Codewords_T_Env_3_0dB[63] = {
    {0x3ffed, 18}, {0x3ffee, 18}, {0x7ffde, 19}, {0x7ffdf, 19}, {0x7ffe0, 19}, {0x7ffe1, 19}, {0x7ffe2, 19},
    {0x7ffe3, 19}, {0x7ffe4, 19}, {0x7ffe5, 19}, {0x7ffe6, 19}, {0x7ffe7, 19}, {0x7ffe8, 19}, {0x7ffe9, 19},
    {0x7ffea, 19}, {0x7ffeb, 19}, {0x7ffec, 19}, {0x1fff4, 17}, {0xfff7, 16},  {0xfff9, 16},  {0xfff8, 16},
    {0x3ffb, 14},  {0x3ffa, 14},  {0x3ff8, 14},  {0x1ffa, 13},  {0xffc, 12},   {0x7fc, 11},   {0xfe, 8},
    {0x3e, 6},     {0xe, 4},      {0x2, 2},      {0x0, 1},      {0x6, 3},      {0x1e, 5},     {0x7e, 7},
    {0x1fe, 9},    {0x7fd, 11},   {0x1ffb, 13},  {0x3ff9, 14},  {0x3ffc, 14},  {0x7ffa, 15},  {0xfff6, 16},
    {0x1fff5, 17}, {0x3ffec, 18}, {0x7ffed, 19}, {0x7ffee, 19}, {0x7ffef, 19}, {0x7fff0, 19}, {0x7fff1, 19},
    {0x7fff2, 19}, {0x7fff3, 19}, {0x7fff4, 19}, {0x7fff5, 19}, {0x7fff6, 19}, {0x7fff7, 19}, {0x7fff8, 19},
    {0x7fff9, 19}, {0x7fffa, 19}, {0x7fffb, 19}, {0x7fffc, 19}, {0x7fffd, 19}, {0x7fffe, 19}, {0x7ffff, 19},
};
// Also 63 entries around a one-bit entry 31, with the longest codes at 20 bits.
const Codeword Codewords_F_Env_3_0dB[63] = {
    {0xffff0, 20}, {0xffff1, 20}, {0xffff2, 20}, {0xffff3, 20}, {0xffff4, 20}, {0xffff5, 20}, {0xffff6, 20},
    {0x3fff3, 18}, {0x7fff5, 19}, {0x7ffee, 19}, {0x7ffef, 19}, {0x7fff6, 19}, {0x3fff4, 18}, {0x3fff2, 18},
    {0xffff7, 20}, {0x7fff0, 19}, {0x1fff5, 17}, {0x3fff0, 18}, {0x1fff4, 17}, {0xfff7, 16},  {0xfff6, 16},
    {0x7ff8, 15},  {0x3ffb, 14},  {0xffd, 12},   {0x7fd, 11},   {0x3fd, 10},   {0x1fd, 9},    {0xfd, 8},
    {0x3e, 6},     {0xe, 4},      {0x2, 2},      {0x0, 1},      {0x6, 3},      {0x1e, 5},     {0xfc, 8},
    {0x1fc, 9},    {0x3fc, 10},   {0x7fc, 11},   {0xffc, 12},   {0x1ffc, 13},  {0x3ffa, 14},  {0x7ff9, 15},
    {0x7ffa, 15},  {0xfff8, 16},  {0xfff9, 16},  {0x1fff6, 17}, {0x1fff7, 17}, {0x3fff5, 18}, {0x3fff6, 18},
    {0x3fff1, 18}, {0xffff8, 20}, {0x7fff1, 19}, {0x7fff2, 19}, {0x7fff3, 19}, {0xffff9, 20}, {0x7fff7, 19},
    {0x7fff4, 19}, {0xffffa, 20}, {0xffffb, 20}, {0xffffc, 20}, {0xffffd, 20}, {0xffffe, 20}, {0xfffff, 20},
};
// With 25 entries the middle is 12, and no code is longer than 14 bits.
const Codeword Codewords_T_Env_Bal_3_0dB[25] = {
    {0x1ff2, 13}, {0x1ff3, 13}, {0x1ff4, 13}, {0x1ff5, 13}, {0x1ff6, 13}, {0x1ff7, 13}, {0x1ff8, 13},
    {0xff8, 12},  {0xfe, 8},    {0x7e, 7},    {0xe, 4},     {0x6, 3},     {0x0, 1},     {0x2, 2},
    {0x1e, 5},    {0x3e, 6},    {0x1fe, 9},   {0x1ff9, 13}, {0x1ffa, 13}, {0x1ffb, 13}, {0x1ffc, 13},
    {0x1ffd, 13}, {0x1ffe, 13}, {0x3ffe, 14}, {0x3fff, 14},
};
// Mirrors the short codes of the table before: 10 is entry 11 here and entry 13 there, and 110 the
// other way round.
const Codeword Codewords_F_Env_Bal_3_0dB[25] = {
    {0x1ff7, 13}, {0x1ff8, 13}, {0x1ff9, 13}, {0x1ffa, 13}, {0x1ffb, 13}, {0x3ff8, 14}, {0x3ff9, 14},
    {0x7fc, 11},  {0xfe, 8},    {0x7e, 7},    {0xe, 4},     {0x2, 2},     {0x0, 1},     {0x6, 3},
    {0x1e, 5},    {0x3e, 6},    {0x1fe, 9},   {0xffa, 12},  {0x1ff6, 13}, {0x3ffa, 14}, {0x3ffb, 14},
    {0x3ffc, 14}, {0x3ffd, 14}, {0x3ffe, 14}, {0x3fff, 14},
};
// The same 63 positions as the 3.0 dB envelope tables, but no code exceeds 14 bits. Most entries
// share a length of 13, so their codes differ only in the low bits.
const Codeword Codewords_T_Noise_3_0dB[63] = {
    {0x1fce, 13}, {0x1fcf, 13}, {0x1fd0, 13}, {0x1fd1, 13}, {0x1fd2, 13}, {0x1fd3, 13}, {0x1fd4, 13}, {0x1fd5, 13},
    {0x1fd6, 13}, {0x1fd7, 13}, {0x1fd8, 13}, {0x1fd9, 13}, {0x1fda, 13}, {0x1fdb, 13}, {0x1fdc, 13}, {0x1fdd, 13},
    {0x1fde, 13}, {0x1fdf, 13}, {0x1fe0, 13}, {0x1fe1, 13}, {0x1fe2, 13}, {0x1fe3, 13}, {0x1fe4, 13}, {0x1fe5, 13},
    {0x1fe6, 13}, {0x1fe7, 13}, {0x7f2, 11},  {0xfd, 8},    {0x3e, 6},    {0xe, 4},     {0x6, 3},     {0x0, 1},
    {0x2, 2},     {0x1e, 5},    {0xfc, 8},    {0x3f8, 10},  {0x1fcc, 13}, {0x1fe8, 13}, {0x1fe9, 13}, {0x1fea, 13},
    {0x1feb, 13}, {0x1fec, 13}, {0x1fcd, 13}, {0x1fed, 13}, {0x1fee, 13}, {0x1fef, 13}, {0x1ff0, 13}, {0x1ff1, 13},
    {0x1ff2, 13}, {0x1ff3, 13}, {0x1ff4, 13}, {0x1ff5, 13}, {0x1ff6, 13}, {0x1ff7, 13}, {0x1ff8, 13}, {0x1ff9, 13},
    {0x1ffa, 13}, {0x1ffb, 13}, {0x1ffc, 13}, {0x1ffd, 13}, {0x1ffe, 13}, {0x3ffe, 14}, {0x3fff, 14},
};
// The shortest of the codebooks, at 8 bits or less. Its lengths fill the code space exactly: 1/2 +
// 1/4 + 1/8 + 1/32 + 1/64 + 20/256 = 1. Its 25 leaves therefore need 24 inner nodes, and no branch
// stays unset.
const Codeword Codewords_T_Noise_Bal_3_0dB[25] = {
    {0xec, 8}, {0xed, 8}, {0xee, 8}, {0xef, 8}, {0xf0, 8}, {0xf1, 8}, {0xf2, 8}, {0xf3, 8}, {0xf4, 8},
    {0xf5, 8}, {0x1c, 5}, {0x2, 2},  {0x0, 1},  {0x6, 3},  {0x3a, 6}, {0xf6, 8}, {0xf7, 8}, {0xf8, 8},
    {0xf9, 8}, {0xfa, 8}, {0xfb, 8}, {0xfc, 8}, {0xfd, 8}, {0xfe, 8}, {0xff, 8},
};

// Get_Table and Get_Tree use a Table_Id directly as the subscript, so this order has to follow the
// enumerators. Each number has to equal the length of its array, because the tree builder reads
// exactly that many entries through the pointer.
const Table Sbr_Tables[Table_Count] = {{Codewords_T_Env_1_5dB, 121},    {Codewords_F_Env_1_5dB, 121},
                                       {Codewords_T_Env_Bal_1_5dB, 49}, {Codewords_F_Env_Bal_1_5dB, 49},
                                       {Codewords_T_Env_3_0dB, 63},     {Codewords_F_Env_3_0dB, 63},
                                       {Codewords_T_Env_Bal_3_0dB, 25}, {Codewords_F_Env_Bal_3_0dB, 25},
                                       {Codewords_T_Noise_3_0dB, 63},   {Codewords_T_Noise_Bal_3_0dB, 25}};

// Inner nodes are numbered in creation order; an unset branch stays 0, which no codeword of a complete code
// leaves behind.
struct Built_Sbr_Tree {
    std::vector<Tree_Node> Nodes;
    // Refers to the buffer owned by Nodes. Moving the struct keeps that buffer and so keeps the
    // view valid, but a copy would get its own Nodes while its View still referred to the buffer
    // of the source.
    Tree View{};
};

// Adds the codewords one at a time, sharing the nodes of common prefixes. In a node, a positive
// branch is the number of the next node and a negative one is a leaf. As an example, the last
// codebook's first entry, 0xec with 8 bits, creates nodes 1 to 7 and puts leaf -1 in node 7; the
// second, 0xed, reuses that whole path and only adds leaf -2.
Built_Sbr_Tree Build_Sbr_Tree(const Table& table) {
    Built_Sbr_Tree built;
    // The root is node 0 and is never the child of another node, which frees 0 to mean an unset
    // branch.
    built.Nodes.push_back({{0, 0}});
    for (std::size_t index = 0; index < table.Count; ++index) {
        const Codeword& c = table.Codewords[index];
        std::size_t node = 0;
        // Runs from bit Length - 1 down to 0, so the tree follows the codeword from its most
        // significant bit. 0x6 with length 3 goes 1, 1, 0.
        for (std::uint8_t bit = c.Length; bit-- > 0;) {
            const int b = (c.Bits >> bit) & 1;
            if (bit == 0) {
                // The last bit picks the leaf's place. The offset of -1 keeps index 0 apart from
                // an unset branch: index 0 becomes -1 and index 13 becomes -14, and -1 minus the
                // stored value gives the index back.
                built.Nodes[node].Next[b] = static_cast<std::int16_t>(-1 - static_cast<int>(index));
                break;
            }
            if (built.Nodes[node].Next[b] <= 0) {
                // The size before the append is the number the new node will get, so the link has
                // to be written first. Nodes are reached by number throughout, because push_back
                // may move the buffer and would invalidate a held reference.
                built.Nodes[node].Next[b] = static_cast<std::int16_t>(built.Nodes.size());
                built.Nodes.push_back({{0, 0}});
            }
            node = static_cast<std::size_t>(built.Nodes[node].Next[b]);
        }
    }
    // Taken only after the last append, since growth could still have moved the buffer before.
    built.View = {built.Nodes.data(), built.Nodes.size()};
    return built;
}

} // namespace

// An id beyond the last table yields the first codebook instead of a read past the array, so
// callers get a valid reference but no sign of the bad id.
const Table& Get_Table(Table_Id id) {
    return Sbr_Tables[id < Table_Count ? id : 0];
}

const Tree& Get_Tree(Table_Id id) {
    // Initialised on the first call, which the language makes safe against concurrent first calls.
    // The vector is not changed afterwards, so the returned references stay valid until the
    // statics are destroyed at exit.
    static const std::vector<Built_Sbr_Tree> trees = [] {
        std::vector<Built_Sbr_Tree> all;
        // Space for all the trees up front, so appending does not relocate those already built.
        all.reserve(Table_Count);
        for (std::uint8_t t = 0; t < Table_Count; ++t)
            all.push_back(Build_Sbr_Tree(Sbr_Tables[t]));
        return all;
    }();
    // Uses the same fallback as Get_Table, so for any id the tree and the codeword list belong to
    // the same codebook.
    return trees[id < Table_Count ? id : 0].View;
}

} // namespace orbicle::Sbr_Huffman
