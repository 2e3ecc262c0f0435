// The routines the package readers share: namespace-aware element tests, the list operations of a composition
// (segments joined into one sequence per track, asset identifiers replaced by file names, per-essence fields of
// pieces) and the percent encoding of link values.
#include "framework/File__References_Resolver.h"
#include "parsers/package/Link_Values.h"
#include "parsers/package/Xml_Namespaces.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace manifest_routines_test {

using orbicle::File__References_Resolver;
using orbicle::No_Value;
using orbicle::Referenced_Source;
using orbicle::Referenced_Source_Piece;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// A reference of a kind whose pieces are named as given.
std::unique_ptr<Referenced_Source> Track(std::int32_t kind, const std::vector<std::string>& pieces) {
    // StreamID is left at its default, which Layout prints as 18446744073709551615 (2^64 - 1).
    // Tests that look at ids set their own.
    auto source = std::make_unique<Referenced_Source>();
    source->StreamKind = kind;
    for (const std::string& name : pieces) {
        auto piece = std::make_unique<Referenced_Source_Piece>();
        piece->FileNames.push_back(W(name));
        // The piece is moved in, so the reference owns it from here on and the local pointer is
        // empty.
        source->Insert_Piece(std::move(piece));
    }
    return source;
}

// Each reference as "kind:ID:piece,piece".
std::vector<std::string> Layout(const File__References_Resolver& resolver) {
    std::vector<std::string> layout;
    for (const auto& source : resolver.Sources) {
        std::string text = std::to_string(source->StreamKind) + ":" + std::to_string(source->StreamID) + ":";
        // Reads the first name of each piece, so a piece without names must not be passed in. A
        // reference without pieces ends after its second colon.
        for (std::size_t i = 0; i < source->Pieces.size(); ++i)
            text += (i ? "," : "") + source->Pieces[i]->FileNames[0].Encode_Utf8();
        layout.push_back(text);
    }
    return layout;
}

} // namespace

TEST(ManifestRoutines, ElementNamespaces) {
    tinyxml2::XMLDocument document;
    // tinyxml2 treats a prefix as part of the name and knows no namespaces, so the undeclared "x:"
    // still parses. Resolving prefixes is left to the routines under test.
    ASSERT_EQ(document.Parse("<r xmlns=\"urn:default\" xmlns:cpl=\"urn:cpl\"><cpl:Id/><Id/><x:Id/>"
                             "<inner xmlns=\"\"><Id/></inner><cpl:outer xmlns:cpl=\"urn:other\"><cpl:Id/></cpl:outer>"
                             "</r>"),
              tinyxml2::XML_SUCCESS);
    tinyxml2::XMLDocument bare;
    ASSERT_EQ(bare.Parse("<r><cpl:Id/><Id/></r>"), tinyxml2::XML_SUCCESS);
    // The elements are reached by position, so a change to the markup above has to be followed in
    // these steps.
    const tinyxml2::XMLElement* r = document.RootElement();
    const tinyxml2::XMLElement* prefixed = r->FirstChildElement();
    const tinyxml2::XMLElement* plain = prefixed->NextSiblingElement();
    const tinyxml2::XMLElement* undeclared = plain->NextSiblingElement();
    // The Id inside inner, where xmlns="" cancels the default namespace of the root: its namespace
    // is the empty string, not "urn:default".
    const tinyxml2::XMLElement* reset = undeclared->NextSiblingElement()->FirstChildElement();
    // The Id inside cpl:outer, which binds cpl again. The nearest declaration wins, so the result
    // is "urn:other" and not the root's "urn:cpl".
    const tinyxml2::XMLElement* redeclared =
        undeclared->NextSiblingElement()->NextSiblingElement()->FirstChildElement();
    const tinyxml2::XMLElement* bare_prefixed = bare.RootElement()->FirstChildElement();
    const tinyxml2::XMLElement* bare_plain = bare_prefixed->NextSiblingElement();
    const struct {
        const tinyxml2::XMLElement* Element;
        const char* Local;
        const char* Ns;
        // An empty Ns and a null one differ. An element without a prefix and without a default
        // namespace is in "", while one whose prefix is undeclared gives null and fails the match
        // even against "".
        bool Matches; // as "Id" in Ns
    } cases[] = {
        {prefixed, "Id", "urn:cpl", true}, {plain, "Id", "urn:default", true},    {undeclared, "Id", nullptr, false},
        {reset, "Id", "", true},           {redeclared, "Id", "urn:other", true}, {bare_prefixed, "Id", nullptr, false},
        {bare_plain, "Id", "", true},      {nullptr, "", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Local);
        // A marker that is neither null nor a namespace of the table, so a routine that leaves the
        // output untouched fails in the null cases too.
        const char* ns = "unset";
        EXPECT_EQ(orbicle::Xml_Get_Element_Namespace(c.Element, ns), c.Local);
        if (c.Ns)
            EXPECT_STREQ(ns, c.Ns);
        else
            EXPECT_EQ(ns, nullptr);
        EXPECT_EQ(orbicle::Xml_Is_Element(c.Element, "Id", c.Ns ? c.Ns : ""), c.Matches);
    }
    // Without a declaration of its prefix an element matches no URI, the empty one included.
    EXPECT_FALSE(orbicle::Xml_Is_Element(undeclared, "Id", ""));
    // A prefixed element does not fall back to the default namespace.
    EXPECT_FALSE(orbicle::Xml_Is_Element(prefixed, "Id", "urn:default"));
    // The name to match is the local one; the prefix must not be part of it.
    EXPECT_FALSE(orbicle::Xml_Is_Element(prefixed, "cpl:Id", "urn:cpl"));
    // The search climbs from Id through inner to the root, where the attribute stands.
    EXPECT_STREQ(orbicle::Xml_Find_Attribute_Upward(reset, "xmlns:cpl"), "urn:cpl");
    EXPECT_EQ(orbicle::Xml_Find_Attribute_Upward(reset, "missing"), nullptr);
    EXPECT_EQ(orbicle::Xml_Find_Attribute_Upward(nullptr, "xmlns"), nullptr);
}

TEST(ManifestRoutines, SegmentsJoinIntoOneSequencePerTrack) {
    const struct {
        const char* Name;
        std::vector<std::pair<std::int32_t, std::string>> Added; // kind, piece name
        // How many references each segment added, in list order. With {2, 3, 2} the seven
        // references split into the first two, the next three and the last two.
        std::vector<std::uint64_t> Counts;
        // Index of the first segment's first reference; what stands before it is not joined,
        // though it is renumbered when a merge takes place.
        std::uint64_t First;
        // Ids tell whether a merge happened: renumbered from 1 if so, still 11 and up if not. Two
        // sound sequences in one segment leave the whole list as it was, pictures included, since
        // a2 and b2 could both continue a1. Counts of 1 + 2 = 3 for two references do the same.
        std::vector<std::string> Expected;
    } cases[] = {
        {"three segments of a picture and a sound sequence",
         {{1, "v1"}, {2, "a1"}, {1, "v2"}, {2, "a2"}, {1, "v3"}, {2, "a3"}},
         {2, 2, 2},
         0,
         {"1:1:v1,v2,v3", "2:2:a1,a2,a3"}},
        {"a segment with two sound sequences among segments with one",
         {{1, "v1"}, {2, "a1"}, {1, "v2"}, {2, "a2"}, {2, "b2"}, {1, "v3"}, {2, "a3"}},
         {2, 3, 2},
         0,
         {"1:11:v1", "2:12:a1", "1:13:v2", "2:14:a2", "2:15:b2", "1:16:v3", "2:17:a3"}},
        {"a kind the first segment lacks joins the later ones; unknown kinds stay apart",
         {{1, "v1"}, {7, "m1"}, {1, "v2"}, {2, "a2"}, {7, "m2"}, {1, "v3"}, {2, "a3"}},
         {2, 3, 2},
         0,
         {"1:1:v1,v2,v3", "7:2:m1", "2:3:a2,a3", "7:4:m2"}},
        {"the references before the first segment take no part",
         {{4, "tc"}, {1, "v1"}, {1, "v2"}},
         {1, 1},
         1,
         {"4:1:tc", "1:2:v1,v2"}},
        {"one segment", {{1, "v1"}, {1, "v2"}}, {2}, 0, {"1:11:v1", "1:12:v2"}},
        {"counts beyond the list", {{1, "v1"}, {1, "v2"}}, {1, 2}, 0, {"1:11:v1", "1:12:v2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        File__References_Resolver resolver(nullptr, nullptr);
        for (const auto& [kind, name] : c.Added) {
            auto source = Track(kind, {name});
            // Starting at 11 keeps the original ids apart from the ones a merge gives, which start
            // at 1.
            source->StreamID = resolver.Count_Sources() + 11;
            resolver.Add_Source(std::move(source));
        }
        resolver.Merge_Sources_By_Segment(c.Counts, c.First);
        EXPECT_EQ(Layout(resolver), c.Expected);
    }
    // The joined pieces keep their order and are placed on the timeline when the sequence opens.
    File__References_Resolver resolver(nullptr, nullptr);
    for (const char* name : {"v1", "v2"})
        resolver.Add_Source(Track(1, {name}));
    resolver.Merge_Sources_By_Segment({1, 1});
    ASSERT_EQ(resolver.Sources.size(), 1u);
    EXPECT_EQ(resolver.Sources[0]->Pieces[0]->Time_Offset, 0u);
    // Joining does not place the second piece: No_Value marks a start that is still unknown.
    EXPECT_EQ(resolver.Sources[0]->Pieces[1]->Time_Offset, No_Value);
}

TEST(ManifestRoutines, AssetIdentifiersBecomeFileNames) {
    File__References_Resolver resolver(nullptr, nullptr);
    resolver.Add_Source(Track(1, {"id-a", "id-b"}));
    resolver.Add_Source(Track(2, {"id-c"}));
    resolver.Replace_File_Name(W("id-a"), W("a.mxf"));
    resolver.Replace_File_Name(W("id-b"), W("b.mxf"));
    // No piece carries this name, so the call must change nothing, the recorded identifier
    // included.
    resolver.Replace_File_Name(W("id-x"), W("x.mxf"));
    EXPECT_EQ(Layout(resolver),
              (std::vector<std::string>{"1:18446744073709551615:a.mxf,b.mxf", "2:18446744073709551615:id-c"}));
    // The identifier of the last replacement stays visible.
    EXPECT_EQ(resolver.Sources[0]->Fields["UniqueID"], u"id-b");
    // count looks without inserting, so it can show that a reference with no replaced piece gets
    // no such field.
    EXPECT_EQ(resolver.Sources[1]->Fields.count("UniqueID"), 0u);
}

// The batch form gives what the same replacements made one at a time give, chains and repeats included.
TEST(ManifestRoutines, BatchReplacementsEqualSingleOnes) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The order of the pairs matters. In the chain, x becomes y, and the next pair turns both
    // pieces into z. Back and forth, the names all become y, then x, then y again. With a repeated
    // id, the second pair finds no x left, so p stays.
    const struct {
        const char* Name;
        std::vector<std::vector<std::string>> Tracks;
        Pairs Replacements;
    } cases[] = {
        {"plain", {{"x", "y"}, {"z"}}, {{"x", "1"}, {"y", "2"}, {"q", "3"}}},
        {"chain", {{"x"}, {"y"}}, {{"x", "y"}, {"y", "z"}}},
        {"back and forth", {{"x", "y", "x"}, {"y"}}, {{"x", "y"}, {"y", "x"}, {"x", "y"}}},
        {"same name", {{"x"}, {"w"}}, {{"x", "x"}, {"w", "x"}}},
        {"repeated id", {{"x"}, {"x"}}, {{"x", "p"}, {"x", "q"}, {"r", "p"}}},
        {"a path that names an existing piece", {{"x"}, {"p"}}, {{"x", "p"}, {"s", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        File__References_Resolver single(nullptr, nullptr);
        File__References_Resolver batch(nullptr, nullptr);
        for (const auto& names : c.Tracks) {
            // Both resolvers start from equal but separate references, because the replacements
            // change them in place.
            single.Add_Source(Track(1, names));
            batch.Add_Source(Track(1, names));
        }
        std::vector<std::pair<vosk::WideString, vosk::WideString>> wide;
        for (const auto& [from, to] : c.Replacements) {
            single.Replace_File_Name(W(from), W(to));
            wide.emplace_back(W(from), W(to));
        }
        batch.Replace_File_Names(wide);
        EXPECT_EQ(Layout(batch), Layout(single));
        // Layout does not show the fields, so they are compared separately; this covers the
        // identifier recorded by the last replacement.
        for (std::size_t i = 0; i < single.Sources.size(); ++i)
            EXPECT_EQ(batch.Sources[i]->Fields, single.Sources[i]->Fields) << i;
    }
}

TEST(ManifestRoutines, PiecesTakeTheFieldsOfTheirEssenceDescriptors) {
    // Gives each form of the call a fresh resolver, so neither can profit from fields the other
    // has set.
    const auto make = [] {
        auto resolver = std::make_unique<File__References_Resolver>(nullptr, nullptr);
        auto source = Track(1, {"p1", "p2", "p3"});
        source->Pieces[0]->Encoding_IDs = {"d1"};
        // Two descriptors that both have a profile: the piece must end up with P2, from the first
        // one it lists.
        source->Pieces[1]->Encoding_IDs = {"d2", "d1"};
        source->Pieces[2]->Encoding_IDs = {"d3"};
        resolver->Add_Source(std::move(source));
        return resolver;
    };
    const std::map<std::string, std::string> profiles = {{"d1", "P1"}, {"d2", "P2"}};
    auto single = make();
    // A std::map is walked in key order, so d1 is applied before d2.
    for (const auto& [id, value] : profiles)
        single->Set_Piece_Field_By_Encoding(id, "Format_Profile", value);
    auto batch = make();
    batch->Set_Piece_Fields_By_Encoding(profiles, "Format_Profile");
    for (const auto* resolver : {single.get(), batch.get()}) {
        const auto& pieces = resolver->Sources[0]->Pieces;
        EXPECT_EQ(pieces[0]->Fields.at("Format_Profile"), "P1");
        EXPECT_EQ(pieces[1]->Fields.at("Format_Profile"), "P2");
        // d3 has no profile, and the field must then be absent, not present and empty.
        EXPECT_EQ(pieces[2]->Fields.count("Format_Profile"), 0u);
    }
}

TEST(ManifestRoutines, LinkValuesArePercentEncoded) {
    // The encoding works on bytes: the two UTF-8 bytes C3 A9 become %C3%A9, with upper-case
    // digits. Letters, "-" and "_" stay, and so do the characters of "<|~>^`" and the byte 0x7F.
    // The dot is encoded as %2E, although general URI rules would let it stand.
    const struct {
        const char* Value;
        const char* Encoded;
    } cases[] = {
        {" ", "%20"},
        {"\xC3\xA9", "%C3%A9"},
        {"/", "%2F"},
        {"a-b_c", "a-b_c"},
        {"<|~>^`", "<|~>^`"},
        {"a.b:c;d=e", "a%2Eb%3Ac%3Bd%3De"},
        {"?@[\\]{}", "%3F%40%5B%5C%5D%7B%7D"},
        {"\x7F,", "\x7F%2C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Percent_Encode_Link_Value(c.Value), c.Encoded) << c.Value;
}

} // namespace manifest_routines_test
