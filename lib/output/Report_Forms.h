// What the report writers share: the output form chosen by "inform", the maker's addresses, the text column, and
// the custom template (Output_Templates.cpp).
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string_view>

namespace orbicle {

class Orbicle_Internal;

// The flags of an output form, from the whole "inform" text.
struct Report_Form {
    bool Html = false;      // "HTML"
    bool Old_Xml = false;   // "OLDXML"
    bool Kexml = false;     // "KEXML"
    bool Xml = false;       // "XML", "OBXML", "KEXML" or "xmlwithattr" in any case: element names for XML
    bool With_Attr = false; // "xmlwithattr": conformance details as attributes
    bool Tree = false;      // written as an element tree in XML: "OLDXML" or Xml
    bool Json = false;      // "JSON", "JSON_URL", "Conformance_JSON"
    bool Compact = false;   // "JSON_URL", "Conformance_JSON": conformance fields only, one line
    bool Csv = false;       // "CSV"
    bool Plain = false;     // none of the above: plain text
};

vosk::WideString Inform_Text();
Report_Form Report_Form_Of(const vosk::WideString& form);

// The scheme follows "https"; the host is the library's constant.
vosk::WideString Maker_Url(std::u16string_view path);
// "26.10" of "OrbicleLib - v26.10".
vosk::WideString Library_Version_Number();
// The width of the name column of the text report: the language's "  Config_Text_ColumnSize", 32 when that
// reads as 0.
std::size_t Text_Column_Size();
// The name padded with blanks, or cut, to the column.
vosk::WideString Pad_To_Column(const vosk::WideString& name, std::size_t column);

// True when "inform" holds a section for at least one stream kind.
bool Template_In_Force();
// The block of one stream laid out by its kind's section. restore turns the special-character tags back into
// their characters.
vosk::WideString Compose_Template_Block(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                        bool restore);

} // namespace orbicle
