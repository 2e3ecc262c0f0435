/*
 * Pins the exact text that the XML and JSON writers give for small Output_Node trees, along with
 * the results of the escaping and naming helpers. Trees are built by hand through the Append
 * calls, rendered and compared with complete strings, so one changed space or line break fails a
 * test. Rendering as XML empties the tree it is given, so a second rendering needs a new tree. The
 * report clock is shared state: the header test puts in its own and takes it out again at the end.
 * One test holds the UTF-8 line end routine to the results of the wide one.
 */
#include "output/Output_Escaping.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace output_writers_test {

using namespace orbicle;
using vosk::WideString;

namespace {

// r (attribute a = "x<y") holding c ("t") and an empty d with the trailing comment "n".
std::unique_ptr<Output_Node> Small_Tree() {
    auto root = std::make_unique<Output_Node>("r", "", false);
    root->Append_Attribute("a", "x<y");
    root->Append_Child_Text("c", "t");
    root->Append_Child("d")->Trailing_Comment = "n";
    return root;
}

} // namespace

TEST(Output_Writers, XmlTreeWithAndWithoutIndentation) {
    auto root = Small_Tree();
    EXPECT_EQ(Render_Node_As_Xml(*root, 0, false, true), "<r a=\"x&lt;y\">\n\t<c>t</c>\n\t<d /> <!-- n -->\n</r>\n");
    // Writing consumed the tree: only the emptied root is left.
    EXPECT_TRUE(root->Child_List.empty());
    EXPECT_TRUE(root->Attribute_List.empty());
    root = Small_Tree();
    EXPECT_EQ(Render_Node_As_Xml(*root, 1, false, false), "\n<r a=\"x&lt;y\">\n<c>t</c>\n<d /> <!-- n -->\n</r>");
}

TEST(Output_Writers, XmlCommentedOutNodesAndBareComments) {
    Output_Node node("e", "", false);
    node.Comment_Out_Text = "Not valid in XSD";
    Output_Node* inner = node.Append_Child_Text("i", "v");
    // XML comments cannot nest, so the inner commented-out node must not open or close a real one.
    // Its marks are written as "<!-" and "->", and "x--y" becomes "x- -y"; otherwise the outer
    // comment would end early.
    inner->Comment_Out_Text = "x--y";
    EXPECT_EQ(Render_Node_As_Xml(node, 1, false, true),
              "\n\t<!-- Not valid in XSD\n\t<e>\n\t\t<!- x- -y\n\t\t<i>v</i>\n\t\t->\n\t</e>\n\t-->");

    Output_Node empty("e", "", false);
    empty.Comment_Out_Text = "Not valid in XSD";
    EXPECT_EQ(Render_Node_As_Xml(empty, 1, false, true), "\n\t<!-- Not valid in XSD\n\t<e />\n\t-->");

    // A node with no name has no element to wrap, so its comment opens and closes on one line. The
    // raw node further down is returned untouched although a level, a header and indentation are
    // all asked for.
    Output_Node bare;
    bare.Comment_Out_Text = "StreamID: 12";
    EXPECT_EQ(Render_Node_As_Xml(bare, 1, false, true), "\n\t<!-- StreamID: 12 -->");

    Output_Node root("r", "", false);
    EXPECT_EQ(Render_Node_As_Xml(root, 0, false, false), "<r />");
    Output_Node raw;
    raw.Raw_Text = "as is";
    EXPECT_EQ(Render_Node_As_Xml(raw, 3, true, true), "as is");
}

TEST(Output_Writers, XmlHeaderCarriesTheReplaceableClock) {
    // 86400 seconds are one day and 3661 are 1 h 1 min 1 s, which gives 1970-01-02T01:01:01Z in
    // the header.
    Set_Report_Clock([]() -> std::uint64_t { return 86400 + 3661; });
    Output_Node root("r", "v", false);
    EXPECT_EQ(Render_Node_As_Xml(root, 0, true, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Generated at 1970-01-02T01:01:01Z by OrbicleLib - "
              "v26.10 -->\n<r>v</r>\n");
    Set_Report_Clock(nullptr);
}

TEST(Output_Writers, JsonPrettyAndCompact) {
    const auto tree = [] {
        auto root = std::make_unique<Output_Node>("r", "", false);
        root->Append_Attribute("a", "1");
        root->Append_Child_Text("c", "t");
        return root;
    };
    auto root = tree();
    EXPECT_EQ(Render_Node_As_Json(*root, 0, true, true, true),
              "{\n\t\"r\": {\n\t\t\"@a\": \"1\",\n\t\t\"c\": \"t\"\n\t}\n}\n");
    root = tree();
    // The compact form is a bare member without the outer braces that the pretty form adds, so it
    // has to be placed inside an object to be valid JSON.
    EXPECT_EQ(Render_Node_As_Json(*root, 1, false, false, false), "\"r\":{\"@a\":\"1\",\"c\":\"t\"}");

    Output_Node null_node("n", "", false);
    EXPECT_EQ(Render_Node_As_Json(null_node, 0, false, false, false), "\"n\":null");
    // The third constructor argument changes what an empty node becomes: null without it, an empty
    // object with it.
    Output_Node array_node("n", "", true);
    EXPECT_EQ(Render_Node_As_Json(array_node, 0, false, false, false), "\"n\":{}");
}

TEST(Output_Writers, JsonRunsArraysAndHiddenAttributes) {
    Output_Node root("r", "", false);
    root.Append_Child_Text("x", "1", true);
    root.Append_Child_Text("x", "2");
    root.Append_Child_Text("x", "3");
    root.Append_Child_Text("y", "4");
    // The first of the run marks the array, and is itself written as an object.
    EXPECT_EQ(Render_Node_As_Json(root, 0, false, false, false),
              "\"r\":{\"x\":[{\"#value\":\"1\"},\"2\",\"3\"],\"y\":\"4\"}");

    // A run whose first member is not marked is an array all the same: an object cannot hold a key twice (binary
    // values of one name in "extra" came out as "k":{...},{...}).
    Output_Node repeated("r", "", false);
    for (const char* value : {"QQ==", "Qg=="})
        repeated.Append_Child_Text("k", value)->Append_Attribute("dt", "binary.base64");
    repeated.Append_Child_Text("s", "1");
    repeated.Append_Child_Text("s", "2");
    EXPECT_EQ(Render_Node_As_Json(repeated, 0, false, false, false),
              "\"r\":{\"k\":[{\"@dt\":\"binary.base64\",\"#value\":\"QQ==\"},{\"@dt\":\"binary.base64\",\"#value\":"
              "\"Qg==\"}],\"s\":[\"1\",\"2\"]}");

    // Namespace declarations, the schema location and an attribute without a name are XML matters,
    // so of the four attributes just "a" reaches the JSON.
    Output_Node with_namespaces("r", "", false);
    with_namespaces.Append_Attribute("a", "1");
    with_namespaces.Append_Attribute("xmlns:dc", "u");
    with_namespaces.Append_Attribute("xsi:schemaLocation", "u");
    with_namespaces.Append_Attribute("", "u");
    EXPECT_EQ(Render_Node_As_Json(with_namespaces, 0, false, false, false), "\"r\":{\"@a\":\"1\"}");

    // A value that stands beside attributes moves to "#value". The expected text has a space after
    // that colon, which the array members above do not have, so the spacing is pinned as well.
    Output_Node valued("r", "v", false);
    valued.Append_Attribute("dt", "binary.base64");
    EXPECT_EQ(Render_Node_As_Json(valued, 0, false, false, false),
              "\"r\":{\"@dt\":\"binary.base64\",\"#value\": \"v\"}");
}

TEST(Output_Writers, Escapers) {
    // The tab is dropped. CR LF counts as one line break, but LF CR counts as two, hence the
    // doubled &#xA; before "d".
    EXPECT_EQ(Escape_Xml_Text("a\tb\r\nc\n\rd\"&'<>"), "ab&#xA;c&#xA;&#xA;d&quot;&amp;&apos;&lt;&gt;");
    // U+FFFE and U+FFFF are no XML characters.
    EXPECT_EQ(Escape_Xml_Text("a\xEF\xBF\xBF"
                              "b\xEF\xBF\xBE"
                              "c\xEF\xBF\xBD"),
              "abc\xEF\xBF\xBD");
    EXPECT_EQ(Escape_Xml_Text_Wide(WideString(u"<\r\n\uFFFF>")), WideString(u"&lt;&#xA;&gt;"));
    EXPECT_EQ(Escape_Json_Text(std::string("\x01\x1F\b\t\n\f\r\"\\", 9)), "\\u0001\\u001f\\b\\t\\n\\f\\r\\\"\\\\");
    // A hyphen gets a space after it when another hyphen follows or the text ends there, because a
    // comment may hold no "--" and may not end in "-". The single hyphen inside "a-b-" is left
    // alone.
    EXPECT_EQ(Sanitize_Xml_Comment("---"), "- - - ");
    EXPECT_EQ(Sanitize_Xml_Comment("a-b-"), "a-b- ");
}

TEST(Output_Node, AppendsAndOwnership) {
    auto root = std::unique_ptr<Output_Node>(Output_Node::Construct_Name_Only("r"));
    // An empty value, a repeated name and a null C string each still add an attribute, which makes
    // three. Construct_With_Attribute differs: given an empty attribute value, it adds none.
    root->Append_Attribute("a", "");
    root->Append_Attribute("a", "2");
    root->Append_Attribute_CStr("b", nullptr);
    EXPECT_EQ(root->Attribute_List.size(), 3u);
    EXPECT_EQ(root->Attribute_List[2].second, "");
    std::unique_ptr<Output_Node> bare(Output_Node::Construct_With_Attribute("n", "v", "k", "", false));
    EXPECT_TRUE(bare->Attribute_List.empty());
    // Three levels and a null slot: deleting the root releases every node once (the sanitizers check).
    Output_Node* child = root->Append_Child("c", true);
    child->Append_Child("g")->Append_Child_Text("l", "v");
    root->Child_List.push_back(nullptr);
    root->Append_Child_Wide("w", WideString(u"\u00e9"));
    EXPECT_EQ(root->Child_List.back()->Text_Value, "\xC3\xA9");
    // Delete takes over the nodes, so the pointer must be released first; otherwise the unique_ptr
    // would free the root a second time.
    Output_Node::Delete(root.release());
}

TEST(Output_Escaping, CsvCells) {
    // An apostrophe goes before a leading =, @, + or - so that a spreadsheet does not read the
    // cell as a formula. Negative numbers such as -5 and -.5 stay numbers. The apostrophe is added
    // inside the quotes, as "=a,b" shows.
    const struct {
        const char16_t* In;
        const char16_t* Out;
    } cases[] = {
        {u"=1", u"'=1"},         {u"@x", u"'@x"},      {u"-", u"'-"},
        {u"+a", u"'+a"},         {u"-5", u"-5"},       {u"-.5", u"-.5"},
        {u"-a", u"'-a"},         {u"plain", u"plain"}, {u"a,b\"c", u"\"a,b\"\"c\""},
        {u"=a,b", u"\"'=a,b\""}, {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quote_Csv_Cell(WideString(c.In)), WideString(c.Out)) << WideString(c.In).Encode_Utf8();
}

TEST(Output_Escaping, TextFilters) {
    bool binary = false;
    WideString tab(u"a\tb");
    EXPECT_EQ(Encode_Binary_Value(tab, binary), WideString(u"YQli"));
    EXPECT_TRUE(binary);
    // The same flag is passed again while still true, which shows that the call also clears it for
    // text that needs no base64.
    WideString plain(u"ab");
    EXPECT_EQ(Encode_Binary_Value(plain, binary), WideString(u"ab"));
    EXPECT_FALSE(binary);

    // A backslash followed by "n" counts as a line break too. A real CR before such an escape is
    // not joined with it into one break, so "e" and "f" end up two breaks apart.
    WideString ends(u"a\rb\nc\r\nd\\ne\r\\nf");
    Normalize_Line_Ends(ends, u"\r\n");
    EXPECT_EQ(ends, WideString(u"a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf"));

    // An unknown tag such as |SC0| stays as it is.
    WideString tags(u"|SC9||SC8||SC1||SC2|x|SCP||SCD||SC0|");
    Restore_Special_Characters(tags);
    EXPECT_EQ(tags, WideString(u"),)\\[x%$|SC0|"));

    // Printable ASCII moves up by 0xFEE0, so "A" (0x41) becomes U+FF21. The space has its own
    // target, U+3000, and U+007F and characters beyond ASCII are left alone.
    EXPECT_EQ(Convert_To_FullWidth(WideString(u"A~ \u007F\u00e9")), WideString(u"\uFF21\uFF5E\u3000\u007F\u00e9"));

    EXPECT_EQ(Escape_Xml_Entities(WideString(u"<a\r\n&"), binary), WideString(u"&lt;a\r\n&amp;"));
    EXPECT_FALSE(binary);
    // The base64 of the text as given, not of a half-escaped one.
    EXPECT_EQ(Escape_Xml_Entities(WideString(u"<\t"), binary), WideString(u"PAk="));
    EXPECT_TRUE(binary);
}

// A written document gets its line ends before it is decoded: the same as the decoded text would get, escapes
// included, and with escapes off only CR LF, CR and LF (a text whose backslashes are hidden as tags).
TEST(Output_Escaping, LineEndsOfWrittenDocuments) {
    // The inputs cover escapes with one and two backslashes, a lone backslash at the end,
    // multi-byte characters and empty text. The separators include an empty one, which removes the
    // breaks.
    const char* const texts[] = {"a\rb\nc\r\nd\\ne\r\\nf", "\\r\\n\\r\\\\n\\", "\xc3\xa9\n\xe2\x82\xac\r\n", "x\r\n",
                                 "none", "\n\r\n\r", ""};
    for (const char* separator : {"\r\n", "\n", "\r", "<br>", ""}) {
        for (const char* text : texts) {
            WideString wide;
            wide.Decode_Utf8(text);
            WideString wide_separator;
            wide_separator.Decode_Utf8(separator);
            Normalize_Line_Ends(wide, wide_separator);
            std::string written = text;
            Normalize_Line_Ends_Utf8(written, separator, true);
            EXPECT_EQ(written, wide.Encode_Utf8()) << text << " / " << separator;
        }
    }
    std::string plain = "a\\nb\r\nc\rd\n";
    Normalize_Line_Ends_Utf8(plain, "\r\n", false);
    EXPECT_EQ(plain, "a\\nb\r\nc\r\nd\r\n");
}

TEST(Output_Escaping, ElementNames) {
    // The two naming schemes part on brackets and dots: the current one drops brackets and turns a
    // dot into "_", the old one does the opposite. A name with nothing left, such as "-", becomes
    // "Unknown".
    const struct {
        const char16_t* In;
        const char16_t* Xml;
        const char16_t* Old;
    } cases[] = {
        {u"Channel(s)", u"Channels", u"Channel_s_"},
        {u"Bit depth", u"Bit_depth", u"Bit_depth"},
        {u"3D", u"_3D", u"_3D"},
        {u"-", u"Unknown", u"Unknown"},
        {u"Format/Info", u"Format_Info", u"Format_Info"},
        {u"a.b@c", u"a_b_c", u"ab_c"},
        {u"-4", u"_4", u"_4"}, // a digit after a dropped character still needs the prefix
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Make_Xml_Element_Name(WideString(c.In)), WideString(c.Xml));
        EXPECT_EQ(Make_OldXml_Element_Name(WideString(c.In)), WideString(c.Old));
    }
}

} // namespace output_writers_test
