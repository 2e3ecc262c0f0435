// WideString: numbers to text and text to numbers. Everything here is independent of the user's locale:
// digits are ASCII and the decimal point is always ".".
#include "WideString.h"

#include "Byte_Order.h"

#include <bit>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace vosk {

namespace {

constexpr char Hex_Digits[] = "0123456789ABCDEF";

// Replaces the content by the ASCII text [first, last), letters upper-cased.
void Assign_Upper(WideString& out, const char* first, const char* last) {
    out.resize(static_cast<size_t>(last - first));
    char16_t* dst = out.data();
    for (; first != last; ++first) {
        char c = *first;
        *dst++ = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
}

int Base_Of(uint8_t radix) {
    return radix == 8 || radix == 16 ? radix : 10;
}

void Format_Unsigned(WideString& out, uint64_t value, uint8_t radix) {
    if (radix == 2) {
        // No leading zeros: the value 0 gives an empty text.
        int width = std::bit_width(value);
        out.resize(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            out[static_cast<size_t>(width - 1 - i)] = (value >> i) & 1 ? u'1' : u'0';
        return;
    }
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, Base_Of(radix));
    Assign_Upper(out, buffer, result.ptr);
}

// Signed values: decimal with a "-", or in octal and hexadecimal the two's complement of the type's width
// (`pattern`), as a stream writes them.
void Format_Signed(WideString& out, int64_t value, uint64_t pattern, uint8_t radix) {
    int base = Base_Of(radix);
    if (base != 10) {
        Format_Unsigned(out, pattern, static_cast<uint8_t>(base));
        return;
    }
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    Assign_Upper(out, buffer, result.ptr);
}

void Format_Float(WideString& out, double value, uint8_t decimals, uint8_t options) {
    // Largest: sign, 309 integer digits, point and 255 decimals.
    char buffer[640];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    const char* last = result.ec == std::errc() ? result.ptr : buffer;
    if ((options & WideString::Option_No_Trailing_Zeros) &&
        std::char_traits<char>::find(buffer, static_cast<size_t>(last - buffer), '.')) {
        while (last > buffer && last[-1] == '0')
            --last;
        if (last > buffer && last[-1] == '.') --last;
    }
    // Infinities and not-a-number values read "inf", "-inf" and "nan", as the C library writes them.
    out.assign(static_cast<const char*>(buffer), last);
}

bool Is_Blank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int Digit_Value(char16_t c, int base) {
    int value;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c - u'A' + 10;
    else
        return -1;
    return value < base ? value : -1;
}

// Reads an integer as a standard stream extraction does: leading blanks, an optional sign, "0x" in hexadecimal,
// digits up to the first character that cannot continue the number. Fails when no digit is read or the
// magnitude exceeds the limit of the sign.
bool Scan_Integer(const std::u16string& text, int base, uint64_t maxPositive, uint64_t maxNegative, uint64_t& magnitude,
                  bool& negative) {
    size_t i = 0, size = text.size();
    while (i < size && Is_Blank(text[i]))
        ++i;
    negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (base == 16 && i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
    uint64_t limit = negative ? maxNegative : maxPositive;
    uint64_t value = 0;
    bool digits = false, overflow = false;
    for (; i < size; ++i) {
        int digit = Digit_Value(text[i], base);
        if (digit < 0) break;
        digits = true;
        if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            overflow = true;
        else
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    magnitude = value;
    return digits && !overflow;
}

// Reads a decimal float as a standard stream extraction does: leading blanks, then the longest prefix of the
// form [sign] digits [. digits] [e [sign] digits]; a prefix that is not a complete number, or a value out of
// the type's range, gives 0.
template <typename Float> Float Scan_Float(const std::u16string& text) {
    size_t i = 0, size = text.size();
    while (i < size && Is_Blank(text[i]))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    auto is_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    std::string number;
    bool mantissa = false;
    for (; i < size && is_digit(text[i]); ++i, mantissa = true)
        number.push_back(static_cast<char>(text[i]));
    if (i < size && text[i] == u'.') {
        number.push_back('.');
        for (++i; i < size && is_digit(text[i]); ++i, mantissa = true)
            number.push_back(static_cast<char>(text[i]));
    }
    if (mantissa && i < size && (text[i] == u'e' || text[i] == u'E')) {
        number.push_back('e');
        if (++i < size && (text[i] == u'+' || text[i] == u'-')) number.push_back(static_cast<char>(text[i++]));
        for (; i < size && is_digit(text[i]); ++i)
            number.push_back(static_cast<char>(text[i]));
    }
    Float value{};
    const char* last = number.data() + number.size();
    auto result = std::from_chars(number.data(), last, value);
    if (number.empty() || result.ec != std::errc() || result.ptr != last) return 0;
    return negative ? -value : value;
}

// Rounding option: when the text holds a decimal fraction, the float reading minus the integer reading decides
// whether to add one. The difference is taken in the widest float so that large values round correctly.
template <typename Int> Int Round_From_Text(const std::u16string& text, Int value, uint8_t options, bool halfUp) {
    if (!(options & WideString::Option_Rounded) || text.find(u'.') == std::u16string::npos) return value;
    if (value == std::numeric_limits<Int>::max()) return value;
    long double difference = Scan_Float<long double>(text) - static_cast<long double>(value);
    if (halfUp ? difference >= 0.5L : difference > 0.5L) return static_cast<Int>(value + 1);
    return value;
}

uint32_t Parse_Unsigned32(const std::u16string& text, uint8_t radix, uint8_t options) {
    if (text.empty()) return 0;
    uint64_t magnitude;
    bool negative;
    constexpr uint64_t max = std::numeric_limits<uint32_t>::max();
    if (!Scan_Integer(text, Base_Of(radix), max, max, magnitude, negative)) return 0;
    // Unsigned extraction negates a "-" value modulo the type's range, as strtoul does.
    uint32_t value = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return Round_From_Text<uint32_t>(text, value, options, true);
}

template <size_t Bytes> void Format_Code(WideString& out, uint32_t code) {
    uint8_t bytes[Bytes];
    for (size_t i = 0; i < Bytes; ++i)
        bytes[i] = static_cast<uint8_t>(code >> (8 * (Bytes - 1 - i)));
    out.clear();
    for (size_t i = 0; i < Bytes; ++i) {
        if (bytes[i] > 31) {
            out.push_back(bytes[i]);
            continue;
        }
        bool nonZeroAfter = false;
        for (size_t j = i + 1; j < Bytes; ++j)
            nonZeroAfter |= bytes[j] != 0;
        if (i == 0 || nonZeroAfter) {
            out.assign(u"0x");
            for (size_t j = 0; j < Bytes; ++j) {
                out.push_back(static_cast<char16_t>(Hex_Digits[bytes[j] >> 4]));
                out.push_back(static_cast<char16_t>(Hex_Digits[bytes[j] & 0xF]));
            }
        }
        return;
    }
}

} // namespace

// ---- Integers to text ----

WideString& WideString::Format_Int8s(int8_t value, uint8_t radix) {
    // As the sign-extended 32-bit value.
    return Format_Int32s(value, radix);
}

WideString& WideString::Format_Int8u(uint8_t value, uint8_t radix) {
    Format_Unsigned(*this, value, radix);
    return *this;
}

WideString& WideString::Format_Int16s(int16_t value, uint8_t radix) {
    Format_Signed(*this, value, static_cast<uint16_t>(value), radix);
    return *this;
}

WideString& WideString::Format_Int16u(uint16_t value, uint8_t radix) {
    Format_Unsigned(*this, value, radix);
    return *this;
}

WideString& WideString::Format_Int32s(int32_t value, uint8_t radix) {
    Format_Signed(*this, value, static_cast<uint32_t>(value), radix);
    return *this;
}

WideString& WideString::Format_Int32u(uint32_t value, uint8_t radix) {
    Format_Unsigned(*this, value, radix);
    return *this;
}

WideString& WideString::Format_Int64s(int64_t value, uint8_t radix) {
    Format_Signed(*this, value, static_cast<uint64_t>(value), radix);
    return *this;
}

WideString& WideString::Format_Int64u(uint64_t value, uint8_t radix) {
    Format_Unsigned(*this, value, radix);
    return *this;
}

WideString Make_WideString_Int8u(uint8_t value, uint8_t radix) {
    WideString result;
    result.Format_Int8u(value, radix);
    return result;
}

WideString Make_WideString_Int32s(int32_t value, uint8_t radix) {
    WideString result;
    result.Format_Int32s(value, radix);
    return result;
}

WideString Make_WideString_Int64u(uint64_t value, uint8_t radix) {
    WideString result;
    result.Format_Int64u(value, radix);
    return result;
}

// ---- Floats to text ----

WideString& WideString::Format_Float32(float value, uint8_t decimals, uint8_t options) {
    Format_Float(*this, value, decimals, options);
    return *this;
}

WideString& WideString::Format_Float64(double value, uint8_t decimals, uint8_t options) {
    Format_Float(*this, value, decimals, options);
    return *this;
}

WideString& WideString::Format_Float80(double value, uint8_t decimals, uint8_t options) {
    Format_Float(*this, value, decimals, options);
    return *this;
}

WideString Make_WideString_Float32(float value, uint8_t decimals) {
    WideString result;
    result.Format_Float32(value, decimals);
    return result;
}

// ---- Fixed forms ----

WideString& WideString::Format_Hex2(uint8_t value) {
    resize(2);
    (*this)[0] = static_cast<char16_t>(Hex_Digits[value >> 4]);
    (*this)[1] = static_cast<char16_t>(Hex_Digits[value & 0xF]);
    return *this;
}

WideString& WideString::Format_Hex4(uint16_t value) {
    resize(4);
    for (size_t i = 0; i < 4; ++i)
        (*this)[i] = static_cast<char16_t>(Hex_Digits[(value >> (12 - 4 * i)) & 0xF]);
    return *this;
}

WideString& WideString::Format_Code3(uint32_t code) {
    Format_Code<3>(*this, code);
    return *this;
}

WideString& WideString::Format_Code4(uint32_t code) {
    Format_Code<4>(*this, code);
    return *this;
}

// b0 to b15: the bytes of the value read big-endian (b0 = most significant byte of the high half).
WideString& WideString::Format_Guid(const Unsigned128& value) {
    uint8_t b[16];
    for (size_t i = 0; i < 8; ++i) {
        b[i] = static_cast<uint8_t>(value.High >> (56 - 8 * i));
        b[8 + i] = static_cast<uint8_t>(value.Low >> (56 - 8 * i));
    }
    // Mixed-endian: the first three groups little-endian, the last two as stored.
    static constexpr int8_t Order[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
    clear();
    for (int8_t index : Order) {
        if (index < 0) {
            push_back(u'-');
            continue;
        }
        push_back(static_cast<char16_t>(Hex_Digits[b[index] >> 4]));
        push_back(static_cast<char16_t>(Hex_Digits[b[index] & 0xF]));
    }
    return *this;
}

WideString& WideString::Format_Uuid(const Unsigned128& value) {
    clear();
    WideString group;
    for (unsigned i = 0; i < 8; ++i) {
        uint64_t half = i < 4 ? value.High : value.Low;
        append(group.Format_Hex4(static_cast<uint16_t>(half >> (48 - 16 * (i % 4)))));
        if (i == 1 || i == 2 || i == 3 || i == 4) push_back(u'-');
    }
    return *this;
}

// ---- Text to numbers ----

uint8_t WideString::Parse_Int8u(uint8_t radix, uint8_t options) const {
    return static_cast<uint8_t>(Parse_Unsigned32(*this, radix, options));
}

uint16_t WideString::Parse_Int16u(uint8_t radix, uint8_t options) const {
    return static_cast<uint16_t>(Parse_Unsigned32(*this, radix, options));
}

uint32_t WideString::Parse_Int32u(uint8_t radix, uint8_t options) const {
    return Parse_Unsigned32(*this, radix, options);
}

int32_t WideString::Parse_Int32s(uint8_t radix, uint8_t options) const {
    if (empty()) return 0;
    uint64_t magnitude;
    bool negative;
    constexpr uint64_t max = std::numeric_limits<int32_t>::max();
    if (!Scan_Integer(*this, Base_Of(radix), max, max + 1, magnitude, negative)) return 0;
    int32_t value =
        negative ? static_cast<int32_t>(0 - static_cast<uint32_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return Round_From_Text<int32_t>(*this, value, options, true);
}

int64_t WideString::Parse_Int64s(uint8_t radix, uint8_t options) const {
    if (empty()) return 0;
    uint64_t magnitude;
    bool negative;
    constexpr uint64_t max = std::numeric_limits<int64_t>::max();
    if (!Scan_Integer(*this, Base_Of(radix), max, max + 1, magnitude, negative)) return 0;
    int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    // Exactly one half does not round up for this width.
    return Round_From_Text<int64_t>(*this, value, options, false);
}

uint64_t WideString::Parse_Int64u(uint8_t radix, uint8_t options) const {
    if (empty()) return 0;
    uint64_t magnitude;
    bool negative;
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    if (!Scan_Integer(*this, Base_Of(radix), max, max, magnitude, negative)) return 0;
    uint64_t value = negative ? 0 - magnitude : magnitude;
    return Round_From_Text<uint64_t>(*this, value, options, true);
}

float WideString::Parse_Float32() const {
    return empty() ? 0.0f : Scan_Float<float>(*this);
}

double WideString::Parse_Float64() const {
    return empty() ? 0.0 : Scan_Float<double>(*this);
}

double WideString::Parse_Float80() const {
    return Parse_Float64();
}

} // namespace vosk
