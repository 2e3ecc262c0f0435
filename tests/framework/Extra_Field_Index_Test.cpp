#include "Fill_Test_Support.h"

#include "framework/Extra_Field_Index.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace fill_test {
namespace extra_field_index_test {
namespace {

using orbicle::Extra_Field_Index;

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text.c_str());
    return wide;
}

vosk::WideStringList Row_Named(const vosk::WideString& name) {
    vosk::WideStringList row;
    row.push_back(name);
    row.push_back(u"v");
    return row;
}

// What the index must answer, found by walking the table.
std::uint64_t First_Row(const vosk::WideStringTable& table, const vosk::WideString& name) {
    for (std::uint64_t row = 0; row < table.size(); ++row)
        if (!table[row].empty() && table[row][0] == name) return row;
    return Extra_Field_Index::None;
}

std::uint64_t Last_Row_Of_Group(const vosk::WideStringTable& table, const vosk::WideString& group) {
    for (std::uint64_t row = table.size(); row-- > 0;) {
        const vosk::WideString& name = table[row].Get_Item(0);
        if (name.substr(0, name.find(u' ')) == group) return row;
    }
    return Extra_Field_Index::None;
}

// Names that share groups ("G1", "G1 a", "G1 a b") and, in a tenth of the cases, a name that is already there.
struct Name_Pool {
    std::vector<std::string> Names;
    std::vector<std::string> Groups;
    Name_Pool() {
        for (int g = 0; g < 12; ++g) {
            const std::string group = "G" + std::to_string(g);
            Groups.push_back(group);
            Names.push_back(group);
            for (int d = 0; d < 8; ++d) {
                Names.push_back(group + " d" + std::to_string(d));
                Names.push_back(group + " d" + std::to_string(d) + " More");
            }
        }
        Groups.push_back("Absent");
        Names.push_back("Absent d0");
    }
};

void Expect_Agrees(Extra_Field_Index& index, const vosk::WideStringTable& table, const Name_Pool& pool,
                   const std::string& step) {
    for (const std::string& name : pool.Names) {
        const vosk::WideString wide = Wide(name);
        const std::uint64_t expected = First_Row(table, wide);
        ASSERT_EQ(index.Find(table, name.c_str()), expected) << step << ", name " << name;
        ASSERT_EQ(index.Find(table, std::u16string_view(wide)), expected) << step << ", name " << name;
    }
    for (const std::string& group : pool.Groups)
        ASSERT_EQ(index.Last_Of_Group(table, Wide(group)), Last_Row_Of_Group(table, Wide(group)))
            << step << ", group " << group;
}

// Rows added anywhere (duplicates included) and removed anywhere, with and without lookups between the changes:
// the index answers what a walk over the table answers, whether it caught up with a long log of changes or was
// made again.
TEST(Extra_Field_Index, AgreesWithTheTableThroughInsertsAndRemovals) {
    const Name_Pool pool;
    struct Case {
        const char* Label;
        unsigned Seed;
        int Steps;
        int Lookup_Every; // 0: lookups only at the end
        int Removal_Percent;
    };
    const Case cases[] = {
        {"lookups after each change", 1, 400, 1, 25},
        {"lookups after a long run of changes", 2, 600, 97, 20},
        {"growing with few removals", 3, 1500, 211, 5},
        {"no lookups until the end", 4, 300, 0, 30},
    };
    for (const Case& c : cases) {
        std::mt19937 random(c.Seed);
        vosk::WideStringTable table;
        Extra_Field_Index index;
        for (int step = 0; step < c.Steps; ++step) {
            const bool remove = !table.empty() && static_cast<int>(random() % 100) < c.Removal_Percent;
            if (remove) {
                const std::uint64_t row = random() % table.size();
                const vosk::WideString name = table[row].Get_Item(0);
                table.erase(table.begin() + static_cast<std::ptrdiff_t>(row));
                index.Removed(table, row, name);
            } else {
                const std::string& name = pool.Names[random() % (pool.Names.size() - 1)]; // never "Absent d0"
                // Half at the end, half anywhere, the way the fills place rows.
                const std::uint64_t row = random() % 2 ? table.size() : random() % (table.size() + 1);
                table.insert(table.begin() + static_cast<std::ptrdiff_t>(row), Row_Named(Wide(name)));
                index.Inserted(table, row);
            }
            if (c.Lookup_Every && step % c.Lookup_Every == 0)
                Expect_Agrees(index, table, pool, std::string(c.Label) + ", step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure()) return;
        }
        Expect_Agrees(index, table, pool, std::string(c.Label) + ", end");
    }
}

// Changes the index was not told about: another size or place makes it again, and a row renamed under a name that is
// looked up is seen when it is read.
TEST(Extra_Field_Index, FollowsATableChangedBehindIt) {
    const Name_Pool pool;
    vosk::WideStringTable table;
    for (std::size_t n = 0; n < 40; ++n)
        table.push_back(Row_Named(Wide(pool.Names[n])));
    Extra_Field_Index index;
    Expect_Agrees(index, table, pool, "made");

    table.insert(table.begin() + 3, Row_Named(u"G5 d1")); // a duplicate before the first, not notified
    Expect_Agrees(index, table, pool, "insert not notified");

    ASSERT_EQ(table[10][0], u"G0 d4");
    table[10][0] = u"G0 renamed";
    EXPECT_EQ(index.Find(table, "G0 d4"), Extra_Field_Index::None);
    EXPECT_EQ(index.Find(table, "G0 renamed"), 10u);
    Expect_Agrees(index, table, pool, "row renamed");

    table.erase(table.begin() + 2, table.begin() + 30);
    Expect_Agrees(index, table, pool, "rows erased");

    // A notification about another table leaves the index to its own.
    vosk::WideStringTable other;
    other.push_back(Row_Named(u"Other"));
    index.Inserted(other, 0);
    Expect_Agrees(index, table, pool, "other table");
}

// The first row of a name wins; when it goes, the next row of that name (right behind it or far after it) takes over,
// and when the last row of a group goes, the row of the group before it.
TEST(Extra_Field_Index, RemovalHandsANameToItsNextRow) {
    vosk::WideStringTable table;
    for (int n = 0; n < 30; ++n)
        table.push_back(Row_Named(Wide("Row" + std::to_string(n))));
    table[5][0] = u"Dup";
    table[6][0] = u"Dup";
    table[25][0] = u"Dup";
    table[8][0] = u"Grp";
    table[12][0] = u"Grp x";
    Extra_Field_Index index;
    EXPECT_EQ(index.Find(table, "Dup"), 5u);
    EXPECT_EQ(index.Last_Of_Group(table, u"Grp"), 12u);
    const struct {
        std::uint64_t Row;
        std::uint64_t Dup;
        std::uint64_t Grp;
    } steps[] = {{5, 5, 11},
                 {5, 23, 10},
                 {10, 22, 6},
                 {6, 21, Extra_Field_Index::None},
                 {21, Extra_Field_Index::None, Extra_Field_Index::None}};
    for (const auto& step : steps) {
        const vosk::WideString name = table[step.Row][0];
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(step.Row));
        index.Removed(table, step.Row, name);
        EXPECT_EQ(index.Find(table, "Dup"), step.Dup) << "after removing row " << step.Row;
        EXPECT_EQ(index.Last_Of_Group(table, u"Grp"), step.Grp) << "after removing row " << step.Row;
    }
}

// Thousands of names, as a long list of items fills them: each is found while the index grows, and removed in a
// random order, every other name still is (and the removed ones are not).
TEST(Extra_Field_Index, FindsThousandsOfNamesThroughGrowthAndRemovals) {
    constexpr int Names = 3000;
    const auto name_of = [](int n) { return "Item" + std::to_string(n) + (n % 3 == 0 ? " Detail" : ""); };
    vosk::WideStringTable table;
    Extra_Field_Index index;
    for (int n = 0; n < Names; ++n) {
        table.push_back(Row_Named(Wide(name_of(n))));
        index.Inserted(table, table.size() - 1);
        if (n % 250 != 0 && n != Names - 1) continue;
        for (int m = 0; m <= n; m += 7) {
            ASSERT_EQ(index.Find(table, name_of(m).c_str()), static_cast<std::uint64_t>(m)) << name_of(m);
        }
    }
    std::vector<int> order(Names);
    for (int n = 0; n < Names; ++n)
        order[static_cast<std::size_t>(n)] = n;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<bool> removed(Names, false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::string name = name_of(order[i]);
        const std::uint64_t row = index.Find(table, name.c_str());
        ASSERT_NE(row, Extra_Field_Index::None) << name;
        const vosk::WideString wide = table[row][0];
        table.erase(table.begin() + static_cast<std::ptrdiff_t>(row));
        index.Removed(table, row, wide);
        removed[static_cast<std::size_t>(order[i])] = true;
        if (i % 400 != 0) continue;
        for (int m = 0; m < Names; m += 5) {
            ASSERT_EQ(index.Find(table, name_of(m).c_str()) == Extra_Field_Index::None,
                      removed[static_cast<std::size_t>(m)])
                << name_of(m) << " after " << i + 1 << " removals";
        }
    }
    EXPECT_TRUE(table.empty());
}

TEST(Extra_Field_Index, ReadsNamesOfEightBitCharacters) {
    vosk::WideStringTable table;
    for (int n = 0; n < 20; ++n)
        table.push_back(Row_Named(Wide("Name" + std::to_string(n))));
    table.push_back(Row_Named(u"Caf\u00E9"));
    table.push_back(Row_Named(u"Ma\u00DF"));
    Extra_Field_Index index;
    EXPECT_EQ(index.Find(table, "Caf\xC3\xA9"), 20u); // UTF-8
    EXPECT_EQ(index.Find(table, "Ma\xDF"), 21u);      // not UTF-8: Latin-1
    EXPECT_EQ(index.Find(table, "Name7"), 7u);
    EXPECT_EQ(index.Find(table, "Name"), Extra_Field_Index::None);
}

using Extra_Fields = Fill_Test;

// Through the fills: many related fields given out of order keep their groups together in the order the rows came,
// every name finds its row, and removals in the middle leave the rest in place.
TEST_F(Extra_Fields, ManyRelatedFieldsStayInGroupsAndAreFound) {
    Parser.Create_Stream(StreamKind::Audio);
    const std::uint64_t defined = Rows(StreamKind::Audio);
    std::vector<std::vector<std::string>> expected_groups(6);
    for (int n = 0; n < 30; ++n)
        for (int g = 0; g < 6; ++g) {
            const std::string base = "Part" + std::to_string(g);
            const std::string name = n == 0 ? base : base + " Item" + std::to_string(n);
            Set(StreamKind::Audio, 0, name.c_str(), Wide(std::to_string(g * 100 + n)).c_str());
            expected_groups[static_cast<std::size_t>(g)].push_back(name);
        }
    std::vector<std::string> expected;
    for (const auto& group : expected_groups)
        expected.insert(expected.end(), group.begin(), group.end());
    ASSERT_EQ(Parser.Count_Streams(StreamKind::Audio, 0), defined + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, defined + i, InfoColumn::Name), Wide(expected[i]));
    for (int g = 0; g < 6; ++g)
        for (int n = 0; n < 30; ++n) {
            const std::string base = "Part" + std::to_string(g);
            const std::string name = n == 0 ? base : base + " Item" + std::to_string(n);
            ASSERT_EQ(Get(StreamKind::Audio, 0, name.c_str()), Wide(std::to_string(g * 100 + n))) << name;
        }

    // Removed in the middle, then a new member of an earlier group: it goes after that group's last row.
    Set(StreamKind::Audio, 0, "Part2 Item29", u"", true);
    Parser.Clear_Field(StreamKind::Audio, 0, defined + 30); // "Part1"
    Set(StreamKind::Audio, 0, "Part2 Extra", u"x");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Part2 Item29"), u"");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Part1"), u"");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Part1 Item1"), u"101");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Part3"), u"300");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, defined + 88, InfoColumn::Name), u"Part2 Extra");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, defined + 89, InfoColumn::Name), u"Part3");
    Parser.Set_Field_Options(StreamKind::Audio, 0, "Part2 Extra", "N NT");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, defined + 88, InfoColumn::Flags), u"N NT");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Count"), vosk::Make_WideString_Int64u(defined + expected.size() - 1));
}

} // namespace
} // namespace extra_field_index_test
} // namespace fill_test
