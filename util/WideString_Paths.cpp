// Percent coding (RFC 3986 style escapes of file references) and path names.
#include "WideString.h"

namespace vosk {

namespace {

bool Needs_Escape(unsigned char c) {
    switch (c) {
    case '<':
    case '>':
    case '#':
    case '%':
    case '"':
    case '{':
    case '}':
    case '|':
    case '\\':
    case '^':
    case '[':
    case ']':
    case '`':
        return true;
    default:
        // Space, control characters and DEL are escaped too. Bytes from 0x80 up are not, so UTF-8
        // text passes through unchanged.
        return c <= 0x20 || c == 0x7F;
    }
}

// A unit that is no hexadecimal digit counts as 0.
unsigned Hex_Value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

// The caller must make sure that two units follow the percent sign. "%4G" reads as 0x40.
unsigned Escaped_Byte(const WideString& text, size_t percent) {
    return Hex_Value(text[percent + 1]) << 4 | Hex_Value(text[percent + 2]);
}

// Position of the last separator, or 0 when there is none.
size_t Separator_Position(const WideString& path) {
    size_t position = path.rfind(Path_Separator);
    return position == WideString::npos ? 0 : position;
}

} // namespace

std::string Encode_Percent_Escapes(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(bytes.size());
    for (char byte : bytes) {
        // A plain char may be signed; without this cast, bytes from 0x80 up could compare as below
        // 0x20 and give a negative index into Digits.
        unsigned char c = static_cast<unsigned char>(byte);
        if (Needs_Escape(c)) {
            result.push_back('%');
            result.push_back(Digits[c >> 4]);
            result.push_back(Digits[c & 0xF]);
        } else {
            result.push_back(byte);
        }
    }
    return result;
}

WideString Decode_Percent_Escapes(const WideString& text) {
    WideString result;
    Decode_Percent_Escapes(text, result, true);
    return result;
}

// Here result must not be the same object as text, because it is cleared before text is read.
void Decode_Percent_Escapes(const WideString& text, WideString& result, bool plus_is_space) {
    result.clear();
    result.reserve(text.size());
    size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        char16_t unit = text[i];
        if (unit == u'+' && plus_is_space) {
            result.push_back(u' ');
            continue;
        }
        // A percent sign with fewer than two units after it is kept as it stands, so "50%" is
        // unchanged.
        if (unit != u'%' || size - i < 3) {
            result.push_back(unit);
            continue;
        }
        unsigned lead = Escaped_Byte(text, i);
        uint32_t value = lead;
        size_t consumed = 3;
        // Only these bytes can start a multi-byte UTF-8 sequence. Any other escape becomes the
        // character with that number.
        if (lead >= 0xC2 && lead <= 0xF4) {
            // A UTF-8 sequence (RFC 3629) written as consecutive escapes becomes one character.
            size_t continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
            // Each continuation takes three units, so this check keeps the reads in the loop
            // inside the text.
            bool valid = size - i - 3 >= 3 * continuations;
            // Keeps the payload bits of the lead byte. "%E2%82%AC" starts with 2, then grows to
            // 0x82 and 0x20AC.
            uint32_t decoded = lead & (continuations == 1 ? 0x1F : continuations == 2 ? 0x0F : 0x07);
            for (size_t k = 0; valid && k < continuations; ++k) {
                size_t at = i + 3 * (k + 1);
                // A continuation byte is 0x80 to 0xBF, so its first hexadecimal digit must be 8 to
                // B.
                unsigned high = Hex_Value(text[at + 1]);
                if (text[at] != u'%' || high < 8 || high > 0xB) {
                    valid = false;
                    break;
                }
                unsigned c = Escaped_Byte(text, at);
                // The first continuation byte decides on overlong forms (E0, F0), UTF-16
                // surrogates (ED) and values above 0x10FFFF (F4).
                if (k == 0 && ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c >= 0xA0) ||
                               (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c >= 0x90)))
                    valid = false;
                decoded = decoded << 6 | (c & 0x3F);
            }
            // Otherwise value and consumed still describe the lead escape alone, and the escapes
            // after it are decoded on their own: "%E9" without a continuation gives U+00E9.
            if (valid) {
                value = decoded;
                consumed = 3 * (continuations + 1);
            }
        }
        // Characters beyond 16 bits need a surrogate pair: 0x1F600 becomes 0xD83D 0xDE00.
        if (value > 0xFFFF) {
            result.push_back(static_cast<char16_t>(((value - 0x10000) >> 10) | 0xD800));
            result.push_back(static_cast<char16_t>((value & 0x3FF) | 0xDC00));
        } else {
            result.push_back(static_cast<char16_t>(value));
        }
        // The loop's own increment supplies the last step.
        i += consumed - 1;
    }
}

WideString Get_Path_Extension(const WideString& path) {
    size_t dot = path.rfind(u'.');
    // A dot before the last separator belongs to a directory name, not to an extension. A missing
    // extension and a final dot both give an empty text.
    if (dot == WideString::npos || dot < Separator_Position(path)) return WideString();
    return WideString(path.substr(dot + 1));
}

WideString Get_Path_Base_Name(const WideString& path) {
    size_t separator = path.rfind(Path_Separator);
    size_t start = separator == WideString::npos ? 0 : separator + 1;
    size_t dot = path.rfind(u'.');
    // Only the last dot of the name counts: "archive.tar.gz" gives "archive.tar", and ".profile"
    // gives an empty text.
    size_t end = dot != WideString::npos && dot >= start ? dot : path.size();
    return WideString(path.substr(start, end - start));
}

// The separator itself is left out. The result is empty both without a separator and when the only
// one is the first character.
WideString Get_Path_Directory(const WideString& path) {
    size_t separator = path.rfind(Path_Separator);
    if (separator == WideString::npos) return WideString();
    return WideString(path.substr(0, separator));
}

// The extension is passed without its dot. "a.txt" with "xml" becomes "a.xml", and "a" becomes
// "a.xml" as well.
void Set_Path_Extension(WideString& path, const WideString& extension) {
    size_t separator = path.rfind(Path_Separator);
    size_t dot = path.rfind(u'.');
    if (dot != WideString::npos && (separator == WideString::npos || dot > separator)) {
        // The existing dot stays, so an empty extension leaves a name ending in a dot.
        path.replace(dot + 1, WideString::npos, extension);
        return;
    }
    path.push_back(u'.');
    path.append(extension);
}

} // namespace vosk
