// RIFF chunks carried in generic streams and the sub-descriptors that describe them: RIFF Chunk Definition, RIFF
// Chunk References, ADM CHNA with its channel mappings, ADM Audio Metadata, ADM Soundfield Group Label and Group Of
// Soundfield Groups Label. The sets are checked against each other, against the partitions and elements that hold
// the chunks and, when the ADM parser read the document of the chunk, against the ADM metadata.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>

namespace orbicle {

namespace {

constexpr std::size_t Sha1_Size = 20;
constexpr std::uint32_t Type_Multiple = 1;

constexpr std::uint64_t Item_RIFFChunkID = 0x0402030802000000;
constexpr std::uint64_t Item_RIFFChunkUUID = 0x0402030803000000;
constexpr std::uint64_t Item_RIFFChunkHashSHA1 = 0x0402030804000000;
constexpr std::uint64_t Item_NumLocalChannels = 0x0402030901000000;
constexpr std::uint64_t Item_NumADMAudioTrackUIDs = 0x0402030902000000;
constexpr std::uint64_t Item_ADMChannelMappingsArray = 0x0402030903000000;
constexpr std::uint64_t Item_LocalChannelID = 0x0402030904000000;
constexpr std::uint64_t Item_ADMAudioTrackChannelFormatID = 0x0402030906000000;
constexpr std::uint64_t Item_ADMAudioPackFormatID = 0x0402030907000000;
constexpr std::uint64_t Item_RIFFChunkStreamID_link2 = 0x0402030B01000000;

// Labels of the Labels register, whatever their version byte (bytes 0-6).
constexpr std::uint64_t Labels_Register_Prefix = 0x060E2B34040101;
// Compared as a whole with the low half of a ChannelAssignment. The version byte sits in the high
// half, where a shift by 8 drops it before Labels_Register_Prefix is compared, so every version of
// the label matches.
constexpr std::uint64_t Label_AdmFramework = 0x0402021005010000;  // bytes 8-15
constexpr std::uint64_t Label_AdmSoundfield = 0x0302022300000000; // bytes 8-15
// Matched after shifting the low half of the essence container right by 16, which drops bytes 14
// and 15. A low half of 0x0D01030102060100 becomes 0x0D0103010206 and matches, as does the same
// label with other values in these last two bytes.
constexpr std::uint64_t Mapping_Wave_Aes3 = 0x0D0103010206;       // bytes 8-13 of the essence container
constexpr std::uint64_t Generic_Stream_Data_Key = 0x0D01050901000000;

// An element name without an entry in Element_IDs and an entry that lacks the ID both give false,
// so a caller can't tell "no such element in the document" from "no such ID". The match is exact,
// including letter case.
bool Has_Element_ID(const Adm_Document_Ids& adm, const std::string& element, const std::string& id) {
    const auto ids = adm.Element_IDs.find(element);
    return ids != adm.Element_IDs.end() && std::find(ids->second.begin(), ids->second.end(), id) != ids->second.end();
}

} // namespace

// Obtains the IDs of the ADM document, if there is an ADM parser, and hands them to the overload
// that does the checks. The local optional owns the data, so the pointer passed on is valid during
// that call and must not be stored. A null pointer tells the overload to leave out the comparisons
// with ADM metadata.
void File_Mxf::Check_Mxf_RIFF_ADM_SubDescriptors() {
    std::optional<Adm_Document_Ids> adm;
    if (Adm_Parser) adm = Get_Adm_Document_Ids(*Adm_Parser);
    Check_Mxf_RIFF_ADM_SubDescriptors(adm ? &*adm : nullptr);
}

// Runs in passes that depend on each other. The definitions fill chunks, which every later lookup
// of a Stream ID relies on. The references then fill chunks_of_sound and the metadata sets fill
// described_chunks, and the soundfield labels are checked against both. The last two passes use
// the links and Stream IDs gathered from the soundfield labels. Moving a pass ahead of the one
// that feeds it would report valid sets as unreferenced. adm_document may be null; the checks
// between MXF sets still run.
void File_Mxf::Check_Mxf_RIFF_ADM_SubDescriptors(const Adm_Document_Ids* adm_document) {
    if (Is_Sub_Parser) return;

    // The sets of each kind, and whether a sound descriptor announces ADM-described content.
    const std::set<vosk::Unsigned128, Mxf_Uid_Less> used = Collect_Mxf_Used_Descriptors();
    // An empty set of used descriptors means no filtering, so the sets are still checked when
    // nothing could be collected as used.
    const auto in_use = [&used](const vosk::Unsigned128& uid) { return used.empty() || used.count(uid) != 0; };
    // Collects the UIDs of one kind of set from two sources. The first loop takes descriptors
    // whose record has the wanted type. The second takes UIDs for which a copy of that kind was
    // kept although the record has another type, as when two sets share an InstanceUID. The type
    // conditions exclude each other, so no UID is listed twice, and each listed UID has an entry
    // in Descriptors, which later code relies on when it dereferences the lookup.
    const auto list_of = [&](std::uint64_t kind, std::uint32_t type) {
        std::vector<vosk::Unsigned128> out;
        for (const auto& [uid, descriptor] : Descriptors)
            if (in_use(uid) && descriptor.Type == type && Is_Mxf_Set_Of_Kind(uid, kind)) out.push_back(uid);
        for (const auto& [uid, copies] : Duplicate_InstanceUID_Items) {
            const auto descriptor = Descriptors.find(uid);
            if (copies.count(kind) && descriptor != Descriptors.end() && in_use(uid) && descriptor->second.Type != type)
                out.push_back(uid);
        }
        return out;
    };
    const std::vector<vosk::Unsigned128> definitions = list_of(Kind_RiffChunkDefinition, 14);
    const std::vector<vosk::Unsigned128> references = list_of(Kind_RiffChunkReferences, 15);
    const std::vector<vosk::Unsigned128> chnas = list_of(Kind_AdmChna, 17);
    const std::vector<vosk::Unsigned128> metadatas = list_of(Kind_AdmAudioMetadata, 16);
    const std::vector<vosk::Unsigned128> soundfields = list_of(Kind_AdmSoundfieldGroupLabel, 13);
    const std::vector<vosk::Unsigned128> groups = list_of(Kind_GroupOfSoundfieldGroupsLabel, 12);
    // The label in the Channel Assignment is enough to keep the method going without any of the
    // six kinds of set, because the absence of soundfield labels is itself reported at the end.
    bool adm_framework = false;
    for (const auto& [uid, descriptor] : Descriptors)
        if (in_use(uid) && descriptor.ChannelAssignment.High >> 8 == Labels_Register_Prefix &&
            descriptor.ChannelAssignment.Low == Label_AdmFramework)
            adm_framework = true;
    // Leaves before the maps below are built when neither a set nor the framework label concerns
    // RIFF chunks or ADM.
    if (definitions.empty() && references.empty() && chnas.empty() && metadatas.empty() && soundfields.empty() &&
        groups.empty() && !adm_framework)
        return;

    // Parents, file package descriptors, the generic stream elements of each stream ID.
    Mxf_SubDescriptor_Parents parents;
    // Maps each referenced sub-descriptor to the descriptor that points to it. The values are
    // pointers into Descriptors, and parents are later compared by address, so Descriptors must
    // not be changed while this method runs.
    for (const auto& [uid, descriptor] : Descriptors)
        if (in_use(uid))
            for (const vosk::Unsigned128& sub : Get_SubDescriptor_References(uid))
                parents.emplace(sub, &descriptor);
    // File Descriptors of source packages, kept as addresses so that a parent found through
    // parents can be tested directly for membership.
    std::set<const Mxf_Descriptor*> package_descriptors;
    for (const auto& [uid, package] : Packages) {
        const auto descriptor = Descriptors.find(package.Descriptor);
        if (package.IsSourcePackage && descriptor != Descriptors.end()) package_descriptors.insert(&descriptor->second);
    }
    // Elements without a Stream ID (BodySID 0) are left out because they can't be tied to a chunk.
    // A list is created only when an element is added to it, so a list found here has at least one
    // entry and front() is valid.
    std::map<std::uint32_t, std::vector<const Mxf_GenericStreamElement*>> streams;
    for (const auto& [offset, element] : Parsed_Generic_Stream_Positions)
        if (element.BodySID != 0) streams[element.BodySID].push_back(&element);
    // Has three outcomes that callers tell apart: null when no element of the stream was parsed,
    // an empty string when the element has no format, and the format name otherwise. With several
    // elements in a stream, the first one stands for the chunk.
    const auto content_of = [&streams](std::uint32_t stream_id) -> const std::string* {
        const auto found = streams.find(stream_id);
        return found == streams.end() ? nullptr : &found->second.front()->Format;
    };
    const auto parent_of = [&parents](const vosk::Unsigned128& uid) { return Find_Parent_Descriptor(parents, uid); };
    // Shorthand that adds the parents map to each error. A null uid is passed when the message
    // concerns no particular set, such as a label that is missing altogether.
    const auto error = [&](const vosk::Unsigned128* uid, const std::string& field, const std::string& text) {
        Emit_SubDescriptor_Error(parents, uid, field, text);
    };

    // The partitions of each stream ID, and the stream IDs that index table segments index.
    std::map<std::uint32_t, std::uint64_t> partitions_of;
    // Counts entries per Stream ID, so a stream listed twice in the Random Index Pack ends up with
    // 2 and is reported below as split over partitions.
    for (const auto& [offset, body_sid] : Rip_Entries)
        ++partitions_of[body_sid];
    std::set<std::uint32_t> indexed;
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        std::uint32_t body_sid = 0;
        if (Read_Stream_ID(segment.Items, Item_BodySID, body_sid)) indexed.insert(body_sid);
    }

    // RIFF Chunk Definitions.
    std::map<std::uint32_t, vosk::Unsigned128> chunks;
    std::set<std::string> chunk_uuids;
    const std::string definition_field = "MXF RIFFChunkDefinitionSubDescriptor";
    for (const vosk::Unsigned128& uid : definitions) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_RiffChunkDefinition);
        const Mxf_Descriptor* parent = parent_of(uid);
        // A definition with no known parent is passed over here; the message is for one that is
        // referenced, but from a descriptor that isn't the File Descriptor of a source package.
        if (parent && !package_descriptors.count(parent))
            error(&uid, definition_field,
                  "RIFFChunkDefinitionSubDescriptor is not referenced by the File Descriptor of the File Package");
        const std::string* chunk_id = Find_Mxf_Property_Value(items, Item_RIFFChunkID);
        if (!chunk_id) {
            error(&uid, definition_field + " RIFFChunkID", "RIFFChunkID is not present");
        } else if (chunk_id->size() != 4 || std::any_of(chunk_id->begin(), chunk_id->end(), [](char c) {
                       return static_cast<std::uint8_t>(c) < 0x20 || static_cast<std::uint8_t>(c) > 0x7E;
                   })) {
            error(&uid, definition_field + " RIFFChunkID",
                  "RIFFChunkID is not 4 ISO 7 characters (actual " + Format_Mxf_Bytes_Hex(*chunk_id) + ")");
        } else if (*chunk_id == "BW64" || *chunk_id == "ds64" || *chunk_id == "JUNK" || *chunk_id == "chna") {
            error(&uid, definition_field + " RIFFChunkID", "RIFF Chunk " + Quoted(*chunk_id) + " is not permitted");
        }
        const std::string* chunk_uuid = Find_Mxf_Property_Value(items, Item_RIFFChunkUUID);
        // The UUID is optional. insert() fails on a value already seen, so with two equal UUIDs
        // the error goes to the second definition and the first stays unreported.
        if (chunk_uuid && !chunk_uuids.insert(*chunk_uuid).second)
            error(&uid, definition_field + " RIFFChunkUUID",
                  "RIFFChunkUUID is the one of another RIFFChunkDefinitionSubDescriptor");
        const std::string* hash = Find_Mxf_Property_Value(items, Item_RIFFChunkHashSHA1);
        // A digest of the wrong length is reported for its length alone; the comparison with the
        // computed digest further down requires 20 bytes on both sides.
        if (hash && hash->size() != Sha1_Size)
            error(&uid, definition_field + " RIFFChunkHashSHA1",
                  "RIFFChunkHashSHA1 is not 20 bytes (actual " + std::to_string(hash->size()) + ")");
        std::uint32_t stream_id = 0;
        if (!Read_Stream_ID(items, Item_RIFFChunkStreamID, stream_id)) {
            error(&uid, definition_field + " RIFFChunkStreamID", "RIFFChunkStreamID is not present");
            continue;
        }
        const std::string id_text = std::to_string(stream_id);
        // The first definition keeps the ID. Going on with the duplicate would repeat the
        // partition, element and index checks for the same stream, so it is dropped after its own
        // error.
        if (!chunks.emplace(stream_id, uid).second) {
            error(&uid, definition_field + " RIFFChunkStreamID",
                  "RIFFChunkStreamID is the one of another RIFFChunkDefinitionSubDescriptor (actual " + id_text + ")");
            continue;
        }
        // The partition counts come from the Random Index Pack. Without one the count would be 0
        // for each stream, and every chunk would wrongly be reported as having no partition.
        if (RandomIndexPack_Offset != No_Value) {
            const auto found = partitions_of.find(stream_id);
            const std::uint64_t partitions = found == partitions_of.end() ? 0 : found->second;
            if (partitions == 0)
                error(&uid, definition_field + " RIFFChunkStreamID",
                      "No Generic Stream Partition with the Stream ID of the RIFF Chunk (actual " + id_text + ")");
            else if (partitions > 1)
                error(&uid, "MXF GenericStreamPartition",
                      "Generic Stream of the RIFF Chunk is in more than one partition (actual " +
                          std::to_string(partitions) + " partitions with Stream ID " + id_text + ")");
        }
        const auto stream = streams.find(stream_id);
        // No error is raised when no element was parsed for the stream, since there is then
        // nothing to compare the definition with. Otherwise the key, position and digest checks
        // apply to the first element, and further elements are reported by their count.
        if (stream != streams.end()) {
            const std::vector<const Mxf_GenericStreamElement*>& elements = stream->second;
            if (elements.size() > 1)
                error(&uid, "MXF GenericStreamDataElement",
                      "Generic Stream of the RIFF Chunk is in more than one Generic Stream Data Element (actual " +
                          std::to_string(elements.size()) + " elements with Stream ID " + id_text + ")");
            const Mxf_GenericStreamElement& first = *elements.front();
            if (first.Key != Generic_Stream_Data_Key)
                error(&uid, "MXF GenericStreamDataElement Key",
                      "Key of the Generic Stream Data Element of the RIFF Chunk is wrong (actual " +
                          Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(first.Key, 8)) + ", expected 0D010509.01000000)");
            if (!first.First_In_Partition)
                error(&uid, "MXF GenericStreamDataElement",
                      "Generic Stream Data Element of the RIFF Chunk is not directly after a Generic Stream Partition "
                      "Pack (Stream ID " +
                          id_text + ")");
            // Compares digests only when the file declares one of the right size and one was
            // computed for the element. An element whose Sha1 is not 20 bytes is therefore not
            // taken for a mismatch.
            if (hash && hash->size() == Sha1_Size && first.Sha1.size() == Sha1_Size && *hash != first.Sha1)
                error(&uid, definition_field + " RIFFChunkHashSHA1",
                      "RIFFChunkHashSHA1 is not the SHA-1 digest of the RIFF Chunk (actual " +
                          Format_Mxf_Bytes_Hex(*hash) + ", expected " + Format_Mxf_Bytes_Hex(first.Sha1) + ")");
        }
        if (indexed.count(stream_id))
            error(&uid, "MXF IndexTableSegment BodySID",
                  "Generic Stream of the RIFF Chunk is indexed (Stream ID " + id_text + ")");
    }

    // The generic stream partitions of the chunks follow each other.
    if (RandomIndexPack_Offset != No_Value && !Rip_Entries.empty()) {
        // Works on a copy, which leaves Rip_Entries in file order. Adjacency has to be judged by
        // partition offset, which the order of the pack's entries does not guarantee.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> entries = Rip_Entries;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // marked counts the partitions that belong to chunks, while first and last are the indices
        // of the outermost ones. They are adjacent exactly when the span equals the count. With
        // chunks 5 and 6, the sorted Stream IDs 0, 1, 5, 6, 0 give first 2, last 3 and a span of 2
        // for 2 marked. The order 5, 1, 6 gives a span of 3 for 2 marked and raises the warning.
        std::size_t marked = 0, first = 0, last = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!chunks.count(entries[i].second)) continue;
            if (marked++ == 0) first = i;
            last = i;
        }
        if (marked > 1 && last - first + 1 != marked)
            Emit_SubDescriptor_Message(parents, nullptr, "MXF GenericStreamPartition",
                                       "Generic Stream Partitions of the RIFF Chunks are not physically adjacent",
                                       Level_Warning);
    }

    // The ADM document of the one chunk that holds ADM metadata.
    std::size_t adm_chunks = 0;
    for (const auto& [stream_id, uid] : chunks) {
        const std::string* content = content_of(stream_id);
        if (content && *content == "ADM") ++adm_chunks;
    }
    const Adm_Document_Ids* adm = adm_chunks == 1 ? adm_document : nullptr;
    if (adm && adm->Has_Audio_MXF_LookUp)
        error(nullptr, definition_field, "ADM metadata of the RIFF Chunk includes the audioMXFLookUp element");

    // RIFF Chunk References.
    std::set<std::uint32_t> referenced_chunks;
    // Keeps, per sound descriptor, the Stream IDs it references. The soundfield label pass needs
    // this to verify that a track references the chunk its label points to.
    std::map<const Mxf_Descriptor*, std::set<std::uint32_t>> chunks_of_sound;
    std::map<const Mxf_Descriptor*, std::uint64_t> references_of_sound;
    const std::string references_field = "MXF RIFFChunkReferencesSubDescriptor";
    for (const vosk::Unsigned128& uid : references) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_RiffChunkReferences);
        const std::string* array = Find_Mxf_Property_Value(items, Item_RIFFChunkStreamIDsArray);
        if (!array || array->size() < Batch_Header_Size)
            error(&uid, references_field + " RIFFChunkStreamIDsArray", "RIFFChunkStreamIDsArray is not present");
        const std::vector<std::uint32_t> ids = Read_Mxf_UInt32_Batch_Items(array);
        std::set<std::uint32_t> met;
        for (const std::uint32_t id : ids) {
            // An ID is looked up among the chunks at its first occurrence and reported as repeated
            // afterwards. For the list 7, 7 with no chunk 7, the first entry gives the "not the
            // one of a definition" error and the second gives the "more than once" error.
            if (!met.insert(id).second)
                error(&uid, references_field + " RIFFChunkStreamIDsArray",
                      "Stream ID is present more than once (actual " + std::to_string(id) + ")");
            else if (!chunks.count(id))
                error(&uid, references_field + " RIFFChunkStreamIDsArray",
                      "Stream ID is not the one of a RIFFChunkDefinitionSubDescriptor (actual " + std::to_string(id) +
                          ")");
        }
        // Done before the parent is examined, so a chunk listed by a misplaced or unparented set
        // still counts as referenced and doesn't draw a second error in the loop after this one.
        referenced_chunks.insert(ids.begin(), ids.end());
        const Mxf_Descriptor* parent = parent_of(uid);
        if (!parent) continue;
        if (Is_Audio_Descriptor(parent)) {
            chunks_of_sound[parent].insert(ids.begin(), ids.end());
            // Testing for exactly 2 reports the excess once per track, even when three or more
            // sets hang on the same descriptor. The CHNA and ADM Audio Metadata counts below use
            // the same test.
            if (++references_of_sound[parent] == 2)
                error(&uid, references_field,
                      "File Descriptor of the Sound Track references more than one RIFFChunkReferencesSubDescriptor");
        } else {
            error(&uid, references_field,
                  "RIFFChunkReferencesSubDescriptor is not referenced by the File Descriptor of a Sound Track");
        }
    }
    for (const auto& [stream_id, uid] : chunks)
        if (!referenced_chunks.count(stream_id))
            error(&uid, definition_field,
                  "RIFF Chunk is not referenced by a RIFFChunkReferencesSubDescriptor (Stream ID " +
                      std::to_string(stream_id) + ")");

    // ADM CHNA sub-descriptors and their channel mappings.
    std::map<const Mxf_Descriptor*, std::uint64_t> chnas_of_sound;
    const std::string chna_field = "MXF ADM_CHNASubDescriptor";
    const std::string mapping_field = "MXF ADMChannelMapping";
    for (const vosk::Unsigned128& uid : chnas) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_AdmChna);
        const auto record = Descriptors.find(uid);
        // The lookup can't fail, because list_of returns only UIDs that it found in Descriptors.
        const std::vector<vosk::Unsigned128>& mappings = record->second.Adm_Channel_Mappings;
        const Mxf_Descriptor* parent = parent_of(uid);
        // Set only for a sound track whose essence container is the Wave AES3 mapping. For other
        // containers it stays empty and LocalChannelID is accepted without a range check.
        std::optional<std::uint64_t> channel_count;
        if (Is_Audio_Descriptor(parent) && parent->EssenceContainer.High != Mxf_Label_Unset.High &&
            parent->EssenceContainer.Low >> 16 == Mapping_Wave_Aes3)
            channel_count = parent->ChannelCount;
        if (parent) {
            if (!Is_Audio_Descriptor(parent))
                error(&uid, chna_field,
                      "ADM_CHNASubDescriptor is not referenced by the File Descriptor of a Sound Track");
            else if (++chnas_of_sound[parent] == 2)
                error(&uid, chna_field,
                      "File Descriptor of the Sound Track references more than one ADM_CHNASubDescriptor");
        }
        std::uint64_t local_channels = 0;
        std::uint64_t track_uids = 0;
        const bool has_local_channels =
            Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items, Item_NumLocalChannels), 2, local_channels);
        const bool has_track_uids =
            Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items, Item_NumADMAudioTrackUIDs), 2, track_uids);
        if (!has_local_channels) error(&uid, chna_field + " NumLocalChannels", "NumLocalChannels is not present");
        if (!has_track_uids) error(&uid, chna_field + " NumADMAudioTrackUIDs", "NumADMAudioTrackUIDs is not present");
        // A missing array and an array without entries get separate messages. In both cases
        // mappings adds nothing to the loop, and the count comparisons after it don't run.
        if (!Find_Mxf_Property_Value(items, Item_ADMChannelMappingsArray))
            error(&uid, chna_field + " ADMChannelMappingsArray", "ADMChannelMappingsArray is not present");
        else if (mappings.empty())
            error(&uid, chna_field + " ADMChannelMappingsArray", "ADMChannelMappingsArray has no entry");

        // channels holds distinct channel numbers, because several track UIDs may share one
        // channel, whereas met_uids serves to find track UIDs that occur twice.
        std::set<std::uint64_t> channels;
        std::set<std::string> met_uids;
        for (std::size_t k = 0; k < mappings.size(); ++k) {
            const std::string position = std::to_string(k + 1);
            // A reference that leads to no mapping set is reported and skipped, yet it still
            // counts in mappings.size(), against which NumADMAudioTrackUIDs is compared. Positions
            // in messages start at 1.
            if (!Is_Mxf_Set_Of_Kind(mappings[k], Kind_AdmChannelMapping)) {
                error(&uid, chna_field + " ADMChannelMappingsArray",
                      "ADMChannelMapping " + position + " is not present");
                continue;
            }
            const Mxf_Set_Items& mapping = Get_Mxf_Set_Values_Of_Kind(mappings[k], Kind_AdmChannelMapping);
            const std::string track_uid =
                Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(mapping, Item_ADMAudioTrackUID));
            // Messages name the mapping by its track UID when there is one and by its position
            // otherwise, so an error can still be located if the UID is missing.
            const std::string name = track_uid.empty() ? "ADMChannelMapping " + position : track_uid;
            std::uint64_t local_channel = 0;
            if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(mapping, Item_LocalChannelID), 4, local_channel))
                error(&uid, mapping_field + " LocalChannelID", "LocalChannelID of " + name + " is not present");
            else if (channel_count && (local_channel == 0 || local_channel > *channel_count))
                error(&uid, mapping_field + " LocalChannelID",
                      "LocalChannelID of " + name + " is not a channel of the Sound Track (actual " +
                          std::to_string(local_channel) + ", expected 1 to " + std::to_string(*channel_count) + ")");
            else
                channels.insert(local_channel);
            if (track_uid.empty())
                error(&uid, mapping_field + " ADMAudioTrackUID",
                      "ADMAudioTrackUID of " + name + " is not present or is empty");
            else if (!met_uids.insert(track_uid).second)
                error(&uid, mapping_field + " ADMAudioTrackUID",
                      "ADMAudioTrackUID is present more than once (actual " + track_uid + ")");
            if (!track_uid.empty() && !Is_ADM_Id_Text(track_uid, "ATU_", 8, 0))
                error(&uid, mapping_field + " ADMAudioTrackUID",
                      "ADMAudioTrackUID is not formatted as the UID of a chna RIFF Chunk (actual " + Quoted(track_uid) +
                          ")");
            const std::string track_ref =
                Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(mapping, Item_ADMAudioTrackChannelFormatID));
            if (track_ref.empty())
                error(&uid, mapping_field + " ADMAudioTrackChannelFormatID",
                      "ADMAudioTrackChannelFormatID of " + name + " is not present or is empty");
            else if (!Is_ADM_Id_Text(track_ref, "AT_", 8, 2) && !Is_ADM_Id_Text(track_ref, "AC_", 8, 2))
                error(&uid, mapping_field + " ADMAudioTrackChannelFormatID",
                      "ADMAudioTrackChannelFormatID of " + name +
                          " is not formatted as the trackRef of a chna RIFF Chunk (actual " + Quoted(track_ref) + ")");
            const std::string* pack_value = Find_Mxf_Property_Value(mapping, Item_ADMAudioPackFormatID);
            const std::string pack_ref = Decode_Mxf_Utf16BE_Ascii(pack_value);
            // The pack reference is optional: an absent item raises nothing, while an item that is
            // there but decodes to an empty text is an error.
            if (pack_value && pack_ref.empty())
                error(&uid, mapping_field + " ADMAudioPackFormatID", "ADMAudioPackFormatID of " + name + " is empty");
            else if (!pack_ref.empty() && !Is_ADM_Id_Text(pack_ref, "AP_", 8, 0))
                error(&uid, mapping_field + " ADMAudioPackFormatID",
                      "ADMAudioPackFormatID of " + name +
                          " is not formatted as the packRef of a chna RIFF Chunk (actual " + Quoted(pack_ref) + ")");

            // From here on the mapping is compared with the ADM metadata, which needs a document
            // and a track UID to look up. A UID that the document doesn't list is passed over
            // without a message.
            if (!adm || track_uid.empty()) continue;
            const auto refs = adm->Track_Uid_Refs.find(track_uid);
            if (refs == adm->Track_Uid_Refs.end()) continue;
            if (!track_ref.empty()) {
                const bool channel_ref = track_ref.compare(0, 3, "AC_") == 0;
                const std::string& expected = channel_ref ? refs->second.Channel_Format : refs->second.Track_Format;
                // A channel reference carries a suffix that the metadata ID lacks, so it is cut to
                // the length of the expected ID. For example, AC_00010001_00 against AC_00010001
                // is compared on its first 11 characters and matches. A track format reference is
                // compared whole. An empty expected ID means the metadata gives none, and nothing
                // is compared.
                const std::string compared = channel_ref ? track_ref.substr(0, expected.size()) : track_ref;
                if (!expected.empty() && compared != expected)
                    error(&uid, mapping_field + " ADMAudioTrackChannelFormatID",
                          "ADMAudioTrackChannelFormatID of " + track_uid +
                              " is not the one of the audioTrackUID in the ADM metadata (actual " + track_ref +
                              ", expected " + expected + ")");
            }
            if (!pack_ref.empty() && !refs->second.Pack_Format.empty() && pack_ref != refs->second.Pack_Format)
                error(&uid, mapping_field + " ADMAudioPackFormatID",
                      "ADMAudioPackFormatID of " + track_uid +
                          " is not the one of the audioTrackUID in the ADM metadata (actual " + pack_ref +
                          ", expected " + refs->second.Pack_Format + ")");
        }
        // Compared with the number of array entries, not of distinct UIDs. Three mappings on
        // channels 1, 1 and 2 need NumADMAudioTrackUIDs 3 and NumLocalChannels 2.
        if (has_track_uids && !mappings.empty() && track_uids != mappings.size())
            error(&uid, chna_field + " NumADMAudioTrackUIDs",
                  "NumADMAudioTrackUIDs is not the count of ADMChannelMapping (actual " + std::to_string(track_uids) +
                      ", expected " + std::to_string(mappings.size()) + ")");
        if (has_local_channels && !channels.empty() && local_channels != channels.size())
            error(&uid, chna_field + " NumLocalChannels",
                  "NumLocalChannels is not the count of channels in ADMChannelMappingsArray (actual " +
                      std::to_string(local_channels) + ", expected " + std::to_string(channels.size()) + ")");
    }

    // ADM Audio Metadata sub-descriptors.
    std::set<std::uint32_t> linked_chunks;
    for (const auto& [stream_id, uid] : chunks) {
        const std::string* content = content_of(stream_id);
        if (content && *content == "ADM") linked_chunks.insert(stream_id);
    }
    std::map<std::uint32_t, std::uint64_t> described_chunks;
    const std::string metadata_field = "MXF ADMAudioMetadataSubDescriptor";
    for (const vosk::Unsigned128& uid : metadatas) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_AdmAudioMetadata);
        std::uint32_t stream_id = 0;
        if (!Read_Stream_ID(items, Item_RIFFChunkStreamID_link1, stream_id)) {
            error(&uid, metadata_field + " RIFFChunkStreamID_link1", "RIFFChunkStreamID_link1 is not present");
            continue;
        }
        const std::string id_text = std::to_string(stream_id);
        const auto chunk = chunks.find(stream_id);
        // Without a definition there is no chunk to describe, so the remaining checks are skipped
        // and the ID enters neither linked_chunks nor described_chunks.
        if (chunk == chunks.end()) {
            error(&uid, metadata_field + " RIFFChunkStreamID_link1",
                  "RIFFChunkStreamID_link1 is not the Stream ID of a RIFFChunkDefinitionSubDescriptor (actual " +
                      id_text + ")");
            continue;
        }
        linked_chunks.insert(stream_id);
        if (++described_chunks[stream_id] == 2)
            error(&uid, metadata_field,
                  "More than one ADMAudioMetadataSubDescriptor for the RIFF Chunk (Stream ID " + id_text + ")");
        const Mxf_Descriptor* parent = parent_of(uid);
        const Mxf_Descriptor* chunk_parent = parent_of(chunk->second);
        // Both sets must hang on the same descriptor. If either parent is unknown, the comparison
        // says nothing about the file and is left out.
        if (parent && chunk_parent && parent != chunk_parent)
            error(&uid, metadata_field,
                  "ADMAudioMetadataSubDescriptor is not referenced by the File Descriptor referencing the "
                  "RIFFChunkDefinitionSubDescriptor (Stream ID " +
                      id_text + ")");
        const std::string* content = content_of(stream_id);
        const auto definition = Descriptors.find(chunk->second);
        const bool axml = definition != Descriptors.end() && definition->second.Riff_Chunk_ID == Chunk_Axml;
        // Content with a recognised format other than ADM is always an error. Unrecognised
        // content, an empty string, is one only if the definition declares an axml chunk, since
        // other chunk types may hold ADM metadata in a form that isn't recognised here. A chunk
        // whose content was not parsed gives null and no error.
        if (content && *content != "ADM" && (!content->empty() || axml))
            error(&uid, metadata_field + " RIFFChunkStreamID_link1",
                  "No ADM metadata in the RIFF Chunk (actual " + (content->empty() ? "unknown content" : *content) +
                      ", Stream ID " + id_text + ")");
    }

    // ADM Soundfield Group Labels.
    std::set<std::uint32_t> labelled_chunks;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> grouped_links;
    const std::string soundfield_field = "MXF ADMSoundfieldGroupLabelSubDescriptor";
    for (const vosk::Unsigned128& uid : soundfields) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_AdmSoundfieldGroupLabel);
        std::uint32_t stream_id = 0;
        if (!Read_Stream_ID(items, Item_RIFFChunkStreamID_link2, stream_id)) {
            error(&uid, soundfield_field + " RIFFChunkStreamID_link2", "RIFFChunkStreamID_link2 is not present");
        } else {
            const std::string id_text = std::to_string(stream_id);
            // Recorded before validation, so that a chunk whose label has other errors isn't also
            // reported at the end as having no label.
            labelled_chunks.insert(stream_id);
            if (!chunks.count(stream_id))
                error(&uid, soundfield_field + " RIFFChunkStreamID_link2",
                      "RIFFChunkStreamID_link2 is not the Stream ID of a RIFFChunkDefinitionSubDescriptor (actual " +
                          id_text + ")");
            else if (!described_chunks.count(stream_id))
                error(&uid, soundfield_field + " RIFFChunkStreamID_link2",
                      "RIFFChunkStreamID_link2 is not the Stream ID of an ADMAudioMetadataSubDescriptor (actual " +
                          id_text + ")");
            const Mxf_Descriptor* parent = parent_of(uid);
            // A label on the Multiple Descriptor is accepted without further conditions. On a
            // sound track, the track must also list the chunk in its own RIFF Chunk References
            // set, and any other parent is an error.
            if (parent && parent->Type != Type_Multiple) {
                if (Is_Audio_Descriptor(parent)) {
                    const auto referenced = chunks_of_sound.find(parent);
                    if (referenced == chunks_of_sound.end() || !referenced->second.count(stream_id))
                        error(
                            &uid, soundfield_field,
                            "Sound Track does not reference the RIFF Chunk of its ADMSoundfieldGroupLabelSubDescriptor "
                            "(Stream ID " +
                                id_text + ")");
                } else {
                    error(&uid, soundfield_field,
                          "ADMSoundfieldGroupLabelSubDescriptor is not referenced by the Multiple Descriptor or by the "
                          "File Descriptor of a Sound Track");
                }
            }
        }

        const std::string* label = Find_Mxf_Property_Value(items, Item_MCALabelDictionaryID);
        // The length test comes first because the two reads cover bytes 0 to 15. The shift drops
        // byte 7, the version, so a first half of 0x060E2B340401010D matches the prefix.
        if (label && label->size() == Uid_Size && Read_Be64(*label, 0) >> 8 == Labels_Register_Prefix &&
            Read_Be64(*label, 8) == Label_AdmSoundfield) {
            const std::string* symbol = Find_Mxf_Property_Value(items, Item_MCATagSymbol);
            const std::string symbol_text = Decode_Mxf_Utf16BE_Ascii(symbol);
            // An absent MCATagSymbol raises nothing here; one that is present has to read exactly
            // "ADM".
            if (symbol && symbol_text != "ADM")
                error(&uid, soundfield_field + " MCATagSymbol",
                      "MCATagSymbol is not the one of the ADM Soundfield label (actual " + Quoted(symbol_text) +
                          ", expected \"ADM\")");
            const std::string name = Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(items, Item_MCATagName));
            if (name != "ADM")
                error(&uid, soundfield_field + " MCATagName",
                      "MCATagName is not the one of the ADM Soundfield label (actual " + Quoted(name) +
                          ", expected \"ADM\")");
        } else {
            // Any label other than the ADM Soundfield one, including a missing or wrongly sized
            // value, goes through the general MCA check against the soundfield group vocabulary.
            Check_MCA_Label(parents, uid, items, Mxf_Soundfield_Group_Labels, "sg", soundfield_field,
                            "neither the ADM Soundfield label nor a Soundfield Group label of the MCA Label Controlled "
                            "Vocabulary of SMPTE ST 377-42");
        }

        // Gathered ahead of the test for an ADM document, because the group check that follows
        // this loop needs the links whether or not a document was read.
        for (const vosk::Unsigned128& link :
             Read_Mxf_Uid_Batch(Find_Mxf_Property_Value(items, Item_GroupOfSoundfieldGroupsLinkID)))
            grouped_links.insert(link);

        if (!adm) continue;
        // Pairs each item with the ADM element whose IDs it must match. Absent items are skipped,
        // so an error means that an ID is given but the document has no such element.
        const struct {
            std::uint64_t Key;
            const char* Item;
            const char* Element;
        } ids[] = {{Item_ADMAudioProgrammeID, "ADMAudioProgrammeID_ST2131", "audioProgramme"},
                   {Item_ADMAudioContentID, "ADMAudioContentID_ST2131", "audioContent"},
                   {Item_ADMAudioObjectID, "ADMAudioObjectID_ST2131", "audioObject"}};
        for (const auto& id : ids) {
            const std::string* value = Find_Mxf_Property_Value(items, id.Key);
            if (!value) continue;
            const std::string text = Decode_Mxf_Utf16BE_Ascii(value);
            if (!Has_Element_ID(*adm, id.Element, text))
                error(&uid, soundfield_field + " " + id.Item,
                      std::string(id.Item) + " is not the ID of an " + id.Element + " of the ADM metadata (actual " +
                          Quoted(text) + ")");
        }
    }

    // Groups of soundfield groups that an ADM Soundfield Group Label links to.
    for (const vosk::Unsigned128& uid : groups) {
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Kind_GroupOfSoundfieldGroupsLabel);
        const std::string* link = Find_Mxf_Property_Value(items, Item_MCALinkID);
        // Groups that no ADM soundfield label links to are outside the scope of these checks and
        // are skipped silently. The size has to be verified before Read_Mxf_Uid, which receives a
        // bare pointer without a length.
        if (!link || link->size() != Uid_Size || !grouped_links.count(Read_Mxf_Uid(link->data()))) continue;
        Check_MCA_Label(parents, uid, items, Mxf_Group_Of_Soundfield_Groups_Labels, "gg",
                        "MXF GroupOfSoundfieldGroupsLabelSubDescriptor",
                        "not a Group of Soundfield Groups label of the MCA Label Controlled Vocabulary of SMPTE ST "
                        "377-42");
    }

    // ADM-described content needs its labels.
    if (adm_framework || !soundfields.empty()) {
        // If the framework label is there but no soundfield label is, this general error comes
        // first, and the loop after it still names each ADM chunk that lacks a label.
        if (soundfields.empty())
            error(nullptr, soundfield_field,
                  "No ADMSoundfieldGroupLabelSubDescriptor despite the Audio Labeling Framework for ADM-described "
                  "Content in the Channel Assignment");
        for (const std::uint32_t stream_id : linked_chunks)
            if (!labelled_chunks.count(stream_id))
                error(&chunks[stream_id], soundfield_field,
                      "RIFF Chunk with ADM metadata is not referenced by an ADMSoundfieldGroupLabelSubDescriptor "
                      "(Stream ID " +
                          std::to_string(stream_id) + ")");
    }
}

} // namespace orbicle
