// KLV writer for the tests: MXF keys and BER lengths (every form, hostile ones included), local sets with 1- or
// 2-byte tags and 2-, 4-byte or BER lengths, primer packs, partition packs, random index packs, index table
// segments, fill items and essence elements, and small whole files around DV frames (the MXF file layout, the
// generic container essence keys and the DV frame wrapping); a walk that reads the elements of bytes back.
//
// Everything returns byte strings; numbers are big-endian. A key or label is 16 bytes. Functions throw
// std::invalid_argument when a value does not fit the form asked for (a length too large for its bytes, a tag too
// large for one byte, a key that is not 16 hexadecimal bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv_writer {

using Key = std::array<std::uint8_t, 16>;

// ---- Bytes ----
std::string Be16(std::uint16_t value);
std::string Be32(std::uint32_t value);
std::string Be64(std::uint64_t value);
std::string Bytes(const Key& key);
// A key from its 16 bytes written as hexadecimal, dots or spaces allowed ("06.0E.2B.34.02.05...").
Key Key_From_Hex(std::string_view hex);

// ---- BER lengths ----
// The shortest form: one byte below 0x80, else 0x80 + n bytes.
std::string Ber(std::uint64_t length);
// The form with the given number of length bytes after the first (0: one byte, value below 0x80).
std::string Ber_Long(std::uint64_t length, unsigned bytes);

// ---- Elements ----
// Key, BER length (shortest form, or with ber_bytes length bytes when not 0) and value.
std::string Klv(const Key& key, std::string_view value, unsigned ber_bytes = 0);
// Key, then any length bytes as given, then the value: for the forms without a length (80h, 89h-FFh).
std::string Klv_Raw_Length(const Key& key, std::string_view length_bytes, std::string_view value);

// ---- Well-known keys ----
// Partition packs: kind 2 header, 3 body, 4 footer; status 1 open incomplete, 2 closed incomplete, 3 open complete,
// 4 closed complete.
Key Partition_Key(std::uint8_t kind, std::uint8_t status);
Key Primer_Key();
Key Random_Index_Pack_Key();
Key Index_Segment_Key();
Key Fill_Key();
// A header-metadata set of the 02.53.01 family with key bytes 8-15 = 0D.01.01.01.01.01.xx.yy.
Key Set_Key(std::uint8_t byte14, std::uint8_t byte15 = 0x00, std::uint8_t coding = 0x53);
// A generic-container essence element: bytes 12-15 = item type, element count, element type, element number.
// DV: item type 0x18 (GC compound), element type 0x01 or 0x02.
Key Essence_Key(std::uint8_t item_type, std::uint8_t count, std::uint8_t element_type, std::uint8_t number);
// The SDTI-CP system metadata pack key (0D.01.03.01.04.01.01.00, 02.05.01 family).
Key System_Item_Key();
// Labels.
Key OP1a_Label(std::uint8_t qualifier = 0x09);
Key Dv_Container_Label(std::uint8_t byte14 = 0x02, std::uint8_t byte15 = 0x01);
Key Dv_Coding_Label(std::uint8_t byte13 = 0x02, std::uint8_t byte14 = 0x01, std::uint8_t byte15 = 0x02);

// ---- Sets and packs ----
struct Local_Item {
    std::uint16_t Tag;
    std::string Value;
};
// The value of a local set: each item as tag (2 bytes, or 1 when tag_bytes is 1) and length (2 or 4 bytes, or BER
// when length_bytes is 0), then its value.
std::string Local_Set_Value(const std::vector<Local_Item>& items, unsigned tag_bytes = 2, unsigned length_bytes = 2);
// A whole 02.53.01 set (2-byte tags, 2-byte lengths).
std::string Local_Set(const Key& key, const std::vector<Local_Item>& items);
// A batch or array: count, item length, then the items.
std::string Batch(std::uint32_t count, std::uint32_t item_length, std::string_view items);
// A primer pack mapping each tag to its UL.
std::string Primer_Pack(const std::vector<std::pair<std::uint16_t, Key>>& entries);

struct Partition_Fields {
    std::uint16_t Major = 1;
    std::uint16_t Minor = 3;
    std::uint32_t KAGSize = 1;
    std::uint64_t This_Partition = 0;
    std::uint64_t Previous_Partition = 0;
    std::uint64_t Footer_Partition = 0;
    std::uint64_t Header_Byte_Count = 0;
    std::uint64_t Index_Byte_Count = 0;
    std::uint32_t Index_SID = 0;
    std::uint64_t Body_Offset = 0;
    std::uint32_t Body_SID = 0;
    Key Operational_Pattern{};
    std::vector<Key> Essence_Containers;
};
// A whole partition pack (key, BER length, value).
std::string Partition_Pack(std::uint8_t kind, std::uint8_t status, const Partition_Fields& fields);
// A whole random index pack: the (BodySID, ByteOffset) entries and the overall length at the end (the pack's
// size when length is 0).
std::string Random_Index_Pack(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries,
                              std::uint32_t length = 0);
// A whole fill item of that many value bytes (zeros).
std::string Fill_Item(std::uint64_t value_size);
// A whole index table segment with constant edit units (IndexEditRate n/d, start 0, duration, byte count).
std::string Index_Segment(std::uint32_t rate_n, std::uint32_t rate_d, std::uint64_t duration,
                          std::uint32_t edit_unit_byte_count, std::uint32_t index_sid = 1, std::uint32_t body_sid = 1);

// ---- Reading back ----
// Where an element lies in a file.
struct Element_Location {
    std::uint64_t Offset = 0; // of its key
    Key Key_Bytes{};
    std::uint64_t Length_Size = 0; // bytes of the BER length
    std::uint64_t Value_Size = 0;
    std::uint64_t Value_Offset() const { return Offset + 16 + Length_Size; }
    std::uint64_t End() const { return Value_Offset() + Value_Size; }
};
// The elements of the file one after the other from its start, in file order. Stops quietly at the first element
// whose length is not readable (80h, more than 8 length bytes) or whose value goes past the end of the bytes.
std::vector<Element_Location> Elements(std::string_view file);
// The DV elements among them (generic-container compound items, item type 18h), and their values one after the
// other: the raw DV the file carries.
std::vector<Element_Location> Dv_Elements(std::string_view file);
std::string Dv_Essence(std::string_view file);

// ---- Files ----
struct Dv_File_Options {
    std::uint8_t Header_Status = 4; // closed complete
    bool Footer = true;             // a closed complete footer partition
    bool Random_Index_Pack = true;
    bool Primer = true; // a primer pack after the header partition pack
    std::uint32_t KAGSize = 1;
    std::uint8_t Element_Type = 0x02; // DV element type of the essence keys
    std::uint64_t Fill_Between = 0;   // a fill item of that many bytes before each essence element (0: none)
};
// An OP1a file around DV frames, frame wrapped, one essence element per frame, track number 18010201h (or with
// the element type given), no header-metadata sets but the primer; the header partition announces the footer.
// In file order:
// - the header partition pack (kind 2, the status asked for, version 1.3, the KAGSize given, ThisPartition 0,
//   PreviousPartition 0, FooterPartition the footer's offset or 0 without a footer, HeaderByteCount the bytes of
//   the primer and of the fill after it (0 without a primer), IndexByteCount 0, IndexSID 0, BodyOffset 0,
//   BodySID 1, OP1a, one essence container: Dv_Container_Label());
// - the primer pack, one entry: tag 3C0A for the InstanceUID property;
// - with a KAGSize above 1, a fill item up to the next multiple of the KAGSize (at least 17 bytes, so a shorter
//   gap goes on to the multiple after);
// - per frame, a fill item of Fill_Between value bytes when not 0, then the essence element, shortest BER form;
// - with a KAGSize above 1, a fill item up to the next multiple of the KAGSize;
// - the footer partition pack (kind 4, closed complete, ThisPartition and FooterPartition its offset,
//   PreviousPartition 0, HeaderByteCount 0, BodySID 0, the rest as in the header pack);
// - the random index pack: (1, 0) for the header partition, (0, footer offset) for the footer, then its size.
// No index table segment: tests add one with Index_Segment where they need it.
std::string Dv_File(const std::vector<std::string>& frames, const Dv_File_Options& options = {});

} // namespace klv_writer
