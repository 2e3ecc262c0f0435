#include "core/Report_Composition.h"

#include "Base64.h"
#include "config/Global_Config.h"
#include "config/Xml_Text.h"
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

// "ref" and "parser" attributes of an analysis's "media" element (with their leading blank).
vosk::WideString Media_Attributes(Orbicle_Internal& analysis) {
    vosk::WideString text;
    const vosk::WideString options =
        analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName", InfoColumn::Flags);
    bool binary = false;
    if (!options.empty() && options.front() == u'Y')
        text +=
            u" " + Attribute(u"ref", Escape_Xml_Entities(
                                         analysis.Get_Field_By_Name(StreamKind::General, 0, u"CompleteName"), binary));
    vosk::WideString parser_name;
    {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        parser_name = analysis.Parser_Name;
    }
    if (!parser_name.empty()) text += u" " + Attribute(u"parser", parser_name);
    return text;
}

constexpr Text Compression_Error = u"Error during zlib compression";

// The report's UTF-8 bytes compressed with zlib and/or coded in base64 as "inform_compress" asks; false when zlib
// fails.
bool Compress_Report_Bytes(std::string& bytes, std::uint64_t flags) {
    if (flags & Global_Config::Compress_Output_Zlib) {
        if (bytes.size() > 0xFFFFFFFFu) return false;
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        std::string compressed(size, '\0');
        if (compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                     static_cast<uLong>(bytes.size())) != Z_OK)
            return false;
        compressed.resize(size);
        bytes = std::move(compressed);
    }
    if (flags & Global_Config::Compress_Output_Base64) bytes = vosk::Encode_Base64(bytes);
    return true;
}

// Compressed bytes are no UTF-8 text: each byte becomes the character of the same number (ISO/IEC 8859-1), so
// that nothing is lost and the bytes come back from the text's Latin-1 form.
vosk::WideString Latin1_Text(const std::string& bytes) {
    vosk::WideString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return text;
}

// The whole text as UTF-8, compressed with zlib and/or coded in base64 as "inform_compress" asks.
vosk::WideString Compress_Report(const vosk::WideString& report, std::uint64_t flags) {
    std::string bytes = report.Encode_Utf8();
    if (!Compress_Report_Bytes(bytes, flags)) return vosk::WideString(Compression_Error);
    if (flags & Global_Config::Compress_Output_Base64) return vosk::WideString().Decode_Utf8(bytes);
    return Latin1_Text(bytes);
}

std::uint64_t Output_Compression_Flags() {
    return Global_Config::Instance().Get_Compression_Flags() &
           (Global_Config::Compress_Output_Zlib | Global_Config::Compress_Output_Base64);
}

} // namespace

void Reserve_Report_Room(vosk::WideString& text, std::size_t size) {
    if (size < Large_Report_Piece || text.capacity() >= size) return;
    // Each growth copies the whole text, holding it twice meanwhile: a text of megabytes grows by half again, so
    // that what follows it is copied with it once, not once for each value. A short text gets what it needs and a
    // little more: the line ends, names and closings that follow fit without a growth.
    text.reserve(text.size() >= Large_Report_Piece ? size + size / 2 : size + size / 64 + 4096);
}

void Append_Report_Text(vosk::WideString& text, std::u16string_view piece) {
    Reserve_Report_Room(text, text.size() + piece.size());
    text.append(piece);
}

void Append_Report_Text(vosk::WideString& text, vosk::WideString&& piece) {
    if (text.empty()) {
        text = std::move(piece);
        return;
    }
    if (piece.size() >= Large_Report_Piece && piece.capacity() - piece.size() >= text.size()) {
        piece.insert(0, text);
        text = std::move(piece);
        return;
    }
    Append_Report_Text(text, std::u16string_view(piece));
}

namespace {

// The report before "inform_compress", the values of megabytes marked in it when deferred is given.
vosk::WideString Compose_Report(const std::vector<Orbicle_Internal*>& analyses, Deferred_Report_Values* deferred) {
    Global_Config& config = Global_Config::Instance();
    const vosk::WideString form = Inform_Text();
    const vosk::WideString eol = config.Get_LineSeparator();
    const float trace_level = config.Get_Trace_Level();
    const std::int32_t trace_format = config.Get_Trace_Format();

    vosk::WideString text;
    if (form == u"KEXML") {
        text = Document_Head(u"Kestrine", u"/kestrine", u"/kestrine/kestrine_0_1.xsd", u"0.1", eol);
        for (Orbicle_Internal* analysis : analyses)
            Append_Report_Text(text, Compose_Library_Report(*analysis, deferred));
        Close_Document(text, u"Kestrine", eol);
    } else if (trace_level != 0.0F && trace_format == Global_Config::Trace_Format_Xml) {
        text = Document_Head(u"Spindrel", u"/spindrel", u"/spindrel/spindrel_0_2.xsd", u"0.2", eol);
        for (Orbicle_Internal* analysis : analyses) {
            text += u"<media" + Media_Attributes(*analysis) + u">" + eol;
            Append_Report_Text(text, Compose_Library_Report(*analysis, deferred));
            if (!Ends_With_Line_End(text)) text += eol;
            text += u"</media>" + eol;
        }
        Close_Document(text, u"Spindrel", eol);
    } else if (trace_level != 0.0F && trace_format == Global_Config::Trace_Format_Micro_Xml) {
        // One line after the declaration.
        text = vosk::WideString(Xml_Declaration);
        text += eol;
        text +=
            u"<MicroSpindrel " + Attribute(u"xmlns", Maker_Url(u"/microspindrel")) + u" " +
            Attribute(u"xmlns:xsi", vosk::WideString(Xsi_Namespace)) + u" " +
            Attribute(u"mtsl", Maker_Url(u"/microspindrel") + u" " + Maker_Url(u"/microspindrel/microspindrel.xsd")) +
            u" " + Attribute(u"version", u"0.1") + u">";
        text += Creating_Library_Element();
        for (Orbicle_Internal* analysis : analyses)
            text += u"<media" + Media_Attributes(*analysis) + u">" + Compose_Library_Report(*analysis, deferred) +
                    u"</media>";
        text += u"</MicroSpindrel>";
    } else if (vosk::WideString(form).Convert_To_Lower() == u"timecodexml") {
        text = Document_Head(u"Corvelin", u"/corvelin", u"/xsd/corvelin.xsd", u"0.0", eol);
        for (Orbicle_Internal* analysis : analyses)
            Append_Report_Text(text, Compose_Library_Report(*analysis, deferred));
        Close_Document(text, u"Corvelin", eol);
    } else if (form == u"XML" || form == u"OBXML") {
        text = Document_Head(u"Orbicle", u"/orbicle", u"/orbicle/orbicle_2_0.xsd", u"2.0", eol);
        for (Orbicle_Internal* analysis : analyses)
            Append_Report_Text(text, Compose_Library_Report(*analysis, deferred));
        Close_Document(text, u"Orbicle", eol);
    } else if (form == u"JSON") {
        const bool array = analyses.size() >= 2;
        if (array) text += u"[" + eol;
        for (std::size_t index = 0; index < analyses.size(); ++index) {
            Append_Report_Text(text, Compose_Library_Report(*analyses[index], deferred));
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
            text = vosk::WideString(Xml_Declaration);
            text += eol;
            text += u"<Orbicle " + Attribute(u"version", version) + u">" + eol;
        } else {
            text = config.Get_Inform_Section(u"Page_Begin");
        }
        const vosk::WideString middle = config.Get_Inform_Section(u"Page_Middle");
        for (std::size_t index = 0; index < analyses.size(); ++index) {
            Append_Report_Text(text, Compose_Library_Report(*analyses[index], deferred));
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
    return text;
}

} // namespace

vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses) {
    vosk::WideString text = Compose_Report(analyses, nullptr);
    const std::uint64_t flags = Output_Compression_Flags();
    if (flags) return Compress_Report(text, flags);
    return text;
}

std::string Get_Report_Text_Utf8(const std::vector<Orbicle_Internal*>& analyses) {
    std::string bytes;
    {
        Deferred_Report_Values deferred;
        vosk::WideString text = Compose_Report(analyses, &deferred);
        if (deferred.Empty()) {
            bytes = text.Encode_Utf8();
        } else if (!deferred.Encode(text, bytes)) {
            text = vosk::WideString();
            std::string().swap(bytes);
            bytes = Compose_Report(analyses, nullptr).Encode_Utf8();
        }
    }
    const std::uint64_t flags = Output_Compression_Flags();
    if (!flags) return bytes;
    if (!Compress_Report_Bytes(bytes, flags)) return vosk::WideString(Compression_Error).Encode_Utf8();
    if (flags & Global_Config::Compress_Output_Base64) return bytes;
    // The UTF-8 form of the Latin-1 text that Get_Report_Text gives (the compressed bytes are small).
    return Latin1_Text(bytes).Encode_Utf8();
}

} // namespace orbicle
