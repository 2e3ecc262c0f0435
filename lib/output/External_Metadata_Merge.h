// Descriptive metadata of the user's own merged into the EBUCore and NISO exports: the global option
// "externalmetadata" holds a table of values per file (CSV: ";" between columns, the double quote as quote, row 0
// the column names, column 0 the file name), "externalmetadataconfig" an XML template whose elements are copied into
// the export's tree, a text or attribute value "%Column%" standing for the file's cell in that column.
#pragma once

#include "WideString.h"
#include "WideStringList.h"
#include "WideStringTable.h"

namespace tinyxml2 {
class XMLNode;
}

namespace orbicle {

class Output_Node;

// Walks the template into target. Elements named like one of the path names only position their children; an
// empty element named format_element places the node of format_slot there (the tree then owns it and the slot is
// emptied). True when the merge was done or the template is empty; false after the log message of a CSV without a
// value row, a file without a row, or a template that is not well-formed, with nothing added to the tree.
bool Apply_External_Metadata(const vosk::WideString& file_name, const vosk::WideString& csv,
                             const vosk::WideString& template_text, const vosk::WideStringList& path_names,
                             const vosk::WideString& format_element, Output_Node* target, Output_Node*& format_slot);

// One template node under parent. False when the element, or the last child node it walked, refers to a missing or
// empty value: the caller's element is then dropped.
bool Apply_External_Metadata_Template(const vosk::WideStringList& path_names, const vosk::WideString& format_element,
                                      const tinyxml2::XMLNode* node, Output_Node* parent, Output_Node*& format_slot,
                                      const vosk::WideString& file_name, const vosk::WideStringTable& table);

} // namespace orbicle
