// The local-set walker: items of each set coding, their names, the tags outside the primer, and the single-element
// and ARRI descriptive-metadata entry points.
#include "parsers/container/mxf/File_Mxf.h"

#include <algorithm>
#include <stdexcept>

namespace orbicle {

namespace {

// Key byte 5 (SMPTE ST 336 registry designator) tells how a set is coded.
constexpr std::uint8_t Coding_Fixed_Pack = 0x05;
// In the tagged codings the high nibble gives the layout that Walk_Local_Set decodes: 1 is a
// two-byte tag with a BER length, 4 a one-byte tag, 5 two bytes for each, 6 a four-byte length.
constexpr std::uint8_t Coding_Ber_Length = 0x13;
constexpr std::uint8_t Coding_Short_Tag = 0x43;
constexpr std::uint8_t Coding_Two_Byte = 0x53;
constexpr std::uint8_t Coding_Long_Length = 0x63;

// Item values of 64 KiB or more in a four-byte-length set are not read (the item length is a 16-bit member).
constexpr std::uint64_t Unsupported_Item_Length = 0x10000;

// Index table segments carry their own static tags; the primer check does not apply to them.
constexpr std::uint64_t Index_Segment_Low = 0x0D01020101100100;
constexpr std::uint64_t Preface_Low = 0x0D01010101012F00;
constexpr std::uint64_t ContentStorage_Low = 0x0D01010101011800;

// Item values are captured up to this size, but for the reference arrays (sub-descriptors, soundfield groups).
constexpr std::uint64_t Captured_Item_Bytes = 256;
constexpr std::uint64_t Low_Sub_Descriptors_Item = 0x0601010406100000;
constexpr std::uint64_t Low_Soundfield_Groups_Link_Item = 0x0103070104000000;

// The test runs before the addition, because an unsigned sum would wrap to a small number. With b
// = 1, only a = 2^64 - 1 saturates.
std::uint64_t Saturated_Add(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t(0) - b ? ~std::uint64_t(0) : a + b;
}

// Big-endian read of four bytes that the caller must have checked to exist. The unsigned view
// matters: where char is signed, a byte of 0x80 or more would sign-extend and corrupt the higher
// bytes. 00 00 00 10 gives 16.
std::uint32_t Read_Mxf_Be32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

struct Arri_Set_Row {
    std::uint64_t Low;
    const char* Name;
};

// ARRI descriptive-metadata sets (private 0E.17 family), tried in this order.
constexpr Arri_Set_Row Arri_Sets[] = {
    {0x0E1701020F000000, "ARRI DM Framework"}, {0x0E17010210000000, "ARRI DM Set"},
    {0x0E17010101000000, "ARRI Clip Set"},     {0x0E17010201000000, "ARRI Clip Set"},
    {0x0E17010301000000, "ARRI Clip Set"},     {0x0E17010204000000, "ARRI Clip Set"},
    {0x0E17010205000000, "ARRI Clip Set"},     {0x0E17010206000000, "ARRI Clip Set"},
    {0x0E17010207000000, "ARRI Clip Set"},     {0x0E17010208000000, "ARRI Clip Set"},
    {0x0E17010209000000, "ARRI Clip Set"},     {0x0E1701020A000000, "ARRI Clip Set"},
    {0x0E17010212000000, "ARRI Clip Set"},
};

// A plain cast would keep only the low 16 bits: 0x12345 would become 0x2345, where this gives
// 0xFFFF.
std::uint16_t Clamp_Item_Length(std::uint64_t length) {
    return length > 0xFFFF ? std::uint16_t(0xFFFF) : static_cast<std::uint16_t>(length);
}

} // namespace

// The list may come in any order: emplace sorts it, and of two items with the same key the first
// stays.
Mxf_Set_Items::Mxf_Set_Items(std::initializer_list<value_type> items) {
    Items.reserve(items.size());
    for (const value_type& item : items)
        emplace(item.first, item.second);
}

// Binary search for the first item whose key is not below the wanted one. It relies on Items
// staying sorted by key, which emplace maintains.
Mxf_Set_Items::iterator Mxf_Set_Items::Lower_Bound(std::uint64_t key) {
    return std::lower_bound(Items.begin(), Items.end(), key,
                            [](const value_type& item, std::uint64_t wanted) { return item.first < wanted; });
}

Mxf_Set_Items::const_iterator Mxf_Set_Items::Lower_Bound(std::uint64_t key) const {
    return std::lower_bound(Items.begin(), Items.end(), key,
                            [](const value_type& item, std::uint64_t wanted) { return item.first < wanted; });
}

Mxf_Set_Items::iterator Mxf_Set_Items::find(std::uint64_t key) {
    const iterator at = Lower_Bound(key);
    return at != Items.end() && at->first == key ? at : Items.end();
}

Mxf_Set_Items::const_iterator Mxf_Set_Items::find(std::uint64_t key) const {
    const const_iterator at = Lower_Bound(key);
    return at != Items.end() && at->first == key ? at : Items.end();
}

const std::string& Mxf_Set_Items::at(std::uint64_t key) const {
    const const_iterator found = find(key);
    if (found == Items.end()) throw std::out_of_range("Mxf_Set_Items::at");
    return found->second;
}

// A missing key is inserted with an empty value. The returned reference holds only until the next
// insertion or erasure, which may move the items.
std::string& Mxf_Set_Items::operator[](std::uint64_t key) {
    return emplace(key, std::string()).first->second;
}

// Keeps keys sorted and unique. An existing key keeps its old value and the result says false.
// With 0x10 and 0x30 stored, 0x40 is appended at once, while 0x20 goes through the search and is
// inserted between them.
std::pair<Mxf_Set_Items::iterator, bool> Mxf_Set_Items::emplace(std::uint64_t key, std::string value) {
    // A set holds a dozen items or two: room for them at the first, not a growth at every doubling.
    if (Items.capacity() == 0) Items.reserve(16);
    // Items mostly come in key order: the end is tried first.
    if (Items.empty() || Items.back().first < key) {
        Items.emplace_back(key, std::move(value));
        return {Items.end() - 1, true};
    }
    const iterator at = Lower_Bound(key);
    if (at != Items.end() && at->first == key) return {at, false};
    return {Items.emplace(at, key, std::move(value)), true};
}

std::size_t Mxf_Set_Items::erase(std::uint64_t key) {
    const iterator at = find(key);
    if (at == Items.end()) return 0;
    Items.erase(at);
    return 1;
}

// Walks the set at the read position, calling the handler once per item with Current_Local_Tag and
// Current_Item_Length set and Element_Data_Size narrowed to the item's end. A null handler selects
// the generic interchange-object one. Items of two-byte coded sets are also captured raw and
// recorded when the walk ends.
void File_Mxf::Walk_Local_Set(Mxf_Handler handler) {
    if (!handler) handler = &File_Mxf::Parse_InterchangeObject_Tags;
    // For a key starting 06 0E 2B 34 02 53 01 01, the shift by 16 drops the last two of these
    // bytes and the cast keeps 0x53.
    const std::uint8_t coding = static_cast<std::uint8_t>(Current_Key.High >> 16);
    // Kept aside because Element_Data_Size is overwritten for each item and must be put back after
    // it.
    const std::uint64_t set_end = Element_Data_Size;

    // A fixed pack has no tags or lengths, so the handler runs once over the whole value.
    if (coding == Coding_Fixed_Pack) {
        (this->*handler)();
        return;
    }
    if (coding != Coding_Ber_Length && coding != Coding_Short_Tag && coding != Coding_Two_Byte &&
        coding != Coding_Long_Length) {
        if (Element_Read_Offset < set_end) Skip_Bytes(set_end - Element_Read_Offset, "Unknown");
        return;
    }

    const std::uint8_t form = coding >> 4;
    // For example 0x53 gives form 5, a 2 + 2 byte item header; 0x63 gives 2 + 4, and 0x43 gives 1
    // + 2.
    const unsigned tag_bytes = form == 4 ? 1 : 2;
    const unsigned length_bytes = form == 1 ? 1 : form == 6 ? 4 : 2; // BER: at least its first byte
    const std::uint64_t value_start = Source_Offset + Buffer_Cursor;
    // Position of the set's key, which identifies the set in the records. The guard prevents an
    // unsigned wrap when the value starts closer to the beginning than the header size.
    const std::uint64_t key_offset = value_start >= Header_Size ? value_start - Header_Size : 0;
    // Tags outside the primer are noted only inside the header metadata that the primer describes.
    const bool check_tags = coding == Coding_Two_Byte && Primer_Seen && Current_Key.Low != Index_Segment_Low &&
                            value_start < HeaderMetadata_End;

    Mxf_Set_Items items;
    while (Element_Read_Offset < set_end) {
        // Two levels are opened: the item, and its header inside. The header is closed after the
        // length is read, the item at the end of the pass.
        Push_Element();
        Push_Element_Named("Header");
        const std::uint64_t header_start = Element_Read_Offset;
        std::uint16_t tag = 0;
        if (tag_bytes == 1) {
            std::uint8_t short_tag = 0;
            Read_UInt8(short_tag, "Code");
            tag = short_tag;
        } else {
            Read_UInt16_BE(tag, "Code");
        }
        // Must be set before the labelling and the handler below, which take the tag from this
        // member and not from an argument.
        Current_Local_Tag = tag;
        std::uint64_t length = 0;
        bool unsupported = false;
        if (form == 1) {
            Read_BER(length, "Length");
        } else if (form == 6) {
            std::uint32_t long_length = 0;
            Read_UInt32_BE(long_length, "Length");
            length = long_length;
            unsupported = length >= Unsupported_Item_Length;
        } else {
            std::uint16_t short_length = 0;
            Read_UInt16_BE(short_length, "Length");
            length = short_length;
        }
        Current_Item_Length = Clamp_Item_Length(length);
        Pop_Element();

        // A tag or length cut by the end of the set: the getters reported it, nothing more can be read.
        if (Element_Read_Offset - header_start < tag_bytes + length_bytes) {
            // The break bypasses the pop at the end of the loop, so the item's element is closed
            // here.
            Pop_Element();
            break;
        }
        // This moves to the end of the set, so the clamp below brings the length to 0, the handler
        // sees an empty item and the loop ends.
        if (unsupported) Skip_Bytes(set_end - Element_Read_Offset, "(Unsupported)");

        // The binary search needs Primer_Tags sorted in ascending order.
        if (check_tags && !std::binary_search(Primer_Tags.begin(), Primer_Tags.end(), tag))
            Undefined_Local_Tags.emplace(tag, key_offset); // the first set using it is kept
        if (Trace_Active) Label_Local_Tag();

        const std::uint64_t left = set_end - Element_Read_Offset;
        // An item claiming more than the set holds is cut to what remains: with 10 bytes left, a
        // length of 50 becomes 10. The 16-bit member is refreshed so the handler sees the same
        // figure.
        if (length > left) {
            length = left;
            Current_Item_Length = Clamp_Item_Length(length);
        }
        // Comes before the handler, since the capture copies from the current read position
        // without moving it and the handler will move it.
        if (coding == Coding_Two_Byte) Capture_Local_Item(items, tag, length);

        const std::uint64_t item_end = Element_Read_Offset + length;
        // The handler now sees the end of the item as the end of the element.
        Element_Data_Size = item_end;
        (this->*handler)();
        if (Element_Read_Offset < item_end) Skip_Bytes(item_end - Element_Read_Offset, "Unknown");
        // Whatever the handler did, the next item starts right after this one.
        Element_Read_Offset = item_end;
        // Without this the loop would still stop at set_end, but the next item header would be
        // read against the previous item's end.
        Element_Data_Size = set_end;
        Pop_Element();
    }

    // Also reached after a cut item header, so the items captured before the cut are still
    // recorded.
    if (coding == Coding_Two_Byte) Record_Set_Capture(items);
}

// Matches only the low half of the key. When no row matches it returns false with nothing read or
// labelled, leaving the element to the caller.
bool File_Mxf::Dispatch_ARRI_DM_Set() {
    for (const Arri_Set_Row& row : Arri_Sets) {
        if (row.Low != Current_Key.Low) continue;
        Label_Element(row.Name);
        // The framework and the DM set have their own handlers; the other rows, such as
        // 0x0E17010205000000, share the clip one.
        Walk_Local_Set(row.Low == 0x0E1701020F000000   ? &File_Mxf::Parse_ArriDmFramework_Tag
                       : row.Low == 0x0E17010210000000 ? &File_Mxf::Parse_ArriDmSet_Tag
                                                       : &File_Mxf::Parse_ArriClipSet_Tag);
        return true;
    }
    return false;
}

void File_Mxf::Call_Element_Handler(Mxf_Handler handler) {
    // An incomplete element with a partial item end set is skipped as plain data and its handler
    // is not called.
    if (!Is_Element_Complete() && Partial_Item_End != 0) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }
    if (handler) (this->*handler)();
}

// Stores the raw bytes of one item. Tags below 0x8000 serve directly as the key; higher ones are
// only meaningful through the primer, so they are translated to the low half of their label, and
// dropped when the primer lacks them.
void File_Mxf::Capture_Local_Item(Mxf_Set_Items& items, std::uint16_t tag, std::uint64_t length) {
    std::uint64_t item_key = tag;
    if (tag >= 0x8000) {
        const auto found = Primer_Map.find(tag);
        if (found == Primer_Map.end()) return;
        const vosk::Unsigned128& label = found->second;
        // Ninth byte of the label. Values 1 to 7 and 0x0D do not count as private; 0, 8 and 0x0E
        // do.
        const auto designator = static_cast<std::uint8_t>(label.Low >> 56);
        if ((label.High >> 32) == Mxf_Key_Prefix && (designator == 0 || (designator > 7 && designator != 0x0D)))
            Private_Metadata_Present = true;
        // Compares five bytes, one more than the private test above, so a label can raise that
        // flag and still not be captured.
        if ((label.High >> 24) != 0x060E2B3401) return;
        item_key = label.Low;
    }
    // Reference arrays are kept whole: the checks follow every reference.
    if (item_key != Low_Sub_Descriptors_Item && item_key != Low_Soundfield_Groups_Link_Item)
        length = std::min(length, Captured_Item_Bytes);
    const std::uint64_t at = Buffer_Cursor + Element_Read_Offset;
    // Subtracting, after the first test has ruled out an underflow, avoids an overflow in at +
    // length. An item not wholly in the buffer is left out, never stored in part.
    if (at > Buffer_Length || Buffer_Length - at < length) return;
    // If a key repeats within the set, the later value replaces the earlier one. The bytes are
    // copied, so they do not depend on the buffer afterwards.
    items[item_key].assign(reinterpret_cast<const char*>(Buffer_Data + at), length);
}

// Files the captured items under the set's InstanceUID, after looking for another set with the
// same UID in the same partition. The items may be moved out, so the caller must not use them
// afterwards.
void File_Mxf::Record_Set_Capture(Mxf_Set_Items& items) {
    const std::uint64_t set_key = Current_Key.Low;
    const std::uint64_t value_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t offset = value_start >= Header_Size ? value_start - Header_Size : 0;

    if (set_key == Index_Segment_Low) {
        // Taken and cleared before the offset check, so that a segment met again at the same
        // offset does not leave its flags to the next one.
        std::string flags = std::move(IndexEntry_Flags);
        IndexEntry_Flags.clear();
        for (const Mxf_IndexSegment_Capture& capture : IndexSegment_Captures)
            if (capture.Offset == offset) return;
        IndexSegment_Captures.push_back({offset, std::move(items), std::move(flags)});
        return;
    }

    // The UID can come from the parsed member or from the raw 0x3C0A item. Either is enough to
    // register the set's key and partition, but its items are stored only with the parsed one.
    const bool has_uid = !Current_InstanceUID.Is_Zero();
    vosk::Unsigned128 item_uid;
    bool item_uid_read = false;
    const auto uid_item = items.find(0x3C0A);
    if (uid_item != items.end() && uid_item->second.size() == 16) {
        item_uid = Read_Mxf_Uid(uid_item->second.data());
        item_uid_read = true;
    }

    // Where the InstanceUID was met: only inside the header metadata of a partition.
    bool duplicate = false;
    const Mxf_Partition* partition = nullptr;
    // The last partition starting at or before the set wins, which is the one containing it as
    // long as Partitions is in ascending offset order.
    for (const Mxf_Partition& candidate : Partitions)
        if (candidate.PackOffset <= offset) partition = &candidate;
    if (item_uid_read && partition && partition->PackByteCount != No_Value) {
        // A pack at 1000 with 120 pack bytes and 4096 header bytes gives 5216. Saturation keeps a
        // huge byte count from wrapping the end to a position before the set.
        const std::uint64_t header_end =
            Saturated_Add(Saturated_Add(partition->PackOffset, partition->PackByteCount), partition->HeaderByteCount);
        if (offset < header_end) {
            const std::uint64_t descriptor_key = Element_Is_FileDescriptor && has_uid ? set_key : 0;
            const auto found = Sets_By_InstanceUID.find(item_uid);
            // The same UID in another partition is a repetition of the metadata, not a duplicate,
            // so the location starts afresh and the duplicates kept for the earlier partition are
            // dropped.
            if (found == Sets_By_InstanceUID.end() || found->second.Partition != partition->PackOffset) {
                Mxf_Set_Location location;
                location.Partition = partition->PackOffset;
                location.First_Offset = offset;
                location.First_Key = set_key;
                if (has_uid) location.Known_Offset = offset;
                location.Known_Key = set_key;
                location.Descriptor_Key = descriptor_key;
                Sets_By_InstanceUID[item_uid] = location;
                Duplicate_InstanceUID_Items.erase(item_uid);
            } else {
                Mxf_Set_Location& location = found->second;
                // An equal offset means the same set parsed again, which is not a duplicate.
                if (location.First_Offset != offset)
                    Duplicate_InstanceUID_Sets[offset] = {item_uid, location.First_Key, set_key};
                if (location.Descriptor_Key == 0) location.Descriptor_Key = descriptor_key;
                // All ones marks a location with no parsed UID yet; the first set that has one
                // becomes the reference for the test below.
                if (location.Known_Offset == ~std::uint64_t(0) && has_uid) {
                    location.Known_Offset = offset;
                    location.Known_Key = set_key;
                }
                // If a set at 2000 is known and another with its UID comes at 3000, the second is
                // a duplicate: it stays out of the maps below, which continue to describe the
                // first.
                if (location.Known_Offset != ~std::uint64_t(0) && location.Known_Offset != offset) {
                    duplicate = true;
                    if (has_uid) {
                        std::map<std::uint64_t, Mxf_Set_Items>& kept = Duplicate_InstanceUID_Items[item_uid];
                        // Set_Properties still holds the first set, since duplicates return before
                        // the store at the end. Both versions are kept, by set key.
                        const auto first = Set_Properties.find(item_uid);
                        if (first != Set_Properties.end()) kept[location.Known_Key] = first->second;
                        kept[set_key] = items;
                    }
                }
            }
        }
    }

    const vosk::Unsigned128 uid = has_uid ? Current_InstanceUID : item_uid;
    if ((has_uid || item_uid_read) && !duplicate) {
        Set_Key_By_InstanceUID[uid] = set_key;
        Set_Partition_By_InstanceUID[uid] = Current_Partition_Offset;
        if (set_key == Preface_Low) Prefaces_By_Partition[Current_Partition_Offset].insert(uid);
        if (set_key == ContentStorage_Low) ContentStorages_By_Partition[Current_Partition_Offset].insert(uid);
    }
    if (!has_uid || duplicate) return;

    Mxf_Set_Items& kept = Set_Properties[Current_InstanceUID];
    // Must precede the move, which replaces the earlier items. An empty entry means nothing was
    // stored for this UID, so there is nothing to compare.
    if (In_Footer_Partition && !kept.empty()) Compare_Footer_Items(set_key, kept, items);
    kept = std::move(items);
}

// Checks both directions: an item present in only one copy is noted as missing, one present in
// both with different bytes as changed. The sets hold set key and item key, so repeats collapse.
void File_Mxf::Compare_Footer_Items(std::uint64_t set_key, const Mxf_Set_Items& earlier, const Mxf_Set_Items& footer) {
    for (const auto& [item_key, value] : footer)
        if (earlier.find(item_key) == earlier.end()) Footer_Missing_Items.emplace(set_key, item_key);
    for (const auto& [item_key, value] : earlier) {
        const auto other = footer.find(item_key);
        if (other == footer.end()) {
            Footer_Missing_Items.emplace(set_key, item_key);
            continue;
        }
        if (other->second == value) continue;
        // A reference (or the first of a batch of references) to a set that exists may point elsewhere.
        const std::size_t at = value.size() >= 24 && Read_Mxf_Be32(value.data() + 4) == 16 ? 8 : 0;
        // The reference is taken from the earlier value, and the size test guarantees its 16 bytes
        // before they are read.
        if (value.size() >= at + 16 && Set_Properties.count(Read_Mxf_Uid(value.data() + at)) != 0) continue;
        Footer_Changed_Items.emplace(set_key, item_key);
    }
}

void File_Mxf::Label_Local_Tag() {
    if (Trace_Active) Label_Element_Wide(Local_Tag_Label(Current_Local_Tag));
}

// Falls back in steps: the tag in hexadecimal if the primer lacks it, otherwise the label's known
// name, otherwise the label itself in UUID form.
vosk::WideString File_Mxf::Local_Tag_Label(std::uint16_t tag) const {
    vosk::WideString label;
    const auto found = Primer_Map.find(tag);
    if (found == Primer_Map.end()) return label.Format_Hex4(tag);
    label = Get_Mxf_UL_Name(found->second);
    if (label.empty()) label.Format_Uuid(found->second);
    return label;
}

} // namespace orbicle
