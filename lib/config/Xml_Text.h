// Text made fit for XML: field names made into element names (the one rule of the library's XML and JSON
// outputs, also used where the configuration lists the element names of its fields, and the rule of the older
// "OLDXML" form), and the entity escaping of attribute values.
#pragma once

#include "WideString.h"

namespace orbicle {

// Blanks, "/", "*", ",", ":", "@" and "." become "_"; "-", "(" and ")" and every other character outside ASCII
// letters, digits and "_" are removed; a leading digit gets "_" before it; nothing left gives "Unknown".
// "Channel(s)" gives "Channels".
vosk::WideString Make_Xml_Element_Name(const vosk::WideString& field_name);

// The "OLDXML" names: a leading digit gets "_" first; blanks, "/", "(", ")", "*", ",", ":" and "@" become "_";
// every other character outside ASCII letters, digits and "_" is removed; nothing left gives "Unknown".
// "Channel(s)" gives "Channel_s_".
vosk::WideString Make_OldXml_Element_Name(const vosk::WideString& field_name);

// The five XML characters become entities; LF and CR stay; any other control character makes the whole text the
// base64 of its unchanged UTF-8 form (binary set).
vosk::WideString& Escape_Xml_Entities_In_Place(vosk::WideString& text, bool& binary);
vosk::WideString Escape_Xml_Entities(const vosk::WideString& text, bool& binary);

} // namespace orbicle
