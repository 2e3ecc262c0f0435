#include "core/Report_Composition.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "output/Output_Writers.h"
#include "support/Png_Writer.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace report_composition_test {

using orbicle::Append_Report_Text;
using orbicle::Compose_Library_Report;
using orbicle::Deferred_Report_Values;
using orbicle::Get_Report_Text;
using orbicle::Get_Report_Text_Utf8;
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
    EXPECT_EQ(text,
              "[" + U8(Compose_Library_Report(*Analyses[0])) + "|" + U8(Compose_Library_Report(*Analyses[1])) + "]");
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

// PNG files of texts written by the test (the parser does not check the CRCs): values of megabytes with the
// characters that the JSON and XML forms escape, non-ASCII values, and a value that looks like a mark of the UTF-8
// report.
std::string Repeated(const std::string& text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

std::string Png_Of(const std::string& texts) {
    return png_writer::Signature + png_writer::Ihdr(1, 1, 8, 0) + texts + png_writer::Idat + png_writer::Iend;
}

std::string Ztxt(const std::string& keyword, const std::string& latin1) {
    return png_writer::Chunk("zTXt", keyword + std::string(2, '\0') + png_writer::Deflate(latin1));
}

std::string Itxt(const std::string& keyword, const std::string& utf8, const std::string& language = "") {
    return png_writer::Chunk("iTXt", keyword + std::string("\0\1\0", 3) + language + std::string(2, '\0') +
                                         png_writer::Deflate(utf8));
}

// 17 units: escaped by both document forms, a character of two, three and four UTF-8 bytes.
const std::string Mixed = "Caf\xC3\xA9 \"&<>' \xE4\xB8\xAD \xF0\x9F\x98\x80 x";
const std::size_t Mixed_Count = Large_Report_Piece / 16;

struct Png_Case {
    const char* Name;
    std::string Texts;
};

const Png_Case Png_Cases[] = {
    {"large values",
     Itxt("Title", Repeated(Mixed, Mixed_Count)) + Ztxt("Comment", std::string(Large_Report_Piece + 1, 'a')) +
         // Copied: special-character tags, which the composition turns into their characters.
         Ztxt("Notes", Repeated("dir|SC2|x", Large_Report_Piece / 8)) + Itxt("Author", "Zo\xC3\xAB", "fr")},
    {"non-ASCII values", png_writer::Chunk("tEXt", std::string("Title\0Caf\xE9 cr\xE8me", 16)) +
                             Itxt("Comment", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \"q\" <b> & 'a'") +
                             Itxt("Copyright", "C:\\dir \xC2\xA9") +
                             Itxt("Author",
                                  "Gr\xC3\xBC\xC3\x9F"
                                  "e",
                                  "de")},
    // U+FDD0 "0" U+FDD1 in a short value of the same report.
    {"a value like a mark", Ztxt("Comment", std::string(Large_Report_Piece, 'b')) + Itxt("Title", "\xEF\xB7\x90"
                                                                                                  "0\xEF\xB7\x91")},
};

// The offset of the first difference, for a message that does not print texts of megabytes.
std::string First_Difference(const std::string& got, const std::string& wanted) {
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(wanted.size()) + ", first difference at " +
           std::to_string(at) + ": \"" + got.substr(at, 40) + "\" for \"" + wanted.substr(at, 40) + "\"";
}

// The exports write the date of the report: one that does not move, so that two reports of a form are alike.
std::uint64_t Fixed_Clock() {
    return 1700000000;
}

class Report_Utf8 : public ::testing::Test {
protected:
    void SetUp() override {
        orbicle::Set_Report_Clock(&Fixed_Clock);
        ASSERT_FALSE(Folder.Path.empty());
        for (const Png_Case& c : Png_Cases) {
            const std::string bytes = Png_Of(c.Texts);
            auto analysis = std::make_unique<Orbicle_Internal>();
            const std::string name = Folder.Write(std::string(c.Name) + ".png", {bytes.begin(), bytes.end()});
            ASSERT_EQ(analysis->Open_File(W(name)), 1u) << c.Name;
            Analyses.push_back(std::move(analysis));
        }
    }
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        config.Set_Option(u"Inform", u"");
        config.Set_Option(u"Inform_Compress", u"");
        config.Set_Option(u"LineSeparator", u"\r\n");
        orbicle::Set_Report_Clock(nullptr);
    }

    trelvox_test::Scratch_Folder Folder;
    std::vector<std::unique_ptr<Orbicle_Internal>> Analyses;
};

TEST_F(Report_Utf8, IsTheEncodedReportOfEachForm) {
    struct Form {
        const char16_t* Inform;
        const char16_t* Compress;
        const char16_t* Line_Separator;
    };
    const Form forms[] = {
        {u"", u"", u"\r\n"},
        {u"", u"", u"\n"},
        {u"JSON", u"", u"\r\n"},
        {u"JSON", u"", u"\n"},
        {u"XML", u"", u"\r\n"},
        {u"OBXML", u"", u"\r\n"},
        {u"OLDXML", u"", u"\r\n"},
        {u"KEXML", u"", u"\r\n"},
        {u"xmlwithattr", u"", u"\r\n"},
        {u"HTML", u"", u"\r\n"},
        {u"CSV", u"", u"\r\n"},
        {u"JSON_URL", u"", u"\r\n"},
        {u"PBCore2", u"", u"\r\n"},
        {u"EBUCore", u"", u"\r\n"},
        {u"General;%Title% %Comment%\\r\\n", u"", u"\r\n"},
        {u"", u"zlib", u"\r\n"},
        {u"JSON", u"base64", u"\r\n"},
        {u"XML", u"zlib+base64", u"\r\n"},
        {u"XML", u"zlib", u"\r\n"},
    };
    Global_Config& config = Global_Config::Instance();
    for (const Form& form : forms) {
        config.Set_Option(u"Inform", form.Inform);
        config.Set_Option(u"Inform_Compress", form.Compress);
        config.Set_Option(u"LineSeparator", form.Line_Separator);
        const std::string name = U8(WideString(form.Inform)) + " " + U8(WideString(form.Compress)) + " " +
                                 std::to_string(WideString(form.Line_Separator).size());
        for (std::size_t index = 0; index < Analyses.size(); ++index) {
            const std::string wanted = U8(Get_Report_Text({Analyses[index].get()}));
            const std::string got = Get_Report_Text_Utf8({Analyses[index].get()});
            EXPECT_TRUE(got == wanted) << name << ", " << Png_Cases[index].Name << ": "
                                       << First_Difference(got, wanted);
        }
    }
    // The heads, separators and closings of a list.
    const std::vector<Orbicle_Internal*> all = {Analyses[0].get(), Analyses[1].get(), Analyses[2].get()};
    for (const char16_t* form : {u"", u"JSON", u"XML"}) {
        config.Set_Option(u"Inform", form);
        config.Set_Option(u"Inform_Compress", u"");
        config.Set_Option(u"LineSeparator", u"\r\n");
        const std::string wanted = U8(Get_Report_Text(all));
        const std::string got = Get_Report_Text_Utf8(all);
        EXPECT_TRUE(got == wanted) << U8(WideString(form)) << ", all files: " << First_Difference(got, wanted);
    }
}

// The values of megabytes that the text and document forms can write from their fields are marked in the composed
// text, not copied into it; a report that holds a text like a mark is composed again.
TEST_F(Report_Utf8, LargeValuesAreMarkedInTheComposedText) {
    for (const char16_t* form : {u"", u"JSON", u"XML"}) {
        Global_Config::Instance().Set_Option(u"Inform", form);
        const std::string name = U8(WideString(form));
        const WideString full = Compose_Library_Report(*Analyses[0]);
        Deferred_Report_Values deferred;
        const WideString marked = Compose_Library_Report(*Analyses[0], &deferred);
        EXPECT_FALSE(deferred.Empty()) << name;
        // Title and Comment are marked; Notes, with its tags, is copied.
        EXPECT_GT(full.size(), marked.size() + 2 * Large_Report_Piece) << name;
        EXPECT_GT(marked.size(), Large_Report_Piece / 2) << name;
        std::string bytes;
        EXPECT_TRUE(deferred.Encode(marked, bytes)) << name;
        EXPECT_TRUE(bytes == full.Encode_Utf8()) << name << ": " << First_Difference(bytes, full.Encode_Utf8());

        Deferred_Report_Values lookalike;
        const WideString with_lookalike = Compose_Library_Report(*Analyses[2], &lookalike);
        EXPECT_FALSE(lookalike.Empty()) << name;
        EXPECT_FALSE(lookalike.Encode(with_lookalike, bytes)) << name;
    }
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
