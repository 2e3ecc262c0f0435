// Getters of floating-point numbers, 32-bit fixed-point numbers, GUIDs and UUIDs, and character codes.
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include "Byte_Order.h"

#include <cmath>

namespace orbicle {

namespace {

// IEEE 754 half precision. A zero exponent reads as +0 (subnormals included); the all-ones exponent is decoded
// by the same formula as the others, so it gives no infinity or not-a-number.
float Decode_Float16_BE(const std::uint8_t* bytes) {
    // Bit 15 is the sign, bits 14 to 10 hold the exponent stored 15 too high, and bits 9 to 0 hold
    // the fraction. 0xC100 has exponent 16 and fraction 256, so the magnitude is 1.25 * 2 and the
    // result is -2.5.
    const std::uint16_t bits = vosk::Read_UInt16_BE(bytes);
    const int exponent = (bits >> 10) & 0x1F;
    // The formula below adds an implied leading 1, so without this return 0x0000 would decode as 2
    // to the power of -15. The sign bit is not looked at here, so 0x8000 gives 0 too.
    if (exponent == 0) return 0.0f;
    const double magnitude = std::ldexp(1.0 + (bits & 0x3FF) / 1024.0, exponent - 15);
    return static_cast<float>((bits & 0x8000) ? -magnitude : magnitude);
}

// A two's-complement integer part of integer_bits bits, then a binary fraction of the other bits.
float Decode_FixedPoint32(std::uint32_t bits, std::uint8_t integer_bits) {
    // Larger widths act as 32, a plain signed integer without fraction; this also keeps the
    // unsigned subtraction below from wrapping.
    if (integer_bits > 32) integer_bits = 32;
    const unsigned fraction_bits = 32u - integer_bits;
    // The mask is built in 64 bits because with integer_bits 0 it must cover all 32 bits, and a
    // 32-bit 1 cannot be shifted that far.
    const std::uint64_t fraction = fraction_bits == 0 ? 0 : bits & ((std::uint64_t(1) << fraction_bits) - 1);
    // With integer_bits 0 the shift would be by the full width of bits, which C++ leaves
    // undefined, so the integer part is set to 0 directly and the result is an unsigned fraction.
    std::int64_t integer = integer_bits == 0 ? 0 : static_cast<std::int64_t>(bits >> fraction_bits);
    // A set top bit makes the integer part negative, while the fraction still counts upwards from
    // it. With 16 integer bits, 0xFFFF8000 has integer 65535, which becomes -1, and fraction 32768
    // / 65536, giving -0.5; 0x00018000 gives 1.5.
    if (integer_bits != 0 && integer >= (std::int64_t(1) << (integer_bits - 1)))
        integer -= std::int64_t(1) << integer_bits;
    const float scale = static_cast<float>(std::ldexp(1.0, static_cast<int>(fraction_bits)));
    return static_cast<float>(fraction) / scale + static_cast<float>(integer);
}

} // namespace

// The getters here share one order: check the length, decode, trace, then advance. On short data
// the output is zeroed and Element_Read_Offset stays where it was, so a caller cannot tell the
// failure from a real 0 by the output alone.
void File__Analyze::Read_Float16_BE(float& out, const char* name) {
    if (Getter_Bytes_Left() < 2) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Decode_Float16_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Float32(Getter_Name(name), out);
    // The offset moves last, and whether or not tracing is on, so turning the trace on does not
    // change where the next getter starts.
    Element_Read_Offset += 2;
}

void File__Analyze::Read_Float32_BE(float& out, const char* name) {
    if (Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = vosk::Read_Float32_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Float32(Getter_Name(name), out);
    Element_Read_Offset += 4;
}

// The bytes are decoded only when the trace wants the value; otherwise the skip is just the length
// check and the advance.
void File__Analyze::Skip_Float32_BE(const char* name) {
    if (Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_Float32(Getter_Name(name), vosk::Read_Float32_BE(Getter_Position()));
    Element_Read_Offset += 4;
}

void File__Analyze::Read_Float32_LE(float& out, const char* name) {
    if (Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = vosk::Read_Float32_LE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Float32(Getter_Name(name), out);
    Element_Read_Offset += 4;
}

void File__Analyze::Read_Float64_BE(double& out, const char* name) {
    if (Getter_Bytes_Left() < 8) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = vosk::Read_Float64_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Float64(Getter_Name(name), out);
    Element_Read_Offset += 8;
}

// The ten-byte number is delivered as a double, so precision or range beyond a double is not kept,
// and the trace gets this same double.
void File__Analyze::Read_Float80_BE(double& out, const char* name) {
    if (Getter_Bytes_Left() < 10) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = vosk::Read_Float80_BE(Getter_Position());
    // Trace_Field_Create may give a null pointer, in which case there is no field to fill; the
    // offset still advances.
    if (Trace_Active)
        if (TraceNode* field = Trace_Field_Create(Getter_Name(name), TraceValue::Width_Natural))
            field->Content.Set_Float80(out);
    Element_Read_Offset += 10;
}

// integer_bits is the width of the integer part including its sign bit, so 16 means 16.16 and 2
// means 2.30. The result is a float with 24 significant bits, so long fractions are rounded.
void File__Analyze::Read_FixedPoint32_BE(std::uint8_t integer_bits, float& out, const char* name) {
    if (Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Decode_FixedPoint32(vosk::Read_UInt32_BE(Getter_Position()), integer_bits);
    if (Trace_Active) Trace_Field_Add_Float32(Getter_Name(name), out);
    Element_Read_Offset += 4;
}

void File__Analyze::Skip_FixedPoint32_BE(std::uint8_t integer_bits, const char* name) {
    // The read sets value on its failure path as well, so it needs no initial value. Unlike the
    // other skips, this one decodes even when tracing is off.
    float value;
    Read_FixedPoint32_BE(integer_bits, value, name);
}

// The 16 bytes are read exactly as in Read_Uuid, as one big-endian number; the two getters differ
// only in the trace call that presents the value.
void File__Analyze::Read_Guid(vosk::Unsigned128& out, const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        out = vosk::Unsigned128();
        return;
    }
    out = vosk::Read_UInt128_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Guid(Getter_Name(name), out);
    Element_Read_Offset += 16;
}

void File__Analyze::Skip_Guid(const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_Guid(Getter_Name(name), vosk::Read_UInt128_BE(Getter_Position()));
    Element_Read_Offset += 16;
}

void File__Analyze::Read_Uuid(vosk::Unsigned128& out, const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        out = vosk::Unsigned128();
        return;
    }
    out = vosk::Read_UInt128_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_Uuid(Getter_Name(name), out);
    Element_Read_Offset += 16;
}

void File__Analyze::Skip_Uuid(const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_Uuid(Getter_Name(name), vosk::Read_UInt128_BE(Getter_Position()));
    Element_Read_Offset += 16;
}

// ---- Character codes ----

namespace {

// The first byte ends up most significant, so a code compares equal to a constant written in
// reading order: the bytes 'a', 'b', 'c' give 0x616263. Bytes must not exceed 8, or the first ones
// would be shifted out of the 64-bit value.
template <unsigned Bytes> std::uint64_t Decode_Code(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < Bytes; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

// The trace receives the raw position and length instead of a number, so a length without its own
// reader, such as 7, works here too. A length of 0 passes the check and does not move the offset.
void File__Analyze::Skip_CharCode(std::uint8_t bytes, const char* name) {
    if (Getter_Bytes_Left() < bytes) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), bytes);
    Element_Read_Offset += bytes;
}

void File__Analyze::Read_CharCode1(std::uint8_t& out, const char* name) {
    if (Getter_Bytes_Left() < 1) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint8_t>(Decode_Code<1>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 1);
    Element_Read_Offset += 1;
}

void File__Analyze::Read_CharCode2(std::uint16_t& out, const char* name) {
    if (Getter_Bytes_Left() < 2) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint16_t>(Decode_Code<2>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 2);
    Element_Read_Offset += 2;
}

// Three bytes fill the low 24 bits, so the top byte of out is 0 after a successful read.
void File__Analyze::Read_CharCode3(std::uint32_t& out, const char* name) {
    if (Getter_Bytes_Left() < 3) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint32_t>(Decode_Code<3>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 3);
    Element_Read_Offset += 3;
}

void File__Analyze::Read_CharCode4(std::uint32_t& out, const char* name) {
    if (Getter_Bytes_Left() < 4) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint32_t>(Decode_Code<4>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 4);
    Element_Read_Offset += 4;
}

// Five bytes no longer fit 32 bits, so from here on the output is 64 bits wide; the code sits in
// the low 40 bits.
void File__Analyze::Read_CharCode5(std::uint64_t& out, const char* name) {
    if (Getter_Bytes_Left() < 5) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint64_t>(Decode_Code<5>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 5);
    Element_Read_Offset += 5;
}

void File__Analyze::Read_CharCode6(std::uint64_t& out, const char* name) {
    if (Getter_Bytes_Left() < 6) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint64_t>(Decode_Code<6>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 6);
    Element_Read_Offset += 6;
}

void File__Analyze::Read_CharCode8(std::uint64_t& out, const char* name) {
    if (Getter_Bytes_Left() < 8) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint64_t>(Decode_Code<8>(Getter_Position()));
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 8);
    Element_Read_Offset += 8;
}

void File__Analyze::Read_CharCode12(vosk::Unsigned128& out, const char* name) {
    if (Getter_Bytes_Left() < 12) {
        Mark_Data_Untrusted("Size is wrong");
        out = vosk::Unsigned128();
        return;
    }
    // Twelve bytes exceed what Decode_Code can hold, so the code is split: the first 4 bytes go to
    // the low half of High and the other 8 fill Low. Together they form one 96-bit big-endian
    // number.
    out.High = Decode_Code<4>(Getter_Position());
    out.Low = Decode_Code<8>(Getter_Position() + 4);
    if (Trace_Active) Trace_Field_Add_CharCode(Getter_Name(name), Getter_Position(), 12);
    Element_Read_Offset += 12;
}

} // namespace orbicle
