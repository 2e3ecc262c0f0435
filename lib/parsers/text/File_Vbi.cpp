// VBI line slicing: CEA-608 line 21 (seven-cycle clock run-in, start bit, two bytes with odd parity), VITC (SMPTE
// ST 12-1: nine groups of a "10" sync pair and eight data bits, CRC x^8 + 1) and teletext (ITU-R BT.653 system B:
// 45 bytes from the clock run-in 0x55 0x55 and the framing code 0x27, at about 1.95 samples per bit in a line of
// 720 samples).
#include "parsers/text/File_Vbi.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/File_Teletext.h"

#include <algorithm>
#include <bit>
#include <set>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace orbicle {

namespace {

constexpr std::uint8_t Vbi_Minimum_Swing = 16; // max - min below this: no signal
constexpr int Vbi_Kind_Eia608 = 1;
constexpr int Vbi_Kind_Vitc = 2;
constexpr int Vbi_Kind_Teletext = 3;
constexpr std::size_t Teletext_Bits = 360;
constexpr std::size_t Teletext_Bytes = 45;

#if defined(__SSE2__)
// Folds 16 lanes of least and greatest samples by halves into the extremes found so far.
inline void Vbi_Fold_Min_Max(__m128i low, __m128i high, std::uint8_t& minimum, std::uint8_t& maximum) {
    low = _mm_min_epu8(low, _mm_srli_si128(low, 8));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 8));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 4));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 4));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 2));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 2));
    low = _mm_min_epu8(low, _mm_srli_si128(low, 1));
    high = _mm_max_epu8(high, _mm_srli_si128(high, 1));
    minimum = std::min(minimum, static_cast<std::uint8_t>(_mm_cvtsi128_si32(low)));
    maximum = std::max(maximum, static_cast<std::uint8_t>(_mm_cvtsi128_si32(high)));
}
#endif

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define TRELVOX_VBI_SHUFFLE 1
bool Vbi_Can_Widen() {
    static const bool can = __builtin_cpu_supports("avx2");
    return can;
}

bool Vbi_Can_Shuffle() {
    static const bool can = __builtin_cpu_supports("ssse3");
    return can;
}

// The extremes of the first samples of a line 32 at a time where the processor has 256-bit integer vectors;
// answers how many it took (a multiple of 32), with their extremes.
__attribute__((target("avx2"))) std::size_t Vbi_Min_Max_Wide(const std::uint8_t* samples, std::size_t count,
                                                             std::uint8_t& minimum, std::uint8_t& maximum) {
    __m256i low = _mm256_set1_epi8(static_cast<char>(0xFF)), high = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
        low = _mm256_min_epu8(low, v);
        high = _mm256_max_epu8(high, v);
    }
    Vbi_Fold_Min_Max(_mm_min_epu8(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1)),
                     _mm_max_epu8(_mm256_castsi256_si128(high), _mm256_extracti128_si256(high, 1)), minimum,
                     maximum);
    return i;
}
#endif

// The extremes of a line: most of what a known line costs, so 16 or 32 samples at a time where the processor
// allows.
void Vbi_Min_Max(const std::uint8_t* samples, std::size_t count, std::uint8_t& minimum, std::uint8_t& maximum) {
    minimum = 255;
    maximum = 0;
    std::size_t i = 0;
#if defined(TRELVOX_VBI_SHUFFLE)
    if (count >= 32 && Vbi_Can_Widen()) i = Vbi_Min_Max_Wide(samples, count, minimum, maximum);
#endif
#if defined(__SSE2__)
    if (count - i >= 16) {
        __m128i low = _mm_set1_epi8(static_cast<char>(0xFF));
        __m128i high = _mm_setzero_si128();
        // Two pairs of extremes side by side, so that each step does not wait for the one before.
        __m128i low2 = low, high2 = high;
        for (; i + 32 <= count; i += 32) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 16));
            low = _mm_min_epu8(low, v);
            high = _mm_max_epu8(high, v);
            low2 = _mm_min_epu8(low2, w);
            high2 = _mm_max_epu8(high2, w);
        }
        low = _mm_min_epu8(low, low2);
        high = _mm_max_epu8(high, high2);
        for (; i + 16 <= count; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
            low = _mm_min_epu8(low, v);
            high = _mm_max_epu8(high, v);
        }
        Vbi_Fold_Min_Max(low, high, minimum, maximum);
    }
#endif
    for (; i < count; ++i) {
        minimum = std::min(minimum, samples[i]);
        maximum = std::max(maximum, samples[i]);
    }
}

// The first index from i on (i at most n) whose sample is at least level, or n: the rises and falls the decoders
// look for lie far apart, so the run between them is crossed 16 samples at a time where the processor allows.
std::size_t Vbi_Find_At_Least(const std::uint8_t* samples, std::size_t i, std::size_t count, std::uint8_t level) {
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi8(static_cast<char>(level));
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, bound), v));
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < count; ++i)
        if (samples[i] >= level) return i;
    return count;
}

// The first index from i on (i at most n) whose sample is at most level, or n.
std::size_t Vbi_Find_At_Most(const std::uint8_t* samples, std::size_t i, std::size_t count, std::uint8_t level) {
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi8(static_cast<char>(level));
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, bound), v));
        if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < count; ++i)
        if (samples[i] <= level) return i;
    return count;
}

// Whether the first sample from `from` on that is at least (Rise) or at most (!Rise) level is the one at `at` (from
// at most at, at inside the line): none before it is, and it is. No test waits for another, so all the pairs of a line
// are checked at once, where the scan must find each pair before it knows where to look for the next.
template <bool Rise>
bool Vbi_First_Hit_Is(const std::uint8_t* s, std::size_t from, std::size_t at, std::uint8_t level) {
    const auto hit = [level](std::uint8_t sample) { return Rise ? sample >= level : sample <= level; };
    bool none_before = true;
    std::size_t j = from;
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi8(static_cast<char>(level));
    const auto hits_of = [bound](const std::uint8_t* window) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(Rise ? _mm_max_epu8(v, bound) : _mm_min_epu8(v, bound), v)));
    };
    if (at - from < 16 && at >= 15) {
        // Mostly a few samples: the 16 that end at `at` answer at once, its own bit the highest.
        const std::size_t span = at - from;
        return (hits_of(s + at - 15) >> (15 - span)) == 1u << span;
    }
    for (; j + 16 <= at; j += 16)
        none_before &= hits_of(s + j) == 0;
    if (j < at && at >= 16) {
        // The 16 samples just before at: the last at - j of them are the ones left.
        none_before &= (hits_of(s + at - 16) >> (16 - (at - j))) == 0;
        j = at;
    }
#endif
    for (; j < at; ++j)
        none_before &= !hit(s[j]);
    return none_before && hit(s[at]);
}

// Whether a scan of this line from the same starts would find the same rises and falls as edges holds.
bool Vbi_Edges_Hold(const std::uint8_t* s, std::size_t n, std::uint8_t high, std::uint8_t low, const Vbi_Edges& edges) {
    if (edges.Count == 0) return false;
    bool holds = true;
    for (std::uint32_t k = 0; k < edges.Count; ++k) {
        const std::size_t from = edges.From[k], rise = edges.Rise[k], fall = edges.Fall[k];
        if (fall >= n) return false;
        holds &= Vbi_First_Hit_Is<true>(s, from, rise, high);
        holds &= Vbi_First_Hit_Is<false>(s, rise + 1, fall, low);
    }
    return holds;
}

// numerator / (10 group - 9) for the VITC group counts 1 to 8: constant divisors, so no division instruction.
std::uint64_t Vbi_Divide_By_Group(std::uint64_t numerator, std::uint64_t group) {
    switch (group) {
    case 1:
        return numerator;
    case 2:
        return numerator / 11;
    case 3:
        return numerator / 21;
    case 4:
        return numerator / 31;
    case 5:
        return numerator / 41;
    case 6:
        return numerator / 51;
    case 7:
        return numerator / 61;
    case 8:
        return numerator / 71;
    default:
        return numerator / (10 * group - 9);
    }
}

bool Vbi_Odd_Parity(std::uint8_t value) {
    unsigned folded = value;
    folded ^= folded >> 4;
    folded ^= folded >> 2;
    folded ^= folded >> 1;
    return (folded & 1) != 0;
}

float Vbi_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

float Vbi_Refine_Peak(const std::uint8_t* samples, std::size_t count, std::size_t position, std::uint8_t maximum) {
    const float pos = static_cast<float>(position);
    // At either end of the line one neighbour is missing: the position stands.
    if (count == 0 || position == 0 || position + 1 >= count) return pos;
    const float m = maximum, s = samples[position];
    const float left = samples[position - 1], right = samples[position + 1];
    if (left > right) {
        const float denominator = 2 * m - s - left;
        return denominator == 0 ? pos : pos - (m - s) / denominator;
    }
    const float denominator = 2 * m - s - right;
    return denominator == 0 ? pos : pos + (m - s) / denominator;
}

namespace {

// Whether the 360 teletext positions from start every step all fall inside the line (they grow with k: when the
// first and the last are inside, all are).
bool Vbi_Teletext_Fits(std::size_t count, float start, float step) {
    const float last = start + static_cast<float>(Teletext_Bits - 1) * step;
    return start >= 0 && step >= 0 && last < static_cast<float>(count);
}

#if defined(__SSE2__)
// Two neighbouring samples, the first in the low byte.
int Vbi_Pair(const std::uint8_t* at) {
    return at[0] | (at[1] << 8);
}
#endif

#if defined(TRELVOX_VBI_SHUFFLE)
// The four-bit steps of the slicing below where the processor shuffles bytes: the samples of four positions and
// their next ones lie in the 16 from the first position (a step of at most 3 samples a bit), taken from one load.
// Answers the bit it stopped at: the end, or where the window would leave the line or the positions spread wider.
__attribute__((target("ssse3"))) std::size_t Vbi_Slice_Bits_Shuffled(const std::uint8_t* samples, std::size_t count,
                                                                     float start, float step, float level,
                                                                     std::uint8_t* bytes, std::size_t k,
                                                                     std::size_t end) {
    const __m128 starts = _mm_set1_ps(start), steps = _mm_set1_ps(step), levels = _mm_set1_ps(level);
    const __m128 four = _mm_set1_ps(4);
    // Each lane's byte index in its lowest byte; the other three bytes all ones, which the shuffle makes zeros.
    const __m128i lane_bytes = _mm_set1_epi32(static_cast<int>(0xFFFFFF00u)), one = _mm_set1_epi32(1);
    // The bit numbers as floats, exact: counted up by four.
    __m128 ks = _mm_setr_ps(static_cast<float>(k), static_cast<float>(k + 1), static_cast<float>(k + 2),
                            static_cast<float>(k + 3));
    for (; k % 4 == 0 && k + 4 <= end; k += 4, ks = _mm_add_ps(ks, four)) {
        const __m128 x = _mm_add_ps(starts, _mm_mul_ps(ks, steps));
        const __m128i m = _mm_cvttps_epi32(x);
        const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(m));
        const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(m, 3)));
        if (first > count || count - first < 16 || last - first > 14) break;
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + first));
        const __m128i here_at = _mm_or_si128(_mm_sub_epi32(m, _mm_set1_epi32(static_cast<int>(first))), lane_bytes);
        const __m128 here = _mm_cvtepi32_ps(_mm_shuffle_epi8(window, here_at));
        const __m128 next = _mm_cvtepi32_ps(_mm_shuffle_epi8(window, _mm_add_epi32(here_at, one)));
        const __m128 value = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), _mm_sub_ps(x, _mm_cvtepi32_ps(m))));
        const int ones = _mm_movemask_ps(_mm_cmpge_ps(value, levels));
        bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (ones << (k % 8)));
    }
    return k;
}

// The same eight bits at a time where the processor has 256-bit integer vectors: the two halves of the shuffle
// each take their own window of 16 samples.
__attribute__((target("avx2"))) std::size_t Vbi_Slice_Bits_Wide(const std::uint8_t* samples, std::size_t count,
                                                                float start, float step, float level,
                                                                std::uint8_t* bytes, std::size_t k, std::size_t end) {
    const __m256 starts = _mm256_set1_ps(start), steps = _mm256_set1_ps(step), levels = _mm256_set1_ps(level);
    const __m256 eight = _mm256_set1_ps(8);
    const __m256i lane_bytes = _mm256_set1_epi32(static_cast<int>(0xFFFFFF00u)), one = _mm256_set1_epi32(1);
    __m256 ks = _mm256_setr_ps(static_cast<float>(k), static_cast<float>(k + 1), static_cast<float>(k + 2),
                               static_cast<float>(k + 3), static_cast<float>(k + 4), static_cast<float>(k + 5),
                               static_cast<float>(k + 6), static_cast<float>(k + 7));
    for (; k % 8 == 0 && k + 8 <= end; k += 8, ks = _mm256_add_ps(ks, eight)) {
        const __m256 x = _mm256_add_ps(starts, _mm256_mul_ps(ks, steps));
        const __m256i m = _mm256_cvttps_epi32(x);
        const __m128i low_half = _mm256_castsi256_si128(m), high_half = _mm256_extracti128_si256(m, 1);
        const auto first_low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(low_half));
        const auto last_low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(low_half, 3)));
        const auto first_high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(high_half));
        const auto last_high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(high_half, 3)));
        if (first_high > count || count - first_high < 16 || last_low - first_low > 14 || last_high - first_high > 14)
            break;
        // At most two samples a bit (the teletext geometry) the eight positions and their next samples lie in the
        // 16 from the first: both halves take that one window.
        const bool one_window = last_high - first_low <= 14;
        const auto second = one_window ? first_low : first_high;
        const __m128i low_window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + first_low));
        const __m256i window =
            one_window
                ? _mm256_broadcastsi128_si256(low_window)
                : _mm256_inserti128_si256(_mm256_castsi128_si256(low_window),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + second)), 1);
        const __m256i firsts =
            one_window ? _mm256_set1_epi32(static_cast<int>(first_low))
                       : _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_set1_epi32(static_cast<int>(first_low))),
                                                 _mm_set1_epi32(static_cast<int>(second)), 1);
        const __m256i here_at = _mm256_or_si256(_mm256_sub_epi32(m, firsts), lane_bytes);
        const __m256 here = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(window, here_at));
        const __m256 next = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(window, _mm256_add_epi32(here_at, one)));
        const __m256 value =
            _mm256_add_ps(here, _mm256_mul_ps(_mm256_sub_ps(next, here), _mm256_sub_ps(x, _mm256_cvtepi32_ps(m))));
        const int ones = _mm256_movemask_ps(_mm256_cmp_ps(value, levels, _CMP_GE_OQ));
        bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | ones);
    }
    return k;
}

// The 256-bit slicing above with its positions worked out once for a geometry that repeats from line to line: for
// each byte, the window of 16 samples its eight positions lie in, their places in it and their fractions past the
// sample, from the very same float operations. Made only when every byte takes one window inside the line.
} // namespace

struct Vbi_Teletext_Plan {
    float Start = 0, Step = 0;           // of the plan
    float Last_Start = 0, Last_Step = 0; // of the line before, when it had no plan
    bool Tried = false, Made = false;
    std::size_t Needed = 0; // samples the windows reach
    std::uint32_t Window[Teletext_Bytes] = {};
    alignas(32) std::int32_t Place[Teletext_Bytes][8] = {};
    alignas(32) float Fraction[Teletext_Bytes][8] = {};
};

namespace {

#if defined(TRELVOX_VBI_SHUFFLE)
__attribute__((target("avx2"))) bool Vbi_Make_Teletext_Plan(std::size_t count, float start, float step,
                                                            Vbi_Teletext_Plan& plan) {
    const __m256 starts = _mm256_set1_ps(start), steps = _mm256_set1_ps(step), eight = _mm256_set1_ps(8);
    const __m256i lane_bytes = _mm256_set1_epi32(static_cast<int>(0xFFFFFF00u));
    __m256 ks = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    plan.Needed = 0;
    for (std::size_t b = 0; b < Teletext_Bytes; ++b, ks = _mm256_add_ps(ks, eight)) {
        const __m256 x = _mm256_add_ps(starts, _mm256_mul_ps(ks, steps));
        const __m256i m = _mm256_cvttps_epi32(x);
        const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(m)));
        const auto last =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(_mm256_extracti128_si256(m, 1), 3)));
        if (first > count || count - first < 16 || last < first || last - first > 14) return false;
        plan.Window[b] = first;
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(plan.Place[b]),
            _mm256_or_si256(_mm256_sub_epi32(m, _mm256_set1_epi32(static_cast<int>(first))), lane_bytes));
        _mm256_store_ps(plan.Fraction[b], _mm256_sub_ps(x, _mm256_cvtepi32_ps(m)));
        plan.Needed = std::max<std::size_t>(plan.Needed, first + 16);
    }
    return true;
}

// Bytes from to end of the 45 (cleared beforehand) from a plan whose windows lie inside the line.
__attribute__((target("avx2"))) void Vbi_Slice_Planned(const std::uint8_t* samples, const Vbi_Teletext_Plan& plan,
                                                       float level, std::uint8_t* bytes, std::size_t from,
                                                       std::size_t end) {
    const __m256 levels = _mm256_set1_ps(level);
    const __m256i one = _mm256_set1_epi32(1);
    for (std::size_t b = from; b < end; ++b) {
        const __m256i window =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + plan.Window[b])));
        const __m256i here_at = _mm256_load_si256(reinterpret_cast<const __m256i*>(plan.Place[b]));
        const __m256 here = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(window, here_at));
        const __m256 next = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(window, _mm256_add_epi32(here_at, one)));
        const __m256 value =
            _mm256_add_ps(here, _mm256_mul_ps(_mm256_sub_ps(next, here), _mm256_load_ps(plan.Fraction[b])));
        bytes[b] = static_cast<std::uint8_t>(bytes[b] | _mm256_movemask_ps(_mm256_cmp_ps(value, levels, _CMP_GE_OQ)));
    }
}
#endif

#endif

// Bits from to end (of the 360) into bytes, cleared beforehand, for a geometry that fits. Position x = start + k step;
// the value is the sample at m = x truncated plus the slope to the next sample times x - m (the sample itself when m
// is the last); the bit is 1 when the value reaches the threshold (the truncated value reaches it exactly when the
// value does). Four bits at a time where the processor allows, with the very same float operations.
void Vbi_Slice_Bits(const std::uint8_t* samples, std::size_t count, float start, float step, std::uint8_t threshold,
                    std::uint8_t* bytes, std::size_t from, std::size_t end) {
    const float level = threshold;
    std::size_t k = from;
#if defined(TRELVOX_VBI_SHUFFLE)
    if (Vbi_Can_Widen()) k = Vbi_Slice_Bits_Wide(samples, count, start, step, level, bytes, k, end);
    if (Vbi_Can_Shuffle()) k = Vbi_Slice_Bits_Shuffled(samples, count, start, step, level, bytes, k, end);
#endif
#if defined(__SSE2__)
    const __m128 starts = _mm_set1_ps(start), steps = _mm_set1_ps(step), levels = _mm_set1_ps(level);
    // The four positions of a step grow with k: the last one's next sample inside the line covers all four.
    for (; k % 4 == 0 && k + 4 <= end; k += 4) {
        const __m128 ks = _mm_cvtepi32_ps(_mm_setr_epi32(static_cast<int>(k), static_cast<int>(k + 1),
                                                         static_cast<int>(k + 2), static_cast<int>(k + 3)));
        const __m128 x = _mm_add_ps(starts, _mm_mul_ps(ks, steps));
        const __m128i m = _mm_cvttps_epi32(x);
        alignas(16) std::int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), m);
        if (static_cast<std::size_t>(at[3]) + 1 >= count) break;
        // Each position's sample and the next one, read as one pair into the low half of its lane.
        __m128i pairs = _mm_setzero_si128();
        pairs = _mm_insert_epi16(pairs, Vbi_Pair(samples + at[0]), 0);
        pairs = _mm_insert_epi16(pairs, Vbi_Pair(samples + at[1]), 2);
        pairs = _mm_insert_epi16(pairs, Vbi_Pair(samples + at[2]), 4);
        pairs = _mm_insert_epi16(pairs, Vbi_Pair(samples + at[3]), 6);
        const __m128 here = _mm_cvtepi32_ps(_mm_and_si128(pairs, _mm_set1_epi32(0xFF)));
        const __m128 next = _mm_cvtepi32_ps(_mm_srli_epi32(pairs, 8));
        const __m128 value = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), _mm_sub_ps(x, _mm_cvtepi32_ps(m))));
        const int ones = _mm_movemask_ps(_mm_cmpge_ps(value, levels));
        bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (ones << (k % 8)));
    }
#endif
    for (; k < end; ++k) {
        const float x = start + static_cast<float>(k) * step;
        const std::size_t m = static_cast<std::size_t>(x);
        float value = samples[m];
        if (m + 1 < count) value += static_cast<float>(samples[m + 1] - samples[m]) * (x - static_cast<float>(m));
        if (value >= level) bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | (1u << (k % 8)));
    }
}

} // namespace

bool Vbi_Slice_Teletext_Bits(const std::uint8_t* samples, std::size_t count, float start, float step,
                             std::uint8_t threshold, std::uint8_t bytes[45]) {
    std::fill(bytes, bytes + Teletext_Bytes, std::uint8_t(0));
    if (!Vbi_Teletext_Fits(count, start, step)) return false;
    Vbi_Slice_Bits(samples, count, start, step, threshold, bytes, 0, Teletext_Bits);
    return true;
}

File_Vbi::File_Vbi() {
    Parser_Label = "Vbi";
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
}

File_Vbi::~File_Vbi() = default;

void File_Vbi::Handle_Discontinuity() {
    for (auto& [number, line] : Vbi_Lines)
        if (line.Parser) line.Parser->Resync_After_Jump();
}

void File_Vbi::Parse_Whole_Buffer() {
    if (!Is_Accepted()) Accept_Parser();
    const std::size_t count = static_cast<std::size_t>(Getter_Bytes_Left());
    const std::uint8_t* samples = Getter_Position();
    bool consumed = false;
    if (WrappingType >= 1 && WrappingType <= 4 && SampleCoding == 4 && count != 0) {
        if (WrappingType == 3 && LineNumber <= 263) LineNumber = static_cast<std::uint16_t>(LineNumber + 263);
        Vbi_Min_Max(samples, count, Line_Minimum, Line_Maximum); // the same for the three decoders
        const auto found = Vbi_Lines.find(LineNumber);
        const int kind = found == Vbi_Lines.end() ? -1 : found->second.Kind;
        if (kind == Vbi_Kind_Eia608)
            consumed = Decode_Eia608_Line(samples, count, &found->second);
        else if (kind == Vbi_Kind_Vitc)
            consumed = Decode_Vitc_Line(samples, count, &found->second);
        else if (kind == Vbi_Kind_Teletext)
            consumed = Decode_Teletext_Line(samples, count, &found->second);
        else if (kind == -1)
            consumed = Decode_Eia608_Line(samples, count, nullptr) || Decode_Vitc_Line(samples, count, nullptr) ||
                       Decode_Teletext_Line(samples, count, nullptr);
    }
    if (consumed)
        Element_Read_Offset += count;
    else if (Getter_Bytes_Left() != 0)
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");

    if (IsLastLine) {
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (!Is_Filled() && Vbi_Parse_Speed(Per_File_Config) <= 0) Run_Fill();
        IsLastLine = false;
    }
}

void File_Vbi::Feed_Line(Vbi_Line* line, int kind, const std::uint8_t* bytes, std::size_t size) {
    if (!line) line = &Vbi_Lines[LineNumber];
    if (!line->Parser) {
        if (kind == Vbi_Kind_Eia608)
            line->Parser = Make_Eia608_Parser(255);
        else if (kind == Vbi_Kind_Vitc)
            line->Parser = Make_St12_TimeCode_Parser("", "");
        else
            line->Parser = std::make_unique<File_Teletext>();
        if (!line->Parser) return;
        line->Kind = kind;
        Start_Sub_Parser(line->Parser.get());
    }
    File__Analyze& parser = *line->Parser;
    if (parser.Is_Finished()) return;
    if (parser.Needs_Time_Stamps || parser.Uses_Container_Timing) {
        parser.Frame_Number = Frame_Number;
        parser.Timing_Current.DTS = Timing_Current.DTS;
        parser.Timing_Current.PTS = Timing_Current.PTS;
    }
    Feed_Sub_Parser(&parser, bytes, size);
}

// ---------------------------------------------------------------------------------------------------------------
// CEA-608 line 21

namespace {

// The two bytes of a line-21 line, false when the line carries none.
bool Vbi_Slice_Eia608(const std::uint8_t* s, std::size_t n, std::uint8_t minimum, std::uint8_t maximum,
                      Vbi_Edges& edges, std::uint8_t pair[2]) {
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const int q = (maximum - minimum) / 4;
    const int low = minimum + q, high = maximum - q;

    // Clock run-in: seven high phases, each from a sample at least high to the next one at most low; a and b bound
    // the extreme of the high phase from i to fall. Only the first and the seventh extremes are used: the phases
    // between need nothing but their end, as the low phases.
    const auto extreme = [s](std::size_t i, std::size_t fall, std::size_t& a, std::size_t& b) {
        int v = s[i];
        a = b = i;
        for (std::size_t j = i + 1; j < fall; ++j) {
            if (s[j] > v) {
                v = s[j];
                a = b = j;
            } else if (s[j] == v) {
                b = j;
            }
        }
    };
    std::size_t a = 0, b = 0, k = 0;
    std::uint64_t f = 0;
    if (edges.Count == 7 &&
        Vbi_Edges_Hold(s, n, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low), edges)) {
        // The run-in of the last line: each phase starts just after the fall before it.
        extreme(edges.Rise[0], edges.Fall[0], a, b);
        f = a + b;
        extreme(edges.Rise[6], edges.Fall[6], a, b);
        k = 7;
    } else {
        Vbi_Edges found;
        for (std::size_t i = 0;;) {
            found.From[k] = static_cast<std::uint32_t>(i);
            i = Vbi_Find_At_Least(s, i, n, static_cast<std::uint8_t>(high));
            if (i == n) break;
            const std::size_t fall = Vbi_Find_At_Most(s, i + 1, n, static_cast<std::uint8_t>(low));
            if (k == 0 || k == 6) extreme(i, fall, a, b);
            if (fall == n) break;
            found.Rise[k] = static_cast<std::uint32_t>(i);
            found.Fall[k] = static_cast<std::uint32_t>(fall);
            if (k == 0) f = a + b;
            if (++k == 7) break;
            i = fall + 1;
        }
        found.Count = k == 7 && n <= UINT32_MAX ? 7 : 0;
        edges = found;
    }
    if (k != 7) return false;
    const std::uint64_t sum = a + b;
    if (sum < f) return false;
    const std::uint64_t g = sum - f; // 12 run-in periods
    if (g / 12 > f || 25 * g >= 12 * std::uint64_t(n) - std::min<std::uint64_t>(6 * f, 12 * std::uint64_t(n)))
        return false;
    const auto at = [&](std::uint64_t numerator, int& value) {
        const std::uint64_t index = numerator / 12;
        if (index >= n) return false;
        value = s[index];
        return true;
    };
    int value = 0;
    const std::uint64_t trough = 6 * (f - g / 12);
    for (std::uint64_t j = 0; j < 7; ++j) {
        if (!at(6 * f + j * g, value) || value < high) return false;
        if (!at(trough + j * g, value) || value > low) return false;
    }
    const std::uint64_t quiet_end = std::min<std::uint64_t>((6 * f + 8 * g) / 12, n);
    const std::uint64_t quiet_start = (trough + 7 * g) / 12;
    if (quiet_start < quiet_end &&
        Vbi_Find_At_Least(s, quiet_start, quiet_end, static_cast<std::uint8_t>(low + 1)) != quiet_end)
        return false;
    if (!at(6 * f + 9 * g, value) || value < high) return false;
    // The sixteen data bits: the positions grow with j, so the last one inside the line means all are; each sample
    // is tested without a branch and the verdict taken at the end.
    if ((6 * f + 25 * g) / 12 >= n) return false;
    // Least significant bit first on the line: bit j of the sixteen is bit j % 8 of byte j / 8.
    unsigned received = 0, bad = 0;
    for (std::uint64_t j = 0; j < 16; ++j) {
        const int sample = s[(6 * f + (j + 10) * g) / 12];
        const unsigned bit = sample >= high;
        bad |= !bit & (sample > low);
        received |= bit << j;
    }
    if (bad) return false;
    pair[0] = static_cast<std::uint8_t>(received);
    pair[1] = static_cast<std::uint8_t>(received >> 8);
    return Vbi_Odd_Parity(pair[0]) && Vbi_Odd_Parity(pair[1]);
}

} // namespace

bool File_Vbi::Decode_Eia608_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    std::uint8_t pair[2];
    if (!Vbi_Slice_Eia608(s, n, Line_Minimum, Line_Maximum, Eia608_Edges, pair)) return false;
    Feed_Line(line, Vbi_Kind_Eia608, pair, 2);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// VITC

namespace {

// Masks over the 90 VITC bit positions t = 10 g + p (bits 0-63 in the first word, 64-89 in the second): the "1"
// sync bits (p 0), the "0" sync bits (p 1) and the data bits (p 2 to 9).
constexpr std::uint64_t Vitc_Mask_Half(int half, int first_p, int last_p) {
    std::uint64_t mask = 0;
    for (int t = 64 * half; t < 64 * half + 64 && t < 90; ++t)
        if (t % 10 >= first_p && t % 10 <= last_p) mask |= std::uint64_t(1) << (t - 64 * half);
    return mask;
}
constexpr std::uint64_t Vitc_Sync_Ones[2] = {Vitc_Mask_Half(0, 0, 0), Vitc_Mask_Half(1, 0, 0)};
constexpr std::uint64_t Vitc_Sync_Zeros[2] = {Vitc_Mask_Half(0, 1, 1), Vitc_Mask_Half(1, 1, 1)};
constexpr std::uint64_t Vitc_Data[2] = {Vitc_Mask_Half(0, 2, 9), Vitc_Mask_Half(1, 2, 9)};

// Bit t of ones (zeros) set when sample t of the 96 is at least high (at most low).
void Vbi_Class_Samples(const std::uint8_t* at, std::uint8_t high, std::uint8_t low, std::uint64_t ones[2],
                       std::uint64_t zeros[2]) {
#if defined(__SSE2__)
    const __m128i highs = _mm_set1_epi8(static_cast<char>(high)), lows = _mm_set1_epi8(static_cast<char>(low));
    for (int block = 0; block < 6; ++block) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at + 16 * block));
        const auto one = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, highs), v))));
        const auto zero = static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, lows), v))));
        ones[block / 4] |= one << (16 * (block % 4));
        zeros[block / 4] |= zero << (16 * (block % 4));
    }
#else
    for (int t = 0; t < 96; ++t) {
        ones[t / 64] |= std::uint64_t(at[t] >= high) << (t % 64);
        zeros[t / 64] |= std::uint64_t(at[t] <= low) << (t % 64);
    }
#endif
}

// The eight time code bytes of a VITC line, false when the line carries none. offsets holds t e / 81 for the 90
// bit positions t when e is offsets_distance, else is filled anew.
bool Vbi_Slice_Vitc(const std::uint8_t* s, std::size_t n, std::uint8_t minimum, std::uint8_t maximum, Vbi_Edges& edges,
                    std::uint64_t& offsets_distance, std::uint64_t offsets[90], std::uint8_t word[8]) {
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const int q = (maximum - minimum) / 4;
    const int low = minimum + q, high = maximum - q;

    // Sync pairs: a rise to at least high, then a fall to at most low; past the first, the data bits are jumped over.
    std::uint64_t r1 = 0, p1 = 0, e = 0, k = 0;
    if (edges.Count == 9 &&
        Vbi_Edges_Hold(s, n, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low), edges)) {
        // The pairs of the last line: the jumps, made from its first rise and the falls, land where they did.
        r1 = edges.Rise[0];
        p1 = edges.Fall[0];
        e = edges.Fall[8] - r1;
        k = 9;
    } else {
        Vbi_Edges found;
        for (std::uint64_t i = 0; i < n;) {
            found.From[k] = static_cast<std::uint32_t>(i);
            const std::uint64_t rise = Vbi_Find_At_Least(s, i, n, static_cast<std::uint8_t>(high));
            if (rise == n) break;
            i = Vbi_Find_At_Most(s, rise + 1, n, static_cast<std::uint8_t>(low));
            if (i == n) break;
            found.Rise[k] = static_cast<std::uint32_t>(rise);
            found.Fall[k] = static_cast<std::uint32_t>(i);
            if (k == 0) {
                p1 = i;
                r1 = rise;
            }
            ++k;
            e = i - r1;
            if (k == 9) break;
            e = e == 0 ? 0 : e - 1;
            // Past the eight data bits of the group, to just before the next sync pair.
            i = r1 + Vbi_Divide_By_Group(10 * k * e, k) + 1;
        }
        found.Count = k == 9 && n <= UINT32_MAX ? 9 : 0;
        edges = found;
    }
    if (k != 9) return false;
    const std::uint64_t c = (p1 + r1) / 2;
    if (90 * e >= 81 * (n - r1)) return false;
    // The 90 bit positions: position t (each group's sync pair "1" then "0", then its eight data bits) is the sample
    // at c + t e / 81. The positions grow with t: when the last one is inside the line, all are. The samples are
    // gathered, then classed all at once into masks of ones (at least high) and zeros (at most low), bit t each.
    if (c + 89 * e / 81 >= n) return false;
    if (e != offsets_distance) {
        for (std::uint64_t t = 0; t < 90; ++t)
            offsets[t] = t * e / 81;
        offsets_distance = e;
    }
    alignas(16) std::uint8_t at[96] = {};
    for (std::size_t t = 0; t < 90; ++t)
        at[t] = s[c + offsets[t]];
    std::uint64_t ones[2] = {}, zeros[2] = {};
    Vbi_Class_Samples(at, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low), ones, zeros);
    for (int half = 0; half < 2; ++half)
        if ((ones[half] & Vitc_Sync_Ones[half]) != Vitc_Sync_Ones[half] ||
            (zeros[half] & Vitc_Sync_Zeros[half]) != Vitc_Sync_Zeros[half] ||
            ((ones[half] | zeros[half]) & Vitc_Data[half]) != Vitc_Data[half])
            return false;
    // The x^8 + 1 check: every 1 bit toggles bit t mod 8 of a byte starting at 1 (64 is a multiple of 8, so the two
    // halves fold onto each other, then the eight bytes of the fold).
    std::uint64_t fold = (ones[0] & Vitc_Data[0]) ^ (ones[1] & Vitc_Data[1]);
    fold ^= fold >> 32;
    fold ^= fold >> 16;
    fold ^= fold >> 8;
    if (((fold ^ 1) & 0xFF) != 0) return false;
    // The eight data bits of group g start at position 10 g + 2; the ninth group is the check.
    std::uint64_t bits = 0; // the 64 time code bits, the first received as bit 0
    for (unsigned group = 0; group < 8; ++group) {
        const unsigned from = 10 * group + 2;
        std::uint64_t byte = from < 64 ? ones[0] >> from : ones[1] >> (from - 64);
        if (from > 56 && from < 64) byte |= ones[1] << (64 - from);
        bits |= (byte & 0xFF) << (8 * group);
    }
    // Bit 63 first: byte 0 holds bits 56 to 63.
    for (int j = 0; j < 8; ++j)
        word[j] = static_cast<std::uint8_t>(bits >> (8 * (7 - j)));
    return true;
}

} // namespace

bool File_Vbi::Decode_Vitc_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    std::uint8_t word[8];
    if (!Vbi_Slice_Vitc(s, n, Line_Minimum, Line_Maximum, Vitc_Edges, Vitc_Distance, Vitc_Offsets, word)) return false;
    Feed_Line(line, Vbi_Kind_Vitc, word, 8);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Teletext

namespace {

struct Vbi_Teletext_Geometry {
    std::uint8_t Threshold = 0;
    float Start = 0, End = 0, Step = 0;
};

// The first and last clock peaks of a teletext line and the bit period between them, false when they do not fit.
bool Vbi_Find_Teletext_Geometry(const std::uint8_t* s, std::size_t n, std::uint8_t minimum, std::uint8_t maximum,
                                Vbi_Teletext_Geometry& geometry) {
    if (maximum - minimum < Vbi_Minimum_Swing) return false;
    const std::uint8_t threshold = static_cast<std::uint8_t>((maximum + minimum) / 2);

    // Peaks: the first needs a right neighbour, the last a left one, so that no sample outside the line is read.
    std::size_t first = n, last = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (s[i] >= threshold && s[i + 1] <= s[i]) {
            first = i;
            break;
        }
    bool last_found = false;
    for (std::size_t j = n; j-- > 1;)
        if (s[j] >= threshold && s[j - 1] <= s[j]) {
            last = j;
            last_found = true;
            break;
        }
    if (first == n || !last_found || last <= first) return false;

    const float start = Vbi_Refine_Peak(s, n, first, maximum);
    const float end = Vbi_Refine_Peak(s, n, last, maximum);
    const float step = (end - start) / 357;
    if (step < 1 || step > 2 || step * 359 + start + 0.5F >= static_cast<float>(n)) return false;
    geometry = {threshold, start, end, step};
    return true;
}

// The 45 bytes of a teletext line of that geometry, or with the line's calibration when they do not end in four
// spaces; false when the line carries none. A line of the first kind adds to the calibration.
// Whether the plan holds the positions of this geometry for this line, made when the line before had the same one.
bool Vbi_Use_Teletext_Plan(Vbi_Teletext_Plan& plan, std::size_t n, float start, float step) {
#if defined(TRELVOX_VBI_SHUFFLE)
    const auto same = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    if (!plan.Tried || !same(plan.Start, start) || !same(plan.Step, step)) {
        const bool repeated = same(plan.Last_Start, start) && same(plan.Last_Step, step);
        plan.Last_Start = start;
        plan.Last_Step = step;
        plan.Tried = plan.Made = false;
        if (!repeated || !Vbi_Can_Widen()) return false;
        // Tried once for a geometry: a plan that cannot be made is not tried again for each line.
        plan.Start = start;
        plan.Step = step;
        plan.Tried = true;
        plan.Made = Vbi_Make_Teletext_Plan(n, start, step, plan);
    }
    return plan.Made && plan.Needed <= n;
#else
    (void)plan;
    (void)n;
    (void)start;
    (void)step;
    return false;
#endif
}

bool Vbi_Slice_Teletext_Line(const std::uint8_t* s, std::size_t n, const Vbi_Teletext_Geometry& geometry,
                             Vbi_Line& line, Vbi_Teletext_Plan& plan, std::uint8_t bytes[45]) {
    const std::uint8_t threshold = geometry.Threshold;
    const float start = geometry.Start, end = geometry.End, step = geometry.Step;
    if (!Vbi_Teletext_Fits(n, start, step)) return false;
    const bool planned = Vbi_Use_Teletext_Plan(plan, n, start, step);
    // Bits from to end of the line's own geometry, both multiples of 8.
    const auto slice = [&](std::size_t from, std::size_t to) {
#if defined(TRELVOX_VBI_SHUFFLE)
        if (planned) {
            Vbi_Slice_Planned(s, plan, threshold, bytes, from / 8, to / 8);
            return;
        }
#endif
        Vbi_Slice_Bits(s, n, start, step, threshold, bytes, from, to);
    };
    (void)planned; // without 256-bit vectors there is no plan
    // The last four bytes, then the run-in with the framing code, decide which geometry slices the line: they come
    // first, and the other bytes only for the geometry kept.
    constexpr std::size_t Framed_End = 24, Spaces_Start = 328;
    std::fill(bytes, bytes + Teletext_Bytes, std::uint8_t(0));
    slice(Spaces_Start, Teletext_Bits);
    const bool spaces = bytes[41] == 0x20 && bytes[42] == 0x20 && bytes[43] == 0x20 && bytes[44] == 0x20;
    if (spaces) slice(0, Framed_End);
    if (spaces && bytes[0] == 0x55 && bytes[1] == 0x55 && bytes[2] == 0x27) {
        line.Count += 1;
        line.Start_Sum += start;
        line.End_Sum += end;
        slice(Framed_End, Spaces_Start);
    } else {
        if (line.Count == 0) return false;
        const float average_start = line.Start_Sum / line.Count;
        const float average_step = (line.End_Sum / line.Count - average_start) / 357;
        // The averaged geometry is checked against the line as the first one was.
        if (!(average_step * 359 + average_start + 0.5F < static_cast<float>(n))) return false;
        if (!Vbi_Teletext_Fits(n, average_start, average_step)) return false;
        std::fill(bytes, bytes + Teletext_Bytes, std::uint8_t(0));
        Vbi_Slice_Bits(s, n, average_start, average_step, threshold, bytes, 0, Framed_End);
        if (bytes[0] != 0x55 || bytes[1] != 0x55 || bytes[2] != 0x27) return false;
        Vbi_Slice_Bits(s, n, average_start, average_step, threshold, bytes, Framed_End, Teletext_Bits);
    }
    return true;
}

} // namespace

bool File_Vbi::Decode_Teletext_Line(const std::uint8_t* s, std::size_t n, Vbi_Line* line) {
    Vbi_Teletext_Geometry geometry;
    if (!Vbi_Find_Teletext_Geometry(s, n, Line_Minimum, Line_Maximum, geometry)) return false;
    // The line gets its entry once the geometry passed, whether it decodes or not.
    if (!line) line = &Vbi_Lines[LineNumber];
    std::uint8_t bytes[Teletext_Bytes];
    if (!Teletext_Plan) Teletext_Plan = std::make_unique<Vbi_Teletext_Plan>();
    if (!Vbi_Slice_Teletext_Line(s, n, geometry, *line, *Teletext_Plan, bytes)) return false;
    Feed_Line(line, Vbi_Kind_Teletext, bytes, Teletext_Bytes);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// End

void File_Vbi::Conclude_Streams() {
    for (auto& [number, line] : Vbi_Lines)
        if (line.Parser) Finish_Sub_Parser(line.Parser.get());

    const auto partner_of = [this](std::uint16_t field_line, int kind) -> Vbi_Line* {
        for (const unsigned offset : {263u, 313u}) {
            const auto found = Vbi_Lines.find(static_cast<std::uint16_t>(field_line + offset));
            if (found != Vbi_Lines.end() && found->second.Kind == kind && found->second.Parser) return &found->second;
            if (found != Vbi_Lines.end()) break;
        }
        return nullptr;
    };

    std::set<std::uint16_t> left_out;
    for (auto& [number, line] : Vbi_Lines) {
        if (!line.Parser || left_out.count(number)) continue;
        File__Analyze& parser = *line.Parser;
        std::uint64_t before[7] = {};
        for (int kind = 1; kind <= 6; ++kind)
            before[kind] = Count_Streams(static_cast<StreamKind>(kind));
        Import_All_Streams(parser);
        const std::uint16_t field_line = static_cast<std::uint16_t>(number < 263   ? number
                                                                    : number < 313 ? number - 263
                                                                                   : number - 313);
        for (int k = 1; k <= 6; ++k) {
            const auto kind = static_cast<StreamKind>(k);
            const std::uint64_t after = Count_Streams(kind);
            for (std::uint64_t position = before[k]; position < after; ++position) {
                const vosk::WideString previous = Query_Field_By_Name(kind, position, "ID");
                vosk::WideString id = vosk::WideString().Decode_Utf8(std::to_string(field_line));
                if (!previous.empty()) id += u"-" + previous;
                Fill_Field_By_Name(kind, position, "ID", id, true);
                if (line.Kind != 0) Fill_Field_By_Name(kind, position, "MuxingMode", u"VBI");
                if (number >= 263) continue;
                const std::uint64_t own = position - before[k];
                if (line.Kind == Vbi_Kind_Vitc && kind == StreamKind::Other) {
                    Fill_Field_By_Name(kind, position, "Format", u"SMPTE TC");
                    Fill_Field_By_Name(kind, position, "BitRate_Mode", u"CBR");
                    if (Vbi_Line* partner = partner_of(field_line, Vbi_Kind_Vitc)) {
                        const vosk::WideString theirs =
                            partner->Parser->Query_Field_By_Name(StreamKind::Other, 0, "TimeCode_FirstFrame");
                        const vosk::WideString mine =
                            parser.Query_Field_By_Name(StreamKind::Other, own, "TimeCode_FirstFrame");
                        if (theirs != mine) Fill_Field_By_Name(kind, position, "TimeCode_FirstFrame", theirs);
                        for (const auto& [other_number, other] : Vbi_Lines)
                            if (&other == partner) left_out.insert(other_number);
                    }
                }
                if (line.Kind == Vbi_Kind_Teletext) {
                    if (Vbi_Line* partner = partner_of(field_line, Vbi_Kind_Teletext)) {
                        if (partner->Parser->Count_Streams(kind) != 0 &&
                            partner->Parser->Query_Field_By_Name(kind, 0, "ID") ==
                                parser.Query_Field_By_Name(kind, 0, "ID"))
                            for (const auto& [other_number, other] : Vbi_Lines)
                                if (&other == partner) left_out.insert(other_number);
                    }
                }
            }
        }
    }
    for (const std::uint16_t number : left_out)
        Vbi_Lines.erase(number);
}

} // namespace orbicle

#undef TRELVOX_VBI_SHUFFLE
