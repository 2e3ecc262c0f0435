// Universal labels and UMIDs with their trace names, fill items, unknown keys and unknown local sets, and the
// name lookups of the label registers.
#include "parsers/container/mxf/File_Mxf.h"

#include <algorithm>

namespace orbicle {

// Looks the label up by bytes 4-7 and 8-15 alone: the cast drops bytes 0-3, so a caller that must
// tell a SMPTE label from another 16-byte value has to test the prefix first, as Parse_Unknown_Set
// does. A label the register doesn't know gives an empty text, which callers take as "no name".
vosk::WideString Get_Mxf_UL_Name(const vosk::Unsigned128& label) {
    const char* name = Get_Mxf_UL_Name(static_cast<std::uint32_t>(label.High), label.Low);
    vosk::WideString text;
    if (name) text.Decode_Utf8(name);
    return text;
}

std::string Format_Mxf_LocalTag_Hex(std::uint16_t tag) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The string starts as five 'h' characters and the loop overwrites the first four, so the last
    // one remains as the suffix: tag 0x3C0A gives "3C0Ah".
    std::string text(5, 'h');
    for (unsigned i = 0; i < 4; ++i)
        text[i] = Digits[(tag >> (12 - 4 * i)) & 0xF];
    return text;
}

namespace {

// Fill items traced in full after the first essence element; later ones stay only when they hold an error.
constexpr std::uint64_t Fill_Trace_Limit = 10;

// Value types of the dictionary (SMPTE ST 335 elements) for the items of unknown sets.
constexpr std::uint32_t Value_Unsigned = 1;
constexpr std::uint32_t Value_Uuid = 2;
constexpr std::uint32_t Value_Label = 3;
constexpr std::uint32_t Value_Utf8 = 4;
constexpr std::uint32_t Value_Utf16 = 5;
constexpr std::uint32_t Value_Uid = 6;
constexpr std::uint32_t Value_Reference_Batch = 7;

// Byte 0 is the most significant byte of High and byte 15 the least significant of Low. The cast
// cuts off the higher bytes that the shift leaves, so byte 4 is High >> 24 truncated to 8 bits.
std::uint8_t Label_Byte(const vosk::Unsigned128& label, unsigned byte) {
    return static_cast<std::uint8_t>(byte < 8 ? label.High >> (8 * (7 - byte)) : label.Low >> (8 * (15 - byte)));
}

// Bytes 8 to `byte` kept, the later ones zero.
vosk::Unsigned128 Label_Cut_After(const vosk::Unsigned128& label, unsigned byte) {
    vosk::Unsigned128 cut = label;
    // `byte` must be 7 to 15. With 13, 48 bits stay and 0D01030102060100 becomes 0D01030102060000;
    // with 7 nothing of Low stays.
    const unsigned kept_bits = 8 * (byte - 7);
    // Byte 15 gives 64 kept bits, and shifting a 64-bit value by 64 is undefined, hence the
    // separate case.
    cut.Low = kept_bits >= 64 ? label.Low : label.Low & ~(~std::uint64_t(0) >> kept_bits);
    return cut;
}

// Bytes 4-6 of the label, and bytes 8 to 8 + count - 1 as one number.
std::uint32_t Label_Family(const vosk::Unsigned128& label) {
    // Byte 7, the version, is shifted out, so labels that differ only in version belong to the
    // same family: 060E2B3404010101 gives 0x040101.
    return static_cast<std::uint32_t>(label.High >> 8) & 0xFFFFFF;
}
std::uint64_t Designator_Prefix(const vosk::Unsigned128& label, unsigned count) {
    // `count` must be 1 to 8, since 0 would shift by the full width. For 0D01030102060100 a count
    // of 6 gives 0x0D0103010206, so constants compared with the result need exactly that many
    // bytes.
    return label.Low >> (8 * (8 - count));
}

constexpr std::uint32_t Family_Essence_Middle = 0x010201;
constexpr std::uint32_t Family_Label = 0x040101;

// Essence-container labels whose byte 14 is the stream_id of the mapped MPEG stream (SMPTE ST 381 family).
bool Is_Stream_Id_Container(const vosk::Unsigned128& label) {
    const std::uint64_t prefix = Designator_Prefix(label, 6);
    if (prefix == 0x0D0103010020) return true;
    // Dropping the last of the six bytes leaves bytes 8-12 for the comparison; the cast below then
    // picks byte 13, which selects the mapping.
    if ((prefix >> 8) != 0x0D01030102) return false;
    const std::uint8_t kind = static_cast<std::uint8_t>(prefix);
    return kind == 0x04 || (kind >= 0x07 && kind <= 0x09) || kind == 0x0F || kind == 0x1F;
}

// Essence-container labels whose byte 14 is the wrapping kind.
bool Is_Wrapping_Container(const vosk::Unsigned128& label) {
    const std::uint64_t prefix = Designator_Prefix(label, 6);
    if ((prefix >> 8) != 0x0D01030102) return false;
    const std::uint8_t kind = static_cast<std::uint8_t>(prefix);
    if (kind < 0x06 || kind > 0x25) return false;
    // These values lie inside the range but don't carry a wrapping kind in byte 14, so the names
    // and wrapping text must not be applied to them.
    if (kind == 0x0C || kind == 0x0D || kind == 0x0E || kind == 0x12 || kind == 0x13 || kind == 0x20 || kind == 0x24)
        return false;
    // The range overlaps the stream_id kinds (0x07 to 0x09, 0x0F, 0x1F). Excluding them here keeps
    // the two predicates disjoint, so byte 14 is not read both as a stream_id and as a wrapping
    // kind.
    return !Is_Stream_Id_Container(label);
}

// The trace name of designator byte `byte` (8-15) from the fixed layouts; null when they do not name it.
const char* Fixed_Byte_Name(const vosk::Unsigned128& label, unsigned byte) {
    // The family is tested before the designator, because the same leading designator bytes occur
    // in essence keys and in labels with different meanings for bytes 13 to 15.
    const std::uint32_t family = Label_Family(label);
    const std::uint64_t five = Designator_Prefix(label, 5);
    const std::uint64_t six = Designator_Prefix(label, 6);
    if (family == Family_Essence_Middle) {
        if (five == 0x0E09050201) {
            static const char* const names[] = {"Essence Element Number", "Essence Element Type",
                                                "Essence Element Count"};
            // Bytes 13, 14 and 15 map to entries 0, 1 and 2, so `byte` must not exceed 15. Earlier
            // bytes return null, which sends Read_UL to the register for the field name.
            return byte >= 13 ? names[byte - 13] : nullptr;
        }
        if (five == 0x0E09060701 || (five >= 0x0D01030105 && five <= 0x0D01030107) ||
            (five >= 0x0D01030115 && five <= 0x0D01030118)) {
            // Count and number trade places compared with the table above: here byte 13 is the
            // count and byte 15 the number, while the type stays at byte 14.
            static const char* const names[] = {"Essence Element Count", "Essence Element Type",
                                                "Essence Element Number"};
            return byte >= 13 ? names[byte - 13] : nullptr;
        }
        if (five == 0x0D01030104 || five == 0x0D01030114) {
            static const char* const names[] = {"System Scheme Identifier", "Metadata or Control Element Identifier",
                                                "Reserved for use by Metadata Element"};
            return byte >= 13 ? names[byte - 13] : nullptr;
        }
        if (five == 0x0D01030101 || five == 0x0D01030102) return byte == 13 ? "Mapping Kind" : nullptr;
        return nullptr;
    }
    if (family != Family_Label) return nullptr;
    if (six == 0x0D0103010201) return byte == 14 ? "MPEG Constraints" : byte == 15 ? "Template Extension" : nullptr;
    if (six == 0x0D0102010202) return byte == 15 ? "OP2a qualifiers" : nullptr;
    if (six == 0x0D0103010202) return byte == 14 ? "Source Coding" : byte == 15 ? "Wrapping Kind" : nullptr;
    if (six == 0x0D0103010203) return byte == 14 ? "Source Coding" : byte == 15 ? "Template Extension" : nullptr;
    if (Is_Stream_Id_Container(label))
        return byte == 14 ? "ISO 13818-1 stream_id bits 6..0" : byte == 15 ? "Wrapping Kind" : nullptr;
    if (Is_Wrapping_Container(label)) return byte == 14 ? "Wrapping Kind" : nullptr;
    return nullptr;
}

const char* Category_Text(std::uint8_t category) {
    switch (category) {
    case 0x01:
        return "Dictionary";
    case 0x02:
        return "Group";
    case 0x03:
        return "Wrapper";
    case 0x04:
        return "Label";
    default:
        return nullptr;
    }
}

const char* Registry_Text(std::uint8_t category, std::uint8_t registry) {
    // Category and registry are joined into one number, since a registry byte has a meaning only
    // within its category: 0x02 and 0x53 give 0x0253. Unlisted pairs return null and the trace
    // shows the bare value.
    switch (category << 8 | registry) {
    case 0x0101:
        return "Metadata";
    case 0x0102:
        return "Essence";
    case 0x0204:
        return "Variable-Length Packs";
    case 0x0205:
        return "Defined-Length Packs";
    case 0x0243:
        return "2-byte length, 1-byte tag";
    case 0x0253:
        return "2-byte length, 2-byte tag";
    case 0x0263:
        return "4-byte length, 1-byte tag";
    case 0x0273:
        return "4-byte length, 2-byte tag";
    case 0x0401:
        return "Fixed";
    default:
        return nullptr;
    }
}

} // namespace

// Reads a 16-byte label into `out` and also returns it. The value is decoded ahead from the
// current position without moving it, because naming one byte can depend on later ones; the trace
// branch then walks the same bytes again one at a time. A `namer` that finds a name takes
// precedence over the register. Each return path must close the element opened here.
vosk::Unsigned128 File_Mxf::Read_UL(vosk::Unsigned128& out, const char* name,
                                    vosk::WideString (*namer)(const vosk::Unsigned128&)) {
    Push_Element_Named(name);
    out = vosk::Unsigned128();
    const std::uint64_t held = Getter_Bytes_Left();
    // With fewer than 8 bytes left both halves stay zero, and with 8 to 15 only High is filled, so
    // nothing is decoded past the end of the buffer.
    if (held >= 8) out.High = Getter_Decode<8, true>(Getter_Position());
    if (held >= 16) out.Low = Getter_Decode<8, true>(Getter_Position() + 8);

    if (!Trace_Active || (out.High >> 32) != Mxf_Key_Prefix) {
        // Untraced, or not a SMPTE label: the two halves without names.
        for (int half = 0; half < 2; ++half) {
            // Each half is checked separately: with 10 bytes left the first half is consumed, then
            // the data is marked untrusted and the offset stays 8 bytes further on.
            if (Getter_Bytes_Left() < 8) {
                Mark_Data_Untrusted("Size is wrong");
                break;
            }
            Element_Read_Offset += 8;
        }
        Pop_Element();
        return out;
    }

    // Bytes 0-7: the SMPTE ST 298 / ST 336 header of the label.
    static const char* const head_names[] = {"Identifier", "Length",   "Hierarchy", "Organization",
                                             "Category",   "Registry", "Structure", "Version"};
    // Taken from the decoded label, as the registry text at byte 5 depends on the category already
    // passed at byte 4.
    const std::uint8_t category = Label_Byte(out, 4);
    for (unsigned byte = 0; byte < 8; ++byte) {
        std::uint8_t value = 0;
        Read_UInt8(value, head_names[byte]);
        const char* info = nullptr;
        switch (byte) {
        case 0:
            info = "Object Identifier";
            break;
        case 2:
            info = "ISO";
            break;
        case 3:
            info = "SMPTE";
            break;
        case 4:
            info = Category_Text(value);
            break;
        case 5:
            info = Registry_Text(category, value);
            break;
        default:
            break;
        }
        if (info) Trace_FieldInfo_Add_Text(info);
    }

    // Bytes 8-15: the item designator, named while something follows; trailing zeros become "Reserved".
    const std::uint32_t family = Label_Family(out);
    const bool essence = family == Family_Essence_Middle;
    const bool name_all = essence || Designator_Prefix(out, 6) == 0x00000D010201;
    // Starting at 7 covers a designator of all zeros: unless all bytes are to be named,
    // `named_end` is then 8, the loop below doesn't run and all eight bytes become "Reserved".
    unsigned last = 7;
    for (unsigned byte = 8; byte < 16; ++byte)
        if (Label_Byte(out, byte) != 0) last = byte;
    // Zeros between nonzero bytes are still named; just the tail is folded. If byte 13 is the last
    // nonzero one, `named_end` is 14 and two bytes are skipped as reserved.
    const unsigned named_end = name_all ? 16 : last + 1;
    bool wrapping_done = false;
    for (unsigned byte = 8; byte < named_end && !wrapping_done; ++byte) {
        const char* field = Fixed_Byte_Name(out, byte);
        // The fixed layouts win over the register. The register is asked with the bytes before
        // this one, as they decide what the byte means, and with its index in the designator: byte
        // 10 is looked up under bytes 8-9 with index 2.
        if (!field)
            field = Get_Mxf_UL_Byte_Name(static_cast<std::uint32_t>(out.High), Label_Cut_After(out, byte - 1).Low,
                                         byte - 8);
        std::uint8_t value = 0;
        Read_UInt8(value, field);

        const bool element_type_byte =
            essence && byte == 14 &&
            (Designator_Prefix(out, 5) == 0x0E09050201 || Designator_Prefix(out, 5) == 0x0E09060701 ||
             (Designator_Prefix(out, 5) >= 0x0D01030105 && Designator_Prefix(out, 5) <= 0x0D01030107) ||
             (Designator_Prefix(out, 5) >= 0x0D01030115 && Designator_Prefix(out, 5) <= 0x0D01030118));
        vosk::WideString info;
        if (element_type_byte) {
            vosk::Unsigned128 whole = out;
            // Clears bytes 13 and 15, the element's count and number, and keeps the type in byte
            // 14, so that all elements of a type share one entry: 0D01030115020501 is looked up as
            // 0D01030115000500. If that finds nothing, the plain prefix is tried.
            whole.Low &= ~std::uint64_t(0xFF00FF);
            info = Get_Mxf_UL_Name(whole);
            if (info.empty()) info = Get_Mxf_UL_Name(Label_Cut_After(out, byte));
        } else {
            info = Get_Mxf_UL_Name(Label_Cut_After(out, byte));
        }
        if (!info.empty()) Trace_FieldInfo_Add_WideString(info);

        // The qualifier bits and wrapping names below belong to labels; essence keys and other
        // families go on to their next byte.
        if (family != Family_Label) continue;
        if (byte == 14 && Designator_Prefix(out, 4) == 0x0D010201) {
            // Operational-pattern qualifier (SMPTE ST 378 and following).
            Skip_Flag_Bit(value, 3, "MultiTrack");
            Skip_Flag_Bit(value, 2, "NonStream");
            Skip_Flag_Bit(value, 1, "External");
        }
        // Narrower than the test for byte 14: the fifth designator byte must be 02 or 03 as well
        // before bit 4 is shown.
        if (byte == 15 && (Designator_Prefix(out, 5) == 0x0D01020102 || Designator_Prefix(out, 5) == 0x0D01020103))
            Skip_Flag_Bit(value, 4, "MayProcess");
        // The wrapping kind sits in byte 15 for these mappings and in byte 14 for the plain
        // wrapping containers, so its name is attached to whichever byte holds it.
        const bool wrapping_at_15 = Designator_Prefix(out, 6) == 0x0D0103010202 || Is_Stream_Id_Container(out);
        if ((byte == 15 && wrapping_at_15) || (byte == 14 && Is_Wrapping_Container(out))) {
            const vosk::WideString wrapping = Get_Mxf_Wrapping_Name(out);
            if (!wrapping.empty()) Trace_FieldInfo_Add_WideString(wrapping);
            if (byte == 15) wrapping_done = true;
        }
    }
    if (named_end < 16) Skip_Bytes(16 - named_end, "Reserved");

    vosk::WideString label_name;
    if (namer) label_name = namer(out);
    if (label_name.empty()) {
        // The change is made on a copy, so the caller still receives the label as read. For this
        // key family byte 15 is cleared before the lookup, which gives all its values the same
        // name.
        vosk::Unsigned128 looked_up = out;
        if (family == 0x024301 && (out.Low >> 8) == 0x0D010301040102) looked_up.Low &= ~std::uint64_t(0xFF);
        label_name = Get_Mxf_UL_Name(looked_up);
    }
    if (!label_name.empty()) Trace_ElementInfo_Add_WideString(label_name);
    Pop_Element();
    return out;
}

// The two reads must keep this order: the fixed part comes first in the data although it goes to
// the second argument. The UUID half alone is shown as the element's value.
void File_Mxf::Read_UMID(vosk::Unsigned128& first, vosk::Unsigned128& second, const char* name) {
    Label_Element(name);
    // The out value's first half is the UUID (the material number, UMID bytes 16-31), its second half the fixed
    // part (bytes 0-15).
    Read_UInt128_BE(second, "Fixed");
    Read_Uuid(first, "UUID");
    if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(first));
}

// A fill item: after the tenth one met once essence was seen, only those holding an error stay in the trace,
// unless kept; its value is skipped as "Junk" and counted with the skipped bytes.
void File_Mxf::Skip_Fill_Item(bool keep_trace) {
    if (Trace_Active) {
        // The counter moves only once `Essences` has entries, so fill items ahead of the essence
        // don't use up the limit. With ten counted, the next item is reduced to errors unless
        // `keep_trace` is set.
        if (Fill_Trace_Count >= Fill_Trace_Limit && !keep_trace) {
            Keep_Element_Only_If_Error();
            Push_Element();
            Pop_Element();
        } else if (!Essences.empty()) {
            ++Fill_Trace_Count;
        }
    }
    // Both sizes are unsigned; without the comparison an offset past the end would wrap to a huge
    // skip and spoil `Junk_Bytes`. The count is kept whether or not a trace is active.
    const std::uint64_t rest = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    Skip_Bytes(rest, "Junk");
    Junk_Bytes += rest;
}

void File_Mxf::Parse_FillerData() {
    // Outside a second pass, a Filler Data item keeps its trace in a footer partition.
    Skip_Fill_Item(In_Footer_Partition && Probe_End_Offset == -1);
    // The element header of a fill item was read without the whole-element requirement.
    Payload_Must_Be_Whole = true;
}

// Unlike Parse_FillerData, this keeps the trace in a footer partition whatever `Probe_End_Offset`
// holds, and leaves `Payload_Must_Be_Whole` as it was.
void File_Mxf::Parse_TerminatingFillerData() {
    Skip_Fill_Item(In_Footer_Partition);
}

// Does nothing when the element has been read to its end or beyond, so it can be called after a
// partial parse to consume what remains.
void File_Mxf::Skip_Unknown() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
}

// Decodes an item from its tag alone: the primer map turns the local tag into a label, the label
// gives a value kind, and the kind picks the reader and the `Unknown_Item_` member that receives
// the value. `Unknown_Item_Kind` tells which member applies, and 0 means the bytes were just
// skipped. The `Value_` constants must agree with what Get_Mxf_Element_Value_Kind returns.
void File_Mxf::Parse_Unknown_Set() {
    const std::uint64_t length = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    const auto found = Primer_Map.find(Current_Local_Tag);
    if (found == Primer_Map.end()) {
        Unknown_Item_Kind = 0;
        Skip_Bytes(length, "Value");
        return;
    }
    const vosk::Unsigned128& label = found->second;
    // The value kinds are looked up by the low half alone, so the category byte is checked first:
    // only labels of category 0x01, the dictionary, are asked for.
    Unknown_Item_Kind = Label_Byte(label, 4) == 0x01 ? Get_Mxf_Element_Value_Kind(label.Low) : 0;

    switch (Unknown_Item_Kind) {
    case Value_Unsigned: {
        std::uint32_t value = 0;
        // The kind says the value is unsigned but not how wide it is; the item length decides.
        // Lengths of 1 to 4 are widened to 32 bits, while 0 or more than 4 is skipped without
        // storing a number.
        if (length == 1) {
            std::uint8_t byte = 0;
            Read_UInt8(byte, "Value");
            value = byte;
        } else if (length == 2) {
            std::uint16_t word = 0;
            Read_UInt16_BE(word, "Value");
            value = word;
        } else if (length == 3) {
            Read_UInt24_BE(value, "Value");
        } else if (length == 4) {
            Read_UInt32_BE(value, "Value");
        } else {
            Skip_Bytes(length, "(Unsupported)");
            return;
        }
        Unknown_Item_Integer = value;
        Trace_ElementInfo_Add_UInt32(value);
        break;
    }
    case Value_Uuid:
    case Value_Uid:
        Read_Uuid(Unknown_Item_Value, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(Unknown_Item_Value));
        break;
    case Value_Label:
        Read_UL(Unknown_Item_Value, "Value");
        if (Trace_Active) {
            vosk::WideString text;
            // The value may hold something other than a SMPTE label; without the prefix it is
            // shown in UUID form, since the name lookup ignores the first four bytes and could
            // match by chance.
            if ((Unknown_Item_Value.High >> 32) == Mxf_Key_Prefix)
                text = Get_Mxf_UL_Name(Unknown_Item_Value);
            else
                text.Format_Uuid(Unknown_Item_Value);
            if (!text.empty()) Trace_ElementInfo_Add_WideString(text);
        }
        break;
    case Value_Utf8:
        Read_Text_UTF8(length, Unknown_Item_Text, "Value");
        Trace_ElementInfo_Add_WideString(Unknown_Item_Text);
        break;
    case Value_Utf16:
        Read_Text_UTF16BE(length, Unknown_Item_Text, "Value");
        Trace_ElementInfo_Add_WideString(Unknown_Item_Text);
        break;
    case Value_Reference_Batch: {
        std::uint64_t count = Read_Batch_Header(16);
        // This value in place of a count ends the item before `Unknown_Item_References` is
        // resized.
        if (count == 0xFFFFFFFF) return;
        // The count is bounded by the bytes that follow before anything is held for it.
        const std::uint64_t room =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        // A declared count of 1000 with 40 bytes left becomes 2, as each reference takes 16 bytes.
        // This bounds both the allocation and the number of reads in the loop.
        count = std::min<std::uint64_t>(count, room / 16);
        Unknown_Item_References.resize(count);
        for (vosk::Unsigned128& reference : Unknown_Item_References) {
            Read_Uuid(reference, "Value");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(reference));
        }
        break;
    }
    // Reached for kind 0 and for kinds without a reader here; the value is still consumed so that
    // parsing can go on after it.
    default:
        Skip_Bytes(length, "Value");
        break;
    }
}

} // namespace orbicle
