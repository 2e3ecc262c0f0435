// The header-metadata sets that describe the content: Preface and Identification, Content Storage and Essence
// Container Data, material and source packages, tracks and sequences, source clips and time-code components.
//
// Every handler is called once per local tag by the walker (File_Mxf_Walker.cpp), which names the tag's element and
// skips what the handler leaves. Values read before the set's InstanceUID land under the all-zero key and are moved
// by Read_InstanceUID (File_Mxf_Values.cpp). The Preface is addressed by Preface_InstanceUID instead, which follows
// the last Preface InstanceUID read.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"

#include <cmath>
#include <string>

namespace orbicle {

namespace {

// A mark goes on the element of the whole set, one level above the element of the current tag (trace only).
void Mark_Set(File_Mxf& mxf, const char* text) {
    if (!mxf.Trace_Active || mxf.Element_Depth == 0) return;
    --mxf.Element_Depth;
    mxf.Trace_ElementInfo_Add_Text(text);
    ++mxf.Element_Depth;
}

vosk::WideString Uuid_Wide_Text(const vosk::Unsigned128& value) {
    return vosk::WideString().Format_Uuid(value);
}

// A 16-byte value as one number, upper-case hexadecimal without leading zeros.
vosk::WideString Hex128_Text(const vosk::Unsigned128& value) {
    vosk::WideString text;
    if (value.High == 0) return text.Format_Int64u(value.Low, 16);
    vosk::WideString low;
    low.Format_Int64u(value.Low, 16);
    text.Format_Int64u(value.High, 16);
    text.append(16 - low.size(), u'0');
    return text += low;
}

// The rest of the current item as UTF-16 big-endian text.
void Read_Item_Text(File_Mxf& mxf, vosk::WideString& out) {
    const std::uint64_t left =
        mxf.Element_Data_Size > mxf.Element_Read_Offset ? mxf.Element_Data_Size - mxf.Element_Read_Offset : 0;
    mxf.Read_Text_UTF16BE(left, out, "Data");
    if (mxf.Trace_Active) mxf.Trace_ElementInfo_Add_WideString(out);
}

// The five numbers of a product or toolkit version joined by "."; empty when all are 0.
vosk::WideString Version_Text(const std::uint16_t (&numbers)[5], bool& all_zero) {
    std::string text;
    all_zero = true;
    for (int i = 0; i < 5; ++i) {
        if (i) text += '.';
        text += std::to_string(numbers[i]);
        if (numbers[i]) all_zero = false;
    }
    return vosk::WideString().Decode_Utf8(text);
}

// The nanoseconds of a time in seconds, saturating, never negative.
std::uint64_t Nanoseconds_Of(double seconds) {
    const std::int64_t time = vosk::Round_Float64_To_Int64(seconds * 1e9, true);
    return static_cast<std::uint64_t>(time < 0 ? 0 : time);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Preface and Identification

void File_Mxf::Parse_Preface() {
    switch (Current_Local_Tag) {
    case 0x3B02: {
        vosk::WideString date;
        Read_Timestamp(date);
        if (Trace_Active) Trace_ElementInfo_Add_WideString(date);
        // General "Encoded_Date" is filled from it by the finishing.
        if (Is_Element_Usable()) Prefaces[Preface_InstanceUID].LastModifiedDate = date;
        break;
    }
    case 0x3B03: {
        vosk::Unsigned128 storage;
        Read_Uuid(storage, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Uuid_Wide_Text(storage));
        if (Is_Element_Usable()) Prefaces[Preface_InstanceUID].ContentStorage = storage;
        break;
    }
    case 0x3B05:
        Read_Preface_Version();
        break;
    case 0x3B06:
        Read_Preface_Identifications();
        break;
    case 0x3B07:
        Skip_Bytes(4, "Data");
        break;
    case 0x3B08: {
        vosk::Unsigned128 package;
        Read_Uuid(package, "Data");
        if (Is_Element_Usable()) Prefaces[Preface_InstanceUID].PrimaryPackage = package;
        break;
    }
    case 0x3B09:
        // Kept whether usable or not, like the partition packs' label.
        Read_UL(OperationalPattern, "UUID", &Get_Mxf_OP_Label_Name);
        break;
    case 0x3B0A: {
        const std::uint32_t count = Read_Batch_Header(16);
        if (count == 0xFFFFFFFF) break;
        for (std::uint32_t i = 0; i < count; ++i) {
            vosk::Unsigned128 label;
            Read_UL(label, "EssenceContainer", &Get_Mxf_Container_Label_Name);
        }
        break;
    }
    case 0x3B0B:
        Read_Preface_DMSchemes();
        break;
    default:
        break;
    }

    // Values of a Preface read before its InstanceUID go to the record of the previous Preface, or under the
    // all-zero key for the first Preface. Read_InstanceUID moves that record's references but not its date, which
    // is carried over here.
    const bool is_instance_uid = Current_Local_Tag == 0x3C0A;
    vosk::WideString zero_date;
    if (is_instance_uid) {
        const auto zero = Prefaces.find(vosk::Unsigned128());
        if (zero != Prefaces.end()) zero_date = zero->second.LastModifiedDate;
    }
    Parse_InterchangeObject_Tags();
    if (is_instance_uid) {
        if (!zero_date.empty() && !Current_InstanceUID.Is_Zero() &&
            Prefaces.find(vosk::Unsigned128()) == Prefaces.end())
            Prefaces[Current_InstanceUID].LastModifiedDate = zero_date;
        Preface_InstanceUID = Current_InstanceUID;
    }
}

void File_Mxf::Read_Preface_Version() {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    Read_UInt8(major, "Major");
    Read_UInt8(minor, "Minor");
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(major) + "." + std::to_string(minor));
}

void File_Mxf::Read_Preface_Identifications() {
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        Push_Element_Named("Identification");
        vosk::Unsigned128 identification;
        Read_Uuid(identification, "UUID");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Uuid_Wide_Text(identification));
        const bool usable = Is_Element_Usable();
        Pop_Element();
        if (usable) Prefaces[Preface_InstanceUID].Identifications.push_back(identification);
    }
}

void File_Mxf::Read_Preface_DMSchemes() {
    // The schemes are listed for the trace; the descriptive-metadata sets are read by their own handlers.
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 scheme;
        Read_UL(scheme, "DMScheme");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Uuid_Wide_Text(scheme));
    }
}

void File_Mxf::Parse_Identification() {
    switch (Current_Local_Tag) {
    case 0x3C01: {
        vosk::WideString text;
        Read_Item_Text(*this, text);
        if (Is_Element_Usable()) Identifications[Current_InstanceUID].CompanyName = text;
        break;
    }
    case 0x3C02:
        Read_Identification_ProductName();
        break;
    case 0x3C03:
        Read_Identification_ProductVersion();
        break;
    case 0x3C04: {
        vosk::WideString text;
        Read_Item_Text(*this, text);
        if (Is_Element_Usable()) Identifications[Current_InstanceUID].VersionString = text;
        break;
    }
    case 0x3C05:
    case 0x3C09:
        Skip_Uuid("UUID");
        break;
    case 0x3C06:
        Skip_Timestamp();
        break;
    case 0x3C07:
        Read_Identification_ToolkitVersion();
        break;
    case 0x3C08: {
        vosk::WideString text;
        Read_Item_Text(*this, text);
        // Writers that do not know their platform say so: nothing to show.
        if (Is_Element_Usable() && text != u"Unknown") Identifications[Current_InstanceUID].Platform = text;
        break;
    }
    default:
        break;
    }
    // The GenerationUID (0102h) of an Identification is not read.
    Parse_InstanceUID_Tag();
}

void File_Mxf::Read_Identification_ProductName() {
    vosk::WideString text;
    Read_Item_Text(*this, text);
    if (!Is_Element_Usable()) return;
    Identifications[Current_InstanceUID].ProductName = text;
    // Files of these ARRI cameras carry camera sets and essence that are read their own way.
    if (text == u"ALEXA Mini" || text == u"ALEXA Mini LF") Product_Is_Alexa_Mini = true;
}

void File_Mxf::Read_Identification_ProductVersion() {
    std::uint16_t numbers[5] = {};
    Read_UInt16_BE(numbers[0], "Major");
    Read_UInt16_BE(numbers[1], "Minor");
    Read_UInt16_BE(numbers[2], "Patch");
    Read_UInt16_BE(numbers[3], "Build");
    Read_UInt16_BE(numbers[4], "Release");
    bool all_zero = true;
    const vosk::WideString text = Version_Text(numbers, all_zero);
    if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    // All zero says nothing: the finishing then shows the VersionString.
    if (Is_Element_Usable() && !all_zero) Identifications[Current_InstanceUID].ProductVersion = text;
}

void File_Mxf::Read_Identification_ToolkitVersion() {
    std::uint16_t numbers[5] = {};
    Read_UInt16_BE(numbers[0], "Major");
    Read_UInt16_BE(numbers[1], "Minor");
    Read_UInt16_BE(numbers[2], "Patch");
    Read_UInt16_BE(numbers[3], "Build");
    if (Element_Data_Size >= Element_Read_Offset && Element_Data_Size - Element_Read_Offset == 1) {
        // Some writers store the release on one byte.
        std::uint8_t release = 0;
        Read_UInt8(release, "Release");
        numbers[4] = release;
        Report_Parse_Error("Identification ToolkitVersion is 9 byte long (should be 10)");
    } else {
        Read_UInt16_BE(numbers[4], "Release");
    }
    bool all_zero = true;
    const vosk::WideString text = Version_Text(numbers, all_zero);
    if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
    if (Is_Element_Usable() && !all_zero) Identifications[Current_InstanceUID].ToolkitVersion = text;
}

void File_Mxf::Skip_Timestamp() {
    const auto [year, month, day, hours, minutes, seconds, milliseconds] = Read_Timestamp_Fields();
    if (!Trace_Active) return;
    Trace_ElementInfo_Add_String(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                                 std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds) +
                                 "." + std::to_string(milliseconds));
}

// ---------------------------------------------------------------------------------------------------------------
// Content Storage, Essence Container Data, packages

void File_Mxf::Parse_ContentStorage() {
    if (Current_Local_Tag == 0x1901) {
        Read_ContentStorage_Packages();
    } else if (Current_Local_Tag == 0x1902) {
        const std::uint32_t count = Read_Batch_Header(16);
        if (count != 0xFFFFFFFF)
            for (std::uint32_t i = 0; i < count; ++i)
                Skip_Uuid("EssenceContainer");
    }
    Parse_InterchangeObject_Tags();
    if (Current_Local_Tag == 0x3C0A && Current_InstanceUID.Is_Equal(Prefaces[Preface_InstanceUID].ContentStorage))
        Mark_Set(*this, "Valid from Preface");
}

void File_Mxf::Read_ContentStorage_Packages() {
    // Each Packages item gives the whole list: a repetition in a later partition replaces it.
    ContentStorages[Current_InstanceUID].Packages.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 package;
        Read_Uuid(package, "Package");
        if (!Is_Element_Usable()) continue;
        if (package.Is_Equal(Prefaces[Preface_InstanceUID].PrimaryPackage) && Trace_Active)
            Trace_ElementInfo_Add_Text("Primary package");
        ContentStorages[Current_InstanceUID].Packages.push_back(package);
    }
}

void File_Mxf::Parse_EssenceContainerData() {
    switch (Current_Local_Tag) {
    case 0x2701: {
        Skip_Uuid("Fixed");
        vosk::Unsigned128 material;
        Read_Uuid(material, "UUID");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Uuid_Wide_Text(material));
        break;
    }
    case 0x3F06:
    case 0x3F07: {
        std::uint32_t sid = 0;
        Read_UInt32_BE(sid, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt32(sid);
        break;
    }
    default:
        break;
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_GenericPackage_Tags() {
    switch (Current_Local_Tag) {
    case 0x4401: {
        vosk::Unsigned128 first;
        vosk::Unsigned128 second;
        Read_UMID(first, second, "PackageUID");
        if (Is_Element_Usable()) {
            Mxf_Package& package = Packages[Current_InstanceUID];
            package.PackageUID_High = first;
            package.PackageUID_Low = second;
        }
        break;
    }
    case 0x4402:
        Read_GenericPackage_Name();
        break;
    case 0x4403:
        Read_GenericPackage_Tracks();
        break;
    case 0x4404:
    case 0x4405:
        Skip_Timestamp();
        break;
    default:
        break;
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Read_GenericPackage_Name() {
    vosk::WideString name;
    Read_Item_Text(*this, name);
    // Names met before the essence are listed; the package walk of the finishing gives the track titles.
    if (!Is_Element_Usable() || !Essences.empty()) return;
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "PackageName") != name)
        Fill_Field_By_Name(StreamKind::General, 0, "PackageName", name);
}

void File_Mxf::Read_GenericPackage_Tracks() {
    // Not emptied first: a package repeated in a later partition lists its tracks again.
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 track;
        Read_Uuid(track, "Track");
        if (Is_Element_Usable()) Packages[Current_InstanceUID].Tracks.push_back(track);
    }
}

void File_Mxf::Parse_MaterialPackage() {
    Parse_GenericPackage_Tags();
    if (Current_Local_Tag != 0x3C0A) return;
    if (Current_InstanceUID.Is_Equal(Prefaces[Preface_InstanceUID].PrimaryPackage)) Mark_Set(*this, "Primary package");
    // The lists are only searched for the trace.
    if (!Trace_Active) return;
    for (const auto& [uid, storage] : ContentStorages)
        for (const vosk::Unsigned128& package : storage.Packages)
            if (package.Is_Equal(Current_InstanceUID)) Mark_Set(*this, "Valid from Content storage");
}

void File_Mxf::Parse_SourcePackage() {
    if (Current_Local_Tag == 0x4701) {
        vosk::Unsigned128 descriptor;
        Read_Uuid(descriptor, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Uuid_Wide_Text(descriptor));
        if (Is_Element_Usable()) Packages[Current_InstanceUID].Descriptor = descriptor;
    }
    Parse_GenericPackage_Tags();
    // After every tag, so that the record carries the flag before and after the InstanceUID moves it.
    Packages[Current_InstanceUID].IsSourcePackage = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Tracks and sequences

void File_Mxf::Parse_TimelineTrack() {
    if (Current_Local_Tag == 0x4B01) {
        double rate = 0;
        Read_Rational(rate);
        if (Trace_Active) Trace_ElementInfo_Add_Float64(rate);
        // Stored as read, 0 included.
        Tracks[Current_InstanceUID].EditRate = rate;
        // A rate beyond the 32-bit range has no whole 32-bit value either.
        if (rate >= 2147483648.0 || rate != std::trunc(rate)) Has_Fractional_EditRate = true;
    } else if (Current_Local_Tag == 0x4B02) {
        std::uint64_t origin = 0;
        Read_UInt64_BE(origin, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(origin);
        Tracks[Current_InstanceUID].Origin = static_cast<std::int64_t>(origin);
    }
    Parse_GenericTrack_Tags();

    if (Current_Local_Tag != 0x3C0A) return;
    const vosk::Unsigned128 primary = Prefaces[Preface_InstanceUID].PrimaryPackage;
    // The lists are only searched for the trace.
    if (!Trace_Active) return;
    for (const auto& [uid, package] : Packages) {
        if (uid.Is_Equal(primary)) Mark_Set(*this, "Primary package");
        for (const vosk::Unsigned128& track : package.Tracks)
            if (track.Is_Equal(Current_InstanceUID)) Mark_Set(*this, "Valid from Package");
    }
}

void File_Mxf::Parse_EventTrack() {
    if (Current_Local_Tag == 0x4901) {
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        Read_UInt32_BE(numerator, "Numerator");
        Read_UInt32_BE(denominator, "Denominator");
        if (Trace_Active && denominator)
            Trace_ElementInfo_Add_Float64(static_cast<float>(numerator) / static_cast<float>(denominator));
    } else if (Current_Local_Tag == 0x4902) {
        std::uint64_t origin = 0;
        Read_UInt64_BE(origin, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(origin);
    }
    Parse_GenericTrack_Tags();
}

void File_Mxf::Parse_GenericTrack_Tags() {
    switch (Current_Local_Tag) {
    case 0x4801: {
        std::uint32_t track_id = 0;
        Read_UInt32_BE(track_id, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt32(track_id);
        if (!Is_Element_Usable()) break;
        Mxf_Track& track = Tracks[Current_InstanceUID];
        if (track.TrackID == 0xFFFFFFFF) track.TrackID = track_id; // the first value wins
        break;
    }
    case 0x4802: {
        vosk::WideString name;
        Read_Item_Text(*this, name);
        if (Is_Element_Usable()) Tracks[Current_InstanceUID].TrackName = name;
        break;
    }
    case 0x4803: {
        vosk::Unsigned128 sequence;
        Read_Uuid(sequence, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Hex128_Text(sequence));
        if (Is_Element_Usable()) Tracks[Current_InstanceUID].Sequence = sequence;
        break;
    }
    case 0x4804: {
        std::uint32_t number = 0;
        Read_UInt32_BE(number, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Int32u(number, 16));
        if (!Is_Element_Usable()) break;
        Mxf_Track& track = Tracks[Current_InstanceUID];
        // A 0 never replaces a known number.
        if (track.TrackNumber == 0xFFFFFFFF || number != 0) track.TrackNumber = number;
        TrackNumber_Seen = true;
        break;
    }
    default:
        break;
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_Sequence() {
    if (Current_Local_Tag == 0x1001) Read_Sequence_StructuralComponents();
    Parse_StructuralComponent_Tags();
    if (Current_Local_Tag != 0x3C0A || !Trace_Active) return;
    for (const auto& [uid, track] : Tracks)
        if (track.Sequence.Is_Equal(Current_InstanceUID)) Mark_Set(*this, "Valid from track");
}

void File_Mxf::Read_Sequence_StructuralComponents() {
    Components[Current_InstanceUID].StructuralComponents.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 component;
        Read_Uuid(component, "StructuralComponent");
        if (Is_Element_Usable()) Components[Current_InstanceUID].StructuralComponents.push_back(component);
    }
}

std::uint32_t File_Mxf::Find_TrackID_By_TrackNumber(std::uint32_t track_number) const {
    // Two tracks with one number: the one with the greater InstanceUID, the last in key order.
    std::uint32_t found = 0xFFFFFFFF;
    for (const auto& [uid, track] : Tracks)
        if (track.TrackNumber == track_number) found = track.TrackID;
    return found;
}

// ---------------------------------------------------------------------------------------------------------------
// Source clips and time-code components

void File_Mxf::Parse_SourceClip() {
    switch (Current_Local_Tag) {
    case 0x1101: {
        vosk::Unsigned128 first;
        vosk::Unsigned128 second;
        Read_UMID(first, second, "SourcePackageID");
        if (Is_Element_Usable()) {
            Mxf_Component& component = Components[Current_InstanceUID];
            component.SourcePackageID_High = first;
            component.SourcePackageID_Low = second;
        }
        break;
    }
    case 0x1102: {
        const std::uint64_t offset = Position_In_File();
        std::uint32_t track_id = 0;
        Read_UInt32_BE(track_id, "SourceTrackID");
        if (Trace_Active) Trace_ElementInfo_Add_UInt32(track_id);
        if (!Is_Element_Usable()) break;
        Mxf_Component& component = Components[Current_InstanceUID];
        // The first value is kept with its place, which the conformance checks quote.
        if (component.SourceTrackID == 0xFFFFFFFF) {
            component.SourceTrackID = track_id;
            component.SourceTrackID_FileOffset = static_cast<std::int64_t>(offset);
        }
        break;
    }
    case 0x1201: {
        std::uint64_t position = 0;
        Read_UInt64_BE(position, "StartPosition");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(position);
        break;
    }
    default:
        break;
    }
    Parse_StructuralComponent_Tags();
}

void File_Mxf::Parse_TimecodeComponent() {
    // Each set starts the reference time code again, so the last set read rules until the finishing chooses one.
    // A new set is a new value offset, or the walk starting again over the same set.
    const std::uint64_t set_start = Source_Offset + Buffer_Cursor;
    if (set_start != Timecode_Set_Start || Element_Read_Offset <= Timecode_Item_Position) {
        TimeCode_Reference = Mxf_Timecode();
        TimeCode_Reference_Seconds = 0;
        Timing_Current.DTS = 0;
    }
    Timecode_Set_Start = set_start;
    Timecode_Item_Position = Element_Read_Offset;

    switch (Current_Local_Tag) {
    case 0x1501: {
        std::uint64_t start = 0;
        Read_UInt64_BE(start, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt64(start);
        if (!Is_Element_Usable()) break;
        const auto value = static_cast<std::int64_t>(start);
        if (value != -1) {
            TimeCode_Reference.InstanceUID = Current_InstanceUID;
            TimeCode_Reference.StartTimecode = value;
            if (TimeCode_Reference.RoundedTimecodeBase != 0) Apply_TimeCode_Reference();
        }
        Mxf_Timecode& timecode = Components[Current_InstanceUID].Timecode;
        timecode.InstanceUID = Current_InstanceUID;
        timecode.StartTimecode = value;
        // Header and footer values are compared by the finishing.
        TimeCodes[Current_InstanceUID].Occurrences.emplace_back(static_cast<std::int64_t>(set_start), value);
        break;
    }
    case 0x1502: {
        std::uint16_t base = 0;
        Read_UInt16_BE(base, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt16(base);
        // 0 (not given) and FFFFh are no rate: no reference time code, nothing to divide by.
        if (base != 0 && base != 0xFFFF) {
            TimeCode_Reference.RoundedTimecodeBase = base;
            if (TimeCode_Reference.StartTimecode != -1) Apply_TimeCode_Reference();
        }
        Components[Current_InstanceUID].Timecode.RoundedTimecodeBase = base;
        break;
    }
    case 0x1503: {
        std::uint8_t drop = 0;
        Read_UInt8(drop, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_UInt8(drop);
        if (drop != 0 && drop != 0xFF) {
            TimeCode_Reference.DropFrame = true;
            if (TimeCode_Reference_Seconds != 0) TimeCode_Reference_Seconds = TimeCode_Reference_Seconds * 1001 / 1000;
            Timing_Current.DTS = Nanoseconds_Of(TimeCode_Reference_Seconds);
            if (Per_File_Config) Per_File_Config->Event_Start_Time = Timing_Current.DTS;
        }
        Components[Current_InstanceUID].Timecode.DropFrame = drop != 0;
        break;
    }
    default:
        break;
    }
    Parse_StructuralComponent_Tags();
}

void File_Mxf::Apply_TimeCode_Reference() {
    if (TimeCode_Reference.RoundedTimecodeBase == 0) return;
    TimeCode_Reference_Seconds = static_cast<double>(static_cast<std::uint64_t>(TimeCode_Reference.StartTimecode)) /
                                 TimeCode_Reference.RoundedTimecodeBase;
    // Drop-frame time codes count at 1000/1001 of the nominal rate.
    if (TimeCode_Reference.DropFrame) TimeCode_Reference_Seconds = TimeCode_Reference_Seconds * 1001 / 1000;
    // Every frame time of the essence and the events counts from the time code.
    Timing_Current.DTS = Nanoseconds_Of(TimeCode_Reference_Seconds);
    if (Per_File_Config) Per_File_Config->Event_Start_Time = Timing_Current.DTS;
}

bool Mxf_Timecode::Is_Set() const {
    return RoundedTimecodeBase != 0 && StartTimecode != -1;
}

double Mxf_Timecode::Get_Seconds(std::int64_t offset, bool fractional) const {
    if (RoundedTimecodeBase == 0) return 0;
    std::uint8_t flags = 0;
    if (DropFrame) flags |= vosk::Smpte_Timecode::Flag_Drop_Frame;
    if (fractional) flags |= vosk::Smpte_Timecode::Flag_Fractional;
    // Unsigned addition: a count read from the file never overflows into undefined behaviour.
    const std::uint64_t count = static_cast<std::uint64_t>(StartTimecode) + static_cast<std::uint64_t>(offset);
    return vosk::Smpte_Timecode::Construct_From_Frame_Count(count, RoundedTimecodeBase - 1u, flags).Get_Seconds();
}

} // namespace orbicle
