// The EBUCore document of MXF files whose descriptive-metadata tracks carry AS-11 Core, UK DPP and Segmentation
// frameworks, written with the test tree's KLV writer and read by the MXF parser.
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "output/Output_Writers.h"
#include "support/As11_Mxf_Writer.h"
#include "support/Scratch_Folder.h"
#include "support/Xml_Namespaces.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ebucore_as11_mxf_test {

namespace {

using as11_mxf_writer::As11_Mxf;
using as11_mxf_writer::Byte;
using as11_mxf_writer::Core;
using as11_mxf_writer::Core_Key;
using as11_mxf_writer::Segmentation;
using as11_mxf_writer::Segmentation_Key;
using as11_mxf_writer::UKDPP;
using as11_mxf_writer::UKDPP_Key;

constexpr std::uint64_t Clock_Seconds = 1049545845; // 2003-04-05 12:30:45 UTC
// A plain function, since the report takes its clock as a function pointer. With the time fixed, a
// generated document does not depend on when the test runs.
std::uint64_t Fixed_Clock() {
    return Clock_Seconds;
}

class EbuCoreAs11Mxf : public ::testing::Test {
protected:
    void SetUp() override { orbicle::Set_Report_Clock(&Fixed_Clock); }
    // The report form and the clock are settings of the process, so they are cleared here for the
    // tests that follow.
    void TearDown() override {
        orbicle::Global_Config::Instance().Set_Option(u"Inform", u"");
        orbicle::Set_Report_Clock(nullptr);
    }

    // The EBUCore 1.8 document of the file.
    std::string Document(As11_Mxf& file) {
        // The folder is declared before the analysis and lives to the end of the method, so the
        // file is there for as long as the analysis may read from it.
        trelvox_test::Scratch_Folder folder;
        // The KLV bytes contain zeros, which is why they go on as a string with a length and then
        // as a range of iterators, not as C text.
        const std::string bytes = file.Bytes();
        const std::string path = folder.Write("as11.mxf", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Utf8(path);
        analysis.Open_File(name);
        // The form is read when the report is composed, so it can be set after the file has been
        // opened.
        orbicle::Global_Config::Instance().Set_Option(u"Inform", u"EBUCore_1.8");
        return orbicle::Get_Report_Text({&analysis}).Encode_Utf8();
    }
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(EbuCoreAs11Mxf, ProgrammeMetadataOfTheFrameworks) {
    // Each call of Track adds one track, and each entry in it is a framework's key, its properties
    // and a duration. The two bytes 1 and 1 in Core(0x0A) come back as the shim version "1.1".
    As11_Mxf file;
    file.Track({{Core_Key,
                 {{Core(0x01), klv_writer::Utf16_Be("Series")},
                  {Core(0x02), klv_writer::Utf16_Be("Programme")},
                  {Core(0x03), klv_writer::Utf16_Be("Episode 4")},
                  {Core(0x04), klv_writer::Utf16_Be("UK DPP HD")},
                  {Core(0x06), klv_writer::Utf16_Be("eng")},
                  {Core(0x0A), Byte(1) + Byte(1)}},
                 0}});
    // Not all values are text: the year is a 16-bit big-endian number that returns as startYear
    // 2024, and the single byte 0 of UKDPP(0x0C) returns as a product placement of "false".
    file.Track({{UKDPP_Key,
                 {{UKDPP(0x01), klv_writer::Utf16_Be("PN-1")},
                  {UKDPP(0x03), klv_writer::Utf16_Be("Originator")},
                  {UKDPP(0x04), klv_writer::Be16(2024)},
                  {UKDPP(0x05), klv_writer::Utf16_Be("ID-2")},
                  {UKDPP(0x06), klv_writer::Utf16_Be("House")},
                  {UKDPP(0x07), klv_writer::Utf16_Be("Drama")},
                  {UKDPP(0x08), klv_writer::Utf16_Be("Distributor")},
                  {UKDPP(0x0C), Byte(0)},
                  {UKDPP(0x11), klv_writer::Utf16_Be("fra")},
                  {UKDPP(0x12), klv_writer::Utf16_Be("deu")},
                  {UKDPP(0x23), klv_writer::Utf16_Be("spa")},
                  {UKDPP(0x24), klv_writer::Utf16_Be("a@b.c")}},
                 0}});
    // Three segments on one track, each with its part number, the total of 3 and a length in
    // frames. 15000 frames at 25 a second are 600 seconds, so part 1 lasts 00:10:00:00 and part 2
    // starts there; its 7500 frames last 00:05:00:00. The starts are thus the sum of the lengths
    // before them.
    file.Track({{Segmentation_Key,
                 {{Segmentation(0x01), klv_writer::Be16(1)}, {Segmentation(0x02), klv_writer::Be16(3)}},
                 15000},
                {Segmentation_Key,
                 {{Segmentation(0x01), klv_writer::Be16(2)}, {Segmentation(0x02), klv_writer::Be16(3)}},
                 7500},
                {Segmentation_Key,
                 {{Segmentation(0x01), klv_writer::Be16(3)}, {Segmentation(0x02), klv_writer::Be16(3)}},
                 250}});
    const std::string xml = Document(file);

    tinyxml2::XMLDocument parsed;
    ASSERT_EQ(parsed.Parse(xml.data(), xml.size()), tinyxml2::XML_SUCCESS) << xml;
    // tinyxml2 does not resolve namespaces, so a document with an undeclared prefix would pass the
    // parse above; this check covers that.
    EXPECT_TRUE(trelvox_test::Xml_Binds_Every_Prefix(parsed));
    // The pieces contain the CRLF line ends and the tabs of the document, so they pin the nesting
    // of the elements as well as their text.
    const char* expected[] = {
        "<ebucore:title typeLabel=\"PROGRAMME TITLE\">\r\n\t\t\t<dc:title>Programme</dc:title>",
        "<ebucore:alternativeTitle typeLabel=\"SERIES TITLE\">\r\n\t\t\t<dc:title>Series</dc:title>",
        "<ebucore:alternativeTitle typeLabel=\"EPISODE TITLE NUMBER\">\r\n\t\t\t<dc:title>Episode 4</dc:title>",
        "<ebucore:description typeLabel=\"PRODUCT PLACEMENT\">\r\n\t\t\t<dc:description>false</dc:description>",
        "<ebucore:emailAddress>a@b.c</ebucore:emailAddress>",
        "<ebucore:organisationName>Originator</ebucore:organisationName>\r\n\t\t\t</ebucore:organisationDetails>"
        "\r\n\t\t\t<ebucore:role typeLabel=\"originator\" />",
        "<ebucore:organisationName>Distributor</ebucore:organisationName>\r\n\t\t\t</ebucore:organisationDetails>"
        "\r\n\t\t\t<ebucore:role typeLabel=\"distributor\" />",
        "<ebucore:copyrighted startYear=\"2024\" />",
        "<ebucore:genre typeDefinition=\"Drama\" />",
        "<ebucore:identifier typeLabel=\"PRODUCTION NUMBER\">\r\n\t\t\t<dc:identifier>PN-1</dc:identifier>",
        "<ebucore:identifier typeLabel=\"INTERNAL IDENTIFIER\">\r\n\t\t\t<dc:identifier>ID-2</dc:identifier>",
        "<ebucore:identifier typeLabel=\"INTERNAL IDENTIFIER TYPE\">\r\n\t\t\t<dc:identifier>House</dc:identifier>",
        "<ebucore:language typeLabel=\"PrimaryAudioLanguage\">\r\n\t\t\t<dc:language>eng</dc:language>",
        "<ebucore:language typeLabel=\"SecondaryAudioLanguage\">\r\n\t\t\t<dc:language>fra</dc:language>",
        "<ebucore:language typeLabel=\"TertiaryAudioLanguage\">\r\n\t\t\t<dc:language>deu</dc:language>",
        "<ebucore:language typeLabel=\"ProgrammeTextLanguage\">\r\n\t\t\t<dc:language>spa</dc:language>",
        "<ebucore:technicalAttributeString typeLabel=\"AS11ShimName\">UK DPP HD</ebucore:technicalAttributeString>",
        "<ebucore:technicalAttributeString typeLabel=\"AS11ShimVersion\">1.1</ebucore:technicalAttributeString>",
        "<ebucore:part partNumber=\"1\" partTotalNumber=\"3\">\r\n\t\t\t<ebucore:partStartTime>\r\n\t\t\t\t"
        "<ebucore:timecode>00:00:00:00</ebucore:timecode>\r\n\t\t\t</ebucore:partStartTime>\r\n\t\t\t"
        "<ebucore:partDuration>\r\n\t\t\t\t<ebucore:timecode>00:10:00:00</ebucore:timecode>",
        "<ebucore:part partNumber=\"2\" partTotalNumber=\"3\">\r\n\t\t\t<ebucore:partStartTime>\r\n\t\t\t\t"
        "<ebucore:timecode>00:10:00:00</ebucore:timecode>\r\n\t\t\t</ebucore:partStartTime>\r\n\t\t\t"
        "<ebucore:partDuration>\r\n\t\t\t\t<ebucore:timecode>00:05:00:00</ebucore:timecode>",
        "<ebucore:part partNumber=\"3\" partTotalNumber=\"3\">",
    };
    for (const char* part : expected)
        EXPECT_TRUE(Has(xml, part)) << part << "\n" << xml;
    // The list of parts ends with the last segment on the track.
    EXPECT_FALSE(Has(xml, "partNumber=\"4\""));
}

TEST_F(EbuCoreAs11Mxf, EpisodeAloneBecomesTheTitle) {
    As11_Mxf file;
    // With no programme or series title, the episode moves up to the main title but keeps its own
    // type label, and no alternative title is written.
    file.Track({{Core_Key, {{Core(0x03), klv_writer::Utf16_Be("Episode 4")}}, 0}});
    const std::string xml = Document(file);
    EXPECT_TRUE(Has(xml, "<ebucore:title typeLabel=\"EPISODE TITLE NUMBER\">\r\n\t\t\t<dc:title>Episode 4</dc:title>"))
        << xml;
    EXPECT_FALSE(Has(xml, "alternativeTitle"));
}

} // namespace ebucore_as11_mxf_test
