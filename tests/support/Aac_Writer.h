// AAC raw data blocks built element by element, for what no encoder at hand writes: silent channel elements (a
// channel stream whose max_sfb is 0 needs no codeword), fill elements with their payloads (SBR, parametric stereo,
// dynamic range, data elements), and the ADTS frame around a block. Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aac_writer {

using Bytes = std::vector<std::uint8_t>;

// Element ids of a raw data block.
enum : unsigned { Sce = 0, Cpe = 1, Cce = 2, Lfe = 3, Dse = 4, Pce = 5, Fil = 6, End = 7 };

// ics_info of a long window without prediction.
inline void Long_Ics_Info(bit_writer::Bit_Writer& bits, unsigned max_sfb) {
    bits.Put(0, 1); // ics_reserved_bit
    bits.Put(0, 2); // ONLY_LONG_SEQUENCE
    bits.Put(0, 1); // window_shape
    bits.Put(max_sfb, 6);
    bits.Put(0, 1); // predictor_data_present
}

// The tail of a channel stream without pulse, TNS or gain control data.
inline void No_Tools(bit_writer::Bit_Writer& bits) {
    bits.Put(0, 3);
}

// A silent single channel (or LFE) element.
inline void Silent_Sce(bit_writer::Bit_Writer& bits, unsigned id = Sce, unsigned tag = 0) {
    bits.Put(id, 3);
    bits.Put(tag, 4);
    bits.Put(100, 8); // global_gain
    Long_Ics_Info(bits, 0);
    No_Tools(bits);
}

// A silent channel pair element without common window.
inline void Silent_Cpe(bit_writer::Bit_Writer& bits, unsigned tag = 0) {
    bits.Put(Cpe, 3);
    bits.Put(tag, 4);
    bits.Put(0, 1); // common_window
    for (int ch = 0; ch < 2; ++ch) {
        bits.Put(100, 8);
        Long_Ics_Info(bits, 0);
        No_Tools(bits);
    }
}

// A fill element holding the payload (padded with zero bits to whole bytes).
inline void Fill(bit_writer::Bit_Writer& bits, bit_writer::Bit_Writer payload) {
    payload.Align();
    const std::size_t count = payload.Data.size();
    bits.Put(Fil, 3);
    if (count < 15) {
        bits.Put(count, 4);
    } else {
        bits.Put(15, 4);
        bits.Put(count - 14, 8); // esc_count
    }
    for (const std::uint8_t byte : payload.Data)
        bits.Put(byte, 8);
}

inline void End_Block(bit_writer::Bit_Writer& bits) {
    bits.Put(End, 3);
    bits.Align();
}

// An ADTS frame (no CRC) around a raw data block; profile is the object type - 1.
inline Bytes Adts_Frame(const Bytes& block, unsigned sampling_index, unsigned channels, unsigned profile = 1) {
    bit_writer::Bit_Writer bits;
    bits.Put(0xFFF, 12);
    bits.Put(0, 1); // MPEG-4
    bits.Put(0, 2);
    bits.Put(1, 1); // protection_absent
    bits.Put(profile, 2);
    bits.Put(sampling_index, 4);
    bits.Put(0, 1);
    bits.Put(channels, 3);
    bits.Put(0, 4);
    bits.Put(7 + block.size(), 13);
    bits.Put(0x7FF, 11);
    bits.Put(0, 2);
    for (const std::uint8_t byte : block)
        bits.Put(byte, 8);
    return bits.Data;
}

// A stream of the same frame repeated.
inline std::string Adts_Stream(const Bytes& frame, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count; ++i)
        out.append(frame.begin(), frame.end());
    return out;
}

// An SBR header at the values given, without the optional parts.
inline void Sbr_Header(bit_writer::Bit_Writer& bits, unsigned amp_res = 1, unsigned start = 5, unsigned stop = 9,
                       unsigned xover = 0) {
    bits.Put(amp_res, 1);
    bits.Put(start, 4);
    bits.Put(stop, 4);
    bits.Put(xover, 3);
    bits.Put(0, 2); // bs_reserved
    bits.Put(0, 2); // no bs_header_extra_1 and _2
}

} // namespace aac_writer
