/*
 * Gathers what a manifest says of one record and turns it into the list of segment file names held
 * by its Source. Attribute readers overwrite only what an element states, so a clone of an
 * AdaptationSet's record keeps the inherited values until the Representation's own are read over
 * them. Expand_Segment_Names comes last: it fills in the identifiers, cuts the number and time
 * tokens out of the media template, and builds each name from what is left. Names enter the list
 * through Append_Name, whose limits stop the loops by way of Names_Dropped. Clones share the
 * timeline until one changes it, and share the character budget throughout.
 */
#include "parsers/package/dash/DashMpd_Template.h"

#include "framework/Url_Display_Form.h"

#include "Os_File.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

// What a listed name costs beyond its characters, in code units.
constexpr std::uint64_t Name_Overhead = 16;

// Segments of a presentation that exceed a whole count by less than this (the rounding of a duration written with
// a few decimals) are not counted once more.
constexpr double Segment_Count_Tolerance = 1e-6;

WideString Utf8_Text(const char* text) {
    WideString value;
    if (text) value.Decode_Utf8(text);
    return value;
}

// A decimal attribute (a fraction rounded, a text that is not a number 0); absent: the default.
std::uint64_t Decimal_Attribute(const tinyxml2::XMLElement* element, const char* name, std::uint64_t absent) {
    const char* text = element->Attribute(name);
    if (!text) return absent;
    return Utf8_Text(text).Parse_Int64u();
}

// The width is a minimum: 7 at width 5 gives "00007", while 123 at width 2 stays "123".
WideString Padded_Number(std::uint64_t value, std::uint8_t width) {
    WideString text = vosk::Make_WideString_Int64u(value);
    if (text.size() < width) text.insert(0, width - text.size(), u'0');
    return text;
}

// Where the number and time tokens stood in a media template, once removed from it.
struct Media_Tokens {
    WideString Text; // the template without its tokens
    // Both positions are offsets into Text, after both tokens were removed; npos means that the
    // template had no such token.
    std::size_t Number_At = WideString::npos;
    std::uint8_t Number_Width = 1;
    std::size_t Time_At = WideString::npos;
    // Needed because adjacent tokens end up at the same offset: "$Number$$Time$" and
    // "$Time$$Number$" both leave 0 and 0, and only this flag tells their order.
    bool Time_After_Number = false;
};

// Finds the tokens once, so that each segment name costs only insertions. The identifiers must
// already be substituted, because a later replacement would shift the offsets returned here.
Media_Tokens Find_Tokens(const WideString& media) {
    Media_Tokens tokens;
    tokens.Text = media;
    std::size_t number_at = media.find(u"$Index");
    std::size_t word = 6;
    if (number_at == WideString::npos) {
        number_at = media.find(u"$Number");
        word = 7;
    }
    std::size_t number_length = 0;
    if (number_at != WideString::npos) {
        const std::size_t after = number_at + word;
        const std::size_t closing = media.find(u'$', after);
        if (closing == after) {
            number_length = word + 1;
        } else if (closing != WideString::npos && closing >= after + 3 && media[after] == u'%' &&
                   media[after + 1] == u'0') {
            // For "$Number%05d$" the closing sign is at 11, so the token is 12 units long and the
            // width is 5. The token's length stays 0 for any other form, which is then left in the
            // text as written.
            number_length = closing + 1 - number_at;
            // The width: the digits at the start of what follows "%0".
            std::size_t digits_end = after + 2;
            while (digits_end < closing && media[digits_end] >= u'0' && media[digits_end] <= u'9')
                ++digits_end;
            tokens.Number_Width = WideString(media.substr(after + 2, digits_end - after - 2)).Parse_Int8u();
        }
        if (number_length == 0) number_at = WideString::npos;
    }
    // The two tokens can share a "$": in "$Number$Time$" the number token covers 0 to 7 and
    // "$Time$" is found at 7. The number wins and the rest stays as plain text.
    std::size_t time_at = media.find(u"$Time$");
    // A time token inside the number token is no token of its own.
    if (time_at != WideString::npos && number_at != WideString::npos && time_at < number_at + number_length &&
        time_at + 6 > number_at)
        time_at = WideString::npos;

    if (number_at != WideString::npos && time_at != WideString::npos) {
        tokens.Time_After_Number = time_at > number_at;
        if (tokens.Time_After_Number) {
            // The later token is erased first so that the earlier offset still holds; the later
            // offset then moves down by the earlier token's length. "a$Number$b$Time$c" becomes
            // "abc" with the number at 1 and the time at 2.
            tokens.Text.erase(time_at, 6);
            tokens.Text.erase(number_at, number_length);
            time_at -= number_length;
        } else {
            tokens.Text.erase(number_at, number_length);
            tokens.Text.erase(time_at, 6);
            number_at -= 6;
        }
    } else if (number_at != WideString::npos) {
        tokens.Text.erase(number_at, number_length);
    } else if (time_at != WideString::npos) {
        tokens.Text.erase(time_at, 6);
    }
    tokens.Number_At = number_at;
    tokens.Time_At = time_at;
    return tokens;
}

// The name of one segment: the number (and the time, when given) in their places.
WideString Segment_Name(const Media_Tokens& tokens, std::uint64_t number, const std::uint64_t* time) {
    // Works on a copy, since the same tokens serve every segment of the template.
    WideString name = tokens.Text;
    std::size_t time_at = tokens.Time_At;
    if (tokens.Number_At != WideString::npos) {
        const WideString text = Padded_Number(number, tokens.Number_Width);
        name.insert(tokens.Number_At, text);
        // The number goes in first, so a time position behind it moves by the number's length. In
        // "abc" with offsets 1 and 2, number 7 gives "a7bc" and the time then goes in at 3. A time
        // position before the number needs no shift.
        if (time_at != WideString::npos && tokens.Time_After_Number) time_at += text.size();
        if (time && time_at != WideString::npos) name.insert(time_at, vosk::Make_WideString_Int64u(*time));
    } else if (time_at != WideString::npos) {
        // Without a time, a template that has only a time token gets the number in its place. When
        // both tokens exist and no time is given, the time's place stays empty.
        name.insert(time_at, time ? vosk::Make_WideString_Int64u(*time) : vosk::Make_WideString_Int64u(number));
    }
    return name;
}

} // namespace

// Goes through the text once, from left to right. With "id" as 7,
// "v$RepresentationID$/$Number$.m4s" becomes "v7/$Number$.m4s": a token without an attribute is
// kept, which leaves the number and time tokens for Find_Tokens.
void DashMpd_Substitute_Identifiers(WideString& text, const std::map<WideString, WideString>& attributes) {
    std::size_t scan = 0;
    while (scan < text.size()) {
        const std::size_t open = text.find(u'$', scan);
        if (open == WideString::npos) return;
        const std::size_t close = text.find(u'$', open + 1);
        if (close == WideString::npos) return;
        if (close == open + 1) {
            text.erase(open, 1);
            // Steps over the "$" that remains, so that it does not open a token with the text
            // after it.
            scan = open + 1;
            continue;
        }
        WideString identifier(text.substr(open + 1, close - open - 1));
        if (identifier == u"RepresentationID")
            identifier = u"id";
        else if (identifier == u"Bandwidth")
            identifier = u"bandwidth";
        const auto found = attributes.find(identifier);
        if (found == attributes.end()) {
            // Continues behind the closing sign; otherwise that sign would be taken as the opening
            // of the next token.
            scan = close + 1;
            continue;
        }
        text.replace(open, close + 1 - open, found->second);
        // Skips the inserted value, so a "$" within it is not substituted again and the loop ends
        // even if a value contains its own token.
        scan = open + found->second.size();
    }
}

// Compares prefixes, and case matters. Whatever follows the prefix, such as parameters, is
// ignored, and an empty text is Other.
StreamKind DashMpd_MimeType_To_StreamKind(const WideString& mime_type) {
    const std::u16string_view text(mime_type);
    if (text.size() >= 5 && text.substr(0, 5) == u"video") return StreamKind::Video;
    if (text.size() >= 5 && text.substr(0, 5) == u"audio") return StreamKind::Audio;
    if (text.size() >= 20 && text.substr(0, 20) == u"application/ttml+xml") return StreamKind::Text;
    return StreamKind::Other;
}

// Cuts at the first dot, so "avc1.64001f" gives "avc1". Codes of four characters that begin with
// "mp4" keep one part more: "mp4a.40.2" gives "mp4a.40".
WideString DashMpd_Codecs_To_CodecID(const WideString& codecs) {
    std::size_t cut = codecs.find(u'.');
    if (cut == 4 && codecs.compare(0, 3, u"mp4") == 0)
        cut = codecs.size() >= 6 ? codecs.find(u'.', 5) : WideString::npos;
    WideString id = cut == WideString::npos ? codecs : WideString(codecs.substr(0, cut));
    // Hexadecimal prefixes are dropped so that both spellings agree: "mp4a.0x40" gives "mp4a.40".
    for (std::size_t at = id.find(u"0x"); at != WideString::npos; at = id.find(u"0x", at))
        id.erase(at, 2);
    return id;
}

// Adds up number and unit pairs: "PT1H2M3.5S" is 3600 + 120 + 3.5 = 3723.5. Units are not checked
// for order or repetition. A "T" must come before hours, minutes and seconds, which is how "M" for
// months is told from "M" for minutes.
double DashMpd_Duration_Seconds(const char* text) {
    if (!text) return 0;
    const std::string_view value(text);
    if (value.empty() || value[0] != 'P') return 0;
    double seconds = 0;
    bool in_time = false;
    bool any = false;
    std::size_t at = 1;
    while (at < value.size()) {
        if (value[at] == 'T' && !in_time) {
            in_time = true;
            ++at;
            continue;
        }
        // A number, then its unit.
        std::size_t end = at;
        std::size_t dots = 0;
        while (end < value.size() && ((value[end] >= '0' && value[end] <= '9') || value[end] == '.')) {
            if (value[end] == '.') ++dots;
            ++end;
        }
        // Refuses a unit without a number, a number without a unit and a number with two dots. One
        // bad part makes the whole result 0, not a partial sum.
        if (end == at || end >= value.size() || dots > 1) return 0;
        const double number = std::strtod(std::string(value.substr(at, end - at)).c_str(), nullptr);
        const char unit = value[end];
        if (!in_time && unit == 'D')
            seconds += number * 86400;
        else if (in_time && unit == 'H')
            seconds += number * 3600;
        else if (in_time && unit == 'M')
            seconds += number * 60;
        else if (in_time && unit == 'S')
            seconds += number;
        else
            return 0; // years and months have no fixed length
        any = true;
        at = end + 1;
    }
    // "P" and "PT" hold no number and give 0, as does a sum too large for a double.
    return any && std::isfinite(seconds) ? seconds : 0;
}

WideString DashMpd_Join_Base(const WideString& base, const WideString& relative) {
    if (Is_Url_Name(relative) || Has_File_Scheme(relative) ||
        (!relative.empty() && (relative[0] == u'/' || relative[0] == u'\\')))
        return relative;
    return base + relative;
}

DashMpd_Template::DashMpd_Template(const WideString& base_url, const WideString& directory)
    : Source(std::make_unique<Referenced_Source>()), Directory(directory), BaseURL(base_url) {}

// Copies member by member, so a member added to the class must be added here too, or
// Representations lose the inherited value. Names_Dropped is left out on purpose of the list: the
// clone starts with false.
std::unique_ptr<DashMpd_Template> DashMpd_Template::Clone_For_Representation(const DashMpd_Template& other) {
    auto copy = std::make_unique<DashMpd_Template>(other.BaseURL, other.Directory);
    copy->Initialization = other.Initialization;
    copy->Media = other.Media;
    copy->Duration = other.Duration;
    copy->StartNumber = other.StartNumber;
    copy->Timescale = other.Timescale;
    copy->Time_Offset = other.Time_Offset;
    copy->Duration_Given = other.Duration_Given;
    copy->Presentation_Seconds = other.Presentation_Seconds;
    // Copies the pointer, not the entries; Add_Timeline_Entry and Clear_Timeline separate the
    // records when one changes.
    copy->Timeline = other.Timeline;
    copy->Attributes = other.Attributes;
    copy->Probe_Allowed = other.Probe_Allowed;
    // Both records now draw on the same counter, which must outlive them since the record does not
    // own it.
    copy->Characters_Left = other.Characters_Left;
    if (other.Source) {
        const Referenced_Source& from = *other.Source;
        Referenced_Source& to = *copy->Source;
        to.StreamKind = from.StreamKind;
        to.StreamPos = from.StreamPos;
        to.StreamID = from.StreamID;
        to.MenuPos = from.MenuPos;
        to.IsMain = from.IsMain;
        to.Names_Built = from.Names_Built;
        to.Options = from.Options;
        to.Fields = from.Fields;
        to.FileNames = from.FileNames;
        to.Source_Text = from.Source_Text;
        to.FrameRate = from.FrameRate;
        to.Delay = from.Delay;
    }
    return copy;
}

// An absent attribute leaves the field as it was. Read_Representation_Attributes relies on this
// when it calls this method to lay a Representation's own values over the inherited ones.
void DashMpd_Template::Read_AdaptationSet_Attributes(const tinyxml2::XMLElement* element) {
    if (const char* text = element->Attribute("mimeType"))
        Source->StreamKind = static_cast<std::int32_t>(DashMpd_MimeType_To_StreamKind(Utf8_Text(text)));
    if (const char* text = element->Attribute("codecs"))
        Source->Fields["CodecID"] = DashMpd_Codecs_To_CodecID(Utf8_Text(text));
    if (const char* text = element->Attribute("lang")) Source->Fields["Language"] = Utf8_Text(text);
}

void DashMpd_Template::Read_Representation_Attributes(const tinyxml2::XMLElement* element) {
    if (const char* text = element->Attribute("id")) Source->StreamID = Utf8_Text(text).Parse_Int64u(16);
    // "bandwidth" is the rate of a channel that delivers the Representation without a stall after minBufferTime
    // (ISO/IEC 23009-1, 5.3.5.2): a bound on its delivery, often a ladder's rung, never what its bytes measure.
    if (const char* text = element->Attribute("bandwidth")) Source->Fields["BitRate_Maximum"] = Utf8_Text(text);
    if (const char* text = element->Attribute("width")) Source->Fields["Width"] = Utf8_Text(text);
    if (const char* text = element->Attribute("height")) Source->Fields["Height"] = Utf8_Text(text);
    Read_AdaptationSet_Attributes(element);
    // Keeps every attribute under its name in the manifest, for the "$identifier$" tokens of the
    // templates. A name already inherited is overwritten.
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        Attributes[Utf8_Text(attribute->Name())] = Utf8_Text(attribute->Value());
}

// Passes each current value as the default, so an element that omits an attribute keeps what was
// read before it.
void DashMpd_Template::Read_SegmentTemplate_Attributes(const tinyxml2::XMLElement* element) {
    if (const char* text = element->Attribute("initialization")) Initialization = Utf8_Text(text);
    if (const char* text = element->Attribute("media")) Media = Utf8_Text(text);
    Duration = Decimal_Attribute(element, "duration", Duration);
    // Duration starts at 1, so its value alone cannot show whether the manifest gave one. Without
    // this flag a numbered template with no duration would be counted in segments of one tick.
    if (element->Attribute("duration")) Duration_Given = true;
    StartNumber = Decimal_Attribute(element, "startNumber", StartNumber);
    Timescale = Decimal_Attribute(element, "timescale", Timescale);
    Time_Offset = Decimal_Attribute(element, "presentationTimeOffset", Time_Offset);
}

// Appends to the entries already present. To replace an inherited timeline, call Clear_Timeline
// first.
void DashMpd_Template::Read_SegmentTimeline(const tinyxml2::XMLElement* segment_template) {
    for (const tinyxml2::XMLElement* timeline = segment_template->FirstChildElement("SegmentTimeline"); timeline;
         timeline = timeline->NextSiblingElement("SegmentTimeline"))
        for (const tinyxml2::XMLElement* entry = timeline->FirstChildElement("S"); entry;
             entry = entry->NextSiblingElement("S"))
            Add_Timeline_Entry(entry);
}

// "d" falls back to the record's Duration, so the attributes of the SegmentTemplate have to be
// read before its timeline.
void DashMpd_Template::Add_Timeline_Entry(const tinyxml2::XMLElement* element) {
    DashMpd_Timeline_Entry entry;
    entry.Duration = Decimal_Attribute(element, "d", Duration);
    // The sign is looked for in the text because the value is parsed as unsigned. Any negative
    // count, not just -1, means an open repetition.
    if (const char* repeat = element->Attribute("r")) {
        const std::string_view text(repeat);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && text[first] == '-')
            entry.Repeat_To_End = true;
        else
            entry.Repeat = Utf8_Text(repeat).Parse_Int64u();
    }
    if (element->Attribute("t")) entry.Time = Decimal_Attribute(element, "t", 0);
    // Entries beyond what one reference may list add nothing.
    if (Timeline->size() >= Max_File_Names) return;
    // The vector may belong to other records as well. It is copied before the first change, or
    // their timelines would gain this entry too.
    if (Timeline.use_count() > 1) Timeline = std::make_shared<std::vector<DashMpd_Timeline_Entry>>(*Timeline);
    Timeline->push_back(entry);
}

void DashMpd_Template::Clear_Timeline() {
    // Takes a new vector instead of emptying the old one, which other records may still use.
    Timeline = std::make_shared<std::vector<DashMpd_Timeline_Entry>>();
}

void DashMpd_Template::Append_Name(const WideString& name) {
    // A name of 40 units costs 56. A refused name takes nothing from the budget, and since records
    // can share that budget, a record may be refused names while its own list is short.
    const std::uint64_t cost = name.size() + Name_Overhead;
    if (Source->FileNames.size() >= Max_File_Names || (Characters_Left && *Characters_Left < cost)) {
        Names_Dropped = true;
        return;
    }
    if (Characters_Left) *Characters_Left -= cost;
    Source->Append_Path(name);
}

// False means "not found" as well as "not probed", so loops that depend on this test stop at once
// when probing is off or the name is a URL.
bool DashMpd_Template::Exists_In_Package(const WideString& name) const {
    // A URL in any spelling is never probed in the local folder.
    if (!Probe_Allowed || Is_Url_Name(BaseURL) || Is_Url_Name(name)) return false;
    const WideString joined = Joined(name);
    // A path from the root stands by itself; the manifest's directory is put only before relative
    // ones.
    const bool from_root = !joined.empty() && (joined[0] == u'/' || joined[0] == u'\\');
    const WideString path =
        Directory.empty() || from_root ? joined : WideString(Directory + vosk::Path_Separator + joined);
    return vosk::Os_File::Test_Exists(path);
}

WideString DashMpd_Template::Joined(const WideString& name) const {
    return DashMpd_Join_Base(BaseURL, name);
}

// Lists the initialization name first, then the media names in playing order. It appends to
// whatever the reference already holds, so a second call would list the names again.
void DashMpd_Template::Expand_Segment_Names() {
    if (!Initialization.empty()) {
        WideString name = Initialization;
        DashMpd_Substitute_Identifiers(name, Attributes);
        Append_Name(Joined(name));
    }
    if (Media.empty()) return;
    WideString media = Media;
    DashMpd_Substitute_Identifiers(media, Attributes);
    const Media_Tokens tokens = Find_Tokens(media);
    if (tokens.Number_At == WideString::npos && tokens.Time_At == WideString::npos) {
        Append_Name(Joined(media));
        return;
    }

    std::uint64_t number = StartNumber;
    if (Timeline->empty()) {
        // The segments that fill the Period, whether or not each is there (the resolver analyses those that are):
        // the numbered files after them are the next Period's, or none of the presentation's (ISO/IEC 23009-1,
        // 5.3.9.5). Only a Period of unknown length is its numbered files next to the manifest, until the first
        // missing one.
        if (Duration_Given && Duration != 0 && Timescale != 0 && Presentation_Seconds > 0) {
            // The last segment may be partly filled, so the count is rounded up: 10 seconds at
            // timescale 1000 with duration 4000 is 2.5, hence 3 segments. The tolerance keeps
            // 15.00000005 at 15.
            const double count =
                std::ceil(Presentation_Seconds * double(Timescale) / double(Duration) - Segment_Count_Tolerance);
            // Compared as a double first, since converting a value too large for the integer is
            // undefined. The cap is one above the maximum so that Append_Name meets its limit and
            // sets Names_Dropped.
            const std::uint64_t listed =
                count < double(Max_File_Names) ? static_cast<std::uint64_t>(count) : std::uint64_t(Max_File_Names) + 1;
            for (std::uint64_t k = 0; k < listed && !Names_Dropped; ++k)
                Append_Name(Joined(Segment_Name(tokens, number++, nullptr)));
            return;
        }
        while (!Names_Dropped) {
            const WideString name = Segment_Name(tokens, number, nullptr);
            if (!Exists_In_Package(name)) break;
            Append_Name(Joined(name));
            ++number;
        }
        return;
    }

    // Where the Period ends on the timeline's clock (its start is the presentation time offset); all ones: not known.
    std::uint64_t period_end = ~std::uint64_t(0);
    if (Presentation_Seconds > 0 && Timescale != 0) {
        const double end = double(Time_Offset) + Presentation_Seconds * double(Timescale);
        // The constant is the largest double below 2^64. An end at or above it does not convert
        // reliably and is treated as not known.
        if (end < 18446744073709549568.0)
            period_end = static_cast<std::uint64_t>(std::ceil(end - Segment_Count_Tolerance));
    }
    std::uint64_t time = 0;
    for (std::size_t e = 0; e < Timeline->size(); ++e) {
        const DashMpd_Timeline_Entry& entry = (*Timeline)[e];
        // An explicit time moves the clock, which allows gaps; otherwise the entry starts where
        // the previous one ended. The segment number runs on across entries in both cases.
        if (entry.Time != ~std::uint64_t(0)) time = entry.Time;
        // "r" below 0 repeats the segment up to the next entry's time, else to the end of the Period (ISO/IEC
        // 23009-1, 5.3.9.6); where neither is known, while the next file exists.
        std::uint64_t repeat_end = period_end;
        if (e + 1 < Timeline->size() && (*Timeline)[e + 1].Time != ~std::uint64_t(0))
            repeat_end = (*Timeline)[e + 1].Time;
        // Testing Names_Dropped here keeps a huge repeat count from running on after the list is
        // full.
        for (std::uint64_t k = 0; !Names_Dropped; ++k) {
            if (entry.Repeat_To_End) {
                // The first segment of the entry is listed; its repetitions while they start before the end.
                if (k > 0 && entry.Duration == 0) break;
                // With time 0, duration 4 and end 10, segments start at 0, 4 and 8; the next would
                // start at 12 and is not listed. The check before this one stops a duration of 0,
                // with which the time would never reach the end.
                if (k > 0 && repeat_end != ~std::uint64_t(0) && time >= repeat_end) break;
                if (k > 0 && repeat_end == ~std::uint64_t(0) && !Exists_In_Package(Segment_Name(tokens, number, &time)))
                    break;
            } else if (k > entry.Repeat) {
                // Repeat counts the further segments, so 2 lists k = 0, 1 and 2, three names in
                // all.
                break;
            }
            Append_Name(Joined(Segment_Name(tokens, number, &time)));
            // Ends the entry when the next start would not fit in 64 bits; a wrapped time would
            // fall below the end again and give false names.
            if (entry.Duration > ~std::uint64_t(0) - time) break;
            time += entry.Duration;
            ++number;
        }
        if (Names_Dropped) break;
    }
}

} // namespace orbicle
