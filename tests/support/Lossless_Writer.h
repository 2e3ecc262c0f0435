// Bytes of the lossless and tagged audio files that no Debian tool writes: Monkey's Audio headers of both layouts,
// raw ALS headers, Musepack SV7 headers and SV8 packets, TAK metadata blocks, LA, RK Audio, True Audio and OpenMG
// headers, and WavPack blocks (file and Matroska forms) with chosen flags and sub-blocks.
#pragma once

#include "support/Mpega_Writer.h"

#include <cstdint>
#include <string>

namespace lossless_writer {

using mpega_writer::Put_Be;
using mpega_writer::Put_Le;

// ---- Monkey's Audio ----

struct Ape_Header {
    std::string Identifier = "MAC ";
    // Version alone picks the layout: 3980 and above gets the new one, anything below the old one.
    // The number is the release times 1000, so 3990 stands for 3.99.
    std::uint16_t Version = 3990;
    std::uint16_t Level = 2000;
    std::uint16_t Flags = 0;
    std::uint32_t Blocks_Per_Frame = 73728; // new layout only
    // The last frame has its own length, so the stream lasts (Total_Frames - 1) * frame length +
    // Final_Frame_Blocks. With the defaults that is 44100 blocks, one second at the default rate.
    std::uint32_t Final_Frame_Blocks = 44100;
    std::uint32_t Total_Frames = 1;
    std::uint16_t Bits = 16; // new layout only
    std::uint16_t Channels = 2;
    std::uint32_t Rate = 44100;
    std::uint32_t Seek_Elements = 0; // old layout only
};

inline std::string Ape_Bytes(const Ape_Header& h) {
    std::string out = h.Identifier;
    Put_Le(out, h.Version, 2);
    if (h.Version >= 3980) {
        // Two padding bytes and seven zero words follow the version, then 16 filler bytes where
        // the MD5 goes. With the identifier and version this makes a 52-byte descriptor, so Level
        // is at offset 52.
        Put_Le(out, 0, 2);
        for (int k = 0; k < 7; ++k)
            Put_Le(out, 0, 4);
        out += std::string(16, '\x5A');
        Put_Le(out, h.Level, 2);
        Put_Le(out, h.Flags, 2);
        Put_Le(out, h.Blocks_Per_Frame, 4);
        Put_Le(out, h.Final_Frame_Blocks, 4);
        Put_Le(out, h.Total_Frames, 4);
        Put_Le(out, h.Bits, 2);
        Put_Le(out, h.Channels, 2);
        Put_Le(out, h.Rate, 4);
    } else {
        Put_Le(out, h.Level, 2);
        Put_Le(out, h.Flags, 2);
        Put_Le(out, h.Channels, 2);
        Put_Le(out, h.Rate, 4);
        // This length of a stored WAV header matches the 44 filler bytes added below when flag
        // 0x20 is clear.
        Put_Le(out, 44, 4);
        Put_Le(out, 0, 4);
        Put_Le(out, h.Total_Frames, 4);
        Put_Le(out, h.Final_Frame_Blocks, 4);
        Put_Le(out, 0, 4);
        Put_Le(out, h.Seek_Elements, 4);
        if (!(h.Flags & 0x20)) out += std::string(44, 'R');
        // One 4-byte filler entry per seek element. The cast widens the count before the product
        // where size_t has 64 bits.
        out += std::string(4 * static_cast<std::size_t>(h.Seek_Elements), 'S');
    }
    return out;
}

// ---- MPEG-4 ALS ----

inline std::string Als_Bytes(std::uint32_t rate, std::uint32_t samples, std::uint16_t channels_minus_1,
                             std::uint8_t bits_code) {
    // The explicit length keeps the zero byte in the identifier; without it the string would end
    // after "ALS".
    std::string out("ALS\0", 4);
    Put_Be(out, rate, 4);
    Put_Be(out, samples, 4);
    Put_Be(out, channels_minus_1, 2);
    // The code takes bits 2 to 4, so it has to be below 8: code 1 gives the byte 0x04.
    out += static_cast<char>(bits_code << 2);
    return out;
}

// ---- Musepack ----

inline std::string Mpc_Sv7_Bytes(std::uint32_t frame_count, std::uint8_t profile, std::uint8_t frequency,
                                 std::uint8_t encoder) {
    std::string out = "MP+";
    out += '\x07';
    Put_Le(out, frame_count, 4);
    Put_Le(out, 0, 2);
    // Both values share a byte, so frequency must stay below 16: profile 10 with frequency 0 gives
    // 0xA0.
    out += static_cast<char>(profile << 4 | frequency);
    out += '\0';
    Put_Le(out, 0, 8);
    Put_Le(out, 0, 4);
    out += static_cast<char>(encoder);
    return out;
}

// An SV8 packet: the key, the size (which counts the header) as a variable-size number, the payload.
inline std::string Mpc_Sv8_Packet(const char* key, const std::string& payload) {
    // Starts from a two-character key and one size byte; a total above 127 needs a second size
    // byte, which counts itself. A payload of 124 bytes gives 127, written 7F; 125 gives 128,
    // raised to 129 and written 81 01. Two size bytes hold at most 16383, so the payload may not
    // exceed 16379 bytes.
    std::uint64_t size = 2 + 1 + payload.size();
    if (size > 0x7F) ++size;
    std::string out = key;
    if (size > 0x7F) out += static_cast<char>(0x80 | size >> 7);
    out += static_cast<char>(size & 0x7F);
    return out + payload;
}

inline std::string Mpc_Sv8_Stream_Header(std::uint8_t samples, std::uint8_t frequency) {
    std::string out(4, '\0');
    out += '\x08';
    // Written as a one-byte variable-size number, so it has to be below 0x80, the continuation
    // bit.
    out += static_cast<char>(samples);
    out += '\0';
    // The frequency index fills the top three bits and has to be below 8: 1 gives 0x20.
    out += static_cast<char>(frequency << 5);
    out += '\x10';
    return out;
}

// ---- TAK ----

inline std::string Tak_Block(std::uint8_t type, const std::string& payload) {
    std::string out;
    out += static_cast<char>(type);
    Put_Le(out, payload.size(), 3);
    return out + payload;
}

inline std::string Tak_Stream_Info(std::uint64_t samples, std::uint32_t rate_field, bool stereo,
                                   std::uint8_t sample_size) {
    std::string out(1, '\0');
    // The sample count does not start on a byte boundary: its two low bits end this byte and the
    // next 32 follow in four bytes. 44101 gives 0x40 here, then 11025. Counts must stay below
    // 2^34.
    out += static_cast<char>((samples & 3) << 6);
    Put_Le(out, samples >> 2, 4);
    // The three bytes go in as given, so the caller does any packing of the rate with its
    // neighbouring bits.
    Put_Le(out, rate_field, 3);
    out += static_cast<char>((stereo ? 0x08 : 0) | (sample_size & 3) << 1);
    Put_Le(out, 0, 3);
    return out;
}

inline std::string Tak_Encoder_Info(std::uint8_t major, std::uint8_t minor, std::uint8_t revision,
                                    std::uint8_t preset_high, std::uint8_t preset_low) {
    std::string out;
    // Lowest part first, as a little-endian 24-bit number: 2.3.0 becomes 00 03 02.
    out += static_cast<char>(revision);
    out += static_cast<char>(minor);
    out += static_cast<char>(major);
    out += static_cast<char>(preset_high << 4 | preset_low);
    return out;
}

// The 44-byte header of a PCM WAV file.
inline std::string Wav_Header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t data_size) {
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    Put_Le(out, 36 + data_size, 4);
    out += "WAVEfmt ";
    Put_Le(out, 16, 4);
    Put_Le(out, 1, 2);
    Put_Le(out, channels, 2);
    Put_Le(out, rate, 4);
    // Multiplying before dividing keeps the result exact: 44100 * 2 * 16 / 8 = 176400 bytes per
    // second.
    Put_Le(out, rate * channels * bits / 8, 4);
    Put_Le(out, channels * bits / 8, 2);
    Put_Le(out, bits, 2);
    out += "data";
    Put_Le(out, data_size, 4);
    return out;
}

// ---- LA, RK Audio, True Audio ----

inline std::string La_Bytes(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t samples) {
    std::string out = "LA04";
    // No channel factor here, so samples has to be the total over all channels for this to be the
    // PCM size. The product is 32 bits wide: at 16 bits, samples must stay below 2^28.
    Put_Le(out, samples * bits / 8, 4);
    out += "WAVE";
    Put_Le(out, 16, 4);
    out += "fmt ";
    Put_Le(out, 16, 4);
    Put_Le(out, 1, 2);
    Put_Le(out, channels, 2);
    Put_Le(out, rate, 4);
    Put_Le(out, rate * channels * bits / 8, 4);
    Put_Le(out, channels * bits / 8, 2);
    Put_Le(out, bits, 2);
    Put_Le(out, samples, 4);
    out += '\0';
    Put_Le(out, 0, 4);
    return out;
}

inline std::string Rkau_Bytes(char version, std::uint32_t source_bytes, std::uint32_t rate, std::uint8_t channels,
                              std::uint8_t bits, std::uint8_t quality) {
    std::string out = "RKA";
    // Appended as the character itself, with no conversion from a number.
    out += version;
    Put_Le(out, source_bytes, 4);
    Put_Le(out, rate, 4);
    out += static_cast<char>(channels);
    out += static_cast<char>(bits);
    out += static_cast<char>(quality);
    out += '\x01';
    return out;
}

inline std::string Tta_Bytes(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint32_t length) {
    std::string out = "TTA1";
    Put_Le(out, 1, 2);
    Put_Le(out, channels, 2);
    Put_Le(out, bits, 2);
    Put_Le(out, rate, 4);
    Put_Le(out, length, 4);
    // Takes the place of the header CRC, which is not computed.
    Put_Le(out, 0, 4);
    return out;
}

// ---- OpenMG ----

inline std::string OpenMG_Bytes(std::uint8_t coded_id, bool joint_stereo, std::uint8_t rate_code,
                                std::uint8_t channel_code, std::uint16_t frame_size, std::uint16_t size = 96) {
    std::string out = "EA3";
    out += '\x01';
    Put_Be(out, size, 2);
    // Brings the header to 32 bytes, so coded_id is at offset 32 and the packed parameters at 33
    // to 35.
    out += std::string(26, '\0');
    out += static_cast<char>(coded_id);
    const std::uint32_t bits =
        (joint_stereo ? 1u : 0u) << 16 | (rate_code & 7u) << 13 | (channel_code & 7u) << 10 | (frame_size & 0x3FFu);
    // Big-endian, with joint stereo at bit 16, the rate code at 13, the channel code at 10 and the
    // frame size below. Rate code 1, channel code 2 and frame size 47 without joint stereo give 00
    // 28 2F.
    Put_Be(out, bits, 3);
    // Only ever lengthens: a size below 36 is still written in the size field, but the 36 bytes
    // stay.
    if (out.size() < size) out.resize(size, '\0');
    return out;
}

// ---- WavPack ----

constexpr std::uint32_t Wv_Flag_16_Bits = 0x1;
constexpr std::uint32_t Wv_Flag_Mono = 0x4;
constexpr std::uint32_t Wv_Flag_Hybrid = 0x8;
// Initial and final mark the first and last block of a multichannel group; a mono or stereo stream
// sets both on each block.
constexpr std::uint32_t Wv_Flag_Initial = 0x800;
constexpr std::uint32_t Wv_Flag_Final = 0x1000;
constexpr std::uint32_t Wv_Flag_Dsd = 0x80000000u;

constexpr std::uint32_t Wv_Rate_Flags(std::uint32_t index) {
    // The sample rate index sits at bits 23 to 26 and must be below 16, or it spills into other
    // flags. Index 9, 44100 Hz, gives 0x04800000.
    return index << 23;
}

// A sub-block of the id with the data (padded to whole words, odd_size set for an odd length).
inline std::string Wv_Sub(std::uint8_t id, const std::string& data) {
    const std::size_t words = (data.size() + 1) / 2;
    const bool odd = data.size() % 2 != 0;
    std::string out;
    // The size counts 2-byte words, and 0x80 announces three size bytes instead of one. 510 data
    // bytes make 255 words and the short form; 511 make 256 words, the long form and the odd flag.
    // The mask keeps the id out of both flag bits.
    out += static_cast<char>((words > 0xFF ? 0x80 : 0) | (odd ? 0x40 : 0) | (id & 0x3F));
    if (words > 0xFF)
        Put_Le(out, words, 3);
    else
        out += static_cast<char>(words);
    out += data;
    if (odd) out += '\0';
    return out;
}

struct Wv_Block {
    std::uint16_t Version = 0x410;
    std::uint32_t Total = 44100;
    std::uint32_t Index = 0;
    std::uint32_t Samples = 22050;
    std::uint32_t Flags = Wv_Flag_16_Bits | Wv_Flag_Initial | Wv_Flag_Final | Wv_Rate_Flags(9);
    std::string Subs = Wv_Sub(0x0A, std::string(64, '\x33'));
};

inline std::string Wv_Block_Bytes(const Wv_Block& b) {
    std::string out = "wvpk";
    // The size leaves out the first 8 bytes of the 32-byte header, hence 24 plus the sub-blocks.
    Put_Le(out, 24 + b.Subs.size(), 4);
    Put_Le(out, b.Version, 2);
    out += '\0';
    out += '\0';
    Put_Le(out, b.Total, 4);
    Put_Le(out, b.Index, 4);
    Put_Le(out, b.Samples, 4);
    Put_Le(out, b.Flags, 4);
    Put_Le(out, 0, 4);
    return out + b.Subs;
}

// Consecutive blocks of samples each from index 0.
inline std::string Wv_Blocks(Wv_Block b, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) {
        // Replaces the index given; with 22050 samples the blocks start at 0, 22050, 44100. Total
        // stays as the caller set it, so it has to be matched to count there.
        b.Index = static_cast<std::uint32_t>(k) * b.Samples;
        out += Wv_Block_Bytes(b);
    }
    return out;
}

// A block of a Matroska frame: the first carries the frame's sample count; a block that is not both initial and
// final carries its size before its sub-blocks.
inline std::string Wv_Frame_Block(bool first, std::uint32_t samples, std::uint32_t flags, const std::string& subs) {
    std::string out;
    if (first) Put_Le(out, samples, 4);
    Put_Le(out, flags, 4);
    Put_Le(out, 0, 4);
    // Compares with both bits together, since a block with just one of them belongs to a group and
    // needs its size to find the next.
    if ((flags & (Wv_Flag_Initial | Wv_Flag_Final)) != (Wv_Flag_Initial | Wv_Flag_Final)) Put_Le(out, subs.size(), 4);
    return out + subs;
}

} // namespace lossless_writer
