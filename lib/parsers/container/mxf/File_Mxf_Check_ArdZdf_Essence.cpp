// The essence track walk of the ARD_ZDF profile check: the descriptor of each essence track of the file Source
// Package, checked by the track's kind (picture, sound, ANC data), then the order of the essence elements, the
// durations against the picture's, and private metadata.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace orbicle {

namespace {

// Looked for in each sub-descriptor of a picture descriptor; the presence of this item alone,
// whatever its value, marks the AVC one.
constexpr std::uint64_t Item_Avc_Profile = 0x04010606010A0000;

// The generic-container ANC data element (SMPTE ST 436) and its essence container, with undefined payload.
constexpr std::uint32_t Element_Key_Anc = 0x17010201;
constexpr std::uint64_t Anc_Container_High = 0x060E2B3404010109, Anc_Container_Low = 0x0D010301020E0000;
} // namespace

// Needs run.Source_Package set and run.Source_Tracks filled, which the header metadata check does.
// A true result means that a call of Add asked to end the checks, so the caller must not go on;
// findings that did not end the walk still give false.
bool File_Mxf::Check_Mxf_ArdZdf_Essence_Tracks(Mxf_ArdZdf_Run& run) {
    const auto multiple = Descriptors.find(run.Source_Package->Descriptor);
    bool stop = false;
    for (const Mxf_TrackKindEntry& entry : run.Source_Tracks) {
        // Tracks of kind 'T' and entries without a track are left out altogether, so they are also
        // absent from the order compared in the closing check.
        if (entry.Kind == 'T' || !entry.Track) continue;
        const std::uint32_t track_id = entry.Track->TrackID;
        run.List.Current_Id = track_id == Unset_Id ? std::string() : std::to_string(track_id);
        // Recorded before the descriptor is looked up, so that a track with a missing descriptor
        // still takes its place in the order of tracks.
        run.Walked_TrackNumbers.push_back(entry.TrackNumber);

        // The first file descriptor of the multiple descriptor linked to the track.
        const Mxf_Set_Items* items = nullptr;
        vosk::Unsigned128 descriptor_uid;
        if (multiple != Descriptors.end())
            for (const vosk::Unsigned128& reference : multiple->second.SubDescriptors) {
                const auto descriptor = Descriptors.find(reference);
                if (descriptor == Descriptors.end() || descriptor->second.LinkedTrackID != track_id) continue;
                const auto values = Set_Properties.find(reference);
                // The search ends at the first descriptor linked to the track even if it has no
                // property set. items then stays null and the track is reported, rather than a
                // later descriptor being taken in its place.
                if (values != Set_Properties.end()) items = &values->second;
                descriptor_uid = reference;
                break;
            }
        if (!items) {
            if ((stop = run.Add("Essence Descriptor is missing"))) break;
            continue;
        }

        if (entry.Kind == 'V') {
            // The last sub-descriptor with an AVC Profile item is the AVC sub-descriptor.
            const Mxf_Set_Items* avc = nullptr;
            for (const vosk::Unsigned128& reference : Get_SubDescriptor_References(descriptor_uid)) {
                const auto values = Set_Properties.find(reference);
                if (values != Set_Properties.end() && values->second.count(Item_Avc_Profile)) avc = &values->second;
            }
            stop = Check_Mxf_ArdZdf_Picture_Track(run, entry, *items, avc);
        } else if (entry.Kind == 'A') {
            // A data track of a kind outside XDF matches no branch: its descriptor has to exist,
            // but its content is not checked.
            stop = Check_Mxf_ArdZdf_Sound_Track(run, entry, *items);
        } else if (entry.Kind == 'D' && Is_ArdZdf_XDF_Kind(run.Kind)) {
            stop = Check_Mxf_ArdZdf_Anc_Track(run, entry, *items, Anc_Element_Size);
        }
        if (stop) break;
    }
    // Reached after a break as well, so that later findings are not filed under the last track's
    // ID.
    run.List.Current_Id.clear();
    return stop;
}

bool Check_Mxf_ArdZdf_Anc_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items,
                                std::int64_t anc_element_size) {
    // In these conditions Add runs only when the comparison fails, and its result alone decides
    // whether to return. With a wrong key and Add giving false, the size and item checks below
    // still run.
    if (entry.TrackNumber != Element_Key_Anc &&
        run.Add("ANC Data Element Key is wrong (actual " +
                Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(entry.TrackNumber, 4)) + ", expected " +
                Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(Element_Key_Anc, 4)) + ")"))
        return true;
    // Any negative size stands for sizes that differ; zero and above pass.
    if (anc_element_size < 0 && run.Add("ANC Data Element size is not constant")) return true;
    const Mxf_ExpectedItem list[] = {
        {0x3004, "ANC Data Essence Container", {Make_Mxf_UL(Anc_Container_High, Anc_Container_Low)}, false},
        {0x3001, "ANC Data Sample Rate", {Make_Mxf_Rational(run.Frame_Rate, 1)}, false},
    };
    return Check_Mxf_Items_Against_Expected(items, list, run.List);
}

bool Check_Mxf_ArdZdf_Essence_Closing(Mxf_ArdZdf_Run& run, const Mxf_ArdZdf_Essence_Facts& facts) {
    run.List.Current_Id.clear();
    // An absent essence order counts as a different one. Otherwise both sequences must agree in
    // length and in each position: tracks 1, 2, 3 against elements 1, 3, 2 are reported.
    const bool same_order = facts.Essence_Order && *facts.Essence_Order == run.Walked_TrackNumbers;
    if (!same_order && run.Add("Essence Elements are not in the order of Source Package tracks")) return true;
    if (facts.Order_Varies && run.Add("Essence Elements are not in the same order in all content packages"))
        return true;

    // The picture's duration is the reference for both loops, so without it neither sound nor
    // index durations are compared.
    if (const std::string* video = run.Video_Container_Duration) {
        for (const auto& [id, duration] : run.Audio_Durations) {
            run.List.Current_Id = id;
            if (duration && *duration != *video &&
                run.Add("Audio Container Duration is not the video one (actual " + Format_Mxf_Value_Text(*duration) +
                        ", expected " + Format_Mxf_Value_Text(*video) + ")"))
                return true;
        }
        run.List.Current_Id.clear();
        std::uint64_t expected = 0;
        // If the video duration cannot be read as an 8-byte integer, the index durations are left
        // uncompared. The index check never stores a 0 in this set, which is why the message can
        // name 0 as accepted although the comparison does not.
        if (Read_Mxf_UInt_BE(video, 8, expected))
            for (const std::uint64_t duration : run.Index_Durations)
                if (duration != expected && run.Add("Index Duration is wrong (actual " + std::to_string(duration) +
                                                    ", expected 0 or " + Format_Mxf_Value_Text(*video) + ")"))
                    return true;
    }
    return facts.Private_Metadata && run.Add("Private metadata is present");
}

} // namespace orbicle
