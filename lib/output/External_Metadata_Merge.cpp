// The external-metadata merge of the EBUCore and NISO exports.
#include "output/External_Metadata_Merge.h"

#include "output/Output_Node.h"

#include "config/Global_Config.h"

#include <tinyxml2.h>

#include <string>

namespace orbicle {

namespace {

using vosk::WideString;

// "%Name%": at least four characters, the second not "%"; anything else ("%%x%", "%a%", "%abc") is literal.
bool Is_Placeholder(const WideString& text) {
    // The size is tested first, so front(), back() and text[1] are read only on a text that has
    // them. "%ab%" is the shortest form that passes.
    return text.size() >= 4 && text.front() == u'%' && text[1] != u'%' && text.back() == u'%';
}

// The file's cell in the column a placeholder names; empty when no column has that name or the cell is empty.
WideString Cell_Of(const WideString& placeholder, const WideString& file_name, const vosk::WideStringTable& table) {
    // Drops the percent sign at both ends: "%Title%" has 7 units, so 5 are taken from position 1,
    // giving "Title".
    const WideString column_name = placeholder.substr(1, placeholder.size() - 2);
    // Row 0 holds the column names. An empty table has no row 0 to search, so it gets the same
    // No_Index as an unknown name.
    const std::uint64_t column =
        table.empty() ? vosk::WideStringList::No_Index : table[0].Find_Item(column_name, 0, u"==");
    if (column == vosk::WideStringList::No_Index) return {};
    return table.Find_Value(file_name, column, 0, 1, u"==");
}

// The text with a placeholder replaced; false when a placeholder finds no value.
bool Resolve(WideString& text, const WideString& file_name, const vosk::WideStringTable& table) {
    // Literal text, even an empty one, counts as resolved; only a placeholder can fail.
    if (!Is_Placeholder(text)) return true;
    text = Cell_Of(text, file_name, table);
    return !text.empty();
}

// A null pointer gives the empty text.
WideString From_Utf8(const char* text) {
    WideString wide;
    if (text) wide.Decode_Utf8(text);
    return wide;
}

void Report(const char* message) {
    Global_Config::Instance().Send_Log_Event_Narrow(0xC0, 0xFF, 0, message);
}

} // namespace

bool Apply_External_Metadata_Template(const vosk::WideStringList& path_names, const WideString& format_element,
                                      const tinyxml2::XMLNode* node, Output_Node* parent, Output_Node*& format_slot,
                                      const WideString& file_name, const vosk::WideStringTable& table) {
    // Text and comment nodes are passed over as a success, which lets the loop below hand over
    // children of whatever type.
    const tinyxml2::XMLElement* element = node ? node->ToElement() : nullptr;
    if (!parent || !element) return true;

    const WideString name = From_Utf8(element->Name());
    Output_Node* made = nullptr;
    // With made left null, the children of this element land directly under parent.
    if (path_names.Find_Item(name, 0, u"==") != vosk::WideStringList::No_Index) {
        // Only positions its children.
    } else if (name == format_element && !element->FirstChild() && format_slot) {
        // The slot is shared by reference through the whole recursion. Once it is cleared, a
        // second empty element of this name is copied like an ordinary one instead of placing the
        // same node twice.
        parent->Adopt_Child(format_slot);
        format_slot = nullptr;
    } else {
        // Only a text that comes first becomes the value. Text after a child element is not picked
        // up, because the walk below skips nodes that are not elements.
        const tinyxml2::XMLNode* first = element->FirstChild();
        WideString value = first && first->ToText() ? From_Utf8(first->Value()) : WideString();
        // Resolved before the node is made, so this return has nothing to free, unlike the one in
        // the attribute loop.
        if (!Resolve(value, file_name, table)) return false;
        made = new Output_Node(element->Name(), value.Encode_Utf8(), true);
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            WideString attribute_value = From_Utf8(attribute->Value());
            if (!Resolve(attribute_value, file_name, table)) {
                Output_Node::Delete(made);
                return false;
            }
            made->Append_Attribute(attribute->Name(), attribute_value.Encode_Utf8());
        }
    }

    bool result = true;
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling())
        result = Apply_External_Metadata_Template(path_names, format_element, child, made ? made : parent, format_slot,
                                                  file_name, table);
    // The new node is attached only after its children were walked. Until then this call owns it
    // and can still delete it with what was built below it.
    if (made) {
        if (result)
            parent->Adopt_Child(made);
        else
            Output_Node::Delete(made);
    }
    return result;
}

// All checks come before the walk, the only step that touches target or format_slot.
bool Apply_External_Metadata(const WideString& file_name, const WideString& csv, const WideString& template_text,
                             const vosk::WideStringList& path_names, const WideString& format_element,
                             Output_Node* target, Output_Node*& format_slot) {
    if (template_text.empty()) return true;

    vosk::WideStringTable table;
    table.Set_Separator(0, vosk::Platform_Line_End);
    table.Set_Separator(1, u";");
    table.Set_Quote(u"\"");
    table.Split_Text(csv);
    if (table.size() < 2) {
        Report("Invalid CSV for external metadata");
        return false;
    }
    // Column 0 is both searched and returned, so a match gives back the file name itself and an
    // empty answer means no row.
    if (table.Find_Value(file_name, 0, 0, 1, u"==").empty()) {
        Report("File name not found in external metadata file");
        return false;
    }

    const std::string text = template_text.Encode_Utf8();
    // Entities are decoded and the white space within texts is kept, so copied values keep their
    // spacing.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        Report("Invalid XML template for external metadata");
        return false;
    }
    // FirstChildElement passes over an XML declaration or a comment ahead of the root element.
    Apply_External_Metadata_Template(path_names, format_element, document.FirstChildElement(), target, format_slot,
                                     file_name, table);
    return true;
}

} // namespace orbicle
