// What the delivery-profile and sub-descriptor checks share to turn findings into messages: the sub-descriptor
// emitters, messages queued for a track's stream, the stream id of a package track, the per-package track check,
// the MCA label check against the controlled vocabularies, the counting of faulty label sub-descriptors, the
// package of a sub-descriptor, the video stream match and the TrackIDs of a package.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>

namespace orbicle {

namespace {

// Labels of the Labels register, whatever their version byte.
constexpr std::uint64_t Labels_Register_First = 0x060E2B3404010100;
constexpr std::uint64_t Labels_Register_Last = 0x060E2B34040101FF;
// An Origin is stored as eight big-endian bytes, so its sign bit is the top bit of the first byte.
constexpr std::size_t Origin_Size = 8;
// Limits the climb of Find_Package_Of_SubDescriptor, which therefore ends even when the parent
// links form a loop.
constexpr std::size_t Package_Walk_Steps = 3;

} // namespace

// Each row pairs the low eight bytes of a label with its symbol and name. Symbols stand here
// without their prefix, which the caller of Check_MCA_Label passes in. Keep the array size in step
// with the rows: fewer rows than the size would leave default entries at the end, and more would
// not compile.
const Mxf_MCA_Label_Entry Mxf_Soundfield_Group_Labels[36] = {
    {0x0302020100000000, "51", "5.1"},
    {0x0302020200000000, "71", "7.1DS"},
    {0x0302020300000000, "SDS", "7.1SDS"},
    {0x0302020400000000, "61", "6.1"},
    {0x0302020500000000, "M", "1.0 Monaural"},
    {0x0302022001000000, "ST", "Standard Stereo"},
    {0x0302022002000000, "DM", "Dual Mono"},
    {0x0302022003000000, "DNS", "Discrete Numbered Sources"},
    {0x0302022004000000, "30", "3.0"},
    {0x0302022005000000, "40", "4.0"},
    {0x0302022006000000, "50", "5.0"},
    {0x0302022007000000, "60", "6.0"},
    {0x0302022008000000, "70", "7.0DS"},
    {0x0302022009000000, "LtRt", "Lt-Rt"},
    {0x030202200A000000, "51EX", "5.1EX"},
    {0x030202200B000000, "HA", "Hearing Accessibility"},
    {0x030202200C000000, "VA", "Visual Accessibility"},
    {0x0E09010105020000, "514", "5.1.4"},
    {0x0E09010105040000, "714", "7.1.4"},
    {0x0E09010105060000, "914", "9.1.4"},
    {0x0E09010105070000, "916", "9.1.6"},
    {0x0302023001010000, "60HT", "6.0 Height"},
    {0x0302023001020000, "80HT", "8.0 Height"},
    {0x0302023001030000, "91OH", "9.1 Overhead"},
    {0x0302023001040000, "91HT", "9.1 Height"},
    {0x0302023001050000, "101HT", "10.1 Height"},
    {0x0302023001060000, "111HT", "11.1 Height"},
    {0x0302023001070000, "131HT", "13.1 Height"},
    {0x0302023001080000, "151HT", "15.1 Height"},
    {0x0302023001090000, "120CH", "12.0 Center Height"},
    {0x03020230010A0000, "121CH", "12.1 Center Height"},
    {0x03020230010B0000, "60CH", "6.0 Center Height"},
    {0x03020230010C0000, "61CH", "6.1 Center Height"},
    {0x03020230010D0000, "222", "22.2 UHDTV"},
    {0x0D01080101020100, "ADSS", "Audio Description Studio Signal"},
    {0x0302022100000000, "IAB", "IAB"},
};

// Same layout as the soundfield group table. Symbols and names are compared byte for byte, so the
// mixed case of entries such as "MPg" and "Dcm" matters.
const Mxf_MCA_Label_Entry Mxf_Group_Of_Soundfield_Groups_Labels[6] = {
    {0x0302032001000000, "MPg", "Main Program"},
    {0x0302032002000000, "DVS", "Descriptive Video Service"},
    {0x0302032003000000, "Dcm", "Dialog Centric Mix"},
    {0x0302033001010000, "MESP", "Music and Effects with Optional"},
    {0x0302033001020000, "DME", "DME"},
    {0x0302033001030000, "NDME", "NDME"},
};

// Gives null when the sub-descriptor has no entry. The pointer is the one held in the map, so the
// caller does not own it.
const Mxf_Descriptor* File_Mxf::Find_Parent_Descriptor(const Mxf_SubDescriptor_Parents& parents,
                                                       const vosk::Unsigned128& sub_descriptor) {
    const auto found = parents.find(sub_descriptor);
    return found == parents.end() ? nullptr : found->second;
}

// Accepts null, which lets the result of Find_Parent_Descriptor be passed straight in.
bool File_Mxf::Is_Audio_Descriptor(const Mxf_Descriptor* descriptor) {
    return descriptor && descriptor->StreamKind == StreamKind::Audio;
}

// The common path of the emitters below. It attaches a stream id to the message when one can be
// worked out from the parent descriptor; with a null sub-descriptor, no parent or a parent that is
// not audio, the message goes out without an id.
void File_Mxf::Emit_SubDescriptor_Message(const Mxf_SubDescriptor_Parents& parents,
                                          const vosk::Unsigned128* sub_descriptor, const std::string& field,
                                          const std::string& text, std::uint8_t level) {
    Conformance_Message_List list;
    const Mxf_Descriptor* parent = sub_descriptor ? Find_Parent_Descriptor(parents, *sub_descriptor) : nullptr;
    if (Is_Audio_Descriptor(parent)) {
        // The linked track names the stream directly. Without one, the ID of the audio stream is
        // taken when there is exactly one, because with two or more the choice would be a guess;
        // Current_Id then stays empty.
        if (parent->LinkedTrackID != No_TrackID)
            list.Current_Id = std::to_string(parent->LinkedTrackID);
        else if (Count_Streams(StreamKind::Audio) == 1)
            list.Current_Id = Query_Field_By_Name_Ref(StreamKind::Audio, 0, "ID").Encode_Utf8();
    }
    // The id has to be in Current_Id before the text is added, as the list carries the id as state
    // rather than as an argument.
    list.Add_Unique(text);
    Add_Conformance_List_Messages(field, std::string(), list, level);
    // Warnings leave this counter alone, so the vocabulary mismatches of Check_MCA_Label do not
    // raise it.
    if (level == Level_Error) ++St2131_Error_Count;
}

void File_Mxf::Emit_SubDescriptor_Error(const Mxf_SubDescriptor_Parents& parents,
                                        const vosk::Unsigned128* sub_descriptor, const std::string& field,
                                        const std::string& text) {
    Emit_SubDescriptor_Message(parents, sub_descriptor, field, text, Level_Error);
}

void File_Mxf::Emit_SubDescriptor_Warning(const Mxf_SubDescriptor_Parents& parents,
                                          const vosk::Unsigned128* sub_descriptor, const std::string& field,
                                          const std::string& text) {
    Emit_SubDescriptor_Message(parents, sub_descriptor, field, text, Level_Warning);
}

// Reports against the sub-descriptor being visited. When none is set, null is passed on and the
// message carries no stream id.
void File_Mxf::Emit_Current_SubDescriptor_Error(const Mxf_SubDescriptor_Parents& parents, const std::string& field,
                                                const std::string& text) {
    Emit_SubDescriptor_Message(parents, Visited_SubDescriptor ? &*Visited_SubDescriptor : nullptr, field, text,
                               Level_Error);
}

// Keeps the TrackID rather than a stream id, so the stream is not looked up at the time of the
// call.
void File_Mxf::Defer_Track_Message(std::uint64_t offset, const std::string& field, const std::string& text,
                                   std::uint32_t track_id) {
    Deferred_Messages.push_back({offset, field, text, track_id});
}

// An empty result means that no stream can be named. TrackID 901 of a 'T' track gives
// "901-Material" in a material package and "901-Source" in a source package; other tracks of a
// source package give the bare number.
std::string File_Mxf::Build_Track_Stream_Id_Text(const Mxf_TrackKindEntry& track, bool is_source_package) const {
    if (track.Kind == 'M' || !track.Track || track.Track->TrackID == No_TrackID) return {};
    const std::string track_id = std::to_string(track.Track->TrackID);
    if (track.Kind == 'T') return track_id + (is_source_package ? "-Source" : "-Material");
    if (is_source_package) return track_id;
    // A material track names the stream of the source track its one clip takes.
    const auto sequence = Components.find(track.Track->Sequence);
    // With several components the track could draw on several source tracks, so no single id would
    // be right. One clip whose SourceTrackID is 2 gives "2", whatever the TrackID of the material
    // track itself.
    if (sequence == Components.end() || sequence->second.StructuralComponents.size() != 1) return {};
    const auto clip = Components.find(sequence->second.StructuralComponents.front());
    if (clip == Components.end() || clip->second.SourceTrackID == No_TrackID) return {};
    return std::to_string(clip->second.SourceTrackID);
}

// Returns true when the check was cut short by the classification or by the message list. In that
// case tracks may still hold 'M' entries and Current_Id still names the track being checked. On
// false, tracks holds the package's tracks without the 'M' ones.
bool File_Mxf::Check_Package_Tracks(const Mxf_Package_Track_Rules& rules, const Mxf_Package& package,
                                    std::vector<Mxf_TrackKindEntry>& tracks, std::string& kinds,
                                    Conformance_Message_List& list) {
    Mxf_Track_Classes classes = Classify_Mxf_Package_Tracks(package, list);
    // Results are handed over before the test for a stop, so the caller gets what was classified
    // even then. The entries replace the old content of tracks, while kinds is appended to and can
    // build up over several packages.
    tracks = std::move(classes.Entries);
    kinds += classes.Kinds;
    if (classes.Stopped) return true;

    const bool source = package.IsSourcePackage;
    // The stored form of 0. The length is given explicitly because the content is made of NUL
    // bytes.
    const std::string zero_origin(Origin_Size, '\0');
    std::optional<std::string> kept_origin;
    // The loop header has no increment: erasing an entry moves the next one into the same index,
    // and stepping on would skip it.
    for (std::size_t index = 0; index < tracks.size();) {
        const Mxf_TrackKindEntry& track = tracks[index];
        list.Current_Id = Build_Track_Stream_Id_Text(track, source);
        if (track.Kind == 'M') {
            if (!rules.Descriptive_Metadata_Permitted && list.Add_Unique("Descriptive Metadata is present"))
                return true;
            // The erase invalidates the track reference, so nothing may use it between here and
            // the continue. A permitted 'M' track is dropped as well, without a message.
            tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }

        const Mxf_Set_Items& items = track.Values ? *track.Values : Get_Mxf_Set_Values(track.InstanceUID);
        std::vector<Mxf_ExpectedItem> entries;
        // The expected rate is built as Frame_Rate over 1, so a rate of 25 is compared as 25/1.
        entries.push_back({Item_EditRate,
                           source ? "Track Edit Rate" : "Material Package Track Edit Rate",
                           {Make_Mxf_Rational(rules.Frame_Rate, 1)},
                           false});
        if (rules.Origin_Checked)
            entries.push_back(
                {Item_Origin, source ? "Track Origin" : "Material Package Track Origin", {zero_origin}, true});
        if (Check_Mxf_Items_Against_Expected(items, entries, list)) return true;

        // This comparison across tracks applies to source packages only; a material package gets
        // at most the zero test above.
        if (rules.Strict_Origin && source) {
            const std::string* value = Find_Mxf_Property_Value(items, Item_Origin);
            // A missing Origin counts as 0, so it agrees with tracks that state 0 and differs from
            // a track that states 5.
            const std::string& origin = value ? *value : zero_origin;
            // A first byte of 0x80 or more means a negative number: eight FF bytes are -1 and are
            // reported, while seven zero bytes and a 05 are 5 and pass. The cast is needed because
            // char may be signed. The size test comes first so that an empty value is not indexed.
            if (origin.size() != Origin_Size || static_cast<std::uint8_t>(origin[0]) >= 0x80) {
                if (list.Add_Unique("Track Origin is wrong (actual " + Format_Mxf_Value_Text(origin) +
                                    ", expected 0 or more)"))
                    return true;
            } else if (!kept_origin || *kept_origin == origin) {
                // The first well-formed Origin becomes the reference for the tracks after it; a
                // malformed or negative one does not. With 0, 0 and 5, the third track is reported
                // with 5 as the actual value and 0 as the kept one.
                kept_origin = origin;
            } else if (list.Add_Unique("Track Origin is not the same in all tracks (actual " +
                                       Format_Mxf_Value_Text(origin) + " and " + Format_Mxf_Value_Text(*kept_origin) +
                                       ")")) {
                return true;
            }
        }
        ++index;
    }
    // Without this, messages added later to the same list would carry the id of the last track.
    list.Current_Id.clear();
    return false;
}

// Compares a label with one vocabulary, then the symbol and name stored beside it with those of
// the matching entry. Findings are warnings. A label that is absent or not 16 bytes long ends the
// check silently.
void File_Mxf::Check_MCA_Label(const Mxf_SubDescriptor_Parents& parents, const vosk::Unsigned128& sub_descriptor,
                               const Mxf_Set_Items& items, std::span<const Mxf_MCA_Label_Entry> vocabulary,
                               const std::string& symbol_prefix, const std::string& set_name,
                               const std::string& wording) {
    const std::string* label = Find_Mxf_Property_Value(items, Item_MCALabelDictionaryID);
    if (!label || label->size() != 16) return;
    // The halves are read big-endian, so the version byte is the lowest byte of high. The low half
    // alone selects the entry: 0x0302020100000000 is 5.1 in the soundfield group table.
    const std::uint64_t high = Read_Be64(*label, 0);
    const std::uint64_t low = Read_Be64(*label, 8);
    const Mxf_MCA_Label_Entry* entry = nullptr;
    // The bounds differ in the last byte only, so one inclusive range test takes versions 00 to FF
    // and refuses labels with another prefix, even when their low half is in the table.
    if (high >= Labels_Register_First && high <= Labels_Register_Last)
        for (const Mxf_MCA_Label_Entry& candidate : vocabulary)
            if (candidate.Label_Low == low) entry = &candidate; // the last match wins
    // With no entry there is nothing to compare the symbol and name with, so this is the single
    // message for an unknown label.
    if (!entry) {
        Emit_SubDescriptor_Warning(parents, &sub_descriptor, set_name + " MCALabelDictionaryID",
                                   "MCALabelDictionaryID is " + wording + " (actual " + Format_Mxf_Bytes_Hex(*label) +
                                       ")");
        return;
    }
    const std::string name = entry->Name;
    const std::string vocabulary_text = " label of the MCA Label Controlled Vocabulary (actual \"";
    // An absent symbol is passed over. When present it must equal prefix plus table symbol: a
    // prefix of "sg" with the entry "51" expects "sg51".
    if (const std::string* symbol = Find_Mxf_Property_Value(items, Item_MCATagSymbol)) {
        const std::string actual = Decode_Mxf_Utf16BE_Ascii(symbol);
        const std::string expected = symbol_prefix + entry->Symbol;
        if (actual != expected)
            Emit_SubDescriptor_Warning(parents, &sub_descriptor, set_name + " MCATagSymbol",
                                       "MCATagSymbol is not the one of the " + name + vocabulary_text + actual +
                                           "\", expected \"" + expected + "\")");
    }
    const std::string actual_name = Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(items, Item_MCATagName));
    if (actual_name != name)
        Emit_SubDescriptor_Warning(parents, &sub_descriptor, set_name + " MCATagName",
                                   "MCATagName is not the one of the " + name + vocabulary_text + actual_name +
                                       "\", expected \"" + name + "\")");
}

// The ADM flag is tested first, so such a record goes to the caller's counter even if it is also
// outside the core kinds. A record that is only outside the core kinds is counted nowhere.
void File_Mxf::Count_Label_SubDescriptor_Error(const Mxf_Label_SubDescriptor_Record& record, std::uint64_t& adm_count) {
    if (record.Adm_Soundfield_Group)
        ++adm_count;
    else if (!record.Outside_Core_Kinds)
        ++MCA_Error_Count;
}

// Climbs from child to parent until a descriptor with a known package is met. For a sub-descriptor
// under a descriptor that is itself under a multiple descriptor, a package tied to the latter is
// found on the second step. A default UID means that no package was found.
vosk::Unsigned128 File_Mxf::Find_Package_Of_SubDescriptor(const vosk::Unsigned128& sub_descriptor,
                                                          const Mxf_Uid_Map& child_to_parent,
                                                          const Mxf_Uid_Map& descriptor_to_package) {
    vosk::Unsigned128 current = sub_descriptor;
    for (std::size_t step = 0; step < Package_Walk_Steps; ++step) {
        const auto parent = child_to_parent.find(current);
        if (parent == child_to_parent.end()) return {};
        // The step up comes before the package lookup, so the starting UID itself is not looked up
        // as a descriptor.
        current = parent->second;
        const auto package = descriptor_to_package.find(current);
        if (package != descriptor_to_package.end()) return package->second;
    }
    return {};
}

bool File_Mxf::Video_Stream_Matches(const std::string& format, std::uint64_t height, double frame_rate) {
    if (Count_Streams(StreamKind::Video) == 0) return false;
    const vosk::WideString& format_text = Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format");
    const vosk::WideString& height_text = Query_Field_By_Name_Ref(StreamKind::Video, 0, "Height");
    const vosk::WideString& rate_text = Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate");
    return format_text.Encode_Utf8() == format && height_text.Parse_Int64u() == height &&
           rate_text.Parse_Float64() == frame_rate;
}

// All or nothing: on false both outputs are empty, so a caller cannot mistake a partial list for
// the whole package. On true they hold the same IDs in the order first met; tracks 2, 1, 2 give
// {2, 1} and "2 1".
bool File_Mxf::Collect_Package_Track_IDs(const Mxf_Package& package, std::vector<std::uint32_t>& track_ids,
                                         std::string& text) const {
    track_ids.clear();
    text.clear();
    if (package.Tracks.empty()) return false;
    for (const vosk::Unsigned128& track_uid : package.Tracks) {
        const auto track = Tracks.find(track_uid);
        if (track == Tracks.end() || track->second.TrackID == No_TrackID) {
            track_ids.clear();
            text.clear();
            return false;
        }
        // A repeated TrackID is skipped rather than treated as a failure.
        if (std::find(track_ids.begin(), track_ids.end(), track->second.TrackID) != track_ids.end()) continue;
        track_ids.push_back(track->second.TrackID);
        if (!text.empty()) text += ' ';
        text += std::to_string(track->second.TrackID);
    }
    return true;
}

} // namespace orbicle
