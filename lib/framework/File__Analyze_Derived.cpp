// Derived field rules: after the fill stored a value, these rules fill the fields that follow from it (commercial
// names and descriptions of formats, frame-rate fractions and standard rates, aspect ratios, relative delays,
// language forms, bit-rate clean-ups). Every derived value is itself a fill.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"

#include "Byte_Order.h"

#include <cmath>
#include <cwctype>
#include <string>

namespace orbicle {

namespace {

using KF = Known_Field;

// Turns the enumerator into the plain column number that Get_Format_Info takes.
constexpr std::size_t Index_Of_Format(Format_Column column) {
    return static_cast<std::size_t>(column);
}

// True for Video, Audio and Text, so audio counts as well. The bit-rate merging in the top-level
// rules uses it as its gate, which leaves General, Image, Menu and Other streams out of it.
bool Is_Visual(StreamKind kind) {
    return kind == StreamKind::Video || kind == StreamKind::Audio || kind == StreamKind::Text;
}

// An empty text gives an empty list, not a list of one empty item, because Split_Text is then not
// called. Callers rely on this when they test the result with empty() before they take back() or
// item 0.
vosk::WideStringList Split(const vosk::WideString& text, const char16_t* separator) {
    vosk::WideStringList items;
    items.Set_Separator(0, separator);
    items.Set_Quote(vosk::WideString());
    if (!text.empty()) items.Split_Text(text);
    return items;
}

// The counterpart of Split. Empty items keep their separators, so {"en", ""} becomes "en / " and
// the place of each item can still be read from the joined text.
vosk::WideString Join(const vosk::WideStringList& items, const char16_t* separator) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) text += separator;
        text += items[i];
    }
    return text;
}

// The size test comes first, so a text shorter than the prefix never matches. The language rules
// use it to recognise a translation key that came back as it was.
bool Starts_With(const vosk::WideString& text, const vosk::WideString& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The smallest non-zero number among the " / " items of a text; 0 when none.
double Smallest_Non_Zero(const vosk::WideString& text) {
    // Zero doubles as "nothing found yet", which is why zero items are skipped. In "0 / 1024 /
    // 960" the 0 is ignored, 1024 is taken first and 960 then replaces it.
    double smallest = 0;
    for (const vosk::WideString& item : Split(text, u" / ")) {
        const double value = item.Parse_Float64();
        if (value != 0 && (smallest == 0 || value < smallest)) smallest = value;
    }
    return smallest;
}

// Stored values of a stream, read directly (an absent stream or value reads as empty).
const vosk::WideString& Stored(File__Analyze& parser, StreamKind kind, std::uint64_t position, KF field) {
    // The result is a reference to the stored text. A caller that still needs the text across a
    // fill of the same stream takes a copy first, as the bit-depth rule does.
    return parser.Query_Field_By_Index_Ref(kind, position, Field_Rows::Of(kind)[field]);
}

// Empties stored values without a fill (and without its rules).
void Empty_Directly(File__Analyze& parser, StreamKind kind, std::uint64_t position, std::uint64_t row) {
    // The container pointer, the kind and the position are checked before the nested lists are
    // indexed, so a call for a stream that does not exist does nothing.
    const std::size_t k = Index_Of(kind);
    if (!parser.Stream_Values || k >= StreamKind_Count || position >= (*parser.Stream_Values)[k].size()) return;
    (*parser.Stream_Values)[k][position].Clear_Item(row);
}

// The readable forms of a relative delay ("Video_Delay/String" to "/String3").
void Empty_Delay_Forms(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* field) {
    // Only the four text forms are emptied. The numeric delay stays stored, so a difference of 0
    // can still be read while no text such as a zero duration is shown for it.
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::string base(field);
    for (const char* suffix : {"/String", "/String1", "/String2", "/String3"})
        Empty_Directly(parser, kind, position, rows.Find(base + suffix));
}

} // namespace

// ---- Rules for every parser ----

void File__Analyze::Run_Derived_Rules_Common(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                             const vosk::WideString& value, bool replace) {
    (void)replace;
    // Row numbers belong to one kind of stream, so the index is compared with the rows of this
    // kind only. The rules before the switch return at once; the switch sees just the fields that
    // they did not take.
    const Field_Rows& rows = Field_Rows::Of(kind);

    if (index == rows[KF::BitDepth]) {
        // The older name of the bit depth, kept for the legacy outputs.
        const vosk::WideString stored = Stored(*this, kind, position, KF::BitDepth);
        // The stored text is mirrored instead of the value just filled, so both fields agree even
        // when the bit depth holds several items. The copy taken above keeps the text independent
        // of the fill that writes to the same stream.
        Fill_Field(kind, position, rows[KF::Resolution], stored, true);
        return;
    }
    // The plain format name is only a starting value for the commercial name: it is filled without
    // replace, so a name already given is not replaced by it.
    if (index == rows[KF::Format]) {
        Fill_Field(kind, position, rows[KF::Format_Commercial], value, false);
        return;
    }
    // The specific commercial name wins over the plain format name, whichever came first, because
    // this fill replaces.
    if (index == rows[KF::Format_Commercial_IfAny]) {
        Fill_Field(kind, position, rows[KF::Format_Commercial], value, true);
        return;
    }
    if (index == rows[KF::TimeCode_FirstFrame] && kind != StreamKind::General) {
        // SMPTE ST 12-1 texts: "hh:mm:ss:ff" is non-drop-frame, "hh:mm:ss;ff" drop-frame.
        if (value.size() > 10) {
            // Index 8 is the separator between seconds and frames: "01:00:00;02" has ';' there and
            // gives "Yes". The size test demands at least the 11 characters of such a text, so the
            // index exists. With another character at that place the field is left alone.
            if (value[8] == u':') Fill_Field(kind, position, rows[KF::TimeCode_DropFrame], u"No", true);
            if (value[8] == u';') Fill_Field(kind, position, rows[KF::TimeCode_DropFrame], u"Yes", true);
        }
        return;
    }

    switch (kind) {
    case StreamKind::Video:
        if (index == rows[KF::Width] || index == rows[KF::Height]) {
            if (Value_Origin == 1) {
                // The copy to the sampled size is made without replace, and only while
                // Value_Origin is 1. Sizes filled under another origin leave the sampled fields
                // untouched.
                const std::uint64_t sampled =
                    index == rows[KF::Width] ? rows[KF::Sampled_Width] : rows[KF::Sampled_Height];
                Fill_Field(kind, position, sampled, value, false);
            }
        } else if (index == rows[KF::PixelAspectRatio]) {
            // Each picture size (plain, original, clean aperture) has its own set of width,
            // height, pixel ratio and display ratio. The four rows passed must come from the same
            // set, or a ratio would be worked out from the dimensions of a different picture.
            Derive_DisplayAspectRatio(value, kind, position, rows[KF::Width], rows[KF::Height],
                                      rows[KF::PixelAspectRatio], rows[KF::DisplayAspectRatio]);
        } else if (index == rows[KF::PixelAspectRatio_Original]) {
            Derive_DisplayAspectRatio(value, kind, position, rows[KF::Width_Original], rows[KF::Height_Original],
                                      rows[KF::PixelAspectRatio_Original], rows[KF::DisplayAspectRatio_Original]);
        } else if (index == rows[KF::PixelAspectRatio_CleanAperture]) {
            Derive_DisplayAspectRatio(value, kind, position, rows[KF::Width_CleanAperture],
                                      rows[KF::Height_CleanAperture], rows[KF::PixelAspectRatio_CleanAperture],
                                      rows[KF::DisplayAspectRatio_CleanAperture]);
        } else if (index == rows[KF::DisplayAspectRatio]) {
            // The opposite direction: here the display ratio is the known value, and the same rows
            // are passed in the same order so that the pixel ratio can follow from it.
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width], rows[KF::Height],
                                           rows[KF::PixelAspectRatio], rows[KF::DisplayAspectRatio]);
        } else if (index == rows[KF::DisplayAspectRatio_Original]) {
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width_Original], rows[KF::Height_Original],
                                           rows[KF::PixelAspectRatio_Original], rows[KF::DisplayAspectRatio_Original]);
        } else if (index == rows[KF::DisplayAspectRatio_CleanAperture]) {
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width_CleanAperture],
                                           rows[KF::Height_CleanAperture], rows[KF::PixelAspectRatio_CleanAperture],
                                           rows[KF::DisplayAspectRatio_CleanAperture]);
        } else if (index == rows[KF::Active_DisplayAspectRatio]) {
            // The active area has its own width and height but shares the pixel ratio of the whole
            // picture, hence the mixed set of rows.
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Active_Width], rows[KF::Active_Height],
                                           rows[KF::PixelAspectRatio], rows[KF::Active_DisplayAspectRatio]);
        } else if (index == rows[KF::ChromaSubsampling]) {
            // Colorimetry is kept as a mirror of the chroma subsampling and follows each change of
            // it, since the fill replaces.
            Fill_Field(kind, position, rows[KF::Colorimetry], value, true);
        }
        break;
    case StreamKind::Audio:
        // The rule runs on either field, so the order in which the parser fills them does not
        // matter; with one still missing, the zero test below stops it. A frame rate that is
        // already stored is never touched.
        if ((index == rows[KF::SamplesPerFrame] || index == rows[KF::SamplingRate]) &&
            Stored(*this, kind, position, KF::FrameRate).empty()) {
            const double samples = Smallest_Non_Zero(Stored(*this, kind, position, KF::SamplesPerFrame));
            const double rate = Smallest_Non_Zero(Stored(*this, kind, position, KF::SamplingRate));
            // With 1024 samples per frame at 48000 Hz the frame rate is 48000 / 1024 = 46.875.
            // When a field lists several values, the smallest of each is used. Equal numbers,
            // which would give a rate of exactly 1, are passed over.
            if (samples != 0 && rate != 0 && samples != rate)
                Fill_Field_Float(kind, position, rows[KF::FrameRate], rate / samples, 3, false);
        }
        break;
    case StreamKind::Text:
        // Text streams have no pixel ratio to derive, so No_Value stands in for that row. For the
        // original ratio even the dimensions are absent and only the ratio's own row is passed.
        if (index == rows[KF::DisplayAspectRatio])
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width], rows[KF::Height], No_Value,
                                           rows[KF::DisplayAspectRatio]);
        else if (index == rows[KF::DisplayAspectRatio_Original])
            Derive_From_DisplayAspectRatio(value, kind, position, No_Value, No_Value, No_Value,
                                           rows[KF::DisplayAspectRatio_Original]);
        break;
    case StreamKind::Image:
        // The same pairs of rules as for video, without the clean-aperture set, the sampled sizes
        // and the colorimetry mirror.
        if (index == rows[KF::PixelAspectRatio])
            Derive_DisplayAspectRatio(value, kind, position, rows[KF::Width], rows[KF::Height],
                                      rows[KF::PixelAspectRatio], rows[KF::DisplayAspectRatio]);
        else if (index == rows[KF::PixelAspectRatio_Original])
            Derive_DisplayAspectRatio(value, kind, position, rows[KF::Width_Original], rows[KF::Height_Original],
                                      rows[KF::PixelAspectRatio_Original], rows[KF::DisplayAspectRatio_Original]);
        else if (index == rows[KF::DisplayAspectRatio])
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width], rows[KF::Height],
                                           rows[KF::PixelAspectRatio], rows[KF::DisplayAspectRatio]);
        else if (index == rows[KF::DisplayAspectRatio_Original])
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Width_Original], rows[KF::Height_Original],
                                           rows[KF::PixelAspectRatio_Original], rows[KF::DisplayAspectRatio_Original]);
        else if (index == rows[KF::Active_DisplayAspectRatio])
            Derive_From_DisplayAspectRatio(value, kind, position, rows[KF::Active_Width], rows[KF::Active_Height],
                                           rows[KF::PixelAspectRatio], rows[KF::Active_DisplayAspectRatio]);
        break;
    default:
        break;
    }
}

// ---- Rules for the streams of top-level parsers ----

namespace {

// Delay of a stream relative to the first video stream: the last " / " items of both delays.
void Relative_Delay_Of_Stream(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* field,
                              bool replace) {
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t row = rows.Find(field);
    // The fill below is made without replace, so an old difference has to go first. It is emptied
    // before the early return, so a delay that can no longer be compared leaves no outdated
    // difference behind.
    if (replace) Empty_Directly(parser, kind, position, row);
    const vosk::WideStringList delays = Split(Stored(parser, kind, position, KF::Delay), u" / ");
    const vosk::WideStringList video = Split(
        parser.Query_Field_By_Index_Ref(StreamKind::Video, 0, Field_Rows::Of(StreamKind::Video)[KF::Delay]), u" / ");
    // A stream with more delay items than the video has no matching video item, so nothing is
    // stored. Since the stream's list is not empty here, passing the second test also means that
    // the video list has a last item for back().
    if (delays.empty() || video.size() < delays.size()) return;
    // For a stream delay of "0 / 120" and a video delay of "0 / 80" the last items count: 120 - 80
    // = 40. A negative result means that the stream starts before the video.
    const std::int64_t difference = delays.back().Parse_Int64s() - video.back().Parse_Int64s();
    parser.Fill_Field_Int64(kind, position, row, difference, 10, false);
    // The text forms are dropped for a zero difference only when the video has a single delay
    // item. With several items they stay, even at zero.
    if (video.size() == 1 && parser.Query_Field_By_Index_Ref(kind, position, row).Parse_Int64s() == 0)
        Empty_Delay_Forms(parser, kind, position, field);
}

// Delay of a text stream relative to the video stream it is muxed in ("Muxed in Video #2"), else the first.
void Relative_Delay_Of_Text(File__Analyze& parser, std::uint64_t position, const vosk::WideString& value,
                            const char* field) {
    // Unlike the rule for audio, this one takes the delay from the value just filled and always
    // replaces the stored difference.
    const StreamKind text = StreamKind::Text;
    std::uint64_t video = 0;
    static const vosk::WideString more_info_name(u"MuxingMode_MoreInfo");
    const vosk::WideString& more_info = parser.Get_Field_By_Name(text, position, more_info_name);
    const std::size_t marker = more_info.find(u"Muxed in Video #");
    if (marker != vosk::WideString::npos) {
        // The marker text is 16 characters long, so the number starts right behind its '#'.
        // Streams are numbered from 1 in the text and from 0 here: "#2" selects position 1. A
        // parsed 0 would wrap below zero when decremented, so it keeps the first stream.
        const std::uint64_t number = vosk::WideString(more_info.substr(marker + 16)).Parse_Int64u();
        if (number != 0) video = number - 1;
    }
    const std::int64_t reference =
        parser.Query_Field_By_Index_Ref(StreamKind::Video, video, Field_Rows::Of(StreamKind::Video)[KF::Delay])
            .Parse_Int64s();
    const std::uint64_t row = Field_Rows::Of(text).Find(field);
    parser.Fill_Field_Int64(text, position, row, value.Parse_Int64s() - reference, 10, true);
    if (parser.Query_Field_By_Index_Ref(text, position, row).Parse_Int64s() == 0)
        Empty_Delay_Forms(parser, text, position, field);
}

// Two cases meet here. A delay of the first video stream is a new reference, so the audio and text
// streams already filled are worked out again. A delay of another stream is compared with a
// reference that is already there. Together they make the result independent of which stream gets
// its delay first.
void Delay_Rules(File__Analyze& parser, StreamKind kind, std::uint64_t position, const vosk::WideString& value,
                 bool replace) {
    // Taken once before the loop. Text streams muxed in another video stream are also subject to
    // this test of the first one.
    const bool video_reference =
        parser.Count_Streams(StreamKind::Video) != 0 &&
        !parser.Query_Field_By_Index_Ref(StreamKind::Video, 0, Field_Rows::Of(StreamKind::Video)[KF::Delay]).empty();
    // The deprecated "Video0_Delay" repeats the rules for Audio and Text (stored only with the legacy outputs).
    for (const char* field : {"Video_Delay", "Video0_Delay"}) {
        // Character 5 is '_' in "Video_Delay" and '0' in "Video0_Delay", which tells the two runs
        // apart. It keeps Other streams out of the legacy run.
        const bool legacy_run = field[5] == '0';
        if (kind == StreamKind::Video && position == 0) {
            const std::int64_t video_delay = value.Parse_Int64s();
            for (StreamKind other : {StreamKind::Audio, StreamKind::Text}) {
                const std::uint64_t row = Field_Rows::Of(other).Find(field);
                for (std::uint64_t i = 0; i < parser.Count_Streams(other); ++i) {
                    const vosk::WideString& delay = Stored(parser, other, i, KF::Delay);
                    // A stream without a delay of its own is skipped; treating it as 0 would
                    // invent a difference. Its own later fill brings it back through the other
                    // branch.
                    if (delay.empty()) continue;
                    // A stream at 1000 beside a video at 400 gets 600. Replace is set because an
                    // earlier video delay may already have left a difference here.
                    parser.Fill_Field_Int64(other, i, row, delay.Parse_Int64s() - video_delay, 10, true);
                    if (parser.Query_Field_By_Index_Ref(other, i, row).Parse_Int64s() == 0)
                        Empty_Delay_Forms(parser, other, i, field);
                }
            }
        } else if (video_reference) {
            if (kind == StreamKind::Audio || (kind == StreamKind::Other && !legacy_run))
                Relative_Delay_Of_Stream(parser, kind, position, field, replace);
            else if (kind == StreamKind::Text)
                Relative_Delay_Of_Text(parser, position, value, field);
        }
    }
}

// Tells a language code such as "en-US" from free text: a space or a bracket makes it false. An
// empty text gives true.
bool Is_Letter_Digit_Or_Dash(const vosk::WideString& text) {
    for (char16_t c : text)
        if (!(std::iswalnum(static_cast<wint_t>(c)) || c == u'-')) return false;
    return true;
}

// Works in two passes. If the stored text is not yet in normal form, the normal form is filled in
// its place and that fill runs these rules again; the pass that finds nothing to change fills the
// readable forms. These forms must occupy the five rows right after the language, in the order
// used at the end of this function.
void Language_Rules(File__Analyze& parser, StreamKind kind, std::uint64_t position, std::uint64_t index,
                    const vosk::WideString& value) {
    Global_Config& config = Global_Config::Instance();
    const vosk::WideString stored = parser.Query_Field_By_Index_Ref(kind, position, index);
    // The old forms go before anything is decided, so a language that changes to an unknown one
    // keeps no name from before. They are emptied directly because a fill would run further rules.
    for (std::uint64_t row = index + 1; row <= index + 5; ++row)
        Empty_Directly(parser, kind, position, row);

    // Normalised codes: ISO 639-1 where one exists, names of languages turned into codes.
    vosk::WideStringList items = Split(stored, u" / ");
    for (vosk::WideString& item : items) {
        vosk::WideStringList parts = Split(item, u"-");
        // An empty item has no first part to look at. It is left empty here and removed with the
        // others below.
        if (parts.empty()) continue;
        // The spelling is saved before lower-casing, so that a name without a known code can be
        // given back as it was written.
        const vosk::WideString original = parts[0];
        vosk::WideString& first = parts[0];
        first.Convert_To_Lower();
        // Only the first part decides, and it is lower-cased by now: "UND" and "und-US" are both
        // dropped as a whole. Two or three blanks also count as no language.
        if (first == u"mis" || first == u"und" || first == u"???" || first == u"   " || first == u"  ") {
            item.clear();
            continue;
        }
        // "eng-US" becomes "en-US": only the first part is exchanged and the other parts keep
        // their place and case. A three-letter code without a two-letter partner stays.
        if (first.size() == 3) {
            const vosk::WideString& two_letters = config.Get_Iso639_1_From_Iso639_2(first);
            if (!two_letters.empty()) first = two_letters;
        } else if (first.size() >= 4) {
            const vosk::WideString code = Global_Config::Find_Language_Code(first);
            if (!code.empty()) first = code;
        }
        // Still longer than three characters means that no code was found, so this is a name and
        // gets its own capitals back.
        if (first.size() > 3) first = original;
        item = Join(parts, u"-");
    }
    // Items that name no language ("und", "mis") are dropped.
    std::erase_if(items, [](const vosk::WideString& item) { return item.empty(); });
    const vosk::WideString normalised = Join(items, u" / ");
    // This test ends the recursion. "eng" gives "en", which is filled and runs the rules again;
    // there "en" already equals the stored text and the function goes on to the names. The return
    // is needed because that inner run has already filled the readable forms.
    if (normalised != value && normalised != stored) {
        parser.Fill_Field(kind, position, index, normalised, true);
        return;
    }

    // The four lists run in parallel, one entry per language, with an empty entry where a form
    // does not exist. This keeps the items of all the joined fields aligned.
    vosk::WideStringList names, two_letters, three_letters, tags;
    for (const vosk::WideString& item : items) {
        const vosk::WideStringList parts = Split(item, u"-");
        const vosk::WideString& first = parts[0];
        vosk::WideString name;
        // A tag of exactly two parts may have a translation of its own, which is tried first. A
        // result that still begins with "Language_" is the key itself and counts as no
        // translation.
        if (parts.size() == 2) {
            name = config.Translate(u"Language_" + item);
            if (Starts_With(name, u"Language_")) name.clear();
        }
        if (name.empty()) {
            // Free text is no code that could be looked up, so it serves as its own name.
            if (!Is_Letter_Digit_Or_Dash(item)) {
                name = item;
            } else {
                name = config.Translate(u"Language_" + first);
                if (Starts_With(name, u"Language_")) name = first;
                if (parts.size() >= 3) {
                    // With three or more parts the rest is appended unchanged: "zh-Hant-TW" gives
                    // the name of "zh" followed by "-Hant-TW".
                    for (std::size_t i = 1; i < parts.size(); ++i) {
                        name += u'-';
                        name += parts[i];
                    }
                } else if (parts.size() == 2) {
                    // With two parts the second goes in brackets: "en-us" gives the name of "en"
                    // followed by " (US)". Only a pair of lower-case letters is raised; "es-419"
                    // keeps "419" as it is.
                    vosk::WideString region = parts[1];
                    if (region.size() == 2 && region[0] >= u'a' && region[0] <= u'z' && region[1] >= u'a' &&
                        region[1] <= u'z')
                        region.Convert_To_Upper();
                    name += u" (" + region + u")";
                }
            }
        }
        names.push_back(name);
        two_letters.push_back(first.size() == 2 ? first : vosk::WideString());
        three_letters.push_back(first.size() == 3   ? first
                                : first.size() == 2 ? vosk::WideString(config.Get_Iso639_2_From_Iso639_1(first))
                                                    : vosk::WideString());
        // The tag form is given only to items that start with a two-letter code, and it keeps the
        // whole item: "en-US" stays "en-US", while "yue" leaves an empty entry.
        tags.push_back(first.size() == 2 ? item : vosk::WideString());
    }
    parser.Fill_Field(kind, position, index + 2, Join(names, u" / "));
    parser.Fill_Field(kind, position, index + 3, Join(two_letters, u" / "));
    parser.Fill_Field(kind, position, index + 4, Join(three_letters, u" / "));
    parser.Fill_Field(kind, position, index + 5, Join(tags, u" / "));
    // The first form repeats the list of names as it was stored, so it can only be filled after
    // the row behind it.
    const vosk::WideString name_list = parser.Query_Field_By_Index_Ref(kind, position, index + 2);
    parser.Fill_Field(kind, position, index + 1, name_list);
}

// The order matters: first a declared rate is merged with the measured one, then the rate is
// snapped to a standard one, and only then are the fields that repeat it removed, because the
// snapping can make two texts equal.
void Frame_Rate_Rules(File__Analyze& parser, std::uint64_t position, std::uint64_t index) {
    const StreamKind video = StreamKind::Video;
    const Field_Rows& rows = Field_Rows::Of(video);
    const std::uint64_t rate_row = rows[KF::FrameRate];
    const std::uint64_t nominal_row = rows[KF::FrameRate_Nominal];
    if (index == rate_row || index == nominal_row) {
        const vosk::WideString nominal = parser.Query_Field_By_Index_Ref(video, position, nominal_row);
        const float nominal_rate = nominal.Parse_Float32();
        const float rate = parser.Query_Field_By_Index_Ref(video, position, rate_row).Parse_Float32();
        // The window is 0.05 % on each side. For a rate of 24.99 it runs from about 24.978 to
        // 25.002, so a nominal 25 counts as the same rate: the nominal field is cleared and, if
        // the rate was just filled, the nominal text takes its place. That text was copied above,
        // before the clearing. With both fields empty, 0 > 0 fails and nothing happens.
        if (nominal_rate > rate * 0.9995F && nominal_rate < rate * 1.0005F) {
            parser.Clear_Field(video, position, nominal_row);
            if (index == rate_row) parser.Fill_Field(video, position, rate_row, nominal, true);
        }
    }
    // A rate given as a fraction is not snapped, and neither is one for which the parser
    // suppressed it. The removal of repeated fields is skipped too.
    if (!Stored(parser, video, position, KF::FrameRate_Original_Num).empty() || parser.Suppress_FrameRate_Snap) return;
    const double stored = parser.Query_Field_By_Index_Ref(video, position, index).Parse_Float64();
    const double snapped = File__Analyze::Round_FrameRate_To_Standard(stored);
    // The finite test is needed because a NaN is unequal to everything, itself included, and would
    // otherwise be filled back again and again.
    if (std::isfinite(stored) && snapped != stored) parser.Fill_Field_Float(video, position, index, snapped, 3, true);
    // Read again here, since the fill above may have changed the rate. The comparisons that follow
    // are between texts, not numbers.
    const vosk::WideString rate = parser.Query_Field_By_Index_Ref(video, position, rate_row);
    if (!parser.Query_Field_By_Index_Ref(video, position, nominal_row).empty() &&
        parser.Query_Field_By_Index_Ref(video, position, nominal_row) == rate)
        parser.Clear_Field(video, position, nominal_row);
    const std::uint64_t original_row = rows[KF::FrameRate_Original];
    // An original rate that was just filled is kept even if it equals the rate; it is only removed
    // when one of the other two fields changes.
    if (index != original_row && !parser.Query_Field_By_Index_Ref(video, position, original_row).empty() &&
        parser.Query_Field_By_Index_Ref(video, position, original_row) == rate)
        parser.Clear_Field(video, position, original_row);
}

} // namespace

// The rules form a chain of tests on the filled row. Most of them return, but the bit-rate, size
// and frame-rate rules at the end fall through, because one field can concern several of them.
// Fills made here come back as nested calls, so a rule that replaces its own field needs a
// condition that turns false the second time.
void File__Analyze::Run_Derived_Rules_Top_Level(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                                const vosk::WideString& value, bool replace) {
    const Field_Rows& rows = Field_Rows::Of(kind);
    Global_Config& config = Global_Config::Instance();
    const Field_Rows& general_rows = Field_Rows::Of(StreamKind::General);

    if (index == rows[KF::Format]) {
        // A file of a single stream is described by that stream's format.
        if (kind != StreamKind::General &&
            Query_Field_By_Index_Ref(StreamKind::General, 0, general_rows[KF::Format]).empty() &&
            Count_Streams(StreamKind::Video) + Count_Streams(StreamKind::Audio) + Count_Streams(StreamKind::Text) +
                    Count_Streams(StreamKind::Other) + Count_Streams(StreamKind::Image) ==
                1)
            Fill_Field(StreamKind::General, 0, general_rows[KF::Format], value, false);
        const auto from_table = [&](KF field, std::size_t column) {
            // A field that the parser gave stays unless the fill replaces: the table is then not read.
            const bool target_empty = Query_Field_By_Index_Ref(kind, position, rows[field]).empty();
            // Without replace, only an empty field is looked up in the table.
            if (!target_empty && !replace) return;
            vosk::WideString cell = config.Get_Format_Info(value, column);
            if (cell.empty() && target_empty) return;
            // In effect only a cell with text is written: an empty cell never wipes a stored
            // value, not even with replace.
            if ((replace && !cell.empty()) || target_empty)
                Fill_Field(kind, position, rows[field], std::move(cell), true);
        };
        from_table(KF::Format_Info, Index_Of_Format(Format_Column::Description));
        from_table(KF::Format_Url, Index_Of_Format(Format_Column::Url));
        // Menu streams get the description and the link but neither a media type nor a compression
        // mode.
        if (kind != StreamKind::Menu) {
            from_table(KF::InternetMediaType, Index_Of_Format(Format_Column::Media_Type));
            from_table(KF::Compression_Mode, Index_Of_Format(Format_Column::Compression_Mode));
        }
        if (kind == StreamKind::General) {
            Fill_Field(kind, position, rows[KF::Format_Extensions],
                       vosk::WideString(config.Get_Format_Info(value, Index_Of_Format(Format_Column::Extensions))),
                       true);
            Fill_Field(kind, position, rows[KF::Format_String], value, true);
            // With the legacy outputs on, this fill runs the codec rule further down, which may
            // put a table name into Codec_String. The next fill replaces that, so the format name
            // is what remains.
            Fill_Field(kind, position, rows[KF::Codec], value, true);
            Fill_Field(kind, position, rows[KF::Codec_String], value, true);
        }
        return;
    }
    if (index == rows[KF::ID]) {
        Fill_Field(kind, position, rows[KF::ID_String], value, true);
        return;
    }
    if (kind == StreamKind::General && config.Get_Legacy()) {
        // The legacy codec fields mirror the format fields of the file.
        const auto mirror = [&](KF from, KF to) {
            // The result means "this row has been dealt with", not "a copy was made": it is true
            // even if the legacy field has no row. A true stops the chain of calls below. The copy
            // is written straight into the store, so no rules run for it.
            if (index != rows[from]) return false;
            if (rows[to] == No_Value) return true;
            (*Stream_Values)[0][0].Get_Item_Growing(rows[to]) = Query_Field_By_Index_Ref(kind, position, index);
            return true;
        };
        // The position and the store are tested first because the helper writes to the first
        // General stream without a check of its own.
        if (position == 0 && Stream_Values && !(*Stream_Values)[0].empty() &&
            (mirror(KF::Format_Info, KF::Codec_Info) || mirror(KF::Format_Url, KF::Codec_Url) ||
             mirror(KF::Format_Extensions, KF::Codec_Extensions) || mirror(KF::Format_Settings, KF::Codec_Settings)))
            return;
    }
    if (index == rows[KF::Codec] && config.Get_Legacy()) {
        const vosk::WideString codec = Query_Field_By_Index_Ref(kind, position, index);
        // An empty column 1 means that the codec is not in the table. The codec text itself then
        // becomes the readable name, and family, info and link are not filled.
        const vosk::WideString name = config.Find_Codec_Info_By_Kind(codec, 1, kind);
        if (!name.empty()) {
            Fill_Field(kind, position, rows[KF::Codec_String], name, true);
            Fill_Field_By_Name(kind, position, "Codec/Family",
                               vosk::WideString(config.Find_Codec_Info_By_Kind(codec, 4, kind)), true);
            Fill_Field(kind, position, rows[KF::Codec_Info],
                       vosk::WideString(config.Find_Codec_Info_By_Kind(codec, 6, kind)), true);
            Fill_Field(kind, position, rows[KF::Codec_Url],
                       vosk::WideString(config.Find_Codec_Info_By_Kind(codec, 7, kind)), true);
        } else {
            Fill_Field(kind, position, rows[KF::Codec_String], value, true);
        }
        return;
    }
    // A description that says the same as the info just filled is removed, so the text is not
    // shown twice.
    if (index == rows[KF::CodecID_Info]) {
        if (Query_Field_By_Index_Ref(kind, position, rows[KF::CodecID_Description]) == value)
            Clear_Field(kind, position, rows[KF::CodecID_Description]);
        return;
    }
    if (index == rows[KF::Delay]) {
        Delay_Rules(*this, kind, position, value, replace);
        return;
    }
    if (index == rows[KF::Language]) {
        Language_Rules(*this, kind, position, index, value);
        return;
    }
    if ((kind == StreamKind::General || kind == StreamKind::Menu) &&
        (index == rows[KF::ServiceName] || index == rows[KF::ServiceProvider])) {
        // Drop a leading numbering such as "12: ".
        vosk::WideString& stored = (*Stream_Values)[Index_Of(kind)][position].Get_Item_Growing(index);
        // The place of the colon alone marks a numbering: at index 2 or 3 everything up to and
        // including it goes, so "12:News" becomes "News". A name containing " - " is left alone.
        // The stored text is edited in place, so no further rules run.
        const std::size_t colon = stored.find(u':');
        if (stored.find(u" - ") == vosk::WideString::npos && (colon == 2 || colon == 3)) stored.erase(0, colon + 1);
        return;
    }

    // The maximum is kept out of this flag: it takes part in the second comparison below but not
    // in the merge with the nominal rate.
    const bool bit_rate = index == rows[KF::BitRate] || index == rows[KF::BitRate_Nominal];
    if (Is_Visual(kind) && (bit_rate || index == rows[KF::BitRate_Maximum]) &&
        (!Per_File_Config || Per_File_Config->Get_File_MergeBitRateInfo())) {
        const std::uint64_t rate_row = rows[KF::BitRate];
        if (bit_rate) {
            // Read before the merge and only used for the window; the nominal rate is copied as
            // text because its field is cleared before the text is filled again.
            const float rate = Query_Field_By_Index_Ref(kind, position, rate_row).Parse_Float32();
            const vosk::WideString nominal = Query_Field_By_Index_Ref(kind, position, rows[KF::BitRate_Nominal]);
            const float nominal_rate = nominal.Parse_Float32();
            // A video encoder's target (x264's "bitrate=", an HRD rate) is no measure however close the measure
            // comes to it: it stays nominal beside the rate measured or estimated. Within 0.1 % the two say the same
            // (a container's declared average over rounded sizes and durations), and the declared text stays.
            const float window = kind == StreamKind::Video ? 0.001F : 0.05F;
            // Audio at 127000 with a nominal 128000 lies within 5 % (120650 to 133350), so
            // "128000" becomes the bit rate. Video measured at 1490000 with a nominal 1500000 is
            // outside 0.1 % and keeps both.
            if (nominal_rate > rate * (1 - window) && nominal_rate < rate * (1 + window)) {
                // Clearing comes first: the fill that follows runs these rules again, and with the
                // nominal field empty they find nothing left to merge.
                Clear_Field(kind, position, rows[KF::BitRate_Nominal]);
                Fill_Field(kind, position, rate_row, nominal, true);
            }
        }
        // A variable stream's maximum is its peak, never its average, however close the two are.
        if ((index == rate_row || index == rows[KF::BitRate_Maximum]) &&
            Query_Field_By_Index_Ref(kind, position, rows[KF::BitRate_Mode]) != u"VBR") {
            // Read anew, because the merge above may have replaced the rate.
            const float rate = Query_Field_By_Index_Ref(kind, position, rate_row).Parse_Float32();
            const vosk::WideString maximum = Query_Field_By_Index_Ref(kind, position, rows[KF::BitRate_Maximum]);
            const float maximum_rate = maximum.Parse_Float32();
            // Within 1 % the two count as one: a rate of 191000 and a maximum of 192000 (190080 to
            // 193920) leave only "192000", as the bit rate. Missing values do not match, since 0 >
            // 0 is false.
            if (rate > maximum_rate * 0.99F && rate < maximum_rate * 1.01F) {
                Clear_Field(kind, position, rows[KF::BitRate_Maximum]);
                Fill_Field(kind, position, rate_row, maximum, true);
            }
        }
    }
    if (kind == StreamKind::Video) {
        if (index == rows[KF::FrameRate] || index == rows[KF::FrameRate_Nominal] ||
            index == rows[KF::FrameRate_Original])
            Frame_Rate_Rules(*this, position, index);
        // Each input of the quotient triggers it, so it is worked out once the last one arrives
        // and again after each later change.
        if (bit_rate || index == rows[KF::Width] || index == rows[KF::Height] || index == rows[KF::FrameRate]) {
            float rate = Query_Field_By_Index_Ref(kind, position, rows[KF::BitRate]).Parse_Float32();
            // Without a measured rate the nominal one serves.
            if (rate == 0) rate = Query_Field_By_Index_Ref(kind, position, rows[KF::BitRate_Nominal]).Parse_Float32();
            const float pixels_per_second =
                Query_Field_By_Index_Ref(kind, position, rows[KF::Width]).Parse_Float32() *
                Query_Field_By_Index_Ref(kind, position, rows[KF::Height]).Parse_Float32() *
                Query_Field_By_Index_Ref(kind, position, rows[KF::FrameRate]).Parse_Float32();
            // 4000000 bit/s at 1920 x 1080 and 25 frames per second is 4000000 / 51840000, stored
            // as 0.077. A missing size or frame rate makes the product 0, and the test then avoids
            // the division.
            if (rate != 0 && pixels_per_second != 0)
                Fill_Field_Float(kind, position, rows[KF::Bits_Pixel_Frame], rate / pixels_per_second, 3, true);
            if (bit_rate) Correct_Avc_BitRate(position, index);
        }
    }
    // Comes last so that it runs on an audio stream whose nominal and maximum rates have already
    // been merged.
    if (kind == StreamKind::Audio && bit_rate) Round_Audio_BitRate_To_Standard(position, index);
}

} // namespace orbicle
