// Stream_Value_List: the values of one stream, one per definition row of its kind. A kind has some hundreds of
// rows and a stream fills a few dozen of them: only the values filled are held, in the order of their first fill,
// and a slot number of 2 bytes per row finds them (0: the row has no value).
#pragma once

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <vector>

namespace orbicle {

class Stream_Value_List {
public:
    // Slot numbers are 16-bit: a list holds at most this many rows (a growing write past them goes nowhere).
    static constexpr std::uint64_t Max_Rows = 0xFFFF;

    Stream_Value_List() = default;
    // Rows without a value (at most Max_Rows).
    explicit Stream_Value_List(std::uint64_t rows);

    std::uint64_t Row_Count() const { return Slot_Of_Row.size(); }

    // The value of the row; the shared empty text when the row has none or does not exist.
    const vosk::WideString& Get_Item(std::uint64_t row) const {
        if (row >= Slot_Of_Row.size() || Slot_Of_Row[row] == 0) return vosk::Shared_Empty_WideString();
        return Values[Slot_Of_Row[row] - 1];
    }
    // The value of the row to write, made (empty) when the row has none; a row past the count adds rows up to it.
    vosk::WideString& Get_Item_Growing(std::uint64_t row);
    // Empties the value of the row (its slot stays for the next write).
    void Clear_Item(std::uint64_t row) {
        if (row < Slot_Of_Row.size() && Slot_Of_Row[row] != 0) Values[Slot_Of_Row[row] - 1].clear();
    }
    // Every row without a value; the row count stays.
    void Clear();

    // Calls visit(row, value) for each row whose value is not empty, in row order.
    template <typename Visit> void Visit_Filled(Visit&& visit) const {
        for (std::uint64_t row = 0; row < Slot_Of_Row.size(); ++row) {
            if (Slot_Of_Row[row] == 0) continue;
            const vosk::WideString& value = Values[Slot_Of_Row[row] - 1];
            if (!value.empty()) visit(row, value);
        }
    }
    template <typename Visit> void Visit_Filled(Visit&& visit) {
        for (std::uint64_t row = 0; row < Slot_Of_Row.size(); ++row) {
            if (Slot_Of_Row[row] == 0) continue;
            vosk::WideString& value = Values[Slot_Of_Row[row] - 1];
            if (!value.empty()) visit(row, value);
        }
    }

private:
    std::vector<std::uint16_t> Slot_Of_Row; // 1 + the position in Values, or 0
    std::vector<vosk::WideString> Values;
};

} // namespace orbicle
