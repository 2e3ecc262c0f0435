/*
 * Pins down how a list turns a separated text into items and back, and how its settings, copies
 * and lookups behave. Text enters through Split_Text or a constructor, is cut using the separator,
 * quote and maximum held by that list, and leaves through Join_Text, which uses the same separator
 * and quote. The two helpers turn results into plain vectors, so a comparison covers item order
 * and count but not settings. Reads past the end yield one shared empty text, while writes past
 * the end grow the list.
 */
#include "WideStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widestringlist_test {

using vosk::WideString;
using vosk::WideStringList;

namespace {

std::vector<std::u16string> Items(const WideStringList& list) {
    return std::vector<std::u16string>(list.begin(), list.end());
}

// Uses a new list per call, so the default separator, quote and maximum apply and no setting
// carries over from an earlier case.
WideStringList Split(const std::u16string& text) {
    WideStringList list;
    list.Split_Text(text);
    return list;
}

} // namespace

TEST(WideStringList, SplitFollowsTheTextFormat) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> items;
    };
    // A separator ends an item, so "a;" holds one item and "a;;" two. In "\"a\"x;b" the closing
    // quote ends item a and x is skipped where a separator would stand; reading resumes at ";b",
    // which yields an empty item and then b.
    const Case cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a;;b", {u"a", u"", u"b"}},
        {u";a", {u"", u"a"}},
        {u"a;", {u"a"}},
        {u"a;;", {u"a", u""}},
        {u"a;\"b;c\";d", {u"a", u"b;c", u"d"}},
        {u"\"x\"\"y\"", {u"x\"y"}},
        {u"\"abc", {u"abc"}},                 // unterminated quote takes the rest
        {u"\"a\"x;b", {u"a", u"", u"b"}},     // the character after a closing quote is passed over
        {u"a\"\"b", {u"a\"b"}},               // doubled quote outside quotes
        {u"\"a\r\nb\";c", {u"a\r\nb", u"c"}}, // line ends inside quotes
        {u"\"\";x", {u"", u"x"}},             // empty quoted item
        {u"\"\"", {u""}},                     // an empty quoted item
        {u"a\r\n", {u"a\r\n"}},               // a list knows no line ends
    };
    // The message narrows each code unit to a char, which stays readable because the texts here
    // are ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(Items(Split(c.text)), c.items) << std::string(c.text.begin(), c.text.end());
}

// An item is quoted when it holds the separator, a quote, a carriage return or a line feed, and a
// quote inside it is doubled. An empty item is written as nothing, so a list of one empty item
// joins to the same text as an empty list.
TEST(WideStringList, JoinQuotesOnlyWhatWouldNotReadBack) {
    struct Case {
        std::vector<std::u16string> items;
        std::u16string text;
    };
    const Case cases[] = {
        {{}, u""},
        {{u""}, u""},
        {{u"a", u""}, u"a;"},
        {{u"a", u"b;c", u"d"}, u"a;\"b;c\";d"},
        {{u"x\"y"}, u"\"x\"\"y\""},
        {{u"a\rb", u"c\nd"}, u"\"a\rb\";\"c\nd\""},
        {{u"", u"", u"a"}, u";;a"},
    };
    for (const Case& c : cases) {
        WideStringList list;
        for (const auto& item : c.items)
            list.push_back(item);
        EXPECT_EQ(list.Join_Text(), c.text);
    }
}

TEST(WideStringList, JoinThenSplitGivesTheItemsBack) {
    // The last item must not be empty here: a final empty item does not survive the round trip.
    const std::vector<std::u16string> items = {u"a", u"", u"b;c", u"q\"q", u"\"", u"line\r\nend", u";", u"z"};
    WideStringList list;
    for (const auto& item : items)
        list.push_back(item);
    EXPECT_EQ(Items(Split(list.Join_Text())), items);
    // And the other way round: a text in canonical form survives a split and a join unchanged.
    const std::u16string text = u"a;\"b;c\";d";
    EXPECT_EQ(Split(text).Join_Text(), text);
}

// The items a and "" join to "a;", whose final separator merely ends a, so one item comes back. A
// single empty item joins to an empty text, which splits into no items at all.
TEST(WideStringList, TrailingEmptyItemsAreLostByJoinAndSplit) {
    WideStringList list;
    list.push_back(u"a");
    list.push_back(u"");
    EXPECT_EQ(Items(Split(list.Join_Text())), std::vector<std::u16string>{u"a"});
    WideStringList single;
    single.push_back(u"");
    EXPECT_TRUE(Split(single.Join_Text()).empty());
}

TEST(WideStringList, MaximumDropsLaterItems) {
    WideStringList list;
    // The first argument is the level and the second the limit. The third item is dropped, not
    // merged into b.
    list.Set_Max(0, 2);
    list.Split_Text(u"a;b;c");
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b"}));
    list.Set_Max(0, 0); // refused: the maximum stays 2
    list.Set_Max(1, 5); // refused: a list has only level 0
    list.Split_Text(u"a;b;c");
    EXPECT_EQ(list.size(), 2u);
}

TEST(WideStringList, SeparatorAndQuoteSettings) {
    WideStringList list;
    // The split below still cuts at ";" and leaves "|" inside an item, which shows that neither
    // call took effect.
    list.Set_Separator(0, u"");  // refused
    list.Set_Separator(1, u"|"); // refused
    list.Split_Text(u"a;b|c");
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b|c"}));

    // A separator may be several characters long and is matched as a whole, so the ";" in "b;c" is
    // now ordinary text.
    list.Set_Separator(0, u" / ");
    list.Split_Text(u"a / b;c / d");
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"a", u"b;c", u"d"}));
    list.clear();
    list.push_back(u"x /"); // holds only part of the separator: written plainly
    list.push_back(u"y / z");
    EXPECT_EQ(list.Join_Text(), u"x / / \"y / z\"");

    // Without a quote nothing is quoting.
    WideStringList plain;
    // An empty quote turns quoting off for joining too. The two items below come out as
    // "a;b;c\nd", a text that would split into three.
    plain.Set_Quote(u"");
    plain.Split_Text(u"\"a;b\"");
    EXPECT_EQ(Items(plain), (std::vector<std::u16string>{u"\"a", u"b\""}));
    plain.clear();
    plain.push_back(u"a;b");
    plain.push_back(u"c\nd");
    EXPECT_EQ(plain.Join_Text(), u"a;b;c\nd");

    // Another quote character.
    WideStringList single;
    single.Set_Quote(u"'");
    single.Split_Text(u"'a;b';\"c\"");
    EXPECT_EQ(Items(single), (std::vector<std::u16string>{u"a;b", u"\"c\""}));
}

TEST(WideStringList, OutOfRangeReadGivesTheSharedEmptyText) {
    WideStringList list(WideString(u"a;b"));
    EXPECT_EQ(list.Get_Item(1), u"b");
    // Index 2 equals the size, the first one out of range. Comparing addresses proves that the
    // read returns the shared object itself and not merely some empty text.
    const WideString& missing = list.Get_Item(2);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(&missing, &vosk::Shared_Empty_WideString());
    EXPECT_EQ(&list.Get_Item(WideStringList::No_Index), &vosk::Shared_Empty_WideString());
}

TEST(WideStringList, WritingBeyondTheEndGrowsTheList) {
    WideStringList list;
    // Growing to index 3 fills places 0 to 2 with empty items before the new one is assigned.
    list.Get_Item_Growing(3) = u"d";
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"", u"", u"", u"d"}));

    list.Set_Item(u"b", 1);
    list.Set_Item(u"f", 5);
    list.Set_Item(u"x", WideStringList::No_Index); // ignored
    EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"", u"b", u"", u"d", u"", u"f"}));

    // An item of the list itself may be stored beyond its end.
    list.Set_Item(list[1], 40);
    EXPECT_EQ(list.size(), 41u);
    EXPECT_EQ(list[40], u"b");

    // Writes through the index that names nothing go nowhere.
    list.Get_Item_Growing(WideStringList::No_Index) = u"lost";
    EXPECT_EQ(list.size(), 41u);
    EXPECT_TRUE(vosk::Shared_Empty_WideString().empty());
}

TEST(WideStringList, FindItemReturnsAllOnesWhenAbsent) {
    WideStringList list(WideString(u"Video;Audio;Text;Audio"));
    EXPECT_EQ(list.Find_Item(u"Audio"), 1u);
    // The second argument is the index where the search starts: from 2 it passes over the match at
    // 1. A start beyond the end, such as 99, finds nothing.
    EXPECT_EQ(list.Find_Item(u"Audio", 2), 3u);
    EXPECT_EQ(list.Find_Item(u"Menu"), WideStringList::No_Index);
    EXPECT_EQ(list.Find_Item(u"Audio", 99), WideStringList::No_Index);
    EXPECT_EQ(list.Find_Item(u"audio"), 1u); // "==" is case-insensitive without option 0x02
    EXPECT_EQ(list.Find_Item(u"audio", 0, u"==", WideString::Option_Case_Sensitive), WideStringList::No_Index);
}

TEST(WideStringList, CopyKeepsSettingsAssignmentKeepsTheTargets) {
    WideStringList source;
    source.Set_Separator(0, u",");
    source.Set_Quote(u"'");
    source.Set_Max(0, 2);
    source.Split_Text(u"a,b,'c,d'");
    ASSERT_EQ(source.size(), 2u);

    WideStringList copy(source);
    EXPECT_EQ(copy.Join_Text(), u"a,b");
    // The copy reads with the comma, the single quote and the maximum of 2 taken from source, so w
    // is dropped.
    copy.Split_Text(u"x,'y,z',w");
    EXPECT_EQ(Items(copy), (std::vector<std::u16string>{u"x", u"y,z"}));

    WideStringList target;
    target = source;
    EXPECT_EQ(Items(target), Items(source));
    EXPECT_EQ(target.Join_Text(), u"a;b");
    // Three items prove that neither the comma nor the maximum of 2 came across with the
    // assignment.
    target.Split_Text(u"1,2;3;4");
    EXPECT_EQ(target.size(), 3u);

    WideStringList moved;
    moved = WideStringList(source);
    EXPECT_EQ(moved.Join_Text(), u"a;b");

    const WideStringList& self = target;
    target = self; // self-assignment changes nothing
    EXPECT_EQ(target.size(), 3u);
}

TEST(WideStringList, EqualityComparesTheJoinedTexts) {
    WideStringList a(WideString(u"x;y"));
    WideStringList b(u"x;y");
    EXPECT_TRUE(a.Is_Equal(b));
    EXPECT_FALSE(a.Is_Different(b));
    // The items stay the same, but b now joins to "x,y" while a joins to "x;y", so lists with
    // equal items can compare as different.
    b.Set_Separator(0, u",");
    EXPECT_FALSE(a.Is_Equal(b));
    EXPECT_TRUE(a.Is_Different(b));
}

TEST(WideStringList, AppendItemsCopiesTheOtherItems) {
    WideStringList a(u"a;b");
    WideStringList b(u"c");
    a.Append_Items(b);
    EXPECT_EQ(Items(a), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // The list is source and target at once. The three items present at the call are appended
    // once; a loop that followed the growing end would not stop.
    a.Append_Items(a);
    EXPECT_EQ(Items(a), (std::vector<std::u16string>{u"a", u"b", u"c", u"a", u"b", u"c"}));
    // The cast selects the constructor taking a text pointer; a null pointer gives an empty list.
    WideStringList none(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(none.empty());
}

} // namespace widestringlist_test
