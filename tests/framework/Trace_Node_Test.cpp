/*
 * Builds trace trees by hand and checks what they hold, what they print as text or XML, and who
 * frees their parts. Nodes and information items come from new and are hung into SubNodes and
 * InfoList, whose owner is marked by OwnsSubNodes; copying and appending move or share that
 * ownership, so the order of calls matters. Write_Trace walks a tree in the requested format and
 * sets the XmlFlag of the values it prints, so a tree is changed by being written. The last groups
 * test the escaping and padding functions on their own, then trees too deep for recursion.
 */
#include "Base64.h"
#include "framework/Trace_Node.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sstream>
#include <string>

namespace trace_node_test {

using orbicle::TraceInfo;
using orbicle::TraceNode;
using orbicle::TraceValue;

namespace {

// The caller picks the form beforehand through the value's own XmlFlag and Width, since
// Write_To_Stream takes no format argument.
std::string Written(const TraceValue& value) {
    std::ostringstream stream;
    value.Write_To_Stream(stream);
    return stream.str();
}

// The caller must hang the node into some SubNodes list, whose owning node then frees it; nothing
// here keeps track of it.
TraceNode* New_Element(const char* title, std::uint64_t position, std::uint64_t length) {
    auto* node = new TraceNode;
    node->Title = title;
    node->Position = position;
    node->Length = length;
    return node;
}

// Length keeps its default, unlike in New_Element, because the lines written for fields show a
// value and no size.
TraceNode* New_Field(const char* title, std::uint64_t position) {
    auto* node = new TraceNode;
    node->Title = title;
    node->Position = position;
    return node;
}

// The 3 is a width that matters only for longer texts: a text of up to eight bytes replaces it
// with its own length. A null label ends up as an empty one.
TraceInfo* New_Info(const char* value, const char* label) {
    auto* info = new TraceInfo;
    info->Construct_Text(value, label, 3);
    return info;
}

// The element of the DV header with one field below it, under an untitled root.
void Build_Header(TraceNode& root) {
    TraceNode* header = New_Element("Header", 0, 80);
    TraceNode* field = New_Field("SCT - Section Type", 0);
    field->Content.Set_UInt8(0);
    // Three bits fit in one hexadecimal digit, so the plain form becomes "0 (0x0)"; the natural
    // width of an 8-bit value would give two digits.
    field->Content.Width = 3;
    header->SubNodes.push_back(field);
    root.SubNodes.push_back(header);
}

// The default source size of 120000 is 0x1D4C0, five hexadecimal digits, which is why text offsets
// come out as "00000" unless a test passes another size.
std::string Write(TraceNode& root, std::int32_t format, std::uint64_t source_size = 120000) {
    // Starting from a non-empty string makes each exact comparison also prove that Write_Trace
    // replaces the output and does not append to it.
    std::string output = "previous";
    EXPECT_EQ(root.Write_Trace(format, output, "\n", source_size), 0);
    return output;
}

bool Is_Well_Formed(const std::string& xml) {
    tinyxml2::XMLDocument document;
    // A trace has several top-level elements; wrapped, it is one document.
    const std::string wrapped = "<trace>" + xml + "</trace>";
    return document.Parse(wrapped.c_str(), wrapped.size()) == tinyxml2::XML_SUCCESS;
}

} // namespace

// ---- Values ----

TEST(TraceValue, TextsUpToEightBytesStayInline) {
    TraceValue value;
    // Eight bytes is the longest text kept inside the value, and Width then holds its length. The
    // shorter text tried below must not match, so a comparison of the common prefix is not enough.
    value.Set_String("12345678");
    EXPECT_EQ(value.Kind, TraceValue::Kind_Inline_Text);
    EXPECT_EQ(value.Width, 8);
    EXPECT_TRUE(value.Equals_String("12345678"));
    EXPECT_FALSE(value.Equals_String("1234567"));

    // The ninth byte moves the text to a heap block. The earlier inline text is its exact prefix,
    // which again must not count as equal.
    value.Set_String("123456789");
    EXPECT_EQ(value.Kind, TraceValue::Kind_Heap_Text);
    EXPECT_TRUE(value.Equals_String("123456789"));
    EXPECT_FALSE(value.Equals_String("12345678"));

    // Null and empty differ: null leaves the value without any content, while "" is still a text
    // of length zero and equals "".
    value.Set_Text(nullptr);
    EXPECT_EQ(value.Kind, TraceValue::Kind_None);
    value.Set_Text("");
    EXPECT_EQ(value.Kind, TraceValue::Kind_Inline_Text);
    EXPECT_TRUE(value.Equals_String(""));

    vosk::WideString wide;
    // Seven characters but nine bytes in UTF-8, so a length counted in characters would cut the
    // text or wrongly keep it inline.
    wide.Decode_Utf8("d\xC3\xA9j\xC3\xA0 vu");
    value.Set_WideString(wide);
    EXPECT_TRUE(value.Equals_String("d\xC3\xA9j\xC3\xA0 vu"));

    value.Set_UInt32(0);
    EXPECT_FALSE(value.Equals_String("")); // only texts equal texts
}

TEST(TraceValue, IntegerReplacingHeapTextKeepsWidth) {
    TraceValue value;
    // A heap text does not keep its length in Width, so the 7 outlives both the text and the
    // integer that replaces it. An inline text would have overwritten it.
    value.Width = 7;
    value.Set_String("a text longer than eight bytes");
    value.Set_UInt16(12);
    EXPECT_EQ(value.Kind, TraceValue::Kind_UInt16);
    EXPECT_EQ(value.Width, 7);
    EXPECT_EQ(value.XmlFlag, TraceValue::Xml_Mode);
}

TEST(TraceValue, AssignCopiesDeeply) {
    // These three kinds keep their data in a separate block, so copying the members alone would
    // leave two values pointing at one block.
    for (int kind : {TraceValue::Kind_Heap_Text, TraceValue::Kind_UInt128, TraceValue::Kind_Float80}) {
        TraceValue source;
        if (kind == TraceValue::Kind_Heap_Text) source.Set_String("first line of text");
        // The low 64 bits come first: this is 2^64 + 0x1234, so losing either half in the copy
        // would change the written text.
        if (kind == TraceValue::Kind_UInt128) source.Set_UInt128({0x1234, 1});
        if (kind == TraceValue::Kind_Float80) source.Set_Float80(2.5);
        source.XmlFlag = TraceValue::Plain_Mode;
        source.Width = 8;
        const std::string expected = Written(source);

        TraceValue copy;
        // The target already owns a heap text, so Assign has to deal with an existing block before
        // it takes over the new kind.
        copy.Set_String("replaced by the copy");
        copy.Assign(source);
        // Assigning a value to itself must not free the block it is about to read from.
        copy.Assign(copy);
        source.Set_Int8(-1); // frees the source's block; the copy keeps its own
        EXPECT_EQ(copy.Kind, kind);
        EXPECT_EQ(copy.XmlFlag, TraceValue::Plain_Mode);
        EXPECT_EQ(copy.Width, 8);
        EXPECT_EQ(Written(copy), expected);
    }
}

TEST(TraceValue, InlineTextSurvivesAnOverwrittenWidth) {
    TraceValue value;
    value.Set_String("DV");
    // Set_String had stored the length 2 in Width. Callers may overwrite it afterwards, so the end
    // of an inline text cannot be taken from Width alone.
    value.Width = TraceValue::Width_Natural;
    EXPECT_TRUE(value.Equals_String("DV"));
    EXPECT_EQ(Written(value), "DV");
}

TEST(TraceValue, WritesEachKindInBothModes) {
    struct Case {
        const char* Name;
        void (*Set)(TraceValue&);
        // Its meaning depends on the kind: bits for integers, where 12 bits give three hexadecimal
        // digits, and decimals for floating-point values, where 2 gives "0.25". 255 asks for the
        // natural width, which is three decimals for a 64-bit float. Yes and No ignore it.
        std::uint8_t Width;
        const char* Xml;
        const char* Plain;
    };
    // Small negative integers are sign-extended to 32 bits, so an 8-bit -1 shows eight digits. A
    // zero byte cannot stand in XML, so that text turns into Base64, while the plain form shows a
    // space. XML turns CR LF, a lone CR and a lone LF each into one &#xA;. The plain form joins
    // lines with " / ", drops the final line break and leaves a lone CR in place.
    const Case cases[] = {
        {"none", [](TraceValue&) {}, 0, "", ""},
        {"u16 natural", [](TraceValue& v) { v.Set_UInt16(1000); }, 255, "1000", "1000 (0x03E8)"},
        {"u16 width 12", [](TraceValue& v) { v.Set_UInt16(1000); }, 12, "1000", "1000 (0x3E8)"},
        {"u8 width 3", [](TraceValue& v) { v.Set_UInt8(0); }, 3, "0", "0 (0x0)"},
        {"u8 width 0", [](TraceValue& v) { v.Set_UInt8(10); }, 0, "10", "10 (0xA)"},
        {"i8 -1", [](TraceValue& v) { v.Set_Int8(-1); }, 255, "-1", "-1 (0xFFFFFFFF)"},
        {"i16 -2", [](TraceValue& v) { v.Set_Int16(-2); }, 255, "-2", "-2 (0xFFFFFFFE)"},
        {"i32 min", [](TraceValue& v) { v.Set_Int32(INT32_MIN); }, 255, "-2147483648", "-2147483648 (0x80000000)"},
        {"u32", [](TraceValue& v) { v.Set_UInt32(0xDEADBEEF); }, 255, "3735928559", "3735928559 (0xDEADBEEF)"},
        {"i64 -1", [](TraceValue& v) { v.Set_Int64(-1); }, 255, "-1", "-1 (0xFFFFFFFFFFFFFFFF)"},
        {"u64 max", [](TraceValue& v) { v.Set_UInt64(UINT64_MAX); }, 255, "18446744073709551615",
         "18446744073709551615 (0xFFFFFFFFFFFFFFFF)"},
        {"u64 width 32", [](TraceValue& v) { v.Set_UInt64(1); }, 32, "1", "1 (0x00000001)"},
        {"u128",
         [](TraceValue& v) {
             // The second member is the high half, so {0, 1} is 2^64, and the natural width pads
             // it to 32 digits.
             v.Set_UInt128({0, 1});
         },
         255, "18446744073709551616", "18446744073709551616 (0x00000000000000010000000000000000)"},
        {"u128 width 8",
         [](TraceValue& v) {
             // Here a width of 8 bits cuts the padding from 32 digits down to two.
             v.Set_UInt128({255, 0});
         },
         8, "255", "255 (0xFF)"},
        {"bool yes", [](TraceValue& v) { v.Set_Bool(true); }, 0, "Yes", "Yes"},
        {"bool no", [](TraceValue& v) { v.Set_Bool(false); }, 0, "No", "No"},
        {"f32 2 decimals", [](TraceValue& v) { v.Set_Float32(0.25f); }, 2, "0.25", "0.25"},
        {"f64 natural", [](TraceValue& v) { v.Set_Float64(1.5); }, 255, "1.500", "1.500"},
        {"f80 no decimals", [](TraceValue& v) { v.Set_Float80(29.97); }, 0, "30", "30"},
        {"inline with zero", [](TraceValue& v) { v.Set_String(std::string("a\0b", 3)); }, 3, "YQBi", "a b"},
        {"inline escaped", [](TraceValue& v) { v.Set_String("<a&b>"); }, 5, "&lt;a&amp;b&gt;", "<a&b>"},
        {"heap lines", [](TraceValue& v) { v.Set_String("first\r\nsecond\r\nthird\r\n"); }, 0,
         "first&#xA;second&#xA;third&#xA;", "first / second / third"},
        {"heap lone line feeds", [](TraceValue& v) { v.Set_String("one line\n\ntwo\rthree"); }, 0,
         "one line&#xA;&#xA;two&#xA;three", "one line /  / two\rthree"},
    };
    for (const Case& c : cases) {
        TraceValue value;
        c.Set(value);
        // This has to come after Set, because setting a short text stores its length in Width; the
        // rows for such texts repeat that length.
        value.Width = c.Width;
        value.XmlFlag = TraceValue::Xml_Mode;
        EXPECT_EQ(Written(value), c.Xml) << c.Name;
        value.XmlFlag = TraceValue::Plain_Mode;
        EXPECT_EQ(Written(value), c.Plain) << c.Name;
    }
}

TEST(TraceInfo, ConstructionSetsFlagWidthAndLabel) {
    TraceInfo info;
    info.Construct_UInt32(5, "bytes", 4);
    EXPECT_EQ(info.Content.Kind, TraceValue::Kind_UInt32);
    EXPECT_EQ(info.Content.XmlFlag, TraceValue::Xml_Mode);
    EXPECT_EQ(info.Content.Width, 4);
    EXPECT_EQ(info.Label, "bytes");

    // The flag is turned to plain by hand so that the next construction has to put it back to the
    // XML form. The null label likewise has to remove "bytes".
    info.Content.XmlFlag = TraceValue::Plain_Mode;
    info.Construct_Text("a text longer than eight bytes", nullptr, 3);
    EXPECT_EQ(info.Content.Kind, TraceValue::Kind_Heap_Text);
    EXPECT_EQ(info.Content.XmlFlag, TraceValue::Xml_Mode);
    EXPECT_EQ(info.Content.Width, 3);
    EXPECT_TRUE(info.Label.empty());

    info.Construct_Text("NOK", "Error", 3);
    EXPECT_EQ(info.Content.Width, 3); // the inline length
    EXPECT_EQ(info.Label, "Error");
}

// ---- Tree assembly ----

TEST(TraceNode, NewNodeHasItsDefaults) {
    TraceNode node;
    EXPECT_EQ(node.Content.Kind, TraceValue::Kind_None);
    EXPECT_EQ(node.Content.XmlFlag, 1);
    EXPECT_EQ(node.Content.Width, 0);
    EXPECT_EQ(node.LastSubNodeIndex, -1);
    EXPECT_TRUE(node.OwnsSubNodes);
    EXPECT_FALSE(node.Suppressed || node.IsBanner || node.ContainsError || node.KeepOnlyIfError);
}

TEST(TraceNode, CopyHasItsOwnContent) {
    auto* original = new TraceNode;
    original->Title = "Payload";
    original->Content.Set_String("a heap text of some length");
    original->InfoList.push_back(New_Info("info", nullptr));

    auto* copy = new TraceNode;
    copy->Construct_Copy(*original);
    // Copying a node onto itself must neither lose its heap text nor list the information item
    // twice.
    copy->Construct_Copy(*copy);
    EXPECT_EQ(copy->Title, "Payload");
    ASSERT_EQ(copy->InfoList.size(), 1u);
    EXPECT_EQ(copy->InfoList[0], original->InfoList[0]); // the same item, shared
    // OwnsSubNodes covers the information items as well as the child nodes. Both lists hold the
    // same pointer now, so if both nodes stayed owners the item would be freed twice.
    original->OwnsSubNodes = false;                      // the copy keeps the item

    original->Destroy_And_Free(1);
    // The original is gone by now, so a text block shared between the two nodes would be read
    // after being freed here.
    EXPECT_TRUE(copy->Content.Equals_String("a heap text of some length"));
    EXPECT_TRUE(copy->InfoList[0]->Content.Equals_String("info"));
    copy->Destroy_And_Free(1);
}

TEST(TraceNode, AppendedCopyOwnsTheChildsSubNodes) {
    TraceNode parent;
    TraceNode slot; // an element-stack slot, reused after each append
    for (int round = 0; round < 2; ++round) {
        slot.Title = "Element";
        slot.Content.Set_String("a heap text of some length");
        slot.SubNodes.push_back(New_Field("Field", 4));
        slot.SubNodes.back()->Content.Set_UInt8(1);
        slot.InfoList.push_back(New_Info("info", nullptr));
        // The parent receives a new node that takes over the slot's children and items, and the
        // slot loses its ownership flag. From here until it is cleared, the slot still lists
        // pointers that belong to the copy.
        parent.Append_SubNode(slot);
        EXPECT_FALSE(slot.OwnsSubNodes);
        // Clearing drops those pointers without freeing them, because the slot no longer owns
        // them, and then makes the slot an owner again for the next round.
        slot.Clear_For_Reuse();
        EXPECT_TRUE(slot.OwnsSubNodes);
        EXPECT_TRUE(slot.SubNodes.empty());
        EXPECT_TRUE(slot.Title.empty());
        EXPECT_EQ(slot.Content.Kind, TraceValue::Kind_None);
    }
    ASSERT_EQ(parent.SubNodes.size(), 2u);
    // Both copies are read after the slot has been cleared twice, so anything still shared with
    // the slot would show up here.
    for (TraceNode* copy : parent.SubNodes) {
        ASSERT_EQ(copy->SubNodes.size(), 1u);
        EXPECT_EQ(copy->SubNodes[0]->Title, "Field");
        EXPECT_TRUE(copy->InfoList[0]->Content.Equals_String("info"));
        EXPECT_TRUE(copy->Content.Equals_String("a heap text of some length"));
    }
    parent.Append_SubNode(parent); // refused: the node would own itself
    EXPECT_EQ(parent.SubNodes.size(), 2u);
}

TEST(TraceNode, KeepOnlyIfErrorKeepsOnlyChildrenWithErrors) {
    TraceNode parent;
    parent.KeepOnlyIfError = true;
    TraceNode child;
    // A child without an error is turned away and the parent is marked Suppressed. The second
    // round checks that a repeated refusal leaves the same state.
    for (int i = 0; i < 2; ++i) {
        child.Title = "Fine";
        child.SubNodes.push_back(New_Field("Field", 0));
        parent.Append_SubNode(child);
        EXPECT_TRUE(child.OwnsSubNodes); // not appended: it keeps what it owns
        EXPECT_TRUE(parent.Suppressed);
        // The refused child still owns its field, so this call frees it; without it the next round
        // would add a second field to the same child.
        child.Clear_For_Reuse();
    }
    child.Title = "Broken";
    // One child with an error is enough: it is appended, the parent takes over ContainsError, and
    // the suppression set by the earlier children is lifted.
    child.ContainsError = true;
    parent.Append_SubNode(child);
    child.Clear_For_Reuse();
    ASSERT_EQ(parent.SubNodes.size(), 1u);
    EXPECT_EQ(parent.SubNodes[0]->Title, "Broken");
    EXPECT_TRUE(parent.ContainsError);
    EXPECT_FALSE(parent.Suppressed);

    // Clear_For_Reuse has reset ContainsError, so this child counts as free of errors and is
    // refused like the first two.
    child.Title = "Fine again";
    parent.Append_SubNode(child);
    EXPECT_FALSE(parent.Suppressed); // the error already recorded keeps it written
    EXPECT_EQ(parent.SubNodes.size(), 1u);
}

TEST(TraceNode, TakeSubNodesMovesOnlyBetweenOwners) {
    TraceNode target;
    target.SubNodes.push_back(New_Field("First", 0));
    TraceNode source;
    source.SubNodes.push_back(New_Field("Second", 1));
    source.SubNodes.push_back(New_Field("Third", 2));
    source.InfoList.push_back(New_Info("stays", nullptr));

    // A source that does not own its children cannot give them away: the target would later free
    // nodes that belong to someone else. The call therefore changes nothing.
    source.OwnsSubNodes = false;
    target.Take_SubNodes(source);
    EXPECT_EQ(target.SubNodes.size(), 1u);
    // Ownership is restored both for the move below and because a node that owns nothing would
    // leave its two fields unfreed.
    source.OwnsSubNodes = true;

    target.Take_SubNodes(source);
    // Taking from itself must leave the list alone: 1 + 2 = 3 children, neither emptied nor
    // doubled.
    target.Take_SubNodes(target);
    ASSERT_EQ(target.SubNodes.size(), 3u);
    EXPECT_EQ(target.SubNodes[2]->Title, "Third");
    EXPECT_TRUE(source.SubNodes.empty());
    // Unlike Append_SubNode, this call moves only the child nodes; the information items stay with
    // the source.
    EXPECT_EQ(source.InfoList.size(), 1u);
}

TEST(TraceNode, ClearForReuseKeepsContentFlagAndWidth) {
    TraceNode node;
    node.Content.Set_UInt8(3);
    node.Content.XmlFlag = TraceValue::Plain_Mode;
    node.Content.Width = 9;
    node.Suppressed = node.IsBanner = node.ContainsError = node.KeepOnlyIfError = true;
    node.LastSubNodeIndex = 4;
    // Only the value itself is removed from Content. A reused node carries on with the previous
    // flag and width, so code that depends on either has to set it again.
    node.Clear_For_Reuse();
    EXPECT_EQ(node.Content.Kind, TraceValue::Kind_None);
    EXPECT_EQ(node.Content.XmlFlag, TraceValue::Plain_Mode);
    EXPECT_EQ(node.Content.Width, 9);
    EXPECT_EQ(node.LastSubNodeIndex, -1);
    EXPECT_FALSE(node.Suppressed || node.IsBanner || node.ContainsError || node.KeepOnlyIfError);
}

// ---- Text format ----

TEST(TraceText, HeaderAndFieldLines) {
    TraceNode root;
    Build_Header(root);
    // Values line up 41 characters after the offset digits: two spaces, 18 for the title, one for
    // the colon and 20 of padding. Headers have no such column and end with their size.
    EXPECT_EQ(Write(root, TraceNode::Format_Text), "00000 Header (80 bytes)\n"
                                                   "00000  SCT - Section Type:" +
                                                       std::string(20, ' ') + "0 (0x0)\n");
    // The field was switched to its plain form.
    EXPECT_EQ(root.SubNodes[0]->SubNodes[0]->Content.XmlFlag, TraceValue::Plain_Mode);
}

// The digit count is that of the source size in hexadecimal: 15 needs one digit, 16 (0x10) needs
// two, and 2^60 already needs all sixteen. The position 10 is then padded to that count.
TEST(TraceText, OffsetDigitsFollowTheSourceSize) {
    const struct {
        std::uint64_t Size;
        const char* Offset;
    } cases[] = {{0, "A"},
                 {15, "A"},
                 {16, "0A"},
                 {120000, "0000A"},
                 {1ULL << 60, "000000000000000A"},
                 {~0ULL, "000000000000000A"}};
    for (const auto& c : cases) {
        TraceNode root;
        root.SubNodes.push_back(New_Element("E", 10, 1));
        EXPECT_EQ(Write(root, TraceNode::Format_Text, c.Size), std::string(c.Offset) + " E (1 bytes)\n") << c.Size;
    }
    TraceNode root;
    root.SubNodes.push_back(New_Element("Far", 0x123456, 1));
    EXPECT_EQ(Write(root, TraceNode::Format_Text, 16), "123456 Far (1 bytes)\n"); // never cut
}

TEST(TraceText, LongTitleGetsOneSpace) {
    TraceNode root;
    TraceNode* level1 = New_Element("L1", 0, 10);
    TraceNode* level2 = New_Element("L2", 0, 10);
    // At depth two the title starts after three spaces, so with its colon it ends at 3 + 45 + 1 =
    // 49, past the value column at 41. One space must still separate it from the value.
    TraceNode* field = New_Field(std::string(45, 'x').c_str(), 0);
    field->Content.Set_Bool(true);
    level2->SubNodes.push_back(field);
    level1->SubNodes.push_back(level2);
    root.SubNodes.push_back(level1);
    const std::string text = Write(root, TraceNode::Format_Text, 0);
    EXPECT_NE(text.find("0   " + std::string(45, 'x') + ": Yes\n"), std::string::npos) << text;
}

TEST(TraceText, InformationItemsAndBanner) {
    TraceNode root;
    TraceNode* element = New_Element("Frame", 0x50, 144000);
    element->InfoList.push_back(New_Info("DV", "Parser"));
    element->InfoList.push_back(New_Info("", "Parser")); // empty: skipped
    element->InfoList.push_back(New_Info("NOK", "Error"));
    auto* size = new TraceInfo;
    // A label that begins with a space is written after the value like a unit, where "Parser" and
    // "Error" go before it with an equals sign. The 255 selects the natural width, hence eight
    // hexadecimal digits.
    size->Construct_UInt32(12, " frames", 255);
    element->InfoList.push_back(size);
    TraceNode* field = New_Field("Note", 0x50);
    field->Content.Set_String("x<y");
    field->InfoList.push_back(New_Info("a&b", nullptr));
    element->SubNodes.push_back(field);
    TraceNode* banner = New_Element("DV", 0x60, 0);
    // A banner prints as three framed lines with its title and nothing else, so the child added
    // below must not appear in the output.
    banner->IsBanner = true;
    banner->SubNodes.push_back(New_Element("Hidden", 0x60, 1));
    element->SubNodes.push_back(banner);
    root.SubNodes.push_back(element);

    // The source size 0x100 has three hexadecimal digits, hence "050". Text output leaves "<" and
    // "&" as they are.
    EXPECT_EQ(Write(root, TraceNode::Format_Text, 0x100),
              "050 Frame - Parser=DV - Error=NOK - 12 (0x0000000C) frames (144000 bytes)\n"
              "050  Note:" +
                  std::string(34, ' ') +
                  "x<y - a&b\n"
                  "060  --------------\n"
                  "060  ---   DV   ---\n"
                  "060  --------------\n");
}

TEST(TraceText, SuppressedAndUntitledNodes) {
    TraceNode root;
    TraceNode* suppressed = New_Element("Gone", 0, 4);
    // Suppression removes the node with its whole subtree, even though the child inside carries an
    // error flag.
    suppressed->Suppressed = true;
    TraceNode* inner = New_Element("Inner", 0, 4);
    inner->ContainsError = true;
    suppressed->SubNodes.push_back(inner);
    root.SubNodes.push_back(suppressed);
    // A node without a title writes no line and adds no depth, so its child appears as if it were
    // at the top level.
    TraceNode* untitled = New_Element("", 4, 4);
    untitled->SubNodes.push_back(New_Element("Visible", 4, 4));
    root.SubNodes.push_back(untitled);
    EXPECT_EQ(Write(root, TraceNode::Format_Text, 8), "4 Visible (4 bytes)\n");
    EXPECT_EQ(Write(root, TraceNode::Format_Xml, 8), "<block offset=\"4\" name=\"Visible\" size=\"4\">\n</block>\n");

    root.Suppressed = true;
    EXPECT_EQ(Write(root, TraceNode::Format_Text, 8), "");
}

// ---- XML formats ----

TEST(TraceXml, HeaderAndFieldInBothForms) {
    TraceNode root;
    Build_Header(root);
    EXPECT_EQ(Write(root, TraceNode::Format_Xml), "<block offset=\"0\" name=\"Header\" size=\"80\">\n"
                                                  "    <data offset=\"0\" name=\"SCT - Section Type\">0</data>\n"
                                                  "</block>\n");
    // The compact form shortens the element and attribute names and leaves out indentation and
    // line separators, although a separator is passed in.
    EXPECT_EQ(Write(root, TraceNode::Format_CompactXml),
              "<b o=\"0\" n=\"Header\" s=\"80\"><d o=\"0\" n=\"SCT - Section Type\">0</d></b>");
}

TEST(TraceXml, InformationItemsBecomeAttributes) {
    TraceNode root;
    TraceNode* element = New_Element("Block", 8, 2);
    // Items without a label and items with a unit label share one counter, giving info, info2 and
    // info3 in list order. Parser and Error items get attributes of their own. Empty items are
    // skipped entirely, which here also prevents a repeated parser or error attribute, something
    // XML forbids.
    element->InfoList.push_back(New_Info("one", nullptr));
    element->InfoList.push_back(New_Info("DV", "Parser"));
    element->InfoList.push_back(New_Info("two", nullptr));
    element->InfoList.push_back(New_Info("", "Parser"));
    element->InfoList.push_back(New_Info("", "Error"));
    element->InfoList.push_back(New_Info("three", " units"));
    element->InfoList.push_back(New_Info("NOK", "Error"));
    root.SubNodes.push_back(element);
    EXPECT_EQ(Write(root, TraceNode::Format_Xml),
              "<block offset=\"8\" name=\"Block\" info=\"one\" parser=\"DV\" info2=\"two\" info3=\"three units\" "
              "error=\"NOK\" size=\"2\">\n</block>\n");
    EXPECT_EQ(Write(root, TraceNode::Format_CompactXml),
              "<b o=\"8\" n=\"Block\" i=\"one\" parser=\"DV\" i2=\"two\" i3=\"three units\" e=\"NOK\" s=\"2\"></b>");
}

TEST(TraceXml, TitlesAreEscapedOrEncoded) {
    // A tab or a broken UTF-8 sequence turns the whole title into Base64; a title with only markup
    // characters is escaped and keeps its accented letters. In the last row a space follows 0xC3
    // where a continuation byte is required.
    const struct {
        std::string Title;
        std::string Name;
    } cases[] = {
        {"a\tb", vosk::Encode_Base64("a\tb")},
        {"Tab\there", "VGFiCWhlcmU="},
        {"R&\xC3\xA9sum\xC3\xA9", "R&amp;\xC3\xA9sum\xC3\xA9"},
        {"\"q\" <x> 'y'", "&quot;q&quot; &lt;x&gt; &apos;y&apos;"},
        {"bad \xC3 byte", vosk::Encode_Base64("bad \xC3 byte")},
    };
    for (const auto& c : cases) {
        TraceNode root;
        root.SubNodes.push_back(New_Element(c.Title.c_str(), 0, 1));
        const std::string xml = Write(root, TraceNode::Format_Xml);
        EXPECT_EQ(xml, "<block offset=\"0\" name=\"" + c.Name + "\" size=\"1\">\n</block>\n") << c.Title;
        EXPECT_TRUE(Is_Well_Formed(xml)) << xml;
    }
    // Some expected names above come from Encode_Base64 itself, so this literal pins the encoder:
    // the bytes 61 09 62 make "YQli".
    EXPECT_EQ(vosk::Encode_Base64("a\tb"), "YQli");
}

TEST(TraceXml, OutputIsWellFormedWhateverTheTreeHolds) {
    TraceNode root;
    TraceNode* banner = New_Element("Banner", 0, 0);
    banner->IsBanner = true;
    root.SubNodes.push_back(banner);
    TraceNode* element = New_Element("E<l>", 0, 100);
    element->InfoList.push_back(New_Info("\"quoted\" & <angled>", "\"label\" <x>"));
    element->InfoList.push_back(New_Info("bad\x01", "Parser"));
    element->InfoList.push_back(New_Info("line\r\nbreak", "Error"));
    // The texts mix markup, a line break, a control character, bytes that are never valid UTF-8,
    // and a surrogate encoded in three bytes, which UTF-8 does not allow.
    const char* texts[] = {"short<", "a much longer text with \"quotes\" & <tags>\r\n", "ctl\x1F", "\xFF\xFE",
                           "\xED\xA0\x80 lone surrogate"};
    for (const char* text : texts) {
        TraceNode* field = New_Field("Text", 1);
        field->Content.Set_String(text);
        // Using the same text as value and as label sends it through the attribute path too, next
        // to the element content set above.
        field->InfoList.push_back(New_Info(text, text));
        element->SubNodes.push_back(field);
    }
    TraceNode* number = New_Field("Number", 2);
    number->Content.Set_Int16(-5);
    element->SubNodes.push_back(number);
    root.SubNodes.push_back(element);

    // The text format first switches items to their plain form; XML written afterwards stays well-formed.
    Write(root, TraceNode::Format_Text);
    for (std::int32_t format : {TraceNode::Format_Xml, TraceNode::Format_CompactXml}) {
        const std::string xml = Write(root, format);
        EXPECT_TRUE(Is_Well_Formed(xml)) << xml;
        EXPECT_EQ(xml.find("Banner"), std::string::npos);
        if (format == TraceNode::Format_CompactXml) {
            // Some texts contain CR LF, so this holds only because line breaks inside texts are
            // written as &#xA;.
            EXPECT_EQ(xml.find('\n'), std::string::npos);
        }
    }
    EXPECT_EQ(number->Content.XmlFlag, TraceValue::Xml_Mode);
}

TEST(TraceXml, UnwrittenFormatsAnswerMinusOne) {
    TraceNode root;
    Build_Header(root);
    // Format_Csv is a named format but gets the same answer as numbers outside the range: -1 and
    // an emptied output, with nothing of the old content left.
    for (std::int32_t format : {TraceNode::Format_Csv, -1, 4, 100}) {
        std::string output = "previous";
        EXPECT_EQ(root.Write_Trace(format, output, "\n", 120000), -1) << format;
        EXPECT_TRUE(output.empty()) << format;
    }
}

TEST(TraceXml, LineSeparatorIsTheConfiguredOne) {
    TraceNode root;
    Build_Header(root);
    std::string output;
    ASSERT_EQ(root.Write_Trace(TraceNode::Format_Xml, output, "\r\n", 120000), 0);
    EXPECT_EQ(output, "<block offset=\"0\" name=\"Header\" size=\"80\">\r\n"
                      "    <data offset=\"0\" name=\"SCT - Section Type\">0</data>\r\n"
                      "</block>\r\n");
}

// ---- Escaping and padding ----

TEST(TraceEscape, FindsTheFirstByteToEscape) {
    EXPECT_EQ(orbicle::Xml_Find_Escapable("plain text \xC3\xA9"), -1);
    EXPECT_EQ(orbicle::Xml_Find_Escapable(""), -1);
    EXPECT_EQ(orbicle::Xml_Find_Escapable("ab&c"), 2);
    EXPECT_EQ(orbicle::Xml_Find_Escapable("ab\nc"), 2);
    // The result counts bytes, not characters: the accented letter takes bytes 0 and 1, so the
    // apostrophe is at 2.
    EXPECT_EQ(orbicle::Xml_Find_Escapable("\xC3\xA9'"), 2);
    EXPECT_EQ(orbicle::Xml_Find_Escapable("ab\xC3"), 2); // cut UTF-8 sequence
    // The buffer variant takes a length and can therefore reach a zero byte inside the data. A
    // null pointer gives -1 whatever length comes with it.
    EXPECT_EQ(orbicle::Xml_Find_Escapable_Buffer("a\0b", 3), 1);
    EXPECT_EQ(orbicle::Xml_Find_Escapable_Buffer(nullptr, 5), -1);
}

TEST(TraceEscape, EscapesFromTheGivenIndex) {
    const struct {
        std::string Input;
        // Escaping starts at this index, so a caller has to pass one with nothing to escape before
        // it, such as the result of Xml_Find_Escapable. An index past the end copies the input
        // unchanged, as the row with 99 shows.
        std::size_t First;
        std::string Output;
    } cases[] = {
        {"", 0, ""},
        {"a\r\nb\rc\nd", 1, "a&#xA;b&#xA;c&#xA;d"},
        {"\r\r\n\n", 0, "&#xA;&#xA;&#xA;"},
        {"&<&", 2, "&<&amp;"}, // bytes before the index are copied as they are
        {"x\"'<>&", 0, "x&quot;&apos;&lt;&gt;&amp;"},
        {"\xC3\xA9&", 0, "\xC3\xA9&amp;"},
        {"ok & tab\there", 0, vosk::Encode_Base64("ok & tab\there")},
        {"ok &", 99, "ok &"},
    };
    for (const auto& c : cases) {
        std::string output = "previous";
        orbicle::Xml_Escape(c.Input.data(), c.Input.size(), output, c.First);
        EXPECT_EQ(output, c.Output) << c.Input;
    }
}

TEST(TraceEscape, PadsHexadecimalDigitsToTheWidth) {
    const struct {
        const char* Hex;
        std::uint8_t Width;
        // The size of the value's type, used when Width is 255: 16 bits give four digits and 128
        // bits give 32. Otherwise Width is divided by four and rounded up, so 13 bits also give
        // four. Digits are never cut off, and an empty string becomes "0".
        std::uint8_t Bits;
        const char* Padded;
    } cases[] = {
        {"3E8", 255, 16, "03E8"},
        {"3E8", 12, 16, "3E8"},
        {"3E8", 0, 16, "3E8"},
        {"3E8", 13, 16, "03E8"},
        {"1", 255, 128, "00000000000000000000000000000001"},
        {"ABCDE", 8, 32, "ABCDE"},
        {"", 4, 8, "0"},
    };
    for (const auto& c : cases) {
        std::string hex = c.Hex;
        orbicle::Pad_Hex_To_Width(hex, c.Width, c.Bits);
        EXPECT_EQ(hex, c.Padded) << c.Hex << " " << int(c.Width);
    }
}

// ---- Depth ----

TEST(TraceNode, DeepTreesAreWrittenAndFreedWithoutRecursion) {
    constexpr int Depth = 200000; // far beyond what a recursive walk survives on a default stack
    auto* root = new TraceNode;
    TraceNode* titled = root;
    auto* untitled_root = new TraceNode;
    TraceNode* untitled = untitled_root;
    // Two chains grow side by side, one with a title at each level and one with none, so that both
    // the printing and the skipping of nodes are tried at full depth.
    for (int i = 0; i < Depth; ++i) {
        TraceNode* next = New_Element("n", static_cast<std::uint64_t>(i), 1);
        titled->SubNodes.push_back(next);
        titled = next;
        TraceNode* next_untitled = New_Element("", 0, 0);
        untitled->SubNodes.push_back(next_untitled);
        untitled = next_untitled;
    }
    untitled->SubNodes.push_back(New_Element("Leaf", 0, 1));

    // The indented form shown earlier adds four spaces per level, which at this depth would come
    // to roughly 160 GB; the compact form stays below 6 MB.
    std::string compact = Write(*root, TraceNode::Format_CompactXml, Depth);
    EXPECT_EQ(
        compact.size(), static_cast<std::size_t>(Depth) * std::string("<b o=\"\" n=\"n\" s=\"1\"></b>").size() + [] {
            std::size_t digits = 0;
            // Each node adds 24 fixed characters plus its decimal offset: one digit for node 0,
            // six for node 199999. Depth can be read without a capture because it is constexpr.
            for (int i = 0; i < Depth; ++i)
                digits += std::to_string(i).size();
            return digits;
        }());
    EXPECT_EQ(compact.substr(0, 25), "<b o=\"0\" n=\"n\" s=\"1\"><b o");
    EXPECT_EQ(compact.substr(compact.size() - 8), "</b></b>");
    EXPECT_EQ(Write(*untitled_root, TraceNode::Format_Text, 1), "0 Leaf (1 bytes)\n");
    EXPECT_EQ(Write(*untitled_root, TraceNode::Format_Xml, 1),
              "<block offset=\"0\" name=\"Leaf\" size=\"1\">\n</block>\n");

    // Clearing and destroying take the deep trees apart without recursion either.
    root->Clear_For_Reuse();
    EXPECT_TRUE(root->SubNodes.empty());
    // The children are already gone, so this frees a single node. The untitled chain is deleted
    // while still complete, which puts the destructor itself through the full depth.
    delete root;
    delete untitled_root;
}

} // namespace trace_node_test
