// The searches take 64 bytes a step with AVX2 where the processor has it (the start-code prefix 32), with SSE2
// otherwise on x86-64, 8 bytes a step elsewhere, and finish byte by byte.
#include "Byte_Scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VOSK_BYTE_SCAN_AVX2 1
#endif

namespace vosk {

namespace {

#if defined(__SSE2__)
__m128i Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Bit i set where byte i of the 16 at "at" is one of the searched values (or, for zero, is not zero).
template <typename Test> const std::uint8_t* Scan_Sse2(const std::uint8_t* at, const std::uint8_t* end, Test test) {
    while (end - at >= 64) {
        const __m128i a = test(Load(at));
        const __m128i b = test(Load(at + 16));
        const __m128i c = test(Load(at + 32));
        const __m128i d = test(Load(at + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
        at += 64;
    }
    while (end - at >= 16) {
        const int mask = _mm_movemask_epi8(test(Load(at)));
        if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
        at += 16;
    }
    return at;
}
#endif

#if defined(VOSK_BYTE_SCAN_AVX2)
const bool Has_Avx2 = __builtin_cpu_supports("avx2");

// The 64-byte steps with AVX2; answers where the first block holding a hit starts (or where fewer than 64 bytes
// are left).
__attribute__((target("avx2"))) const std::uint8_t* Non_Zero_Avx2(const std::uint8_t* at, const std::uint8_t* end) {
    while (end - at >= 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) break;
        at += 64;
    }
    return at;
}

__attribute__((target("avx2"))) const std::uint8_t* Either_Avx2(const std::uint8_t* at, const std::uint8_t* end,
                                                                std::uint8_t first, std::uint8_t second) {
    const __m256i x = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i y = _mm256_set1_epi8(static_cast<char>(second));
    while (end - at >= 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i hits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, x), _mm256_cmpeq_epi8(a, y)),
                                             _mm256_or_si256(_mm256_cmpeq_epi8(b, x), _mm256_cmpeq_epi8(b, y)));
        if (_mm256_movemask_epi8(hits) != 0) break;
        at += 64;
    }
    return at;
}

// Two zero bytes in a row: the 64-bit mask of the zero bytes, and-ed with itself one byte further (the last byte's
// pair with the byte after the block is tested apart).
__attribute__((target("avx2"))) const std::uint8_t* Zero_Pair_Avx2(const std::uint8_t* at, const std::uint8_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    while (end - at >= 65) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const std::uint64_t zeros =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, zero))) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero))))
                << 32;
        if ((zeros & (zeros >> 1)) != 0 || ((zeros >> 63) != 0 && at[64] == 0)) break;
        at += 64;
    }
    return at;
}
// The prefix itself, 32 places a step: the zero bytes, the zero bytes one further and the 1 bytes two further.
// Emulation prevention (00 00 03) and zero runs make pairs of zeros far more common in coded video than prefixes,
// which a search for pairs would stop at each time. Answers the first prefix, or where fewer than 34 bytes are left.
__attribute__((target("avx2"))) const std::uint8_t* Start_Code_Avx2(const std::uint8_t* at, const std::uint8_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    while (end - at >= 34) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        const __m256i hits =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)),
                             _mm256_cmpeq_epi8(c, one));
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
        if (mask != 0) return at + __builtin_ctz(mask);
        at += 32;
    }
    return at;
}
#endif

} // namespace

const std::uint8_t* Find_Zero_Pair(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::uint8_t* at = begin;
    if (end - at < 2) return end;
#if defined(VOSK_BYTE_SCAN_AVX2)
    if (Has_Avx2) at = Zero_Pair_Avx2(at, end);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - at >= 17) {
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(Load(at), zero), _mm_cmpeq_epi8(Load(at + 1), zero)));
        if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
        at += 16;
    }
#endif
    while (end - at >= 2) {
        if (at[0] == 0 && at[1] == 0) return at;
        ++at;
    }
    return end;
}

const std::uint8_t* Find_Start_Code_Prefix(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::uint8_t* at = begin;
#if defined(VOSK_BYTE_SCAN_AVX2)
    if (Has_Avx2 && end - at >= 34) {
        at = Start_Code_Avx2(at, end);
        if (end - at >= 34) return at;
    }
#endif
    while (end - at >= 3) {
        const std::uint8_t* pair = Find_Zero_Pair(at, end - 1);
        if (end - pair < 3) return end;
        if (pair[2] == 1) return pair;
        if (pair[2] != 0) {
            at = pair + 3;
            continue;
        }
        // A run of zeros: the prefix ends where the run does, when a 1 follows it.
        const std::uint8_t* after = Find_Non_Zero_Byte(pair + 2, end);
        if (after == end) return end;
        if (*after == 1) return after - 2;
        at = after + 1;
    }
    return end;
}

const std::uint8_t* Find_Non_Zero_Byte(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::uint8_t* at = begin;
    if (at >= end) return end;
#if defined(VOSK_BYTE_SCAN_AVX2)
    if (Has_Avx2) at = Non_Zero_Avx2(at, end);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    at = Scan_Sse2(at, end, [zero, ones](__m128i v) { return _mm_xor_si128(_mm_cmpeq_epi8(v, zero), ones); });
#else
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        if (word != 0) break;
        at += 8;
    }
#endif
    while (at < end && *at == 0)
        ++at;
    return at;
}

const std::uint8_t* Find_Either_Byte(const std::uint8_t* begin, const std::uint8_t* end, std::uint8_t first,
                                     std::uint8_t second) {
    const std::uint8_t* at = begin;
    if (at >= end) return end;
#if defined(VOSK_BYTE_SCAN_AVX2)
    if (Has_Avx2) at = Either_Avx2(at, end, first, second);
#endif
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i b = _mm_set1_epi8(static_cast<char>(second));
    at = Scan_Sse2(at, end, [a, b](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)); });
#endif
    while (at < end && *at != first && *at != second)
        ++at;
    return at;
}

} // namespace vosk
