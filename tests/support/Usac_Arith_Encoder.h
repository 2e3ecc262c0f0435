// An arithmetic encoder of USAC spectral data (ISO/IEC 23003-3 spectral noiseless coding), the inverse of the
// parser's decoder: 14-bit probabilities, the same context rules, a window of 2-tuples with escapes, bit-planes
// and stop symbols, then its sign bits. Its tables have the standard's shapes: the bit-plane models as published,
// and a hash table, lookup table and 2-tuple models made up here (sorted keys, decreasing cumulative
// frequencies). For the tests and the benchmark of the decoder. Header-only.
#pragma once

#include "parsers/audio/aac/File_Usac.h"
#include "support/Bit_Writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace usac_arith_encoder {

using bit_writer::Bit_Writer;

struct Test_Arith_Tables {
    std::array<std::uint32_t, 742> Hash{};
    std::array<std::uint8_t, 742> Lookup{};
    std::uint16_t Cf_M[64][17] = {};
    std::uint16_t Cf_R[3][4] = {{12571, 10569, 3696, 0}, {12661, 5700, 3751, 0}, {10827, 6884, 2929, 0}};
    orbicle::Usac_Arith_Tables View;
    // escape: the probability of the escape symbol out of 16384 in every model (0: of the spread models).
    explicit Test_Arith_Tables(unsigned escape = 0) {
        for (std::size_t i = 0; i < 742; ++i) {
            Hash[i] = static_cast<std::uint32_t>(i * 1400) << 8 | static_cast<std::uint32_t>((i * 5) % 64);
            Lookup[i] = static_cast<std::uint8_t>((i * 11) % 64);
        }
        for (unsigned k = 0; k < 64; ++k) {
            const unsigned step = escape ? (16384 - escape) / 16 : 900 + k;
            for (unsigned s = 0; s < 16; ++s)
                Cf_M[k][s] = static_cast<std::uint16_t>(16384 - (s + 1) * step);
            if (escape) Cf_M[k][15] = static_cast<std::uint16_t>(escape);
            Cf_M[k][16] = 0;
        }
        View.Hash = Hash.data();
        View.Lookup = Lookup.data();
        View.Cf_M = Cf_M;
        View.Cf_R = Cf_R;
    }
    Test_Arith_Tables(const Test_Arith_Tables&) = delete; // View points into the object
    Test_Arith_Tables& operator=(const Test_Arith_Tables&) = delete;
};

class Arith_Encoder {
public:
    explicit Arith_Encoder(Bit_Writer& out) : Out(out) {}
    void Encode(const std::uint16_t* cf, std::uint32_t symbol) {
        const std::uint32_t range = High - Low + 1;
        if (symbol > 0) High = Low + ((range * cf[symbol - 1]) >> 14) - 1;
        Low = Low + ((range * cf[symbol]) >> 14);
        for (;;) {
            if (High < 0x8000) {
                Bit(0);
            } else if (Low >= 0x8000) {
                Bit(1);
                Low -= 0x8000;
                High -= 0x8000;
            } else if (Low >= 0x4000 && High < 0xC000) {
                ++Follow;
                Low -= 0x4000;
                High -= 0x4000;
            } else {
                break;
            }
            Low = 2 * Low;
            High = 2 * High + 1;
        }
    }
    void Finish() {
        ++Follow;
        Bit(Low >= 0x4000 ? 1 : 0);
    }

private:
    void Bit(std::uint32_t bit) {
        Out.Put(bit, 1);
        for (; Follow > 0; --Follow)
            Out.Put(bit ^ 1, 1);
    }
    Bit_Writer& Out;
    std::uint32_t Low = 0, High = 0xFFFF, Follow = 0;
};

// The model of a context key, as the standard's table search finds it.
inline std::uint8_t Test_Model(const orbicle::Usac_Arith_Tables& t, std::uint32_t key) {
    std::int32_t i_min = -1, i_max = 741;
    while (i_max - i_min > 1) {
        const std::int32_t i = i_min + (i_max - i_min) / 2;
        if (key < (t.Hash[i] >> 8))
            i_max = i;
        else if (key > (t.Hash[i] >> 8))
            i_min = i;
        else
            return static_cast<std::uint8_t>(t.Hash[i] & 0xFF);
    }
    return t.Lookup[i_max];
}

// One window: the 2-tuples (a, b) up to the stop position (stop: a stop symbol there), written with the context
// the encoder keeps like the decoder; then a sign bit per non-zero value.
inline void Encode_Window(Bit_Writer& bits, const orbicle::Usac_Arith_Tables& t, orbicle::Usac_Arith_Context& context,
                          std::uint16_t N, const std::vector<std::pair<unsigned, unsigned>>& tuples, std::size_t stop,
                          bool reset) {
    if (reset) {
        context.Previous.fill(0);
    } else {
        const float ratio = static_cast<float>(context.Previous_N) / static_cast<float>(N);
        for (std::size_t j = 0; j < N / 4u; ++j)
            context.Previous[j] = context.Current[static_cast<std::size_t>(static_cast<float>(j) * ratio)];
    }
    context.Previous_N = N;
    Arith_Encoder encoder(bits);
    std::uint32_t c = static_cast<std::uint32_t>(context.Previous[0] & 15) << 12;
    unsigned nonzero = 0;
    std::size_t i = 0;
    for (; i < tuples.size(); ++i) {
        c = (c >> 4) & 0xFF0;
        if (i + 1 < N / 4u) c += static_cast<std::uint32_t>(context.Previous[i + 1]) << 12;
        if (i > 0) c += context.Current[i - 1];
        if (i >= 4 && context.Current[i - 1] + context.Current[i - 2] + context.Current[i - 3] < 5) c += 0x10000;
        if (i == stop) {
            encoder.Encode(t.Cf_M[Test_Model(t, c)], 16);
            encoder.Encode(t.Cf_M[Test_Model(t, c + (1u << 17))], 0);
            break;
        }
        const auto [a, b] = tuples[i];
        unsigned lev = 0;
        while ((a >> lev) > 3 || (b >> lev) > 3)
            ++lev;
        for (unsigned e = 0; e < lev; ++e)
            encoder.Encode(t.Cf_M[Test_Model(t, c + (std::min(e, 7u) << 17))], 16);
        encoder.Encode(t.Cf_M[Test_Model(t, c + (std::min(lev, 7u) << 17))], (a >> lev) + ((b >> lev) << 2));
        for (unsigned plane = lev; plane-- > 0;) {
            const unsigned high_a = a >> (plane + 1), high_b = b >> (plane + 1);
            const unsigned r = ((a >> plane) & 1) | (((b >> plane) & 1) << 1);
            encoder.Encode(t.Cf_R[high_a == 0 ? 1 : high_b == 0 ? 0 : 2], r);
        }
        nonzero += (a != 0) + (b != 0);
        context.Current[i] = static_cast<std::uint8_t>(std::min(a + b + 1, 15u));
    }
    std::fill(context.Current.begin() + static_cast<std::ptrdiff_t>(i), context.Current.end(), 1);
    encoder.Finish();
    bits.Put(0, nonzero); // the sign bits
}

} // namespace usac_arith_encoder
