// The AAC spectrum Huffman codebooks 1 to 11 and the scale-factor Huffman codebook (ISO/IEC 14496-3, Tables 4.A.1
// to 4.A.12), as the standard lists them, and the decoding forms the AAC parser walks, derived once from the lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle::Aac_Huffman {

// The standard's list form: entry i of codebook n is the codeword for index i (Bits holds its Length low bits).
struct Codeword {
    std::uint32_t Bits;
    std::uint8_t Length;
};

// Spectral codebooks 1..11: the listed codewords, how many values a codeword carries (4 for 1-4, 2 for 5-11),
// whether the values are signed (1, 2, 5, 6) and the largest absolute value (1, 1, 2, 2, 4, 4, 7, 7, 12, 12, 16).
struct Spectral_Codebook {
    const Codeword* Codewords;
    std::size_t Count;
    std::uint8_t Value_Count;
    bool Signed;
    std::uint8_t Largest_Value;
};

// Null outside 1..11.
const Spectral_Codebook* Get_Spectral_Codebook(int codebook);

// The values of index `index` of codebook `codebook` (the standard's index-to-values rule), into
// values[0..Value_Count). Unsigned codebooks give magnitudes (their signs follow the codeword); codebook 11 gives 16
// for an escape. Nothing is written for a codebook outside 1..11 or an index outside its list.
void Index_To_Values(int codebook, std::size_t index, std::int8_t values[4]);

// Index = scale-factor difference + 60.
extern const Codeword Scale_Factor_Codewords[121];

// Decoding forms, derived once (at first use, thread-safe) from the lists above.

// Two-step form of codebooks 1, 2, 4, 6, 8, 10 and 11: First_Width bits (5; 6 for codebook 10) are peeked; the
// first-step entry of that value gives an offset into the second-step table and a count of extra bits. Without extra
// bits the codeword is the second-step entry at that offset (its Length <= First_Width). With extra bits, the caller
// skips First_Width bits, peeks Extra_Bits more, adds them to the offset, and the entry there is the codeword (its
// Length counts from the codeword's start).
struct Step1_Entry {
    std::uint16_t Offset;
    std::uint8_t Extra_Bits;
};
struct Step2_Entry {
    std::uint8_t Length;
    std::int8_t Values[4];
};
struct Two_Step_Form {
    std::uint8_t First_Width;
    const Step1_Entry* Step1;
    std::size_t Step1_Size;
    const Step2_Entry* Step2;
    std::size_t Step2_Size;
};
// Null unless 1, 2, 4, 6, 8, 10 or 11.
const Two_Step_Form* Get_Two_Step_Form(int codebook);

// Tree form of codebooks 3, 5, 7 and 9: from node 0, while the node is not a leaf, one bit b is read and the index
// advances by Next[b] (every child lies after its parent).
struct Tree_Node {
    std::uint16_t Next[2];
    bool Leaf;
    std::int8_t Values[4];
};
struct Tree_Form {
    const Tree_Node* Nodes;
    std::size_t Size;
};
// Null unless 3, 5, 7 or 9.
const Tree_Form* Get_Tree_Form(int codebook);

// Scale-factor tree, 241 nodes of two bytes: an inner node holds the offsets to add for bit 0 and bit 1 (its second
// byte is never 0); a leaf has a second byte of 0 and a first byte of difference + 60.
const std::uint8_t (&Scale_Factor_Tree())[241][2];

} // namespace orbicle::Aac_Huffman
