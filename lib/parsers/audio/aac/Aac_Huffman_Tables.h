// Stand-in until the AAC Huffman codebooks land (same declarations).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle {
namespace Aac_Huffman {
struct Codeword {
    std::uint32_t Bits;
    std::uint8_t Length;
};
struct Spectral_Codebook {
    const Codeword* Codewords;
    std::size_t Count;
    std::uint8_t Value_Count;
    bool Signed;
    std::uint8_t Largest_Value;
};
const Spectral_Codebook* Get_Spectral_Codebook(int codebook);
void Index_To_Values(int codebook, std::size_t index, std::int8_t values[4]);
extern const Codeword Scale_Factor_Codewords[121];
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
const Two_Step_Form* Get_Two_Step_Form(int codebook);
struct Tree_Node {
    std::uint16_t Next[2];
    bool Leaf;
    std::int8_t Values[4];
};
struct Tree_Form {
    const Tree_Node* Nodes;
    std::size_t Size;
};
const Tree_Form* Get_Tree_Form(int codebook);
const std::uint8_t (&Scale_Factor_Tree())[241][2];
} // namespace Aac_Huffman
} // namespace orbicle
