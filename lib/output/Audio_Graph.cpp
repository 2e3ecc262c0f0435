// The audio-metadata graph. Every element of a metadata level is a node drawn as a table of its fields: the node
// field ("Programme0", "Presentation1 Target0") heads it, its direct sub-fields fill the rows, and its link fields
// ("Content0 LinkedTo_Object_Pos": positions joined by " + ") become edges to the nodes of other levels.
#include "output/Audio_Graph.h"

#include "output/Output_Writers.h"

#include "config/Global_Config.h"
#include "config/Graph_Renderer.h"
#include "core/Orbicle_Internal.h"

#include "WideStringList.h"

#include <algorithm>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

struct Graph_Colours {
    const char16_t* Header_Background;
    const char16_t* Header_Text;
    const char16_t* Cell_Background;
    const char16_t* Cell_Text;
};

struct Graph_Link {
    const char16_t* Suffix; // after the node field: " LinkedTo_Content_Pos"
    const char16_t* Target; // before the item: "_Content"
    const char16_t* Attribute;
};

struct Graph_Level {
    const char16_t* Count_Field;
    const char16_t* Base_Name;
    Graph_Colours Colours;
    std::vector<Graph_Link> Links;
};

struct Graph_Edge {
    WideString From;
    WideString To;
    WideString Attribute;
};

constexpr Graph_Colours Colours_1 = {u"#303f9f", u"#ffffff", u"#c5cae9", u"#000000"};
constexpr Graph_Colours Colours_2 = {u"#1976d2", u"#ffffff", u"#bbdefb", u"#000000"};
constexpr Graph_Colours Colours_3 = {u"#0288d1", u"#ffffff", u"#b3e5fc", u"#000000"};

constexpr char16_t Graph_Message[] =
    u"message [shape=plaintext, fontcolor=\"#1565c0\", label=<<b>Graphs are currently available for AC-4, MPEG-H, "
    u"Dolby ED2, IAB and ADM formats.</b>>]";

WideString Number(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

bool Begins_With(const WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// One stream's subgraph: the cluster opening, the rank blocks with their nodes, the edges gathered on the way.
class Subgraph_Writer {
public:
    Subgraph_Writer(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level, const char16_t* format_name)
        : Analysis(analysis), Stream(stream), Level(level), Format_Name(format_name),
          Field_Count(analysis.Get_Stream_Count(StreamKind::Audio, stream)) {}

    WideString Field(const WideString& name) { return Analysis.Get_Field_By_Name(StreamKind::Audio, Stream, name); }

    // A count read from the stream. Each element needs a node field of its own, so no level can have more elements
    // than the stream has fields, whatever a count says.
    std::uint64_t Count(const WideString& field) {
        return std::min<std::uint64_t>(Field(field).Parse_Int64u(), Field_Count);
    }

    void Open() {
        Prefix = Field(u"StreamKind");
        Prefix += Field(u"StreamKindPos");
        Text += Newline_Indent(Level);
        Text += u"subgraph cluster_";
        Text += Number(Stream);
        Text += u" {";
        WideString label = Field(u"StreamKind/String");
        const WideString position = Field(u"StreamKindPos");
        if (!position.empty()) {
            label += u' ';
            label += Global_Config::Instance().Translate(u"  Config_Text_NumberTag");
            label += position;
        }
        Line(1, u"label=<<b>");
        Text += Escape_Xml_Text_Wide(label);
        Text += u" (";
        Text += Escape_Xml_Text_Wide(Field(u"Format"));
        Text += u")</b>>";
    }

    void Rank_Open() { Line(1, u"rank=same {"); }
    void Rank_Close() { Line(1, u"}"); }

    // A level with a count field of its own: its rank block, nodes from the highest index down, their links.
    void Write_Level(const Graph_Level& level) {
        Rank_Open();
        const std::uint64_t count = Count(level.Count_Field);
        if (count) Any_Element = true;
        for (std::uint64_t i = count; i-- > 0;) {
            WideString element = level.Base_Name;
            element += Number(i);
            Node(element, element, level.Colours, true);
            Links(element, element, level.Links);
        }
        Rank_Close();
    }

    void Node(const WideString& element, const WideString& node_field, const Graph_Colours& colours,
              bool suppress_yes) {
        Line(2, Prefix);
        Text += u'_';
        Text += element;
        Text += u" [";
        Line(3, u"shape=plaintext");
        Line(3, u"label=<");
        Text += Format_Graph_Node_Label(Analysis, StreamKind::Audio, Stream, node_field, Format_Name, colours.Cell_Text,
                                        colours.Cell_Background, colours.Header_Text, colours.Header_Background,
                                        suppress_yes);
        Text += u'>';
        Line(2, u"]");
    }

    // One edge per item of each link field of the node.
    void Links(const WideString& element, const WideString& node_field, const std::vector<Graph_Link>& links) {
        for (const Graph_Link& link : links) {
            WideString name = node_field;
            name += link.Suffix;
            for (const WideString& item : Items(Field(name))) {
                WideString to = Prefix;
                to += link.Target;
                to += item;
                Edge(element, std::move(to), link.Attribute);
            }
        }
    }

    static vosk::WideStringList Items(const WideString& value) {
        vosk::WideStringList items;
        items.Set_Separator(0, u" + ");
        if (!value.empty()) items.Split_Text(value);
        return items;
    }

    void Edge(const WideString& from_element, WideString to, const char16_t* attribute) {
        WideString from = Prefix;
        from += u'_';
        from += from_element;
        Edges.push_back({std::move(from), std::move(to), attribute});
    }

    void Mark_Element() { Any_Element = true; }

    WideString Finish() {
        for (const Graph_Edge& edge : Edges) {
            Line(1, edge.From);
            Text += u"--";
            Text += edge.To;
            Text += u' ';
            Text += edge.Attribute;
        }
        Edges.clear();
        Text += Newline_Indent(Level);
        Text += u'}';
        if (!Any_Element) return {};
        return std::move(Text);
    }

    Orbicle_Internal& Analysis;
    const std::uint64_t Stream;
    const std::size_t Level;
    const char16_t* const Format_Name;
    const std::uint64_t Field_Count;

private:
    void Line(std::size_t depth, const WideString& text) {
        Text += Newline_Indent(Level + depth);
        Text += text;
    }

    WideString Prefix;
    WideString Text;
    std::vector<Graph_Edge> Edges;
    bool Any_Element = false;
};

WideString Compose_Levels(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level,
                          const char16_t* format_name, const std::vector<Graph_Level>& levels) {
    Subgraph_Writer writer(analysis, stream, level, format_name);
    writer.Open();
    for (const Graph_Level& rank : levels)
        writer.Write_Level(rank);
    return writer.Finish();
}

// The nested ED2 elements (targets of a presentation, alternatives of a bed or an object): every parent from the
// highest index down, its children likewise, each child linked from its parent. At most as many nodes as the
// stream has fields, over all parents.
template <typename Extra_Links>
void Write_Nested_Level(Subgraph_Writer& writer, const WideString& parent_base, std::uint64_t parent_count,
                        const char16_t* child_base, const char16_t* count_suffix, const Graph_Colours& colours,
                        const char16_t* parent_edge, Extra_Links extra_links) {
    writer.Rank_Open();
    std::uint64_t budget = writer.Field_Count;
    for (std::uint64_t i = parent_count; i-- > 0 && budget;) {
        WideString parent = parent_base;
        parent += Number(i);
        WideString count_field = parent;
        count_field += count_suffix;
        const std::uint64_t count = std::min(writer.Count(count_field), budget);
        budget -= count;
        for (std::uint64_t j = count; j-- > 0;) {
            WideString child = child_base;
            child += Number(j);
            WideString element = parent;
            element += u'_';
            element += child;
            WideString node_field = parent;
            node_field += u' ';
            node_field += child;
            writer.Node(element, node_field, colours, false);
            WideString to = writer.Field(u"StreamKind");
            to += writer.Field(u"StreamKindPos");
            to += u'_';
            to += element;
            writer.Edge(parent, std::move(to), parent_edge);
            extra_links(element, node_field);
        }
    }
    writer.Rank_Close();
}

// Restores the analysis's File_ExpandSubs state when the graph is done.
class Expand_Subs_Off {
public:
    explicit Expand_Subs_Off(Orbicle_Internal& analysis)
        : Analysis(analysis), Remembered(analysis.Config.Get_File_ExpandSubs()) {
        Analysis.Config.Set_File_ExpandSubs(false);
    }
    ~Expand_Subs_Off() { Analysis.Config.Set_File_ExpandSubs(Remembered); }
    Expand_Subs_Off(const Expand_Subs_Off&) = delete;
    Expand_Subs_Off& operator=(const Expand_Subs_Off&) = delete;

private:
    Orbicle_Internal& Analysis;
    const bool Remembered;
};

struct Graph_Output {
    std::u16string_view Name;
    std::uint8_t Selector;
    bool Svg;
};

constexpr Graph_Output Graph_Outputs[] = {
    {u"Graph_Dot", 0, false},         {u"Graph_Svg", 0, true},      {u"Graph_Ac4_Dot", 1, false},
    {u"Graph_Ac4_Svg", 1, true},      {u"Graph_Ed2_Dot", 2, false}, {u"Graph_Ed2_Svg", 2, true},
    {u"Graph_Adm_Dot", 3, false},     {u"Graph_Adm_Svg", 3, true},  {u"Graph_Mpegh3da_Dot", 4, false},
    {u"Graph_Mpegh3da_Svg", 4, true},
};

} // namespace

WideString Newline_Indent(std::size_t level) {
    WideString text(u"\n");
    text.append(level * 4, u' ');
    return text;
}

bool Graph_Output_Of(std::u16string_view name, std::uint8_t& selector, bool& svg) {
    for (const Graph_Output& output : Graph_Outputs)
        if (name == output.Name) {
            selector = output.Selector;
            svg = output.Svg;
            return true;
        }
    return false;
}

WideString Format_Graph_Node_Label(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                   const WideString& node_field, const WideString& format_name,
                                   const WideString& cell_text, const WideString& cell_background,
                                   const WideString& header_text, const WideString& header_background,
                                   bool suppress_yes) {
    WideString label = u"<table border='0' cellborder='0' cellspacing='0'><tr><td colspan='2' bgcolor='";
    label += header_background;
    label += u"'><font color='";
    label += header_text;
    label += u"'><b>";
    label += Escape_Xml_Text_Wide(analysis.Get_Field_By_Name(kind, stream, node_field, InfoColumn::Name_Translated));
    label += u"</b>";

    WideString value = Escape_Xml_Text_Wide(analysis.Get_Field_By_Name(kind, stream, node_field));
    if (!suppress_yes || value != u"Yes") {
        label += u"<br/>";
        // "Name (detail)" shows its detail on a line of its own.
        if (!value.empty() && value.back() == u')' && value.Replace_Text(u"(", u"<br/>")) value.pop_back();
        value.Replace_Text(u" / ", u"<br/>", 0, WideString::Option_All);
        label += value;
    }
    label += u"</font></td></tr>";

    WideString prefix = node_field;
    prefix += u' ';
    WideString links = prefix;
    links += u"LinkedTo_";
    WideString titles = prefix;
    titles += u"Title";
    WideString targets = prefix;
    targets += u"Target";
    const bool ed2 = format_name == u"ED2";
    const bool complete = Global_Config::Instance().Get_Complete() != 0;
    const std::uint64_t count = analysis.Get_Stream_Count(kind, stream);
    for (std::uint64_t index = 0; index < count; ++index) {
        const WideString name = analysis.Get_Field_By_Index(kind, stream, index, InfoColumn::Name);
        if (!Begins_With(name, prefix)) continue;
        const WideString rest = name.substr(prefix.size());
        if (rest.find(u' ') != WideString::npos) continue;
        WideString row_value = Escape_Xml_Text_Wide(analysis.Get_Field_By_Index(kind, stream, index));
        row_value.Replace_Text(u" / ", u"<br align='left'/>", 0, WideString::Option_All);
        if (row_value.empty()) continue;
        if (Begins_With(name, links) || Begins_With(name, titles) || (ed2 && Begins_With(name, targets))) continue;
        if (!complete && !Begins_With(analysis.Get_Field_By_Index(kind, stream, index, InfoColumn::Flags), u"Y"))
            continue;
        label += u"<tr><td align='text' bgcolor='";
        label += cell_background;
        label += u"' port='";
        label += Escape_Xml_Text_Wide(rest);
        label += u"'><font color='";
        label += cell_text;
        label += u"'>";
        label += Escape_Xml_Text_Wide(analysis.Get_Field_By_Index(kind, stream, index, InfoColumn::Name_Translated));
        label += u"</font><br align='left'/></td><td align='text' bgcolor='";
        label += cell_background;
        label += u"'><font color='";
        label += cell_text;
        label += u"'>";
        label += row_value;
        label += u"</font><br align='left'/></td></tr>";
    }
    label += u"</table>";
    return label;
}

WideString Compose_Graph_Adm(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level) {
    const WideString metadata = analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Metadata_Format");
    const WideString format = analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Format");
    if (!Begins_With(metadata, u"ADM, ") && !Begins_With(metadata, u"S-ADM, ") && format != u"MGA" && format != u"IAB")
        return {};

    Global_Config& config = Global_Config::Instance();
    const bool track_uids = config.Get_Graph_Adm_ShowTrackUIDs();
    const bool channel_formats = config.Get_Graph_Adm_ShowChannelFormats();

    std::vector<Graph_Level> levels;
    levels.push_back({u"NumberOfProgrammes",
                      u"Programme",
                      Colours_1,
                      {{u" LinkedTo_Content_Pos", u"_Content", u"[color=\"#c5cae9\"]"},
                       {u" LinkedTo_PackFormat_Pos", u"_PackFormat", u"[color=\"#c5cae9\"]"}}});
    levels.push_back(
        {u"NumberOfContents", u"Content", Colours_2, {{u" LinkedTo_Object_Pos", u"_Object", u"[color=\"#bbdefb\"]"}}});
    Graph_Level objects = {u"NumberOfObjects",
                           u"Object",
                           Colours_3,
                           {{u" LinkedTo_Object_Pos", u"_Object", u"[color=\"black\"]"},
                            {u" LinkedTo_ComplementaryObject_Pos", u"_Object", u"[color=\"black\", style=\"dashed\"]"},
                            {u" LinkedTo_PackFormat_Pos", u"_PackFormat", u"[color=\"#b3e5fc\"]"}}};
    if (track_uids) objects.Links.push_back({u" LinkedTo_TrackUID_Pos", u"_TrackUID", u"[color=\"#b3e5fc\"]"});
    levels.push_back(std::move(objects));
    if (track_uids) {
        levels.push_back({u"NumberOfTrackUIDs",
                          u"TrackUID",
                          {u"#0097a7", u"#ffffff", u"#b2ebf2", u"#000000"},
                          {{u" LinkedTo_PackFormat_Pos", u"_PackFormat", u"[color=\"#b2ebf2\"]"},
                           {u" LinkedTo_TrackFormat_Pos", u"_TrackFormat", u"[color=\"#b2ebf2\"]"}}});
        levels.push_back({u"NumberOfTrackFormats",
                          u"TrackFormat",
                          {u"#00796b", u"#ffffff", u"#b2dfdb", u"#000000"},
                          {{u" LinkedTo_StreamFormat_Pos", u"_StreamFormat", u"[color=\"#b2dfdb\"]"}}});
        levels.push_back({u"NumberOfStreamFormats",
                          u"StreamFormat",
                          {u"#388e3c", u"#ffffff", u"#c8e6c9", u"#000000"},
                          {{u" LinkedTo_ChannelFormat_Pos", u"_ChannelFormat", u"[color=\"#c8e6c9\"]"},
                           {u" LinkedTo_PackFormat_Pos", u"_PackFormat", u"[color=\"#c8e6c9\"]"},
                           {u" LinkedTo_TrackFormat_Pos", u"_TrackFormat", u"[color=\"#c8e6c9\"]"}}});
    }
    Graph_Level packs = {u"NumberOfPackFormats", u"PackFormat", {u"#689f38", u"#ffffff", u"#dcedc8", u"#000000"}, {}};
    if (channel_formats)
        packs.Links.push_back({u" LinkedTo_ChannelFormat_Pos", u"_ChannelFormat", u"[color=\"#dcedc8\"]"});
    levels.push_back(std::move(packs));
    if (channel_formats)
        levels.push_back(
            {u"NumberOfChannelFormats", u"ChannelFormat", {u"#afb42b", u"#ffffff", u"#f0f4c3", u"#000000"}, {}});
    return Compose_Levels(analysis, stream, level, u"ADM", levels);
}

WideString Compose_Graph_Ac4(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level) {
    if (analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Format") != u"AC-4") return {};
    const WideString version_text = analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Format_Version");
    const std::uint8_t version = version_text.Extract_Between(u"Version ", WideString()).Parse_Int8u();

    std::vector<Graph_Level> levels;
    if (version >= 2) {
        levels.push_back({u"NumberOfPresentations",
                          u"Presentation",
                          Colours_1,
                          {{u" LinkedTo_Group_Pos", u"_Group", u"[color=\"#c5cae9\"]"}}});
        levels.push_back({u"NumberOfGroups",
                          u"Group",
                          Colours_2,
                          {{u" LinkedTo_Substream_Pos", u"_Substream", u"[color=\"#bbdefb\"]"}}});
    } else {
        levels.push_back({u"NumberOfPresentations",
                          u"Presentation",
                          Colours_1,
                          {{u" LinkedTo_Substream_Pos", u"_Substream", u"[color=\"#c5cae9\"]"}}});
    }
    levels.push_back({u"NumberOfSubstreams", u"Substream", Colours_3, {}});
    return Compose_Levels(analysis, stream, level, u"AC4", levels);
}

WideString Compose_Graph_Mpegh3da(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level) {
    if (analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Format") != u"MPEG-H 3D Audio") return {};
    const std::vector<Graph_Level> levels = {
        {u"SwitchGroupCount", u"SwitchGroup", Colours_1, {{u" LinkedTo_Group_Pos", u"_Group", u"[color=\"#c5cae9\"]"}}},
        {u"GroupCount", u"Group", Colours_2, {{u" LinkedTo_SignalGroup_Pos", u"_SignalGroup", u"[color=\"#bbdefb\"]"}}},
        {u"SignalGroupCount", u"SignalGroup", Colours_3, {}},
    };
    return Compose_Levels(analysis, stream, level, u"MPEG3DA", levels);
}

WideString Compose_Graph_Ed2(Orbicle_Internal& analysis, std::uint64_t stream, std::size_t level) {
    if (analysis.Get_Field_By_Name(StreamKind::Audio, stream, u"Format") != u"Dolby ED2") return {};
    Subgraph_Writer writer(analysis, stream, level, u"ED2");
    writer.Open();
    WideString prefix = writer.Field(u"StreamKind");
    prefix += writer.Field(u"StreamKindPos");

    const Graph_Level presentations = {u"NumberOfPresentations", u"Presentation", Colours_1, {}};
    writer.Write_Level(presentations);
    // A target item "X-Y" names row AltY of the node of bed (object) X.
    Write_Nested_Level(writer, u"Presentation", writer.Count(u"NumberOfPresentations"), u"Target", u" NumberOfTargets",
                       Colours_2, u"[color=\"#c5cae9\"]", [&](const WideString& element, const WideString& node_field) {
                           for (const char16_t* kind : {u"Bed", u"Object"}) {
                               WideString name = node_field;
                               name += u" LinkedTo_";
                               name += kind;
                               name += u"_Pos";
                               for (const WideString& item : Subgraph_Writer::Items(writer.Field(name))) {
                                   WideString to = prefix;
                                   to += u'_';
                                   to += kind;
                                   const std::size_t dash = item.find(u'-');
                                   if (dash == WideString::npos) {
                                       to += item;
                                   } else {
                                       to += item.substr(0, dash);
                                       to += u":Alt";
                                       to += item.substr(dash + 1);
                                   }
                                   writer.Edge(element, std::move(to), u"[color=\"#bbdefb\"]");
                               }
                           }
                       });
    const Graph_Level beds = {u"NumberOfBeds", u"Bed", Colours_3, {}};
    writer.Write_Level(beds);
    const auto no_links = [](const WideString&, const WideString&) {};
    Write_Nested_Level(writer, u"Bed", writer.Count(u"NumberOfBeds"), u"Alt", u" NumberOfAlts",
                       {u"#00796b", u"#ffffff", u"#b2ebf2", u"#000000"}, u"[color=\"#b3e5fc\"]", no_links);
    const Graph_Level objects = {u"NumberOfObjects", u"Object", Colours_3, {}};
    writer.Write_Level(objects);
    Write_Nested_Level(writer, u"Object", writer.Count(u"NumberOfObjects"), u"Alt", u" NumberOfAlts",
                       {u"#0288d1", u"#ffffff", u"#b2dfdb", u"#000000"}, u"[color=\"#b2ebf2\"]", no_links);
    return writer.Finish();
}

WideString Compose_Graph_Report(Orbicle_Internal& analysis, std::uint8_t selector, bool svg) {
    WideString text;
    {
        const Expand_Subs_Off expand_subs(analysis);
        WideString title =
            Escape_Xml_Text_Wide(analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileNameExtension"));
        if (title.empty()) title = u"&nbsp;";
        text = u"graph {";
        for (const char16_t* line : {u"color=\"#1565c0\"", u"fontcolor=\"#1565c0\"", u"labelloc=t"}) {
            text += Newline_Indent(1);
            text += line;
        }
        text += Newline_Indent(1);
        text += u"label=<<b>";
        text += title;
        text += u"</b>>";

        WideString subgraphs;
        for (std::uint64_t stream = 0; stream < analysis.Get_Stream_Count(StreamKind::Audio); ++stream) {
            if (selector == 0 || selector == 1) subgraphs += Compose_Graph_Ac4(analysis, stream, 1);
            if (selector == 0 || selector == 2) subgraphs += Compose_Graph_Ed2(analysis, stream, 1);
            if (selector == 0 || selector == 3) subgraphs += Compose_Graph_Adm(analysis, stream, 1);
            if (selector == 0 || selector == 4) subgraphs += Compose_Graph_Mpegh3da(analysis, stream, 1);
        }
        if (subgraphs.empty()) {
            text += Newline_Indent(1);
            text += Graph_Message;
        } else {
            text += subgraphs;
        }
        text += u"\n}";
        if (svg) text = Render_Graph_Svg(text);
    }
    return text;
}

} // namespace orbicle
