// DAT tape dump frames for tests: 5760 audio bytes, seven 8-byte subcode packs (4-bit id, 52 bits of data, an
// XOR parity byte), the 4-byte sub-id and the 2-byte main-id, with the codes, program numbers, interpolation flags,
// time code and date packs and parity errors a test chooses. No tool writes DAT dumps. Header-only.
#pragma once

#include "Bit_Writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dat_writer {

inline constexpr std::size_t Frame_Size = 5822;
inline constexpr std::size_t Audio_Size = 5760;

// Values in decimal; a value of 0xAA, 0xBB or 0xEE is written as that special digit pair.
struct Time_Code {
    bool Pro = false;
    std::uint8_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
    std::uint8_t Rate_Code = 0; // pro "xrate": 0 30, 1 29.97, 2 29.97 drop-frame, 3 25, 4 24
    std::uint8_t Frequency = 0; // pro "freq"
    std::uint16_t Sample = 0;   // pro "sample"
};

inline std::uint8_t Bcd(std::uint8_t value) {
    if (value == 0xAA || value == 0xBB || value == 0xEE) return value;
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// An 8-byte pack of the id and 52 bits of data, with the parity byte that makes the XOR of all 8 bytes zero.
inline std::vector<std::uint8_t> Pack(std::uint8_t id, std::uint64_t data_52) {
    bit_writer::Bit_Writer w;
    w.Put(id, 4);
    w.Put(data_52, 52);
    std::uint8_t parity = 0;
    for (const std::uint8_t byte : w.Data)
        parity ^= byte;
    w.Put(parity, 8);
    return w.Data;
}

// A program (1), absolute (2) or running (3) time pack.
inline std::vector<std::uint8_t> Time_Code_Pack(std::uint8_t id, const Time_Code& tc) {
    std::uint64_t data = tc.Pro ? 1 : 0;
    if (tc.Pro) {
        data = data << 1;                        // fill
        data = data << 2;                        // sid
        data = data << 2 | (tc.Frequency & 3);   // freq
        data = data << 3 | (tc.Rate_Code & 7);   // xrate
        data = data << 11 | (tc.Sample & 0x7FF); // sample
    } else {
        data = data << 3;        // pno1
        data = data << 8 | 0x01; // pno2, pno3
        data = data << 8 | 0x01; // index1, index2
    }
    for (const std::uint8_t value : {tc.Hours, tc.Minutes, tc.Seconds, tc.Frames})
        data = data << 8 | Bcd(value);
    return Pack(id, data);
}

// A date pack (id 5); year in two digits.
inline std::vector<std::uint8_t> Date_Pack(std::uint8_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hours,
                                           std::uint8_t minutes, std::uint8_t seconds) {
    std::uint64_t data = 5; // day of the week
    for (const std::uint8_t value : {year, month, day, hours, minutes, seconds})
        data = data << 8 | Bcd(value);
    return Pack(5, data);
}

struct Frame_Recipe {
    std::uint8_t Format = 0, Emphasis = 0, Sampling = 0, Channels = 0, Quantization = 0, Pitch = 0, Copy = 0;
    std::uint8_t Data_Id = 0, Pack_Count = 0;
    std::uint16_t Program_Number = 0x001;             // three 4-bit digits
    std::uint8_t Interpolation = 0;                   // 0x40 left, 0x80 right
    std::array<std::vector<std::uint8_t>, 7> Packs{}; // empty: a padding pack
    std::array<bool, 7> Parity_Error{};
    std::uint8_t Audio_Byte = 0;
};

inline std::string Frame(const Frame_Recipe& recipe) {
    std::string frame(Audio_Size, static_cast<char>(recipe.Audio_Byte));
    for (std::size_t slot = 0; slot < 7; ++slot) {
        std::vector<std::uint8_t> pack = recipe.Packs[slot].empty() ? Pack(0, 0) : recipe.Packs[slot];
        if (recipe.Parity_Error[slot]) pack[7] ^= 0x01;
        frame.append(pack.begin(), pack.end());
    }
    bit_writer::Bit_Writer w;
    w.Put(0, 4); // control ids
    w.Put(recipe.Data_Id, 4);
    w.Put(recipe.Program_Number >> 8 & 0xF, 4);
    w.Put(recipe.Pack_Count, 4);
    w.Put(recipe.Program_Number >> 4 & 0xF, 4);
    w.Put(recipe.Program_Number & 0xF, 4);
    w.Put(recipe.Interpolation, 8);
    for (const std::uint8_t code : {recipe.Format, recipe.Emphasis, recipe.Sampling, recipe.Channels,
                                    recipe.Quantization, recipe.Pitch, recipe.Copy})
        w.Put(code, 2);
    w.Put(0, 2);
    frame.append(w.Data.begin(), w.Data.end());
    return frame;
}

// count frames made from the recipe.
inline std::string Frames(const Frame_Recipe& recipe, std::size_t count) {
    const std::string frame = Frame(recipe);
    std::string out;
    out.reserve(frame.size() * count);
    for (std::size_t k = 0; k < count; ++k)
        out += frame;
    return out;
}

} // namespace dat_writer
