// Structural-component tags, sub-descriptor lists and the descriptor filter; the finishing of descriptors and
// essences, which merges each essence parser's streams into the file's.
//
// The package walk finishes each track's essence first (its parser's streams become the file's streams), then the
// package's descriptor, which finds the stream it describes and adds what the header metadata knows of it.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"
#include "parsers/image/Jpeg2000_Profile_Names.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Hdr_Metadata.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Descriptors reach their sub-descriptors through references the file gives; the nesting stops here.
constexpr std::uint32_t Max_Descriptor_Depth = 16;

// A label whose first eight bytes are all ones was never read.
bool Is_Present(const vosk::Unsigned128& label) {
    return label.High != ~std::uint64_t(0);
}

// Sixteen upper-case hexadecimal digits.
std::string Hex16(std::uint64_t value) {
    // Sixteen digits and the closing zero need seventeen characters. Small values are padded:
    // 0xD01 gives "0000000000000D01", so the identifiers built from these have a fixed width.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64, value);
    return text;
}

// An "ID" up to its first "-": the track's number in the ID of a stream made from an essence parser's streams.
vosk::WideString Id_Head(const vosk::WideString& id) {
    // Without a dash, find gives npos and substr returns the whole text: "2-1" gives "2", while
    // "2" and "2 / 3" come back unchanged.
    return id.substr(0, id.find(u'-'));
}

// The raw mastering-display values of a descriptor: they become the formatted fields, never fields themselves.
bool Is_Raw_Mastering_Entry(const std::string& name) {
    return name == "MasteringDisplay_Primaries" || name == "MasteringDisplay_WhitePointChromaticity" ||
           name == "MasteringDisplay_Luminance_Max" || name == "MasteringDisplay_Luminance_Min";
}

// The decimal values of a text separated by ";", when there are exactly count of them; each value above max is
// kept as max (the absent value).
bool Split_Values(const std::map<std::string, vosk::WideString>& infos, const char* name, std::size_t count,
                  std::uint32_t max, std::uint32_t* values) {
    // Returns false for a missing, empty or malformed entry and leaves the caller's array
    // untouched in that case, so one array can serve several calls in a row.
    const auto found = infos.find(name);
    if (found == infos.end() || found->second.empty()) return false;
    std::vector<std::uint64_t> parsed(1, 0);
    bool digits = false;
    for (char16_t c : found->second) {
        if (c == u';') {
            // A separator needs digits before it, and one that would open a value beyond count
            // ends the parse: "1;;2" is refused, and so is "1;2;3" when count is 2.
            if (!digits || parsed.size() == count) return false;
            parsed.push_back(0);
            digits = false;
        } else if (c >= u'0' && c <= u'9') {
            std::uint64_t& value = parsed.back();
            // Clamping at each digit to max + 1 keeps the running value small enough that the next
            // multiplication by ten can't overflow 64 bits. With max 65535, "70000" goes 7, 70,
            // 700, 7000, 65536, and the final loop stores 65535.
            value = std::min<std::uint64_t>(value * 10 + (c - u'0'), std::uint64_t(max) + 1);
            digits = true;
        } else {
            return false;
        }
    }
    // A trailing separator leaves digits false and is refused here. The output is written after
    // this test, when the whole text is known to be well formed.
    if (!digits || parsed.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(parsed[i], max));
    return true;
}

// Active format description names (SMPTE ST 2016-1), by the coded frame's aspect ratio; null: the code itself.
const char* Afd_Name(std::uint8_t code, bool wide) {
    // The flag wide is true for a 16:9 coded frame and false for 4:3, and it changes the text for
    // codes 3, 8, 9 and 11. Codes that aren't listed give null, and the caller then shows the
    // number.
    switch (code) {
    case 2:
        return "Letterbox 16:9 image (top)";
    case 3:
        return wide ? "Pillarbox 14:9 image (top)" : "Letterbox 14:9 image (top)";
    case 4:
        return "Letterbox image with an aspect ratio greater than 16:9";
    case 8:
        return wide ? "Full frame 16:9 image" : "Full frame 4:3 image";
    case 9:
        return wide ? "Pillarbox 4:3 image" : "Full frame 4:3 image";
    case 10:
        return "Letterbox 16:9 image";
    case 11:
        return wide ? "Pillarbox 14:9 image" : "Letterbox 14:9 image";
    case 13:
        return "Full frame 4:3 image, with alternative 14:9 center";
    case 14:
        return "Letterbox 16:9 image, with alternative 14:9 center";
    case 15:
        return "Letterbox 16:9 image, with alternative 4:3 center";
    default:
        return nullptr;
    }
}

// The first descriptor of a track that is not only a sub-descriptor repeating a top-level descriptor's link.
Mxf_Descriptor* Find_Descriptor_ByLinkedTrackID(File_Mxf& mxf, std::uint32_t track_id) {
    // The descriptors are walked in the map's order and the result points into that map, so it may
    // be null and must not outlive its entry. Finish_Essence uses it to store the position of the
    // stream it creates.
    for (auto& [uid, descriptor] : mxf.Descriptors)
        if (descriptor.LinkedTrackID == track_id && !mxf.Is_Shadowed_SubDescriptor(descriptor)) return &descriptor;
    return nullptr;
}

// Every InstanceUID that the descriptors list as sub-descriptors (those of multiple descriptors too or not).
std::set<vosk::Unsigned128, Mxf_Uid_Less> Listed_SubDescriptors(const File_Mxf& mxf, bool with_multiple) {
    // Type 1 is the multiple descriptor. Leaving its list out makes the file descriptors below it
    // count as top-level ones, which Is_Shadowed_SubDescriptor needs; Finish_Descriptor includes
    // it when it counts candidates.
    std::set<vosk::Unsigned128, Mxf_Uid_Less> listed;
    for (const auto& [uid, descriptor] : mxf.Descriptors)
        if (with_multiple || descriptor.Type != 1)
            listed.insert(descriptor.SubDescriptors.begin(), descriptor.SubDescriptors.end());
    return listed;
}

// The values of a stream, by name, to be put back after the stream is rebuilt from an essence parser's streams.
std::vector<std::pair<std::string, vosk::WideString>> Copy_Stream(const File_Mxf& mxf, StreamKind kind,
                                                                  std::uint64_t position) {
    // Names and values are copied, not referenced, because the caller removes the stream before it
    // reads them back.
    std::vector<std::pair<std::string, vosk::WideString>> values;
    const std::uint64_t count = mxf.Count_Streams(kind, position);
    for (std::uint64_t i = 0; i < count; ++i) {
        const vosk::WideString& value = mxf.Get_Field_By_Index(kind, position, i);
        // Empty fields are left out, so that putting the values back touches just the fields that
        // had something in them.
        if (value.empty()) continue;
        values.emplace_back(mxf.Get_Field_By_Index(kind, position, i, InfoColumn::Name).Encode_Utf8(), value);
    }
    return values;
}

} // namespace

// ---- Structural-component tags, sub-descriptor lists, descriptor filter ----

void File_Mxf::Parse_StructuralComponent_Tags() {
    // Each case handles one local tag of the set. Whatever the tag was, control then goes on to
    // Parse_InterchangeObject_Tags, which gets the tags that this switch doesn't know.
    switch (Current_Local_Tag) {
    case 0x0201: {
        // DataDefinition: the kind of essence the component belongs to (SMPTE RP 224 data-definition labels).
        Label_Local_Tag();
        vosk::Unsigned128 label;
        Read_Uuid(label, "Data");
        // The label is decoded for the trace alone and nothing is stored. Counting the sixteen
        // bytes from 0, bytes 11 and 12 sit in the low half at bits 32 and 24, and the pair picks
        // the kind: 2 and 1 give "Picture", 2 and 2 give "Sound".
        if (Trace_Active) {
            const auto byte11 = static_cast<std::uint8_t>(label.Low >> 32);
            const auto byte12 = static_cast<std::uint8_t>(label.Low >> 24);
            const char* kind = nullptr;
            if (byte11 == 1 && byte12 >= 1 && byte12 <= 3)
                kind = "Time";
            else if (byte11 == 1 && byte12 == 0x10)
                kind = "Descriptive Metadata";
            else if (byte11 == 2 && byte12 == 1)
                kind = "Picture";
            else if (byte11 == 2 && byte12 == 2)
                kind = "Sound";
            else if (byte11 == 2 && byte12 == 3)
                kind = "Data";
            if (kind) Trace_ElementInfo_Add_WideString(vosk::WideString().Decode_Utf8(kind));
        }
        break;
    }
    case 0x0202: {
        Label_Local_Tag();
        std::uint64_t duration = 0;
        Read_UInt64_BE(duration, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(duration);
        // A duration of all ones means unknown and is not stored, so the component keeps its
        // default. The same goes for a value read past the end of the element. The index operator
        // creates the component if this is the first tag seen for it.
        if (Is_Element_Usable() && duration != ~std::uint64_t(0))
            Components[Current_InstanceUID].Duration = static_cast<std::int64_t>(duration);
        break;
    }
    default:
        break;
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Read_SubDescriptors_Array() {
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // A multiple descriptor keeps its file descriptors apart from its own sub-descriptors.
    std::vector<vosk::Unsigned128>& list =
        descriptor.Type == 1 ? descriptor.Multiple_SubDescriptors : descriptor.SubDescriptors;
    // Clearing first makes a list that is read again replace the earlier one instead of growing
    // it.
    list.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0 || count == 0xFFFFFFFF) return;
    // The batch header compared count × 16 with what the element holds.
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 reference;
        Read_Uuid(reference, "Sub Descriptor");
        // The first reference that can't be read in full ends the loop; those before it stay in
        // the list.
        if (!Is_Element_Usable()) break;
        list.push_back(reference);
    }
}

// A sub-descriptor repeating the LinkedTrackID of a top-level descriptor gives way to it in lookups by TrackID.
bool File_Mxf::Is_Shadowed_SubDescriptor(const Mxf_Descriptor& descriptor) const {
    // A descriptor is shadowed when it is listed as a sub-descriptor and some unlisted descriptor
    // has the same LinkedTrackID. If A lists B and both link to track 2, B is shadowed and A is
    // not. Without a LinkedTrackID there is nothing to compare.
    if (!Is_Set(descriptor.LinkedTrackID)) return false;
    const auto listed = Listed_SubDescriptors(*this, false);
    const vosk::Unsigned128* own = nullptr;
    // The descriptor's own key is found by comparing addresses, so the argument has to be the
    // element held in Descriptors; a copy would find no key and count as not shadowed.
    for (const auto& [uid, candidate] : Descriptors)
        if (&candidate == &descriptor) {
            own = &uid;
            break;
        }
    if (!own || listed.find(*own) == listed.end()) return false;
    for (const auto& [uid, candidate] : Descriptors)
        if (&candidate != &descriptor && candidate.LinkedTrackID == descriptor.LinkedTrackID &&
            listed.find(uid) == listed.end())
            return true;
    return false;
}

void File_Mxf::Fill_Mca_Label_Fields(const Mxf_Descriptor& sub, std::uint64_t position) {
    // The table holds pointers to the texts of the sub-descriptor, which live as long as the call.
    // Empty texts write no field.
    const std::pair<const char*, const vosk::WideString*> fields[] = {
        {"MCA Partition kind", &sub.MCAPartitionKind},
        {"MCA Partition Number", &sub.MCAPartitionNumber},
        {"MCA Title", &sub.MCATitle},
        {"MCA Title Version", &sub.MCATitleVersion},
        {"MCA Title Sub-Version", &sub.MCATitleSubVersion},
        {"MCA Episode", &sub.MCAEpisode},
        {"MCA Audio Content Kind", &sub.MCAAudioContentKind},
        {"MCA Audio Element Kind", &sub.MCAAudioElementKind},
    };
    for (const auto& [name, value] : fields)
        if (!value->empty()) Fill_Field_By_Name(StreamKind::Audio, position, name, *value);
}

void File_Mxf::Set_Chroma_Subsampling(Mxf_Descriptor& descriptor) {
    const std::uint32_t horizontal = descriptor.HorizontalSubsampling;
    const std::uint32_t vertical = descriptor.VerticalSubsampling;
    // Both factors are needed, and with one unset the entry stays as it was.
    if (!Is_Set(horizontal) || !Is_Set(vertical)) return;
    const char16_t* text = nullptr;
    // The pair of factors gives the text: 1 and 1 "4:4:4", 2 and 1 "4:2:2", 2 and 2 "4:2:0", 4 and
    // 1 "4:1:1". A known horizontal factor with another vertical one stores an empty text, which
    // clears an earlier value and which Fill_Descriptor skips; another horizontal factor leaves
    // the entry alone.
    switch (horizontal) {
    case 1:
        text = vertical == 1 ? u"4:4:4" : u"";
        break;
    case 2:
        text = vertical == 1 ? u"4:2:2" : vertical == 2 ? u"4:2:0" : u"";
        break;
    case 4:
        text = vertical == 1 ? u"4:1:1" : u"";
        break;
    default:
        return;
    }
    descriptor.Infos["ChromaSubsampling"] = vosk::WideString(text);
}

// ---- Descriptor finishing ----

void File_Mxf::Finish_Descriptor(const vosk::Unsigned128& descriptor_uid, const vosk::Unsigned128& package_uid) {
    // The method picks a target stream in steps, each tried when the earlier ones found none: the
    // position stored by Finish_Essence, the stream's ID, a new stream, the tracks of the package,
    // the single essence. Last_Stream_Kind and Last_Stream_Position carry the choice to
    // Fill_Descriptor.
    const auto found = Descriptors.find(descriptor_uid);
    if (found == Descriptors.end()) return;
    // A descriptor listing itself, or descriptors listing each other (as sub-descriptors or through their
    // LinkedTrackID), are finished once.
    if (!Finished_Descriptors.insert(descriptor_uid).second) return;
    // Depths 0 to 15 go through and the seventeenth nested call is refused. The identifier is
    // already in Finished_Descriptors at this point, so a descriptor refused here is not tried
    // again from another path.
    if (Descriptor_Depth >= Max_Descriptor_Depth) {
        Report_Overflow_Once(Too_Deep_Descriptors_Reported, "Too many nested descriptors");
        return;
    }
    // The destructor lowers the depth on each way out of the method, early returns included.
    // Copying is deleted because a copy would lower the count a second time.
    struct Depth_Scope {
        explicit Depth_Scope(std::uint32_t& depth) : Depth(depth) { ++Depth; }
        ~Depth_Scope() { --Depth; }
        Depth_Scope(const Depth_Scope&) = delete;
        Depth_Scope& operator=(const Depth_Scope&) = delete;
        std::uint32_t& Depth;
    } depth_scope(Descriptor_Depth);
    Mxf_Descriptor& descriptor = found->second;

    // A multiple descriptor fills no stream of its own: its file descriptors do.
    if (descriptor.Type == 1) {
        // The list is copied, so that the loop doesn't depend on what the nested calls do to the
        // descriptor.
        const std::vector<vosk::Unsigned128> files = descriptor.SubDescriptors;
        for (const vosk::Unsigned128& file : files)
            Finish_Descriptor(file, package_uid);
        // Its own ADM soundfield group labels (its sub-descriptors, not its file descriptors) describe the
        // programme as a whole: their MCA fields go to Audio stream 0.
        if (Count_Streams(StreamKind::Audio) != 0)
            for (const vosk::Unsigned128& label : descriptor.Multiple_SubDescriptors) {
                const auto sub = Descriptors.find(label);
                if (sub != Descriptors.end() && sub->second.Type == 13) Fill_Mca_Label_Fields(sub->second, 0);
            }
        return;
    }

    const StreamKind kind = descriptor.StreamKind;
    const bool has_kind = kind != StreamKind::None;
    const vosk::WideString linked = Decimal(descriptor.LinkedTrackID);
    Last_Stream_Kind = kind;
    // StreamPos was set by Finish_Essence when it created a stream for this descriptor. That is
    // why essences are finished first; a negative value means that no essence did, and the search
    // below starts.
    Last_Stream_Position = descriptor.StreamPos < 0 ? No_Value : static_cast<std::uint64_t>(descriptor.StreamPos);
    // A stream belongs to this descriptor when its ID is the track number, alone or before a dash:
    // track 2 matches "2" and "2-1". The first match is taken, which is the first of the streams
    // made from one essence.
    if (has_kind && Last_Stream_Position == No_Value)
        for (std::uint64_t position = 0; position < Count_Streams(kind); ++position)
            if (Id_Head(Query_Field_By_Name_Ref(kind, position, "ID")) == linked) {
                Last_Stream_Position = position;
                break;
            }

    // ARRI ALEXA Mini files link their picture descriptor to no track.
    if (Product_Is_Alexa_Mini && kind == StreamKind::Video && Count_Streams(StreamKind::Video) != 0) {
        // The first Video stream is taken when nothing else matched. Its ID is filled below only
        // if it has none, so an ID from the essence stays.
        if (Last_Stream_Position == No_Value) Last_Stream_Position = 0;
        if (Is_Set(descriptor.LinkedTrackID) &&
            Query_Field_By_Name_Ref(StreamKind::Video, Last_Stream_Position, "ID").empty())
            Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "ID", linked);
    }

    // No stream yet: header metadata without essence for it.
    if (Last_Stream_Position == No_Value) {
        // The count starts at all descriptors and drops those listed as sub-descriptors and, when
        // no locators exist, those of another stream kind. With a picture descriptor, a sound
        // descriptor and one sub-descriptor, the picture descriptor is left as the one candidate.
        const auto listed = Listed_SubDescriptors(*this, true);
        std::uint64_t candidates = Descriptors.size();
        const vosk::Unsigned128* candidate = nullptr;
        for (const auto& [uid, other] : Descriptors) {
            if ((Locators.empty() && has_kind && other.StreamKind != kind) || listed.find(uid) != listed.end())
                --candidates;
            else
                candidate = &uid;
        }

        if (candidates == 1 && candidate && candidate->Is_Equal(descriptor_uid)) {
            // The one candidate can take over stream 0 of its kind, as no other descriptor
            // competes for it. Otherwise a stream is created, and Create_Stream leaves its
            // position in Last_Stream_Position, which the following fill relies on.
            if (has_kind && Count_Streams(kind) != 0) {
                Last_Stream_Position = 0;
            } else if (has_kind && Create_Stream(kind) != No_Value && Is_Set(descriptor.LinkedTrackID)) {
                Fill_Field_By_Name(kind, Last_Stream_Position, "ID", linked);
            }
        } else if (Is_Set(descriptor.LinkedTrackID)) {
            // Locators of external essence may give several descriptors the same LinkedTrackID.
            if (!Locators.empty())
                for (const auto& [uid, other] : Descriptors) {
                    // The walk stops at the descriptor itself, so just the ones before it in the
                    // map count as duplicates. Two descriptors linked to track 2 get the IDs 2 and
                    // 3 when they are finished in that order. The counter is a member and
                    // therefore also shifts the IDs of streams created here later.
                    if (&other == &descriptor) break;
                    if (other.LinkedTrackID == descriptor.LinkedTrackID) {
                        ++LinkedTrackID_Duplicates;
                        break;
                    }
                }
            if (has_kind && Create_Stream(kind) != No_Value)
                Fill_Field_By_Name(kind, Last_Stream_Position, "ID",
                                   Decimal(std::uint64_t(descriptor.LinkedTrackID) + LinkedTrackID_Duplicates));
        } else if (const auto package = Packages.find(package_uid); package != Packages.end()) {
            // The tracks whose sequence holds a source clip of this package.
            for (const auto& [clip_uid, clip] : Components) {
                // From here the links are followed backwards: a clip that names this package as
                // its source, the sequence that holds the clip, then the track that holds the
                // sequence. Its TrackID is what the streams are compared with.
                if (!clip.SourcePackageID_High.Is_Equal(package->second.PackageUID_High)) continue;
                for (const auto& [sequence_uid, sequence] : Components) {
                    bool holds = false;
                    for (const vosk::Unsigned128& component : sequence.StructuralComponents)
                        if (component.Is_Equal(clip_uid)) holds = true;
                    if (!holds) continue;
                    for (const auto& [track_uid, track] : Tracks) {
                        if (!track.Sequence.Is_Equal(sequence_uid)) continue;
                        const vosk::WideString track_id = Decimal(track.TrackID);
                        // The target is reset for each track found, since a value left from the
                        // track before would look like a match for this one.
                        Last_Stream_Kind = StreamKind::None;
                        Last_Stream_Position = No_Value;
                        for (const StreamKind other_kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                                            StreamKind::Other, StreamKind::Image, StreamKind::Menu})
                            for (std::uint64_t position = 0; position < Count_Streams(other_kind); ++position)
                                if (Query_Field_By_Name_Ref(other_kind, position, "ID") == track_id) {
                                    Last_Stream_Kind = other_kind;
                                    Last_Stream_Position = position;
                                }
                        // With a stream found there is nothing to create, and without locators
                        // there is no external essence that would justify a new stream.
                        if (Last_Stream_Position != No_Value || descriptor.Locator_Refs.empty()) continue;
                        if (has_kind) Create_Stream(kind);
                        if (Is_Set(track.TrackID)) {
                            // The descriptor takes over the TrackID it lacked. The locators below,
                            // the search for streams of other kinds and Fill_Descriptor read it
                            // from there.
                            if (!Is_Set(descriptor.LinkedTrackID)) descriptor.LinkedTrackID = track.TrackID;
                            if (has_kind && Last_Stream_Position != No_Value) {
                                Fill_Field_By_Name(kind, Last_Stream_Position, "ID", track_id);
                                Fill_Field_By_Name(kind, Last_Stream_Position, "Title", track.TrackName);
                            }
                        }
                    }
                }
            }
        }
    }

    // Locators of external essence feed the stream found.
    for (const vosk::Unsigned128& locator_uid : descriptor.Locator_Refs) {
        // Text locators and those with an empty name point to no essence and are passed over.
        const auto locator = Locators.find(locator_uid);
        if (locator == Locators.end() || locator->second.IsTextLocator || locator->second.EssenceLocator.empty())
            continue;
        // The locator learns which stream its external essence belongs to. A target that wasn't
        // found is stored as -1, the signed form that StreamPos uses for "none".
        locator->second.StreamKind = Last_Stream_Kind;
        locator->second.StreamPos =
            Last_Stream_Position == No_Value ? -1 : static_cast<std::int64_t>(Last_Stream_Position);
        locator->second.LinkedTrackID = descriptor.LinkedTrackID;
    }

    // With a single essence in the file, a descriptor that matched nothing can only be about that
    // essence, provided that there is exactly one Video stream or, failing that, exactly one Audio
    // stream.
    if (Last_Stream_Position == No_Value && Essences.size() == 1) {
        if (Count_Streams(StreamKind::Video) == 1) {
            Last_Stream_Kind = StreamKind::Video;
            Last_Stream_Position = 0;
        } else if (Count_Streams(StreamKind::Audio) == 1) {
            Last_Stream_Kind = StreamKind::Audio;
            Last_Stream_Position = 0;
        }
    }

    // The target isn't passed as an argument: Fill_Descriptor reads it from the two Last_Stream
    // members and returns at once when none was found.
    Fill_Descriptor(descriptor);

    // Streams of other kinds made from the same track (captions, time codes, metadata).
    const StreamKind filled_kind = Last_Stream_Kind;
    const std::uint64_t filled_position = Last_Stream_Position;
    // The text is built again rather than taken from the one at the top, since the search through
    // the tracks may have given the descriptor its LinkedTrackID in the meantime.
    const vosk::WideString track_id = Decimal(descriptor.LinkedTrackID);
    for (const StreamKind other_kind : {StreamKind::Text, StreamKind::Other, StreamKind::Image, StreamKind::Menu})
        for (std::uint64_t position = 0; position < Count_Streams(other_kind); ++position) {
            if (other_kind == filled_kind && position == filled_position) continue;
            if (Id_Head(Query_Field_By_Name_Ref(other_kind, position, "ID")) != track_id) continue;
            // What a stream of the same track gets depends on the descriptor's kind. A picture
            // descriptor passes on just the StreamOrder of Video stream 0, since its other values
            // describe the picture. A sound descriptor passes on nothing. Other kinds fill the
            // stream in full.
            if (kind == StreamKind::Video) {
                if (Count_Streams(StreamKind::Video) != 0)
                    Fill_Field_By_Name(other_kind, position, "StreamOrder",
                                       Query_Field_By_Name(StreamKind::Video, 0, "StreamOrder"));
            } else if (kind != StreamKind::Audio) {
                Last_Stream_Kind = other_kind;
                Last_Stream_Position = position;
                Fill_Descriptor(descriptor);
            }
        }
}

// Mastering display: the raw primaries, white point and luminances become an SMPTE ST 2086 description when
// the chromaticities are complete; the raw entries themselves never become fields.
void File_Mxf::Add_Mastering_Display_Infos(Mxf_Descriptor& descriptor) {
    Mastering_Display_Values values;
    // One array serves the four entries in turn. Each is copied to the values right after its own
    // successful split, so an entry that is missing or malformed leaves its part of the values at
    // the default.
    std::uint32_t numbers[6];
    if (Split_Values(descriptor.Infos, "MasteringDisplay_Primaries", 6, 0xFFFF, numbers))
        for (std::size_t i = 0; i < 6; ++i)
            values.primaries[i] = static_cast<std::uint16_t>(numbers[i]);
    if (Split_Values(descriptor.Infos, "MasteringDisplay_WhitePointChromaticity", 2, 0xFFFF, numbers)) {
        values.white_x = static_cast<std::uint16_t>(numbers[0]);
        values.white_y = static_cast<std::uint16_t>(numbers[1]);
    }
    if (Split_Values(descriptor.Infos, "MasteringDisplay_Luminance_Max", 1, 0xFFFFFFFFu, numbers))
        values.max_luminance = numbers[0];
    if (Split_Values(descriptor.Infos, "MasteringDisplay_Luminance_Min", 1, 0xFFFFFFFFu, numbers))
        values.min_luminance = numbers[0];
    vosk::WideString primaries, luminance;
    Format_Mastering_Display_Text(primaries, luminance, values, false);
    // An empty primaries text means that no complete description could be built. The method then
    // leaves Infos as it was, even if luminances were present.
    if (primaries.empty()) return;
    // The results go into Infos and not straight to the stream, so that the general loop in
    // Fill_Descriptor compares them with what the essence said. The method has to run before that
    // loop.
    descriptor.Infos["HDR_Format"] = u"SMPTE ST 2086";
    descriptor.Infos["HDR_Format_Compatibility"] = u"HDR10";
    descriptor.Infos["MasteringDisplay_ColorPrimaries"] = primaries;
    descriptor.Infos["MasteringDisplay_Luminance"] = luminance;
}

void File_Mxf::Fill_Descriptor(Mxf_Descriptor& descriptor) {
    // The target is copied to locals at the start because finishing a linked sub-descriptor
    // further down calls this method again for another stream and changes the members.
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    if (kind == StreamKind::None || position == No_Value || position >= Count_Streams(kind)) return;

    // Interlaced PAL written with the frame height as display height.
    if (descriptor.Has_Interlaced_ScanType() && descriptor.Height == 1152 && descriptor.Height_Display == 1152 &&
        descriptor.Width == 720)
        descriptor.Height_Display = 576;

    // Dimensions: only picture descriptors give them, so they go to the Video stream at this position.
    if (position < Count_Streams(StreamKind::Video)) {
        const StreamKind video = StreamKind::Video;
        if (Is_Set(descriptor.Width) && Query_Field_By_Name_Ref(video, position, "Width").empty())
            Fill_Field_By_Name_UInt32(video, position, "Width", descriptor.Width, 10, true);
        // The display width replaces the stored one when they differ, and the stored one moves to
        // "Width_Original". The height below works the same way: 1088 stored and 1080 displayed
        // give Height 1080 and Height_Original 1088.
        if (Is_Set(descriptor.Width_Display)) {
            const vosk::WideString width = Query_Field_By_Name(video, position, "Width");
            // A DV essence has its own width and aspect ratio.
            const bool dv_own = Query_Field_By_Name_Ref(video, position, "Format") == u"DV" &&
                                descriptor.Width_Display == 1920 && (width == u"1280" || width == u"1440");
            // A DV stream of 1280 or 1440 columns keeps its own width although the descriptor
            // displays 1920, because those columns aren't square.
            if (descriptor.Width_Display != width.Parse_Int32u() && !dv_own) {
                Fill_Field_By_Name(video, position, "Width_Original", width, true);
                if (Query_Field_By_Name_Ref(video, position, "PixelAspectRatio_Original").empty())
                    Fill_Field_By_Name(video, position, "PixelAspectRatio_Original",
                                       Query_Field_By_Name(video, position, "PixelAspectRatio"), true);
                // The pixel aspect ratio belonged to the old dimensions, so it is dropped once its
                // value has been kept as the original one.
                Clear_Field_By_Name(video, position, "PixelAspectRatio");
                Fill_Field_By_Name_UInt32(video, position, "Width", descriptor.Width_Display, 10, true);
                if (Is_Set(descriptor.Width_Display_Offset))
                    Fill_Field_By_Name_UInt32(video, position, "Width_Offset", descriptor.Width_Display_Offset, 10,
                                              true);
            }
        }
        if (Is_Set(descriptor.Height) && Query_Field_By_Name_Ref(video, position, "Height").empty())
            Fill_Field_By_Name_UInt32(video, position, "Height", descriptor.Height, 10, true);
        if (Is_Set(descriptor.Height_Display)) {
            const vosk::WideString height = Query_Field_By_Name(video, position, "Height");
            if (descriptor.Height_Display != height.Parse_Int32u()) {
                Fill_Field_By_Name(video, position, "Height_Original", height, true);
                if (Query_Field_By_Name_Ref(video, position, "PixelAspectRatio_Original").empty())
                    Fill_Field_By_Name(video, position, "PixelAspectRatio_Original",
                                       Query_Field_By_Name(video, position, "PixelAspectRatio"), true);
                Clear_Field_By_Name(video, position, "PixelAspectRatio");
                Fill_Field_By_Name_UInt32(video, position, "Height", descriptor.Height_Display, 10, true);
                // The offset is written just when the display height replaced the stored one; with
                // equal heights there is no cropped area to place.
                if (Is_Set(descriptor.Height_Display_Offset))
                    Fill_Field_By_Name_UInt32(video, position, "Height_Offset", descriptor.Height_Display_Offset, 10,
                                              true);
            }
        }
    }

    // Streams made from one essence parser's streams share the ID head ("2-1", "2-2"): they all get the values.
    std::uint64_t siblings = 1;
    {
        // The stream at this position is taken as the first of its group, and the streams right
        // after it are counted while their IDs begin with the same head.
        const vosk::WideString id = Query_Field_By_Name(kind, position, "ID");
        const std::size_t dash = id.find(u'-');
        if (dash != vosk::WideString::npos) {
            // The dash is part of the head, so that "2-" matches "2-2" but not "20-1".
            const vosk::WideString head = id.substr(0, dash + 1);
            while (position + siblings < Count_Streams(kind) &&
                   Query_Field_By_Name_Ref(kind, position + siblings, "ID").starts_with(head))
                ++siblings;
        }
    }

    if (descriptor.SampleRate != 0 && kind == StreamKind::Video) {
        // A rate of 0 means unknown and was ruled out above. In a stereoscopic file the edit units
        // cover both views, so 50 becomes 25 frames for each view.
        double rate = descriptor.SampleRate;
        if (Stereoscopic) {
            Fill_Field_By_Name(kind, position, "MultiView_Count", u"2", true);
            rate /= 2;
        }
        // An essence whose parser counts fields, one per element, runs at half the edit rate; no essence parser
        // of the library counts fields yet.
        const vosk::WideString old = Query_Field_By_Name(kind, position, "FrameRate");
        vosk::WideString text;
        // The new rate is formatted like the stored field, with three decimals, so that the
        // comparison is between texts: "25.000" equals "25.000" and no original value is kept for
        // a mere rounding difference.
        text.Format_Float64(rate, 3);
        if (!old.empty() && old != text && Query_Field_By_Name_Ref(kind, position, "FrameRate_Original").empty())
            Fill_Field_By_Name(kind, position, "FrameRate_Original", old);
        Fill_Field_By_Name_Float(kind, position, "FrameRate", rate, 3, true);
    }

    // The bit depth passed here is the one the stream has before the descriptor's own values are
    // written below. It is stored as text, hence the parse and the rounding to a whole number.
    if (kind == StreamKind::Video)
        Deduce_Colour_Range(&descriptor, true,
                            static_cast<std::uint32_t>(
                                std::lround(Query_Field_By_Name_Ref(kind, position, "BitDepth").Parse_Float64())));

    // This adds entries to Infos and so has to come before the loop that writes them.
    Add_Mastering_Display_Infos(descriptor);

    // An empty field takes the descriptor's value, and an equal one stays. Where they differ, most
    // names take the descriptor's value and keep the stream's as "_Original"; for a short list of
    // names, such as Format and Duration, the stream's value holds.
    for (const auto& [name, value] : descriptor.Infos) {
        if (Is_Raw_Mastering_Entry(name)) continue;
        // An ID such as "2 / 3" belongs to two mono tracks that were joined into one stream. A
        // declared 1152000 for one of them becomes 2304000 in "BitRate_Encoded", and the plain
        // BitRate is not written from it.
        if (name == "BitRate" && Query_Field_By_Name_Ref(kind, position, "ID").find(u" / ") != vosk::WideString::npos) {
            // Grouped channels: the container's rate is that of one of the two tracks.
            if (Query_Field_By_Name_Ref(kind, position, "BitRate").empty())
                Fill_Field_By_Name_UInt64(kind, position, "BitRate_Encoded", 2 * value.Parse_Int64u(), 10, true);
            continue;
        }
        if (value.empty()) continue;
        // The old value is copied once, from the first stream of the group. A reference would
        // change as soon as the first sibling is written, and the others would then be compared
        // with the new value.
        const vosk::WideString old = Query_Field_By_Name(kind, position, name.c_str());
        for (std::uint64_t sibling = position; sibling < position + siblings; ++sibling) {
            if (old.empty()) {
                Fill_Field_By_Name(kind, sibling, name.c_str(), value);
                // Video rates that came from the descriptor and not from the essence are noted
                // together with their stream, so that they can be told apart from rates the parser
                // gave.
                if (name == "BitRate" && kind == StreamKind::Video)
                    Declared_Video_BitRates.emplace_back(sibling, value);
            } else if (old == value) {
                // Container and essence agree, and for colour and HDR fields the source says so.
                // The value itself needs no change.
                if (Is_Colour_Or_Hdr_Field_Name(name))
                    Fill_Field_By_Name(kind, sibling, (name + "_Source").c_str(), u"Container / Stream", true);
            } else if (name == "ColorSpace" &&
                       ((value == u"RGB" && old == u"XYZ") || (value == u"RGBA" && old == u"XYZA"))) {
                // The essence's colour space is the more precise one.
            } else if (name == "Format" || name == "Duration" || name == "DisplayAspectRatio" || name == "Channel(s)" ||
                       name == "BitDepth" || name == "BitRate") {
                // The essence's value holds.
            } else if (name == "StreamOrder") {
                Fill_Field_By_Name(kind, sibling, name.c_str(), value);
            } else {
                // The first original value is kept: if an earlier step already stored one, this
                // difference doesn't overwrite it.
                if (Query_Field_By_Name_Ref(kind, sibling, (name + "_Original").c_str()).empty())
                    Fill_Field_By_Name(kind, sibling, (name + "_Original").c_str(), old);
                Fill_Field_By_Name(kind, sibling, name.c_str(), value, true);
                if (Is_Colour_Or_Hdr_Field_Name(name)) {
                    // For colour and HDR fields it is also noted where each of the two values came
                    // from: the field now holds the container's, and its "_Original" holds the
                    // stream's.
                    Fill_Field_By_Name(kind, sibling, (name + "_Source").c_str(), u"Container", true);
                    Fill_Field_By_Name(kind, sibling, (name + "_Original_Source").c_str(), u"Stream", true);
                }
            }
        }
    }

    // CodecID and Format from the essence container and coding labels.
    {
        // The identifier is the low half of the container label and, after a dash, the low half of
        // the coding label, each as 16 digits. With one label missing it is the other alone,
        // without a dash.
        std::string codec_id;
        vosk::WideString format;
        if (Is_Present(descriptor.EssenceContainer)) {
            codec_id = Hex16(descriptor.EssenceContainer.Low);
            format = Get_Mxf_Container_Label_Name(descriptor.EssenceContainer);
        }
        if (Is_Present(descriptor.EssenceCompression)) {
            if (!codec_id.empty()) codec_id += '-';
            codec_id += Hex16(descriptor.EssenceCompression.Low);
            // The coding label is the more specific of the two, so its name replaces the
            // container's. If it has no known name, the container's name stays.
            const vosk::WideString coding = Get_Mxf_Coding_Label_Name(descriptor.EssenceCompression);
            if (!coding.empty()) format = coding;
        }
        // CodecID is replaced in each stream of the group, while Format is filled only where the
        // essence's parser gave none.
        for (std::uint64_t sibling = position; sibling < position + siblings; ++sibling) {
            if (!codec_id.empty()) Fill_Field_By_Name_String(kind, sibling, "CodecID", codec_id, true);
            if (!format.empty() && Query_Field_By_Name_Ref(kind, sibling, "Format").empty())
                Fill_Field_By_Name(kind, sibling, "Format", format);
        }
    }

    if (kind == StreamKind::Audio && Query_Field_By_Name_Ref(kind, position, "BitRate").empty() &&
        Query_Field_By_Name_Ref(kind, position, "Format") == u"PCM") {
        // PCM has a constant rate, so it can be computed when none was declared.
        const double sampling_rate = Query_Field_By_Name_Ref(kind, position, "SamplingRate").Parse_Float64();
        if (Query_Field_By_Name_Ref(kind, position, "Format_Settings_Wrapping").find(u"D-10") !=
            vosk::WideString::npos) {
            // D-10 sound: eight channels of 32-bit words.
            if (sampling_rate != 0) Fill_Field_By_Name_Float(kind, position, "BitRate", sampling_rate * 256, 0);
        } else {
            const double channels = Query_Field_By_Name_Ref(kind, position, "Channel(s)").Parse_Float64();
            const double bit_depth = Query_Field_By_Name_Ref(kind, position, "BitDepth").Parse_Float64();
            // All three factors have to be known. Two channels at 48000 Hz with 24 bits give
            // 2304000; with one of them at 0 the field stays empty.
            if (channels != 0 && sampling_rate != 0 && bit_depth != 0)
                Fill_Field_By_Name_Float(kind, position, "BitRate", channels * sampling_rate * bit_depth, 0);
        }
    }

    if (kind == StreamKind::Video) {
        // A nominal rate (an encoder's target, as x264 writes it among its settings) is no measure of the essence:
        // it stays "BitRate_Nominal", and the completion measures the rate from the essence's size.

        const auto aspect = descriptor.Infos.find("DisplayAspectRatio");
        // The general loop above left a differing aspect ratio alone. Here the container's value
        // does replace it, the stream's is kept as the original one, and the pixel aspect ratio,
        // which went with the old value, is cleared.
        if (aspect != descriptor.Infos.end() && !aspect->second.empty()) {
            const vosk::WideString old = Query_Field_By_Name(kind, position, "DisplayAspectRatio");
            if (aspect->second != old) {
                Clear_Field_By_Name(kind, position, "PixelAspectRatio");
                Fill_Field_By_Name(kind, position, "DisplayAspectRatio", aspect->second, true);
                if (Query_Field_By_Name_Ref(kind, position, "DisplayAspectRatio_Original").empty())
                    Fill_Field_By_Name(kind, position, "DisplayAspectRatio_Original", old);
            }
        }

        // 0xFF means that the descriptor gave no code. A code found in the essence itself has
        // priority.
        if (descriptor.ActiveFormat != 0xFF &&
            Query_Field_By_Name_Ref(kind, position, "ActiveFormatDescription").empty()) {
            const vosk::WideString code = Decimal(descriptor.ActiveFormat);
            Fill_Field_By_Name(kind, position, "ActiveFormatDescription", code);
            if (descriptor.ActiveFormat < 16) {
                // The names depend on the frame, so the ratio has to fall in a narrow window
                // around 4:3 (1.32 to 1.3467) or 16:9 (1.76 to 1.7956). Code 11 reads "Pillarbox
                // 14:9 image" at 1.778 and "Letterbox 14:9 image" at 1.333.
                const float ratio = Query_Field_By_Name_Ref(kind, position, "DisplayAspectRatio").Parse_Float32();
                const char* name = nullptr;
                if (ratio > 1.32F && ratio < 1.3466667F)
                    name = Afd_Name(descriptor.ActiveFormat, false);
                else if (ratio > 1.76F && ratio < 1.7955556F)
                    name = Afd_Name(descriptor.ActiveFormat, true);
                if (name)
                    Fill_Field_By_Name(kind, position, "ActiveFormatDescription/String",
                                       vosk::WideString().Decode_Utf8(name));
            }
            // With another aspect ratio or an unnamed code, the readable field falls back to the
            // number, so it isn't left empty.
            if (Query_Field_By_Name_Ref(kind, position, "ActiveFormatDescription/String").empty())
                Fill_Field_By_Name(kind, position, "ActiveFormatDescription/String", code);
        }

        // An original scan type already present means that the two sources were compared before.
        // Both scan type and scan order are then left as they are.
        if (Query_Field_By_Name_Ref(kind, position, "ScanType_Original").empty()) {
            // Layout 4 counts as interlaced whatever scan type the descriptor carries.
            const vosk::WideString scan_type = descriptor.Jpeg2000_Layout == 4 ? u"Interlaced" : descriptor.ScanType;
            const vosk::WideString stream_scan_type = Query_Field_By_Name(kind, position, "ScanType");
            if (stream_scan_type.empty()) {
                Fill_Field_By_Name(kind, position, "ScanType", scan_type);
            } else if (descriptor.Jpeg2000_Layout > 1 && !scan_type.empty() && scan_type != stream_scan_type &&
                       !(descriptor.Has_Interlaced_ScanType() && stream_scan_type == u"MBAFF")) {
                // The container's scan type replaces the stream's for layouts above 1 when the two
                // differ. MBAFF is exempt under an interlaced descriptor, because it is a form of
                // interlaced coding and says more than the general word.
                Fill_Field_By_Name(kind, position, "ScanType_Original", stream_scan_type);
                Fill_Field_By_Name(kind, position, "ScanType", scan_type, true);
            }

            // The order follows from two values: which field is dominant, and whether Field_Order
            // is 1 or 2. Dominance 1 with order 1 gives TFF, and so does another dominance with
            // order 2; the two crossed pairs give BFF. Another Field_Order gives no text.
            const bool dominant_first = descriptor.FieldDominance == 1;
            const std::uint8_t topness = descriptor.Field_Order;
            vosk::WideString order;
            if ((dominant_first && topness == 1) || (!dominant_first && topness == 2))
                order = u"TFF";
            else if ((dominant_first && topness == 2) || (!dominant_first && topness == 1))
                order = u"BFF";
            const vosk::WideString stream_order = Query_Field_By_Name(kind, position, "ScanOrder");
            // The stream's order gives way in two cases: the descriptor names a different one, or
            // the scan type was just replaced and no order is known. In the second case the old
            // order described the old scan type, so it is cleared and kept only as the original.
            if ((!order.empty() && order != stream_order) ||
                (order.empty() && !Query_Field_By_Name_Ref(kind, position, "ScanType_Original").empty())) {
                Fill_Field_By_Name(kind, position, "ScanOrder_Original", stream_order, true);
                if (!order.empty()) {
                    Fill_Field_By_Name(kind, position, "ScanOrder", order, true);
                } else {
                    Clear_Field_By_Name(kind, position, "ScanOrder");
                    Clear_Field_By_Name(kind, position, "ScanOrder/String");
                }
            }
        }
    }

    // 0xFFFF stands for a block alignment that was not read.
    if (kind == StreamKind::Audio && descriptor.BlockAlign != 0xFFFF &&
        Query_Field_By_Name_Ref(kind, position, "BlockAlignment").empty()) {
        Fill_Field_By_Name_UInt16(kind, position, "BlockAlignment", descriptor.BlockAlign);
        Set_Field_Options(kind, position, "BlockAlignment", "N NT");
    }

    std::string layout_id;
    // A low half of all ones means that no channel assignment was read. The text is kept until the
    // sub-descriptors are done and is then written if the stream still has no layout identifier.
    if (descriptor.ChannelAssignment.Low != ~std::uint64_t(0)) layout_id = Hex16(descriptor.ChannelAssignment.Low);

    // Sub-descriptors: those of this track add their values, those linked to another track are finished on
    // their own.
    const vosk::Unsigned128 zero;
    // The list is copied because the loop calls Finish_Descriptor, which may come back to this
    // method for other descriptors.
    const std::vector<vosk::Unsigned128> subs = descriptor.SubDescriptors;
    std::vector<vosk::Unsigned128> mca_labels;
    for (const vosk::Unsigned128& sub_uid : subs) {
        const auto found = Descriptors.find(sub_uid);
        if (found == Descriptors.end()) continue;
        Mxf_Descriptor& sub = found->second;
        // A sub-descriptor with a track of its own adds nothing to this stream. It is finished
        // separately unless it repeats this track or is shadowed. The zero identifier takes the
        // place of the package, which Finish_Descriptor looks up just for descriptors without a
        // LinkedTrackID.
        if (Is_Set(sub.LinkedTrackID)) {
            if (sub.LinkedTrackID != descriptor.LinkedTrackID && !Is_Shadowed_SubDescriptor(sub))
                Finish_Descriptor(sub_uid, zero);
            continue;
        }
        // MCA channel labels give the channel texts; soundfield groups their titles.
        if (sub.Type == 10) {
            // The labels are gathered in list order and turned into text after the loop, because
            // the channel texts describe all channels together.
            mca_labels.push_back(sub.MCALabelDictionaryID);
            continue;
        }
        // Types 11 and 13 both give MCA fields. Type 13 ends there, while type 11 goes on to have
        // its Infos written like those of other sub-descriptors.
        if (kind == StreamKind::Audio && (sub.Type == 11 || sub.Type == 13)) Fill_Mca_Label_Fields(sub, position);
        if (sub.Type == 13) continue;
        // The JPEG 2000 sub-descriptor's capabilities name the profile; the codestream's own, when it differs, is
        // kept beside it.
        if (sub.Jpeg2000_Rsiz != 0xFFFF) {
            // 0xFFFF means that no capabilities were read. The container's profile name becomes
            // the field, and a differing name from the codestream moves to
            // "Format_Profile_FromStream".
            vosk::WideString profile;
            profile.Decode_Utf8(Get_Jpeg2000_Rsiz_Name(sub.Jpeg2000_Rsiz));
            const vosk::WideString stream = Query_Field_By_Name(kind, position, "Format_Profile");
            if (!stream.empty() && stream != profile)
                Fill_Field_By_Name(kind, position, "Format_Profile_FromStream", stream, true);
            Fill_Field_By_Name(kind, position, "Format_Profile", profile, true);
        }
        // The AVC sub-descriptor's profile, level and constraint flags become the profile text.
        if (sub.Infos.count("Temp_AVC_Profile") || sub.Infos.count("Temp_AVC_Level") ||
            sub.Infos.count("Temp_AVC_constraint_set")) {
            // The helper reads an entry and erases it, so that the temporary names don't turn into
            // fields in the loop below. The number is parsed before the erase, which ends the
            // entry's life. A missing entry counts as 0.
            const auto value = [&sub](const char* name) {
                const auto found = sub.Infos.find(name);
                const std::uint32_t number = found == sub.Infos.end() ? 0 : found->second.Parse_Int32u();
                sub.Infos.erase(name);
                return static_cast<std::uint8_t>(number);
            };
            const std::uint8_t profile = value("Temp_AVC_Profile");
            const std::uint8_t level = value("Temp_AVC_Level");
            const std::uint8_t constraints = value("Temp_AVC_constraint_set");
            vosk::WideString text;
            text.Decode_Utf8(Build_Avc_Profile_Level_Text(profile, level, constraints));
            // The finished text goes into the same Infos, and the next loop then writes it by the
            // usual rules.
            sub.Infos["Format_Profile"] = text;
        }
        for (const auto& [name, value] : sub.Infos) {
            // The component count is a hint and not a field: a fourth component means an alpha
            // channel, so a stored "RGB" becomes "RGBA". Other counts change nothing.
            if (name == "ComponentCount") {
                const vosk::WideString space = Query_Field_By_Name(kind, position, "ColorSpace");
                if (value == u"4" && !space.empty())
                    Fill_Field_By_Name(kind, position, "ColorSpace", space + u"A", true);
                continue;
            }
            // The rule is the simple one here: fill an empty field, leave an equal one, and
            // replace a different one while keeping the first original. Only this stream is
            // written, not its siblings.
            const vosk::WideString old = Query_Field_By_Name(kind, position, name.c_str());
            if (old.empty()) {
                Fill_Field_By_Name(kind, position, name.c_str(), value);
            } else if (old != value) {
                if (Query_Field_By_Name_Ref(kind, position, (name + "_Original").c_str()).empty())
                    Fill_Field_By_Name(kind, position, (name + "_Original").c_str(), old);
                Fill_Field_By_Name(kind, position, name.c_str(), value, true);
            }
        }
    }

    // The texts built from the labels replace what the stream had, since the labels name each
    // channel explicitly.
    if (kind == StreamKind::Audio && !mca_labels.empty()) {
        Fill_Field_By_Name_String(kind, position, "ChannelPositions", Build_Mxf_MCA_ChannelPositions_Text(mca_labels),
                                  true);
        Fill_Field_By_Name_String(kind, position, "ChannelLayout", Build_Mxf_MCA_ChannelLayout_Text(mca_labels), true);
    }
    if (kind == StreamKind::Audio && !layout_id.empty() &&
        Query_Field_By_Name_Ref(kind, position, "ChannelLayoutID").empty())
        Fill_Field_By_Name_String(kind, position, "ChannelLayoutID", layout_id);

    // By now the field may hold the identifier built from the labels. The descriptor's own entry
    // is joined to it with a dash, so X from the labels and Y from Infos give "X-Y". When the
    // field already equals the entry, it stays.
    const auto codec_info = descriptor.Infos.find("CodecID");
    if (codec_info != descriptor.Infos.end()) {
        const vosk::WideString stream_codec = Query_Field_By_Name(kind, position, "CodecID");
        if (stream_codec != codec_info->second)
            Fill_Field_By_Name(kind, position, "CodecID", stream_codec + u"-" + codec_info->second, true);
    }

    // The file's single essence container is a last resort for the format. It can be applied
    // safely to one stream alone, hence the demand for one descriptor and one stream of this kind.
    if (Query_Field_By_Name_Ref(kind, position, "Format").empty() && Descriptors.size() == 1 &&
        Count_Streams(kind) == 1) {
        const vosk::WideString format = Get_Mxf_Container_Label_Name(Single_EssenceContainer);
        if (!format.empty()) Fill_Field_By_Name(kind, position, "Format", format);
    }
}

// ---- Essence finishing ----

void File_Mxf::Finish_Essence(std::uint32_t track_number, const vosk::Unsigned128& track_uid) {
    // The steps depend on their order: finish the parser, create the main stream, fill the
    // container's values, import the parser's streams, set the IDs, then add the streams carried
    // inside the video. The essence is marked as finished last, because Finish_Essence_Ids does
    // nothing for a finished one.
    auto found = Essences.find(track_number);
    // The mask keeps the second and fourth bytes and the constant sets the first and third to 1:
    // 0x15010500 becomes 0x01010100. This is tried just when the number itself isn't found.
    if (found == Essences.end() && Product_Is_Alexa_Mini && (track_number >> 24) == 0x15 &&
        ((track_number >> 8) & 0xFF) == 0x05)
        // A generic-container picture element number mapped to the matching content-package number.
        found = Essences.find((track_number & 0x00FF00FF) | 0x01000100);
    if (found == Essences.end()) return;
    // The number is taken from the entry found, which differs from the argument after the mapping
    // above. The record of finished essences uses this one.
    const std::uint32_t essence_number = found->first;
    Mxf_Essence& essence = found->second;
    // Exactly one parser has to be left. With several candidates the format was not settled, and
    // there is no single set of streams to merge.
    if (Finished_Essences.count(essence_number) || essence.Parsers.size() != 1 || !essence.Parsers.front()) return;
    File__Analyze& parser = *essence.Parsers.front();

    // The DMS-1 production frameworks that describe this track (by its TrackID), in the order of the DM segments:
    // each one's spoken language goes to the essence's streams, the last one winning.
    std::vector<const vosk::WideString*> languages;
    {
        // The list holds pointers to the stored texts. It is built once here because each stream
        // made below, whatever its kind, gets the same languages.
        const auto track = Tracks.find(track_uid);
        const std::uint32_t track_id = track == Tracks.end() ? 0xFFFFFFFF : track->second.TrackID;
        if (track_id != 0xFFFFFFFF)
            for (const auto& [segment_uid, segment] : DMSegments)
                for (const std::uint32_t id : segment.TrackIDs) {
                    if (id != track_id) continue;
                    const auto language = SpokenLanguage_Texts.find(segment.DMFramework);
                    if (language != SpokenLanguage_Texts.end()) languages.push_back(&language->second);
                }
    }
    const auto fill_languages = [&](StreamKind target_kind, std::uint64_t target) {
        // Each call replaces the value before it, which is what makes the last segment win.
        for (const vosk::WideString* language : languages)
            Fill_Field_By_Name(target_kind, target, "Language", *language, true);
    };

    // In a partial analysis the parser may not have reached its own end. It is made to fill what
    // it knows and is told about the gap before it is finished.
    if (Parse_Speed_Value() < 1.0F && !parser.Is_Finished()) {
        Run_Fill_Of(&parser);
        parser.Resync_After_Jump();
    }
    // The parser has to be finished before its streams are counted or read below.
    Finish_Sub_Parser(&parser);
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;

    // The main stream.
    Mxf_Descriptor* descriptor = Find_Descriptor_ByLinkedTrackID(*this, essence.TrackID);
    const vosk::WideString& parser_format = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "Format");
    StreamKind kind = StreamKind::None;
    // What the parser found decides the kind, with Video first: a DV essence that also carries
    // sound is a Video stream. Metadata that merely describes a picture is kept out of that
    // branch. An essence whose parser has no streams takes the kind of its element, then that of
    // its descriptor.
    if (parser.Count_Streams(StreamKind::Video) != 0 && parser_format != u"Dolby Vision Metadata" &&
        parser_format != u"HDR Vivid Metadata")
        kind = StreamKind::Video;
    else if (parser.Count_Streams(StreamKind::Audio) != 0)
        kind = StreamKind::Audio;
    else if (parser.Count_Streams(StreamKind::Text) != 0)
        kind = StreamKind::Text;
    else if (parser.Count_Streams(StreamKind::Other) != 0)
        kind = StreamKind::Other;
    else if (essence.StreamKind != StreamKind::None)
        kind = essence.StreamKind;
    else if (descriptor && descriptor->StreamKind != StreamKind::None)
        kind = descriptor->StreamKind;
    // From here on Last_Stream_Kind and Last_Stream_Position name the new stream, as set by
    // Create_Stream. On failure both are reset, so that later steps don't write to a stream left
    // from another essence.
    if (kind == StreamKind::None || kind == StreamKind::General || Create_Stream(kind) == No_Value) {
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
        return;
    }
    if (Is_Sub_Parser && Query_Field_By_Name_Ref(kind, Last_Stream_Position, "MuxingMode").empty())
        Fill_Field_By_Name(kind, Last_Stream_Position, "MuxingMode", u"MXF");

    // This is the link that Finish_Descriptor follows first; without it the descriptor would have
    // to search for its stream by ID.
    if (descriptor && descriptor->StreamKind != StreamKind::None)
        descriptor->StreamPos = static_cast<std::int64_t>(Last_Stream_Position);

    for (const auto& [name, value] : essence.Infos)
        Fill_Field_By_Name(kind, Last_Stream_Position, name.c_str(), value, true);

    // The delay of the reference time code.
    double delay_seconds = 0;
    const bool has_delay = TimeCode_Reference.Is_Set();
    if (has_delay) {
        bool fractional = false;
        // A rate that isn't whole, such as 29.97, changes how frames become seconds. The
        // demultiplexing rate decides if it is known; otherwise the edit rate of the track whose
        // sequence holds the reference time code does.
        if (Demux_Rate != 0) {
            fractional = Demux_Rate != std::floor(Demux_Rate);
        } else if (!TimeCode_Reference.InstanceUID.Is_Zero()) {
            for (const auto& [track_key, track] : Tracks) {
                const auto sequence = Components.find(track.Sequence);
                if (sequence == Components.end() || track.EditRate == 0 || track.EditRate == std::floor(track.EditRate))
                    continue;
                for (const vosk::Unsigned128& component : sequence->second.StructuralComponents)
                    if (component.Is_Equal(TimeCode_Reference.InstanceUID)) fractional = true;
            }
        }
        // When the analysis starts at a later edit unit, the delay is that of the first unit
        // analysed and not that of the file's start.
        const std::uint64_t skipped = Per_File_Config ? Per_File_Config->Edit_Range_Start : 0;
        delay_seconds = TimeCode_Reference.Get_Seconds(static_cast<std::int64_t>(skipped), fractional);
    }
    const auto fill_delay = [&](StreamKind target_kind, std::uint64_t target) {
        // The time code is in seconds and the field in milliseconds: a start at 01:00:00:00
        // counted as 3600 seconds gives 3600000. The delay replaces an earlier one, while a source
        // already named stays.
        Fill_Field_By_Name_Float(target_kind, target, "Delay", delay_seconds * 1000, 0, true);
        if (Query_Field_By_Name_Ref(target_kind, target, "Delay_Source").empty())
            Fill_Field_By_Name(target_kind, target, "Delay_Source", u"Container");
    };
    if (has_delay) {
        fill_delay(kind, Last_Stream_Position);
        if (Query_Field_By_Name_Ref(kind, Last_Stream_Position, "Delay_DropFrame").empty())
            Fill_Field_By_Name(kind, Last_Stream_Position, "Delay_DropFrame",
                               TimeCode_Reference.DropFrame ? u"Yes" : u"No");
    }

    // The time codes of the SDTI-CP system items and of the first System Scheme 1 element, first pass (the second
    // pass below knows the frame rate).
    std::uint64_t sdti_position = No_Value;
    if (SDTI_TimeCode.Is_Known_Value()) {
        // The position is remembered so that the second pass can correct the same field. Writing a
        // value already now lets the merging of several streams below copy it along.
        sdti_position = Last_Stream_Position;
        if (Query_Field_By_Name_Ref(kind, sdti_position, "Delay_SDTI").empty())
            Fill_Field_By_Name_Int64(kind, sdti_position, "Delay_SDTI", SDTI_TimeCode.Get_Milliseconds());
        Set_Field_Options(kind, sdti_position, "Delay_SDTI", "N NT");
    }
    const vosk::Smpte_Timecode* scheme_timecode =
        !SystemScheme1_Timecodes.empty() && !SystemScheme1_Timecodes.begin()->second.empty()
            ? &SystemScheme1_Timecodes.begin()->second.front()
            : nullptr;
    std::uint64_t scheme_position = No_Value;
    // The time code used is the first one of the first entry in the map, and the pointer is null
    // when there is none.
    if (scheme_timecode) {
        scheme_position = Last_Stream_Position;
        if (Query_Field_By_Name_Ref(kind, scheme_position, "Delay_SystemScheme1").empty())
            Fill_Field_By_Name_Int64(kind, scheme_position, "Delay_SystemScheme1", scheme_timecode->Get_Milliseconds());
        Set_Field_Options(kind, scheme_position, "Delay_SystemScheme1", "N NT");
    }

    const bool grouping = parser_format == u"ChannelGrouping";
    // Two cases lead here: a parser that joined two tracks, or one that found at least two streams
    // of the kind. Both need Audio streams in the parser; everything else takes the simpler branch
    // below.
    if ((grouping || parser.Count_Streams(kind) >= 2) && parser.Count_Streams(StreamKind::Audio) != 0) {
        // Several streams: the container's stream gives way to the parser's, which take its values.
        if (kind == StreamKind::Audio) Clear_Field_By_Name(kind, Last_Stream_Position, "Format_Settings_Sign");
        // The values have to be copied before the stream is removed. They are put back into each
        // of the streams that take its place.
        const auto copied = Copy_Stream(*this, kind, Last_Stream_Position);

        std::uint64_t base = Last_Stream_Position;
        vosk::WideString prefix = Decimal(essence.TrackID);
        const auto previous = found == Essences.begin() ? Essences.end() : std::prev(found);
        // The essences are ordered by their number, so the partner of a joined pair is the entry
        // just before this one. A position of at least 1 makes sure that there is a stream before
        // it to remove.
        if (grouping && previous != Essences.end() && essence.StreamPos >= 1) {
            // The grouping parser joins this track with the previous one: both streams give way to its streams.
            const std::int64_t entry_position = essence.StreamPos;
            const std::int64_t joined = previous->second.StreamPos;
            essence.StreamPos = joined;
            // The descriptors of both tracks are pointed to the joined stream, so that finishing
            // them later fills that one and doesn't create another.
            for (auto& [uid, other] : Descriptors)
                if (other.LinkedTrackID == previous->second.TrackID || other.LinkedTrackID == essence.TrackID)
                    other.StreamPos = joined;
            const auto p = static_cast<std::uint64_t>(entry_position);
            // The higher position goes first. Removing p - 1 before p would move the second stream
            // down and make p name the wrong one. With p at 3, streams 3 and 2 go and the new ones
            // start at 2.
            if (p < Count_Streams(kind)) Remove_Stream(kind, p);
            if (p - 1 < Count_Streams(kind)) Remove_Stream(kind, p - 1);
            base = p - 1;
            prefix = Decimal(previous->second.TrackID) + u" / " + Decimal(essence.TrackID);
            // The later sound tracks move by the streams the grouping adds or takes away; a position never goes
            // below the first.
            const auto shift = static_cast<std::int64_t>(parser.Count_Streams(StreamKind::Audio)) - 2;
            for (auto later = found; later != Essences.end(); ++later) {
                Mxf_Essence& other = later->second;
                if (other.StreamKind != StreamKind::Audio || other.StreamPos < 0) continue;
                other.StreamPos = other.StreamPos + shift < 0 ? 0 : other.StreamPos + shift;
            }
        } else {
            Remove_Stream(kind, base);
        }
        // Removing streams can leave the base beyond the end of the list, and the insertion below
        // needs a position inside it or right at its end.
        if (base > Count_Streams(kind)) base = Count_Streams(kind);

        const std::uint64_t count = parser.Count_Streams(kind);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Streams are inserted one after the other from the base on, so they keep the parser's
            // order and the place of the stream they replace.
            const std::uint64_t target = Create_Stream(kind, base + i);
            if (target == No_Value) break;
            Import_Stream(parser, kind, i, target, true);
            const vosk::WideString own_id = Query_Field_By_Name(kind, target, "ID");
            // The track number goes in front of the parser's own ID: track 2 and ID 1 give "2-1".
            // This form is what Id_Head and the search for siblings in Fill_Descriptor take apart
            // later.
            Fill_Field_By_Name(kind, target, "ID", own_id.empty() ? prefix : prefix + u"-" + own_id, true);
            for (const auto& [name, value] : copied) {
                // The first stream carries the encoded figure and the others get 0, so that adding
                // up the streams doesn't count it once for each of them.
                if (count >= 2 && (name == "BitRate" || name == "StreamSize")) {
                    // The container's figure covers all the parser's streams.
                    const std::string encoded = name + "_Encoded";
                    if (i == 0)
                        Fill_Field_By_Name_Float(kind, target, encoded.c_str(), 2 * value.Parse_Float64(), 0, true);
                    else
                        Fill_Field_By_Name(kind, target, encoded.c_str(), u"0", true);
                    continue;
                }
                // The parser's own values, imported just before, have priority over those copied
                // from the container's stream.
                if (!Query_Field_By_Name_Ref(kind, target, name.c_str()).empty()) continue;
                Fill_Field_By_Name(kind, target, name.c_str(), value);
                // Copying a value doesn't bring the field's options along, so they are set again
                // for the two time code delays.
                if (name == "Delay_SDTI" || name == "Delay_SystemScheme1")
                    Set_Field_Options(kind, target, name.c_str(), "N NT");
            }
            fill_languages(kind, target);
        }
    } else {
        const std::uint64_t position = Last_Stream_Position;
        // PCM data doesn't tell how many channels it has, so the count comes from the first sound
        // descriptor linked to this track. It is written before the import and only into an empty
        // field.
        if (kind == StreamKind::Audio && parser.Count_Streams(StreamKind::Audio) != 0 &&
            parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"PCM")
            for (const auto& [uid, other] : Descriptors)
                if (other.LinkedTrackID == essence.TrackID && other.StreamKind == StreamKind::Audio) {
                    if (Is_Set(other.ChannelCount) &&
                        Query_Field_By_Name_Ref(StreamKind::Audio, position, "Channel(s)").empty())
                        Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "Channel(s)", other.ChannelCount);
                    break;
                }
        // The first parser with this format is remembered for later use, and further ones don't
        // replace it.
        if (!Iab_Parser && parser.Count_Streams(StreamKind::Audio) != 0 &&
            parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"IAB")
            Iab_Parser = &parser;

        // The parser's first stream is merged into the stream created above, on top of the
        // container's values.
        Import_Stream(parser, kind, 0, position, true);
        const vosk::WideString& rating = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
        if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
        const vosk::WideString& title = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
        // A title found in the essence goes to the file only if the file has none yet.
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        fill_languages(kind, position);

        // Stream 0 was merged above, so the rest start at 1, each in a new stream. Its title is
        // copied before the import, which then adds what the parser knows.
        for (std::uint64_t u = 1; u < parser.Count_Streams(kind); ++u) {
            const std::uint64_t added = Create_Stream(kind);
            if (added == No_Value) break;
            Fill_Field_By_Name(kind, added, "Title", Query_Field_By_Name(kind, position, "Title"));
            Import_Stream(parser, kind, u, added, true);
        }

        if (kind != StreamKind::Other && parser.Count_Streams(StreamKind::Other) != 0) {
            // Creating the Other streams moves the two members away from the main stream, so they
            // are saved first and restored below.
            const StreamKind saved_kind = Last_Stream_Kind;
            const std::uint64_t saved_position = Last_Stream_Position;
            for (std::uint64_t j = 0; j < parser.Count_Streams(StreamKind::Other); ++j) {
                const std::uint64_t added = Create_Stream(StreamKind::Other);
                if (added == No_Value) break;
                Import_Stream(parser, StreamKind::Other, j, added, true);
            }
            // The method labels the streams that the members name, here the last Other stream and
            // as many before it as the parser has. It must run before the members go back to the
            // main stream.
            Finish_Essence_Ids(track_number, track_uid);
            Last_Stream_Kind = saved_kind;
            Last_Stream_Position = saved_position;
        }
    }

    // This second call labels the main stream and those of its kind. It has to come before the
    // steps below, which build IDs from the Video stream's ID.
    Finish_Essence_Ids(track_number, track_uid);

    // The essence's video position: its element number, counted from 1 unless an element number 0 was met.
    const auto video_position = [&]() {
        std::uint64_t position = Last_Stream_Position;
        // The mask has one bit for each stream kind. If an element number 0 was met, number 1 is
        // position 1, otherwise it is position 0. A number outside the existing Video streams
        // leaves the last stream as the answer.
        const bool from_zero = (Zero_Element_Kinds >> static_cast<unsigned>(essence.StreamKind)) & 1u;
        if (essence.StreamPos >= (from_zero ? 0 : 1)) {
            const auto own = static_cast<std::uint64_t>(essence.StreamPos - (from_zero ? 0 : 1));
            if (own < Count_Streams(StreamKind::Video)) position = own;
        }
        return position;
    };

    // DV: the audio a DV frame carries becomes streams named after the video.
    if (Last_Stream_Kind == StreamKind::Video && Last_Stream_Position != No_Value &&
        Query_Field_By_Name_Ref(StreamKind::Video, Last_Stream_Position, "Format") == u"DV") {
        const std::uint64_t video = video_position();
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Recorded_Date").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date",
                               parser.Query_Field_By_Name(StreamKind::General, 0, "Recorded_Date"));
        // Each sound stream of the DV parser becomes an Audio stream of the file, with the delay,
        // duration and title of the video it was carried in.
        for (std::uint64_t x = 0; x < parser.Count_Streams(StreamKind::Audio); ++x) {
            Reset_Pending_Fields();
            const std::uint64_t audio = Create_Stream(StreamKind::Audio);
            if (audio == No_Value) break;
            parser.Request_Finish();
            if (has_delay) fill_delay(StreamKind::Audio, audio);
            Import_Stream(parser, StreamKind::Audio, x, audio, true);
            const vosk::WideString muxing = parser.Query_Field_By_Name(StreamKind::Audio, x, "MuxingMode");
            const vosk::WideString own_id = parser.Query_Field_By_Name(StreamKind::Audio, x, "ID");
            // The ID and title are taken from the last Video stream, while the format and duration
            // come from the position worked out above.
            const std::uint64_t last_video = Count_Streams(StreamKind::Video) - 1;
            // The mode tells the nesting from the outside in: "DV" alone, or "DV / " and the
            // parser's own mode if it has one.
            vosk::WideString mode = Query_Field_By_Name(StreamKind::Video, video, "Format");
            if (!muxing.empty()) mode += u" / " + muxing;
            Fill_Field_By_Name(StreamKind::Audio, audio, "MuxingMode", mode, true);
            if (Query_Field_By_Name_Ref(StreamKind::Audio, audio, "Duration").empty())
                Fill_Field_By_Name(StreamKind::Audio, audio, "Duration",
                                   Query_Field_By_Name(StreamKind::Video, video, "Duration"));
            // The sound's bytes lie inside the DV frames and are already counted there, so its
            // encoded size is 0 unless the parser gave one.
            if (Query_Field_By_Name_Ref(StreamKind::Audio, audio, "StreamSize_Encoded").empty())
                Fill_Field_By_Name(StreamKind::Audio, audio, "StreamSize_Encoded", u"0");
            Fill_Field_By_Name(StreamKind::Audio, audio, "ID",
                               Query_Field_By_Name(StreamKind::Video, last_video, "ID") + u"-" + own_id, true);
            Fill_Field_By_Name(StreamKind::Audio, audio, "ID/String",
                               Query_Field_By_Name(StreamKind::Video, last_video, "ID/String") + u"-" + own_id, true);
            Fill_Field_By_Name(StreamKind::Audio, audio, "Title",
                               Query_Field_By_Name(StreamKind::Video, last_video, "Title"), true);
        }
        // Creating the Audio streams changed the two members. They go back to the video, which the
        // steps below still work on.
        Last_Stream_Kind = StreamKind::Video;
        Last_Stream_Position = video;
    }

    // Captions found in the video.
    if (Last_Stream_Kind == StreamKind::Video && Last_Stream_Position != No_Value &&
        parser.Count_Streams(StreamKind::Text) != 0) {
        const std::uint64_t video = Last_Stream_Position;
        const Mxf_Descriptor* data_descriptor = nullptr;
        // The first descriptor of type 8 stands for the data track. It is used just for captions
        // whose muxing mode mentions ancillary data.
        for (const auto& [uid, other] : Descriptors)
            if (other.Type == 8) {
                data_descriptor = &other;
                break;
            }
        const auto track = Tracks.find(track_uid);
        for (std::uint64_t v = 0; v < parser.Count_Streams(StreamKind::Text); ++v) {
            Reset_Pending_Fields();
            const std::uint64_t text = Create_Stream(StreamKind::Text);
            if (text == No_Value) break;
            parser.Request_Finish();
            if (has_delay) fill_delay(StreamKind::Text, text);
            Import_Stream(parser, StreamKind::Text, v, text, true);
            if (Query_Field_By_Name_Ref(StreamKind::Text, text, "Duration").empty())
                Fill_Field_By_Name(StreamKind::Text, text, "Duration",
                                   Query_Field_By_Name(StreamKind::Video, video, "Duration"));
            const std::uint64_t last_video = Count_Streams(StreamKind::Video) - 1;
            const vosk::WideString own_id = Query_Field_By_Name(StreamKind::Text, text, "ID");
            // Captions carried in the picture itself are named after the video: video 2 and
            // caption channel 608-1 give "2-608-1". Ancillary ones take the data track's number
            // instead, and without a data descriptor they keep the ID they came with.
            if (Query_Field_By_Name_Ref(StreamKind::Text, text, "MuxingMode").find(u"Ancillary") ==
                vosk::WideString::npos) {
                Fill_Field_By_Name(StreamKind::Text, text, "ID",
                                   Query_Field_By_Name(StreamKind::Video, last_video, "ID") + u"-" + own_id, true);
                Fill_Field_By_Name(StreamKind::Text, text, "ID/String",
                                   Query_Field_By_Name(StreamKind::Video, last_video, "ID/String") + u"-" + own_id,
                                   true);
                Fill_Field_By_Name(StreamKind::Text, text, "Title",
                                   Query_Field_By_Name(StreamKind::Video, last_video, "Title"), true);
            } else if (data_descriptor) {
                // Captions of the ANC or VBI data track take that track's ID.
                const vosk::WideString id = Decimal(data_descriptor->LinkedTrackID) + u"-" + own_id;
                Fill_Field_By_Name(StreamKind::Text, text, "ID", id, true);
                Fill_Field_By_Name(StreamKind::Text, text, "ID/String", id, true);
                Fill_Field_By_Name(StreamKind::Text, text, "Title",
                                   track == Tracks.end() ? vosk::WideString() : track->second.TrackName, true);
            }
            fill_languages(StreamKind::Text, text);
        }
        const vosk::WideString& rating = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "LawRating");
        if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
        const vosk::WideString& title = parser.Query_Field_By_Name_Ref(StreamKind::General, 0, "Title");
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        // The members name the video again, because the stream size and the second pass below
        // write to whatever stream they point to.
        Last_Stream_Kind = StreamKind::Video;
        Last_Stream_Position = video_position();
    }

    // The stream size: the essence that covers the file, the share of it that a partial analysis covers.
    if (Last_Stream_Kind != StreamKind::None && Last_Stream_Position != No_Value &&
        Count_Streams(StreamKind::Audio) + Count_Streams(StreamKind::Video) == 1 && essence.Clip_Size != -1) {
        // This applies when the file has one sound or picture stream in total and the size of the
        // essence is known, which -1 would deny. The whole size is used unless the analysis was
        // limited to a range.
        double size = static_cast<double>(essence.Clip_Size);
        const std::uint64_t first = Per_File_Config ? Per_File_Config->Edit_Range_Start : 0;
        const std::uint64_t last = Per_File_Config ? Per_File_Config->Edit_Range_End : No_Value;
        if (first != 0 || last != No_Value) {
            // A component without a known duration has a negative value, which becomes a huge
            // number when read as unsigned and so doesn't win the minimum.
            std::uint64_t shortest = No_Value;
            for (const auto& [uid, component] : Components)
                shortest = std::min(shortest, static_cast<std::uint64_t>(component.Duration));
            double slowest = std::numeric_limits<double>::max();
            for (const auto& [uid, track] : Tracks)
                slowest = std::min(slowest, track.EditRate);
            if (shortest != 0 && shortest != No_Value && slowest != 0 &&
                slowest != std::numeric_limits<double>::max()) {
                // The configuration can't be null here: without one, the range has its default
                // limits and the enclosing test fails.
                const double rate = Per_File_Config->Edit_Range_Rate;
                // The range is counted at its own rate, and it is converted only if that rate is
                // more than a tenth away from the slowest track's. With 25 against 50, frame 100
                // becomes 50; with 25 against 24 the numbers are used as they are.
                const bool convert = rate != 0 && (slowest < rate * 0.9 || slowest > rate * 1.1);
                const auto to_slowest = [&](std::uint64_t frame) {
                    return convert ? std::round(static_cast<double>(frame) * slowest / rate)
                                   : static_cast<double>(frame);
                };
                const double start = to_slowest(first);
                const double end = last == No_Value ? std::numeric_limits<double>::max() : to_slowest(last);
                const double units = static_cast<double>(shortest);
                // The end is limited to the duration and can't fall below the start, so the share
                // is never negative. From 250 to 500 out of 1000 units, 250 are kept, and a size
                // of 8000000 becomes 2000000.
                const double kept = std::max(std::min(end, units), start) - start;
                size = std::round(kept * size / units);
            }
        }
        // Replacing: after a full parse the stream's parser gave the bytes it read, and the two made a list.
        Fill_Field_By_Name_Float(Last_Stream_Kind, Last_Stream_Position, "StreamSize", size, 0, true);
    }

    // SDTI-CP and System Scheme 1 time codes, second pass: counted at the stream's frame rate.
    const long stream_rate =
        Last_Stream_Kind == StreamKind::None || Last_Stream_Position == No_Value
            ? 0
            : std::lround(Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "FrameRate").Parse_Float64());
    // The time code is passed by value, so setting its frame maximum doesn't change the stored
    // one, which other essences use too.
    const auto second_pass = [&](vosk::Smpte_Timecode timecode, std::uint64_t target, const char* name) {
        // A target that was never set, or that no longer exists after streams were removed, is
        // passed over.
        if (target == No_Value || Last_Stream_Kind == StreamKind::None || Last_Stream_Position == No_Value ||
            target >= Count_Streams(Last_Stream_Kind))
            return;
        // The highest frame number is one less than the rate: 25 frames per second count from 0 to
        // 24. With no usable rate, the time code keeps the maximum it came with.
        if (stream_rate > 0 && stream_rate <= 0x10000)
            timecode.Set_Frame_Max(static_cast<std::uint32_t>(stream_rate - 1));
        Fill_Field_By_Name_Int64(Last_Stream_Kind, target, name, timecode.Get_Milliseconds(), 10, true);
    };
    second_pass(SDTI_TimeCode, sdti_position, "Delay_SDTI");
    // The pointer is tested because the lambda takes a value, and there is nothing to copy when no
    // System Scheme 1 time code was read.
    if (scheme_timecode) second_pass(*scheme_timecode, scheme_position, "Delay_SystemScheme1");

    // Dolby Vision and HDR Vivid metadata parsers move to the video metadata once those parsers exist.
    Finished_Essences.insert(essence_number);
}

void File_Mxf::Finish_Essence_Ids(std::uint32_t track_number, const vosk::Unsigned128& track_uid) {
    // The method works backwards from the stream named by the Last_Stream members, so those have
    // to point to the last stream just made from this essence when it is called.
    const auto found = Essences.find(track_number);
    if (found == Essences.end() || Finished_Essences.count(track_number) || found->second.Parsers.size() != 1 ||
        !found->second.Parsers.front())
        return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t last = Last_Stream_Position;
    if (kind == StreamKind::None || last == No_Value || last >= Count_Streams(kind)) return;
    // A stream that already has an ID is complete, with two exceptions: Text and Other streams
    // bring an ID from their parser, such as a caption channel, and still need the track number in
    // front of it.
    if (!Query_Field_By_Name_Ref(kind, last, "ID").empty() && kind != StreamKind::Text && kind != StreamKind::Other)
        return;

    // The number is looked for first in the packages that list the track, then in the track
    // itself. If neither gives one, the element number of the essence is used.
    std::uint32_t track_id = Unset32;
    for (const auto& [package_uid, package] : Packages) {
        if (package.PackageUID_Low.Low == 0) continue;
        for (const vosk::Unsigned128& track_ref : package.Tracks) {
            if (!track_ref.Is_Equal(track_uid)) continue;
            const auto track = Tracks.find(track_ref);
            if (track != Tracks.end()) track_id = track->second.TrackID;
        }
    }
    const auto track = Tracks.find(track_uid);
    vosk::WideString id, id_string;
    if (Is_Set(track_id)) {
        id = Decimal(track_id);
    } else if (track == Tracks.end() || !Is_Set(track->second.TrackID)) {
        // Here the ID is the element number in decimal and the readable form is the same number in
        // upper-case hexadecimal: 0x15010500 gives "352388352" and "15010500".
        id = Decimal(track_number);
        id_string.Format_Int64u(track_number, 16);
        id_string.Convert_To_Upper();
    } else {
        id = Decimal(track->second.TrackID);
    }

    const std::uint64_t count = found->second.Parsers.front()->Count_Streams(kind);
    // The range covers the parser's streams of this kind, which end at the last one: last 4 and
    // count 2 give positions 3 and 4. A count of 0 labels just the last one, and a count above
    // last + 1 starts at 0, where the unsigned subtraction would otherwise wrap.
    const std::uint64_t first = count == 0 || count > last + 1 ? (count == 0 ? last : 0) : last + 1 - count;
    for (std::uint64_t position = first; position <= last; ++position) {
        const vosk::WideString own = Query_Field_By_Name(kind, position, "ID");
        // The ID is replaced, not added to, because the new text already contains the old one
        // after the dash.
        Fill_Field_By_Name(kind, position, "ID", own.empty() ? id : id + u"-" + own, true);
        if (!id_string.empty()) Fill_Field_By_Name(kind, position, "ID/String", id_string, true);
    }
    // The track's name goes in front of the title the stream already has, as in "Track - Title".
    // Without a name the titles stay as they are.
    if (track != Tracks.end() && !track->second.TrackName.empty())
        for (std::uint64_t position = first; position <= last; ++position) {
            const vosk::WideString title = Query_Field_By_Name(kind, position, "Title");
            Fill_Field_By_Name(kind, position, "Title",
                               title.empty() ? track->second.TrackName : track->second.TrackName + u" - " + title,
                               true);
        }
}

} // namespace orbicle
