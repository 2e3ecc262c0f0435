// The three texts of a WAVE_FORMAT_EXTENSIBLE speaker mask.
#include "parsers/shared/Wave_Speaker_Masks.h"
#include "parsers/container/riff/File_Riff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace riff_channel_masks_test {

namespace {

struct Mask_Case {
    std::uint32_t Mask;
    const char* Positions;
    const char* Positions2;
    const char* Layout;
};

void PrintTo(const Mask_Case& value, std::ostream* out) {
    *out << "0x" << std::hex << value.Mask;
}

class ChannelMasks : public testing::TestWithParam<Mask_Case> {};

TEST_P(ChannelMasks, GiveThePositionsCountsAndLayout) {
    const Mask_Case& c = GetParam();
    EXPECT_EQ(orbicle::Build_ChannelPositions_FromMask(c.Mask), c.Positions);
    EXPECT_EQ(orbicle::Build_ChannelPositions2_FromMask(c.Mask), c.Positions2);
    EXPECT_EQ(orbicle::Build_ChannelLayout_FromMask(c.Mask), c.Layout);
}

INSTANTIATE_TEST_SUITE_P(
    Riff, ChannelMasks,
    testing::Values(Mask_Case{0x3, "Front: L R", "2/0/0", "FL FR"},
                    Mask_Case{0x3F, "Front: L C R, Back: L R, LFE", "3/0/2.1", "FL FR FC LFE BL BR"},
                    // No front speaker: the side part opens the text.
                    Mask_Case{0x600, ", Side: L R", "0/2/0", "SL SR"},
                    Mask_Case{0x60F, "Front: L C R, Side: L R, LFE", "3/2/0.1", "FL FR FC LFE SL SR"},
                    Mask_Case{0x0, "", "0/0/0", ""},
                    Mask_Case{0x133, "Front: L R, Back: L C R", "2/0/3", "FL FR BL BR BC"},
                    // Wide and top speakers have a layout code but no place in the positions texts.
                    Mask_Case{0x3F8C0, "", "0/0/0", "FLC FRC TC TFL TFC TFR TBL TBC TBR"},
                    // Bits above 17 name no speaker.
                    Mask_Case{0xFFFC0003, "Front: L R", "2/0/0", "FL FR"}));

} // namespace

} // namespace riff_channel_masks_test
