// Frame-rate and bit-rate windows, and the three fill-time corrections that use them.
#include "framework/Normalise_Rates.h"

#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"

#include <cmath>
#include <cstddef>

namespace orbicle {

namespace {

// Lower bound excluded, upper bound included.
struct Rate_Window {
    double Above;
    double Up_To;
    double Rate;
};

// Film, PAL and NTSC rates and their doubles; the rows for 30 and 60 overlap those before them, so the order
// decides (29.985 gives 29.97).
constexpr Rate_Window Frame_Rate_Windows[] = {
    {9.99, 10.01, 10},      {11.984, 11.994, 11.988}, {11.994, 12.01, 12},      {14.98, 14.99, 14.985},
    {14.99, 15.01, 15},     {23.952, 23.988, 23.976}, {23.988, 24.024, 24},     {24.975, 25.025, 25},
    {29.94, 29.985, 29.97}, {29.97, 30.03, 30},       {47.904, 47.976, 47.952}, {47.976, 48.048, 48},
    {49.95, 50.05, 50},     {59.88, 59.97, 59.94},    {59.94, 60.06, 60},
};

// A value closer than this to the standard rate is left as it is.
constexpr double Frame_Rate_Tolerance = 0.000999999;

// Both bounds included.
struct Bit_Rate_Window {
    std::uint32_t Low;
    std::uint32_t High;
    std::uint32_t Rate;
};

// A standard rate with the default window of 2% on each side (exact integers for every rate used here).
constexpr Bit_Rate_Window Around(std::uint32_t rate) {
    return {rate / 50 * 49 + rate % 50 * 49 / 50, rate / 50 * 51 + rate % 50 * 51 / 50, rate};
}

// AVC Intra class 50 and class 100 (SMPTE RP 2027), 2% around each.
constexpr Bit_Rate_Window Avc_Windows[] = {{54942720, 57185280, 56064000}, {111390720, 115937280, 113664000}};

// ISO/IEC 11172-3 and 13818-3 bit rates; the low rates have wider windows of their own.
constexpr Bit_Rate_Window Mpeg_Audio_Windows[] = {
    {7500, 8500, 8000},    {15000, 17000, 16000}, {23000, 25000, 24000}, {31000, 33000, 32000}, {38000, 42000, 40000},
    {46000, 50000, 48000}, {54000, 58000, 56000}, Around(64000),         Around(80000),         Around(96000),
    Around(112000),        Around(128000),        Around(160000),        Around(192000),        Around(224000),
    Around(256000),        Around(288000),        Around(320000),        Around(352000),        Around(384000),
    Around(416000),        Around(448000),
};
// ATSC A/52 frmsizecod bit rates.
constexpr Bit_Rate_Window Ac3_Windows[] = {
    {31000, 33000, 32000}, {39000, 41000, 40000}, {46000, 50000, 48000}, {54000, 58000, 56000}, Around(64000),
    Around(80000),         Around(96000),         Around(112000),        Around(128000),        Around(160000),
    Around(192000),        Around(224000),        Around(256000),        Around(320000),        Around(384000),
    Around(448000),        Around(512000),        Around(576000),        Around(640000),
};
constexpr Bit_Rate_Window Aac_Windows[] = {
    {46000, 50000, 48000}, Around(66150),  Around(72000),  Around(96000),  Around(132300),
    Around(144000),        Around(192000), Around(264600), Around(288000), Around(352800),
    Around(384000),        Around(529200), Around(576000), Around(661500),
};
// Sampling rate x sample size x channels of common PCM layouts.
constexpr Bit_Rate_Window Pcm_Windows[] = {
    Around(64000),   Around(88200),   Around(128000),  Around(176400),  Around(192000),  Around(256000),
    Around(352800),  Around(384000),  Around(512000),  Around(705600),  Around(768000),  Around(1024000),
    Around(1152000), Around(1411200), Around(1536000), Around(4608000), Around(6144000),
};
constexpr Bit_Rate_Window Adpcm_Windows[] = {
    {42000, 46000, 44100}, Around(64000),  Around(88200),  Around(128000), Around(176400),
    Around(192000),        Around(256000), Around(352800), Around(384000),
};

template <std::size_t N> std::uint32_t Find_Window(const Bit_Rate_Window (&windows)[N], std::uint32_t value) {
    for (const Bit_Rate_Window& window : windows)
        if (value >= window.Low && value <= window.High) return window.Rate;
    return 0;
}

bool Rates_Starts_With(const vosk::WideString& text, const char16_t* prefix) {
    return text.starts_with(prefix);
}

// An empty or unreadable text reads 0, which no window holds.
std::uint32_t Read_Bit_Rate(const vosk::WideString& text) {
    return text.Parse_Int32u(10, vosk::WideString::Option_Rounded);
}

} // namespace

std::uint32_t Find_Avc_Intra_BitRate(std::uint32_t bit_rate) {
    return Find_Window(Avc_Windows, bit_rate);
}

bool Audio_Rate_Waits_For_Mode(const vosk::WideString& format) {
    return Rates_Starts_With(format, u"MPEG") || Rates_Starts_With(format, u"AAC");
}

std::uint32_t Find_Standard_Audio_BitRate(const vosk::WideString& format, std::uint32_t bit_rate) {
    if (Rates_Starts_With(format, u"MPEG")) return Find_Window(Mpeg_Audio_Windows, bit_rate);
    if (Rates_Starts_With(format, u"AC3")) return Find_Window(Ac3_Windows, bit_rate);
    if (Rates_Starts_With(format, u"AAC")) return Find_Window(Aac_Windows, bit_rate);
    if (format == u"PCM" || format == u"Qdesign 2") return Find_Window(Pcm_Windows, bit_rate);
    if (Rates_Starts_With(format, u"ADPCM") || Rates_Starts_With(format, u"U-Law"))
        return Find_Window(Adpcm_Windows, bit_rate);
    return 0;
}

double File__Analyze::Round_FrameRate_To_Standard(double rate) {
    for (const Rate_Window& window : Frame_Rate_Windows)
        if (rate > window.Above && rate <= window.Up_To)
            return std::fabs(window.Rate - rate) >= Frame_Rate_Tolerance ? window.Rate : rate;
    return rate;
}

void File__Analyze::Correct_Avc_BitRate(std::uint64_t position, std::uint64_t index) {
    if (Suppress_BitRate_Correction) return;
    const StreamKind video = StreamKind::Video;
    if (Query_Field_By_Index_Ref(video, position, Field_Rows::Of(video)[Known_Field::Format]) != u"AVC") return;
    const std::uint32_t value = Read_Bit_Rate(Query_Field_By_Index_Ref(video, position, index));
    const std::uint32_t target = Find_Avc_Intra_BitRate(value);
    if (target != 0 && target != value) Fill_Field_UInt32(video, position, index, target, 10, true);
}

void File__Analyze::Round_Audio_BitRate_To_Standard(std::uint64_t position, std::uint64_t index) {
    const StreamKind audio = StreamKind::Audio;
    const Field_Rows& rows = Field_Rows::Of(audio);
    const vosk::WideString format = Query_Field_By_Index_Ref(audio, position, rows[Known_Field::Format]);
    const std::uint32_t value = Read_Bit_Rate(Query_Field_By_Index_Ref(audio, position, index));
    const std::uint32_t target = Find_Standard_Audio_BitRate(format, value);
    if (target == 0) return;
    // A variable-rate stream has no nominal rate to come back to: its average stands as measured or declared.
    // A container measures or declares the rate of MPEG audio and AAC before their parser tells whether the
    // stream is variable: their rounding then waits for the stream's completion, when the mode is known.
    const vosk::WideString& mode = Query_Field_By_Index_Ref(audio, position, rows[Known_Field::BitRate_Mode]);
    if (mode == u"VBR" || (mode.empty() && Audio_Rate_Waits_For_Mode(format))) return;
    if (target != value) Fill_Field_UInt32(audio, position, index, target, 10, true);
}

} // namespace orbicle
