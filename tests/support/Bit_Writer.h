// A most-significant-bit-first bit writer with the Exp-Golomb codes of ITU-T H.264 9.1, for the writers that build
// bitstreams of video formats (AVC units, Dolby Vision RPUs). Header-only.
#pragma once

#include <cstdint>
#include <vector>

namespace bit_writer {

class Bit_Writer {
public:
    std::vector<std::uint8_t> Data;
    std::size_t Used = 0; // bits written

    void Put(std::uint64_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (Used % 8 == 0) Data.push_back(0);
            if ((value >> i) & 1) Data.back() |= static_cast<std::uint8_t>(0x80 >> (Used % 8));
            ++Used;
        }
    }
    void Flag(bool value) { Put(value ? 1 : 0, 1); }
    void Ue(std::uint64_t value) {
        unsigned bits = 0;
        while ((value + 1) >> bits)
            ++bits;
        Put(0, bits - 1);
        Put(value + 1, bits);
    }
    void Se(std::int64_t value) { Ue(value > 0 ? std::uint64_t(2 * value - 1) : std::uint64_t(-2 * value)); }
    void Align() {
        while (Used % 8)
            Put(0, 1);
    }
    // rbsp_trailing_bits(): the stop bit, then zeros to the byte boundary.
    void Trailing() {
        Put(1, 1);
        Align();
    }
    void Bytes(const std::vector<std::uint8_t>& bytes) {
        for (const std::uint8_t byte : bytes)
            Put(byte, 8);
    }
};

} // namespace bit_writer
