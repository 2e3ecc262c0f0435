/*
 * Loads an XML property list from the buffer and turns its string values into General fields. The
 * whole job runs inside the header test: the document is parsed, accepted once a dict is found
 * under plist, walked in one pass and finished. Keys and values are siblings in the dict, so the
 * walk remembers the last key and pairs it with the value after it, while the role table
 * translates credit keys.
 */
#include "parsers/image/File_PropertyList.h"

#include <tinyxml2.h>

namespace orbicle {

namespace {

struct Role {
    const char* Key;
    const char* Field;
};

constexpr Role Roles[] = {
    {"director", "Director"},
    {"directors", "Director"},
    {"codirector", "CoDirector"},
    {"codirectors", "CoDirector"},
    {"producer", "Producer"},
    {"producers", "Producer"},
    {"coproducer", "CoProducer"},
    {"coproducers", "CoProducer"},
    {"screenwriter", "ScreenplayBy"},
    {"screenwriters", "ScreenplayBy"},
    {"studio", "ProductionStudio"},
    {"studios", "ProductionStudio"},
    {"cast", "Actor"},
};

// Wrapping the name in std::string makes == compare characters, not pointers; the match is
// case-sensitive.
bool Is_Named(const tinyxml2::XMLElement* element, const char* name) {
    return std::string(element->Name()) == name;
}

} // namespace

std::string Get_PropertyList_Role_Name(const std::string& key) {
    for (const Role& role : Roles)
        if (key == role.Key) return role.Field;
    return key;
}

File_PropertyList::File_PropertyList() {
    Parser_Label = "PropertyList";
}

bool File_PropertyList::Test_File_Header() {
    // The text pointers used below point into this document, so it has to outlive the walk.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* plist = document.FirstChildElement("plist");
    const tinyxml2::XMLElement* dict = plist ? plist->FirstChildElement("dict") : nullptr;
    if (!dict) {
        Reject_Parser("PropertyList");
        return false;
    }
    Accept_Parser("PropertyList");

    const auto fill = [this](const std::string& name, const char* text) {
        vosk::WideString value;
        value.Decode_Utf8(text);
        Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value);
    };
    // The latest key, held until a string or an array uses it; clearing it then keeps a later
    // value from inheriting it.
    std::string key;
    for (const tinyxml2::XMLElement* item = dict->FirstChildElement(); item; item = item->NextSiblingElement()) {
        // GetText gives null for an element without text, so each use tests it first.
        if (Is_Named(item, "key") && item->GetText()) key = item->GetText();
        if (Is_Named(item, "string")) {
            if (item->GetText()) fill(Get_PropertyList_Role_Name(key), item->GetText());
            key.clear();
        }
        if (Is_Named(item, "array")) {
            const std::string role = Get_PropertyList_Role_Name(key);
            for (const tinyxml2::XMLElement* entry = item->FirstChildElement(); entry;
                 entry = entry->NextSiblingElement()) {
                if (!Is_Named(entry, "dict")) continue;
                std::string inner;
                for (const tinyxml2::XMLElement* field = entry->FirstChildElement(); field;
                     field = field->NextSiblingElement()) {
                    if (Is_Named(field, "key") && field->GetText()) inner = field->GetText();
                    if (Is_Named(field, "string")) {
                        // Under "producers", the inner key "name" fills "Producer", while an inner
                        // key "role" fills "Producer, role".
                        if (field->GetText()) fill(inner == "name" ? role : role + ", " + inner, field->GetText());
                        inner.clear();
                    }
                }
            }
            key.clear();
        }
    }
    Request_Finish("PropertyList");
    return true;
}

} // namespace orbicle
