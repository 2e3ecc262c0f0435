/*
 * Builds the element tree of an export: nodes with a name, a text, attributes and child nodes. A
 * node owns its children through raw pointers, so deleting the root frees the whole tree, and
 * pointers returned by the appending methods are borrowed. The variants for wide and C strings
 * convert their input to UTF-8 and end in the same few basic steps. The variants that take a field
 * read its value from the analysis first and add nothing when it is empty, so an export has no
 * elements or attributes for absent fields.
 */
#include "output/Output_Node.h"

#include "core/Orbicle_Internal.h"

namespace orbicle {

// The strings are taken by value and moved in, so a caller passing a temporary pays for no copy.
Output_Node::Output_Node(std::string name, std::string value, bool is_array)
    : Element_Name(std::move(name)), Text_Value(std::move(value)), Is_Array(is_array) {}

// Deletes the children recursively. A node must therefore sit in one Child_List at most, and must
// not be deleted separately while a parent still holds it.
Output_Node::~Output_Node() {
    for (Output_Node*& child : Child_List) {
        delete child;
        child = nullptr;
    }
}

// The Construct functions return a node without a parent. The caller owns it until it is put into
// a tree or passed to Delete.
Output_Node* Output_Node::Construct_Default() {
    return new Output_Node();
}

Output_Node* Output_Node::Construct_From_Strings(const std::string& name, const std::string& value) {
    return new Output_Node(name, value, false);
}

// A null name becomes the empty name, because a std::string must not be built from a null pointer.
Output_Node* Output_Node::Construct_Name_Only(const char* name) {
    return new Output_Node(name ? name : "", std::string(), false);
}

Output_Node* Output_Node::Construct_Name_Array(const char* name, bool is_array) {
    return new Output_Node(name ? name : "", std::string(), is_array);
}

Output_Node* Output_Node::Construct_With_Attribute(const std::string& name, const std::string& value,
                                                   const std::string& attribute_name,
                                                   const std::string& attribute_value, bool is_array) {
    Output_Node* node = new Output_Node(name, value, is_array);
    // An empty value leaves the attribute out altogether, so callers can pass an optional
    // attribute without testing it. Append_Attribute, in contrast, adds an attribute even when its
    // value is empty.
    if (!attribute_value.empty()) node->Attribute_List.emplace_back(attribute_name, attribute_value);
    return node;
}

// Frees the node with its whole subtree; null is allowed, as for the delete expression.
void Output_Node::Delete(Output_Node* node) {
    delete node;
}

// Adds at the end without looking for the same name: a second call with that name gives a second
// entry, not a replacement.
void Output_Node::Append_Attribute(const std::string& name, const std::string& value) {
    Attribute_List.emplace_back(name, value);
}

void Output_Node::Append_Attribute_Wide(const std::string& name, const vosk::WideString& value) {
    Attribute_List.emplace_back(name, value.Encode_Utf8());
}

// Null is stored as an empty value, so the attribute is still present.
void Output_Node::Append_Attribute_CStr(const std::string& name, const char* value) {
    Attribute_List.emplace_back(name, value ? value : "");
}

// The returned pointer is to the node itself, not to its place in Child_List, so it stays valid
// while more children are added. This node keeps the ownership.
Output_Node* Output_Node::Append_Child(const std::string& name, bool is_array) {
    Child_List.push_back(new Output_Node(name, std::string(), is_array));
    return Child_List.back();
}

Output_Node* Output_Node::Append_Child_Text(const std::string& name, const std::string& value, bool is_array) {
    Child_List.push_back(new Output_Node(name, value, is_array));
    return Child_List.back();
}

Output_Node* Output_Node::Append_Child_Wide(const std::string& name, const vosk::WideString& value, bool is_array) {
    return Append_Child_Text(name, value.Encode_Utf8(), is_array);
}

// Goes through Construct_With_Attribute, so an empty attribute_value gives a plain child without
// the attribute.
Output_Node* Output_Node::Append_Child_With_Attribute(const std::string& name, const std::string& value,
                                                      const std::string& attribute_name,
                                                      const std::string& attribute_value, bool is_array) {
    Child_List.push_back(Construct_With_Attribute(name, value, attribute_name, attribute_value, is_array));
    return Child_List.back();
}

Output_Node* Output_Node::Append_Child_With_Attribute_WideAttribute(const std::string& name, const std::string& value,
                                                                    const std::string& attribute_name,
                                                                    const vosk::WideString& attribute_value,
                                                                    bool is_array) {
    return Append_Child_With_Attribute(name, value, attribute_name, attribute_value.Encode_Utf8(), is_array);
}

// A null attribute_value is turned into the empty text, which means the child is made without the
// attribute.
Output_Node* Output_Node::Append_Child_With_Attribute_CStr(const std::string& name, const std::string& value,
                                                           const std::string& attribute_name,
                                                           const char* attribute_value, bool is_array) {
    return Append_Child_With_Attribute(name, value, attribute_name, attribute_value ? attribute_value : "", is_array);
}

Output_Node* Output_Node::Append_Child_With_Attribute_WideValue(const std::string& name, const vosk::WideString& value,
                                                                const std::string& attribute_name,
                                                                const std::string& attribute_value, bool is_array) {
    return Append_Child_With_Attribute(name, value.Encode_Utf8(), attribute_name, attribute_value, is_array);
}

namespace {

// Refuses a kind outside the known range and the all-ones stream number, so that the methods below
// ask the analysis for no field in those cases.
bool Is_Stream(StreamKind kind, std::uint64_t stream) {
    return Index_Of(kind) < StreamKind_Count && stream != ~std::uint64_t(0);
}

} // namespace

// Leaves the node unchanged when the stream is refused or the field is empty; the caller is not
// told which.
void Output_Node::Append_Attribute_From_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                              std::uint64_t field_index, const std::string& name) {
    if (!Is_Stream(kind, stream)) return;
    const vosk::WideString value = analysis.Get_Field_By_Index(kind, stream, field_index, InfoColumn::Value);
    if (!value.empty()) Append_Attribute_Wide(name, value);
}

// Returns null when no child was made, so a caller that goes on to add to the child has to test
// the result first.
Output_Node* Output_Node::Append_Child_From_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                                  std::uint64_t field_index, const std::string& name, bool is_array) {
    if (!Is_Stream(kind, stream)) return nullptr;
    const vosk::WideString value = analysis.Get_Field_By_Index(kind, stream, field_index, InfoColumn::Value);
    if (value.empty()) return nullptr;
    return Append_Child_Wide(name, value, is_array);
}

// The field gives the child's text, while the attribute is a fixed text from the caller. An empty
// field suppresses both, and an empty attribute_value only the attribute.
Output_Node* Output_Node::Append_Child_From_Field_With_Attribute(Orbicle_Internal& analysis, StreamKind kind,
                                                                 std::uint64_t stream, std::uint64_t field_index,
                                                                 const std::string& name,
                                                                 const std::string& attribute_name,
                                                                 const std::string& attribute_value, bool is_array) {
    if (!Is_Stream(kind, stream)) return nullptr;
    const vosk::WideString value = analysis.Get_Field_By_Index(kind, stream, field_index, InfoColumn::Value);
    if (value.empty()) return nullptr;
    return Append_Child_With_Attribute_WideValue(name, value, attribute_name, attribute_value, is_array);
}

// Here field_name selects the field to read and name is the element to write. A null field_name is
// answered like an empty field, with null.
Output_Node* Output_Node::Append_Child_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                        std::uint64_t stream, const char* field_name,
                                                        const std::string& name, const std::string& attribute_name,
                                                        const std::string& attribute_value, bool is_array) {
    if (!Is_Stream(kind, stream) || !field_name) return nullptr;
    vosk::WideString key;
    key.Decode_Utf8(field_name);
    // The field is looked up by its Name column, and its Value column is what comes back.
    const vosk::WideString value = analysis.Get_Field_By_Name(kind, stream, key, InfoColumn::Value, InfoColumn::Name);
    if (value.empty()) return nullptr;
    return Append_Child_With_Attribute_WideValue(name, value, attribute_name, attribute_value, is_array);
}

// Calls Append_Child_Wide directly, so no attribute is involved; the conditions for a null result
// are those of Append_Child_From_Named_Field.
Output_Node* Output_Node::Append_Plain_Child_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind,
                                                              std::uint64_t stream, const char* field_name,
                                                              const std::string& name, bool is_array) {
    if (!Is_Stream(kind, stream) || !field_name) return nullptr;
    vosk::WideString key;
    key.Decode_Utf8(field_name);
    const vosk::WideString value = analysis.Get_Field_By_Name(kind, stream, key, InfoColumn::Value, InfoColumn::Name);
    if (value.empty()) return nullptr;
    return Append_Child_Wide(name, value, is_array);
}

// Adds to this node itself rather than to a new child, so there is nothing to return.
void Output_Node::Append_Attribute_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                                    const char* field_name, const std::string& name) {
    if (!Is_Stream(kind, stream) || !field_name) return;
    vosk::WideString key;
    key.Decode_Utf8(field_name);
    const vosk::WideString value = analysis.Get_Field_By_Name(kind, stream, key, InfoColumn::Value, InfoColumn::Name);
    if (!value.empty()) Append_Attribute_Wide(name, value);
}

// Puts the value one level deeper: with name "a", inner_name "b" and the value 5, this node gets a
// child "a" with an empty text, which holds a child "b" with the text 5. The attribute goes on the
// outer element, and the outer element is what is returned.
Output_Node*
Output_Node::Append_Child_From_Named_Field_Nested(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                                  const char* field_name, const std::string& name,
                                                  const std::string& attribute_name, const std::string& attribute_value,
                                                  const std::string& inner_name, bool is_array, bool inner_is_array) {
    if (!Is_Stream(kind, stream) || !field_name) return nullptr;
    vosk::WideString key;
    key.Decode_Utf8(field_name);
    const vosk::WideString value = analysis.Get_Field_By_Name(kind, stream, key, InfoColumn::Value, InfoColumn::Name);
    // Tested before the outer child is made, so an empty field does not leave an element without
    // content in the tree.
    if (value.empty()) return nullptr;
    Output_Node* child = Append_Child_With_Attribute(name, std::string(), attribute_name, attribute_value, is_array);
    // The outer child needs no null test, since Append_Child_With_Attribute returns the node it
    // has just made.
    child->Append_Child_Text(inner_name, value.Encode_Utf8(), inner_is_array);
    return child;
}

} // namespace orbicle
