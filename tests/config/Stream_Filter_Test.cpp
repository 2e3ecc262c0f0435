/*
 * Checks a Stream_Filter in three areas: selection of stream ids, parsing and slot numbering of
 * duplicate targets, and expansion of link rows in the extra-field tables. For the last, small
 * tables are built from name and value pairs, passed to Expand_Linked_Fields and read back as
 * pairs or single cells. The filter remembers the tables it was last given, so a later
 * Set_File_ExpandSubs rewrites them in place. Tests that flip the switch rely on this and keep
 * their tables alive until the last call.
 */
#include "config/Stream_Filter.h"

#include "config/Global_Config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stream_filter_test {

using orbicle::Stream_Filter;
using vosk::WideString;
using vosk::WideStringList;
using vosk::WideStringTable;

namespace {

// Index into Extra_Field_Tables, whose outer level is the stream kind and whose next level is the
// stream: tables[Audio][0] is the table of the first audio stream.
constexpr std::size_t Audio = 2;

using Field_Pairs = std::vector<std::pair<WideString, WideString>>;

// An extra-field row: name, value, unit, options, display name.
WideStringList Row(const WideString& name, const WideString& value = WideString()) {
    // The options start as "Y YTY" so that a row hidden by the expansion, which becomes "N NT",
    // can be told from an untouched one. The display name starts empty, so any text found there
    // later was written by the filter.
    WideStringList row;
    for (const WideString& cell : {name, value, WideString(), WideString(u"Y YTY"), WideString()})
        row.push_back(cell);
    return row;
}

WideStringTable Table(const Field_Pairs& fields) {
    WideStringTable table;
    for (const auto& field : fields)
        table.push_back(Row(field.first, field.second));
    return table;
}

// Name and value of every row, in order.
Field_Pairs Fields_Of(const WideStringTable& table) {
    // Only cells 0 and 1 are compared this way; a change to the options or the display name goes
    // unnoticed unless a test reads cells 3 and 4 itself.
    Field_Pairs fields;
    for (const WideStringList& row : table)
        fields.emplace_back(row.Get_Item(0), row.Get_Item(1));
    return fields;
}

// The display names come from the default (English) interface language.
void Use_Default_Language() {
    // The configuration is a shared instance, so it is reset here instead of relying on what an
    // earlier test left in it.
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
}

// One audio stream expanded with "file_expandsubs" on.
WideStringTable Expanded(const Field_Pairs& fields) {
    // The switch is turned on before the tables are handed over, so the single
    // Expand_Linked_Fields call does the whole expansion. The table is returned by value because
    // the tables themselves end with this function.
    Use_Default_Language();
    Stream_Filter filter;
    Stream_Filter::Extra_Field_Tables tables;
    tables[Audio].push_back(Table(fields));
    filter.Set_File_ExpandSubs(true);
    filter.Expand_Linked_Fields(&tables);
    return tables[Audio][0];
}

// A programme that links a content, which links two objects, one of which (5) does not exist.
const Field_Pairs Linked_Metadata = {
    {u"Programme0", u""},
    {u"Programme0 LinkedTo_Content_Pos", u"0"},
    {u"Programme0 LinkedTo_Content_Pos/String", u"Content #1"},
    {u"Content0", u""},
    {u"Content0 LinkedTo_Object_Pos", u"1 + 5"},
    {u"Object1", u""},
    {u"Object1 Gain", u"-3"},
};

} // namespace

TEST(StreamFilter, SelectsOnlyTheGivenIds) {
    Stream_Filter filter;
    // With no id added there is no filter, and id 0 counts as selected; once ids are added, the
    // same id is refused below.
    EXPECT_FALSE(filter.Has_Stream_Filter());
    EXPECT_TRUE(filter.Is_Stream_Id_Selected(0));
    EXPECT_FALSE(filter.Take_Filter_Changed());
    filter.Add_File_Filter_Id(0x1011);
    filter.Add_File_Filter_Id(0xFFFF);
    EXPECT_TRUE(filter.Has_Stream_Filter());
    // Taking the change flag also clears it: two additions give one true, and the next call gives
    // false.
    EXPECT_TRUE(filter.Take_Filter_Changed());
    EXPECT_FALSE(filter.Take_Filter_Changed());
    for (std::uint16_t id : {0x1011, 0xFFFF})
        EXPECT_TRUE(filter.Is_Stream_Id_Selected(id));
    // 0x1010 and 0x1012 are the direct neighbours of 0x1011, so a match by range or by mask would
    // show here.
    for (std::uint16_t id : {0x0000, 0x1010, 0x1012})
        EXPECT_FALSE(filter.Is_Stream_Id_Selected(id));
    EXPECT_FALSE(filter.Get_File_Filter_Audio());
    filter.Set_File_Filter_Audio(true);
    EXPECT_TRUE(filter.Get_File_Filter_Audio());
}

TEST(StreamFilter, DuplicateTargetsAreNumberedAndSlotsReused) {
    Stream_Filter filter;
    // The steps share one filter, so their order matters. memory:1 and file:out.ts get slots 0 and
    // 1, and repeating them gives the same numbers. "-memory:1" frees slot 0 and answers with the
    // largest 64-bit value; file:b.ts then takes slot 0. file:c.ts gets 2, removing an unknown
    // target again answers with the largest value, and memory:1 returns as 3 because its old slot
    // is taken. In the last step the quotes keep the semicolon inside one target, and the two
    // parts that are no targets add nothing to the answer.
    const struct {
        const char16_t* Value;
        const char16_t* Answer;
    } steps[] = {
        {u"memory:1;file:out.ts", u"0;1"},
        {u"memory:1;file:out.ts", u"0;1"},
        {u"-memory:1", u"18446744073709551615"},
        {u"file:b.ts", u"0"},
        {u"file:c.ts;-file:none.ts;memory:1", u"2;18446744073709551615;3"},
        {u"program=1;\"file:a;b.ts\";other", u"4"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(filter.Set_File_Duplicate(step.Value), step.Answer) << WideString(step.Value).Encode_Utf8();

    // The slots as the steps leave them: each array index is the expected slot, with memory:1 now
    // at 3 instead of 0.
    const char16_t* targets[] = {u"file:b.ts", u"file:out.ts", u"file:c.ts", u"memory:1", u"file:a;b.ts"};
    for (std::uint64_t i = 0; i < std::size(targets); ++i)
        EXPECT_EQ(filter.Find_Duplicate_Target(targets[i]), i);
    EXPECT_EQ(filter.Find_Duplicate_Target(u"file:none.ts"), Stream_Filter::No_Target);
    EXPECT_EQ(filter.Find_Duplicate_Target(u""), Stream_Filter::No_Target);

    // Requests are kept word for word, one for each call in call order, including the repeated one
    // and the removal. An index past the last gives false and an empty text.
    for (std::uint64_t i = 0; i < std::size(steps); ++i) {
        EXPECT_TRUE(filter.Has_Duplicate_Request(i));
        EXPECT_EQ(filter.Get_Duplicate_Request(i), steps[i].Value);
    }
    EXPECT_FALSE(filter.Has_Duplicate_Request(std::size(steps)));
    EXPECT_EQ(filter.Get_Duplicate_Request(std::size(steps)), u"");
}

TEST(StreamFilter, DuplicateValueWithoutTargetIsStillRecorded) {
    Stream_Filter filter;
    // None of the three parts names a target: a plain setting, "Memory:2" with a capital letter,
    // and a minus sign with nothing after it. The empty value that follows is still stored, as
    // request 1.
    EXPECT_EQ(filter.Set_File_Duplicate(u"program=1;Memory:2;-"), u"");
    EXPECT_EQ(filter.Set_File_Duplicate(u""), u"");
    EXPECT_TRUE(filter.Has_Duplicate_Request(1));
    EXPECT_EQ(filter.Get_Duplicate_Request(0), u"program=1;Memory:2;-");
    EXPECT_TRUE(filter.Get_Duplicate_Targets().empty());
}

TEST(StreamFilter, ExpansionCopiesLinkedElementsLevelByLevel) {
    const WideStringTable table = Expanded(Linked_Metadata);
    // Each link row is replaced by copies of what it names, one space deeper per level. Programme0
    // pulls in Content0, whose "1 + 5" pulls in Object1 two levels down; 5 matches nothing and
    // adds nothing. Content0 is then expanded again at its own place. The 7 rows lose 2 link rows
    // and gain 5 copies, which makes 10.
    const Field_Pairs expected = {
        {u"Programme0", u""},
        {u" Content0", u""},
        {u"  Object1", u""},
        {u"  Object1 Gain", u"-3"},
        {u"Programme0 LinkedTo_Content_Pos/String", u"Content #1"},
        {u"Content0", u""},
        {u" Object1", u""},
        {u" Object1 Gain", u"-3"},
        {u"Object1", u""},
        {u"Object1 Gain", u"-3"},
    };
    EXPECT_EQ(Fields_Of(table), expected);
    // The text form of a link is hidden from the text views; other rows keep their options.
    EXPECT_EQ(table[4].Get_Item(3), u"N NT");
    EXPECT_EQ(table[3].Get_Item(3), u"Y YTY");
}

TEST(StreamFilter, ExpansionOffOnlyWritesDisplayNames) {
    Use_Default_Language();
    Stream_Filter filter;
    Stream_Filter::Extra_Field_Tables tables;
    tables[Audio].push_back(Table(Linked_Metadata));
    filter.Expand_Linked_Fields(&tables);
    const WideStringTable& table = tables[Audio][0];
    // The switch was never turned on, so the link rows stay where they are and keep their values
    // and options.
    EXPECT_EQ(Fields_Of(table), Linked_Metadata);
    for (const WideStringList& row : table)
        EXPECT_EQ(row.Get_Item(3), u"Y YTY");
    // Numbers in names count from 0 and display names from 1, so Programme0 reads "Programme #1".
    // "Object1 Gain" stands under Object1, so only " Gain" remains, with one space for its level.
    EXPECT_EQ(table[0].Get_Item(4), u"Programme #1");
    EXPECT_EQ(table[5].Get_Item(4), u"Object #2");
    EXPECT_EQ(table[6].Get_Item(4), u" Gain");
}

TEST(StreamFilter, SwitchingExpansionOffRestoresTheFilledRows) {
    Use_Default_Language();
    Field_Pairs fields = Linked_Metadata;
    Stream_Filter filter;
    Stream_Filter::Extra_Field_Tables tables;
    tables[Audio].push_back(Table(fields));
    WideStringList short_row;
    short_row.push_back(u"Short");
    tables[Audio][0].push_back(short_row); // fewer than five cells
    // A second kind without any links makes the final comparison cover more than the audio tables.
    tables[0].push_back(Table({{u"Plain", u"1"}}));

    filter.Expand_Linked_Fields(&tables);
    // Copied after the first pass, so it already holds the display names; this is the state that
    // switching off must bring back.
    const Stream_Filter::Extra_Field_Tables filled = tables;

    filter.Set_File_ExpandSubs(true);
    EXPECT_TRUE(filter.Get_File_ExpandSubs());
    // The 7 linked rows expand to 10, as in the level-by-level test. The short row is left out of
    // the expansion, yet it has to return when the switch goes off, since the last loop compares
    // whole tables.
    EXPECT_EQ(tables[Audio][0].size(), 10U);
    EXPECT_EQ(tables[Audio][0].Find_Row(u"Short"), WideStringTable::No_Index);
    // Running the step again on the same tables expands the rows the parser filled, not the expansion.
    filter.Expand_Linked_Fields(&tables);
    EXPECT_EQ(tables[Audio][0].size(), 10U);

    filter.Set_File_ExpandSubs(false);
    EXPECT_FALSE(filter.Get_File_ExpandSubs());
    for (std::size_t kind = 0; kind < tables.size(); ++kind) {
        ASSERT_EQ(tables[kind].size(), filled[kind].size());
        for (std::size_t stream = 0; stream < tables[kind].size(); ++stream)
            EXPECT_TRUE(tables[kind][stream].Is_Equal(filled[kind][stream])) << kind << " " << stream;
    }
}

TEST(StreamFilter, NewTablesNeverReceiveRowsOfEarlierOnes) {
    Use_Default_Language();
    Stream_Filter filter;
    filter.Set_File_ExpandSubs(true);
    Stream_Filter::Extra_Field_Tables first;
    first[Audio].push_back(Table(Linked_Metadata));
    filter.Expand_Linked_Fields(&first);

    Stream_Filter::Extra_Field_Tables second;
    second[Audio].push_back(Table({{u"Other", u"1"}}));
    // This call makes the second tables the remembered ones, so the switch below acts on them and
    // no longer on the first.
    filter.Expand_Linked_Fields(&second);
    filter.Set_File_ExpandSubs(false);
    EXPECT_EQ(Fields_Of(second[Audio][0]), Field_Pairs({{u"Other", u"1"}}));
    // The first tables keep their expansion: they are no longer the ones remembered.
    EXPECT_EQ(first[Audio][0].size(), 10U);

    // Forgotten tables are left alone by later switches.
    filter.Forget_Extra_Field_Tables(&first);
    filter.Set_File_ExpandSubs(true);
    EXPECT_EQ(second[Audio][0].size(), 1U);
    filter.Forget_Extra_Field_Tables(&second);
    // The edit serves as a marker: restoring remembered rows would put "Other" back over it.
    second[Audio][0][0][0] = u"Changed";
    filter.Set_File_ExpandSubs(false);
    EXPECT_EQ(second[Audio][0][0].Get_Item(0), u"Changed");
}

TEST(StreamFilter, ExpansionWithoutTablesDoesNothing) {
    Stream_Filter filter;
    // No tables have been passed yet, so both the switch and the call without an argument have
    // nothing to work on; only the setting is kept.
    filter.Set_File_ExpandSubs(true);
    filter.Expand_Linked_Fields();
    EXPECT_TRUE(filter.Get_File_ExpandSubs());
}

TEST(StreamFilter, LinkRowsWithoutElementsOrPositionsLeaveNothing) {
    const WideStringTable table = Expanded({
        {u"Content0 LinkedTo_Object_Pos", u"7 + x + 2-y + "},
        {u"Content0 LinkedTo_Object_Pos/String", u"Object #8"},
        {u"Content0 LinkedTo_Thing", u"kept? no"},
        {u"A LinkedTo_", u"short"},
        {u"Object10", u""},
        {u"Object10 Gain", u"1"},
    });
    // In "7 + x + 2-y + " no part leads to an element: there is no Object7, and the rest are not
    // usable positions. Both this row and "LinkedTo_Thing" vanish, while "A LinkedTo_", with
    // nothing after the prefix, stays as an ordinary row. The "/String" row also stays, hidden,
    // although its link found nothing.
    const Field_Pairs expected = {
        {u"Content0 LinkedTo_Object_Pos/String", u"Object #8"},
        {u"A LinkedTo_", u"short"},
        {u"Object10", u""},
        {u"Object10 Gain", u"1"},
    };
    EXPECT_EQ(Fields_Of(table), expected);
    EXPECT_EQ(table[0].Get_Item(3), u"N NT");
}

TEST(StreamFilter, ElementRunStopsAtAnotherElement) {
    // Object1 is followed by Object10: the run of Object1 ends there although the name begins the same way.
    const WideStringTable table = Expanded({
        {u"Content0 LinkedTo_Object_Pos", u"1"},
        {u"Object1", u""},
        {u"Object1 Gain", u"1"},
        {u"Object10", u""},
        {u"Object10 Gain", u"10"},
    });
    ASSERT_GE(table.size(), 2U);
    EXPECT_EQ(Fields_Of(table)[0], std::make_pair(WideString(u" Object1"), WideString()));
    EXPECT_EQ(Fields_Of(table)[1], std::make_pair(WideString(u" Object1 Gain"), WideString(u"1")));
    // The third row is already the element's own, so the copied run was just two rows; a match on
    // the beginning of the name would have put " Object10" here.
    EXPECT_EQ(table[2].Get_Item(0), u"Object1");
}

TEST(StreamFilter, CopiesOfLinkedElementsAreBounded) {
    // One link naming the same large element many times.
    Field_Pairs fields;
    // Position 0 is named 250 times and Object0 has 601 rows, so copying without a bound would
    // give 150250 rows.
    WideString positions = u"0";
    for (int i = 1; i < 250; ++i)
        positions += u" + 0";
    fields.emplace_back(u"Content0 LinkedTo_Object_Pos", positions);
    fields.emplace_back(u"Object0", u"");
    for (int i = 0; i < 600; ++i)
        fields.emplace_back(u"Object0 Field" + WideString().Format_Int32u(i), u"");
    const WideStringTable table = Expanded(fields);
    EXPECT_LE(table.size(), Stream_Filter::Expansion_Copy_Max + fields.size());
    // The lower limit shows that copying really ran up to the bound instead of giving up early.
    EXPECT_GE(table.size(), Stream_Filter::Expansion_Copy_Max);
    // The walk goes on after the bound: the element's own rows are kept.
    EXPECT_EQ(table.back().Get_Item(0), u"Object0 Field599");
}

TEST(StreamFilter, AlternativeTakesItsValuesAndFields) {
    const WideStringTable table = Expanded({
        {u"Content0 LinkedTo_Object_Pos", u"1-2"},
        {u"Object1", u""},
        {u"Object1 Gain", u"0"},
        {u"Object1 Alt3 Gain", u"-9"},
        {u"Object1 Alt2 Gain", u"-6"},
        {u"Object1 Alt2 Label", u"alternative"},
    });
    // "1-2" means object 1 with its alternative 2. Gain exists in both, so the copy takes -6 in
    // place of 0 and carries "-Alt2" in its name. Label exists only in the alternative and is
    // added as a plain field, and the Alt3 row is copied as it stands. The element's own rows
    // follow unchanged.
    const Field_Pairs expected = {
        {u" Object1-Alt2", u""},
        {u" Object1-Alt2 Gain", u"-6"},
        {u" Object1 Alt3 Gain", u"-9"},
        {u" Object1 Label", u"alternative"},
        {u"Object1", u""},
        {u"Object1 Gain", u"0"},
        {u"Object1 Alt3 Gain", u"-9"},
        {u"Object1 Alt2 Gain", u"-6"},
        {u"Object1 Alt2 Label", u"alternative"},
    };
    EXPECT_EQ(Fields_Of(table), expected);
}

TEST(StreamFilter, AlternativePolarPositionReplacesChannelLayout) {
    const WideStringTable table = Expanded({
        {u"Content0 LinkedTo_Object_Pos", u"1-1"},
        {u"Object1", u""},
        {u"Object1 ChannelLayout", u"L R"},
        {u"Object1 Position_Polar", u"0, 0"},
        {u"Object1 Alt1 Position_Polar", u"30, 0"},
    });
    // Object1 has three plain rows, but only two are copied: the alternative brings its own polar
    // position, so ChannelLayout is left out and "30, 0" replaces "0, 0".
    ASSERT_GE(table.size(), 2U);
    EXPECT_EQ(Fields_Of(table)[0], std::make_pair(WideString(u" Object1-Alt1"), WideString()));
    EXPECT_EQ(Fields_Of(table)[1], std::make_pair(WideString(u" Object1-Alt1 Position_Polar"), WideString(u"30, 0")));
    EXPECT_EQ(table[2].Get_Item(0), u"Object1");
}

TEST(StreamFilter, ComplementaryLinkRenamesObjects) {
    const WideStringTable table = Expanded({
        {u"Object0 LinkedTo_ComplementaryObject_Pos", u"1"},
        {u"Object1", u""},
        {u"Object1 Gain", u"2"},
    });
    ASSERT_GE(table.size(), 2U);
    // Unlike the copies made for an ordinary object link, these have no leading space; the renamed
    // element stands at the top level.
    EXPECT_EQ(table[0].Get_Item(0), u"ComplementaryObject1");
    EXPECT_EQ(table[1].Get_Item(0), u"ComplementaryObject1 Gain");
}

TEST(StreamFilter, DisplayNames) {
    Use_Default_Language();
    // The order of the rows is part of the test: a name is shortened or numbered according to the
    // rows around it. "Track09 Sub Deep" loses both parents and gets two spaces, while Object99,
    // with no row below it, keeps its name.
    const struct {
        const char16_t* Name;
        const char16_t* Display;
    } rows[] = {
        {u"Object1-Alt2", u"Object #2 Alt #3"}, // heads the next row
        {u"Object1-Alt2 ChannelLayout", u" Channel layout"},
        {u"Track09", u"Track #10"},
        {u"Track09 Sub", u" Sub"},
        {u"Track09 Sub Deep", u"  Deep"},
        {u"Track09 Sub Other", u"  Other"}, // beside a row shown under "Track09 Sub"
        {u"Object99", u"Object99"}, // heads nothing: kept whole
        {u"Item1_", u"Item1"},
        {u"Name-x", u"Name-x"},
        {u"  Indented Word", u"   Word"}, // one space per level
        {u"Lonely Word", u"Lonely Word"}, // no parent of that name
        // Names that only begin alike are fields of their own (a DVD menu's lists).
        {u"List (Audio)", u"List (Audio)"},
        {u"List (Subtitles 4/3)", u"List (Subtitles 4/3)"},
        {u"List (Subtitles Wide)", u"List (Subtitles Wide)"},
        {u"List (Subtitles Pan&Scan)", u"List (Subtitles Pan&Scan)"},
    };
    Stream_Filter filter;
    Stream_Filter::Extra_Field_Tables tables;
    tables[Audio].resize(1);
    for (const auto& row : rows)
        tables[Audio][0].push_back(Row(row.Name));
    filter.Expand_Linked_Fields(&tables);
    // Expansion is off, so no row is added or dropped and index i means the same row in both
    // lists.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(tables[Audio][0][i].Get_Item(4), rows[i].Display) << WideString(rows[i].Name).Encode_Utf8();
}

} // namespace stream_filter_test
