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
            // Bits above the value's 64 are zeros.
            if (i < 64 && ((value >> i) & 1)) Data.back() |= static_cast<std::uint8_t>(0x80 >> (Used % 8));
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
    // variable_bits(n) of E-AC-3 (ETSI TS 102 366 E.1.2): groups of n bits, each but the last followed by a 1.
    void Variable_Bits(std::uint64_t value, unsigned n) {
        std::vector<std::uint64_t> groups;
        const std::uint64_t step = std::uint64_t{1} << n;
        while (value >= step) {
            groups.push_back(value & (step - 1));
            value = (value >> n) - 1;
        }
        groups.push_back(value);
        for (std::size_t i = groups.size(); i-- > 0;) {
            Put(groups[i], n);
            Flag(i != 0);
        }
    }
};

// CRC-16 of generator 0x8005 (x^16 + x^15 + x^2 + 1), initial value 0, most significant bit first: the CRC of
// AC-3 and E-AC-3 syncframes. Appending the result big-endian makes the CRC of the whole 0.
inline std::uint16_t Crc16_8005(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// CRC-16/CCITT-FALSE (generator 0x1021, initial value 0xFFFF, most significant bit first): the CRC of DTS-HD
// substream headers and extensions and of DTS-UHD frame tables. Appending the result big-endian makes the CRC of the
// whole 0.
inline std::uint16_t Crc16_Ccitt(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int k = 0; k < 8; ++k)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

} // namespace bit_writer
