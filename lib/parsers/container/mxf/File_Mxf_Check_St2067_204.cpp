// The ADM audio track files: one sound track whose channels ADM metadata of an <axml> RIFF chunk describes, its
// programmes announced by ADM Soundfield Group Labels (operational mode A) and its audioTrackUIDs mapped to the
// channels by an ADM CHNA sub-descriptor.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

namespace orbicle {

namespace {

// Only tested for presence, in add_metadata; its contents are not read.
constexpr std::uint64_t Item_ADMProfileLevelULBatch = 0x0402030A02000000;

// The first character is in the highest byte, here 0x62 for b, and Riff_Chunk_ID has to be in the
// same order for the comparisons to match.
constexpr std::uint32_t Chunk_Bxml = 0x62786D6C; // "bxml"
constexpr std::uint32_t Chunk_Sxml = 0x73786D6C; // "sxml"

// The items an ADM Soundfield Group Label must have, and whether a missing one is only a warning.
struct Required_Label_Item {
    std::uint64_t Key;
    // Printed at the start of the message about a missing item.
    const char* Name;
    bool Warning;
};
// The label loop walks the whole table, so a new requirement needs only a new row. The first three
// rows make errors, the other four warnings.
constexpr Required_Label_Item Required_Label_Items[] = {
    {0x0103070101000000, "MCALabelDictionaryID", false}, {0x0103070102000000, "MCATagSymbol", false},
    {0x0103070103000000, "MCATagName", false},           {0x0302010222000000, "MCAContent", true},
    {0x0302010223000000, "MCAUseClass", true},           {0x0105100000000000, "MCATitle", true},
    {0x0105110000000000, "MCATitleVersion", true},
};

// ADM Soundfield Group Labels are left out on purpose of this test: they are the labels this kind
// of track must have, while the three named here are counted as errors.
bool Is_Mca_Label_Kind(std::uint64_t kind) {
    return kind == Kind_AudioChannelLabel || kind == Kind_SoundfieldGroupLabel ||
           kind == Kind_GroupOfSoundfieldGroupsLabel;
}

} // namespace

// Gathers the IDs from the ADM parser if there is one and hands them on by pointer. The optional
// holding them lives until the other overload has returned, so that overload must not keep the
// pointer.
Conformance_Message_List File_Mxf::Check_Mxf_ST2067_204_Audio(Conformance_Message_List& warnings) {
    std::optional<Adm_Document_Ids> adm;
    if (Adm_Parser) adm = Get_Adm_Document_Ids(*Adm_Parser);
    return Check_Mxf_ST2067_204_Audio(warnings, adm ? &*adm : nullptr);
}

// A null adm_document means no ADM metadata was read: the comparisons with programmes and track
// UIDs are then left out, while the checks of the MXF sets still run.
Conformance_Message_List File_Mxf::Check_Mxf_ST2067_204_Audio(Conformance_Message_List& warnings,
                                                              const Adm_Document_Ids* adm_document) {
    // Reset on each call and set again only once the rules are found to apply, so a caller can
    // tell an empty list that means "not applicable" from one that means "no errors".
    St2067_204_Applies = false;
    Conformance_Message_List errors;
    if (Is_Sub_Parser) return errors;

    // The descriptors in use: essence and sound descriptors, labels, the ADM and RIFF chunk sets.
    const std::set<vosk::Unsigned128, Mxf_Uid_Less> used = Collect_Mxf_Used_Descriptors();
    // An empty set of used descriptors is taken as "no selection possible", and every descriptor
    // then counts as used.
    const auto in_use = [&used](const vosk::Unsigned128& uid) { return used.empty() || used.count(uid) != 0; };
    std::uint64_t essence_descriptors = 0;
    std::uint64_t mca_labels = 0;
    std::vector<vosk::Unsigned128> sounds, soundfields;
    // Maps a RIFF chunk stream ID to the InstanceUID of its definition, which later resolves the
    // stream IDs the sound track references.
    std::map<std::uint32_t, vosk::Unsigned128> chunks;
    // Stream IDs that have ADM audio metadata, and those among them whose metadata also carries
    // the profile level item. The second is always a subset of the first.
    std::set<std::uint32_t> described, profiled;
    bool present = false;
    const auto add_metadata = [&](const Mxf_Set_Items& items) {
        std::uint32_t stream_id = 0;
        // Metadata without a readable stream ID cannot be tied to a chunk, so it is not recorded
        // as describing one.
        if (!Read_Stream_ID(items, Item_RIFFChunkStreamID_link1, stream_id)) return;
        described.insert(stream_id);
        if (Find_Mxf_Property_Value(items, Item_ADMProfileLevelULBatch)) profiled.insert(stream_id);
    };
    const auto add_chunk = [&](const vosk::Unsigned128& uid, const Mxf_Set_Items& items) {
        std::uint32_t stream_id = 0;
        // emplace keeps the first definition of a stream ID; a later one with the same ID does not
        // replace it.
        if (Read_Stream_ID(items, Item_RIFFChunkStreamID, stream_id)) chunks.emplace(stream_id, uid);
    };
    for (const auto& [uid, descriptor] : Descriptors) {
        if (!in_use(uid)) continue;
        // Essence descriptors of all stream kinds are counted, not just sound, so that a picture
        // track beside the sound track is noticed below.
        if (descriptor.StreamKind != StreamKind::None) {
            ++essence_descriptors;
            if (descriptor.StreamKind == StreamKind::Audio) sounds.push_back(uid);
        }
        const std::uint32_t type = descriptor.Type;
        // The record type and the set kind have to agree. A set whose InstanceUID is shared with a
        // record of another type is left to the loop over the duplicates.
        if ((type == 10 && Is_Mxf_Set_Of_Kind(uid, Kind_AudioChannelLabel)) ||
            (type == 11 && Is_Mxf_Set_Of_Kind(uid, Kind_SoundfieldGroupLabel)) ||
            (type == 12 && Is_Mxf_Set_Of_Kind(uid, Kind_GroupOfSoundfieldGroupsLabel)))
            ++mca_labels;
        if (type == 13 && Is_Mxf_Set_Of_Kind(uid, Kind_AdmSoundfieldGroupLabel)) {
            soundfields.push_back(uid);
            present = true;
        } else if (type == 14 && Is_Mxf_Set_Of_Kind(uid, Kind_RiffChunkDefinition)) {
            add_chunk(uid, Get_Mxf_Set_Values_Of_Kind(uid, Kind_RiffChunkDefinition));
            present = true;
        } else if (type == 16 && Is_Mxf_Set_Of_Kind(uid, Kind_AdmAudioMetadata)) {
            add_metadata(Get_Mxf_Set_Values_Of_Kind(uid, Kind_AdmAudioMetadata));
            present = true;
        } else if ((type == 15 && Is_Mxf_Set_Of_Kind(uid, Kind_RiffChunkReferences)) ||
                   (type == 17 && Is_Mxf_Set_Of_Kind(uid, Kind_AdmChna))) {
            present = true;
        }
    }
    // Adds the sets that share an InstanceUID with a record of another type, which the loop above
    // cannot see.
    for (const auto& [uid, copies] : Duplicate_InstanceUID_Items) {
        const auto descriptor = Descriptors.find(uid);
        if (descriptor == Descriptors.end() || !in_use(uid)) continue;
        const std::uint32_t type = descriptor->second.Type;
        for (const auto& [kind, items] : copies) {
            // The type tests keep a set from being taken twice. For a record of type 13 whose
            // copies are a soundfield label and an audio metadata set, the label was taken above
            // and only the metadata is added here.
            if (kind == Kind_AdmSoundfieldGroupLabel && type != 13) soundfields.push_back(uid);
            if (kind == Kind_AdmAudioMetadata && type != 16) add_metadata(items);
            if (kind == Kind_RiffChunkDefinition && type != 14) add_chunk(uid, items);
            if (kind == Kind_AdmSoundfieldGroupLabel || kind == Kind_AdmAudioMetadata ||
                kind == Kind_RiffChunkDefinition || kind == Kind_RiffChunkReferences || kind == Kind_AdmChna)
                present = true;
            // Types 10 to 12 were dealt with in the first loop, so copies under such records are
            // not counted here.
            if (Is_Mca_Label_Kind(kind) && (type < 10 || type > 12)) ++mca_labels;
        }
    }
    // The rules apply when any ADM or RIFF chunk set is in use, or when the profile member asks
    // for them even though no such set exists.
    if (!present && !Profile_St2067_204) return errors;
    St2067_204_Applies = true;

    // Both counts are needed: a sound and a picture descriptor give 2 and 1, a lone picture
    // descriptor gives 1 and 0, and both fail. Everything below relies on sounds having exactly
    // one element, hence the return.
    if (essence_descriptors != 1 || sounds.size() != 1) {
        errors.Add_Unique("Essence is not a single Sound Track (actual " + std::to_string(essence_descriptors) +
                          " essence descriptors, " + std::to_string(sounds.size()) + " for sound)");
        return errors;
    }

    // The sound track.
    const vosk::Unsigned128 sound_uid = sounds.front();
    // The lookup needs no test for failure, since this InstanceUID was collected while walking
    // Descriptors.
    const Mxf_Descriptor& sound = Descriptors.find(sound_uid)->second;
    const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(sound_uid, Get_Mxf_Set_Kind(sound_uid));
    // The linked track ID is preferred. Without it, the ID of the audio stream is used only if
    // there is a single one, since with several the right one would be unclear.
    if (sound.LinkedTrackID != No_TrackID)
        errors.Current_Id = std::to_string(sound.LinkedTrackID);
    else if (Count_Streams(StreamKind::Audio) == 1)
        errors.Current_Id = Query_Field_By_Name_Ref(StreamKind::Audio, 0, "ID").Encode_Utf8();
    // Has to come before the component and wave checks, which add to this list.
    warnings.Current_Id = errors.Current_Id;

    const Conformance_Message_List component = Check_Mxf_Essence_Component(warnings, 1);
    // Only the messages are appended, so the Current_Id just set on errors is kept.
    errors.Items.insert(errors.Items.end(), component.Items.begin(), component.Items.end());
    Check_Mxf_Wave_Clip_Wrapped_Audio(sound, items, errors, warnings);

    // Differs in one byte, 05 against 04, from the label Check_Mxf_ST2067_2 expects.
    const std::string expected_assignment = Make_Mxf_UL(0x060E2B340401010D, 0x0402021005010000);
    const std::string* assignment = Find_Mxf_Property_Value(items, Item_ChannelAssignment);
    if (!assignment || !Equal_Mxf_Values(*assignment, expected_assignment))
        errors.Add_Unique("Channel Assignment is not the AudioLabelingFrameworkADMContent label (actual " +
                          (assignment ? Format_Mxf_Bytes_Hex(*assignment) : std::string("none")) + ", expected " +
                          Format_Mxf_Bytes_Hex(expected_assignment) + ")");
    // This count is a member that is only read here, so the checks that fill it have to run first.
    // The details are reduced to one message.
    if (St2131_Error_Count != 0) errors.Add_Unique("RIFF Chunks or ADM sets are not compliant with SMPTE ST 2131");

    // The CHNA and the RIFF chunks the sound track references.
    std::uint64_t chna_count = 0;
    std::uint64_t references_count = 0;
    const Mxf_Descriptor* chna = nullptr;
    std::set<std::uint32_t> referenced;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> shared_taken;
    for (const vosk::Unsigned128& sub : sound.SubDescriptors) {
        const auto record = Descriptors.find(sub);
        if (record == Descriptors.end()) continue;
        // A shared InstanceUID is followed once, even if the descriptor lists it several times.
        // Any other reference listed twice is counted twice.
        if (Is_Mxf_Shared_InstanceUID(sub) && !shared_taken.insert(sub).second) continue;
        if (Is_Mxf_Set_Of_Kind(sub, Kind_AdmChna)) {
            ++chna_count;
            chna = &record->second;
        }
        // A separate test rather than an else, because a shared InstanceUID can stand for a CHNA
        // and a references set at once.
        if (Is_Mxf_Set_Of_Kind(sub, Kind_RiffChunkReferences)) {
            ++references_count;
            const std::string* array = Find_Mxf_Property_Value(
                Get_Mxf_Set_Values_Of_Kind(sub, Kind_RiffChunkReferences), Item_RIFFChunkStreamIDsArray);
            // The set merges repeated stream IDs, so a chunk listed twice, or by two references
            // sets, is counted once below.
            for (const std::uint32_t id : Read_Mxf_UInt32_Batch_Items(array))
                referenced.insert(id);
        }
    }
    // A wrong count does not end the check. With several CHNA sub-descriptors, the last one found
    // supplies the channel mappings.
    if (chna_count != 1)
        errors.Add_Unique("File Descriptor of the Sound Track does not reference one ADM_CHNASubDescriptor (actual " +
                          std::to_string(chna_count) + ")");
    if (references_count != 1)
        errors.Add_Unique(
            "File Descriptor of the Sound Track does not reference one RIFFChunkReferencesSubDescriptor (actual " +
            std::to_string(references_count) + ")");

    std::uint64_t axml_count = 0;
    std::uint32_t axml_stream = 0;
    for (const std::uint32_t stream_id : referenced) {
        const auto chunk = chunks.find(stream_id);
        // A stream ID with no chunk definition cannot be identified and adds nothing to the count.
        // If it was the only reference, the message below reports 0 <axml> chunks.
        if (chunk == chunks.end()) continue;
        const auto definition = Descriptors.find(chunk->second);
        // Zero stands for an unknown chunk and equals none of the three IDs tested below.
        const std::uint32_t chunk_id = definition == Descriptors.end() ? 0 : definition->second.Riff_Chunk_ID;
        if (chunk_id == Chunk_Axml) {
            ++axml_count;
            axml_stream = stream_id;
        } else if (chunk_id == Chunk_Bxml) {
            errors.Add_Unique("Sound Track references a <bxml> RIFF Chunk");
        } else if (chunk_id == Chunk_Sxml) {
            errors.Add_Unique("Sound Track references a <sxml> RIFF Chunk");
        }
    }

    // The ADM metadata of the one <axml> chunk.
    const Adm_Document_Ids* adm = nullptr;
    // With none or several <axml> chunks it is not clear which metadata describes the track, so
    // adm stays null and the later comparisons with it are skipped.
    if (axml_count == 1) {
        const std::string id_text = std::to_string(axml_stream);
        const Mxf_GenericStreamElement* element = nullptr;
        // Takes the first generic stream element whose BodySID is the stream ID of the chunk;
        // later elements of the same stream are not looked at.
        for (const auto& [offset, candidate] : Parsed_Generic_Stream_Positions)
            if (candidate.BodySID == axml_stream) {
                element = &candidate;
                break;
            }
        if (!element) {
            errors.Add_Unique("<axml> RIFF Chunk is not found (Stream ID " + id_text + ")");
        } else if (element->Format == "ADM") {
            // Still set when the audioFormatExtended count is wrong, so the programme and track
            // UID checks run on whatever was read. It can be null here if no document was passed
            // in.
            adm = adm_document;
            if (adm && adm->Audio_Format_Extended_Count != 1)
                errors.Add_Unique("<axml> RIFF Chunk does not contain one audioFormatExtended element (actual " +
                                  std::to_string(adm->Audio_Format_Extended_Count) + ")");
        } else {
            errors.Add_Unique("<axml> RIFF Chunk does not contain an ADM XML document (Stream ID " + id_text + ")");
        }
        // The profile level is asked for only when the metadata set exists, so a missing set gives
        // one error and not an extra warning.
        if (!described.count(axml_stream))
            errors.Add_Unique("<axml> RIFF Chunk is not accompanied by an ADMAudioMetadataSubDescriptor");
        else if (!profiled.count(axml_stream))
            warnings.Add_Unique("ADMProfileLevelULBatch is not present");
    } else {
        errors.Add_Unique("Sound Track does not reference one <axml> RIFF Chunk (actual " + std::to_string(axml_count) +
                          ")");
    }

    // The labels: ADM Soundfield Group Labels only, one per programme.
    if (mca_labels > 0)
        errors.Add_Unique("AudioChannelLabelSubDescriptor, SoundfieldGroupLabelSubDescriptor or "
                          "GroupOfSoundfieldGroupsLabelSubDescriptor is present (actual " +
                          std::to_string(mca_labels) + ")");
    if (soundfields.empty()) errors.Add_Unique("No ADMSoundfieldGroupLabelSubDescriptor");
    // Counts labels by programme ID; the programme check at the end needs exactly one for each.
    std::map<std::string, std::uint64_t> labels_per_programme;
    for (std::size_t i = 0; i < soundfields.size(); ++i) {
        const vosk::Unsigned128& uid = soundfields[i];
        const Mxf_Set_Items& label = Get_Mxf_Set_Values_Of_Kind(uid, Kind_AdmSoundfieldGroupLabel);
        const std::string* programme_value = Find_Mxf_Property_Value(label, Item_ADMAudioProgrammeID);
        const std::string programme = Decode_Mxf_Utf16BE_Ascii(programme_value);
        // Labels are named in messages by their programme ID, or by position counted from 1 when
        // no ID can be read, so the third such label ends in 3.
        const std::string name = programme.empty() ? "ADMSoundfieldGroupLabelSubDescriptor " + std::to_string(i + 1)
                                                   : "ADMSoundfieldGroupLabelSubDescriptor of " + programme;
        for (const Required_Label_Item& required : Required_Label_Items)
            if (!Find_Mxf_Property_Value(label, required.Key))
                (required.Warning ? warnings : errors)
                    .Add_Unique(std::string(required.Name) + " of " + name + " is not present");
        if (Find_Mxf_Property_Value(label, Item_MCAChannelID))
            errors.Add_Unique("MCAChannelID of " + name + " is present");
        // Tests the item itself, not its decoded text, so an item that decodes to nothing is
        // counted under the empty ID and not reported as missing.
        if (programme_value)
            ++labels_per_programme[programme];
        else
            errors.Add_Unique("ADMAudioProgrammeID_ST2131 of " + name + " is not present (Operational Mode A)");
        if (Find_Mxf_Property_Value(label, Item_ADMAudioContentID))
            errors.Add_Unique("ADMAudioContentID_ST2131 of " + name + " is present (Operational Mode A)");
        if (Find_Mxf_Property_Value(label, Item_ADMAudioObjectID))
            errors.Add_Unique("ADMAudioObjectID_ST2131 of " + name + " is present (Operational Mode A)");

        // The title can be compared only with metadata, a programme ID and a title at hand. The
        // missing items were already reported above, so this skips without another message.
        if (!adm || !programme_value || !Find_Mxf_Property_Value(label, Item_MCATitle)) continue;
        const auto found = adm->Programmes.find(programme);
        if (found == adm->Programmes.end()) continue;
        const auto record = Descriptors.find(uid);
        // The title comes from the parsed record if there is one, otherwise from the raw item.
        const std::string title = record == Descriptors.end()
                                      ? Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(label, Item_MCATitle))
                                      : record->second.MCATitle.Encode_Utf8();
        const Adm_Programme_Texts& texts = found->second;
        // The first audioProgrammeLabel takes precedence over the name. With label "Main" and name
        // "Prog1", a title of "Prog1" is an error; without any label the same title passes, and a
        // differing one is only a warning.
        if (!texts.First_Label.empty() && title != texts.First_Label)
            errors.Add_Unique("MCATitle of " + name +
                              " is not the first audioProgrammeLabel of the audioProgramme (actual " + Quoted(title) +
                              ", expected " + Quoted(texts.First_Label) + ", Operational Mode A)");
        else if (texts.First_Label.empty() && title != texts.Name)
            warnings.Add_Unique("MCATitle of " + name +
                                " is not the audioProgrammeName of the audioProgramme (actual " + Quoted(title) +
                                ", expected " + Quoted(texts.Name) + ", Operational Mode A)");
    }

    // The programmes and audioTrackUIDs of the ADM metadata.
    if (adm) {
        // An element the document does not contain gives an empty list, so callers can loop
        // without a test. The capture copies the pointer, which is known to be non-null here.
        const auto ids_of = [adm](const char* element) {
            const auto found = adm->Element_IDs.find(element);
            return found == adm->Element_IDs.end() ? std::vector<std::string>() : found->second;
        };
        const std::vector<std::string> programmes = ids_of("audioProgramme");
        if (programmes.empty())
            errors.Add_Unique("ADM metadata does not define an audioProgramme (Operational Mode A)");
        // Both directions of a wrong count are caught: a programme without a label is reported
        // with 0, one announced by two labels with 2.
        for (const std::string& id : programmes) {
            const auto found = labels_per_programme.find(id);
            const std::uint64_t count = found == labels_per_programme.end() ? 0 : found->second;
            if (count != 1)
                errors.Add_Unique("audioProgramme " + id +
                                  " is not referenced by one ADMSoundfieldGroupLabelSubDescriptor (actual " +
                                  std::to_string(count) + ", Operational Mode A)");
        }
        // Without a CHNA the error about its count is already in the list, and reporting each
        // track UID as unmapped would only repeat it.
        if (chna) {
            // Collects the track UIDs of all channel mappings first, so that each ID of the
            // document needs a single lookup and the order of the mappings does not matter.
            std::set<std::string> mapped;
            for (const vosk::Unsigned128& mapping : chna->Adm_Channel_Mappings)
                mapped.insert(Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(
                    Get_Mxf_Set_Values_Of_Kind(mapping, Kind_AdmChannelMapping), Item_ADMAudioTrackUID)));
            // Checked from the document to the CHNA only: if the document has two track UIDs and
            // the CHNA maps one of them plus an unknown one, the unmapped UID is reported and the
            // unknown one is not.
            for (const std::string& id : ids_of("audioTrackUID"))
                if (!mapped.count(id))
                    errors.Add_Unique("audioTrackUID " + id +
                                      " of the ADM metadata is not mapped to a channel of the Sound Track (Operational "
                                      "Mode A)");
        }
    }
    return errors;
}

} // namespace orbicle
