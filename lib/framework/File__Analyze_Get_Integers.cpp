// Byte-stream integer getters of 128 bits; the narrower ones are inline in the class.
#include "framework/File__Analyze.h"

#include "Byte_Order.h"

namespace orbicle {

namespace {

// The least significant half comes first in the stream, so bytes 0 to 7 fill Low and bytes 8 to 15
// fill High. A leading byte 01 followed by fifteen zeros gives Low 1 and High 0.
vosk::Unsigned128 Decode_UInt128_LE(const std::uint8_t* bytes) {
    vosk::Unsigned128 value;
    value.Low = vosk::Read_UInt64_LE(bytes);
    value.High = vosk::Read_UInt64_LE(bytes + 8);
    return value;
}

} // namespace

// With fewer than 16 bytes left, nothing is consumed and out becomes a default Unsigned128, so no
// value from an earlier call survives.
void File__Analyze::Read_UInt128_BE(vosk::Unsigned128& out, const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        out = vosk::Unsigned128();
        return;
    }
    out = vosk::Read_UInt128_BE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_UInt128(Getter_Name(name), out);
    Element_Read_Offset += 16;
}

void File__Analyze::Read_UInt128_LE(vosk::Unsigned128& out, const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        out = vosk::Unsigned128();
        return;
    }
    out = Decode_UInt128_LE(Getter_Position());
    if (Trace_Active) Trace_Field_Add_UInt128(Getter_Name(name), out);
    Element_Read_Offset += 16;
}

void File__Analyze::Skip_UInt128_BE(const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_UInt128(Getter_Name(name), vosk::Read_UInt128_BE(Getter_Position()));
    Element_Read_Offset += 16;
}

// The helper runs only for the trace; the byte order affects the traced value, not how far the
// offset moves.
void File__Analyze::Skip_UInt128_LE(const char* name) {
    if (Getter_Bytes_Left() < 16) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active) Trace_Field_Add_UInt128(Getter_Name(name), Decode_UInt128_LE(Getter_Position()));
    Element_Read_Offset += 16;
}

} // namespace orbicle
