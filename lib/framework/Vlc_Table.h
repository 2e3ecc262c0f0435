// Variable-length code tables for the code getters of File__Analyze (Read_Vlc, Read_Vlc_BitByBit).
//
// A parser keeps its codes as constant data: Vlc_Code entries ordered by length, ended by an entry whose
// Added_Bits is End_Of_Codes. Build_Lookup turns them into two arrays indexed by the next Lookup_Bits bits of
// the input, so that a code is found with one peek and two array reads.
#pragma once

#include <cstdint>
#include <memory>

namespace orbicle {

struct Vlc_Code {
    static constexpr std::uint8_t End_Of_Codes = 255;

    std::uint32_t Code;      // the code's bits, right-aligned
    std::uint8_t Added_Bits; // bits beyond the length of the entry before (at most 8), or End_Of_Codes
    std::uint8_t Payload[3]; // interpreted by the parser that owns the table
};
static_assert(sizeof(Vlc_Code) == 8);

struct Vlc_Table {
    static constexpr std::uint8_t No_Code = 255;        // in Length_Of_Pattern: no code begins with the pattern
    static constexpr std::uint8_t Max_Lookup_Bits = 20; // 2 x 1 MiB of lookup arrays at most

    // Per pattern of Lookup_Bits bits: the index in Codes of the code it begins with, and that code's length.
    std::unique_ptr<std::uint8_t[]> Index_Of_Pattern;
    std::unique_ptr<std::uint8_t[]> Length_Of_Pattern;
    const Vlc_Code* Codes = nullptr;
    std::uint8_t Lookup_Bits = 0; // the length of the longest code

    // Fills the two arrays from Codes and Lookup_Bits. Codes longer than Lookup_Bits get no pattern; a table
    // with more than Max_Lookup_Bits gets no arrays, and Read_Vlc then walks the codes bit by bit.
    void Build_Lookup();
};

} // namespace orbicle
