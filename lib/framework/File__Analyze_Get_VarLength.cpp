// Getters of numbers and codes without a fixed size: EBML integers, variable-size values (7-bit groups), table
// codes and Exp-Golomb codes (ITU-T H.264 clause 9.1) in their plain, signed and interleaved forms.
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"
#include "framework/Vlc_Table.h"

#include <bit>

namespace orbicle {

namespace {

constexpr std::uint64_t Max_Variable_Size_Bytes = 8; // 56 value bits
constexpr std::uint64_t Max_Exp_Golomb_Zeros = 32;

// The code's bits in base 2, left-padded with "0" to its length, then its length: "011 (3 bits)".
vosk::WideString Code_Text(std::uint64_t bits, std::uint32_t length) {
    vosk::WideString text;
    for (std::uint32_t i = length; i > 0; --i)
        text += (i - 1 < 64 && ((bits >> (i - 1)) & 1)) ? u'1' : u'0';
    text += u" (";
    text += vosk::Make_WideString_Int64u(length);
    text += u" bits)";
    return text;
}

} // namespace

// ---- EBML integers (RFC 8794, section 4) ----

void File__Analyze::Read_EbmlInteger(std::uint64_t& out, std::int64_t* signed_out, const char* name) {
    out = 0;
    if (signed_out) *signed_out = 0;
    const std::uint64_t left = Getter_Bytes_Left();
    if (left == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    // The leading zero bits of the first byte, plus 1, give the length. A zero first byte has no length marker
    // within 8 bits; with only that byte held it may still be a marker that has not arrived.
    const std::uint8_t first = *Getter_Position();
    if (first == 0) {
        if (left == 1) Mark_Data_Untrusted("Size is wrong");
        Mark_Data_Untrusted("EBML integer parsing error");
        return;
    }
    const unsigned length = static_cast<unsigned>(std::countl_zero(first)) + 1;
    if (left < length) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < length; ++i)
        value = (value << 8) | Getter_Position()[i];
    const unsigned value_bits = 7 * length;
    value &= (std::uint64_t(1) << value_bits) - 1;
    out = value;
    if (signed_out) {
        // The signed form is biased by half the range: 2^(7n-1) - 1.
        *signed_out = static_cast<std::int64_t>(value) - ((std::int64_t(1) << (value_bits - 1)) - 1);
        if (Trace_Active)
            if (TraceNode* field = Trace_Field_Create(Getter_Name(name), TraceValue::Width_Natural))
                field->Content.Set_Int64(*signed_out);
    } else if (Trace_Active) {
        Trace_Field_Add_UInt64(Getter_Name(name), value, static_cast<std::uint8_t>(value_bits));
    }
    Element_Read_Offset += length;
}

void File__Analyze::Read_EbmlInteger_UInt64(std::uint64_t& out, const char* name) {
    Read_EbmlInteger(out, nullptr, name);
}

void File__Analyze::Read_EbmlInteger_Int64(std::int64_t& out, const char* name) {
    std::uint64_t raw;
    Read_EbmlInteger(raw, &out, name);
}

// ---- Variable-size values: 7 value bits per byte, the high bit set while another byte follows ----

void File__Analyze::Read_VariableSize(std::uint64_t* out, const char* name) {
    if (out) *out = 0;
    const std::uint64_t left = Getter_Bytes_Left();
    if (left == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    const std::uint8_t* bytes = Getter_Position();
    std::uint64_t value = 0;
    std::uint64_t count = 0;
    bool more = true;
    // A ninth byte is taken before a number that is too long is refused.
    while (more && count <= Max_Variable_Size_Bytes && count < left) {
        const std::uint8_t byte = bytes[count++];
        value = (value << 7) | (byte & 0x7F);
        more = (byte & 0x80) != 0;
    }
    if (more || count > Max_Variable_Size_Bytes) {
        Element_Read_Offset += count; // the bytes read stay consumed
        Mark_Data_Untrusted("Variable Size Value parsing error");
        return;
    }
    if (out) *out = value;
    if (Trace_Active) Trace_Field_Add_UInt64(Getter_Name(name), value);
    Element_Read_Offset += count;
}

void File__Analyze::Read_VariableSize_UInt64(std::uint64_t& out, const char* name) {
    Read_VariableSize(&out, name);
}

void File__Analyze::Skip_VariableSize_UInt64(const char* name) {
    Read_VariableSize(nullptr, name);
}

// ---- Table codes ----

void File__Analyze::Read_Vlc(const Vlc_Table& table, std::uint64_t& out, const char* name) {
    if (!table.Index_Of_Pattern || !table.Length_Of_Pattern || Bit_Reader.Bits_Remaining < table.Lookup_Bits) {
        Read_Vlc_BitByBit(table.Codes, out, name);
        return;
    }
    // Codes are read one after another in long runs (the coefficients of a picture): where the pattern lies within
    // the current byte and the three after it, it is taken from them directly instead of a read undone.
    const unsigned unread = static_cast<unsigned>(Bit_Reader.Bits_Remaining & 7);
    std::uint32_t pattern = 0;
    if (table.Lookup_Bits <= unread + 24 && Bit_Reader.Bits_Remaining - unread >= 24) {
        const std::uint8_t* next = Bit_Reader.Next_Byte;
        const std::uint32_t window =
            (static_cast<std::uint32_t>(Bit_Reader.Current_Byte & vosk::Bit_Masks[unread]) << 24) |
            (static_cast<std::uint32_t>(next[0]) << 16) | (static_cast<std::uint32_t>(next[1]) << 8) | next[2];
        pattern = window >> (unread + 24 - table.Lookup_Bits);
    } else {
        pattern = Bit_Reader.Peek_Bits(table.Lookup_Bits);
    }
    out = table.Index_Of_Pattern[pattern];
    const std::uint8_t length = table.Length_Of_Pattern[pattern];
    if (length == Vlc_Table::No_Code) {
        Mark_Data_Untrusted("Variable Length Code error");
        return;
    }
    if (Trace_Active)
        Trace_Field_Add_WideString(Getter_Name(name), Code_Text(pattern >> (table.Lookup_Bits - length), length));
    Bit_Reader.Skip_Bits(length);
}

void File__Analyze::Read_Vlc_BitByBit(const Vlc_Code* codes, std::uint64_t& out, const char* name) {
    out = 0;
    if (!codes) {
        Mark_Data_Untrusted("Variable Length Code error");
        return;
    }
    std::uint64_t bits = 0;
    std::uint32_t length = 0;
    for (std::uint64_t index = 0;; ++index) {
        out = index;
        // Lists hold fewer than 255 codes; one without its end entry is cut there.
        if (index >= Vlc_Table::No_Code || codes[index].Added_Bits == Vlc_Code::End_Of_Codes) {
            Mark_Data_Untrusted("Variable Length Code error");
            return;
        }
        const std::uint8_t added = codes[index].Added_Bits;
        if (added != 0) {
            // Bits missing at the end of the window read as 0 (and set Underrun).
            bits = (bits << added) | Bit_Reader.Read_Bits(added);
            length += added;
        }
        if (bits == codes[index].Code) break;
    }
    if (Trace_Active) Trace_Field_Add_WideString(Getter_Name(name), Code_Text(bits, length));
}

// ---- Exp-Golomb codes ----

std::int64_t File__Analyze::Read_ExpGolomb(bool is_signed, bool skip, const char* name) {
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return 0;
    }
    // Leading zeros up to and including the first 1 bit, whole zero bytes at a time where aligned. A run of
    // zeros to the end of the window ends the count there.
    std::uint64_t zeros = 0;
    while (Bit_Reader.Bits_Remaining != 0) {
        if ((Bit_Reader.Bits_Remaining & 7) == 0 && *Bit_Reader.Next_Byte == 0) {
            Bit_Reader.Skip_Bits(8);
            zeros += 8;
            continue;
        }
        if (Bit_Reader.Read_Bit()) break;
        ++zeros;
    }

    if (skip && !Trace_Active) {
        Bit_Reader.Skip_Bits(zeros);
        return 0;
    }
    if (zeros > Max_Exp_Golomb_Zeros) {
        Mark_Data_Untrusted("(Problem)");
        return 0;
    }
    // A code cut by the end of the window reads its missing bits as 0 (and sets Underrun).
    const std::uint64_t code_number =
        (std::uint64_t(1) << zeros) - 1 + Bit_Reader.Read_Bits(static_cast<std::uint8_t>(zeros));
    const std::uint8_t width = static_cast<std::uint8_t>(2 * zeros);
    if (!is_signed) {
        // Kept in 32 bits: a code with 32 leading zeros wraps.
        const std::uint32_t value = static_cast<std::uint32_t>(code_number);
        if (Trace_Active) Trace_Field_Add_UInt32(Getter_Name(name), value, width);
        return value;
    }
    if (code_number >= 0xFFFFFFFFu) {
        Mark_Data_Untrusted("(Problem)");
        return 0;
    }
    // 0, 1, 2, 3, 4 ... map to 0, 1, -1, 2, -2 ...
    const std::int32_t value = (code_number & 1) ? static_cast<std::int32_t>((code_number + 1) / 2)
                                                 : -static_cast<std::int32_t>(code_number / 2);
    if (Trace_Active) Trace_Field_Add_Int32(Getter_Name(name), value, width);
    return value;
}

void File__Analyze::Read_ExpGolomb_Unsigned(std::uint32_t& out, const char* name) {
    out = static_cast<std::uint32_t>(Read_ExpGolomb(false, false, name));
}

void File__Analyze::Skip_ExpGolomb_Unsigned(const char* name) {
    Read_ExpGolomb(false, true, name);
}

void File__Analyze::Read_ExpGolomb_Signed(std::int32_t& out, const char* name) {
    out = static_cast<std::int32_t>(Read_ExpGolomb(true, false, name));
}

void File__Analyze::Skip_ExpGolomb_Signed(const char* name) {
    Read_ExpGolomb(true, true, name);
}

// Interleaved form: each 0 bit is followed by a data bit; a 1 bit ends the code.
void File__Analyze::Read_InterleavedExpGolomb_Unsigned(std::uint32_t& out, const char* name) {
    out = 0;
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    std::uint32_t value = 1;
    while (Bit_Reader.Bits_Remaining != 0) {
        if (Bit_Reader.Read_Bit()) break;
        value <<= 1;
        if (Bit_Reader.Bits_Remaining == 0) {
            Mark_Data_Untrusted("(Problem)");
            return;
        }
        value += Bit_Reader.Read_Bit() ? 1 : 0;
    }
    out = value - 1;
    if (Trace_Active) Trace_Field_Add_UInt32(Getter_Name(name), out);
}

void File__Analyze::Skip_InterleavedExpGolomb_Unsigned(const char* name) {
    std::uint32_t value;
    Read_InterleavedExpGolomb_Unsigned(value, name);
}

// ---- Whole-element integers ----

void File__Analyze::Read_Element_UInt_BE() {
    // The payload begins at the element's read position; its end is the end of the current level.
    const std::uint64_t start = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    const std::uint64_t size = end == No_Value ? Getter_Bytes_Left() : (end > start ? end - start : 0);
    switch (size) {
    case 0:
        return;
    case 1: {
        std::uint8_t value = 0;
        Read_UInt8(value, "Data");
        Trace_ElementInfo_Add_UInt8(value);
        return;
    }
    case 2: {
        std::uint16_t value = 0;
        Read_UInt16_BE(value, "Data");
        Trace_ElementInfo_Add_UInt16(value);
        return;
    }
    case 3:
    case 4: {
        std::uint32_t value = 0;
        if (size == 3)
            Read_UInt24_BE(value, "Data");
        else
            Read_UInt32_BE(value, "Data");
        Trace_ElementInfo_Add_UInt32(value);
        return;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        std::uint64_t value = 0;
        if (size == 5)
            Read_UInt40_BE(value, "Data");
        else if (size == 6)
            Read_UInt48_BE(value, "Data");
        else if (size == 7)
            Read_UInt56_BE(value, "Data");
        else
            Read_UInt64_BE(value, "Data");
        Trace_ElementInfo_Add_UInt64(value);
        return;
    }
    case 16: {
        vosk::Unsigned128 value{};
        Read_UInt128_BE(value, "Data");
        Trace_ElementInfo_Add_UInt128(value);
        return;
    }
    default:
        Skip_Bytes(size, "Data");
        return;
    }
}

void File__Analyze::Read_Leb128(std::uint64_t& out, const char* name) {
    out = 0;
    for (std::uint8_t i = 0; i < 8 && Element_Read_Offset < Element_Data_Size && Getter_Bytes_Left() != 0; ++i) {
        const std::uint8_t byte = Buffer_Data[Buffer_Cursor + Element_Read_Offset];
        ++Element_Read_Offset;
        out |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            if (Trace_Active) {
                Element_Read_Offset -= i + 1U;
                Trace_Field_Add_UInt64(name ? name : "", out, static_cast<std::uint8_t>(8 * (i + 1)));
                Element_Read_Offset += i + 1U;
                Trace_FieldInfo_Add_String("(" + std::to_string(i + 1) + " bytes)");
            }
            return;
        }
    }
    Mark_Data_Untrusted("Size is wrong");
    out = 0;
}

} // namespace orbicle
