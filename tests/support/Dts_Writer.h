// Writers of DTS streams that no Debian tool writes (ETSI TS 102 114): core frames with chosen header fields and
// extension blocks, DTS-HD extension substream frames with their header CRC, XLL assets, and DTS-HD files (header
// chunks, STRMDATA, footer). Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dts_writer {

using Bytes = std::vector<std::uint8_t>;

// Emits the low bytes of the value, most significant first, and drops what lies above them: 48000
// in 3 bytes becomes 00 BB 80. At most 8 bytes may be asked for, because a shift by 64 or more is
// undefined.
inline void Put_BE(Bytes& out, std::uint64_t value, unsigned bytes) {
    for (unsigned i = bytes; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The CRC is computed before it is appended, so it covers from the given offset to the current end
// and not itself. Call it once those bytes are final; an offset past the end would wrap the
// length.
inline void Append_Crc(Bytes& out, std::size_t from) {
    const std::uint16_t crc = bit_writer::Crc16_Ccitt(out.data() + from, out.size() - from);
    Put_BE(out, crc, 2);
}

// Fields hold the raw header codes, except Blocks and Frame_Size, which are real counts that
// Core_Frame writes minus one.
struct Core_Fields {
    unsigned Frame_Type = 1;
    unsigned Deficit = 31;
    bool Crc_Present = false;
    unsigned Blocks = 16;       // PCM sample blocks of 32 samples
    unsigned Frame_Size = 1884; // bytes
    unsigned Amode = 9;
    unsigned Sfreq = 13;
    unsigned Rate = 22;
    bool Aux = false;
    unsigned Ext_Id = 0;
    bool Ext_Coding = false;
    unsigned Lff = 2;
    unsigned Pcm = 0;
    bool Es = false;
};

// A core frame: the header, then the payload bytes given, then zeros up to the frame size.
inline Bytes Core_Frame(const Core_Fields& f, const Bytes& payload = {}) {
    bit_writer::Bit_Writer w;
    w.Put(0x7FFE8001, 32);
    w.Put(f.Frame_Type, 1);
    w.Put(f.Deficit, 5);
    w.Flag(f.Crc_Present);
    // Counts are stored minus one: 16 blocks become 15 and 1884 bytes become 1883. Zero would
    // wrap, and the field widths limit them to 128 blocks and 16384 bytes.
    w.Put(f.Blocks - 1, 7);
    w.Put(f.Frame_Size - 1, 14);
    w.Put(f.Amode, 6);
    w.Put(f.Sfreq, 4);
    w.Put(f.Rate, 5);
    w.Put(0, 3);
    w.Flag(f.Aux);
    w.Put(0, 1);
    w.Put(f.Ext_Id, 3);
    w.Flag(f.Ext_Coding);
    w.Put(0, 1);
    w.Put(f.Lff, 2);
    w.Put(0, 1);
    // These 16 bits exist only when the flag above was set, and they move all later fields and the
    // payload by two bytes.
    if (f.Crc_Present) w.Put(0xABCD, 16);
    w.Put(0, 1);
    w.Put(7, 4);
    w.Put(0, 2);
    w.Put(f.Pcm, 2);
    w.Flag(f.Es);
    w.Put(0, 2);
    w.Put(0, 4);
    // The header is 104 bits, or 120 with the CRC word, so it already ends on a byte and the
    // payload starts at byte 13 or 15.
    w.Align();
    Bytes out = w.Data;
    out.insert(out.end(), payload.begin(), payload.end());
    // Only grows the frame. A payload that runs past Frame_Size is kept whole, and the output is
    // then longer than the header declares.
    if (out.size() < f.Frame_Size) out.resize(f.Frame_Size, 0);
    return out;
}

// Size rules the asset: Substream_Frame pads Data with zeros up to it or cuts Data down to it. The
// fields from Bit_Resolution on reach the stream only when the substream is Static.
struct Asset_Fields {
    unsigned Size = 64; // bytes of the asset
    Bytes Data;         // its first bytes (the rest zeros)
    unsigned Bit_Resolution = 24;
    unsigned Max_Sample_Rate = 12; // 48000
    unsigned Total_Channels = 6;
    bool Speaker_Mask = true;
    unsigned Mask_Bits = 16;
    unsigned Mask = 0x000F;
};

// Active_Masks and Assets need one to eight entries, since their counts are written minus one in 3
// bits.
struct Substream_Fields {
    unsigned Index = 0;
    bool Long_Sizes = false; // HeaderSizeType 1
    bool Static = true;
    unsigned Duration_Code = 3; // (3 + 1) x 512 samples
    std::vector<unsigned> Active_Masks{1};
    std::vector<Asset_Fields> Assets{Asset_Fields{}};
    bool Break_Crc = false;
};

// An extension substream frame: its header (with the CRC over the bytes after UserDefinedBits), then the assets.
inline Bytes Substream_Frame(const Substream_Fields& f) {
    // Long sizes add 4 bits to the size fields: the header size grows from 8 to 12 bits, and the
    // frame and asset sizes from 16 to 20.
    const unsigned t = f.Long_Sizes ? 4 : 0;
    bit_writer::Bit_Writer body; // from ExtSSFsize on, up to the header CRC
    body.Flag(f.Static);
    if (f.Static) {
        body.Put(2, 2); // RefClockCode 48000
        body.Put(f.Duration_Code, 3);
        body.Flag(false); // TimeStampFlag
        body.Put(f.Active_Masks.size() - 1, 3);
        body.Put(f.Assets.size() - 1, 3);
        // A mask takes Index + 1 bits, one for each substream up to this one. The second loop then
        // adds one byte for each bit set in a mask, so the two loops must see the same masks in
        // the same order.
        for (const unsigned mask : f.Active_Masks)
            body.Put(mask, f.Index + 1);
        for (const unsigned mask : f.Active_Masks)
            for (unsigned s = 0; s <= f.Index; ++s)
                if ((mask >> s) & 1) body.Put(0x01, 8);
        body.Flag(false); // MixMetadataEnbl
    }
    for (const Asset_Fields& a : f.Assets)
        body.Put(a.Size - 1, t + 16);
    for (const Asset_Fields& a : f.Assets) {
        // The descriptor goes into its own writer first, because its length is written ahead of it
        // and depends on the optional fields.
        bit_writer::Bit_Writer d;
        d.Put(0, 3); // AssetIndex
        if (f.Static) {
            d.Flag(false);
            d.Flag(false);
            d.Flag(false);
            d.Put(a.Bit_Resolution - 1, 5);
            d.Put(a.Max_Sample_Rate, 4);
            d.Put(a.Total_Channels - 1, 8);
            d.Flag(true); // One2OneMapChannels2Speakers
            if (a.Total_Channels > 2) d.Flag(false);
            if (a.Total_Channels > 6) d.Flag(false);
            d.Flag(a.Speaker_Mask);
            if (a.Speaker_Mask) {
                // The width is coded in steps of 4 bits, 16 giving 3, so Mask_Bits has to be 4, 8,
                // 12 or 16.
                d.Put(a.Mask_Bits / 4 - 1, 2);
                d.Put(a.Mask, a.Mask_Bits);
            }
            d.Put(0, 3); // NumSpkrRemapSets
        }
        // With the default asset, 47 bits are used, (9 + 47 + 7) / 8 gives 7 bytes, and 6 is
        // written. With 8 channels, one more bit makes it 8 bytes with 7 padding bits.
        const std::size_t descriptor_bytes = (9 + d.Used + 7) / 8; // AssetDescriptFsize counts its own 9 bits
        body.Put(descriptor_bytes - 1, 9);
        // Copied bit by bit, since the body is usually not at a byte boundary here.
        for (std::size_t i = 0; i < d.Used; ++i)
            body.Put((d.Data[i / 8] >> (7 - i % 8)) & 1, 1);
        body.Put(0, descriptor_bytes * 8 - 9 - d.Used);
    }
    body.Align();
    // Header: sync (4), UserDefinedBits (1), 2 + 1 + (t + 8) + (t + 16) bits, the body, the CRC.
    const std::size_t fixed_bits = 3 + (t + 8) + (t + 16);
    // The body is counted in whole bytes after alignment. For the defaults it is 12 bytes, so the
    // header is 5 + (27 + 96 + 7) / 8 + 2 = 23 bytes and the frame 23 + 64 = 87.
    const std::size_t body_bits = body.Data.size() * 8;
    const std::size_t header_size = 5 + (fixed_bits + body_bits + 7) / 8 + 2;
    std::size_t assets_size = 0;
    for (const Asset_Fields& a : f.Assets)
        assets_size += a.Size;
    bit_writer::Bit_Writer h;
    h.Put(0x64582025, 32);
    h.Put(0, 8);
    h.Put(f.Index, 2);
    h.Flag(f.Long_Sizes);
    h.Put(header_size - 1, t + 8);
    h.Put(header_size + assets_size - 1, t + 16);
    for (std::size_t i = 0; i < body.Used; ++i)
        h.Put((body.Data[i / 8] >> (7 - i % 8)) & 1, 1);
    h.Align();
    Bytes out = h.Data;
    // Sets the length to exactly two bytes short of header_size, so that the CRC fills the last
    // two bytes of the declared header.
    out.resize(header_size - 2, 0);
    Append_Crc(out, 5);
    // Changes only the low CRC byte; the sizes and assets stay correct, so the checksum is the one
    // thing that fails.
    if (f.Break_Crc) out[header_size - 1] ^= 0x55;
    for (const Asset_Fields& a : f.Assets) {
        Bytes asset = a.Data;
        asset.resize(a.Size, 0);
        out.insert(out.end(), asset.begin(), asset.end());
    }
    return out;
}

// A DTS-HD file chunk: name, 64-bit size, payload.
inline Bytes Chunk(const std::string& name, const Bytes& payload, std::uint64_t declared = ~std::uint64_t{0}) {
    Bytes out(name.begin(), name.end());
    // The all-ones default means the real payload size. Any other value is written as given, which
    // lets a chunk declare a length that differs from its content.
    Put_BE(out, declared == ~std::uint64_t{0} ? payload.size() : declared, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The values are written independently and nothing derives one from another. The defaults agree:
// 19 frames of 512 samples are 9728 samples.
struct Dtshd_Fields {
    unsigned Clock_Code = 2; // 48000
    std::uint32_t Time_Stamp = 0;
    unsigned Frame_Rate_Code = 3; // 25 fps
    unsigned Stream_Flags = 0x08;
    std::uint32_t Max_Rate = 48000;
    std::uint32_t Frames_Total = 19;
    unsigned Samples_Per_Frame = 512;
    std::uint64_t Samples_Total = 9728;
    unsigned Codec_Delay = 0;
    unsigned Core_Kbps = 1413;
    std::uint32_t Ext_Avg_Kbps = 0;
    std::uint32_t Ext_Peak_Kbps = 0;
};

inline Bytes Dtshdhdr(const Dtshd_Fields& f) {
    Bytes p;
    Put_BE(p, 0, 4);
    // The code sits in the top two bits of the byte: 2 becomes 0x80.
    Put_BE(p, f.Clock_Code << 6, 1);
    Put_BE(p, f.Time_Stamp, 4);
    Put_BE(p, f.Frame_Rate_Code, 1);
    Put_BE(p, f.Stream_Flags, 2);
    Put_BE(p, 1, 1);
    Put_BE(p, 0, 1);
    return Chunk("DTSHDHDR", p);
}

inline Bytes Aupr_Hdr(const Dtshd_Fields& f) {
    Bytes p;
    Put_BE(p, 0, 1);
    Put_BE(p, 0x0001, 2);
    Put_BE(p, f.Max_Rate, 3);
    Put_BE(p, f.Frames_Total, 4);
    Put_BE(p, f.Samples_Per_Frame, 2);
    Put_BE(p, f.Samples_Total, 5);
    Put_BE(p, 0x000F, 2);
    Put_BE(p, f.Codec_Delay, 2);
    p.resize(p.size() + 2, 0); // Dword_Align
    return Chunk("AUPR-HDR", p);
}

// The sample rate and the 1884-byte frame size are fixed here, equal to the default of
// Core_Fields; a stream with other core frames does not change them.
inline Bytes Coressmd(const Dtshd_Fields& f) {
    Bytes p;
    Put_BE(p, 48000, 3);
    Put_BE(p, f.Core_Kbps, 2);
    Put_BE(p, 0x000F, 2);
    Put_BE(p, 1884, 4);
    return Chunk("CORESSMD", p);
}

inline Bytes Extss_Md(const Dtshd_Fields& f) {
    Bytes p;
    Put_BE(p, f.Ext_Avg_Kbps, 3);
    // Bit 0 of Stream_Flags picks the layout: 8 payload bytes with the peak rate, or 7 without it,
    // in which case Ext_Peak_Kbps is not used.
    if (f.Stream_Flags & 1) {
        Put_BE(p, f.Ext_Peak_Kbps, 3);
        Put_BE(p, 64, 2);
    } else {
        Put_BE(p, 2048, 4);
    }
    return Chunk("EXTSS_MD", p);
}

// Always 91 bytes: three 16-byte chunk heads with payloads of 7, 7 and 29 bytes.
inline Bytes Footer() {
    Bytes build{'t', 'e', 's', 't', ' ', '1', 0};
    Bytes info{5, 'a', 'b', 'c', 'd', 0, 0};
    Bytes timecode(29, 0);
    timecode[4] = 3;
    Bytes out = Chunk("BUILDVER", build);
    const Bytes i = Chunk("FILEINFO", info);
    const Bytes t = Chunk("TIMECODE", timecode);
    out.insert(out.end(), i.begin(), i.end());
    out.insert(out.end(), t.begin(), t.end());
    return out;
}

// A DTS-HD file: the header chunks, STRMDATA with the stream, and the footer.
inline Bytes Dtshd_File(const Dtshd_Fields& f, const Bytes& stream, bool with_extss = false,
                        const Bytes& footer = Footer()) {
    Bytes out = Dtshdhdr(f);
    for (const Bytes& chunk : {Aupr_Hdr(f), Coressmd(f)})
        out.insert(out.end(), chunk.begin(), chunk.end());
    if (with_extss) {
        const Bytes e = Extss_Md(f);
        out.insert(out.end(), e.begin(), e.end());
    }
    // The size declared for the stream is its real length. An empty footer makes the file end with
    // the last stream byte.
    const Bytes data = Chunk("STRMDATA", stream);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), footer.begin(), footer.end());
    return out;
}

// The 16-bit big-endian stream repacked into 14-bit words, the top two bits of each word copying bit 13
// (tests/support/pack_dts14.py does the same for fixtures).
inline Bytes Pack_14(const Bytes& data, bool little_endian) {
    Bytes out;
    // Seven bytes are 56 bits, which make four 14-bit words in 8 bytes. A tail shorter than 7
    // bytes is dropped: 2048 bytes give 292 groups, 2336 bytes out, and lose 4.
    for (std::size_t at = 0; at + 7 <= data.size(); at += 7) {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 7; ++k)
            bits = bits << 8 | data[at + k];
        for (int k = 0; k < 4; ++k) {
            std::uint16_t word = static_cast<std::uint16_t>((bits >> (42 - 14 * k)) & 0x3FFF);
            // The sync bytes 7F FE 80 01 begin with the 14-bit values 0x1FFF and 0x2800; the
            // second has bit 13 set and becomes 0xE800.
            if (word & 0x2000) word |= 0xC000;
            if (little_endian) {
                out.push_back(static_cast<std::uint8_t>(word));
                out.push_back(static_cast<std::uint8_t>(word >> 8));
            } else {
                out.push_back(static_cast<std::uint8_t>(word >> 8));
                out.push_back(static_cast<std::uint8_t>(word));
            }
        }
    }
    return out;
}

} // namespace dts_writer
