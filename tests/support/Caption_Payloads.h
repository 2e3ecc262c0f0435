// Payloads of the caption and active-format carriers of video user data, for the caption tests: A/53 cc_data()
// and DVD caption payloads from pairs, DTVCC packets assembled from service blocks (size code computed), SCTE 20
// payloads (caption bytes sent least significant bit first), and A/53 and SMPTE ST 2016-3 AFD and bar data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

struct Cc_Pair {
    std::uint8_t Cc_Type = 0; // 0, 1 CEA-608 field 1, 2; 2 DTVCC data; 3 DTVCC packet start
    std::uint8_t Byte_1 = 0;
    std::uint8_t Byte_2 = 0;
    bool Valid = true;
};

// A/53 cc_data(): flags and cc_count, em_data, the pairs (marker bits set), then the trailing marker byte.
inline std::string Cc_Data(const std::vector<Cc_Pair>& pairs, bool process_cc_data = true, int cc_count = -1) {
    std::string bytes;
    const auto count = static_cast<std::uint8_t>(cc_count < 0 ? pairs.size() : static_cast<std::size_t>(cc_count));
    bytes += static_cast<char>((process_cc_data ? 0x40 : 0x00) | (count & 0x1F));
    bytes += '\xFF';
    for (const Cc_Pair& pair : pairs) {
        bytes += static_cast<char>(0xF8 | (pair.Valid ? 0x04 : 0x00) | (pair.Cc_Type & 3));
        bytes += static_cast<char>(pair.Byte_1);
        bytes += static_cast<char>(pair.Byte_2);
    }
    bytes += '\xFF';
    return bytes;
}

// DVD caption payload (after the 0x434301F8 identifier): the count, then pairs whose marker byte ends in the
// field bit (0 field 1, 1 field 2).
inline std::string Dvd_Captions(const std::vector<Cc_Pair>& pairs) {
    std::string bytes;
    bytes += static_cast<char>(0x80 | (pairs.size() & 0x7F));
    for (const Cc_Pair& pair : pairs) {
        bytes += static_cast<char>(0xFE | (pair.Cc_Type & 1));
        bytes += static_cast<char>(pair.Byte_1);
        bytes += static_cast<char>(pair.Byte_2);
    }
    return bytes;
}

// A service block: its header (service numbers above 6 in the extended form) and its commands.
inline std::string Service_Block(std::uint8_t service, const std::string& commands) {
    std::string bytes;
    const auto size = static_cast<std::uint8_t>(commands.size() & 0x1F);
    if (service < 7) {
        bytes += static_cast<char>(service << 5 | size);
    } else {
        bytes += static_cast<char>(7 << 5 | size);
        bytes += static_cast<char>(service & 0x3F);
    }
    return bytes + commands;
}

// A DTVCC packet: the header with its size code (the packet padded to an even size; 128 bytes is code 0).
inline std::string Dtvcc_Packet(const std::string& blocks, std::uint8_t sequence = 0) {
    std::string bytes = " " + blocks;
    if (bytes.size() % 2) bytes += '\0';
    const std::size_t code = bytes.size() / 2;
    bytes[0] = static_cast<char>((sequence & 3) << 6 | (code == 64 ? 0 : code & 0x3F));
    return bytes;
}

// The pairs of a packet: the first with cc_type 3, the others 2.
inline std::vector<Cc_Pair> Dtvcc_Pairs(const std::string& packet) {
    std::vector<Cc_Pair> pairs;
    for (std::size_t at = 0; at + 1 < packet.size(); at += 2)
        pairs.push_back({static_cast<std::uint8_t>(at == 0 ? 3 : 2), static_cast<std::uint8_t>(packet[at]),
                         static_cast<std::uint8_t>(packet[at + 1])});
    return pairs;
}

// DefineWindow of window number with its six parameter bytes.
inline std::string Define_Window(std::uint8_t number, bool visible, bool relative, std::uint8_t anchor_vertical,
                                 std::uint8_t anchor_horizontal, std::uint8_t anchor_point,
                                 std::uint8_t row_count_field, std::uint8_t column_count_field) {
    std::string bytes;
    bytes += static_cast<char>(0x98 + (number & 7));
    bytes += static_cast<char>(visible ? 0x20 : 0x00);
    bytes += static_cast<char>((relative ? 0x80 : 0x00) | (anchor_vertical & 0x7F));
    bytes += static_cast<char>(anchor_horizontal);
    bytes += static_cast<char>((anchor_point & 0xF) << 4 | (row_count_field & 0xF));
    bytes += static_cast<char>(column_count_field & 0x3F);
    bytes += '\0';
    return bytes;
}

inline std::uint8_t Reverse_Bits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int k = 0; k < 8; ++k)
        if (byte & (1u << k)) reversed = static_cast<std::uint8_t>(reversed | (0x80u >> k));
    return reversed;
}

struct Scte20_Pair {
    std::uint8_t Field_Number = 1; // 1 to 3
    std::uint8_t Byte_1 = 0;       // the caption bytes; sent bit-reversed
    std::uint8_t Byte_2 = 0;
};

// SCTE 20 user data after its 0x03 type byte: the marker, vbi_data_flag, cc_count, the pairs (priority 0, line
// offset 21, caption bytes bit-reversed, marker bit), the 4-bit non_real_time_video_count 0; the bits padded to a
// whole byte with zeros.
inline std::string Scte20_Payload(const std::vector<Scte20_Pair>& pairs, bool vbi_data_flag = true) {
    std::vector<bool> bits;
    const auto put = [&bits](std::uint32_t value, int count) {
        for (int k = count - 1; k >= 0; --k)
            bits.push_back((value >> k) & 1);
    };
    put(1, 1);
    put(0, 6);
    put(vbi_data_flag ? 1 : 0, 1);
    if (vbi_data_flag) {
        put(static_cast<std::uint32_t>(pairs.size()), 5);
        for (const Scte20_Pair& pair : pairs) {
            put(0, 2);
            put(pair.Field_Number, 2);
            put(21, 5);
            put(Reverse_Bits(pair.Byte_1), 8);
            put(Reverse_Bits(pair.Byte_2), 8);
            put(1, 1);
        }
    }
    put(0, 4);
    while (bits.size() % 8)
        bits.push_back(false);
    std::string bytes;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k)
            byte = static_cast<std::uint8_t>(byte << 1 | (bits[at + k] ? 1 : 0));
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// A/53 AFD (after "DTG1"): active_format_flag and, when set, the code.
inline std::string A53_Afd(bool active_format_flag, std::uint8_t active_format = 0) {
    std::string bytes;
    bytes += static_cast<char>(active_format_flag ? 0x41 : 0x01);
    if (active_format_flag) bytes += static_cast<char>(0xF0 | (active_format & 0xF));
    return bytes;
}

// Bar data with the bars given (negative: absent), marker bits as A/53 (kind 2) or SMPTE ST 2016-3 wants them.
inline std::string Bar_Data(int top, int bottom, int left, int right, bool smpte = false) {
    std::string bytes;
    const int values[4] = {top, bottom, left, right};
    std::uint8_t flags = 0;
    for (int k = 0; k < 4; ++k)
        if (values[k] >= 0) flags = static_cast<std::uint8_t>(flags | (0x80 >> k));
    bytes += static_cast<char>(flags | (smpte ? 0x00 : 0x0F));
    bool any = false;
    for (int value : values)
        if (value >= 0) {
            any = true;
            bytes += static_cast<char>(0xC0 | ((value >> 8) & 0x3F));
            bytes += static_cast<char>(value & 0xFF);
        }
    if (!any) bytes += std::string(4, '\xFF');
    return bytes;
}

// SMPTE ST 2016-3 AFD and bar data: the AFD byte, two reserved bytes, then the bar data.
inline std::string St2016_Afd(std::uint8_t active_format, std::uint8_t aspect_ratio, const std::string& bar_data) {
    std::string bytes;
    bytes += static_cast<char>((active_format & 0xF) << 3 | (aspect_ratio & 1) << 2);
    bytes += std::string(2, '\0');
    return bytes + bar_data;
}

} // namespace trelvox_test
