// ISO/IEC 14496-3 Table 1.19 (channelConfiguration) and ISO/IEC 23001-8 (ChannelConfiguration,
// OutputChannelPosition).
#include "parsers/audio/Channel_Configuration.h"

#include <iterator>

namespace orbicle {

namespace {

// Turns a channel configuration code, or a list of output channel positions, into a channel count,
// a short summary such as "5.1" and a layout such as "L R C LFE Ls Rs". A code selects a run of
// position indices in one of two packed tables; the run's start is the sum of the counts of the
// lower codes, and the text builders then look up a name or a group for each index. Lists given by
// the caller enter at the same builders. The tables are constant, so calls need no order. The
// mapping of a sampling frequency to its index stands apart from all this.
constexpr const char* Channel_Position_Names[] = {
    "L",   "R",   "C",  "LFE", "Ls", "Rs",  "Lc",   "Rc",   "Lsr",  "Rsr",  "Cs",   "Lsd",  "Rsd", "Lss", "Rss",
    "Lw",  "Rw",  "Lv", "Rv",  "Cv", "Lvr", "Rvr",  "Cvr",  "Lvss", "Rvss", "Ts",   "LFE2", "Lb",  "Rb",  "Cb",
    "Lvs", "Rvs", "Lv", "Rv",  "L",  "R",   "LFE3", "Lscr", "Rscr", "Lsch", "Rsch", "Lsr",  "Rsr"};

// 0 main layer, 1 LFE, 2 upper layer, 3 bottom layer.
constexpr std::uint8_t Channel_Position_Groups[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2,
                                                    2, 2, 2, 2, 1, 3, 3, 3, 2, 2, 2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
// Both tables are read with the same position index, so a name added without its group must not
// compile. Names may repeat (17 and 32 are both "Lv"), so a name does not lead back to one index.
static_assert(std::size(Channel_Position_Groups) == std::size(Channel_Position_Names));

// Indexed by code, 0 to 20. These counts also give the length and the start of each run in the two
// tables below, so changing one moves the runs of all later codes.
constexpr std::uint8_t Channel_Configuration_Counts[] = {0, 1, 2,  3, 4,  5,  6,  8,  2,  3, 4,
                                                         7, 8, 24, 8, 12, 10, 12, 14, 12, 14};

// Position indices of codes 1, 2, ... one after the other.
constexpr std::int32_t Legacy_Positions[] = {
    2,                                                                                         // 1
    0, 1,                                                                                      // 2
    2, 0, 1,                                                                                   // 3
    2, 0, 1,  10,                                                                              // 4
    2, 0, 1,  4,  5,                                                                           // 5
    2, 0, 1,  4,  5,  3,                                                                       // 6
    2, 0, 1,  4,  5,  15, 16, 3,                                                               // 7
    2, 2,                                                                                      // 8
    0, 1, 10,                                                                                  // 9
    0, 1, 4,  5,                                                                               // 10
    2, 0, 1,  4,  5,  10, 3,                                                                   // 11
    2, 0, 1,  4,  5,  8,  9,  3,                                                               // 12
    2, 0, 1,  15, 16, 13, 14, 8, 9, 10, 3, 26, 19, 17, 18, 23, 24, 25, 20, 21, 22, 29, 27, 28, // 13
};

// Same codes and counts as above up to 13, but often in another order, and continued to 20. Code 6
// reads "C L R Ls Rs LFE" from the first table and "L R C LFE Ls Rs" from this one.
constexpr std::int32_t Extended_Positions[] = {
    2,                                                                                            // 1
    0,  1,                                                                                        // 2
    0,  1,  2,                                                                                    // 3
    0,  1,  2,  10,                                                                               // 4
    0,  1,  2,  4,  5,                                                                            // 5
    0,  1,  2,  3,  4, 5,                                                                         // 6
    0,  1,  2,  3,  4, 5, 15, 16,                                                                 // 7
    2,  2,                                                                                        // 8
    0,  1,  10,                                                                                   // 9
    0,  1,  4,  5,                                                                                // 10
    0,  1,  2,  3,  4, 5, 10,                                                                     // 11
    0,  1,  2,  3,  4, 5, 8,  9,                                                                  // 12
    15, 16, 2,  26, 8, 9, 0,  1,  10, 36, 13, 14, 32, 33, 19, 25, 20, 21, 23, 24, 22, 29, 27, 28, // 13
    0,  1,  2,  3,  4, 5, 17, 18,                                                                 // 14
    0,  1,  2,  26, 8, 9, 36, 13, 14, 32, 33, 22,                                                 // 15
    0,  1,  2,  3,  4, 5, 17, 18, 30, 31,                                                         // 16
    0,  1,  2,  3,  4, 5, 17, 18, 19, 30, 31, 25,                                                 // 17
    0,  1,  2,  3,  4, 5, 41, 42, 17, 18, 19, 30, 31, 25,                                         // 18
    0,  1,  2,  3,  8, 9, 13, 14, 17, 18, 20, 21,                                                 // 19
    0,  1,  2,  3,  8, 9, 13, 14, 32, 33, 20, 21, 37, 38,                                         // 20
};

// Start of the run of code last + 1 in a packed table: for code 6 the call is Sum_Of_Counts(5) = 1
// + 2 + 3 + 4 + 5 = 15. With 0 the loop does not run and the start is 0, as code 1 needs. There is
// no range check; last must stay below the size of the count table.
constexpr std::size_t Sum_Of_Counts(std::size_t last) {
    std::size_t sum = 0;
    for (std::size_t code = 1; code <= last; ++code)
        sum += Channel_Configuration_Counts[code];
    return sum;
}
// The totals are 77 indices for codes 1 to 13 and 159 for codes 1 to 20. A missing or surplus
// index would make later codes read the wrong run, or past the end.
static_assert(std::size(Legacy_Positions) == Sum_Of_Counts(13));
static_assert(std::size(Extended_Positions) == Sum_Of_Counts(20));

// Positions names the speakers. Positions2 counts them as front/side/back, with the LFE after a
// dot: "3/2/0.1" is three front, two side, none at the back and one LFE. Dual mono is written
// "1+1" instead.
struct Positions_Text {
    const char* Positions;
    const char* Positions2;
};
// Indexed by code and ends at 12, so codes 13 to 20 have a channel count but no text here.
constexpr Positions_Text Positions_Texts[] = {
    {"", ""},
    {"Front: C", "1/0/0"},
    {"Front: L R", "2/0/0"},
    {"Front: L C R", "3/0/0"},
    {"Front: L C R, Back: C", "3/0/1"},
    {"Front: L C R, Side: L R", "3/2/0"},
    {"Front: L C R, Side: L R, LFE", "3/2/0.1"},
    {"Front: L C R, Side: L R, Back: L R, LFE", "3/4/0.1"},
    {"Dual mono", "1+1"},
    {"Front: L R, Back: C", "2/0/1"},
    {"Front: L C R, Back: L R", "3/2/0"},
    {"Front: L C R, Back: L C R, LFE", "3/2/1.1"},
    {"Front: L C R, Back: L L R R, LFE", "3/2/2.1"},
};

} // namespace

// Answers 0 both for code 0 and for codes above 20. Codes 14 to 20 get their count although only
// the extended table has positions for them.
std::uint8_t Get_Channel_Count_From_Configuration(std::uint8_t code) {
    return code < std::size(Channel_Configuration_Counts) ? Channel_Configuration_Counts[code] : 0;
}

// Keeps apart the two cases that are both 0 above: code 0 gives an empty text, a code above 20
// gives its own number.
std::string Get_Channel_Count_Text_From_Configuration(std::uint8_t code) {
    if (code == 0) return {};
    if (code >= std::size(Channel_Configuration_Counts)) return "ChannelLayout " + std::to_string(code);
    return std::to_string(Channel_Configuration_Counts[code]);
}

const char* Get_Channel_Positions_From_Table(std::uint8_t code) {
    return code < std::size(Positions_Texts) ? Positions_Texts[code].Positions : "";
}

const char* Get_Channel_Positions2_From_Table(std::uint8_t code) {
    return code < std::size(Positions_Texts) ? Positions_Texts[code].Positions2 : "";
}

// Counts the channels per group and writes main.LFE, then upper and bottom layers when present.
// Five main channels, one LFE and two upper ones (extended code 14) give "5.1.2". Null gives an
// empty text, but a valid pointer with a count of 0 gives "0.0".
std::string Build_Channel_Summary_Text(const std::int32_t* indices, std::size_t count) {
    if (!indices) return {};
    std::uint8_t groups[4] = {};
    std::size_t others = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A negative index becomes a very large unsigned one, so the single comparison below sends
        // it to the others as well.
        const auto index = static_cast<std::uint32_t>(indices[i]);
        if (index < std::size(Channel_Position_Groups))
            ++groups[Channel_Position_Groups[index]];
        else
            ++others;
    }
    if (count == 24 && groups[0] == 10 && groups[1] == 2 && groups[2] == 9 && groups[3] == 3) return "22.2";
    std::string text = std::to_string(groups[0]) + "." + std::to_string(groups[1]);
    // The upper count is written even when it is 0 if there are bottom channels, so that the
    // bottom count always stands in fourth place.
    if (groups[2] != 0 || groups[3] != 0) text += "." + std::to_string(groups[2]);
    if (groups[3] != 0) text += "." + std::to_string(groups[3]);
    // Positions outside the table are kept visible: indices 0, 1 and 50 give "2.0+1".
    if (others != 0) text += "+" + std::to_string(others);
    return text;
}

// The test for an empty list keeps "0.0" from being reported when no channels are listed.
std::string Build_Channel_Summary_Text_From_List(const std::vector<std::int32_t>& indices) {
    return indices.empty() ? std::string() : Build_Channel_Summary_Text(indices.data(), indices.size());
}

std::string Get_Channel_Summary_From_Configuration(std::uint8_t code, bool extended) {
    if (code == 0) return {};
    if (code == 1) return "M";
    // The limits 21 and 14 are one past the last code of each table. They must move together with
    // the tables, since the lookup below has no check of its own.
    if (code >= (extended ? 21 : 14)) return "ChannelLayout" + std::to_string(code);
    const std::int32_t* table = extended ? Extended_Positions : Legacy_Positions;
    return Build_Channel_Summary_Text(table + Sum_Of_Counts(code - 1U), Channel_Configuration_Counts[code]);
}

std::string Get_Output_Channel_Position_Name(std::uint8_t index) {
    if (index < std::size(Channel_Position_Names)) return Channel_Position_Names[index];
    return "OutputChannelPosition" + std::to_string(index);
}

// Joins the names with single spaces in the order given, without sorting. An index without a name
// appears as its signed number, so 0, 1, 50 gives "L R 50" and the channel is not lost.
std::string Build_Channel_Layout_Text(const std::int32_t* indices, std::size_t count) {
    std::string text;
    if (!indices) return text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        const auto index = static_cast<std::uint32_t>(indices[i]);
        if (index < std::size(Channel_Position_Names))
            text += Channel_Position_Names[index];
        else
            text += std::to_string(indices[i]);
    }
    return text;
}

std::string Build_Channel_Layout_Text_From_List(const std::vector<std::int32_t>& indices) {
    return indices.empty() ? std::string() : Build_Channel_Layout_Text(indices.data(), indices.size());
}

// With wrapped set, the text carries a leading space and parentheses, so it can follow another
// text directly, and it is empty when there is no layout to show. For code 2 the two forms are "L
// R" and " (L R)".
std::string Get_Channel_Layout_From_Configuration(std::uint8_t code, bool extended, bool wrapped) {
    if (code == 0) return {};
    if (code == 1) return wrapped ? " (M)" : "M";
    // An unknown code gives its number only in the plain form; the wrapped form stays empty.
    if (code >= (extended ? 21 : 14)) return wrapped ? std::string() : "ChannelLayout" + std::to_string(code);
    const std::int32_t* table = extended ? Extended_Positions : Legacy_Positions;
    const std::string text =
        Build_Channel_Layout_Text(table + Sum_Of_Counts(code - 1U), Channel_Configuration_Counts[code]);
    return wrapped ? " (" + text + ")" : text;
}

// Maps any frequency to the index of the range it falls in, not only exact rates: 44100 lies
// between 37566 and 46009 and gives 4. Zero and negative values fall into the lowest range.
std::uint8_t Get_Sampling_Frequency_Index(std::int64_t frequency, bool usac_variant) {
    // Lower bounds of the ranges of indices 0 to 10; below the last one, index 11.
    static constexpr std::int64_t Lower_Bounds[] = {92017, 75132, 55426, 46009, 37566, 27713,
                                                    23004, 18783, 13856, 11502, 9391};
    // From 46009 up both variants agree and use the common loop. Below it the variant has an extra
    // range for index 17, cut from those of 4 and 5: 40000 gives 17 here but 4 otherwise.
    if (usac_variant && frequency < Lower_Bounds[3]) {
        if (frequency >= 42000) return 4;
        if (frequency >= 35777) return 17;
        for (std::uint8_t index = 5; index <= 7; ++index)
            if (frequency >= Lower_Bounds[index]) return index;
        // The variant stops at 8 for everything below 18783, so 8000 gives 8 here and 11 in the
        // common case.
        return 8;
    }
    // The bounds descend, so the first one reached is the right range; another order would return
    // too low an index.
    for (std::uint8_t index = 0; index < std::size(Lower_Bounds); ++index)
        if (frequency >= Lower_Bounds[index]) return index;
    return 11;
}

} // namespace orbicle
