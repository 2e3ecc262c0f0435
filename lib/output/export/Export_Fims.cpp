// FIMS documents (base media service schema 1.1, 1.2 and 1.3): the header, the root with its namespaces, the
// content format with its video, audio, data, time-code, metadata and container blocks, and the programme
// description of AS-11 files. Items a version's schema has no place for are kept inside comments.
#include "output/export/Export_Fims.h"

#include "output/Mpeg_Video_Profiles.h"
#include "output/Output_Writers.h"
#include "output/export/Ebu_Compression_Codes.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include <cmath>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;
using Text = std::u16string;

// Stream numbers start at 0, so the highest 64-bit value can stand for "no such stream" without
// hiding a real one.
constexpr std::uint64_t Fims_No_Stream = ~std::uint64_t(0);

// Namespaces as the FIMS 1.x schemas and the W3C define them.
constexpr char16_t Fims_Description_Namespace[] = u"http://description.fims.tv";
// Bound to the prefix "tim" on the root, which the play time and time-code elements use.
constexpr char16_t Fims_Base_Time_Namespace[] = u"http://baseTime.fims.tv";
// Used twice by Compose_Fims_Report: as the namespace of the "bms" prefix and as the first half of
// the schemaLocation pair. The two must stay the same text, or a validator would not link the
// schema to the elements.
constexpr char16_t Fims_Base_Namespace[] = u"http://base.fims.tv";
// Declared as "xsi" on the root for schemaLocation and for the xsi:type of the essence locator.
constexpr char16_t Fims_Schema_Instance_Namespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
// The EBUCore namespace that the uncommented EBUCore blocks of version 1.3 declare.
constexpr char16_t Fims_EbuCore_Namespace[] = u"urn:ebu:metadata-schema:ebucore";
// Copies of the base media service schema on the maker's site, per version.
constexpr const char16_t* Fims_Schema_Paths[] = {
    u"/temp/baseMediaService-V1_1_0.xsd", u"/temp/baseMediaService-V1_2_0.xsd", u"/temp/baseMediaService-V1_3_0.xsd"};

// The three AS-11 descriptive-metadata streams (Other streams), all ones when absent.
struct Fims_As11_Streams {
    // Source of the programme and series titles, the shim name and version, the audio track
    // layout, the closed-captions flag and the primary audio language.
    std::uint64_t Core = Fims_No_Stream;
    // Source of the "desc:part" list: a "PartTotal" field and one field per part, named by the
    // part's number.
    std::uint64_t Segmentation = Fims_No_Stream;
    // Source of the remaining programme details, such as synopsis, contact, genre, flash-pattern
    // results, open captions and signing. Its presence also decides whether the last block of
    // Fims_Content_Format_Tail is written.
    std::uint64_t UKDPP = Fims_No_Stream;
};

// Reads a field of a stream that may be absent. For Fims_No_Stream it returns an empty text
// without asking the analysis, so callers treat a missing AS-11 stream just like a missing field
// and need no test of their own.
WideString Fims_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* name) {
    if (stream == Fims_No_Stream) return {};
    return analysis.Get_Field_By_Name(kind, stream, name);
}

// The last Other stream whose "Format" is exactly the given text.
std::uint64_t Fims_Last_Other_Of_Format(Orbicle_Internal& analysis, std::u16string_view format) {
    // The search goes on after a match, so with two streams of the same format the later one wins.
    // Compose_Fims_Report picks its streams by the same rule; keep both alike, or a block written
    // on its own would differ from the same block in the full report.
    std::uint64_t found = Fims_No_Stream;
    const std::uint64_t count = analysis.Get_Stream_Count(StreamKind::Other);
    for (std::uint64_t stream = 0; stream < count; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Format") == format) found = stream;
    return found;
}

// Ends lines with a plain line feed whatever the configuration says. Compose_Fims_Report swaps in
// the configured separator once at the end, whereas the block writers called on their own leave
// line feeds in the document.
void Fims_Line(WideString& document, std::size_t tabs, std::u16string_view line) {
    document.append(tabs, u'\t');
    document += line;
    document += u'\n';
}

// ' name="value"', the value already escaped.
Text Fims_Attribute(std::u16string_view name, std::u16string_view value) {
    // The leading blank is part of the result, so attributes can be joined to each other and put
    // straight after an element name. It also means an attribute that is left out can simply be an
    // empty text.
    Text attribute(u" ");
    attribute += name;
    attribute += u"=\"";
    attribute += value;
    attribute += u'"';
    return attribute;
}

// The same attribute as the text of a trailing comment, which has no blank before its first attribute.
Text Fims_Comment_Attribute(std::u16string_view name, std::u16string_view value) {
    // Relies on Fims_Attribute starting with exactly one blank. For "unit" and "byte" the result
    // is unit="byte", which Fims_Trailing_Comment then surrounds with its own blanks.
    return Fims_Attribute(name, value).substr(1);
}

// "<name attributes>value</name>", the value already escaped.
Text Fims_Element(std::u16string_view name, std::u16string_view attributes, std::u16string_view value) {
    // The attributes follow the name with nothing in between, so they must be empty or begin with
    // a blank, as the results of Fims_Attribute do. Neither attributes nor value are escaped here:
    // a raw ampersand or angle bracket passed in would break the document.
    Text element(u"<");
    element += name;
    element += attributes;
    element += u'>';
    element += value;
    element += u"</";
    element += name;
    element += u'>';
    return element;
}

// Takes attributes by the same rule as Fims_Element: already escaped, and either empty or starting
// with a blank.
Text Fims_Empty(std::u16string_view name, std::u16string_view attributes = {}) {
    Text element(u"<");
    element += name;
    element += attributes;
    element += u"/>";
    return element;
}

// Must be paired with Fims_End of the same name by the caller, since nothing tracks open elements.
// The tab depth passed to Fims_Line is likewise chosen by hand at each call.
Text Fims_Start(std::u16string_view name, std::u16string_view attributes = {}) {
    Text tag(u"<");
    tag += name;
    tag += attributes;
    tag += u'>';
    return tag;
}

Text Fims_End(std::u16string_view name) {
    Text tag(u"</");
    tag += name;
    tag += u'>';
    return tag;
}

// " <!-- text -->" after an element on its line.
Text Fims_Trailing_Comment(std::u16string_view text) {
    // XML forbids two hyphens in a row inside a comment, so values from the file must go through
    // Escape_Fims_Comment_Text before they get here. The text must not hold a comment of its own
    // either, because XML comments do not nest.
    Text comment(u" <!-- ");
    comment += text;
    comment += u" -->";
    return comment;
}

// Only the exact text "Yes" gives true; "No", an empty text and a different spelling all give
// false. A caller that wants an absent value left out must therefore test for empty first. The
// result is one of two fixed words and needs no escaping.
const char16_t* Fims_Boolean(const WideString& value) {
    return value == u"Yes" ? u"true" : u"false";
}

// Modes other than CBR and VBR pass through unchanged, an empty one included, so the result still
// has to be escaped.
WideString Fims_Bit_Rate_Mode(const WideString& mode) {
    if (mode == u"CBR") return WideString(u"constant");
    if (mode == u"VBR") return WideString(u"variable");
    return mode;
}

// The value rounded to an integer, as text.
WideString Fims_Whole(double value) {
    // No decimals are kept: 23.976 gives 24 and 1.778 gives 2.
    WideString text;
    text.Format_Float64(value, 0);
    return text;
}

// Works on its own copy and returns it unchanged when the part is not found, so calls can be
// nested without checks. Later occurrences of the part stay as they are.
WideString Fims_Replace_First(WideString text, std::u16string_view part, std::u16string_view replacement) {
    const std::size_t at = text.find(part);
    if (at != WideString::npos) text.replace(at, part.size(), replacement);
    return text;
}

// "bms:technicalAttribute" with its labels; the value already escaped.
Text Fims_Technical(std::u16string_view format_label, std::u16string_view type_label, std::u16string_view value,
                    std::u16string_view unit = {}) {
    // The labels are written as they come, so they must be literals or already escaped. An empty
    // unit leaves the attribute out altogether, which is how Fims_Integer_Attribute gets the form
    // for version 1.1.
    Text attributes = Fims_Attribute(u"formatLabel", format_label) + Fims_Attribute(u"typeLabel", type_label);
    if (!unit.empty()) attributes += Fims_Attribute(u"unit", unit);
    return Fims_Element(u"bms:technicalAttribute", attributes, value);
}

// A string technical attribute from a value, when the value is not empty.
void Fims_String_Attribute(WideString& document, std::size_t tabs, std::u16string_view type_label,
                           const WideString& value) {
    // Leaving out empty values here lets the block writers list fields one after another without a
    // test around each.
    if (!value.empty()) Fims_Line(document, tabs, Fims_Technical(u"string", type_label, Escape_Fims_Xml_Text(value)));
}

// An integer technical attribute with a unit: an attribute from version 1.2 on, a trailing comment in 1.1.
void Fims_Integer_Attribute(WideString& document, std::u16string_view type_label, const WideString& value,
                            std::u16string_view unit, Fims_Version version) {
    // An absent value writes nothing at all, not even the unit comment.
    if (value.empty()) return;
    const WideString escaped = Escape_Fims_Xml_Text(value);
    // Fims_Version is an index, not the number in the schema's name: 0 is 1.1, 1 is 1.2 and 2 is
    // 1.3. A bit depth of 10 thus has unit="bit" inside the element for 1 and 2, and in a comment
    // behind the element for 0.
    if (version >= 1)
        Fims_Line(document, 5, Fims_Technical(u"integer", type_label, escaped, unit));
    else
        Fims_Line(document, 5,
                  Fims_Technical(u"integer", type_label, escaped) +
                      Fims_Trailing_Comment(Fims_Comment_Attribute(u"unit", unit)));
}

// "bms:videoEncoding" or "bms:audioEncoding" with its family and, as comments, the codec and commercial names.
void Fims_Encoding_Group(WideString& document, std::u16string_view element, std::u16string_view identifier_start,
                         const WideString& label, const WideString& format, const WideString& codec_id,
                         const WideString& commercial) {
    // The group is written even when label, format, codec and commercial name are all empty; the
    // type label is then an empty attribute.
    Fims_Line(document, 5, Fims_Start(element, Fims_Attribute(u"typeLabel", Escape_Fims_Xml_Text(label))));
    if (!format.empty()) Fims_Line(document, 6, Fims_Element(u"bms:family", {}, Escape_Fims_Xml_Text(format)));
    // The codec name stands inside a comment, so it needs the comment escaper: a name with two
    // hyphens in a row would otherwise make the document ill-formed.
    if (!codec_id.empty())
        Fims_Line(document, 6,
                  Text(u"<!-- ") + Text(identifier_start) + Escape_Fims_Comment_Text(codec_id) +
                      u"</dc:identifier> -->");
    if (!commercial.empty())
        Fims_Line(document, 6,
                  Text(u"<!-- <ebucore:name>") + Escape_Fims_Comment_Text(commercial) + u"</ebucore:name> -->");
    Fims_Line(document, 5, Fims_End(element));
}

// The trailing comment of a block's start tag or track line: ' <!-- name="value" -->', or nothing.
Text Fims_Id_Comment(std::u16string_view name, const WideString& value) {
    // An empty value gives an empty text, so callers can append the result to a tag without a
    // condition and get no empty comment.
    if (value.empty()) return {};
    return Fims_Trailing_Comment(Fims_Comment_Attribute(name, Escape_Fims_Comment_Text(value)));
}

// Numerator, denominator and text of "bms:frameRate": the NTSC rates exactly, others in thousandths.
void Fims_Frame_Rate(WideString& document, const WideString& rate) {
    // The match is on the exact text with three decimals. "23.976" gives 24000 over 1001 with 24
    // as the element's text. "25.000" falls to the last branch and gives 25000 over 1000 with 25
    // as the text. A rate spelt "59.94" would also take the last branch and become 59940 over
    // 1000.
    WideString numerator;
    WideString denominator(u"1000");
    if (rate == u"23.976") {
        numerator = u"24000";
        denominator = u"1001";
    } else if (rate == u"29.970") {
        numerator = u"30000";
        denominator = u"1001";
    } else if (rate == u"59.940") {
        numerator = u"60000";
        denominator = u"1001";
    } else {
        // The denominator stays at its preset 1000, which is why the rate is multiplied by 1000
        // before rounding.
        numerator = Fims_Whole(rate.Parse_Float64() * 1000.0);
    }
    Fims_Line(document, 5,
              Fims_Element(u"bms:frameRate",
                           Fims_Attribute(u"numerator", numerator) + Fims_Attribute(u"denominator", denominator),
                           Fims_Whole(rate.Parse_Float64())));
}

// Numerator and denominator of "bms:aspectRatio" from the ratio's text (16:9), else the value in thousandths.
void Fims_Aspect_Ratio(WideString& document, const WideString& ratio_text, const WideString& ratio) {
    // "16:9" is split at the colon into numerator 16 and denominator 9. A text without a colon,
    // such as "1.850", becomes 1850 over the preset 1000. A colon in first place would leave no
    // numerator, so that text takes the numeric path too.
    WideString numerator;
    WideString denominator(u"1000");
    const std::size_t colon = ratio_text.find(u':');
    if (colon != WideString::npos && colon != 0) {
        numerator = ratio_text.substr(0, colon);
        denominator = ratio_text.substr(colon + 1);
    } else {
        numerator = Fims_Whole(ratio_text.Parse_Float64() * 1000.0);
    }
    // The element's text comes from the second parameter, the plain number, rounded to a whole:
    // 1.778 gives 2. Numerator and denominator can be pieces of the file's own text, hence the
    // escaping here that Fims_Frame_Rate does without.
    Fims_Line(document, 5,
              Fims_Element(u"bms:aspectRatio",
                           Fims_Attribute(u"numerator", Escape_Fims_Xml_Text(numerator)) +
                               Fims_Attribute(u"denominator", Escape_Fims_Xml_Text(denominator)),
                           Fims_Whole(ratio.Parse_Float64())));
}

// Shared by the full report and by Write_Fims_Video_Format; the two differ only in who looked up
// the UK DPP stream. That number may be Fims_No_Stream, in which case the flash-pattern items and
// the video comments drop out because their values come back empty.
void Fims_Video_Block(WideString& document, Orbicle_Internal& analysis, std::uint64_t stream, Fims_Version version,
                      std::uint64_t ukdpp) {
    auto field = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::Video, stream, name); };
    auto dpp = [&](const char16_t* name) { return Fims_Field(analysis, StreamKind::Other, ukdpp, name); };

    Fims_Line(document, 4,
              Fims_Start(u"bms:videoFormat") + Fims_Id_Comment(u"videoFormatVersionId", field(u"Format_Version")));
    Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
    // Only the presence of the field counts, not the number of views in it.
    if (!field(u"MultiView_Count").empty()) Fims_Line(document, 5, Fims_Element(u"bms:flag_3D", {}, u"true"));
    // The names serve both as the field to read and as the type label in the output, so a name can
    // only be added to this list when the two are spelt alike. FPAManufacturer and FPAVersion
    // below differ in spelling and are therefore written out.
    for (const char16_t* name :
         {u"ActiveFormatDescription", u"Standard", u"ColorSpace", u"ChromaSubsampling", u"colour_primaries",
          u"transfer_characteristics", u"matrix_coefficients", u"colour_range"})
        Fims_String_Attribute(document, 5, name, field(name));
    Fims_Integer_Attribute(document, u"StreamSize", field(u"StreamSize"), u"byte", version);
    Fims_Integer_Attribute(document, u"BitDepth", field(u"BitDepth"), u"bit", version);
    Fims_String_Attribute(document, 5, u"FPAManufacturer", dpp(u"FpaManufacturer"));
    Fims_String_Attribute(document, 5, u"FPAVersion", dpp(u"FpaVersion"));
    const WideString format = field(u"Format");
    const WideString scan_type = field(u"ScanType");
    // CABAC and MBAFF are written for AVC streams only. MBAFF is stated as false when the scan
    // type is known but different, and is left out when the scan type is unknown.
    if (format == u"AVC") {
        const WideString cabac = field(u"Format_Settings_CABAC");
        if (!cabac.empty()) Fims_Line(document, 5, Fims_Technical(u"boolean", u"CABAC", Fims_Boolean(cabac)));
        if (!scan_type.empty())
            Fims_Line(document, 5, Fims_Technical(u"boolean", u"MBAFF", scan_type == u"MBAFF" ? u"true" : u"false"));
    }
    const WideString fpa_pass = dpp(u"FpaPass");
    if (!fpa_pass.empty()) Fims_Line(document, 5, Fims_Technical(u"boolean", u"FPAPass", Fims_Boolean(fpa_pass)));
    Fims_String_Attribute(document, 5, u"VideoComments", dpp(u"VideoComments"));

    // An original width wins over the plain one: with Width 720 and Width_Original 704 the element
    // says 704. The plain width still decides whether the element is written, so an original width
    // alone gives nothing.
    const WideString width = field(u"Width");
    if (!width.empty()) {
        const WideString original = field(u"Width_Original");
        Fims_Line(document, 5,
                  Fims_Element(u"bms:displayWidth", Fims_Attribute(u"unit", u"pixel"),
                               Escape_Fims_Xml_Text(original.empty() ? width : original)));
    }
    const WideString height = field(u"Height");
    // Kept in a variable because it is used twice: here in place of the plain height, and further
    // down as "bms:lines", which depends on this value alone.
    const WideString height_original = field(u"Height_Original");
    if (!height.empty())
        Fims_Line(document, 5,
                  Fims_Element(u"bms:displayHeight", Fims_Attribute(u"unit", u"pixel"),
                               Escape_Fims_Xml_Text(height_original.empty() ? height : height_original)));
    const WideString rate = field(u"FrameRate");
    if (!rate.empty()) Fims_Frame_Rate(document, rate);
    // The plain number decides whether the element is written and gives its rounded text, while
    // the "/String" form supplies numerator and denominator.
    const WideString ratio = field(u"DisplayAspectRatio");
    if (!ratio.empty()) Fims_Aspect_Ratio(document, field(u"DisplayAspectRatio/String"), ratio);

    const Ebu_Compression_Code code = Get_Ebu_Video_Compression_Code(analysis, stream);
    // Code 0 means that no EBU code was found for the stream; the label then falls back to the
    // format profile, which may itself be empty.
    const WideString label = code != 0 ? Describe_Mpeg_Video_Profile(code, analysis, stream) : field(u"Format_Profile");
    Fims_Encoding_Group(document, u"bms:videoEncoding", u"<bms:identifier>", label, format, field(u"CodecID"),
                        field(u"Format_Commercial_IfAny"));

    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    // An ID or a title is enough for the track element. The title becomes an attribute, while the
    // ID goes into a comment behind the element.
    if (!id.empty() || !title.empty())
        Fims_Line(document, 5,
                  Fims_Empty(u"bms:videoTrack",
                             title.empty() ? Text() : Fims_Attribute(u"trackName", Escape_Fims_Xml_Text(title))) +
                      Fims_Id_Comment(u"trackId", id));
    const WideString bit_rate = field(u"BitRate");
    if (!bit_rate.empty()) Fims_Line(document, 5, Fims_Element(u"bms:bitRate", {}, Escape_Fims_Xml_Text(bit_rate)));
    // The maximum is kept in a comment for all versions, so it goes through the comment escaper
    // rather than the plain one used for the bit rate above.
    const WideString maximum = field(u"BitRate_Maximum");
    if (!maximum.empty())
        Fims_Line(document, 5,
                  Text(u" <!-- <bms:bitRateMax>") + Escape_Fims_Comment_Text(maximum) + u"</bms:bitRateMax> -->");
    const WideString mode = field(u"BitRate_Mode");
    if (!mode.empty())
        Fims_Line(document, 5, Fims_Element(u"bms:bitRateMode", {}, Escape_Fims_Xml_Text(Fims_Bit_Rate_Mode(mode))));
    if (!height_original.empty())
        Fims_Line(document, 4, Fims_Element(u"bms:lines", {}, Escape_Fims_Xml_Text(height_original)));
    if (!scan_type.empty()) {
        // "MBAFF" is first turned into "Interlaced" and the whole is then put in lower case, so
        // MBAFF and Interlaced both end as "interlaced" and "Progressive" as "progressive". The
        // replacement has to come first, since it looks for the capital letters.
        WideString scanning = Fims_Replace_First(scan_type, u"MBAFF", u"Interlaced");
        scanning.Convert_To_Lower();
        Fims_Line(document, 5, Fims_Element(u"bms:scanningFormat", {}, Escape_Fims_Xml_Text(scanning)));
    }
    WideString order = field(u"ScanOrder");
    if (!order.empty()) {
        // "TFF" and "BFF" must match exactly, whereas a pulldown is found anywhere in the text, so
        // "2:3 Pulldown" becomes "pulldown". Other orders are written unchanged.
        if (order == u"TFF")
            order = u"top";
        else if (order == u"BFF")
            order = u"bottom";
        else if (order.find(u"Pulldown") != WideString::npos)
            order = u"pulldown";
        Fims_Line(document, 5, Fims_Element(u"bms:scanningOrder", {}, Escape_Fims_Xml_Text(order)));
    }
    Fims_Line(document, 4, Fims_End(u"bms:videoFormat"));
}

void Fims_Audio_Block(WideString& document, Orbicle_Internal& analysis, std::uint64_t stream, Fims_Version version,
                      std::uint64_t core, std::uint64_t ukdpp) {
    // As in the video block, the two AS-11 stream numbers may be Fims_No_Stream, and the items
    // read from them then drop out.
    auto field = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::Audio, stream, name); };
    // Covers the plain elements of this block: depth 5, no attributes, and nothing at all for an
    // empty value.
    auto element_from = [&](std::u16string_view name, const WideString& value) {
        if (!value.empty()) Fims_Line(document, 5, Fims_Element(name, {}, Escape_Fims_Xml_Text(value)));
    };

    Fims_Line(document, 4,
              Fims_Start(u"bms:audioFormat") + Fims_Id_Comment(u"audioFormatVersionId", field(u"Format_Version")));
    Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
    Fims_String_Attribute(document, 5, u"ChannelPositions", field(u"ChannelPositions"));
    Fims_String_Attribute(document, 5, u"ChannelLayout", field(u"ChannelLayout"));
    Fims_String_Attribute(document, 5, u"Endianness", field(u"Format_Settings_Endianness"));
    Fims_String_Attribute(document, 5, u"Wrapping", field(u"Format_Settings_Wrapping"));
    Fims_Integer_Attribute(document, u"StreamSize", field(u"StreamSize"), u"byte", version);
    // The remark belongs to the UK DPP stream, not to one audio stream, so each audio block
    // written for the file repeats it.
    const WideString comments = Fims_Field(analysis, StreamKind::Other, ukdpp, u"AudioComments");
    if (!comments.empty())
        Fims_Line(document, 5,
                  Fims_Element(u"bms:comment", Fims_Attribute(u"typeLabel", u"AudioComments"),
                               Escape_Fims_Xml_Text(comments)));
    element_from(u"bms:samplingRate", field(u"SamplingRate"));

    // The label follows the same rule as for video: the name of the EBU code when there is one,
    // otherwise the format profile.
    const Ebu_Compression_Code code = Get_Ebu_Audio_Compression_Code(analysis, stream);
    const WideString label =
        code != 0 ? Get_Ebu_Audio_Compression_Name(code, analysis, stream) : field(u"Format_Profile");
    Fims_Encoding_Group(document, u"bms:audioEncoding", u"<dc:identifier>", label, field(u"Format"), field(u"CodecID"),
                        field(u"Format_Commercial_IfAny"));

    // The layout also describes the file as a whole and is repeated in each audio block that is
    // written.
    const WideString layout = Fims_Field(analysis, StreamKind::Other, core, u"AudioTrackLayout");
    if (!layout.empty())
        Fims_Line(document, 5,
                  Fims_Empty(u"bms:trackConfiguration", Fims_Attribute(u"typeLabel", Escape_Fims_Xml_Text(layout))));
    // The ID of a stream inside another one can have two parts joined by " / "; the first such
    // joint becomes an underscore, so "256 / 1" is written as "256_1".
    const WideString id = field(u"ID");
    const WideString language = field(u"Language");
    if (!id.empty() || !language.empty() || !field(u"Title").empty())
        Fims_Line(
            document, 5,
            Fims_Empty(u"bms:audioTrack",
                       language.empty() ? Text() : Fims_Attribute(u"trackLanguage", Escape_Fims_Xml_Text(language))) +
                Fims_Id_Comment(u"trackId", Fims_Replace_First(id, u" / ", u"_")));
    element_from(u"bms:channels", field(u"Channel(s)"));
    element_from(u"bms:bitRate", field(u"BitRate"));
    const WideString maximum = field(u"BitRate_Maximum");
    if (!maximum.empty())
        Fims_Line(document, 5,
                  Text(u"<!-- <bms:bitRateMax>") + Escape_Fims_Comment_Text(maximum) + u"</bms:bitRateMax> -->");
    const WideString mode = field(u"BitRate_Mode");
    if (!mode.empty()) element_from(u"bms:bitRateMode", Fims_Bit_Rate_Mode(mode));
    element_from(u"bms:sampleSize", field(u"BitDepth"));
    Fims_Line(document, 4, Fims_End(u"bms:audioFormat"));
}

// A commented block: its opening line, then the caller's lines, then "-->" at the same depth.
void Fims_Comment_Open(WideString& document, std::size_t tabs) {
    // Between this line and the closing one no other comment may be written, because XML ends a
    // comment at the first closing mark. Lines in between must not use Fims_Trailing_Comment, and
    // text values need Escape_Fims_Comment_Text.
    Fims_Line(document, tabs, u"<!-- Not valid in XSD");
}
void Fims_Comment_Close(WideString& document, std::size_t tabs) {
    Fims_Line(document, tabs, u"-->");
}

// "bms:dataFormat" of the captions flag: closed (AS-11 Core) or open (UK DPP).
void Fims_Caption_Format(WideString& document, const WideString& flag, bool closed, Fims_Version version) {
    // Both values are fixed words, so the attributes can be used unescaped in an element as well
    // as in a comment.
    const Text attributes = Fims_Attribute(u"captioningPresenceFlag", Fims_Boolean(flag)) +
                            Fims_Attribute(u"closed", closed ? u"true" : u"false");
    if (version == 0) Fims_Comment_Open(document, 4);
    Fims_Line(document, 4, Fims_Start(u"bms:dataFormat"));
    Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
    // In 1.1 the whole block is already a comment, so the attributes can stay on the element, and
    // a trailing comment there would end the outer one too early. From 1.2 on the element is live
    // and stands bare, with the attributes in a comment behind it; the first character dropped is
    // their leading blank.
    if (version == 0)
        Fims_Line(document, 5, Fims_Empty(u"bms:captioningFormat", attributes));
    else
        Fims_Line(document, 5,
                  Fims_Empty(u"bms:captioningFormat") + Fims_Trailing_Comment(attributes.substr(1) + u"/>"));
    Fims_Line(document, 4, Fims_End(u"bms:dataFormat"));
    if (version == 0) Fims_Comment_Close(document, 4);
}

// "PT" and hours, minutes and seconds of a duration in milliseconds: PT1H2M3.500S.
WideString Fims_Play_Time(const WideString& duration) {
    // The stream tables hold milliseconds. 3723500 gives 3723.5 seconds: one hour leaves 123.5,
    // two minutes leave 3.5, and the result is PT1H2M3.500S.
    double seconds = duration.Parse_Float64() / 1000.0;
    // A value that is no finite number counts as 0; a negative one keeps its sign in the seconds.
    if (!std::isfinite(seconds)) seconds = 0;
    // The comparison keeps negative values away from the floor, which would round -1.5 seconds
    // down to minus one hour. As it is, -1500 milliseconds gives PT-1.500S.
    const double hours = seconds >= 3600 ? std::floor(seconds / 3600) : 0;
    seconds -= hours * 3600;
    const double minutes = seconds >= 60 ? std::floor(seconds / 60) : 0;
    seconds -= minutes * 60;
    WideString text(u"PT");
    // Zero hours and minutes are left out, but the seconds are written even when they are zero, so
    // the result is never a bare "PT": 0 gives PT0.000S and 3600000 gives PT1H0.000S.
    if (hours != 0) text += Fims_Whole(hours) + u"H";
    if (minutes != 0) text += Fims_Whole(minutes) + u"M";
    WideString fraction;
    fraction.Format_Float64(seconds, 3);
    text += fraction + u"S";
    return text;
}

// A date of the stream tables ("2020-01-01 10:00:00 UTC") in the schema's form (2020-01-01T10:00:00Z).
WideString Fims_Resource_Date(const WideString& date) {
    // The zone is removed before the blank is replaced. In the other order a date without a time
    // would have the blank before "UTC" turned into a "T".
    WideString text = Fims_Replace_First(Fims_Replace_First(date, u" UTC", u""), u" ", u"T");
    return Escape_Fims_Xml_Text(text) + u"Z";
}

void Fims_Format_Collection(WideString& document, Orbicle_Internal& analysis, Fims_Version version,
                            const Fims_As11_Streams& as11) {
    // Blocks go out grouped by kind, not in the file's stream order: video, audio, the AS-11 data
    // flags, text, time codes, metadata and last the container. A change to this sequence changes
    // the element order in the document.
    Fims_Line(document, 3, Fims_Start(u"bms:formatCollection"));
    const std::uint64_t videos = analysis.Get_Stream_Count(StreamKind::Video);
    for (std::uint64_t stream = 0; stream < videos; ++stream) {
        // Version 1.1 gets one video block only. When a second stream is reached, a comment states
        // how many are left and the loop ends: with three videos, the first is described and the
        // comment says 2.
        if (version == 0 && stream == 1) {
            Fims_Comment_Open(document, 4);
            Fims_Line(document, 4, vosk::Make_WideString_Int64u(videos - 1) + u" additional video streams");
            Fims_Comment_Close(document, 4);
            break;
        }
        Fims_Video_Block(document, analysis, stream, version, as11.UKDPP);
    }
    const std::uint64_t audios = analysis.Get_Stream_Count(StreamKind::Audio);
    for (std::uint64_t stream = 0; stream < audios; ++stream) {
        // The same limit as for video, counted on its own, so a 1.1 document has at most one video
        // and one audio block.
        if (version == 0 && stream == 1) {
            Fims_Comment_Open(document, 4);
            Fims_Line(document, 4, vosk::Make_WideString_Int64u(audios - 1) + u" additional audio streams");
            Fims_Comment_Close(document, 4);
            break;
        }
        Fims_Audio_Block(document, analysis, stream, version, as11.Core, as11.UKDPP);
    }

    // The data block is live in all versions, but the signing flag inside it is not; only the
    // flag's line is a comment. The flag needs no escaping because Fims_Boolean returns a fixed
    // word.
    const WideString signing = Fims_Field(analysis, StreamKind::Other, as11.UKDPP, u"SigningPresent");
    if (!signing.empty()) {
        Fims_Line(document, 4, Fims_Start(u"bms:dataFormat"));
        Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
        Fims_Line(document, 5,
                  Text(u"<!-- <ebucore:signingFormat signingPresenceFlag=\"") + Fims_Boolean(signing) + u"\"/>-->");
        Fims_Line(document, 4, Fims_End(u"bms:dataFormat"));
    }
    // The closed flag is read from AS-11 Core and the open flag from UK DPP, so either can appear
    // without the other. A flag that is present but says no still gets its block, with the
    // presence flag set to false.
    const WideString closed = Fims_Field(analysis, StreamKind::Other, as11.Core, u"ClosedCaptionsPresent");
    if (!closed.empty()) Fims_Caption_Format(document, closed, true, version);
    const WideString open = Fims_Field(analysis, StreamKind::Other, as11.UKDPP, u"OpenCaptionsPresent");
    if (!open.empty()) Fims_Caption_Format(document, open, false, version);

    // Text streams need no version here, since Write_Fims_Data_Format puts its whole block in a
    // comment.
    const std::uint64_t texts = analysis.Get_Stream_Count(StreamKind::Text);
    for (std::uint64_t stream = 0; stream < texts; ++stream)
        Write_Fims_Data_Format(document, analysis, stream);
    const std::uint64_t others = analysis.Get_Stream_Count(StreamKind::Other);
    // Time-code and metadata blocks are comments for 1.1 and 1.2 and live elements for 1.3. The
    // limit differs from the version 0 tests elsewhere in this function.
    const bool commented = version <= 1;
    // Two passes over the same streams keep all time codes ahead of all metadata, however the two
    // are mixed in the file.
    for (std::uint64_t stream = 0; stream < others; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Type") == u"Time code")
            Write_Fims_Timecode_Format(document, analysis, stream, commented);
    for (std::uint64_t stream = 0; stream < others; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Type") == u"Metadata")
            Write_Fims_Metadata_Format(document, analysis, stream, commented);

    // Container values come from stream 0 of the General kind, which describes the file as a
    // whole.
    auto general = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::General, 0, name); };
    Fims_Line(document, 4, Fims_Start(u"bms:containerFormat") + Fims_Id_Comment(u"containerFormatId", general(u"ID")));
    Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
    Fims_String_Attribute(document, 5, u"AS11ShimName",
                          Fims_Field(analysis, StreamKind::Other, as11.Core, u"ShimName"));
    Fims_String_Attribute(document, 5, u"AS11ShimVersion",
                          Fims_Field(analysis, StreamKind::Other, as11.Core, u"ShimVersion"));
    Fims_String_Attribute(document, 5, u"FormatProfile", general(u"Format_Profile"));
    Fims_String_Attribute(document, 5, u"FormatSettings", general(u"Format_Settings"));
    Fims_String_Attribute(document, 5, u"WritingApplication", general(u"Encoded_Application"));
    Fims_String_Attribute(document, 5, u"WritingLibrary", general(u"Encoded_Library/String"));
    // The format name goes on an inner element that has the same name as the block around it. It
    // is written without a label when the format is unknown.
    const WideString container = general(u"Format");
    Fims_Line(document, 5,
              Fims_Empty(u"bms:containerFormat",
                         container.empty() ? Text() : Fims_Attribute(u"formatLabel", Escape_Fims_Xml_Text(container))));
    Fims_Line(document, 4, Fims_End(u"bms:containerFormat"));
    Fims_Line(document, 3, Fims_End(u"bms:formatCollection"));
}

// Durations, size and the UK DPP technical attributes after the format collection.
void Fims_Content_Format_Tail(WideString& document, Orbicle_Internal& analysis, Fims_Version version,
                              const Fims_As11_Streams& as11) {
    auto general = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::General, 0, name); };
    auto dpp = [&](const char16_t* name) { return Fims_Field(analysis, StreamKind::Other, as11.UKDPP, name); };
    const bool has_dpp = as11.UKDPP != Fims_No_Stream;

    // These two start times are comments in all versions, hence the comment escaper without a look
    // at the version. The names again serve as both field and type label.
    if (has_dpp)
        for (const char16_t* name : {u"LineUpStart", u"IdentClockStart"}) {
            const WideString start = dpp(name);
            if (start.empty()) continue;
            Fims_Comment_Open(document, 3);
            Fims_Line(document, 3, Fims_Start(u"ebucore:start", Fims_Attribute(u"typeLabel", name)));
            Fims_Line(document, 4, Fims_Element(u"ebucore:timecode", {}, Escape_Fims_Comment_Text(start)));
            Fims_Line(document, 3, Fims_End(u"ebucore:start"));
            Fims_Comment_Close(document, 3);
        }

    const WideString duration = general(u"Duration");
    if (!duration.empty()) {
        Fims_Line(document, 3, Fims_Start(u"bms:duration"));
        Fims_Line(document, 4, Fims_Element(u"tim:normalPlayTime", {}, Escape_Fims_Xml_Text(Fims_Play_Time(duration))));
        Fims_Line(document, 3, Fims_End(u"bms:duration"));
    }
    const WideString total = dpp(u"TotalProgrammeDuration");
    if (!total.empty()) {
        // In 1.1 only one live duration is written. The programme duration becomes a comment when
        // the file's own duration is already there, and stays live when it is the only one. The
        // escaper below has to follow the same choice.
        const bool commented = version == 0 && !duration.empty();
        if (commented) Fims_Comment_Open(document, 3);
        Fims_Line(document, 3, Fims_Start(u"bms:duration", Fims_Attribute(u"typeLabel", u"TotalProgrammeDuration")));
        Fims_Line(document, 4,
                  Fims_Element(u"tim:timecode", {},
                               commented ? Escape_Fims_Comment_Text(total) : Escape_Fims_Xml_Text(total)));
        Fims_Line(document, 3, Fims_End(u"bms:duration"));
        if (commented) Fims_Comment_Close(document, 3);
    }
    const WideString size = general(u"FileSize");
    if (!size.empty()) Fims_Line(document, 3, Fims_Element(u"bms:packageSize", {}, Escape_Fims_Xml_Text(size)));

    // The rest is for UK DPP files only, and that includes the overall bit rate, although it is
    // read from the General stream.
    if (!has_dpp) return;
    // From here on one comment surrounds the whole group in 1.1, so the values need the comment
    // escaper there and the plain one in later versions.
    const bool commented = version == 0;
    auto escape = [&](const WideString& value) {
        return commented ? Escape_Fims_Comment_Text(value) : Escape_Fims_Xml_Text(value);
    };
    // The pair is written even if no item follows; what is left is still a well-formed comment.
    if (commented) Fims_Comment_Open(document, 3);
    for (const char16_t* name : {u"AudioLoudnessStandard", u"AudioDescriptionType"}) {
        const WideString value = dpp(name);
        if (!value.empty()) Fims_Line(document, 3, Fims_Technical(u"string", name, escape(value)));
    }
    // The unit can stay an attribute in 1.1 too, since the whole line is inside the comment by
    // then. Fims_Integer_Attribute must not be used here: it would add a second comment within the
    // first, and it writes at a different depth.
    const WideString overall = general(u"OverallBitRate");
    if (!overall.empty())
        Fims_Line(document, 3, Fims_Technical(u"integer", u"OverallBitRate", escape(overall), u"bps"));
    for (const char16_t* name : {u"ProgrammeHasText", u"AudioDescriptionPresent"}) {
        const WideString value = dpp(name);
        if (!value.empty()) Fims_Line(document, 3, Fims_Technical(u"boolean", name, Fims_Boolean(value)));
    }
    if (commented) Fims_Comment_Close(document, 3);
}

// "desc:contributor" naming an organisation in a role.
void Fims_Organisation(WideString& document, const WideString& name, std::u16string_view role) {
    // Without a name the whole contributor is left out, so no role appears without an
    // organisation. The role is a literal from the caller and is not escaped.
    if (name.empty()) return;
    Fims_Line(document, 4, Fims_Start(u"desc:contributor"));
    Fims_Line(document, 5, Fims_Start(u"desc:organisationDetails"));
    Fims_Line(document, 6, Fims_Element(u"desc:organisationName", {}, Escape_Fims_Xml_Text(name)));
    Fims_Line(document, 5, Fims_End(u"desc:organisationDetails"));
    Fims_Line(document, 5, Fims_Empty(u"desc:role", Fims_Attribute(u"typeLabel", role)));
    Fims_Line(document, 4, Fims_End(u"desc:contributor"));
}

// Depth 4 is fixed because the element stands directly under "desc:bmContentDescription". Label
// and element name are written as given, and only the value is escaped.
void Fims_Labelled(WideString& document, std::u16string_view element, std::u16string_view label,
                   const WideString& value) {
    if (!value.empty())
        Fims_Line(document, 4, Fims_Element(element, Fims_Attribute(u"typeLabel", label), Escape_Fims_Xml_Text(value)));
}

// The language is an attribute here, not element text. One escaper serves both places because it
// also replaces the quotation marks.
void Fims_Language(WideString& document, std::u16string_view label, const WideString& value) {
    if (!value.empty())
        Fims_Line(document, 4,
                  Fims_Empty(u"desc:language", Fims_Attribute(u"typeLabel", label) +
                                                   Fims_Attribute(u"xml:lang", Escape_Fims_Xml_Text(value))));
}

void Fims_Programme_Description(WideString& document, Orbicle_Internal& analysis, Fims_Version version,
                                const Fims_As11_Streams& as11) {
    // Both readers cope with an absent stream, so for a file without AS-11 data this function adds
    // no line and the description element around it stays empty.
    auto core = [&](const char16_t* name) { return Fims_Field(analysis, StreamKind::Other, as11.Core, name); };
    auto dpp = [&](const char16_t* name) { return Fims_Field(analysis, StreamKind::Other, as11.UKDPP, name); };

    // The programme title is the main title. Without one the episode title takes its place, and
    // the alternative title for the episode further down is written only when a programme title
    // exists, so the episode title does not appear twice.
    const WideString title = core(u"ProgrammeTitle");
    const WideString episode = core(u"EpisodeTitleNumber");
    if (!title.empty()) {
        if (version >= 1)
            Fims_Labelled(document, u"desc:title", u"PROGRAMME TITLE", title);
        else
            Fims_Line(document, 4,
                      Fims_Element(u"desc:title", {}, Escape_Fims_Xml_Text(title)) +
                          Fims_Trailing_Comment(Fims_Comment_Attribute(u"typeLabel", u"PROGRAMME TITLE")));
    } else if (!episode.empty()) {
        Fims_Line(document, 4,
                  Fims_Element(u"desc:title", {}, Escape_Fims_Xml_Text(episode)) +
                      Fims_Trailing_Comment(Fims_Comment_Attribute(u"typeLabel", u"EPISODE TITLE NUMBER")));
    }
    Fims_Labelled(document, u"desc:alternativeTitle", u"SERIES TITLE", core(u"SeriesTitle"));
    if (!title.empty()) Fims_Labelled(document, u"desc:alternativeTitle", u"EPISODE TITLE NUMBER", episode);

    Fims_Labelled(document, u"desc:description", u"SYNOPSIS", dpp(u"Synopsis"));
    // A yes or no value is written as a description, so its text is the word true or false and the
    // label alone tells the reader what it refers to.
    const WideString placement = dpp(u"ProductPlacement");
    if (!placement.empty())
        Fims_Line(document, 4,
                  Fims_Element(u"desc:description", Fims_Attribute(u"typeLabel", u"PRODUCT PLACEMENT"),
                               Fims_Boolean(placement)));
    const WideString email = dpp(u"ContactEmail");
    const WideString telephone = dpp(u"ContactTelephoneNumber");
    // Either item is enough for the contact block, and the missing one is then left out inside it.
    if (!email.empty() || !telephone.empty()) {
        Fims_Line(document, 4, Fims_Start(u"desc:contributor"));
        Fims_Line(document, 5, Fims_Start(u"desc:contactDetails"));
        Fims_Line(document, 6, Fims_Start(u"desc:details"));
        if (!email.empty()) Fims_Line(document, 7, Fims_Element(u"desc:emailAddress", {}, Escape_Fims_Xml_Text(email)));
        if (!telephone.empty())
            Fims_Line(document, 7, Fims_Element(u"desc:telephoneNumber", {}, Escape_Fims_Xml_Text(telephone)));
        Fims_Line(document, 6, Fims_End(u"desc:details"));
        Fims_Line(document, 5, Fims_End(u"desc:contactDetails"));
        Fims_Line(document, 5, Fims_Empty(u"desc:role", Fims_Attribute(u"typeLabel", u"contact")));
        Fims_Line(document, 4, Fims_End(u"desc:contributor"));
    }
    Fims_Organisation(document, dpp(u"Originator"), u"originator");
    Fims_Organisation(document, dpp(u"Distributor"), u"distributor");
    const WideString year = dpp(u"CopyrightYear");
    if (!year.empty()) {
        Fims_Line(document, 4, Fims_Start(u"desc:date"));
        Fims_Line(document, 5,
                  Fims_Empty(u"desc:alternative", Fims_Attribute(u"typeLabel", u"copyrighted") +
                                                      Fims_Attribute(u"startYear", Escape_Fims_Xml_Text(year))));
        Fims_Line(document, 4, Fims_End(u"desc:date"));
    }
    const WideString genre = dpp(u"Genre");
    if (!genre.empty()) {
        Fims_Line(document, 4, Fims_Start(u"desc:type"));
        Fims_Line(document, 5,
                  Fims_Empty(u"desc:genre", Fims_Attribute(u"typeDefinition", Escape_Fims_Xml_Text(genre))));
        Fims_Line(document, 4, Fims_End(u"desc:type"));
    }
    Fims_Labelled(document, u"desc:identifier", u"PRODUCTION NUMBER", dpp(u"ProductionNumber"));
    // The identifier and its type are two separate elements, and only the labels show that they
    // belong together.
    Fims_Labelled(document, u"desc:identifier", u"INTERNAL IDENTIFIER", dpp(u"OtherIdentifier"));
    Fims_Labelled(document, u"desc:identifier", u"INTERNAL IDENTIFIER TYPE", dpp(u"OtherIdentifierType"));

    // The primary language comes from AS-11 Core, the others from UK DPP. The field names are used
    // as labels unchanged.
    Fims_Language(document, u"PrimaryAudioLanguage", core(u"PrimaryAudioLanguage"));
    for (const char16_t* name : {u"SecondaryAudioLanguage", u"TertiaryAudioLanguage", u"ProgrammeTextLanguage"})
        Fims_Language(document, name, dpp(name));

    // This leaves the function, so output that does not depend on the segmentation has to be
    // written above this line.
    if (as11.Segmentation == Fims_No_Stream) return;
    const WideString total =
        Escape_Fims_Xml_Text(analysis.Get_Field_By_Name(StreamKind::Other, as11.Segmentation, u"PartTotal"));
    // The parts are numbered from 1 without a gap; the first missing number ends them.
    for (std::uint64_t number = 1;; ++number) {
        // The number's text has two uses: it is the name of the field to read and the part number
        // in the output. Being digits only, it needs no escaping.
        const WideString name = vosk::Make_WideString_Int64u(number);
        const WideString part = analysis.Get_Field_By_Name(StreamKind::Other, as11.Segmentation, name);
        if (part.empty()) break;
        // A part reads like "10:00:00:00 + 00:20:00:00 = 10:20:00:00": the start stands before the
        // plus, the length between plus and equals sign, and the end is not used. Without a plus
        // the start is empty, but the part is still written.
        const std::size_t plus = part.find(u" + ");
        const WideString start = plus == WideString::npos ? WideString() : WideString(part.substr(0, plus));
        const WideString length = part.Extract_Between(u" + ", u" = ");
        Fims_Line(
            document, 4,
            Fims_Start(u"desc:part", Fims_Attribute(u"partNumber", name) + Fims_Attribute(u"partTotalNumber", total)));
        Fims_Line(document, 5, Fims_Start(u"desc:partStartTime"));
        Fims_Line(document, 6, Fims_Element(u"tim:timecode", {}, Escape_Fims_Xml_Text(start)));
        Fims_Line(document, 5, Fims_End(u"desc:partStartTime"));
        Fims_Line(document, 5, Fims_Start(u"desc:partDuration"));
        Fims_Line(document, 6, Fims_Element(u"tim:timecode", {}, Escape_Fims_Xml_Text(length)));
        Fims_Line(document, 5, Fims_End(u"desc:partDuration"));
        Fims_Line(document, 4, Fims_End(u"desc:part"));
    }
}

} // namespace

// ---- Escapers ----

vosk::WideString Escape_Fims_Xml_Text(const vosk::WideString& text) {
    // Replacing both kinds of quotation mark as well lets one result serve as element text and as
    // an attribute value. The text must be escaped only once, since a second pass would escape the
    // ampersands of the first.
    WideString escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&apos;";
            break;
        // The condition drops control characters other than tab, line feed and carriage return,
        // plus two code units that XML excludes. The break leaves the switch before the character
        // is added. Characters outside the 16-bit range pass through as their two halves.
        default:
            // No XML 1.0 document may hold these.
            if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) break;
            escaped += c;
        }
    }
    return escaped;
}

// Adds to the plain escaping the one rule special to comments: no two hyphens in a row and none at
// the end, where the closing mark could follow. A blank goes after each such hyphen, so "a--b-"
// becomes "a- -b- ". Quotation marks are already replaced, so the result also fits an attribute
// inside a comment.
vosk::WideString Escape_Fims_Comment_Text(const vosk::WideString& text) {
    const WideString escaped = Escape_Fims_Xml_Text(text);
    WideString safe;
    safe.reserve(escaped.size());
    for (std::size_t index = 0; index < escaped.size(); ++index) {
        safe += escaped[index];
        if (escaped[index] == u'-' && (index + 1 == escaped.size() || escaped[index + 1] == u'-')) safe += u' ';
    }
    return safe;
}

// ---- Format blocks ----

void Write_Fims_Video_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                             Fims_Version version) {
    // Looks up the UK DPP stream itself on each call, while the full report finds it once and
    // calls Fims_Video_Block directly.
    Fims_Video_Block(document, analysis, stream, version, Fims_Last_Other_Of_Format(analysis, u"AS-11 UKDPP"));
}

void Write_Fims_Audio_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                             Fims_Version version) {
    Fims_Audio_Block(document, analysis, stream, version, Fims_Last_Other_Of_Format(analysis, u"AS-11 Core"),
                     Fims_Last_Other_Of_Format(analysis, u"AS-11 UKDPP"));
}

// Takes no version because the block is a comment in all of them. For the same reason nothing
// inside may use Fims_Trailing_Comment or the plain escaper.
void Write_Fims_Data_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream) {
    auto field = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::Text, stream, name); };
    // Every value here sits inside the comment.
    auto attribute = [](std::u16string_view name, const WideString& value) {
        // An empty value gives no attribute rather than an empty one.
        return value.empty() ? Text() : Fims_Attribute(name, Escape_Fims_Comment_Text(value));
    };
    // Format and ID are each written twice, once for the data block and once for the captioning
    // element inside it.
    const WideString format = field(u"Format");
    const WideString id = field(u"ID");
    Fims_Line(document, 4, u"<!-- (Not implemented)");
    Fims_Line(document, 4,
              Fims_Start(u"ebucore:dataFormat", attribute(u"dataFormatVersionId", field(u"Format_Version")) +
                                                    attribute(u"dataFormatName", format) +
                                                    attribute(u"dataTrackId", id)));
    Fims_Line(document, 5,
              Fims_Empty(u"ebucore:captioningFormat",
                         attribute(u"captioningFormatName", format) + attribute(u"trackId", id) +
                             attribute(u"typeLabel", field(u"Title")) + attribute(u"language", field(u"Language"))));
    const WideString codec_id = field(u"CodecID");
    const WideString commercial = field(u"Format_Commercial_IfAny");
    // The codec element is opened only when at least one of its two children will be written, so
    // it is not left empty.
    if (!codec_id.empty() || !commercial.empty()) {
        Fims_Line(document, 5, Fims_Start(u"ebucore:codec"));
        if (!codec_id.empty()) {
            Fims_Line(document, 6, Fims_Start(u"ebucore:codecIdentifier"));
            Fims_Line(document, 7, Fims_Element(u"dc:identifier", {}, Escape_Fims_Comment_Text(codec_id)));
            Fims_Line(document, 6, Fims_End(u"ebucore:codecIdentifier"));
        }
        if (!commercial.empty())
            Fims_Line(document, 6, Fims_Element(u"ebucore:name", {}, Escape_Fims_Comment_Text(commercial)));
        Fims_Line(document, 5, Fims_End(u"ebucore:codec"));
    }
    Fims_Line(document, 4, Fims_End(u"ebucore:dataFormat"));
    Fims_Line(document, 4, u"-->");
}

void Write_Fims_Timecode_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                                bool commented) {
    // The flag decides three things that must agree: the comment marks around the block, the
    // escaper for its values and the namespace declaration. A live block with comment escaping
    // would carry extra blanks, and a comment with plain escaping could end up ill-formed.
    auto field = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::Other, stream, name); };
    auto escape = [&](const WideString& value) {
        return commented ? Escape_Fims_Comment_Text(value) : Escape_Fims_Xml_Text(value);
    };
    const WideString format = field(u"Format");
    if (commented) Fims_Line(document, 4, u"<!-- (timecodeFormat not in XSD)");
    // The root declares no "ebucore" prefix, so a live block has to bring the declaration itself.
    // Inside a comment it is not needed.
    Text attributes = commented ? Text() : Fims_Attribute(u"xmlns:ebucore", Fims_EbuCore_Namespace);
    if (!format.empty()) attributes += Fims_Attribute(u"timecodeFormatName", escape(format));
    Fims_Line(document, 4, Fims_Start(u"ebucore:timecodeFormat", attributes));
    Fims_Line(document, 5, Fims_Start(u"ebucore:timecodeStart"));
    // The start time is written even when the first frame's time code is unknown; the element is
    // then empty.
    Fims_Line(document, 6, Fims_Element(u"ebucore:timecode", {}, escape(field(u"TimeCode_FirstFrame"))));
    Fims_Line(document, 5, Fims_End(u"ebucore:timecodeStart"));
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    if (!id.empty() || !title.empty()) {
        Text track;
        if (!id.empty()) {
            // "1-Material" is track 1 of the material package, "2-Source" track 2 of a source package.
            if (id.find(u"-Material") != WideString::npos)
                track = Fims_Attribute(u"trackId", escape(Fims_Replace_First(id, u"-Material", u""))) +
                        Fims_Attribute(u"typeLabel", u"Material");
            else if (id.find(u"-Source") != WideString::npos)
                track = Fims_Attribute(u"trackId", escape(Fims_Replace_First(id, u"-Source", u""))) +
                        Fims_Attribute(u"typeLabel", u"Source");
            else
                track = Fims_Attribute(u"trackId", escape(id));
        }
        if (!title.empty()) track += Fims_Attribute(u"trackName", escape(title));
        Fims_Line(document, 5, Fims_Empty(u"ebucore:timecodeTrack", track));
    }
    if (!id.empty())
        Fims_Line(document, 5,
                  Fims_Element(u"ebucore:technicalAttributeBoolean", Fims_Attribute(u"typeLabel", u"Stripped"),
                               Fims_Boolean(field(u"TimeCode_Stripped"))));
    Fims_Line(document, 4, Fims_End(u"ebucore:timecodeFormat"));
    if (commented) Fims_Line(document, 4, u"-->");
}

void Write_Fims_Metadata_Format(vosk::WideString& document, Orbicle_Internal& analysis, std::uint64_t stream,
                                bool commented) {
    // Follows the same flag as the time-code block, for comment marks, escaper and namespace
    // together. Here the helper also leaves out empty attributes.
    auto field = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::Other, stream, name); };
    auto attribute = [&](std::u16string_view name, const WideString& value) {
        if (value.empty()) return Text();
        return Fims_Attribute(name, commented ? Escape_Fims_Comment_Text(value) : Escape_Fims_Xml_Text(value));
    };
    if (commented) Fims_Line(document, 4, u"<!-- (metadataFormat not in XSD)");
    Text attributes = commented ? Text() : Fims_Attribute(u"xmlns:ebucore", Fims_EbuCore_Namespace);
    attributes += attribute(u"metadataFormatName", field(u"Format"));
    Fims_Line(document, 4, Fims_Start(u"ebucore:metadataFormat", attributes));
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    if (!id.empty() || !title.empty())
        Fims_Line(document, 5,
                  Fims_Empty(u"ebucore:metadataTrack", attribute(u"trackId", id) + attribute(u"trackName", title)));
    Fims_Line(document, 4, Fims_End(u"ebucore:metadataFormat"));
    if (commented) Fims_Line(document, 4, u"-->");
}

// ---- Document ----

vosk::WideString Compose_Fims_Report(Orbicle_Internal& analysis, Fims_Version version) {
    // The version is used as an index into the three schema paths, so it is limited before first
    // use: -1 becomes 0 and 7 becomes 2. The functions called below rely on this and do not check
    // it again.
    version = version < 0 ? 0 : version > 2 ? 2 : version;
    Global_Config& config = Global_Config::Instance();

    // The three stream numbers are found once and passed on. Later matches overwrite earlier ones,
    // the same rule as in Fims_Last_Other_Of_Format.
    Fims_As11_Streams as11;
    const std::uint64_t others = analysis.Get_Stream_Count(StreamKind::Other);
    for (std::uint64_t stream = 0; stream < others; ++stream) {
        const WideString format = analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Format");
        if (format == u"AS-11 Core") as11.Core = stream;
        if (format == u"AS-11 Segmentation") as11.Segmentation = stream;
        if (format == u"AS-11 UKDPP") as11.UKDPP = stream;
    }

    // Used only inside comments, hence the comment escaper.
    const WideString library = Escape_Fims_Comment_Text(Global_Config::Get_Library_Version_Text());
    WideString now;
    now.Format_Date_Seconds1970_Int32u(static_cast<std::uint32_t>(Report_Clock_Now()));
    // The formatted time starts with "UTC ", and that prefix has to go first because its blank
    // would otherwise be the one turned into "T". "UTC 2020-01-01 10:00:00" becomes
    // "2020-01-01T10:00:00Z". An empty time stays empty, and the header line below then leaves it
    // out.
    if (!now.empty())
        now = Escape_Fims_Xml_Text(Fims_Replace_First(Fims_Replace_First(now, u"UTC ", u""), u" ", u"T") + u"Z");

    WideString document;
    Fims_Line(document, 0, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Fims_Line(document, 0, u"<!-- Generated by " + library + u" -->");
    Fims_Line(document, 0, u"<!-- Based on EBUCore -->");
    Fims_Line(document, 0, u"<!-- Preliminary version (not for production) -->");
    Fims_Line(document, 0, u"<!-- Generated" + (now.empty() ? Text() : u" at " + now) + u" by " + library + u" -->");

    // A schemaLocation is a pair of namespace and address separated by a blank, so the blank in
    // front of the address is needed.
    Text schema(Fims_Base_Namespace);
    schema += u" https://";
    schema += Global_Config::Maker_Web_Host;
    schema += Fims_Schema_Paths[version];
    // The root's start tag runs over three lines, and only the third closes it. Lines two and
    // three begin with four blanks of their own, so their first attribute uses the form without a
    // leading blank. A new namespace must go in before the closing bracket.
    Fims_Line(document, 0,
              u"<bms:bmContent" + Fims_Attribute(u"xmlns:desc", Fims_Description_Namespace) +
                  Fims_Attribute(u"xmlns:tim", Fims_Base_Time_Namespace));
    Fims_Line(document, 0,
              u"    " + Fims_Comment_Attribute(u"xmlns:bms", Fims_Base_Namespace) +
                  Fims_Attribute(u"xmlns:xsi", Fims_Schema_Instance_Namespace));
    Fims_Line(document, 0, u"    " + Fims_Comment_Attribute(u"xsi:schemaLocation", schema) + u">");

    Fims_Line(document, 1, Fims_Empty(u"bms:resourceID"));
    Fims_Line(document, 1, Fims_Start(u"bms:bmContentFormats"));
    Fims_Line(document, 2, Fims_Start(u"bms:bmContentFormat"));
    Fims_Line(document, 3, Fims_Empty(u"bms:resourceID"));
    auto general = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::General, 0, name); };
    // The encoding date becomes the creation date and the tagging date the modification date;
    // either is left out when the file does not have it.
    const WideString encoded = general(u"Encoded_Date");
    if (!encoded.empty())
        Fims_Line(document, 3, Fims_Element(u"bms:resourceCreationDate", {}, Fims_Resource_Date(encoded)));
    const WideString tagged = general(u"Tagged_Date");
    if (!tagged.empty())
        Fims_Line(document, 3, Fims_Element(u"bms:resourceModifiedDate", {}, Fims_Resource_Date(tagged)));
    // The file's full name is the locator text and may hold ampersands or quotation marks, so it
    // has to be escaped.
    const WideString name = general(u"CompleteName");
    if (!name.empty()) {
        Fims_Line(document, 3, Fims_Start(u"bms:bmEssenceLocators"));
        Fims_Line(
            document, 4,
            Fims_Start(u"bms:bmEssenceLocator", Fims_Attribute(u"xsi:type", u"bms:EssencePlaceholderLocatorType")));
        Fims_Line(document, 5, Fims_Empty(u"bms:resourceID"));
        Fims_Line(document, 5, Fims_Element(u"bms:locatorInfo", {}, Escape_Fims_Xml_Text(name)));
        Fims_Line(document, 4, Fims_End(u"bms:bmEssenceLocator"));
        Fims_Line(document, 3, Fims_End(u"bms:bmEssenceLocators"));
    }
    // The tail continues inside the same "bms:bmContentFormat" element, which is closed only after
    // it; the two calls must stay together and in this order.
    Fims_Format_Collection(document, analysis, version, as11);
    Fims_Content_Format_Tail(document, analysis, version, as11);
    Fims_Line(document, 2, Fims_End(u"bms:bmContentFormat"));
    Fims_Line(document, 1, Fims_End(u"bms:bmContentFormats"));
    // The description part is written for all files, with or without AS-11 data.
    Fims_Line(document, 1, Fims_Start(u"bms:descriptions"));
    Fims_Line(document, 2, Fims_Start(u"bms:description"));
    Fims_Line(document, 3, Fims_Empty(u"bms:resourceID"));
    Fims_Line(document, 3, Fims_Start(u"desc:bmContentDescription"));
    Fims_Programme_Description(document, analysis, version, as11);
    Fims_Line(document, 3, Fims_End(u"desc:bmContentDescription"));
    Fims_Line(document, 2, Fims_End(u"bms:description"));
    Fims_Line(document, 1, Fims_End(u"bms:descriptions"));
    Fims_Line(document, 0, Fims_End(u"bms:bmContent"));

    // The replacement runs last because Fims_Line and the block writers produce only line feeds.
    // It covers the whole document, so a line feed inside a value, which the escapers keep, is
    // changed too. With a plain line feed configured there is nothing to replace.
    const WideString separator = config.Get_LineSeparator();
    if (separator != u"\n") document.Replace_Text(u"\n", separator, 0, WideString::Option_All);
    return document;
}

} // namespace orbicle
