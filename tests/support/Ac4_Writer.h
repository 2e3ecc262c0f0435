// A writer of Dolby AC-4 streams for the tests: ac4_syncframe (ETSI TS 103 190-1 annex G, sync word 0xAC40, or
// 0xAC41 with the CRC-16 of 0x8005, frame_size 0xFFFF with its 24-bit extension) around a raw_ac4_toc of bitstream
// version 0, 1 or 2 (TS 103 190-1 4.2.3, TS 103 190-2 6.2.1) with its presentations, substream groups and
// substream index table, followed by payload bytes. The channel-mode prefix codes are those of the standards'
// tables, typed here. Header-only.
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ac4_writer {

using Bytes = std::vector<std::uint8_t>;

struct Content {
    int Classifier = -1; // -1: no content_type
    std::string Language;
};

struct Substream {
    enum Kind_Type { Chan, Obj, Ajoc } Kind = Chan;
    int Channel_Mode = 1;
    int Back = 1, Centre = 1, Top = 3; // channel modes 11 to 14
    int Index = 0;                     // substream_index
    // Object substreams.
    int N_Objects_Code = 0;
    bool Dynamic = false;
    bool Lfe = false;
    int Bed_Code = -1; // bed_chan_assign_code; -1: none
    // A-JOC.
    bool Static_Dmx = true;
};

struct Group {
    std::vector<Substream> Substreams{Substream{}};
    bool Channel_Coded = true;
    bool Substreams_Present = true;
    Content Content_Type;
};

struct Presentation {
    int Config = -1; // presentation_config; -1: a single substream (group)
    int Version = 1; // presentation_version
    int Mdcompat = 0;
    long long Id = -1;
    std::vector<int> Groups{0}; // version 2: group_index of each specifier
    int Substream_Index = 0;    // version 2: the presentation's own substream
    long long Skip_Bytes = 0;   // presentation_config above 5: n_skip_bytes
    // Versions 0 and 1: the substreams of the presentation, one ac4_substream_info each.
    std::vector<Substream> Substreams{Substream{}};
    std::vector<Content> Contents{Content{}};
};

struct Toc {
    int Bitstream_Version = 2;
    int Fs_Index = 1;
    int Frame_Rate_Index = 1;
    int Multiplier = 1; // frame rate factor: 1, 2 or 4
    bool Iframe = true;
    int Program_Id = -1;
    long long Payload_Base = 0;        // 0: none
    long long Presentation_Count = -1; // -1: the number of Presentations (a larger count is written as is)
    std::vector<Presentation> Presentations{Presentation{}};
    std::vector<Group> Groups{Group{}};
    std::vector<long long> Substream_Sizes; // empty: one substream without size
};

// Channel-mode prefix codes of ETSI TS 103 190-1 (values 0 to 12, 12 the escape) and TS 103 190-2 (0 to 16, 16 the
// escape).
struct Prefix_Code {
    unsigned Bits;
    unsigned Length;
};
inline Prefix_Code Channel_Mode_Code(int mode, bool version2) {
    static const Prefix_Code v0[13] = {{0b0, 1},       {0b10, 2},      {0b1100, 4},    {0b1101, 4},    {0b1110, 4},
                                       {0b1111000, 7}, {0b1111001, 7}, {0b1111010, 7}, {0b1111011, 7}, {0b1111100, 7},
                                       {0b1111101, 7}, {0b1111110, 7}, {0b1111111, 7}};
    static const Prefix_Code v2[17] = {
        {0b0, 1},        {0b10, 2},        {0b1100, 4},      {0b1101, 4},      {0b1110, 4},     {0b1111000, 7},
        {0b1111001, 7},  {0b1111010, 7},   {0b1111011, 7},   {0b1111100, 7},   {0b1111101, 7},  {0b11111100, 8},
        {0b11111101, 8}, {0b111111100, 9}, {0b111111101, 9}, {0b111111110, 9}, {0b111111111, 9}};
    return version2 ? v2[mode < 16 ? mode : 16] : v0[mode < 12 ? mode : 12];
}

class Toc_Writer {
public:
    explicit Toc_Writer(const Toc& toc) : T(toc) {}

    Bytes Write() {
        bit_writer::Bit_Writer& w = W;
        w.Put(T.Bitstream_Version < 3 ? T.Bitstream_Version : 3, 2);
        if (T.Bitstream_Version >= 3) w.Variable_Bits(T.Bitstream_Version - 3, 2);
        w.Put(0, 10);  // sequence_counter
        w.Flag(false); // b_wait_frames
        w.Put(T.Fs_Index, 1);
        w.Put(T.Frame_Rate_Index, 4);
        w.Flag(T.Iframe);
        const long long count =
            T.Presentation_Count >= 0 ? T.Presentation_Count : static_cast<long long>(T.Presentations.size());
        w.Flag(count == 1);
        if (count != 1) {
            w.Flag(count != 0);
            if (count != 0) w.Variable_Bits(static_cast<std::uint64_t>(count - 2), 2);
        }
        w.Flag(T.Payload_Base != 0);
        if (T.Payload_Base != 0) {
            if (T.Payload_Base - 1 < 31) {
                w.Put(static_cast<std::uint64_t>(T.Payload_Base - 1), 5);
            } else {
                w.Put(31, 5);
                w.Variable_Bits(static_cast<std::uint64_t>(T.Payload_Base - 32), 3);
            }
        }
        if (T.Bitstream_Version > 1) {
            w.Flag(T.Program_Id >= 0);
            if (T.Program_Id >= 0) {
                w.Put(static_cast<std::uint64_t>(T.Program_Id), 16);
                w.Flag(false); // b_program_uuid_present
            }
            for (const Presentation& p : T.Presentations)
                Presentation_V1(p);
            for (const Group& g : T.Groups)
                Group_Info(g);
        } else {
            for (const Presentation& p : T.Presentations)
                Presentation_V0(p);
        }
        Index_Table();
        w.Align();
        return w.Data;
    }

private:
    void Put_Index(long long value, unsigned bits_first, long long escape) {
        if (value < escape) {
            W.Put(static_cast<std::uint64_t>(value), bits_first);
        } else {
            W.Put(static_cast<std::uint64_t>(escape), bits_first);
            W.Variable_Bits(static_cast<std::uint64_t>(value - escape), 2);
        }
    }
    void Config(int config) { Put_Index(config, 3, 7); }
    void Multiply_Info() {
        const int fri = T.Frame_Rate_Index;
        if (fri >= 2 && fri <= 4) {
            W.Flag(T.Multiplier != 1);
            if (T.Multiplier != 1) W.Flag(T.Multiplier == 4);
        } else if (fri == 0 || fri == 1 || (fri >= 7 && fri <= 9)) {
            W.Flag(T.Multiplier == 2);
        }
    }
    void Emdf_Info() {
        W.Put(0, 2);   // emdf_version
        W.Put(0, 3);   // key_id
        W.Flag(false); // b_emdf_payloads_substream_info
        W.Put(0, 2);   // protection_length_primary
        W.Put(0, 2);   // protection_length_secondary
    }
    void Content_Type(const Content& c) {
        W.Put(static_cast<std::uint64_t>(c.Classifier), 3);
        W.Flag(!c.Language.empty());
        if (c.Language.empty()) return;
        W.Flag(false); // b_serialized_language_tag
        W.Put(c.Language.size(), 6);
        for (const char byte : c.Language)
            W.Put(static_cast<std::uint8_t>(byte), 8);
    }
    void Mode(int mode, bool version2) {
        const Prefix_Code code = Channel_Mode_Code(mode, version2);
        W.Put(code.Bits, code.Length);
        const int escape = version2 ? 16 : 12;
        if (mode >= escape) W.Variable_Bits(static_cast<std::uint64_t>(mode - escape), 2);
    }
    void Tail(int coded_mode, bool present, int index, bool version2) {
        if (version2 ? T.Fs_Index == 1 : T.Fs_Index != 0) W.Flag(false); // b_sf_multiplier
        W.Flag(false);                                                   // b_bitrate_info
        if (coded_mode >= 7 && coded_mode <= 10) W.Put(0, 1);            // add_ch_base
        (void)present;
        (void)index;
    }
    void Ndot_Index(bool present, int index) {
        for (int i = 0; i < T.Multiplier; ++i)
            W.Put(1, 1); // b_audio_ndot
        if (present) Put_Index(index, 2, 3);
    }
    void Substream_V0(const Substream& s, const Content& c) {
        Mode(s.Channel_Mode, false);
        Tail(s.Channel_Mode, true, s.Index, false);
        W.Flag(c.Classifier >= 0);
        if (c.Classifier >= 0) Content_Type(c);
        for (int i = 0; i < T.Multiplier; ++i)
            W.Put(1, 1); // b_iframe
        Put_Index(s.Index, 2, 3);
    }
    void Presentation_V0(const Presentation& p) {
        W.Flag(p.Config < 0);
        if (p.Config >= 0) Config(p.Config);
        for (int i = 0; i < p.Version; ++i)
            W.Flag(true);
        W.Flag(false);
        W.Put(static_cast<std::uint64_t>(p.Mdcompat), 3);
        W.Flag(p.Id >= 0);
        if (p.Id >= 0) W.Variable_Bits(static_cast<std::uint64_t>(p.Id), 2);
        Multiply_Info();
        Emdf_Info();
        if (p.Config >= 0) W.Flag(false); // b_hsf_ext
        for (std::size_t k = 0; k < p.Substreams.size(); ++k)
            Substream_V0(p.Substreams[k], k < p.Contents.size() ? p.Contents[k] : Content{});
        W.Flag(false); // b_pre_virtualized
        W.Flag(false); // b_add_emdf_substreams
    }
    void Presentation_V1(const Presentation& p) {
        W.Flag(p.Config < 0);
        if (p.Config >= 0) Config(p.Config);
        if (T.Bitstream_Version != 1) {
            for (int i = 0; i < p.Version; ++i)
                W.Flag(true);
            W.Flag(false);
        }
        if (T.Bitstream_Version != 1) W.Put(static_cast<std::uint64_t>(p.Mdcompat), 3);
        W.Flag(p.Id >= 0);
        if (p.Id >= 0) W.Variable_Bits(static_cast<std::uint64_t>(p.Id), 2);
        Multiply_Info();
        const int fri = T.Frame_Rate_Index;
        if ((fri >= 10 && fri <= 12) || (fri >= 5 && fri <= 9 && T.Multiplier == 1)) W.Flag(false);
        Emdf_Info();
        W.Flag(false); // b_presentation_filter
        if (p.Config < 0) {
            Put_Index(p.Groups.empty() ? 0 : p.Groups[0], 3, 7);
        } else {
            W.Flag(false); // b_multi_pid
            if (p.Config == 5) {
                const long long n = static_cast<long long>(p.Groups.size());
                if (n - 2 < 3) {
                    W.Put(static_cast<std::uint64_t>(n - 2), 2);
                } else {
                    W.Put(3, 2);
                    W.Variable_Bits(static_cast<std::uint64_t>(n - 5), 2);
                }
            }
            if (p.Config <= 5) {
                for (const int g : p.Groups)
                    Put_Index(g, 3, 7);
            } else {
                W.Put(static_cast<std::uint64_t>(p.Skip_Bytes & 31), 5);
                W.Flag(p.Skip_Bytes >= 32);
                if (p.Skip_Bytes >= 32) W.Variable_Bits(static_cast<std::uint64_t>(p.Skip_Bytes >> 5), 2);
                for (long long k = 0; k < p.Skip_Bytes; ++k)
                    W.Put(0, 8);
            }
        }
        W.Flag(false); // b_pre_virtualized
        W.Flag(false); // b_add_emdf_substreams
        W.Flag(false); // b_alternative
        W.Flag(false); // b_pres_ndot
        Put_Index(p.Substream_Index, 2, 3);
    }
    void Group_Info(const Group& g) {
        W.Flag(g.Substreams_Present);
        W.Flag(false); // b_hsf_ext
        const long long n = static_cast<long long>(g.Substreams.size());
        W.Flag(n == 1);
        if (n != 1) {
            if (n - 2 < 3) {
                W.Put(static_cast<std::uint64_t>(n - 2), 2);
            } else {
                W.Put(3, 2);
                W.Variable_Bits(static_cast<std::uint64_t>(n - 5), 2);
            }
        }
        W.Flag(g.Channel_Coded);
        if (!g.Channel_Coded) W.Flag(false); // b_oamd_substream
        for (const Substream& s : g.Substreams) {
            if (g.Channel_Coded) {
                if (T.Bitstream_Version == 1) W.Put(1, 1); // sus_ver
                Mode(s.Channel_Mode, true);
                if (s.Channel_Mode >= 11 && s.Channel_Mode <= 14) {
                    W.Put(static_cast<std::uint64_t>(s.Back), 1);
                    W.Put(static_cast<std::uint64_t>(s.Centre), 1);
                    W.Put(static_cast<std::uint64_t>(s.Top), 2);
                }
                Tail(s.Channel_Mode, g.Substreams_Present, s.Index, true);
            } else if (s.Kind == Substream::Obj) {
                W.Flag(false); // b_ajoc
                W.Put(static_cast<std::uint64_t>(s.N_Objects_Code), 3);
                W.Flag(s.Dynamic);
                if (s.Dynamic) {
                    W.Flag(s.Lfe);
                } else if (s.Bed_Code >= 0) {
                    W.Flag(true); // b_bed_objects
                    W.Flag(true); // b_bed_start
                    W.Flag(true); // b_ch_assign_code
                    W.Put(static_cast<std::uint64_t>(s.Bed_Code), 3);
                } else {
                    W.Flag(false); // b_bed_objects
                    W.Flag(false); // b_isf
                    W.Put(0, 4);   // res_bytes
                }
                Tail(-1, g.Substreams_Present, s.Index, true);
            } else {
                W.Flag(true); // b_ajoc
                W.Flag(s.Lfe);
                W.Flag(s.Static_Dmx);
                if (!s.Static_Dmx) {
                    W.Put(4, 4); // n_fullband_dmx_signals_minus1
                    Bed_Assignment(s);
                }
                W.Flag(false); // b_oamd_common_data_present
                W.Put(0, 4);   // n_fullband_upmix_signals_minus1
                Bed_Assignment(Substream{});
                Tail(-1, g.Substreams_Present, s.Index, true);
            }
            Ndot_Index(g.Substreams_Present, s.Index);
        }
        W.Flag(g.Content_Type.Classifier >= 0);
        if (g.Content_Type.Classifier >= 0) Content_Type(g.Content_Type);
    }
    void Bed_Assignment(const Substream& s) {
        W.Flag(s.Bed_Code < 0); // b_dyn_objects_only
        if (s.Bed_Code < 0) return;
        W.Flag(false); // b_isf
        W.Flag(true);  // b_ch_assign_code
        W.Put(static_cast<std::uint64_t>(s.Bed_Code), 3);
    }
    void Index_Table() {
        const std::size_t n = T.Substream_Sizes.size();
        if (n == 0) {
            W.Put(1, 2);
            W.Flag(false); // b_size_present
            return;
        }
        if (n < 4) {
            W.Put(n, 2);
        } else {
            W.Put(0, 2);
            W.Variable_Bits(n - 4, 2);
        }
        if (n == 1) W.Flag(true);
        for (const long long size : T.Substream_Sizes) {
            W.Flag(size >= 1024);
            W.Put(static_cast<std::uint64_t>(size & 1023), 10);
            if (size >= 1024) W.Variable_Bits(static_cast<std::uint64_t>(size >> 10), 2);
        }
    }

    const Toc& T;
    bit_writer::Bit_Writer W;
};

inline Bytes Write_Toc(const Toc& toc) {
    return Toc_Writer(toc).Write();
}

// An ac4_syncframe around the raw frame; frame_size 0xFFFF and its 24-bit extension when extended or when the raw
// frame needs it.
inline Bytes Syncframe(const Bytes& raw, bool crc, bool extended = false) {
    Bytes frame = {0xAC, static_cast<std::uint8_t>(crc ? 0x41 : 0x40)};
    if (!extended && raw.size() < 0xFFFF) {
        frame.push_back(static_cast<std::uint8_t>(raw.size() >> 8));
        frame.push_back(static_cast<std::uint8_t>(raw.size()));
    } else {
        frame.insert(frame.end(), {0xFF, 0xFF, static_cast<std::uint8_t>(raw.size() >> 16),
                                   static_cast<std::uint8_t>(raw.size() >> 8), static_cast<std::uint8_t>(raw.size())});
    }
    frame.insert(frame.end(), raw.begin(), raw.end());
    if (crc) {
        const std::uint16_t value = bit_writer::Crc16_8005(frame.data() + 2, frame.size() - 2);
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
        frame.push_back(static_cast<std::uint8_t>(value));
    }
    return frame;
}

// A frame: the table of contents, then payload bytes.
inline Bytes Frame(const Toc& toc, bool crc, std::size_t payload = 16) {
    Bytes raw = Write_Toc(toc);
    raw.resize(raw.size() + payload, 0x5A);
    return Syncframe(raw, crc);
}

// count frames: an I-frame every iframe_interval frames (the others with b_iframe_global clear).
inline Bytes Stream(Toc toc, std::size_t count, std::size_t iframe_interval, bool crc) {
    Bytes stream;
    for (std::size_t k = 0; k < count; ++k) {
        toc.Iframe = k % iframe_interval == 0;
        const Bytes frame = Frame(toc, crc);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

} // namespace ac4_writer
