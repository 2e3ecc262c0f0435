// File_ChannelSplitting: finds SMPTE ST 337 data bursts in an interleaved multichannel PCM track. The samples are
// split into one stream per channel and one per channel pair, each searched by its own burst parser; the track is
// then reported as plain PCM (with any ADM metadata found merged in) or, per channel pair, as the coded audio found
// there and mono PCM for the pairs without bursts. MXF, RIFF WAVE and QuickTime/MP4 create it for PCM tracks.
#pragma once

#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class File_ChannelSplitting : public File_Pcm_Base {
public:
    File_ChannelSplitting();
    ~File_ChannelSplitting() override;

    // ---- Set by the creator before the first buffer ----
    std::uint8_t Channel_Count = 1; // interleaved channels
    std::uint8_t Bit_Depth = 0;     // bits per sample: 16, 24 and 32 are split
    char Endianness_Code = 0;       // 'B' or 'L'
    char Sign_Code = 0;             // for the PCM description
    std::uint16_t Sampling_Rate = 0;
    vosk::WideString Codec_Text; // for the PCM description
    bool Burst_Aligned = false;  // for the burst parsers

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;

private:
    // The samples of one channel (set 0) or of one channel pair (set 1), and the burst parser searching them.
    // Bytes points at Data, or at the input itself when the stream is the whole sample frame (the pair of a
    // stereo track); it is null when nothing was split for the stream this time (its parser has finished).
    struct Split_Stream {
        std::vector<std::uint8_t> Data;
        const std::uint8_t* Bytes = nullptr;
        std::uint64_t Size = 0;
        std::unique_ptr<File_SmpteSt0337> Parser;
        bool Resolved = false;
    };

    template <unsigned Sample_Bytes>
    void Split_Frames(const std::uint8_t* frame, std::uint64_t frames, bool singles_wanted, bool pairs_wanted);
    void Feed_Split_Streams();
    void Describe_Pcm(std::uint8_t channels, const char* id);

    std::array<std::vector<Split_Stream>, 2> Split_Sets;
    bool Sets_Built = false;
    // Progress of one feeding round, kept when a demux event pauses it.
    bool All_Filled = false;
    bool All_Finished = false;
    std::uint64_t Feed_Set_Index = 2; // 2: nothing left to feed
    std::uint64_t Feed_Entry_Index = 0;
};

} // namespace orbicle
