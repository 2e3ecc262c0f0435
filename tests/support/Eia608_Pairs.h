// CEA-608 byte pairs for the caption tests: each byte carries 7 data bits and an odd parity bit.
#pragma once

#include <cstdint>

namespace trelvox_test {

// Sets the odd-parity bit of a 7-bit byte.
inline std::uint8_t Eia608_Parity(std::uint8_t byte) {
    byte &= 0x7F;
    return (__builtin_popcount(byte) & 1) ? byte : static_cast<std::uint8_t>(byte | 0x80);
}

} // namespace trelvox_test
