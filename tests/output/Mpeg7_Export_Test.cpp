// The MPEG-7 export: the document of a DV file, the schema each mode chooses, media times, term URNs and term
// elements, the scheme rules, audio presentations, coding details, creation information and classification, DVD
// collections, output options, hostile values, and the terms of real streams.
#include "Report_Double.h"

#include "output/Mpeg_Video_Profiles.h"
#include "output/Output_Node.h"
#include "output/export/Export_Mpeg7.h"
#include "output/export/Mpeg7_Terms.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "support/Ifo_Writer.h"
#include "support/Iso_Writer.h"
#include "support/Scratch_Folder.h"
#include "support/Xml_Namespaces.h"

#include <tinyxml2.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace mpeg7_export_test {

namespace {

using orbicle::Global_Config;
using orbicle::Output_Node;
using orbicle::StreamKind;
using report_test::U8;
using vosk::WideString;

// The value is 12147 whole days of 86400 seconds plus 45045 seconds, which are 12 h 30 min 45 s.
// The DV test spells the same instant out as the expected CreationTime, so the two must change
// together.
constexpr std::uint64_t Fixed_Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
// Handed to Set_Report_Clock by address, so it has to stay a plain function without arguments or
// captured state. With it in place two documents composed at different moments carry the same
// CreationTime and can be compared as whole strings.
std::uint64_t Fixed_Clock() {
    return Fixed_Clock_Seconds;
}

// Plain substring search over the raw text. XML comments are no elements, so the path lookups of
// Document cannot reach them; the tests look for them with this function instead.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A parsed document and element lookups by path: "a/b/c" takes the first child of each name, "b#2" the second.
class Document {
public:
    // Leaves Fault empty only for a document that parses and binds its prefixes. A parse error
    // stores the parser's message. Otherwise the prefix check may write its own message into
    // Fault, and "unbound prefix" is filled in when it fails without one. Tests compare Fault with
    // "" before they trust any lookup.
    explicit Document(const std::string& xml) {
        if (Xml.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
            Fault = Xml.ErrorStr();
        else if (!trelvox_test::Xml_Binds_Every_Prefix(Xml, &Fault) && Fault.empty())
            Fault = "unbound prefix";
    }
    // The path is relative to the root element, so the root's own name is not part of it and an
    // empty path gives the root. Names are matched with their prefix as written. The result is
    // null as soon as one step finds nothing, and it points into Xml, so it must not be used after
    // this object is gone.
    const tinyxml2::XMLElement* At(const std::string& path) const {
        const tinyxml2::XMLElement* element = Xml.RootElement();
        std::size_t start = 0;
        // A step that finds nothing ends the walk at once, since the next step would go through a
        // null pointer. A path that ends in a slash gives the same element as one without it: for
        // "a/" the second start is 2, which is the length of the path.
        while (element && start < path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string name = path.substr(start, end - start);
            int nth = 1;
            const std::size_t hash = name.find('#');
            if (hash != std::string::npos) {
                // "b#2" is split into the name "b" and nth 2. The text after the hash must be a
                // number, because std::stoi throws on anything else.
                nth = std::stoi(name.substr(hash + 1));
                name.resize(hash);
            }
            element = element->FirstChildElement(name.c_str());
            // The count goes down before each step: with nth 2 it falls to 1 and takes one
            // sibling, then falls to 0 and stops. With nth 1, written or by default, no sibling is
            // taken. Running out of siblings leaves a null pointer.
            while (element && --nth > 0)
                element = element->NextSiblingElement(name.c_str());
            // On the last part end is the length of the path, so start lands past it and the loop
            // stops.
            start = end + 1;
        }
        return element;
    }
    // A missing element and an empty one give different strings, so a test that expects "" fails
    // when the element is not there, and the failure message then shows the path that was not
    // found.
    std::string Text(const std::string& path) const {
        const tinyxml2::XMLElement* element = At(path);
        if (!element) return "(missing " + path + ")";
        return element->GetText() ? element->GetText() : "";
    }
    // There are three outcomes: the value, "(none)" for an element without the attribute, and
    // "(missing ...)" for a path that leads nowhere. Tests that expect an attribute to be left out
    // compare with "(none)", which also proves that the element itself exists.
    std::string Attribute(const std::string& path, const char* name) const {
        const tinyxml2::XMLElement* element = At(path);
        if (!element) return "(missing " + path + ")";
        const char* value = element->Attribute(name);
        return value ? value : "(none)";
    }
    // Counts direct children only, and elements inside an XML comment are not among them. A path
    // that leads nowhere also gives 0, so a count of 0 does not prove that the parent exists.
    std::size_t Count(const std::string& path, const char* name) const {
        const tinyxml2::XMLElement* element = At(path);
        std::size_t count = 0;
        for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement(name) : nullptr; child;
             child = child->NextSiblingElement(name))
            ++count;
        return count;
    }

    // Owns the nodes that At returns pointers to.
    tinyxml2::XMLDocument Xml;
    // Empty after a successful parse, else the reason for the failure.
    std::string Fault;
};

// Holds only while the content kind of the analysis is AudioVisual, for instance with one video
// and one audio stream. Other kinds put Audio, Video, Image or Multimedia in place of that step,
// and tests with such streams spell out their own path. Like every path for Document::At it leaves
// out the root element.
const std::string Format_Path = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:AudioVisual/mpeg7:MediaInformation/"
                                "mpeg7:MediaProfile/mpeg7:MediaFormat";
// The parent of MediaInformation, MediaTime and CreationInformation for the AudioVisual kind, with
// the same limit as Format_Path.
const std::string Content_Path = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:AudioVisual";

// Each test gets a new object of this class with one General stream at position 0. Tests add
// further streams, fill in fields with Set, and read the result through Compose, which takes a
// mode number, or through Inform and Report, which go by the name of an output.
class Mpeg7 : public report_test::Report_Double {
protected:
    // The double's own set-up comes first, and the clock and the General stream are put on top of
    // it. Tests can therefore write General fields at position 0 without adding the stream
    // themselves.
    void SetUp() override {
        Report_Double::SetUp();
        orbicle::Set_Report_Clock(&Fixed_Clock);
        Add_Stream(StreamKind::General);
    }
    // Global_Config is one shared instance, so an option changed by a test would still hold in the
    // next one. The line separator and the collection display are put back here, where it happens
    // even after a failed ASSERT has left the test body early. The replacement pairs are not
    // covered; the test that sets them undoes them itself.
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        config.Set_Option(u"lineseparator", u"\r\n");
        config.Set_Collection_Display(1);
        Report_Double::TearDown();
    }

    // As the double's, but a field that the kind does not define is replaced when the stream already has it.
    void Set(StreamKind kind, std::uint64_t position, const WideString& name, const WideString& value) {
        // The stream must have been added before, as its row of extra fields is reached by
        // position. Table tests write the same field name once per row and depend on the new value
        // taking the place of the old one.
        vosk::WideStringTable& extras = Analysis->Stream_Extras[orbicle::Index_Of(kind)][position];
        // Only a row long enough to have a value cell is considered, so the assignment below stays
        // inside it. When no row carries the name, the double's Set does the work.
        for (vosk::WideStringList& field : extras)
            if (field.size() > orbicle::Index_Of(orbicle::InfoColumn::Value) &&
                field[orbicle::Index_Of(orbicle::InfoColumn::Name)] == name) {
                field[orbicle::Index_Of(orbicle::InfoColumn::Value)] = value;
                return;
            }
        Report_Double::Set(kind, position, name, value);
    }
    // Goes straight to the composer with a mode number, past the choice of an output by name. The
    // numbers are 0 for strict, 1 for relaxed, 2 for extended if needed and 3 for extended, as the
    // table in ModesChooseTheSchema pairs them with the output names.
    std::string Compose(orbicle::Mpeg7_Mode mode) { return U8(orbicle::Compose_Mpeg7_Report(*Analysis, mode)); }
    // Composes a whole document for its answer: the schema that was chosen shows in the prefix
    // binding of the root, which the empty path selects.
    std::string Namespace(orbicle::Mpeg7_Mode mode) {
        const Document document(Compose(mode));
        return document.Attribute("", "xmlns:mpeg7");
    }
    void Open(const char* fixture) {
        WideString path;
        path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/" + fixture);
        Analysis->Open_File(path);
    }
    // A video stream and an audio stream as most files have them.
    void Video_And_Audio() {
        // One stream of each kind makes the content kind AudioVisual, which Format_Path and
        // Content_Path depend on. Called first in a test, it puts both streams at position 0 of
        // their kinds.
        const std::uint64_t video = Add_Stream(StreamKind::Video);
        Set(StreamKind::Video, video, u"Format", u"MPEG Video");
        Set(StreamKind::Video, video, u"Format_Version", u"Version 2");
        Set(StreamKind::Video, video, u"Format_Profile", u"Main@Main");
        const std::uint64_t audio = Add_Stream(StreamKind::Audio);
        Set(StreamKind::Audio, audio, u"Format", u"AC-3");
        Set(StreamKind::Audio, audio, u"Channel(s)", u"2");
    }
    // A DVD-Video structure: one Menu stream per title, each naming its title set's IFO file.
    void Dvd(std::uint64_t titles) {
        Set(StreamKind::General, 0, u"Format", u"DVD Video");
        for (std::uint64_t title = 0; title < titles; ++title) {
            const std::uint64_t menu = Add_Stream(StreamKind::Menu);
            // Title 0 names VTS_01_0.IFO and title 1 names VTS_02_0.IFO. The leading zero is fixed
            // text, so the names keep their two digits for up to nine titles.
            Set(StreamKind::Menu, menu, u"Source",
                u"VIDEO_TS\\VTS_0" + vosk::Make_WideString_Int64u(title + 1) + u"_0.IFO");
            // The times agree with each other: a delay of 1000 ms gives a time point of one
            // second, and 50 frames at 25.000 per second last the 2000 ms of Duration.
            Set(StreamKind::Menu, menu, u"Delay", u"1000");
            Set(StreamKind::Menu, menu, u"FrameCount", u"50");
            Set(StreamKind::Menu, menu, u"FrameRate", u"25.000");
            Set(StreamKind::Menu, menu, u"Duration", u"2000");
        }
    }
};

// ---- The document of a DV file ----

TEST_F(Mpeg7, DvFileDocument) {
    // Runs a real DV file through the output names rather than through Compose, first with the
    // 2004 schema and then with the extended one, on the same analysis.
    Open("ffmpeg-pal-3.dv");
    Inform(u"MPEG-7");
    const std::string xml = Report();
    const Document document(xml);
    ASSERT_EQ(document.Fault, "");
    // The 40 characters are the 38 of the XML declaration and the two of the line end, so this
    // also checks that the default separator is a carriage return and a line feed, with nothing
    // written before the declaration.
    EXPECT_EQ(xml.compare(0, 40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0);
    EXPECT_EQ(document.Attribute("", "xmlns"), "urn:mpeg:mpeg7:schema:2004");
    EXPECT_EQ(document.Attribute("", "xmlns:mpeg7"), "urn:mpeg:mpeg7:schema:2004");
    EXPECT_EQ(document.Attribute("", "xmlns:xsi"), "http://www.w3.org/2001/XMLSchema-instance");
    // The attribute is a pair, the namespace and after a space the place of its schema file.
    EXPECT_EQ(document.Attribute("", "xsi:schemaLocation"),
              "urn:mpeg:mpeg7:schema:2004 "
              "https://standards.iso.org/ittf/PubliclyAvailableStandards/MPEG-7_schema_files/mpeg7-v2.xsd");
    EXPECT_EQ(document.Text("mpeg7:DescriptionMetadata/mpeg7:PrivateIdentifier"), "ffmpeg-pal-3.dv");
    EXPECT_EQ(document.Text("mpeg7:DescriptionMetadata/mpeg7:CreationTime"), "2003-04-05T12:30:45+00:00");
    EXPECT_EQ(document.Text("mpeg7:DescriptionMetadata/mpeg7:Instrument/mpeg7:Tool/mpeg7:Name"),
              U8(Global_Config::Get_Library_Version_Text()));
    EXPECT_EQ(document.Attribute("mpeg7:Description", "xsi:type"), "ContentEntityType");
    EXPECT_EQ(document.Attribute("mpeg7:Description/mpeg7:MultimediaContent", "xsi:type"), "AudioVisualType");

    const std::string format = Format_Path + "/";
    EXPECT_EQ(document.Attribute(format + "mpeg7:Content", "href"), "urn:mpeg:mpeg7:cs:ContentCS:2001:2");
    EXPECT_EQ(document.Text(format + "mpeg7:Content/mpeg7:Name"), "Audiovisual");
    EXPECT_EQ(document.Attribute(format + "mpeg7:Content/mpeg7:Name", "xml:lang"), "en");
    EXPECT_EQ(document.Attribute(format + "mpeg7:FileFormat", "href"), "urn:mpeg:mpeg7:cs:FileFormatCS:2001:6");
    EXPECT_EQ(document.Text(format + "mpeg7:FileFormat/mpeg7:Name"), "dv");
    // A PAL DV frame takes 144000 bytes, so the file holds three frames. At 25 frames per second
    // that makes 144000 x 8 x 25 = 28800000 bits per second, the BitRate expected below.
    EXPECT_EQ(document.Text(format + "mpeg7:FileSize"), "432000");
    EXPECT_EQ(document.Attribute(format + "mpeg7:System", "href"), "urn:mpeg:mpeg7:cs:SystemCS:2001:1");
    EXPECT_EQ(document.Text(format + "mpeg7:System/mpeg7:Name"), "PAL");
    EXPECT_EQ(document.Text(format + "mpeg7:BitRate"), "28800000");
    EXPECT_EQ(document.Attribute(format + "mpeg7:BitRate", "variable"), "false");

    const std::string visual = format + "mpeg7:VisualCoding/";
    // DV has no visual coding term, so its identifier is 0. That gives the library's own URN
    // ending in "unknown", while the Name still tells the format.
    EXPECT_EQ(document.Attribute(visual + "mpeg7:Format", "href"),
              "urn:x-mpeg7-orbicle:cs:VisualCodingFormatCS:2009:unknown");
    EXPECT_EQ(document.Text(visual + "mpeg7:Format/mpeg7:Name"), "DV");
    EXPECT_EQ(document.Attribute(visual + "mpeg7:Format", "colorDomain"), "color");
    // 720 by 576 pixels shown at 4:3 need pixels of (4/3) / (720/576) = 1.067.
    EXPECT_EQ(document.Attribute(visual + "mpeg7:Pixel", "aspectRatio"), "1.067");
    EXPECT_EQ(document.Attribute(visual + "mpeg7:Pixel", "bitsPer"), "8");
    // Braced pairs in a range-for must all have one type. std::pair turns the literals into const
    // char pointers, so texts of different lengths can share the list.
    for (const auto& [name, value] :
         {std::pair{"aspectRatio", "1.333"}, std::pair{"height", "576"}, std::pair{"width", "720"},
          std::pair{"rate", "25.000"}, std::pair{"structure", "interlaced"}})
        EXPECT_EQ(document.Attribute(visual + "mpeg7:Frame", name), value) << name;
    // In the 2004 schema the description of the sampling is a comment. The extended document
    // further down carries the same text as a Name element.
    EXPECT_TRUE(Has(xml, "<mpeg7:ColorSampling> <!-- YUV 4:2:0 Interlaced -->"));
    EXPECT_EQ(document.Attribute(visual + "mpeg7:ColorSampling/mpeg7:Lattice", "height"), "720");

    const std::string audio = format + "mpeg7:AudioCoding/";
    const std::size_t audio_coding = xml.find("<mpeg7:AudioCoding>");
    // 19 is the length of the opening tag, so the left side is the first character after it that
    // is no white space. It must be where the comment begins: the stream's identifier is the first
    // thing inside AudioCoding.
    EXPECT_EQ(xml.find_first_not_of("\r\n\t", audio_coding + 19), xml.find("<!-- StreamID: 0 -->", audio_coding));
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Format", "href"), "urn:mpeg:mpeg7:cs:AudioCodingFormatCS:2001:8");
    EXPECT_EQ(document.Text(audio + "mpeg7:Format/mpeg7:Name"), "Linear PCM");
    EXPECT_EQ(document.Text(audio + "mpeg7:AudioChannels"), "2");
    // The channel count and the presentation are given, yet none of the speaker attributes may
    // appear for this file.
    for (const char* name : {"front", "side", "rear", "lfe"})
        EXPECT_EQ(document.Attribute(audio + "mpeg7:AudioChannels", name), "(none)") << name;
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Sample", "rate"), "48000");
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Sample", "bitsPer"), "16");
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Presentation", "href"), "urn:mpeg:mpeg7:cs:AudioPresentationCS:2001:3");
    EXPECT_EQ(document.Text(audio + "mpeg7:Presentation/mpeg7:Name"), "stereo");

    // Zero units at 1000 units per second. The duration counts in frames: "3N25F" means three
    // parts of a twenty-fifth of a second, 0.12 s, which matches the three frames of the file
    // size.
    EXPECT_EQ(document.Text(Content_Path + "/mpeg7:MediaTime/mpeg7:MediaTimePoint"), "T00:00:00:0F1000");
    EXPECT_EQ(document.Text(Content_Path + "/mpeg7:MediaTime/mpeg7:MediaDuration"), "PT0H0M0S3N25F");

    Inform(u"MPEG-7_Extended");
    const std::string extended_xml = Report();
    const Document extended(extended_xml);
    ASSERT_EQ(extended.Fault, "");
    EXPECT_EQ(extended.Attribute("", "xmlns:mpeg7"), "urn:mpeg:mpeg7-extended:schema:2023");
    EXPECT_EQ(extended.Attribute("", "xsi:schemaLocation"),
              "urn:mpeg:mpeg7-extended:schema:2023 https://orvane.example/mpeg7/mpeg7-v2-extended.xsd");
    // An id is the kind of coding and the number of the stream counted from 1. Language references
    // use the same ids.
    EXPECT_EQ(extended.Attribute(Format_Path + "/mpeg7:VisualCoding", "id"), "visual.1");
    EXPECT_EQ(extended.Attribute(Format_Path + "/mpeg7:AudioCoding", "id"), "audio.1");
    EXPECT_EQ(extended.Text(Format_Path + "/mpeg7:AudioCoding/mpeg7:MediaLocator/mpeg7:StreamID"), "0");
    EXPECT_EQ(extended.Text(Format_Path + "/mpeg7:VisualCoding/mpeg7:ColorSampling/mpeg7:Name"),
              "YUV 4:2:0 Interlaced");
    // The identifier has moved into a StreamID element, so its comment form must be gone from the
    // whole document.
    EXPECT_FALSE(Has(extended_xml, "StreamID: "));
}

// ---- Schema choice ----

TEST_F(Mpeg7, ModesChooseTheSchema) {
    // The two namespaces tell which schema was used. Variable frame rate is the feature that sets
    // the modes apart later in this test.
    const std::string v2004 = "urn:mpeg:mpeg7:schema:2004";
    const std::string v2023 = "urn:mpeg:mpeg7-extended:schema:2023";
    Video_And_Audio();
    // One video and one audio stream with plain fields need nothing beyond the 2004 schema, so
    // mode 3 alone, which asks for the extended one outright, leaves it. Mode 7 is no known mode
    // and gives the same document as mode 0.
    EXPECT_EQ(Namespace(0), v2004);
    EXPECT_EQ(Namespace(1), v2004);
    EXPECT_EQ(Namespace(2), v2004);
    EXPECT_EQ(Namespace(3), v2023);
    EXPECT_EQ(Namespace(7), v2004);
    EXPECT_EQ(Compose(7), Compose(0));
    Inform(u"MPEG-7");
    const std::string plain = Report();
    Inform(u"MPEG-7_Relaxed");
    EXPECT_EQ(Report(), plain);
    // Two empty reports would also be equal, so the comparison above needs this line.
    EXPECT_FALSE(plain.empty());
    // Each output name composes its mode; the VFR video below tells the modes apart.
    Set(StreamKind::Video, 0, u"FrameRate_Mode", u"VFR");
    // Every entry pairs an output name with the mode number it stands for, and the report by name
    // must equal the document composed by number. The bare name "MPEG-7" goes with mode 1,
    // relaxed, not with strict. The "u" suffix keeps all pairs of one type, as the list needs.
    for (const auto& [name, mode] :
         {std::pair{u"MPEG-7", 1u}, std::pair{u"MPEG-7_Strict", 0u}, std::pair{u"MPEG-7_Relaxed", 1u},
          std::pair{u"MPEG-7_Extended_If_Needed", 2u}, std::pair{u"MPEG-7_Extended", 3u}}) {
        Inform(name);
        EXPECT_EQ(Report(), Compose(mode)) << mode;
    }
    // Without this difference the loop above could not tell whether the names for modes 1 and 2
    // were swapped.
    EXPECT_NE(Compose(1), Compose(2));

    // Variable frame rate: only extended-if-needed switches; relaxed keeps a comment.
    Set(StreamKind::Video, 0, u"FrameRate_Mode", u"VFR");
    // Relaxed mode stays with the 2004 schema here, though it does leave it for a second audio
    // stream, as the next test shows. Being relaxed is therefore decided per feature and not once
    // for the document.
    EXPECT_EQ(Namespace(1), v2004);
    EXPECT_FALSE(Has(Compose(1), "variableRate=\"true\""));
    EXPECT_TRUE(Has(Compose(1), " <!-- variableRate: true -->"));
    EXPECT_EQ(Namespace(2), v2023);
    const Document vfr(Compose(2));
    EXPECT_EQ(vfr.Attribute(Format_Path + "/mpeg7:VisualCoding/mpeg7:Frame", "variableRate"), "true");
}

// The 2004 document has room for one AudioCoding. Strict mode puts the second one whole into an
// XML comment, while modes 1 and 2 change to the extended schema and write both as elements.
TEST_F(Mpeg7, SecondAudioStreamIsCommentedOutInStrictMode) {
    Video_And_Audio();
    const std::uint64_t second = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 0, u"ID", u"128");
    Set(StreamKind::Audio, 0, u"Language", u"en");
    Set(StreamKind::Audio, second, u"Format", u"AC-3");
    Set(StreamKind::Audio, second, u"ID", u"129");
    Set(StreamKind::Audio, second, u"Language", u"fr");
    // "Q" is the odd one out in this layout, and the text is expected back unchanged inside the
    // comment.
    Set(StreamKind::Audio, second, u"ChannelLayout", u"L R Q");
    Set(StreamKind::Audio, second, u"Encryption", u"AES");
    const std::string strict = Compose(0);
    const Document document(strict);
    ASSERT_EQ(document.Fault, "");
    EXPECT_EQ(document.Attribute("", "xmlns"), "urn:mpeg:mpeg7:schema:2004");
    // The parser does not look for elements in a comment, so only the first stream's coding is
    // counted.
    EXPECT_EQ(document.Count(Format_Path, "mpeg7:AudioCoding"), 1u);
    const std::size_t hidden = strict.find("<!-- More than 1 track");
    ASSERT_NE(hidden, std::string::npos);
    // Cuts the text from the opening of the comment to the first "-->" after it. All the parts
    // checked below must lie in between, which also shows that nothing inside the hidden block
    // ends the comment too early.
    const std::string comment = strict.substr(hidden, strict.find("-->", hidden) - hidden);
    // XML comments cannot be nested, so inside the hidden block the identifier, language, layout
    // and encryption are written as elements. The visible first stream has the same kind of
    // details as comments of their own, which the two checks after this loop look for.
    for (const char* part :
         {"<mpeg7:AudioCoding>", "<mpeg7:StreamID>129</mpeg7:StreamID>", "<mpeg7:language>fr</mpeg7:language>",
          "<mpeg7:ChannelLayout>L R Q</mpeg7:ChannelLayout>", "<mpeg7:Encryption>AES</mpeg7:Encryption>"})
        EXPECT_TRUE(Has(comment, part)) << part;
    EXPECT_TRUE(Has(strict, "<!-- StreamID: 128 -->"));
    EXPECT_TRUE(Has(strict, "<!-- Language: en -->"));
    // Unlike a variable frame rate, a second audio stream makes relaxed mode switch as well.
    EXPECT_EQ(Namespace(1), "urn:mpeg:mpeg7-extended:schema:2023");
    EXPECT_EQ(Namespace(2), "urn:mpeg:mpeg7-extended:schema:2023");
    const Document relaxed(Compose(1));
    EXPECT_EQ(relaxed.Count(Format_Path, "mpeg7:AudioCoding"), 2u);
    EXPECT_EQ(relaxed.Attribute(Format_Path + "/mpeg7:AudioCoding#2", "id"), "audio.2");
}

// Three things the 2004 schema has no place for are set at once: truncation, a text stream and
// encryption. Strict mode must keep each as a comment and relaxed mode must write each as an
// element or attribute. As they are set together, the test does not tell which of them causes the
// switch.
TEST_F(Mpeg7, TextTruncationAndEncryptionInStrictMode) {
    Video_And_Audio();
    // The note about truncation is attached to the FileSize element, so a size has to be there.
    Set(StreamKind::General, 0, u"FileSize", u"1000");
    Set(StreamKind::General, 0, u"IsTruncated", u"Yes");
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, text, u"Format", u"SubRip");
    Set(StreamKind::Text, text, u"Language", u"de");
    Set(StreamKind::Video, 0, u"Encryption", u"AES");
    const std::string strict = Compose(0);
    EXPECT_EQ(Document(strict).Fault, "");
    EXPECT_TRUE(Has(strict, "<mpeg7:FileSize>1000</mpeg7:FileSize> <!-- Malformed file: truncated -->"));
    // The heading is followed by a line end and not by the end of the comment, as the hidden
    // TextualCoding comes after it in the same comment. That is why the language below is found as
    // an element.
    EXPECT_TRUE(Has(strict, "<!-- No Textual track in strict MPEG-7\r\n"));
    EXPECT_TRUE(Has(strict, "<mpeg7:language>de</mpeg7:language>"));
    EXPECT_TRUE(Has(strict, "<!-- Encryption: AES -->"));
    const Document extended(Compose(1));
    EXPECT_EQ(extended.Attribute(Format_Path + "/mpeg7:FileSize", "truncated"), "true");
    EXPECT_EQ(extended.Attribute(Format_Path + "/mpeg7:TextualCoding", "id"), "textual.1");
    EXPECT_EQ(extended.Text(Format_Path + "/mpeg7:TextualCoding/mpeg7:Format/mpeg7:Name"), "SRT");
    EXPECT_EQ(extended.Text(Format_Path + "/mpeg7:VisualCoding/mpeg7:Encryption"), "AES");
    // Even in the extended document this line about the text language remains a comment.
    EXPECT_TRUE(Has(Compose(1), "<!-- Language: de, open -->"));
}

// ---- Times ----

TEST_F(Mpeg7, TimeTexts) {
    // The arguments are a count, the number of units per second, and whether a duration or a time
    // point is wanted. 1500 / 25 gives 60 seconds with no rest: one minute, 0 seconds, "0N25F".
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(1500, 25, true)), "PT0H1M0S0N25F");
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(1000, 1000, false)), "T00:00:01:0F1000");
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(0, 90000, false)), "T00:00:00:0F90000");
    // 90061001 / 1000 is 90061 seconds, rest 1. The seconds split into 86400 + 3600 + 60 + 1, one
    // of each unit. The day part is written only when there is a full day, as the shorter texts
    // above show.
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(90061001, 1000, true)), "P1DT1H1M1S1N1000F");
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(90061, 1, false)), "1DT01:01:01:");
    // No units per second means no time can be worked out, so the text is empty and no division
    // takes place.
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(5, 0, true)), "");
    // A rate read from a file may be as large as 64 bits hold.
    EXPECT_EQ(U8(orbicle::Format_Mpeg7_Time(~std::uint64_t(0), ~std::uint64_t(0), true)),
              "PT0H0M1S0N18446744073709551615F");
    // The separator is the three characters space, slash, space. Text before the first one is
    // kept, which is nothing for " / ", while "/ " holds no full separator and comes back as it
    // is.
    EXPECT_EQ(U8(orbicle::Cut_At_List_Separator(u"2 / 6")), "2");
    EXPECT_EQ(U8(orbicle::Cut_At_List_Separator(u" / ")), "");
    EXPECT_EQ(U8(orbicle::Cut_At_List_Separator(u"/ ")), "/ ");
}

TEST_F(Mpeg7, MediaTimesOfTheFile) {
    // Neither one video nor one audio stream: the General duration.
    Set(StreamKind::General, 0, u"Duration", u"90061000");
    // Mpeg7_No_Entry asks for the times of the file as a whole and not of one collection entry.
    // The 90061000 ms are counted at 1000 units per second, so the fraction reads "0N1000F".
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Duration(*Analysis, orbicle::Mpeg7_No_Entry)), "P1DT1H1M1S0N1000F");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)), "");
    // The document still has a time point.
    EXPECT_EQ(Document(Compose(0))
                  .Text("mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Multimedia/"
                        "mpeg7:MediaTime/mpeg7:MediaTimePoint"),
              "T00:00:00");

    Set(StreamKind::General, 0, u"Format", u"MPEG-PS");
    // From here there is exactly one video stream, so its own fields give the times and the
    // General duration set above no longer counts.
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"Delay", u"1000");
    Set(StreamKind::Video, video, u"FrameCount", u"30");
    Set(StreamKind::Video, video, u"FrameRate", u"29.970");
    // In a program stream the delay is counted at 90000 units per second: 1000 ms are 90000 units,
    // which is one full second and no rest.
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)), "T00:00:01:0F90000");
    // The frame rate is rounded to a whole number, 29.970 to 30, so that 30 frames make one second
    // exactly.
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Duration(*Analysis, orbicle::Mpeg7_No_Entry)), "PT0H0M1S0N30F");
    // A delay beyond what 64 bits count is held at the largest count; one that reads as no number counts 0.
    Set(StreamKind::Video, video, u"Delay", u"1e300");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)),
              U8(orbicle::Format_Mpeg7_Time(~std::uint64_t(0), 90000, false)));
    Set(StreamKind::Video, video, u"Delay", u"nan");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)), "T00:00:00:0F90000");
    // A negative delay is no count of units.
    Set(StreamKind::General, 0, u"Format", u"MPEG-TS");
    Set(StreamKind::Video, video, u"Delay", u"-40");
    // The result is zero in units of 1000 per second, not in the 90000 that the program stream
    // used above.
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)), "T00:00:00:0F1000");

    Set(StreamKind::General, 0, u"Format", u"Wave");
    // With the video stream gone the single audio stream gives the times, and its sampling rate
    // becomes the unit.
    Analysis->Streams[orbicle::Index_Of(StreamKind::Video)].clear();
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"Delay", u"500");
    Set(StreamKind::Audio, audio, u"SamplingRate", u"48000");
    Set(StreamKind::Audio, audio, u"SamplingCount", u"96000");
    // 500 ms at 48000 samples per second are 24000 samples, less than a second, so all of them go
    // into the fraction. Below, 96000 samples are two full seconds.
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Time_Point(*Analysis, orbicle::Mpeg7_No_Entry)), "T00:00:00:24000F48000");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Media_Duration(*Analysis, orbicle::Mpeg7_No_Entry)), "PT0H0M2S0N48000F");
}

// ---- Terms ----

TEST_F(Mpeg7, TermUrns) {
    // A term identifier packs three levels as top x 10000 + second x 100 + third. 30300 is
    // therefore 3.3, and the third level is left out because it is 0.
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(30300, "AudioCodingFormatCS")),
              "urn:mpeg:mpeg7:cs:AudioCodingFormatCS:2001:3.3");
    // Top 50 belongs to the library's own terms and gets its own URN prefix and year. Identifier 0
    // stands for no term and uses that same prefix with "unknown".
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(500000, "ContentCS")), "urn:x-mpeg7-orbicle:cs:ContentCS:2009:50");
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(0, "ContentCS")), "urn:x-mpeg7-orbicle:cs:ContentCS:2009:unknown");
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(500411, "VisualCodingFormatCS")),
              "urn:x-mpeg7-orbicle:cs:VisualCodingFormatCS:2009:50.4.11");
    // A zero second level is kept when a third one follows. Without it 3.0.1 would read as 3.1,
    // which is a different term.
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(30001, "X")), "urn:mpeg:mpeg7:cs:X:2001:3.0.1");
    EXPECT_EQ(U8(orbicle::Build_Mpeg7_Term_Urn(90004, "X")), "urn:mpeg:mpeg7:cs:X:2001:9.0.4");
}

// The element builder takes plain function pointers, which cannot carry a value, so the identifier
// that the next call shall see is passed through this variable. Set it before each call, as it
// keeps its value from one call to the next.
orbicle::Mpeg7_Term_Id Test_Term = 0;
orbicle::Mpeg7_Term_Id Fixed_Term(orbicle::Orbicle_Internal&, std::uint64_t) {
    return Test_Term;
}
// Puts the number it was asked for into the name, so a test can see which identifier was used at
// each level. Identifier 0 gets an empty name, as a real term without a name would.
WideString Term_Name(orbicle::Mpeg7_Term_Id term, orbicle::Orbicle_Internal&, std::uint64_t) {
    if (term == 0) return {};
    return u"n" + vosk::Make_WideString_Int64u(term);
}

// Checks the nesting of term elements on a bare Output_Node, without composing a document. Every
// call appends to the same root, and the tests look at the returned element only.
TEST_F(Mpeg7, TermElements) {
    Output_Node root("r", "", false);
    Test_Term = 540102;
    // 540102 has all three levels: 54, 1 and 2. Of the last two arguments the first asks for an
    // element even when the name is empty, the second for the full number in a single element.
    Output_Node* element =
        orbicle::Append_Mpeg7_Term_Element(root, "e", "S", &Fixed_Term, &Term_Name, *Analysis, 0, false, false);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Attribute_List[0].second, "urn:x-mpeg7-orbicle:cs:S:2009:54");
    ASSERT_EQ(element->Child_List.size(), 2u);
    // The first child is the name, and each level asks for the name of its own shortened
    // identifier: 540000 here, then 540100, then 540102.
    EXPECT_EQ(element->Child_List[0]->Text_Value, "n540000");
    const Output_Node* second = element->Child_List[1];
    // Only the outer element carries a URN. The nested ones have the dotted number alone, and each
    // of them repeats the levels above it.
    EXPECT_EQ(second->Attribute_List[0].second, "54.1");
    EXPECT_EQ(second->Child_List[0]->Text_Value, "n540100");
    ASSERT_EQ(second->Child_List.size(), 2u);
    EXPECT_EQ(second->Child_List[1]->Attribute_List[0].second, "54.1.2");
    EXPECT_EQ(second->Child_List[1]->Child_List[0]->Text_Value, "n540102");

    // The third level is 0, so nesting stops after 51.1, and that element has its name as the only
    // child.
    Test_Term = 510100;
    element = orbicle::Append_Mpeg7_Term_Element(root, "e", "S", &Fixed_Term, &Term_Name, *Analysis, 0, false, false);
    ASSERT_EQ(element->Child_List.size(), 2u);
    EXPECT_EQ(element->Child_List[1]->Attribute_List[0].second, "51.1");
    EXPECT_EQ(element->Child_List[1]->Child_List.size(), 1u);

    // The full number in one element; an empty name only with the always flag.
    Test_Term = 40100;
    // With the last flag set, 40100 gives one element whose URN already reads 4.1, and no nested
    // terms.
    element = orbicle::Append_Mpeg7_Term_Element(root, "e", "S", &Fixed_Term, &Term_Name, *Analysis, 0, false, true);
    EXPECT_EQ(element->Attribute_List[0].second, "urn:mpeg:mpeg7:cs:S:2001:4.1");
    EXPECT_EQ(element->Child_List.size(), 1u);
    Test_Term = 0;
    // An empty name without the always flag appends nothing, and the caller gets a null pointer.
    // With the flag, the element is made and holds an empty name.
    EXPECT_EQ(orbicle::Append_Mpeg7_Term_Element(root, "e", "S", &Fixed_Term, &Term_Name, *Analysis, 0, false, true),
              nullptr);
    element = orbicle::Append_Mpeg7_Term_Element(root, "e", "S", &Fixed_Term, &Term_Name, *Analysis, 0, true, true);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Child_List[0]->Text_Value, "");
}

TEST_F(Mpeg7, SystemAndTextualTerms) {
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // The rows pair a stored standard with its term and the expected name. A standard without a
    // term, such as PAL-M, gives 0, and the name is then the stored text itself, which is empty
    // for an empty field.
    const struct {
        const char16_t* Standard;
        orbicle::Mpeg7_Term_Id Term;
        const char* Name;
    } systems[] = {{u"PAL", 10000, "PAL"},
                   {u"SECAM", 20000, "SECAM"},
                   {u"NTSC", 30000, "NTSC"},
                   {u"PAL-M", 0, "PAL-M"},
                   {u"", 0, ""}};
    for (const auto& c : systems) {
        Set(StreamKind::Video, video, u"Standard", c.Standard);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_System_Term_Id(*Analysis, video);
        EXPECT_EQ(term, c.Term) << c.Name;
        EXPECT_EQ(U8(orbicle::Get_System_Term_Name(term, *Analysis, video)), c.Name);
    }
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    // Known formats are renamed by their term, for instance SubRip to "SRT" and N19 to "STL". PGS
    // has no term, so it keeps its own name.
    const struct {
        const char16_t* Format;
        orbicle::Mpeg7_Term_Id Term;
        const char* Name;
    } texts[] = {{u"N19", 500000, "STL"},
                 {u"EIA-608", 510000, "EIA-608"},
                 {u"EIA-708", 520000, "EIA-708"},
                 {u"SubRip", 530000, "SRT"},
                 {u"Timed Text", 540000, "MPEG-4 Part 17 Timed Text"},
                 {u"TTML", 550000, "TTML"},
                 {u"PGS", 0, "PGS"}};
    for (const auto& c : texts) {
        Set(StreamKind::Text, text, u"Format", c.Format);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_Textual_Coding_Format_Term_Id(*Analysis, text);
        EXPECT_EQ(term, c.Term) << c.Name;
        EXPECT_EQ(U8(orbicle::Get_Textual_Coding_Format_Term_Name(term, *Analysis, text)), c.Name);
    }
    // In the document: the unknown system named by its standard.
    Set(StreamKind::Video, video, u"Standard", u"PAL-M");
    const Document document(Compose(3));
    // The analysis has one video and one text stream and no audio, so the content kind is Video
    // and not AudioVisual.
    const std::string system =
        "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Video/mpeg7:MediaInformation/mpeg7:MediaProfile/"
        "mpeg7:MediaFormat/mpeg7:System";
    EXPECT_EQ(document.Attribute(system, "href"), "urn:x-mpeg7-orbicle:cs:SystemCS:2009:unknown");
    EXPECT_EQ(document.Text(system + "/mpeg7:Name"), "PAL-M");
}

TEST_F(Mpeg7, ContentTermsAndKinds) {
    // The numbers of streams to add, the General format, and then the expected term, its name and
    // the content kind.
    struct Case {
        int Video, Audio, Image, Text;
        const char16_t* Format;
        orbicle::Mpeg7_Term_Id Term;
        const char* Name;
        const char* Kind;
    };
    // Term and kind are worked out separately and need not agree: one audio stream with one
    // picture has the Audiovisual term but the kind Audio, and two pictures have the Image term
    // but the kind Multimedia. With no such streams at all the General format decides, and for a
    // format that decides nothing the file extension, here "zz", serves as the name.
    for (const Case& c :
         {Case{0, 1, 1, 0, u"", 20000, "Audiovisual", "Audio"}, Case{0, 0, 2, 0, u"", 40100, "Image", "Multimedia"},
          Case{0, 0, 1, 0, u"", 40100, "Image", "Image"}, Case{0, 0, 0, 1, u"", 500000, "Text", "AudioVisual"},
          Case{1, 0, 0, 0, u"", 40200, "Video", "Video"}, Case{1, 1, 0, 0, u"", 20000, "Audiovisual", "AudioVisual"},
          Case{0, 1, 0, 0, u"", 10000, "Audio", "Audio"}, Case{0, 0, 0, 0, u"QuickTime", 40200, "Video", "Video"},
          Case{0, 0, 0, 0, u"Wave", 10000, "Audio", "Audio"}, Case{0, 0, 0, 0, u"PNG", 40100, "Image", "Image"},
          Case{0, 0, 0, 0, u"ZIP", 0, "zz", "Multimedia"}}) {
        // Each row needs its own number of streams, so it starts from a new analysis. The General
        // stream that SetUp added belonged to the old one and has to be added again.
        Analysis = std::make_unique<orbicle::Orbicle_Internal>();
        Add_Stream(StreamKind::General);
        Set(StreamKind::General, 0, u"Format", c.Format);
        Set(StreamKind::General, 0, u"FileExtension", u"zz");
        for (const auto& [kind, count] : {std::pair{StreamKind::Video, c.Video}, std::pair{StreamKind::Audio, c.Audio},
                                          std::pair{StreamKind::Image, c.Image}, std::pair{StreamKind::Text, c.Text}})
            for (int n = 0; n < count; ++n)
                Add_Stream(kind);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_Content_Term_Id(*Analysis);
        EXPECT_EQ(term, c.Term) << c.Kind;
        EXPECT_EQ(U8(orbicle::Get_Content_Term_Name(term, *Analysis)), c.Name);
        EXPECT_EQ(U8(orbicle::Get_Mpeg7_Content_Kind(*Analysis)), c.Kind);
    }
    // ContentCS is written even with an empty name.
    Set(StreamKind::General, 0, u"FileExtension", u"");
    // This works on the analysis that the last row left behind: a ZIP format, no media streams and
    // by now no extension, so the term is 0, its name is empty and the kind is Multimedia.
    const Document document(Compose(0));
    const std::string content = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Multimedia/mpeg7:MediaInformation/"
                                "mpeg7:MediaProfile/mpeg7:MediaFormat/mpeg7:Content";
    EXPECT_EQ(document.Attribute(content, "href"), "urn:x-mpeg7-orbicle:cs:ContentCS:2009:unknown");
    EXPECT_EQ(document.Text(content + "/mpeg7:Name"), "");
}

TEST_F(Mpeg7, FileFormatTerms) {
    // Top is the name of the term cut down to its first level, Full the name of the whole term.
    struct Case {
        const char16_t* Format;
        const char16_t* Profile;
        const char16_t* Codec;
        const char16_t* Compatible;
        const char16_t* Settings;
        bool Bext;
        orbicle::Mpeg7_Term_Id Term;
        const char* Top;
        const char* Full;
    };
    // For Wave the third level tells the header: 1 WaveFormat, 2 PcmWaveformat, 3 WaveFormatEx, 4
    // WaveFormatExtensible. A bext chunk raises the second level from 0 to 1 and turns "wav" into
    // "bwf", so 90104 is 9.1.4. RF64 has the top level 52. For MPEG-4, an mp42 file compatible
    // with isom or mp41 gets 50100, the 3gp brands stay at 50000, and the QuickTime profile wins
    // with 161000.
    for (const Case& c : {
             Case{u"Wave", u"", u"", u"", u"WaveFormatEx", false, 90003, "wav", "wav WAVEFORMATEX"},
             Case{u"Wave", u"", u"", u"", u"WaveFormatExtensible", true, 90104, "wav", "bwf WAVEFORMATEXTENSIBLE"},
             Case{u"Wave", u"", u"", u"", u"PcmWaveformat", false, 90002, "wav", "wav PCMWAVEFORMAT"},
             Case{u"Wave", u"RF64", u"", u"", u"WaveFormat", true, 520101, "wav-rf64", "mbwf WAVEFORMAT"},
             Case{u"Wave64", u"", u"", u"", u"", false, 530000, "wave64", "wave64"},
             Case{u"MPEG-4", u"", u"mp42", u"isom", u"", false, 50100, "mp4", "mp4 isom"},
             Case{u"MPEG-4", u"", u"mp42", u"mp41", u"", false, 50100, "mp4", "mp4 isom"},
             Case{u"MPEG-4", u"", u"3gp4", u"3gp5", u"", false, 50000, "mp4", "mp4"},
             Case{u"MPEG-4", u"QuickTime", u"qt  ", u"iso9", u"", false, 161000, "quicktime", "quicktime"},
             Case{u"MPEG-PS", u"", u"", u"", u"", false, 30100, "mpeg", "mpeg-ps"},
             Case{u"DV", u"", u"", u"", u"", false, 60000, "dv", "dv"},
             Case{u"FLAC", u"", u"", u"", u"", false, 560000, "flac", "flac"},
             Case{u"Matroska", u"", u"", u"", u"", false, 0, "Matroska", "Matroska"},
         }) {
        // Every row writes all six fields, empty ones included, so nothing of the row before it
        // can influence the term.
        Set(StreamKind::General, 0, u"Format", c.Format);
        Set(StreamKind::General, 0, u"Format_Profile", c.Profile);
        Set(StreamKind::General, 0, u"CodecID", c.Codec);
        Set(StreamKind::General, 0, u"CodecID_Compatible", c.Compatible);
        Set(StreamKind::General, 0, u"Format_Settings", c.Settings);
        Set(StreamKind::General, 0, u"bext_Present", c.Bext ? u"Yes" : u"");
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_File_Format_Term_Id(*Analysis);
        EXPECT_EQ(term, c.Term) << c.Full;
        // Integer division drops the lower levels: 90104 becomes 90000, named "wav", while the
        // whole term is named "bwf WAVEFORMATEXTENSIBLE".
        EXPECT_EQ(U8(orbicle::Get_File_Format_Term_Name(term / 10000 * 10000, *Analysis)), c.Top) << c.Full;
        EXPECT_EQ(U8(orbicle::Get_File_Format_Term_Name(term, *Analysis)), c.Full);
    }
    // Header kinds run from 1 to 4. The numbers on either side of that range give an empty suffix.
    EXPECT_EQ(orbicle::Get_Wave_Header_Kind_Suffix(5), "");
    EXPECT_EQ(orbicle::Get_Wave_Header_Kind_Suffix(0), "");

    // MPEG audio files: layer 3 "mp3", layers 1 and 2 the library's own terms.
    Set(StreamKind::General, 0, u"Format", u"MPEG Audio");
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    // The layer is read from the profile of the audio stream, not from the General stream. Without
    // a layer there is no term, and the name is the General format.
    for (const auto& [layer, term, name] :
         {std::tuple{u"Layer 3", 40000u, "mp3"}, std::tuple{u"Layer 2", 510000u, "mp2"},
          std::tuple{u"Layer 1", 500000u, "mp1"}, std::tuple{u"", 0u, "MPEG Audio"}}) {
        Set(StreamKind::Audio, audio, u"Format_Profile", layer);
        EXPECT_EQ(orbicle::Get_File_Format_Term_Id(*Analysis), term) << name;
        EXPECT_EQ(U8(orbicle::Get_File_Format_Term_Name(term, *Analysis)), name);
    }

    // The document writes the wave term with its nested levels.
    Set(StreamKind::General, 0, u"Format", u"Wave");
    Set(StreamKind::General, 0, u"Format_Settings", u"WaveFormatEx");
    Set(StreamKind::General, 0, u"bext_Present", u"");
    // 90003 is 9.0.3. The middle level is 0 but is still written, as 9.0 with the name "wav",
    // because a third level hangs below it.
    const Document document(Compose(0));
    const std::string file_format = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Audio/mpeg7:MediaInformation/"
                                    "mpeg7:MediaProfile/mpeg7:MediaFormat/mpeg7:FileFormat";
    EXPECT_EQ(document.Attribute(file_format, "href"), "urn:mpeg:mpeg7:cs:FileFormatCS:2001:9");
    EXPECT_EQ(document.Text(file_format + "/mpeg7:Name"), "wav");
    EXPECT_EQ(document.Attribute(file_format + "/mpeg7:Term", "termID"), "9.0");
    EXPECT_EQ(document.Text(file_format + "/mpeg7:Term/mpeg7:Name"), "wav");
    EXPECT_EQ(document.Attribute(file_format + "/mpeg7:Term/mpeg7:Term", "termID"), "9.0.3");
    EXPECT_EQ(document.Text(file_format + "/mpeg7:Term/mpeg7:Term/mpeg7:Name"), "wav WAVEFORMATEX");
}

TEST_F(Mpeg7, CodingFormatTerms) {
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    // The three stored fields of an audio stream, the term they lead to and the name of that term.
    struct Audio_Case {
        const char16_t* Format;
        const char16_t* Version;
        const char16_t* Profile;
        orbicle::Mpeg7_Term_Id Term;
        const char* Name;
    };
    // For MPEG audio the version picks the top level and the layer a lower one: version 1 with
    // layer 2 is 3.2, version 2 with layer 3 is 4.1.3. A missing layer leaves the top level alone,
    // while a missing version leaves no term at all. Formats without a term, such as Opus, are
    // named by their stored text.
    for (const Audio_Case& c : {
             Audio_Case{u"MPEG Audio", u"Version 1", u"Layer 2", 30200, "MPEG-1 Audio Layer II"},
             Audio_Case{u"MPEG Audio", u"Version 1", u"", 30000, "MPEG-1 Audio"},
             Audio_Case{u"MPEG Audio", u"Version 2", u"Layer 3", 40103, "MPEG-2 Audio Low Sampling Rate Layer III"},
             Audio_Case{u"MPEG Audio", u"Version 2", u"", 40000, "MPEG-2 Audio"},
             Audio_Case{u"MPEG Audio", u"", u"Layer 3", 0, "MPEG Audio"},
             Audio_Case{u"AC-3", u"", u"", 10000, "AC3"},
             Audio_Case{u"DTS", u"", u"", 20000, "DTS"},
             Audio_Case{u"PCM", u"", u"", 80000, "Linear PCM"},
             Audio_Case{u"AAC LC", u"", u"", 530000, "AAC"},
             Audio_Case{u"WMA", u"", u"", 540000, "WMA"},
             Audio_Case{u"Opus", u"", u"", 0, "Opus"},
         }) {
        Set(StreamKind::Audio, audio, u"Format", c.Format);
        Set(StreamKind::Audio, audio, u"Format_Version", c.Version);
        Set(StreamKind::Audio, audio, u"Format_Profile", c.Profile);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_Audio_Coding_Format_Term_Id(*Analysis, audio);
        EXPECT_EQ(term, c.Term) << c.Name;
        EXPECT_EQ(U8(orbicle::Get_Audio_Coding_Format_Term_Name(term, *Analysis, audio)), c.Name);
    }
    // Names can be asked for identifiers that none of the rows above leads to. An unknown third
    // level takes the name of the second, as 40209 does, and an unknown second level that of the
    // top, as 40900 does.
    EXPECT_EQ(U8(orbicle::Get_Audio_Coding_Format_Term_Name(40100, *Analysis, audio)),
              "MPEG-2 Audio Low Sampling Rate");
    EXPECT_EQ(U8(orbicle::Get_Audio_Coding_Format_Term_Name(40209, *Analysis, audio)),
              "MPEG-2 Backward Compatible Multi-Channel");
    EXPECT_EQ(U8(orbicle::Get_Audio_Coding_Format_Term_Name(40900, *Analysis, audio)), "MPEG-2 Audio");

    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // A null Name means that the row checks the identifier only.
    struct Video_Case {
        const char16_t* Format;
        const char16_t* Version;
        const char16_t* Profile;
        const char16_t* Codec;
        orbicle::Mpeg7_Term_Id Term;
        const char* Name;
    };
    // MPEG-2 levels are numbered within their profile: Main@Main is 2.2.2 but 4:2:2@Main is 2.7.1.
    // For AVC, High is 4 and L4.1 is 11, hence 500411, while L1b comes last with 15 and L1 is 0,
    // so that Main@L1 ends at the second level. Text that is not recognised leaves the top level,
    // and the comparison heeds case: "422 HQ" gives 54.4, "422 hq" only 54.
    for (const Video_Case& c : {
             Video_Case{u"MPEG Video", u"Version 2", u"Main@Main", u"", 20202,
                        "MPEG-2 Video Main Profile @ Main Level"},
             Video_Case{u"MPEG Video", u"Version 2", u"High@High 1440", u"", 20502, nullptr},
             Video_Case{u"MPEG Video", u"Version 2", u"4:2:2@Main", u"", 20701, nullptr},
             Video_Case{u"MPEG Video", u"Version 2", u"Spatially Scalable@High", u"", 20403, nullptr},
             Video_Case{u"MPEG Video", u"Version 2", u"Unknown", u"", 20000, "MPEG-2 Video"},
             Video_Case{u"MPEG Video", u"Version 1", u"", u"", 10000, "MPEG-1 Video"},
             Video_Case{u"MPEG Video", u"", u"Main@Main", u"", 0, "MPEG Video"},
             Video_Case{u"MPEG-4 Visual", u"", u"Simple@L1", u"", 30102, nullptr},
             Video_Case{u"MPEG-4 Visual", u"", u"Advanced Simple@L5", u"", 30306, nullptr},
             Video_Case{u"MPEG-4 Visual", u"", u"Main@L4", u"", 30703, nullptr},
             Video_Case{u"MPEG-4 Visual", u"", u"Simple Scalable@L0", u"", 30200, nullptr},
             Video_Case{u"MPEG-4 Visual", u"", u"Core Scalable@L2", u"", 30502, nullptr},
             Video_Case{u"JPEG", u"", u"", u"", 50000, "MJPEG"},
             Video_Case{u"JPEG 2000", u"", u"", u"mjs2", 60200, "JPEG2000"},
             Video_Case{u"H.261", u"", u"", u"", 70000, "H261"},
             Video_Case{u"AVC", u"", u"High@L4.1", u"", 500411, "AVC High @ Level 4.1"},
             Video_Case{u"AVC", u"", u"High@L4", u"", 500410, "AVC High @ Level 4"},
             Video_Case{u"AVC", u"", u"High@L3", u"", 500407, "AVC High @ Level 3"},
             Video_Case{u"AVC", u"", u"Main@L1b", u"", 500215, "AVC Main @ Level 1b"},
             Video_Case{u"AVC", u"", u"Main@L1", u"", 500200, "AVC Main"},
             Video_Case{u"AVC", u"", u"Unknown@L9", u"", 500000, "AVC"},
             Video_Case{u"HEVC", u"", u"Main@L4", u"", 510000, "HEVC"},
             Video_Case{u"ProRes", u"", u"422 HQ", u"", 540400, "ProRes 422 HQ"},
             Video_Case{u"ProRes", u"", u"422 hq", u"", 540000, "ProRes"},
             Video_Case{u"DV", u"", u"", u"", 0, "DV"},
         }) {
        // All four fields are written in each row, so a version or codec identifier of an earlier
        // row cannot stay behind.
        Set(StreamKind::Video, video, u"Format", c.Format);
        Set(StreamKind::Video, video, u"Format_Version", c.Version);
        Set(StreamKind::Video, video, u"Format_Profile", c.Profile);
        Set(StreamKind::Video, video, u"CodecID", c.Codec);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_Visual_Coding_Format_Term_Id(*Analysis, video);
        EXPECT_EQ(term, c.Term) << U8(WideString(c.Profile));
        if (c.Name) {
            EXPECT_EQ(U8(orbicle::Describe_Mpeg_Video_Profile(term, *Analysis, video)), c.Name);
        }
    }

    // The AVC term in the document: top term 50, then 50.4 "AVC High", then 50.4.11.
    Set(StreamKind::Video, video, u"Format", u"AVC");
    Set(StreamKind::Video, video, u"Format_Profile", u"High@L4.1");
    Set(StreamKind::Video, video, u"ChromaSubsampling", u"Gray");
    // Both kinds of stream have been added above, so the content kind is AudioVisual and
    // Format_Path applies.
    const Document document(Compose(0));
    const std::string format = Format_Path + "/mpeg7:VisualCoding/mpeg7:Format";
    EXPECT_EQ(document.Attribute(format, "href"), "urn:x-mpeg7-orbicle:cs:VisualCodingFormatCS:2009:50");
    EXPECT_EQ(document.Attribute(format, "colorDomain"), "graylevel");
    EXPECT_EQ(document.Text(format + "/mpeg7:Name"), "AVC");
    EXPECT_EQ(document.Text(format + "/mpeg7:Term/mpeg7:Name"), "AVC High");
    EXPECT_EQ(document.Text(format + "/mpeg7:Term/mpeg7:Term/mpeg7:Name"), "AVC High @ Level 4.1");
    // Any of these three values can be stored: "Gray" gave "graylevel" above, another sampling
    // means colour, and an empty field leaves the colour domain empty instead of taking one for
    // granted.
    Set(StreamKind::Video, video, u"ChromaSubsampling", u"4:2:2");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Color_Domain(*Analysis, video)), "color");
    Set(StreamKind::Video, video, u"ChromaSubsampling", u"");
    EXPECT_EQ(U8(orbicle::Get_Mpeg7_Color_Domain(*Analysis, video)), "");
}

// ---- Audio presentation ----

TEST_F(Mpeg7, AudioPresentations) {
    // Top_Name belongs to the term cut to its first level and Name to the whole term. Where no
    // name is known, both fall back to the stored layout.
    struct Case {
        const char16_t* Layout;
        const char16_t* Channels;
        orbicle::Mpeg7_Term_Id Term;
        const char* Top_Name;
        const char* Name;
    };
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    // A layout decides before the channel count does. "L R X" has no term even with 2 channels,
    // and neither has "L L", where a speaker is repeated. Only an empty layout lets the count
    // speak, and then just for one and two channels; six stay without a term. "L R LFE" is 50.3
    // and named "2.1", but 50 alone has no name, so the top name is the layout.
    for (const Case& c : {
             Case{u"C L R Lss Rss LFE", u"6", 50100, "Home theater 5.1",
                  "Home theater 5.1 with 3 front, 2 side speakers"},
             Case{u"L R", u"2", 30000, "stereo", "stereo"},
             Case{u"M", u"1", 20000, "mono", "mono"},
             Case{u"M M", u"2", 30000, "stereo", "stereo"},
             Case{u"Lt Rt", u"2", 30000, "stereo", "stereo"},
             Case{u"C", u"1", 20000, "mono", "mono"},
             Case{u"L R LFE", u"3", 500300, "L R LFE", "2.1"},
             Case{u"L R Ls Rs LFE", u"5", 540100, "4.0", "4.0 with 2 front, 2 surround speakers"},
             Case{u"Lscr Rscr L R C Ls Rs", u"7", 590600, "7.0", "7.0 with 5 front, 2 surround speakers"},
             Case{u"L R X", u"3", 0, "L R X", "L R X"},
             Case{u"L R X", u"2", 0, "L R X", "L R X"},
             Case{u"L L", u"2", 0, "L L", "L L"},
             Case{u"L R Wobble", u"2", 0, "L R Wobble", "L R Wobble"},
             Case{u"", u"1", 20000, "mono", "mono"},
             Case{u"", u"2", 30000, "stereo", "stereo"},
             Case{u"", u"6", 0, "", ""},
             Case{u"C Cb L R Lw Rw Ls Rs Lb Rb Tfc Tbc Tfl Tfr Tsl Tsr Tbl Tbr Tc Bfc Bfl Bfr LFE LFE2", u"24", 1000000,
                  "Hamasaki 22.2", "Hamasaki 22.2"},
         }) {
        Set(StreamKind::Audio, audio, u"ChannelLayout", c.Layout);
        Set(StreamKind::Audio, audio, u"Channel(s)", c.Channels);
        const orbicle::Mpeg7_Term_Id term = orbicle::Get_Audio_Presentation_Term_Id(*Analysis, audio);
        EXPECT_EQ(term, c.Term) << U8(WideString(c.Layout));
        // For 50100 this asks for 50000, for 540100 for 540000. The exporter needs names for both
        // forms, as every nested level has its own name.
        EXPECT_EQ(U8(orbicle::Get_Audio_Presentation_Term_Name(term / 10000 * 10000, *Analysis, audio)), c.Top_Name);
        EXPECT_EQ(U8(orbicle::Get_Audio_Presentation_Term_Name(term, *Analysis, audio)), c.Name);
    }
    // The layout of the first substream stands in for an empty layout.
    Set(StreamKind::Audio, audio, u"ChannelLayout", u"");
    Set(StreamKind::Audio, audio, u"Substream0 ChannelLayout", u"C L R Ls Rs LFE");
    // Ls and Rs lead to 5.2, while the side speakers Lss and Rss of the first row lead to 5.1.
    EXPECT_EQ(orbicle::Get_Audio_Presentation_Term_Id(*Analysis, audio), 50200u);
    // A lone centre channel of one of two audio streams is no mono: the channel count decides.
    Set(StreamKind::Audio, audio, u"Substream0 ChannelLayout", u"");
    Set(StreamKind::Audio, audio, u"ChannelLayout", u"C");
    Set(StreamKind::Audio, audio, u"Channel(s)", u"2");
    Add_Stream(StreamKind::Audio);
    EXPECT_EQ(orbicle::Get_Audio_Presentation_Term_Id(*Analysis, audio), 30000u);

    // Empty entries of the name table are slots without a speaker, so only the others are counted.
    // A speaker added to the table or removed from it must change the number below.
    std::size_t positions = 0;
    for (const std::string_view name : orbicle::Speaker_Position_Names)
        positions += !name.empty();
    EXPECT_EQ(positions, 39u);
    // A row without any position could not describe a layout, so each must have a value other than
    // 0. The name of the row is printed when one has not.
    for (const orbicle::Audio_Presentation_Row& row : orbicle::Audio_Presentation_Table)
        EXPECT_NE(row.Positions, 0u) << row.Name;
}

// The same layout as the first row of the table above, now followed into the document: 50100
// becomes a Presentation of 5 with a nested term 5.1.
TEST_F(Mpeg7, AudioPresentationInTheDocument) {
    Video_And_Audio();
    Set(StreamKind::Audio, 0, u"ChannelLayout", u"C L R Lss Rss LFE");
    Set(StreamKind::Audio, 0, u"Channel(s)", u"6");
    const Document document(Compose(0));
    const std::string audio = Format_Path + "/mpeg7:AudioCoding/";
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Presentation", "href"), "urn:mpeg:mpeg7:cs:AudioPresentationCS:2001:5");
    EXPECT_EQ(document.Text(audio + "mpeg7:Presentation/mpeg7:Name"), "Home theater 5.1");
    EXPECT_EQ(document.Attribute(audio + "mpeg7:Presentation/mpeg7:Term", "termID"), "5.1");
    EXPECT_EQ(document.Text(audio + "mpeg7:Presentation/mpeg7:Term/mpeg7:Name"),
              "Home theater 5.1 with 3 front, 2 side speakers");
    // C, L and R count as front, Lss and Rss as side, and LFE as lfe, which adds up to the six
    // channels. A group without speakers is left out and not written as 0.
    for (const auto& [name, value] :
         {std::pair{"front", "3"}, std::pair{"side", "2"}, std::pair{"rear", "(none)"}, std::pair{"lfe", "1"}})
        EXPECT_EQ(document.Attribute(audio + "mpeg7:AudioChannels", name), value) << name;

    // A layout no term names: extended-if-needed switches and writes it as an element.
    Set(StreamKind::Audio, 0, u"ChannelLayout", u"L R X");
    // Relaxed mode does not change the schema for such a layout and notes it in a comment.
    EXPECT_TRUE(Has(Compose(1), "<!-- ChannelLayout: L R X -->"));
    const Document extended(Compose(2));
    EXPECT_EQ(extended.Attribute("", "xmlns"), "urn:mpeg:mpeg7-extended:schema:2023");
    EXPECT_EQ(extended.Text(audio + "mpeg7:ChannelLayout"), "L R X");
    EXPECT_EQ(extended.Attribute(audio + "mpeg7:Presentation", "href"),
              "urn:x-mpeg7-orbicle:cs:AudioPresentationCS:2009:unknown");
    EXPECT_EQ(extended.Text(audio + "mpeg7:Presentation/mpeg7:Name"), "L R X");
    // "Channel(s)" holding several values: the first.
    Set(StreamKind::Audio, 0, u"Channel(s)", u"2 / 6");
    EXPECT_EQ(Document(Compose(0)).Text(audio + "mpeg7:AudioChannels"), "2");
}

// ---- Coding details ----

TEST_F(Mpeg7, StreamIdentifiers) {
    // The identifier "189-128-5" is read in parts split at the dash: the first is the stream, the
    // second the substream. The third is not looked for here.
    Video_And_Audio();
    Set(StreamKind::Video, 0, u"ID", u"189-128-5");
    const std::string strict = Compose(0);
    EXPECT_TRUE(Has(strict, "<!-- StreamID: 189 -->"));
    // The blank before the colon is part of the expected text and is not there in the StreamID
    // comment.
    EXPECT_TRUE(Has(strict, "<!-- SubstreamID : 128 -->"));
    const Document extended(Compose(3));
    const std::string locator = Format_Path + "/mpeg7:VisualCoding/mpeg7:MediaLocator/";
    EXPECT_EQ(extended.Text(locator + "mpeg7:StreamID"), "189");
    EXPECT_EQ(extended.Text(locator + "mpeg7:SubstreamID"), "128");
    // An identifier without a dash has no substream, so the element must be missing altogether and
    // not be empty.
    Set(StreamKind::Video, 0, u"ID", u"224");
    Set(StreamKind::Video, 0, u"Source", u"a\\b.m2v");
    const Document single(Compose(3));
    EXPECT_EQ(single.Text(locator + "mpeg7:StreamID"), "224");
    EXPECT_EQ(single.At(locator + "mpeg7:SubstreamID"), nullptr);
    // Backslashes of a stored path become slashes, as a URI needs them.
    EXPECT_EQ(single.Text(locator + "mpeg7:MediaUri"), "a/b.m2v");

    // The whole stored text must match: "50/15" lacks the "ms" and counts as "none", just like an
    // empty field.
    for (const auto& [stored, word] :
         {std::pair{u"50/15ms", "50over15Microseconds"}, std::pair{u"CCITT", "ccittJ17"},
          std::pair{u"Reserved", "reserved"}, std::pair{u"", "none"}, std::pair{u"50/15", "none"}}) {
        Set(StreamKind::Audio, 0, u"Format_Settings_Emphasis", stored);
        EXPECT_EQ(orbicle::Get_Mpeg7_Emphasis(*Analysis, 0), word);
    }
    // The AC-3 stream writes no Emphasis element. After the change to MPEG Audio the element
    // appears, even though the word is "none".
    EXPECT_EQ(Document(Compose(0)).At(Format_Path + "/mpeg7:AudioCoding/mpeg7:Emphasis"), nullptr);
    Set(StreamKind::Audio, 0, u"Format", u"MPEG Audio");
    EXPECT_EQ(Document(Compose(0)).Text(Format_Path + "/mpeg7:AudioCoding/mpeg7:Emphasis"), "none");
}

TEST_F(Mpeg7, ColourSamplingAndGop) {
    Video_And_Audio();
    Set(StreamKind::Video, 0, u"ChromaSubsampling", u"4:2:2");
    // N is the distance between intra frames and M the distance between anchor frames, so the
    // hints must read 12 and 3.
    Set(StreamKind::Video, 0, u"Format_Settings_GOP", u"M=3, N=12");
    Set(StreamKind::Video, 0, u"Gop_OpenClosed", u"Open");
    Set(StreamKind::Video, 0, u"Gop_OpenClosed_FirstFrame", u"Closed");
    const std::string strict = Compose(0);
    const Document document(strict);
    const std::string sampling = Format_Path + "/mpeg7:VisualCoding/mpeg7:ColorSampling/";
    EXPECT_TRUE(Has(strict, "<!-- YUV 4:2:2 Interlaced -->"));
    // The path picks the second field and in it the third component, so the names of the
    // components and their order are checked together.
    const std::string red = sampling + "mpeg7:Field#2/mpeg7:Component#3/";
    EXPECT_EQ(document.Text(red + "mpeg7:Name"), "ChrominanceRedDifference");
    EXPECT_EQ(document.Attribute(red + "mpeg7:Period", "horizontal"), "4.0");
    EXPECT_EQ(document.Attribute(red + "mpeg7:Period", "vertical"), "2.0");
    EXPECT_EQ(document.Attribute(red + "mpeg7:Offset", "vertical"), "2.5");
    EXPECT_EQ(document.Attribute(sampling + "mpeg7:Field#1/mpeg7:Component#3/mpeg7:Period", "horizontal"), "2.0");

    const std::string hints = Content_Path + "/mpeg7:MediaInformation/mpeg7:MediaProfile/mpeg7:MediaTranscodingHints/"
                                             "mpeg7:CodingHints";
    EXPECT_EQ(document.Attribute(hints, "intraFrameDistance"), "12");
    EXPECT_EQ(document.Attribute(hints, "anchorFrameDistance"), "3");
    // The 2004 schema has no attributes for an open group of pictures, so strict mode joins both
    // facts in one comment. The extended document has them as attributes of CodingHints.
    EXPECT_TRUE(Has(strict, "<!-- openGOP: true, openFirstGOP: false -->"));
    const Document extended(Compose(3));
    EXPECT_EQ(extended.Attribute(hints, "openGOP"), "true");
    EXPECT_EQ(extended.Attribute(hints, "openFirstGOP"), "false");
    // With these fields set the extended schema is needed, so mode 2 leaves the 2004 one that it
    // keeps for plain streams.
    EXPECT_EQ(Namespace(2), "urn:mpeg:mpeg7-extended:schema:2023");

    Set(StreamKind::Video, 0, u"Gop_OpenClosed", u"Closed");
    Set(StreamKind::Video, 0, u"Format_Settings_GOP", u"N=12");
    const std::string closed = Compose(0);
    // Gop_OpenClosed_FirstFrame still holds "Closed" here, yet the comment speaks of openGOP
    // alone. The first group is mentioned only next to an open one.
    EXPECT_TRUE(Has(closed, "<!-- openGOP: false -->"));
    EXPECT_EQ(Document(closed).Attribute(hints, "intraFrameDistance"), "12");
    EXPECT_EQ(Document(closed).Attribute(hints, "anchorFrameDistance"), "(none)");
    Set(StreamKind::Video, 0, u"Gop_OpenClosed", u"");
    Set(StreamKind::Video, 0, u"Format_Settings_GOP", u"M=3");
    const Document neither(Compose(0));
    // CodingHints is written even when there is nothing to put into it: M without N gives no
    // distance at all, as the missing attributes show. The pointer must be checked first, because
    // the next line goes through it.
    ASSERT_NE(neither.At(hints), nullptr);
    EXPECT_EQ(neither.At(hints)->FirstAttribute(), nullptr);
}

// ---- Creation information and classification ----

TEST_F(Mpeg7, Dates) {
    // Normalising drops the fraction of a second, puts a "T" between date and time and turns "UTC"
    // into "+00:00". Of a range the part after " - " is kept. Text that fits no form comes back
    // unchanged, and only the check afterwards rejects it, for example a month of one digit or an
    // offset cut short.
    for (const auto& [stored, normal, valid] :
         {std::tuple{u"2009-05-12 10:11:12.345 UTC", "2009-05-12T10:11:12+00:00", true},
          std::tuple{u"2009-05-12 10:11:12 UTC", "2009-05-12T10:11:12+00:00", true},
          std::tuple{u"2010-01-01 - 2009-06-30", "2009-06-30", true}, std::tuple{u"2009", "2009", true},
          std::tuple{u"2009-05", "2009-05", true}, std::tuple{u"2009-05-12T10", "2009-05-12T10", true},
          std::tuple{u"12/05/2009", "12/05/2009", false},
          std::tuple{u"2009-05-12T10:11:12+0", "2009-05-12T10:11:12+0", false}, std::tuple{u"2009-5", "2009-5", false},
          std::tuple{u"1--2-", "1--2-", false}, std::tuple{u"", "", false}}) {
        const WideString normalized = orbicle::Normalize_Mpeg7_Date(stored);
        EXPECT_EQ(U8(normalized), normal);
        EXPECT_EQ(orbicle::Is_Valid_Mpeg7_Date(normalized), valid) << normal;
    }

    // With no title field set, the title is built from name and extension, "clip.mov". It has no
    // type attribute, while a real title gets "main", as the next test shows.
    Set(StreamKind::General, 0, u"FileName", u"clip");
    Set(StreamKind::General, 0, u"FileExtension", u"mov");
    Set(StreamKind::General, 0, u"Recorded_Date", u"2009-05-12 10:11:12.345 UTC");
    Set(StreamKind::General, 0, u"Encoded_Date", u"12/05/2009");
    const std::string xml = Compose(0);
    const Document document(xml);
    ASSERT_EQ(document.Fault, "");
    const std::string creation = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Multimedia/"
                                 "mpeg7:CreationInformation/mpeg7:Creation/";
    EXPECT_EQ(document.Text(creation + "mpeg7:Title"), "clip.mov");
    EXPECT_EQ(document.Attribute(creation + "mpeg7:Title", "type"), "(none)");
    EXPECT_TRUE(Has(xml, "<!-- Recorded date -->"));
    EXPECT_EQ(document.Text(creation + "mpeg7:CreationCoordinates/mpeg7:Date/mpeg7:TimePoint"),
              "2009-05-12T10:11:12+00:00");
    EXPECT_TRUE(Has(xml, "<!-- Encoded date, invalid input"));
    // The invalid date is not dropped: it has its own CreationCoordinates next to those of the
    // recorded date.
    EXPECT_EQ(document.Count(creation.substr(0, creation.size() - 1), "mpeg7:CreationCoordinates"), 2u);
}

TEST_F(Mpeg7, CreatorsAndTools) {
    Set(StreamKind::General, 0, u"Composer", u"Satie");
    const std::string creation_info = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Multimedia/"
                                      "mpeg7:CreationInformation";
    // A composer alone is not enough to cause a CreationInformation element. He appears once other
    // fields, such as the title below, have brought it about.
    EXPECT_EQ(Document(Compose(0)).At(creation_info), nullptr);

    Set(StreamKind::General, 0, u"Movie", u"Parade");
    Set(StreamKind::General, 0, u"Director", u"Cocteau");
    Set(StreamKind::General, 0, u"Producer", u"Diaghilev");
    Set(StreamKind::General, 0, u"Label", u"Ballets Russes");
    Set(StreamKind::General, 0, u"Encoded_Library", u"lib 1");
    const std::string xml = Compose(0);
    const Document document(xml);
    const std::string creation = creation_info + "/mpeg7:Creation/";
    EXPECT_EQ(document.Text(creation + "mpeg7:Title"), "Parade");
    EXPECT_EQ(document.Attribute(creation + "mpeg7:Title", "type"), "main");
    // The order of the creators is the exporter's own: the composer was set first above but comes
    // third. A label is an organisation and has a role from the library's own scheme, whereas the
    // others are person groups with standard roles.
    const struct {
        const char* Name;
        const char* Role;
        const char* Agent;
    } creators[] = {{"Diaghilev", "urn:mpeg:mpeg7:cs:RoleCS:2001:PRODUCER", "PersonGroupType"},
                    {"Cocteau", "urn:mpeg:mpeg7:cs:RoleCS:2001:PRODUCER", "PersonGroupType"},
                    {"Satie", "urn:mpeg:mpeg7:cs:RoleCS:2001:COMPOSER", "PersonGroupType"},
                    {"Ballets Russes", "urn:x-mpeg7-orbicle:cs:RoleCS:2009:RECORD-LABEL", "OrganizationType"}};
    for (std::size_t n = 0; n < std::size(creators); ++n) {
        // Array positions start at 0 and the "#" of a path at 1.
        const std::string creator = creation + "mpeg7:Creator#" + std::to_string(n + 1) + "/";
        EXPECT_EQ(document.Text(creator + "mpeg7:Agent/mpeg7:Name"), creators[n].Name);
        EXPECT_EQ(document.Attribute(creator + "mpeg7:Role", "href"), creators[n].Role);
        EXPECT_EQ(document.Attribute(creator + "mpeg7:Agent", "xsi:type"), creators[n].Agent);
    }
    // The producer is written twice, as a creator and as the first tool. The writing library
    // follows as the second.
    EXPECT_EQ(document.Text(creation + "mpeg7:CreationTool#1/mpeg7:Tool/mpeg7:Name"), "Diaghilev");
    EXPECT_EQ(document.Text(creation + "mpeg7:CreationTool#2/mpeg7:Tool/mpeg7:Name"), "lib 1");
    EXPECT_TRUE(Has(xml, "<!-- Producer -->"));
    EXPECT_TRUE(Has(xml, "<!-- Writing library -->"));
}

TEST_F(Mpeg7, Languages) {
    Video_And_Audio();
    // Three audio streams in all: one with a language, one with no fields, and one with a service
    // kind but no language.
    Add_Stream(StreamKind::Audio);
    Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 2, u"Format", u"AC-3");
    Set(StreamKind::Video, 0, u"Language", u"en");
    Set(StreamKind::Audio, 0, u"Language", u"fr");
    Set(StreamKind::Audio, 2, u"ServiceKind", u"HI-ME");
    const std::string strict = Compose(0);
    ASSERT_EQ(Document(strict).Fault, "");
    const std::string classification = Content_Path + "/mpeg7:CreationInformation/mpeg7:Classification";
    // The strict document has no way to say which stream a Language belongs to, so the video
    // language goes into a comment and the Language elements are left to the audio streams.
    EXPECT_TRUE(Has(strict, "<!-- visual 1 language: en -->"));
    // The heading stands before each audio language.
    const std::string heading = "<!-- below is audio languages with same order as in MediaFormat -->";
    std::size_t headings = 0;
    // Walks over every heading. Behind it, white space aside, the 16 characters of
    // "<mpeg7:Language>" must follow directly, which also shows that the tag has no attributes in
    // strict mode.
    for (std::size_t at = strict.find(heading); at != std::string::npos; at = strict.find(heading, at + 1)) {
        ++headings;
        const std::size_t next = strict.find_first_not_of("\r\n\t", at + heading.size());
        EXPECT_EQ(strict.compare(next, 16, "<mpeg7:Language>"), 0);
    }
    EXPECT_EQ(headings, 3u);
    const Document document(strict);
    // A stream without a language is written as "und". Leaving it out would shift the later ones,
    // and they are matched to the codings by their order.
    EXPECT_EQ(document.Text(classification + "/mpeg7:Language#1"), "fr");
    EXPECT_EQ(document.Text(classification + "/mpeg7:Language#2"), "und");

    const Document extended(Compose(3));
    // In the extended document the video language is an element too and comes first, so the third
    // audio stream has moved to Language#4. Its reference "audio.3" must be the id of the third
    // AudioCoding.
    EXPECT_EQ(extended.Text(classification + "/mpeg7:Language#1"), "en");
    EXPECT_EQ(extended.Attribute(classification + "/mpeg7:Language#1", "ref"), "visual.1");
    EXPECT_EQ(extended.Attribute(classification + "/mpeg7:Language#4", "ref"), "audio.3");
    EXPECT_EQ(extended.Attribute(classification + "/mpeg7:Language#4", "type"), "hearingImpaired");
    EXPECT_EQ(extended.Attribute(Format_Path + "/mpeg7:AudioCoding#3", "id"), "audio.3");

    // The function returns a C string, hence the comparison by content. An unknown word gives a
    // null pointer, and case matters: "hi" is not known, though HI-ME gave "hearingImpaired"
    // above.
    EXPECT_STREQ(orbicle::Get_Mpeg7_Service_Kind_Word("VI-D"), "visuallyImpaired");
    EXPECT_EQ(orbicle::Get_Mpeg7_Service_Kind_Word("hi"), nullptr);

    // No language and no known service kind: no classification.
    for (std::uint64_t stream = 0; stream < 3; ++stream)
        Set(StreamKind::Audio, stream, u"ServiceKind", u"Main");
    Set(StreamKind::Audio, 0, u"Language", u"");
    Set(StreamKind::Video, 0, u"Language", u"");
    EXPECT_EQ(Document(Compose(3)).At(classification), nullptr);
}

// ---- Collections ----

TEST_F(Mpeg7, CollectionDisplay) {
    const std::string collection = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Collection";
    // Two titles are enough for a collection under the default setting. With one title the same
    // setting gives none.
    Dvd(2);
    Document both(Compose(0));
    ASSERT_EQ(both.Fault, "");
    EXPECT_EQ(both.Attribute("mpeg7:Description/mpeg7:MultimediaContent", "xsi:type"), "MultimediaCollectionType");
    EXPECT_EQ(both.Attribute(collection, "xsi:type"), "ContentCollectionType");
    EXPECT_EQ(both.Attribute(collection + "/mpeg7:Content#1", "id"), "content.1");
    EXPECT_EQ(both.Attribute(collection + "/mpeg7:Content#2", "id"), "content.2");
    EXPECT_EQ(both.Text(collection + "/mpeg7:TextAnnotation/mpeg7:KeywordAnnotation/mpeg7:Keyword"), "DVD Video");

    Analysis->Streams[orbicle::Index_Of(StreamKind::Menu)].resize(1);
    EXPECT_EQ(Document(Compose(0)).At(collection), nullptr);
    // Now a single title of a supported format is enough.
    Global_Config::Instance().Set_Option(u"collection_display", u"supported");
    EXPECT_NE(Document(Compose(0)).At(collection), nullptr);
    Global_Config::Instance().Set_Option(u"collection_display", u"never");
    EXPECT_EQ(Document(Compose(0)).At(collection), nullptr);
    // With this setting even an MPEG-4 file without any Menu stream gets a collection, which then
    // has no Content entry.
    Global_Config::Instance().Set_Option(u"collection_display", u"always");
    Analysis->Streams[orbicle::Index_Of(StreamKind::Menu)].clear();
    Set(StreamKind::General, 0, u"Format", u"MPEG-4");
    const Document always(Compose(0));
    ASSERT_NE(always.At(collection), nullptr);
    EXPECT_EQ(always.At(collection + "/mpeg7:Content"), nullptr);
}

// A disc image holding a DVD title set: one entry, located at its IFO file, with the title set's streams.
TEST_F(Mpeg7, CollectionOfADiscImage) {
    // The title set is put together by hand: one chain with one cell, both two seconds long,
    // beside a real VOB.
    trelvox_test::Ifo_File ifo;
    trelvox_test::Ifo_Chain chain;
    chain.Time.Seconds = 2;
    trelvox_test::Ifo_Cell cell;
    cell.Time.Seconds = 2;
    chain.Cells.push_back(cell);
    ifo.Chains.push_back(chain);
    const trelvox_test::Ifo_Bytes ifo_bytes = ifo.Build();
    std::ifstream vob_file(std::string(TRELVOX_FIXTURES) + "/dvd-ac3.vob", std::ios::binary);
    // The extra parentheses around the first iterator are needed. Without them the line would
    // declare a function named vob.
    const std::string vob((std::istreambuf_iterator<char>(vob_file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string without any error, so it is caught
    // here and not much later in the document.
    ASSERT_FALSE(vob.empty());
    // On the image both files carry the ";1" of ISO 9660. The location expected below is without
    // it and has a slash between folder and file.
    const std::string image = trelvox_test::Iso_Writer::Image(
        trelvox_test::Iso_Volume{},
        {trelvox_test::Iso_Folder("VIDEO_TS",
                                  {trelvox_test::Iso_File("VTS_01_0.IFO;1", std::string(ifo_bytes.begin(), ifo_bytes.end())),
                                   trelvox_test::Iso_File("VTS_01_1.VOB;1", vob)})});
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string path = folder.Write("dvd.iso", std::vector<std::uint8_t>(image.begin(), image.end()));
    // Replaces the analysis that SetUp had filled with a General stream, so that only what the
    // image yields is in the report.
    Analysis = std::make_unique<orbicle::Orbicle_Internal>();
    WideString wide;
    wide.Decode_Utf8(path);
    Analysis->Open_File(wide);
    Global_Config::Instance().Set_Option(u"collection_display", u"supported");

    const Document extended(Compose(3));
    ASSERT_EQ(extended.Fault, "");
    const std::string collection = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Collection";
    ASSERT_NE(extended.At(collection), nullptr) << Compose(3);
    // The IFO file and its VOB belong to one title set and make a single entry, which holds one
    // video and one audio coding.
    EXPECT_EQ(extended.Count(collection, "mpeg7:Content"), 1u);
    const std::string entry = collection + "/mpeg7:Content/mpeg7:AudioVisual/";
    EXPECT_EQ(extended.Text(entry + "mpeg7:MediaTime/mpeg7:MediaLocator/mpeg7:MediaUri"), "VIDEO_TS/VTS_01_0.IFO");
    const std::string format = entry + "mpeg7:MediaInformation/mpeg7:MediaProfile/mpeg7:MediaFormat";
    EXPECT_EQ(extended.Count(format, "mpeg7:VisualCoding"), 1u);
    EXPECT_EQ(extended.Count(format, "mpeg7:AudioCoding"), 1u);
}

TEST_F(Mpeg7, CollectionEntries) {
    Dvd(3);
    // The third entry now shares title set 1 with the first. The title checks near the end depend
    // on it.
    Set(StreamKind::Menu, 2, u"Source", u"VIDEO_TS\\VTS_01_0.IFO");
    Set(StreamKind::General, 0, u"Movie", u"Feature");
    for (int n = 0; n < 3; ++n) {
        const std::uint64_t video = Add_Stream(StreamKind::Video);
        Set(StreamKind::Video, video, u"Format", u"MPEG Video");
        // The identifiers run from 224 for video and from 128 for audio, so no two streams are
        // alike. Only the audio stream at position 3 has a language.
        Set(StreamKind::Video, video, u"ID", vosk::Make_WideString_Int64u(224 + video));
    }
    for (int n = 0; n < 4; ++n) {
        const std::uint64_t audio = Add_Stream(StreamKind::Audio);
        Set(StreamKind::Audio, audio, u"Format", u"AC-3");
        Set(StreamKind::Audio, audio, u"ID", vosk::Make_WideString_Int64u(128 + audio));
        Set(StreamKind::Audio, audio, u"Language", audio == 3 ? u"de" : u"");
    }
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, text, u"Format", u"RLE");
    // The lists hold stream positions counted from 0. "1 / 3" picks the second and the fourth
    // audio stream. The third entry below names the same two the other way round, and the first
    // has an empty list.
    Set(StreamKind::Menu, 1, u"List (Audio)", u"1 / 3");
    Set(StreamKind::Menu, 1, u"List (Subtitles 4/3)", u"0");
    Set(StreamKind::Menu, 2, u"List (Audio)", u"3 / 1");
    Set(StreamKind::Menu, 0, u"List (Audio)", u"");

    const std::string collection = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Collection";
    const std::string strict_xml = Compose(0);
    const Document strict(strict_xml);
    ASSERT_EQ(strict.Fault, "");
    EXPECT_EQ(strict.Text(collection + "/mpeg7:CreationInformation/mpeg7:Creation/mpeg7:Title"), "Feature");
    EXPECT_TRUE(Has(strict_xml, "<!-- MediaLocator: VIDEO_TS/VTS_01_0.IFO -->"));

    const std::string extended_xml = Compose(3);
    const Document extended(extended_xml);
    ASSERT_EQ(extended.Fault, "");
    const std::string entry = collection + "/mpeg7:Content#2/mpeg7:AudioVisual/";
    const std::string format = entry + "mpeg7:MediaInformation/mpeg7:MediaProfile/mpeg7:MediaFormat";
    EXPECT_EQ(extended.Count(format, "mpeg7:VisualCoding"), 1u);
    // Inside a collection an id has the stream number and then the entry number, both counted from
    // 1. Entry 2 takes the second video stream, hence "visual.2.2", and audio position 3 gives
    // "audio.4.2". The same stream can thus appear in several entries without two equal ids.
    EXPECT_EQ(extended.Attribute(format + "/mpeg7:VisualCoding", "id"), "visual.2.2");
    EXPECT_EQ(extended.Count(format, "mpeg7:AudioCoding"), 2u);
    EXPECT_EQ(extended.Attribute(format + "/mpeg7:AudioCoding#1", "id"), "audio.2.2");
    EXPECT_EQ(extended.Attribute(format + "/mpeg7:AudioCoding#2", "id"), "audio.4.2");
    EXPECT_EQ(extended.Count(format, "mpeg7:TextualCoding"), 1u);
    // The file format describes the whole file and is not repeated in an entry.
    EXPECT_EQ(extended.At(format + "/mpeg7:FileFormat"), nullptr);
    const std::string classification = entry + "mpeg7:CreationInformation/mpeg7:Classification/";
    EXPECT_EQ(extended.Attribute(classification + "mpeg7:Language#1", "ref"), "audio.2.2");
    EXPECT_EQ(extended.Attribute(classification + "mpeg7:Language#2", "ref"), "audio.4.2");
    EXPECT_EQ(extended.Text(classification + "mpeg7:Language#2"), "de");
    EXPECT_EQ(extended.Text(entry + "mpeg7:MediaTime/mpeg7:MediaLocator/mpeg7:MediaUri"), "VIDEO_TS/VTS_02_0.IFO");
    // Every reference names the coding of its stream, in stream order whatever the list's order.
    const std::string third = collection + "/mpeg7:Content#3/mpeg7:AudioVisual/";
    // Content#3 has the list "3 / 1", but its codings come out as audio.2.3 and audio.4.3. Each
    // Language must refer to the coding at the same place.
    for (const char* n : {"1", "2"}) {
        const std::string coding = extended.Attribute(
            third + "mpeg7:MediaInformation/mpeg7:MediaProfile/mpeg7:MediaFormat/mpeg7:AudioCoding#" + n, "id");
        EXPECT_EQ(
            extended.Attribute(third + "mpeg7:CreationInformation/mpeg7:Classification/mpeg7:Language#" + n, "ref"),
            coding);
        // Compares with a std::string, since comparing two character pointers would not compare
        // their text.
        EXPECT_EQ(coding, n == std::string("1") ? "audio.2.3" : "audio.4.3");
    }
    // The times come from the entry's Menu stream: a delay of 1000 ms, and 50 frames at 25 per
    // second, which are two seconds.
    EXPECT_EQ(extended.Text(entry + "mpeg7:MediaTime/mpeg7:MediaTimePoint"), "T00:00:01:0F1000");
    EXPECT_EQ(extended.Text(entry + "mpeg7:MediaTime/mpeg7:MediaDuration"), "PT0H0M2S0N25F");

    // Titles: the entry's number, its title set of the last one, its rank among the entries of its title set.
    const std::string creation = "/mpeg7:AudioVisual/mpeg7:CreationInformation/mpeg7:Creation/";
    // The first entry is in title set 1 and so is the last one, which gives "1/1". Entries 1 and 3
    // share that set, so the first has rank "1/2" and the third "2/2".
    const std::string first = collection + "/mpeg7:Content#1" + creation;
    EXPECT_EQ(extended.Text(first + "mpeg7:Title#1"), "Title 01");
    EXPECT_EQ(extended.Text(first + "mpeg7:Title#2"), "1/1");
    EXPECT_EQ(extended.Attribute(first + "mpeg7:Title#2", "type"), "urn:x-mpeg7-orbicle:cs:TitleTypeCS:2009:PART");
    EXPECT_EQ(extended.Text(first + "mpeg7:Title#3"), "1/2");
    EXPECT_EQ(extended.Attribute(first + "mpeg7:Title#3", "type"), "urn:x-mpeg7-orbicle:cs:TitleTypeCS:2009:TRACK");
    EXPECT_EQ(extended.Text(collection + "/mpeg7:Content#3" + creation + "mpeg7:Title#3"), "2/2");
    Set(StreamKind::Menu, 2, u"Source", u"VIDEO_TS/VTS_03_0.IFO");
    // The last entry is now in title set 3, so the second number changes from 1 to 3. The source
    // is also read with a slash in place of the backslash.
    EXPECT_EQ(Document(Compose(3)).Text(first + "mpeg7:Title#2"), "1/3");

    // An entry gets its creation only with one of the creation fields.
    Set(StreamKind::General, 0, u"Movie", u"");
    EXPECT_EQ(Document(Compose(3)).At(collection + "/mpeg7:Content#1" + creation), nullptr);
}

// ---- Output options and hostile values ----

TEST_F(Mpeg7, ReplacementsAndLineEnds) {
    Set(StreamKind::General, 0, u"FileName", u"alpha");
    // Both pairs stay in the shared configuration until they are changed again.
    Global_Config& config = Global_Config::Instance();
    config.Set_Option(u"inform_replace", u"alpha;beta");
    config.Set_Option(u"inform_replace", u"beta;gamma");
    Inform(u"MPEG-7_Strict");
    const std::string replaced = Report();
    // A pair that replaces a text with itself has no effect, and this is how the two pairs are
    // undone. It has to come before the second report, which expects "alpha" again. TearDown does
    // not do it.
    config.Set_Option(u"inform_replace", u"alpha;alpha");
    config.Set_Option(u"inform_replace", u"beta;beta");
    // The pairs work one after the other on the same text: "alpha" becomes "beta" and then
    // "gamma".
    EXPECT_TRUE(Has(replaced, "<mpeg7:PrivateIdentifier>gamma</mpeg7:PrivateIdentifier>\r\n"));
    config.Set_Option(u"lineseparator", u"\n");
    const std::string lf = Report();
    EXPECT_TRUE(Has(lf, "<mpeg7:PrivateIdentifier>alpha</mpeg7:PrivateIdentifier>\n"));
    // Not one carriage return may be left, so the separator has to reach every line of the
    // document, the declaration included.
    EXPECT_FALSE(Has(lf, "\r"));
}

TEST_F(Mpeg7, HostileValuesKeepTheDocumentWellFormed) {
    // XML allows no "--" within a comment and no "-" right before its end, and "-->" would close
    // it early. The values below bring such text into fields that some modes write as comments and
    // others as elements or attributes.
    Video_And_Audio();
    Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, 1, u"Language", u"a--b");
    Set(StreamKind::Audio, 1, u"ChannelLayout", u"x-- <y>");
    Set(StreamKind::Audio, 1, u"ID", u"1-2-3-4-5--");
    Set(StreamKind::General, 0, u"Recorded_Date", u"1--2-");
    Set(StreamKind::General, 0, u"Encoded_Date", u"-- - --->");
    Set(StreamKind::Video, 0, u"Format_Settings_GOP", u"M=--,N=-");
    Set(StreamKind::Video, 0, u"Gop_OpenClosed", u"Open");
    Set(StreamKind::Video, 0, u"FrameRate_Mode", u"VFR");
    Set(StreamKind::Video, 0, u"Language", u"--");
    Set(StreamKind::Video, 0, u"Encryption", u"-");
    // A layout with repeated speakers and with words that are no speakers, next to a negative
    // channel count.
    Set(StreamKind::Audio, 0, u"ChannelLayout", u"L R L R 5 front.");
    Set(StreamKind::Audio, 0, u"Channel(s)", u"-3");
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, text, u"Language", u"--x-");
    Set(StreamKind::Text, text, u"Encryption", u"a--");
    Set(StreamKind::General, 0, u"UMID", u"0x");
    // All four modes are tried, since a value that is an element in one mode is a comment in
    // another and needs different treatment there.
    for (orbicle::Mpeg7_Mode mode = 0; mode < 4; ++mode) {
        const std::string xml = Compose(mode);
        EXPECT_EQ(Document(xml).Fault, "") << mode << "\n" << xml;
    }
    // A UMID of "0x" has no digits after its prefix. The element is still written with its type,
    // and it is empty.
    EXPECT_TRUE(Has(Compose(0), "<mpeg7:PublicIdentifier type=\"UMID\" />"));
}

// ---- Real streams through the library ----

TEST_F(Mpeg7, TermsOfRealStreams) {
    Open("prores.mov");
    // Each file is read by the library itself, so these checks cover the stored texts of real
    // streams and not only the ones the tests above write.
    Document prores(Compose(3));
    ASSERT_EQ(prores.Fault, "");
    // The content kind is asked for rather than written down, so the path fits whatever streams
    // the file holds.
    const std::string visual =
        "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:" + U8(orbicle::Get_Mpeg7_Content_Kind(*Analysis)) +
        "/mpeg7:MediaInformation/mpeg7:MediaProfile/mpeg7:MediaFormat/mpeg7:VisualCoding/"
        "mpeg7:Format";
    EXPECT_EQ(prores.Attribute(visual, "href"), "urn:x-mpeg7-orbicle:cs:VisualCodingFormatCS:2009:54");
    EXPECT_EQ(prores.Attribute(visual + "/mpeg7:Term", "termID"), "54.4");
    EXPECT_EQ(prores.Text(visual + "/mpeg7:Term/mpeg7:Name"), "ProRes 422 HQ");

    // A second file needs a new analysis, or the streams of the first would still be in the old
    // one.
    Analysis = std::make_unique<orbicle::Orbicle_Internal>();
    Open("h264-aac.mp4");
    const std::string profile = U8(Analysis->Get_Field_By_Name(StreamKind::Video, 0, u"Format_Profile"));
    // The result holds the profile in the bits above the lowest eight and the level in those
    // eight.
    const std::uint32_t code = orbicle::Parse_Avc_Profile_Level_Text(profile);
    // A profile of 0 means that the text was not recognised. Stopping here also keeps the "- 1"
    // below from wrapping around.
    ASSERT_NE(code >> 8, 0u) << profile;
    const Document avc(Compose(3));
    ASSERT_EQ(avc.Fault, "");
    const std::string avc_format = Format_Path + "/mpeg7:VisualCoding/mpeg7:Format";
    EXPECT_EQ(orbicle::Get_Visual_Coding_Format_Term_Id(*Analysis, 0), (5000 + (code >> 8)) * 100 + (code & 0xFF));
    // The profile names are counted from 0 while the term counts from 1, hence the subtraction.
    const std::string profile_name = orbicle::Get_Avc_Profile_Name((code >> 8) - 1);
    EXPECT_EQ(avc.Attribute(avc_format + "/mpeg7:Term", "termID"), "50." + std::to_string(code >> 8));
    EXPECT_EQ(avc.Text(avc_format + "/mpeg7:Term/mpeg7:Name"), "AVC " + profile_name);
    // Level number 0 adds no third level to the term, so the innermost element exists only for the
    // other levels.
    if ((code & 0xFF) != 0) {
        EXPECT_EQ(avc.Text(avc_format + "/mpeg7:Term/mpeg7:Term/mpeg7:Name"),
                  "AVC " + profile_name + " @ Level " + orbicle::Build_Avc_Level_Text(code & 0xFF));
        EXPECT_EQ(profile, profile_name + "@L" + orbicle::Build_Avc_Level_Text(code & 0xFF));
    }

    // A level of one digit: High@L4 is the nested term 50.4.10.
    Analysis = std::make_unique<orbicle::Orbicle_Internal>();
    Open("avc-high-l4.mp4");
    // The checks below are about this one level, so the test stops if the file does not report it.
    ASSERT_EQ(U8(Analysis->Get_Field_By_Name(StreamKind::Video, 0, u"Format_Profile")), "High@L4");
    const Document level4(Compose(3));
    ASSERT_EQ(level4.Fault, "");
    const std::string video_format = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Video/mpeg7:MediaInformation/"
                                     "mpeg7:MediaProfile/mpeg7:MediaFormat/mpeg7:VisualCoding/mpeg7:Format";
    EXPECT_EQ(level4.Attribute(video_format + "/mpeg7:Term/mpeg7:Term", "termID"), "50.4.10");
    EXPECT_EQ(level4.Text(video_format + "/mpeg7:Term/mpeg7:Term/mpeg7:Name"), "AVC High @ Level 4");

    Analysis = std::make_unique<orbicle::Orbicle_Internal>();
    Open("l2.mp2");
    const Document mp2(Compose(0));
    ASSERT_EQ(mp2.Fault, "");
    const std::string format = "mpeg7:Description/mpeg7:MultimediaContent/mpeg7:Audio/mpeg7:MediaInformation/"
                               "mpeg7:MediaProfile/mpeg7:MediaFormat/";
    // The file format is the library's own term 51, while the audio in the file has the standard
    // term 3.2 for version 1, layer 2. The same stream is thus described by two schemes with
    // different prefixes.
    EXPECT_EQ(mp2.Attribute(format + "mpeg7:FileFormat", "href"), "urn:x-mpeg7-orbicle:cs:FileFormatCS:2009:51");
    EXPECT_EQ(mp2.Text(format + "mpeg7:FileFormat/mpeg7:Name"), "mp2");
    EXPECT_EQ(mp2.Attribute(format + "mpeg7:AudioCoding/mpeg7:Format", "href"),
              "urn:mpeg:mpeg7:cs:AudioCodingFormatCS:2001:3");
    EXPECT_EQ(mp2.Text(format + "mpeg7:AudioCoding/mpeg7:Format/mpeg7:Name"), "MPEG-1 Audio");
    EXPECT_EQ(mp2.Attribute(format + "mpeg7:AudioCoding/mpeg7:Format/mpeg7:Term", "termID"), "3.2");
    EXPECT_EQ(mp2.Text(format + "mpeg7:AudioCoding/mpeg7:Format/mpeg7:Term/mpeg7:Name"), "MPEG-1 Audio Layer II");
    EXPECT_EQ(mp2.Text(format + "mpeg7:AudioCoding/mpeg7:Emphasis"), "none");
}

} // namespace

} // namespace mpeg7_export_test
