#include "config/Mpeg4_Audio_Profiles.h"

#include <array>
#include <cstddef>

namespace orbicle {

namespace {

// Profile names by profile number; 0, 19 (unspecified) and 20 (no audio) have none.
constexpr std::size_t Audio_Profile_Count = 21;
constexpr std::array<const char*, Audio_Profile_Count> Audio_Profile_Names = {
    nullptr,
    "Main Audio",
    "Scalable Audio",
    "Speech Audio",
    "Synthesis Audio",
    "High Quality Audio",
    "Low Delay Audio",
    "Natural Audio",
    "Mobile Audio Internetworking",
    "AAC",
    "High Efficiency AAC",
    "High Efficiency AAC v2",
    "Low Delay AAC",
    "Low Delay AAC v2",
    "Baseline MPEG Surround",
    "High Definition AAC",
    "ALS Simple",
    "Baseline USAC",
    "Extended HE AAC",
    nullptr,
    nullptr,
};

constexpr std::uint8_t None = 255;

// ISO/IEC 14496-3, table of audioProfileLevelIndication values: codes 0 to 87, then the entries of 254 (no audio
// profile specified) and 255 (no audio capability required). Codes 61 to 67 and 77 to 79 are reserved.
constexpr std::size_t Listed_Code_Count = 88;
constexpr std::array<Audio_Profile_Level, Listed_Code_Count + 2> Audio_Profile_Levels = {{
    {None, 0},                                                                           // 0x00 reserved
    {1, 1},    {1, 2},    {1, 3},    {1, 4},                                             // 0x01 Main Audio
    {2, 1},    {2, 2},    {2, 3},    {2, 4},                                             // 0x05 Scalable Audio
    {3, 1},    {3, 2},                                                                   // 0x09 Speech Audio
    {4, 1},    {4, 2},    {4, 3},                                                        // 0x0B Synthesis Audio
    {5, 1},    {5, 2},    {5, 3},    {5, 4},    {5, 5},    {5, 6},    {5, 7},    {5, 8}, // 0x0E High Quality Audio
    {6, 1},    {6, 2},    {6, 3},    {6, 4},    {6, 5},    {6, 6},    {6, 7},    {6, 8}, // 0x16 Low Delay Audio
    {7, 1},    {7, 2},    {7, 3},    {7, 4},                                             // 0x1E Natural Audio
    {8, 1},    {8, 2},    {8, 3},    {8, 4},    {8, 5},    {8, 6},               // 0x22 Mobile Audio Internetworking
    {9, 1},    {9, 2},    {9, 4},    {9, 5},                                     // 0x28 AAC
    {10, 2},   {10, 3},   {10, 4},   {10, 5},                                    // 0x2C High Efficiency AAC
    {11, 2},   {11, 3},   {11, 4},   {11, 5},                                    // 0x30 High Efficiency AAC v2
    {12, 1},                                                                     // 0x34 Low Delay AAC
    {14, 1},   {14, 2},   {14, 3},   {14, 4},   {14, 5},   {14, 6},              // 0x35 Baseline MPEG Surround
    {15, 1},                                                                     // 0x3B High Definition AAC
    {16, 1},                                                                     // 0x3C ALS Simple
    {None, 0}, {None, 0}, {None, 0}, {None, 0}, {None, 0}, {None, 0}, {None, 0}, // 0x3D reserved
    {17, 1},   {17, 2},   {17, 3},   {17, 4},                                    // 0x44 Baseline USAC
    {18, 1},   {18, 2},   {18, 3},   {18, 4},                                    // 0x48 Extended HE AAC
    {13, 1},                                                                     // 0x4C Low Delay AAC v2
    {None, 0}, {None, 0}, {None, 0},                                             // 0x4D reserved
    {9, 6},    {9, 7},                                                           // 0x50 AAC
    {10, 6},   {10, 7},                                                          // 0x52 High Efficiency AAC
    {11, 6},   {11, 7},                                                          // 0x54 High Efficiency AAC v2
    {18, 6},   {18, 7},                                                          // 0x56 Extended HE AAC
    {19, 0},                                                                     // 0xFE
    {20, 0},                                                                     // 0xFF
}};

const char* Profile_Name(std::uint8_t profile) {
    return profile < Audio_Profile_Count ? Audio_Profile_Names[profile] : nullptr;
}

} // namespace

Audio_Profile_Level Get_Audio_Profile_Level_Pair(std::uint8_t code) {
    if (code < Listed_Code_Count) return Audio_Profile_Levels[code];
    if (code == 254) return Audio_Profile_Levels[Listed_Code_Count];
    if (code == 255) return Audio_Profile_Levels[Listed_Code_Count + 1];
    return Audio_Profile_Levels[0];
}

std::string Build_Audio_Profile_Level_Text(std::uint8_t profile, std::uint8_t level) {
    const char* name = Profile_Name(profile);
    if (!name) return {};
    std::string text(name);
    if (level != 0) {
        text += "@L";
        text += std::to_string(level);
    }
    return text;
}

std::string Build_Mpeg4_Audio_Profile_Level_Text(std::uint8_t code) {
    Audio_Profile_Level pair = Get_Audio_Profile_Level_Pair(code);
    return Build_Audio_Profile_Level_Text(pair.Profile, pair.Level);
}

std::string Build_Audio_Profile_Level_Code_Text(std::uint8_t profile, std::uint8_t level) {
    unsigned code = 0;
    if (profile == 19)
        code = 254;
    else if (profile == 20)
        code = 255;
    else
        for (std::size_t index = 0; index < Listed_Code_Count; ++index)
            if (Audio_Profile_Levels[index].Profile == profile && Audio_Profile_Levels[index].Level == level) {
                code = static_cast<unsigned>(index);
                break;
            }
    std::string text = std::to_string(code);
    std::string name = Build_Audio_Profile_Level_Text(profile, level);
    if (!name.empty()) text += " (" + name + ")";
    return text;
}

} // namespace orbicle
