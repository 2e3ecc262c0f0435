/*
 * Passes over runs of AAC spectral codewords by their lengths alone, without handing out the
 * values. Tables built on first use give, for each decoding index, the bits to skip and the
 * escapes that follow. The walk finds that index through the codebook's two-step tables or its
 * binary tree, taking bits from a local cache. The reader itself moves once, at the end, and the
 * result tells whether the run is complete or why it stopped.
 */
#include "parsers/audio/aac/Aac_Codeword_Walk.h"

#include <vector>

namespace orbicle {

const Aac_Codebook_Forms& Aac_Forms() {
    static const Aac_Codebook_Forms forms;
    return forms;
}

namespace {

// Per codebook and decoding entry (second-step entry or tree node): the bits of the codeword with its sign bits,
// and how many escapes follow it.
struct Aac_Walk_Entry {
    // For a two-step codebook, the codeword and its sign bits; for a tree codebook, the sign bits
    // only, as the descent counts the codeword's own bits.
    std::uint8_t Length = 0;
    std::uint8_t Escapes = 0;
};

struct Aac_Walk_Tables {
    std::vector<Aac_Walk_Entry> Entries[12];
    std::vector<Aac_Walk_Prefix> Prefixes[12];
    Aac_Walk_Tables() {
        const Aac_Codebook_Forms& forms = Aac_Forms();
        for (std::uint8_t codebook = 1; codebook < 12; ++codebook) {
            // Codebooks 1, 2, 5 and 6 hold signed values; the others hold magnitudes, with one
            // sign bit per nonzero value. In codebook 11 the pair (16, 3) adds two bits and one
            // escape.
            const bool signs = codebook != 1 && codebook != 2 && codebook != 5 && codebook != 6;
            const unsigned count = codebook < 5 ? 4 : 2;
            const auto entry = [&](std::uint8_t length, const std::int8_t* values) {
                Aac_Walk_Entry e;
                e.Length = length;
                for (unsigned i = 0; i < count; ++i) {
                    if (signs && values[i] != 0) ++e.Length;
                    if (codebook == 11 && (values[i] == 16 || values[i] == -16)) ++e.Escapes;
                }
                return e;
            };
            if (const auto* form = forms.Two_Step[codebook])
                for (std::size_t i = 0; i < form->Step2_Size; ++i)
                    Entries[codebook].push_back(entry(form->Step2[i].Length, form->Step2[i].Values));
            else if (const auto* tree = forms.Tree[codebook]) {
                // Inner nodes get an entry too, so that a node's number indexes Entries directly.
                for (std::size_t i = 0; i < tree->Size; ++i)
                    Entries[codebook].push_back(entry(0, tree->Nodes[i].Values));
                // A codeword shorter than 8 bits fills every slot it begins: a 3-bit one fills 32,
                // each with length 3.
                for (unsigned prefix = 0; prefix < 256; ++prefix) {
                    std::size_t node = 0;
                    std::uint8_t length = 0;
                    while (length < 8 && node < tree->Size && !tree->Nodes[node].Leaf) {
                        // Next holds distances from the current node, not indices, hence the
                        // addition.
                        node += tree->Nodes[node].Next[(prefix >> (7 - length)) & 1];
                        ++length;
                    }
                    Prefixes[codebook].push_back({static_cast<std::uint16_t>(node), length});
                }
            }
        }
    }
};

const Aac_Walk_Tables& Aac_Walk() {
    static const Aac_Walk_Tables tables;
    return tables;
}

} // namespace

Aac_Walk_Result Aac_Walk_Codewords(vosk::Msb_Bit_Reader& reader, std::uint8_t codebook, std::size_t count,
                                   std::size_t& walked, std::uint8_t& escapes) {
    walked = 0;
    escapes = 0;
    // Codebook 12 is reserved: no table, the walk ends as at an index outside them.
    if (codebook == 0 || codebook > 11) return Aac_Walk_Result::Error;
    const Aac_Codebook_Forms& forms = Aac_Forms();
    const std::vector<Aac_Walk_Entry>& entries = Aac_Walk().Entries[codebook];
    const std::vector<Aac_Walk_Prefix>* prefixes = &Aac_Walk().Prefixes[codebook];
    const Aac_Huffman::Two_Step_Form* two_step = forms.Two_Step[codebook];
    const Aac_Huffman::Tree_Form* tree = forms.Tree[codebook];
    if ((!two_step && !tree) || entries.empty()) return Aac_Walk_Result::Error;
    // A cache of the next bits, first bit highest, refilled byte by byte; a codeword with its sign bits takes at
    // most 20 of them.
    const unsigned unread = static_cast<unsigned>(reader.Bits_Remaining & 7);
    // Inside a byte, the unread low bits belong to the byte before Next_Byte. With 19 bits left, 3
    // are unread there, and end lies (19 + 5 + 7) / 8 = 3 bytes further on.
    const std::uint8_t* next = unread != 0 ? reader.Next_Byte - 1 : reader.Next_Byte;
    const std::uint8_t* const end = next + (reader.Bits_Remaining + (unread != 0 ? 8 - unread : 0) + 7) / 8;
    std::uint64_t cache = 0;
    unsigned cached = 0;
    if (unread != 0) {
        cache = std::uint64_t(*next++ & ((1u << unread) - 1)) << (64 - unread);
        cached = unread;
    }
    std::uint64_t consumed = 0;
    Aac_Walk_Result result = Aac_Walk_Result::Done;
    while (walked < count) {
        while (cached <= 56 && next != end) {
            cache |= std::uint64_t(*next++) << (56 - cached);
            cached += 8;
        }
        // 32 bits cover the tree's limit of 24 plus 4 sign bits, so subtracting length from cached
        // can't wrap.
        if (cached < 32) {
            result = Aac_Walk_Result::Bit_By_Bit;
            break;
        }
        std::size_t index = 0;
        unsigned length = 0;
        if (two_step) {
            const unsigned width = two_step->First_Width;
            const std::uint64_t first = cache >> (64 - width);
            if (first >= two_step->Step1_Size) {
                result = Aac_Walk_Result::Error;
                break;
            }
            index = two_step->Step1[first].Offset;
            // Without extra bits the shift would be by 64, which is undefined. With width 5 and 3
            // extra bits, 10110 011 gives first 22, then the entry at Offset + 3.
            if (const unsigned extra = two_step->Step1[first].Extra_Bits; extra != 0)
                index += static_cast<std::size_t>((cache << width) >> (64 - extra));
            if (index >= entries.size()) {
                result = Aac_Walk_Result::Error;
                break;
            }
        } else {
            const Aac_Walk_Prefix& prefix = (*prefixes)[cache >> 56];
            index = prefix.Node;
            length = prefix.Length;
            while (index < tree->Size && !tree->Nodes[index].Leaf && length < 24) {
                // After an 8-bit prefix the shift is 55, which brings down the ninth bit.
                index += tree->Nodes[index].Next[(cache >> (63 - length)) & 1];
                ++length;
                if (index >= tree->Size) break;
            }
            if (index >= tree->Size || !tree->Nodes[index].Leaf) {
                result = Aac_Walk_Result::Error;
                break;
            }
        }
        const Aac_Walk_Entry& e = entries[index];
        length += e.Length;
        cache <<= length;
        cached -= length;
        consumed += length;
        ++walked;
        // The codeword is already counted, so this result can come with walked equal to count.
        if (e.Escapes != 0) {
            escapes = e.Escapes;
            result = Aac_Walk_Result::Escapes;
            break;
        }
    }
    // Error and Bit_By_Bit break off before consumed grows, so the reader stops in front of the
    // codeword not passed.
    reader.Skip_Bits(consumed);
    return result;
}

} // namespace orbicle
