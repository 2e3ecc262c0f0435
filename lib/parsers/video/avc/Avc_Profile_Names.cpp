// ITU-T H.264 Annex A profiles and levels, and the AVC-Intra codes of SMPTE RP 2027.
#include "parsers/video/avc/Avc_Profile_Names.h"

namespace orbicle {

namespace {

// The position of a name is part of the interface: Profile_Indices, the literal indexes in
// Profile_Part and the codes from Parse_Avc_Profile_Level_Text all depend on it, so a new name
// belongs at the end. No profile_idc leads to index 6, "High 4:4:4"; it is reached only by index
// or by text.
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
// The names used when no constraint flag selects a narrower one. Two values may share a name: 118
// and 144 both give index 16, "Multiview High".
constexpr Profile_Index Profile_Indices[] = {{44, 10},  {66, 0},   {77, 1},   {83, 12},  {86, 13},  {88, 2},
                                             {100, 3},  {110, 4},  {118, 16}, {122, 5},  {128, 17}, {134, 23},
                                             {135, 25}, {138, 22}, {139, 24}, {144, 16}, {244, 11}};

// Masks for the SPS constraint byte, counted down from constraint_set0_flag in bit 7, so flag n is
// 0x80 >> n.
constexpr std::uint8_t Set1 = 0x40, Set3 = 0x10, Set4 = 0x08, Set5 = 0x04;

// Level codes: major number in the high 4 bits, minor in the low 4 bits, 9 for level 1b.
constexpr std::uint8_t Avc_Level_Codes[] = {0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x30, 0x31, 0x32,
                                            0x40, 0x41, 0x42, 0x50, 0x51, 9,    0x52, 0x60, 0x61, 0x62};
// The header's counts serve as bounds for the lookups below, so a table that grows without its
// count must not compile. Plain sizeof is enough here because the elements are bytes.
static_assert(sizeof(Avc_Level_Codes) == Avc_Level_Count);
static_assert(sizeof(Avc_Profile_Names) / sizeof(Avc_Profile_Names[0]) == Avc_Profile_Name_Count);

// Takes exactly four characters plus the terminator; a literal of another length does not compile.
// "ai12" becomes 0x61693132. The cast to an unsigned byte comes first so that a negative char
// cannot spread its sign into the higher bytes.
constexpr std::uint32_t Avc_Four_CC(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 | static_cast<std::uint8_t>(text[3]);
}

// Wider than what Derive_Avc_Intra_FourCC returns: the ai2 codes are recognised but never derived.
constexpr std::uint32_t Avc_Intra_Codes[] = {
    Avc_Four_CC("AVin"), Avc_Four_CC("ai12"), Avc_Four_CC("ai13"), Avc_Four_CC("ai15"), Avc_Four_CC("ai16"),
    Avc_Four_CC("ai1p"), Avc_Four_CC("ai1q"), Avc_Four_CC("ai22"), Avc_Four_CC("ai23"), Avc_Four_CC("ai25"),
    Avc_Four_CC("ai26"), Avc_Four_CC("ai2p"), Avc_Four_CC("ai2q"), Avc_Four_CC("ai52"), Avc_Four_CC("ai53"),
    Avc_Four_CC("ai55"), Avc_Four_CC("ai56"), Avc_Four_CC("ai5p"), Avc_Four_CC("ai5q")};

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Tests the narrowest flag combinations first and falls through to the plain table. For
// profile_idc 100, flags 0x0C give "Constrained High", 0x08 "Progressive High" and 0x00 "High".
// Moving the table lookup up would hide the narrower names.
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
    // Also reached when set4 is on but matched nothing above: 110 with 0x1C ends here as "High 10
    // Intra", while 110 with 0x18 has already returned "Progressive High 10".
    if (flags & Set3) {
        if (profile_idc == 86) return Avc_Profile_Names[14];
        if (profile_idc == 110) return Avc_Profile_Names[7];
        if (profile_idc == 122) return Avc_Profile_Names[8];
        if (profile_idc == 244) return Avc_Profile_Names[9];
    }
    if ((flags & Set1) && profile_idc == 66) return Avc_Profile_Names[15];
    for (const Profile_Index& entry : Profile_Indices)
        if (entry.Profile_Idc == profile_idc) return Avc_Profile_Names[entry.Index];
    // An unknown profile_idc still yields text, its decimal number.
    return std::to_string(profile_idc);
}

} // namespace

// Either half may be missing: a zero profile_idc leaves out the name and the '@', a zero level_idc
// leaves out everything from the '@' on.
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
    // level_idc is ten times the level: 41 gives "4.1", and 40 gives "4" with no ".0".
    text += std::to_string(level_idc / 10);
    if (level_idc % 10 != 0) {
        text += '.';
        text += std::to_string(level_idc % 10);
    }
    return text;
}

const char* Get_Avc_Profile_Name(std::uint32_t index) {
    return index < Avc_Profile_Name_Count ? Avc_Profile_Names[index] : nullptr;
}

std::string Build_Avc_Level_Text(std::uint32_t index) {
    if (index >= Avc_Level_Count) return {};
    const std::uint8_t code = Avc_Level_Codes[index];
    // Must come before the split into digits, which would turn 9 into "0.9".
    if (code == 9) return "1b";
    std::string text(1, static_cast<char>('0' + (code >> 4)));
    if (code & 0x0F) {
        text += '.';
        text += static_cast<char>('0' + (code & 0x0F));
    }
    return text;
}

std::uint32_t Parse_Avc_Profile_Level_Text(const std::string& text) {
    const std::size_t at = text.find('@');
    const std::string profile = text.substr(0, at);
    std::uint32_t result = 0;
    // The 1 added to the index keeps "Baseline", index 0, distinct from a name that was not found.
    for (std::uint32_t index = 0; index < Avc_Profile_Name_Count; ++index)
        if (profile == Avc_Profile_Names[index]) result = (index + 1) << 8;
    if (at == std::string::npos) return result;
    const std::string level = text.substr(at + 1);
    // "L" and one digit at least: "L4" is level 4 as "L4.1" is level 4.1.
    if (level.size() < 2 || level[0] != 'L' || !Is_Digit(level[1])) return result;
    std::uint8_t code = 0;
    // Tested before the digits, since "L1b" would otherwise be read as level 1.
    if (level.size() >= 3 && level[1] == '1' && level[2] == 'b') {
        code = 9;
    } else {
        code = static_cast<std::uint8_t>((level[1] - '0') << 4);
        if (level.size() >= 4 && level[2] == '.' && Is_Digit(level[3]))
            code = static_cast<std::uint8_t>(code | (level[3] - '0'));
    }
    // Only levels in the table count: "L7" makes code 0x70, matches nothing and leaves the low
    // byte 0.
    for (std::uint32_t index = 0; index < Avc_Level_Count; ++index)
        if (Avc_Level_Codes[index] == code) return result | index;
    return result;
}

// Works in two steps: the class, 50 or 100, comes from the width or else from the bit rate, then
// height, scan type and rounded frame rate pick the code within that class.
std::uint32_t Derive_Avc_Intra_FourCC(std::uint32_t width, std::uint32_t height, std::uint8_t scan_type,
                                      std::uint32_t frame_duration, std::uint32_t time_scale,
                                      std::uint64_t frame_size) {
    std::uint64_t rate = 0;
    unsigned __int128 bit_rate = 0;
    // With no duration both rates stay 0, which avoids a division by zero and matches none of the
    // rules below.
    if (frame_duration != 0) {
        // Rounds to the nearest whole rate so that fractional ones match: 30000 over 1001 gives
        // 61001 / 2002 = 30. The 64-bit operands keep the doubling from overflowing.
        rate = (2 * static_cast<std::uint64_t>(time_scale) + frame_duration) /
               (2 * static_cast<std::uint64_t>(frame_duration));
        // Bits per second, with the division last to keep precision. A 64-bit size times a 32-bit
        // scale can exceed 64 bits, hence the wider type.
        bit_rate = static_cast<unsigned __int128>(frame_size) * time_scale * 8 / frame_duration;
    }
    int avc_class = 0;
    // A listed width outranks the bit rate. For other widths, 250000 bytes per frame at 25 frames
    // per second is 50000000 bits per second, so class 50; above 75000000 it is class 100.
    if (width == 960 || width == 1280 || width == 1440)
        avc_class = 50;
    else if (width == 1920)
        avc_class = 100;
    else if (bit_rate == 0)
        return Avc_Four_CC("AVin");
    else
        avc_class = bit_rate <= 75000000 ? 50 : 100;

    // Any other scan_type leaves both flags false, so no rule can match.
    const bool progressive = scan_type == 1;
    const bool interlaced = scan_type == 2;
    const bool lines_720 = height == 720;
    // 1088 is 1080 rounded up to whole 16-line macroblocks, the height as coded before cropping.
    const bool lines_1080 = height == 1080 || height == 1088;
    if (avc_class == 100) {
        if (lines_720 && progressive && rate == 50) return Avc_Four_CC("ai1p");
        if (lines_720 && progressive && rate == 60) return Avc_Four_CC("ai1q");
        if (lines_1080 && progressive && rate == 50) return Avc_Four_CC("ai12");
        if (lines_1080 && progressive && rate == 60) return Avc_Four_CC("ai13");
        // Interlaced rules accept the rate counted in frames or in fields, 25 or 50 here.
        if (lines_1080 && interlaced && (rate == 25 || rate == 50)) return Avc_Four_CC("ai15");
        if (lines_1080 && interlaced && (rate == 30 || rate == 60)) return Avc_Four_CC("ai16");
    } else {
        // For example, 1440x1080 interlaced at 30000 over 1001 is class 50 with rate 30 and ends
        // at "ai56".
        if (lines_720 && progressive && rate == 50) return Avc_Four_CC("ai5p");
        if (lines_720 && progressive && rate == 60) return Avc_Four_CC("ai5q");
        if (lines_1080 && progressive && rate == 25) return Avc_Four_CC("ai52");
        if (lines_1080 && progressive && rate == 30) return Avc_Four_CC("ai53");
        if (lines_1080 && interlaced && (rate == 25 || rate == 50)) return Avc_Four_CC("ai55");
        if (lines_1080 && interlaced && (rate == 30 || rate == 60)) return Avc_Four_CC("ai56");
    }
    return Avc_Four_CC("AVin");
}

// Accepts every result of Derive_Avc_Intra_FourCC, its "AVin" fallback included. The comparison is
// exact, so letter case matters.
bool Is_Avc_Intra_FourCC(std::uint32_t four_cc) {
    for (const std::uint32_t code : Avc_Intra_Codes)
        if (code == four_cc) return true;
    return false;
}

} // namespace orbicle
