// Information items that parsers attach to the element trace: to the field read last (field information) or to
// the element being read (element information).
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

#include <cstring>
#include <memory>
#include <utility>

namespace orbicle {

namespace {

// The node of the innermost open element, or null without a trace.
TraceNode* Current_Node(File__Analyze& parser) {
    if (parser.Element_Depth >= parser.Element_Stack.size()) return nullptr;
    return parser.Element_Stack[parser.Element_Depth].Trace_Node;
}

// Field information is kept only while tracing at a detailed level, and not on an element whose data cannot be
// trusted. The level is compared as a 64-bit float, so that 0.7 itself adds nothing.
bool Wants_Field_Info(File__Analyze& parser) {
    return parser.Trace_Active && static_cast<double>(parser.Trace_Level) > 0.7 &&
           parser.Element_Depth < parser.Element_Stack.size() &&
           !parser.Element_Stack[parser.Element_Depth].Untrusted && Current_Node(parser);
}

// The field read last in the element, else the element itself.
void Attach_To_Field(TraceNode& element, std::unique_ptr<TraceInfo> info) {
    TraceNode* target = &element;
    if (element.LastSubNodeIndex >= 0 && static_cast<std::size_t>(element.LastSubNodeIndex) < element.SubNodes.size() &&
        element.SubNodes[static_cast<std::size_t>(element.LastSubNodeIndex)])
        target = element.SubNodes[static_cast<std::size_t>(element.LastSubNodeIndex)];
    target->InfoList.push_back(info.release());
}

} // namespace

void File__Analyze::Label_Element(const char* name) {
    if (!Trace_Active) return; // the label is only for the trace
    vosk::WideString wide;
    if (name) wide.Decode_Utf8(name);
    Label_Element_Wide(wide);
}

void File__Analyze::Trace_FieldInfo_Add_Text(const char* value, const char* label, std::uint8_t option) {
    if (!Wants_Field_Info(*this)) return;
    TraceNode& element = *Current_Node(*this);
    // A verdict of "NOK" or an "Error" item makes the trace writers keep and mark the element.
    if ((value && std::strcmp(value, "NOK") == 0) || (label && std::strcmp(label, "Error") == 0))
        element.ContainsError = true;
    auto info = std::make_unique<TraceInfo>();
    info->Construct_Text(value, label, option);
    Attach_To_Field(element, std::move(info));
}

void File__Analyze::Trace_FieldInfo_Add_String(std::string value, const char* label, std::uint8_t option) {
    if (!Wants_Field_Info(*this)) return;
    auto info = std::make_unique<TraceInfo>();
    info->Construct_String(value, label, option);
    Attach_To_Field(*Current_Node(*this), std::move(info));
}

void File__Analyze::Trace_FieldInfo_Add_WideString(vosk::WideString value, const char* label, std::uint8_t option) {
    if (!Wants_Field_Info(*this)) return;
    auto info = std::make_unique<TraceInfo>();
    info->Construct_WideString(value, label, option);
    Attach_To_Field(*Current_Node(*this), std::move(info));
}

void File__Analyze::Trace_ElementInfo_Add_WideString(vosk::WideString value, const char* label, std::uint8_t option) {
    if (Trace_Level < 1.0F) return;
    TraceNode* element = Current_Node(*this);
    if (!element) return;
    auto info = std::make_unique<TraceInfo>();
    info->Construct_WideString(value, label, option);
    element->InfoList.push_back(info.release());
}

void File__Analyze::Trace_ElementInfo_Add_Milliseconds(std::uint64_t milliseconds) {
    if (Trace_Level < 1.0F || !Current_Node(*this)) return;
    Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Duration_Int64u(milliseconds));
}

void File__Analyze::Trace_FieldInfo_Add_Milliseconds(std::uint64_t milliseconds) {
    if (!Wants_Field_Info(*this)) return;
    Trace_FieldInfo_Add_WideString(vosk::WideString().Format_Duration_Int64u(milliseconds));
}

} // namespace orbicle
