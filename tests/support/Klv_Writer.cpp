#include "Klv_Writer.h"

#include <limits>
#include <stdexcept>

namespace klv_writer {

namespace {

std::string Be(std::uint64_t value, std::size_t bytes) {
    std::string out(bytes, '\0');
    for (std::size_t i = 0; i < bytes && i < 8; ++i)
        out[bytes - 1 - i] = static_cast<char>(value >> (8 * i));
    return out;
}

std::uint64_t Read_Be(std::string_view data, std::uint64_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<std::uint8_t>(data[static_cast<std::size_t>(at) + i]);
    return value;
}

// Bytes needed to write the value big-endian (at least one).
unsigned Byte_Count(std::uint64_t value) {
    unsigned bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

Key Make_Key(std::uint8_t b4, std::uint8_t b5, std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9,
             std::uint8_t b10, std::uint8_t b11, std::uint8_t b12, std::uint8_t b13, std::uint8_t b14,
             std::uint8_t b15) {
    return Key{0x06, 0x0E, 0x2B, 0x34, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
}

// The InstanceUID of the index table segments: any fixed 16 bytes serve, the tests only need it present.
constexpr Key Index_Instance_Uid{0x1D, 0x3A, 0x55, 0x7E, 0x00, 0x01, 0x40, 0x00,
                                 0x80, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x01};

// The UL of the InstanceUID property, which the primer of Dv_File maps to tag 3C0A.
constexpr Key Instance_Uid_Ul{0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01,
                              0x01, 0x01, 0x15, 0x02, 0x00, 0x00, 0x00, 0x00};

// A fill item that takes the position to the next multiple of kag (none when already there or kag is 1). A fill
// item is at least 17 bytes (key and a one-byte length), so a shorter gap goes on to the multiple after.
std::string Kag_Fill(std::uint64_t position, std::uint32_t kag) {
    if (kag <= 1 || position % kag == 0) return {};
    std::uint64_t gap = kag - position % kag;
    while (gap < 17)
        gap += kag;
    // The value size that, with the key and its shortest BER length, makes exactly the gap.
    for (std::uint64_t value = gap - 17;; --value) {
        const std::uint64_t whole = 16 + Ber(value).size() + value;
        if (whole == gap) return Fill_Item(value);
        if (whole < gap) { // the BER length just grew by a byte: one byte more of value with a longer form
            const std::uint64_t rest = gap - 16 - value;
            return Klv(Fill_Key(), std::string(static_cast<std::size_t>(value), '\0'), static_cast<unsigned>(rest - 1));
        }
    }
}

} // namespace

// ---- Bytes ----

std::string Be16(std::uint16_t value) {
    return Be(value, 2);
}
std::string Be32(std::uint32_t value) {
    return Be(value, 4);
}
std::string Be64(std::uint64_t value) {
    return Be(value, 8);
}
std::string Bytes(const Key& key) {
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

Key Key_From_Hex(std::string_view hex) {
    Key key{};
    std::size_t digits = 0;
    for (const char c : hex) {
        if (c == '.' || c == ' ') continue;
        unsigned nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            nibble = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            nibble = static_cast<unsigned>(c - 'A' + 10);
        else
            throw std::invalid_argument("not a hexadecimal key: '" + std::string(hex) + "'");
        if (digits >= 32) throw std::invalid_argument("a key has 16 bytes: '" + std::string(hex) + "'");
        key[digits / 2] = static_cast<std::uint8_t>(key[digits / 2] << 4 | nibble);
        ++digits;
    }
    if (digits != 32) throw std::invalid_argument("a key has 16 bytes: '" + std::string(hex) + "'");
    return key;
}

// ---- BER lengths ----

std::string Ber(std::uint64_t length) {
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    return Ber_Long(length, Byte_Count(length));
}

std::string Ber_Long(std::uint64_t length, unsigned bytes) {
    if (bytes == 0) {
        if (length >= 0x80) throw std::invalid_argument("a one-byte BER length is below 0x80");
        return std::string(1, static_cast<char>(length));
    }
    if (bytes > 0x7F) throw std::invalid_argument("a BER length has at most 127 length bytes");
    if (bytes < 8 && (length >> (8 * bytes)) != 0)
        throw std::invalid_argument("the length does not fit " + std::to_string(bytes) + " BER length bytes");
    // More than 8 bytes: leading zeros, then the 64-bit value.
    return std::string(1, static_cast<char>(0x80 | bytes)) + Be(length, bytes);
}

// ---- Elements ----

std::string Klv(const Key& key, std::string_view value, unsigned ber_bytes) {
    const std::string length = ber_bytes ? Ber_Long(value.size(), ber_bytes) : Ber(value.size());
    return Bytes(key) + length + std::string(value);
}

std::string Klv_Raw_Length(const Key& key, std::string_view length_bytes, std::string_view value) {
    return Bytes(key) + std::string(length_bytes) + std::string(value);
}

// ---- Well-known keys ----

Key Partition_Key(std::uint8_t kind, std::uint8_t status) {
    return Make_Key(0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, kind, status, 0x00);
}
Key Primer_Key() {
    return Make_Key(0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00);
}
Key Random_Index_Pack_Key() {
    return Make_Key(0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x11, 0x01, 0x00);
}
Key Index_Segment_Key() {
    return Make_Key(0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00);
}
Key Fill_Key() {
    return Make_Key(0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00);
}
Key Set_Key(std::uint8_t byte14, std::uint8_t byte15, std::uint8_t coding) {
    return Make_Key(0x02, coding, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, byte14, byte15);
}
Key Essence_Key(std::uint8_t item_type, std::uint8_t count, std::uint8_t element_type, std::uint8_t number) {
    return Make_Key(0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, item_type, count, element_type, number);
}
Key System_Item_Key() {
    return Make_Key(0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x04, 0x01, 0x01, 0x00);
}
Key OP1a_Label(std::uint8_t qualifier) {
    return Make_Key(0x04, 0x01, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x01, qualifier, 0x00);
}
Key Dv_Container_Label(std::uint8_t byte14, std::uint8_t byte15) {
    return Make_Key(0x04, 0x01, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01, 0x02, 0x02, byte14, byte15);
}
Key Dv_Coding_Label(std::uint8_t byte13, std::uint8_t byte14, std::uint8_t byte15) {
    return Make_Key(0x04, 0x01, 0x01, 0x01, 0x04, 0x01, 0x02, 0x02, 0x02, byte13, byte14, byte15);
}

// ---- Sets and packs ----

std::string Local_Set_Value(const std::vector<Local_Item>& items, unsigned tag_bytes, unsigned length_bytes) {
    if (tag_bytes != 1 && tag_bytes != 2) throw std::invalid_argument("a local tag has 1 or 2 bytes");
    if (length_bytes != 0 && length_bytes != 2 && length_bytes != 4)
        throw std::invalid_argument("a local length has 2 or 4 bytes, or is BER (0)");
    std::string out;
    for (const Local_Item& item : items) {
        if (tag_bytes == 1 && item.Tag > 0xFF) throw std::invalid_argument("the tag does not fit one byte");
        out += Be(item.Tag, tag_bytes);
        const std::uint64_t size = item.Value.size();
        if (length_bytes == 0)
            out += Ber(size);
        else if (length_bytes == 2 && size > 0xFFFF)
            throw std::invalid_argument("the item does not fit a 2-byte length");
        else if (length_bytes == 4 && size > std::numeric_limits<std::uint32_t>::max())
            throw std::invalid_argument("the item does not fit a 4-byte length");
        else
            out += Be(size, length_bytes);
        out += item.Value;
    }
    return out;
}

std::string Local_Set(const Key& key, const std::vector<Local_Item>& items) {
    return Klv(key, Local_Set_Value(items));
}

std::string Batch(std::uint32_t count, std::uint32_t item_length, std::string_view items) {
    return Be32(count) + Be32(item_length) + std::string(items);
}

std::string Primer_Pack(const std::vector<std::pair<std::uint16_t, Key>>& entries) {
    std::string items;
    for (const auto& [tag, ul] : entries)
        items += Be16(tag) + Bytes(ul);
    return Klv(Primer_Key(), Batch(static_cast<std::uint32_t>(entries.size()), 18, items));
}

std::string Partition_Pack(std::uint8_t kind, std::uint8_t status, const Partition_Fields& fields) {
    std::string labels;
    for (const Key& label : fields.Essence_Containers)
        labels += Bytes(label);
    const std::string value = Be16(fields.Major) + Be16(fields.Minor) + Be32(fields.KAGSize) +
                              Be64(fields.This_Partition) + Be64(fields.Previous_Partition) +
                              Be64(fields.Footer_Partition) + Be64(fields.Header_Byte_Count) +
                              Be64(fields.Index_Byte_Count) + Be32(fields.Index_SID) + Be64(fields.Body_Offset) +
                              Be32(fields.Body_SID) + Bytes(fields.Operational_Pattern) +
                              Batch(static_cast<std::uint32_t>(fields.Essence_Containers.size()), 16, labels);
    return Klv(Partition_Key(kind, status), value);
}

std::string Random_Index_Pack(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries,
                              std::uint32_t length) {
    std::string value;
    for (const auto& [body_sid, offset] : entries)
        value += Be32(body_sid) + Be64(offset);
    if (length == 0) {
        const std::uint64_t whole = 16 + Ber(value.size() + 4).size() + value.size() + 4;
        if (whole > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("the random index pack does not fit its 32-bit length");
        length = static_cast<std::uint32_t>(whole);
    }
    return Klv(Random_Index_Pack_Key(), value + Be32(length));
}

std::string Fill_Item(std::uint64_t value_size) {
    return Klv(Fill_Key(), std::string(static_cast<std::size_t>(value_size), '\0'));
}

std::string Index_Segment(std::uint32_t rate_n, std::uint32_t rate_d, std::uint64_t duration,
                          std::uint32_t edit_unit_byte_count, std::uint32_t index_sid, std::uint32_t body_sid) {
    return Local_Set(Index_Segment_Key(), {
                                              {0x3C0A, Bytes(Index_Instance_Uid)},
                                              {0x3F0B, Be32(rate_n) + Be32(rate_d)},
                                              {0x3F0C, Be64(0)},
                                              {0x3F0D, Be64(duration)},
                                              {0x3F05, Be32(edit_unit_byte_count)},
                                              {0x3F06, Be32(index_sid)},
                                              {0x3F07, Be32(body_sid)},
                                          });
}

// ---- Reading back ----

std::vector<Element_Location> Elements(std::string_view file) {
    std::vector<Element_Location> found;
    std::uint64_t position = 0;
    while (file.size() - position >= 17) {
        Element_Location element;
        element.Offset = position;
        for (std::size_t i = 0; i < 16; ++i)
            element.Key_Bytes[i] = static_cast<std::uint8_t>(file[static_cast<std::size_t>(position) + i]);
        const std::uint8_t first = static_cast<std::uint8_t>(file[static_cast<std::size_t>(position) + 16]);
        std::uint64_t length_bytes = 0;
        if (first < 0x80) {
            element.Value_Size = first;
        } else {
            length_bytes = first & 0x7F;
            if (length_bytes == 0 || length_bytes > 8 || file.size() - position - 17 < length_bytes) break;
            element.Value_Size = Read_Be(file, position + 17, static_cast<std::size_t>(length_bytes));
        }
        element.Length_Size = 1 + length_bytes;
        const std::uint64_t value_offset = position + 16 + element.Length_Size;
        if (element.Value_Size > file.size() - value_offset) break;
        found.push_back(element);
        position = value_offset + element.Value_Size;
    }
    return found;
}

// ---- Files ----

std::string Dv_File(const std::vector<std::string>& frames, const Dv_File_Options& options) {
    const Key essence_key = Essence_Key(0x18, 0x01, options.Element_Type, 0x01);
    const std::uint32_t kag = options.KAGSize ? options.KAGSize : 1;

    Partition_Fields header;
    header.KAGSize = options.KAGSize;
    header.Body_SID = 1;
    header.Operational_Pattern = OP1a_Label();
    header.Essence_Containers = {Dv_Container_Label()};

    // Everything after the header partition pack, up to the footer partition pack.
    const std::uint64_t pack_size = Partition_Pack(2, options.Header_Status, header).size();
    std::string metadata;
    if (options.Primer) {
        metadata = Primer_Pack({{0x3C0A, Instance_Uid_Ul}});
        metadata += Kag_Fill(pack_size + metadata.size(), kag);
        header.Header_Byte_Count = metadata.size();
    } else {
        metadata = Kag_Fill(pack_size, kag);
    }
    std::string body;
    for (const std::string& frame : frames) {
        if (options.Fill_Between) body += Fill_Item(options.Fill_Between);
        body += Klv(essence_key, frame);
    }
    body += Kag_Fill(pack_size + metadata.size() + body.size(), kag);

    const std::uint64_t footer_offset = pack_size + metadata.size() + body.size();
    if (options.Footer) header.Footer_Partition = footer_offset;
    std::string file = Partition_Pack(2, options.Header_Status, header) + metadata + body;

    std::vector<std::pair<std::uint32_t, std::uint64_t>> partitions{{header.Body_SID, 0}};
    if (options.Footer) {
        Partition_Fields footer = header;
        footer.This_Partition = footer_offset;
        footer.Previous_Partition = 0;
        footer.Footer_Partition = footer_offset;
        footer.Header_Byte_Count = 0;
        footer.Body_SID = 0;
        file += Partition_Pack(4, 4, footer);
        partitions.emplace_back(0, footer_offset);
    }
    if (options.Random_Index_Pack) file += Random_Index_Pack(partitions);
    return file;
}

std::vector<Element_Location> Dv_Elements(std::string_view file) {
    std::vector<Element_Location> found;
    for (const Element_Location& element : Elements(file)) {
        const Key& key = element.Key_Bytes;
        if (key[4] == 0x01 && key[5] == 0x02 && key[8] == 0x0D && key[9] == 0x01 && key[10] == 0x03 &&
            key[11] == 0x01 && key[12] == 0x18)
            found.push_back(element);
    }
    return found;
}

std::string Dv_Essence(std::string_view file) {
    std::string dv;
    for (const Element_Location& element : Dv_Elements(file))
        dv +=
            file.substr(static_cast<std::size_t>(element.Value_Offset()), static_cast<std::size_t>(element.Value_Size));
    return dv;
}

} // namespace klv_writer
