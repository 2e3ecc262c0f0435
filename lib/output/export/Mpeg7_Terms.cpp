// MPEG-7 classification-scheme terms (ISO/IEC 15938-5 ContentCS, FileFormatCS, SystemCS, AudioCodingFormatCS,
// VisualCodingFormatCS, TextualCodingFormatCS) chosen from the stream fields, their URNs and names, and the term
// element of the MPEG-7 export.
#include "output/export/Mpeg7_Terms.h"

#include "output/Mpeg_Video_Profiles.h"
#include "output/Output_Node.h"

#include "core/Orbicle_Internal.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "parsers/video/prores/File_ProRes.h"

namespace orbicle {

namespace {

using vosk::WideString;

// A stream number past the count gives empty text instead of a field read, so the term functions
// can ask for audio stream 0 of a file that has none; their comparisons then fail and they fall
// through to their default.
WideString Mpeg7_Term_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* name) {
    if (stream >= analysis.Get_Stream_Count(kind)) return {};
    return analysis.Get_Field_By_Name(kind, stream, name);
}

// The search is case-sensitive and matches anywhere in the text. An empty part is found in every
// text, so callers with optional parts must test for emptiness first.
bool Mpeg7_Contains(const WideString& text, std::u16string_view part) {
    return text.find(part) != WideString::npos;
}

// The dotted form of a term: 30000 "3", 30200 "3.2", 30203 "3.2.3", 30001 "3.0.1".
std::string Mpeg7_Dotted_Term(Mpeg7_Term_Id term) {
    // A term packs three levels in decimal as top * 10000 + second * 100 + third, so the second
    // and third levels must stay below 100 or they would run into the level above. The top level
    // has no such limit: 500000 gives "50".
    std::string text = std::to_string(term / 10000);
    if (term % 10000 != 0) {
        text += '.';
        text += std::to_string(term % 10000 / 100);
        if (term % 100 != 0) {
            text += '.';
            text += std::to_string(term % 100);
        }
    }
    return text;
}

// These three lists are only a fallback for files in which no stream was counted.
// Get_Content_Term_Id and Get_Mpeg7_Content_Kind both read them, so a format added here changes
// both results.
constexpr std::u16string_view Mpeg7_Video_Formats[] = {u"AVI",     u"DV",        u"MPEG-4",       u"MPEG-PS",
                                                       u"MPEG-TS", u"QuickTime", u"Windows Media"};
constexpr std::u16string_view Mpeg7_Audio_Formats[] = {u"MPEG Audio", u"Wave"};
constexpr std::u16string_view Mpeg7_Image_Formats[] = {u"BMP", u"GIF", u"JPEG", u"JPEG 2000", u"PNG", u"TIFF"};

// Tests for equality with one of the values, unlike Mpeg7_Contains: "MPEG-4" must be the whole
// format text. The array is taken by reference so that its size is deduced.
template <std::size_t Size> bool Mpeg7_In(const WideString& text, const std::u16string_view (&values)[Size]) {
    for (const std::u16string_view value : values)
        if (text == value) return true;
    return false;
}

// Brands of MPEG-4 files, by the second level of their FileFormatCS term (1 to 13).
constexpr std::u16string_view Mpeg7_Mp4_Brands[] = {u"isom", u"avc1", u"iso2", u"iso3", u"iso4", u"iso5", u"iso6",
                                                    u"iso7", u"iso8", u"iso9", u"isoa", u"isob", u"isoc"};

// The position plus 1 is the third level of a Wave term, so the order must agree with the numbers
// 1 to 4 chosen from "Format_Settings" in Get_File_Format_Extended_Term_Id.
constexpr const char* Mpeg7_Wave_Header_Kinds[] = {"WAVEFORMAT", "PCMWAVEFORMAT", "WAVEFORMATEX",
                                                   "WAVEFORMATEXTENSIBLE"};

struct Mpeg7_File_Format_Row {
    std::u16string_view Format;
    Mpeg7_Term_Id Term;
};

// Formats whose term follows from the "Format" text alone. Formats are compared for equality, so
// "JPEG" does not catch "JPEG 2000" and the row order is free.
constexpr Mpeg7_File_Format_Row Mpeg7_File_Formats[] = {
    {u"JPEG", 10000},       {u"JPEG 2000", 20000}, {u"MPEG-PS", 30100},        {u"MPEG-TS", 30200}, {u"DV", 60000},
    {u"AVI", 70000},        {u"ZIP", 100000},      {u"BMP", 110000},           {u"GIF", 120000},    {u"PNG", 150000},
    {u"QuickTime", 160000}, {u"TIFF", 180000},     {u"Windows Media", 190000},
};

// These are looked up after the formats above. Their terms are at or over 500000, the bound from
// which Build_Mpeg7_Term_Urn switches to the library's own URN prefix.
constexpr Mpeg7_File_Format_Row Mpeg7_Extended_File_Formats[] = {
    {u"DSF", 540000}, {u"DSDIFF", 550000}, {u"FLAC", 560000}, {u"AIFF", 570000},
    {u"N19", 580000}, {u"SubRip", 590000}, {u"TTML", 600000},
};

struct Mpeg7_Name_Row {
    std::uint32_t Top; // X
    const char16_t* Name;
};

// FileFormatCS names that depend on the top level only. 8, 13, 14, 17 and 20 to 22 are terms of the scheme that no
// rule selects; their names are kept.
constexpr Mpeg7_Name_Row Mpeg7_File_Format_Names[] = {
    {1, u"jpeg"},  {2, u"JPEG 2000"}, {4, u"mp3"},      {6, u"dv"},    {7, u"avi"},  {8, u"bdf"},        {10, u"zip"},
    {11, u"bmp"},  {12, u"gif"},      {13, u"photocd"}, {14, u"ppm"},  {15, u"png"}, {16, u"quicktime"}, {17, u"spiff"},
    {18, u"tiff"}, {19, u"asf"},      {20, u"iff"},     {21, u"miff"}, {22, u"pcx"}, {50, u"mp1"},       {51, u"mp2"},
    {54, u"dsf"},  {55, u"dsdiff"},   {56, u"flac"},    {57, u"aiff"}, {58, u"stl"}, {59, u"srt"},       {60, u"ttml"},
};

// Pairs a complete term with its name. Lookups compare the whole number, so a row for 30000 does
// not name 30100.
struct Mpeg7_Term_Name {
    Mpeg7_Term_Id Term;
    const char16_t* Name;
};

constexpr Mpeg7_Term_Name Mpeg7_Audio_Coding_Names[] = {
    {10000, u"AC3"},
    {20000, u"DTS"},
    {30000, u"MPEG-1 Audio"},
    {30100, u"MPEG-1 Audio Layer I"},
    {30200, u"MPEG-1 Audio Layer II"},
    {30300, u"MPEG-1 Audio Layer III"},
    {40000, u"MPEG-2 Audio"},
    {40100, u"MPEG-2 Audio Low Sampling Rate"},
    {40101, u"MPEG-2 Audio Low Sampling Rate Layer I"},
    {40102, u"MPEG-2 Audio Low Sampling Rate Layer II"},
    {40103, u"MPEG-2 Audio Low Sampling Rate Layer III"},
    {40200, u"MPEG-2 Backward Compatible Multi-Channel"},
    {40201, u"MPEG-2 Backward Compatible Multi-Channel Layer I"},
    {40202, u"MPEG-2 Backward Compatible Multi-Channel Layer II"},
    {40203, u"MPEG-2 Backward Compatible Multi-Channel Layer III"},
    {80000, u"Linear PCM"},
    {500000, u"DSD"},
    {510000, u"DST"},
    {520000, u"FLAC"},
    {530000, u"AAC"},
    {540000, u"WMA"},
};

// ContentCS names; 3 "Scene" and 4.3 "Graphics" are terms no rule selects, kept with their names.
constexpr Mpeg7_Term_Name Mpeg7_Content_Names[] = {
    {10000, u"Audio"}, {20000, u"Audiovisual"}, {30000, u"Scene"}, {40100, u"Image"},
    {40200, u"Video"}, {40300, u"Graphics"},    {500000, u"Text"},
};

// MPEG-2 Video (ISO/IEC 13818-2, 8.1 and 8.2): a profile found anywhere in "Format_Profile" gives the second level,
// then the first level word found gives the third.
struct Mpeg7_Profile_Rule {
    // The text ends in "@" so that a shorter profile name does not match a longer one: "Simple@"
    // is not found in "Simple Scalable@L1".
    std::u16string_view Profile;
    std::array<std::u16string_view, 6> Levels; // third level 1 to 6; empty: none
};

// The row order is data: position plus 1 is the second level, so a new row may only go at the end.
// Levels are looked for in the whole text, profile name included, which is why the Main row asks
// for "@Main": plain "Main" would match its own profile name. "High 1440" stands before "High"
// because it contains it.
constexpr Mpeg7_Profile_Rule Mpeg7_Mpeg2_Profiles[] = {
    {u"Simple@", {u"Main"}},
    {u"Main@", {u"Low", u"@Main", u"High 1440", u"High"}},
    {u"SNR Scalable@", {u"Low", u"Main"}},
    {u"Spatially Scalable@", {u"Main", u"High 1440", u"High"}},
    {u"High@", {u"Main", u"High 1440", u"High"}},
    {u"Multi-view@", {u"Main"}},
    {u"4:2:2@", {u"Main"}},
};

// The third level is the position plus 1, not the number in the text: in this list "L0" gives 1
// and "L5" gives 6.
constexpr std::array<std::u16string_view, 6> Mpeg7_L0_To_L5 = {u"L0", u"L1", u"L2", u"L3", u"L4", u"L5"};
// The entries left out are empty views, which Mpeg7_Profile_Term skips. With this list "L1" gives
// third level 1.
constexpr std::array<std::u16string_view, 6> Mpeg7_L1_To_L2 = {u"L1", u"L2"};
constexpr std::array<std::u16string_view, 6> Mpeg7_L1_To_L3 = {u"L1", u"L2", u"L3"};
constexpr std::array<std::u16string_view, 6> Mpeg7_L1_To_L4 = {u"L1", u"L2", u"L3", u"L4"};

// MPEG-4 Visual (ISO/IEC 14496-2, Annex N): the profile begins "Format_Profile".
constexpr Mpeg7_Profile_Rule Mpeg7_Mpeg4_Profiles[] = {
    {u"Simple@", Mpeg7_L0_To_L5},
    {u"Simple Scalable@", Mpeg7_L1_To_L3},
    {u"Advanced Simple@", Mpeg7_L0_To_L5},
    {u"Core@", Mpeg7_L1_To_L2},
    {u"Core Scalable@", Mpeg7_L1_To_L3},
    {u"Advanced Core@", Mpeg7_L1_To_L2},
    {u"Main@", {u"L2", u"L3", u"L4"}},
    {u"N-bit@", {u"L2"}},
    {u"Advanced Real Time Simple@", Mpeg7_L1_To_L4},
    {u"Advanced Coding Efficiency@", Mpeg7_L1_To_L4},
    {u"Simple Studio@", Mpeg7_L1_To_L4},
    {u"Core Studio@", Mpeg7_L1_To_L4},
    {u"Fine Granularity Scalable@", Mpeg7_L0_To_L5},
    {u"Simple Face Animation@", Mpeg7_L1_To_L2},
    {u"Simple FBA@", Mpeg7_L1_To_L2},
    {u"Basic Animated Texture@", Mpeg7_L1_To_L2},
    {u"Scalable Texture@", {u"L1"}},
    {u"Advanced Scalable Texture@", Mpeg7_L1_To_L3},
    {u"Hybrid@", Mpeg7_L1_To_L2},
};

// Builds a visual term from the family (top level), the row of the matching profile and the
// position of the matching level. The first matching row decides, even when none of its levels is
// found; the term then ends at the second level. With no matching row the bare family is returned,
// for example 30000.
template <std::size_t Size>
Mpeg7_Term_Id Mpeg7_Profile_Term(Mpeg7_Term_Id family, const Mpeg7_Profile_Rule (&rules)[Size],
                                 const WideString& profile, bool at_start) {
    for (std::size_t row = 0; row < Size; ++row) {
        const Mpeg7_Profile_Rule& rule = rules[row];
        const std::size_t at = profile.find(rule.Profile);
        // With at_start the profile must be at position 0, and a failed search (npos) is skipped
        // by the same test. MPEG-4 Visual needs this because "Advanced Simple@L3" also contains
        // "Simple@", whose row comes first.
        if (at_start ? at != 0 : at == WideString::npos) continue;
        // Two traces: "Main@High 1440" in family 2 is row 1, level position 2, so 20000 + 200 + 3
        // = 20203. "Advanced Simple@L3" in family 3 is row 2, level position 3, so 30000 + 300 + 4
        // = 30304.
        Mpeg7_Term_Id term = family * 10000 + static_cast<Mpeg7_Term_Id>(row + 1) * 100;
        for (std::size_t level = 0; level < rule.Levels.size(); ++level)
            if (!rule.Levels[level].empty() && Mpeg7_Contains(profile, rule.Levels[level])) {
                term += static_cast<Mpeg7_Term_Id>(level + 1);
                break;
            }
        return term;
    }
    return family * 10000;
}

// The MPEG audio layer of "Format_Profile" ("Layer 2"): 1, 2, 3, or 0 when it names none.
std::uint32_t Mpeg7_Audio_Layer(const WideString& profile) {
    // The digits are tried in rising order, so a text holding several of them gives the lowest
    // one.
    if (Mpeg7_Contains(profile, u"1")) return 1;
    if (Mpeg7_Contains(profile, u"2")) return 2;
    if (Mpeg7_Contains(profile, u"3")) return 3;
    return 0;
}

} // namespace

// Turns a term into its URN, in three ranges. 0 means that no term was found and gives "unknown"
// under the library's prefix. Terms below 500000 belong to the MPEG-7 scheme and carry 2001: 30200
// ends in ":2001:3.2". Terms from 500000 up are the library's own and carry 2009: 540000 ends in
// ":2009:54".
WideString Build_Mpeg7_Term_Urn(Mpeg7_Term_Id term, std::string_view scheme) {
    std::string urn;
    if (term == 0)
        urn.append(Mpeg7_Extended_Urn_Prefix).append(":cs:").append(scheme).append(":2009:unknown");
    else if (term < 500000)
        urn.append("urn:mpeg:mpeg7:cs:").append(scheme).append(":2001:").append(Mpeg7_Dotted_Term(term));
    else
        urn.append(Mpeg7_Extended_Urn_Prefix)
            .append(":cs:")
            .append(scheme)
            .append(":2009:")
            .append(Mpeg7_Dotted_Term(term));
    WideString text;
    text.Decode_Utf8(urn);
    return text;
}

// ---- ContentCS ----

Mpeg7_Term_Id Get_Content_Term_Id(Orbicle_Internal& analysis, std::uint64_t /*stream*/) {
    // The term describes the whole file, so the stream number is ignored; the parameter keeps the
    // signature in line with the other term functions.
    const std::uint64_t video = analysis.Get_Stream_Count(StreamKind::Video);
    const std::uint64_t audio = analysis.Get_Stream_Count(StreamKind::Audio);
    // Images are tested first: an image together with video or audio makes the file Audiovisual,
    // so an audio file with one picture gives 20000, not 10000. Text counts only when no other
    // kind of stream is present.
    if (analysis.Get_Stream_Count(StreamKind::Image)) return video || audio ? 20000 : 40100;
    if (video) return audio ? 20000 : 40200;
    if (audio) return 10000;
    if (analysis.Get_Stream_Count(StreamKind::Text)) return 500000;
    // No stream was counted, so the container format has to stand in for the content. A format in
    // none of the lists gives 0, the unknown term.
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format");
    if (Mpeg7_In(format, Mpeg7_Video_Formats)) return 40200;
    if (Mpeg7_In(format, Mpeg7_Audio_Formats)) return 10000;
    if (Mpeg7_In(format, Mpeg7_Image_Formats)) return 40100;
    return 0;
}

// A term without a row, such as 0, takes the file extension as its name, which may be empty.
WideString Get_Content_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t /*stream*/) {
    for (const Mpeg7_Term_Name& row : Mpeg7_Content_Names)
        if (row.Term == term) return row.Name;
    return Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"FileExtension");
}

// ---- FileFormatCS ----

Mpeg7_Term_Id Get_File_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t /*stream*/) {
    // Tries the fixed table, then the MPEG Audio layers, then the extended function, which reads
    // "Format" again and handles the formats whose term has lower levels.
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format");
    for (const Mpeg7_File_Format_Row& row : Mpeg7_File_Formats)
        if (format == row.Format) return row.Term;
    if (format == u"MPEG Audio") {
        // Layer 3 files are "mp3"; layer 1 and 2 files get the library's "mp1" and "mp2".
        const WideString profile = Mpeg7_Term_Field(analysis, StreamKind::Audio, 0, u"Format_Profile");
        // Layer 3 is tested before Mpeg7_Audio_Layer is called, because that function prefers the
        // lower digits: a profile text holding both 2 and 3 counts as mp3 here.
        if (Mpeg7_Contains(profile, u"3")) return 40000;
        switch (Mpeg7_Audio_Layer(profile)) {
        case 1:
            return 500000;
        case 2:
            return 510000;
        default:
            return 0;
        }
    }
    return Get_File_Format_Extended_Term_Id(analysis);
}

Mpeg7_Term_Id Get_File_Format_Extended_Term_Id(Orbicle_Internal& analysis) {
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format");
    if (format == u"MPEG-4") {
        // MPEG-4 files with the QuickTime profile get top level 16, the same as the "QuickTime"
        // format in the table, and all others get 5.
        const Mpeg7_Term_Id top =
            Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format_Profile") == u"QuickTime" ? 16 : 5;
        // The two brand fields are joined so that one search covers both. The "/" keeps the end of
        // the first and the start of the second from forming a brand that neither holds.
        const WideString brands = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"CodecID") + u"/" +
                                  Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"CodecID_Compatible");
        Mpeg7_Term_Id second = 0;
        // The table order decides, not the order of brands in the file: "avc1" with the compatible
        // brands "iso2" and "isom" gives second level 1, for "isom".
        for (std::size_t brand = 0; brand < std::size(Mpeg7_Mp4_Brands); ++brand)
            if (Mpeg7_Contains(brands, Mpeg7_Mp4_Brands[brand])) {
                second = static_cast<Mpeg7_Term_Id>(brand + 1);
                break;
            }
        // "mp41" and "mp42" have no number of their own. They count as 1 only when no brand of the
        // table was found, so "mp42" alone gives 50100 and "mp42" with "avc1" gives 50200.
        if (second == 0 && (Mpeg7_Contains(brands, u"mp41") || Mpeg7_Contains(brands, u"mp42"))) second = 1;
        return top * 10000 + second * 100;
    }
    if (format == u"Wave" || format == u"Wave64") {
        Mpeg7_Term_Id top = 53;
        if (format == u"Wave")
            top = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format_Profile") == u"RF64" ? 52 : 9;
        // For the Wave family the second level only tells whether "bext_Present" has any text; its
        // value is not looked at.
        const Mpeg7_Term_Id second =
            Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"bext_Present").empty() ? 0 : 1;
        const WideString settings = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format_Settings");
        Mpeg7_Term_Id third = 0;
        // The longer names must be tested first, since "WaveFormatExtensible" contains
        // "WaveFormatEx", which in turn contains "WaveFormat". Testing "WaveFormat" earlier would
        // give 1 for all three.
        if (Mpeg7_Contains(settings, u"WaveFormatExtensible"))
            third = 4;
        else if (Mpeg7_Contains(settings, u"WaveFormatEx"))
            third = 3;
        else if (Mpeg7_Contains(settings, u"PcmWaveformat"))
            third = 2;
        else if (Mpeg7_Contains(settings, u"WaveFormat"))
            third = 1;
        // A "Wave" file with bext and "PcmWaveformat" gives 9 * 10000 + 1 * 100 + 2 = 90102.
        // Without bext the second level stays 0 while the third may still be set: 90002.
        return top * 10000 + second * 100 + third;
    }
    for (const Mpeg7_File_Format_Row& row : Mpeg7_Extended_File_Formats)
        if (format == row.Format) return row.Term;
    return 0;
}

// The text starts with a space so that it can be appended directly to a name such as "wav". Zero
// and numbers past the table give an empty text, which also guards the index below.
std::string Get_Wave_Header_Kind_Suffix(std::uint32_t kind) {
    if (kind == 0 || kind > std::size(Mpeg7_Wave_Header_Kinds)) return {};
    return std::string(" ") + Mpeg7_Wave_Header_Kinds[kind - 1];
}

// The name depends on how much of the term the caller passes: 90102 gives "bwf PCMWAVEFORMAT",
// 90100 gives "bwf" and 90000 gives "wav".
WideString Get_File_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t /*stream*/) {
    const std::uint32_t top = term / 10000;
    const std::uint32_t second = term % 10000 / 100;
    const std::uint32_t third = term % 100;
    WideString suffix;
    suffix.Decode_Utf8(Get_Wave_Header_Kind_Suffix(third));
    // These cases are the top levels whose name depends on the lower levels. The suffix is worked
    // out for every term but used only by the Wave family, 9, 52 and 53.
    switch (top) {
    case 3:
        return second == 1 ? u"mpeg-ps" : second == 2 ? u"mpeg-ts" : u"mpeg";
    case 5: {
        // The range test must precede the lookup, because second level 0 (no known brand) would
        // index before the table. 50200 gives "mp4 avc1", 50000 just "mp4".
        if (second >= 1 && second <= std::size(Mpeg7_Mp4_Brands))
            return WideString(u"mp4 ") + WideString(Mpeg7_Mp4_Brands[second - 1]);
        return u"mp4";
    }
    case 9:
        return WideString(second == 1 ? u"bwf" : u"wav") + suffix;
    case 52:
        return WideString(second == 1 ? u"mbwf" : u"wav-rf64") + suffix;
    case 53:
        return WideString(u"wave64") + suffix;
    default:
        break;
    }
    // A top level without a row, and term 0, keep the "Format" text of the file, so an
    // unrecognized format still has a readable name.
    if (top != 0)
        for (const Mpeg7_Name_Row& row : Mpeg7_File_Format_Names)
            if (row.Top == top) return row.Name;
    return Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format");
}

// ---- AudioCodingFormatCS ----

Mpeg7_Term_Id Get_Audio_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream) {
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::Audio, audio_stream, u"Format");
    if (format == u"AC-3") return 10000;
    if (format == u"DTS") return 20000;
    if (format == u"MPEG Audio") {
        const WideString version = Mpeg7_Term_Field(analysis, StreamKind::Audio, audio_stream, u"Format_Version");
        // The layer goes to different levels by version. For MPEG-1 it is the second level, so
        // layer 3 gives 30300; for MPEG-2 it is the third level under 4.1, so layer 3 gives 40103.
        // With no layer named the term stays at 30000 or 40000.
        const std::uint32_t layer =
            Mpeg7_Audio_Layer(Mpeg7_Term_Field(analysis, StreamKind::Audio, audio_stream, u"Format_Profile"));
        if (Mpeg7_Contains(version, u"1")) return 30000 + layer * 100;
        // MPEG-2 audio at the low sampling rates of ISO/IEC 13818-3: term 4.1 and the layer.
        if (Mpeg7_Contains(version, u"2")) return layer ? 40100 + layer : 40000;
        return 0;
    }
    if (format == u"PCM") return 80000;
    return Get_Audio_Coding_Format_Extended_Term_Id(analysis, audio_stream);
}

Mpeg7_Term_Id Get_Audio_Coding_Format_Extended_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream) {
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::Audio, audio_stream, u"Format");
    if (format == u"DSD") return 500000;
    if (format == u"DST") return 510000;
    if (format == u"FLAC") return 520000;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "AAC LC" passes as well as "AAC".
    if (format.rfind(u"AAC", 0) == 0) return 530000;
    if (format == u"WMA") return 540000;
    return 0;
}

WideString Get_Audio_Coding_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                             std::uint64_t audio_stream) {
    // Exact rows come first; the divisions further down then drop the lower levels, so 40104 / 100
    // = 401 still finds its branch. What remains, term 0 included, takes the stream's "Format"
    // text.
    for (const Mpeg7_Term_Name& row : Mpeg7_Audio_Coding_Names)
        if (row.Term == term) return row.Name;
    // The MPEG-2 audio terms no row names take the name of their branch.
    if (term / 100 == 401) return u"MPEG-2 Audio Low Sampling Rate";
    if (term / 100 == 402) return u"MPEG-2 Backward Compatible Multi-Channel";
    if (term / 10000 == 4) return u"MPEG-2 Audio";
    return Mpeg7_Term_Field(analysis, StreamKind::Audio, audio_stream, u"Format");
}

// ---- VisualCodingFormatCS ----

Mpeg7_Term_Id Get_Visual_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format");
    const WideString profile = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format_Profile");
    if (format == u"MPEG Video") {
        const WideString version = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format_Version");
        // MPEG-1 video has no lower levels here, so its profile is not used. A version holding
        // neither digit leaves this block, matches no later format and ends as 0 in the extended
        // function.
        if (Mpeg7_Contains(version, u"1")) return 10000;
        if (Mpeg7_Contains(version, u"2")) return Mpeg7_Profile_Term(2, Mpeg7_Mpeg2_Profiles, profile, false);
    }
    if (format == u"MPEG-4 Visual") return Mpeg7_Profile_Term(3, Mpeg7_Mpeg4_Profiles, profile, true);
    if (format == u"JPEG") return 50000;
    if (format == u"JPEG 2000") {
        const WideString codec = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"CodecID");
        // Only the two known codec identifiers get a second level; any other, or an empty one,
        // stays at the general JPEG 2000 term 60000.
        return codec == u"mjp2" ? 60100 : codec == u"mjs2" ? 60200 : 60000;
    }
    if (format == u"H.261") return 70000;
    if (format == u"H.263") return 80000;
    return Get_Visual_Coding_Format_Extended_Term_Id(analysis, video_stream);
}

Mpeg7_Term_Id Get_Visual_Coding_Format_Extended_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format");
    if (format == u"AVC") {
        // Profile 1 + its position, level its 0-based position (level 1 thus has no third level).
        const std::uint32_t code = Parse_Avc_Profile_Level_Text(
            Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format_Profile").Encode_Utf8());
        // The parsed code holds the profile in bits 8 to 15 and the level in bits 0 to 7. 5000 *
        // 100 puts the result at top level 50: profile 2 and level 3 (0x0203) give 5002 * 100 + 3
        // = 500203, that is 50.2.3.
        return (5000 + (code >> 8 & 0xFF)) * 100 + (code & 0xFF);
    }
    if (format == u"HEVC") return 510000;
    if (format == u"WMV") return 520000;
    if (format == u"WMV2") return 530000;
    // The profile index becomes the second level: index 2 gives 540200. An index of 100 or more
    // would spill into top level 55.
    if (format == u"ProRes")
        return 540000 +
               100 * Get_ProRes_Profile_Index(
                         Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Format_Profile").Encode_Utf8());
    return 0;
}

// ---- SystemCS ----

Mpeg7_Term_Id Get_System_Term_Id(Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const WideString standard = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Standard");
    if (standard == u"PAL") return 10000;
    if (standard == u"SECAM") return 20000;
    if (standard == u"NTSC") return 30000;
    return 0;
}

WideString Get_System_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis, std::uint64_t video_stream) {
    // Only the top level is compared. Term 0 returns the "Standard" text itself, so a standard
    // outside the three is still named, and a missing one gives an empty name.
    switch (term / 10000) {
    case 1:
        return u"PAL";
    case 2:
        return u"SECAM";
    case 3:
        return u"NTSC";
    default:
        return Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"Standard");
    }
}

// ---- TextualCodingFormatCS ----

Mpeg7_Term_Id Get_Textual_Coding_Format_Term_Id(Orbicle_Internal& analysis, std::uint64_t text_stream) {
    // All these terms are the library's own, from 500000 up, and have no lower levels. An unlisted
    // format gives 0.
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::Text, text_stream, u"Format");
    if (format == u"N19") return 500000;
    if (format == u"EIA-608") return 510000;
    if (format == u"EIA-708") return 520000;
    if (format == u"SubRip") return 530000;
    if (format == u"Timed Text") return 540000;
    if (format == u"TTML") return 550000;
    return 0;
}

WideString Get_Textual_Coding_Format_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                               std::uint64_t text_stream) {
    // Only formats whose name differs from the "Format" text, or is fixed, have a case. 51 and 52
    // use the default, which returns "EIA-608" and "EIA-708" from the field.
    switch (term / 10000) {
    case 50:
        return u"STL";
    case 53:
        return u"SRT";
    case 54:
        return u"MPEG-4 Part 17 Timed Text";
    case 55:
        return u"TTML";
    default:
        return Mpeg7_Term_Field(analysis, StreamKind::Text, text_stream, u"Format");
    }
}

// ---- Content kind and colour domain ----

WideString Get_Mpeg7_Content_Kind(Orbicle_Internal& analysis) {
    const std::uint64_t images = analysis.Get_Stream_Count(StreamKind::Image);
    const std::uint64_t audio = analysis.Get_Stream_Count(StreamKind::Audio);
    // More than one image outranks every other stream. A single image is looked at only after
    // video and audio, so audio with one picture is "Audio" here although Get_Content_Term_Id
    // gives it the Audiovisual term. Text alone counts as "AudioVisual".
    if (images > 1) return u"Multimedia";
    if (analysis.Get_Stream_Count(StreamKind::Video)) return audio ? u"AudioVisual" : u"Video";
    if (audio) return u"Audio";
    if (images == 1) return u"Image";
    if (analysis.Get_Stream_Count(StreamKind::Text)) return u"AudioVisual";
    const WideString format = Mpeg7_Term_Field(analysis, StreamKind::General, 0, u"Format");
    if (Mpeg7_In(format, Mpeg7_Video_Formats)) return u"Video";
    if (Mpeg7_In(format, Mpeg7_Audio_Formats)) return u"Audio";
    if (Mpeg7_In(format, Mpeg7_Image_Formats)) return u"Image";
    return u"Multimedia";
}

WideString Get_Mpeg7_Color_Domain(Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const WideString sampling = Mpeg7_Term_Field(analysis, StreamKind::Video, video_stream, u"ChromaSubsampling");
    // Any subsampling written as a ratio, such as "4:2:0", means color. Other texts and a missing
    // field give an empty result, not a guess.
    if (Mpeg7_Contains(sampling, u"4:")) return u"color";
    if (sampling == u"Gray") return u"graylevel";
    return {};
}

// ---- Term element ----

Output_Node* Append_Mpeg7_Term_Element(Output_Node& parent, const std::string& element_name, std::string_view scheme,
                                       Mpeg7_Term_Function term_function, Mpeg7_Name_Function name_function,
                                       Orbicle_Internal& analysis, std::uint64_t stream, bool always,
                                       bool full_number) {
    // The element takes one of two shapes. With full_number the href holds the whole term and
    // nothing is nested: 90102 gives "9.1.2". Otherwise the href holds only "9", and the lower
    // levels follow as nested terms "9.1" and "9.1.2", each named through name_function with the
    // term cut to that level.
    const Mpeg7_Term_Id term = term_function(analysis, stream);
    const Mpeg7_Term_Id top = term / 10000;
    const Mpeg7_Term_Id asked = full_number ? term : top * 10000;
    const WideString name = name_function(asked, analysis, stream);
    // This must stay ahead of Append_Child, so that a nameless term leaves the parent unchanged.
    // Callers that do not set always have to expect a null result.
    if (!always && name.empty()) return nullptr;

    Output_Node* element = parent.Append_Child(element_name);
    element->Append_Attribute_Wide("href", Build_Mpeg7_Term_Urn(asked, scheme));
    element->Append_Child_With_Attribute_WideValue("mpeg7:Name", name, "xml:lang", "en");
    const Mpeg7_Term_Id rest = term % 10000;
    if (full_number || rest == 0) return element;

    // The second level is written even when it is 0, because the third is nested in it: 90002
    // gives "9.0" holding "9.0.2".
    const Mpeg7_Term_Id second = rest / 100;
    Output_Node* second_term = element->Append_Child("mpeg7:Term");
    second_term->Append_Attribute("termID", std::to_string(top) + "." + std::to_string(second));
    // term / 100 * 100 clears the third level by integer division, so 90102 asks for the name of
    // 90100. This name is written even if empty, while an empty third-level name is left out.
    second_term->Append_Child_With_Attribute_WideValue("mpeg7:Name", name_function(term / 100 * 100, analysis, stream),
                                                       "xml:lang", "en");
    const Mpeg7_Term_Id third = term % 100;
    if (third != 0) {
        Output_Node* third_term = second_term->Append_Child("mpeg7:Term");
        third_term->Append_Attribute("termID",
                                     std::to_string(top) + "." + std::to_string(second) + "." + std::to_string(third));
        const WideString third_name = name_function(term, analysis, stream);
        if (!third_name.empty())
            third_term->Append_Child_With_Attribute_WideValue("mpeg7:Name", third_name, "xml:lang", "en");
    }
    return element;
}

} // namespace orbicle
