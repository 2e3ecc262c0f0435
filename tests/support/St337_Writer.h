// SMPTE ST 337 bursts in 16-bit little-endian words (the layout of S/PDIF files): the preamble Pa Pb, the burst
// info Pc, the length code Pd, then the payload.
#pragma once

#include <cstdint>
#include <vector>

namespace st337_writer {

// One burst with a payload of non-zero bytes, at the given byte offset.
inline void Put_Burst16(std::vector<std::uint8_t>& stream, std::uint64_t at, std::uint16_t pc,
                        std::uint16_t length_code, std::uint64_t size) {
    if (stream.size() < at + size) stream.resize(at + size, 0);
    const std::uint8_t preamble[] = {0x72,
                                     0xF8,
                                     0x1F,
                                     0x4E,
                                     static_cast<std::uint8_t>(pc),
                                     static_cast<std::uint8_t>(pc >> 8),
                                     static_cast<std::uint8_t>(length_code),
                                     static_cast<std::uint8_t>(length_code >> 8)};
    for (std::uint64_t i = 0; i < size; ++i)
        stream[at + i] = i < 8 ? preamble[i] : 0x55;
}

// One burst carrying the payload (length code in bits), its 16-bit words byte-swapped into little-endian order,
// zero-padded to period bytes.
inline std::vector<std::uint8_t> Burst16(std::uint16_t pc, const std::vector<std::uint8_t>& payload,
                                         std::size_t period) {
    std::vector<std::uint8_t> burst(8, 0);
    Put_Burst16(burst, 0, pc, static_cast<std::uint16_t>(payload.size() * 8), 8);
    std::vector<std::uint8_t> words = payload;
    if (words.size() % 2) words.push_back(0);
    for (std::size_t i = 0; i < words.size(); i += 2) {
        burst.push_back(words[i + 1]);
        burst.push_back(words[i]);
    }
    if (burst.size() < period) burst.resize(period, 0);
    return burst;
}

} // namespace st337_writer
