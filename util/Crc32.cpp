// CRC-32 of IEEE 802.3, two ways to one result.
//
// Tables: slicing by 8, eight 256-entry tables that step the register over eight bytes at a time. Used where
// carry-less multiplication is missing, and for inputs under 64 bytes and the last bytes of longer ones.
//
// Carry-less multiplication (x86-64 with PCLMULQDQ and SSE4.1, checked once at run time): four 128-bit lanes hold
// the first 64 bytes, the register folded into the first; each lane is then folded 512 bits forward (its two
// halves multiplied by x^(512+32) and x^(512-32) modulo the polynomial, bit-reflected) onto the next 64 bytes. The
// four lanes are folded into one (128 bits forward), the lane onto each further 16 bytes, then down to 64 bits,
// and Barrett reduction gives the 32-bit remainder. The folding constants are the published ones of the
// reflected polynomial (Intel, "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction").
// Where VPCLMULQDQ and AVX2 are there too, inputs of 128 bytes and more go eight lanes at a time, two to a 256-bit
// register, each folded 1024 bits forward (x^(1024+32) and x^(1024-32), reduced and reflected the same way), then
// into one lane as above: about twice as many bytes per step of the multiplier's latency.
// Those functions are compiled for their instructions alone, so the rest of the build needs no extra flags.
#include "Crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOSK_CRC32_CLMUL 1
#include <immintrin.h>
#endif

namespace vosk {

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;

using Crc32_Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 steps the register over one byte; table k over one byte followed by k zero bytes.
constexpr Crc32_Tables Make_Tables() {
    Crc32_Tables tables{};
    for (std::uint32_t index = 0; index < 256; ++index) {
        std::uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ ((value & 1) ? Polynomial : 0);
        tables[0][index] = value;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t index = 0; index < 256; ++index) {
            const std::uint32_t previous = tables[k - 1][index];
            tables[k][index] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    return tables;
}

constexpr Crc32_Tables Tables = Make_Tables();

// Assembled from single bytes: any alignment, any host byte order; compilers make it one load.
inline std::uint32_t Load_Le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The register (not complemented) stepped over the bytes.
std::uint32_t Update_Tables(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    while (size >= 8) {
        const std::uint32_t one = Load_Le32(data) ^ reg;
        const std::uint32_t two = Load_Le32(data + 4);
        reg = Tables[7][one & 0xFF] ^ Tables[6][(one >> 8) & 0xFF] ^ Tables[5][(one >> 16) & 0xFF] ^
              Tables[4][one >> 24] ^ Tables[3][two & 0xFF] ^ Tables[2][(two >> 8) & 0xFF] ^
              Tables[1][(two >> 16) & 0xFF] ^ Tables[0][two >> 24];
        data += 8;
        size -= 8;
    }
    while (size-- != 0)
        reg = (reg >> 8) ^ Tables[0][(reg ^ *data++) & 0xFF];
    return reg;
}

#ifdef VOSK_CRC32_CLMUL

#define VOSK_CRC32_TARGET __attribute__((target("pclmul,sse4.1")))

// One lane folded 128 bits forward onto the next 16 bytes: its low half times the first constant, its high half
// times the second.
VOSK_CRC32_TARGET inline __m128i Fold_Lane(__m128i lane, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

VOSK_CRC32_TARGET inline __m128i Load_128(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The lane folded onto each further 16 bytes (size a multiple of 16), then reduced to the register.
VOSK_CRC32_TARGET std::uint32_t Finish_Lane(__m128i lane1, const std::uint8_t* data, std::size_t size) {
    // x^(128+32), x^(128-32); x^64; the polynomial and floor(x^64 / polynomial), as above.
    const __m128i fold_128 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
    const __m128i fold_64 = _mm_set_epi64x(0, 0x0163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x01F7011641, 0x01DB710641);
    const __m128i low_32_of_each_half = _mm_set_epi32(0, -1, 0, -1);
    while (size >= 16) {
        lane1 = Fold_Lane(lane1, fold_128, Load_128(data));
        data += 16;
        size -= 16;
    }

    // 128 bits to 64: the low half times x^(128-32) onto the high half, then the low 32 bits times x^64 onto the
    // rest.
    __m128i value = _mm_xor_si128(_mm_srli_si128(lane1, 8), _mm_clmulepi64_si128(lane1, fold_128, 0x10));
    value = _mm_xor_si128(_mm_srli_si128(value, 4),
                          _mm_clmulepi64_si128(_mm_and_si128(value, low_32_of_each_half), fold_64, 0x00));

    // Barrett reduction of the 64 bits to the 32-bit remainder.
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(value, low_32_of_each_half), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low_32_of_each_half), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(value, quotient), 1));
}

// The register (not complemented) stepped over size bytes, size a multiple of 16 and at least 64.
VOSK_CRC32_TARGET std::uint32_t Update_Clmul(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    // x^(4*128+32), x^(4*128-32); x^(128+32), x^(128-32), each modulo the polynomial and bit-reflected (shifted left
    // by one).
    const __m128i fold_512 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);
    const __m128i fold_128 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);

    __m128i lane1 = _mm_xor_si128(Load_128(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i lane2 = Load_128(data + 16);
    __m128i lane3 = Load_128(data + 32);
    __m128i lane4 = Load_128(data + 48);
    data += 64;
    size -= 64;

    while (size >= 64) {
        lane1 = Fold_Lane(lane1, fold_512, Load_128(data));
        lane2 = Fold_Lane(lane2, fold_512, Load_128(data + 16));
        lane3 = Fold_Lane(lane3, fold_512, Load_128(data + 32));
        lane4 = Fold_Lane(lane4, fold_512, Load_128(data + 48));
        data += 64;
        size -= 64;
    }

    // Four lanes into one, then on over the rest.
    lane1 = Fold_Lane(lane1, fold_128, lane2);
    lane1 = Fold_Lane(lane1, fold_128, lane3);
    lane1 = Fold_Lane(lane1, fold_128, lane4);
    return Finish_Lane(lane1, data, size);
}

#define VOSK_CRC32_WIDE_TARGET __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))

// Two 128-bit lanes in one 256-bit register, each folded as Fold_Lane folds one.
VOSK_CRC32_WIDE_TARGET inline __m256i Fold_Lane_Pair(__m256i lanes, __m256i constants, __m256i next) {
    const __m256i low = _mm256_clmulepi64_epi128(lanes, constants, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lanes, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), next);
}

VOSK_CRC32_WIDE_TARGET inline __m256i Load_256(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// As Update_Clmul with eight 128-bit lanes in four 256-bit registers (x86-64 with VPCLMULQDQ and AVX2): 128 bytes a
// step, each lane folded 1024 bits forward; size a multiple of 16 and at least 128.
VOSK_CRC32_WIDE_TARGET std::uint32_t Update_Clmul_Wide(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    // x^(8*128+32), x^(8*128-32) in each half; x^(128+32), x^(128-32).
    const __m256i fold_1024 = _mm256_set_epi64x(0x014A7FE880, 0x01E88EF372, 0x014A7FE880, 0x01E88EF372);
    const __m128i fold_128 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);

    __m256i pair1 = _mm256_xor_si256(Load_256(data), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
    __m256i pair2 = Load_256(data + 32);
    __m256i pair3 = Load_256(data + 64);
    __m256i pair4 = Load_256(data + 96);
    data += 128;
    size -= 128;

    while (size >= 128) {
        pair1 = Fold_Lane_Pair(pair1, fold_1024, Load_256(data));
        pair2 = Fold_Lane_Pair(pair2, fold_1024, Load_256(data + 32));
        pair3 = Fold_Lane_Pair(pair3, fold_1024, Load_256(data + 64));
        pair4 = Fold_Lane_Pair(pair4, fold_1024, Load_256(data + 96));
        data += 128;
        size -= 128;
    }

    // The eight lanes in the order of their bytes, into one.
    const __m128i lanes[8] = {_mm256_castsi256_si128(pair1), _mm256_extracti128_si256(pair1, 1),
                              _mm256_castsi256_si128(pair2), _mm256_extracti128_si256(pair2, 1),
                              _mm256_castsi256_si128(pair3), _mm256_extracti128_si256(pair3, 1),
                              _mm256_castsi256_si128(pair4), _mm256_extracti128_si256(pair4, 1)};
    __m128i lane = lanes[0];
    for (int k = 1; k < 8; ++k)
        lane = Fold_Lane(lane, fold_128, lanes[k]);
    return Finish_Lane(lane, data, size);
}

bool Has_Clmul() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    }();
    return has;
}

bool Has_Wide_Clmul() {
    static const bool has = [] {
        __builtin_cpu_init();
        return Has_Clmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    }();
    return has;
}

#endif

} // namespace

std::uint32_t Crc32_Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    if (!data) return 0;
    if (size == 0) return crc;
    std::uint32_t reg = ~crc;
#ifdef VOSK_CRC32_CLMUL
    if (size >= 64 && Has_Clmul()) {
        const std::size_t folded = size & ~static_cast<std::size_t>(15);
        reg =
            folded >= 128 && Has_Wide_Clmul() ? Update_Clmul_Wide(reg, data, folded) : Update_Clmul(reg, data, folded);
        data += folded;
        size -= folded;
    }
#endif
    return ~Update_Tables(reg, data, size);
}

namespace {

constexpr std::array<std::uint32_t, 256> Make_Mpeg2_Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> Mpeg2_Table = Make_Mpeg2_Table();

// Slicing by 16: table k gives the CRC of a byte followed by k zero bytes, so sixteen bytes are folded with
// independent lookups instead of dependent ones (FFV1 checks the CRC of every slice of every frame).
constexpr std::array<std::array<std::uint32_t, 256>, 16> Make_Mpeg2_Slices() {
    std::array<std::array<std::uint32_t, 256>, 16> tables{};
    tables[0] = Make_Mpeg2_Table();
    for (std::size_t k = 1; k < 16; ++k)
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
        }
    return tables;
}

constexpr std::array<std::array<std::uint32_t, 256>, 16> Mpeg2_Slices = Make_Mpeg2_Slices();

} // namespace

std::uint32_t Crc32_Mpeg2(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    if (!data) return crc;
    const auto& t = Mpeg2_Slices;
    std::size_t i = 0;
    for (; size - i >= 16; i += 16) {
        const std::uint8_t* b = data + i;
        const std::uint32_t high = crc ^ ((static_cast<std::uint32_t>(b[0]) << 24) |
                                          (static_cast<std::uint32_t>(b[1]) << 16) |
                                          (static_cast<std::uint32_t>(b[2]) << 8) | b[3]);
        crc = t[15][high >> 24] ^ t[14][(high >> 16) & 0xFF] ^ t[13][(high >> 8) & 0xFF] ^ t[12][high & 0xFF] ^
              t[11][b[4]] ^ t[10][b[5]] ^ t[9][b[6]] ^ t[8][b[7]] ^ t[7][b[8]] ^ t[6][b[9]] ^ t[5][b[10]] ^
              t[4][b[11]] ^ t[3][b[12]] ^ t[2][b[13]] ^ t[1][b[14]] ^ t[0][b[15]];
    }
    for (; i < size; ++i)
        crc = (crc << 8) ^ Mpeg2_Table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

} // namespace vosk
