/*
 * Pins the exact text written for streams whose fields are set by hand, across the XML, JSON,
 * HTML, CSV, text and template forms. A test adds streams first, because a field can be set only
 * at a position that exists, then picks the form through the global options and composes either
 * one stream block or the whole report. Options last until they are changed, so some tests reset
 * one halfway, and TearDown puts them back for the next test. Values are mostly short and unusual,
 * so that a match can come only from the field under test.
 */
#include "Report_Double.h"

#include <tinyxml2.h>

namespace stream_report_test {

using namespace report_test;

namespace {

// The unnamed namespace keeps this private to the file, so a function of the same name and
// parameters elsewhere does not clash at link time.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(Report_Double, XmlAndJsonReshapeValues) {
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    // Milliseconds become seconds with at least three decimals, and more when the value has a
    // fraction: 1234.5 gives 1.2345, and the 40 of the audio stream gives 0.040.
    Set(StreamKind::Video, video, u"Duration", u"1234.5");
    // Split at the @ signs into profile, level and tier; the level loses its L, so "L5" is written
    // as 5.
    Set(StreamKind::Video, video, u"Format_Profile", u"Main@L5@High");
    // Written as 3: the word "Version" goes, and so does what follows the slash.
    Set(StreamKind::Video, video, u"Encoded_Library_Version", u"Version 3 / x");
    // The tab makes the value binary for the writers: the bytes 61 09 62 are written in base64 as
    // YQli, with an attribute that says so.
    Set(StreamKind::Video, video, u"Title", u"a\tb");
    Set(StreamKind::Audio, audio, u"Duration", u"40");
    Set(StreamKind::Audio, audio, u"Format_Profile", u"Main@L4.1 / Main@L4.1");
    Set(StreamKind::Audio, audio, u"SamplingRate", u"48000 / 44100");
    Inform(u"XML");
    const std::string video_xml = Stream(StreamKind::Video);
    const std::string audio_xml = Stream(StreamKind::Audio);
    for (const std::string part :
         {"\r\n<Duration>1.2345</Duration>",
          "\r\n<Format_Profile>Main</Format_Profile>\r\n<Format_Level>5</Format_Level>"
          "\r\n<Format_Tier>High</Format_Tier>",
          "\r\n<Encoded_Library_Version>3</Encoded_Library_Version>", "<Title dt=\"binary.base64\">YQli</Title>"})
        EXPECT_TRUE(Contains(video_xml, part)) << part << "\n" << video_xml;
    for (const std::string part : {"<Duration>0.040</Duration>", "<SamplingRate>48000</SamplingRate>",
                                   "<Format_Profile>Main@L4.1</Format_Profile>"})
        EXPECT_TRUE(Contains(audio_xml, part)) << part << "\n" << audio_xml;

    // The placeholder takes the place of the base64 text, and the attribute that marks base64 goes
    // with it.
    Global_Config::Instance().Set_Option(u"SkipBinaryData", u"1");
    EXPECT_TRUE(Contains(Stream(StreamKind::Video), "<Title>(Binary data)</Title>"));
    // Cleared before the JSON part, which expects the base64 text again.
    Global_Config::Instance().Set_Option(u"SkipBinaryData", u"");

    Inform(u"JSON");
    const std::string json = Stream(StreamKind::Video);
    EXPECT_TRUE(Contains(json, "\"Duration\":\"1.2345\",\r\n")) << json;
    // JSON has no attributes, so an encoded value becomes an object that holds the type beside the
    // value.
    EXPECT_TRUE(Contains(json, "\"Title\":{\"@dt\":\"binary.base64\",\"#value\": \"YQli\"}")) << json;
}

// A value written as base64 (it holds a tab) keeps its backslash; a plain value keeps it too, escaped in JSON.
TEST_F(Report_Double, BackslashesSurviveBase64) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    // The four characters are a, a backslash, a tab and b. Their bytes 61 5C 09 62 give YVwJYg==;
    // a lost or doubled backslash would give other text.
    Set(StreamKind::General, general, u"Title", u"a\\\tb");
    Set(StreamKind::General, general, u"Comment", u"c:\\d");
    Inform(u"XML");
    const std::string xml = Stream(StreamKind::General);
    EXPECT_TRUE(Contains(xml, "<Title dt=\"binary.base64\">YVwJYg==</Title>")) << xml;
    EXPECT_TRUE(Contains(xml, "<Comment>c:\\d</Comment>")) << xml;
    Inform(u"JSON");
    const std::string json = Stream(StreamKind::General);
    EXPECT_TRUE(Contains(json, "\"#value\": \"YVwJYg==\"")) << json;
    // The C++ literal holds four backslashes, which are two in the JSON text and one once that is
    // parsed.
    EXPECT_TRUE(Contains(json, "\"Comment\":\"c:\\\\d\"")) << json;
}

// A field counted in milliseconds that holds a date (the start and end of a P2 clip's shoot) is written as the date,
// not as a number of seconds.
TEST_F(Report_Double, DatesInMillisecondFieldsStayDates) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"Duration_Start", u"2023-05-06T07:08:09+09:00");
    Set(StreamKind::General, general, u"Duration_End", u"2023-05-06 07:18:09");
    // The control: an ordinary number in the same block must still be turned into seconds,
    // 600.000.
    Set(StreamKind::General, general, u"Duration", u"600000");
    for (const char16_t* form : {u"XML", u"JSON"}) {
        Inform(form);
        const std::string text = Stream(StreamKind::General);
        for (const std::string part : {"2023-05-06T07:08:09+09:00", "2023-05-06 07:18:09", "600.000"})
            EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
        // What would appear if the leading year were taken as a count of milliseconds: 2023
        // divided by 1000.
        EXPECT_FALSE(Contains(text, "2.023")) << text;
    }
}

TEST_F(Report_Double, FieldOptionsChooseTheForms) {
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    // A defined field meant for people only, and one meant for XML only.
    const orbicle::Field_Definitions_Ref rows = Global_Config::Instance().Get_Field_Definitions(StreamKind::Video);
    WideString people;
    WideString machines;
    // Fields are found by their options, in column 3, and not by fixed names, so the test does not
    // depend on which fields carry them. The first match of each sort is kept.
    for (const vosk::WideStringList& row : *rows) {
        const WideString& options = row.Get_Item(3);
        if (people.empty() && options == u"Y NT") people = row.Get_Item(0);
        if (machines.empty() && options == u"N YTY") machines = row.Get_Item(0);
    }
    // Stops here if the definitions have no such field, since the checks below would then say
    // nothing about the options.
    ASSERT_FALSE(people.empty());
    ASSERT_FALSE(machines.empty());
    Set(StreamKind::Video, video, people, u"p");
    Set(StreamKind::Video, video, machines, u"m");
    // No defined row has this name, so it becomes an extra field with its own options, and it is
    // still expected inside the extra element.
    Set(StreamKind::Video, video, u"Short", u"s", u"N");
    Inform(u"XML");
    std::string xml = Stream(StreamKind::Video);
    EXPECT_FALSE(Contains(xml, ">p<"));
    EXPECT_TRUE(Contains(xml, ">m<"));
    EXPECT_TRUE(Contains(xml, "\r\n<extra>\r\n<Short>s</Short>\r\n</extra>")) << xml;
    // With this option the filter no longer applies, and the field meant for people shows up in
    // XML as well.
    Global_Config::Instance().Set_Option(u"Complete", u"1");
    xml = Stream(StreamKind::Video);
    EXPECT_TRUE(Contains(xml, ">p<") && Contains(xml, ">m<"));
}

TEST_F(Report_Double, SharedPrefixesNest) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    // Names are split at spaces, so "A B" and "A C" become B and C inside a group A. The group
    // takes the place of the plain A, whose own value is not in the expected text.
    Set(StreamKind::General, general, u"A", u"a");
    Set(StreamKind::General, general, u"A B", u"b");
    Set(StreamKind::General, general, u"A C", u"c");
    Set(StreamKind::General, general, u"D", u"d");
    Inform(u"XML");
    EXPECT_TRUE(Contains(Stream(StreamKind::General),
                         "\r\n<extra>\r\n<A>\r\n<B>b</B>\r\n<C>c</C>\r\n</A>\r\n<D>d</D>\r\n</extra>"))
        << Stream(StreamKind::General);
    Inform(u"JSON");
    // In JSON the group is an array with one object in it, not a bare object.
    EXPECT_TRUE(Contains(Stream(StreamKind::General), "\"extra\":{\"A\":[{\"B\":\"b\",\"C\":\"c\"}],\"D\":\"d\"}"))
        << Stream(StreamKind::General);
}

TEST_F(Report_Double, GroupsNestAtMostSixteenDeep) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    WideString name;
    // Each name extends the one before: N1, then N1 N2, up to twenty parts, so every level asks
    // for one more group.
    for (int level = 1; level <= 20; ++level) {
        if (level > 1) name += u" ";
        name += u"N" + vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(level));
        Set(StreamKind::General, general, name, u"v");
    }
    Inform(u"XML");
    // A stream block has no single root element, so one is added to make it a document that can be
    // parsed.
    const std::string xml = "<r>" + Stream(StreamKind::General) + "</r>";
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    int depth = 0;
    const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("extra");
    // Steps into the first child as long as that child has elements of its own, counting one group
    // per step. N17 holds only text, so the walk ends in N16 with a depth of 16.
    while (element->FirstChildElement() && element->FirstChildElement()->FirstChildElement()) {
        element = element->FirstChildElement();
        ++depth;
    }
    EXPECT_EQ(depth, 16);
    // The deeper names are written flat inside the sixteenth group.
    EXPECT_TRUE(Contains(xml, "<N17>v</N17>\r\n<N17_N18>v</N17_N18>\r\n<N17_N18_N19>v</N17_N18_N19>")) << xml;
}

TEST_F(Report_Double, ConformanceDetailsAsAttributes) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"ConformanceErrors", u"1");
    // Lists joined by plus signs are paired by position: frame 10 goes with offset 100 and frame
    // 20 with offset 200, which makes two elements. The single percentage is repeated on both.
    Set(StreamKind::General, general, u"ConformanceErrors General", u"5 (frame 10+20, offset 100+200 10%)");
    Set(StreamKind::General, general, u"ConformanceErrors Other", u"2 (frame 1, frame 2, <x 3)");
    Inform(u"xmlWithAttr");
    const std::string xml = Stream(StreamKind::General);
    EXPECT_TRUE(Contains(xml, "<General frame=\"10\" offset=\"100\" offset_percent=\"10%\">5</General>\r\n"
                              "<General frame=\"20\" offset=\"200\" offset_percent=\"10%\">5</General>"))
        << xml;
    // A repeated row name keeps its first value; a row name that is no XML name is made one.
    EXPECT_TRUE(Contains(xml, "<Other frame=\"1\" x=\"3\">2</Other>")) << xml;
}

TEST_F(Report_Double, TextHeadersLinesAndFullWidth) {
    Add_Stream(StreamKind::General);
    const std::uint64_t first = Add_Stream(StreamKind::Audio);
    Add_Stream(StreamKind::Audio);
    // The line break inside becomes " / ", which keeps the value on one line; the one at the end
    // is dropped.
    Set(StreamKind::Audio, first, u"Title", u"one\r\ntwo\n");
    const std::string text = Report();
    // Headers are numbered, from 1, because there are two audio streams.
    EXPECT_TRUE(Contains(text, "\r\nAudio #1\r\n")) << text;
    EXPECT_TRUE(Contains(text, "\r\nAudio #2\r\n"));
    EXPECT_TRUE(Contains(text, ": one / two\r\n"));
    Inform(u"CSV");
    EXPECT_TRUE(Contains(Report(), "\r\nAudio,1\r\n"));
    EXPECT_TRUE(Contains(Report(), "\r\nAudio,2\r\n"));

    Inform(u"");
    Global_Config::Instance().Set_Option(u"Language", u"  Language_ISO639;ja");
    const WideString wide = WideString().Decode_Utf8(Stream(StreamKind::Audio));
    // "Title" in full-width letters, each 0xFEE0 above its ASCII code (T is 0x54, so 0xFF34),
    // followed by the wide space U+3000 as padding.
    const std::u16string padded_title = u"\uFF34\uFF49\uFF54\uFF4C\uFF45\u3000";
    EXPECT_EQ(wide.rfind(padded_title, 0), 0u) << Stream(StreamKind::Audio);
}

TEST_F(Report_Double, HtmlEscapesNamesAndShowsCovers) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    Set(StreamKind::General, general, u"<b>", u"x & y");
    Set(StreamKind::General, general, u"Cover", u"Yes");
    // Two covers separated by a slash, which become two images. The first is cut at its quote, so
    // the text after it does not end up inside the src attribute.
    Set(StreamKind::General, general, u"Cover_Data", u"QUJD\"> / REVG");
    Global_Config::Instance().Set_Option(u"Cover_Data", u"base64");
    Inform(u"HTML");
    const std::string html = Report();
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // The closing tag and its line break are 9 characters.
    EXPECT_EQ(html.substr(html.size() - 9), "</html>\r\n");
    EXPECT_TRUE(Contains(html, "&lt;b&gt; :</td>\r\n        <td>x &amp; y</td>")) << html;
    EXPECT_TRUE(Contains(html, "src=\"data:;base64,QUJD\"> <img class=\"cover-image\" alt=\"Cover image preview\" "
                               "src=\"data:;base64,REVG\">"))
        << html;
}

TEST_F(Report_Double, VersionAndTimestampLines) {
    Add_Stream(StreamKind::General);
    // A clock fixed at 0 makes the time stamp predictable: the start of 1970 in UTC. TearDown
    // removes it again.
    orbicle::Set_Report_Clock([]() -> std::uint64_t { return 0; });
    Global_Config::Instance().Set_Option(u"Inform_Version", u"1");
    Global_Config::Instance().Set_Option(u"Inform_Timestamp", u"1");
    const std::string text = Report();
    // The last two lines: a name padded to the 40-character column, the separator and the value.
    const std::string created = " : UTC 1970-01-01 00:00:00\r\n";
    const std::string version = " : OrbicleLib - v26.10\r\n";
    // Makes sure that the subtractions below cannot go under zero, which would wrap round to a
    // huge position.
    ASSERT_GT(text.size(), 80 + created.size() + version.size());
    const std::string last = text.substr(text.size() - 40 - created.size());
    // Counted from the end, the last line takes 40 + 28 = 68 characters and the one before it 40 +
    // 24 = 64, so this piece starts 132 from the end and stops where the last line begins.
    const std::string before = text.substr(text.size() - 80 - created.size() - version.size(), 40 + version.size());
    EXPECT_EQ(last.substr(40), created) << text;
    EXPECT_EQ(before.substr(40), version) << text;
}

TEST_F(Report_Double, Templates) {
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    Set(StreamKind::Video, video, u"Width", u"720");
    // Looks like a template itself: it has to be inserted as it stands, not expanded a second time
    // into 720.
    Set(StreamKind::Video, video, u"Title", u"%Width% (x)");
    // Height is never set, so a condition on it takes the second choice and a bracketed part that
    // uses it vanishes. Constructs left unclosed are plain text, yet complete field names inside
    // them are still filled in: "$if(%Width%,never" gives "$if(720,never".
    const struct {
        const char16_t* Section;
        const char* Expected;
    } cases[] = {
        {u"$if(%Height%,yes,no)", "no"},
        {u"$if(%Width%,w=%Width%,no)", "w=720"},
        {u"$if(%Width%,%Title%,no)", "%Width% (x)"},
        {u"a[ h=%Height% ]b[ w=%Width% ]", "ab w=720 "},
        {u"\\\\x\\[", "\\x["},
        {u"%Title%|%Width", "%Width% (x)|%Width"},
        {u"%Width%$if(%Width%,never", "720$if(720,never"},
        {u"[%Width%", "[720"},
    };
    for (const auto& c : cases) {
        Inform(WideString(u"Video;") + c.Section);
        // Composed directly because the Stream helper passes false as the last argument.
        EXPECT_EQ(U8(orbicle::Compose_Stream_Report(*Analysis, StreamKind::Video, 0, true)), c.Expected)
            << U8(c.Section);
    }
    Inform(u"Video;%Width%\\n\r\nGeneral_Begin;[\r\nGeneral_End;]");
    Add_Stream(StreamKind::General);
    // The order is that of the kinds and not of the template lines or of adding: General's begin
    // and end texts come first, with nothing between them as it has no section of its own, then
    // the video line.
    EXPECT_EQ(Report(), "[]720\r\n");
}

TEST_F(Report_Double, TimecodeXmlFromRecords) {
    const std::uint64_t general = Add_Stream(StreamKind::General);
    const std::uint64_t video = Add_Stream(StreamKind::Video);
    const std::uint64_t other = Add_Stream(StreamKind::Other);
    Set(StreamKind::General, general, u"CompleteName", u"a&b.dv");
    Set(StreamKind::General, general, u"Format", u"DV");
    // The video rate, written as 25/1, is given to a timecode stream that states none; record 2
    // brings its own rate of 30 and keeps it.
    Set(StreamKind::Video, video, u"FrameRate_Num", u"25");
    Set(StreamKind::Video, video, u"FrameRate_Den", u"1");
    // Matches the id in the attributes of record 1, which is how that element gets its source
    // "Subcode". No stream has the ID 8, so the second element has no source.
    Set(StreamKind::Other, other, u"ID", u"7");
    Set(StreamKind::Other, other, u"TimeCode_Source", u"Subcode");
    Analysis->Config.Set_File_ParseSpeed(0.5F);
    Analysis->Config.TimeCode_Report_Store = std::make_unique<std::map<std::string, orbicle::Timecode_Stream_Record>>();
    auto& records = *Analysis->Config.TimeCode_Report_Store;
    const auto record = [](const char* content, std::uint64_t frames, const char* attributes, const char* closing) {
        orbicle::Timecode_Stream_Record r;
        r.Content_Text = content;
        r.Frame_Count = frames;
        r.Attribute_Text = attributes;
        r.Closing_Attribute_Text = closing;
        return r;
    };
    records["1"] = record("    <tc>1</tc>\n", 3, " id=\"7\"", " start=\"x\"");
    // With no content the element closes itself instead of having a separate end tag.
    records["2"] = record("", 4, " id=\"8\" frame_rate=\"30\"", "");
    const std::string xml = U8(orbicle::Compose_Library_Report(*Analysis));
    EXPECT_EQ(xml, "<media full=\"0\" ref=\"a&amp;b.dv\" format=\"DV\">\n"
                   "  <timecode_stream id=\"7\" frame_rate=\"25/1\" source=\"Subcode\" frame_count=\"3\" start=\"x\">\n"
                   "    <tc>1</tc>\n  </timecode_stream>\n"
                   "  <timecode_stream id=\"8\" frame_rate=\"30\" frame_count=\"4\"/>\n</media>");
    // With two video streams there is no single rate to take, so the element must no longer state
    // one.
    Add_Stream(StreamKind::Video);
    EXPECT_FALSE(Contains(U8(orbicle::Compose_Library_Report(*Analysis)), "25/1"));
}

TEST_F(Report_Double, InformFieldIsTheStreamBlock) {
    Add_Stream(StreamKind::General);
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"Format", u"PCM");
    // Asking for this field composes the block of the stream in the current form. It has to come
    // before the last check, which looks for the stored result.
    const WideString block = Analysis->Get_Field_By_Name(StreamKind::Audio, 0, u"Inform");
    EXPECT_EQ(U8(block), Stream(StreamKind::Audio));
    EXPECT_TRUE(Contains(Report(), "Audio\r\n" + U8(block)));
    // Reads the stream's own row directly, to show that the composed block was also kept there.
    EXPECT_EQ(Analysis->Streams[orbicle::Index_Of(StreamKind::Audio)][0].Get_Item(
                  Global_Config::Instance().Get_Field_Definitions(StreamKind::Audio)->Find_Row(u"Inform", 0)),
              block);
}

TEST_F(Report_Double, FixedAnswers) {
    Add_Stream(StreamKind::General);
    Inform(u"Quorfa");
    EXPECT_EQ(Report(), "Quorfa is disabled due to its non-free licensing.");
    // "Details" with a level asks for the trace (none for this analysis) whatever the form; level 0 ends it.
    Inform(u"Details;1");
    EXPECT_EQ(U8(orbicle::Compose_Library_Report(*Analysis)), "");
    Inform(u"Details;0");
    for (const char16_t* name : {u"EBUCore", u"FIMS", u"MPEG-7", u"PBCore_2.1", u"NISO_Z39.87"}) {
        Inform(name);
        // Comparing the first five characters also fails on an empty or shorter answer, so an
        // empty report cannot pass.
        EXPECT_EQ(U8(orbicle::Compose_Library_Report(*Analysis)).compare(0, 5, "<?xml"), 0);
    }
}

} // namespace stream_report_test
