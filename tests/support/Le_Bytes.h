// Little-endian fields as byte strings, for tests that build headers by hand.
#pragma once

#include <cstdint>
#include <string>

namespace trelvox_test {

inline std::string Le32(std::uint32_t value) {
    std::string out;
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

inline std::string Le16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

} // namespace trelvox_test
