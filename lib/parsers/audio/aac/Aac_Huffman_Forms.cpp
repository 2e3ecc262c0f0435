// Decoding forms of the AAC Huffman codebooks, derived once from the standard's lists (Aac_Huffman_Tables.cpp): the
// two-step tables of the codebooks decoded with one peek, the binary trees of the codebooks read bit by bit.
#include "parsers/audio/aac/Aac_Huffman_Tables.h"

#include <array>
#include <vector>

namespace orbicle::Aac_Huffman {

namespace {

// The index-to-values rule: a codeword carries Value_Count digits of base (modulus), most significant first, each
// shifted down by the largest value for the signed codebooks.
struct Value_Layout {
    std::uint8_t Modulus;
    std::int8_t Offset;
};

Value_Layout Get_Value_Layout(const Spectral_Codebook& book) {
    const auto modulus = static_cast<std::uint8_t>(book.Signed ? 2 * book.Largest_Value + 1 : book.Largest_Value + 1);
    return {modulus, static_cast<std::int8_t>(book.Signed ? book.Largest_Value : 0)};
}

constexpr std::array<int, 7> Two_Step_Codebooks = {1, 2, 4, 6, 8, 10, 11};
constexpr std::array<int, 4> Tree_Codebooks = {3, 5, 7, 9};

// The codewords of one list below a node of the tree being built: their list indices.
using Codeword_Set = std::vector<std::uint16_t>;

bool Bit_At(const Codeword& codeword, unsigned depth) {
    return ((codeword.Bits >> (codeword.Length - 1 - depth)) & 1) != 0;
}

// Appends, in pre-order, the subtree of the codewords of `set` that share their first `depth` bits; `on_leaf` and
// `on_inner` fill the node at an index once its children are placed. Children therefore always lie after their
// parent: the bit-0 child right behind it, the bit-1 child behind the whole bit-0 subtree. Depth is bounded by the
// longest codeword (19 bits).
template <typename Leaf, typename Inner>
std::size_t Emit_Subtree(const Codeword* list, const Codeword_Set& set, unsigned depth, std::size_t& count,
                         const Leaf& on_leaf, const Inner& on_inner) {
    const std::size_t here = count++;
    if (set.size() == 1 && list[set[0]].Length == depth) {
        on_leaf(here, set[0]);
        return here;
    }
    Codeword_Set halves[2];
    for (const std::uint16_t index : set)
        if (list[index].Length > depth) halves[Bit_At(list[index], depth) ? 1 : 0].push_back(index);
    std::size_t children[2] = {here, here};
    for (int bit = 0; bit < 2; ++bit)
        if (!halves[bit].empty()) children[bit] = Emit_Subtree(list, halves[bit], depth + 1, count, on_leaf, on_inner);
    on_inner(here, children[0] - here, children[1] - here);
    return here;
}

Codeword_Set All_Indices(std::size_t count) {
    Codeword_Set set(count);
    for (std::size_t index = 0; index < count; ++index)
        set[index] = static_cast<std::uint16_t>(index);
    return set;
}

struct Built_Two_Step {
    std::vector<Step1_Entry> Step1;
    std::vector<Step2_Entry> Step2;
};

Step2_Entry Make_Step2_Entry(int codebook, std::size_t index, std::uint8_t length) {
    Step2_Entry entry{length, {0, 0, 0, 0}};
    Index_To_Values(codebook, index, entry.Values);
    return entry;
}

// First the entries of the codewords no longer than the first-step width (one each, shared by every first-step value
// they begin), then for each first-step value that begins longer codewords a block of 2^extra entries, extra being
// the longest such codeword's length beyond the width; each block entry is the codeword its bits begin.
Built_Two_Step Build_Two_Step(int codebook, unsigned width) {
    const Spectral_Codebook& book = *Get_Spectral_Codebook(codebook);
    Built_Two_Step built;
    built.Step1.assign(std::size_t{1} << width, Step1_Entry{0, 0});
    std::vector<bool> covered(built.Step1.size(), false);
    for (std::size_t index = 0; index < book.Count; ++index) {
        const Codeword& codeword = book.Codewords[index];
        if (codeword.Length > width) continue;
        const auto offset = static_cast<std::uint16_t>(built.Step2.size());
        built.Step2.push_back(Make_Step2_Entry(codebook, index, codeword.Length));
        const unsigned free_bits = width - codeword.Length;
        for (std::uint32_t tail = 0; tail < (1u << free_bits); ++tail) {
            const std::uint32_t first = (codeword.Bits << free_bits) | tail;
            built.Step1[first] = {offset, 0};
            covered[first] = true;
        }
    }
    for (std::uint32_t first = 0; first < built.Step1.size(); ++first) {
        if (covered[first]) continue;
        unsigned longest = width;
        for (std::size_t index = 0; index < book.Count; ++index) {
            const Codeword& codeword = book.Codewords[index];
            if (codeword.Length > width && (codeword.Bits >> (codeword.Length - width)) == first &&
                codeword.Length > longest)
                longest = codeword.Length;
        }
        const unsigned extra = longest - width;
        const auto base = static_cast<std::uint16_t>(built.Step2.size());
        built.Step1[first] = {base, static_cast<std::uint8_t>(extra)};
        built.Step2.resize(built.Step2.size() + (std::size_t{1} << extra), Step2_Entry{0, {0, 0, 0, 0}});
        for (std::size_t index = 0; index < book.Count; ++index) {
            const Codeword& codeword = book.Codewords[index];
            if (codeword.Length <= width || codeword.Length > longest ||
                (codeword.Bits >> (codeword.Length - width)) != first)
                continue;
            const unsigned free_bits = longest - codeword.Length;
            const std::uint32_t suffix = codeword.Bits & ((1u << (codeword.Length - width)) - 1);
            for (std::uint32_t tail = 0; tail < (1u << free_bits); ++tail)
                built.Step2[base + ((suffix << free_bits) | tail)] = Make_Step2_Entry(codebook, index, codeword.Length);
        }
    }
    return built;
}

std::vector<Tree_Node> Build_Tree(int codebook) {
    const Spectral_Codebook& book = *Get_Spectral_Codebook(codebook);
    std::vector<Tree_Node> nodes(2 * book.Count - 1, Tree_Node{{0, 0}, true, {0, 0, 0, 0}});
    std::size_t count = 0;
    Emit_Subtree(
        book.Codewords, All_Indices(book.Count), 0, count,
        [&](std::size_t at, std::uint16_t index) { Index_To_Values(codebook, index, nodes[at].Values); },
        [&](std::size_t at, std::size_t next0, std::size_t next1) {
            nodes[at].Leaf = false;
            nodes[at].Next[0] = static_cast<std::uint16_t>(next0);
            nodes[at].Next[1] = static_cast<std::uint16_t>(next1);
        });
    return nodes;
}

struct Built_Forms {
    std::array<Built_Two_Step, 12> Two_Step_Tables;
    std::array<Two_Step_Form, 12> Two_Step;
    std::array<std::vector<Tree_Node>, 12> Tree_Nodes;
    std::array<Tree_Form, 12> Trees;
    std::uint8_t Scale_Factor[241][2];

    Built_Forms() : Two_Step(), Trees(), Scale_Factor() {
        for (const int codebook : Two_Step_Codebooks) {
            const auto width = static_cast<std::uint8_t>(codebook == 10 ? 6 : 5);
            Two_Step_Tables[codebook] = Build_Two_Step(codebook, width);
            const Built_Two_Step& tables = Two_Step_Tables[codebook];
            Two_Step[codebook] = {width, tables.Step1.data(), tables.Step1.size(), tables.Step2.data(),
                                  tables.Step2.size()};
        }
        for (const int codebook : Tree_Codebooks) {
            Tree_Nodes[codebook] = Build_Tree(codebook);
            Trees[codebook] = {Tree_Nodes[codebook].data(), Tree_Nodes[codebook].size()};
        }
        std::size_t count = 0;
        Emit_Subtree(
            Scale_Factor_Codewords, All_Indices(121), 0, count,
            [&](std::size_t at, std::uint16_t index) {
                Scale_Factor[at][0] = static_cast<std::uint8_t>(index);
                Scale_Factor[at][1] = 0;
            },
            [&](std::size_t at, std::size_t next0, std::size_t next1) {
                Scale_Factor[at][0] = static_cast<std::uint8_t>(next0);
                Scale_Factor[at][1] = static_cast<std::uint8_t>(next1);
            });
    }
};

const Built_Forms& Get_Built_Forms() {
    static const Built_Forms forms;
    return forms;
}

} // namespace

void Index_To_Values(int codebook, std::size_t index, std::int8_t values[4]) {
    const Spectral_Codebook* book = Get_Spectral_Codebook(codebook);
    if (!book || index >= book->Count) return;
    const Value_Layout layout = Get_Value_Layout(*book);
    for (int value = book->Value_Count - 1; value >= 0; --value) {
        values[value] = static_cast<std::int8_t>(static_cast<int>(index % layout.Modulus) - layout.Offset);
        index /= layout.Modulus;
    }
}

const Two_Step_Form* Get_Two_Step_Form(int codebook) {
    for (const int two_step : Two_Step_Codebooks)
        if (codebook == two_step) return &Get_Built_Forms().Two_Step[codebook];
    return nullptr;
}

const Tree_Form* Get_Tree_Form(int codebook) {
    for (const int tree : Tree_Codebooks)
        if (codebook == tree) return &Get_Built_Forms().Trees[codebook];
    return nullptr;
}

const std::uint8_t (&Scale_Factor_Tree())[241][2] {
    return Get_Built_Forms().Scale_Factor;
}

} // namespace orbicle::Aac_Huffman
