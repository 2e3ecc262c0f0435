#include "core/Report_Composition.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

#include <zlib.h>

#include <array>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

using Text = std::u16string_view;

constexpr Text Xml_Declaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// W3C XML Schema, the instance namespace.
constexpr Text Xsi_Namespace = u"http://www.w3.org/2001/XMLSchema-instance";
constexpr Text Version_Marker = u" - v";

// Default column of the text report when the language gives none.
constexpr std::uint8_t Default_Column_Size = 32;

bool Ends_With_Line_End(const vosk::WideString& text) {
    return !text.empty() && (text.back() == u'\r' || text.back() == u'\n');
}

// The output choice as one text ("XML", "JSON", a template ...).
vosk::WideString Inform_Text() {
    return Global_Config::Instance().Get_Inform().Join_Text();
}

// The maker's addresses: the scheme follows "https", the host is the build's constant.
vosk::WideString Maker_Url(Text path) {
    vosk::WideString url(Global_Config::Instance().Get_Https() ? u"https" : u"http");
    url += u"://";
    url += Global_Config::Maker_Web_Host;
    url += path;
    return url;
}

// "26.10" of "OrbicleLib - v26.10".
vosk::WideString Library_Version() {
    const vosk::WideString banner = Global_Config::Get_Library_Version_Text();
    const std::size_t marker = banner.find(Version_Marker);
    return marker == vosk::WideString::npos ? vosk::WideString() : banner.substr(marker + Version_Marker.size());
}

vosk::WideString Attribute(Text name, const vosk::WideString& value) {
    vosk::WideString text(name);
    text += u"=\"";
    text += value;
    text += u"\"";
    return text;
}

vosk::WideString Creating_Library_Element() {
    return u"<creatingLibrary " + Attribute(u"version", Library_Version()) + u" " +
           Attribute(u"url", Maker_Url(u"/Orbicle")) + u">OrbicleLib</creatingLibrary>";
}

// The head lines of a library XML document: declaration, root with its namespace, schema and version, and the
// creating-library element, each ended by the line separator.
vosk::WideString Document_Head(Text root, Text path, Text schema_path, Text version, const vosk::WideString& eol) {
    vosk::WideString text(Xml_Declaration);
    text += eol;
    text += u"<";
    text += root;
    text += eol;
    text += u"    " + Attribute(u"xmlns", Maker_Url(path)) + eol;
    text += u"    " + Attribute(u"xmlns:xsi", vosk::WideString(Xsi_Namespace)) + eol;
    text += u"    " + Attribute(u"xsi:schemaLocation", Maker_Url(path) + u" " + Maker_Url(schema_path)) + eol;
    text += u"    " + Attribute(u"version", vosk::WideString(version)) + u">" + eol;
    text += Creating_Library_Element();
    text += eol;
    return text;
}

void Close_Document(vosk::WideString& text, Text root, const vosk::WideString& eol) {
    if (!Ends_With_Line_End(text)) text += eol;
    text += u"</";
    text += root;
    text += u">";
    text += eol;
}

// The characters that XML escapes, as entities.
vosk::WideString Escape_Xml(Text value) {
    vosk::WideString text;
    text.reserve(value.size());
    for (char16_t c : value) {
        switch (c) {
        case u'"':
            text += u"&quot;";
            break;
        case u'&':
            text += u"&amp;";
            break;
        case u'\'':
            text += u"&apos;";
            break;
        case u'<':
            text += u"&lt;";
            break;
        case u'>':
            text += u"&gt;";
            break;
        default:
            text += c;
        }
    }
    return text;
}

// "ref" and "parser" attributes of an analysis's "media" element (with their leading blank).
vosk::WideString Media_Attributes(Orbicle_Internal& analysis) {
    vosk::WideString text;
    const vosk::WideString options =
        analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName", InfoColumn::Flags);
    if (!options.empty() && options.front() == u'Y')
        text +=
            u" " + Attribute(u"ref", Escape_Xml(analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")));
    vosk::WideString parser_name;
    {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        parser_name = analysis.Parser_Name;
    }
    if (!parser_name.empty()) text += u" " + Attribute(u"parser", parser_name);
    return text;
}

// ---- The reduced per-analysis report ----

enum class Basic_Form { Text, Xml, Kexml, Oldxml, Json };

struct Report_Field {
    vosk::WideString Name;
    vosk::WideString Value;
};

// The fields of one stream that the form shows, with a value: those meant for people (options beginning with
// "Y") in text forms, those meant for XML (fifth option character "Y"; extra fields unless they say otherwise)
// in XML and JSON; every field with "complete" on.
std::vector<Report_Field> Visible_Fields(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                         bool xml_rules, bool translated_names) {
    Global_Config& config = Global_Config::Instance();
    const std::uint64_t defined = config.Get_Field_Definitions(kind).size();
    const bool complete = config.Get_Complete() != 0;
    std::vector<Report_Field> fields;
    const std::uint64_t count = analysis.Get_Stream_Count(kind, position);
    for (std::uint64_t index = 0; index < count; ++index) {
        const vosk::WideString options = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Flags);
        bool visible;
        if (xml_rules)
            visible =
                index < defined ? options.size() > 4 && options[4] == u'Y' : options.size() < 5 || options[4] == u'Y';
        else
            visible = !options.empty() && options.front() == u'Y';
        if (!visible && !complete) continue;
        vosk::WideString value = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Value);
        if (value.empty()) continue;
        vosk::WideString name;
        if (translated_names) name = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Name_Translated);
        if (name.empty()) name = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Name);
        fields.push_back({std::move(name), std::move(value)});
    }
    return fields;
}

// A field name as an XML element name: blanks, "/", "*", ",", ":", "@" and "." become "_", other characters
// outside letters, digits and "_" are dropped, a leading digit gets "_" before it.
vosk::WideString Xml_Element_Name(Text name) {
    vosk::WideString element;
    for (char16_t c : name) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            element += c;
        else if (c == u' ' || c == u'/' || c == u'*' || c == u',' || c == u':' || c == u'@' || c == u'.')
            element += u'_';
    }
    if (!element.empty() && element.front() >= u'0' && element.front() <= u'9') element.insert(0, 1, u'_');
    if (element.empty()) element = u"Unknown";
    return element;
}

bool Holds_Control_Character(Text value) {
    for (char16_t c : value)
        if (c < 0x20) return true;
    return false;
}

// A value with control characters is not XML text: it goes as the base64 of its UTF-8 form.
vosk::WideString Binary_Value(const vosk::WideString& value) {
    vosk::WideString text;
    text.Decode_Utf8(vosk::Encode_Base64(value.Encode_Utf8()));
    return text;
}

vosk::WideString Escape_Json(Text value) {
    static constexpr char16_t Hex[] = u"0123456789abcdef";
    vosk::WideString text;
    for (char16_t c : value) {
        switch (c) {
        case u'"':
            text += u"\\\"";
            break;
        case u'\\':
            text += u"\\\\";
            break;
        case u'\n':
            text += u"\\n";
            break;
        case u'\r':
            text += u"\\r";
            break;
        case u'\t':
            text += u"\\t";
            break;
        default:
            if (c < 0x20) {
                text += u"\\u00";
                text += Hex[c >> 4];
                text += Hex[c & 0xF];
            } else {
                text += c;
            }
        }
    }
    return text;
}

vosk::WideString Json_Member(Text name, Text value) {
    return u"\"" + Escape_Json(name) + u"\":\"" + Escape_Json(value) + u"\"";
}

struct Stream_Header {
    vosk::WideString Kind;     // "StreamKind": "General", "Video" ...
    vosk::WideString Kind_Pos; // "StreamKindPos": filled when the kind has several streams
};

Stream_Header Header_Of(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position) {
    static constexpr std::array<Text, StreamKind_Count> Kind_Names = {u"General", u"Video", u"Audio", u"Text",
                                                                      u"Other",   u"Image", u"Menu"};
    Stream_Header header;
    header.Kind = analysis.Get_Field_By_Name(kind, position, u"StreamKind");
    if (header.Kind.empty()) header.Kind = vosk::WideString(Kind_Names[Index_Of(kind)]);
    header.Kind_Pos = analysis.Get_Field_By_Name(kind, position, u"StreamKindPos");
    return header;
}

vosk::WideString Basic_Text_Report(Orbicle_Internal& analysis, const vosk::WideString& eol) {
    Global_Config& config = Global_Config::Instance();
    std::uint64_t column = static_cast<std::uint8_t>(config.Translate(u"  Config_Text_ColumnSize").Parse_Int64u());
    if (column == 0) column = Default_Column_Size;
    const vosk::WideString separator = config.Translate(u"  Config_Text_Separator");
    const vosk::WideString number_tag = config.Translate(u"  Config_Text_NumberTag");

    vosk::WideString text;
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position) {
            vosk::WideString heading = analysis.Get_Field_By_Name(kind, position, u"StreamKind/String");
            const Stream_Header header = Header_Of(analysis, kind, position);
            if (heading.empty()) heading = header.Kind;
            if (!header.Kind_Pos.empty()) heading += number_tag + header.Kind_Pos;
            text += heading;
            text += eol;
            for (Report_Field& field : Visible_Fields(analysis, kind, position, false, true)) {
                field.Name.resize(column, u' ');
                // A value of several lines is shown on one.
                field.Value.Replace_Text(u"\r\n", u" / ", 0, vosk::WideString::Option_All);
                field.Value.Replace_Text(u"\r", u" / ", 0, vosk::WideString::Option_All);
                field.Value.Replace_Text(u"\n", u" / ", 0, vosk::WideString::Option_All);
                if (field.Value.size() >= 3 && Text(field.Value).substr(field.Value.size() - 3) == u" / ")
                    field.Value.resize(field.Value.size() - 3);
                text += field.Name + separator + field.Value + eol;
            }
            text += eol;
        }
    }
    return text;
}

vosk::WideString Basic_Xml_Report(Orbicle_Internal& analysis, Basic_Form form, const vosk::WideString& eol) {
    vosk::WideString text;
    const bool old = form == Basic_Form::Oldxml;
    if (old) {
        text += u"<File>" + eol;
    } else {
        text += u"<media" + Media_Attributes(analysis) + u">" + eol;
        if (form == Basic_Form::Kexml)
            text += u"<Orbicle " + Attribute(u"xmlns", Maker_Url(u"/orbicle")) + u" " + Attribute(u"version", u"2.0") +
                    u">" + eol;
    }
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position) {
            const Stream_Header header = Header_Of(analysis, kind, position);
            text += u"<track " + Attribute(u"type", Escape_Xml(header.Kind));
            if (!header.Kind_Pos.empty()) text += u" " + Attribute(u"typeorder", Escape_Xml(header.Kind_Pos));
            text += u">" + eol;
            for (const Report_Field& field : Visible_Fields(analysis, kind, position, !old, old)) {
                const vosk::WideString element = Xml_Element_Name(field.Name);
                if (Holds_Control_Character(field.Value))
                    text += u"<" + element + u" dt=\"binary.base64\">" + Binary_Value(field.Value);
                else
                    text += u"<" + element + u">" + Escape_Xml(field.Value);
                text += u"</" + element + u">" + eol;
            }
            text += u"</track>" + eol;
        }
    }
    if (old) {
        text += u"</File>" + eol;
    } else {
        if (form == Basic_Form::Kexml) text += u"</Orbicle>" + eol;
        text += u"</media>" + eol;
    }
    return text;
}

vosk::WideString Basic_Json_Report(Orbicle_Internal& analysis, const vosk::WideString& eol) {
    vosk::WideString text = u"{" + eol;
    text += u"\"creatingLibrary\":{" + Json_Member(u"name", u"OrbicleLib") + u"," +
            Json_Member(u"version", Library_Version()) + u"," + Json_Member(u"url", Maker_Url(u"/Orbicle")) + u"}," +
            eol;
    text += u"\"media\":{";
    const vosk::WideString options =
        analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName", InfoColumn::Flags);
    if (!options.empty() && options.front() == u'Y')
        text += Json_Member(u"@ref", analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName")) + u",";
    {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        if (!analysis.Parser_Name.empty()) text += Json_Member(u"@parser", analysis.Parser_Name) + u",";
    }
    text += u"\"track\":[";
    bool first_track = true;
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position) {
            const Stream_Header header = Header_Of(analysis, kind, position);
            if (!first_track) text += u",";
            first_track = false;
            text += u"{" + Json_Member(u"@type", header.Kind);
            if (!header.Kind_Pos.empty()) text += u"," + Json_Member(u"@typeorder", header.Kind_Pos);
            for (const Report_Field& field : Visible_Fields(analysis, kind, position, true, false))
                text += u"," + Json_Member(Xml_Element_Name(field.Name), field.Value);
            text += u"}";
        }
    }
    text += u"]}" + eol + u"}";
    return text;
}

// The whole text as UTF-8, compressed with zlib and/or coded in base64 as "inform_compress" asks.
vosk::WideString Compress_Report(const vosk::WideString& report, std::uint64_t flags) {
    std::string bytes = report.Encode_Utf8();
    if (flags & Global_Config::Compress_Output_Zlib) {
        if (bytes.size() > 0xFFFFFFFFu) return u"Error during zlib compression";
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        std::string compressed(size, '\0');
        if (compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                     static_cast<uLong>(bytes.size())) != Z_OK)
            return u"Error during zlib compression";
        compressed.resize(size);
        bytes = std::move(compressed);
    }
    if (flags & Global_Config::Compress_Output_Base64) {
        vosk::WideString text;
        text.Decode_Utf8(vosk::Encode_Base64(bytes));
        return text;
    }
    // Compressed bytes are no UTF-8 text: each byte becomes the character of the same number (ISO/IEC 8859-1),
    // so that nothing is lost and the bytes come back from the text's Latin-1 form.
    vosk::WideString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return text;
}

} // namespace

vosk::WideString Compose_Basic_Report(Orbicle_Internal& analysis) {
    Global_Config& config = Global_Config::Instance();
    const vosk::WideString form = Inform_Text();
    const vosk::WideString eol = config.Get_LineSeparator();

    // The element trace, when one is asked for.
    if (form != u"KEXML" && (config.Get_Trace_Level() != 0.0F || form == u"Details")) {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        vosk::WideString trace;
        trace.Decode_Utf8(analysis.Details_Text);
        return trace;
    }
    vosk::WideString lower = form;
    lower.Convert_To_Lower();
    if (form == u"XML" || form == u"OBXML" || lower == u"xmlwithattr")
        return Basic_Xml_Report(analysis, Basic_Form::Xml, eol);
    if (form == u"KEXML") return Basic_Xml_Report(analysis, Basic_Form::Kexml, eol);
    if (form == u"OLDXML") return Basic_Xml_Report(analysis, Basic_Form::Oldxml, eol);
    if (form == u"JSON" || form == u"JSON_URL" || form == u"Conformance_JSON") return Basic_Json_Report(analysis, eol);
    return Basic_Text_Report(analysis, eol);
}

vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses) {
    Global_Config& config = Global_Config::Instance();
    const vosk::WideString form = Inform_Text();
    const vosk::WideString eol = config.Get_LineSeparator();
    const float trace_level = config.Get_Trace_Level();
    const std::int32_t trace_format = config.Get_Trace_Format();

    vosk::WideString text;
    if (form == u"KEXML") {
        text = Document_Head(u"Kestrine", u"/kestrine", u"/kestrine/kestrine_0_1.xsd", u"0.1", eol);
        for (Orbicle_Internal* analysis : analyses)
            text += Compose_Basic_Report(*analysis);
        Close_Document(text, u"Kestrine", eol);
    } else if (trace_level != 0.0F && trace_format == Global_Config::Trace_Format_Xml) {
        text = Document_Head(u"Spindrel", u"/spindrel", u"/spindrel/spindrel_0_2.xsd", u"0.2", eol);
        for (Orbicle_Internal* analysis : analyses) {
            text += u"<media" + Media_Attributes(*analysis) + u">" + eol;
            text += Compose_Basic_Report(*analysis);
            if (!Ends_With_Line_End(text)) text += eol;
            text += u"</media>" + eol;
        }
        Close_Document(text, u"Spindrel", eol);
    } else if (trace_level != 0.0F && trace_format == Global_Config::Trace_Format_Micro_Xml) {
        // One line after the declaration.
        text = vosk::WideString(Xml_Declaration) + eol;
        text +=
            u"<MicroSpindrel " + Attribute(u"xmlns", Maker_Url(u"/microspindrel")) + u" " +
            Attribute(u"xmlns:xsi", vosk::WideString(Xsi_Namespace)) + u" " +
            Attribute(u"mtsl", Maker_Url(u"/microspindrel") + u" " + Maker_Url(u"/microspindrel/microspindrel.xsd")) +
            u" " + Attribute(u"version", u"0.1") + u">";
        text += Creating_Library_Element();
        for (Orbicle_Internal* analysis : analyses)
            text += u"<media" + Media_Attributes(*analysis) + u">" + Compose_Basic_Report(*analysis) + u"</media>";
        text += u"</MicroSpindrel>";
    } else if (vosk::WideString(form).Convert_To_Lower() == u"timecodexml") {
        text = Document_Head(u"Corvelin", u"/corvelin", u"/xsd/corvelin.xsd", u"0.0", eol);
        for (Orbicle_Internal* analysis : analyses)
            text += Compose_Basic_Report(*analysis);
        Close_Document(text, u"Corvelin", eol);
    } else if (form == u"XML" || form == u"OBXML") {
        text = Document_Head(u"Orbicle", u"/orbicle", u"/orbicle/orbicle_2_0.xsd", u"2.0", eol);
        for (Orbicle_Internal* analysis : analyses)
            text += Compose_Basic_Report(*analysis);
        Close_Document(text, u"Orbicle", eol);
    } else if (form == u"JSON") {
        const bool array = analyses.size() >= 2;
        if (array) text += u"[" + eol;
        for (std::size_t index = 0; index < analyses.size(); ++index) {
            text += Compose_Basic_Report(*analyses[index]);
            if (index + 1 < analyses.size()) text += u",";
            text += eol;
        }
        if (array) text += u"]" + eol;
    } else {
        const bool old = form == u"OLDXML";
        if (old) {
            const vosk::WideString banner = Global_Config::Get_Library_Version_Text();
            const std::size_t marker = banner.find(u" v");
            const vosk::WideString version =
                marker == vosk::WideString::npos ? vosk::WideString() : banner.substr(marker + 2);
            text = vosk::WideString(Xml_Declaration) + eol + u"<Orbicle " + Attribute(u"version", version) + u">" + eol;
        } else {
            text = config.Get_Inform_Section(u"Page_Begin");
        }
        const vosk::WideString middle = config.Get_Inform_Section(u"Page_Middle");
        for (std::size_t index = 0; index < analyses.size(); ++index) {
            text += Compose_Basic_Report(*analyses[index]);
            if (index + 1 < analyses.size()) text += middle;
        }
        if (old) {
            Close_Document(text,
                           trace_format == Global_Config::Trace_Format_Xml         ? Text(u"Spindrel")
                           : trace_format == Global_Config::Trace_Format_Micro_Xml ? Text(u"MicroSpindrel")
                                                                                   : Text(u"Orbicle"),
                           eol);
        } else {
            text += config.Get_Inform_Section(u"Page_End");
        }
    }

    const std::uint64_t flags =
        config.Get_Compression_Flags() & (Global_Config::Compress_Output_Zlib | Global_Config::Compress_Output_Base64);
    if (flags) return Compress_Report(text, flags);
    return text;
}

} // namespace orbicle
