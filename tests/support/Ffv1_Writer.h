// FFV1 writer for the tests: the range encoder of RFC 9043 (the inverse of the decoder), configuration records,
// key-frame parameters, slice headers and footers with chosen values, the FFV1 CRC and its parity.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ffv1_writer {

// RFC 9043, section 3.8.1.4.
inline const std::uint8_t Default_State_Table[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,
    34,  35,  36,  37,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,
    55,  56,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 114, 115, 116,
    117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 133, 134, 135, 136, 137,
    138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 152, 153, 154, 155, 156, 157, 158,
    159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 171, 172, 173, 174, 175, 176, 177, 178, 179,
    180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 190, 191, 192, 194, 194, 195, 196, 197, 198, 199, 200,
    201, 202, 202, 204, 205, 206, 207, 208, 209, 209, 210, 211, 212, 213, 215, 215, 216, 217, 218, 219, 220, 220,
    222, 223, 224, 225, 226, 227, 227, 229, 229, 230, 231, 232, 234, 234, 235, 236, 237, 238, 239, 240, 241, 242,
    243, 244, 245, 246, 247, 248, 248, 0,   0,   0,   0,   0,   0,   0,
};

// The FFV1 CRC: polynomial 0x04C11DB7, most significant bit first, register starting at 0, no final complement.
inline std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline std::string Be(std::uint64_t value, unsigned bytes) {
    std::string out;
    for (unsigned i = bytes; i-- > 0;)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Bytes followed by their 32-bit parity: the CRC of the whole is then 0.
inline std::string With_Parity(const std::string& bytes) {
    return bytes + Be(Crc(bytes), 4);
}

class Range_Encoder {
public:
    Range_Encoder() {
        for (int i = 0; i < 256; ++i)
            One[i] = Default_State_Table[i];
        Zero[0] = 0;
        for (int i = 1; i < 256; ++i)
            Zero[i] = static_cast<std::uint8_t>(256 - One[256 - i]);
    }

    void Put_Rac(std::uint8_t& state, bool bit) {
        const std::uint32_t range1 = (Range * state) >> 8;
        if (!bit) {
            Range -= range1;
            state = Zero[state];
        } else {
            Low += Range - range1;
            Range = range1;
            state = One[state];
        }
        Renormalise();
    }

    void Put_Symbol(std::uint8_t* states, std::int64_t value, bool is_signed) {
        if (value == 0) {
            Put_Rac(states[0], true);
            return;
        }
        const std::uint64_t a = static_cast<std::uint64_t>(value < 0 ? -value : value);
        int e = 0;
        while ((a >> (e + 1)) != 0)
            ++e;
        Put_Rac(states[0], false);
        int i = 0;
        for (; i < e; ++i)
            Put_Rac(states[1 + (i < 9 ? i : 9)], true);
        Put_Rac(states[1 + (i < 9 ? i : 9)], false);
        for (i = e - 1; i >= 0; --i)
            Put_Rac(states[22 + (i < 9 ? i : 9)], ((a >> i) & 1) != 0);
        if (is_signed) Put_Rac(states[11 + (e < 10 ? e : 10)], value < 0);
    }

    // Flushes the coder; the bytes written so far are the coded run.
    std::string Finish() {
        Range = 0xFF;
        Low += 0xFF;
        Renormalise();
        Range = 0xFF;
        Renormalise();
        return Out;
    }

private:
    void Renormalise() {
        while (Range < 0x100) {
            if (Outstanding_Byte < 0) {
                Outstanding_Byte = static_cast<int>(Low >> 8);
            } else if (Low <= 0xFF00) {
                Out += static_cast<char>(Outstanding_Byte);
                for (; Outstanding_Count; --Outstanding_Count)
                    Out += '\xFF';
                Outstanding_Byte = static_cast<int>(Low >> 8);
            } else if (Low >= 0x10000) {
                Out += static_cast<char>(Outstanding_Byte + 1);
                for (; Outstanding_Count; --Outstanding_Count)
                    Out += '\0';
                Outstanding_Byte = static_cast<int>(Low >> 8) - 0x100;
            } else {
                ++Outstanding_Count;
            }
            Low = (Low & 0xFF) << 8;
            Range <<= 8;
        }
    }

    std::uint8_t One[256];
    std::uint8_t Zero[256];
    std::uint32_t Low = 0;
    std::uint32_t Range = 0xFF00;
    int Outstanding_Byte = -1;
    int Outstanding_Count = 0;
    std::string Out;
};

struct States {
    std::uint8_t Values[32];
    States() { std::memset(Values, 128, sizeof Values); }
};

struct Parameters {
    std::uint32_t Version = 3;
    std::uint32_t Micro_Version = 4;
    std::uint32_t Coder_Type = 1;
    std::uint32_t Colorspace = 0;
    std::uint32_t Bits = 8;
    bool Chroma_Planes = true;
    std::uint32_t Log2_H = 1, Log2_V = 1;
    bool Alpha = false;
    std::uint32_t H_Slices_Minus1 = 0, V_Slices_Minus1 = 0;
    std::uint32_t Quant_Table_Count = 1;
    // Run lengths (len_minus1 + 1) of each of the 5 tables of every set; they must add up to 128 to be valid.
    std::vector<std::uint32_t> Runs = {128};
    std::uint32_t Ec = 1;
    std::uint32_t Intra = 1;
};

// The parameters, as in a configuration record or after a version 0 or 1 key frame bit.
inline void Write_Parameters(Range_Encoder& coder, const Parameters& p) {
    States s;
    coder.Put_Symbol(s.Values, p.Version, false);
    if (p.Version >= 3) coder.Put_Symbol(s.Values, p.Micro_Version, false);
    coder.Put_Symbol(s.Values, p.Coder_Type, false);
    coder.Put_Symbol(s.Values, p.Colorspace, false);
    if (p.Version >= 1) coder.Put_Symbol(s.Values, p.Bits, false);
    coder.Put_Rac(s.Values[0], p.Chroma_Planes);
    coder.Put_Symbol(s.Values, p.Log2_H, false);
    coder.Put_Symbol(s.Values, p.Log2_V, false);
    coder.Put_Rac(s.Values[0], p.Alpha);
    std::uint32_t sets = 1;
    if (p.Version >= 2) {
        coder.Put_Symbol(s.Values, p.H_Slices_Minus1, false);
        coder.Put_Symbol(s.Values, p.V_Slices_Minus1, false);
        coder.Put_Symbol(s.Values, p.Quant_Table_Count, false);
        sets = p.Quant_Table_Count;
    }
    for (std::uint32_t set = 0; set < sets && set < 8; ++set)
        for (int table = 0; table < 5; ++table) {
            States q;
            for (const std::uint32_t run : p.Runs)
                coder.Put_Symbol(q.Values, static_cast<std::int64_t>(run) - 1, false);
        }
    if (p.Version >= 2)
        for (std::uint32_t set = 0; set < sets && set < 8; ++set)
            coder.Put_Rac(s.Values[0], false); // states_coded
    if (p.Version >= 3) {
        coder.Put_Symbol(s.Values, p.Ec, false);
        if (p.Micro_Version != 0) coder.Put_Symbol(s.Values, p.Intra, false);
    }
}

inline std::string Config_Record(const Parameters& p) {
    Range_Encoder coder;
    Write_Parameters(coder, p);
    return With_Parity(coder.Finish());
}

struct Slice_Header {
    std::uint32_t X = 0, Y = 0, Width_Minus1 = 0, Height_Minus1 = 0;
    std::vector<std::uint32_t> Quant_Table_Index = {0, 0};
    std::uint32_t Picture_Structure = 3;
    std::uint32_t Sar_Num = 0, Sar_Den = 0;
};

inline void Write_Slice_Header(Range_Encoder& coder, const Slice_Header& h) {
    States s;
    coder.Put_Symbol(s.Values, h.X, false);
    coder.Put_Symbol(s.Values, h.Y, false);
    coder.Put_Symbol(s.Values, h.Width_Minus1, false);
    coder.Put_Symbol(s.Values, h.Height_Minus1, false);
    for (const std::uint32_t index : h.Quant_Table_Index)
        coder.Put_Symbol(s.Values, index, false);
    coder.Put_Symbol(s.Values, h.Picture_Structure, false);
    coder.Put_Symbol(s.Values, h.Sar_Num, false);
    coder.Put_Symbol(s.Values, h.Sar_Den, false);
}

// A version 3 slice: the coded header (the first slice begins with the key frame bit), then the footer: its size
// field and, with ec, the error status and the parity. extra: bytes put between the coded data and the footer.
inline std::string Slice_V3(bool first, bool key_frame, const Slice_Header& h, bool ec,
                            const std::string& extra = std::string(), std::uint8_t error_status = 0) {
    Range_Encoder coder;
    if (first) {
        States s;
        coder.Put_Rac(s.Values[0], key_frame);
    }
    Write_Slice_Header(coder, h);
    std::string slice = coder.Finish() + extra;
    slice += Be(slice.size(), 3);
    if (ec) {
        slice += static_cast<char>(error_status);
        slice = With_Parity(slice);
    }
    return slice;
}

// A version 0 or 1 key frame of one range-coded slice: the key frame bit, the parameters, then every sample of a
// YCbCr picture of the given size coded as its prediction (a zero residual in the one context of tables of one
// run), the closing bit of state 129, and the extra bytes after the coded data.
inline std::string Key_Frame_V1(const Parameters& p, std::uint32_t width, std::uint32_t height,
                                const std::string& extra) {
    Range_Encoder coder;
    States key;
    coder.Put_Rac(key.Values[0], true);
    Write_Parameters(coder, p);
    States luma, chroma; // the context 0 of plane indexes 0 and 1
    for (std::uint32_t k = 0; k < width * height; ++k)
        coder.Put_Symbol(luma.Values, 0, true);
    if (p.Chroma_Planes) {
        const std::uint32_t cw = (width + (1u << p.Log2_H) - 1) >> p.Log2_H;
        const std::uint32_t ch = (height + (1u << p.Log2_V) - 1) >> p.Log2_V;
        for (std::uint32_t k = 0; k < 2 * cw * ch; ++k)
            coder.Put_Symbol(chroma.Values, 0, true);
    }
    std::uint8_t end_state = 129;
    coder.Put_Rac(end_state, false);
    return coder.Finish() + extra;
}

} // namespace ffv1_writer
