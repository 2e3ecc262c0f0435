// A small DV DIF stream writer for tests and samples: whole frames in the block layout of IEC 61834-2 and
// SMPTE 314M (25 Mbit/s 525/60 and 625/50, 50 Mbit/s with two channels) and, as far as the block structure
// goes, SMPTE 370M (100 Mbit/s, four channels). The metadata packs follow IEC 61834-4. The video payload is a
// constant, valid-looking macroblock (DC only, end of block), not a real compressed picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace trelvox_test {

enum class Dv_System { System_525_60, System_625_50 };

// Rate_25: one channel; Rate_50: two channels (FSC 0, 1); Rate_100: four channels (FSC 0, 1 with FSP 1, then
// with FSP 0).
enum class Dv_Rate { Rate_25, Rate_50, Rate_100 };

// DIF section types (SCT, byte 0 bits 7-5).
enum class Dv_Section : uint8_t { Header = 0, Subcode = 1, Vaux = 2, Audio = 3, Video = 4 };

// SMPTE time code as written in the subcode time-code pack (0x13), BCD.
struct Dv_Timecode {
    uint8_t Hours = 0;
    uint8_t Minutes = 0;
    uint8_t Seconds = 0;
    uint8_t Frames = 0;
    bool Drop_Frame = false; // DP bit (PC1 bit 6); meaningful in 525/60

    bool operator==(const Dv_Timecode&) const = default;
};

// Recording date of the 0x52 / 0x62 packs. The year is written as two BCD digits (Year % 100).
struct Dv_Date {
    uint16_t Year = 2000;
    uint8_t Month = 1;
    uint8_t Day = 1;
    uint8_t Time_Zone = 0xFF; // PC1 as stored (all ones: not given)

    bool operator==(const Dv_Date&) const = default;
};

// Recording time of the 0x53 / 0x63 packs. Frames 0xFF writes the frame field as all ones (no value).
struct Dv_Time {
    uint8_t Hours = 0;
    uint8_t Minutes = 0;
    uint8_t Seconds = 0;
    uint8_t Frames = 0xFF;

    bool operator==(const Dv_Time&) const = default;
};

// A block of one section: channel (0-3: FSC + 2 x (1 - FSP)), DIF sequence of that channel, and DBN.
struct Dv_Block_Key {
    uint8_t Channel = 0;
    uint8_t Dseq = 0;
    uint8_t Dbn = 0;

    auto operator<=>(const Dv_Block_Key&) const = default;
};

// What the hook of Dv_Frame::Block_Hook sees of each block it may change.
struct Dv_Block_Ref {
    Dv_Section Section;
    Dv_Block_Key Key;
    size_t Index; // block position in the frame (byte offset / 80)
};

// Settings shared by every frame of a stream.
struct Dv_Stream_Options {
    Dv_System System = Dv_System::System_625_50;
    Dv_Rate Rate = Dv_Rate::Rate_25;

    // Header block. APT and AP1-AP3: 0 (IEC 61834, consumer DV) for 25 Mbit/s, 1 (SMPTE 314M / 370M) for
    // 50 and 100 Mbit/s unless given.
    std::optional<uint8_t> Apt;
    std::optional<uint8_t> Ap1, Ap2, Ap3;
    bool Tf1 = false; // audio data not valid
    bool Tf2 = false; // video data not valid
    bool Tf3 = false; // subcode data not valid

    // VAUX source pack STYPE: 0 (25 Mbit/s), 4 (50 Mbit/s), 20 (100 Mbit/s 1080i) unless given; 24 is 720p.
    std::optional<uint8_t> Video_Stype;
    uint8_t Disp = 0;             // VAUX source control aspect ratio: 0 4:3, 2 16:9 (full format)
    bool Interlaced = true;       // IL
    bool Frame_Field = true;      // FF: both fields, in order
    bool First_Field_Is_1 = true; // FS (with IL and FF set the library reads this as bottom field first)

    // Audio (AAUX). Without audio the audio blocks carry empty packs (0xFF); their samples are written all the same.
    bool Audio = true;
    uint32_t Sampling_Rate = 48000; // 48000, 44100 or 32000 (SMP 0, 1, 2)
    uint8_t Bit_Depth = 16;         // 16 or 12 (QU 0, 1)
    // LF bit of the AAUX source pack as stored. IEC 61834-4 writes 1 for unlocked audio (as consumer recorders
    // do); the library's stream description reads a set bit as its locked-mode flag.
    bool Lf_Bit = false;
    std::optional<uint8_t> Audio_Stype; // 0 (two channels per DIF channel), 2 for 50 Mbit/s, 3 for 100 Mbit/s
    // DIF channels whose audio blocks carry the sound (packs and samples), from the first; the audio blocks of the
    // others are all ones, as ffmpeg writes 50 and 100 Mbit/s with one pair of channels. Unless given, every channel.
    std::optional<unsigned> Audio_Channels;
    // AM of the source pack: unless given, 0 in the first half of each channel's DIF sequences and 1 in the
    // second (the two channels of a pair); 0x0F marks no valid audio.
    std::optional<uint8_t> Audio_Mode;

    // Absolute track numbers in the subcode IDs (ABST/BF); frame n starts at track
    // First_Track + n x (DIF sequences per frame). Off: the ID bits are all ones.
    bool Track_Numbers = true;
    uint32_t First_Track = 0;

    // Time code counted in pairs of frames (each value held by two frames), as 720p at 50 and 59.94 frames a
    // second counts it (SMPTE 370M): Frame_At advances the time code by one every second frame.
    bool Timecode_Frame_Pairs = false;
};

// Content of one frame.
struct Dv_Frame {
    std::optional<Dv_Timecode> Timecode;           // subcode 0x13 packs; none: empty packs
    std::optional<Dv_Date> Recorded_Date;          // subcode, VAUX and AAUX date packs
    std::optional<Dv_Time> Recorded_Time;          // subcode, VAUX and AAUX time packs
    std::optional<std::array<uint8_t, 4>> Caption; // VAUX 0x65 pack (PC1-PC4) in DIF sequence 0 of channel 0

    bool Rec_Start = false; // AAUX source control REC ST = 0 (a recording starts at this frame)
    bool Rec_End = false;   // AAUX source control REC END = 0

    // Byte 0 bits 3-0 of every video block (the other sections carry 0xF); 0xF is "no value". Frame_At counts a
    // value other than 0xF on modulo 12, as recorders do.
    uint8_t Arbitrary_Bits = 0xF;
    std::map<Dv_Block_Key, uint8_t> Arbitrary_Bits_At; // per video block, over the frame's value
    uint8_t Sta = 0;                                   // STA of every video block
    std::map<Dv_Block_Key, uint8_t> Sta_At;            // per video block (DBN 0-134)
    // Sample repeated in every audio block. 16 bits: big-endian pairs. 12 bits: two equal samples per three bytes
    // (IEC 61834-2), so that the analysis' 12-bit reading (byte 8 << 4 | byte 9 >> 4) sees
    // (value & 0xFF0) | value >> 8, e.g. 0x808 for the error code 0x800.
    uint16_t Audio_Sample = 0;
    std::map<Dv_Block_Key, uint16_t> Audio_Sample_At; // per audio block (DBN 0-8), e.g. 0x8000
    std::set<size_t> Null_Blocks;                     // block positions in the frame, written all zero

    // Last word on every block of the frame (after everything above, before the null blocks are zeroed).
    std::function<void(const Dv_Block_Ref&, uint8_t* block)> Block_Hook;
};

class Dv_Writer {
public:
    static constexpr size_t Block_Size = 80;
    static constexpr size_t Blocks_Per_Sequence = 150;
    static constexpr size_t Sequence_Size = Block_Size * Blocks_Per_Sequence; // 12000

    explicit Dv_Writer(const Dv_Stream_Options& options);

    const Dv_Stream_Options& Options() const { return Stream; }
    unsigned Channel_Count() const;         // 1, 2 or 4
    unsigned Sequences_Per_Channel() const; // 10 (525/60) or 12 (625/50)
    size_t Frame_Size() const;              // 120000 or 144000 per channel
    size_t Blocks_Per_Frame() const { return Frame_Size() / Block_Size; }
    uint32_t Audio_Samples_In_Frame(uint64_t frame_index) const;

    // Block position in the frame of a section's block; the key must lie inside the frame.
    size_t Block_Index(Dv_Section section, const Dv_Block_Key& key) const;

    // Appends one frame; frame_index drives the track numbers and the audio sample count.
    void Write_Frame(std::vector<uint8_t>& out, const Dv_Frame& frame, uint64_t frame_index) const;
    std::vector<uint8_t> Make_Frame(const Dv_Frame& frame, uint64_t frame_index = 0) const;

    // The first frame advanced by frame_index frames: time code by frames (drop-frame counting when its flag
    // is set in 525/60; by pairs of frames with Timecode_Frame_Pairs), recorded time (and date at midnight) by whole
    // elapsed seconds from the first frame.
    Dv_Frame Frame_At(const Dv_Frame& first, uint64_t frame_index) const;

    // count frames: Frame_At(first, n), then edit(n, frame) when given.
    std::vector<uint8_t> Make_Stream(const Dv_Frame& first, uint64_t count,
                                     const std::function<void(uint64_t, Dv_Frame&)>& edit = {}) const;

    // Time code one frame later in this system.
    Dv_Timecode Next_Timecode(const Dv_Timecode& tc) const;

private:
    Dv_Stream_Options Stream;
};

// Pack builders (type byte first). Exposed so that tests can place packs of their own.
std::array<uint8_t, 5> Dv_Timecode_Pack(const Dv_Timecode& tc);
std::array<uint8_t, 5> Dv_Date_Pack(uint8_t type, const Dv_Date& date);
std::array<uint8_t, 5> Dv_Time_Pack(uint8_t type, const Dv_Time& time);

} // namespace trelvox_test
