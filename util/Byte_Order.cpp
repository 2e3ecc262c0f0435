#include "Byte_Order.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vosk {

namespace {

// Sign, biased exponent and fraction of an IEEE 754 binary format, assembled as an integer.
double Decode_Ieee(std::uint64_t bits, int fractionBits, int exponentBits) {
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
    const std::uint64_t exponentMask = (std::uint64_t{1} << exponentBits) - 1;
    const std::uint64_t exponent = (bits >> fractionBits) & exponentMask;
    const bool negative = (bits >> (fractionBits + exponentBits)) & 1;
    // Zero and subnormals (exponent 0), infinities and not-a-number (all ones) are not values a header means.
    if (exponent == 0 || exponent == exponentMask) return 0.0;
    const int bias = static_cast<int>(exponentMask >> 1);
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -fractionBits);
    const double value = std::ldexp(mantissa, static_cast<int>(exponent) - bias);
    return negative ? -value : value;
}

template <typename Int, typename Float> Int Round_To(Float value, Float upper, Float lower, bool round) {
    if (value >= upper) return std::numeric_limits<Int>::max();
    if (value <= lower || std::isnan(value)) return std::numeric_limits<Int>::min();
    Int truncated = static_cast<Int>(value);
    if (round && value - static_cast<Float>(truncated) >= Float(0.5)) ++truncated;
    return truncated;
}

} // namespace

Unsigned128::Division Unsigned128::Divide(const Unsigned128& dividend, const Unsigned128& divisor) {
    Division result;
    if (divisor.Is_Zero()) {
        // A zero divisor has no quotient: answer a defined value instead of looping forever.
        result.Quotient = Unsigned128{~std::uint64_t{0}, ~std::uint64_t{0}};
        result.Remainder = dividend;
        return result;
    }
    if (dividend.Is_Less(divisor)) {
        result.Remainder = dividend;
        return result;
    }
    if (dividend.High == 0) {
        // Both fit in 64 bits (the divisor is not above the dividend).
        result.Quotient.Low = dividend.Low / divisor.Low;
        result.Remainder.Low = dividend.Low % divisor.Low;
        return result;
    }

    // Restoring long division, one dividend bit at a time from the highest set bit.
    Unsigned128 remainder;
    const int top = 127 - std::countl_zero(dividend.High);
    for (int index = top; index >= 0; --index) {
        // remainder = remainder << 1 | bit(index) of the dividend. The remainder is below the divisor here, so
        // the bit shifted out of its top is only set when the shifted value is surely not below the divisor.
        const bool carry = (remainder.High >> 63) != 0;
        remainder.High = (remainder.High << 1) | (remainder.Low >> 63);
        const std::uint64_t bit = index >= 64 ? (dividend.High >> (index - 64)) & 1 : (dividend.Low >> index) & 1;
        remainder.Low = (remainder.Low << 1) | bit;
        if (carry || !remainder.Is_Less(divisor)) {
            const std::uint64_t borrow = remainder.Low < divisor.Low ? 1 : 0;
            remainder.Low -= divisor.Low;
            remainder.High -= divisor.High + borrow;
            if (index >= 64)
                result.Quotient.High |= std::uint64_t{1} << (index - 64);
            else
                result.Quotient.Low |= std::uint64_t{1} << index;
        }
    }
    result.Remainder = remainder;
    return result;
}

float Read_Float32_BE(const std::uint8_t* p) {
    return static_cast<float>(Decode_Ieee(Read_UInt32_BE(p), 23, 8));
}

float Read_Float32_LE(const std::uint8_t* p) {
    return static_cast<float>(Decode_Ieee(Read_UInt32_LE(p), 23, 8));
}

double Read_Float64_BE(const std::uint8_t* p) {
    return Decode_Ieee(Read_UInt64_BE(p), 52, 11);
}

double Read_Float80_BE(const std::uint8_t* p) {
    const std::uint16_t signAndExponent = Read_UInt16_BE(p);
    const int exponent = signAndExponent & 0x7FFF;
    if (exponent == 0 || exponent == 0x7FFF) return 0.0;
    // The explicit integer bit (the mantissa's top bit) is not looked at: the value is taken as normalised.
    const std::uint64_t fraction = Read_UInt64_BE(p + 2) & 0x7FFFFFFFFFFFFFFFull;
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -63);
    const double value = std::ldexp(mantissa, exponent - 16383);
    return (signAndExponent & 0x8000) ? -value : value;
}

std::int32_t Round_Float32_To_Int32(float value, bool round) {
    return Round_To<std::int32_t, float>(value, 2147483648.0f, -2147483648.0f, round);
}

std::int64_t Round_Float32_To_Int64(float value, bool round) {
    return Round_To<std::int64_t, float>(value, 9223372036854775808.0f, -9223372036854775808.0f, round);
}

std::int32_t Round_Float64_To_Int32(double value, bool round) {
    return Round_To<std::int32_t, double>(value, 2147483647.0, -2147483648.0, round);
}

std::int64_t Round_Float64_To_Int64(double value, bool round) {
    return Round_To<std::int64_t, double>(value, 9223372036854775808.0, -9223372036854775808.0, round);
}

} // namespace vosk
