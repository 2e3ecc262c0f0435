/*
 * Checks a list of wide strings addressed by row number, in which many rows may hold nothing.
 * Values go in through the reference that Get_Item_Growing returns, which adds rows where needed,
 * and come back by row through Get_Item or in row order through Visit_Filled. Filled turns that
 * visit into a vector, so that the whole content can be compared at once. One test runs a table of
 * chosen edge cases; the last one runs random steps on the list and on a plain vector of strings
 * and expects the same result.
 */
#include "framework/Stream_Value_List.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace stream_value_list_test {
namespace {

using orbicle::Stream_Value_List;
using vosk::WideString;

// The rows whose values are not empty, in the order the list visits them.
std::vector<std::pair<std::uint64_t, WideString>> Filled(const Stream_Value_List& list) {
    std::vector<std::pair<std::uint64_t, WideString>> filled;
    // The values are copied out, so a result can still be compared after the list has been changed
    // or moved from.
    list.Visit_Filled([&filled](std::uint64_t row, const WideString& value) { filled.emplace_back(row, value); });
    return filled;
}

TEST(StreamValueList, UnsetRowsReadTheSharedEmptyText) {
    const Stream_Value_List list(300);
    EXPECT_EQ(list.Row_Count(), 300u);
    // With 300 rows, 299 is the last unset row, 300 the first one past the end and ~0 the largest
    // row number there is. Addresses are compared, not texts: every one of these reads must give
    // the same shared object.
    for (const std::uint64_t row : {std::uint64_t(0), std::uint64_t(299), std::uint64_t(300), ~std::uint64_t(0)})
        EXPECT_EQ(&list.Get_Item(row), &vosk::Shared_Empty_WideString()) << row;
    EXPECT_TRUE(Filled(list).empty());
    EXPECT_EQ(Stream_Value_List().Row_Count(), 0u);
}

// Each case writes, appends to or clears rows in turn; the visit gives the rows left filled, in row order.
TEST(StreamValueList, WritesAndClearsAreVisitedInRowOrder) {
    enum class Op { Set, Append, Clear_Row, Clear_All };
    struct Step {
        Op What;
        std::uint64_t Row;
        // Null for the two clearing operations, whose branches below do not read it.
        const char16_t* Text;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        std::vector<std::pair<std::uint64_t, WideString>> Expected;
        // Ten unless a write reaches further: writing row 24 makes rows 0 to 24 exist, hence 25.
        // Clearing row 50 must not add any.
        std::uint64_t Rows_After;
    };
    const std::vector<Case> cases = {
        {"set out of order",
         {{Op::Set, 9, u"c"}, {Op::Set, 0, u"a"}, {Op::Set, 4, u"b"}},
         {{0, u"a"}, {4, u"b"}, {9, u"c"}},
         10},
        {"overwrite keeps one value", {{Op::Set, 3, u"old"}, {Op::Set, 3, u"new"}}, {{3, u"new"}}, 10},
        {"append to a value", {{Op::Set, 2, u"x"}, {Op::Append, 2, u" / y"}}, {{2, u"x / y"}}, 10},
        {"cleared row is not visited",
         {{Op::Set, 1, u"a"}, {Op::Set, 5, u"b"}, {Op::Clear_Row, 1, nullptr}},
         {{5, u"b"}},
         10},
        {"cleared row written again",
         {{Op::Set, 1, u"a"}, {Op::Clear_Row, 1, nullptr}, {Op::Set, 1, u"again"}},
         {{1, u"again"}},
         10},
        {"clearing an unset or missing row", {{Op::Clear_Row, 7, nullptr}, {Op::Clear_Row, 50, nullptr}}, {}, 10},
        {"clearing all keeps the rows", {{Op::Set, 0, u"a"}, {Op::Set, 8, u"b"}, {Op::Clear_All, 0, nullptr}}, {}, 10},
        {"written after clearing all",
         {{Op::Set, 6, u"a"}, {Op::Clear_All, 0, nullptr}, {Op::Set, 2, u"b"}},
         {{2, u"b"}},
         10},
        {"growing past the rows", {{Op::Set, 1, u"a"}, {Op::Set, 24, u"z"}}, {{1, u"a"}, {24, u"z"}}, 25},
        {"more values than a block",
         {{Op::Set, 0, u"0"},
          {Op::Set, 1, u"1"},
          {Op::Set, 2, u"2"},
          {Op::Set, 3, u"3"},
          {Op::Set, 4, u"4"},
          {Op::Set, 5, u"5"},
          {Op::Set, 6, u"6"},
          {Op::Set, 7, u"7"},
          {Op::Set, 8, u"8"},
          {Op::Set, 9, u"9"}},
         {{0, u"0"}, {1, u"1"}, {2, u"2"}, {3, u"3"}, {4, u"4"}, {5, u"5"}, {6, u"6"}, {7, u"7"}, {8, u"8"}, {9, u"9"}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Stream_Value_List list(10);
        for (const Step& step : c.Steps) {
            switch (step.What) {
            case Op::Set:
                // The text is stored through a plain reference after the call has returned, so the
                // list cannot see whether the row ends up filled or empty.
                list.Get_Item_Growing(step.Row) = step.Text;
                break;
            case Op::Append:
                list.Get_Item_Growing(step.Row) += step.Text;
                break;
            case Op::Clear_Row:
                list.Clear_Item(step.Row);
                break;
            case Op::Clear_All:
                list.Clear();
                break;
            }
        }
        EXPECT_EQ(Filled(list), c.Expected);
        EXPECT_EQ(list.Row_Count(), c.Rows_After);
        // Reading by row is a second way to the values, checked apart from the visit.
        for (const auto& [row, value] : c.Expected)
            EXPECT_EQ(list.Get_Item(row), value);
    }
}

// A value stays where it is while other rows get theirs: a reference to it outlives their fills.
TEST(StreamValueList, AValueDoesNotMoveWhenOtherRowsAreFilled) {
    Stream_Value_List list(400);
    // Row 200 is filled first, so the fills that follow lie on both sides of it in row order.
    WideString& first = list.Get_Item_Growing(200);
    first = u"kept";
    const WideString* const where = &list.Get_Item(200);
    for (std::uint64_t row = 0; row < 400; ++row)
        if (row != 200) list.Get_Item_Growing(row) = WideString(20, u'v');
    EXPECT_EQ(&list.Get_Item(200), where);
    // Reads through the reference taken before the other 399 rows were filled; it would dangle if
    // the value had moved.
    EXPECT_EQ(first, u"kept");
}

TEST(StreamValueList, CopiesAreEqualAndMovesLeaveNoRows) {
    Stream_Value_List list(20);
    // Fills rows 0, 3, 6 and so on up to 18 with texts of 1 to 19 characters, so short and long
    // values are both copied and moved.
    for (std::uint64_t row = 0; row < 20; row += 3)
        list.Get_Item_Growing(row) = WideString(row + 1, u'a');
    const Stream_Value_List copy(list);
    EXPECT_EQ(Filled(copy), Filled(list));
    EXPECT_EQ(copy.Row_Count(), 20u);
    // Starts with fewer rows than the source, so the assignment has to take over a larger list.
    Stream_Value_List assigned(3);
    assigned = copy;
    EXPECT_EQ(Filled(assigned), Filled(list));

    // From here on copy is what the others are compared with, since list gives its values away.
    Stream_Value_List moved(std::move(list));
    EXPECT_EQ(Filled(moved), Filled(copy));
    EXPECT_EQ(list.Row_Count(), 0u); // a list moved from is empty, and usable
    list.Get_Item_Growing(2) = u"again";
    EXPECT_EQ(Filled(list), (std::vector<std::pair<std::uint64_t, WideString>>{{2, u"again"}}));
    moved = std::move(assigned);
    EXPECT_EQ(Filled(moved), Filled(copy));
    EXPECT_EQ(assigned.Row_Count(), 0u);
}

TEST(StreamValueList, AWritePastTheLargestRowGoesNowhere) {
    Stream_Value_List list(4);
    // Max_Rows is itself the first row refused. The caller still gets a string to write to, but it
    // belongs to no row and the list does not grow.
    list.Get_Item_Growing(Stream_Value_List::Max_Rows) = u"lost";
    list.Get_Item_Growing(~std::uint64_t(0)) = u"lost";
    EXPECT_EQ(list.Row_Count(), 4u);
    EXPECT_TRUE(Filled(list).empty());
    // Two texts have been written to refused rows by now; neither may show up in the next one
    // handed out.
    EXPECT_TRUE(list.Get_Item_Growing(Stream_Value_List::Max_Rows).empty());
}

// Random writes, appends and clears against a text per row, the form the list replaces.
TEST(StreamValueList, AgreesWithATextPerRow) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const std::uint64_t rows = 1 + random() % 500;
        Stream_Value_List list(rows);
        std::vector<WideString> model(rows);
        for (int step = 0; step < 2000; ++step) {
            // Reaches up to eight rows past the starting size: with 10 rows, row is 0 to 17.
            const std::uint64_t row = random() % (rows + 8);
            if (row >= model.size() && random() % 4 != 0) continue; // growing now and then
            switch (random() % 6) {
            case 0:
                list.Clear_Item(row);
                // Clearing a missing row must not grow the list, so the model is not resized here,
                // unlike in the two writing branches.
                if (row < model.size()) model[row].clear();
                break;
            case 1: {
                if (row >= model.size()) model.resize(row + 1);
                list.Get_Item_Growing(row) += u"+";
                model[row] += u"+";
                break;
            }
            default: {
                // The length is 0 to 29. A length of 0 writes an empty text, which has to count as
                // unfilled just like a cleared row.
                const WideString text(random() % 30, static_cast<char16_t>(u'a' + random() % 26));
                if (row >= model.size()) model.resize(row + 1);
                list.Get_Item_Growing(row) = text;
                model[row] = text;
            }
            }
        }
        ASSERT_EQ(list.Row_Count(), model.size());
        std::vector<std::pair<std::uint64_t, WideString>> expected;
        for (std::uint64_t row = 0; row < model.size(); ++row) {
            ASSERT_EQ(list.Get_Item(row), model[row]) << row;
            if (!model[row].empty()) expected.emplace_back(row, model[row]);
        }
        EXPECT_EQ(Filled(list), expected);
    }
}

} // namespace
} // namespace stream_value_list_test
