// The spectral codewords of AAC's general-audio blocks walked over without tracing: the decoding forms of the
// codebooks, looked up once, and the walk of a run of codewords that the raw data block hands over whole. The walk is
// a source of its own so that the fuzzing build can leave out the comparison feedback of its table loops.
#pragma once

#include "Bit_Reader.h"
#include "parsers/audio/aac/Aac_Huffman_Tables.h"

#include <cstddef>
#include <cstdint>

namespace orbicle {

// The decoding forms, looked up once.
struct Aac_Codebook_Forms {
    const Aac_Huffman::Two_Step_Form* Two_Step[12] = {};
    const Aac_Huffman::Tree_Form* Tree[12] = {};
    Aac_Codebook_Forms() {
        for (int codebook = 1; codebook < 12; ++codebook) {
            Two_Step[codebook] = Aac_Huffman::Get_Two_Step_Form(codebook);
            Tree[codebook] = Aac_Huffman::Get_Tree_Form(codebook);
        }
    }
};

const Aac_Codebook_Forms& Aac_Forms();

// For the tree codebooks (and the scale-factor tree): where the first 8 bits lead (a leaf, or the node to go on from)
// and how many of them.
struct Aac_Walk_Prefix {
    std::uint16_t Node = 0;
    std::uint8_t Length = 0;
};

enum class Aac_Walk_Result : std::uint8_t { Done, Bit_By_Bit, Escapes, Error };

// Walks up to count spectral codewords of the codebook (with their sign bits) from the reader's position, untraced,
// while 8 bytes can be loaded from the byte of the next bit; walked: the codewords passed. Stops after a codeword
// followed by escapes (escapes: their count; the reader stands behind the codeword's sign bits), before a codeword
// when the bytes run short (Bit_By_Bit), and at an index outside the tables (Error, the reader where the codeword
// began).
Aac_Walk_Result Aac_Walk_Codewords(vosk::Msb_Bit_Reader& reader, std::uint8_t codebook, std::size_t count,
                                   std::size_t& walked, std::uint8_t& escapes);

} // namespace orbicle
