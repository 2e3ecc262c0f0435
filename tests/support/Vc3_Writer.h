// VC-3 writer of our own for the tests (SMPTE ST 2019-1): header-only frames of any compression ID, sized by the
// caller (the parser's table gives the size of a known ID), with the coding controls, the image geometry, a time
// code and Nexio user data chosen; the payload is zero bytes. Header-only.
#pragma once

#include <cstdint>
#include <string>

namespace vc3_writer {

struct Frame_Values {
    std::uint32_t Compression_Id = 1238;
    std::uint32_t Header_Size = 640;
    std::uint8_t Header_Version = 3;
    std::uint8_t Field_Frame_Count = 1; // FFC
    bool Variable_Bit_Rate = false;
    bool Alpha = false;
    std::uint16_t Active_Lines = 1080;
    std::uint16_t Samples_Per_Line = 1920;
    std::uint16_t Par_C = 0;
    std::uint16_t Par_N = 0;
    std::uint8_t Bit_Depth_Code = 1;
    bool Interlaced = false;
    std::uint8_t Sub_Sampling = 0;
    bool Rgb = false;
    // Time code: byte 48 as written, then the 8 bytes (binary groups in the high nibbles).
    std::uint8_t Time_Code_Flags = 0;
    std::string Time_Code; // 8 bytes when given
    std::uint8_t User_Data_Label = 0;
    std::string User_Data;  // up to 260 bytes
    std::uint32_t Size = 0; // the frame's size; 0: the header and 4 bytes
};

// The 8 time-code bytes of a time code (SMPTE 12M, binary groups 0).
inline std::string Time_Code_Bytes(int hours, int minutes, int seconds, int frames, bool drop_frame) {
    std::string bytes(8, '\0');
    bytes[0] = static_cast<char>(frames % 10);
    bytes[1] = static_cast<char>((drop_frame ? 0x04 : 0) | (frames / 10));
    bytes[2] = static_cast<char>(seconds % 10);
    bytes[3] = static_cast<char>(seconds / 10);
    bytes[4] = static_cast<char>(minutes % 10);
    bytes[5] = static_cast<char>(minutes / 10);
    bytes[6] = static_cast<char>(hours % 10);
    bytes[7] = static_cast<char>(hours / 10);
    return bytes;
}

inline std::string Frame(const Frame_Values& v) {
    const std::uint32_t size = v.Size != 0 ? v.Size : v.Header_Size + 4;
    std::string f(size < 400 ? 400 : size, '\0');
    const auto put16 = [&](std::size_t at, std::uint32_t value) {
        f[at] = static_cast<char>(value >> 8);
        f[at + 1] = static_cast<char>(value);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        put16(at, value >> 16);
        put16(at + 2, value & 0xFFFF);
    };
    put32(0, v.Header_Size);
    f[4] = static_cast<char>(v.Header_Version);
    f[5] = static_cast<char>((v.Variable_Bit_Rate ? 0x10 : 0) | (v.Field_Frame_Count & 3));
    f[6] = static_cast<char>(0x80);
    f[7] = static_cast<char>(0xA0 | (v.Alpha ? 1 : 0));
    put16(24, v.Active_Lines);
    put16(26, v.Samples_Per_Line);
    f[28] = static_cast<char>(((v.Par_C >> 8) & 3) << 2 | ((v.Par_N >> 8) & 3));
    f[31] = static_cast<char>(v.Par_C & 0xFF);
    f[32] = static_cast<char>(v.Par_N & 0xFF);
    f[33] = static_cast<char>((v.Bit_Depth_Code & 7) << 5 | 0x18);
    f[34] = static_cast<char>(0x88 | (v.Interlaced ? 0x04 : 0));
    put32(40, v.Compression_Id);
    f[44] = static_cast<char>((v.Interlaced ? 0 : 0x80) | (v.Sub_Sampling & 3) << 5 | (v.Rgb ? 1 : 0));
    f[48] = static_cast<char>(v.Time_Code_Flags);
    for (std::size_t k = 0; k < v.Time_Code.size() && k < 8; ++k)
        f[49 + k] = v.Time_Code[k];
    f[95] = static_cast<char>(v.User_Data_Label << 4 | 1);
    for (std::size_t k = 0; k < v.User_Data.size() && k < 260; ++k)
        f[96 + k] = v.User_Data[k];
    f.resize(size);
    return f;
}

// Nexio user data carrying a caption distribution packet: 186 private bytes, the packet (0x96 0x69 ...), padded to
// 260 bytes.
inline std::string Nexio_User_Data(bool with_identifier = true) {
    std::string data(186, '\x11');
    std::string packet = with_identifier ? std::string("\x96\x69", 2) : std::string("\x12\x34", 2);
    packet += std::string(71, '\x22');
    data += packet;
    data += '\x33';
    return data;
}

} // namespace vc3_writer
