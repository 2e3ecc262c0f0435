/*
 * Checks that File__Base counts streams and fields, and reads them by index or by name, over
 * tables built by hand. Base_Fixture fills a value list and an extra-field table for one Video
 * stream and lends both to the base through Attach_Analysis. The field definitions of the global
 * configuration decide the row numbers: defined fields come first and extra fields follow. The
 * last test covers who owns the tables and which attachment counts.
 */
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Base.h"

#include <gtest/gtest.h>

namespace file__base_test {

namespace {

using orbicle::File__Base;
using orbicle::InfoColumn;
using orbicle::No_Value;
using orbicle::Stream_Extra_Tables;
using orbicle::Stream_Value_Lists;
using orbicle::StreamKind;

// Also the index of the first extra field: with N defined rows, 0 to N-1 are defined fields, N is
// Extra_One and N+1 the shadowed row.
std::uint64_t Video_Rows() {
    return orbicle::Global_Config::Instance().Get_Field_Definitions(StreamKind::Video)->size();
}

// The fields of a stream are counted and read through the fixed row index; it must hold the configuration's rows,
// name by name, in every kind.
TEST(File__Base, RowIndexHoldsTheRowsOfTheDefinitions) {
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        const orbicle::Field_Definitions_Ref definitions =
            orbicle::Global_Config::Instance().Get_Field_Definitions(kind);
        const orbicle::Field_Rows& rows = orbicle::Field_Rows::Of(kind);
        // Fatal on a mismatch, because the loop below indexes the definitions with rows counted by
        // the other table.
        ASSERT_EQ(rows.Size(), definitions->size()) << k;
        for (std::uint64_t row = 0; row < rows.Size(); ++row)
            ASSERT_EQ(rows.Name(row), (*definitions)[row][0].Encode_Utf8()) << k << " " << row;
    }
}

// A base with one Video stream holding the value "42" in its first defined field and two extra fields.
struct Base_Fixture {
    // The tables are declared before Base so that they are destroyed after it; Base works on
    // pointers to them.
    Stream_Value_Lists Values;
    Stream_Extra_Tables Extras;
    File__Base Base;

    Base_Fixture() {
        // The reset comes before Video_Rows() is first asked, since the value list is built from
        // that number.
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Values[1].emplace_back(Video_Rows());
        Values[1][0].Get_Item_Growing(0) = u"42";
        Extras[1].emplace_back();
        vosk::WideStringTable& extra = Extras[1][0];
        extra.resize(2);
        // Cell 0 is the field's name and cell 1 its text, which is what the reads by index and by
        // name return.
        for (const char16_t* cell : {u"Extra_One", u"One", u"", u"Y NT", u"Extra one"})
            extra[0].push_back(cell);
        // An extra row carrying the name of a defined field: the definition shadows it.
        const vosk::WideString defined =
            (*orbicle::Global_Config::Instance().Get_Field_Definitions(StreamKind::Video))[0][0];
        extra[1].push_back(defined);
        extra[1].push_back(u"Shadowed");
        Base.Attach_Analysis(nullptr, nullptr, &Values, &Extras);
    }
};

TEST(FileBase, CountsStreamsAndFields) {
    Base_Fixture fixture;
    EXPECT_EQ(fixture.Base.Count_Streams(StreamKind::Video), 1u);
    EXPECT_EQ(fixture.Base.Count_Streams(StreamKind::Audio), 0u);
    // Both extra rows count, even the one a definition shadows by name.
    EXPECT_EQ(fixture.Base.Count_Streams(StreamKind::Video, 0), Video_Rows() + 2);
    EXPECT_EQ(fixture.Base.Count_Streams(StreamKind::Video, 1), 0u);
    EXPECT_EQ(fixture.Base.Count_Streams(StreamKind::None), 0u);
    File__Base detached;
    EXPECT_EQ(detached.Count_Streams(StreamKind::General), 0u);
}

TEST(FileBase, ReadsDefinedAndExtraFieldsByIndex) {
    Base_Fixture fixture;
    File__Base& base = fixture.Base;
    const std::uint64_t rows = Video_Rows();
    EXPECT_EQ(base.Get_Field_By_Index(StreamKind::Video, 0, 0), u"42");
    EXPECT_EQ(base.Get_Field_By_Index(StreamKind::Video, 0, rows), u"One");
    EXPECT_EQ(base.Get_Field_By_Index(StreamKind::Video, 0, rows, InfoColumn::Name), u"Extra_One");
    EXPECT_TRUE(base.Get_Field_By_Index(StreamKind::Video, 0, rows + 2).empty());
    EXPECT_TRUE(base.Get_Field_By_Index(StreamKind::Video, 1, 0).empty());
    EXPECT_TRUE(base.Get_Field_By_Index(StreamKind::None, 0, 0).empty());
    // Out of range answers the one shared empty text, never a copy.
    EXPECT_EQ(&base.Get_Field_By_Index(StreamKind::Video, 5, 0), &orbicle::Global_Config::Get_Empty_String());
}

TEST(FileBase, ReadsByNameWithDefinitionsShadowingExtraFields) {
    Base_Fixture fixture;
    File__Base& base = fixture.Base;
    const vosk::WideString defined =
        (*orbicle::Global_Config::Instance().Get_Field_Definitions(StreamKind::Video))[0][0];
    // The second extra row has this name too and holds "Shadowed"; getting "42" shows that the
    // definitions are searched first.
    EXPECT_EQ(base.Get_Field_By_Name(StreamKind::Video, 0, defined), u"42");
    EXPECT_EQ(base.Get_Field_By_Name(StreamKind::Video, 0, u"Extra_One"), u"One");
    EXPECT_TRUE(base.Get_Field_By_Name(StreamKind::Video, 0, u"Missing").empty());
    // A read of a column the extra row lacks lengthens the row.
    EXPECT_TRUE(base.Get_Field_By_Name(StreamKind::Video, 0, u"Extra_One", InfoColumn::Group).empty());
    // The row began with five cells, so a mere read by name changes the table that the caller
    // lent.
    EXPECT_EQ(fixture.Extras[1][0][0].size(), 9u);
}

TEST(FileBase, FirstAttachmentHoldsAndLentTablesSurviveTheParser) {
    Stream_Value_Lists values;
    Stream_Extra_Tables extras;
    values[0].emplace_back();
    {
        File__Base base;
        base.Attach_Analysis(nullptr, nullptr, &values, &extras);
        EXPECT_FALSE(base.Owns_Stream_Tables);
        File__Base owner;
        int config_stand_in = 0;
        // Attached without tables, the base owns its own, and this first attachment is the one
        // that stays.
        owner.Attach_Analysis(reinterpret_cast<orbicle::Analysis_Config*>(&config_stand_in), nullptr);
        EXPECT_TRUE(owner.Owns_Stream_Tables);
        owner.Attach_Analysis(nullptr, nullptr, &values, &extras); // ignored: already attached
        EXPECT_NE(owner.Stream_Values, &values);
    }
    // Both parsers are gone here, and the lent table still holds its one entry.
    EXPECT_EQ(values[0].size(), 1u);
}

} // namespace

} // namespace file__base_test
