// The element-stack side of the trace tree: one node per level, placed and measured as levels open and close,
// attached to the parent node when a level closes, names, banners and information items.
//
// Nodes exist only when the parser was constructed with a trace level other than 0, so a parse without trace
// never touches a node.
#include "framework/File__Analyze.h"
#include "framework/Trace_Node.h"

namespace orbicle {

void File__Analyze::Trace_Open_Level(bool named) {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node) return;
    node->Clear_For_Reuse();
    const std::uint64_t base = Read_Position();
    const std::uint64_t partial_byte = Bit_Reader.Bits_Remaining % 8;
    if (named)
        node->Position = base + (Bit_Reader_Start_Bits != 0 ? Bit_Reader_Bytes_Read() : 0);
    else
        node->Position = base + partial_byte;
    node->Length = Element_Stack[Element_Depth].End_Offset - base - partial_byte;
}

void File__Analyze::Trace_Measure_Level() {
    const Element_Level& level = Element_Stack[Element_Depth];
    TraceNode* node = level.Trace_Node;
    if (!node) return;
    const std::uint64_t position = Read_Position() + Bit_Reader_Bytes_Read();
    if (position <= level.End_Offset && position >= node->Position) node->Length = position - node->Position;
}

void File__Analyze::Trace_Close_Level(Element_Level& child, Element_Level& parent) {
    TraceNode* node = child.Trace_Node;
    if (!node || !parent.Trace_Node) return;
    if (!child.Waiting && !(child.Untrusted && !child.Extent_Complete) && !node->Suppressed) {
        parent.Trace_Node->Append_SubNode(*node);
        // A value read as the element's own passes up to the parent.
        if (node->Content.Kind != TraceValue::Kind_None) parent.Trace_Node->Content.Assign(node->Content);
    }
    node->Clear_For_Reuse();
}

void File__Analyze::Trace_Retitle_Level(const vosk::WideString& name) {
    const Element_Level& level = Element_Stack[Element_Depth];
    TraceNode* node = level.Trace_Node;
    if (!node) return;
    node->Length = level.End_Offset - node->Position;
    if (!name.empty()) node->Title = name.Encode_Utf8();
}

void File__Analyze::Trace_Place_Element(std::uint64_t position, std::uint64_t end) {
    if (Element_Depth < 1) return;
    TraceNode* node = Element_Stack[Element_Depth - 1].Trace_Node;
    if (!node) return;
    node->Position = position;
    node->Length = end - position;
}

void File__Analyze::Trace_Untrusted_Field(const char* reason, std::uint64_t position) {
    TraceNode* parent = Element_Stack[Element_Depth].Trace_Node;
    if (!parent) return;
    auto* field = new TraceNode();
    field->Title = reason ? reason : "";
    field->Position = position;
    field->Content.Set_Int32(0);
    field->Content.Width = TraceValue::Width_Natural;
    parent->LastSubNodeIndex = static_cast<std::int32_t>(parent->SubNodes.size());
    parent->SubNodes.push_back(field);
}

void File__Analyze::Write_Trace_Output() {
    TraceNode* root = Element_Stack[0].Trace_Node;
    if (!root || !Trace_Output) return;
    root->Write_Trace(Trace_Format, *Trace_Output, Line_Separator.Encode_Utf8(), Source_Size);
}

void File__Analyze::Clear_Node(Element_Level& level) {
    if (level.Trace_Node) level.Trace_Node->Clear_For_Reuse();
}

void File__Analyze::Set_Node_Title(Element_Level& level, const char* title) {
    if (level.Trace_Node) level.Trace_Node->Title = title;
}

void File__Analyze::Finish_Header_Nodes(std::uint64_t header_size) {
    TraceNode* element = Element_Stack[Header_Level].Trace_Node;
    TraceNode* header = Element_Stack[Element_Depth].Trace_Node;
    if (!element || !header) return;
    if (element->Title.empty()) element->Title = "Unknown";
    header->Length = header_size;
    if (header_size == 0) header->Suppressed = true;
}

void File__Analyze::Pass_Suppression_To_Parent() {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node || Element_Depth == 0) return;
    TraceNode* parent = Element_Stack[Element_Depth - 1].Trace_Node;
    if (parent) parent->Suppressed = Element_Depth - 1 == 0 ? false : node->Suppressed;
}

void File__Analyze::Suppress_Element() {
    // The root holds the whole trace: a parser that finished inside an element (a jump to the end of the file) and
    // then hides "the current element" would hide everything.
    if (Element_Depth == 0) return;
    if (TraceNode* node = Element_Stack[Element_Depth].Trace_Node) node->Suppressed = true;
}

void File__Analyze::Unsuppress_Element() {
    if (TraceNode* node = Element_Stack[Element_Depth].Trace_Node) node->Suppressed = false;
}

void File__Analyze::Keep_Element_Only_If_Error() {
    if (TraceNode* node = Element_Stack[Element_Depth].Trace_Node) node->KeepOnlyIfError = true;
}

void File__Analyze::Drop_SubNodes_Unless_Error() {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node || node->ContainsError) return;
    if (node->OwnsSubNodes)
        for (TraceNode* sub : node->SubNodes)
            delete sub;
    node->SubNodes.clear();
    node->LastSubNodeIndex = -1;
}

void File__Analyze::Label_Element_Wide(const vosk::WideString& name) {
    if (!Trace_Active) return;
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node) return;
    if (name.empty()) {
        node->Title = "(Empty)";
        return;
    }
    // Line breaks and a leading blank would break the lines of the text trace.
    vosk::WideString title;
    title.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (unit == u'\r' && i + 1 < name.size() && name[i + 1] == u'\n') {
            title += u"__";
            ++i;
        } else if (unit == u'\r' || unit == u'\n' || (unit == u' ' && i == 0)) {
            title += u'_';
        } else {
            title += unit;
        }
    }
    node->Title = title.Encode_Utf8();
}

void File__Analyze::Trace_Banner_Add(const char* text) {
    if (Trace_Format == TraceNode::Format_Csv || Trace_Level == 0 || !(Trace_Layer_Bits & Trace_Layer_Mask)) return;
    TraceNode* parent = Element_Stack[Element_Depth].Trace_Node;
    if (!parent) return;
    auto* banner = new TraceNode();
    banner->Title = text ? text : "";
    banner->IsBanner = true;
    banner->Position = Read_Position() + Bit_Reader_Bytes_Read();
    parent->SubNodes.push_back(banner);
}

void File__Analyze::Trace_Parser_Info(const char* text) {
    if (Trace_Level <= 0.7f) return;
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    if (!node) return;
    auto* info = new TraceInfo();
    info->Construct_Text(text, "Parser", TraceValue::Width_Natural);
    node->InfoList.push_back(info);
}

void File__Analyze::Add_Header_Level_Info(const vosk::WideString& text) {
    if (Trace_Level < 1 || Header_Level >= Element_Stack.size()) return;
    TraceNode* node = Element_Stack[Header_Level].Trace_Node;
    if (!node) return;
    auto* info = new TraceInfo();
    info->Construct_WideString(text, nullptr, 3);
    node->InfoList.push_back(info);
}

void File__Analyze::Adopt_Sub_Parser_Trace(File__Analyze* sub) {
    if (!sub) return;
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    TraceNode* sub_root = sub->Element_Stack[0].Trace_Node;
    if (!node || !sub_root) return;
    node->Append_SubNode(*sub_root);
    sub_root->Clear_For_Reuse();
}

TraceNode* File__Analyze::Get_Level_Trace_Node(std::uint64_t level) const {
    return level <= Element_Depth ? Element_Stack[level].Trace_Node : nullptr;
}

} // namespace orbicle
