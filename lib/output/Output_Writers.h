// The XML and JSON writers of Output_Node trees, the escapers they use, and the clock of the dates that the
// outputs write.
//
// Output is UTF-8 with LF line ends. Writing consumes the tree: each written child is deleted and its slot
// cleared, and the attribute and child lists of every written node are emptied; the caller deletes the root.
#pragma once

#include "output/Output_Node.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

// XML of the node and its subtree. level sets the indentation (tabs when indent is on) and the line feeds: a node
// below level 0 is preceded by LF, a level-0 node with content ends with LF. header writes the XML declaration and
// the generation comment first.
std::string Render_Node_As_Xml(Output_Node& node, std::int32_t level, bool header, bool indent);
// JSON member text of the node ("name": value); outer wraps it in "{" ... "}".
std::string Render_Node_As_Json(Output_Node& node, std::int32_t level, bool outer, bool indent, bool pretty);
std::string Render_Json_Attributes(Output_Node& node, std::int32_t level, bool indent, bool pretty);
std::string Render_Json_Children(Output_Node& node, std::int32_t level, bool indent, bool pretty);
// The same texts appended to out, for writers that build one large document: no text of a subtree is copied into
// its parent's.
void Append_Node_As_Xml(std::string& out, Output_Node& node, std::int32_t level, bool indent);
void Append_Node_As_Json(std::string& out, Output_Node& node, std::int32_t level, bool outer, bool indent, bool pretty);
void Append_Json_Attributes(std::string& out, Output_Node& node, std::int32_t level, bool indent, bool pretty);
void Append_Json_Children(std::string& out, Output_Node& node, std::int32_t level, bool indent, bool pretty);

// LF, and CR with an LF right after it, become "&#xA;"; the five XML characters become entities; other control
// characters and U+FFFE, U+FFFF are dropped (no XML document may hold them).
std::string Escape_Xml_Text(const std::string& text);
void Append_Escaped_Xml_Text(std::string& out, const std::string& text);
vosk::WideString Escape_Xml_Text_Wide(const vosk::WideString& text);
// Backspace, tab, LF, form feed, CR, the double quote and the backslash get their short escapes; every other
// byte below 0x20 is written as "\u00" and two lower-case hexadecimal digits.
std::string Escape_Json_Text(const std::string& text);
void Append_Escaped_Json_Text(std::string& out, const std::string& text);
// A blank after every hyphen that another hyphen follows or that ends the text, so that no "--" remains.
std::string Sanitize_Xml_Comment(const std::string& text);

// The current time in seconds since 1970, UTC, of the generation comment and of "CreatedOn". Tests replace it;
// null puts the system clock back.
using Report_Clock = std::uint64_t (*)();
void Set_Report_Clock(Report_Clock clock);
std::uint64_t Report_Clock_Now();

} // namespace orbicle
