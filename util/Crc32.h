// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, preset and final complement): the value zlib's crc32()
// computes, here without zlib and several times faster on x86-64 processors with carry-less multiplication.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vosk {

// The CRC-32 of the bytes continued from crc, the value of the bytes before them (0 for none): feeding a stream in
// any split gives the value of the whole, as crc32(crc, data, size) of zlib does. Null data gives 0, as there.
std::uint32_t Crc32_Update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// CRC-32/MPEG-2 of ISO/IEC 13818-1 sections: polynomial 0x04C11DB7, most significant bit first, no reflection, no
// final complement, sixteen bytes per step (slicing by 16). crc is the register: 0xFFFFFFFF to start, the value of
// the bytes before them to continue. A section followed by its own CRC_32 field gives 0.
std::uint32_t Crc32_Mpeg2(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu);

} // namespace vosk
