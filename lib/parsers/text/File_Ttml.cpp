// TTML documents: root declarations, head metadata, time range, presentation statistics and text events.
#include "parsers/text/File_Ttml.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "Xml_Tokenizer.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::Smpte_Timecode;
using vosk::WideString;

// These values are met in Stream_Id_Formats: the constructor stores the first one for this parser,
// and Parse_Whole_Buffer looks for the other two one level up to choose Container_Code.
constexpr std::uint8_t Ttml_Parser_Identifier = 0xFA;
constexpr std::uint8_t Mp4_Parser_Identifier = 9;
constexpr std::uint8_t Mxf_Parser_Identifier = 10;

// The whole qualified name is compared, prefix included, so "smpte:information" matches by its
// spelling and not by the namespace its prefix is bound to.
bool Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

// The first of two attribute names that the element carries.
const char* Attribute_Of(const tinyxml2::XMLElement* element, const char* name, const char* second = nullptr) {
    if (const char* value = element->Attribute(name)) return value;
    return second ? element->Attribute(second) : nullptr;
}

// The four white space characters of XML, tested directly so that the locale plays no part.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

using vosk::Xml_Scanner;
using vosk::Xml_Span;

bool Span_Is(const Xml_Span& span, const char* text) { return vosk::Xml_Span_Compare_Text(span, text) == 0; }

// The namespaces of TTML (W3C TTML 1 and 2, and the DFXP drafts older files were written with).
bool Is_Ttml_Namespace(std::string_view uri) {
    // The whole URI has to match. A namespace that only starts with one of these, such as one with
    // "#parameter" after it, is not taken for the namespace of the elements.
    return uri == "http://www.w3.org/ns/ttml" || uri == "http://www.w3.org/2006/10/ttaf1" ||
           uri == "http://www.w3.org/2006/04/ttaf1";
}

// The prefix of a qualified name ("tt" of "tt:p"), empty when it has none, and its local name.
std::string_view Prefix_Of(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}
std::string_view Local_Name_Of(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
std::string_view Name_Of(const Xml_Span& span) { return std::string_view(span.Data, span.Length); }

// An element whose name is the local name in the prefix given (a TTML element read in a fragment, where the
// prefix is that of the element around it), or the unprefixed name.
bool Names_In(const tinyxml2::XMLElement* element, std::string_view prefix, std::string_view local) {
    // A fragment does not carry the declarations made around it, so the prefix is compared as
    // text. With the prefix "tt", both "tt:span" and "span" match the local name "span", and
    // "x:span" does not.
    const std::string_view name = element->Name() ? element->Name() : "";
    if (Local_Name_Of(name) != local) return false;
    const std::string_view own = Prefix_Of(name);
    return own.empty() || own == prefix;
}

// The namespace declarations in scope while the outline walks the document, innermost last, a level per element
// entered. Unprefixed names count as TTML whatever the default namespace, as in documents that declare none.
class Namespace_Scope {
public:
    // Notes how many bindings there were before this element, so that Leave can cut the list back
    // to that size. A null start tag still adds a level, which keeps Enter and Leave paired. The
    // names and URIs are copied, because the fragment that holds the start tag is parsed anew for
    // the next element.
    void Enter(const tinyxml2::XMLElement* start_tag) {
        Levels.push_back(Bindings.size());
        for (const tinyxml2::XMLAttribute* attribute = start_tag ? start_tag->FirstAttribute() : nullptr; attribute;
             attribute = attribute->Next()) {
            const std::string_view name = attribute->Name() ? attribute->Name() : "";
            // The default declaration "xmlns" has no colon and is passed over here; Is_Ttml_Prefix
            // answers true for an empty prefix without looking at the bindings.
            if (name.substr(0, 6) != "xmlns:") continue;
            Bindings.emplace_back(std::string(name.substr(6)), attribute->Value() ? attribute->Value() : "");
        }
    }
    void Leave() {
        if (Levels.empty()) return;
        Bindings.resize(Levels.back());
        Levels.pop_back();
    }
    bool Is_Ttml_Prefix(std::string_view prefix) const {
        if (prefix.empty()) return true;
        // Searched from the innermost binding outwards, and the first hit decides. A prefix bound
        // again to another namespace therefore hides an outer TTML binding of the same prefix. A
        // prefix with no binding is not TTML.
        for (auto binding = Bindings.rbegin(); binding != Bindings.rend(); ++binding)
            if (binding->first == prefix) return Is_Ttml_Namespace(binding->second);
        return false;
    }

private:
    std::vector<std::pair<std::string, std::string>> Bindings;
    std::vector<std::size_t> Levels;
};

// A processing instruction, comment or declaration, which the scanner answers among the elements.
bool Is_Markup(const Xml_Span& name) { return name.Length != 0 && (name.Data[0] == '?' || name.Data[0] == '!'); }

// The end tag the scanner has just consumed (it stands right after its ">") names the element.
bool End_Tag_Names(const char* begin, const char* position, const Xml_Span& name) {
    // Reads backwards from the ">" over blanks and the name to "</", so "</tt:div >" closes
    // "tt:div". The walk through the document uses this to refuse an end tag of another name. For
    // the name "div", "</xdiv>" fails because the byte before the matched letters is "x" and not
    // "/".
    const char* p = position;
    if (p == begin || p[-1] != '>') return false;
    --p;
    while (p > begin && Is_Blank(p[-1]))
        --p;
    // Room for the name and the two bytes of "</" is checked first; without it p[-1] and p[-2]
    // could lie before the start of the text.
    if (static_cast<std::size_t>(p - begin) < name.Length + 2) return false;
    p -= name.Length;
    return std::memcmp(p, name.Data, name.Length) == 0 && p[-1] == '/' && p[-2] == '<';
}

// Passes over the element whose start tag the scanner is in, content and end tag included.
bool Pass_Element(Xml_Scanner& scanner) {
    // Enter_Element answers 1 for a failure and -1 for an empty element, which has no end tag left
    // to pass. Otherwise the scanner is inside the content and Leave_Element takes it behind the
    // end tag.
    const int entered = scanner.Enter_Element();
    if (entered == 1) return false;
    return entered == -1 || scanner.Leave_Element() == 0;
}

// One element's bytes parsed as XML on their own.
bool Parse_Fragment(tinyxml2::XMLDocument& document, const char* bytes, std::size_t size) {
    // Parsing replaces what the document held, so element pointers taken from an earlier fragment
    // in the same document must not be used afterwards. The root check turns down input that
    // parses but holds no element.
    return document.Parse(bytes, size) == tinyxml2::XML_SUCCESS && document.RootElement();
}

// A start tag parsed on its own, closed as an empty element: its attributes as XML reads them.
bool Parse_Start_Tag(tinyxml2::XMLDocument& document, std::string& scratch, const char* begin, const char* end) {
    // Cuts the tag back to its last attribute and closes it again: <div begin="1s"> and <div
    // begin="1s" /> both become <div begin="1s"/>. This lets the XML parser check and decode a
    // start tag without the content behind it. The scratch string belongs to the caller, so its
    // storage is used again from tag to tag.
    if (end == begin || end[-1] != '>') return false;
    --end;
    while (end > begin && Is_Blank(end[-1]))
        --end;
    if (end > begin && end[-1] == '/') --end;
    scratch.assign(begin, end);
    scratch += "/>";
    return Parse_Fragment(document, scratch.data(), scratch.size());
}

// The begin, end and dur attributes of the start tag at the text's offset, entities decoded.
struct Timing_Attributes {
    // The order is begin, end, dur, as in the Names table of Read_Timing_Attributes. Present is
    // kept apart from the value because an empty attribute still counts as given: Get then answers
    // an empty text and not null.
    std::string Values[3];
    bool Present[3] = {false, false, false};

    const char* Get(int index) const { return Present[index] ? Values[index].c_str() : nullptr; }
};

// Has the form of the output callback of Xml_Decode_Entities, which hands over decoded text in
// pieces; output is the std::string that collects them.
void Append_Text(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

// Scans just the start tag, so timing a division does not parse its whole content again. The
// offset has to be that of a "<", as Outline_Document records it. If the scanner fails, the
// attributes count as absent from that point on.
void Read_Timing_Attributes(std::string_view text, std::uint32_t offset, Timing_Attributes& timing) {
    static constexpr const char* Names[3] = {"begin", "end", "dur"};
    // The caller uses one Timing_Attributes for item after item, so values of the previous element
    // are cleared before the early returns below.
    for (int k = 0; k < 3; ++k) {
        timing.Values[k].clear();
        timing.Present[k] = false;
    }
    Xml_Scanner scanner;
    if (scanner.Init(text.data() + offset, static_cast<std::uint32_t>(text.size() - offset)) != 0) return;
    Xml_Span name;
    Xml_Span value;
    if (scanner.Next_Element(name) != 0) return;
    while (scanner.Next_Attribute(name, value) == 0) {
        // In "begin = '1s'" the scanned name can reach up to the equals sign; the blanks at its
        // end are cut before it is compared.
        while (name.Length && Is_Blank(name.Data[name.Length - 1]))
            --name.Length;
        for (int k = 0; k < 3; ++k) {
            // The first attribute of a name wins, and a repeated one is passed over.
            if (timing.Present[k] || !Span_Is(name, Names[k])) continue;
            timing.Present[k] = true;
            vosk::Xml_Decode_Entities(&timing.Values[k], value, Append_Text);
        }
    }
}

// Optional leading white space and sign, then decimal digits; 0 when there are none. Saturates.
std::int64_t Read_Whole_Number(const char* text) {
    while (Is_Blank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::uint64_t value = 0;
    // The value is tested before a digit is added: up to (2^64 - 1 - 9) / 10 it can take one more
    // digit without wrapping. Above that it goes to the maximum, and it stays there for the digits
    // that follow, since the maximum is itself above the limit.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                               : value * 10 + (*text - '0');
    // The magnitude is held to the largest signed value, so both the cast and the negation below
    // stay in range.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::int64_t magnitude = static_cast<std::int64_t>(value > limit ? limit : value);
    return negative ? -magnitude : magnitude;
}

// The whole numbers before and after the first space of a text.
void Read_Number_Pair(const char* text, std::int64_t& first, std::int64_t& second, bool& has_second) {
    // "1000 1001" gives 1000, 1001 and has_second true; "16" gives 16, 0 and has_second false.
    // Callers need the flag to tell a missing second number from a zero. Only a space separates
    // the two: with a tab between them the second number is not seen.
    first = Read_Whole_Number(text);
    const char* space = std::strchr(text, ' ');
    has_second = space != nullptr;
    second = space ? Read_Whole_Number(space + 1) : 0;
}

// Decimal number: digits, optionally "." and digits, optionally an exponent; stops at the first other character.
// The exponent is limited to +-400. Read in the classic form, whatever the locale.
double Parse_Decimal_Seconds(const char* text) {
    double value = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + (*p - '0');
    if (*p == '.') {
        // The scale shrinks tenfold with each digit: "1.25" is 1 + 2 x 0.1 + 5 x 0.01.
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10)
            value += (*p - '0') * scale;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        int exponent = 0;
        // Digits are consumed to the end, but the exponent stops growing once it has reached 400,
        // so it cannot overflow. The last step taken can still pass 400, as 399 followed by a 9
        // gives 3999, and the line after the loop brings that back to 400.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (exponent < 400) exponent = exponent * 10 + (*p - '0');
        if (exponent > 400) exponent = 400;
        value *= std::pow(10.0, negative ? -exponent : exponent);
    }
    return value;
}

// Decimal number with optional fraction and exponent after leading white space; 0 when there is none.
double Read_Decimal(const char* text) {
    while (Is_Blank(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    const double value = Parse_Decimal_Seconds(text);
    return negative ? -value : value;
}

// The negated comparison catches NaN together with zero and negative values. Values too large are
// caught next, because converting a double outside the target's range is undefined. What remains
// is cut to its whole part: 29.97 gives 29.
std::uint64_t To_Unsigned(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

bool Ttml_Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Looks at the first eight characters alone, so "00:00:01", "00:00:01.500" and "00:00:01:12" pass
// while "1.5s" and "300f" do not. The length is tested first, which keeps the indexes inside the
// text.
bool Is_Clock_Form(const char* text, std::size_t length) {
    return length >= 8 && Ttml_Is_Digit(text[0]) && Ttml_Is_Digit(text[1]) && text[2] == ':' && Ttml_Is_Digit(text[3]) &&
           Ttml_Is_Digit(text[4]) && text[5] == ':' && Ttml_Is_Digit(text[6]) && Ttml_Is_Digit(text[7]);
}

// Two time codes are equal when both are not known, or when their clock parts and frame fractions agree.
bool Same_Time(const Smpte_Timecode& a, const Smpte_Timecode& b) {
    // Frame fractions are compared by multiplying across, with no division and no rounding: frame
    // 12 with Frame_Max 24 equals frame 480 with Frame_Max 999, since 12 x 1000 = 480 x 25 =
    // 12000. The same moment written against two frame bases is thus found equal.
    if (!a.Is_Known_Value() || !b.Is_Known_Value()) return !a.Is_Known_Value() && !b.Is_Known_Value();
    return a.Hours() == b.Hours() && a.Minutes() == b.Minutes() && a.Seconds() == b.Seconds() &&
           static_cast<unsigned __int128>(a.Frames()) * (static_cast<unsigned __int128>(b.Frame_Max()) + 1) ==
               static_cast<unsigned __int128>(b.Frames()) * (static_cast<unsigned __int128>(a.Frame_Max()) + 1);
}

bool Ttml_Is_Line_Break(const char* name) {
    if (!name) return false;
    return std::strcmp(name, "br") == 0 || std::strcmp(name, "tt:br") == 0 || std::strcmp(name, "ttml:br") == 0 ||
           std::strstr(name, ":br") != nullptr;
}

// Closes the line being counted. A blank counted at the end is taken back: "Hello world " has
// reached 12 and is noted as 11. A line without a visible character is not counted. The counters
// of the line are not reset here; Count_Lines does that when another line follows.
void End_Line(File_Ttml::Line_Counters& counters) {
    if (counters.Blank_Pending && counters.Length != 0) --counters.Length;
    if (counters.In_Line && counters.Length != 0) {
        counters.Longest = std::max(counters.Longest, counters.Length);
        ++counters.Lines;
    }
}

// Removes each opening tag (from "<name" to its '>') and the first closing tag after it; stops when either is
// missing, so it always ends.
void Strip_Tag(std::string& text, const char* name) {
    // <p begin="1s">Hi</p> becomes "Hi". An opening tag is paired with the first closing tag
    // behind it, even if that one belongs to a nested element; as the pairs are removed one after
    // the other, nested spans still lose the right number of tags.
    const std::string opening = std::string("<") + name;
    const std::string closing = std::string("</") + name + ">";
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = text.find(opening, from);
        if (start == std::string::npos) return;
        const std::size_t close = text.find('>', start + opening.size());
        if (close == std::string::npos) return;
        const std::size_t end_tag = text.find(closing, close + 1);
        if (end_tag == std::string::npos) return;
        // The closing tag goes first. It lies behind the opening one, so erasing it leaves start
        // and close valid for the second erase.
        text.erase(end_tag, closing.size());
        text.erase(start, close + 1 - start);
        // The content has moved to where the opening tag was, so the search goes on from there and
        // finds tags nested in it.
        from = start;
    }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends.
void Replace_All(std::string& text, const std::string& search, const std::string& replacement) {
    std::size_t at = 0;
    while ((at = text.find(search, at)) != std::string::npos) {
        text.replace(at, search.size(), replacement);
        at += replacement.size();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Display tracker

void Ttml_Display_Tracker::Remove(std::uint64_t sequence) {
    // Undoes Add step by step: the event leaves the three ordered indexes and the counts it was
    // entered in. An unknown sequence is ignored. The indexes and counts must hold the very values
    // stored in the event, so the times of an event must not change while it is shown.
    const auto found = Shown_Events.find(sequence);
    if (found == Shown_Events.end()) return;
    const Ttml_Shown_Event& event = found->second;
    Begins_Index.erase(Begins_Index.find({event.Begin_Ms, sequence}));
    Ends_Index.erase(Ends_Index.find({event.End_Ms, sequence}));
    Timing_Index.erase({event.Begin_Ms, event.End_Ms, sequence});
    Decrement_Count(Begin_Counts, event.Begin_Ms);
    // Add entered events of unknown end in Begin_Counts but not in the four timed counts, so the
    // same condition has to guard the way out.
    if (event.End_Known) {
        --Timed_Count;
        Decrement_Count(Timed_Begin_Counts, event.Begin_Ms);
        Decrement_Count(Timed_End_Counts, event.End_Ms);
        Decrement_Count(Timing_Counts, {event.Begin_Ms, event.End_Ms});
    }
    Lines_On_Screen -= event.Lines;
    // Comes last, because event is a reference into this entry and is read up to the line above.
    Shown_Events.erase(found);
}

void Ttml_Display_Tracker::Drop_Later_Starts(std::int64_t ms) {
    // Paragraphs need not stand in order of time. If events that begin at 1000 and 5000 are held
    // and one that begins at 3000 arrives, the one at 5000 is dropped, as it is not yet on screen
    // at 3000.
    while (!Begins_Index.empty() && std::prev(Begins_Index.end())->first > ms)
        Remove(std::prev(Begins_Index.end())->second);
}

void Ttml_Display_Tracker::Drop_Ended(std::int64_t ms) {
    // An event that ends exactly at ms is dropped as well: when one paragraph ends at 4000 and the
    // next begins at 4000, their lines are not added together.
    while (!Ends_Index.empty() && Ends_Index.begin()->first <= ms)
        Remove(Ends_Index.begin()->second);
}

bool Ttml_Display_Tracker::Merge_Same_Timing(const Smpte_Timecode& begin, const Smpte_Timecode& end,
                                             std::int64_t begin_ms, std::int64_t end_ms, std::uint64_t lines) {
    // Milliseconds find the candidates and Same_Time decides, since two different frame times can
    // fall on the same millisecond. Sequence 0 in the key places the search before the first event
    // of that timing. On a match the lines are added to the shown event and to the screen total,
    // and the caller adds no new event.
    bool matched = false;
    for (auto at = Timing_Index.lower_bound({begin_ms, end_ms, 0});
         at != Timing_Index.end() && std::get<0>(*at) == begin_ms && std::get<1>(*at) == end_ms; ++at) {
        Ttml_Shown_Event& event = Shown_Events[std::get<2>(*at)];
        if (!Same_Time(event.Begin, begin) || !Same_Time(event.End, end)) continue;
        event.Lines += lines;
        Lines_On_Screen += lines;
        matched = true;
    }
    return matched;
}

void Ttml_Display_Tracker::Add(const Smpte_Timecode& begin, const Smpte_Timecode& end, std::int64_t begin_ms,
                               std::int64_t end_ms, std::uint64_t lines) {
    // Sequences only rise, so the last entry of Shown_Events is the event added most recently, not
    // the one that begins or ends last. Count_Paragraph relies on this when it looks for a gap.
    const std::uint64_t sequence = Next_Sequence++;
    Ttml_Shown_Event& event = Shown_Events[sequence];
    event.Begin = begin;
    event.End = end;
    event.Begin_Ms = begin_ms;
    event.End_Ms = end_ms;
    event.End_Known = end.Is_Known_Value();
    event.Lines = lines;
    Begins_Index.insert({begin_ms, sequence});
    Ends_Index.insert({end_ms, sequence});
    Timing_Index.insert({begin_ms, end_ms, sequence});
    ++Begin_Counts[begin_ms];
    // An event of unknown end stays out of the timed counts, which Count_Paragraph uses to decide
    // whether an end makes a new state of the screen.
    if (event.End_Known) {
        ++Timed_Count;
        ++Timed_Begin_Counts[begin_ms];
        ++Timed_End_Counts[end_ms];
        ++Timing_Counts[{begin_ms, end_ms}];
    }
    Lines_On_Screen += lines;
}

// ---------------------------------------------------------------------------------------------------------------
// Parser

File_Ttml::File_Ttml() {
    Parser_Label = "TTML";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = Ttml_Parser_Identifier;
    Frame_Count = 0;
}

File_Ttml::~File_Ttml() = default;

void File_Ttml::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"TTML");
    Text_Position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, Text_Position, "Format", u"TTML");
    Line_Total = 0;
    Max_Lines_On_Screen = 0;
    Max_Line_Length = 0;
    Gap_Count = 0;
    // Zero means that the document gave no frame rate; Read_Root tests for it. The multiplier of
    // 1/1 leaves a rate that comes without a frameRateMultiplier unchanged, and also serves when
    // the attribute holds one number alone.
    Frame_Rate_Integer = 0;
    Frame_Rate_Numerator = 1;
    Frame_Rate_Denominator = 1;
    Frame_Rate = 0;
    Is_Fractional_Rate = false;
    // Time_Base is 0 for media, 1 for smpte and 2 for clock; Drop_Mode is 0 for none, 1 for
    // dropNTSC and 2 for dropPAL. Read_Root leaves these defaults in place for attribute values it
    // does not know.
    Time_Base = 0;
    Drop_Mode = 0;
}

void File_Ttml::Handle_Discontinuity() {
    // Times and line counts come from the document as a whole, so after a break the reading starts
    // again at its beginning.
    Jump_To_Offset(0);
}

std::int64_t File_Ttml::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    // The position asked for is not used, as the document is not read from a place in its middle.
    Resync_After_Jump();
    return 1;
}

std::int64_t File_Ttml::Nanoseconds_Of(const Smpte_Timecode& time) const {
    // -1 marks a time that cannot be given. Send_Events tests for it before it computes a
    // duration.
    if (!time.Is_Known_Value() || time.Is_Negative()) return -1;
    // Whole seconds and the part below a second are computed apart in 128-bit integers, so nothing
    // is lost to floating point and large hour values do not overflow. 00:00:01:12 with Frame_Max
    // 24 gives 1000000000 + 12 x 1000000 x 1000 / 25 = 1480000000.
    const auto clock = static_cast<__int128>(static_cast<std::uint64_t>(time.Hours()) * 3600 +
                                             static_cast<std::uint64_t>(time.Minutes()) * 60 + time.Seconds()) *
                       1000000000;
    const auto units = static_cast<__int128>(time.Frame_Max()) + 1;
    __int128 part = 0;
    // In the fraction form Frames counts parts of a true second, not video frames: 500 with
    // Frame_Max 999 is half a second. The factor 1001/1000 of a fractional rate must not touch it.
    if (time.Flags() & Smpte_Timecode::Flag_Fraction_Form) {
        part = static_cast<__int128>(time.Frames()) * 1000000000 / units;
    } else if (Time_Base == 0) {
        // Media time: clock seconds and frames at the frame rate (x 1000/1001 when fractional).
        const __int128 scale = (time.Flags() & Smpte_Timecode::Flag_Fractional) ? 1001 : 1000;
        // At a fractional rate a frame lasts 1001/1000 as long: frame 15 with Frame_Max 29 gives
        // 15 x 1000000 x 1001 / 30 = 500500000, against 500000000 at the whole rate.
        part = static_cast<__int128>(time.Frames()) * 1000000 * scale / units;
    } else {
        // With the smpte and clock bases the labels count frames, so the time code's own
        // conversion is used and the clock part above is set aside.
        return static_cast<std::int64_t>(std::llround(time.Get_Seconds() * 1e9));
    }
    const __int128 total = clock + part;
    return total > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                             : static_cast<std::int64_t>(total);
}

void File_Ttml::Adjust_Media_Time(Smpte_Timecode& time) const {
    // Mirrors the cases of Nanoseconds_Of: fractions already are real time, and under the other
    // time bases the labels are left to the time code's own count.
    if ((time.Flags() & Smpte_Timecode::Flag_Fraction_Form) || Time_Base != 0) return;
    // The clock part is built again without the drop and fractional flags, so that hours, minutes
    // and seconds convert as real time. The frames are left out of it and added below.
    const std::uint8_t clock_flags = static_cast<std::uint8_t>(
        time.Flags() & ~(Smpte_Timecode::Flag_Drop_Frame | Smpte_Timecode::Flag_Fractional | Smpte_Timecode::Flag_Valid |
                         Smpte_Timecode::Flag_Unknown | Smpte_Timecode::Flag_Negative));
    const Smpte_Timecode clock =
        Smpte_Timecode::Construct_From_Fields(time.Hours(), time.Minutes(), time.Seconds(), 0, time.Frame_Max(),
                                              clock_flags);
    const float rate = (time.Flags() & Smpte_Timecode::Flag_Fractional)
                           ? static_cast<float>(time.Frame_Max() + 1.0) / 1.001F
                           : static_cast<float>(time.Frame_Max() + 1.0);
    // The frames become whole milliseconds at their own rate: 12 frames with Frame_Max 24 give 12
    // x 1000 / 25 = 480, so 00:00:01:12 is set to 1.48 seconds.
    const float frames_ms = rate > 0 ? std::round(static_cast<float>(time.Frames()) * 1000.0F / rate) : 0.0F;
    const double milliseconds = static_cast<double>(clock.Get_Milliseconds()) + static_cast<double>(frames_ms);
    time.Set_Seconds(milliseconds / 1000.0);
}

void File_Ttml::Count_Lines(const tinyxml2::XMLNode* element, Line_Counters& counters) {
    // Goes down through the children with one set of counters, so text split over spans stays on
    // one line: "ab" in one span and "cd" in the next give a line of 4. Nodes that are neither
    // text nor element, such as comments, add nothing. The caller has to call End_Line for the
    // last line, which no break closes.
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const tinyxml2::XMLText* text = node->ToText()) {
            const char* value = text->Value();
            if (!value) continue;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p;) {
                const unsigned char c = *p;
                // A run of white space counts as one character, and blanks before the first
                // visible character do not count at all. Blank_Pending remembers that the last
                // character counted was a blank, so End_Line can take it back at the end of a
                // line.
                if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
                    if (counters.In_Line && !counters.Blank_Pending) {
                        ++counters.Length;
                        counters.Blank_Pending = true;
                    }
                    ++p;
                    continue;
                }
                ++counters.Length;
                counters.In_Line = true;
                counters.Blank_Pending = false;
                ++p;
                // Bytes beyond ASCII: the sequence and any that follow it count once.
                if (c & 0x80)
                    while (*p & 0x80)
                        ++p;
            }
        } else if (const tinyxml2::XMLElement* child = node->ToElement()) {
            // The line is closed before the counters are cleared, as End_Line needs them. Longest
            // and Lines are kept, since they run over the whole paragraph.
            if (Ttml_Is_Line_Break(child->Name())) {
                End_Line(counters);
                counters.Length = 0;
                counters.In_Line = false;
                counters.Blank_Pending = false;
            } else {
                Count_Lines(child, counters);
            }
        }
    }
}

// A clock time ("00:00:01.500", "00:00:01:12") or an offset time ("1.5s", "300f", "2m", "500ms", ticks "10t").
bool File_Ttml::Parse_Time(const char* text, Smpte_Timecode& time, std::uint64_t tick_rate,
                           std::uint32_t frame_max_override) const {
    const std::size_t length = std::strlen(text);
    // A text in ticks has to be read against the tick rate and not the frame rate, so the caller's
    // base is replaced by one with Frame_Max tick_rate - 1: at 1000 ticks a second that is 999.
    // The limit keeps Frame_Max + 1 within 32 bits.
    if (length != 0 && text[length - 1] == 't' && tick_rate != 0)
        time = Smpte_Timecode::Construct_From_Fields(
            0, 0, 0, 0, static_cast<std::uint32_t>(std::min<std::uint64_t>(tick_rate - 1, 0xFFFFFFFEu)), 0);
    // The time passed in is also an input: its Frame_Max and flags are the base the text is read
    // against. On failure it becomes an unknown time, so nothing half read reaches the caller.
    // Negative times are refused, and so is an empty text.
    if (length == 0 || text[0] == '-' || time.Parse_Text(text, length) != 0 || !time.Is_Known_Value()) {
        time = Smpte_Timecode();
        return false;
    }
    // Concerns clock times whose last field is a count, such as "00:00:01:500". Offset times and
    // written fractions carry their own unit and are left as they are.
    if (frame_max_override != 0 && Is_Clock_Form(text, length) && !(time.Flags() & Smpte_Timecode::Flag_Fraction_Form))
        time.Set_Frame_Max(frame_max_override);
    // Follows Set_Frame_Max because the dropped frames are worked out from Frame_Max.
    if (Counts_Dropped_Frames()) Apply_Drop_Mode(text, length, time);
    return time.Is_Known_Value();
}

// TTML 1 (ttp:dropMode): dropNTSC skips the frame numbers 0 and 1 at the start of every minute but each tenth (the
// SMPTE ST 12-1 count, which the time code itself keeps); dropPAL skips 0 to 3 at the start of every even minute
// but minutes 0, 20 and 40. The frames run at the document's rate: x 1000/1001 only when its frameRateMultiplier
// says so. A count of frames ("75f") counts frames that are there; at a fractional rate a PAL-dropped time code
// becomes the NTSC-dropped one of the same frame, so that every later sum and conversion counts alike; at a whole
// rate it becomes the plain count of its frames.
void File_Ttml::Apply_Drop_Mode(const char* text, std::size_t length, Smpte_Timecode& time) const {
    // Example for dropNTSC at a whole rate of 30: 00:01:00:02 counts 60 x 30 + 2 = 1802 by its
    // label, less the 2 numbers skipped at minute 1, which leaves frame 1800.
    if (!time.Is_Known_Value() || (time.Flags() & Smpte_Timecode::Flag_Fraction_Form)) return;
    const std::uint64_t fps = static_cast<std::uint64_t>(time.Frame_Max()) + 1;
    const std::uint64_t minutes = static_cast<std::uint64_t>(time.Hours()) * 60 + time.Minutes();
    std::uint64_t count = (minutes * 60 + time.Seconds()) * fps + time.Frames();
    const bool frame_count = length != 0 && text[length - 1] == 'f';
    if (!frame_count) {
        if (Drop_Mode == 1) {
            // Read with the drop flag from the document's base: its count is already the frames that are there.
            if (time.Is_Drop_Frame()) return;
            // minutes - minutes / 10 is the number of minute starts with a skip: at minute 20 it
            // is 20 - 2 = 18. The last factor scales the two numbers with the rate, to 4 at 60
            // frames, and is held at 1 below 30. Limiting the amount to count keeps the unsigned
            // subtraction from wrapping.
            count -= std::min(count, (minutes - minutes / 10) * 2 * (fps / 30 == 0 ? 1 : fps / 30));
        } else {
            // Counts the even minutes begun, less those divisible by 20. At 25 frames 00:02:00:04
            // has the label count 3004; one skip of 4 has passed, so it is frame 3000.
            count -= std::min(count, (minutes / 2 - minutes / 20) * 4);
        }
    }
    const std::uint8_t drop =
        Is_Fractional_Rate ? Smpte_Timecode::Flag_Drop_Frame | Smpte_Timecode::Flag_Fractional : 0;
    // The old drop and fractional flags are left behind and set afresh from the document's rate.
    // Otherwise the constructor could count the result by other rules than those just applied.
    const auto flags = static_cast<std::uint8_t>(
        (time.Flags() & (Smpte_Timecode::Flag_Negative | Smpte_Timecode::Flag_Wrap_24_Hours)) | drop);
    time = Smpte_Timecode::Construct_From_Frame_Count(count, time.Frame_Max(), flags);
}

void File_Ttml::Note_Time(const Smpte_Timecode& time) {
    // The first time noted sets both ends of the range, since both are still unknown.
    // Conclude_Streams takes the duration of the document from these two.
    if (!Earliest_Time.Is_Known_Value() || time.Is_Earlier_Than(Earliest_Time)) Earliest_Time = time;
    if (!Latest_Time.Is_Known_Value() || time.Is_Later_Than(Latest_Time)) Latest_Time = time;
}

void File_Ttml::Read_Root(const tinyxml2::XMLElement* root, std::uint64_t& tick_rate,
                          std::uint32_t& frame_max_override) {
    if (const char* value = Attribute_Of(root, "ittp:aspectRatio", "aspectRatio")) {
        // A field that already has a value is kept; Language and Duration_Base below follow the
        // same rule. The ratio needs two numbers that are not zero: "16 9" gives 1.778.
        if (Query_Field_By_Name_Ref(StreamKind::Text, Text_Position, "DisplayAspectRatio").empty()) {
            std::int64_t width = 0;
            std::int64_t height = 0;
            bool has_second = false;
            Read_Number_Pair(value, width, height, has_second);
            if (width != 0 && height != 0)
                Fill_Field_By_Name_Float(StreamKind::Text, Text_Position, "DisplayAspectRatio",
                                         static_cast<double>(width) / static_cast<double>(height), 3);
        }
    }
    if (const char* value = Attribute_Of(root, "ttp:frameRate", "frameRate"))
        Frame_Rate_Integer = To_Unsigned(Read_Decimal(value));
    if (const char* value = Attribute_Of(root, "ttp:frameRateMultiplier", "frameRateMultiplier")) {
        std::int64_t numerator = 0;
        std::int64_t denominator = 0;
        bool has_second = false;
        Read_Number_Pair(value, numerator, denominator, has_second);
        // A number that is zero or negative becomes 0, which makes rate_known false below. This
        // also keeps a zero denominator out of the division. With a single number the denominator
        // stays 1.
        Frame_Rate_Numerator = numerator > 0 ? static_cast<std::uint64_t>(numerator) : 0;
        if (has_second) Frame_Rate_Denominator = denominator > 0 ? static_cast<std::uint64_t>(denominator) : 0;
    }
    tick_rate = 0;
    if (const char* value = root->Attribute("ttp:tickRate")) {
        const std::int64_t rate = Read_Whole_Number(value);
        tick_rate = rate > 0 ? static_cast<std::uint64_t>(rate) : 0;
    }
    const bool rate_known = Frame_Rate_Integer != 0 && Frame_Rate_Numerator != 0 && Frame_Rate_Denominator != 0;
    if (rate_known) {
        // A frameRate of 30 with the multiplier "1000 1001" gives 30000 / 1001, about 29.97. Both
        // 1000/1001 and 999/1000 mark the rate as fractional, which changes how Time_Element
        // builds its time codes.
        Frame_Rate = static_cast<double>(Frame_Rate_Integer) * static_cast<double>(Frame_Rate_Numerator) /
                     static_cast<double>(Frame_Rate_Denominator);
        Is_Fractional_Rate = (Frame_Rate_Numerator == 1000 && Frame_Rate_Denominator == 1001) ||
                             (Frame_Rate_Numerator == 999 && Frame_Rate_Denominator == 1000);
    }
    if (Frame_Rate != 0) {
        Fill_Field_By_Name_Float(StreamKind::General, 0, "FrameRate", Frame_Rate, 3);
        Fill_Field_By_Name_Float(StreamKind::Text, Text_Position, "FrameRate", Frame_Rate, 3);
        if (rate_known) {
            // The product of two 64-bit numbers is formed in 128 bits and then limited, so extreme
            // attribute values give the maximum and not a wrapped number.
            const unsigned __int128 numerator =
                static_cast<unsigned __int128>(Frame_Rate_Integer) * Frame_Rate_Numerator;
            const std::uint64_t clamped = numerator > std::numeric_limits<std::uint64_t>::max()
                                              ? std::numeric_limits<std::uint64_t>::max()
                                              : static_cast<std::uint64_t>(numerator);
            Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "FrameRate_Num", clamped, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "FrameRate_Den", Frame_Rate_Denominator, 10,
                                      true);
        }
    }
    if (const char* value = Attribute_Of(root, "xml:lang", "lang"))
        if (Query_Field_By_Name_Ref(StreamKind::Text, Text_Position, "Language").empty())
            Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "Language", value);
    if (const char* value = Attribute_Of(root, "ttp:timeBase", "timeBase")) {
        // Time_Base changes only when Duration_Base was empty. An unknown word leaves the time
        // base as it was, but is still written to the field.
        if (Query_Field_By_Name_Ref(StreamKind::Text, Text_Position, "Duration_Base").empty()) {
            if (std::strcmp(value, "media") == 0)
                Time_Base = 0;
            else if (std::strcmp(value, "smpte") == 0)
                Time_Base = 1;
            else if (std::strcmp(value, "clock") == 0)
                Time_Base = 2;
            Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "Duration_Base", value);
        }
    }
    if (const char* value = Attribute_Of(root, "ttp:dropMode", "dropMode")) {
        if (std::strcmp(value, "dropNTSC") == 0)
            Drop_Mode = 1;
        else if (std::strcmp(value, "dropPAL") == 0)
            Drop_Mode = 2;
    }

    // Profiles, from every attribute of the root.
    bool imsc1 = false;
    bool ebu_tt = false;
    bool smpte_tt = false;
    // Namespace declarations are attributes of the root too, so a document is recognised by
    // "xmlns:ittp" in a name as well as by "ittp:aspectRatio" or by a profile address in a value.
    // More than one of the three flags can be set.
    for (const tinyxml2::XMLAttribute* attribute = root->FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view name = attribute->Name() ? attribute->Name() : "";
        const std::string_view value = attribute->Value() ? attribute->Value() : "";
        if (name.find("ittp") != std::string_view::npos || name.find("itts") != std::string_view::npos ||
            value.find("imsc1") != std::string_view::npos)
            imsc1 = true;
        if (name.find("ebutt") != std::string_view::npos || value.find("ebu:tt") != std::string_view::npos)
            ebu_tt = true;
        if (name.find("smpte") != std::string_view::npos || value.find("smpte-tt") != std::string_view::npos)
            smpte_tt = true;
    }
    const auto fill_profile = [this](const char16_t* profile) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", profile);
        Fill_Field_By_Name(StreamKind::Text, Text_Position, "Format_Profile", profile);
    };
    if (smpte_tt) fill_profile(u"SMPTE-TT");
    if (ebu_tt) fill_profile(u"EBU-TT");
    if (imsc1) fill_profile(u"IMSC1");
    frame_max_override = 0;
    // Such documents count the last field of a clock time in units of 1000 ticks. With a tickRate
    // of 10000000 the maximum is 10000 - 1 = 9999. The bound of 2000 keeps the result at 1 or
    // more, which matters because 0 means no override.
    if (smpte_tt && Frame_Rate_Integer == 0 && tick_rate >= 2000) {
        const std::uint64_t maximum = static_cast<std::uint64_t>(std::llround(tick_rate / 1000.0)) - 1;
        if (maximum <= 0xFFFFFFFFu) frame_max_override = static_cast<std::uint32_t>(maximum);
    }

    // Default rate, for the time codes only.
    if (Frame_Rate_Integer == 0 && tick_rate == 0) {
        double rate = Per_File_Config ? Round_FrameRate_To_Standard(Per_File_Config->Get_File_DefaultFrameRate()) : 0;
        // The comparison is written so that NaN fails it as well. Without a usable configured
        // rate, 30 serves. This block runs after the FrameRate fields were filled, so an assumed
        // rate is not reported as the document's.
        if (!(rate > 0) || !std::isfinite(rate)) rate = 30;
        if (rate > 1e9) rate = 1e9;
        Frame_Rate_Integer = static_cast<std::uint64_t>(std::llround(rate));
        if (Frame_Rate_Integer == 0) Frame_Rate_Integer = 1;
        // A rate that is not whole is turned into a whole rate and a multiplier: 29.97 gives 30
        // and round(30 / 29.97 x 1000) = 1001, so 1000/1001 and the fractional flag. A rate of 25
        // keeps the multiplier as it is.
        if (static_cast<double>(Frame_Rate_Integer) != rate) {
            Frame_Rate_Numerator = 1000;
            Frame_Rate_Denominator =
                static_cast<std::uint64_t>(std::llround(static_cast<double>(Frame_Rate_Integer) / rate * 1000));
            if (Frame_Rate_Denominator == 1001) Is_Fractional_Rate = true;
        }
    }
}

void File_Ttml::Read_Head(const tinyxml2::XMLElement* head, std::string& format_name, std::string& format_version) {
    // The head was cut out as a fragment, so its metadata is recognised by the prefix of the head
    // itself. The items inside are matched by their usual prefixes as written.
    const std::string_view prefix = Prefix_Of(head->Name() ? head->Name() : "");
    for (const tinyxml2::XMLElement* metadata = head->FirstChildElement(); metadata;
         metadata = metadata->NextSiblingElement()) {
        if (!Names_In(metadata, prefix, "metadata")) continue;
        for (const tinyxml2::XMLElement* item = metadata->FirstChildElement(); item;
             item = item->NextSiblingElement()) {
            if (Named(item, "smpte:information")) {
                if (const char* value = item->Attribute("mode"))
                    Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "608_Mode", value);
                if (const char* value = item->Attribute("m608:channel"))
                    Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "ID", value);
                if (const char* value = item->Attribute("m608:programName"))
                    Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "Title", value);
                if (const char* value = item->Attribute("m608:captionService")) {
                    const std::string_view service = value;
                    // The form is F, field 1 or 2, C, channel 1 or 2, then CC or TX. The size is
                    // tested first, which makes the indexes and substr(4) valid.
                    const bool digits = service.size() == 6 && service[0] == 'F' && service[2] == 'C' &&
                                        (service[1] == '1' || service[1] == '2') &&
                                        (service[3] == '1' || service[3] == '2');
                    const std::string_view kind = digits ? service.substr(4) : std::string_view();
                    if (digits && (kind == "CC" || kind == "TX")) {
                        std::string name = kind == "CC" ? "CC" : "T";
                        // Fields and channels are joined into one number from 1 to 4: F1C2CC gives
                        // 0 + 2, "CC2", and F2C1TX gives 2 + 1, "T3". A service of another form is
                        // written as it stands.
                        name += static_cast<char>('0' + 2 * (service[1] - '1') + (service[3] - '0'));
                        Fill_Field_By_Name_String(StreamKind::Text, Text_Position, "CaptionServiceName", name);
                    } else {
                        Fill_Field_By_Name_Text(StreamKind::Text, Text_Position, "CaptionServiceName", value);
                    }
                }
            } else if (Named(item, "rosetta:format") || Named(item, "rosetta:version")) {
                // The value of the first child node is taken, and an empty text when there is
                // none. If the element occurs again the later one replaces it. Parse_Whole_Buffer
                // joins name and version after the times are read.
                const tinyxml2::XMLNode* child = item->FirstChild();
                const char* text = child && child->Value() ? child->Value() : "";
                (Named(item, "rosetta:format") ? format_name : format_version) = text;
            }
        }
    }
}

// Adds one paragraph to the statistics, in document order. Frame_Count counts the states the
// screen passes through and Gap_Count the empty ones between events. For 1 to 2 s and then 3 to 4
// s, Frame_Count goes to 1 and then 3 and Gap_Count to 1, so Conclude_Streams reports 2 events.
void File_Ttml::Count_Paragraph(std::uint64_t lines, std::uint64_t longest, const Smpte_Timecode& begin,
                                const Smpte_Timecode& end, Ttml_Display_Tracker& tracker) {
    Max_Line_Length = std::max(Max_Line_Length, longest);

    std::uint64_t on_screen = lines;
    if (begin.Is_Known_Value()) {
        const std::int64_t y = begin.Get_Milliseconds();
        const std::int64_t z = end.Get_Milliseconds();
        // Done first, so that the gap test and the merge below see only events that have begun by
        // y.
        tracker.Drop_Later_Starts(y);
        if (!tracker.Shown_Events.empty()) {
            const Ttml_Shown_Event& last = std::prev(tracker.Shown_Events.end())->second;
            // The comparison is strict: a paragraph that begins exactly when the last one ends
            // leaves no empty screen between them. When the last end is unknown no gap is assumed.
            if (last.End_Known && last.End_Ms < y) ++Gap_Count;
        }
        // A paragraph with the timing of a shown event is more text in the same event, so no state
        // is added and only the lines grow. Two paragraphs of one line at the same time give one
        // event of two lines.
        if (tracker.Merge_Same_Timing(begin, end, y, z, lines)) {
            tracker.Drop_Ended(y);
            on_screen = tracker.Lines_On_Screen;
        } else {
            // The begin makes a new state unless the screen already changes at y, because another
            // held event begins there or ends there. This must be asked before Drop_Ended removes
            // the events that end at y.
            if (!tracker.Begin_Counts.count(y) && !tracker.Timed_End_Counts.count(y)) ++Frame_Count;
            // Decides whether the end z is a further change. The sum counts the timed events held
            // that do not begin at z, with those of zero length at z put back. If as many events
            // end at z, all of these end together with the new one and no state is added. With
            // nothing held it is 0 against 0.
            const std::uint64_t ending = Ttml_Display_Tracker::Count_At(tracker.Timing_Counts, {z, z}) +
                                         tracker.Timed_Count -
                                         Ttml_Display_Tracker::Count_At(tracker.Timed_Begin_Counts, z);
            if (ending != Ttml_Display_Tracker::Count_At(tracker.Timed_End_Counts, z)) ++Frame_Count;
            // Ended events go before the new one is added. The lines on screen are then those
            // shown together at y, and the new event is counted even when its end is not after its
            // begin.
            tracker.Drop_Ended(y);
            tracker.Add(begin, end, y, z, lines);
            on_screen = tracker.Lines_On_Screen;
        }
    } else {
        // A paragraph without a begin cannot overlap anything, so it counts as one event and its
        // own lines are its number of lines on screen.
        ++Frame_Count;
    }
    Line_Total += lines;
    Max_Lines_On_Screen = std::max(Max_Lines_On_Screen, on_screen);
}

// Answers 0 for a usable document, 1 for one that is not well formed and 2 for another root
// element. The items are offsets into text and not pointers, so the same text must be passed to
// Read_Bodies and Send_Events.
int File_Ttml::Outline_Document(std::string_view text, Ttml_Outline& outline) {
    outline = Ttml_Outline();
    // Offsets and lengths are stored in 32 bits, so a longer text is refused before anything is
    // recorded.
    if (text.size() > 0xFFFFFFFFu) return 1;
    const char* const begin = text.data();
    const auto offset_of = [begin](const char* p) { return static_cast<std::uint32_t>(p - begin); };
    Xml_Scanner scanner;
    if (scanner.Init(begin, static_cast<std::uint32_t>(text.size())) != 0) return 1;
    // One document serves for all fragments of the walk. White space is preserved because
    // Count_Lines needs the blanks as they were written.
    tinyxml2::XMLDocument fragment(true, tinyxml2::PRESERVE_WHITESPACE);
    std::string scratch;
    Xml_Span name;
    Namespace_Scope scope;

    // Each element that the outline does not walk is parsed on its own, so that a document that is not well
    // formed anywhere is refused as a whole.
    const auto pass_and_check = [&](const Xml_Span& element) {
        // The span covers the name, so the "<" of the element is one byte before it.
        const char* start = element.Data - 1;
        return Pass_Element(scanner) && Parse_Fragment(fragment, start, scanner.Position() - start);
    };
    // The start tag of a walked element, checked; false when it is not well formed. The scanner is left in its
    // content (entered true) or after it (an empty element); the fragment holds the start tag.
    const auto read_start_tag = [&](const Xml_Span& element, bool& entered) {
        const char* start = element.Data - 1;
        // The attributes are passed first, which puts the scanner behind the start tag so that its
        // bytes can be parsed alone. Only then is the element entered.
        if (scanner.Skip_Attributes() != 0) return false;
        if (!Parse_Start_Tag(fragment, scratch, start, scanner.Position())) return false;
        const int result = scanner.Enter_Element();
        entered = result == 0;
        return result != 1;
    };
    // The children of a walked element, up to its end tag; visit answers false for a child not well formed.
    const auto walk_children = [&](const Xml_Span& element, auto&& visit) {
        for (;;) {
            Xml_Span child;
            const int found = scanner.Next_Element(child);
            if (found == 1) return false;
            // An end tag of another name makes the walk fail, and with it the whole document. A
            // visitor has to leave the scanner behind the child it was given, otherwise this would
            // meet the child's end tag.
            if (found == -1) return End_Tag_Names(begin, scanner.Position(), element);
            if (Is_Markup(child)) continue;
            if (!visit(child)) return false;
        }
    };
    // Whether an element of one of these local names is the TTML element: its prefix is bound to a TTML namespace
    // around it or, read from its start tag when it declares namespaces itself, on it. A prefixed element's start
    // tag is read for that: then read_tag is set, the fragment holds the tag and the scanner stands as after
    // read_start_tag.
    const auto is_ttml = [&](const Xml_Span& element, const char* local, bool& read_tag, bool& entered, bool& ok) {
        read_tag = false;
        ok = true;
        const std::string_view qualified = Name_Of(element);
        // Another local name is answered before anything is read, so the caller can go on to test
        // the same element against a second name.
        if (Local_Name_Of(qualified) != local) return false;
        const std::string_view prefix = Prefix_Of(qualified);
        if (prefix.empty()) return true;
        read_tag = true;
        if (!read_start_tag(element, entered)) {
            ok = false;
            return false;
        }
        // The element's own declarations count for its own prefix, so they are in scope for the
        // test and are taken out again. A caller that goes on to walk the content enters them once
        // more.
        scope.Enter(fragment.RootElement());
        const bool ttml = scope.Is_Ttml_Prefix(prefix);
        scope.Leave();
        return ttml;
    };
    // An element whose start tag was read and that is passed over: the rest of it, checked as a whole.
    const auto pass_rest_and_check = [&](const Xml_Span& element, bool entered) {
        const char* start = element.Data - 1;
        if (entered && scanner.Leave_Element() != 0) return false;
        return Parse_Fragment(fragment, start, scanner.Position() - start);
    };

    // The prolog, then the root.
    for (;;) {
        if (scanner.Next_Element(name) != 0) return 1;
        if (!Is_Markup(name)) break;
    }
    // A root of another name is told apart from a broken document, so that the caller can reject
    // it as not being TTML.
    if (Local_Name_Of(Name_Of(name)) != "tt") return 2;
    const Xml_Span root = name;
    bool entered = false;
    if (!read_start_tag(root, entered)) return 1;
    scope.Enter(fragment.RootElement());
    // The declarations of the root have just been entered, so "tt:tt" needs a binding of "tt" to a
    // TTML namespace on the root itself. An unprefixed "tt" passes.
    if (!scope.Is_Ttml_Prefix(Prefix_Of(Name_Of(root)))) return 2;
    outline.Root_Offset = offset_of(root.Data - 1);
    outline.Root_Length = offset_of(scanner.Position()) - outline.Root_Offset;

    const auto visit_paragraph = [&](const Xml_Span& child, std::uint32_t parent, bool read_tag, bool child_entered) {
        const char* start = child.Data - 1;
        // If the start tag was read to settle the namespace, the scanner is already behind it and
        // just the rest has to be passed. Otherwise the whole element still lies ahead.
        if (read_tag) {
            if (child_entered && scanner.Leave_Element() != 0) return false;
        } else if (!Pass_Element(scanner)) {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(scanner.Position() - start);
        if (!Parse_Fragment(fragment, start, length)) return false;
        // Lines are counted here, while the paragraph is parsed in any case. Read_Bodies then has
        // to parse again only those paragraphs whose content is timed.
        Line_Counters counters;
        const tinyxml2::XMLElement* paragraph = fragment.RootElement();
        Count_Lines(paragraph, counters);
        End_Line(counters);
        Ttml_Outline::Item item;
        item.Kind = Ttml_Outline::Item::Paragraph;
        item.Offset = offset_of(start);
        item.Length = static_cast<std::uint32_t>(length);
        item.Lines = static_cast<std::uint32_t>(std::min<std::uint64_t>(counters.Lines, 0xFFFFFFFFu));
        item.Longest = static_cast<std::uint32_t>(std::min<std::uint64_t>(counters.Longest, 0xFFFFFFFFu));
        item.Parent = parent;
        item.Prefix_Length =
            static_cast<std::uint16_t>(std::min<std::size_t>(Prefix_Of(Name_Of(child)).size(), 0xFFFF));
        // Times on the elements inside (spans): read again for the paragraph's times.
        std::vector<const tinyxml2::XMLElement*> pending;
        for (const tinyxml2::XMLElement* e = paragraph->FirstChildElement(); e; e = e->NextSiblingElement())
            pending.push_back(e);
        // Walks a stack of elements and stops at the first one with a time. The flag only says
        // that a closer look is worthwhile; Time_Content later decides which elements count.
        while (!pending.empty() && !item.Timed_Content) {
            const tinyxml2::XMLElement* e = pending.back();
            pending.pop_back();
            item.Timed_Content = e->Attribute("begin") || e->Attribute("end") || e->Attribute("dur");
            for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
                pending.push_back(c);
        }
        outline.Items.push_back(item);
        return true;
    };
    // A division and what it holds: paragraphs and divisions, at any depth up to the limit.
    const auto visit_division = [&](const auto& self, const Xml_Span& element, std::uint32_t parent,
                                    bool read_tag, bool division_entered, std::uint32_t depth) -> bool {
        // The visitor calls itself for nested divisions, so the limit bounds the stack used.
        // Deeper nesting makes the whole document fail.
        if (depth > Ttml_Outline::Division_Depth_Limit) return false;
        Ttml_Outline::Item item;
        item.Kind = Ttml_Outline::Item::Division;
        item.Offset = offset_of(element.Data - 1);
        item.Parent = parent;
        if (!read_tag && !read_start_tag(element, division_entered)) return false;
        // A division is entered in the list before its children, so a parent has a lower index
        // than what it holds. Read_Bodies needs this order, because it takes the parent's times
        // from entries already computed.
        const auto index = static_cast<std::uint32_t>(outline.Items.size());
        outline.Items.push_back(item);
        if (!division_entered) return true;
        // Has to come before the children are walked: the fragment still holds this start tag, and
        // the first child parsed would overwrite it.
        scope.Enter(fragment.RootElement());
        const bool walked = walk_children(element, [&](const Xml_Span& child) {
            bool child_read = false, child_entered = false, ok = true;
            if (is_ttml(child, "div", child_read, child_entered, ok))
                return self(self, child, index, child_read, child_entered, depth + 1);
            // Once child_read is set, the element was a "div" of another namespace whose start tag
            // is already consumed. A second test would clear the flag and lose that fact, so it is
            // left out.
            if (ok && !child_read && is_ttml(child, "p", child_read, child_entered, ok))
                return visit_paragraph(child, index, child_read, child_entered);
            if (!ok) return false;
            return child_read ? pass_rest_and_check(child, child_entered) : pass_and_check(child);
        });
        scope.Leave();
        return walked;
    };
    const auto visit_root_child = [&](const Xml_Span& child) {
        const char* start = child.Data - 1;
        bool read_tag = false, child_entered = false, ok = true;
        if (is_ttml(child, "body", read_tag, child_entered, ok)) {
            Ttml_Outline::Item item;
            item.Kind = Ttml_Outline::Item::Body;
            item.Offset = offset_of(start);
            if (!read_tag && !read_start_tag(child, child_entered)) return false;
            const auto index = static_cast<std::uint32_t>(outline.Items.size());
            outline.Items.push_back(item);
            if (!child_entered) return true;
            scope.Enter(fragment.RootElement());
            // Under the body only divisions are walked. Other elements are checked for being well
            // formed and passed over, so they give no items.
            const bool walked = walk_children(child, [&](const Xml_Span& grandchild) {
                bool grandchild_read = false, grandchild_entered = false, grandchild_ok = true;
                if (is_ttml(grandchild, "div", grandchild_read, grandchild_entered, grandchild_ok))
                    return visit_division(visit_division, grandchild, index, grandchild_read, grandchild_entered, 1);
                if (!grandchild_ok) return false;
                return grandchild_read ? pass_rest_and_check(grandchild, grandchild_entered)
                                       : pass_and_check(grandchild);
            });
            scope.Leave();
            return walked;
        }
        if (!ok) return false;
        // The head is tried only when no start tag was read, for the same reason as in a division.
        // The result is kept in head because the element has to be passed before its length is
        // known.
        const bool head = !read_tag && is_ttml(child, "head", read_tag, child_entered, ok);
        if (!ok) return false;
        if (read_tag ? !pass_rest_and_check(child, child_entered) : !pass_and_check(child)) return false;
        // The byte range is kept, not the parsed fragment, which is overwritten by the next
        // element. Read_Head gets the head parsed again once the rates are known.
        if (head) outline.Heads.emplace_back(offset_of(start), offset_of(scanner.Position()) - offset_of(start));
        return true;
    };
    if (entered && !walk_children(root, visit_root_child)) return 1;

    // After the root: comments and processing instructions; any other element is checked as well.
    for (;;) {
        const int found = scanner.Next_Element(name);
        if (found == 1) {
            // The scanner gives the same answer at the end of the text and for something it cannot
            // read. A "<" among the bytes left means markup that was not understood, so the
            // document is refused; other bytes do not matter.
            const std::string_view rest(scanner.Position(), scanner.Bytes_Left());
            return rest.find('<') == std::string_view::npos ? 0 : 1;
        }
        if (found == -1) return 1; // an end tag of no element
        if (!Is_Markup(name) && !pass_and_check(name)) return 1;
    }
}

Ttml_Interval File_Ttml::Time_Element(const char* begin, const char* end, const char* duration,
                                     const Ttml_Interval& parent, std::uint64_t tick_rate,
                                     std::uint32_t frame_max_override) {
    // The base fixes how frame numbers are read: Frame_Max is the frame rate less one, 24 for a
    // rate of 25. The tick rate is used when there is no frame rate, and 0 stands when neither is
    // known. The limit keeps Frame_Max + 1 within 32 bits.
    std::uint32_t base_max = 0;
    if (Frame_Rate_Integer != 0)
        base_max = static_cast<std::uint32_t>(std::min<std::uint64_t>(Frame_Rate_Integer - 1, 0xFFFFFFFEu));
    else if (tick_rate != 0)
        base_max = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick_rate - 1, 0xFFFFFFFEu));
    // At a fractional rate dropNTSC time codes are read as drop-frame ones, which refuses the frame numbers that the
    // count skips. A drop mode alone makes no rate fractional.
    std::uint8_t base_flags = Is_Fractional_Rate ? Smpte_Timecode::Flag_Fractional : 0;
    if (Counts_Dropped_Frames() && Drop_Mode == 1 && Is_Fractional_Rate) base_flags |= Smpte_Timecode::Flag_Drop_Frame;
    const Smpte_Timecode base = Smpte_Timecode::Construct_From_Fields(0, 0, 0, 0, base_max, base_flags);
    // An offset from the parent's begin (from 0 when no time gives the parent's).
    const auto from_parent = [&](const char* text, Smpte_Timecode& time) {
        // Starts from the base on each call, because Parse_Time reads the text against the time it
        // is given and overwrites it. If the sum with the parent's begin fails, the attribute
        // counts as not given.
        time = base;
        if (!Parse_Time(text, time, tick_rate, frame_max_override)) return false;
        if (parent.Begin.Is_Known_Value()) {
            Smpte_Timecode offset = time;
            time = parent.Begin;
            if (time.Add(offset) != 0 || !time.Is_Known_Value()) return false;
        }
        return true;
    };
    // Starts as a copy of the parent's interval, so an element without times is shown as long as
    // its parent. With a parent from 10 s to 14 s, begin "2s" and dur "3s" give 12 s and 15 s, and
    // the end is then cut to 14 s.
    Ttml_Interval interval = parent;
    Smpte_Timecode time;
    const bool begin_given = begin && from_parent(begin, time);
    if (begin_given) interval.Begin = time;
    bool end_given = false;
    // A readable end takes precedence over dur. The duration is used when end is absent or cannot
    // be read, and is added to the element's own begin, which may be the inherited one.
    if (end && from_parent(end, time)) {
        interval.End = time;
        end_given = true;
    } else if (duration) {
        Smpte_Timecode length = base;
        if (Parse_Time(duration, length, tick_rate, frame_max_override)) {
            time = interval.Begin.Is_Known_Value() ? interval.Begin : base;
            if (time.Add(length) == 0 && time.Is_Known_Value()) {
                interval.End = time;
                end_given = true;
            }
        }
    }
    // Nothing is shown after the parent's end.
    if (end_given && parent.End.Is_Known_Value() && interval.End.Is_Later_Than(parent.End)) interval.End = parent.End;
    // Noted after the end was cut to the parent's, so a time beyond it does not lengthen the
    // document. Inherited times are not noted here; they were noted at the element that gave them.
    if (begin_given) Note_Time(interval.Begin);
    if (end_given) Note_Time(interval.End);
    return interval;
}

// The timed elements inside a paragraph (spans at any depth, in the paragraph's namespace prefix or unprefixed):
// their times count, and the interval that spans them all is the content's.
void File_Ttml::Time_Content(const tinyxml2::XMLElement* element, std::string_view prefix,
                             const Ttml_Interval& parent, std::uint64_t tick_rate, std::uint32_t frame_max_override,
                             Ttml_Interval& content) {
    // Each pending element carries the interval of the element around it, since nested offsets
    // count from there. A list in place of recursion keeps deep nesting off the call stack.
    struct Level {
        const tinyxml2::XMLElement* Element;
        Ttml_Interval Parent;
    };
    std::vector<Level> pending;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        pending.push_back({child, parent});
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        // An element that is not a span is dropped together with everything inside it, because its
        // children are not put on the list.
        if (!Names_In(level.Element, prefix, "span")) continue;
        const char* begin = level.Element->Attribute("begin");
        const char* end = level.Element->Attribute("end");
        const char* duration = level.Element->Attribute("dur");
        const Ttml_Interval interval =
            Time_Element(begin, end, duration, level.Parent, tick_rate, frame_max_override);
        // Spans without times of their own only hand on the inherited interval and do not widen
        // the content. Timed spans of 1 to 2 s and 3 to 5 s give a content from 1 to 5 s.
        if (begin || end || duration) {
            if (interval.Begin.Is_Known_Value() &&
                (!content.Begin.Is_Known_Value() || interval.Begin.Is_Earlier_Than(content.Begin)))
                content.Begin = interval.Begin;
            if (interval.End.Is_Known_Value() &&
                (!content.End.Is_Known_Value() || interval.End.Is_Later_Than(content.End)))
                content.End = interval.End;
        }
        for (const tinyxml2::XMLElement* child = level.Element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            pending.push_back({child, interval});
    }
}

// Works through the items in document order, fills times with one interval per item and feeds the
// paragraphs to Count_Paragraph. Answers the index of the first paragraph, or the number of items
// when there is none, which Send_Events takes as nothing to send.
std::size_t File_Ttml::Read_Bodies(std::string_view text, const Ttml_Outline& outline, std::uint64_t tick_rate,
                                   std::uint32_t frame_max_override, std::vector<Ttml_Interval>& times) {
    times.assign(outline.Items.size(), Ttml_Interval());
    // One tracker per body.
    Ttml_Display_Tracker tracker;
    std::size_t first_paragraph = outline.Items.size();
    Timing_Attributes timing;
    tinyxml2::XMLDocument fragment(true, tinyxml2::PRESERVE_WHITESPACE);
    for (std::size_t index = 0; index < outline.Items.size(); ++index) {
        const Ttml_Outline::Item& item = outline.Items[index];
        // A parent index that is not below the item's own means no parent, so such an item starts
        // from an interval of unknown times.
        const Ttml_Interval parent = item.Parent < index ? times[item.Parent] : Ttml_Interval();
        Read_Timing_Attributes(text, item.Offset, timing);
        times[index] = Time_Element(timing.Get(0), timing.Get(1), timing.Get(2), parent, tick_rate,
                                    frame_max_override);
        // Events of an earlier body are forgotten, so they neither overlap those of the next one
        // nor leave a gap before it. The totals in the parser go on.
        if (item.Kind == Ttml_Outline::Item::Body) tracker = Ttml_Display_Tracker();
        if (item.Kind != Ttml_Outline::Item::Paragraph) continue;
        if (first_paragraph == outline.Items.size()) first_paragraph = index;
        // A paragraph without times of its own is shown when its timed content is.
        if (item.Timed_Content && Parse_Fragment(fragment, text.data() + item.Offset, item.Length)) {
            Ttml_Interval content;
            // Called also for a paragraph with times of its own, because it notes the times of the
            // spans for the range of the document. The prefix is cut from the text right behind
            // the "<".
            Time_Content(fragment.RootElement(), text.substr(item.Offset + 1, item.Prefix_Length), times[index],
                         tick_rate, frame_max_override, content);
            if (!timing.Get(0) && !timing.Get(1) && !timing.Get(2) && content.Begin.Is_Known_Value())
                times[index] = content;
        }
        Count_Paragraph(item.Lines, item.Longest, times[index].Begin, times[index].End, tracker);
    }
    return first_paragraph;
}

// A begin of -1 is sent as the largest unsigned value by the casts. The record holds a pointer
// into text and no copy, so text has to live until Send_Event returns.
void File_Ttml::Send_Text(const WideString& text, std::int64_t pts, std::int64_t duration) {
    Caption_Text_Event record;
    Init_Event_Record(&record, Event_Code_Caption, sizeof record);
    record.Header.PTS = static_cast<std::uint64_t>(pts);
    record.Header.DTS = static_cast<std::uint64_t>(pts);
    record.Header.Duration = static_cast<std::uint64_t>(duration);
    record.Content = text.c_str();
    record.Text_Flags = 0;
    record.Carriage_Code = Container_Code;
    record.Service_Code = static_cast<std::uint8_t>(Current_Element_Code & 0xFF);
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

void File_Ttml::Send_Events(std::string_view text, const Ttml_Outline& outline, std::size_t first_paragraph,
                            const std::vector<Ttml_Interval>& times) {
    // Without a callback the work of parsing and printing the paragraphs again is skipped; the
    // statistics do not depend on it.
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;
    if (first_paragraph >= outline.Items.size()) return;
    tinyxml2::XMLDocument fragment(true, tinyxml2::PRESERVE_WHITESPACE);
    // The paragraphs of the division that holds the first one.
    const std::uint32_t division = outline.Items[first_paragraph].Parent;
    for (std::size_t index = first_paragraph; index < outline.Items.size(); ++index) {
        const Ttml_Outline::Item& item = outline.Items[index];
        if (item.Kind != Ttml_Outline::Item::Paragraph || item.Parent != division) continue;
        if (!Parse_Fragment(fragment, text.data() + item.Offset, item.Length)) continue;
        const tinyxml2::XMLElement* paragraph = fragment.RootElement();
        const std::int64_t begin = Nanoseconds_Of(times[index].Begin);
        const std::int64_t end = Nanoseconds_Of(times[index].End);

        // The paragraph printed compact: the text holds no indentation of the printer's own.
        tinyxml2::XMLPrinter printer(nullptr, true);
        paragraph->Accept(&printer);
        // The size given by the printer includes the closing null character, which is left out
        // here.
        std::string printed(printer.CStr(), printer.CStrSize() ? printer.CStrSize() - 1 : 0);
        std::string text_out;
        text_out.reserve(printed.size());
        for (char c : printed)
            if (c != '\r' && c != '\n') text_out += c;
        // Its own tags and those of its spans and line breaks, unprefixed or in its prefix ("tt:").
        const std::string prefix(text.substr(item.Offset + 1, item.Prefix_Length + (item.Prefix_Length ? 1 : 0)));
        const std::vector<std::string> forms = prefix.empty() ? std::vector<std::string>{""}
                                                              : std::vector<std::string>{"", prefix};
        // The unprefixed form is tried as well as the prefixed one, since Names_In and Count_Lines
        // accept both inside a prefixed paragraph. Line ends of the source were removed above, so
        // the breaks put in here are the only ones in the text.
        for (const std::string& form : forms) {
            Strip_Tag(text_out, (form + "p").c_str());
            Strip_Tag(text_out, (form + "span").c_str());
            Replace_All(text_out, "<" + form + "br />", "\r\n");
            Replace_All(text_out, "<" + form + "br/>", "\r\n");
            Replace_All(text_out, "<" + form + "br>", "\r\n");
        }

        Frame_Number = Frame_Count;
        WideString wide;
        wide.Decode_Utf8(text_out);
        // The duration is -1 when either time is unknown and 0 when the end is not after the
        // begin; otherwise 1000000000 to 3000000000 gives 2000000000. An empty text at the end
        // time follows, which tells the receiver that the paragraph is over.
        Send_Text(wide, begin, begin < 0 || end < 0 ? -1 : end > begin ? end - begin : 0);
        Send_Text(WideString(), end, 0);
    }
}

void File_Ttml::Parse_Whole_Buffer() {
    // A file of its own is read once, from its very start. As a sub-parser it may be handed
    // further documents at other offsets, so the test does not apply there.
    if (!Is_Sub_Parser && (Buffer_Cursor != 0 || Element_Read_Offset != 0 || Source_Offset != 0)) return;

    // A document of another root is refused at its start, before it is held whole.
    if (!Is_Sub_Parser && !Is_Accepted()) {
        vosk::Xml_Root look;
        if (!Look_Xml_Root(look)) return;
        if (look.Local_Name() != "tt") {
            Reject_Parser("TTML");
            return;
        }
    }
    std::string converted;
    std::string_view text;
    if (!Hold_Xml_Text(converted, text)) return;
    Ttml_Outline outline;
    // The whole document is outlined before the parser is accepted, so a document broken near its
    // end leaves no streams behind.
    const int outlined = Outline_Document(text, outline);
    if (outlined != 0) {
        Reject_Parser(outlined == 2 ? "TTML" : nullptr);
        return;
    }
    if (!Is_Accepted()) {
        Accept_Parser("TTML");
        Container_Code = 0xFF;
        // The entry before the last is the parent's, so two levels are needed for the index to be
        // valid. The upper bound keeps it inside the array.
        if (Stream_Id_Count >= 2 && Stream_Id_Count <= Stream_Id_Capacity) {
            const std::uint8_t parent = Stream_Id_Formats[Stream_Id_Count - 2];
            // The MXF parser's essence parsers sit right below it (path MXF, TTML): its level is enough.
            if (parent == Mp4_Parser_Identifier)
                Container_Code = 0x0B;
            else if (parent == Mxf_Parser_Identifier)
                Container_Code = 0x0D;
        }
        // Packet-by-packet delivery with a callback: this call only accepts, the next one reads the document.
        if (Per_File_Config && Per_File_Config->Get_File_NextPacket() && Per_File_Config->Has_Event_Callback()) {
            // Nothing is consumed, so the same document is there again for the next call. By then
            // the parser is accepted, and this block is not entered a second time.
            Buffer_Cursor = 0;
            Mark_Element_Waiting();
            return;
        }
    }

    // The order below matters: Read_Root sets the frame rate, time base and drop mode, and
    // Read_Bodies needs them to turn attributes into times. Send_Events comes after that, as it
    // uses the finished times.
    std::uint64_t tick_rate = 0;
    std::uint32_t frame_max_override = 0;
    tinyxml2::XMLDocument fragment(true, tinyxml2::PRESERVE_WHITESPACE);
    std::string scratch;
    const char* root_tag = text.data() + outline.Root_Offset;
    if (Parse_Start_Tag(fragment, scratch, root_tag, root_tag + outline.Root_Length))
        Read_Root(fragment.RootElement(), tick_rate, frame_max_override);

    std::string format_name;
    std::string format_version;
    for (const auto& [offset, length] : outline.Heads)
        if (Parse_Fragment(fragment, text.data() + offset, length))
            Read_Head(fragment.RootElement(), format_name, format_version);
    std::vector<Ttml_Interval> times;
    const std::size_t first_paragraph = Read_Bodies(text, outline, tick_rate, frame_max_override, times);
    // A name found in the head is written after the profiles that Read_Root derived from the root.
    // The version is joined with a space and left out when it is empty.
    if (!format_name.empty()) {
        std::string profile = format_name;
        if (!format_version.empty()) profile += " " + format_version;
        Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Profile", profile);
        Fill_Field_By_Name_String(StreamKind::Text, Text_Position, "Format_Profile", profile);
    }

    Emit_Demux_Event(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor, 0);
    Send_Events(text, outline, first_paragraph, times);
    // The whole buffer is marked as read, so the document is not parsed again.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
}

void File_Ttml::Conclude_Streams() {
    if (Earliest_Time.Is_Known_Value() && Latest_Time.Is_Known_Value()) {
        // Both ends are adjusted before the subtraction, so that the duration is a difference of
        // real times. Done the other way round, the frames of both would be subtracted as labels.
        // Without a single readable time these fields stay empty.
        Adjust_Media_Time(Earliest_Time);
        Adjust_Media_Time(Latest_Time);
        Smpte_Timecode duration = Latest_Time;
        duration.Subtract(Earliest_Time);
        const std::int64_t duration_ms = duration.Get_Milliseconds();
        Fill_Field_By_Name_Int64(StreamKind::General, 0, "Duration", duration_ms);
        Fill_Field_By_Name_Int64(StreamKind::Text, Text_Position, "Duration", duration_ms);
        const std::int64_t start = Earliest_Time.Get_Milliseconds();
        const std::int64_t end = Latest_Time.Get_Milliseconds();
        Fill_Field_By_Name_Int64(StreamKind::Text, Text_Position, "Duration_Start_Command", start);
        Fill_Field_By_Name_Int64(StreamKind::Text, Text_Position, "Duration_Start", start);
        Fill_Field_By_Name_Int64(StreamKind::Text, Text_Position, "Duration_End", end);
        Fill_Field_By_Name_Int64(StreamKind::Text, Text_Position, "Duration_End_Command", end);
        // Times in the fraction form have no frame number, so no time code is reported for them.
        if (!(Earliest_Time.Flags() & Smpte_Timecode::Flag_Fraction_Form))
            Fill_Field_By_Name_String(StreamKind::Text, Text_Position, "TimeCode_FirstFrame",
                                      Earliest_Time.Format_Text());
        // The end is the moment after the last frame, so the last frame is one less: at 25 frames
        // an end of 00:00:10:00 gives 00:00:09:24. The comparison keeps an empty range from giving
        // a last frame before the first.
        if (!(Latest_Time.Flags() & Smpte_Timecode::Flag_Fraction_Form) && Latest_Time.Is_Later_Than(Earliest_Time)) {
            Smpte_Timecode last = Latest_Time;
            last.Set_Frame_Count_Signed(last.Get_Frame_Count() - 1);
            Fill_Field_By_Name_String(StreamKind::Text, Text_Position, "TimeCode_LastFrame", last.Format_Text());
        }
    }
    Fill_Field_By_Name(StreamKind::Text, Text_Position, "FrameRate_Mode", u"CFR");
    // Empty screens between paragraphs were counted as states and are taken off here. The
    // comparison keeps the unsigned result from wrapping below zero.
    const std::uint64_t events = Frame_Count > Gap_Count ? Frame_Count - Gap_Count : 0;
    Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "Events_Total", events);
    // The total is written even when it is 0. The line fields follow only when there are events,
    // and the two maxima only when there was at least one line.
    if (events != 0) {
        Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "Lines_Count", Line_Total);
        if (Line_Total != 0) {
            Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "Lines_MaxCountPerEvent", Max_Lines_On_Screen);
            Fill_Field_By_Name_UInt64(StreamKind::Text, Text_Position, "Lines_MaxCharacterCount", Max_Line_Length);
        }
    }
}

} // namespace orbicle
