// The element trace: a tree of the elements and fields a parser reads, with short information items on its
// nodes, and its writers (indented text tree, XML, compact XML).
//
// Nodes and items are heap objects held by plain pointers; whether a node frees the nodes and items its vectors
// point to is decided by its OwnsSubNodes flag alone. The framework keeps one node per open element level,
// appends it to its parent when the element closes (Append_SubNode hands the children over to the appended
// copy) and then clears it for reuse.
#pragma once

#include "Byte_Order.h"
#include "WideString.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace orbicle {

// A tagged value: the content of a field node and of an information item.
struct TraceValue {
    // Kind codes.
    static constexpr std::uint8_t Kind_None = 0;
    static constexpr std::uint8_t Kind_Inline_Text = 1; // UTF-8, at most 8 bytes, length in Width, no terminator
    static constexpr std::uint8_t Kind_Heap_Text = 2;   // UTF-8, zero-terminated heap copy
    static constexpr std::uint8_t Kind_Bool = 3;
    static constexpr std::uint8_t Kind_UInt8 = 4;
    static constexpr std::uint8_t Kind_Int8 = 5;
    static constexpr std::uint8_t Kind_UInt16 = 6;
    static constexpr std::uint8_t Kind_Int16 = 7;
    static constexpr std::uint8_t Kind_UInt32 = 8;
    static constexpr std::uint8_t Kind_Int32 = 9;
    static constexpr std::uint8_t Kind_UInt64 = 10;
    static constexpr std::uint8_t Kind_Int64 = 11;
    static constexpr std::uint8_t Kind_UInt128 = 12; // heap copy
    static constexpr std::uint8_t Kind_Float32 = 13;
    static constexpr std::uint8_t Kind_Float64 = 14;
    static constexpr std::uint8_t Kind_Float80 = 15; // held as a 64-bit float, heap copy

    // XmlFlag values: how Write_To_Stream writes the value.
    static constexpr std::uint8_t Plain_Mode = 0; // texts as they are, integers with a hexadecimal suffix
    static constexpr std::uint8_t Xml_Mode = 1;   // texts escaped, integers in decimal only

    // Width meaning "the natural width of the type".
    static constexpr std::uint8_t Width_Natural = 255;
    static constexpr std::size_t Inline_Capacity = 8;

    // Which member is live follows Kind: integers are held widened (UInt64 for the unsigned kinds and the
    // boolean, Int64 for the signed kinds).
    union Payload_Storage {
        std::uint64_t UInt64;
        std::int64_t Int64;
        float Float32;
        double Float64;
        char Inline[Inline_Capacity];
        char* Heap_Text;
        vosk::Unsigned128* Heap_UInt128;
        double* Heap_Float80;
    };

    Payload_Storage Payload{};
    std::uint8_t Kind = Kind_None;
    std::uint8_t XmlFlag = Xml_Mode;
    // Inline text: its length in bytes. Integers: bits shown by the hexadecimal suffix. Floats: decimals.
    std::uint8_t Width = 0;

    TraceValue() = default;
    TraceValue(const TraceValue& other) { Assign(other); }
    TraceValue(TraceValue&& other) noexcept;
    TraceValue& operator=(const TraceValue& other) {
        Assign(other);
        return *this;
    }
    TraceValue& operator=(TraceValue&& other) noexcept;
    ~TraceValue() { Release_Payload(); }

    // Setters release the current value first; they keep XmlFlag and Width, except that the text setters put
    // the length of an inline text into Width.
    void Set_String(const std::string& text);
    void Set_WideString(const vosk::WideString& text);
    void Set_Text(const char* text); // null: nothing (kind 0)
    void Set_Bool(bool value);
    void Set_UInt8(std::uint8_t value);
    void Set_Int8(std::int8_t value);
    void Set_UInt16(std::uint16_t value);
    void Set_Int16(std::int16_t value);
    void Set_UInt32(std::uint32_t value);
    void Set_Int32(std::int32_t value);
    void Set_UInt64(std::uint64_t value);
    void Set_Int64(std::int64_t value);
    void Set_UInt128(const vosk::Unsigned128& value);
    void Set_Float32(float value);
    void Set_Float64(double value);
    void Set_Float80(double value); // an extended float already converted by the caller

    // Frees the heap block of kinds 2, 12 and 15; the kind becomes 0.
    void Release_Payload() noexcept;
    static void Destroy(TraceValue& value) noexcept { value.Release_Payload(); }

    // Deep copy of kind, payload, XmlFlag and Width; assigning a value to itself changes nothing.
    void Assign(const TraceValue& other);

    // True when the value is text equal to the given text.
    bool Equals_String(const std::string& text) const;

    // Writes the value in the mode of its XmlFlag; kind 0 (and unknown kinds) write nothing.
    std::ostream& Write_To_Stream(std::ostream& stream) const;

private:
    void Store_Text(const char* bytes, std::size_t length);
    // Bytes of an inline text. Width holds them, but a caller may have overwritten Width after storing the text;
    // the bytes are then those before the first zero of the (zero-filled) payload.
    std::size_t Inline_Length() const;
};

// An information item attached to a node: a value, and a label written directly after it. The labels "Parser"
// and "Error" are written in forms of their own.
struct TraceInfo {
    TraceValue Content;
    std::string Label;

    // Each rebuilds the item in place: XmlFlag 1, Width = option, the value by its kind, Label = label (empty
    // for null).
    void Construct_Text(const char* value, const char* label, std::uint8_t option);
    void Construct_String(const std::string& value, const char* label, std::uint8_t option);
    void Construct_WideString(const vosk::WideString& value, const char* label, std::uint8_t option);
    void Construct_UInt8(std::uint8_t value, const char* label, std::uint8_t option);
    void Construct_UInt16(std::uint16_t value, const char* label, std::uint8_t option);
    void Construct_UInt32(std::uint32_t value, const char* label, std::uint8_t option);
    void Construct_UInt64(std::uint64_t value, const char* label, std::uint8_t option);
    void Construct_UInt128(const vosk::Unsigned128& value, const char* label, std::uint8_t option);
    void Construct_Int16(std::int16_t value, const char* label, std::uint8_t option);
    void Construct_Int32(std::int32_t value, const char* label, std::uint8_t option);
    void Construct_Float32(float value, const char* label, std::uint8_t option);
    void Construct_Float64(double value, const char* label, std::uint8_t option);

private:
    void Begin(const char* label, std::uint8_t option);
};

// The state a trace writer hands down the tree.
struct Trace_Writer_Context {
    std::ostream& Output;
    std::string Line_Separator;
    std::uint32_t Offset_Digits = 1; // upper-case hexadecimal digits of the offsets in the text format
    std::uint32_t Indentation = 0;   // in spaces
};

// One element (Content of kind 0) or field (any other kind).
struct TraceNode {
    static constexpr std::int32_t Format_Text = 0;
    static constexpr std::int32_t Format_Csv = 1; // not written
    static constexpr std::int32_t Format_Xml = 2;
    static constexpr std::int32_t Format_CompactXml = 3;

    std::uint64_t Position = 0; // absolute byte offset in the source
    std::uint64_t Length = 0;   // bytes of an element; 0 for a field
    std::string Title;          // empty: the node writes no line or tag of its own
    TraceValue Content;
    std::vector<TraceInfo*> InfoList;
    std::vector<TraceNode*> SubNodes;
    std::int32_t LastSubNodeIndex = -1; // index in SubNodes of the most recent field
    bool Suppressed = false;            // the writers skip the node and everything under it
    bool OwnsSubNodes = true;           // the node frees what SubNodes and InfoList point to
    bool IsBanner = false;
    bool ContainsError = false;   // an error is recorded in the node or in an appended sub-node
    bool KeepOnlyIfError = false; // sub-nodes without an error are not kept

    TraceNode() = default;
    ~TraceNode();
    // Copying shares the pointed-to nodes and items; it is done explicitly through Construct_Copy.
    TraceNode(const TraceNode&) = delete;
    TraceNode& operator=(const TraceNode&) = delete;

    // Makes this node a copy of the other one: scalars, title and a deep copy of Content, the same pointers in
    // InfoList and SubNodes, LastSubNodeIndex and the five flags. What this node owned before is freed first.
    // The caller decides which of the two keeps OwnsSubNodes.
    void Construct_Copy(const TraceNode& other);
    // Bit 0 of flags set: the node is destroyed and its memory freed (it must come from new). Clear: the node
    // releases what its destructor would release and stays a valid empty node.
    void Destroy_And_Free(unsigned flags);
    // Back to the defaults for a reused node; owned sub-nodes and items are freed; Content keeps its XmlFlag and
    // Width.
    void Clear_For_Reuse();
    // Appends a copy of the finished child, which hands its sub-nodes and items over to the copy; see
    // KeepOnlyIfError. Appending a node to itself does nothing.
    void Append_SubNode(TraceNode& child);
    // Moves every sub-node of the other node to the end of this one, when both own their sub-nodes.
    void Take_SubNodes(TraceNode& other);

    // Writes the tree under this node: format 0 text tree, 2 XML, 3 compact XML, answering 0; any other format
    // (1 is CSV) answers -1 and an empty output. The output is replaced.
    std::int32_t Write_Trace(std::int32_t format, std::string& output, const std::string& line_separator,
                             std::uint64_t source_size);
    std::int32_t Write_Text(Trace_Writer_Context& context);
    std::int32_t Write_Text_Banner(Trace_Writer_Context& context);
    std::int32_t Write_Xml(Trace_Writer_Context& context);
    std::int32_t Write_CompactXml(Trace_Writer_Context& context);

private:
    void Free_Owned() noexcept;
};

// Index of the first byte that XML text cannot hold as it is (a byte below 0x20, one of " & ' < >, or a byte
// that does not belong to a well-formed UTF-8 sequence), or -1.
std::int64_t Xml_Find_Escapable(const std::string& text);
std::int64_t Xml_Find_Escapable_Buffer(const char* bytes, std::size_t length);

// Replaces output with the XML-escaped copy of the bytes; bytes before first_index are copied unchanged. Line
// ends become "&#xA;"; when a byte cannot be written in XML at all (another control byte, malformed UTF-8),
// the output is the Base64 text of the whole input instead.
void Xml_Escape(const char* bytes, std::size_t length, std::string& output, std::size_t first_index);

// Left-pads the hexadecimal digits with "0" to ceil(W / 4) digits, W being the width byte, or type_bits when the
// width byte is 255; a longer text is left as it is.
void Pad_Hex_To_Width(std::string& hex, std::uint8_t width, std::uint8_t type_bits);

} // namespace orbicle
