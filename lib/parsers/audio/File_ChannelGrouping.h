// File_ChannelGrouping: the parser of one track of a group of mono tracks that together form AES3 channel pairs
// (MXF, QuickTime/MP4, GXF and LXF store them so). SMPTE ST 337 bursts span both channels of a pair, so they show
// only once the channels are interleaved again: every instance of the group stores its track's bytes in a record
// shared by the group, whole samples of all channels are merged as soon as every channel has some, and the merged
// stream goes to a burst parser and, when the creator allows it, to a PCM parser. The first of them to accept wins;
// the group's last instance reports its streams.
#pragma once

#include "parsers/audio/File_Pcm.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

// What the instances of a channel group share. Each instance holds it for as long as it lives, so none is ever left
// with a freed record, whichever is destroyed first.
struct Channel_Group_Common {
    struct Channel_Buffer {
        std::vector<std::uint8_t> Data; // Data.size() is the write end
        std::uint64_t Read_Offset = 0;
    };
    std::vector<Channel_Buffer> Channels;
    std::vector<std::uint8_t> Merged; // Merged.size() is its length
    std::uint64_t Merged_Fed = 0;     // merged bytes already handed to the candidates
    std::vector<std::unique_ptr<File__Analyze>> Candidates;
    std::uint64_t Instances_Alive = 0;
    std::uint64_t Instances_Started = 0;
    bool Instance_Lost = false; // an instance of the group was destroyed
};

class File_ChannelGrouping : public File_Pcm_Base {
public:
    File_ChannelGrouping();
    ~File_ChannelGrouping() override;

    // ---- Set by the creator on each instance before its first buffer ----
    std::uint8_t Channel_Index = 0; // this track's position in the group
    std::uint8_t Channel_Count = 1; // tracks in the group
    std::uint8_t Bit_Depth = 0;     // 16, 20 or 24
    char Endianness_Code = 0;       // 'B' or 'L'
    std::uint16_t Sampling_Rate = 0;
    bool Burst_Aligned = false;
    bool Can_Be_Pcm = false; // also try the merged stream as plain PCM
    // Created by the first instance to start; the creator copies it into the other instances before they start.
    std::shared_ptr<Channel_Group_Common> Group_Common;
    std::uint64_t First_Channel_Track = 0; // for the creator

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;

private:
    bool Merge_Rounds(); // false: the bit depth cannot be merged
    bool Is_Last_Instance() const {
        return Group_Common && static_cast<std::uint64_t>(Channel_Index) + 1 == Group_Common->Channels.size();
    }

    bool Counted = false; // this instance counts among the alive and started ones
    bool Accepted_Once = false;
    bool Filled_Once = false;
    bool Finished_Once = false;
};

} // namespace orbicle
