// QuickTime channel labels and layouts (QuickTime File Format, "Audio channel layout atom"; Core Audio's channel
// layout tags) and Auro-Cx channel layouts.
#include "parsers/container/mpeg4/Mpeg4_Channel_Names.h"

#include <bit>
#include <iterator>

namespace orbicle {

namespace {

// Turns channel descriptions into text in two ways. Predefined layout numbers are looked up in a
// constant table through Find_Layout, and both layout getters return pointers into its string
// literals. Bit masks go through Add_Group, which writes one titled group of places per call, so
// the order of the calls is the order of the groups in the text. Single labels and the named Auro
// layouts are plain switches. Nothing here keeps state, and values without a name give an empty
// string, a number or null, depending on the function.
struct Layout_Names {
    const char* Positions;
    // Keeps the channel order, which Positions does not. Rows 121 to 124 share one Positions text
    // and differ only here, in where C and LFE stand among the channels.
    const char* Layout;
};

// The row index plus 100 is the layout number, as the trailing numbers show. A row inserted or
// removed in the middle would shift the names of the layouts after it, so new layouts can only go
// at the end, without gaps.
constexpr Layout_Names Layouts[] = {
    {"Front: C", "C"},                                                                         // 100
    {"Front: L R", "L R"},                                                                     // 101
    {"Front: L R (Headphones)", "L R"},                                                        // 102
    {"Front: L R (Matrix)", "Lt Rt"},                                                          // 103
    {"Front: C S", "M S"},                                                                     // 104
    {"Front: X Y", "X Y"},                                                                     // 105
    {"Front: L R (Binaural)", "L R"},                                                          // 106
    {"Front: W X Y Z", "W X Y Z"},                                                             // 107
    {"Front: L R, Side: L R", "L R Ls Rs"},                                                    // 108
    {"Front: L C R, Back: L R", "L R Lrs Rrs C"},                                              // 109
    {"Front: L C R, Back: L C R", "L R Lrs Rrs C Cs"},                                         // 110
    {"Front: L C R, Side: L R, Back: L C R", "L R Lrs Rrs C Cs Ls Rs"},                        // 111
    {"Front: L R, TopFront: L R, Back: L R, TopRear: L R", "L R Lrs Rrs Vhl Vhr Vhlrs Vhrrs"}, // 112
    {"Front: L C R", "L R C"},                                                                 // 113
    {"Front: L C R", "C L R"},                                                                 // 114
    {"Front: L C R, Back: C", "L R C Cs"},                                                     // 115
    {"Front: L C R, Back: C", "C L R Cs"},                                                     // 116
    {"Front: L C R, Side: L R", "L R C Ls Rs"},                                                // 117
    {"Front: L C R, Side: L R", "L R Ls Rs C"},                                                // 118
    {"Front: L C R, Side: L R", "L C R Ls Rs"},                                                // 119
    {"Front: L C R, Side: L R", "C L R Ls Rs"},                                                // 120
    {"Front: L C R, Side: L R, LFE", "L R C LFE Ls Rs"},                                       // 121
    {"Front: L C R, Side: L R, LFE", "L R Ls Rs C LFE"},                                       // 122
    {"Front: L C R, Side: L R, LFE", "L C R Ls Rs LFE"},                                       // 123
    {"Front: L C R, Side: L R, LFE", "C L R Ls Rs LFE"},                                       // 124
    {"Front: L C R, Side: L R, Back: C, LFE", "L R C LFE Ls Rs Cs"},                           // 125
    {"Front: L Lc C Rc R, Side: L R, LFE", "L R C LFE Ls Rs Lc Rc"},                           // 126
    {"Front: L Lc C Rc R, Side: L R, LFE", "C Lc Rc L R Ls Rs LFE"},                           // 127
    {"Front: L C R, Side: L R, Back: L R, LFE", "L R C LFE Ls Rs Lrs Rrs"},                    // 128
    {"Front: L Lc C Rc R, Side: L R, LFE", "L R Ls Rs C LFE Lc Rc"},                           // 129
    {"Front: L C R, Side: L R, LFE, Front: L R (Matrix)", "L R C LFE Ls Rs Lt Rt"},            // 130
    {"Front: L R, Back: C", "L R Cs"},                                                         // 131
    {"Front: L R, Side: L R", "L R Ls Rs"},                                                    // 132
    {"Front: L R, LFE", "L R LFE"},                                                            // 133
    {"Front: L R, Back: C, LFE", "L R LFE Cs"},                                                // 134
    {"Front: L R, Side: L R, LFE", "L R LFE Ls Rs"},                                           // 135
    {"Front: L C R, LFE", "L R C LFE"},                                                        // 136
    {"Front: L C R, Back: C, LFE", "L R C LFE Cs"},                                            // 137
    {"Front: L R, Back: L R, LFE", "L R Ls Rs LFE"},                                           // 138
    {"Front: L C R, Side: L R, Back: C", "L R Ls Rs C Cs"},                                    // 139
    {"Front: L C R, Side: L R, Back: L R", "L R Ls Rs C Lrs Rrs"},                             // 140
    {"Front: L C R, Side: L R, Back: C", "C L R Ls Rs Cs"},                                    // 141
    {"Front: L C R, Side: L R, Back: C, LFE", "C L R Ls Rs Cs LFE"},                           // 142
    {"Front: L C R, Side: L R, Back: L R", "C L R Ls Rs Lrs Rrs"},                             // 143
    {"Front: L C R, Side: L R, Back: L C R", "C L R Ls Rs Lrs Rrs Cs"},                        // 144
    {"Front: Lw L C R Rw, TopFront: L C R, Side: L R, Back: L C Cd R, LFE: L R",
     "L R C Vhc Lsd Rsd Ls Rs Vhl Vhr Lw Rw Csd Cs LFE1 LFE2"}, // 145
    {"Front: Lw L Lc C Rc R Rw, TopFront: L C R, Side: L R, Back: L C Cd R, LFE: L R, HI, VI, Haptic",
     "L R C Vhc Lsd Rsd Ls Rs Vhl Vhr Lw Rw Csd Cs LFE1 LFE2 Lc Rc HI VI Haptic"}, // 146
};

const Layout_Names* Find_Layout(std::uint16_t layout) {
    // The upper bound follows the table size: with 47 rows, 100 to 146 are accepted and 147 gives
    // null. The lower bound must be tested too, because the subtraction below would otherwise give
    // a negative index.
    if (layout < 100 || layout >= 100 + std::size(Layouts)) return nullptr;
    return &Layouts[layout - 100];
}

// The value is 64 bits wide so that one helper serves the 16-bit Auro masks, the 32-bit bitmaps
// and the 64-bit label sets. The bit number must stay below 64, as a larger shift is undefined.
bool Bit(std::uint64_t value, unsigned bit) {
    return ((value >> bit) & 1) != 0;
}

// A group of places: its title when any of its bits is set, then each set bit's letter in the order given.
void Add_Group(std::string& text, std::uint64_t value, const char* title, std::initializer_list<unsigned> bits,
               std::initializer_list<const char*> letters, bool comma_when_not_empty) {
    // The title may only be written once a bit is known to be set, so the bits are scanned twice:
    // first to decide on the group, then to write its letters.
    bool any = false;
    for (const unsigned b : bits)
        any = any || Bit(value, b);
    if (!any) return;
    // Callers that pass false carry the separator inside their title instead.
    if (comma_when_not_empty && !text.empty()) text += ", ";
    text += title;
    auto letter = letters.begin();
    // Bits and letters are walked in parallel, so the letter advances for unset bits too. With
    // bits {0, 2, 1}, letters L C R and value 0x3, bit 0 gives L, bit 2 is skipped along with C,
    // and bit 1 gives R. The letters list must be at least as long as the bits list.
    for (const unsigned b : bits) {
        if (Bit(value, b)) text += *letter;
        ++letter;
    }
}

} // namespace

std::string Get_Chan_Label_Name(std::uint32_t label) {
    switch (label) {
    // Label 0 gives an empty text, unlike other unnamed labels, which come back as numbers.
    case 0:
        return "";
    case 1:
        return "L";
    case 2:
        return "R";
    case 3:
        return "C";
    case 4:
        return "LFE";
    case 5:
        return "Ls";
    case 6:
        return "Rs";
    case 7:
        return "Lc";
    case 8:
        return "Rc";
    case 9:
        return "Cs";
    case 10:
        return "Lsd";
    case 11:
        return "Rsd";
    case 12:
        return "Tcs";
    case 13:
        return "Vhl";
    case 14:
        return "Vhc";
    case 15:
        return "Vhr";
    case 16:
    case 17:
    case 18:
        return "Trs";
    case 33:
        return "Lrs";
    case 34:
        return "Rrs";
    case 35:
        return "Lw";
    case 36:
        return "Rw";
    case 37:
        return "LFE2";
    case 38:
        return "Lt";
    case 39:
        return "Rt";
    case 40:
        return "HearingImpaired";
    case 41:
        return "Narration";
    case 42:
        return "M";
    case 43:
        return "DialogCentricMix";
    case 44:
        return "CenterSurroundDirect";
    case 45:
        return "Haptic";
    case 200:
        return "W";
    case 201:
    case 206:
        return "X";
    case 202:
    case 207:
        return "Y";
    case 203:
        return "Z";
    case 204:
        return "M";
    case 205:
        return "S";
    case 301:
        return "HeadphonesLeft";
    case 302:
        return "HeadphonesRight";
    case 304:
        return "ClickTrack";
    case 305:
        return "ForeignLanguage";
    case 400:
        return "Discrete";
    default:
        break;
    }
    // Labels with 1 in the upper 16 bits carry a channel number in the lower 16: 0x10003 becomes
    // "Discrete-3". Anything else without a name is written in decimal, so 303 becomes "303".
    if ((label >> 16) == 1) return "Discrete-" + std::to_string(label & 0xFFFF);
    return std::to_string(label);
}

std::string Get_Chan_Bitmap_Positions(std::uint32_t bitmap) {
    // The separators stand as written even when nothing precedes them.
    std::string text;
    // The bit numbers are listed in reading order, left, centre, right, and not in ascending
    // order. A bitmap of 0x3F gives "Front: L C R, Back: L R, LFE". Bits that no group lists leave
    // no trace in the text.
    Add_Group(text, bitmap, "Front:", {0, 2, 1}, {" L", " C", " R"}, false);
    Add_Group(text, bitmap, ", Side:", {9, 10}, {" L", " R"}, false);
    Add_Group(text, bitmap, ", Back:", {4, 8, 5}, {" L", " C", " R"}, false);
    if (Bit(bitmap, 3)) text += ", LFE";
    return text;
}

std::string Get_Chan_Label_Positions(std::uint64_t labels) {
    std::string text;
    // The bit numbers are the label numbers of Get_Chan_Label_Name, one higher than the matching
    // bits of the channel bitmap for these places. Labels 1 to 6 together, 0x7E, give "Front: L C
    // R, Back: L R, LFE".
    Add_Group(text, labels, "Front:", {1, 3, 2}, {" L", " C", " R"}, true);
    Add_Group(text, labels, "Side:", {10, 11}, {" L", " R"}, true);
    Add_Group(text, labels, "Back:", {5, 9, 6}, {" L", " C", " R"}, true);
    // The title is the whole text here; the empty letter only fills the list that is walked next
    // to the bits.
    Add_Group(text, labels, "LFE", {4}, {""}, true);
    // Labels 38 and 39 (Lt, Rt) form a second Front group. Comparing the length before and after
    // tells whether that group was written, so the suffix never lands on an earlier group.
    const std::size_t before = text.size();
    Add_Group(text, labels, "Front:", {38, 39}, {" L", " R"}, true);
    if (text.size() != before) text += " (Matrix)";
    return text;
}

const char* Get_Chan_Layout_Tag_Positions(std::uint16_t layout) {
    const Layout_Names* found = Find_Layout(layout);
    // Unknown layouts give an empty string and not null, so the result can be used as text without
    // a test.
    return found ? found->Positions : "";
}

const char* Get_Chan_Layout_Tag_Layout(std::uint16_t layout) {
    const Layout_Names* found = Find_Layout(layout);
    return found ? found->Layout : "";
}

std::string Get_Auro_Channel_Positions(std::uint16_t layout) {
    std::string text;
    // For 0x1BF the text is "Front: L C R, Side: L R, Back: L R, LFE". Bit 3 is written last
    // although it is low in the mask.
    Add_Group(text, layout, "Front:", {0, 2, 1}, {" L", " C", " R"}, true);
    Add_Group(text, layout, "Side:", {4, 5}, {" L", " R"}, true);
    Add_Group(text, layout, "Back:", {7, 6, 8}, {" L", " C", " R"}, true);
    Add_Group(text, layout, "TopFront:", {9, 11, 10}, {" L", " C", " R"}, true);
    Add_Group(text, layout, "Top: C", {12}, {""}, true);
    Add_Group(text, layout, "TopRear:", {13, 15, 14}, {" L", " C", " R"}, true);
    Add_Group(text, layout, "LFE", {3}, {""}, true);
    return text;
}

std::string Get_Auro_Channel_Positions2(std::uint16_t layout) {
    // The explicit unsigned is needed because the masked value is promoted to int, which
    // std::popcount does not accept.
    const auto count = [layout](std::uint16_t mask) { return std::to_string(std::popcount<unsigned>(layout & mask)); };
    // The text is front/side/back.LFE, followed by the number of height channels when there are
    // any. The five masks do not overlap and cover all 16 bits, so each set bit is counted once.
    // 0x1BF gives "3/2/2.1" and 0x663F gives "3/2/0.1.4".
    std::string text = count(0x0007) + "/" + count(0x0030) + "/" + count(0x01C0) + "." + count(0x0008);
    if ((layout & 0xFE00) != 0) text += "." + count(0xFE00);
    return text;
}

const char* Get_Auro_Layout_Name(std::uint16_t layout) {
    // The whole mask has to match: one channel more or less than a listed layout gives null.
    switch (layout) {
    case 0x1BF:
        return "7.1";
    case 0x663F:
        return "5.1+4H (9.1)";
    case 0x67BF:
        return "7.1+4H (11.1)";
    case 0x7FBF:
        return "7.1+5H+T (13.1)";
    default:
        return nullptr;
    }
}

} // namespace orbicle
