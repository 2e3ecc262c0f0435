// Dolby ED2 (Dolby E with object audio metadata in the guard band): the guard band with data, the restoration of
// its escape codes, the evolution frame with its payload loop and protection, and the variable-length values of
// these syntaxes. The object audio metadata and mini mix-graph payloads are passed over.
#include "parsers/audio/dolbye/File_DolbyE.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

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

constexpr std::uint8_t Evo_Frame_Element = 0xBB;

} // namespace

bool Restore_Ed2_Escape_Codes(const std::uint8_t* bytes, std::size_t size, std::uint16_t escape_code,
                              std::vector<std::uint8_t>& restored) {
    restored.clear();
    const std::uint8_t high8 = static_cast<std::uint8_t>(escape_code >> 4);
    const std::uint8_t low4 = escape_code & 0x0F;
    const std::uint8_t high4 = static_cast<std::uint8_t>((escape_code >> 8) & 0x0F);
    const std::uint8_t low8 = escape_code & 0xFF;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        const bool aligned = bytes[i] == high8 && (bytes[i + 1] >> 4) == low4;
        const bool shifted = (bytes[i] & 0x0F) == high4 && bytes[i + 1] == low8;
        if (!aligned && !shifted) continue;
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
        if (Bit_Reader.Bits_Remaining == 0) break;
        const bool more = Bit_Reader.Read_Bit();
        ++bits;
        if (!more) break;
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

void File_DolbyE::Skip_Variable_Bits(std::uint8_t n, const char* name) {
    std::uint32_t value = 0;
    Read_Variable_Bits(n, value, name);
}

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
    std::vector<std::uint8_t> restored;
    const bool copied =
        escape_code_valid && Restore_Ed2_Escape_Codes(Getter_Position(), static_cast<std::size_t>(rest), escape_code, restored);
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset = Element_Read_Offset, saved_size = Element_Data_Size;
    if (copied) {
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
    const std::uint64_t element_end = std::min(Element_Data_Size, Element_Read_Offset + element_length);
    if (element_id == Evo_Frame_Element && Is_Element_Usable()) {
        evo_frame();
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
    const std::uint64_t left = Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset);
    if (left != 0 && left < Bit_Depth / 4u && Getter_Bytes_Left() == left &&
        std::all_of(Getter_Position(), Getter_Position() + left, [](std::uint8_t b) { return b == 0; }))
        Skip_Bytes(left, "Padding");

    if (copied) {
        const std::uint64_t consumed = Element_Read_Offset;
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Element_Data_Size = saved_size;
        Element_Read_Offset = saved_offset + consumed;
        Source_Offset -= saved_cursor + saved_offset;
    }
}

void File_DolbyE::evo_frame() {
    Push_Element_Named("evo_frame");
    if (Ed2_Evo_Frame_Size == 0)
        Ed2_Evo_Frame_Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(Element_Data_Size, 0xFFFFFFFF));
    Begin_BitReading();
    std::uint32_t evo_version = 0;
    {
        std::uint8_t version = 0;
        Read_Bits_UInt8(2, version, "evo_version");
        evo_version = version;
        if (version == 3) {
            Read_Variable_Bits(2, evo_version, "evo_version");
            evo_version += 3;
        }
    }
    if (evo_version != 0) {
        Skip_Bits(Bit_Reader.Bits_Remaining, "(Unparsed evo_frame data)");
        End_BitReading();
        Pop_Element();
        return;
    }
    std::uint8_t key_id = 0;
    Read_Bits_UInt8(3, key_id, "key_id");
    if (key_id == 7) Skip_Variable_Bits(3, "key_id");

    // Each pass reads at least 5 bits; the loop ends with the bits.
    bool open = false;
    while (Bit_Reader.Bits_Remaining != 0 && Is_Element_Usable()) {
        Push_Element_Named("evo_payload");
        open = true;
        std::uint32_t payload_id = 0;
        {
            std::uint8_t id = 0;
            Read_Bits_UInt8(5, id, "payload_id");
            payload_id = id;
            if (id == 31) {
                std::uint32_t more = 0;
                Read_Variable_Bits(5, more, "payload_id");
                payload_id += more;
            }
        }
        if (Trace_Active) {
            if (const char* name = Payload_Name(payload_id)) Trace_ElementInfo_Add_Text(name);
        }
        if (payload_id == 0) break;
        payload_config();
        std::uint32_t payload_size = 0;
        Read_Variable_Bits(8, payload_size, "payload_size");
        Push_Element_Named("payload");
        const std::uint64_t payload_bits = std::uint64_t{payload_size} * 8;
        const std::uint64_t expected_left =
            Bit_Reader.Bits_Remaining > payload_bits ? Bit_Reader.Bits_Remaining - payload_bits : 0;
        // The object audio metadata and the mini mix-graph are not read: every payload is passed over.
        Skip_Bits(payload_bits, "(Unknown)");
        bool overrun = false;
        if (Bit_Reader.Bits_Remaining > expected_left) {
            const std::uint64_t gap = Bit_Reader.Bits_Remaining - expected_left;
            std::uint32_t bits = 0;
            if (gap < 8) Peek_Bits_UInt32(static_cast<std::uint8_t>(gap), bits);
            if (gap < 8 && bits == 0)
                Skip_Bits(gap, "padding");
            else
                Skip_Bits(gap, "(Unparsed payload bytes)");
        } else if (Bit_Reader.Bits_Remaining < expected_left) {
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
        if (timestamp_present || now_or_never) {
            Skip_Bits_UInt8(5, "priority");
            Skip_Bits_UInt8(2, "tight_coupling");
        }
    }
    Pop_Element();
}

} // namespace orbicle
