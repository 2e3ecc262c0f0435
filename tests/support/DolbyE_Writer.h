// Writers of Dolby E frames (SMPTE RDD 32) for the tests: the sync word of each word width with its key bit, the
// metadata segment with a chosen program configuration, frame rate, time code, channel subsegment sizes,
// description characters and AC-3 metadata subsegments, the audio, metadata extension, audio extension and meter
// segments, each optionally keyed; and the SMPTE ST 337 bursts (data type 28) that carry the frames in 24-bit
// little-endian stereo words at 48 kHz. Header-only.
#pragma once

#include "Bit_Writer.h"

#include <cstdint>
#include <vector>

namespace dolbye_writer {

using Bytes = std::vector<std::uint8_t>;

struct Ac3_Metadata {
    std::uint8_t Datarate = 18, Bsmod = 0, Acmod = 7, Cmixlev = 0, Surmixlev = 1, Dsurmod = 0, Dialnorm = 27;
    bool Lfeon = true, Audprodie = false;
    std::uint8_t Mixlevel = 0, Roomtyp = 0;
    bool Xbsi1e = false;
    std::uint8_t Dmixmod = 0, Mix_Levels[4] = {};
    bool Xbsi2e = false;
    std::uint8_t Dsurexmod = 0, Dheadphonmod = 0;
    bool Adconvtyp = false;
    bool Filters[6] = {}; // hpfon, bwlpfon, lfelpfon, sur90on, suratton, rfpremphon
    bool Compre = false;
    std::uint8_t Compr1 = 0;
    bool Dynrnge = false;
    std::uint8_t Dynrng1 = 0;
};

struct Frame_Params {
    unsigned Bit_Depth = 20;
    bool Keyed = false;
    std::uint32_t Key = 0x5A5A5A; // the same key for every segment, cut to the word width
    std::uint8_t Program_Config = 0;
    std::uint8_t Frame_Rate_Code = 3;
    // Hours tens of 3 makes the time code invalid.
    std::uint8_t Timecode[8] = {3, 0, 0, 0, 0, 0, 0, 0}; // hours tens, units, minutes tens, units, seconds, frames
    std::uint16_t Subsegment_Size[8] = {150, 150, 150, 150, 150, 150, 150, 150};
    std::uint8_t Metadata_Extension_Size = 0;
    std::vector<std::uint8_t> Description; // one character per program (0 when missing)
    unsigned Ac3_Form = 0;                 // 0 none, 1 extended, 2 time-code form
    std::vector<Ac3_Metadata> Ac3;         // per program
    bool Evolution = false;                // an intelligent loudness evolution data segment
    Bytes Guard_Band;                      // bytes after the segments (a guard band with data starts 58 38)
};

inline unsigned Config_Channels(std::uint8_t config) {
    if (config <= 10 || config == 22 || config == 23) return 8;
    if (config <= 17) return 6;
    if (config <= 21) return 4;
    return 0;
}

inline unsigned Config_Programs(std::uint8_t config) {
    static const unsigned programs[24] = {2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 8, 1, 2, 3, 3, 4, 5, 6, 1, 2, 3, 4, 1, 1};
    return config < 24 ? programs[config] : 0;
}

// The bits of a writer cut into words of the width, the last one padded with zeros.
inline std::vector<std::uint32_t> To_Words(const bit_writer::Bit_Writer& bits, unsigned width) {
    std::vector<std::uint32_t> words;
    std::uint32_t word = 0;
    unsigned used = 0;
    for (std::size_t i = 0; i < bits.Used; ++i) {
        word = (word << 1) | ((bits.Data[i / 8] >> (7 - i % 8)) & 1u);
        if (++used == width) {
            words.push_back(word);
            word = 0;
            used = 0;
        }
    }
    if (used != 0) words.push_back(word << (width - used));
    return words;
}

inline void Put_Ac3_Metadata(bit_writer::Bit_Writer& w, const Frame_Params& p) {
    const unsigned programs = Config_Programs(p.Program_Config);
    for (unsigned i = 0; i < programs; ++i) {
        const Ac3_Metadata m = i < p.Ac3.size() ? p.Ac3[i] : Ac3_Metadata();
        w.Put(m.Datarate, 5);
        w.Put(m.Bsmod, 3);
        w.Put(m.Acmod, 3);
        w.Put(m.Cmixlev, 2);
        w.Put(m.Surmixlev, 2);
        w.Put(m.Dsurmod, 2);
        w.Flag(m.Lfeon);
        w.Put(m.Dialnorm, 5);
        w.Put(0, 1);
        w.Put(0, 8);
        w.Flag(m.Audprodie);
        w.Put(m.Mixlevel, 5);
        w.Put(m.Roomtyp, 2);
        w.Put(0, 2);
        if (p.Ac3_Form == 1) {
            w.Flag(m.Xbsi1e);
            w.Put(m.Dmixmod, 2);
            for (const std::uint8_t level : m.Mix_Levels)
                w.Put(level, 3);
            w.Flag(m.Xbsi2e);
            w.Put(m.Dsurexmod, 2);
            w.Put(m.Dheadphonmod, 2);
            w.Flag(m.Adconvtyp);
            w.Put(0, 8);
            w.Put(0, 1);
        } else {
            w.Put(0, 30);
        }
        for (const bool filter : m.Filters)
            w.Flag(filter);
        w.Flag(m.Compre);
        w.Put(m.Compr1, 8);
        w.Flag(m.Dynrnge);
        w.Put(m.Dynrng1, 8);
        w.Put(0, 24);
    }
    for (unsigned i = 0; i < programs; ++i)
        w.Put(0, 1); // ac3_addbsie
}

// The metadata segment's payload (from metadata_revision_id to the reserved bits) for a given size field.
inline bit_writer::Bit_Writer Metadata_Payload(const Frame_Params& p, unsigned size) {
    bit_writer::Bit_Writer w;
    const unsigned channels = Config_Channels(p.Program_Config);
    const unsigned programs = Config_Programs(p.Program_Config);
    w.Put(0, 4);
    w.Put(size, 10);
    w.Put(p.Program_Config, 6);
    w.Put(p.Frame_Rate_Code, 4);
    w.Put(p.Frame_Rate_Code, 4);
    w.Put(0, 16);
    const std::uint8_t* t = p.Timecode;
    w.Put(0, 10);
    w.Put(t[0], 2);
    w.Put(t[1], 4);
    w.Put(0, 9);
    w.Put(t[2], 3);
    w.Put(t[3], 4);
    w.Put(0, 9);
    w.Put(t[4], 3);
    w.Put(t[5], 4);
    w.Put(0, 10);
    w.Put(t[6], 2);
    w.Put(t[7], 4);
    w.Flag(p.Evolution);
    w.Put(0, 7);
    for (unsigned c = 0; c < channels; ++c)
        w.Put(p.Subsegment_Size[c], 10);
    const bool high_rate = p.Frame_Rate_Code >= 6 && p.Frame_Rate_Code <= 8;
    if (!high_rate) w.Put(p.Metadata_Extension_Size, 8);
    w.Put((20 * channels + p.Bit_Depth - 1) / p.Bit_Depth, 8); // meter_segment_size
    for (unsigned i = 0; i < programs; ++i) {
        w.Put(i < p.Description.size() ? p.Description[i] : 0, 8);
        w.Put(0, 2);
    }
    for (unsigned c = 0; c < channels; ++c)
        w.Put(0x1000001 + c, 25);
    if (p.Ac3_Form != 0) {
        bit_writer::Bit_Writer sub;
        Put_Ac3_Metadata(sub, p);
        w.Put(p.Ac3_Form, 4);
        w.Put(sub.Used, 12);
        for (std::size_t i = 0; i < sub.Used; ++i)
            w.Put((sub.Data[i / 8] >> (7 - i % 8)) & 1u, 1);
    }
    w.Put(0, 4);
    if (p.Evolution) {
        w.Put(1, 4);
        w.Put(6 * programs, 12);
        for (unsigned i = 0; i < programs; ++i)
            w.Put(0x21, 6);
        w.Put(0, 4);
    }
    return w;
}

// A keyed segment: the key word, then the words XORed with it.
inline void Append_Segment(std::vector<std::uint32_t>& out, const Frame_Params& p, std::vector<std::uint32_t> words) {
    const std::uint32_t mask = (std::uint32_t{1} << p.Bit_Depth) - 1;
    if (p.Keyed) {
        out.push_back(p.Key & mask);
        for (std::uint32_t& word : words)
            word ^= p.Key & mask;
    }
    out.insert(out.end(), words.begin(), words.end());
}

inline Bytes Write_Frame(const Frame_Params& p) {
    const unsigned b = p.Bit_Depth;
    const unsigned channels = Config_Channels(p.Program_Config);
    std::vector<std::uint32_t> words;
    if (b == 16) words.push_back(0x078E | (p.Keyed ? 1u : 0u));
    if (b == 20) words.push_back(0x0788E | (p.Keyed ? 1u : 0u));
    if (b == 24) words.push_back(0x07888E | (p.Keyed ? 1u : 0u));

    // Metadata segment: payload words, then the CRC word.
    const unsigned size = static_cast<unsigned>(To_Words(Metadata_Payload(p, 0), b).size());
    std::vector<std::uint32_t> metadata = To_Words(Metadata_Payload(p, size), b);
    metadata.push_back(0x1);
    Append_Segment(words, p, metadata);

    const auto audio = [&]() {
        for (unsigned h = 0; h < 2; ++h) {
            std::vector<std::uint32_t> half;
            const unsigned first = h == 0 ? 0 : channels / 2, last = h == 0 ? channels / 2 : channels;
            for (unsigned c = first; c < last; ++c)
                half.insert(half.end(), p.Subsegment_Size[c], 0x3);
            half.push_back(0x2);
            Append_Segment(words, p, half);
        }
    };
    audio();
    std::vector<std::uint32_t> extension(p.Metadata_Extension_Size, 0);
    extension.push_back(0x4);
    Append_Segment(words, p, extension);
    audio();
    bit_writer::Bit_Writer meter;
    for (unsigned c = 0; c < 2 * channels; ++c)
        meter.Put(0x155, 10);
    std::vector<std::uint32_t> meters = To_Words(meter, b);
    meters.push_back(0x5);
    Append_Segment(words, p, meters);

    bit_writer::Bit_Writer out;
    for (const std::uint32_t word : words)
        out.Put(word, b);
    out.Align();
    out.Data.insert(out.Data.end(), p.Guard_Band.begin(), p.Guard_Band.end());
    return out.Data;
}

// Packed 20-bit words (a Dolby E frame) as SMPTE ST 337 bursts of data type 28 in 24-bit little-endian stereo
// words: one burst a video frame period of period_words sample words, each starting guard_words after the period's
// start. frame_bits: the frame's length in bits (whole 20-bit words).
inline void Put_Burst_20_In_24(Bytes& stream, std::uint64_t at_word, const Bytes& frame, std::uint64_t frame_bits) {
    const std::uint64_t words = (frame_bits + 19) / 20;
    // Pc: data mode 1 (20 bits) and data type 28 in its top 16 bits, 4 reserved bits; Pd: the length in bits.
    std::vector<std::uint32_t> burst = {0x6F872, 0x54E1F, ((1u << 5) | 28u) << 4, static_cast<std::uint32_t>(frame_bits)};
    for (std::uint64_t i = 0; i < words; ++i) {
        std::uint32_t word = 0;
        for (unsigned bit = 0; bit < 20; ++bit) {
            const std::uint64_t position = i * 20 + bit;
            const unsigned value = position / 8 < frame.size() ? (frame[position / 8] >> (7 - position % 8)) & 1u : 0;
            word = (word << 1) | value;
        }
        burst.push_back(word);
    }
    if (stream.size() < (at_word + burst.size()) * 3) stream.resize((at_word + burst.size()) * 3, 0);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        const std::uint32_t sample = burst[i] << 4;
        for (unsigned k = 0; k < 3; ++k)
            stream[(at_word + i) * 3 + k] = static_cast<std::uint8_t>(sample >> (8 * k));
    }
}

inline Bytes Bursts_20_In_24(const std::vector<Bytes>& frames, std::uint64_t frame_bits, std::uint64_t period_words,
                             std::uint64_t guard_words) {
    Bytes stream(frames.size() * period_words * 3, 0);
    for (std::size_t k = 0; k < frames.size(); ++k)
        Put_Burst_20_In_24(stream, k * period_words + guard_words, frames[k], frame_bits);
    return stream;
}

// The frame's length in bits before the padding to a byte: the writer's words times the width.
inline std::uint64_t Frame_Bits(const Frame_Params& p, const Bytes& frame) {
    return frame.size() * 8 / p.Bit_Depth * p.Bit_Depth;
}

} // namespace dolbye_writer
