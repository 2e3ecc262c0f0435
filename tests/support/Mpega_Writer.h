// Bytes of MPEG audio streams and of the tags around audio files, for the tests of what ffmpeg does not write:
// frames of any header, Xing/Info headers with a LAME extension of chosen fields, VBRI headers with tables,
// encoder strings, Surround blocks, ID3v2, APE (with and without header), Lyrics3, Lyrics3 v2 and ID3v1 tags, and
// FLAC STREAMINFO blocks.
#pragma once

#include <cstdint>
#include <string>

namespace mpega_writer {

inline void Put_Be(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void Put_Le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Header {
    std::uint8_t Version_Id = 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    std::uint8_t Layer = 1;      // 1 Layer III, 2 Layer II, 3 Layer I
    std::uint8_t Bitrate_Index = 9;
    std::uint8_t Sampling_Index = 0;
    std::uint8_t Padding = 0;
    std::uint8_t Mode = 3; // single channel
    bool Crc = false;
};

inline std::string Header_Bytes(const Header& h) {
    std::string out;
    out += static_cast<char>(0xFF);
    out += static_cast<char>(0xE0 | h.Version_Id << 3 | h.Layer << 1 | (h.Crc ? 0 : 1));
    out += static_cast<char>(h.Bitrate_Index << 4 | h.Sampling_Index << 2 | h.Padding << 1);
    out += static_cast<char>(h.Mode << 6);
    return out;
}

// The frame length of ISO/IEC 11172-3 for the MPEG-1 and MPEG-2 tables this writer uses.
inline std::size_t Frame_Length(const Header& h) {
    static const int v1[3][16] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                  {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
    static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int rate = rates[h.Version_Id][h.Sampling_Index];
    const int kbps = h.Version_Id == 3 ? v1[3 - h.Layer][h.Bitrate_Index] : v2[h.Bitrate_Index];
    if (h.Layer == 3) return 4 * (12 * kbps * 1000 / rate + h.Padding);
    const int coefficient = h.Layer == 1 && h.Version_Id != 3 ? 72 : 144;
    return coefficient * kbps * 1000 / rate + h.Padding;
}

// A whole frame; the body is filled with the byte given (not zero, so that no zero run follows a frame), with
// content copied at the start of the body.
inline std::string Frame(const Header& h, const std::string& body_start = {}, char fill = 0x11) {
    std::string out = Header_Bytes(h);
    const std::size_t length = Frame_Length(h);
    out += body_start.substr(0, length - 4);
    out.resize(length, fill);
    return out;
}

inline std::string Frames(const Header& h, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += Frame(h);
    return out;
}

// The LAME extension after the Xing fields (36 bytes).
struct Lame {
    std::string Name = "LAME3.100";
    std::uint8_t Revision = 0;
    std::uint8_t Method = 4;
    std::uint8_t Lowpass = 195;
    std::uint8_t Bit_Rate = 32;
    std::uint16_t Delay = 576;
    std::uint16_t Padding = 1152;
    std::uint8_t Stereo_Mode = 3;
    std::uint16_t Preset = 0;
};

inline std::string Lame_Bytes(const Lame& l) {
    std::string out = l.Name;
    out.resize(9, ' ');
    out += static_cast<char>(l.Revision << 4 | l.Method);
    out += static_cast<char>(l.Lowpass);
    Put_Be(out, 0, 4); // peak
    Put_Be(out, 0, 4); // replay gains
    out += '\0';       // encoding flags
    out += static_cast<char>(l.Bit_Rate);
    Put_Be(out, static_cast<std::uint64_t>(l.Delay) << 12 | l.Padding, 3);
    out += static_cast<char>(l.Stereo_Mode << 2);
    out += '\0'; // MP3 gain
    Put_Be(out, l.Preset, 2);
    Put_Be(out, 0, 4); // music length
    Put_Be(out, 0, 4); // CRCs
    return out;
}

// The body of a Xing or Info frame: side information of zeros, the tag, the flags and fields. Without a LAME
// extension, flags bit 4 is clear.
inline std::string Xing_Body(const Header& h, const char* tag, std::uint32_t flags, std::uint32_t frame_count,
                             std::uint32_t file_size, std::uint32_t scale, const Lame* lame) {
    const std::size_t side = h.Version_Id == 3 ? (h.Mode == 3 ? 17 : 32) : (h.Mode == 3 ? 9 : 17);
    std::string out(side, '\0');
    out += tag;
    Put_Be(out, flags, 4);
    if (flags & 1) Put_Be(out, frame_count, 4);
    if (flags & 2) Put_Be(out, file_size, 4);
    if (flags & 4) out += std::string(100, '\0');
    if (flags & 8) Put_Be(out, scale, 4);
    if (lame) out += Lame_Bytes(*lame);
    return out;
}

inline std::string Vbri_Body(std::uint32_t stream_bytes, std::uint32_t stream_frames, std::uint16_t table_size,
                             std::uint16_t entry_bytes, std::size_t entries_written) {
    std::string out(32, '\0');
    out += "VBRI";
    Put_Be(out, 1, 2);  // version
    Put_Be(out, 0, 2);  // delay
    Put_Be(out, 75, 2); // quality
    Put_Be(out, stream_bytes, 4);
    Put_Be(out, stream_frames, 4);
    Put_Be(out, table_size, 2);
    Put_Be(out, 1, 2); // scale
    Put_Be(out, entry_bytes, 2);
    Put_Be(out, 1, 2); // frames per entry
    for (std::size_t i = 0; i < entries_written * entry_bytes; ++i)
        out += static_cast<char>(i & 0x7F);
    return out;
}

// ---- Tags ----

inline std::string Id3v2(std::size_t payload_size) {
    std::string out = "ID3";
    out += '\x03';
    out += '\0';
    out += '\0';
    const std::size_t s = payload_size;
    out += static_cast<char>((s >> 21) & 0x7F);
    out += static_cast<char>((s >> 14) & 0x7F);
    out += static_cast<char>((s >> 7) & 0x7F);
    out += static_cast<char>(s & 0x7F);
    out += std::string(payload_size, '\0');
    return out;
}

// An APE tag of the items' size: with a header (version 2000) or only its footer (version 1000).
inline std::string Ape(std::size_t items_size, bool with_header) {
    const std::uint32_t version = with_header ? 2000 : 1000;
    const auto head = [&](bool footer) {
        std::string out = "APETAGEX";
        Put_Le(out, version, 4);
        Put_Le(out, items_size + 32, 4);
        Put_Le(out, 1, 4);
        Put_Le(out, footer ? 0x80000000u : 0xA0000000u, 4);
        out += std::string(8, '\0');
        return out;
    };
    std::string out;
    if (with_header) out += head(false);
    out += std::string(items_size, 'a');
    out += head(true);
    return out;
}

inline std::string Lyrics3v2(std::size_t text_size) {
    std::string out = "LYRICSBEGIN";
    out += "IND00002"
           "11";
    out += std::string(text_size, 'l');
    const std::size_t size = out.size();
    std::string digits = std::to_string(size);
    out += std::string(6 - digits.size(), '0') + digits;
    out += "LYRICS200";
    return out;
}

inline std::string Lyrics3(std::size_t text_size) {
    return "LYRICSBEGIN" + std::string(text_size, 'l') + "LYRICSEND";
}

inline std::string Id3v1(const std::string& title) {
    std::string out = "TAG" + title;
    out.resize(128, '\0');
    return out;
}

// A FLAC STREAMINFO block (with its 4-byte block header).
inline std::string Flac_StreamInfo(std::uint32_t frame_min, std::uint32_t frame_max, std::uint32_t rate,
                                   std::uint8_t channels, std::uint8_t bits, std::uint64_t samples,
                                   const std::string& md5, bool last) {
    std::string out;
    out += static_cast<char>(last ? 0x80 : 0x00);
    Put_Be(out, 34, 3);
    Put_Be(out, 4096, 2);
    Put_Be(out, 4096, 2);
    Put_Be(out, frame_min, 3);
    Put_Be(out, frame_max, 3);
    const std::uint64_t packed = static_cast<std::uint64_t>(rate) << 44 |
                                 static_cast<std::uint64_t>(channels - 1) << 41 |
                                 static_cast<std::uint64_t>(bits - 1) << 36 | (samples & 0xFFFFFFFFFull);
    Put_Be(out, packed, 8);
    std::string digest = md5;
    digest.resize(16, '\0');
    out += digest;
    return out;
}

} // namespace mpega_writer
