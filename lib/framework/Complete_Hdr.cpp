// HDR format steps of the Video and Image completion: the Dolby Vision level and compatibility that the
// configuration left out, Dolby Vision fields that only repeat the stream, the HDR10 claims that the colour
// description does not support, and the one-line "HDR_Format/String" with the family names.
//
// The HDR fields are parallel " / " lists: item i of every "HDR_Format_…" field describes the format of item i of
// "HDR_Format".
#include "framework/Completion_Steps.h"
#include "framework/Field_Rows.h"

#include "WideString.h"

#include <cstdio>

namespace orbicle {

using namespace completion;

namespace {

// Works on the HDR fields as lists cut at this separator: each step splits a field, changes the
// item of one format and joins the whole list again, so that items keep their positions across
// fields. The steps share nothing but the stream's fields, which makes their order matter. The
// level step may add a compatibility that the HDR10 check then removes, and the text composed last
// shows what both left behind. Images go through the last two steps only.
constexpr std::u16string_view Separator = u" / ";

// Dolby Vision levels by pixel rate (width x height x frame rate) and width.
struct DolbyVision_Level_Limit {
    double Pixel_Rate;
    std::uint64_t Width;
};
// Sorted by pixel rate, then by width, because the search takes the first row that fits and the
// level is that row's index plus one. The two rows of 995328000 differ in width only.
constexpr DolbyVision_Level_Limit DolbyVision_Level_Limits[] = {
    {22118400, 1280},  {27648000, 1280},   {49766400, 1920},   {62208000, 2560},  {124416000, 3840},
    {199065600, 3840}, {248832000, 3840},  {398131200, 3840},  {497664000, 3840}, {995328000, 3840},
    {995328000, 7680}, {1990656000, 7680}, {3981312000, 7680},
};

// Base-layer compatibility ids of Dolby Vision; ids 3 and 5 have no name.
constexpr const char16_t* DolbyVision_Compatibility_Names[] = {u"",    u"HDR10", u"SDR",    nullptr,
                                                               u"HLG", nullptr,  u"Blu-ray"};

// Pairs an extra Dolby Vision field with the stream field that makes it redundant when both hold
// the same text.
struct Duplicate_Field {
    const char* Extra;
    const char* Stream;
};
constexpr Duplicate_Field DolbyVision_Duplicate_Fields[] = {
    {"DolbyVision MasteringDisplay_ColorPrimaries", "MasteringDisplay_ColorPrimaries"},
    {"DolbyVision MasteringDisplay_Luminance", "MasteringDisplay_Luminance"},
    {"DolbyVision MasteringDisplay_Luminance_HDR10", "MasteringDisplay_Luminance"},
};

// Pads a short or absent list with empty items and cuts a longer one, so that any index below
// count, taken from "HDR_Format", is valid in the result.
std::vector<vosk::WideString> Items_Sized(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                                          const char* name, std::size_t count) {
    std::vector<vosk::WideString> items = Split_Items(Text(parser, kind, position, name), Separator);
    items.resize(count);
    return items;
}

// BitDepth empty or above 9, BT.2020 primaries, PQ transfer and a mastering display.
bool Passes_HDR10_Test(File__Analyze& parser, StreamKind kind, std::uint64_t position) {
    const vosk::WideString bit_depth = Text(parser, kind, position, "BitDepth");
    return (bit_depth.empty() || As_Integer(bit_depth) > 9) &&
           Text(parser, kind, position, "colour_primaries") == u"BT.2020" &&
           Text(parser, kind, position, "transfer_characteristics") == u"PQ" &&
           !Text(parser, kind, position, "MasteringDisplay_ColorPrimaries").empty();
}

vosk::WideString Two_Digits(std::size_t value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(value));
    return vosk::WideString(digits, digits + std::char_traits<char>::length(digits));
}

// The family name of a compatibility: the text up to its first blank, or up to its second blank when a digit
// follows the first ("HDR10+ Profile A" gives "HDR10+").
vosk::WideString Commercial_Of(const vosk::WideString& compatibility) {
    const std::size_t first = compatibility.find(u' ');
    if (first == vosk::WideString::npos) return compatibility;
    // A digit after the blank belongs to the name, so two words are kept; if no second blank
    // follows, the whole text is the name.
    if (first + 1 < compatibility.size() && compatibility[first + 1] >= u'0' && compatibility[first + 1] <= u'9') {
        const std::size_t second = compatibility.find(u' ', first + 1);
        return second == vosk::WideString::npos ? compatibility : vosk::WideString(compatibility.substr(0, second));
    }
    return vosk::WideString(compatibility.substr(0, first));
}

} // namespace

// Matches the whole name, so "HDR10+ Profile A" does not give the index of "HDR10". The ids
// without a name are null and must be skipped before the comparison. An empty name matches entry
// 0, so callers that want a real id test for empty first.
std::size_t Find_DolbyVision_Compatibility_Index(const vosk::WideString& name) {
    for (std::size_t i = 0; i < std::size(DolbyVision_Compatibility_Names); ++i)
        if (DolbyVision_Compatibility_Names[i] && name == DolbyVision_Compatibility_Names[i]) return i;
    return No_Value;
}

// Null means either an index past the table or an id without a name, so the result needs a test
// before use.
const char16_t* Get_DolbyVision_Compatibility_Name(std::size_t index) {
    return index < std::size(DolbyVision_Compatibility_Names) ? DolbyVision_Compatibility_Names[index] : nullptr;
}

// Fills the level and the compatibility of the first Dolby Vision item, each only when it is
// empty. It has to run before the HDR10 check and the text composition, which read what it writes.
void Complete_DolbyVision_Level(File__Analyze& parser, std::uint64_t position) {
    constexpr StreamKind Video = StreamKind::Video;
    const std::vector<vosk::WideString> formats = Split_Items(Text(parser, Video, position, "HDR_Format"), Separator);
    std::size_t dv = 0;
    while (dv < formats.size() && formats[dv] != u"Dolby Vision")
        ++dv;
    if (dv == formats.size()) return;
    const std::size_t count = formats.size();
    const vosk::WideString version = Items_Sized(parser, Video, position, "HDR_Format_Version", count)[dv];
    const vosk::WideString profile = Items_Sized(parser, Video, position, "HDR_Format_Profile", count)[dv];
    const vosk::WideString settings = Items_Sized(parser, Video, position, "HDR_Format_Settings", count)[dv];
    // Levels and compatibilities are kept as whole lists, unlike the three values above, because
    // one changed item is written back together with the items of the other formats.
    std::vector<vosk::WideString> levels = Items_Sized(parser, Video, position, "HDR_Format_Level", count);
    std::vector<vosk::WideString> compatibilities =
        Items_Sized(parser, Video, position, "HDR_Format_Compatibility", count);

    // The profile number follows the dot: "dvhe.08" gives 8. Without a dot neither the level nor
    // the compatibility is derived.
    const std::size_t dot = profile.find(u'.');
    if (dot == vosk::WideString::npos) return;
    const std::uint8_t number = vosk::WideString(profile.substr(dot + 1)).Parse_Int8u();

    if (version.empty() && levels[dv].empty()) {
        std::uint64_t width = As_Integer(Text(parser, Video, position, "Width"));
        std::uint64_t height = As_Integer(Text(parser, Video, position, "Height"));
        const double rate = As_Float(Text(parser, Video, position, "FrameRate"));
        // An enhancement layer resampled up doubles the base layer's picture.
        if (!Starts_With(settings, u"BL") &&
            Text(parser, Video, position, "DolbyVision EL_SpatialResamplingFilter") == u"Yes") {
            // Doubling both sides makes the pixel rate four times as large: 1920x1080 at 24 frames
            // is rated as 3840x2160, which moves the level from 03 to 06.
            width *= 2;
            height *= 2;
        }
        // A size or rate that reads as zero leaves the level empty, as it would otherwise fit the
        // lowest row.
        if (width && height && rate > 0) {
            const double pixel_rate = static_cast<double>(width) * static_cast<double>(height) * rate;
            // Both limits must hold. 3840x2160 at 24 is 199065600, which meets the sixth row
            // exactly and gives "06". 4096x2160 at 24 is 212336640, but its width rules out each
            // 3840 row, so it gets "11". A picture beyond the last row gets no level.
            for (std::size_t i = 0; i < std::size(DolbyVision_Level_Limits); ++i)
                if (pixel_rate <= DolbyVision_Level_Limits[i].Pixel_Rate &&
                    width <= DolbyVision_Level_Limits[i].Width) {
                    levels[dv] = Two_Digits(i + 1);
                    parser.Fill_Field_By_Name(Video, position, "HDR_Format_Level", Join_Items(levels, Separator), true);
                    break;
                }
        }
    }

    // A stream with a version keeps its empty compatibility, except for profile 8, where it is
    // still derived from the transfer.
    if (compatibilities[dv].empty() && (version.empty() || number == 8)) {
        const vosk::WideString primaries = Text(parser, Video, position, "colour_primaries");
        const vosk::WideString transfer = Text(parser, Video, position, "transfer_characteristics");
        // Zero stands for "nothing to write"; profiles without a case, such as 5, keep it.
        std::size_t id = 0;
        switch (number) {
        case 4:
        case 9:
            id = 2;
            break;
        case 7:
            if (transfer == u"PQ") id = 6;
            break;
        case 8:
            if (transfer == u"PQ")
                id = 1;
            else if (transfer == u"HLG")
                id = 4;
            else if (transfer == u"BT.709" || transfer == u"BT.601" || Starts_With(transfer, u"BT.2020"))
                id = 2;
            break;
        // Unlike profile 8, this one needs matching primaries as well as the transfer.
        case 10:
            if (primaries == u"BT.2020" && transfer == u"PQ")
                id = 1;
            else if (primaries == u"BT.2020" && transfer == u"HLG")
                id = 4;
            else if (primaries == u"BT.709" && transfer == u"BT.709")
                id = 2;
            break;
        default:
            break;
        }
        if (id) {
            // The switch yields only 0, 1, 2, 4 or 6, so the null names at 3 and 5 are never
            // assigned here.
            compatibilities[dv] = DolbyVision_Compatibility_Names[id];
            parser.Fill_Field_By_Name(Video, position, "HDR_Format_Compatibility",
                                      Join_Items(compatibilities, Separator), true);
        }
    }
}

// Clears an extra field only when its text equals the stream's own; a differing value is kept,
// since it tells something the stream field does not.
void Remove_DolbyVision_Duplicates(File__Analyze& parser, std::uint64_t position) {
    constexpr StreamKind Video = StreamKind::Video;
    // The Dolby Vision fields read here are extra fields: a stream that has none holds none of them.
    if (parser.Count_Streams(Video, position) <= Field_Rows::Of(Video).Size()) return;
    for (const Duplicate_Field& row : DolbyVision_Duplicate_Fields) {
        const vosk::WideString extra = Text(parser, Video, position, row.Extra);
        if (!extra.empty() && extra == Text(parser, Video, position, row.Stream))
            parser.Clear_Field_By_Name(Video, position, row.Extra);
    }

    const vosk::WideString ratio = Text(parser, Video, position, "DolbyVision Active_DisplayAspectRatio");
    // A list of several ratios cannot equal the stream's single one, so it is left alone.
    if (ratio.empty() || ratio.find(Separator) != vosk::WideString::npos) return;
    vosk::WideString stream_ratio = Text(parser, Video, position, "Active_DisplayAspectRatio");
    // The active picture's ratio is the closer match; the display ratio stands in only when that
    // is empty.
    if (stream_ratio.empty()) stream_ratio = Text(parser, Video, position, "DisplayAspectRatio");
    if (stream_ratio.empty()) return;
    vosk::WideString written;
    // The comparison is between texts, so the stream's ratio is first rewritten with three
    // decimals: "2.4" has to become "2.400" to equal a ratio written that way.
    written.Format_Float64(As_Float(stream_ratio), 3);
    if (written != ratio) return;
    parser.Clear_Field_By_Name(Video, position, "DolbyVision Active_DisplayAspectRatio");
    // The display text goes with its value, or it would remain without one.
    parser.Clear_Field_By_Name(Video, position, "DolbyVision Active_DisplayAspectRatio/String");
}

// Leaves the field alone when the stream passes the HDR10 test. Otherwise it drops the claims that
// start with "HDR10", which includes the HDR10+ ones. It must run before the text is composed, or
// the dropped claims would appear there.
void Check_HDR10_Compatibility(File__Analyze& parser, StreamKind kind, std::uint64_t position) {
    if (Passes_HDR10_Test(parser, kind, position)) return;
    const vosk::WideString compatibility = Text(parser, kind, position, "HDR_Format_Compatibility");
    // Outside video the field is treated as one text: if it starts with "HDR10", all of it is
    // cleared.
    if (kind != StreamKind::Video) {
        if (Starts_With(compatibility, u"HDR10"))
            parser.Clear_Field_By_Name(kind, position, "HDR_Format_Compatibility");
        return;
    }
    std::vector<vosk::WideString> items = Split_Items(compatibility, Separator);
    const bool hlg = Text(parser, kind, position, "transfer_characteristics") == u"HLG";
    bool changed = false;
    // A dropped item is emptied, not erased, so that the items after it still line up with their
    // formats.
    for (vosk::WideString& item : items) {
        if (!Starts_With(item, u"HDR10")) continue;
        // HDR10+ Profile A curves apply to HLG as well.
        item = hlg && Starts_With(item, u"HDR10+ Profile A") ? vosk::WideString(u"HLG+") : vosk::WideString();
        changed = true;
    }
    if (!changed) return;
    const vosk::WideString joined = Join_Items(items, Separator);
    // Tells whether any item still has text. Two emptied items join to " / ", whose 3 characters
    // equal one separator, so the field is cleared; "SDR / " has 6 and is kept. A change implies
    // at least one item, so the subtraction cannot wrap.
    if (joined.size() > Separator.size() * (items.size() - 1))
        parser.Fill_Field_By_Name(kind, position, "HDR_Format_Compatibility", joined, true);
    else
        parser.Clear_Field_By_Name(kind, position, "HDR_Format_Compatibility");
}

// Builds one text per format, starting from its name and appending field after field, and beside
// it a list of family names. A text that is already there ends the step, and the family names are
// then not written either.
void Compose_HDR_Format_String(File__Analyze& parser, StreamKind kind, std::uint64_t position) {
    if (!Text(parser, kind, position, "HDR_Format/String").empty()) return;
    std::vector<vosk::WideString> texts = Split_Items(Text(parser, kind, position, "HDR_Format"), Separator);
    const std::size_t count = texts.size();
    if (count == 0) return;
    // The format's own name serves as family name unless a compatibility replaces it below.
    std::vector<vosk::WideString> commercial = texts;
    const bool video = kind == StreamKind::Video;
    std::size_t dv = No_Value;
    for (std::size_t i = 0; i < count; ++i)
        if (texts[i] == u"Dolby Vision") dv = i;
    const std::vector<vosk::WideString> compatibilities =
        Items_Sized(parser, kind, position, "HDR_Format_Compatibility", count);

    enum class Part { Plain, Version, Profile, Level, Compression };
    struct Detail {
        const char* Name;
        Part How;
    };
    // The row order is the order of the text. Level must come right after Profile, because it is
    // attached to it with a dot. Version "1.0", profile "dvhe.08", level "06", settings "BL+RPU"
    // and compatibility "HDR10" give "Dolby Vision, Version 1.0, Profile 8.1, dvhe.08.06, BL+RPU,
    // HDR10 compatible".
    constexpr Detail Details[] = {
        {"HDR_Format_Commercial", Part::Plain}, {"HDR_Format_Version", Part::Version},
        {"HDR_Format_Profile", Part::Profile},  {"HDR_Format_Level", Part::Level},
        {"HDR_Format_Settings", Part::Plain},   {"HDR_Format_Compression", Part::Compression}};
    for (const Detail& detail : Details) {
        if (detail.How == Part::Compression && !video) continue;
        const std::vector<vosk::WideString> items = Items_Sized(parser, kind, position, detail.Name, count);
        for (std::size_t i = 0; i < count; ++i) {
            const vosk::WideString& x = items[i];
            if (x.empty()) continue;
            vosk::WideString& text = texts[i];
            switch (detail.How) {
            case Part::Version:
                text += u", Version ";
                text += x;
                break;
            case Part::Profile:
                if (video && i == dv) {
                    const std::size_t dot = x.find(u'.');
                    if (dot != vosk::WideString::npos) {
                        std::size_t from = dot + 1;
                        // Drops one leading zero: "08" is shown as 8, while "10" stays.
                        if (from < x.size() && x[from] == u'0') ++from;
                        text += u", Profile ";
                        text += x.substr(from);
                        if (!compatibilities[i].empty()) {
                            // The id becomes the digit after the profile, such as the 1 of "8.1"
                            // for "HDR10". A compatibility outside the table adds no digit.
                            const std::size_t id = Find_DolbyVision_Compatibility_Index(compatibilities[i]);
                            if (id != No_Value) {
                                text += u'.';
                                text += vosk::Make_WideString_Int64u(id, 16);
                            }
                        }
                    }
                }
                text += u", ";
                text += x;
                break;
            case Part::Level:
                text += u'.';
                text += x;
                break;
            case Part::Compression: {
                vosk::WideString lowered = x;
                // Adding 32 lowers an ASCII capital, so the value has to start with one. The item
                // is not empty here, so the first character exists.
                lowered[0] = static_cast<char16_t>(lowered[0] + 32);
                // Turns "none" into "no", giving "no metadata compression". The test is on length
                // alone, so any other value of four characters would be cut as well.
                if (lowered.size() == 4) lowered.resize(2);
                text += u", ";
                text += lowered;
                text += u" metadata compression";
                break;
            }
            case Part::Plain:
                text += u", ";
                text += x;
                break;
            }
        }
    }
    // Compatibilities come after the field loop so that they close each text. They also set the
    // family name: a Dolby Vision item compatible with "HDR10" is listed as "HDR10".
    for (std::size_t i = 0; i < count; ++i) {
        if (compatibilities[i].empty()) continue;
        texts[i] += u", ";
        texts[i] += compatibilities[i];
        texts[i] += u" compatible";
        commercial[i] = Commercial_Of(compatibilities[i]);
    }
    parser.Fill_Field_By_Name(kind, position, "HDR_Format/String", Join_Items(texts, Separator));
    parser.Fill_Field_By_Name(kind, position, "HDR_Format_Commercial", Join_Items(commercial, Separator));
}

} // namespace orbicle
