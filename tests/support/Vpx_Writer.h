// VP8 and VP9 writer for the tests: the VP8 frame tag and key frame header (RFC 6386, 9.1), the VP9 uncompressed
// header (VP9 bitstream specification, 6.2), the MP4 "vpcC" record and the Matroska VP9 feature list.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>

namespace vpx_writer {

// A VP8 frame: the 3-byte tag, and for a key frame the start code, width and height (little-endian, with their
// scaling bits), then a few bytes of data.
inline std::string Vp8_Frame(bool key, std::uint16_t width = 352, std::uint16_t height = 288,
                             std::uint32_t start_code = 0x9D012A) {
    const std::uint32_t tag = (key ? 0 : 1) | (1u << 4) | (100u << 5);
    std::string out = {static_cast<char>(tag), static_cast<char>(tag >> 8), static_cast<char>(tag >> 16)};
    if (key) {
        out += {static_cast<char>(start_code >> 16), static_cast<char>(start_code >> 8), static_cast<char>(start_code)};
        out += {static_cast<char>(width), static_cast<char>(width >> 8), static_cast<char>(height),
                static_cast<char>(height >> 8)};
    }
    return out + std::string(8, '\x11');
}

struct Vp9_Header {
    std::uint32_t Frame_Marker = 2;
    unsigned Profile = 0;
    bool Show_Existing = false;
    bool Inter = false;
    bool Show_Frame = true;
    bool Error_Resilient = false;
    bool Intra_Only = false;
    std::uint32_t Sync_Code = 0x498342;
    bool Twelve_Bits = false;
    unsigned Colour_Space = 2;
    bool Full_Range = false;
    bool Subsampling_X = true, Subsampling_Y = true;
    std::uint16_t Width_Minus1 = 351, Height_Minus1 = 287;
    bool Scaling = false;
    std::uint16_t Render_Width_Minus1 = 0, Render_Height_Minus1 = 0;
};

inline std::string Vp9_Frame(const Vp9_Header& h) {
    bit_writer::Bit_Writer w;
    w.Put(h.Frame_Marker, 2);
    w.Put(h.Profile & 1, 1);
    w.Put((h.Profile >> 1) & 1, 1);
    if (h.Profile == 3) w.Put(0, 1);
    w.Flag(h.Show_Existing);
    if (h.Show_Existing) {
        w.Put(0, 3);
    } else {
        w.Flag(h.Inter);
        w.Flag(h.Show_Frame);
        w.Flag(h.Error_Resilient);
        const auto colour = [&] {
            if (h.Profile >= 2) w.Flag(h.Twelve_Bits);
            w.Put(h.Colour_Space, 3);
            if (h.Colour_Space != 7) {
                w.Flag(h.Full_Range);
                if (h.Profile == 1 || h.Profile == 3) {
                    w.Flag(h.Subsampling_X);
                    w.Flag(h.Subsampling_Y);
                    w.Put(0, 1);
                }
            } else {
                w.Put(0, 1);
            }
        };
        const auto size = [&] {
            w.Put(h.Width_Minus1, 16);
            w.Put(h.Height_Minus1, 16);
            w.Flag(h.Scaling);
            if (h.Scaling) {
                w.Put(h.Render_Width_Minus1, 16);
                w.Put(h.Render_Height_Minus1, 16);
            }
        };
        if (!h.Inter) {
            w.Put(h.Sync_Code, 24);
            colour();
            size();
        } else {
            if (!h.Show_Frame) w.Flag(h.Intra_Only);
            if (!h.Error_Resilient) w.Put(0, 2);
            if (h.Intra_Only) {
                w.Put(h.Sync_Code, 24);
                if (h.Profile > 0) colour();
                w.Put(0xFF, 8);
                size();
            }
        }
    }
    w.Put(0x5A5A, 16);
    w.Align();
    return std::string(w.Data.begin(), w.Data.end());
}

// The body of a "vpcC" box after its version and flags.
inline std::string Vpcc(std::uint8_t profile, std::uint8_t level, unsigned bit_depth, unsigned chroma, bool full_range,
                        std::uint8_t primaries, std::uint8_t transfer, std::uint8_t matrix) {
    std::string out = {static_cast<char>(profile), static_cast<char>(level),
                       static_cast<char>((bit_depth << 4) | (chroma << 1) | (full_range ? 1 : 0)),
                       static_cast<char>(primaries), static_cast<char>(transfer), static_cast<char>(matrix)};
    return out + std::string(2, '\0');
}

// One feature of the Matroska list: ID, size, value bytes.
inline std::string Feature(std::uint8_t id, const std::string& value) {
    return std::string(1, static_cast<char>(id)) + static_cast<char>(value.size()) + value;
}

} // namespace vpx_writer
