// The values of megabytes that a UTF-8 report writes from their fields (core/Report_Composition.h): their marks
// in the composed text, and the text's UTF-8 form with each mark replaced by its value, escaped as the writers of
// its form escape it.
#include "core/Report_Composition.h"

#include "core/Orbicle_Internal.h"
#include "output/Output_Writers.h"

#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

constexpr char16_t Mark_Begin = 0xFDD0;
constexpr char16_t Mark_End = 0xFDD1;
// The units of a value encoded and escaped at a time.
constexpr std::size_t Escape_Chunk = 1 << 16;

bool Is_High_Surrogate(char16_t unit) {
    return (unit & 0xFC00) == 0xD800;
}

bool Is_Low_Surrogate(char16_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}

// The value as UTF-8, escaped for its place, appended to out; with out null, only its size. It is escaped in
// parts, none of which ends between the two units of a surrogate pair, so that the parts give the bytes of the
// whole value.
std::size_t Write_Value(std::u16string_view value, Deferred_Report_Values::Escape escape, std::string* out) {
    if (escape == Deferred_Report_Values::Escape::None) {
        if (!out) return vosk::WideString::Utf8_Size(value);
        const std::size_t before = out->size();
        vosk::WideString::Append_Utf8(*out, value);
        return out->size() - before;
    }
    std::string encoded;
    std::string counted;
    std::size_t size = 0;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.size() - start > Escape_Chunk ? start + Escape_Chunk : value.size();
        if (end < value.size() && Is_High_Surrogate(value[end - 1])) ++end;
        encoded.clear();
        vosk::WideString::Append_Utf8(encoded, value.substr(start, end - start));
        std::string& escaped = out ? *out : counted;
        const std::size_t before = escaped.size();
        if (escape == Deferred_Report_Values::Escape::Json)
            Append_Escaped_Json_Text(escaped, encoded);
        else
            Append_Escaped_Xml_Text(escaped, encoded);
        size += escaped.size() - before;
        counted.clear();
        start = end;
    }
    return size;
}

} // namespace

bool Deferred_Report_Values::Can_Defer(std::u16string_view value) {
    if (value.empty() || Is_Low_Surrogate(value.front()) || Is_High_Surrogate(value.back())) return false;
    for (const char16_t unit : value)
        if (unit < 0x20 || unit == u'\\' || unit == u'|') return false;
    return true;
}

vosk::WideString Deferred_Report_Values::Mark(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t position,
                                              std::uint64_t index, std::size_t size, Escape escape) {
    vosk::WideString mark(1, Mark_Begin);
    mark += vosk::Make_WideString_Int64u(Values.size());
    mark += Mark_End;
    Values.push_back({&analysis, kind, position, index, size, escape});
    return mark;
}

bool Deferred_Report_Values::Encode(const vosk::WideString& text, std::string& bytes) const {
    // The text as Encode_Utf8 reads it: up to its first zero unit.
    const std::u16string_view units(text.c_str(), std::char_traits<char16_t>::length(text.c_str()));
    struct Piece {
        std::u16string_view Text; // the text before the mark
        std::size_t Value;        // the mark's number, or Values.size() after the last mark
    };
    std::vector<Piece> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t mark = units.find(Mark_Begin, start);
        if (mark == std::u16string_view::npos) {
            pieces.push_back({units.substr(start), Values.size()});
            break;
        }
        // Every mark is one of this report's, in the order they were given: a value of the analyses that holds
        // U+FDD0 itself, or a mark that the composition did not keep, makes the whole report composed again.
        std::size_t end = mark + 1;
        std::uint64_t number = 0;
        while (end < units.size() && units[end] >= u'0' && units[end] <= u'9' && end - mark <= 20)
            number = number * 10 + (units[end++] - u'0');
        if (end == mark + 1 || end >= units.size() || units[end] != Mark_End || number != pieces.size() ||
            number >= Values.size())
            return false;
        pieces.push_back({units.substr(start, mark - start), static_cast<std::size_t>(number)});
        start = end + 1;
    }
    // A text cut at a zero unit ends before the marks after it; any other text holds them all.
    if (pieces.size() != Values.size() + 1 && units.size() == text.size()) return false;

    // The exact size first, so that the report is written in room of its own size. A field that no longer holds a
    // value of the size and kind that was marked makes the report composed again.
    const auto write_value = [this](std::size_t number, std::string* out, std::size_t& size) {
        const Value& value = Values[number];
        bool same = false;
        const bool found = value.Analysis->Read_Field_Value(value.Kind, value.Position, value.Index,
                                                            [&](const vosk::WideString& field) {
                                                                same = field.size() == value.Size && Can_Defer(field);
                                                                if (same) size += Write_Value(field, value.Way, out);
                                                            });
        return found && same;
    };
    std::size_t size = 0;
    for (const Piece& piece : pieces) {
        size += vosk::WideString::Utf8_Size(piece.Text);
        if (piece.Value < Values.size() && !write_value(piece.Value, nullptr, size)) return false;
    }
    bytes.clear();
    bytes.reserve(size);
    std::size_t written = 0;
    for (const Piece& piece : pieces) {
        vosk::WideString::Append_Utf8(bytes, piece.Text);
        if (piece.Value < Values.size() && !write_value(piece.Value, &bytes, written)) return false;
    }
    return bytes.size() == size;
}

} // namespace orbicle
