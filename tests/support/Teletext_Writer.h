// Teletext writer of our own, for the teletext tests and the fuzz seeds: raw lines (clock run-in, framing code,
// Hamming 8/4 packet address, page headers with the control bits C4 to C14, characters with odd parity) and the
// DVB data field that carries them in PES packets (data_identifier 0x10, units of id 2 or 3 and length 44 with the
// bits of each byte reversed, stuffing units up to a PES of 184 bytes).
#pragma once

#include <cstdint>
#include <string>

namespace teletext_writer {

// Control bits of a page header, as the parser numbers them.
inline constexpr std::uint16_t C4 = 0x10, C5 = 0x20, C6 = 0x40, C7 = 0x80, C8 = 0x100, C9 = 0x200, C10 = 0x400,
                               C11 = 0x800;

inline char Hamming(std::uint8_t nibble) {
    static constexpr std::uint8_t Table[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                               0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
    return static_cast<char>(Table[nibble & 0xF]);
}

inline char Odd_Parity(char c) {
    auto byte = static_cast<std::uint8_t>(c & 0x7F);
    int ones = 0;
    for (std::uint8_t b = byte; b != 0; b = static_cast<std::uint8_t>(b >> 1))
        ones += b & 1;
    if (ones % 2 == 0) byte |= 0x80;
    return static_cast<char>(byte);
}

// The characters, odd parity added, padded with spaces (or cut) to count.
inline std::string Characters(const std::string& text, std::size_t count) {
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k)
        bytes += Odd_Parity(k < text.size() ? text[k] : ' ');
    return bytes;
}

// A 45-byte line: clock run-in, framing code, packet address of the magazine (8 is written as 0) and packet
// number, then the 40 bytes given.
inline std::string Line(std::uint8_t magazine, std::uint8_t packet, const std::string& data) {
    std::string line = "\x55\x55\x27";
    line += Hamming(static_cast<std::uint8_t>((magazine & 7) | (packet & 1) << 3));
    line += Hamming(static_cast<std::uint8_t>(packet >> 1));
    line += data;
    line.resize(45, Odd_Parity(' '));
    return line;
}

// Packet 0 of a page: page number (tens in the high 4 bits), sub-code, control bits, national subset (C12 x 4 +
// C13 x 2 + C14) and 32 characters.
inline std::string Header(std::uint8_t magazine, std::uint8_t page, std::uint16_t flags, std::uint8_t subset = 0,
                          const std::string& text = {}, std::uint16_t sub_code = 0) {
    const auto bit = [&](std::uint16_t flag, int shift) { return static_cast<std::uint8_t>((flags & flag) ? 1 << shift : 0); };
    std::string data;
    data += Hamming(page & 0xF);
    data += Hamming(page >> 4);
    data += Hamming(sub_code & 0xF);
    data += Hamming(static_cast<std::uint8_t>(((sub_code >> 4) & 7) | bit(C4, 3)));
    data += Hamming((sub_code >> 8) & 0xF);
    data += Hamming(static_cast<std::uint8_t>(((sub_code >> 12) & 3) | bit(C5, 2) | bit(C6, 3)));
    data += Hamming(static_cast<std::uint8_t>(bit(C7, 0) | bit(C8, 1) | bit(C9, 2) | bit(C10, 3)));
    data += Hamming(static_cast<std::uint8_t>(bit(C11, 0) | ((subset >> 2) & 1) << 1 | ((subset >> 1) & 1) << 2 |
                                              (subset & 1) << 3));
    data += Characters(text, 32);
    return Line(magazine, 0, data);
}

// Rows 1 to 25 of the current page of the magazine.
inline std::string Row(std::uint8_t magazine, std::uint8_t row, const std::string& text) {
    return Line(magazine, row, Characters(text, 40));
}

inline std::uint8_t Reverse_Bits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int k = 0; k < 8; ++k)
        if (byte & (1 << k)) reversed = static_cast<std::uint8_t>(reversed | 1 << (7 - k));
    return reversed;
}

// A DVB data unit: id, length 44, field/line byte, and the line's 43 bytes after the clock run-in, bits reversed.
inline std::string Dvb_Unit(const std::string& line, std::uint8_t id = 3) {
    std::string unit;
    unit += static_cast<char>(id);
    unit += '\x2C';
    unit += '\xE0';
    for (std::size_t k = 2; k < 45 && k < line.size(); ++k)
        unit += static_cast<char>(Reverse_Bits(static_cast<std::uint8_t>(line[k])));
    return unit;
}

// A PES packet of private stream 1 (stream_id 0xBD) with a PTS (90 kHz) and a 45-byte header, whose data field is
// data_identifier 0x10 and the units, stuffed with units of id 0xFF to a multiple of 184 bytes.
inline std::string Dvb_Pes(const std::string& units, std::uint64_t pts) {
    std::string field = "\x10" + units;
    while ((45 + field.size()) % 184 != 0) {
        const std::size_t left = 184 - (45 + field.size()) % 184;
        if (left >= 46) {
            field += "\xFF\x2C";
            field += std::string(44, '\xFF');
        } else {
            field += std::string(left, '\xFF');
        }
    }
    std::string pes = std::string("\x00\x00\x01\xBD", 4);
    const std::size_t length = 3 + 36 + field.size();
    pes += static_cast<char>(length >> 8);
    pes += static_cast<char>(length & 0xFF);
    pes += '\x84'; // data_alignment_indicator
    pes += '\x80'; // PTS
    pes += '\x24'; // header_data_length
    pes += static_cast<char>(0x21 | ((pts >> 29) & 0x0E));
    pes += static_cast<char>((pts >> 22) & 0xFF);
    pes += static_cast<char>(((pts >> 14) & 0xFE) | 1);
    pes += static_cast<char>((pts >> 7) & 0xFF);
    pes += static_cast<char>(((pts << 1) & 0xFE) | 1);
    pes += std::string(31, '\xFF');
    return pes + field;
}

// A subtitle distribution packet: identifier 0x51 0x15, length, format code, five field/line descriptors, one
// 45-byte line per non-zero descriptor, footer (id 0x74, sequence number, checksum).
inline std::string Sdp_Packet(const std::string& lines, const std::uint8_t (&descriptors)[5],
                              std::uint16_t sequence = 0) {
    std::string packet = "\x51\x15";
    packet += static_cast<char>(9 + lines.size() + 4);
    packet += '\x02';
    for (const std::uint8_t d : descriptors)
        packet += static_cast<char>(d);
    packet += lines;
    packet += '\x74';
    packet += static_cast<char>(sequence >> 8);
    packet += static_cast<char>(sequence & 0xFF);
    packet += '\x00';
    return packet;
}

} // namespace teletext_writer
