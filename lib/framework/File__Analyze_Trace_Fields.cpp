// The trace fields that the getters record, and the information items that parsers attach to fields and
// elements of the trace.
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include "Byte_Order.h"

#include <cstdio>

namespace orbicle {

TraceNode* File__Analyze::Trace_Field_Create(std::string_view name, std::uint8_t width) {
    if (!Trace_Active || Trace_Level == 0 || !(Trace_Layer_Mask & Trace_Layer_Bits)) return nullptr;
    const Element_Level& level = Element_Stack[Element_Depth];
    TraceNode* parent = level.Trace_Node;
    if (level.Untrusted || !parent) return nullptr;

    auto* field = new TraceNode();
    field->Title.assign(name.data(), name.size());
    field->Content.Width = width;
    std::uint64_t position = Read_Position();
    if (Bit_Reader_Start_Bits != 0) {
        // Inside a bit window: a field of a given width points at the byte where it began, one of natural width
        // at the byte reached.
        const std::uint64_t consumed = Bit_Reader_Start_Bits - Bit_Reader.Bits_Remaining;
        const std::uint64_t field_bits = width == TraceValue::Width_Natural ? 0 : width;
        position += consumed >= field_bits ? (consumed - field_bits) / 8 : 0;
    }
    field->Position = position;
    parent->LastSubNodeIndex = static_cast<std::int32_t>(parent->SubNodes.size());
    parent->SubNodes.push_back(field);
    return field;
}

void File__Analyze::Trace_Field_Add_Bool(std::string_view name, bool value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_Bool(value);
}

void File__Analyze::Trace_Field_Add_UInt8(std::string_view name, std::uint8_t value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_UInt8(value);
}

void File__Analyze::Trace_Field_Add_UInt16(std::string_view name, std::uint16_t value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_UInt16(value);
}

void File__Analyze::Trace_Field_Add_Int32(std::string_view name, std::int32_t value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_Int32(value);
}

void File__Analyze::Trace_Field_Add_UInt32(std::string_view name, std::uint32_t value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_UInt32(value);
}

void File__Analyze::Trace_Field_Add_UInt64(std::string_view name, std::uint64_t value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_UInt64(value);
}

void File__Analyze::Trace_Field_Add_UInt128(std::string_view name, const vosk::Unsigned128& value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_UInt128(value);
}

void File__Analyze::Trace_Field_Add_Float32(std::string_view name, float value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_Float32(value);
}

void File__Analyze::Trace_Field_Add_Float64(std::string_view name, double value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_Float64(value);
}

void File__Analyze::Trace_Field_Add_Text(std::string_view name, const char* value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_Text(value);
}

void File__Analyze::Trace_Field_Add_String(std::string_view name, const std::string& value, std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_String(value);
}

void File__Analyze::Trace_Field_Add_WideString(std::string_view name, const vosk::WideString& value,
                                               std::uint8_t width) {
    if (TraceNode* field = Trace_Field_Create(name, width)) field->Content.Set_WideString(value);
}

void File__Analyze::Trace_Field_Add_Guid(std::string_view name, const vosk::Unsigned128& value) {
    if (!Trace_Active) return;
    vosk::WideString text;
    Trace_Field_Add_WideString(name, text.Format_Guid(value), TraceValue::Width_Natural);
}

void File__Analyze::Trace_Field_Add_Uuid(std::string_view name, const vosk::Unsigned128& value) {
    if (!Trace_Active) return;
    vosk::WideString text;
    Trace_Field_Add_WideString(name, text.Format_Uuid(value), TraceValue::Width_Natural);
}

void File__Analyze::Trace_Field_Add_CharCode(std::string_view name, const std::uint8_t* bytes, std::uint8_t count) {
    TraceNode* field = Trace_Field_Create(name, TraceValue::Width_Natural);
    if (!field) return;
    // Each byte is the character of that code, written as UTF-8 here; a zero byte stays in the text.
    std::string text;
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    field->Content.Set_String(text);
}

// ---- Information items ----

bool File__Analyze::Trace_FieldInfo_Allowed() const {
    const Element_Level& level = Element_Stack[Element_Depth];
    return Trace_Active && !level.Untrusted && static_cast<double>(Trace_Level) > 0.7 && level.Trace_Node;
}

void File__Analyze::Trace_FieldInfo_Append(TraceInfo* info) {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    const std::int32_t last = node->LastSubNodeIndex;
    if (last >= 0 && static_cast<std::size_t>(last) < node->SubNodes.size() && node->SubNodes[last])
        node->SubNodes[last]->InfoList.push_back(info);
    else
        node->InfoList.push_back(info);
}

void File__Analyze::Trace_ElementInfo_Append(TraceInfo* info) {
    Element_Stack[Element_Depth].Trace_Node->InfoList.push_back(info);
}

void File__Analyze::Trace_Bit_Count_Info(std::uint64_t count) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_Text(("(" + std::to_string(count) + " bits)").c_str(), nullptr, 3);
    Trace_FieldInfo_Append(info);
}

namespace {

// Element information needs a level of at least 1 (which is also above the field threshold of 0.7).
bool Element_Info_Level(float level) {
    return level >= 1.0f;
}

} // namespace

void File__Analyze::Trace_ElementInfo_Add_UInt8(std::uint8_t value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_UInt8(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_UInt16(std::uint16_t value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_UInt16(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_UInt32(std::uint32_t value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_UInt32(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_UInt64(std::uint64_t value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_UInt64(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_UInt128(const vosk::Unsigned128& value, const char* label,
                                                  std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_UInt128(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_Float64(double value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_Float64(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_String(const std::string& value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_String(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_ElementInfo_Add_Text(const char* value, const char* label, std::uint8_t option) {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!Element_Info_Level(Trace_Level) || !node) return;
    const std::string_view text = value ? std::string_view(value) : std::string_view();
    if (value && text == "NOK")
        node->ContainsError = true;
    else if (label && std::string_view(label) == "Error")
        node->ContainsError = true;
    auto* info = new TraceInfo();
    info->Construct_Text(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_UInt8(std::uint8_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_UInt8(value, label, option);
    Trace_FieldInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_UInt16(std::uint16_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_UInt16(value, label, option);
    Trace_FieldInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_UInt32(std::uint32_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_UInt32(value, label, option);
    Trace_FieldInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_UInt64(std::uint64_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_UInt64(value, label, option);
    Trace_FieldInfo_Append(info);
}

// 8-bit signed values are recorded as 16-bit ones: the same text.
void File__Analyze::Trace_FieldInfo_Add_Int8(std::int8_t value, const char* label, std::uint8_t option) {
    Trace_FieldInfo_Add_Int16(value, label, option);
}

void File__Analyze::Trace_ElementInfo_Add_Int8(std::int8_t value, const char* label, std::uint8_t option) {
    if (!Element_Info_Level(Trace_Level) || !Element_Stack[Element_Depth].Trace_Node) return;
    auto* info = new TraceInfo();
    info->Construct_Int16(value, label, option);
    Trace_ElementInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_Int16(std::int16_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_Int16(value, label, option);
    Trace_FieldInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_Int32(std::int32_t value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_Int32(value, label, option);
    Trace_FieldInfo_Append(info);
}

void File__Analyze::Trace_FieldInfo_Add_Float32(float value, const char* label, std::uint8_t option) {
    if (!Trace_FieldInfo_Allowed()) return;
    auto* info = new TraceInfo();
    info->Construct_Float32(value, label, option);
    Trace_FieldInfo_Append(info);
}

// ---- Decimal-and-hexadecimal texts ----

vosk::WideString File__Analyze::Format_UInt64_DecimalHex(std::uint64_t value) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu (0x%llX)", static_cast<unsigned long long>(value),
                  static_cast<unsigned long long>(value));
    vosk::WideString result;
    result.Decode_Latin1(text);
    return result;
}

vosk::WideString File__Analyze::Format_UInt8_DecimalHex(std::uint8_t value) {
    return Format_UInt64_DecimalHex(value);
}

vosk::WideString File__Analyze::Format_UInt16_DecimalHex(std::uint16_t value) {
    return Format_UInt64_DecimalHex(value);
}

} // namespace orbicle
