// The namespace check that tinyxml2 does not make: every prefix of an element or attribute name is declared by an
// "xmlns:" attribute of that element or of one of its ancestors ("xml" is always bound).
#pragma once

#include <tinyxml2.h>

#include <string>
#include <vector>

namespace trelvox_test {

namespace xml_namespaces_detail {

inline std::string Prefix_Of(const char* name) {
    const std::string text = name ? name : "";
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

inline bool Walk(const tinyxml2::XMLElement* element, std::vector<std::string>& bound, std::string& fault) {
    const std::size_t depth = bound.size();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const std::string name = attribute->Name();
        if (name.compare(0, 6, "xmlns:") == 0) bound.push_back(name.substr(6));
    }
    const auto is_bound = [&bound](const std::string& prefix) {
        if (prefix.empty() || prefix == "xml" || prefix == "xmlns") return true;
        for (const std::string& known : bound)
            if (known == prefix) return true;
        return false;
    };
    bool ok = is_bound(Prefix_Of(element->Name()));
    if (!ok) fault = std::string("unbound prefix of element ") + element->Name();
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); ok && attribute;
         attribute = attribute->Next())
        if (!is_bound(Prefix_Of(attribute->Name()))) {
            ok = false;
            fault = std::string("unbound prefix of attribute ") + attribute->Name();
        }
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); ok && child;
         child = child->NextSiblingElement())
        ok = Walk(child, bound, fault);
    bound.resize(depth);
    return ok;
}

} // namespace xml_namespaces_detail

// True when every prefix used in the document is bound; otherwise fault names the first one that is not.
inline bool Xml_Binds_Every_Prefix(const tinyxml2::XMLDocument& document, std::string* fault = nullptr) {
    std::vector<std::string> bound;
    std::string found;
    bool ok = true;
    for (const tinyxml2::XMLElement* element = document.FirstChildElement(); ok && element;
         element = element->NextSiblingElement())
        ok = xml_namespaces_detail::Walk(element, bound, found);
    if (fault) *fault = found;
    return ok;
}

} // namespace trelvox_test
