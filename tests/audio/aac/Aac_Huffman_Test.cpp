// The AAC Huffman codebooks: each list is a complete prefix code, and every codeword decodes through the parser's
// decoding form to its index's values with exactly its length, whatever bits follow it.
#include "parsers/audio/aac/Aac_Huffman_Tables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace aac_huffman_test {

namespace {

namespace huffman = orbicle::Aac_Huffman;

// Pairs a name for failure messages with a borrowed pointer and length. The codewords stay in the
// tables, so nothing is copied or freed here.
struct Code_List {
    std::string Name;
    const huffman::Codeword* Codewords;
    std::size_t Count;
};

// Gathers the spectral codebooks 1 to 11 and then the scale-factor list, so that one loop can
// check them alike. The result of Get_Spectral_Codebook is dereferenced unchecked, which relies on
// each of these eleven numbers having a codebook; CodebookShapes asserts that.
std::vector<Code_List> All_Lists() {
    std::vector<Code_List> lists;
    for (int codebook = 1; codebook <= 11; ++codebook) {
        const huffman::Spectral_Codebook* book = huffman::Get_Spectral_Codebook(codebook);
        lists.push_back({"codebook " + std::to_string(codebook), book->Codewords, book->Count});
    }
    lists.push_back({"scale factors", huffman::Scale_Factor_Codewords, 121});
    return lists;
}

// A codeword followed by filler bits, read as the parser reads: peeks and skips, most significant bit first.
class Bit_Source {
public:
    // Lays the codeword out from its highest bit down, then 32 filler bits the same way. Bits 0x4
    // with Length 3 becomes 1, 0, 0; the length has to be given because leading zeros belong to
    // the codeword.
    Bit_Source(const huffman::Codeword& codeword, std::uint32_t filler) {
        for (int bit = codeword.Length - 1; bit >= 0; --bit)
            Bits.push_back(((codeword.Bits >> bit) & 1) != 0);
        for (int bit = 31; bit >= 0; --bit)
            Bits.push_back(((filler >> bit) & 1) != 0);
    }
    // Returns the next bits right-aligned without moving Position. Bits past the end read as 0, so
    // a wide peek near the end stays within the vector. After codeword 100 with an all-ones
    // filler, Peek(5) gives 10011, which is 19.
    std::uint32_t Peek(unsigned count) const {
        std::uint32_t value = 0;
        for (unsigned bit = 0; bit < count; ++bit)
            value = (value << 1) | (Position + bit < Bits.size() && Bits[Position + bit] ? 1u : 0u);
        return value;
    }
    void Skip(unsigned count) { Position += count; }
    // Counts the bits consumed so far. The decoders report it as the codeword's length, so each
    // decode needs a freshly built source.
    std::size_t Position = 0;

private:
    std::vector<bool> Bits;
};

// Bits placed behind each codeword. Patterns that differ from the first bit on expose a table
// entry that gives the right result only for some following bits.
constexpr std::uint32_t Fillers[] = {0x00000000, 0xFFFFFFFF, 0xAAAAAAAA, 0x55555555, 0x0F0F0F0F, 0xC3A5965A};

// Valid stays false on the decoders' early returns, so a caller has to test it before using Length
// or Values.
struct Decoded {
    bool Valid = false;
    std::size_t Length = 0;
    std::int8_t Values[4] = {0, 0, 0, 0};
};

// Looks up First_Width bits in Step1 to get an offset into Step2. With no extra bits that entry is
// final; otherwise the next Extra_Bits bits are added to the offset. A peek may reach into the
// filler, so only the entry's own Length is consumed: with a width of 5, a 3-bit codeword leaves
// two peeked bits unread.
Decoded Decode_Two_Step(const huffman::Two_Step_Form& form, Bit_Source& source) {
    Decoded decoded;
    const huffman::Step1_Entry& first = form.Step1[source.Peek(form.First_Width)];
    std::size_t offset = first.Offset;
    if (first.Extra_Bits == 0) {
        // The offset is tested first so that Step2 is not read out of range. An entry longer than
        // the peek could not have been identified by these bits alone.
        if (offset >= form.Step2_Size || form.Step2[offset].Length > form.First_Width) return decoded;
        source.Skip(form.Step2[offset].Length);
    } else {
        source.Skip(form.First_Width);
        offset += source.Peek(first.Extra_Bits);
        // A length within First_Width would contradict the second step, and a shorter one would
        // make the subtraction below negative, which becomes a huge count in Skip's unsigned
        // parameter.
        if (offset >= form.Step2_Size || form.Step2[offset].Length <= form.First_Width) return decoded;
        // First_Width bits are already consumed, so only the remainder is skipped: 6 more for an
        // 11-bit codeword after a 5-bit first step.
        source.Skip(form.Step2[offset].Length - form.First_Width);
    }
    decoded.Valid = true;
    decoded.Length = source.Position;
    for (int value = 0; value < 4; ++value)
        decoded.Values[value] = form.Step2[offset].Values[value];
    return decoded;
}

// Walks from node 0, one bit per level. Next holds distances forward from the current node, not
// absolute indexes, so each step is added to index.
Decoded Decode_Tree(const huffman::Tree_Form& form, Bit_Source& source) {
    Decoded decoded;
    std::size_t index = 0;
    while (!form.Nodes[index].Leaf) {
        const std::uint16_t step = form.Nodes[index].Next[source.Peek(1)];
        source.Skip(1);
        // A zero step would stay on the same node, and a step of Size - index or more would leave
        // the array. Since index stays below Size, the subtraction cannot wrap. The bit limit lets
        // a 19-bit codeword through and stops at the 20th bit.
        if (step == 0 || step >= form.Size - index || source.Position > 19) return decoded;
        index += step;
    }
    decoded.Valid = true;
    decoded.Length = source.Position;
    for (int value = 0; value < 4; ++value)
        decoded.Values[value] = form.Nodes[index].Values[value];
    return decoded;
}

} // namespace

TEST(AacHuffman, EveryListIsACompletePrefixCode) {
    for (const Code_List& list : All_Lists()) {
        SCOPED_TRACE(list.Name);
        // Kraft sum in units of 2^-19 (the longest codeword): complete when it is exactly 2^19.
        std::uint64_t kraft = 0;
        for (std::size_t index = 0; index < list.Count; ++index) {
            const huffman::Codeword& codeword = list.Codewords[index];
            // These three are assertions because the shifts below depend on them: a Length above
            // 19 would make the shift count negative.
            ASSERT_GE(codeword.Length, 1) << index;
            ASSERT_LE(codeword.Length, 19) << index;
            ASSERT_LT(codeword.Bits, 1u << codeword.Length) << index;
            // A 1-bit codeword adds 2^18, a 3-bit one 2^16 and a 19-bit one 1. A total below 2^19
            // means some bit sequences match no codeword; a larger one means codewords overlap.
            kraft += std::uint64_t{1} << (19 - codeword.Length);
        }
        EXPECT_EQ(kraft, std::uint64_t{1} << 19);
        for (std::size_t shorter = 0; shorter < list.Count; ++shorter)
            for (std::size_t longer = 0; longer < list.Count; ++longer) {
                const huffman::Codeword& a = list.Codewords[shorter];
                const huffman::Codeword& b = list.Codewords[longer];
                // Pairs are visited in both orders, so skipping the longer-first order loses
                // nothing. Equal lengths are kept: the shift is then 0 and the comparison finds
                // duplicates.
                if (shorter == longer || a.Length > b.Length) continue;
                // Compares the leading a.Length bits of b with a. For a = 100 and b = 1010, b
                // shifted right by 1 is 101, so a does not begin b.
                EXPECT_NE(b.Bits >> (b.Length - a.Length), a.Bits) << shorter << " begins " << longer;
            }
    }
}

// Count follows from the value range: signed codebooks have (2 * largest + 1) choices per value,
// unsigned ones largest + 1. Codebook 1 gives 3^4 = 81, codebook 5 gives 9^2 = 81 and codebook 11
// gives 17^2 = 289. A complete binary tree with n leaves has 2n - 1 nodes, hence 161 for 81
// codewords; Tree_Size is 0 where there is no tree.
TEST(AacHuffman, CodebookShapes) {
    struct Shape {
        int Codebook;
        std::size_t Count;
        std::uint8_t Value_Count;
        bool Signed;
        std::uint8_t Largest_Value;
        bool Two_Step;
        std::size_t Tree_Size;
    };
    const Shape shapes[] = {
        {1, 81, 4, true, 1, true, 0},     {2, 81, 4, true, 1, true, 0},     {3, 81, 4, false, 2, false, 161},
        {4, 81, 4, false, 2, true, 0},    {5, 81, 2, true, 4, false, 161},  {6, 81, 2, true, 4, true, 0},
        {7, 64, 2, false, 7, false, 127}, {8, 64, 2, false, 7, true, 0},    {9, 169, 2, false, 12, false, 337},
        {10, 169, 2, false, 12, true, 0}, {11, 289, 2, false, 16, true, 0},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.Codebook);
        const huffman::Spectral_Codebook* book = huffman::Get_Spectral_Codebook(shape.Codebook);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->Count, shape.Count);
        EXPECT_EQ(book->Value_Count, shape.Value_Count);
        EXPECT_EQ(book->Signed, shape.Signed);
        EXPECT_EQ(book->Largest_Value, shape.Largest_Value);
        const huffman::Two_Step_Form* two_step = huffman::Get_Two_Step_Form(shape.Codebook);
        const huffman::Tree_Form* tree = huffman::Get_Tree_Form(shape.Codebook);
        // Together these two lines require exactly one decoding form per codebook, which the
        // decoding test below relies on when it picks one.
        EXPECT_EQ(two_step != nullptr, shape.Two_Step);
        EXPECT_EQ(tree != nullptr, !shape.Two_Step);
        if (two_step) {
            EXPECT_EQ(two_step->First_Width, shape.Codebook == 10 ? 6 : 5);
            // Step1 needs an entry for each pattern of the first peek: 32 for 5 bits, 64 for the 6
            // bits of codebook 10.
            EXPECT_EQ(two_step->Step1_Size, std::size_t{1} << two_step->First_Width);
        }
        if (tree) {
            EXPECT_EQ(tree->Size, shape.Tree_Size);
        }
    }
    for (const int outside : {-1, 0, 12, 13, 15}) {
        EXPECT_EQ(huffman::Get_Spectral_Codebook(outside), nullptr) << outside;
        EXPECT_EQ(huffman::Get_Two_Step_Form(outside), nullptr) << outside;
        EXPECT_EQ(huffman::Get_Tree_Form(outside), nullptr) << outside;
    }
}

TEST(AacHuffman, EverySpectralCodewordDecodesThroughItsForm) {
    for (int codebook = 1; codebook <= 11; ++codebook) {
        SCOPED_TRACE(codebook);
        const huffman::Spectral_Codebook& book = *huffman::Get_Spectral_Codebook(codebook);
        const huffman::Two_Step_Form* two_step = huffman::Get_Two_Step_Form(codebook);
        const huffman::Tree_Form* tree = huffman::Get_Tree_Form(codebook);
        for (std::size_t index = 0; index < book.Count; ++index) {
            std::int8_t expected[4] = {0, 0, 0, 0};
            // The expected values come from the index alone, independently of the decoding form
            // under test.
            huffman::Index_To_Values(codebook, index, expected);
            for (const std::uint32_t filler : Fillers) {
                Bit_Source source(book.Codewords[index], filler);
                const Decoded decoded = two_step ? Decode_Two_Step(*two_step, source) : Decode_Tree(*tree, source);
                ASSERT_TRUE(decoded.Valid) << index;
                ASSERT_EQ(decoded.Length, book.Codewords[index].Length) << index;
                // Two-value codebooks are compared on their first two values only; the other slots
                // are not part of the result.
                for (int value = 0; value < book.Value_Count; ++value)
                    ASSERT_EQ(decoded.Values[value], expected[value]) << index << " value " << value;
            }
        }
    }
}

// The tree has 241 = 2 * 121 - 1 nodes of two bytes. An inner node holds the forward steps for bit
// 0 and bit 1; a leaf holds its index and then 0.
TEST(AacHuffman, EveryScaleFactorCodewordDecodesThroughTheTree) {
    const std::uint8_t(&tree)[241][2] = huffman::Scale_Factor_Tree();
    for (std::size_t index = 0; index < 121; ++index) {
        for (const std::uint32_t filler : Fillers) {
            Bit_Source source(huffman::Scale_Factor_Codewords[index], filler);
            std::size_t node = 0;
            // Only the second byte can mark a leaf, because the first is 0 for the leaf of index
            // 0.
            while (tree[node][1] != 0) {
                const std::uint8_t step = tree[node][source.Peek(1)];
                source.Skip(1);
                // A zero step would loop forever, and the next check keeps node inside the array.
                // With both holding, node grows on every bit and the walk must end.
                ASSERT_NE(step, 0) << index;
                ASSERT_LT(step, 241 - node) << index;
                node += step;
            }
            EXPECT_EQ(tree[node][0], index);
            EXPECT_EQ(source.Position, huffman::Scale_Factor_Codewords[index].Length) << index;
        }
    }
}

// The index is read as digits with the first value most significant, and signed codebooks subtract
// their largest value from each digit. Codebook 2, index 67 is 2111 in base 3, giving 1, 0, 0, 0;
// codebook 6, index 44 is 4, 8 in base 9, giving 0, 4.
TEST(AacHuffman, IndexToValues) {
    struct Case {
        int Codebook;
        std::size_t Index;
        std::vector<int> Values;
    };
    const Case cases[] = {
        {1, 0, {-1, -1, -1, -1}}, {1, 40, {0, 0, 0, 0}}, {2, 67, {1, 0, 0, 0}}, {2, 41, {0, 0, 0, 1}},
        {3, 80, {2, 2, 2, 2}},    {4, 5, {0, 0, 1, 2}},  {5, 0, {-4, -4}},      {5, 40, {0, 0}},
        {6, 44, {0, 4}},          {7, 9, {1, 1}},        {8, 63, {7, 7}},       {9, 168, {12, 12}},
        {10, 14, {1, 1}},         {11, 16, {0, 16}},     {11, 288, {16, 16}},   {11, 17, {1, 0}},
    };
    for (const Case& test : cases) {
        // 99 lies outside every codebook's range, so a slot that was not written remains
        // recognisable.
        std::int8_t values[4] = {99, 99, 99, 99};
        huffman::Index_To_Values(test.Codebook, test.Index, values);
        for (std::size_t value = 0; value < test.Values.size(); ++value)
            EXPECT_EQ(values[value], test.Values[value]) << test.Codebook << " " << test.Index << " " << value;
        if (test.Values.size() == 2) {
            EXPECT_EQ(values[2], 99) << "two-value codebooks leave the rest";
        }
    }
    // Index 81 is one past the end of codebook 1, and 12 has no spectral codebook; neither call
    // may write to the array.
    std::int8_t untouched[4] = {7, 7, 7, 7};
    huffman::Index_To_Values(1, 81, untouched);
    huffman::Index_To_Values(12, 0, untouched);
    EXPECT_EQ(untouched[0], 7);
}

// Entries read from the standard's tables, checked against the lists and their decoding.
TEST(AacHuffman, KnownEntries) {
    struct Entry {
        int Codebook; // 0: scale factors
        std::size_t Index;
        std::uint32_t Bits;
        std::uint8_t Length;
    };
    const Entry entries[] = {
        {0, 60, 0x0, 1},      {0, 59, 0x4, 3},   {0, 61, 0xa, 4}, {0, 0, 0x3ffe8, 18}, {0, 120, 0x7fff3, 19},
        {1, 40, 0x0, 1},      {1, 0, 0x7f8, 11}, {2, 40, 0x0, 3}, {3, 0, 0x0, 1},      {3, 62, 0xffff, 16},
        {4, 40, 0x0, 4},      {5, 40, 0x0, 1},   {6, 40, 0x0, 4}, {7, 0, 0x0, 1},      {8, 9, 0x0, 3},
        {9, 168, 0x7fff, 15}, {10, 14, 0x0, 4},  {11, 0, 0x0, 4}, {11, 288, 0x4, 5},   {11, 16, 0x38e, 10},
    };
    for (const Entry& entry : entries) {
        // Codebook 0 must be handled apart, since Get_Spectral_Codebook returns null for it.
        const huffman::Codeword& codeword =
            entry.Codebook == 0 ? huffman::Scale_Factor_Codewords[entry.Index]
                                : huffman::Get_Spectral_Codebook(entry.Codebook)->Codewords[entry.Index];
        EXPECT_EQ(codeword.Bits, entry.Bits) << entry.Codebook << " " << entry.Index;
        EXPECT_EQ(codeword.Length, entry.Length) << entry.Codebook << " " << entry.Index;
    }
    // The all-zero values (index 40 in each) have the shortest codeword of the signed codebooks; in 1, 2 and 5 no
    // other codeword is as short, in 6 the eight with one value of magnitude 1 are.
    for (const int codebook : {1, 2, 5, 6}) {
        const huffman::Spectral_Codebook& book = *huffman::Get_Spectral_Codebook(codebook);
        // Index 40 is the middle of 81 entries: digits 1111 in base 3 or 44 in base 9, which
        // become zeros once the largest value is subtracted.
        const std::uint8_t shortest = book.Codewords[40].Length;
        std::size_t as_short = 0;
        for (std::size_t index = 0; index < book.Count; ++index) {
            EXPECT_GE(book.Codewords[index].Length, shortest) << codebook << " " << index;
            as_short += book.Codewords[index].Length == shortest ? 1 : 0;
        }
        // The count includes index 40 itself, so codebook 6 gives 1 + 8 = 9.
        EXPECT_EQ(as_short, codebook == 6 ? 9u : 1u) << codebook;
    }
    // Scale-factor difference 0 is the 1-bit codeword 0: the tree's bit-0 child of the root is its leaf.
    const std::uint8_t(&tree)[241][2] = huffman::Scale_Factor_Tree();
    // The stored value is a step from the current node; from the root, node 0, it equals the
    // child's index.
    const std::uint8_t leaf = tree[0][0];
    EXPECT_EQ(tree[leaf][1], 0);
    EXPECT_EQ(tree[leaf][0], 60);
}

} // namespace aac_huffman_test
