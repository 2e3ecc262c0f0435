#include "framework/Vlc_Table.h"

namespace orbicle {

void Vlc_Table::Build_Lookup() {
    Index_Of_Pattern.reset();
    Length_Of_Pattern.reset();
    if (!Codes || Lookup_Bits > Max_Lookup_Bits) return;

    const std::uint32_t patterns = 1u << Lookup_Bits;
    Index_Of_Pattern.reset(new std::uint8_t[patterns]);
    Length_Of_Pattern.reset(new std::uint8_t[patterns]);
    for (std::uint32_t pattern = 0; pattern < patterns; ++pattern) {
        Index_Of_Pattern[pattern] = No_Code;
        Length_Of_Pattern[pattern] = No_Code;
    }

    // Entry indexes are 8-bit and 255 marks a free pattern, so a list holds at most 254 codes.
    std::uint8_t index = 0;
    std::uint32_t length = 0;
    for (; index < No_Code && Codes[index].Added_Bits != Vlc_Code::End_Of_Codes; ++index) {
        length += Codes[index].Added_Bits;
        if (length == 0 || length > Lookup_Bits) continue;
        const std::uint32_t spare = Lookup_Bits - length;
        const std::uint32_t code = Codes[index].Code & ((1u << length) - 1);
        const std::uint32_t first = code << spare;
        // A later (longer) entry overwrites an earlier one where their patterns overlap.
        for (std::uint32_t pattern = first; pattern < first + (1u << spare); ++pattern) {
            Index_Of_Pattern[pattern] = index;
            Length_Of_Pattern[pattern] = static_cast<std::uint8_t>(length);
        }
    }
    const std::uint8_t end = index;
    for (std::uint32_t pattern = 0; pattern < patterns; ++pattern)
        if (Index_Of_Pattern[pattern] == No_Code) Index_Of_Pattern[pattern] = end;
}

} // namespace orbicle
