// Dirac writer for the tests: parse info units and sequence headers with every flag of their syntax (Dirac
// specification 2.2, sections 9.6 and 10).
#pragma once

#include "support/Bit_Writer.h"

#include <cstdint>
#include <string>

namespace dirac_writer {

inline std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A parse info header: "BBCD", the parse code, the next and previous parse offsets.
inline std::string Parse_Info(std::uint8_t code, std::uint32_t next, std::uint32_t previous) {
    return "BBCD" + std::string(1, static_cast<char>(code)) + Be32(next) + Be32(previous);
}

// The interleaved exp-Golomb code: the bits of value + 1 below its leading one, each after a 0, then a 1.
inline void Interleaved(bit_writer::Bit_Writer& w, std::uint32_t value) {
    const std::uint64_t x = static_cast<std::uint64_t>(value) + 1;
    int top = 63;
    while (!((x >> top) & 1))
        --top;
    for (int bit = top - 1; bit >= 0; --bit) {
        w.Put(0, 1);
        w.Put((x >> bit) & 1, 1);
    }
    w.Put(1, 1);
}

struct Sequence {
    std::uint32_t Major = 2, Minor = 0, Profile = 0, Level = 0;
    std::uint32_t Base_Format = 0;
    bool Custom_Dimensions = false;
    std::uint32_t Width = 0, Height = 0;
    bool Custom_Chroma = false;
    std::uint32_t Chroma = 0;
    bool Custom_Scan = false;
    std::uint32_t Scan = 0;
    bool Frame_Rate = false;
    std::uint32_t Rate_Index = 0, Rate_Numerator = 0, Rate_Denominator = 0;
    bool Aspect = false;
    std::uint32_t Aspect_Index = 0, Aspect_Numerator = 0, Aspect_Denominator = 0;
    bool Clean_Area = false;
    std::uint32_t Clean_Width = 0, Clean_Height = 0, Clean_Left = 0, Clean_Top = 0;
    bool Signal_Range = false;
    std::uint32_t Signal_Index = 0;
    bool Colour_Spec = false;
    std::uint32_t Colour_Index = 0;
    std::uint32_t Picture_Coding_Mode = 0;
};

inline std::string Sequence_Header_Payload(const Sequence& s) {
    bit_writer::Bit_Writer w;
    Interleaved(w, s.Major);
    Interleaved(w, s.Minor);
    Interleaved(w, s.Profile);
    Interleaved(w, s.Level);
    Interleaved(w, s.Base_Format);
    w.Flag(s.Custom_Dimensions);
    if (s.Custom_Dimensions) {
        Interleaved(w, s.Width);
        Interleaved(w, s.Height);
    }
    w.Flag(s.Custom_Chroma);
    if (s.Custom_Chroma) Interleaved(w, s.Chroma);
    w.Flag(s.Custom_Scan);
    if (s.Custom_Scan) Interleaved(w, s.Scan);
    w.Flag(s.Frame_Rate);
    if (s.Frame_Rate) {
        Interleaved(w, s.Rate_Index);
        if (s.Rate_Index == 0) {
            Interleaved(w, s.Rate_Numerator);
            Interleaved(w, s.Rate_Denominator);
        }
    }
    w.Flag(s.Aspect);
    if (s.Aspect) {
        Interleaved(w, s.Aspect_Index);
        if (s.Aspect_Index == 0) {
            Interleaved(w, s.Aspect_Numerator);
            Interleaved(w, s.Aspect_Denominator);
        }
    }
    w.Flag(s.Clean_Area);
    if (s.Clean_Area) {
        Interleaved(w, s.Clean_Width);
        Interleaved(w, s.Clean_Height);
        Interleaved(w, s.Clean_Left);
        Interleaved(w, s.Clean_Top);
    }
    w.Flag(s.Signal_Range);
    if (s.Signal_Range) {
        Interleaved(w, s.Signal_Index);
        if (s.Signal_Index == 0)
            for (int k = 0; k < 4; ++k)
                Interleaved(w, 100);
    }
    w.Flag(s.Colour_Spec);
    if (s.Colour_Spec) {
        Interleaved(w, s.Colour_Index);
        if (s.Colour_Index == 0)
            for (int k = 0; k < 3; ++k) {
                w.Flag(true);
                Interleaved(w, 1);
            }
    }
    Interleaved(w, s.Picture_Coding_Mode);
    w.Align();
    return std::string(w.Data.begin(), w.Data.end());
}

// A stream of units, each with its offsets: a sequence header, then the units given as (code, payload) pairs, then
// an end of sequence whose next parse offset is 0.
struct Unit {
    std::uint8_t Code;
    std::string Payload;
};

inline std::string Stream(const std::vector<Unit>& units) {
    std::string out;
    std::uint32_t previous = 0;
    for (const Unit& unit : units) {
        const auto size = static_cast<std::uint32_t>(13 + unit.Payload.size());
        out += Parse_Info(unit.Code, unit.Code == 0x10 ? 0 : size, previous) + unit.Payload;
        previous = size;
    }
    return out;
}

} // namespace dirac_writer
