// Immersive Audio Bitstream writer for the tests (SMPTE ST 2098-2 as wrapped in MXF): Plex codes (byte form and
// bit form, with as many escapes as asked), IA elements, the IAFrame header, Bed Definitions, Bed Remaps, Object
// Definitions and Audio Data PCM elements, and the MXF wrapper (preamble, then the IA frame). Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iab_writer {

// Plex(8) on a byte boundary: escapes 0 (one byte), 1 (0xFF, two bytes) or 2 (0xFF 0xFFFF, four bytes).
inline std::string Plex8(std::uint32_t value, unsigned escapes = 0) {
    if (escapes == 0 && value >= 0xFF) escapes = value >= 0xFFFF ? 2 : 1;
    std::string out;
    if (escapes == 0) return std::string(1, static_cast<char>(value));
    out += '\xFF';
    if (escapes == 1) return out + static_cast<char>(value >> 8) + static_cast<char>(value);
    out += "\xFF\xFF";
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
    return out;
}

// Plex(n) in bits: each escape is n bits of ones, n doubling, up to 32.
inline void Plex(bit_writer::Bit_Writer& w, unsigned bits, std::uint32_t value, unsigned escapes = 0) {
    while (escapes == 0 && bits < 32 && value >= (1u << bits) - 1) {
        w.Put((1u << bits) - 1, bits);
        bits *= 2;
    }
    for (unsigned e = 0; e < escapes; ++e) {
        w.Put(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1, bits);
        bits *= 2;
    }
    w.Put(value, bits);
}

inline std::string Bytes_Of(const bit_writer::Bit_Writer& w) {
    return std::string(w.Data.begin(), w.Data.end());
}

inline std::string Element(std::uint32_t id, const std::string& body, unsigned id_escapes = 0) {
    return Plex8(id, id_escapes) + Plex8(static_cast<std::uint32_t>(body.size())) + body;
}

// An IAFrame element: Version, then the codes, MaxRendered, SubElementCount and the sub-elements.
inline std::string Frame(const std::vector<std::string>& elements, std::uint8_t frame_rate = 0,
                         std::uint8_t sample_rate = 0, std::uint8_t bit_depth = 1, std::uint8_t version = 1) {
    std::string body(1, static_cast<char>(version));
    body += static_cast<char>((sample_rate << 6) | (bit_depth << 4) | frame_rate);
    body += Plex8(0) + Plex8(static_cast<std::uint32_t>(elements.size()));
    for (const std::string& element : elements)
        body += element;
    return Element(0x08, body);
}

// A Bed Definition of the channel identifiers; count_escapes forces the escaped form of ChannelCount, and
// declared_count (when not 0) replaces the count written.
inline std::string Bed(const std::vector<std::uint32_t>& channels, unsigned count_escapes = 0,
                       std::uint32_t declared_count = 0, const std::string& sub_elements = "") {
    bit_writer::Bit_Writer w;
    w.Flag(false); // ConditionalBed
    Plex(w, 4, declared_count ? declared_count : static_cast<std::uint32_t>(channels.size()), count_escapes);
    for (const std::uint32_t id : channels) {
        Plex(w, 4, id);
        Plex(w, 8, 1); // AudioDataID
        w.Put(0, 2);   // ChannelGainPrefix
        w.Flag(false); // ChannelDecorInfoExists
    }
    w.Put(0x180, 10);
    w.Align();
    return Element(0x10,
                   Plex8(1) + Bytes_Of(w) + std::string(1, '\0') + Plex8(sub_elements.empty() ? 0 : 1) + sub_elements);
}

// An Object Definition with one pan sub-block of information, the others empty.
inline std::string Object(unsigned pan_sub_blocks = 8) {
    bit_writer::Bit_Writer w;
    w.Flag(false); // ConditionalObject
    w.Flag(false); // "0"
    for (unsigned i = 0; i < pan_sub_blocks; ++i) {
        if (i) {
            w.Flag(false); // PanInfoExists
            continue;
        }
        w.Put(0, 2); // ObjectGainPrefix
        w.Put(1, 3); // b001
        w.Put(0x4000, 16);
        w.Put(0x4000, 16);
        w.Put(0, 16);
        w.Flag(false); // ObjectSnap
        w.Flag(false); // ObjectZoneControl
        w.Put(1, 2);   // ObjectSpreadMode: no spread field
        w.Put(0, 4);
        w.Put(0, 2); // ObjectDecorCoefPrefix
    }
    w.Align();
    return Element(0x40, Plex8(2) + Plex8(3) + Bytes_Of(w) + std::string(1, '\0') + Plex8(0));
}

inline std::string Pcm(const std::string& samples = std::string(8, '\0')) {
    return Element(0x400, Plex8(3) + samples);
}

// The MXF wrapper: PreambleTag 1, an empty preamble, IAFrameTag 2 and the frame; frame_length (when not 0) replaces
// the length written.
inline std::string Wrapped(const std::string& frame, std::uint32_t frame_length = 0, std::uint8_t preamble_tag = 1) {
    const std::uint32_t length = frame_length ? frame_length : static_cast<std::uint32_t>(frame.size());
    std::string out(1, static_cast<char>(preamble_tag));
    out += std::string(4, '\0');
    out += '\x02';
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(length >> shift);
    return out + frame;
}

} // namespace iab_writer
