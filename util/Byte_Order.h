// Byte-order readers and writers, float decoding, float-to-integer rounding and the unsigned 128-bit integer.
//
// The integer readers and writers assemble values from single bytes: they work at any alignment and on any host
// byte order, and compilers turn them into one load plus a byte swap. None of them checks bounds: the caller
// guarantees that the bytes exist.
#pragma once

#include <cstdint>

namespace vosk {

// Unsigned 128-bit integer: identifiers, keys and the largest counters. A plain value type.
struct Unsigned128 {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;

    constexpr bool Is_Zero() const { return Low == 0 && High == 0; }
    constexpr bool Is_Equal(const Unsigned128& other) const { return Low == other.Low && High == other.High; }
    // Unsigned comparison: the high halves decide, the low halves when the high halves are equal.
    constexpr bool Is_Less(const Unsigned128& other) const {
        return High != other.High ? High < other.High : Low < other.Low;
    }
    // Logical or of "is not zero".
    constexpr bool Either_Non_Zero(const Unsigned128& other) const { return !Is_Zero() || !other.Is_Zero(); }

    // Logical right shift in place; the count is taken modulo 128.
    constexpr void Shift_Right(unsigned count) {
        count %= 128;
        if (count >= 64) {
            Low = High;
            High = 0;
            count -= 64;
        }
        if (count != 0) {
            Low = (Low >> count) | (High << (64 - count));
            High >>= count;
        }
    }

    struct Division;
    // Binary long division. A zero divisor gives the all-ones quotient and the dividend as remainder.
    static Division Divide(const Unsigned128& dividend, const Unsigned128& divisor);
};

struct Unsigned128::Division {
    Unsigned128 Quotient;
    Unsigned128 Remainder;
};

// The code of four characters as chunk and box codes are compared: the first character in the high byte
// (Four_CC("RIFF") == 0x52494646).
constexpr std::uint32_t Four_CC(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// ---- Readers: the address of the first byte ----

inline std::uint8_t Read_UInt8(const std::uint8_t* p) {
    return p[0];
}

inline std::uint16_t Read_UInt16_BE(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((static_cast<unsigned>(p[0]) << 8) | p[1]);
}
inline std::int16_t Read_Int16_BE(const std::uint8_t* p) {
    return static_cast<std::int16_t>(Read_UInt16_BE(p));
}
inline std::uint32_t Read_UInt24_BE(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}
inline std::uint32_t Read_UInt32_BE(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
inline std::uint64_t Read_UInt40_BE(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(p[0]) << 32) | Read_UInt32_BE(p + 1);
}
inline std::uint64_t Read_UInt48_BE(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(Read_UInt16_BE(p)) << 32) | Read_UInt32_BE(p + 2);
}
inline std::uint64_t Read_UInt56_BE(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(Read_UInt24_BE(p)) << 32) | Read_UInt32_BE(p + 3);
}
inline std::uint64_t Read_UInt64_BE(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(Read_UInt32_BE(p)) << 32) | Read_UInt32_BE(p + 4);
}

inline std::uint16_t Read_UInt16_LE(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (static_cast<unsigned>(p[1]) << 8));
}
inline std::uint32_t Read_UInt24_LE(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t Read_UInt32_LE(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Read_UInt40_LE(const std::uint8_t* p) {
    return Read_UInt32_LE(p) | (static_cast<std::uint64_t>(p[4]) << 32);
}
inline std::uint64_t Read_UInt48_LE(const std::uint8_t* p) {
    return Read_UInt32_LE(p) | (static_cast<std::uint64_t>(Read_UInt16_LE(p + 4)) << 32);
}
inline std::uint64_t Read_UInt56_LE(const std::uint8_t* p) {
    return Read_UInt32_LE(p) | (static_cast<std::uint64_t>(Read_UInt24_LE(p + 4)) << 32);
}
inline std::uint64_t Read_UInt64_LE(const std::uint8_t* p) {
    return Read_UInt32_LE(p) | (static_cast<std::uint64_t>(Read_UInt32_LE(p + 4)) << 32);
}

// Bytes 0 to 7 form the high half (byte 0 most significant), bytes 8 to 15 the low half.
inline Unsigned128 Read_UInt128_BE(const std::uint8_t* p) {
    Unsigned128 value;
    value.High = Read_UInt64_BE(p);
    value.Low = Read_UInt64_BE(p + 8);
    return value;
}

// IEEE 754 binary32/binary64. Zero, subnormal, infinite and not-a-number patterns all read as +0.
float Read_Float32_BE(const std::uint8_t* p);
float Read_Float32_LE(const std::uint8_t* p);
double Read_Float64_BE(const std::uint8_t* p);
// 80-bit extended float (sample rates of AIFF-style headers), converted to a 64-bit float. Exponent patterns 0 and
// 0x7FFF read as 0; the explicit integer bit is ignored (every value is taken as normalised).
double Read_Float80_BE(const std::uint8_t* p);

// ---- Writers: the most significant byte first ----

inline void Write_UInt16_BE(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}
inline void Write_UInt24_BE(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 16);
    Write_UInt16_BE(p + 1, value);
}
inline void Write_UInt32_BE(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    Write_UInt24_BE(p + 1, value);
}
inline void Write_UInt40_BE(std::uint8_t* p, std::uint64_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 32);
    Write_UInt32_BE(p + 1, static_cast<std::uint32_t>(value));
}
inline void Write_UInt56_BE(std::uint8_t* p, std::uint64_t value) {
    Write_UInt24_BE(p, static_cast<std::uint32_t>(value >> 32));
    Write_UInt32_BE(p + 3, static_cast<std::uint32_t>(value));
}
inline void Write_UInt64_BE(std::uint8_t* p, std::uint64_t value) {
    Write_UInt32_BE(p, static_cast<std::uint32_t>(value >> 32));
    Write_UInt32_BE(p + 4, static_cast<std::uint32_t>(value));
}
inline void Write_UInt128_BE(std::uint8_t* p, const Unsigned128& value) {
    Write_UInt64_BE(p, value.High);
    Write_UInt64_BE(p + 8, value.Low);
}

// ---- Float to integer ----
// Out-of-range values saturate (64-bit float to 32-bit: from 2147483647.0 up), other values are truncated toward
// zero, and with `round` set a fraction of at least 0.5 adds one (so negative values are never rounded away from
// zero). Not-a-number gives the smallest value of the target type.
std::int32_t Round_Float32_To_Int32(float value, bool round);
std::int64_t Round_Float32_To_Int64(float value, bool round);
std::int32_t Round_Float64_To_Int32(double value, bool round);
std::int64_t Round_Float64_To_Int64(double value, bool round);

} // namespace vosk
