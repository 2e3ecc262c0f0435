// The texts of a WAVE_FORMAT_EXTENSIBLE speaker mask (dwChannelMask of WAVEFORMATEXTENSIBLE): bit n names one
// speaker position, bit 0 the lowest. Only the 18 positions the format defines are named; higher bits are ignored.
#include "parsers/shared/Wave_Speaker_Masks.h"

#include <array>
#include <string>

namespace orbicle {

namespace {

// The index in this list is the bit number in the mask, so the order must stay: entry 3 is bit 3
// (LFE), entry 9 is bit 9 (SL).
constexpr std::array<const char*, 18> Speaker_Codes = {"FL", "FR", "FC", "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                                       "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

constexpr std::uint32_t Front_Left = 1U << 0;
constexpr std::uint32_t Front_Right = 1U << 1;
constexpr std::uint32_t Front_Center = 1U << 2;
constexpr std::uint32_t Low_Frequency = 1U << 3;
constexpr std::uint32_t Back_Left = 1U << 4;
constexpr std::uint32_t Back_Right = 1U << 5;
constexpr std::uint32_t Back_Center = 1U << 8;
constexpr std::uint32_t Side_Left = 1U << 9;
constexpr std::uint32_t Side_Right = 1U << 10;

// Bits 6, 7 and 11 to 17 belong to none of these three groups, so those speakers appear only in
// the layout text.
constexpr std::uint32_t Front_Bits = Front_Left | Front_Right | Front_Center;
constexpr std::uint32_t Side_Bits = Side_Left | Side_Right;
constexpr std::uint32_t Back_Bits = Back_Left | Back_Right | Back_Center;

int Count_Bits(std::uint32_t bits) {
    int count = 0;
    // Clears the lowest set bit on each pass, so the loop runs once per set bit: 7 becomes 6, then
    // 4, then 0, which counts 3.
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

} // namespace

std::string Build_ChannelPositions_FromMask(std::uint32_t mask) {
    std::string text;
    if (mask & Front_Bits) {
        text += "Front:";
        if (mask & Front_Left) text += " L";
        // Center is written between left and right although its bit is the highest of the three:
        // the text follows the place of the speakers, not the bits.
        if (mask & Front_Center) text += " C";
        if (mask & Front_Right) text += " R";
    }
    if (mask & Side_Bits) {
        text += ", Side:";
        if (mask & Side_Left) text += " L";
        if (mask & Side_Right) text += " R";
    }
    if (mask & Back_Bits) {
        text += ", Back:";
        if (mask & Back_Left) text += " L";
        if (mask & Back_Center) text += " C";
        if (mask & Back_Right) text += " R";
    }
    if (mask & Low_Frequency) text += ", LFE";
    return text;
}

// A mask of 0x63F (bits 0 to 5, 9 and 10) has 3 front, 2 side and 2 back bits and the LFE bit,
// giving "3/2/2.1".
std::string Build_ChannelPositions2_FromMask(std::uint32_t mask) {
    std::string text = std::to_string(Count_Bits(mask & Front_Bits)) + '/' +
                       std::to_string(Count_Bits(mask & Side_Bits)) + '/' +
                       std::to_string(Count_Bits(mask & Back_Bits));
    if (mask & Low_Frequency) text += ".1";
    return text;
}

std::string Build_ChannelLayout_FromMask(std::uint32_t mask) {
    std::string text;
    // The bound is the size of the list, so bits 18 and up are never looked up. 0x63F gives "FL FR
    // FC LFE BL BR SL SR".
    for (std::size_t bit = 0; bit < Speaker_Codes.size(); ++bit) {
        if (!(mask & (1U << bit))) continue;
        if (!text.empty()) text += ' ';
        text += Speaker_Codes[bit];
    }
    return text;
}

void Fill_Speaker_Mask_Fields(File__Analyze& parser, std::uint64_t position, std::uint32_t mask) {
    // Without this return the second text would be filled as "0/0/0".
    if (mask == 0) return;
    parser.Fill_Field_By_Name_String(StreamKind::Audio, position, "ChannelPositions",
                                     Build_ChannelPositions_FromMask(mask));
    parser.Fill_Field_By_Name_String(StreamKind::Audio, position, "ChannelPositions/String2",
                                     Build_ChannelPositions2_FromMask(mask));
    parser.Fill_Field_By_Name_String(StreamKind::Audio, position, "ChannelLayout", Build_ChannelLayout_FromMask(mask));
}

} // namespace orbicle
