// XML documents of the exports as one line per element ("path = text") and per attribute ("path@name=value"), in
// document order, so that a difference names the element or attribute concerned; and the well-formedness check
// with bound prefixes.
#pragma once

#include "support/Scratch_Folder.h"
#include "support/Xml_Namespaces.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace trelvox_test {

inline void Flatten_Xml(const tinyxml2::XMLElement* element, const std::string& parent,
                        std::vector<std::string>& lines) {
    const std::string path = parent + "/" + element->Name();
    lines.push_back(path + (element->GetText() ? " = " + std::string(element->GetText()) : std::string()));
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
        lines.push_back(path + "@" + attribute->Name() + "=" + attribute->Value());
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        Flatten_Xml(child, path, lines);
}

inline std::vector<std::string> Flatten_Xml(const std::string& xml) {
    tinyxml2::XMLDocument document;
    std::vector<std::string> lines;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return {"not XML: " + xml.substr(0, 200)};
    Flatten_Xml(document.RootElement(), "", lines);
    return lines;
}

// Empty when the XML is well-formed and binds its prefixes, else the reader's complaint.
inline std::string Xml_Fault(const std::string& xml) {
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return document.ErrorStr();
    std::string fault;
    if (!Xml_Binds_Every_Prefix(document, &fault)) return fault;
    return {};
}

// True when python3's reader, which processes namespaces, parses every document on its own.
inline bool Python_Parses_Xml(const std::vector<std::string>& documents) {
    Scratch_Folder folder;
    if (folder.Path.empty()) return false;
    std::string paths;
    for (std::size_t index = 0; index < documents.size(); ++index)
        paths += " " + folder.Write("document" + std::to_string(index) + ".xml",
                                    std::vector<std::uint8_t>(documents[index].begin(), documents[index].end()));
    const std::string command = "python3 -c 'import sys, xml.etree.ElementTree as E\n"
                                "for p in sys.argv[1:]: E.parse(p)\n'" +
                                paths;
    return std::system(command.c_str()) == 0;
}

// A text of several documents cut before each XML declaration.
inline std::vector<std::string> Split_Xml_Documents(const std::string& text) {
    std::vector<std::string> documents;
    const std::string declaration = "<?xml ";
    std::size_t start = text.find(declaration);
    while (start != std::string::npos) {
        const std::size_t next = text.find(declaration, start + 1);
        documents.push_back(text.substr(start, next == std::string::npos ? next : next - start));
        start = next;
    }
    return documents;
}

} // namespace trelvox_test
