/*
 * Stores the trace's tagged values and manages the memory of its tree. A value's Kind tells which
 * union member is live and whether a heap block has to be freed, so setters release the old
 * payload before storing and a move resets the source's Kind. An information item first sets its
 * mode, width and label, then stores its value through a setter. Copied nodes share raw pointers,
 * and OwnsSubNodes decides which of them frees the targets: a finished node is appended to its
 * parent, the appended copy takes over the ownership, and the node is then cleared for reuse.
 */
#include "framework/Trace_Node.h"

#include <cstring>
#include <utility>

namespace orbicle {

// ---- TraceValue ----

TraceValue::TraceValue(TraceValue&& other) noexcept
    : Payload(other.Payload), Kind(other.Kind), XmlFlag(other.XmlFlag), Width(other.Width) {
    // The heap block, if any, now belongs to this value.
    other.Kind = Kind_None;
}

TraceValue& TraceValue::operator=(TraceValue&& other) noexcept {
    if (this != &other) {
        Release_Payload();
        Payload = other.Payload;
        Kind = other.Kind;
        XmlFlag = other.XmlFlag;
        Width = other.Width;
        // Only Kind is reset: the pointer may stay in the source's payload, because
        // Release_Payload frees nothing for kind 0.
        other.Kind = Kind_None;
    }
    return *this;
}

// Kind selects the matching form of delete, so it has to agree with the payload at all times.
// XmlFlag and Width are left alone, which lets TraceInfo::Begin set them before a setter runs.
void TraceValue::Release_Payload() noexcept {
    switch (Kind) {
    case Kind_Heap_Text:
        delete[] Payload.Heap_Text;
        break;
    case Kind_UInt128:
        delete Payload.Heap_UInt128;
        break;
    case Kind_Float80:
        delete Payload.Heap_Float80;
        break;
    default:
        break;
    }
    Payload.UInt64 = 0;
    Kind = Kind_None;
}

// Overwrites the payload without freeing it, so callers release first. Eight bytes still fit
// inline with Width 8; nine bytes go to a heap block of ten, the last being the terminator, and
// Width then keeps its earlier value.
void TraceValue::Store_Text(const char* bytes, std::size_t length) {
    if (length <= Inline_Capacity) {
        // The zero fill lets Inline_Length find the end of a shorter text once Width no longer
        // holds its length.
        Payload.UInt64 = 0;
        if (length != 0) std::memcpy(Payload.Inline, bytes, length);
        Width = static_cast<std::uint8_t>(length);
        Kind = Kind_Inline_Text;
        return;
    }
    char* copy = new char[length + 1];
    std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    Payload.Heap_Text = copy;
    Kind = Kind_Heap_Text;
}

void TraceValue::Set_String(const std::string& text) {
    Release_Payload();
    Store_Text(text.data(), text.size());
}

void TraceValue::Set_WideString(const vosk::WideString& text) {
    Set_String(text.Encode_Utf8());
}

void TraceValue::Set_Text(const char* text) {
    Release_Payload();
    // An empty text is stored as inline text of length 0, which differs from null: null leaves
    // kind 0.
    if (text) Store_Text(text, std::strlen(text));
}

void TraceValue::Set_Bool(bool value) {
    Release_Payload();
    Payload.UInt64 = value ? 1 : 0;
    Kind = Kind_Bool;
}

void TraceValue::Set_UInt8(std::uint8_t value) {
    Release_Payload();
    Payload.UInt64 = value;
    Kind = Kind_UInt8;
}

void TraceValue::Set_Int8(std::int8_t value) {
    Release_Payload();
    // Widening keeps the sign: -1 is held as a 64-bit -1, so readers of the signed kinds can use
    // Int64 whatever the original size.
    Payload.Int64 = value;
    Kind = Kind_Int8;
}

void TraceValue::Set_UInt16(std::uint16_t value) {
    Release_Payload();
    Payload.UInt64 = value;
    Kind = Kind_UInt16;
}

void TraceValue::Set_Int16(std::int16_t value) {
    Release_Payload();
    Payload.Int64 = value;
    Kind = Kind_Int16;
}

void TraceValue::Set_UInt32(std::uint32_t value) {
    Release_Payload();
    Payload.UInt64 = value;
    Kind = Kind_UInt32;
}

void TraceValue::Set_Int32(std::int32_t value) {
    Release_Payload();
    Payload.Int64 = value;
    Kind = Kind_Int32;
}

void TraceValue::Set_UInt64(std::uint64_t value) {
    Release_Payload();
    Payload.UInt64 = value;
    Kind = Kind_UInt64;
}

void TraceValue::Set_Int64(std::int64_t value) {
    Release_Payload();
    Payload.Int64 = value;
    Kind = Kind_Int64;
}

void TraceValue::Set_UInt128(const vosk::Unsigned128& value) {
    Release_Payload();
    Payload.Heap_UInt128 = new vosk::Unsigned128(value);
    Kind = Kind_UInt128;
}

void TraceValue::Set_Float32(float value) {
    Release_Payload();
    Payload.Float32 = value;
    Kind = Kind_Float32;
}

void TraceValue::Set_Float64(double value) {
    Release_Payload();
    Payload.Float64 = value;
    Kind = Kind_Float64;
}

void TraceValue::Set_Float80(double value) {
    Release_Payload();
    Payload.Heap_Float80 = new double(value);
    Kind = Kind_Float80;
}

void TraceValue::Assign(const TraceValue& other) {
    // Without this test, the release below would free the very payload that is to be copied.
    if (this == &other) return;
    Release_Payload();
    switch (other.Kind) {
    case Kind_Heap_Text: {
        // Width does not hold the length of a heap text, so the length is taken from the
        // terminator.
        const std::size_t length = std::strlen(other.Payload.Heap_Text);
        char* copy = new char[length + 1];
        std::memcpy(copy, other.Payload.Heap_Text, length + 1);
        Payload.Heap_Text = copy;
        break;
    }
    case Kind_UInt128:
        Payload.Heap_UInt128 = new vosk::Unsigned128(*other.Payload.Heap_UInt128);
        break;
    case Kind_Float80:
        Payload.Heap_Float80 = new double(*other.Payload.Heap_Float80);
        break;
    default:
        // The other kinds keep their whole value inside the union, so copying it shares no memory.
        Payload = other.Payload;
        break;
    }
    // Kind is set only after the allocations above have succeeded; until then the value counts as
    // empty and its destructor has nothing to free.
    Kind = other.Kind;
    XmlFlag = other.XmlFlag;
    Width = other.Width;
}

std::size_t TraceValue::Inline_Length() const {
    if (Width <= Inline_Capacity) return Width;
    std::size_t length = 0;
    // The bound on the capacity matters for a text of exactly eight bytes, which has no zero after
    // it.
    while (length < Inline_Capacity && Payload.Inline[length] != '\0')
        ++length;
    return length;
}

bool TraceValue::Equals_String(const std::string& text) const {
    // Only the two text kinds can match; a number is never equal to a text, even to one with the
    // same digits.
    switch (Kind) {
    case Kind_Inline_Text: {
        const std::size_t length = Inline_Length();
        return text.size() == length && (length == 0 || std::memcmp(Payload.Inline, text.data(), length) == 0);
    }
    case Kind_Heap_Text:
        // The heap text ends at its first zero byte, so a text holding one cannot be equal.
        return std::strlen(Payload.Heap_Text) == text.size() &&
               std::memcmp(Payload.Heap_Text, text.data(), text.size()) == 0;
    default:
        return false;
    }
}

// ---- TraceInfo ----

void TraceInfo::Begin(const char* label, std::uint8_t option) {
    Content.Release_Payload();
    Content.XmlFlag = TraceValue::Xml_Mode;
    // This must come before the setter: an inline text then replaces the option with its own
    // length, while numbers and heap texts keep the option.
    Content.Width = option;
    if (label)
        Label = label;
    else
        Label.clear();
}

void TraceInfo::Construct_Text(const char* value, const char* label, std::uint8_t option) {
    Begin(label, option);
    // A null value gives an item of kind 0 that still carries its label.
    Content.Set_Text(value);
}

void TraceInfo::Construct_String(const std::string& value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_String(value);
}

void TraceInfo::Construct_WideString(const vosk::WideString& value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_WideString(value);
}

void TraceInfo::Construct_UInt8(std::uint8_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_UInt8(value);
}

void TraceInfo::Construct_UInt16(std::uint16_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_UInt16(value);
}

void TraceInfo::Construct_UInt32(std::uint32_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_UInt32(value);
}

void TraceInfo::Construct_UInt64(std::uint64_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_UInt64(value);
}

void TraceInfo::Construct_UInt128(const vosk::Unsigned128& value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_UInt128(value);
}

void TraceInfo::Construct_Int16(std::int16_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_Int16(value);
}

void TraceInfo::Construct_Int32(std::int32_t value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_Int32(value);
}

void TraceInfo::Construct_Float32(float value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_Float32(value);
}

void TraceInfo::Construct_Float64(double value, const char* label, std::uint8_t option) {
    Begin(label, option);
    Content.Set_Float64(value);
}

// ---- TraceNode ----

// Frees the owned items and sub-nodes and empties both vectors. The tree is taken apart with a work list, not
// by recursion, so that the depth of a tree never bears on the depth of the call stack.
void TraceNode::Free_Owned() noexcept {
    // A node that does not own its targets just forgets the pointers, since another node frees
    // them.
    if (!OwnsSubNodes) {
        InfoList.clear();
        SubNodes.clear();
        return;
    }
    for (TraceInfo* info : InfoList)
        delete info;
    InfoList.clear();
    std::vector<TraceNode*> pending = std::move(SubNodes);
    SubNodes.clear();
    // For a sub-node A that owns B and C, A is popped, B and C join the list, and A is deleted
    // with empty vectors; C and then B follow in the same loop.
    while (!pending.empty()) {
        TraceNode* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        // The sub-node itself is deleted either way; the flag only decides about the items and
        // nodes it points to.
        if (node->OwnsSubNodes) {
            for (TraceInfo* info : node->InfoList)
                delete info;
            pending.insert(pending.end(), node->SubNodes.begin(), node->SubNodes.end());
        }
        // Its destructor now has nothing left to free.
        node->InfoList.clear();
        node->SubNodes.clear();
        node->OwnsSubNodes = false;
        delete node;
    }
}

TraceNode::~TraceNode() {
    Free_Owned();
}

void TraceNode::Destroy_And_Free(unsigned flags) {
    if (flags & 1) {
        // No member may be touched after this, hence the return.
        delete this;
        return;
    }
    // Unlike Clear_For_Reuse, this path leaves the position, the length and the flags as they are.
    Free_Owned();
    Content.Release_Payload();
    Title.clear();
}

void TraceNode::Clear_For_Reuse() {
    // This has to run while OwnsSubNodes still has its old value. After an append the flag is
    // false and the pointers are merely dropped; setting it to true first would free nodes that
    // the parent's copy now owns.
    Free_Owned();
    Position = 0;
    Length = 0;
    Title.clear();
    Content.Release_Payload();
    LastSubNodeIndex = -1;
    Suppressed = false;
    OwnsSubNodes = true;
    IsBanner = false;
    ContainsError = false;
    KeepOnlyIfError = false;
}

void TraceNode::Construct_Copy(const TraceNode& other) {
    if (this == &other) return;
    Clear_For_Reuse();
    Position = other.Position;
    Length = other.Length;
    Title = other.Title;
    Content.Assign(other.Content);
    InfoList = other.InfoList;
    SubNodes = other.SubNodes;
    LastSubNodeIndex = other.LastSubNodeIndex;
    Suppressed = other.Suppressed;
    // If the flag was set, both nodes now claim the same pointers. One of them has to give it up
    // before either is cleared or destroyed, or the targets would be freed twice; Append_SubNode
    // does so for the child.
    OwnsSubNodes = other.OwnsSubNodes;
    IsBanner = other.IsBanner;
    ContainsError = other.ContainsError;
    KeepOnlyIfError = other.KeepOnlyIfError;
}

void TraceNode::Append_SubNode(TraceNode& child) {
    // A node appended to itself would end up owned by nothing.
    if (&child == this) return;
    // The error travels up one level with each append, and it makes a node visible again that an
    // earlier dropped child had suppressed.
    if (child.ContainsError) {
        ContainsError = true;
        Suppressed = false;
    }
    if (!KeepOnlyIfError || child.ContainsError) {
        auto* copy = new TraceNode;
        copy->Construct_Copy(child);
        SubNodes.push_back(copy);
        // The child still lists the same pointers, but its next clearing no longer frees them.
        child.OwnsSubNodes = false;
        return;
    }
    // The child is not kept here and remains the owner of its own sub-nodes and items. This node
    // is hidden as long as no error has been recorded in it.
    if (!ContainsError) Suppressed = true;
}

void TraceNode::Take_SubNodes(TraceNode& other) {
    // Mixed ownership is refused because one flag covers the whole vector: moved pointers would
    // end up freed twice or not at all. The other node's items stay where they are.
    if (&other == this || !OwnsSubNodes || !other.OwnsSubNodes) return;
    SubNodes.insert(SubNodes.end(), other.SubNodes.begin(), other.SubNodes.end());
    // Emptying the source's list completes the transfer, as both nodes keep OwnsSubNodes set.
    other.SubNodes.clear();
}

} // namespace orbicle
