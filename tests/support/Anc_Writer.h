// Ancillary data, ARIB caption and VBI bytes for the tests: SMPTE ST 291 packets in the 8-bit and 10-bit (16-bit
// little-endian) word layouts with or without checksum and sync words, SMPTE ST 2038 bit-packed packets; ARIB
// STD-B24 data groups with their CRC-16, PES data packets, caption management and statements, CCIS blocks and ARIB
// STD-B37 packets; and synthesised 8-bit luma VBI lines of 720 samples carrying line-21 data, VITC or teletext.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace anc_writer {

// ---- SMPTE ST 291 ----

// The parity byte of a 10-bit word: b8 even parity of the data byte, b9 its inverse.
inline std::uint8_t Word_Parity(std::uint8_t value) {
    const bool b8 = (__builtin_popcount(value) & 1) != 0;
    return static_cast<std::uint8_t>((b8 ? 1 : 0) | (b8 ? 0 : 2));
}

struct Anc_Options {
    bool Ten_Bit = false;
    bool Checksum = true;
    bool Sync = false;
};

inline std::string Anc_Packet(std::uint8_t did, std::uint8_t sdid, const std::string& words,
                              const Anc_Options& options = {}) {
    std::string out;
    std::uint32_t sum = 0;
    const auto word = [&](std::uint8_t value, bool summed) {
        out += static_cast<char>(value);
        if (options.Ten_Bit) out += static_cast<char>(Word_Parity(value));
        if (summed) sum += value;
    };
    if (options.Sync) {
        word(0x00, false);
        word(0xFF, false);
        word(0xFF, false);
    }
    word(did, true);
    word(sdid, true);
    word(static_cast<std::uint8_t>(words.size()), true);
    for (char c : words)
        word(static_cast<std::uint8_t>(c), true);
    if (options.Checksum) word(static_cast<std::uint8_t>(sum), false);
    return out;
}

// SMPTE ST 2038: the 70 fixed bits and 10 bits per word, padded with 1 bits to a byte.
inline std::string St2038_Packet(std::uint16_t line, std::uint8_t did, std::uint8_t sdid, const std::string& words) {
    std::vector<bool> bits;
    const auto put = [&bits](std::uint32_t value, int count) {
        for (int k = count - 1; k >= 0; --k)
            bits.push_back(((value >> k) & 1) != 0);
    };
    const auto put_word = [&](std::uint8_t value) {
        put(Word_Parity(value) ^ 3u, 2); // the two bits ahead of the value: b9, b8
        put(value, 8);
    };
    put(0, 6);
    put(0, 1);
    put(line, 11);
    put(0, 12);
    put_word(did);
    put_word(sdid);
    put_word(static_cast<std::uint8_t>(words.size()));
    std::uint32_t sum = did + sdid + static_cast<std::uint32_t>(words.size());
    for (char c : words) {
        put_word(static_cast<std::uint8_t>(c));
        sum += static_cast<std::uint8_t>(c);
    }
    put_word(static_cast<std::uint8_t>(sum));
    while (bits.size() % 8)
        bits.push_back(true);
    std::string out;
    for (std::size_t k = 0; k < bits.size(); k += 8) {
        std::uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = static_cast<std::uint8_t>(byte << 1 | (bits[k + b] ? 1 : 0));
        out += static_cast<char>(byte);
    }
    return out;
}

// ---- ARIB STD-B24 / B37 ----

inline std::uint16_t Crc16(const std::string& bytes) {
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(c) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A data group: header, data and CRC-16 (bad_crc: the CRC is off by one).
inline std::string Data_Group(std::uint8_t id, const std::string& data, bool bad_crc = false) {
    std::string group;
    group += static_cast<char>(id << 2);
    group += '\0';
    group += '\0';
    group += static_cast<char>(data.size() >> 8);
    group += static_cast<char>(data.size() & 0xFF);
    group += data;
    const std::uint16_t crc = static_cast<std::uint16_t>(Crc16(group) + (bad_crc ? 1 : 0));
    group += static_cast<char>(crc >> 8);
    group += static_cast<char>(crc & 0xFF);
    return group;
}

// A PES data packet: data_identifier 0x80, private_stream_id 0xFF, no private data, then the groups.
inline std::string Pes_Data(const std::string& groups) {
    return std::string("\x80\xFF\xF0", 3) + groups;
}

inline std::string Uint24(std::uint32_t value) {
    std::string out;
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
    return out;
}

// Caption management of the languages (TMD free, DMF automatic display, horizontal writing, no data units).
inline std::string Management(const std::vector<std::string>& languages) {
    std::string data;
    data += '\x3F'; // TMD 0
    data += static_cast<char>(languages.size());
    for (std::size_t k = 0; k < languages.size(); ++k) {
        data += static_cast<char>(k << 5 | 0x10);
        data += languages[k].substr(0, 3);
        data += '\x0F';
    }
    return data + Uint24(0);
}

// One data unit (unit separator 0x1F).
inline std::string Data_Unit(std::uint8_t parameter, const std::string& bytes) {
    return std::string("\x1F", 1) + static_cast<char>(parameter) + Uint24(static_cast<std::uint32_t>(bytes.size())) +
           bytes;
}

// A caption statement (TMD free) of the units; loop_delta changes the declared loop length.
inline std::string Statement(const std::string& units, int loop_delta = 0) {
    return std::string("\x3F", 1) + Uint24(static_cast<std::uint32_t>(static_cast<int>(units.size()) + loop_delta)) +
           units;
}

// A CCIS block of the caption conversion type (code 0xFFFFFFFF: the "not yet" form).
inline std::string Ccis_Block(std::uint8_t conversion_type, bool pending_code = false) {
    std::string block = pending_code ? std::string(4, '\xFF') : std::string("CCIS");
    block += static_cast<char>(conversion_type);
    block += '\x3F';
    block += std::string(10, '\0');
    return block;
}

// An ARIB STD-B37 packet (short form, closed caption text data) of 256 bytes around one 188-byte TS packet.
inline std::string B37_Packet(const std::string& ts_packet, std::uint8_t data_length = 188) {
    std::string packet;
    packet += '\x00';
    packet += '\x00';
    packet += '\x00';
    packet += static_cast<char>(0x05 << 3); // data identifier 5, language 0
    packet += static_cast<char>(204);       // LEN
    packet += '\x01';
    packet += std::string("\x00\x00\x00", 3);
    packet += std::string(5, '\0');
    packet += '\x3A';
    packet += static_cast<char>(data_length);
    packet += ts_packet.substr(0, 188);
    if (data_length == 192) packet += std::string(4, '\0');
    packet.resize(250, '\0');
    packet += std::string(6, '\0'); // ECC
    return packet;
}

// ---- VBI lines ----

constexpr std::size_t Line_Size = 720;
constexpr std::uint8_t Black = 16;
constexpr std::uint8_t White = 228;

// Line 21: seven-cycle clock run-in (peaks at 40 + 26 j), start bit, then the two bytes least significant bit first.
inline std::string Line21(std::uint8_t first, std::uint8_t second) {
    std::string line(Line_Size, static_cast<char>(Black));
    constexpr double c = 40, p = 26;
    for (std::size_t x = static_cast<std::size_t>(c - p / 2); x < static_cast<std::size_t>(c + 6.5 * p); ++x)
        line[x] = static_cast<char>(
            static_cast<int>(std::lround(122 + 106 * std::cos(2 * 3.14159265358979323846 * (x - c) / p))));
    std::vector<int> bits{1};
    for (const std::uint8_t byte : {first, second})
        for (int k = 0; k < 8; ++k)
            bits.push_back((byte >> k) & 1);
    for (std::size_t j = 0; j < bits.size(); ++j) {
        const double centre = c + (9 + static_cast<double>(j)) * p;
        for (double x = centre - p / 2; x < centre + p / 2; x += 1)
            if (x >= 0 && x < Line_Size) line[static_cast<std::size_t>(x)] = static_cast<char>(bits[j] ? White : Black);
    }
    return line;
}

// VITC: nine groups of the "10" sync pair and eight data bits, 7 samples per bit from sample 40; the last group
// holds the CRC that makes the x^8 + 1 check end at 0. Values in binary-coded decimal of SMPTE ST 12-1.
inline std::string Vitc(int hours, int minutes, int seconds, int frames) {
    std::uint64_t word = 0;
    const auto put = [&word](int value, int bit, int count) {
        word |= static_cast<std::uint64_t>(value & ((1 << count) - 1)) << bit;
    };
    put(frames % 10, 0, 4);
    put(frames / 10, 8, 2);
    put(seconds % 10, 16, 4);
    put(seconds / 10, 24, 3);
    put(minutes % 10, 32, 4);
    put(minutes / 10, 40, 3);
    put(hours % 10, 48, 4);
    put(hours / 10, 56, 2);
    std::vector<int> data(72, 0);
    std::uint8_t check = 1;
    for (int b = 0; b < 64; ++b) {
        data[b] = static_cast<int>((word >> b) & 1);
        if (data[b]) check ^= static_cast<std::uint8_t>(1u << ((b % 8 + 10 * (b / 8) + 2) % 8));
    }
    for (int q = 0; q < 8; ++q)
        if ((check >> q) & 1) data[64 + (q + 6) % 8] = 1;
    std::vector<int> bits;
    for (int g = 0; g < 9; ++g) {
        bits.push_back(1);
        bits.push_back(0);
        for (int k = 0; k < 8; ++k)
            bits.push_back(g < 8 ? data[g * 8 + k] : data[64 + k]);
    }
    std::string line(Line_Size, static_cast<char>(Black));
    for (std::size_t j = 0; j < bits.size(); ++j)
        for (std::size_t x = 40 + j * 7; x < 40 + (j + 1) * 7; ++x)
            line[x] = static_cast<char>(bits[j] ? 200 : Black);
    return line;
}

// Teletext: the 45 bytes least significant bit first at start + k step, the signal interpolated between bit centres.
inline std::string Teletext(const std::string& bytes45, double start = 12.4, double step = 1.95) {
    std::vector<int> bits;
    for (std::size_t k = 0; k < 360; ++k)
        bits.push_back((static_cast<std::uint8_t>(bytes45[k / 8]) >> (k % 8)) & 1);
    std::string line(Line_Size, static_cast<char>(Black));
    for (std::size_t x = 0; x < Line_Size; ++x) {
        const double position = (static_cast<double>(x) - start) / step;
        double level = 0;
        if (position >= -1 && position < 360) {
            const int left = static_cast<int>(std::floor(position));
            const double fraction = position - left;
            const double a = left >= 0 ? bits[left] : 0;
            const double b = left + 1 < 360 ? bits[left + 1] : 0;
            level = a + (b - a) * fraction;
        }
        line[x] = static_cast<char>(static_cast<int>(std::lround(Black + (White - Black) * level)));
    }
    return line;
}

// A teletext line of 45 bytes: run-in, framing code, then 42 bytes ending in four spaces when ends_in_spaces.
inline std::string Teletext_Bytes(const std::string& data42, bool ends_in_spaces = true) {
    std::string bytes("\x55\x55\x27", 3);
    bytes += data42.substr(0, 42);
    bytes.resize(45, '\x20');
    if (ends_in_spaces)
        for (std::size_t k = 41; k < 45; ++k)
            bytes[k] = '\x20';
    return bytes;
}

} // namespace anc_writer
