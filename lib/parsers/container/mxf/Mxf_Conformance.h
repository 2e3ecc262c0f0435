// Building blocks of the MXF conformance checks: the value-list and range checks over a set's raw items, the texts
// of raw values, the builders and readers of raw values, and the small text builders messages share.
#pragma once

#include "framework/Conformance_Store.h"
#include "parsers/container/mxf/File_Mxf.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

// An entry of a value-list check: the item, its name in messages, the accepted raw values (empty: not compared)
// and whether its absence goes unreported.
struct Mxf_ExpectedItem {
    std::uint64_t Key = 0;
    std::string Name;
    std::vector<std::string> Expected;
    bool Optional = false;
};

// The display text of a raw value by its length: numbers, a rational (numerator/denominator) when asked, labels and
// odd sizes in hexadecimal, batches as "{item, item}".
std::string Format_Mxf_Value_Text(std::string_view value, bool rational = false);
// Two upper-case hexadecimal digits per byte, a "." before every fourth byte after the first.
std::string Format_Mxf_Bytes_Hex(std::string_view value);
// Byte equality, but for the version byte (byte 7) of an expected SMPTE label.
bool Equal_Mxf_Values(std::string_view actual, std::string_view expected);
// The actual or expected text of a value-list check, by the item.
std::string Format_Mxf_Checked_Value_Text(const Mxf_ExpectedItem& item, std::string_view value);
// The expected values of an entry, each as above, joined with " or ".
std::string Build_Mxf_Expected_Values_Text(const Mxf_ExpectedItem& item);

// Walks the entries in order: "<Name> is missing" (with the expected values when there are some) for an absent
// item that is not optional, "<Name> is wrong (actual ..., expected ...)" for a value outside the list. True when
// the list asked to stop at its first finding.
bool Check_Mxf_Items_Against_Expected(const Mxf_Set_Items& items, std::span<const Mxf_ExpectedItem> entries,
                                      Conformance_Message_List& list);
// A 4-byte unsigned item within minimum..maximum; any other length is wrong. The list's answer when something was
// reported, else false.
bool Check_Mxf_Item_In_Range(const Mxf_Set_Items& items, std::uint64_t key, const std::string& name,
                             std::uint32_t minimum, std::uint32_t maximum, Conformance_Message_List& list);

// Raw values.
std::string Make_Mxf_UInt_BE(std::uint64_t value, unsigned byte_count);
std::string Make_Mxf_Rational(std::uint32_t numerator, std::uint32_t denominator);
std::string Make_Mxf_UInt32_Batch(const std::vector<std::uint32_t>& values);
std::string Make_Mxf_UL(std::uint64_t high, std::uint64_t low);
// False when the value is absent or not exactly byte_count (at most 8) bytes long.
bool Read_Mxf_UInt_BE(const std::string* value, unsigned byte_count, std::uint64_t& out);
// The item count of a batch (its first big-endian word); false for a value shorter than a batch header.
bool Read_Mxf_Batch_Count(const std::string* value, std::uint64_t& count);
// Every whole 4-byte big-endian word after the header of a batch (its count and item length are not used); none
// for a value of fewer than 12 bytes.
std::vector<std::uint32_t> Read_Mxf_UInt32_Batch_Items(const std::string* value);
// UTF-16BE units below 128 as themselves, others as "?", a final odd byte ignored, trailing NULs removed.
std::string Decode_Mxf_Utf16BE_Ascii(const std::string* value);

// Message texts.
// "none" when maximum < minimum, the number when both are equal, else "<minimum> to <maximum>".
std::string Build_Range_Text(std::uint64_t minimum, std::uint64_t maximum);
// The first three items joined with ", ", then ", ..." when there are more.
std::string Build_Uuid_Set_Text(const std::set<vosk::Unsigned128, Mxf_Uid_Less>& uids);
std::string Build_Text_Set_Text(const std::set<std::string>& texts);
// Every value by Format_Mxf_Value_Text joined with ", ".
std::string Build_Mxf_Value_List_Text(const std::set<std::string>& values, bool rational);
// The numbers of the set bits joined with " and ", or "none".
std::string Build_Bit_List_Text(std::uint16_t mask);
// " (actual <count> sets)" from two sets on, else empty.
std::string Build_Actual_Sets_Text(std::uint64_t count);
std::string Text_Or_None(const std::string& text);

// The text is the prefix, digit_count hexadecimal digits (either case) and, when second_digit_count is not 0, "_"
// and that many more: the form of an ADM identifier such as "AT_00010001_01".
bool Is_ADM_Id_Text(std::string_view text, std::string_view prefix, std::size_t digit_count,
                    std::size_t second_digit_count);

} // namespace orbicle
