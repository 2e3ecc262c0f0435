// ProRes writer for the tests: frames with the frame header of SMPTE RDD 36 (chosen header size, matrices, colour
// codes, creator), pictures with their headers and slice index tables, and the "ACLR" configuration atom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prores_writer {

// Writes the value most significant byte first; bytes above the requested width are dropped, so
// Be(0x12345, 2) gives 23 45.
inline std::string Be(std::uint64_t value, unsigned bytes) {
    std::string out;
    for (unsigned i = bytes; i-- > 0;)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The defaults agree with each other: 20 fixed header bytes and two 64-byte matrices make
// Header_Size 148. Write stores that field as given, so a frame with one matrix needs 84 here to
// match.
struct Frame {
    std::string Name = "icpf";
    std::uint16_t Header_Size = 148; // counted from the hdrSize field
    std::uint16_t Version = 0;
    std::string Creator = "Lavc";
    std::uint16_t Width = 352, Height = 288;
    std::uint8_t Chroma = 2, Frame_Type = 0;
    std::uint8_t Primaries = 2, Transfer = 2, Matrix = 2, Alpha = 0;
    bool Luma_Matrix = true, Chroma_Matrix = true;
    std::uint8_t Picture_Header_Size = 0x40;
    std::vector<std::uint16_t> Slices = {4, 4};
    std::string Tail;
};

inline std::string Picture(const Frame& f) {
    // The upper five bits hold the size in bytes and a remainder in the lower three rounds it up:
    // 0x40 gives 8, 0x41 gives 9.
    const std::size_t header = (f.Picture_Header_Size >> 3) + ((f.Picture_Header_Size & 7) ? 1 : 0);
    std::string slices;
    for (const std::uint16_t size : f.Slices)
        slices += Be(size, 2);
    std::string data;
    for (const std::uint16_t size : f.Slices)
        data += std::string(size, '\x33');
    // The picture size counts its own header, the slice table and the slice data: 8 + 4 + 8 = 20
    // with the defaults.
    const std::size_t total = header + slices.size() + data.size();
    std::string out = Be(f.Picture_Header_Size, 1) + Be(total, 4) + Be(f.Slices.size(), 2) + Be(0x22, 1);
    if (out.size() < header) out += std::string(header - out.size(), '\0');
    return out + slices + data;
}

// A name other than "icpf" gets no pictures, and its header is zero-filled up to Header_Size.
inline std::string Write(const Frame& f) {
    std::string header = Be(f.Header_Size, 2) + Be(f.Version, 2) + f.Creator + Be(f.Width, 2) + Be(f.Height, 2);
    if (f.Name == "icpf") {
        // Chroma takes the top two bits and the frame type bits 2 and 3.
        header += static_cast<char>((f.Chroma << 6) | (f.Frame_Type << 2));
        header += '\0';
        header += {static_cast<char>(f.Primaries), static_cast<char>(f.Transfer), static_cast<char>(f.Matrix)};
        header += static_cast<char>(f.Alpha & 0x0F);
        header += '\0';
        header += static_cast<char>((f.Luma_Matrix ? 2 : 0) | (f.Chroma_Matrix ? 1 : 0));
        if (f.Luma_Matrix) header += std::string(64, '\x04');
        if (f.Chroma_Matrix) header += std::string(64, '\x04');
    } else if (header.size() < f.Header_Size) {
        header += std::string(f.Header_Size - header.size(), '\0');
    }
    std::string body;
    if (f.Name == "icpf")
        for (int picture = 0; picture < (f.Frame_Type == 0 ? 1 : 2); ++picture)
            body += Picture(f);
    const std::string frame = f.Name + header + body + f.Tail;
    // The leading size counts its own four bytes.
    return Be(frame.size() + 4, 4) + frame;
}

inline std::string Aclr(std::uint32_t size, std::uint8_t range) {
    // The fixed part is 24 bytes; a larger size is filled with zeros.
    std::string out = Be(size, 4) + "ACLR" + "ACLR" + "nclc" + std::string(3, '\0') + static_cast<char>(range) +
                      std::string(4, '\0');
    if (out.size() < size) out += std::string(size - out.size(), '\0');
    return out;
}

} // namespace prores_writer
