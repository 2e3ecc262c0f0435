/*
 * Rewrites texts for output, one independent filter per need, with the configured line separator
 * as the only outside state. The line-end functions share one template for UTF-16 and UTF-8, which
 * leaves a text untouched when its line ends already match. Order matters between two of the
 * filters: Restore_Special_Characters brings back real backslashes, so a later line-end pass that
 * reads escapes would take a restored backslash before an "n" for a line end.
 */
#include "output/Output_Escaping.h"

#include "config/Global_Config.h"

#include "Base64.h"

#include <array>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

bool Is_Digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// Base64 output is ASCII, so decoding it as UTF-8 only widens it.
vosk::WideString Base64_Of(const vosk::WideString& text) {
    vosk::WideString encoded;
    encoded.Decode_Utf8(vosk::Encode_Base64(text.Encode_Utf8()));
    return encoded;
}

// Indexed by the tag's digit minus "1", so the order is part of the tag format. Tags 7 and 8 both
// give ")", and tag 9 gives two characters.
constexpr std::array<std::u16string_view, 9> Special_Characters = {u"\\", u"[", u"]", u",", u";",
                                                                   u"(",  u")", u")", u"),"};

// "1" to "9", and "P" ("%") and "D" ("$"), which templates use for the characters of fields they insert.
bool Is_Tag_Code(char16_t code) {
    return (code >= u'1' && code <= u'9') || code == u'P' || code == u'D';
}

// Line ends are ASCII, which no UTF-8 sequence of another character holds: the same pass serves UTF-16 texts and
// UTF-8 documents.
template <typename String, typename View>
void Normalize_Line_Ends_Of(String& text, View line_separator, bool escapes) {
    using Unit = typename String::value_type;
    // The backslash stands last so that a count of 2 leaves it out of the search when escapes are
    // not line ends.
    static constexpr Unit With_Escapes[] = {'\r', '\n', '\\', 0};
    if (text.find_first_of(With_Escapes, 0, escapes ? 3 : 2) == String::npos) return;
    // One pass, longest line end first at each place: a real CR followed by an escaped "\n" is two line ends.
    const std::size_t size = text.size();
    // The length of the line end starting at index, or 0 when none starts there.
    const auto line_end_at = [&](std::size_t index) -> std::size_t {
        const Unit unit = text[index];
        if (unit == Unit('\\') && escapes && index + 1 < size) {
            // An escaped CR takes a directly following escaped LF with it: four units form one
            // line end, otherwise two. The bound on index + 3 keeps the look-ahead inside the
            // text.
            if (text[index + 1] == Unit('r'))
                return index + 3 < size && text[index + 2] == Unit('\\') && text[index + 3] == Unit('n') ? 4 : 2;
            if (text[index + 1] == Unit('n')) return 2;
        } else if (unit == Unit('\r')) {
            return index + 1 < size && text[index + 1] == Unit('\n') ? 2 : 1;
        } else if (unit == Unit('\n')) {
            return 1;
        }
        return 0;
    };
    // Most texts already end their lines with the separator: they are kept without a copy.
    std::size_t index = 0;
    // Stops at the first line end that differs from the separator. With LF as separator, "a" LF
    // "b" CR LF "c" stops at index 3, the CR; the first three units are then copied as they are.
    while (index < size) {
        const std::size_t length = line_end_at(index);
        if (length == 0) {
            ++index;
            continue;
        }
        if (View(text.data() + index, length) != line_separator) break;
        index += length;
    }
    if (index == size) return;
    String out;
    // The extra sixteenth leaves room for a separator longer than the line ends it replaces; the
    // text can still grow past it.
    out.reserve(text.size() + text.size() / 16);
    out.append(text, 0, index);
    while (index < size) {
        const std::size_t length = line_end_at(index);
        if (length) {
            out.append(line_separator.data(), line_separator.size());
            index += length;
        } else {
            out += text[index++];
        }
    }
    text = std::move(out);
}

} // namespace

vosk::WideString Quote_Csv_Cell(const vosk::WideString& text) {
    vosk::WideString cell;
    cell.reserve(text.size() + 3);
    if (!text.empty()) {
        // The apostrophe is added before the quoting test, so it ends up inside the quotes: =1,2
        // becomes "'=1,2". A lone "-" gets one too, while -5 and -.5 stay numbers.
        const char16_t first = text[0];
        if (first == u'=' || first == u'\t' || first == u'\r' || first == u'+' || first == u'@')
            cell += u'\'';
        else if (first == u'-' && (text.size() == 1 || !(Is_Digit(text[1]) || text[1] == u'.')))
            cell += u'\'';
    }
    cell += text;
    if (cell.find_first_of(u",\"\r\n") == vosk::WideString::npos) return cell;
    vosk::WideString quoted(u"\"");
    for (const char16_t unit : cell) {
        if (unit == u'"') quoted += u'"';
        quoted += unit;
    }
    quoted += u'"';
    return quoted;
}

vosk::WideString& Encode_Binary_Value(vosk::WideString& text, bool& binary) {
    binary = false;
    for (const char16_t unit : text)
        if (unit < 0x20) {
            // The assignment replaces the text being iterated, so the loop must end here. Tab, CR
            // and LF are below 0x20 as well, so a text of several lines is also encoded.
            text = Base64_Of(text);
            binary = true;
            break;
        }
    return text;
}

void Normalize_Line_Ends(vosk::WideString& text) {
    Normalize_Line_Ends(text, Global_Config::Instance().Get_LineSeparator());
}

void Normalize_Line_Ends(vosk::WideString& text, const vosk::WideString& line_separator) {
    Normalize_Line_Ends_Of(text, std::u16string_view(line_separator), true);
}

void Normalize_Line_Ends_Utf8(std::string& text, std::string_view line_separator, bool escapes) {
    Normalize_Line_Ends_Of(text, line_separator, escapes);
}

void Restore_Special_Characters(vosk::WideString& text) {
    // Texts without a tag, complete or not, return here without a copy.
    if (text.find(u"|SC") == vosk::WideString::npos) return;
    vosk::WideString out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    std::size_t index = 0;
    while (index < size) {
        // The length test comes before the reads up to index + 4. "a|SC4|b" becomes "a,b"; a
        // cut-off tag or one with another code is copied unit by unit. Restored characters are not
        // scanned again.
        if (text[index] == u'|' && size - index >= 5 && text[index + 1] == u'S' && text[index + 2] == u'C' &&
            text[index + 4] == u'|' && Is_Tag_Code(text[index + 3])) {
            const char16_t code = text[index + 3];
            if (code == u'P')
                out += u'%';
            else if (code == u'D')
                out += u'$';
            else
                out += Special_Characters[code - u'1'];
            index += 5;
        } else {
            out += text[index++];
        }
    }
    text = std::move(out);
}

vosk::WideString Convert_To_FullWidth(const vosk::WideString& text) {
    vosk::WideString out(text);
    for (char16_t& unit : out) {
        if (unit == u' ')
            unit = 0x3000;
        else if (unit >= 0x21 && unit <= 0x7E)
            unit = static_cast<char16_t>(unit + 0xFEE0);
    }
    return out;
}

} // namespace orbicle
