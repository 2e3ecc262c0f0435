// Start-code stream writer of our own for the video parser tests: MPEG-1 and MPEG-2 video elements (ISO/IEC 11172-2,
// ISO/IEC 13818-2 6.2) with chosen values — sequence headers with sizes, rates and matrices, extensions of every
// identifier, groups of pictures with time codes and flags, picture headers, picture coding extensions, tiny
// slices, user data of every carrier the parser knows, system start codes and trailing bytes — and a builder that
// strings them into streams. The other start-code formats add their elements here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace start_code_writer {

// Most significant bit first.
class Bits {
public:
    // Takes the low count bits of value, highest first, and drops anything above them without a
    // check: Put(4096, 12) writes twelve zeros. Put(5, 3) on an empty writer leaves 101 pending. A
    // count of 0 writes nothing, and count must not exceed 64, the width of value.
    void Put(std::uint64_t value, unsigned count) {
        for (unsigned k = count; k-- > 0;) {
            Current = static_cast<std::uint8_t>(Current << 1 | ((value >> k) & 1));
            // A byte moves to Out as soon as its eighth bit arrives, so between calls Filled stays
            // within 0 to 7 and Filled == 0 means byte-aligned.
            if (++Filled == 8) {
                Out += static_cast<char>(Current);
                Current = 0;
                Filled = 0;
            }
        }
    }
    void Put_Flag(bool value) { Put(value ? 1 : 0, 1); }
    // next_start_code of ISO/IEC 14496-2: a 0 bit and 1 bits up to the byte boundary (nothing when aligned).
    void Stuff() {
        if (Filled == 0) return;
        Put(0, 1);
        // With 7 bits pending the 0 bit above already fills the byte and this loop does not run;
        // with 5 pending the byte ends in 011.
        while (Filled != 0)
            Put(1, 1);
    }
    // The bytes so far, the last one padded with zero bits.
    std::string Bytes() const {
        // Works on a copy, so the writer is left as it was and more bits can follow.
        std::string bytes = Out;
        // The pending bits sit at the low end of Current and have to move to the top: 101 with
        // Filled 3 becomes 0xA0.
        if (Filled != 0) bytes += static_cast<char>(Current << (8 - Filled));
        return bytes;
    }

private:
    std::string Out;
    std::uint8_t Current = 0;
    unsigned Filled = 0;
};

inline std::string Start_Code(std::uint8_t code) {
    // The explicit length of 3 is needed because the literal starts with a NUL, which would
    // otherwise end the string at once and lose the prefix.
    return std::string("\0\0\x01", 3) + static_cast<char>(code);
}

// Takes int so that values such as 0xFC or 0x80 | marker can be listed without a narrowing error;
// each is cut to its low eight bits.
inline std::string Bytes_Of(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// Fields hold the coded values, not the derived ones, and are cut to their width in the header: 12
// bits for each size, 18 for the bit rate, 10 for the buffer. Larger sizes need the extra high
// bits of Sequence_Ext.
struct Sequence {
    std::uint16_t Width = 720;
    std::uint16_t Height = 576;
    std::uint8_t Aspect_Ratio = 3; // aspect_ratio_information
    std::uint8_t Rate_Code = 3;    // frame_rate_code
    std::uint32_t Bit_Rate = 0x3FFFF;
    std::uint16_t Vbv_Buffer = 112;
    // An empty matrix writes a 0 load flag and no values. The number of values is not checked, so
    // another count than 64 shifts what follows.
    std::vector<std::uint8_t> Intra_Matrix;     // 64 values when loaded
    std::vector<std::uint8_t> Non_Intra_Matrix; // 64 values when loaded
    std::string Trailing;                       // bytes after the syntax
};

// Without matrices the fields add up to 64 bits, and each 64-value matrix adds 64 whole bytes, so
// the header ends on a byte boundary and Trailing follows with no padding before it.
inline std::string Sequence_Header(const Sequence& s = {}) {
    Bits bits;
    bits.Put(s.Width, 12);
    bits.Put(s.Height, 12);
    bits.Put(s.Aspect_Ratio, 4);
    bits.Put(s.Rate_Code, 4);
    bits.Put(s.Bit_Rate, 18);
    bits.Put(1, 1); // marker
    bits.Put(s.Vbv_Buffer, 10);
    bits.Put(0, 1); // constrained_parameters_flag
    // Goes through pointers so that the vectors are not copied into the list. The intra matrix has
    // to come first, since a reader tells the two apart by position alone.
    for (const std::vector<std::uint8_t>* matrix : {&s.Intra_Matrix, &s.Non_Intra_Matrix}) {
        bits.Put_Flag(!matrix->empty());
        for (const std::uint8_t value : *matrix)
            bits.Put(value, 8);
    }
    return Start_Code(0xB3) + bits.Bytes() + s.Trailing;
}

struct Sequence_Ext {
    // 0x48 is 0 100 1000 in binary: escape bit 0, profile 4, level 8.
    std::uint8_t Profile_Level = 0x48; // escape bit, profile and level together (Main@Main)
    bool Progressive = true;
    std::uint8_t Chroma = 1;
    // High bits placed above the 12-bit sizes of the sequence header: a width of 4096 is Width 0
    // there with Width_Ext 1 here.
    std::uint8_t Width_Ext = 0, Height_Ext = 0;
    std::uint16_t Bit_Rate_Ext = 0;
    std::uint8_t Vbv_Ext = 0;
    bool Low_Delay = false;
    std::uint8_t Rate_N = 0, Rate_D = 0;
};

// The leading 4-bit identifier 1 tells this from the other extensions, which share the start code
// 0xB5. The fields fill exactly 48 bits, so no padding is added.
inline std::string Sequence_Extension(const Sequence_Ext& e = {}) {
    Bits bits;
    bits.Put(1, 4);
    bits.Put(e.Profile_Level, 8);
    bits.Put_Flag(e.Progressive);
    bits.Put(e.Chroma, 2);
    bits.Put(e.Width_Ext, 2);
    bits.Put(e.Height_Ext, 2);
    bits.Put(e.Bit_Rate_Ext, 12);
    bits.Put(1, 1); // marker
    bits.Put(e.Vbv_Ext, 8);
    bits.Put_Flag(e.Low_Delay);
    bits.Put(e.Rate_N, 2);
    bits.Put(e.Rate_D, 5);
    return Start_Code(0xB5) + bits.Bytes();
}

struct Display_Ext {
    std::uint8_t Video_Format = 5;
    bool Colour = false;
    std::uint8_t Primaries = 1, Transfer = 1, Matrix = 1;
    std::uint16_t Width = 720, Height = 576;
};

inline std::string Sequence_Display_Extension(const Display_Ext& e = {}) {
    Bits bits;
    bits.Put(2, 4);
    bits.Put(e.Video_Format, 3);
    bits.Put_Flag(e.Colour);
    // The three colour bytes exist only behind a set flag. Without them the body is 37 bits,
    // padded to 5 bytes; with them 61 bits, padded to 8.
    if (e.Colour) {
        bits.Put(e.Primaries, 8);
        bits.Put(e.Transfer, 8);
        bits.Put(e.Matrix, 8);
    }
    bits.Put(e.Width, 14);
    bits.Put(1, 1);
    bits.Put(e.Height, 14);
    return Start_Code(0xB5) + bits.Bytes();
}

// Any extension: the identifier, then the given bits.
inline std::string Extension(std::uint8_t identifier, std::uint64_t value, unsigned count) {
    // Lets a test write an extension that has no function of its own, or one cut short.
    // Extension(3, 0, 4) gives the start code and the single byte 0x30.
    Bits bits;
    bits.Put(identifier, 4);
    bits.Put(value, count);
    return Start_Code(0xB5) + bits.Bytes();
}

// Picture spatial scalable extension (identifier 9) with its weight-code table index.
inline std::string Picture_Spatial_Scalable_Extension(std::uint8_t table_index) {
    Bits bits;
    bits.Put(9, 4);
    bits.Put(0, 10); // lower_layer_temporal_reference
    // The 1 bits around the two 15-bit zero fields are markers; they break up the run of zeros
    // that could otherwise look like a start code prefix.
    bits.Put(1, 1);
    bits.Put(0, 15);
    bits.Put(1, 1);
    bits.Put(0, 15);
    bits.Put(table_index, 2);
    bits.Put(0, 2);
    return Start_Code(0xB5) + bits.Bytes();
}

// The time code is written as given, with no range check: Hours has 5 bits, so 24 to 31 can be
// written as well to test impossible times.
struct Gop {
    std::uint8_t Hours = 0, Minutes = 0, Seconds = 0, Pictures = 0;
    bool Drop_Frame = false;
    bool Closed = true;
    bool Broken = false;
};

// The fields take 27 bits, so Bytes pads the fourth byte with five zeros.
inline std::string Group_Of_Pictures(const Gop& g = {}) {
    Bits bits;
    bits.Put_Flag(g.Drop_Frame);
    bits.Put(g.Hours, 5);
    bits.Put(g.Minutes, 6);
    bits.Put(1, 1);
    bits.Put(g.Seconds, 6);
    bits.Put(g.Pictures, 6);
    bits.Put_Flag(g.Closed);
    bits.Put_Flag(g.Broken);
    return Start_Code(0xB8) + bits.Bytes();
}

struct Picture {
    std::uint16_t Temporal_Reference = 0;
    std::uint8_t Type = 1; // 1 I, 2 P, 3 B, 4 D
    // 0xFFFF is the value that streams of variable bit rate carry in place of a real delay.
    std::uint16_t Vbv_Delay = 0xFFFF;
};

inline std::string Picture_Header(const Picture& p = {}) {
    Bits bits;
    bits.Put(p.Temporal_Reference, 10);
    bits.Put(p.Type, 3);
    bits.Put(p.Vbv_Delay, 16);
    // MPEG-2 requires these fixed values here, as its real vector ranges are in the picture coding
    // extension. P pictures have the forward pair alone; B pictures add the backward pair on the
    // next line.
    if (p.Type == 2 || p.Type == 3) bits.Put(0x7, 4); // full_pel_forward_vector 0, forward_f_code 7
    if (p.Type == 3) bits.Put(0x7, 4);
    bits.Put(0, 1); // extra_bit_picture
    return Start_Code(0x00) + bits.Bytes();
}

struct Coding_Ext {
    std::uint8_t F_Code[4] = {15, 15, 15, 15};
    std::uint8_t Dc_Precision = 0;
    // 3 is a frame picture; 1 and 2 are a single top or bottom field.
    std::uint8_t Structure = 3;
    bool Top_Field_First = false;
    bool Frame_Pred_Frame_Dct = true;
    bool Concealment = false;
    bool Intra_Vlc = false;
    bool Repeat_First_Field = false;
    bool Progressive = true;
};

// Identifier 8, then 30 more bits, padded with six zeros to 5 bytes. The F_Code values are written
// as they stand, whatever the type of the picture before.
inline std::string Picture_Coding_Extension(const Coding_Ext& e = {}) {
    Bits bits;
    bits.Put(8, 4);
    for (const std::uint8_t f : e.F_Code)
        bits.Put(f, 4);
    bits.Put(e.Dc_Precision, 2);
    bits.Put(e.Structure, 2);
    bits.Put_Flag(e.Top_Field_First);
    bits.Put_Flag(e.Frame_Pred_Frame_Dct);
    bits.Put_Flag(e.Concealment);
    bits.Put(0, 1); // q_scale_type
    bits.Put_Flag(e.Intra_Vlc);
    bits.Put(0, 1); // alternate_scan
    bits.Put_Flag(e.Repeat_First_Field);
    // Has no field of its own and follows Progressive, as the two flags agree in 4:2:0 video.
    bits.Put(e.Progressive ? 1 : 0, 1); // chroma_420_type
    bits.Put_Flag(e.Progressive);
    bits.Put(0, 1); // composite_display_flag
    return Start_Code(0xB5) + bits.Bytes();
}

// A slice of a few bytes (its content is not read unless macroblocks are asked for).
inline std::string Slice(std::uint8_t vertical_position = 1, const std::string& body = std::string("\x12\x34\x56", 3)) {
    // The position is the start code itself, so it has to lie in 0x01 to 0xAF: 0 would start a
    // picture, and higher codes belong to other elements.
    return Start_Code(vertical_position) + body;
}

// The payload is not escaped: a 00 00 01 inside it would read as the next start code.
inline std::string User_Data(const std::string& payload) {
    return Start_Code(0xB2) + payload;
}

// ATSC A/53 cc_data: "GA94", type 3, then the cc_data() of count triplets from the given bytes.
inline std::string Ga94_Captions(std::uint8_t marker) {
    std::string payload = "GA94";
    payload += '\x03';
    // Gives 0x42. The count in the low five bits has to match the two triplets written below.
    payload += static_cast<char>(0x40 | 2); // process_cc_data_flag, cc_count 2
    payload += '\xFF';                      // em_data
    // 0xFC is five 1 bits, the valid flag and type 0 (field 1); 0xFD below is the same with type 1
    // (field 2). The marker lands in the first caption byte with the top bit forced on, so marker
    // 0 gives the padding pair 0x80 0x80.
    payload += Bytes_Of({0xFC, 0x80 | marker, 0x80});
    payload += Bytes_Of({0xFD, 0x80, 0x80});
    payload += '\xFF';
    return User_Data(payload);
}

inline std::string Sequence_End() {
    return Start_Code(0xB7);
}

// Streams of pictures: a sequence header (with an extension for MPEG-2), then for each group its GOP header and
// pictures, each picture with its coding extension (MPEG-2) and one slice.
struct Stream_Builder {
    Sequence Sequence_Values;
    Sequence_Ext Extension_Values;
    // Read again by each call that adds an element, so set it before Sequence_Start and leave it;
    // a change midway would mix the two syntaxes.
    bool Mpeg2 = true;
    // Grows with each call and is never cleared here, so the order of calls is the order of the
    // stream: Sequence_Start, then Group and Pictures for each group.
    std::string Bytes;

    void Sequence_Start() {
        Bytes += Sequence_Header(Sequence_Values);
        // Has to follow the sequence header directly: its presence there is what tells a reader
        // that the stream is MPEG-2 and not MPEG-1.
        if (Mpeg2) Bytes += Sequence_Extension(Extension_Values);
    }
    void Group(const Gop& g) { Bytes += Group_Of_Pictures(g); }
    void Picture_With(const Picture& p, const Coding_Ext& e = {}, const std::string& user_data = {}) {
        Bytes += Picture_Header(p);
        if (Mpeg2) Bytes += Picture_Coding_Extension(e);
        // User data goes after the picture's headers and before its slice, the place where
        // picture-level user data is allowed.
        Bytes += user_data;
        Bytes += Slice();
    }
    // pattern: picture types in decoding order ("IPBB"); each I or P picture is shown after the B pictures that
    // follow it in decoding order, the temporal references counted from 0 in each call.
    void Pictures(const std::string& pattern, const Coding_Ext& e = {}) {
        std::uint16_t shown = 0, next_b = 0;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            Picture p;
            // Any letter other than I, P and B becomes type 4, a D picture.
            p.Type = pattern[k] == 'I' ? 1 : pattern[k] == 'P' ? 2 : pattern[k] == 'B' ? 3 : 4;
            if (p.Type == 3) {
                p.Temporal_Reference = next_b++;
            } else {
                std::uint16_t b_after = 0;
                // Counts the run of B pictures right after this one; the bounds test comes first
                // so that the end of the pattern is not read past.
                while (k + 1 + b_after < pattern.size() && pattern[k + 1 + b_after] == 'B')
                    ++b_after;
                p.Temporal_Reference = static_cast<std::uint16_t>(shown + b_after);
                // The B pictures start at the old value of shown, so this has to be saved before
                // shown moves on.
                next_b = shown;
                shown = static_cast<std::uint16_t>(p.Temporal_Reference + 1);
            }
            Picture_With(p, e);
        }
    }
};

// ---- MPEG-4 Visual (ISO/IEC 14496-2 6.2) ----
namespace mpeg4v {

inline std::string Visual_Object_Sequence(std::uint8_t profile_and_level) {
    return Start_Code(0xB0) + static_cast<char>(profile_and_level);
}

struct Visual_Object_Values {
    // Must agree with the profile given to Visual_Object_Sequence, as nothing in the object itself
    // tells a reader which syntax applies.
    bool Studio = false;    // the sequence's profile is a studio one: verid at once, no identifier flag
    std::uint8_t Verid = 0; // 0: no is_visual_object_identifier
    std::uint8_t Type = 1;
    bool Signal_Type = false;
    bool Colour = false;
    std::uint8_t Primaries = 1, Transfer = 1, Matrix = 1;
    std::string Trailing;
};

// The default writes 0 0001 0 and the stuffing 01, a body of the one byte 0x09. In the studio form
// Signal_Type and the colour fields are ignored.
inline std::string Visual_Object(const Visual_Object_Values& v = {}) {
    Bits bits;
    if (v.Studio) {
        bits.Put(v.Verid, 4);
    } else {
        bits.Put_Flag(v.Verid != 0);
        if (v.Verid != 0) {
            bits.Put(v.Verid, 4);
            bits.Put(1, 3);
        }
    }
    bits.Put(v.Type, 4);
    if (!v.Studio) {
        bits.Put_Flag(v.Signal_Type);
        if (v.Signal_Type) {
            // Video format 5 stands for unspecified; the 0 after it is the video range flag.
            bits.Put(5, 3);
            bits.Put(0, 1);
            bits.Put_Flag(v.Colour);
            if (v.Colour) {
                bits.Put(v.Primaries, 8);
                bits.Put(v.Transfer, 8);
                bits.Put(v.Matrix, 8);
            }
        }
    }
    bits.Stuff();
    return Start_Code(0xB5) + bits.Bytes() + v.Trailing;
}

inline std::string Video_Object(std::uint8_t id = 0) {
    // The id is used as the code itself; video objects have 0x00 to 0x1F.
    return Start_Code(id);
}

struct Layer_Values {
    // Layers have the codes 0x20 to 0x2F.
    std::uint8_t Code = 0x20;
    std::uint8_t Verid = 0; // 0: no is_object_layer_identifier
    std::uint8_t Aspect_Ratio_Info = 1;
    std::uint8_t Par_Width = 0, Par_Height = 0;
    bool Control = false; // vol_control_parameters
    std::uint8_t Chroma = 1;
    bool Low_Delay = false;
    bool Vbv = false;
    std::uint16_t First_Half_Bit_Rate = 0, Latter_Half_Bit_Rate = 0;
    std::uint16_t First_Half_Vbv_Buffer_Size = 0;
    std::uint8_t Latter_Half_Vbv_Buffer_Size = 0;
    std::uint8_t Shape = 0;
    std::uint8_t Shape_Extension = 0;
    std::uint16_t Resolution = 25;
    std::uint32_t Fixed_Increment = 0; // 0: no fixed_vop_rate
    std::uint16_t Width = 176, Height = 144;
    bool Interlaced = false;
    // Has one bit when the verid is 1 and two otherwise, so the value 2 needs a Verid above 1.
    std::uint8_t Sprite_Enable = 0;
    std::uint8_t Warping_Points = 0;
    std::uint8_t Bits_Per_Pixel = 0; // 0: 8 bits, not signalled
    bool Quant_Type = false;
    std::vector<std::uint8_t> Intra_Matrix;    // loaded when not empty (a 0 value ends it early)
    std::vector<std::uint8_t> Nonintra_Matrix; // likewise
    bool Quarter_Sample = false;
    bool Complexity_Estimation = false; // estimation_method 0 with every flag set
    bool Data_Partitioned = false;
    bool Reversible_Vlc = false;
    bool Newpred = false;
    bool Reduced_Resolution = false;
    bool Scalability = false;
    bool Enhancement_Type = false;
    std::string Trailing;
};

// The smallest width, from 1 to 16 bits, that holds 0 to resolution - 1: 25 gives 5 bits, as 24 is
// below 32, and 30000 gives 15. Resolution 0 wraps around and ends at 16, so the layer writer
// handles it separately.
inline unsigned Time_Bits(std::uint16_t resolution) {
    unsigned size = 1;
    while (size < 16 && ((resolution - 1U) >> size) != 0)
        ++size;
    return size;
}

inline std::string Video_Object_Layer(const Layer_Values& l = {}) {
    Bits bits;
    bits.Put(0, 1);  // random_accessible_vol
    bits.Put(17, 8); // video_object_type_indication: Advanced Simple
    bits.Put_Flag(l.Verid != 0);
    if (l.Verid != 0) {
        bits.Put(l.Verid, 4);
        bits.Put(1, 3);
    }
    // An absent identifier counts as verid 1. From here on verid decides which fields exist and
    // how wide they are, so it has to be the same value a reader would derive.
    const unsigned verid = l.Verid != 0 ? l.Verid : 1;
    bits.Put(l.Aspect_Ratio_Info, 4);
    if (l.Aspect_Ratio_Info == 15) {
        bits.Put(l.Par_Width, 8);
        bits.Put(l.Par_Height, 8);
    }
    bits.Put_Flag(l.Control);
    if (l.Control) {
        bits.Put(l.Chroma, 2);
        bits.Put_Flag(l.Low_Delay);
        bits.Put_Flag(l.Vbv);
        if (l.Vbv) {
            bits.Put(l.First_Half_Bit_Rate, 15);
            bits.Put(1, 1);
            bits.Put(l.Latter_Half_Bit_Rate, 15);
            bits.Put(1, 1);
            bits.Put(l.First_Half_Vbv_Buffer_Size, 15);
            bits.Put(1, 1);
            bits.Put(l.Latter_Half_Vbv_Buffer_Size, 3);
            bits.Put(0, 11);
            bits.Put(1, 1);
            bits.Put(0, 15);
            bits.Put(1, 1);
        }
    }
    bits.Put(l.Shape, 2);
    if (l.Shape == 3 && verid != 1) bits.Put(l.Shape_Extension, 4);
    bits.Put(1, 1);
    bits.Put(l.Resolution, 16);
    bits.Put(1, 1);
    // A resolution of 0 leaves no width for the increment: the flag below can still be set, but no
    // bits follow it.
    const unsigned time_bits = l.Resolution != 0 ? Time_Bits(l.Resolution) : 0;
    bits.Put_Flag(l.Fixed_Increment != 0);
    if (l.Fixed_Increment != 0) bits.Put(l.Fixed_Increment, time_bits);
    // Shape 2 is binary only: such a layer has no size, texture or quantiser fields and ends here,
    // so the rest of Layer_Values is ignored.
    if (l.Shape == 2) {
        if (verid != 1) bits.Put(0, 1);
        bits.Put(1, 1); // resync_marker_disable
        bits.Stuff();
        return Start_Code(l.Code) + bits.Bytes() + l.Trailing;
    }
    // The size is written for rectangular layers alone; other shapes carry it in each picture.
    if (l.Shape == 0) {
        bits.Put(1, 1);
        bits.Put(l.Width, 13);
        bits.Put(1, 1);
        bits.Put(l.Height, 13);
        bits.Put(1, 1);
    }
    bits.Put_Flag(l.Interlaced);
    bits.Put(1, 1); // obmc_disable
    bits.Put(l.Sprite_Enable, verid == 1 ? 1 : 2);
    // A static sprite gives its width, height, left and top here, each followed by a marker bit.
    if (l.Sprite_Enable == 1)
        for (int k = 0; k < 4; ++k) {
            bits.Put(16, 13);
            bits.Put(1, 1);
        }
    if (l.Sprite_Enable == 1 || l.Sprite_Enable == 2) {
        bits.Put(l.Warping_Points, 6);
        bits.Put(0, 2);
        bits.Put(0, 1);
        // The low latency flag belongs to static sprites and is absent for global motion
        // compensation, value 2.
        if (l.Sprite_Enable != 2) bits.Put(0, 1);
    }
    if (verid != 1 && l.Shape != 0) bits.Put(0, 1);
    bits.Put_Flag(l.Bits_Per_Pixel != 0);
    if (l.Bits_Per_Pixel != 0) {
        // The quantiser precision, 5 being the usual one; it shares the flag with the bit depth,
        // so both are written or neither.
        bits.Put(5, 4);
        bits.Put(l.Bits_Per_Pixel, 4);
    }
    if (l.Shape == 3) bits.Put(0, 3);
    bits.Put_Flag(l.Quant_Type);
    if (l.Quant_Type) {
        // A list shorter than 64 values has to end in 0, or a reader would take the following
        // fields as more matrix values.
        for (const std::vector<std::uint8_t>* matrix : {&l.Intra_Matrix, &l.Nonintra_Matrix}) {
            bits.Put_Flag(!matrix->empty());
            for (const std::uint8_t value : *matrix)
                bits.Put(value, 8);
        }
        if (l.Shape == 3) bits.Put(0, 2); // one auxiliary component, no grayscale matrices
    }
    if (verid != 1) bits.Put_Flag(l.Quarter_Sample);
    // The syntax has a disable flag here, so the value is inverted. The same holds for the single
    // 0 bits in the block below: each switches a group of estimation flags on.
    bits.Put_Flag(!l.Complexity_Estimation);
    if (l.Complexity_Estimation) {
        bits.Put(0, 2); // estimation_method
        bits.Put(0, 1);
        bits.Put(0x3F, 6);
        bits.Put(0, 1);
        bits.Put(0xF, 4);
        bits.Put(1, 1);
        bits.Put(0, 1);
        bits.Put(0xF, 4);
        bits.Put(0, 1);
        bits.Put(0x3F, 6);
        bits.Put(1, 1);
    }
    bits.Put(1, 1); // resync_marker_disable
    bits.Put_Flag(l.Data_Partitioned);
    if (l.Data_Partitioned) bits.Put_Flag(l.Reversible_Vlc);
    // Version 1 layers have neither of these fields; Newpred and Reduced_Resolution need a Verid
    // above 1 to reach the stream.
    if (verid != 1) {
        bits.Put_Flag(l.Newpred);
        if (l.Newpred) bits.Put(0, 3);
        bits.Put_Flag(l.Reduced_Resolution);
    }
    bits.Put_Flag(l.Scalability);
    if (l.Scalability) {
        bits.Put(1, 1); // hierarchy_type
        bits.Put(0, 4);
        bits.Put(0, 1);
        // 0x21 in ten bits is 00001 00001: a sampling factor of 1 to 1, first horizontal, then
        // vertical.
        bits.Put(0x21, 10);
        bits.Put(0x21, 10);
        bits.Put_Flag(l.Enhancement_Type);
    }
    bits.Stuff();
    return Start_Code(l.Code) + bits.Bytes() + l.Trailing;
}

struct Studio_Layer_Values {
    bool Progressive = true;
    std::uint8_t Chroma = 2;
    std::uint8_t Bits_Per_Pixel = 10;
    std::uint16_t Width = 1920, Height = 1080;
    std::uint8_t Aspect_Ratio_Info = 1;
    std::uint8_t Frame_Rate_Code = 3;
};

// Goes with a Visual_Object whose Studio is set; it differs from Video_Object_Layer from the verid
// on, and Headers does not use it.
inline std::string Studio_Video_Object_Layer(const Studio_Layer_Values& l = {}) {
    Bits bits;
    bits.Put(0, 1);
    bits.Put(0, 8);
    bits.Put(4, 4); // video_object_layer_verid
    bits.Put(0, 2); // rectangular
    bits.Put(0, 4);
    bits.Put_Flag(l.Progressive);
    bits.Put(0, 1); // rgb_components
    bits.Put(l.Chroma, 2);
    bits.Put(l.Bits_Per_Pixel, 4);
    bits.Put(1, 1);
    bits.Put(l.Width, 14);
    bits.Put(1, 1);
    bits.Put(l.Height, 14);
    bits.Put(1, 1);
    bits.Put(l.Aspect_Ratio_Info, 4);
    bits.Put(l.Frame_Rate_Code, 4);
    // Three 15-bit zero fields, each closed by a marker bit; the comma keeps both writes in the
    // unbraced loop body.
    for (const unsigned count : {15U, 15U, 15U})
        bits.Put(0, count), bits.Put(1, 1);
    bits.Put(0, 3);
    bits.Put(0, 11);
    bits.Put(1, 1);
    bits.Put(0, 15);
    bits.Put(1, 1);
    bits.Put(1, 1); // low_delay
    bits.Put(0, 1);
    bits.Stuff();
    return Start_Code(0x20) + bits.Bytes();
}

// 20 bits and the stuffing 0111 make 3 bytes. The code 0xB3 is also that of the MPEG-2 sequence
// header, so the kind of stream decides its meaning.
inline std::string Group_Of_Vop(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds) {
    Bits bits;
    bits.Put(hours, 5);
    bits.Put(minutes, 6);
    bits.Put(1, 1);
    bits.Put(seconds, 6);
    bits.Put(1, 1); // closed_gop
    bits.Put(0, 1);
    bits.Stuff();
    return Start_Code(0xB3) + bits.Bytes();
}

struct Vop_Values {
    std::uint8_t Type = 0; // I, P, B, S: 0 to 3
    unsigned Modulo = 0;   // modulo_time_base 1 bits
    std::uint32_t Increment = 0;
    // Has to equal what the function Time_Bits gives for the layer's Resolution, since the picture
    // does not state the width; 5 fits the default of 25.
    unsigned Time_Bits = 5; // of the layer's resolution
    bool Coded = true;
    bool Interlaced = false;
    bool Top_Field_First = true;
    // Non-zero bytes, so that the data cannot form a start code prefix.
    std::string Data = std::string(4, '\x5A');
};

inline std::string Vop(const Vop_Values& v = {}) {
    Bits bits;
    bits.Put(v.Type, 2);
    // Whole seconds passed, in unary: Modulo 2 is written as 1 1 and then the closing 0.
    for (unsigned k = 0; k < v.Modulo; ++k)
        bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(1, 1);
    bits.Put(v.Increment, v.Time_Bits);
    bits.Put(1, 1);
    bits.Put_Flag(v.Coded);
    // A picture that is not coded stops after the flag, but Data is still appended; pass an empty
    // Data for a bare one.
    if (v.Coded) {
        if (v.Type == 1) bits.Put(0, 1); // vop_rounding_type
        bits.Put(0, 3);                  // intra_dc_vlc_thr
        // Has to match Interlaced of the layer, as a reader learns from there whether these two
        // bits exist.
        if (v.Interlaced) {
            bits.Put_Flag(v.Top_Field_First);
            bits.Put(0, 1);
        }
    }
    bits.Stuff();
    return Start_Code(0xB6) + bits.Bytes() + v.Data;
}

inline std::string User_Data(const std::string& payload) {
    return Start_Code(0xB2) + payload;
}

// A stream of the usual headers: sequence start, visual object, video object, layer.
inline std::string Headers(const Layer_Values& layer = {}, std::uint8_t profile = 0xF1,
                           const Visual_Object_Values& object = {}) {
    // The order matters: a reader needs the profile to parse the visual object, and the layer to
    // parse any picture added after it. For a studio profile set object.Studio too, as it is not
    // derived from profile.
    return Visual_Object_Sequence(profile) + Visual_Object(object) + Video_Object() + Video_Object_Layer(layer);
}

} // namespace mpeg4v

} // namespace start_code_writer
