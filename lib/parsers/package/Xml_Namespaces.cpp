/*
 * Resolves an element's prefix by walking up its ancestors, so that Xml_Is_Element can compare
 * namespaces and not prefixes.
 */
#include "parsers/package/Xml_Namespaces.h"

#include <tinyxml2.h>

#include <string>

namespace orbicle {

const char* Xml_Find_Attribute_Upward(const tinyxml2::XMLElement* element, const char* name) {
    for (const tinyxml2::XMLNode* node = element; node; node = node->Parent()) {
        const tinyxml2::XMLElement* ancestor = node->ToElement();
        // The root element's parent is the document node, which is no element: the walk ends
        // there.
        if (!ancestor) break;
        if (const char* value = ancestor->Attribute(name)) return value;
    }
    return nullptr;
}

std::string_view Xml_Get_Element_Namespace(const tinyxml2::XMLElement* element, const char*& ns) {
    ns = nullptr;
    const char* name = element ? element->Name() : nullptr;
    if (!name) return {};
    const std::string_view full(name);
    const std::size_t colon = full.rfind(':');
    if (colon == std::string_view::npos) {
        ns = Xml_Find_Attribute_Upward(element, "xmlns");
        if (!ns) ns = "";
        return full;
    }
    const std::string declaration = "xmlns:" + std::string(full.substr(0, colon));
    ns = Xml_Find_Attribute_Upward(element, declaration.c_str());
    return full.substr(colon + 1);
}

bool Xml_Is_Element(const tinyxml2::XMLElement* element, std::string_view local_name, std::string_view ns) {
    const char* found = nullptr;
    const std::string_view local = Xml_Get_Element_Namespace(element, found);
    // An undeclared prefix leaves found null and never matches, even when ns is empty; the test
    // also keeps a null pointer out of the comparison. An element in no namespace matches an empty
    // ns.
    return local == local_name && found && ns == found;
}

} // namespace orbicle
