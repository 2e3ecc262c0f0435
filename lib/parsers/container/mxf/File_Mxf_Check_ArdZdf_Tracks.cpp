// The track layout group of the ARD_ZDF profile check: the file Source Package's tracks, the Material Package's
// tracks against them, the time-code tracks and the start time code, and the system items.
#include "parsers/container/mxf/Mxf_ArdZdf.h"

#include <algorithm>
#include <map>
#include <string>

namespace orbicle {

namespace {

// Markers held in SDTI_PackageRate_Code in place of a rate: Rate_None is printed as code 0xFFFF,
// Rate_Changed gets a message of its own.
constexpr std::int16_t Rate_None = -1, Rate_Changed = -2;

// The one time-code component of a time-code track's sequence; null when there is not exactly one that holds a
// start time code.
const Mxf_Timecode* Single_Timecode(const std::map<vosk::Unsigned128, Mxf_Component, Mxf_Uid_Less>& components,
                                    const Mxf_Track& track) {
    const auto sequence = components.find(track.Sequence);
    if (sequence == components.end() || sequence->second.StructuralComponents.size() != 1) return nullptr;
    const auto component = components.find(sequence->second.StructuralComponents.front());
    if (component == components.end() || !component->second.Timecode.Is_Set()) return nullptr;
    // The pointer leads into the map entry, so it holds only as long as the components stay
    // unchanged.
    return &component->second.Timecode;
}

// The source layout the audio class asks for: TV and that many A (class 0: 8 or 16, with an optional D after).
bool Is_Source_Layout(const std::string& kinds, std::uint8_t audio_class) {
    // The whole string is compared, so order counts as well as number: class 4 wants "TVAAAA", and
    // "VTAAAA" fails.
    if (audio_class != 0) return kinds == "TV" + std::string(audio_class, 'A');
    // The count is used to rebuild the expected layout, so an A in the wrong place passes the
    // count but fails the comparison below.
    const auto sound = static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), 'A'));
    if (sound != 8 && sound != 16) return false;
    const std::string layout = "TV" + std::string(sound, 'A');
    return kinds == layout || kinds == layout + "D";
}

} // namespace

// Counts runs of equal letters, not totals: "TVAAAA" gives "1 Timecode, 1 Video, 4 Audio", but
// "TAVA" gives "1 Timecode, 1 Audio, 1 Video, 1 Audio". An empty string gives an empty text.
std::string Describe_Mxf_Track_Kinds(const std::string& kinds) {
    std::string out;
    for (std::size_t at = 0; at < kinds.size();) {
        std::size_t end = at;
        while (end < kinds.size() && kinds[end] == kinds[at])
            ++end;
        if (!out.empty()) out += ", ";
        out += std::to_string(end - at) + " ";
        switch (kinds[at]) {
        case 'T':
            out += "Timecode";
            break;
        case 'V':
            out += "Video";
            break;
        case 'A':
            out += "Audio";
            break;
        default:
            out += "ANC Data";
            break;
        }
        // The inner loop matches at least the letter at this position, so end is past it and the
        // outer loop ends.
        at = end;
    }
    return out;
}

// Returns true as soon as a run.Add does, which skips the checks that follow; false lets the
// caller go on.
bool File_Mxf::Check_Mxf_ArdZdf_Track_Layout(Mxf_ArdZdf_Run& run) {
    const std::string& kinds = run.Source_Kinds;
    if (!Is_Source_Layout(kinds, run.Audio_Class)) {
        const std::string wanted = run.Audio_Class != 0
                                       ? "1 Timecode, 1 Video and " + std::to_string(run.Audio_Class) + " Audio"
                                       : std::string("1 Timecode, 1 Video, 8 or 16 Audio and optionally 1 ANC Data");
        if (run.Add("Source Package tracks are not " + wanted + " (actual " + Describe_Mxf_Track_Kinds(kinds) + ")"))
            return true;
    }

    // The tracks are paired by index below, which makes sense only when both packages have the
    // same kinds in the same order.
    if (run.Material_Kinds != kinds) {
        if (run.Add("Material Package tracks are not the Source Package ones")) return true;
    } else {
        // Equal kind strings do not prove equal list lengths, so the shorter list bounds the
        // index.
        const std::size_t count = std::min(run.Material_Tracks.size(), run.Source_Tracks.size());
        for (std::size_t i = 0; i < count; ++i) {
            const Mxf_TrackKindEntry& material = run.Material_Tracks[i];
            const Mxf_TrackKindEntry& source = run.Source_Tracks[i];
            if (!material.Track || !source.Track) continue;
            if (material.Kind == 'T') {
                // Current_Id has to be set before run.Add is called, as it ties the message to a
                // track: TrackID 1 gives "1-Material".
                run.List.Current_Id = std::to_string(material.Track->TrackID) + "-Material";
                if (!Single_Timecode(Components, *material.Track) &&
                    run.Add("Timecode Track does not contain 1 Timecode Component"))
                    return true;
                run.List.Current_Id = std::to_string(source.Track->TrackID) + "-Source";
                const Mxf_Timecode* timecode = Single_Timecode(Components, *source.Track);
                // The result is held back so that Current_Id is cleared before the return;
                // otherwise later messages would carry this track's id.
                bool stop = false;
                if (!timecode) {
                    stop = run.Add("Timecode Track does not contain 1 Timecode Component");
                } else if (!SDTI_TimeCode.Is_Known_Value()) {
                    // The System Item is at fault here and not the track, so the message goes out
                    // without a track id.
                    run.List.Current_Id.clear();
                    stop = run.Add("Timecode is missing in System Item");
                } else {
                    // The start is a frame count and becomes a time code by way of the highest
                    // frame number, 24 for a rounded base of 25, and the drop-frame flag.
                    const vosk::Smpte_Timecode start = vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(
                        timecode->StartTimecode, timecode->RoundedTimecodeBase - 1u,
                        timecode->DropFrame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0);
                    if (!start.Equals(SDTI_TimeCode))
                        stop = run.Add("Source Package start timecode is not the System Item one (actual " +
                                       start.Format_Text() + ", expected " + SDTI_TimeCode.Format_Text() + ")");
                }
                run.List.Current_Id.clear();
                if (stop) return true;
                continue;
            }
            // Other Material Package tracks must have one component, and its SourceTrackID must be
            // the TrackID of the source track at the same index. If the second clip names track 3
            // while the second source track has TrackID 2, the order is reported.
            const auto sequence = Components.find(material.Track->Sequence);
            if (sequence == Components.end() || sequence->second.StructuralComponents.size() != 1) {
                if (run.Add("Material Package track does not contain 1 Source Clip")) return true;
                continue;
            }
            const auto clip = Components.find(sequence->second.StructuralComponents.front());
            if ((clip == Components.end() || clip->second.SourceTrackID != source.Track->TrackID) &&
                run.Add("Material Package track order is not the Source Package one"))
                return true;
        }
    }

    // System items: a package metadata set marks the system item seen.
    if ((!SystemMetadataPack_Seen || !SystemItem_Seen || !System_Item_Before_Essence) &&
        run.Add("System Item with System Metadata Pack and Package Metadata Set is missing or not first"))
        return true;
    // The markers differ from a real rate too, so an absent or changing rate also ends up here.
    if (SDTI_PackageRate_Code != run.Content_Package_Rate) {
        const std::string text =
            SDTI_PackageRate_Code == Rate_Changed
                ? std::string("System Item Content Package Rate is not constant")
                : "System Item Content Package Rate is wrong (actual " +
                      Get_Mxf_CP_Rate_Name(SDTI_PackageRate_Code == Rate_None
                                               ? 0xFFFF
                                               : static_cast<std::uint16_t>(SDTI_PackageRate_Code)) +
                      ", expected " + Get_Mxf_CP_Rate_Name(run.Content_Package_Rate) + ")";
        if (run.Add(text)) return true;
    }
    if (SDTI_UserTimecode_Missing && run.Add("Timecode is missing in a System Item")) return true;
    // Continuity matters only for the XDF kinds; for the others the chain stops before run.Add and
    // the result is false.
    return Is_ArdZdf_XDF_Kind(run.Kind) && SDTI_Timecode_Discontinuous &&
           run.Add("Timecode is not continuous in System Items");
}

} // namespace orbicle
