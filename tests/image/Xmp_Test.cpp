// XMP packets: recognition, one table of packets and the General fields they give (fed as a sub-parser), the same
// packet as a file and from a source of unknown size, an extended-XMP depth picture, and damaged packets.
#include "parsers/image/File_Xmp.h"

#include "Base64.h"
#include "core/AnalysisList.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Sub_Parser_Feed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xmp_test {

using orbicle::File_Xmp;
using orbicle::StreamKind;
using Xmp_Run = trelvox_test::Container_Run<File_Xmp>;

namespace {

vosk::WideString W(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// A packet of one description with the attributes and the child elements.
std::string Packet(const std::string& attributes, const std::string& children, bool wrapper = true) {
    std::string text;
    if (wrapper) text += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    text +=
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" " +
        attributes + ">\n" + children + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    if (wrapper) text += "<?xpacket end=\"w\"?>";
    return text;
}

std::string Alt(const std::string& name, const std::string& value) {
    return "<" + name + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + value + "</rdf:li></rdf:Alt></" + name + ">";
}

std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& packet) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<File_Xmp>());
    feed->Frame(packet);
    feed->Finish();
    return feed;
}

} // namespace

TEST(Xmp, Recognition) {
    const struct {
        std::string Packet;
        bool Accepted;
    } cases[] = {
        {Packet("", ""), true},
        {Packet("", "", false), true},
        {"<!-- made here -->" + Packet("", "", false), false},
        {"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><other/></x:xmpmeta>", false},
        {"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", false},
        {"plain text", false},
    };
    for (const auto& c : cases) {
        auto feed = Feed(c.Packet);
        EXPECT_EQ(feed->Sub->Is_Accepted(), c.Accepted) << c.Packet;
    }
}

TEST(Xmp, Properties) {
    const std::string iptc = "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" ";
    const struct {
        const char* Name;
        std::string Packet;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"title", Packet("", Alt("dc:title", "Sunset")), {{"Title", "Sunset"}}},
        {"subjects",
         Packet("", "<dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>sky</rdf:li></rdf:Bag></dc:subject>"),
         {{"Subject", "sea / sky"}}},
        {"GIMP",
         Packet("xmp:CreatorTool=\"GIMP\" GIMP:Version=\"2.10\" GIMP:Platform=\"Linux\"", ""),
         {{"Encoded_Application", "GIMP 2.10"}, {"Encoded_OperatingSystem_Name", "Linux"}}},
        {"create then modify",
         Packet("", "<xmp:CreateDate>2020-01-01</xmp:CreateDate><xmp:ModifyDate>2019-01-01</xmp:ModifyDate>"),
         {{"Encoded_Date", "2020-01-01"}}},
        {"modify then create",
         Packet("", "<xmp:ModifyDate>2019-01-01</xmp:ModifyDate><xmp:CreateDate>2020-01-01</xmp:CreateDate>"),
         {{"Encoded_Date", "2020-01-01"}}},
        {"PDF/A part and conformance",
         Packet("xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"2\" pdfaid:conformance=\"U\"", ""),
         {{"Format_Profile", "A-2u"}}},
        {"PDF/A without part",
         Packet("xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"", ""),
         {{"Format_Profile", "A"}}},
        {"PDF/A other namespace",
         Packet("xmlns:pdfaid=\"http://example.com/id/\" pdfaid:part=\"1\"", ""),
         {{"Format_Profile", "http://example.com/id/"}}},
        {"digital source type",
         Packet(iptc + "Iptc4xmpExt:DigitalSourceType=\"https://cv.iptc.org/newscodes/digitalsourcetype/"
                       "trainedAlgorithmicMedia\"",
                ""),
         {{"DigitalSourceType", "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia"},
          {"DigitalSourceType/String", "Created using Generative AI"}}},
        {"unknown source type",
         Packet("", "<Iptc4xmpExt:DigitalSourceType>custom</Iptc4xmpExt:DigitalSourceType>"),
         {{"DigitalSourceType", "custom"}, {"DigitalSourceType/String", "custom"}}},
        {"pdf description after dc",
         Packet("", Alt("dc:description", "Kept") + "</rdf:Description><rdf:Description pdf:Description=\"Other\">"),
         {{"Description", "Kept"}}},
        {"entities", Packet("", Alt("dc:rights", "A &amp; B")), {{"Copyright", "A & B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto feed = Feed(c.Packet);
        ASSERT_TRUE(feed->Sub->Is_Accepted());
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(feed->Field(StreamKind::General, name), value) << name;
    }
}

TEST(Xmp, PacketFile) {
    trelvox_test::Scratch_Folder folder;
    const std::string packet = Packet("", Alt("dc:title", "Sunset"));
    const std::string path = folder.Write("title.xmp", std::vector<std::uint8_t>(packet.begin(), packet.end()));
    orbicle::AnalysisList list;
    ASSERT_EQ(list.Open(W(path)), 1u);
    EXPECT_EQ(list.Get_Field(0, StreamKind::General, 0, W("Title")).Encode_Utf8(), "Sunset")
        << list.Get_Field(0, StreamKind::General, 0, W("Format")).Encode_Utf8();
}

// From a source of unknown size the packet is never known whole: nothing is read from a part of it.
TEST(Xmp, UnknownSizeWaits) {
    const std::string packet = Packet("", Alt("dc:title", "Sunset"));
    Xmp_Run run;
    run.Parser.Open_Input(orbicle::No_Value);
    run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size() / 2);
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_FALSE(run.Parser.Is_Finished());
}

// A file trial refuses data that does not begin with "<" at once instead of holding the whole file.
TEST(Xmp, OtherDataIsNotHeld) {
    Xmp_Run run;
    run.Run(std::string(4 << 20, 'a'));
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_LE(run.Bytes_Fed, 0x40000u);
}

TEST(Xmp, DepthPictureBecomesImageStream) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    auto feed = Feed(Packet("GDepth:Data=\"" + vosk::Encode_Base64(jpeg) + "\"", ""));
    ASSERT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(feed->Field(StreamKind::Image, "Type"), "Depth");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Width"), "64");
}

TEST(Xmp, DamagedPackets) {
    std::string deep = Packet("", "", false);
    std::string nesting;
    for (int k = 0; k < 10000; ++k)
        nesting += "<a>";
    deep.insert(deep.find("  </rdf:Description>"), nesting);
    const std::string unclosed = Packet("", "<dc:title><rdf:Alt><rdf:li>Cut");
    const std::string cut = Packet("", Alt("dc:title", "Sunset")).substr(0, 200);
    for (const std::string& packet : {deep, unclosed, cut}) {
        auto feed = Feed(packet);
        EXPECT_TRUE(feed->Sub->Is_Finished());
    }
}

} // namespace xmp_test
