// Names and texts of Dolby AC-4 values: ETSI TS 103 190-1 4.3 (channel modes, content classifiers, presentation
// configurations), TS 103 190-2 6.3 (immersive channel modes, speaker groups) and the metadata tables of the fill.
#include "parsers/audio/ac4/Ac4_Tables.h"

#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include <bit>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

// Turns AC-4 codes and channel masks into display text and numbers, and hands measured values to a
// parser's fields. The text arrays are private to this file and exposed as counted tables, which
// File_Ac4::Value_Name and File_Ac4::Gain_Table_Text read with a bounds check. A channel mode
// first becomes a mask; the channel count, the speaker list and the mode text are then derived
// from that mask, all on one bit layout. The tables are constant and the functions keep no state
// of their own.
constexpr const char* Channel_Mode_Texts[16] = {
    "Mono",        "Stereo",    "3.0",         "5.0",   "5.1",   "7.0 3/4/0", "7.1 3/4/0.1", "7.0 5/2/0",
    "7.1 5/2/0.1", "7.0 3/2/2", "7.1 3/2/2.1", "7.0.4", "7.1.4", "9.0.4",     "9.1.4",       "22.2"};
constexpr const char* Content_Classifier_Texts[9] = {
    "Main",       "Music and Effects", "Visually Impaired", "Hearing Impaired", "Dialogue",
    "Commentary", "Emergency",         "Voice Over",        "Associate"};
constexpr const char* Presentation_Config_Texts[7] = {"Music and Effects + Dialogue",
                                                      "Main + Dialogue Enhancement",
                                                      "Main + Associate",
                                                      "Music and Effects + Dialogue + Associate",
                                                      "Main + Dialogue Enhancement + Associate",
                                                      "Arbitrary Substream Groups",
                                                      "EMDF Only"};
constexpr const char* Immersive_Stereo_Texts[2] = {"Multichannel Content", "Dolby Atmos Content"};
// Null marks a code without a name. Value_Name then prints the number, so code 1 gives "ATSC A/85"
// and code 5 gives "5".
constexpr const char* Loudness_Practice_Texts[16] = {
    nullptr, "ATSC A/85", "EBU R128", "ARIB TR-B32", "FreeTV OP-59", nullptr, nullptr,  nullptr,
    nullptr, nullptr,     nullptr,    nullptr,       nullptr,        nullptr, "Manual", "Consumer leveler"};
constexpr const char* Dialgate_Practice_Texts[4] = {nullptr, "Automated C or L+R",
                                                    "Automated individual front channels", "Manual"};
constexpr const char* Lra_Practice_Texts[2] = {"EBU Tech 3342 v1", "EBU Tech 3342 v2"};
constexpr const char* Drc_Profile_Texts[6] = {"",      "Film standard", "Film light", "Music standard", "Music light",
                                              "Speech"};
constexpr const char* Drc_Decoder_Mode_Texts[4] = {"HomeTheaterAvr", "FlatPanelTv", "PortableSpeakers",
                                                   "PortableHeadphones"};
constexpr const char* Preferred_Downmix_Texts[4] = {"", "LoRo", "LtRt", "Pro Logic II"};
constexpr const char* Pre_Dmixtyp_2ch_Texts[4] = {"", "LoRo", "Pro Logic", "Pro Logic II"};
constexpr const char* Phase90_Info_2ch_Texts[4] = {"", nullptr, "Applied", "Not applied"};
constexpr const char* Pre_Dmixtyp_5ch_Texts[4] = {"Pro Logic IIx", "Pro Logic IIx Movie", "Pro Logic IIx Music",
                                                  "Pro Logic IIz"};
// Only three entries, so code 3 fails the bounds check in Value_Name and is shown as "3".
constexpr const char* Phase90_Info_Mc_Texts[3] = {"", "Applied", "Not applied"};
// The index works as a bit set: 1 is C, 2 is R and 4 is L. Code 5 is 4 + 1 and reads "L C".
constexpr const char* De_Channel_Config_Texts[8] = {"", "C", "R", "R C", "L", "L C", "L R", "L R C"};
// Minus infinity is the most negative finite value of the table's type.
constexpr float Downmix_Gain_Values[8] = {3.0F,  1.5F,  0.0F,  -1.5F,
                                          -3.0F, -4.5F, -6.0F, std::numeric_limits<float>::lowest()};

// Frames per second by frame_rate_index (ETSI TS 103 190-1); only 48 kHz based streams have the video rates.
constexpr double Frame_Rates[2][16] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 44100.0 / 2048, 0, 0},
                                       {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 48000.0 / 1001, 48, 50,
                                        60000.0 / 1001, 60, 100, 120000.0 / 1001, 120, 48000.0 / 2048, 0, 0}};

// Channel names by bit, in the order they are written (wide channels before the top ones).
struct Position_Name {
    // Bit number in the channel mask. It must stay below 32 because it is used as a shift of a
    // 32-bit value.
    std::uint8_t Bit;
    const char* Name;
};
// The array order, not the bit number, decides the output order, which is why bits 14 and 15 stand
// before bit 8. Tsl and Tsr each appear under two bits (10 and 20, 11 and 21), so a name does not
// identify a single bit.
constexpr Position_Name Position_Names[] = {
    {0, "L"},    {1, "R"},    {2, "C"},     {3, "LFE"},  {4, "Ls"},    {5, "Rs"},    {6, "Lb"},
    {7, "Rb"},   {14, "Lw"},  {15, "Rw"},   {8, "Tfl"},  {9, "Tfr"},   {10, "Tsl"},  {11, "Tsr"},
    {12, "Tbl"}, {13, "Tbr"}, {16, "LFE2"}, {17, "Cb"},  {18, "Lscr"}, {19, "Rscr"}, {20, "Tsl"},
    {21, "Tsr"}, {22, "Tc"},  {23, "Bfl"},  {24, "Bfr"}, {25, "Bfc"},  {26, "Tfc"},  {27, "Tbc"}};

} // namespace

// The count is written by hand and must not exceed the array length, since it is the only bound
// Value_Name checks. These constants are visible to other sources because the header declares them
// extern; a namespace-scope const is otherwise local to its file.
const Ac4_Name_Table Ac4_Channel_Mode_Names{16, Channel_Mode_Texts};
const Ac4_Name_Table Ac4_Content_Classifier_Names{9, Content_Classifier_Texts};
const Ac4_Name_Table Ac4_Presentation_Config_Names{7, Presentation_Config_Texts};
const Ac4_Name_Table Ac4_Immersive_Stereo_Names{2, Immersive_Stereo_Texts};
const Ac4_Name_Table Ac4_Loudness_Practice_Names{16, Loudness_Practice_Texts};
const Ac4_Name_Table Ac4_Dialgate_Practice_Names{4, Dialgate_Practice_Texts};
const Ac4_Name_Table Ac4_Lra_Practice_Names{2, Lra_Practice_Texts};
const Ac4_Name_Table Ac4_Drc_Profile_Names{6, Drc_Profile_Texts};
const Ac4_Name_Table Ac4_Drc_Decoder_Mode_Names{4, Drc_Decoder_Mode_Texts};
const Ac4_Name_Table Ac4_Preferred_Downmix_Names{4, Preferred_Downmix_Texts};
const Ac4_Name_Table Ac4_Pre_Dmixtyp_2ch_Names{4, Pre_Dmixtyp_2ch_Texts};
const Ac4_Name_Table Ac4_Phase90_Info_2ch_Names{4, Phase90_Info_2ch_Texts};
const Ac4_Name_Table Ac4_Pre_Dmixtyp_5ch_Names{4, Pre_Dmixtyp_5ch_Texts};
const Ac4_Name_Table Ac4_Phase90_Info_Mc_Names{3, Phase90_Info_Mc_Texts};
const Ac4_Name_Table Ac4_De_Channel_Config_Names{8, De_Channel_Config_Texts};
const Ac4_Gain_Table Ac4_Downmix_Gains{8, Downmix_Gain_Values};

const std::uint8_t Ac4_Drc_Profile_Curves[6][13] = {
    {0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}, {0, 5, 6, 24, 19, 4, 9, 20, 75, 2, 50, 15, 20},
    {10, 10, 6, 24, 19, 4, 9, 20, 75, 2, 50, 15, 20},          {0, 5, 12, 24, 19, 4, 9, 20, 250, 2, 50, 15, 20},
    {10, 10, 12, 15, 29, 255, 255, 20, 75, 2, 50, 15, 20},     {0, 5, 15, 24, 19, 4, 9, 20, 25, 2, 10, 10, 10}};

const char* const Ac4_Cdmx_Target_Names[5] = {"5.1", "5.1.2", "5.1.4", "7.1", "7.1.2"};
const char* const Ac4_Cdmx_Tool_Names[10] = {"ScreenToCenter",  "ScreenToFront",  "Back4ToBack2",   "Top4ToTop2",
                                             "TopFrontToFront", "TopFrontToSide", "TopFrontToBack", "TopBackToFront",
                                             "TopBackToSide",   "TopBackToBack"};

// Rows follow the presentation configurations and values index the content classifiers. Row 3 is
// {1, 4, 8}: Music and Effects, Dialogue, Associate. Configuration 6, "EMDF Only", has no row, so
// an index must be checked to be below 6 first.
const std::uint8_t Ac4_Group_Roles[6][3] = {{1, 4, 255}, {0, 4, 255}, {0, 8, 255}, {1, 4, 8}, {0, 4, 8}, {0, 0, 0}};

// Same order as Channel_Mode_Texts. Mono is 0 rather than a C bit, and the mask functions below
// treat 0 as a special case. 5.1 is the 5.0 mask 0x37 plus the LFE bit 8, giving 0x3F.
const std::uint32_t Ac4_Channel_Mode_Masks[16] = {0x0,    0x3,   0x7,   0x37,   0x3F,   0xF7,    0xFF,    0xC037,
                                                  0xC03F, 0xC37, 0xC3F, 0x33F7, 0x33FF, 0xC33F7, 0xC33FF, 0xFF3F3FF};

std::uint32_t Get_Ac4_Channel_Mode_Mask(std::uint8_t channel_mode) {
    // An unknown mode gives all bits set, because 0 already means mono.
    return channel_mode < 16 ? Ac4_Channel_Mode_Masks[channel_mode] : 0xFFFFFFFFu;
}

double Get_Ac4_Frame_Rate(std::uint8_t fs_index, std::uint8_t frame_rate_index) {
    // Both indexes are checked before the lookup. For example, (1, 2) gives 25, while (0, 2) gives
    // 0 because the 44.1 kHz row has a rate only at index 13.
    return fs_index < 2 && frame_rate_index < 16 ? Frame_Rates[fs_index][frame_rate_index] : 0;
}

std::uint8_t Count_Channels(std::uint32_t mask) {
    // Only bits 0 to 16 are counted, so the screen pair at bits 18 and 19 adds nothing. Mask 0x3F
    // gives 6, and the mono mask gives 0, not 1.
    return static_cast<std::uint8_t>(std::popcount(mask & 0x1FFFFu));
}

vosk::WideString Build_Ac4_Channel_Positions_Text(std::uint32_t mask, std::uint64_t count) {
    // An empty mask names no speaker, so the caller's count decides between the two texts. The
    // count is not used for any other mask.
    if (mask == 0) return vosk::WideString(count == 1 ? u"M" : u"C");
    std::string text;
    for (const Position_Name& item : Position_Names)
        if (mask & (1u << item.Bit)) {
            text += item.Name;
            text += ' ';
        }
    // Drops the separator left after the last name: 0x37 gives "L R C Ls Rs". The check matters
    // because a mask with only bits above 27 set matches no name, and pop_back on an empty string
    // is undefined.
    if (!text.empty()) text.pop_back();
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// Counts channels straight into the digits of "0.0.0" (main, LFE, top), then adds a layout suffix
// where 7.x alone would be ambiguous. Mask 0xFF counts to "7.1.0", is cut to "7.1", gains " 3/4/0"
// and ends as "7.1 3/4/0.1".
std::string Build_Ac4_Channel_Mode_Text(std::uint32_t mask) {
    if (mask == 0) return "Mono";
    std::string text = "0.0.0";
    const auto raise = [&text](std::size_t at) {
        char& digit = text[at];
        // Each group has one character, so ten is written 'A' and eleven 'B'. Eleven is the most
        // the main group can reach.
        digit = digit == '9' ? 'A' : static_cast<char>(digit + 1);
    };
    for (unsigned bit = 0; bit <= 16; ++bit) {
        if (!(mask & (1u << bit))) continue;
        // Bits 10 and 11 are left out on purpose of the top digit and count as main channels:
        // 0xC37 becomes "7.0 3/2/2", not "5.0.2".
        if (bit == 8 || bit == 9 || bit == 12 || bit == 13)
            raise(4);
        else if (bit == 3 || bit == 16)
            raise(2);
        else
            raise(0);
    }
    if (text[4] == '0') text.resize(3);
    // Clearing the LFE bit lets one comparison serve both the 7.0 and the 7.1 form of a layout.
    const std::uint32_t without_lfe = mask & ~std::uint32_t{8};
    if (without_lfe == 0xF7)
        text += " 3/4/0";
    else if (without_lfe == 0xC37)
        text += " 3/2/2";
    else if (without_lfe == 0xC037)
        text += " 5/2/0";
    // Length 9 with a space at index 3 occurs only when a suffix was added, as the bare text has 3
    // or 5 characters.
    if (text.size() == 9 && text[3] == ' ' && (mask & 8)) text += ".1";
    return text;
}

std::string Get_Ac4_Language_Name(const std::string& tag) {
    // Handled before the lookup, so this tag never reaches the configured language list.
    if (tag == "qaa") return "Original version";
    vosk::WideString code;
    code.Decode_Utf8(tag);
    return Global_Config::Instance().Translate_Language_Code(code).Encode_Utf8();
}

// An empty result means the tag is not one of these kinds, which lets a caller tell it apart from
// an ordinary language tag. The match is exact and case-sensitive.
std::optional<std::string> Get_Ac4_Content_Kind_Name(const std::string& tag) {
    struct Kind {
        const char* Tag;
        const char* Name;
    };
    static constexpr Kind Kinds[] = {{"qad", "audio description, decoder mix"},
                                     {"qas", "audio description with spoken subtitles, decoder mix"},
                                     {"qax", "audio description, premix"},
                                     {"qei", "audio emergency information, decoder mix"},
                                     {"qex", "audio emergency information, premix"},
                                     {"qss", "spoken subtitles, decoder mix"},
                                     {"qsx", "spoken subtitles, premix"},
                                     {"qtx", "audio description with spoken subtitles, premix"}};
    if (tag.size() != 3) return std::nullopt;
    for (const Kind& kind : Kinds)
        if (tag == kind.Tag) return std::string(kind.Name);
    return std::nullopt;
}

bool Has_Screen_Channels(std::uint8_t channel_mode) {
    // Modes 13 and 14 are 9.0.4 and 9.1.4, the only ones whose masks hold the Lscr and Rscr bits.
    // Count_Channels and Build_Ac4_Channel_Mode_Text do not see those bits, so this test is the
    // way to learn of them.
    return channel_mode == 13 || channel_mode == 14;
}

// The length is in bytes, not characters. A null pointer or zero length gives an empty text
// without decoding.
vosk::WideString Make_WideString_From_Utf8(const char* bytes, std::size_t length) {
    vosk::WideString text;
    if (bytes && length != 0) text.Decode_Utf8_Range(bytes, 0, length);
    return text;
}

void Fill_Field_With_Measure_String(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                    const std::string& value, const vosk::WideString& measure, bool replace) {
    parser.Fill_Field_By_Name_With_Text(kind, position, name, Make_WideString_From_Utf8(value.data(), value.size()),
                                        measure, replace);
}

void Fill_Field_With_Measure_Int32(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                   std::int32_t value, const vosk::WideString& measure, std::uint8_t radix,
                                   bool replace) {
    vosk::WideString text;
    text.Format_Int32s(value, radix);
    // Affects radixes above 10, whose digits include letters.
    text.Convert_To_Upper();
    parser.Fill_Field_By_Name_With_Text(kind, position, name, text, measure, replace);
}

void Fill_Field_With_Measure_Float(File__Analyze& parser, StreamKind kind, std::uint64_t position, const char* name,
                                   double value, const vosk::WideString& measure, std::uint8_t decimals, bool replace) {
    vosk::WideString text;
    text.Format_Float64(value, decimals);
    parser.Fill_Field_By_Name_With_Text(kind, position, name, text, measure, replace);
}

// ---------------------------------------------------------------------------------------------------------------
// Value texts of File_Ac4

std::string File_Ac4::Value_Name(const Ac4_Name_Table& table, std::uint64_t code) {
    if (code < table.Count && table.Names[code]) return table.Names[code];
    return std::to_string(code);
}

std::string File_Ac4::Gain_Table_Text(const Ac4_Gain_Table& table, std::uint64_t code, std::uint8_t decimals) {
    if (code >= table.Count) return "Index " + std::to_string(code + 1);
    const float gain = table.Gains[code];
    // The table stores this exact constant, so comparing floats for equality is reliable. Without
    // the test the sentinel would be printed as a huge negative number.
    if (gain == std::numeric_limits<float>::lowest()) return "-inf";
    if (gain == std::numeric_limits<float>::max()) return "inf";
    vosk::WideString text;
    text.Format_Float64(gain, decimals);
    return text.Encode_Utf8();
}

// Steps of 1.5 dB down to code 3 (-4.5), then 3 dB: codes 4, 5 and 6 give -6, -9 and -12. Higher
// codes return a true infinity, unlike the gain table, which marks it with the lowest finite
// float.
float File_Ac4::Cdmx_Gain_Db(std::uint8_t gain_code) {
    if (gain_code <= 3) return -1.5F * gain_code;
    if (gain_code <= 6) return 6.0F - 3.0F * gain_code;
    return -std::numeric_limits<float>::infinity();
}

// Codes 0 to 3 are the count itself, while code 4 stands for 5 objects; the LFE flag adds one, so
// code 4 with LFE gives 6. For other codes 255 means no known count and must not be used as a
// number.
std::uint8_t File_Ac4::Object_Count(std::uint8_t n_objects_code, std::uint8_t b_lfe) {
    if (n_objects_code <= 3) return static_cast<std::uint8_t>(n_objects_code + b_lfe);
    if (n_objects_code == 4) return static_cast<std::uint8_t>(5 + b_lfe);
    return 255;
}

} // namespace orbicle
