// The SBR frequency band tables (ISO/IEC 14496-3 SBR): start and stop channels, the master table, the high and low
// resolution band counts and the noise floor bands of a header.
#include "parsers/audio/aac/Sbr_Header.h"

#include "parsers/audio/Channel_Configuration.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

// Base start channel per rate index, to which the signed offsets below are added. With index 3 and
// bs_start_freq 5, mode 0 gives 11 + 2 = 13 and mode 1 gives 11 - 4 = 7. For these two tables the
// sum stays between 1 and 32, so the later divisions and logarithms by the start channel are
// defined.
constexpr std::uint8_t Sbr_Start_Min[10] = {7, 7, 10, 11, 12, 16, 16, 17, 24, 32};

// Start channel offsets by bs_start_freq, one row per SBR sampling rate index, for ratio modes 0 and 1.
constexpr std::int8_t Sbr_Start_Offsets[2][10][16] = {
    {
        {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 24},
        {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20, 24},
        {-4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20},
        {-4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20},
        {-4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16, 20},
        {-6, -4, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
        {-5, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 16},
        {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13},
        {-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7},
        {-20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10, -8, -6, -4, -2, 0},
    },
    {
        {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 6, 8, 10, 13, 17, 21},
        {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 6, 8, 10, 13, 17, 21},
        {-9, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 4, 6, 8, 11, 15},
        {-10, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 3, 5, 7, 10, 14},
        {-10, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 3, 5, 7, 10, 14},
        {-14, -12, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 1, 3, 5, 8},
        {-13, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 1, 3, 5, 8},
        {-13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 1, 3, 5},
        {-20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5},
        {-27, -26, -25, -24, -23, -22, -21, -20, -19, -18, -17, -15, -13, -11, -9, -7},
    },
};

// The count widths between the nearest integers to start x q^i, q = (end / start)^(1 / count), multiplied up in
// single precision; sorted ascending.
void Sbr_Geometric_Widths(int start, int end, int count, int* widths) {
    const float q = std::pow(static_cast<float>(end) / static_cast<float>(start), 1.0F / static_cast<float>(count));
    float value = static_cast<float>(start);
    int previous = start;
    for (int i = 0; i < count; ++i) {
        value *= q;
        // Widths are differences of rounded positions, so rounding errors do not add up over the
        // bands. From 10 to 20 in 4 steps the positions are 12, 14, 17 and 20, giving widths 2, 2,
        // 3 and 3.
        const int current = static_cast<int>(std::lround(value));
        widths[i] = current - previous;
        previous = current;
    }
    // Callers rely on this order: the first width is the smallest, so testing it alone covers them
    // all, and the last is the largest.
    std::sort(widths, widths + count);
}

} // namespace

// The settings are read first and the result fields are written only after the last check, so a
// false return leaves the results of an earlier derivation in place.
bool Sbr_Header::Derive_Frequency_Tables(std::uint32_t sbr_rate, bool usac_variant) {
    if (sbr_rate == 0) return false;
    int index = Get_Sampling_Frequency_Index(sbr_rate, usac_variant);
    // Index 17 shares the last table row. Other indices above 9 have no row and are refused before
    // the lookup.
    if (index == 17) index = 9;
    if (index > 9) return false;
    const int mode = sbr_ratio_mode == 1 ? 1 : 0;
    const int start = Sbr_Start_Min[index] + Sbr_Start_Offsets[mode][index][bs_start_freq & 0x0F];

    int stop = 0;
    if (bs_stop_freq == 14) {
        stop = std::min(64, 2 * start);
    } else if (bs_stop_freq == 15) {
        stop = std::min(64, 3 * start);
    } else {
        const std::uint32_t base = sbr_rate < 32000 ? 6000 : sbr_rate < 64000 ? 8000 : 10000;
        const std::uint32_t constant = mode == 1 ? base / 2 : base;
        // Doubling before the division and halving after adding 1 rounds to the nearest channel:
        // at 48000 Hz in mode 0, 8000 * 256 / 48000 gives 42, and 43 / 2 gives 21.
        int stop_min = static_cast<int>((std::uint64_t{constant} * 256 / sbr_rate + 1) / 2);
        // The helper divides by this value and runs from it up to 64, so it has to lie in 1 to 64.
        stop_min = std::clamp(stop_min, 1, 64);
        int widths[13] = {};
        Sbr_Geometric_Widths(stop_min, 64, 13, widths);
        int sum = 0;
        // A bs_stop_freq of 0 keeps stop_min itself. Each higher value adds the next width, and as
        // the widths ascend, the stop channel moves in growing steps.
        for (int i = 0; i < bs_stop_freq && i < 13; ++i)
            sum += widths[i];
        stop = std::min(64, stop_min + sum);
    }
    if (stop <= start) return false;
    const int span_limit = mode == 1 ? 56 : index <= 3 ? 32 : index == 4 ? 35 : 48;
    if (stop - start > span_limit) return false;

    // The master table.
    int master[65] = {};
    int bands_total = 0;
    if (bs_freq_scale == 0) {
        const int step = bs_alter_scale ? 2 : 1;
        // Both forms give an even count. A span of 11 gives 10 bands of width 1, or 6 bands of
        // width 2 with bs_alter_scale set.
        const int count = bs_alter_scale ? 2 * ((stop - start + 2) / 4) : 2 * ((stop - start) / 2);
        if (count <= 0 || count > 64) return false;
        int widths[64] = {};
        for (int i = 0; i < count; ++i)
            widths[i] = step;
        int difference = stop - (start + count * step);
        int k = difference < 0 ? 0 : count - 1;
        const int increment = difference < 0 ? 1 : -1;
        // Spreads the leftover one channel per band. For a span of 11, ten single bands fall 1
        // short, so the last band widens to 2; six double bands overshoot by 1, so the first
        // narrows to 1.
        while (difference != 0 && k >= 0 && k < count) {
            widths[k] -= increment;
            k += increment;
            difference += increment;
        }
        master[0] = start;
        for (int i = 0; i < count; ++i) {
            if (widths[i] <= 0) return false;
            master[i + 1] = master[i] + widths[i];
        }
        bands_total = count;
    } else {
        int bands = bs_freq_scale == 1 ? 6 : bs_freq_scale == 2 ? 5 : 4;
        if (mode == 1 && start < bands) bands = start / 2;
        const double warp = mode == 1 && start < 2 * bands ? 1.2 : 1.0;
        // A wide range is split one octave above the start. Channels 10 to 30 have ratio 3 and
        // split at 20, while 10 to 22 have ratio 2.2 and stay one region.
        const bool two_regions = static_cast<double>(stop) / start > 2.2449;
        const int middle = two_regions ? 2 * start : stop;
        const int count0 = 2 * static_cast<int>((bands * std::log2(static_cast<double>(middle) / start) + 0.5) / warp);
        if (count0 <= 0 || count0 >= 63) return false;
        int widths[64] = {};
        Sbr_Geometric_Widths(start, middle, count0, widths);
        // More bands than channels leaves a zero width: 10 to 20 at six bands per octave and warp
        // 1 asks for 12 bands in 10 channels.
        if (widths[0] <= 0) return false;
        int count1 = 0;
        if (two_regions) {
            const double alter = bs_alter_scale ? 1.3 : 1.0;
            count1 = 2 * static_cast<int>((bands * std::log2(static_cast<double>(stop) / middle) / alter + 0.5) / warp);
            if (count1 <= 0 || count0 + count1 >= 64) return false;
            int* widths1 = widths + count0;
            Sbr_Geometric_Widths(middle, stop, count1, widths1);
            const int largest0 = widths[count0 - 1];
            // Keeps the upper region from starting narrower than the lower one ended, without
            // changing its total. With largest0 at 3, widths 2, 3, 4, 5 become 3, 3, 4, 4 after
            // sorting. If the widest band gives up too much, the sort brings it to the front,
            // where the next check sees it.
            if (widths1[0] < largest0) {
                const int change = largest0 - widths1[0];
                widths1[0] += change;
                widths1[count1 - 1] -= change;
                std::sort(widths1, widths1 + count1);
            }
            if (widths1[0] <= 0) return false;
        }
        bands_total = count0 + count1;
        master[0] = start;
        for (int i = 0; i < bands_total; ++i)
            master[i + 1] = master[i] + widths[i];
    }

    if (bs_xover_band >= bands_total) return false;
    const int high = bands_total - bs_xover_band;
    // Rounds up when the high resolution count is odd: 11 high bands give 6 low ones.
    const int low = high - high / 2;
    const int crossover = master[bs_xover_band];
    if (crossover > 32 || crossover <= 0) return false;
    int noise = 1;
    if (bs_noise_bands != 0) {
        // Scales with the octaves above the crossover. With bs_noise_bands at 2, channels 20 to 40
        // give 2 bands, while 20 to 22 round to 0 and are raised to 1.
        noise = static_cast<int>(std::lround(bs_noise_bands * std::log2(static_cast<double>(stop) / crossover)));
        if (noise == 0) noise = 1;
    }
    if (noise > 5) return false;

    k0 = static_cast<std::uint8_t>(start);
    k2 = static_cast<std::uint8_t>(stop);
    kx = static_cast<std::uint8_t>(crossover);
    master_band_count = static_cast<std::uint8_t>(bands_total);
    num_env_bands[0] = static_cast<std::uint8_t>(low);
    num_env_bands[1] = static_cast<std::uint8_t>(high);
    num_noise_bands = static_cast<std::uint8_t>(noise);
    return true;
}

} // namespace orbicle
