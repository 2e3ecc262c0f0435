/*
 * Checks the trace tree that a parser builds while elements are opened, named and closed, and the
 * text written from it at the end. The fixture changes shared configuration first, and the test
 * then builds its parser and drives it either with a whole input buffer or with direct push and
 * pop calls. Results are read back as nodes by nesting level, where level 0 is the root that
 * closed elements attach to.
 */
#include "Framework_Test_Parsers.h"

#include "framework/Trace_Node.h"

#include <gtest/gtest.h>

#include <string>

namespace element_trace_test {

namespace {

using orbicle::File__Analyze;
using orbicle::TraceNode;

// Parsers built inside a test of this fixture trace at level 1.
class ElementTrace : public ::testing::Test {
protected:
    void SetUp() override {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Reset_To_Defaults(false);
        // Read after the reset, so TearDown puts back the default values, not the ones in force
        // before the test.
        Saved_Level = global.Get_Trace_Level();
        Saved_Layers = global.Get_Trace_Modificators();
        global.Set_Trace_Level(1.0f);
        global.Set_Trace_Modificators(0xFFFFFFFFu);
    }
    void TearDown() override {
        orbicle::Global_Config& global = orbicle::Global_Config::Instance();
        global.Set_Trace_Level(Saved_Level);
        global.Set_Trace_Modificators(Saved_Layers);
    }
    float Saved_Level = 0;
    std::uint32_t Saved_Layers = 0;
};

// Searches depth first, a node before its children, and returns the first exact match. A null node
// gives null, so a level without a node can be passed straight in.
const TraceNode* Find_Title(const TraceNode* node, const std::string& title) {
    if (!node) return nullptr;
    if (node->Title == title) return node;
    for (const TraceNode* sub : node->SubNodes)
        if (const TraceNode* found = Find_Title(sub, title)) return found;
    return nullptr;
}

TEST_F(ElementTrace, FinishRequestAtFullParseSpeedWritesItsBanner) {
    framework_test::Analysis<framework_test::Tlv_Parser> analysis(1.0f);
    auto& parser = analysis.Subject;
    ASSERT_TRUE(parser.Trace_Active);
    // The parser asks to finish after the first of two elements. At parse speed 1.0 the request
    // leaves only a banner, and the second element is still read.
    parser.Finish_After_First = true;
    const std::vector<std::uint8_t> bytes = framework_test::Tlv_Bytes({{1, "a"}, {2, "b"}});
    parser.Open_Input(bytes.size());
    parser.Feed_Buffer(bytes.data(), bytes.size());
    const TraceNode* banner =
        Find_Title(parser.Get_Level_Trace_Node(0), "TLV, wants to finish, but should continue parsing");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->IsBanner);
    EXPECT_FALSE(parser.Is_Finished());
    EXPECT_EQ(parser.Elements.size(), 2u);
}

TEST_F(ElementTrace, ZeroHeaderSizeRecordsItsReason) {
    File__Analyze parser;
    parser.Blocks_Are_Whole = true;
    parser.Push_Element();
    parser.Push_Element_Named("Header");
    parser.Set_Header_Size(0);
    const TraceNode* header = parser.Get_Level_Trace_Node(2);
    ASSERT_NE(header, nullptr);
    ASSERT_FALSE(header->SubNodes.empty());
    EXPECT_EQ(header->SubNodes.back()->Title, "Block can't have a size of 0");
    EXPECT_EQ(header->LastSubNodeIndex, 0);
}

TEST_F(ElementTrace, ElementNamesLoseLineBreaksAndLeadingBlank) {
    File__Analyze parser;
    parser.Push_Element();
    // Each control character turns into one underscore, so "\r\n" gives two, and the leading blank
    // gives one as well.
    parser.Label_Element_Wide(u" a\r\nb\rc\nd");
    EXPECT_EQ(parser.Get_Level_Trace_Node(1)->Title, "_a__b_c_d");
    parser.Label_Element_Wide(u"");
    EXPECT_EQ(parser.Get_Level_Trace_Node(1)->Title, "(Empty)");
    EXPECT_EQ(parser.Get_Level_Trace_Node(2), nullptr);
}

TEST_F(ElementTrace, ClosedLevelsAttachToParentUnlessWaitingOrSuppressed) {
    File__Analyze parser;
    parser.Push_Element_Named("Kept");
    parser.Pop_Element();
    parser.Push_Element_Named("Waiting");
    parser.Mark_Element_Waiting();
    parser.Pop_Element();
    EXPECT_TRUE(parser.Element_Stack[0].Waiting);
    // Closing the waiting element passed the flag on to its parent. It is cleared by hand so that
    // the last case depends on suppression alone.
    parser.Element_Stack[0].Waiting = false;
    parser.Push_Element_Named("Hidden");
    parser.Suppress_Element();
    parser.Pop_Element();
    const TraceNode* root = parser.Get_Level_Trace_Node(0);
    ASSERT_EQ(root->SubNodes.size(), 1u);
    EXPECT_EQ(root->SubNodes[0]->Title, "Kept");
}

TEST_F(ElementTrace, EndOfInputWritesTheTraceText) {
    framework_test::Analysis<framework_test::Tlv_Parser> analysis(1.0f);
    std::string trace;
    auto& parser = analysis.Subject;
    parser.Trace_Output = &trace;
    const std::vector<std::uint8_t> bytes = framework_test::Tlv_Bytes({{7, "xyz"}});
    parser.Open_Input(bytes.size());
    parser.Feed_Buffer(bytes.data(), bytes.size());
    parser.Finalize_Input();
    EXPECT_NE(trace.find("Unknown"), std::string::npos) << trace;
}

// Each level's node is made when the level first opens; the second parser takes the first one's block of nodes.
TEST_F(ElementTrace, EveryLevelOpenedTracesItsElementInEachParserInTurn) {
    for (int parser_number = 0; parser_number < 2; ++parser_number) {
        File__Analyze parser;
        // Level 0 is the root and is already there, which leaves one level less than the stack
        // size to push.
        const std::uint64_t deepest = File__Analyze::Element_Stack_Size - 1;
        for (std::uint64_t depth = 1; depth <= deepest; ++depth) {
            parser.Push_Element_Named(("Level " + std::to_string(depth)).c_str());
            ASSERT_NE(parser.Get_Level_Trace_Node(depth), nullptr) << depth;
        }
        for (std::uint64_t depth = deepest; depth >= 1; --depth)
            parser.Pop_Element();
        // Reopens level 1 after the full unwind. The new element must become a second child of the
        // root and leave the finished "Level 1" chain as it was.
        parser.Push_Element_Named("Again");
        parser.Pop_Element();
        const TraceNode* node = parser.Get_Level_Trace_Node(0);
        ASSERT_EQ(node->SubNodes.size(), 2u);
        EXPECT_EQ(node->SubNodes[1]->Title, "Again");
        for (std::uint64_t depth = 1; depth <= deepest; ++depth) {
            // Follows the first child down from the root, so the chain is checked in the order it
            // was opened. Only the deepest node has no child.
            node = node->SubNodes.front();
            ASSERT_EQ(node->Title, "Level " + std::to_string(depth));
            ASSERT_EQ(node->SubNodes.size(), depth < deepest ? 1u : 0u) << depth;
        }
    }
}

} // namespace

} // namespace element_trace_test
