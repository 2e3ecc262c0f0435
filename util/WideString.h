// WideString: the text type of VoskLib, a std::u16string (UTF-16 code units) with character-set,
// number, date, duration, percent-coding and path-name conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vosk {

struct Unsigned128; // unsigned 128-bit integer (byte-order helpers)

class WideString : public std::u16string {
public:
    using std::u16string::basic_string;

    WideString() = default;
    WideString(const WideString&) = default;
    WideString(WideString&&) noexcept = default;
    WideString& operator=(const WideString&) = default;
    WideString& operator=(WideString&&) noexcept = default;
    // A copy of (or the moved content of) a plain standard string of 16-bit units.
    WideString(const std::u16string& text) : std::u16string(text) {}
    WideString(std::u16string&& text) noexcept : std::u16string(std::move(text)) {}
    WideString& operator=(const std::u16string& text) {
        std::u16string::operator=(text);
        return *this;
    }
    WideString& operator=(std::u16string&& text) noexcept {
        std::u16string::operator=(std::move(text));
        return *this;
    }
    using std::u16string::operator=;

    // Option bits of Extract_Between, Replace_Text and Compare_By_Operator.
    static constexpr uint8_t Option_Case_Sensitive = 0x02; // Compare_By_Operator
    static constexpr uint8_t Option_To_End = 0x04;         // Extract_Between: to the end when the end marker is missing
    static constexpr uint8_t Option_All = 0x08;            // Replace_Text: every occurrence
    // Option bit of the Parse_* integer readers: round a decimal fraction to the nearest integer.
    static constexpr uint8_t Option_Rounded = 0x01;
    // Option bit of the Format_Float* writers: remove trailing zeros (and a trailing ".").
    static constexpr uint8_t Option_No_Trailing_Zeros = 0x10;

    // ---- Construction and plain copies ----
    static WideString Copy_Construct(const std::u16string& text) { return WideString(text); }
    // The content up to its first zero unit.
    std::u16string Copy_As_Std() const;
    // Replaces the content by a zero-terminated text; null leaves it unchanged.
    WideString& Assign_Wide_Chars(const char16_t* text);
    // Replaces the content by count units from start (npos: up to the terminator), ending at the first zero unit.
    WideString& Assign_Wide_Chars_Range(const char16_t* text, size_t start, size_t count = npos);
    WideString& Append_Char(char16_t unit);

    // ---- Decoders: replace the content; a null pointer leaves it unchanged ----
    // UTF-8; an invalid input gives an empty text (never a partial one).
    WideString& Decode_Utf8(const char* text);
    WideString& Decode_Utf8(const uint8_t* text) { return Decode_Utf8(reinterpret_cast<const char*>(text)); }
    WideString& Decode_Utf8(const std::string& text) { return Decode_Utf8(text.c_str()); }
    WideString& Decode_Utf8_Range(const char* bytes, size_t start, size_t length = npos);
    WideString& Decode_Utf8_Range(const uint8_t* bytes, size_t start, size_t length = npos) {
        return Decode_Utf8_Range(reinterpret_cast<const char*>(bytes), start, length);
    }
    // UTF-16 with an optional byte-order mark (FF FE little-endian, FE FF big-endian, 00 00 empty), else LE.
    WideString& Decode_Utf16_Range(const uint8_t* bytes, size_t start, size_t byteLength);
    WideString& Decode_Utf16_Range(const char* bytes, size_t start, size_t byteLength) {
        return Decode_Utf16_Range(reinterpret_cast<const uint8_t*>(bytes), start, byteLength);
    }
    // Zero-terminated array of units, each byte-swapped.
    WideString& Decode_Utf16BE(const char16_t* units);
    WideString& Decode_Utf16BE_Range(const uint8_t* bytes, size_t start, size_t byteLength);
    WideString& Decode_Utf16BE_Range(const char* bytes, size_t start, size_t byteLength) {
        return Decode_Utf16BE_Range(reinterpret_cast<const uint8_t*>(bytes), start, byteLength);
    }
    WideString& Decode_Utf16LE_Range(const uint8_t* bytes, size_t start, size_t byteLength);
    WideString& Decode_Utf16LE_Range(const char* bytes, size_t start, size_t byteLength) {
        return Decode_Utf16LE_Range(reinterpret_cast<const uint8_t*>(bytes), start, byteLength);
    }
    // ISO 8859-1.
    WideString& Decode_Latin1(const char* text);
    WideString& Decode_Latin1(const uint8_t* text) { return Decode_Latin1(reinterpret_cast<const char*>(text)); }
    WideString& Decode_Latin1_Range(const char* bytes, size_t start, size_t length = npos);
    WideString& Decode_Latin1_Range(const uint8_t* bytes, size_t start, size_t length = npos) {
        return Decode_Latin1_Range(reinterpret_cast<const char*>(bytes), start, length);
    }
    // ISO 8859-2.
    WideString& Decode_Latin2_Range(const char* bytes, size_t start, size_t length = npos);
    WideString& Decode_Latin2_Range(const uint8_t* bytes, size_t start, size_t length = npos) {
        return Decode_Latin2_Range(reinterpret_cast<const char*>(bytes), start, length);
    }
    // Text that a file holds in an unnamed 8-bit code page, the same under every locale: the bytes up to the first
    // zero byte as UTF-8 when they are valid UTF-8, else each byte as one Windows-1252 character (the five bytes
    // that code page leaves unassigned become U+FFFD).
    WideString& Decode_Utf8_Or_Windows1252_Range(const char* bytes, size_t start, size_t length = npos);
    WideString& Decode_Utf8_Or_Windows1252_Range(const uint8_t* bytes, size_t start, size_t length = npos) {
        return Decode_Utf8_Or_Windows1252_Range(reinterpret_cast<const char*>(bytes), start, length);
    }
    // The character set of the current C locale; an invalid byte becomes U+FFFD.
    WideString& Decode_Local(const char* text);
    WideString& Decode_Local_Range(const char* bytes, size_t start, size_t length = npos);
    WideString& Decode_Local_Range(const uint8_t* bytes, size_t start, size_t length = npos) {
        return Decode_Local_Range(reinterpret_cast<const char*>(bytes), start, length);
    }
    WideString& Decode_Local_String(const std::string& text);

    // ---- Encoders: the content up to its first zero unit ----
    std::string Encode_Utf8() const;
    // The UTF-8 form of all the units, zero units included, and its size: a text without a zero unit written in
    // parts, none of which ends between the two units of a surrogate pair, gives the bytes of Encode_Utf8.
    static size_t Utf8_Size(std::u16string_view units);
    static void Append_Utf8(std::string& out, std::u16string_view units);
    // The character set of the current C locale; a character it cannot hold becomes "?".
    std::string Encode_Local() const;

    // File names are bytes: a byte that does not decode in the local character set is kept as the unit
    // Escaped_Byte_Base + byte (U+DC80 to U+DCFF, lone surrogates that no decoded text holds), so that the name
    // reaches the file system again with exactly its bytes. Elsewhere such a unit is no character: encoders write
    // "?" (local) or U+FFFD (To_Valid_Utf8).
    static constexpr char16_t Escaped_Byte_Base = 0xDC00;
    static bool Is_Escaped_Byte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
    WideString& Decode_Local_Name(const std::string& bytes);
    // The name's bytes; false when a character of it has no form in the local character set.
    bool Encode_Local_Name(std::string& bytes) const;

    // ---- Case, trimming, search ----
    bool Is_All_Digits() const;
    WideString& Convert_To_Lower();
    WideString& Convert_To_Upper();
    WideString& Trim_Char(char16_t unit = u' ');
    WideString& Trim_Char_Left(char16_t unit = u' ');
    WideString& Trim_Char_Right(char16_t unit = u' ');
    // Position of the first unit at or after start that is in the zero-terminated set; npos when none.
    size_t Find_Any_Of(const char16_t* set, size_t start = 0) const;
    WideString Extract_Between(const WideString& begin, const WideString& end, size_t start = 0,
                               uint8_t options = 0) const;
    // Returns the number of replacements.
    size_t Replace_Text(const WideString& search, const WideString& replacement, size_t start = 0, uint8_t options = 0);
    // Operators: "==", "!=", "<>", "<", "<=", ">=", ">", "IN" (text only).
    bool Compare_By_Operator(const WideString& other, const WideString& op, uint8_t options = 0) const;

    // ---- Numbers to text (radix 8, 10, 16; 2 for the unsigned forms; other values give decimal) ----
    WideString& Format_Int8s(int8_t value, uint8_t radix = 10);
    WideString& Format_Int8u(uint8_t value, uint8_t radix = 10);
    WideString& Format_Int16s(int16_t value, uint8_t radix = 10);
    WideString& Format_Int16u(uint16_t value, uint8_t radix = 10);
    WideString& Format_Int32s(int32_t value, uint8_t radix = 10);
    WideString& Format_Int32u(uint32_t value, uint8_t radix = 10);
    WideString& Format_Int64s(int64_t value, uint8_t radix = 10);
    WideString& Format_Int64u(uint64_t value, uint8_t radix = 10);
    WideString& Format_Float32(float value, uint8_t decimals = 3, uint8_t options = 0);
    WideString& Format_Float64(double value, uint8_t decimals = 3, uint8_t options = 0);
    // The extended float has the width of the 64-bit float here.
    WideString& Format_Float80(double value, uint8_t decimals = 3, uint8_t options = 0);
    WideString& Format_Hex2(uint8_t value);
    WideString& Format_Hex4(uint16_t value);
    // Three (four) characters of a code, most significant byte first, or "0x" and its hexadecimal digits.
    WideString& Format_Code3(uint32_t code);
    WideString& Format_Code4(uint32_t code);
    WideString& Format_Guid(const Unsigned128& value);
    WideString& Format_Uuid(const Unsigned128& value);

    // ---- Text to numbers (unreadable text gives 0) ----
    uint8_t Parse_Int8u(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    uint16_t Parse_Int16u(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    int32_t Parse_Int32s(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    uint32_t Parse_Int32u(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    int64_t Parse_Int64s(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    uint64_t Parse_Int64u(uint8_t radix = 10, uint8_t options = Option_Rounded) const;
    float Parse_Float32() const;
    double Parse_Float64() const;
    double Parse_Float80() const;

    // ---- Dates ("UTC YYYY-MM-DD hh:mm:ss") and durations ("hh:mm:ss.mmm") ----
    WideString& Format_Date_Seconds1970(int64_t seconds);
    WideString& Format_Date_Seconds1970_Int32u(uint32_t seconds);
    WideString& Format_Date_Seconds1904(uint32_t seconds);
    WideString& Format_Date_Seconds1904_Int64(int64_t seconds);
    WideString& Format_Date_Seconds1601(uint64_t seconds);
    WideString& Format_Date_Milliseconds1601(uint64_t milliseconds);
    // A two-digit year is read as 20YY.
    WideString& Format_Date_From_Fields(uint8_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                                        uint8_t second);
    // Normalises a C-library or ISO 8601 date text (UTF-8; length npos: zero-terminated).
    WideString& Format_Date_From_Text(const char* text, size_t length = npos);
    WideString& Format_Duration_Int64s(int64_t milliseconds);
    WideString& Format_Duration_Int64u(uint64_t milliseconds);
};

// ---- Local code page ----
WideString Make_WideString_From_Local(const char* text);
std::string Make_Local_String(const WideString& text);

// ---- Numbers ----
WideString Make_WideString_Int8u(uint8_t value, uint8_t radix = 10);
WideString Make_WideString_Int32s(int32_t value, uint8_t radix = 10);
WideString Make_WideString_Int64u(uint64_t value, uint8_t radix = 10);
WideString Make_WideString_Float32(float value, uint8_t decimals = 3);

// ---- Percent coding (URLs, file references) ----
// Escapes controls, blank, 0x7F and < > # % " { } | \ ^ [ ] ` as "%" and two lower-case hexadecimal digits.
std::string Encode_Percent_Escapes(const std::string& bytes);
// Decodes escapes (UTF-8 sequences as one character) and turns "+" into a blank.
WideString Decode_Percent_Escapes(const WideString& text);
// The same into result (its storage reused), a "+" kept as it is unless plus_is_space.
void Decode_Percent_Escapes(const WideString& text, WideString& result, bool plus_is_space);

// ---- Path names ----
inline constexpr char16_t Path_Separator[] = u"/";
WideString Get_Path_Extension(const WideString& path);
WideString Get_Path_Base_Name(const WideString& path);
WideString Get_Path_Directory(const WideString& path);
void Set_Path_Extension(WideString& path, const WideString& extension);

} // namespace vosk
