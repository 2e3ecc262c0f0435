// File_Pcm: the parser of uncompressed linear PCM audio whose coding a container already knows. It never
// recognises a format by itself: QuickTime/MP4, RIFF, MXF, Matroska and the other containers create it for a PCM
// track, set the track's properties on it and feed it the track's data. It cuts the data into blocks of whole
// sample frames, keeps the time stamps running, repacks 20-bit data for demux when asked, accepts and fills after
// a number of blocks, turns the container's codec identifier and the given properties into the Audio stream
// fields, and finds out whether the whole content is digital silence.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace orbicle {

// The base of the PCM family (plain PCM here; the burst, channel-grouping and channel-splitting parsers derive from
// it too). It adds no operation of its own; each derived class declares its own settings. In all of them byte
// orders are 'B' (big-endian) and 'L' (little-endian), and signs 'S', 'U' and 'F' (floating point).
class File_Pcm_Base : public File__Analyze {};

// Two little-endian 20-bit samples per 5 bytes rewritten as 16-bit samples (their upper 16 bits, 4 bytes) or as
// 24-bit samples (shifted up by 4 bits, 6 bytes); a trailing incomplete group is dropped.
std::vector<std::uint8_t> Repack_Twenty_Bit_Pairs(const std::uint8_t* data, std::uint64_t size, bool to_16);

class File_Pcm : public File_Pcm_Base {
public:
    File_Pcm();
    ~File_Pcm() override;

    // ---- Set by the creator before the first buffer (0 or empty: unknown) ----
    vosk::WideString Codec_Text;       // the codec identifier as the container names it
    char Endianness_Code = 0;          // 'B' or 'L'
    std::uint8_t Bit_Depth = 0;        // bits per stored sample
    std::uint8_t Significant_Bits = 0; // significant bits when fewer than the stored ones
    std::uint8_t Channel_Count = 0;    // interleaved channels
    std::uint32_t Sampling_Rate = 0;
    char Sign_Code = 0;                // 'S', 'U' or 'F'
    std::uint64_t Frames_To_Fill = 16; // blocks before accepting and filling; 0: accept and finish at once
    // With Demux_Unpacketize (framework) each buffer the container feeds is a block of its own, with its own time
    // stamps. The creator sets it with Demux_Level_Mask 2.

    // Turns the codec text into byte order, sign, bit depth, firm and ITU recommendation: the settings themselves
    // change, so the result also decides the demux repacking of later blocks. Run by Populate_Streams.
    void Classify_Codec_Text();

    // Whether the values of the samples fed from now on are read (sent as demux blocks, traced, or still searched
    // for a sample that is not silence), rather than only counted: a creator that has to rebuild the samples from
    // another form may skip the rebuilding while this is false.
    bool Reads_Sample_Values() const;

    // ---- Overrides ----
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    // A container packet queued in unpacketize mode; all ones: unknown.
    struct Pcm_Block_Info {
        std::uint64_t Size = No_Value;
        std::uint64_t Dts = No_Value;      // ns
        std::uint64_t Duration = No_Value; // ns
    };

    float Current_Parse_Speed() const;
    void Emit_Block(const std::uint8_t* data, std::uint64_t size);
    void Scan_For_Sound(const std::uint8_t* data, std::uint64_t size);

    std::deque<Pcm_Block_Info> Block_Queue;
    bool Has_Non_Zero_Sample = false;
    bool Frame_Number_Lowered = false; // the current queued block lowered Frame_Number in its header
    const char* Firm_Text = nullptr;   // set by Classify_Codec_Text
    const char* Itu_Text = nullptr;
};

} // namespace orbicle
