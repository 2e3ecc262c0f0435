// The interchange-object tags (InstanceUID and GenerationUID), the move of values read before a set's InstanceUID,
// and the BER, rational and timestamp readers and label predicates.
#include "parsers/container/mxf/File_Mxf.h"

#include <iterator>

namespace orbicle {

// The version byte is shifted out of high, and the two qualifier bytes out of low.
// 0x0D01020101010100 passes, while 0x0D01020101010300 fails because 0x0200 is set.
bool Is_Mxf_OP1a_Internal_Label(std::uint64_t high, std::uint64_t low) {
    // SMPTE ST 378: 06.0E.2B.34.04.01.01.vv 0D.01.02.01.01.01.qq.00, qualifier bit 1 set for external essence.
    return (high >> 8) == 0x060E2B34040101 && (low >> 16) == 0x0D0102010101 && (low & 0x0200) == 0 && (low & 0xFF) == 0;
}

bool Mxf_Descriptor::Has_Interlaced_ScanType() const {
    return ScanType == u"Interlaced";
}

void File_Mxf::Parse_InterchangeObject_Tags() {
    if (Current_Local_Tag == 0x0102) {
        // GenerationUID: traced, not kept.
        Label_Local_Tag();
        Skip_Uuid("UUID");
    }
    // Runs for 0x0102 too; that tag falls through harmlessly because the callee returns on
    // anything but 0x3C0A.
    Parse_InstanceUID_Tag();
}

void File_Mxf::Parse_InstanceUID_Tag() {
    if (Current_Local_Tag != 0x3C0A) return;
    Label_Local_Tag();
    Read_InstanceUID();
}

namespace {

// The record stored under the all-zero key (values read before the set's InstanceUID) joins the record of the
// InstanceUID; `take` copies what the record kind carries over.
template <typename Map, typename Take> void Move_Zero_Record(Map& map, const vosk::Unsigned128& uid, Take take) {
    // A default-constructed key is the all-zero one. uid must not be zero: take would then get the
    // same record twice and the erase would drop it. Read_InstanceUID returns early to keep this
    // rule.
    const auto zero = map.find(vosk::Unsigned128());
    if (zero == map.end()) return;
    // map[uid] creates the target when the set has no record yet. The zero record is erased only
    // after take has read it, so take may move out of it.
    take(map[uid], zero->second);
    map.erase(zero);
}

} // namespace

// Values of a set can come before its InstanceUID and are then filed under the zero key. Once the
// real key is known, each map's zero record is moved over and erased, so that the next set does
// not inherit it.
void File_Mxf::Read_InstanceUID() {
    Read_Uuid(Current_InstanceUID, "UUID");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(Current_InstanceUID));
    // An InstanceUID of zero is the key the values already sit under.
    if (!Is_Element_Usable() || Current_InstanceUID.Is_Zero()) return;
    const vosk::Unsigned128 uid = Current_InstanceUID;

    // These three members are assigned unconditionally, even over values already under uid; the
    // moves of whole records below replace the target in the same way.
    Move_Zero_Record(Prefaces, uid, [](Mxf_Preface& k, Mxf_Preface& z) {
        k.PrimaryPackage = z.PrimaryPackage;
        k.Identifications = std::move(z.Identifications);
        k.ContentStorage = z.ContentStorage;
    });
    Move_Zero_Record(Identifications, uid, [](Mxf_Identification& k, Mxf_Identification& z) { k = std::move(z); });
    Move_Zero_Record(ContentStorages, uid,
                     [](Mxf_ContentStorage& k, Mxf_ContentStorage& z) { k.Packages = std::move(z.Packages); });
    Move_Zero_Record(Packages, uid, [](Mxf_Package& k, Mxf_Package& z) { k = std::move(z); });
    Move_Zero_Record(Tracks, uid, [](Mxf_Track& k, Mxf_Track& z) { k = std::move(z); });

    // Descriptors: the values go through Fill_Descriptor_Info like values read after the InstanceUID.
    const auto zero = Descriptors.find(vosk::Unsigned128());
    if (zero != Descriptors.end()) {
        Mxf_Descriptor& z = zero->second;
        const auto existing = Descriptors.find(uid);
        // A record that already has a stream kind, or a type other than the pending one, is not
        // overwritten: it only gets the named values, and the rest of the zero record is dropped
        // at the erase.
        if (Pending_Descriptor_Type != 0 && existing != Descriptors.end() &&
            (existing->second.StreamKind != StreamKind::None ||
             (existing->second.Type != 0 && existing->second.Type != Pending_Descriptor_Type))) {
            for (const auto& [name, value] : z.Infos)
                Fill_Descriptor_Info(name, value);
        } else {
            // emplace never replaces: with A=1 in z and A=2, B=3 in the existing record, z ends up
            // with A=1, B=3.
            if (existing != Descriptors.end())
                for (const auto& [name, value] : existing->second.Infos)
                    z.Infos.emplace(name, value); // the values read first win
            for (const auto& [name, value] : z.Infos)
                Fill_Descriptor_Info(name, value);
            Mxf_Descriptor& k = Descriptors[uid];
            // The Infos built by the calls above are set aside and put back, so Copy_Values_From
            // cannot replace them with the raw ones of z.
            std::map<std::string, vosk::WideString> kept = std::move(k.Infos);
            k.Copy_Values_From(z);
            k.Infos = std::move(kept);
            // An empty parser in z must not displace one the target already has.
            if (z.Parser) k.Parser = std::move(z.Parser);
        }
        // Has to come last, since z refers into this record.
        Descriptors.erase(zero);
    }

    Move_Zero_Record(Locators, uid, [](Mxf_Locator& k, Mxf_Locator& z) { k = std::move(z); });
    Move_Zero_Record(Components, uid, [](Mxf_Component& k, Mxf_Component& z) {
        // Only what the values read before the InstanceUID set.
        if (z.Duration != -1) k.Duration = z.Duration;
        // One non-zero half is enough to copy both, as the two halves form one identifier.
        if (!z.SourcePackageID_High.Is_Zero() || !z.SourcePackageID_Low.Is_Zero()) {
            k.SourcePackageID_High = z.SourcePackageID_High;
            k.SourcePackageID_Low = z.SourcePackageID_Low;
        }
        // 0xFFFFFFFF means unset; the file offset is meaningful only along with its track ID.
        if (z.SourceTrackID != 0xFFFFFFFF) {
            k.SourceTrackID = z.SourceTrackID;
            k.SourceTrackID_FileOffset = z.SourceTrackID_FileOffset;
        }
        if (!z.StructuralComponents.empty()) k.StructuralComponents = std::move(z.StructuralComponents);
        if (z.Timecode.StartTimecode != -1) k.Timecode.StartTimecode = z.Timecode.StartTimecode;
        // DropFrame has no unset value of its own, so a non-zero base decides for both.
        if (z.Timecode.RoundedTimecodeBase != 0) {
            k.Timecode.RoundedTimecodeBase = z.Timecode.RoundedTimecodeBase;
            k.Timecode.DropFrame = z.Timecode.DropFrame;
        }
    });
    Move_Zero_Record(DMSegments, uid, [](Mxf_DMSegment& k, Mxf_DMSegment& z) { k = std::move(z); });
    Move_Zero_Record(DescriptiveMetadata, uid,
                     [](Mxf_DescriptiveMetadata& k, Mxf_DescriptiveMetadata& z) { k = std::move(z); });
    Move_Zero_Record(AS11s, uid, [](Mxf_AS11& k, Mxf_AS11& z) { k = std::move(z); });
    Move_Zero_Record(Arri_Named_Objects, uid,
                     [](Mxf_Arri_Named_Object& k, Mxf_Arri_Named_Object& z) { k = std::move(z); });
    if (Arri_Dm_Frameworks.erase(vosk::Unsigned128()) != 0) Arri_Dm_Frameworks.insert(uid);
    // The key is replaced in place, which keeps the object's position in the order.
    for (vosk::Unsigned128& listed : Arri_Named_Object_Order)
        if (listed.Is_Zero()) listed = uid;
    // Here and for the links, the entries are merged into the target instead of replacing it
    // whole.
    Move_Zero_Record(Arri_ColorSpace_Properties, uid, [](auto& k, auto& z) { k.merge(z); });
    Move_Zero_Record(Arri_ColorSpace_Links, uid, [](auto& k, auto& z) { k.merge(z); });
    Move_Zero_Record(Arri_Dm_Sets, uid, [](Mxf_Arri_Dm_Set& k, Mxf_Arri_Dm_Set& z) { k = std::move(z); });
}

// A first byte below 0x80 is the length itself: 0x53 gives 83. Otherwise its low bits count the
// big-endian length bytes: 83 01 00 00 gives 65536. No_Value marks a form that gives no usable
// length; only the first byte is consumed then.
void File_Mxf::Read_BER(std::uint64_t& out, const char* name) {
    const std::uint64_t offset = Position_In_File();
    std::uint8_t first = 0;
    Read_UInt8(first, name);
    if (first < 0x80) {
        out = first;
        return;
    }
    if (first == 0x80) {
        // Indefinite form: not allowed in MXF, kept for the KLV conformance check.
        if (BER_Indefinite_Offset == -1) BER_Indefinite_Offset = static_cast<std::int64_t>(offset);
        out = No_Value;
        return;
    }
    if (first > 0x88) {
        // More than eight length bytes: beyond a 64-bit length.
        if (BER_Overlong_Offset == -1) {
            BER_Overlong_Offset = static_cast<std::int64_t>(offset);
            // The size includes the first byte: 0x89 announces 9 length bytes and gives 10.
            BER_Overlong_Size = static_cast<std::uint8_t>(first - 0x7F);
        }
        out = No_Value;
        return;
    }
    const unsigned count = first - 0x80;
    // count is 1 to 8 here. When the bytes are missing, the result is 0, not No_Value, and the
    // offset stays after the first byte.
    if (Getter_Bytes_Left() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    const std::uint8_t* bytes = Getter_Position();
    out = 0;
    for (unsigned i = 0; i < count; ++i)
        out = out << 8 | bytes[i];
    if (Trace_Active) Trace_Field_Add_UInt64(Getter_Name(name), out);
    // The bytes were read through a raw pointer, so the offset is advanced by hand.
    Element_Read_Offset += count;
}

void File_Mxf::Read_Rational(double& out) {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    Read_UInt32_BE(numerator, "Numerator");
    Read_UInt32_BE(denominator, "Denominator");
    // A zero denominator gives 0 instead of a division by zero; 30000/1001 gives about 29.97.
    out = denominator ? static_cast<double>(numerator) / denominator : 0;
}

// The reads follow the stored order, eight bytes in total, and must not be rearranged.
File_Mxf::Timestamp_Fields File_Mxf::Read_Timestamp_Fields() {
    Timestamp_Fields fields;
    Read_UInt16_BE(fields.Year, "Year");
    Read_UInt8(fields.Month, "Month");
    Read_UInt8(fields.Day, "Day");
    Read_UInt8(fields.Hours, "Hours");
    Read_UInt8(fields.Minutes, "Minutes");
    Read_UInt8(fields.Seconds, "Seconds");
    std::uint8_t quarter_ms = 0;
    Read_UInt8(quarter_ms, "Milliseconds/4");
    // The byte counts steps of 4 ms: 125 gives 500, and 255 gives 1020, which is more than a
    // second's worth.
    fields.Milliseconds = quarter_ms * 4u;
    Trace_FieldInfo_Add_UInt32(fields.Milliseconds, " ms");
    return fields;
}

void File_Mxf::Read_Timestamp(vosk::WideString& out) {
    const Timestamp_Fields fields = Read_Timestamp_Fields();
    // The binding goes by position: the names must match the number and order of the members of
    // Timestamp_Fields.
    const auto [year, month, day, hours, minutes, seconds, milliseconds] = fields;

    // No range check: the text shows the bytes as they are.
    const auto two = [](std::uint8_t value) {
        std::string text = std::to_string(value);
        return value < 10 ? "0" + text : text;
    };
    std::string ms = std::to_string(milliseconds);
    // Pads 8 to "008". The size test also keeps the unsigned subtraction from wrapping for a
    // four-digit value such as 1020.
    if (ms.size() < 3) ms.insert(0, 3 - ms.size(), '0');
    // Gives for example "2024-01-05 09:07:03.008"; the year is not padded.
    out.Decode_Utf8(std::to_string(year) + "-" + two(month) + "-" + two(day) + " " + two(hours) + ":" + two(minutes) +
                    ":" + two(seconds) + "." + ms);
}

// Read_InstanceUID replays early descriptor values through this method too, so a change here
// affects both orders of reading.
void File_Mxf::Fill_Descriptor_Info(const std::string& name, const vosk::WideString& value) {
    Store_Descriptor_Info(name, value);
}

} // namespace orbicle
