// The element stack: 64 levels, each with its code, where it ends in the source, its state flags and its trace
// node; the header operations through which a parser declares an element's code and size, with the size checked
// against the enclosing element; and the text that names the path of open elements.
#include "framework/File__Analyze.h"

#include <algorithm>

namespace orbicle {

// Keeps the stack of open elements in step with the parser's pushes and pops, and turns a size
// read from a header into an end offset that stays within the container. A push copies the
// parent's end and flags into the next slot, and a pop hands two flags back. While a header is
// read it has a level of its own on top, so the header operations write to the level beneath it.
// Pushes refused at full depth are only counted, and pops use up that count before they touch the
// stack.
bool File__Analyze::Check_Level_Room() {
    if (Pending_Level_Skips == 0 && Element_Depth < Element_Stack_Size - 1) return true;
    // The push is refused and counted, so that the matching pop is absorbed and pushes and pops stay balanced.
    ++Pending_Level_Skips;
    Mark_Data_Untrusted("Too many nested elements");
    return false;
}

// The new level starts with its parent's end, so an element that never declares a size is still
// bounded by its container. It also starts untrusted if the parent is.
bool File__Analyze::Push_Level(bool inherit_waiting) {
    if (!Check_Level_Room()) return false;
    const Element_Level& parent = Element_Stack[Element_Depth];
    Element_Level& level = Element_Stack[++Element_Depth];
    if (Element_Depth >= Trace_Nodes_End) Make_Trace_Nodes();
    level.Code = 0;
    level.End_Offset = parent.End_Offset;
    level.Untrusted = parent.Untrusted;
    level.Extent_Complete = parent.Extent_Complete;
    level.Waiting = inherit_waiting && parent.Waiting;
    return true;
}

void File__Analyze::Push_Element() {
    if (Push_Level(true) && Trace_Active) Trace_Open_Level(false);
}

void File__Analyze::Push_Element_Named(const char* name) {
    // The push stands first in the test because it must happen whether or not tracing is on; only
    // the label depends on tracing.
    if (!Push_Level(false) || !Trace_Active) return;
    Trace_Open_Level(true);
    Label_Element(name);
}

void File__Analyze::Push_Element_Named_Wide(const vosk::WideString& name) {
    if (!Push_Level(false) || !Trace_Active) return;
    Trace_Open_Level(true);
    Label_Element_Wide(name);
}

void File__Analyze::Pop_Element() {
    if (Pending_Level_Skips != 0) {
        --Pending_Level_Skips;
        return;
    }
    if (Trace_Active) Trace_Measure_Level();
    if (Element_Depth == 0) return;
    Element_Level& child = Element_Stack[Element_Depth];
    Element_Level& parent = Element_Stack[--Element_Depth];
    // The child's flag replaces the parent's rather than being merged. The child began with a
    // copy, so an untrusted parent stays so unless the flag was cleared inside.
    parent.Untrusted = child.Untrusted;
    parent.Waiting = child.Waiting;
    if (Trace_Active) Trace_Close_Level(child, parent);
}

void File__Analyze::Pop_Element_Retitled(const vosk::WideString& name) {
    // Must run before the pop, while the level is still the current one, and not for a refused
    // push, which has no level to retitle.
    if (Pending_Level_Skips == 0 && Trace_Active) Trace_Retitle_Level(name);
    Pop_Element();
}

std::uint64_t File__Analyze::Read_Level_Code(std::uint64_t level) const {
    return level < Element_Stack.size() ? Element_Stack[level].Code : 0;
}

bool File__Analyze::Element_Has_Data_Left() const {
    return Bit_Reader.Bits_Remaining != 0 || Bit_Reader_Bytes_Read() + Element_Read_Offset < Element_Data_Size;
}

std::uint64_t File__Analyze::Get_Element_End_In_Buffer(std::uint64_t levels_up) const {
    // Asking for more levels than are open gives level 0. The result counts from the cursor: an
    // end of 5000 with source offset 4000 and cursor 200 gives 800.
    const std::uint64_t level = levels_up <= Element_Depth ? Element_Depth - levels_up : 0;
    return Element_Stack[level].End_Offset - Buffer_Cursor - Source_Offset;
}

void File__Analyze::Set_Header_Code(std::uint64_t code) {
    if (Element_Depth >= 1) Element_Stack[Element_Depth - 1].Code = code;
}

void File__Analyze::Set_Header_Code_Named(std::uint64_t code, const char* name) {
    if (Element_Depth < 1) return;
    Element_Stack[Element_Depth - 1].Code = code;
    if (Trace_Level != 0) {
        // The depth is lowered for the call so that the label lands on the element and not on its
        // header level.
        --Element_Depth;
        Label_Element(name);
        ++Element_Depth;
    }
}

void File__Analyze::Set_Header_Code_Named_Wide(std::uint64_t code, const vosk::WideString& name) {
    if (Element_Depth < 1) return;
    Element_Stack[Element_Depth - 1].Code = code;
    if (Trace_Level != 0) {
        --Element_Depth;
        Label_Element_Wide(name);
        ++Element_Depth;
    }
}

void File__Analyze::Set_Header_Size(std::uint64_t size) {
    const std::uint64_t h = Element_Depth; // the "Header" level; h - 1 is the element, h - 2 its container
    if (size == 0) Mark_Data_Untrusted("Block can't have a size of 0");
    if (Payload_Must_Be_Whole && size > Maximum_Element_Size) {
        Element_Stack[h].Extent_Complete = true;
        if (h >= 1) Element_Stack[h - 1].Extent_Complete = true;
        Mark_Data_Untrusted("Block is too big");
    }
    if (h < 1 || Element_Stack[h].Untrusted) return;

    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // Never less than the bytes already read: size 4 after 8 read bytes gives an extent of 8.
    const std::uint64_t extent = std::max(Element_Read_Offset, size);
    // Saturating: a size read from the input may be as large as 64 bits allow.
    std::uint64_t end = position > No_Value - extent ? No_Value : position + extent;
    // A container ending at 1000 and an element at 900 of size 200 give 1100, cut to 1000; with 8
    // bytes read the message says actual 192, expected 92. With h at 1 there is no h - 2 to
    // compare with.
    if (h != 1 && end > Element_Stack[h - 2].End_Offset) {
        const std::uint64_t enclosing_end = Element_Stack[h - 2].End_Offset;
        const std::uint64_t held_end = Source_Offset + Buffer_Length;
        if (Element_Stack[h].Extent_Complete && (!Is_Sub_Parser || Source_Size == No_Value ||
                                                 (held_end <= Source_Size && Source_Size - held_end >= 0x10000))) {
            std::string field;
            Describe_Element_Path(field);
            if (!field.empty()) field += ' ';
            field += "GeneralCompliance";
            const std::uint64_t read_end = position + Element_Read_Offset;
            const std::uint64_t expected = enclosing_end > read_end ? enclosing_end - read_end : 0;
            Add_Conformance_Message(field,
                                    "Element size is more than maximal permitted size (actual " +
                                        std::to_string(extent - Element_Read_Offset) + ", expected " +
                                        std::to_string(expected) + ")",
                                    0);
        }
        end = enclosing_end;
    }
    Element_Level& element = Element_Stack[h - 1];
    element.End_Offset = end;
    element.Extent_Complete = true;
    if (Trace_Active) Trace_Place_Element(position, end);
}

void File__Analyze::Describe_Element_Path(std::string& text) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    text.clear();
    // Level 0 and the current level are left out. Codes 0x1A45 and 0xAB give "0x1A45_ 0xAB": a
    // code ending in a decimal digit gets an underscore.
    for (std::uint64_t level = 1; level < Element_Depth; ++level) {
        std::uint64_t code = Element_Stack[level].Code;
        if (code == 0) continue;
        char hex[16];
        int count = 0;
        while (code != 0) {
            hex[count++] = Digits[code & 0xF];
            code >>= 4;
        }
        text += "0x";
        while (count)
            text += hex[--count];
        if (text.back() >= '0' && text.back() <= '9') text += '_';
        text += ' ';
    }
    if (!text.empty()) text.pop_back();
}

} // namespace orbicle
