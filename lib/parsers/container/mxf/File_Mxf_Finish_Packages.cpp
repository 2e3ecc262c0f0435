// The package walk of the finishing: packages, tracks and their time codes, durations, frame rates and the
// commercial names.
//
// The header metadata is a tree: the preface names the content storage and the identifications, the content
// storage lists the material and source packages (SMPTE ST 377-1), a package lists its tracks, a track names its
// sequence, whose structural components are source clips and time-code components. The time-code streams are made
// at the first essence element, so that the essence frames already carry the start time; the rest is described at
// the end of the parse.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr std::int64_t Int64_Max = std::numeric_limits<std::int64_t>::max();

// A time-code component's value at count frames: a base of 0 gives no rate to count in, and 8000h or more does
// not fit a time code (SMPTE ST 377-1 gives the base as a 16-bit frame count per second).
vosk::Smpte_Timecode Component_Timecode(std::int64_t count, std::uint16_t base, std::uint8_t flags) {
    if (base == 0 || base >= 0x8000) return {};
    return vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(count, base - 1u, flags);
}

// The edit range start (frames) as a signed count, 0 when there is none.
std::int64_t Range_Start(const Analysis_Config* config) {
    if (!config) return 0;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(config->Edit_Range_Start, Int64_Max));
}

// start + offset, or nothing when the sum does not fit.
bool Checked_Add(std::int64_t start, std::int64_t offset, std::int64_t& sum) {
    if ((offset > 0 && start > Int64_Max - offset) ||
        (offset < 0 && start < std::numeric_limits<std::int64_t>::min() - offset))
        return false;
    sum = start + offset;
    return true;
}

vosk::WideString Decimals3(double value) {
    vosk::WideString text;
    text.Format_Float64(value, 3);
    return text;
}

// An application or library name ends with its version in many files ("Product 2.1" with version 2.1.0.0.0): the
// word after the last space goes when the version text begins with it.
void Cut_Trailing_Version(vosk::WideString& name, const vosk::WideString& version) {
    const std::size_t space = name.rfind(u' ');
    if (space == vosk::WideString::npos) return;
    const std::u16string_view tail = std::u16string_view(name).substr(space + 1);
    if (tail.empty() || std::u16string_view(version).starts_with(tail)) name.resize(space);
}

bool Contains(const std::vector<std::uint32_t>& track_ids, std::uint32_t id) {
    return std::find(track_ids.begin(), track_ids.end(), id) != track_ids.end();
}

// An item was read when its offset is known.
bool Has_LinkedTrackID(const Mxf_Descriptor& descriptor) {
    return descriptor.LinkedTrackID_Offset >= 0;
}

bool Has_SourceTrackID(const Mxf_Descriptor& descriptor) {
    return descriptor.Metadata_LinkedTrackID_Offset >= 0;
}

// The text of the "ID" up to and including its first "-", empty when it has none.
vosk::WideString ID_Prefix(const vosk::WideString& id) {
    const std::size_t dash = id.find(u'-');
    return dash == vosk::WideString::npos ? vosk::WideString() : vosk::WideString(id.substr(0, dash + 1));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Time codes, at the first essence element

void File_Mxf::Setup_Package_TimeCodes() {
    const auto preface = Prefaces.find(Preface_InstanceUID);
    if (preface == Prefaces.end()) return;
    const auto storage = ContentStorages.find(preface->second.ContentStorage);
    if (storage == ContentStorages.end()) return;

    // Material packages first: with the reference taken from the last qualifying component, a source package's
    // time code wins unless the option asks for the material package's.
    for (const bool source_pass : {false, true})
        for (const vosk::Unsigned128& package_uid : storage->second.Packages) {
            const auto package = Packages.find(package_uid);
            if (package != Packages.end() && package->second.IsSourcePackage == source_pass)
                Setup_Track_TimeCodes(package_uid);
        }
}

void File_Mxf::Setup_Track_TimeCodes(const vosk::Unsigned128& package_uid) {
    const auto package = Packages.find(package_uid);
    if (package == Packages.end()) return;
    for (const vosk::Unsigned128& track_uid : package->second.Tracks) {
        const auto track = Tracks.find(track_uid);
        if (track == Tracks.end() || track->second.Stream_Finished) continue;
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
        Fill_Track_TimeCodes(track->second.Sequence, track->second.TrackID, package->second.IsSourcePackage,
                             track->second.TrackName);
    }
}

void File_Mxf::Fill_Track_TimeCodes(const vosk::Unsigned128& sequence_uid, std::uint32_t track_id,
                                    bool is_source_package, const vosk::WideString& track_name) {
    const auto sequence = Components.find(sequence_uid);
    if (sequence == Components.end() || sequence->second.StructuralComponents.empty()) return;
    // A file opened as a reference of another file leaves the time codes to that file.
    if (Per_File_Config && Per_File_Config->Get_File_IsReferenced()) return;

    const std::vector<vosk::Unsigned128> components = sequence->second.StructuralComponents;
    const std::int64_t range_start = Range_Start(Per_File_Config);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto found = Components.find(components[i]);
        if (found == Components.end() || found->second.Timecode.StartTimecode == -1) continue;
        const Mxf_Timecode timecode = found->second.Timecode;
        const std::int64_t duration = found->second.Duration;
        const std::uint16_t base = timecode.RoundedTimecodeBase;

        // The rate is fractional exactly when an edit rate of the file is; the drop-frame flag alone says nothing
        // of it for the rates up to 255 that a stream can have.
        std::uint8_t flags =
            timecode.DropFrame ? vosk::Smpte_Timecode::Flag_Drop_Frame | vosk::Smpte_Timecode::Flag_Fractional : 0;
        if (base <= 255)
            flags = static_cast<std::uint8_t>((flags & ~vosk::Smpte_Timecode::Flag_Fractional) |
                                              (Has_Fractional_EditRate ? vosk::Smpte_Timecode::Flag_Fractional : 0));
        std::int64_t count = 0;
        vosk::Smpte_Timecode value;
        if (Checked_Add(timecode.StartTimecode, range_start, count)) value = Component_Timecode(count, base, flags);

        // Some writers store two time-code components two frames apart for one track: the stream shows the frame
        // between them.
        bool last = false;
        if (components.size() == 2 && i == 0 && value.Is_Valid()) {
            const auto second = Components.find(components[1]);
            std::int64_t second_count = 0;
            if (second != Components.end() && second->second.Timecode.StartTimecode != -1 &&
                Checked_Add(second->second.Timecode.StartTimecode, range_start, second_count)) {
                const vosk::Smpte_Timecode other =
                    Component_Timecode(second_count, second->second.Timecode.RoundedTimecodeBase, flags);
                if (other.Is_Valid() && other.Get_Frame_Count() - value.Get_Frame_Count() == 2) {
                    if (value.Is_Negative())
                        value.Decrement_Frame();
                    else
                        value.Increment_Frame();
                    last = true;
                }
            }
        }

        const std::uint64_t position = Create_Stream(StreamKind::Other);
        const vosk::WideString id = Decimal(track_id) + (is_source_package ? u"-Source" : u"-Material");
        Fill_Field_By_Name(StreamKind::Other, position, "ID", id);
        Fill_Field_By_Name(StreamKind::Other, position, "Type", u"Time code");
        Fill_Field_By_Name(StreamKind::Other, position, "Format", u"MXF TC");

        if (Per_File_Config && Per_File_Config->TimeCode_Report_Store) {
            Timecode_Stream_Record& entry = (*Per_File_Config->TimeCode_Report_Store)[id.Encode_Utf8()];
            if (entry.Attribute_Text.empty()) {
                entry.Attribute_Text = " id=\"" + id.Encode_Utf8() + "\" format=\"smpte-st377\" frame_rate=\"" +
                                       std::to_string(base) + (timecode.DropFrame ? "000/1001" : "") + "\"";
                entry.Frame_Count = duration > 0 ? static_cast<std::uint64_t>(duration) : 0;
            }
            const vosk::Smpte_Timecode start = Component_Timecode(timecode.StartTimecode, base, flags);
            entry.Closing_Attribute_Text += " start_tc=\"" + start.Format_Text() + "\"";
        }

        if (base != 0 && base <= 255)
            Fill_Field_By_Name_Float(StreamKind::Other, position, "FrameRate",
                                     Has_Fractional_EditRate ? base / 1.001 : static_cast<double>(base), 3);
        if (value.Is_Valid())
            Fill_Field_By_Name_String(StreamKind::Other, position, "TimeCode_FirstFrame", value.Format_Text());
        TimeCodes[components[i]].StreamPos = position;

        if (duration != 0 && duration != -1) {
            Fill_Field_By_Name_Int64(StreamKind::Other, position, "FrameCount", duration);
            std::int64_t last_count = 0;
            if (value.Is_Valid() && value.Frame_Max() != 0 && duration > 0 &&
                Checked_Add(value.Get_Frame_Count(), duration - 1, last_count)) {
                const vosk::Smpte_Timecode last_frame = vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(
                    last_count, value.Frame_Max(), value.Flags());
                if (last_frame.Is_Valid())
                    Fill_Field_By_Name_String(StreamKind::Other, position, "TimeCode_LastFrame",
                                              last_frame.Format_Text());
            }
        }
        Fill_Field_By_Name(StreamKind::Other, position, "TimeCode_Settings",
                           is_source_package ? u"Source Package" : u"Material Package");
        Fill_Field_By_Name(StreamKind::Other, position, "TimeCode_Stripped", u"Yes");
        if (!track_name.empty()) Fill_Field_By_Name(StreamKind::Other, position, "Title", track_name);

        // The reference time code gives the essence its start time. A base of 0 gives no time at all.
        if (!is_source_package) {
            TimeCode_Material = timecode;
            TimeCode_Material.InstanceUID = components[i];
        }
        if (base != 0 && is_source_package != Timecode_From_MaterialPackage) {
            TimeCode_Reference = timecode;
            TimeCode_Reference.InstanceUID = components[i];
            TimeCode_Reference_Seconds = static_cast<double>(timecode.StartTimecode) / base;
            if (timecode.DropFrame) TimeCode_Reference_Seconds = TimeCode_Reference_Seconds * 1001 / 1000;
            const double nanoseconds = TimeCode_Reference_Seconds * 1e9;
            if (nanoseconds >= 0) {
                Timing_Current.DTS = nanoseconds < 9.2e18 ? static_cast<std::uint64_t>(std::llround(nanoseconds))
                                                          : static_cast<std::uint64_t>(Int64_Max);
                // The events count from the reference time code too, whichever set was read last.
                if (Per_File_Config) Per_File_Config->Event_Start_Time = Timing_Current.DTS;
            }
        }
        if (last) break;
    }
}

// A time-code component read in the header and again, with another start, in the footer: the footer's is the
// one the stream shows, and the difference is reported.
void File_Mxf::Compare_Header_Footer_TimeCodes() {
    const std::int64_t range_start = Range_Start(Per_File_Config);
    for (const auto& [uid, occurrences] : TimeCodes) {
        const auto& list = occurrences.Occurrences;
        if (occurrences.StreamPos == No_Value || occurrences.StreamPos >= Count_Streams(StreamKind::Other) ||
            list.size() < 2 || list[1].second == list[0].second)
            continue;
        const auto component = Components.find(uid);
        if (component == Components.end()) continue;
        const Mxf_Timecode& timecode = component->second.Timecode;
        const std::uint8_t flags =
            timecode.DropFrame ? vosk::Smpte_Timecode::Flag_Drop_Frame | vosk::Smpte_Timecode::Flag_Fractional : 0;
        const auto make = [&](std::int64_t start) {
            std::int64_t count = 0;
            return Checked_Add(start, range_start, count)
                       ? Component_Timecode(count, timecode.RoundedTimecodeBase, flags)
                       : vosk::Smpte_Timecode();
        };
        const vosk::Smpte_Timecode header_value = make(list[0].second);
        const vosk::Smpte_Timecode footer_value = make(list[1].second);
        if (!header_value.Is_Valid() || !footer_value.Is_Valid()) continue;
        const std::string header = header_value.Format_Text();
        const std::string footer = footer_value.Format_Text();
        Fill_Field_By_Name_String(StreamKind::Other, occurrences.StreamPos, "TimeCode_FirstFrame", footer, true);

        // A message of the file as a whole, at the header occurrence, for frame 0 and without a time.
        const std::uint64_t saved_offset = Source_Offset;
        const std::uint64_t saved_cursor = Buffer_Cursor;
        const std::uint64_t saved_read = Element_Read_Offset;
        const std::uint64_t saved_count = Frame_Count;
        const std::uint64_t saved_number = Frame_Number;
        const Frame_Timing saved_timing = Timing_Current;
        Source_Offset = static_cast<std::uint64_t>(std::max<std::int64_t>(list[0].first, 0));
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Frame_Count = 0;
        Frame_Number = 0;
        Timing_Current.PTS = No_Value;
        Timing_Current.DTS = No_Value;
        Add_Conformance_Message(
            Make_Conformance_Field_Name("MXF", "Timecode"),
            "Header timecode is not same as footer timecode (actual " + header + ", expected " + footer + ")", 1);
        Flush_Frame_Conformance(false);
        Publish_Conformance(StreamKind::Other, occurrences.StreamPos);
        Source_Offset = saved_offset;
        Buffer_Cursor = saved_cursor;
        Element_Read_Offset = saved_read;
        Frame_Count = saved_count;
        Frame_Number = saved_number;
        Timing_Current = saved_timing;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The package walk at the end

void File_Mxf::Finish_Preface() {
    const auto preface = Prefaces.find(Preface_InstanceUID);
    if (preface == Prefaces.end()) return;
    const Mxf_Preface& record = preface->second;
    if (!record.LastModifiedDate.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", record.LastModifiedDate, true);
    Finish_ContentStorage(record.ContentStorage);
    const auto storage = ContentStorages.find(record.ContentStorage);
    if (storage != ContentStorages.end())
        for (const vosk::Unsigned128& package_uid : storage->second.Packages)
            Finish_Package_DMTracks(package_uid);
    for (const vosk::Unsigned128& identification_uid : record.Identifications)
        Finish_Identification(identification_uid);
}

void File_Mxf::Finish_ContentStorage(const vosk::Unsigned128& storage_uid) {
    const auto storage = ContentStorages.find(storage_uid);
    if (storage == ContentStorages.end()) return;
    Check_Mxf_Linked_Track_IDs(storage_uid);
    for (const vosk::Unsigned128& package_uid : storage->second.Packages) {
        const auto package = Packages.find(package_uid);
        if (package == Packages.end() || !package->second.IsSourcePackage) continue;
        for (const vosk::Unsigned128& track_uid : package->second.Tracks)
            Finish_Track(track_uid);
        Finish_Descriptor(package->second.Descriptor, package_uid);
    }
}

void File_Mxf::Finish_Track(const vosk::Unsigned128& track_uid) {
    const auto found = Tracks.find(track_uid);
    if (found == Tracks.end() || found->second.Stream_Finished) return;
    Mxf_Track& track = found->second;
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;
    Finish_Essence(track.TrackNumber, track_uid);
    Fill_Track_FrameRate(
        track.Sequence, track.EditRate_Before_Normalisation != 0 ? track.EditRate_Before_Normalisation : track.EditRate,
        track.TrackID);

    // A stream size worked out from constant element sizes, applied at the end when nothing better came: the
    // container duration of the track's descriptor times the element size, for a frame-wrapped essence whose
    // index tables all give a constant edit-unit size.
    const auto essence = Essences.find(track.TrackNumber);
    if (Last_Stream_Kind == StreamKind::Video && Last_Stream_Position != No_Value && essence != Essences.end() &&
        essence->second.Element_Size != 0 && essence->second.Element_Size != No_Value &&
        Query_Field_By_Name_Ref(StreamKind::Video, Last_Stream_Position, "StreamSize").empty()) {
        const Mxf_Descriptor* descriptor = nullptr;
        for (const auto& [uid, candidate] : Descriptors)
            if (candidate.LinkedTrackID == essence->second.TrackID && !Is_Shadowed_SubDescriptor(candidate)) {
                descriptor = &candidate;
                break;
            }
        const std::uint64_t element_size = essence->second.Element_Size;
        if (descriptor && descriptor->ContainerDuration > 0 && track.EditRate != 0 &&
            std::abs(track.EditRate - descriptor->SampleRate) < track.EditRate / 1000 && IndexTableSegment_Count != 0 &&
            IndexTableSegment_Count == IndexTableSegment_CBR_Count && Source_Size != No_Value) {
            const auto duration = static_cast<std::uint64_t>(descriptor->ContainerDuration);
            const auto wrapping = descriptor->Infos.find("Format_Settings_Wrapping");
            if (duration <= Source_Size / element_size && Source_Size >= duration * element_size &&
                wrapping != descriptor->Infos.end() && wrapping->second == u"Frame")
                StreamSize_Candidates.push_back(
                    {Last_Stream_Position, Query_Field_By_Name(StreamKind::Video, Last_Stream_Position, "ID"),
                     duration * element_size, static_cast<double>(element_size) * 8 * track.EditRate});
        }
    }
    // A frame-wrapped video essence whose every element was read (as many as the descriptor's or else the track's
    // duration): its size is the elements' values, without the KLV keys and lengths, fill items, partitions and
    // index tables around them. Elements that carry sound as well (DV) are not the video's alone. An element whose
    // value was skipped rather than parsed (the quick parse) still counts: its length is known.
    if (Last_Stream_Kind == StreamKind::Video && Last_Stream_Position != No_Value && essence != Essences.end() &&
        essence->second.Element_Bytes != 0 && essence->second.Parsers.size() == 1 && essence->second.Parsers.front() &&
        essence->second.Parsers.front()->Count_Streams(StreamKind::Audio) == 0 &&
        Query_Field_By_Name_Ref(StreamKind::Video, Last_Stream_Position, "StreamSize").empty()) {
        for (const auto& [uid, candidate] : Descriptors) {
            if (candidate.LinkedTrackID != essence->second.TrackID || Is_Shadowed_SubDescriptor(candidate)) continue;
            const auto wrapping = candidate.Infos.find("Format_Settings_Wrapping");
            std::int64_t units = candidate.ContainerDuration;
            if (units <= 0) {
                const auto component = Components.find(track.Sequence);
                units = component == Components.end() ? -1 : component->second.Duration;
            }
            if (units > 0 && wrapping != candidate.Infos.end() && wrapping->second == u"Frame" &&
                essence->second.Element_Bytes_Count == static_cast<std::uint64_t>(units))
                Fill_Field_By_Name_UInt64(StreamKind::Video, Last_Stream_Position, "StreamSize",
                                          essence->second.Element_Bytes);
            break;
        }
    }
    track.Stream_Finished = true;
}

// Descriptive-metadata tracks of a material package: the AS-11 and UK DPP frameworks they point to.
void File_Mxf::Finish_Package_DMTracks(const vosk::Unsigned128& package_uid) {
    const auto package = Packages.find(package_uid);
    if (package == Packages.end() || package->second.IsSourcePackage) return;
    for (const vosk::Unsigned128& track_uid : package->second.Tracks) {
        const auto track = Tracks.find(track_uid);
        if (track == Tracks.end() || track->second.Stream_Finished) continue;
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
        Fill_Mxf_AS11_Metadata(*this, track->second.Sequence, track->second.TrackID);
        track->second.Stream_Finished = true;
    }
}

void File_Mxf::Finish_Identification(const vosk::Unsigned128& identification_uid) {
    const auto found = Identifications.find(identification_uid);
    if (found == Identifications.end()) return;
    const Mxf_Identification& identification = found->second;

    // The product name often repeats the company name in front.
    vosk::WideString name = identification.ProductName;
    const vosk::WideString& company = identification.CompanyName;
    if (!company.empty() && company.size() < name.size() && name.starts_with(company) && name[company.size()] == u' ')
        name.erase(0, company.size() + 1);
    const vosk::WideString& version =
        identification.ProductVersion.empty() ? identification.VersionString : identification.ProductVersion;
    Cut_Trailing_Version(name, version);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_CompanyName", company, true);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_Name", name, true);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application_Version", version, true);

    vosk::WideString library = identification.Platform;
    Cut_Trailing_Version(library, identification.ToolkitVersion);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Name", library, true);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Version", identification.ToolkitVersion, true);

    for (const auto& [field, value] : identification.Infos)
        Fill_Field_By_Name(StreamKind::General, 0, field.c_str(), value, true);
}

// SMPTE ST 377-1: a descriptor's LinkedTrackID and a sub-descriptor's source track name a track of their source
// package; a source clip names a package by its UMID and a track of it.
void File_Mxf::Check_Mxf_Linked_Track_IDs(const vosk::Unsigned128& storage_uid) {
    const auto storage = ContentStorages.find(storage_uid);
    if (storage == ContentStorages.end()) return;
    // Generalised operational patterns 1 to 3 (label byte 12) whose qualifier (byte 14) says internal essence.
    const auto complexity = static_cast<std::uint8_t>(OperationalPattern.Low >> 24);
    const auto qualifier = static_cast<std::uint8_t>(OperationalPattern.Low >> 8);
    const bool internal_generalized = complexity >= 1 && complexity <= 3 && (qualifier & 0x03) == 0x01;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> components_seen;
    std::vector<std::uint32_t> expected;

    for (const vosk::Unsigned128& package_uid : storage->second.Packages) {
        const auto package = Packages.find(package_uid);
        if (package == Packages.end()) continue;

        std::string expected_text;
        if (package->second.IsSourcePackage && Collect_Package_Track_IDs(package->second, expected, expected_text)) {
            // The descriptor and, level after level, its sub-descriptors, each once.
            std::vector<const Mxf_Descriptor*> collected;
            std::set<vosk::Unsigned128, Mxf_Uid_Less> collected_uids;
            const auto collect = [&](const vosk::Unsigned128& uid) {
                const auto descriptor = Descriptors.find(uid);
                if (descriptor != Descriptors.end() && collected_uids.insert(uid).second)
                    collected.push_back(&descriptor->second);
            };
            collect(package->second.Descriptor);
            for (std::size_t k = 0; k < collected.size(); ++k)
                for (const vosk::Unsigned128& sub : collected[k]->SubDescriptors)
                    collect(sub);

            for (const Mxf_Descriptor* descriptor : collected)
                if (Has_LinkedTrackID(*descriptor) && !Contains(expected, descriptor->LinkedTrackID))
                    Defer_Track_Message(
                        static_cast<std::uint64_t>(descriptor->LinkedTrackID_Offset), "MXF LinkedTrackID",
                        "Linked Track ID does not match any Track ID of the Source Package (actual " +
                            std::to_string(descriptor->LinkedTrackID) + ", expected any of " + expected_text + ")",
                        descriptor->LinkedTrackID);
            for (const Mxf_Descriptor* descriptor : collected) {
                if (!Has_SourceTrackID(*descriptor)) continue;
                const std::string owner = descriptor->Metadata_Kind ? descriptor->Metadata_Kind : "";
                const auto offset = static_cast<std::uint64_t>(descriptor->Metadata_LinkedTrackID_Offset);
                const std::uint32_t source_track = descriptor->Metadata_LinkedTrackID;
                if (!Contains(expected, source_track))
                    Defer_Track_Message(
                        offset, "MXF SourceTrackID",
                        owner + " Source Track ID does not match any Track ID of the Source Package (actual " +
                            std::to_string(source_track) + ", expected any of " + expected_text + ")",
                        source_track);
                const bool described_elsewhere =
                    std::any_of(collected.begin(), collected.end(), [&](const Mxf_Descriptor* other) {
                        return other != descriptor && !Has_SourceTrackID(*other) && Has_LinkedTrackID(*other) &&
                               other->LinkedTrackID == source_track;
                    });
                if (!described_elsewhere) continue;
                // The message goes to the track of the descriptor that lists this one, or of the only video one.
                std::uint32_t track_id = 0xFFFFFFFF;
                bool listed = false;
                for (std::size_t k = 0; k < collected.size(); ++k) {
                    if (!Has_LinkedTrackID(*collected[k])) continue;
                    for (const vosk::Unsigned128& sub : collected[k]->SubDescriptors) {
                        const auto found = Descriptors.find(sub);
                        if (found != Descriptors.end() && &found->second == descriptor) {
                            track_id = collected[k]->LinkedTrackID;
                            listed = true;
                        }
                    }
                }
                if (!listed) {
                    const Mxf_Descriptor* video = nullptr;
                    std::size_t video_count = 0;
                    for (const Mxf_Descriptor* candidate : collected)
                        if (candidate->StreamKind == StreamKind::Video) {
                            video = candidate;
                            ++video_count;
                        }
                    if (video_count == 1) track_id = video->LinkedTrackID;
                }
                Defer_Track_Message(offset, "MXF SourceTrackID",
                                    owner +
                                        " Source Track ID references a track described by another descriptor (actual " +
                                        std::to_string(source_track) + ")",
                                    track_id);
            }
        }

        // Source clips of every package: the package and the track they name.
        for (const vosk::Unsigned128& track_uid : package->second.Tracks) {
            const auto track = Tracks.find(track_uid);
            if (track == Tracks.end()) continue;
            const auto sequence = Components.find(track->second.Sequence);
            if (sequence == Components.end()) continue;
            std::vector<vosk::Unsigned128> walk{track->second.Sequence};
            walk.insert(walk.end(), sequence->second.StructuralComponents.begin(),
                        sequence->second.StructuralComponents.end());
            for (const vosk::Unsigned128& component_uid : walk) {
                const auto component = Components.find(component_uid);
                if (component == Components.end() || !components_seen.insert(component_uid).second) continue;
                const Mxf_Component& clip = component->second;
                if (clip.SourceTrackID_FileOffset < 0) continue;
                if (clip.SourcePackageID_High.Is_Zero() && clip.SourcePackageID_Low.Is_Zero()) continue;
                const auto offset = static_cast<std::uint64_t>(clip.SourceTrackID_FileOffset);
                const auto referenced = std::find_if(Packages.begin(), Packages.end(), [&](const auto& entry) {
                    return entry.second.PackageUID_High.Is_Equal(clip.SourcePackageID_High) &&
                           entry.second.PackageUID_Low.Is_Equal(clip.SourcePackageID_Low);
                });
                if (referenced == Packages.end()) {
                    if (!package->second.IsSourcePackage && internal_generalized)
                        Defer_Track_Message(
                            offset, "MXF SourcePackageID",
                            "Source Package ID of a Source Clip of the Material Package does not match any Source "
                            "Package (Track ID " +
                                std::to_string(track->second.TrackID) + ", Source Track ID " +
                                std::to_string(clip.SourceTrackID) + ")",
                            track->second.TrackID);
                    continue;
                }
                std::vector<std::uint32_t> referenced_ids;
                std::string referenced_text;
                if (Collect_Package_Track_IDs(referenced->second, referenced_ids, referenced_text) &&
                    !Contains(referenced_ids, clip.SourceTrackID))
                    Defer_Track_Message(
                        offset, "MXF SourceTrackID",
                        std::string("Source Clip Source Track ID of the ") +
                            (package->second.IsSourcePackage ? "Source" : "Material") +
                            " Package does not match any Track ID of the referenced Source Package (actual " +
                            std::to_string(clip.SourceTrackID) + ", expected any of " + referenced_text + ")",
                        track->second.TrackID);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Duration and frame rate of a track's stream

void File_Mxf::Fill_Track_FrameRate(const vosk::Unsigned128& sequence_uid, double rate, std::uint32_t) {
    const auto sequence = Components.find(sequence_uid);
    if (sequence == Components.end() || rate == 0 || Last_Stream_Kind == StreamKind::None ||
        sequence->second.Duration == -1)
        return;
    const StreamKind kind = Last_Stream_Kind;
    std::int64_t count = sequence->second.Duration;

    // A file cut short: the duration found in the essence.
    if (Duration_FromEssence != 0 && rate * Duration_FromEssence < static_cast<double>(count))
        count = std::llround(rate * Duration_FromEssence);

    // The edit range, counted at the track's rate.
    const double range_rate = Per_File_Config ? Per_File_Config->Edit_Range_Rate : 0;
    if (kind == StreamKind::Video || range_rate != 0) {
        const bool convert = range_rate != 0 && (rate < range_rate * 0.9 || rate > range_rate * 1.1);
        const auto to_track = [&](std::uint64_t value) {
            const double converted =
                convert ? std::round(static_cast<double>(value) / range_rate * rate) : static_cast<double>(value);
            return converted >= 9.2e18 ? Int64_Max : static_cast<std::int64_t>(converted);
        };
        const std::uint64_t start_value = Per_File_Config ? Per_File_Config->Edit_Range_Start : 0;
        const std::uint64_t end_value = Per_File_Config ? Per_File_Config->Edit_Range_End : No_Value;
        const std::int64_t start = start_value == 0 ? 0 : to_track(start_value);
        const std::int64_t end = end_value == No_Value ? Int64_Max : to_track(end_value);
        count = std::max(std::min(end, count), start) - start;
    }

    std::uint64_t position = Last_Stream_Position;
    if (position == No_Value && Count_Streams(kind) == 1) position = 0;
    if (position == No_Value || position >= Count_Streams(kind)) return;

    // "Duration" of the stream, and of the streams of the same track before it (IDs such as "2-1", "2-2").
    const double duration = static_cast<double>(count) * 1000 / rate;
    Fill_Field_By_Name_Float(kind, position, "Duration", duration, 0, true);
    const vosk::WideString prefix = ID_Prefix(Query_Field_By_Name_Ref(kind, position, "ID"));
    if (!prefix.empty())
        for (std::uint64_t other = position; other-- > 0;) {
            if (!Query_Field_By_Name_Ref(kind, other, "ID").starts_with(prefix)) break;
            Fill_Field_By_Name_Float(kind, other, "Duration", duration, 0, true);
        }

    // Field-based essence: its elements are fields, two per frame.
    bool counted_in_part = false;
    if (kind == StreamKind::Video) {
        const bool zero_based = Zero_Element_Kinds & (1u << static_cast<unsigned>(StreamKind::Video));
        for (const auto& [number, essence] : Essences) {
            if (essence.StreamKind != StreamKind::Video) continue;
            if (essence.StreamPos - (zero_based ? 0 : 1) != static_cast<std::int64_t>(position)) continue;
            const bool fields = essence.Elements_Hold_Fields();
            if (fields) {
                count /= 2;
                rate /= 2;
            }
            // Essence its parser was given in part (the quick parse, a stream left before its end): frame-wrapped
            // with fewer elements read than the track holds, or a clip left before its end. The parser counted the
            // frames it was given, not the track's.
            const auto elements = static_cast<std::uint64_t>(count < 0 ? 0 : count) * (fields ? 2 : 1);
            const bool one_parser = essence.Parsers.size() == 1 && essence.Parsers.front();
            if (essence.Clip_Wrapped)
                counted_in_part = one_parser && essence.Element_Total == 0 && count > 0;
            else
                counted_in_part =
                    one_parser && essence.Element_Total < elements && essence.Parsers.front()->Blocks_Are_Whole;
            break;
        }
    }

    if ((sequence->second.Duration_Rescaled || counted_in_part) && kind == StreamKind::Video)
        Fill_Field_By_Name_Int64(kind, position, "FrameCount", count, 10, true);
    if (Query_Field_By_Name_Ref(kind, position, "FrameCount").empty())
        Fill_Field_By_Name_Int64(kind, position, "FrameCount", count);
    // The other streams of the track (the programmes of a Dolby E stream) count the same frames.
    if (!prefix.empty())
        for (std::uint64_t other = position; other-- > 0;) {
            if (!Query_Field_By_Name_Ref(kind, other, "ID").starts_with(prefix)) break;
            if (Query_Field_By_Name_Ref(kind, other, "FrameCount").empty())
                Fill_Field_By_Name_Int64(kind, other, "FrameCount", count);
        }
    if (Query_Field_By_Name_Ref(kind, position, "FrameRate").empty())
        Fill_Field_By_Name_Float(kind, position, "FrameRate", rate, 3);
    // The sound that came with a video track's essence (DV audio, "2-0" beside the video's "2") has the track's
    // frame count and rate too.
    if (kind == StreamKind::Video) {
        const vosk::WideString own = Query_Field_By_Name(kind, position, "ID") + u"-";
        for (std::uint64_t audio = 0; own.size() > 1 && audio < Count_Streams(StreamKind::Audio); ++audio) {
            if (!Query_Field_By_Name_Ref(StreamKind::Audio, audio, "ID").starts_with(own)) continue;
            if (Query_Field_By_Name_Ref(StreamKind::Audio, audio, "FrameCount").empty())
                Fill_Field_By_Name_Int64(StreamKind::Audio, audio, "FrameCount", count);
            if (Query_Field_By_Name_Ref(StreamKind::Audio, audio, "FrameRate").empty())
                Fill_Field_By_Name_Float(StreamKind::Audio, audio, "FrameRate", rate, 3);
        }
    }

    // The container's edit rate wins; the essence's own rate is kept as the original one. Audio keeps its own
    // rate, but for Dolby E, whose frames follow the video.
    const vosk::WideString found_rate = Query_Field_By_Name(kind, position, "FrameRate");
    if (found_rate.empty()) return;
    if (kind == StreamKind::Audio && !(Query_Field_By_Name_Ref(kind, position, "Format") == u"Dolby E" && rate < 1000))
        return;
    const vosk::WideString track_rate = Decimals3(rate);
    if (found_rate == track_rate) return;
    const auto set_rate = [&](std::uint64_t at, const vosk::WideString& original) {
        Fill_Field_By_Name(kind, at, "FrameRate_Original", original);
        Fill_Field_By_Name(kind, at, "FrameRate", track_rate, true);
    };
    set_rate(position, found_rate);
    if (!prefix.empty())
        for (std::uint64_t other = position; other-- > 0;) {
            if (!Query_Field_By_Name_Ref(kind, other, "ID").starts_with(prefix)) break;
            set_rate(other, found_rate);
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Commercial names

// The well-known recording formats, named when the file has one video stream.
void File_Mxf::Fill_Commercial_Names() {
    if (Count_Streams(StreamKind::Video) != 1) return;
    Complete_Each_Stream();

    const auto video = [this](const char* name) -> const vosk::WideString& {
        return Query_Field_By_Name_Ref(StreamKind::Video, 0, name);
    };
    const auto any_bit_rate = [&](const char16_t* value) {
        return video("BitRate") == value || video("BitRate_Nominal") == value || video("BitRate_Maximum") == value;
    };
    const auto name_both = [this](const char16_t* name) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", name);
        Fill_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny", name);
    };

    const vosk::WideString commercial = video("Format_Commercial_IfAny");
    const vosk::WideString& format = video("Format");
    const vosk::WideString& gop = video("Format_Settings_GOP");
    const vosk::WideString& chroma = video("ChromaSubsampling");
    if (!commercial.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", u"MXF " + commercial);
    } else if (format == u"DV") {
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", u"DV");
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", u"MXF DV");
    } else if (format == u"AVC" && gop == u"N=1" && video("Format_Settings_SliceCount") == u"10" &&
               ((chroma == u"4:2:0" && video("BitRate") == u"56064000") ||
                (chroma == u"4:2:2" && video("BitRate") == u"113664000"))) {
        const char16_t* name = chroma == u"4:2:0" ? u"AVC-Intra 50" : u"AVC-Intra 100";
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", name);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", vosk::WideString(u"MXF ") + name);
        Fill_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny", name);
    } else if (format == u"MPEG Video" && gop == u"N=1" && chroma == u"4:2:2") {
        if (any_bit_rate(u"30000000"))
            name_both(u"IMX 30");
        else if (any_bit_rate(u"40000000"))
            name_both(u"IMX 40");
        else if (any_bit_rate(u"50000000"))
            name_both(u"IMX 50");
    } else if (format == u"MPEG Video" && !gop.empty() && gop != u"N=1") {
        if (chroma == u"4:2:0" && any_bit_rate(u"18000000"))
            name_both(u"XDCAM HD 18");
        else if (chroma == u"4:2:0" && any_bit_rate(u"25000000"))
            name_both(u"XDCAM HD 25");
        else if (chroma == u"4:2:0" && any_bit_rate(u"35000000"))
            name_both(u"XDCAM HD 35");
        else if (chroma == u"4:2:2" && any_bit_rate(u"50000000"))
            name_both(u"XDCAM HD422");
    }
}

} // namespace orbicle
