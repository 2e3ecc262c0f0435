// ITU-T H.264 Annex A profiles and levels.
#include "parsers/video/avc/Avc_Profile_Names.h"

namespace orbicle {

namespace {

constexpr const char* Avc_Profile_Names[] = {"Baseline",
                                             "Main",
                                             "Extended",
                                             "High",
                                             "High 10",
                                             "High 4:2:2",
                                             "High 4:4:4",
                                             "High 10 Intra",
                                             "High 4:2:2 Intra",
                                             "High 4:4:4 Intra",
                                             "CAVLC 4:4:4 Intra",
                                             "High 4:4:4 Predictive",
                                             "Scalable Baseline",
                                             "Scalable High",
                                             "Scalable High Intra",
                                             "Constrained Baseline",
                                             "Multiview High",
                                             "Stereo High",
                                             "Progressive High",
                                             "Constrained High",
                                             "Scalable Constrained Baseline",
                                             "Scalable Constrained High",
                                             "Multiview Depth High",
                                             "MFC High",
                                             "Enhanced Multiview Depth High",
                                             "MFC Depth High",
                                             "Progressive High 10"};

struct Profile_Index {
    std::uint8_t Profile_Idc;
    std::uint8_t Index;
};
constexpr Profile_Index Profile_Indices[] = {{44, 10},  {66, 0},   {77, 1},   {83, 12},  {86, 13},  {88, 2},
                                             {100, 3},  {110, 4},  {118, 16}, {122, 5},  {128, 17}, {134, 23},
                                             {135, 25}, {138, 22}, {139, 24}, {144, 16}, {244, 11}};

constexpr std::uint8_t Set1 = 0x40, Set3 = 0x10, Set4 = 0x08, Set5 = 0x04;

std::string Profile_Part(std::uint8_t profile_idc, std::uint8_t flags) {
    if (flags & Set4) {
        if (flags & Set5) {
            if (profile_idc == 83) return Avc_Profile_Names[20];
            if (profile_idc == 86) return Avc_Profile_Names[21];
            if (profile_idc == 100) return Avc_Profile_Names[19];
        } else {
            if (profile_idc == 100) return Avc_Profile_Names[18];
            if (profile_idc == 110) return Avc_Profile_Names[26];
        }
    }
    if (flags & Set3) {
        if (profile_idc == 86) return Avc_Profile_Names[14];
        if (profile_idc == 110) return Avc_Profile_Names[7];
        if (profile_idc == 122) return Avc_Profile_Names[8];
        if (profile_idc == 244) return Avc_Profile_Names[9];
    }
    if ((flags & Set1) && profile_idc == 66) return Avc_Profile_Names[15];
    for (const Profile_Index& entry : Profile_Indices)
        if (entry.Profile_Idc == profile_idc) return Avc_Profile_Names[entry.Index];
    return std::to_string(profile_idc);
}

} // namespace

std::string Build_Avc_Profile_Level_Text(std::uint8_t profile_idc, std::uint8_t level_idc,
                                         std::uint8_t constraint_flags) {
    std::string text;
    if (profile_idc != 0) text = Profile_Part(profile_idc, constraint_flags);
    if (level_idc == 0) return text;
    if (!text.empty()) text += '@';
    text += 'L';
    if (level_idc == 9 ||
        (level_idc == 11 && (constraint_flags & Set3) && (profile_idc == 66 || profile_idc == 77 || profile_idc == 88)))
        return text + "1b";
    text += std::to_string(level_idc / 10);
    if (level_idc % 10 != 0) {
        text += '.';
        text += std::to_string(level_idc % 10);
    }
    return text;
}

} // namespace orbicle
