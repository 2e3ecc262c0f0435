// Base64 (RFC 4648, section 4) of byte strings held in narrow strings.
#pragma once

#include <string>

namespace vosk {

// The bytes in the base64 alphabet, padded with "=" to a multiple of four characters.
std::string Encode_Base64(const std::string& bytes);

// The bytes of a base64 text, up to its first "=" (the padding ends the data, also when more groups follow).
// Characters outside the alphabet, such as the line breaks of wrapped base64 and blanks, are ignored as RFC 2045
// (section 6.8) does, rather than decoded into all-ones bits that would spoil every byte after them; a trailing
// lone character carries no whole byte and gives nothing.
std::string Decode_Base64(const std::string& text);

} // namespace vosk
