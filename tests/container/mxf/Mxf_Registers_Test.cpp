// The key registers of File_Mxf: names of whole keys by the register their designator selects, names of the
// bytes of a key, the value kinds of dictionary elements, and the shape of the tables.
#include "Mxf_Test_Support.h"
#include "parsers/container/mxf/Mxf_Registers.h"

#include <map>

namespace mxf_registers_test {

namespace {

using orbicle::Mxf_Register;

// Dotted bytes ("01.01.15.02") as a right-padded 64-bit item value.
std::uint64_t Item(const std::string& dotted) {
    std::uint64_t value = 0;
    unsigned count = 0;
    // Each step covers two hex digits and one separator. The separator is never looked at, so the
    // last byte needs none after it.
    for (std::size_t at = 0; at < dotted.size(); at += 3, ++count)
        value = value << 8 | std::stoul(dotted.substr(at, 2), nullptr, 16);
    // Without the test for zero, an empty text would shift a 64-bit value by 64, which is
    // undefined. Zero is the item value of a register's top node, as the "Elements" and "Labels"
    // rows expect.
    return count == 0 ? 0 : value << (8 * (8 - count));
}

// Quoting keeps a null result apart from an empty name: null becomes the bare word null, an empty
// name becomes a pair of quotes. It also makes the tests compare characters rather than pointer
// values.
std::string Text(const char* name) {
    return name ? std::string("\"") + name + "\"" : "null";
}

// One lookup: the designator picks the register, the item picks the row in it. Item is kept as
// dotted text so that a failure can print it as written here.
struct Name_Case {
    std::uint32_t Designator;
    const char* Item;
    const char* Expected; // null: no name
};

// The same item under different designators shows that the register is chosen first.
// 0D.01.02.01.01.01 has a name under 0x04010101 and none under 0x04020101, and the Preface item is
// named under 0x02530101 but not under 0x02830101.
TEST(MxfRegisters, WholeKeysAreNamedByTheRegisterTheirDesignatorSelects) {
    const Name_Case cases[] = {
        // The version byte plays no part.
        {0x01010102, "01.01.15.02", "Instance ID"},
        {0x01010101, "01.01.15.02", "Instance ID"},
        {0x01010105, "01.01.15.02", "Instance ID"},
        {0x0101010E, "01.01.15.02", "Instance ID"},
        {0x01010101, "", "Elements"},
        // Exact match only: no parent-node fallback.
        {0x01010102, "01.01.15.02.00.00.00.01", nullptr},
        // Registers that name several keys alike.
        {0x01010101, "01.02.01.01", "URL"},
        {0x01010101, "07.01.20.01.10.03.06", "URL"},
        {0x01010101, "04.02.01", "Fundamental  Audio Characteristics"},
        // Groups under every local-set designator; others select nothing.
        {0x02530101, "0D.01.01.01.01.01.2F", "Preface"},
        {0x02430101, "0D.01.01.01.01.01.2F", "Preface"},
        {0x02830101, "0D.01.01.01.01.01.2F", nullptr},
        {0x02130101, "0D.01.01.01.01.01.2F", nullptr},
        {0x02050101, "0D.01.02.01.01.11.01", "Random Index Pack"},
        // Labels, with its one empty name.
        {0x0401010D, "0E.04.03.01.02.06", ""},
        {0x0401010D, "0E.04.03.01.02.07", nullptr},
        {0x04010101, "0D.01.02.01.01.01", "MXF OP1a SingleItem SinglePackage"},
        {0x04020101, "0D.01.02.01.01.01", nullptr},
        // Essences.
        {0x01020101, "0D.01.03.01.18.00.01", "DV-DIF"},
    };
    for (const Name_Case& c : cases)
        EXPECT_EQ(Text(orbicle::Get_Mxf_UL_Name(c.Designator, Item(c.Item))), Text(c.Expected))
            << std::hex << c.Designator << " " << c.Item;
}

// Calls the lookup of each register directly, without a designator, so a failure here points at a
// table and not at the selection tested above. The item 0D.0E shows why the tables stay separate:
// it is "LOC_Groups" in one and "LOC_Labels" in another.
TEST(MxfRegisters, EachTableAnswersItsTellingRows) {
    using Lookup = const char* (*)(std::uint64_t);
    // Rows with a null expectation sit next to named ones on purpose. In the essence keys, a last
    // byte of 01 or 02 after 0D.01.03.01.18.00 gives "DV-DIF", while 03 must give nothing.
    const struct {
        Lookup Find;
        const char* Item;
        const char* Expected;
    } cases[] = {
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.18.00.01", "DV-DIF"},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.18.00.02", "DV-DIF"},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.18.00.03", nullptr},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.15.00.05", "MPEG stream"},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.15.7F.05.7F", "Frame-wrapped MPEG Picture Element"},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.15.01.05", nullptr},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.16.00.0B", nullptr},
        {orbicle::Get_Mxf_Essence_Key_Name, "0D.01.03.01.17.7F.0C.7F", nullptr},
        {orbicle::Get_Mxf_Group_Name, "0D.01.01.01.01.01.2F", "Preface"},
        {orbicle::Get_Mxf_Group_Name, "0D.01.01.01.01.01.80", nullptr},
        {orbicle::Get_Mxf_Group_Name, "0D.0E", "LOC_Groups"},
        {orbicle::Get_Mxf_Group_Name, "0E.1C", nullptr},
        {orbicle::Get_Mxf_Group_Name, "0E.0B.01.02.01.02", "Omneon Video Networks 0102.0101"},
        {orbicle::Get_Mxf_Label_Name, "0D.0E", "LOC_Labels"},
        {orbicle::Get_Mxf_Label_Name, "", "Labels"},
        {orbicle::Get_Mxf_Label_Name, "0E.21.01.01.01.02.04.01",
         "MPEG-H ADM Profile (profileID=2, levelID=4, versionID=1)"},
        {orbicle::Get_Mxf_Element_Name, "43", "Legacy (315M)"},
        {orbicle::Get_Mxf_Element_Name, "05.31.02.37", "DMCVT Rows In Targeted System Display Actual Peak Luminance"},
        {orbicle::Get_Mxf_Element_Name, "0D.0D.01.01", "adid_prefix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.Find(Item(c.Item))), Text(c.Expected)) << c.Item;
}

// Prefix holds the bytes already read and Count says how many there are; the answer names the byte
// that follows. After the four bytes 0D.01.02.01 the fifth byte is the "Item Complexity".
TEST(MxfRegisters, BytesAreNamedAfterTheirPrefix) {
    // Count can't be worked out from the prefix, since padding hides trailing zeros.
    // 0D.01.02.01.01.01 and 0D.01.02.01.01.01.00 give the same item value, yet count 6 must answer
    // "Qualifier" and count 7 "Code (6)". The number inside a "Code" text is therefore part of the
    // expectation and not always equal to Count.
    const struct {
        std::uint32_t Designator;
        const char* Prefix;
        unsigned Count;
        const char* Expected;
    } cases[] = {
        {0x04010101, "0D.01.02.01", 4, "Item Complexity"},
        {0x04010101, "0D.01.02.01.01", 5, "Package Complexity"},
        {0x04010101, "0D.01.02.01.01.01", 6, "Qualifier"},
        {0x04010101, "0D.01.02.01.01.01.00", 7, "Code (6)"},
        {0x04010101, "0D.01.05", 3, "Code (3)"},
        {0x04010101, "0D.01.00.05", 4, "Code (4)"},
        {0x04010101, "", 0, "Item Designator"},
        {0x02830101, "", 0, "Code (0)"},
        {0x01020101, "0D.01.03.01", 4, "Item Type identifier"},
        {0x01010101, "0D.01.04.01", 4, "Scheme Kind"},
        // Every Groups designator names the bytes alike.
        {0x02040101, "0D.01.02.01.01.03.11", 7, "Partition Status"},
        {0x02730101, "0D.01.02.01.01.03.11", 7, "Partition Status"},
        {0x02530101, "0D.01.03.01.04.01.06", 7, "Metadata Block Count"},
        {0x02530101, "0D.01.03.01.04.01.07", 7, "Code (7)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(orbicle::Get_Mxf_UL_Byte_Name(c.Designator, Item(c.Prefix), c.Count)), Text(c.Expected))
            << c.Prefix;
    // Called directly, the group lookup answers null for this prefix instead of a "Code" text.
    EXPECT_EQ(orbicle::Get_Mxf_Group_UL_Byte_Name(Item("0D.01.07"), 3), nullptr);
}

TEST(MxfRegisters, ElementValueKinds) {
    const struct {
        const char* Item;
        unsigned Kind;
    } cases[] = {
        {"01.01.15.02", 3},       {"01.01.15.03", 2},    {"01.01.15.04", 4},       {"01.01.15.01", 0},
        {"06.01.01.07.02", 7},    {"06.01.01.07.01", 6}, {"06.01.01.07.04", 2},    {"01.01.15.02.00.00.00.01", 0},
        {"01.01.10.01", 4},       {"01.01.10.01.01", 5}, {"04.01.06.02.01.01", 4}, {"04.01.06.02.01.04", 0},
        {"04.01.06.02.01.09", 1}, {"0E.09.05.09", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Get_Mxf_Element_Value_Kind(Item(c.Item)), c.Kind) << c.Item;
}

// The unhandled local tags read numbers of 1 to 4 bytes and skip other sizes.
TEST(MxfRegisters, NumberKindReadsUpToFourBytes) {
    // Three bytes lie inside the readable sizes and five lie just outside them, so one loop covers
    // both the read and the skip.
    for (const std::string& value : {std::string("\x01\x02\x03", 3), std::string("\x01\x02\x03\x04\x05", 5)}) {
        orbicle::File_Mxf parser;
        // The tag's kind is found through its primer entry, so the entry must exist before the set
        // is parsed. The item half (0E.09.05.07) comes first in the initializer and the half with
        // designator 0101010D second.
        parser.Primer_Map[0x8001] = {0x0E09050700000000, 0x060E2B340101010D};
        parser.Current_Local_Tag = 0x8001;
        mxf_test::Place_Element(parser, klv_writer::Fill_Key(), value, 0);
        parser.Parse_Unknown_Set();
        EXPECT_EQ(parser.Unknown_Item_Kind, 1u);
        // Bytes combine most significant first, so 01 02 03 reads as 0x010203. The five-byte value
        // keeps kind 1 but leaves the integer at 0.
        EXPECT_EQ(parser.Unknown_Item_Integer, value.size() == 3 ? 0x010203u : 0u);
        // The value is consumed in both cases, so a number that is too wide does not hold up what
        // follows it.
        EXPECT_EQ(parser.Element_Read_Offset, value.size());
    }
}

// No range of a table holds more rows than the register has there, and the nodes the lookups rely on are in.
TEST(MxfRegisters, TablesStayWithinTheirRanges) {
    struct Range {
        Mxf_Register Which;
        std::uint64_t First; // inclusive bounds of item values
        std::uint64_t Last;
        std::size_t Rows;
    };
    // Fills all bits below the bytes given in last, so the range takes in the whole subtree. For
    // "0D.02.01" the length 8 gives (8 + 1) / 3 = 3 bytes, and the upper bound becomes
    // 0x0D0201FFFFFFFFFF. Bounds must be shorter than eight bytes, or the shift would reach 64.
    const auto span = [](const char* first, const char* last) {
        return std::pair{Item(first), Item(last) | (~std::uint64_t(0) >> (8 * ((std::string(last).size() + 1) / 3)))};
    };
    std::vector<Range> ranges;
    const auto add = [&](Mxf_Register which, const char* first, const char* last, std::size_t rows) {
        const auto [low, high] = span(first, last);
        ranges.push_back({which, low, high, rows});
    };
    add(Mxf_Register::Elements, "01", "01", 229);
    add(Mxf_Register::Elements, "02", "02", 257);
    add(Mxf_Register::Elements, "03", "03", 240);
    add(Mxf_Register::Elements, "04", "04", 723);
    add(Mxf_Register::Elements, "05", "05", 235);
    add(Mxf_Register::Elements, "06", "06", 249);
    add(Mxf_Register::Elements, "07", "07", 311);
    add(Mxf_Register::Elements, "0D", "0D", 1278);
    add(Mxf_Register::Elements, "0E", "0E", 54);
    add(Mxf_Register::Elements, "0F", "0F", 1);
    add(Mxf_Register::Elements, "43", "43", 1);
    // This range and the next lie inside the 0D range above, so their rows are counted there as
    // well. Ranges are checked one by one and may overlap.
    add(Mxf_Register::Elements, "0D.02.01", "0D.02.01", 1015);
    add(Mxf_Register::Elements, "0D.01", "0D.01", 63);
    add(Mxf_Register::Essences, "00", "FF", 144);
    add(Mxf_Register::Groups, "02.07", "02.07", 26);
    add(Mxf_Register::Groups, "0C", "0C", 64);
    add(Mxf_Register::Groups, "0D.01.01", "0D.01.01", 177);
    add(Mxf_Register::Groups, "0D.01.02", "0D.01.02", 24);
    add(Mxf_Register::Groups, "0D.01.07", "0D.01.08", 20);
    add(Mxf_Register::Groups, "0D.02", "0D.02", 123);
    add(Mxf_Register::Groups, "0D.03", "0D.0F", 42);
    add(Mxf_Register::Groups, "0E", "0E", 52);
    add(Mxf_Register::Labels, "01", "01", 31);
    add(Mxf_Register::Labels, "03.01", "03.02", 93);
    add(Mxf_Register::Labels, "04.01", "04.01", 92);
    add(Mxf_Register::Labels, "0D.01", "0D.01", 178);
    add(Mxf_Register::Labels, "0D.02", "0D.0F", 70);
    add(Mxf_Register::Labels, "0E", "0E", 70);
    for (const Range& range : ranges) {
        std::size_t rows = 0;
        for (const orbicle::Mxf_Register_Row& row : orbicle::Get_Mxf_Register_Rows(range.Which))
            if (row.Key >= range.First && row.Key <= range.Last) ++rows;
        // An upper limit only: a table with fewer rows still passes. Presence of rows is covered
        // by the exact names in the tests above.
        EXPECT_LE(rows, range.Rows) << std::hex << range.First;
    }
    EXPECT_EQ(orbicle::Get_Mxf_Register_Rows(Mxf_Register::Essences).size(), 144u);
    EXPECT_EQ(orbicle::Get_Mxf_Register_Rows(Mxf_Register::Groups).size() <= 683, true);
    EXPECT_EQ(orbicle::Get_Mxf_Register_Rows(Mxf_Register::Labels).size() <= 661, true);
    // The eleven one-byte Elements ranges above add up to 3578. The top node with item value 0
    // falls below the first of them, which leaves room for one row more.
    EXPECT_EQ(orbicle::Get_Mxf_Register_Rows(Mxf_Register::Elements).size() <= 3579, true);

    std::map<unsigned, std::size_t> kinds;
    for (const orbicle::Mxf_Kind_Row& row : orbicle::Get_Mxf_Element_Kind_Rows())
        ++kinds[row.Kind];
    // Kinds 2, 3, 6 and 7 must match exactly, while 1, 4 and 5 are only capped. A kind without
    // rows reads as 0 here, because the map's operator[] creates the missing entry, so the exact
    // checks fail rather than throw.
    EXPECT_EQ(kinds[2], 48u);
    EXPECT_EQ(kinds[3], 22u);
    EXPECT_EQ(kinds[6], 8u);
    EXPECT_EQ(kinds[7], 1u);
    EXPECT_LE(kinds[1], 281u);
    EXPECT_LE(kinds[4], 480u);
    EXPECT_LE(kinds[5], 665u);
    // Names are never empty but for the one Labels row, and plain ASCII.
    for (const Mxf_Register which :
         {Mxf_Register::Elements, Mxf_Register::Essences, Mxf_Register::Groups, Mxf_Register::Labels})
        for (const orbicle::Mxf_Register_Row& row : orbicle::Get_Mxf_Register_Rows(which)) {
            const std::string name = row.Name;
            EXPECT_TRUE(!name.empty() || (which == Mxf_Register::Labels && row.Key == Item("0E.04.03.01.02.06")));
            // The test holds whether char is signed or not: a byte of 0x80 or more is either
            // negative and fails the lower bound, or fails the upper one.
            EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; }));
        }
}

} // namespace

} // namespace mxf_registers_test
