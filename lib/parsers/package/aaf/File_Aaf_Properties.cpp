// AAF property sets: a head (a byte-order mark and a count), an index of (key, flags, size) entries, then the values
// back to back. Every stream is read this way, whatever it holds; key 0x4001 ("NetworkLocator") names a media file.
#include "parsers/package/aaf/File_Aaf.h"

#include "framework/Referenced_Source.h"

#include <vector>

namespace orbicle {

namespace {

// Walks one property stream from start to end: it reads the whole index into two parallel lists,
// then takes the values in index order, because a value carries no key or size of its own. A
// stream assembled in memory is swapped in by saving the reader's buffer and element state, which
// is put back before the method ends. Apart from a media locator, which becomes a referenced
// source, the values are passed over.
constexpr std::uint16_t Key_NetworkLocator = 0x4001;
// Three 16-bit fields: with 20 bytes left, at most 3 entries fit.
constexpr std::uint64_t Index_Entry_Size = 6;

// Null means the key has no label; the element then stays unlabelled but its value is still
// consumed.
const char* Property_Label(std::uint16_t key) {
    switch (key) {
    case 1:
        return "MetaDictionary";
    case 2:
        return "Header";
    case 3:
        return "ClassDefinitions";
    case 4:
        return "TypeDefinitions";
    case 5:
        return "Identification";
    case 6:
        return "Name";
    case 7:
        return "MetaDefinition";
    case 8:
        return "ParentClass";
    case 9:
        return "Properties";
    case 10:
        return "IsConcrete";
    case 11:
        return "Type";
    case 12:
        return "IsOptional";
    case 13:
        return "LocalIdentification";
    case 14:
        return "IsUniqueIdentifier";
    case 15:
        return "Size";
    case 0x3D02:
        return "Locked";
    case Key_NetworkLocator:
        return "NetworkLocator";
    default:
        return nullptr;
    }
}

} // namespace

void File_Aaf::Parse_Property_Stream() {
    // Stream_Index must already select an existing entry of Streams.
    Aaf_Stream& stream = *Streams[Stream_Index];

    // An assembled stream is read as the current element in place of the sector.
    const bool swapped = stream.Data != nullptr;
    const std::uint8_t* const saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_source_offset = Source_Offset;
    const std::uint64_t saved_data_size = Element_Data_Size;
    const std::uint64_t saved_read = Element_Read_Offset;
    if (swapped) {
        Buffer_Data = stream.Data.get();
        Buffer_Length = stream.Data_Capacity;
        Buffer_Cursor = 0;
        // Positions count on from the stream's first sector, or from 0 when it lists none.
        Source_Offset = stream.Sector_Offsets.empty() ? 0 : stream.Sector_Offsets[0];
        Element_Data_Size = stream.Size;
        Element_Read_Offset = 0;
    }
    if (Trace_Active) {
        Trace_ElementInfo_Add_UInt64(stream.Entry_Number);
        Trace_ElementInfo_Add_WideString(stream.Name);
    }

    std::uint16_t count = 0;
    Skip_UInt16_LE("0x204C?");
    Read_UInt16_LE(count, "Count");
    // The index cannot hold more entries than the bytes left.
    std::uint64_t entries = count;
    // Must come before the reserve calls, so that a count larger than the stream can hold does not
    // size the lists.
    Clamp_Count_To_Element(entries, Getter_Bytes_Left(), Index_Entry_Size, "Count");
    std::vector<std::uint16_t> keys, sizes;
    keys.reserve(entries);
    sizes.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::uint16_t key = 0, size = 0;
        Read_UInt16_LE(key, "Key");
        Skip_UInt16_LE("Flags?");
        Read_UInt16_LE(size, "Size");
        keys.push_back(key);
        sizes.push_back(size);
    }

    // Values start right after the index: with 3 entries that is byte 4 + 3 * 6 = 22.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Push_Element();
        Property_Size = sizes[i];
        const std::uint16_t key = keys[i];
        if (const char* label = Property_Label(key)) Label_Element(label);
        switch (key) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 9:
            Skip_Text_UTF16LE(Property_Size, "Data");
            break;
        case 5:
        case 11:
            Skip_UInt64_LE("Part2");
            Skip_UInt64_LE("Part1");
            break;
        case 8:
            // A reference takes 5 + 8 + 8 = 21 bytes.
            Skip_Bytes(5, "WeakReference");
            Skip_UInt64_LE("Part2");
            Skip_UInt64_LE("Part1");
            break;
        case 10:
        case 12:
        case 14:
        case 15:
        case 0x3D02:
            Skip_UInt8("Data");
            break;
        case 13:
            Skip_UInt16_LE("Data");
            break;
        case Key_NetworkLocator: {
            vosk::WideString locator;
            Read_Text_UTF16LE(Property_Size, locator, "Data");
            auto source = std::make_unique<Referenced_Source>();
            source->Append_Path(locator);
            // The resolver takes ownership; without one the source is dropped here, the text
            // having been consumed either way.
            if (Resolver) Resolver->Add_Source(std::move(source));
            break;
        }
        default:
            Skip_Bytes(Property_Size, "Unknown");
            break;
        }
        Pop_Element();
    }

    if (swapped) {
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Source_Offset = saved_source_offset;
        Element_Data_Size = saved_data_size;
        Element_Read_Offset = saved_read;
        // Freed only once Buffer_Data points back at the sector, since until then it pointed into
        // this memory.
        stream.Data.reset();
        stream.Data_Capacity = 0;
        // Replaces the read offset restored above: with the outer size back in place, the sector's
        // element counts as read to its end.
        Element_Read_Offset = Element_Data_Size;
    }
}

} // namespace orbicle
