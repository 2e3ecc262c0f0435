/*
 * Checks reports from two sides: outside readers must accept them, and the library must get the
 * same fields back from its own XML. The analysis is filled either by opening a fixture or by
 * setting fields by hand. The output form is a global option, so it is set before a report is
 * composed, and the same analysis can then be composed again in another form. For reading back,
 * the text goes to a scratch file that a second, empty analysis opens, so what that one holds
 * comes from the file.
 */
#include "Report_Double.h"

#include "parsers/container/obxml/File_ObXml.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Strict_Json.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace read_back_test {

using namespace report_test;

namespace {

// The iterators do not convert to a byte, so the braces choose the range constructor and copy the
// text byte for byte, multi-byte UTF-8 included.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// True when the text is UTF-8 of XML characters only: no malformed or overlong sequence, no surrogate code point,
// no U+FFFE or U+FFFF, no control character but tab, LF and CR.
bool Holds_Only_Xml_Characters(const std::string& text) {
    // Empty text passes, since the loop never runs.
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain char may be signed; without the cast a byte such as 0xE2 would be negative and
        // pass the test for ASCII below.
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        std::size_t length;
        char32_t code;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            // A three-byte example: E2 82 AC starts with 0x2, becomes 0x82 after the second byte
            // and 0x20AC after the third.
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            // Either a continuation byte (0x80 to 0xBF) where a sequence should start, or 0xF8 and
            // above, which starts none.
            return false;
        }
        // Comes before the loop below, which would otherwise read past the end when the text stops
        // inside a sequence.
        if (at + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // The smallest code point that needs a sequence of the given length, indexed by that
        // length; slot 0 is only filler. C0 80 decodes to 0, below the 0x80 of slot 2, so it is
        // refused as overlong.
        static constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The upper bound is needed because four bytes can hold more than Unicode has: F4 90 80 80
        // gives 0x110000.
        if (code < Shortest[length] || code > 0x10FFFF) return false;
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return false;
        if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') return false;
        at += length;
    }
    return true;
}

} // namespace

// The checking is done by a Python script in another process, and only its exit status comes back.
// Without python3 the shell returns a non-zero status, so the test fails rather than being
// skipped.
TEST(Report_Forms, EveryFixtureParsesInTheXmlFormsAndJson) {
    const std::string command =
        std::string("python3 ") + TRELVOX_CHECK_REPORTS + " " + TRELVOX_PRINT_REPORT + " " + TRELVOX_FIXTURES;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Report_Double, DvFixtureInTextXmlJsonAndTemplate) {
    ASSERT_EQ(Analysis->Open_File(WideString().Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv")), 1u);
    std::string text = Report();
    // A search backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(text.rfind("General\r\n", 0), 0u);
    // Names are padded to a column of 40 characters: the 6 of "Format" and 34 spaces.
    EXPECT_TRUE(Contains(text, "\r\nFormat" + std::string(34, ' ') + " : DV\r\n"));
    for (const char* kind : {"General", "Video", "Audio"})
        EXPECT_TRUE(Contains(text, std::string(kind) + "\r\n")) << kind;
    // The first line break ends the last field line of the block before and the second makes the
    // empty line between blocks.
    EXPECT_TRUE(Contains(text, "\r\n\r\nVideo\r\n") && Contains(text, "\r\n\r\nAudio\r\n"));

    Inform(u"XML");
    text = Report();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_TRUE(Contains(text, "ffmpeg-pal-3.dv\" parser=\""));
    for (const char* kind : {"General", "Video", "Audio"})
        EXPECT_TRUE(Contains(text, "\r\n<track type=\"" + std::string(kind) + "\">\r\n")) << kind;
    EXPECT_FALSE(Contains(text, "typeorder"));
    EXPECT_TRUE(Contains(text, "\r\n<Channels>2</Channels>\r\n"));
    // Durations are held in milliseconds and written to XML in seconds, so 120 becomes 0.120.
    EXPECT_TRUE(Contains(text, "\r\n<Duration>0.120</Duration>\r\n"));
    EXPECT_TRUE(Contains(text, "</media>\r\n</Orbicle>\r\n"));

    Inform(u"JSON_URL");
    text = Report();
    // The JSON is percent-encoded to fit in a URL: %7B is the opening brace, %22 a quote, %3A a
    // colon. The dot of the version is encoded too, as %2E.
    EXPECT_EQ(text.rfind("https://orvane.example/MoreInfo?ob=%7B%22creatingLibrary%22%3A%7B%22name%22%3A%22OrbicleLib%"
                         "22%2C%22version%22%3A%2226%2E10%22%7D%2C%22media%22%3A",
                         0),
              0u);
    for (const char* absent : {"\n", "%22ref", "%22%40type", "typeorder", "%22url"})
        EXPECT_FALSE(Contains(text, absent)) << absent;

    // The template receives a backslash and an n, not a line break; the template code turns the
    // pair into the CRLF expected below.
    Inform(u"Video;%Width%x%Height%\\n");
    EXPECT_EQ(Report(), "720x576\r\n");
}

TEST_F(Report_Double, TraceForms) {
    // Must come before the file is opened, because the trace is gathered during parsing. TearDown
    // sets the level back to 0 for the tests that follow.
    Global_Config::Instance().Set_Trace_Level(0.5F);
    ASSERT_EQ(Analysis->Open_File(WideString().Decode_Utf8(std::string(TRELVOX_FIXTURES) + "/ffmpeg-pal-3.dv")), 1u);
    Inform(u"KEXML");
    const std::string kexml = U8(orbicle::Compose_Library_Report(*Analysis));
    const std::size_t spindrel = kexml.find("<Spindrel xmlns=\"https://orvane.example/spindrel\" version=\"0.1\">\n");
    ASSERT_NE(spindrel, std::string::npos);
    EXPECT_EQ(kexml.rfind("<media ref=", 0), 0u);
    EXPECT_TRUE(
        Contains(kexml.substr(0, spindrel), "<Orbicle xmlns=\"https://orvane.example/orbicle\" version=\"2.0\">"));
    // The closing tag with its two line breaks is 13 characters long. The text is known to be long
    // enough, as the opening tag was found above.
    EXPECT_EQ(kexml.substr(kexml.size() - 13), "\n</Spindrel>\n");
    tinyxml2::XMLDocument document;
    // The report has several elements side by side, while an XML document must have a single root,
    // so one is put around it for the parse.
    EXPECT_EQ(document.Parse(("<r>" + kexml + "</r>").c_str()), tinyxml2::XML_SUCCESS);

    // While tracing, "XML" asks for the trace in XML; the trace stored while parsing is the answer.
    Inform(u"");
    Inform(u"XML");
    const std::string trace = U8(orbicle::Compose_Library_Report(*Analysis));
    // Without this check two empty texts would pass the comparison below.
    EXPECT_FALSE(trace.empty());
    // Compared inside EXPECT_TRUE so that a failure prints the first 200 characters of both texts
    // and not two whole traces.
    EXPECT_TRUE(trace == Analysis->Details_Text) << trace.substr(0, 200) << "\n---\n"
                                                 << Analysis->Details_Text.substr(0, 200);
}

TEST_F(Report_Double, XmlReportReadsBack) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Add_Stream(StreamKind::Audio);
    Add_Stream(StreamKind::Audio);
    Set(StreamKind::General, general, u"CompleteName", u"/nowhere/clip.dv");
    Set(StreamKind::General, general, u"Format", u"DV");
    Set(StreamKind::Video, video, u"Duration", u"120");
    Set(StreamKind::Video, video, u"Format_Version", u"Version 2");
    // Position 1 is the second audio stream. The first gets no duration, so the value comes back
    // at the right place only if the reader keeps the order of the streams.
    Set(StreamKind::Audio, 1, u"Duration", u"41.5");
    Set(StreamKind::Audio, 1, u"Channel(s)", u"2");
    // "Sub" has a value and is also the shared prefix of the next two names, which the writer
    // nests as a group. All three must come back under their full names, spaces included.
    Set(StreamKind::Video, video, u"Sub", u"Yes");
    Set(StreamKind::Video, video, u"Sub A", u"a");
    Set(StreamKind::Video, video, u"Sub B", u"b");
    Set(StreamKind::Video, video, u"LinkedTo_Foo_Pos", u"0 + 2");
    Global_Config::Instance().Set_Option(u"https", u"0"); // the plain form reads back too
    Inform(u"XML");
    const std::string report = Report();

    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("report.xml", Bytes(report));
    orbicle::Orbicle_Internal back;
    ASSERT_EQ(back.Open_File(WideString().Decode_Utf8(path)), 1u);
    EXPECT_EQ(U8(back.Parser_Name), "ObXml");
    EXPECT_EQ(back.Get_Stream_Count(StreamKind::Video), 1u);
    EXPECT_EQ(back.Get_Stream_Count(StreamKind::Audio), 2u);
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")), "/nowhere/clip.dv");
    // Never set in the source analysis: the reader has to derive it from the complete name, here
    // "clip.dv" from "/nowhere/clip.dv".
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"FileNameExtension")), "clip.dv");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"Duration")), "120");
    // The trip through seconds must lose no digits: 41.5 milliseconds has to return as 41.5, not
    // rounded to a whole number.
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Audio, 1, u"Duration")), "41.5");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Audio, 1, u"Channel(s)")), "2");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"Format_Version")), "Version 2");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"Sub")), "Yes");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"Sub A")), "a");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"Sub B")), "b");
    // The stored positions count from 0 and the readable form from 1, so "0 + 2" is shown as "1 +
    // 3".
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::Video, 0, u"LinkedTo_Foo_Pos/String")), "1 + 3");
    // The analysis keeps the report as its source.
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"Format")), "DV");

    // Another host's namespace, a syntax error: not a report of this library.
    for (const std::string& bad :
         {std::string(
              "<?xml version=\"1.0\"?>\n<Orbicle xmlns=\"https://elsewhere.example/orbicle\"><media/></Orbicle>"),
          report.substr(0, report.size() / 2)}) {
        // The second text is the good report cut in half, so its root element is never closed.
        // What Open_File returns is left unchecked, because only the choice of parser matters
        // here.
        const std::string bad_path = folder.Write("bad.xml", Bytes(bad));
        orbicle::Orbicle_Internal rejected;
        rejected.Open_File(WideString().Decode_Utf8(bad_path));
        EXPECT_NE(U8(rejected.Parser_Name), "ObXml");
    }
}

// A real file's report read back: every stream, and the main fields of each, as the analysis of the file has them.
TEST_F(Report_Double, FixtureReportReadsBack) {
    const std::string source = std::string(TRELVOX_FIXTURES) + "/dv-pcm-3.mkv";
    ASSERT_EQ(Analysis->Open_File(WideString().Decode_Utf8(source)), 1u);
    Inform(u"XML");
    const std::string report = Report();

    trelvox_test::Scratch_Folder folder;
    const std::string path = folder.Write("dv-pcm-3.xml", Bytes(report));
    orbicle::Orbicle_Internal back;
    ASSERT_EQ(back.Open_File(WideString().Decode_Utf8(path)), 1u);
    ASSERT_EQ(U8(back.Parser_Name), "ObXml");
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")), source);
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"Format")), "Matroska");

    // One list serves all kinds of stream. Fields that a kind lacks, such as Width for audio, come
    // out empty in the original and are skipped below.
    const char16_t* const fields[] = {u"Format",      u"Duration",
                                      u"FrameRate",   u"Width",
                                      u"Height",      u"ScanType",
                                      u"Channel(s)",  u"SamplingRate",
                                      u"BitDepth",    u"ID",
                                      u"CodecID",     u"FrameCount",
                                      u"StreamOrder", u"Format_Settings_Endianness"};
    // Counts the real comparisons, so that the test cannot pass by skipping every field as empty;
    // at least 16 are required at the end.
    std::size_t compared = 0;
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        // Stops the test on a difference, since the loop below uses the positions of the original
        // to ask for streams in the copy.
        ASSERT_EQ(back.Get_Stream_Count(kind), Analysis->Get_Stream_Count(kind)) << k;
        for (std::uint64_t stream = 0; stream < Analysis->Get_Stream_Count(kind); ++stream)
            for (const char16_t* field : fields) {
                const std::string original = U8(Analysis->Get_Field_By_Name(kind, stream, field));
                if (original.empty()) continue;
                EXPECT_EQ(U8(back.Get_Field_By_Name(kind, stream, field)), original)
                    << k << " " << stream << " " << U8(field);
                ++compared;
            }
    }
    EXPECT_EQ(Analysis->Get_Stream_Count(StreamKind::Video), 1u);
    EXPECT_EQ(Analysis->Get_Stream_Count(StreamKind::Audio), 1u);
    EXPECT_GE(compared, 16u);
}

// The names in a report are data only: the analysis keeps its own source name and list of files, and the path
// named by "ref" is neither opened nor created.
TEST_F(Report_Double, ReadBackKeepsItsOwnFileNames) {
    trelvox_test::Scratch_Folder folder;
    // Lies inside the scratch folder but is never made by the test, so if "named" exists at the
    // end, reading the report created it.
    const std::string named = folder.Path + "/named/clip.dv";
    Add_Stream(StreamKind::General);
    Set(StreamKind::General, 0, u"CompleteName", WideString().Decode_Utf8(named));
    Set(StreamKind::General, 0, u"Format", u"DV");
    Inform(u"XML");
    const std::string report = Report();
    const std::string path = folder.Write("report.xml", Bytes(report));

    orbicle::Orbicle_Internal back;
    ASSERT_EQ(back.Open_File(WideString().Decode_Utf8(path)), 1u);
    ASSERT_EQ(U8(back.Parser_Name), "ObXml");
    ASSERT_EQ(back.Config.File_Names.size(), 1u);
    // Two names must stay apart: the configuration keeps the path that was opened, while the
    // CompleteName field gives the path written in the report.
    EXPECT_EQ(U8(back.Config.File_Names[0]), path);
    ASSERT_EQ(back.Config.File_Sizes.size(), 1u);
    EXPECT_EQ(back.Config.File_Sizes[0], report.size());
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")), named);
    EXPECT_EQ(U8(back.Get_Field_By_Name(StreamKind::General, 0, u"FolderName")), folder.Path + "/named");
    EXPECT_FALSE(std::filesystem::exists(folder.Path + "/named"));
}

// Lone surrogates and U+FFFF inside whole documents: the XML forms stay well formed and the JSON strict.
TEST_F(Report_Double, BrokenUtf16StaysWellFormedInWholeDocuments) {
    Add_Stream(StreamKind::General);
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // The literal is split because A and b are hexadecimal digits: in one piece the escape would
    // take them in as part of its number.
    Set(StreamKind::General, 0, u"Title",
        WideString(u"a\xD800"
                   u"Ab"));
    Set(StreamKind::General, 0, u"Comment", WideString(u"\xDC00"));
    Set(StreamKind::Video, video, u"Title", WideString(u"x\xFFFFy"));
    Set(StreamKind::Video, video, WideString(u"Odd\xD83D name"), WideString(u"z\xDBFF"));
    // U+FFFD, the replacement character, in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    for (const char16_t* form : {u"XML", u"OBXML", u"KEXML", u"OLDXML", u"xmlwithattr", u"JSON", u"HTML"}) {
        SCOPED_TRACE(U8(form));
        Inform(form);
        const std::string text = Report();
        EXPECT_TRUE(Contains(text, "a" + replacement + "Ab")) << text;
        // The comment is a lone surrogate and nothing else, so its replacement stands directly
        // before a closing tag or a closing quote, depending on the form.
        EXPECT_TRUE(Contains(text, replacement + "</") || Contains(text, replacement + "\""));
        if (U8(form) == "JSON") {
            EXPECT_TRUE(trelvox_test::Strict_Json::Is_Valid(text));
            continue;
        }
        if (U8(form) == "HTML") continue;
        EXPECT_TRUE(Holds_Only_Xml_Characters(text));
        EXPECT_TRUE(Contains(text, "xy")); // U+FFFF dropped
        tinyxml2::XMLDocument document;
        const std::string whole = U8(form) == "xmlwithattr" ? "<r>" + text + "</r>" : text;
        EXPECT_EQ(document.Parse(whole.c_str()), tinyxml2::XML_SUCCESS) << text;
    }
}

// A report of over 64 MiB is not read: the parser refuses it from its size, before holding it.
TEST_F(Report_Double, ReadBackRefusesReportsOver64MiB) {
    Add_Stream(StreamKind::General);
    Set(StreamKind::General, 0, u"Format", u"DV");
    Inform(u"XML");
    const std::string report = Report();
    // The true size is the control case that must be accepted; 0x4000001 is 64 MiB and one byte,
    // the smallest size over the limit.
    for (const std::uint64_t size : {std::uint64_t(report.size()), std::uint64_t(0x4000001)}) {
        SCOPED_TRACE(size);
        trelvox_test::Container_Run<orbicle::File_ObXml> run;
        run.Run(report, size); // the report, then zeros up to the size
        EXPECT_EQ(run.Parser.Is_Accepted(), size == report.size());
        // Less than 1 MiB may be fed in either case, which shows that the large input is given up
        // early and not read to its end.
        EXPECT_LT(run.Bytes_Fed, std::uint64_t(0x100000));
    }
}

} // namespace read_back_test
