// SMPTE-style time code value (SMPTE ST 12-1): hours, minutes, seconds and a frame number at a nominal
// frame rate, with drop-frame counting, 1000/1001 rates, field counting, negative values, an unknown state
// and a fraction form (frame part as a decimal fraction of the second or a sample count at an explicit rate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vosk {

class Smpte_Timecode {
public:
    // Flag bits.
    static constexpr uint8_t Flag_Drop_Frame = 0x01;     // drop-frame counting, ";" before the frames
    static constexpr uint8_t Flag_Fractional = 0x02;     // real rate is the nominal rate x 1000/1001
    static constexpr uint8_t Flag_Field_Counting = 0x04; // the frame number counts fields, two per frame
    static constexpr uint8_t Flag_Wrap_24_Hours = 0x08;  // hours wrap at 24
    static constexpr uint8_t Flag_Negative = 0x10;
    static constexpr uint8_t Flag_Fraction_Form = 0x20; // frame part written as "." and a fraction
    static constexpr uint8_t Flag_Valid = 0x40;         // clear: no time code
    static constexpr uint8_t Flag_Unknown = 0x80;       // written with dashes

    // A frame maximum of all ones leaves the rate open: any frame number is accepted.
    static constexpr uint32_t Frame_Max_Open = 0xFFFFFFFF;

    // Rounding modes of Convert_Frame_Rate.
    static constexpr int Round_Nearest = 0;
    static constexpr int Round_Down = 1;
    static constexpr int Round_Up = 2;

    Smpte_Timecode() = default; // all zero, not valid

    // Each constructor answers an all-zero (not valid) value when the input is out of range.
    static Smpte_Timecode Construct_From_Fields(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames,
                                                uint32_t frame_max, uint8_t flags);
    static Smpte_Timecode Construct_From_Text(const char* text, size_t length, uint32_t frame_max, uint8_t flags,
                                              bool parse_option = false);
    static Smpte_Timecode Construct_From_Frame_Count(uint64_t count, uint32_t frame_max, uint8_t flags);
    static Smpte_Timecode Construct_From_Frame_Count_Signed(int64_t count, uint32_t frame_max, uint8_t flags);
    static Smpte_Timecode Construct_From_Seconds(double seconds, uint32_t frame_max, uint8_t flags,
                                                 bool truncate = false, bool plain_count = false);

    // Setters: 0 on success, 1 on failure (the value is then all zero). The frame maximum and the flags
    // already held are kept unless the operation says otherwise.
    int Set_Frame_Count(uint64_t count);
    int Set_Frame_Count_Signed(int64_t count);
    int Set_Seconds(double seconds, bool truncate = false, bool plain_count = false);
    // Forms: "--:--:--[:;]--", "[-]HH:MM:SS", "HH:MM:SS[:;]FF[F]", "HH:MM:SS.fffffffff[S|/rate]",
    // "<count>f", "<ticks>t", "<n>[.<fraction>](h|m|s|ms)". With parse_option, ";" sets drop-frame alone;
    // without it, ";" also sets the 1000/1001 rate.
    int Parse_Text(const char* text, size_t length, bool parse_option = false);

    // In place. Add and Subtract answer 0, or 1 when the result cannot be represented (value all zero).
    int Add(const Smpte_Timecode& other);
    int Subtract(const Smpte_Timecode& other);
    // Step the stored fields; on a negative value Increment_Frame grows the magnitude and Decrement_Frame
    // shrinks it. Nothing happens to a value that is not valid or unknown.
    void Increment_Frame();
    void Decrement_Frame();

    // Queries answer 0 (or an empty text) for a value that is not valid, 0 for an unknown value.
    int64_t Get_Frame_Count() const;
    int64_t Get_Milliseconds() const;
    // literal: the clock fields as written, without drop-frame or rate correction.
    double Get_Seconds(bool literal = false) const;
    // frame maximum + 1, divided by 1.001 for a 1000/1001 rate; 0 when not valid.
    float Get_Frame_Rate() const;
    Smpte_Timecode Convert_Frame_Rate(uint32_t frame_max, uint8_t flags, int rounding = Round_Nearest) const;
    std::string Format_Text() const;
    // Two values that are not known values are equal; a known value never equals one that is not.
    // Otherwise hours, minutes, seconds and sign must match and the frame parts be equal fractions of a second.
    bool Equals(const Smpte_Timecode& other) const;
    // Clock order: hours, minutes, seconds, then the frame parts as fractions of a second. The sign and the
    // validity take no part (callers check Is_Known_Value first).
    bool Is_Earlier_Than(const Smpte_Timecode& other) const;
    bool Is_Later_Than(const Smpte_Timecode& other) const { return other.Is_Earlier_Than(*this); }
    bool Is_Known_Value() const { return (Flags_ & (Flag_Valid | Flag_Unknown)) == Flag_Valid; }

    uint32_t Hours() const { return Hours_; }
    uint8_t Minutes() const { return Minutes_; }
    uint8_t Seconds() const { return Seconds_; }
    uint32_t Frames() const { return Frames_; }
    uint32_t Frame_Max() const { return Frame_Max_; }
    uint8_t Flags() const { return Flags_; }
    bool Is_Valid() const { return Flags_ & Flag_Valid; }
    bool Is_Unknown() const { return Flags_ & Flag_Unknown; }
    bool Is_Negative() const { return Flags_ & Flag_Negative; }
    bool Is_Drop_Frame() const { return Flags_ & Flag_Drop_Frame; }

    // Raw stores without checks, for a parser that learns the rate after the fields (a time code read
    // before the stream's frame rate is known).
    void Set_Frame_Max(uint32_t frame_max) { Frame_Max_ = frame_max; }
    void Set_Frames(uint32_t frames) { Frames_ = frames; }

private:
    uint64_t Drop_Count() const;
    int Combine(const Smpte_Timecode& other, bool subtract);
    int Fail();

    uint32_t Frames_ = 0;
    uint32_t Frame_Max_ = 0;
    uint32_t Hours_ = 0;
    uint8_t Minutes_ = 0;
    uint8_t Seconds_ = 0;
    uint8_t Flags_ = 0;
};

// ETSI EN 300 468 annex C: 16-bit Modified Julian Date to "YYYY-MM-DD"; values below 32768 are taken as
// dates after the 16-bit wrap in 2038.
std::string Format_Mjd_Date(uint16_t mjd);
// 24-bit BCD hours, minutes, seconds to "HH:MM:SS" (nibbles above 9 are not checked).
std::string Format_Bcd_Time(uint32_t bcd);

} // namespace vosk
