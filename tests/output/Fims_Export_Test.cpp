// The FIMS export: the skeleton document, the document of a DV file, what each version writes or comments out,
// frame rates, escaping, AS-11 programme metadata, the data, time-code and metadata blocks, line ends and
// well-formed output of hostile values.
#include "Report_Double.h"

#include "output/export/Export_Fims.h"
#include "support/As11_Mxf_Writer.h"
#include "support/Scratch_Folder.h"
#include "support/Xml_Namespaces.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace fims_export_test {

namespace {

using orbicle::Global_Config;
using orbicle::StreamKind;
using report_test::U8;
using vosk::WideString;

constexpr std::uint64_t Fixed_Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
// Stands in for the system clock, so the "Generated at" line of the document is the same on every
// run and can be compared as text.
std::uint64_t Fixed_Clock() {
    return Fixed_Clock_Seconds;
}

// The XML is well-formed and binds its prefixes; an empty text otherwise the reader's complaint.
std::string Xml_Fault(const std::string& xml) {
    // Two checks in a row: the text must parse, and then its prefixes must be bound. The first
    // fault found is returned, so comparing the result with "" prints the reason when a test
    // fails.
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return document.ErrorStr();
    std::string fault;
    // tinyxml2 knows nothing of namespaces and takes "bms:title" as a plain name. An undeclared
    // prefix would pass the parse above and is found by this walk through the tree.
    if (!trelvox_test::Xml_Binds_Every_Prefix(document, &fault)) return fault;
    return {};
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa". An empty part would match at every position.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Tests fill streams by hand through the base class, then compose the report with the clock held
// still. Stream numbers returned by Add_Stream count within one kind, so a file can have a video
// stream 0 and an audio stream 0 at once.
class Fims : public report_test::Report_Double {
protected:
    // The base class is set up first and the fixed clock is installed last, so it is the one in
    // force when the test body starts.
    void SetUp() override {
        Report_Double::SetUp();
        orbicle::Set_Report_Clock(&Fixed_Clock);
    }
    // The line separator lives in the global configuration. It is put back to CRLF here too, so a
    // test that ends in the middle of Compose_Lf does not change the line ends of the next one.
    void TearDown() override {
        Global_Config::Instance().Set_Option(u"lineseparator", u"\r\n");
        Report_Double::TearDown();
    }

    // Inform selects the output form by name, and Report then builds the text from the streams as
    // they stand at that moment. A test can therefore change a field and compose again to see its
    // effect.
    std::string Compose(const WideString& form) {
        Inform(form);
        return Report();
    }
    // The document with LF line ends, for comparisons of several lines.
    std::string Compose_Lf(const WideString& form) {
        // The separator is switched for this one report and set back before returning. Tests mix
        // Compose and Compose_Lf, and the expected texts for plain Compose contain CRLF.
        Global_Config::Instance().Set_Option(u"lineseparator", u"\n");
        std::string text = Compose(form);
        Global_Config::Instance().Set_Option(u"lineseparator", u"\r\n");
        return text;
    }

    // A General stream and AS-11 Core, UK DPP and Segmentation streams with every field the export reads.
    void File_With_As11(bool technical = true) {
        // The stream numbers matter to callers: the three AS-11 streams become Other 0, 1 and 2 in
        // the order Core, UK DPP, Segmentation. Some tests address them by those numbers.
        const std::uint64_t general = Add_Stream(StreamKind::General);
        Set(StreamKind::General, general, u"Format", u"MXF");
        // Milliseconds: 3723500 is 3600000 + 120000 + 3500, so the export writes PT1H2M3.500S.
        Set(StreamKind::General, general, u"Duration", u"3723500");
        Set(StreamKind::General, general, u"FileSize", u"12");
        const std::uint64_t core = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, core, u"Format", u"AS-11 Core");
        // The first entry spells out std::pair so that the element type of the list can be
        // deduced; the braced entries after it convert to that type. The names and values are held
        // as pointers, so texts of different length fit in one list.
        for (const auto& [name, value] : {std::pair{u"ShimName", u"UK DPP HD"},
                                          {u"ShimVersion", u"1.1"},
                                          {u"ClosedCaptionsPresent", u"Yes"},
                                          {u"ProgrammeTitle", u"Programme"},
                                          {u"EpisodeTitleNumber", u"Episode 4"},
                                          {u"SeriesTitle", u"Series"},
                                          {u"PrimaryAudioLanguage", u"eng"},
                                          {u"AudioTrackLayout", u"EBU R 48: 2a"}})
            Set(StreamKind::Other, core, name, value);
        const std::uint64_t dpp = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, dpp, u"Format", u"AS-11 UKDPP");
        // Yes and No fields come out as booleans in the export: FpaPass "Yes" is written as true
        // and ProductPlacement "No" as false. Other values here are copied as text.
        for (const auto& [name, value] : {std::pair{u"SigningPresent", u"No"},
                                          {u"OpenCaptionsPresent", u"Yes"},
                                          {u"LineUpStart", u"09:59:30:00"},
                                          {u"IdentClockStart", u"09:59:50:00"},
                                          {u"TotalProgrammeDuration", u"00:30:00:00"},
                                          {u"Synopsis", u"A story"},
                                          {u"ProductPlacement", u"No"},
                                          {u"ContactEmail", u"a@b.c"},
                                          {u"ContactTelephoneNumber", u"0123"},
                                          {u"Originator", u"Maker"},
                                          {u"Distributor", u"Seller"},
                                          {u"CopyrightYear", u"2024"},
                                          {u"Genre", u"Drama"},
                                          {u"ProductionNumber", u"PN-1"},
                                          {u"OtherIdentifier", u"ID-2"},
                                          {u"OtherIdentifierType", u"House"},
                                          {u"SecondaryAudioLanguage", u"fra"},
                                          {u"TertiaryAudioLanguage", u"deu"},
                                          {u"ProgrammeTextLanguage", u"spa"},
                                          {u"FpaManufacturer", u"Acme"},
                                          {u"FpaVersion", u"2"},
                                          {u"FpaPass", u"Yes"},
                                          {u"VideoComments", u"Fine"},
                                          {u"AudioComments", u"Loud"}})
            Set(StreamKind::Other, dpp, name, value);
        // These five fields feed the group of technical attributes written after the package size.
        // Passing false leaves the group empty while the rest of the AS-11 data stays in place.
        // OverallBitRate sits in the General stream but belongs to the same group.
        if (technical) {
            Set(StreamKind::Other, dpp, u"AudioLoudnessStandard", u"EBU R 128");
            Set(StreamKind::Other, dpp, u"AudioDescriptionType", u"Mixed");
            Set(StreamKind::Other, dpp, u"ProgrammeHasText", u"Yes");
            Set(StreamKind::Other, dpp, u"AudioDescriptionPresent", u"No");
            Set(StreamKind::General, general, u"OverallBitRate", u"50000000");
        }
        const std::uint64_t segmentation = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, segmentation, u"Format", u"AS-11 Segmentation");
        // The total says three parts, but the fields present are 1, 2 and 4. Field 1 has the full
        // form "start + duration = end", field 2 has a start alone, and field 3 is missing, which
        // ends the list of parts in the document.
        Set(StreamKind::Other, segmentation, u"PartTotal", u"3");
        Set(StreamKind::Other, segmentation, u"1", u"10:00:00:00 + 00:10:00:00 = 10:10:00:00");
        Set(StreamKind::Other, segmentation, u"2", u"10:20:00:00");
        Set(StreamKind::Other, segmentation, u"4", u"10:40:00:00 + 00:01:00:00 = 10:41:00:00");
        // The video and audio streams carry no fields of their own. They are needed because the
        // FPA attributes, the comments and the track configuration are written inside the video
        // and audio blocks.
        Add_Stream(StreamKind::Video);
        Add_Stream(StreamKind::Audio);
    }
};

// ---- Escapers ----

TEST(FimsEscaping, XmlAndCommentTexts) {
    // The input mixes characters that XML 1.0 allows with ones it forbids. U+0001, U+001F, U+FFFE
    // and U+FFFF must vanish, while tab, line feed, carriage return and U+FFFD stay. U+FFFD is the
    // three bytes EF BF BD in UTF-8.
    WideString controls(u"a\x01\x1F\tb\nc\rd");
    controls += char16_t(0xFFFE);
    controls += char16_t(0xFFFF);
    controls += char16_t(0xFFFD);
    // The comment escaper does all that the text escaper does and also breaks up hyphens, as "--"
    // may not occur inside an XML comment. A hyphen gets a space after it when another hyphen or
    // the end of the text follows. In "---" this holds for all three, giving "- - - ", while the
    // hyphen in "a-b" is left alone. The space at the end keeps a final hyphen from touching the
    // closing "-->".
    const struct {
        WideString In;
        const char* Xml;
        const char* Comment;
    } cases[] = {
        {u"Tom & Jerry", "Tom &amp; Jerry", "Tom &amp; Jerry"},
        {u"<\"'>", "&lt;&quot;&apos;&gt;", "&lt;&quot;&apos;&gt;"},
        {u"a--b", "a--b", "a- -b"},
        {u"---", "---", "- - - "},
        {u"end-", "end-", "end- "},
        {u"a-b", "a-b", "a-b"},
        {controls, "a\tb\nc\rd\xEF\xBF\xBD", "a\tb\nc\rd\xEF\xBF\xBD"},
        {u"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Xml);
        EXPECT_EQ(U8(orbicle::Escape_Fims_Xml_Text(c.In)), c.Xml);
        EXPECT_EQ(U8(orbicle::Escape_Fims_Comment_Text(c.In)), c.Comment);
    }
}

// ---- Skeleton and the DV file ----

TEST_F(Fims, SkeletonOfAnAnalysisWithoutStreams) {
    // The version text is taken from the library at run time, so the expected document does not
    // have to change when the version does. It appears twice in the head of the document.
    const std::string version = U8(Global_Config::Get_Library_Version_Text());
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- Generated by " +
        version +
        " -->\r\n"
        "<!-- Based on EBUCore -->\r\n"
        "<!-- Preliminary version (not for production) -->\r\n"
        "<!-- Generated at 2003-04-05T12:30:45Z by " +
        version +
        " -->\r\n"
        "<bms:bmContent xmlns:desc=\"http://description.fims.tv\" xmlns:tim=\"http://baseTime.fims.tv\"\r\n"
        "    xmlns:bms=\"http://base.fims.tv\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
        "    xsi:schemaLocation=\"http://base.fims.tv "
        "https://orvane.example/temp/baseMediaService-V1_2_0.xsd\">\r\n"
        "\t<bms:resourceID/>\r\n"
        "\t<bms:bmContentFormats>\r\n"
        "\t\t<bms:bmContentFormat>\r\n"
        "\t\t\t<bms:resourceID/>\r\n"
        "\t\t\t<bms:formatCollection>\r\n"
        "\t\t\t\t<bms:containerFormat>\r\n"
        "\t\t\t\t\t<bms:resourceID/>\r\n"
        "\t\t\t\t\t<bms:containerFormat/>\r\n"
        "\t\t\t\t</bms:containerFormat>\r\n"
        "\t\t\t</bms:formatCollection>\r\n"
        "\t\t</bms:bmContentFormat>\r\n"
        "\t</bms:bmContentFormats>\r\n"
        "\t<bms:descriptions>\r\n"
        "\t\t<bms:description>\r\n"
        "\t\t\t<bms:resourceID/>\r\n"
        "\t\t\t<desc:bmContentDescription>\r\n"
        "\t\t\t</desc:bmContentDescription>\r\n"
        "\t\t</bms:description>\r\n"
        "\t</bms:descriptions>\r\n"
        "</bms:bmContent>\r\n";
    // The number selects the version: 0 is 1.1, 1 is 1.2 and 2 is 1.3. The calls below show that
    // the form names "FIMS_1.2" and plain "FIMS" both lead to the same text as number 1.
    EXPECT_EQ(U8(orbicle::Compose_Fims_Report(*Analysis, 1)), expected);
    // A version out of range is taken as the nearest one: the document keeps its root.
    EXPECT_EQ(orbicle::Compose_Fims_Report(*Analysis, 7), orbicle::Compose_Fims_Report(*Analysis, 2));
    // Below the range, -1 is taken as 0 just as 7 above is taken as 2. Both sides are composed
    // under the fixed clock, otherwise a change of second between the two calls could make them
    // differ.
    EXPECT_EQ(orbicle::Compose_Fims_Report(*Analysis, -1), orbicle::Compose_Fims_Report(*Analysis, 0));
    EXPECT_EQ(Compose(u"FIMS_1.2"), expected);
    EXPECT_EQ(Compose(u"FIMS"), expected);
    EXPECT_EQ(Xml_Fault(expected), "");
    // The versions name different schema files in the root element. The check includes the closing
    // quote, the bracket and the line end, so a longer or altered path does not match.
    for (const auto& [form, path] : {std::pair{u"FIMS_1.1", "V1_1_0.xsd"}, {u"FIMS_1.3", "V1_3_0.xsd"}}) {
        const std::string text = Compose(form);
        EXPECT_TRUE(Has(text, std::string("/temp/baseMediaService-") + path + "\">\r\n")) << text;
        EXPECT_EQ(Xml_Fault(text), "");
    }
}

// Opens a real recording, so the values pass through the parser before they reach the export. The
// file holds three PAL frames, and the sizes, rates and duration in the expected text agree with
// one another.
TEST_F(Fims, DvFileDocument) {
    WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv");
    Analysis->Open_File(path);
    const std::string xml = Compose_Lf(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(xml), "");
    // The numbers can be checked by hand. Three frames at 25 per second last 0.120 s. The video
    // stream has 366624 bytes, and 366624 * 8 / 0.12 gives the bit rate 24441600. The audio has
    // 23040 bytes, and 23040 * 8 / 0.12 gives 1536000, which is 48000 * 2 * 16. The content of
    // aspectRatio is the ratio rounded to a whole number, so 4:3 shows as 1.
    const char* expected[] = {
        "\t\t\t\t<bms:videoFormat>\n"
        "\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"Standard\">PAL</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" "
        "typeLabel=\"ColorSpace\">YUV</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"ChromaSubsampling\">4:2:0"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"StreamSize\" unit=\"byte\">366624"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"BitDepth\" unit=\"bit\">8"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:displayWidth unit=\"pixel\">720</bms:displayWidth>\n"
        "\t\t\t\t\t<bms:displayHeight unit=\"pixel\">576</bms:displayHeight>\n"
        "\t\t\t\t\t<bms:frameRate numerator=\"25000\" denominator=\"1000\">25</bms:frameRate>\n"
        "\t\t\t\t\t<bms:aspectRatio numerator=\"4\" denominator=\"3\">1</bms:aspectRatio>\n"
        "\t\t\t\t\t<bms:videoEncoding typeLabel=\"\">\n"
        "\t\t\t\t\t\t<bms:family>DV</bms:family>\n"
        "\t\t\t\t\t\t<!-- <ebucore:name>DVCAM</ebucore:name> -->\n"
        "\t\t\t\t\t</bms:videoEncoding>\n",
        "\t\t\t\t\t<bms:bitRate>24441600</bms:bitRate>\n"
        "\t\t\t\t\t<bms:bitRateMode>constant</bms:bitRateMode>\n"
        "\t\t\t\t\t<bms:scanningFormat>interlaced</bms:scanningFormat>\n"
        "\t\t\t\t\t<bms:scanningOrder>bottom</bms:scanningOrder>\n"
        "\t\t\t\t</bms:videoFormat>\n"
        "\t\t\t\t<bms:audioFormat>\n"
        "\t\t\t\t\t<bms:resourceID/>\n",
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"Endianness\">Big"
        "</bms:technicalAttribute>\n",
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"StreamSize\" unit=\"byte\">23040"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:samplingRate>48000</bms:samplingRate>\n"
        "\t\t\t\t\t<bms:audioEncoding typeLabel=\"PCM\">\n"
        "\t\t\t\t\t\t<bms:family>PCM</bms:family>\n",
        "\t\t\t\t\t<bms:audioTrack/> <!-- trackId=\"0\" -->\n"
        "\t\t\t\t\t<bms:channels>2</bms:channels>\n"
        "\t\t\t\t\t<bms:bitRate>1536000</bms:bitRate>\n"
        "\t\t\t\t\t<bms:bitRateMode>constant</bms:bitRateMode>\n"
        "\t\t\t\t\t<bms:sampleSize>16</bms:sampleSize>\n"
        "\t\t\t\t</bms:audioFormat>\n",
        "\t\t\t\t\t<bms:containerFormat formatLabel=\"DV\"/>\n"
        "\t\t\t\t</bms:containerFormat>\n"
        "\t\t\t</bms:formatCollection>\n"
        "\t\t\t<bms:duration>\n"
        "\t\t\t\t<tim:normalPlayTime>PT0.120S</tim:normalPlayTime>\n"
        "\t\t\t</bms:duration>\n"
        "\t\t\t<bms:packageSize>432000</bms:packageSize>\n"
        "\t\t</bms:bmContentFormat>\n",
        "<bms:locatorInfo>",
    };
    // The parts are searched for separately. Lines inside one part must follow each other exactly,
    // but the test does not fix the order of the parts or the text between them.
    for (const char* part : expected)
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;

    // Version 1.1 writes the unit of a technical attribute as a comment behind the element, where
    // 1.2 has a real attribute. This report is made with Compose, so the expected lines end in
    // CRLF.
    const std::string v11 = Compose(u"FIMS_1.1");
    EXPECT_EQ(Xml_Fault(v11), "");
    EXPECT_TRUE(Has(v11, "<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"StreamSize\">366624"
                         "</bms:technicalAttribute> <!-- unit=\"byte\" -->\r\n"))
        << v11;
    EXPECT_TRUE(Has(v11, "<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"BitDepth\">8"
                         "</bms:technicalAttribute> <!-- unit=\"bit\" -->\r\n"));
    EXPECT_TRUE(Has(v11, "<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"StreamSize\">23040"
                         "</bms:technicalAttribute> <!-- unit=\"byte\" -->\r\n"));
}

// ---- Versions ----

TEST_F(Fims, VersionsWriteOrCommentOutBlocks) {
    // One set of streams is exported in three versions, and the names of the formats show which
    // streams were written. There are two video and three audio streams, so the counts of
    // additional streams differ and cannot be mixed up.
    Add_Stream(StreamKind::General);
    for (int i = 0; i < 2; ++i) {
        Set(StreamKind::Video, Add_Stream(StreamKind::Video), u"Format", i == 0 ? u"First" : u"Second");
        Set(StreamKind::Audio, Add_Stream(StreamKind::Audio), u"Format", i == 0 ? u"One" : u"Two");
    }
    Set(StreamKind::Audio, Add_Stream(StreamKind::Audio), u"Format", u"Three");
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    Set(StreamKind::Text, text, u"Format", u"Teletext");
    const std::uint64_t timecode = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, timecode, u"Type", u"Time code");
    Set(StreamKind::Other, timecode, u"Format", u"SMPTE TC");
    // The double hyphen shows whether the block stands inside a comment. There it must be split
    // into "x- -y", while in a real element it may stay as it is.
    Set(StreamKind::Other, timecode, u"ID", u"x--y");
    Set(StreamKind::Other, timecode, u"TimeCode_FirstFrame", u"10:00:00:00");
    const std::uint64_t metadata = Add_Stream(StreamKind::Other);
    // The Type field decides how a stream of kind Other is exported: "Time code" and "Metadata"
    // lead to different blocks.
    Set(StreamKind::Other, metadata, u"Type", u"Metadata");
    Set(StreamKind::Other, metadata, u"Format", u"KLV");

    const std::string v11 = Compose_Lf(u"FIMS_1.1");
    EXPECT_EQ(Xml_Fault(v11), "");
    EXPECT_TRUE(Has(v11, "<bms:family>First</bms:family>"));
    // Version 1.1 writes the first stream of a kind and replaces the others by a comment with
    // their number. With two video streams the number is 1, and with three audio streams it is 2.
    EXPECT_FALSE(Has(v11, "Second"));
    EXPECT_TRUE(Has(v11, "\t\t\t\t</bms:videoFormat>\n\t\t\t\t<!-- Not valid in XSD\n"
                         "\t\t\t\t1 additional video streams\n\t\t\t\t-->\n"))
        << v11;
    // The names of the skipped formats must not leak into the comment, which is why "Three" is
    // looked for right after.
    EXPECT_TRUE(Has(v11, "\t\t\t\t<!-- Not valid in XSD\n\t\t\t\t2 additional audio streams\n\t\t\t\t-->\n"));
    EXPECT_FALSE(Has(v11, "Three"));

    // In version 1.2 the repeated video and audio streams become blocks of their own, so the text
    // about additional streams has to be gone.
    const std::string v12 = Compose_Lf(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(v12), "");
    for (const char* family : {"First", "Second", "One", "Two", "Three"})
        EXPECT_TRUE(Has(v12, std::string("<bms:family>") + family + "</bms:family>")) << family;
    EXPECT_FALSE(Has(v12, "additional"));
    // These are the lines as they stand inside the comment of version 1.2: the track id is split
    // and the ebucore prefix is not declared, since a comment needs no binding. The Stripped
    // attribute is false although the field was not set.
    const std::string timecode_lines = "\t\t\t\t<ebucore:timecodeFormat timecodeFormatName=\"SMPTE TC\">\n"
                                       "\t\t\t\t\t<ebucore:timecodeStart>\n"
                                       "\t\t\t\t\t\t<ebucore:timecode>10:00:00:00</ebucore:timecode>\n"
                                       "\t\t\t\t\t</ebucore:timecodeStart>\n"
                                       "\t\t\t\t\t<ebucore:timecodeTrack trackId=\"x- -y\"/>\n"
                                       "\t\t\t\t\t<ebucore:technicalAttributeBoolean typeLabel=\"Stripped\">false"
                                       "</ebucore:technicalAttributeBoolean>\n"
                                       "\t\t\t\t</ebucore:timecodeFormat>\n";
    EXPECT_TRUE(Has(v12, "\t\t\t\t<!-- (timecodeFormat not in XSD)\n" + timecode_lines + "\t\t\t\t-->\n")) << v12;
    EXPECT_TRUE(Has(v12, "\t\t\t\t<!-- (metadataFormat not in XSD)\n"
                         "\t\t\t\t<ebucore:metadataFormat metadataFormatName=\"KLV\">\n"
                         "\t\t\t\t</ebucore:metadataFormat>\n\t\t\t\t-->\n"));
    // The data block is a comment in 1.2 and in 1.3 alike, so one expected text serves both
    // versions.
    const std::string data_lines = "\t\t\t\t<!-- (Not implemented)\n"
                                   "\t\t\t\t<ebucore:dataFormat dataFormatName=\"Teletext\">\n"
                                   "\t\t\t\t\t<ebucore:captioningFormat captioningFormatName=\"Teletext\"/>\n"
                                   "\t\t\t\t</ebucore:dataFormat>\n\t\t\t\t-->\n";
    EXPECT_TRUE(Has(v12, data_lines)) << v12;

    // In 1.3 the time-code and metadata blocks become real elements. They use a prefix that the
    // root does not declare, so each carries its own xmlns:ebucore; without it Xml_Fault would
    // report an unbound prefix.
    const std::string v13 = Compose_Lf(u"FIMS_1.3");
    EXPECT_EQ(Xml_Fault(v13), "") << v13;
    EXPECT_FALSE(Has(v13, "not in XSD"));
    // Joining the end of the audio block, the data lines and the start of the time-code element
    // into one text also fixes their order.
    EXPECT_TRUE(Has(v13, "\t\t\t\t</bms:audioFormat>\n" + data_lines +
                             "\t\t\t\t<ebucore:timecodeFormat xmlns:ebucore=\"urn:ebu:metadata-schema:ebucore\" "
                             "timecodeFormatName=\"SMPTE TC\">\n"
                             "\t\t\t\t\t<ebucore:timecodeStart>\n"))
        << v13;
    EXPECT_TRUE(Has(v13, "<ebucore:timecodeTrack trackId=\"x--y\"/>"));
    // The expected text runs on into the container element, so it also proves that the metadata
    // block stands directly in front of it.
    EXPECT_TRUE(Has(v13,
                    "\t\t\t\t<ebucore:metadataFormat xmlns:ebucore=\"urn:ebu:metadata-schema:ebucore\" "
                    "metadataFormatName=\"KLV\">\n\t\t\t\t</ebucore:metadataFormat>\n\t\t\t\t<bms:containerFormat>"));
}

// ---- Video and audio values ----

TEST_F(Fims, FrameRates) {
    // A single video stream is reused, and its FrameRate is replaced before each report.
    Add_Stream(StreamKind::General);
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // The texts 23.976, 29.970 and 59.940 become a fraction over 1001. Other rates are written in
    // thousandths: 119.880 gives 119880 over 1000, and 23.98, though close to 23.976, gives 23980
    // over 1000. The content of the element is the rate rounded to a whole number, so 119.88
    // becomes 120. A text that is not a number counts as 0.
    const struct {
        const char16_t* Rate;
        const char* Element;
    } cases[] = {
        {u"23.976", "<bms:frameRate numerator=\"24000\" denominator=\"1001\">24</bms:frameRate>"},
        {u"29.970", "<bms:frameRate numerator=\"30000\" denominator=\"1001\">30</bms:frameRate>"},
        {u"59.940", "<bms:frameRate numerator=\"60000\" denominator=\"1001\">60</bms:frameRate>"},
        {u"25.000", "<bms:frameRate numerator=\"25000\" denominator=\"1000\">25</bms:frameRate>"},
        {u"119.880", "<bms:frameRate numerator=\"119880\" denominator=\"1000\">120</bms:frameRate>"},
        {u"23.98", "<bms:frameRate numerator=\"23980\" denominator=\"1000\">24</bms:frameRate>"},
        {u"fast", "<bms:frameRate numerator=\"0\" denominator=\"1000\">0</bms:frameRate>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Element);
        Set(StreamKind::Video, video, u"FrameRate", c.Rate);
        EXPECT_TRUE(Has(Compose(u"FIMS_1.2"), c.Element));
    }
}

// Two video streams stand side by side: an AVC stream with nearly every field the block reads, and
// a sparse HEVC stream that shows what is left out.
TEST_F(Fims, VideoBlockValues) {
    Add_Stream(StreamKind::General);
    const std::uint64_t avc = Add_Stream(StreamKind::Video);
    // Several fields come in pairs to show which one wins. The original size takes precedence, so
    // the display is 1440 by 1088 and not 1920 by 1080. The ratio text 16:9 supplies numerator and
    // denominator, while 1.778 supplies the rounded content 2. The values ending in a hyphen or
    // holding "--" end up in comments and must be split there.
    for (const auto& [name, value] : {std::pair{u"Format", u"AVC"},
                                      {u"ScanType", u"MBAFF"},
                                      {u"Format_Settings_CABAC", u"Yes"},
                                      {u"Width", u"1920"},
                                      {u"Width_Original", u"1440"},
                                      {u"Height", u"1080"},
                                      {u"Height_Original", u"1088"},
                                      {u"DisplayAspectRatio", u"1.778"},
                                      {u"DisplayAspectRatio/String", u"16:9"},
                                      {u"ScanOrder", u"2:3 Pulldown"},
                                      {u"BitRate_Maximum", u"9-"},
                                      {u"BitRate_Mode", u"VBR"},
                                      {u"Format_Profile", u"High@L4"},
                                      {u"CodecID", u"avc1"},
                                      {u"Title", u"Main"},
                                      {u"ID", u"a--b"},
                                      {u"MultiView_Count", u"2"},
                                      {u"Format_Version", u"v-"}})
        Set(StreamKind::Video, avc, name, value);
    // CABAC is set here as well, so its absence from the output comes from the format and not from
    // a missing field. Width_Original without Width tests the condition on the display width.
    const std::uint64_t other = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, other, u"Format", u"HEVC");
    Set(StreamKind::Video, other, u"ScanType", u"Progressive");
    Set(StreamKind::Video, other, u"Format_Settings_CABAC", u"Yes");
    Set(StreamKind::Video, other, u"Width_Original", u"1440");
    Set(StreamKind::Video, other, u"ScanOrder", u"TFF");
    Set(StreamKind::Video, other, u"DisplayAspectRatio", u"2.000");

    const std::string xml = Compose_Lf(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(xml), "");
    // MBAFF counts as interlaced scanning and in addition gives an attribute of its own. "2:3
    // Pulldown" is shortened to pulldown, TFF becomes top, and VBR becomes variable. A
    // MultiView_Count of 2 turns on the 3D flag.
    const char* expected[] = {
        "\t\t\t\t<bms:videoFormat> <!-- videoFormatVersionId=\"v- \" -->\n\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:flag_3D>true</bms:flag_3D>\n",
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"boolean\" typeLabel=\"CABAC\">true</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"boolean\" typeLabel=\"MBAFF\">true</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:displayWidth unit=\"pixel\">1440</bms:displayWidth>\n"
        "\t\t\t\t\t<bms:displayHeight unit=\"pixel\">1088</bms:displayHeight>\n"
        "\t\t\t\t\t<bms:aspectRatio numerator=\"16\" denominator=\"9\">2</bms:aspectRatio>\n"
        "\t\t\t\t\t<bms:videoEncoding typeLabel=\"High@L4\">\n"
        "\t\t\t\t\t\t<bms:family>AVC</bms:family>\n"
        "\t\t\t\t\t\t<!-- <bms:identifier>avc1</dc:identifier> -->\n"
        "\t\t\t\t\t</bms:videoEncoding>\n"
        "\t\t\t\t\t<bms:videoTrack trackName=\"Main\"/> <!-- trackId=\"a- -b\" -->\n"
        "\t\t\t\t\t <!-- <bms:bitRateMax>9- </bms:bitRateMax> -->\n"
        "\t\t\t\t\t<bms:bitRateMode>variable</bms:bitRateMode>\n"
        "\t\t\t\t<bms:lines>1088</bms:lines>\n"
        "\t\t\t\t\t<bms:scanningFormat>interlaced</bms:scanningFormat>\n"
        "\t\t\t\t\t<bms:scanningOrder>pulldown</bms:scanningOrder>\n",
        // Not AVC: no CABAC or MBAFF; no display width without "Width"; no ratio text gives thousandths.
        "\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:aspectRatio numerator=\"0\" denominator=\"1000\">2</bms:aspectRatio>\n"
        "\t\t\t\t\t<bms:videoEncoding typeLabel=\"\">\n"
        "\t\t\t\t\t\t<bms:family>HEVC</bms:family>\n"
        "\t\t\t\t\t</bms:videoEncoding>\n"
        "\t\t\t\t\t<bms:scanningFormat>progressive</bms:scanningFormat>\n"
        "\t\t\t\t\t<bms:scanningOrder>top</bms:scanningOrder>\n",
    };
    for (const char* part : expected)
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // Two streams have the CABAC field set to Yes, but the word may occur once in the whole
    // document, in the block of the AVC stream.
    EXPECT_EQ(Count(xml, "CABAC"), 1u);
}

// Three audio streams cover a full block, a stream with a title but no format, and a stream with a
// format alone. Their differences show what makes the encoding and track elements appear.
TEST_F(Fims, AudioBlockValues) {
    Add_Stream(StreamKind::General);
    const std::uint64_t ac3 = Add_Stream(StreamKind::Audio);
    // ABR has no word of its own in the export and is written unchanged. In the track id the first
    // " / " is replaced by an underscore and later ones stay, so "2 / 3 / 4" becomes "2_3 / 4".
    for (const auto& [name, value] : {std::pair{u"Format", u"AC-3"},
                                      {u"ID", u"2 / 3 / 4"},
                                      {u"Language", u"en"},
                                      {u"CodecID", u"A_AC3"},
                                      {u"BitRate_Maximum", u"640000"},
                                      {u"BitRate_Mode", u"ABR"},
                                      {u"ChannelLayout", u"L R"}})
        Set(StreamKind::Audio, ac3, name, value);
    // A title alone is enough for a track element, but its text is not written into it. Without a
    // format the encoding element is still there, with an empty label and no family.
    const std::uint64_t titled = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, titled, u"Title", u"Commentary");
    // With no id, language or title there is no track element at all, so the block ends straight
    // after the encoding.
    const std::uint64_t bare = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, bare, u"Format", u"Opus");

    const std::string xml = Compose_Lf(u"FIMS_1.3");
    EXPECT_EQ(Xml_Fault(xml), "");
    const char* expected[] = {
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"ChannelLayout\">L R"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:audioEncoding typeLabel=\"AC3\">\n"
        "\t\t\t\t\t\t<bms:family>AC-3</bms:family>\n"
        "\t\t\t\t\t\t<!-- <dc:identifier>A_AC3</dc:identifier> -->\n"
        "\t\t\t\t\t</bms:audioEncoding>\n"
        "\t\t\t\t\t<bms:audioTrack trackLanguage=\"en\"/> <!-- trackId=\"2_3 / 4\" -->\n"
        "\t\t\t\t\t<!-- <bms:bitRateMax>640000</bms:bitRateMax> -->\n"
        "\t\t\t\t\t<bms:bitRateMode>ABR</bms:bitRateMode>\n"
        "\t\t\t\t</bms:audioFormat>\n",
        "\t\t\t\t\t<bms:audioEncoding typeLabel=\"\">\n\t\t\t\t\t</bms:audioEncoding>\n"
        "\t\t\t\t\t<bms:audioTrack/>\n\t\t\t\t</bms:audioFormat>\n",
        "\t\t\t\t\t<bms:audioEncoding typeLabel=\"\">\n\t\t\t\t\t\t<bms:family>Opus</bms:family>\n"
        "\t\t\t\t\t</bms:audioEncoding>\n\t\t\t\t</bms:audioFormat>\n",
    };
    for (const char* part : expected)
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
}

// ---- Document values and escaping ----

TEST_F(Fims, DatesDurationsAndEscaping) {
    // The two dates come in different forms, one with " UTC" behind it and one without. Both are
    // written with a T between date and time and a Z at the end.
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"Encoded_Date", u"2020-01-01 10:00:00 UTC");
    Set(StreamKind::General, general, u"Tagged_Date", u"2021-02-03 04:05:06");
    Set(StreamKind::General, general, u"ID", u"a--b");
    Set(StreamKind::General, general, u"Format", u"Tom & Jerry");
    // A file size that is not a number is not rejected; it reaches the packageSize element as it
    // stands.
    Set(StreamKind::General, general, u"FileSize", u"many");
    Set(StreamKind::General, general, u"Encoded_Application", u"App <1>");
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"ID", u"2 / 3");
    // The control character is dropped by the escaper, so the track name reads "Title". The letter
    // after the escape is no hex digit, so it does not become part of it.
    WideString title(u"T\x01itle");
    Set(StreamKind::Video, Add_Stream(StreamKind::Video), u"Title", title);

    std::string xml = Compose(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(xml), "");
    for (const char* part : {"<bms:resourceCreationDate>2020-01-01T10:00:00Z</bms:resourceCreationDate>",
                             "<bms:resourceModifiedDate>2021-02-03T04:05:06Z</bms:resourceModifiedDate>",
                             "<bms:containerFormat> <!-- containerFormatId=\"a- -b\" -->",
                             "<bms:containerFormat formatLabel=\"Tom &amp; Jerry\"/>",
                             "typeLabel=\"WritingApplication\">App &lt;1&gt;</bms:technicalAttribute>",
                             "<bms:packageSize>many</bms:packageSize>", "<bms:audioTrack/> <!-- trackId=\"2_3\" -->",
                             "<bms:videoTrack trackName=\"Title\"/>\r\n"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // No Duration has been set up to here, and then the whole duration element is missing. An
    // empty value is not the same as "0", which gives PT0.000S below.
    EXPECT_FALSE(Has(xml, "normalPlayTime"));

    // Hours and minutes are left out when they are zero, but the seconds are written with three
    // decimals in all these cases. So 3600000 gives PT1H0.000S and 60000 gives PT1M0.000S. A
    // negative value keeps its sign in front of the seconds. A text that is not a number, or one
    // beyond the range of a double such as 1e400, gives zero.
    const struct {
        const char16_t* Duration;
        const char* Text;
    } durations[] = {{u"0", "PT0.000S"},      {u"3723500", "PT1H2M3.500S"}, {u"3600000", "PT1H0.000S"},
                     {u"59000", "PT59.000S"}, {u"120", "PT0.120S"},         {u"60000", "PT1M0.000S"},
                     {u"-5000", "PT-5.000S"}, {u"none", "PT0.000S"},        {u"1e400", "PT0.000S"}};
    for (const auto& d : durations) {
        Set(StreamKind::General, general, u"Duration", d.Duration);
        xml = Compose(u"FIMS_1.2");
        EXPECT_TRUE(Has(xml, std::string("<tim:normalPlayTime>") + d.Text + "</tim:normalPlayTime>")) << d.Text;
    }
}

// ---- AS-11 programme metadata ----

TEST_F(Fims, As11ProgrammeMetadata) {
    // With the full set of AS-11 fields, each expected part below covers a different place of the
    // document: the video block, the audio block, the caption blocks, the container, the programme
    // times and the description.
    File_With_As11();
    const std::string v12 = Compose_Lf(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(v12), "") << v12;
    // Captions are told apart by where the flag comes from: ClosedCaptionsPresent of the Core
    // stream gives closed="true", and OpenCaptionsPresent of the UK DPP stream gives
    // closed="false". In 1.2 these flags stand in a comment behind an empty element. The line-up
    // and ident times are whole comments, while the total programme duration is a real second
    // duration element.
    const char* expected[] = {
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"FPAManufacturer\">Acme"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"FPAVersion\">2</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"boolean\" "
        "typeLabel=\"FPAPass\">true</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"VideoComments\">Fine"
        "</bms:technicalAttribute>\n",
        "\t\t\t\t\t<bms:comment typeLabel=\"AudioComments\">Loud</bms:comment>\n",
        "\t\t\t\t\t<bms:trackConfiguration typeLabel=\"EBU R 48: 2a\"/>\n",
        // Signing, closed and open captions.
        "\t\t\t\t<bms:dataFormat>\n\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<!-- <ebucore:signingFormat signingPresenceFlag=\"false\"/>-->\n\t\t\t\t</bms:dataFormat>\n"
        "\t\t\t\t<bms:dataFormat>\n\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:captioningFormat/> <!-- captioningPresenceFlag=\"true\" closed=\"true\"/> -->\n"
        "\t\t\t\t</bms:dataFormat>\n"
        "\t\t\t\t<bms:dataFormat>\n\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:captioningFormat/> <!-- captioningPresenceFlag=\"true\" closed=\"false\"/> -->\n"
        "\t\t\t\t</bms:dataFormat>\n",
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"AS11ShimName\">UK DPP HD"
        "</bms:technicalAttribute>\n"
        "\t\t\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"AS11ShimVersion\">1.1"
        "</bms:technicalAttribute>\n",
        "\t\t\t</bms:formatCollection>\n"
        "\t\t\t<!-- Not valid in XSD\n\t\t\t<ebucore:start typeLabel=\"LineUpStart\">\n"
        "\t\t\t\t<ebucore:timecode>09:59:30:00</ebucore:timecode>\n\t\t\t</ebucore:start>\n\t\t\t-->\n"
        "\t\t\t<!-- Not valid in XSD\n\t\t\t<ebucore:start typeLabel=\"IdentClockStart\">\n"
        "\t\t\t\t<ebucore:timecode>09:59:50:00</ebucore:timecode>\n\t\t\t</ebucore:start>\n\t\t\t-->\n"
        "\t\t\t<bms:duration>\n\t\t\t\t<tim:normalPlayTime>PT1H2M3.500S</tim:normalPlayTime>\n"
        "\t\t\t</bms:duration>\n"
        "\t\t\t<bms:duration typeLabel=\"TotalProgrammeDuration\">\n"
        "\t\t\t\t<tim:timecode>00:30:00:00</tim:timecode>\n\t\t\t</bms:duration>\n"
        "\t\t\t<bms:packageSize>12</bms:packageSize>\n"
        "\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"AudioLoudnessStandard\">EBU R 128"
        "</bms:technicalAttribute>\n"
        "\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"AudioDescriptionType\">Mixed"
        "</bms:technicalAttribute>\n"
        "\t\t\t<bms:technicalAttribute formatLabel=\"integer\" typeLabel=\"OverallBitRate\" unit=\"bps\">50000000"
        "</bms:technicalAttribute>\n"
        "\t\t\t<bms:technicalAttribute formatLabel=\"boolean\" typeLabel=\"ProgrammeHasText\">true"
        "</bms:technicalAttribute>\n"
        "\t\t\t<bms:technicalAttribute formatLabel=\"boolean\" typeLabel=\"AudioDescriptionPresent\">false"
        "</bms:technicalAttribute>\n"
        "\t\t</bms:bmContentFormat>\n",
        "\t\t\t<desc:bmContentDescription>\n"
        "\t\t\t\t<desc:title typeLabel=\"PROGRAMME TITLE\">Programme</desc:title>\n"
        "\t\t\t\t<desc:alternativeTitle typeLabel=\"SERIES TITLE\">Series</desc:alternativeTitle>\n"
        "\t\t\t\t<desc:alternativeTitle typeLabel=\"EPISODE TITLE NUMBER\">Episode 4</desc:alternativeTitle>\n"
        "\t\t\t\t<desc:description typeLabel=\"SYNOPSIS\">A story</desc:description>\n"
        "\t\t\t\t<desc:description typeLabel=\"PRODUCT PLACEMENT\">false</desc:description>\n"
        "\t\t\t\t<desc:contributor>\n\t\t\t\t\t<desc:contactDetails>\n\t\t\t\t\t\t<desc:details>\n"
        "\t\t\t\t\t\t\t<desc:emailAddress>a@b.c</desc:emailAddress>\n"
        "\t\t\t\t\t\t\t<desc:telephoneNumber>0123</desc:telephoneNumber>\n"
        "\t\t\t\t\t\t</desc:details>\n\t\t\t\t\t</desc:contactDetails>\n"
        "\t\t\t\t\t<desc:role typeLabel=\"contact\"/>\n\t\t\t\t</desc:contributor>\n"
        "\t\t\t\t<desc:contributor>\n\t\t\t\t\t<desc:organisationDetails>\n"
        "\t\t\t\t\t\t<desc:organisationName>Maker</desc:organisationName>\n"
        "\t\t\t\t\t</desc:organisationDetails>\n\t\t\t\t\t<desc:role typeLabel=\"originator\"/>\n"
        "\t\t\t\t</desc:contributor>\n"
        "\t\t\t\t<desc:contributor>\n\t\t\t\t\t<desc:organisationDetails>\n"
        "\t\t\t\t\t\t<desc:organisationName>Seller</desc:organisationName>\n"
        "\t\t\t\t\t</desc:organisationDetails>\n\t\t\t\t\t<desc:role typeLabel=\"distributor\"/>\n"
        "\t\t\t\t</desc:contributor>\n"
        "\t\t\t\t<desc:date>\n\t\t\t\t\t<desc:alternative typeLabel=\"copyrighted\" startYear=\"2024\"/>\n"
        "\t\t\t\t</desc:date>\n"
        "\t\t\t\t<desc:type>\n\t\t\t\t\t<desc:genre typeDefinition=\"Drama\"/>\n\t\t\t\t</desc:type>\n"
        "\t\t\t\t<desc:identifier typeLabel=\"PRODUCTION NUMBER\">PN-1</desc:identifier>\n"
        "\t\t\t\t<desc:identifier typeLabel=\"INTERNAL IDENTIFIER\">ID-2</desc:identifier>\n"
        "\t\t\t\t<desc:identifier typeLabel=\"INTERNAL IDENTIFIER TYPE\">House</desc:identifier>\n"
        "\t\t\t\t<desc:language typeLabel=\"PrimaryAudioLanguage\" xml:lang=\"eng\"/>\n"
        "\t\t\t\t<desc:language typeLabel=\"SecondaryAudioLanguage\" xml:lang=\"fra\"/>\n"
        "\t\t\t\t<desc:language typeLabel=\"TertiaryAudioLanguage\" xml:lang=\"deu\"/>\n"
        "\t\t\t\t<desc:language typeLabel=\"ProgrammeTextLanguage\" xml:lang=\"spa\"/>\n"
        // Part 2 has no " + ": empty time codes; part 3 is missing, so part 4 is not reached.
        "\t\t\t\t<desc:part partNumber=\"1\" partTotalNumber=\"3\">\n"
        "\t\t\t\t\t<desc:partStartTime>\n\t\t\t\t\t\t<tim:timecode>10:00:00:00</tim:timecode>\n"
        "\t\t\t\t\t</desc:partStartTime>\n"
        "\t\t\t\t\t<desc:partDuration>\n\t\t\t\t\t\t<tim:timecode>00:10:00:00</tim:timecode>\n"
        "\t\t\t\t\t</desc:partDuration>\n\t\t\t\t</desc:part>\n"
        "\t\t\t\t<desc:part partNumber=\"2\" partTotalNumber=\"3\">\n"
        "\t\t\t\t\t<desc:partStartTime>\n\t\t\t\t\t\t<tim:timecode></tim:timecode>\n"
        "\t\t\t\t\t</desc:partStartTime>\n"
        "\t\t\t\t\t<desc:partDuration>\n\t\t\t\t\t\t<tim:timecode></tim:timecode>\n"
        "\t\t\t\t\t</desc:partDuration>\n\t\t\t\t</desc:part>\n"
        "\t\t\t</desc:bmContentDescription>\n",
    };
    for (const char* part : expected)
        EXPECT_TRUE(Has(v12, part)) << part << "\n" << v12;
    // Compares the position of the description, so what comes before it must have the same length
    // in both versions. That holds here because no stream has a Type that would give a time-code
    // or metadata block. If the text were missing from both, the positions would also be equal,
    // but the loop above has already required it in 1.2.
    EXPECT_EQ(Compose_Lf(u"FIMS_1.3").find("\t\t\t<desc:bmContentDescription>"),
              v12.find("\t\t\t<desc:bmContentDescription>"));

    // Version 1.1 puts whole blocks into comments where 1.2 writes elements. The captioning flags
    // are then ordinary attributes again, since the element around them is already commented out.
    const std::string v11 = Compose_Lf(u"FIMS_1.1");
    EXPECT_EQ(Xml_Fault(v11), "") << v11;
    // The second duration, the group of technical attributes and the caption block are each
    // wrapped in "Not valid in XSD". The title stays a real element, and its label alone moves
    // into a comment behind it.
    const char* expected_11[] = {
        "\t\t\t\t<!-- Not valid in XSD\n\t\t\t\t<bms:dataFormat>\n\t\t\t\t\t<bms:resourceID/>\n"
        "\t\t\t\t\t<bms:captioningFormat captioningPresenceFlag=\"true\" closed=\"true\"/>\n"
        "\t\t\t\t</bms:dataFormat>\n\t\t\t\t-->\n",
        "\t\t\t</bms:duration>\n\t\t\t<!-- Not valid in XSD\n"
        "\t\t\t<bms:duration typeLabel=\"TotalProgrammeDuration\">\n"
        "\t\t\t\t<tim:timecode>00:30:00:00</tim:timecode>\n\t\t\t</bms:duration>\n\t\t\t-->\n",
        ("\t\t\t<bms:packageSize>12</bms:packageSize>\n\t\t\t<!-- Not valid in XSD\n"
         "\t\t\t<bms:technicalAttribute formatLabel=\"string\" typeLabel=\"AudioLoudnessStandard\">"),
        "\t\t\t\t<desc:title>Programme</desc:title> <!-- typeLabel=\"PROGRAMME TITLE\" -->\n",
    };
    for (const char* part : expected_11)
        EXPECT_TRUE(Has(v11, part)) << part << "\n" << v11;
}

// One file is changed step by step and exported again after each change. The order matters: later
// checks rely on the duration removed and on the second Core stream added before them.
TEST_F(Fims, As11EdgeCases) {
    File_With_As11(false);
    // Version 1.1 writes the commented group of UK DPP technical attributes even when it is empty.
    EXPECT_TRUE(Has(Compose_Lf(u"FIMS_1.1"), "\t\t\t<bms:packageSize>12</bms:packageSize>\n"
                                             "\t\t\t<!-- Not valid in XSD\n\t\t\t-->\n\t\t</bms:bmContentFormat>\n"));
    // Version 1.2 has no wrapper around the group, so with the fields missing nothing stands
    // between the package size and the end of the format.
    EXPECT_TRUE(
        Has(Compose_Lf(u"FIMS_1.2"), "\t\t\t<bms:packageSize>12</bms:packageSize>\n\t\t</bms:bmContentFormat>\n"));

    // Without a normal-play-time duration, 1.1 writes the total programme duration plainly.
    Set(StreamKind::General, 0, u"Duration", u"");
    // The closing comment mark before the duration belongs to the ident clock time. The duration
    // follows it directly, with no "Not valid in XSD" line between.
    EXPECT_TRUE(Has(Compose_Lf(u"FIMS_1.1"), "\t\t\t</ebucore:start>\n\t\t\t-->\n"
                                             "\t\t\t<bms:duration typeLabel=\"TotalProgrammeDuration\">\n"));

    // The block writers find the AS-11 streams themselves.
    WideString block;
    // The writers append to the text they are given, so both blocks can be collected in one string
    // and searched together. Arguments 0 and 1 are the stream and the version, here 1.2.
    orbicle::Write_Fims_Video_Format(block, *Analysis, 0, 1);
    orbicle::Write_Fims_Audio_Format(block, *Analysis, 0, 1);
    for (const char* part : {"typeLabel=\"FPAPass\">true<", "<bms:comment typeLabel=\"AudioComments\">Loud<",
                             "<bms:trackConfiguration typeLabel=\"EBU R 48: 2a\"/>"})
        EXPECT_TRUE(Has(U8(block), part)) << part;

    // Of several streams of one AS-11 format the last counts; there, the episode alone is the title, with its
    // label as a comment.
    const std::uint64_t later = Add_Stream(StreamKind::Other);
    // This second Core stream replaces the first as a whole; the fields are not merged. It has no
    // programme title, shim name, closed captions or audio layout, so these disappear although the
    // first stream still has them.
    Set(StreamKind::Other, later, u"Format", u"AS-11 Core");
    Set(StreamKind::Other, later, u"SeriesTitle", u"Later");
    Set(StreamKind::Other, later, u"EpisodeTitleNumber", u"Episode 9");
    const std::string v12 = Compose_Lf(u"FIMS_1.2");
    // Without a programme title the episode moves up to be the title, and the series stays the
    // alternative title. The synopsis still follows because it comes from the UK DPP stream, which
    // was not replaced.
    EXPECT_TRUE(Has(v12, "\t\t\t\t<desc:title>Episode 9</desc:title> <!-- typeLabel=\"EPISODE TITLE NUMBER\" -->\n"
                         "\t\t\t\t<desc:alternativeTitle typeLabel=\"SERIES TITLE\">Later</desc:alternativeTitle>\n"
                         "\t\t\t\t<desc:description typeLabel=\"SYNOPSIS\">"))
        << v12;
    // The texts are searched with their brackets where a bare word could also occur in a label or
    // an element name, as with Programme and Series.
    for (const char* absent : {">Programme<", ">Series<", "AS11ShimName", "trackConfiguration", "closed=\"true\""})
        EXPECT_FALSE(Has(v12, absent)) << absent;
}

// The counterpart of the AS-11 tests: none of the elements that depend on those streams may appear
// when there are none.
TEST_F(Fims, WithoutAs11NothingOfIt) {
    Add_Stream(StreamKind::General);
    // The bit rate is set on purpose. It is written as part of the UK DPP group, so without that
    // stream it must stay out of the document even though the value is there.
    Set(StreamKind::General, 0, u"OverallBitRate", u"1000");
    Add_Stream(StreamKind::Audio);
    const std::string xml = Compose_Lf(u"FIMS_1.1");
    // "Not valid" is also the mark of the comment for additional streams, so one audio stream is
    // used and not two. The stream has no id, language or title, which is why a track element is
    // not expected either.
    for (const char* absent : {"dataFormat", "AS11", "OverallBitRate", "desc:title", "desc:part", "Not valid",
                               "trackConfiguration", "bms:audioTrack"})
        EXPECT_FALSE(Has(xml, absent)) << absent;
    // The description element is written even when it has no content, on two lines and not as a
    // self-closing element.
    EXPECT_TRUE(Has(xml, "\t\t\t<desc:bmContentDescription>\n\t\t\t</desc:bmContentDescription>\n"));
}

// The AS-11 frameworks of an MXF file, as the MXF parser reads them.
TEST_F(Fims, As11FrameworksOfAnMxfFile) {
    using as11_mxf_writer::Byte;
    using as11_mxf_writer::Core;
    using as11_mxf_writer::Segmentation;
    using as11_mxf_writer::Segmentation_Key;
    using as11_mxf_writer::UKDPP;
    using klv_writer::Utf16_Be;
    // Builds the file in memory, one track for each framework, and reads it back through the
    // parser. The other AS-11 tests set the field names by hand; this one shows that the parser
    // delivers the names the export looks for.
    as11_mxf_writer::As11_Mxf file;
    // Each item is a pair of tag and encoded value. Texts are UTF-16 in big-endian order, and the
    // two bytes 1 and 1 are the shim version that appears as "1.1" in the document.
    file.Track({{as11_mxf_writer::Core_Key,
                 {{Core(0x01), Utf16_Be("Series")},
                  {Core(0x02), Utf16_Be("Programme")},
                  {Core(0x04), Utf16_Be("UK DPP HD")},
                  {Core(0x06), Utf16_Be("eng")},
                  {Core(0x0A), Byte(1) + Byte(1)}},
                 0}});
    file.Track({{as11_mxf_writer::UKDPP_Key,
                 {{UKDPP(0x01), Utf16_Be("PN-1")},
                  {UKDPP(0x03), Utf16_Be("Originator")},
                  {UKDPP(0x0C), Byte(0)},
                  {UKDPP(0x11), Utf16_Be("fra")}},
                 0}});
    // This track holds two segments, and the last number of each is its length in frames. At 25
    // frames per second, 15000 frames are 600 seconds, which gives the duration 00:10:00:00 for
    // part 1. Both segments carry the total 2 next to their own number.
    file.Track({{Segmentation_Key,
                 {{Segmentation(0x01), klv_writer::Be16(1)}, {Segmentation(0x02), klv_writer::Be16(2)}},
                 15000},
                {Segmentation_Key,
                 {{Segmentation(0x01), klv_writer::Be16(2)}, {Segmentation(0x02), klv_writer::Be16(2)}},
                 7500}});
    trelvox_test::Scratch_Folder folder;
    // The bytes are kept in a named string because the vector is built from two iterators, which
    // must belong to the same object.
    const std::string bytes = file.Bytes();
    WideString path;
    path.Decode_Utf8(folder.Write("as11.mxf", std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    Analysis->Open_File(path);

    const std::string xml = Compose_Lf(u"FIMS_1.2");
    EXPECT_EQ(Xml_Fault(xml), "") << xml;
    // The first part starts at 00:00:00:00. For the second one it is enough that the element is
    // there, with its number and the total.
    for (const char* part :
         {"\t\t\t\t<desc:title typeLabel=\"PROGRAMME TITLE\">Programme</desc:title>\n",
          "\t\t\t\t<desc:alternativeTitle typeLabel=\"SERIES TITLE\">Series</desc:alternativeTitle>\n",
          "typeLabel=\"AS11ShimName\">UK DPP HD</bms:technicalAttribute>",
          "typeLabel=\"AS11ShimVersion\">1.1</bms:technicalAttribute>",
          "<desc:organisationName>Originator</desc:organisationName>",
          "<desc:identifier typeLabel=\"PRODUCTION NUMBER\">PN-1</desc:identifier>",
          "<desc:language typeLabel=\"PrimaryAudioLanguage\" xml:lang=\"eng\"/>",
          "<desc:language typeLabel=\"SecondaryAudioLanguage\" xml:lang=\"fra\"/>",
          "<desc:part partNumber=\"1\" partTotalNumber=\"2\">\n\t\t\t\t\t<desc:partStartTime>\n"
          "\t\t\t\t\t\t<tim:timecode>00:00:00:00</tim:timecode>\n\t\t\t\t\t</desc:partStartTime>\n"
          "\t\t\t\t\t<desc:partDuration>\n\t\t\t\t\t\t<tim:timecode>00:10:00:00</tim:timecode>\n",
          "<desc:part partNumber=\"2\" partTotalNumber=\"2\">"})
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // Two segments must give two parts and no more.
    EXPECT_FALSE(Has(xml, "partNumber=\"3\""));
}

// ---- Data, time-code and metadata blocks ----

TEST_F(Fims, DataTimecodeAndMetadataBlocks) {
    // The block writers are called directly here, without a General stream and without a whole
    // document around them. This allows exact comparison of a single block.
    const std::uint64_t text = Add_Stream(StreamKind::Text);
    for (const auto& [name, value] : {std::pair{u"Format", u"EIA-608"},
                                      {u"Format_Version", u"1"},
                                      {u"ID", u"3--4"},
                                      {u"Title", u"CC1"},
                                      {u"Language", u"en"},
                                      {u"CodecID", u"c608"},
                                      {u"Format_Commercial_IfAny", u"Line 21"}})
        Set(StreamKind::Text, text, name, value);
    WideString block;
    orbicle::Write_Fims_Data_Format(block, *Analysis, text);
    // The id is written twice, for the data track and for the captioning element, and is split in
    // both places because the block stands in a comment. The commercial name becomes the name of
    // the codec and the codec id its identifier.
    EXPECT_EQ(U8(block), "\t\t\t\t<!-- (Not implemented)\n"
                         "\t\t\t\t<ebucore:dataFormat dataFormatVersionId=\"1\" dataFormatName=\"EIA-608\" "
                         "dataTrackId=\"3- -4\">\n"
                         "\t\t\t\t\t<ebucore:captioningFormat captioningFormatName=\"EIA-608\" trackId=\"3- -4\" "
                         "typeLabel=\"CC1\" language=\"en\"/>\n"
                         "\t\t\t\t\t<ebucore:codec>\n"
                         "\t\t\t\t\t\t<ebucore:codecIdentifier>\n"
                         "\t\t\t\t\t\t\t<dc:identifier>c608</dc:identifier>\n"
                         "\t\t\t\t\t\t</ebucore:codecIdentifier>\n"
                         "\t\t\t\t\t\t<ebucore:name>Line 21</ebucore:name>\n"
                         "\t\t\t\t\t</ebucore:codec>\n"
                         "\t\t\t\t</ebucore:dataFormat>\n"
                         "\t\t\t\t-->\n");

    // A suffix such as "-Material" or "-Source" is cut from the id and becomes the type label, so
    // "1-Material" gives trackId 1. An id without a suffix has no label, and an empty id leaves
    // out the attribute while the title is still written.
    const struct {
        const char16_t* Id;
        const char16_t* Title;
        const char* Track;
    } tracks[] = {
        {u"1-Material", u"", "<ebucore:timecodeTrack trackId=\"1\" typeLabel=\"Material\"/>"},
        {u"2-Source", u"TC", "<ebucore:timecodeTrack trackId=\"2\" typeLabel=\"Source\" trackName=\"TC\"/>"},
        {u"3", u"", "<ebucore:timecodeTrack trackId=\"3\"/>"},
        {u"", u"Only", "<ebucore:timecodeTrack trackName=\"Only\"/>"},
    };
    const std::uint64_t timecode = Add_Stream(StreamKind::Other);
    // One stream is reused with new values, so both fields are set in every round, to the empty
    // text if need be. A value from the round before would otherwise remain.
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.Track);
        Set(StreamKind::Other, timecode, u"ID", t.Id);
        Set(StreamKind::Other, timecode, u"Title", t.Title);
        block.clear();
        // The last argument tells whether the block is to stand in a comment. With false it is a
        // real element and declares the ebucore prefix itself.
        orbicle::Write_Fims_Timecode_Format(block, *Analysis, timecode, false);
        EXPECT_TRUE(Has(U8(block), std::string("\t\t\t\t\t") + t.Track + "\n"));
        // The first character of the id is zero when the text is empty. The Stripped attribute is
        // tied to the id: it is expected in the first three rounds and not in the last one, which
        // has a title alone.
        EXPECT_EQ(Has(U8(block), "Stripped"), *t.Id != 0);
        // No format: no name attribute, and an empty start time code all the same.
        EXPECT_TRUE(Has(U8(block),
                        "\t\t\t\t<ebucore:timecodeFormat xmlns:ebucore=\"urn:ebu:metadata-schema:ebucore\">\n"
                        "\t\t\t\t\t<ebucore:timecodeStart>\n\t\t\t\t\t\t<ebucore:timecode></ebucore:timecode>\n"));
    }
    Set(StreamKind::Other, timecode, u"TimeCode_Stripped", u"Yes");
    Set(StreamKind::Other, timecode, u"ID", u"1");
    block.clear();
    // The earlier rounds left the id empty, and then the Stripped attribute would not be written
    // at all. That is why an id is set before this call.
    orbicle::Write_Fims_Timecode_Format(block, *Analysis, timecode, true);
    EXPECT_TRUE(Has(U8(block), ">true</ebucore:technicalAttributeBoolean>"));
    // The closing line is eight characters long: four tabs, "-->" and the line feed. Finding it
    // last at size minus eight means that nothing comes after it. The sizes of the UTF-8 text and
    // of the wide text agree because the block is plain ASCII.
    EXPECT_EQ(U8(block).rfind("\t\t\t\t-->\n"), block.size() - 8);

    const std::uint64_t metadata = Add_Stream(StreamKind::Other);
    block.clear();
    orbicle::Write_Fims_Metadata_Format(block, *Analysis, metadata, true);
    // Without any field the element keeps its opening and closing tag but has no name attribute
    // and no track element.
    EXPECT_EQ(U8(block), "\t\t\t\t<!-- (metadataFormat not in XSD)\n\t\t\t\t<ebucore:metadataFormat>\n"
                         "\t\t\t\t</ebucore:metadataFormat>\n\t\t\t\t-->\n");
    Set(StreamKind::Other, metadata, u"ID", u"5");
    Set(StreamKind::Other, metadata, u"Title", u"x--");
    block.clear();
    orbicle::Write_Fims_Metadata_Format(block, *Analysis, metadata, true);
    // The title ends in two hyphens, and both get a space: the first because a hyphen follows, the
    // second because the text ends. The result is "x- - " inside the quotes.
    EXPECT_TRUE(Has(U8(block), "\t\t\t\t\t<ebucore:metadataTrack trackId=\"5\" trackName=\"x- - \"/>\n"));
}

// ---- Line ends and well-formed output ----

TEST_F(Fims, LineEnds) {
    // The AS-11 data is used because it brings the multi-line blocks and comments into the
    // document, where a wrong line end would be most likely to slip in.
    File_With_As11();
    for (const char16_t* form : {u"FIMS_1.1", u"FIMS_1.2", u"FIMS_1.3"}) {
        const std::string text = Compose(form);
        // Counts line feeds that have no carriage return before them, including one at the very
        // start. A count in place of a stop at the first shows how widespread a mistake is.
        std::size_t bare = 0;
        for (std::size_t index = 0; index < text.size(); ++index)
            if (text[index] == '\n' && (index == 0 || text[index - 1] != '\r')) ++bare;
        EXPECT_EQ(bare, 0u) << U8(WideString(form));
        // The document must end with a complete line. This also assumes at least two characters,
        // as substr would throw on a shorter text.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    // The opposite direction: with the separator set to LF, no carriage return may be left from a
    // line end written as a fixed text.
    EXPECT_FALSE(Has(Compose_Lf(u"FIMS_1.3"), "\r"));
}

// Puts one difficult text into nearly every field the export reads and requires that the result
// can still be parsed in all three versions. The text holds markup characters, quotes, a double
// hyphen, a hyphen at the end, control characters and invalid code units.
TEST_F(Fims, HostileValuesStayWellFormed) {
    WideString hostile = u"a--b<c&d\"'\x01\x0B";
    // The special units are appended one at a time, and the "e-" comes in a literal of its own.
    // The letter e is a hex digit, so directly behind a hex escape it would be read as part of
    // that escape.
    hostile += char16_t(0xD800); // a lone surrogate
    hostile += char16_t(0xFFFF);
    hostile += u"e-";
    File_With_As11();
    // The AS-11 file already has General, Video and Audio streams, so in effect this adds the Text
    // stream, without which the data block would not be tested.
    for (StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text})
        if (Analysis->Get_Stream_Count(kind) == 0) Add_Stream(kind);
    // The values go into stream 0 of each kind. Fields that are normally numbers, such as Width or
    // Duration, are included, so the conversion of unusable numbers is tested along with the
    // escaping.
    for (const char16_t* name :
         {u"ID", u"Format", u"Title", u"Format_Version", u"CodecID", u"Format_Commercial_IfAny", u"BitRate_Maximum",
          u"Language", u"FrameRate", u"DisplayAspectRatio/String", u"ScanOrder", u"Encoded_Date", u"CompleteName",
          u"Duration", u"FileSize", u"StreamSize", u"Width", u"Height"})
        for (StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text})
            Set(kind, 0, name, hostile);
    // Streams 0 to 2 are the AS-11 Core, UK DPP and Segmentation streams. Their Format is left
    // alone, since the export finds them by it and would skip them otherwise.
    for (std::uint64_t stream = 0; stream < 3; ++stream)
        for (const char16_t* name : {u"LineUpStart", u"TotalProgrammeDuration", u"AudioLoudnessStandard",
                                     u"ProgrammeTitle", u"Genre", u"PartTotal", u"1", u"2", u"TimeCode_FirstFrame"})
            Set(StreamKind::Other, stream, name, hostile);
    // The Type field keeps its proper value so that the time-code and metadata writers run. In 1.2
    // their values land in comments and in 1.3 in real attributes, so both ways of escaping are
    // used.
    for (const char16_t* type : {u"Time code", u"Metadata"}) {
        const std::uint64_t other = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, other, u"Type", type);
        for (const char16_t* name : {u"ID", u"Title", u"Format", u"TimeCode_FirstFrame"})
            Set(StreamKind::Other, other, name, hostile);
    }

    trelvox_test::Scratch_Folder folder;
    // The reports are written to this folder for the second reader, so the test stops here when it
    // could not be created.
    ASSERT_FALSE(folder.Path.empty());
    std::string paths;
    for (const char16_t* form : {u"FIMS_1.1", u"FIMS_1.2", u"FIMS_1.3"}) {
        const std::string name = U8(WideString(form));
        SCOPED_TRACE(name);
        const std::string text = Compose(form);
        EXPECT_EQ(Xml_Fault(text), "") << text;
        // Traced from the input: "--" becomes "- -", the markup characters become entities, and
        // U+0001, U+000B and U+FFFF vanish. The lone surrogate turns into U+FFFD, the bytes EF BF
        // BD, and the hyphen at the end gets its space. The expected literal is split before the e
        // because that letter would extend the hex escape.
        EXPECT_TRUE(Has(text, "a- -b&lt;c&amp;d&quot;&apos;\xEF\xBF\xBD"
                              "e- "));
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // The three files are collected and handed to the second reader in one call after the
        // loop.
        paths += " " + folder.Write(name + ".xml", bytes);
    }
    // python3's reader processes namespaces: an unbound prefix fails.
    const std::string command = "python3 -c 'import sys, xml.etree.ElementTree as E\n"
                                "for p in sys.argv[1:]:\n"
                                "    E.parse(p)\n'" +
                                paths;
    // A parse error raises an exception in the script, which ends python3 with a status other than
    // 0. The test therefore needs python3 to be installed; if the shell cannot find it, the status
    // is not 0 either.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace

} // namespace fims_export_test
