// The register tables (the data files beside this one) and their exact-match lookups.
#include "parsers/container/mxf/Mxf_Registers.h"

#include <algorithm>
#include <iterator>

namespace orbicle {

namespace {

// Turns the two halves of a 16-byte key into names and value kinds by binary search over constant
// tables compiled in from data files. The designator picks a table, then Find_Row looks for the
// exact item value; the compile-time order check is what makes that search valid. Names of single
// key bytes come another way: a linear scan over short prefix tables, the common one before the
// register's own, with "Code (n)" as the last resort. The functions share nothing but constants,
// so they may be called in any order.
constexpr Mxf_Register_Row Element_Rows[] = {
#include "parsers/container/mxf/Mxf_Elements_Register.inc"
};
constexpr Mxf_Register_Row Essence_Rows[] = {
#include "parsers/container/mxf/Mxf_Essence_Keys.inc"
};
constexpr Mxf_Register_Row Group_Rows[] = {
#include "parsers/container/mxf/Mxf_Groups_Register.inc"
};
constexpr Mxf_Register_Row Label_Rows[] = {
#include "parsers/container/mxf/Mxf_Labels_Register.inc"
};
constexpr Mxf_Kind_Row Kind_Rows[] = {
#include "parsers/container/mxf/Mxf_Element_Kinds.inc"
};

// The >= refuses equal neighbours as well as descending ones, so a duplicate key fails too. A
// table of one row passes, as the loop is not entered.
template <typename Row, std::size_t N> constexpr bool Strictly_Ascending(const Row (&rows)[N]) {
    for (std::size_t i = 1; i < N; ++i)
        if (rows[i - 1].Key >= rows[i].Key) return false;
    return true;
}
// A row added out of order to one of the included tables stops the build here; otherwise the
// binary search would silently miss keys at run time.
static_assert(Strictly_Ascending(Element_Rows) && Strictly_Ascending(Essence_Rows) && Strictly_Ascending(Group_Rows) &&
              Strictly_Ascending(Label_Rows) && Strictly_Ascending(Kind_Rows));

// lower_bound yields the first row whose key is not below the wanted one, which may be a larger
// key or the end, hence both tests. With keys 10, 20 and 30, a search for 15 lands on 20 and
// returns null, and one for 35 lands on the end. The pointer returned leads into the caller's
// table.
template <typename Row> const Row* Find_Row(std::span<const Row> rows, std::uint64_t key) {
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), key, [](const Row& row, std::uint64_t k) { return row.Key < k; });
    return found != rows.end() && found->Key == key ? &*found : nullptr;
}

const char* Register_Find_Name(std::span<const Mxf_Register_Row> rows, std::uint64_t key) {
    const Mxf_Register_Row* row = Find_Row(rows, key);
    return row ? row->Name : nullptr;
}

// The prefix of `count` bytes as the byte names key it: its bytes in the low positions.
constexpr std::uint64_t Prefix_Key(std::uint64_t prefix, unsigned count) {
    // A shift by 64 bits is undefined, so zero bytes are handled apart. For prefix
    // 0x0D01040100000000 and count 4 the shift is 32 and the key 0x0D010401. The count must not
    // exceed 8, or the unsigned subtraction wraps; both callers limit it to 7.
    return count == 0 ? 0 : prefix >> (8 * (8 - count));
}

struct Byte_Name_Row {
    std::uint64_t Prefix; // the prefix bytes, right-aligned
    // Needed beside the value, because right alignment hides leading zero bytes: 0D and 00 0D both
    // give 0x0D.
    unsigned Count;
    const char* Name;
};

// Searched before the tables of the single registers, so a row here hides one with the same prefix
// there.
constexpr Byte_Name_Row Common_Byte_Names[] = {
    {0x0D, 1, "Organization"}, {0x0E, 1, "Organization"}, {0x0D01, 2, "Application"}};
// An empty prefix names byte 8 in every register that has a table.
constexpr const char* Item_Designator = "Item Designator";

// A row names the byte that follows its prefix: after the four bytes 0D 01 04 01 this is byte 12
// of the key.
constexpr Byte_Name_Row Element_Byte_Names[] = {{0x0D010401, 4, "Scheme Kind"}};
constexpr Byte_Name_Row Essence_Byte_Names[] = {{0x0D0103, 3, "Version"}, {0x0D010301, 4, "Item Type identifier"}};
// Order is free here, as the rows are scanned one by one, but Count must agree with the bytes
// written in Prefix. A prefix matches as a whole: 0D010201010311 has a row, while 0D010201010312
// finds none.
constexpr Byte_Name_Row Group_Byte_Names[] = {
    {0x0D0102, 3, "Version"},
    {0x0D0103, 3, "Version"},
    {0x0D010201, 4, "Kind"},
    {0x0D01020101, 5, "Set / Pack Kind"},
    {0x0D0102010101, 6, "Partition Status"},
    {0x0D0102010102, 6, "Partition Status"},
    {0x0D010201010201, 7, "Partition Status"},
    {0x0D010201010202, 7, "Partition Status"},
    {0x0D010201010203, 7, "Partition Status"},
    {0x0D010201010204, 7, "Partition Status"},
    {0x0D0102010103, 6, "Partition Status"},
    {0x0D010201010301, 7, "Partition Status"},
    {0x0D010201010302, 7, "Partition Status"},
    {0x0D010201010303, 7, "Partition Status"},
    {0x0D010201010304, 7, "Partition Status"},
    {0x0D010201010311, 7, "Partition Status"},
    {0x0D0102010104, 6, "Partition Status"},
    {0x0D010201010402, 7, "Partition Status"},
    {0x0D010201010404, 7, "Partition Status"},
    {0x0D0102010105, 6, "Version of the Primer Pack"},
    {0x0D010301, 4, "Item Type Identifier"},
    {0x0D01030104, 5, "System Scheme Identifier"},
    {0x0D0103010401, 6, "Metadata Element Identifier"},
    {0x0D010301040102, 7, "Metadata Block Count"},
    {0x0D010301040103, 7, "Metadata Block Count"},
    {0x0D010301040104, 7, "Metadata Block Count"},
    {0x0D010301040105, 7, "Metadata Block Count"},
    {0x0D010301040106, 7, "Metadata Block Count"},
};
constexpr Byte_Name_Row Label_Byte_Names[] = {
    {0x0D0102, 3, "Version"},
    {0x0D010201, 4, "Item Complexity"},
    {0x0D01020101, 5, "Package Complexity"},
    {0x0D01020102, 5, "Package Complexity"},
    {0x0D01020103, 5, "Package Complexity"},
    {0x0D0102010101, 6, "Qualifier"},
    {0x0D0102010102, 6, "Qualifier"},
    {0x0D0102010103, 6, "Qualifier"},
    {0x0D0102010201, 6, "Qualifier"},
    {0x0D0102010202, 6, "Qualifier"},
    {0x0D0102010203, 6, "Qualifier"},
    {0x0D0102010301, 6, "Qualifier"},
    {0x0D0102010302, 6, "Qualifier"},
    {0x0D0102010303, 6, "Qualifier"},
    {0x0D0103, 3, "Structure Version"},
    {0x0D010301, 4, "Essence container Kind"},
    {0x0D01030102, 5, "Mapping Kind"},
    {0x0D0103010206, 6, "Wrapping Kind"},
};

const char* Find_Byte_Name(std::span<const Byte_Name_Row> rows, std::uint64_t key, unsigned count) {
    for (const Byte_Name_Row& row : rows)
        if (row.Count == count && row.Prefix == key) return row.Name;
    return nullptr;
}

// Indexed by a number of prefix bytes from 0 to 7, which the limit on count in
// Get_Mxf_UL_Byte_Name guarantees.
constexpr const char* Code_Names[] = {"Code (0)", "Code (1)", "Code (2)", "Code (3)",
                                      "Code (4)", "Code (5)", "Code (6)", "Code (7)"};

} // namespace

Mxf_Register Select_Mxf_Register(std::uint32_t designator) {
    // The shift drops byte 7, so 0x04010101 and 0x0401010D both become 0x040101 and select Labels.
    switch (designator >> 8) {
    case 0x010101:
        return Mxf_Register::Elements;
    case 0x010201:
        return Mxf_Register::Essences;
    // These designators differ in byte 5 alone and share one table of item values.
    case 0x020401:
    case 0x020501:
    case 0x024301:
    case 0x025301:
    case 0x026301:
    case 0x027301:
        return Mxf_Register::Groups;
    case 0x040101:
        return Mxf_Register::Labels;
    default:
        return Mxf_Register::None;
    }
}

std::span<const Mxf_Register_Row> Get_Mxf_Register_Rows(Mxf_Register which) {
    switch (which) {
    case Mxf_Register::Elements:
        return Element_Rows;
    case Mxf_Register::Essences:
        return Essence_Rows;
    case Mxf_Register::Groups:
        return Group_Rows;
    case Mxf_Register::Labels:
        return Label_Rows;
    case Mxf_Register::None:
        break;
    }
    // An empty span makes the lookups end in null without a special case for None.
    return {};
}

std::span<const Mxf_Kind_Row> Get_Mxf_Element_Kind_Rows() {
    return Kind_Rows;
}

const char* Get_Mxf_UL_Name(std::uint32_t designator, std::uint64_t item) {
    return Register_Find_Name(Get_Mxf_Register_Rows(Select_Mxf_Register(designator)), item);
}

const char* Get_Mxf_Element_Name(std::uint64_t item) {
    return Register_Find_Name(Element_Rows, item);
}

const char* Get_Mxf_Essence_Key_Name(std::uint64_t item) {
    return Register_Find_Name(Essence_Rows, item);
}

const char* Get_Mxf_Group_Name(std::uint64_t item) {
    return Register_Find_Name(Group_Rows, item);
}

const char* Get_Mxf_Label_Name(std::uint64_t item) {
    return Register_Find_Name(Label_Rows, item);
}

const char* Get_Mxf_Group_UL_Byte_Name(std::uint64_t prefix, unsigned count) {
    // A larger count is refused here, whereas Get_Mxf_UL_Byte_Name lowers it to 7.
    if (count > 7) return nullptr;
    const std::uint64_t key = Prefix_Key(prefix, count);
    if (count == 0) return Item_Designator;
    if (const char* name = Find_Byte_Name(Common_Byte_Names, key, count)) return name;
    return Find_Byte_Name(Group_Byte_Names, key, count);
}

const char* Get_Mxf_UL_Byte_Name(std::uint32_t designator, std::uint64_t prefix, unsigned count) {
    // Keeps the shifts below and the index into Code_Names in range; a count of 8 or more is
    // answered as 7.
    count = std::min(count, 7U);
    const std::uint64_t key = Prefix_Key(prefix, count);
    const char* name = nullptr;
    const Mxf_Register which = Select_Mxf_Register(designator);
    if (which == Mxf_Register::Groups) {
        // The prefix is passed on unshifted, since the called method derives the key itself.
        name = Get_Mxf_Group_UL_Byte_Name(prefix, count);
    } else if (which != Mxf_Register::None) {
        // Applies to selected registers only: with None a count of 0 runs on to the end and gives
        // "Code (0)".
        if (count == 0) return Item_Designator;
        name = Find_Byte_Name(Common_Byte_Names, key, count);
        if (!name) {
            if (which == Mxf_Register::Elements) name = Find_Byte_Name(Element_Byte_Names, key, count);
            if (which == Mxf_Register::Essences) name = Find_Byte_Name(Essence_Byte_Names, key, count);
            if (which == Mxf_Register::Labels) name = Find_Byte_Name(Label_Byte_Names, key, count);
        }
    }
    if (name) return name;
    unsigned significant = 0;
    // Walks the bytes from the first to the last and remembers the last non-zero one. The prefix
    // 0D 01 00 with count 3 sets 1, then 2, and the zero byte leaves it, so the answer is "Code
    // (2)".
    for (unsigned i = 0; i < count; ++i)
        if ((key >> (8 * (count - 1 - i))) & 0xFF) significant = i + 1;
    return Code_Names[significant];
}

std::uint8_t Get_Mxf_Element_Value_Kind(std::uint64_t item) {
    // The row type is spelled out because it cannot be deduced from an array passed where a span
    // is expected.
    const Mxf_Kind_Row* row = Find_Row<Mxf_Kind_Row>(Kind_Rows, item);
    // An element without a row gives the same 0 as one listed as undecoded, so callers cannot tell
    // them apart.
    return row ? row->Kind : 0;
}

} // namespace orbicle
