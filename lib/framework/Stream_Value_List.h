// Stream_Value_List: the values of one stream, one per definition row of its kind. A kind has some hundreds of
// rows and a stream fills a few dozen of them: only the values filled are held. A bit per row tells the rows that
// have a value; with the number of such rows before each word of bits, a row's rank among them gives the slot of
// its value (about 20 bytes for each 64 rows and 2 for each value, where a text per row cost 32 bytes a row).
//
// The values are held in blocks of a few that never move: a value stays where it is until its list is cleared, as
// it did when the list held a text per row, so that a reference to one value outlives the fill of another row.
#pragma once

#include "WideString.h"
#include "WideStringList.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class Stream_Value_List {
public:
    // Slot numbers are 16-bit: a list holds at most this many rows (a growing write past them goes nowhere).
    static constexpr std::uint64_t Max_Rows = 0xFFFF;

    Stream_Value_List() = default;
    // Rows without a value (at most Max_Rows).
    explicit Stream_Value_List(std::uint64_t rows);
    Stream_Value_List(const Stream_Value_List& other);
    Stream_Value_List& operator=(const Stream_Value_List& other);
    // A list moved from has no rows.
    Stream_Value_List(Stream_Value_List&& other) noexcept;
    Stream_Value_List& operator=(Stream_Value_List&& other) noexcept;
    ~Stream_Value_List() = default;

    std::uint64_t Row_Count() const { return Rows; }

    // The value of the row; the shared empty text when the row has none or does not exist.
    const vosk::WideString& Get_Item(std::uint64_t row) const {
        const std::uint32_t slot = Slot_Of(row);
        return slot == No_Slot ? vosk::Shared_Empty_WideString() : Slot(slot);
    }
    // The value of the row to write, made (empty) when the row has none; a row past the count adds rows up to it.
    vosk::WideString& Get_Item_Growing(std::uint64_t row);
    // Empties the value of the row (its slot stays for the next write).
    void Clear_Item(std::uint64_t row) {
        const std::uint32_t slot = Slot_Of(row);
        if (slot != No_Slot) Slot(slot).clear();
    }
    // Every row without a value; the row count stays.
    void Clear();

    // Calls visit(row, value) for each row whose value is not empty, in row order.
    template <typename Visit> void Visit_Filled(Visit&& visit) const { Visit_Filled_Of(*this, visit); }
    template <typename Visit> void Visit_Filled(Visit&& visit) { Visit_Filled_Of(*this, visit); }

private:
    // Values per block: a stream wastes at most a block's rest, and a block's 256 bytes come in one allocation.
    static constexpr std::uint32_t Block_Shift = 3;
    static constexpr std::uint32_t Block_Size = 1u << Block_Shift;

    // 64 rows: a bit for each that has a value, and the number of rows with a value in the words before.
    struct Word {
        std::uint64_t Bits = 0;
        std::uint32_t Before = 0;
    };

    static constexpr std::uint32_t No_Slot = ~std::uint32_t(0);

    // The slot of the row's value, or No_Slot.
    std::uint32_t Slot_Of(std::uint64_t row) const {
        if (row >= Rows) return No_Slot;
        const Word& word = Words[row >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (row & 63);
        if (!(word.Bits & bit)) return No_Slot;
        return Slot_Of_Rank[word.Before + static_cast<std::uint32_t>(std::popcount(word.Bits & (bit - 1)))];
    }
    const vosk::WideString& Slot(std::uint32_t slot) const {
        return Blocks[slot >> Block_Shift][slot & (Block_Size - 1)];
    }
    vosk::WideString& Slot(std::uint32_t slot) { return Blocks[slot >> Block_Shift][slot & (Block_Size - 1)]; }
    // Visit_Filled of a list or of a list that may not be changed.
    template <typename List, typename Visit> static void Visit_Filled_Of(List& list, Visit& visit) {
        std::uint32_t rank = 0;
        for (std::uint64_t w = 0; w < list.Words.size(); ++w)
            for (std::uint64_t bits = list.Words[w].Bits; bits; bits &= bits - 1) {
                auto& value = list.Slot(list.Slot_Of_Rank[rank++]);
                if (!value.empty()) visit(w * 64 + std::countr_zero(bits), value);
            }
    }

    std::vector<Word> Words;
    std::vector<std::uint16_t> Slot_Of_Rank; // the slots of the rows with a value, in row order
    std::vector<std::unique_ptr<vosk::WideString[]>> Blocks;
    std::uint32_t Rows = 0;
    std::uint32_t Slots_Used = 0;
};

} // namespace orbicle
