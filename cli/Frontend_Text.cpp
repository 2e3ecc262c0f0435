/*
 * Text helpers for reading delimited tables and for writing report text that is valid in its
 * target format. The table functions come in two kinds: Split_Table copies cells into strings,
 * while Split_Lines and Line_Cell return views that live no longer than the text they were cut
 * from. The conversion functions replace or escape malformed input instead of failing, and
 * Name_For_Display chains them from a wide name to printable bytes.
 */
#include "Frontend_Text.h"

#include "Os_File.h"

namespace trelvox {

namespace {

// Table_Cell returns a reference, so it needs an empty string that outlives the call.
const std::string Empty_Text;

} // namespace

// A separator at the very end adds no further row, but an empty line in between gives a row with
// one empty cell. Rows may differ in length: "a\t\tb" gives three cells, the middle one empty.
Text_Table Split_Table(std::string_view text, char line_separator, char column_separator) {
    Text_Table table;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(line_separator, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        std::vector<std::string>& row = table.emplace_back();
        std::size_t cell_start = 0;
        for (;;) {
            const std::size_t cell_end = line.find(column_separator, cell_start);
            if (cell_end == std::string_view::npos) {
                row.emplace_back(line.substr(cell_start));
                break;
            }
            row.emplace_back(line.substr(cell_start, cell_end - cell_start));
            cell_start = cell_end + 1;
        }
        start = end + 1;
    }
    return table;
}

// A missing row or column reads as an empty cell, so callers need not check the shape of the
// table. The reference into the table lasts only as long as the table is unchanged.
const std::string& Table_Cell(const Text_Table& table, std::size_t row, std::size_t column) {
    if (row >= table.size() || column >= table[row].size()) return Empty_Text;
    return table[row][column];
}

std::vector<std::string_view> Split_Lines(std::string_view text, char line_separator) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(line_separator, start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Each step of the loop moves start just past one more separator. For column 1 of "a\tb\tc" start
// becomes 2 and end is 3, giving "b". A column that does not exist gives the same empty view as an
// empty cell.
std::string_view Line_Cell(std::string_view line, std::size_t column, char column_separator) {
    std::size_t start = 0;
    for (; column; --column) {
        start = line.find(column_separator, start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    const std::size_t end = line.find(column_separator, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool Begins_With(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string Trim_Leading_Blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string Trim_Trailing_Blanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim_Blanks(std::string_view text) {
    return Trim_Trailing_Blanks(Trim_Leading_Blanks(text));
}

// The end marker is searched only after the begin marker, so both may be the same text. If either
// is missing the result is empty.
std::string Extract_Between(std::string_view text, std::string_view begin, std::string_view end) {
    const std::size_t begin_at = text.find(begin);
    if (begin_at == std::string_view::npos) return {};
    const std::size_t from = begin_at + begin.size();
    const std::size_t end_at = text.find(end, from);
    if (end_at == std::string_view::npos) return {};
    return std::string(text.substr(from, end_at - from));
}

// Without the marker the whole text is returned, because find then gives npos as the length;
// Text_After returns an empty string in that case.
std::string Text_Before(std::string_view text, std::string_view marker) {
    return std::string(text.substr(0, text.find(marker)));
}

std::string Text_After(std::string_view text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    return std::string(text.substr(at + marker.size()));
}

void Replace_All(std::string& text, std::string_view search, std::string_view replacement) {
    // An empty search text would match at every position and the loop would not end.
    if (search.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(search, at)) != std::string::npos) {
        text.replace(at, search.size(), replacement);
        // Continues behind the inserted text, so a replacement that contains the search text is
        // not replaced again.
        at += replacement.size();
    }
}

// Four blanks in a row become two in the first pass and one in the second. Runs are reduced before
// the blank after "(" is removed, so "(  x" ends as "(x".
std::string Clean_Error_Text(std::string_view text) {
    std::string result = Trim_Blanks(text);
    // Each pass shortens the text, so both loops end.
    while (result.find("  ") != std::string::npos)
        Replace_All(result, "  ", " ");
    while (result.find("( ") != std::string::npos)
        Replace_All(result, "( ", "(");
    return result;
}

std::string Xml_Escape(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Escaping in a single walk over the input keeps the "&" of an inserted entity from being
    // escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&apos;";
            break;
        default:
            result.push_back(c);
        }
    }
    return result;
}

std::string To_Utf8(const vosk::WideString& text) {
    // A unit that is no character (a byte of a name that did not decode, a stray surrogate) would make the report
    // invalid UTF-8: it is written as U+FFFD.
    const auto is_unpaired = [&text](std::size_t i) {
        const char16_t unit = text[i];
        // The mask 0xFC00 keeps the top six bits, which tell a high surrogate (0xD800) from a low
        // one (0xDC00). Each must have its partner directly after or before it.
        if ((unit & 0xFC00) == 0xD800) return i + 1 >= text.size() || (text[i + 1] & 0xFC00) != 0xDC00;
        if ((unit & 0xFC00) == 0xDC00) return i == 0 || (text[i - 1] & 0xFC00) != 0xD800;
        return false;
    };
    std::size_t i = 0;
    while (i < text.size() && !is_unpaired(i))
        ++i;
    // Text without stray units, the usual case, is encoded without making a copy.
    if (i == text.size()) return text.Encode_Utf8();
    // The check goes on reading the unchanged text while the copy is repaired, so a replaced unit
    // cannot alter the verdict on its neighbour.
    vosk::WideString valid = text;
    for (; i < valid.size(); ++i)
        if (is_unpaired(i)) valid[i] = u'\uFFFD';
    return valid.Encode_Utf8();
}

vosk::WideString Decode_Utf8_Lenient(std::string_view text) {
    vosk::WideString result;
    // No sequence yields more UTF-16 units than it has bytes, so this is enough for the whole
    // result.
    result.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            result.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        // The remaining size is checked first, so a sequence cut off at the end of the text is
        // never read past it.
        bool valid = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (byte(i + k) & 0x3F);
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below the 0x800 that three
        // bytes must reach.
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            // Only the lead byte is consumed, and decoding resumes at the next byte, so valid
            // characters after a broken sequence are kept. A lone E2 82 at the end gives two
            // U+FFFD.
            result.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
            code -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return result;
}

// Printable ASCII and well-formed UTF-8 pass through unchanged; any other byte becomes "\x" and
// two digits, so a line end in a name shows as \x0A and cannot break a report line.
std::string Bytes_For_Display(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte(i);
        // The length of a well-formed UTF-8 sequence at i (RFC 3629: no overlong forms, no surrogates), or 0.
        std::size_t length = 0;
        if (lead >= 0x20 && lead < 0x7F) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xF4) {
            length = lead <= 0xDF ? 2 : lead <= 0xEF ? 3 : 4;
            if (bytes.size() - i < length) {
                length = 0;
            } else {
                const unsigned char second = byte(i + 1);
                // The permitted range of the second byte alone rules out overlong forms (E0, F0),
                // surrogates (ED) and values above U+10FFFF (F4), so no code point has to be
                // computed.
                unsigned char low = 0x80, high = 0xBF;
                if (lead == 0xE0) low = 0xA0;
                if (lead == 0xED) high = 0x9F;
                if (lead == 0xF0) low = 0x90;
                if (lead == 0xF4) high = 0x8F;
                if (second < low || second > high) length = 0;
                for (std::size_t k = 2; length && k < length; ++k)
                    if ((byte(i + k) & 0xC0) != 0x80) length = 0;
            }
            // C1 control characters (U+0080 to U+009F) are escaped like the C0 ones.
            if (length == 2 && lead == 0xC2 && byte(i + 1) < 0xA0) length = 0;
        }
        if (length) {
            shown.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        shown += "\\x";
        shown.push_back(Digits[lead >> 4]);
        shown.push_back(Digits[lead & 0x0F]);
        ++i;
    }
    return shown;
}

std::string Name_For_Display(const vosk::WideString& name) {
    std::string bytes;
    // Prefers the bytes of the name as the system has them; if they cannot be produced, the UTF-8
    // form with U+FFFD for stray units takes their place.
    if (name.empty() || !vosk::Encode_Os_Name(name, bytes)) bytes = To_Utf8(name);
    return Bytes_For_Display(bytes);
}

std::string Make_File_Url(const std::string& name_bytes, const std::string& current_folder) {
    // A URL already is a reference; there is nothing local to point at.
    if (name_bytes.find("://") != std::string::npos) return name_bytes;
    std::string path;
    // A relative name is put behind the folder with exactly one "/" between them; "." and ".."
    // parts are left as they are.
    if (name_bytes.empty() || name_bytes[0] != '/') {
        path = current_folder;
        if (path.empty() || path.back() != '/') path.push_back('/');
    }
    path += name_bytes;
    // Every byte but the unreserved characters of RFC 3986 and the path separator is escaped, with upper-case
    // digits: the URL names exactly this file, whatever "?", "#", "%" or line ends its name holds.
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string url = "file://localhost";
    for (const char c : path) {
        // Plain char may be signed; without the cast a byte from 0x80 up could give a negative
        // index into Digits.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~' || byte == '/';
        if (unreserved) {
            url.push_back(c);
        } else {
            url.push_back('%');
            url.push_back(Digits[byte >> 4]);
            url.push_back(Digits[byte & 0x0F]);
        }
    }
    return url;
}

} // namespace trelvox
