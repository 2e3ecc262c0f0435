// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, preset and final complement): the value zlib's crc32()
// computes, here without zlib and several times faster on x86-64 processors with carry-less multiplication.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vosk {

// The CRC-32 of the bytes continued from crc, the value of the bytes before them (0 for none): feeding a stream in
// any split gives the value of the whole, as crc32(crc, data, size) of zlib does. Null data gives 0, as there.
std::uint32_t Crc32_Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

} // namespace vosk
