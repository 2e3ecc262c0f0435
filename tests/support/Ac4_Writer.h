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

// A Classifier of -1 suppresses Language too, because the language is written only inside the
// content_type branch. Its length goes into a 6-bit field, so a tag can hold at most 63 bytes.
struct Content {
    int Classifier = -1; // -1: no content_type
    std::string Language;
};

// Which fields count depends on where the substream stands. In a presentation of bitstream version
// 0 or 1 only Channel_Mode and Index are written. In a group, Channel_Coded decides first, and
// Kind is looked at only when it is clear.
struct Substream {
    enum Kind_Type { Chan, Obj, Ajoc } Kind = Chan;
    int Channel_Mode = 1;
    int Back = 1, Centre = 1, Top = 3; // channel modes 11 to 14
    int Index = 0;                     // substream_index
    // Object substreams.
    int N_Objects_Code = 0;
    // Takes precedence over Bed_Code: a dynamic object substream writes its Lfe flag and leaves
    // the bed fields out.
    bool Dynamic = false;
    bool Lfe = false;
    int Bed_Code = -1; // bed_chan_assign_code; -1: none
    // A-JOC.
    bool Static_Dmx = true;
};

// Groups are written once, after all presentations, which refer to them by their position in
// Toc::Groups. Clearing Substreams_Present drops the substream_index of each substream but keeps
// the other fields. With Channel_Coded clear, set Kind as well, since any kind other than Obj is
// written as A-JOC.
struct Group {
    std::vector<Substream> Substreams{Substream{}};
    bool Channel_Coded = true;
    bool Substreams_Present = true;
    Content Content_Type;
};

// Groups serves bitstream version 2 and above, Substreams with Contents the versions 0 and 1; the
// unused set is ignored. Nothing checks that the number of entries fits Config, so a test that
// wants a well-formed stream has to supply the number its configuration calls for.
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
    // Version 2: the presentation substream's flags and the frame-rate fraction (0 none, 2 half, 4 quarter).
    bool Alternative = false;
    bool Pres_Ndot = false;
    int Fraction = 0;
};

// The defaults describe one version 2 I-frame with a single presentation that points at a single
// group holding one substream of channel mode 1. A test changes just the fields it is about.
struct Toc {
    int Bitstream_Version = 2;
    int Fs_Index = 1;
    int Frame_Rate_Index = 1;
    // Has to be a factor that Frame_Rate_Index can express. With index 1 there is a single flag
    // for factor 2, yet the per-substream loops repeat their bit Multiplier times, so a factor of
    // 4 there would put the two out of step.
    int Multiplier = 1; // frame rate factor: 1, 2 or 4
    bool Iframe = true;
    int Program_Id = -1;
    long long Payload_Base = 0;        // 0: none
    long long Presentation_Count = -1; // -1: the number of Presentations (a larger count is written as is)
    std::vector<Presentation> Presentations{Presentation{}};
    std::vector<Group> Groups{Group{}};
    // Taken as given and not derived from any payload, so a test that supplies real substreams
    // must list their byte sizes here in payload order.
    std::vector<long long> Substream_Sizes; // empty: one substream without size
};

// Channel-mode prefix codes of ETSI TS 103 190-1 (values 0 to 12, 12 the escape) and TS 103 190-2 (0 to 16, 16 the
// escape).
struct Prefix_Code {
    unsigned Bits;
    unsigned Length;
};
// Modes at or past the escape all get the last code, and Mode() then adds the distance. Mode 14 in
// version 0 gives 0b1111111 followed by 14 - 12 = 2, while in version 2 it has a 9-bit code of its
// own. The mode must not be negative, as it indexes the table directly.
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

// Serialises one Toc. The bits pile up in W, so an instance is good for a single call of Write();
// a second call would append another table behind the first.
class Toc_Writer {
public:
    explicit Toc_Writer(const Toc& toc) : T(toc) {}

    Bytes Write() {
        bit_writer::Bit_Writer& w = W;
        // The value 3 in the 2-bit field is the escape: version 5 is written as 3 and then 5 - 3 =
        // 2 as variable bits.
        w.Put(T.Bitstream_Version < 3 ? T.Bitstream_Version : 3, 2);
        if (T.Bitstream_Version >= 3) w.Variable_Bits(T.Bitstream_Version - 3, 2);
        w.Put(0, 10);  // sequence_counter
        w.Flag(false); // b_wait_frames
        w.Put(T.Fs_Index, 1);
        w.Put(T.Frame_Rate_Index, 4);
        w.Flag(T.Iframe);
        const long long count =
            T.Presentation_Count >= 0 ? T.Presentation_Count : static_cast<long long>(T.Presentations.size());
        // One presentation costs one set bit. Otherwise a second bit tells none from several, and
        // several are counted from two: 4 presentations give the bits 0 and 1, then the value 2.
        // The loops further down go by the Presentations held, so an overridden count changes this
        // announcement alone.
        w.Flag(count == 1);
        if (count != 1) {
            w.Flag(count != 0);
            if (count != 0) w.Variable_Bits(static_cast<std::uint64_t>(count - 2), 2);
        }
        w.Flag(T.Payload_Base != 0);
        if (T.Payload_Base != 0) {
            // Bases 1 to 31 are stored minus one in 5 bits (0 to 30), which leaves 31 as the
            // escape. Base 32 becomes 31 with an extension of 0, and base 40 becomes 31 with 8.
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
            // All presentations come before the first group, since they only carry group indices.
            // Interleaving the two loops would break the layout.
            for (const Presentation& p : T.Presentations)
                Presentation_V1(p);
            for (const Group& g : T.Groups)
                Group_Info(g);
        } else {
            // In these versions each presentation carries its substream descriptions inline, so
            // Toc::Groups and Program_Id are not written.
            for (const Presentation& p : T.Presentations)
                Presentation_V0(p);
        }
        Index_Table();
        w.Align();
        return w.Data;
    }

private:
    // Values below the escape are stored directly, larger ones as the escape plus the remainder.
    // With 3 bits and escape 7, a group index of 6 is just 6, and 9 is 7 followed by 2. The escape
    // has to be the largest value the first field can hold.
    void Put_Index(long long value, unsigned bits_first, long long escape) {
        if (value < escape) {
            W.Put(static_cast<std::uint64_t>(value), bits_first);
        } else {
            W.Put(static_cast<std::uint64_t>(escape), bits_first);
            W.Variable_Bits(static_cast<std::uint64_t>(value - escape), 2);
        }
    }
    void Config(int config) { Put_Index(config, 3, 7); }
    // The bits present depend on the frame rate index alone: up to two for 2 to 4 (not 1, then
    // whether it is 4), one for 0, 1 and 7 to 9, none for the others. Factor 4 at index 3 gives 1
    // 1, and factor 2 gives 1 0.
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
    // The optional fields between the channel mode and the per-frame bits, all written clear.
    // Object and A-JOC substreams pass -1 as the mode, which keeps them out of the 7 to 10 range
    // that carries add_ch_base.
    void Tail(int coded_mode, bool present, int index, bool version2) {
        if (version2 ? T.Fs_Index == 1 : T.Fs_Index != 0) W.Flag(false); // b_sf_multiplier
        W.Flag(false);                                                   // b_bitrate_info
        if (coded_mode >= 7 && coded_mode <= 10) W.Put(0, 1);            // add_ch_base
        (void)present;
        (void)index;
    }
    void Ndot_Index(bool present, int index) {
        // One bit for each frame the factor stands for, so Multiplier 2 writes two. They are set
        // whatever Toc::Iframe says.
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
        // Indices 0 to 2 fit the 2-bit field; from 3 on the escape is used, so index 3 is written
        // as 3 followed by 0.
        Put_Index(s.Index, 2, 3);
    }
    void Presentation_V0(const Presentation& p) {
        W.Flag(p.Config < 0);
        if (p.Config >= 0) Config(p.Config);
        // The presentation version is in unary: as many ones as the version, closed by a zero.
        // Version 2 is 1 1 0 and version 0 is a lone 0. Without the closing bit the next field
        // would be read as part of the version.
        for (int i = 0; i < p.Version; ++i)
            W.Flag(true);
        W.Flag(false);
        W.Put(static_cast<std::uint64_t>(p.Mdcompat), 3);
        W.Flag(p.Id >= 0);
        if (p.Id >= 0) W.Variable_Bits(static_cast<std::uint64_t>(p.Id), 2);
        Multiply_Info();
        Emdf_Info();
        if (p.Config >= 0) W.Flag(false); // b_hsf_ext
        // A substream past the end of Contents gets a default Content, whose Classifier of -1
        // yields a clear content flag. Contents may therefore be shorter than Substreams.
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
        // The fraction has its own index ranges. Indices 10 to 12 take a flag and a second bit for
        // a quarter, while 5 to 9 take one flag, and only while no frame rate factor is in use.
        // Elsewhere Fraction has no effect on the output.
        if (fri >= 10 && fri <= 12) {
            W.Flag(p.Fraction != 0);
            if (p.Fraction != 0) W.Flag(p.Fraction == 4);
        } else if (fri >= 5 && fri <= 9 && T.Multiplier == 1) {
            W.Flag(p.Fraction != 0);
        }
        Emdf_Info();
        W.Flag(false); // b_presentation_filter
        // Without a configuration exactly one group index follows: the first of Groups, or 0 when
        // the list is empty. Further entries are ignored.
        if (p.Config < 0) {
            Put_Index(p.Groups.empty() ? 0 : p.Groups[0], 3, 7);
        } else {
            W.Flag(false); // b_multi_pid
            // Only configuration 5 states how many groups follow. The count starts at two, so at
            // least two Groups are needed: 4 groups are stored as 2, and 6 groups as the escape 3
            // followed by 6 - 5 = 1.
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
                // The low 5 bits of the byte count come first, then a flag and the remaining bits.
                // For 70 bytes that is 70 & 31 = 6, a set flag and 70 >> 5 = 2, after which 70
                // zero bytes stand in for the unknown configuration.
                W.Put(static_cast<std::uint64_t>(p.Skip_Bytes & 31), 5);
                W.Flag(p.Skip_Bytes >= 32);
                if (p.Skip_Bytes >= 32) W.Variable_Bits(static_cast<std::uint64_t>(p.Skip_Bytes >> 5), 2);
                for (long long k = 0; k < p.Skip_Bytes; ++k)
                    W.Put(0, 8);
            }
        }
        W.Flag(false); // b_pre_virtualized
        W.Flag(false); // b_add_emdf_substreams
        W.Flag(p.Alternative);
        W.Flag(p.Pres_Ndot);
        Put_Index(p.Substream_Index, 2, 3);
    }
    void Group_Info(const Group& g) {
        W.Flag(g.Substreams_Present);
        W.Flag(false); // b_hsf_ext
        const long long n = static_cast<long long>(g.Substreams.size());
        // A single substream takes one bit. Two to four are stored minus two, and five or more as
        // 3 plus the count minus five, so 7 substreams give 3 and then 2. There is no code for
        // zero, so a group needs at least one substream.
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
                // Modes 11 to 14 are followed by 4 bits that tell which back, centre and top
                // channels are really there. They must directly follow the mode code, ahead of
                // what Tail() writes.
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
                // The downmix signal count and its bed assignment exist only when the downmix is
                // not static. The count is stored minus one, so 4 means five signals.
                if (!s.Static_Dmx) {
                    W.Put(4, 4); // n_fullband_dmx_signals_minus1
                    Bed_Assignment(s);
                }
                W.Flag(false); // b_oamd_common_data_present
                W.Put(0, 4);   // n_fullband_upmix_signals_minus1
                // The upmix always uses a default Substream. Its Bed_Code of -1 makes the
                // assignment a single set bit, whatever Bed_Code the substream gives for the
                // downmix.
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
    // Comes last in the table of contents, after the presentations and groups whose
    // substream_index values point into it. Write() pads to a byte boundary afterwards, so the
    // payload starts on a whole byte.
    void Index_Table() {
        const std::size_t n = T.Substream_Sizes.size();
        if (n == 0) {
            W.Put(1, 2);
            W.Flag(false); // b_size_present
            return;
        }
        // Counts 1 to 3 are stored directly, and 0 is the escape for four or more: 6 substreams
        // give 0 and then 6 - 4 = 2.
        if (n < 4) {
            W.Put(n, 2);
        } else {
            W.Put(0, 2);
            W.Variable_Bits(n - 4, 2);
        }
        // The size flag exists only for a single substream; with several, the sizes follow without
        // one.
        if (n == 1) W.Flag(true);
        for (const long long size : T.Substream_Sizes) {
            // The flag precedes the low 10 bits, and the high bits come after them. A size of 3000
            // is written as 1, then 3000 & 1023 = 952, then 3000 >> 10 = 2.
            W.Flag(size >= 1024);
            W.Put(static_cast<std::uint64_t>(size & 1023), 10);
            if (size >= 1024) W.Variable_Bits(static_cast<std::uint64_t>(size >> 10), 2);
        }
    }

    // Held by reference, so the Toc must outlive the writer. Write_Toc meets this by building and
    // using the writer in one expression.
    const Toc& T;
    bit_writer::Bit_Writer W;
};

inline Bytes Write_Toc(const Toc& toc) {
    return Toc_Writer(toc).Write();
}

// ---- Payload: audio substreams and presentation substreams ----

// The loudness values of further_loudness_info (-1: absent).
struct Loudness {
    int Loud_Prac_Type = 0;
    int Dialgate_Prac_Type = -1;
    int Loudrelgat = -1, Loudspchgat = -1, Loudspchgat_Type = 0, Max_Truepk = -1, Lra = -1, Lra_Type = 0;
    int Max_Loudmntry = -1;
    bool Prgmbndy = false;
    int Prgmbndy_Zeros = 0; // prgmbndy_bit zeros before the 1; -1: never a 1
};

// further_loudness_info of the presentation level (full) or of a substream of sus_ver 1 (not full).
inline void Further_Loudness(bit_writer::Bit_Writer& w, const Loudness& l, bool full, bool sus_ver) {
    if (full) {
        w.Put(0, 2); // loudness_version
        w.Put(static_cast<std::uint64_t>(l.Loud_Prac_Type), 4);
        // Practice type 0 ends this part at once: neither the dialogue gating flag nor the
        // correction flag is written, so Dialgate_Prac_Type is ignored.
        if (l.Loud_Prac_Type != 0) {
            w.Flag(l.Dialgate_Prac_Type >= 0);
            if (l.Dialgate_Prac_Type >= 0) w.Put(static_cast<std::uint64_t>(l.Dialgate_Prac_Type), 3);
            w.Flag(false); // b_loudcorr_type
        }
    } else {
        w.Flag(false); // b_loudcorr_dialgate
    }
    const auto guarded = [&w](int value, unsigned bits) {
        w.Flag(value >= 0);
        if (value >= 0) w.Put(static_cast<std::uint64_t>(value), bits);
    };
    guarded(l.Loudrelgat, 11);
    // Not done through guarded() because the gating type shares the guard bit and has to follow
    // the value.
    w.Flag(l.Loudspchgat >= 0);
    if (l.Loudspchgat >= 0) {
        w.Put(static_cast<std::uint64_t>(l.Loudspchgat), 11);
        w.Put(static_cast<std::uint64_t>(l.Loudspchgat_Type), 3);
    }
    w.Flag(false); // b_loudstrm3s
    w.Flag(false); // b_max_loudstrm3s
    w.Flag(false); // b_truepk
    guarded(l.Max_Truepk, 11);
    if (full) {
        w.Flag(l.Prgmbndy);
        if (l.Prgmbndy) {
            if (l.Prgmbndy_Zeros < 0) return; // the data ends among the zeros
            // The distance to the programme boundary is the number of zeros before the closing
            // one, so Prgmbndy_Zeros 3 writes 0001 and 0 writes just 1.
            w.Put(0, static_cast<unsigned>(l.Prgmbndy_Zeros));
            w.Put(1, 1);
            w.Flag(false); // b_end_or_start
            w.Flag(false); // b_prgmbndy_offset
        }
    }
    w.Flag(l.Lra >= 0);
    if (l.Lra >= 0) {
        w.Put(static_cast<std::uint64_t>(l.Lra), 10);
        w.Put(static_cast<std::uint64_t>(l.Lra_Type), 3);
    }
    w.Flag(false); // b_loudmntry
    guarded(l.Max_Loudmntry, 11);
    if (sus_ver) w.Flag(false); // b_rtllcomp
    w.Flag(false);              // b_extension
}

// The ways to describe a mode exclude one another and are tested in a fixed order: Repeat_Id, then
// Default_Profile, then Curve. Gainset_Size and Version matter only when none of the three is set.
struct Drc_Mode {
    int Mode_Id = 0;
    int Repeat_Id = -1; // drc_repeat_profile_flag with this id
    bool Default_Profile = false;
    std::vector<int> Curve; // drc_compression_curve fields in order; empty: drc_gains_config 0
    int Gainset_Size = 9;   // drc_data of a mode without curve
    int Version = 0;
};

struct Drc {
    bool Present = false;
    std::vector<Drc_Mode> Modes;
    int Eac3_Profile = 0;
};

// drc_frame with drc_config (an I-frame) and drc_data.
inline void Drc_Frame(bit_writer::Bit_Writer& w, const Drc& d) {
    w.Flag(d.Present);
    if (!d.Present) return;
    // The mode count is stored minus one in 3 bits, so a Drc that is Present needs between 1 and 8
    // modes.
    w.Put(d.Modes.size() - 1, 3);
    for (const Drc_Mode& m : d.Modes) {
        w.Put(static_cast<std::uint64_t>(m.Mode_Id), 3);
        if (m.Mode_Id > 3) w.Put(0, 10);
        w.Flag(m.Repeat_Id >= 0);
        if (m.Repeat_Id >= 0) {
            w.Put(static_cast<std::uint64_t>(m.Repeat_Id), 3);
            continue;
        }
        w.Flag(m.Default_Profile);
        if (m.Default_Profile) continue;
        w.Flag(!m.Curve.empty());
        if (m.Curve.empty()) {
            w.Put(0, 2); // drc_gains_config
            continue;
        }
        // low, high, max boost (then boost level and no section), max cut (then cut level, a section), no default
        // time constants, then the four constants and both thresholds.
        const std::vector<int>& c = m.Curve;
        w.Put(static_cast<std::uint64_t>(c[0]), 4);
        w.Put(static_cast<std::uint64_t>(c[1]), 4);
        w.Put(static_cast<std::uint64_t>(c[2]), 4);
        if (c[2] != 0) {
            w.Put(0, 5);
            w.Flag(false);
        }
        w.Put(static_cast<std::uint64_t>(c[3]), 5);
        if (c[3] != 0) {
            w.Put(static_cast<std::uint64_t>(c[4]), 6);
            w.Flag(c[5] != 255);
            if (c[5] != 255) {
                w.Put(static_cast<std::uint64_t>(c[5]), 5);
                w.Put(static_cast<std::uint64_t>(c[6]), 5);
            }
        }
        w.Flag(c[7] == 255); // drc_tc_default_flag
        if (c[7] != 255) {
            for (int k = 7; k <= 10; ++k)
                w.Put(static_cast<std::uint64_t>(c[k]), 8);
            w.Flag(c[11] != 255);
            if (c[11] != 255) {
                w.Put(static_cast<std::uint64_t>(c[11]), 5);
                w.Put(static_cast<std::uint64_t>(c[12]), 5);
            }
        }
    }
    w.Put(static_cast<std::uint64_t>(d.Eac3_Profile), 3);
    bool noted = false;
    // A second pass, because the gain data starts only after the configuration of every mode.
    // Modes described by a repeat, a default profile or a curve have no gain set; one such mode is
    // enough to require the 3 closing bits.
    for (const Drc_Mode& m : d.Modes) {
        if (m.Repeat_Id >= 0 || m.Default_Profile || !m.Curve.empty()) {
            noted = true;
            continue;
        }
        w.Put(static_cast<std::uint64_t>(m.Gainset_Size & 63), 6);
        w.Flag(m.Gainset_Size >= 64);
        if (m.Gainset_Size >= 64) w.Variable_Bits(static_cast<std::uint64_t>(m.Gainset_Size >> 6), 2);
        w.Put(static_cast<std::uint64_t>(m.Version), 2);
        if (m.Version <= 1) w.Put(0, 7); // drc_gain_val
        // The gain set size counts its own 2 version bits and the 7 gain bits of versions 0 and 1.
        // The default of 9 leaves nothing over; version 1 with size 20 leaves 20 - 2 - 7 = 11 zero
        // bits to write.
        const long long rest = m.Gainset_Size - 2 - (m.Version <= 1 ? 7 : 0);
        if (m.Version >= 1 && rest > 0) w.Put(0, static_cast<unsigned>(rest));
    }
    if (noted) w.Put(0, 3); // drc_reset_flag, drc_reserved
}

// An audio substream: audio data, then metadata of the substream version.
struct Audio_Body {
    long long Audio_Size = 0;
    bool Sus_Ver = true;
    int Dialnorm = 20;          // sus_ver 0
    int Dialog = -1;            // sus_ver 1: b_dialog (-1: 0)
    int Dialog_Max_Gain = -1;   // with b_dialog
    int Pre_Dmixtyp_2ch = -1;   // stereo: b_prev_dmx_info
    Drc Drc_Info;               // sus_ver 0
    int De_Channel_Config = -1; // b_de_data_present with de_config (method 0, max gain 1); -1: none
    long long Tools_Size = -1;  // -1: the size written
    int Trailing_Bits = 0;      // bits after the metadata before the byte boundary pad
    unsigned Trailing_Value = 0;
    bool Associated = false; // sus_ver 0: a group of an associated kind (its scale flags, all clear)
};

inline Bytes Audio_Substream(const Audio_Body& b) {
    bit_writer::Bit_Writer w;
    // The low 15 bits come first and the rest follows behind the flag: 40000 bytes are 40000 &
    // 0x7FFF = 7232, a set flag, then 40000 >> 15 = 1.
    w.Put(static_cast<std::uint64_t>(b.Audio_Size & 0x7FFF), 15);
    w.Flag(b.Audio_Size >= 0x8000);
    if (b.Audio_Size >= 0x8000) w.Variable_Bits(static_cast<std::uint64_t>(b.Audio_Size >> 15), 7);
    for (long long k = 0; k < b.Audio_Size; ++k)
        w.Put(0x33, 8);
    // basic_metadata
    if (!b.Sus_Ver) w.Put(static_cast<std::uint64_t>(b.Dialnorm), 7);
    const bool more = b.Pre_Dmixtyp_2ch >= 0;
    w.Flag(more);
    if (more) {
        if (b.Sus_Ver)
            w.Flag(false); // b_substream_loudness_info
        else
            w.Flag(false); // b_further_loudness_info
        w.Flag(true);      // b_prev_dmx_info (stereo)
        w.Put(static_cast<std::uint64_t>(b.Pre_Dmixtyp_2ch), 3);
        w.Put(0, 2);
        w.Flag(false); // b_dc_blocking
    }
    // extended_metadata
    if (b.Sus_Ver) w.Flag(b.Dialog > 0);
    if (!b.Sus_Ver && b.Associated) w.Put(0, 3); // b_scale_main, b_scale_main_centre, b_scale_main_front
    // sus_ver 0: a group of dialogue has b_dialog without the bit.
    if (b.Dialog > 0) {
        w.Flag(b.Dialog_Max_Gain >= 0);
        if (b.Dialog_Max_Gain >= 0) w.Put(static_cast<std::uint64_t>(b.Dialog_Max_Gain), 2);
        w.Flag(false); // b_pan_dialog_present
    }
    w.Flag(false); // b_channels_classifier
    w.Flag(false); // b_event_probability
    // tools
    bit_writer::Bit_Writer tools;
    // Version 1 substreams have no DRC here; Presentation_Substream writes it for them at the
    // presentation level.
    if (!b.Sus_Ver) Drc_Frame(tools, b.Drc_Info);
    tools.Flag(b.De_Channel_Config >= 0);
    if (b.De_Channel_Config >= 0) {
        // An I-frame: de_config without its flag.
        tools.Put(0, 2);
        tools.Put(1, 2);
        tools.Put(static_cast<std::uint64_t>(b.De_Channel_Config), 3);
    }
    // Tools_Size replaces only the announced size, and the bits written stay the same. That is how
    // a test makes the size disagree with the content.
    const long long size = b.Tools_Size >= 0 ? b.Tools_Size : static_cast<long long>(tools.Used);
    w.Put(static_cast<std::uint64_t>(size & 127), 7);
    w.Flag(size >= 128);
    if (size >= 128) w.Variable_Bits(static_cast<std::uint64_t>(size >> 7), 3);
    // Copies bit by bit, highest bit first, since w is usually not on a byte boundary here. Bit 10
    // comes from byte 1 shifted right by 7 - 2 = 5.
    for (std::size_t k = 0; k < tools.Used; ++k)
        w.Put((tools.Data[k / 8] >> (7 - k % 8)) & 1, 1);
    w.Flag(false); // b_emdf_payloads_substream
    w.Put(b.Trailing_Value, static_cast<unsigned>(b.Trailing_Bits));
    w.Align();
    return w.Data;
}

struct Cdmx_Config {
    int Out = 0;
    std::vector<std::pair<int, unsigned>> Bits; // the tool bits in order: (value, width)
};

// A presentation substream of version 2.
struct Presentation_Body {
    bool Alternative = false; // the presentation has b_alternative: no name, one target
    int Add_Data_First = -1;  // b_additional_data of one byte with this first bit
    int Dialnorm = 16;
    bool Further = false;
    Loudness Loud;
    Drc Drc_Info;
    long long Drc_Size = -1; // -1: the size written
    int Channel_Mode = 1;    // of the presentation: decides custom_dmx_data and loud_corr
    int Class = -1;          // custom downmix class (the presentation's channel layout decides it)
    std::vector<Cdmx_Config> Cdmx;
    int Loro_Centre = -1, Loro_Surround = 0, Lfe_Mixgain = -1, Preferred = 0;
    bool Lfe = false;
};

// Channel_Mode, Class and Lfe are not written themselves. They select which optional fields exist,
// so they must agree with the presentation described in the Toc, or a parser will look for
// different fields.
inline Bytes Presentation_Substream(const Presentation_Body& b) {
    bit_writer::Bit_Writer w;
    if (b.Alternative) {
        w.Flag(false); // b_name_present
        w.Put(0, 2);   // n_targets_minus1
        w.Put(0, 3 + 4);
        w.Put(0, 3);   // b_tdc_extension, b_ducking_depth_present, b_loud_corr_target
        w.Flag(false); // b_active of the one audio substream
    }
    w.Flag(b.Add_Data_First >= 0);
    if (b.Add_Data_First >= 0) {
        w.Put(0, 4); // add_data_bytes_minus1
        // The additional data begins on a byte boundary counted from the start of this substream.
        // The chosen first bit and 7 zeros then make up its single byte.
        w.Align();
        w.Put(static_cast<std::uint64_t>(b.Add_Data_First), 1);
        w.Put(0, 7);
    }
    w.Put(static_cast<std::uint64_t>(b.Dialnorm), 7);
    w.Flag(b.Further);
    if (b.Further) Further_Loudness(w, b.Loud, true, true);
    bit_writer::Bit_Writer drc;
    Drc_Frame(drc, b.Drc_Info);
    // The size in bits goes ahead of the frame, as with the tools of an audio substream, and
    // Drc_Size can override it. With no DRC present the frame is one clear bit and the size is 1.
    const long long size = b.Drc_Size >= 0 ? b.Drc_Size : static_cast<long long>(drc.Used);
    w.Put(static_cast<std::uint64_t>(size & 31), 5);
    w.Flag(size >= 32);
    if (size >= 32) w.Variable_Bits(static_cast<std::uint64_t>(size >> 5), 3);
    for (std::size_t k = 0; k < drc.Used; ++k)
        w.Put((drc.Data[k / 8] >> (7 - k % 8)) & 1, 1);
    w.Flag(false); // b_associated
    // custom_dmx_data
    if (b.Class >= 0) {
        w.Flag(!b.Cdmx.empty());
        if (!b.Cdmx.empty()) {
            w.Put(b.Cdmx.size() - 1, 2);
            for (const Cdmx_Config& c : b.Cdmx) {
                // Classes 2 and 5 have a 1-bit output selector, the others 3 bits. Out must fit
                // that width.
                w.Put(static_cast<std::uint64_t>(c.Out), b.Class == 2 || b.Class == 5 ? 1 : 3);
                for (const auto& [value, width] : c.Bits)
                    w.Put(static_cast<std::uint64_t>(value), width);
            }
        }
    }
    if (b.Channel_Mode >= 3 && b.Channel_Mode <= 254) {
        w.Flag(b.Loro_Centre >= 0);
        if (b.Loro_Centre >= 0) {
            w.Put(static_cast<std::uint64_t>(b.Loro_Centre), 3);
            w.Put(static_cast<std::uint64_t>(b.Loro_Surround), 3);
            w.Flag(false); // b_ltrt_mixinfo
            // The LFE guard bit exists only for a layout with an LFE channel, so Lfe_Mixgain has
            // no effect while Lfe is false.
            if (b.Lfe) {
                w.Flag(b.Lfe_Mixgain >= 0);
                if (b.Lfe_Mixgain >= 0) w.Put(static_cast<std::uint64_t>(b.Lfe_Mixgain), 5);
            }
            w.Put(static_cast<std::uint64_t>(b.Preferred), 2);
        }
    }
    // loud_corr with every guard clear.
    w.Put(0, 8);
    w.Align();
    return w.Data;
}

// ---- Decoder-specific information (the "dac4" box payload) ----

struct Dsi_Group {
    bool Channel_Coded = true;
    std::uint32_t Mask = 0x3;
    bool Ajoc = false, Static_Dmx = false;
    int Dmx_Objects = 5, Umx_Objects = 15;
    int Classifier = -1;
    std::string Language;
};

struct Dsi_Presentation {
    int Version = 1;
    int Config = 31;
    int Channel_Mode = -1; // b_presentation_channel_coded with this mode; -1: none
    int Back = 0, Top_Pairs = 0;
    std::uint32_t Mask = 0x3;
    int Filter_Bytes = -1; // b_presentation_filter with this many bytes
    std::vector<Dsi_Group> Groups{Dsi_Group{}};
    int Alternative_Name_Len = -1; // b_alternative with a name of this many bytes and two targets
    long long Pres_Bytes = -1;     // -1: the presentation's size
    std::size_t Extra_Bytes = 0;   // zero bytes after the presentation's fields, inside pres_bytes
};

// Returns whole bytes, which Dsi() relies on to measure the body and to put the presentations one
// after another.
inline Bytes Presentation_V1_Dsi(const Dsi_Presentation& p) {
    bit_writer::Bit_Writer w;
    w.Put(static_cast<std::uint64_t>(p.Config), 5);
    w.Put(0, 3);   // mdcompat
    w.Flag(false); // b_presentation_id
    w.Put(0, 4 + 5 + 10);
    w.Flag(p.Channel_Mode >= 0);
    if (p.Channel_Mode >= 0) {
        w.Put(static_cast<std::uint64_t>(p.Channel_Mode), 5);
        if (p.Channel_Mode >= 11 && p.Channel_Mode <= 14) {
            w.Put(static_cast<std::uint64_t>(p.Back), 1);
            w.Put(static_cast<std::uint64_t>(p.Top_Pairs), 2);
        }
        w.Put(p.Mask, 24);
    }
    w.Flag(false); // b_presentation_core_differs
    w.Flag(p.Filter_Bytes >= 0);
    if (p.Filter_Bytes >= 0) {
        w.Flag(true);
        w.Put(static_cast<std::uint64_t>(p.Filter_Bytes), 8);
        w.Put(0, static_cast<unsigned>(p.Filter_Bytes) * 8);
    }
    if (p.Config != 31) w.Flag(false); // b_multi_pid
    for (const Dsi_Group& g : p.Groups) {
        w.Flag(true); // b_substreams_present
        w.Flag(false);
        w.Flag(g.Channel_Coded);
        w.Put(1, 8); // n_substreams
        w.Put(0, 2); // dsi_sf_multiplier
        w.Flag(false);
        if (g.Channel_Coded) {
            w.Put(g.Mask, 24);
        } else {
            w.Flag(g.Ajoc);
            if (g.Ajoc) {
                w.Flag(g.Static_Dmx);
                // Object counts are stored minus one: the defaults of 5 and 15 become 4 and 14.
                // Both must be at least 1.
                if (!g.Static_Dmx) w.Put(static_cast<std::uint64_t>(g.Dmx_Objects - 1), 4);
                w.Put(static_cast<std::uint64_t>(g.Umx_Objects - 1), 6);
            }
            w.Put(0, 4);
        }
        w.Flag(g.Classifier >= 0);
        if (g.Classifier >= 0) {
            w.Put(static_cast<std::uint64_t>(g.Classifier), 3);
            w.Flag(!g.Language.empty());
            if (!g.Language.empty()) {
                w.Put(g.Language.size(), 6);
                for (const char c : g.Language)
                    w.Put(static_cast<std::uint8_t>(c), 8);
            }
        }
    }
    w.Flag(false); // b_pre_virtualized
    w.Flag(false); // b_add_emdf_substreams
    w.Flag(false); // b_presentation_bitrate_info
    w.Flag(p.Alternative_Name_Len >= 0);
    if (p.Alternative_Name_Len >= 0) {
        // The name is made of whole bytes, so its 16-bit length starts on a byte boundary. The 22
        // zero bits cover both targets, 11 each, and have to change along with the target count.
        w.Align();
        w.Put(static_cast<std::uint64_t>(p.Alternative_Name_Len), 16);
        for (int k = 0; k < p.Alternative_Name_Len; ++k)
            w.Put('n', 8);
        w.Put(2, 5); // n_targets
        w.Put(0, 22);
    }
    w.Align();
    w.Put(0, 8); // de_indicator, reserved, b_extended_presentation_id, reserved
    // These bytes belong to the returned body and so count in the announced size. They let a test
    // check that a parser skips to the end of the presentation instead of stopping after the last
    // field it knows.
    for (std::size_t k = 0; k < p.Extra_Bytes; ++k)
        w.Put(0, 8);
    return w.Data;
}

inline Bytes Dsi(const std::vector<Dsi_Presentation>& presentations, int dsi_version = 1, int bitstream_version = 2,
                 int frame_rate_index = 1) {
    bit_writer::Bit_Writer w;
    w.Put(static_cast<std::uint64_t>(dsi_version), 3);
    w.Put(static_cast<std::uint64_t>(bitstream_version), 7);
    w.Put(1, 1); // fs_index
    w.Put(static_cast<std::uint64_t>(frame_rate_index), 4);
    w.Put(presentations.size(), 9);
    if (bitstream_version > 1) w.Flag(false); // b_program_id
    w.Put(0, 66);                             // ac4_bitrate_dsi
    // The header has 24 bits up to the presentation count, one program flag above version 1, and
    // 66 bitrate bits. For version 2 that is 91 bits, padded to 96, so the first presentation
    // starts at byte 12.
    w.Align();
    for (const Dsi_Presentation& p : presentations) {
        // Presentation versions other than 1 and 2 get four zero bytes as a body, enough for a
        // parser to step over by size.
        const Bytes body = p.Version == 1 || p.Version == 2 ? Presentation_V1_Dsi(p) : Bytes(4, 0);
        const long long size = p.Pres_Bytes >= 0 ? p.Pres_Bytes : static_cast<long long>(body.size());
        w.Put(static_cast<std::uint64_t>(p.Version), 8);
        // 255 in the size byte is the escape, so exactly 255 already needs the 16-bit addition:
        // 254 is one byte, 255 is 255 and 0, and 300 is 255 and 45.
        if (size < 255) {
            w.Put(static_cast<std::uint64_t>(size), 8);
        } else {
            w.Put(255, 8);
            w.Put(static_cast<std::uint64_t>(size - 255), 16);
        }
        w.Bytes(body);
    }
    return w.Data;
}

// An ac4_syncframe around the raw frame; frame_size 0xFFFF and its 24-bit extension when extended or when the raw
// frame needs it.
inline Bytes Syncframe(const Bytes& raw, bool crc, bool extended = false) {
    Bytes frame = {0xAC, static_cast<std::uint8_t>(crc ? 0x41 : 0x40)};
    // A raw frame of exactly 0xFFFF bytes must use the extension because that value marks it. The
    // size covers the raw frame alone, without header or CRC: 70000 bytes (0x11170) give FF FF 01
    // 11 70.
    if (!extended && raw.size() < 0xFFFF) {
        frame.push_back(static_cast<std::uint8_t>(raw.size() >> 8));
        frame.push_back(static_cast<std::uint8_t>(raw.size()));
    } else {
        frame.insert(frame.end(), {0xFF, 0xFF, static_cast<std::uint8_t>(raw.size() >> 16),
                                   static_cast<std::uint8_t>(raw.size() >> 8), static_cast<std::uint8_t>(raw.size())});
    }
    frame.insert(frame.end(), raw.begin(), raw.end());
    if (crc) {
        // The CRC starts after the two sync bytes, so it covers the size field, with its extension
        // if present, and the raw frame. It is appended high byte first.
        const std::uint16_t value = bit_writer::Crc16_8005(frame.data() + 2, frame.size() - 2);
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
        frame.push_back(static_cast<std::uint8_t>(value));
    }
    return frame;
}

// A frame: the table of contents, then the given payload.
inline Bytes Frame_With_Payload(const Toc& toc, const Bytes& payload, bool crc = false) {
    Bytes raw = Write_Toc(toc);
    raw.insert(raw.end(), payload.begin(), payload.end());
    return Syncframe(raw, crc);
}

// A frame: the table of contents, then payload bytes.
inline Bytes Frame(const Toc& toc, bool crc, std::size_t payload = 16) {
    Bytes raw = Write_Toc(toc);
    // Filler without structure, for tests that look only at the table of contents.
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
