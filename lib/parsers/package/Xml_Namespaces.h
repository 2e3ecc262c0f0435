// Namespace-aware tests of XML elements (Namespaces in XML 1.0, section 6: a prefix is declared by an "xmlns:prefix"
// attribute of the element or of an ancestor, the default namespace by "xmlns"), for the package documents whose
// elements are told apart by their namespace.
#pragma once

#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

// The value of the attribute on the element, or else on its nearest ancestor element that has it; null when none
// has it or the element is null.
const char* Xml_Find_Attribute_Upward(const tinyxml2::XMLElement* element, const char* name);

// The element's local name (its name after the last ":"); its namespace URI goes into ns: the declaration of its
// prefix, or for a name without prefix the nearest default namespace ("" when none is declared); null for an
// undeclared prefix or an element without name (whose local name is empty).
std::string_view Xml_Get_Element_Namespace(const tinyxml2::XMLElement* element, const char*& ns);

// True when the element's local name and namespace URI are the ones given.
bool Xml_Is_Element(const tinyxml2::XMLElement* element, std::string_view local_name, std::string_view ns);

} // namespace orbicle
