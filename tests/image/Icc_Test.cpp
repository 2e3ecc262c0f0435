// ICC colour profiles: the committed grey profile and built profiles as files and as sub-parser input (versions,
// the sRGB device model, code points, size fields that lie, curves, multi-localized descriptions, tag counts that
// lie) and the name tables.
#include "parsers/image/File_Icc.h"

#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "support/Icc_Writer.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace icc_test {

using orbicle::File_Icc;
using orbicle::StreamKind;
using Icc_Run = trelvox_test::Container_Run<File_Icc>;
using icc_writer::Be16;
using icc_writer::Be32;
using icc_writer::Profile;
using icc_writer::Profile_Form;
using icc_writer::Tag;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// The count in front of the text takes in its closing zero, so "Display" with 7 characters is
// written with 8. The zero is appended as a character and the 12 bytes as a sized string because a
// zero inside a plain literal would end it.
Tag Desc_Tag(const std::string& text) {
    return {"desc",
            "desc" + Be32(0) + Be32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0' + std::string(12, '\0')};
}

// A zero high byte goes before each character, which is right for ASCII only. The result is twice
// as long as the input, and Mluc_Desc_Tag relies on that when it writes lengths and offsets.
std::string Utf16Be(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += std::string{'\0', c};
    return out;
}

Tag Mluc_Desc_Tag(const std::string& first, const std::string& second) {
    std::string data = "mluc" + Be32(0) + Be32(2) + Be32(12);
    // The texts begin after the 16 bytes built so far and two records of 12 bytes, at byte 40 of
    // the tag data. With "First" and "Second" the first record says 10 bytes at 40 and the second
    // 12 bytes at 50, so a third record would need a new count above and a larger offset here.
    const std::uint32_t offset = 16 + 24;
    data += "enUS" + Be32(static_cast<std::uint32_t>(2 * first.size())) + Be32(offset);
    data += "frFR" + Be32(static_cast<std::uint32_t>(2 * second.size())) +
            Be32(static_cast<std::uint32_t>(offset + 2 * first.size()));
    return {"desc", data + Utf16Be(first) + Utf16Be(second)};
}

Tag Cicp_Tag(std::uint8_t primaries, std::uint8_t transfer, std::uint8_t matrix, std::uint8_t full) {
    return {"cicp", "cicp" + Be32(0) +
                        std::string{static_cast<char>(primaries), static_cast<char>(transfer),
                                    static_cast<char>(matrix), static_cast<char>(full)}};
}

// The profile fed whole to an ICC parser as its creator does, then finished.
std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& profile, bool no_colour_space = false) {
    auto parser = std::make_unique<File_Icc>();
    // The flag has to be set before the parser is moved into the feed, since the local pointer is
    // empty afterwards and the profile is handed over by the Frame call.
    parser->No_ColorSpace = no_colour_space;
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser));
    feed->Frame(profile);
    feed->Finish();
    return feed;
}

} // namespace

TEST(Icc, GrayProfileFile) {
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(std::string(TRELVOX_FIXTURES) + "/gray.icc")), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "ICC");
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Format_Version")).Encode_Utf8(), "Version 2.3");
    ASSERT_EQ(list.Get_Stream_Count(0, StreamKind::Image), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("ColorSpace")).Encode_Utf8(), "Y");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("ColorSpace_ICC")).Encode_Utf8(), "Y");
    EXPECT_EQ(list.Get_Field(0, StreamKind::Image, 0, W("colour_primaries_ICC_Description")).Encode_Utf8(), "Gray");
}

TEST(Icc, ProfilesAsSubParser) {
    Profile_Form v43;
    v43.Tags = {Desc_Tag("Display")};
    Profile_Form srgb;
    srgb.Model = "sRGB";
    Profile_Form cicp;
    cicp.Tags = {Cicp_Tag(9, 16, 9, 0)};
    Profile_Form v5;
    v5.Major = 5;
    v5.Minor = 0;
    Profile_Form mluc;
    mluc.Tags = {Mluc_Desc_Tag("First", "Second")};
    const struct {
        const char* Name;
        Profile_Form Form;
        const char* Version;
        std::vector<std::pair<const char*, const char*>> Fields; // of the Image stream
    } cases[] = {
        {"4.3", v43, "Version 4.3", {{"ColorSpace", "RGB"}, {"colour_primaries_ICC_Description", "Display"}}},
        {"sRGB model",
         srgb,
         "Version 4.3",
         {{"colour_description_present", "Yes"},
          {"colour_primaries", "BT.709"},
          {"transfer_characteristics", "sRGB/sYCC"},
          {"matrix_coefficients", "Identity"},
          {"ColorSpace", "RGB"},
          {"colour_range", "Full"}}},
        {"cicp", cicp, "Version 4.3", {{"colour_primaries", "BT.2020"}, {"colour_range", "Limited"}}},
        {"mluc", mluc, "Version 4.3", {{"colour_primaries_ICC_Description", "First"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto feed = Feed(Profile(c.Form));
        EXPECT_EQ(feed->Field(StreamKind::General, "Format"), "ICC");
        EXPECT_EQ(feed->Field(StreamKind::General, "Format_Version"), c.Version);
        ASSERT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 1u);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(feed->Field(StreamKind::Image, name), value) << name;
    }
    // Version 5 is named, not read.
    auto feed = Feed(Profile(v5));
    EXPECT_EQ(feed->Field(StreamKind::General, "Format_Version"), "Version 5.0");
    EXPECT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 0u);
}

// Creators that describe the colour space themselves get no "ColorSpace" from the profile.
TEST(Icc, NoColourSpace) {
    Profile_Form form;
    // Primaries 1 must still arrive as BT.709 and the profile's space as ColorSpace_ICC: the flag
    // holds back the one field ColorSpace, not the rest of the description.
    form.Tags = {Cicp_Tag(1, 13, 0, 1)};
    auto feed = Feed(Profile(form), true);
    EXPECT_EQ(feed->Field(StreamKind::Image, "ColorSpace"), "");
    EXPECT_EQ(feed->Field(StreamKind::Image, "ColorSpace_ICC"), "RGB");
    EXPECT_EQ(feed->Field(StreamKind::Image, "colour_primaries"), "BT.709");
}

TEST(Icc, SizeFieldsThatLie) {
    trelvox_test::Scratch_Folder folder;
    Profile_Form said_1000;
    // 144 is 128 bytes of header, 4 of tag count and 12 for one tag entry, so 1056 bytes of data
    // make a profile of 1200 bytes while its size field says 1000. The second form is the reverse,
    // 1000 bytes present and 1200 announced.
    said_1000.Tags = {{"zzzz", std::string(1200 - 144, 'a')}};
    said_1000.Size_Field = 1000;
    Profile_Form said_1200;
    said_1200.Tags = {{"zzzz", std::string(1000 - 144, 'a')}};
    said_1200.Size_Field = 1200;
    const std::string short_path = folder.Write("said1000.icc", [&] {
        // The string is held in a local so that begin and end come from one object; two calls of
        // Profile would give iterators into two different strings.
        const std::string bytes = Profile(said_1000);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }());
    const std::string long_path = folder.Write("said1200.icc", [&] {
        const std::string bytes = Profile(said_1200);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }());
    orbicle::AnalysisList list;
    list.Set_Option(W("File_ForceParser"), W("Icc"));
    // The result of Open is left unchecked, and the next check passes on any format other than
    // ICC, an empty one included.
    list.Open(W(short_path));
    EXPECT_NE(list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "ICC");
    orbicle::AnalysisList other;
    ASSERT_EQ(other.Open(W(long_path)), 1u);
    EXPECT_EQ(other.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8(), "ICC");
    // A file that stops 200 bytes short of its announced size is still accepted, and this field
    // reports the shortage.
    EXPECT_EQ(other.Get_Field(0, StreamKind::General, 0, W("Truncated")).Encode_Utf8(), "Yes");
}

TEST(Icc, Curves) {
    // Tracing has to be on before a parser runs, so this object is declared ahead of both runs and
    // lives until the test ends.
    const trelvox_test::Trace_On trace;
    Profile_Form matching;
    // Three values of 2 bytes after the 12 bytes of type, zeros and count end at byte 18; the last
    // zero fills the tag up to 20, a multiple of 4. The trace therefore shows three values and one
    // padding.
    matching.Tags = {{"rTRC", "curv" + Be32(0) + Be32(3) + Be16(1) + Be16(2) + Be16(3) + Be16(0)}};
    Icc_Run run;
    run.Run(Profile(matching));
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Value"), 3u);
    EXPECT_EQ(trelvox_test::Count_Of(run.Trace, "Padding"), 1u);
    Profile_Form mismatched;
    // The same 8 bytes now stand behind a count of 5, which would need 10. No value may be read
    // then, not even the four that would fit, and the bytes are traced as unknown.
    mismatched.Tags = {{"rTRC", "curv" + Be32(0) + Be32(5) + Be16(1) + Be16(2) + Be16(3) + Be16(0)}};
    Icc_Run other;
    other.Run(Profile(mismatched));
    EXPECT_EQ(trelvox_test::Count_Of(other.Trace, "Value"), 0u);
    EXPECT_NE(other.Trace.find("Count"), std::string::npos);
    EXPECT_NE(other.Trace.find("Unknown"), std::string::npos);
}

// A tag count far beyond the profile is lowered to what it holds, with a message, and nothing waits for it.
TEST(Icc, TagCountBeyondProfile) {
    Profile_Form form;
    form.Tags = {Desc_Tag("Kept")};
    // One tag is present while the count announces 4294967295, which at 12 bytes an entry would be
    // a table of over 51 GB.
    form.Tag_Count_Field = 0xFFFFFFFF;
    auto feed = Feed(Profile(form));
    EXPECT_EQ(feed->Field(StreamKind::General, "Format"), "ICC");
    EXPECT_TRUE(feed->Sub->Is_Finished());
    EXPECT_NE(trelvox_test::All_Fields(*feed->Sub).find("is bigger than what the element can contain"),
              std::string::npos);
}

TEST(Icc, Names) {
    EXPECT_EQ(orbicle::Get_Icc_ColorSpace_Name(0x47524159).Encode_Utf8(), "Y");     // 'GRAY'
    EXPECT_EQ(orbicle::Get_Icc_ColorSpace_Name(0x59436272).Encode_Utf8(), "YCbCr"); // 'YCbr'
    // 'ABCD' is no known colour space, so its four bytes come back as text.
    EXPECT_EQ(orbicle::Get_Icc_ColorSpace_Name(0x41424344).Encode_Utf8(), "ABCD");
    EXPECT_EQ(orbicle::Get_Icc_Tag_Name(0x77747074).Encode_Utf8(), "mediaWhitePoint (Media white-point stimulus)");
}

// The creators of containers get the profile parser through the stream-parser factory.
TEST(Icc, FactoryMakesProfileParser) {
    auto parser = orbicle::Make_Icc_Parser(StreamKind::Video);
    auto* icc = dynamic_cast<File_Icc*>(parser.get());
    // The raw pointer borrows from parser and is null if the factory made another type, so the
    // test stops here before the two reads through it.
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(icc->Stream_Kind, StreamKind::Video);
    EXPECT_TRUE(icc->No_ColorSpace);
}

} // namespace icc_test
