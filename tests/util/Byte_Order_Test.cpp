#include "Byte_Order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace byte_order_test {

using namespace vosk;

namespace {

const std::uint8_t Bytes[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0xF0};

} // namespace

TEST(ByteOrder, IntegerReadersTakeTheirByteOrderAndWidth) {
    EXPECT_EQ(Read_UInt8(Bytes), 0x01u);
    EXPECT_EQ(Read_UInt16_BE(Bytes), 0x0102u);
    EXPECT_EQ(Read_UInt24_BE(Bytes), 0x010203u);
    EXPECT_EQ(Read_UInt32_BE(Bytes), 0x01020304u);
    EXPECT_EQ(Read_UInt40_BE(Bytes), 0x0102030405ull);
    EXPECT_EQ(Read_UInt48_BE(Bytes), 0x010203040506ull);
    EXPECT_EQ(Read_UInt56_BE(Bytes), 0x01020304050607ull);
    EXPECT_EQ(Read_UInt64_BE(Bytes), 0x0102030405060708ull);
    EXPECT_EQ(Read_UInt16_LE(Bytes), 0x0201u);
    EXPECT_EQ(Read_UInt24_LE(Bytes), 0x030201u);
    EXPECT_EQ(Read_UInt32_LE(Bytes), 0x04030201u);
    EXPECT_EQ(Read_UInt40_LE(Bytes), 0x0504030201ull);
    EXPECT_EQ(Read_UInt48_LE(Bytes), 0x060504030201ull);
    EXPECT_EQ(Read_UInt56_LE(Bytes), 0x07060504030201ull);
    EXPECT_EQ(Read_UInt64_LE(Bytes), 0x0807060504030201ull);
    // High bytes must not sign-extend, at any alignment.
    const std::uint8_t high[9] = {0x00, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
    EXPECT_EQ(Read_UInt32_BE(high + 1), 0xFFFEFDFCu);
    EXPECT_EQ(Read_UInt64_LE(high + 1), 0xF8F9FAFBFCFDFEFFull);
    EXPECT_EQ(Read_Int16_BE(high + 1), -2);
}

TEST(ByteOrder, WritersRoundTripWithReaders) {
    std::uint8_t out[16] = {};
    Write_UInt16_BE(out, 0xAB0102u);
    EXPECT_EQ(Read_UInt16_BE(out), 0x0102u);
    Write_UInt24_BE(out, 0xAB010203u);
    EXPECT_EQ(Read_UInt24_BE(out), 0x010203u);
    Write_UInt32_BE(out, 0xFFFEFDFCu);
    EXPECT_EQ(Read_UInt32_BE(out), 0xFFFEFDFCu);
    Write_UInt40_BE(out, 0xAB0102030405ull);
    EXPECT_EQ(Read_UInt40_BE(out), 0x0102030405ull);
    Write_UInt56_BE(out, 0xAB01020304050607ull);
    EXPECT_EQ(Read_UInt56_BE(out), 0x01020304050607ull);
    Write_UInt64_BE(out, 0xF102030405060708ull);
    EXPECT_EQ(Read_UInt64_BE(out), 0xF102030405060708ull);

    const Unsigned128 value = Read_UInt128_BE(Bytes);
    EXPECT_EQ(value.High, 0x0102030405060708ull);
    EXPECT_EQ(value.Low, 0x090A0B0C0D0E0FF0ull);
    Write_UInt128_BE(out, value);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], Bytes[i]) << i;
}

TEST(ByteOrder, FloatReadersDecodeNormalValuesAndZeroTheRest) {
    struct Case {
        std::uint8_t bytes[4];
        float expected;
    };
    const Case cases[] = {
        {{0x3F, 0x80, 0x00, 0x00}, 1.0f},     {{0xC0, 0x00, 0x00, 0x00}, -2.0f},
        {{0x47, 0x3B, 0x80, 0x00}, 48000.0f}, {{0x7F, 0x80, 0x00, 0x00}, 0.0f}, // infinity
        {{0x7F, 0xC0, 0x00, 0x00}, 0.0f},     {{0xFF, 0xC0, 0x00, 0x00}, 0.0f}, // not-a-number
        {{0x00, 0x00, 0x00, 0x01}, 0.0f},     {{0x80, 0x00, 0x00, 0x00}, 0.0f}, // subnormal, negative zero
    };
    for (const Case& c : cases) {
        const float be = Read_Float32_BE(c.bytes);
        EXPECT_EQ(be, c.expected) << int(c.bytes[0]) << " " << int(c.bytes[1]);
        EXPECT_FALSE(std::signbit(be) && c.expected == 0.0f);
        const std::uint8_t le[4] = {c.bytes[3], c.bytes[2], c.bytes[1], c.bytes[0]};
        EXPECT_EQ(Read_Float32_LE(le), c.expected);
    }

    const std::uint8_t pi[8] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
    EXPECT_EQ(Read_Float64_BE(pi), 3.141592653589793);
    const std::uint8_t negative[8] = {0xC0, 0x8F, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Read_Float64_BE(negative), -1000.0);
    const std::uint8_t nan64[8] = {0x7F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Read_Float64_BE(nan64), 0.0);
    const std::uint8_t subnormal64[8] = {0x00, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Read_Float64_BE(subnormal64), 0.0);
}

TEST(ByteOrder, Float80ReadsExtendedSampleRates) {
    struct Case {
        std::uint8_t bytes[10];
        double expected;
    };
    const Case cases[] = {
        {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000.0},
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
        {{0x3F, 0xFE, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0.5},
        {{0xBF, 0xFE, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, -0.5},
        // The explicit integer bit is not looked at.
        {{0x3F, 0xFF, 0x00, 0x00, 0, 0, 0, 0, 0, 0}, 1.0},
        {{0x00, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0x7F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0xFF, 0xFF, 0xC0, 0x00, 0, 0, 0, 0, 0, 0}, 0.0},
        // Beyond the range of the 64-bit float.
        {{0x7F, 0xFE, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
        {{0x00, 0x01, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read_Float80_BE(c.bytes), c.expected) << int(c.bytes[0]) << " " << int(c.bytes[1]);
}

TEST(ByteOrder, RoundingTruncatesRoundsHalfUpAndSaturates) {
    EXPECT_EQ(Round_Float64_To_Int32(2.5, true), 3);
    EXPECT_EQ(Round_Float64_To_Int32(2.5, false), 2);
    EXPECT_EQ(Round_Float64_To_Int32(2.49, true), 2);
    EXPECT_EQ(Round_Float64_To_Int32(-2.5, true), -2);
    EXPECT_EQ(Round_Float64_To_Int32(-2.7, true), -2);
    EXPECT_EQ(Round_Float64_To_Int32(-2.7, false), -2);
    EXPECT_EQ(Round_Float64_To_Int32(3e9, true), 0x7FFFFFFF);
    EXPECT_EQ(Round_Float64_To_Int32(2147483647.0, false), 0x7FFFFFFF);
    EXPECT_EQ(Round_Float64_To_Int32(2147483646.6, true), 0x7FFFFFFF);
    EXPECT_EQ(Round_Float64_To_Int32(-3e9, true), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Round_Float64_To_Int32(std::nan(""), true), std::numeric_limits<std::int32_t>::min());

    EXPECT_EQ(Round_Float32_To_Int32(2.5f, true), 3);
    EXPECT_EQ(Round_Float32_To_Int32(-2.5f, true), -2);
    EXPECT_EQ(Round_Float32_To_Int32(2147483648.0f, true), 0x7FFFFFFF);
    EXPECT_EQ(Round_Float32_To_Int32(-2147483648.0f, true), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Round_Float32_To_Int32(std::nanf(""), false), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(Round_Float32_To_Int32(std::numeric_limits<float>::infinity(), false), 0x7FFFFFFF);

    EXPECT_EQ(Round_Float64_To_Int64(1e19, true), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Round_Float64_To_Int64(-1e19, true), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round_Float64_To_Int64(4294967296.5, true), 4294967297LL);
    EXPECT_EQ(Round_Float64_To_Int64(std::nan(""), true), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round_Float32_To_Int64(9.3e18f, true), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Round_Float32_To_Int64(-9.3e18f, true), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Round_Float32_To_Int64(1.5f, true), 2);
    EXPECT_EQ(Round_Float32_To_Int64(1.5f, false), 1);
}

TEST(Unsigned128, ComparisonsUseHighHalfFirst) {
    const Unsigned128 zero;
    const Unsigned128 lowMax{~0ull, 0};
    const Unsigned128 highOne{0, 1};
    EXPECT_TRUE(zero.Is_Zero());
    EXPECT_FALSE(highOne.Is_Zero());
    EXPECT_TRUE(lowMax.Is_Less(highOne));
    EXPECT_FALSE(highOne.Is_Less(lowMax));
    EXPECT_FALSE(highOne.Is_Less(highOne));
    EXPECT_TRUE(highOne.Is_Equal(Unsigned128{0, 1}));
    EXPECT_FALSE(highOne.Is_Equal(lowMax));
    EXPECT_FALSE(zero.Either_Non_Zero(zero));
    EXPECT_TRUE(zero.Either_Non_Zero(highOne));
    EXPECT_TRUE(lowMax.Either_Non_Zero(zero));
}

TEST(Unsigned128, ShiftRightTakesTheCountModulo128) {
    const Unsigned128 value{0x0123456789ABCDEFull, 0xFEDCBA9876543211ull};
    struct Case {
        unsigned count;
        Unsigned128 expected;
    };
    const Case cases[] = {
        {0, value},
        {128, value},
        {256 + 4, {0x10123456789ABCDEull, 0x0FEDCBA987654321ull}},
        {1, {0x8091A2B3C4D5E6F7ull, 0x7F6E5D4C3B2A1908ull}},
        {64, {0xFEDCBA9876543211ull, 0}},
        {68, {0x0FEDCBA987654321ull, 0}},
        {127, {1, 0}},
        {128 + 64, {0xFEDCBA9876543211ull, 0}},
    };
    for (const Case& c : cases) {
        Unsigned128 shifted = value;
        shifted.Shift_Right(c.count);
        EXPECT_EQ(shifted.Low, c.expected.Low) << c.count;
        EXPECT_EQ(shifted.High, c.expected.High) << c.count;
    }
}

TEST(Unsigned128, DivideGivesExactQuotientAndRemainder) {
    auto divide = [](Unsigned128 a, Unsigned128 b) { return Unsigned128::Divide(a, b); };

    Unsigned128::Division r = divide({10, 0}, {16, 0});
    EXPECT_TRUE(r.Quotient.Is_Zero());
    EXPECT_EQ(r.Remainder.Low, 10u);

    // 2^100 = 10 * 0x1999999999999999999999999 + 6.
    r = divide({0, 1ull << 36}, {10, 0});
    EXPECT_EQ(r.Quotient.High, 0x199999999ull);
    EXPECT_EQ(r.Quotient.Low, 0x9999999999999999ull);
    EXPECT_EQ(r.Remainder.High, 0u);
    EXPECT_EQ(r.Remainder.Low, 6u);

    // All ones by 36: 2^128 - 1 = 36 * 0x071C71C71C71C71C71C71C71C71C71C7 + 3.
    r = divide({~0ull, ~0ull}, {36, 0});
    EXPECT_EQ(r.Quotient.High, 0x071C71C71C71C71Cull);
    EXPECT_EQ(r.Quotient.Low, 0x71C71C71C71C71C7ull);
    EXPECT_EQ(r.Remainder.Low, 3u);

    // A divisor above 2^127: the running remainder overflows 128 bits while shifting.
    r = divide({~0ull, ~0ull}, {1, 0x8000000000000000ull});
    EXPECT_EQ(r.Quotient.Low, 1u);
    EXPECT_EQ(r.Quotient.High, 0u);
    EXPECT_EQ(r.Remainder.Low, ~0ull - 1);
    EXPECT_EQ(r.Remainder.High, 0x7FFFFFFFFFFFFFFFull);

    r = divide({5, 7}, {5, 7});
    EXPECT_EQ(r.Quotient.Low, 1u);
    EXPECT_TRUE(r.Remainder.Is_Zero());

    r = divide({123456789, 0}, {1000, 0});
    EXPECT_EQ(r.Quotient.Low, 123456u);
    EXPECT_EQ(r.Remainder.Low, 789u);

    // A zero divisor answers a defined value instead of hanging.
    r = divide({42, 1}, {0, 0});
    EXPECT_EQ(r.Quotient.Low, ~0ull);
    EXPECT_EQ(r.Quotient.High, ~0ull);
    EXPECT_TRUE(r.Remainder.Is_Equal(Unsigned128{42, 1}));
}

} // namespace byte_order_test
