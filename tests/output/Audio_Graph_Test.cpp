// The audio-metadata graph: DOT text from filled Audio fields, node labels, and SVG through Graphviz when the
// libraries are installed (the SVG checks are skipped without them).
#include "Report_Double.h"

#include "config/Graph_Renderer.h"
#include "output/Audio_Graph.h"

#include <tinyxml2.h>

#include <regex>
#include <thread>
#include <vector>

namespace audio_graph_test {

using namespace report_test;

// Graphviz and the font and drawing libraries it loads keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its plain C name, which extern "C" gives it even
    // inside the namespace. Each "leak:" pattern is matched as a substring of the names in an
    // allocation's stack, so "libgvplugin", written without an ending, covers the plugins that
    // share that prefix.
    return "leak:libgvc.so\nleak:libcgraph.so\nleak:libgvplugin\nleak:libfontconfig.so\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libpango\nleak:libcairo.so\nleak:libltdl.so\nleak:libexpat.so\n";
}

namespace {

// Ends inside an open bold label, so whoever uses it has to append the title and then the closing
// of the bold text and of the label, or the expected DOT text is cut short.
constexpr char Frame_Start[] =
    "graph {\n    color=\"#1565c0\"\n    fontcolor=\"#1565c0\"\n    labelloc=t\n    label=<<b>";
// Starts with its own line break and ends without one, as the lines of the graph do. The tests
// therefore append a line break and the closing brace right after it.
constexpr char Message_Line[] = "\n    message [shape=plaintext, fontcolor=\"#1565c0\", label=<<b>Graphs are currently "
                                "available for AC-4, MPEG-H, Dolby ED2, IAB and ADM formats.</b>>]";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa". The searched parts used here cannot overlap themselves, which makes the result the
// plain number of occurrences.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Turns "surface12" into "surface", so two renderings of one graph can be compared as text
// although their numbering differs.
std::string Without_Surface_Numbers(const std::string& svg) {
    return std::regex_replace(svg, std::regex("surface[0-9]+"), "surface");
}

class Audio_Graph : public Report_Double {
protected:
    // The options and the library names belong to the process, not to the fixture, so a test that
    // switched a level on or named an absent library would otherwise change the tests that run
    // after it.
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        config.Set_Graph_Adm_ShowTrackUIDs(false);
        config.Set_Graph_Adm_ShowChannelFormats(false);
        orbicle::Set_Graphviz_Library_Names("libgvc.so.6", "libcgraph.so.6");
        Report_Double::TearDown();
    }
    // An extra Audio field named as the parsers name them, its translated name being its name.
    void Field(std::uint64_t stream, const WideString& name, const WideString& value,
               const WideString& flags = u"Y YTY") {
        // Looks for the name first, so a second call for the same field replaces its value instead
        // of adding a row. Tests use this to raise the "NumberOfObjects" that Add_Adm has set to
        // 1. The flags argument takes effect for a new row; an existing row keeps the flags it
        // has.
        vosk::WideStringTable& extras = Analysis->Stream_Extras[orbicle::Index_Of(StreamKind::Audio)][stream];
        const std::uint64_t row = extras.Find_Row(name, orbicle::Index_Of(InfoColumn::Name));
        if (row != vosk::WideStringList::No_Index) {
            extras[row].Get_Item_Growing(orbicle::Index_Of(InfoColumn::Value)) = value;
            return;
        }
        // The line after this one takes the last extra row to be the field just set, so nothing
        // may add a row between the two.
        Set(StreamKind::Audio, stream, name, value, flags);
        extras.back().Get_Item_Growing(orbicle::Index_Of(InfoColumn::Name_Translated)) = name;
    }
    // One programme, one content, one object, linked in that order.
    std::uint64_t Add_Adm() {
        // The positions in the "LinkedTo" fields count from 0, as the numbers in the node names
        // do: "Programme0 LinkedTo_Content_Pos" with 0 points to Content0. Object0 has no link of
        // its own, so the chain gives two edges.
        const std::uint64_t audio = Add_Stream(StreamKind::Audio);
        Set(StreamKind::Audio, audio, u"Format", u"PCM");
        Field(audio, u"Metadata_Format", u"ADM, Version 1");
        Field(audio, u"NumberOfProgrammes", u"1");
        Field(audio, u"NumberOfContents", u"1");
        Field(audio, u"NumberOfObjects", u"1");
        Field(audio, u"Programme0", u"Main");
        Field(audio, u"Programme0 LinkedTo_Content_Pos", u"0");
        Field(audio, u"Content0", u"Dialogue");
        Field(audio, u"Content0 LinkedTo_Object_Pos", u"0");
        Field(audio, u"Object0", u"Voice");
        return audio;
    }
    // Presentation0 links both to the group and straight to the substream. Which of the two links
    // is drawn depends on the version, so one set of fields serves both layouts; an empty version
    // leaves "Format_Version" unset.
    std::uint64_t Add_Ac4(const WideString& version) {
        const std::uint64_t audio = Add_Stream(StreamKind::Audio);
        Set(StreamKind::Audio, audio, u"Format", u"AC-4");
        if (!version.empty()) Set(StreamKind::Audio, audio, u"Format_Version", version);
        Field(audio, u"NumberOfPresentations", u"1");
        Field(audio, u"Presentation0", u"Yes");
        Field(audio, u"Presentation0 LinkedTo_Group_Pos", u"0");
        Field(audio, u"Presentation0 LinkedTo_Substream_Pos", u"0");
        Field(audio, u"NumberOfGroups", u"1");
        Field(audio, u"Group0", u"Yes");
        Field(audio, u"Group0 LinkedTo_Substream_Pos", u"0");
        Field(audio, u"NumberOfSubstreams", u"1");
        Field(audio, u"Substream0", u"Yes");
        return audio;
    }
    // Fixes the four colours so that expected labels can be written out: black text on #c5cae9 in
    // the rows, white text on #303f9f in the heading.
    std::string Label(std::uint64_t stream, const WideString& node, bool suppress_yes = true,
                      const WideString& format = u"ADM") {
        return U8(orbicle::Format_Graph_Node_Label(*Analysis, StreamKind::Audio, stream, node, format, u"#000000",
                                                   u"#c5cae9", u"#ffffff", u"#303f9f", suppress_yes));
    }
    // The selector picks the format to draw. The tests use 0 for all of them, 1 for AC-4, 2 for
    // Dolby ED2 and 4 for MPEG-H; the last argument, false, asks for DOT text.
    std::string Dot(std::uint8_t selector = 0) { return U8(orbicle::Compose_Graph_Report(*Analysis, selector, false)); }
};

TEST_F(Audio_Graph, DvWithoutObjectAudioGivesTheMessage) {
    std::string expected = Frame_Start;
    expected += "ffmpeg-pal-3.dv</b>>";
    expected += Message_Line;
    expected += "\n}";
    orbicle::Orbicle_Internal analysis;
    ASSERT_EQ(analysis.Open_File(WideString().Decode_Utf8(TRELVOX_FIXTURES "/ffmpeg-pal-3.dv")), 1u);
    EXPECT_EQ(U8(orbicle::Compose_Graph_Report(analysis, 0, false)), expected);
    Inform(u"Graph_Dot");
    // The report chosen by name through Inform has to be the same text as the direct call above,
    // so both ways into the graph are held to one expectation.
    EXPECT_EQ(U8(orbicle::Compose_Library_Report(analysis)), expected);

    // No file name: a blank title.
    EXPECT_EQ(Dot(), std::string(Frame_Start) + "&nbsp;</b>>" + Message_Line + "\n}");
}

TEST_F(Audio_Graph, OneAdmStreamLineByLine) {
    Add_Adm();
    const std::string head = std::string(Frame_Start) + "&nbsp;</b>>";
    std::string expected = head + "\n    subgraph cluster_0 {\n        label=<<b>Audio (PCM)</b>>";
    struct Node {
        const char* Name;
        const char16_t* Header;
        const char16_t* Cell;
    };
    // The levels follow the links from programme to object, and each has its own pair of heading
    // and cell colours. The label comes from the function under test, so this case checks the
    // frame around the labels; NodeLabels checks their content.
    for (const Node& node : {Node{"Programme0", u"#303f9f", u"#c5cae9"}, Node{"Content0", u"#1976d2", u"#bbdefb"},
                             Node{"Object0", u"#0288d1", u"#b3e5fc"}}) {
        expected += "\n        rank=same {\n            Audio_";
        expected += node.Name;
        expected += " [\n                shape=plaintext\n                label=<";
        expected +=
            U8(orbicle::Format_Graph_Node_Label(*Analysis, StreamKind::Audio, 0, WideString().Decode_Utf8(node.Name),
                                                u"ADM", u"#000000", node.Cell, u"#ffffff", node.Header, true));
        expected += ">\n            ]\n        }";
    }
    // The last rank block holds no node. It is still part of the text, so it has to be expected
    // here.
    expected += "\n        rank=same {\n        }";
    // Edges come after the nodes and take the cell colour of the node they start from: #c5cae9
    // from the programme, #bbdefb from the content.
    expected += "\n        Audio_Programme0--Audio_Content0 [color=\"#c5cae9\"]";
    expected += "\n        Audio_Content0--Audio_Object0 [color=\"#bbdefb\"]";
    expected += "\n    }\n}";
    EXPECT_EQ(Dot(), expected);
}

TEST_F(Audio_Graph, AdmNodesRunDownAndOptionsShowLevels) {
    const std::uint64_t audio = Add_Adm();
    // Replaces the count of 1 from Add_Adm. Without the new count Object1 would lie beyond the
    // announced number of objects.
    Field(audio, u"NumberOfObjects", u"2");
    Field(audio, u"Object1", u"Music");
    Field(audio, u"NumberOfStreamFormats", u"1");
    Field(audio, u"StreamFormat0", u"PCM");
    Field(audio, u"StreamFormat0 LinkedTo_ChannelFormat_Pos", u"3");
    std::string dot = Dot();
    // Objects are written from the highest number down, so Object1 stands before Object0.
    EXPECT_LT(dot.find("Audio_Object1 ["), dot.find("Audio_Object0 ["));
    EXPECT_FALSE(Contains(dot, "StreamFormat"));

    // Stream formats shown without channel formats: an edge to a node that no line declares.
    Global_Config::Instance().Set_Graph_Adm_ShowTrackUIDs(true);
    dot = Dot();
    EXPECT_TRUE(Contains(dot, "Audio_StreamFormat0 [")) << dot;
    EXPECT_TRUE(Contains(dot, "Audio_StreamFormat0--Audio_ChannelFormat3 [color=\"#c8e6c9\"]"));
    // The line break in the searched text matters. The edge line also contains
    // "Audio_ChannelFormat3 [" followed by its colour, and only a declaration goes on to a new
    // line after the bracket.
    EXPECT_FALSE(Contains(dot, "Audio_ChannelFormat3 [\n"));
    EXPECT_EQ(Count(dot, "rank=same {"), 7u);
}

TEST_F(Audio_Graph, Ac4VersionChoosesTheGroupLevel) {
    // Two streams with the same links, one with a version and one without. With more than one
    // audio stream the node names carry the stream's number from 1, hence Audio1 and Audio2 below
    // instead of plain Audio.
    Add_Ac4(u"Version 2");
    Add_Ac4(u"");
    const std::string dot = Dot(1);
    const std::size_t second = dot.find("subgraph cluster_1");
    // Has to stop the test on failure, because substr would throw when given npos as its start.
    ASSERT_NE(second, std::string::npos);
    const std::string first_cluster = dot.substr(0, second);
    const std::string second_cluster = dot.substr(second);
    EXPECT_TRUE(Contains(first_cluster, "Audio1_Group0 [")) << first_cluster;
    EXPECT_TRUE(Contains(first_cluster, "Audio1_Presentation0--Audio1_Group0 [color=\"#c5cae9\"]"));
    EXPECT_TRUE(Contains(first_cluster, "Audio1_Group0--Audio1_Substream0 [color=\"#bbdefb\"]"));
    // An edge to the group would contain "Group0 [" as well, so this rules out both the node and a
    // link to it, although the stream has a Group0 field.
    EXPECT_FALSE(Contains(second_cluster, "Group0 ["));
    EXPECT_TRUE(Contains(second_cluster, "Audio2_Presentation0--Audio2_Substream0 [color=\"#c5cae9\"]"));
    EXPECT_TRUE(Contains(dot, "label=<<b>Audio  #1 (AC-4)</b>>")) << dot;
}

TEST_F(Audio_Graph, Ed2TargetsLinkBedsAndAlternatives) {
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"Format", u"Dolby ED2");
    Field(audio, u"NumberOfPresentations", u"1");
    Field(audio, u"Presentation0", u"Yes");
    Field(audio, u"Presentation0 NumberOfTargets", u"1");
    Field(audio, u"Presentation0 Target0", u"Yes");
    // The plus sign separates two links. "0" is bed 0 as a whole, and "1-2" is alternative 2 of
    // bed 1, which the DOT text writes as a port of the bed's node: Audio_Bed1:Alt2.
    Field(audio, u"Presentation0 Target0 LinkedTo_Bed_Pos", u"0 + 1-2");
    Field(audio, u"NumberOfBeds", u"2");
    // Three alternatives are numbered 0 to 2, so the link to alternative 2 above is the last one
    // in range.
    Field(audio, u"Bed1 NumberOfAlts", u"3");
    const std::string dot = Dot(2);
    EXPECT_TRUE(Contains(dot, "Audio_Presentation0--Audio_Presentation0_Target0 [color=\"#c5cae9\"]")) << dot;
    EXPECT_TRUE(Contains(dot, "Audio_Presentation0_Target0--Audio_Bed0 [color=\"#bbdefb\"]"));
    EXPECT_TRUE(Contains(dot, "Audio_Presentation0_Target0--Audio_Bed1:Alt2 [color=\"#bbdefb\"]"));
    EXPECT_TRUE(Contains(dot, "Audio_Bed1--Audio_Bed1_Alt2 [color=\"#b3e5fc\"]"));
    // A target heads with "Yes", a presentation does not.
    EXPECT_TRUE(Contains(dot, "<b>Presentation0 Target0</b><br/>Yes</font>"));
    EXPECT_TRUE(Contains(dot, "<b>Presentation0</b></font>"));
    EXPECT_EQ(Count(dot, "rank=same {"), 6u);
}

TEST_F(Audio_Graph, SelectorsChooseTheirMembers) {
    Add_Adm();
    Add_Ac4(u"Version 2");
    const std::string all = Dot(0);
    EXPECT_TRUE(Contains(all, "subgraph cluster_0 {") && Contains(all, "subgraph cluster_1 {"));
    EXPECT_TRUE(Contains(all, "Audio1_Programme0 [") && Contains(all, "Audio2_Substream0 ["));

    struct Case {
        const char16_t* Name;
        bool Adm;
        bool Ac4;
    };
    // The AC-4 stream keeps the name Audio2 when the ADM stream is not drawn: the number is its
    // place among the audio streams, not among the drawn ones. The message appears exactly when a
    // selector finds nothing to draw.
    for (const Case& test : {Case{u"Graph_Adm_Dot", true, false}, Case{u"Graph_Ac4_Dot", false, true},
                             Case{u"Graph_Ed2_Dot", false, false}, Case{u"Graph_Mpegh3da_Dot", false, false}}) {
        Inform(test.Name);
        const std::string dot = U8(orbicle::Compose_Library_Report(*Analysis));
        EXPECT_EQ(Contains(dot, "Audio1_Programme0 ["), test.Adm) << U8(test.Name);
        EXPECT_EQ(Contains(dot, "Audio2_Substream0 ["), test.Ac4) << U8(test.Name);
        EXPECT_EQ(Contains(dot, "message [shape"), !test.Adm && !test.Ac4) << U8(test.Name);
    }
}

TEST_F(Audio_Graph, MpeghLevelsAndLinks) {
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Set(StreamKind::Audio, audio, u"Format", u"MPEG-H 3D Audio");
    Field(audio, u"SwitchGroupCount", u"1");
    // One field with two positions gives two edges. MPEG-H names its counts "GroupCount" and the
    // like, where the other formats use "NumberOfGroups".
    Field(audio, u"SwitchGroup0 LinkedTo_Group_Pos", u"0 + 1");
    Field(audio, u"GroupCount", u"2");
    Field(audio, u"Group1 LinkedTo_SignalGroup_Pos", u"0");
    Field(audio, u"SignalGroupCount", u"1");
    const std::string dot = Dot(4);
    for (const char* edge : {"Audio_SwitchGroup0--Audio_Group0 [color=\"#c5cae9\"]",
                             "Audio_SwitchGroup0--Audio_Group1 [color=\"#c5cae9\"]",
                             "Audio_Group1--Audio_SignalGroup0 [color=\"#bbdefb\"]"})
        EXPECT_TRUE(Contains(dot, edge)) << edge << "\n" << dot;
}

TEST_F(Audio_Graph, NodeLabels) {
    const std::uint64_t audio = Add_Stream(StreamKind::Audio);
    Field(audio, u"Object0", u"Yes");
    // In the heading " / " and the opening bracket become line breaks and the closing bracket
    // goes, so this reads Voice, Main and en on three lines. The blank before the bracket stays
    // behind "Main".
    Field(audio, u"Object1", u"Voice / Main (en)");
    Field(audio, u"Object1 Language", u"en / fr");
    Field(audio, u"Object1 Gain Detail", u"deep");          // a sub-sub-field: no row
    Field(audio, u"Object1 LinkedTo_PackFormat_Pos", u"0"); // links and titles: no row
    Field(audio, u"Object1 Title", u"t");
    // The flags keep this field out of the ordinary label; the "Complete" option set further down
    // brings it in, but not the empty field or the sub-sub-field.
    Field(audio, u"Object1 Hidden", u"h", u"N NT");
    Field(audio, u"Object1 Empty", u"");
    Field(audio, u"Object2", u"a<b & \"c\"");
    Field(audio, u"Object2 Note", u"x<y");

    const std::string head = "<table border='0' cellborder='0' cellspacing='0'><tr><td colspan='2' "
                             "bgcolor='#303f9f'><font color='#ffffff'><b>";
    EXPECT_EQ(Label(audio, u"Object0"), head + "Object0</b></font></td></tr></table>");
    EXPECT_EQ(Label(audio, u"Object0", false), head + "Object0</b><br/>Yes</font></td></tr></table>");
    // The cell's port is the field name without the node name, so edges can end at a row. A value
    // with " / " is split into lines that are aligned to the left one by one.
    const std::string row = "<tr><td align='text' bgcolor='#c5cae9' port='Language'><font color='#000000'>Object1 "
                            "Language</font><br align='left'/></td><td align='text' bgcolor='#c5cae9'><font "
                            "color='#000000'>en<br align='left'/>fr</font><br align='left'/></td></tr>";
    EXPECT_EQ(Label(audio, u"Object1"),
              head + "Object1</b><br/>Voice<br/>Main <br/>en</font></td></tr>" + row + "</table>");
    Global_Config::Instance().Set_Option(u"Complete", u"1");
    EXPECT_TRUE(Contains(Label(audio, u"Object1"), "port='Hidden'"));
    EXPECT_FALSE(Contains(Label(audio, u"Object1"), "port='Gain'"));
    EXPECT_FALSE(Contains(Label(audio, u"Object1"), "port='Empty'"));
    EXPECT_EQ(Label(audio, u"Object2"),
              head + "Object2</b><br/>a&lt;b &amp; &quot;c&quot;</font></td></tr><tr><td "
                     "align='text' bgcolor='#c5cae9' port='Note'><font color='#000000'>Object2 "
                     "Note</font><br align='left'/></td><td align='text' bgcolor='#c5cae9'><font "
                     "color='#000000'>x&lt;y</font><br align='left'/></td></tr></table>");
}

TEST_F(Audio_Graph, HugeCountsEndAtOnce) {
    const std::uint64_t audio = Add_Adm();
    // A count far beyond the fields present must not drive the loop. The objects stop at the
    // number of fields in the stream, and Programme0 and Content0 add the 2 in the expected sum.
    Field(audio, u"NumberOfObjects", u"1000000000000");
    const std::string dot = Dot();
    const std::uint64_t fields = Analysis->Get_Stream_Count(StreamKind::Audio, audio);
    EXPECT_EQ(Count(dot, "shape=plaintext"), 2 + fields);
}

TEST_F(Audio_Graph, ExpandSubsStateIsKept) {
    Add_Adm();
    // Both values are tried because a report that put back a fixed value would pass with one of
    // them and fail with the other.
    for (const bool on : {true, false}) {
        Analysis->Config.Set_File_ExpandSubs(on);
        Dot();
        orbicle::Compose_Graph_Report(*Analysis, 0, true);
        EXPECT_EQ(Analysis->Config.Get_File_ExpandSubs(), on);
    }
}

TEST_F(Audio_Graph, MissingLibrariesGiveNoSvg) {
    // With the first library missing, the state query answers "0" and the SVG report is empty text
    // rather than an error.
    orbicle::Set_Graphviz_Library_Names("libtrelvox-absent-gvc.so.6", "libcgraph.so.6");
    EXPECT_EQ(Global_Config::Instance().Set_Option(u"info_graph_svg_plugin_state", {}), u"0");
    Add_Adm();
    Inform(u"Graph_Svg");
    EXPECT_EQ(U8(orbicle::Compose_Library_Report(*Analysis)), "");
    // A context library without its graph library leaves nothing loaded; the next call with both loads them.
    orbicle::Set_Graphviz_Library_Names("libgvc.so.6", "libtrelvox-absent-cgraph.so.6");
    EXPECT_FALSE(orbicle::Load_Graphviz());
    orbicle::Set_Graphviz_Library_Names("libgvc.so.6", "libcgraph.so.6");
    if (!orbicle::Load_Graphviz()) GTEST_SKIP() << "Graphviz is not installed";
    EXPECT_EQ(Global_Config::Instance().Set_Option(u"info_graph_svg_plugin_state", {}), u"1");
}

TEST_F(Audio_Graph, SvgFromGraphviz) {
    if (!orbicle::Load_Graphviz()) GTEST_SKIP() << "Graphviz is not installed";
    const std::uint64_t audio = Add_Adm();
    // The value has the characters that XML reserves, so the parse below fails if one of them
    // reaches the SVG unescaped.
    Field(audio, u"Object0 Note", u"a<b & \"c\" 'd'");
    Inform(u"Graph_Svg");
    const std::string svg = U8(orbicle::Compose_Library_Report(*Analysis));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << svg;
    ASSERT_NE(document.FirstChildElement("svg"), nullptr);

    // DOT text that breaks off in the middle gives an empty result, the same as empty input.
    EXPECT_EQ(U8(orbicle::Render_Graph_Svg(u"graph { a -- ")), "");
    EXPECT_EQ(U8(orbicle::Render_Graph_Svg(u"")), "");
}

TEST_F(Audio_Graph, ThreadsRenderingAtFirstUseAgree) {
    orbicle::Set_Graphviz_Library_Names("libgvc.so.6", "libcgraph.so.6"); // nothing loaded
    const WideString dot = u"graph {\n    a -- b\n}";
    // The vector gets its full size before the threads start, so the references they hold stay
    // valid, and each thread writes to its own element without a lock. The results are read after
    // the joins.
    std::vector<WideString> results(8);
    std::vector<std::thread> threads;
    for (WideString& result : results)
        threads.emplace_back([&result, &dot] { result = orbicle::Render_Graph_Svg(dot); });
    for (std::thread& thread : threads)
        thread.join();
    if (results[0].empty()) GTEST_SKIP() << "Graphviz is not installed";
    // The renderer numbers its surfaces through the process, so the texts differ in those numbers only.
    for (const WideString& result : results) {
        const std::string svg = U8(result);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS);
        EXPECT_NE(document.FirstChildElement("svg"), nullptr);
        EXPECT_EQ(Without_Surface_Numbers(svg), Without_Surface_Numbers(U8(results[0])));
    }
}

} // namespace

} // namespace audio_graph_test
