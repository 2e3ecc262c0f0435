// Base64 (RFC 4648, section 4) of byte strings held in narrow strings.
#pragma once

#include <string>

namespace orbicle {

// The bytes in the base64 alphabet, padded with "=" to a multiple of four characters.
std::string Encode_Base64(const std::string& bytes);

// The bytes of a base64 text, up to its first "=". Characters outside the alphabet (line breaks, blanks) are
// skipped; a trailing group of a single character carries no whole byte and gives nothing.
std::string Decode_Base64(const std::string& text);

} // namespace orbicle
