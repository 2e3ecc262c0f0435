// Photoshop documents and image resources: the header table, resource names, the URL resource with its padding
// byte, thumbnails as Image streams (in a document and in bare resource blocks), the IPTC record, and sizes that lie.
#include "parsers/image/File_Psd.h"

#include "core/AnalysisList.h"
#include "support/Jpeg_Builder.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace psd_test {

using jpeg_builder::Be16;
using jpeg_builder::Be32;
using jpeg_builder::Image_Resource;
using orbicle::File_Psd;
using orbicle::StreamKind;
using Psd_Run = trelvox_test::Container_Run<File_Psd>;

namespace {

// Header, empty colour mode data, the resources, empty layer data, two bytes of image data.
std::string Document(std::uint16_t version, std::uint16_t mode, const std::string& resources = {}) {
    // The header is 26 bytes: signature, version, six zero bytes, 3 channels, height, width, depth
    // and mode. Height comes before width, so 480 is written first. The resource length is taken
    // from the text itself, which keeps this section consistent; the tests of false sizes build
    // their blocks by hand.
    return "8BPS" + Be16(version) + std::string(6, '\0') + Be16(3) + Be32(480) + Be32(640) + Be16(8) + Be16(mode) +
           Be32(0) + Be32(static_cast<std::uint32_t>(resources.size())) + resources + Be32(0) + std::string(2, '\0');
}

std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed_Resources(const std::string& blocks) {
    auto parser = std::make_unique<File_Psd>();
    // The state is set before the parser is handed over, so it starts with resource blocks and
    // does not look for a document header. After the move the local pointer is empty.
    parser->Section_State = File_Psd::Section_Resources;
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::move(parser), 1.0F, blocks.size());
    feed->Frame(blocks);
    feed->Finish();
    return feed;
}

} // namespace

// Version 1 is PSD and version 2 is PSB. Mode 5 has no colour space name and leaves the field
// empty, but the document is still accepted.
TEST(Psd, Header) {
    const struct {
        std::uint16_t Version;
        std::uint16_t Mode;
        const char* Format;
        const char* Colour_Space;
    } cases[] = {{1, 3, "PSD", "RGB"}, {2, 4, "PSB", "CMYK"}, {1, 5, "PSD", ""}, {1, 9, "PSD", "Lab"}};
    for (const auto& c : cases) {
        Psd_Run run;
        run.Run(Document(c.Version, c.Mode));
        ASSERT_TRUE(run.Parser.Is_Accepted()) << c.Version;
        EXPECT_EQ(run.Field(StreamKind::Image, "Format"), c.Format);
        EXPECT_EQ(run.Field(StreamKind::Image, "Format_Version"), std::to_string(c.Version));
        EXPECT_EQ(run.Field(StreamKind::Image, "ColorSpace"), c.Colour_Space);
        EXPECT_EQ(run.Field(StreamKind::Image, "Width"), "640");
        EXPECT_EQ(run.Field(StreamKind::Image, "Height"), "480");
        EXPECT_EQ(run.Field(StreamKind::Image, "BitDepth"), "8");
    }
    // Version 3 and a wrong signature. The 40 zero bytes added below make the input longer than
    // the 26-byte header, so the refusal is due to the content and not to missing data.
    for (const std::string& bad : {std::string("8BPS\0\3", 6), std::string("8BPX\0\1", 6)}) {
        Psd_Run run;
        run.Run(bad + std::string(40, '\0'));
        EXPECT_FALSE(run.Parser.Is_Accepted());
    }
}

// 2345 and 4444 are named by the range they fall in, 1036 by its own entry. An identifier without
// a name is shown in hexadecimal: 5000 is 1388.
TEST(Psd, ResourceNames) {
    EXPECT_EQ(orbicle::Get_Psd_Resource_Name(2345), "Path");
    EXPECT_EQ(orbicle::Get_Psd_Resource_Name(4444), "Plug-in");
    EXPECT_EQ(orbicle::Get_Psd_Resource_Name(5000), "1388");
    EXPECT_EQ(orbicle::Get_Psd_Resource_Name(1036), "Thumbnail (new)");
    EXPECT_EQ(orbicle::Get_Psd_Color_Mode_Name(6).Encode_Utf8(), "");
}

TEST(Psd, ResourcesOfADocument) {
    // Tracing has to be on before the run, because several results here show up only in the trace
    // text.
    const trelvox_test::Trace_On trace;
    Psd_Run run;
    // The URL has 13 characters, an odd count, so a padding byte follows it; it appears as
    // "Alignment" and must not become part of the URL. The blocks behind it are found only if that
    // byte is skipped. The last two trace checks show that parsing goes on past the resources to
    // the end of the document.
    run.Run(Document(1, 3,
                     Image_Resource(2345, "ab") + Image_Resource(1035, "http://x.y/zz") + Image_Resource(5000, "") +
                         Image_Resource(1030, Be16(0xFFFE) + Be16(0x0101))));
    EXPECT_EQ(run.Field(StreamKind::General, "URL"), "http://x.y/zz");
    EXPECT_NE(run.Trace.find("Path"), std::string::npos) << run.Trace;
    EXPECT_NE(run.Trace.find("1388"), std::string::npos);
    EXPECT_NE(run.Trace.find("Alignment"), std::string::npos);
    EXPECT_NE(run.Trace.find("Progressive"), std::string::npos);
    EXPECT_NE(run.Trace.find("Layer and mask information"), std::string::npos) << run.Trace;
    EXPECT_NE(run.Trace.find("Image data"), std::string::npos) << run.Trace;
}

TEST(Psd, ThumbnailInResourceBlocks) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    // The URL block follows the thumbnail on purpose of the order: reading "u" shows that the
    // parser resumes at the right place after the JPEG.
    const auto feed = Feed_Resources(jpeg_builder::Thumbnail_Resource(jpeg, 64, 48) + Image_Resource(1035, "u"));
    // Without a document header nothing is accepted, yet the streams are filled. Image 0 stands
    // for the document and has no format, and the thumbnail is Image 1.
    EXPECT_FALSE(feed->Sub->Is_Accepted());
    EXPECT_EQ(feed->Sub->Count_Streams(StreamKind::General), 1u);
    ASSERT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 2u);
    EXPECT_EQ(feed->Field(StreamKind::Image, "Format", 0), "");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Type", 1), "Thumbnail");
    EXPECT_EQ(feed->Field(StreamKind::Image, "MuxingMode", 1), "PSD");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Format", 1), "JPEG");
    EXPECT_EQ(feed->Field(StreamKind::General, "URL"), "u");
}

TEST(Psd, SizesThatLie) {
    const trelvox_test::Trace_On trace;
    // A block of 0xFFFFFFFF bytes, a block without its signature (nothing after it is read), an IPTC record with a
    // dataset of every other count.
    const std::string huge = "8BIM" + Be16(1035) + std::string(2, '\0') + Be32(0xFFFFFFFF) + "abc";
    EXPECT_TRUE(Feed_Resources(huge)->Sub->Is_Finished());
    // The "XXXX" stands where the next block's signature belongs. URL stays "a", not "a / b", so
    // the valid block behind it was not read.
    const auto stopped = Feed_Resources(Image_Resource(1035, "a") + "XXXX" + Image_Resource(1035, "b"));
    EXPECT_EQ(stopped->Field(StreamKind::General, "URL"), "a");
    // A dataset whose length field is 0xFFFF, with three bytes of data after it.
    const std::string iptc = std::string("\x1C\x02\x19\xFF\xFF", 5) + "sea";
    EXPECT_TRUE(Feed_Resources(Image_Resource(1028, iptc))->Sub->Is_Finished());
    // The text count of 0x7FFFFFFF characters, at two bytes each, comes to 0xFFFFFFFE bytes, where
    // only two are present.
    const std::string version = Be32(1) + "\1" + Be32(0x7FFFFFFF) + "ab";
    EXPECT_TRUE(Feed_Resources(Image_Resource(1057, version))->Sub->Is_Finished());
}

} // namespace psd_test
