#include "core/Report_Composition.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace report_composition_test {

using orbicle::Append_Report_Text;
using orbicle::Compose_Library_Report;
using orbicle::Get_Report_Text;
using orbicle::Global_Config;
using orbicle::Large_Report_Piece;
using orbicle::Orbicle_Internal;
using vosk::WideString;

namespace {

std::string U8(const WideString& text) {
    return text.Encode_Utf8();
}

WideString W(const std::string& text) {
    WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Two DV files opened, and the output options put back to their defaults around each test.
class Report_Composition : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"pal-clean-10.dv", "ntsc-clean-10.dv"}) {
            auto analysis = std::make_unique<Orbicle_Internal>();
            ASSERT_EQ(analysis->Open_File(W(std::string(TRELVOX_FIXTURES) + "/" + name)), 1u);
            Analyses.push_back(std::move(analysis));
        }
    }
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        config.Set_Option(u"Inform", u"");
        config.Set_Option(u"https", u"1");
        config.Set_Option(u"Inform_Compress", u"");
        config.Set_Trace_Level(0.0F);
        config.Set_Trace_Format(Global_Config::Trace_Format_Tree);
    }
    std::vector<Orbicle_Internal*> First() { return {Analyses[0].get()}; }
    std::vector<Orbicle_Internal*> Both() { return {Analyses[0].get(), Analyses[1].get()}; }
    static void Inform(const char16_t* form) { Global_Config::Instance().Set_Option(u"Inform", form); }

    std::vector<std::unique_ptr<Orbicle_Internal>> Analyses;
};

const std::string Xml_Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Orbicle\r\n"
                             "    xmlns=\"https://orvane.example/orbicle\"\r\n"
                             "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                             "    xsi:schemaLocation=\"https://orvane.example/orbicle "
                             "https://orvane.example/orbicle/orbicle_2_0.xsd\"\r\n"
                             "    version=\"2.0\">\r\n"
                             "<creatingLibrary version=\"26.10\" "
                             "url=\"https://orvane.example/Orbicle\">OrbicleLib</creatingLibrary>\r\n";

std::string Replace_All(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST_F(Report_Composition, XmlOfOneAnalysisIsHeadReportAndClosingTag) {
    Inform(u"XML");
    const std::string report = U8(Compose_Library_Report(*Analyses[0]));
    EXPECT_EQ(U8(Get_Report_Text(First())), Xml_Head + report + "</Orbicle>\r\n");

    // The analysis's own part: its media element with its tracks and fields.
    EXPECT_EQ(report.rfind("<media ref=\"" + std::string(TRELVOX_FIXTURES) + "/pal-clean-10.dv\"", 0), 0u) << report;
    EXPECT_NE(report.find("\r\n<track type=\"General\">\r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\n<track type=\"Video\">\r\n<Format>DV</Format>\r\n"), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 10), "</media>\r\n");

    // Without "https" every address of the head uses the plain scheme.
    Global_Config::Instance().Set_Option(u"https", u"0");
    EXPECT_EQ(U8(Get_Report_Text(First())), Replace_All(Xml_Head, "https://", "http://") + report + "</Orbicle>\r\n");
}

TEST_F(Report_Composition, JsonOfSeveralAnalysesIsAnArray) {
    Inform(u"JSON");
    const std::string first = U8(Compose_Library_Report(*Analyses[0]));
    const std::string second = U8(Compose_Library_Report(*Analyses[1]));
    EXPECT_EQ(first.front(), '{');
    EXPECT_NE(first.find("\"track\":[{\"@type\":\"General\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"url\":\"https://orvane.example/Orbicle\""), std::string::npos);

    EXPECT_EQ(U8(Get_Report_Text(Both())), "[\r\n" + first + ",\r\n" + second + "\r\n]\r\n");
    EXPECT_EQ(U8(Get_Report_Text(First())), first + "\r\n");
    EXPECT_EQ(U8(Get_Report_Text({})), "");
}

TEST_F(Report_Composition, HeadsAndClosingsOfTheOtherForms) {
    struct Case {
        const char16_t* Form;
        float Trace_Level;
        std::int32_t Trace_Format;
        std::string Begins;
        std::string Ends;
    } cases[] = {
        {u"KEXML", 0.0F, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kestrine\r\n", "</Kestrine>\r\n"},
        {u"timecodexml", 0.0F, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Corvelin\r\n", "</Corvelin>\r\n"},
        {u"Text", 1.0F, Global_Config::Trace_Format_Xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Spindrel\r\n",
         "</media>\r\n</Spindrel>\r\n"},
        // The old XML form starts as the library report but closes with the element trace's root.
        {u"OLDXML", 0.0F, Global_Config::Trace_Format_Xml,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orbicle version=\"26.10\">\r\n<File>", "</Spindrel>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.Form));
        Inform(c.Form);
        Global_Config::Instance().Set_Trace_Level(c.Trace_Level);
        Global_Config::Instance().Set_Trace_Format(c.Trace_Format);
        const std::string text = U8(Get_Report_Text(Both()));
        EXPECT_EQ(text.substr(0, c.Begins.size()), c.Begins);
        ASSERT_GE(text.size(), c.Ends.size());
        EXPECT_EQ(text.substr(text.size() - c.Ends.size()), c.Ends);
    }

    // The compact trace: the declaration line, then everything on one line.
    Global_Config::Instance().Set_Trace_Level(1.0F);
    Global_Config::Instance().Set_Trace_Format(Global_Config::Trace_Format_Micro_Xml);
    const std::string compact = U8(Get_Report_Text(Both()));
    EXPECT_EQ(compact.find("\r\n"), compact.find("?>") + 2);
    EXPECT_EQ(compact.find("\r\n", compact.find("?>") + 4), std::string::npos);
    EXPECT_EQ(compact.substr(compact.size() - 16), "</MicroSpindrel>");
}

TEST_F(Report_Composition, TemplatePagesSurroundAndSeparateTheReports) {
    Inform(u"Page_Begin;[\r\nPage_Middle;|\r\nPage_End;]");
    ASSERT_EQ(Global_Config::Instance().Get_Inform_Section(u"Page_Middle"), u"|");
    const std::string text = U8(Get_Report_Text(Both()));
    EXPECT_EQ(text, "[" + U8(Compose_Library_Report(*Analyses[0])) + "|" + U8(Compose_Library_Report(*Analyses[1])) + "]");
    EXPECT_EQ(U8(Get_Report_Text({})), "[]");
}

TEST_F(Report_Composition, TextFormShowsKindsAndNamedValues) {
    const std::string text = U8(Get_Report_Text(First()));
    EXPECT_EQ(text.rfind("General\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nVideo\r\nFormat                                   : DV\r\n"), std::string::npos) << text;
}

TEST_F(Report_Composition, CompressionCodesTheUtf8Report) {
    Inform(u"XML");
    const std::string plain = U8(Get_Report_Text(First()));

    Global_Config::Instance().Set_Option(u"Inform_Compress", u"base64");
    EXPECT_EQ(vosk::Decode_Base64(U8(Get_Report_Text(First()))), plain);

    Global_Config::Instance().Set_Option(u"Inform_Compress", u"zlib+base64");
    const std::string compressed = vosk::Decode_Base64(U8(Get_Report_Text(First())));
    std::string inflated(plain.size() + 16, '\0');
    uLongf size = inflated.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    inflated.resize(size);
    EXPECT_EQ(inflated, plain);

    // zlib alone: one character per compressed byte.
    Global_Config::Instance().Set_Option(u"Inform_Compress", u"zlib");
    const WideString latin = Get_Report_Text(First());
    std::string bytes;
    for (char16_t c : latin) {
        ASSERT_LT(c, 0x100);
        bytes += static_cast<char>(c);
    }
    EXPECT_EQ(bytes, compressed);
}

TEST_F(Report_Composition, InformStringPointerBuildsTheReportOfItsAnalysis) {
    Inform(u"XML");
    const WideString answer = Analyses[0]->Set_Option(u"File_Inform_StringPointer", u"");
    EXPECT_NE(answer.find(u':'), WideString::npos);
    EXPECT_EQ(Analyses[0]->Report_Text, U8(Get_Report_Text(First())));
}

// A report of a text of megabytes is held once: a large piece given away is not copied beside the text, and the
// line ends and closings after a large piece find room without the whole text moving.
TEST(Report_Text_Pieces, LargePiecesAreHeldOnce) {
    const WideString head(u"General\n");
    const WideString body(Large_Report_Piece + 7, u'a');

    WideString roomy = body;
    roomy.reserve(body.size() + 64);
    const char16_t* roomy_units = roomy.data();
    WideString text = head;
    Append_Report_Text(text, std::move(roomy));
    EXPECT_EQ(text, head + body);
    EXPECT_EQ(text.data(), roomy_units);

    WideString given = body;
    const char16_t* given_units = given.data();
    WideString empty;
    Append_Report_Text(empty, std::move(given));
    EXPECT_EQ(empty, body);
    EXPECT_EQ(empty.data(), given_units);

    for (const bool moved : {false, true}) {
        WideString tight = body;
        tight.shrink_to_fit();
        text = head;
        if (moved)
            Append_Report_Text(text, std::move(tight));
        else
            Append_Report_Text(text, std::u16string_view(tight));
        const char16_t* units = text.data();
        text += u"\n}\n";
        EXPECT_EQ(text, head + body + u"\n}\n") << moved;
        EXPECT_EQ(text.data(), units) << moved;
    }

    text = head;
    Append_Report_Text(text, WideString(u"Format : DV"));
    Append_Report_Text(text, std::u16string_view(u"\n"));
    EXPECT_EQ(text, u"General\nFormat : DV\n");
}

} // namespace report_composition_test
