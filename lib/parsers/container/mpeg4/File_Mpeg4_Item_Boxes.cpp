// The item boxes of a HEIF or AVIF image file (ISO/IEC 23008-12, ISO/IEC 14496-12 8.11): the item list, the item
// locations and the item data box, the item references, the property associations and the image properties.
// Items become track records keyed by their ID; an image item gets a Video stream when its first property applies
// to it (or at the finishing), a metadata item (Exif, XMP) a parser whose fields go to the General stream.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mpeg4/Mpeg4_Image_Names.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Names for one reference type. A reference is recorded at both ends, so each row carries a label
// for the referring item and another for the item referred to.
struct Reference_Names {
    std::uint32_t Code;
    const char* Label;
    const char* From_Name; // added to the item that refers
    const char* To_Name;   // added to each item referred to
};

// Searched by Box_iref_xxxx with the code of the reference box. A code without a row gets the
// generic names "Reference for" and "Reference".
constexpr Reference_Names Reference_Table[] = {
    {Four_CC("auxl"), "Auxiliary", "Auxiliary for", "Auxiliary"},
    {Four_CC("cdsc"), "Content Describes", "Describes for", "Describes"},
    {Four_CC("dimg"), "Derived Image", "Derived from", "Derived"},
    {Four_CC("iloc"), "Item Location", "Location for", "Location"},
    {Four_CC("thmb"), "Thumbnails", "Thumbnail for", "Thumbnail"},
};

struct Item_Type_Name {
    std::uint32_t Code;
    const char* Name;
};

// Format names for image item types that are not codecs. Box_infe leaves Item_Format_Name null for
// a type without a row.
constexpr Item_Type_Name Image_Type_Names[] = {
    {Four_CC("dimg"), "Derived Image"},
    {Four_CC("grid"), "Grid"},
    {Four_CC("iden"), "Identity"},
    {Four_CC("iovl"), "Image Overlay"},
    {Four_CC("tmap"), "ISO 21496-1 Gain map metadata"},
};

} // namespace

// Reads just the fields ahead of the child boxes. The count is 16 bits wide in version 0 and 32
// bits in version 1; it is skipped because the children are walked as boxes, not counted.
void File_Mpeg4::Box_iinf() {
    Label_Element("Item Information");
    if (Wait_For_Leading_Bytes(4)) return;
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    if (version == 0)
        Skip_UInt16_BE("entry-count");
    else
        Skip_UInt32_BE("entry-count");
    // The entries are the "infe" children; the items get their streams as their properties apply.
}

// Turns one item entry into a track record, or into a metadata parser for Exif and XMP. Entries of
// version 0 and 1 are left without a record. The parsers made here are what Feed_Idat_Extents
// looks for later, so an entry has to be read before its item data is fed.
void File_Mpeg4::Box_infe() {
    Label_Element("Item Information Entry");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 3)) return;
    if (version < 2) return;
    std::uint32_t id = 0;
    // Version 2 stores a 16-bit item ID and version 3 a 32-bit one; the protection index that
    // follows is 16 bits in both.
    if (version == 2) {
        std::uint16_t short_id = 0;
        Read_UInt16_BE(short_id, "item_ID");
        id = short_id;
    } else {
        Read_UInt32_BE(id, "item_ID");
    }
    Trace_FieldInfo_Add_Text(("item_ID " + std::to_string(id)).c_str());
    std::uint16_t protection = 0;
    Read_UInt16_BE(protection, "protection_index");
    std::uint32_t type = 0;
    Read_CharCode4(type, "item_type");
    Read_Item_Text("item_name");
    vosk::WideString content_type;
    if (type == Four_CC("mime")) {
        content_type = Read_Item_Text("content_type");
        if (Element_Read_Offset < Element_Data_Size) Skip_UInt8("zero");
        if (Element_Read_Offset < Element_Data_Size) Read_Item_Text("content_encoding");
    } else if (type == Four_CC("uri ")) {
        Read_Item_Text("item_uri_type");
    }
    // Checked before the first write to a member, so an entry that ran out of bytes leaves no
    // half-filled item behind.
    if (!Is_Element_Usable()) return;

    // Start_Metadata_Item and the code that selects the item's stream work on Track_ID_Current, so
    // it is set before either is called.
    Track_ID_Current = id;
    if (type == Four_CC("Exif") || (type == Four_CC("mime") && content_type == u"application/rdf+xml")) {
        Start_Metadata_Item(type == Four_CC("Exif") ? Make_Exif_Parser(true) : Make_Xmp_Parser());
        return;
    }
    // Other MIME and URI items are not images: they get neither a parser nor the item marks below.
    if (type == Four_CC("mime") || type == Four_CC("uri ")) return;

    Mpeg4_Track& item = Track(id);
    item.Is_Item = true;
    item.Item_Type = type;
    item.Item_Format_Name = nullptr;
    for (const Item_Type_Name& entry : Image_Type_Names)
        if (entry.Code == type) item.Item_Format_Name = entry.Name;
    item.Item_Protected = protection != 0;
    // The gain map metadata is parsed from the item's own payload. When that payload is already
    // known to lie in the item data box, the media data need not be read for it; otherwise
    // Media_Data_Wanted asks for them. The cast matches the 16-bit IDs that Box_iloc stores as
    // keys.
    if (type == Four_CC("tmap")) {
        if (std::unique_ptr<File__Analyze> gain_map = Make_GainMap_Parser(true)) {
            Start_Sub_Parser(gain_map.get());
            item.Parsers.push_back(std::move(gain_map));
            if (Idat_Extents.count(static_cast<std::uint16_t>(id)) == 0) Media_Data_Wanted = true;
        }
    }
    // The item already has its Video stream if a property was applied before this entry was read,
    // so the format is filled in now that the type is known.
    if (item.Stream_Kind == StreamKind::Video) {
        Select_Item_Stream();
        Fill_Item_Format(item);
    }
}

// Reads a string that ends at a zero byte or at the end of the box. With 5 bytes left holding
// "Exif" and a zero, length is 4 and the zero is skipped too; without a zero, length equals left
// and nothing more is skipped.
vosk::WideString File_Mpeg4::Read_Item_Text(const char* name) {
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    const std::uint64_t length = Count_Bytes_Before_Nul(left);
    vosk::WideString text;
    Read_Text_UTF8(length, text, name);
    if (length < left) Skip_UInt8("zero");
    return text;
}

// Attaches a metadata parser to the current item and directs it to the first General stream. A
// null parser changes nothing, so media data are not requested for an item that nothing could
// parse.
void File_Mpeg4::Start_Metadata_Item(std::unique_ptr<File__Analyze> parser) {
    if (!parser) return;
    Mpeg4_Track& item = Track(Track_ID_Current);
    // Started through the raw pointer before the move below, because parser is null once the item
    // owns the object.
    Start_Sub_Parser(parser.get());
    item.Parsers.push_back(std::move(parser));
    item.Stream_Kind = StreamKind::General;
    item.Stream_Pos = 0;
    Media_Data_Wanted = true;
}

// Records where the payload of each item lies. Extents inside the item data box go to
// Idat_Extents, the others into the item's track record as chunk offsets. Sizes are summed per
// item in both cases.
void File_Mpeg4::Box_iloc() {
    Label_Element("Item Location");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint8_t offset_size = 0, length_size = 0, base_offset_size = 0, index_size = 0;
    std::uint16_t item_count = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, offset_size, "offset_size");
    Read_Bits_UInt8(4, length_size, "length_size");
    Read_Bits_UInt8(4, base_offset_size, "base_offset_size");
    if (version == 1)
        Read_Bits_UInt8(4, index_size, "index_size");
    else
        Skip_Bits_UInt8(4, "reserved");
    Read_Bits_UInt16(16, item_count, "item_count");
    const std::pair<std::uint8_t, const char*> sizes[] = {{offset_size, "Invalid offset_size"},
                                                          {length_size, "Invalid length_size"},
                                                          {base_offset_size, "Invalid base_offset_size"},
                                                          {index_size, "Invalid index_size"}};
    // Each size is a byte count from a 4-bit field, so it can be as high as 15, while the values
    // are read into 64 bits. Above 8 the box is rejected, and bit reading is ended first so that
    // the reader is not left in bit mode.
    for (const auto& [size, message] : sizes) {
        if (size > 8) {
            End_BitReading();
            Mark_Data_Untrusted(message);
            return;
        }
    }

    const auto bits_left = [this] { return Bit_Reader.Bits_Remaining; };
    std::uint64_t items = item_count;
    // Six bytes is the smallest item: ID, data reference index and extent count at 2 bytes each,
    // with no base offset and no extents. This keeps a false count from driving the loop far past
    // the box.
    Clamp_Count_To_Element(items, bits_left() / 8, 6, "item_count");
    // Bits taken by one extent. With 4-byte offsets and lengths and no index it is 8 * (0 + 4 + 4)
    // = 64. It is 0 when all three sizes are 0, and the extent count is then left as read.
    const std::uint64_t extent_bits = 8U * (index_size + offset_size + length_size);
    for (std::uint64_t i = 0; i < items; ++i) {
        Push_Element_Named("item");
        std::uint16_t id = 0;
        Read_Bits_UInt16(16, id, "item_ID");
        Trace_FieldInfo_Add_Text(("item_ID " + std::to_string(id)).c_str());
        std::uint8_t method = 0;
        if (version == 1) {
            Skip_Bits_UInt16(12, "reserved");
            Read_Bits_UInt8(4, method, "construction_method");
        }
        Skip_Bits_UInt16(16, "data_reference_index");
        std::uint64_t base_offset = 0;
        if (base_offset_size != 0) Read_Bits_UInt64(base_offset_size * 8, base_offset, "base_offset");
        std::uint16_t extent_count_read = 0;
        Read_Bits_UInt16(16, extent_count_read, "extent_count");
        std::uint64_t extent_count = extent_count_read;
        if (extent_bits != 0) Clamp_Count_To_Element(extent_count, bits_left(), extent_bits, "extent_count");
        for (std::uint64_t e = 0; e < extent_count; ++e) {
            Push_Element_Named("extent");
            if (index_size != 0) Skip_Bits_UInt64(index_size * 8, "extent_index");
            std::uint64_t offset = 0, length = 0;
            if (offset_size != 0) Read_Bits_UInt64(offset_size * 8, offset, "extent_offset");
            if (length_size != 0) Read_Bits_UInt64(length_size * 8, length, "extent_length");
            Pop_Element();
            // Going on instead of leaving the loop keeps the element levels balanced, while values
            // read past the end are not recorded.
            if (!Is_Element_Usable()) continue;
            // Construction method 1 counts offsets from the start of the item data payload, not
            // from the start of the file, so these extents are kept apart from the chunk offsets.
            if (method == 1) {
                auto& extent = Idat_Extents[id];
                if (offset_size != 0) extent.first = base_offset + offset;
                if (length_size != 0) extent.second = length;
            } else if (offset_size != 0) {
                // With a base offset of 1000 and an extent offset of 24, the chunk is recorded at
                // 1024.
                Track(id).Chunk_Offsets.push_back(base_offset + offset);
            }
            if (length_size != 0) {
                Mpeg4_Track& item = Track(id);
                item.Stream_Size += length;
                item.Sample_Size_Constant = length;
                item.Sample_To_Chunk.emplace_back(1, 1);
            }
        }
        Pop_Element();
    }
    End_BitReading();

    if (!Idat_Saved_Payload.empty() && !Idat_Extents.empty()) {
        // The item data came first: it is read now, as it would have been at its own box.
        const std::vector<std::uint8_t> payload = std::move(Idat_Saved_Payload);
        Feed_Idat_Extents(payload.data(), payload.size());
    }
    // A payload kept while no extent pointed into it has no further use once the locations are
    // known.
    Idat_Saved_Payload.clear();
}

// The item data box may come before or after the item locations. Without known extents its payload
// is copied, since the buffer moves on, and Box_iloc feeds the copy later; otherwise the extents
// are fed straight from the buffer.
void File_Mpeg4::Box_meta_idat() {
    Label_Element("Item data");
    const std::uint64_t end = Get_Element_End_In_Buffer();
    const std::uint64_t size = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    if (Idat_Extents.empty()) {
        Idat_Saved_Payload.assign(payload, payload + size);
        Skip_Box_Rest("(Waiting, need iloc atom)");
        return;
    }
    Feed_Idat_Extents(payload, size);
    Skip_Box_Rest("Data");
}

// Gives each located item its slice of the item data and finishes its parsers, as the slice is
// their whole input. Offsets count from payload. Items without a track record are passed over, and
// those without parsers receive nothing.
void File_Mpeg4::Feed_Idat_Extents(const std::uint8_t* payload, std::uint64_t size) {
    for (const auto& [id, extent] : Idat_Extents) {
        const auto found = Tracks.find(id);
        const auto [offset, length] = extent;
        // Written as a subtraction so that a huge length cannot wrap the sum. With size 100 and
        // offset 90, a length of 20 exceeds the 10 bytes left and the extent is skipped.
        if (found == Tracks.end() || offset > size || length > size - offset) continue;
        Push_Element_Named(std::to_string(id).c_str());
        for (const std::unique_ptr<File__Analyze>& parser : found->second.Parsers) {
            Feed_Sub_Parser(parser.get(), payload + offset, length);
            Start_And_Finish_Sub_Parser(parser.get());
        }
        Pop_Element();
    }
    // Emptied so that the same extents are not fed a second time; Box_meta_idat also takes an
    // empty map to mean that no location is known.
    Idat_Extents.clear();
}

// Handles every type of reference box; the type is the code of the box itself. Each reference is
// stored in both directions: a thumbnail 2 of item 1 gives item 2 "Thumbnail for" 1 and item 1
// "Thumbnail" 2.
void File_Mpeg4::Box_iref_xxxx() {
    const std::uint32_t type = static_cast<std::uint32_t>(Current_Element_Code);
    const char* from_name = "Reference for";
    const char* to_name = "Reference";
    for (const Reference_Names& entry : Reference_Table) {
        if (entry.Code != type) continue;
        Label_Element(entry.Label);
        from_name = entry.From_Name;
        to_name = entry.To_Name;
    }
    // Version 1 of the enclosing reference box widens the item IDs from 16 to 32 bits. The count
    // stays at 16 bits.
    const bool wide = Stsd_Iref_Version == 1;
    const auto read_id = [this, wide](const char* name) {
        if (wide) {
            std::uint32_t id = 0;
            Read_UInt32_BE(id, name);
            return id;
        }
        std::uint16_t id = 0;
        Read_UInt16_BE(id, name);
        return static_cast<std::uint32_t>(id);
    };
    const std::uint32_t from = read_id("from_item_ID");
    std::uint16_t count_read = 0;
    Read_UInt16_BE(count_read, "ref_count");
    std::uint64_t count = count_read;
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    Clamp_Count_To_Element(count, left, wide ? 4 : 2, "ref_count");
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint32_t to = read_id("to_item_ID");
        // Checked between the read and the writes, so an ID read past the end does not create a
        // reference.
        if (!Is_Element_Usable()) break;
        Track(from).References_By_Name[from_name].push_back(to);
        Track(to).References_By_Name[to_name].push_back(from);
        // Derived images also keep their inputs in file order, apart from the named references
        // used for display.
        if (type == Four_CC("dimg")) Track(from).Derived_From_Items.push_back(to);
    }
    if (type == Four_CC("thmb") && Is_Element_Usable()) Track(from).Item_Infos["Type"] = u"Thumbnail";
}

// ---------------------------------------------------------------------------------------------------------------
// Item properties

void File_Mpeg4::Box_ipma() {
    // The box lists the properties of each item, while the properties need the items they apply
    // to, so the relation is stored inverted. If item 5 has associations 1 and 3, then
    // Item_Property_Lists[0] and Item_Property_Lists[2] both receive 5.
    Label_Element("Item Property Association");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t entries_read = 0;
    Read_UInt32_BE(entries_read, "entry-count");
    std::uint64_t entries = entries_read;
    const auto bytes_left = [this] {
        return Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    };
    Clamp_Count_To_Element(entries, bytes_left(), 2, "entry-count");
    // Flag bit 0 selects the size of an association: one "essential" bit plus a 15-bit index (2
    // bytes), or plus a 7-bit index (1 byte).
    const bool wide = (flags & 1) != 0;
    for (std::uint64_t e = 0; e < entries; ++e) {
        Push_Element_Named("entry");
        std::uint16_t id = 0;
        Read_UInt16_BE(id, "item_ID");
        std::uint8_t associations = 0;
        Read_UInt8(associations, "association_count");
        Clamp_Count_To_Element_8(associations, bytes_left(), wide ? 2 : 1, "association_count");
        for (std::uint8_t a = 0; a < associations; ++a) {
            Push_Element_Named("association");
            Begin_BitReading();
            Skip_Bit_Flag("essential");
            std::uint16_t index = 0;
            Read_Bits_UInt16(wide ? 15 : 7, index, "property_index");
            End_BitReading();
            Pop_Element();
            // Property indexes count from 1 and 0 means no property; letting 0 through would make
            // the index - 1 below wrap around.
            if (index == 0 || !Is_Element_Usable()) continue;
            if (Item_Property_Lists.size() < index) Item_Property_Lists.resize(index);
            std::vector<std::uint32_t>& list = Item_Property_Lists[index - 1U];
            // An ID is kept once per property, otherwise a repeated association would apply the
            // property to the item twice.
            if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        }
        Pop_Element();
    }
    if (!Is_Element_Usable()) return;
    // Tiles are left out before any kept property is applied, because applying one selects a
    // stream for the item. Finding them takes both the references and the primary item; without
    // these no item is excluded.
    Excluded_Items.clear();
    if (Iref_Seen && Primary_Item_ID != 0xFFFFFFFF) {
        Grid_Tile_Sets sets;
        Find_Hidden_Tiles(sets);
        Excluded_Items = sets.Skipped_Tiles;
    }
    // The property container was met before the associations, so its properties could not be
    // assigned until now.
    if (!Ipco_Saved_Payload.empty()) Parse_Saved_Properties();
}

void File_Mpeg4::Parse_Saved_Properties() {
    // The kept property container is read as the children of a container standing where this box stands; the
    // buffer, the positions and this box's level come back afterwards.
    const std::vector<std::uint8_t> payload = std::move(Ipco_Saved_Payload);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; Box_ipma tests
    // it to decide whether properties are pending.
    Ipco_Saved_Payload.clear();
    const std::uint64_t depth = Element_Depth;
    const std::uint64_t box_code = Element_Stack[depth].Code;
    const std::uint64_t box_end = Element_Stack[depth].End_Offset;
    const Element_Level parent_flags = Element_Stack[depth - 1];
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset = Source_Offset;
    const std::uint64_t saved_data_size = Element_Data_Size;
    const std::uint64_t saved_header = Header_Size;
    const std::uint64_t saved_consumed = Bytes_Consumed_Total;

    // This box's level is replaced, not nested: the container takes the same depth, which is why
    // the loop below can compare Element_Depth with depth.
    Pop_Element();
    Push_Element_Named("Item Property Container (parsing)");
    Element_Stack[Element_Depth].Code = Four_CC("ipco");
    // Source_Offset and Buffer_Cursor become 0 below, so positions count from the start of the
    // payload and its size is also its end.
    Element_Stack[Element_Depth].End_Offset = payload.size();
    Element_Stack[Element_Depth].Extent_Complete = true;
    // Buffer_Data now points into the local payload and must be set back before this method
    // returns and the vector is destroyed.
    Buffer_Data = payload.data();
    Buffer_Length = payload.size();
    Buffer_Cursor = 0;
    Source_Offset = 0;
    Element_Read_Offset = 0;
    Element_Data_Size = payload.size();
    // Property_Index selects the entry of Item_Property_Lists, so it has to start again at the
    // first property of the container.
    Property_Index = 0;
    // Also stops when a step fails or leaves the cursor in place, so a damaged box cannot keep the
    // loop running forever.
    while (Buffer_Cursor < Buffer_Length && Element_Depth == depth) {
        const std::uint64_t cursor = Buffer_Cursor;
        if (!Run_Element_Step() || Buffer_Cursor == cursor) break;
    }
    // Closes whatever levels the kept boxes left open, then the container itself, which leaves the
    // parent on top.
    while (Element_Depth >= depth)
        Pop_Element();
    // What the kept boxes were found to be does not change the state of the boxes around them.
    Element_Stack[depth - 1].Waiting = parent_flags.Waiting;
    Element_Stack[depth - 1].Untrusted = parent_flags.Untrusted;

    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Source_Offset = saved_offset;
    Bytes_Consumed_Total = saved_consumed;
    // A jump requested by a kept box would refer to positions in the payload, not in the file.
    Goto_Offset = No_Value;
    Payload_Has_Children = false;
    // Rebuilds the level of the association box that was popped above. Its read offset is then put
    // at its end, so the box counts as fully read.
    Push_Element();
    Element_Stack[Element_Depth].Code = box_code;
    Element_Stack[Element_Depth].End_Offset = box_end;
    Element_Stack[Element_Depth].Extent_Complete = true;
    Element_Data_Size = saved_data_size;
    Element_Read_Offset = saved_data_size;
    Header_Size = saved_header;
}

// Runs apply once for each item that has the current property, with that item's stream selected. A
// property that no association reaches, or whose items are all excluded, has no effect, so callers
// that let apply read the box skip its rest themselves.
void File_Mpeg4::Apply_Item_Property(const std::function<void()>& apply) {
    if (!Is_Element_Usable() || Property_Index >= Item_Property_Lists.size()) return;
    const std::uint64_t start = Element_Read_Offset;
    const std::uint64_t code = Current_Element_Code;
    const std::vector<std::uint32_t> items = Item_Property_Lists[Property_Index];
    for (const std::uint32_t id : items) {
        if (Excluded_Items.count(id) != 0) continue;
        Track_ID_Current = id;
        Select_Item_Stream();
        // Put back for each item because apply may read the box itself, as the colour and HEVC
        // handlers do; the second item would otherwise start where the first one stopped.
        Element_Read_Offset = start;
        Current_Element_Code = code;
        apply();
    }
}

// Stores the kind of auxiliary image under "Type", the same entry that a thumbnail reference sets.
// A type with a known name is shown by that name, any other by the text read; an empty type adds
// nothing.
void File_Mpeg4::Box_auxC() {
    Label_Element("Image Properties for Auxiliary Images");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    const vosk::WideString type = Read_Item_Text("aux_type");
    Skip_Box_Rest("aux_subtype");
    if (type.empty()) return;
    vosk::WideString name = type;
    if (const char* known = Get_Auxiliary_Type_Name(type.Encode_Utf8())) name = vosk::WideString().Decode_Utf8(known);
    Trace_FieldInfo_Add_WideString(vosk::WideString(name));
    Apply_Item_Property([this, &name] { Track(Track_ID_Current).Item_Infos["Type"] = name; });
}

void File_Mpeg4::Box_ipco_colr() {
    std::uint32_t type = 0;
    const std::uint64_t size = Element_Data_Size;
    // Peeking leaves the read offset at the start, so Box_stsd_xxxx_colr can read the type again
    // for each item.
    if (size > 4) Peek_UInt32_BE(type);
    if (type != Four_CC("prof")) {
        Apply_Item_Property([this] { Box_stsd_xxxx_colr(); });
        Skip_Box_Rest("Data");
        return;
    }
    // The profile is read once; its fields go to every associated item.
    Label_Element("Color Parameter");
    Read_CharCode4(type, "Color parameter type");
    // The parser is fed and finished before any item is visited. It stays alive until this method
    // returns, so the lambda can hold it by reference.
    std::unique_ptr<File__Analyze> icc = Make_Icc_Parser(StreamKind::Video);
    if (!icc) {
        Skip_Box_Rest("ICC profile");
        return;
    }
    Start_Sub_Parser(icc.get());
    Feed_Element_Rest_To_Sub_Parser(icc.get());
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(icc.get());
    Apply_Item_Property([this, &icc] {
        if (icc->Count_Streams(StreamKind::Video) != 0) Import_Stream(*icc, StreamKind::Video, 0, Last_Stream_Position);
    });
    Element_Read_Offset = Element_Data_Size;
}

// The configuration is parsed again for each item, since each has its own parsers. They are
// finished right after it.
void File_Mpeg4::Box_ipco_hvcC() {
    Apply_Item_Property([this] {
        Stsd_Entry_Index = 0;
        Box_stsd_xxxx_hvcC();
        for (const std::unique_ptr<File__Analyze>& parser : Track(Track_ID_Current).Parsers)
            Finish_Sub_Parser(parser.get());
    });
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_imir() {
    Label_Element("ImageMirror");
    std::uint8_t axis = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(7, "reserved");
    Read_Bits_UInt8(1, axis, "axis");
    End_BitReading();
    Apply_Item_Property([this, axis] {
        Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Mirror", axis != 0 ? u"Horizontal" : u"Vertical");
    });
}

void File_Mpeg4::Box_irot() {
    Label_Element("Image Rotation");
    std::uint8_t angle = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(6, "reserved");
    Read_Bits_UInt8(2, angle, "angle");
    End_BitReading();
    // The angle counts quarter turns anticlockwise, hence the minus sign: 1 gives -90 and 3 gives
    // -270.
    const std::int32_t rotation = -90 * static_cast<std::int32_t>(angle);
    Apply_Item_Property([this, rotation] {
        Fill_Field_By_Name_Int32(StreamKind::Video, Last_Stream_Position, "Rotation", rotation);
        // An angle of 0 is still stored as the number 0, but gets no display text.
        if (rotation != 0) {
            vosk::WideString text = vosk::Make_WideString_Int32s(rotation);
            text += u"\u00B0";
            Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Rotation/String", text);
        }
    });
}

// The size is read once and written to each associated item. A zero dimension is treated as
// unknown and not written.
void File_Mpeg4::Box_ispe() {
    Label_Element("Image Spatial Extents");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t width = 0, height = 0;
    Read_UInt32_BE(width, "image_width");
    Read_UInt32_BE(height, "image_height");
    Apply_Item_Property([this, width, height] {
        if (width != 0) Fill_Field_By_Name_UInt32(StreamKind::Video, Last_Stream_Position, "Width", width, 10, true);
        if (height != 0) Fill_Field_By_Name_UInt32(StreamKind::Video, Last_Stream_Position, "Height", height, 10, true);
    });
}

// A bit depth is reported when the channels agree. Depths 8, 8, 8 collapse to one set entry and
// give 8; 10, 8, 8 leave two entries and nothing is written, as is the case with no channels.
void File_Mpeg4::Box_pixi() {
    Label_Element("Pixel Information");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint8_t channels = 0;
    Read_UInt8(channels, "num_channels");
    std::set<std::uint8_t> depths;
    for (std::uint8_t c = 0; c < channels && Is_Element_Usable(); ++c) {
        std::uint8_t depth = 0;
        Read_UInt8(depth, "bits_per_channel");
        // A value read past the end is not a depth; adding it could make equal channels look
        // different.
        if (Is_Element_Usable()) depths.insert(depth);
    }
    if (depths.size() != 1) return;
    const std::uint8_t depth = *depths.begin();
    Apply_Item_Property(
        [this, depth] { Fill_Field_By_Name_UInt8(StreamKind::Video, Last_Stream_Position, "BitDepth", depth); });
}

} // namespace orbicle
