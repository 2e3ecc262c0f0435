// Tables of ATSC A/52 (sampling rates, frame sizes, channel arrangements, dialogue and mix levels), ETSI TS 102 366
// (chanmap, EMDF payload ids), the TrueHD/MLP major sync and ETSI TS 103 420 (bed channel assignments).
#include "parsers/audio/ac3/Ac3_Helpers.h"

#include "framework/File__Analyze.h"

#include <array>
#include <cmath>
#include <cstdio>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Compiles the folding path below, which needs x86-64 intrinsics and the GNU-style target
// attribute and CPU test. Other builds use the tables alone and get the same CRC values.
#define TRELVOX_AC3_CRC_CLMUL 1
#endif

namespace orbicle {

namespace {

// N comes from the array type, so the bound follows the table when entries are added. T is deduced
// from both the table and the fallback, so the fallback must have exactly the element type, hence
// the 0u and std::uint16_t{0} at the calls.
template <typename T, std::size_t N> T Ac3_Table_At(const T (&table)[N], std::size_t index, T fallback) {
    return index < N ? table[index] : fallback;
}

// Entry 3 is 0, the same answer as an out-of-range fscod, so a caller has a single value to test
// for "no rate".
constexpr std::uint32_t Ac3_Rates[4] = {48000, 44100, 32000, 0};
constexpr std::uint32_t Ac3_Half_Rates[4] = {24000, 22050, 16000, 0};
// Indexed by frmsizecod / 2: codes 0 and 1 both give 32, codes 36 and 37 both give 640.
constexpr std::uint16_t Ac3_Bit_Rates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                             192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr std::uint8_t Ac3_Channels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
constexpr const char* Ac3_Service_Kinds[8] = {"CM", "ME", "VI", "HI", "D", "C", "E", "VO"};
constexpr const char* Ac3_Service_Kind_Names[8] = {"Complete Main",    "Music and Effects", "Visually Impaired",
                                                   "Hearing Impaired", "Dialogue",          "Commentary",
                                                   "Emergency",        "Voice Over"};
constexpr const char* Ac3_Positions[8] = {"Dual mono",
                                          "Front: C",
                                          "Front: L R",
                                          "Front: L C R",
                                          "Front: L R,   Back: C",
                                          "Front: L C R, Back: C",
                                          "Front: L R,   Side: L R",
                                          "Front: L C R, Side: L R"};
constexpr const char* Ac3_Positions2[8] = {"1+1", "1/0/0", "2/0/0", "3/0/0", "2/1/0", "3/1/0", "2/2/0", "3/2/0"};
constexpr const char* Ac3_Layouts[8] = {"M M", "M", "L R", "L R C", "L R S", "L R C Cs", "L R Ls Rs", "L R C Ls Rs"};
constexpr const char* Ac3_Layouts_Lfe[8] = {"1+1 LFE",   "C LFE",        "L R LFE",       "L R C LFE",
                                            "L R S LFE", "L R C LFE Cs", "L R LFE Ls Rs", "L R C LFE Ls Rs"};
// Bit masks with position 0 at the most significant bit, as Build_Eac3_Channel_Positions_Text
// reads them. acmod 7 is 0xF800, positions 0 to 4 (L C R and the two sides); acmod 4 is 0xA100,
// positions 0, 2 and 7 (L R and back C).
constexpr std::uint16_t Ac3_Default_Chanmaps[8] = {0xA000, 0x4000, 0xA000, 0xE000, 0xA100, 0xE100, 0xB800, 0xF800};
constexpr const char* Ac3_Dsurmod_Texts[4] = {"", "Not Dolby Surround encoded", "Dolby Surround encoded", ""};
constexpr const char* Ac3_Roomtyp_Texts[4] = {"", "Large", "Small", "3"};
constexpr const char* Ac3_Dmixmod_Texts[4] = {"3", "Lt/Rt", "Lo/Ro", "3"};
// Entry 0 belongs to chanmap position 5, so the getter subtracts 5 before the lookup.
constexpr const char* Eac3_Chanmap_Names[10] = {"Lc Rc", "Lrs Rrs", "Cs",  "Ts",      "Lsd Rsd",
                                                "Lw Rw", "Lvh Rvh", "Vhc", "Lts Rts", "LFE2"};
constexpr const char* Emdf_Payload_Names[16] = {"Container End",
                                                "Programme loudness data",
                                                "Programme information",
                                                "E-AC-3 substream structure",
                                                "Dynamic range compression data for portable devices",
                                                "Programme Language",
                                                "External Data",
                                                "Headphone rendering data",
                                                "",
                                                "",
                                                "",
                                                "OAMD",
                                                "",
                                                "Personalized Audio Mix-Graph",
                                                "JOC",
                                                ""};
// The upper four bits of a compr code read as a signed number X, giving (X + 1) x 6.02 dB. Index 7
// is 8 x 6.02 = 48.16; index 8 is X = -8, so -7 x 6.02 = -42.14.
constexpr double Compr_Coarse_Gains[16] = {6.02,   12.04,  18.06, 24.08,  30.1,   36.12,  42.14, 48.16,
                                           -42.14, -36.12, -30.1, -24.08, -18.06, -12.04, -6.02, 0.0};
// The same rule with a signed three-bit X: index 3 gives 24.08, index 4 is X = -4 and gives
// -18.06.
constexpr double Dynrng_Coarse_Gains[8] = {6.02, 12.04, 18.06, 24.08, -18.06, -12.04, -6.02, 0.0};
// Channels per mask bit, in the same bit order as TrueHD_Layout_Names; the two tables must be
// changed together.
constexpr std::uint8_t TrueHD_Pair_Counts[13] = {2, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 1, 1};
constexpr const char* TrueHD_Layout_Names[13] = {"L R", "C",  "LFE",     "Ls Rs", "Tfl Tfr", "Lsc Rsc", "Lb Rb",
                                                 "Cb",  "Tc", "Lsd Rsd", "Lw Rw", "Tfc",     "LFE2"};
// Codes 21 to 31 hold 0, so they answer like a code outside the table.
constexpr std::uint8_t Mlp_Channel_Counts[32] = {1, 2, 3, 4, 3, 4, 5, 3, 4, 5, 4, 5, 6, 4, 5, 4,
                                                 5, 6, 5, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Only codes 0 to 2 have a depth; the other thirteen entries are zero-initialized.
constexpr std::uint8_t Mlp_Bit_Depths[16] = {16, 20, 24};
// Channels covered by each bit of the 10-bit bed mask. The sizes add up to 17, the number of
// entries in Bed_Channel_Names, and their running sum gives the first bit of each group in the
// expanded mask.
constexpr std::uint8_t Bed_Group_Sizes[10] = {2, 1, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr const char* Bed_Channel_Names[17] = {"L",   "R",   "C",   "LFE", "Ls",  "Rs", "Lrs", "Rrs", "Lvh",
                                               "Rvh", "Lts", "Rts", "Lrh", "Rrh", "Lw", "Rw",  "LFE2"};
constexpr const char* Drc_Profile_Names[6] = {"",      "Film Standard", "Film Light", "Music Standard", "Music Light",
                                              "Speech"};

// Syncframe sizes in bytes by frmsizecod / 2 and fscod (48, 44.1, 32 kHz); A/52 table 5.18.
constexpr std::uint16_t Ac3_Frame_Sizes[19][3] = {
    {128, 138, 192},    {160, 174, 240},    {192, 208, 288},    {224, 242, 336},    {256, 278, 384},
    {320, 348, 480},    {384, 416, 576},    {448, 486, 672},    {512, 556, 768},    {640, 696, 960},
    {768, 834, 1152},   {896, 974, 1344},   {1024, 1114, 1536}, {1280, 1392, 1920}, {1536, 1670, 2304},
    {1792, 1950, 2688}, {2048, 2228, 3072}, {2304, 2506, 3456}, {2560, 2786, 3840}};

// CRC-16 of generator x^16 + x^15 + x^2 + 1 (A/52 5.4.1.2), most significant bit first.
constexpr std::array<std::uint16_t, 256> Ac3_Crc_Table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte starts in the top half of the register, and eight shifts push it out. For i =
        // 1, seven shifts give 0x8000 and the eighth drops that bit and leaves 0x8005.
        std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        table[i] = crc;
    }
    return table;
}();

// Advances the register by one byte. The outgoing high byte is combined with the new byte to pick
// the table entry, and the low byte moves up; the index stays below 256 because crc has 16 bits.
std::uint16_t Ac3_Crc_Step(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>((crc << 8) ^ Ac3_Crc_Table[(crc >> 8) ^ byte]);
}

// Ac3_Crc_Slices[k][b]: the CRC of byte b followed by k zero bytes, so that sixteen bytes are folded at once.
constexpr std::array<std::array<std::uint16_t, 256>, 16> Ac3_Crc_Slices = [] {
    std::array<std::array<std::uint16_t, 256>, 16> slices{};
    slices[0] = Ac3_Crc_Table;
    // Each slice is the previous one advanced by one zero byte, the same operation as Ac3_Crc_Step
    // with byte 0. Slice k therefore depends on slice k - 1, and the loop has to run upwards.
    for (std::size_t k = 1; k < 16; ++k)
        for (unsigned i = 0; i < 256; ++i)
            slices[k][i] = static_cast<std::uint16_t>((slices[k - 1][i] << 8) ^ Ac3_Crc_Table[slices[k - 1][i] >> 8]);
    return slices;
}();

} // namespace

std::uint32_t Get_Ac3_Sampling_Rate(std::uint8_t fscod) {
    return Ac3_Table_At(Ac3_Rates, fscod, 0u);
}
std::uint32_t Get_Ac3_Half_Sampling_Rate(std::uint8_t fscod) {
    return Ac3_Table_At(Ac3_Half_Rates, fscod, 0u);
}
std::uint16_t Get_Ac3_Nominal_Bit_Rate(std::uint8_t frmsizecod) {
    return Ac3_Table_At(Ac3_Bit_Rates, frmsizecod / 2u, std::uint16_t{0});
}
std::uint8_t Get_Ac3_Channel_Count(std::uint8_t acmod) {
    return Ac3_Table_At(Ac3_Channels, acmod, std::uint8_t{0});
}
const char* Get_Ac3_Service_Kind(std::uint8_t bsmod, std::uint8_t acmod) {
    // Tested before the table, whose entry 7 is the voice-over text. Get_Ac3_Service_Kind_Name
    // repeats this condition, so both must change together to keep code and name in agreement.
    if (bsmod == 7 && acmod >= 2 && acmod < 8) return "KA";
    return Ac3_Table_At(Ac3_Service_Kinds, bsmod, "");
}
const char* Get_Ac3_Service_Kind_Name(std::uint8_t bsmod, std::uint8_t acmod) {
    if (bsmod == 7 && acmod >= 2 && acmod < 8) return "Karaoke";
    return Ac3_Table_At(Ac3_Service_Kind_Names, bsmod, "");
}
const char* Get_Ac3_Channel_Positions(std::uint8_t acmod) {
    return Ac3_Table_At(Ac3_Positions, acmod, "");
}
const char* Get_Ac3_Channel_Positions2(std::uint8_t acmod) {
    return Ac3_Table_At(Ac3_Positions2, acmod, "");
}
const char* Get_Ac3_Channel_Layout(std::uint8_t acmod, bool lfe) {
    return lfe ? Ac3_Table_At(Ac3_Layouts_Lfe, acmod, "") : Ac3_Table_At(Ac3_Layouts, acmod, "");
}
std::uint16_t Get_Ac3_Default_Chanmap(std::uint8_t acmod) {
    return Ac3_Table_At(Ac3_Default_Chanmaps, acmod, std::uint16_t{0});
}
const char* Get_Ac3_Dsurmod_Text(std::uint8_t dsurmod) {
    return Ac3_Table_At(Ac3_Dsurmod_Texts, dsurmod, "");
}
const char* Get_Ac3_Roomtyp_Text(std::uint8_t roomtyp) {
    return Ac3_Table_At(Ac3_Roomtyp_Texts, roomtyp, "");
}
const char* Get_Ac3_Dmixmod_Text(std::uint8_t dmixmod) {
    return Ac3_Table_At(Ac3_Dmixmod_Texts, dmixmod, "");
}
const char* Get_Eac3_Chanmap_Layout_Name(std::uint8_t position) {
    // Position 5 reads entry 0 and position 14 reads entry 9; positions 0 to 4 and 15 have no name
    // here and give an empty text.
    return position >= 5 ? Ac3_Table_At(Eac3_Chanmap_Names, position - 5u, "") : "";
}
const char* Get_Emdf_Payload_Name(std::uint8_t id) {
    return Ac3_Table_At(Emdf_Payload_Names, id, "");
}
double Get_Ac3_Compr_Gain(std::uint8_t code) {
    // The formula would give 20 x log10(16 / 32) + 6.02, about -0.0006, because the table is
    // rounded to two decimals; returning early makes it exactly 0.
    if (code == 0) return 0;
    // The low four bits are a mantissa from 16/32 to 31/32, the high four pick the coarse gain.
    // Code 0x80 gives -6.02 - 42.14, about -48.16 dB.
    return 20 * std::log10(((code & 15) + 16) / 32.0) + Compr_Coarse_Gains[code >> 4];
}
double Get_Ac3_Dynrng_Gain(std::uint8_t code) {
    if (code == 0) return 0;
    // As for compr, but with five mantissa bits and three coarse bits, so finer steps over a
    // smaller range. Code 0xFF gives 20 x log10(63 / 64) + 0, about -0.14 dB.
    return 20 * std::log10(((code & 31) + 32) / 64.0) + Dynrng_Coarse_Gains[code >> 5];
}
std::uint32_t Get_TrueHD_Sampling_Rate(std::uint8_t code) {
    if (code >= 15) return 0;
    // Bit 3 selects the 44.1 kHz family and the low three bits double the rate: code 10 is 44100
    // << 2 = 176400.
    return ((code & 8) ? 44100u : 48000u) << (code & 7);
}
std::uint32_t Get_TrueHD_Samples_Per_Unit(std::uint64_t rate) {
    // Rates are matched by range, not by exact value, so both families share a branch: 44100 and
    // 48000 give 40, 88200 and 96000 give 80. Below 44100 or above 192000 the answer is 0.
    if (rate >= 44100 && rate <= 48000) return 40;
    if (rate > 48000 && rate <= 96000) return 80;
    if (rate > 96000 && rate <= 192000) return 160;
    return 0;
}
std::uint8_t Get_Mlp_Channel_Count(std::uint8_t code) {
    return Ac3_Table_At(Mlp_Channel_Counts, code, std::uint8_t{0});
}
std::uint8_t Get_Mlp_Bit_Depth(std::uint8_t code) {
    return Ac3_Table_At(Mlp_Bit_Depths, code, std::uint8_t{0});
}

std::uint16_t Get_Ac3_Frame_Size(std::uint8_t frmsizecod, std::uint8_t fscod) {
    const unsigned row = frmsizecod / 2u;
    if (row > 26 || fscod > 3) return 0;
    // This row lies beyond the size table and must be handled before the test for rows above 18,
    // which rejects rows 19 to 25.
    if (row == 26) return fscod == 0 ? 768 : 0; // frmsizecod 52 and 53
    if (row > 18 || fscod == 3) return 0;
    std::uint16_t size = Ac3_Frame_Sizes[row][fscod];
    // At 44.1 kHz the two codes of a row differ by one 16-bit word: frmsizecod 0 is 138 bytes and
    // frmsizecod 1 is 140. At the other rates both codes have the same size.
    if (fscod == 1 && (frmsizecod & 1)) size += 2;
    return size;
}

std::string Build_Mix_Level_Text(std::uint8_t code, float base, float step) {
    if (code == 7) return "-inf";
    char text[32];
    // With base 3 and step 1.5, code 1 gives "1.5" and code 3 gives "-1.5".
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(base) - code * static_cast<double>(step));
    // A tiny negative difference rounds to "-0.0" with one decimal; the sign is dropped so that
    // zero has one spelling.
    if (text[0] == '-' && std::string(text) == "-0.0") return "0.0";
    return text;
}

void Fill_Mix_Level_Field(File__Analyze& parser, std::uint64_t stream_position, std::uint8_t code, float base,
                          float step, const char* name) {
    const std::string text = Build_Mix_Level_Text(code, base, step);
    parser.Fill_Field_By_Name_String(StreamKind::Audio, stream_position, name, text);
    parser.Set_Field_Options(StreamKind::Audio, stream_position, name, "N NT");
    // Kept in a named string because c_str() is used by both calls below. For code 7 the companion
    // text becomes "-inf dB".
    const std::string companion = std::string(name) + "/String";
    parser.Fill_Field_By_Name_String(StreamKind::Audio, stream_position, companion.c_str(), text + " dB");
    parser.Set_Field_Options(StreamKind::Audio, stream_position, companion.c_str(), "Y NTN");
}

std::uint8_t Get_TrueHD_Channel_Count(std::uint16_t mask) {
    unsigned count = 0;
    // Bits 13 to 15 have no entry in the table and do not count. Mask 0x000F gives 2 + 1 + 1 + 2 =
    // 6; all thirteen bits give 20.
    for (unsigned bit = 0; bit < 13; ++bit)
        if (mask & (1u << bit)) count += TrueHD_Pair_Counts[bit];
    return static_cast<std::uint8_t>(count);
}

std::string Build_TrueHD_Channel_Layout_Text(std::uint16_t mask, bool modifier) {
    // A centre on its own is reported as mono, whatever the modifier.
    if (mask == 2) return "M";
    std::string text;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit))) continue;
        if (!text.empty()) text += ' ';
        if (!modifier) {
            // A bit without a name ends the list with a plus sign to show that more channels
            // follow; the separator is already there, so the result reads like "L R +". With the
            // modifier this happens from bit 5 on.
            if (bit >= 13) return text + '+';
            text += TrueHD_Layout_Names[bit];
        } else {
            if (bit >= 5) return text + '+';
            text += bit == 4 ? "Tsl Tsr" : TrueHD_Layout_Names[bit];
        }
    }
    return text;
}

vosk::WideString Build_TrueHD_Channel_Positions2_Text(std::uint16_t mask, bool modifier) {
    const auto b = [mask](unsigned bit) { return (mask >> bit) & 1u; };
    // Pairs weigh two and single channels one. Without the modifier, mask 0x000F gives front 3,
    // side 2, rear 0 and one LFE: "3/2/0.1".
    const unsigned front = 2 * b(0) + b(1);
    const unsigned side = 2 * b(3) + b(7);
    unsigned rear = 2 * b(4);
    if (!modifier) rear += b(11) + 2 * (b(5) + b(6) + b(8) + b(9) + b(10));
    const unsigned lfe = modifier ? 0 : b(2) + b(12);
    const std::string text =
        std::to_string(front) + '/' + std::to_string(side) + '/' + std::to_string(rear) + '.' + std::to_string(lfe);
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Build_TrueHD_Channel_Positions_Text(std::uint16_t mask, bool modifier) {
    const auto has = [mask](unsigned bit) { return ((mask >> bit) & 1u) != 0; };
    std::string text;
    // Bit 0 is the left/right pair and bit 1 the centre, as in the count and the layout.
    if (has(0) && has(1))
        text = "Front: L C R";
    else if (has(1))
        text = "Front: C";
    else if (has(0))
        text = "Front: L, R";
    // The groups from here on follow a fixed reading order, not bit order, with both LFE bits
    // last: mask 0x000F gives "Front: L C R, Side: L R, LFE".
    if (has(3)) text += ", Side: L R";
    if (has(7)) text += ", Back: C";
    if (has(4) && has(11) && modifier) {
        text += ", vh: L C R";
    } else {
        if (has(4) && !modifier) text += ", vh: L R";
        if (has(11)) text += ", vh: C";
    }
    if (has(5)) text += ", c: L R";
    if (has(6)) text += ", Back: L R";
    if (has(8)) text += ", s: T";
    if (has(9)) text += ", sd: L R";
    if (has(10)) text += ", w: L R";
    if (has(2)) text += ", LFE";
    if (has(12)) text += ", LFE2";
    return text;
}

std::uint32_t Expand_Bed_Channel_Mask(std::uint16_t mask) {
    std::uint32_t expanded = 0;
    unsigned position = 0;
    for (unsigned bit = 0; bit < 10; ++bit) {
        if (mask & (1u << bit)) {
            expanded |= 1u << position;
            if (Bed_Group_Sizes[bit] == 2) expanded |= 1u << (position + 1);
        }
        // Advances for clear bits too, since each group owns fixed places in the result. Mask
        // 0x0009 sets group 0 at bits 0 and 1 and group 3 at bits 4 and 5, giving 0x33.
        position += Bed_Group_Sizes[bit];
    }
    return expanded;
}

// Walks the mask from the most significant bit and collects front, side, back and LFE separately,
// so that each is printed once under its heading. Positions 8 to 14 add no text. 0xF801 gives
// "Front: L C R, Side: L R, LFE".
vosk::WideString Build_Eac3_Channel_Positions_Text(std::uint16_t chanmap) {
    std::string front, side, back, lfe;
    for (unsigned position = 0; position < 16; ++position) {
        if (!(chanmap & (0x8000u >> position))) continue;
        switch (position) {
        case 0:
            front += " L";
            break;
        case 1:
            front += " C";
            break;
        case 2:
            front += " R";
            break;
        case 3:
            side += " L";
            break;
        case 4:
            side += " R";
            break;
        case 5: {
            // This pair sits between centre and right, but R was already appended at position 2.
            // It is taken off and put back after the pair, so L C R becomes L C C C R.
            const bool right = front.size() >= 2 && front.compare(front.size() - 2, 2, " R") == 0;
            if (right) front.resize(front.size() - 2);
            front += " C C";
            if (right) front += " R";
            break;
        }
        case 6:
            back += " L R";
            break;
        case 7:
            // Relies on position 6 having been visited first: if its L R is present, the centre is
            // placed between them by replacing the whole text.
            back = back.empty() ? " C" : " L C R";
            break;
        case 15:
            lfe += ", LFE";
            break;
        default:
            break;
        }
    }
    std::string text;
    if (!front.empty()) text = "Front:" + front;
    if (!side.empty()) text += (text.empty() ? "" : ", ") + std::string("Side:") + side;
    if (!back.empty()) text += (text.empty() ? "" : ", ") + std::string("Back:") + back;
    text += lfe;
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Get_Drc_Profile_Name(std::uint8_t profile) {
    if (profile < 6) return Drc_Profile_Names[profile];
    return std::to_string(profile);
}

vosk::WideString Build_Bed_Channel_Names_Text(std::uint32_t mask) {
    // Each bit from 0 to 16 appears once. The order differs from the bit order only in that Lw Rw
    // (14 and 15) come before the pairs at bits 8 to 13.
    static constexpr std::uint8_t Order[17] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 8, 9, 10, 11, 12, 13, 16};
    std::string text;
    for (const std::uint8_t bit : Order)
        if (mask & (1u << bit)) {
            text += Bed_Channel_Names[bit];
            text += ' ';
        }
    // Each name brings a trailing space; the last is removed. An empty mask has none, and pop_back
    // on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

namespace {

// The register is linear in the data: it is folded into the first two bytes of each group of eight, whose
// contributions are then added up.
std::uint16_t Ac3_Crc_By_Tables(std::uint16_t crc, const std::uint8_t* data, std::uint64_t count) {
    for (; count >= 16; count -= 16, data += 16) {
        const auto& t = Ac3_Crc_Slices;
        // A byte followed by k more bytes of the group uses slice k, hence 15 for data[0] down to
        // 0 for data[15]. The old register lines up with the first two bytes and is used up by
        // them, so it enters nowhere else.
        crc = static_cast<std::uint16_t>(
            t[15][data[0] ^ (crc >> 8)] ^ t[14][data[1] ^ (crc & 0xFF)] ^ t[13][data[2]] ^ t[12][data[3]] ^
            t[11][data[4]] ^ t[10][data[5]] ^ t[9][data[6]] ^ t[8][data[7]] ^ t[7][data[8]] ^ t[6][data[9]] ^
            t[5][data[10]] ^ t[4][data[11]] ^ t[3][data[12]] ^ t[2][data[13]] ^ t[1][data[14]] ^ t[0][data[15]]);
    }
    // Runs at most once, as fewer than 16 bytes are left; up to seven then go byte by byte. A
    // count of 0 returns crc unchanged.
    for (; count >= 8; count -= 8, data += 8) {
        const auto& t = Ac3_Crc_Slices;
        crc = static_cast<std::uint16_t>(t[7][data[0] ^ (crc >> 8)] ^ t[6][data[1] ^ (crc & 0xFF)] ^ t[5][data[2]] ^
                                         t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
    }
    for (; count != 0; --count)
        crc = Ac3_Crc_Step(crc, *data++);
    return crc;
}

#if defined(TRELVOX_AC3_CRC_CLMUL)
// x^n mod (x^16 + x^15 + x^2 + 1).
constexpr long long Ac3_Crc_Power(unsigned n) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        // 0x18005 includes the x^16 term, so the XOR clears bit 16 and r fits 16 bits again;
        // Ac3_Crc_Power(16) is 0x8005.
        if (r & 0x10000) r ^= 0x18005;
    }
    return static_cast<long long>(r);
}

// Carry-less folding: a block of 128 bits (the first byte its highest) followed by d bits of message has the
// CRC contribution of its high half times x^(d+64) and its low half times x^d, both taken modulo the polynomial,
// so a block is folded onto the block d bits on by two products of a 64-bit half and a 16-bit constant. Four
// blocks are carried side by side (64 bytes a step), then folded into one, whose 16 bytes and the bytes left go
// through the tables.
#define TRELVOX_CLMUL __attribute__((target("pclmul,ssse3")))

// Reverses the bytes so that the first message byte becomes the highest of the block, matching the
// most-significant-bit-first CRC. The load accepts any alignment.
TRELVOX_CLMUL __m128i Ac3_Crc_Load(const std::uint8_t* at) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

// Selector 0x11 multiplies the two high halves, 0x00 the two low ones, so constants must hold
// x^(d+64) high and x^d low. The products are not reduced: 64 by 16 bits fits well within the
// 128-bit block.
TRELVOX_CLMUL __m128i Ac3_Crc_Fold(__m128i block, __m128i constants, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x11), _mm_clmulepi64_si128(block, constants, 0x00)),
        next);
}

// Needs count of at least 64, as the first four blocks are loaded unconditionally, and a CPU that
// passes Ac3_Crc_Can_Fold. Get_Ac3_Crc checks both.
TRELVOX_CLMUL std::uint16_t Ac3_Crc_By_Folding(std::uint16_t crc, const std::uint8_t* data, std::uint64_t count) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    constexpr long long x576 = Ac3_Crc_Power(576), x512 = Ac3_Crc_Power(512);
    constexpr long long x192 = Ac3_Crc_Power(192), x128 = Ac3_Crc_Power(128);
    const __m128i by_64_bytes = _mm_set_epi64x(x576, x512);
    const __m128i by_16_bytes = _mm_set_epi64x(x192, x128);
    // The register enters as the first two bytes of the message.
    __m128i x0 = _mm_xor_si128(Ac3_Crc_Load(data), _mm_set_epi64x(static_cast<long long>(std::uint64_t(crc) << 48), 0));
    __m128i x1 = Ac3_Crc_Load(data + 16), x2 = Ac3_Crc_Load(data + 32), x3 = Ac3_Crc_Load(data + 48);
    data += 64;
    count -= 64;
    for (; count >= 64; count -= 64, data += 64) {
        x0 = Ac3_Crc_Fold(x0, by_64_bytes, Ac3_Crc_Load(data));
        x1 = Ac3_Crc_Fold(x1, by_64_bytes, Ac3_Crc_Load(data + 16));
        x2 = Ac3_Crc_Fold(x2, by_64_bytes, Ac3_Crc_Load(data + 32));
        x3 = Ac3_Crc_Fold(x3, by_64_bytes, Ac3_Crc_Load(data + 48));
    }
    // x0 holds the earliest bytes, so it is folded 16 bytes forward onto x1, that result onto x2
    // and then onto x3. Another order would give the blocks wrong powers of x.
    __m128i x = Ac3_Crc_Fold(Ac3_Crc_Fold(Ac3_Crc_Fold(x0, by_16_bytes, x1), by_16_bytes, x2), by_16_bytes, x3);
    // At most three whole blocks are left here.
    for (; count >= 16; count -= 16, data += 16)
        x = Ac3_Crc_Fold(x, by_16_bytes, Ac3_Crc_Load(data));
    // _mm_store_si128 requires 16-byte alignment. The bytes are put back into message order
    // because the table code reads the first byte first.
    alignas(16) std::uint8_t block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(x, reverse));
    // The inner call starts from 0 because the incoming register was already mixed into x0. It
    // reduces the block to 16 bits, and the outer call continues with the last 0 to 15 bytes.
    return Ac3_Crc_By_Tables(Ac3_Crc_By_Tables(0, block, 16), data, count);
}

bool Ac3_Crc_Can_Fold() {
    // The CPU is queried once, on first use. The target attribute lets the folding code compile
    // without the build enabling these instructions, so this test must pass before it is called.
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return can;
}
#undef TRELVOX_CLMUL
#endif

} // namespace

std::uint16_t Get_Ac3_Crc(std::uint16_t crc, const std::uint8_t* data, std::uint64_t count) {
#if defined(TRELVOX_AC3_CRC_CLMUL)
    // Shorter input stays with the tables; from 128 bytes on, the four-block loop runs at least
    // once. Both ways return the same register, so a result can be passed back as crc to continue
    // over the next piece of data.
    if (count >= 128 && Ac3_Crc_Can_Fold()) return Ac3_Crc_By_Folding(crc, data, count);
#endif
    return Ac3_Crc_By_Tables(crc, data, count);
}

bool Is_Ac3_Syncframe_Crc_Valid(const std::uint8_t* frame, std::uint64_t size, std::uint8_t bsid) {
    // Also keeps size - 2 and the reads near the end of the frame from running below zero.
    if (size < 4) return false;
    if (bsid <= 9) {
        // crc1 closes the first five eighths of the frame; crc2 the rest, over the last two bytes inverted when
        // crcrsv (the last bit before them) is set.
        const std::uint64_t five_eighths = ((size / 4) + (size / 16)) * 2;
        const bool inverted_tail = size >= 5 && (frame[size - 3] & 1);
        const std::uint64_t end = inverted_tail ? size - 2 : size;
        std::uint16_t crc = 0;
        if (five_eighths >= 2 && five_eighths < end) {
            // Starts after the two-byte sync word. Running the CRC over data together with its own
            // CRC word leaves 0 when they match, so no stored value is compared.
            if (Get_Ac3_Crc(0, frame + 2, five_eighths - 2) != 0) return false;
            crc = Get_Ac3_Crc(0, frame + five_eighths, end - five_eighths);
        } else {
            crc = Get_Ac3_Crc(0, frame + 2, end - 2);
        }
        // The register stopped before the last two bytes, which are now fed in inverted, in frame
        // order, so the zero test below serves both cases.
        if (inverted_tail) {
            crc = Ac3_Crc_Step(crc, static_cast<std::uint8_t>(~frame[size - 2]));
            crc = Ac3_Crc_Step(crc, static_cast<std::uint8_t>(~frame[size - 1]));
        }
        return crc == 0;
    }
    // For bsid above 9 a single CRC covers everything after the sync word, with no split and no
    // inversion.
    return Get_Ac3_Crc(0, frame + 2, size - 2) == 0;
}

} // namespace orbicle
