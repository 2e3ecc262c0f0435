// Values carried inside web addresses: the percent encoding of the query values of the links that packages and
// the library's outputs write.
#pragma once

#include <string>

namespace orbicle {

// Every byte 0x00 to 0x2C and 0x80 to 0xFF, and ".", "/", ":", ";", "=", "?", "@", "[", backslash, "]", "{" and
// "}", become "%" and two upper-case hexadecimal digits; every other byte is copied.
std::string Percent_Encode_Link_Value(const std::string& utf8);

} // namespace orbicle
