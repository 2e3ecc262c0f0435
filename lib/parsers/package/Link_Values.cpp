/*
 * Builds the encoded text byte by byte: a space becomes "%20", and "é", two bytes in UTF-8,
 * becomes "%C3%A9".
 */
#include "parsers/package/Link_Values.h"

#include <string_view>

namespace orbicle {

std::string Percent_Encode_Link_Value(const std::string& utf8) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    static constexpr std::string_view Reserved = "./:;=?@[\\]{}";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 are negative, and Hex would be indexed out of
        // range.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x2C || byte >= 0x80 || Reserved.find(c) != std::string_view::npos) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace orbicle
