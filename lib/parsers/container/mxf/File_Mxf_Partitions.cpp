// Partition packs, the random index pack, the Filler set and the primer pack.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>

namespace orbicle {

namespace {

// Partition kinds (key byte 13) and statuses (key byte 14), SMPTE ST 377-1.

// A random index pack entry: BodySID (4 bytes) and ByteOffset (8 bytes); the pack ends with a 4-byte length.
constexpr std::uint64_t Rip_Entry_Size = 12;
constexpr std::uint64_t Rip_Trailer_Size = 4;
// A body partition listed last in the random index pack is visited when the pack lies closer than this after it.
constexpr std::uint64_t Near_Partition_Distance = 0x1000000;
// Buffer sizes asked for when jumping to listed partitions, and at least for the essence of a body partition.
constexpr std::uint64_t Listed_Partition_Buffer = 0x10000;
constexpr std::uint64_t Body_Essence_Buffer_Minimum = 0x20000;

// Statuses 1 to 4 pair two answers: 1 is open and incomplete, 2 closed and incomplete, 3 open and
// complete, 4 closed and complete. Another value reads as closed and incomplete.
bool Is_Open(std::uint8_t status) {
    return status == 0x01 || status == 0x03;
}
bool Is_Complete(std::uint8_t status) {
    return status == 0x03 || status == 0x04;
}

} // namespace

// Reads the fixed fields in pack order, then the container labels, and only then updates the walk
// state, the partition list and the General fields. The early returns skip what follows them, so a
// pack left there is not listed in Partitions and its offset is not marked as parsed.
void File_Mxf::Parse_PartitionPack() {
    // V: the value's file offset, H: the key and length, S: the value's size.
    const std::uint64_t value_offset = Source_Offset + Buffer_Cursor;
    // The key and length stand just before the value; a value nearer to the file start than
    // Header_Size gives 0 instead of wrapping around.
    const std::uint64_t pack_offset = value_offset >= Header_Size ? value_offset - Header_Size : 0;
    // The end of the element on the stack gives the size. The data size of the element is used
    // only when that end is unknown or lies before the value.
    const std::uint64_t element_end = Element_Stack[Element_Depth].End_Offset;
    const std::uint64_t value_size =
        element_end != No_Value && element_end >= value_offset ? element_end - value_offset : Element_Data_Size;
    const std::uint64_t value_end = Plus_Or_Max(value_offset, value_size);
    // Low holds the last eight key bytes, so the shifts pick bytes 13 and 14 counted from 0: a Low
    // ending in 02 04 00 gives kind 02h and status 04h.
    const std::uint8_t kind = static_cast<std::uint8_t>(Current_Key.Low >> 16);
    const std::uint8_t status = static_cast<std::uint8_t>(Current_Key.Low >> 8);

    Mxf_Partition partition;
    partition.PackOffset = pack_offset;
    partition.PartitionKind = kind;
    partition.PartitionStatus = status;
    // Each read advances the element offset, so the order of these calls is the layout of the pack
    // and cannot be changed.
    Read_UInt16_BE(partition.MajorVersion, "MajorVersion");
    Read_UInt16_BE(partition.MinorVersion, "MinorVersion");
    Read_UInt32_BE(partition.KAGSize, "KAGSize");
    Read_UInt64_BE(partition.ThisPartition, "ThisPartition");
    Read_UInt64_BE(partition.PreviousPartition, "PreviousPartition");
    Read_UInt64_BE(partition.FooterPartition, "FooterPartition");
    Read_UInt64_BE(partition.HeaderByteCount, "HeaderByteCount");
    Read_UInt64_BE(partition.IndexByteCount, "IndexByteCount");
    Read_UInt32_BE(partition.IndexSID, "IndexSID");
    Read_UInt64_BE(partition.BodyOffset, "BodyOffset");
    Read_UInt32_BE(partition.BodySID, "BodySID");
    Read_UL(partition.OperationalPattern, "OperationalPattern", Get_Mxf_OP_Label_Name);
    // Each pack overwrites the label, so the last one read stands until a later pack or Preface
    // replaces it.
    OperationalPattern = partition.OperationalPattern;

    Current_Partition_Offset = pack_offset;
    // The header metadata is counted from the end of this value. A byte count of 0 means that the
    // partition has none, and No_Value then stands for the missing end.
    HeaderMetadata_End = partition.HeaderByteCount != 0 ? Plus_Or_Max(value_end, partition.HeaderByteCount) : No_Value;
    Has_HeaderMetadata = partition.HeaderByteCount != 0 ? 1 : 0;
    Primer_Check_Fill_Seen = false;
    Primer_Seen = false;
    // Only the tags of the current primer are forgotten here. Primer_Map keeps its entries, and
    // the next primer pack is merged into it.
    Primer_Tags.clear();

    Push_Element_Named("EssenceContainers");
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) {
        Pop_Element();
        return;
    }
    // Single_EssenceContainer is written only when the pack names exactly one container; with none
    // or several it keeps its former value.
    if (count == 1) {
        Read_UL(Single_EssenceContainer, "EssenceContainer", Get_Mxf_Container_Label_Name);
    } else {
        vosk::Unsigned128 label;
        // The count comes from the file, so the loop also ends when less than one 16-byte label is
        // left.
        for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() >= 16; ++i)
            Read_UL(label, "EssenceContainer", Get_Mxf_Container_Label_Name);
    }
    Pop_Element();

    // The labels must end exactly where the value ends. The fixed fields take 80 bytes and the
    // batch header 8, so a pack with two labels has a value of 120 bytes; a count that disagrees
    // with the size shows up here.
    if (Element_Read_Offset != value_size) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser();

    // During the visit of the listed partitions a generic stream is passed over before the current
    // BodySID, the footer flag or the partition list change.
    if (Visiting_Listed_Partitions && kind == Kind_Body && status == Status_Generic_Stream) {
        Go_To_Next_Partition();
        return;
    }

    // In a second pass the frame counter is found again at the next element of the first essence track.
    if (Probe_End_Offset != -1 && Frame_Number == No_Value && partition.BodyOffset != 0) {
        const auto essence = Essences.find(First_Essence_TrackNumber);
        if (essence == Essences.end() || essence->second.Frame_Number == -1) Frame_Number_Resync_Pending = true;
    }

    Current_BodySID = partition.BodySID;
    In_Footer_Partition = kind == Kind_Footer;
    // In a generic stream partition the payload is taken to start right after the pack; for the
    // others the start is reset, so that no earlier stream's value remains.
    GenericStream_Payload_Start = kind == Kind_Body && status == Status_Generic_Stream ? value_end : No_Value;

    // Offsets in a partition pack count from the header partition, which a run-in may move off 0.
    const std::uint64_t base = Partition_Base(pack_offset);
    const std::uint64_t previous = Plus_Or_Max(base, partition.PreviousPartition);
    // With a base of 100 and a PreviousPartition of 0, the pack at 100 would name itself as its
    // predecessor; the offset known so far is kept then.
    if (previous != pack_offset) PreviousPartition_Offset = previous;
    // A 0 means that the footer's place is not given, so it does not replace an offset learned
    // from another pack.
    if (partition.FooterPartition != 0) FooterPartition_Offset = Plus_Or_Max(base, partition.FooterPartition);

    // Partitions stays sorted by PackOffset with one record per offset. Jumps can bring packs in
    // any order, so the place is searched for instead of appending.
    const auto at =
        std::lower_bound(Partitions.begin(), Partitions.end(), pack_offset,
                         [](const Mxf_Partition& entry, std::uint64_t offset) { return entry.PackOffset < offset; });
    if (at == Partitions.end() || at->PackOffset != pack_offset) {
        if (Partitions.size() >= Mxf_Max_Partitions) {
            Report_Overflow_Once(Too_Many_Partitions_Reported, "Too many partitions");
        } else {
            // The index is taken before the insertion, which invalidates the iterator. Records
            // behind this place move up by one.
            Current_Partition_Index = static_cast<std::uint64_t>(at - Partitions.begin());
            Partitions.insert(at, partition);
            Partition_Pack_Size_Pending = true;
        }
    }

    vosk::WideString version;
    version.Format_Int16u(partition.MajorVersion);
    version += u'.';
    version += vosk::WideString().Format_Int16u(partition.MinorVersion);
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", version, true);

    const vosk::WideString open_text = Is_Open(status) ? u"Open" : u"Closed";
    const vosk::WideString complete_text = Is_Complete(status) ? u"Complete" : u"Incomplete";
    if (kind == Kind_Header) {
        // The first call passes true and the second does not; the footer branch below expects to
        // find both texts in the field, joined by " / ".
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", open_text, true);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", complete_text);
        if (Is_Open(status) && Parse_Speed_Value() >= 1.0F) {
            // An open header: the file may still be written to; it is looked at again later and not hashed.
            File_Is_Growing = true;
            Recheck_Open_Header = true;
            Hasher.reset();
        }
    }

    if (kind == Kind_Body && status >= 0x01 && status <= 0x04 && Essence_Skipped && !Visiting_Listed_Partitions) {
        // Header metadata and index tables stand between the pack and the essence, so both counts
        // are added to find where the essence starts.
        const std::uint64_t metadata = Plus_Or_Max(partition.IndexByteCount, partition.HeaderByteCount);
        Body_Essence_Start = Plus_Or_Max(value_end, metadata);
        const std::uint64_t needed = Plus_Or_Max(Plus_Or_Max(Buffer_Cursor, value_size), metadata);
        // The hint is what the buffer lacks to reach the essence, with a minimum. With 65536 bytes
        // held and 201120 needed it is 135584; with 71120 needed the lack is only 5584 and 131072
        // is asked for.
        if (Buffer_Size_Hint && needed >= Buffer_Length)
            *Buffer_Size_Hint = std::max(needed - Buffer_Length, Body_Essence_Buffer_Minimum);
    }

    if (kind == Kind_Footer) {
        // The header's texts are shown beside the footer's where they differ.
        vosk::WideString texts[2] = {open_text, complete_text};
        const vosk::WideString present = Query_Field_By_Name(StreamKind::General, 0, "Format_Settings");
        const std::size_t separator = present.find(u" / ");
        // Exactly one separator means exactly two values, open state and completeness, which can
        // be compared one by one. With any other content the footer's own texts are used alone.
        if (separator != vosk::WideString::npos && present.find(u" / ", separator + 3) == vosk::WideString::npos) {
            const vosk::WideString header_texts[2] = {present.substr(0, separator), present.substr(separator + 3)};
            for (int i = 0; i < 2; ++i) {
                const vosk::WideString& header_text = header_texts[i];
                // A text that already carries the header's value comes from a footer handled
                // before and is kept, since comparing it again would nest a second "(header: " in
                // it. The marker is 10 characters long, hence the size test.
                if (header_text.size() >= 10 && header_text.find(u" (header: ") != vosk::WideString::npos) {
                    texts[i] = header_text;
                } else if (header_text != texts[i]) {
                    // A header that says "Open / Incomplete" and a footer that is closed and
                    // complete give "Closed (header: Open)" and "Complete (header: Incomplete)".
                    texts[i] += u" (header: ";
                    texts[i] += header_text;
                    texts[i] += u')';
                }
            }
        }
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", texts[0], true);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", texts[1]);
        if (First_Footer_Offset == No_Value) First_Footer_Offset = pack_offset;
        // A closed footer: the file is finished, whatever its header said.
        if (!Is_Open(status)) File_Is_Growing = false;
    }

    if (kind == Kind_Footer && !Is_Element_Usable()) {
        // The pack itself is cut, so its fields cannot tell how long the file should be and no
        // expected size is passed.
        Report_Truncated_File(No_Value);
    } else if ((kind == Kind_Header || kind == Kind_Footer) && Source_Size != No_Value) {
        // The pack padded to the KAG, and for a header the header metadata and index that follow it.
        std::uint64_t grid = partition.KAGSize;
        // A grid of 0 would divide by zero below, and one as large as the file is not plausible;
        // both become 1, which leaves the size unrounded.
        if (grid == 0 || grid >= Source_Size) grid = 1;
        const std::uint64_t read = Element_Read_Offset;
        // With a grid of 512, 120 bytes read become 512 and 1024 stay 1024. For a header pack at 0
        // with 4096 bytes of metadata and no index the file must then reach 4608.
        const std::uint64_t rounded = read % grid ? Plus_Or_Max(read - read % grid, grid) : read;
        std::uint64_t expected = Plus_Or_Max(pack_offset, rounded);
        if (kind == Kind_Header)
            expected = Plus_Or_Max(expected, Plus_Or_Max(partition.HeaderByteCount, partition.IndexByteCount));
        if (Source_Size < expected) Report_Truncated_File(expected, true);
    }

    // The random index pack looks here to leave out partitions already read.
    Parsed_Pack_Offsets.insert(pack_offset);
}

// Stores the listed partitions and decides where to continue reading. Below full parse speed, and
// if something wants the listed partitions, it starts a visit of them from the first; otherwise it
// may jump to the last one only.
void File_Mxf::Parse_RandomIndexPack() {
    const std::uint64_t value_offset = Source_Offset + Buffer_Cursor;
    const std::uint64_t pack_offset = value_offset >= Header_Size ? value_offset - Header_Size : 0;
    const std::uint64_t element_end = Element_Stack[Element_Depth].End_Offset;
    const std::uint64_t value_size =
        element_end != No_Value && element_end >= value_offset ? element_end - value_offset : Element_Data_Size;
    // The insertion fails when this pack was met before. Its entries are then read only to get
    // past them, and no further jump is made from it.
    const bool handled_before = !Parsed_Pack_Offsets.insert(pack_offset).second;
    if (handled_before) RandomIndexPack_Done = true;

    // The entries are counted from the bytes present before any is stored.
    const std::uint64_t held = std::min(value_size, Element_Data_Size);
    // A value of 40 bytes gives (40 - 4) / 12 = 3 entries. A value of 4 bytes or less gives none,
    // and the test comes first so that the subtraction cannot wrap.
    const std::uint64_t entry_count = held > Rip_Trailer_Size ? (held - Rip_Trailer_Size) / Rip_Entry_Size : 0;
    // The list is sorted, so its front is the lowest pack known, and the listed offsets count from
    // it.
    const std::uint64_t base = Partitions.empty() ? 0 : Partitions.front().PackOffset;
    for (std::uint64_t i = 0; i < entry_count && Element_Data_Size - Element_Read_Offset > Rip_Trailer_Size; ++i) {
        Push_Element_Named("PartitionArray");
        std::uint32_t body_sid = 0;
        std::uint64_t byte_offset = 0;
        Read_UInt32_BE(body_sid, "BodySID");
        Read_UInt64_BE(byte_offset, "ByteOffset");
        if (Trace_Active && Trace_Level >= 1.0F) {
            Trace_ElementInfo_Add_UInt32(body_sid);
            vosk::WideString hex = u"0x";
            hex += vosk::WideString().Format_Int64u(byte_offset, 16);
            Trace_ElementInfo_Add_WideString(hex);
        }
        Pop_Element();
        if (!Is_Element_Usable()) break;
        // The loop goes on instead of ending, so that the read offset still arrives at the length
        // field.
        if (RandomIndexPack_Done) continue;

        if (Rip_Entries.size() < Mxf_Max_Partitions)
            Rip_Entries.emplace_back(byte_offset, body_sid);
        else
            Report_Overflow_Once(Too_Many_Partitions_Reported, "Too many partitions");
        // Entries pointing beyond the file are kept but never visited.
        if (Source_Size == No_Value || Source_Size <= base || byte_offset >= Source_Size - base) continue;
        const std::uint64_t absolute = base + byte_offset;
        if (Parsed_Pack_Offsets.find(absolute) == Parsed_Pack_Offsets.end()) {
            if (Partitions_To_Visit.size() < Mxf_Max_Partitions)
                Partitions_To_Visit.emplace_back(absolute, body_sid);
            else
                Report_Overflow_Once(Too_Many_Partitions_Reported, "Too many partitions");
        }
        // Of the wanted generic streams the one nearest to the file start is jumped to first; a
        // negative pending offset means that no jump is waiting.
        if (Wanted_Generic_Stream_SIDs.count(body_sid) &&
            (Pending_Jump_Offset < 0 || absolute < static_cast<std::uint64_t>(Pending_Jump_Offset))) {
            const auto parsed = Parsed_Generic_Stream_Positions.lower_bound(absolute);
            // At full parse speed, a stream is taken as read when the first parsed position at or
            // after this partition has the same BodySID.
            const bool already_read = Parse_Speed_Value() >= 1.0F && parsed != Parsed_Generic_Stream_Positions.end() &&
                                      parsed->second.BodySID == body_sid;
            if (!already_read) Pending_Jump_Offset = static_cast<std::int64_t>(absolute);
        }
    }

    std::uint32_t length = 0;
    Read_UInt32_BE(length, "Length");
    if (!Is_Element_Usable()) return;
    // Place, size and length are taken from the first reading only; the size counts key and length
    // as well as the value.
    if (!RandomIndexPack_Done) {
        RandomIndexPack_Offset = pack_offset;
        RandomIndexPack_Size = Plus_Or_Max(Header_Size, value_size);
        RandomIndexPack_Length = length;
    }

    if (Parse_Speed_Value() < 1.0F && !handled_before && !Partitions_To_Visit.empty() && Wants_Listed_Partitions()) {
        Essence_Skipped = true;
        // The offset is copied before pop_front, which destroys the entry.
        const std::uint64_t target = Partitions_To_Visit.front().first;
        Partitions_To_Visit.pop_front();
        Jump_To_Offset(target);
        Resync_After_Jump();
        if (Buffer_Size_Hint) *Buffer_Size_Hint = Listed_Partition_Buffer;
        RandomIndexPack_Done = true;
        return;
    }
    if (!handled_before && !In_Footer_Partition && !Partitions_To_Visit.empty()) {
        const auto& [last_offset, last_sid] = Partitions_To_Visit.back();
        // The order of the offsets is tested before the subtraction, which would wrap for a
        // partition behind the pack. An entry with BodySID 0, so without essence, is visited at
        // any distance.
        if (last_sid == 0 || (pack_offset >= last_offset && pack_offset - last_offset < Near_Partition_Distance))
            Jump_To_Offset(last_offset);
    }
    RandomIndexPack_Done = true;
}

// Plain settings and flags are tested first, because the profile checks further down are run anew
// on each call.
bool File_Mxf::Wants_Listed_Partitions() {
    if (Per_File_Config && Per_File_Config->Get_File_Mxf_ParseIndex()) return true;
    if (Profile_Ard_Zdf || Profile_Bits || Profile_St2067_2 || Profile_St2067_5 || Profile_St2067_204) return true;
    // What the header metadata read so far says: a file that may meet a long-GOP profile has its index tables and
    // partitions checked too.
    for (std::size_t index = 0; index < std::size(Mxf_Profile_Table); ++index) {
        const std::uint8_t kind = static_cast<std::uint8_t>(Mxf_Profile_Table[index].Code & 0xFF);
        if (kind != ArdZdf_HDF_01 && kind != ArdZdf_XDF_01) continue;
        const std::optional<Conformance_Message_List> found = Check_Mxf_ArdZdf_Profile(index, true);
        // An empty message list means that nothing read so far speaks against the profile; one
        // such profile is enough.
        if (found && found->Items.empty()) return true;
    }
    return Is_Mxf_IMF_Track_File();
}

// Takes the offset as listed, without the base. The first of equal entries is returned, or null
// when none matches; the pointer holds only until Rip_Entries is changed.
const std::pair<std::uint64_t, std::uint32_t>* File_Mxf::Find_RandomIndexPack_Entry(std::uint64_t byte_offset) const {
    for (const auto& entry : Rip_Entries)
        if (entry.first == byte_offset) return &entry;
    return nullptr;
}

void File_Mxf::Parse_FillerSet() {
    if (Current_Local_Tag == 0x0202) {
        Label_Local_Tag();
        std::uint64_t duration = 0;
        Read_UInt64_BE(duration, "Data");
        Trace_ElementInfo_Add_UInt64(duration);
        DMSegments[Current_InstanceUID].Duration = static_cast<std::int64_t>(duration);
    } else {
        Parse_InterchangeObject_Tags();
    }
    // Set after every tag, so that the flag is on the record under the current key both before and
    // after the InstanceUID is read.
    DMSegments[Current_InstanceUID].IsFiller = true;
}

// Entries is kept sorted by tag, which the binary search relies on. The search stops at the first
// tag not below the wanted one, so a missing tag needs the second test and gives end().
Mxf_Primer_Map::iterator Mxf_Primer_Map::find(std::uint16_t tag) {
    const auto at = std::lower_bound(Entries.begin(), Entries.end(), tag,
                                     [](const Entry& entry, std::uint16_t wanted) { return entry.first < wanted; });
    return at != Entries.end() && at->first == tag ? at : Entries.end();
}

Mxf_Primer_Map::const_iterator Mxf_Primer_Map::find(std::uint16_t tag) const {
    const auto at = std::lower_bound(Entries.begin(), Entries.end(), tag,
                                     [](const Entry& entry, std::uint16_t wanted) { return entry.first < wanted; });
    return at != Entries.end() && at->first == tag ? at : Entries.end();
}

// A missing tag is inserted at its sorted place with an all-zero label. The returned reference is
// valid only until the next insertion or merge.
vosk::Unsigned128& Mxf_Primer_Map::operator[](std::uint16_t tag) {
    auto at = std::lower_bound(Entries.begin(), Entries.end(), tag,
                               [](const Entry& entry, std::uint16_t wanted) { return entry.first < wanted; });
    if (at == Entries.end() || at->first != tag) at = Entries.insert(at, Entry(tag, vosk::Unsigned128()));
    return at->second;
}

// Merges in one pass, which needs a pack in ascending order with each tag once. The newer label
// wins: tags 1, 3, 5 merged with 3, 4 give 1, 3, 4, 5, with the 3 from the pack.
void Mxf_Primer_Map::Merge(const std::vector<Entry>& pack) {
    if (Entries.empty()) {
        Entries = pack;
        return;
    }
    std::vector<Entry> merged;
    merged.reserve(Entries.size() + pack.size());
    auto old = Entries.begin();
    for (const Entry& entry : pack) {
        while (old != Entries.end() && old->first < entry.first)
            merged.push_back(*old++);
        // The old entry of the same tag is passed over, so that only the one from the pack is
        // stored.
        if (old != Entries.end() && old->first == entry.first) ++old;
        merged.push_back(entry);
    }
    merged.insert(merged.end(), old, Entries.end());
    Entries = std::move(merged);
}

// Primer_Tags lists the tags of this pack alone, while Primer_Map gathers those of all packs read.
// If the batch header cannot be read, the list stays empty and the map unchanged, but the primer
// counts as seen.
void File_Mxf::Parse_PrimerPack() {
    Primer_Seen = true;
    Primer_Tags.clear();
    const std::uint64_t value_offset = Source_Offset + Buffer_Cursor;
    const std::uint64_t pack_offset = value_offset >= Header_Size ? value_offset - Header_Size : 0;

    const std::uint32_t count = Read_Batch_Header(18);
    if (count == 0xFFFFFFFF) return;
    std::vector<Mxf_Primer_Map::Entry> pack;
    // An entry is 18 bytes, a 2-byte tag and a 16-byte label. The reservation is limited by the
    // bytes left, so a count of 1000000 with 1800 bytes left reserves 100 entries.
    pack.reserve(std::min<std::uint64_t>(count, Getter_Bytes_Left() / 18));
    bool tag_zero = false;
    for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() != 0; ++i) {
        Push_Element_Named("LocalTagEntryBatch");
        std::uint16_t tag = 0;
        vosk::Unsigned128 label;
        Read_UInt16_BE(tag, "LocalTag");
        Read_UL(label, "UID");
        if (Trace_Active && Trace_Level >= 1.0F) {
            Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Hex4(tag));
            vosk::WideString name = Get_Mxf_UL_Name(label);
            if (name.empty()) name.Format_Uuid(label);
            Trace_ElementInfo_Add_WideString(name);
        }
        Pop_Element();
        // A cut entry ends the loop, but the entries before it are still sorted and merged.
        if (!Is_Element_Usable()) break;
        pack.emplace_back(tag, label);
        if (tag == 0) tag_zero = true;
    }

    // By tag, in pack order for a tag: its last entry is the one kept.
    std::stable_sort(pack.begin(), pack.end(),
                     [](const Mxf_Primer_Map::Entry& a, const Mxf_Primer_Map::Entry& b) { return a.first < b.first; });
    // Equal tags are neighbours after the sort, so one pass is enough: 1, 2, 2, 2, 3 is reduced to
    // 1, 2, 3 with the last label of 2, and the 2 is noted once in repeated.
    std::vector<std::uint16_t> repeated;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pack.size(); ++i) {
        if (kept != 0 && pack[kept - 1].first == pack[i].first) {
            if (repeated.empty() || repeated.back() != pack[i].first) repeated.push_back(pack[i].first);
            pack[kept - 1] = pack[i];
        } else {
            pack[kept++] = pack[i];
        }
    }
    pack.resize(kept);
    // In ascending order and each once, as the pack now is.
    Primer_Tags.reserve(pack.size());
    for (const Mxf_Primer_Map::Entry& entry : pack)
        Primer_Tags.push_back(entry.first);
    // Merged only now, as Merge needs the sorted pack without repetitions.
    Primer_Map.Merge(pack);

    if (tag_zero)
        Pending_Conformance_Messages.push_back({pack_offset, "MXF PrimerPack LocalTag", "Local Tag 0000h is used"});
    if (!repeated.empty()) {
        std::string text = "Local Tag is present more than once (actual ";
        for (auto tag = repeated.begin(); tag != repeated.end(); ++tag) {
            if (tag != repeated.begin()) text += ", ";
            text += Format_Mxf_LocalTag_Hex(*tag);
        }
        text += ')';
        Pending_Conformance_Messages.push_back({pack_offset, "MXF PrimerPack LocalTag", text});
    }
}

bool File_Mxf::Should_Probe_Captions() const {
    // The configuration pointer is tested here because the next line uses it; without a
    // configuration there is no probing.
    if (!Essence_May_Carry_Captions || Is_Sub_Parser || !Per_File_Config) return false;
    return Per_File_Config->Get_ProbeCaption_Rule(Parser_Label).Start_Kind != ProbeCaption_Rule::Kind_None;
}

} // namespace orbicle
