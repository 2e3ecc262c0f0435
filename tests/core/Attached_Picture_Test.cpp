// Attached pictures: classification from the description, the General cover fields and the Image stream.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attached_picture_test {

using orbicle::StreamKind;

namespace {

class Attached_Picture : public ::testing::Test {
protected:
    // The configuration is reset before the parser is attached to it, so a setting left by an
    // earlier test cannot reach this one. General stream 0 must exist, because General() reads
    // from it and the cover fields are filled into it.
    Attached_Picture() {
        orbicle::Global_Config::Instance().Reset_To_Defaults(false);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Create_Stream(StreamKind::General);
    }
    // The cover data setting is process-wide and outlives the fixture, so it is emptied here.
    // Otherwise the test that sets it to base64 would make later tests fill Cover_Data.
    ~Attached_Picture() override { orbicle::Global_Config::Instance().Set_Cover_Data(u""); }
    // The picture as the rest of the current element, after a 2-byte head the caller has read.
    void Parse(const std::vector<std::uint8_t>& picture, const char16_t* description, const char16_t* mime, bool cover,
               const char16_t* type = u"", const char* source = "ID3v2 APIC") {
        // Two head bytes come before the picture and Element_Read_Offset starts behind them. A
        // 12-byte picture thus makes a 14-byte element, and the stream size must come out as 12.
        Bytes = {0xAA, 0xBB};
        Bytes.insert(Bytes.end(), picture.begin(), picture.end());
        // The pointer is taken after the insert, which may move the vector's storage. Bytes is a
        // member so that the pointer stays valid after this helper returns.
        Parser.Buffer_Data = Bytes.data();
        Parser.Buffer_Length = Bytes.size();
        Parser.Buffer_Cursor = 0;
        Parser.Element_Data_Size = Bytes.size();
        Parser.Element_Read_Offset = 2;
        Parser.Parse_Attached_Picture(source, description, type, mime, cover);
        // The element must be consumed to its end in each case, including an unclassified or an
        // empty picture.
        EXPECT_EQ(Parser.Element_Read_Offset, Bytes.size());
    }
    vosk::WideString General(const char* name) { return Parser.Query_Field_By_Name(StreamKind::General, 0, name); }
    vosk::WideString Image(const char* name) { return Parser.Query_Field_By_Name(StreamKind::Image, 0, name); }

    orbicle::Analysis_Config Config;
    // Declared after Config, so it is destroyed before the configuration it was attached to.
    orbicle::File__Analyze Parser;
    std::vector<std::uint8_t> Bytes;
};

// Bytes that no image format takes.
const std::vector<std::uint8_t> Unknown_Picture = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};

} // namespace

TEST(Contains_Word, WordsEndAtNonLetters) {
    struct Case {
        const char* Text;
        const char* Word;
        bool Expected;
    };
    // A letter on either side spoils a match, as in "abcd" and "frontcover". In "cdx cd" the first
    // hit fails and the second counts, so the search has to go on after a failed hit. An empty
    // word matches nothing.
    const Case cases[] = {
        {"c2pa.thumbnail", "thumbnail", true}, {"cd-rom", "cd", true}, {"abcd", "cd", false}, {"cdx cd", "cd", true},
        {"frontcover", "front", false},        {"", "cd", false},      {"cd", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(orbicle::Contains_Word(c.Text, c.Word), c.Expected) << c.Text << " / " << c.Word;
}

TEST_F(Attached_Picture, DescriptionsClassifyThePicture) {
    struct Case {
        const char16_t* Description;
        const char16_t* Mime;
        bool Cover_Flag;
        const char16_t* Type; // empty: no type and, without the cover flag, no cover and no Image stream
    };
    // When a description names both sides, back wins over front. The word cd gives Cover_Media in
    // "CD label" but nothing in "uuid cd 0f", and the c2pa name gives no Thumbnail although it
    // holds that word.
    const Case cases[] = {
        {u"Front Cover", u"image/jpeg", true, u"Cover"},    {u"front and back", u"image/jpeg", false, u"Cover_Back"},
        {u"Back cover", u"", false, u"Cover_Back"},         {u"frontcover.jpg", u"image/png", false, u"Cover"},
        {u"CD label", u"image/png", false, u"Cover_Media"}, {u"Small thumbnail", u"image/png", false, u"Thumbnail"},
        {u"uuid cd 0f", u"image/png", false, u""},          {u"c2pa.thumbnail.claim.jpeg", u"image/jpeg", false, u""},
        {u"Front cover", u"application/pdf", false, u""}, // not a picture type: not classified
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vosk::WideString(c.Description).Encode_Utf8());
        // One parser serves all cases, so streams of the previous case have to go. General is
        // created anew because clearing removes it too.
        Parser.Clear_Streams_Of_Kind(StreamKind::Image);
        Parser.Clear_Streams_Of_Kind(StreamKind::General);
        Parser.Create_Stream(StreamKind::General);
        Parse(Unknown_Picture, c.Description, c.Mime, c.Cover_Flag);
        const bool classified = *c.Type != 0;
        EXPECT_EQ(General("Cover"), classified ? u"Yes" : u"");
        ASSERT_EQ(Parser.Count_Streams(StreamKind::Image), classified ? 1u : 0u);
        // Without a classification there is no Image stream 0 to look at.
        if (!classified) continue;
        EXPECT_EQ(Image("Type"), c.Type);
        EXPECT_EQ(General("Cover_Description"), c.Description);
        EXPECT_EQ(General("Cover_Mime"), c.Mime);
    }
}

TEST_F(Attached_Picture, CoverFillsTheGeneralFieldsAndAnImageStream) {
    Parse(Unknown_Picture, u"Front Cover", u"image/jpeg", true);
    // If the translation lookup hands back its key unchanged, the plain type is expected, so the
    // test holds with or without a language loaded.
    const vosk::WideString translated = orbicle::Global_Config::Instance().Translate(u"Type_Cover");
    EXPECT_EQ(General("Cover_Type"), translated == u"Type_Cover" ? u"Cover" : translated);
    EXPECT_EQ(General("Cover_Data"), u"");
    EXPECT_EQ(Image("Title"), u"Front Cover");
    EXPECT_EQ(Image("MuxingMode"), u"ID3v2 APIC");
    EXPECT_EQ(Image("InternetMediaType"), u"image/jpeg");
    EXPECT_EQ(Image("StreamSize"), u"12");
    // The picture bytes appear in no field.
    for (std::uint64_t i = 0; i < Parser.Count_Streams(StreamKind::General, 0); ++i)
        EXPECT_EQ(Parser.Get_Field_By_Index(StreamKind::General, 0, i).find(u"not an image"), vosk::WideString::npos);
}

TEST_F(Attached_Picture, TypeGivenByTheCallerIsKept) {
    // The description alone would give Cover_Back, but the caller's type goes first. A null source
    // leaves MuxingMode empty.
    Parse(Unknown_Picture, u"Back cover", u"image/jpeg", true, u"Thumbnail", nullptr);
    EXPECT_EQ(Image("Type"), u"Thumbnail");
    EXPECT_EQ(Image("MuxingMode"), u"");
}

TEST_F(Attached_Picture, CoverDataOnlyWhenAskedAsBase64) {
    orbicle::Global_Config::Instance().Set_Cover_Data(u"base64");
    // Base64 turns "abc" into YWJj, and the single byte left over becomes ZA with two padding
    // signs.
    Parse({'a', 'b', 'c', 'd'}, u"Cover", u"image/png", true);
    EXPECT_EQ(General("Cover_Data"), u"YWJjZA==");
}

TEST_F(Attached_Picture, EmptyPictureProducesNothing) {
    // Neither the cover flag nor a matching description is enough when there are no picture bytes.
    Parse({}, u"Front Cover", u"image/jpeg", true);
    EXPECT_EQ(General("Cover"), u"");
    EXPECT_EQ(Parser.Count_Streams(StreamKind::Image), 0u);
}

} // namespace attached_picture_test
