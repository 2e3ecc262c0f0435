/*
 * Covers a table whose rows are string lists, with level 0 separating rows and level 1 separating
 * cells. Split_Text or a constructor builds the rows, Join_Text writes them back with quoting, and
 * the settings of the table are passed on to its rows. Reads out of range give the shared empty
 * text, while the growing accessors and Set_Row add the rows they need. Searches go by a key
 * column, either exactly or through a comparison operator.
 */
#include "WideStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widestringtable_test {

using vosk::WideString;
using vosk::WideStringList;
using vosk::WideStringTable;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Keeps a row without cells distinct from a row holding one empty cell, a difference that the
// expected values rely on.
Rows Cells(const WideStringTable& table) {
    Rows rows;
    for (const WideStringList& row : table)
        rows.emplace_back(row.begin(), row.end());
    return rows;
}

} // namespace

TEST(WideStringTable, SplitFollowsTheTextFormat) {
    struct Case {
        std::u16string text;
        Rows rows;
    };
    // Line ends at the end of the text add no rows, but an empty line between two rows is a row
    // without cells. Quoting differs from that of a lone list: in "a;\"\";b" the doubled quote is
    // read as one quote character, where a list reads "\"\";x" as an empty item followed by x. A
    // quote may also open in the middle of a cell, so "a\"b;c\"" is the single cell "ab;c".
    const Case cases[] = {
        {u"", {}},
        {u"\r", {}},
        {u"\r\n", {}},
        {u"a;b\r\nc", {{u"a", u"b"}, {u"c"}}},
        {u"a;b\r\n\r\n", {{u"a", u"b"}}},
        {u"a\r\n\r\nb", {{u"a"}, {}, {u"b"}}},
        {u"a;", {{u"a"}}},
        {u";a", {{u"", u"a"}}},
        {u";;\r\n;;a", {{}, {u"", u"", u"a"}}},
        {u"a;\"b\r\nc\";d", {{u"a", u"b\r\nc", u"d"}}},
        {u"a;\"\";b", {{u"a", u"\"", u"b"}}},
        {u"a\"b;c\"", {{u"ab;c"}}},
        {u"\"x\"\"y\";z", {{u"x\"y", u"z"}}},
        {u"\"open;to\r\nend", {{u"open;to\r\nend"}}},
        // The first line end of the text decides which one it uses.
        {u"a\nb;c\n", {{u"a"}, {u"b", u"c"}}},
        {u"a\rb", {{u"a"}, {u"b"}}},
        {u"a\nb\r\nc", {{u"a"}, {u"b\r"}, {u"c"}}},
    };
    for (const Case& c : cases) {
        WideStringTable table(WideString{c.text});
        EXPECT_EQ(Cells(table), c.rows) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(WideStringTable, OwnLineSeparatorIsUsedAsItIs) {
    WideStringTable table;
    table.Set_Separator(0, u";;");
    // The row separator is tried before the cell separator; otherwise ";;" would read as two cell
    // ends. The line feed is now plain cell content, yet joining still quotes the cell that holds
    // it.
    table.Split_Text(u"a\nb;;c;d");
    EXPECT_EQ(Cells(table), (Rows{{u"a\nb"}, {u"c", u"d"}}));
    EXPECT_EQ(table.Join_Text(), u"\"a\nb\";;c;d");

    table.Set_Separator(0, u"\n");
    // With a separator set explicitly, the text's own first line end is not looked for, so the
    // carriage return stays in v1. Joining then quotes that cell.
    table.Split_Text(u"k1;v1\r\nk2;v2\n");
    EXPECT_EQ(Cells(table), (Rows{{u"k1", u"v1\r"}, {u"k2", u"v2"}}));

    table.Set_Separator(0, u"");  // refused
    table.Set_Separator(2, u"|"); // refused
    // Rows still join with a line feed and cells with ";", so both refused calls left the settings
    // alone.
    EXPECT_EQ(table.Join_Text(), u"k1;\"v1\r\"\nk2;v2");
}

TEST(WideStringTable, JoinThenSplitGivesTheCellsBack) {
    WideStringTable table;
    table.Get_Cell_Growing(0, 0) = u"name";
    table.Get_Cell_Growing(0, 1) = u"two\r\nlines";
    table.Get_Cell_Growing(1, 0) = u"semi;colon";
    table.Get_Cell_Growing(1, 1) = u"say \"hi\"";
    table.Get_Cell_Growing(2, 0) = u"lone\rreturn";
    const WideString text = table.Join_Text();
    // Each of the four cells holding a line end, a separator or a quote is quoted, and the quotes
    // around hi are doubled.
    EXPECT_EQ(text, u"name;\"two\r\nlines\"\r\n\"semi;colon\";\"say \"\"hi\"\"\"\r\n\"lone\rreturn\"");
    WideStringTable back(text);
    EXPECT_EQ(Cells(back), Cells(table));
    EXPECT_TRUE(back.Is_Equal(table));
}

TEST(WideStringTable, OutOfRangeReadsGiveTheSharedEmptyText) {
    const WideStringTable table(u"a;b\r\nc");
    EXPECT_EQ(table.Get_Cell(0, 1), u"b");
    // Row 1 exists but has a single cell, so a short row is treated like a missing one.
    EXPECT_EQ(&table.Get_Cell(1, 1), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&table.Get_Cell(7, 0), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&table.Get_Cell(WideStringTable::No_Index, 0), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(table.Get_Row_Text(0), u"a;b");
    EXPECT_EQ(table.Get_Row_Text(2), u"");
}

TEST(WideStringTable, WritingBeyondTheEndGrowsTheTable) {
    WideStringTable table;
    // Creates rows 0 to 5 but gives cells to row 5 alone; rows 0 to 4 stay without any.
    table.Get_Cell_Growing(5, 2) = u"x";
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[5].size(), 3u);
    EXPECT_EQ(table.Get_Cell(5, 2), u"x");
    EXPECT_TRUE(table[4].empty());

    table.Get_Row_Growing(7).Set_Item(u"r", 0);
    EXPECT_EQ(table.size(), 8u);
    // Five line ends stand for the empty rows 0 to 4, then come row 5, the empty row 6 and row 7.
    EXPECT_EQ(table.Join_Text(), u"\r\n\r\n\r\n\r\n\r\n;;x\r\n\r\nr");

    // Writes through the index that names no row go nowhere.
    table.Get_Cell_Growing(WideStringTable::No_Index, 1) = u"lost";
    table.Set_Row(WideStringList(u"lost"), WideStringTable::No_Index);
    EXPECT_EQ(table.size(), 8u);

    // A row of the table itself may be stored beyond its end.
    table.Set_Row(table[5], 20);
    // The table grew from 8 to 21 rows while the argument referred to one of its own rows, whose
    // cells had to survive a possible move of the storage.
    EXPECT_EQ(table.size(), 21u);
    EXPECT_EQ(table.Get_Row_Text(20), u";;x");
}

TEST(WideStringTable, SetRowInsideKeepsTheRowsOwnSettings) {
    WideStringTable table(u"a;b\r\nc;d");
    table[0].Set_Separator(0, u",");
    // Replaces the cells of row 0 but not its comma, so the row no longer joins with the ";" its
    // neighbours use.
    table.Set_Row(WideStringList(u"x;y;z"), 0);
    EXPECT_EQ(table.Get_Row_Text(0), u"x,y,z");

    // Beyond the end, the copy takes the table's settings.
    WideStringList foreign;
    foreign.Set_Separator(0, u"|");
    foreign.Split_Text(u"p|q");
    // The table has two rows, so storing at index 3 also creates the empty row 2. The "|" of the
    // source list is not taken over.
    table.Set_Row(foreign, 3);
    EXPECT_EQ(table.Get_Row_Text(3), u"p;q");
    EXPECT_TRUE(table[2].empty());
    table.Append_Row(foreign);
    EXPECT_EQ(table.Get_Row_Text(4), u"p;q");
    table.Append_Row_From_Text(u"m;\"n;o\"");
    EXPECT_EQ(Cells(table).back(), (std::vector<std::u16string>{u"m", u"n;o"}));
}

TEST(WideStringTable, SettingsReachEveryRow) {
    WideStringTable table(u"a;b\r\nc;\"d,e\"");
    // Rows already present change too. The cell "d,e" contains the new separator and so now needs
    // quotes.
    table.Set_Separator(1, u",");
    EXPECT_EQ(table.Join_Text(), u"a,b\r\nc,\"d,e\"");
    table.Set_Quote(u"");
    // Without a quote the cell is written bare, and the second row would read back as three cells.
    EXPECT_EQ(table.Join_Text(), u"a,b\r\nc,d,e");
    table.Set_Quote(u"'");
    EXPECT_EQ(table.Join_Text(), u"a,b\r\nc,'d,e'");
    // Level 1 limits the cells of a row, so y is dropped from the row appended next.
    table.Set_Max(1, 1);
    table.Append_Row_From_Text(u"x,y");
    EXPECT_EQ(table.Get_Row_Text(2), u"x");
    table.Set_Max(1, 0); // refused
    table.Set_Max(2, 5); // refused
    table.Append_Row_From_Text(u"x,y");
    EXPECT_EQ(table.Get_Row_Text(3), u"x");
}

TEST(WideStringTable, CopyKeepsSettingsAssignmentKeepsTheTargets) {
    WideStringTable source;
    source.Set_Separator(0, u"\n");
    source.Set_Separator(1, u",");
    source.Split_Text(u"a,b\nc");

    const WideStringTable copy(source);
    EXPECT_EQ(copy.Join_Text(), u"a,b\nc");

    WideStringTable target;
    target = source;
    EXPECT_EQ(Cells(target), Cells(source));
    EXPECT_EQ(target.Join_Text(), u"a;b\r\nc");
    target.Append_Row_From_Text(u"d;e");
    // The new row was cut at ";", so rows added after the assignment follow the target's cell
    // separator and not the comma of source.
    EXPECT_EQ(target[2].size(), 2u);

    WideStringTable moved;
    moved = WideStringTable(source);
    EXPECT_EQ(moved.Join_Text(), u"a;b\r\nc");

    const WideStringTable& self = target;
    target = self; // self-assignment changes nothing
    EXPECT_EQ(target.size(), 3u);
}

TEST(WideStringTable, FindRowMatchesExactlyAndSkipsShortRows) {
    const WideStringTable table(u"MPEG-4;mp4\r\nx\r\nAVI;avi;riff\r\nmpeg-4;mp4v\r\nAVI;avi2");
    EXPECT_EQ(table.Find_Row(u"AVI"), 2u);
    // The arguments are the text, the column and the first row examined. Starting at row 3 passes
    // over the AVI in row 2.
    EXPECT_EQ(table.Find_Row(u"AVI", 0, 3), 4u);
    EXPECT_EQ(table.Find_Row(u"mpeg-4"), 3u);
    EXPECT_EQ(table.Find_Row(u"riff", 2), 2u);
    EXPECT_EQ(table.Find_Row(u"", 1), WideStringTable::No_Index); // row 1 has no cell 1
    EXPECT_EQ(table.Find_Row(u"DV"), WideStringTable::No_Index);
    EXPECT_EQ(table.Get_Value_By_Key(u"AVI", 1), u"avi");
    // The key is found in row 2, but that row has no cell 5. The result is the same as for a
    // missing key, so a caller cannot tell the two apart.
    EXPECT_EQ(&table.Get_Value_By_Key(u"AVI", 5), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&table.Get_Value_By_Key(u"DV", 0), &vosk::Shared_Empty_WideString());
}

TEST(WideStringTable, FindByOperator) {
    const WideStringTable table(u"MPEG-4;mp4\r\nx\r\nAVI;avi;riff\r\nmpeg-4;mp4v\r\n10;ten");
    EXPECT_EQ(table.Find_Row_By_Operator(u"avi", 0, 0, u"=="), 2u); // case-insensitive
    EXPECT_EQ(table.Find_Row_By_Operator(u"avi", 0, 0, u"==", WideString::Option_Case_Sensitive),
              WideStringTable::No_Index);
    // As texts "010" and "10" differ; they match because both are compared as numbers.
    EXPECT_EQ(table.Find_Row_By_Operator(u"010", 0, 0, u"=="), 4u); // numeric
    EXPECT_EQ(table.Find_Value(u"mpeg-4", 1), u"mp4");
    // The arguments after the key are the column to return, the column to search and the first
    // row. Row 0 also matches when case is ignored, so starting at row 1 is what leads to mp4v.
    EXPECT_EQ(table.Find_Value(u"mpeg-4", 1, 0, 1), u"mp4v");
    EXPECT_EQ(table.Find_Value(u"riff", 0, 2), u"AVI");
    EXPECT_EQ(table.Find_Value(u"AVI", 7), u"");
    EXPECT_EQ(table.Find_Value(u"DV", 1), u"");
}

TEST(WideStringTable, CellByKeyAppendsAMissingKey) {
    WideStringTable table(u"a;1\r\nb;2");
    table.Get_Cell_By_Key(u"b", 0, 1) = u"two";
    EXPECT_EQ(table.Get_Cell(1, 1), u"two");
    EXPECT_EQ(table.size(), 2u);

    // No row has c in column 2, so a row is appended with the key there and empty cells before it.
    // The returned reference to column 1 is used before any later call can add a row and move the
    // cells.
    WideString& added = table.Get_Cell_By_Key(u"c", 2, 1);
    EXPECT_TRUE(added.empty());
    added = u"v";
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.Get_Row_Text(2), u";v;c");
    // Key column and result column are the same, so the new cell returned already holds the key.
    EXPECT_EQ(table.Get_Cell_By_Key(u"d", 1, 1), u"d");

    // The key may be a cell of the table itself.
    table.Get_Cell_By_Key(table.Get_Cell(0, 1), 4, 0) = u"k";
    // The key "1" was read from row 0 and placed in column 4 of the appended row. It had to stay
    // intact while the table grew.
    EXPECT_EQ(table.Get_Row_Text(4), u"k;;;;1");
}

TEST(WideStringTable, PlatformLineEndIsCarriageReturnLineFeed) {
    EXPECT_EQ(vosk::Platform_Line_End, u"\r\n");
    WideStringTable table(u"a\r\nb");
    EXPECT_EQ(table.Join_Text(), u"a" + vosk::Platform_Line_End + u"b");
    WideStringTable none(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.Join_Text(), u"");
}

} // namespace widestringtable_test
