/*
 * Exercises the ways of putting a value into the stream tables, by row number, by name, as a typed
 * number or as a list, and what happens to the text on its way in. A value for a stream that does
 * not exist yet waits in Pending_Fields, indexed by the number of its kind, and moves into the
 * table when the stream is created. Names without a definition become extra rows behind the
 * defined ones, so Rows(kind) is the position of the first extra row. Unless a fill asks to
 * replace, a second value is joined to the first, and the tests pass true wherever they need a
 * fresh value. The last tests cover the formatting helpers, the change counter and the fixed row
 * numbers.
 */
#include "Fill_Test_Support.h"

#include "framework/Field_Rows.h"
#include "framework/Fill_Helpers.h"
#include "framework/Stream_Table_Changes.h"

#include <functional>
#include <string>

namespace fill_test {
namespace field_fill_test {
namespace {

using Field_Fill = Fill_Test;

// The placeholder is dropped on each route: a defined field by name, an extra field, a row number
// and a stream still to come.
TEST_F(Field_Fill, PlaceholderIsNeverStored) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Format", u"N/A");
    Set(StreamKind::Video, 0, "Custom_Thing", u"N/A");
    Parser.Fill_Field(StreamKind::Video, 0, Row(StreamKind::Video, "Width"), u"N/A");
    Set(StreamKind::Audio, 0, "Format", u"N/A"); // pending: nothing waits either
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Width"), u"");
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video, 0), Rows(StreamKind::Video)); // no extra row
    EXPECT_TRUE(Parser.Pending_Fields[2].empty());
}

// A second fill joins its text to the first, and a fill with replace discards what was there.
TEST_F(Field_Fill, SecondValueIsJoinedWithTagSeparator) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Format", u"AVC");
    Set(StreamKind::Video, 0, "Format", u"DV");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"AVC / DV");
    Set(StreamKind::Video, 0, "Format", u"MPEG-4 Visual", true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format"), u"MPEG-4 Visual");
    // The separator is read when values are joined, so the change reaches later fills without
    // touching stored text.
    orbicle::Global_Config::Instance().Set_TagSeparator(u" | ");
    Set(StreamKind::Video, 0, "Encoder_Note", u"a");
    Set(StreamKind::Video, 0, "Encoder_Note", u"b");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Encoder_Note"), u"a | b");
}

// The text is cleaned before it is stored, and what is left decides whether there is anything to
// store.
TEST_F(Field_Fill, CleansControlCharactersAndByteOrderMarks) {
    Parser.Create_Stream(StreamKind::General);
    const std::uint64_t title = Row(StreamKind::General, "Movie");
    struct Case {
        std::u16string In;
        std::u16string Out;
    };
    // A leading U+FFFE is a byte-order mark read in the wrong byte order, so the units after it
    // are swapped back: 0x4100 becomes 0x0041, "A".
    const Case cases[] = {
        {u"A\u0007B\tC", u"A\uFFFDB\tC"},     // BEL replaced, TAB kept
        {u"\u0085x\u007F", u"\uFFFDx\uFFFD"}, // C1 control and DEL
        {u"\uFEFF\uFEFFName", u"Name"},       // leading byte-order marks dropped
        {u"\uFFFE\u4100\u4200", u"AB"},       // swapped text restored
        {u"\uFEFF", u""},                     // marks only: nothing
    };
    for (const Case& c : cases) {
        // Replacing keeps the cases apart. It also lets the last one empty the field, so "Kept"
        // below is stored alone.
        Parser.Fill_Field(StreamKind::General, 0, title, vosk::WideString(c.In), true);
        EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::General, 0, title), vosk::WideString(c.Out));
    }
    Parser.Fill_Field(StreamKind::General, 0, title, u"Kept");
    Parser.Fill_Field(StreamKind::General, 0, title, u"\uFEFF"); // empty without replace: unchanged
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::General, 0, title), u"Kept");
}

TEST_F(Field_Fill, LineBreaksBecomeTheReplacementText) {
    Parser.Create_Stream(StreamKind::General);
    // "\r\n" counts as one break, and the break at the end leaves no separator behind.
    Set(StreamKind::General, 0, "Lyrics", u"one\r\ntwo\rthree\nfour\n");
    EXPECT_EQ(Get(StreamKind::General, 0, "Lyrics"), u"one / two / three / four");
    Set(StreamKind::General, 0, "Side_Note", u"a\nb");
    EXPECT_EQ(Get(StreamKind::General, 0, "Side_Note"), u"a / b");
}

// Values filled before their stream exists follow the same joining and replacing rules: BitDepth
// ends as "24", not "16 / 24".
TEST_F(Field_Fill, PendingFillAppearsWhenStreamIsCreated) {
    const std::uint64_t format = Row(StreamKind::Audio, "Format");
    Parser.Fill_Field(StreamKind::Audio, 0, format, u"PCM");
    Parser.Fill_Field(StreamKind::Audio, 0, Row(StreamKind::Audio, "BitDepth"), u"16");
    Parser.Fill_Field(StreamKind::Audio, 0, Row(StreamKind::Audio, "BitDepth"), u"24", true); // overwrites
    Set(StreamKind::Audio, 0, "Vendor_Box", u"x");
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Audio), 0u);
    // The reference form also looks among the waiting values, so a parser can read back what it
    // has filled before the stream is there.
    EXPECT_EQ(Parser.Query_Field_By_Index_Ref(StreamKind::Audio, 0, format), u"PCM");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, format), u""); // the copy form sees streams only
    EXPECT_EQ(Parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Vendor_Box"), u"x");
    // Waiting values belong to one stream number; those for stream 0 do not show up for stream 1.
    EXPECT_EQ(Parser.Query_Field_By_Name_Ref(StreamKind::Audio, 1, "Vendor_Box"), u"");

    // Creation hands the waiting values over and empties the list, so a later stream of this kind
    // cannot receive them again.
    ASSERT_EQ(Parser.Create_Stream(StreamKind::Audio), 0u);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Format"), u"PCM");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "BitDepth"), u"24");
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Vendor_Box"), u"x");
    EXPECT_TRUE(Parser.Pending_Fields[2].empty());
}

// A value given without a kind waits under None and goes to the next stream created, whatever its
// kind, together with its options.
TEST_F(Field_Fill, ValuesWithoutKindGoToTheFirstStreamCreated) {
    Set(StreamKind::None, 0, "Vendor_Box", u"x");
    Parser.Set_Field_Options(StreamKind::None, 0, "Vendor_Box", "N NTY");
    Parser.Create_Stream(StreamKind::Video);
    // By now the value must have left both lists it could wait in: entry 7 for None and entry 1
    // for Video.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Vendor_Box"), u"x");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, Rows(StreamKind::Video), InfoColumn::Flags), u"N NTY");
    EXPECT_TRUE(Parser.Pending_Fields[7].empty());
    EXPECT_TRUE(Parser.Pending_Fields[1].empty());
    EXPECT_TRUE(Parser.Pending_Field_Options[7].empty());
    EXPECT_EQ(Parser.Pending_Fields[0].size(), 1u); // "VideoCount", waiting for the General stream
    // A value without a kind that arrives while a kind waits joins that kind.
    Set(StreamKind::Audio, 0, "Format", u"AAC");
    // Audio already has a waiting value, so this one goes to the audio stream and not to whichever
    // stream comes next.
    Set(StreamKind::None, 0, "Vendor_Box", u"y");
    Parser.Create_Stream(StreamKind::Audio);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Vendor_Box"), u"y");
}

// The fraction is chosen from the full rate, before it is rounded to the text.
TEST_F(Field_Fill, FloatFrameRateGivesItsFraction) {
    struct Case {
        double Rate;
        const char16_t* Text;
        const char16_t* Num;
        const char16_t* Den;
    };
    // 30000 / 1001 and 29.97 both print as "29.970" but differ in the fifth decimal, which is
    // enough to pick 30000/1001 for one and 29970/1000 for the other. A rate that fits no known
    // fraction, such as 12.345, leaves both fields empty.
    const Case cases[] = {
        {30000.0 / 1001, u"29.970", u"30000", u"1001"},
        {25.0, u"25.000", u"25", u"1"},
        {29.97, u"29.970", u"29970", u"1000"},
        {24000.0 / 1001, u"23.976", u"24000", u"1001"},
        {12.345, u"12.345", u"", u""},
    };
    const std::uint64_t rate = Row(StreamKind::Video, "FrameRate");
    for (const Case& c : cases) {
        Parser.Clear_All_Streams();
        Parser.Create_Stream(StreamKind::Video);
        Parser.Fill_Field_Float(StreamKind::Video, 0, rate, c.Rate, 3);
        EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate"), c.Text) << c.Rate;
        EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Num"), c.Num) << c.Rate;
        EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Den"), c.Den) << c.Rate;
    }
    // A later rate replaces the fraction instead of joining a second one.
    Parser.Fill_Field_Float(StreamKind::Video, 0, rate, 25.0, 3, true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Num"), u"25");
    EXPECT_EQ(Get(StreamKind::Video, 0, "FrameRate_Den"), u"1");
}

// A description that holds an ISAN is moved to the ISAN field and not kept as a description as
// well.
TEST_F(Field_Fill, IsanDescriptionFillsIsan) {
    Parser.Create_Stream(StreamKind::General);
    const std::u16string isan = u"ISAN 0000-0000-3A8D-0000-Z-0000-0000-6";
    // Five characters of prefix and 33 of number; the check catches a slip in the literal before
    // the fill is judged.
    ASSERT_EQ(isan.size(), 38u);
    Set(StreamKind::General, 0, "Description", isan.c_str());
    EXPECT_EQ(Get(StreamKind::General, 0, "ISAN"), vosk::WideString(isan.substr(5)));
    EXPECT_EQ(Get(StreamKind::General, 0, "Description"), u"");
    // The prefix alone is not enough: text of another form stays in the description.
    Set(StreamKind::General, 0, "Description", u"ISAN is not this");
    EXPECT_EQ(Get(StreamKind::General, 0, "Description"), u"ISAN is not this");
}

// Titles are compared with the one held before they are joined. A new title that begins with the
// old one takes its place, a title that the old one begins with adds nothing, and a blank one is
// ignored. Only a different title is joined.
TEST_F(Field_Fill, TitlesAreTrimmedAndExtended) {
    Parser.Create_Stream(StreamKind::General);
    Set(StreamKind::General, 0, "Title", u"  Holiday \n");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday");
    Set(StreamKind::General, 0, "Title", u"Holiday 2019");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday 2019");
    Set(StreamKind::General, 0, "Title", u"Holiday");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday 2019");
    Set(StreamKind::General, 0, "Title", u" \t ");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday 2019");
    Set(StreamKind::General, 0, "Title", u"Other");
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday 2019 / Other");
    // A replacing fill stores its text, even one that the old text begins with.
    Set(StreamKind::General, 0, "Title", u"Holiday", true);
    EXPECT_EQ(Get(StreamKind::General, 0, "Title"), u"Holiday");
}

// With splitting on, the text is cut at each "@" into profile, level and tier, and the level loses
// its "L": "L4.1" becomes "4.1".
TEST_F(Field_Fill, ProfileTextIsSplitWhenAsked) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Format_Profile", u"Main@L4.1@High");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Profile"), u"Main@L4.1@High");
    // Starts over, since the second fill would otherwise be joined to the text stored unsplit.
    Parser.Clear_All_Streams();
    Parser.Create_Stream(StreamKind::Video);
    orbicle::Global_Config::Instance().Set_Format_Profile_Split(true);
    Set(StreamKind::Video, 0, "Format_Profile", u"Main@L4.1@High");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Profile"), u"Main");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Level"), u"4.1");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Tier"), u"High");
    // A list of several profiles is stored whole, because one level field could not say which
    // profile it belongs to.
    Set(StreamKind::Video, 0, "Format_Profile", u"High@L4 / Main@L3", true);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Format_Profile"), u"High@L4 / Main@L3");
}

// The same fill is made twice, and only the setting in between decides whether the value is
// stored.
TEST_F(Field_Fill, DeprecatedFieldsNeedLegacy) {
    Parser.Create_Stream(StreamKind::General);
    Set(StreamKind::General, 0, "Codec_Settings", u"x");
    EXPECT_EQ(Get(StreamKind::General, 0, "Codec_Settings"), u"");
    orbicle::Global_Config::Instance().Set_Legacy(true);
    Set(StreamKind::General, 0, "Codec_Settings", u"x");
    EXPECT_EQ(Get(StreamKind::General, 0, "Codec_Settings"), u"x");
}

TEST_F(Field_Fill, ColourFieldsStateTheirSource) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "colour_primaries", u"BT.709");
    EXPECT_EQ(Get(StreamKind::Video, 0, "colour_primaries_Source"), u"Container");
    // The origin is looked up at each fill: the initial value gives "Container", 1 gives "Stream".
    Parser.Value_Origin = 1;
    Set(StreamKind::Video, 0, "MaxCLL", u"1000");
    EXPECT_EQ(Get(StreamKind::Video, 0, "MaxCLL_Source"), u"Stream");
    Set(StreamKind::Video, 0, "colour_primaries", u"BT.2020");
    EXPECT_EQ(Get(StreamKind::Video, 0, "colour_primaries_Source"), u"Container"); // already stated
}

// The first word of a name is its group. A new extra field goes behind the last row of its group
// and not to the end of the table, so "Alpha Detail" lands before "Beta" although it came later.
TEST_F(Field_Fill, ExtraFieldsKeepRelatedNamesTogether) {
    Parser.Create_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, "Alpha", u"1");
    Set(StreamKind::Video, 0, "Beta", u"2");
    Set(StreamKind::Video, 0, "Alpha Detail", u"3");
    Set(StreamKind::Video, 0, "Alpha Detail More", u"4");
    const std::uint64_t defined = Rows(StreamKind::Video);
    const char16_t* expected[] = {u"Alpha", u"Alpha Detail", u"Alpha Detail More", u"Beta"};
    ASSERT_EQ(Parser.Count_Streams(StreamKind::Video, 0), defined + 4);
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, defined + i, InfoColumn::Name), expected[i]);
    // An extra field filled without options of its own gets these flags.
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Video, 0, defined, InfoColumn::Flags), u"Y NT");
    // "Count" covers defined and extra rows and must follow each insertion and removal.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Count"), vosk::Make_WideString_Int64u(defined + 4));
    // The name index stays right for the rows behind an insertion.
    EXPECT_EQ(Get(StreamKind::Video, 0, "Beta"), u"2");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Alpha Detail More"), u"4");
    // An empty value with replace removes the row.
    Set(StreamKind::Video, 0, "Alpha Detail", u"", true);
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Video, 0), defined + 3);
    EXPECT_EQ(Get(StreamKind::Video, 0, "Beta"), u"2");
    EXPECT_EQ(Get(StreamKind::Video, 0, "Count"), vosk::Make_WideString_Int64u(defined + 3));

    Parser.Create_Stream(StreamKind::Other);
    Set(StreamKind::Other, 0, "Codec", u"x");
    // The row count equals the definitions, so this fill added no extra row.
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Other, 0), Rows(StreamKind::Other));
}

TEST_F(Field_Fill, FieldOptionsApplyToExtraFieldsOnly) {
    Parser.Create_Stream(StreamKind::Audio);
    Parser.Set_Field_Options(StreamKind::Audio, 0, "Format", "N NT"); // defined: ignored
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Audio, 0), Rows(StreamKind::Audio));
    // Options for an unknown name create its row with an empty value, so that they are kept until
    // a value arrives.
    Parser.Set_Field_Options(StreamKind::Audio, 0, "Loudness_Note", "N NTY");
    const std::uint64_t row = Rows(StreamKind::Audio);
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, InfoColumn::Name), u"Loudness_Note");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, InfoColumn::Value), u"");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, InfoColumn::Flags), u"N NTY");
    // Later options replace the earlier ones, unlike values, which are joined.
    Parser.Set_Field_Options(StreamKind::Audio, 0, "Loudness_Note", "Y NFN");
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 0, row, InfoColumn::Flags), u"Y NFN");

    // Options can wait for a stream just as values can, here given ahead of both the value and the
    // stream.
    Parser.Set_Field_Options(StreamKind::Audio, 1, "Later_Note", "N NIY");
    Set(StreamKind::Audio, 1, "Later_Note", u"5");
    Parser.Create_Stream(StreamKind::Audio);
    EXPECT_EQ(Parser.Query_Field_By_Index(StreamKind::Audio, 1, row, InfoColumn::Flags), u"N NIY");

    Set(StreamKind::Audio, 5, "Dropped", u"1");
    // Drops what waits for streams that never came and forgets the last stream kind, so nothing
    // leaks into what is parsed next.
    Parser.Reset_Pending_Fields();
    EXPECT_TRUE(Parser.Pending_Fields[2].empty());
    EXPECT_EQ(Parser.Last_Stream_Kind, StreamKind::None);
}

// One number stands for the same field in different kinds, and the result is that kind's own row.
// A number with no row for the kind, a negative one and the kind None all give No_Value, which
// callers must test before using it as a row.
TEST_F(Field_Fill, GenericNumbersNameEachKindsRow) {
    using orbicle::File__Analyze;
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Audio, 42), Row(StreamKind::Audio, "BitRate"));
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Video, 0), Row(StreamKind::Video, "Format"));
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Other, 42), No_Value);
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Image, 26), No_Value);
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Menu, 52), No_Value); // a field, but no number
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::None, 0), No_Value);
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Video, 10), No_Value);
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Video, 135), No_Value);
    EXPECT_EQ(File__Analyze::Get_Generic_Field_Index(StreamKind::Video, -1), No_Value);
}

// The numeric fills turn the number into text first: radix 16 gives upper-case digits, and a float
// keeps its requested decimals even when they are zeros, so 25 becomes "25.000".
TEST_F(Field_Fill, TypedFillsWriteUpperCaseDigits) {
    Parser.Create_Stream(StreamKind::General);
    Parser.Fill_Field_By_Name_UInt32(StreamKind::General, 0, "Hex_Value", 255, 16);
    Parser.Fill_Field_By_Name_Int64(StreamKind::General, 0, "Negative", -5);
    Parser.Fill_Field_By_Name_Float32(StreamKind::General, 0, "Rate_A", 23.976F, 3);
    Parser.Fill_Field_By_Name_Float32(StreamKind::General, 0, "Rate_B", 25.0F, 3);
    Parser.Fill_Field_UInt16(StreamKind::General, 0, Row(StreamKind::General, "Movie"), 255, 16);
    EXPECT_EQ(Get(StreamKind::General, 0, "Hex_Value"), u"FF");
    EXPECT_EQ(Get(StreamKind::General, 0, "Negative"), u"-5");
    EXPECT_EQ(Get(StreamKind::General, 0, "Rate_A"), u"23.976");
    EXPECT_EQ(Get(StreamKind::General, 0, "Rate_B"), u"25.000");
    EXPECT_EQ(Get(StreamKind::General, 0, "Movie"), u"FF");
    EXPECT_EQ(orbicle::Make_WideString_Int64s(-5), u"-5");
}

// Values and notes are paired by position. The empty second value is skipped together with its
// note "x", and the empty third note leaves "c" without brackets.
TEST_F(Field_Fill, ListFillAddsNotes) {
    Parser.Create_Stream(StreamKind::Audio);
    vosk::WideStringList values, notes;
    for (const char16_t* value : {u"a", u"", u"c"})
        values.push_back(value);
    for (const char16_t* note : {u"first", u"x", u""})
        notes.push_back(note);
    Parser.Fill_Field_By_Name_List(StreamKind::Audio, 0, "Presentations", values, notes);
    EXPECT_EQ(Get(StreamKind::Audio, 0, "Presentations"), u"a (first) / c");
}

// The share is rounded to whole percents, 45.6 to 46 and 0.7 to 1, but a very small one keeps its
// decimals, as 0.004 does. A full count gives 99.9999999999999 rather than 100, and so does a
// total of zero, which must not be divided by.
TEST(Fill_Helpers, FormatsCountsAndPercentages) {
    struct Case {
        std::uint64_t Count;
        std::uint64_t Total;
        bool Count_Only;
        const char* Text;
    };
    const Case cases[] = {
        {5, 10, false, "5 50%"},       {10, 10, false, "10 99.9999999999999%"}, {7, 1000, false, "7 1%"},
        {456, 1000, false, "456 46%"}, {4, 100000, false, "4 0.004%"},          {7, 1000, true, "7"},
        {0, 10, false, "0 0%"},        {3, 0, false, "3 99.9999999999999%"},
    };
    for (const Case& c : cases) {
        // The helper appends, so the text already there must survive in front of the result.
        std::string text = ">";
        orbicle::Format_Count_And_Percent(text, c.Count, c.Total, c.Count_Only);
        EXPECT_EQ(text, std::string(">") + c.Text);
    }
}

// The low 64 bits come first in the pair. Radix 37 has more digit values than 0-9 and A-Z can
// show, so nothing is written, except for zero, which is "0" in any radix.
TEST(Fill_Helpers, FormatsUInt128InAnyRadix) {
    std::string text;
    orbicle::Format_UInt128(text, {255, 0}, 16);
    EXPECT_EQ(text, "FF");
    text.clear();
    orbicle::Format_UInt128(text, {255, 0}, 37);
    EXPECT_EQ(text, "");
    text.clear();
    orbicle::Format_UInt128(text, {0, 0}, 37);
    EXPECT_EQ(text, "0");
    text.clear();
    // 2^64 is 16^16, a one followed by sixteen zeros, which shows that the high half is carried
    // into the digits.
    orbicle::Format_UInt128(text, {0, 1}, 16); // 2^64
    EXPECT_EQ(text, "10000000000000000");
    text.clear();
    // All bits set is 2^128 - 1, the longest decimal text the type can need.
    orbicle::Format_UInt128(text, {~0ULL, ~0ULL}, 10);
    EXPECT_EQ(text, "340282366920938463463374607431768211455");
}

// The completion ends its passes on this count, so every change of the tables must count; a store of the text
// already held does not, unless rules derive other values from it.
TEST_F(Field_Fill, TableChangesAreCounted) {
    using orbicle::Stream_Table_Changes;
    constexpr StreamKind Video = StreamKind::Video;
    constexpr StreamKind Audio = StreamKind::Audio;
    struct Step {
        const char* What;
        std::function<void()> Run;
        bool Counts;
    };
    // The steps build on each other and cannot be reordered: "value added" joins "Main" to the
    // "High" stored before it, and "emptied again" counts nothing only because the step before it
    // left the field empty. Storing the same Format again does count, since other fields are
    // derived from it.
    const Step steps[] = {
        {"stream created", [&] { Parser.Create_Stream(Video); }, true},
        {"new value", [&] { Set(Video, 0, "Format_Level", u"Main"); }, true},
        {"same value again", [&] { Set(Video, 0, "Format_Level", u"Main", true); }, false},
        {"other value", [&] { Set(Video, 0, "Format_Level", u"High", true); }, true},
        {"value added", [&] { Set(Video, 0, "Format_Level", u"Main"); }, true},
        {"empty value added", [&] { Set(Video, 0, "Format_Level", u""); }, false},
        {"emptied", [&] { Parser.Clear_Field_By_Name(Video, 0, "Format_Level"); }, true},
        {"emptied again", [&] { Parser.Clear_Field_By_Name(Video, 0, "Format_Level"); }, false},
        {"derived field, new", [&] { Set(Video, 0, "Format", u"AVC"); }, true},
        {"derived field, same value", [&] { Set(Video, 0, "Format", u"AVC", true); }, true},
        {"new extra field", [&] { Set(Video, 0, "Custom_Thing", u"x"); }, true},
        {"same extra value", [&] { Set(Video, 0, "Custom_Thing", u"x", true); }, false},
        {"extra value emptied", [&] { Parser.Clear_Field_By_Name(Video, 0, "Custom_Thing"); }, true},
        {"options", [&] { Parser.Set_Field_Options(Video, 0, "Custom_Thing", "N NT"); }, true},
        {"same options", [&] { Parser.Set_Field_Options(Video, 0, "Custom_Thing", "N NT"); }, false},
        {"extra field removed", [&] { Parser.Clear_Field(Video, 0, Rows(Video)); }, true},
        {"value for a stream to come", [&] { Set(Audio, 0, "Format", u"PCM"); }, true},
        {"second stream", [&] { Parser.Create_Stream(Audio); }, true},
        {"stream removed", [&] { Parser.Remove_Stream(Audio, 0); }, true},
    };
    for (const Step& step : steps) {
        // Only a difference is checked, not its size, because one fill may change several rows.
        const std::uint64_t before = Stream_Table_Changes;
        step.Run();
        EXPECT_EQ(Stream_Table_Changes != before, step.Counts) << step.What;
    }
    // Refilling Format with the same text left a single value, and the removed extra field left no
    // row behind.
    EXPECT_EQ(Get(Video, 0, "Format"), u"AVC");
    EXPECT_EQ(Parser.Count_Streams(Video, 0), Rows(Video));
}

// Field_Rows and the configuration's definitions must list the same names and units in the same
// order, since a row number taken from one is used in the other.
TEST(Field_Rows, MatchesTheDefinitionTables) {
    using orbicle::Field_Rows;
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    config.Reset_To_Defaults(false);
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        const Field_Rows& rows = Field_Rows::Of(kind);
        // Kept for the whole pass, because the table below is only a reference into what it holds.
        const orbicle::Field_Definitions_Ref held = config.Get_Field_Definitions(kind);
        const vosk::WideStringTable& table = *held;
        ASSERT_EQ(rows.Size(), table.size()) << k;
        for (std::uint64_t row = 0; row < table.size(); ++row) {
            ASSERT_EQ(vosk::WideString().Decode_Utf8(rows.Name(row)), table[row][0]) << k << " " << row;
            ASSERT_EQ(vosk::WideString().Decode_Utf8(rows.Unit(row)),
                      table.Get_Cell(row, orbicle::Index_Of(orbicle::InfoColumn::Unit)))
                << k << " " << row;
        }
        // The language forms follow the language field.
        const std::uint64_t language = rows[orbicle::Known_Field::Language];
        // Kinds without a language field are skipped. For the others the five forms must follow
        // directly, as they are reached by adding 1 to 5 to the language row.
        if (language != No_Value) {
            EXPECT_EQ(rows.Name(language + 1), "Language/String") << k;
            EXPECT_EQ(rows.Name(language + 5), "Language/String4") << k;
        }
    }
    // The colour fields and the distance to their "_Source" companions.
    const Field_Rows& video = Field_Rows::Of(StreamKind::Video);
    // These numbers are positions in the video table, so a definition added or removed ahead of
    // them moves them and the offsets below must move too.
    EXPECT_EQ(video.Find("colour_description_present"), 354u);
    EXPECT_EQ(video.Find("MaxFALL"), 392u);
    for (std::uint64_t row : {354u, 358u, 362u, 366u, 370u, 374u, 378u})
        EXPECT_EQ(orbicle::File__Analyze::Source_Field_Offset(row), 1u) << row;
    // Here the companion is two rows on, so the source of MaxFALL at 392 is row 394. An offset of
    // 0 means that a row has no companion.
    EXPECT_EQ(orbicle::File__Analyze::Source_Field_Offset(386), 2u);
    EXPECT_EQ(orbicle::File__Analyze::Source_Field_Offset(392), 2u);
    EXPECT_EQ(orbicle::File__Analyze::Source_Field_Offset(359), 0u); // colour_range_Source itself
    EXPECT_EQ(video.Name(359), "colour_range_Source");
}

} // namespace
} // namespace field_fill_test
} // namespace fill_test
