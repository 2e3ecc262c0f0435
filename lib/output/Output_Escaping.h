// The small text filters of the library's text outputs: CSV cells, base64 in place of values with control
// characters, line ends, the special-character tags, full-width text, XML entities.
//
// Special-character tags: a backslash and the characters that templates give a meaning to travel through report
// composition as "|SC1|" (backslash), "|SC2|" "[", "|SC3|" "]", "|SC4|" ",", "|SC5|" ";", "|SC6|" "(",
// "|SC7|" ")", "|SC8|" ")", "|SC9|" ")," and come back at the very end; a template also carries the "%" and "$"
// of the values it inserts as "|SCP|" and "|SCD|".
#pragma once

#include "config/Xml_Text.h"

#include "WideString.h"

#include <string>
#include <string_view>

namespace orbicle {

// A CSV cell: an apostrophe first when a spreadsheet would read the text as a formula ("=", tab, CR, "+", "@",
// or "-" not followed by a digit or "."), then quoted with inner quotes doubled when it holds a comma, a quote,
// CR or LF.
vosk::WideString Quote_Csv_Cell(const vosk::WideString& text);
// A text holding a code unit below 0x20 becomes the base64 of its UTF-8 form and binary is set; otherwise it is
// left alone and binary is cleared.
vosk::WideString& Encode_Binary_Value(vosk::WideString& text, bool& binary);
// Every line end (CR LF, CR, LF, and the escapes backslash-r-backslash-n, backslash-r, backslash-n) becomes the
// configured line separator, or the given one.
void Normalize_Line_Ends(vosk::WideString& text);
void Normalize_Line_Ends(vosk::WideString& text, const vosk::WideString& line_separator);
// The same in a UTF-8 document before it is decoded, where a copy costs half as much; with escapes false only CR LF,
// CR and LF are line ends (for a text whose backslashes are hidden as tags).
void Normalize_Line_Ends_Utf8(std::string& text, std::string_view line_separator, bool escapes);
void Restore_Special_Characters(vosk::WideString& text);
// Blank to U+3000, "!" to "~" to U+FF01 to U+FF5E; every other unit unchanged.
vosk::WideString Convert_To_FullWidth(const vosk::WideString& text);
} // namespace orbicle
