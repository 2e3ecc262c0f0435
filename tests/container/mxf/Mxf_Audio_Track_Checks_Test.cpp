// The audio and timed-text track-file checks and the sub-descriptor checks they rely on: clip-wrapped Wave audio,
// IMF track files, the MCA labels of the file and of one sound track, the RIFF chunk and ADM sub-descriptors and
// the ADM audio track files. The set store and the records are filled directly; a hand-filled ADM document stands
// for the one an ADM parser reads.
#include "Mxf_Test_Support.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <functional>
#include <memory>
#include <optional>

namespace mxf_audio_track_checks_test {

using mxf_test::Conformance_Limit;

namespace {

using orbicle::Conformance_Message_List;
using orbicle::File_Mxf;
using orbicle::Make_Mxf_Rational;
using orbicle::Make_Mxf_UInt_BE;
using orbicle::Make_Mxf_UL;
using orbicle::Mxf_Set_Items;
using orbicle::StreamKind;

// Set kinds.
constexpr std::uint64_t Wave = 0x0D01010101014800;
constexpr std::uint64_t Aes3 = 0x0D01010101014700;
constexpr std::uint64_t Cdci = 0x0D01010101012800;
constexpr std::uint64_t Generic_Data = 0x0D01010101014300;
constexpr std::uint64_t Timed_Text = 0x0D01010101016400;
constexpr std::uint64_t Timed_Text_Resource = 0x0D01010101016500;
constexpr std::uint64_t Channel_Label = 0x0D01010101016B00;
constexpr std::uint64_t Soundfield_Label = 0x0D01010101016C00;
constexpr std::uint64_t Chunk_Definition = 0x0D0101010101810D;
constexpr std::uint64_t Chunk_References = 0x0D01010101018110;
constexpr std::uint64_t Chna = 0x0D0101010101810E;
constexpr std::uint64_t Channel_Mapping = 0x0D0101010101810F;
constexpr std::uint64_t Audio_Metadata = 0x0D01010101018111;
constexpr std::uint64_t Adm_Soundfield_Label = 0x0D01010101018112;

// Items.
constexpr std::uint64_t ChannelCount = 0x3D07;
// Items are keyed in one map by two sorts of number: the two-byte local tag, as here, or the last
// eight bytes of the item's label, as in the constants below. A test has to use the same form as
// the check that looks the item up, otherwise the item counts as absent.
constexpr std::uint64_t ChannelAssignment = 0x3D32;
constexpr std::uint64_t UCSEncoding = 0x0409050000000000;
constexpr std::uint64_t NamespaceURI = 0x0102010501000000;
constexpr std::uint64_t MIMEMediaType = 0x0409020100000000;
constexpr std::uint64_t MCALabelDictionaryID = 0x0103070101000000;
constexpr std::uint64_t MCATagSymbol = 0x0103070102000000;
constexpr std::uint64_t MCATagName = 0x0103070103000000;
constexpr std::uint64_t MCALinkID = 0x0103070105000000;
constexpr std::uint64_t SoundfieldGroupLinkID = 0x0103070106000000;
constexpr std::uint64_t MCAChannelID = 0x0103040A00000000;
constexpr std::uint64_t MCAContent = 0x0302010222000000;
constexpr std::uint64_t MCAUseClass = 0x0302010223000000;
constexpr std::uint64_t RIFFChunkStreamID = 0x0402030801000000;
constexpr std::uint64_t RIFFChunkID = 0x0402030802000000;
constexpr std::uint64_t RIFFChunkStreamIDsArray = 0x0402030806000000;
constexpr std::uint64_t NumLocalChannels = 0x0402030901000000;
constexpr std::uint64_t NumADMAudioTrackUIDs = 0x0402030902000000;
constexpr std::uint64_t ADMChannelMappingsArray = 0x0402030903000000;
constexpr std::uint64_t LocalChannelID = 0x0402030904000000;
constexpr std::uint64_t ADMAudioTrackUID = 0x0402030905000000;
constexpr std::uint64_t ADMAudioTrackChannelFormatID = 0x0402030906000000;
constexpr std::uint64_t ADMAudioPackFormatID = 0x0402030907000000;
constexpr std::uint64_t RIFFChunkStreamID_link1 = 0x0402030A01000000;
constexpr std::uint64_t RIFFChunkStreamID_link2 = 0x0402030B01000000;
constexpr std::uint64_t ADMAudioProgrammeID = 0x0402030B02000000;

// This label is kept as sixteen value bytes because it goes into an item, while the two below are
// numbers because they go into record fields. In those the low half comes first: Adm_Framework
// prints as 060E2B34.0401010D.04020210.05010000.
const std::string Assignment_2067_2 = Make_Mxf_UL(0x060E2B340401010D, 0x0402021004010000);
const vosk::Unsigned128 Adm_Framework{0x0402021005010000, 0x060E2B340401010D};
const vosk::Unsigned128 Wave_Clip{0x0D01030102060200, 0x060E2B3404010101};

// The high half is fixed, so two UIDs are equal exactly when their numbers are. Each test has to
// keep its number ranges apart; for example, the track file helper takes 901 to 906, which leaves
// 50 and 60 upwards free for descriptors and resources.
vosk::Unsigned128 Uid(std::uint64_t number) {
    return {number, 0x1000};
}

// The high half is passed first, the reverse of the member order used when a UID is written as an
// initializer list. Link items have to be built this way to compare equal to the UID they point
// at.
std::string Bytes_Of(const vosk::Unsigned128& uid) {
    return Make_Mxf_UL(uid.High, uid.Low);
}

// Expected messages that quote a link are built with the library's own UUID formatting, so the
// byte order and punctuation of the text need not be spelled out in the tests.
std::string Uuid_Text(const vosk::Unsigned128& uid) {
    return vosk::WideString().Format_Uuid(uid).Encode_Utf8();
}

// Puts a zero byte before each character, which gives big-endian UTF-16 for ASCII text only: "L"
// becomes 00 4C. A character outside ASCII would need real conversion. Empty text gives an empty
// value, which is not the same as an absent item.
std::string Utf16(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += '\0';
        out += c;
    }
    return out;
}

// A batch starts with two four-byte numbers, the count and the item size. One UID gives 00000001
// 00000010 and then its 16 bytes, 24 bytes in total; an empty list still gives the 8-byte header.
std::string Uid_Batch(const std::vector<vosk::Unsigned128>& uids) {
    std::string out = Make_Mxf_UInt_BE(uids.size(), 4) + Make_Mxf_UInt_BE(16, 4);
    for (const vosk::Unsigned128& uid : uids)
        out += Bytes_Of(uid);
    return out;
}

// Same layout as the UID batch but with four-byte items: {1} becomes 00000001 00000004 00000001.
// An empty list gives a header with count 0, which one case below extends with stray bytes.
std::string Id_Array(const std::vector<std::uint32_t>& ids) {
    std::string out = Make_Mxf_UInt_BE(ids.size(), 4) + Make_Mxf_UInt_BE(4, 4);
    for (const std::uint32_t id : ids)
        out += Make_Mxf_UInt_BE(id, 4);
    return out;
}

// A parser whose set store and records are filled by hand.
struct Sets {
    // Members are constructed in order of declaration and destroyed in reverse, so the limit and
    // the configuration exist before the parser and outlast it. Moving Parser above them would
    // break that.
    const Conformance_Limit Limit{64};
    orbicle::Analysis_Config Config;
    File_Mxf Parser;

    // The parser is given the address of this object's own Config, so helpers and setup functions
    // take a Sets by reference. A copy would hold a parser that had been attached to the
    // configuration of another object.
    Sets() { Parser.Attach_Analysis(&Config, nullptr); }

    // The kind and the items live in two maps that must have the same key, which is why they are
    // written together. A second call for the same UID replaces both, so an item added by hand has
    // to be added after this call.
    void Set(const vosk::Unsigned128& uid, std::uint64_t kind, Mxf_Set_Items items) {
        Parser.Set_Key_By_InstanceUID[uid] = kind;
        Parser.Set_Properties[uid] = std::move(items);
    }
    // Fills both views of a descriptor: the raw set (kind and items) and the parsed record, since
    // a check may read either. The type has to suit the kind; the tests pair 13 with the ADM
    // soundfield label, 14 with the chunk definition, 15 with the chunk references, 16 with the
    // ADM metadata and 17 with the CHNA.
    orbicle::Mxf_Descriptor& Descriptor(const vosk::Unsigned128& uid, std::uint64_t kind, std::uint32_t type,
                                        Mxf_Set_Items items = {}) {
        Set(uid, kind, std::move(items));
        // The record is created on first use and otherwise kept, so fields set earlier for this
        // UID survive; only Type is overwritten. The caller gets a reference and sets the
        // remaining fields through it.
        orbicle::Mxf_Descriptor& descriptor = Parser.Descriptors[uid];
        descriptor.Type = type;
        return descriptor;
    }
    // A Broadcast Wave sound descriptor, clip-wrapped.
    orbicle::Mxf_Descriptor& Sound(const vosk::Unsigned128& uid, std::uint32_t channels,
                                   std::vector<vosk::Unsigned128> subs, Mxf_Set_Items items = {}) {
        orbicle::Mxf_Descriptor& sound = Descriptor(uid, Wave, 0, std::move(items));
        sound.StreamKind = StreamKind::Audio;
        // The channel count goes into the record only. A test of a check that reads the
        // ChannelCount item has to pass that item itself.
        sound.ChannelCount = channels;
        sound.EssenceContainer = Wave_Clip;
        sound.SubDescriptors = std::move(subs);
        return sound;
    }
    // A RIFF Chunk Definition of that stream ID and chunk identifier.
    void Chunk(const vosk::Unsigned128& uid, std::uint32_t stream_id, const std::string& chunk_id) {
        // The stream ID and the chunk identifier are written as items and again as record fields,
        // so that the two views agree. A test that changes one later has to change the other too,
        // unless a mismatch is what it wants.
        orbicle::Mxf_Descriptor& definition = Descriptor(
            uid, Chunk_Definition, 14, {{RIFFChunkStreamID, Make_Mxf_UInt_BE(stream_id, 4)}, {RIFFChunkID, chunk_id}});
        definition.Generic_Stream_ID = stream_id;
        // Packs the characters into a number with the first one highest: "axml" becomes
        // 0x61786D6C. Three characters give 0x616263, which is how the short identifier appears in
        // its message. The cast to an unsigned byte keeps a character above 0x7F from being
        // sign-extended over the bytes before it.
        for (const char c : chunk_id)
            definition.Riff_Chunk_ID = definition.Riff_Chunk_ID << 8 | static_cast<std::uint8_t>(c);
    }
    // A generic stream element of that stream ID whose parser gave that format.
    void Generic_Stream(std::uint64_t offset, std::uint32_t stream_id, const std::string& format) {
        // Elements are keyed by their offset, so a second element of the same stream needs another
        // offset or it overwrites the first. The values set here are those of an element in order:
        // the expected key, and a place at the start of its partition. Tests of faults alter them
        // afterwards.
        orbicle::Mxf_GenericStreamElement& element = Parser.Parsed_Generic_Stream_Positions[offset];
        element.BodySID = stream_id;
        element.Key = 0x0D01050901000000;
        element.First_In_Partition = true;
        element.Format = format;
    }
    // "field | text" of the messages whose field begins with one of the filters, errors first.
    std::vector<std::string> Texts(const std::vector<std::string>& filters = {""}) const {
        // The default filter is the empty string, which each field name begins with, so calling
        // this without arguments returns the complete output.
        std::vector<std::string> out;
        // The list of messages is reached through a pointer that may be null; that counts as no
        // messages, so a case that expects none can compare with an empty list.
        if (!Parser.Conformance) return out;
        // The result follows the level and then the stored order, not the order of the filters.
        // Expected lists are compared element by element and have to be written in that order.
        for (std::size_t level = 0; level < orbicle::Conformance_Level_Count; ++level)
            for (const auto& message : Parser.Conformance->Merged[level])
                for (const std::string& filter : filters)
                    if (message.Field_Name.compare(0, filter.size(), filter) == 0) {
                        out.push_back(message.Field_Name + " | " + message.Text);
                        // Stops at the first filter that fits, so a message whose field begins
                        // with two of the filters is listed once.
                        break;
                    }
        return out;
    }
};

// Drops the ID kept beside each text. Tests that care which track a message belongs to read Items
// directly.
std::vector<std::string> Texts_Of(const Conformance_Message_List& list) {
    std::vector<std::string> out;
    for (const auto& [text, id] : list.Items)
        out.push_back(text);
    return out;
}

// Compares whole texts, not parts. A text expected to be absent must therefore be spelled exactly
// as the check would build it, including the "(actual ...)" part, or its absence proves nothing.
bool Has_Text(const Conformance_Message_List& list, const std::string& text) {
    const std::vector<std::string> texts = Texts_Of(list);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The header metadata of a track file: Preface, Content Storage, Essence Container Data and one top-level file
// package with one track (kind letter 'A' or 'D', TrackID 2) described by the descriptor given.
void Make_Track_File(Sets& sets, char track_kind, const vosk::Unsigned128& descriptor) {
    // Builds the chain that leads from the Preface through the Content Storage and the package to
    // its track and sequence. The descriptor is only linked by its UID, so the caller has to put
    // the descriptor itself into the store.
    File_Mxf& parser = sets.Parser;
    const vosk::Unsigned128 preface = Uid(901), storage = Uid(902), data = Uid(903), package = Uid(904),
                            track = Uid(905), sequence = Uid(906);
    // The same 32 bytes go into the Essence Container Data and into the package. This equality is
    // what ties the two together and makes the package the one that describes the essence in the
    // file.
    const std::string package_uid = std::string(32, '\x07');
    parser.Preface_InstanceUID = preface;
    parser.Prefaces[preface].ContentStorage = storage;
    parser.ContentStorages[storage].Packages = {package};
    sets.Set(storage, 0x0D01010101011800, {{0x1902, Uid_Batch({data})}});
    sets.Set(data, 0x0D01010101012300, {{0x2701, package_uid}});
    sets.Set(package, 0x0D01010101013700, {{0x4401, package_uid}});
    parser.Packages[package].IsSourcePackage = true;
    parser.Packages[package].Descriptor = descriptor;
    parser.Packages[package].Tracks = {track};
    // The track number is written as an item and, two lines down, into the record. The value 2
    // returns as the text "2" in the ID of messages tied to this track.
    sets.Set(track, 0x0D01010101013B00, {{0x4801, Make_Mxf_UInt_BE(2, 4)}});
    parser.Tracks[track].Sequence = sequence;
    parser.Tracks[track].TrackID = 2;
    // The data definition of the sequence tells sound from data. Only 'A' gives sound; any other
    // letter falls to the data label, so a picture track would need a branch of its own.
    sets.Set(sequence, 0x0D01010101010F00,
             {{0x0201, Make_Mxf_UL(0x060E2B3404010101, track_kind == 'A' ? 0x0103020202000000 : 0x0103020203000000)}});
}

// Expected lists are compared whole, so an extra message fails a case as well as a missing one. In
// the second case 24 is stored in two bytes instead of four, which is why the message says it is
// not 24 and yet prints "actual 24": the length of the item counts along with its value. An unset
// container label and a missing item both print as "none".
TEST(MxfAudioTrackChecks, WaveClipWrappedAudio) {
    const std::string rate_48k = Make_Mxf_Rational(48000, 1);
    const std::string level = "\x01";
    const std::string edit_rate = Make_Mxf_Rational(25, 1);
    const struct {
        vosk::Unsigned128 Container;
        Mxf_Set_Items Items;
        std::vector<std::string> Errors;
        std::vector<std::string> Warnings;
    } cases[] = {
        // Version byte 7 differs: accepted; everything in order.
        {{0x0D01030102060200, 0x060E2B3404010105},
         {{0x3D03, rate_48k},
          {0x3001, rate_48k},
          {0x3D01, Make_Mxf_UInt_BE(24, 4)},
          {0x0402010107000000, level},
          {0x0402010106000000, edit_rate}},
         {},
         {}},
        // Frame-wrapped; the edit rate as Sample Rate; no reference items.
        {{0x0D01030102060100, 0x060E2B3404010101},
         {{0x3D03, rate_48k}, {0x3001, edit_rate}, {0x3D01, Make_Mxf_UInt_BE(24, 2)}},
         {"Essence Container is not Wave Clip-Wrapped (actual 060E2B34.04010101.0D010301.02060100, expected "
          "060E2B34.04010101.0D010301.02060200)",
          "Sample Rate is not the Audio Sampling Rate (actual 25/1, expected 48000/1)",
          "Quantization Bits is not 24 (actual 24)"},
         {"Reference Audio Alignment Level is not present", "Reference Image Edit Rate is not present"}},
        // 44.1 kHz: no Sample Rate comparison; 96000/2 is not reduced.
        {Wave_Clip,
         {{0x3D03, Make_Mxf_Rational(44100, 1)},
          {0x3D01, Make_Mxf_UInt_BE(24, 4)},
          {0x0402010107000000, level},
          {0x0402010106000000, edit_rate}},
         {"Audio Sampling Rate is not 48000 or 96000 Hz (actual 44100/1)"},
         {}},
        {Wave_Clip,
         {{0x3D03, Make_Mxf_Rational(96000, 2)}, {0x0402010107000000, level}, {0x0402010106000000, edit_rate}},
         {"Audio Sampling Rate is not 48000 or 96000 Hz (actual 96000/2)", "Quantization Bits is not 24 (actual none)"},
         {}},
        {orbicle::Mxf_Label_Unset,
         {{0x3D03, rate_48k},
          {0x3D01, Make_Mxf_UInt_BE(24, 4)},
          {0x0402010107000000, level},
          {0x0402010106000000, edit_rate}},
         {"Essence Container is not Wave Clip-Wrapped (actual none, expected 060E2B34.04010101.0D010301.02060200)",
          "Sample Rate is not the Audio Sampling Rate (actual none, expected 48000/1)"},
         {}},
    };
    for (const auto& c : cases) {
        // The check gets the descriptor and the items as arguments, so a bare parser is enough
        // here: no set store is filled and no configuration is attached. A new one per case keeps
        // the cases independent.
        File_Mxf parser;
        orbicle::Mxf_Descriptor descriptor;
        descriptor.EssenceContainer = c.Container;
        Conformance_Message_List errors, warnings;
        parser.Check_Mxf_Wave_Clip_Wrapped_Audio(descriptor, c.Items, errors, warnings);
        EXPECT_EQ(Texts_Of(errors), c.Errors) << c.Container.Low;
        EXPECT_EQ(Texts_Of(warnings), c.Warnings) << c.Container.Low;
    }
}

// Each row fixes one condition. A label of version 0A is accepted like one of version 0D, a label
// with other final bytes is not, and the right label on a picture descriptor does not count. Timed
// text is recognised by its namespace alone, so there the two answers differ.
TEST(MxfAudioTrackChecks, ImfTrackFileDetection) {
    // The last row cuts this text to 37 characters, which ends it in "/profile/ims". It then lacks
    // the "c1" of the profile name, and a near match like that must not make the file an IMF track
    // file.
    const std::string imsc_text = "http://www.w3.org/ns/ttml/profile/imsc1/text";
    const struct {
        std::uint64_t Kind;
        std::uint64_t Item;
        std::string Value;
        bool Assignment;
        bool Imf;
    } cases[] = {
        {Wave, ChannelAssignment, Make_Mxf_UL(0x060E2B340401010A, 0x0402021004010000), true, true},
        {Aes3, ChannelAssignment, Assignment_2067_2, true, true},
        {Aes3, ChannelAssignment, Make_Mxf_UL(0x060E2B340401010D, 0x0402021005010000), false, false},
        {Cdci, ChannelAssignment, Assignment_2067_2, false, false},
        {Timed_Text, NamespaceURI, Utf16(imsc_text), false, true},
        {Timed_Text, NamespaceURI, Utf16(imsc_text.substr(0, 37)), false, false},
    };
    for (const auto& c : cases) {
        Sets sets;
        sets.Set(Uid(1), c.Kind, {{c.Item, c.Value}});
        EXPECT_EQ(sets.Parser.Has_Mxf_ST2067_2_Channel_Assignment(), c.Assignment) << c.Kind;
        EXPECT_EQ(sets.Parser.Is_Mxf_IMF_Track_File(), c.Imf) << c.Kind;
        // A set of the same InstanceUID read again under another kind counts too.
        Sets copies;
        // The main store holds a picture set without items, which gives no sign of an IMF file.
        // The expected answer can thus only come from the duplicate, and the negative rows show
        // that a duplicate is held to the same conditions.
        copies.Set(Uid(1), Cdci, {});
        copies.Parser.Duplicate_InstanceUID_Items[Uid(1)][c.Kind] = {{c.Item, c.Value}};
        EXPECT_EQ(copies.Parser.Is_Mxf_IMF_Track_File(), c.Imf) << c.Kind;
    }
}

TEST(MxfAudioTrackChecks, Imf2067TrackFiles) {
    // These texts are named because they serve both ways: a case lists them as present or as
    // absent, and the loop at the end picks out two of them to test the track ID. The label
    // printed as expected has version 0D, though the first case passes with version 0A.
    const std::string none = "Channel Assignment is not the label of SMPTE ST 2067-2 (actual none, expected "
                             "060E2B34.0401010D.04020210.04010000)";
    const std::string ucs_16 = "UCSEncoding of the Timed Text Descriptor is not UTF-8 (actual \"UTF-16\")";
    const std::string anc = "File Descriptor of the Ancillary Data Track File is not an ANC Data Descriptor";
    const std::string jpeg =
        "MIMEMediaType of an Ancillary Resource is not image/png or font/otf (actual \"image/jpeg\")";
    const std::string no_type = "MIMEMediaType of an Ancillary Resource is not image/png or font/otf (actual none)";
    const std::string font = "MIMEMediaType of a font resource is application/x-font-opentype";
    // The two container labels share their high half and differ in the low one. Using the second
    // with a Timed Text Descriptor produces the container error without touching any other item.
    const vosk::Unsigned128 tt_container{0x0D01030102130101, 0x060E2B340401010A};
    const vosk::Unsigned128 anc_container{0x0D010301020E0000, 0x060E2B340401010A};
    const struct {
        char Track;
        std::uint64_t Kind;
        vosk::Unsigned128 Container;
        Mxf_Set_Items Items;
        std::vector<std::string> Resource_Types; // one timed-text resource each ("" no MIMEMediaType)
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    } cases[] = {
        {'A',
         Wave,
         Wave_Clip,
         {{ChannelAssignment, Make_Mxf_UL(0x060E2B340401010A, 0x0402021004010000)}},
         {},
         {},
         {none}},
        {'A', Wave, Wave_Clip, {}, {}, {none}, {}},
        {'D',
         Timed_Text,
         tt_container,
         {{UCSEncoding, Utf16("utf-8")}, {NamespaceURI, Utf16("x")}},
         {},
         {},
         {ucs_16, anc, "NamespaceURI of the Timed Text Descriptor is not present"}},
        {'D', Timed_Text, tt_container, {{UCSEncoding, Utf16("UTF-8")}}, {""}, {no_type}, {ucs_16}},
        {'D',
         Timed_Text,
         anc_container,
         {{UCSEncoding, Utf16("UTF-16")}},
         {"application/x-font-opentype", "image/jpeg", "font/otf"},
         {ucs_16, jpeg, "NamespaceURI of the Timed Text Descriptor is not present",
          "Essence Container is not Timed Text (actual 060E2B34.0401010A.0D010301.020E0000, expected "
          "060E2B34.0401010A.0D010301.02130101)"},
         {anc}},
        {'D', Generic_Data, anc_container, {}, {}, {anc}, {}},
    };
    for (const auto& c : cases) {
        Sets sets;
        const vosk::Unsigned128 descriptor_uid = Uid(50);
        orbicle::Mxf_Descriptor& descriptor = sets.Descriptor(descriptor_uid, c.Kind, 0, c.Items);
        descriptor.EssenceContainer = c.Container;
        for (std::size_t i = 0; i < c.Resource_Types.size(); ++i) {
            // The sub-descriptor list and the store must use the same UID, otherwise the resource
            // is in the file but not reachable from its descriptor.
            descriptor.SubDescriptors.push_back(Uid(60 + i));
            Mxf_Set_Items resource;
            // An empty string in the table means that the item is left out, not that it is present
            // and empty; the matching message therefore says "actual none".
            if (!c.Resource_Types[i].empty()) resource[MIMEMediaType] = Utf16(c.Resource_Types[i]);
            sets.Set(Uid(60 + i), Timed_Text_Resource, resource);
        }
        Make_Track_File(sets, c.Track, descriptor_uid);
        Conformance_Message_List warnings;
        const std::optional<Conformance_Message_List> errors = sets.Parser.Check_Mxf_ST2067_2(warnings);
        // The result is optional, and it is dereferenced below, so the test has to stop here if
        // there is none. Each case of the table is one the check applies to, including those
        // without any error text to find.
        ASSERT_TRUE(errors);
        for (const std::string& text : c.Present)
            EXPECT_TRUE(Has_Text(*errors, text)) << text;
        for (const std::string& text : c.Absent)
            EXPECT_FALSE(Has_Text(*errors, text)) << text;
        // The font warning is expected by the number of resources, which works because the one
        // case with more than one resource is also the one that has the type in question. A new
        // case with several resources but without that type needs another condition here.
        EXPECT_EQ(Has_Text(warnings, font), c.Resource_Types.size() > 1) << c.Kind;
        for (const auto& [text, id] : errors->Items)
            if (text == none || text == ucs_16) {
                EXPECT_EQ(id, "2"); // tied to the track
            }
    }
}

// The cases call the check with the items and the sub-descriptor list directly; only the labels
// themselves are in the store. In the second case neither label has a channel ID and both count
// for channel 1. Channel 2 then has none, yet a single message is expected, for the first channel
// at fault.
TEST(MxfAudioTrackChecks, LabelsOfOneSoundTrack) {
    const vosk::Unsigned128 link = Uid(77);
    const Mxf_Set_Items full_group{{MCALinkID, Bytes_Of(link)}, {MCATagName, Utf16("5.1")}, {0x0302010220000000, "x"},
                                   {0x0302010221000000, "x"},   {0x0105100000000000, "x"},  {0x0105110000000000, "x"}};
    // This label links to the group through the same UID that the group has as its MCALinkID, and
    // it has no channel ID, so it counts for channel 1.
    const Mxf_Set_Items channel{{SoundfieldGroupLinkID, Bytes_Of(link)}, {MCATagName, Utf16("L")}};
    // Faulty in two ways at once: it links to 78 while the group is 77, and it has no tag name.
    // Its channel ID of 2 leaves channel 3 of the third case as the one without a label.
    Mxf_Set_Items stray_channel{{SoundfieldGroupLinkID, Bytes_Of(Uid(78))}, {MCAChannelID, Make_Mxf_UInt_BE(2, 4)}};
    Mxf_Set_Items group_without_title = full_group;
    // Removing this one item from the complete group makes the missing title the only fault of the
    // group label.
    group_without_title.erase(0x0105100000000000);
    const struct {
        std::uint32_t Channels; // 0: no ChannelCount item
        std::vector<Mxf_Set_Items> Channel_Labels;
        std::vector<Mxf_Set_Items> Soundfield_Labels;
        std::vector<std::string> Expected;
    } cases[] = {
        {0, {}, {}, {"SoundfieldGroupLabelSubDescriptor count is not 1 (actual 0)"}},
        {2,
         {channel, channel},
         {full_group},
         {"Audio channel is not associated with one AudioChannelLabelSubDescriptor (actual 2 for channel 1)"}},
        {3,
         {channel, stray_channel},
         {group_without_title},
         {"AudioChannelLabelSubDescriptor count is not the Channel Count (actual 2, expected 3)",
          "AudioChannelLabelSubDescriptor does not reference the SoundfieldGroupLabelSubDescriptor",
          "MCATagName of an AudioChannelLabelSubDescriptor is not present",
          "Audio channel is not associated with one AudioChannelLabelSubDescriptor (actual 0 for channel 3)",
          "MCATitle of the SoundfieldGroupLabelSubDescriptor is not present"}},
    };
    for (const auto& c : cases) {
        Sets sets;
        std::vector<vosk::Unsigned128> subs;
        for (const Mxf_Set_Items& items : c.Channel_Labels) {
            // The argument is evaluated before the element is appended, so the first label gets 10
            // and the next 11. The soundfield labels below continue the same count, which keeps
            // their UIDs apart from those of the channel labels.
            subs.push_back(Uid(10 + subs.size()));
            sets.Set(subs.back(), Channel_Label, items);
        }
        for (const Mxf_Set_Items& items : c.Soundfield_Labels) {
            subs.push_back(Uid(10 + subs.size()));
            sets.Set(subs.back(), Soundfield_Label, items);
        }
        // With no labels the list gets UID 5, which is not in the store. The check has to pass
        // over such an entry, and the first case then reports a count of 0 for the soundfield
        // group label.
        subs.push_back(subs.empty() ? Uid(5) : subs.front()); // listed twice: taken once
        Mxf_Set_Items descriptor;
        // A count of 0 in the table leaves the item out. The first case expects no message about
        // the number of channel labels, since there is no count to compare with.
        if (c.Channels) descriptor[ChannelCount] = Make_Mxf_UInt_BE(c.Channels, 4);
        Conformance_Message_List list;
        sets.Parser.Check_Mxf_MCA_Track_Labels(descriptor, subs, list);
        EXPECT_EQ(Texts_Of(list), c.Expected) << c.Channels;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The MCA labels of the file

// A label of that kind with its items; with a package, listed by that package's sound descriptor.
void Label(Sets& sets, std::uint64_t number, std::uint64_t kind, Mxf_Set_Items items, std::uint64_t package = 0) {
    // Puts the label into the store first and links it second. Further calls with the same package
    // number append to the same descriptor, which is how one package comes to hold several labels.
    sets.Set(Uid(number), kind, std::move(items));
    if (!package) return;
    // The descriptor's UID is the package number plus one, so package 500 uses 501 as well.
    // Package numbers therefore have to be at least two apart and clear of the label numbers.
    const vosk::Unsigned128 descriptor = Uid(package + 1);
    sets.Parser.Packages[Uid(package)].IsSourcePackage = true;
    sets.Parser.Packages[Uid(package)].Descriptor = descriptor;
    sets.Parser.Descriptors[descriptor].SubDescriptors.push_back(Uid(number));
}

TEST(MxfAudioTrackChecks, LabelsOfTheFile) {
    const auto symbol = [](const char* text) { return Mxf_Set_Items{{MCATagSymbol, Utf16(text)}}; };
    const auto linked = [](std::uint64_t link_number) {
        return Mxf_Set_Items{{MCALinkID, Bytes_Of(Uid(link_number))}};
    };
    // Gives the channel's end of a link, while the lambda above gives the group's end. The numbers
    // passed to both are link values such as 101, not the UIDs under which the labels are stored.
    const auto channel_to = [](std::uint64_t link_number) {
        return Mxf_Set_Items{{SoundfieldGroupLinkID, Bytes_Of(Uid(link_number))}};
    };
    const auto content = [](const char* content_symbol, const char* use_class) {
        return Mxf_Set_Items{{MCAContent, Utf16(content_symbol)}, {MCAUseClass, Utf16(use_class)}};
    };
    const struct {
        const char* Name;
        std::function<void(Sets&)> Setup;
        std::vector<std::string> Fields;
        std::vector<std::string> Expected;
    } cases[] = {
        {"three labels without link",
         [](Sets& s) {
             // Labels with the same fault are merged into one message that states the number of
             // sets. The next case has a single label and expects the text without a number.
             for (std::uint64_t n = 1; n <= 3; ++n)
                 Label(s, n, Channel_Label, {});
         },
         {"MXF MCA MCALinkID"},
         {"MXF MCA MCALinkID | MCALinkID is not present (actual 3 sets)"}},
        {"one label without link",
         [](Sets& s) { Label(s, 1, Soundfield_Label, {}); },
         {"MXF MCA MCALinkID"},
         {"MXF MCA MCALinkID | MCALinkID is not present"}},
        {"link sizes",
         [](Sets& s) {
             // Two labels have 12 bytes and one has 20, and the message is expected to list "12,
             // 20": equal sizes are named once.
             Label(s, 1, Channel_Label, {{MCALinkID, std::string(12, 'a')}});
             Label(s, 2, Channel_Label, {{MCALinkID, std::string(12, 'b')}});
             Label(s, 3, Channel_Label, {{MCALinkID, std::string(20, 'c')}});
         },
         {"MXF MCA MCALinkID"},
         {"MXF MCA MCALinkID | MCALinkID is not 16 bytes (actual 12, 20 bytes)"}},
        {"tag symbols",
         [&](Sets& s) {
             // The bounds are tried from both sides. "ab12" and "Zz9" pass; "1abc" starts with a
             // digit, "a" is one character short and "abcdefghi" has nine characters where eight
             // are allowed.
             Label(s, 1, Channel_Label, symbol("ab12"));
             Label(s, 2, Channel_Label, symbol("1abc"));
             Label(s, 3, Channel_Label, symbol("a"));
             Label(s, 4, Channel_Label, symbol("abcdefghi"));
             Label(s, 5, Channel_Label, symbol("Zz9"));
         },
         {"MXF MCA MCATagSymbol"},
         {"MXF MCA MCATagSymbol | MCATagSymbol does not have 2 to 8 alphanumeric characters starting with an alpha "
          "character (actual \"1abc\", \"a\", \"abcdefghi\")"}},
        {"channel IDs",
         [](Sets& s) {
             // 65537 is 0x00010001, so its low 16 bits are 1. It is expected to be reported as
             // used twice, printed in full, but not as lying outside the two channels; only 3 is.
             Label(s, 1, Channel_Label, {{MCAChannelID, Make_Mxf_UInt_BE(65537, 4)}});
             Label(s, 2, Channel_Label, {{MCAChannelID, Make_Mxf_UInt_BE(3, 4)}});
             Label(s, 3, Channel_Label, {{MCAChannelID, Make_Mxf_UInt_BE(65537, 4)}});
             // Both parts of this record are needed: the count gives the range for the channel
             // IDs, and the list says which labels share a sound track and so may not share an ID.
             orbicle::Mxf_Descriptor& sound = s.Parser.Descriptors[Uid(20)];
             sound.ChannelCount = 2;
             sound.SubDescriptors = {Uid(1), Uid(2), Uid(3)};
         },
         {"MXF MCA MCAChannelID"},
         {"MXF MCA MCAChannelID | MCAChannelID is used by more than one Audio Channel Label Sub-Descriptor of the "
          "Sound Track (actual 65537)",
          "MXF MCA MCAChannelID | MCAChannelID is not a channel of the Sound Track (actual 3 for 2 channels)"}},
        {"links to soundfield groups",
         [&](Sets& s) {
             // Group 101 belongs to package 500 and group 102 to package 600. The channels are all
             // in package 500, so the link to 102 finds a group but in the wrong package, the link
             // to 109 finds none, and the link to 101 is in order. The two faults have separate
             // texts.
             Label(s, 1, Soundfield_Label, linked(101), 500);
             Label(s, 2, Soundfield_Label, linked(102), 600);
             Label(s, 3, Channel_Label, channel_to(102), 500); // of the other package
             Label(s, 4, Channel_Label, channel_to(109), 500); // of no label
             Label(s, 5, Channel_Label, channel_to(101), 500);
         },
         {"MXF MCA SoundfieldGroupLinkID"},
         {"MXF MCA SoundfieldGroupLinkID | SoundfieldGroupLinkID is not the MCALinkID of a Soundfield Group Label "
          "Sub-Descriptor (actual " +
              Uuid_Text(Uid(109)) + ")",
          "MXF MCA SoundfieldGroupLinkID | SoundfieldGroupLinkID is the MCALinkID of a Soundfield Group Label "
          "Sub-Descriptor of another File Package (actual " +
              Uuid_Text(Uid(102)) + ")"}},
        {"content vocabulary",
         [&](Sets& s) {
             // "x-ab" is accepted as a private symbol, while nothing after the prefix or five
             // characters after it is not. DX and FCMP are each accepted alone but not together.
             // For "ABC" only the unknown class is reported, not the pair as well.
             Label(s, 1, Channel_Label, content("x-ab", "SMPL"));
             Label(s, 2, Channel_Label, content("x-", "SMPL"));
             Label(s, 3, Channel_Label, content("x-abcde", "SMPL"));
             Label(s, 4, Channel_Label, content("DX", "FCMP"));
             Label(s, 5, Channel_Label, content("DX", "SMPL"));
             Label(s, 6, Channel_Label, content("PRM", "ABC"));
         },
         {"MXF MCA MCAContent", "MXF MCA MCAUseClass"},
         {"MXF MCA MCAContent | MCAContent is not in the controlled vocabulary (actual \"x-\", \"x-abcde\")",
          "MXF MCA MCAUseClass | MCAUseClass is not in the controlled vocabulary (actual \"ABC\")",
          "MXF MCA MCAUseClass | MCAUseClass is not a valid one for the MCAContent (actual DX/FCMP)"}},
        {"pairs and languages",
         [](Sets& s) {
             // Each label has one half of something that needs its other half. The partition text
             // is expected twice because labels 2 and 3 are of different kinds, and the ADM
             // soundfield label is not merged with the core one. Label 4 has two language items
             // without the main one and yields a single message.
             Label(s, 1, Channel_Label, {{MCAContent, Utf16("PRM")}});
             Label(s, 2, Channel_Label, {{0x0104010500000000, Utf16("FL")}});
             Label(s, 3, Adm_Soundfield_Label, {{0x0104010600000000, Utf16("1")}});
             Label(s, 4, Channel_Label, {{0x0301010203150000, std::string(4, '\0')}, {0x0302010226000000, Utf16("x")}});
             Label(s, 5, Channel_Label, {{0x0302010228000000, Utf16("x")}});
         },
         {"MXF MCA MCAContent", "MXF MCA MCAPartitionNumber", "MXF MCA RFC5646"},
         {"MXF MCA MCAContent | MCAContent and MCAUseClass are not both present",
          "MXF MCA MCAPartitionNumber | MCAPartitionKind and MCAPartitionNumber are not both present",
          "MXF MCA RFC5646SpokenLanguage | RFC5646AdditionalSpokenLanguages or MCASpokenLanguageAttribute is present "
          "without RFC5646SpokenLanguage",
          "MXF MCA RFC5646AdditionalSpokenLanguages | MCAAdditionalLanguageAttributes is present without "
          "RFC5646AdditionalSpokenLanguages",
          "MXF MCA MCAPartitionNumber | MCAPartitionKind and MCAPartitionNumber are not both present"}},
        {"groups nothing links to",
         [&](Sets& s) {
             // The first group and the group of groups have nothing that links to them and are
             // reported. Label 4 is not, because the channel label links to its 103. The ADM
             // soundfield label is unreferenced too, but the expected list has no message for it.
             Label(s, 1, Soundfield_Label, linked(101), 500);
             Label(s, 2, Adm_Soundfield_Label, linked(102), 500);
             Label(s, 3, 0x0D01010101016D00, linked(201), 500);
             Label(s, 4, Soundfield_Label, linked(103), 500);
             Label(s, 5, Channel_Label, channel_to(103), 500);
         },
         {"MXF MCA SoundfieldGroupLabelSubDescriptor", "MXF MCA GroupOfSoundfieldGroupsLabelSubDescriptor"},
         {"MXF MCA SoundfieldGroupLabelSubDescriptor | Soundfield Group Label Sub-Descriptor is not referenced by an "
          "Audio Channel Label Sub-Descriptor of the File Package",
          "MXF MCA GroupOfSoundfieldGroupsLabelSubDescriptor | Group Of Soundfield Groups Label Sub-Descriptor is not "
          "referenced by a Soundfield Group Label Sub-Descriptor of the File Package"}},
    };
    for (const auto& c : cases) {
        Sets sets;
        c.Setup(sets);
        sets.Parser.Check_Mxf_MCA_Labels();
        EXPECT_EQ(sets.Texts(c.Fields), c.Expected) << c.Name;
    }
}

// Tells the two counters apart: three missing items plus one missing reference make 4 for each
// kind. If both kinds went to the same counter, it would read 8 and the other 0.
TEST(MxfAudioTrackChecks, FaultyLabelsAreCountedByKind) {
    Sets sets;
    Label(sets, 1, Channel_Label, {});        // core kind
    Label(sets, 2, Adm_Soundfield_Label, {}); // ADM
    Label(sets, 3, 0x0D01010101017C00, {});   // IAB: counted nowhere
    sets.Parser.Check_Mxf_MCA_Labels();
    // Each is at fault for its three missing items and for being referenced by no File Package.
    EXPECT_EQ(sets.Parser.MCA_Error_Count, 4u);
    EXPECT_EQ(sets.Parser.St2131_Error_Count, 4u);
}

// ---------------------------------------------------------------------------------------------------------------
// RIFF chunk and ADM sub-descriptors

TEST(MxfAudioTrackChecks, RiffChunkAndAdmSubDescriptors) {
    // Declared before the table because a case keeps its address, so it has to live until the loop
    // has run. Each audioTrackUID maps to the track, channel and pack references that the ADM
    // metadata gives for it.
    orbicle::Adm_Document_Ids document;
    document.Track_Uid_Refs["ATU_00000001"] = {"AT_00010001_01", "AC_00010001", "AP_00010001"};
    // A sound descriptor with a CHNA of those mappings (LocalChannelID, audioTrackUID, trackRef, packRef).
    struct Mapping {
        std::uint32_t Channel;
        const char* Track_Uid;
        const char* Track_Ref;
        const char* Pack_Ref; // null: absent
    };
    // Builds a two-channel sound descriptor that lists the CHNA, and the CHNA with one set per
    // mapping. The number of track UIDs is taken from the list, so it fits by construction,
    // whereas the number of local channels is passed in and can be tested.
    const auto chna = [](Sets& s, std::uint16_t local_channels, const std::vector<Mapping>& mappings) {
        s.Sound(Uid(1), 2, {Uid(2)});
        // The reference to this record stays in use while the mappings are added. That works
        // because adding a mapping goes through Set, which touches the two set maps but not the
        // map of descriptors.
        orbicle::Mxf_Descriptor& chna_record =
            s.Descriptor(Uid(2), Chna, 17,
                         {{NumLocalChannels, Make_Mxf_UInt_BE(local_channels, 2)},
                          {NumADMAudioTrackUIDs, Make_Mxf_UInt_BE(mappings.size(), 2)},
                          {ADMChannelMappingsArray, "x"}});
        for (std::size_t i = 0; i < mappings.size(); ++i) {
            Mxf_Set_Items items{{LocalChannelID, Make_Mxf_UInt_BE(mappings[i].Channel, 4)},
                                {ADMAudioTrackUID, Utf16(mappings[i].Track_Uid)},
                                {ADMAudioTrackChannelFormatID, Utf16(mappings[i].Track_Ref)}};
            // A null pointer leaves the item out, which is allowed, while an empty string stores
            // an item without content, which is reported as empty. The third mapping of the
            // "channel mappings" case relies on this difference.
            if (mappings[i].Pack_Ref) items[ADMAudioPackFormatID] = Utf16(mappings[i].Pack_Ref);
            s.Set(Uid(30 + i), Channel_Mapping, items);
            // The mappings are reached through this list in the record, in the order of the table.
            // Storing the sets alone would leave them unconnected to the CHNA.
            chna_record.Adm_Channel_Mappings.push_back(Uid(30 + i));
        }
    };
    const auto adm_soundfield = [](Sets& s, Mxf_Set_Items items) {
        s.Descriptor(Uid(9), Adm_Soundfield_Label, 13, std::move(items));
    };
    // The dictionary ID decides which tag name a label must have. With this one "5.1" is accepted,
    // and with the one below the name has to be "ADM".
    const std::string five_one = Make_Mxf_UL(0x060E2B340401010D, 0x0302020100000000);
    const std::string adm_label = Make_Mxf_UL(0x060E2B340401010D, 0x0302022300000000);
    // Contains the field name as well as the text. The two cases that use it have an empty filter,
    // so they also show that nothing else is reported.
    const std::string no_label = "MXF ADMSoundfieldGroupLabelSubDescriptor | No ADMSoundfieldGroupLabelSubDescriptor "
                                 "despite the Audio Labeling Framework for ADM-described Content in the Channel "
                                 "Assignment";
    const struct {
        const char* Name;
        std::function<void(Sets&)> Setup;
        const orbicle::Adm_Document_Ids* Document;
        // A prefix of the field names, not a complete one. It limits a case to the messages it is
        // about, since its bare set-up may raise others; with an empty prefix the expected list
        // must cover the entire output.
        std::string Field;
        std::vector<std::string> Expected;
    } cases[] = {
        {"nothing to check", [](Sets& s) { s.Sound(Uid(1), 2, {}); }, nullptr, "", {}},
        {"framework without label",
         [](Sets& s) { s.Sound(Uid(1), 2, {}).ChannelAssignment = Adm_Framework; },
         nullptr,
         "",
         {no_label}},
        {"framework label of version 5",
         [](Sets& s) {
             // Differs from the framework label above only in the version byte, 05 instead of 0D,
             // and has to give the same message. A plain comparison of the full sixteen bytes
             // would miss it.
             s.Sound(Uid(1), 2, {}).ChannelAssignment = {0x0402021005010000, 0x060E2B3404010105};
         },
         nullptr,
         "",
         {no_label}},
        {"one stream ID twice",
         [](Sets& s) {
             s.Chunk(Uid(2), 5, "axml");
             s.Chunk(Uid(3), 5, "bxml");
         },
         nullptr,
         "MXF RIFFChunkDefinitionSubDescriptor RIFFChunkStreamID",
         {"MXF RIFFChunkDefinitionSubDescriptor RIFFChunkStreamID | RIFFChunkStreamID is the one of another "
          "RIFFChunkDefinitionSubDescriptor (actual 5)"}},
        {"chunk identifiers",
         [](Sets& s) {
             // "axml" is in order. "JUNK" has the right length but is not a permitted chunk, and
             // "abc" is too short, so it is shown as the hexadecimal 616263 instead of as text.
             s.Chunk(Uid(2), 1, "axml");
             s.Chunk(Uid(3), 2, "JUNK");
             s.Chunk(Uid(4), 3, "abc");
         },
         nullptr,
         "MXF RIFFChunkDefinitionSubDescriptor RIFFChunkID",
         {"MXF RIFFChunkDefinitionSubDescriptor RIFFChunkID | RIFF Chunk \"JUNK\" is not permitted",
          "MXF RIFFChunkDefinitionSubDescriptor RIFFChunkID | RIFFChunkID is not 4 ISO 7 characters (actual 616263)"}},
        {"adjacent partitions, one stream in two",
         [](Sets& s) {
             s.Chunk(Uid(2), 1, "axml");
             s.Chunk(Uid(3), 5, "dbmd");
             s.Parser.RandomIndexPack_Offset = 1000;
             // Entries are pairs of partition offset and stream ID, given out of order on purpose.
             // By offset the streams are 1, 5, 1, which is an unbroken run, so only the double use
             // of stream 1 is reported and not a gap.
             s.Parser.Rip_Entries = {{200, 1}, {0, 1}, {100, 5}};
         },
         nullptr,
         "MXF GenericStreamPartition",
         {"MXF GenericStreamPartition | Generic Stream of the RIFF Chunk is in more than one partition (actual 2 "
          "partitions with Stream ID 1)"}},
        {"partitions apart",
         [](Sets& s) {
             s.Chunk(Uid(2), 1, "axml");
             s.Chunk(Uid(3), 5, "dbmd");
             s.Parser.RandomIndexPack_Offset = 1000;
             // Stream 9 lies between the two chunk streams and belongs to no RIFF chunk, so the
             // run of chunk partitions is broken although each chunk has just one partition.
             s.Parser.Rip_Entries = {{0, 1}, {100, 9}, {200, 5}};
         },
         nullptr,
         "MXF GenericStreamPartition",
         {"MXF GenericStreamPartition | Generic Stream Partitions of the RIFF Chunks are not physically adjacent"}},
        {"ADM Soundfield label without name and symbol",
         [&](Sets& s) {
             // Both the name and the symbol are missing and the filter would let both through, but
             // only the name is expected. The missing name prints as an empty string.
             adm_soundfield(s, {{MCALabelDictionaryID, adm_label}});
         },
         nullptr,
         "MXF ADMSoundfieldGroupLabelSubDescriptor MCA",
         {"MXF ADMSoundfieldGroupLabelSubDescriptor MCATagName | MCATagName is not the one of the ADM Soundfield label "
          "(actual \"\", expected \"ADM\")"}},
        {"5.1 soundfield group label",
         [&](Sets& s) {
             adm_soundfield(
                 s, {{MCALabelDictionaryID, five_one}, {MCATagSymbol, Utf16("sg51")}, {MCATagName, Utf16("5.1")}});
         },
         nullptr,
         "MXF ADMSoundfieldGroupLabelSubDescriptor MCA",
         {}},
        {"channel mappings",
         [&](Sets& s) {
             // The first and third mapping share a UID, whose lower-case hexadecimal digit is
             // accepted. The second has nine digits instead of eight, and channel 3 where the
             // track has two. The third lacks the underscore before its last two digits and has an
             // empty pack reference.
             chna(s, 2,
                  {{1, "ATU_0000000a", "AT_00010001_01", "AP_00010001"},
                   {3, "ATU_000000001", "AC_00010001_01", nullptr},
                   {2, "ATU_0000000a", "AT_0001000101", ""}});
         },
         nullptr,
         "MXF ADM",
         {"MXF ADMChannelMapping LocalChannelID | LocalChannelID of ATU_000000001 is not a channel of the Sound Track "
          "(actual 3, expected 1 to 2)",
          "MXF ADMChannelMapping ADMAudioTrackUID | ADMAudioTrackUID is not formatted as the UID of a chna RIFF Chunk "
          "(actual \"ATU_000000001\")",
          "MXF ADMChannelMapping ADMAudioTrackUID | ADMAudioTrackUID is present more than once (actual ATU_0000000a)",
          "MXF ADMChannelMapping ADMAudioTrackChannelFormatID | ADMAudioTrackChannelFormatID of ATU_0000000a is not "
          "formatted as the trackRef of a chna RIFF Chunk (actual \"AT_0001000101\")",
          "MXF ADMChannelMapping ADMAudioPackFormatID | ADMAudioPackFormatID of ATU_0000000a is empty"}},
        {"channels counted once",
         [&](Sets& s) {
             // Three mappings use channels 1, 1 and 2. The number of local channels is 2 and fits,
             // because a channel that carries two track UIDs counts once; counting mappings would
             // give 3.
             chna(s, 2,
                  {{1, "ATU_00000001", "AT_00010001_01", nullptr},
                   {1, "ATU_00000002", "AT_00010001_01", nullptr},
                   {2, "ATU_00000003", "AT_00010002_01", nullptr}});
         },
         nullptr,
         "MXF ADM",
         {}},
        {"mappings against the ADM document",
         [&](Sets& s) {
             // The track reference AC_00010001_01 is accepted against AC_00010001 in the document,
             // so the suffix does not count as a difference. The pack is another one, which leaves
             // a single message.
             chna(s, 1, {{1, "ATU_00000001", "AC_00010001_01", "AP_00010002"}});
             s.Chunk(Uid(3), 1, "axml");
             s.Generic_Stream(500, 1, "ADM");
         },
         &document,
         "MXF ADMChannelMapping",
         {"MXF ADMChannelMapping ADMAudioPackFormatID | ADMAudioPackFormatID of ATU_00000001 is not the one of the "
          "audioTrackUID in the ADM metadata (actual AP_00010002, expected AP_00010001)"}},
        {"two ADM Audio Metadata for one chunk",
         [](Sets& s) {
             // Three metadata sets point at stream 1, and one message per chunk is expected, not
             // one for each surplus set.
             s.Chunk(Uid(2), 1, "axml");
             for (std::uint64_t n = 3; n <= 5; ++n)
                 s.Descriptor(Uid(n), Audio_Metadata, 16, {{RIFFChunkStreamID_link1, Make_Mxf_UInt_BE(1, 4)}});
         },
         nullptr,
         "MXF ADMAudioMetadataSubDescriptor",
         {"MXF ADMAudioMetadataSubDescriptor | More than one ADMAudioMetadataSubDescriptor for the RIFF Chunk (Stream "
          "ID 1)"}},
        {"references array without stream ID",
         [](Sets& s) {
             s.Sound(Uid(1), 2, {Uid(3)});
             // The array announces no entries but is followed by two stray bytes. They must not be
             // taken for a stream ID, so the chunk stays unreferenced.
             s.Descriptor(Uid(3), Chunk_References, 15, {{RIFFChunkStreamIDsArray, Id_Array({}) + "xy"}});
             s.Chunk(Uid(2), 1, "axml");
         },
         nullptr,
         "MXF RIFFChunk",
         {"MXF RIFFChunkDefinitionSubDescriptor | RIFF Chunk is not referenced by a RIFFChunkReferencesSubDescriptor "
          "(Stream ID 1)"}},
        {"generic stream of the chunk",
         [](Sets& s) {
             s.Sound(Uid(1), 2, {Uid(3)});
             s.Descriptor(Uid(3), Chunk_References, 15, {{RIFFChunkStreamIDsArray, Id_Array({1})}});
             s.Chunk(Uid(2), 1, "axml");
             // This has to come after Chunk, which replaces the complete item map of the set and
             // would drop a digest added before it.
             s.Parser.Set_Properties[Uid(2)][0x0402030804000000] = std::string(20, 'a');
             s.Generic_Stream(500, 1, "");
             s.Generic_Stream(900, 1, "ADM");
             // Both elements are stored before this reference is taken, so no insertion happens
             // while it is in use. Only the first element is altered: the wrong key, the wrong
             // place and the other digest are all reported from it, while the second one serves to
             // make the stream occur twice.
             orbicle::Mxf_GenericStreamElement& first = s.Parser.Parsed_Generic_Stream_Positions[500];
             first.Key = 0x0D01050900000000;
             first.First_In_Partition = false;
             first.Sha1 = std::string(20, 'b');
             // The value of item 0x3F07 equals the stream ID of the chunk, and that is what makes
             // the chunk's stream count as indexed.
             s.Parser.IndexSegment_Captures.push_back({0x2000, {{0x3F07, Make_Mxf_UInt_BE(1, 4)}}, {}});
         },
         nullptr,
         "MXF",
         {"MXF GenericStreamDataElement | Generic Stream of the RIFF Chunk is in more than one Generic Stream Data "
          "Element (actual 2 elements with Stream ID 1)",
          "MXF GenericStreamDataElement Key | Key of the Generic Stream Data Element of the RIFF Chunk is wrong "
          "(actual 0D010509.00000000, expected 0D010509.01000000)",
          "MXF GenericStreamDataElement | Generic Stream Data Element of the RIFF Chunk is not directly after a "
          "Generic Stream Partition Pack (Stream ID 1)",
          "MXF RIFFChunkDefinitionSubDescriptor RIFFChunkHashSHA1 | RIFFChunkHashSHA1 is not the SHA-1 digest of the "
          "RIFF Chunk (actual 61616161.61616161.61616161.61616161.61616161, expected "
          "62626262.62626262.62626262.62626262.62626262)",
          "MXF IndexTableSegment BodySID | Generic Stream of the RIFF Chunk is indexed (Stream ID 1)"}},
    };
    for (const auto& c : cases) {
        Sets sets;
        // The set-up comes before the check and works on a fresh store, so no message of one case
        // can reach the next. The lambdas hold references to helpers and texts declared above the
        // table.
        c.Setup(sets);
        sets.Parser.Check_Mxf_RIFF_ADM_SubDescriptors(c.Document);
        EXPECT_EQ(sets.Texts({c.Field}), c.Expected) << c.Name;
    }

    // The same check on documents the ADM parser read: the mapping's pack differs from the track UID's in one, and
    // matches it in the other.
    for (const char* pack : {"AP_00010001", "AP_00010002"}) {
        const std::string xml = std::string("<audioFormatExtended version=\"ITU-R_BS.2076-2\"><audioTrackUID "
                                            "UID=\"ATU_00000001\"><audioPackFormatIDRef>") +
                                pack + "</audioPackFormatIDRef></audioTrackUID></audioFormatExtended>";
        std::unique_ptr<orbicle::File__Analyze> adm = orbicle::Make_Adm_Parser();
        ASSERT_NE(adm, nullptr);
        orbicle::Analysis_Config config;
        std::string trace;
        // The calls follow the life of a parser: attach, open with the total size, feed the bytes,
        // finalize. The IDs are asked for after that, when the document has been read to its end.
        adm->Attach_Analysis(&config, &trace);
        adm->Open_Input(xml.size());
        adm->Feed_Buffer(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
        adm->Finalize_Input();
        const std::optional<orbicle::Adm_Document_Ids> read = orbicle::Get_Adm_Document_Ids(*adm);
        ASSERT_TRUE(read.has_value());
        Sets sets;
        // The mapping always names AP_00010002 and only the document changes between the two
        // rounds. The document that names the same pack must give no message, the other one
        // exactly one.
        chna(sets, 1, {{1, "ATU_00000001", "AC_00010001_01", "AP_00010002"}});
        sets.Chunk(Uid(3), 1, "axml");
        sets.Generic_Stream(500, 1, "ADM");
        sets.Parser.Check_Mxf_RIFF_ADM_SubDescriptors(&*read);
        const std::vector<std::string> texts = sets.Texts({"MXF ADMChannelMapping ADMAudioPackFormatID"});
        // The pack is a character pointer, so it is turned into a string to compare the text and
        // not the address. In the first branch front() is evaluated only when the expectation
        // fails, that is, when the list is not empty.
        if (std::string(pack) == "AP_00010002")
            EXPECT_TRUE(texts.empty()) << texts.front();
        else
            EXPECT_EQ(texts,
                      std::vector<std::string>{"MXF ADMChannelMapping ADMAudioPackFormatID | ADMAudioPackFormatID "
                                               "of ATU_00000001 is not the one of the audioTrackUID in the ADM "
                                               "metadata (actual AP_00010002, expected AP_00010001)"});
    }
}

// ---------------------------------------------------------------------------------------------------------------
// ADM audio track files

// A sound descriptor referencing a CHNA and the RIFF chunks of the stream IDs given (all "axml").
void Adm_Track(Sets& sets, const std::vector<std::uint32_t>& stream_ids) {
    orbicle::Mxf_Descriptor& sound = sets.Sound(Uid(1), 2, {Uid(2), Uid(3)});
    // The messages for this sound track take their ID from here; the test below looks for "2" on
    // them.
    sound.LinkedTrackID = 2;
    // The CHNA is present but has no mappings, which satisfies the demand for one such
    // sub-descriptor and leaves each audioTrackUID of a document unmapped.
    sets.Descriptor(Uid(2), Chna, 17);
    sets.Descriptor(Uid(3), Chunk_References, 15, {{RIFFChunkStreamIDsArray, Id_Array(stream_ids)}});
    for (std::size_t i = 0; i < stream_ids.size(); ++i)
        sets.Chunk(Uid(10 + i), stream_ids[i], "axml");
}

TEST(MxfAudioTrackChecks, AdmAudioTrackFiles) {
    {
        Sets sets; // nothing of ADM: not tested unless asked for
        sets.Sound(Uid(1), 2, {});
        Conformance_Message_List warnings;
        // The parser is used twice here. The first call must leave no trace, since the flag set
        // below is the only thing that changes before the second, which has to apply and report.
        EXPECT_TRUE(sets.Parser.Check_Mxf_ST2067_204_Audio(warnings, nullptr).Items.empty());
        EXPECT_FALSE(sets.Parser.St2067_204_Applies);
        sets.Parser.Profile_St2067_204 = true;
        const Conformance_Message_List errors = sets.Parser.Check_Mxf_ST2067_204_Audio(warnings, nullptr);
        EXPECT_TRUE(sets.Parser.St2067_204_Applies);
        EXPECT_TRUE(Has_Text(errors, "Channel Assignment is not the AudioLabelingFrameworkADMContent label (actual "
                                     "none, expected 060E2B34.0401010D.04020210.05010000)"));
        EXPECT_TRUE(Has_Text(
            errors, "File Descriptor of the Sound Track does not reference one ADM_CHNASubDescriptor (actual 0)"));
    }
    {
        Sets sets; // a picture and a sound
        sets.Sound(Uid(1), 2, {});
        sets.Descriptor(Uid(4), Cdci, 0).StreamKind = StreamKind::Video;
        // A RIFF chunk is enough to make the check apply without the profile flag. Its definition
        // is a descriptor as well but is not counted as essence: the message says 2, for the
        // picture and the sound.
        sets.Chunk(Uid(5), 1, "axml");
        Conformance_Message_List warnings;
        EXPECT_EQ(Texts_Of(sets.Parser.Check_Mxf_ST2067_204_Audio(warnings, nullptr)),
                  std::vector<std::string>{
                      "Essence is not a single Sound Track (actual 2 essence descriptors, 1 for sound)"});
        EXPECT_TRUE(sets.Parser.St2067_204_Applies);
    }
    {
        Sets sets; // two <axml> chunks
        Adm_Track(sets, {1, 2});
        Conformance_Message_List warnings;
        // No document is passed, so nothing is known about programmes and their absence must not
        // be reported. The number of <axml> chunks, on the other hand, comes from the references
        // and can be judged: two instead of one.
        const Conformance_Message_List errors = sets.Parser.Check_Mxf_ST2067_204_Audio(warnings, nullptr);
        EXPECT_TRUE(Has_Text(errors, "Sound Track does not reference one <axml> RIFF Chunk (actual 2)"));
        EXPECT_TRUE(Has_Text(errors, "No ADMSoundfieldGroupLabelSubDescriptor"));
        EXPECT_FALSE(Has_Text(errors, "ADM metadata does not define an audioProgramme (Operational Mode A)"));
        // Finding the prefix at position 0 restricts the loop to messages about the sound track,
        // because only these are tied to a track ID here.
        for (const auto& [text, id] : errors.Items)
            if (text.rfind("Sound Track does not", 0) == 0) {
                EXPECT_EQ(id, "2");
            }
    }
    {
        Sets sets; // one <axml> chunk with its document: programmes and audioTrackUIDs
        Adm_Track(sets, {1});
        sets.Generic_Stream(500, 1, "ADM");
        sets.Descriptor(Uid(6), Audio_Metadata, 16, {{RIFFChunkStreamID_link1, Make_Mxf_UInt_BE(1, 4)}});
        // Both labels name APR_1001, so that programme has two references and APR_1002 has none.
        // Either count is an error, because exactly one is required.
        for (std::uint64_t n = 7; n <= 8; ++n)
            sets.Descriptor(
                Uid(n), Adm_Soundfield_Label, 13,
                {{ADMAudioProgrammeID, Utf16("APR_1001")}, {RIFFChunkStreamID_link2, Make_Mxf_UInt_BE(1, 4)}});
        // Without a programme ID this label cannot be named by its programme. The message calls it
        // number 3, its place after the two labels above.
        sets.Descriptor(Uid(9), Adm_Soundfield_Label, 13, {{MCATagName, Utf16("x")}});
        orbicle::Adm_Document_Ids document;
        document.Audio_Format_Extended_Count = 1;
        document.Element_IDs["audioProgramme"] = {"APR_1001", "APR_1002"};
        document.Element_IDs["audioTrackUID"] = {"ATU_00000001"};
        Conformance_Message_List warnings;
        const Conformance_Message_List errors = sets.Parser.Check_Mxf_ST2067_204_Audio(warnings, &document);
        for (const char* text :
             {"audioProgramme APR_1001 is not referenced by one ADMSoundfieldGroupLabelSubDescriptor (actual 2, "
              "Operational Mode A)",
              "audioProgramme APR_1002 is not referenced by one ADMSoundfieldGroupLabelSubDescriptor (actual 0, "
              "Operational Mode A)",
              "audioTrackUID ATU_00000001 of the ADM metadata is not mapped to a channel of the Sound Track "
              "(Operational Mode A)",
              "MCATagName of ADMSoundfieldGroupLabelSubDescriptor of APR_1001 is not present",
              "ADMAudioProgrammeID_ST2131 of ADMSoundfieldGroupLabelSubDescriptor 3 is not present (Operational Mode "
              "A)"})
            EXPECT_TRUE(Has_Text(errors, text)) << text;
        // The counterpart of the block above: with a single <axml> chunk this text must not
        // appear, not even with a count of 1.
        EXPECT_FALSE(Has_Text(errors, "Sound Track does not reference one <axml> RIFF Chunk (actual 1)"));
        EXPECT_TRUE(Has_Text(warnings, "ADMProfileLevelULBatch is not present"));
        EXPECT_TRUE(Has_Text(warnings, "MCATitle of ADMSoundfieldGroupLabelSubDescriptor of APR_1001 is not present"));
    }
}

// The finishing of a parsed file runs the sub-descriptor checks on the sets as read.
TEST(MxfAudioTrackChecks, FinishingChecksTheSetsOfAFile) {
    const Conformance_Limit limit{64};
    using klv_writer::Key_From_Hex;
    // Gives the two local tags their meaning for this file. The last eight bytes of the labels are
    // the item constants for the stream ID and the chunk identifier used throughout the tests
    // above, so the sets read from bytes end up with the same keys as those filled by hand.
    const std::vector<std::pair<std::uint16_t, klv_writer::Key>> primer{
        {0x8000, Key_From_Hex("060E2B340101010E0402030801000000")},
        {0x8001, Key_From_Hex("060E2B340101010E0402030802000000")}};
    // Both definitions get stream ID 3 whatever their number is, which produces the duplicate; the
    // identifier passed in decides whether the chunk is a permitted one.
    const auto definition = [](std::uint32_t number, const char* chunk_id) {
        return klv_writer::Local_Set(
            klv_writer::Set_Key(0x81, 0x0D),
            {{0x3C0A, klv_writer::Bytes(klv_writer::Uid(number))}, {0x8000, klv_writer::Be32(3)}, {0x8001, chunk_id}});
    };
    const std::string sound = klv_writer::Local_Set(klv_writer::AES3Descriptor_Key(),
                                                    {{0x3C0A, klv_writer::Bytes(klv_writer::Uid(1))},
                                                     {0x3D32, Make_Mxf_UL(0x060E2B340401010D, 0x0402021005010000)}});
    // The order matters: the primer has to come before the sets, since their tags 0x8000 and
    // 0x8001 can only be resolved through it.
    const std::string file = klv_writer::Partition_Pack(0x02, 0x04, {}) + klv_writer::Primer_Pack(primer) + sound +
                             definition(2, "axml") + definition(3, "JUNK");
    mxf_test::Mxf_Run run;
    run.Run(file);
    // The output is one long string, so the texts are searched for as parts of it. The test shows
    // that the checks are run at the end of parsing, not that these are the only messages.
    const std::string fields = run.All_Fields();
    for (const char* text :
         {"RIFFChunkStreamID is the one of another RIFFChunkDefinitionSubDescriptor (actual 3)",
          "RIFF Chunk \"JUNK\" is not permitted",
          "No ADMSoundfieldGroupLabelSubDescriptor despite the Audio Labeling Framework for ADM-described Content in "
          "the Channel Assignment"})
        EXPECT_NE(fields.find(text), std::string::npos) << text;
    // No profile was asked for, so the content of the file alone has to switch this check on.
    EXPECT_TRUE(run.Parser.St2067_204_Applies);
}

} // namespace

} // namespace mxf_audio_track_checks_test
