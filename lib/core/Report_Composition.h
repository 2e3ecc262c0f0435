// Report composition: the report text of a list of analyses in the output form chosen by the process-wide options
// "inform", "trace_level" and "trace_format".
//
// Each analysis contributes its own report; this adds what surrounds them: the document heads and closings of the
// library's XML forms (the maker's "Kestrine" document, the element traces "Spindrel" and "MicroSpindrel", the
// time-code document "Corvelin", the library report "Orbicle"), the brackets of a JSON array, the page sections
// of text templates, and the optional zlib and base64 coding of the whole text ("inform_compress").
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace orbicle {

class Orbicle_Internal;

// The report of the analyses, in list order. An empty list gives the heads and closings alone (JSON: the empty
// text; a template: "Page_Begin" followed by "Page_End"). Reads the analyses through their field queries, which
// take each analysis's lock; the caller need not hold it.
vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses);

// The report of one analysis in the chosen form, without document head and closing (lib/output/Report_Composer.cpp).
vosk::WideString Compose_Library_Report(Orbicle_Internal& analysis);

// The block of one stream in the chosen form (lib/output/Stream_Report.cpp): empty for a kind or position that
// does not exist. restore turns the special-character tags of a template back into their characters; the
// composer passes false and restores the whole text itself.
vosk::WideString Compose_Stream_Report(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                       bool restore);

// A piece of a report from this many code units on is a text of megabytes, placed so that it is held once.
constexpr std::size_t Large_Report_Piece = 1 << 20;
// Room for size code units and the line ends, names and closings that follow them, when size is large and the
// text has less: a short text gets a little more than the size, a text of megabytes grows by half again. Nothing
// otherwise.
void Reserve_Report_Room(vosk::WideString& text, std::size_t size);
// Appends the piece, with the room above when the text grows to a large size.
void Append_Report_Text(vosk::WideString& text, std::u16string_view piece);
// The same for a piece that is given away: it becomes the text when the text is empty, and a large piece whose
// spare room holds the text so far takes that text in front of it, so that the two are never held at once.
void Append_Report_Text(vosk::WideString& text, vosk::WideString&& piece);

} // namespace orbicle
