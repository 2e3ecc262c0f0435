// ITU-T H.265 and H.266 profile, tier and level names.
#include "parsers/video/hevc/Hevc_Profile_Names.h"

#include <iterator>

namespace orbicle {

// The table index is the profile_idc itself, with index 0 as a placeholder, so entries must stay
// in code order; inserting one in the middle would rename the profiles after it.
const char* Get_Hevc_Profile_Name(std::uint8_t profile_idc) {
    static constexpr const char* Names[] = {"",
                                            "Main",
                                            "Main 10",
                                            "Main Still",
                                            "Format Range",
                                            "High Throughput",
                                            "Multiview Main",
                                            "Scalable Main",
                                            "3D Main",
                                            "Screen Content",
                                            "Scalable Format Range"};
    // The bound comes from the table's own size: 10 is the last valid index and 11 already takes
    // the fallback.
    return profile_idc < std::size(Names) ? Names[profile_idc] : "";
}

const char* Get_Hevc_Tier_Name(std::uint8_t tier_flag) {
    return tier_flag == 0 ? "Main" : "High";
}

// The codes are sparse, so a linear search over code and name pairs replaces direct indexing. The
// result is a std::string because the fallback is built at run time: code 3 has no entry and gives
// "3".
std::string Get_Vvc_Profile_Name(std::uint8_t profile_idc) {
    struct Entry {
        std::uint8_t Code;
        const char* Name;
    };
    static constexpr Entry Names[] = {{1, "Main 10"},
                                      {2, "Main 12"},
                                      {10, "Main 12 Intra"},
                                      {17, "Multilayer Main 10"},
                                      {33, "Main 10 4:4:4"},
                                      {34, "Main 12 4:4:4"},
                                      {35, "Main 16 4:4:4"},
                                      {42, "Main 12 4:4:4 Intra"},
                                      {43, "Main 16 4:4:4 Intra"},
                                      {49, "Multilayer Main 10 4:4:4"},
                                      {65, "Main 10 Still Picture"},
                                      {66, "Main 12 Still Picture"},
                                      {97, "Main 10 4:4:4 Still Picture"},
                                      {98, "Main 12 4:4:4 Still Picture"},
                                      {99, "Main 16 4:4:4 Still Picture"}};
    for (const Entry& entry : Names)
        if (entry.Code == profile_idc) return entry.Name;
    return std::to_string(profile_idc);
}

std::string Get_Vvc_Level_Text(std::uint8_t level_idc) {
    // Inverts level_idc = 16 x major + 3 x minor: 102 gives 102 / 16 = 6 and 6 / 3 = 2, so "6.2".
    // Integer division drops a remainder, so 84 reads "5.1" just as 83 does.
    return std::to_string(level_idc / 16) + "." + std::to_string((level_idc % 16) / 3);
}

std::string Build_Vvc_Profile_Level_Text(std::uint8_t profile_idc, std::uint8_t level_idc, bool tier_flag) {
    const bool has_profile = profile_idc != 0 && profile_idc != 255;
    std::string text;
    if (has_profile) text = Get_Vvc_Profile_Name(profile_idc);
    if (level_idc != 0 && level_idc != 255) {
        // The separator depends on the profile, so that a level alone starts with "L" and not with
        // "@".
        if (has_profile) text += '@';
        text += 'L';
        text += Get_Vvc_Level_Text(level_idc);
        text += '@';
        text += tier_flag ? "High" : "Main";
    }
    return text;
}

} // namespace orbicle
