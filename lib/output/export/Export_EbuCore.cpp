// EBUCore documents (EBU Tech 3293, schema versions 1.5, 1.6 and 1.8): the root with its namespaces, the AS-11
// programme metadata, the format blocks of every stream, the acquisition data, the file-level elements and the
// merge of the user's descriptive metadata.
#include "output/export/Export_EbuCore.h"

#include "output/External_Metadata_Merge.h"
#include "output/Mpeg_Video_Profiles.h"
#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/Report_Forms.h"
#include "output/export/Ebu_Compression_Codes.h"
#include "output/export/Export_Namespaces.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "Byte_Order.h"
#include "WideStringList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// Turns the analysis of one file into an EBUCore document, returned as XML or JSON text.
// Compose_EbuCore_Report builds a tree of Output_Node objects, hands the streams to the
// Append_EbuCore functions and renders the tree last. The small helpers share a convention: an
// absent field reads as empty text, and the caller then decides whether an element or attribute is
// written at all. This all-ones number stands for a stream that was not found; reads through it
// give empty text. The format node is built apart from the root, because a user's template may
// decide whether it gets a place.
constexpr std::uint64_t Ebu_No_Stream = ~std::uint64_t(0);

// Namespaces and schema locations, as their publishers give them.
constexpr const char* Ebu_Namespaces[] = {"urn:ebu:metadata-schema:ebuCore_2014",
                                          "urn:ebu:metadata-schema:ebuCore_2015", EbuCore_Namespace};
// Parallel to Ebu_Namespaces and Ebu_Version_Texts: Compose_EbuCore_Report reads the three tables
// with the same index 0, 1 or 2. A new schema version needs an entry at the same place in each,
// and a wider index there.
constexpr const char* Ebu_Schema_Paths[] = {"/metadata/schemas/EBUCore/20140318/EBU_CORE_20140318.xsd",
                                            "/metadata/schemas/EBUCore/20150522/ebucore_20150522.xsd",
                                            EbuCore_Schema_Path};
constexpr const char* Ebu_Version_Texts[] = {"1.5", "1.6", "1.8"};
constexpr char Ebu_Library_Name[] = "OrbicleLib";

// Fields arrive as WideString while Output_Node keeps its text as UTF-8, so element text passes
// through here; attributes go through Append_Attribute_Wide instead.
std::string Ebu_U8(const WideString& text) {
    return text.Encode_Utf8();
}

// The value of a field read by name; empty for the stream all ones.
WideString Ebu_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* name) {
    if (stream == Ebu_No_Stream) return {};
    return analysis.Get_Field_By_Name(kind, stream, name);
}

// Gives the index that the From_Field functions expect: the row of the field in the definitions of
// its stream kind. The row belongs to that kind alone, so the same kind has to be passed to the
// reading call.
std::uint64_t Ebu_Row(StreamKind kind, const char16_t* name) {
    return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, 0);
}

// The text with its first occurrence of the part replaced.
WideString Ebu_Replace_First(WideString text, std::u16string_view part, std::u16string_view replacement) {
    // The match is exact and case-sensitive. Text without the part comes back unchanged, so
    // callers need no test of their own.
    const std::size_t at = text.find(part);
    if (at != WideString::npos) text.replace(at, part.size(), replacement);
    return text;
}

// Version attributes carry the bare number: "Version 4" becomes "4", and a text without the word
// stays as it is.
WideString Ebu_Without_Version_Word(const WideString& version) {
    return Ebu_Replace_First(version, u"Version ", u"");
}

// The last Other stream whose "Format" is exactly the given text.
std::uint64_t Ebu_Last_Other_Of_Format(Orbicle_Internal& analysis, std::u16string_view format) {
    // A later match overwrites an earlier one. This is the same rule as in the loop of
    // Compose_EbuCore_Report, so the video and audio blocks read the same AS-11 streams as the
    // rest of the document. Without a match the all-ones number is returned, which Ebu_Field turns
    // into empty text.
    std::uint64_t found = Ebu_No_Stream;
    const std::uint64_t count = analysis.Get_Stream_Count(StreamKind::Other);
    for (std::uint64_t stream = 0; stream < count; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Format") == format) found = stream;
    return found;
}

// Creates the element even when the value is empty, which is what callers rely on for wrapper
// elements. The new node hangs in the parent's tree; the returned pointer is for filling it in,
// not for deleting it. Use Ebu_Child_From where an empty value should leave no element.
Output_Node* Ebu_Child(Output_Node& parent, const std::string& name, const WideString& value = {}) {
    Output_Node* child = parent.Append_Child(name, true);
    child->Text_Value = Ebu_U8(value);
    return child;
}

// A child from a field, only when the field is not empty.
Output_Node* Ebu_Child_From(Output_Node& parent, const std::string& name, const WideString& value) {
    // Returns null when nothing was written, so a caller that wants to add attributes has to test
    // the result.
    return value.empty() ? nullptr : Ebu_Child(parent, name, value);
}

// Absent fields leave no attribute at all instead of one with an empty text.
void Ebu_Attribute_From(Output_Node& node, const std::string& name, const WideString& value) {
    if (!value.empty()) node.Append_Attribute_Wide(name, value);
}

// An element whose only attribute is "typeLabel" and which holds one child with the value.
Output_Node* Ebu_Labelled(Output_Node& parent, const std::string& name, const std::string& label,
                          const std::string& inner_name, const WideString& value) {
    // The outer element carries the label and no text; the value sits in the inner child. The
    // outer node is returned so that the caller can still set Comment_Out_Text on the whole
    // construct.
    Output_Node* node = Ebu_Child(parent, name);
    node->Append_Attribute("typeLabel", label);
    Ebu_Child(*node, inner_name, value);
    return node;
}

// Maps exactly "Yes" to "true" and any other text to "false", the empty one included. An absent
// field would therefore read as a definite "false", so a caller that wants to leave it out has to
// test for empty first. Passing "true" gives "false" as well.
const char* Ebu_True_False(const WideString& value) {
    return value == u"Yes" ? "true" : "false";
}

// A mode other than CBR and VBR passes through unchanged. That includes the empty text, which
// Ebu_Child_From then drops at the call.
WideString Ebu_Bit_Rate_Mode(const WideString& mode) {
    if (mode == u"CBR") return WideString(u"constant");
    if (mode == u"VBR") return WideString(u"variable");
    return mode;
}

// "ebucore:codec" of a stream with a codec identifier or a commercial name.
void Ebu_Append_Codec(Output_Node& parent, Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream) {
    const WideString codec_id = Ebu_Field(analysis, kind, stream, u"CodecID");
    const WideString commercial = Ebu_Field(analysis, kind, stream, u"Format_Commercial_IfAny");
    // Tested before the element is created, so a stream with neither value leaves no empty
    // "ebucore:codec" behind.
    if (codec_id.empty() && commercial.empty()) return;
    Output_Node* codec = Ebu_Child(parent, "ebucore:codec");
    if (!codec_id.empty()) Ebu_Child(*Ebu_Child(*codec, "ebucore:codecIdentifier"), "dc:identifier", codec_id);
    Ebu_Child_From(*codec, "ebucore:name", commercial);
}

std::int64_t Ebu_Round(double value) {
    return vosk::Round_Float64_To_Int64(value, true);
}

// Product clamped to the limits of the signed type instead of overflowing, which would be
// undefined behaviour. The sign of the limit follows from the operands: differing signs give the
// minimum, equal signs the maximum. A zero operand cannot overflow, so it does not reach that
// choice.
std::int64_t Ebu_Saturating_Product(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// The comparison is made against the room left above a, so the test itself cannot wrap. A sum
// beyond the range becomes the largest value.
std::uint64_t Ebu_Saturating_Add(std::uint64_t a, std::uint64_t b) {
    return b > ~std::uint64_t(0) - a ? ~std::uint64_t(0) : a + b;
}

// Keeps a huge frame count from wrapping round to a small one, which would make a segment end
// before it starts.
std::uint64_t Ebu_Saturating_Multiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? ~std::uint64_t(0) : product;
}

// 10 to the power of the number of digits after the text's ".".
std::int64_t Ebu_Decimal_Scale(const WideString& text, std::size_t dot) {
    // For "23.976" the dot is at 2 and the size is 6, so three digits follow and the scale is
    // 1000. A text ending in its dot gives 1. The dot must be a real position in the text, since
    // the unsigned subtraction would otherwise wrap.
    return Ebu_Round(std::pow(10.0, static_cast<double>(text.size() - dot - 1)));
}

// The numbers of the text split at " / ".
std::vector<WideString> Ebu_Split_Slashes(const WideString& text) {
    // The result holds at least one item: a text without a separator, even an empty one, gives a
    // list with that text alone. Append_Acquisition_Parameter depends on this when it reads the
    // first value.
    std::vector<WideString> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(u" / ", start);
        items.emplace_back(text.substr(start, at == WideString::npos ? WideString::npos : at - start));
        if (at == WideString::npos) break;
        // Steps over the three characters of the separator. "1 / 2 / 3" gives the items "1", "2"
        // and "3" with no spaces left at their ends.
        start = at + 3;
    }
    return items;
}

// ---- Acquisition data ----

struct Acquisition_Parameter {
    // One acquisition parameter over time. Values and Frame_Counts run in parallel: value i lasts
    // for Frame_Counts[i] frames. The segment writers index both with one number and read the
    // first value unchecked, so both must have the same size of at least one;
    // Append_EbuCore_Acquisition_Data drops parameters that would break this.
    WideString Name;
    std::vector<WideString> Values;
    std::vector<std::uint64_t> Frame_Counts;
};

// One unit with the parameter names that use it. Rows with fewer than five names leave the
// remaining views empty, and the lookup skips those. A sixth name for a unit needs a larger array
// or a second row with the same unit.
struct Acquisition_Units {
    const char* Unit;
    std::u16string_view Names[5];
};

// Units of the camera and lens parameters (SMPTE RDD 18 and the MXF acquisition-metadata sets).
constexpr Acquisition_Units Acquisition_Unit_Table[] = {
    {"meter",
     {u"FocusPosition_ImagePlane", u"FocusPosition_FrontLensVertex", u"LensZoom_35mmStillCameraEquivalent",
      u"LensZoom_ActualFocalLength"}},
    {"percentage",
     {u"OpticalExtenderMagnification", u"ElectricalExtenderMagnification", u"CameraMasterBlackLevel",
      u"CameraKneePoint", u"CameraLuminanceDynamicRange"}},
    {"degree", {u"ShutterSpeed_Angle", u"HorizontalFieldOfView"}},
    {"second", {u"ShutterSpeed_Time"}},
    {"kelvin", {u"WhiteBalance"}},
    {"millimeter", {u"EffectiveFocaleLength", u"ImagerDimension_EffectiveWidth", u"ImagerDimension_EffectiveHeight"}},
    {"dB", {u"CameraMasterGainAdjustment"}},
    {"fps", {u"CaptureFrameRate"}},
};

// Frames to milliseconds; the rate is not 0.
std::int64_t Acquisition_Milliseconds(std::uint64_t frames, double rate) {
    // The division is done in floating point and rounded once at the end: 50 frames at a rate of
    // 25 give 2000. Callers work from the running frame total, so rounding errors do not add up
    // from segment to segment.
    return Ebu_Round(static_cast<double>(frames) / rate * 1000.0);
}

// Looks for the exact parameter name in the table and writes the unit of the first row that has
// it. A parameter that is not listed gets no "unit" attribute.
void Append_Acquisition_Unit(Output_Node& node, const Acquisition_Parameter& parameter) {
    for (const Acquisition_Units& row : Acquisition_Unit_Table)
        for (const std::u16string_view name : row.Names)
            if (!name.empty() && parameter.Name == name) {
                node.Append_Attribute_CStr("unit", row.Unit);
                return;
            }
}

Output_Node* Append_Acquisition_Parameter(Output_Node& parent, const Acquisition_Parameter& parameter) {
    Output_Node* node = parent.Append_Child("ebucore:parameter", true);
    node->Append_Attribute_Wide("name", parameter.Name);
    // "Infinite" is a word and not a quantity, so a parameter starting with it carries no unit.
    // The first value decides for the whole parameter. The list of values must not be empty here.
    if (parameter.Values.front() != u"Infinite") Append_Acquisition_Unit(*node, parameter);
    return node;
}

// The segment of values first to end; position (frames) moves to its end. With a rate of 0 the segment has no
// times.
Output_Node* Append_Acquisition_Segment(Output_Node& parent, const Acquisition_Parameter& parameter, std::size_t first,
                                        std::size_t end, std::uint64_t& position, double rate) {
    Output_Node* node = parent.Append_Child("ebucore:segment", true);
    const std::uint64_t start = position;
    // The values from first to end share one frame count, so the length is their number times the
    // count of the first. Three values of 10 frames starting at position 20 move it to 50; at a
    // rate of 25 the segment runs from 00:00:00.800 to 00:00:02.000. The position also moves when
    // the rate is 0, and both steps saturate instead of wrapping.
    position = Ebu_Saturating_Add(position, Ebu_Saturating_Multiply(end - first, parameter.Frame_Counts[first]));
    if (rate != 0) {
        node->Append_Attribute_Wide("startTime", Format_Acquisition_Time(Acquisition_Milliseconds(start, rate)));
        node->Append_Attribute_Wide("endTime", Format_Acquisition_Time(Acquisition_Milliseconds(position, rate)));
    }
    return node;
}

// Appends the values up to end to the node's text, separated by single spaces, and leaves index at
// end. The loops in the two output functions advance through this reference alone.
void Append_Acquisition_Values_Text(Output_Node& node, Acquisition_Parameter& parameter, std::size_t& index,
                                    std::size_t end) {
    for (; index < end; ++index) {
        WideString& value = parameter.Values[index];
        // A space separates the values in the element text, so spaces inside a value have to go
        // first: "a b" and "c" are written as "ab c". This changes the stored value, which is why
        // the parameters are passed without const; each value is written once.
        value.erase(std::remove(value.begin(), value.end(), u' '), value.end());
        node.Text_Value += Ebu_U8(value);
        node.Text_Value += ' ';
    }
    // Takes off the separator that the loop leaves behind the last value.
    if (!node.Text_Value.empty()) node.Text_Value.pop_back();
}

// The end of the group that starts at first: the next value whose frame count differs.
std::size_t Acquisition_Group_End(const Acquisition_Parameter& parameter, std::size_t first) {
    // Starts one past first, so a group has at least one value and the calling loops make
    // progress. With frame counts 1, 1, 1, 5 the group at 0 ends at 3 and the next one holds the
    // last value alone. Equal counts that are not adjacent stay in separate groups.
    std::size_t end = first + 1;
    while (end < parameter.Frame_Counts.size() && parameter.Frame_Counts[end] == parameter.Frame_Counts[first])
        ++end;
    return end;
}

// Layout ordered by parameter: each parameter is an element, with its segments inside. The time
// position starts again at 0 for each parameter, because the parameters run side by side over the
// same recording.
void Append_Parameter_Segment_Output(Output_Node& parent, std::vector<Acquisition_Parameter>& parameters, double rate) {
    Output_Node* output = parent.Append_Child("ebucore:parameterSegmentDataOutput", true);
    for (Acquisition_Parameter& parameter : parameters) {
        Output_Node* node = Append_Acquisition_Parameter(*output, parameter);
        std::uint64_t position = 0;
        for (std::size_t index = 0; index < parameter.Values.size();) {
            const std::size_t end = Acquisition_Group_End(parameter, index);
            Output_Node* segment = Append_Acquisition_Segment(*node, parameter, index, end, position, rate);
            Append_Acquisition_Values_Text(*segment, parameter, index, end);
        }
    }
}

// Layout ordered by segment: the segment is the outer element and the parameter sits inside it.
// The first pass gathers the parameters that have a single value into one shared segment; the
// second gives each group of the others a segment of its own. The split puts the constant
// parameters ahead of the changing ones, whatever their order in the stream.
void Append_Segment_Parameter_Output(Output_Node& parent, std::vector<Acquisition_Parameter>& parameters, double rate) {
    Output_Node* output = parent.Append_Child("ebucore:segmentParameterDataOutput", true);
    Output_Node* static_segment = nullptr;
    for (Acquisition_Parameter& parameter : parameters) {
        if (parameter.Frame_Counts.size() != 1) continue;
        // Created on first use, so a recording without constant parameters gets no empty segment.
        // The start and end times of the shared segment come from the parameter that happens to be
        // first.
        if (!static_segment) {
            std::uint64_t position = 0;
            static_segment = Append_Acquisition_Segment(*output, parameter, 0, 1, position, rate);
        }
        std::size_t index = 0;
        Output_Node* node = Append_Acquisition_Parameter(*static_segment, parameter);
        Append_Acquisition_Values_Text(*node, parameter, index, 1);
    }
    for (Acquisition_Parameter& parameter : parameters) {
        // Exact complement of the test in the first pass, so each parameter is written by one of
        // the two passes and not by both. Change the two conditions together.
        if (parameter.Frame_Counts.size() == 1) continue;
        std::uint64_t position = 0;
        for (std::size_t index = 0; index < parameter.Values.size();) {
            const std::size_t end = Acquisition_Group_End(parameter, index);
            Output_Node* segment = Append_Acquisition_Segment(*output, parameter, index, end, position, rate);
            Output_Node* node = Append_Acquisition_Parameter(*segment, parameter);
            Append_Acquisition_Values_Text(*node, parameter, index, end);
        }
    }
}

// ---- Document ----

// "PT", hours and "H" when not 0, minutes and "M" when not 0, seconds with three decimals and "S".
std::string Ebu_Normal_Play_Time(const WideString& duration) {
    // The field counts milliseconds. 3723004 gives 1 hour, then 123.004 seconds remain, then 2
    // minutes, and the text is "PT1H2M3.004S". A duration of 0 still has its seconds part:
    // "PT0.000S".
    double seconds = duration.Parse_Float64() / 1000.0;
    // Written as a negated comparison because a value that is not a number fails each comparison
    // and would slip through a plain "less than 0". The upper limit also keeps the conversion to
    // an unsigned integer below within its range.
    if (!(seconds >= 0) || seconds > 1e15) seconds = 0; // negative, not a number or beyond any medium
    const auto hours = static_cast<std::uint64_t>(seconds / 3600);
    seconds -= 3600.0 * static_cast<double>(hours);
    const auto minutes = static_cast<std::uint64_t>(seconds / 60);
    seconds -= 60.0 * static_cast<double>(minutes);
    std::string text = "PT";
    if (hours != 0) text += std::to_string(hours) + "H";
    if (minutes != 0) text += std::to_string(minutes) + "M";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    text += buffer;
    text += 'S';
    return text;
}

// Splits a date field into a "startDate" and a "startTime" attribute. An empty field writes
// nothing.
void Ebu_Append_Date(Output_Node& parent, const std::string& name, WideString date) {
    if (date.empty()) return;
    // The suffix would otherwise end up in the time attribute. The size test comes first because
    // the subtraction of 4 is unsigned and would wrap for a shorter text.
    if (date.size() > 3 && date.compare(date.size() - 4, 4, u" UTC") == 0) date.resize(date.size() - 4);
    Output_Node* node = Ebu_Child(parent, name);
    node->Append_Attribute_Wide("startDate", date.substr(0, 10));
    // The first ten characters are the date and the eleventh is the separator, so a time exists
    // only from the twelfth on. A bare date gets no "startTime".
    if (date.size() >= 12) node->Append_Attribute_Wide("startTime", date.substr(11));
}

// The file name with its extension.
WideString Ebu_File_Name(Orbicle_Internal& analysis) {
    WideString name = analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileName");
    const WideString extension = analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileExtension");
    // Without an extension no dot is added. With an extension but no name the result is still not
    // empty, which is why callers test the "FileName" field itself.
    if (!extension.empty()) name += u"." + extension;
    return name;
}

// Numbers of the Other streams that hold the AS-11 programme metadata. A stream that the file
// lacks stays at the all-ones number, and fields read through it come back empty, so the code
// using them needs no separate test for presence.
struct Ebu_As11_Streams {
    std::uint64_t Core = Ebu_No_Stream;
    std::uint64_t Segmentation = Ebu_No_Stream;
    std::uint64_t UKDPP = Ebu_No_Stream;
};

// Writes the programme metadata that stands before the format block. The titles come from the Core
// stream, the remaining elements from the UKDPP stream. A file without AS-11 metadata leaves this
// function with nothing added.
void Ebu_Append_Descriptive(Output_Node& core, Orbicle_Internal& analysis, const Ebu_As11_Streams& as11) {
    const auto core_field = [&](const char16_t* name) {
        return Ebu_Field(analysis, StreamKind::Other, as11.Core, name);
    };
    const auto dpp = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, as11.UKDPP, name); };

    // The main title is the programme title, and the episode title only stands in when that is
    // missing. If both exist, the episode becomes an alternative title further down, so it is
    // written once in either case.
    const WideString programme = core_field(u"ProgrammeTitle");
    const WideString episode = core_field(u"EpisodeTitleNumber");
    if (!programme.empty())
        Ebu_Labelled(core, "ebucore:title", "PROGRAMME TITLE", "dc:title", programme);
    else if (!episode.empty())
        Ebu_Labelled(core, "ebucore:title", "EPISODE TITLE NUMBER", "dc:title", episode);
    const WideString series = core_field(u"SeriesTitle");
    if (!series.empty()) Ebu_Labelled(core, "ebucore:alternativeTitle", "SERIES TITLE", "dc:title", series);
    if (!programme.empty() && !episode.empty())
        Ebu_Labelled(core, "ebucore:alternativeTitle", "EPISODE TITLE NUMBER", "dc:title", episode);

    const WideString synopsis = dpp(u"Synopsis");
    if (!synopsis.empty()) Ebu_Labelled(core, "ebucore:description", "SYNOPSIS", "dc:description", synopsis);
    // Tested for empty first, so that a file that says nothing about placement does not claim
    // "false".
    const WideString placement = dpp(u"ProductPlacement");
    if (!placement.empty())
        Ebu_Labelled(core, "ebucore:description", "PRODUCT PLACEMENT", "dc:description",
                     WideString(placement == u"Yes" ? u"true" : u"false"));

    const WideString email = dpp(u"ContactEmail");
    const WideString telephone = dpp(u"ContactTelephoneNumber");
    // One contact is enough for the contributor block; the missing one of the two is left out
    // inside it. The test comes first so that no contributor with empty details is written.
    if (!email.empty() || !telephone.empty()) {
        Output_Node* contributor = Ebu_Child(core, "ebucore:contributor");
        Output_Node* details = Ebu_Child(*Ebu_Child(*contributor, "ebucore:contactDetails"), "ebucore:details");
        Ebu_Child_From(*details, "ebucore:emailAddress", email);
        Ebu_Child_From(*details, "ebucore:telephoneNumber", telephone);
        Ebu_Child(*contributor, "ebucore:role")->Append_Attribute("typeLabel", "contact");
    }
    // The class template deduction of std::pair turns the string literals into pointers. Both
    // pairs therefore have the same type in spite of the different lengths, which the braced list
    // in the loop needs.
    for (const auto& [field, role] :
         {std::pair{u"Originator", "originator"}, std::pair{u"Distributor", "distributor"}}) {
        const WideString organisation = dpp(field);
        if (organisation.empty()) continue;
        Output_Node* contributor = Ebu_Child(core, "ebucore:contributor");
        Ebu_Child(*Ebu_Child(*contributor, "ebucore:organisationDetails"), "ebucore:organisationName", organisation);
        Ebu_Child(*contributor, "ebucore:role")->Append_Attribute("typeLabel", role);
    }
    // The year and the genre below are attributes of nested elements, so the wrappers are created
    // only after the value is known to exist.
    const WideString year = dpp(u"CopyrightYear");
    if (!year.empty())
        Ebu_Child(*Ebu_Child(core, "ebucore:date"), "ebucore:copyrighted")->Append_Attribute_Wide("startYear", year);
    const WideString genre = dpp(u"Genre");
    if (!genre.empty())
        Ebu_Child(*Ebu_Child(core, "ebucore:type"), "ebucore:genre")->Append_Attribute_Wide("typeDefinition", genre);
}

// Describes the file itself from the fields of its General stream, plus the two AS-11 shim fields
// from the Core stream. Version 0 names the format in another attribute and has neither version,
// identifier nor "ebucore:containerEncoding".
void Ebu_Append_Container(Output_Node& format, Orbicle_Internal& analysis, const Ebu_As11_Streams& as11,
                          Ebu_Version version) {
    const auto general = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::General, 0, name); };
    Output_Node* container = Ebu_Child(format, "ebucore:containerFormat");
    const WideString general_format = general(u"Format");
    Ebu_Attribute_From(*container, version == 0 ? "formatLabel" : "containerFormatName", general_format);
    if (version >= 1) {
        const WideString format_version = general(u"Format_Version");
        if (!format_version.empty())
            Ebu_Attribute_From(*container, "containerFormatVersionId", Ebu_Without_Version_Word(format_version));
        const WideString unique_id = general(u"UniqueID");
        // "UniqueID" is preferred, and "ID" takes its place when it is empty. If both are empty
        // the attribute is left out.
        Ebu_Attribute_From(*container, "containerFormatId", unique_id.empty() ? general(u"ID") : unique_id);
        Output_Node* encoding = Ebu_Child(*container, "ebucore:containerEncoding");
        Ebu_Attribute_From(*encoding, "formatLabel", general_format);
    }
    Ebu_Append_Codec(*container, analysis, StreamKind::General, 0);
    struct Container_Attribute {
        const char* Label;
        bool From_Core;
        const char* Field;
    };
    // From_Core chooses the stream to read: the AS-11 Core stream when true, the General stream
    // when false. The attributes are written in the order of this table.
    static constexpr Container_Attribute Container_Attributes[] = {
        {"AS11ShimName", true, "ShimName"},
        {"AS11ShimVersion", true, "ShimVersion"},
        {"FormatProfile", false, "Format_Profile"},
        {"FormatSettings", false, "Format_Settings"},
        {"WritingApplication", false, "Encoded_Application"},
        {"WritingLibrary", false, "Encoded_Library/String"},
        {"ErrorDetectionType", false, "ErrorDetectionType"},
        {"Attachments", false, "Attachments"},
    };
    // Passes on the document's own version, unlike the format blocks, which pass a fixed one. In
    // version 0 these values therefore become "ebucore:comment" elements. A missing Core stream
    // needs no test, because the called function returns at once for the all-ones number.
    for (const Container_Attribute& attribute : Container_Attributes)
        Append_EbuCore_Technical_Attribute_String_From_Named_Field(
            analysis, attribute.From_Core ? StreamKind::Other : StreamKind::General,
            attribute.From_Core ? as11.Core : 0, attribute.Field, *container, attribute.Label, version);
}

// Writes a data format block that only states whether captions are present. The closed text tells
// the two calls apart: "true" for closed captions, "false" for open ones. An empty field writes no
// block, while "No" writes one with the flag "false".
void Ebu_Append_Captions(Output_Node& format, const WideString& presence, const char* closed) {
    if (presence.empty()) return;
    Output_Node* captioning = Ebu_Child(*Ebu_Child(format, "ebucore:dataFormat"), "ebucore:captioningFormat");
    captioning->Append_Attribute("captioningPresenceFlag", Ebu_True_False(presence));
    captioning->Append_Attribute("closed", closed);
}

// Fills the format element in document order: streams, container, AS-11 flags, time codes,
// metadata, acquisition data, start times, durations, file facts, technical attributes and dates.
// The order of the calls is the order of the elements, so moving a step changes the document. The
// node may still be detached or already part of the tree; both callers rely on that.
void Ebu_Append_Format_Blocks(Output_Node& format, Orbicle_Internal& analysis, const Ebu_As11_Streams& as11,
                              Ebu_Version version, Acquisition_Output_Mode mode) {
    const auto general = [&](const char16_t* name) { return analysis.Get_Field_By_Name(StreamKind::General, 0, name); };
    const auto core_field = [&](const char16_t* name) {
        return Ebu_Field(analysis, StreamKind::Other, as11.Core, name);
    };
    const auto dpp = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, as11.UKDPP, name); };

    for (std::uint64_t stream = 0; stream < analysis.Get_Stream_Count(StreamKind::Video); ++stream)
        Append_EbuCore_Video_Format(format, analysis, stream, version);
    for (std::uint64_t stream = 0; stream < analysis.Get_Stream_Count(StreamKind::Audio); ++stream)
        Append_EbuCore_Audio_Format(format, analysis, stream, version);
    Ebu_Append_Container(format, analysis, as11, version);

    const WideString signing = dpp(u"SigningPresent");
    if (!signing.empty()) {
        Output_Node* node = Ebu_Child(format, "ebucore:signingFormat");
        node->Append_Attribute("signingPresenceFlag", Ebu_True_False(signing));
        // The version 0 schema does not know the flag, so the element is marked with the reason
        // instead of being dropped.
        if (version == 0) node->Comment_Out_Text = "(signingPresenceFlag not in XSD)";
    }
    for (std::uint64_t stream = 0; stream < analysis.Get_Stream_Count(StreamKind::Text); ++stream)
        Append_EbuCore_Data_Format(format, analysis, stream);
    Ebu_Append_Captions(format, core_field(u"ClosedCaptionsPresent"), "true");
    Ebu_Append_Captions(format, dpp(u"OpenCaptionsPresent"), "false");

    const std::uint64_t others = analysis.Get_Stream_Count(StreamKind::Other);
    // Three passes over the same streams, so that the elements come out grouped by kind instead of
    // in stream order. The first two passes test "Type" and the third tests "Format", so a
    // metadata stream with acquisition data appears as "ebucore:metadataFormat" and again as
    // "ebucore:acquisitionData".
    for (std::uint64_t stream = 0; stream < others; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Type") == u"Time code")
            Append_EbuCore_Timecode_Format(format, analysis, stream, version == 0);
    for (std::uint64_t stream = 0; stream < others; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Type") == u"Metadata")
            Append_EbuCore_Metadata_Format(format, analysis, stream, version == 0);
    for (std::uint64_t stream = 0; stream < others; ++stream)
        if (analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Format") == u"Acquisition Metadata")
            Append_EbuCore_Acquisition_Data(format, analysis, stream, version, mode);

    const WideString line_up = dpp(u"LineUpStart");
    if (!line_up.empty()) Ebu_Labelled(format, "ebucore:start", "LineUpStart", "ebucore:timecode", line_up);
    const WideString ident_clock = dpp(u"IdentClockStart");
    if (!ident_clock.empty()) {
        Output_Node* start = Ebu_Labelled(format, "ebucore:start", "IdentClockStart", "ebucore:timecode", ident_clock);
        // In version 0 the second "ebucore:start" is marked as not valid. That applies only when
        // the line-up start was written before it; alone, the ident clock start is the first one
        // and stays unmarked.
        if (version == 0 && !line_up.empty()) start->Comment_Out_Text = "Not valid in XSD";
    }
    const WideString duration = general(u"Duration");
    if (!duration.empty())
        Ebu_Child(format, "ebucore:duration")
            ->Append_Child_Text("ebucore:normalPlayTime", Ebu_Normal_Play_Time(duration), true);
    // The same rule as for the start times: in version 0 the programme duration is marked only if
    // the file's own duration has already been written.
    const WideString total = dpp(u"TotalProgrammeDuration");
    if (!total.empty()) {
        Output_Node* node =
            Ebu_Labelled(format, "ebucore:duration", "TotalProgrammeDuration", "ebucore:timecode", total);
        if (version == 0 && !duration.empty()) node->Comment_Out_Text = "Not valid in XSD";
    }

    Ebu_Child_From(format, "ebucore:fileSize", general(u"FileSize"));
    // The test reads the "FileName" field and not the joined name, because an extension alone
    // would make the joined name non-empty.
    if (!general(u"FileName").empty()) Ebu_Child(format, "ebucore:fileName", Ebu_File_Name(analysis));
    Ebu_Child_From(format, "ebucore:locator", general(u"CompleteName"));

    // A fixed version above 0, so that the attribute functions write real technical attribute
    // elements even in a version 0 document instead of "ebucore:comment". Because it also switches
    // units on, a caller that wants none for version 0 has to pass a null unit.
    constexpr Ebu_Version Technical = 3;
    const auto dpp_string = [&](const char* field, const char* label) {
        Append_EbuCore_Technical_Attribute_String_From_Named_Field(analysis, StreamKind::Other, as11.UKDPP, field,
                                                                   format, label, Technical);
    };
    const auto dpp_boolean = [&](const char* field, const char* label) {
        Append_EbuCore_Technical_Attribute_Boolean_From_Named_Field(analysis, StreamKind::Other, as11.UKDPP, field,
                                                                    format, label, Technical);
    };
    dpp_string("AudioLoudnessStandard", "AudioLoudnessStandard");
    dpp_string("AudioDescriptionType", "AudioDescriptionType");
    const WideString overall = general(u"OverallBitRate");
    if (!overall.empty())
        Append_EbuCore_Technical_Attribute_Integer(format, overall, "OverallBitRate", Technical,
                                                   version >= 1 ? "bps" : nullptr);
    dpp_boolean("ProgrammeHasText", "ProgrammeHasText");
    dpp_boolean("AudioDescriptionPresent", "AudioDescriptionPresent");

    Ebu_Append_Date(format, "ebucore:dateCreated", general(u"Encoded_Date"));
    Ebu_Append_Date(format, "ebucore:dateModified", general(u"Tagged_Date"));
}

// Writes what follows the format block: identifiers, languages and programme parts. The part loop
// stays at the end because the function returns early when there is no segmentation stream.
void Ebu_Append_Identifiers_Languages_Parts(Output_Node& core, Orbicle_Internal& analysis,
                                            const Ebu_As11_Streams& as11) {
    const auto dpp = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, as11.UKDPP, name); };
    const std::pair<const char16_t*, const char*> identifiers[] = {
        {u"ProductionNumber", "PRODUCTION NUMBER"},
        {u"OtherIdentifier", "INTERNAL IDENTIFIER"},
        {u"OtherIdentifierType", "INTERNAL IDENTIFIER TYPE"},
    };
    for (const auto& [field, label] : identifiers) {
        const WideString value = dpp(field);
        if (!value.empty()) Ebu_Labelled(core, "ebucore:identifier", label, "dc:identifier", value);
    }
    // The primary language belongs to the Core stream and the others to the UKDPP stream, so each
    // entry carries its stream number. The field name also serves as the "typeLabel".
    const std::pair<std::uint64_t, const char16_t*> languages[] = {
        {as11.Core, u"PrimaryAudioLanguage"},
        {as11.UKDPP, u"SecondaryAudioLanguage"},
        {as11.UKDPP, u"TertiaryAudioLanguage"},
        {as11.UKDPP, u"ProgrammeTextLanguage"},
    };
    for (const auto& [stream, field] : languages) {
        const WideString value = Ebu_Field(analysis, StreamKind::Other, stream, field);
        if (!value.empty()) Ebu_Labelled(core, "ebucore:language", Ebu_U8(WideString(field)), "dc:language", value);
    }
    if (as11.Segmentation == Ebu_No_Stream) return;
    const std::uint64_t field_count = analysis.Get_Stream_Count(StreamKind::Other, as11.Segmentation);
    // Parts are numbered fields of the stream, so there cannot be more of them than fields.
    for (std::uint64_t number = 1; number <= field_count; ++number) {
        const WideString value =
            analysis.Get_Field_By_Name(StreamKind::Other, as11.Segmentation, vosk::Make_WideString_Int64u(number));
        if (value.empty()) break;
        Output_Node* part = Ebu_Child(core, "ebucore:part");
        part->Append_Attribute("partNumber", std::to_string(number));
        part->Append_Attribute_Wide("partTotalNumber",
                                    analysis.Get_Field_By_Name(StreamKind::Other, as11.Segmentation, u"PartTotal"));
        // The value has the form start + length = end. In "10:00:00:00 + 00:10:00:00 =
        // 10:10:00:00" the plus separator is at 11 and the equals separator at 25, so the start is
        // the first 11 characters and the length is the 11 from 14 on. The end is not written.
        const std::size_t plus = value.find(u" + ");
        WideString start, length;
        if (plus != WideString::npos) {
            start = value.substr(0, plus);
            const std::size_t equal = value.find(u" = ", plus + 3);
            if (equal != WideString::npos) length = value.substr(plus + 3, equal - plus - 3);
        }
        // Both elements are written even when the value could not be split; their time codes are
        // then empty.
        Ebu_Child(*Ebu_Child(*part, "ebucore:partStartTime"), "ebucore:timecode", start);
        Ebu_Child(*Ebu_Child(*part, "ebucore:partDuration"), "ebucore:timecode", length);
    }
}

// Deletes a tree that has no other owner, so the early returns of Compose_EbuCore_Report need no
// cleanup code. Once another tree has taken the node over, Node must be set to null, or it would
// be deleted twice. For the same reason a holder must not be copied while it holds a node.
struct Ebu_Tree_Holder {
    Output_Node* Node = nullptr;
    ~Ebu_Tree_Holder() {
        if (Node) Output_Node::Delete(Node);
    }
};

} // namespace

// ---- Technical attributes and rational values ----

Output_Node* Append_EbuCore_Technical_Attribute_String(Output_Node& parent, const vosk::WideString& value,
                                                       const std::string& label, Ebu_Version version) {
    // Version 0 has no technical attribute elements, so the value goes into a comment element with
    // the same label. The element is written even for an empty value; the functions that read the
    // field test for that first.
    Output_Node* node =
        parent.Append_Child(version <= 0 ? "ebucore:comment" : "ebucore:technicalAttributeString", true);
    node->Text_Value = Ebu_U8(value);
    if (!label.empty()) node->Append_Attribute("typeLabel", label);
    return node;
}

// The value is written as the text it arrives in, without being parsed or checked. The unit is
// left out when it is null and in version 0, where the element is only a comment.
Output_Node* Append_EbuCore_Technical_Attribute_Integer(Output_Node& parent, const vosk::WideString& value,
                                                        const std::string& label, Ebu_Version version,
                                                        const char* unit) {
    Output_Node* node =
        parent.Append_Child(version <= 0 ? "ebucore:comment" : "ebucore:technicalAttributeInteger", true);
    node->Text_Value = Ebu_U8(value);
    if (!label.empty()) node->Append_Attribute("typeLabel", label);
    if (unit && version >= 1) node->Append_Attribute("unit", unit);
    return node;
}

// Expects a "Yes" or "No" field text and not "true" or "false": anything but "Yes" is written as
// "false". An empty value also gives "false", so callers test for it where absence should write
// nothing.
Output_Node* Append_EbuCore_Technical_Attribute_Boolean(Output_Node& parent, const vosk::WideString& value,
                                                        const std::string& label, Ebu_Version version) {
    Output_Node* node =
        parent.Append_Child(version <= 0 ? "ebucore:comment" : "ebucore:technicalAttributeBoolean", true);
    node->Text_Value = Ebu_True_False(value);
    if (!label.empty()) node->Append_Attribute("typeLabel", label);
    return node;
}

// Reads the field by its index, normally one from Ebu_Row for the same stream kind, and writes
// nothing when it is empty. The guard makes the call harmless for a stream that was not found.
void Append_EbuCore_Technical_Attribute_String_From_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                          std::uint64_t stream, std::uint64_t field_index,
                                                          Output_Node& parent, const std::string& label,
                                                          Ebu_Version version) {
    if (kind == StreamKind::None || stream == Ebu_No_Stream) return;
    const WideString value = analysis.Get_Field_By_Index(kind, stream, field_index);
    if (!value.empty()) Append_EbuCore_Technical_Attribute_String(parent, value, label, version);
}

void Append_EbuCore_Technical_Attribute_String_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                                std::uint64_t stream, const char* field_name,
                                                                Output_Node& parent, const std::string& label,
                                                                Ebu_Version version) {
    if (kind == StreamKind::None || stream == Ebu_No_Stream) return;
    // The name is a narrow string because callers often use it as the label too. It is decoded
    // before the lookup, which works on wide names.
    WideString name;
    name.Decode_Utf8(field_name);
    const WideString value = analysis.Get_Field_By_Name(kind, stream, name);
    if (!value.empty()) Append_EbuCore_Technical_Attribute_String(parent, value, label, version);
}

// Integer counterpart of the string function, with the same guard and the same rule for empty
// values. The unit is passed on untouched and may be null.
void Append_EbuCore_Technical_Attribute_Integer_From_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                           std::uint64_t stream, std::uint64_t field_index,
                                                           Output_Node& parent, const std::string& label,
                                                           Ebu_Version version, const char* unit) {
    if (kind == StreamKind::None || stream == Ebu_No_Stream) return;
    const WideString value = analysis.Get_Field_By_Index(kind, stream, field_index);
    if (!value.empty()) Append_EbuCore_Technical_Attribute_Integer(parent, value, label, version, unit);
}

// Testing the value before writing keeps an absent field apart from "No", since the writing
// function would turn both into "false".
void Append_EbuCore_Technical_Attribute_Boolean_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                                 std::uint64_t stream, const char* field_name,
                                                                 Output_Node& parent, const std::string& label,
                                                                 Ebu_Version version) {
    if (kind == StreamKind::None || stream == Ebu_No_Stream) return;
    WideString name;
    name.Decode_Utf8(field_name);
    const WideString value = analysis.Get_Field_By_Name(kind, stream, name);
    if (!value.empty()) Append_EbuCore_Technical_Attribute_Boolean(parent, value, label, version);
}

// Writes a number as a factor with an optional fraction. With a name, the text is a whole number
// and the attributes correct it: 24000 / 1001 becomes 24 with 1000 / 1001, and 25 / 1 becomes 25
// with no attributes. Without a name, the fraction goes into two child elements of the parent.
// Numerator and denominator are used only if both are given; otherwise the fraction comes from the
// decimals of the value.
void Append_EbuCore_Rational(Output_Node& parent, const std::string& name, const vosk::WideString& value,
                             const vosk::WideString& numerator, const vosk::WideString& denominator) {
    std::string factor, factor_numerator, factor_denominator;
    std::int64_t e = 0, f = 0;
    bool scaled = true;
    if (!numerator.empty() && !denominator.empty()) {
        const std::size_t dot = numerator.find(u'.');
        if (dot == WideString::npos) {
            e = static_cast<std::int64_t>(numerator.Parse_Int64u());
            f = static_cast<std::int64_t>(denominator.Parse_Int64u());
        } else {
            // A numerator with decimals is made whole by scaling both sides: "2.39" over "1" has a
            // scale of 100 and becomes 239 / 100. The denominator is multiplied with saturation,
            // since the scale grows with the number of digits.
            const std::int64_t scale = Ebu_Decimal_Scale(numerator, dot);
            e = Ebu_Round(numerator.Parse_Float64() * static_cast<double>(scale));
            f = Ebu_Saturating_Product(static_cast<std::int64_t>(denominator.Parse_Int64u()), scale);
        }
    } else if (value.empty() || value.find(u'.') == WideString::npos) {
        // A value without decimals needs no fraction and is taken over as text: the factor itself
        // when there is a name, otherwise the numerator over 1.
        scaled = false;
        if (!name.empty()) {
            factor = Ebu_U8(value);
        } else {
            factor_numerator = Ebu_U8(value);
            factor_denominator = "1";
        }
    } else {
        // The decimals give the denominator: "29.970" has three of them, so f is 1000 and e is
        // 29970.
        f = Ebu_Decimal_Scale(value, value.find(u'.'));
        e = Ebu_Round(static_cast<double>(f) * value.Parse_Float64());
    }

    // Both have to be non-zero, because the divisions below use them and the quotient as divisors.
    // If one is 0, the factor stays empty and is made from the value itself further down.
    if (scaled && e != 0 && f != 0) {
        bool whole = false;
        if (!name.empty()) {
            // Tries to split the fraction into the nearest whole number l and a small correction m
            // / o. For 24000 / 1001 the quotient h is about 23.976, so l is 24, m is 24000 / 24 =
            // 1000 and o is 24000 / h = 1001.
            const double h = static_cast<double>(e) / static_cast<double>(f);
            const std::int64_t l = Ebu_Round(h);
            // A quotient that rounds to 0, such as 1 / 3, has no whole factor and would lead to a
            // division by zero. It falls through to the plain fraction.
            if (l != 0) {
                const std::int64_t m = Ebu_Round(static_cast<double>(e) / static_cast<double>(l));
                const std::int64_t o = Ebu_Round(static_cast<double>(e) / h);
                // The exact comparison of floating-point values is intended: the split is accepted
                // only if multiplying it out gives back the very same quotient. A rounded m or o
                // that changes the value fails here, and the original fraction is written.
                if (o != 0 && static_cast<double>(m) / static_cast<double>(o) * static_cast<double>(l) == h) {
                    whole = true;
                    factor = std::to_string(l);
                    // Equal values mean a correction of 1, as for 25 / 1, where l is 25 and m and
                    // o are both 1. The attributes are then left out.
                    if (m != o) {
                        factor_numerator = std::to_string(m);
                        factor_denominator = std::to_string(o);
                    }
                }
            }
        }
        // Without an accepted split, the factor is 1 and the fraction carries the whole value, so
        // 1 / 3 is written as 1 with the attributes 1 and 3. A call without a name also ends here,
        // since it skips the split.
        if (!whole) {
            factor_numerator = std::to_string(e);
            factor_denominator = std::to_string(f);
            factor = "1";
        }
    }

    if (name.empty()) {
        parent.Append_Child_Text("ebucore:factorNumerator", factor_numerator, true);
        parent.Append_Child_Text("ebucore:factorDenominator", factor_denominator, true);
        return;
    }
    // Reached when the value was empty or when the numerator or denominator came to 0, so that the
    // element does not stay without text.
    if (factor.empty()) factor = Ebu_U8(WideString().Format_Float64(value.Parse_Float64(), 0));
    Output_Node* node = parent.Append_Child_Text(name, factor, true);
    if (!factor_numerator.empty()) node->Append_Attribute("factorNumerator", factor_numerator);
    if (!factor_denominator.empty()) node->Append_Attribute("factorDenominator", factor_denominator);
}

// ---- Video ----

void Append_EbuCore_Video_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                 Ebu_Version version) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Video, stream, name); };
    // Searched again for each video stream, because the function is not given the AS-11 stream
    // numbers. If there is none, the fields read through it are empty and the elements that depend
    // on it are left out.
    const std::uint64_t dpp_stream = Ebu_Last_Other_Of_Format(analysis, u"AS-11 UKDPP");
    const auto dpp = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, dpp_stream, name); };

    Output_Node* video = Ebu_Child(format, "ebucore:videoFormat");
    Ebu_Attribute_From(*video, "videoFormatName", field(u"Format"));
    const WideString format_version = field(u"Format_Version");
    if (!format_version.empty())
        video->Append_Attribute_Wide("videoFormatVersionId", Ebu_Without_Version_Word(format_version));

    // The element is written only if the plain size exists, but the original size then takes
    // precedence as its value. The tuples hold pointers and not arrays, so both entries have the
    // same type in the braced list.
    for (const auto& [element, size, original] : {std::tuple{"ebucore:width", u"Width", u"Width_Original"},
                                                  std::tuple{"ebucore:height", u"Height", u"Height_Original"}}) {
        const WideString value = field(size);
        if (value.empty()) continue;
        const WideString original_value = field(original);
        Ebu_Child(*video, element, original_value.empty() ? value : original_value)->Append_Attribute("unit", "pixel");
    }
    // Written from the original height alone, so a stream without that field has "ebucore:height"
    // but no "ebucore:lines".
    Ebu_Child_From(*video, "ebucore:lines", field(u"Height_Original"));
    const WideString frame_rate = field(u"FrameRate");
    if (!frame_rate.empty())
        Append_EbuCore_Rational(*video, "ebucore:frameRate", frame_rate, field(u"FrameRate_Num"),
                                field(u"FrameRate_Den"));
    const WideString aspect = field(u"DisplayAspectRatio");
    if (!aspect.empty()) {
        Output_Node* ratio = Ebu_Child(*video, "ebucore:aspectRatio");
        ratio->Append_Attribute("typeLabel", "display");
        // The display text provides the two sides of the ratio: "16:9" gives 16 and 9, and
        // "2.39:1" ends up as 239 and 100. A text without a colon leaves both sides empty, and the
        // fraction is then derived from the decimals of the numeric field.
        const WideString text = field(u"DisplayAspectRatio/String");
        const std::size_t colon = text.find(u':');
        WideString numerator, denominator;
        if (colon != WideString::npos) {
            numerator = text.substr(0, colon);
            denominator = text.substr(colon + 1);
        }
        Append_EbuCore_Rational(*ratio, {}, aspect, numerator, denominator);
    }

    const Ebu_Compression_Code code = Get_Ebu_Video_Compression_Code(analysis, stream);
    // Code 0 means that the scheme has no term for the stream. The label then falls back to the
    // profile field, and no link is written. If that is empty too, the whole encoding element is
    // left out.
    const WideString label = code != 0 ? Describe_Mpeg_Video_Profile(code, analysis, stream) : field(u"Format_Profile");
    const std::string code_text = code != 0 ? Ebu_Compression_Code_Text(code) : std::string();
    if (!label.empty() || !code_text.empty()) {
        Output_Node* encoding = Ebu_Child(*video, "ebucore:videoEncoding");
        Ebu_Attribute_From(*encoding, "typeLabel", label);
        if (!code_text.empty())
            encoding->Append_Attribute("typeLink", std::string(Ebu_Video_Compression_Scheme) + "#" + code_text);
    }
    Ebu_Append_Codec(*video, analysis, StreamKind::Video, stream);
    Ebu_Child_From(*video, "ebucore:bitRate", field(u"BitRate"));
    Ebu_Child_From(*video, "ebucore:bitRateMax", field(u"BitRate_Maximum"));
    Ebu_Child_From(*video, "ebucore:bitRateMode", Ebu_Bit_Rate_Mode(field(u"BitRate_Mode")));
    // MBAFF is a form of interlaced coding, so it is reported as "interlaced". The replacement has
    // to come before the conversion to lower case, because the search is case-sensitive. The AVC
    // block further down still needs the unchanged scan type.
    const WideString scan_type = field(u"ScanType");
    if (!scan_type.empty())
        Ebu_Child(*video, "ebucore:scanningFormat",
                  Ebu_Replace_First(scan_type, u"MBAFF", u"Interlaced").Convert_To_Lower());
    // Any order that mentions "Pulldown" is reduced to one word. An order that fits none of the
    // cases is passed on as it is, and an empty one writes nothing.
    WideString scan_order = field(u"ScanOrder");
    if (scan_order == u"TFF")
        scan_order = u"top";
    else if (scan_order == u"BFF")
        scan_order = u"bottom";
    else if (scan_order.find(u"Pulldown") != WideString::npos)
        scan_order = u"pulldown";
    Ebu_Child_From(*video, "ebucore:scanningOrder", scan_order);
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    if (!id.empty() || !title.empty()) {
        Output_Node* track = Ebu_Child(*video, "ebucore:videoTrack");
        Ebu_Attribute_From(*track, "trackId", id);
        Ebu_Attribute_From(*track, "trackName", title);
    }
    // The number of views does not matter here: the mere presence of the field sets the flag. The
    // element is left out for other streams instead of being written as "false".
    if (!field(u"MultiView_Count").empty()) Ebu_Child(*video, "ebucore:flag_3D", WideString(u"true"));

    // The same fixed version as in Ebu_Append_Format_Blocks: it selects the technical attribute
    // elements whatever the version of the document.
    constexpr Ebu_Version Technical = 3;
    // Two ways to the same kind of element: by_row finds the field through its row in the video
    // definitions, by_name through its name in the stream. Both write nothing for an empty field.
    const auto by_row = [&](const char16_t* name, const char* label) {
        Append_EbuCore_Technical_Attribute_String_From_Field(
            analysis, StreamKind::Video, stream, Ebu_Row(StreamKind::Video, name), *video, label, Technical);
    };
    const auto by_name = [&](const char* name, const char* label) {
        Append_EbuCore_Technical_Attribute_String_From_Named_Field(analysis, StreamKind::Video, stream, name, *video,
                                                                   label, Technical);
    };
    by_row(u"ActiveFormatDescription", "ActiveFormatDescription");
    by_row(u"Standard", "Standard");
    by_row(u"ColorSpace", "ColorSpace");
    by_row(u"ChromaSubsampling", "ChromaSubsampling");
    for (const char* name : {"colour_primaries", "transfer_characteristics", "matrix_coefficients", "colour_range"})
        by_name(name, name);
    // These fields belong to the programme and not to the video stream, so they are read from the
    // UKDPP stream and repeated in the block of each video stream.
    Append_EbuCore_Technical_Attribute_String_From_Named_Field(analysis, StreamKind::Other, dpp_stream,
                                                               "FpaManufacturer", *video, "FPAManufacturer", Technical);
    Append_EbuCore_Technical_Attribute_String_From_Named_Field(analysis, StreamKind::Other, dpp_stream, "FpaVersion",
                                                               *video, "FPAVersion", Technical);
    by_row(u"Format_Settings_GOP", "GOP");
    by_name("Encoded_Library/String", "WritingLibrary");
    for (const char* name : {"Default", "Forced", "coder_type", "ErrorDetectionType", "MaxSlicesCount"})
        by_name(name, name);
    by_row(u"Compression_Mode", "Compression_Mode");
    // A null unit suppresses the attribute in a version 0 document. The attribute function cannot
    // do this itself, because it is given the fixed version and not that of the document.
    const char* bit_unit = version >= 1 ? "bit" : nullptr;
    const char* byte_unit = version >= 1 ? "byte" : nullptr;
    Append_EbuCore_Technical_Attribute_Integer_From_Field(analysis, StreamKind::Video, stream,
                                                          Ebu_Row(StreamKind::Video, u"BitDepth"), *video, "BitDepth",
                                                          Technical, bit_unit);
    Append_EbuCore_Technical_Attribute_Integer_From_Field(analysis, StreamKind::Video, stream,
                                                          Ebu_Row(StreamKind::Video, u"StreamSize"), *video,
                                                          "StreamSize", Technical, byte_unit);
    // CABAC and MBAFF are tools of AVC, so other formats get neither attribute. Each one also
    // needs its field to be present.
    if (field(u"Format") == u"AVC") {
        const WideString cabac = field(u"Format_Settings_CABAC");
        if (!cabac.empty()) Append_EbuCore_Technical_Attribute_Boolean(*video, cabac, "CABAC", Technical);
        if (!scan_type.empty()) {
            // Built by hand instead of through the boolean function, because that one compares
            // with "Yes" and would turn the text "true" into "false".
            Output_Node* mbaff = Ebu_Child(*video, "ebucore:technicalAttributeBoolean",
                                           WideString(scan_type == u"MBAFF" ? u"true" : u"false"));
            mbaff->Append_Attribute("typeLabel", "MBAFF");
        }
    }
    const WideString fpa_pass = dpp(u"FpaPass");
    if (!fpa_pass.empty()) Append_EbuCore_Technical_Attribute_Boolean(*video, fpa_pass, "FPAPass", Technical);
    const WideString comments = dpp(u"VideoComments");
    if (!comments.empty())
        Ebu_Child(*video, "ebucore:comment", comments)->Append_Attribute("typeLabel", "VideoComments");
}

// ---- Audio ----

void Append_EbuCore_Audio_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                 Ebu_Version version) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Audio, stream, name); };
    // The layout comes from the Core stream and the comments from the UKDPP stream. Both describe
    // the programme, so they are repeated in the block of each audio stream.
    const std::uint64_t core_stream = Ebu_Last_Other_Of_Format(analysis, u"AS-11 Core");
    const std::uint64_t dpp_stream = Ebu_Last_Other_Of_Format(analysis, u"AS-11 UKDPP");

    Output_Node* audio = Ebu_Child(format, "ebucore:audioFormat");
    Ebu_Attribute_From(*audio, "audioFormatName", field(u"Format"));
    const WideString format_version = field(u"Format_Version");
    if (!format_version.empty())
        audio->Append_Attribute_Wide("audioFormatVersionId", Ebu_Without_Version_Word(format_version));

    const Ebu_Compression_Code code = Get_Ebu_Audio_Compression_Code(analysis, stream);
    // The name belongs to the scheme's term if there is one; otherwise the stream's profile serves
    // as the label.
    const WideString label =
        code != 0 ? Get_Ebu_Audio_Compression_Name(code, analysis, stream) : field(u"Format_Profile");
    // Unlike its video counterpart, this element is written in any case. With no label and no code
    // it has no attributes.
    Output_Node* encoding = Ebu_Child(*audio, "ebucore:audioEncoding");
    Ebu_Attribute_From(*encoding, "typeLabel", label);
    if (code != 0)
        encoding->Append_Attribute("typeLink",
                                   std::string(Ebu_Audio_Compression_Scheme) + "#" + Ebu_Compression_Code_Text(code));

    Ebu_Append_Codec(*audio, analysis, StreamKind::Audio, stream);
    const WideString layout = Ebu_Field(analysis, StreamKind::Other, core_stream, u"AudioTrackLayout");
    if (!layout.empty())
        Ebu_Child(*audio, "ebucore:audioTrackConfiguration")->Append_Attribute_Wide("typeLabel", layout);
    Ebu_Child_From(*audio, "ebucore:samplingRate", field(u"SamplingRate"));
    Ebu_Child_From(*audio, "ebucore:sampleSize", field(u"BitDepth"));
    Ebu_Child_From(*audio, "ebucore:bitRate", field(u"BitRate"));
    Ebu_Child_From(*audio, "ebucore:bitRateMax", field(u"BitRate_Maximum"));
    Ebu_Child_From(*audio, "ebucore:bitRateMode", Ebu_Bit_Rate_Mode(field(u"BitRate_Mode")));
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    const WideString language = field(u"Language");
    if (!id.empty() || !title.empty() || !language.empty()) {
        Output_Node* track = Ebu_Child(*audio, "ebucore:audioTrack");
        // Streams inside another stream have an identifier of two parts. The first separator is
        // replaced, so "1 / 2" becomes the single token "1_2".
        Ebu_Attribute_From(*track, "trackId", Ebu_Replace_First(id, u" / ", u"_"));
        Ebu_Attribute_From(*track, "trackName", title);
        Ebu_Attribute_From(*track, "trackLanguage", language);
    }
    Ebu_Child_From(*audio, "ebucore:channels", field(u"Channel(s)"));

    constexpr Ebu_Version Technical = 3;
    // Pairs of field name and label, which differ for the last two: the labels leave out the
    // "Format_Settings_" prefix. The order here is the order in the document.
    const std::pair<const char16_t*, const char*> strings[] = {{u"ChannelPositions", "ChannelPositions"},
                                                               {u"ChannelLayout", "ChannelLayout"},
                                                               {u"Format_Settings_Endianness", "Endianness"},
                                                               {u"Format_Settings_Wrapping", "Wrapping"}};
    for (const auto& [name, label] : strings)
        Append_EbuCore_Technical_Attribute_String_From_Field(
            analysis, StreamKind::Audio, stream, Ebu_Row(StreamKind::Audio, name), *audio, label, Technical);
    // The unit depends on the document's version, while the element type follows the fixed one.
    Append_EbuCore_Technical_Attribute_Integer_From_Field(analysis, StreamKind::Audio, stream,
                                                          Ebu_Row(StreamKind::Audio, u"StreamSize"), *audio,
                                                          "StreamSize", Technical, version >= 1 ? "byte" : nullptr);
    const WideString comments = Ebu_Field(analysis, StreamKind::Other, dpp_stream, u"AudioComments");
    if (!comments.empty())
        Ebu_Child(*audio, "ebucore:comment", comments)->Append_Attribute("typeLabel", "AudioComments");
}

// ---- Data, time code and metadata ----

void Append_EbuCore_Data_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Text, stream, name); };
    // The data format and the captioning format inside it are written for each text stream. Format
    // and track identifier appear in both, under different attribute names; title and language
    // only on the inner one.
    Output_Node* data = Ebu_Child(format, "ebucore:dataFormat");
    const WideString format_version = field(u"Format_Version");
    if (!format_version.empty())
        data->Append_Attribute_Wide("dataFormatVersionId", Ebu_Without_Version_Word(format_version));
    Ebu_Attribute_From(*data, "dataFormatName", field(u"Format"));
    Ebu_Attribute_From(*data, "dataTrackId", field(u"ID"));
    Output_Node* captioning = Ebu_Child(*data, "ebucore:captioningFormat");
    Ebu_Attribute_From(*captioning, "captioningFormatName", field(u"Format"));
    Ebu_Attribute_From(*captioning, "trackId", field(u"ID"));
    Ebu_Attribute_From(*captioning, "typeLabel", field(u"Title"));
    Ebu_Attribute_From(*captioning, "language", field(u"Language"));
    Ebu_Append_Codec(*data, analysis, StreamKind::Text, stream);
}

// The flag is true for a version 0 document, whose schema lacks this element. The block is still
// built in full and then marked with the reason.
void Append_EbuCore_Timecode_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                    bool version_1_5) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, stream, name); };
    Output_Node* timecode = Ebu_Child(format, "ebucore:timecodeFormat");
    Ebu_Attribute_From(*timecode, "timecodeFormatName", field(u"Format"));
    // Written even without a value, so a time code track with an unknown first frame shows an
    // empty start.
    Ebu_Child(*Ebu_Child(*timecode, "ebucore:timecodeStart"), "ebucore:timecode", field(u"TimeCode_FirstFrame"));
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    if (!id.empty() || !title.empty()) {
        Output_Node* track = Ebu_Child(*timecode, "ebucore:timecodeTrack");
        // The suffix of the identifier tells which kind of track it is. It moves into "typeLabel"
        // and is cut from the identifier: "901-Material" gives the track "901" with the label
        // "Material". An identifier with neither suffix is used whole and gets no label.
        if (id.find(u"-Material") != WideString::npos) {
            Ebu_Attribute_From(*track, "trackId", Ebu_Replace_First(id, u"-Material", u""));
            track->Append_Attribute("typeLabel", "Material");
        } else if (id.find(u"-Source") != WideString::npos) {
            Ebu_Attribute_From(*track, "trackId", Ebu_Replace_First(id, u"-Source", u""));
            track->Append_Attribute("typeLabel", "Source");
        } else {
            Ebu_Attribute_From(*track, "trackId", id);
        }
        Ebu_Attribute_From(*track, "trackName", title);
    }
    if (!id.empty()) Append_EbuCore_Technical_Attribute_Boolean(*timecode, field(u"TimeCode_Stripped"), "Stripped", 3);
    if (version_1_5) timecode->Comment_Out_Text = "(timecodeFormat not in XSD)";
}

// Smaller sibling of the time code block: the identifier is used unchanged, and the version 0 mark
// follows the same rule. The track element needs an identifier or a title.
void Append_EbuCore_Metadata_Format(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                    bool version_1_5) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, stream, name); };
    Output_Node* metadata = Ebu_Child(format, "ebucore:metadataFormat");
    Ebu_Attribute_From(*metadata, "metadataFormatName", field(u"Format"));
    const WideString id = field(u"ID");
    const WideString title = field(u"Title");
    if (!id.empty() || !title.empty()) {
        Output_Node* track = Ebu_Child(*metadata, "ebucore:metadataTrack");
        Ebu_Attribute_From(*track, "trackId", id);
        Ebu_Attribute_From(*track, "trackName", title);
    }
    if (version_1_5) metadata->Comment_Out_Text = "(metadataFormat not in XSD)";
}

// ---- Acquisition data ----

vosk::WideString Format_Acquisition_Time(std::int64_t milliseconds) {
    // A negative time is written as zero, which also makes the unsigned arithmetic below valid.
    const std::uint64_t total = milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
    char buffer[40];
    // 3723004 milliseconds give "01:02:03.004". The hours are not reduced, so long recordings
    // simply get more digits; the largest possible input still fits the buffer. The casts match
    // the type that the format string expects.
    std::snprintf(buffer, sizeof buffer, "%02llu:%02llu:%02llu.%03llu",
                  static_cast<unsigned long long>(total / 3600000), static_cast<unsigned long long>(total / 60000 % 60),
                  static_cast<unsigned long long>(total / 1000 % 60), static_cast<unsigned long long>(total % 1000));
    WideString text;
    text.Decode_Utf8(buffer);
    return text;
}

// Works in three steps: determine the frame rate, collect the parameters from the stream's extra
// fields, and write them in the layout that the mode asks for. The collecting step decides which
// parameters are usable, so the writers can do without checks.
void Append_EbuCore_Acquisition_Data(Output_Node& format, Orbicle_Internal& analysis, std::uint64_t stream,
                                     Ebu_Version version, Acquisition_Output_Mode mode) {
    const auto field = [&](const char16_t* name) { return Ebu_Field(analysis, StreamKind::Other, stream, name); };
    Output_Node* node = Ebu_Child(format, "ebucore:acquisitionData");
    Ebu_Child_From(*node, "ebucore:extractionDuration", field(u"Duration/String3"));

    const WideString rate_text = field(u"FrameRate");
    const WideString rate_numerator = field(u"FrameRate_Num");
    const WideString rate_denominator = field(u"FrameRate_Den");
    const double numerator = rate_numerator.Parse_Float64();
    // The exact fraction is preferred to the decimal text, because rounding in the rate would
    // shift the times of a long recording. 24000 and 1001 are divided here instead of using a
    // rounded "23.976".
    double rate = numerator != 0 ? numerator / rate_denominator.Parse_Float64() : rate_text.Parse_Float64();
    if (!std::isfinite(rate) || rate < 0) rate = 0; // a zero denominator or a nonsense rate: no times
    if (rate != 0)
        Append_EbuCore_Rational(*node, "ebucore:acquisitionFrameRate", rate_text, rate_numerator, rate_denominator);

    std::vector<Acquisition_Parameter> parameters;
    // Fields beyond the defined ones are those added to this stream in particular, and the
    // parameters are among them. The count of a stream's fields comes from the same function as
    // the count of streams, called with a stream number.
    const std::uint64_t first_extra = Global_Config::Instance().Get_Field_Definitions(StreamKind::Other)->size();
    const std::uint64_t field_count = analysis.Get_Stream_Count(StreamKind::Other, stream);
    for (std::uint64_t index = first_extra; index < field_count; ++index) {
        const WideString name = analysis.Get_Field_By_Index(StreamKind::Other, stream, index, InfoColumn::Name);
        if (name.size() <= 7) continue;
        const std::size_t suffix = name.find(u"_Values", 7);
        // The suffix has to end the name. In "WhiteBalance_Values" it is found at 12, and 12 + 7
        // is the size of 19, so the parameter is "WhiteBalance". A name that continues after it is
        // no list of values.
        if (suffix == WideString::npos || suffix + 7 != name.size()) continue;
        Acquisition_Parameter parameter;
        parameter.Name = name.substr(0, suffix);
        const WideString values = analysis.Get_Field_By_Index(StreamKind::Other, stream, index);
        if (values.empty()) continue;
        parameter.Values = Ebu_Split_Slashes(values);
        // The frame counts are in the field directly after the values and are split the same way,
        // one count for each value. The two fields have to stay neighbours in the stream.
        for (const WideString& count :
             Ebu_Split_Slashes(analysis.Get_Field_By_Index(StreamKind::Other, stream, index + 1)))
            parameter.Frame_Counts.push_back(count.Parse_Int64u(10));
        // A parameter whose lists do not match is dropped as a whole, since its times could not be
        // told. This check establishes the equal sizes on which the segment writers depend.
        if (parameter.Values.size() != parameter.Frame_Counts.size()) continue;
        parameters.push_back(std::move(parameter));
    }

    // Modes 0 and 1 give the same layout, ordered by parameter, and 2 the one ordered by segment.
    // Any other mode leaves only the duration and the frame rate.
    if (mode == 0 || mode == 1)
        Append_Parameter_Segment_Output(*node, parameters, rate);
    else if (mode == 2)
        Append_Segment_Parameter_Output(*node, parameters, rate);
    // Marks the complete element for versions 0 and 1, including the parameters already written
    // into it.
    if (version <= 1) node->Comment_Out_Text = "(In EBUCore v1.8+ only)";
}

// ---- Document ----

vosk::WideString Compose_EbuCore_Report(Orbicle_Internal& analysis, Ebu_Version version, Acquisition_Output_Mode mode,
                                        bool json, const vosk::WideString& metadata_table,
                                        const vosk::WideString& metadata_template) {
    Global_Config& config = Global_Config::Instance();
    // Reduces the version to an index into the three tables above: 0 and below give 0, 1 gives 1,
    // and anything higher gives 2. The functions called below still receive the original version
    // and compare it themselves.
    const std::size_t v = version <= 0 ? 0 : version == 1 ? 1 : 2;

    WideString now;
    now.Format_Date_Seconds1970_Int32u(static_cast<std::uint32_t>(Report_Clock_Now()));
    if (!now.empty()) {
        // The order matters. The prefix contains the first space of the text, so it has to go
        // before the next call, which turns the first remaining space, the one between date and
        // time, into "T". After that the date fills the first ten characters and the time starts
        // at index 11.
        now = Ebu_Replace_First(now, u"UTC ", u"");
        now = Ebu_Replace_First(now, u" ", u"T");
    }

    Ebu_As11_Streams as11;
    const std::uint64_t others = analysis.Get_Stream_Count(StreamKind::Other);
    // When several streams have the same format, the last one wins, as in
    // Ebu_Last_Other_Of_Format. The two have to keep the same rule.
    for (std::uint64_t stream = 0; stream < others; ++stream) {
        const WideString format = analysis.Get_Field_By_Name(StreamKind::Other, stream, u"Format");
        if (format == u"AS-11 Core") as11.Core = stream;
        if (format == u"AS-11 Segmentation") as11.Segmentation = stream;
        if (format == u"AS-11 UKDPP") as11.UKDPP = stream;
    }

    // Held by a local owner, so each return below frees the tree. Nodes added to the root are part
    // of its tree and need no holder of their own.
    Ebu_Tree_Holder root{new Output_Node("ebucore:ebuCoreMain", std::string(), false)};
    root.Node->Append_Attribute("xmlns:dc", Dublin_Core_Namespace);
    root.Node->Append_Attribute("xmlns:ebucore", Ebu_Namespaces[v]);
    root.Node->Append_Attribute("xmlns:xalan", Xalan_Namespace);
    root.Node->Append_Attribute("xmlns:xsi", Schema_Instance_Namespace);
    // Version 0 keeps "http" whatever the configuration says; the later versions follow the
    // setting.
    const bool secure = v != 0 && config.Get_Https();
    root.Node->Append_Attribute("xsi:schemaLocation", std::string(Ebu_Namespaces[v]) + " " +
                                                          (secure ? "https://" : "http://") + Ebu_Schema_Host +
                                                          Ebu_Schema_Paths[v]);
    root.Node->Append_Attribute("version", Ebu_Version_Texts[v]);
    if (v == 2) {
        root.Node->Append_Attribute("writingLibraryName", Ebu_Library_Name);
        root.Node->Append_Attribute_Wide("writingLibraryVersion", Library_Version_Number());
    }
    root.Node->Append_Attribute_Wide("dateLastModified", now.substr(0, 10));
    // The size test keeps substr from starting beyond the end when the clock gave no usable text.
    // The attribute is then written empty.
    root.Node->Append_Attribute_Wide("timeLastModified", now.size() > 11 ? now.substr(11) : WideString());

    Output_Node* core = root.Node->Append_Child("ebucore:coreMetadata", true);
    // Created without a parent, because it is not yet known whether it will be placed. The holder
    // deletes it if nobody takes it over.
    Ebu_Tree_Holder format{new Output_Node("ebucore:format", std::string(), true)};

    // The merge needs the table and the template together; with only one of them the document is
    // built in the normal way. In a merge the descriptive elements and the identifiers are not
    // written from the analysis.
    const bool merge = !metadata_table.empty() && !metadata_template.empty();
    if (merge) {
        const WideString file_name = Ebu_File_Name(analysis);
        // The table is searched by file name, so without one there is nothing to merge. The
        // problem is logged and an empty text is returned instead of a partial document.
        if (analysis.Get_Field_By_Name(StreamKind::General, 0, u"FileName").empty()) {
            config.Send_Log_Event_Narrow(0xC0, 0xFF, 0, "File name not found in external metadata file");
            return {};
        }
        vosk::WideStringList path;
        path.push_back(u"ebucore:ebuCoreMain");
        path.push_back(u"ebucore:coreMetadata");
        // A second pointer is needed because the merge takes slot by reference, and slot becomes
        // null when the node is taken over. The blocks are then filled in through this one. A
        // failed merge also gives an empty report.
        Output_Node* format_node = format.Node;
        Output_Node* slot = format_node;
        if (!Apply_External_Metadata(file_name, metadata_table, metadata_template, path, u"ebucore:format", core, slot))
            return {};
        // The template's empty "ebucore:format" took the node over and the blocks fill it there; a template
        // without that placeholder leaves the format block out of the document.
        if (!slot) {
            // The node now belongs to the root's tree, so the holder has to let go of it before
            // both would delete it.
            format.Node = nullptr;
            Ebu_Append_Format_Blocks(*format_node, analysis, as11, version, mode);
        }
    } else {
        // Descriptive elements come first, then the format block, then identifiers, languages and
        // parts. The order of these calls fixes the order of the children under the core element.
        Ebu_Append_Descriptive(*core, analysis, as11);
        Ebu_Append_Format_Blocks(*format.Node, analysis, as11, version, mode);
        // The root's tree becomes the owner, and the holder is cleared right after so that the
        // node is deleted once.
        core->Adopt_Child(format.Node);
        format.Node = nullptr;
        Ebu_Append_Identifiers_Languages_Parts(*core, analysis, as11);
    }

    // Rendering comes last, when the tree is complete; both forms are made from the same tree.
    const std::string rendered =
        json ? Render_Node_As_Json(*root.Node, 0, true, true, true) : Render_Node_As_Xml(*root.Node, 0, true, true);
    WideString text;
    text.Decode_Utf8(rendered);
    const WideString separator = config.Get_LineSeparator();
    // The renderers' line feeds are exchanged for the configured separator in one pass over the
    // finished text. If the separator is a line feed already, the pass is skipped.
    if (separator != u"\n") text.Replace_Text(u"\n", separator, 0, WideString::Option_All);
    return text;
}

} // namespace orbicle
