// PAC writer of our own, for the PAC tests and the fuzz seeds: the 20-byte signature and packets (14-byte header
// with HHMM/SSFF time codes, then a vertical alignment byte and lines that begin with 0xFE, an alignment byte and an
// unknown byte). Text bytes are written as given, so the tests put 0x1F escapes and code-page bytes in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pac_writer {

inline std::string Signature() {
    return std::string("\x01", 1) + std::string(19, '\x00');
}

struct Time {
    std::uint16_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
};

inline void Put_16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// A packet of the type with its content as given.
inline std::string Packet(std::uint8_t type, std::uint16_t frame, Time start, Time end, const std::string& content,
                          std::uint8_t sub_type = 0x60) {
    std::string packet;
    packet += static_cast<char>(type);
    Put_16(packet, frame);
    packet += static_cast<char>(sub_type);
    for (const Time& t : {start, end}) {
        Put_16(packet, static_cast<std::uint16_t>(t.Hours * 100 + t.Minutes));
        Put_16(packet, static_cast<std::uint16_t>(t.Seconds * 100 + t.Frames));
    }
    Put_16(packet, static_cast<std::uint16_t>(content.size()));
    return packet + content;
}

// The content of a text packet: vertical alignment, then each line after 0xFE, alignment 0x02 and 0x00.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string content = "\x0A";
    for (const std::string& line : lines)
        content += std::string("\xFE\x02\x00", 3) + line;
    return content;
}

inline std::string Text(std::uint16_t frame, Time start, Time end, const std::vector<std::string>& lines) {
    return Packet(0, frame, start, end, Lines(lines));
}

inline std::string Footer(std::uint16_t frame = 0) {
    return Packet(0xFF, frame, {}, {}, "", 0);
}

} // namespace pac_writer
