/*
 * Assembles MXF data as byte strings from the bottom up: integers and BER lengths go into KLV
 * elements, those into sets and packs, and Dv_File joins packs, metadata and DV frames into one
 * file. Positions come from measuring the strings built so far, so the order of assembly in
 * Dv_File matters. Elements works in the other direction, splitting a string into elements for
 * Dv_Elements and for Primer_Entries_For, which derives the primer from finished metadata sets.
 * Dv_Header_Metadata links its sets by UIDs computed afresh from fixed numbers. The functions
 * share constant tables and no mutable state.
 */
#include "Klv_Writer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace klv_writer {

namespace {

// Fills the string from its last byte backwards. A value wider than the field loses its high bytes
// without an error: Be(0x1234, 1) gives 34. Callers that must not truncate check the range first.
std::string Be(std::uint64_t value, std::size_t bytes) {
    std::string out(bytes, '\0');
    // The bound of 8 keeps the shift below 64 bits, beyond which it is undefined. In a longer
    // field the bytes in front stay zero, which Ber_Long uses for its leading zeros.
    for (std::size_t i = 0; i < bytes && i < 8; ++i)
        out[bytes - 1 - i] = static_cast<char>(value >> (8 * i));
    return out;
}

// Does no bounds check: the caller makes sure that at + bytes lies inside data. Past 8 bytes the
// earliest ones would be shifted out of the result.
std::uint64_t Read_Be(std::string_view data, std::uint64_t at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<std::uint8_t>(data[static_cast<std::size_t>(at) + i]);
    return value;
}

// Bytes needed to write the value big-endian (at least one).
unsigned Byte_Count(std::uint64_t value) {
    unsigned bytes = 1;
    // The count is tested before the shift, so the shift never reaches 64 bits. 0xFF stays at 1,
    // 0x100 gives 2, and 0 gives 1 because the loop does not run.
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

// The parameters are numbered by their zero-based position in the key; the first four bytes are
// the fixed SMPTE prefix 06 0E 2B 34.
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
    // Testing kag first also keeps a kag of 0 away from the modulo.
    if (kag <= 1 || position % kag == 0) return {};
    std::uint64_t gap = kag - position % kag;
    // With kag 512 and position 500 the gap of 12 is too short and becomes 524. A small kag may
    // need several rounds: a gap of 5 with kag 10 grows to 15, then 25.
    while (gap < 17)
        gap += kag;
    // The value size that, with the key and its shortest BER length, makes exactly the gap.
    for (std::uint64_t value = gap - 17;; --value) {
        // The first candidate assumes a one-byte length, so it is never too small, and the search
        // goes down. For a gap of 524, 507 value bytes need a 3-byte length and give 526; 505 give
        // exactly 524.
        const std::uint64_t whole = 16 + Ber(value).size() + value;
        if (whole == gap) return Fill_Item(value);
        if (whole < gap) { // the BER length just grew by a byte: one byte more of value with a longer form
            // Reached when no shortest-form length fits. For a gap of 145, 128 value bytes make
            // 146 and 127 make 144. The rest is then 2, so the 127 bytes are written with one
            // length byte after the lead byte: 16 + 2 + 127 = 145.
            const std::uint64_t rest = gap - 16 - value;
            return Klv(Fill_Key(), std::string(static_cast<std::size_t>(value), '\0'), static_cast<unsigned>(rest - 1));
        }
    }
}

// The ULs of the static local tags (bytes 4-15 after the key prefix): those of a common muxer's primer (read from
// tests/fixtures/mxf-dv25-pal-3.mxf), with GenerationUID, PrimaryPackage, TrackName and ActiveFormatDescriptor.
struct Tag_Row {
    // Tag_Ul searches by this number and puts the four prefix bytes in front of the text in Ul
    // before parsing it.
    std::uint16_t Tag;
    const char* Ul;
};
// A tag used in a metadata set needs a row here or an entry among the dynamic tags; otherwise
// building the primer for that set throws. The search is linear and takes the first match, so the
// row order carries no meaning.
constexpr Tag_Row Tag_Uls[] = {
    {0x0102, "01.01.01.02.05.20.07.01.08.00.00.00"}, {0x0201, "01.01.01.02.04.07.01.00.00.00.00.00"},
    {0x0202, "01.01.01.02.07.02.02.01.01.03.00.00"}, {0x1001, "01.01.01.02.06.01.01.04.06.09.00.00"},
    {0x1101, "01.01.01.02.06.01.01.03.01.00.00.00"}, {0x1102, "01.01.01.02.06.01.01.03.02.00.00.00"},
    {0x1201, "01.01.01.02.07.02.01.03.01.04.00.00"}, {0x1501, "01.01.01.02.07.02.01.03.01.05.00.00"},
    {0x1502, "01.01.01.02.04.04.01.01.02.06.00.00"}, {0x1503, "01.01.01.01.04.04.01.01.05.00.00.00"},
    {0x1901, "01.01.01.02.06.01.01.04.05.01.00.00"}, {0x1902, "01.01.01.02.06.01.01.04.05.02.00.00"},
    {0x2701, "01.01.01.02.06.01.01.06.01.00.00.00"}, {0x3001, "01.01.01.01.04.06.01.01.00.00.00.00"},
    {0x3002, "01.01.01.01.04.06.01.02.00.00.00.00"}, {0x3004, "01.01.01.02.06.01.01.04.01.02.00.00"},
    {0x3006, "01.01.01.05.06.01.01.03.05.00.00.00"}, {0x3201, "01.01.01.02.04.01.06.01.00.00.00.00"},
    {0x3202, "01.01.01.01.04.01.05.02.01.00.00.00"}, {0x3203, "01.01.01.01.04.01.05.02.02.00.00.00"},
    {0x3204, "01.01.01.01.04.01.05.01.07.00.00.00"}, {0x3205, "01.01.01.01.04.01.05.01.08.00.00.00"},
    {0x3206, "01.01.01.01.04.01.05.01.09.00.00.00"}, {0x3207, "01.01.01.01.04.01.05.01.0A.00.00.00"},
    {0x3208, "01.01.01.01.04.01.05.01.0B.00.00.00"}, {0x3209, "01.01.01.01.04.01.05.01.0C.00.00.00"},
    {0x320A, "01.01.01.01.04.01.05.01.0D.00.00.00"}, {0x320B, "01.01.01.01.04.01.05.01.0E.00.00.00"},
    {0x320C, "01.01.01.01.04.01.03.01.04.00.00.00"}, {0x320D, "01.01.01.02.04.01.03.02.05.00.00.00"},
    {0x320E, "01.01.01.01.04.01.01.01.01.00.00.00"}, {0x3210, "01.01.01.02.04.01.02.01.01.01.02.00"},
    {0x3212, "01.01.01.02.04.01.03.01.06.00.00.00"}, {0x3213, "01.01.01.02.04.18.01.02.00.00.00.00"},
    {0x3214, "01.01.01.02.04.18.01.03.00.00.00.00"}, {0x3215, "01.01.01.05.04.05.01.13.00.00.00.00"},
    {0x3216, "01.01.01.05.04.01.03.02.08.00.00.00"}, {0x3217, "01.01.01.05.04.01.03.02.07.00.00.00"},
    {0x3218, "01.01.01.05.04.01.03.02.09.00.00.00"}, {0x3219, "01.01.01.09.04.01.02.01.01.06.01.00"},
    {0x321A, "01.01.01.02.04.01.02.01.01.03.01.00"}, {0x3301, "01.01.01.02.04.01.05.03.0A.00.00.00"},
    {0x3302, "01.01.01.01.04.01.05.01.05.00.00.00"}, {0x3303, "01.01.01.01.04.01.05.01.06.00.00.00"},
    {0x3304, "01.01.01.01.04.01.05.03.03.00.00.00"}, {0x3305, "01.01.01.01.04.01.05.03.04.00.00.00"},
    {0x3306, "01.01.01.02.04.01.05.03.05.00.00.00"}, {0x3307, "01.01.01.02.04.18.01.04.00.00.00.00"},
    {0x3308, "01.01.01.02.04.01.05.01.10.00.00.00"}, {0x3B02, "01.01.01.02.07.02.01.10.02.04.00.00"},
    {0x3B03, "01.01.01.02.06.01.01.04.02.01.00.00"}, {0x3B05, "01.01.01.02.03.01.02.01.05.00.00.00"},
    {0x3B06, "01.01.01.02.06.01.01.04.06.04.00.00"}, {0x3B07, "01.01.01.02.03.01.02.01.04.00.00.00"},
    {0x3B08, "01.01.01.04.06.01.01.04.01.08.00.00"}, {0x3B09, "01.01.01.05.01.02.02.03.00.00.00.00"},
    {0x3B0A, "01.01.01.05.01.02.02.10.02.01.00.00"}, {0x3B0B, "01.01.01.05.01.02.02.10.02.02.00.00"},
    {0x3C01, "01.01.01.02.05.20.07.01.02.01.00.00"}, {0x3C02, "01.01.01.02.05.20.07.01.03.01.00.00"},
    {0x3C03, "01.01.01.02.05.20.07.01.04.00.00.00"}, {0x3C04, "01.01.01.02.05.20.07.01.05.01.00.00"},
    {0x3C05, "01.01.01.02.05.20.07.01.07.00.00.00"}, {0x3C06, "01.01.01.02.07.02.01.10.02.03.00.00"},
    {0x3C07, "01.01.01.02.05.20.07.01.0A.00.00.00"}, {0x3C08, "01.01.01.02.05.20.07.01.06.01.00.00"},
    {0x3C09, "01.01.01.02.05.20.07.01.01.00.00.00"}, {0x3C0A, "01.01.01.01.01.01.15.02.00.00.00.00"},
    {0x3D01, "01.01.01.04.04.02.03.03.04.00.00.00"}, {0x3D02, "01.01.01.04.04.02.03.01.04.00.00.00"},
    {0x3D03, "01.01.01.05.04.02.03.01.01.01.00.00"}, {0x3D04, "01.01.01.01.04.02.01.01.03.00.00.00"},
    {0x3D06, "01.01.01.02.04.02.04.02.00.00.00.00"}, {0x3D07, "01.01.01.05.04.02.01.01.04.00.00.00"},
    {0x3D09, "01.01.01.05.04.02.03.03.05.00.00.00"}, {0x3D0A, "01.01.01.05.04.02.03.02.01.00.00.00"},
    {0x3F01, "01.01.01.04.06.01.01.04.06.0B.00.00"}, {0x3F05, "01.01.01.04.04.06.02.01.00.00.00.00"},
    {0x3F06, "01.01.01.04.01.03.04.05.00.00.00.00"}, {0x3F07, "01.01.01.04.01.03.04.04.00.00.00.00"},
    {0x3F08, "01.01.01.04.04.04.04.01.01.00.00.00"}, {0x3F09, "01.01.01.05.04.04.04.01.06.00.00.00"},
    {0x3F0A, "01.01.01.05.04.04.04.02.05.00.00.00"}, {0x3F0B, "01.01.01.05.05.30.04.06.00.00.00.00"},
    {0x3F0C, "01.01.01.05.07.02.01.03.01.0A.00.00"}, {0x3F0D, "01.01.01.05.07.02.02.01.01.02.00.00"},
    {0x4401, "01.01.01.01.01.01.15.10.00.00.00.00"}, {0x4402, "01.01.01.01.01.03.03.02.01.00.00.00"},
    {0x4403, "01.01.01.02.06.01.01.04.06.05.00.00"}, {0x4404, "01.01.01.02.07.02.01.10.02.05.00.00"},
    {0x4405, "01.01.01.02.07.02.01.10.01.03.00.00"}, {0x4701, "01.01.01.02.06.01.01.04.02.03.00.00"},
    {0x4801, "01.01.01.02.01.07.01.01.00.00.00.00"}, {0x4802, "01.01.01.02.01.07.01.02.01.00.00.00"},
    {0x4803, "01.01.01.02.06.01.01.04.02.04.00.00"}, {0x4804, "01.01.01.02.01.04.01.03.00.00.00.00"},
    {0x4B01, "01.01.01.02.05.30.04.05.00.00.00.00"}, {0x4B02, "01.01.01.02.07.02.01.03.01.03.00.00"},
};

// Fixes bytes 4 to 7, so the arguments begin at byte 8. The data definitions further down are
// built with it.
Key Label(std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11, std::uint8_t b12, std::uint8_t b13,
          std::uint8_t b14, std::uint8_t b15) {
    return Make_Key(0x04, 0x01, 0x01, 0x01, b8, b9, b10, b11, b12, b13, b14, b15);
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
    // The size is passed explicitly because keys contain zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

// Dots and spaces are skipped wherever they stand, so "060E2B34" and "06.0E.2B.34" read alike. Any
// other character that is not a hexadecimal digit throws.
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
        // Checked before the write, so a 33rd digit throws instead of touching key[16].
        if (digits >= 32) throw std::invalid_argument("a key has 16 bytes: '" + std::string(hex) + "'");
        // Two consecutive digits share the index digits / 2, and the first moves up when the
        // second arrives: for "2B" the byte is 02, then 2B.
        key[digits / 2] = static_cast<std::uint8_t>(key[digits / 2] << 4 | nibble);
        ++digits;
    }
    // Catches text that is too short, the empty string included; text that is too long has already
    // thrown in the loop.
    if (digits != 32) throw std::invalid_argument("a key has 16 bytes: '" + std::string(hex) + "'");
    return key;
}

// ---- BER lengths ----

std::string Ber(std::uint64_t length) {
    // The short form holds the length itself in one byte. 0x7F gives 7F, while 0x80 needs the long
    // form 81 80.
    if (length < 0x80) return std::string(1, static_cast<char>(length));
    return Ber_Long(length, Byte_Count(length));
}

// The argument bytes counts the length bytes after the lead byte, and 0 asks for the one-byte
// form. More bytes than necessary are allowed: Ber_Long(5, 3) gives 83 00 00 05.
std::string Ber_Long(std::uint64_t length, unsigned bytes) {
    if (bytes == 0) {
        if (length >= 0x80) throw std::invalid_argument("a one-byte BER length is below 0x80");
        return std::string(1, static_cast<char>(length));
    }
    // The lead byte has seven bits for the count, as its top bit marks the long form.
    if (bytes > 0x7F) throw std::invalid_argument("a BER length has at most 127 length bytes");
    // With 8 or more bytes any 64-bit length fits; testing that first also keeps the shift below
    // 64. Without the check Be would cut the length silently.
    if (bytes < 8 && (length >> (8 * bytes)) != 0)
        throw std::invalid_argument("the length does not fit " + std::to_string(bytes) + " BER length bytes");
    // More than 8 bytes: leading zeros, then the 64-bit value.
    return std::string(1, static_cast<char>(0x80 | bytes)) + Be(length, bytes);
}

// ---- Elements ----

std::string Klv(const Key& key, std::string_view value, unsigned ber_bytes) {
    // Here 0 means the shortest form, not the one-byte form it selects in Ber_Long. A value of 200
    // bytes therefore gets 81 C8 by default instead of an exception.
    const std::string length = ber_bytes ? Ber_Long(value.size(), ber_bytes) : Ber(value.size());
    return Bytes(key) + length + std::string(value);
}

// Writes the length bytes as given and never compares them with the value, so a test can declare a
// length that disagrees with the data or uses an unusual BER form.
std::string Klv_Raw_Length(const Key& key, std::string_view length_bytes, std::string_view value) {
    return Bytes(key) + std::string(length_bytes) + std::string(value);
}

// ---- Well-known keys ----

Key Partition_Key(std::uint8_t kind, std::uint8_t status) {
    // The kind goes to byte 13 and the status to byte 14. Dv_File uses kind 2 for its header
    // partition and kind 4 for its footer.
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
    // The coding is byte 5 of the key. Primer_Entries_For collects tags from sets with 0x53 there
    // and passes over others.
    return Make_Key(0x02, coding, 0x01, 0x01, 0x0D, 0x01, 0x01, 0x01, 0x01, 0x01, byte14, byte15);
}
Key Essence_Key(std::uint8_t item_type, std::uint8_t count, std::uint8_t element_type, std::uint8_t number) {
    // The four arguments are bytes 12 to 15. In the source package the track number has to repeat
    // these four bytes, so Dv_Header_Metadata builds the same values into picture_track_number.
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
    // The widths are checked before anything is written. Primer_Entries_For understands the layout
    // with 2-byte tags and 2-byte lengths.
    if (tag_bytes != 1 && tag_bytes != 2) throw std::invalid_argument("a local tag has 1 or 2 bytes");
    if (length_bytes != 0 && length_bytes != 2 && length_bytes != 4)
        throw std::invalid_argument("a local length has 2 or 4 bytes, or is BER (0)");
    std::string out;
    for (const Local_Item& item : items) {
        // Be would drop the high byte of such a tag without notice, and the item would appear
        // under another tag.
        if (tag_bytes == 1 && item.Tag > 0xFF) throw std::invalid_argument("the tag does not fit one byte");
        out += Be(item.Tag, tag_bytes);
        const std::uint64_t size = item.Value.size();
        // BER lengths grow with the size and need no limit. For the fixed widths the limit is
        // tested before the append: 0xFFFF bytes fit a 2-byte length, 0x10000 throw.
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

// The count and item length are written as passed and not compared with the items, so the caller
// keeps them consistent. An empty batch still has its 8 bytes of count and item length.
std::string Batch(std::uint32_t count, std::uint32_t item_length, std::string_view items) {
    return Be32(count) + Be32(item_length) + std::string(items);
}

// Each entry takes 18 bytes: a 2-byte tag and a 16-byte UL. Entries keep the order given and
// duplicates are not merged. One entry makes a value of 8 + 18 = 26 bytes and an element of 43.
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
    // The numeric fields have fixed widths, so the value is 88 bytes plus 16 for each essence
    // container label, whatever the offsets are. With one label the whole pack has 16 + 1 + 104 =
    // 121 bytes. Dv_File depends on this when it measures the pack before the offsets are known.
    const std::string value = Be16(fields.Major) + Be16(fields.Minor) + Be32(fields.KAGSize) +
                              Be64(fields.This_Partition) + Be64(fields.Previous_Partition) +
                              Be64(fields.Footer_Partition) + Be64(fields.Header_Byte_Count) +
                              Be64(fields.Index_Byte_Count) + Be32(fields.Index_SID) + Be64(fields.Body_Offset) +
                              Be32(fields.Body_SID) + Bytes(fields.Operational_Pattern) +
                              Batch(static_cast<std::uint32_t>(fields.Essence_Containers.size()), 16, labels);
    return Klv(Partition_Key(kind, status), value);
}

// A length of 0 asks for the real length; any other number is written unchanged, even if it does
// not match the pack.
std::string Random_Index_Pack(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries,
                              std::uint32_t length) {
    std::string value;
    for (const auto& [body_sid, offset] : entries)
        value += Be32(body_sid) + Be64(offset);
    if (length == 0) {
        // The pack's last 4 bytes state the size of the whole element, themselves included. Two
        // entries of 12 bytes give 24 + 4 = 28 value bytes, so the number written is 16 + 1 + 28 =
        // 45.
        const std::uint64_t whole = 16 + Ber(value.size() + 4).size() + value.size() + 4;
        if (whole > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("the random index pack does not fit its 32-bit length");
        length = static_cast<std::uint32_t>(whole);
    }
    return Klv(Random_Index_Pack_Key(), value + Be32(length));
}

// The argument counts value bytes only: Fill_Item(100) takes 117 bytes in the file. Kag_Fill does
// the calculation when a total size is wanted.
std::string Fill_Item(std::uint64_t value_size) {
    return Klv(Fill_Key(), std::string(static_cast<std::size_t>(value_size), '\0'));
}

// Gives one byte count per edit unit and no array of entries for single units. Dv_File does not
// add index segments, so a caller who wants one places it itself.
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
    // Never throws on damaged input: the walk ends at the first element that is cut off or has an
    // unusable length, and the elements before it are returned.
    std::vector<Element_Location> found;
    std::uint64_t position = 0;
    // Position never passes the end of the file, so the subtraction cannot wrap. 17 bytes are the
    // least an element can have, a key and one length byte; a shorter tail is ignored.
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
            // Ends the walk at the indefinite form 0x80, at lengths of more than 8 bytes, which
            // the 64-bit size cannot take, and at length bytes that run past the end. The 17 bytes
            // subtracted are known to exist from the loop condition.
            if (length_bytes == 0 || length_bytes > 8 || file.size() - position - 17 < length_bytes) break;
            element.Value_Size = Read_Be(file, position + 17, static_cast<std::size_t>(length_bytes));
        }
        element.Length_Size = 1 + length_bytes;
        const std::uint64_t value_offset = position + 16 + element.Length_Size;
        // Compares with the bytes left instead of adding the size to the offset, since a huge
        // declared size could overflow the sum.
        if (element.Value_Size > file.size() - value_offset) break;
        found.push_back(element);
        // Moves on by at least 17 bytes, even for an empty value, so the loop comes to an end.
        position = value_offset + element.Value_Size;
    }
    return found;
}

// ---- Files ----

std::string Dv_File(const std::vector<std::string>& frames, const Dv_File_Options& options) {
    // The frames share this one key; what tells them apart in the file is their order.
    const Key essence_key = Essence_Key(0x18, 0x01, options.Element_Type, 0x01);
    // A KAGSize of 0 counts as 1 for the fill items, so none are added, while the partition packs
    // still carry the 0 from the options.
    const std::uint32_t kag = options.KAGSize ? options.KAGSize : 1;

    Partition_Fields header;
    header.KAGSize = options.KAGSize;
    // Has to agree with the BodySID of the essence container data set in Dv_Header_Metadata, which
    // is also 1.
    header.Body_SID = 1;
    header.Operational_Pattern = OP1a_Label();
    header.Essence_Containers = {Dv_Container_Label()};

    // Everything after the header partition pack, up to the footer partition pack.
    const std::uint64_t pack_size = Partition_Pack(2, options.Header_Status, header).size();
    std::string metadata;
    if (options.Primer) {
        // Without metadata the primer still gets one entry, for the InstanceUID tag. With metadata
        // it is derived from the tags found there, and a tag with no known UL makes the call
        // throw.
        if (options.Header_Metadata.empty())
            metadata = Primer_Pack({{0x3C0A, Instance_Uid_Ul}});
        else
            metadata = Primer_Pack(Primer_Entries_For(options.Header_Metadata, options.Dynamic_Tags)) +
                       options.Header_Metadata;
        // The fill item is appended before the size is taken, so Header_Byte_Count includes it.
        // With kag 512 and no metadata, the pack of 121 bytes and the primer of 43 end at 164; a
        // fill of 348 follows and the count is 391.
        metadata += Kag_Fill(pack_size + metadata.size(), kag);
        header.Header_Byte_Count = metadata.size();
    } else {
        metadata = options.Header_Metadata;
        metadata += Kag_Fill(pack_size + metadata.size(), kag);
        // With neither primer nor metadata the count is 0, even when a fill item follows the pack.
        header.Header_Byte_Count = options.Header_Metadata.empty() ? 0 : metadata.size();
    }
    std::string body;
    for (const std::string& frame : frames) {
        // The fill item comes before each frame, the first included, and Fill_Between is its value
        // size without key and length.
        if (options.Fill_Between) body += Fill_Item(options.Fill_Between);
        body += Klv(essence_key, frame);
    }
    // Brings the end of the body to a KAG boundary, so the footer partition starts on one.
    body += Kag_Fill(pack_size + metadata.size() + body.size(), kag);

    const std::uint64_t footer_offset = pack_size + metadata.size() + body.size();
    // Without a footer the field keeps its initial value, in the header pack as well.
    if (options.Footer) header.Footer_Partition = footer_offset;
    // The header pack is written only here, since the header byte count and the footer offset were
    // not known earlier.
    std::string file = Partition_Pack(2, options.Header_Status, header) + metadata + body;

    // The header partition starts at offset 0 and carries the essence, so its entry pairs offset 0
    // with the body's stream number.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> partitions{{header.Body_SID, 0}};
    if (options.Footer) {
        // Copied after Footer_Partition was set, so the KAG size, operational pattern and
        // container labels match the header. The fields that describe header metadata and essence
        // are then reset, because the footer holds neither.
        Partition_Fields footer = header;
        footer.This_Partition = footer_offset;
        // The partition before the footer is the header, which lies at offset 0.
        footer.Previous_Partition = 0;
        footer.Footer_Partition = footer_offset;
        footer.Header_Byte_Count = 0;
        footer.Body_SID = 0;
        file += Partition_Pack(4, 4, footer);
        // The stream number 0 marks a partition without essence and equals the footer's Body_SID.
        partitions.emplace_back(0, footer_offset);
    }
    // Goes last, so that a reader can find it from the length in the file's final 4 bytes. Without
    // a footer it lists the header partition alone.
    if (options.Random_Index_Pack) file += Random_Index_Pack(partitions);
    return file;
}

std::vector<Element_Location> Dv_Elements(std::string_view file) {
    std::vector<Element_Location> found;
    for (const Element_Location& element : Elements(file)) {
        const Key& key = element.Key_Bytes;
        // Bytes 6, 7 and 13 to 15 are not compared, so frames are found whatever Element_Type the
        // file was written with. Byte 12 is the item type 0x18 that Dv_File passes to Essence_Key.
        if (key[4] == 0x01 && key[5] == 0x02 && key[8] == 0x0D && key[9] == 0x01 && key[10] == 0x03 &&
            key[11] == 0x01 && key[12] == 0x18)
            found.push_back(element);
    }
    return found;
}

// Joins the element values in file order, leaving out keys, lengths and fill items. For a file
// from Dv_File the result equals its frames joined together.
std::string Dv_Essence(std::string_view file) {
    std::string dv;
    for (const Element_Location& element : Dv_Elements(file))
        dv +=
            file.substr(static_cast<std::size_t>(element.Value_Offset()), static_cast<std::size_t>(element.Value_Size));
    return dv;
}

// ---- Header metadata ----

Key Preface_Key() {
    // The set keys from here to AES3Descriptor_Key differ from each other in byte 14 only, the one
    // argument they pass.
    return Set_Key(0x2F);
}
Key Identification_Key() {
    return Set_Key(0x30);
}
Key ContentStorage_Key() {
    return Set_Key(0x18);
}
Key EssenceContainerData_Key() {
    return Set_Key(0x23);
}
Key MaterialPackage_Key() {
    return Set_Key(0x36);
}
Key SourcePackage_Key() {
    return Set_Key(0x37);
}
Key TimelineTrack_Key() {
    return Set_Key(0x3B);
}
Key Sequence_Key() {
    return Set_Key(0x0F);
}
Key SourceClip_Key() {
    return Set_Key(0x11);
}
Key TimecodeComponent_Key() {
    return Set_Key(0x14);
}
Key PictureDescriptor_Key() {
    return Set_Key(0x27);
}
Key CDCIDescriptor_Key() {
    return Set_Key(0x28);
}
Key MultipleDescriptor_Key() {
    return Set_Key(0x44);
}
Key AES3Descriptor_Key() {
    return Set_Key(0x47);
}

Key Timecode_Data_Definition() {
    // The three data definitions differ in bytes 11 and 12: timecode has 01 01, picture 02 01 and
    // sound 02 02.
    return Label(0x01, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00);
}
Key Picture_Data_Definition() {
    return Label(0x01, 0x03, 0x02, 0x02, 0x01, 0x00, 0x00, 0x00);
}
Key Sound_Data_Definition() {
    return Label(0x01, 0x03, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00);
}
Key Sub_Descriptors_Ul() {
    // Tag_Uls has no row with this UL, so an item that uses it needs a local tag of the caller's
    // choice, passed among the dynamic tags.
    return Make_Key(0x01, 0x01, 0x01, 0x09, 0x06, 0x01, 0x01, 0x04, 0x06, 0x10, 0x00, 0x00);
}

// The same number always gives the same UID. Sets can therefore refer to each other by number, in
// any order, without keeping the keys; two sets given the same number would be indistinguishable
// to a reader.
Key Uid(std::uint32_t number) {
    // A random-form UUID (version 4, variant 10b) with the number in its last four bytes.
    return Key{0x7B,
               0x52,
               0x56,
               0x58,
               0x4D,
               0x46,
               0x40,
               0x00,
               0x80,
               0x00,
               0x54,
               0x56,
               static_cast<std::uint8_t>(number >> 24),
               static_cast<std::uint8_t>(number >> 16),
               static_cast<std::uint8_t>(number >> 8),
               static_cast<std::uint8_t>(number)};
}

Umid Make_Umid(std::uint32_t number) {
    Umid umid{0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0D, 0x20, 0x13, 0x00, 0x00, 0x00};
    // The second half is the UID of the same number, so a package's UMID and its InstanceUID can
    // both be derived from one constant.
    const Key material = Uid(number);
    for (std::size_t i = 0; i < 16; ++i)
        umid[16 + i] = material[i];
    return umid;
}

Umid Zero_Umid() {
    // Value initialisation sets the 32 bytes to zero. The source package's clip uses it to say
    // that no further package follows.
    return Umid{};
}

Key Tag_Ul(std::uint16_t local_tag) {
    for (const Tag_Row& row : Tag_Uls)
        if (row.Tag == local_tag) return Key_From_Hex(std::string("06.0E.2B.34.") + row.Ul);
    // The message shows the tag in decimal: 0x3C0A appears as 15370.
    throw std::invalid_argument("no UL known for local tag " + std::to_string(local_tag));
}

std::vector<std::pair<std::uint16_t, Key>>
Primer_Entries_For(std::string_view sets, const std::vector<std::pair<std::uint16_t, Key>>& dynamic_tags) {
    // The map keeps one entry per tag, however many sets use it, and returns the entries sorted by
    // tag.
    std::map<std::uint16_t, Key> entries;
    for (const Element_Location& element : Elements(sets)) {
        const Key& key = element.Key_Bytes;
        // Passes over fill items and other elements whose values are not made of 2-byte tags and
        // 2-byte lengths.
        if (key[0] != 0x06 || key[1] != 0x0E || key[2] != 0x2B || key[3] != 0x34 || key[4] != 0x02 || key[5] != 0x53)
            continue;
        const std::string_view value =
            sets.substr(static_cast<std::size_t>(element.Value_Offset()), static_cast<std::size_t>(element.Value_Size));
        // Four bytes are the tag and length of an item; a shorter rest is ignored. The position
        // never exceeds the value size, so the subtraction cannot wrap.
        for (std::uint64_t at = 0; value.size() - at >= 4;) {
            const auto local_tag = static_cast<std::uint16_t>(Read_Be(value, at, 2));
            const std::uint64_t size = Read_Be(value, at + 2, 2);
            if (entries.find(local_tag) == entries.end()) {
                const auto dynamic = std::find_if(dynamic_tags.begin(), dynamic_tags.end(),
                                                  [local_tag](const auto& entry) { return entry.first == local_tag; });
                // A dynamic entry wins over the static table, and Tag_Ul is called only when there
                // is none. That lets dynamic tags without a static row pass without an exception.
                entries.emplace(local_tag, dynamic != dynamic_tags.end() ? dynamic->second : Tag_Ul(local_tag));
            }
            // An item that runs past its set ends the scan of that set. Its tag has been entered
            // already, so the primer covers it, and the walk goes on with the next set.
            if (size > value.size() - at - 4) break;
            at += 4 + size;
        }
    }
    return {entries.begin(), entries.end()};
}

std::string Utf16_Be(std::string_view utf8, bool terminated) {
    std::string out;
    const auto unit = [&out](std::uint32_t value) {
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value & 0xFF);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The lead byte determines the length of the sequence. A byte from 0x80 to 0xBF cannot
        // start one and gives 0, which throws on the next check, as does a sequence cut off by the
        // end of the text.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || utf8.size() - i < length) throw std::invalid_argument("not UTF-8 text");
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9 the lead gives 3, and adding the six bits 0x29 gives 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = code << 6 | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        i += length;
        // Code points above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction; its upper ten bits give D83D and its lower ten DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 | code >> 10);
            unit(0xDC00 | (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    // The terminator is one 16-bit zero, so an empty text still takes two bytes when it is asked
    // for.
    if (terminated) unit(0);
    return out;
}

std::string Rational(std::uint32_t numerator, std::uint32_t denominator) {
    return Be32(numerator) + Be32(denominator);
}

std::string Timestamp(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
                      std::uint8_t second, std::uint16_t millisecond) {
    // The last byte counts in steps of 4 milliseconds: 500 becomes 125 and 999 becomes 249. The
    // fields are written without checking that they form a real date.
    return Be16(year) + std::string{static_cast<char>(month),  static_cast<char>(day),
                                    static_cast<char>(hour),   static_cast<char>(minute),
                                    static_cast<char>(second), static_cast<char>(millisecond / 4)};
}

std::string Product_Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch, std::uint16_t build,
                            std::uint16_t release) {
    return Be16(major) + Be16(minor) + Be16(patch) + Be16(build) + Be16(release);
}

// An empty list gives a batch with count 0 and item length 16, which is how Dv_Header_Metadata
// writes its empty DMSchemes.
std::string Uid_Batch(const std::vector<Key>& uids) {
    std::string items;
    for (const Key& uid : uids)
        items += Bytes(uid);
    return Batch(static_cast<std::uint32_t>(uids.size()), 16, items);
}

std::string Umid_Bytes(const Umid& umid) {
    return std::string(reinterpret_cast<const char*>(umid.data()), umid.size());
}

Local_Item Item_U8(std::uint16_t local_tag, std::uint8_t value) {
    return {local_tag, std::string(1, static_cast<char>(value))};
}
Local_Item Item_U16(std::uint16_t local_tag, std::uint16_t value) {
    return {local_tag, Be16(value)};
}
Local_Item Item_U32(std::uint16_t local_tag, std::uint32_t value) {
    return {local_tag, Be32(value)};
}
Local_Item Item_U64(std::uint16_t local_tag, std::uint64_t value) {
    return {local_tag, Be64(value)};
}
Local_Item Item_Rational(std::uint16_t local_tag, std::uint32_t numerator, std::uint32_t denominator) {
    return {local_tag, Rational(numerator, denominator)};
}
Local_Item Item_Text(std::uint16_t local_tag, std::string_view utf8, bool terminated) {
    return {local_tag, Utf16_Be(utf8, terminated)};
}
Local_Item Item_Uid(std::uint16_t local_tag, const Key& uid) {
    return {local_tag, Bytes(uid)};
}
Local_Item Item_Uids(std::uint16_t local_tag, const std::vector<Key>& uids) {
    return {local_tag, Uid_Batch(uids)};
}
Local_Item Item_Umid(std::uint16_t local_tag, const Umid& umid) {
    return {local_tag, Umid_Bytes(umid)};
}
Local_Item Item_Line_Map(std::uint16_t local_tag, std::uint32_t first, std::uint32_t second) {
    // The two line numbers form a batch of two 4-byte items, so the value has 16 bytes and not
    // just 8.
    return {local_tag, Batch(2, 4, Be32(first) + Be32(second))};
}

// Puts the InstanceUID first and then the items in the order given. The items should not contain
// another InstanceUID, since nothing removes duplicates.
std::string Metadata_Set(const Key& key, const Key& instance_uid, const std::vector<Local_Item>& items) {
    std::vector<Local_Item> all{Item_Uid(tag::InstanceUID, instance_uid)};
    all.insert(all.end(), items.begin(), items.end());
    return Local_Set(key, all);
}

// Returns the sets without a primer or fill; Dv_File adds both. The references form a tree from
// the preface over the content storage to the packages, their tracks, sequences and components,
// and from the source package to the descriptor.
std::string Dv_Header_Metadata(std::uint64_t frame_count, const Dv_Metadata_Options& options,
                               std::uint8_t element_type) {
    namespace id = dv_metadata;
    // A negative Duration stands for the real number of frames. Any other value, 0 included, is
    // written as it is and may differ from the frames in the file.
    const std::uint64_t duration = options.Duration >= 0 ? static_cast<std::uint64_t>(options.Duration) : frame_count;
    const std::uint32_t rate_n = options.Edit_Rate_Numerator;
    const std::uint32_t rate_d = options.Edit_Rate_Denominator;
    // Repeats bytes 12 to 15 of the key Dv_File gives the frames, which ties the source package's
    // track to the essence. An element type of 0x02 gives 0x18010201; the same type must reach
    // both functions.
    const std::uint32_t picture_track_number = 0x18010001u | std::uint32_t{element_type} << 8;
    // A fixed time instead of the clock keeps the output identical from run to run.
    const std::string epoch = Timestamp(2003, 6, 20, 12, 34, 56);

    std::string sets;
    sets += Metadata_Set(Preface_Key(), Uid(id::Preface),
                         {{tag::LastModifiedDate, epoch},
                          Item_U16(tag::Version, 0x0103),
                          Item_U32(tag::ObjectModelVersion, 1),
                          Item_Uids(tag::Identifications, {Uid(id::Identification)}),
                          Item_Uid(tag::ContentStorage, Uid(id::ContentStorage)),
                          Item_Uid(tag::OperationalPattern, OP1a_Label()),
                          Item_Uids(tag::EssenceContainers, {options.Container}),
                          Item_Uid(tag::PrimaryPackage, Uid(id::MaterialPackage)),
                          Item_Uids(tag::DMSchemes, {})});
    // The offsets 100 and 200 give the generation and product UIDs numbers apart from the set's
    // own. New set numbers must stay clear of them.
    sets += Metadata_Set(Identification_Key(), Uid(id::Identification),
                         {Item_Uid(tag::ThisGenerationUID, Uid(id::Identification + 100)),
                          Item_Text(tag::CompanyName, options.Company_Name),
                          Item_Text(tag::ProductName, options.Product_Name),
                          {tag::ProductVersion, Product_Version(1, 0)},
                          Item_Text(tag::VersionString, options.Version_String),
                          Item_Uid(tag::ProductUID, Uid(id::Identification + 200)),
                          {tag::ModificationDate, epoch},
                          {tag::ToolkitVersion, Product_Version(1, 0)},
                          Item_Text(tag::Platform, options.Platform)});
    sets += Metadata_Set(ContentStorage_Key(), Uid(id::ContentStorage),
                         {Item_Uids(tag::Packages, {Uid(id::MaterialPackage), Uid(id::SourcePackage)}),
                          Item_Uids(tag::EssenceContainerData, {Uid(id::EssenceContainerData)})});
    // Connects the source package with the essence: the UMID must be the one that package is
    // written with, and BodySID 1 is the stream number in Dv_File's header partition.
    sets += Metadata_Set(EssenceContainerData_Key(), Uid(id::EssenceContainerData),
                         {Item_Umid(tag::LinkedPackageUID, Make_Umid(id::SourcePackage)), Item_U32(tag::IndexSID, 0),
                          Item_U32(tag::BodySID, 1)});

    // One package: its set, then per track the track, its sequence and the sequence's component.
    const auto package = [&](bool material) {
        // The numbers after base are allotted in a fixed pattern: 1 to 3 for the timecode track,
        // its sequence and component, 4 to 6 for those of the picture. The two package numbers
        // must therefore lie at least 7 apart.
        const std::uint32_t base = material ? id::MaterialPackage : id::SourcePackage;
        std::vector<Key> tracks;
        // Listed under the same condition as the sets are written below; otherwise the package
        // would refer to a track that does not exist.
        if (options.Timecode_Tracks) tracks.push_back(Uid(base + 1));
        tracks.push_back(Uid(base + 4));
        std::vector<Local_Item> items{Item_Umid(tag::PackageUID, Make_Umid(base)),
                                      {tag::PackageCreationDate, epoch},
                                      {tag::PackageModifiedDate, epoch},
                                      Item_Uids(tag::Tracks, tracks)};
        // The descriptor belongs to the source package, the one that describes the stored essence.
        if (!material) items.push_back(Item_Uid(tag::Descriptor, Uid(id::Descriptor)));
        std::string out = Metadata_Set(material ? MaterialPackage_Key() : SourcePackage_Key(), Uid(base), items);

        if (options.Timecode_Tracks) {
            // The material package can have a start timecode of its own. A negative value there
            // falls back to Start_Timecode, which the source package uses in either case.
            const std::int64_t start_timecode = material && options.Material_Start_Timecode >= 0
                                                    ? options.Material_Start_Timecode
                                                    : options.Start_Timecode;
            out += Metadata_Set(TimelineTrack_Key(), Uid(base + 1),
                                {Item_U32(tag::TrackID, 1), Item_U32(tag::TrackNumber, 0),
                                 Item_Rational(tag::EditRate, rate_n, rate_d), Item_U64(tag::Origin, 0),
                                 Item_Uid(tag::Sequence, Uid(base + 2))});
            out += Metadata_Set(Sequence_Key(), Uid(base + 2),
                                {Item_Uid(tag::DataDefinition, Timecode_Data_Definition()),
                                 Item_U64(tag::Duration, duration),
                                 Item_Uids(tag::StructuralComponents, {Uid(base + 3)})});
            out += Metadata_Set(TimecodeComponent_Key(), Uid(base + 3),
                                {Item_Uid(tag::DataDefinition, Timecode_Data_Definition()),
                                 Item_U64(tag::Duration, duration),
                                 Item_U64(tag::StartTimecode, static_cast<std::uint64_t>(start_timecode)),
                                 Item_U16(tag::RoundedTimecodeBase, options.Rounded_Timecode_Base),
                                 Item_U8(tag::DropFrame, options.Drop_Frame ? 1 : 0)});
        }
        // The track number is 0 in the material package, whose track has no essence of its own.
        // The track ID is the same in both packages, which the clip and the descriptor rely on.
        std::vector<Local_Item> track{Item_U32(tag::TrackID, options.Picture_TrackID),
                                      Item_U32(tag::TrackNumber, material ? 0 : picture_track_number)};
        // An empty name leaves the item out altogether instead of writing an empty text.
        if (!options.Picture_Track_Name.empty()) track.push_back(Item_Text(tag::TrackName, options.Picture_Track_Name));
        track.push_back(Item_Rational(tag::EditRate, rate_n, rate_d));
        track.push_back(Item_U64(tag::Origin, 0));
        track.push_back(Item_Uid(tag::Sequence, Uid(base + 5)));
        out += Metadata_Set(TimelineTrack_Key(), Uid(base + 4), track);
        out += Metadata_Set(Sequence_Key(), Uid(base + 5),
                            {Item_Uid(tag::DataDefinition, Picture_Data_Definition()),
                             Item_U64(tag::Duration, duration), Item_Uids(tag::StructuralComponents, {Uid(base + 6)})});
        // The material package's clip points to the source package and its picture track. The
        // source package's clip has a zero UMID and track 0, which ends the chain of references.
        out += Metadata_Set(SourceClip_Key(), Uid(base + 6),
                            {Item_Uid(tag::DataDefinition, Picture_Data_Definition()),
                             Item_U64(tag::Duration, duration), Item_U64(tag::StartPosition, 0),
                             Item_Umid(tag::SourcePackageID, material ? Make_Umid(id::SourcePackage) : Zero_Umid()),
                             Item_U32(tag::SourceTrackID, material ? options.Picture_TrackID : 0)});
        return out;
    };
    sets += package(true);
    sets += package(false);

    // The linked track is the source package's picture track, so the ID must be the one used for
    // the tracks above.
    std::vector<Local_Item> descriptor{Item_U32(tag::LinkedTrackID, options.Picture_TrackID),
                                       Item_Rational(tag::SampleRate, rate_n, rate_d)};
    if (options.Container_Duration) descriptor.push_back(Item_U64(tag::ContainerDuration, duration));
    // Sampled and displayed sizes repeat the stored size, so changing Stored_Width or
    // Stored_Height changes the three together.
    const std::vector<Local_Item> picture{
        Item_Uid(tag::EssenceContainer, options.Container),
        Item_Uid(tag::PictureEssenceCoding, options.Picture_Coding),
        Item_U32(tag::StoredWidth, options.Stored_Width),
        Item_U32(tag::StoredHeight, options.Stored_Height),
        Item_U32(tag::SampledWidth, options.Stored_Width),
        Item_U32(tag::SampledHeight, options.Stored_Height),
        Item_U32(tag::DisplayWidth, options.Stored_Width),
        Item_U32(tag::DisplayHeight, options.Stored_Height),
        Item_U8(tag::FrameLayout, options.Frame_Layout),
        Item_Line_Map(tag::VideoLineMap, options.Line_Map_First, options.Line_Map_Second),
        Item_Rational(tag::AspectRatio, options.Aspect_Numerator, options.Aspect_Denominator),
        Item_U32(tag::ComponentDepth, options.Component_Depth),
        Item_U32(tag::HorizontalSubsampling, options.Horizontal_Subsampling),
        Item_U32(tag::VerticalSubsampling, options.Vertical_Subsampling),
        Item_U32(tag::BlackRefLevel, options.Black_Ref_Level),
        Item_U32(tag::WhiteRefLevel, options.White_Ref_Level),
        Item_U32(tag::ColorRange, options.Color_Range),
    };
    descriptor.insert(descriptor.end(), picture.begin(), picture.end());
    // 0xFF means that the descriptor has no active format item; any other value is written, 0
    // included.
    if (options.Active_Format != 0xFF)
        descriptor.push_back(Item_U8(tag::ActiveFormatDescriptor, options.Active_Format));
    // Extra items come after the standard ones and do not replace them: a tag used above would
    // then appear twice. Tags without a row in Tag_Uls need an entry in the Dynamic_Tags of the
    // file options.
    descriptor.insert(descriptor.end(), options.Extra_Descriptor_Items.begin(), options.Extra_Descriptor_Items.end());
    sets += Metadata_Set(CDCIDescriptor_Key(), Uid(id::Descriptor), descriptor);
    return sets;
}

// Takes the file options by value because it overwrites their Header_Metadata; whatever the caller
// put there is lost. The element type is handed on from the same options, so the track number and
// the essence keys agree.
std::string Dv_Metadata_File(const std::vector<std::string>& frames, const Dv_Metadata_Options& metadata,
                             Dv_File_Options options) {
    options.Header_Metadata = Dv_Header_Metadata(frames.size(), metadata, options.Element_Type);
    return Dv_File(frames, options);
}

} // namespace klv_writer
