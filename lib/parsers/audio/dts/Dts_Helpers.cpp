// DTS speaker-mask texts, DTS-UHD channel descriptions, the CRC-16 and the core tables (ETSI TS 102 114 clause 5,
// ETSI TS 103 491 clause 6).
#include "parsers/audio/dts/Dts_Helpers.h"

#include <array>

namespace orbicle {

namespace {

// Turns DTS speaker masks into channel counts and display texts, runs the CRC-16 over byte blocks,
// and holds the constant tables that header codes index. The three builders for 16-bit masks test
// the same bits but write different forms: headings, counts and speaker names. The builder for
// 32-bit masks sends nearly every speaker through one lambda that extends the texts and raises a
// counter of the result together. The CRC table is computed at compile time and read by the CRC
// function. Nothing here keeps state between calls, so the functions need no set order.
constexpr std::array<std::uint16_t, 256> Make_Crc16_Ccitt_Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        // Eight shifts push the index byte out of the top of the register, and each 1 that leaves
        // folds in the polynomial. Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts and
        // becomes 0x1021 on the eighth.
        for (int k = 0; k < 8; ++k)
            value = static_cast<std::uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        table[i] = value;
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> Crc16_Ccitt_Table = Make_Crc16_Ccitt_Table();

} // namespace

const Dts_Core_Channel_Texts Dts_Core_Channel_Table[16] = {
    {"Front: C", "1/0/0", "M"},
    {"Front: C C", "2/0/0", "M M"},
    {"Front: L R", "2/0/0", "L R"},
    {"Front: L R", "2/0/0", "L R"},
    {"Front: L R", "2/0/0", "Lt Rt"},
    {"Front: L C R", "3/0/0", "C L R"},
    {"Front: L R, Back: C", "2/1/0", "L R Cs"},
    {"Front: L C R, Back: C", "3/1/0", "C L R Cs"},
    {"Front: L R, Side: L R", "2/2/0", "L R Ls Rs"},
    {"Front: L C R, Side: L R", "3/2/0", "C L R Ls Rs"},
    {"Front: L C C R, Side: L R", "4/2/0", "Cl Cr L R Ls Rs"},
    {"Front: L C R, Side: L R", "3/2/0", "C L R Ls Rs"},
    {"Front: L R, Side: L R, Back: L R", "2/2/2", "C L R Ls Rs Lrs Rrs"},
    {"Front: L C R, Side: L R, Back: L R", "3/2/2", "C L R Ls Rs Lrs Rrs"},
    {"Front: L R, Side: L R, Back: L C C R", "2/2/4", "L R Ls Rs Rls Cs Cs Rrs"},
    {"Front: L C R, Side: L R, Back: L C R", "3/2/3", "C L R Ls Rs Rls Cs Rrs"},
};
// Shares its index with Dts_Core_Channel_Table, so the two must stay in step: row 9 names C L R Ls
// Rs and counts 5.
const std::uint8_t Dts_Core_Channel_Counts[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};

// The code is the index, so 13 gives 48000. A result of 0 has to be caught before it is used as a
// divisor.
const std::uint32_t Dts_Core_Sampling_Rates[16] = {0,     8000, 16000, 32000, 0,     0,     11025, 22050,
                                                   44100, 0,    0,     12000, 24000, 48000, 96000, 192000};
// Codes 0 to 28 carry a rate, for example 15 gives 754500 bits per second; 29 to 31 hold 0.
const std::uint32_t Dts_Core_Bit_Rates[32] = {
    32000,   56000,   64000,   96000,   112000,  128000,  192000,  224000,  256000,  320000, 384000,
    448000,  512000,  576000,  640000,  754500,  960000,  1024000, 1152000, 1280000, 1344000, 1408000,
    1411200, 1472000, 1509750, 1920000, 2048000, 3072000, 3840000, 0,       0,       0};
// Code 3 lies past the end of this array and has to be caught before indexing.
const std::uint32_t Dts_Reference_Clock_Rates[3] = {32000, 44100, 48000};
// Three families that double at each step: codes 0 to 4 start at 8000, 5 to 9 at 22050 and 10 to
// 15 at 12000.
const std::uint32_t Dts_Substream_Sampling_Rates[16] = {8000,  16000,  32000,  64000, 128000, 22050, 44100,  88200,
                                                        176400, 352800, 12000, 24000, 48000,  96000, 192000, 384000};
// Shifting a rate right by its entry gives the base of its family, 8000, 11025 or 12000: code 12
// is 48000 with shift 2, and 48000 >> 2 is 12000.
const std::uint8_t Dts_Substream_Rate_Shifts[16] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};

// Handles one byte per table lookup, most significant bit first. Passing an earlier result as
// crc_register continues that run, so a block may be fed in pieces; a size of 0 returns the
// register unchanged.
std::uint16_t Compute_Crc16_Ccitt(const std::uint8_t* data, std::size_t size, std::uint16_t crc_register) {
    for (std::size_t i = 0; i < size; ++i)
        crc_register = static_cast<std::uint16_t>((crc_register << 8) ^ Crc16_Ccitt_Table[(crc_register >> 8) ^ data[i]]);
    return crc_register;
}

// Appends one heading per speaker group in display order, not bit order, which is why the LFE bits
// are tested last. Mask 0x000F gives "Front: L C R, Side: L R, LFE".
std::string Build_Dts_Channel_Positions_Text(std::uint16_t mask, bool back_centre, bool high_pair) {
    std::string text;
    if ((mask & 0x0003) == 0x0003)
        text += "Front: L C R";
    else if (mask & 0x0001)
        text += "Front: C";
    else if (mask & 0x0002)
        text += "Front: L R";
    if (mask & 0x0004) text += ", Side: L R";
    // The flag and the mask bit share one test, so a back centre reported by both is written once.
    if ((mask & 0x0010) || back_centre) text += ", Back: C";
    // The high pair and the high centre merge into one heading when the mask has both; otherwise
    // each gets its own.
    if ((mask & 0x00A0) == 0x00A0) {
        text += ", High: L C R";
    } else {
        if ((mask & 0x0020) || high_pair) text += ", High: L R";
        if (mask & 0x0080) text += ", High: C";
    }
    if (mask & 0x0800) text += ", Side: L R";
    if (mask & 0x0040) text += ", Back: L R";
    if (mask & 0x0100) text += ", TopCtrSrrd";
    if (mask & 0x0200) text += ", Ctr: L R";
    if (mask & 0x0400) text += ", Wide: L R";
    if (mask & 0x2000) text += ", HiSide: L R";
    if ((mask & 0xC000) == 0xC000) {
        text += ", HiRear: L C R";
    } else {
        if (mask & 0x4000) text += ", HiRear: C";
        if (mask & 0x8000) text += ", HiRear: L R";
    }
    if (mask & 0x0008) text += ", LFE";
    if (mask & 0x1000) text += ", LFE2";
    return text;
}

// Writes front, side and back counts separated by slashes, then dotted counts for the other
// groups. The tests run in the same order as in Build_Dts_Channel_Positions_Text, so the parts of
// both texts line up.
std::string Build_Dts_Channel_Positions2_Text(std::uint16_t mask, bool back_centre, bool high_pair) {
    std::string text;
    if ((mask & 0x0003) == 0x0003)
        text += '3';
    else if (mask & 0x0001)
        text += '1';
    else if (mask & 0x0002)
        text += '2';
    else
        text += '0';
    // The pairs of 0x0800 and 0x0040 append their own "/2" further down, so the "/0" placeholders
    // are left out when either is present. Mask 0x000F gives 3/2/0.1, and 0x004F gives 3/2/2.1.
    const bool rear_pairs = (mask & 0x0840) != 0;
    if (mask & 0x0004)
        text += "/2";
    else if (!rear_pairs)
        text += "/0";
    if ((mask & 0x0010) || back_centre)
        text += "/1";
    else if (!rear_pairs)
        text += "/0";
    if ((mask & 0x00A0) == 0x00A0) {
        text += ".3";
    } else {
        if ((mask & 0x0020) || high_pair) text += ".2";
        if (mask & 0x0080) text += ".2";
    }
    if (mask & 0x0800) text += "/2";
    if (mask & 0x0040) text += "/2";
    if (mask & 0x0100) text += ".1";
    if (mask & 0x0200) text += ".2";
    if (mask & 0x0400) text += ".2";
    if (mask & 0x2000) text += ".2";
    if ((mask & 0xC000) == 0xC000) {
        text += ".3";
    } else {
        if (mask & 0x4000) text += ".1";
        if (mask & 0x8000) text += ".2";
    }
    if (mask & 0x0008) text += ".1";
    if (mask & 0x1000) text += ".1";
    return text;
}

std::string Build_Dts_Channel_Layout_Text(std::uint16_t mask, bool back_centre, bool high_pair) {
    // A lone centre is written as mono, matching row 0 of the core table; with other speakers
    // present the same bit becomes "C".
    if (mask == 0x0001) return "M";
    std::string text;
    // Puts a space before every name but the first, so the tests below need not know which speaker
    // opens the text. They run in bit order: 0x000F gives "C L R Ls Rs LFE".
    const auto add = [&text](const char* name) {
        if (!text.empty()) text += ' ';
        text += name;
    };
    if (mask & 0x0001) add("C");
    if (mask & 0x0002) add("L R");
    if (mask & 0x0004) add("Ls Rs");
    if (mask & 0x0008) add("LFE");
    if ((mask & 0x0010) || back_centre) add("Cs");
    if (mask & 0x0020) add("Lh Rh");
    if ((mask & 0x0040) || high_pair) add("Lsr Rsr");
    if (mask & 0x0080) add("Ch");
    if (mask & 0x0100) add("Oh");
    if (mask & 0x0200) add("Lc Rc");
    if (mask & 0x0400) add("Lw Rw");
    if (mask & 0x0800) add("Lss Rss");
    if (mask & 0x1000) add("LFE2");
    if (mask & 0x2000) add("Lhs Rhs");
    if (mask & 0x4000) add("Chr");
    if (mask & 0x8000) add("Lhr Rhr");
    return text;
}

// Adds 1 or 2 for each set bit: mask 0x000F gives 1 + 2 + 2 + 1 = 6. Bits from 20 up are ignored,
// so the result is at most 32.
int Count_Dts_Speaker_Mask_Channels(std::uint32_t mask) {
    // Bits 0, 3, 4, 7, 8, 12, 14 and 16 are single speakers; the others up to bit 19 are pairs.
    constexpr std::uint32_t singles = 0x00015199;
    int count = 0;
    for (unsigned bit = 0; bit < 20; ++bit)
        if ((mask >> bit) & 1) count += ((singles >> bit) & 1) ? 1 : 2;
    return count;
}

// Here each bit is one speaker, unlike the 16-bit masks where a bit can be a pair, so Total equals
// the number of set bits. Mask 0xA03F gives the layout "L C R LFE Ls Rs Lh Rh", the summary
// "3/2/0.1.2" and a total of 8.
DtsUhd_Channel_Info Build_DtsUhd_Channel_Info(std::uint32_t mask) {
    DtsUhd_Channel_Info info;
    if (mask == 0) return info;
    struct Speaker {
        unsigned Bit;
        const char* Name;
        const char* Letter;
    };
    std::string layout, positions;
    // Writes a heading only if one of its speakers is present, then adds names in list order,
    // which puts left before centre although the bits may run otherwise. The counter comes by
    // reference, so several headings can add to one count: Wide and Center both raise Front.
    const auto group = [&](const char* heading, std::initializer_list<Speaker> speakers, std::int32_t& counter) {
        bool present = false;
        for (const Speaker& s : speakers)
            present = present || ((mask >> s.Bit) & 1);
        if (!present) return;
        positions += heading;
        for (const Speaker& s : speakers) {
            if (!((mask >> s.Bit) & 1)) continue;
            layout += ' ';
            layout += s.Name;
            positions += ' ';
            positions += s.Letter;
            ++counter;
        }
    };
    group(", Front:", {{1, "L", "L"}, {0, "C", "C"}, {2, "R", "R"}}, info.Front);
    // The layout names the LFE channels right after the front, while the positions text names them
    // last; they are therefore tested twice and counted only in the second place.
    if (mask & (1u << 5)) layout += " LFE";
    if (mask & (1u << 16)) layout += " LFE2";
    group(", Side:", {{3, "Ls", "L"}, {4, "Rs", "R"}, {9, "Lss", "L"}, {10, "Rss", "R"}}, info.Side);
    group(", Rear:", {{7, "Lsr", "L"}, {6, "Cs", "C"}, {8, "Rsr", "R"}}, info.Rear);
    group(", LowFront:", {{26, "Lb", "L"}, {25, "Cb", "C"}, {27, "Rb", "R"}}, info.Low_Front);
    group(", High:", {{13, "Lh", "L"}, {14, "Ch", "C"}, {15, "Rh", "R"}}, info.High);
    group(", Wide:", {{17, "Lw", "L"}, {18, "Rw", "R"}}, info.Front);
    group(", TopFront:", {{28, "Ltf", "L"}, {29, "Rtf", "R"}}, info.High);
    if (mask & (1u << 19)) {
        positions += ", TopCtrSrrd";
        layout += " Oh";
        ++info.High;
    }
    group(", Center:", {{11, "Lc", "L"}, {12, "Rc", "R"}}, info.Front);
    group(", TopRear:", {{30, "Ltr", "L"}, {31, "Rtr", "R"}}, info.High);
    group(", HighSide:", {{20, "Lhs", "L"}, {21, "Rhs", "R"}}, info.High);
    group(", HighRear:", {{23, "Lhr", "L"}, {22, "Chr", "C"}, {24, "Rhr", "R"}}, info.High);
    if (mask & (1u << 5)) {
        positions += ", LFE";
        ++info.Lfe;
    }
    if (mask & (1u << 16)) {
        positions += ", LFE2";
        ++info.Lfe;
    }
    // Each part was appended with its separator in front, so one leading space is cut here and one
    // leading comma and space from the positions.
    info.Layout = layout.empty() ? layout : layout.substr(1);
    info.Positions = positions.size() < 2 ? std::string() : positions.substr(2);
    info.Summary = std::to_string(info.Front) + '/' + std::to_string(info.Side) + '/' + std::to_string(info.Rear) +
                   '.' + std::to_string(info.Lfe);
    // The height and low-front counts are added only when they are not zero, so a plain bed keeps
    // the short form, such as 3/2/0.1.
    if (info.High != 0) info.Summary += '.' + std::to_string(info.High);
    if (info.Low_Front != 0) info.Summary += '.' + std::to_string(info.Low_Front);
    info.Total = info.Front + info.Side + info.Rear + info.Lfe + info.High + info.Low_Front;
    return info;
}

} // namespace orbicle
