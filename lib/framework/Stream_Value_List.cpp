#include "framework/Stream_Value_List.h"

#include <algorithm>

namespace orbicle {

Stream_Value_List::Stream_Value_List(std::uint64_t rows) : Slot_Of_Row(rows < Max_Rows ? rows : Max_Rows, 0) {}

vosk::WideString& Stream_Value_List::Get_Item_Growing(std::uint64_t row) {
    if (row >= Max_Rows) {
        thread_local vosk::WideString discarded;
        discarded.clear();
        return discarded;
    }
    if (row >= Slot_Of_Row.size()) Slot_Of_Row.resize(row + 1, 0);
    std::uint16_t& slot = Slot_Of_Row[row];
    if (slot == 0) {
        Values.emplace_back();
        slot = static_cast<std::uint16_t>(Values.size());
    }
    return Values[slot - 1];
}

void Stream_Value_List::Clear() {
    std::fill(Slot_Of_Row.begin(), Slot_Of_Row.end(), std::uint16_t(0));
    Values.clear();
}

} // namespace orbicle
