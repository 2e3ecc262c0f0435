// APV writer of our own: access units of primitive bitstream units (frames with their frame header and tiles,
// access unit information, metadata, filler) and the APVDecoderConfigurationRecord. Header-only: used by the tests
// and the fuzz seeds.
#pragma once

#include "Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace apv_writer {

using Bit_Writer = bit_writer::Bit_Writer;

inline void Put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct Frame {
    unsigned Profile = 33, Level = 123, Band = 2;
    unsigned Width = 1920, Height = 1080;
    unsigned Chroma = 2, Depth_Minus8 = 2;
    bool Colour = false;
    unsigned Primaries = 1, Transfer = 1, Matrix = 1;
    bool Full_Range = false;
    unsigned Tile_Width = 120, Tile_Height = 68; // in macroblocks
    unsigned Tiles = 1;                         // tiles written after the header
};

inline unsigned Components(unsigned chroma) {
    return chroma == 0 ? 1 : chroma == 2 || chroma == 3 ? 3 : chroma == 4 ? 4 : 0;
}

inline void Put_Frame_Info(Bit_Writer& bits, const Frame& f) {
    bits.Put(f.Profile, 8);
    bits.Put(f.Level, 8);
    bits.Put(f.Band, 3);
    bits.Put(0, 5);
    bits.Put(f.Width, 24);
    bits.Put(f.Height, 24);
    bits.Put(f.Chroma, 4);
    bits.Put(f.Depth_Minus8, 4);
    bits.Put(0, 8); // capture_time_distance
    bits.Put(0, 8);
}

// A PBU: pbu_size, pbu_type, group_id, reserved, payload.
inline std::string Pbu(unsigned type, const std::string& payload) {
    std::string out;
    Put32(out, static_cast<std::uint32_t>(payload.size() + 4));
    out += static_cast<char>(type);
    out += std::string("\x00\x01\x00", 3);
    return out + payload;
}

inline std::string Tile(unsigned components) {
    std::string header;
    const unsigned header_size = 2 + 2 + 4 * components + components + 1;
    header += static_cast<char>(header_size >> 8);
    header += static_cast<char>(header_size);
    header += std::string(2, '\0');
    for (unsigned c = 0; c < components; ++c)
        Put32(header, 3);
    header += std::string(components, '\x20');
    header += '\0';
    header += std::string(3 * components, '\x55');
    std::string out;
    Put32(out, static_cast<std::uint32_t>(header.size()));
    return out + header;
}

inline std::string Frame_Pbu(const Frame& f, unsigned type = 1) {
    Bit_Writer bits;
    Put_Frame_Info(bits, f);
    bits.Put(0, 8);
    bits.Put(f.Colour, 1);
    if (f.Colour) {
        bits.Put(f.Primaries, 8);
        bits.Put(f.Transfer, 8);
        bits.Put(f.Matrix, 8);
        bits.Put(f.Full_Range, 1);
    }
    const unsigned components = Components(f.Chroma);
    if (components) {
        bits.Put(0, 1); // use_q_matrix
        bits.Put(f.Tile_Width, 20);
        bits.Put(f.Tile_Height, 20);
        bits.Put(0, 1); // tile_size_present_in_fh_flag
        bits.Put(0, 8);
        bits.Align();
    }
    bits.Align();
    std::string payload = Text(bits.Data);
    for (unsigned t = 0; t < f.Tiles; ++t)
        payload += Tile(components);
    return Pbu(type, payload);
}

// Metadata payloads (type, bytes) in one metadata PBU.
inline std::string Metadata_Pbu(const std::vector<std::pair<unsigned, std::string>>& payloads) {
    std::string body;
    for (const auto& [type, bytes] : payloads) {
        body += static_cast<char>(type);
        body += static_cast<char>(bytes.size());
        body += bytes;
    }
    std::string out;
    Put32(out, static_cast<std::uint32_t>(body.size()));
    return Pbu(66, out + body);
}

// SMPTE ST 2086 in its standard units: primaries G, B, R (x, y), white point, max and min luminance.
inline std::string Mdcv(std::uint32_t max_luminance = 10000000, std::uint32_t min_luminance = 50) {
    std::string out;
    const std::uint16_t values[] = {13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450};
    for (const std::uint16_t value : values) {
        out += static_cast<char>(value >> 8);
        out += static_cast<char>(value);
    }
    Put32(out, max_luminance);
    Put32(out, min_luminance);
    return out;
}

inline std::string Access_Unit(const std::vector<std::string>& pbus) {
    std::string au = "aPv1";
    for (const std::string& pbu : pbus)
        au += pbu;
    std::string out;
    Put32(out, static_cast<std::uint32_t>(au.size()));
    return out + au;
}

// The APVDecoderConfigurationRecord with one entry holding one frame info.
inline std::string Config_Record(const Frame& f) {
    std::string out = std::string("\x01\x01\x01\x01", 4); // version, one entry, pbu_type 1, one frame info
    out += static_cast<char>(f.Colour ? 2 : 0);
    out += static_cast<char>(f.Profile);
    out += static_cast<char>(f.Level);
    out += static_cast<char>(f.Band);
    Put32(out, f.Width);
    Put32(out, f.Height);
    out += static_cast<char>(f.Chroma << 4 | f.Depth_Minus8);
    out += '\0';
    if (f.Colour) {
        out += static_cast<char>(f.Primaries);
        out += static_cast<char>(f.Transfer);
        out += static_cast<char>(f.Matrix);
        out += static_cast<char>(f.Full_Range ? 0x80 : 0);
    }
    return out;
}

} // namespace apv_writer
