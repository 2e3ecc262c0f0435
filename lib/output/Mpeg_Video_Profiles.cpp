// MPEG-2 Video profiles and levels (ISO/IEC 13818-2, 8.1 and 8.2) and MPEG-4 Visual profiles and levels
// (ISO/IEC 14496-2, Annex N) as the exports name them.
#include "output/Mpeg_Video_Profiles.h"

#include "core/Orbicle_Internal.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "parsers/video/prores/File_ProRes.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

struct Profile_Row {
    std::u16string_view Profile;
    std::array<std::u16string_view, 6> Levels; // by level number from 1; an empty text has no entry
};

constexpr Profile_Row Mpeg2_Profiles[] = {
    {u"MPEG-2 Video Simple Profile", {u"Main Level"}},
    {u"MPEG-2 Video Main Profile", {u"Low Level", u"Main Level", u"High 1440 Level", u"High Level"}},
    {u"MPEG-2 Video SNR Scalable Profile", {u"Low Level", u"Main Level"}},
    {u"MPEG-2 Video Spatial Scalable Profile", {u"Main Level", u"High 1440 Level", u"High Level"}},
    {u"MPEG-2 Video High Profile", {u"Main Level", u"High 1440 Level", u"High Level"}},
    {u"MPEG-2 Video Multiview Profile", {u"Main Level"}},
    {u"MPEG-2 Video 4:2:2 Profile", {u"Main Level"}},
};

constexpr std::array<std::u16string_view, 6> Levels_0_To_3 = {u"Level 0", u"Level 1", u"Level 2", u"Level 3"};
constexpr std::array<std::u16string_view, 6> Levels_0_To_5 = {u"Level 0", u"Level 1", u"Level 2",
                                                              u"Level 3", u"Level 4", u"Level 5"};
constexpr std::array<std::u16string_view, 6> Levels_1_To_2 = {u"Level 1", u"Level 2"};
constexpr std::array<std::u16string_view, 6> Levels_1_To_3 = {u"Level 1", u"Level 2", u"Level 3"};
constexpr std::array<std::u16string_view, 6> Levels_1_To_4 = {u"Level 1", u"Level 2", u"Level 3", u"Level 4"};

// The N-bit profile (8) is named only with its one level; other profiles answer an unlisted level with the
// profile text alone, and so does it.
constexpr Profile_Row Mpeg4_Profiles[] = {
    {u"MPEG-4 Visual Simple Profile", Levels_0_To_3},
    {u"MPEG-4 Visual Simple Scalable Profile", Levels_1_To_2},
    {u"MPEG-4 Advanced Visual Simple Profile", Levels_0_To_5},
    {u"MPEG-4 Visual Core Profile", Levels_1_To_2},
    {u"MPEG-4 Visual Core-Scalable Profile", Levels_1_To_3},
    {u"MPEG-4 Visual AdvancedCore Profile", Levels_1_To_2},
    {u"MPEG-4 Visual Main Profile", {u"Level 2", u"Level 3", u"Level 4"}},
    {u"MPEG-4 Visual N-bit Profile", {u"Level 2"}},
    {u"MPEG-4 Visual Advanced Real Time Simple Profile", Levels_1_To_4},
    {u"MPEG-4 Visual Advanced Coding Efficiency Profile", Levels_1_To_4},
    {u"MPEG-4 Visual Simple Studio Profile", Levels_1_To_4},
    {u"MPEG-4 Visual Core Studio Profile", Levels_1_To_4},
    {u"MPEG-4 Visual Fine Granularity Scalable Profile", Levels_0_To_5},
    {u"MPEG-4 Simple Face Animation Profile", Levels_1_To_2},
    {u"MPEG-4 Simple FBA Profile", Levels_1_To_2},
    {u"MPEG-4 Basic Animated Texture Profile", Levels_1_To_2},
    {u"MPEG-4 Advanced Scalable Texture Profile", {u"Level 1"}},
    {u"MPEG-4 Visual Advanced Scalable Texture Profile", Levels_1_To_3},
    {u"MPEG-4 Visual Hybrid Profile", Levels_1_To_2},
};

template <std::size_t Size>
WideString From_Table(const Profile_Row (&table)[Size], std::uint32_t profile, std::uint32_t level,
                      std::u16string_view family_name) {
    if (profile == 0 || profile > Size) return WideString(family_name);
    const Profile_Row& row = table[profile - 1];
    WideString name(row.Profile);
    if (level >= 1 && level <= row.Levels.size() && !row.Levels[level - 1].empty()) {
        name += u" @ ";
        name += row.Levels[level - 1];
    }
    return name;
}

// Profile Y names the AVC profile at position Y - 1 of the parser's table.
WideString Avc_Profile_Name(std::uint32_t number) {
    const char* name = number != 0 ? Get_Avc_Profile_Name(number - 1) : nullptr;
    WideString text;
    if (name) text.Decode_Utf8(name);
    return text;
}
// The third number of a family-50 term is the level's position in the AVC level table (level 1 is position 0 and
// has no third number).
WideString Avc_Level_Text(std::uint32_t position) {
    WideString text;
    text.Decode_Utf8(Build_Avc_Level_Text(position));
    return text;
}
// Profile Y names the ProRes profile at position Y - 1 of the parser's table.
WideString ProRes_Profile_Name(std::uint32_t number) {
    WideString text;
    if (number != 0) text.Decode_Utf8(Get_ProRes_Profile_Name(number - 1));
    return text;
}

} // namespace

WideString Describe_Mpeg_Video_Profile(std::uint32_t code, Orbicle_Internal& analysis, std::uint64_t video_stream) {
    const std::uint32_t family = code / 10000;
    const std::uint32_t profile = code % 10000 / 100;
    const std::uint32_t level = code % 100;
    switch (family) {
    case 1:
        return u"MPEG-1 Video";
    case 2:
        return From_Table(Mpeg2_Profiles, profile, level, u"MPEG-2 Video");
    case 3:
        return From_Table(Mpeg4_Profiles, profile, level, u"MPEG-4 Visual");
    case 4:
        return u"JPEG";
    case 5:
        return u"MJPEG";
    case 6:
        return u"JPEG2000";
    case 7:
        return u"H261";
    case 8:
        return u"H263";
    default:
        break;
    }
    WideString name = analysis.Get_Field_By_Name(StreamKind::Video, video_stream, u"Format");
    // A number outside a name table adds nothing.
    if (profile != 0 && family == 50) {
        const WideString profile_name = Avc_Profile_Name(profile);
        if (!profile_name.empty()) {
            name += u' ';
            name += profile_name;
            const WideString level_text = level ? Avc_Level_Text(level) : WideString();
            if (!level_text.empty()) {
                name += u" @ Level ";
                name += level_text;
            }
        }
    } else if (profile != 0 && family == 54) {
        const WideString profile_name = ProRes_Profile_Name(profile);
        if (!profile_name.empty()) {
            name += u' ';
            name += profile_name;
        }
    }
    return name;
}

} // namespace orbicle
