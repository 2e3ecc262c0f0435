#include "Frontend_Text.h"

namespace trelvox {

namespace {

const std::string Empty_Text;

} // namespace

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

std::string Extract_Between(std::string_view text, std::string_view begin, std::string_view end) {
    const std::size_t begin_at = text.find(begin);
    if (begin_at == std::string_view::npos) return {};
    const std::size_t from = begin_at + begin.size();
    const std::size_t end_at = text.find(end, from);
    if (end_at == std::string_view::npos) return {};
    return std::string(text.substr(from, end_at - from));
}

std::string Text_Before(std::string_view text, std::string_view marker) {
    return std::string(text.substr(0, text.find(marker)));
}

std::string Text_After(std::string_view text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    return std::string(text.substr(at + marker.size()));
}

void Replace_All(std::string& text, std::string_view search, std::string_view replacement) {
    if (search.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(search, at)) != std::string::npos) {
        text.replace(at, search.size(), replacement);
        at += replacement.size();
    }
}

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
    return text.Encode_Utf8();
}

vosk::WideString Decode_Utf8_Lenient(std::string_view text) {
    vosk::WideString result;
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
        bool valid = length != 0 && text.size() - i >= length;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (byte(i + k) & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            result.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (code >= 0x10000) {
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

std::string Make_File_Url(const std::string& utf8_name, const std::string& current_folder) {
    // A URL already is a reference; there is nothing local to point at.
    if (utf8_name.find("://") != std::string::npos) return utf8_name;
    std::string path;
    if (utf8_name.empty() || utf8_name[0] != '/') {
        path = current_folder;
        if (path.empty() || path.back() != '/') path.push_back('/');
    }
    path += utf8_name;
    // RFC 3986 recommends upper-case digits in percent escapes; the shared escaper writes lower-case ones. Every
    // "%" of its result begins an escape, since a "%" of the input is escaped too.
    std::string escaped = vosk::Encode_Percent_Escapes(path);
    for (std::size_t i = 0; i + 2 < escaped.size(); ++i) {
        if (escaped[i] != '%') continue;
        for (std::size_t k = i + 1; k <= i + 2; ++k)
            if (escaped[k] >= 'a' && escaped[k] <= 'f') escaped[k] = static_cast<char>(escaped[k] - 'a' + 'A');
        i += 2;
    }
    return "file://localhost" + escaped;
}

} // namespace trelvox
