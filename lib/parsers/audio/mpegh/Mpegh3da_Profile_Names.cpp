// ISO/IEC 23008-3 Table 67: mpegh3daProfileLevelIndication.
#include "parsers/audio/mpegh/Mpegh3da_Profile_Names.h"

namespace orbicle {

// Each profile spans five consecutive codes, so dividing by five yields both parts.
std::string Get_Mpegh3da_Profile_Level_Name(std::uint8_t indication) {
    static constexpr const char* Profiles[] = {"Main", "High", "LC", "BL"};
    if (indication == 0) return {};
    if (indication > 20) return std::to_string(indication);
    // For 12, 11 / 5 = 2 and 11 % 5 = 1 give LC@L2.
    return std::string(Profiles[(indication - 1) / 5]) + "@L" + std::to_string(1 + (indication - 1) % 5);
}

} // namespace orbicle
