// Channel grouping: the tracks' bytes in the shared record, the merging of whole samples, the race of the
// candidates, and the report by the group's last instance.
#include "parsers/audio/File_ChannelGrouping.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include <algorithm>

namespace orbicle {

File_ChannelGrouping::File_ChannelGrouping() {
    Parser_Label = "ChannelGrouping";
    Stream_Id_Formats[0] = 0xA7;
    Stream_Id_Widths[0] = 0;
    Demux_Level_Mask = 2;
    Set_Trace_Layer(0);
}

File_ChannelGrouping::~File_ChannelGrouping() {
    if (!Group_Common) return;
    // The others stop at their next buffer; the record goes with the last holder.
    Group_Common->Instance_Lost = true;
    if (Counted && Group_Common->Instances_Alive != 0) --Group_Common->Instances_Alive;
}

// ---------------------------------------------------------------------------------------------------------------
// Input

void File_ChannelGrouping::Start_Input(std::uint64_t) {
    if (Counted) return;
    // 20-bit samples are merged in pairs of channels.
    if (Channel_Count == 0 || (Bit_Depth != 16 && Bit_Depth != 20 && Bit_Depth != 24) ||
        (Bit_Depth == 20 && Channel_Count % 2 != 0) || Channel_Index >= Channel_Count) {
        Reject_Parser();
        return;
    }
    if (!Group_Common) {
        Group_Common = std::make_shared<Channel_Group_Common>();
        Channel_Group_Common& common = *Group_Common;
        common.Channels.resize(Channel_Count);
        for (Channel_Group_Common::Channel_Buffer& channel : common.Channels)
            channel.Data.reserve(Saved_Bytes_Minimum);
        common.Merged.reserve(Saved_Bytes_Minimum);
        Current_Element_Code = No_Value;
        auto bursts = std::make_unique<File_SmpteSt0337>();
        bursts->Container_Bits = Bit_Depth;
        bursts->Endianness_Code = Endianness_Code;
        bursts->Burst_Aligned = Burst_Aligned;
        common.Candidates.push_back(std::move(bursts));
        if (Can_Be_Pcm) {
            auto pcm = std::make_unique<File_Pcm>();
            pcm->Bit_Depth = Bit_Depth;
            pcm->Channel_Count = Channel_Count;
            pcm->Sampling_Rate = Sampling_Rate;
            pcm->Endianness_Code = Endianness_Code;
            common.Candidates.push_back(std::move(pcm));
        }
        const bool unpacketize = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize();
        for (const std::unique_ptr<File__Analyze>& candidate : common.Candidates) {
            if (unpacketize) {
                if (auto* pcm = dynamic_cast<File_Pcm*>(candidate.get())) pcm->Demux_Unpacketize = true;
                candidate->Demux_Level_Mask = 2;
                Demux_Level_Mask = 4;
            }
            Start_Sub_Parser(candidate.get());
        }
    }
    // A record made for another group size cannot hold this track.
    if (Channel_Index >= Group_Common->Channels.size()) {
        Reject_Parser();
        return;
    }
    Counted = true;
    ++Group_Common->Instances_Alive;
    ++Group_Common->Instances_Started;
}

void File_ChannelGrouping::Handle_Discontinuity() {
    if (!Group_Common) return;
    Channel_Group_Common& common = *Group_Common;
    for (const std::unique_ptr<File__Analyze>& candidate : common.Candidates)
        candidate->Resync_After_Jump();
    common.Merged.clear();
    common.Merged_Fed = 0;
    for (Channel_Group_Common::Channel_Buffer& channel : common.Channels) {
        channel.Data.clear();
        channel.Read_Offset = 0;
    }
}

void File_ChannelGrouping::Parse_Whole_Buffer() {
    if (!Counted || !Group_Common) return;
    Channel_Group_Common& common = *Group_Common;
    if (common.Instance_Lost || common.Instances_Started != common.Instances_Alive) {
        Reject_Parser();
        return;
    }
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held == 0) {
        for (const std::unique_ptr<File__Analyze>& candidate : common.Candidates)
            Feed_Sub_Parser(candidate.get(), nullptr, 0, false, 1.0);
        return;
    }

    if ((Demux_Level_Mask & Demux_Option) != 0 && common.Merged.size() > common.Merged_Fed)
        Emit_Demux_Event(common.Merged.data() + common.Merged_Fed, common.Merged.size() - common.Merged_Fed);

    std::vector<std::uint8_t>& own = common.Channels[Channel_Index].Data;
    own.insert(own.end(), Buffer_Data + Buffer_Cursor, Buffer_Data + Buffer_Length);
    Buffer_Cursor = Buffer_Length;

    if (!Merge_Rounds()) {
        Reject_Parser();
        return;
    }

    if (common.Merged.size() > common.Merged_Fed) {
        for (std::size_t i = 0; i < common.Candidates.size();) {
            File__Analyze& candidate = *common.Candidates[i];
            if (Timing_Pending.DTS != No_Value) {
                candidate.Timing_Pending = Timing_Pending;
            } else if (Timing_Current.DTS != No_Value) {
                candidate.Timing_Pending = Timing_Current;
                Timing_Current.Reset();
            }
            Feed_Sub_Parser(&candidate, common.Merged.data() + common.Merged_Fed,
                            common.Merged.size() - common.Merged_Fed, false, 1.0);
            if (common.Candidates.size() >= 2) {
                if (candidate.Is_Accepted()) {
                    // The first to accept wins alone.
                    std::unique_ptr<File__Analyze> winner = std::move(common.Candidates[i]);
                    common.Candidates.clear();
                    common.Candidates.push_back(std::move(winner));
                    break;
                }
                if (candidate.Is_Finished()) {
                    common.Candidates.erase(common.Candidates.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
            }
            ++i;
        }
        common.Merged_Fed = common.Merged.size();
    }

    if (common.Candidates.size() == 1) {
        File__Analyze& candidate = *common.Candidates.front();
        if (!Accepted_Once && candidate.Is_Accepted()) {
            Accepted_Once = true;
            Accept_Parser();
        }
        if (!Filled_Once && candidate.Is_Filled()) {
            Filled_Once = true;
            Run_Fill();
        }
        if (!Finished_Once && candidate.Is_Finished()) {
            Finished_Once = true;
            Request_Finish();
        }
    }

    // Consumed space goes back to the front once half a buffer is used.
    for (Channel_Group_Common::Channel_Buffer& channel : common.Channels)
        if (channel.Read_Offset != 0 && channel.Read_Offset >= channel.Data.capacity() / 2) {
            channel.Data.erase(channel.Data.begin(),
                               channel.Data.begin() + static_cast<std::ptrdiff_t>(channel.Read_Offset));
            channel.Read_Offset = 0;
        }
    if (common.Merged_Fed != 0 && common.Merged_Fed >= common.Merged.capacity() / 2) {
        common.Merged.erase(common.Merged.begin(),
                            common.Merged.begin() + static_cast<std::ptrdiff_t>(common.Merged_Fed));
        common.Merged_Fed = 0;
    }
}

bool File_ChannelGrouping::Merge_Rounds() {
    Channel_Group_Common& common = *Group_Common;
    const std::uint64_t round = Bit_Depth == 16 ? 2 : Bit_Depth == 20 ? 5 : Bit_Depth == 24 ? 3 : 0;
    if (round == 0 || (Bit_Depth == 20 && common.Channels.size() % 2 != 0)) return false;
    std::uint64_t available = No_Value;
    for (const Channel_Group_Common::Channel_Buffer& channel : common.Channels)
        available = std::min<std::uint64_t>(available, channel.Data.size() - channel.Read_Offset);
    const std::uint64_t rounds = available / round;
    if (rounds == 0) return true;

    const std::size_t channels = common.Channels.size();
    std::vector<std::uint8_t>& out = common.Merged;
    out.reserve(out.size() + static_cast<std::size_t>(rounds * round * channels));
    for (std::uint64_t r = 0; r < rounds; ++r) {
        if (Bit_Depth != 20) {
            for (Channel_Group_Common::Channel_Buffer& channel : common.Channels) {
                const std::uint8_t* sample = channel.Data.data() + channel.Read_Offset;
                out.insert(out.end(), sample, sample + round);
                channel.Read_Offset += round;
            }
            continue;
        }
        // Two packed 20-bit samples of each channel of a pair give the four samples A1 B1 A2 B2.
        for (std::size_t first = 0; first + 1 < channels; first += 2) {
            Channel_Group_Common::Channel_Buffer& left = common.Channels[first];
            Channel_Group_Common::Channel_Buffer& right = common.Channels[first + 1];
            const std::uint8_t* a = left.Data.data() + left.Read_Offset;
            const std::uint8_t* b = right.Data.data() + right.Read_Offset;
            const auto byte = [](unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); };
            if (Endianness_Code == 'B') {
                const std::uint8_t bytes[10] = {a[0],
                                                a[1],
                                                byte((a[2] & 0xF0u) | b[0] >> 4),
                                                byte(b[0] << 4 | b[1] >> 4),
                                                byte(b[1] << 4 | b[2] >> 4),
                                                byte(a[2] << 4 | a[3] >> 4),
                                                byte(a[3] << 4 | a[4] >> 4),
                                                byte(a[4] << 4 | (b[2] & 0x0Fu)),
                                                b[3],
                                                b[4]};
                out.insert(out.end(), bytes, bytes + 10);
            } else {
                const std::uint8_t bytes[10] = {a[0],
                                                a[1],
                                                byte(b[0] << 4 | (a[2] & 0x0Fu)),
                                                byte(b[1] << 4 | b[0] >> 4),
                                                byte(b[2] << 4 | b[1] >> 4),
                                                byte(a[3] << 4 | a[2] >> 4),
                                                byte(a[4] << 4 | a[3] >> 4),
                                                byte((b[2] & 0xF0u) | a[4] >> 4),
                                                b[3],
                                                b[4]};
                out.insert(out.end(), bytes, bytes + 10);
            }
            left.Read_Offset += 5;
            right.Read_Offset += 5;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

void File_ChannelGrouping::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ChannelGrouping");
    if (!Is_Last_Instance()) return;
    std::vector<std::unique_ptr<File__Analyze>>& candidates = Group_Common->Candidates;
    if (candidates.size() > 1 && Can_Be_Pcm) {
        // Without bursts the track is plain PCM, the last candidate.
        candidates.erase(candidates.begin(), candidates.end() - 1);
        candidates.front()->Accept_Parser();
        candidates.front()->Run_Fill();
    }
    if (candidates.size() != 1) return;
    Run_Fill_Of(candidates.front().get());
    Import_All_Streams(*candidates.front());
}

void File_ChannelGrouping::Conclude_Streams() {
    if (!Is_Last_Instance()) return;
    if (Group_Common->Candidates.size() == 1) Finish_Sub_Parser(Group_Common->Candidates.front().get());
}

} // namespace orbicle
