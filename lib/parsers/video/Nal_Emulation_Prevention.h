// Emulation prevention of the NAL unit video formats (AVC, HEVC): in a NAL unit every 0x03 byte that follows two
// 0x00 bytes was inserted by the encoder and is not part of the unit's syntax. The readers of both parsers remove
// them before reading bits.
#pragma once

#include <cstdint>
#include <vector>

namespace orbicle {

// The positions in [in, in + size) of the 0x03 bytes that follow two zero bytes, in order (positions cleared first).
void Find_Emulation_Prevention_Bytes(const std::uint8_t* in, std::uint64_t size, std::vector<std::uint64_t>& positions);

// The bytes of [in, in + size) without those at positions (as found above) into out; each position becomes the
// position in out where the removed byte would have been.
void Copy_Without_Emulation_Prevention(const std::uint8_t* in, std::uint64_t size,
                                       std::vector<std::uint64_t>& positions, std::vector<std::uint8_t>& out);

} // namespace orbicle
