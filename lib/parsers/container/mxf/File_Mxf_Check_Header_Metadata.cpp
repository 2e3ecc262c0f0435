// Checks of the KLV coding and of the header metadata as a whole (lengths, messages put aside while parsing, the
// primer, repeated Prefaces and Content Storages, required items, strong references, generations, sequence
// durations, edit rates and origins of the top-level file package), the index table segments against each other
// and against the tracks they index, and the classification of a package's tracks.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <algorithm>
#include <map>

namespace orbicle {

namespace {

// Set kinds: the low halves of the set keys.
constexpr std::uint64_t Kind_Preface = 0x0D01010101012F00;
constexpr std::uint64_t Kind_Identification = 0x0D01010101013000;
constexpr std::uint64_t Kind_ContentStorage = 0x0D01010101011800;
constexpr std::uint64_t Kind_Sequence = 0x0D01010101010F00;
constexpr std::uint64_t Kind_TimecodeComponent = 0x0D01010101011400;

// Most of the item keys in use are 16-bit local tags, but the fields that hold them are 64 bits
// wide because SubDescriptors is looked up by a longer number.
constexpr std::uint64_t Item_DataDefinition = 0x0201;
constexpr std::uint64_t Item_GenerationUID = 0x0102;
constexpr std::uint64_t Item_SourceTrackID = 0x1102;
constexpr std::uint64_t Item_StartPosition = 0x1201;
constexpr std::uint64_t Item_ThisGenerationUID = 0x3C09;
constexpr std::uint64_t Item_TrackID = 0x4801;
constexpr std::uint64_t Item_Sequence = 0x4803;
constexpr std::uint64_t Item_TrackNumber = 0x4804;
constexpr std::uint64_t Item_IndexEditRate = 0x3F0B;
// A descriptor of this Type has two lists to follow: SubDescriptors, which
// Collect_Mxf_Used_Descriptors walks itself, and Multiple_SubDescriptors, which
// Get_SubDescriptor_References returns.
constexpr std::uint32_t Descriptor_Type_Multiple = 1;

// An item that the sets of one kind must have. The text of Name after its last space becomes the
// subject of the message, so "Filler DataDefinition" reads "DataDefinition is not present".
struct Required_Item {
    std::uint64_t Kind;
    std::uint64_t Key;
    const char* Name;
};
// The order of the rows is the order of the messages. The StartPosition row and the TrackNumber
// row of TimelineTrack are the two for which sets can be exempt.
constexpr Required_Item Required_Items[] = {
    {Kind_Preface, 0x3B02, "Preface LastModifiedDate"},
    {Kind_Preface, 0x3B05, "Preface Version"},
    {Kind_Preface, 0x3B06, "Preface Identifications"},
    {Kind_Preface, 0x3B03, "Preface ContentStorage"},
    {Kind_Preface, 0x3B09, "Preface OperationalPattern"},
    {Kind_Preface, 0x3B0A, "Preface EssenceContainers"},
    {Kind_Preface, 0x3B0B, "Preface DMSchemes"},
    {Kind_Identification, 0x3C09, "Identification ThisGenerationUID"},
    {Kind_Identification, 0x3C01, "Identification CompanyName"},
    {Kind_Identification, 0x3C02, "Identification ProductName"},
    {Kind_Identification, 0x3C04, "Identification VersionString"},
    {Kind_Identification, 0x3C05, "Identification ProductUID"},
    {Kind_Identification, 0x3C06, "Identification ModificationDate"},
    {Kind_ContentStorage, 0x1901, "ContentStorage Packages"},
    {Kind_EssenceContainerData, 0x2701, "EssenceContainerData LinkedPackageUID"},
    {Kind_EssenceContainerData, 0x3F07, "EssenceContainerData BodySID"},
    {Kind_MaterialPackage, 0x4401, "MaterialPackage PackageUID"},
    {Kind_MaterialPackage, 0x4405, "MaterialPackage PackageCreationDate"},
    {Kind_MaterialPackage, 0x4404, "MaterialPackage PackageModifiedDate"},
    {Kind_MaterialPackage, 0x4403, "MaterialPackage Tracks"},
    {Kind_SourcePackage, 0x4401, "SourcePackage PackageUID"},
    {Kind_SourcePackage, 0x4405, "SourcePackage PackageCreationDate"},
    {Kind_SourcePackage, 0x4404, "SourcePackage PackageModifiedDate"},
    {Kind_SourcePackage, 0x4403, "SourcePackage Tracks"},
    {Kind_TimelineTrack, 0x4804, "TimelineTrack TrackNumber"},
    {Kind_TimelineTrack, 0x4803, "TimelineTrack Sequence"},
    {Kind_TimelineTrack, 0x4B01, "TimelineTrack EditRate"},
    {Kind_TimelineTrack, 0x4B02, "TimelineTrack Origin"},
    {Kind_StaticTrack, 0x4804, "StaticTrack TrackNumber"},
    {Kind_StaticTrack, 0x4803, "StaticTrack Sequence"},
    {Kind_Sequence, 0x0201, "Sequence DataDefinition"},
    {Kind_Sequence, 0x1001, "Sequence StructuralComponents"},
    {Kind_SourceClip, 0x0201, "SourceClip DataDefinition"},
    {Kind_SourceClip, 0x1201, "SourceClip StartPosition"},
    {Kind_SourceClip, 0x1101, "SourceClip SourcePackageID"},
    {Kind_SourceClip, 0x1102, "SourceClip SourceTrackID"},
    {Kind_TimecodeComponent, 0x0201, "TimecodeComponent DataDefinition"},
    {Kind_TimecodeComponent, 0x1501, "TimecodeComponent StartTimecode"},
    {Kind_TimecodeComponent, 0x1502, "TimecodeComponent RoundedTimecodeBase"},
    {Kind_TimecodeComponent, 0x1503, "TimecodeComponent DropFrame"},
    {Kind_Filler, 0x0201, "Filler DataDefinition"},
};
// An item that points to other sets. Batch tells a list with a header from a single 16-byte
// reference, and Text begins the message about a target that is not there.
struct Strong_Reference {
    std::uint64_t Key;
    bool Batch;
    const char* Text;
};
// The keys are looked up in all sets whatever their kind, so a new row needs a key that has the
// same meaning and the same Batch form everywhere.
constexpr Strong_Reference Strong_References[] = {
    {0x3B03, false, "ContentStorage of the Preface"},
    {0x3B06, true, "Identifications of the Preface"},
    {0x1901, true, "Packages of the Content Storage"},
    {0x1902, true, "EssenceContainerData of the Content Storage"},
    {0x4403, true, "Tracks of a Package"},
    {0x4701, false, "Descriptor of a Source Package"},
    {0x4803, false, "Sequence of a Track"},
    {0x1001, true, "StructuralComponents of a Sequence"},
    {0x3F01, true, "FileDescriptors of a Multiple Descriptor"},
    {0x2F01, true, "Locators of a Descriptor"},
    {0x0601010406100000, true, "SubDescriptors of a Descriptor"},
};
using Uid_Set = std::set<vosk::Unsigned128, Mxf_Uid_Less>;

// The references of a value: one of exactly 16 bytes, or the complete items of a batch of 16-byte items.
std::vector<vosk::Unsigned128> Read_References(const std::string* value, bool batch) {
    std::vector<vosk::Unsigned128> out;
    Read_Mxf_Uid_References(value, batch, out);
    return out;
}

// Eight FF bytes in a Duration are taken as "not known" and keep it out of the sums. An empty
// value also gives true, so callers test the size first.
bool All_Ones(const std::string& value) {
    for (const char byte : value)
        if (static_cast<std::uint8_t>(byte) != 0xFF) return false;
    return true;
}

// True for an empty value as well, so an empty SourcePackageID counts as a reference to no
// package.
bool All_Zero(const std::string& value) {
    for (const char byte : value)
        if (byte != 0) return false;
    return true;
}

// The outcome of the read is not looked at, so the caller must have made sure of 8 bytes. The bits
// are taken as two's complement: seven FF bytes and FE give -2.
std::int64_t Signed_Be64(const std::string& value) {
    std::uint64_t out = 0;
    Read_Mxf_UInt_BE(&value, 8, out);
    return static_cast<std::int64_t>(out);
}

} // namespace

// An unknown uid gives a shared empty set of items, so lookups can be chained (track, then
// sequence, then component) without a test at each step. The reference stays good while
// Set_Properties is unchanged.
const Mxf_Set_Items& File_Mxf::Get_Mxf_Set_Values(const vosk::Unsigned128& uid) const {
    static const Mxf_Set_Items Empty;
    const auto found = Set_Properties.find(uid);
    return found == Set_Properties.end() ? Empty : found->second;
}

// 0 stands for an unknown uid and equals none of the set kinds compared with here.
std::uint64_t File_Mxf::Get_Mxf_Set_Kind(const vosk::Unsigned128& uid) const {
    const auto found = Set_Key_By_InstanceUID.find(uid);
    return found == Set_Key_By_InstanceUID.end() ? 0 : found->second;
}

// One InstanceUID may have been used by sets of different kinds; the copy of the wanted kind comes
// first. The fallback is returned without a test of its kind, which Is_Mxf_Set_Of_Kind is there to
// answer.
const Mxf_Set_Items& File_Mxf::Get_Mxf_Set_Values_Of_Kind(const vosk::Unsigned128& uid, std::uint64_t kind) const {
    const auto copies = Duplicate_InstanceUID_Items.find(uid);
    if (copies != Duplicate_InstanceUID_Items.end()) {
        const auto copy = copies->second.find(kind);
        if (copy != copies->second.end()) return copy->second;
    }
    return Get_Mxf_Set_Values(uid);
}

// With a repeated InstanceUID this can be true for more than one kind, while Get_Mxf_Set_Kind
// gives a single one.
bool File_Mxf::Is_Mxf_Set_Of_Kind(const vosk::Unsigned128& uid, std::uint64_t kind) const {
    const auto copies = Duplicate_InstanceUID_Items.find(uid);
    if (copies != Duplicate_InstanceUID_Items.end() && copies->second.count(kind) != 0) return true;
    const auto found = Set_Key_By_InstanceUID.find(uid);
    return found != Set_Key_By_InstanceUID.end() && found->second == kind;
}

// Prefers the list of the parsed descriptor and falls back to the raw item when the descriptor is
// unknown or its list is empty.
std::vector<vosk::Unsigned128> File_Mxf::Get_SubDescriptor_References(const vosk::Unsigned128& uid) const {
    const auto descriptor = Descriptors.find(uid);
    if (descriptor != Descriptors.end()) {
        const std::vector<vosk::Unsigned128>& listed = descriptor->second.Type == Descriptor_Type_Multiple
                                                           ? descriptor->second.Multiple_SubDescriptors
                                                           : descriptor->second.SubDescriptors;
        if (!listed.empty()) return listed;
    }
    // The items of the batch as read; its count is not trusted.
    std::vector<vosk::Unsigned128> out;
    const std::string* value = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_SubDescriptors);
    // The item size stands in bytes 4 to 7, so a value shorter than the batch header is dropped
    // before substr reads it.
    if (!value || value->size() < Batch_Header_Size) return out;
    const std::string item_size_field = value->substr(4, 4);
    std::uint64_t item_size = 0;
    if (!Read_Mxf_UInt_BE(&item_size_field, 4, item_size) || item_size != Uid_Size) return out;
    // The size of the value bounds the loop. With an 8-byte header and 16-byte items, a value of
    // 45 bytes gives two references and the last 5 bytes are dropped.
    for (std::size_t at = Batch_Header_Size; at + Uid_Size <= value->size(); at += Uid_Size)
        out.push_back(Read_Mxf_Uid(value->data() + at));
    return out;
}

// Follows the references from the Preface through the Content Storage and its source packages to
// their descriptors. An empty result does not mean that nothing is in use: it is returned when the
// Preface or the Content Storage is not found, and also when no descriptor has to be left out.
std::set<vosk::Unsigned128, Mxf_Uid_Less> File_Mxf::Collect_Mxf_Used_Descriptors() const {
    Uid_Set used;
    const auto preface = Prefaces.find(Preface_InstanceUID);
    if (preface == Prefaces.end()) return used;
    const auto storage = ContentStorages.find(preface->second.ContentStorage);
    if (storage == ContentStorages.end()) return used;

    std::vector<vosk::Unsigned128> pending;
    for (const vosk::Unsigned128& package_uid : storage->second.Packages) {
        const auto package = Packages.find(package_uid);
        if (package != Packages.end() && package->second.IsSourcePackage) pending.push_back(package->second.Descriptor);
    }
    // Each descriptor is gathered from once, so that references in a loop end.
    while (!pending.empty()) {
        const vosk::Unsigned128 uid = pending.back();
        pending.pop_back();
        const auto descriptor = Descriptors.find(uid);
        // The insert is also the visited test. References without a descriptor are dropped first,
        // so the result holds known descriptors only.
        if (descriptor == Descriptors.end() || !used.insert(uid).second) continue;
        // Get_SubDescriptor_References does not return this list for a Multiple Descriptor, so it
        // is followed here.
        if (descriptor->second.Type == Descriptor_Type_Multiple)
            pending.insert(pending.end(), descriptor->second.SubDescriptors.begin(),
                           descriptor->second.SubDescriptors.end());
        const std::vector<vosk::Unsigned128> subs = Get_SubDescriptor_References(uid);
        pending.insert(pending.end(), subs.begin(), subs.end());
    }

    // Descriptors of the same header metadata as the Preface, or of no known one, are in use too.
    const auto partition_of = [&](const vosk::Unsigned128& uid) -> std::optional<std::uint64_t> {
        const auto found = Set_Partition_By_InstanceUID.find(uid);
        if (found == Set_Partition_By_InstanceUID.end()) return std::nullopt;
        return found->second;
    };
    // Empty when the partition of the Preface is not known; in that case the loop below leaves
    // nothing out.
    const std::optional<std::uint64_t> preface_partition = partition_of(Preface_InstanceUID);
    bool left_out = false;
    for (const auto& [uid, descriptor] : Descriptors) {
        if (used.count(uid) != 0) continue;
        const std::optional<std::uint64_t> partition = partition_of(uid);
        // A descriptor that was not reached is left out only if both partitions are known and
        // differ. With the Preface in partition 0, an unreached descriptor of partition 0 is kept
        // and one of partition 5000 is not.
        if (!partition || !preface_partition || *partition == *preface_partition)
            used.insert(uid);
        else
            left_out = true;
    }
    // With nothing left out the set would list all descriptors, so it is emptied to mean "no
    // restriction".
    if (!left_out) used.clear();
    return used;
}

// The gate of the header metadata and index checks: only a top-level file whose first partition is
// a header partition of version 1.3 gets them.
bool File_Mxf::Is_Mxf_Header_Version_1_3() const {
    if (Is_Sub_Parser || Partitions.empty()) return false;
    const Mxf_Partition& first = Partitions.front();
    return first.PartitionKind == Kind_Header && first.MajorVersion == 1 && first.MinorVersion == 3;
}

// Fills two views of a package: Entries with a record for each recognised track, and Kinds with
// one letter per track. 'M' tracks are in Entries but not in Kinds, so a position in one is not a
// position in the other. When the list answers a new message with true, Stopped is set and only
// the tracks before that point are returned.
Mxf_Track_Classes File_Mxf::Classify_Mxf_Package_Tracks(const Mxf_Package& package,
                                                        Conformance_Message_List& list) const {
    Mxf_Track_Classes out;
    Uid_Set seen;
    for (const vosk::Unsigned128& reference : package.Tracks) {
        // A track listed twice is classified once, so it cannot add a second letter to Kinds.
        if (!seen.insert(reference).second) continue;
        const auto track = Tracks.find(reference);
        const auto values = Set_Properties.find(reference);
        std::string message;
        if (track == Tracks.end() || values == Set_Properties.end()) {
            message = "Track is missing";
        } else {
            // The kind comes from the DataDefinition of the track's Sequence. A Sequence that is
            // not there gives no definition, and the track ends up as unknown.
            const std::string* definition =
                Find_Mxf_Property_Value(Get_Mxf_Set_Values(track->second.Sequence), Item_DataDefinition);
            char kind = 0;
            // The size is tested first because bytes 11 and 12 are read below without a check.
            // Bytes 8 to 10 must be 01 03 02 for those two to be read as a track kind.
            if (!definition || definition->size() != Uid_Size || definition->compare(8, 3, "\x01\x03\x02", 3) != 0) {
                message = "Track kind is unknown";
            } else {
                const auto byte11 = static_cast<std::uint8_t>((*definition)[11]);
                const auto byte12 = static_cast<std::uint8_t>((*definition)[12]);
                // Byte 11 gives the group and byte 12 the member: 01 02 is 'T', 01 10 is 'M' and
                // 02 01 is 'V'. A pair outside these rows leaves kind at 0 and is reported as not
                // supported.
                if (byte11 == 1 && byte12 >= 1 && byte12 <= 3) kind = 'T';
                if (byte11 == 1 && byte12 == 0x10) kind = 'M';
                if (byte11 == 2 && byte12 == 1) kind = 'V';
                if (byte11 == 2 && byte12 == 2) kind = 'A';
                if (byte11 == 2 && byte12 == 3) kind = 'D';
                if (!kind) message = "Track kind is not supported";
            }
            if (kind) {
                std::uint64_t number = 0;
                // An absent TrackNumber is no error here. The entry keeps the items in Values, so
                // a caller can tell an absent number from one that is 0.
                Read_Mxf_UInt_BE(Find_Mxf_Property_Value(values->second, Item_TrackNumber), 4, number);
                // The entry points into Tracks and Set_Properties, so it must not outlive a change
                // to those maps.
                out.Entries.push_back(
                    {reference, &track->second, kind, static_cast<std::uint32_t>(number), &values->second});
                if (kind != 'M') out.Kinds += kind;
            }
        }
        if (!message.empty() && list.Add_Unique(message)) {
            out.Stopped = true;
            return out;
        }
    }
    return out;
}

void File_Mxf::Check_Mxf_KLV_And_Header_Metadata() {
    // Outside version 1.3 nothing at all is emitted, and that includes the messages put aside
    // while parsing.
    if (!Is_Mxf_Header_Version_1_3()) return;

    // -1 in either of the two offsets means that no such length was met.
    if (BER_Indefinite_Offset != -1)
        Emit_Message_At_Offset(static_cast<std::uint64_t>(BER_Indefinite_Offset), "MXF KLV Length",
                               "BER encoded length uses the 80h token (unspecified length)");
    if (BER_Overlong_Offset != -1)
        Emit_Message_At_Offset(static_cast<std::uint64_t>(BER_Overlong_Offset), "MXF KLV Length",
                               "BER encoded length is longer than 9 bytes (actual " +
                                   std::to_string(BER_Overlong_Size) + ")");

    // Messages put aside while parsing, each (offset, text) once.
    std::set<std::pair<std::uint64_t, std::string>> replayed;
    for (const Mxf_Pending_Message& message : Pending_Conformance_Messages)
        if (replayed.emplace(message.Offset, message.Text).second)
            Emit_Message_At_Offset(message.Offset, message.Field, message.Text);

    // All the tags share one message, placed at the lowest of their offsets.
    if (!Undefined_Local_Tags.empty()) {
        std::string tags;
        std::uint64_t first = No_Value;
        for (const auto& [tag, offset] : Undefined_Local_Tags) {
            if (!tags.empty()) tags += ", ";
            tags += Format_Mxf_LocalTag_Hex(tag);
            first = std::min(first, offset);
        }
        Emit_Message_At_Offset(first, "MXF PrimerPack LocalTag",
                               "Local Tags used in Header Metadata Sets are not in the Primer Pack (actual " + tags +
                                   ")");
    }

    // The uids are grouped by partition because header metadata may be repeated in later
    // partitions; one Preface in each of them is no repeat.
    for (const auto& [offset, uids] : Prefaces_By_Partition)
        if (uids.size() > 1)
            Emit_Message_At_Offset(offset, "MXF Preface",
                                   "Preface is present more than once in the Header Metadata (actual " +
                                       std::to_string(uids.size()) + ")");
    for (const auto& [offset, uids] : ContentStorages_By_Partition)
        if (uids.size() > 1)
            Emit_Message_At_Offset(offset, "MXF ContentStorage",
                                   "Content Storage is present more than once in the Header Metadata (actual " +
                                       std::to_string(uids.size()) + ")");

    // Sets exempt from the required StartPosition and TrackNumber: components of static tracks, time code tracks
    // beyond the first of a package, clips of static tracks.
    Uid_Set exempt;
    // Gathered from static track to sequence to components; used below for clips whose referenced
    // track is not known.
    Uid_Set static_components;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_StaticTrack) continue;
        for (const vosk::Unsigned128& sequence :
             Read_References(Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_Sequence), false))
            for (const vosk::Unsigned128& component : Read_References(
                     Find_Mxf_Property_Value(Get_Mxf_Set_Values(sequence), Item_StructuralComponents), true))
                static_components.insert(component);
    }
    // The key has the same form as the SourcePackageID and SourceTrackID of a clip, so the track
    // that a clip points to is found in one lookup.
    std::map<std::pair<std::string, std::uint32_t>, std::uint64_t> track_kinds; // (PackageUID, TrackID) -> kind
    // Takes the messages of Classify_Mxf_Package_Tracks, which are not reported from here.
    Conformance_Message_List discarded;
    for (const auto& [uid, package] : Packages) {
        const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
        if (package_uid)
            for (const vosk::Unsigned128& track : package.Tracks) {
                std::uint64_t track_id = 0;
                if (!Set_Key_By_InstanceUID.count(track) ||
                    !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(Get_Mxf_Set_Values(track), Item_TrackID), 4, track_id))
                    continue;
                // The first track met keeps its place when two share a PackageUID and a TrackID.
                track_kinds.emplace(std::make_pair(*package_uid, static_cast<std::uint32_t>(track_id)),
                                    Get_Mxf_Set_Kind(track));
            }
        const Mxf_Track_Classes classes = Classify_Mxf_Package_Tracks(package, discarded);
        // With fewer than two time code tracks none is exempt, so a lone one without a TrackNumber
        // is still reported.
        if (std::count(classes.Kinds.begin(), classes.Kinds.end(), 'T') < 2) continue;
        // One time code track per package stays bound by the TrackNumber rule. If one already has
        // number 1 it fills that role and the others are free.
        bool one_kept = false;
        for (const Mxf_TrackKindEntry& entry : classes.Entries)
            if (entry.Kind == 'T' && entry.TrackNumber == 1) one_kept = true;
        for (const Mxf_TrackKindEntry& entry : classes.Entries) {
            if (entry.Kind != 'T') continue;
            // Exempting a track that has a TrackNumber changes nothing, since the item is there.
            // Of the tracks without one, the first is kept: two such tracks give a count of 1, not
            // 2.
            if (one_kept || entry.Values->count(Item_TrackNumber))
                exempt.insert(entry.InstanceUID);
            else
                one_kept = true;
        }
    }
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_SourceClip) continue;
        const Mxf_Set_Items& values = Get_Mxf_Set_Values(uid);
        const std::string* package_id = Find_Mxf_Property_Value(values, Item_SourcePackageID);
        std::uint64_t track_id = 0;
        // The end iterator stands for "referenced track not known" and is what remains when the
        // lookup below is not made or fails.
        std::map<std::pair<std::string, std::uint32_t>, std::uint64_t>::const_iterator track = track_kinds.end();
        if (package_id && !All_Zero(*package_id) &&
            Read_Mxf_UInt_BE(Find_Mxf_Property_Value(values, Item_SourceTrackID), 4, track_id))
            track = track_kinds.find({*package_id, static_cast<std::uint32_t>(track_id)});
        // The kind of the referenced track decides if it is known; only otherwise does the clip's
        // own place in a static track count. A clip in a static track that points to a known
        // timeline track therefore still needs its StartPosition.
        if (track != track_kinds.end() ? track->second == Kind_StaticTrack : static_components.count(uid) != 0)
            exempt.insert(uid);
    }

    // Each row gives at most one message, with the number of sets that lack the item.
    for (const Required_Item& row : Required_Items) {
        std::uint64_t count = 0;
        for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
            if (kind != row.Kind) continue;
            const auto values = Set_Properties.find(uid);
            // Sets without recorded items are passed over and do not count as lacking one.
            if (values == Set_Properties.end() || values->second.count(row.Key)) continue;
            // For TrackNumber the kind is tested too, because the StaticTrack row uses the same
            // key and has no exemption.
            if ((row.Key == Item_StartPosition || (row.Kind == Kind_TimelineTrack && row.Key == Item_TrackNumber)) &&
                exempt.count(uid))
                continue;
            ++count;
        }
        if (count == 0) continue;
        const std::string name = row.Name;
        Emit_Error_Without_Offset("MXF " + name,
                                  name.substr(name.rfind(' ') + 1) + " is not present" + Build_Actual_Sets_Text(count));
    }

    for (const Strong_Reference& row : Strong_References) {
        // A set of uids, so a target referenced from several places is named once.
        Uid_Set dangling;
        for (const auto& [uid, values] : Set_Properties)
            for (const vosk::Unsigned128& reference :
                 Read_References(Find_Mxf_Property_Value(values, row.Key), row.Batch))
                if (!reference.Is_Zero() && !Set_Key_By_InstanceUID.count(reference)) dangling.insert(reference);
        if (!dangling.empty())
            Emit_Error_Without_Offset("MXF StrongReference", std::string(row.Text) +
                                                                 " references a set which is not present (actual " +
                                                                 Build_Uuid_Set_Text(dangling) + ")");
    }

    // All the Identifications are gathered before any GenerationUID is compared, because the sets
    // are walked in uid order and an Identification may come after the sets that refer to it.
    Uid_Set generations;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID)
        if (kind == Kind_Identification)
            for (const vosk::Unsigned128& generation :
                 Read_References(Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_ThisGenerationUID), false))
                generations.insert(generation);
    Uid_Set unknown_generations;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind == Kind_Identification) continue;
        // A set without a GenerationUID gives no reference here, and so no message.
        for (const vosk::Unsigned128& generation :
             Read_References(Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_GenerationUID), false))
            if (!generations.count(generation)) unknown_generations.insert(generation);
    }
    if (!unknown_generations.empty())
        Emit_Error_Without_Offset("MXF GenerationUID",
                                  "GenerationUID is not the ThisGenerationUID of an Identification (actual " +
                                      Build_Uuid_Set_Text(unknown_generations) + ")");

    // Sequence durations against the sum of their components.
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_TimelineTrack) continue;
        const std::vector<vosk::Unsigned128> sequence =
            Read_References(Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_Sequence), false);
        if (sequence.empty()) continue;
        const Mxf_Set_Items& values = Get_Mxf_Set_Values(sequence.front());
        const std::string* components = Find_Mxf_Property_Value(values, Item_StructuralComponents);
        const std::string* duration = Find_Mxf_Property_Value(values, Item_Duration);
        // Without a component list, or with a Duration that is absent, of the wrong size or not
        // known, there is nothing to compare.
        if (!components || components->size() < Batch_Header_Size || !duration || duration->size() != 8 ||
            All_Ones(*duration))
            continue;
        std::uint64_t count = 0;
        // The count must account for the exact size of the value, 40 bytes for two components.
        // Otherwise the list may be incomplete and its sum would mean nothing.
        if (!Read_Mxf_Batch_Count(components, count) || Batch_Header_Size + Uid_Size * count != components->size())
            continue;
        std::int64_t sum = 0;
        bool known = true;
        for (const vosk::Unsigned128& component : Read_References(components, true)) {
            const std::string* part = Find_Mxf_Property_Value(Get_Mxf_Set_Values(component), Item_Duration);
            if (!part || part->size() != 8 || All_Ones(*part)) {
                // One component without a known Duration makes the sum useless, so the sequence is
                // skipped and not reported.
                known = false;
                break;
            }
            // Added as unsigned because a signed overflow would be undefined behaviour; huge
            // Durations wrap around instead.
            sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(sum) +
                                            static_cast<std::uint64_t>(Signed_Be64(*part)));
        }
        // Components of 100 and 150 in a Sequence with Duration 240 are reported as actual 240,
        // expected 250.
        if (known && sum != Signed_Be64(*duration))
            Emit_Error_Without_Offset(
                "MXF Sequence Duration",
                "Duration of the Sequence is not the sum of the Durations of its Structural Components (actual " +
                    std::to_string(Signed_Be64(*duration)) + ", expected " + std::to_string(sum) + ")");
    }

    // Edit rates and origins of the essence tracks of the top-level file packages.
    std::set<std::string> linked;
    // A source package counts as a top-level file package when an EssenceContainerData links to
    // its PackageUID. Links of another size than a UMID are ignored.
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID)
        if (kind == Kind_EssenceContainerData)
            if (const std::string* value = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_LinkedPackageUID);
                value && value->size() == Umid_Size)
                linked.insert(*value);
    // Keyed by the reduced rate so that two spellings of one rate, such as 50/2 and 25/1, are not
    // taken for different ones; the value as written is kept for the message.
    std::map<std::string, std::string> rates; // reduced -> the first value met
    std::set<std::string> origins;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_SourcePackage) continue;
        const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
        const auto package = Packages.find(uid);
        if (!package_uid || !linked.count(*package_uid) || package == Packages.end()) continue;
        // Time code, 'M' and static tracks are skipped below, because only the essence tracks have
        // to agree. The rates and origins of all linked packages go into the same two containers.
        for (const Mxf_TrackKindEntry& entry : Classify_Mxf_Package_Tracks(package->second, discarded).Entries) {
            if (entry.Kind == 'M' || entry.Kind == 'T' || Get_Mxf_Set_Kind(entry.InstanceUID) != Kind_TimelineTrack)
                continue;
            if (const std::string* rate = Find_Mxf_Property_Value(*entry.Values, Item_EditRate))
                rates.emplace(Reduce_Mxf_Rational(*rate), *rate);
            if (const std::string* origin = Find_Mxf_Property_Value(*entry.Values, Item_Origin))
                origins.insert(*origin);
        }
    }
    // More than one entry means that two tracks disagree. No rate is taken as the right one, so
    // the message lists them all.
    if (rates.size() > 1) {
        std::string list;
        for (const auto& [reduced, rate] : rates)
            list += (list.empty() ? "" : ", ") + Format_Mxf_Value_Text(rate, true);
        Emit_Error_Without_Offset("MXF Track EditRate",
                                  "Edit Rate is not the same for all Essence Tracks of the Top-Level File Package "
                                  "(actual " +
                                      list + ")");
    }
    if (origins.size() > 1)
        Emit_Error_Without_Offset("MXF Track Origin",
                                  "Origin is not the same for all Essence Tracks of the Top-Level File Package "
                                  "(actual " +
                                      Build_Mxf_Value_List_Text(origins, false) + ")");
}

// Makes two comparisons: the segments of one IndexSID with the first of them, and the edit rate of
// each segment with the tracks behind its BodySID. The second needs two maps built first, since a
// segment knows only the BodySID and the rates are found by package.
void File_Mxf::Check_Mxf_Index_Table_Segments() {
    if (!Is_Mxf_Header_Version_1_3() || IndexSegment_Captures.empty()) return;

    // Edit rates of the essence tracks per package, then per BodySID.
    std::map<std::string, std::map<std::string, std::string>> package_rates;
    Conformance_Message_List discarded;
    for (const auto& [uid, package] : Packages) {
        const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
        if (!package_uid) continue;
        for (const Mxf_TrackKindEntry& entry : Classify_Mxf_Package_Tracks(package, discarded).Entries) {
            // Only picture, sound and data tracks count; the rate of a time code track must not
            // become an expected value.
            if (entry.Kind != 'V' && entry.Kind != 'A' && entry.Kind != 'D') continue;
            if (const std::string* rate = Find_Mxf_Property_Value(*entry.Values, Item_EditRate))
                package_rates[*package_uid].emplace(Reduce_Mxf_Rational(*rate), *rate);
        }
    }
    // Joins BodySID to rates through the EssenceContainerData, which holds both the BodySID and
    // the PackageUID.
    std::map<std::uint32_t, std::map<std::string, std::string>> sid_rates;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_EssenceContainerData) continue;
        const Mxf_Set_Items& values = Get_Mxf_Set_Values(uid);
        const std::string* linked = Find_Mxf_Property_Value(values, Item_LinkedPackageUID);
        std::uint64_t sid = 0;
        if (!linked || !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(values, Item_BodySID), 4, sid)) continue;
        const auto rates = package_rates.find(*linked);
        // Rates are merged if several EssenceContainerData sets share a BodySID; a reduced rate
        // already there keeps its first spelling.
        if (rates != package_rates.end())
            sid_rates[static_cast<std::uint32_t>(sid)].insert(rates->second.begin(), rates->second.end());
    }

    // An item that must be the same in all segments of an IndexSID. Rational asks for a comparison
    // of reduced fractions instead of raw bytes.
    struct Compared {
        const char* Name;
        std::uint64_t Key;
        bool Rational;
    };
    static constexpr Compared Compared_Items[] = {{"BodySID", Item_BodySID, false},
                                                  {"SliceCount", 0x3F08, false},
                                                  {"DeltaEntryArray", 0x3F09, false},
                                                  {"IndexEditRate", Item_IndexEditRate, true}};
    // Points into IndexSegment_Captures, which this method does not change.
    std::map<std::uint32_t, const Mxf_IndexSegment_Capture*> first_segments;
    // Index streams whose edit rate has been reported; it limits that message to one per IndexSID.
    std::set<std::uint32_t> reported;
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        std::uint64_t byte_count = 0;
        std::uint64_t duration = 0;
        // Both items must be present and 0. The Duration is read only once the byte count is known
        // to be 0.
        if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_EditUnitByteCount), 4, byte_count) &&
            byte_count == 0 &&
            Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_IndexDuration), 8, duration) && duration == 0)
            Emit_Message_At_Offset(segment.Offset, "MXF IndexTableSegment IndexDuration",
                                   "IndexDuration is 0 but EditUnitByteCount is 0");
        std::uint64_t index_sid = 0;
        if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_IndexSID), 4, index_sid)) continue;
        const auto sid = static_cast<std::uint32_t>(index_sid);
        // The emplace leaves an earlier segment in place, so first is the reference for all later
        // ones. With values A, B, B both the second and the third segment are reported, since
        // neither is compared with the one just before it.
        const auto [first, added] = first_segments.emplace(sid, &segment);
        if (!added)
            for (const Compared& item : Compared_Items) {
                const std::string* value = Find_Mxf_Property_Value(segment.Items, item.Key);
                const std::string* expected = Find_Mxf_Property_Value(first->second->Items, item.Key);
                // An item that either segment lacks is not a difference.
                if (!value || !expected) continue;
                if (item.Rational ? Reduce_Mxf_Rational(*value) == Reduce_Mxf_Rational(*expected) : *value == *expected)
                    continue;
                Emit_Message_At_Offset(segment.Offset, std::string("MXF IndexTableSegment ") + item.Name,
                                       std::string(item.Name) +
                                           " is not the same in all Index Table Segments of the Index Stream (actual " +
                                           Format_Mxf_Value_Text(*value, item.Rational) + ", expected " +
                                           Format_Mxf_Value_Text(*expected, item.Rational) + ", IndexSID " +
                                           std::to_string(sid) + ")");
            }
        const std::string* edit_rate = Find_Mxf_Property_Value(segment.Items, Item_IndexEditRate);
        std::uint64_t body_sid = 0;
        if (!edit_rate || !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_BodySID), 4, body_sid))
            continue;
        const auto rates = sid_rates.find(static_cast<std::uint32_t>(body_sid));
        // A BodySID without known track rates gives nothing to compare with.
        if (rates == sid_rates.end()) continue;
        const std::string reduced = Reduce_Mxf_Rational(*edit_rate);
        for (const auto& [track_reduced, track_rate] : rates->second) {
            // One track rate that differs is enough, even if another one matches. Once the
            // IndexSID is in reported, its remaining rates and later segments are passed over.
            if (track_reduced == reduced || reported.count(sid)) continue;
            reported.insert(sid);
            Emit_Message_At_Offset(segment.Offset, "MXF IndexTableSegment IndexEditRate",
                                   "IndexEditRate is not the Edit Rate of the indexed Tracks (actual " +
                                       Format_Mxf_Value_Text(*edit_rate, true) + ", expected " +
                                       Format_Mxf_Value_Text(track_rate, true) + ", IndexSID " + std::to_string(sid) +
                                       ")");
        }
    }
}

// Moves one step per call on the current key, with the state in Has_HeaderMetadata: 1 waits for
// the Primer Pack, 2 for the first set after it, 0 means done. State 0 is not tested here and
// would be treated like 2, so a call belongs only where the state is not 0.
void File_Mxf::Check_Mxf_Primer_Preface_Order() {
    constexpr std::uint64_t Fill_Low = 0x0301021001000000;
    constexpr std::uint64_t Fill_Low_Other = 0x0301021005000000;
    constexpr std::uint64_t Primer_Low = 0x0D01020101050100;
    constexpr std::uint64_t Structural_Set_Prefix = 0x0D0101010101;
    constexpr std::uint8_t State_Primer_Expected = 1;

    const std::uint64_t value_start = Source_Offset + Buffer_Cursor;
    // The cursor stands at the value, so the key starts Header_Size earlier; messages and the end
    // test use that position. The subtraction is held at 0 because the offsets are unsigned.
    const std::uint64_t offset = value_start >= Header_Size ? value_start - Header_Size : 0;
    // Clears a size left over from earlier header metadata, which would otherwise push the end of
    // this one too far.
    if (!Primer_Check_Fill_Seen) Primer_Check_Fill_Size = 0;
    // The sum is held at No_Value so that a very large or unknown end does not wrap around to a
    // small one.
    const std::uint64_t end =
        HeaderMetadata_End > No_Value - Primer_Check_Fill_Size ? No_Value : HeaderMetadata_End + Primer_Check_Fill_Size;
    // Past the end of the header metadata the check stops without a message, even if no Primer
    // Pack or set was seen.
    if (offset >= end) {
        Has_HeaderMetadata = 0;
        return;
    }
    // The upper four bytes of the key are the common prefix and the byte after them is the
    // category: 1 goes with the fill keys below, 2 with the Primer Pack and the sets.
    const bool smpte = (Current_Key.High >> 32) == Mxf_Key_Prefix;
    const auto category = static_cast<std::uint8_t>(Current_Key.High >> 24);
    if (Has_HeaderMetadata == State_Primer_Expected) {
        if (smpte && category == 1 && (Current_Key.Low == Fill_Low || Current_Key.Low == Fill_Low_Other) &&
            !Primer_Check_Fill_Seen) {
            // One fill item may stand before the primer pack; the header metadata ends that much later.
            const std::uint64_t element_end = Element_Stack[Element_Depth].End_Offset;
            // Setting the flag allows a single fill item: a second one in this state falls through
            // to the message below.
            Primer_Check_Fill_Seen = true;
            // The size covers key, length and value. If the end of the element is unknown or lies
            // before its start, header and data size are added up instead.
            Primer_Check_Fill_Size = element_end != No_Value && element_end >= offset ? element_end - offset
                                                                                      : Header_Size + Element_Data_Size;
            return;
        }
        if (smpte && category == 2 && Current_Key.Low == Primer_Low) {
            Has_HeaderMetadata = 2;
            return;
        }
        Pending_Conformance_Messages.push_back(
            {offset, "MXF PrimerPack", "Header Metadata does not start with the Primer Pack"});
        // Ends the check, so one wrong start gives one message and not one for each element after
        // it.
        Has_HeaderMetadata = 0;
        return;
    }
    // Keys that are not structural sets, a fill item for example, leave the state at 2 and the
    // wait goes on. The shift keeps the first six bytes of the low half, which the set kinds have
    // in common.
    if (!smpte || category != 2 || (Current_Key.Low >> 16) != Structural_Set_Prefix) return;
    // The first structural set settles the question either way, so the state is cleared before the
    // Preface test.
    Has_HeaderMetadata = 0;
    if (Current_Key.Low == Kind_Preface) return;
    vosk::WideString name = Get_Mxf_UL_Name(Current_Key);
    // A key without a known name is shown in UUID form, so the message still tells which set was
    // found.
    if (name.empty()) name.Format_Uuid(Current_Key);
    Pending_Conformance_Messages.push_back(
        {offset, "MXF Preface",
         "First Header Metadata Set after the Primer Pack is not the Preface (actual " + name.Encode_Utf8() + ")"});
}

} // namespace orbicle
