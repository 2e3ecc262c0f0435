// The constraints of a single-essence track file: one material package and one top-level file package with one
// essence track each, one essence container, OP1a with internal essence, the file descriptor and its essence
// container, wrapping, edit rates, partition layout, random index pack and index table.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <algorithm>
#include <cstdio>

namespace orbicle {

namespace {

// The spacing check accepts 60 s plus or minus 6 s, and its message spells out "54 to 66 s", so a
// change to either constant needs the same change in that text.
constexpr double Track_File_Partition_Interval = 60; // seconds between the body partitions of a composition's file
constexpr double Track_File_Partition_Tolerance = 6;

// These values are compared with the result of Get_Mxf_Set_Kind, which is 0 for a set that is not
// known.
constexpr std::uint64_t Kind_EventTrack = 0x0D01010101013900;
constexpr std::uint64_t Kind_NetworkLocator = 0x0D01010101013200;
constexpr std::uint64_t Kind_TextLocator = 0x0D01010101013300;
constexpr std::uint64_t Kind_VbiDescriptor = 0x0D01010101015B00;

// Unlike the kinds above, these are two-byte local tags, used as keys into the items of a set.
constexpr std::uint64_t Item_EssenceContainerData = 0x1902;
constexpr std::uint64_t Item_Packages = 0x1901;
constexpr std::uint64_t Item_IndexStartPosition = 0x3F0C;

// Essence-container mappings by bytes 8-13 of the label.
constexpr std::uint64_t Mapping_Aes3_Bwf = 0x0D0103010206;
constexpr std::uint64_t Mapping_Jpeg2000 = 0x0D010301020C;
constexpr std::uint64_t Mapping_Vbi = 0x0D010301020D;

// Gives 0 when the value cannot be read as four bytes. The callers take 0 as "no stream", so an
// absent SID and a SID of zero are handled alike.
std::uint64_t Read_Sid(const Mxf_Set_Items& items, std::uint64_t key) {
    std::uint64_t value = 0;
    return Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items, key), 4, value) ? value : 0;
}

} // namespace

// Extends the text and returns the raised count, so that a caller keeps both in step. Two calls
// starting from an empty text and 0 give "Header Metadata and Index Table" and 2.
std::uint64_t File_Mxf::Append_And_Item(std::string& text, std::uint64_t count, const std::string& item) {
    if (!text.empty()) text += " and ";
    text += item;
    return count + 1;
}

// Sorts the packages of the Content Storage into material packages and top-level file packages. A
// source package counts as top-level only if an Essence Container Data set links to its Package
// UID; other source packages, such as those describing an earlier source, are left out. Without a
// matching Preface the result is empty, which the caller then reports as zero packages.
Mxf_Top_Level_Packages File_Mxf::Collect_Mxf_Top_Level_Packages() const {
    Mxf_Top_Level_Packages out;
    const auto preface = Prefaces.find(Preface_InstanceUID);
    if (preface == Prefaces.end()) return out;
    const vosk::Unsigned128 storage_uid = preface->second.ContentStorage;
    const Mxf_Set_Items& storage = Get_Mxf_Set_Values(storage_uid);
    Read_Mxf_Uid_References(Find_Mxf_Property_Value(storage, Item_EssenceContainerData), true,
                            out.EssenceContainerData);
    // Linking goes by Package UID, whereas the storage lists its packages by Instance UID, so the
    // linked Package UIDs are gathered first and matched in the loop below.
    std::set<std::string> linked;
    for (const vosk::Unsigned128& data : out.EssenceContainerData)
        if (const std::string* package = Find_Mxf_Property_Value(Get_Mxf_Set_Values(data), Item_LinkedPackageUID))
            linked.insert(*package);
    std::vector<vosk::Unsigned128> packages;
    // The parsed record is preferred; the raw Packages item serves only when no record exists for
    // this storage.
    const auto record = ContentStorages.find(storage_uid);
    if (record != ContentStorages.end())
        packages = record->second.Packages;
    else
        Read_Mxf_Uid_References(Find_Mxf_Property_Value(storage, Item_Packages), true, packages);
    // Package UIDs already accepted, so that a package listed twice, or repeated under another
    // Instance UID, counts once.
    std::set<std::string> taken;
    for (const vosk::Unsigned128& uid : packages) {
        const std::uint64_t kind = Get_Mxf_Set_Kind(uid);
        const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
        // The insertion comes last in the condition, so an entry rejected for another reason does
        // not use up its Package UID. The test on Packages is also what lets the caller use
        // Packages.at() on the returned UIDs without an exception.
        if (kind == 0 || !Packages.count(uid) || !package_uid || !taken.insert(*package_uid).second) continue;
        if (kind == Kind_MaterialPackage) out.Material.push_back(uid);
        if (kind == Kind_SourcePackage && linked.count(*package_uid)) out.Files.push_back(uid);
    }
    return out;
}

// Returns the errors and adds the warnings to the list passed in. The checks build on each other:
// packages give the SIDs and the essence track, the descriptor gives the wrapping, and these
// decide which partition and index checks apply. A value that could not be found stays 0, empty,
// null or No_Value, and most later checks that depend on it are then skipped. Mode 1 adds stricter
// rules for the tracks, the Package UID, the partition spacing and the place of index segments.
Conformance_Message_List File_Mxf::Check_Mxf_Essence_Component(Conformance_Message_List& warnings, int mode) {
    Conformance_Message_List errors;
    if (Is_Sub_Parser) return errors;
    const std::string saved_id = warnings.Current_Id;
    // The warnings are added without an identifier. The caller's value is put back just before the
    // final return, so a new return in between would have to restore it as well.
    warnings.Current_Id.clear();
    const auto error = [&errors](const std::string& text) { errors.Add_Unique(text); };
    const auto warning = [&warnings](const std::string& text) { warnings.Add_Unique(text); };

    if (!Duplicate_InstanceUID_Sets.empty()) {
        const std::size_t count = Duplicate_InstanceUID_Sets.size();
        error("Instance UID of a set is the one of another set of the same Header Metadata (actual " +
              std::to_string(count) + (count == 1 ? " set)" : " sets)"));
    }

    const Mxf_Top_Level_Packages top = Collect_Mxf_Top_Level_Packages();
    if (top.Material.size() != 1)
        error("Content Storage does not have one Material Package (actual " + std::to_string(top.Material.size()) +
              ")");
    if (top.Files.size() != 1)
        error("Content Storage does not have one Top-Level File Package (actual " + std::to_string(top.Files.size()) +
              ")");
    // Both SIDs stay 0 unless there is exactly one Essence Container Data set. With 0, no
    // partition is collected as essence and the index checks are not entered.
    std::uint64_t body_sid = 0;
    std::uint64_t index_sid = 0;
    if (top.EssenceContainerData.size() == 1) {
        const Mxf_Set_Items& data = Get_Mxf_Set_Values(top.EssenceContainerData[0]);
        body_sid = Read_Sid(data, Item_BodySID);
        index_sid = Read_Sid(data, Item_IndexSID);
        if (body_sid == 0) error("BodySID of the Essence Container Data is not present");
        // Testing for 0 first keeps two absent SIDs from being reported as equal.
        if (index_sid == 0)
            error("IndexSID of the Essence Container Data is not present");
        else if (index_sid == body_sid)
            error("IndexSID of the Essence Container Data is the BodySID (actual " + std::to_string(index_sid) + ")");
    } else {
        error("Content Storage does not have one Essence Container Data (actual " +
              std::to_string(top.EssenceContainerData.size()) + ")");
    }

    const Mxf_Set_Items& preface = Get_Mxf_Set_Values(Preface_InstanceUID);
    const std::string* pattern = Find_Mxf_Property_Value(preface, Item_OperationalPattern);
    // Byte 7 of the label, the registry version, is left out of the comparison. The size test has
    // to come first because bytes 14 and 15 are indexed directly. Bit 0x02 of byte 14 must be
    // clear for internal essence: 0x01 and 0x09 are accepted here, 0x03 is not.
    const bool op1a_internal =
        pattern && pattern->size() == Uid_Size && pattern->compare(0, 7, "\x06\x0E\x2B\x34\x04\x01\x01", 7) == 0 &&
        pattern->compare(8, 6, "\x0D\x01\x02\x01\x01\x01", 6) == 0 && !((*pattern)[14] & 0x02) && (*pattern)[15] == 0;
    // A label that passed as OP1a can still carry wrong qualifiers. With byte 14 at 0x09 the mask
    // 0x0C leaves 0x08 and gives this error; with 0x01 it leaves 0.
    if (op1a_internal && ((*pattern)[14] & 0x0C))
        error("Operational Pattern qualifiers are not stream file and uni-track (actual " +
              Format_Mxf_Value_Text(*pattern) + ")");
    if (!op1a_internal)
        error("Operational Pattern is not OP1a with internal essence (actual " +
              (pattern ? Format_Mxf_Value_Text(*pattern) : std::string("none")) + ")");

    // The comparison needs a single candidate. With none or several file packages, the count error
    // above already covers the case.
    if (top.Files.size() == 1) {
        const std::string* primary = Find_Mxf_Property_Value(preface, Item_PrimaryPackage);
        if (!primary)
            error("Primary Package of the Preface is not present");
        else if (primary->size() != Uid_Size || !Read_Mxf_Uid(primary->data()).Is_Equal(top.Files[0]))
            error("Primary Package of the Preface is not the Top-Level File Package");
    }

    // Tracks.
    Conformance_Message_List discarded;
    // Copies of the essence tracks of the material and file packages, for the edit rate check
    // further down.
    std::vector<Mxf_TrackKindEntry> essence_tracks;
    // Points into an element of "kept", which therefore has to live until the end of the method.
    // If several essence tracks are found in file packages, the last one is used.
    const Mxf_TrackKindEntry* file_essence = nullptr;
    std::vector<Mxf_Track_Classes> kept;
    // One slot per package is reserved up front, so adding a classification never moves the
    // earlier ones while file_essence refers to them.
    kept.reserve(top.Material.size() + top.Files.size());
    for (const bool file : {false, true})
        for (const vosk::Unsigned128& uid : file ? top.Files : top.Material) {
            kept.push_back(Classify_Mxf_Package_Tracks(Packages.at(uid), discarded));
            std::uint64_t count = 0;
            for (const Mxf_TrackKindEntry& entry : kept.back().Entries) {
                const std::uint64_t kind = Get_Mxf_Set_Kind(entry.InstanceUID);
                if (kind == Kind_StaticTrack) warning("Static Track is present");
                if (kind == Kind_EventTrack && entry.Kind != 'M')
                    error("Event Track is not a Descriptive Metadata Track");
                // This stands before the filter on essence kinds, so the origin and filler rules
                // also cover timecode and descriptive tracks of the file package.
                if (mode == 1 && file) Check_Mxf_Track_File_Track(entry, errors);
                if (entry.Kind != 'V' && entry.Kind != 'A' && entry.Kind != 'D') continue;
                // Counted per package, so a file package with one picture and one sound track
                // gives a count of 2 and an error.
                ++count;
                essence_tracks.push_back(entry);
                if (file) file_essence = &entry;
            }
            if (count != 1)
                error(std::string(file ? "Top-Level File Package" : "Material Package") +
                      " does not have one Essence Track (actual " + std::to_string(count) + ")");
            if (mode == 1 && file) {
                // The length is given explicitly because the prefix ends in zero bytes. Built from
                // the literal alone, the string would stop at the first of them and hold 13 bytes
                // instead of 16.
                const std::string umid_prefix("\x06\x0A\x2B\x34\x01\x01\x01\x05\x01\x01\x0F\x20\x13\x00\x00\x00", 16);
                const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
                // Only the first 16 bytes are fixed. The second half of the UMID is the material
                // number, which differs from package to package and is not compared.
                if (!package_uid || package_uid->size() != Umid_Size || package_uid->compare(0, 16, umid_prefix) != 0)
                    error("Package UID of the Top-Level File Package is not a basic UMID with a UUID material number "
                          "(actual " +
                          (package_uid ? Format_Mxf_Bytes_Hex(package_uid->substr(0, Uid_Size)) : std::string("none")) +
                          ", expected " + Format_Mxf_Bytes_Hex(umid_prefix) + ")");
            }
        }

    // File descriptor.
    std::string wrapping;
    bool field_rate = false;
    // Set only for a single descriptor that has an essence container label. While it is null, the
    // edit rate check below does not run.
    const Mxf_Descriptor* descriptor = nullptr;
    std::uint64_t mapping = 0;
    if (top.Files.size() == 1) {
        vosk::Unsigned128 descriptor_uid;
        const bool referenced = Read_Mxf_Uid_Value(
            Find_Mxf_Property_Value(Get_Mxf_Set_Values(top.Files[0]), Item_Descriptor), descriptor_uid);
        // The descriptor must be known in two forms, as a raw set with a kind and as a parsed
        // record, since both are used below.
        const auto record = referenced ? Descriptors.find(descriptor_uid) : Descriptors.end();
        const std::uint64_t kind = referenced ? Get_Mxf_Set_Kind(descriptor_uid) : 0;
        if (kind == 0 || record == Descriptors.end()) {
            error("Top-Level File Package does not reference a File Descriptor");
        } else if (kind == Kind_MultipleDescriptor) {
            std::vector<vosk::Unsigned128> subs;
            Read_Mxf_Uid_References(Find_Mxf_Property_Value(Get_Mxf_Set_Values(descriptor_uid), Item_FileDescriptors),
                                    true, subs);
            // The size test is needed because all_of is true for an empty list. A Multiple
            // Descriptor with VBI and ANC parts passes; one with a picture or sound part gives the
            // error.
            const bool data_only = subs.size() > 1 && std::all_of(subs.begin(), subs.end(), [this](const auto& sub) {
                                       const std::uint64_t sub_kind = Get_Mxf_Set_Kind(sub);
                                       return sub_kind == Kind_VbiDescriptor || sub_kind == Kind_AncDescriptor;
                                   });
            if (!data_only) error("File Descriptor is a Multiple Descriptor without only VBI and ANC data");
        } else if (record->second.EssenceContainer.Is_Equal(Mxf_Label_Unset)) {
            error("Essence Container of the File Descriptor is not present");
        } else {
            descriptor = &record->second;
            const vosk::Unsigned128& label = record->second.EssenceContainer;
            const std::string container = Make_Mxf_UL(label.High, label.Low);
            // Dropping the low two bytes leaves label bytes 8 to 13: 0x0D010301020C0300 becomes
            // 0x0D010301020C, the JPEG 2000 mapping. The next test shifts by 32 instead and so
            // looks at bytes 8 to 11 only.
            mapping = label.Low >> 16;
            if ((label.Low >> 32) != 0x0D010301)
                error("Essence Container is not an MXF Generic Container (actual " + Format_Mxf_Bytes_Hex(container) +
                      ")");
            const std::string* listed = Find_Mxf_Property_Value(preface, Item_EssenceContainers);
            std::uint64_t count = 0;
            // A batch header that cannot be read counts as zero entries and leads to the "do not
            // have one entry" error.
            if (!Read_Mxf_Batch_Count(listed, count)) count = 0;
            // The size is checked as well as the count, so the entry is taken only when its 16
            // bytes are really there after the batch header.
            if (count == 1 && listed->size() >= Batch_Header_Size + Uid_Size) {
                const std::string entry = listed->substr(Batch_Header_Size, Uid_Size);
                // Besides the descriptor's own label, three fixed labels are accepted in the
                // Preface, whatever the descriptor says.
                const bool accepted = Equal_Mxf_Values(entry, container) ||
                                      Equal_Mxf_Values(entry, Make_Mxf_UL(0x060E2B3404010107, 0x0D010301020B0100)) ||
                                      Equal_Mxf_Values(entry, Make_Mxf_UL(0x060E2B340401010D, 0x0D010301020B0200)) ||
                                      Equal_Mxf_Values(entry, Make_Mxf_UL(0x060E2B340401010D, 0x0D010301020B0300));
                if (!accepted)
                    error("Essence Container of the Preface is not the one of the File Descriptor (actual " +
                          Format_Mxf_Bytes_Hex(entry) + ", expected " + Format_Mxf_Bytes_Hex(container) + ")");
            } else if (count != 1) {
                error("Essence Containers of the Preface do not have one entry (actual " + std::to_string(count) + ")");
            }
            wrapping = Get_Mxf_Wrapping_Name(label).Encode_Utf8();
            if (mapping == Mapping_Jpeg2000) {
                // Byte 14 is the second lowest byte of the lower half: a label ending in 0C0300
                // gives 3.
                const auto byte14 = static_cast<std::uint8_t>(label.Low >> 8);
                // For these JPEG 2000 variants the name is replaced by plain "Frame", so that the
                // prefix test below treats them as frame-wrapped. Other values keep the name
                // looked up above.
                if (byte14 == 1 || byte14 == 3 || byte14 == 4 || byte14 == 5 || byte14 == 6) wrapping = "Frame";
                // With this variant the Sample Rate counts fields, so it has to be halved before
                // it is compared with an edit rate.
                field_rate = byte14 == 3;
            }
            if (mapping == Mapping_Aes3_Bwf && kind != Kind_WaveDescriptor && kind != Kind_AES3Descriptor)
                error("File Descriptor of PCM audio is not a Wave Audio Essence Descriptor");
            if (mapping == Mapping_Vbi && kind != Kind_VbiDescriptor)
                error("File Descriptor of VBI data is not a VBI Data Descriptor");
            if (mapping == Mapping_Anc && kind != Kind_AncDescriptor)
                error("File Descriptor of ANC data is not an ANC Data Descriptor");
        }
    }

    // rfind with position 0 is a prefix test, so longer names that begin with "Frame" or "Clip"
    // also match. An empty name makes both flags false, which skips the checks that depend on the
    // wrapping.
    const bool frame_wrapped = wrapping.rfind("Frame", 0) == 0;
    const bool clip_wrapped = wrapping.rfind("Clip", 0) == 0;
    // An unknown wrapping is not reported as a wrong one, hence the test for an empty name here
    // and in the audio check.
    if (file_essence && file_essence->Kind == 'V' && !wrapping.empty() && !frame_wrapped)
        error("Picture essence is not frame-wrapped (actual " + wrapping + ")");
    if (file_essence && file_essence->Kind == 'A' && !wrapping.empty() && !clip_wrapped)
        error("Audio essence is not clip-wrapped (actual " + wrapping + ")");
    if (Essences.size() >= 2)
        error("Essence Container does not contain one kind of essence element (actual " +
              std::to_string(Essences.size()) + ")");
    if (SystemItem_Seen) warning("System Item is present");
    // Goes through the sets of the header metadata by kind, so a locator is noticed even if no
    // descriptor refers to it.
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind == Kind_NetworkLocator) warning("Network Locator is present");
        if (kind == Kind_TextLocator) warning("Text Locator is present");
    }

    // Edit rates against the file descriptor.
    if (descriptor && top.Files.size() == 1) {
        vosk::Unsigned128 descriptor_uid;
        Read_Mxf_Uid_Value(Find_Mxf_Property_Value(Get_Mxf_Set_Values(top.Files[0]), Item_Descriptor), descriptor_uid);
        const Mxf_Set_Items& values = Get_Mxf_Set_Values(descriptor_uid);
        // "reference" is the rate to match, "second" an alternative that is also accepted, and
        // "name" the wording for the message. If no rate is found, the reference stays empty and
        // no track is compared.
        std::string reference;
        std::string second;
        std::string name;
        if (frame_wrapped) {
            if (const std::string* rate = Find_Mxf_Property_Value(values, Item_SampleRate)) {
                reference = *rate;
                name = "Sample Rate of the File Descriptor";
                std::uint64_t raw = 0;
                // The eight bytes hold the numerator and then the denominator. Doubling the
                // denominator turns a field rate into a frame rate: 60000/1001 becomes 60000/2002,
                // which reduces to 30000/1001.
                if (field_rate && Read_Mxf_UInt_BE(rate, 8, raw)) {
                    reference = Reduce_Mxf_Rational(
                        Make_Mxf_Rational(static_cast<std::uint32_t>(raw >> 32), static_cast<std::uint32_t>(raw) * 2));
                    name = "frame rate from the Sample Rate of the File Descriptor";
                }
            }
        } else if (clip_wrapped && file_essence && file_essence->Kind == 'A') {
            if (const std::string* rate = Find_Mxf_Property_Value(values, Item_AudioSamplingRate)) {
                reference = *rate;
                name = "Audio Sampling Rate";
                const std::string* sample_rate = Find_Mxf_Property_Value(values, Item_SampleRate);
                // Outside the AES3/BWF mapping, a track may run at either the audio sampling rate
                // or the descriptor's sample rate.
                if (mapping != Mapping_Aes3_Bwf && sample_rate) {
                    second = *sample_rate;
                    name = "Audio Sampling Rate or the Sample Rate of the File Descriptor";
                }
            }
        }
        if (!reference.empty())
            for (const Mxf_TrackKindEntry& entry : essence_tracks) {
                const std::string* rate = Find_Mxf_Property_Value(*entry.Values, Item_EditRate);
                if (!rate) continue;
                // Both sides are reduced before the comparison, so an edit rate written as 50/2
                // matches 25/1. The message still shows the values as stored.
                const std::string reduced = Reduce_Mxf_Rational(*rate);
                if (reduced == Reduce_Mxf_Rational(reference) ||
                    (!second.empty() && reduced == Reduce_Mxf_Rational(second)))
                    continue;
                error("Edit Rate of an Essence Track is not the " + name + " (actual " +
                      Format_Mxf_Value_Text(*rate, true) + ", expected " + Format_Mxf_Value_Text(reference, true) +
                      (second.empty() ? "" : " or " + Format_Mxf_Value_Text(second, true)) + ")");
            }
    }

    // Taken from the sequence of the file package's essence track. No_Value means unknown and
    // turns off the index coverage and spacing checks.
    std::uint64_t track_duration = No_Value;
    if (file_essence)
        Read_Mxf_UInt_BE(Find_Mxf_Property_Value(Get_Mxf_Set_Values(file_essence->Track->Sequence), Item_Duration), 8,
                         track_duration);

    // Partitions.
    std::vector<const Mxf_Partition*> essence_list;
    if (Partitions.empty() || Partitions.front().PartitionKind != Kind_Header)
        error("Header Partition is missing");
    else if (Partitions.front().PackOffset != 0)
        error("Header Partition does not start at the first byte of the file (actual offset " +
              std::to_string(Partitions.front().PackOffset) + ")");
    std::uint64_t essence_partitions = 0;
    const Mxf_Partition* footer = nullptr;
    bool kag_not_1 = false;
    // Starts at the largest 32-bit value so that the first size other than 1 replaces it. With
    // sizes 1, 512 and 256 the message gives 256.
    std::uint32_t smallest_kag = ~std::uint32_t(0);
    for (const Mxf_Partition& partition : Partitions) {
        std::string kinds;
        std::uint64_t count = 0;
        // The three tests are independent, and their hits are joined for the message. Header
        // metadata together with essence gives "Header Metadata and Essence" and a count of 2,
        // which is an error.
        if (partition.HeaderByteCount != 0) count = Append_And_Item(kinds, count, "Header Metadata");
        if (partition.IndexSID != 0 || partition.IndexByteCount != 0)
            count = Append_And_Item(kinds, count, "Index Table");
        if (partition.BodySID != 0)
            count = Append_And_Item(kinds, count,
                                    partition.PartitionStatus == Status_Generic_Stream ? "Generic Stream" : "Essence");
        if (count >= 2)
            error("Partition does not contain one kind of data (actual " + kinds + " in the Partition at offset " +
                  std::to_string(partition.PackOffset) + ")");
        // Generic stream partitions and partitions of another BodySID do not count as essence, so
        // they affect neither the clip-wrapping check nor the spacing.
        if (body_sid != 0 && partition.BodySID == body_sid && partition.PartitionStatus != Status_Generic_Stream) {
            ++essence_partitions;
            essence_list.push_back(&partition);
        }
        if (partition.PartitionKind == Kind_Footer) footer = &partition;
        if (partition.KAGSize != 1) {
            kag_not_1 = true;
            smallest_kag = std::min(smallest_kag, partition.KAGSize);
        }
    }
    if (kag_not_1) error("KAG size is not 1 (actual " + std::to_string(smallest_kag) + ")");
    const bool header_closed = !Partitions.empty() && Partitions.front().PartitionKind == Kind_Header &&
                               Partitions.front().PartitionStatus == Status_Closed_Complete;
    // One of the two is enough: an open header is accepted when the footer is closed and complete.
    if (!header_closed && !(footer && footer->PartitionStatus == Status_Closed_Complete))
        error("Header Partition and Footer Partition are not Closed Complete");
    if (!footer)
        error("Footer Partition is missing");
    else if (footer->HeaderByteCount != 0 && footer->PartitionStatus != Status_Closed_Complete)
        error("Footer Partition with Header Metadata is not Closed Complete");
    if (!RandomIndexPack_Done) error("Random Index Pack is missing");
    if (clip_wrapped && essence_partitions != 1)
        error("Clip-wrapped essence is not in one Partition (actual " + std::to_string(essence_partitions) + ")");

    // Index table.
    if (index_sid != 0) {
        std::uint64_t segments = 0;
        bool calculated = false;
        std::uint64_t indexed = 0;
        // Start positions already counted. An index segment may be repeated in the file, and
        // without this set its duration would be added twice: segments at 0, 250 and again 250, of
        // 250 units each, cover 500 units, not 750.
        std::set<std::string> starts;
        for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
            if (Read_Sid(segment.Items, Item_IndexSID) != index_sid) continue;
            ++segments;
            std::uint64_t byte_count = 0;
            // A byte count other than 0 means that the edit units share one size, so positions can
            // be calculated without entries.
            if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_EditUnitByteCount), 4, byte_count) &&
                byte_count != 0)
                calculated = true;
            const std::string* start = Find_Mxf_Property_Value(segment.Items, Item_IndexStartPosition);
            std::uint64_t duration = 0;
            if (start && start->size() == 8 && starts.insert(*start).second &&
                Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_IndexDuration), 8, duration))
                indexed += duration;
        }
        if (segments == 0) {
            error("Index Table is missing");
        } else if (!calculated) {
            if (frame_wrapped && track_duration != No_Value && indexed != track_duration)
                error("Index Table does not index all edit units (actual " + std::to_string(indexed) + ", expected " +
                      std::to_string(track_duration) + ")");
            if (mapping == Mapping_Aes3_Bwf) error("Index Table of constant bitrate audio is not a calculated one");
        }
    }

    // Body partitions: their spacing in time, and in a composition's track file the index segments after the
    // essence they index.
    const std::vector<std::uint64_t> starts = Essence_Partition_Start_Positions(essence_list);
    std::uint64_t edit_rate = 0;
    const std::string* rate_value =
        file_essence ? Find_Mxf_Property_Value(*file_essence->Values, Item_EditRate) : nullptr;
    // Both halves of the rate must be other than 0, because the rate is formed by a division and
    // then itself used as a divisor. 24000/1001 gives about 23.976 edit units per second.
    if (Read_Mxf_UInt_BE(rate_value, 8, edit_rate) && (edit_rate >> 32) != 0 && (edit_rate & 0xFFFFFFFF) != 0 &&
        frame_wrapped && track_duration != No_Value && !starts.empty())
        Check_Mxf_Partition_Spacing(essence_list, starts, track_duration,
                                    double(edit_rate >> 32) / double(edit_rate & 0xFFFFFFFF), mode, errors);
    if (mode == 1 && index_sid != 0 && !starts.empty())
        for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
            std::uint64_t start = 0;
            if (Read_Sid(segment.Items, Item_IndexSID) != index_sid ||
                !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(segment.Items, Item_IndexStartPosition), 8, start))
                continue;
            const Mxf_Partition* indexed = nullptr;
            // The loop runs to the end on purpose, so the last partition that starts at or before
            // the segment wins. With starts 0, 1440 and 2880, a segment starting at 1500 belongs
            // to the second partition.
            for (std::size_t k = 0; k < starts.size(); ++k)
                if (starts[k] <= start) indexed = essence_list[k];
            // Compares file offsets: the segment must come after the start of the partition that
            // holds its first edit unit. The first violation ends the search.
            if (indexed && segment.Offset < indexed->PackOffset) {
                error("Index Table Segment is before the essence it indexes (actual Index Table Segment at offset " +
                      std::to_string(segment.Offset) + ", essence at offset " + std::to_string(indexed->PackOffset) +
                      ")");
                break;
            }
        }

    warnings.Current_Id = saved_id;
    return errors;
}

// Rules for one track of a file package, applied in mode 1 only: its origin is 0 and its sequence
// holds no filler.
void File_Mxf::Check_Mxf_Track_File_Track(const Mxf_TrackKindEntry& entry, Conformance_Message_List& errors) const {
    std::uint64_t origin = 0;
    if (entry.Values && Read_Mxf_UInt_BE(Find_Mxf_Property_Value(*entry.Values, Item_Origin), 8, origin) && origin != 0)
        errors.Add_Unique("Origin of a Track of the Top-Level File Package is not 0 (actual " +
                          std::to_string(static_cast<std::int64_t>(origin)) + ")");
    std::vector<vosk::Unsigned128> components;
    Read_Mxf_Uid_References(
        Find_Mxf_Property_Value(Get_Mxf_Set_Values(entry.Track->Sequence), Item_StructuralComponents), true,
        components);
    for (const vosk::Unsigned128& component : components)
        if (Get_Mxf_Set_Kind(component) == Kind_Filler) errors.Add_Unique("Top-Level File Package references a Filler");
}

// Translates the BodyOffset of the given partitions into edit unit positions with the help of the
// index segments. The list is changed when its last partition cannot be placed, to keep it aligned
// with the result. An empty result means that the positions are unknown, and the caller then skips
// its checks.
std::vector<std::uint64_t>
File_Mxf::Essence_Partition_Start_Positions(std::vector<const Mxf_Partition*>& partitions) const {
    std::vector<std::uint64_t> starts;
    // A lone essence partition needs no index: it starts at edit unit 0.
    if (partitions.size() == 1) return {0};
    for (std::size_t k = 0; k < partitions.size(); ++k) {
        const std::uint64_t body_offset = partitions[k]->BodyOffset;
        bool found = false;
        std::uint64_t position = 0;
        for (const Mxf_Index_Segment& segment : Index_Segments) {
            if (segment.EditUnitByteCount != 0) {
                // With a constant size, an offset inside an edit unit cannot be a start, so the
                // next segment is tried. At 5000 bytes per unit, offset 1000000 gives position
                // 200.
                if (body_offset % segment.EditUnitByteCount != 0) continue;
                position = body_offset / segment.EditUnitByteCount;
                found = true;
            } else {
                // With entries, the offset has to match one exactly. The third entry of a segment
                // that starts at 250 stands for position 252.
                const auto entry = std::find(segment.Entry_Offsets.begin(), segment.Entry_Offsets.end(), body_offset);
                if (entry == segment.Entry_Offsets.end()) continue;
                position = static_cast<std::uint64_t>(segment.IndexStartPosition) +
                           static_cast<std::uint64_t>(entry - segment.Entry_Offsets.begin());
                found = true;
            }
            // The first segment that can place the offset decides; later ones are not consulted.
            break;
        }
        if (found) {
            starts.push_back(position);
            continue;
        }
        // The last partition may hold no essence yet indexed: it is left out; any other gap ends the search.
        if (k != 0 && k + 1 == partitions.size()) {
            partitions.pop_back();
            break;
        }
        // Partial results are discarded, since intervals computed across an unplaced partition
        // would be wrong.
        starts.clear();
        break;
    }
    return starts;
}

// Turns the start positions into durations in seconds and reports the first one out of range. The
// caller must pass at least one start and an edit rate above 0.
void File_Mxf::Check_Mxf_Partition_Spacing(const std::vector<const Mxf_Partition*>& partitions,
                                           const std::vector<std::uint64_t>& starts, std::uint64_t duration,
                                           double edit_rate, int mode, Conformance_Message_List& errors) const {
    // Starts that do not increase, or a last start beyond the duration, give no usable intervals,
    // and the subtraction of unsigned values below would wrap around. The method then returns
    // without an error.
    for (std::size_t k = 1; k < starts.size(); ++k)
        if (starts[k] <= starts[k - 1]) return;
    if (duration < starts.back()) return;
    std::vector<double> intervals;
    // The last interval runs to the end of the track. At 25 units per second, starts 0, 1500 and
    // 3000 with a duration of 3600 give 60, 60 and 24 s.
    for (std::size_t k = 0; k < starts.size(); ++k)
        intervals.push_back(double((k + 1 < starts.size() ? starts[k + 1] : duration) - starts[k]) / edit_rate);
    // Outside mode 1 the first interval sets the measure, with a tolerance of a tenth of it but at
    // most 1 s: 5 s allows 0.5 s, 60 s allows 1 s.
    const double expected = mode == 1 ? Track_File_Partition_Interval : intervals.front();
    const double tolerance = mode == 1 ? Track_File_Partition_Tolerance : std::min(expected / 10, 1.0);
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        const bool last = k + 1 == intervals.size();
        // The last partition holds what remains and may be shorter, so the lower bound does not
        // apply to it. The upper bound does: a final 24 s passes in mode 1, a final 70 s does not.
        if ((last || intervals[k] >= expected - tolerance) && intervals[k] <= expected + tolerance) continue;
        char seconds[32];
        std::snprintf(seconds, sizeof(seconds), "%.3f", intervals[k]);
        errors.Add_Unique(std::string(mode == 1 ? "Body Partitions do not occur every 54 to 66 s"
                                                : "Body Partitions are not regularly spaced") +
                          " (actual " + seconds + " s for the Partition at offset " +
                          std::to_string(partitions[k]->PackOffset) + ")");
        return;
    }
}

} // namespace orbicle
