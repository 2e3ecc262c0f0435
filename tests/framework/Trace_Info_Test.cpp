/*
 * Checks where info items land in the trace tree: on the last field read, or on the element itself
 * if there is none yet or the element call is used. The fixture places its own node in the
 * parser's element stack, with one child as the field, so the tests can look into both InfoList
 * members directly. The trace switch, the trace level and the element's Untrusted flag decide
 * whether an item is kept.
 */
#include "Fill_Test_Support.h"

#include "framework/Trace_Node.h"

#include <memory>
#include <string>

namespace fill_test {
namespace trace_info_test {
namespace {

// A parser whose current element has a trace node of the test's own, with one field read.
class Trace_Info : public ::testing::Test {
protected:
    Trace_Info() {
        Element.SubNodes.push_back(new orbicle::TraceNode());
        Element.LastSubNodeIndex = 0;
        Parser.Trace_Active = true;
        Parser.Trace_Level = 0.8F;
        Parser.Element_Stack[Parser.Element_Depth].Trace_Node = &Element;
    }
    // Element is a member of the fixture, so it is detached before the parser, declared after it
    // and destroyed first, goes away.
    ~Trace_Info() override { Parser.Element_Stack[Parser.Element_Depth].Trace_Node = nullptr; }

    const orbicle::TraceNode& Field() const { return *Element.SubNodes[0]; }

    orbicle::TraceNode Element;
    Test_Parser Parser;
};

TEST_F(Trace_Info, FieldInfoGoesToTheLastField) {
    Parser.Trace_FieldInfo_Add_Text("OK", nullptr, 3);
    Parser.Trace_FieldInfo_Add_String("text", "unit", 3);
    Parser.Trace_FieldInfo_Add_WideString(u"wide", nullptr, 3);
    ASSERT_EQ(Field().InfoList.size(), 3u);
    EXPECT_TRUE(Element.InfoList.empty());
    EXPECT_TRUE(Field().InfoList[0]->Content.Equals_String("OK"));
    EXPECT_EQ(Field().InfoList[1]->Label, "unit");
    EXPECT_TRUE(Field().InfoList[2]->Content.Equals_String("wide"));
    EXPECT_EQ(Field().InfoList[2]->Content.XmlFlag, 1);
    EXPECT_FALSE(Element.ContainsError);

    // Without a field read yet, the element itself takes the item.
    Element.LastSubNodeIndex = -1;
    Parser.Trace_FieldInfo_Add_Text("first", nullptr, 3);
    EXPECT_EQ(Element.InfoList.size(), 1u);
}

TEST_F(Trace_Info, LevelsAndUntrustedElementsDecide) {
    // Just below the fixture's 0.8, at which the same calls with 3 are kept.
    Parser.Trace_Level = 0.7F;
    Parser.Trace_FieldInfo_Add_Text("x", nullptr, 3);
    EXPECT_TRUE(Field().InfoList.empty());
    Parser.Trace_ElementInfo_Add_WideString(u"x", nullptr, 3);
    EXPECT_TRUE(Element.InfoList.empty());

    Parser.Trace_Level = 1.0F;
    // The flag holds back field items even at full level, while items for the element itself still
    // pass.
    Parser.Element_Stack[Parser.Element_Depth].Untrusted = true;
    Parser.Trace_FieldInfo_Add_Text("x", nullptr, 3);
    EXPECT_TRUE(Field().InfoList.empty());
    Parser.Trace_ElementInfo_Add_WideString(u"element", nullptr, 3);
    ASSERT_EQ(Element.InfoList.size(), 1u);
    EXPECT_TRUE(Element.InfoList[0]->Content.Equals_String("element"));

    Parser.Element_Stack[Parser.Element_Depth].Untrusted = false;
    Parser.Trace_Active = false;
    Parser.Trace_FieldInfo_Add_Text("x", nullptr, 3);
    EXPECT_TRUE(Field().InfoList.empty());
}

TEST_F(Trace_Info, NotOkMarksTheElement) {
    // NOKAY only begins with NOK and must not count as an error; the content has to match whole.
    const std::pair<const char*, const char*> cases[] = {{"NOKAY", nullptr}, {"NOK", nullptr}};
    Parser.Trace_FieldInfo_Add_Text(cases[0].first, cases[0].second, 3);
    EXPECT_FALSE(Element.ContainsError);
    Parser.Trace_FieldInfo_Add_Text(cases[1].first, cases[1].second, 3);
    EXPECT_TRUE(Element.ContainsError);
    // Cleared so that the Error label is tested by itself, with a content that marks nothing.
    Element.ContainsError = false;
    Parser.Trace_FieldInfo_Add_Text("bad", "Error", 3);
    EXPECT_TRUE(Element.ContainsError);
}

} // namespace
} // namespace trace_info_test
} // namespace fill_test
