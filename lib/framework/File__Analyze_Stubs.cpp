// TEMPORARY: placeholder bodies of the field-fill and stream-management members of File__Analyze, so that the
// framework links before those members are written. Whoever implements them in File__Analyze_Fill.cpp,
// File__Analyze_Streams.cpp etc. deletes the matching bodies here (and this file once it is empty).
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

namespace orbicle {

std::uint64_t File__Analyze::Create_Stream(StreamKind kind, std::uint64_t position) {
    const std::size_t k = Index_Of(kind);
    if (k == StreamKind_Count) {
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
        return 0;
    }
    if (k > StreamKind_Count || !Stream_Values) return No_Value;
    auto& streams = (*Stream_Values)[k];
    auto& extras = (*Stream_Extra_Fields)[k];
    if (position >= streams.size()) position = streams.size();
    vosk::WideStringList values;
    values.resize(Global_Config::Instance().Get_Field_Definitions(kind).size());
    streams.insert(streams.begin() + static_cast<std::ptrdiff_t>(position), values);
    if (extras.size() < streams.size())
        extras.insert(extras.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(position, extras.size())),
                      vosk::WideStringTable());
    Last_Stream_Kind = kind;
    Last_Stream_Position = position;
    return position;
}

void File__Analyze::Clear_All_Streams() {
    if (!Stream_Values) return;
    for (auto& streams : *Stream_Values)
        streams.clear();
    for (auto& tables : *Stream_Extra_Fields)
        tables.clear();
}

void File__Analyze::Fill_Field(StreamKind kind, std::uint64_t position, std::uint64_t index,
                               const vosk::WideString& value, bool replace) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values || position >= (*Stream_Values)[k].size() || index == No_Value) return;
    vosk::WideString& target = (*Stream_Values)[k][position].Get_Item_Growing(index);
    if (target.empty() || replace)
        target = value;
    else
        target += u" / " + value;
    Status_Word |= Status_Updated;
}

void File__Analyze::Fill_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name,
                                       const vosk::WideString& value, bool replace) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values || position >= (*Stream_Values)[k].size() || !name) return;
    vosk::WideString wide_name;
    wide_name.Decode_Utf8(name);
    const std::uint64_t row = Global_Config::Instance().Get_Field_Definitions(kind).Find_Row(wide_name);
    if (row != No_Value) {
        Fill_Field(kind, position, row, value, replace);
        return;
    }
    vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
    std::uint64_t extra_row = extra.Find_Row(wide_name);
    if (extra_row == No_Value) {
        extra.emplace_back();
        extra_row = extra.size() - 1;
        extra[extra_row].Get_Item_Growing(0) = wide_name;
        extra[extra_row].Get_Item_Growing(3) = u"Y NT";
    }
    vosk::WideString& target = extra[extra_row].Get_Item_Growing(1);
    if (target.empty() || replace)
        target = value;
    else
        target += u" / " + value;
    Status_Word |= Status_Updated;
}

void File__Analyze::Fill_Field_UInt64(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint64_t value,
                                      std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, vosk::Make_WideString_Int64u(value, radix), replace);
}

void File__Analyze::Fill_Field_By_Name_UInt64(StreamKind kind, std::uint64_t position, const char* name,
                                              std::uint64_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, vosk::Make_WideString_Int64u(value, radix), replace);
}

void File__Analyze::Set_Field_Options(StreamKind, std::uint64_t, const char*, const char*) {}

void File__Analyze::Clear_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values || position >= (*Stream_Values)[k].size()) return;
    auto& values = (*Stream_Values)[k][position];
    if (index < values.size()) values[index].clear();
}

const vosk::WideString& File__Analyze::Query_Field_By_Name_Ref(StreamKind kind, std::uint64_t position,
                                                               const char* name, InfoColumn info) {
    vosk::WideString wide_name;
    wide_name.Decode_Utf8(name);
    return Get_Field_By_Name(kind, position, wide_name, info);
}

void File__Analyze::Complete_Streams() {}

void File__Analyze::Label_Element(const char* name) {
    vosk::WideString wide_name;
    if (name) wide_name.Decode_Utf8(name);
    Label_Element_Wide(wide_name);
}

void File__Analyze::Trace_ElementInfo_Add_WideString(vosk::WideString, const char*, std::uint8_t) {}
void File__Analyze::Trace_FieldInfo_Add_Text(const char*, const char*, std::uint8_t) {}

} // namespace orbicle
