// A small writer of PNG pieces for the tests: big-endian numbers, chunks with a CRC of zero (the parser does not check
// it), the signature, a 1 x 1 or chosen IHDR, an empty image, and zlib streams for the compressed text chunks.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace png_writer {

inline std::string Be16(unsigned value) {
    return std::string{static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

inline std::string Be32(std::uint32_t value) {
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

inline std::string Chunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + std::string(4, '\0');
}

inline const std::string Signature("\x89PNG\r\n\x1A\n", 8);

inline std::string Ihdr(std::uint32_t width = 64, std::uint32_t height = 48, std::uint8_t depth = 8,
                        std::uint8_t colour = 2) {
    return Chunk("IHDR", Be32(width) + Be32(height) +
                             std::string{static_cast<char>(depth), static_cast<char>(colour), 0, 0, 0});
}

// The image data of an empty zlib stream, and the end.
inline const std::string Idat = Chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
inline const std::string Iend = Chunk("IEND", "");

inline std::string Deflate(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

} // namespace png_writer
