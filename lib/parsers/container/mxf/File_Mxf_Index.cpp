// Index table segments (SMPTE ST 377-1, index tables): a constant byte count per edit unit, or one entry per edit
// unit with its stream offset and picture-type flags. The clip cutting and the seeks turn edit units into byte
// positions with them.
#include "parsers/container/mxf/File_Mxf.h"

#include <algorithm>

namespace orbicle {

namespace {

// Index entry: Temporal Offset, Key-Frame Offset, Flags (1 byte each) and Stream Offset (8 bytes), then the slice
// offsets (4 bytes each) and the position table (8 bytes each).
constexpr std::uint64_t Index_Entry_Fixed_Size = 11;
// One byte of PosTableIndex, one of Slice and four of Element Delta, as the 0x3F09 case reads
// them.
constexpr std::uint64_t Delta_Entry_Size = 6;

} // namespace

// True when the arithmetic on this segment could wrap. Clip_Piece_Size calls this before it
// multiplies IndexDuration by EditUnitByteCount unchecked, so both bounds below must hold first.
bool Mxf_Index_Segment::Unusable() const {
    if (IndexStartPosition < 0) return true;
    const auto start = static_cast<std::uint64_t>(IndexStartPosition);
    // Subtracting from the limit, instead of adding start and duration, keeps the test itself from
    // wrapping.
    if (IndexDuration > No_Value - start) return true;
    // The zero test comes first because it guards the division; a segment with a byte count of 0
    // has no product to bound.
    return EditUnitByteCount != 0 && IndexDuration > No_Value / EditUnitByteCount;
}

// Handles one local tag per call. State lasts between calls in Index_Segments.back(), the skipping
// flag and the two entry-size counts, so the tags of a set build up one record.
void File_Mxf::Parse_IndexTableSegment() {
    // The first tag of a set opens its record; a segment already read (the parser came back to its partition) is
    // skipped whole.
    if (Element_Read_Offset == 4) {
        IndexTableSegment_Skipping = false;
        const std::uint64_t value_offset = Source_Offset + Buffer_Cursor;
        // This offset identifies the segment when its partition is read again. It stops at 0 so
        // that the subtraction cannot wrap.
        const std::uint64_t key_offset = value_offset >= Header_Size ? value_offset - Header_Size : 0;
        const bool known =
            std::any_of(Index_Segments.begin(), Index_Segments.end(),
                        [&](const Mxf_Index_Segment& segment) { return segment.SegmentOffset == key_offset; });
        if (known)
            IndexTableSegment_Skipping = true;
        else {
            // The record is stored before its fields are known; later tags fill it in place
            // through back().
            Mxf_Index_Segment segment;
            segment.SegmentOffset = key_offset;
            Index_Segments.push_back(segment);
            ++IndexTableSegment_Count;
        }
    }
    // The empty test protects back() below when a tag arrives and no record was opened.
    if (IndexTableSegment_Skipping || Index_Segments.empty()) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }

    Mxf_Index_Segment& segment = Index_Segments.back();
    // These readers go through a local value and assign it after the usability test, so a failed
    // read leaves the field as it was.
    const auto data_32 = [this](std::uint32_t& out) {
        Label_Local_Tag();
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Data");
        if (Trace_Active && Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt32(value);
        if (Is_Element_Usable()) out = value;
    };
    // Reads 8 bits into a 32-bit member, which keeps SliceCount and PosTableCount at 255 or less.
    const auto data_8 = [this](std::uint32_t& out) {
        Label_Local_Tag();
        std::uint8_t value = 0;
        Read_UInt8(value, "Data");
        if (Trace_Active && Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt8(value);
        if (Is_Element_Usable()) out = value;
    };
    const auto data_64 = [this](std::uint64_t& out) {
        Label_Local_Tag();
        std::uint64_t value = 0;
        Read_UInt64_BE(value, "Data");
        if (Trace_Active && Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt64(value);
        if (Is_Element_Usable()) out = value;
    };

    switch (Current_Local_Tag) {
    case 0x3F05: {
        std::uint32_t count = segment.EditUnitByteCount;
        data_32(count);
        if (Is_Element_Usable()) {
            segment.EditUnitByteCount = count;
            if (count != 0) ++IndexTableSegment_CBR_Count;
        }
        break;
    }
    case 0x3F06:
        data_32(segment.IndexSID);
        break;
    case 0x3F07:
        data_32(segment.BodySID);
        break;
    case 0x3F08:
        // Kept in the parser, not in the segment: an entry array is sized with the counts held at
        // the moment it is read.
        data_8(SliceCount);
        break;
    case 0x3F0E:
        data_8(PosTableCount);
        break;
    case 0x3F09: {
        Label_Local_Tag();
        std::uint32_t count = 0, length = 0;
        Read_UInt32_BE(count, "NDE");
        Read_UInt32_BE(length, "Length");
        std::uint64_t entries = count;
        Clamp_Count_To_Element(entries, Getter_Bytes_Left(), Delta_Entry_Size, "NDE");
        // A partial entry is left unread: with 15 bytes left, two entries of 6 are read and the
        // last 3 bytes stay. The deltas are not stored.
        for (std::uint64_t i = 0; i < entries && Getter_Bytes_Left() >= Delta_Entry_Size; ++i) {
            Push_Element_Named("Delta Entry");
            Skip_Bytes(1, "PosTableIndex");
            Skip_Bytes(1, "Slice");
            std::uint32_t delta = 0;
            Read_UInt32_BE(delta, "Element Delta");
            Pop_Element();
        }
        break;
    }
    case 0x3F0A:
        Label_Local_Tag();
        Read_IndexTableSegment_IndexEntryArray();
        break;
    case 0x3F0B: {
        Label_Local_Tag();
        std::uint32_t numerator = 0, denominator = 0;
        Read_UInt32_BE(numerator, "Numerator");
        Read_UInt32_BE(denominator, "Denominator");
        // A zero denominator gives a rate of 0.0 instead of a division by zero. The conversion to
        // double keeps the fraction: 30000/1001 gives about 29.97.
        if (Is_Element_Usable()) segment.IndexEditRate = denominator == 0 ? 0.0 : double(numerator) / denominator;
        break;
    }
    case 0x3F0C: {
        // Starts from the current value because the assignment below is unconditional; a failed
        // read then writes back the same position.
        std::uint64_t start = static_cast<std::uint64_t>(segment.IndexStartPosition);
        data_64(start);
        segment.IndexStartPosition = static_cast<std::int64_t>(start);
        // A placeholder segment of one edit unit at the same start is replaced by this one.
        if (Is_Element_Usable() && Index_Segments.size() > 1) {
            // The search stops before the last record, which is this segment and would match
            // itself.
            const auto first =
                std::find_if(Index_Segments.begin(), Index_Segments.end() - 1, [&](const Mxf_Index_Segment& other) {
                    return other.IndexStartPosition == segment.IndexStartPosition;
                });
            // The erase shifts the later records down, so the segment reference must not be used
            // after it.
            if (first != Index_Segments.end() - 1 && first->IndexDuration == 1) Index_Segments.erase(first);
        }
        break;
    }
    case 0x3F0D:
        data_64(segment.IndexDuration);
        break;
    case 0x8002: {
        std::uint64_t value = 0;
        data_64(value);
        break;
    }
    default:
        break;
    }

    Parse_InstanceUID_Tag();
    // Counts carried over from an earlier segment would give the wrong entry size, so this tag
    // clears them.
    if (Current_Local_Tag == 0x3C0A) {
        SliceCount = 0;
        PosTableCount = 0;
    }
}

// Needs an open record, which the caller ensures. Each entry adds one item to Entry_Offsets,
// Entry_Kinds and IndexEntry_Flags, so offsets and kinds share an index within the segment.
void File_Mxf::Read_IndexTableSegment_IndexEntryArray() {
    std::uint32_t count = 0, length = 0;
    Read_UInt32_BE(count, "NIE");
    Read_UInt32_BE(length, "Length");
    // SliceCount and PosTableCount are 8-bit: the entry size cannot overflow.
    const std::uint64_t entry_size =
        Index_Entry_Fixed_Size + 4 * std::uint64_t(SliceCount) + 8 * std::uint64_t(PosTableCount);
    std::uint64_t entries = count;
    // The loop has no test of the bytes left and relies on this limit. With one slice and two
    // position tables an entry takes 11 + 4 + 16 = 31 bytes, so 310 bytes hold 10 entries.
    Clamp_Count_To_Element(entries, Getter_Bytes_Left(), entry_size, "NIE");
    Mxf_Index_Segment& segment = Index_Segments.back();
    for (std::uint64_t i = 0; i < entries; ++i) {
        Push_Element_Named("Index Entry");
        std::uint8_t temporal = 0, key_frame = 0, flags = 0;
        Read_UInt8(temporal, "Temporal Offset");
        Read_UInt8(key_frame, "Key-Frame Offset");
        Read_UInt8(flags, "Flags");
        IndexEntry_Flags.push_back(static_cast<char>(flags));
        if (Trace_Active) {
            Read_Flag_Traced(flags & 0x80, "Random Access");
            Read_Flag_Traced(flags & 0x40, "Sequence Header");
            Read_Flag_Traced(flags & 0x20, "forward prediction flag");
            Read_Flag_Traced(flags & 0x10, "backward prediction flag");
        }
        std::uint64_t stream_offset = 0;
        Read_UInt64_BE(stream_offset, "Stream Offset");
        // Stored as read, relative to the essence: Clip_Piece_Size takes the origin off a file
        // position before it looks up an entry.
        segment.Entry_Offsets.push_back(stream_offset);
        // Bit 0x10 adds 1 and bit 0x20 adds 2: flags of 0x30 give 3, and 0x80 alone gives 0.
        segment.Entry_Kinds.push_back(static_cast<std::uint8_t>(((flags & 0x10) ? 1 : 0) + ((flags & 0x20) ? 2 : 0)));
        // The slice offsets and position tables are not kept, but they must be passed for the next
        // entry to start at its first byte.
        for (std::uint32_t k = 0; k < SliceCount; ++k)
            Skip_Bytes(4, "SliceOffset");
        for (std::uint32_t k = 0; k < PosTableCount; ++k)
            Skip_Bytes(8, "PosTable");
        Pop_Element();
    }
}

} // namespace orbicle
