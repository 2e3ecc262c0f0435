// The EBUCore export: compression codes, technical attributes and rational values, the document of a DV file, the
// schema versions, AS-11 programme metadata, acquisition data, the data, time-code and metadata blocks, the
// external-metadata merge, line ends and well-formed output of hostile values.
#include "Report_Double.h"

#include "config/Event_Records.h"
#include "output/Output_Node.h"
#include "output/export/Ebu_Compression_Codes.h"
#include "output/export/Export_EbuCore.h"
#include "support/Scratch_Folder.h"
#include "support/Strict_Json.h"
#include "support/Xml_Flatten.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ebucore_export_test {

namespace {

using orbicle::Global_Config;
using orbicle::Output_Node;
using orbicle::StreamKind;
using report_test::U8;
using trelvox_test::Flatten_Xml;
using trelvox_test::Xml_Fault;
using vosk::WideString;

constexpr std::uint64_t Fixed_Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
// The date in the generation comment of a document comes from here, so DvFileDocument can expect
// 2003-04-05T12:30:45Z.
std::uint64_t Fixed_Clock() {
    return Fixed_Clock_Seconds;
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, so a missing expectation shows up as a failed comparison.
std::string Read_File(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Holds a copy of what a log event carried. The text is an owned string because the record has
// just a pointer to it, and the messages are looked at after the callback has returned.
struct Logged {
    std::uint8_t Kind;
    std::uint8_t Severity;
    std::uint32_t Code;
    std::u16string Text;
};
// Shared with the callback, which is a plain function and has no other way to reach the test. A
// test that counts messages clears it first.
std::vector<Logged> Messages;

// Called by the library through the address that the test registers. Events of another size are
// not log records and are passed over; the bytes are copied into a record of the right type
// instead of being read in place, which makes no demand on their alignment.
void Record_Message(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    if (size != sizeof(orbicle::Log_Event_Record)) return;
    orbicle::Log_Event_Record log;
    std::memcpy(&log, record, sizeof log);
    // A null text becomes an empty string, since building a string from a null pointer is not
    // allowed.
    Messages.push_back({log.Kind, log.Severity, log.Message_Code, log.Message_Wide ? log.Message_Wide : u""});
}

class EbuCore : public report_test::Report_Double {
protected:
    // The clock is set after the base class has done its own set-up, so that set-up cannot replace
    // it.
    void SetUp() override {
        Report_Double::SetUp();
        orbicle::Set_Report_Clock(&Fixed_Clock);
    }
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        // Configuration outlives the fixture. The external-metadata options have to be empty
        // again, as both being set turns later documents into merges; the line separator then gets
        // its CRLF back, and the empty callback text ends the registration of Record_Message.
        for (const char16_t* option : {u"externalmetadata", u"externalmetadataconfig", u"lineseparator"})
            config.Set_Option(option, u"");
        config.Set_Option(u"lineseparator", u"\r\n");
        config.Set_Option(u"acquisitiondataoutputmode", u"default");
        config.Set_Event_Callback(u"");
        Report_Double::TearDown();
    }

    // Selects the form for the whole process and composes the current Analysis. The same streams
    // can therefore be written in one form after another, as the version and layout tests do.
    std::string Compose(const WideString& form) {
        Inform(form);
        return Report();
    }
    std::string Field(StreamKind kind, std::uint64_t stream, const char16_t* name) {
        return U8(Analysis->Get_Field_By_Name(kind, stream, name));
    }

    // A General stream with a file name, and the AS-11 streams of a UK DPP delivery.
    void File_With_As11() {
        const std::uint64_t general = Add_Stream(StreamKind::General);
        Set(StreamKind::General, general, u"FileName", u"programme");
        Set(StreamKind::General, general, u"FileExtension", u"mxf");
        // Milliseconds: 3723500 is 1 hour, 2 minutes and 3.5 seconds, written as PT1H2M3.500S. The
        // stream has no "Format", which is why the 1.5 document has an empty containerFormat
        // element.
        Set(StreamKind::General, general, u"Duration", u"3723500");
        const std::uint64_t dpp = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, dpp, u"Type", u"Metadata");
        Set(StreamKind::Other, dpp, u"Format", u"AS-11 UKDPP");
        // LineUpStart is plain output in each version, while IdentClockStart and
        // TotalProgrammeDuration below are put into comments by version 1.5. Having both kinds in
        // one stream lets the version test see the difference.
        Set(StreamKind::Other, dpp, u"LineUpStart", u"09:59:30:00");
        Set(StreamKind::Other, dpp, u"IdentClockStart", u"09:59:50:00");
        Set(StreamKind::Other, dpp, u"TotalProgrammeDuration", u"00:30:00:00");
        Set(StreamKind::Other, dpp, u"SigningPresent", u"No");
        const std::uint64_t timecode = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, timecode, u"Type", u"Time code");
        Set(StreamKind::Other, timecode, u"Format", u"MXF TC");
        // The part after the number tells which timecode track this is;
        // DataTimeCodeAndMetadataBlocks shows how it is taken apart.
        Set(StreamKind::Other, timecode, u"ID", u"1-Material");
        Set(StreamKind::Other, timecode, u"TimeCode_FirstFrame", u"10:00:00:00");
    }
};

// ---- Compression codes ----

TEST_F(EbuCore, CompressionCodes) {
    const struct {
        StreamKind Kind;
        const char16_t* Format;
        const char16_t* Version;
        const char16_t* Profile;
        const char16_t* Codec;
        // Three numbers in one: the first times 10000, the second times 100, and the third. 20203
        // is therefore 2.2.3. A code of 0 means that the format has no entry.
        orbicle::Ebu_Compression_Code Code;
        // Zero parts at the end are left off: 90300 is "9.3" and 110000 is "11", not "11.0.0". The
        // last number is a position in the scheme and not the level itself, as Main@L3 with 3.7.2
        // shows.
        const char* Text;
        const char* Name; // audio only
    } cases[] = {
        {StreamKind::Audio, u"MPEG Audio", u"Version 2.5", u"Layer 3", u"", 90300, "9.3", "MPEG-2 Audio Layer III"},
        {StreamKind::Audio, u"MPEG Audio", u"Version 1", u"Layer 2", u"", 70200, "7.2", "MPEG-1 Audio Layer II"},
        {StreamKind::Audio, u"MPEG Audio", u"Version 1", u"Layer 3", u"", 70300, "7.3", "MPEG-1 Audio Layer III"},
        {StreamKind::Audio, u"MPEG Audio", u"", u"Layer 3", u"", 0, "0", "MPEG Audio"},
        {StreamKind::Audio, u"AC-3", u"", u"", u"", 40200, "4.2", "AC3"},
        {StreamKind::Audio, u"E-AC-3", u"", u"", u"", 40300, "4.3", "E-AC3"},
        {StreamKind::Audio, u"Dolby E", u"", u"", u"", 40600, "4.6", "Dolby E"},
        {StreamKind::Audio, u"DTS", u"", u"", u"", 50000, "5", "DTS"},
        {StreamKind::Audio, u"PCM", u"", u"", u"", 110000, "11", "PCM"},
        {StreamKind::Audio, u"AAC", u"", u"LC", u"", 0, "0", "AAC"},
        {StreamKind::Video, u"MPEG Video", u"Version 1", u"", u"", 10000, "1", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"Main@High 1440", u"", 20203, "2.2.3", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"Main@High", u"", 20204, "2.2.4", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"Main@Main", u"", 20202, "2.2.2", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"4:2:2@High", u"", 20700, "2.7", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"Spatially Scalable@High 1440", u"", 20402, "2.4.2", nullptr},
        {StreamKind::Video, u"MPEG Video", u"Version 2", u"Unknown", u"", 20000, "2", nullptr},
        {StreamKind::Video, u"MPEG Video", u"", u"Main@Main", u"", 0, "0", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Advanced Simple@L3b", u"", 30304, "3.3.4", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Advanced Simple@", u"", 30300, "3.3", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Simple Scalable@L1", u"", 30201, "3.2.1", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Simple@L1", u"", 30102, "3.1.2", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Main@L3", u"", 30702, "3.7.2", nullptr},
        {StreamKind::Video, u"MPEG-4 Visual", u"", u"Other", u"", 30000, "3", nullptr},
        {StreamKind::Video, u"JPEG 2000", u"", u"", u"", 60000, "6", nullptr},
        {StreamKind::Video, u"JPEG 2000", u"", u"", u"mjp2", 60100, "6.1", nullptr},
        {StreamKind::Video, u"JPEG 2000", u"", u"", u"mjs2", 60200, "6.2", nullptr},
        {StreamKind::Video, u"JPEG", u"", u"", u"", 50000, "5", nullptr},
        {StreamKind::Video, u"H.263", u"", u"", u"", 80000, "8", nullptr},
        {StreamKind::Video, u"AVC", u"", u"High@L4", u"", 0, "0", nullptr},
    };
    // The rows add their streams to one Analysis. Each row works with the index it has just been
    // given, so values from earlier rows do not reach it.
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(WideString(c.Format)) + " " + U8(WideString(c.Profile)));
        const std::uint64_t stream = Add_Stream(c.Kind);
        Set(c.Kind, stream, u"Format", c.Format);
        Set(c.Kind, stream, u"Format_Version", c.Version);
        Set(c.Kind, stream, u"Format_Profile", c.Profile);
        Set(c.Kind, stream, u"CodecID", c.Codec);
        // Audio and video have separate schemes, in which the same number means different things:
        // 50000 is DTS as audio and JPEG as video. The stream kind has to choose the function.
        const orbicle::Ebu_Compression_Code code = c.Kind == StreamKind::Audio
                                                       ? orbicle::Get_Ebu_Audio_Compression_Code(*Analysis, stream)
                                                       : orbicle::Get_Ebu_Video_Compression_Code(*Analysis, stream);
        EXPECT_EQ(code, c.Code);
        EXPECT_EQ(orbicle::Ebu_Compression_Code_Text(code), c.Text);
        // The name works from the code and the stream together. With a code of 0 it falls back to
        // the stream's format, as for AAC or for MPEG Audio without a version.
        if (c.Name) {
            EXPECT_EQ(U8(orbicle::Get_Ebu_Audio_Compression_Name(code, *Analysis, stream)), c.Name);
        }
    }
    // A zero between two filled parts has to stay: 30001 is "3.0.1", and without the zero it would
    // read as the different code 3.1.
    EXPECT_EQ(orbicle::Ebu_Compression_Code_Text(30001), "3.0.1");
    EXPECT_EQ(orbicle::Ebu_Compression_Code_Text(30706), "3.7.6");
}

// ---- Rational values and technical attributes ----

TEST(EbuCoreWriters, RationalValues) {
    const struct {
        const char* Name;
        // A value that is not whole becomes a rounded-up number and a factor: 29.970 with 30000
        // and 1001 is 30 times 1000/1001. Without the two fields the factor comes from the
        // decimals, 30 times 999/1000, which is 29.97. Where the numerator does not fit this
        // pattern, as 25 over 2 for 12.5, the number is 1 and the factor is the fraction itself.
        const char16_t* Value;
        // In the form without a name the fields are used as they stand when they are whole
        // numbers, as 16 and 9. Decimals are scaled on both sides, so 2.40 over 1 becomes 240 over
        // 100, and with empty fields 1.778 becomes 1778 over 1000.
        const char16_t* Numerator;
        const char16_t* Denominator;
        // The single blank for "0.000" without a name is what two empty texts give when joined:
        // both elements are written, but with nothing in them.
        const char* Expected; // with a name: "text n/d" or "text"; without: "n d"
    } cases[] = {
        {"ebucore:frameRate", u"25.000", u"", u"", "25"},
        {"ebucore:frameRate", u"29.970", u"30000", u"1001", "30 1000/1001"},
        {"ebucore:frameRate", u"23.976", u"24000", u"1001", "24 1000/1001"},
        {"ebucore:frameRate", u"59.940", u"60000", u"1001", "60 1000/1001"},
        {"ebucore:frameRate", u"29.970", u"", u"", "30 999/1000"},
        {"ebucore:frameRate", u"50", u"", u"", "50"},
        {"ebucore:frameRate", u"12.500", u"25", u"2", "1 25/2"},
        {"ebucore:frameRate", u"0.000", u"", u"", "0"},
        {"ebucore:frameRate", u"0", u"", u"", "0"},
        {"", u"1.778", u"16", u"9", "16 9"},
        {"", u"1.778", u"", u"", "1778 1000"},
        {"", u"2.400", u"2.40", u"1", "240 100"},
        {"", u"0.000", u"", u"", " "},
        {"", u"2", u"", u"", "2 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        Output_Node parent("p", "", false);
        // A fresh parent for each row, so the number of its children tells what this one call has
        // added.
        orbicle::Append_EbuCore_Rational(parent, c.Name, c.Value, c.Numerator, c.Denominator);
        std::string got;
        // The name decides the shape of the output: with one, a single element that may carry the
        // factor as attributes; without one, two sibling elements for numerator and denominator.
        if (*c.Name) {
            ASSERT_EQ(parent.Child_List.size(), 1u);
            const Output_Node& node = *parent.Child_List[0];
            EXPECT_EQ(node.Element_Name, c.Name);
            got = node.Text_Value;
            // The factor is written as a pair or not at all. Half a pair would make the lookups
            // below read past the list, so the test stops here if that happens.
            ASSERT_TRUE(node.Attribute_List.empty() || node.Attribute_List.size() == 2);
            if (!node.Attribute_List.empty()) {
                EXPECT_EQ(node.Attribute_List[0].first, "factorNumerator");
                EXPECT_EQ(node.Attribute_List[1].first, "factorDenominator");
                got += " " + node.Attribute_List[0].second + "/" + node.Attribute_List[1].second;
            }
        } else {
            ASSERT_EQ(parent.Child_List.size(), 2u);
            EXPECT_EQ(parent.Child_List[0]->Element_Name, "ebucore:factorNumerator");
            EXPECT_EQ(parent.Child_List[1]->Element_Name, "ebucore:factorDenominator");
            got = parent.Child_List[0]->Text_Value + " " + parent.Child_List[1]->Text_Value;
        }
        EXPECT_EQ(got, c.Expected);
    }
}

TEST(EbuCoreWriters, TechnicalAttributes) {
    const struct {
        // Picks one of the three functions below, which take the same kind of arguments and differ
        // in the element they write and in how they read the value.
        int Type; // 0 String, 1 Integer, 2 Boolean
        const char16_t* Value;
        // Version 0 writes a comment element in place of the typed attribute and leaves the unit
        // out; the other versions here write the typed element.
        orbicle::Ebu_Version Version;
        const char* Element;
        // The boolean is true for "Yes" in exactly this spelling; "yes" gives false. An empty
        // string value still produces an element here, because leaving empty fields out is the
        // task of the readers that take a field name.
        const char* Text;
        const char* Unit; // attribute expected, or empty
    } cases[] = {
        {0, u"PAL", 2, "ebucore:technicalAttributeString", "PAL", ""},
        {1, u"366624", 2, "ebucore:technicalAttributeInteger", "366624", "byte"},
        {1, u"366624", 0, "ebucore:comment", "366624", ""},
        {2, u"Yes", 2, "ebucore:technicalAttributeBoolean", "true", ""},
        {2, u"yes", 2, "ebucore:technicalAttributeBoolean", "false", ""},
        {2, u"Yes", 0, "ebucore:comment", "true", ""},
        {0, u"", 1, "ebucore:technicalAttributeString", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Element) + " " + c.Text);
        Output_Node parent("p", "", false);
        // Each function returns the element it has appended, so the checks can look at it without
        // searching the parent.
        Output_Node* node =
            c.Type == 0   ? orbicle::Append_EbuCore_Technical_Attribute_String(parent, c.Value, "L", c.Version)
            : c.Type == 1 ? orbicle::Append_EbuCore_Technical_Attribute_Integer(parent, c.Value, "L", c.Version, "byte")
                          : orbicle::Append_EbuCore_Technical_Attribute_Boolean(parent, c.Value, "L", c.Version);
        EXPECT_EQ(node->Element_Name, c.Element);
        EXPECT_EQ(node->Text_Value, c.Text);
        EXPECT_TRUE(node->Is_Array);
        // The list must have an entry before the first one is read. The type label comes first and
        // the unit, where there is one, second.
        ASSERT_GE(node->Attribute_List.size(), 1u);
        EXPECT_EQ(node->Attribute_List[0], (std::pair<std::string, std::string>{"typeLabel", "L"}));
        EXPECT_EQ(node->Attribute_List.size(), *c.Unit ? 2u : 1u);
        if (*c.Unit) {
            EXPECT_EQ(node->Attribute_List[1].second, c.Unit);
        }
    }
}

TEST_F(EbuCore, FieldReadersSkipEmptyFieldsAndMissingStreams) {
    // Four calls follow: a filled field, an empty one, a stream index far out of range and a
    // stream kind of None. Just the first may append something, and the other three have to return
    // without touching the parent.
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"Standard", u"PAL");
    Output_Node parent("p", "", false);
    orbicle::Append_EbuCore_Technical_Attribute_String_From_Named_Field(*Analysis, StreamKind::Video, video, "Standard",
                                                                        parent, "Standard", 3);
    orbicle::Append_EbuCore_Technical_Attribute_String_From_Named_Field(*Analysis, StreamKind::Video, video,
                                                                        "ColorSpace", parent, "ColorSpace", 3);
    orbicle::Append_EbuCore_Technical_Attribute_String_From_Named_Field(*Analysis, StreamKind::Video, ~std::uint64_t(0),
                                                                        "Standard", parent, "Standard", 3);
    orbicle::Append_EbuCore_Technical_Attribute_Boolean_From_Named_Field(*Analysis, StreamKind::None, 0, "Standard",
                                                                         parent, "Standard", 3);
    ASSERT_EQ(parent.Child_List.size(), 1u);
    EXPECT_EQ(parent.Child_List[0]->Text_Value, "PAL");
}

// ---- The document of a DV file ----

TEST_F(EbuCore, DvFileDocument) {
    WideString path;
    path.Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv");
    Analysis->Open_File(path);
    const std::string xml = Compose(u"EBUCore_1.8");
    EXPECT_EQ(Xml_Fault(xml), "");
    // The XML declaration has 38 characters, and with CRLF that makes the 40 compared here. The
    // comparison from position 0 also shows that no byte-order mark comes before it.
    EXPECT_EQ(xml.compare(0, 40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0) << xml.substr(0, 60);
    EXPECT_TRUE(Has(xml, "<!-- Generated at 2003-04-05T12:30:45Z by OrbicleLib - v"));

    // The locator and the library's version differ between machines and releases.
    std::vector<std::string> lines = Flatten_Xml(xml);
    // The version text has " - v" between the name and the number. The 4 added below skips these
    // four characters, so the bare number is compared with the attribute.
    const std::string version = U8(orbicle::Global_Config::Get_Library_Version_Text());
    for (std::string& line : lines) {
        // The blank, the equals sign and the blank belong to the flattened form, one line per
        // element or attribute. Cutting the value after them leaves the path in place, so a
        // missing or moved locator still fails the comparison.
        const std::string locator = "/ebucore:ebuCoreMain/ebucore:coreMetadata/ebucore:format/ebucore:locator = ";
        if (line.compare(0, locator.size(), locator) == 0) line = locator + "LOCATOR";
        if (line == "/ebucore:ebuCoreMain@writingLibraryVersion=" + version.substr(version.find(" - v") + 4))
            line = "/ebucore:ebuCoreMain@writingLibraryVersion=VERSION";
    }
    // The expectation holds the flattened lines with LOCATOR and VERSION already in place.
    // Comparing whole lists checks order and number as well as content, so an element that is new,
    // lost or moved fails here.
    std::vector<std::string> golden;
    std::istringstream expected(Read_File(std::string(TRELVOX_FIXTURES) + "/../output/ebucore/ffmpeg-pal-3.flat"));
    for (std::string line; std::getline(expected, line);)
        golden.push_back(line);
    EXPECT_EQ(lines, golden);

    const std::string json = Compose(u"EBUCore_1.8_JSON");
    EXPECT_TRUE(trelvox_test::Strict_Json::Is_Valid(json)) << json;
    // These are samples and not the whole text. Attributes appear as members with an "@" in front,
    // and the text of an element that has attributes appears as "#value".
    for (const char* member : {"\"@version\": \"1.8\"", "\"@videoFormatName\": \"DV\"", "\"@audioFormatName\": \"PCM\"",
                               "\"@containerFormatName\": \"DV\"", "\"#value\": \"PT0.120S\"",
                               "\"#value\": \"ffmpeg-pal-3.dv\"", "\"@typeLabel\": \"OverallBitRate\""})
        EXPECT_TRUE(Has(json, member)) << member;
}

// ---- Versions ----

TEST_F(EbuCore, VersionsCommentWhatTheirSchemaLacks) {
    File_With_As11();
    // Version 1.5 keeps elements that its schema does not know, but inside XML comments, so the
    // document stays valid and the reader still sees the values. The comment's text gives the
    // reason.
    const std::string v15 = Compose(u"EBUCore_1.5");
    EXPECT_EQ(Xml_Fault(v15), "");
    EXPECT_TRUE(Has(v15, "xmlns:ebucore=\"urn:ebu:metadata-schema:ebuCore_2014\""));
    EXPECT_TRUE(Has(v15, "http://www.ebu.ch/metadata/schemas/EBUCore/20140318/EBU_CORE_20140318.xsd"));
    EXPECT_FALSE(Has(v15, "writingLibraryName"));
    for (const char* comment :
         {"<!-- Not valid in XSD\r\n\t\t\t<ebucore:start typeLabel=\"IdentClockStart\">",
          "<!-- Not valid in XSD\r\n\t\t\t<ebucore:duration typeLabel=\"TotalProgrammeDuration\">",
          "<!-- (signingPresenceFlag not in XSD)\r\n\t\t\t<ebucore:signingFormat signingPresenceFlag=\"false\" />",
          "<!-- (timecodeFormat not in XSD)\r\n\t\t\t<ebucore:timecodeFormat timecodeFormatName=\"MXF TC\">",
          "<!-- (metadataFormat not in XSD)\r\n\t\t\t<ebucore:metadataFormat metadataFormatName=\"AS-11 UKDPP\" />"})
        EXPECT_TRUE(Has(v15, comment)) << comment << "\n" << v15;
    EXPECT_TRUE(Has(v15, "<ebucore:start typeLabel=\"LineUpStart\">"));
    EXPECT_TRUE(Has(v15, "<ebucore:containerFormat />")); // formatLabel only with a General "Format"
    EXPECT_TRUE(Has(v15, "<ebucore:normalPlayTime>PT1H2M3.500S</ebucore:normalPlayTime>"));

    for (const char16_t* form : {u"EBUCore_1.6", u"EBUCore_1.8"}) {
        const std::string text = Compose(form);
        EXPECT_EQ(Xml_Fault(text), "");
        // The first and the last comment are at the same place, so there is no second one: these
        // versions write the same elements openly.
        EXPECT_EQ(text.find("<!-- "), text.rfind("<!-- ")) << U8(WideString(form)); // the generation comment only
        EXPECT_TRUE(Has(text, "\t\t\t<ebucore:start typeLabel=\"IdentClockStart\">"));
        EXPECT_TRUE(Has(text, "\t\t\t<ebucore:duration typeLabel=\"TotalProgrammeDuration\">"));
        EXPECT_TRUE(Has(text, "\t\t\t<ebucore:signingFormat signingPresenceFlag=\"false\" />"));
        EXPECT_TRUE(Has(text, "\t\t\t<ebucore:timecodeFormat timecodeFormatName=\"MXF TC\">"));
        EXPECT_TRUE(Has(text, "\t\t\t<ebucore:metadataFormat metadataFormatName=\"AS-11 UKDPP\" />"));
    }
    const std::string v16 = Compose(u"EBUCore_1.6");
    EXPECT_TRUE(Has(v16, "xmlns:ebucore=\"urn:ebu:metadata-schema:ebuCore_2015\""));
    EXPECT_TRUE(Has(v16, "https://www.ebu.ch/metadata/schemas/EBUCore/20150522/ebucore_20150522.xsd"));

    // JSON has no comments to hide an element in, so the JSON form of 1.5 carries the elements as
    // ordinary members and without the notes.
    const std::string json = Compose(u"EBUCore_1.5_JSON");
    EXPECT_TRUE(trelvox_test::Strict_Json::Is_Valid(json)) << json;
    for (const char* member : {"\"ebucore:signingFormat\"", "\"ebucore:timecodeFormat\"", "\"ebucore:metadataFormat\"",
                               "\"@typeLabel\": \"IdentClockStart\"", "\"@typeLabel\": \"TotalProgrammeDuration\""})
        EXPECT_TRUE(Has(json, member)) << member;
    EXPECT_FALSE(Has(json, "not in XSD"));

    // With this option off the schema locations must use http, also for 1.6, whose location was
    // checked with https just above. The first half of the check makes sure that a schema location
    // is there at all.
    Global_Config::Instance().Set_Option(u"https", u"0");
    for (const char16_t* form : {u"EBUCore_1.5", u"EBUCore_1.6", u"EBUCore_1.8"}) {
        const std::string text = Compose(form);
        EXPECT_TRUE(Has(text, "schemaLocation=\"urn:ebu:metadata-schema:") && !Has(text, "https://"))
            << U8(WideString(form));
    }
}

TEST_F(EbuCore, ContainerOfVersion15) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"Format", u"MXF");
    // The word "Version" is cut off in the 1.8 attribute, which reads "1.3". The 1.5 document has
    // no attribute for it.
    Set(StreamKind::General, general, u"Format_Version", u"Version 1.3");
    Set(StreamKind::General, general, u"Format_Profile", u"OP-1a");
    Set(StreamKind::General, general, u"ID", u"7");
    Set(StreamKind::General, general, u"OverallBitRate", u"50000000");
    const std::string v15 = Compose(u"EBUCore_1.5");
    EXPECT_TRUE(Has(v15, "<ebucore:containerFormat formatLabel=\"MXF\">\r\n\t\t\t\t<ebucore:comment "
                         "typeLabel=\"FormatProfile\">OP-1a</ebucore:comment>"))
        << v15;
    // The unit is missing on purpose in this expectation: 1.5 writes the bit rate without one,
    // while 1.8 below adds "bps".
    EXPECT_TRUE(Has(v15, "<ebucore:technicalAttributeInteger typeLabel=\"OverallBitRate\">50000000<"));
    const std::string v18 = Compose(u"EBUCore_1.8");
    EXPECT_TRUE(Has(v18, "<ebucore:containerFormat containerFormatName=\"MXF\" containerFormatVersionId=\"1.3\" "
                         "containerFormatId=\"7\">\r\n\t\t\t\t<ebucore:containerEncoding formatLabel=\"MXF\" />"))
        << v18;
    EXPECT_TRUE(Has(v18, "<ebucore:technicalAttributeString typeLabel=\"FormatProfile\">OP-1a<"));
    EXPECT_TRUE(Has(v18, "typeLabel=\"OverallBitRate\" unit=\"bps\">50000000<"));
}

TEST_F(EbuCore, OutputNamesAndLayouts) {
    File_With_As11();
    const std::uint64_t acquisition = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, acquisition, u"Format", u"Acquisition Metadata");
    // The rate is given as a fraction, 25 over 1, so the three frames can be turned into times.
    // The acquisition block has to be present, or the two layouts could not be told apart.
    Set(StreamKind::Other, acquisition, u"FrameRate_Num", u"25");
    Set(StreamKind::Other, acquisition, u"FrameRate_Den", u"1");
    Set(StreamKind::Other, acquisition, u"IrisFNumber_Values", u"2.8");
    Set(StreamKind::Other, acquisition, u"IrisFNumber_FrameCounts", u"3");

    // A name without a version stands for 1.8, in XML as in JSON.
    EXPECT_EQ(Compose(u"EBUCore"), Compose(u"EBUCore_1.8"));
    EXPECT_EQ(Compose(u"EBUCore_JSON"), Compose(u"EBUCore_1.8_JSON"));
    // With the option at its default, the short suffix, the long suffix and no suffix give the
    // same text.
    const std::string parameter_first = Compose(u"EBUCore_1.8_ps");
    EXPECT_EQ(parameter_first, Compose(u"EBUCore_1.8"));
    EXPECT_EQ(parameter_first, Compose(u"EBUCore_1.8_parameterSegment"));
    EXPECT_TRUE(Has(parameter_first, "<ebucore:parameterSegmentDataOutput>"));
    const std::string segment_first = Compose(u"EBUCore_1.8_sp");
    EXPECT_TRUE(Has(segment_first, "<ebucore:segmentParameterDataOutput>"));
    EXPECT_EQ(segment_first, Compose(u"EBUCore_1.8_segmentParameter"));
    // The option moves the default for names without a suffix. A suffix still wins over it, as the
    // "_ps" form shows two lines on.
    Global_Config::Instance().Set_Option(u"acquisitiondataoutputmode", u"segmentParameter");
    EXPECT_EQ(Compose(u"EBUCore_1.8"), segment_first);
    EXPECT_EQ(Compose(u"EBUCore_1.8_ps"), parameter_first);
    EXPECT_TRUE(Has(Compose(u"EBUCore_1.8_JSON"), "\"ebucore:segmentParameterDataOutput\""));
}

// ---- AS-11 programme metadata ----

TEST_F(EbuCore, As11ProgrammeMetadata) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"FileName", u"programme");
    // Two streams have the same AS-11 format. The later one is used, so the title "Stale" must not
    // appear in the expected lines.
    const std::uint64_t stale = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, stale, u"Format", u"AS-11 Core");
    Set(StreamKind::Other, stale, u"ProgrammeTitle", u"Stale");
    const std::uint64_t core = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, core, u"Format", u"AS-11 Core");
    Set(StreamKind::Other, core, u"ProgrammeTitle", u"Title");
    Set(StreamKind::Other, core, u"EpisodeTitleNumber", u"Episode 4");
    Set(StreamKind::Other, core, u"SeriesTitle", u"Series");
    Set(StreamKind::Other, core, u"PrimaryAudioLanguage", u"eng");
    Set(StreamKind::Other, core, u"AudioTrackLayout", u"EBU R 48: 2a");
    Set(StreamKind::Other, core, u"ClosedCaptionsPresent", u"Yes");
    const std::uint64_t dpp = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, dpp, u"Format", u"AS-11 UKDPP");
    Set(StreamKind::Other, dpp, u"ProductPlacement", u"No");
    Set(StreamKind::Other, dpp, u"ContactEmail", u"a@b.c");
    Set(StreamKind::Other, dpp, u"Originator", u"Orig");
    Set(StreamKind::Other, dpp, u"Distributor", u"Dist");
    Set(StreamKind::Other, dpp, u"CopyrightYear", u"2024");
    Set(StreamKind::Other, dpp, u"Genre", u"Drama");
    Set(StreamKind::Other, dpp, u"ProductionNumber", u"P1");
    Set(StreamKind::Other, dpp, u"OtherIdentifier", u"O1");
    Set(StreamKind::Other, dpp, u"OtherIdentifierType", u"House");
    Set(StreamKind::Other, dpp, u"TertiaryAudioLanguage", u"fra");
    Set(StreamKind::Other, dpp, u"OpenCaptionsPresent", u"No");
    Set(StreamKind::Other, dpp, u"FpaPass", u"Yes");
    const std::uint64_t segmentation = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, segmentation, u"Format", u"AS-11 Segmentation");
    Set(StreamKind::Other, segmentation, u"PartTotal", u"3");
    // A part is stored under its bare number as start, duration and end, "10:00:00:00 +
    // 00:10:00:00 = 10:10:00:00". The document takes the first two.
    Set(StreamKind::Other, segmentation, u"1", u"10:00:00:00 + 00:10:00:00 = 10:10:00:00");
    Set(StreamKind::Other, segmentation, u"2", u"10:20:00:00 + 00:05:00:00 = 10:25:00:00");
    // A start without a duration does not fit the form, so part 3 is written with both time codes
    // empty instead of being left out.
    Set(StreamKind::Other, segmentation, u"3", u"10:30:00:00");
    // There is no field "4", so the numbering stops there and this one is not reached. It is here
    // to show that the gap ends the list.
    Set(StreamKind::Other, segmentation, u"5", u"11:00:00:00 + 00:01:00:00 = 11:01:00:00");
    // Two audio streams, because the track layout of the core framework is repeated in each audio
    // block; the count near the end of the test expects 2.
    Add_Stream(StreamKind::Audio);
    Add_Stream(StreamKind::Audio);
    Set(StreamKind::Video, Add_Stream(StreamKind::Video), u"Format", u"AVC");

    const std::string xml = Compose(u"EBUCore_1.8");
    EXPECT_EQ(Xml_Fault(xml), "");
    const std::vector<std::string> lines = Flatten_Xml(xml);
    const std::string core_path = "/ebucore:ebuCoreMain/ebucore:coreMetadata";
    std::vector<std::string> descriptive;
    // The line of the element itself is skipped with the 1, so the list starts with the first
    // child.
    for (std::size_t index = 0; index < lines.size(); ++index)
        if (lines[index] == core_path)
            descriptive.assign(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, lines.end());
    // Cuts the list to the descriptive elements before the format block. A shorter list would be
    // filled up with empty strings and then fail the comparison, so this cannot hide missing
    // lines.
    descriptive.resize(34);
    const std::vector<std::string> expected = {
        core_path + "/ebucore:title",
        core_path + "/ebucore:title@typeLabel=PROGRAMME TITLE",
        core_path + "/ebucore:title/dc:title = Title",
        core_path + "/ebucore:alternativeTitle",
        core_path + "/ebucore:alternativeTitle@typeLabel=SERIES TITLE",
        core_path + "/ebucore:alternativeTitle/dc:title = Series",
        core_path + "/ebucore:alternativeTitle",
        core_path + "/ebucore:alternativeTitle@typeLabel=EPISODE TITLE NUMBER",
        core_path + "/ebucore:alternativeTitle/dc:title = Episode 4",
        core_path + "/ebucore:description",
        core_path + "/ebucore:description@typeLabel=PRODUCT PLACEMENT",
        core_path + "/ebucore:description/dc:description = false",
        core_path + "/ebucore:contributor",
        core_path + "/ebucore:contributor/ebucore:contactDetails",
        core_path + "/ebucore:contributor/ebucore:contactDetails/ebucore:details",
        core_path + "/ebucore:contributor/ebucore:contactDetails/ebucore:details/ebucore:emailAddress = a@b.c",
        core_path + "/ebucore:contributor/ebucore:role",
        core_path + "/ebucore:contributor/ebucore:role@typeLabel=contact",
        core_path + "/ebucore:contributor",
        core_path + "/ebucore:contributor/ebucore:organisationDetails",
        core_path + "/ebucore:contributor/ebucore:organisationDetails/ebucore:organisationName = Orig",
        core_path + "/ebucore:contributor/ebucore:role",
        core_path + "/ebucore:contributor/ebucore:role@typeLabel=originator",
        core_path + "/ebucore:contributor",
        core_path + "/ebucore:contributor/ebucore:organisationDetails",
        core_path + "/ebucore:contributor/ebucore:organisationDetails/ebucore:organisationName = Dist",
        core_path + "/ebucore:contributor/ebucore:role",
        core_path + "/ebucore:contributor/ebucore:role@typeLabel=distributor",
        core_path + "/ebucore:date",
        core_path + "/ebucore:date/ebucore:copyrighted",
        core_path + "/ebucore:date/ebucore:copyrighted@startYear=2024",
        core_path + "/ebucore:type",
        core_path + "/ebucore:type/ebucore:genre",
        core_path + "/ebucore:type/ebucore:genre@typeDefinition=Drama",
    };
    EXPECT_EQ(descriptive, expected);

    // After the format block: identifiers, languages, then the parts up to the first empty number.
    std::vector<std::string> tail;
    // The check for an empty list keeps the first identifier as the start; the later ones would
    // otherwise cut the list again. The rest of the document is compared up to its end, which also
    // shows that nothing follows part 3.
    for (std::size_t index = 0; index < lines.size(); ++index)
        if (lines[index] == core_path + "/ebucore:identifier" && tail.empty())
            tail.assign(lines.begin() + static_cast<std::ptrdiff_t>(index), lines.end());
    const std::vector<std::string> expected_tail = {
        core_path + "/ebucore:identifier",
        core_path + "/ebucore:identifier@typeLabel=PRODUCTION NUMBER",
        core_path + "/ebucore:identifier/dc:identifier = P1",
        core_path + "/ebucore:identifier",
        core_path + "/ebucore:identifier@typeLabel=INTERNAL IDENTIFIER",
        core_path + "/ebucore:identifier/dc:identifier = O1",
        core_path + "/ebucore:identifier",
        core_path + "/ebucore:identifier@typeLabel=INTERNAL IDENTIFIER TYPE",
        core_path + "/ebucore:identifier/dc:identifier = House",
        core_path + "/ebucore:language",
        core_path + "/ebucore:language@typeLabel=PrimaryAudioLanguage",
        core_path + "/ebucore:language/dc:language = eng",
        core_path + "/ebucore:language",
        core_path + "/ebucore:language@typeLabel=TertiaryAudioLanguage",
        core_path + "/ebucore:language/dc:language = fra",
        core_path + "/ebucore:part",
        core_path + "/ebucore:part@partNumber=1",
        core_path + "/ebucore:part@partTotalNumber=3",
        core_path + "/ebucore:part/ebucore:partStartTime",
        core_path + "/ebucore:part/ebucore:partStartTime/ebucore:timecode = 10:00:00:00",
        core_path + "/ebucore:part/ebucore:partDuration",
        core_path + "/ebucore:part/ebucore:partDuration/ebucore:timecode = 00:10:00:00",
        core_path + "/ebucore:part",
        core_path + "/ebucore:part@partNumber=2",
        core_path + "/ebucore:part@partTotalNumber=3",
        core_path + "/ebucore:part/ebucore:partStartTime",
        core_path + "/ebucore:part/ebucore:partStartTime/ebucore:timecode = 10:20:00:00",
        core_path + "/ebucore:part/ebucore:partDuration",
        core_path + "/ebucore:part/ebucore:partDuration/ebucore:timecode = 00:05:00:00",
        core_path + "/ebucore:part",
        core_path + "/ebucore:part@partNumber=3",
        core_path + "/ebucore:part@partTotalNumber=3",
        core_path + "/ebucore:part/ebucore:partStartTime",
        core_path + "/ebucore:part/ebucore:partStartTime/ebucore:timecode",
        core_path + "/ebucore:part/ebucore:partDuration",
        core_path + "/ebucore:part/ebucore:partDuration/ebucore:timecode",
    };
    EXPECT_EQ(tail, expected_tail);

    // Every audio block carries the layout; captions; the FPA pass.
    std::size_t layouts = 0;
    // Finds the first element with exactly this layout and then counts on over the elements of
    // that name, starting one character further each time so the loop moves on.
    for (std::size_t at = xml.find("<ebucore:audioTrackConfiguration typeLabel=\"EBU R 48: 2a\" />");
         at != std::string::npos; at = xml.find("<ebucore:audioTrackConfiguration", at + 1))
        ++layouts;
    EXPECT_EQ(layouts, 2u);
    // Closed captions that are present give true twice, and open captions marked "No" give false
    // twice. The two fields lead to two separate elements.
    EXPECT_TRUE(Has(xml, "<ebucore:captioningFormat captioningPresenceFlag=\"true\" closed=\"true\" />"));
    EXPECT_TRUE(Has(xml, "<ebucore:captioningFormat captioningPresenceFlag=\"false\" closed=\"false\" />"));
    EXPECT_TRUE(Has(xml, "<ebucore:technicalAttributeBoolean typeLabel=\"FPAPass\">true<"));
    // The General stream has no extension, so the file name is written without a dot at its end.
    EXPECT_TRUE(Has(xml, "<ebucore:fileName>programme</ebucore:fileName>"));
}

TEST_F(EbuCore, EpisodeAloneIsTheTitle) {
    Add_Stream(StreamKind::General);
    // The core framework has neither a programme title nor a series title, the one case in which
    // the episode becomes the main title.
    const std::uint64_t core = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, core, u"Format", u"AS-11 Core");
    Set(StreamKind::Other, core, u"EpisodeTitleNumber", u"Episode 4");
    const std::string xml = Compose(u"EBUCore_1.8");
    EXPECT_TRUE(Has(xml, "<ebucore:title typeLabel=\"EPISODE TITLE NUMBER\">\r\n\t\t\t<dc:title>Episode 4<"));
    EXPECT_FALSE(Has(xml, "alternativeTitle"));
}

// ---- Acquisition data ----

TEST_F(EbuCore, AcquisitionData) {
    const struct {
        const char* Name;
        // Each parameter needs two fields, a list of values and a list of frame counts, both
        // separated by " / " and matched by position. If the lists differ in length, or the value
        // is empty, the parameter is left out and the data element stays empty.
        std::vector<std::pair<const char16_t*, const char16_t*>> Fields;
        // The "_sp" form turns the nesting round. Parameters over the same frames share a segment:
        // WhiteBalance and CameraKneePoint both last 100 frames and stand together, although
        // IrisFNumber was set between them.
        const char16_t* Form;
        // Times come from the frame counts at 25 frames a second, 40 ms each. Counts of 10 and 20
        // give 0.000 to 0.400 and 0.400 to 1.200. Values with equal counts are joined into one
        // segment, so three values of one frame run from 0.000 to 0.120; a blank separates them
        // there, which is why blanks inside a value are removed.
        std::vector<std::string> Expected; // flattened below "ebucore:acquisitionData/" (prefix removed)
    } cases[] = {
        {"one group",
         {{u"IrisFNumber_Values", u"2.8 / 4.0 / 5.6"}, {u"IrisFNumber_FrameCounts", u"1 / 1 / 1"}},
         u"EBUCore_1.8",
         {"pSDO", "pSDO/p", "pSDO/p@name=IrisFNumber", "pSDO/p/s = 2.8 4.0 5.6", "pSDO/p/s@startTime=00:00:00.000",
          "pSDO/p/s@endTime=00:00:00.120"}},
        {"two groups",
         {{u"IrisFNumber_Values", u"2.8 / 4.0"}, {u"IrisFNumber_FrameCounts", u"10 / 20"}},
         u"EBUCore_1.8",
         {"pSDO", "pSDO/p", "pSDO/p@name=IrisFNumber", "pSDO/p/s = 2.8", "pSDO/p/s@startTime=00:00:00.000",
          "pSDO/p/s@endTime=00:00:00.400", "pSDO/p/s = 4.0", "pSDO/p/s@startTime=00:00:00.400",
          "pSDO/p/s@endTime=00:00:01.200"}},
        {"spaces removed",
         {{u"Iris_Values_Values", u"a b / c"}, {u"Iris_Values_FrameCounts", u"5 / 5"}},
         u"EBUCore_1.8",
         {"pSDO", "pSDO/p", "pSDO/p@name=Iris_Values", "pSDO/p/s = ab c", "pSDO/p/s@startTime=00:00:00.000",
          "pSDO/p/s@endTime=00:00:00.400"}},
        {"counts that do not match and an empty value",
         {{u"IrisFNumber_Values", u"1 / 2 / 3"},
          {u"IrisFNumber_FrameCounts", u"1 / 2"},
          {u"CaptureFrameRate_Values", u""},
          {u"CaptureFrameRate_FrameCounts", u"1"}},
         u"EBUCore_1.8",
         {"pSDO"}},
        {"units",
         {{u"FocusPosition_FrontLensVertex_Values", u"Infinite / 3.2"},
          {u"FocusPosition_FrontLensVertex_FrameCounts", u"1 / 2"},
          {u"CaptureFrameRate_Values", u"25"},
          {u"CaptureFrameRate_FrameCounts", u"3"}},
         u"EBUCore_1.8",
         {"pSDO", "pSDO/p", "pSDO/p@name=FocusPosition_FrontLensVertex", "pSDO/p/s = Infinite",
          "pSDO/p/s@startTime=00:00:00.000", "pSDO/p/s@endTime=00:00:00.040", "pSDO/p/s = 3.2",
          "pSDO/p/s@startTime=00:00:00.040", "pSDO/p/s@endTime=00:00:00.120", "pSDO/p", "pSDO/p@name=CaptureFrameRate",
          "pSDO/p@unit=fps", "pSDO/p/s = 25", "pSDO/p/s@startTime=00:00:00.000", "pSDO/p/s@endTime=00:00:00.120"}},
        {"segment first",
         {{u"WhiteBalance_Values", u"5600"},
          {u"WhiteBalance_FrameCounts", u"100"},
          {u"IrisFNumber_Values", u"2.8 / 4.0"},
          {u"IrisFNumber_FrameCounts", u"40 / 60"},
          {u"CameraKneePoint_Values", u"95"},
          {u"CameraKneePoint_FrameCounts", u"100"}},
         u"EBUCore_1.8_sp",
         {"sPDO",
          "sPDO/s",
          "sPDO/s@startTime=00:00:00.000",
          "sPDO/s@endTime=00:00:04.000",
          "sPDO/s/p = 5600",
          "sPDO/s/p@name=WhiteBalance",
          "sPDO/s/p@unit=kelvin",
          "sPDO/s/p = 95",
          "sPDO/s/p@name=CameraKneePoint",
          "sPDO/s/p@unit=percentage",
          "sPDO/s",
          "sPDO/s@startTime=00:00:00.000",
          "sPDO/s@endTime=00:00:01.600",
          "sPDO/s/p = 2.8",
          "sPDO/s/p@name=IrisFNumber",
          "sPDO/s",
          "sPDO/s@startTime=00:00:01.600",
          "sPDO/s@endTime=00:00:04.000",
          "sPDO/s/p = 4.0",
          "sPDO/s/p@name=IrisFNumber"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new analysis for each case. The streams of the case before would otherwise add their
        // own parameters to this document.
        Analysis = std::make_unique<orbicle::Orbicle_Internal>();
        Add_Stream(StreamKind::General);
        const std::uint64_t other = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, other, u"Format", u"Acquisition Metadata");
        Set(StreamKind::Other, other, u"FrameRate_Num", u"25");
        Set(StreamKind::Other, other, u"FrameRate_Den", u"1");
        Set(StreamKind::Other, other, u"FrameRate", u"25.000");
        for (const auto& [name, value] : c.Fields)
            Set(StreamKind::Other, other, name, value);
        const std::string xml = Compose(c.Form);
        EXPECT_EQ(Xml_Fault(xml), "");
        const std::string prefix = "/ebucore:ebuCoreMain/ebucore:coreMetadata/ebucore:format/ebucore:acquisitionData";
        std::vector<std::string> got;
        // The line is taken as a copy because it is cut and rewritten below.
        for (std::string line : Flatten_Xml(xml)) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            line.erase(0, prefix.size());
            // The order of the pairs matters. "ebucore:parameter" is also the beginning of
            // "ebucore:parameterSegmentDataOutput", so the long names have to be replaced first.
            // The short names do not contain the long ones, so the inner loop comes to an end.
            for (const auto& [long_name, short_name] :
                 {std::pair{"ebucore:parameterSegmentDataOutput", "pSDO"},
                  std::pair{"ebucore:segmentParameterDataOutput", "sPDO"}, std::pair{"ebucore:parameter", "p"},
                  std::pair{"ebucore:segment", "s"}})
                for (std::size_t at = line.find(long_name); at != std::string::npos; at = line.find(long_name))
                    line.replace(at, std::strlen(long_name), short_name);
            // Leaves out the line of the acquisition element itself, which is empty by now, the
            // frame rate that all cases share, and the element's own attributes, which begin with
            // "@" and not with a slash.
            if (line.empty() || line == "/ebucore:acquisitionFrameRate = 25" || line.compare(0, 1, "/") != 0) continue;
            got.push_back(line.substr(1));
        }
        EXPECT_EQ(got, c.Expected);
    }
}

TEST_F(EbuCore, AcquisitionDataOfOtherVersionsAndWithoutRate) {
    Add_Stream(StreamKind::General);
    const std::uint64_t other = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, other, u"Format", u"Acquisition Metadata");
    // This text becomes the extraction duration as it is, without a frame rate to calculate it
    // from.
    Set(StreamKind::Other, other, u"Duration/String3", u"00:00:04.000");
    Set(StreamKind::Other, other, u"IrisFNumber_Values", u"2.8 / 4.0");
    Set(StreamKind::Other, other, u"IrisFNumber_FrameCounts", u"40 / 60");
    // A known later element in an older version is put into a comment that names the version it
    // needs.
    const std::string v16 = Compose(u"EBUCore_1.6");
    EXPECT_EQ(Xml_Fault(v16), "");
    EXPECT_TRUE(Has(v16, "<!-- (In EBUCore v1.8+ only)\r\n\t\t\t<ebucore:acquisitionData>")) << v16;
    // Without a frame rate the values keep their groups but get no times.
    const std::string v18 = Compose(u"EBUCore_1.8");
    EXPECT_TRUE(Has(v18, "<ebucore:extractionDuration>00:00:04.000</ebucore:extractionDuration>\r\n\t\t\t\t<ebucore:"
                         "parameterSegmentDataOutput>"))
        << v18;
    // The counts 40 and 60 still keep the two values in separate segments, but without a rate they
    // cannot become times, so the elements have no attributes.
    EXPECT_TRUE(Has(v18, "<ebucore:segment>2.8</ebucore:segment>"));
    EXPECT_TRUE(Has(v18, "<ebucore:segment>4.0</ebucore:segment>"));
    EXPECT_FALSE(Has(v18, "acquisitionFrameRate"));

    EXPECT_EQ(U8(orbicle::Format_Acquisition_Time(0)), "00:00:00.000");
    // The input is in milliseconds: 3723456 is 1 hour, 2 minutes, 3 seconds and 456 ms. Hours are
    // not carried over into days, and the field grows past two digits, as 100 hours show on the
    // next line.
    EXPECT_EQ(U8(orbicle::Format_Acquisition_Time(3723456)), "01:02:03.456");
    EXPECT_EQ(U8(orbicle::Format_Acquisition_Time(360000000)), "100:00:00.000");
}

// ---- Data, time code and metadata ----

TEST_F(EbuCore, DataTimeCodeAndMetadataBlocks) {
    Add_Stream(StreamKind::General);
    // An empty text stream is enough for a data block with a captioning element in it.
    Add_Stream(StreamKind::Text);
    const struct {
        // "-Material" is looked for before "-Source" and wherever it stands in the ID. It is cut
        // out, and what is left is the track number, so "3-Material-Source" and
        // "4-Source-Material" both become Material with "-Source" left in the number.
        const char16_t* Id;
        // An empty value is expected to give false, as the second row shows.
        const char16_t* Stripped;
        const char* Track;
        // Null where the row adds nothing to the first two, which already cover true and false.
        const char* Stripped_Element;
    } timecodes[] = {
        {u"1-Material", u"Yes", "<ebucore:timecodeTrack trackId=\"1\" typeLabel=\"Material\" />",
         "<ebucore:technicalAttributeBoolean typeLabel=\"Stripped\">true<"},
        {u"2-Source", u"", "<ebucore:timecodeTrack trackId=\"2\" typeLabel=\"Source\" />",
         "<ebucore:technicalAttributeBoolean typeLabel=\"Stripped\">false<"},
        {u"3-Material-Source", u"", "<ebucore:timecodeTrack trackId=\"3-Source\" typeLabel=\"Material\" />", nullptr},
        {u"4-Source-Material", u"", "<ebucore:timecodeTrack trackId=\"4-Source\" typeLabel=\"Material\" />", nullptr},
    };
    for (const auto& c : timecodes) {
        const std::uint64_t other = Add_Stream(StreamKind::Other);
        Set(StreamKind::Other, other, u"Type", u"Time code");
        Set(StreamKind::Other, other, u"ID", c.Id);
        Set(StreamKind::Other, other, u"TimeCode_Stripped", c.Stripped);
    }
    const std::uint64_t metadata = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, metadata, u"Type", u"Metadata");
    Set(StreamKind::Other, metadata, u"Format", u"Text");
    Set(StreamKind::Other, metadata, u"Title", u"Notes");
    const std::string xml = Compose(u"EBUCore_1.8");
    EXPECT_EQ(Xml_Fault(xml), "");
    EXPECT_TRUE(Has(xml, "<ebucore:dataFormat>\r\n\t\t\t\t<ebucore:captioningFormat />\r\n\t\t\t</ebucore:dataFormat>"))
        << xml;
    // None of the streams has a first time code, so the start is written with an empty timecode
    // element instead of being left out.
    EXPECT_TRUE(Has(xml, "<ebucore:timecodeFormat>\r\n\t\t\t\t<ebucore:timecodeStart>\r\n\t\t\t\t\t<ebucore:timecode "
                         "/>\r\n\t\t\t\t</ebucore:timecodeStart>"));
    for (const auto& c : timecodes) {
        EXPECT_TRUE(Has(xml, c.Track)) << c.Track;
        if (c.Stripped_Element) {
            EXPECT_TRUE(Has(xml, c.Stripped_Element)) << c.Stripped_Element;
        }
    }
    // The title of a metadata stream becomes the name of its track.
    EXPECT_TRUE(Has(xml, "<ebucore:metadataFormat metadataFormatName=\"Text\">\r\n\t\t\t\t<ebucore:metadataTrack "
                         "trackName=\"Notes\" />"));
}

// ---- Durations and dates ----

TEST_F(EbuCore, DurationsAndDates) {
    const struct {
        // Milliseconds as text. Minutes and hours that are zero are left out but the seconds are
        // always there, so 3600000 gives PT1H0.000S. A number too large for the type counts as 0,
        // as a negative one does.
        const char16_t* Duration;
        // The text is split at the blanks into a date and a time, and the "UTC" at the end is
        // dropped. A date alone gives the attribute for the date and none for the time.
        const char16_t* Encoded;
        const char16_t* Tagged;
        std::vector<std::string> Expected;
    } cases[] = {
        {u"0", u"", u"", {"<ebucore:normalPlayTime>PT0.000S<"}},
        {u"59999", u"", u"", {"<ebucore:normalPlayTime>PT59.999S<"}},
        {u"3600000", u"", u"", {"<ebucore:normalPlayTime>PT1H0.000S<"}},
        {u"3723500", u"", u"", {"<ebucore:normalPlayTime>PT1H2M3.500S<"}},
        {u"-5000", u"", u"", {"<ebucore:normalPlayTime>PT0.000S<"}}, // no negative time in a document
        {u"99999999999999999999999", u"", u"", {"<ebucore:normalPlayTime>PT0.000S<"}},
        {u"",
         u"2014-03-18 10:20:30 UTC",
         u"",
         {"<ebucore:dateCreated startDate=\"2014-03-18\" startTime=\"10:20:30\" />"}},
        {u"",
         u"2014-03-18",
         u"2015-01-02 03:04:05",
         {"<ebucore:dateCreated startDate=\"2014-03-18\" />",
          "<ebucore:dateModified startDate=\"2015-01-02\" startTime=\"03:04:05\" />"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(WideString(c.Duration)) + U8(WideString(c.Encoded)));
        // Starts afresh so that the dates of one case cannot show up in the next.
        Analysis = std::make_unique<orbicle::Orbicle_Internal>();
        const std::uint64_t general = Add_Stream(StreamKind::General);
        // The three fields are set even where the case leaves them empty; an empty one is not
        // listed in the case's expected output.
        Set(StreamKind::General, general, u"Duration", c.Duration);
        Set(StreamKind::General, general, u"Encoded_Date", c.Encoded);
        Set(StreamKind::General, general, u"Tagged_Date", c.Tagged);
        const std::string xml = Compose(u"EBUCore_1.8");
        for (const std::string& part : c.Expected)
            EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    }
}

// ---- External metadata ----

TEST_F(EbuCore, ExternalMetadata) {
    Messages.clear();
    const auto address = reinterpret_cast<std::uintptr_t>(&Record_Message);
    WideString callback;
    callback.Decode_Utf8("CallBack=memory://" + std::to_string(address) + ";UserHandler=memory://1");
    Global_Config& config = Global_Config::Instance();
    config.Set_Event_Callback(callback);
    // The file name is left out at first, so that the merge has nothing to look up in the table.
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"Format", u"DV");
    // The first row names the columns, and the semicolon separates them. The column "FileName"
    // finds the row of the file, and another column's name between percent signs in the template
    // stands for its value in that row.
    const WideString table = u"FileName;Title\r\nclip.dv;My clip\r\n";
    // The empty format element marks the place for the technical block made from the streams; it
    // is replaced by that block in the merged document.
    const WideString templ = u"<ebucore:ebuCoreMain><ebucore:coreMetadata><dc:title>%Title%</dc:title>"
                             u"<ebucore:format/></ebucore:coreMetadata></ebucore:ebuCoreMain>";

    // Only one of the two options: the ordinary document.
    config.Set_Option(u"externalmetadataconfig", templ);
    EXPECT_TRUE(Has(Compose(u"EBUCore_1.8"), "<ebucore:containerFormat containerFormatName=\"DV\">"));
    config.Set_Option(u"externalmetadataconfig", u"");
    config.Set_Option(u"externalmetadata", table);
    EXPECT_TRUE(Has(Compose(u"EBUCore_1.8"), "<ebucore:containerFormat containerFormatName=\"DV\">"));

    // Both, and no file name.
    config.Set_Option(u"externalmetadataconfig", templ);
    // With both options set a missing row is an error: the report is empty and one message is
    // logged. The count of 1 also shows that the two ordinary documents above logged nothing.
    EXPECT_EQ(Compose(u"EBUCore_1.8"), "");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, 0xC0);
    EXPECT_EQ(Messages[0].Severity, 0xFF);
    EXPECT_EQ(Messages[0].Code, 0u);
    EXPECT_EQ(Messages[0].Text, u"File name not found in external metadata file");

    // The file's row and the placeholder.
    Set(StreamKind::General, general, u"FileName", u"clip");
    Set(StreamKind::General, general, u"FileExtension", u"dv");
    const std::string merged = Compose(u"EBUCore_1.8");
    EXPECT_EQ(Xml_Fault(merged), "");
    EXPECT_TRUE(Has(merged, "<ebucore:coreMetadata>\r\n\t\t<dc:title>My clip</dc:title>\r\n\t\t<ebucore:format>\r\n"
                            "\t\t\t<ebucore:containerFormat containerFormatName=\"DV\">"))
        << merged;
    EXPECT_TRUE(trelvox_test::Strict_Json::Is_Valid(Compose(u"EBUCore_1.8_JSON")));

    // Without a placeholder the format block is left out.
    config.Set_Option(u"externalmetadataconfig",
                      u"<ebucore:coreMetadata><dc:title>%Title%</dc:title></ebucore:coreMetadata>");
    const std::string without = Compose(u"EBUCore_1.8");
    EXPECT_TRUE(Has(without, "<dc:title>My clip</dc:title>"));
    EXPECT_FALSE(Has(without, "ebucore:format"));

    // A template that is not XML.
    Messages.clear();
    // The element is not closed, so the template does not parse. As with the missing row, the
    // result is empty text and one message.
    config.Set_Option(u"externalmetadataconfig", u"<ebucore:coreMetadata>");
    EXPECT_EQ(Compose(u"EBUCore_1.8"), "");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, u"Invalid XML template for external metadata");
}

// ---- Line ends and well-formed output ----

TEST_F(EbuCore, LineEnds) {
    File_With_As11();
    for (const char16_t* form : {u"EBUCore_1.5", u"EBUCore_1.8", u"EBUCore_1.8_JSON"}) {
        const std::string text = Compose(form);
        std::size_t bare = 0;
        // Counts line feeds that have no carriage return before them. The check of the index
        // protects the look at the character before, which does not exist for the first one.
        for (std::size_t index = 0; index < text.size(); ++index)
            if (text[index] == '\n' && (index == 0 || text[index - 1] != '\r')) ++bare;
        EXPECT_EQ(bare, 0u) << U8(WideString(form));
        // The document ends with a full line end, in JSON as in XML.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    // The separator must replace the CRLF everywhere, so not one carriage return may be left.
    Global_Config::Instance().Set_Option(u"lineseparator", u"\n");
    EXPECT_FALSE(Has(Compose(u"EBUCore_1.8"), "\r"));
    EXPECT_FALSE(Has(Compose(u"EBUCore_1.8_JSON"), "\r"));
}

TEST_F(EbuCore, HostileValuesStayWellFormed) {
    // Each piece breaks a different rule: "--" is forbidden inside an XML comment, the less-than
    // sign and the ampersand need escaping, and the control character 1 is not allowed in XML 1.0
    // even when escaped.
    WideString hostile = u"a--b<c&d\x01";
    // Appended as a number because a universal character name may not stand for a surrogate. Half
    // a pair has no valid form in UTF-8.
    hostile += char16_t(0xD800); // a lone surrogate
    // The hyphen at the end would run into the end of an XML comment if nothing were put after it.
    hostile += u"e-";
    const std::uint64_t general = Add_Stream(StreamKind::General);
    for (const char16_t* name : {u"FileName", u"Title", u"Format", u"ID"})
        Set(StreamKind::General, general, name, hostile);
    Set(StreamKind::General, general, u"Duration", u"1000");
    const std::uint64_t dpp = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, dpp, u"Type", u"Metadata");
    Set(StreamKind::Other, dpp, u"Format", u"AS-11 UKDPP");
    // A well-formed time next to the hostile ones, so the block has an ordinary start element as
    // well.
    Set(StreamKind::Other, dpp, u"LineUpStart", u"10:00:00:00");
    for (const char16_t* name : {u"ID", u"IdentClockStart", u"TotalProgrammeDuration", u"Genre", u"SigningPresent"})
        Set(StreamKind::Other, dpp, name, hostile);
    const std::uint64_t timecode = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, timecode, u"Type", u"Time code");
    for (const char16_t* name : {u"Format", u"ID", u"TimeCode_FirstFrame"})
        Set(StreamKind::Other, timecode, name, hostile);
    const std::uint64_t core = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, core, u"Format", u"AS-11 Core");
    Set(StreamKind::Other, core, u"ProgrammeTitle", hostile);
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"Format", hostile);
    Set(StreamKind::Video, video, u"Title", hostile);
    const std::uint64_t acquisition = Add_Stream(StreamKind::Other);
    Set(StreamKind::Other, acquisition, u"Format", u"Acquisition Metadata");
    Set(StreamKind::Other, acquisition, u"FrameRate", u"25");
    // The field's name reaches the document too, as the name of the parameter, so it has hyphens
    // in bad places as well.
    Set(StreamKind::Other, acquisition, u"Hostile--Name-_Values", hostile);
    // The largest unsigned 64-bit number. Turning it into milliseconds at 25 frames a second goes
    // beyond the type, and the document still has to be well formed.
    Set(StreamKind::Other, acquisition, u"Hostile--Name-_FrameCounts", u"18446744073709551615");

    trelvox_test::Scratch_Folder folder;
    // The documents have to be written to disk for the second reader, so there is no point in
    // going on without a folder.
    ASSERT_FALSE(folder.Path.empty());
    std::string paths;
    // Runs each version and layout in both languages, as comments, escaping and nesting differ
    // between them.
    for (const char16_t* form :
         {u"EBUCore_1.5", u"EBUCore_1.6", u"EBUCore_1.8", u"EBUCore_1.8_ps", u"EBUCore_1.8_sp", u"EBUCore_1.5_JSON",
          u"EBUCore_1.6_JSON", u"EBUCore_1.8_JSON", u"EBUCore_1.8_sp_JSON"}) {
        const std::string name = U8(WideString(form));
        SCOPED_TRACE(name);
        const std::string text = Compose(form);
        const bool json = Has(name, "JSON");
        if (json) {
            EXPECT_TRUE(trelvox_test::Strict_Json::Is_Valid(text)) << text;
        } else {
            EXPECT_EQ(Xml_Fault(text), "") << text;
            // Inside the comments of version 1.5 the values read "- -".
            if (name == "EBUCore_1.5") {
                EXPECT_TRUE(Has(text, "<!-- Not valid in XSD")) << text;
                // "--" is broken up by a blank, and another blank follows the last hyphen. The
                // control character and the surrogate together leave one U+FFFD, the three bytes
                // EF BF BD. The literal is split before the "e" because that letter is a
                // hexadecimal digit and would be read as part of the escape.
                EXPECT_TRUE(Has(text, "<ebucore:timecode>a- -b&lt;c&amp;d\xEF\xBF\xBD"
                                      "e- </ebucore:timecode>"))
                    << text;
            }
        }
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // The extension tells the script below which of its two readers to use.
        paths += " " + folder.Write(name + (json ? ".json" : ".xml"), bytes);
    }
    // python3's reader processes namespaces (an unbound prefix fails) and its JSON reader is strict about controls.
    const std::string command =
        "python3 -c 'import json, sys, xml.etree.ElementTree as E\n"
        "for p in sys.argv[1:]:\n"
        "    json.load(open(p, encoding=\"utf-8\")) if p.endswith(\".json\") else E.parse(p)\n'" +
        paths;
    // Python ends with a status other than 0 when an exception is not caught, so one bad document
    // is enough to fail the test. This needs python3 on the search path.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace

} // namespace ebucore_export_test
