// URL parts, their rebuilding and the percent coding of the parts.
#include "core/readers/Url_Parts.h"

#include <string_view>

namespace orbicle {

namespace {

// When the separator occurs in the working text, out receives the text before its first occurrence and the working
// text keeps what follows it; otherwise nothing changes.
void Split_Head_At(std::string& working, const char* separator, std::string& out) {
    const std::size_t at = working.find(separator);
    if (at == std::string::npos) return;
    out = working.substr(0, at);
    working.erase(0, at + std::char_traits<char>::length(separator));
}

// When the separator occurs in the working text, out receives the text after its first occurrence and the working
// text keeps what precedes it; otherwise nothing changes.
void Split_Tail_At(std::string& working, char separator, std::string& out) {
    const std::size_t at = working.find(separator);
    if (at == std::string::npos) return;
    out = working.substr(at + 1);
    working.resize(at);
}

// The port after the first ":" outside square brackets; a "]" without its "[" ends the search. "[::1]" keeps its
// colons.
void Split_Port(std::string& working, std::string& out) {
    int depth = 0;
    for (std::size_t index = 0; index < working.size(); ++index) {
        const char byte = working[index];
        if (byte == '[') {
            ++depth;
        } else if (byte == ']') {
            if (depth == 0) return;
            --depth;
        } else if (byte == ':' && depth == 0) {
            out = working.substr(index + 1);
            working.resize(index);
            return;
        }
    }
}

void Append_Percent_Escape(std::string& text, unsigned char byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    text += '%';
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
}

// The value of a hexadecimal digit of either case, or -1.
int Hex_Value(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    return -1;
}

bool Is_Escape_At(const std::string& text, std::size_t index) {
    return index + 2 < text.size() && Hex_Value(text[index + 1]) >= 0 && Hex_Value(text[index + 2]) >= 0;
}

// Bytes that a component may hold as they are, besides letters and digits (the unreserved marks and the
// sub-delimiters that need no escape), and the delimiters that must be escaped.
constexpr std::string_view Plain_Marks = "-._~!'()*+";
constexpr std::string_view Reserved_Marks = "#$&,:;=?@[]";

bool Is_Letter_Or_Digit(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Scheme, query and fragment, then the user (up to the first "@") and the path (from the first "/" of what
// follows), or with path_first the path and then the user in what precedes it; password and port last.
Url_Parts Split_Url(const std::string& url, bool path_first) {
    Url_Parts parts;
    std::string working = url;
    Split_Head_At(working, "://", parts.Scheme);
    Split_Tail_At(working, '?', parts.Query);
    Split_Tail_At(parts.Query, '#', parts.Fragment);
    if (path_first) {
        Split_Tail_At(working, '/', parts.Path);
        Split_Head_At(working, "@", parts.User);
    } else {
        Split_Head_At(working, "@", parts.User);
        Split_Tail_At(working, '/', parts.Path);
    }
    Split_Tail_At(parts.User, ':', parts.Password);
    Split_Port(working, parts.Port);
    parts.Host = working;
    return parts;
}

} // namespace

void Url_Parts::Parse(const std::string& url) {
    *this = Split_Url(url, false);
    // An "@" in the path was taken for the end of the user: split again with the path first.
    if (!User.empty() && User.find('/') != std::string::npos && Password.empty() && Path.empty())
        *this = Split_Url(url, true);

    for (char& byte : Scheme)
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
}

std::string Url_Parts::Build() const {
    std::string url;
    if (!Scheme.empty()) url += Scheme + "://";
    if (!User.empty() || !Password.empty()) {
        url += User;
        if (!Password.empty()) url += ':' + Password;
        url += '@';
    }
    url += Host;
    if (!Port.empty()) url += ':' + Port;
    if (!Path.empty() || !Query.empty() || !Fragment.empty()) {
        url += '/' + Path;
        if (!Query.empty()) url += '?' + Query;
        if (!Fragment.empty()) url += '#' + Fragment;
    }
    return url;
}

int Classify_Url_Component(const std::string& text, bool slash_allowed) {
    int result = Url_Component_Plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char byte = text[index];
        if (Is_Letter_Or_Digit(byte)) continue;
        if (Plain_Marks.find(byte) != std::string_view::npos) continue;
        if (Reserved_Marks.find(byte) != std::string_view::npos) return Url_Component_Needs_Encoding;
        if (byte == '/') {
            if (!slash_allowed) return Url_Component_Needs_Encoding;
        } else if (byte == '%') {
            if (!Is_Escape_At(text, index)) return Url_Component_Needs_Encoding;
            result = Url_Component_Escaped;
            index += 2;
        } else if (result != Url_Component_Escaped) {
            result = Url_Component_Needs_Encoding;
        }
    }
    return result;
}

std::string Percent_Encode(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char byte : text) {
        if (Is_Letter_Or_Digit(byte) || byte == '-' || byte == '.' || byte == '/' || byte == '_' || byte == '~')
            encoded += byte;
        else
            Append_Percent_Escape(encoded, static_cast<unsigned char>(byte));
    }
    return encoded;
}

std::string Percent_Decode(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        if (!Is_Escape_At(text, index)) return text;
        decoded += static_cast<char>(Hex_Value(text[index + 1]) * 16 + Hex_Value(text[index + 2]));
        index += 2;
    }
    return decoded;
}

} // namespace orbicle
