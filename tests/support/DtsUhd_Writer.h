// A writer of DTS-UHD frames (ETSI TS 103 491), which no Debian tool writes: sync and non-sync frames with their
// frame table of contents and its CRC, an object metadata chunk (object list, channel mask, static metadata with
// the loudness parameters in one or more packets) and audio chunks. Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <vector>

namespace dtsuhd_writer {

using Bytes = std::vector<std::uint8_t>;

// A variable-length number of the four widths: the unary slot code (0, 10, 110, 111), then the value less the
// ranges of the slots before it.
inline void Put_Variable(bit_writer::Bit_Writer& w, std::uint32_t value, const unsigned (&widths)[4]) {
    std::uint32_t base = 0;
    for (unsigned k = 0; k < 4; ++k) {
        const std::uint32_t range = 1u << widths[k];
        if (value < base + (widths[k] ? range : 1) || k == 3) {
            static constexpr unsigned Codes[4] = {0, 2, 6, 7};
            static constexpr unsigned Lengths[4] = {1, 2, 3, 3};
            w.Put(Codes[k], Lengths[k]);
            if (widths[k]) w.Put(value - base, widths[k]);
            return;
        }
        base += range;
    }
}

struct Frame_Fields {
    bool Sync = true;
    bool Full_Channel_Mix = true;
    unsigned Clock_Index = 2;       // 48000 Hz
    unsigned Base_Duration_Index = 0; // 512
    unsigned Rate_Mod = 0;
    unsigned Audio_Chunk_Id = 0;
    unsigned Audio_Chunk_Size = 64;
    bool With_Metadata = true;      // a metadata chunk of ID 1
    unsigned Layout_Index = 3;
    std::uint32_t Layout_Mask = 0;  // for indexes 14 (16 bits) and 15 (32 bits)
    unsigned Loudness_Index = 16;
    // Without the full-channel-mix flag: the object ID, the object count written, and the static metadata split in
    // packets (the packet this frame carries is Packet_Number).
    unsigned Object_Id = 0;
    unsigned Num_Objects = 1;
    unsigned Static_Packets = 1;
    unsigned Packet_Size = 3;
    unsigned Packet_Number = 0;
    bool Break_Crc = false;
};

// The static metadata of the non-full-channel-mix frames: nominal loudness description, one set, then the DRC
// flags, padded to the packets' total size.
inline Bytes Static_Metadata(const Frame_Fields& f) {
    bit_writer::Bit_Writer w;
    w.Flag(true);  // NominalLD_DescriptionFlag
    w.Put(0, 1);   // one set
    w.Put(f.Loudness_Index, 6);
    w.Put(0, 2);
    w.Put(0, 6);   // three times no custom curve and no smoothing
    Bytes out = w.Data;
    out.resize(std::size_t{f.Static_Packets} * f.Packet_Size, 0);
    return out;
}

inline Bytes Object_Chunk(const Frame_Fields& f) {
    static constexpr unsigned Aud_Pres_Index[4] = {0, 2, 4, 4};
    static constexpr unsigned Num_Objects[4] = {3, 4, 6, 8};
    static constexpr unsigned Num_Packets[4] = {0, 6, 9, 12};
    static constexpr unsigned Packet_Size[4] = {5, 7, 9, 11};
    static constexpr unsigned Audio_Chunk_Index[4] = {1, 4, 4, 8};
    static constexpr unsigned Navi_Index[4] = {3, 3, 4, 8};
    bit_writer::Bit_Writer w;
    w.Put(1, 8); // MDChunkID
    Put_Variable(w, 0, Aud_Pres_Index);
    if (!f.Full_Channel_Mix) {
        Put_Variable(w, f.Num_Objects, Num_Objects);
        for (unsigned o = 0; o < f.Num_Objects && o < 300; ++o) {
            w.Flag(true);
            w.Put(f.Object_Id, 8);
        }
    }
    for (int k = 0; k < 4; ++k)
        w.Flag(false); // OutScalePresent
    w.Flag(true);      // MFDistrStaticMDPresent
    if (f.Full_Channel_Mix) {
        // One packet of 0 bytes: the loudness parameters follow inline.
        w.Put(f.Loudness_Index, 6);
        w.Put(0, 2);
        w.Put(0, 6);
    } else {
        if (f.Sync) {
            Put_Variable(w, f.Static_Packets - 1, Num_Packets);
            Put_Variable(w, f.Packet_Size - 3, Packet_Size);
            if (f.Static_Packets >= 2) w.Flag(true); // StaticMetadataUpdtFlag
        }
        const Bytes all = Static_Metadata(f);
        if (f.Packet_Number < f.Static_Packets && all.size() <= 0x10000)
            for (unsigned b = 0; b < f.Packet_Size; ++b)
                w.Put(all[std::size_t{f.Packet_Number} * f.Packet_Size + b], 8);
        w.Flag(false); // MixStudioParamsPresent
    }
    const unsigned id = f.Full_Channel_Mix ? 256 : f.Object_Id;
    if (id < 224) w.Flag(true); // MDUsedByAllRenderersFlag
    if (id != 256) w.Flag(false); // ObjStaticFlag
    if (id < 224 || id >= 256) {
        if (id != 256) w.Flag(true); // ObjActiveFlag
        w.Put(0, 3);                 // channel mask based
        if (id != 256) {
            w.Put(0, 3);
            w.Flag(false);
            Put_Variable(w, 0, Audio_Chunk_Index);
            Put_Variable(w, 0, Navi_Index);
            w.Flag(false);
            w.Flag(false);
        }
        w.Put(f.Layout_Index, 4);
        if (f.Layout_Index == 14) w.Put(f.Layout_Mask, 16);
        if (f.Layout_Index == 15) w.Put(f.Layout_Mask, 32);
    }
    w.Align();
    return w.Data;
}

inline Bytes Frame(const Frame_Fields& f) {
    static constexpr unsigned Ftoc_Payload[4] = {5, 8, 10, 12};
    static constexpr unsigned Chunk_Counts[4] = {2, 4, 6, 8};
    static constexpr unsigned Md_Chunk_Size[4] = {6, 9, 12, 15};
    static constexpr unsigned Audio_Chunk_Size[4] = {9, 11, 13, 16};
    static constexpr unsigned Num_Audio_Pres[4] = {0, 2, 4, 5};
    const Bytes metadata = f.With_Metadata && (f.Sync || !f.Full_Channel_Mix) ? Object_Chunk(f) : Bytes{};
    const bool crc = f.Sync || !f.Full_Channel_Mix;
    Bytes ftoc;
    // The table's size is written in it: written again until the size written is the size it has.
    for (std::uint32_t guess = 16;;) {
        bit_writer::Bit_Writer w;
        w.Put(f.Sync ? 0x40411BF2 : 0x71C442E8, 32);
        Put_Variable(w, guess - 1, Ftoc_Payload);
        if (f.Sync) {
            w.Flag(f.Full_Channel_Mix);
            if (!f.Full_Channel_Mix) {
                w.Flag(true); // ShortRevNum
                w.Put(0, 3);  // StreamMajorVerNum 0
                w.Put(0, 3);
            }
            w.Put(f.Base_Duration_Index, 2);
            w.Put(0, 3);
            w.Put(f.Clock_Index, 2);
            w.Flag(false);
            w.Put(f.Rate_Mod, 2);
            if (!f.Full_Channel_Mix) {
                w.Put(0, 1);
                w.Flag(false);
            }
        }
        if (!f.Full_Channel_Mix) {
            if (f.Sync) {
                Put_Variable(w, 0, Num_Audio_Pres);
                w.Flag(true); // AudPresSelectableFlag
            }
            Put_Variable(w, metadata.empty() ? 0 : 1, Chunk_Counts);
        }
        if (!metadata.empty()) {
            Put_Variable(w, static_cast<std::uint32_t>(metadata.size()), Md_Chunk_Size);
            if (!f.Full_Channel_Mix) w.Flag(false); // MDChunkCRCFlag
        }
        if (!f.Full_Channel_Mix) {
            Put_Variable(w, 1, Chunk_Counts);
            Put_Variable(w, 0, Chunk_Counts); // AudioChunkIndex
        }
        if (f.Sync)
            Put_Variable(w, f.Audio_Chunk_Id, Chunk_Counts);
        else if (!f.Full_Channel_Mix)
            w.Flag(false); // ACIDsPresentFlag
        Put_Variable(w, f.Audio_Chunk_Size, Audio_Chunk_Size);
        w.Align();
        ftoc = w.Data;
        const auto size = static_cast<std::uint32_t>(ftoc.size() + (crc ? 2 : 0));
        if (size == guess) break;
        guess = size;
    }
    if (crc) {
        const std::uint16_t value = bit_writer::Crc16_Ccitt(ftoc.data(), ftoc.size());
        ftoc.push_back(static_cast<std::uint8_t>(value >> 8));
        ftoc.push_back(static_cast<std::uint8_t>(value ^ (f.Break_Crc ? 0x5A : 0)));
    }
    Bytes out = ftoc;
    out.insert(out.end(), metadata.begin(), metadata.end());
    out.insert(out.end(), f.Audio_Chunk_Size, 0x00);
    return out;
}

} // namespace dtsuhd_writer
