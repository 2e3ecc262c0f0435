// VC-1 writer of our own for the tests (SMPTE ST 421): advanced-profile sequence headers with every optional group
// (display extension, aspect ratio, frame rate in both forms, colour format, leaky buckets), entry-point headers,
// frame headers with the frame coding mode, PTYPE or FPTYPE, the frame counter and the field flags, the 4-byte
// simple/main sequence header that ASF carries for WMV3, and elementary streams made of them. Header-only.
#pragma once

#include "support/Start_Code_Writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc1_writer {

using start_code_writer::Bits;
using start_code_writer::Start_Code;

struct Sequence_Values {
    std::uint8_t Profile = 3;
    std::uint8_t Level = 3;
    std::uint8_t Colordiff_Format = 1;
    std::uint16_t Max_Coded_Width = 959;  // 1920 pixels
    std::uint16_t Max_Coded_Height = 539; // 1080 pixels
    bool Pulldown = false;
    bool Interlace = false;
    bool Tfcntrflag = false;
    bool Psf = false;
    bool Display_Ext = false;
    std::uint16_t Display_Horiz_Size = 1919;
    std::uint16_t Display_Vert_Size = 1079;
    bool Aspect_Ratio_Flag = false;
    std::uint8_t Aspect_Ratio = 1;
    std::uint8_t Aspect_Horiz_Size = 0;
    std::uint8_t Aspect_Vert_Size = 0;
    bool Framerate_Flag = false;
    bool Framerateind = false;
    std::uint8_t Frameratenr = 2;
    std::uint8_t Frameratedr = 1;
    std::uint16_t Framerateexp = 0;
    bool Color_Format_Flag = false;
    std::vector<std::uint16_t> Hrd_Buffers; // one leaky bucket each; none: no HRD parameters
    std::uint8_t Buffer_Size_Exponent = 3;
    std::string Trailing; // bytes after the stop bit and its zero padding
};

// The sequence header of the advanced profile (or profile 2, which is forbidden), with its start code.
inline std::string Sequence_Header(const Sequence_Values& v = {}) {
    Bits bits;
    bits.Put(v.Profile, 2);
    if (v.Profile == 3) {
        bits.Put(v.Level, 3);
        bits.Put(v.Colordiff_Format, 2);
        bits.Put(0, 3); // frmrtq_postproc
        bits.Put(0, 5); // bitrtq_postproc
        bits.Put(0, 1); // postprocflag
        bits.Put(v.Max_Coded_Width, 12);
        bits.Put(v.Max_Coded_Height, 12);
        bits.Put_Flag(v.Pulldown);
        bits.Put_Flag(v.Interlace);
        bits.Put_Flag(v.Tfcntrflag);
        bits.Put(0, 1); // finterpflag
        bits.Put(0, 1); // reserved
        bits.Put_Flag(v.Psf);
        bits.Put_Flag(v.Display_Ext);
        if (v.Display_Ext) {
            bits.Put(v.Display_Horiz_Size, 14);
            bits.Put(v.Display_Vert_Size, 14);
        }
        bits.Put_Flag(v.Aspect_Ratio_Flag);
        if (v.Aspect_Ratio_Flag) {
            bits.Put(v.Aspect_Ratio, 4);
            if (v.Aspect_Ratio == 15) {
                bits.Put(v.Aspect_Horiz_Size, 8);
                bits.Put(v.Aspect_Vert_Size, 8);
            }
        }
        bits.Put_Flag(v.Framerate_Flag);
        if (v.Framerate_Flag) {
            bits.Put_Flag(v.Framerateind);
            if (!v.Framerateind) {
                bits.Put(v.Frameratenr, 8);
                bits.Put(v.Frameratedr, 4);
            } else {
                bits.Put(v.Framerateexp, 16);
            }
        }
        bits.Put_Flag(v.Color_Format_Flag);
        if (v.Color_Format_Flag) bits.Put(0x010101, 24);
        bits.Put_Flag(!v.Hrd_Buffers.empty());
        if (!v.Hrd_Buffers.empty()) {
            bits.Put(v.Hrd_Buffers.size(), 5);
            bits.Put(0, 4); // bitrate_exponent
            bits.Put(v.Buffer_Size_Exponent, 4);
            for (const std::uint16_t buffer : v.Hrd_Buffers) {
                bits.Put(0x1234, 16); // hrd_rate
                bits.Put(buffer, 16);
            }
        }
    }
    bits.Put(1, 1); // stop bit
    return Start_Code(0x0F) + bits.Bytes() + v.Trailing;
}

// The simple/main sequence header (SMPTE ST 421 Annex J) as ASF carries it, without a start code: 4 bytes.
inline std::string Simple_Main_Header(std::uint8_t profile = 1) {
    Bits bits;
    bits.Put(profile, 2);
    bits.Put(0, 2);    // res_sm
    bits.Put(7, 3);    // frmrtq_postproc
    bits.Put(31, 5);   // bitrtq_postproc
    bits.Put(0x21, 6); // loopfilter, res_x8, multires, res_fasttx, fastuvmc, extended_mv
    bits.Put(1, 2);    // dquant
    bits.Put(0x11, 5); // vtransform, res_transtab, overlap, syncmarker, rangered
    bits.Put(1, 2);    // maxbframes
    bits.Put(0, 2);    // quantizer
    bits.Put(0, 1);    // finterpflag
    bits.Put(1, 1);    // res_rtm_flag
    bits.Put(1, 1);    // stop bit
    return bits.Bytes();
}

struct Entry_Point_Values {
    bool Extended_Mv = true;
    std::size_t Leaky_Buckets = 0; // hrd_full values written (as many as the sequence header has)
    bool Coded_Size = true;
    bool Range_Mapy = true;
    bool Range_Mapuv = true;
};

inline std::string Entry_Point_Header(const Entry_Point_Values& v = {}) {
    Bits bits;
    bits.Put(0, 1); // broken_link
    bits.Put(1, 1); // closed_entry
    bits.Put(0, 1); // panscan_flag
    bits.Put(0, 1); // refdist_flag
    bits.Put(1, 1); // loopfilter
    bits.Put(0, 1); // fastuvmc
    bits.Put_Flag(v.Extended_Mv);
    bits.Put(0, 2); // dquant
    bits.Put(1, 1); // vstransform
    bits.Put(0, 1); // overlap
    bits.Put(1, 2); // quantizer
    for (std::size_t k = 0; k < v.Leaky_Buckets; ++k)
        bits.Put(0x80, 8);
    bits.Put_Flag(v.Coded_Size);
    if (v.Coded_Size) {
        bits.Put(959, 12);
        bits.Put(539, 12);
    }
    if (v.Extended_Mv) bits.Put(0, 1); // extended_dmv
    bits.Put_Flag(v.Range_Mapy);
    if (v.Range_Mapy) bits.Put(5, 3);
    bits.Put_Flag(v.Range_Mapuv);
    if (v.Range_Mapuv) bits.Put(2, 3);
    bits.Put(1, 1); // stop bit
    return Start_Code(0x0E) + bits.Bytes();
}

// Picture types as the frame header codes them.
enum class Picture { I, P, B, BI, Skipped };

struct Frame_Values {
    Picture Type = Picture::I;
    // Frame coding mode, written only for a sequence with interlace: 0 progressive frame, 1 interlaced frame, 2 two
    // interlaced fields (then Fptype is written instead of PTYPE).
    std::uint8_t Fcm = 0;
    std::uint8_t Fptype = 0;
    bool Interlace = false;  // the sequence header's interlace
    bool Tfcntrflag = false; // the sequence header's tfcntrflag
    bool Pulldown = false;   // the sequence header's pulldown
    bool Psf = false;        // the sequence header's psf
    bool Tff = true;
    bool Rff = false;
    std::size_t Data_Size = 32; // frame data after the header, bytes of 0x5A
};

inline std::string Frame_Header(const Frame_Values& v = {}) {
    Bits bits;
    if (v.Interlace) {
        if (v.Fcm == 0) {
            bits.Put(0, 1);
        } else {
            bits.Put(1, 1);
            bits.Put(v.Fcm == 2 ? 1 : 0, 1);
        }
    }
    if (v.Interlace && v.Fcm == 2) {
        bits.Put(v.Fptype, 3);
    } else {
        switch (v.Type) {
        case Picture::P:
            bits.Put(0, 1);
            break;
        case Picture::B:
            bits.Put(2, 2);
            break;
        case Picture::I:
            bits.Put(6, 3);
            break;
        case Picture::BI:
            bits.Put(14, 4);
            break;
        case Picture::Skipped:
            bits.Put(15, 4);
            break;
        }
    }
    if (v.Type != Picture::Skipped && v.Tfcntrflag) bits.Put(0xA5, 8);
    if (!v.Interlace || v.Psf) {
        if (v.Pulldown) bits.Put(0, 2); // rptfrm
    } else if (v.Pulldown) {
        bits.Put_Flag(v.Tff);
        bits.Put_Flag(v.Rff);
    }
    bits.Put(1, 1); // the rest of the picture, as far as a test needs it
    return Start_Code(0x0D) + bits.Bytes() + std::string(v.Data_Size, '\x5A');
}

// A frame header that carries the settings of its sequence header.
inline Frame_Values Frame_Of(const Sequence_Values& s, Picture type) {
    Frame_Values v;
    v.Type = type;
    v.Interlace = s.Interlace;
    v.Tfcntrflag = s.Tfcntrflag;
    v.Pulldown = s.Pulldown;
    v.Psf = s.Psf;
    return v;
}

// Sequence header, entry point, then frames of the given types.
inline std::string Stream(const Sequence_Values& s, const std::vector<Picture>& types, std::size_t data_size = 32) {
    Entry_Point_Values entry;
    entry.Leaky_Buckets = s.Hrd_Buffers.size();
    std::string bytes = Sequence_Header(s) + Entry_Point_Header(entry);
    for (const Picture type : types) {
        Frame_Values v = Frame_Of(s, type);
        v.Data_Size = data_size;
        bytes += Frame_Header(v);
    }
    return bytes;
}

} // namespace vc1_writer
