// Bit windows on the current element and the bit getters: most significant bit first (Bit_Reader), least
// significant bit first (Bit_Reader_Le), mark bits, and the flags of a value already read.
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

namespace orbicle {

// ---- Windows ----

void File__Analyze::Begin_BitReading() {
    const std::uint64_t bytes = Getter_Bytes_Left();
    if (bytes == 0)
        Bit_Reader.Attach(nullptr, 0);
    else
        Bit_Reader.Attach(Getter_Position(), static_cast<std::size_t>(bytes));
    Bit_Reader_Start_Bits = bytes * 8;
}

void File__Analyze::End_BitReading() {
    // A partly read byte counts as consumed.
    Bit_Reader.Bits_Remaining &= ~std::uint64_t(7);
    Element_Read_Offset += (Bit_Reader.Bits_Total - Bit_Reader.Bits_Remaining) / 8;
    Bit_Reader.Detach();
    Bit_Reader_Start_Bits = 0;
}

void File__Analyze::Begin_BitReading_LE() {
    const std::uint64_t bytes = Getter_Bytes_Left();
    Bit_Reader_Le.Attach_Buffer(bytes == 0 ? nullptr : Getter_Position(), static_cast<std::size_t>(bytes));
    Bit_Reader_Start_Bits = bytes * 8;
}

void File__Analyze::End_BitReading_LE() {
    Bit_Reader_Le.Align_To_Byte();
    Element_Read_Offset += Bit_Reader_Le.Get_Byte_Offset();
    Bit_Reader_Le.Attach_Buffer(nullptr, 0);
    Bit_Reader_Start_Bits = 0;
}

// ---- Most significant bit first ----

void File__Analyze::Read_Bits_UInt8(std::uint8_t count, std::uint8_t& out, const char* name) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Read_Up_To_8_Bits(count);
    if (Trace_Active) {
        Trace_Field_Add_UInt8(Getter_Name(name), out, count);
        Trace_Bit_Count_Info(count);
    }
}

void File__Analyze::Read_Bits_UInt16(std::uint8_t count, std::uint16_t& out, const char* name) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Read_Up_To_16_Bits(count);
    if (Trace_Active) {
        Trace_Field_Add_UInt16(Getter_Name(name), out, count);
        Trace_Bit_Count_Info(count);
    }
}

void File__Analyze::Read_Bits_UInt32(std::uint8_t count, std::uint32_t& out, const char* name) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Read_Bits(count);
    if (Trace_Active) {
        Trace_Field_Add_UInt32(Getter_Name(name), out, count);
        Trace_Bit_Count_Info(count);
    }
}

void File__Analyze::Read_Bits_UInt64(std::uint8_t count, std::uint64_t& out, const char* name) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Read_Up_To_64_Bits(count);
    if (Trace_Active) {
        Trace_Field_Add_UInt64(Getter_Name(name), out, count);
        Trace_Bit_Count_Info(count);
    }
}

void File__Analyze::Read_Bits_UInt32_NoSizeInfo(std::uint8_t count, std::uint32_t& out, const char* name) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Read_Bits(count);
    if (Trace_Active) Trace_Field_Add_UInt32(Getter_Name(name), out, count);
}

void File__Analyze::Skip_Bits_UInt8(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_Bits(count, name);
    std::uint8_t value;
    Read_Bits_UInt8(count, value, name);
}

void File__Analyze::Skip_Bits_UInt16(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_Bits(count, name);
    std::uint16_t value;
    Read_Bits_UInt16(count, value, name);
}

void File__Analyze::Skip_Bits_UInt32(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_Bits(count, name);
    std::uint32_t value;
    Read_Bits_UInt32(count, value, name);
}

void File__Analyze::Skip_Bits_UInt64(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_Bits(count, name);
    std::uint64_t value;
    Read_Bits_UInt64(count, value, name);
}

void File__Analyze::Peek_Bits_UInt8(std::uint8_t count, std::uint8_t& out) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint8_t>(Bit_Reader.Peek_Bits(count));
}

void File__Analyze::Peek_Bits_UInt16(std::uint8_t count, std::uint16_t& out) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint16_t>(Bit_Reader.Peek_Bits(count));
}

void File__Analyze::Peek_Bits_UInt32(std::uint8_t count, std::uint32_t& out) {
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader.Peek_Bits(count);
}

void File__Analyze::Read_Bit_Flag(bool& out, const char* name) {
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        out = false;
        return;
    }
    out = Bit_Reader.Read_Bit();
    if (Trace_Active) Trace_Field_Add_Bool(Getter_Name(name), out, 1);
}

void File__Analyze::Skip_Bit_Flag(const char* name) {
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (Trace_Active)
        Trace_Field_Add_Bool(Getter_Name(name), Bit_Reader.Read_Bit(), 1);
    else
        Bit_Reader.Skip_Bits(1);
}

bool File__Analyze::Has_More_Bits() const {
    return Bit_Reader.Bits_Remaining != 0;
}

void File__Analyze::Peek_Bit_Flag(bool& out) {
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        out = false;
        return;
    }
    out = Bit_Reader.Peek_Bits(1) != 0;
}

void File__Analyze::Skip_Bits(std::uint64_t count, const char* name) {
    if (count == 0) return;
    if (Bit_Reader.Bits_Remaining < count) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (!Trace_Active) {
        Bit_Reader.Skip_Bits(count);
    } else if (count <= 64) {
        const std::uint64_t value = Bit_Reader.Read_Up_To_64_Bits(static_cast<std::uint8_t>(count));
        Trace_Field_Add_UInt64(Getter_Name(name), value, static_cast<std::uint8_t>(count));
        Trace_Bit_Count_Info(count);
    } else {
        Trace_Field_Add_Text(Getter_Name(name), "(Data)");
        Bit_Reader.Skip_Bits(count);
    }
}

// ---- Least significant bit first ----
// Their trace fields take the position rule of the most-significant-first reader, whose count is 0 during such
// a window: they point at the byte after the window.

void File__Analyze::Read_BitsLE_UInt8(std::uint8_t count, std::uint8_t& out, const char* name) {
    if (Bit_Reader_Le.Count_Remaining_Bits() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint8_t>(Bit_Reader_Le.Read_Bits(count));
    if (Trace_Active) {
        Trace_Field_Add_UInt8(Getter_Name(name), out);
        Trace_Bit_Count_Info(count);
    }
}

void File__Analyze::Read_BitsLE_UInt16(std::uint8_t count, std::uint16_t& out, const char* name) {
    if (Bit_Reader_Le.Count_Remaining_Bits() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = static_cast<std::uint16_t>(Bit_Reader_Le.Read_Bits(count));
    if (Trace_Active) Trace_Field_Add_UInt16(Getter_Name(name), out);
}

void File__Analyze::Read_BitsLE_UInt32(std::uint8_t count, std::uint32_t& out, const char* name) {
    if (Bit_Reader_Le.Count_Remaining_Bits() < count) {
        Mark_Data_Untrusted("Size is wrong");
        out = 0;
        return;
    }
    out = Bit_Reader_Le.Read_Bits(count);
    if (Trace_Active) Trace_Field_Add_UInt32(Getter_Name(name), out);
}

void File__Analyze::Read_BitLE_Flag(bool& out, const char* name) {
    if (Bit_Reader_Le.Count_Remaining_Bits() == 0) {
        Mark_Data_Untrusted("Size is wrong");
        out = false;
        return;
    }
    out = Bit_Reader_Le.Read_Bits(1) != 0;
    if (Trace_Active) Trace_Field_Add_Bool(Getter_Name(name), out);
}

void File__Analyze::Skip_BitsLE_UInt8(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_BitsLE(count, name);
    std::uint8_t value;
    Read_BitsLE_UInt8(count, value, name);
}

void File__Analyze::Skip_BitsLE_UInt16(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_BitsLE(count, name);
    std::uint16_t value;
    Read_BitsLE_UInt16(count, value, name);
}

void File__Analyze::Skip_BitsLE_UInt32(std::uint8_t count, const char* name) {
    if (!Trace_Active) return Skip_BitsLE(count, name);
    std::uint32_t value;
    Read_BitsLE_UInt32(count, value, name);
}

void File__Analyze::Skip_BitLE_Flag(const char* name) {
    if (!Trace_Active) return Skip_BitsLE(1, name);
    bool value;
    Read_BitLE_Flag(value, name);
}

void File__Analyze::Skip_BitsLE(std::uint64_t count, const char* name) {
    if (Bit_Reader_Le.Count_Remaining_Bits() < count) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    if (!Trace_Active) {
        Bit_Reader_Le.Skip_Bits(static_cast<std::size_t>(count));
    } else if (count <= 32) {
        Trace_Field_Add_UInt32(Getter_Name(name), Bit_Reader_Le.Read_Bits(static_cast<std::size_t>(count)));
    } else {
        Trace_Field_Add_Text(Getter_Name(name), "(Data)");
        Bit_Reader_Le.Skip_Bits(static_cast<std::size_t>(count));
    }
}

// ---- Mark bits ----

void File__Analyze::Skip_MarkBit(bool expected, bool warn_only) {
    if (Bit_Reader.Bits_Remaining == 0) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    const bool bit = Bit_Reader.Read_Bit();
    if (bit == expected) return;
    if (Trace_Active) Trace_Field_Add_Bool(expected ? "1" : "0", bit, 1);
    if (!warn_only) {
        Mark_Data_Untrusted_Forward("Mark bit is wrong");
    } else if (Trace_FieldInfo_Allowed()) {
        auto* info = new TraceInfo();
        info->Construct_Text(expected ? "Warning: should be 1" : "Warning: should be 0", nullptr, 3);
        Trace_FieldInfo_Append(info);
    }
}

// ---- Flags of a value already read ----

// The field goes into a nameless level of its own, which closes at once and hangs under the current element.
// The XML trace formats leave such flags out.
void File__Analyze::Read_Flag_Traced(bool value, const char* name) {
    if (!Trace_Active) return;
    const std::int32_t format = Global_Config::Instance().Get_Trace_Format();
    Push_Element();
    if (format != TraceNode::Format_Xml && format != TraceNode::Format_CompactXml)
        Trace_Field_Add_Bool(Getter_Name(name), value);
    Pop_Element();
}

void File__Analyze::Read_Flag_Bit(std::uint64_t value, std::uint8_t bit, bool& out, const char* name) {
    out = ((value >> (bit % 64)) & 1) != 0;
    Read_Flag_Traced(out, name);
}

void File__Analyze::Skip_Flag_Bit(std::uint64_t value, std::uint8_t bit, const char* name) {
    Read_Flag_Traced(((value >> (bit % 64)) & 1) != 0, name);
}

void File__Analyze::Read_Flag_Value_UInt8(std::uint64_t value, std::uint8_t& out, const char* name) {
    out = static_cast<std::uint8_t>(value);
    if (!Trace_Active) return;
    const std::int32_t format = Global_Config::Instance().Get_Trace_Format();
    Push_Element();
    if (format != TraceNode::Format_Xml && format != TraceNode::Format_CompactXml)
        Trace_Field_Add_UInt8(Getter_Name(name), out);
    Pop_Element();
}

void File__Analyze::Skip_Flag_Value_UInt64(std::uint64_t value, const char* name) {
    if (!Trace_Active) return;
    const std::int32_t format = Global_Config::Instance().Get_Trace_Format();
    Push_Element();
    if (format != TraceNode::Format_Xml && format != TraceNode::Format_CompactXml)
        Trace_Field_Add_UInt64(Getter_Name(name), value);
    Pop_Element();
}

} // namespace orbicle
