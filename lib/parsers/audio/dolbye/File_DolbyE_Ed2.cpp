// Dolby ED2 (Dolby E with object audio metadata in the guard band): the guard band with data, the restoration of
// its escape codes, the evolution frame with its payload loop and protection, the object audio metadata payload
// (ETSI TS 103 420 syntax), the mini mix-graph payload with its presets and descriptions, and the variable-length
// values of these syntaxes.
#include "parsers/audio/ac3/Ac3_Helpers.h"
#include "parsers/audio/dolbye/DolbyE_Ed2_Values.h"
#include "parsers/audio/dolbye/File_DolbyE.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// Gives the trace label of a payload_id. The result is null for ids of 16 and above and for ids
// without a label, so evo_frame tests it before use.
const char* Payload_Name(std::uint32_t id) {
    static const char* const names[16] = {"Container End",
                                          "Programme loudness data",
                                          "Programme information",
                                          "E-AC-3 substream structure",
                                          "Dynamic range compression data for portable devices",
                                          "Programme Language",
                                          "External Data",
                                          "Headphone rendering data",
                                          nullptr,
                                          nullptr,
                                          nullptr,
                                          "OAMD",
                                          nullptr,
                                          "Personalized Audio Mix-Graph",
                                          "JOC",
                                          nullptr};
    return id < 16 ? names[id] : nullptr;
}

// The element_id that makes guard_band_with_data call evo_frame; an element with another id is
// skipped by its length.
constexpr std::uint8_t Evo_Frame_Element = 0xBB;

} // namespace

// Looks at overlapping byte pairs, because one pair can hold the code in two ways. With
// escape_code 0x5A3, the pair 5A 3F is a byte-aligned hit and becomes 07 8F, while F5 A3 is a
// nibble-shifted hit and becomes F0 78; the nibble outside the code is kept. Values are
// overwritten in place, so restored has the size of the input and offsets in it match. Input of 0
// or 1 byte holds no pair and gives false.
bool Restore_Ed2_Escape_Codes(const std::uint8_t* bytes, std::size_t size, std::uint16_t escape_code,
                              std::vector<std::uint8_t>& restored) {
    restored.clear();
    const std::uint8_t high8 = static_cast<std::uint8_t>(escape_code >> 4);
    const std::uint8_t low4 = escape_code & 0x0F;
    const std::uint8_t high4 = static_cast<std::uint8_t>((escape_code >> 8) & 0x0F);
    const std::uint8_t low8 = escape_code & 0xFF;
    // The tests read bytes and not restored, so a value written for one hit cannot create or hide
    // a match at the next position.
    for (std::size_t i = 0; i + 1 < size; ++i) {
        const bool aligned = bytes[i] == high8 && (bytes[i + 1] >> 4) == low4;
        const bool shifted = (bytes[i] & 0x0F) == high4 && bytes[i + 1] == low8;
        if (!aligned && !shifted) continue;
        // The copy is made at the first hit, so input without the code needs no allocation, and an
        // empty restored serves as the "none found" result at the end.
        if (restored.empty()) restored.assign(bytes, bytes + size);
        if (aligned) {
            restored[i] = 0x07;
            restored[i + 1] = static_cast<std::uint8_t>((restored[i + 1] & 0x0F) | 0x80);
        } else {
            restored[i] &= 0xF0;
            restored[i + 1] = 0x78;
        }
    }
    return !restored.empty();
}

// Reads groups of n bits, each followed by a flag that says whether another group follows. Going
// on adds 1 before the shift, so no value has two encodings: with n = 2 one group covers 0 to 3
// and two groups cover 4 to 19. The bits 01 1 10 0 give 1, then (1 + 1) << 2 = 8, then 8 + 2 = 10.
// On truncated input the data is marked untrusted and out still receives the value built so far.
void File_DolbyE::Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name) {
    std::uint32_t value = 0;
    std::uint64_t bits = 0;
    for (;;) {
        if (Bit_Reader.Bits_Remaining < n) {
            Mark_Data_Untrusted("Variable length value not valid");
            break;
        }
        value += Bit_Reader.Read_Bits(n);
        bits += n;
        // Data that ends exactly after a group is accepted as the end of the value, without the
        // flag and without marking the data.
        if (Bit_Reader.Bits_Remaining == 0) break;
        const bool more = Bit_Reader.Read_Bit();
        ++bits;
        if (!more) break;
        // The flag promised another group but no bits are left, so here the value is incomplete
        // and the data is marked.
        if (Bit_Reader.Bits_Remaining == 0) {
            Mark_Data_Untrusted("Variable length value not valid");
            break;
        }
        value = (value + 1) << n;
    }
    out = value;
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name, value);
        Trace_FieldInfo_Add_String("(" + std::to_string(bits) + " bits)");
    }
}

// The same coding as Read_Variable_Bits with a limit on the groups. The last permitted group has
// no flag after it: with n = 4 and max_groups = 4 the longest form takes 4 * 4 + 3 = 19 bits.
// Running out of bits ends the value without marking the data untrusted.
void File_DolbyE::Read_Variable_Bits_Max(std::uint8_t n, std::uint8_t max_groups, std::uint32_t& out,
                                         const char* name) {
    std::uint32_t value = 0;
    for (std::uint8_t group = 0; group < max_groups; ++group) {
        if (Bit_Reader.Bits_Remaining < n) break;
        value += Bit_Reader.Read_Bits(n);
        if (group + 1 == max_groups || Bit_Reader.Bits_Remaining == 0 || !Bit_Reader.Read_Bit()) break;
        value = (value + 1) << n;
    }
    out = value;
    if (Trace_Active) Trace_Field_Add_UInt32(name, value);
}

// The length of such a value is known only after its flags are read, so skipping means reading it
// fully; the value still appears in the trace under name.
void File_DolbyE::Skip_Variable_Bits(std::uint8_t n, const char* name) {
    std::uint32_t value = 0;
    Read_Variable_Bits(n, value, name);
}

// Reads the sync word and the escape code, then one element with its length and the crc. When
// escape codes occur in the rest of the frame, the buffer members are pointed at a restored copy
// for the duration of the parse and put back at the end, so evo_frame and the readers below it
// need not know about escaping.
void File_DolbyE::guard_band_with_data() {
    Push_Element_Named("guard_band (with data)");
    Skip_UInt16_BE("sync_word");
    bool escape_code_valid = false;
    std::uint16_t escape_code = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bit_Flag(escape_code_valid, "escape_code_valid");
    if (escape_code_valid)
        Read_Bits_UInt16(12, escape_code, "escape_code");
    else
        Skip_Bits_UInt16(12, "escape_code");
    End_BitReading();

    // The rest of the frame, restored in a copy when it holds escape codes; offsets stay those of the source.
    const std::uint64_t rest = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Length, Buffer_Cursor)) -
                               std::min(Element_Data_Size, Element_Read_Offset);
    // Buffer_Data may point into this local vector until the last block of the method puts the
    // saved pointer back. A return added in between would leave the parser with a dangling
    // pointer.
    std::vector<std::uint8_t> restored;
    const bool copied =
        escape_code_valid && Restore_Ed2_Escape_Codes(Getter_Position(), static_cast<std::size_t>(rest), escape_code, restored);
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset = Element_Read_Offset, saved_size = Element_Data_Size;
    if (copied) {
        // The copy starts at offset 0, so the base offset grows by the place in the source where
        // the copy was taken; positions computed from it then still refer to the source.
        Source_Offset += saved_cursor + saved_offset;
        Buffer_Data = restored.data();
        Buffer_Length = restored.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = restored.size();
    }

    std::uint8_t element_id = 0;
    std::uint16_t element_length = 0;
    Read_UInt8(element_id, "element_id");
    Read_UInt16_BE(element_length, "element_length");
    // The stated length is capped to the data of the element, so that the corrections after
    // evo_frame cannot move the read position past its end.
    const std::uint64_t element_end = std::min(Element_Data_Size, Element_Read_Offset + element_length);
    if (element_id == Evo_Frame_Element && Is_Element_Usable()) {
        evo_frame();
        // evo_frame takes no length and may stop on either side of element_end. A shortfall is
        // skipped, and an overrun is flagged in the trace and pulled back, so that in both cases
        // the crc is read right after the stated length.
        if (Element_Read_Offset < element_end) {
            Skip_Bytes(element_end - Element_Read_Offset, "Unknown");
        } else if (Element_Read_Offset > element_end) {
            if (Trace_Active) Trace_ElementInfo_Add_Text("Problem");
            Element_Read_Offset = element_end;
        }
    } else {
        Skip_Bytes(element_length, "Unknown");
    }
    Skip_UInt16_BE("crc");
    Pop_Element();
    // Zero bytes count as padding only when they are fewer than one word pair: Bit_Depth / 4 is 4
    // bytes for 16-bit words, 5 for 20 and 6 for 24. The comparison with Getter_Bytes_Left comes
    // before the scan, so that all_of reads only bytes that are present.
    const std::uint64_t left = Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset);
    if (left != 0 && left < Bit_Depth / 4u && Getter_Bytes_Left() == left &&
        std::all_of(Getter_Position(), Getter_Position() + left, [](std::uint8_t b) { return b == 0; }))
        Skip_Bytes(left, "Padding");

    if (copied) {
        // Must be taken before Element_Read_Offset is overwritten. Restoration keeps the size, so
        // the bytes consumed in the copy equal the bytes consumed in the source and can be added
        // to the saved offset.
        const std::uint64_t consumed = Element_Read_Offset;
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Element_Data_Size = saved_size;
        Element_Read_Offset = saved_offset + consumed;
        Source_Offset -= saved_cursor + saved_offset;
    }
}

// Reads the version and key id, then a loop of payloads, each with an id, a configuration, a size
// and the data, and last the protection bits. Each payload parser may stop early or run over, so
// the loop compares the bits left with the number expected at the payload's end and corrects the
// position before the next id.
void File_DolbyE::evo_frame() {
    Push_Element_Named("evo_frame");
    // Zero means that no frame has been seen yet, so only the first frame sets the size and later
    // ones leave it alone.
    if (Ed2_Evo_Frame_Size == 0)
        Ed2_Evo_Frame_Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(Element_Data_Size, 0xFFFFFFFF));
    Begin_BitReading();
    std::uint32_t evo_version = 0;
    {
        std::uint8_t version = 0;
        Read_Bits_UInt8(2, version, "evo_version");
        evo_version = version;
        // The 2-bit code 3 is an escape: the version is then 3 plus a variable-length value, so
        // versions 0 to 2 use the short form.
        if (version == 3) {
            Read_Variable_Bits(2, evo_version, "evo_version");
            evo_version += 3;
        }
    }
    // Only version 0 is parsed. Of another version, even the place of the protection field is
    // unknown, so all remaining bits are skipped. The element has to be popped here too, to keep
    // the trace nesting balanced.
    if (evo_version != 0) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "(Unparsed evo_frame data)");
        End_BitReading();
        Pop_Element();
        return;
    }
    std::uint8_t key_id = 0;
    Read_Bits_UInt8(3, key_id, "key_id");
    // Code 7 says that the key id continues in a variable-length value, which must be consumed to
    // reach the first payload_id.
    if (key_id == 7) Skip_Variable_Bits(3, "key_id");

    // Each pass reads at least 5 bits; the loop ends with the bits.
    bool open = false;
    // open records that an evo_payload element has been pushed and not popped. The end marker
    // leaves the loop in that state, and the check after the loop then closes the element.
    while (Bit_Reader.Bits_Remaining != 0 && Is_Element_Usable()) {
        Push_Element_Named("evo_payload");
        open = true;
        std::uint32_t payload_id = 0;
        {
            std::uint8_t id = 0;
            Read_Bits_UInt8(5, id, "payload_id");
            payload_id = id;
            // Id 31 is an escape, and the value that follows is added to it: 31 followed by 2
            // gives payload_id 33.
            if (id == 31) {
                std::uint32_t more = 0;
                Read_Variable_Bits(5, more, "payload_id");
                payload_id += more;
            }
        }
        if (Trace_Active) {
            if (const char* name = Payload_Name(payload_id)) Trace_ElementInfo_Add_Text(name);
        }
        // Id 0 ends the list and carries no configuration or size, so it has to be tested before
        // payload_config.
        if (payload_id == 0) break;
        payload_config();
        std::uint32_t payload_size = 0;
        Read_Variable_Bits(8, payload_size, "payload_size");
        Push_Element_Named("payload");
        const std::uint64_t payload_bits = std::uint64_t{payload_size} * 8;
        // The number of bits that should remain once this payload is consumed. A size beyond the
        // data gives 0 and so does not wrap around.
        const std::uint64_t expected_left =
            Bit_Reader.Bits_Remaining > payload_bits ? Bit_Reader.Bits_Remaining - payload_bits : 0;
        if (payload_id == 11)
            object_audio_metadata_payload();
        else if (payload_id == 13)
            mgi_payload();
        else
            Skip_Bits(payload_bits, "(Unknown)");
        bool overrun = false;
        // The payload parser stopped before the stated end. Up to 7 zero bits are shown as
        // padding, anything else as unparsed data; both are skipped, so that the next payload_id
        // starts at the stated place.
        if (Bit_Reader.Bits_Remaining > expected_left) {
            const std::uint64_t gap = Bit_Reader.Bits_Remaining - expected_left;
            std::uint32_t bits = 0;
            if (gap < 8) Peek_Bits_UInt32(static_cast<std::uint8_t>(gap), bits);
            if (gap < 8 && bits == 0)
                Skip_Bits(gap, "padding");
            else
                Skip_Bits(gap, "(Unparsed payload bytes)");
        } else if (Bit_Reader.Bits_Remaining < expected_left) {
            // The parser read past the stated size, and the bits already consumed are not given
            // back. The next payload_id can therefore not be located, and the loop is left after
            // the elements are closed.
            overrun = true;
        }
        Pop_Element();
        Pop_Element();
        open = false;
        if (overrun) {
            Skip_Bits(Bit_Reader.Bits_Remaining, "(Problem during payload parsing, going to end directly)");
            break;
        }
    }
    if (open) Pop_Element();

    Push_Element_Named("protection");
    // Field widths in bits, by the 2-bit length code. Both codes come before both fields, so they
    // have to be read together.
    static constexpr std::uint8_t Lengths[4] = {0, 8, 32, 128};
    std::uint8_t primary = 0, secondary = 0;
    Read_Bits_UInt8(2, primary, "protection_length_primary");
    Read_Bits_UInt8(2, secondary, "protection_length_secondary");
    Skip_Bits(Lengths[primary & 3], "protection_bits_primary");
    if (secondary != 0) Skip_Bits(Lengths[secondary & 3], "protection_bits_secondary");
    Pop_Element();
    End_BitReading();
    Pop_Element();
}

// Consumes the configuration between payload_id and payload_size; its values go to the trace only,
// but which bits exist depends on earlier flags, so each must be followed exactly. With the four
// optional fields absent and dont_transcode set it takes 5 bits; with now_or_never set instead, 4
// + 1 + 1 + 2 + 7 = 15.
void File_DolbyE::payload_config() {
    Push_Element_Named("payload_config");
    bool timestamp_present = false;
    static const struct {
        const char* Name;
        const char* Value;
        std::uint8_t Bits; // variable_bits group width; 0: 8 plain bits
    } Optional_Fields[4] = {{"timestamp_present", "timestamp", 11},
                            {"duration_present", "duration", 11},
                            {"group_id_present", "group_id", 2},
                            {"codec_specific_id_present", "codec_specific_id", 0}};
    for (int k = 0; k < 4; ++k) {
        bool present = false;
        // The flag is peeked first, so that a named trace element can be opened around both the
        // flag and its value. The skip in each branch then consumes this same bit.
        if (Bit_Reader.Bits_Remaining != 0) Peek_Bit_Flag(present);
        if (present) {
            Push_Element_Named(Optional_Fields[k].Name);
            Skip_Bits_UInt8(1, Optional_Fields[k].Name);
            if (Optional_Fields[k].Bits != 0)
                Skip_Variable_Bits(Optional_Fields[k].Bits, Optional_Fields[k].Value);
            else
                Skip_Bits_UInt8(8, Optional_Fields[k].Value);
            Pop_Element();
        } else {
            Skip_Bits_UInt8(1, Optional_Fields[k].Name);
        }
        // Only the timestamp flag is kept, because it decides below whether now_or_never is
        // present.
        if (k == 0) timestamp_present = present;
    }
    bool dont_transcode = false, now_or_never = false;
    Read_Bit_Flag(dont_transcode, "dont_transcode");
    if (!dont_transcode) {
        if (!timestamp_present) {
            Read_Bit_Flag(now_or_never, "now_or_never");
            if (now_or_never) {
                Skip_Bits_UInt8(1, "create_duplicate");
                Skip_Bits_UInt8(1, "remove_duplicate");
            }
        }
        // The priority fields follow for a payload with a timestamp or with now_or_never set.
        // Without a timestamp and with now_or_never clear they are absent, and payload_size comes
        // next.
        if (timestamp_present || now_or_never) {
            Skip_Bits_UInt8(5, "priority");
            Skip_Bits_UInt8(2, "tight_coupling");
        }
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Object audio metadata

namespace {

// Number of objects taken up by each intermediate spatial format; formats 6 and 7 add none.
// program_assignment adds this many bed flags.
constexpr std::uint8_t Spatial_Format_Channels[8] = {4, 8, 10, 14, 15, 30, 0, 0};

} // namespace

// Replaces the object state of the previous payload. The order matters: the object count and
// program_assignment come first, because object_element loops over the count and object_info_block
// uses the bed flags to decide which fields an object has.
void File_DolbyE::object_audio_metadata_payload() {
    Push_Element_Named("object_audio_metadata_payload");
    Oamd_Beds.clear();
    Oamd_Objects.clear();
    Oamd_Bed_Object_Flags.clear();
    std::uint8_t version = 0;
    Read_Bits_UInt8(2, version, "oa_md_version_bits");
    if (version == 3) Skip_Bits_UInt8(3, "oa_md_version_bits_ext");
    std::uint8_t count = 0;
    Read_Bits_UInt8(5, count, "object_count_bits");
    if (count == 31) {
        std::uint8_t ext = 0;
        Read_Bits_UInt8(7, ext, "object_count_bits_ext");
        count = static_cast<std::uint8_t>(count + ext);
    }
    // The stored code is the count minus one. Its largest value is 31 + 127 = 158, so the count is
    // at most 159 and fits in 8 bits.
    Oamd_Object_Count = static_cast<std::uint8_t>(count + 1);
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(Oamd_Object_Count) + " objects");
    program_assignment();
    bool alternate = false;
    Read_Bit_Flag(alternate, "b_alternate_object_data_present");
    std::uint8_t elements = 0;
    Read_Bits_UInt8(4, elements, "oa_element_count_bits");
    if (elements == 15) {
        std::uint8_t ext = 0;
        Read_Bits_UInt8(5, ext, "oa_element_count_bits_ext");
        elements = static_cast<std::uint8_t>(elements + ext);
    }
    for (std::uint8_t e = 0; e < elements && Is_Element_Usable(); ++e) {
        Push_Element_Named("oa_element_md");
        std::uint8_t id = 0;
        Read_Bits_UInt8(4, id, "oa_element_id_idx");
        std::uint32_t size = 0;
        Read_Variable_Bits_Max(4, 4, size, "oa_element_size_bits");
        // The element size is coded as bytes minus one and includes the header bits that follow
        // it. Size 0 is 8 bits, of which 5 are header when alternate data is present, leaving 3
        // for the content.
        const std::uint64_t total = (std::uint64_t{size} + 1) * 8;
        const std::uint64_t header = alternate ? 5 : 1;
        if (total < header || total > Bit_Reader.Bits_Remaining) {
            Skip_Bits(total, "?");
        } else {
            // Taken before the header bits are read, since total includes them. Whatever
            // object_element leaves unread up to this mark is skipped as padding, which puts the
            // next element at its stated start.
            const std::uint64_t end_left = Bit_Reader.Bits_Remaining - total;
            if (alternate) Skip_Bits_UInt8(4, "alternate_object_data_id_idx");
            Skip_Bits_UInt8(1, "b_discard_unknown_element");
            if (id == 1)
                object_element();
            else
                Skip_Bits(total - header, "oa_element");
            if (Bit_Reader.Bits_Remaining > end_left) Skip_Bits(Bit_Reader.Bits_Remaining - end_left, "padding");
        }
        Pop_Element();
    }
    Pop_Element();
}

// Builds Oamd_Bed_Object_Flags, one entry per object position, in the order in which the objects
// are coded: beds, then the spatial format, then dynamic objects. object_info_block looks objects
// up by position, so a group added out of order would make it read the wrong fields.
void File_DolbyE::program_assignment() {
    Push_Element_Named("program_assignment");
    bool dyn_only = false;
    Read_Bit_Flag(dyn_only, "b_dyn_object_only_program");
    // The short form: at most one LFE bed channel, at position 0. No flags are added for the
    // dynamic objects after it; object_info_block treats a position beyond the end of the flags as
    // dynamic.
    if (dyn_only) {
        bool lfe = false;
        Read_Bit_Flag(lfe, "b_lfe_present");
        if (lfe) {
            Oamd_Beds.push_back(0x8);
            Oamd_Bed_Object_Flags.push_back(true);
        }
        Pop_Element();
        return;
    }
    std::uint8_t content = 0;
    Read_Bits_UInt8(4, content, "content_description_mask");
    if (content & 1) {
        bool multiple = false;
        Skip_Bits_UInt8(1, "b_bed_object_chan_distribute");
        Read_Bit_Flag(multiple, "b_multiple_bed_instances_present");
        std::uint8_t beds = 1;
        if (multiple) {
            Read_Bits_UInt8(3, beds, "num_bed_instances_bits");
            // Several instances are coded as the count minus two, so 3 bits cover 2 to 9 beds; a
            // single bed has no count field.
            beds = static_cast<std::uint8_t>(beds + 2);
        }
        for (std::uint8_t b = 0; b < beds; ++b) {
            Push_Element_Named("Bed");
            bool lfe_only = false;
            Read_Bit_Flag(lfe_only, "b_lfe_only");
            if (lfe_only) {
                Oamd_Bed_Object_Flags.push_back(true);
            } else {
                bool standard = false;
                std::uint32_t mask = 0;
                Read_Bit_Flag(standard, "b_standard_chan_assign");
                if (standard) {
                    std::uint16_t assignment = 0;
                    Read_Bits_UInt16(10, assignment, "bed_channel_assignment_mask");
                    mask = Expand_Bed_Channel_Mask(assignment);
                } else {
                    Skip_Bits_UInt32(17, "nonstd_bed_channel_assignment_mask");
                }
                if (Trace_Active) Trace_ElementInfo_Add_WideString(Build_Bed_Channel_Names_Text(mask));
                Oamd_Beds.push_back(mask);
                Oamd_Bed_Object_Flags.insert(Oamd_Bed_Object_Flags.end(), Count_Bed_Channels(mask), true);
            }
            Pop_Element();
        }
    }
    // The bits of content each announce a section: 1 beds, 2 spatial format, 4 dynamic objects, 8
    // reserved data. The sections follow in this order.
    if (content & 2) {
        std::uint8_t format = 0;
        Read_Bits_UInt8(3, format, "intermediate_spatial_format_idx");
        Oamd_Bed_Object_Flags.insert(Oamd_Bed_Object_Flags.end(), Spatial_Format_Channels[format & 7], true);
    }
    if (content & 4) {
        std::uint8_t dynamic = 0;
        Read_Bits_UInt8(5, dynamic, "num_dynamic_objects_bits");
        if (dynamic == 31) {
            std::uint8_t ext = 0;
            Read_Bits_UInt8(7, ext, "num_dynamic_objects_bits_ext");
            dynamic = static_cast<std::uint8_t>(dynamic + ext);
        }
        const unsigned objects = dynamic + 1u;
        if (Trace_Active) {
            Trace_FieldInfo_Add_String(std::to_string(objects) + " dynamic objects");
            // Computed as signed, so that a dynamic count larger than the object count shows as a
            // negative number and not as a huge one.
            Trace_FieldInfo_Add_String(std::to_string(static_cast<int>(Oamd_Object_Count) - static_cast<int>(objects)) +
                                       " static objects");
        }
        Oamd_Bed_Object_Flags.insert(Oamd_Bed_Object_Flags.end(), objects, false);
    }
    if (content & 8) {
        std::uint8_t n = 0;
        Read_Bits_UInt8(4, n, "reserved_data_size_bits");
        Skip_Bits(n, "reserved_data()");
        Skip_Bits(8 - n % 8, "padding");
    }
    Pop_Element();
}

// Reads the update timing shared by all objects, then for each object one info block per update.
// Positions and gains go into a new row of Oamd_Objects per object.
void File_DolbyE::object_element() {
    Push_Element_Named("object_element");
    Push_Element_Named("md_update_info");
    std::uint8_t offset_code = 0;
    Read_Bits_UInt8(2, offset_code, "sample_offset_code");
    if (offset_code == 1) Skip_Bits_UInt8(2, "sample_offset_idx");
    if (offset_code == 2) Skip_Bits_UInt8(5, "sample_offset_bits");
    std::uint8_t blocks = 0;
    Read_Bits_UInt8(3, blocks, "num_obj_info_blocks_bits");
    // The field holds the number of blocks minus one, hence the inclusive bound: 1 to 8 blocks.
    for (std::uint8_t k = 0; k <= blocks; ++k) {
        Push_Element_Named("block_update_info");
        Skip_Bits_UInt8(6, "block_offset_factor_bits");
        std::uint8_t ramp = 0;
        Read_Bits_UInt8(2, ramp, "ramp_duration_code");
        if (ramp == 3) {
            bool use_index = false;
            Read_Bit_Flag(use_index, "b_use_ramp_duration_idx");
            if (use_index)
                Skip_Bits_UInt8(4, "ramp_duration_idx");
            else
                Skip_Bits_UInt16(11, "ramp_duration_bits");
        }
        Pop_Element();
    }
    Pop_Element();
    bool reserved_absent = false;
    Read_Bit_Flag(reserved_absent, "b_reserved_data_not_present");
    if (!reserved_absent) Skip_Bits_UInt8(5, "reserved");
    for (std::size_t j = 0; j < Oamd_Object_Count && Is_Element_Usable(); ++j) {
        // The row must exist before its blocks are parsed, because object_info_block and the
        // methods below it write to Oamd_Objects.back().
        Oamd_Objects.emplace_back(blocks + 1u);
        Push_Element_Named("object_data");
        for (std::size_t k = 0; k <= blocks; ++k)
            object_info_block(j, k);
        Pop_Element();
    }
    Pop_Element();
}

// Decides for one object and one update which groups of fields are present. The object index is
// used only to look up the bed flag; the values are stored in the last row of Oamd_Objects.
void File_DolbyE::object_info_block(std::size_t object, std::size_t block) {
    Push_Element_Named("object_info_block");
    Ed2_Position_Block& target = Oamd_Objects.back()[block];
    bool not_active = false;
    Read_Bit_Flag(not_active, "b_object_not_active");
    // Block 0 of an active object has no status field and carries the full information. Later
    // blocks have a 2-bit status: its low bit says that the group is present, its high bit becomes
    // the mode, which makes a mask of the present fields precede them. Status 1 is a full group,
    // status 3 a group with a mask.
    std::uint8_t basic = not_active ? 0 : 1;
    if (!not_active && block != 0) Read_Bits_UInt8(2, basic, "object_basic_info_status_idx");
    if (basic & 1)
        object_basic_info(static_cast<std::uint8_t>(basic >> 1), block);
    else
        target.Gain = 127;
    const bool bed = object < Oamd_Bed_Object_Flags.size() && Oamd_Bed_Object_Flags[object];
    // Bed and spatial-format channels carry no render information, not even its status bits. X is
    // then set to 255, the mark for no position.
    std::uint8_t render = not_active || bed ? 0 : 1;
    if (!not_active && !bed && block != 0) Read_Bits_UInt8(2, render, "object_render_info_status_idx");
    if (render & 1)
        object_render_info(static_cast<std::uint8_t>(render >> 1), block);
    else
        Oamd_Objects.back()[block].X = 255;
    bool table_data = false;
    Read_Bit_Flag(table_data, "b_additional_table_data_exists");
    if (table_data) {
        std::uint8_t n = 0;
        // The size is coded as bytes minus one: 1 to 16 bytes.
        Read_Bits_UInt8(4, n, "additional_table_data_size_bits");
        Skip_Bits((n + 1u) * 8u, "additional_table_data");
    }
    Pop_Element();
}

// Mode 0 means that both fields are present and no mask is coded; otherwise 2 mask bits select
// them, 2 for the gain and 1 for the priority. A gain that is not sent is stored as 127, so it can
// be told from 0 dB.
void File_DolbyE::object_basic_info(std::uint8_t mode, std::size_t block) {
    Push_Element_Named("object_basic_info");
    Ed2_Position_Block& target = Oamd_Objects.back()[block];
    std::uint8_t flags = 3;
    if (mode != 0) Read_Bits_UInt8(2, flags, "object_basic_info[]");
    if (flags & 2) {
        std::uint8_t index = 0;
        Read_Bits_UInt8(2, index, "object_gain_idx");
        switch (index) {
        case 0:
            target.Gain = 0;
            break;
        case 1:
            target.Gain = 128;
            break;
        case 2: {
            std::uint8_t g = 0;
            Read_Bits_UInt8(6, g, "object_gain_bits");
            // Codes 0 to 14 give +15 to +1 dB and 15 to 63 give -1 to -49 dB. The step over 0 is
            // intended by the coding, since index 0 already stands for 0 dB. Negative values are
            // stored modulo 256: code 20 gives -6, kept as 250.
            target.Gain = static_cast<std::uint8_t>(g < 15 ? 15 - g : 14 - g);
            break;
        }
        default: {
            // Index 3 repeats the gain of the preceding object in the same block. The current
            // object is already the last row, so the preceding one is at count - 2; the first
            // object has none and gets 0 dB.
            const std::size_t count = Oamd_Objects.size();
            target.Gain = count >= 2 && block < Oamd_Objects[count - 2].size() ? Oamd_Objects[count - 2][block].Gain : 0;
            break;
        }
        }
    } else {
        target.Gain = 127;
    }
    if (flags & 1) {
        bool default_priority = false;
        Read_Bit_Flag(default_priority, "b_default_object_priority");
        if (!default_priority) Skip_Bits_UInt8(5, "b_default_object_priority");
    }
    Pop_Element();
}

// Mode 0 means that all four groups are present; otherwise a 4-bit mask selects them: 1 position,
// 2 zones, 4 size, 8 screen reference and snap. Only an absolute position is stored; the other
// fields are consumed to keep the bit position right.
void File_DolbyE::object_render_info(std::uint8_t mode, std::size_t block) {
    Push_Element_Named("object_render_info");
    Ed2_Position_Block& target = Oamd_Objects.back()[block];
    std::uint8_t flags = 15;
    if (mode != 0) Read_Bits_UInt8(4, flags, "object_render_info[]");
    // Coordinates have 6 bits and reach 63 at most, so 255 cannot be a coded value. It stays when
    // the position is missing or is given only as a difference.
    target.X = 255;
    if (flags & 1) {
        bool differential = false;
        // Block 0 has no earlier position to differ from, so the flag is not coded there and the
        // position is absolute.
        if (block != 0) Read_Bit_Flag(differential, "b_differential_position_specified");
        if (differential) {
            Skip_Bits_UInt8(3, "diff_pos3D_X_bits");
            Skip_Bits_UInt8(3, "diff_pos3D_Y_bits");
            Skip_Bits_UInt8(3, "diff_pos3D_Z_bits");
        } else {
            Read_Bits_UInt8(6, target.X, "pos3d_x_bits");
            Read_Bits_UInt8(6, target.Y, "pos3d_y_bits");
            Read_Bits_UInt8(1, target.Z_Sign, "pos3d_z_sig");
            Read_Bits_UInt8(4, target.Z, "pos3d_z_bits");
            bool distance = false;
            Read_Bit_Flag(distance, "b_object_distance_specified");
            if (distance) {
                bool infinity = false;
                Read_Bit_Flag(infinity, "b_object_at_infinity");
                if (!infinity) Skip_Bits_UInt8(4, "distance_factor_idx");
            }
        }
    }
    target.Render_Mode = 255;
    if (flags & 2) {
        Skip_Bits_UInt8(3, "zone_constraints_idx");
        Skip_Bits_UInt8(1, "b_enable_elevation");
    }
    if (flags & 4) {
        // Size 1 has a single value for all dimensions, size 2 has width, depth and height; the
        // other codes have no further bits.
        std::uint8_t size = 0;
        Read_Bits_UInt8(2, size, "object_size_idx");
        if (size == 1) Skip_Bits_UInt8(5, "object_size_bits");
        if (size == 2) {
            Skip_Bits_UInt8(5, "object_width_bits");
            Skip_Bits_UInt8(5, "object_depth_bits");
            Skip_Bits_UInt8(5, "object_height_bits");
        }
    }
    if (flags & 8) {
        bool screen = false;
        Read_Bit_Flag(screen, "b_object_use_screen_ref");
        if (screen) {
            Skip_Bits_UInt8(3, "screen_factor_bits");
            Skip_Bits_UInt8(2, "depth_factor_idx");
        }
        Skip_Bits_UInt8(1, "b_object_snap");
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Mini mix-graph

namespace {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool Is_Valid_Utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // i is below text.size() here, so the subtraction cannot wrap. The check keeps a sequence
        // cut off at the end of the text from being read past it.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. The bytes C0 AF
        // decode to 0x2F, which is below 0x80 and is refused as an overlong form.
        static constexpr std::uint32_t Minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < Minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Number of bits needed to write value: 0 gives 0, 1 gives 1, 4 gives 3. mgi_payload uses it for
// the width of the metadata indexes.
std::uint8_t Bit_Length(std::uint32_t value) {
    std::uint8_t bits = 0;
    while (value >> bits)
        ++bits;
    return bits;
}

} // namespace

// Reads the objects and beds with their alternative metadata, then the presets that choose among
// these alternatives per target device, then the substream mapping and one packet of the
// description. The widths of the preset indexes depend on the numbers of alternatives, so objects
// and beds must be read before presets.
void File_DolbyE::mgi_payload() {
    Push_Element_Named("mgi_payload");
    const std::uint64_t start_left = Bit_Reader.Bits_Remaining;
    // Alignment in this payload counts from its own first bit, since a payload can begin at any
    // bit of the evolution frame; the alignment of the bit reader itself would not do.
    const auto bits_so_far = [&]() { return start_left - Bit_Reader.Bits_Remaining; };
    // These lists describe the current payload only and are cleared even when its version is not
    // parsed. The description packets and texts are left alone, because a description is spread
    // over several payloads.
    Mgi_Objects.clear();
    Mgi_Beds.clear();
    Mgi_Presets.clear();
    Mgi_Substream_Mapping.clear();
    std::uint32_t version = 0;
    {
        std::uint8_t v = 0;
        Read_Bits_UInt8(2, v, "mgi_version");
        version = v;
        if (v == 3) {
            Read_Variable_Bits(2, version, "mgi_version");
            version += 3;
        }
    }
    // Version 5 is coded as 3 followed by the variable-length value 2. For another version the
    // rest of the payload is skipped by evo_frame, which knows its size.
    if (version != 5) {
        Skip_Bits(1, "(Unparsed mgi_payload data)");
        Pop_Element();
        return;
    }
    bool program_id = false, mapping = false, extension = false, description = false;
    Read_Bit_Flag(program_id, "program_id_available");
    Read_Bit_Flag(mapping, "is_substream_mapping_present");
    Read_Bit_Flag(extension, "mini_mixgraph_extension_present");
    Read_Bit_Flag(description, "mini_mixgraph_description_present");
    if (program_id) {
        Skip_Bits_UInt8(3, "program_uuid_segment_number");
        Skip_Bits_UInt16(16, "program_uuid_segment");
    }
    Skip_Bits(8 - bits_so_far() % 8, "byte_align");
    Skip_Bits_UInt16(16, "short_program_id");
    std::uint8_t presets_m1 = 0, dyn_objects = 0, bed_instances = 0;
    Read_Bits_UInt8(4, presets_m1, "num_presets_m1");
    Read_Bits_UInt8(7, dyn_objects, "num_dyn_objects");
    Read_Bits_UInt8(4, bed_instances, "num_bed_instances");

    Mgi_Objects.resize(dyn_objects);
    for (Mgi_Object& object : Mgi_Objects) {
        Push_Element_Named("dyn_object");
        std::uint32_t alternatives = 0;
        Read_Variable_Bits(2, alternatives, "num_dyn_obj_alt_md");
        Read_Bits_UInt8(2, object.sound_category, "sound_category");
        if (Trace_Active && object.sound_category == 1) Trace_FieldInfo_Add_Text("Dialog");
        // An alternative takes at least 8 bits (a 3-bit group, its flag and 4 size bits), so more
        // than this cannot be present. The cut comes before the resize, so that a huge coded count
        // does not lead to a huge allocation.
        if (alternatives > Bit_Reader.Bits_Remaining / 8) {
            alternatives = static_cast<std::uint32_t>(Bit_Reader.Bits_Remaining / 8);
            if (Trace_Active) Trace_ElementInfo_Add_Text("count cut to the bits left");
        }
        object.Alternatives.resize(alternatives);
        for (Ed2_Position_Block& block : object.Alternatives) {
            Push_Element_Named("dyn_obj_alt_md");
            const std::uint64_t alt_left = Bit_Reader.Bits_Remaining;
            std::uint32_t mask = 0;
            Read_Variable_Bits(3, mask, "object_info_mask");
            Skip_Bits_UInt8(4, "object_info_size_bytes, variable_bits ignored");
            block.Gain = 127;
            if (mask & 1) {
                std::uint8_t g = 0;
                Read_Bits_UInt8(6, g, "dyn_obj_gain_db_bits");
                // Codes 0 to 62 give +15 to -47 dB and 63 stands for minus infinity, stored as
                // 128. Unlike in object_basic_info, 0 dB has a code here, 15. Code 20 gives -5,
                // kept as 251.
                block.Gain = g == 63 ? 128 : static_cast<std::uint8_t>(15 - g);
            }
            block.X = 255;
            if (mask & 2) {
                Read_Bits_UInt8(6, block.X, "pos3d_x_bits");
                Read_Bits_UInt8(6, block.Y, "pos3d_y_bits");
                Read_Bits_UInt8(1, block.Z_Sign, "pos3d_z_sig");
                Read_Bits_UInt8(4, block.Z, "pos3d_z_bits");
                if (Trace_Active) {
                    std::int32_t azimuth = 0, elevation = 0;
                    Ed2_Position_To_Polar(Get_Ed2_Xy_Position(block.X), Get_Ed2_Xy_Position(block.Y),
                                          Ed2_Z_Position_Value(block.Z_Sign, block.Z), azimuth, elevation);
                    Trace_ElementInfo_Add_String(Build_Ed2_Position_Label(azimuth, elevation));
                }
            }
            block.Render_Mode = 255;
            if (mask & 4) {
                Skip_Bits_UInt8(1, "hp_md_state");
                Read_Bits_UInt8(2, block.Render_Mode, "hp_render_mode");
                Skip_Bits_UInt8(1, "hp_headtrack_state");
            }
            Skip_Bits(8 - (alt_left - Bit_Reader.Bits_Remaining) % 8, "padding");
            Pop_Element();
        }
        Pop_Element();
    }

    Mgi_Beds.resize(bed_instances);
    for (std::vector<std::uint8_t>& bed : Mgi_Beds) {
        Push_Element_Named("bed_instance");
        std::uint32_t alternatives = 0;
        Read_Variable_Bits(2, alternatives, "num_bed_alt_md");
        // The smallest bed alternative is two 2-bit groups with a flag each, 6 bits in all, so the
        // count is limited to what the remaining bits can hold before memory is reserved.
        alternatives = static_cast<std::uint32_t>(std::min<std::uint64_t>(alternatives, Bit_Reader.Bits_Remaining / 6));
        bed.resize(alternatives, 127);
        for (std::uint8_t& gain : bed) {
            Push_Element_Named("bed_alt_md");
            std::uint32_t mask = 0, size = 0;
            Read_Variable_Bits(2, mask, "bed_info_mask");
            Read_Variable_Bits(2, size, "bed_info_size_bytes");
            // The size counts the bytes after the size field itself. With size 1 and a gain, 6
            // bits are used and the 2 left over are skipped; unknown fields that a larger size
            // covers are passed over in the same way.
            const std::uint64_t after_size = Bit_Reader.Bits_Remaining;
            if (mask & 1) {
                std::uint8_t g = 0;
                Read_Bits_UInt8(6, g, "bed_gain_db_bits");
                gain = static_cast<std::uint8_t>(15 - g);
            }
            const std::uint64_t used = after_size - Bit_Reader.Bits_Remaining;
            if (used < std::uint64_t{size} * 8) Skip_Bits(std::uint64_t{size} * 8 - used, "padding");
            Pop_Element();
        }
        Pop_Element();
    }

    for (std::size_t p = 0; p <= presets_m1; ++p) {
        Push_Element_Named("preset");
        Mgi_Preset preset;
        std::uint32_t targets_m1 = 0;
        Read_Variable_Bits(2, targets_m1, "num_target_device_configs_m1");
        Read_Variable_Bits(2, preset.default_target_device_config, "default_target_device_config");
        if (Trace_Active) Trace_FieldInfo_Add_String(Build_Ed2_Device_Config_Text(preset.default_target_device_config));
        // Each target needs at least 4 bits for its mask, so a count that cannot fit is refused
        // before the resize. The two pops close the preset and the payload elements. Presets
        // completed before stay in Mgi_Presets; this one is not added, and the substream mapping
        // stays empty.
        if (targets_m1 >= Bit_Reader.Bits_Remaining / 4) {
            Mark_Data_Untrusted("Too many target device configurations");
            Skip_Bits(Bit_Reader.Bits_Remaining, "Invalid data");
            Pop_Element();
            Pop_Element();
            return;
        }
        preset.Targets.resize(targets_m1 + 1u);
        for (Ed2_Target& target : preset.Targets) {
            Push_Element_Named("target_device_config");
            Read_Variable_Bits(3, target.target_devices_mask, "target_devices_mask");
            if (Trace_Active) Trace_FieldInfo_Add_String(Build_Ed2_Device_Config_Text(target.target_devices_mask));
            // Objects and beds share one index space, objects first. Md_Indexes and
            // Mgi_Substream_Mapping both follow this order, so a bed is found at
            // Mgi_Objects.size() plus its number.
            for (std::size_t i = 0; i < Mgi_Objects.size() + Mgi_Beds.size(); ++i) {
                const bool is_object = i < Mgi_Objects.size();
                Push_Element_Named(is_object ? "object" : "bed");
                bool active = false;
                Read_Bit_Flag(active, is_object ? "object_active" : "bed_active");
                std::int32_t index = -1;
                if (active) {
                    const std::size_t alternatives = is_object ? Mgi_Objects[i].Alternatives.size()
                                                               : Mgi_Beds[i - Mgi_Objects.size()].size();
                    std::uint32_t value = 0;
                    // The width follows from the number of alternatives of this object or bed:
                    // none gives Bit_Length(1) = 1 bit, three give Bit_Length(4) = 3 bits. A wrong
                    // number of alternatives would shift everything after this field.
                    Read_Bits_UInt32(std::min<std::uint8_t>(32, Bit_Length(static_cast<std::uint32_t>(alternatives + 1))), value,
                                     is_object ? "obj_md_index" : "bed_md_index");
                    index = static_cast<std::int32_t>(value);
                }
                target.Md_Indexes.push_back(index);
                Pop_Element();
            }
            Pop_Element();
        }
        bool preset_extension = false;
        if (Bit_Reader.Bits_Remaining != 0) Peek_Bit_Flag(preset_extension);
        if (preset_extension) {
            Push_Element_Named("preset_extension");
            Skip_Bits_UInt8(1, "preset_extension");
            std::uint32_t size = 0;
            Read_Variable_Bits(4, size, "extension_size");
            // This extension size is a number of bits, not bytes.
            Skip_Bits(size, "extension");
            Pop_Element();
        } else {
            Skip_Bits_UInt8(1, "preset_extension");
        }
        Mgi_Presets.push_back(std::move(preset));
        Pop_Element();
    }

    // Sized even when no mapping is sent; the entries then keep substream 0 and channel 0.
    Mgi_Substream_Mapping.resize(Mgi_Objects.size() + Mgi_Beds.size());
    if (mapping) {
        Push_Element_Named("substream_mapping");
        for (std::size_t i = 0; i < Mgi_Substream_Mapping.size(); ++i) {
            Push_Element_Named(i < Mgi_Objects.size() ? "dyn_object" : "bed_instance");
            Substream_Entry& entry = Mgi_Substream_Mapping[i];
            bool standard = false;
            Read_Bits_UInt8(4, entry.substream_id, "substream_id");
            Read_Bit_Flag(standard, "standard_index");
            std::uint8_t channel = 0;
            Read_Bits_UInt8(standard ? 3 : 5, channel, "channel_index");
            entry.channel_index = channel;
            // In the 5-bit form, 31 is an escape and the value that follows is added: 31 followed
            // by 2 gives channel 33. The 3-bit form has no escape.
            if (!standard && channel == 31) {
                std::uint32_t more = 0;
                Read_Variable_Bits(3, more, "channel_index");
                entry.channel_index += more;
            }
            Pop_Element();
        }
        Pop_Element();
    }
    // The alignment bits are read and not skipped, because their value selects the layout of the
    // description below. On a position that is already aligned nothing is read and the value stays
    // 0.
    std::uint8_t alignment = 0;
    if (bits_so_far() % 8 != 0)
        Read_Bits_UInt8(static_cast<std::uint8_t>(8 - bits_so_far() % 8), alignment, "byte_align");
    if (extension) {
        Push_Element_Named("mini_mixgraph_extension");
        bool present = false;
        if (Bit_Reader.Bits_Remaining != 0) Peek_Bit_Flag(present);
        if (present) {
            Push_Element_Named("mgi_extension");
            Skip_Bits_UInt8(1, "mgi_extension");
            std::uint32_t size = 0;
            Read_Variable_Bits(4, size, "extension_size");
            Skip_Bits(size, "extension");
            Pop_Element();
        } else {
            Skip_Bits_UInt8(1, "mgi_extension");
        }
        Pop_Element();
    }
    if (description) {
        Push_Element_Named("mini_mixgraph_description");
        std::uint32_t packet = 30;
        if (alignment != 0) {
            Skip_Bits_UInt8(6, "0x3F?");
        } else {
            Read_Variable_Bits(5, packet, "desc_packet_idx");
            if (packet == 0) {
                std::uint32_t last = 0;
                Read_Variable_Bits(5, last, "num_desc_packets_m1");
                // -1 stands for "no first packet seen yet", so the number is capped to the
                // positive range of the signed field and cannot be taken for that mark. It is kept
                // between payloads, as only packet 0 carries it.
                Mgi_Desc_Packet_Last = static_cast<std::int32_t>(std::min<std::uint32_t>(last, 0x7FFFFFFF));
            }
        }
        // The sign is tested before the cast, since -1 would otherwise turn into a valid unsigned
        // index. A description in a single packet has last = 0, so its packet 0 is also the last
        // one.
        const bool is_last = Mgi_Desc_Packet_Last >= 0 && packet == static_cast<std::uint32_t>(Mgi_Desc_Packet_Last);
        std::uint64_t packet_bits = 0;
        std::uint32_t size = 0;
        // The last packet gives its size in bits, the others in whole bytes. Only the last one can
        // therefore end within a byte, and the collected bytes join without gaps.
        if (is_last) {
            Read_Variable_Bits(7, size, "desc_pkt_size_bits");
            packet_bits = size;
        } else {
            Read_Variable_Bits(4, size, "desc_pkt_size_bytes");
            packet_bits = std::uint64_t{size} * 8;
        }
        for (std::uint64_t done = 0; done < packet_bits && Is_Element_Usable();) {
            const auto piece = static_cast<std::uint8_t>(std::min<std::uint64_t>(8, packet_bits - done));
            std::uint8_t value = 0;
            Read_Bits_UInt8(piece, value, "description_packet_data");
            done += piece;
            // Reading may start in the middle of a description. Until a packet 0 has been seen the
            // bits are consumed but not collected.
            if (Mgi_Desc_Packet_Last == -1) continue;
            if (Mgi_Desc_Packet_Bytes.size() >= Mgi_Desc_Packet_Max) {
                // A description never ends within the bound: collection starts again at the next first packet.
                if (Trace_Active) Trace_ElementInfo_Add_Text("description packets over 65536 bytes, dropped");
                Mgi_Desc_Packet_Bytes.clear();
                Mgi_Desc_Packet_Last = -1;
                continue;
            }
            // A short final piece is moved to the top of its byte, because the bytes are read
            // again from the most significant bit: the 3 bits 101 are stored as 0xA0.
            Mgi_Desc_Packet_Bytes.push_back(static_cast<std::uint8_t>(value << (8 - piece)));
        }
        // After an overflow the collection can be empty even at the last packet, and there is then
        // nothing to parse. The bytes are cleared only after the parse, which reads them in place.
        if (is_last && !Mgi_Desc_Packet_Bytes.empty()) {
            Parse_Preset_Descriptions(presets_m1 + 1u);
            Mgi_Desc_Packet_Bytes.clear();
        }
        Skip_Bits(8 - bits_so_far() % 8, "byte_align");
        Pop_Element();
    }
    Pop_Element();
}

// The description collected over the packets, read with a bit reader of its own.
void File_DolbyE::Parse_Preset_Descriptions(std::size_t presets) {
    // The reading helpers work on the member Bit_Reader, so it is saved, attached to the collected
    // bytes and put back at the end. A return before that would leave mgi_payload reading from the
    // wrong data.
    const vosk::Msb_Bit_Reader saved = Bit_Reader;
    Bit_Reader.Attach(Mgi_Desc_Packet_Bytes.data(), Mgi_Desc_Packet_Bytes.size());
    Push_Element_Named("packet_description");
    Mgi_Preset_Descriptions.clear();
    std::uint8_t id_bits = 0;
    Read_Bits_UInt8(3, id_bits, "preset_description_id_bits");
    // The ids all come before the texts, one per preset, and must be passed over even though they
    // are not kept; id_bits can be 0.
    for (std::size_t i = 0; i < presets; ++i)
        Skip_Bits(id_bits, "preset_description_id[i]");
    bool text_present = false;
    if (Bit_Reader.Bits_Remaining != 0) Peek_Bit_Flag(text_present);
    if (text_present) {
        Push_Element_Named("preset_description_text_present");
        Skip_Bits_UInt8(1, "preset_description_text_present");
        // One entry per preset, so that a text is found by the index of its preset. When no texts
        // are sent the list stays empty.
        Mgi_Preset_Descriptions.resize(presets);
        for (std::string& text : Mgi_Preset_Descriptions) {
            std::uint8_t length = 0;
            // The length counts bytes and has 5 bits, so a text has at most 31 bytes and a
            // multi-byte character can be cut at the end.
            Read_Bits_UInt8(5, length, "desc_text_len");
            Push_Element_Named("preset_description");
            for (std::uint8_t c = 0; c < length; ++c) {
                std::uint8_t value = 0;
                Read_Bits_UInt8(8, value, "preset_description_char");
                text += static_cast<char>(value);
            }
            // A text that is not well formed, for instance one cut within a character, is emptied
            // and not removed, which keeps the later texts at the index of their preset.
            if (!Is_Valid_Utf8(text)) text.clear();
            if (Trace_Active) Trace_ElementInfo_Add_String(text);
            Pop_Element();
        }
        Pop_Element();
    } else {
        Skip_Bits_UInt8(1, "preset_description_text_present");
    }
    Pop_Element();
    Bit_Reader = saved;
}

} // namespace orbicle
