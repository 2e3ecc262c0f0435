// The variable-length codes of ISO/IEC 13818-2 Annex B as the standard prints them ("s" is the sign bit that follows
// a DCT coefficient code), turned into lookup tables once per process.
#include "parsers/video/mpegv/Mpegv_Vlc_Tables.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

// Turns the bit strings of the standard's tables into ready Vlc_Table objects. Each row of text
// becomes one or two Mpegv_Built_Code entries with an absolute length. Mpegv_Build_Codes sorts
// these and rewrites them as Vlc_Code entries that hold only the growth in length. Mpegv_Vlc_Set
// does this for each table, keeps the lists alive and builds a lookup over them.
// Get_Mpegv_Vlc_Table creates that set on its first call and then hands out references into it, so
// the text is not parsed again.
struct Mpegv_Vlc_Source {
    // The first bit in the stream is the leftmost character. An "s" counts only at the very end,
    // where it stands for one more bit of either value.
    const char* Bits; // nullptr ends a list
    // One of Mpegv_Vlc_Kind. Terminator rows also carry 0 here, which equals Mpegv_Vlc_Value, so
    // only a null Bits marks the end of a list.
    std::uint8_t Kind;
    // The run in the DCT tables, otherwise the decoded symbol itself. It is signed because
    // dmvector needs -1; the largest value used is 63, so everything fits in eight bits.
    std::int8_t Value;
    // The size of a coefficient, written as positive; the negative twin is made in
    // Mpegv_Build_Codes. It stays 0 in the tables that carry no level.
    std::int8_t Level;
};

// The codes of 13 to 16 bits (and their sign) that tables zero and one share.
constexpr Mpegv_Vlc_Source Mpegv_Dct_Long[] = {
    {"00000000011111s", Mpegv_Vlc_Value, 0, 16},
    {"00000000011110s", Mpegv_Vlc_Value, 0, 17},
    {"00000000011101s", Mpegv_Vlc_Value, 0, 18},
    {"00000000011100s", Mpegv_Vlc_Value, 0, 19},
    {"00000000011011s", Mpegv_Vlc_Value, 0, 20},
    {"00000000011010s", Mpegv_Vlc_Value, 0, 21},
    {"00000000011001s", Mpegv_Vlc_Value, 0, 22},
    {"00000000011000s", Mpegv_Vlc_Value, 0, 23},
    {"00000000010111s", Mpegv_Vlc_Value, 0, 24},
    {"00000000010110s", Mpegv_Vlc_Value, 0, 25},
    {"00000000010101s", Mpegv_Vlc_Value, 0, 26},
    {"00000000010100s", Mpegv_Vlc_Value, 0, 27},
    {"00000000010011s", Mpegv_Vlc_Value, 0, 28},
    {"00000000010010s", Mpegv_Vlc_Value, 0, 29},
    {"00000000010001s", Mpegv_Vlc_Value, 0, 30},
    {"00000000010000s", Mpegv_Vlc_Value, 0, 31},
    {"000000000011000s", Mpegv_Vlc_Value, 0, 32},
    {"000000000010111s", Mpegv_Vlc_Value, 0, 33},
    {"000000000010110s", Mpegv_Vlc_Value, 0, 34},
    {"000000000010101s", Mpegv_Vlc_Value, 0, 35},
    {"000000000010100s", Mpegv_Vlc_Value, 0, 36},
    {"000000000010011s", Mpegv_Vlc_Value, 0, 37},
    {"000000000010010s", Mpegv_Vlc_Value, 0, 38},
    {"000000000010001s", Mpegv_Vlc_Value, 0, 39},
    {"000000000010000s", Mpegv_Vlc_Value, 0, 40},
    {"000000000011111s", Mpegv_Vlc_Value, 1, 8},
    {"000000000011110s", Mpegv_Vlc_Value, 1, 9},
    {"000000000011101s", Mpegv_Vlc_Value, 1, 10},
    {"000000000011100s", Mpegv_Vlc_Value, 1, 11},
    {"000000000011011s", Mpegv_Vlc_Value, 1, 12},
    {"000000000011010s", Mpegv_Vlc_Value, 1, 13},
    {"000000000011001s", Mpegv_Vlc_Value, 1, 14},
    {"0000000000010011s", Mpegv_Vlc_Value, 1, 15},
    {"0000000000010010s", Mpegv_Vlc_Value, 1, 16},
    {"0000000000010001s", Mpegv_Vlc_Value, 1, 17},
    {"0000000000010000s", Mpegv_Vlc_Value, 1, 18},
    {"0000000000010100s", Mpegv_Vlc_Value, 6, 3},
    {"0000000000011010s", Mpegv_Vlc_Value, 11, 2},
    {"0000000000011001s", Mpegv_Vlc_Value, 12, 2},
    {"0000000000011000s", Mpegv_Vlc_Value, 13, 2},
    {"0000000000010111s", Mpegv_Vlc_Value, 14, 2},
    {"0000000000010110s", Mpegv_Vlc_Value, 15, 2},
    {"0000000000010101s", Mpegv_Vlc_Value, 16, 2},
    {"0000000000011111s", Mpegv_Vlc_Value, 27, 1},
    {"0000000000011110s", Mpegv_Vlc_Value, 28, 1},
    {"0000000000011101s", Mpegv_Vlc_Value, 29, 1},
    {"0000000000011100s", Mpegv_Vlc_Value, 30, 1},
    {"0000000000011011s", Mpegv_Vlc_Value, 31, 1},
    {nullptr, 0, 0, 0},
};
// ISO/IEC 13818-2 Table B.14, DCT coefficients table zero (followed by the long codes above); s: the sign bit (1
// negative).
constexpr Mpegv_Vlc_Source Mpegv_Dct_Zero[] = {
    {"10", Mpegv_Vlc_First_Or_End, 0, 1},
    {"11", Mpegv_Vlc_First_Or_Signed, 0, 1},
    {"011s", Mpegv_Vlc_Value, 1, 1},
    {"0100s", Mpegv_Vlc_Value, 0, 2},
    {"0101s", Mpegv_Vlc_Value, 2, 1},
    {"00101s", Mpegv_Vlc_Value, 0, 3},
    {"00111s", Mpegv_Vlc_Value, 3, 1},
    {"00110s", Mpegv_Vlc_Value, 4, 1},
    {"000110s", Mpegv_Vlc_Value, 1, 2},
    {"000111s", Mpegv_Vlc_Value, 5, 1},
    {"000101s", Mpegv_Vlc_Value, 6, 1},
    {"000100s", Mpegv_Vlc_Value, 7, 1},
    {"0000110s", Mpegv_Vlc_Value, 0, 4},
    {"0000100s", Mpegv_Vlc_Value, 2, 2},
    {"0000111s", Mpegv_Vlc_Value, 8, 1},
    {"0000101s", Mpegv_Vlc_Value, 9, 1},
    {"000001", Mpegv_Vlc_Escape, 0, 0},
    {"00100110s", Mpegv_Vlc_Value, 0, 5},
    {"00100001s", Mpegv_Vlc_Value, 0, 6},
    {"00100101s", Mpegv_Vlc_Value, 1, 3},
    {"00100100s", Mpegv_Vlc_Value, 3, 2},
    {"00100111s", Mpegv_Vlc_Value, 10, 1},
    {"00100011s", Mpegv_Vlc_Value, 11, 1},
    {"00100010s", Mpegv_Vlc_Value, 12, 1},
    {"00100000s", Mpegv_Vlc_Value, 13, 1},
    {"0000001010s", Mpegv_Vlc_Value, 0, 7},
    {"0000001100s", Mpegv_Vlc_Value, 1, 4},
    {"0000001011s", Mpegv_Vlc_Value, 2, 3},
    {"0000001111s", Mpegv_Vlc_Value, 4, 2},
    {"0000001001s", Mpegv_Vlc_Value, 5, 2},
    {"0000001110s", Mpegv_Vlc_Value, 14, 1},
    {"0000001101s", Mpegv_Vlc_Value, 15, 1},
    {"0000001000s", Mpegv_Vlc_Value, 16, 1},
    {"000000011101s", Mpegv_Vlc_Value, 0, 8},
    {"000000011000s", Mpegv_Vlc_Value, 0, 9},
    {"000000010011s", Mpegv_Vlc_Value, 0, 10},
    {"000000010000s", Mpegv_Vlc_Value, 0, 11},
    {"000000011011s", Mpegv_Vlc_Value, 1, 5},
    {"000000010100s", Mpegv_Vlc_Value, 2, 4},
    {"000000011100s", Mpegv_Vlc_Value, 3, 3},
    {"000000010010s", Mpegv_Vlc_Value, 4, 3},
    {"000000011110s", Mpegv_Vlc_Value, 6, 2},
    {"000000010101s", Mpegv_Vlc_Value, 7, 2},
    {"000000010001s", Mpegv_Vlc_Value, 8, 2},
    {"000000011111s", Mpegv_Vlc_Value, 17, 1},
    {"000000011010s", Mpegv_Vlc_Value, 18, 1},
    {"000000011001s", Mpegv_Vlc_Value, 19, 1},
    {"000000010111s", Mpegv_Vlc_Value, 20, 1},
    {"000000010110s", Mpegv_Vlc_Value, 21, 1},
    {"0000000011010s", Mpegv_Vlc_Value, 0, 12},
    {"0000000011001s", Mpegv_Vlc_Value, 0, 13},
    {"0000000011000s", Mpegv_Vlc_Value, 0, 14},
    {"0000000010111s", Mpegv_Vlc_Value, 0, 15},
    {"0000000010110s", Mpegv_Vlc_Value, 1, 6},
    {"0000000010101s", Mpegv_Vlc_Value, 1, 7},
    {"0000000010100s", Mpegv_Vlc_Value, 2, 5},
    {"0000000010011s", Mpegv_Vlc_Value, 3, 4},
    {"0000000010010s", Mpegv_Vlc_Value, 5, 3},
    {"0000000010001s", Mpegv_Vlc_Value, 9, 2},
    {"0000000010000s", Mpegv_Vlc_Value, 10, 2},
    {"0000000011111s", Mpegv_Vlc_Value, 22, 1},
    {"0000000011110s", Mpegv_Vlc_Value, 23, 1},
    {"0000000011101s", Mpegv_Vlc_Value, 24, 1},
    {"0000000011100s", Mpegv_Vlc_Value, 25, 1},
    {"0000000011011s", Mpegv_Vlc_Value, 26, 1},
    {nullptr, 0, 0, 0},
};
// Table B.15, DCT coefficients table one (intra_vlc_format 1), followed by the long codes above.
constexpr Mpegv_Vlc_Source Mpegv_Dct_One[] = {
    {"0110", Mpegv_Vlc_End_Of_Block, 0, 0},
    {"10s", Mpegv_Vlc_Value, 0, 1},
    {"010s", Mpegv_Vlc_Value, 1, 1},
    {"110s", Mpegv_Vlc_Value, 0, 2},
    {"00101s", Mpegv_Vlc_Value, 2, 1},
    {"0111s", Mpegv_Vlc_Value, 0, 3},
    {"00111s", Mpegv_Vlc_Value, 3, 1},
    {"000110s", Mpegv_Vlc_Value, 4, 1},
    {"00110s", Mpegv_Vlc_Value, 1, 2},
    {"000111s", Mpegv_Vlc_Value, 5, 1},
    {"0000110s", Mpegv_Vlc_Value, 6, 1},
    {"0000100s", Mpegv_Vlc_Value, 7, 1},
    {"11100s", Mpegv_Vlc_Value, 0, 4},
    {"0000111s", Mpegv_Vlc_Value, 2, 2},
    {"0000101s", Mpegv_Vlc_Value, 8, 1},
    {"1111000s", Mpegv_Vlc_Value, 9, 1},
    {"000001", Mpegv_Vlc_Escape, 0, 0},
    {"11101s", Mpegv_Vlc_Value, 0, 5},
    {"000101s", Mpegv_Vlc_Value, 0, 6},
    {"1111001s", Mpegv_Vlc_Value, 1, 3},
    {"00100110s", Mpegv_Vlc_Value, 3, 2},
    {"1111010s", Mpegv_Vlc_Value, 10, 1},
    {"00100001s", Mpegv_Vlc_Value, 11, 1},
    {"00100101s", Mpegv_Vlc_Value, 12, 1},
    {"00100100s", Mpegv_Vlc_Value, 13, 1},
    {"000100s", Mpegv_Vlc_Value, 0, 7},
    {"00100111s", Mpegv_Vlc_Value, 1, 4},
    {"11111100s", Mpegv_Vlc_Value, 2, 3},
    {"11111101s", Mpegv_Vlc_Value, 4, 2},
    {"000000100s", Mpegv_Vlc_Value, 5, 2},
    {"000000101s", Mpegv_Vlc_Value, 14, 1},
    {"000000111s", Mpegv_Vlc_Value, 15, 1},
    {"0000001101s", Mpegv_Vlc_Value, 16, 1},
    {"1111011s", Mpegv_Vlc_Value, 0, 8},
    {"1111100s", Mpegv_Vlc_Value, 0, 9},
    {"00100011s", Mpegv_Vlc_Value, 0, 10},
    {"00100010s", Mpegv_Vlc_Value, 0, 11},
    {"00100000s", Mpegv_Vlc_Value, 1, 5},
    {"0000001100s", Mpegv_Vlc_Value, 2, 4},
    {"000000011100s", Mpegv_Vlc_Value, 3, 3},
    {"000000010010s", Mpegv_Vlc_Value, 4, 3},
    {"000000011110s", Mpegv_Vlc_Value, 6, 2},
    {"000000010101s", Mpegv_Vlc_Value, 7, 2},
    {"000000010001s", Mpegv_Vlc_Value, 8, 2},
    {"000000011111s", Mpegv_Vlc_Value, 17, 1},
    {"000000011010s", Mpegv_Vlc_Value, 18, 1},
    {"000000011001s", Mpegv_Vlc_Value, 19, 1},
    {"000000010111s", Mpegv_Vlc_Value, 20, 1},
    {"000000010110s", Mpegv_Vlc_Value, 21, 1},
    {"11111010s", Mpegv_Vlc_Value, 0, 12},
    {"11111011s", Mpegv_Vlc_Value, 0, 13},
    {"11111110s", Mpegv_Vlc_Value, 0, 14},
    {"11111111s", Mpegv_Vlc_Value, 0, 15},
    {"0000000010110s", Mpegv_Vlc_Value, 1, 6},
    {"0000000010101s", Mpegv_Vlc_Value, 1, 7},
    {"0000000010100s", Mpegv_Vlc_Value, 2, 5},
    {"0000000010011s", Mpegv_Vlc_Value, 3, 4},
    {"0000000010010s", Mpegv_Vlc_Value, 5, 3},
    {"0000000010001s", Mpegv_Vlc_Value, 9, 2},
    {"0000000010000s", Mpegv_Vlc_Value, 10, 2},
    {"0000000011111s", Mpegv_Vlc_Value, 22, 1},
    {"0000000011110s", Mpegv_Vlc_Value, 23, 1},
    {"0000000011101s", Mpegv_Vlc_Value, 24, 1},
    {"0000000011100s", Mpegv_Vlc_Value, 25, 1},
    {"0000000011011s", Mpegv_Vlc_Value, 26, 1},
    {nullptr, 0, 0, 0},
};
// Table B.1, macroblock_address_increment.
constexpr Mpegv_Vlc_Source Mpegv_Address_Increment[] = {
    {"1", Mpegv_Vlc_Value, 1, 0},
    {"011", Mpegv_Vlc_Value, 2, 0},
    {"010", Mpegv_Vlc_Value, 3, 0},
    {"0011", Mpegv_Vlc_Value, 4, 0},
    {"0010", Mpegv_Vlc_Value, 5, 0},
    {"00011", Mpegv_Vlc_Value, 6, 0},
    {"00010", Mpegv_Vlc_Value, 7, 0},
    {"0000111", Mpegv_Vlc_Value, 8, 0},
    {"0000110", Mpegv_Vlc_Value, 9, 0},
    {"00001011", Mpegv_Vlc_Value, 10, 0},
    {"00001010", Mpegv_Vlc_Value, 11, 0},
    {"00001001", Mpegv_Vlc_Value, 12, 0},
    {"00001000", Mpegv_Vlc_Value, 13, 0},
    {"00000111", Mpegv_Vlc_Value, 14, 0},
    {"00000110", Mpegv_Vlc_Value, 15, 0},
    {"0000010111", Mpegv_Vlc_Value, 16, 0},
    {"0000010110", Mpegv_Vlc_Value, 17, 0},
    {"0000010101", Mpegv_Vlc_Value, 18, 0},
    {"0000010100", Mpegv_Vlc_Value, 19, 0},
    {"0000010011", Mpegv_Vlc_Value, 20, 0},
    {"0000010010", Mpegv_Vlc_Value, 21, 0},
    {"00000100011", Mpegv_Vlc_Value, 22, 0},
    {"00000100010", Mpegv_Vlc_Value, 23, 0},
    {"00000100001", Mpegv_Vlc_Value, 24, 0},
    {"00000100000", Mpegv_Vlc_Value, 25, 0},
    {"00000011111", Mpegv_Vlc_Value, 26, 0},
    {"00000011110", Mpegv_Vlc_Value, 27, 0},
    {"00000011101", Mpegv_Vlc_Value, 28, 0},
    {"00000011100", Mpegv_Vlc_Value, 29, 0},
    {"00000011011", Mpegv_Vlc_Value, 30, 0},
    {"00000011010", Mpegv_Vlc_Value, 31, 0},
    {"00000011001", Mpegv_Vlc_Value, 32, 0},
    {"00000011000", Mpegv_Vlc_Value, 33, 0},
    {"00000001000", Mpegv_Vlc_Escape, 33, 0},
    {nullptr, 0, 0, 0},
};
// Table B.2, macroblock_type in I pictures (quant 0x20, forward 0x10, backward 0x08, pattern 0x04, intra 0x02).
constexpr Mpegv_Vlc_Source Mpegv_Type_I[] = {
    {"1", Mpegv_Vlc_Value, 0x02, 0},
    {"01", Mpegv_Vlc_Value, 0x22, 0},
    {nullptr, 0, 0, 0},
};
// Table B.3, macroblock_type in P pictures.
constexpr Mpegv_Vlc_Source Mpegv_Type_P[] = {
    {"1", Mpegv_Vlc_Value, 0x14, 0},      {"01", Mpegv_Vlc_Value, 0x04, 0},
    {"001", Mpegv_Vlc_Value, 0x10, 0},    {"00011", Mpegv_Vlc_Value, 0x02, 0},
    {"00010", Mpegv_Vlc_Value, 0x34, 0},  {"00001", Mpegv_Vlc_Value, 0x24, 0},
    {"000001", Mpegv_Vlc_Value, 0x22, 0}, {nullptr, 0, 0, 0},
};
// Table B.4, macroblock_type in B pictures.
constexpr Mpegv_Vlc_Source Mpegv_Type_B[] = {
    {"10", Mpegv_Vlc_Value, 0x18, 0},     {"11", Mpegv_Vlc_Value, 0x1C, 0},     {"010", Mpegv_Vlc_Value, 0x08, 0},
    {"011", Mpegv_Vlc_Value, 0x0C, 0},    {"0010", Mpegv_Vlc_Value, 0x10, 0},   {"0011", Mpegv_Vlc_Value, 0x14, 0},
    {"00011", Mpegv_Vlc_Value, 0x02, 0},  {"00010", Mpegv_Vlc_Value, 0x3C, 0},  {"000011", Mpegv_Vlc_Value, 0x34, 0},
    {"000010", Mpegv_Vlc_Value, 0x2C, 0}, {"000001", Mpegv_Vlc_Value, 0x22, 0}, {nullptr, 0, 0, 0},
};
// Table B.9, coded_block_pattern.
constexpr Mpegv_Vlc_Source Mpegv_Coded_Block_Pattern[] = {
    {"111", Mpegv_Vlc_Value, 60, 0},
    {"1101", Mpegv_Vlc_Value, 4, 0},
    {"1100", Mpegv_Vlc_Value, 8, 0},
    {"1011", Mpegv_Vlc_Value, 16, 0},
    {"1010", Mpegv_Vlc_Value, 32, 0},
    {"10011", Mpegv_Vlc_Value, 12, 0},
    {"10010", Mpegv_Vlc_Value, 48, 0},
    {"10001", Mpegv_Vlc_Value, 20, 0},
    {"10000", Mpegv_Vlc_Value, 40, 0},
    {"01111", Mpegv_Vlc_Value, 28, 0},
    {"01110", Mpegv_Vlc_Value, 44, 0},
    {"01101", Mpegv_Vlc_Value, 52, 0},
    {"01100", Mpegv_Vlc_Value, 56, 0},
    {"01011", Mpegv_Vlc_Value, 1, 0},
    {"01010", Mpegv_Vlc_Value, 61, 0},
    {"01001", Mpegv_Vlc_Value, 2, 0},
    {"01000", Mpegv_Vlc_Value, 62, 0},
    {"001111", Mpegv_Vlc_Value, 24, 0},
    {"001110", Mpegv_Vlc_Value, 36, 0},
    {"001101", Mpegv_Vlc_Value, 3, 0},
    {"001100", Mpegv_Vlc_Value, 63, 0},
    {"0010111", Mpegv_Vlc_Value, 5, 0},
    {"0010110", Mpegv_Vlc_Value, 9, 0},
    {"0010101", Mpegv_Vlc_Value, 17, 0},
    {"0010100", Mpegv_Vlc_Value, 33, 0},
    {"0010011", Mpegv_Vlc_Value, 6, 0},
    {"0010010", Mpegv_Vlc_Value, 10, 0},
    {"0010001", Mpegv_Vlc_Value, 18, 0},
    {"0010000", Mpegv_Vlc_Value, 34, 0},
    {"00011111", Mpegv_Vlc_Value, 7, 0},
    {"00011110", Mpegv_Vlc_Value, 11, 0},
    {"00011101", Mpegv_Vlc_Value, 19, 0},
    {"00011100", Mpegv_Vlc_Value, 35, 0},
    {"00011011", Mpegv_Vlc_Value, 13, 0},
    {"00011010", Mpegv_Vlc_Value, 49, 0},
    {"00011001", Mpegv_Vlc_Value, 21, 0},
    {"00011000", Mpegv_Vlc_Value, 41, 0},
    {"00010111", Mpegv_Vlc_Value, 14, 0},
    {"00010110", Mpegv_Vlc_Value, 50, 0},
    {"00010101", Mpegv_Vlc_Value, 22, 0},
    {"00010100", Mpegv_Vlc_Value, 42, 0},
    {"00010011", Mpegv_Vlc_Value, 15, 0},
    {"00010010", Mpegv_Vlc_Value, 51, 0},
    {"00010001", Mpegv_Vlc_Value, 23, 0},
    {"00010000", Mpegv_Vlc_Value, 43, 0},
    {"00001111", Mpegv_Vlc_Value, 25, 0},
    {"00001110", Mpegv_Vlc_Value, 37, 0},
    {"00001101", Mpegv_Vlc_Value, 26, 0},
    {"00001100", Mpegv_Vlc_Value, 38, 0},
    {"00001011", Mpegv_Vlc_Value, 29, 0},
    {"00001010", Mpegv_Vlc_Value, 45, 0},
    {"00001001", Mpegv_Vlc_Value, 53, 0},
    {"00001000", Mpegv_Vlc_Value, 57, 0},
    {"00000111", Mpegv_Vlc_Value, 30, 0},
    {"00000110", Mpegv_Vlc_Value, 46, 0},
    {"00000101", Mpegv_Vlc_Value, 54, 0},
    {"00000100", Mpegv_Vlc_Value, 58, 0},
    {"000000111", Mpegv_Vlc_Value, 31, 0},
    {"000000110", Mpegv_Vlc_Value, 47, 0},
    {"000000101", Mpegv_Vlc_Value, 55, 0},
    {"000000100", Mpegv_Vlc_Value, 59, 0},
    {"000000011", Mpegv_Vlc_Value, 27, 0},
    {"000000010", Mpegv_Vlc_Value, 39, 0},
    {"000000001", Mpegv_Vlc_Value, 0, 0},
    {nullptr, 0, 0, 0},
};
// Table B.10, motion_code without its sign bit (read apart when the code is not 0).
constexpr Mpegv_Vlc_Source Mpegv_Motion_Code[] = {
    {"1", Mpegv_Vlc_Value, 0, 0},           {"01", Mpegv_Vlc_Value, 1, 0},
    {"001", Mpegv_Vlc_Value, 2, 0},         {"0001", Mpegv_Vlc_Value, 3, 0},
    {"000011", Mpegv_Vlc_Value, 4, 0},      {"0000101", Mpegv_Vlc_Value, 5, 0},
    {"0000100", Mpegv_Vlc_Value, 6, 0},     {"0000011", Mpegv_Vlc_Value, 7, 0},
    {"000001011", Mpegv_Vlc_Value, 8, 0},   {"000001010", Mpegv_Vlc_Value, 9, 0},
    {"000001001", Mpegv_Vlc_Value, 10, 0},  {"0000010001", Mpegv_Vlc_Value, 11, 0},
    {"0000010000", Mpegv_Vlc_Value, 12, 0}, {"0000001111", Mpegv_Vlc_Value, 13, 0},
    {"0000001110", Mpegv_Vlc_Value, 14, 0}, {"0000001101", Mpegv_Vlc_Value, 15, 0},
    {"0000001100", Mpegv_Vlc_Value, 16, 0}, {nullptr, 0, 0, 0},
};
// Table B.11, dmvector.
constexpr Mpegv_Vlc_Source Mpegv_Dual_Prime[] = {
    {"11", Mpegv_Vlc_Value, -1, 0},
    {"0", Mpegv_Vlc_Value, 0, 0},
    {"10", Mpegv_Vlc_Value, 1, 0},
    {nullptr, 0, 0, 0},
};
// Table B.12, dct_dc_size_luminance.
constexpr Mpegv_Vlc_Source Mpegv_Dc_Size_Luminance[] = {
    {"100", Mpegv_Vlc_Value, 0, 0},
    {"00", Mpegv_Vlc_Value, 1, 0},
    {"01", Mpegv_Vlc_Value, 2, 0},
    {"101", Mpegv_Vlc_Value, 3, 0},
    {"110", Mpegv_Vlc_Value, 4, 0},
    {"1110", Mpegv_Vlc_Value, 5, 0},
    {"11110", Mpegv_Vlc_Value, 6, 0},
    {"111110", Mpegv_Vlc_Value, 7, 0},
    {"1111110", Mpegv_Vlc_Value, 8, 0},
    {"11111110", Mpegv_Vlc_Value, 9, 0},
    {"111111110", Mpegv_Vlc_Value, 10, 0},
    {"111111111", Mpegv_Vlc_Value, 11, 0},
    {nullptr, 0, 0, 0},
};
// Table B.13, dct_dc_size_chrominance.
constexpr Mpegv_Vlc_Source Mpegv_Dc_Size_Chrominance[] = {
    {"00", Mpegv_Vlc_Value, 0, 0},
    {"01", Mpegv_Vlc_Value, 1, 0},
    {"10", Mpegv_Vlc_Value, 2, 0},
    {"110", Mpegv_Vlc_Value, 3, 0},
    {"1110", Mpegv_Vlc_Value, 4, 0},
    {"11110", Mpegv_Vlc_Value, 5, 0},
    {"111110", Mpegv_Vlc_Value, 6, 0},
    {"1111110", Mpegv_Vlc_Value, 7, 0},
    {"11111110", Mpegv_Vlc_Value, 8, 0},
    {"111111110", Mpegv_Vlc_Value, 9, 0},
    {"1111111110", Mpegv_Vlc_Value, 10, 0},
    {"1111111111", Mpegv_Vlc_Value, 11, 0},
    {nullptr, 0, 0, 0},
};

// Each table's codes, and the list that completes it (the long DCT codes).
constexpr const Mpegv_Vlc_Source* Mpegv_Vlc_Sources[Mpegv_Vlc_Count][2] = {{Mpegv_Address_Increment, nullptr},
                                                                           {Mpegv_Type_I, nullptr},
                                                                           {Mpegv_Type_P, nullptr},
                                                                           {Mpegv_Type_B, nullptr},
                                                                           {Mpegv_Coded_Block_Pattern, nullptr},
                                                                           {Mpegv_Motion_Code, nullptr},
                                                                           {Mpegv_Dual_Prime, nullptr},
                                                                           {Mpegv_Dc_Size_Luminance, nullptr},
                                                                           {Mpegv_Dc_Size_Chrominance, nullptr},
                                                                           {Mpegv_Dct_Zero, Mpegv_Dct_Long},
                                                                           {Mpegv_Dct_One, Mpegv_Dct_Long}};

// Working form of a code before sorting. It keeps the full length, which the sort needs, whereas a
// Vlc_Code stores just the difference from the entry before it and so depends on its place in the
// list.
struct Mpegv_Built_Code {
    // Right-aligned, so leading zeros vanish from the number: "1", "01" and "001" are all 1 here.
    // Only together with Length does it identify a code.
    std::uint32_t Code;
    // Total number of bits, sign bit included: "011s" has length 4.
    std::uint8_t Length;
    // Kind, value and level in the order readers of the table expect; value and level are signed
    // numbers kept as raw bytes.
    std::uint8_t Payload[3];
};

// The codes of a list, a coefficient with "s" given as its positive and its negative code, shortest first.
std::vector<Vlc_Code> Mpegv_Build_Codes(const Mpegv_Vlc_Source* const (&lists)[2]) {
    // Both lists are gathered here before any sorting, so the long DCT codes are ordered together
    // with those of the table they complete.
    std::vector<Mpegv_Built_Code> built;
    // The second list is null for tables without a continuation. The inner loop tests the pointer
    // before it reads Bits, so a null list adds nothing, and a list without its null row would be
    // read past its end.
    for (const Mpegv_Vlc_Source* source : lists)
        for (; source && source->Bits; ++source) {
            // The view covers the text up to its terminating zero and can be shortened without
            // touching the constant.
            std::string_view bits(source->Bits);
            // back() on an empty view is undefined, so emptiness is tested first.
            const bool sign = !bits.empty() && bits.back() == 's';
            // The marker has to go before the conversion: the loop below takes every character
            // other than '1' as a 0 bit, so an "s" left in place would lengthen the code by a
            // false zero.
            if (sign) bits.remove_suffix(1);
            // 32 bits leave ample room, as the longest code of these tables is 16 bits plus its
            // sign.
            std::uint32_t code = 0;
            // Shifts in one bit per character, most significant first: "00101" goes 0, 0, 1, 2, 5.
            for (const char bit : bits)
                code = code << 1 | static_cast<std::uint32_t>(bit == '1');
            // Counted after the marker is removed, so this is the length without the sign bit,
            // which is added for each entry below.
            const auto length = static_cast<std::uint8_t>(bits.size());
            // Runs once for a code without a sign and twice for one with it, positive first.
            // "011s" gives 0110 (6) with level 1 and 0111 (7) with level -1, so a reader gets the
            // signed level straight from the payload.
            for (int negative = 0; negative <= static_cast<int>(sign); ++negative) {
                Mpegv_Built_Code entry{};
                // The sign becomes the lowest bit, since it follows the code in the stream.
                // Unsigned codes must not be shifted, or their value would no longer match their
                // length.
                entry.Code = sign ? code << 1 | static_cast<std::uint32_t>(negative) : code;
                // The bool adds 1 for a signed code and 0 otherwise, in step with the shift above.
                entry.Length = static_cast<std::uint8_t>(length + sign);
                // "10" and "11" of table zero have no "s" and so yield a single entry each; their
                // kind tells the reader that the meaning depends on the position in the block.
                entry.Payload[0] = source->Kind;
                // The cast keeps the two's complement bits: the dmvector value -1 is stored as
                // 0xFF and has to be read back as a signed byte.
                entry.Payload[1] = static_cast<std::uint8_t>(source->Value);
                // Negation happens in int and the low byte is kept, so level 40 becomes 0xD8 for
                // the negative code. A level of 0 is unaffected.
                entry.Payload[2] = static_cast<std::uint8_t>(negative ? -source->Level : source->Level);
                built.push_back(entry);
            }
        }
    // Lengths must not decrease, because the next step stores unsigned differences: a shorter code
    // after a longer one would wrap round. The source rows follow the standard's order, not their
    // length (in table zero "000001" comes after seven-bit codes). Being stable, the sort leaves
    // codes of equal length in source order, so the result is the same on each run.
    std::stable_sort(built.begin(), built.end(),
                     [](const Mpegv_Built_Code& a, const Mpegv_Built_Code& b) { return a.Length < b.Length; });
    // Holds the final form: code, growth in length, payload.
    std::vector<Vlc_Code> codes;
    // Starting from 0 makes the first entry carry its whole length.
    std::uint8_t previous = 0;
    // Stores each length as growth over the last one. The address increments begin with lengths 1,
    // 3, 3, 4 and so get 1, 2, 0, 1; a 0 means the code is as long as its predecessor.
    for (const Mpegv_Built_Code& entry : built) {
        codes.push_back({entry.Code,
                         static_cast<std::uint8_t>(entry.Length - previous),
                         {entry.Payload[0], entry.Payload[1], entry.Payload[2]}});
        // Has to follow the push, which still needs the length of the entry before.
        previous = entry.Length;
    }
    // The list carries no count, so this entry tells whoever walks it where to stop. It must stay
    // last and is added even when there are no codes.
    codes.push_back({0, Vlc_Code::End_Of_Codes, {0, 0, 0}});
    return codes;
}

// Owns all the tables of the process. The tables point into the lists beside them, so a copied set
// would have tables that still refer to the lists of the original.
struct Mpegv_Vlc_Set {
    // Storage behind the tables. After construction no list may grow or be replaced, as that could
    // move the entries the tables point to.
    std::array<std::vector<Vlc_Code>, Mpegv_Vlc_Count> Codes;
    // Declared after Codes, and therefore destroyed before the lists it points into.
    std::array<Vlc_Table, Mpegv_Vlc_Count> Tables;

    // Builds everything at once, so that the set can be const and only read afterwards.
    Mpegv_Vlc_Set() {
        // Each round is independent of the others: convert the text, measure the longest code,
        // then prepare the lookup.
        for (std::size_t k = 0; k < Mpegv_Vlc_Count; ++k) {
            // The index k ties three things together: the row of Mpegv_Vlc_Sources, the slot in
            // this set and the enumerator of Mpegv_Vlc. A new table needs the same position in the
            // enum and in the source array, and Mpegv_Vlc_Count has to grow with them.
            Codes[k] = Mpegv_Build_Codes(Mpegv_Vlc_Sources[k]);
            // length is the running sum of the differences, longest the highest sum seen; both
            // restart for each table.
            std::uint8_t longest = 0, length = 0;
            // Undoes the difference coding to recover the real lengths: 1, 2, 0, 1 adds up to 1,
            // 3, 3, 4.
            for (const Vlc_Code& code : Codes[k]) {
                // The value in the final entry is a marker and not a length, so it must not reach
                // the sum.
                if (code.Added_Bits == Vlc_Code::End_Of_Codes) break;
                length = static_cast<std::uint8_t>(length + code.Added_Bits);
                // Since lengths never shrink within a list, this ends as the length of the last
                // code.
                longest = std::max(longest, length);
            }
            // Taken only once the list is complete and in its final place; the table receives the
            // address of the entries, which stay owned by Codes.
            Tables[k].Codes = Codes[k].data();
            Tables[k].Lookup_Bits = longest;
            // Must come last, as it is given no arguments and so depends on the two fields set
            // just above.
            Tables[k].Build_Lookup();
        }
    }
};

} // namespace

const Vlc_Table& Get_Mpegv_Vlc_Table(Mpegv_Vlc which) {
    // A function-local static is initialised exactly once even if several threads arrive together;
    // the others wait. The first call pays for all the tables, not just the one asked for, and
    // later calls only index.
    static const Mpegv_Vlc_Set set;
    // The enumerator serves directly as the index, so its numeric value has to stay below
    // Mpegv_Vlc_Count. The reference remains valid until static objects are destroyed at exit.
    return set.Tables[static_cast<std::size_t>(which)];
}

} // namespace orbicle
