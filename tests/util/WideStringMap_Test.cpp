/*
 * Exercises two keyed tables loaded from line-based text. Both loaders discard the old content,
 * cut the text at line feeds, take the part before the first ";" as key and skip lines without
 * one. WideStringMap stores the rest of the line as one value per key, so a later line replaces an
 * earlier one. WideStringListMap splits the whole line into a list and keeps repeated keys side by
 * side in text order, which its lookups depend on.
 */
#include "WideStringMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widestringmap_test {

using vosk::WideString;
using vosk::WideStringList;
using vosk::WideStringListMap;
using vosk::WideStringMap;

TEST(WideStringMap, LoadKeepsTheLastValueOfAKey) {
    WideStringMap map;
    // The first line stores "1;2" under abc, then the second replaces it with "3".
    map.Load_Text(u"abc;1;2\nabc;3\n");
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(u"abc"), u"3");
}

TEST(WideStringMap, LoadReadsKeyAndRestOfLine) {
    WideStringMap map;
    map.Set_Value(u"old", u"gone");
    // Six of the eight lines become entries: the comment and the blank line hold no separator. An
    // empty key and an empty value are both accepted. The value is cut at the first ";" alone, so
    // Title keeps its later semicolons and its spaces.
    map.Load_Text(u"Language_ISO639;en\n"
                  u"comment without separator\n"
                  u"\n"
                  u"Title;Title; with; semicolons\n"
                  u"Crlf;value\r\n"
                  u";empty key\n"
                  u"Empty;\n"
                  u"Last;no line feed");
    EXPECT_EQ(map.count(u"old"), 0u);
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(map.at(u"Language_ISO639"), u"en");
    EXPECT_EQ(map.at(u"Title"), u"Title; with; semicolons");
    EXPECT_EQ(map.at(u"Crlf"), u"value\r"); // a carriage return stays in the value
    EXPECT_EQ(map.at(u""), u"empty key");
    EXPECT_EQ(map.at(u"Empty"), u"");
    EXPECT_EQ(map.at(u"Last"), u"no line feed");

    // Loading an empty text still clears the map.
    map.Load_Text(u"");
    EXPECT_TRUE(map.empty());
}

TEST(WideStringMap, GetOrAddRemembersAnAbsentTermAsItself) {
    WideStringMap map;
    map.Load_Text(u"Duration;Length\n");
    EXPECT_EQ(map.Get_Or_Add(u"Duration"), u"Length");
    // A lookup can change the map: the absent key is stored with itself as value. The matching
    // address and unchanged size below show that a second call returns that same entry instead of
    // adding one.
    const WideString& added = map.Get_Or_Add(u"Width");
    EXPECT_EQ(added, u"Width");
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(&map.Get_Or_Add(u"Width"), &added);
    EXPECT_EQ(map.size(), 2u);
    // A remembered term is an ordinary entry, so a later translation overwrites it.
    map.Set_Value(u"Width", u"Breite");
    EXPECT_EQ(map.Get_Or_Add(u"Width"), u"Breite");
}

TEST(WideStringMap, KeysAreOrderedByCodeUnits) {
    WideStringMap map;
    map.Load_Text(u"b;1\na;2\nB;3\nab;4\n\u00e9;5\n");
    std::vector<std::u16string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"B", u"a", u"ab", u"b", u"\u00e9"}));
}

TEST(WideStringListMap, LoadKeepsEveryLineOfAKeyInTextOrder) {
    WideStringListMap map;
    map.Load_Text(u"abc;1;2\nabc;3\n");
    ASSERT_EQ(map.size(), 2u);
    // Item 0 is the first item of the line, here the key again, so the values start at index 1.
    // With a repeated key, Get_Item reads the entry that was loaded first.
    EXPECT_EQ(map.Get_Item(u"abc", 0), u"abc");
    EXPECT_EQ(map.Get_Item(u"abc", 1), u"1");
    EXPECT_EQ(map.Get_Item(u"abc", 2), u"2");
    // Both entries share this key, so advancing first by one below still gives a valid entry.
    const auto [first, last] = map.equal_range(u"abc");
    ASSERT_NE(first, last);
    EXPECT_EQ(first->second.Join_Text(), u"abc;1;2");
    EXPECT_EQ(std::next(first)->second.Join_Text(), u"abc;3");
}

TEST(WideStringListMap, LoadSplitsTheWholeLine) {
    WideStringListMap map;
    map.Insert_Entry(u"old", WideStringList(u"old;x"));
    // The key is found by a plain search for the first ";", while the items are split with
    // quoting. For this line the key is therefore "\"q", yet item 0 is "q;k".
    map.Load_Text(u"\"q;k\";v1;v2\n"
                  u"no separator here\n"
                  u"\n"
                  u" DV ;Digital Video;;V\r\n"
                  u"last;\"a;b\"");
    EXPECT_EQ(map.count(u"old"), 0u);
    ASSERT_EQ(map.size(), 3u);
    // A quoted first item keeps its quotes in the key (the text before the first ";") but not in item 0.
    EXPECT_EQ(map.Get_Item(u"\"q", 0), u"q;k");
    EXPECT_EQ(map.Get_Item(u"\"q", 1), u"v1");
    // Spaces are part of the key; a carriage return stays at the end of the last item.
    EXPECT_EQ(map.Get_Item(u" DV ", 1), u"Digital Video");
    // The two adjacent separators leave an empty item that keeps its place, so V stays at index 3.
    EXPECT_EQ(map.Get_Item(u" DV ", 2), u"");
    EXPECT_EQ(map.Get_Item(u" DV ", 3), u"V\r");
    EXPECT_EQ(map.Get_Item(u"last", 1), u"a;b");
    // The key was stored with its spaces, so "DV" without them is absent.
    EXPECT_EQ(&map.Get_Item(u"DV", 0), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&map.Get_Item(u"last", 2), &vosk::Shared_Empty_WideString());

    map.Load_Text(u"");
    EXPECT_TRUE(map.empty());
}

TEST(WideStringListMap, InsertEntryGoesAfterEqualKeys) {
    WideStringListMap map;
    map.Load_Text(u"b;1\na;2\nb;3\n");
    map.Insert_Entry(u"b", WideStringList(u"b;4"));
    map.Insert_Entry(u"a", WideStringList(u"a;5"));
    std::vector<std::u16string> lines;
    for (const auto& entry : map)
        lines.push_back(entry.second.Join_Text());
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a;2", u"a;5", u"b;1", u"b;3", u"b;4"}));
    // Inserting behind equal keys matters to Get_Item: the entry b;1 remains first and is still
    // the one read.
    EXPECT_EQ(map.Get_Item(u"b", 1), u"1");
}

TEST(WideStringListMap, ItemMatchingExaminesTheFirstTwoEntriesOfTheKey) {
    WideStringListMap map;
    map.Load_Text(u"dvsd;DV;4CC;V\n"
                  u"dvsd;DV audio;4CC;A\n"
                  u"dvsd;DV text;4CC;T\n"
                  u"dvse;Other;4CC;T\n"
                  u"short;x\n");
    // The arguments are the key, the index of the item to return, the text to match and the index
    // where it must stand. In "dvsd;DV;4CC;V" item 3 is V, so item 1 is returned; for A the first
    // entry fails and the second one matches.
    EXPECT_EQ(map.Get_Item_Matching(u"dvsd", 1, u"V", 3), u"DV");
    EXPECT_EQ(map.Get_Item_Matching(u"dvsd", 1, u"A", 3), u"DV audio");
    // The third entry of the key is never examined, nor an entry of another key.
    EXPECT_EQ(&map.Get_Item_Matching(u"dvsd", 1, u"T", 3), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&map.Get_Item_Matching(u"dvs", 1, u"T", 3), &vosk::Shared_Empty_WideString());
    // A match index beyond the list is no match; an index beyond it gives the empty text.
    EXPECT_EQ(&map.Get_Item_Matching(u"short", 1, u"x", 3), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(map.Get_Item_Matching(u"short", 1, u"x", 1), u"x");
    EXPECT_EQ(&map.Get_Item_Matching(u"short", 9, u"x", 1), &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&map.Get_Item_Matching(u"absent", 0, u"", 0), &vosk::Shared_Empty_WideString());
    // The match is exact.
    EXPECT_EQ(&map.Get_Item_Matching(u"dvsd", 1, u"v", 3), &vosk::Shared_Empty_WideString());
}

TEST(WideStringListMap, LoadsALargeTableWhole) {
    // A built-in table shape: many LF-terminated lines, keys not in order, some repeated.
    WideString text;
    const int lines = 4000;
    for (int line = 0; line < lines; ++line) {
        const std::string key = std::to_string((line * 7919) % 1000);
        const std::string row = key + ";F" + std::to_string(line) + ";4CC;V\n";
        text.append(row.begin(), row.end());
    }
    WideStringListMap map;
    map.Load_Text(text);
    EXPECT_EQ(map.size(), static_cast<std::size_t>(lines));
    // Key 0 comes from lines 0, 1000, 2000 and 3000; the first in text order is found first.
    EXPECT_EQ(map.count(u"0"), 4u);
    EXPECT_EQ(map.Get_Item(u"0", 1), u"F0");
    EXPECT_EQ(map.Get_Item_Matching(u"0", 1, u"V", 3), u"F0");

    WideStringMap plain;
    plain.Load_Text(text);
    EXPECT_EQ(plain.size(), 1000u);
    EXPECT_EQ(plain.at(u"0"), u"F3000;4CC;V");
}

TEST(WideStringMaps, SeparatorSettingsDoNotChangeTheLoaders) {
    WideStringMap map;
    map.Set_Separator(0, u"\n");
    map.Set_Separator(1, u"");
    map.Set_Separator(2, u"|"); // ignored
    map.Load_Text(u"k;v\r\nl;w");
    EXPECT_EQ(map.at(u"k"), u"v\r");
    map.Set_Separator(0, vosk::Platform_Line_End);

    WideStringListMap lists;
    lists.Set_Separator(0, u"\n");
    lists.Set_Separator(1, u",");
    // Were the comma in use, the first key would be "k". The loader still cuts at ";" and stores
    // the entry under "k,x".
    lists.Load_Text(u"k,x;v\nl;w");
    EXPECT_EQ(lists.Get_Item(u"k,x", 1), u"v");
    EXPECT_EQ(lists.Get_Item(u"l", 1), u"w");
}

} // namespace widestringmap_test
