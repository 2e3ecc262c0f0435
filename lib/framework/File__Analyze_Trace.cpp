// PLACEHOLDER: the element-stack side of the trace tree. Until the trace tree nodes exist, no level gets a node,
// and every operation here leaves the trace empty.
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Create_Trace_Nodes() {}
void File__Analyze::Delete_Trace_Nodes() {}
void File__Analyze::Trace_Open_Level(bool) {}
void File__Analyze::Trace_Measure_Level() {}
void File__Analyze::Trace_Close_Level(Element_Level&, Element_Level&) {}
void File__Analyze::Trace_Retitle_Level(const vosk::WideString&) {}
void File__Analyze::Trace_Place_Element(std::uint64_t, std::uint64_t) {}
void File__Analyze::Trace_Untrusted_Field(const char*, std::uint64_t) {}
void File__Analyze::Write_Trace_Output() {}
void File__Analyze::Clear_Node(Element_Level&) {}
void File__Analyze::Set_Node_Title(Element_Level&, const char*) {}
void File__Analyze::Finish_Header_Nodes(std::uint64_t) {}
void File__Analyze::Pass_Suppression_To_Parent() {}
void File__Analyze::Suppress_Element() {}
void File__Analyze::Unsuppress_Element() {}
void File__Analyze::Keep_Element_Only_If_Error() {}
void File__Analyze::Drop_SubNodes_Unless_Error() {}
void File__Analyze::Label_Element_Wide(const vosk::WideString&) {}
void File__Analyze::Trace_Banner_Add(const char*) {}
void File__Analyze::Trace_Parser_Info(const char*) {}
void File__Analyze::Add_Header_Level_Info(const vosk::WideString&) {}
void File__Analyze::Adopt_Sub_Parser_Trace(File__Analyze*) {}
TraceNode* File__Analyze::Get_Level_Trace_Node(std::uint64_t) const {
    return nullptr;
}

} // namespace orbicle
