// The IMF track files: which files are IMF audio or timed-text track files, the checks of a track file's single
// picture, sound, timed-text or ancillary data track, and the clip-wrapped Broadcast Wave audio rules the IMF and
// ADM audio track files share.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <string_view>

namespace orbicle {

namespace {

// These keys are compared whole with the kinds kept in Set_Key_By_InstanceUID and in the duplicate
// copies, so a changed digit makes the related checks pass over the set without a message.
constexpr std::uint64_t Kind_TimedTextDescriptor = 0x0D01010101016400;
constexpr std::uint64_t Kind_TimedTextResource = 0x0D01010101016500;

// Short keys such as this one and the eight-byte keys below go through the same lookup,
// Find_Mxf_Property_Value, so each constant must keep the form under which the item is stored.
constexpr std::uint64_t Item_QuantizationBits = 0x3D01;
constexpr std::uint64_t Item_DataEssenceCoding = 0x3E01;
constexpr std::uint64_t Item_NamespaceURI = 0x0102010501000000;
constexpr std::uint64_t Item_UCSEncoding = 0x0409050000000000;
constexpr std::uint64_t Item_MIMEMediaType = 0x0409020100000000;
constexpr std::uint64_t Item_ReferenceAudioAlignmentLevel = 0x0402010107000000;
constexpr std::uint64_t Item_ReferenceImageEditRate = 0x0402010106000000;

// The ANC data mapping: bytes 8-13 of the essence container label.

// The profile designators of the IMSC recommendations all begin with this namespace.
constexpr std::string_view Imsc_Profile_Prefix = "http://www.w3.org/ns/ttml/profile/imsc";

// Used both to recognise a track file in Has_Mxf_ST2067_2_Channel_Assignment and as the expected
// value in Check_Mxf_ST2067_2, so the two cannot drift apart.
std::string Channel_Assignment_Label() {
    return Make_Mxf_UL(0x060E2B340401010D, 0x0402021004010000);
}

std::string Timed_Text_Container_Label() {
    return Make_Mxf_UL(0x060E2B340401010A, 0x0D01030102130101);
}

std::string Wave_Clip_Wrapped_Label() {
    return Make_Mxf_UL(0x060E2B3404010101, 0x0D01030102060200);
}

// The label of a descriptor record, or nothing when it had none.
const std::string* Label_Or_Null(const vosk::Unsigned128& label, std::string& storage) {
    // The high half alone decides whether a label counts as absent; the low half is not looked at.
    if (label.High == Mxf_Label_Unset.High) return nullptr;
    // The returned pointer refers to the caller's storage, which must outlive it and must not be
    // reused for a second label while the first is still needed. This gives container labels the
    // same null-means-absent form as looked-up items.
    storage = Make_Mxf_UL(label.High, label.Low);
    return &storage;
}

std::string Hex_Or_None(const std::string* value) {
    return value ? Format_Mxf_Bytes_Hex(*value) : "none";
}

bool Is_Sound_Descriptor_Kind(std::uint64_t kind) {
    return kind == Kind_WaveDescriptor || kind == Kind_AES3Descriptor;
}

// A prefix test, so any profile designator that continues after the prefix is accepted, as is the
// bare prefix. Empty or shorter text is rejected.
bool Is_Imsc_Namespace(const std::string& text) {
    return text.size() >= Imsc_Profile_Prefix.size() &&
           text.compare(0, Imsc_Profile_Prefix.size(), Imsc_Profile_Prefix.data(), Imsc_Profile_Prefix.size()) == 0;
}

// Changes only a to z and does not depend on the locale, so "utf-8" becomes "UTF-8" while digits,
// hyphens and bytes above ASCII stay as they are. The argument is a copy, so the caller keeps its
// own spelling for the message.
std::string Upper_Ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Quoted_Or_None(const std::string& text) {
    return text.empty() ? "none" : "\"" + text + "\"";
}

} // namespace

// Looks at every sound descriptor set of the file, whether or not a package refers to it, and
// stops at the first one with the label. A sub-parser answers false without searching.
bool File_Mxf::Has_Mxf_ST2067_2_Channel_Assignment() {
    if (Is_Sub_Parser) return false;
    const std::string label = Channel_Assignment_Label();
    const auto carries = [&label](const Mxf_Set_Items& items) {
        const std::string* value = Find_Mxf_Property_Value(items, Item_ChannelAssignment);
        return value && Equal_Mxf_Values(*value, label);
    };
    // This map gives one kind per InstanceUID, so a sound descriptor that shares its InstanceUID
    // with another set may not show up here.
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID)
        if (Is_Sound_Descriptor_Kind(kind) && carries(Get_Mxf_Set_Values(uid))) return true;
    // Each further copy is judged by its own kind and its own items, which finds a sound
    // descriptor hidden behind a set of another kind with the same InstanceUID.
    for (const auto& [uid, copies] : Duplicate_InstanceUID_Items)
        for (const auto& [kind, items] : copies)
            if (Is_Sound_Descriptor_Kind(kind) && carries(items)) return true;
    return false;
}

// One sign is enough: the channel assignment label on a sound descriptor, or an IMSC namespace on
// a timed text descriptor. Timed text with another namespace does not make the file an IMF track
// file by itself.
bool File_Mxf::Is_Mxf_IMF_Track_File() {
    if (Is_Sub_Parser) return false;
    if (Has_Mxf_ST2067_2_Channel_Assignment()) return true;
    const auto imsc = [](const Mxf_Set_Items& items) {
        return Is_Imsc_Namespace(Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(items, Item_NamespaceURI)));
    };
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID)
        if (kind == Kind_TimedTextDescriptor && imsc(Get_Mxf_Set_Values(uid))) return true;
    // Same second pass as for the channel assignment: copies under a shared InstanceUID are tested
    // by their own kind.
    for (const auto& [uid, copies] : Duplicate_InstanceUID_Items)
        for (const auto& [kind, items] : copies)
            if (kind == Kind_TimedTextDescriptor && imsc(items)) return true;
    return false;
}

// Each exit returns a list, empty when nothing was found, and warnings go to the caller's list.
// The early exits are not failures: they leave the component findings as the whole result when
// there is no single track to examine.
std::optional<Conformance_Message_List> File_Mxf::Check_Mxf_ST2067_2(Conformance_Message_List& warnings) {
    // Runs before the exits below so that its findings are returned even when the track checks
    // cannot be made.
    Conformance_Message_List errors = Check_Mxf_Essence_Component(warnings, 1);
    if (Is_Sub_Parser) return errors;
    const Mxf_Top_Level_Packages top = Collect_Mxf_Top_Level_Packages();
    // The checks below describe one track of one file package, so with none or several they are
    // left out rather than applied to an arbitrary package.
    if (top.Files.size() != 1) return errors;
    const auto package = Packages.find(top.Files.front());
    if (package == Packages.end()) return errors;

    const vosk::Unsigned128 descriptor_uid = package->second.Descriptor;
    const auto descriptor = Descriptors.find(descriptor_uid);
    const std::uint64_t kind = Get_Mxf_Set_Kind(descriptor_uid);
    // Receives the messages of the classification, which are not passed on from here; only the
    // resulting track classes are used.
    Conformance_Message_List dropped;
    const Mxf_Track_Classes classes = Classify_Mxf_Package_Tracks(package->second, dropped);
    const Mxf_TrackKindEntry* track = nullptr;
    // Entries of other kinds are passed over. There is no break, so if several entries qualify the
    // last one is used.
    for (const Mxf_TrackKindEntry& entry : classes.Entries)
        if (entry.Kind == 'V' || entry.Kind == 'A' || entry.Kind == 'D') track = &entry;
    // Past this line the descriptor iterator and the track pointer may be dereferenced, and the
    // kind is known and is not that of a multiple descriptor.
    if (descriptor == Descriptors.end() || kind == 0 || kind == Kind_MultipleDescriptor || !track) return errors;
    // Both lists get the same TrackID before the track checks add anything. Without a usable
    // TrackID their Current_Id stays as it was.
    if (track->Track && track->Track->TrackID != No_TrackID) {
        errors.Current_Id = std::to_string(track->Track->TrackID);
        warnings.Current_Id = errors.Current_Id;
    }

    // Asks for the items of this kind explicitly, because an InstanceUID can have copies of
    // several kinds.
    const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(descriptor_uid, kind);
    const std::vector<vosk::Unsigned128> subs = Get_SubDescriptor_References(descriptor_uid);

    // Either sign is enough, so a sound descriptor on a track classed otherwise still gets the
    // audio checks. This block and the data block below are not exclusive.
    if (track->Kind == 'A' || Is_Sound_Descriptor_Kind(kind)) {
        Check_Mxf_Wave_Clip_Wrapped_Audio(descriptor->second, items, errors, warnings);
        const std::string expected = Channel_Assignment_Label();
        const std::string* assignment = Find_Mxf_Property_Value(items, Item_ChannelAssignment);
        if (!assignment || !Equal_Mxf_Values(*assignment, expected))
            errors.Add_Unique("Channel Assignment is not the label of SMPTE ST 2067-2 (actual " +
                              Hex_Or_None(assignment) + ", expected " + Format_Mxf_Bytes_Hex(expected) + ")");
        Check_Mxf_MCA_Track_Labels(items, subs, errors);
        // The count is a member and is not reset here; any nonzero value is condensed into one
        // message about the labels as a whole.
        if (MCA_Error_Count != 0) errors.Add_Unique("MCA Label Sub-Descriptors are not compliant with SMPTE ST 377-4");
    }

    // Kind D covers timed text and ancillary data alike; the descriptor kind chooses between the
    // two sets of rules.
    if (track->Kind == 'D') {
        std::string container_storage;
        const std::string* container = Label_Or_Null(descriptor->second.EssenceContainer, container_storage);
        if (kind == Kind_TimedTextDescriptor) {
            if (Find_Mxf_Property_Value(items, Item_DataEssenceCoding))
                errors.Add_Unique("Data Essence Coding is present");
            const std::string expected = Timed_Text_Container_Label();
            if (!container || !Equal_Mxf_Values(*container, expected))
                errors.Add_Unique("Essence Container is not Timed Text (actual " + Hex_Or_None(container) +
                                  ", expected " + Format_Mxf_Bytes_Hex(expected) + ")");
            // The decoded text is tested, so an item that decodes to nothing is reported in the
            // same way as a missing one.
            if (Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(items, Item_NamespaceURI)).empty())
                errors.Add_Unique("NamespaceURI of the Timed Text Descriptor is not present");
            const std::string encoding = Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(items, Item_UCSEncoding));
            // Letter case is ignored, so "utf-8" passes. Empty text fails and is shown as none.
            if (Upper_Ascii(encoding) != "UTF-8")
                errors.Add_Unique("UCSEncoding of the Timed Text Descriptor is not UTF-8 (actual " +
                                  Quoted_Or_None(encoding) + ")");
            for (const vosk::Unsigned128& sub : subs) {
                // The list holds references to sub-descriptors of any kind; only timed text
                // resources have a media type to judge.
                if (!Is_Mxf_Set_Of_Kind(sub, Kind_TimedTextResource)) continue;
                const std::string type = Decode_Mxf_Utf16BE_Ascii(Find_Mxf_Property_Value(
                    Get_Mxf_Set_Values_Of_Kind(sub, Kind_TimedTextResource), Item_MIMEMediaType));
                // The older font type costs a warning, image/png and font/otf pass in silence, and
                // anything else is an error, for example image/jpeg or an empty type. Unlike the
                // encoding, these names are compared with their case.
                if (type == "application/x-font-opentype")
                    warnings.Add_Unique("MIMEMediaType of a font resource is application/x-font-opentype");
                else if (type != "image/png" && type != "font/otf")
                    errors.Add_Unique("MIMEMediaType of an Ancillary Resource is not image/png or font/otf (actual " +
                                      Quoted_Or_None(type) + ")");
            }
        } else if (container && descriptor->second.EssenceContainer.Low >> 16 == Mapping_Anc &&
                   kind != Kind_AncDescriptor) {
            // Shifting the low half right by 16 bits drops its last two bytes, so
            // 0x0D01030102130101 would become 0x0D0103010213. The mapping is thus recognised
            // whatever those two bytes hold. An absent container label leads to no message here.
            errors.Add_Unique("File Descriptor of the Ancillary Data Track File is not an ANC Data Descriptor");
        }
    }
    return errors;
}

// Adds to both lists and returns nothing. The caller must have set Current_Id beforehand and must
// pass the items that belong to this descriptor.
void File_Mxf::Check_Mxf_Wave_Clip_Wrapped_Audio(const Mxf_Descriptor& descriptor, const Mxf_Set_Items& items,
                                                 Conformance_Message_List& errors, Conformance_Message_List& warnings) {
    std::string container_storage;
    const std::string* container = Label_Or_Null(descriptor.EssenceContainer, container_storage);
    const std::string expected_container = Wave_Clip_Wrapped_Label();
    if (!container || !Equal_Mxf_Values(*container, expected_container))
        errors.Add_Unique("Essence Container is not Wave Clip-Wrapped (actual " + Hex_Or_None(container) +
                          ", expected " + Format_Mxf_Bytes_Hex(expected_container) + ")");

    const auto rate_text = [](const std::string* value) {
        return value ? Format_Mxf_Value_Text(*value, true) : std::string("none");
    };
    const std::string* sampling_rate = Find_Mxf_Property_Value(items, Item_AudioSamplingRate);
    // Values are compared in encoded form, not as numbers, so a rate written as 96000/2 is not
    // taken for 48000/1.
    if (!sampling_rate ||
        (*sampling_rate != Make_Mxf_Rational(48000, 1) && *sampling_rate != Make_Mxf_Rational(96000, 1))) {
        errors.Add_Unique("Audio Sampling Rate is not 48000 or 96000 Hz (actual " + rate_text(sampling_rate) + ")");
    } else {
        // Compared only once the audio rate itself is accepted, so one bad rate does not also
        // produce a mismatch message. With 48000/1 accepted above, a Sample Rate of 96000/1 is an
        // error here.
        const std::string* sample_rate = Find_Mxf_Property_Value(items, Item_SampleRate);
        if (!sample_rate || *sample_rate != *sampling_rate)
            errors.Add_Unique("Sample Rate is not the Audio Sampling Rate (actual " + rate_text(sample_rate) +
                              ", expected " + rate_text(sampling_rate) + ")");
    }

    const std::string* quantization = Find_Mxf_Property_Value(items, Item_QuantizationBits);
    // The expected value is 24 as a four-byte big-endian integer, the bytes 00 00 00 18, so the
    // width has to match as well as the number.
    if (!quantization || *quantization != Make_Mxf_UInt_BE(24, 4))
        errors.Add_Unique("Quantization Bits is not 24 (actual " +
                          (quantization ? Format_Mxf_Value_Text(*quantization) : std::string("none")) + ")");

    // Only the presence of these two items is tested; their values are not read, and a missing one
    // never makes an error.
    if (!Find_Mxf_Property_Value(items, Item_ReferenceAudioAlignmentLevel))
        warnings.Add_Unique("Reference Audio Alignment Level is not present");
    if (!Find_Mxf_Property_Value(items, Item_ReferenceImageEditRate))
        warnings.Add_Unique("Reference Image Edit Rate is not present");
}

} // namespace orbicle
