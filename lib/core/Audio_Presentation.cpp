/*
 * Builds the display texts of audio format fields and channel layouts from stored values, which it
 * leaves unchanged. Build_Highest_Format_Text recognises the asked row through Format_Rows, reads
 * the stored format, profile and additional features, and combines them, partly through the
 * helpers above it. Separately, Build_Extra_ChannelLayout_2018_Text decides from a field's name
 * whether its value is a channel layout and has Build_ChannelLayout_2018_Text rename the codes.
 * The handled flags are set to true when the field is answered here and are never cleared, so a
 * caller must start them at false.
 */
#include "core/Audio_Presentation.h"

#include "framework/Field_Rows.h"

#include <string_view>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// Marks a field that has no row. As the largest 64-bit number it also fails every comparison with
// a row count.
constexpr std::uint64_t No_Row = ~std::uint64_t(0);

bool Contains(const WideString& text, std::u16string_view part) {
    return text.find(part) != WideString::npos;
}

// substr cuts the length to what is there, so a text shorter than part compares unequal instead of
// reading past its end.
bool Begins_With(const WideString& text, std::u16string_view part) {
    return std::u16string_view(text).substr(0, part.size()) == part;
}

// The items of a " / " list, as stored in "Format_Profile".
std::vector<WideString> Split_Items(const WideString& text) {
    std::vector<WideString> items;
    // Empty text gives no items at all; without this line the loop would give one empty item.
    if (text.empty()) return items;
    static constexpr std::u16string_view separator = u" / ";
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        // The rest after the last separator is an item too, so "MA / Core" gives "MA" and "Core".
        if (found == WideString::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// Puts a blank between words but none at the front; an empty word adds nothing, not even the
// blank.
void Append_Word(WideString& text, std::u16string_view word) {
    if (word.empty()) return;
    if (!text.empty()) text += u' ';
    text += word;
}

// The rows the rules read, in one kind's definition table.
struct Format_Rows {
    std::uint64_t Format, Format_String, Format_Info, Format_Commercial, Format_Commercial_IfAny, Format_Profile,
        Format_Level, Format_AdditionalFeatures;

    explicit Format_Rows(StreamKind kind) {
        const Field_Rows& rows = Field_Rows::Of(kind);
        Format = rows.Find("Format");
        Format_String = rows.Find("Format/String");
        Format_Info = rows.Find("Format/Info");
        Format_Commercial = rows.Find("Format_Commercial");
        Format_Commercial_IfAny = rows.Find("Format_Commercial_IfAny");
        Format_Profile = rows.Find("Format_Profile");
        Format_Level = rows.Find("Format_Level");
        Format_AdditionalFeatures = rows.Find("Format_AdditionalFeatures");
    }

    // The rows of General or Audio, found once: every field query of these kinds comes here.
    static const Format_Rows& Of(StreamKind kind) {
        // Both tables are built on the first call, whichever kind it asks for, and the language
        // makes that initialisation happen once even with several threads. Every kind but General
        // gets the Audio rows, so callers check the kind first.
        static const Format_Rows general(StreamKind::General);
        static const Format_Rows audio(StreamKind::Audio);
        return kind == StreamKind::General ? general : audio;
    }
};

// The commercial name of a DTS stream from its profile items (last to first: the item nearest the front that
// names something wins, knowing the items behind it); empty when none names anything.
WideString Dts_Commercial_Name(const std::vector<WideString>& items) {
    WideString name;
    bool master_audio = false;
    bool high_resolution = false;
    // Walking backwards lets an extension know its base: for "X / MA / Core", "Core" names
    // nothing, "MA" sets master_audio, and "X" then gives "DTS-HD MA + DTS:X". Walking forwards,
    // "X" would be met before its base was known.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (*item == u"ES Matrix") {
            name = u"DTS-ES";
        } else if (*item == u"ES Discrete") {
            name = u"DTS-ES Discrete";
        } else if (*item == u"x96") {
            name = u"DTS 96/24";
        } else if (*item == u"X96" || *item == u"XBR" || *item == u"XXCH") {
            name = u"DTS-HD High Resolution Audio";
            high_resolution = true;
        } else if (*item == u"MA") {
            name = u"DTS-HD Master Audio";
            master_audio = true;
        } else if (*item == u"Express") {
            name = u"DTS Express";
        } else if (*item == u"X") {
            name = master_audio ? u"DTS-HD MA + DTS:X" : high_resolution ? u"DTS-HD HRA + DTS:X" : u"DTS:X";
        } else if (*item == u"IMAX") {
            name = master_audio      ? u"DTS-HD MA + IMAX Enhanced"
                   : high_resolution ? u"DTS-HD HRA + IMAX Enhanced"
                                     : u"IMAX Enhanced";
        }
    }
    return name;
}

// A stored value wins; otherwise the features are derived from the profile. Past the first line
// stored is empty, so the later "return stored" lines mean that no feature was found.
WideString Additional_Features(const WideString& format, const WideString& profile, const WideString& stored) {
    if (!stored.empty()) return stored;
    if (format == u"AAC") {
        // The first match wins, so the order matters: "HE-AAC" is also part of "HE-AACv2" and
        // "HE-AAC+eSBR", and "LC" may stand beside any of them. "HE-AACv2 / HE-AAC / LC" gives "LC
        // SBR PS".
        static constexpr std::u16string_view rules[][2] = {
            {u"HE-AACv2", u"LC SBR PS"},
            {u"HE-AAC+eSBR", u"LC SBR eSBR"},
            {u"HE-AAC", u"LC SBR"},
            {u"LC", u"LC"},
            {u"LTP", u"LTP"},
            {u"Main", u"Main"},
            {u"SSR", u"SSR"},
        };
        for (const auto& rule : rules)
            if (Contains(profile, rule[0])) return WideString(rule[1]);
        return stored;
    }
    const std::vector<WideString> items = Split_Items(profile);
    if (format == u"DTS") {
        WideString features;
        // Read from the back so that the core's extensions come in order: "MA / ES Discrete /
        // Core" gives "XCh XLL".
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            // "Core" adds nothing to the format name, and "Express" is already shown as " LBR" by
            // the Format row.
            if (*item == u"Core" || *item == u"Express") continue;
            if (*item == u"ES Matrix")
                Append_Word(features, u"ES");
            else if (*item == u"ES Discrete without ES Matrix" || *item == u"ES Discrete")
                Append_Word(features, u"XCh");
            else if (*item == u"MA")
                Append_Word(features, u"XLL");
            else
                Append_Word(features, *item);
        }
        return features;
    }
    if (format == u"ER AAC") {
        for (std::u16string_view part : {u"LC", u"LTP", u"scalable"})
            if (Contains(profile, part)) return WideString(part);
        return stored;
    }
    if (format == u"AC-3" || format == u"E-AC-3" || Begins_With(format, u"MLP")) {
        WideString features;
        // An item equal to the format itself is left out, since the format name stands before the
        // features: for E-AC-3, "JOC / E-AC-3" gives "JOC". Items that no rule names are kept as
        // they are.
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            if (*item == u"E-AC-3+Dep")
                Append_Word(features, u"Dep");
            else if (Contains(*item, u"JOC"))
                Append_Word(features, u"JOC");
            else if (Contains(*item, u"16-ch"))
                Append_Word(features, u"16-ch");
            else if (*item != format)
                Append_Word(features, *item);
        }
        return features;
    }
    return stored;
}

// The features given here are the stored ones, not those Additional_Features derives, so the marks
// are looked for in the profile as well. A combination that no rule describes keeps the stored
// text.
WideString Format_Info(const WideString& format, const WideString& profile, const WideString& features,
                       const WideString& stored) {
    if (format == u"AAC") {
        // The longer names come first, as a profile with "HE-AACv2" also contains "HE-AAC" and
        // would otherwise lose its Parametric Stereo.
        if (Contains(profile, u"HE-AACv2"))
            return u"Advanced Audio Codec Low Complexity with Spectral Band Replication and Parametric Stereo";
        if (Contains(profile, u"HE-AAC"))
            return Contains(profile, u"eSBR")
                       ? u"Advanced Audio Codec Low Complexity with Enhanced Spectral Band Replication"
                       : u"Advanced Audio Codec Low Complexity with Spectral Band Replication";
        if (Contains(profile, u"LC")) return u"Advanced Audio Codec Low Complexity";
    }
    // Comes before the plain AC-3 rules, which would return without the MLP part. E-AC-3 with the
    // profile "MLP FBA / JOC" gives "Enhanced AC-3 with Joint Object Coding + Meridian Lossless
    // Packing FBA".
    if (Contains(format, u"MLP") || Contains(profile, u"MLP")) {
        // Stays empty for a format that is MLP itself, so that the text starts with "Meridian
        // Lossless Packing" and has no " + ".
        WideString info = format == u"AC-3" ? u"Audio Coding 3" : format == u"E-AC-3" ? u"Enhanced AC-3" : u"";
        if (!info.empty()) {
            if (Contains(profile, u"JOC")) info += u" with Joint Object Coding";
            info += u" + ";
        }
        info += u"Meridian Lossless Packing";
        if (format == u"MLP FBA" || Contains(profile, u"MLP FBA")) info += u" FBA";
        if (Contains(profile, u"16-ch")) info += u" with 16-channel presentation";
        return info;
    }
    if (format == u"AC-3" || format == u"E-AC-3") {
        // JOC is tested first because the profile may name E-AC-3 as well, and the next line would
        // then answer without the object coding.
        if (Contains(profile, u"JOC") || Contains(features, u"JOC")) return u"Enhanced AC-3 with Joint Object Coding";
        if (Contains(profile, u"E-AC-3") || Contains(features, u"Dep")) return u"Enhanced AC-3";
    }
    return stored;
}

// AC-3 and E-AC-3: a dependent substream ("Dep") makes the stream E-AC-3; the mark itself is not shown.
WideString Ac3_Format_String(const WideString& format, WideString features) {
    WideString name = format;
    // The features already start with the format name to show, so the stored one, such as "AC-3",
    // must not stand before it.
    if (Begins_With(features, u"E-AC-3")) name.clear();
    const std::size_t dep = features.find(u"Dep");
    if (dep != WideString::npos) {
        if (name == u"AC-3") name = u"E-AC-3";
        // One neighbouring blank goes with the mark, so no double or outer blank remains: AC-3
        // with "Dep JOC" becomes "E-AC-3" and "JOC", joined as "E-AC-3 JOC". With "Dep" alone the
        // answer is "E-AC-3".
        if (dep > 0 && features[dep - 1] == u' ')
            features.erase(dep - 1, 4);
        else if (dep + 3 < features.size() && features[dep + 3] == u' ')
            features.erase(dep, 4);
        else if (features == u"Dep")
            features.clear();
    }
    if (!name.empty() && !features.empty()) name += u' ';
    return name + features;
}

} // namespace

// Must name the same rows as the test in Build_Highest_Format_Text. Format_Level counts for Audio
// only.
bool Is_Highest_Format_Row(StreamKind kind, std::uint64_t field_row) {
    if (kind != StreamKind::General && kind != StreamKind::Audio) return false;
    const Format_Rows& rows = Format_Rows::Of(kind);
    return field_row == rows.Format || field_row == rows.Format_String || field_row == rows.Format_Info ||
           field_row == rows.Format_Commercial || field_row == rows.Format_Commercial_IfAny ||
           field_row == rows.Format_Profile || field_row == rows.Format_AdditionalFeatures ||
           (kind == StreamKind::Audio && field_row == rows.Format_Level);
}

// An empty answer has two meanings that only handled tells apart: left as it was, the field is not
// one of these; set to true, the field is to be shown empty, as with the profile of a DTS stream.
WideString Build_Highest_Format_Text(StreamKind kind, std::uint64_t field_row, const Stream_Value_List& values,
                                     bool& handled) {
    if (kind != StreamKind::General && kind != StreamKind::Audio) return {};
    if (field_row >= values.Row_Count()) return {};
    const Format_Rows& rows = Format_Rows::Of(kind);
    // These three rows are read whatever field is asked, so a value list too short for one of them
    // is left unhandled before any read.
    for (const std::uint64_t needed : {rows.Format, rows.Format_Profile, rows.Format_AdditionalFeatures})
        if (needed == No_Row || needed >= values.Row_Count()) return {};

    const bool is_level = kind == StreamKind::Audio && field_row == rows.Format_Level;
    if (field_row != rows.Format && field_row != rows.Format_String && field_row != rows.Format_Info &&
        field_row != rows.Format_Commercial && field_row != rows.Format_Commercial_IfAny &&
        field_row != rows.Format_Profile && field_row != rows.Format_AdditionalFeatures && !is_level)
        return {};
    handled = true;

    const WideString& format = values.Get_Item(rows.Format);
    const WideString& profile = values.Get_Item(rows.Format_Profile);
    const WideString& features = values.Get_Item(rows.Format_AdditionalFeatures);
    const WideString& stored = values.Get_Item(field_row);

    if (field_row == rows.Format) {
        if (format != u"DTS") return stored;
        WideString answer = stored;
        // "Express" is shown as part of the format: DTS with that profile answers "DTS LBR".
        for (const WideString& item : Split_Items(profile))
            if (item == u"Express") answer += u" LBR";
        return answer;
    }
    if (field_row == rows.Format_String) {
        // The nested calls ask for rows whose branches make no further call, so the recursion ends
        // after one level. Their flag is not needed, as handled is already set.
        bool inner = false;
        const WideString shown_features =
            Build_Highest_Format_Text(kind, rows.Format_AdditionalFeatures, values, inner);
        // AC-3 and E-AC-3 leave here because their features can change the format name itself,
        // which plain joining could not do.
        if (format == u"AC-3" || format == u"E-AC-3") return Ac3_Format_String(format, shown_features);
        WideString answer = Build_Highest_Format_Text(kind, rows.Format, values, inner);
        if (!shown_features.empty()) answer += u' ' + shown_features;
        return answer;
    }
    if (field_row == rows.Format_Info) return Format_Info(format, profile, features, stored);
    if (field_row == rows.Format_Commercial || field_row == rows.Format_Commercial_IfAny) {
        if (format == u"AAC") {
            // "HE-AAC" is contained in both names above it and must stay last.
            if (Contains(profile, u"HE-AAC+eSBR")) return u"HE-AAC eSBR";
            if (Contains(profile, u"HE-AACv2")) return u"HE-AACv2";
            if (Contains(profile, u"HE-AAC")) return u"HE-AAC";
        } else if (format == u"DTS") {
            // A profile that names nothing known, such as "Core" alone, falls back to the stored
            // commercial name.
            WideString name = Dts_Commercial_Name(Split_Items(profile));
            return name.empty() ? stored : name;
        }
        return stored;
    }
    if (field_row == rows.Format_Profile) {
        // For AAC the level is shown in place of the profile, whose content appears through the
        // format and its features; the Audio Format_Level row then answers empty, so the level is
        // not shown twice.
        if (format == u"AAC") return values.Get_Item(rows.Format_Level);
        // Must come before the next AC-3 rule, which would empty a profile that contains "E-AC-3".
        if (format == u"AC-3" && Contains(stored, u"E-AC-3")) return u"Blu-ray Disc";
        if (format == u"DTS") return {};
        // Profile items already shown as part of the format name are not repeated here; a profile
        // with none of these marks is shown as stored.
        if (format == u"AC-3" || format == u"E-AC-3")
            return Contains(stored, u"E-AC-3") || Contains(stored, u"JOC") || Contains(stored, u"MLP") ? WideString()
                                                                                                       : stored;
        if (Begins_With(format, u"MLP")) return {};
        return stored;
    }
    if (is_level) return format == u"AAC" ? WideString() : stored;
    return Additional_Features(format, profile, features);
}

// Splits the layout at blanks, renames each code on its own and joins the codes in the same order.
// Codes are compared whole and by case, which is why the table lists both "CL" and "Cl". "FL FR FC
// SW" gives "L R C LFE".
WideString Build_ChannelLayout_2018_Text(const WideString& layout, const WideString& format) {
    // Channel names of the 2018 revision of the channel-position vocabulary; codes the tables do not name pass
    // unchanged.
    static constexpr std::u16string_view common[][2] = {
        {u"BC", u"Cb"},    {u"BL", u"Lb"},   {u"BR", u"Rb"},   {u"BS", u"Rb"},   {u"CI", u"Bfc"},   {u"CL", u"Ls"},
        {u"CR", u"Rs"},    {u"Ch", u"Tfc"},  {u"Chr", u"Tbc"}, {u"Cl", u"Ls"},   {u"Cr", u"Rs"},    {u"Cs", u"Cb"},
        {u"Cv", u"Tfc"},   {u"Cvr", u"Tbc"}, {u"FC", u"C"},    {u"FL", u"L"},    {u"FLC", u"Lc"},   {u"FR", u"R"},
        {u"FRC", u"Rc"},   {u"LC", u"Lc"},   {u"LI", u"Bfl"},  {u"LS", u"Ls"},   {u"Lfh", u"Tfl"},  {u"Lh", u"Tfl"},
        {u"Lhr", u"Tbl"},  {u"Lhs", u"Tfl"}, {u"Lrh", u"Tbl"}, {u"Lrs", u"Lb"},  {u"Lsc", u"Lscr"}, {u"Lsr", u"Lb"},
        {u"Ltm", u"Tsl"},  {u"Lts", u"Tsl"}, {u"Lv", u"Tfl"},  {u"Lvh", u"Tfl"}, {u"Lvr", u"Tbl"},  {u"Lvss", u"Tsl"},
        {u"Oh", u"Tc"},    {u"Rfh", u"Tfr"}, {u"Rh", u"Tfr"},  {u"Rhr", u"Tbr"}, {u"Rhs", u"Tfr"},  {u"RC", u"Rc"},
        {u"RI", u"Bfr"},   {u"RS", u"Rs"},   {u"Rls", u"Lb"},  {u"Rrh", u"Tbr"}, {u"Rrs", u"Rb"},   {u"Rsc", u"Rscr"},
        {u"Rsr", u"Rb"},   {u"Rtm", u"Tsr"}, {u"Rts", u"Tsr"}, {u"Rv", u"Tfr"},  {u"Rvh", u"Tfr"},  {u"Rvr", u"Tbr"},
        {u"Rvss", u"Tsr"}, {u"S", u"Cb"},    {u"SL", u"Ls"},   {u"SR", u"Rs"},   {u"SW", u"LFE"},   {u"TBC", u"Tbc"},
        {u"TBL", u"Tbl"},  {u"TBR", u"Tbr"}, {u"TC", u"Tc"},   {u"TFC", u"Tfc"}, {u"TFL", u"Tfl"},  {u"TFR", u"Tfr"},
        {u"Ts", u"Tc"},    {u"Vhc", u"Tfc"},
    };
    // Codes that AAC, USAC, MPEG-H 3D Audio and DTS-UHD use with a meaning of their own.
    static constexpr std::u16string_view own[][2] = {
        {u"Cb", u"Bfc"},  {u"Lb", u"Bfl"},  {u"Rb", u"Bfr"},  {u"Ltf", u"Tfl"},
        {u"Rtf", u"Tfr"}, {u"Ltr", u"Tbl"}, {u"Rtr", u"Tbr"},
    };
    const bool special = format == u"AAC" || format == u"USAC" || format == u"MPEG-H 3D Audio" || format == u"DTS-UHD";

    std::vector<WideString> items;
    std::size_t start = 0;
    for (;;) {
        // Two blanks in a row give an empty item, which matches no code and is joined back, so the
        // spacing of the text is kept.
        const std::size_t space = layout.find(u' ', start);
        items.push_back(layout.substr(start, space == WideString::npos ? WideString::npos : space - start));
        if (space == WideString::npos) break;
        start = space + 1;
    }

    bool has_lfe = false;
    std::size_t lfe2 = WideString::npos;
    std::size_t lfe3 = WideString::npos;
    // Only positions are noted here; the renaming below replaces items without moving them, so the
    // positions still hold afterwards.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const WideString& item = items[index];
        if (item == u"LFE") has_lfe = true;
        if (item == u"LFE2" && lfe2 == WideString::npos) lfe2 = index;
        if (item == u"LFE3" && lfe3 == WideString::npos) lfe3 = index;
    }

    for (WideString& item : items) {
        bool renamed = false;
        for (const auto& entry : common)
            if (item == entry[0]) {
                item = entry[1];
                renamed = true;
                // One renaming per code. The search stops at the first match, and renamed keeps
                // the second table away from the result.
                break;
            }
        // The second table reads codes as given, never as renamed: in AAC a given "Cb" becomes
        // "Bfc", while "Cs" has just become "Cb" in its 2018 meaning and must stay so.
        if (!renamed && special)
            for (const auto& entry : own)
                if (item == entry[0]) {
                    item = entry[1];
                    break;
                }
    }
    // Without a first LFE, the second and third are the first and second (the first of each when repeated).
    if (special && !has_lfe && lfe2 != WideString::npos && lfe3 != WideString::npos) {
        // Both codes move down together: in AAC, "L R LFE2 LFE3" gives "L R LFE LFE2". With only
        // one of the two present, or with an LFE of its own, the layout keeps its numbering.
        items[lfe2] = u"LFE";
        items[lfe3] = u"LFE2";
    }

    WideString joined;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index) joined += u' ';
        joined += items[index];
    }
    return joined;
}

// Takes extra fields, known by name and not by a definition row. A value that is no layout comes
// back unchanged with handled left as it was.
WideString Build_Extra_ChannelLayout_2018_Text(StreamKind kind, const WideString& name, const WideString& value,
                                               const WideString& format, bool& handled) {
    if (kind != StreamKind::Audio) return value;
    bool layout = name == u"BedChannelConfiguration";
    // The leading blank is part of the suffix: "Bed ChannelLayout" matches, while "ChannelLayout"
    // alone does not.
    static constexpr std::u16string_view suffix = u" ChannelLayout";
    if (!layout && name.size() >= suffix.size() &&
        std::u16string_view(name).substr(name.size() - suffix.size()) == suffix)
        layout = true;
    // The last word of the name is "Object", "Alt" or "Bed" followed by a number: one object, alternative or bed.
    for (std::u16string_view word : {u"Object", u"Alt", u"Bed"}) {
        if (layout) break;
        // Looks at the first occurrence of the word only. "Alt1 Object3" passes on "Object": a
        // blank stands before it, a digit follows, and no blank comes after.
        const std::size_t found = name.find(word);
        if (found == WideString::npos) continue;
        const std::size_t after = found + word.size();
        // The word must start the name or follow a blank, so a longer word that merely ends in
        // "Object" does not count.
        if (found > 0 && name[found - 1] != u' ') continue;
        if (after >= name.size() || name[after] < u'0' || name[after] > u'9') continue;
        // A later blank means that the name goes on to a property of the object, as in "Object3
        // Position", whose value is no layout.
        if (name.find(u' ', after) != WideString::npos) continue;
        layout = true;
    }
    if (!layout) return value;
    handled = true;
    return Build_ChannelLayout_2018_Text(value, format);
}

} // namespace orbicle
