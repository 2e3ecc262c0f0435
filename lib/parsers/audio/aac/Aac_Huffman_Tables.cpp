// Stand-in until the AAC Huffman codebooks land.
#include "parsers/audio/aac/Aac_Huffman_Tables.h"

namespace orbicle::Aac_Huffman {

// Neither codebook numbers nor indices are looked at here: the three pointer getters return null
// for any number, Index_To_Values writes four zeros, and both scale-factor tables hold only zeros.
const Codeword Scale_Factor_Codewords[121] = {};

const Spectral_Codebook* Get_Spectral_Codebook(int) {
    return nullptr;
}

void Index_To_Values(int, std::size_t, std::int8_t values[4]) {
    values[0] = values[1] = values[2] = values[3] = 0;
}

const Two_Step_Form* Get_Two_Step_Form(int) {
    return nullptr;
}

const Tree_Form* Get_Tree_Form(int) {
    return nullptr;
}

const std::uint8_t (&Scale_Factor_Tree())[241][2] {
    static const std::uint8_t tree[241][2] = {};
    return tree;
}

} // namespace orbicle::Aac_Huffman
