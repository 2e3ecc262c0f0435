// The item boxes of a top-level metadata box that the dispatcher reads itself (ISO/IEC 14496-12 8.11, ISO/IEC
// 23008-12): the entity groups, the item property container with the per-item loop of the properties that a
// sample entry reads too, the item reference box, the primary item, and the creation of an item's Video stream.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Global_Config.h"

#include "Byte_Order.h"
#include "WideString.h"

namespace orbicle {

namespace {

using vosk::Four_CC;

// Pairs a box code with the member function that reads it; the pointer is called on the running
// parser.
struct Item_Property_Handler {
    std::uint32_t Code;
    void (File_Mpeg4::*Run)();
};

// Properties whose reading is the one of the sample-entry box of the same code, run once per associated item.
constexpr Item_Property_Handler Sample_Entry_Properties[] = {
    {Four_CC("av1C"), &File_Mpeg4::Box_av1C}, {Four_CC("av2C"), &File_Mpeg4::Box_av2C},
    {Four_CC("avcC"), &File_Mpeg4::Box_avcC}, {Four_CC("clap"), &File_Mpeg4::Box_clap},
    {Four_CC("clli"), &File_Mpeg4::Box_clli}, {Four_CC("mdcv"), &File_Mpeg4::Box_mdcv},
    {Four_CC("pasp"), &File_Mpeg4::Box_pasp},
};

} // namespace

// True means that the element was marked as waiting and the caller must return before it reads
// anything; false means that reading can go on.
bool File_Mpeg4::Wait_For_Leading_Bytes(std::uint64_t count) {
    const std::uint64_t payload_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    // The size comes from the element's end offset when that is known and lies ahead, otherwise
    // from the data size.
    const std::uint64_t size = end != No_Value && end > payload_start ? end - payload_start : Element_Data_Size;
    // A box shorter than count does not wait, because the missing bytes would not come: with 2
    // payload bytes and a count of 4 the result is false.
    if (Getter_Bytes_Left() >= count || size < count) return false;
    Mark_Element_Waiting();
    return true;
}

void File_Mpeg4::Box_meta() {
    Label_Element("Metadata");
    if (Wait_For_Leading_Bytes(4)) return;
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    // State left by an earlier metadata box is dropped here, after the version header was read, so
    // a box that waits or fails to read leaves it untouched.
    Idat_Extents.clear();
    Idat_Saved_Payload.clear();
    Iref_Seen = false;
    Excluded_Items.clear();
}

void File_Mpeg4::Box_grpl_xxxx() {
    if (Current_Element_Code == Four_CC("altr"))
        Label_Element("Alternative To Each Other");
    else if (Current_Element_Code == Four_CC("ster"))
        Label_Element("Stereo Pair");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("group_id");
    std::uint32_t entities = 0;
    Read_UInt32_BE(entities, "num_entities_in_group");
    std::uint64_t count = entities;
    // The declared count can reach the 32-bit limit, so it is bounded by the bytes left at 4 per
    // entity: 20 bytes leave room for 5.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 4, "num_entities_in_group");
    for (std::uint64_t k = 0; k < count; ++k)
        Skip_UInt32_BE("entity_id");
}

void File_Mpeg4::Box_iprp() {
    Label_Element("Item Property");
    // Box_ipco takes an empty association list to mean that the associations are still to come, so
    // lists of an earlier container must go first.
    Item_Property_Lists.clear();
    Ipco_Saved_Payload.clear();
    Ipco_Saved_Payload.shrink_to_fit();
}

void File_Mpeg4::Box_ipco() {
    Label_Element("Item Property Container");
    if (!Item_Property_Lists.empty()) {
        // The associations came first: the properties are read now.
        Property_Index = 0;
        return;
    }
    // The associations box reads the kept copy as these children once it comes.
    Property_Index = Element_Data_Size;
    // The bytes are copied because the buffer may have moved on by the time the associations are
    // read.
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Ipco_Saved_Payload.assign(payload, payload + Getter_Bytes_Left());
    Skip_Box_Rest("(Waiting, need ipma atom)");
}

void File_Mpeg4::Box_ipco_item_property() {
    void (File_Mpeg4::*run)() = nullptr;
    for (const Item_Property_Handler& handler : Sample_Entry_Properties)
        if (handler.Code == Current_Element_Code) run = handler.Run;
    // A code that is not in the table leaves run null and nothing is read here. Otherwise the
    // reader is handed over as a callable, to be run for the associated items.
    if (run) Apply_Item_Property([this, run] { (this->*run)(); });
}

void File_Mpeg4::Box_lsel() {
    Label_Element("Layer Selector");
    Skip_UInt16_BE("layer_id");
}

void File_Mpeg4::Box_rloc() {
    Label_Element("Relative Location");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("horizontal_offset");
    Skip_UInt32_BE("vertical_offset");
}

void File_Mpeg4::Box_ipco_xxxx() {
    Skip_Box_Rest("Unknown");
}

void File_Mpeg4::Box_iref() {
    Label_Element("Item Reference");
    if (Wait_For_Leading_Bytes(4)) return;
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    // Stored only after the version header was read; an early return leaves Iref_Seen as Box_meta
    // cleared it.
    Stsd_Iref_Version = version;
    Iref_Seen = true;
}

void File_Mpeg4::Box_pitm() {
    Label_Element("Primary Item Reference");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint32_t id = 0;
    // Version 0 stores the ID in 16 bits, version 1 in 32.
    if (version == 0) {
        std::uint16_t short_id = 0;
        Read_UInt16_BE(short_id, "item_ID");
        id = short_id;
    } else {
        Read_UInt32_BE(id, "item_ID");
    }
    // A damaged box must neither change the primary item nor disable the other tracks.
    if (!Is_Element_Usable()) return;
    Primary_Item_ID = id;
    // Items created before this box were enabled for want of a known primary item, so the others
    // are switched off now. Items created later are compared with the ID in Create_Item_Stream.
    for (auto& [key, record] : Tracks)
        if (key != id) record.Enabled = false;
}

// Makes the current item's Video stream the last stream, reusing the one it has, so that several
// properties of one item fill a single stream.
void File_Mpeg4::Select_Item_Stream() {
    const Mpeg4_Track& item = Track(Track_ID_Current);
    if (item.Stream_Kind == StreamKind::Video) {
        Last_Stream_Kind = StreamKind::Video;
        Last_Stream_Position = item.Stream_Pos;
        return;
    }
    Create_Item_Stream();
}

void File_Mpeg4::Create_Item_Stream() {
    Mpeg4_Track& item = Track(Track_ID_Current);
    Create_Stream(StreamKind::Video);
    item.Stream_Kind = StreamKind::Video;
    // The position is read right after the creation, before another stream can become the last
    // one.
    item.Stream_Pos = Last_Stream_Position;
    // While the primary ID is still 0xFFFFFFFF every new item is enabled; Box_pitm later disables
    // the ones that do not match.
    if (Primary_Item_ID == 0xFFFFFFFF || Primary_Item_ID == Track_ID_Current) item.Enabled = true;
    item.Is_Item = true;
    Fill_Field_By_Name(StreamKind::Video, item.Stream_Pos, "ID", vosk::Make_WideString_Int64u(Track_ID_Current), true);
    Fill_Item_Format(item);
}

void File_Mpeg4::Fill_Item_Format(const Mpeg4_Track& item) {
    // A format name set on the item wins. Without one, the item type is looked up as a
    // four-character code, and a type of 0 leaves the format unfilled.
    if (item.Item_Format_Name) {
        Fill_Field_By_Name(StreamKind::Video, item.Stream_Pos, "Format",
                           vosk::WideString().Decode_Utf8(item.Item_Format_Name), true);
    } else if (item.Item_Type != 0) {
        Apply_CodecID_Table(vosk::WideString().Format_Code4(item.Item_Type), StreamKind::Video, item.Stream_Pos,
                            Global_Config::Container_Mpeg4);
    }
    if (item.Item_Protected) Fill_Field_By_Name(StreamKind::Video, item.Stream_Pos, "Encrypted", u"Yes");
}

} // namespace orbicle
