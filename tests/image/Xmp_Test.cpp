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
    // The begin attribute carries EF BB BF, the UTF-8 byte order mark. A hex escape takes every
    // hex digit after it, so a digit or a letter from A to F placed straight behind BF would join
    // the escape.
    if (wrapper) text += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    // Attributes land inside the opening rdf:Description tag and children before its closing tag,
    // both unescaped. Children may therefore close the description and open a second one, as a row
    // of the property table does. The two spaces before the closing tag matter: the damaged-packet
    // test searches for them, and a failed search would make its insert throw.
    text +=
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" " +
        attributes + ">\n" + children + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
    if (wrapper) text += "<?xpacket end=\"w\"?>";
    return text;
}

// The value goes in as raw markup, so a caller writes entities itself: "A &amp; B" must come back
// from the parser as "A & B".
std::string Alt(const std::string& name, const std::string& value) {
    return "<" + name + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + value + "</rdf:li></rdf:Alt></" + name + ">";
}

// Hands over the whole packet as one frame and ends the feed, so results can be read at once. The
// feed takes the parser, so callers keep the returned object while they look at Sub.
std::unique_ptr<sub_parser_feed::Sub_Parser_Feed> Feed(const std::string& packet) {
    auto feed = std::make_unique<sub_parser_feed::Sub_Parser_Feed>(std::make_unique<File_Xmp>());
    feed->Frame(packet);
    feed->Finish();
    return feed;
}

} // namespace

TEST(Xmp, Recognition) {
    // The refusals narrow the rule down: an rdf:RDF root without x:xmpmeta, an x:xmpmeta with
    // another child, one with no child, and text without markup. The accepted rows show that
    // neither the xpacket wrapper nor a property is needed.
    const struct {
        std::string Packet;
        bool Accepted;
    } cases[] = {
        {Packet("", ""), true},
        {Packet("", "", false), true},
        // An XML declaration, comments and further processing instructions may come before the root.
        {"<!-- made here -->" + Packet("", "", false), true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Packet("", "", false), true},
        {"<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<?adobe-xap-filters esc=\"CRLF\"?>\n" +
             Packet("", "", false),
         true},
        {"<?xml version=\"1.0\"?><!-- a --><rdf:RDF/>", false},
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
    // The create date wins over the modify date whichever comes first. Subjects join with " / ",
    // part 2 with conformance U gives "A-2u", and another pdfaid namespace is reported as its own
    // URI with the part dropped. The https form of a known source type comes back as http with a
    // readable text beside it, while an unknown one is copied to both fields.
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
        {"pdf properties as elements",
         Packet("", "<pdf:Keywords>K1</pdf:Keywords><pdf:Producer>GPL Ghostscript</pdf:Producer>"),
         {{"Keywords", "K1"}, {"Encoded_Library", "GPL Ghostscript"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto feed = Feed(c.Packet);
        // A fatal assertion leaves the whole test function, so a refused packet also ends the rows
        // after it.
        ASSERT_TRUE(feed->Sub->Is_Accepted());
        // Only the listed fields are compared; a packet may fill others without failing its row.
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
    // On failure the General format is printed, which helps to tell whether the file was taken for
    // something else.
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
    // Being unfinished is the other half of the check: a parser that had given up would be
    // unaccepted too, but finished.
    EXPECT_FALSE(run.Parser.Is_Finished());
}

// A file trial refuses data that does not begin with "<" at once instead of holding the whole file.
TEST(Xmp, OtherDataIsNotHeld) {
    Xmp_Run run;
    // 4 << 20 is 4,194,304 bytes, while the limit checked below, 0x40000, is 262,144, one
    // sixteenth of that.
    run.Run(std::string(4 << 20, 'a'));
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_FALSE(run.Parser.Is_Accepted());
    EXPECT_LE(run.Bytes_Fed, 0x40000u);
}

TEST(Xmp, DepthPictureBecomesImageStream) {
    const std::string jpeg = trelvox_test::Read_Fixture("j420.jpg");
    auto feed = Feed(Packet("GDepth:Data=\"" + vosk::Encode_Base64(jpeg) + "\"", ""));
    // The packet holds nothing but the encoded picture, so a width of 64 can be had only by
    // decoding the Base64 text and parsing the JPEG.
    ASSERT_EQ(feed->Sub->Count_Streams(StreamKind::Image), 1u);
    EXPECT_EQ(feed->Field(StreamKind::Image, "Type"), "Depth");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Format"), "JPEG");
    EXPECT_EQ(feed->Field(StreamKind::Image, "Width"), "64");
}

TEST(Xmp, DamagedPackets) {
    std::string deep = Packet("", "", false);
    std::string nesting;
    // Ten thousand open elements, none of them closed: a parser that recursed once for each level
    // would need stack in proportion.
    for (int k = 0; k < 10000; ++k)
        nesting += "<a>";
    // The tags go in before the description's end tag, which then meets an open a element instead
    // of its own start.
    deep.insert(deep.find("  </rdf:Description>"), nesting);
    const std::string unclosed = Packet("", "<dc:title><rdf:Alt><rdf:li>Cut");
    // Byte 200 falls inside the opening dc:title tag: the wrapper line takes 54 bytes, and the
    // markup up to the end of the description's opening line brings that to 192.
    const std::string cut = Packet("", Alt("dc:title", "Sunset")).substr(0, 200);
    for (const std::string& packet : {deep, unclosed, cut}) {
        auto feed = Feed(packet);
        // Acceptance is left open for damaged input; what must hold is that the parser still
        // reaches its finished state.
        EXPECT_TRUE(feed->Sub->Is_Finished());
    }
}

// The records a creator hands in: the gain-map values and the container-directory items.
struct Collected {
    orbicle::gm_data Values;
    std::vector<orbicle::Xmp_Container_Item> Items;
};

// The records live on the heap because the parser is given their addresses: returning moves the
// pointer, not the object. The feed is declared last and so destroyed first, which lets the
// records outlive the parser that writes to them.
std::unique_ptr<Collected> Collect(const std::string& packet) {
    auto collected = std::make_unique<Collected>();
    auto parser = std::make_unique<File_Xmp>();
    // Both addresses are set before the parser moves into the feed, since the local pointer is
    // empty after that.
    parser->Gain_Map_Values = &collected->Values;
    parser->Container_Items = &collected->Items;
    sub_parser_feed::Sub_Parser_Feed feed(std::move(parser));
    feed.Frame(packet);
    feed.Finish();
    return collected;
}

std::string Seq(const std::string& name, const std::vector<std::string>& items) {
    std::string text = "<" + name + "><rdf:Seq>";
    for (const std::string& item : items)
        text += "<rdf:li>" + item + "</rdf:li>";
    return text + "</rdf:Seq></" + name + ">";
}

TEST(Xmp, GainMapValues) {
    {
        // Attributes set channel 0 only; "True" alone is true.
        const auto c = Collect(Packet("hdrgm:Version=\"1.0\" hdrgm:GainMapMax=\"3.5\" hdrgm:HDRCapacityMax=\"2\" "
                                      "hdrgm:BaseRenditionIsHDR=\"True\"",
                                      ""));
        EXPECT_EQ(c->Values.Version, "1.0");
        EXPECT_FLOAT_EQ(c->Values.GainMapMax[0], 3.5F);
        EXPECT_FLOAT_EQ(c->Values.GainMapMax[1], 0.0F);
        EXPECT_FLOAT_EQ(c->Values.HDRCapacityMax, 2.0F);
        EXPECT_EQ(c->Values.BaseRenditionIsHDR, 1);
        EXPECT_EQ(c->Values.Is_Multichannel, 0);
    }
    {
        // A list sets one channel per item (a fourth is ignored); a capacity is never a list; "true" is false.
        const auto c =
            Collect(Packet("hdrgm:BaseRenditionIsHDR=\"true\"",
                           Seq("hdrgm:Gamma", {"1.5", "2.5", "3.5", "4.5"}) + Seq("hdrgm:HDRCapacityMax", {"9"})));
        EXPECT_FLOAT_EQ(c->Values.Gamma[0], 1.5F);
        EXPECT_FLOAT_EQ(c->Values.Gamma[1], 2.5F);
        EXPECT_FLOAT_EQ(c->Values.Gamma[2], 3.5F);
        EXPECT_EQ(c->Values.Is_Multichannel, 1);
        // The list held 9, yet the capacity stays at its initial 0.
        EXPECT_FLOAT_EQ(c->Values.HDRCapacityMax, 0.0F);
        EXPECT_EQ(c->Values.BaseRenditionIsHDR, 0);
        // The packet does not mention this offset: 0.015625 is its initial value, 1/64.
        EXPECT_FLOAT_EQ(c->Values.OffsetSDR[0], 0.015625F);
    }
    {
        // Without a record the values change nothing and fill no field.
        auto feed = Feed(Packet("hdrgm:GainMapMax=\"3.5\"", Seq("hdrgm:Gamma", {"2"})));
        EXPECT_TRUE(feed->Sub->Is_Accepted());
        EXPECT_EQ(trelvox_test::All_Fields(*feed->Sub).find("3.5"), std::string::npos);
    }
}

TEST(Xmp, ContainerDirectories) {
    // The first item has no Length and must read as 0. The second gives 1234.6, which is rounded
    // to 1235 rather than cut to 1234.
    const std::string container =
        "<Container:Directory><rdf:Seq>"
        "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" Item:Semantic=\"Primary\"/>"
        "</rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" "
        "Item:Semantic=\"GainMap\" Item:Length=\"1234.6\" Item:Padding=\"2\" Item:Label=\"gm\" Item:URI=\"u\"/>"
        "</rdf:li></rdf:Seq></Container:Directory>";
    // There is no Semantic attribute here, so it is worked out from DataURI: "android/depthmap"
    // gives "Depth". An unknown URI leaves it empty, but the item still counts, so the later ones
    // keep their place in the directory.
    const std::string device =
        "<Device:Container><Container:Directory><rdf:Seq><rdf:li><Container:Item Item:Mime=\"image/jpeg\" "
        "Item:DataURI=\"android/depthmap\" Item:Length=\"10\"/></rdf:li><rdf:li><Container:Item "
        "Item:DataURI=\"android/other\"/></rdf:li></rdf:Seq></Container:Directory></Device:Container>";
    // The properties are elements inside rdf:value here, under other prefixes. "primary_image"
    // becomes "Primary", and an empty rdf:value still adds an item, with an empty Mime.
    const std::string values =
        "<Device:Container><Container_1_:Directory><rdf:Seq><rdf:li><rdf:value><Item_1_:Mime>image/png"
        "</Item_1_:Mime><Item_1_:DataURI>primary_image</Item_1_:DataURI><Item_1_:Length>7</Item_1_:Length>"
        "</rdf:value></rdf:li><rdf:li><rdf:value/></rdf:li></rdf:Seq></Container_1_:Directory></Device:Container>";
    {
        const auto c = Collect(Packet("", container));
        ASSERT_EQ(c->Items.size(), 2u);
        EXPECT_EQ(c->Items[0].Semantic, "Primary");
        EXPECT_EQ(c->Items[0].Length, 0u);
        EXPECT_EQ(c->Items[1].Semantic, "GainMap");
        EXPECT_EQ(c->Items[1].Length, 1235u);
        EXPECT_EQ(c->Items[1].Padding, 2u);
        EXPECT_EQ(c->Items[1].Label, "gm");
        EXPECT_EQ(c->Items[1].URI, "u");
    }
    {
        const auto c = Collect(Packet("", device));
        ASSERT_EQ(c->Items.size(), 2u);
        EXPECT_EQ(c->Items[0].Semantic, "Depth");
        EXPECT_EQ(c->Items[0].Length, 10u);
        EXPECT_EQ(c->Items[1].Semantic, "");
    }
    {
        const auto c = Collect(Packet("", values));
        ASSERT_EQ(c->Items.size(), 2u);
        EXPECT_EQ(c->Items[0].Mime, "image/png");
        EXPECT_EQ(c->Items[0].Semantic, "Primary");
        EXPECT_EQ(c->Items[0].Length, 7u);
        EXPECT_EQ(c->Items[1].Mime, "");
    }
    {
        // Cut inside an item's attributes: the items before it stay.
        const std::string packet = Packet("", container);
        // The attribute name, the equals sign and the opening quote take 13 characters, so 14
        // keeps the first digit as well. The second item's tag never ends, and the item must not
        // be added with a half-read length.
        const auto c = Collect(packet.substr(0, packet.find("Item:Length=\"1234") + 14));
        EXPECT_EQ(c->Items.size(), 1u);
    }
}

} // namespace xmp_test
