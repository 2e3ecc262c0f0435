// Name lookups of the SMPTE key registers (Elements, Essences, Groups, Labels) and the value kinds of dictionary
// elements. Keys are read as two big-endian halves: the designator word (bytes 4-7, byte 4 the most significant)
// and the item value (bytes 8-15). Every lookup is an exact match over constant sorted data: it allocates nothing
// and may run on any thread.
#pragma once

#include <cstdint>
#include <span>

namespace orbicle {

// One row of a register table: item value (bytes 8-15) and its name.
struct Mxf_Register_Row {
    std::uint64_t Key;
    const char* Name;
};
// One row of the value-kind table.
struct Mxf_Kind_Row {
    std::uint64_t Key;
    std::uint8_t Kind;
};

// The register that bytes 4-6 of a designator word select (byte 7, the version, plays no part).
enum class Mxf_Register { None, Elements, Essences, Groups, Labels };
Mxf_Register Select_Mxf_Register(std::uint32_t designator);

// The name of the item in the register the designator selects; null when none is selected or the register has no
// entry. One Labels entry is named by the empty text, which is not null.
const char* Get_Mxf_UL_Name(std::uint32_t designator, std::uint64_t item);
const char* Get_Mxf_Element_Name(std::uint64_t item);
const char* Get_Mxf_Essence_Key_Name(std::uint64_t item);
const char* Get_Mxf_Group_Name(std::uint64_t item);
const char* Get_Mxf_Label_Name(std::uint64_t item);

// The name of byte 8 + count of a key, from the designator and the `count` bytes before it (prefix: bytes 8 to
// 8 + count - 1 in its high bytes, the rest zero; count at most 7). Never null: a byte without a name is
// "Code (n)", n the number of prefix bytes up to its last non-zero one.
const char* Get_Mxf_UL_Byte_Name(std::uint32_t designator, std::uint64_t prefix, unsigned count);
// The Groups part of the byte names; null when the Groups register does not name that byte.
const char* Get_Mxf_Group_UL_Byte_Name(std::uint64_t prefix, unsigned count);

// How the value of a dictionary element is coded (0 undecoded, 1 unsigned number, 2 identification shown as UUID,
// 3 label or object identifier, 4 UTF-8 text, 5 UTF-16BE text, 6 definition reference, 7 batch of references).
std::uint8_t Get_Mxf_Element_Value_Kind(std::uint64_t item);

// The tables themselves, in ascending key order.
std::span<const Mxf_Register_Row> Get_Mxf_Register_Rows(Mxf_Register which);
std::span<const Mxf_Kind_Row> Get_Mxf_Element_Kind_Rows();

} // namespace orbicle
