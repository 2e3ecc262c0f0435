// Fast searches over byte ranges: the first byte that is not zero, the first byte equal to one of two values, the
// first pair of zero bytes and the first start-code prefix. Synchronisation searches use them to pass over silence
// and guard bands and to jump to the bytes where a sync word can be. Both work on any range, read nothing outside
// [begin, end) and answer end when nothing is found.
#pragma once

#include <cstdint>

namespace vosk {

const std::uint8_t* Find_Non_Zero_Byte(const std::uint8_t* begin, const std::uint8_t* end);
const std::uint8_t* Find_Either_Byte(const std::uint8_t* begin, const std::uint8_t* end, std::uint8_t first,
                                     std::uint8_t second);
// The first two zero bytes in a row (both inside the range): where a 00 00 01 start-code prefix can begin.
const std::uint8_t* Find_Zero_Pair(const std::uint8_t* begin, const std::uint8_t* end);
// The first 00 00 01 start-code prefix that lies whole inside the range.
const std::uint8_t* Find_Start_Code_Prefix(const std::uint8_t* begin, const std::uint8_t* end);

} // namespace vosk
