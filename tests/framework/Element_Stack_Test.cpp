/*
 * Checks how a parser keeps its stack of open elements: a push copies the parent's extent, a
 * header size narrows it, and a pop hands flags back to the parent. The tests write the parser's
 * public fields directly instead of opening an input, so each sets just the offsets, ends and
 * flags it depends on. End_Offset is a position in the source, and the current position is
 * Source_Offset + Buffer_Cursor. The size tests share Header_Fixture, which must have its levels
 * pushed in order before Set_Header_Size is called.
 */
#include "Framework_Test_Parsers.h"

#include <gtest/gtest.h>

#include <string>

namespace element_stack_test {

namespace {

using orbicle::File__Analyze;
using orbicle::No_Value;

TEST(ElementStack, PushesBeyondCapacityAreCountedAndAbsorbedByPops) {
    File__Analyze parser;
    parser.Blocks_Are_Whole = true; // the refusal marks the data untrusted at once
    // Level 0 is open from the start, so 63 pushes fill levels 1 to 63 and the 64th is refused. It
    // is only counted, which lets callers pop once for each push without knowing about the
    // refusal.
    for (int i = 0; i < 64; ++i)
        parser.Push_Element();
    EXPECT_EQ(parser.Element_Depth, 63u);
    EXPECT_EQ(parser.Pending_Level_Skips, 1u);
    EXPECT_TRUE(parser.Element_Stack[63].Untrusted);

    parser.Pop_Element(); // absorbs the refused push
    EXPECT_EQ(parser.Element_Depth, 63u);
    EXPECT_EQ(parser.Pending_Level_Skips, 0u);
    for (int i = 0; i < 63; ++i)
        parser.Pop_Element();
    EXPECT_EQ(parser.Element_Depth, 0u);
    parser.Pop_Element(); // level 0 is never closed
    EXPECT_EQ(parser.Element_Depth, 0u);
}

TEST(ElementStack, PushInheritsParentExtentAndNamedPushDoesNotInheritWaiting) {
    File__Analyze parser;
    parser.Element_Stack[0].End_Offset = 500;
    parser.Element_Stack[0].Waiting = true;
    parser.Element_Stack[0].Extent_Complete = true;
    parser.Push_Element();
    EXPECT_EQ(parser.Element_Stack[1].End_Offset, 500u);
    EXPECT_TRUE(parser.Element_Stack[1].Waiting);
    EXPECT_TRUE(parser.Element_Stack[1].Extent_Complete);
    parser.Push_Element_Named("Named");
    EXPECT_FALSE(parser.Element_Stack[2].Waiting);

    // Closing hands the child's flags to its parent.
    parser.Element_Stack[2].Untrusted = true;
    parser.Pop_Element();
    EXPECT_TRUE(parser.Element_Stack[1].Untrusted);
    // Level 1 was waiting until the pop; the child's false has overwritten it, so the flag is
    // assigned and not merged.
    EXPECT_FALSE(parser.Element_Stack[1].Waiting);
}

// A parser positioned inside a header step: level 1 is the element, level 2 its "Header" level.
struct Header_Fixture {
    File__Analyze Parser;
    // Level 1 is the enclosing element, level 2 the one whose size is being set, and level 3 its
    // "Header". The enclosing end must be set before level 2 is pushed, because the push copies
    // it.
    explicit Header_Fixture(std::uint64_t enclosing_end) {
        Parser.Blocks_Are_Whole = true;
        Parser.Source_Size = 10000;
        Parser.Element_Stack[0].End_Offset = 10000;
        Parser.Push_Element(); // the enclosing element
        Parser.Element_Stack[1].End_Offset = enclosing_end;
        Parser.Element_Stack[1].Code = 0x1A3;
        Parser.Element_Stack[1].Extent_Complete = true;
        Parser.Push_Element();
        Parser.Push_Element_Named("Header");
        Parser.Source_Offset = 100;
        Parser.Buffer_Cursor = 20; // the element starts at 120
        Parser.Buffer_Length = 1000;
    }
};

TEST(ElementStack, HeaderSizeSetsElementEnd) {
    Header_Fixture fixture(1000);
    fixture.Parser.Set_Header_Size(30);
    // 100 + 20 + 30 = 150, which lies inside the enclosing 1000, so nothing is reported.
    EXPECT_EQ(fixture.Parser.Element_Stack[2].End_Offset, 150u);
    EXPECT_TRUE(fixture.Parser.Element_Stack[2].Extent_Complete);
    EXPECT_FALSE(fixture.Parser.Conformance);
}

TEST(ElementStack, ZeroHeaderSizeMarksDataUntrustedAndKeepsEnd) {
    Header_Fixture fixture(1000);
    fixture.Parser.Set_Header_Size(0);
    EXPECT_TRUE(fixture.Parser.Element_Stack[3].Untrusted);
    EXPECT_EQ(fixture.Parser.Element_Stack[2].End_Offset, 1000u);
}

TEST(ElementStack, TooBigBlockIsUntrusted) {
    // No_Value as the enclosing end takes the parent's limit out of play, leaving the maximum size
    // as the reason for the refusal.
    Header_Fixture fixture(No_Value);
    fixture.Parser.Set_Header_Size(fixture.Parser.Maximum_Element_Size + 1);
    EXPECT_TRUE(fixture.Parser.Element_Stack[3].Untrusted);
    EXPECT_TRUE(fixture.Parser.Element_Stack[2].Extent_Complete);
}

TEST(ElementStack, ElementLargerThanItsParentIsReportedAndCut) {
    Header_Fixture fixture(200); // the enclosing element ends 80 bytes after the element's start
    fixture.Parser.Element_Read_Offset = 2;
    // The element would end at 620, so it is cut to 200. Both numbers in the message leave out the
    // 2 bytes already read: 500 - 2 = 498 and 80 - 2 = 78.
    fixture.Parser.Set_Header_Size(500);
    EXPECT_EQ(fixture.Parser.Element_Stack[2].End_Offset, 200u);

    ASSERT_TRUE(fixture.Parser.Conformance);
    const auto& errors = fixture.Parser.Conformance->Pending[0];
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Field_Name, "0x1A3_ GeneralCompliance");
    EXPECT_EQ(errors[0].Text, "Element size is more than maximal permitted size (actual 498, expected 78)");
    EXPECT_EQ(errors[0].Stream_Kind, 7u);
}

TEST(ElementStack, HugeDeclaredSizeDoesNotWrapTheEnd) {
    Header_Fixture fixture(No_Value);
    fixture.Parser.Payload_Must_Be_Whole = false; // no "Block is too big" refusal
    fixture.Parser.Element_Stack[1].End_Offset = 300;
    // The start at 120 plus this size goes beyond No_Value. A wrapped sum would be a small number
    // that seems to fit before 300, so the end has to come from the parent.
    fixture.Parser.Set_Header_Size(No_Value - 50);
    EXPECT_EQ(fixture.Parser.Element_Stack[2].End_Offset, 300u);
}

TEST(ElementStack, ElementPathNamesOpenLevelsWithCodes) {
    File__Analyze parser;
    // The old text must vanish even when no level is open: the path is replaced, not appended to.
    std::string path = "stale";
    parser.Describe_Element_Path(path);
    EXPECT_EQ(path, "");
    parser.Push_Element();
    parser.Element_Stack[1].Code = 0x1A3;
    parser.Push_Element();
    parser.Element_Stack[2].Code = 0xAB;
    parser.Push_Element();
    parser.Element_Stack[3].Code = 0x55; // the innermost level is not part of the path
    parser.Describe_Element_Path(path);
    EXPECT_EQ(path, "0x1A3_ 0xAB");
    // Levels with code 0 are left out, separators included.
    parser.Element_Stack[1].Code = 0;
    parser.Element_Stack[2].Code = 0;
    parser.Describe_Element_Path(path);
    EXPECT_EQ(path, "");
}

TEST(ElementStack, HeaderStepRefusesElementsAtDepth62) {
    framework_test::Tlv_Parser parser;
    parser.Blocks_Are_Whole = true;
    const std::uint8_t bytes[4] = {1, 2, 'a', 'b'};
    parser.Buffer_Data = bytes;
    parser.Buffer_Length = sizeof bytes;
    for (int i = 0; i < 62; ++i)
        parser.Push_Element();
    // An element needs two more levels, its own and "Header", and only level 63 is left. The step
    // therefore gives up before reading a header and moves the cursor to the buffer's end.
    EXPECT_FALSE(parser.Run_Header_Step());
    EXPECT_EQ(parser.Buffer_Cursor, sizeof bytes);
    EXPECT_TRUE(parser.Element_Stack[62].Untrusted);
    EXPECT_EQ(parser.Header_Reads, 0);
}

TEST(ElementStack, ElementEndInBufferIsRelativeToTheCursor) {
    File__Analyze parser;
    parser.Source_Offset = 1000;
    parser.Buffer_Cursor = 10;
    parser.Element_Stack[0].End_Offset = 5000;
    parser.Push_Element();
    parser.Element_Stack[1].End_Offset = 1100;
    EXPECT_EQ(parser.Get_Element_End_In_Buffer(), 90u);
    // The argument counts levels upwards, so 1 means level 0: 5000 - 1010 = 3990. Without it the
    // innermost level gives 1100 - 1010 = 90.
    EXPECT_EQ(parser.Get_Element_End_In_Buffer(1), 3990u);
}

} // namespace

} // namespace element_stack_test
