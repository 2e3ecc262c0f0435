// Numbers to text and text to numbers of WideString.
#include "WideString.h"

#include "Byte_Order.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace widestring_numbers_test {

using vosk::WideString;

// One object is formatted over and over, so the sequence also shows that a call replaces the text
// of the call before it. The optional second argument is the radix and decimal is the default;
// hexadecimal digits come out in upper case.
TEST(WideStringNumbers, IntegersInEachRadix) {
    WideString t;
    // Zero in radix 2 has no digits and gives an empty text, whereas zero in radix 10 or 16 gives
    // "0", as the last two checks show.
    EXPECT_EQ(t.Format_Int8u(0, 2), u"");
    EXPECT_EQ(t.Format_Int8u(5, 2), u"101");
    EXPECT_EQ(t.Format_Int8u(255, 2), u"11111111");
    EXPECT_EQ(t.Format_Int8u(200), u"200");
    EXPECT_EQ(t.Format_Int16u(65535, 2), u"1111111111111111");
    EXPECT_EQ(t.Format_Int32u(0xFFFFFFFF, 2), std::u16string(32, u'1'));
    // 2^40 must come out as a one with forty zeros behind it, 41 digits, so a conversion that
    // passes through 32 bits would lose it.
    EXPECT_EQ(t.Format_Int64u(uint64_t(1) << 40, 2), u"1" + std::u16string(40, u'0'));
    EXPECT_EQ(t.Format_Int64u(UINT64_MAX, 2), std::u16string(64, u'1'));
    EXPECT_EQ(t.Format_Int32u(255, 16), u"FF");
    // Radix 36 is not honoured and falls back to decimal: a true base 36 text of 255 would be
    // "73", since 7 * 36 + 3 = 255.
    EXPECT_EQ(t.Format_Int32u(255, 36), u"255");
    EXPECT_EQ(t.Format_Int32u(8, 8), u"10");
    EXPECT_EQ(t.Format_Int64u(UINT64_MAX), u"18446744073709551615");
    EXPECT_EQ(t.Format_Int64u(0xABCDEF0123456789, 16), u"ABCDEF0123456789");
    EXPECT_EQ(t.Format_Int16u(0, 16), u"0");
    EXPECT_EQ(t.Format_Int32u(0), u"0");
}

TEST(WideStringNumbers, SignedValues) {
    WideString t;
    EXPECT_EQ(t.Format_Int16s(-1, 16), u"FFFF");
    EXPECT_EQ(t.Format_Int16s(-1, 10), u"-1");
    // A radix other than ten shows the two's complement bits of a negative value. The 16 set bits
    // make one single bit and five groups of three in octal, hence 1 and five sevens.
    EXPECT_EQ(t.Format_Int16s(-1, 8), u"177777");
    EXPECT_EQ(t.Format_Int32s(-1, 16), u"FFFFFFFF");
    EXPECT_EQ(t.Format_Int32s(-1, 10), u"-1");
    EXPECT_EQ(t.Format_Int32s(-5, 2), u"-5"); // binary is for unsigned values only
    // The 8-bit value is widened with its sign to 32 bits before it is written, so eight digits
    // come out; the 16-bit call above keeps to its own width and gives four.
    EXPECT_EQ(t.Format_Int8s(-1, 16), u"FFFFFFFF");
    EXPECT_EQ(t.Format_Int8s(-128), u"-128");
    EXPECT_EQ(t.Format_Int64s(-1, 16), u"FFFFFFFFFFFFFFFF");
    // INT64_MIN has no positive counterpart in 64 signed bits, so a formatter that simply negates
    // the value and writes a minus sign would overflow here.
    EXPECT_EQ(t.Format_Int64s(INT64_MIN), u"-9223372036854775808");
    EXPECT_EQ(t.Format_Int64s(42, 16), u"2A");
    EXPECT_EQ(vosk::Make_WideString_Int32s(-7), u"-7");
    EXPECT_EQ(vosk::Make_WideString_Int8u(10, 16), u"A");
    EXPECT_EQ(vosk::Make_WideString_Int64u(1234567890123), u"1234567890123");
}

TEST(WideStringNumbers, Floats) {
    WideString t;
    EXPECT_EQ(t.Format_Float64(2.5, 3), u"2.500");
    // Option 0x10 strips trailing zeros, and the point too when nothing is left behind it: "2.500"
    // becomes "2.5" and "3.000" becomes "3".
    EXPECT_EQ(t.Format_Float64(2.5, 3, 0x10), u"2.5");
    EXPECT_EQ(t.Format_Float64(3.0, 3, 0x10), u"3");
    EXPECT_EQ(t.Format_Float64(3.0, 0, 0x10), u"3");
    EXPECT_EQ(t.Format_Float64(30.0, 0, 0x10), u"30"); // no point: zeros of the integer stay
    EXPECT_EQ(t.Format_Float64(-0.125, 2), u"-0.12");  // nearest from the exact binary value, ties to even
    EXPECT_EQ(t.Format_Float64(0.1, 20), u"0.10000000000000000555");
    EXPECT_EQ(t.Format_Float32(29.97f, 3), u"29.970");
    EXPECT_EQ(t.Format_Float32(1.0f / 3, 2), u"0.33");
    // 1e20 is held exactly by a double, so all 21 digits are right; the one decimal place asked
    // for is a zero and goes away together with its point.
    EXPECT_EQ(t.Format_Float80(1e20, 1, 0x10), u"100000000000000000000");
    // One digit, the point and 255 decimal places make 257 characters, so the number of places is
    // not cut down.
    EXPECT_EQ(t.Format_Float64(1.5, 255).size(), 257u);
    // The largest double has 309 digits before the point; with the minus sign, the point and one
    // place that makes 312, a length a fixed buffer has to allow for.
    EXPECT_EQ(t.Format_Float64(-std::numeric_limits<double>::max(), 1).size(), 312u);
    EXPECT_EQ(vosk::Make_WideString_Float32(0.5f, 1), u"0.5");
    EXPECT_EQ(t.Format_Float64(std::numeric_limits<double>::infinity(), 3), u"inf");
    // Values that are not finite ignore the number of places, and stripping zeros leaves their
    // names alone.
    EXPECT_EQ(t.Format_Float64(std::nan(""), 3, 0x10), u"nan");
    EXPECT_EQ(t.Format_Float64(-std::numeric_limits<double>::infinity(), 0), u"-inf");
}

TEST(WideStringNumbers, FloatsIgnoreTheUserLocale) {
    // A locale with "," as decimal point must not change the text; only the C locales exist here,
    // so this checks that formatting and reading never consult the global locale at all.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "");
    WideString t;
    EXPECT_EQ(t.Format_Float64(1.25, 2), u"1.25");
    EXPECT_EQ(WideString(u"1.25").Parse_Float64(), 1.25);
    // The earlier name was copied into a std::string because a later setlocale call may overwrite
    // the text its returned pointer refers to; without this line the following tests would run
    // under another locale.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(WideStringNumbers, FixedHexadecimal) {
    WideString t;
    // The result is padded with zeros to a fixed width, two digits here and four for Format_Hex4.
    EXPECT_EQ(t.Format_Hex2(10), u"0A");
    EXPECT_EQ(t.Format_Hex2(0xFF), u"FF");
    EXPECT_EQ(t.Format_Hex4(10), u"000A");
    EXPECT_EQ(t.Format_Hex4(0xBEEF), u"BEEF");
}

TEST(WideStringNumbers, CharacterCodes) {
    WideString t;
    // The highest byte is the first character: 0x61, 0x76, 0x63, 0x31 read "avc1".
    EXPECT_EQ(t.Format_Code4(0x61766331), u"avc1");
    EXPECT_EQ(t.Format_Code4(0x41420000), u"AB");
    // Zero bytes may only trail. With 0x42 behind two zeros the value is no text, and the whole of
    // it is written as "0x" and eight digits.
    EXPECT_EQ(t.Format_Code4(0x41000042), u"0x41000042");
    EXPECT_EQ(t.Format_Code4(0x00000001), u"0x00000001");
    EXPECT_EQ(t.Format_Code4(0x00000000), u"0x00000000");
    EXPECT_EQ(t.Format_Code4(0x41424301), u"ABC"); // a last control byte ends the text
    EXPECT_EQ(t.Format_Code4(0x41420143), u"0x41420143");
    EXPECT_EQ(t.Format_Code4(0x6D703461), u"mp4a");
    EXPECT_EQ(t.Format_Code4(0xA9646179), u"\u00A9day"); // bytes above 0x7F as ISO 8859-1
    EXPECT_EQ(t.Format_Code3(0x414200), u"AB");
    EXPECT_EQ(t.Format_Code3(0x414243), u"ABC");
    // The three-byte form falls back in the same way, but with six digits; here the control byte
    // comes first.
    EXPECT_EQ(t.Format_Code3(0x0A4243), u"0x0A4243");
}

TEST(WideStringNumbers, GuidAndUuid) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    vosk::Unsigned128 value = vosk::Read_UInt128_BE(bytes);
    WideString t;
    // Byte i holds the value i, so the order can be read off the text. The first three groups are
    // reversed byte by byte, 00 01 02 03 giving 03020100, while the last eight bytes keep their
    // order in both forms.
    EXPECT_EQ(t.Format_Guid(value), u"03020100-0504-0706-0809-0A0B0C0D0E0F");
    EXPECT_EQ(t.Format_Uuid(value), u"00010203-0405-0607-0809-0A0B0C0D0E0F");
}

TEST(WideStringNumbers, ParseIntegers) {
    EXPECT_EQ(WideString(u"").Parse_Int32u(), 0u);
    EXPECT_EQ(WideString(u"abc").Parse_Int32u(), 0u);
    // 2^32 is one more than fits, and the result is 0, neither the wrapped nor the largest value;
    // a caller cannot tell it from a text that reads "0".
    EXPECT_EQ(WideString(u"4294967296").Parse_Int32u(), 0u);
    EXPECT_EQ(WideString(u"4294967295").Parse_Int32u(), 4294967295u);
    EXPECT_EQ(WideString(u" 42").Parse_Int32u(), 42u);
    EXPECT_EQ(WideString(u"\t+42").Parse_Int32u(), 42u);
    EXPECT_EQ(WideString(u"12abc").Parse_Int32u(), 12u);
    // The second argument chooses what happens to a fraction: 1 rounds 2.5 up to 3, 0 cuts it to
    // 2.
    EXPECT_EQ(WideString(u"2.5").Parse_Int32u(10, 1), 3u);
    EXPECT_EQ(WideString(u"2.5").Parse_Int32u(10, 0), 2u);
    EXPECT_EQ(WideString(u"2.49").Parse_Int32u(10, 1), 2u);
    // The narrow readers take the number in a wider type and keep its low bits: 70000 - 65536 =
    // 4464.
    EXPECT_EQ(WideString(u"70000").Parse_Int16u(), 4464);
    EXPECT_EQ(WideString(u"257").Parse_Int8u(), 1);
    EXPECT_EQ(WideString(u"255.5").Parse_Int8u(), 0); // rounded to 256, then cut to 8 bits
    EXPECT_EQ(WideString(u"10").Parse_Int64u(16), 16u);
    EXPECT_EQ(WideString(u"0x1F").Parse_Int64u(16), 31u);
    EXPECT_EQ(WideString(u"ff").Parse_Int32u(16), 255u);
    EXPECT_EQ(WideString(u"0x").Parse_Int32u(16), 0u);
    EXPECT_EQ(WideString(u"17").Parse_Int32u(8), 15u);
    EXPECT_EQ(WideString(u"18446744073709551615").Parse_Int64u(), UINT64_MAX);
    EXPECT_EQ(WideString(u"18446744073709551616").Parse_Int64u(), 0u);
    EXPECT_EQ(WideString(u"-1").Parse_Int32u(), 4294967295u); // negated modulo 2^32, as a stream reads it
    // A negative fraction is cut toward zero, unlike the positive 2.5 further down, which is
    // rounded up to 3.
    EXPECT_EQ(WideString(u"-2.7").Parse_Int32s(), -2);
    EXPECT_EQ(WideString(u"-2147483648").Parse_Int32s(), INT32_MIN);
    EXPECT_EQ(WideString(u"2147483648").Parse_Int32s(), 0);
    EXPECT_EQ(WideString(u"2.5").Parse_Int32s(), 3);
    // The 64-bit reader treats an exact half differently from the 32-bit one: 2.5 goes down to 2,
    // while 2.6 goes up to 3.
    EXPECT_EQ(WideString(u"2.5").Parse_Int64s(), 2);
    EXPECT_EQ(WideString(u"2.6").Parse_Int64s(), 3);
    EXPECT_EQ(WideString(u"-9223372036854775808").Parse_Int64s(), INT64_MIN);
    EXPECT_EQ(WideString(u"9223372036854775808").Parse_Int64s(), 0);
    EXPECT_EQ(WideString(u"\u0661").Parse_Int32u(), 0u); // only ASCII digits
}

TEST(WideStringNumbers, RoundingIsExactForLargeValues) {
    // 16777217 is 2^24 + 1, which a float cannot hold; rounding by way of a float would give
    // 16777216.
    EXPECT_EQ(WideString(u"16777217.2").Parse_Int32u(), 16777217u);
    EXPECT_EQ(WideString(u"16777217.5").Parse_Int32u(), 16777218u);
    // The same trap for a double: 9007199254740993 is 2^53 + 1, so the integer part has to be kept
    // apart from the fraction when rounding.
    EXPECT_EQ(WideString(u"9007199254740993.7").Parse_Int64u(), 9007199254740994u);
    EXPECT_EQ(WideString(u"4294967295.9").Parse_Int32u(), 4294967295u); // no wrap-around to 0
}

TEST(WideStringNumbers, ParseFloats) {
    EXPECT_EQ(WideString(u"").Parse_Float64(), 0.0);
    EXPECT_EQ(WideString(u"2.5").Parse_Float64(), 2.5);
    // A leading blank is skipped, the exponent is applied and reading stops at the "x": -2.5 * 10
    // = -25.
    EXPECT_EQ(WideString(u" -2.5e1x").Parse_Float64(), -25.0);
    EXPECT_EQ(WideString(u"+.5").Parse_Float64(), 0.5);
    EXPECT_EQ(WideString(u"3.").Parse_Float64(), 3.0);
    EXPECT_EQ(WideString(u"29.97").Parse_Float32(), 29.97f);
    EXPECT_EQ(WideString(u"1e400").Parse_Float64(), 0.0); // out of range
    // 1e39 would fit a double but is beyond the largest float, about 3.4e38, so the range is that
    // of the result type.
    EXPECT_EQ(WideString(u"1e39").Parse_Float32(), 0.0f);
    EXPECT_EQ(WideString(u"abc").Parse_Float64(), 0.0);
    EXPECT_EQ(WideString(u".").Parse_Float64(), 0.0);
    EXPECT_EQ(WideString(u"1e").Parse_Float64(), 0.0); // an incomplete exponent fails the whole number
    // Format_Float64 writes "inf", but the parser does not take it back, so infinity does not
    // survive a round trip through text.
    EXPECT_EQ(WideString(u"inf").Parse_Float64(), 0.0);
    EXPECT_EQ(WideString(u"0x10").Parse_Float64(), 0.0);
    EXPECT_EQ(WideString(u"1,5").Parse_Float80(), 1.0);
}

} // namespace widestring_numbers_test
