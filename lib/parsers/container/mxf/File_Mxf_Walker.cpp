// The local-set walker: items of each set coding, their names, the tags outside the primer, and the single-element
// and ARRI descriptive-metadata entry points.
#include "parsers/container/mxf/File_Mxf.h"

namespace orbicle {

namespace {

// Key byte 5 (SMPTE ST 336 registry designator) tells how a set is coded.
constexpr std::uint8_t Coding_Fixed_Pack = 0x05;
constexpr std::uint8_t Coding_Ber_Length = 0x13;
constexpr std::uint8_t Coding_Short_Tag = 0x43;
constexpr std::uint8_t Coding_Two_Byte = 0x53;
constexpr std::uint8_t Coding_Long_Length = 0x63;

// Item values of 64 KiB or more in a four-byte-length set are not read (the item length is a 16-bit member).
constexpr std::uint64_t Unsupported_Item_Length = 0x10000;

// Index table segments carry their own static tags; the primer check does not apply to them.
constexpr std::uint64_t Index_Segment_Low = 0x0D01020101100100;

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

std::uint16_t Clamp_Item_Length(std::uint64_t length) {
    return length > 0xFFFF ? std::uint16_t(0xFFFF) : static_cast<std::uint16_t>(length);
}

} // namespace

void File_Mxf::Walk_Local_Set(Mxf_Handler handler) {
    if (!handler) handler = &File_Mxf::Parse_InterchangeObject_Tags;
    const std::uint8_t coding = static_cast<std::uint8_t>(Current_Key.High >> 16);
    const std::uint64_t set_end = Element_Data_Size;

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
    const unsigned tag_bytes = form == 4 ? 1 : 2;
    const unsigned length_bytes = form == 1 ? 1 : form == 6 ? 4 : 2; // BER: at least its first byte
    const std::uint64_t value_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t key_offset = value_start >= Header_Size ? value_start - Header_Size : 0;
    // Tags outside the primer are noted only inside the header metadata that the primer describes.
    const bool check_tags = coding == Coding_Two_Byte && Primer_Seen && Current_Key.Low != Index_Segment_Low &&
                            value_start < HeaderMetadata_End;

    Mxf_Set_Items items;
    while (Element_Read_Offset < set_end) {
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
            Pop_Element();
            break;
        }
        if (unsupported) Skip_Bytes(set_end - Element_Read_Offset, "(Unsupported)");

        if (check_tags && Primer_Tags.find(tag) == Primer_Tags.end())
            Undefined_Local_Tags.emplace(tag, key_offset); // the first set using it is kept
        if (Trace_Active) Label_Local_Tag();

        const std::uint64_t left = set_end - Element_Read_Offset;
        if (length > left) {
            length = left;
            Current_Item_Length = Clamp_Item_Length(length);
        }
        if (coding == Coding_Two_Byte) Capture_Local_Item(items, tag, length);

        const std::uint64_t item_end = Element_Read_Offset + length;
        Element_Data_Size = item_end;
        (this->*handler)();
        if (Element_Read_Offset < item_end) Skip_Bytes(item_end - Element_Read_Offset, "Unknown");
        // Whatever the handler did, the next item starts right after this one.
        Element_Read_Offset = item_end;
        Element_Data_Size = set_end;
        Pop_Element();
    }

    if (coding == Coding_Two_Byte) Record_Set_Capture(items);
}

bool File_Mxf::Dispatch_ARRI_DM_Set() {
    for (const Arri_Set_Row& row : Arri_Sets) {
        if (row.Low != Current_Key.Low) continue;
        Label_Element(row.Name);
        // The ARRI values themselves are not read yet: the sets are walked for their interchange-object tags.
        Walk_Local_Set(&File_Mxf::Parse_InterchangeObject_Tags);
        return true;
    }
    return false;
}

void File_Mxf::Call_Element_Handler(Mxf_Handler handler) {
    if (!Is_Element_Complete() && Partial_Item_End != 0) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }
    if (handler) (this->*handler)();
}

void File_Mxf::Capture_Local_Item(Mxf_Set_Items&, std::uint16_t, std::uint64_t) {}

void File_Mxf::Record_Set_Capture(Mxf_Set_Items&) {}

void File_Mxf::Label_Local_Tag() {
    if (Trace_Active) Label_Element_Wide(Local_Tag_Label(Current_Local_Tag));
}

vosk::WideString File_Mxf::Local_Tag_Label(std::uint16_t tag) const {
    vosk::WideString label;
    const auto found = Primer_Map.find(tag);
    if (found == Primer_Map.end()) return label.Format_Hex4(tag);
    label = Get_Mxf_UL_Name(found->second);
    if (label.empty()) label.Format_Uuid(found->second);
    return label;
}

} // namespace orbicle
