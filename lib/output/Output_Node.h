// Output_Node: one element of a structured output (the library's XML and JSON reports, the standard metadata
// exports), with its owned children.
//
// Texts are UTF-8, stored unescaped; escaping is the writers' work (Output_Writers.h). A builder creates the root,
// appends attributes and children in the order they are to be written, hands the root to one writer, which
// consumes the tree (every written child is deleted and its slot cleared, the lists of every written node are
// emptied), and deletes the root.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

class Orbicle_Internal;

class Output_Node {
public:
    Output_Node() = default;
    Output_Node(std::string name, std::string value, bool is_array);
    // Deletes every non-null child first, depth first, in list order.
    ~Output_Node();
    Output_Node(const Output_Node&) = delete;
    Output_Node& operator=(const Output_Node&) = delete;

    static Output_Node* Construct_Default();
    static Output_Node* Construct_From_Strings(const std::string& name, const std::string& value);
    static Output_Node* Construct_Name_Only(const char* name);
    static Output_Node* Construct_Name_Array(const char* name, bool is_array);
    // The attribute is added only when its value is not empty.
    static Output_Node* Construct_With_Attribute(const std::string& name, const std::string& value,
                                                 const std::string& attribute_name, const std::string& attribute_value,
                                                 bool is_array);
    // Runs the destructor and frees the node.
    static void Delete(Output_Node* node);

    // Attribute appends keep every pair, empty values included; a pair with an empty name is never written.
    void Append_Attribute(const std::string& name, const std::string& value);
    void Append_Attribute_Wide(const std::string& name, const vosk::WideString& value);
    void Append_Attribute_CStr(const std::string& name, const char* value);

    // Child appends: the new child is owned by this node; the pointer is for further building only.
    Output_Node* Append_Child(const std::string& name, bool is_array = false);
    Output_Node* Append_Child_Text(const std::string& name, const std::string& value, bool is_array = false);
    Output_Node* Append_Child_Wide(const std::string& name, const vosk::WideString& value, bool is_array = false);
    Output_Node* Append_Child_With_Attribute(const std::string& name, const std::string& value,
                                             const std::string& attribute_name, const std::string& attribute_value,
                                             bool is_array = false);
    Output_Node* Append_Child_With_Attribute_WideAttribute(const std::string& name, const std::string& value,
                                                           const std::string& attribute_name,
                                                           const vosk::WideString& attribute_value,
                                                           bool is_array = false);
    Output_Node* Append_Child_With_Attribute_CStr(const std::string& name, const std::string& value,
                                                  const std::string& attribute_name, const char* attribute_value,
                                                  bool is_array = false);
    Output_Node* Append_Child_With_Attribute_WideValue(const std::string& name, const vosk::WideString& value,
                                                       const std::string& attribute_name,
                                                       const std::string& attribute_value, bool is_array = false);
    // Takes ownership of a node the caller built.
    void Adopt_Child(Output_Node* child) { Child_List.push_back(child); }

    // Appends from the fields of an analysis. Kind None, stream all ones, or an empty field value add nothing
    // (and answer null).
    void Append_Attribute_From_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                     std::uint64_t field_index, const std::string& name);
    Output_Node* Append_Child_From_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                         std::uint64_t field_index, const std::string& name, bool is_array = false);
    // The field as a child carrying one fixed attribute (left off when its value is empty).
    Output_Node* Append_Child_From_Field_With_Attribute(Orbicle_Internal& analysis, StreamKind kind,
                                                        std::uint64_t stream, std::uint64_t field_index,
                                                        const std::string& name, const std::string& attribute_name,
                                                        const std::string& attribute_value, bool is_array = false);
    Output_Node* Append_Child_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                               const char* field_name, const std::string& name,
                                               const std::string& attribute_name = {},
                                               const std::string& attribute_value = {}, bool is_array = false);
    // The field read by name as a child without attributes, or as an attribute of this node.
    Output_Node* Append_Plain_Child_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                                     const char* field_name, const std::string& name,
                                                     bool is_array = false);
    void Append_Attribute_From_Named_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                           const char* field_name, const std::string& name);
    // A child (name, empty value, the attribute when not empty, is_array) holding a grandchild (inner name, the
    // field text, inner_is_array); answers the child.
    Output_Node* Append_Child_From_Named_Field_Nested(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                                                      const char* field_name, const std::string& name,
                                                      const std::string& attribute_name,
                                                      const std::string& attribute_value, const std::string& inner_name,
                                                      bool is_array = false, bool inner_is_array = false);

    std::string Element_Name; // may carry a namespace prefix; empty for a bare comment
    std::string Text_Value;   // empty: no text
    std::vector<std::pair<std::string, std::string>> Attribute_List;
    std::vector<Output_Node*> Child_List; // owned; a slot may be null once a writer consumed it
    std::string Trailing_Comment;         // XML only
    std::string Comment_Out_Text;         // XML only: the element is written inside a comment opened with this text
    std::string Raw_Text;                 // written in place of the element, every other field ignored
    bool Is_Array = false;                // JSON: this node and the following siblings of its name form one array
    bool In_Comment = false;              // XML: being written inside a comment (shortened comment delimiters)
};

} // namespace orbicle
