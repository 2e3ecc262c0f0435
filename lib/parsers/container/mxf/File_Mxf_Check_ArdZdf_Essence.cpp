// The essence track walk of the ARD_ZDF profile check: the descriptor of each essence track of the file Source
// Package and the picture element key.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace orbicle {

namespace {

constexpr std::uint64_t Item_Container_Duration = 0x3002;
constexpr std::uint32_t Unset_Id = 0xFFFFFFFF;

} // namespace

bool File_Mxf::Check_Mxf_ArdZdf_Essence_Tracks(Mxf_ArdZdf_Run& run) {
    const auto multiple = Descriptors.find(run.Source_Package->Descriptor);
    bool stop = false;
    for (const Mxf_TrackKindEntry& entry : run.Source_Tracks) {
        if (entry.Kind == 'T' || !entry.Track) continue;
        const std::uint32_t track_id = entry.Track->TrackID;
        run.List.Current_Id = track_id == Unset_Id ? std::string() : std::to_string(track_id);
        run.Walked_TrackNumbers.push_back(entry.TrackNumber);

        // The first file descriptor of the multiple descriptor linked to the track.
        const Mxf_Set_Items* items = nullptr;
        if (multiple != Descriptors.end())
            for (const vosk::Unsigned128& reference : multiple->second.SubDescriptors) {
                const auto descriptor = Descriptors.find(reference);
                if (descriptor == Descriptors.end() || descriptor->second.LinkedTrackID != track_id) continue;
                const auto values = Set_Properties.find(reference);
                if (values != Set_Properties.end()) items = &values->second;
                break;
            }
        if (!items) {
            if ((stop = run.Add("Essence Descriptor is missing"))) break;
            continue;
        }

        // Not part of the library yet: the descriptor items of picture tracks, the colour and AVC checks, sound
        // tracks and ANC data tracks.
        if (entry.Kind == 'V') {
            if (entry.TrackNumber != run.Picture_Element_Key &&
                (stop = run.Add("Picture Element Key is wrong (actual " +
                                Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(entry.TrackNumber, 4)) + ", expected " +
                                Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(run.Picture_Element_Key, 4)) + ")")))
                break;
            run.Video_Container_Duration = Find_Mxf_Property_Value(*items, Item_Container_Duration);
        }
    }
    run.List.Current_Id.clear();
    return stop;
}

} // namespace orbicle
