// Children written from one field of an analysis: nothing for an empty field or no stream, the fixed attribute
// left off when its value is empty, text in UTF-8.
#include "Report_Double.h"

#include "output/Output_Node.h"

#include <cstdint>
#include <string>

namespace output_node_field_test {

namespace {

using orbicle::Global_Config;
using orbicle::InfoColumn;
using orbicle::Output_Node;
using orbicle::StreamKind;

// Covers both ways of naming a field: by its row in the definition table and by its name as text.
class Output_Node_Field : public report_test::Report_Double {
protected:
    // Looks the name up in the Name column of the table for this stream kind. The row is valid for
    // that kind only, and a name that is not found gives the largest 64-bit value, which the
    // callers check.
    static std::uint64_t Row(StreamKind kind, const char16_t* name) {
        return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name,
                                                                              orbicle::Index_Of(InfoColumn::Name));
    }
};

TEST_F(Output_Node_Field, ChildWithAttributeFromField) {
    Add_Stream(StreamKind::General);
    // The accented letter is one UTF-16 unit and must come out as the two UTF-8 bytes C3 A9.
    Set(StreamKind::General, 0, u"Movie", u"Caf\u00e9");
    const std::uint64_t movie = Row(StreamKind::General, u"Movie");
    const std::uint64_t title = Row(StreamKind::General, u"Title");
    ASSERT_NE(movie, ~std::uint64_t(0));
    // Title has to be a known field that is merely empty. If the lookup had failed, the null
    // result expected for it below would prove nothing about empty fields.
    ASSERT_NE(title, ~std::uint64_t(0));

    Output_Node root("r", "", false);
    // Only the text comes from the field; the element name and the attribute are fixed by the
    // caller. "Title" here is the element name, while the row is that of Movie.
    Output_Node* child =
        root.Append_Child_From_Field_With_Attribute(*Analysis, StreamKind::General, 0, movie, "Title", "type", "main");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Element_Name, "Title");
    EXPECT_EQ(child->Text_Value, "Caf\xc3\xa9");
    ASSERT_EQ(child->Attribute_List.size(), 1U);
    EXPECT_EQ(child->Attribute_List[0].first, "type");
    EXPECT_EQ(child->Attribute_List[0].second, "main");

    // The same element name again adds a second child and leaves the first as it is.
    Output_Node* bare = root.Append_Child_From_Field_With_Attribute(*Analysis, StreamKind::General, 0, movie, "Title",
                                                                    "type", "");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->Attribute_List.empty());

    // An empty field, no stream kind or no stream position write nothing.
    EXPECT_EQ(root.Append_Child_From_Field_With_Attribute(*Analysis, StreamKind::General, 0, title, "T", "a", "v"),
              nullptr);
    // Movie has a value, so here and in the next call only the missing kind or position can be the
    // reason for the null result.
    EXPECT_EQ(root.Append_Child_From_Field_With_Attribute(*Analysis, StreamKind::None, 0, movie, "T", "a", "v"),
              nullptr);
    EXPECT_EQ(root.Append_Child_From_Field_With_Attribute(*Analysis, StreamKind::General, ~std::uint64_t(0), movie,
                                                          "T", "a", "v"),
              nullptr);
    // The two children written above; the three refused calls must not leave an empty node behind.
    EXPECT_EQ(root.Child_List.size(), 2U);
}

TEST_F(Output_Node_Field, PlainChildAndAttributeFromNamedField) {
    Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, 0, u"BitDepth", u"10");
    Set(StreamKind::Video, 0, u"Duration/String3", u"00:00:01.000");
    Set(StreamKind::Video, 0, u"Density_X", u"72");

    Output_Node root("r", "", false);
    // Without the last argument the child is not marked as an array; the duration below passes
    // true.
    Output_Node* depth = root.Append_Plain_Child_From_Named_Field(*Analysis, StreamKind::Video, 0, "BitDepth", "depth");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Element_Name, "depth");
    EXPECT_EQ(depth->Text_Value, "10");
    EXPECT_TRUE(depth->Attribute_List.empty());
    EXPECT_FALSE(depth->Is_Array);
    // "_String" names read the "/String" fields; extra fields are found by name too.
    Output_Node* duration =
        root.Append_Plain_Child_From_Named_Field(*Analysis, StreamKind::Video, 0, "Duration_String3", "d", true);
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->Text_Value, "00:00:01.000");
    EXPECT_TRUE(duration->Is_Array);

    root.Append_Attribute_From_Named_Field(*Analysis, StreamKind::Video, 0, "Density_X", "x");
    // Height has not been set on this stream, so no attribute is written, not even an empty one.
    root.Append_Attribute_From_Named_Field(*Analysis, StreamKind::Video, 0, "Height", "h");
    // BitDepth does have a value, so this call and the next can fail only because of the stream
    // kind or the position.
    root.Append_Attribute_From_Named_Field(*Analysis, StreamKind::None, 0, "BitDepth", "n");
    root.Append_Attribute_From_Named_Field(*Analysis, StreamKind::Video, ~std::uint64_t(0), "BitDepth", "n");
    // Density_X alone gets through. The size is asserted first because the next lines read the
    // first entry.
    ASSERT_EQ(root.Attribute_List.size(), 1U);
    EXPECT_EQ(root.Attribute_List[0].first, "x");
    EXPECT_EQ(root.Attribute_List[0].second, "72");

    // The same three refusals as for attributes, shown here by a null pointer.
    EXPECT_EQ(root.Append_Plain_Child_From_Named_Field(*Analysis, StreamKind::Video, 0, "Height", "h"), nullptr);
    EXPECT_EQ(root.Append_Plain_Child_From_Named_Field(*Analysis, StreamKind::None, 0, "BitDepth", "h"), nullptr);
    EXPECT_EQ(
        root.Append_Plain_Child_From_Named_Field(*Analysis, StreamKind::Video, ~std::uint64_t(0), "BitDepth", "h"),
        nullptr);
    // Only depth and duration were added; attributes do not count as children.
    EXPECT_EQ(root.Child_List.size(), 2U);
}

} // namespace

} // namespace output_node_field_test
