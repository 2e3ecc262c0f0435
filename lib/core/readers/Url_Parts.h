// A URL as its parts, rebuilt from its parts, and the percent coding of the parts. The parts are narrow texts of
// UTF-8 bytes; callers convert a wide source name with WideString::Encode_Utf8 and back with Decode_Utf8.
#pragma once

#include <string>

namespace orbicle {

// "scheme://user:password@host:port/path?query#fragment". The path is kept without its leading "/", the query
// without "?", the fragment without "#" and the port without ":".
struct Url_Parts {
    std::string Scheme;
    std::string User;
    std::string Password;
    std::string Host;
    std::string Port;
    std::string Path;
    std::string Query;
    std::string Fragment;

    // Replaces every part by those of the text; the scheme comes out lower-cased.
    void Parse(const std::string& url);
    // The URL text made from the parts.
    std::string Build() const;
};

// Answers of Classify_Url_Component.
inline constexpr int Url_Component_Needs_Encoding = 0;
inline constexpr int Url_Component_Plain = 1;
inline constexpr int Url_Component_Escaped = 2;

// Whether a URL component must be encoded, is plain, or already holds percent escapes; "/" is plain only when
// slashes are allowed.
int Classify_Url_Component(const std::string& text, bool slash_allowed);

// Every byte other than letters, digits, "-", ".", "/", "_" and "~" as "%" and two upper-case hexadecimal digits.
std::string Percent_Encode(const std::string& text);

// Every "%" and two hexadecimal digits as the byte they give; the text unchanged when any "%" lacks its two digits.
std::string Percent_Decode(const std::string& text);

} // namespace orbicle
