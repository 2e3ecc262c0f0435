// Fast searches over byte ranges: the first byte that is not zero, the first byte equal to one of two values, the
// first two zero bytes in a row. Synchronisation searches use them to pass over silence and guard bands and to jump
// to the bytes where a sync word or a start code (00 00 01, and the 00 00 03 of emulation prevention) can be. Both work
// on any range, read nothing outside [begin, end) and answer end when nothing is found.
#pragma once

#include <cstdint>

namespace vosk {

const std::uint8_t* Find_Non_Zero_Byte(const std::uint8_t* begin, const std::uint8_t* end);
const std::uint8_t* Find_Either_Byte(const std::uint8_t* begin, const std::uint8_t* end, std::uint8_t first,
                                     std::uint8_t second);
// The first position p with p[0] and p[1] both zero, p + 1 before end.
const std::uint8_t* Find_Zero_Pair(const std::uint8_t* begin, const std::uint8_t* end);

} // namespace vosk
