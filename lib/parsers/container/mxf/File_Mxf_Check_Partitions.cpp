// The positioned conformance emitters and the consistency checks of the partition packs, the random index pack,
// the Prefaces' versions and operational pattern, the header metadata repeated in the footer partition and the
// InstanceUIDs used twice.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>
#include <map>

namespace orbicle {

namespace {

// An item key below this limit is a two-byte local tag that has to be resolved through Primer_Map.
// A key at or above it is taken as the element code itself.
constexpr std::uint64_t Static_Tag_Limit = 0x8000;

// Local tag of the Preface item that is read as a 4-byte integer and must hold 1.
constexpr std::uint64_t Item_ObjectModelVersion = 0x3B07;

// Adds two byte counts but stops at No_Value where the sum would pass it, so a huge count read
// from the file cannot wrap an end position round to a small offset. With a = No_Value - 5, b = 5
// gives the exact sum and b = 10 gives No_Value.
std::uint64_t Sum_Or_Max(std::uint64_t a, std::uint64_t b) {
    return a > No_Value - b ? No_Value : a + b;
}

} // namespace

// Get_Mxf_Group_Name gives null for a kind it does not know; the hexadecimal digits then stand in,
// so a message still identifies the set.
std::string Get_Mxf_Set_Kind_Name(std::uint64_t kind) {
    const char* name = Get_Mxf_Group_Name(kind);
    return name ? name : Hex_Digits(kind);
}

// Adds one message as if the parser stood at the given offset. The position, frame and time
// members are swapped for the duration of the call and put back at the end, so parsing state is
// unchanged for the caller.
void File_Mxf::Emit_Message_At_Offset_Level(std::uint64_t offset, const std::string& field, const std::string& text,
                                            std::uint8_t level) {
    // These five members are the ones overwritten below; a further member changed here needs its
    // own saved copy.
    const std::uint64_t saved_offset = Source_Offset;
    const std::uint64_t saved_count = Frame_Count;
    const std::uint64_t saved_number = Frame_Number;
    const std::uint64_t saved_pts = Timing_Current.PTS;
    const std::uint64_t saved_dts = Timing_Current.DTS;
    // The read position is made the given offset (unsigned arithmetic wraps as the position does).
    Source_Offset = offset - Buffer_Cursor - Element_Read_Offset;
    // The checks look back at structures parsed earlier, so the current frame and timestamps do
    // not belong to the reported offset and are blanked.
    Frame_Count = No_Value;
    Frame_Number = No_Value;
    Timing_Current.PTS = No_Value;
    Timing_Current.DTS = No_Value;
    Add_Conformance_Message(field, text, level);
    // Merged as an occurrence of its own, so that a message met again keeps the offset of each occurrence.
    Flush_Frame_Conformance(false);
    // The restore comes after both the add and the flush, since these have to run under the
    // substituted position.
    Source_Offset = saved_offset;
    Frame_Count = saved_count;
    Frame_Number = saved_number;
    Timing_Current.PTS = saved_pts;
    Timing_Current.DTS = saved_dts;
}

// Level 0 is the error level, the same one Emit_Error_Without_Offset passes.
void File_Mxf::Emit_Message_At_Offset(std::uint64_t offset, const std::string& field, const std::string& text) {
    Emit_Message_At_Offset_Level(offset, field, text, 0);
}

// No_Value passes through the position arithmetic unchanged: the three position parts add up to
// No_Value again, which stands for a message with no place in the file.
void File_Mxf::Emit_Message_Without_Offset(const std::string& field, const std::string& text, std::uint8_t level) {
    Emit_Message_At_Offset_Level(No_Value, field, text, level);
}

void File_Mxf::Emit_Error_Without_Offset(const std::string& field, const std::string& text) {
    Emit_Message_At_Offset_Level(No_Value, field, text, 0);
}

// Turns the recorded footer differences into texts of the form "item of set". The pairs are copied
// into one std::set, so an item that is both changed and missing is listed once, and the result is
// ordered by set kind and then by item key.
std::vector<std::string> File_Mxf::List_Mxf_Differing_Items(bool with_presence) const {
    std::set<std::pair<std::uint64_t, std::uint64_t>> pairs = Footer_Changed_Items;
    if (with_presence) pairs.insert(Footer_Missing_Items.begin(), Footer_Missing_Items.end());
    std::vector<std::string> out;
    for (const auto& [set_kind, item_key] : pairs) {
        std::uint64_t element = item_key;
        // Cleared when a local tag has no primer entry. The tag is then printed as digits, because
        // looking it up as an element code could give the name of an unrelated element.
        bool named = true;
        // The cast to 16 bits loses nothing, as the key is below 0x8000 here. A tag found in the
        // primer is replaced by the low half of its label, which is what the name lookup takes.
        if (item_key < Static_Tag_Limit) {
            const auto label = Primer_Map.find(static_cast<std::uint16_t>(item_key));
            if (label != Primer_Map.end())
                element = label->second.Low;
            else
                named = false;
        }
        // Hexadecimal digits are used both for an unresolved tag and for a resolved element that
        // has no name. Tag 0x3B07 without a primer entry is therefore shown by its own digits,
        // followed by the name of its set.
        const char* item_name = named ? Get_Mxf_Element_Name(element) : nullptr;
        out.push_back((item_name ? std::string(item_name) : Hex_Digits(element)) + " of " +
                      Get_Mxf_Set_Kind_Name(set_kind));
    }
    return out;
}

// Compares the captured partition packs with each other and with the random index pack, index
// segments, Prefaces and footer metadata. The first partition supplies the base offset and the
// expected version. It needs Partitions in ascending PackOffset order, and has to run once these
// captures are filled, since it reads them without parsing anything.
void File_Mxf::Check_Mxf_Partitions() {
    if (Is_Sub_Parser || Partitions.empty()) return;
    const Mxf_Partition& header = Partitions.front();
    // Without a Header Partition in front there is neither a base for relative offsets nor a
    // reference version, so nothing is checked.
    if (header.PartitionKind != Kind_Header) return;
    const std::uint64_t base = header.PackOffset;
    const std::string header_version = Build_Version_Text(header.MajorVersion, header.MinorVersion);
    // Version 1.0 leaves silently, which also skips the later Preface, footer metadata and
    // InstanceUID checks.
    if (header.MajorVersion == 1 && header.MinorVersion == 0) return;
    // Versions 1.1 to 1.3 go on. Version 1.4 yields one informative message on MinorVersion and
    // 2.0 one on MajorVersion, and the checks end there.
    if (header.MajorVersion != 1 || header.MinorVersion > 3) {
        Emit_Message_At_Offset_Level(
            base, header.MajorVersion == 1 ? "MXF PartitionPack MinorVersion" : "MXF PartitionPack MajorVersion",
            "Version support not implemented (actual " + header_version + ")", Level_Info);
        return;
    }
    const std::uint32_t version = Mxf_Version_Key(header.MajorVersion, header.MinorVersion);
    // Two rules below depend on this: in 1.2 an IndexSID may equal a BodySID, and a KAGSize of 0
    // takes part in the comparison.
    const bool version_1_2 = version == Mxf_Version_Key(1, 2);
    // Offsets stored in the packs count from the Header Partition, while messages need positions
    // in the file. With the header at 0x40, a partition at 0x1040 has the relative offset 0x1000.
    const auto relative = [base](const Mxf_Partition& partition) { return partition.PackOffset - base; };

    // Partition counts.
    std::uint64_t header_count = 0;
    std::uint64_t footer_count = 0;
    // Holds a valid choice only if footer_count is not 0, so later uses test the count first. With
    // several footers the last one is the reference.
    std::size_t last_footer = 0;
    for (std::size_t i = 0; i < Partitions.size(); ++i) {
        if (Partitions[i].PartitionKind == Kind_Header) ++header_count;
        if (Partitions[i].PartitionKind == Kind_Footer) {
            ++footer_count;
            last_footer = i;
        }
    }
    if (header_count > 1)
        Emit_Message_At_Offset(base, "MXF PartitionPack", "Header Partition is present more than once");
    // The test for a partition behind the footer applies to a single footer; with more than one,
    // the repeated footer is the message given.
    if (footer_count > 1)
        Emit_Message_At_Offset(Partitions[last_footer].PackOffset, "MXF PartitionPack",
                               "Footer Partition is present more than once");
    else if (footer_count == 1 && last_footer + 1 != Partitions.size())
        Emit_Message_At_Offset(Partitions.back().PackOffset, "MXF PartitionPack",
                               "Partition is after the Footer Partition");

    // Random index pack.
    const bool rip = RandomIndexPack_Offset != No_Value;
    // Stays true when there is no random index pack.
    bool rip_ordered = true;
    std::map<std::uint64_t, std::size_t> rip_first; // ByteOffset -> the first entry holding it
    // emplace keeps the existing element, so an offset listed twice maps to its first entry.
    for (std::size_t i = 0; i < Rip_Entries.size(); ++i)
        rip_first.emplace(Rip_Entries[i].first, i);
    if (rip) {
        const std::uint64_t at = RandomIndexPack_Offset;
        if (RandomIndexPack_Length != RandomIndexPack_Size)
            Emit_Message_At_Offset(at, "MXF RandomIndexPack Length",
                                   "Length is not the size of the Random Index Pack (actual " +
                                       std::to_string(RandomIndexPack_Length) + ", expected " +
                                       std::to_string(RandomIndexPack_Size) + ")");
        // Equal neighbours also break the order: offsets 0, 0x1000, 0x1000 are reported. The loop
        // stops at the first break, as one message covers the pack.
        for (std::size_t i = 1; i < Rip_Entries.size() && rip_ordered; ++i)
            if (Rip_Entries[i].first <= Rip_Entries[i - 1].first) rip_ordered = false;
        if (!rip_ordered)
            Emit_Message_At_Offset(at, "MXF RandomIndexPack ByteOffset", "Byte Offsets are not in ascending order");
        // Looks up each parsed partition in the pack by relative offset. A missing entry is
        // reported at the partition, a wrong BodySID at the random index pack, because that is
        // where the differing value stands.
        for (const Mxf_Partition& partition : Partitions) {
            const auto entry = rip_first.find(relative(partition));
            if (entry == rip_first.end()) {
                Emit_Message_At_Offset(partition.PackOffset, "MXF RandomIndexPack ByteOffset",
                                       "Partition is not listed in the Random Index Pack");
                // There is no entry to take a BodySID from, so the comparison below must be
                // skipped.
                continue;
            }
            const std::uint32_t sid = Rip_Entries[entry->second].second;
            if (sid != partition.BodySID)
                Emit_Message_At_Offset(at, "MXF RandomIndexPack BodySID",
                                       "BodySID is not the one of the Partition Pack (actual " + std::to_string(sid) +
                                           ", expected " + std::to_string(partition.BodySID) + ", partition at " +
                                           Build_Hex_Offset_Text(entry->first) + ")");
        }
    }

    // Each partition.
    const bool rip_names_partition =
        rip && !Rip_Entries.empty() && std::any_of(Partitions.begin(), Partitions.end(), [&](const Mxf_Partition& p) {
            // Tests whether the last listed offset is the start of a parsed partition. The
            // FooterPartition check relies on this when no partition has the Footer kind.
            return relative(p) == Rip_Entries.back().first;
        });
    // Several partitions can point to the same last partition; this keeps its wrong kind to one
    // message.
    bool kind_reported = false;
    for (std::size_t i = 0; i < Partitions.size(); ++i) {
        const Mxf_Partition& partition = Partitions[i];
        const std::uint64_t at = partition.PackOffset;
        const std::uint64_t offset = relative(partition);
        // The first partition is compared with itself here and so never reports.
        if (Mxf_Version_Key(partition.MajorVersion, partition.MinorVersion) != version)
            Emit_Message_At_Offset(at,
                                   partition.MajorVersion == header.MajorVersion ? "MXF PartitionPack MinorVersion"
                                                                                 : "MXF PartitionPack MajorVersion",
                                   "Version is not the one of the Header Partition (actual " +
                                       Build_Version_Text(partition.MajorVersion, partition.MinorVersion) +
                                       ", expected " + header_version + ")");
        if (partition.ThisPartition != offset)
            Emit_Message_At_Offset(at, "MXF PartitionPack ThisPartition",
                                   "ThisPartition is not the offset of the partition (actual " +
                                       Build_Hex_Offset_Text(partition.ThisPartition) + ", expected " +
                                       Build_Hex_Offset_Text(offset) + ")");
        const char* const previous_field = "MXF PartitionPack PreviousPartition";
        if (i == 0) {
            if (partition.PreviousPartition != 0)
                Emit_Message_At_Offset(at, previous_field,
                                       "PreviousPartition of the Header Partition is wrong (actual " +
                                           Build_Hex_Offset_Text(partition.PreviousPartition) + ", expected 0)");
        } else if (partition.PreviousPartition >= offset) {
            // A previous partition must start before this one, so a value equal to or above its
            // own offset is wrong whatever the random index pack says.
            Emit_Message_At_Offset(at, previous_field,
                                   "PreviousPartition is not the offset of a previous partition (actual " +
                                       Build_Hex_Offset_Text(partition.PreviousPartition) + ")");
        } else if (!rip || rip_ordered) {
            // The entry listed just before this partition gives the expected value, which makes
            // sense only if the list is ascending. With entries 0, 0x1000 and 0x5000, the
            // partition at 0x5000 must hold 0x1000. A partition that is not listed is not
            // compared.
            const auto entry = rip_first.find(offset);
            // The test for index 0 protects the step back to the entry before it.
            if (entry != rip_first.end() && entry->second != 0) {
                const std::uint64_t listed = Rip_Entries[entry->second - 1].first;
                if (listed != partition.PreviousPartition)
                    Emit_Message_At_Offset(
                        at, previous_field,
                        "PreviousPartition is not the offset of the previous partition listed in the Random Index "
                        "Pack (actual " +
                            Build_Hex_Offset_Text(partition.PreviousPartition) + ", expected " +
                            Build_Hex_Offset_Text(listed) + ")");
            }
        }
        const char* const footer_field = "MXF PartitionPack FooterPartition";
        // The Footer Partition must point to itself. In other partitions 0 is accepted as "not
        // given", and another value is checked against the footer found.
        if (partition.PartitionKind == Kind_Footer) {
            if (partition.FooterPartition != offset)
                Emit_Message_At_Offset(at, footer_field,
                                       "FooterPartition of the Footer Partition is not its offset (actual " +
                                           Build_Hex_Offset_Text(partition.FooterPartition) + ", expected " +
                                           Build_Hex_Offset_Text(offset) + ")");
        } else if (partition.FooterPartition != 0) {
            if (footer_count != 0) {
                const std::uint64_t footer_offset = relative(Partitions[last_footer]);
                if (partition.FooterPartition != footer_offset)
                    Emit_Message_At_Offset(at, footer_field,
                                           "FooterPartition is not the offset of the Footer Partition (actual " +
                                               Build_Hex_Offset_Text(partition.FooterPartition) + ", expected " +
                                               Build_Hex_Offset_Text(footer_offset) + ")");
            } else if (rip_names_partition) {
                // No partition has the Footer kind, yet the pointer leads to the last one. The
                // pointer is then taken as right and the kind of that partition is reported
                // instead.
                if (partition.FooterPartition == relative(Partitions.back())) {
                    if (!kind_reported)
                        Emit_Message_At_Offset(Partitions.back().PackOffset, "MXF PartitionPack Kind",
                                               "Partition Kind is wrong (actual " +
                                                   Get_Mxf_Partition_Kind_Name(Partitions.back().PartitionKind) +
                                                   ", expected Footer)");
                    kind_reported = true;
                } else {
                    // The pointer leads somewhere other than the last partition, so the pointer
                    // itself is reported. Neither message is given if the last entry of the random
                    // index pack matches no partition.
                    Emit_Message_At_Offset(at, footer_field,
                                           "FooterPartition is wrong as there is no Footer Partition (actual " +
                                               Build_Hex_Offset_Text(partition.FooterPartition) + ", expected 0)");
                }
            }
        }
        if (partition.PartitionKind == Kind_Header && partition.HeaderByteCount == 0)
            Emit_Message_At_Offset(at, "MXF PartitionPack HeaderByteCount",
                                   "HeaderByteCount of the Header Partition is 0");
        // A footer carries no essence and nothing is written after it to complete it, hence the
        // closed status and the zero BodySID and BodyOffset.
        if (partition.PartitionKind == Kind_Footer) {
            if (!Is_Mxf_Partition_Closed(partition))
                Emit_Message_At_Offset(at, "MXF PartitionPack Status", "Footer Partition is Open");
            if (partition.BodySID != 0)
                Emit_Message_At_Offset(at, "MXF PartitionPack BodySID",
                                       "BodySID of the Footer Partition is wrong (actual " +
                                           std::to_string(partition.BodySID) + ", expected 0)");
            if (partition.BodyOffset != 0)
                Emit_Message_At_Offset(at, "MXF PartitionPack BodyOffset",
                                       "BodyOffset of the Footer Partition is wrong (actual " +
                                           std::to_string(partition.BodyOffset) + ", expected 0)");
        }
        // An IndexSID announces index bytes in this partition, so it must be 0 when IndexByteCount
        // is 0.
        if (partition.IndexSID != 0 && partition.IndexByteCount == 0)
            Emit_Message_At_Offset(at, "MXF PartitionPack IndexSID",
                                   "IndexSID is wrong as IndexByteCount is 0 (actual " +
                                       std::to_string(partition.IndexSID) + ", expected 0)");
    }

    // Body SIDs of the partitions and of the index table segments.
    std::set<std::uint32_t> body_sids;
    // 0 means no essence and is left out, so it cannot match an IndexSID below.
    for (const Mxf_Partition& partition : Partitions)
        if (partition.BodySID != 0) body_sids.insert(partition.BodySID);
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        std::uint64_t sid = 0;
        // The BodySIDs named by index segments count too, so a clash is found even if no partition
        // pack carries that number. A missing, unreadable or zero value adds nothing.
        if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_BodySID), 4, sid) && sid != 0)
            body_sids.insert(static_cast<std::uint32_t>(sid));
    }

    // Index table segments inside the index area of their partition.
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        std::uint64_t sid = 0;
        // A segment without a readable IndexSID has nothing to compare.
        if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_IndexSID), 4, sid)) continue;
        // Finds the first partition that starts at or after the segment; the one before it holds
        // the segment. With partitions at 0, 0x1000 and 0x5000, a segment at 0x1200 stops at
        // 0x5000 and so belongs to 0x1000. The binary search needs ascending PackOffset values.
        const auto after = std::lower_bound(
            Partitions.begin(), Partitions.end(), segment.Offset,
            [](const Mxf_Partition& partition, std::uint64_t offset) { return partition.PackOffset < offset; });
        // The segment lies before or at the first partition, so stepping back would leave the
        // vector.
        if (after == Partitions.begin()) continue;
        const Mxf_Partition& partition = *(after - 1);
        // The end of the index area cannot be worked out without the size of the pack.
        if (partition.PackByteCount == No_Value) continue;
        // The index area follows the pack and the header metadata. A pack at 0x1000 with 0x200
        // bytes of pack, 0x4000 of metadata and 0x800 of index ends at 0x5A00.
        const std::uint64_t end =
            Sum_Or_Max(Sum_Or_Max(Sum_Or_Max(partition.PackOffset, partition.PackByteCount), partition.HeaderByteCount),
                       partition.IndexByteCount);
        // A segment at or past that end is outside the declared index area and is not held against
        // the IndexSID of the partition.
        if (segment.Offset >= end) continue;
        // A zero IndexSID is reported at the partition, a differing one at the segment.
        if (partition.IndexSID == 0)
            Emit_Message_At_Offset(partition.PackOffset, "MXF PartitionPack IndexSID",
                                   "IndexSID is 0 but the partition contains an Index Table Segment");
        else if (partition.IndexSID != sid)
            Emit_Message_At_Offset(segment.Offset, "MXF IndexTableSegment IndexSID",
                                   "IndexSID is not the one of the partition (actual " + std::to_string(sid) +
                                       ", expected " + std::to_string(partition.IndexSID) + ")");
    }

    // This waits until body_sids is complete, since a BodySID may first appear in a later
    // partition.
    if (!version_1_2)
        for (const Mxf_Partition& partition : Partitions)
            if (partition.IndexSID != 0 && body_sids.count(partition.IndexSID))
                Emit_Message_At_Offset(partition.PackOffset, "MXF PartitionPack IndexSID",
                                       "IndexSID is also used as BodySID (actual " +
                                           std::to_string(partition.IndexSID) + ")");

    // KAG size per essence container.
    std::map<std::uint32_t, std::uint32_t> kag_by_sid;
    for (const Mxf_Partition& partition : Partitions) {
        // Partitions without essence are passed over, and so is a KAGSize of 0 except in version
        // 1.2.
        if (partition.BodySID == 0 || (partition.KAGSize == 0 && !version_1_2)) continue;
        // The first KAGSize met for a BodySID becomes the expected one. Sizes 1, 512, 512 for the
        // same BodySID give two messages, both expecting 1.
        const auto [first, added] = kag_by_sid.emplace(partition.BodySID, partition.KAGSize);
        if (!added && first->second != partition.KAGSize)
            Emit_Message_At_Offset(partition.PackOffset, "MXF PartitionPack KAGSize",
                                   "KAGSize is not the same in all partitions of the essence container (actual " +
                                       std::to_string(partition.KAGSize) + ", expected " +
                                       std::to_string(first->second) + ")");
    }

    // Prefaces.
    const std::string* pattern = nullptr;
    // Cleared at the first pair of Prefaces that differ and never set again.
    bool patterns_agree = true;
    for (const auto& [uid, preface] : Prefaces) {
        const auto items = Set_Properties.find(uid);
        if (items == Set_Properties.end()) continue;
        const std::string* version_value = Find_Mxf_Property_Value(items->second, Item_Preface_Version);
        // The value is two bytes, major then minor: 01 03 reads as 1.3. A value of another size is
        // not compared.
        if (version_value && version_value->size() == 2) {
            const auto major = static_cast<std::uint8_t>((*version_value)[0]);
            const auto minor = static_cast<std::uint8_t>((*version_value)[1]);
            if (Mxf_Version_Key(major, minor) != version)
                Emit_Error_Without_Offset("MXF Preface Version",
                                          "Version is not the one of the Partition Packs (actual " +
                                              Build_Version_Text(major, minor) + ", expected " + header_version + ")");
        }
        std::uint64_t model = 0;
        // A Preface without this item passes; a value that is present must be 1.
        if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items->second, Item_ObjectModelVersion), 4, model) && model != 1)
            Emit_Error_Without_Offset("MXF Preface ObjectModelVersion", "Object Model Version is wrong (actual " +
                                                                            std::to_string(model) + ", expected 1)");
        if (const std::string* value = Find_Mxf_Property_Value(items->second, Item_OperationalPattern)) {
            // Each pattern is compared with the one before it. The pointer refers into
            // Set_Properties, which must not change while it is in use.
            if (pattern && !Equal_Mxf_Values(*value, *pattern)) patterns_agree = false;
            pattern = value;
        }
    }
    // Prefaces that disagree leave no single reference, so the packs are not compared. Open
    // partitions are passed over because their values may still be provisional.
    if (pattern && patterns_agree)
        for (const Mxf_Partition& partition : Partitions)
            if (Is_Mxf_Partition_Closed(partition) &&
                !Equal_Mxf_Values(Make_Mxf_UL(partition.OperationalPattern.High, partition.OperationalPattern.Low),
                                  *pattern))
                Emit_Message_At_Offset(partition.PackOffset, "MXF PartitionPack OperationalPattern",
                                       "Operational Pattern is not the one of the Preface");

    // Header metadata of the header and footer partitions.
    if (footer_count != 0) {
        const Mxf_Partition& footer = Partitions[last_footer];
        // Differences count only if both partitions are closed and complete and both hold
        // metadata; otherwise the header copy may rightly be older or absent.
        if (header.PartitionStatus == Status_Closed_Complete && footer.PartitionStatus == Status_Closed_Complete &&
            header.HeaderByteCount != 0 && footer.HeaderByteCount != 0)
            for (const std::string& text : List_Mxf_Differing_Items(true))
                Emit_Message_At_Offset(
                    footer.PackOffset, "MXF HeaderMetadata",
                    "Property is not the same in the Header Partition and in the Footer Partition (" + text + ")");
    }

    // InstanceUIDs used by two sets.
    for (const auto& [offset, duplicate] : Duplicate_InstanceUID_Sets) {
        // Unlike the partition messages, these are added without replacing the read position or
        // the frame, and are flushed one by one.
        Add_Conformance_Message("MXF InstanceUID",
                                "Instance UID is the one of another set (actual " +
                                    vosk::WideString().Format_Uuid(duplicate.InstanceUID).Encode_Utf8() + ", " +
                                    Get_Mxf_Set_Kind_Name(duplicate.First_Key) + " and " +
                                    Get_Mxf_Set_Kind_Name(duplicate.Key) + ")",
                                0);
        Flush_Frame_Conformance(true);
    }
}

} // namespace orbicle
