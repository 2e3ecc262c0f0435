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
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

class Orbicle_Internal;

// The report of the analyses, in list order. An empty list gives the heads and closings alone (JSON: the empty
// text; a template: "Page_Begin" followed by "Page_End"). Reads the analyses through their field queries, which
// take each analysis's lock; the caller need not hold it.
vosk::WideString Get_Report_Text(const std::vector<Orbicle_Internal*>& analyses);
// The same report as UTF-8, byte for byte Get_Report_Text(analyses).Encode_Utf8(), in which a value of megabytes
// is escaped and encoded once, straight from its field, instead of being copied into a UTF-16 report first.
std::string Get_Report_Text_Utf8(const std::vector<Orbicle_Internal*>& analyses);

// The values of megabytes that a UTF-8 report writes from their fields (lib/output/Deferred_Report_Values.cpp).
// Each stands in the composed text as a mark, U+FDD0, its number in decimal digits and U+FDD1, which no escaping,
// line-end pass or tag pass of the composition changes; the mark becomes the field's value, escaped as its place
// asks, when the text is encoded.
class Deferred_Report_Values {
public:
    enum class Escape : std::uint8_t { None, Json, Xml };
    // A value may be written from its field when the composition would copy it unchanged but for the escaping:
    // it has no unit below U+0020 (no line end, nothing to write as base64), no backslash and no "|" (no
    // special-character tag can begin, end or cross it), and it neither begins with a low surrogate nor ends
    // with a high one (it pairs with nothing around it).
    static bool Can_Defer(std::u16string_view value);
    // The mark of the field's value, which is Can_Defer.
    vosk::WideString Mark(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position, std::uint64_t index,
                          std::size_t size, Escape escape);
    bool Empty() const { return Values.empty(); }
    // The text as UTF-8 with every mark replaced; false (and bytes unspecified) when the marks are not all found
    // in order or a field no longer holds the value it held, so that the report has to be composed again.
    bool Encode(const vosk::WideString& text, std::string& bytes) const;

private:
    struct Value {
        Orbicle_Internal* Analysis;
        StreamKind Kind;
        std::uint64_t Position;
        std::uint64_t Index;
        std::size_t Size;
        Escape Way;
    };
    std::vector<Value> Values;
};

// The report of one analysis in the chosen form, without document head and closing (lib/output/Report_Composer.cpp).
// With deferred, the blocks of the built-in forms mark their values of megabytes in it.
vosk::WideString Compose_Library_Report(Orbicle_Internal& analysis, Deferred_Report_Values* deferred = nullptr);

// The block of one stream in the chosen form (lib/output/Stream_Report.cpp): empty for a kind or position that
// does not exist. restore turns the special-character tags of a template back into their characters; the
// composer passes false and restores the whole text itself. With deferred, a value of megabytes of the text,
// JSON and XML forms is marked in it (see Deferred_Report_Values).
vosk::WideString Compose_Stream_Report(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                       bool restore, Deferred_Report_Values* deferred = nullptr);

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
