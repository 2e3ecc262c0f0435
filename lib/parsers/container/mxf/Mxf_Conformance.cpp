// The building blocks of the MXF conformance checks: texts of raw values, the value-list and range checks, raw
// value builders and readers, and the message text builders.
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Codes.h"

#include <cctype>

namespace orbicle {

namespace {

// A 16-byte value that starts otherwise, such as most UUIDs, is no label for Is_Label, and
// Equal_Mxf_Values then compares all its bytes.
constexpr std::string_view Label_Prefix("\x06\x0E\x2B\x34", 4);
constexpr std::size_t Label_Version_Byte = 7;
constexpr std::size_t Listed_Items_Cap = 3;

// Nothing is checked here: the caller must make sure that at + count stays within the value and
// that count is at most 8, as earlier bytes would be shifted out. The cast to an unsigned byte
// keeps bytes from 0x80 up from being sign-extended over the bytes already read. The bytes 00 00
// BB 80 give 48000.
std::uint64_t Conformance_Read_Be(std::string_view value, std::size_t at, std::size_t count) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < count; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

bool Is_Label(std::string_view value) {
    return value.size() == Label_Size && value.substr(0, Label_Prefix.size()) == Label_Prefix;
}

// Items whose value is a rational, a coded byte shown in hexadecimal, or a version.
bool Is_Rational_Key(std::uint64_t key) {
    // The length of a value cannot show that it is a rational, since a 64-bit integer has 8 bytes
    // too, so the item key decides.
    return key == 0x3001 || key == 0x320E || key == 0x3D03 || key == 0x3F0B || key == 0x4B01;
}
bool Is_Coded_Byte_Key(std::uint64_t key) {
    return key == 0x3218 || key == 0x04010602010A0000 || key == 0x04010606010C0000 || key == 0x0401060601100000 ||
           key == 0x0401060601110000;
}
constexpr std::uint64_t Version_Key = 0x3B05;

// The items come in the order of the set, so the three shown are its smallest. The cap is tested
// before an item is added: a set of exactly three gets no ellipsis, while {a, b, c, d} gives "a,
// b, c, ...".
template <typename Set, typename Text_Of> std::string Join_First_Three(const Set& items, Text_Of text_of) {
    std::string out;
    std::size_t count = 0;
    for (const auto& item : items) {
        if (count == Listed_Items_Cap) {
            out += ", ...";
            break;
        }
        if (count != 0) out += ", ";
        out += text_of(item);
        ++count;
    }
    return out;
}

} // namespace

std::string Format_Mxf_Bytes_Hex(std::string_view value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    // Two digits a byte and about one dot for four bytes: 16 bytes reserve 36 characters and use
    // 35.
    out.reserve(value.size() * 2 + value.size() / 4);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i != 0 && i % 4 == 0) out += '.';
        const auto byte = static_cast<std::uint8_t>(value[i]);
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    return out;
}

std::string Format_Mxf_Value_Text(std::string_view value, bool rational) {
    switch (value.size()) {
    case 1:
    case 2:
    case 4:
        return std::to_string(Conformance_Read_Be(value, 0, value.size()));
    case 8:
        // With rational set, 00 00 BB 80 00 00 00 01 gives "48000/1"; without it the same bytes
        // are read as one 64-bit integer.
        if (rational)
            return std::to_string(Conformance_Read_Be(value, 0, 4)) + "/" +
                   std::to_string(Conformance_Read_Be(value, 4, 4));
        // The integer is shown as signed, so eight bytes of FF read "-1".
        return std::to_string(static_cast<std::int64_t>(Conformance_Read_Be(value, 0, 8)));
    case 0:
    case 3:
    case 5:
    case 6:
    case 7:
        return Format_Mxf_Bytes_Hex(value);
    default:
        break;
    }
    // Values of 9 bytes or more get here. The label test has to come before the batch test because
    // a label has a length that a batch can have too, and its bytes are not a count and an item
    // length.
    if (Is_Label(value) || value.size() < Batch_Header_Size) return Format_Mxf_Bytes_Hex(value);
    const std::uint64_t count = Conformance_Read_Be(value, 0, 4);
    const std::uint64_t item_length = Conformance_Read_Be(value, 4, 4);
    // Both factors are below 2^32, so the product plus 8 cannot wrap in 64 bits. Equality with the
    // real size therefore proves that each substr below lies within the value.
    if (Batch_Header_Size + count * item_length != value.size()) return Format_Mxf_Bytes_Hex(value);
    std::string out = "{";
    for (std::uint64_t i = 0; i < count && item_length != 0; ++i) {
        if (i != 0) out += ", ";
        // Each item is formatted by its own length, without the rational flag, so 8-byte items
        // show as signed integers. The recursion ends because an item is at least 8 bytes shorter
        // than its batch. Count 2, length 4 and the words 1 and 2 give "{1, 2}".
        out += Format_Mxf_Value_Text(value.substr(Batch_Header_Size + i * item_length, item_length));
    }
    return out + "}";
}

bool Equal_Mxf_Values(std::string_view actual, std::string_view expected) {
    if (actual.size() != expected.size()) return false;
    // Testing the expected value is enough: sizes are equal here, and an actual value with another
    // prefix already differs in its first four bytes.
    const bool label = Is_Label(expected);
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && !(label && i == Label_Version_Byte)) return false;
    return true;
}

std::string Format_Mxf_Checked_Value_Text(const Mxf_ExpectedItem& item, std::string_view value) {
    if (Is_Rational_Key(item.Key)) return Format_Mxf_Value_Text(value, true);
    // A coded byte of any other length falls through to the general text, so an odd length stays
    // visible in the message.
    if (Is_Coded_Byte_Key(item.Key) && value.size() == 1) return "0x" + Format_Mxf_Bytes_Hex(value);
    // The bytes 01 03 give "1.3"; the general text would show them as the number 259.
    if (item.Key == Version_Key && value.size() == 2)
        return std::to_string(static_cast<std::uint8_t>(value[0])) + "." +
               std::to_string(static_cast<std::uint8_t>(value[1]));
    return Format_Mxf_Value_Text(value);
}

// Uses the same formatter as the actual value, so that both sides of a message can be compared by
// eye.
std::string Build_Mxf_Expected_Values_Text(const Mxf_ExpectedItem& item) {
    std::string out;
    for (const std::string& value : item.Expected) {
        if (!out.empty()) out += " or ";
        out += Format_Mxf_Checked_Value_Text(item, value);
    }
    return out;
}

bool Check_Mxf_Items_Against_Expected(const Mxf_Set_Items& items, std::span<const Mxf_ExpectedItem> entries,
                                      Conformance_Message_List& list) {
    for (const Mxf_ExpectedItem& entry : entries) {
        const std::string* value = Find_Mxf_Property_Value(items, entry.Key);
        std::string text;
        if (!value) {
            if (entry.Optional) continue;
            text = entry.Name + " is missing";
            if (!entry.Expected.empty()) text += " (expected " + Build_Mxf_Expected_Values_Text(entry) + ")";
        } else {
            // An entry without expected values checks presence alone, and that is established
            // here.
            if (entry.Expected.empty()) continue;
            bool accepted = false;
            for (const std::string& expected : entry.Expected)
                accepted = accepted || Equal_Mxf_Values(*value, expected);
            if (accepted) continue;
            text = entry.Name + " is wrong (actual " + Format_Mxf_Checked_Value_Text(entry, *value) + ", expected " +
                   Build_Mxf_Expected_Values_Text(entry) + ")";
        }
        // A stop leaves the later entries unchecked, so the order of the entries decides which
        // finding is reported first.
        if (list.Add_Unique(text)) return true;
    }
    return false;
}

bool Check_Mxf_Item_In_Range(const Mxf_Set_Items& items, std::uint64_t key, const std::string& name,
                             std::uint32_t minimum, std::uint32_t maximum, Conformance_Message_List& list) {
    const std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
    const std::string* value = Find_Mxf_Property_Value(items, key);
    if (!value) return list.Add_Unique(name + " is missing (expected " + range + ")");
    std::uint64_t number = 0;
    // The read comes first in the condition, so number is compared only when it was filled. A
    // 2-byte value 00 05 is reported for the range 1 to 10 as well, with 5 as the actual value,
    // because its length is not 4.
    if (Read_Mxf_UInt_BE(value, 4, number) && number >= minimum && number <= maximum) return false;
    return list.Add_Unique(name + " is wrong (actual " + Format_Mxf_Value_Text(*value) + ", expected " + range + ")");
}

std::string Make_Mxf_UInt_BE(std::uint64_t value, unsigned byte_count) {
    std::string out(byte_count, '\0');
    // Fills from the last byte backwards. Places beyond the eighth get 0, because a shift by 64 or
    // more bits is undefined. A value too large for byte_count loses its high bytes: 0x12345 in 2
    // bytes gives 23 45.
    for (unsigned i = 0; i < byte_count; ++i)
        out[byte_count - 1 - i] = static_cast<char>(i < 8 ? value >> (8 * i) : 0);
    return out;
}

std::string Make_Mxf_Rational(std::uint32_t numerator, std::uint32_t denominator) {
    return Make_Mxf_UInt_BE(numerator, 4) + Make_Mxf_UInt_BE(denominator, 4);
}

std::string Make_Mxf_UInt32_Batch(const std::vector<std::uint32_t>& values) {
    // The second word is the item length, 4 here. An empty list still yields the 8-byte header,
    // with count 0.
    std::string out = Make_Mxf_UInt_BE(values.size(), 4) + Make_Mxf_UInt_BE(4, 4);
    for (const std::uint32_t value : values)
        out += Make_Mxf_UInt_BE(value, 4);
    return out;
}

std::string Make_Mxf_UL(std::uint64_t high, std::uint64_t low) {
    return Make_Mxf_UInt_BE(high, 8) + Make_Mxf_UInt_BE(low, 8);
}

bool Read_Mxf_UInt_BE(const std::string* value, unsigned byte_count, std::uint64_t& out) {
    // The null test must come first, as the later tests read through the pointer. On false, out
    // keeps what it held before.
    if (!value || byte_count > 8 || value->size() != byte_count) return false;
    out = Conformance_Read_Be(*value, 0, byte_count);
    return true;
}

std::vector<std::uint32_t> Read_Mxf_UInt32_Batch_Items(const std::string* value) {
    std::vector<std::uint32_t> out;
    if (!value || value->size() < 12) return out;
    // Starts after the header and stops before a partial word: an 18-byte value gives the words at
    // 8 and 12 and drops the last two bytes.
    for (std::size_t at = 8; at + 4 <= value->size(); at += 4)
        out.push_back(static_cast<std::uint32_t>(Conformance_Read_Be(*value, at, 4)));
    return out;
}

bool Read_Mxf_Batch_Count(const std::string* value, std::uint64_t& count) {
    if (!value || value->size() < Batch_Header_Size) return false;
    // The count is not compared with the bytes that follow, so it must not be used as a bound for
    // reading items.
    count = Conformance_Read_Be(*value, 0, 4);
    return true;
}

std::string Decode_Mxf_Utf16BE_Ascii(const std::string* value) {
    std::string out;
    if (!value) return out;
    for (std::size_t i = 0; i + 1 < value->size(); i += 2) {
        const std::uint64_t unit = Conformance_Read_Be(*value, i, 2);
        out += unit < 128 ? static_cast<char>(unit) : '?';
    }
    // Padding at the end goes; a NUL between other characters stays in the text.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

std::string Build_Range_Text(std::uint64_t minimum, std::uint64_t maximum) {
    if (maximum < minimum) return "none";
    if (maximum == minimum) return std::to_string(minimum);
    return std::to_string(minimum) + " to " + std::to_string(maximum);
}

std::string Build_Uuid_Set_Text(const std::set<vosk::Unsigned128, Mxf_Uid_Less>& uids) {
    return Join_First_Three(
        uids, [](const vosk::Unsigned128& uid) { return vosk::WideString().Format_Uuid(uid).Encode_Utf8(); });
}

std::string Build_Text_Set_Text(const std::set<std::string>& texts) {
    return Join_First_Three(texts, [](const std::string& text) { return text; });
}

std::string Build_Mxf_Value_List_Text(const std::set<std::string>& values, bool rational) {
    std::string out;
    // Unlike the set texts above, this list has no cap. The set sorts by raw bytes, which for
    // big-endian unsigned values of equal length is numeric order.
    for (const std::string& value : values) {
        if (!out.empty()) out += ", ";
        out += Format_Mxf_Value_Text(value, rational);
    }
    return out;
}

std::string Build_Bit_List_Text(std::uint16_t mask) {
    std::string out;
    // Bit 0 is the lowest bit, so the mask 0x0005 gives "0 and 2".
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (!(mask >> bit & 1)) continue;
        if (!out.empty()) out += " and ";
        out += std::to_string(bit);
    }
    return out.empty() ? "none" : out;
}

std::string Build_Actual_Sets_Text(std::uint64_t count) {
    if (count < 2) return {};
    return " (actual " + std::to_string(count) + " sets)";
}

std::string Text_Or_None(const std::string& text) {
    return text.empty() ? "none" : text;
}

bool Is_ADM_Id_Text(std::string_view text, std::string_view prefix, std::size_t digit_count,
                    std::size_t second_digit_count) {
    // The added 1 is for the "_". "AT_" with 8 and 2 digits needs 3 + 8 + 2 + 1 = 14 characters.
    const std::size_t length = prefix.size() + digit_count + (second_digit_count != 0 ? second_digit_count + 1 : 0);
    // The exact length is checked first; the indexing below relies on it to stay within the text.
    if (text.size() != length || text.substr(0, prefix.size()) != prefix) return false;
    // The cast inside is needed because std::isxdigit is undefined for a negative char.
    const auto hex = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        return true;
    };
    if (!hex(prefix.size(), digit_count)) return false;
    if (second_digit_count == 0) return true;
    const std::size_t separator = prefix.size() + digit_count;
    return text[separator] == '_' && hex(separator + 1, second_digit_count);
}

} // namespace orbicle
