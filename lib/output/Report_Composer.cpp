// The report of one analysis: the trace, the time-code XML, the exports, a custom template, or one of the
// built-in forms (text, HTML, CSV, the library's XML forms, JSON and the compact JSON carried in a web address),
// around the stream blocks of Stream_Report.cpp.
#include "output/Report_Composer.h"

#include "output/Audio_Graph.h"
#include "output/Output_Escaping.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/Report_Forms.h"
#include "output/export/Export_EbuCore.h"
#include "output/export/Export_Fims.h"
#include "output/export/Export_Mpeg7.h"
#include "output/export/Export_Niso.h"
#include "output/export/Export_PBCore.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"
#include "parsers/package/Link_Values.h"

#include "WideStringTable.h"

#include <array>
#include <memory>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

// Separates the library's name from its number in the version text; Library_Version_Number cuts
// after it, the "v" included.
constexpr std::u16string_view Version_Marker = u" - v";

// Output names of the standard metadata exports; those that are not yet part of the library answer the empty text.
constexpr std::u16string_view Export_Names[] = {
    u"EBUCore_1.5",
    u"EBUCore_1.6",
    u"EBUCore_1.8",
    u"EBUCore_1.8_parameterSegment",
    u"EBUCore_1.8_ps",
    u"EBUCore_1.8_segmentParameter",
    u"EBUCore_1.8_sp",
    u"EBUCore_1.5_JSON",
    u"EBUCore_1.6_JSON",
    u"EBUCore_1.8_JSON",
    u"EBUCore_1.8_parameterSegment_JSON",
    u"EBUCore_1.8_ps_JSON",
    u"EBUCore_1.8_segmentParameter_JSON",
    u"EBUCore_1.8_sp_JSON",
    u"EBUCore",
    u"EBUCore_JSON",
    u"FIMS_1.1",
    u"FIMS_1.2",
    u"FIMS_1.3",
    u"FIMS",
    u"MPEG-7",
    u"MPEG-7_Strict",
    u"MPEG-7_Relaxed",
    u"MPEG-7_Extended_If_Needed",
    u"MPEG-7_Extended",
};

// A report asked for under this name is the sentence below and nothing else; the streams are not
// read for it.
constexpr std::u16string_view Quorfa_Name = u"Quorfa";
constexpr std::u16string_view Quorfa_Refusal = u"Quorfa is disabled due to its non-free licensing.";

// Starts in the middle of a tag: the composer writes the doctype and the html tag up to the opened
// lang attribute, adds the language code, and the first two characters here close both. The two
// pieces must be changed together.
constexpr char16_t Html_Head[] =
    u"\">\n"
    u"  <head>\n"
    u"    <meta charset=\"utf-8\">\n"
    u"    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    u"    <title>Orbicle</title>\n"
    u"    <style>\n"
    u"      :root { color-scheme: var(--scheme, light); --border: navy; }\n"
    u"      @media (prefers-color-scheme: dark) { :root { --scheme: dark; --border: #4a7fd0; } }\n"
    u"      table { width: 100%; border-spacing: 2px; padding: 2px; border: 1px solid var(--border); "
    u"margin-bottom: 18px; }\n"
    u"      td.Prefix { width: 25vw; min-width: 150px; max-width: 500px; font-style: italic; }\n"
    u"      h2 { margin-top: 0; }\n"
    u"      .cover-image { height: 100px; width: auto; cursor: pointer; }\n"
    u"      .overlay-sheet { display: none; position: fixed; inset: 0; background: rgba(0, 0, 0, 0.8); "
    u"justify-content: center; align-items: center; z-index: 1000; cursor: pointer; }\n"
    u"      .overlay-image { max-width: 90vw; max-height: 90vh; cursor: pointer; }\n"
    u"    </style>\n"
    u"  </head>\n"
    u"  <body>\n";

// One overlay serves the whole page. A click on an element of class cover-image copies its src
// into the overlay and shows it; a click anywhere else, the open overlay included, hides it. The
// ids and class names here must match those in the style sheet of Html_Head and in the stream
// blocks.
constexpr char16_t Html_End[] =
    u"    <div id=\"overlaySheet\" class=\"overlay-sheet\"><img id=\"overlayImg\" class=\"overlay-image\" "
    u"alt=\"Cover image\" src=\"data:image/png;base64,"
    u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=\"></div>\n"
    u"    <script>\n"
    u"      document.addEventListener('click', function (event) {\n"
    u"        var sheet = document.getElementById('overlaySheet');\n"
    u"        if (event.target.classList.contains('cover-image')) {\n"
    u"          document.getElementById('overlayImg').src = event.target.src;\n"
    u"          sheet.style.display = 'flex';\n"
    u"        } else {\n"
    u"          sheet.style.display = 'none';\n"
    u"        }\n"
    u"      });\n"
    u"    </script>\n"
    u"  </body>\n"
    u"</html>\n";

// The EBUCore output names: version (0: 1.5, 1: 1.6, 2: 1.8), acquisition layout (-1: the option's) and JSON.
struct EbuCore_Form {
    // Compared whole and with case, so "ebucore" finds no entry.
    std::u16string_view Name;
    Ebu_Version Version;
    // A negative value is replaced by the configured output mode when the report is composed; 0
    // and above go to the exporter unchanged.
    Acquisition_Output_Mode Mode;
    bool Json;
};

// The unnumbered names repeat the 1.8 rows, so "EBUCore" gives the same report as "EBUCore_1.8".
// Each layout of 1.8 has a long and a short name, and every row has a JSON twin.
constexpr EbuCore_Form EbuCore_Forms[] = {
    {u"EBUCore_1.5", 0, 0, false},
    {u"EBUCore_1.6", 1, 0, false},
    {u"EBUCore_1.8", 2, -1, false},
    {u"EBUCore_1.8_parameterSegment", 2, 1, false},
    {u"EBUCore_1.8_ps", 2, 1, false},
    {u"EBUCore_1.8_segmentParameter", 2, 2, false},
    {u"EBUCore_1.8_sp", 2, 2, false},
    {u"EBUCore_1.5_JSON", 0, 0, true},
    {u"EBUCore_1.6_JSON", 1, 0, true},
    {u"EBUCore_1.8_JSON", 2, -1, true},
    {u"EBUCore_1.8_parameterSegment_JSON", 2, 1, true},
    {u"EBUCore_1.8_ps_JSON", 2, 1, true},
    {u"EBUCore_1.8_segmentParameter_JSON", 2, 2, true},
    {u"EBUCore_1.8_sp_JSON", 2, 2, true},
    {u"EBUCore", 2, -1, false},
    {u"EBUCore_JSON", 2, -1, true},
};

// The MPEG-7 output names and their modes (0 strict, 1 relaxed, 2 extended if needed, 3 extended).
struct Mpeg7_Form {
    std::u16string_view Name;
    Mpeg7_Mode Mode;
};

// Plain "MPEG-7" means the relaxed mode, not the strict one.
constexpr Mpeg7_Form Mpeg7_Forms[] = {
    {u"MPEG-7", 1},          {u"MPEG-7_Strict", 0}, {u"MPEG-7_Relaxed", 1}, {u"MPEG-7_Extended_If_Needed", 2},
    {u"MPEG-7_Extended", 3},
};

// The result points into the constant table, so it stays valid and nobody frees it; null means
// that the form is not an MPEG-7 name and the composer goes on to the next family.
const Mpeg7_Form* Mpeg7_Form_Of(const WideString& form) {
    for (const Mpeg7_Form& entry : Mpeg7_Forms)
        if (form == entry.Name) return &entry;
    return nullptr;
}

// Works as Mpeg7_Form_Of does: null sends the composer on to the next family of names.
const EbuCore_Form* EbuCore_Form_Of(const WideString& form) {
    for (const EbuCore_Form& entry : EbuCore_Forms)
        if (form == entry.Name) return &entry;
    return nullptr;
}

// The FIMS output names and their versions (0: 1.1, 1: 1.2, 2: 1.3); -1 for any other name.
Fims_Version Fims_Version_Of(const WideString& form) {
    if (form == u"FIMS_1.1") return 0;
    // The unnumbered name stands for 1.2, although 1.3 is known too.
    if (form == u"FIMS_1.2" || form == u"FIMS") return 1;
    if (form == u"FIMS_1.3") return 2;
    return -1;
}

bool Is_Export_Name(const WideString& form) {
    for (const std::u16string_view name : Export_Names)
        if (form == name) return true;
    return false;
}

// Text stored in the analysis wins over a trace composed from the live parser; with neither, the
// result is empty. The function takes the analysis lock itself and keeps it while composing, so
// that the parser cannot be exchanged by another holder of the lock meanwhile.
WideString Stored_Or_Composed_Trace(Orbicle_Internal& analysis) {
    vosk::Mutex_Guard guard(analysis.Analysis_Lock);
    if (!analysis.Details_Text.empty()) {
        WideString trace;
        trace.Decode_Utf8(analysis.Details_Text);
        return trace;
    }
    if (analysis.Parser) return Compose_Trace_Report(*analysis.Parser, 0);
    return {};
}

// The decision is the first character of the field's flags: "Y" shows the name, anything else or
// empty flags hide it. The emptiness test must come first, as it guards the index.
bool Shows_Complete_Name(Orbicle_Internal& analysis) {
    const WideString options = analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName", InfoColumn::Flags);
    return !options.empty() && options[0] == u'Y';
}

// The name is copied into the result before the guard releases the lock, so the caller works on
// its own copy.
WideString Parser_Name_Of(Orbicle_Internal& analysis) {
    vosk::Mutex_Guard guard(analysis.Analysis_Lock);
    return analysis.Parser_Name;
}

// Made for values between double quotes: the escaper turns the quote into an entity too, so a
// value cannot end its attribute early.
std::string Escaped_Utf8(const WideString& text) {
    return Escape_Xml_Text_Wide(text).Encode_Utf8();
}

// Builds the document as UTF-8 and decodes it once at the end. Streams come out in the order of
// the map's keys; the key itself is not written. Attribute_Text, Closing_Attribute_Text and
// Content_Text go in as they are, so they must hold finished markup, while values read from fields
// are escaped here.
WideString Compose_Timecode_Xml(Orbicle_Internal& analysis,
                                const std::map<std::string, Timecode_Stream_Record>& records) {
    std::string out = "<media";
    // Marks a result that may rest on part of the file: a parse speed of 0.5 writes full="0", a
    // speed of 1 leaves the attribute out.
    if (analysis.Config.Get_File_ParseSpeed() < 1.0F) out += " full=\"0\"";
    if (Shows_Complete_Name(analysis))
        out += " ref=\"" + Escaped_Utf8(analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")) + "\"";
    out += " format=\"" + Escaped_Utf8(analysis.Get_Field_By_Name(StreamKind::General, 0, u"Format")) + "\">\n";
    for (const auto& [key, record] : records) {
        out += "  <timecode_stream";
        out += record.Attribute_Text;
        // The video's rate is borrowed only if the record has none and there is exactly one video
        // stream, as with two it would be unclear whose rate applies. The blank at the start of
        // the searched text keeps the tail of a longer attribute name from matching.
        if (record.Attribute_Text.find(" frame_rate=\"") == std::string::npos &&
            analysis.Get_Stream_Count(StreamKind::Video) == 1) {
            const WideString numerator = analysis.Get_Field_By_Name(StreamKind::Video, 0, u"FrameRate_Num");
            const WideString denominator = analysis.Get_Field_By_Name(StreamKind::Video, 0, u"FrameRate_Den");
            // The exact fraction is preferred: 30000 and 1001 give "30000/1001". If either half is
            // missing, the FrameRate field is used, and if that is empty too, no attribute is
            // written.
            const WideString rate = !numerator.empty() && !denominator.empty()
                                        ? numerator + u"/" + denominator
                                        : analysis.Get_Field_By_Name(StreamKind::Video, 0, u"FrameRate");
            if (!rate.empty()) out += " frame_rate=\"" + Escaped_Utf8(rate) + "\"";
        }
        if (record.Attribute_Text.find(" source=\"") == std::string::npos) {
            // The searched text is five characters long, so the value starts at id + 5. With
            // id="7" found at 0, the closing quote is at 6 and the substring is one character,
            // "7". A missing id or closing quote leaves end at npos and the source is not looked
            // up.
            const std::size_t id = record.Attribute_Text.find(" id=\"");
            const std::size_t end = id == std::string::npos ? id : record.Attribute_Text.find('"', id + 5);
            if (end != std::string::npos) {
                WideString wanted;
                wanted.Decode_Utf8(record.Attribute_Text.substr(id + 5, end - id - 5));
                const std::uint64_t others = analysis.Get_Stream_Count(StreamKind::Other);
                for (std::uint64_t other = 0; other < others; ++other) {
                    if (analysis.Get_Field_By_Name(StreamKind::Other, other, u"ID") != wanted) continue;
                    const WideString source = analysis.Get_Field_By_Name(StreamKind::Other, other, u"TimeCode_Source");
                    if (!source.empty()) out += " source=\"" + Escaped_Utf8(source) + "\"";
                }
            }
        }
        out += " frame_count=\"" + std::to_string(record.Frame_Count) + "\"";
        out += record.Closing_Attribute_Text;
        // The closing tag follows the content directly, so content has to end with its own line
        // feed to keep the tag on a line of its own. Without content the element closes itself.
        if (!record.Content_Text.empty())
            out += ">\n" + record.Content_Text + "  </timecode_stream>\n";
        else
            out += "/>\n";
    }
    out += "</media>";
    WideString text;
    text.Decode_Utf8(out);
    return text;
}

} // namespace

// ---- Report_Forms.h ----

vosk::WideString Inform_Text() {
    return Global_Config::Instance().Get_Inform().Join_Text();
}

// Sorts a form name into flags that overlap: KEXML also sets Xml and Tree, and both compact names
// also set Json. Names are compared with case, except "xmlwithattr". Whatever is none of HTML, a
// tree, JSON or CSV is Plain, so an empty or unknown name gives the text report.
Report_Form Report_Form_Of(const vosk::WideString& form) {
    WideString lower = form;
    lower.Convert_To_Lower();
    Report_Form flags;
    flags.Html = form == u"HTML";
    flags.Old_Xml = form == u"OLDXML";
    flags.Kexml = form == u"KEXML";
    flags.With_Attr = lower == u"xmlwithattr";
    flags.Xml = flags.Kexml || form == u"OBXML" || form == u"XML" || flags.With_Attr;
    flags.Tree = flags.Old_Xml || flags.Xml;
    flags.Compact = form == u"JSON_URL" || form == u"Conformance_JSON";
    flags.Json = form == u"JSON" || flags.Compact;
    flags.Csv = form == u"CSV";
    flags.Plain = !flags.Html && !flags.Tree && !flags.Json && !flags.Csv;
    return flags;
}

// The path is joined to the host as given, so callers pass it with its leading slash.
vosk::WideString Maker_Url(std::u16string_view path) {
    WideString url(Global_Config::Instance().Get_Https() ? u"https://" : u"http://");
    url += Global_Config::Maker_Web_Host;
    url += path;
    return url;
}

// For a banner ending in " - v1.2" the marker is four characters long and the result is "1.2". A
// banner without the marker gives the empty text.
vosk::WideString Library_Version_Number() {
    const WideString banner = Global_Config::Get_Library_Version_Text();
    const std::size_t marker = banner.find(Version_Marker);
    return marker == WideString::npos ? WideString() : banner.substr(marker + Version_Marker.size());
}

std::size_t Text_Column_Size() {
    // The translation table holds the width as text. Only eight bits are kept, so 40 stays 40,
    // while 0 and 256 both become 0 and fall back to 32.
    const std::uint8_t size =
        static_cast<std::uint8_t>(Global_Config::Instance().Translate(u"  Config_Text_ColumnSize").Parse_Int64u());
    return size ? size : 32;
}

vosk::WideString Pad_To_Column(const vosk::WideString& name, std::size_t column) {
    WideString padded = name;
    // Sets the length to exactly the column: "Format" becomes six letters and 26 blanks at width
    // 32, and a name longer than the column is cut.
    padded.resize(column, u' ');
    return padded;
}

// ---- The composer ----

vosk::WideString Compose_Trace_Report(File__Analyze& parser, std::size_t first_level) {
    // A level beyond the element stack, or one without a trace node, has no trace. The size test
    // comes first because it guards the two accesses by index.
    if (first_level >= parser.Element_Stack.size() || !parser.Element_Stack[first_level].Trace_Node) return {};
    std::string written;
    // A negative result means that writing failed; what was written up to then is dropped, so
    // callers get a whole trace or none.
    if (parser.Element_Stack[first_level].Trace_Node->Write_Trace(
            parser.Trace_Format, written, parser.Line_Separator.Encode_Utf8(), parser.Source_Size) < 0)
        return {};
    WideString trace;
    trace.Decode_Utf8(written);
    return trace;
}

// The first case that applies returns, so the order is part of the behaviour: trace, time-code
// XML, exports, graph, custom template, built-in forms. The built-in forms take one of two ways:
// text, HTML and CSV grow in text stream by stream, while the XML and JSON forms gather the same
// stream blocks in a node tree that is written out after the loop.
vosk::WideString Compose_Library_Report(Orbicle_Internal& analysis, Deferred_Report_Values* deferred) {
    Global_Config& config = Global_Config::Instance();
    {
        // Brings the fields up to date before any form reads them. The scope ends the lock here,
        // since the helpers and export branches below take it themselves.
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        if (analysis.Parser && analysis.Parser->Is_Updated()) analysis.Parser->Run_Update();
    }

    const WideString form = Inform_Text();
    const float trace_level = config.Get_Trace_Level();
    // With tracing on, the trace replaces the report: level 0.5 and "HTML" give the trace, not a
    // page. "Details" gives it even at level 0. KEXML is left out because it carries the trace
    // inside its own report, at the end of this function.
    if (form != u"KEXML" && (trace_level != 0.0F || form == u"Details")) return Stored_Or_Composed_Trace(analysis);

    if (analysis.Config.TimeCode_Report_Store)
        return Compose_Timecode_Xml(analysis, *analysis.Config.TimeCode_Report_Store);

    if (form == Quorfa_Name) return WideString(Quorfa_Refusal);
    if (const EbuCore_Form* ebucore = EbuCore_Form_Of(form)) {
        // "EBUCore_1.5" passes its fixed 0, while "EBUCore_1.8" holds -1 and takes the configured
        // mode.
        const Acquisition_Output_Mode mode =
            ebucore->Mode >= 0 ? ebucore->Mode
                               : static_cast<Acquisition_Output_Mode>(config.Get_AcquisitionDataOutputMode());
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        return Compose_EbuCore_Report(analysis, ebucore->Version, mode, ebucore->Json, config.Get_ExternalMetadata(),
                                      config.Get_ExternalMetadataConfig());
    }
    if (const Mpeg7_Form* mpeg7 = Mpeg7_Form_Of(form)) {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        return Compose_Mpeg7_Report(analysis, mpeg7->Mode);
    }
    // Zero is a valid version here (FIMS 1.1), so the test is for a negative value and not for
    // zero.
    if (const Fims_Version fims = Fims_Version_Of(form); fims >= 0) {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        return Compose_Fims_Report(analysis, fims);
    }
    if (form == u"PBCore_1" || form == u"PBCore1" || form == u"PBCore_1.2") {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        return Compose_PBCore1_Report(analysis);
    }
    if (form == u"PBCore_2" || form == u"PBCore2" || form == u"PBCore_2.0" || form == u"PBCore_2.1" ||
        form == u"PBCore") {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        // Only "PBCore_2.0" passes false; "PBCore_2.1" and the names without a minor number pass
        // true.
        return Compose_PBCore2_Report(analysis, form != u"PBCore_2.0");
    }
    if (form == u"NISO_Z39.87") {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        return Compose_Niso_Report(analysis, config.Get_ExternalMetadata(), config.Get_ExternalMetadataConfig());
    }
    if (Is_Export_Name(form)) return {};
    // Graph_Output_Of recognises the form and fills both values, which are used only when it
    // answers true.
    std::uint8_t graph_selector = 0;
    bool graph_svg = false;
    if (Graph_Output_Of(form, graph_selector, graph_svg))
        return Compose_Graph_Report(analysis, graph_selector, graph_svg);

    // A custom template has a begin and an end section for the file and for each kind of stream.
    // General is written once, ahead of the loop, whether or not the other kinds have streams.
    if (Template_In_Force()) {
        WideString text = config.Get_Inform_Section(u"File_Begin");
        text += config.Get_Inform_Section(u"General_Begin");
        text += Compose_Stream_Report(analysis, StreamKind::General, 0, false);
        text += config.Get_Inform_Section(u"General_End");
        // Indexed by the value of StreamKind, so the order must follow that enumeration. The names
        // are also the prefixes of the template's section names, as in "Audio_Begin".
        static constexpr std::array<const char16_t*, StreamKind_Count> Kinds = {u"General", u"Video", u"Audio", u"Text",
                                                                                u"Other",   u"Image", u"Menu"};
        // Starts at 1 because General, at 0, is written already.
        for (std::size_t k = 1; k < StreamKind_Count; ++k) {
            const StreamKind kind = static_cast<StreamKind>(k);
            const std::uint64_t streams = analysis.Get_Stream_Count(kind);
            // A kind without streams writes neither its begin nor its end section.
            if (!streams) continue;
            const WideString name(Kinds[k]);
            text += config.Get_Inform_Section(name + u"_Begin");
            const WideString middle = config.Get_Inform_Section(name + u"_Middle");
            for (std::uint64_t position = 0; position < streams; ++position) {
                // The middle section stands only between streams: three audio streams give begin,
                // first, middle, second, middle, third, end.
                if (position) text += middle;
                text += Compose_Stream_Report(analysis, kind, position, false);
            }
            text += config.Get_Inform_Section(name + u"_End");
        }
        text += config.Get_Inform_Section(u"File_End");
        // Line ends are settled while special characters are still tags. The other way round, a
        // restored backslash could be read as the start of an escaped line end.
        Normalize_Line_Ends(text);
        Restore_Special_Characters(text);
        return text;
    }

    const Report_Form flags = Report_Form_Of(form);
    // The old XML form is not among these: its root is "File" and gets no ref or parser attribute.
    const bool elements = flags.Kexml || flags.Xml || flags.Json;
    WideString text;
    if (flags.Html) text = u"<!DOCTYPE html>\n<html lang=\"" + config.Translate(u"  Language_ISO639") + Html_Head;

    std::unique_ptr<Output_Node> root;
    // Points to the root or to a node that the root owns, and is never deleted itself. It stays
    // null for text, HTML and CSV, and that null is what selects their branches in the loop.
    Output_Node* track_parent = nullptr;
    if (elements) {
        root = std::make_unique<Output_Node>("media", std::string(), false);
        // The compact form ends up in a web address, so the complete name is left out of it even
        // where it may be shown.
        if (Shows_Complete_Name(analysis) && !flags.Compact)
            root->Append_Attribute_Wide("ref", analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName"));
        const WideString parser_name = Parser_Name_Of(analysis);
        if (!parser_name.empty()) root->Append_Attribute_Wide("parser", parser_name);
        track_parent = root.get();
        // KEXML has one level more than the others: its tracks hang below an "Orbicle" element
        // that carries the namespace and version, not directly below "media".
        if (flags.Kexml) {
            track_parent = root->Append_Child("Orbicle");
            track_parent->Append_Attribute_Wide("xmlns", Maker_Url(u"/orbicle"));
            track_parent->Append_Attribute("version", "2.0");
        }
    } else if (flags.Old_Xml) {
        root = std::make_unique<Output_Node>("File", std::string(), false);
        track_parent = root.get();
    }

    // The values of megabytes of the text, JSON and XML forms may be written from their fields; the other forms and
    // the compact JSON in a web address change their values further and copy them.
    if (flags.Html || flags.Csv || flags.Compact) deferred = nullptr;
    const WideString number_tag = config.Translate(u"  Config_Text_NumberTag");
    std::uint64_t raw_bytes = 0; // the written blocks of the element forms, which their document holds again
    // Lines end with the separator from the start, so that the whole text needs no second pass to get it.
    const WideString line_end = config.Get_LineSeparator();
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position) {
            if (flags.Html) text += u"    <table>\n      <tr>\n        <td colspan=\"2\"><h2>";
            // Null for the forms written straight into text. Each test of track below chooses
            // between an attribute or child of this node and characters appended to text.
            Output_Node* track = track_parent ? track_parent->Append_Child("track", true) : nullptr;
            const WideString kind_position = analysis.Get_Field_By_Name(kind, position, u"StreamKindPos");
            if (!track) {
                WideString header = analysis.Get_Field_By_Name(kind, position, u"StreamKind/String");
                if (header.empty()) header = analysis.Get_Field_By_Name(kind, position, u"StreamKind");
                // The number follows the kind's name after the translated tag, or after a comma in
                // CSV. A stream without a position gets the bare name.
                if (!kind_position.empty()) header += (flags.Csv ? WideString(u",") : number_tag) + kind_position;
                text += header;
            }
            if (flags.Html) text += u"</h2></td>\n      </tr>";
            WideString block = Compose_Stream_Report(analysis, kind, position, false, deferred);
            if (track) {
                if (!flags.Compact) {
                    track->Append_Attribute_Wide("type", analysis.Get_Field_By_Name(kind, position, u"StreamKind"));
                    if (!kind_position.empty()) track->Append_Attribute_Wide("typeorder", kind_position);
                }
                if (!block.empty()) {
                    // The block is written already: the writers copy it as it is.
                    Output_Node* written = new Output_Node();
                    written->Raw_Text = block.Encode_Utf8();
                    raw_bytes += written->Raw_Text.size();
                    // The tree takes over the node made by new, and the writer deletes it after
                    // writing it. Its size must be counted before the document is written, since
                    // raw_bytes decides the room reserved.
                    track->Adopt_Child(written);
                }
            } else {
                // Appended, not joined first: a block may hold texts of tens of megabytes.
                text += line_end;
                Append_Report_Text(text, std::move(block));
            }
            block = WideString();
            if (flags.Html) text += u"    </table>";
            if (!track) text += line_end;
        }
    }
    if (flags.Html) text += Html_End;

    // These closing lines use a plain LF, unlike the lines of the loop; the later pass over the
    // whole text gives them the configured separator.
    if (flags.Plain) {
        const std::size_t column = Text_Column_Size();
        const WideString separator = config.Translate(u"  Config_Text_Separator");
        if (config.Get_Inform_Version())
            text += Pad_To_Column(config.Translate(u"ReportBy"), column) + separator +
                    Global_Config::Get_Library_Version_Text() + u"\n";
        if (config.Get_Inform_Timestamp()) {
            WideString now;
            // Reads the replaceable clock, so a test that sets a fixed time gets the same line on
            // each run.
            now.Format_Date_Seconds1970(static_cast<std::int64_t>(Report_Clock_Now()));
            text += Pad_To_Column(config.Translate(u"CreatedOn"), column) + separator + now + u"\n";
        }
    }

    // The document is written once, in room for all of it, and decoded into the report's text with nothing else
    // held beside it: a field of tens of megabytes is then held as the analysis's field, as the document and as the
    // text, not more.
    // Its line ends are set before, in the written form: the backslashes, which would be read as escaped line ends,
    // are hidden as tags only later.
    const auto decode_into_text = [&text, &line_end](std::string& document) {
        Normalize_Line_Ends_Utf8(document, line_end.Encode_Utf8(), false);
        if (text.empty()) {
            // The byte count is enough room for the decoded text: a three-byte UTF-8 sequence
            // becomes one UTF-16 unit and a four-byte one becomes two, so the text never has more
            // units than the document has bytes.
            Reserve_Report_Room(text, document.size());
            text.Decode_Utf8(document);
            // Swapping with a temporary gives the memory back at once, where clear would normally
            // keep the capacity.
            std::string().swap(document);
            return;
        }
        WideString written;
        written.Decode_Utf8(document);
        std::string().swap(document);
        text += written;
    };
    constexpr std::uint64_t Document_Room = 65536; // beyond the blocks: element names, attributes, brackets
    // Noted now because root is already null when the line ends are dealt with further down.
    const bool document_written = root != nullptr;
    if (root && !flags.Json) {
        std::string xml;
        xml.reserve(static_cast<std::size_t>(raw_bytes + Document_Room));
        Append_Node_As_Xml(xml, *root, 0, false);
        // Writing has emptied the tree but the caller still owns the root. It goes before
        // decoding, so that only the document is held beside the growing text.
        root.reset();
        decode_into_text(xml);
    } else if (root) {
        // The writer is called with outer false and yields bare members, so the enclosing braces
        // and the comma between "creatingLibrary" and the root's member are added here. The
        // compact form leaves out the line feeds and the library's address to keep the web address
        // short.
        std::string json;
        json.reserve(static_cast<std::size_t>(raw_bytes + Document_Room));
        json += flags.Compact ? "{" : "{\n";
        Output_Node library("creatingLibrary", std::string(), false);
        library.Append_Child_Text("name", "OrbicleLib");
        library.Append_Child_Wide("version", Library_Version_Number());
        if (!flags.Compact) library.Append_Child_Wide("url", Maker_Url(u"/Orbicle"));
        Append_Node_As_Json(json, library, 0, false, false, false);
        json += ',';
        if (!flags.Compact) json += '\n';
        Append_Node_As_Json(json, *root, 0, false, false, false);
        root.reset();
        if (!flags.Compact) json += '\n';
        json += '}';
        decode_into_text(json);
    }
    // Hides backslashes as tags during the line-end pass and has them restored after it. Without
    // this, a path such as C:\new in a text report could be broken at its "\n".
    text.Replace_Text(u"\\", u"|SC1|", 0, WideString::Option_All);
    // Documents from the tree had their line ends set before decoding, so only text, HTML and CSV
    // need this pass.
    if (!document_written) Normalize_Line_Ends(text);
    Restore_Special_Characters(text);

    // Added after the replacements above, so the trace's own backslashes and line ends are not
    // touched by them. At trace level 0 the element is left out altogether.
    if (flags.Kexml && trace_level != 0.0F) {
        text += u"<Spindrel xmlns=\"" + Maker_Url(u"/spindrel") + u"\" version=\"0.1\">\n";
        const std::int32_t trace_format = config.Get_Trace_Format();
        const WideString trace = Stored_Or_Composed_Trace(analysis);
        // A trace that is not XML goes in as text.
        text += trace_format == Global_Config::Trace_Format_Xml || trace_format == Global_Config::Trace_Format_Micro_Xml
                    ? trace
                    : Escape_Xml_Text_Wide(trace);
        text += u"\n</Spindrel>\n";
    }
    // Must stay last: the finished JSON is encoded as UTF-8, then percent-encoded as one query
    // value, and the resulting address replaces the text.
    if (flags.Compact) {
        WideString address(u"https://");
        address += Global_Config::Maker_Web_Host;
        address += u"/MoreInfo?ob=";
        WideString query;
        query.Decode_Utf8(Percent_Encode_Link_Value(text.Encode_Utf8()));
        text = address + query;
    }
    return text;
}

} // namespace orbicle
