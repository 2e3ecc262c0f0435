// The names of the JPEG 2000 capability value Rsiz: profiles, D-Cinema, broadcast and IMF profiles with their
// levels and sublevels, the High-Throughput flag, and unnamed values in hexadecimal.
#include "parsers/image/Jpeg2000_Profile_Names.h"

#include <gtest/gtest.h>

namespace jpeg2000_profile_names_test {

TEST(Jpeg2000ProfileNames, RsizValues) {
    const struct {
        std::uint32_t Rsiz;
        const char* Name;
    } cases[] = {
        {0, "No restrictions"},
        {1, "Profile-0"},
        {3, "D-Cinema 2k"},
        {7, "Long-term storage"},
        {0x0103, "BCS@L3"},
        {0x020F, "BCM@L15"},
        {0x0306, "BCMR@L6"},
        {0x0308, "308"},
        {0x040B, "IMFS2k@ML11SL0"},
        {0x0512, "IMFS4k@ML2SL1"},
        {1298, "IMFS4k@ML2SL1"},
        {0x09FF, "IMFMR8k@ML15SL15"},
        {0x4000, "HTJ2K"},
        {0x4003, "HTJ2K / D-Cinema 2k"},
        {0x4306, "HTJ2K / BCMR@L6"},
        {0x0A00, "A00"},
        {0x0110, "110"},
        {0x1BFFF, "BFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Get_Jpeg2000_Rsiz_Name(c.Rsiz), c.Name) << c.Rsiz;
    EXPECT_EQ(orbicle::Append_Jpeg2000_Level_Text("X", 0x0512, true), "X@ML2SL1");
    EXPECT_EQ(orbicle::Append_Jpeg2000_Level_Text("X", 0x0512, false), "X@L2");
}

} // namespace jpeg2000_profile_names_test
