// Small helpers that several sources of this folder share (one definition each, so that the sources can be compiled
// together).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

// a + b, or all ones when the sum does not fit.
constexpr std::uint64_t Plus_Or_Max(std::uint64_t a, std::uint64_t b) {
    return a > No_Value - b ? No_Value : a + b;
}

// A 32-bit value other than the "not given" all ones.
constexpr bool Is_Set(std::uint32_t value) {
    return value != 0xFFFFFFFF;
}

inline vosk::WideString Decimal(std::uint64_t value) {
    return vosk::WideString().Format_Int64u(value);
}

// A number with a fixed count of decimals, in UTF-8.
inline std::string Fixed(double value, std::uint8_t decimals) {
    return vosk::WideString().Format_Float64(value, decimals).Encode_Utf8();
}

// Upper-case hexadecimal digits without leading zeros ("0" for 0).
inline std::string Hex_Digits(std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value);
    return text;
}

inline std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The 64-bit big-endian value at `at` of a property value the caller has checked to be long enough.
inline std::uint64_t Read_Be64(const std::string& value, std::size_t at) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

// A 32-bit stream ID item of a set.
inline bool Read_Stream_ID(const Mxf_Set_Items& items, std::uint64_t key, std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items, key), 4, value)) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace orbicle
