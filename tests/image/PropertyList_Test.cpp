// Property lists of movie credits as the MP4 parser feeds them: role names, arrays of people, plain keys, and
// documents that are not property lists.
#include "parsers/image/File_PropertyList.h"

#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace propertylist_test {

using orbicle::StreamKind;

namespace {

// Wraps the items in the outer dict that the parser expects. The items are inserted as they are,
// so callers pass well-formed markup with any escaping done.
std::string Plist(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>" +
           items + "</dict></plist>";
}

// Makes one key followed by an array with a dict per person, the form in which credits list
// several names under one role.
std::string People(const std::string& key, const std::vector<std::string>& dicts) {
    std::string text = "<key>" + key + "</key><array>";
    for (const std::string& dict : dicts)
        text += "<dict>" + dict + "</dict>";
    return text + "</array>";
}

// The whole document goes in as a single frame, and Finish must follow before fields are queried.
// The feed is returned because it owns the parser and the streams the tests look at.
std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& document) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<orbicle::File_PropertyList>());
    feed->Frame(document);
    feed->Finish();
    return feed;
}

} // namespace

// Singular and plural forms give the same field, and some roles get another name altogether, such
// as "cast" to "Actor". Keys that are not known come back unchanged, including the empty one.
TEST(PropertyList, RoleNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"director", "Director"},
        {"directors", "Director"},
        {"codirectors", "CoDirector"},
        {"producers", "Producer"},
        {"coproducer", "CoProducer"},
        {"screenwriters", "ScreenplayBy"},
        {"studio", "ProductionStudio"},
        {"cast", "Actor"},
        {"Director", "Director"},
        {"copy-warning", "copy-warning"},
        {"", ""},
    };
    for (const auto& [key, field] : cases)
        EXPECT_EQ(orbicle::Get_PropertyList_Role_Name(key), field) << key;
}

// "directors" and "Director" end in the same field, so their names are joined in document order as
// "Cy / Upper". A key other than name inside a person gets the role as prefix: "Director, id".
// "orphan" is followed directly by another key and stays empty. The integer after "rating" gives
// no value, and the key is still pending when the string comes, so "keyless" goes to it.
TEST(PropertyList, CreditsBecomeGeneralFields) {
    auto feed =
        Feed(Plist(People("cast", {"<key>name</key><string>Ann</string>", "<key>name</key><string>Bob</string>"}) +
                   People("directors", {"<key>name</key><string>Cy</string><key>id</key><string>42</string>"}) +
                   "<key>studio</key><string>Blue Films</string>" + "<key>orphan</key>" +
                   "<key>Director</key><string>Upper</string>" + "<key>empty</key><string/>" +
                   "<key>rating</key><integer>3</integer><string>keyless</string>"));
    EXPECT_TRUE(feed->Sub->Is_Accepted());
    EXPECT_EQ(feed->Field(StreamKind::General, "Actor"), "Ann / Bob");
    EXPECT_EQ(feed->Field(StreamKind::General, "Director"), "Cy / Upper");
    EXPECT_EQ(feed->Field(StreamKind::General, "Director, id"), "42");
    EXPECT_EQ(feed->Field(StreamKind::General, "ProductionStudio"), "Blue Films");
    EXPECT_EQ(feed->Field(StreamKind::General, "orphan"), "");
    EXPECT_EQ(feed->Field(StreamKind::General, "rating"), "keyless");
}

TEST(PropertyList, OtherDocumentsAreRejected) {
    std::string nested;
    for (int k = 0; k < 1000; ++k)
        nested += "<a>";
    // The cases are a wrong root, a plist whose child is no dict, plain text, a document cut
    // inside its DOCTYPE (120 characters end before the plist element), and a thousand open
    // elements that are never closed.
    for (const std::string& text :
         {std::string("<root><dict/></root>"), std::string("<plist><array/></plist>"),
          std::string("not a document, only text"), Plist("").substr(0, 120), "<plist><dict>" + nested}) {
        auto feed = Feed(text);
        EXPECT_FALSE(feed->Sub->Is_Accepted()) << text.substr(0, 40);
    }
}

} // namespace propertylist_test
