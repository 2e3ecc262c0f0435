/*
 * Builds, copies, moves and clears the sparse list, and makes room for a value on its first write.
 * A write splits its row into a word and a bit, counts the filled rows before it to get a rank,
 * and looks up the slot at that rank. Slots are given out in order of first write, while
 * Slot_Of_Rank is kept in row order.
 */
#include "framework/Stream_Value_List.h"

#include <algorithm>
#include <utility>

namespace orbicle {

Stream_Value_List::Stream_Value_List(std::uint64_t rows)
    : Words((std::min(rows, Max_Rows) + 63) / 64), Rows(static_cast<std::uint32_t>(std::min(rows, Max_Rows))) {}

Stream_Value_List::Stream_Value_List(const Stream_Value_List& other)
    : Words(other.Words), Slot_Of_Rank(other.Slot_Of_Rank), Rows(other.Rows), Slots_Used(other.Slots_Used) {
    // Blocks own their texts, so the copy allocates its own; slot numbers carry over unchanged.
    Blocks.resize(other.Blocks.size());
    for (auto& block : Blocks)
        block.reset(new vosk::WideString[Block_Size]);
    for (std::uint32_t slot = 0; slot < Slots_Used; ++slot)
        Slot(slot) = other.Slot(slot);
}

Stream_Value_List& Stream_Value_List::operator=(const Stream_Value_List& other) {
    // The copy is complete before the move replaces anything, so a failed allocation leaves this
    // list as it was.
    if (this != &other) *this = Stream_Value_List(other);
    return *this;
}

Stream_Value_List::Stream_Value_List(Stream_Value_List&& other) noexcept
    : Words(std::move(other.Words)), Slot_Of_Rank(std::move(other.Slot_Of_Rank)), Blocks(std::move(other.Blocks)),
      Rows(std::exchange(other.Rows, 0)), Slots_Used(std::exchange(other.Slots_Used, 0)) {
    other.Words.clear();
    other.Slot_Of_Rank.clear();
    other.Blocks.clear();
}

Stream_Value_List& Stream_Value_List::operator=(Stream_Value_List&& other) noexcept {
    if (this != &other) {
        Words = std::move(other.Words);
        Slot_Of_Rank = std::move(other.Slot_Of_Rank);
        Blocks = std::move(other.Blocks);
        Rows = std::exchange(other.Rows, 0);
        Slots_Used = std::exchange(other.Slots_Used, 0);
        other.Words.clear();
        other.Slot_Of_Rank.clear();
        other.Blocks.clear();
    }
    return *this;
}

vosk::WideString& Stream_Value_List::Get_Item_Growing(std::uint64_t row) {
    if (row >= Max_Rows) {
        thread_local vosk::WideString discarded;
        discarded.clear();
        return discarded;
    }
    if (row >= Rows) {
        // Every value held so far lies before the added words, so they start with the full count.
        Words.resize(row / 64 + 1, Word{0, static_cast<std::uint32_t>(Slot_Of_Rank.size())});
        Rows = static_cast<std::uint32_t>(row + 1);
    }
    Word& word = Words[row >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    const std::uint32_t rank = word.Before + static_cast<std::uint32_t>(std::popcount(word.Bits & (bit - 1)));
    if (!(word.Bits & bit)) {
        word.Bits |= bit;
        for (std::uint64_t w = (row >> 6) + 1; w < Words.size(); ++w)
            ++Words[w].Before;
        if (Slots_Used == Blocks.size() * Block_Size) Blocks.emplace_back(new vosk::WideString[Block_Size]);
        // With rows 3 and 10 in slots 0 and 1, a first write to row 5 has rank 1 and takes slot 2;
        // Slot_Of_Rank becomes 0, 2, 1.
        Slot_Of_Rank.insert(Slot_Of_Rank.begin() + rank, static_cast<std::uint16_t>(Slots_Used++));
    }
    return Slot(Slot_Of_Rank[rank]);
}

void Stream_Value_List::Clear() {
    std::fill(Words.begin(), Words.end(), Word{});
    Slot_Of_Rank.clear();
    // References from Get_Item_Growing end here, as the texts are freed.
    Blocks.clear();
    Slots_Used = 0;
}

} // namespace orbicle
