// EBU AudioCompressionCodeCS and VideoCompressionCodeCS terms of a stream.
#include "output/export/Ebu_Compression_Codes.h"

#include "core/Orbicle_Internal.h"

#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

bool Ebu_Contains(const WideString& text, std::u16string_view part) {
    return text.find(part) != WideString::npos;
}

// A text shorter than the prefix gives false without throwing, since compare clamps the length it
// reads from position 0.
bool Ebu_Starts_With(const WideString& text, std::u16string_view part) {
    return text.compare(0, part.size(), part) == 0;
}

// One profile of a scheme's family: the profile's code with its levels numbered from 1 in the order they are
// tested; the first level found wins.
struct Ebu_Profile_Row {
    std::u16string_view Profile;
    // A code is family * 10000 + profile * 100 + level. The row's own code leaves the last two
    // digits at 00, so that the level can be added to them.
    Ebu_Compression_Code Code;
    // Unused places stay empty and end the list, so a row must not have a gap. The order sets the
    // level numbers and also which token is tested first: "High 1440" has to stand before "High",
    // which is part of it.
    std::u16string_view Levels[6];
};

// The tokens are looked for in the whole profile text, the part before the "@" included. This is
// why the Main row of MPEG-2 lists "@Main": a plain "Main" would be found in the profile's own
// name. "Main@High 1440" fails on "Low" and "@Main", matches the third token and gives 20200 + 3 =
// 20203.
Ebu_Compression_Code Ebu_Level_Code(const WideString& profile, const Ebu_Profile_Row& row) {
    // The number is the token's place in the row, not the digit in its name: "Simple@L3" is the
    // fourth token after L0, L1 and L2 and gives 30104, while "Main@L2" of MPEG-4 gives 30701.
    Ebu_Compression_Code level = 1;
    for (const std::u16string_view token : row.Levels) {
        // An empty token would be found in every text, so the loop must stop here before testing
        // it.
        if (token.empty()) break;
        if (Ebu_Contains(profile, token)) return row.Code + level;
        ++level;
    }
    // The profile is known but its level is not listed: the code stays at the profile, as 20700
    // for "4:2:2@High".
    return row.Code;
}

// MPEG-2 video (ISO/IEC 13818-2 profiles and levels).
constexpr Ebu_Profile_Row Ebu_Mpeg2_Rows[] = {
    {u"Simple@", 20100, {u"Main"}},
    {u"Main@", 20200, {u"Low", u"@Main", u"High 1440", u"High"}},
    {u"SNR Scalable@", 20300, {u"Low", u"Main"}},
    {u"Spatially Scalable@", 20400, {u"Main", u"High 1440", u"High"}},
    {u"High@", 20500, {u"Main", u"High 1440", u"High"}},
    {u"Multi-view@", 20600, {u"Main"}},
    {u"4:2:2@", 20700, {u"Main"}},
};

// MPEG-4 Visual (ISO/IEC 14496-2 profiles); the Simple row stands first and is matched on its own.
constexpr Ebu_Profile_Row Ebu_Mpeg4_Rows[] = {
    {u"Simple@", 30100, {u"L0", u"L1", u"L2", u"L3", u"L4", u"L5"}},
    {u"Simple Scalable@", 30200, {u"L1", u"L2", u"L3"}},
    {u"Advanced Simple@", 30300, {u"L0", u"L1", u"L2", u"L3", u"L4", u"L5"}},
    {u"Core@", 30400, {u"L1", u"L2"}},
    {u"Core Scalable@", 30500, {u"L1", u"L2", u"L3"}},
    {u"Advanced Core@", 30600, {u"L1", u"L2"}},
    {u"Main@", 30700, {u"L2", u"L3", u"L4"}},
    {u"N-bit@", 30800, {u"L2"}},
    {u"Advanced Real Time Simple@", 30900, {u"L1", u"L2", u"L3", u"L4"}},
    {u"Advanced Coding Efficiency@", 31000, {u"L1", u"L2", u"L3", u"L4"}},
    {u"Simple Studio@", 31100, {u"L1", u"L2", u"L3", u"L4"}},
    {u"Core Studio@", 31200, {u"L1", u"L2", u"L3", u"L4"}},
    {u"Fine Granularity Scalable@", 31300, {u"L0", u"L1", u"L2", u"L3", u"L4", u"L5"}},
    {u"Simple Face Animation@", 31400, {u"L1", u"L2"}},
    {u"Simple FBA@", 31500, {u"L1", u"L2"}},
    {u"Basic Animated Texture@", 31600, {u"L1", u"L2"}},
    {u"Scalable Texture@", 31700, {u"L1"}},
    {u"Advanced Scalable Texture@", 31800, {u"L1", u"L2", u"L3"}},
    {u"Hybrid@", 31900, {u"L1", u"L2"}},
};

// The first row whose profile name occurs anywhere in the text wins; a profile that no row matches
// gives the bare family code.
Ebu_Compression_Code Ebu_Mpeg2_Video_Code(const WideString& profile) {
    for (const Ebu_Profile_Row& row : Ebu_Mpeg2_Rows) {
        bool matches = Ebu_Contains(profile, row.Profile);
        if (row.Code == 20400) {
            // "Spatially Scalable", then an "@" anywhere after it.
            const std::size_t at = profile.find(u"Spatially Scalable");
            // 18 is the length of "Spatially Scalable", so the search for the "@" begins right
            // behind the name and other text may stand between the two.
            matches = at != WideString::npos && profile.find(u'@', at + 18) != WideString::npos;
        }
        if (matches) return Ebu_Level_Code(profile, row);
    }
    return 20000;
}

// Rows are matched at the start of the text, unlike those of MPEG-2: "Advanced Simple@L3" also
// contains "Simple@" and would otherwise get a code of the Simple profile.
Ebu_Compression_Code Ebu_Mpeg4_Visual_Code(const WideString& profile) {
    if (profile.size() >= 7 && Ebu_Starts_With(profile, Ebu_Mpeg4_Rows[0].Profile))
        return Ebu_Level_Code(profile, Ebu_Mpeg4_Rows[0]);
    for (std::size_t index = 1; index < std::size(Ebu_Mpeg4_Rows); ++index)
        if (Ebu_Starts_With(profile, Ebu_Mpeg4_Rows[index].Profile))
            return Ebu_Level_Code(profile, Ebu_Mpeg4_Rows[index]);
    return 30000;
}

// Gives the layer in the hundreds, ready to be added to a family code. The digit may stand
// anywhere in the profile, and 0 for a text without 1, 2 or 3 leaves the sum at the family.
Ebu_Compression_Code Ebu_Mpeg_Audio_Layer(const WideString& profile) {
    if (Ebu_Contains(profile, u"1")) return 100;
    if (Ebu_Contains(profile, u"2")) return 200;
    if (Ebu_Contains(profile, u"3")) return 300;
    return 0;
}

} // namespace

// Formats other than MPEG Audio are compared whole and have a fixed code. MPEG Audio is built from
// two more fields: a version with "1" and a profile with "2" give 70000 + 200 = 70200. An unlisted
// format, or MPEG Audio whose version has neither digit, gives 0.
Ebu_Compression_Code Get_Ebu_Audio_Compression_Code(Orbicle_Internal& analysis, std::uint64_t audio_stream) {
    const WideString format = analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Format");
    if (format == u"AC-3") return 40200;
    if (format == u"E-AC-3") return 40300;
    if (format == u"Dolby E") return 40600;
    if (format == u"DTS") return 50000;
    if (format == u"PCM") return 110000;
    if (format != u"MPEG Audio") return 0;
    const WideString version = analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Format_Version");
    const WideString profile = analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Format_Profile");
    // The version is tested for "1" first, so a text holding both digits counts as version 1.
    if (Ebu_Contains(version, u"1")) return 70000 + Ebu_Mpeg_Audio_Layer(profile);
    if (Ebu_Contains(version, u"2")) return 90000 + Ebu_Mpeg_Audio_Layer(profile);
    return 0;
}

// Works back from the numbers that Get_Ebu_Audio_Compression_Code gives: 70200 splits into family
// 7 and profile 2, "MPEG-1 Audio Layer II". The stream is read only for families without a name
// here, such as 11 for PCM or 0, which show their Format field.
vosk::WideString Get_Ebu_Audio_Compression_Name(Ebu_Compression_Code code, Orbicle_Internal& analysis,
                                                std::uint64_t audio_stream) {
    const Ebu_Compression_Code family = code / 10000;
    const Ebu_Compression_Code profile = code / 100 % 100;
    static constexpr const char16_t* Mpeg1_Layers[] = {u"MPEG-1 Audio Layer I", u"MPEG-1 Audio Layer II",
                                                       u"MPEG-1 Audio Layer III"};
    static constexpr const char16_t* Mpeg2_Layers[] = {u"MPEG-2 Audio Layer I", u"MPEG-2 Audio Layer II",
                                                       u"MPEG-2 Audio Layer III"};
    switch (family) {
    case 4:
        if (profile == 2) return WideString(u"AC3");
        if (profile == 3) return WideString(u"E-AC3");
        if (profile == 6) return WideString(u"Dolby E");
        return WideString(u"Dolby");
    case 5:
        return WideString(u"DTS");
    case 7:
        // The layer tables start at index 0 for layer 1; the range test keeps profile 0, a code
        // without a layer, from reaching below them.
        return WideString(profile >= 1 && profile <= 3 ? Mpeg1_Layers[profile - 1] : u"MPEG-1 Audio");
    case 9:
        return WideString(profile >= 1 && profile <= 3 ? Mpeg2_Layers[profile - 1] : u"MPEG-2 Audio");
    default:
        return analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Format");
    }
}

// Only the MPEG formats look at the profile, and JPEG 2000 is told apart by its CodecID. An
// unlisted format gives 0, as does MPEG Video whose version has neither "1" nor "2".
Ebu_Compression_Code Get_Ebu_Video_Compression_Code(Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const WideString format = analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"Format");
    if (format == u"MPEG Video") {
        const WideString version = analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"Format_Version");
        if (Ebu_Contains(version, u"1")) return 10000;
        if (Ebu_Contains(version, u"2"))
            return Ebu_Mpeg2_Video_Code(analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"Format_Profile"));
        return 0;
    }
    if (format == u"MPEG-4 Visual")
        return Ebu_Mpeg4_Visual_Code(analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"Format_Profile"));
    if (format == u"JPEG") return 50000;
    if (format == u"JPEG 2000") {
        const WideString codec = analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"CodecID");
        if (codec == u"mjp2") return 60100;
        if (codec == u"mjs2") return 60200;
        return 60000;
    }
    if (format == u"H.261") return 70000;
    if (format == u"H.263") return 80000;
    return 0;
}

// Writes the code as dotted numbers and drops trailing zero parts: 20203 becomes "2.2.3", 70200
// "7.2" and 110000 "11". A code of 0 becomes "0", not an empty text.
std::string Ebu_Compression_Code_Text(Ebu_Compression_Code code) {
    std::string text = std::to_string(code / 10000);
    // Tests profile and level together, so a level under profile 0 would still keep its middle
    // part, as in "1.0.3" for 10003.
    if (code % 10000 != 0) {
        text += '.';
        text += std::to_string(code / 100 % 100);
        if (code % 100 != 0) {
            text += '.';
            text += std::to_string(code % 100);
        }
    }
    return text;
}

} // namespace orbicle
