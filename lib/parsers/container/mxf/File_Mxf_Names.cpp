// Summary and naming helpers shared by the set handlers and the finishing: texts of coded values (content package
// rates, partition status and kind, operational patterns, versions, set kinds), readers of the raw property values
// the set captures keep, and the printable-text reader.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace orbicle {

namespace {

// SMPTE ST 326 content package rates, by rate code (the rate byte without its bit 0) from code 1; bit 0 marks the
// 1000/1001 rates.
constexpr std::uint32_t CP_Rates[] = {24, 25, 30, 48, 50, 60, 72, 75, 90, 96, 100, 120};
// Key bytes 8-15 of a partition pack: 0D 01 02 01 01 kind status 00 (SMPTE ST 377-1).
constexpr unsigned Partition_Status_Shift = 8;

// Bytes 0-7 of a local-set key with 2-byte tags and lengths: the group register names it.
constexpr std::uint64_t Local_Set_Key_High = 0x060E2B3402530101;

// A batch or array: a 4-byte item count and a 4-byte item length before the items.

std::uint32_t Read_Be32(const std::string& value, std::size_t at) {
    std::uint32_t out = 0;
    for (std::size_t i = 0; i < 4; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

} // namespace

std::string Get_Mxf_CP_Rate_Name(std::uint16_t rate) {
    const unsigned code = rate >> 1;
    if (rate == 0xFFFF || code == 0 || code > std::size(CP_Rates)) return "unknown";
    const std::uint32_t frames = CP_Rates[code - 1];
    if (rate & 1) return std::to_string(frames * 1000) + "/1001";
    return std::to_string(frames);
}

std::string Get_Mxf_Partition_Status_Name(std::uint8_t status) {
    switch (status) {
    case 1:
        return "Open Incomplete";
    case 2:
        return "Closed Incomplete";
    case 3:
        return "Open Complete";
    case 4:
        return "Closed Complete";
    default:
        return std::to_string(status);
    }
}

std::pair<std::string, std::string> Get_Mxf_Partition_Status_Words(const vosk::Unsigned128& key) {
    const auto status = static_cast<std::uint8_t>(key.Low >> Partition_Status_Shift);
    if (status == 0 || status > 4) return {};
    return {status % 2 ? "Open" : "Closed", status >= 3 ? "Complete" : "Incomplete"};
}

std::string Get_Mxf_Partition_Kind_Name(std::uint8_t kind) {
    switch (kind) {
    case 2:
        return "Header";
    case 3:
        return "Body";
    case 4:
        return "Footer";
    default:
        return "Unknown";
    }
}

bool Is_Mxf_Partition_Closed(const Mxf_Partition& partition) {
    return partition.PartitionStatus == Status_Closed_Incomplete || partition.PartitionStatus == Status_Closed_Complete;
}

std::string Build_Mxf_OP_Text(std::uint8_t item_complexity, std::uint8_t package_complexity) {
    std::string text = "OP" + std::to_string(item_complexity);
    if (package_complexity >= 1 && package_complexity <= 3) text += static_cast<char>('a' + package_complexity - 1);
    return text;
}

std::string Build_Hex_Offset_Text(std::uint64_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

std::string Build_Version_Text(std::uint16_t major, std::uint16_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

std::uint32_t Mxf_Version_Key(std::uint16_t major, std::uint16_t minor) {
    // Versions 1.1 and 1.2 count as the same version.
    if (major == 1 && minor == 1) minor = 2;
    return static_cast<std::uint32_t>(major) << 8 | minor;
}

std::string Get_Mxf_Set_Kind_Text(std::uint64_t low) {
    const vosk::WideString name = Get_Mxf_UL_Name(vosk::Unsigned128{low, Local_Set_Key_High});
    if (!name.empty()) return name.Encode_Utf8();
    return Build_Hex_Offset_Text(low);
}

vosk::Unsigned128 Read_Mxf_Uid(const char* bytes) {
    vosk::Unsigned128 out;
    for (std::size_t i = 0; i < 8; ++i) {
        out.High = out.High << 8 | static_cast<std::uint8_t>(bytes[i]);
        out.Low = out.Low << 8 | static_cast<std::uint8_t>(bytes[8 + i]);
    }
    return out;
}

bool Read_Mxf_Uid_Value(const std::string* value, vosk::Unsigned128& out) {
    if (!value || value->size() != Uid_Size) return false;
    out = Read_Mxf_Uid(value->data());
    return true;
}

std::vector<vosk::Unsigned128> Read_Mxf_Uid_Batch(const std::string* value) {
    std::vector<vosk::Unsigned128> out;
    if (!value || value->size() < Batch_Header_Size || Read_Be32(*value, 4) != Uid_Size) return out;
    // The item count is not trusted: the items are those the value holds.
    const std::size_t count = (value->size() - Batch_Header_Size) / Uid_Size;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(Read_Mxf_Uid(value->data() + Batch_Header_Size + i * Uid_Size));
    return out;
}

void Read_Mxf_Uid_References(const std::string* value, bool batch, std::vector<vosk::Unsigned128>& out) {
    out.clear();
    if (!value) return;
    if (!batch) {
        if (value->size() == Uid_Size) out.push_back(Read_Mxf_Uid(value->data()));
        return;
    }
    if (value->size() < Batch_Header_Size || Read_Be32(*value, 4) != Uid_Size) return;
    const std::size_t held = (value->size() - Batch_Header_Size) / Uid_Size;
    const std::size_t count = std::min<std::size_t>(Read_Be32(*value, 0), held);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(Read_Mxf_Uid(value->data() + Batch_Header_Size + i * Uid_Size));
}

bool Read_Mxf_Batch_Items(const std::string* value, std::uint32_t item_length, std::vector<std::string>& out) {
    out.clear();
    if (!value || value->size() < Batch_Header_Size || Read_Be32(*value, 4) != item_length) return false;
    const std::uint64_t count = Read_Be32(*value, 0);
    // Empty items are not multiplied out of a count alone.
    if (item_length == 0) return count == 0 && value->size() == Batch_Header_Size;
    if (count * item_length != value->size() - Batch_Header_Size) return false;
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
        out.push_back(value->substr(static_cast<std::size_t>(Batch_Header_Size + i * item_length), item_length));
    return true;
}

const std::string* Find_Mxf_Property_Value(const Mxf_Set_Items& items, std::uint64_t key) {
    const auto found = items.find(key);
    return found == items.end() ? nullptr : &found->second;
}

const std::string* Find_Mxf_Tag_Or_UL_Value(const Mxf_Set_Items& items, std::uint16_t tag, std::uint64_t ul_low) {
    if (const std::string* value = Find_Mxf_Property_Value(items, tag)) return value;
    return Find_Mxf_Property_Value(items, ul_low);
}

vosk::WideString File_Mxf::Read_Printable_Text(std::uint64_t count, const char* name) {
    const std::uint64_t held = std::min(count, Getter_Bytes_Left());
    const std::uint8_t* bytes = Getter_Position();
    std::uint64_t run = 0;
    while (run < held && bytes[run] >= 0x20 && bytes[run] != 0xFF)
        ++run;

    vosk::WideString text;
    if (run != 0) {
        text.Decode_Utf8_Range(bytes, 0, static_cast<std::size_t>(run));
        Skip_Text_ISO_8859_1(run, name);
    }
    if (count > run) Skip_Bytes(count - run, "Padding");
    return text;
}

} // namespace orbicle
