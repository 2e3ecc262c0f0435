/*
 * Names an Rsiz value by testing the flag first, then exact values, then ranges, then the high
 * byte; what matches nothing is written as hexadecimal. The naming function calls itself at most
 * once, for the value left under the High-Throughput flag. Both tables are constant and no state
 * is kept between calls.
 */
#include "parsers/image/Jpeg2000_Profile_Names.h"

#include <array>

namespace orbicle {

namespace {

constexpr std::uint32_t Jpeg2000_High_Throughput_Bit = 0x4000;

// The named values below 0x0100 (ISO/IEC 15444-1, Table A.10).
constexpr std::array<const char*, 8> Jpeg2000_Base_Profiles = {
    "No restrictions",      "Profile-0",         "Profile-1", "D-Cinema 2k", "D-Cinema 4k", "D-Cinema 2k Scalable",
    "D-Cinema 4k Scalable", "Long-term storage",
};

// The IMF profiles by the high byte, 0x04 to 0x09 (ISO/IEC 15444-1 Amd. 8).
constexpr std::array<const char*, 6> Jpeg2000_Imf_Profiles = {"IMFS2k",  "IMFS4k",  "IMFS8k",
                                                              "IMFMR2k", "IMFMR4k", "IMFMR8k"};

// Digits are taken from the low end and put in front, without padding: 0x0A00 gives "A00". The
// loop runs once even for 0, which gives "0" and not an empty text.
std::string Jpeg2000_Hexadecimal(std::uint32_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

} // namespace

std::string Append_Jpeg2000_Level_Text(std::string text, std::uint32_t rsiz, bool imf) {
    text += imf ? "@ML" : "@L";
    text += std::to_string(rsiz & 0xF);
    if (imf) {
        text += "SL";
        text += std::to_string((rsiz >> 4) & 0xF);
    }
    return text;
}

std::string Get_Jpeg2000_Rsiz_Name(std::uint32_t rsiz) {
    rsiz &= 0xFFFF;
    // 0x4306 gives "HTJ2K / BCMR@L6", while 0x4000 alone stays "HTJ2K" without "No restrictions"
    // after it. Clearing the bit ends the recursion.
    if (rsiz & Jpeg2000_High_Throughput_Bit) {
        std::string text = "HTJ2K";
        if (rsiz != Jpeg2000_High_Throughput_Bit)
            text += " / " + Get_Jpeg2000_Rsiz_Name(rsiz & ~Jpeg2000_High_Throughput_Bit);
        return text;
    }
    if (rsiz < Jpeg2000_Base_Profiles.size()) return Jpeg2000_Base_Profiles[rsiz];
    if (rsiz == 0x0306) return "BCMR@L6";
    if (rsiz == 0x0307) return "BCMR@L7";
    if (rsiz >= 0x0100 && rsiz <= 0x010F) return Append_Jpeg2000_Level_Text("BCS", rsiz, false);
    if (rsiz >= 0x0200 && rsiz <= 0x020F) return Append_Jpeg2000_Level_Text("BCM", rsiz, false);
    const std::uint32_t family = rsiz >> 8;
    // The bounds keep the table index within 0 to 5: 0x0512 takes entry 1 and becomes
    // "IMFS4k@ML2SL1".
    if (family >= 0x04 && family <= 0x09)
        return Append_Jpeg2000_Level_Text(Jpeg2000_Imf_Profiles[family - 0x04], rsiz, true);
    return Jpeg2000_Hexadecimal(rsiz);
}

} // namespace orbicle
