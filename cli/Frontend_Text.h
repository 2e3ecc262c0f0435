// Small text services of the trelvox reports: UTF-8 texts split into tables, trimmed, searched between markers,
// escaped for XML and for file URLs, and decoded without losing the text to one bad byte.
#pragma once

#include "WideString.h"

#include <string>
#include <string_view>
#include <vector>

namespace trelvox {

using Text_Table = std::vector<std::vector<std::string>>;

// Rows at each line separator (a separator at the very end opens no further row), cells at each column separator.
// No quoting: every character is taken as it is.
Text_Table Split_Table(std::string_view text, char line_separator, char column_separator);
// The cell, or the empty text when the row or the cell does not exist.
const std::string& Table_Cell(const Text_Table& table, std::size_t row, std::size_t column);
// The lines of a text as views into it, split as Split_Table splits rows, for texts too long to copy cell by cell
// (the library's summary has one line per recording range); the text must outlive them.
std::vector<std::string_view> Split_Lines(std::string_view text, char line_separator);
// A cell of a line, split as Split_Table splits cells; empty when the line has no such cell.
std::string_view Line_Cell(std::string_view line, std::size_t column, char column_separator);

bool Begins_With(std::string_view text, std::string_view prefix);
std::string Trim_Blanks(std::string_view text);
std::string Trim_Leading_Blanks(std::string_view text);
std::string Trim_Trailing_Blanks(std::string_view text);
// The text after the first begin marker up to the next end marker; empty when either marker is missing.
std::string Extract_Between(std::string_view text, std::string_view begin, std::string_view end);
// The text up to the marker (all of it when the marker is missing), and the text after it (empty when missing).
std::string Text_Before(std::string_view text, std::string_view marker);
std::string Text_After(std::string_view text, std::string_view marker);
// Blanks stripped at both ends, then runs of blanks and "( " reduced until none is left.
std::string Clean_Error_Text(std::string_view text);
// Every occurrence replaced.
void Replace_All(std::string& text, std::string_view search, std::string_view replacement);

// &, <, >, " and ' as XML's predefined entities.
std::string Xml_Escape(std::string_view text);

// The UTF-8 bytes of a wide text.
std::string To_Utf8(const vosk::WideString& text);
// UTF-8 decoded; a byte that does not begin a valid sequence becomes U+FFFD instead of emptying the text.
vosk::WideString Decode_Utf8_Lenient(std::string_view text);

// A name as the reports and messages show it, whatever the locale: the bytes the system knows it by (its own bytes
// when the name came from the system), UTF-8 sequences as they are, and every other byte, a control character
// among them, as "\xNN" (upper-case digits). A name that has no bytes in the locale's character set (it came from
// a file, not from the system) is shown in UTF-8.
std::string Name_For_Display(const vosk::WideString& name);
// The same for a text already in bytes.
std::string Bytes_For_Display(std::string_view bytes);

// The file reference of a local name, given as the bytes the file system knows it by: "file://localhost" and the
// absolute path (a relative name is taken from the given current folder), every byte but the unreserved
// characters and "/" percent-escaped with upper-case digits. A URL is answered unchanged.
std::string Make_File_Url(const std::string& name_bytes, const std::string& current_folder);

} // namespace trelvox
