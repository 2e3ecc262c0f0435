// Spherical-video RDF/XML: the Video fields of its children, names made safe, stereo modes, a document held only
// in part, and documents without the element.
#include "parsers/image/File_SphericalVideo.h"

#include "support/Parser_Run.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sphericalvideo_test {

using orbicle::StreamKind;

namespace {

// Wraps the children in an rdf:SphericalVideo root that declares both prefixes used here. Nothing
// is escaped, so the children must already be valid markup.
std::string Document(const std::string& children) {
    return "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">" +
           children + "</rdf:SphericalVideo>";
}

// The text goes in as it is: a caller writes "A &amp; B" to have the parser see "A & B".
std::string Child(const std::string& name, const std::string& text) {
    return "<GSpherical:" + name + ">" + text + "</GSpherical:" + name + ">";
}

// Fed as the MP4 parser feeds it: the box content in one block, then the end.
std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& document) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<orbicle::File_SphericalVideo>());
    feed->Frame(document);
    feed->Finish();
    return feed;
}

} // namespace

TEST(SphericalVideo, ChildrenBecomeVideoFields) {
    // "Stitching-Software.Name" holds a hyphen and a dot, which both have to turn into underscores
    // in the field name. The last child is an element without text, for which no value is
    // expected.
    auto feed = Feed(Document(Child("Spherical", "true") + Child("ProjectionType", "equirectangular") +
                              Child("InitialViewHeadingDegrees", "90") + Child("Stitching-Software.Name", "A &amp; B") +
                              "<GSpherical:Empty/>"));
    EXPECT_TRUE(feed->Sub->Is_Accepted());
    EXPECT_EQ(feed->Field(StreamKind::General, "Format"), "Spherical Video");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial"), "Yes");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial Format"), "Spherical Video");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial ProjectionType"), "equirectangular");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial InitialViewHeadingDegrees"), "90");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial Stitching_Software_Name"), "A & B");
    EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial Empty"), "");
}

TEST(SphericalVideo, StereoModes) {
    const struct {
        const char* Mode;
        const char* Count;
        const char* Layout;
    } cases[] = {
        {"left-right", "2", "Side by Side (left eye first)"},
        {"top-bottom", "2", "Top-Bottom (left eye first)"},
        {"mono", "", ""},
        {"diagonal", "2", "diagonal"},
    };
    // "mono" must leave both fields empty. A mode outside the known ones, such as "diagonal",
    // still counts two views and keeps its own text as the layout.
    for (const auto& c : cases) {
        auto feed = Feed(Document(Child("StereoMode", c.Mode)));
        EXPECT_EQ(feed->Field(StreamKind::Video, "MultiView_Count"), c.Count) << c.Mode;
        EXPECT_EQ(feed->Field(StreamKind::Video, "MultiView_Layout"), c.Layout) << c.Mode;
        // The mode is turned into the MultiView fields, so it must not appear a second time under
        // the "Spatial " prefix the other children get.
        EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial StereoMode"), "") << c.Mode;
    }
}

TEST(SphericalVideo, FileIsReadWhenWhole) {
    const std::string document = Document(Child("ProjectionType", "equirectangular"));
    trelvox_test::Container_Run<orbicle::File_SphericalVideo> part;
    // The size given is 100 bytes more than the document has, so the parser has to wait for the
    // rest: neither accepted nor finished.
    part.Open(document, document.size() + 100);
    part.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    EXPECT_FALSE(part.Parser.Is_Accepted());
    EXPECT_FALSE(part.Parser.Is_Finished());

    trelvox_test::Container_Run<orbicle::File_SphericalVideo> whole;
    // Buffers of 16 bytes split the tags, so the fields can only come out right once the pieces
    // are joined.
    whole.Run(document, orbicle::No_Value, 16);
    EXPECT_EQ(whole.Field(StreamKind::Video, "Spatial ProjectionType"), "equirectangular");
}

TEST(SphericalVideo, OtherDocumentsAreNotAccepted) {
    // The cut at 150 bytes falls inside the second namespace declaration, so the root's start tag
    // is never closed. The last text has the opposite trouble: complete tags, but none of them
    // closed by an end tag.
    for (const std::string& text :
         {std::string("<rdf:RDF><rdf:Description/></rdf:RDF>"), std::string("not xml at all"),
          Document(Child("ProjectionType", "equi")).substr(0, 150), std::string("<a><b><c>")}) {
        auto feed = Feed(text);
        EXPECT_EQ(feed->Field(StreamKind::Video, "Spatial ProjectionType"), "") << text;
        trelvox_test::Container_Run<orbicle::File_SphericalVideo> run;
        run.Run(text);
        // The cut document contains "Spherical", so this holds for it whether or not the parser
        // accepts it. The other three texts must be refused.
        EXPECT_FALSE(run.Parser.Is_Accepted() && text.find("Spherical") == std::string::npos) << text;
    }
}

} // namespace sphericalvideo_test
