// The 24 program configurations of Dolby E (SMPTE RDD 32): per program its channel count and the layout of the
// frame's channels, in which the channels of the other programs are "X".
#include "parsers/audio/dolbye/DolbyE_Programs.h"

namespace orbicle {

namespace {

// Answers questions about a Dolby E program configuration from one constant table, indexed by
// configuration and then by program. Per-program lookups go through one bounds-checked row finder,
// so an unknown configuration or program ends as 0 or an empty text, not as a read outside the
// table. Position texts are not stored but chosen from the program's channel count, and the text
// for a whole configuration joins them.
struct Program_Row {
    std::uint8_t Channels;
    const char* Layout;
};

// Programs equals the number of filled Rows, whose channel counts add up to Channels. Unfilled
// rows are zero-initialised, so a null Layout marks a program the configuration lacks.
struct Config_Row {
    std::uint8_t Channels; // of the whole configuration
    std::uint8_t Programs;
    Program_Row Rows[8];
};

// The index is the program configuration code, so the row order matters: 0 to 10 have eight
// channels, 11 to 17 six, 18 to 21 four, and 22 and 23 are single eight-channel programs. Within a
// row each channel place is named by exactly one program: in row 0 the first program leaves places
// 3 and 7, counted from 0, to the second.
const Config_Row Config_Rows[DolbyE_Program_Config_Count] = {
    {8, 2, {{6, "L C Ls X R LFE Rs X"}, {2, "X X X L X X X R"}}},
    {8, 3, {{6, "L C Ls X R LFE Rs X"}, {1, "X X X C X X X X"}, {1, "X X X X X X X C"}}},
    {8, 2, {{4, "L C X X R S X X"}, {4, "X X L C X X R S"}}},
    {8, 3, {{4, "L C X X R S X X"}, {2, "X X L X X X R X"}, {2, "X X X L X X X R"}}},
    {8, 4, {{4, "L C X X R S X X"}, {2, "X X L X X X R X"}, {1, "X X X C X X X X"}, {1, "X X X X X X X C"}}},
    {8,
     5,
     {{4, "L C X X R S X X"},
      {1, "X X C X X X X X"},
      {1, "X X X X X X C X"},
      {1, "X X X C X X X X"},
      {1, "X X X X X X X C"}}},
    {8, 4, {{2, "L X X X R X X X"}, {2, "X L X X X R X X"}, {2, "X X L X X X R X"}, {2, "X X X L X X X R"}}},
    {8,
     5,
     {{2, "L X X X R X X X"},
      {2, "X L X X X R X X"},
      {2, "X X L X X X R X"},
      {1, "X X X C X X X X"},
      {1, "X X X X X X X C"}}},
    {8,
     6,
     {{2, "L X X X R X X X"},
      {2, "X L X X X R X X"},
      {1, "X X C X X X X X"},
      {1, "X X X X X X C X"},
      {1, "X X X C X X X X"},
      {1, "X X X X X X X C"}}},
    {8,
     7,
     {{2, "L X X X R X X X"},
      {1, "X C X X X X X X"},
      {1, "X X X X X C X X"},
      {1, "X X C X X X X X"},
      {1, "X X X X X X C X"},
      {1, "X X X C X X X X"},
      {1, "X X X X X X X C"}}},
    {8,
     8,
     {{1, "C X X X X X X X"},
      {1, "X X X X C X X X"},
      {1, "X C X X X X X X"},
      {1, "X X X X X C X X"},
      {1, "X X C X X X X X"},
      {1, "X X X X X X C X"},
      {1, "X X X C X X X X"},
      {1, "X X X X X X X C"}}},
    {6, 1, {{6, "L C Ls R LFE Rs"}}},
    {6, 2, {{4, "L C X R S X"}, {2, "X X L X X R"}}},
    {6, 3, {{4, "L C X R S X"}, {1, "X X C X X X"}, {1, "X X X X X C"}}},
    {6, 3, {{2, "L X X R X X"}, {2, "X L X X R X"}, {2, "X X L X X R"}}},
    {6, 4, {{2, "L X X R X X"}, {2, "X L X X R X"}, {1, "X X C X X X"}, {1, "X X X X X C"}}},
    {6,
     5,
     {{2, "L X X R X X"}, {1, "X C X X X X"}, {1, "X X X X C X"}, {1, "X X C X X X"}, {1, "X X X X X C"}}},
    {6,
     6,
     {{1, "C X X X X X"},
      {1, "X X X C X X"},
      {1, "X C X X X X"},
      {1, "X X X X C X"},
      {1, "X X C X X X"},
      {1, "X X X X X C"}}},
    {4, 1, {{4, "L C R S"}}},
    {4, 2, {{2, "L X R X"}, {2, "X L X R"}}},
    {4, 3, {{2, "L X R X"}, {1, "X C X X"}, {1, "X X X C"}}},
    {4, 4, {{1, "C X X X"}, {1, "X X C X"}, {1, "X C X X"}, {1, "X X X C"}}},
    {8, 1, {{8, "L C Ls Lrs R LFE Rs Rrs"}}},
    {8, 1, {{8, "L C Ls Lc R LFE Rs Rc"}}},
};

const Program_Row* Row_Of(std::uint8_t program_config, std::uint8_t program) {
    if (program_config >= DolbyE_Program_Config_Count || program >= 8) return nullptr;
    const Program_Row& row = Config_Rows[program_config].Rows[program];
    // Program 2 of configuration 0 passes the bounds check, but its row is empty and yields null.
    return row.Layout ? &row : nullptr;
}

} // namespace

std::uint8_t Get_DolbyE_Config_Channel_Count(std::uint8_t program_config) {
    return program_config < DolbyE_Program_Config_Count ? Config_Rows[program_config].Channels : 0;
}

std::uint8_t Get_DolbyE_Program_Count(std::uint8_t program_config) {
    return program_config < DolbyE_Program_Config_Count ? Config_Rows[program_config].Programs : 0;
}

std::uint8_t Get_DolbyE_Channel_Count(std::uint8_t program_config, std::uint8_t program) {
    const Program_Row* row = Row_Of(program_config, program);
    return row ? row->Channels : 0;
}

std::string Get_DolbyE_Channel_Layout(std::uint8_t program_config, std::uint8_t program) {
    const Program_Row* row = Row_Of(program_config, program);
    return row ? row->Layout : "";
}

const char* Get_DolbyE_Channel_Positions(std::uint8_t program_config, std::uint8_t program) {
    switch (Get_DolbyE_Channel_Count(program_config, program)) {
    case 1:
        return "Front: C";
    case 2:
        return "Front: L R";
    case 4:
        // The layout word of the fourth channel is "S", yet the program is described with an LFE.
        return "Front: L C R, LFE";
    case 6:
        return "Front: L C R, Side: L R, LFE";
    case 8:
        // Only configurations 22 and 23 have an eight-channel program, so this test tells them
        // apart: 22 has back channels, 23 has five front ones.
        return program_config == 22 ? "Front: L C R, Side: L R, Back: L R, LFE" : "Front: L C C C R, Side: L R, LFE";
    default:
        return "";
    }
}

// The figures count front, side and back channels, with the LFE after the point: 3/2/2.1 is 3 + 2
// + 2 + 1 = 8.
const char* Get_DolbyE_Channel_Positions2(std::uint8_t program_config, std::uint8_t program) {
    switch (Get_DolbyE_Channel_Count(program_config, program)) {
    case 1:
        return "1/0/0";
    case 2:
        return "2/0/0";
    case 4:
        return "3/0/0.1";
    case 6:
        return "3/2/0.1";
    case 8:
        return program_config == 22 ? "3/2/2.1" : "5/2/0.1";
    default:
        return "";
    }
}

std::string Get_DolbyE_Config_Positions(std::uint8_t program_config) {
    std::string text;
    // Configuration 1 gives the six-channel text and then "Front: C" twice; an unknown
    // configuration has no programs and gives an empty text.
    for (std::uint8_t i = 0; i < Get_DolbyE_Program_Count(program_config); ++i) {
        if (i != 0) text += " / ";
        text += Get_DolbyE_Channel_Positions(program_config, i);
    }
    return text;
}

std::string Make_Three_Digit_Text(std::int32_t value) {
    std::string text = std::to_string(value);
    // 7 becomes 007. A minus sign counts as a character, so -5 would become 0-5; the position
    // label passes magnitudes only.
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text;
}

} // namespace orbicle
