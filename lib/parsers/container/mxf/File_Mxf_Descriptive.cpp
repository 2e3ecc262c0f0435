// Descriptive metadata (DM segments on DM tracks, the DMS-1 production framework, text-based metadata, the
// Omneon descriptive sets) and the locators of external essence with the sources they name.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"
#include "framework/Referenced_Source.h"
#include "framework/Url_Display_Form.h"

#include <cmath>
#include <numeric>

namespace orbicle {

namespace {

// A locator text is kept up to this many characters; longer ones are cut (the rest is still skipped).
constexpr std::uint64_t Locator_Text_Limit = 4096;

// Label bytes 8-15 of the dynamic tags read here.
constexpr std::uint64_t Ul_Primary_Spoken_Language = 0x0301010203110000;
constexpr std::uint64_t Ul_Secondary_Spoken_Language = 0x0301010203120000;
constexpr std::uint64_t Ul_Original_Spoken_Language = 0x0301010203130000;
constexpr std::uint64_t Ul_Secondary_Original_Spoken_Language = 0x0301010203140000;
constexpr std::uint64_t Ul_Text_Based_Object = 0x0601010405410100;
constexpr std::uint64_t Ul_Text_Data_Description = 0x0302010603020000;
constexpr std::uint64_t Ul_Text_Mime_Type = 0x0409020200000000;
constexpr std::uint64_t Ul_Text_Language = 0x0301010202140000;
constexpr std::uint64_t Ul_Generic_Stream_ID = 0x0103040800000000;
constexpr std::uint64_t Ul_Omneon_Items = 0x0E0B010301010101;
// Names and values come in two encodings under separate labels, and the label alone tells the
// reader which one to use.
constexpr std::uint64_t Ul_Item_Name_Utf8 = 0x0301020A01000000;
constexpr std::uint64_t Ul_Item_Name_Utf16 = 0x0301020A01010000;
constexpr std::uint64_t Ul_Item_Value_Utf8 = 0x0301020A02000000;
constexpr std::uint64_t Ul_Item_Value_Utf16 = 0x0301020A02010000;

// Control characters other than tab, line feed and carriage return make a locator text unusable as a path.
bool Has_Control_Characters(const vosk::WideString& text) {
    for (const char16_t c : text)
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return true;
    return false;
}

} // namespace

// Brings an eight-byte big-endian fraction to lowest terms, so that equal rates compare as equal
// strings: 50/2 becomes 25/1. A value of another size or with a denominator of 0 is returned
// unchanged.
std::string Reduce_Mxf_Rational(const std::string& value) {
    if (value.size() != 8) return value;
    const auto be32 = [&value](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<std::uint8_t>(value[at + i]);
        return v;
    };
    const std::uint32_t n = be32(0), d = be32(4);
    if (d == 0) return value;
    const std::uint32_t g = std::gcd(n, d);
    // A divisor of 1 means that the fraction is already in lowest terms, so the input can be
    // returned as it is.
    if (g <= 1) return value;
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>((n / g) >> (24 - 8 * i));
        out[static_cast<std::size_t>(4 + i)] = static_cast<char>((d / g) >> (24 - 8 * i));
    }
    return out;
}

// Resolves the current local tag through the primer to its full label. Callers compare only the
// lower half, so the first five bytes of the upper half are checked here. The other three, which
// include the registry version, are ignored. Null means that the tag is not in the primer or is no
// such label. The pointer refers into Primer_Map.
const vosk::Unsigned128* File_Mxf::Registered_Tag_Label() const {
    const auto found = Primer_Map.find(Current_Local_Tag);
    if (found == Primer_Map.end() || (found->second.High >> 24) != 0x060E2B3401) return nullptr;
    return &found->second;
}

// Runs a reader on the rest of the current element, then moves the offset to its end, whatever the
// reader consumed. The previous size is restored afterwards.
void File_Mxf::Read_Bounded(void (File_Mxf::*reader)()) {
    const std::uint64_t saved = Element_Data_Size;
    // If the offset is already past the size, say 100 against 80, the end becomes 100, so the
    // limit never lies below the read position.
    const std::uint64_t end = std::max(Element_Read_Offset, Element_Data_Size);
    Element_Data_Size = end;
    (this->*reader)();
    Element_Read_Offset = end;
    Element_Data_Size = saved;
}

// Takes the bytes left in the element, so it is run through Read_Bounded. The result is passed on
// in Pending_Tag_Text, which the next text tag overwrites; a caller that needs it must copy it at
// once.
void File_Mxf::Read_Utf8_Tag_Text() {
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    Pending_Tag_Text = text;
}

void File_Mxf::Read_Utf16_Tag_Text() {
    vosk::WideString text;
    // Clearing the lowest bit keeps whole 16-bit units: of 7 bytes left, 6 are read, and
    // Read_Bounded steps over the odd one.
    Read_Text_UTF16BE(Getter_Bytes_Left() & ~std::uint64_t(1), text, "Data");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    Pending_Tag_Text = text;
}

// ---------------------------------------------------------------------------------------------------------------
// DM segments and frameworks

void File_Mxf::Parse_DescriptiveMarker() {
    // The lookup creates the segment's record if there is none yet, even when the current tag is
    // not one of those handled below.
    Mxf_DMSegment& segment = DMSegments[Current_InstanceUID];
    switch (Current_Local_Tag) {
    case 0x0202:
        Label_Local_Tag();
        Read_DMSegment_Duration();
        return; // a DM segment's duration is not a component's
    case 0x6101:
        Label_Local_Tag();
        Read_Uuid(segment.DMFramework, "DM Framework");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(segment.DMFramework));
        break;
    case 0x6102:
        Label_Local_Tag();
        Read_DMSegment_TrackIDs();
        break;
    default:
        break;
    }
    // Reached by the framework and track tags too, not just by unknown ones; only the duration
    // returns early.
    Parse_StructuralComponent_Tags();
}

void File_Mxf::Read_DMSegment_Duration() {
    std::uint64_t duration = 0;
    Read_UInt64_BE(duration, "Data");
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(duration);
    DMSegments[Current_InstanceUID].Duration = static_cast<std::int64_t>(duration);
}

void File_Mxf::Read_DMSegment_TrackIDs() {
    // The argument is the size of one item in bytes. The result 0xFFFFFFFF means that there is no
    // usable list.
    const std::uint32_t count = Read_Batch_Header(4);
    if (count == 0xFFFFFFFF) return;
    Mxf_DMSegment& segment = DMSegments[Current_InstanceUID];
    // The count comes from the file, so the loop also stops when fewer than four bytes are left.
    for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() >= 4; ++i) {
        std::uint32_t id = 0;
        Read_UInt32_BE(id, "Track ID");
        if (Is_Element_Usable()) segment.TrackIDs.push_back(id);
    }
}

void File_Mxf::Parse_DescriptiveClip() {
    Parse_InstanceUID_Tag();
}

// Of the four language tags, only the primary spoken language is kept, under the framework's
// Instance UID. Register_Locator_Sources finds it there through the DMFramework reference of a
// segment. The other three are decoded for the trace and leave nothing but the pending text.
void File_Mxf::Parse_ProductionFramework() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case Ul_Primary_Spoken_Language:
            Label_Local_Tag();
            Read_Bounded(&File_Mxf::Read_Utf8_Tag_Text);
            if (Is_Element_Usable()) SpokenLanguage_Texts[Current_InstanceUID] = Pending_Tag_Text;
            break;
        case Ul_Secondary_Spoken_Language:
        case Ul_Original_Spoken_Language:
        case Ul_Secondary_Original_Spoken_Language:
            Label_Local_Tag();
            Read_Bounded(&File_Mxf::Read_Utf8_Tag_Text);
            break;
        default:
            break;
        }
    }
    Parse_InstanceUID_Tag();
}

void File_Mxf::Parse_TextBasedFramework() {
    // The object's identifier is stepped over and not stored.
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == Ul_Text_Based_Object) {
        Label_Local_Tag();
        Skip_Uuid("UUID");
    }
    Parse_InstanceUID_Tag();
}

void File_Mxf::Parse_GenericStreamTextBasedSet() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case Ul_Text_Data_Description:
            Label_Local_Tag();
            Read_Bounded(&File_Mxf::Read_Utf8_Tag_Text);
            break;
        case Ul_Text_Mime_Type:
        case Ul_Text_Language:
            Label_Local_Tag();
            Read_Bounded(&File_Mxf::Read_Utf16_Tag_Text);
            break;
        case Ul_Generic_Stream_ID: {
            Label_Local_Tag();
            std::uint32_t id = 0;
            Read_UInt32_BE(id, "Data");
            if (Trace_Active) Trace_ElementInfo_Add_UInt32(id);
            // The stream number is recorded twice: in the set of wanted streams and on the current
            // descriptor, which ties the stream to its description. An unusable element changes
            // neither.
            if (Is_Element_Usable()) {
                Wanted_Generic_Stream_SIDs.insert(id);
                Current_Descriptor().Generic_Stream_ID = id;
            }
            break;
        }
        default:
            break;
        }
    }
    Parse_InstanceUID_Tag();
}

void File_Mxf::Parse_OmneonDMLinks() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == Ul_Omneon_Items) {
        Label_Local_Tag();
        const std::uint32_t count = Read_Batch_Header(16);
        if (count != 0xFFFFFFFF) {
            auto& list = DMPackage_Lists[Current_InstanceUID];
            // As with the track IDs, the loop is bounded by the bytes left as well as by the
            // count, here at 16 bytes per reference.
            for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() >= 16; ++i) {
                vosk::Unsigned128 package;
                Read_Uuid(package, "Package");
                list.push_back(package);
            }
        }
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_OmneonDMData() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        const std::uint64_t low = label->Low;
        const bool name = low == Ul_Item_Name_Utf8 || low == Ul_Item_Name_Utf16;
        const bool value = low == Ul_Item_Value_Utf8 || low == Ul_Item_Value_Utf16;
        if (name || value) {
            Label_Local_Tag();
            Read_DMItem_Text(value, low == Ul_Item_Name_Utf16 || low == Ul_Item_Value_Utf16);
        }
    }
    Parse_InterchangeObject_Tags();
}

// Pairs names with values across calls. A name is held in Pending_DMItem_Name until the next value
// arrives, which fills a General field of that name: the name "Reel" followed by the value "A12"
// gives a field Reel with A12. DMItem_Texts keeps the latest text of the set, be it a name or a
// value.
void File_Mxf::Read_DMItem_Text(bool is_value, bool utf16) {
    Read_Bounded(utf16 ? &File_Mxf::Read_Utf16_Tag_Text : &File_Mxf::Read_Utf8_Tag_Text);
    DMItem_Texts[Current_InstanceUID] = Pending_Tag_Text;
    if (!is_value) {
        Pending_DMItem_Name = Pending_Tag_Text;
        return;
    }
    // A value read before any name fills no field (no General field without a name).
    if (!Pending_DMItem_Name.empty())
        Fill_Field_By_Name(StreamKind::General, 0, Pending_DMItem_Name.Encode_Utf8().c_str(), Pending_Tag_Text);
    // A name serves one value only. Without this, a second value would be filed under the same
    // name.
    Pending_DMItem_Name.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Locators

void File_Mxf::Read_GenericDescriptor_Locators() {
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // A repeated property replaces the earlier references instead of adding to them.
    descriptor.Locator_Refs.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() >= 16; ++i) {
        Push_Element_Named("Locator");
        vosk::Unsigned128 uid;
        Read_Uuid(uid, "UUID");
        Pop_Element();
        if (Is_Element_Usable()) descriptor.Locator_Refs.push_back(uid);
    }
}

void File_Mxf::Parse_NetworkLocator() {
    if (Current_Local_Tag == 0x4001) {
        Label_Local_Tag();
        Read_Bounded(&File_Mxf::Read_Utf16_Tag_Text);
        if (Is_Element_Usable()) {
            vosk::WideString text = Pending_Tag_Text;
            // The cut is made after the whole text has been read, so the read position does not
            // depend on the limit.
            if (text.size() > Locator_Text_Limit) text.resize(Locator_Text_Limit);
            Locators[Current_InstanceUID].EssenceLocator = text;
        }
    }
    Parse_InterchangeObject_Tags();
    // For the trace only. It runs after the common tags have been handled, and it can match only
    // descriptors whose locator references have been read by then.
    if (Current_Local_Tag == 0x3C0A && Trace_Active)
        for (const auto& [uid, descriptor] : Descriptors)
            for (const vosk::Unsigned128& reference : descriptor.Locator_Refs)
                if (reference.Is_Equal(Current_InstanceUID)) Trace_ElementInfo_Add_Text("Valid from Descriptor");
}

void File_Mxf::Parse_TextLocator() {
    if (Current_Local_Tag == 0x4101) {
        Label_Local_Tag();
        Read_Bounded(&File_Mxf::Read_Utf16_Tag_Text);
        Mxf_Locator& locator = Locators[Current_InstanceUID];
        locator.EssenceLocator = Pending_Tag_Text.substr(0, Locator_Text_Limit);
        // This flag makes Register_Locator_Sources list the text and not try to open it as a path.
        locator.IsTextLocator = true;
    }
    Parse_InterchangeObject_Tags();
}

// Turns the locators into sources for the resolver, with the stream, delay, frame rate and
// language known from this file. It draws on descriptors, segments and languages collected by the
// parsers above, so it has to run after them. An existing resolver ends it early, which keeps
// sources from being registered twice.
void File_Mxf::Register_Locator_Sources() {
    Prune_Locators();
    if (Locators.empty() || Resolver) return;
    Create_Resolver(this, Per_File_Config);

    // A URL is listed without its password and query.
    const auto list_unsupported = [this](const vosk::WideString& text) {
        Fill_Field_By_Name(StreamKind::General, 0, "UnsupportedSources", Url_Display_Form(text));
        Set_Field_Options(StreamKind::General, 0, "UnsupportedSources", "N NT");
    };
    for (const auto& [uid, locator] : Locators) {
        // Text locators, empty texts and texts that cannot be paths are listed, not opened.
        if (locator.IsTextLocator || locator.EssenceLocator.empty() || Has_Control_Characters(locator.EssenceLocator)) {
            list_unsupported(locator.EssenceLocator);
            continue;
        }
        auto source = std::make_unique<Referenced_Source>();
        source->Append_Path(locator.EssenceLocator);
        source->StreamKind = static_cast<std::int32_t>(locator.StreamKind);
        // A negative position means that no stream is assigned. It is mapped to No_Value so that
        // the range check below can rule it out.
        source->StreamPos = locator.StreamPos < 0 ? No_Value : static_cast<std::uint64_t>(locator.StreamPos);
        // 0xFFFFFFFF stands for no linked track. In that case the ID field of the stream at this
        // position is used, provided that the stream exists and its ID is not empty.
        if (locator.LinkedTrackID != 0xFFFFFFFF) {
            source->StreamID = locator.LinkedTrackID;
        } else if (locator.StreamKind != StreamKind::None && source->StreamPos != No_Value &&
                   source->StreamPos < Count_Streams(locator.StreamKind)) {
            const vosk::WideString& id = Query_Field_By_Name_Ref(locator.StreamKind, source->StreamPos, "ID");
            if (!id.empty()) source->StreamID = id.Parse_Int64u();
        }
        // Seconds become nanoseconds: a start at 01:00:00, or 3600 s, gives 3600000000000.
        const double delay = std::round(TimeCode_Reference_Seconds * 1e9);
        // The bounds keep the conversion to an unsigned integer defined, as 1.8e19 is just below 2
        // to the power of 64. A negative, too large or NaN delay becomes 0.
        source->Delay = delay > 0 && delay < 1.8e19 ? static_cast<std::uint64_t>(delay) : 0;
        // The frame rate is that of a descriptor that refers to this locator, and it is passed on
        // for video only.
        if (locator.StreamKind == StreamKind::Video)
            for (const auto& [descriptor_uid, descriptor] : Descriptors)
                for (const vosk::Unsigned128& reference : descriptor.Locator_Refs)
                    if (reference.Is_Equal(uid)) source->Store_Frame_Rate(descriptor.SampleRate);
        // The language of the last production framework that describes the source's track.
        if (source->StreamID != 0xFFFFFFFF && source->StreamID != No_Value)
            for (const auto& [segment_uid, segment] : DMSegments)
                for (const std::uint32_t track_id : segment.TrackIDs) {
                    // The link runs from the track number to the segment, from there to its
                    // framework, and then to the stored language. A later match overwrites an
                    // earlier one.
                    if (track_id != source->StreamID) continue;
                    const auto language = SpokenLanguage_Texts.find(segment.DMFramework);
                    if (language != SpokenLanguage_Texts.end()) source->Fields["Language"] = language->second;
                }
        // Ownership passes to the resolver here, so the pointer must not be used afterwards.
        Resolver->Add_Source(std::move(source));
    }
    // Refused is read only after this call, once the resolver has dealt with the sources.
    Open_Referenced_Sources();

    // A name that the resolver does not open (a URL, a path that leaves the folder of this file) is listed like a
    // text locator.
    for (const auto& source : Resolver->Sources)
        if (source->Refused) list_unsupported(source->Source_Text);
}

} // namespace orbicle
