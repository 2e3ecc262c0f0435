// MPEG-7 AudioPresentationCS terms: the loudspeaker configuration of an audio stream recognised from its channel
// layout (the position names of the library's layouts, SMPTE ST 2067-8 and ITU-R BS.2051 among them), and the names
// of the terms, the published ones (mono, stereo, home and movie theatre) and the library's own.
#include "output/export/Mpeg7_Terms.h"

#include "core/Orbicle_Internal.h"

#include <bit>
#include <string>
#include <vector>

namespace orbicle {

namespace {

using vosk::WideString;

// Each constant's shift must equal the index of its name in Speaker_Position_Names, because the
// term lookup sets bits by index while the table rows are written with these constants. Inserting,
// removing or moving a name without changing the shifts would make layouts match wrong rows. For
// instance "L" is at index 4 and Mpeg7_Sp_L is bit 4.
constexpr std::uint64_t Mpeg7_Sp_C = std::uint64_t(1) << 0;
// In the rows Cb counts among the back speakers, not the front ones: beside L and R it is the "1
// back" of key 5102, and together with Lb and Rb it makes the "3 back" of key 5903.
constexpr std::uint64_t Mpeg7_Sp_Cb = std::uint64_t(1) << 1;
// Lc and Rc raise the front count: with L and R they give the "4 front" rows such as 5606, and
// with C as well the "5 front" rows such as 5905. Layout items "Lscr" and "Rscr" are folded into
// these two bits before the lookup.
constexpr std::uint64_t Mpeg7_Sp_Lc = std::uint64_t(1) << 2;
constexpr std::uint64_t Mpeg7_Sp_Rc = std::uint64_t(1) << 3;
constexpr std::uint64_t Mpeg7_Sp_L = std::uint64_t(1) << 4;
constexpr std::uint64_t Mpeg7_Sp_R = std::uint64_t(1) << 5;
// Lw and Rw are used by few rows: one of the two rows with key 601, both 22.2 rows, 11203, 11301
// and 11302. A layout that adds them to any other row's positions no longer equals that row.
constexpr std::uint64_t Mpeg7_Sp_Lw = std::uint64_t(1) << 6;
constexpr std::uint64_t Mpeg7_Sp_Rw = std::uint64_t(1) << 7;
// Lss/Rss, Ls/Rs and Lb/Rb are three separate pairs, so the same speaker count can give three
// terms. With C, L and R they select keys 5501 (side), 5502 (surround) and 5503 (back). Merging
// two pairs would make the later of such rows unreachable.
constexpr std::uint64_t Mpeg7_Sp_Lss = std::uint64_t(1) << 8;
constexpr std::uint64_t Mpeg7_Sp_Rss = std::uint64_t(1) << 9;
constexpr std::uint64_t Mpeg7_Sp_Ls = std::uint64_t(1) << 10;
constexpr std::uint64_t Mpeg7_Sp_Rs = std::uint64_t(1) << 11;
constexpr std::uint64_t Mpeg7_Sp_Lb = std::uint64_t(1) << 12;
constexpr std::uint64_t Mpeg7_Sp_Rb = std::uint64_t(1) << 13;
// The shifts jump from 13 to 18 because "Lscr", "Rscr", "Lsd" and "Rsd" occupy indexes 14 to 17 of
// the name array and no row uses those bits. The gap has to stay as long as those names do.
constexpr std::uint64_t Mpeg7_Sp_Tfc = std::uint64_t(1) << 18;
constexpr std::uint64_t Mpeg7_Sp_Tbc = std::uint64_t(1) << 19;
constexpr std::uint64_t Mpeg7_Sp_Tfl = std::uint64_t(1) << 20;
constexpr std::uint64_t Mpeg7_Sp_Tfr = std::uint64_t(1) << 21;
constexpr std::uint64_t Mpeg7_Sp_Tsl = std::uint64_t(1) << 22;
constexpr std::uint64_t Mpeg7_Sp_Tsr = std::uint64_t(1) << 23;
// Rvs comes before Lvs, unlike the other pairs, which put the left one first. The name array has
// the same order, so the two must be swapped in both places or in neither.
constexpr std::uint64_t Mpeg7_Sp_Rvs = std::uint64_t(1) << 24;
constexpr std::uint64_t Mpeg7_Sp_Lvs = std::uint64_t(1) << 25;
constexpr std::uint64_t Mpeg7_Sp_Tbl = std::uint64_t(1) << 26;
constexpr std::uint64_t Mpeg7_Sp_Tbr = std::uint64_t(1) << 27;
constexpr std::uint64_t Mpeg7_Sp_Tc = std::uint64_t(1) << 28;
// The three Bf positions occur only in the two 22.2 rows, which differ from each other just in
// having Lss and Rss or Ls and Rs.
constexpr std::uint64_t Mpeg7_Sp_Bfc = std::uint64_t(1) << 29;
constexpr std::uint64_t Mpeg7_Sp_Bfl = std::uint64_t(1) << 30;
constexpr std::uint64_t Mpeg7_Sp_Bfr = std::uint64_t(1) << 31;
// From here on the bits lie above 31, which is why each shift starts from a 64-bit one. A plain
// int or a 32-bit set could not hold LFE, so "2.1" and "stereo" could not be told apart.
constexpr std::uint64_t Mpeg7_Sp_LFE = std::uint64_t(1) << 32;
// The second low-frequency channel has its own bit, so 6.1 and 6.2 are different sets. "LFE3" at
// index 34 is a known name without a constant: a layout with it is parsed, but equals no row.
constexpr std::uint64_t Mpeg7_Sp_LFE2 = std::uint64_t(1) << 33;
// M and M2 stand for the two equal "M" entries at indexes 35 and 36. A search by name stops at the
// first of them, so M2 is set only by the special case in the parsing loop.
constexpr std::uint64_t Mpeg7_Sp_M = std::uint64_t(1) << 35;
constexpr std::uint64_t Mpeg7_Sp_M2 = std::uint64_t(1) << 36;
// Lt and Rt have a single row of their own, which gives the same key 300 as L with R and as two
// "M" channels. Mixed pairs such as "L Rt" match no row.
constexpr std::uint64_t Mpeg7_Sp_Lt = std::uint64_t(1) << 37;
constexpr std::uint64_t Mpeg7_Sp_Rt = std::uint64_t(1) << 38;

} // namespace

// Bit n of a position set is the name at n. "M" stands twice: a first and a second mono channel.
const std::array<std::string_view, Speaker_Position_Count> Speaker_Position_Names = {
    "C",   "Cb",   "Lc",   "Rc",  "L",   "R",   "Lw",  "Rw",   "Lss",  "Rss", "Ls",  "Rs",  "Lb",
    "Rb",  "Lscr", "Rscr", "Lsd", "Rsd", "Tfc", "Tbc", "Tfl",  "Tfr",  "Tsl", "Tsr", "Rvs", "Lvs",
    "Tbl", "Tbr",  "Tc",   "Bfc", "Bfl", "Bfr", "LFE", "LFE2", "LFE3", "M",   "M",   "Lt",  "Rt"};

// Term number / 100, positions, name. Rows are searched from the first and the first match wins: the 4.1 rows carry
// the keys of the 4.0 rows, and "2.1" has no row naming its top term, as the scheme's table has it.
const std::array<Audio_Presentation_Row, Audio_Presentation_Row_Count> Audio_Presentation_Table = {{
    {200, Mpeg7_Sp_M, "mono"},
    {300, Mpeg7_Sp_L | Mpeg7_Sp_R, "stereo"},
    {300, Mpeg7_Sp_Lt | Mpeg7_Sp_Rt, "stereo"},
    {300, Mpeg7_Sp_M | Mpeg7_Sp_M2, "stereo"},
    {5003, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_LFE, "2.1"},
    {5101, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R, "3.0 with 3 front speakers"},
    {5102, Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R, "3.0 with 2 front, 1 back speakers"},
    {5201, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_LFE, "3.1 with 3 front speakers"},
    {5202, Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_LFE, "3.1 with 2 front, 1 back speakers"},
    {5401, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs, "4.0 with 2 front, 2 surround speakers"},
    {5402, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb, "4.0 with 2 front, 2 back speakers"},
    {5403, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R, "4.0 with 3 front, 1 back speakers"},
    {5401, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE, "4.1 with 2 front, 2 surround speakers"},
    {5402, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE, "4.1 with 2 front, 2 back speakers"},
    {5403, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_LFE, "4.1 with 3 front, 1 back speakers"},
    {5501, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss, "5.0 with 3 front, 2 side speakers"},
    {5502, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs, "5.0 with 3 front, 2 surround speakers"},
    {5503, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb, "5.0 with 3 front, 2 back speakers"},
    {501, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE,
     "Home theater 5.1 with 3 front, 2 side speakers"},
    {502, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE,
     "Home theater 5.1 with 3 front, 2 surround speakers"},
    {503, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Home theater 5.1 with 3 front, 2 back speakers"},
    {5604, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "6.0 with 2 front, 2 side, 2 back speakers"},
    {5605, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "6.0 with 2 front, 2 surround, 2 back speakers"},
    {5601, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss,
     "6.0 with 3 front, 2 side, 1 back speakers"},
    {5602, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs,
     "6.0 with 3 front, 2 surround, 1 back speakers"},
    {5603, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "6.0 with 3 front, 3 back speakers"},
    {5606, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss,
     "6.0 with 4 front, 2 side speakers"},
    {5607, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs,
     "6.0 with 4 front, 2 surround speakers"},
    {5608, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "6.0 with 4 front, 2 back speakers"},
    {5704, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "6.1 with 2 front, 2 side, 2 back speakers"},
    {5705, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "6.1 with 2 front, 2 surround, 2 back speakers"},
    {5701, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE,
     "6.1 with 3 front, 2 side, 1 back speakers"},
    {5702, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE,
     "6.1 with 3 front, 2 surround, 1 back speakers"},
    {5703, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "6.1 with 3 front, 3 back speakers"},
    {5706, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE,
     "6.1 with 4 front, 2 side speakers"},
    {5707, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE,
     "6.1 with 4 front, 2 surround speakers"},
    {5708, Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "6.1 with 4 front, 2 back speakers"},
    {5804,
     Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 2 front, 2 side, 2 back speakers"},
    {5805,
     Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 2 front, 2 surround, 2 back speakers"},
    {5801,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 3 front, 2 side, 1 back speakers"},
    {5802,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 3 front, 2 surround, 1 back speakers"},
    {5803,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 3 front, 3 back speakers"},
    {5806,
     Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 4 front, 2 side speakers"},
    {5807,
     Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 4 front, 2 surround speakers"},
    {5808,
     Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "6.2 with 4 front, 2 back speakers"},
    {5903, Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "7.0 with 2 front, 2 side, 3 back speakers"},
    {5904, Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "7.0 with 2 front, 2 surround, 3 back speakers"},
    {5901, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "7.0 with 3 front, 2 side, 2 back speakers"},
    {5902, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "7.0 with 3 front, 2 surround, 2 back speakers"},
    {5905, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss,
     "7.0 with 5 front, 2 side speakers"},
    {5906, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs,
     "7.0 with 5 front, 2 surround speakers"},
    {5907, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "7.0 with 5 front, 2 back speakers"},
    {603,
     Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Movie theater with 2 front, 2 side, 3 back speakers"},
    {604, Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Movie theater with 2 front, 2 surround, 3 back speakers"},
    {601, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE,
     "Movie theater with 3 front, 2 wide, 2 surround speakers"},
    {601, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Movie theater with 3 front, 2 side, 2 back speakers"},
    {602, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Movie theater with 3 front, 2 surround, 2 back speakers"},
    {605, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_LFE,
     "Movie theater with 5 front, 2 side speakers"},
    {606, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE,
     "Movie theater with 5 front, 2 surround speakers"},
    {607, Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE,
     "Movie theater with 5 front, 2 back speakers"},
    {6003,
     Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 2 front, 2 side, 3 back speakers"},
    {6004,
     Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 2 front, 2 surround, 3 back speakers"},
    {6001,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 3 front, 2 side, 2 back speakers"},
    {6002,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 3 front, 2 surround, 2 back speakers"},
    {6005,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 5 front, 2 side speakers"},
    {6006,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 5 front, 2 surround speakers"},
    {6007,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "7.2 with 5 front, 2 back speakers"},
    {6101, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "8.0 with 3 front, 2 side, 3 back speakers"},
    {6102, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "8.0 with 3 front, 2 surround, 3 back speakers"},
    {6103, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss,
     "8.0 with 5 front, 2 side, 1 back speakers"},
    {6104, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs,
     "8.0 with 5 front, 2 surround, 1 back speakers"},
    {6105, Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb,
     "8.0 with 5 front, 3 back speakers"},
    {6201,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb |
         Mpeg7_Sp_LFE,
     "8.1 with 3 front, 2 side, 3 back speakers"},
    {6202,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb |
         Mpeg7_Sp_LFE,
     "8.1 with 3 front, 2 surround, 3 back speakers"},
    {6203,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs |
         Mpeg7_Sp_LFE,
     "8.1 with 5 front, 2 side, 1 back speakers"},
    {6204,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs |
         Mpeg7_Sp_LFE,
     "8.1 with 5 front, 2 surround, 1 back speakers"},
    {6205,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb |
         Mpeg7_Sp_LFE,
     "8.1 with 5 front, 3 back speakers"},
    {6301,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "8.2 with 3 front, 2 side, 3 back speakers"},
    {6302,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "8.2 with 3 front, 2 surround, 3 back speakers"},
    {6303,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "8.2 with 5 front, 2 side, 1 back speakers"},
    {6304,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "8.2 with 5 front, 2 surround, 1 back speakers"},
    {6305,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_LFE |
         Mpeg7_Sp_LFE2,
     "8.2 with 5 front, 3 back speakers"},
    {10000,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss |
         Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfc | Mpeg7_Sp_Tbc | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl |
         Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_Tc | Mpeg7_Sp_Bfc | Mpeg7_Sp_Bfl | Mpeg7_Sp_Bfr |
         Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "Hamasaki 22.2"},
    {10000,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs |
         Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfc | Mpeg7_Sp_Tbc | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl |
         Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_Tc | Mpeg7_Sp_Bfc | Mpeg7_Sp_Bfl | Mpeg7_Sp_Bfr |
         Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "Hamasaki 22.2"},
    {10101, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr, "2.0.2 with 2 front, 2 topfront speakers"},
    {10201, Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_LFE,
     "2.1.2 with 2 front, 2 topfront speakers"},
    {10301, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr,
     "3.0.2 with 3 front, 2 topfront speakers"},
    {10401, Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_LFE,
     "3.1.2 with 3 front, 2 topfront speakers"},
    {10501,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_LFE,
     "5.1.2 with 3 front, 2 surround, 2 topfront speakers"},
    {10502,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_LFE,
     "5.1.2 with 3 front, 2 surround, 2 topside speakers"},
    {10503,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Rvs | Mpeg7_Sp_Lvs | Mpeg7_Sp_LFE,
     "5.1.2 with 3 front, 2 surround, 2 topsurround speakers"},
    {10504,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "5.1.2 with 3 front, 2 surround, 2 topback speakers"},
    {10601,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl |
         Mpeg7_Sp_Tsr | Mpeg7_Sp_LFE,
     "5.1.4 with 3 front, 2 surround, 2 topfront, 2 topside speakers"},
    {10602,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Rvs |
         Mpeg7_Sp_Lvs | Mpeg7_Sp_LFE,
     "5.1.4 with 3 front, 2 surround, 2 topfront, 2 topsurround speakers"},
    {10603,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl |
         Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "5.1.4 with 3 front, 2 surround, 2 topfront, 2 topback speakers"},
    {10701,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfc | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr |
         Mpeg7_Sp_Rvs | Mpeg7_Sp_Lvs | Mpeg7_Sp_Tc | Mpeg7_Sp_LFE,
     "5.1.6 with 3 front, 2 surround, 3 topfront, 1 top, 2 topsurround speakers"},
    {10801,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl |
         Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "7.1.4 with 3 front, 2 side, 2 back, 2 topfront, 2 topback speakers"},
    {10802,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl |
         Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "7.1.4 with 3 front, 2 surround, 2 back, 2 topfront, 2 topback speakers"},
    {10901,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr |
         Mpeg7_Sp_Tc | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "7.2.3 with 3 front, 2 side, 2 back, 2 topfront, 1 top speakers"},
    {10902,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr |
         Mpeg7_Sp_Tc | Mpeg7_Sp_LFE | Mpeg7_Sp_LFE2,
     "7.2.3 with 3 front, 2 surround, 2 back, 2 topfront, 1 top speakers"},
    {11001,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfc |
         Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_Tc | Mpeg7_Sp_LFE,
     "7.1.6 with 3 front, 2 side, 2 back, 3 topfront, 1 top, 2 topside speakers"},
    {11002,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfc |
         Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Rvs | Mpeg7_Sp_Lvs | Mpeg7_Sp_Tc | Mpeg7_Sp_LFE,
     "7.1.6 with 3 front, 2 surround, 2 back, 3 topfront, 1 top, 2 topsurround speakers"},
    {11003,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl |
         Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "7.1.6 with 3 front, 2 side, 2 back, 2 topfront, 2 topside, 2 topback speakers"},
    {11004,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl |
         Mpeg7_Sp_Tfr | Mpeg7_Sp_Rvs | Mpeg7_Sp_Lvs | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "7.1.6 with 3 front, 2 surround, 2 back, 2 topfront, 2 topsurround, 2 topback speakers"},
    {11101,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb |
         Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "9.1.6 with 5 front, 2 side, 2 back, 2 topfront, 2 topback speakers"},
    {11102,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb |
         Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr | Mpeg7_Sp_LFE,
     "9.1.6 with 5 front, 2 surround, 2 back, 2 topfront, 2 topback speakers"},
    {11201,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lss | Mpeg7_Sp_Rss | Mpeg7_Sp_Lb |
         Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr |
         Mpeg7_Sp_LFE,
     "9.1.6 with 5 front, 2 side, 2 back, 2 topfront, 2 topside, 2 topback speakers"},
    {11202,
     Mpeg7_Sp_C | Mpeg7_Sp_Lc | Mpeg7_Sp_Rc | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb |
         Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Rvs | Mpeg7_Sp_Lvs | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr |
         Mpeg7_Sp_LFE,
     "9.1.6 with 5 front, 2 surround, 2 back, 2 topfront, 2 topsurround, 2 topback speakers"},
    {11203,
     Mpeg7_Sp_C | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs | Mpeg7_Sp_Lb |
         Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl | Mpeg7_Sp_Tbr |
         Mpeg7_Sp_LFE,
     "9.1.6 with 3 front, 2 side, 2 surround, 2 back, 2 topfront, 2 topside, 2 topback speakers"},
    {11301,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs |
         Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tsl | Mpeg7_Sp_Tsr | Mpeg7_Sp_Tbl |
         Mpeg7_Sp_Tbr,
     "10.0.6 with 3 front, 2 wide, 2 surround, 3 back, 2 topfront, 2 topside, 2 topback speakers"},
    {11302,
     Mpeg7_Sp_C | Mpeg7_Sp_Cb | Mpeg7_Sp_L | Mpeg7_Sp_R | Mpeg7_Sp_Lw | Mpeg7_Sp_Rw | Mpeg7_Sp_Ls | Mpeg7_Sp_Rs |
         Mpeg7_Sp_Lb | Mpeg7_Sp_Rb | Mpeg7_Sp_Tfc | Mpeg7_Sp_Tbc | Mpeg7_Sp_Tfl | Mpeg7_Sp_Tfr | Mpeg7_Sp_Tbl |
         Mpeg7_Sp_Tbr,
     "10.0.6 with 3 front, 2 wide, 2 surround, 3 back, 3 topfront, 3 topback speakers"},
}};

// Turns the layout text into a set of position bits and looks for a table row with exactly that
// set. The result is the row's key times 100, so "C L R Ls Rs LFE" finds key 502 and gives 50200.
// Zero means that no term was recognised, and Get_Audio_Presentation_Term_Name then falls back to
// the layout text. Mono and stereo can also come from the channel count alone.
Mpeg7_Term_Id Get_Audio_Presentation_Term_Id(Orbicle_Internal& analysis, std::uint64_t audio_stream) {
    // The number of audio streams is kept because it is needed twice: for the range check here and
    // later to decide whether a lone "C" counts as mono.
    const std::uint64_t streams = analysis.Get_Stream_Count(StreamKind::Audio);
    if (audio_stream >= streams) return 0;
    WideString layout = analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"ChannelLayout");
    // The field of the first substream is read only when the stream has no layout of its own. If
    // both are empty the function still goes on, as the channel count may be enough for mono or
    // stereo.
    if (layout.empty())
        layout = analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Substream0 ChannelLayout");

    // The items are collected before any is interpreted, since their total is needed inside the
    // loop for the lone "C" case and after it for the comparison with the number of bits set.
    std::vector<std::string> items;
    const std::string text = layout.Encode_Utf8();
    // The loop condition only keeps an empty text from producing an item; it does not change
    // during the loop, whose real exit is the break after the last item. "L R LFE" gives "L" from
    // 0 to 1, "R" from 2 to 3, and "LFE" from 4 to the end.
    for (std::size_t start = 0; !text.empty();) {
        const std::size_t end = text.find(' ', start);
        // Items are split at every single space. Two spaces in a row, or one at the end, give an
        // empty item, which is no position name and so makes the whole layout unrecognised.
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    std::uint64_t positions = 0;
    // The item is taken by value because "Lscr" and "Rscr" are rewritten below. The order of the
    // items does not matter, as they only add bits: "L R C" and "C L R" give the same set.
    for (std::string item : items) {
        // The item is skipped here but still counted in items.size(), so "L R X" has three items
        // and two bits. The count check then returns 0 before the table or the channel count is
        // consulted.
        if (item == "X") continue;
        // The first "M" goes through the name search and sets bit 35. The second finds that bit
        // set and takes bit 36, so "M M" has two items and two bits and matches the stereo row
        // with key 300. A third "M" sets bit 36 again, and the count check rejects the layout.
        if (item == "M" && (positions & Mpeg7_Sp_M)) {
            positions |= Mpeg7_Sp_M2;
            continue;
        }
        // A lone centre channel of the only audio stream is mono.
        if (item == "C" && items.size() == 1 && streams == 1) {
            // Setting M instead of C makes the set equal to the mono row, key 200. With several
            // audio streams the item stays C, which no row holds alone, and the answer then
            // depends on the "Channel(s)" field.
            positions |= Mpeg7_Sp_M;
            continue;
        }
        // These two names share the bits of Lc and Rc, so the rows with 4 or 5 front speakers need
        // no second version. A layout naming both "Lc" and "Lscr" sets one bit for two items and
        // is rejected by the count check.
        if (item == "Lscr") item = "Lc";
        if (item == "Rscr") item = "Rc";
        std::size_t bit = 0;
        // The index where the search stops is used as the bit number. The array has fewer than 64
        // names, which keeps the shift below within the width of the set; an array grown beyond 64
        // entries would break that.
        while (bit < Speaker_Position_Names.size() && Speaker_Position_Names[bit] != item)
            ++bit;
        // One unknown name gives up on the whole layout, since dropping it could turn a larger
        // configuration into a smaller one that has a row. The channel count is not tried in this
        // case either.
        if (bit == Speaker_Position_Names.size()) return 0;
        // Setting a bit twice has no effect, so repeats do not show in the set itself. That is why
        // the number of bits is compared with the number of items after the loop: "L L R" gives 2
        // bits for 3 items. An empty layout gives 0 for both and passes.
        positions |= std::uint64_t(1) << bit;
    }
    // An unused item ("X") or a repeated position leaves the counts apart.
    if (items.size() != static_cast<std::size_t>(std::popcount(positions))) return 0;
    // The sets must be equal; a row that is only part of the layout does not count. "L R LFE" sets
    // bits 4, 5 and 32, skips the stereo row and matches key 5003, giving 500300. As no row has an
    // empty set, an empty layout falls through to the channel count.
    for (const Audio_Presentation_Row& row : Audio_Presentation_Table)
        if (row.Positions == positions) return row.Key * 100;
    // Reached when the layout is empty or when its names are all known but no row has that
    // combination. One channel gives the mono term and two the stereo term, the same numbers that
    // keys 200 and 300 give above; any other count gives 0, as it does not tell where the speakers
    // stand.
    switch (analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"Channel(s)").Parse_Int64u()) {
    case 1:
        return 20000;
    case 2:
        return 30000;
    default:
        return 0;
    }
}

// Works back from a term number to a row key and returns that row's name, cut before " with" for a
// top term. So 50200 gives "Home theater 5.1 with 3 front, 2 surround speakers" and 50000 gives
// "Home theater 5.1". The stream is consulted only when no row has the key, in which case its
// layout text serves as the name.
WideString Get_Audio_Presentation_Term_Name(Mpeg7_Term_Id term, Orbicle_Internal& analysis,
                                            std::uint64_t audio_stream) {
    // The last two digits are ignored, and a term is a top term when the two digits before them
    // are zero. 50200 leaves 200 and is a sub-term; 50000 leaves 0 and is a top term, as are
    // 20000, 30000 and 1000000.
    const bool top_level = term % 10000 < 100;
    // The top number picks out the three exceptions to the rule below. 50000 has top 5, so its key
    // becomes 500 + 1 = 501, while 1000000 has top 100 and keeps key 10000. Adding 1 there would
    // look for 10001, which no row has.
    const std::uint32_t top = term / 10000;
    // A top term is named after its first sub-term, except mono, stereo and 22.2, which have rows of their own.
    const std::uint32_t key = term / 100 + (top_level && top != 2 && top != 3 && top != 100 ? 1 : 0);
    // The search goes by key and not by positions, and some keys stand in more than one row, so
    // the order of the rows decides which name such a term gets.
    for (const Audio_Presentation_Row& row : Audio_Presentation_Table) {
        if (row.Key != key) continue;
        // A copy is made because the name may be shortened, and the table is constant and shared
        // by all calls.
        std::string name = row.Name;
        const std::size_t with = name.find(" with");
        // Only top terms are shortened, since the part after " with" tells sub-terms apart.
        // Cutting at the space before the word leaves none at the end: "3.0 with 3 front speakers"
        // becomes "3.0". Names without that part, such as "mono", "stereo" and "Hamasaki 22.2",
        // stay whole.
        if (top_level && name.size() > 4 && with != std::string::npos) name.resize(with);
        WideString text;
        text.Decode_Utf8(name);
        return text;
    }
    // The stream number is checked only here, so a term with a row gets its name even when the
    // number is out of range. Without a row, an out-of-range stream gives an empty name.
    if (audio_stream >= analysis.Get_Stream_Count(StreamKind::Audio)) return {};
    // Term 0 ends here: it counts as a top term, its key becomes 0 + 1 = 1, and no row has that
    // key. The same goes for 500000, whose key 5001 is not in the table, since "2.1" stands under
    // 5003.
    return analysis.Get_Field_By_Name(StreamKind::Audio, audio_stream, u"ChannelLayout");
}

} // namespace orbicle
